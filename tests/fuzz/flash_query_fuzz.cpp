// Feeds arbitrary bytes to the card query's stored image as the registry
// would hand them: decoded, and when accepted every condition and text is
// read within its bounds and the image written again reads back the same.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "flash/card_search.h"
#include "flash/query_image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FlashQueryRecord query;
  if (DecodeFlashQuery(data, static_cast<uint32_t>(size), &query) != 0) return 0;
  size_t units = 0;
  for (int32_t i = 0; i < query.count; ++i) units += std::char_traits<char16_t>::length(query.conditions[i].text);
  if (units > kQueryConditionMax * (kQueryTextMax - 1)) std::abort();
  (void)IsSingleCategoryQuery(&query, 0, -2, 1);
  (void)QueryNeedsScoreJoin(nullptr, &query);
  uint8_t image[kFlashQuerySize], again[kFlashQuerySize];
  EncodeFlashQuery(&query, image);
  FlashQueryRecord back;
  if (DecodeFlashQuery(image, kFlashQuerySize, &back) != 0) std::abort();
  EncodeFlashQuery(&back, again);
  if (std::memcmp(image, again, kFlashQuerySize) != 0) std::abort();
  return 0;
}
