#include "tools/devicedata/word_frequency.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "resources/syllables.h"
#include "tools/databuild/byte_sink.h"
#include "tools/databuild/index_tables.h"

namespace devicedata {

namespace {

int Fail(std::string* error, const std::string& msg) {
  if (error) *error = msg;
  return 1;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// A decimal count without sign; false when `text` is none or overflows.
bool ParseCount(std::string_view text, std::uint64_t* out) {
  if (text.empty() || text.size() > 18) return false;
  std::uint64_t n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + static_cast<std::uint64_t>(c - '0');
  }
  *out = n;
  return true;
}

bool IsSyllableCode(char16_t u) { return u >= 0xE000 && u < 0xE000 + 5 * kSyllableCount; }

// The syllable code of a one-syllable reading (a capital's mark dropped),
// or 0.
char16_t OneSyllable(const std::string& pinyin) {
  char16_t found = 0;
  for (char16_t u : databuild::CedictPinyinCodes(pinyin)) {
    if (u == 0xE9F1) continue;
    if (!IsSyllableCode(u) || found) return 0;
    found = u;
  }
  return found;
}

const std::vector<ReadingCount>* ReadingsOf(const WordCounts& counts, char16_t ch) {
  auto it = counts.readings.find(ch);
  return it == counts.readings.end() || it->second.empty() ? nullptr : &it->second;
}

}  // namespace

int ReadJiebaDict(std::string_view text, WordCounts* counts, std::string* error) {
  std::size_t line = 0, at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view row = text.substr(at, end - at);
    at = end + 1;
    ++line;
    if (!row.empty() && row.back() == '\r') row.remove_suffix(1);
    if (line == 1 && row.substr(0, 3) == "\xEF\xBB\xBF") row.remove_prefix(3);
    while (!row.empty() && IsBlank(row.back())) row.remove_suffix(1);
    if (row.empty()) continue;
    auto bad = [&](const std::string& why) { return Fail(error, "line " + std::to_string(line) + ": " + why); };
    // The word ends at the first blank: no word of dict.txt holds one.
    const std::size_t blank = row.find_first_of(" \t");
    if (blank == 0) return bad("no word before the count");
    if (blank == std::string_view::npos) return bad("no count after the word");
    std::size_t from = blank;
    while (from < row.size() && IsBlank(row[from])) ++from;
    std::size_t to = from;
    while (to < row.size() && !IsBlank(row[to])) ++to;
    std::uint64_t n = 0;
    if (!ParseCount(row.substr(from, to - from), &n)) return bad("the count is not a number");
    std::u16string word;
    if (!databuild::Utf8ToUtf16(row.substr(0, blank), &word)) return bad("the word is not UTF-8 text");
    std::uint64_t& kept = counts->words[word];
    kept = std::max(kept, n);
    counts->total += n;
  }
  return 0;
}

int AddHanyuPinlu(const UnihanData& data, WordCounts* counts, std::string* error) {
  for (const auto& [code, c] : data.chars) {
    if (c.Get("kDefinition").substr(0, 7) == "surname") counts->surnamesFirst.insert(code);
    const std::string_view value = c.Get("kHanyuPinlu");
    if (value.empty()) continue;
    auto bad = [&, code = code](const std::string& why) {
      char hex[16];
      std::snprintf(hex, sizeof hex, "U+%04X", static_cast<unsigned>(code));
      return Fail(error, std::string(hex) + " kHanyuPinlu: " + why);
    };
    std::vector<ReadingCount> readings;
    std::size_t at = 0;
    while (at < value.size()) {
      while (at < value.size() && IsBlank(value[at])) ++at;
      if (at == value.size()) break;
      const std::size_t open = value.find('(', at);
      const std::size_t close = open == std::string_view::npos ? open : value.find(')', open);
      if (close == std::string_view::npos) return bad("not \"reading(count)\"");
      std::uint64_t n = 0;
      if (!ParseCount(value.substr(open + 1, close - open - 1), &n)) return bad("the count is not a number");
      const char16_t syllable = ToneMarkedSyllableCode(value.substr(at, open - at));
      if (syllable != 0) readings.push_back({syllable, n});
      at = close + 1;
    }
    if (!readings.empty()) counts->readings[code] = std::move(readings);
  }
  return 0;
}

int AddCommonCharacters(const UnihanData& data, WordCounts* counts, std::string* error) {
  for (const auto& [code, c] : data.chars) {
    const std::string_view value = c.Get("kTGH");
    if (value.empty()) continue;
    // "2013:583": the edition, then the character's number in it.
    const std::size_t colon = value.find(':');
    std::uint64_t number = 0;
    if (colon == std::string_view::npos || !ParseCount(value.substr(colon + 1), &number) || number == 0) {
      char hex[16];
      std::snprintf(hex, sizeof hex, "U+%04X", static_cast<unsigned>(code));
      return Fail(error, std::string(hex) + " kTGH: not \"2013:number\"");
    }
    if (number <= kCommonCharacterCount) counts->common.insert(code);
  }
  return 0;
}

int ReadWordCountFiles(const std::string& wordsPath, const std::string& readingsPath, WordCounts* counts,
                       std::string* error, const std::string& commonPath) {
  auto read = [](const std::string& path, std::string* out) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    *out = ss.str();
    return static_cast<bool>(in);
  };
  std::string text, why;
  if (!wordsPath.empty()) {
    if (!read(wordsPath, &text)) return Fail(error, wordsPath + ": cannot be read");
    if (ReadJiebaDict(text, counts, &why) != 0) return Fail(error, wordsPath + ": " + why);
  }
  if (!readingsPath.empty()) {
    if (!read(readingsPath, &text)) return Fail(error, readingsPath + ": cannot be read");
    UnihanData data;
    if (ReadUnihanText(text, readingsPath, &data, error) != 0) return 1;
    if (AddHanyuPinlu(data, counts, &why) != 0) return Fail(error, readingsPath + ": " + why);
  }
  if (!commonPath.empty()) {
    if (!read(commonPath, &text)) return Fail(error, commonPath + ": cannot be read");
    UnihanData data;
    if (ReadUnihanText(text, commonPath, &data, error) != 0) return 1;
    if (AddCommonCharacters(data, counts, &why) != 0) return Fail(error, commonPath + ": " + why);
  }
  counts->readingScale = MeasureReadingScale(*counts);
  return 0;
}

namespace {

// "variant of 於|于[yu2]" in a row 于|于: the row's simplified word is
// written 於 in the row that owns its count.
bool VariantOfItsOwnWord(const databuild::CedictRow& row) {
  for (const std::u16string& d : row.definitions) {
    const databuild::CedictSense s = databuild::SplitCedictDefinition(d);
    if (s.links.empty() || !databuild::IsMinorSense(s.text)) continue;
    for (const databuild::MarkupLink& l : s.links) {
      const std::u16string& traditional = l.traditional.empty() ? l.simplified : l.traditional;
      if (l.simplified == row.simplified && traditional != row.traditional) return true;
    }
  }
  return false;
}

// A row whose every sense names a surname ("surname Liu").
bool IsSurnameRow(const databuild::CedictRow& row) {
  if (row.definitions.empty()) return false;
  for (const std::u16string& d : row.definitions)
    if (d.substr(0, 8) != u"surname ") return false;
  return true;
}

std::uint64_t Rounded(double count) { return static_cast<std::uint64_t>(count + 0.5); }

// A character's count as a word of its own (dict.txt) and its count in
// text (kHanyuPinlu, all its readings together) put on dict.txt's scale:
// their mean, so that one-character entries stay on the scale of the
// longer words they are listed with (the sum would double them).
double Blend(const WordCounts& counts, std::uint64_t words, std::uint64_t readings) {
  return (static_cast<double>(words) + counts.readingScale * static_cast<double>(readings)) / 2;
}

// The count of a row's word, shared out by reading for one character.
Frequency WordFrequency(const WordCounts& counts, const databuild::CedictRow& row, const ListedReadings* listed) {
  Frequency f;
  const std::u16string* word = nullptr;
  for (const std::u16string* form : {&row.simplified, &row.traditional}) {
    auto it = counts.words.find(*form);
    if (it != counts.words.end()) {
      word = form;
      f = {it->second, it->second, FrequencySource::Words};
      break;
    }
  }
  // One character: the share of this reading.
  const std::u16string& ch = word ? *word : row.simplified;
  const std::vector<ReadingCount>* readings = nullptr;
  if (ch.size() == 1) readings = ReadingsOf(counts, ch[0]);
  if (!readings && !word && row.traditional.size() == 1) readings = ReadingsOf(counts, row.traditional[0]);
  if (!readings) return f;
  const char16_t syllable = OneSyllable(row.pinyin);
  if (syllable == 0) return f;
  // The shares of the readings the dictionary has: a reading it lacks (妈
  // read ma5) is met as one it has.
  const std::vector<char16_t>* has = nullptr;
  if (listed) {
    auto it = listed->find(ch[0]);
    if (it != listed->end()) has = &it->second;
  }
  std::uint64_t mine = 0, total = 0, all = 0;
  for (const ReadingCount& r : *readings) {
    all += r.count;
    if (has && std::find(has->begin(), has->end(), r.syllable) == has->end()) continue;
    total += r.count;
    if (r.syllable == syllable) mine += r.count;
  }
  if (word) {
    // This reading's share of the character as a word of its own, and of
    // it as a word of its own and in text on one scale. A reading
    // kHanyuPinlu never met is rare: its share is 0, and so when it met
    // none of the readings the dictionary lists.
    if (total > 0) {
      const double share = static_cast<double>(mine) / static_cast<double>(total);
      f.count = Rounded(Blend(counts, f.wordCount, all) * share);
      f.wordCount = Rounded(static_cast<double>(f.wordCount) * share);
    } else if (has) {
      f.count = f.wordCount = 0;
    }
  } else if (mine > 0) {
    f = {Rounded(counts.readingScale * static_cast<double>(mine)), mine, FrequencySource::Readings};
  }
  return f;
}

}  // namespace

ListedReadings ListCharacterReadings(const std::vector<databuild::CedictRow>& rows) {
  ListedReadings listed;
  for (const databuild::CedictRow& row : rows) {
    const char16_t syllable = OneSyllable(row.pinyin);
    if (syllable == 0) continue;
    for (const std::u16string* form : {&row.simplified, &row.traditional}) {
      if (form->size() != 1) continue;
      std::vector<char16_t>& has = listed[(*form)[0]];
      if (std::find(has.begin(), has.end(), syllable) == has.end()) has.push_back(syllable);
    }
  }
  return listed;
}

Frequency CedictRowFrequency(const WordCounts& counts, const databuild::CedictRow& row,
                             const ListedReadings* listed) {
  if (VariantOfItsOwnWord(row)) return {0, 0, FrequencySource::Variant};
  Frequency f = WordFrequency(counts, row, listed);
  // A word dict.txt leaves out, counted in text by the words it splits
  // into. The English ranks keep it uncounted: they weigh a word against
  // the others of its sense by how often it was met as that word, and this
  // is how often the string is met in text (不可能 as 不 + 可能).
  if (f.source == FrequencySource::None && row.simplified.size() >= 2)
    if (const std::uint64_t n = EstimatedWordCount(counts, row.simplified); n != 0)
      f = {n, 0, FrequencySource::Estimated};
  // The character's count is mostly its surname's: a row that is not the
  // surname takes half, as a meaning one place after it.
  if (row.simplified.size() == 1 && counts.surnamesFirst.count(row.simplified[0]) != 0 && !IsSurnameRow(row)) {
    f.count /= 2;
    f.wordCount /= 2;
  }
  return f;
}

std::uint64_t EstimatedWordCount(const WordCounts& counts, std::u16string_view word) {
  if (counts.total == 0 || word.empty()) return 0;
  // The likeliest split of each start of the word, by the log of its
  // share of the total; whether it holds a word of two characters or more.
  struct Split {
    double logShare = 0;
    bool reached = false, grown = false;
  };
  const double logTotal = std::log(static_cast<double>(counts.total));
  std::vector<Split> best(word.size() + 1);
  best[0].reached = true;
  std::u16string part;
  for (std::size_t end = 1; end <= word.size(); ++end) {
    for (std::size_t from = 0; from < end; ++from) {
      if (!best[from].reached) continue;
      part.assign(word.substr(from, end - from));
      auto it = counts.words.find(part);
      if (it == counts.words.end() || it->second == 0) continue;
      const double logShare = best[from].logShare + std::log(static_cast<double>(it->second)) - logTotal;
      if (best[end].reached && logShare <= best[end].logShare) continue;
      // Two characters or more (a pair of surrogates is one).
      const bool longPart = end - from > 2 || (end - from == 2 && (word[from] & 0xFC00) != 0xD800);
      best[end] = {logShare, true, best[from].grown || longPart};
    }
  }
  const Split& whole = best[word.size()];
  if (!whole.reached || !whole.grown) return 0;
  return Rounded(std::exp(whole.logShare + logTotal));
}

std::uint64_t CharacterFrequency(const WordCounts& counts, char16_t ch) {
  auto it = counts.words.find(std::u16string(1, ch));
  if (it != counts.words.end()) return it->second;
  std::uint64_t sum = 0;
  if (const std::vector<ReadingCount>* readings = ReadingsOf(counts, ch))
    for (const ReadingCount& r : *readings) sum += r.count;
  return sum;
}

double MeasureReadingScale(const WordCounts& counts) {
  std::vector<double> ratios;
  for (const auto& [ch, readings] : counts.readings) {
    auto it = counts.words.find(std::u16string(1, ch));
    if (it == counts.words.end() || it->second == 0) continue;
    std::uint64_t sum = 0;
    for (const ReadingCount& r : readings) sum += r.count;
    if (sum != 0) ratios.push_back(static_cast<double>(it->second) / static_cast<double>(sum));
  }
  if (ratios.empty()) return 1;
  const std::size_t half = ratios.size() / 2;
  std::nth_element(ratios.begin(), ratios.begin() + static_cast<std::ptrdiff_t>(half), ratios.end());
  const double upper = ratios[half];
  if (ratios.size() % 2 == 1) return upper;
  const double lower = *std::max_element(ratios.begin(), ratios.begin() + static_cast<std::ptrdiff_t>(half));
  return (lower + upper) / 2;
}

}  // namespace devicedata
