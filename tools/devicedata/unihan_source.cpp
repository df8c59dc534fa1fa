/*
 * Reads Unihan property files and CJKRadicals.txt into a UnihanData, keeping only the listed
 * properties of characters up to U+FFFF, and parses the property values the character reference
 * uses. ReadUnihanFolder reads each Unihan*.txt in name order, then the radicals file.
 * ReadUnihanText fills the shared chars map and the line and left-out counters, and every failing
 * step writes its message through Fail and returns 1. LeaveOutUnihanChars may be called afterwards
 * to drop characters, and the value parsers work on single property strings taken through
 * UnihanChar::Get.
 */
#include "tools/devicedata/unihan_source.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "resources/syllables.h"

namespace devicedata {

namespace {

namespace fs = std::filesystem;

// Sets the message only when a string is given and always returns 1, so callers can write "return
// Fail(...)".
int Fail(std::string* error, const std::string& msg) {
  if (error) *error = msg;
  return 1;
}

// Strips spaces, tabs and carriage returns at both ends; a newline is never stripped, because
// callers cut lines at '\n' first.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// The blank-separated tokens of a value.
std::vector<std::string_view> Tokens(std::string_view value) {
  // Splits only on spaces, not tabs; runs of spaces give no empty tokens, and an empty or
  // all-blank value gives an empty list.
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < value.size()) {
    while (i < value.size() && value[i] == ' ') ++i;
    const std::size_t start = i;
    while (i < value.size() && value[i] != ' ') ++i;
    if (i > start) out.push_back(value.substr(start, i - start));
  }
  return out;
}

// "U+4E2D" (4 to 6 hex digits) as a code point; false when malformed.
bool ParseCodePoint(std::string_view s, char32_t* out) {
  // A size of 6 to 8 is "U+" plus 4 to 6 digits, so at most 0xFFFFFF is accumulated and the sum
  // cannot overflow char32_t before the range check.
  if (s.size() < 6 || s.size() > 8 || s[0] != 'U' || s[1] != '+') return false;
  char32_t v = 0;
  for (std::size_t i = 2; i < s.size(); ++i) {
    const char c = s[i];
    int d;
    if (c >= '0' && c <= '9') {
      d = c - '0';
    } else if (c >= 'A' && c <= 'F') {
      d = c - 'A' + 10;
    } else if (c >= 'a' && c <= 'f') {
      d = c - 'a' + 10;
    } else {
      return false;
    }
    v = v * 16 + static_cast<char32_t>(d);
  }
  // Six digits can exceed the Unicode range, e.g. "U+110000", which is rejected here.
  if (v > 0x10FFFF) return false;
  *out = v;
  return true;
}

bool ParseNumber(std::string_view s, int* out) {
  bool negative = false;
  if (!s.empty() && s[0] == '-') {
    negative = true;
    s.remove_prefix(1);
  }
  // At most six digits, 999999, so v cannot overflow an int; a lone "-" is rejected as empty.
  if (s.empty() || s.size() > 6) return false;
  int v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  *out = negative ? -v : v;
  return true;
}

// Decodes one UTF-8 sequence at s[*i]; U+FFFD for a bad one.
char32_t NextCodePoint(std::string_view s, std::size_t* i) {
  const unsigned char c = static_cast<unsigned char>(s[*i]);
  // The sequence length comes from the lead byte: below 0x80 gives 1, 110xxxxx gives 2, 1110xxxx
  // gives 3, 11110xxx gives 4. A continuation or invalid lead byte gives 0 and is skipped as one
  // byte.
  int n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
  if (n == 0 || *i + n > s.size()) {
    ++*i;
    return 0xFFFD;
  }
  // Keeps the lead byte's payload bits, and each following byte adds its low six bits. For
  // example, C3 A9 gives (0x03 << 6) | 0x29 = 0xE9.
  char32_t v = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
  for (int k = 1; k < n; ++k) v = v << 6 | (static_cast<unsigned char>(s[*i + k]) & 0x3F);
  *i += n;
  return v;
}

// A letter of a tone-marked spelling: its plain letters and tone (0 none).
struct MarkedLetter {
  char32_t cp;
  const char* plain;
  int tone;
};

// ToneMarkedSyllableCode searches this table for each non-ASCII letter. Umlauted u maps to "v",
// and tone 0 marks a letter that carries no tone.
constexpr MarkedLetter kMarkedLetters[] = {
    {U'ā', "a", 1}, {U'á', "a", 2}, {U'ǎ', "a", 3}, {U'à', "a", 4},  //
    {U'ē', "e", 1}, {U'é', "e", 2}, {U'ě', "e", 3}, {U'è', "e", 4},  //
    {U'ī', "i", 1}, {U'í', "i", 2}, {U'ǐ', "i", 3}, {U'ì', "i", 4},  //
    {U'ō', "o", 1}, {U'ó', "o", 2}, {U'ǒ', "o", 3}, {U'ò', "o", 4},  //
    {U'ū', "u", 1}, {U'ú', "u", 2}, {U'ǔ', "u", 3}, {U'ù', "u", 4},  //
    {U'ǖ', "v", 1}, {U'ǘ', "v", 2}, {U'ǚ', "v", 3}, {U'ǜ', "v", 4}, {U'ü', "v", 0},
    {U'ê', "ê", 0}, {U'ế', "ê", 2}, {U'ề', "ê", 4},                  //
    {U'ń', "n", 2}, {U'ň', "n", 3}, {U'ǹ', "n", 4}, {U'ḿ', "m", 2},
};

// Combining tone marks: macron, acute, caron, grave.
int CombiningTone(char32_t cp) {
  switch (cp) {
    case 0x0304:
      return 1;
    case 0x0301:
      return 2;
    case 0x030C:
      return 3;
    case 0x0300:
      return 4;
  }
  // -1 for any other code point, so callers go on to the precomposed letters in kMarkedLetters.
  return -1;
}

// ReadUnihanText stores only these names, and UnihanProperties hands this same vector out.
const std::vector<std::string_view> kProperties = {
    "kMandarin",      "kHanyuPinyin", "kXHC1983",   "kHanyuPinlu",   "kDefinition",
    "kTotalStrokes",  "kRSUnicode",   "kSimplifiedVariant",          "kTraditionalVariant",
    "kSemanticVariant", "kSpecializedSemanticVariant", "kZVariant",  "kCompatibilityVariant",
    "kCantonese",     "kJapaneseOn",  "kJapaneseKun", "kKorean",     "kHangul",
    "kVietnamese",    "kTang",        "kFrequency",   "kGradeLevel", "kIICore",
    "kCangjie",       "kFourCornerCode", "kAlternateTotalStrokes",  "kGB0", "kBigFive",
    "kPrimaryNumeric", "kAccountingNumeric", "kOtherNumeric", "kTGH", "kTGHZ2013",
    "kJoyoKanji",     "kKoreanEducationHanja",
};

// A linear scan of kProperties, run once per property line read.
bool Wanted(std::string_view name) {
  return std::find(kProperties.begin(), kProperties.end(), name) != kProperties.end();
}

int ReadFile(const fs::path& path, std::string* out) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return 1;
  std::ostringstream ss;
  ss << f.rdbuf();
  *out = ss.str();
  // Opening failures return 1 above. The file is read in binary, so carriage returns reach the
  // parsers, which strip them.
  return f.bad() ? 1 : 0;
}

}  // namespace

std::string_view UnihanChar::Get(std::string_view name) const {
  auto it = props.find(name);
  // The view points into the stored string, so it stays valid only while this UnihanChar and that
  // property are left unchanged.
  return it == props.end() ? std::string_view() : std::string_view(it->second);
}

const std::vector<std::string_view>& UnihanProperties() { return kProperties; }

const UnihanChar* FindUnihanChar(const UnihanData& data, char16_t code) {
  auto it = data.chars.find(code);
  // The pointer is into the map and dangles once LeaveOutUnihanChars erases that entry.
  return it == data.chars.end() ? nullptr : &it->second;
}

std::u16string UnihanCharacters(const UnihanData& data) {
  std::u16string out;
  // The map is ordered, so the string lists codes in ascending order.
  for (const auto& [code, c] : data.chars) out.push_back(code);
  return out;
}

void LeaveOutUnihanChars(UnihanData* data, const std::u16string& chars) {
  // erase returns 1 only for a code still present, so absent or repeated characters add nothing to
  // the count.
  for (char16_t c : chars) data->withoutGlyph += data->chars.erase(c);
}

int ReadUnihanText(std::string_view text, const std::string& name, UnihanData* data, std::string* error) {
  std::size_t lineNo = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    ++lineNo;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) continue;
    if (line[0] == '#') {
      constexpr std::string_view kVersion = "# Unicode version:";
      // Only the first version line met is kept. ReadUnihanFolder reads files in sorted order, so
      // it comes from the earliest file that has one.
      if (line.substr(0, kVersion.size()) == kVersion && data->version.empty()) {
        data->version = std::string(Trim(line.substr(kVersion.size())));
      }
      continue;
    }
    const std::size_t t1 = line.find('\t');
    // t2 stays npos when there is no first tab, so a single check rejects lines with fewer than
    // two tabs.
    const std::size_t t2 = t1 == std::string_view::npos ? t1 : line.find('\t', t1 + 1);
    if (t2 == std::string_view::npos) {
      return Fail(error, name + ": line " + std::to_string(lineNo) + ": not \"U+code<TAB>property<TAB>value\"");
    }
    char32_t cp = 0;
    if (!ParseCodePoint(line.substr(0, t1), &cp)) {
      return Fail(error, name + ": line " + std::to_string(lineNo) + ": bad code point");
    }
    const std::string_view property = line.substr(t1 + 1, t2 - t1 - 1);
    const std::string_view value = Trim(line.substr(t2 + 1));
    // Counts every well-formed property line, including those dropped below for range or name.
    ++data->lines;
    if (cp > 0xFFFF) {
      // Every character has exactly one kRSUnicode line: it counts the character.
      if (property == "kRSUnicode") ++data->outsideBmp;
      continue;
    }
    if (cp >= 0xD800 && cp < 0xE000) {
      return Fail(error, name + ": line " + std::to_string(lineNo) + ": a surrogate is no character");
    }
    if (!Wanted(property)) continue;
    UnihanChar& c = data->chars[static_cast<char16_t>(cp)];
    c.code = static_cast<char16_t>(cp);
    // A repeated property for the same character overwrites the earlier value, so the last line
    // wins.
    c.props[std::string(property)] = std::string(value);
  }
  return 0;
}

int ReadCjkRadicals(std::string_view text, std::vector<UnihanRadical>* radicals, std::string* error) {
  std::size_t lineNo = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = Trim(text.substr(pos, end - pos));
    pos = end + 1;
    ++lineNo;
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string_view> parts;
    std::size_t p = 0;
    while (true) {
      const std::size_t semi = line.find(';', p);
      // The loop always pushes at least one part, so parts[0] exists even for a line with no ';'.
      parts.push_back(Trim(line.substr(p, semi == std::string_view::npos ? std::string_view::npos : semi - p)));
      if (semi == std::string_view::npos) break;
      p = semi + 1;
    }
    UnihanRadical r;
    std::string_view number = parts[0];
    // Every trailing apostrophe is stripped, so "120'" gives number 120 with simplified set.
    while (!number.empty() && number.back() == '\'') {
      r.simplified = true;
      number.remove_suffix(1);
    }
    char32_t ideograph = 0;
    if (parts.size() != 3 || !ParseNumber(number, &r.number) || r.number < 1 || r.number > 214 ||
        !ParseCodePoint("U+" + std::string(parts[2]), &ideograph) || ideograph > 0xFFFF) {
      return Fail(error, "CJKRadicals.txt: line " + std::to_string(lineNo) + ": not \"number; radical; ideograph\"");
    }
    r.ideograph = static_cast<char16_t>(ideograph);
    radicals->push_back(r);
  }
  return 0;
}

int ReadUnihanFolder(const std::string& folder, UnihanData* data, std::string* error) {
  std::error_code ec;
  std::vector<fs::path> files;
  // On an error, ec is set and the loop runs zero times; it is reported only after the loop.
  for (const auto& e : fs::directory_iterator(folder, ec)) {
    const std::string name = e.path().filename().string();
    if (e.is_regular_file() && name.rfind("Unihan", 0) == 0 && e.path().extension() == ".txt") {
      files.push_back(e.path());
    }
  }
  if (ec) return Fail(error, folder + ": " + ec.message());
  if (files.empty()) return Fail(error, folder + ": no Unihan*.txt files");
  // Sorting fixes the reading order, and so which file supplies the version and which value wins
  // for a repeated property.
  std::sort(files.begin(), files.end());
  // One buffer is reused for every file; each ReadFile replaces its whole content.
  std::string text;
  for (const fs::path& f : files) {
    if (ReadFile(f, &text) != 0) return Fail(error, f.string() + ": cannot be read");
    if (ReadUnihanText(text, f.filename().string(), data, error) != 0) return 1;
  }
  const fs::path radicals = fs::path(folder) / "CJKRadicals.txt";
  if (ReadFile(radicals, &text) != 0) return Fail(error, radicals.string() + ": cannot be read");
  if (ReadCjkRadicals(text, &data->radicals, error) != 0) return 1;
  // Checked last, so a folder whose files hold only unwanted, out-of-BMP or comment lines still
  // fails.
  if (data->chars.empty()) return Fail(error, folder + ": no characters");
  return 0;
}

char16_t ToneMarkedSyllableCode(std::string_view syllable) {
  std::string plain;
  int tone = 0;
  std::size_t i = 0;
  while (i < syllable.size()) {
    const char32_t cp = NextCodePoint(syllable, &i);
    // ASCII letters are lowercased into plain, and any other ASCII character, such as a digit or
    // apostrophe, makes the syllable invalid.
    if (cp < 0x80) {
      if (cp >= 'A' && cp <= 'Z') {
        plain.push_back(static_cast<char>(cp - 'A' + 'a'));
      } else if (cp >= 'a' && cp <= 'z') {
        plain.push_back(static_cast<char>(cp));
      } else {
        return 0;
      }
      continue;
    }
    // A combining mark after a letter sets the tone, as in "m" + U+0304 giving tone 1; a second
    // mark of either kind returns 0.
    if (const int t = CombiningTone(cp); t > 0) {
      if (tone != 0) return 0;
      tone = t;
      continue;
    }
    const MarkedLetter* m = nullptr;
    for (const MarkedLetter& l : kMarkedLetters)
      if (l.cp == cp) m = &l;
    if (!m) return 0;
    if (m->tone != 0) {
      if (tone != 0) return 0;
      tone = m->tone;
    }
    plain += m->plain;
  }
  // The lone "ê" is looked up as "eh", and any longer spelling still holding "ê" returns 0.
  if (plain == "ê") plain = "eh";  // the syllable ê alone
  if (plain.find("ê") != std::string::npos) return 0;
  const int s = FindSyllable(plain);
  if (s < 0) return 0;
  // Five codes per syllable, one for each tone 0 to 4. For example, syllable index 2 with tone 3
  // gives 0xE000 + 13 = U+E00D.
  return static_cast<char16_t>(0xE000 + 5 * s + tone);
}

std::vector<std::string> SplitReadings(std::string_view value) {
  std::vector<std::string> out;
  for (std::string_view token : Tokens(value)) {
    // Only the text after the last colon is kept, so "105.130,105.140:gān" yields "gān" and the
    // commas among the locations never reach the comma split.
    if (const std::size_t colon = token.rfind(':'); colon != std::string_view::npos) token.remove_prefix(colon + 1);
    // Drops a count such as "(4875)" from "zhōng(4875)".
    if (const std::size_t paren = token.find('('); paren != std::string_view::npos) token = token.substr(0, paren);
    std::size_t p = 0;
    // The condition runs until p passes the end. A trailing comma makes an empty reading, which is
    // skipped, and a reading seen in an earlier token is not added twice.
    while (p <= token.size()) {
      std::size_t comma = token.find(',', p);
      if (comma == std::string_view::npos) comma = token.size();
      const std::string reading(token.substr(p, comma - p));
      if (!reading.empty() && std::find(out.begin(), out.end(), reading) == out.end()) out.push_back(reading);
      p = comma + 1;
    }
  }
  return out;
}

bool ParseRadicalStrokes(std::string_view value, std::vector<RadicalStroke>* out) {
  const std::vector<std::string_view> tokens = Tokens(value);
  if (tokens.empty()) return false;
  for (std::string_view token : tokens) {
    const std::size_t dot = token.find('.');
    if (dot == std::string_view::npos) return false;
    RadicalStroke rs;
    std::string_view number = token.substr(0, dot);
    // "149'.7" becomes radical 149, simplified, residual 7. The residual goes through ParseNumber,
    // so a leading '-' is accepted.
    while (!number.empty() && number.back() == '\'') {
      rs.simplified = true;
      number.remove_suffix(1);
    }
    if (!ParseNumber(number, &rs.radical) || rs.radical < 1 || rs.radical > 214) return false;
    if (!ParseNumber(token.substr(dot + 1), &rs.residual)) return false;
    out->push_back(rs);
  }
  return true;
}

bool ParseVariantCodes(std::string_view value, std::vector<char32_t>* out) {
  const std::vector<std::string_view> tokens = Tokens(value);
  if (tokens.empty()) return false;
  for (std::string_view token : tokens) {
    // "U+4E79<kMorohashi:T" is cut to "U+4E79" before parsing, and a code point already in out is
    // not appended again.
    if (const std::size_t tag = token.find('<'); tag != std::string_view::npos) token = token.substr(0, tag);
    char32_t cp = 0;
    if (!ParseCodePoint(token, &cp)) return false;
    if (std::find(out->begin(), out->end(), cp) == out->end()) out->push_back(cp);
  }
  return true;
}

int ParseTotalStrokes(std::string_view value) {
  const std::vector<std::string_view> tokens = Tokens(value);
  int n = 0;
  // "9 10" gives 9; an empty, malformed or negative first token gives 0.
  if (tokens.empty() || !ParseNumber(tokens[0], &n) || n < 0) return 0;
  return n;
}

}  // namespace devicedata
