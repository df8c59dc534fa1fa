// Writes a seed corpus for fuzz_flash_query: images of the default query, a
// query of two conditions joined by OR with a headword text, and a near
// miss (condition count 11). Usage: fuzz_flash_query_seeds DIR
#include <cstdio>
#include <cstring>
#include <string>

#include "flash/card_search.h"
#include "flash/query_image.h"
#include "flash/settings_image.h"

namespace {

bool WriteSeed(const std::string& dir, const char* name, const uint8_t* bytes, size_t size) {
  FILE* f = std::fopen((dir + "/" + name).c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(bytes, 1, size, f) == size;
  return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[1];
  uint8_t image[kFlashQuerySize];
  FlashQueryRecord q;
  InitFlashQuery(&q);
  EncodeFlashQuery(&q, image);
  bool ok = WriteSeed(dir, "default", image, sizeof image);
  q.count = 2;
  q.conditions[0] = FlashQueryCondition{kQueryCategory, -1, 4, 0, {}, kQueryOr, 0};
  q.conditions[1] = FlashQueryCondition{kQueryHeadword, kQueryOpLike, 0, 0, {}, 0, 0};
  std::memcpy(q.conditions[1].text, u"ni%", 8);
  EncodeFlashQuery(&q, image);
  ok = WriteSeed(dir, "two-conditions", image, sizeof image) && ok;
  PutImageWord(image + 1060, 11);
  ok = WriteSeed(dir, "count-11", image, sizeof image) && ok;
  return ok ? 0 : 1;
}
