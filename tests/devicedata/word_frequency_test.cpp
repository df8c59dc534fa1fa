// Word frequencies and the order they give: dict.txt and kHanyuPinlu read
// (faults named by line), a row's frequency from the two, the frequency
// bands of the English word index, and a dictionary built from the
// committed excerpt (CC-CEDICT rows with the matching lines of dict.txt and
// kHanyuPinlu) searched through the engine as a learner would.
#include "tools/devicedata/word_frequency.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>

#include "engine/search.h"
#include "engine/search_results.h"
#include "tests/devicedata/result_headwords.h"
#include "tests/engine_fetch/fetch_fixture.h"
#include "tools/databuild/index_tables.h"
#include "tools/devicedata/cedict_file.h"

namespace devicedata {
namespace {

namespace db = databuild;

const std::string kExcerpt = std::string(SORVI_DEVICEDATA_EXCERPTS) + "/frequency";
// The sum of the counts of the whole dict.txt (jieba 0.42.1) that the
// excerpt's lines come from.
constexpr std::uint64_t kJiebaTotal = 60101967;

db::CedictRow Row(const char16_t* traditional, const char16_t* simplified, const char* pinyin,
                  std::vector<std::u16string> definitions = {u"x"}) {
  db::CedictRow r;
  r.traditional = traditional;
  r.simplified = simplified;
  r.pinyin = pinyin;
  r.definitions = std::move(definitions);
  return r;
}

TEST(JiebaDict, LinesAndTheirFaults) {
  WordCounts counts;
  std::string error;
  ASSERT_EQ(ReadJiebaDict("\xEF\xBB\xBF的 318825 uj\r\n你好 725 l\n\n了 883634\n你好 700 l\n", &counts, &error), 0)
      << error;
  EXPECT_EQ(counts.words.size(), 3u);
  EXPECT_EQ(counts.words[u"的"], 318825u);  // after a byte-order mark
  EXPECT_EQ(counts.words[u"了"], 883634u);  // no tag
  EXPECT_EQ(counts.words[u"你好"], 725u);   // listed twice: the larger count
  // Every line's count in the total, as jieba sums them.
  EXPECT_EQ(counts.total, 318825u + 725u + 883634u + 700u);

  const struct {
    const char* text;
    const char* why;  // what the message names
  } bad[] = {
      {"好 1 a\n 好 3 a\n", "line 2: no word"},              // a leading blank
      {"好 1 a\n\n你好\n", "line 3: no count"},              // the word alone
      {"好 many a\n", "line 1: the count"},                  // not a number
      {"好 -3 a\n", "line 1: the count"},                    // no sign
      {"好 99999999999999999999 a\n", "line 1: the count"},  // too large
      {"\xFF\xFE 3 a\n", "line 1: the word is not UTF-8"},
  };
  for (const auto& c : bad) {
    WordCounts w;
    EXPECT_EQ(ReadJiebaDict(c.text, &w, &error), 1) << c.text;
    EXPECT_NE(error.find(c.why), std::string::npos) << c.text << " -> " << error;
  }
}

TEST(HanyuPinlu, ReadingsWithCountsAndFaults) {
  UnihanData data;
  std::string error;
  ASSERT_EQ(ReadUnihanText("U+7684\tkHanyuPinlu\tde(75596) dì(157) dí(84)\n"
                           "U+4E86\tkHanyuPinlu\tle(30101) liǎo(654) liào(19)\n",
                           "test", &data, &error),
            0)
      << error;
  WordCounts counts;
  ASSERT_EQ(AddHanyuPinlu(data, &counts, &error), 0) << error;
  ASSERT_EQ(counts.readings[u'的'].size(), 3u);
  EXPECT_EQ(counts.readings[u'的'][0].syllable, ToneMarkedSyllableCode("de"));
  EXPECT_EQ(counts.readings[u'的'][0].count, 75596u);
  EXPECT_EQ(counts.readings[u'的'][2].syllable, ToneMarkedSyllableCode("dí"));
  EXPECT_EQ(CharacterFrequency(counts, u'了'), 30101u + 654u + 19u);

  for (const char* value : {"de(75596", "de(many)", "de(-1)"}) {
    UnihanData d;
    ASSERT_EQ(ReadUnihanText(std::string("U+7684\tkHanyuPinlu\t") + value + "\n", "test", &d, &error), 0);
    WordCounts w;
    EXPECT_EQ(AddHanyuPinlu(d, &w, &error), 1) << value;
    EXPECT_NE(error.find("U+7684"), std::string::npos) << error;
  }
}

TEST(RowFrequency, WordsShareOutByReadingsAndFallBack) {
  WordCounts counts;
  std::string error;
  ASSERT_EQ(ReadJiebaDict("的 318825\n好 92543\n你好 725\n說 50\n刘 5839\n王 19704\n", &counts, &error), 0);
  UnihanData data;
  ASSERT_EQ(ReadUnihanText("U+7684\tkHanyuPinlu\tde(75596) dì(157) dí(84)\n"
                           "U+597D\tkHanyuPinlu\thǎo(6060) hāo(142) hào(115)\n"
                           "U+5582\tkHanyuPinlu\twèi(151)\n"
                           "U+5218\tkDefinition\tsurname; kill, destroy\n"
                           "U+738B\tkDefinition\tking, ruler; royal; surname\n",
                           "test", &data, &error),
            0);
  ASSERT_EQ(AddHanyuPinlu(data, &counts, &error), 0);
  counts.readingScale = 4;  // a kHanyuPinlu count is worth 4 of dict.txt
  // A character of both: as a word of its own, its dict.txt count shared by
  // reading; in text, the mean of that and its scaled kHanyuPinlu counts,
  // (318825 + 4 x 75837) / 2 = 311086.5 for 的, shared alike.
  const struct {
    db::CedictRow row;
    std::uint64_t inText, asWord;
    FrequencySource source;
    const char* why;
  } cases[] = {
      {Row(u"你好", u"你好", "ni3 hao3"), 725, 725, FrequencySource::Words, "a word: its dict.txt count"},
      {Row(u"的", u"的", "de5"), 310098, 317812, FrequencySource::Words, "the reading's share (of 75596 / 75837)"},
      {Row(u"的", u"的", "di4"), 644, 660, FrequencySource::Words, "a rare reading's share (of 157 / 75837)"},
      {Row(u"的", u"的", "de2"), 0, 0, FrequencySource::Words, "a reading kHanyuPinlu never met"},
      {Row(u"好", u"好", "Hao3"), 56509, 88778, FrequencySource::Words, "a capital reads as its syllable"},
      {Row(u"說", u"说", "shuo1"), 50, 50, FrequencySource::Words, "the traditional form when the simplified is missing"},
      {Row(u"喂", u"喂", "wei4"), 604, 151, FrequencySource::Readings, "kHanyuPinlu alone, scaled in text"},
      {Row(u"喂", u"喂", "wei2"), 0, 0, FrequencySource::None, "kHanyuPinlu alone, another reading"},
      {Row(u"你們", u"你们", "ni3 men5"), 0, 0, FrequencySource::None, "in neither"},
      {Row(u"好好", u"好好", "hao3 hao3"), 0, 0, FrequencySource::None, "no share for a word of two"},
      // A variant of another row's form of its word: that row's count.
      {Row(u"于", u"于", "yu2", {u"to go", u"variant of 於|于[yu2]"}), 0, 0, FrequencySource::Variant,
       "a variant of 於, which owns the count of 于"},
      {Row(u"墖", u"塔", "ta3", {u"old variant of 塔[ta3]"}), 0, 0, FrequencySource::Variant, "a variant of 塔"},
      {Row(u"你好", u"你好", "ni3 hao3", {u"variant of 你好[ni3 hao3]"}), 725, 725, FrequencySource::Words,
       "naming its own form is no variant of another"},
      {Row(u"你們", u"你们", "ni3 men5", {u"variant of 你好[ni3 hao3]"}), 0, 0, FrequencySource::None,
       "a variant of another word: its own count"},
      // A character met mostly as a surname: the surname row's count, its
      // other rows half, as a meaning after it.
      {Row(u"劉", u"刘", "Liu2", {u"surname Liu"}), 5839, 5839, FrequencySource::Words,
       "the surname of a surname first"},
      {Row(u"劉", u"刘", "liu2", {u"(classical) a type of battle-ax", u"to kill"}), 2919, 2919,
       FrequencySource::Words, "another row of a surname first"},
      {Row(u"王", u"王", "wang2", {u"king or monarch"}), 19704, 19704, FrequencySource::Words,
       "the surname a later meaning: the whole count (dict.txt alone: no kHanyuPinlu)"},
  };
  for (const auto& c : cases) {
    const Frequency f = CedictRowFrequency(counts, c.row);
    EXPECT_EQ(f.count, c.inText) << c.why;
    EXPECT_EQ(f.wordCount, c.asWord) << c.why;
    EXPECT_EQ(f.source, c.source) << c.why;
  }
}

TEST(RowFrequency, AWordDictTxtLeavesOutCountsByTheWordsItSplitsInto) {
  // A total of 10,000: a word's share of it is its count / 10,000. 𠀀 is
  // one character of two UTF-16 units.
  WordCounts counts;
  std::string error;
  ASSERT_EQ(ReadJiebaDict("中国 1000\n人 2000\n不 2500\n可能 400\n不可 300\n能 1000\n可 500\n客气 100\n"
                          "好 1500\n你 600\n\xF0\xA0\x80\x80 100\n",
                          &counts, &error),
            0)
      << error;
  ASSERT_EQ(counts.total, 10000u);
  const struct {
    db::CedictRow row;
    std::uint64_t inText;
    FrequencySource source;
    const char16_t* grownFrom;  // the listed word it may not outnumber
    const char* why;
  } cases[] = {
      {Row(u"中國", u"中国", "Zhong1 guo2"), 1000, FrequencySource::Words, nullptr, "listed: its own count"},
      {Row(u"中國人", u"中国人", "Zhong1 guo2 ren2"), 200, FrequencySource::Estimated, u"中国",
       "中国 + 人: 1000 x 2000 / 10000"},
      {Row(u"不可能", u"不可能", "bu4 ke3 neng2"), 100, FrequencySource::Estimated, u"可能",
       "the likeliest split, 不 + 可能 (100), not 不可 + 能 (30) nor 不 + 可 + 能 (12.5)"},
      {Row(u"不客氣", u"不客气", "bu4 ke4 qi5"), 25, FrequencySource::Estimated, u"客气", "不 + 客气, though 客 is unlisted"},
      {Row(u"你好", u"你好", "ni3 hao3"), 0, FrequencySource::None, nullptr,
       "two characters side by side: no word of them"},
      {Row(u"\U00020000好", u"\U00020000好", "xx5 hao3"), 0, FrequencySource::None, nullptr,
       "a character beyond the BMP is one character"},
      {Row(u"中國話", u"中国话", "Zhong1 guo2 hua4"), 0, FrequencySource::None, nullptr, "话 unlisted: no split"},
      {Row(u"能", u"能", "neng2"), 1000, FrequencySource::Words, nullptr, "one character: as before"},
  };
  for (const auto& c : cases) {
    const Frequency f = CedictRowFrequency(counts, c.row);
    EXPECT_EQ(f.count, c.inText) << c.why;
    EXPECT_EQ(f.source, c.source) << c.why;
    // The English ranks keep an estimated word uncounted.
    if (c.source == FrequencySource::Estimated) {
      EXPECT_EQ(f.wordCount, 0u) << c.why;
    }
    if (c.grownFrom) {
      EXPECT_LT(f.count, counts.words.at(c.grownFrom)) << c.why;
    }
  }
  EXPECT_EQ(EstimatedWordCount(WordCounts(), u"中国人"), 0u) << "no total: nothing to share";
}

TEST(ReadingScale, TheMedianRatioOfTheCharactersBothCount) {
  // 一 100 / 10, 二 600 / (100 + 100), 三 90 / 18, 四 7 / 1; 五 only in
  // kHanyuPinlu and 你好 (no character) only in dict.txt tell nothing.
  const std::string readings = "U+4E00\tkHanyuPinlu\tyī(10)\n"
                               "U+4E8C\tkHanyuPinlu\tèr(100) ér(100)\n"
                               "U+4E09\tkHanyuPinlu\tsān(18)\n"
                               "U+56DB\tkHanyuPinlu\tsì(1)\n"
                               "U+4E94\tkHanyuPinlu\twǔ(40)\n";
  const struct {
    const char* words;
    double scale;
    const char* why;
  } cases[] = {
      {"一 100\n二 600\n三 90\n你好 5000\n", 5, "an odd number: the middle ratio"},
      {"一 100\n二 600\n三 90\n四 7\n", 6, "an even number: the mean of the middle two"},
      {"一 100\n", 10, "one character"},
      {"你好 5000\n六 30\n", 1, "no character in both: counts as they are"},
      {"一 0\n", 1, "a count of 0 tells nothing"},
  };
  for (const auto& c : cases) {
    WordCounts counts;
    UnihanData data;
    std::string error;
    ASSERT_EQ(ReadJiebaDict(c.words, &counts, &error), 0) << error;
    ASSERT_EQ(ReadUnihanText(readings, "test", &data, &error), 0) << error;
    ASSERT_EQ(AddHanyuPinlu(data, &counts, &error), 0) << error;
    EXPECT_DOUBLE_EQ(MeasureReadingScale(counts), c.scale) << c.why;
  }
}

TEST(RowFrequency, ACharactersCountIsSharedAmongTheReadingsTheDictionaryLists) {
  WordCounts counts;
  std::string error;
  ASSERT_EQ(ReadJiebaDict("妈 5014\n的 318825\n伍 540\n", &counts, &error), 0);
  UnihanData data;
  ASSERT_EQ(ReadUnihanText("U+5988\tkHanyuPinlu\tmā(1288) ma(719)\n"
                           "U+7684\tkHanyuPinlu\tde(75596) dì(157) dí(84)\n"
                           "U+4F0D\tkHanyuPinlu\twu(31)\n",
                           "test", &data, &error),
            0);
  ASSERT_EQ(AddHanyuPinlu(data, &counts, &error), 0);
  counts.readingScale = 4;
  // The dictionary's rows: 妈 only read ma1 (no ma5 row), 的 under all
  // three readings kHanyuPinlu met, 伍 only read wu3 (met toneless). 妈
  // counts 5014 as a word, (5014 + 4 x 2007) / 2 = 6521 in text.
  const std::vector<db::CedictRow> rows = {Row(u"媽", u"妈", "ma1"), Row(u"的", u"的", "de5"), Row(u"的", u"的", "di4"),
                                           Row(u"的", u"的", "di2"), Row(u"伍", u"伍", "wu3")};
  const ListedReadings listed = ListCharacterReadings(rows);
  struct Counts {
    std::uint64_t inText, asWord;
  };
  const struct {
    db::CedictRow row;
    Counts alone;   // shared among every reading kHanyuPinlu met
    Counts listed;  // among those the dictionary has
    const char* why;
  } cases[] = {
      {rows[0], {4185, 3218}, {6521, 5014}, "the neutral tone's share goes to the reading the dictionary has"},
      {rows[1], {310098, 317812}, {310098, 317812}, "every reading listed: the shares as kHanyuPinlu gives them"},
      {rows[2], {644, 660}, {644, 660}, "a rare reading's share"},
      {Row(u"的", u"的", "de2"), {0, 0}, {0, 0}, "a reading kHanyuPinlu never met, listed or not"},
      {rows[4], {0, 0}, {0, 0}, "no listed reading met: 0, as before"},
  };
  for (const auto& c : cases) {
    const Frequency alone = CedictRowFrequency(counts, c.row), listedOnly = CedictRowFrequency(counts, c.row, &listed);
    EXPECT_EQ(alone.count, c.alone.inText) << c.why;
    EXPECT_EQ(alone.wordCount, c.alone.asWord) << c.why;
    EXPECT_EQ(listedOnly.count, c.listed.inText) << c.why;
    EXPECT_EQ(listedOnly.wordCount, c.listed.asWord) << c.why;
  }
  // Both forms of a row name the character.
  EXPECT_EQ(listed.at(u'媽'), std::vector<char16_t>{ToneMarkedSyllableCode("mā")});
  EXPECT_EQ(listed.at(u'的').size(), 3u);
}

TEST(CommonCharacters, TheFirstOfTheStandardListAndFaults) {
  UnihanData data;
  std::string error;
  ASSERT_EQ(ReadUnihanText("U+738B\tkTGH\t2013:75\n"     // 王
                           "U+5988\tkTGH\t2013:583\n"    // 妈
                           "U+4E00\tkTGH\t2013:1\n"      // 一, the first
                           "U+8F9F\tkTGH\t2013:3500\n"   // numbered 3,500 here: the last common one
                           "U+6769\tkTGH\t2013:6582\n"   // 杩, counted 3,505 by names
                           "U+704F\tkTGH\t2013:3501\n"   // the first after them
                           "U+5988\tkHanyuPinlu\tmā(1288)\n",  // another property
                           "test", &data, &error),
            0)
      << error;
  WordCounts counts;
  ASSERT_EQ(AddCommonCharacters(data, &counts, &error), 0) << error;
  EXPECT_EQ(counts.common, (std::unordered_set<char16_t>{u'王', u'妈', u'一', u'辟'}));

  for (const char* value : {"2013", "2013:", "2013:x", "2013:0", "3500"}) {
    UnihanData d;
    ASSERT_EQ(ReadUnihanText(std::string("U+6769\tkTGH\t") + value + "\n", "test", &d, &error), 0);
    WordCounts w;
    EXPECT_EQ(AddCommonCharacters(d, &w, &error), 1) << value;
    EXPECT_NE(error.find("U+6769"), std::string::npos) << error;
  }
}

// ---- the excerpt through the engine ----

class FrequencyDictTest : public fetchfix::EngineFixture {
 protected:
  void SetUp() override {
    std::ifstream in(kExcerpt + "/cedict.tsv", std::ios::binary);
    rows_ = db::ReadCedictTsv(in);
    ASSERT_GT(rows_.size(), 150u);
    std::string error;
    ASSERT_EQ(ReadWordCountFiles(kExcerpt + "/dict.txt", kExcerpt + "/Unihan_Readings.txt", &counts_, &error,
                                 kExcerpt + "/Unihan_OtherMappings.txt"),
              0)
        << error;
    ASSERT_FALSE(counts_.common.empty());
    ASSERT_EQ(counts_.readingScale, MeasureReadingScale(counts_));  // measured as the files are read
    // The excerpt holds some of dict.txt's lines; a word it leaves out is a
    // share of the whole file's total.
    ASSERT_LT(counts_.total, kJiebaTotal);
    counts_.total = kJiebaTotal;
    ASSERT_EQ(BuildCedictData(rows_, u"", &file_, &expected_, &stats_, &error, &counts_), 0) << error;
    files_.Add(file_);
    ASSERT_NE(Create(), nullptr);
  }

  std::vector<std::u16string> Heads(const char16_t* query, uint16_t language = 4096) {
    return ResultHeadwords(engine_, expected_.headwords, query, language);
  }

  std::vector<db::CedictRow> rows_;
  WordCounts counts_;
  db::DataFileSpec file_;
  CedictExpected expected_;
  CedictBuildStats stats_;
};

TEST_F(FrequencyDictTest, TheCommonWordComesFirst) {
  const struct {
    const char16_t* query;
    uint16_t language;
    std::vector<std::u16string> wanted;  // one of them
    std::size_t within;                  // among the first this many
  } cases[] = {
      {u"hao", 4096, {u"好"}, 1},               // not 蒿 (hao1) nor 号 (hao2)
      {u"de", 4096, {u"的"}, 1},                // not 嘚 (de1)
      {u"yi", 4096, {u"一"}, 1},                // not 〡 (U+3021)
      {u"lü", 4096, {u"绿", u"旅", u"律"}, 3},  // not 榈, 藘, 闾 (lv2)
      {u"lv", 4096, {u"绿", u"旅", u"律"}, 3},  // ü typed as v
      {u"hello", 0, {u"你好"}, 1},              // before the loanwords 哈喽, 哈啰, 哈罗
      // 伍 "five (banker's anti-fraud numeral)": kHanyuPinlu has its
      // reading toneless ("wu"), so its rows count 0, but the character is
      // counted (540), no rare one: before 男, which only holds "five".
      {u"five", 0, {u"伍"}, 2},

  };
  for (const auto& c : cases) {
    const std::vector<std::u16string> heads = Heads(c.query, c.language);
    ASSERT_GE(heads.size(), c.within) << db::Utf16ToUtf8(c.query);
    bool found = false;
    for (std::size_t i = 0; i < c.within; ++i)
      found = found || std::find(c.wanted.begin(), c.wanted.end(), heads[i]) != c.wanted.end();
    EXPECT_TRUE(found) << db::Utf16ToUtf8(c.query) << " gives " << db::Utf16ToUtf8(heads[0]) << " first";
  }
}

TEST_F(FrequencyDictTest, AmongTheEntriesThatAreTheWordTheCommonerLeads) {
  // "hello" is the sense of 你好 (725), 您好 (112), 哈罗 (49), 哈啰 (3) and
  // 哈喽 (no count) alike: by frequency. 好 (92543) has it as its 11th
  // sense of 12, which weighs as a count of a dozen or so: after 哈罗,
  // before 哈啰. The entries that only hold the word (问好 "to say hello
  // to", 招呼) come after all of them, however common.
  const std::vector<std::u16string> heads = Heads(u"hello", 0);
  const auto at = [&heads](const char16_t* h) { return std::find(heads.begin(), heads.end(), h) - heads.begin(); };
  const char16_t* order[] = {u"你好", u"您好", u"哈罗", u"好", u"哈啰", u"哈喽", u"招呼"};
  for (std::size_t i = 0; i < std::size(order); ++i) {
    ASSERT_LT(at(order[i]), static_cast<std::ptrdiff_t>(heads.size())) << db::Utf16ToUtf8(order[i]);
    if (i > 0) {
      EXPECT_LT(at(order[i - 1]), at(order[i])) << db::Utf16ToUtf8(order[i - 1]) << " / " << db::Utf16ToUtf8(order[i]);
    }
  }
  EXPECT_LT(at(u"哈喽"), at(u"问好"));
}

// The distinct headwords of the first rows, up to n of them (a character's
// surname or second row shows once).
std::vector<std::u16string> Leading(const std::vector<std::u16string>& heads, std::size_t n) {
  std::vector<std::u16string> out;
  for (const std::u16string& h : heads) {
    if (out.size() == n) break;
    if (std::find(out.begin(), out.end(), h) == out.end()) out.push_back(h);
  }
  return out;
}

std::string Joined(const std::vector<std::u16string>& heads, std::size_t n = 12) {
  std::string s;
  for (std::size_t i = 0; i < std::min(n, heads.size()); ++i) s += (i ? " " : "") + db::Utf16ToUtf8(heads[i]);
  return s;
}

TEST_F(FrequencyDictTest, AsAWordIsTypedTheCommonWordsComeFirst) {
  // What the main lookup lists first for the letters typed: its first
  // distinct headwords, in this order or, where a learner would take any
  // of them first, as a set. The device dictionary's first rows before,
  // where they differ, in the comments.
  const struct {
    const char16_t* query;
    std::vector<std::u16string> first;
    bool anyOrder;
  } cases[] = {
      {u"xia", {u"下"}, false},   // 瞎 虾 呷 鰕 煆: tone by tone
      {u"zhe", {u"这"}, false},   // 着 遮 折 螫 蜇
      // 现 is met mostly inside 现在, 发现, 出现: dict.txt alone counts it
      // below 先 and 县 as a word of its own, kHanyuPinlu far above them.
      {u"xian", {u"现"}, false},  // 先 仙 鲜 掀 纤; then 先 县 现
      {u"jian", {u"见"}, false},  // 间 兼 尖 煎 监
      {u"han", {u"汉", u"喊", u"含"}, true},  // 憨 酣 蚶 鼾 顸
      // dict.txt counts 臣 (5,666) above 陈 (5,608) and 沉 (2,396).
      {u"chen", {u"陈", u"沉"}, true},  // 琛 嗔 郴 𬘭 抻; then 臣 陈 沉
      {u"ma", {u"吗", u"马", u"妈"}, false},
      // A last syllable cut short: the words it may become, commonest
      // first.
      {u"beij", {u"北京"}, false},    // 北极 背脊 碑记 焙煎 卑贱
      {u"zhongg", {u"中国"}, false},  // 中港 忠告 中隔 重工 中共
      {u"zhong g", {u"中国"}, false},
      {u"j", {u"将"}, false},  // then 见, the commonest of the first syllable
      {u"c", {u"成"}, false},
      // A whole last syllable that starts longer ones: its own words lead
      // by a head start, not over far commoner words (北极 came first).
      {u"beiji", {u"北京"}, false},
      // Tones typed, or a whole syllable that starts none: as before.
      {u"xia4", {u"下"}, false},
      {u"shi", {u"是", u"时", u"使", u"事"}, false},
      {u"hao", {u"好", u"号"}, false},
      {u"de", {u"的"}, false},
      {u"yi", {u"一"}, false},
      {u"ben", {u"本", u"奔", u"笨"}, false},
  };
  for (const auto& c : cases) {
    const std::vector<std::u16string> heads = ResultHeadwords(engine_, expected_.headwords, c.query, 4096, true);
    std::vector<std::u16string> got = Leading(heads, c.first.size()), want = c.first;
    if (c.anyOrder) {
      std::sort(got.begin(), got.end());
      std::sort(want.begin(), want.end());
    }
    EXPECT_EQ(got, want) << db::Utf16ToUtf8(c.query) << " gives " << Joined(heads);
  }
}

TEST_F(FrequencyDictTest, AtEveryKeystrokeTheWordTypedStaysAmongTheFirstRows) {
  // Where the letters of the last syllable spell a whole one that also
  // starts longer ones, the rare words of that syllable came first and the
  // word being typed dropped out of the first rows (the device
  // dictionary's first rows then in the comments).
  const struct {
    const char16_t* query;
    const char16_t* word;               // among the first three rows
    std::vector<std::u16string> after;  // rows that come after it
  } cases[] = {
      {u"xiexi", u"谢谢", {u"歇息", u"谐戏", u"械系"}},  // 歇息 谐戏 械系 谢谢
      {u"xueshe", u"学生", {u"学舍"}},                   // 学舍 学生 (dict.txt counts 3 and 30,776)
      {u"xihu", u"喜欢", {u"溪湖", u"潟湖"}},            // 西湖 溪湖 潟湖 喜欢
      {u"beiji", u"北京", {u"背脊", u"碑记"}},           // 北极 背脊 碑记 北京
      {u"dianyi", u"电影", {u"奠仪", u"电椅", u"电驿"}},  // 奠仪 电椅 电驿 电影
      {u"gongzu", u"工作", {u"弓足"}},                   // 弓足 "bound feet" 工作 功罪
      {u"pen", u"朋", {u"湓", u"呠", u"歕"}},            // 盆 喷 湓 呠 歕 朋: rare characters first
  };
  auto check = [this](const char16_t* query, const char16_t* word, const std::vector<std::u16string>& after) {
    const std::vector<std::u16string> heads = ResultHeadwords(engine_, expected_.headwords, query, 4096, true);
    const auto at = [&heads](const std::u16string& h) { return std::find(heads.begin(), heads.end(), h) - heads.begin(); };
    EXPECT_LT(at(word), 3) << db::Utf16ToUtf8(query) << " gives " << Joined(heads, 8);
    for (const std::u16string& rarer : after) {
      ASSERT_LT(at(rarer), static_cast<std::ptrdiff_t>(heads.size())) << db::Utf16ToUtf8(query) << ": "
                                                                     << db::Utf16ToUtf8(rarer);
      EXPECT_LT(at(word), at(rarer)) << db::Utf16ToUtf8(query) << ": " << db::Utf16ToUtf8(rarer) << " in "
                                     << Joined(heads, 8);
    }
  };
  for (const auto& c : cases) check(c.query, c.word, c.after);

  // Typed letter by letter, from the first letter of the second syllable
  // to the whole word: the word stays among the first three rows ("beij"
  // and "beijing" listed 北京 first, "beiji" fourth).
  const struct {
    const char16_t* first;   // the first syllable
    const char16_t* second;  // typed letter by letter
    const char16_t* word;
  } words[] = {
      {u"bei", u"jing", u"北京"},  {u"xue", u"sheng", u"学生"}, {u"xie", u"xie", u"谢谢"},
      {u"dian", u"ying", u"电影"}, {u"gong", u"zuo", u"工作"},  {u"xi", u"huan", u"喜欢"},
  };
  for (const auto& w : words) {
    const std::u16string second = w.second;
    for (std::size_t k = 1; k <= second.size(); ++k) {
      const std::u16string typed = w.first + second.substr(0, k);
      check(typed.c_str(), w.word, {});
    }
  }
}

TEST_F(FrequencyDictTest, AWordLongerThanTheLettersTypedComesByItsCount) {
  // The words of three and four syllables the letters may grow into came
  // after every word of the letters' length however rare, and among
  // themselves by pinyin; where the last syllable typed was the whole one
  // of their second, at the count of the rarest word of that syllable
  // before them (the device dictionary's first rows then in the comments).
  // Now by their count: the word typed leads the commoner words only, and
  // any word far rarer than it comes after it.
  const struct {
    const char16_t* query;
    const char16_t* word;
    std::size_t within;                 // among the first this many distinct rows
    std::vector<std::u16string> after;  // rarer rows that come after it
  } cases[] = {
      // 卫生 威慑 为生 尾声 微升 委身 维生 尾生 为什么: 9,561 in dict.txt, 委身 26
      {u"weishe", u"为什么", 3, {u"尾声", u"微升", u"委身", u"维生", u"尾生"}},
      // 卫生 为生 尾声 委身 微升 维生 尾生 维生素 … 为什么 14th
      {u"weishen", u"为什么", 3, {u"委身", u"维生", u"尾生", u"维生素"}},
      // 中国 中国钹 中国菜 中国产 中国城 …: pinyin order
      {u"zhongguo", u"中国共产党", 3, {u"中国钹", u"中国菜", u"中国产", u"中国城"}},
      // 电视 殿试 滇䴓 点视 电视棒 电视机; after 电视, 殿试 (the letters
      // typed) and the commoner 电视台, 电视剧
      {u"dianshi", u"电视机", 5, {u"滇䴓", u"点视", u"电视棒"}},
      {u"bangong", u"办公室", 3, {u"半拱", u"半公开"}},            // 办公 半拱 半公开 办公楼 办公室
      {u"buke", u"不可避免", 3, {u"卜课", u"不可避", u"不可导"}},  // 不可 补课 不克 卜课 不可避 …
      {u"chuzu", u"出租车", 3, {u"除罪", u"出罪"}},                // 出租 除罪 出罪 出租车
      // after 兴起 星期 性情 星球 刑期 (the letters typed) and the week
      // days written more often; 行箧 and 性侵 came before all of them
      {u"xingqi", u"星期一", 10, {u"行箧", u"性侵"}},
      {u"xingqiy", u"星期一", 1, {}},
      // 服务 服务费 服务器 服务生 服务台 服务台 服务业 服务员; after 服务
      // and the commoner 服务器, 服务业
      {u"fuwu", u"服务员", 4, {u"服务费", u"服务生", u"服务台"}},
      {u"jisuan", u"计算机", 3, {u"肌酸", u"计算尺"}},  // 计算 肌酸 计算尺 计算机
      {u"haok", u"好看", 1, {u"兞"}},                  // 兞 (a rare character read hao ke) 好看
      // dict.txt counts 中国 and 人, 不 and 可能, not 中国人 (115th, after
      // every counted 中国X) or 不可能 (38th, after 卜课 and every
      // counted 不可X); they count as its model meets them in text.
      {u"zhongguo", u"中国人", 5, {u"中国城", u"中国人大", u"中国菜", u"中国钹"}},
      {u"buke", u"不可能", 7, {u"卜课", u"不可避", u"不可导"}},
  };
  auto check = [this](const char16_t* query, const char16_t* word, std::size_t within,
                      const std::vector<std::u16string>& after) {
    const std::vector<std::u16string> heads = ResultHeadwords(engine_, expected_.headwords, query, 4096, true);
    const std::vector<std::u16string> first = Leading(heads, within);
    EXPECT_NE(std::find(first.begin(), first.end(), word), first.end())
        << db::Utf16ToUtf8(query) << " gives " << Joined(Leading(heads, 12));
    const auto at = [&heads](const std::u16string& h) { return std::find(heads.begin(), heads.end(), h) - heads.begin(); };
    for (const std::u16string& rarer : after) {
      ASSERT_LT(at(rarer), static_cast<std::ptrdiff_t>(heads.size())) << db::Utf16ToUtf8(query) << ": "
                                                                     << db::Utf16ToUtf8(rarer);
      EXPECT_LT(at(word), at(rarer)) << db::Utf16ToUtf8(query) << ": " << db::Utf16ToUtf8(rarer) << " in "
                                     << Joined(Leading(heads, 12));
    }
  };
  for (const auto& c : cases) check(c.query, c.word, c.within, c.after);

  // Typed letter by letter to the whole word: the word stays among the
  // first three rows.
  const struct {
    const char16_t* typed;  // the first keystroke checked
    const char16_t* rest;   // then letter by letter
    const char16_t* word;
  } words[] = {
      {u"weishe", u"nme", u"为什么"},   {u"dianshij", u"i", u"电视机"}, {u"bangong", u"shi", u"办公室"},
      {u"chuzu", u"che", u"出租车"},    {u"xingqiy", u"i", u"星期一"},  {u"fuwuy", u"uan", u"服务员"},
      {u"jisuan", u"ji", u"计算机"},    {u"haok", u"an", u"好看"},      {u"zhongguor", u"en", u"中国人"},
      {u"buken", u"eng", u"不可能"},
  };
  for (const auto& w : words) {
    const std::u16string rest = w.rest;
    for (std::size_t k = 0; k <= rest.size(); ++k) {
      const std::u16string typed = w.typed + rest.substr(0, k);
      check(typed.c_str(), w.word, 3, {});
    }
  }
}

TEST_F(FrequencyDictTest, ARareCharacterFollowsTheCommonOnesOfItsSyllable) {
  // A character the standard list leaves out ranks no higher than the last
  // common character, however names or stray text count it: 杩 "headboard"
  // (3,505 in dict.txt, from names), 锛 "adz" (12,605, most likely a
  // mis-decoded full-width comma), 灏 "vast" (2,196, names). They came
  // sixth for ma, second for ben, third for hao.
  const struct {
    const char16_t* query;
    const char16_t* rare;
    std::vector<std::u16string> before;  // common characters it follows
  } cases[] = {
      {u"ma", u"杩", {u"妈", u"骂", u"嘛", u"麻", u"码", u"蚂"}},
      {u"ben", u"锛", {u"奔", u"笨"}},
      {u"hao", u"灏", {u"毫", u"耗", u"豪", u"浩"}},
  };
  for (const auto& c : cases) {
    const std::vector<std::u16string> heads = ResultHeadwords(engine_, expected_.headwords, c.query, 4096, true);
    const auto at = [&heads](const std::u16string& h) { return std::find(heads.begin(), heads.end(), h) - heads.begin(); };
    ASSERT_LT(at(c.rare), static_cast<std::ptrdiff_t>(heads.size())) << db::Utf16ToUtf8(c.rare);
    for (const std::u16string& common : c.before)
      EXPECT_LT(at(common), at(c.rare)) << db::Utf16ToUtf8(c.query) << ": " << db::Utf16ToUtf8(common) << " / "
                                        << db::Utf16ToUtf8(c.rare) << " in " << Joined(heads, 20);
  }
}

TEST_F(FrequencyDictTest, ASyllableThatStartsLongerOnesLeadsWithItsCommonCharacters) {
  // The characters read with the typed letters lead those of the longer
  // syllables they start, however common (将 jiang1, 向 xiang4, 正 zheng4
  // count more than most), by a head start of a count 32 times as large:
  // the common ones come before the first of the longer syllables, the
  // rare ones (the first rows when they came tone by tone) after it.
  const struct {
    const char16_t* query;
    const char16_t* longer;               // the first row of a longer syllable
    std::vector<std::u16string> before;  // the first row, and others before it
    std::vector<std::u16string> after;   // rare ones of the syllable after it
  } cases[] = {
      {u"xia", u"小", {u"下", u"夏", u"吓"}, {u"呷", u"狎", u"柙"}},
      {u"zhe", u"正", {u"这", u"着", u"者", u"折", u"哲"}, {u"螫", u"蜇", u"鹧"}},
      {u"jian", u"将", {u"见", u"间", u"建", u"件", u"坚", u"兼", u"尖"}, {u"笺", u"鞯", u"蹇"}},
      {u"ma", u"满", {u"吗", u"马", u"妈", u"骂", u"嘛", u"麻", u"码"}, {u"杩", u"犸", u"祃"}},
      {u"chen", u"成", {u"沉", u"陈", u"臣"}, {u"嗔", u"琛", u"郴", u"抻"}},
  };
  for (const auto& c : cases) {
    const std::vector<std::u16string> heads = ResultHeadwords(engine_, expected_.headwords, c.query, 4096, true);
    ASSERT_FALSE(heads.empty()) << db::Utf16ToUtf8(c.query);
    EXPECT_EQ(heads[0], c.before[0]) << db::Utf16ToUtf8(c.query) << " gives " << Joined(heads, 40);
    const auto at = [&heads](const std::u16string& h) { return std::find(heads.begin(), heads.end(), h) - heads.begin(); };
    ASSERT_LT(at(c.longer), static_cast<std::ptrdiff_t>(heads.size())) << db::Utf16ToUtf8(c.query);
    for (const std::u16string& own : c.before)
      EXPECT_LT(at(own), at(c.longer)) << db::Utf16ToUtf8(c.query) << ": " << db::Utf16ToUtf8(own) << " in "
                                       << Joined(heads, 40);
    for (const std::u16string& rare : c.after) {
      ASSERT_LT(at(rare), static_cast<std::ptrdiff_t>(heads.size())) << db::Utf16ToUtf8(rare);
      EXPECT_LT(at(c.longer), at(rare)) << db::Utf16ToUtf8(c.query) << ": " << db::Utf16ToUtf8(rare) << " in "
                                        << Joined(heads, 40);
    }
  }
}

TEST_F(FrequencyDictTest, ALiterarySenseDoesNotLeadTheEverydayWord) {
  // "king": 辟 "(literary) king; monarch" (bi4, a share of 1,637) came
  // third, 王 "king or monarch" (19,704) sixth.
  const std::vector<std::u16string> heads = Heads(u"king", 0);
  const auto at = [&heads](const char16_t* h) { return std::find(heads.begin(), heads.end(), h) - heads.begin(); };
  ASSERT_LT(at(u"辟"), static_cast<std::ptrdiff_t>(heads.size()));
  EXPECT_LT(at(u"王"), at(u"辟"));
  EXPECT_EQ(heads[0], u"国王");
}

TEST_F(FrequencyDictTest, AQueryThatMatchesNoWordKeepsItsPrefixCommonestFirst) {
  // "hao wo ni" is no word: as typed, the lookup keeps the entries of
  // "hao", and in the order "hao" gives them, not tone by tone (蒿 hao1).
  for (const char16_t* query : {u"hao", u"hao wo ni", u"haowoni"}) {
    const std::vector<std::u16string> heads = ResultHeadwords(engine_, expected_.headwords, query, 4096, true);
    ASSERT_FALSE(heads.empty()) << db::Utf16ToUtf8(query);
    EXPECT_EQ(heads[0], u"好") << db::Utf16ToUtf8(query);
    EXPECT_EQ(heads, ResultHeadwords(engine_, expected_.headwords, u"hao", 4096, true)) << db::Utf16ToUtf8(query);
  }
}

TEST_F(FrequencyDictTest, ToneLessGroupsStayTogetherInTheirOrder) {
  // The groups (syllable letters) in the order of a build without
  // frequencies; each group's entries contiguous; inside a group the
  // commoner first.
  db::DataFileSpec plainFile;
  CedictExpected plain;
  std::string error;
  ASSERT_EQ(BuildCedictData(rows_, u"", &plainFile, &plain, nullptr, &error), 0) << error;
  // Each entry's group and frequency, found by its record text.
  auto letters = [](const db::CedictRow& r) {
    std::string s;
    for (char ch : r.pinyin)
      if ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || ch == ' ' || ch == ':')
        s.push_back(static_cast<char>(ch | 0x20));
    return s;
  };
  std::map<std::u16string, std::string> groupOfText;
  std::map<std::u16string, std::uint64_t> freqOfText;
  const ListedReadings listed = ListCharacterReadings(rows_);
  std::vector<Frequency> frequencies;
  for (const db::CedictRow& r : rows_) frequencies.push_back(CedictRowFrequency(counts_, r, &listed));
  const std::uint64_t floor = CedictCommonCharacterFloor(rows_, frequencies, counts_);
  EXPECT_EQ(floor, stats_.commonFloor);
  EXPECT_GT(floor, 0u);
  const std::vector<std::uint64_t> orderBy = CedictOrderFrequencies(rows_, frequencies, counts_, floor);
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    db::DictEntrySpec e;
    std::string why;
    ASSERT_EQ(db::MakeCedictEntry(rows_[i], &e, &why), 0) << why;
    groupOfText[e.text] = letters(rows_[i]);
    freqOfText[e.text] = orderBy[i];
  }
  auto groups = [&groupOfText](const CedictExpected& ex) {
    std::vector<std::string> seq;
    for (const std::u16string& t : ex.texts) {
      const std::string& g = groupOfText[t];
      if (seq.empty() || seq.back() != g) seq.push_back(g);
    }
    return seq;
  };
  const std::vector<std::string> before = groups(plain), after = groups(expected_);
  EXPECT_EQ(after, before);  // same groups, same order, each once (contiguous)
  std::vector<std::string> distinct = before;
  std::sort(distinct.begin(), distinct.end());
  EXPECT_EQ(std::unique(distinct.begin(), distinct.end()), distinct.end()) << "a group met twice";

  // Inside a group, frequencies never rise (a rare character's capped).
  for (std::size_t i = 1; i < expected_.texts.size(); ++i) {
    if (groupOfText[expected_.texts[i]] != groupOfText[expected_.texts[i - 1]]) continue;
    EXPECT_LE(freqOfText[expected_.texts[i]], freqOfText[expected_.texts[i - 1]])
        << db::Utf16ToUtf8(expected_.headwords[i - 1]) << " then " << db::Utf16ToUtf8(expected_.headwords[i]);
  }
  // The progress counts add up.
  EXPECT_EQ(stats_.fromWords + stats_.estimated + stats_.fromReadings + stats_.withoutFrequency + stats_.variants,
            stats_.entries);
  EXPECT_GT(stats_.fromWords, 0u);
  EXPECT_GT(stats_.estimated, 0u);
}


}  // namespace
}  // namespace devicedata
