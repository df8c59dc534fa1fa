// The order of what a query lists while its last syllable is typed: a
// syllable cut short ("x", "beij") lists the words it may become commonest
// first, by the dictionary's frequency table; where the letters spell a
// whole syllable that starts longer ones ("xia", "beiji"), its own words
// lead by a head start (as if 32 times as common for a syllable alone,
// twice in a word), not over far commoner ones; tones, and a whole last
// syllable that starts none, keep the order of before. A small dictionary
// whose entries stand as the device dictionary's do: by syllable letters,
// commonest first in each group.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/lookup_services.h"
#include "tests/engine_search/search_fixture.h"

using namespace searchfix;

namespace {

struct CountedRow {
  const char16_t* simplified;
  const char* pinyin;
  std::uint64_t count;  // 0: no count
};

// By syllable letters (xi, xia, xian, xiang, xiao, xie xi, xie xie, xie
// xin, xin; bei, bei ji, bei jiang, bei jing), commonest first within each.
const CountedRow kRows[] = {
    {u"西", "xi1", 8000},        {u"喜", "xi3", 3000},          {u"屃", "xi4", 0},
    {u"下", "xia4", 9000},       {u"夏", "xia4", 900},          {u"瞎", "xia1", 300},
    {u"呷", "xia1", 80},         {u"先", "xian1", 5000},        {u"现", "xian4", 4000},
    {u"想", "xiang3", 7000},     {u"香", "xiang1", 600},        {u"小", "xiao3", 6000},
    {u"笑", "xiao4", 2000},      {u"歇息", "xie1 xi5", 311},    {u"谢谢", "xie4 xie5", 1089},
    {u"写信", "xie3 xin4", 400}, {u"新", "xin1", 6500},         {u"北", "bei3", 2000},
    {u"北极", "bei3 ji2", 409},
    {u"背脊", "bei4 ji3", 100},  {u"北疆", "bei3 jiang1", 50},  {u"北京", "bei3 jing1", 34488},
    {u"背景", "bei4 jing3", 5000},
};

class CutShortOrderTest : public fetchfix::EngineFixture {
 protected:
  void Build(bool frequencies, const CountedRow* rows = kRows, std::size_t count = std::size(kRows)) {
    for (std::size_t i = 0; i < count; ++i)
      rows_.push_back(Row(rows[i].simplified, rows[i].simplified, rows[i].pinyin, {u"x"}));
    db::DictionarySpec dict = ChineseDict(rows_, 1, u"CEDICT");
    for (std::size_t i = 0; i < dict.entries.size(); ++i) dict.entries[i].index.frequency = rows[i].count;
    dict.frequencies = frequencies;
    AddDict(dict);
    ASSERT_NE(Create(), nullptr);
  }

  // The headwords in the order the main lookup lists them for typed text.
  std::vector<std::u16string> Typed(const char16_t* query) {
    SearchRequest r{};
    BuildLookupSearchRequest(engine_, reinterpret_cast<const WCHAR*>(query), kLanguageChinese, 0, 0, &r);
    std::vector<std::u16string> out;
    SearchResultList* list = Search(engine_, &r);
    if (!list) return out;
    for (uint32_t i = 0; i < list->count; ++i) out.push_back(rows_[list->items[i].entry].simplified);
    FreeResultList(list);
    return out;
  }

  std::vector<CedictRow> rows_;
};

using Heads = std::vector<std::u16string>;

TEST_F(CutShortOrderTest, TheWordsALastSyllableMayBecomeComeCommonestFirst) {
  Build(true);
  const struct {
    const char16_t* query;
    Heads heads;
  } cases[] = {
      // A letter: every syllable it starts, by count, the uncounted last.
      {u"x", {u"下", u"西", u"想", u"新", u"小", u"先", u"现", u"喜", u"笑", u"夏", u"香", u"瞎", u"呷", u"屃"}},
      // A syllable that starts longer ones: all by count, not syllable by
      // syllable, its own words as if 32 times as common: before 想 and
      // 小 (瞎, 300), but 呷 (80) after the far commoner 想 小 先 现.
      {u"xia", {u"下", u"夏", u"瞎", u"想", u"小", u"先", u"现", u"呷", u"笑", u"香"}},
      {u"xi", {u"西", u"喜", u"下", u"想", u"新", u"小", u"先", u"现", u"笑", u"夏", u"香", u"瞎", u"呷", u"屃"}},
      {u"xian", {u"先", u"现", u"想", u"香"}},
      // "xiao" starts none: as before.
      {u"xiao", {u"小", u"笑"}},
      // The last syllable of a word: as if twice as common, so 歇息 (311)
      // leads 写信 (400) but not 谢谢 (1,089), and 北京 stays first from
      // the first letter of its second syllable on.
      {u"xiex", {u"谢谢", u"写信", u"歇息"}},
      {u"xiexi", {u"谢谢", u"歇息", u"写信"}},
      {u"beij", {u"北京", u"背景", u"北极", u"背脊", u"北疆"}},
      {u"bei j", {u"北京", u"背景", u"北极", u"背脊", u"北疆"}},
      {u"beiji", {u"北京", u"背景", u"北极", u"背脊", u"北疆"}},
      {u"beijing", {u"北京", u"背景"}},
      // Tones typed: the index's order, as before.
      {u"xia4", {u"下", u"夏"}},
      {u"bei3j", {u"北极", u"北疆", u"北京"}},
  };
  for (const auto& c : cases) EXPECT_EQ(Typed(c.query), c.heads) << db::Utf16ToUtf8(c.query);
}

TEST_F(CutShortOrderTest, WithoutAFrequencyTableTheEntryOrderTells) {
  // The whole syllable's words still first; the rest in entry order, which
  // in a dictionary ordered so is commonest first in each syllable.
  Build(false);
  const struct {
    const char16_t* query;
    Heads heads;
  } cases[] = {
      {u"x", {u"西", u"喜", u"屃", u"下", u"夏", u"瞎", u"呷", u"先", u"现", u"想", u"香", u"小", u"笑", u"新"}},
      {u"xia", {u"下", u"夏", u"瞎", u"呷", u"先", u"现", u"想", u"香", u"小", u"笑"}},
      {u"xiexi", {u"歇息", u"谢谢", u"写信"}},
      {u"beij", {u"北极", u"背脊", u"北疆", u"北京", u"背景"}},
  };
  for (const auto& c : cases) EXPECT_EQ(Typed(c.query), c.heads) << db::Utf16ToUtf8(c.query);
}

// Words of every length, by syllable letters (ji suan, ji suan chi, ji
// suan ji; wei shen, wei shen me, wei sheng; xi, xi an, xia, xiao),
// commonest first within each, with their counts in dict.txt.
const CountedRow kLongerRows[] = {
    {u"计算", "ji4 suan4", 5235},        {u"肌酸", "ji1 suan1", 0},           {u"计算尺", "ji4 suan4 chi3", 31},
    {u"计算机", "ji4 suan4 ji1", 6396},  {u"委身", "wei3 shen1", 26},         {u"为什么", "wei4 shen2 me5", 9561},
    {u"卫生", "wei4 sheng1", 4290},      {u"尾声", "wei3 sheng1", 200},       {u"西", "xi1", 8000},
    {u"西安", "Xi1 an1", 2576},          {u"下", "xia4", 9000},               {u"小", "xiao3", 57969},
};

TEST_F(CutShortOrderTest, LongerWordsComeByTheirCountAQuarterAsCommon) {
  // A word longer than the letters typed counts as a quarter as common
  // (they came after every word of the letters' length, and among
  // themselves by pinyin); as long as the letters means no longer than
  // the fewest syllables they read as, so "xia" lists its characters
  // before 西安 of xi a, which is not 32 times as common as 小.
  Build(true, kLongerRows, std::size(kLongerRows));
  const struct {
    const char16_t* query;
    Heads heads;
  } cases[] = {
      {u"jisuan", {u"计算", u"计算机", u"计算尺", u"肌酸"}},           // 计算 肌酸 计算尺 计算机
      {u"weishe", {u"卫生", u"为什么", u"尾声", u"委身"}},             // 卫生 尾声 委身 为什么
      // Its second syllable the whole one typed: 为什么 counts as twice
      // its quarter, ahead of 卫生 (it came last, and at the count of 委身,
      // the rarest word of shen before it, even among longer words).
      {u"weishen", {u"为什么", u"卫生", u"尾声", u"委身"}},            // 卫生 尾声 委身 为什么
      {u"xia", {u"下", u"小", u"西安"}},
      {u"xian", {u"西安"}},
  };
  for (const auto& c : cases) EXPECT_EQ(Typed(c.query), c.heads) << db::Utf16ToUtf8(c.query);
}

}  // namespace
