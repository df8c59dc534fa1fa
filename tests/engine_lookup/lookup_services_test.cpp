// The lookup services: the search request of each option set, the homograph
// and marked rows, the dictionary cycle, the definition text, the audio
// sets, the button info and the compounds search.
#include "engine/lookup_services.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/audio_index.h"
#include "engine/builtin_tables.h"
#include "engine/entry_formatter.h"
#include "engine/search.h"
#include "engine/user_dict.h"
#include "tests/engine_lookup/lookup_fixture.h"
#include "tools/databuild/audio_tables.h"

using namespace lookupfix;

namespace {

// Reads message n from GetMessageText into a UTF-16 string. It locks the handle only long enough
// to copy the text, then unlocks and frees it. When no handle comes back the result is empty. The
// tests use it as the expected text, so they never hard-code message wording.
std::u16string Message(int n) {
  MemHandle* m = GetMessageText(n);
  std::u16string s = m ? std::u16string(static_cast<const char16_t*>(LockMemHandle(m))) : u"";
  if (m) {
    UnlockMemHandle(m);
    FreeTableHandle(m);
  }
  return s;
}

// A plain LookupFixture: each test calls BuildStandard or builds its own dictionaries before it
// touches engine_.
class LookupServices : public LookupFixture {};

// ---- the search request ----

TEST_F(LookupServices, RequestFieldsFollowOptionsAndPreferences) {
  BuildStandard();
  // Each case holds the options and preference overrides passed in, and the value expected in each
  // field of the SearchRequest built for the query "hao" with language argument 4096.
  struct Case {
    const char* what;
    uint32_t options;
    std::vector<std::pair<int32_t, int32_t>> prefs;
    uint16_t slot;
    uint16_t language, kindMode;
    uint8_t anyStart, currentOnly, searchList, readerList, allFirst;
    uint32_t sortMode;
    uint8_t wholeSyllables, exactLength, strictExact, partialIsExact;
  };
  const Case cases[] = {
      // Defaults: sort 2 (preference 131), kind mode 2 (preference 115 = 1).
      {"plain", 0, {}, kCedict, 4096, kKindModeBoth, 0, 0, 1, 0, 0, 2, 0, 0, 0, 0},
      {"repeat", kLookupRepeat, {}, kCedict, 4096, kKindModeByLanguage, 0, 0, 1, 0, 0, 2, 0, 0, 0, 0},
      {"any-language start", kLookupAnyLanguageStart, {}, kCedict, 4096, kKindModeBoth, 1, 0, 1, 0, 0, 2, 0, 0, 0, 0},
      // 0x2 with 0x4: the language is the start dictionary's.
      {"start's language", kLookupAnyLanguageStart | kLookupExact, {}, kEnglish, 0, kKindModeBoth, 1, 0, 1, 0, 0, 2,
       0, 0, 0, 0},
      {"editors' link", kLookupAnyLanguageStart | kLookupExact | kLookupReaderList, {}, kEnglish, 0,
       kKindModeByLanguage, 1, 0, 0, 1, 0, 2, 0, 0, 0, 0},
      {"reader exact", kLookupExact | kLookupReaderList, {}, kEnglish, 4096, kKindModeEnglishFirst, 0, 0, 0, 1, 0, 2, 0,
       0, 0, 0},
      {"reader exact repeat", kLookupExact | kLookupReaderList | kLookupRepeat, {}, kCedict, 4096,
       kKindModeEnglishFirst, 0, 0, 0, 1, 0, 2, 0, 0, 0, 0},
      {"reader", kLookupReaderList, {}, kCedict, 4096, kKindModeBoth, 0, 0, 0, 1, 0, 2, 0, 0, 0, 0},
      {"current only", kLookupCurrentOnly, {}, kCedict, 4096, kKindModeBoth, 0, 1, 1, 0, 0, 2, 0, 0, 0, 0},
      {"all languages first", kLookupAllLanguagesFirst, {}, kCedict, 4096, kKindModeBoth, 0, 0, 1, 0, 1, 2, 0, 0, 0,
       0},
      {"scope 2", 0, {{132, 2}}, kCedict, 4096, kKindModeBoth, 0, 1, 1, 0, 0, 2, 0, 0, 0, 0},
      {"scope 2, exact", kLookupExact, {{132, 2}}, kCedict, 4096, kKindModeBoth, 0, 0, 1, 0, 0, 2, 0, 0, 0, 0},
      {"scope 2, reader", kLookupReaderList, {{132, 2}}, kCedict, 4096, kKindModeBoth, 0, 0, 0, 1, 0, 2, 0, 0, 0, 0},
      {"scope 1", 0, {{132, 1}}, kCedict, 4096, kKindModeBoth, 0, 0, 1, 0, 0, 2, 0, 0, 0, 0},
      {"sort 1", 0, {{131, 1}}, kCedict, 4096, kKindModeBoth, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0},
      {"sort 3", 0, {{131, 3}}, kCedict, 4096, kKindModeBoth, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0},
      {"kind 2", 0, {{115, 2}}, kCedict, 4096, kKindModeBothNoPinyinTest, 0, 0, 1, 0, 0, 2, 0, 0, 0, 0},
      {"kind 0", 0, {{115, 0}}, kCedict, 4096, kKindModeByLanguage, 0, 0, 1, 0, 0, 2, 0, 0, 0, 0},
      {"kind low byte", 0, {{115, 0x101}}, kCedict, 4096, kKindModeBoth, 0, 0, 1, 0, 0, 2, 0, 0, 0, 0},
      {"kind 3", 0, {{115, 3}}, kCedict, 4096, kKindModeByLanguage, 0, 0, 1, 0, 0, 2, 0, 0, 0, 0},
      {"exact length 1", 0, {{137, 1}}, kCedict, 4096, kKindModeBoth, 0, 0, 1, 0, 0, 2, 0, 1, 0, 0},
      {"exact length 2", 0, {{137, 2}}, kCedict, 4096, kKindModeBoth, 0, 0, 1, 0, 0, 2, 0, 1, 1, 0},
      {"whole syllables, partial exact", 0, {{117, 1}, {124, 1}}, kCedict, 4096, kKindModeBoth, 0, 0, 1, 0, 0, 2, 1,
       0, 0, 1},
  };
  // The six preferences are put back to their defaults before each case, so one case's override
  // cannot leak into the next. Worked values from the table: 131=1 gives sortMode 1, 131=3 gives
  // 0, the default 2 gives 2. 137=1 sets exactLength only, while 137=2 also sets strictExact.
  for (const Case& c : cases) {
    SetPref(engine_, 115, 1);
    SetPref(engine_, 117, 0);
    SetPref(engine_, 124, 0);
    SetPref(engine_, 131, 2);
    SetPref(engine_, 132, 0);
    SetPref(engine_, 137, 0);
    // The overrides are applied after the reset. In "whole syllables, partial exact", 117=1 and
    // 124=1 set wholeSyllables and partialIsExact together.
    for (auto [id, value] : c.prefs) SetPref(engine_, id, value);
    SearchRequest r;
    // The request is filled with 0xAB bytes first. A field the builder forgets to write then fails
    // the check, instead of passing because it happened to be zero.
    std::memset(&r, 0xAB, sizeof r);
    BuildLookupSearchRequest(engine_, u"hao", 4096, c.slot, c.options, &r);
    SCOPED_TRACE(c.what);
    EXPECT_EQ(std::u16string(r.query), u"hao");
    // The lookup request never carries its own slot array: slots is null and slotCount 0 in every
    // case.
    EXPECT_EQ(r.slots, nullptr);
    EXPECT_EQ(r.slotCount, 0);
    EXPECT_EQ(r.language, c.language);
    EXPECT_EQ(r.currentSlot, c.slot);
    EXPECT_EQ(r.anyLanguageStart, c.anyStart);
    EXPECT_EQ(r.sortMode, c.sortMode);
    EXPECT_EQ(r.wholeSyllables, c.wholeSyllables);
    // keepPartial and wholeKey are expected to be 1 whatever the options or preferences.
    EXPECT_EQ(r.keepPartial, 1);
    EXPECT_EQ(r.wholeKey, 1);
    EXPECT_EQ(r.exactLength, c.exactLength);
    EXPECT_EQ(r.strictExact, c.strictExact);
    EXPECT_EQ(r.partialIsExact, c.partialIsExact);
    // currentOnly comes from kLookupCurrentOnly, or from preference 132=2 when neither
    // kLookupExact nor kLookupReaderList is set. With 132=1 it stays 0.
    EXPECT_EQ(r.currentOnly, c.currentOnly);
    EXPECT_EQ(r.allDictionaries, 0);
    EXPECT_EQ(r.fullText, 0);
    EXPECT_EQ(r.addFullText, 0);
    EXPECT_EQ(r.addHeadword, 0);
    EXPECT_EQ(r.plainWildcards, 0);
    EXPECT_EQ(r.searchListOnly, c.searchList);
    EXPECT_EQ(r.readerListOnly, c.readerList);
    // Preference 115=0x101 gives the same kindMode as the default 115=1, so the case expects only
    // its low byte to count.
    EXPECT_EQ(r.kindMode, c.kindMode);
    EXPECT_EQ(r.allLanguagesFirst, c.allFirst);
  }
}

TEST_F(LookupServices, RunLookupSearchKeepsToTheCurrentDictionaryWhenAsked) {
  BuildStandard();
  // A search started from CEDICT without options may return rows from other dictionaries too. It
  // is checked below only for containing at least one CEDICT row.
  SearchResultList* all = RunLookupSearch(engine_, u"hao", 4096, kCedict, 0);
  ASSERT_NE(all, nullptr);
  // kLookupCurrentOnly keeps the search to Mini: exactly the two readings of 好, both from kMini.
  SearchResultList* mini = RunLookupSearch(engine_, u"hao", 4096, kMini, kLookupCurrentOnly);
  ASSERT_NE(mini, nullptr);
  const auto items = Items(mini);
  EXPECT_EQ(items.size(), 2u);
  for (auto [slot, entry] : items) {
    EXPECT_EQ(slot, kMini);
    EXPECT_EQ(mini_[entry].simplified, u"好");
  }
  bool cedictSeen = false;
  for (auto [slot, entry] : Items(all)) cedictSeen |= slot == kCedict;
  EXPECT_TRUE(cedictSeen);
  FreeResultList(all);
  FreeResultList(mini);
  // An empty query yields no list at all (null), so there is nothing to free.
  EXPECT_EQ(RunLookupSearch(engine_, u"", 4096, kCedict, 0), nullptr);
}

// ---- homographs ----

TEST_F(LookupServices, ReadHomographMark) {
  // Each case gives the text, the count of leading superscript digits, the number they spell and
  // the capital flag. Example: "¹²Ming" reads 2 digits as 12, and the uppercase M after them sets
  // capital to 1. A plain "2" is not a mark, so "2hao" reads nothing.
  struct Case {
    const char16_t* text;
    uint32_t digits;
    uint16_t number;
    uint8_t capital;
  } cases[] = {
      {u"\u00B2hao", 1, 2, 0},     {u"\u00B9\u00B2Ming", 2, 12, 1}, {u"\u2074\u2070X", 2, 40, 1},
      {u"\u00B3", 1, 3, 0},        {u"hao", 0, 0, 0},                {u"Hao", 0, 0, 1},
      {u"", 0, 0, 0},              {u"2hao", 0, 0, 0},
  };
  for (const Case& c : cases) {
    // The sentinel 99 shows that number and capital are written even when no digits are found.
    uint16_t number = 99;
    uint8_t capital = 99;
    EXPECT_EQ(ReadHomographMark(c.text, &number, &capital), c.digits);
    EXPECT_EQ(number, c.number);
    EXPECT_EQ(capital, c.capital);
  }
  uint16_t number = 99;
  // A null text returns 0 and still clears number. The capital pointer may be null.
  EXPECT_EQ(ReadHomographMark(nullptr, &number, nullptr), 0u);
  EXPECT_EQ(number, 0);
}

TEST_F(LookupServices, HomographNumberPicksItsReading) {
  BuildStandard();
  // Entry index 0 of 好 in Mini is the hao3 reading and index 1 is hao4. The number 2 read from the
  // mark should pick the hao4 row.
  const uint32_t hao3 = EntryOf(mini_, u"好", 0), hao4 = EntryOf(mini_, u"好", 1);
  // The query as the session gets it: the superscript digit typed before the
  // syllable.
  for (const char16_t* query : {u"\u00B2hao", u"hao"}) {
    // The same two rows come back whether or not the superscript digit is in the query. The pick
    // depends only on the number passed to PickHomographResult.
    SearchResultList* list = RunLookupSearch(engine_, query, 4096, kMini, kLookupCurrentOnly);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count, 2u);
    const auto items = Items(list);
    uint16_t number = 0;
    uint8_t capital = 0;
    ReadHomographMark(u"\u00B2hao", &number, &capital);
    const uint32_t row2 = PickHomographResult(engine_, list, number, capital);
    EXPECT_EQ(items[row2].second, hao4);
    const uint32_t row1 = PickHomographResult(engine_, list, 1, 0);
    EXPECT_EQ(items[row1].second, hao3);
    // There is no third reading, so the pick falls back to row 0.
    EXPECT_EQ(PickHomographResult(engine_, list, 3, 0), 0u);
    FreeResultList(list);
  }
}

TEST_F(LookupServices, CapitalMarkPicksTheCapitalisedReading) {
  BuildStandard();
  const uint32_t upper = EntryOf(mini_, u"明", 0), lower = EntryOf(mini_, u"明", 1);
  SearchResultList* list = RunLookupSearch(engine_, u"ming", 4096, kMini, kLookupCurrentOnly);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->count, 2u);
  const auto items = Items(list);
  // With number 0, the capital flag alone decides: 1 picks the uppercase reading of 明 (index 0), 0
  // the lowercase one.
  EXPECT_EQ(items[PickHomographResult(engine_, list, 0, 1)].second, upper);
  EXPECT_EQ(items[PickHomographResult(engine_, list, 0, 0)].second, lower);
  FreeResultList(list);
}

TEST_F(LookupServices, HomographScanStopsAfter64Rows) {
  BuildStandard();
  const uint32_t plain = EntryOf(mini_, u"那"), hao4 = EntryOf(mini_, u"好", 1);
  // An 80-row list in which only row `at` is the hao4 reading. The scan looks at rows 0 to 63
  // only: at=63 returns 63, while at=64 or 70 returns 0, the fallback row.
  for (uint32_t at : {1u, 63u, 64u, 70u}) {
    SearchResultList* list = NewResultList(80);
    for (uint32_t i = 0; i < 80; ++i) AddResultListItem(list, kMini, i == at ? hao4 : plain);
    EXPECT_EQ(PickHomographResult(engine_, list, 2, 0), at < 64 ? at : 0u) << at;
    FreeResultList(list);
  }
  // Rows that cannot be fetched are passed over.
  SearchResultList* list = NewResultList(4);
  // Entry 5000 lies past Mini's end and cannot be fetched. It is skipped, so the hao4 row at index
  // 1 is picked.
  AddResultListItem(list, kMini, 5000);
  AddResultListItem(list, kMini, hao4);
  EXPECT_EQ(PickHomographResult(engine_, list, 2, 0), 1u);
  FreeResultList(list);
  // A null list also returns row 0.
  EXPECT_EQ(PickHomographResult(engine_, nullptr, 2, 0), 0u);
}

// ---- the marked result ----

class MarkedResult : public LookupFixture {
 protected:
  // The marked dictionary is added before Mini, so it takes slot 0, which the test asserts.
  // Entries 1 to 3 (hao4, tian1, 好人) get a star and entry 0 (hao3) does not.
  void SetUp() override {
    LookupFixture::SetUp();
    marked_ = {Row(u"好", u"好", "hao3", {u"good"}), Row(u"好", u"好", "hao4", {u"to like"}),
               Row(u"天", u"天", "tian1", {u"sky"}), Row(u"好人", u"好人", "hao3 ren2", {u"good person"})};
    db::DictionarySpec d = searchfix::ChineseDict(marked_, kMarkedResultDictId, u"Marked");
    for (size_t e : {1u, 2u, 3u}) Star(&d.entries[e]);
    AddDict(d);
    AddMini();
    Build();
  }
  // A "*" at the end of the entry's reading.
  static void Star(db::DictEntrySpec* entry) {
    size_t at = entry->text.find(u'\uEA01');
    ASSERT_NE(at, std::u16string::npos);
    ++at;
    while (at < entry->text.size() && !(entry->text[at] >= 0xEA00 && entry->text[at] <= 0xEAFF)) ++at;
    entry->text.insert(at, 1, u'*');
  }
  // Builds a list of (slot, entry) rows with the given bestMatch and returns the row
  // PickMarkedResult chooses. The list is freed before returning.
  uint32_t Pick(const std::vector<std::pair<uint16_t, uint32_t>>& items, uint32_t best) {
    SearchResultList* list = NewResultList(8);
    for (auto [slot, entry] : items) AddResultListItem(list, slot, entry);
    list->bestMatch = best;
    const uint32_t row = PickMarkedResult(engine_, list);
    FreeResultList(list);
    return row;
  }
  std::vector<CedictRow> marked_;
};

TEST_F(MarkedResult, FirstStarredReadingOfTheBestLength) {
  const uint16_t m = 0;
  ASSERT_EQ(static_cast<uint32_t>(GetDictId(engine_, m)), kMarkedResultDictId);
  // Each case gives the rows, bestMatch, preference 117 (whole syllables), preference 131 (sort)
  // and the row expected. Example "longer word, by entry": with 131=1 the starred two-character 好人
  // at row 1 is passed over. The scan goes on to the starred hao4 at row 2, while 131=2 stops at
  // row 1 and falls back to row 0.
  struct Case {
    const char* what;
    std::vector<std::pair<uint16_t, uint32_t>> items;
    uint32_t best;
    int32_t wholeSyllables, sort;
    uint32_t row;
  } cases[] = {
      {"hao4 starred", {{m, 0}, {m, 1}}, 1, 0, 2, 1},
      {"no star", {{m, 0}, {m, 0}}, 1, 0, 2, 0},
      {"another dictionary first", {{kMini, 0}, {m, 1}}, 1, 0, 2, 0},
      {"another dictionary ends the scan", {{m, 0}, {kMini, 0}, {m, 1}}, 1, 0, 2, 0},
      // Other syllables than the first text end the scan unless whole
      // syllables are searched.
      {"other syllables", {{m, 0}, {m, 2}}, 1, 0, 2, 0},
      {"other syllables, whole syllables", {{m, 0}, {m, 2}}, 1, 1, 2, 1},
      // A longer word ends the scan when sorted by rank, else it is passed.
      {"longer word, by rank", {{m, 0}, {m, 3}, {m, 1}}, 1, 0, 2, 0},
      {"longer word, by entry", {{m, 0}, {m, 3}, {m, 1}}, 1, 0, 1, 2},
      {"two-character best", {{m, 0}, {m, 3}}, 2, 0, 2, 1},
  };
  // Only preferences 117 and 131 change between cases. Each case sets both, so no reset is needed.
  for (const Case& c : cases) {
    SetPref(engine_, 117, c.wholeSyllables);
    SetPref(engine_, 131, c.sort);
    EXPECT_EQ(Pick(c.items, c.best), c.row) << c.what;
  }
}

// ---- the dictionary cycle ----

class DictCycle : public LookupFixture {
 protected:
  void SetUp() override {
    LookupFixture::SetUp();
    // Each cycle test starts from the standard set of dictionaries and their order lists.
    BuildStandard();
  }
  // Slots of a list in order.
  std::vector<uint16_t> ListSlots(uint32_t list) {
    std::vector<uint16_t> out;
    const DictOrderList* l = engine_->orderLists[list];
    for (uint32_t i = 0; i < l->count; ++i) out.push_back(static_cast<uint16_t>(l->items[i].slot));
    return out;
  }
  // Position of slot within the list. A missing slot records a test failure and returns 0, so the
  // caller still gets a valid index.
  uint32_t ItemOf(uint32_t list, uint16_t slot) {
    const auto slots = ListSlots(list);
    for (uint32_t i = 0; i < slots.size(); ++i)
      if (slots[i] == slot) return i;
    ADD_FAILURE() << "slot not in list";
    return 0;
  }
  // Reads the list item's saved view, sets the `set` bits, clears the `clear` bits and writes it
  // back. Both engine calls must return 0.
  void SetOptions(uint16_t slot, uint32_t set, uint32_t clear) {
    const uint32_t list = GetDictLanguage(engine_, slot) == kLanguageChinese ? 0 : 1;
    DictListItemView view;
    ASSERT_EQ(GetDictListItem(engine_, list, ItemOf(list, slot), &view), 0);
    view.options = (view.options | set) & ~clear;
    ASSERT_EQ(SetDictListItem(engine_, list, ItemOf(list, slot), &view), 0);
  }
};

TEST_F(DictCycle, NextSkipsTheCurrentAndWraps) {
  // The character dictionary is not on the tool bar: the Chinese cycle is
  // the two other Chinese dictionaries.
  const auto chinese = ListSlots(0);
  // The Chinese list has three dictionaries. bar holds the two other than kChars, in list order;
  // that is the Chinese cycle.
  ASSERT_EQ(chinese.size(), 3u);
  std::vector<uint16_t> bar;
  for (uint16_t s : chinese)
    if (s != kChars) bar.push_back(s);
  ASSERT_EQ(bar.size(), 2u);
  // Each toolbar dictionary yields the other one, and the cycle wraps from the last back to the
  // first.
  EXPECT_EQ(FindNextDictionary(engine_, 4096, bar[0], -1, 0), bar[1]);
  EXPECT_EQ(FindNextDictionary(engine_, 4096, bar[1], -1, 0), bar[0]);
  // Starting from kChars, which is off the toolbar, the next bar dictionary after its place is
  // taken. When kChars ends the list, this wraps to bar[0].
  EXPECT_EQ(FindNextDictionary(engine_, 4096, kChars, -1, 0), chinese.back() == kChars ? bar[0] : bar[1]);
  // Not in any list: the first of the language's list.
  EXPECT_EQ(FindNextDictionary(engine_, 4096, kNoDictSlot, -1, 0), bar[0]);
  // With language argument 0 and no current slot, the result is kEnglish, the English list's only
  // dictionary.
  EXPECT_EQ(FindNextDictionary(engine_, 0, kNoDictSlot, -1, 0), kEnglish);
  // The only qualifying dictionary is the current one: none.
  EXPECT_EQ(FindNextDictionary(engine_, 0, kEnglish, -1, 0), kNoDictSlot);
  // Once bar[1] loses its toolbar bit, bar[0] is the only bar dictionary left. Asking from bar[0]
  // gives none, while asking from bar[1] still reaches bar[0].
  SetOptions(bar[1], 0, kDictOptionToolbar);
  EXPECT_EQ(FindNextDictionary(engine_, 4096, bar[0], -1, 0), kNoDictSlot);
  EXPECT_EQ(FindNextDictionary(engine_, 4096, bar[1], -1, 0), bar[0]);
}

TEST_F(DictCycle, OptionsNarrowOrWidenTheCycle) {
  const auto chinese = ListSlots(0);
  std::vector<uint16_t> bar;
  for (uint16_t s : chinese)
    if (s != kChars) bar.push_back(s);
  // All lists: after the last Chinese dictionary comes the English one, and
  // after it the first Chinese one again.
  for (uint32_t all : {uint32_t{kCycleAllLists}, uint32_t{kCycleAllListsToo}}) {
    EXPECT_EQ(FindNextDictionary(engine_, 4096, bar[1], -1, all), kEnglish);
    EXPECT_EQ(FindNextDictionary(engine_, 4096, kEnglish, -1, all), bar[0]);
  }
  // The reader list: a dictionary without the reader bit is passed over.
  SetOptions(bar[1], 0, kDictOptionReader);
  EXPECT_EQ(FindNextDictionary(engine_, 4096, bar[0], -1, 0), bar[1]);
  EXPECT_EQ(FindNextDictionary(engine_, 4096, bar[0], -1, kCycleReaderList), kNoDictSlot);
  SetOptions(bar[1], kDictOptionReader, 0);
  // A character dictionary on the tool bar, and skipped when asked.
  SetOptions(kChars, kDictOptionToolbar, 0);
  const uint32_t charsItem = ItemOf(0, kChars);
  // After kChars is put on the toolbar, all three Chinese dictionaries are in the cycle. Its
  // neighbours are taken modulo 3: for kChars at item 2, afterChars is item 0 and beforeChars item
  // 1.
  const uint16_t afterChars = chinese[(charsItem + 1) % 3];
  const uint16_t beforeChars = chinese[(charsItem + 2) % 3];
  EXPECT_EQ(FindNextDictionary(engine_, 4096, beforeChars, -1, 0), kChars);
  EXPECT_EQ(FindNextDictionary(engine_, 4096, beforeChars, -1, kCycleSkipCharacterDicts), afterChars);
}

TEST_F(DictCycle, FullTextNeedsTheLanguagesTable) {
  // Full text walks every list for dictionaries with the full-text table of
  // the language; dictionaries without it are passed over.
  std::vector<uint16_t> english, chinese;
  // Collects the toolbar dictionaries of both lists that carry each table flag. They are the
  // expected members of the full-text cycles.
  for (uint32_t l = 0; l < 2; ++l) {
    const DictOrderList* list = engine_->orderLists[l];
    for (uint32_t i = 0; i < list->count; ++i) {
      const DictOrderRecord& r = list->items[i];
      if (!(r.saved.options & kDictOptionToolbar)) continue;
      if (r.has1130) english.push_back(static_cast<uint16_t>(r.slot));
      if (r.has1120) chinese.push_back(static_cast<uint16_t>(r.slot));
    }
  }
  // The Chinese dictionaries index their English definitions.
  ASSERT_GE(english.size(), 2u);
  // Under kCycleFullText with language argument 0, the cycle runs through the dictionaries with
  // has1130, whatever their list, and wraps from the last to the first.
  EXPECT_EQ(FindNextDictionary(engine_, 0, english[0], -1, kCycleFullText), english[1]);
  EXPECT_EQ(FindNextDictionary(engine_, 0, english.back(), -1, kCycleFullText), english[0]);
  for (uint16_t s : {english[0], english[1]}) EXPECT_NE(s, kChars);
  // The Chinese full-text cycle is checked only when fewer than two dictionaries carry has1120.
  // Then no other dictionary can follow, and it starts from CEDICT if none does.
  if (chinese.size() < 2) {
    // Fewer than two dictionaries with the Chinese table: never another one.
    const uint16_t from = chinese.empty() ? uint16_t{kCedict} : chinese[0];
    EXPECT_EQ(FindNextDictionary(engine_, 4096, from, -1, kCycleFullText), kNoDictSlot);
  }
}

TEST_F(DictCycle, CountAndPick) {
  const auto chinese = ListSlots(0);
  // The fifth argument 0 asks for a count: three Chinese dictionaries, kChars included, and one
  // English. The count keeps to the menu bit rather than the toolbar bit.
  EXPECT_EQ(CountCycleDictionaries(engine_, 4096, 0, 0, 0, 0), 3u);
  EXPECT_EQ(CountCycleDictionaries(engine_, 0, 0, 0, 0, 0), 1u);
  for (uint32_t n = 0; n < 3; ++n) {
    // With the fifth argument 1, the count call returns the slot of the n-th dictionary.
    // FindNextDictionary with n of 0 or more picks the same slot, whatever the current one.
    EXPECT_EQ(CountCycleDictionaries(engine_, 4096, 0, 0, 1, n), chinese[n]);
    EXPECT_EQ(FindNextDictionary(engine_, 4096, chinese[0], static_cast<int32_t>(n), 0), chinese[n]);
  }
  // Asking for item 3 of a three-item cycle gives kNoDictSlot.
  EXPECT_EQ(CountCycleDictionaries(engine_, 4096, 0, 0, 1, 3), kNoDictSlot);
  // All lists: every dictionary of the language's own list, then those of
  // the other lists that carry the language's table.
  const uint32_t all = CountCycleDictionaries(engine_, 0, 0, 1, 0, 0);
  EXPECT_EQ(CountCycleDictionaries(engine_, 0, 0, 1, 1, 0), kEnglish);
  EXPECT_GE(all, 3u);
  // Out of the menu, out of the cycle.
  SetOptions(chinese[1], 0, kDictOptionMenu);
  EXPECT_EQ(CountCycleDictionaries(engine_, 4096, 0, 0, 0, 0), 2u);
  EXPECT_EQ(CountCycleDictionaries(engine_, 4096, 0, 0, 1, 1), chinese[2]);
  // A language without a list.
  EXPECT_EQ(CountCycleDictionaries(engine_, 7, 0, 0, 0, 0), 0u);
  EXPECT_EQ(CountCycleDictionaries(engine_, 7, 0, 0, 1, 0), kNoDictSlot);
}

TEST_F(DictCycle, OrderPositionIsTheSavedPart) {
  // FindDictOrderPosition returns a pointer into the record's saved part. A write through it shows
  // in FindDictOrderRecord's copy, and slot 40 has no record.
  DictOrderSaved* saved = FindDictOrderPosition(engine_, kMini);
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(saved->dictId, kMiniId);
  saved->savedEntry = 5;
  EXPECT_EQ(FindDictOrderRecord(engine_, kMini)->saved.savedEntry, 5);
  EXPECT_EQ(FindDictOrderPosition(engine_, 40), nullptr);
}

// ---- entry text ----

TEST_F(LookupServices, BuiltinMessages) {
  MemHandle* h = NewMemHandle(2);
  // A known message loads into the handle and returns 0, even though the handle was made with size
  // 2.
  EXPECT_EQ(LoadBuiltinMessage(3, h), 0);
  EXPECT_EQ(HandleText(h), Message(3));
  EXPECT_FALSE(Message(3).empty());
  // Unknown message 99 returns 1 and leaves the handle's earlier text untouched, and a null handle
  // also returns 1.
  EXPECT_EQ(LoadBuiltinMessage(99, h), 1);
  EXPECT_EQ(HandleText(h), Message(3));
  FreeMemHandle(h);
  EXPECT_EQ(LoadBuiltinMessage(3, nullptr), 1);
}

TEST_F(LookupServices, FormatEntryText) {
  BuildStandard();
  MemHandle* h = NewMemHandle(0);
  // No entry: the message asked for, else "deleted".
  EXPECT_EQ(FormatEntryText(engine_, h, kCedict, 0xFFFFFFFFu, kMessageNoMatches, 0), 0);
  EXPECT_EQ(HandleText(h), Message(3));
  EXPECT_EQ(FormatEntryText(engine_, h, kCedict, 0xFFFFFFFFu, 0, 0), 0);
  EXPECT_EQ(HandleText(h), Message(5));
  EXPECT_EQ(FormatEntryText(engine_, h, kCedict, 0xFFFFFFFFu, kMessageDictionaryGone, 0), 0);
  EXPECT_EQ(HandleText(h), Message(4));
  // An entry past the dictionary's end.
  EXPECT_EQ(FormatEntryText(engine_, h, kMini, 5000, 0, 0), 0);
  EXPECT_EQ(HandleText(h), Message(5));

  // A normal entry.
  const uint32_t hao = EntryOf(mini_, u"好", 0);
  EXPECT_EQ(FormatEntryText(engine_, h, kMini, hao, 0, 0), 0);
  std::u16string text = HandleText(h);
  EXPECT_NE(text.find(u"good; well"), std::u16string::npos);
  EXPECT_NE(text.find(u"好"), std::u16string::npos);
  // FormatEntryText leaves the handle unlocked after writing to it.
  EXPECT_EQ(GetMemHandleLockCount(h), 0);
  // The short form leaves out the definition classes beyond 5 but keeps
  // the senses; one line has no line break.
  EXPECT_EQ(FormatEntryText(engine_, h, kMini, hao, 0, 0x2), 0);
  text = HandleText(h);
  EXPECT_NE(text.find(u"good"), std::u16string::npos);
  EXPECT_EQ(text.find(u'\n'), std::u16string::npos);

  // A character dictionary: headword and readings, a space, the main reading.
  const uint32_t zhong = EntryOf(chars_, u"中"), ren = EntryOf(chars_, u"人");
  // For a character dictionary the headword comes before the first space. 中 has a main reading, so
  // message 7 does not appear.
  EXPECT_EQ(FormatEntryText(engine_, h, kChars, zhong, 0, 0), 0);
  text = HandleText(h);
  EXPECT_EQ(text.find(Message(7)), std::u16string::npos);
  EXPECT_LT(text.find(u"中"), text.find(u' '));
  // Without one: the "no definition" message after the space.
  EXPECT_EQ(FormatEntryText(engine_, h, kChars, ren, 0, 0), 0);
  text = HandleText(h);
  const std::u16string none = Message(7);
  ASSERT_GE(text.size(), none.size() + 2);
  EXPECT_EQ(text.substr(text.size() - none.size()), none);
  EXPECT_EQ(text[text.size() - none.size() - 1], u' ');
  EXPECT_LT(text.find(u"人"), text.size() - none.size() - 1);
  EXPECT_EQ(GetMemHandleLockCount(h), 0);
  FreeMemHandle(h);
}

TEST_F(LookupServices, EntryTextRequestFollowsFlagsAndPreferences) {
  BuildStandard();
  // Each case gives the slot, the flags, the preference overrides and the expected options,
  // classMask and enlargedSize. The entry number is fixed at 3.
  struct Case {
    const char* what;
    uint16_t slot;
    uint32_t flags;
    std::vector<std::pair<int32_t, int32_t>> prefs;
    uint32_t options, classMask, enlarged;
  } cases[] = {
      // Defaults: Chinese 14, enlarged 26, own size 20, brackets 1 (0x60).
      {"Chinese", kMini, 0, {}, 0xE0, 0, 26},
      {"English", kEnglish, 0, {}, 0x60, 0, 0},
      {"one line", kMini, 0x2, {}, 0x2000060, 0, 0},
      {"second mode", kMini, 0x1000000, {}, 0xCF0, 0, 26},
      {"second mode by 0x8", kMini, 0x8, {}, 0xCF0, 0, 26},
      {"0x8 inverts the second mode", kMini, 0x1000008, {}, 0xE0, 0, 26},
      {"short form", kMini, 0x1, {}, 0x2E1, 47, 26},
      {"enlarged not above", kMini, 0, {{94, 14}}, 0x60, 0, 0},
      {"own size compared", kMini, 0, {{52, 1}, {94, 22}}, 0xE0, 0, 22},
      {"own size not exceeded", kMini, 0, {{52, 1}, {94, 20}}, 0x60, 0, 0},
      {"tone colours", kMini, 0x2, {{102, 1}}, 0x3000060, 0, 0},
      {"dictionary name", kEnglish, 0, {{98, 1}}, 0x400060, 0, 0},
      {"no brackets", kEnglish, 0, {{90, 0}}, 0, 0, 0},
      {"brackets 2", kEnglish, 0, {{90, 2}}, 0x20, 0, 0},
      {"brackets 3", kEnglish, 0, {{90, 3}}, 0x160, 0, 0},
      {"brackets 4", kEnglish, 0, {{90, 4}}, 0x120, 0, 0},
      // A character dictionary: headword and readings, no form options.
      {"characters", kChars, 0x1000001, {{98, 1}}, 0x81, 3, 26},
  };
  // Preferences 52, 90, 94, 98 and 102 are reset per case. Worked values: 90 maps 0, 1, 2, 3 and 4
  // to option bits 0, 0x60, 0x20, 0x160 and 0x120. A Chinese slot adds 0x80 and the enlarged size
  // only when preference 94 exceeds the size compared: 94=14 does not, and with 52=1, 94=22
  // exceeds 20 but 94=20 does not.
  for (const Case& c : cases) {
    SetPref(engine_, 52, 0);
    SetPref(engine_, 90, 1);
    SetPref(engine_, 94, 26);
    SetPref(engine_, 98, 0);
    SetPref(engine_, 102, 0);
    for (auto [id, value] : c.prefs) SetPref(engine_, id, value);
    EntryFetchRequest r;
    // The 0xAB fill exposes any request field the builder leaves unwritten.
    std::memset(&r, 0xAB, sizeof r);
    // Flag 0x2 adds 0x2000000 and drops the enlarged size; preference 102 then adds 0x1000000.
    // Flags 0x1000000 and 0x8 each give 0xCF0 and cancel each other out. Flag 0x1 gives 0x2E1 with
    // classMask 47. For kChars the options are 0x81 with classMask 3, and preference 98 has no
    // effect.
    BuildEntryTextRequest(engine_, c.slot, 3, c.flags, &r);
    SCOPED_TRACE(c.what);
    EXPECT_EQ(r.slot, c.slot);
    EXPECT_EQ(r.entry, 3u);
    EXPECT_EQ(r.options, c.options);
    EXPECT_EQ(r.classMask, c.classMask);
    EXPECT_EQ(r.enlargedSize, c.enlarged);
    EXPECT_EQ(r.suppressStyles, 0u);
    // The syllable format always comes from the engine's charset mode.
    EXPECT_EQ(r.syllableFormat, GetCharsetModeCode(engine_));
  }
}

TEST_F(LookupServices, UserDictionaryEntryText) {
  BuildStandard();
  const uint16_t user = AddUserDict();
  // A user entry gets a positive uid, and FormatEntryText takes that uid as the entry number.
  const int32_t uid = AddUserDictEntry(engine_, user, u"你好", nullptr, u"ni3hao3", u"hello there");
  ASSERT_GT(uid, 0);
  MemHandle* h = NewMemHandle(0);
  EXPECT_EQ(FormatEntryText(engine_, h, user, static_cast<uint32_t>(uid), 0, 0), 0);
  EXPECT_NE(HandleText(h).find(u"hello there"), std::u16string::npos);
  // A deleted entry.
  ASSERT_EQ(DeleteUserDictEntry(engine_, user, uid), 0);
  EXPECT_EQ(FormatEntryText(engine_, h, user, static_cast<uint32_t>(uid), 0, 0), 0);
  EXPECT_EQ(HandleText(h), Message(5));
  FreeMemHandle(h);
}

TEST_F(LookupServices, FetchEntryPart) {
  BuildStandard();
  WCHAR buffer[40];
  const uint32_t guo = EntryOf(mini_, u"中国");
  // The arguments after the buffer size select the part and raw mode. Part 0 is the headword; part
  // 1 with raw 1 holds the syllable codes themselves, and with raw 0 it is the formatted text
  // without them.
  EXPECT_EQ(FetchEntryPart(engine_, kMini, guo, buffer, 40, 0, 0), 0);
  EXPECT_NE(std::u16string(buffer).find(u"中国"), std::u16string::npos);
  // Raw syllables: the codes themselves.
  EXPECT_EQ(FetchEntryPart(engine_, kMini, guo, buffer, 40, 1, 1), 0);
  std::u16string raw(buffer);
  EXPECT_NE(raw.find(fetchfix::SylCode("guo", 2)), std::u16string::npos);
  EXPECT_NE(raw.find(fetchfix::SylCode("zhong", 1)), std::u16string::npos);
  // Formatted syllables: letters.
  EXPECT_EQ(FetchEntryPart(engine_, kMini, guo, buffer, 40, 1, 0), 0);
  std::u16string formatted(buffer);
  EXPECT_EQ(formatted.find(fetchfix::SylCode("guo", 2)), std::u16string::npos);
  EXPECT_FALSE(formatted.empty());
  // No pronunciation in an English dictionary.
  buffer[0] = u'x';
  EXPECT_EQ(FetchEntryPart(engine_, kEnglish, 0, buffer, 40, 1, 0), 0);
  EXPECT_EQ(buffer[0], 0);
  // A small buffer cuts the text.
  EXPECT_EQ(FetchEntryPart(engine_, kMini, guo, buffer, 2, 0, 0), 0);
  EXPECT_EQ(std::u16string(buffer).size(), 1u);
}

// ---- audio sets ----

TEST_F(LookupServices, AudioFileSets) {
  BuildStandard();
  // Each row maps a value of preference 210 to what UseAltAudioFileSet returns for flags 0 and 1,
  // and to ApplyAudioFileSetPref's result. Only 3 and 4 replace the default 7, with 1 and 0.
  struct Case {
    int32_t pref;
    int first, second;      // UseAltAudioFileSet for flag 0 and flag 1
    int applied;            // ApplyAudioFileSetPref with default 7
  } cases[] = {{0, 1, 0, 7}, {1, 0, 0, 7}, {2, 1, 1, 7}, {3, 1, 0, 1}, {4, 1, 0, 0}};
  for (const Case& c : cases) {
    SetPref(engine_, 210, c.pref);
    EXPECT_EQ(UseAltAudioFileSet(engine_, 0), c.first) << c.pref;
    EXPECT_EQ(UseAltAudioFileSet(engine_, 1), c.second) << c.pref;
    EXPECT_EQ(ApplyAudioFileSetPref(engine_, 7), c.applied) << c.pref;
  }
  // Without audio data: no group, and the set still alternates (preference
  // 0) or stays (1, 2).
  SetPref(engine_, 210, 0);
  uint8_t set = 0;
  uint16_t kind = 77;
  // Mini has no audio data in this fixture, so there is no group. Under preference 0 the set flag
  // still toggles 0→1→0, and the kind output is left as 77.
  EXPECT_EQ(CollectEntryAudioAlternating(engine_, &set, kMini, 0, nullptr, nullptr, &kind), kAudioNoGroup);
  EXPECT_EQ(set, 1);
  EXPECT_EQ(CollectEntryAudioAlternating(engine_, &set, kMini, 0, nullptr, nullptr, &kind), kAudioNoGroup);
  EXPECT_EQ(set, 0);
  EXPECT_EQ(kind, 77);
  SetPref(engine_, 210, 2);
  // Under preference 2 the flag comes out as 1 on every call. A null kind pointer is accepted.
  for (int i = 0; i < 2; ++i) {
    CollectEntryAudioAlternating(engine_, &set, kMini, 0, nullptr, nullptr, nullptr);
    EXPECT_EQ(set, 1);
  }
  // The direct collector reports no group as well, with null outputs.
  EXPECT_EQ(CollectEntryAudioClips(engine_, 0, kMini, 0, nullptr, nullptr, nullptr), kAudioNoGroup);
}

// Two pronunciation sets: set A speaks 中国 as one word and hao3, hao4 and
// tian1 by syllable; set B only hao3 and hao4, in another voice.
class EntryAudio : public LookupFixture {
 protected:
  // Set A is group 1 with kind 5 and set B is group 2 with kind 6, each in its own data file named
  // "Audio". The output handles are made after Build and freed in TearDown.
  void SetUp() override {
    LookupFixture::SetUp();
    AddMini();
    AudioFile(db::kAudioSetA, 1, 5,
              {{Codes("zhong1 guo2"), "A-zhongguo"}, {Codes("hao3"), "A-hao3"}, {Codes("hao4"), "A-hao4"},
               {Codes("tian1"), "A-tian1"}});
    AudioFile(db::kAudioSetB, 2, 6, {{Codes("hao3"), "B-hao3"}, {Codes("hao4"), "B-hao4"}});
    Build();
    for (MemHandle*& h : clips_) h = NewMemHandle(0);
  }
  void TearDown() override {
    for (MemHandle* h : clips_) FreeMemHandle(h);
    LookupFixture::TearDown();
  }
  static std::u16string Codes(const char* pinyin) { return db::PinyinNumbersToCodes(pinyin); }
  // Builds one audio group from (syllable codes, clip bytes) pairs and adds it to a new data file.
  // The ASSERT makes this void helper return early when AddAudioGroup fails, so the file is then
  // never added.
  void AudioFile(uint32_t flags, uint32_t id, uint16_t kind,
                 const std::vector<std::pair<std::u16string, std::string>>& clips) {
    db::AudioGroupSpec group;
    group.id = id;
    group.flags = flags;
    group.kind = kind;
    for (const auto& [key, text] : clips) group.clips.push_back({key, db::ByteVec(text.begin(), text.end())});
    db::DataFileSpec file;
    file.shortName = u"Audio";
    std::string error;
    ASSERT_EQ(db::AddAudioGroup(group, &file, &error), 0) << error;
    files_.Add(file);
  }
  // The clips found, as text.
  std::vector<std::string> Clips() {
    std::vector<std::string> out;
    // Reads clips in order until a zero size or kMaxSyllableClips. Each one is copied as sizes_[i]
    // bytes from its locked handle, and the handle is unlocked again.
    for (uint32_t i = 0; i < kMaxSyllableClips && sizes_[i]; ++i) {
      const auto* p = static_cast<const char*>(LockMemHandle(clips_[i]));
      out.emplace_back(p, sizes_[i]);
      UnlockMemHandle(clips_[i]);
    }
    return out;
  }
  using Clip = std::vector<std::string>;
  static constexpr uint16_t kOnly = 0;  // the one dictionary
  MemHandle* clips_[kMaxSyllableClips] = {};
  uint32_t sizes_[kMaxSyllableClips] = {};
};

TEST_F(EntryAudio, ClipsOfTheEntrysReading) {
  const uint32_t guo = EntryOf(mini_, u"中国"), hao3 = EntryOf(mini_, u"好", 0), tian = EntryOf(mini_, u"天");
  uint16_t kind = 0;
  // The whole word first; the homograph number of 好 is no syllable.
  EXPECT_EQ(CollectEntryAudioClips(engine_, 0, kOnly, guo, clips_, sizes_, &kind), 0);
  EXPECT_EQ(Clips(), Clip{"A-zhongguo"});
  EXPECT_EQ(kind, 5);
  EXPECT_EQ(CollectEntryAudioClips(engine_, 0, kOnly, hao3, clips_, sizes_, &kind), 0);
  EXPECT_EQ(Clips(), Clip{"A-hao3"});
  // Set argument 1 takes group B and reports its kind 6.
  EXPECT_EQ(CollectEntryAudioClips(engine_, 1, kOnly, hao3, clips_, sizes_, &kind), 0);
  EXPECT_EQ(Clips(), Clip{"B-hao3"});
  EXPECT_EQ(kind, 6);
  // Set B has no 天.
  EXPECT_NE(CollectEntryAudioClips(engine_, 1, kOnly, tian, clips_, sizes_, &kind), 0);
}

TEST_F(EntryAudio, AUserEntrySpeaksByItsTypedPinyin) {
  const uint16_t user = AddUserDict();
  struct Case {
    const char16_t* word;
    const char16_t* pron;
    Clip heard;
  } cases[] = {
      {u"中国", u"zhong1guo2", Clip{"A-zhongguo"}},
      {u"好", u"hao3", Clip{"A-hao3"}},
      {u"天好", u"tian1 hao4", Clip{"A-tian1", "A-hao4"}},
  };
  // Each entry goes into the same user dictionary and is looked up by its typed pinyin.
  // "zhong1guo2" without a space still finds the word clip, while "tian1 hao4" yields one clip per
  // syllable, in order.
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    const Case& c = cases[i];
    const int32_t uid = AddUserDictEntry(engine_, user, c.word, nullptr, c.pron, u"mine");
    ASSERT_GT(uid, 0);
    EXPECT_EQ(CollectEntryAudioClips(engine_, 0, user, static_cast<uint32_t>(uid), clips_, sizes_, nullptr), 0);
    EXPECT_EQ(Clips(), c.heard);
  }
}

TEST_F(EntryAudio, SetsAlternateAndFallBack) {
  const uint32_t hao3 = EntryOf(mini_, u"好", 0), tian = EntryOf(mini_, u"天");
  SetPref(engine_, 210, 0);
  uint8_t set = 0;
  std::vector<std::string> heard;
  // Starting from flag 0 under preference 0, the calls alternate B, A, B, A, so the flag is
  // toggled before the set is chosen.
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(CollectEntryAudioAlternating(engine_, &set, kOnly, hao3, clips_, sizes_, nullptr), 0);
    heard.push_back(Clips().at(0));
  }
  EXPECT_EQ(heard, (Clip{"B-hao3", "A-hao3", "B-hao3", "A-hao3"}));
  // The set without the word: the other set speaks it, and the flag still
  // names the set tried first.
  set = 0;
  // The flag becomes 1, which tries B first. B lacks tian1, so A supplies it, and the flag stays
  // 1.
  EXPECT_EQ(CollectEntryAudioAlternating(engine_, &set, kOnly, tian, clips_, sizes_, nullptr), 0);
  EXPECT_EQ(Clips(), Clip{"A-tian1"});
  EXPECT_EQ(set, 1);
  // A fixed set.
  SetPref(engine_, 210, 1);
  // Preference 1 pins set A on every call, whatever the flag.
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(CollectEntryAudioAlternating(engine_, &set, kOnly, hao3, clips_, sizes_, nullptr), 0);
    EXPECT_EQ(Clips(), Clip{"A-hao3"});
  }
}

// ---- buttons ----

TEST_F(LookupServices, DictDisplayInfo) {
  BuildStandard();
  LookupButtonInfo info;
  // The 0x5A fill exposes any field GetDictDisplayInfo leaves unwritten.
  std::memset(&info, 0x5A, sizeof info);
  EXPECT_EQ(GetDictDisplayInfo(engine_, kCedict, &info), 0);
  EXPECT_EQ(info.code, 14u);
  EXPECT_EQ(info.reserved, -1);
  EXPECT_EQ(std::u16string(info.iconText), u"CE");
  // The colours shown come from the dictionary's order record.
  const DictOrderSaved* saved = FindDictOrderPosition(engine_, kCedict);
  EXPECT_EQ(info.iconFillColor, saved->iconFillColor);
  EXPECT_EQ(info.iconTextColor, saved->iconTextColor);
  // The order record's colours are the ones shown.
  DictOrderSaved* mine = FindDictOrderPosition(engine_, kMini);
  // Changing the saved colours in the record changes what the next call reports.
  mine->iconFillColor = 0x123456;
  mine->iconTextColor = 0x654321;
  EXPECT_EQ(GetDictDisplayInfo(engine_, kMini, &info), 0);
  EXPECT_EQ(info.iconFillColor, 0x123456u);
  EXPECT_EQ(info.iconTextColor, 0x654321u);
  EXPECT_EQ(std::u16string(info.iconText), u"MI");
  // No order record: the dictionary's own icon and the default text colour.
  EXPECT_EQ(GetDictDisplayInfo(engine_, 50, &info), 0);
  EXPECT_EQ(info.code, 14u);
  EXPECT_EQ(info.iconTextColor, 0xFFFFFFFFu);
  EXPECT_EQ(std::u16string(info.iconText), u"");
}

// ---- compounds ----

TEST_F(LookupServices, CompoundsDictionaryAndSearch) {
  BuildStandard();
  // With no choice stored, the compounds dictionary is the first of the reader-list cycle.
  // Preferences 76 and 77 then hold that dictionary's creator and id.
  const uint16_t first = FindNextDictionary(engine_, 4096, kNoDictSlot, -1, kCycleReaderList);
  EXPECT_EQ(GetCompoundsDict(engine_), first);
  EXPECT_EQ(static_cast<uint32_t>(GetPref(engine_, 76)), GetDictCreator(engine_, first));
  EXPECT_EQ(GetPref(engine_, 77), GetDictId(engine_, first));

  // Words beginning and ending with a character, from the compounds
  // dictionary only.
  SetPref(engine_, 76, static_cast<int32_t>(GetDictCreator(engine_, kCedict)));
  SetPref(engine_, 77, GetDictId(engine_, kCedict));
  ASSERT_EQ(GetCompoundsDict(engine_), kCedict);
  SearchResultList* starting = FindCompoundsStartingWith(engine_, u'中', 0);
  ASSERT_NE(starting, nullptr);
  size_t longer = 0;
  // Every row is from CEDICT and starts with 中, and at least one of them is longer than the
  // character alone.
  for (auto [slot, entry] : Items(starting)) {
    EXPECT_EQ(slot, kCedict);
    EXPECT_EQ(cedict_[entry].simplified[0], u'中');
    longer += cedict_[entry].simplified.size() > 1;
  }
  EXPECT_GT(longer, 0u);
  FreeResultList(starting);
  SearchResultList* ending = FindCompoundsEndingWith(engine_, u'国', 0);
  ASSERT_NE(ending, nullptr);
  // Every row here is at least two characters long and ends with 国.
  for (auto [slot, entry] : Items(ending)) {
    EXPECT_EQ(slot, kCedict);
    const std::u16string& head = cedict_[entry].simplified;
    EXPECT_GE(head.size(), 2u);
    EXPECT_EQ(head.back(), u'国');
  }
  FreeResultList(ending);

  // Switching goes to the other Chinese dictionary on the tool bar.
  EXPECT_EQ(SwitchCompoundsDict(engine_), 1);
  EXPECT_EQ(GetCompoundsDict(engine_), kMini);
  LookupButtonInfo info;
  EXPECT_EQ(GetCompoundsDictInfo(engine_, &info), 0);
  EXPECT_EQ(info.code, 14u);
  EXPECT_EQ(std::u16string(info.iconText), u"MI");

  // A search of every dictionary moves the compounds dictionary to the one
  // of the first result.
  SearchResultList* wide = SearchCompoundsDict(engine_, u"baise", 0x1);
  ASSERT_NE(wide, nullptr);
  EXPECT_EQ(wide->items[0].first & kResultSlotMask, kCedict);
  EXPECT_EQ(GetCompoundsDict(engine_), kCedict);
  FreeResultList(wide);
  // Kept to the compounds dictionary: nothing in Mini.
  SetPref(engine_, 77, static_cast<int32_t>(kMiniId));
  EXPECT_EQ(SearchCompoundsDict(engine_, u"baise", 0), nullptr);
}

// The compounds over a user dictionary, with and without its search index:
// only entries that hold the character, none when none does (a search that
// found nothing must not give the rows of a shorter query instead).
TEST_F(LookupServices, CompoundsOverAUserDictionaryHoldTheCharacter) {
  struct Word {
    const char16_t *word, *pron;
  };
  const std::vector<Word> fruit = {{u"香蕉", u"xiang1jiao1"}, {u"西瓜", u"xi1gua1"}, {u"葡萄", u"pu2tao5"}};
  const std::vector<Word> hao = {{u"你好", u"ni3hao3"}, {u"好人", u"hao3ren2"}, {u"问好", u"wen4hao3"},
                                 {u"好几天", u"hao3ji3tian1"}, {u"最好的", u"zui4hao3de5"}};
  struct Case {
    const char* why;
    bool indexed;
    bool withHao;
    std::vector<std::u16string> starting, ending;
  } cases[] = {
      {"three fruit, no index", false, false, {}, {}},
      {"three fruit, indexed", true, false, {}, {}},
      {"with words of 好, no index", false, true, {u"好人", u"好几天"}, {u"你好", u"问好", u"最好的"}},
      {"with words of 好, indexed", true, true, {u"好人", u"好几天"}, {u"你好", u"问好", u"最好的"}},
  };
  BuildStandard();
  // Each case adds a fresh user dictionary, so entries from earlier cases cannot show up.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const uint16_t user = AddUserDict();  // a dictionary of the case's own
    std::vector<std::u16string> words;    // by uid
    auto add = [&](const std::vector<Word>& list) {
      for (const Word& w : list) {
        const int32_t uid = AddUserDictEntry(engine_, user, w.word, nullptr, w.pron, u"a fruit, or not");
        ASSERT_GT(uid, 0);
        // words is indexed by uid and grows to uid+1 as needed, so the uids need not start at 0 or
        // run without gaps.
        words.resize(std::max<size_t>(words.size(), static_cast<size_t>(uid) + 1));
        words[static_cast<size_t>(uid)] = w.word;
      }
    };
    add(fruit);
    if (c.withHao) add(hao);
    // A new dictionary has its index; one read without it (as a file made
    // before the index was) is searched by the table scan.
    ASSERT_NE(IsUserDictIndexed(engine_, user), 0);
    if (!c.indexed) GetUserDictSlot(engine_, user)->indexed = 0;
    SetPref(engine_, 76, static_cast<int32_t>(GetDictCreator(engine_, user)));
    SetPref(engine_, 77, GetDictId(engine_, user));
    ASSERT_EQ(GetCompoundsDict(engine_), user);
    auto wordsOf = [&](SearchResultList* list) {
      std::vector<std::u16string> out;
      for (auto [slot, entry] : Items(list)) {
        EXPECT_EQ(slot, user);
        // A uid outside words maps to "?". A stray row then fails the comparison instead of
        // reading past the vector. Both sides are sorted, so result order does not matter.
        out.push_back(entry < words.size() ? words[entry] : u"?");
      }
      FreeResultList(list);
      std::sort(out.begin(), out.end());
      return out;
    };
    std::vector<std::u16string> starting = c.starting, ending = c.ending;
    std::sort(starting.begin(), starting.end());
    std::sort(ending.begin(), ending.end());
    EXPECT_EQ(wordsOf(FindCompoundsStartingWith(engine_, u'好', 0)), starting);
    EXPECT_EQ(wordsOf(FindCompoundsEndingWith(engine_, u'好', 0)), ending);
  }
}

TEST_F(LookupServices, CompoundsNeedAChineseDictionary) {
  // With only the English dictionary there is no Chinese dictionary for compounds. There is no
  // compounds slot, switching returns 0, the info is zeroed and the search returns null.
  AddEnglish();
  Build();
  EXPECT_EQ(GetCompoundsDict(engine_), kNoDictSlot);
  EXPECT_EQ(SwitchCompoundsDict(engine_), 0);
  LookupButtonInfo info;
  std::memset(&info, 0x5A, sizeof info);
  EXPECT_EQ(GetCompoundsDictInfo(engine_, &info), 0);
  EXPECT_EQ(info.code, 0u);
  EXPECT_EQ(info.iconText[0], 0);
  EXPECT_EQ(FindCompoundsStartingWith(engine_, u'好', 0), nullptr);
}

}  // namespace
