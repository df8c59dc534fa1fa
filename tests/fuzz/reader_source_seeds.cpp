// Writes a seed corpus for fuzz_reader_source: texts in GB-2312 and Big5
// made by iconv (one with a character across the 4,096-byte reads, one
// ending in a lead byte), and saved reader records (the defaults, one with
// every option set). The first byte of each seed chooses the code page.
// Usage: fuzz_reader_source_seeds DIR
#include <iconv.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/reader_options.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Iconv(const std::u16string& text, const char* code) {
  Bytes out;
  iconv_t cd = iconv_open(code, "UTF-16LE");
  if (cd == reinterpret_cast<iconv_t>(-1)) return out;
  std::string in;
  for (char16_t c : text) in.push_back(static_cast<char>(c & 0xFF)), in.push_back(static_cast<char>(c >> 8));
  std::vector<char> buffer(in.size() * 2 + 16);
  char* from = in.data();
  size_t left = in.size();
  char* to = buffer.data();
  size_t room = buffer.size();
  if (iconv(cd, &from, &left, &to, &room) != static_cast<size_t>(-1)) out.assign(buffer.data(), to);
  iconv_close(cd);
  return out;
}

bool Seed(const std::string& dir, const std::string& name, uint8_t page, const Bytes& body) {
  Bytes b{page};
  b.insert(b.end(), body.begin(), body.end());
  return fuzz::WriteSeed(dir, name, b.data(), b.size());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[1];
  bool ok = Seed(dir, "gb2312", 0, Iconv(u"中国人你好。我们说中文，好人一个。", "GB2312"));
  ok &= Seed(dir, "big5", 1, Iconv(u"中國人你好。我們說中文，好人一個。", "BIG5"));
  std::u16string split = u"a";
  while (split.size() < 2500) split += u"中国人你好们文一说";
  ok &= Seed(dir, "gb2312-split", 0, Iconv(split, "GB2312"));
  Bytes lead = Iconv(u"你好", "GB2312");
  lead.push_back(0xB0);
  ok &= Seed(dir, "gb2312-lead-at-end", 0, lead);
  ReaderSettings s{};
  DefaultReaderSettings(&s, 0);
  Bytes record(kReaderSettingsBytes);
  EncodeReaderSettings(s, record.data());
  ok &= Seed(dir, "record-defaults", 0, record);
  s.source = kReaderSourceDatabase;
  s.showHighlight = s.magnify = s.popupDefinition = s.pageScrollOnly = 1;
  s.documentFontSize = 72;
  s.definitionPaneHeight = 400;
  s.hasSections = 1;
  s.sectionLevels = 3;
  EncodeReaderSettings(s, record.data());
  ok &= Seed(dir, "record-options", 1, record);
  return ok ? 0 : 1;
}
