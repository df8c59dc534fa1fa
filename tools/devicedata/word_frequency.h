// How common a word or a reading is, for the order of the device
// dictionaries: the word counts of jieba's dict.txt (Debian package
// python3-jieba, a corpus count per simplified word) and the reading counts
// of Unihan's kHanyuPinlu (how often each reading of a character occurs in
// a frequency corpus).
//
// A CC-CEDICT row's frequency is the count of its simplified headword (of
// its traditional one when only that is listed). A one-character row whose
// character has kHanyuPinlu counts has two:
// - as a word of its own, dict.txt's count of the character shared out
//   among the readings as kHanyuPinlu shares them, so 的 read de5 is far
//   commoner than 的 read di4 (among the readings the dictionary lists for
//   the character, when it tells them: 妈 has no row read ma5, so its mā
//   takes the neutral tone's share too). The English ranks weigh it so
//   against the longer words that hold the same sense: the character's
//   uses inside them are theirs (学 inside 学习).
// - in text, the mean of that count of the character and of kHanyuPinlu's,
//   which counts the character in any word of a text, put on dict.txt's
//   scale (readingScale below), shared out by reading in the same way. It
//   orders the entries: typed pinyin lists the character a learner means
//   first, and dict.txt alone counts 现 below 先 and 县, as its corpus meets
//   现 mostly inside 现在, 发现, 出现.
// A character missing from dict.txt takes the kHanyuPinlu count of its
// reading alone (scaled in text); one missing from kHanyuPinlu its dict.txt
// count for both. Anything else counts 0. A character that
// Unihan defines first as a surname (刘 "surname; kill, destroy") is met
// mostly as that surname: its surname row keeps the count and its other
// rows take half, as a meaning one place after the surname (so 刘 "to
// kill" does not rank as if it were as common as the name Liu). A row that
// calls itself a variant of another form of its own simplified word (墖
// "old variant of 塔", 于 "...; variant of 於|于") counts 0: the word's
// count is that other row's. A word of two characters or more that
// dict.txt leaves out is counted in text as jieba's own model would meet
// it (EstimatedWordCount): dict.txt counts 中国 and 人, not 中国人.
//
// dict.txt is "word count [tag]" a line, UTF-8. A malformed line stops the
// read with its line number and the reason.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "tools/databuild/cedict_entry.h"
#include "tools/devicedata/unihan_source.h"

namespace devicedata {

struct ReadingCount {
  char16_t syllable = 0;  // its syllable code (U+E000 + 5 x syllable + tone, tone 0 neutral)
  std::uint64_t count = 0;
};

struct WordCounts {
  std::unordered_map<std::u16string, std::uint64_t> words;           // dict.txt
  std::unordered_map<char16_t, std::vector<ReadingCount>> readings;  // kHanyuPinlu
  // Characters whose Unihan kDefinition names a surname first ("surname;
  // kill, destroy" of 刘): the corpus meets them mostly as that surname.
  std::unordered_set<char16_t> surnamesFirst;
  // The common characters of the standard list (Unihan kTGH: the first
  // 3,500 of the 2013 table of general standard Chinese characters).
  std::unordered_set<char16_t> common;
  // The sum of dict.txt's counts, a line each (as jieba sums them): what a
  // word's count is a share of.
  std::uint64_t total = 0;
  // How many dict.txt counts one kHanyuPinlu count is worth
  // (MeasureReadingScale); ReadWordCountFiles measures it.
  double readingScale = 1;
};

// How many characters of the kTGH list are the common ones.
constexpr std::uint32_t kCommonCharacterCount = 3500;

// The words of dict.txt added to `counts` (a word listed twice keeps the
// larger count) and their counts to its total. 0, or 1 with "line N:
// reason".
int ReadJiebaDict(std::string_view text, WordCounts* counts, std::string* error);

// Every character's kHanyuPinlu ("de(75596) dì(157) dí(84)") added to
// `counts`, and each character whose kDefinition starts with "surname" to
// its surnamesFirst; a reading that is no syllable of the table is left
// out. 0, or 1 with the character and the reason when a value is malformed.
int AddHanyuPinlu(const UnihanData& data, WordCounts* counts, std::string* error);

// Every character whose kTGH ("2013:583") is among the first
// kCommonCharacterCount added to `counts.common`. 0, or 1 with the
// character and the reason when a value is malformed.
int AddCommonCharacters(const UnihanData& data, WordCounts* counts, std::string* error);

// The median, over the characters that both dict.txt and kHanyuPinlu
// count, of a character's dict.txt count over its kHanyuPinlu counts
// together; 1 when no character is in both. The median, not the ratio of
// the totals, so that a few particles counted high as words of their own
// (的, 是, 了) do not set it, and a sample of the characters gives about
// the same value as all of them.
double MeasureReadingScale(const WordCounts& counts);

// The files: dict.txt at `wordsPath`, the kHanyuPinlu lines of the Unihan
// file at `readingsPath` (Unihan_Readings.txt) and the kTGH lines of the
// one at `commonPath` (Unihan_OtherMappings.txt); any may be empty; then
// `counts->readingScale` measured. 0, or 1 with the file and the reason.
int ReadWordCountFiles(const std::string& wordsPath, const std::string& readingsPath, WordCounts* counts,
                       std::string* error, const std::string& commonPath = "");

// Where a row's frequency came from.
enum class FrequencySource {
  None,       // in neither source: 0
  Words,      // dict.txt (for one character with kHanyuPinlu, as above)
  Readings,   // kHanyuPinlu alone (scaled in text)
  Variant,    // a variant of another row's form of the same simplified word: 0
  Estimated,  // a word dict.txt leaves out, by the words it splits into (in text only)
};
struct Frequency {
  std::uint64_t count = 0;      // in text: the entry order and its bands
  std::uint64_t wordCount = 0;  // as a word of its own: the English ranks
  FrequencySource source = FrequencySource::None;
};

// The readings (syllable codes, tone 0 neutral) that a dictionary's
// one-character rows give each character, under both its forms.
using ListedReadings = std::unordered_map<char16_t, std::vector<char16_t>>;
ListedReadings ListCharacterReadings(const std::vector<databuild::CedictRow>& rows);

// With `listed`, a character's count is shared among the readings the
// dictionary lists for it (a reading it lists that kHanyuPinlu never met
// still gets 0); without, among all of kHanyuPinlu's.
Frequency CedictRowFrequency(const WordCounts& counts, const databuild::CedictRow& row,
                             const ListedReadings* listed = nullptr);

// How often jieba's model meets a word that dict.txt does not list, the
// way it scores any string: by the likeliest split of the word into words
// it lists (total × Π (count / total): each part's share of the total,
// multiplied), taken only when that split holds a listed word of two
// characters or more, which the word grows out of (中国人 as 中国 + 人,
// about 675; 不客气 as 不 + 客气, about 9): characters side by side say
// nothing of a word made of them, as a character's count is of it alone.
// Below the count of every part by its making. 0 when the word has no
// such split, or its count rounds to 0.
std::uint64_t EstimatedWordCount(const WordCounts& counts, std::u16string_view word);

// A character's own frequency as a word, whatever its reading: its dict.txt
// count, else the sum of its kHanyuPinlu counts, else 0.
std::uint64_t CharacterFrequency(const WordCounts& counts, char16_t ch);

}  // namespace devicedata
