/*
 * Checks whether a list of device font files, searched in the order given, has glyphs for a fixed
 * set of non-ASCII, non-Han characters. The check goes through the TrueType engine's own
 * FindGlyph. CheckFontCoverage tests each character in regular and in bold and gathers every miss
 * into one error string. FindMissingGlyphs tests any string in regular only and returns the
 * characters that are not covered. Each function makes a fresh engine, adds the files in list
 * order, queries it, and frees it before returning, so no engine state outlives a call.
 */
#include "tools/devicedata/font_coverage.h"

#include <cstdio>

#include "toolkit/truetype_engine.h"

namespace devicedata {

std::u16string CoverageCharacters() {
  std::u16string s =
      u"āáǎàēéěèīíǐìōóǒòūúǔùǖǘǚǜüĀÁǍÀĒÉĚÈŌÓǑÒǕǗǙǛÜńňǹ"         // pinyin tone letters
      u"ˇˉˊˋ˙"                                                 // zhuyin tone marks
      u"·…∼"                                                   // U+00B7, U+2026, U+223C
      u"¹²³⁰⁴⁵⁶⁷⁸⁹"                                            // homograph digits
      u"ßäöüÄÖÜ§éèçàù°¨£µ²";                                   // German and French keys
  // Both upper bounds lie far below 0xFFFF, so the char16_t counter cannot wrap and each loop ends
  // after its last code.
  for (char16_t c = 0x2460; c <= 0x2473; ++c) s.push_back(c);  // ① to ⑳
  for (char16_t c = 0x3105; c <= 0x3129; ++c) s.push_back(c);  // zhuyin letters
  return s;
}

// Encodes one UTF-16 unit as 1 to 3 UTF-8 bytes, for the message only. For example, U+00E9 takes
// the two-byte branch: 0xC0|(0xE9>>6) gives 0xC3, and 0x80|(0xE9&0x3F) gives 0xA9.
static std::string Utf8(char16_t c) {
  char out[4] = {};
  if (c < 0x80) return std::string(1, static_cast<char>(c));
  if (c < 0x800) {
    out[0] = static_cast<char>(0xC0 | (c >> 6));
    out[1] = static_cast<char>(0x80 | (c & 0x3F));
    return std::string(out, 2);
  }
  out[0] = static_cast<char>(0xE0 | (c >> 12));
  out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
  out[2] = static_cast<char>(0x80 | (c & 0x3F));
  return std::string(out, 3);
}

int CheckFontCoverage(const std::vector<std::string>& devicePaths, int* files, std::string* error) {
  // Zeroed before the engine is made, so a caller still reads 0 when the function returns early.
  if (files) *files = 0;
  TrueTypeEngine* tt = CreateTrueTypeEngine(nullptr, kRenderDefault);
  if (!tt) {
    *error = "FreeType could not be started";
    return 1;
  }
  for (const std::string& path : devicePaths) AddFontFile(tt, path.c_str());
  if (files) *files = static_cast<int>(GetFontFileCount(tt));
  std::string missing;
  int count = 0;
  for (char16_t c : CoverageCharacters()) {
    for (int bold = 0; bold < 2; ++bold) {
      // The bold loop passes 0 and then 1, so one character that is missing in both weights adds
      // two entries and counts twice.
      if (FindGlyph(tt, c, bold, 0, nullptr) != kNoFontFile) continue;
      char code[16];
      std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
      // Items are joined with ", ", for example "U+00E9 é, U+00E9 é (bold)".
      missing += (missing.empty() ? "" : ", ") + std::string(code) + " " + Utf8(c) + (bold ? " (bold)" : "");
      ++count;
    }
  }
  FreeTrueTypeEngine(tt);
  if (count == 0) return 0;
  *error = std::to_string(count) + " characters have no glyph in the installed fonts: " + missing;
  return 1;
}

int FindMissingGlyphs(const std::vector<std::string>& devicePaths, const std::u16string& chars, std::u16string* missing,
                      std::string* error) {
  missing->clear();
  TrueTypeEngine* tt = CreateTrueTypeEngine(nullptr, kRenderDefault);
  if (!tt) {
    *error = "FreeType could not be started";
    return 1;
  }
  for (const std::string& path : devicePaths) AddFontFile(tt, path.c_str());
  // Here a run in which no file opened is treated as an error, not as a result.
  if (GetFontFileCount(tt) == 0) {
    FreeTrueTypeEngine(tt);
    *error = "none of the font files opened";
    return 1;
  }
  for (char16_t c : chars)
    if (FindGlyph(tt, c, 0, 0, nullptr) == kNoFontFile) missing->push_back(c);
  FreeTrueTypeEngine(tt);
  return 0;
}

}  // namespace devicedata
