// Cards: saving with the duplicate check, finding by texts, deleting, and
// the category assignments.
#include <functional>
#include <string>
#include <vector>

#include "engine/engine_host.h"
#include "engine/mem_handle.h"
#include "engine/user_dict_entries.h"
#include "flash/card_assignments.h"
#include "flash/card_rows.h"
#include "flash/card_scores.h"
#include "flash/cards.h"
#include "flash/categories.h"
#include "flash/profile_lists.h"
#include "flash_fixture.h"
#include "platform/heap.h"
#include "resources/resources.h"
#include "tests/support/utf16_print.h"

namespace {

// Each test gets a store opened after the resources are registered. The helpers build card records
// and read card and assignment rows straight from the file with Query.
class FlashCardTest : public FlashTest {
 protected:
  // The resources are registered before Open so that the store opened can use them. The ASSERT
  // stops the test before its body if no store opens, so every body may use store and engine.
  void SetUp() override {
    FlashTest::SetUp();
    RegisterSorviResources();  // the pinyin tables of the key forms
    ASSERT_NE(Open(), nullptr);
  }
  // Builds a zeroed record with scorefile -1, Chinese, and the given mode. The texts are only
  // pointed to, so the strings must outlive the save; the literals the tests pass do.
  CardEditRecord Custom(const char16_t* hw, const char16_t* pron, uint32_t mode = kDuplicateAllow) {
    CardEditRecord r{};
    r.scorefile = -1;
    r.language = kCardLanguageChinese;
    r.headword = reinterpret_cast<const WCHAR*>(hw);
    r.pronunciation = reinterpret_cast<const WCHAR*>(pron);
    r.duplicateMode = mode;
    return r;
  }
  std::string Card(int32_t id, const std::string& column) {
    return Query(kDefaultKvb, "SELECT " + column + " FROM sorvi_flash_cards WHERE id = " + std::to_string(id));
  }
  // Returns the card's category ids joined in rising order, or "" when it has none, so an empty
  // string means unfiled.
  std::string CategoriesOf(int32_t card) {
    return Query(kDefaultKvb,
                 "SELECT ifnull(group_concat(cat, ','), '') FROM (SELECT cat FROM "
                 "sorvi_flash_categoryassigns WHERE card = " +
                     std::to_string(card) + " ORDER BY cat)");
  }
  // Returns the new category's id, which the tests require to be positive before using it.
  int32_t Category(const char16_t* name, int32_t parent = kCategoryRoot) {
    return CreateCategory(store, reinterpret_cast<const WCHAR*>(name), kCategoryNone, parent, kCategoryNone);
  }
};

TEST_F(FlashCardTest, SavesACustomChineseCardInKeyForm) {
  CardEditRecord r = Custom(u"你好", u"ni3 hao3");
  const int32_t id = SaveCard(store, &r, -1);
  ASSERT_GT(id, 0);
  // The two-character headword is stored with one "@" between the characters, and wordlength
  // counts the characters: 2.
  EXPECT_EQ(Card(id, "hw"), "你@好");
  // The engine's own pronunciation key of the typed text.
  MemHandle* key = MakePronunciationKey(engine, reinterpret_cast<const WCHAR*>(u"ni3 hao3"), kCardLanguageChinese);
  ASSERT_NE(key, nullptr);
  // The key is read as a zero-terminated UTF-16 string and copied before the handle is freed.
  const std::u16string expected(reinterpret_cast<const char16_t*>(key->data));
  FreeMemHandle(key);
  EXPECT_EQ(Card(id, "pron"), Utf8Of(expected));
  EXPECT_NE(Card(id, "pron").find("ni3"), std::string::npos);
  EXPECT_EQ(Card(id, "wordlength"), "2");
  EXPECT_EQ(Card(id, "lang"), "4096");
  EXPECT_EQ(Card(id, "althw"), "<null>");
  // A custom card has -1 in all three dictionary fields.
  EXPECT_EQ(Card(id, "dictcreator || ',' || dictid || ',' || dictentry"), "-1,-1,-1");
  EXPECT_EQ(Card(id, "created"), Card(id, "modified"));
  EXPECT_EQ(Card(id, "created"), "1796904000");  // the test clock
  EXPECT_EQ(r.usedExisting, 0u);
}

TEST_F(FlashCardTest, RefusesACardWithoutTexts) {
  // An empty headword with no pronunciation is refused with -1 and writes no row; a null store is
  // refused the same way, even with a valid record.
  CardEditRecord r = Custom(u"", nullptr);
  EXPECT_EQ(SaveCard(store, &r, -1), -1);
  EXPECT_EQ(Query(kDefaultKvb, "SELECT count(*) FROM sorvi_flash_cards"), "0");
  CardEditRecord fine = Custom(u"好", nullptr);
  EXPECT_EQ(SaveCard(nullptr, &fine, -1), -1);
}

TEST_F(FlashCardTest, DuplicateModesDecideWhatASecondSaveDoes) {
  const int32_t cat = Category(u"Lesson");
  ASSERT_GT(cat, 0);
  struct Case {
    uint32_t mode;
    bool sameCard;      // the first card's id comes back
    bool found;         // "duplicate found"
    const char* filed;  // categories of the first card afterwards
  } cases[] = {
      {kDuplicateSkip, true, true, ""},     // skip: nothing filed anywhere
      {kDuplicateMerge, true, true, "C"},   // merge: the categories go to the first card
      {kDuplicateAllow, false, false, ""},  // allow: a second card
  };
  for (const Case& c : cases) {
    // Both tables are emptied on each pass, so ids and filings from an earlier case cannot affect
    // the next.
    OnStore("DELETE FROM sorvi_flash_cards; DELETE FROM sorvi_flash_categoryassigns;");
    CardEditRecord first = Custom(u"你好", u"ni3 hao3", kDuplicateAllow);
    const int32_t a = SaveCard(store, &first, -1);
    ASSERT_GT(a, 0);
    // The pronunciation has no space this time, yet skip and merge still see a duplicate, so the
    // comparison is made on the stored key form.
    CardEditRecord again = Custom(u"你好", u"ni3hao3", c.mode);
    again.categories = &cat;
    again.categoryCount = 1;
    const int32_t b = SaveCard(store, &again, -1);
    SCOPED_TRACE(c.mode);
    EXPECT_EQ(b == a, c.sameCard);
    EXPECT_EQ(again.usedExisting, c.found ? 1u : 0u);
    // filed is only tested for being non-empty, which means the first card should hold cat.
    const std::string expected = c.filed[0] ? std::to_string(cat) : "";
    EXPECT_EQ(CategoriesOf(a), expected);
    if (!c.sameCard) {
      EXPECT_EQ(CategoriesOf(b), std::to_string(cat));
    }
  }
}

TEST_F(FlashCardTest, ScoreRowsOnlyForNewCards) {
  // A second scorefile makes the loop check more than one score table. Scorefile -2 on a new card
  // writes the initial score and difficulty into every one.
  ASSERT_GT(CreateScorefile(store, u"Second", -1), 0);
  CardEditRecord r = Custom(u"书", u"shu1");
  r.scorefile = -2;
  r.initialScore = 70;
  r.initialDifficulty = 40;
  const int32_t id = SaveCard(store, &r, -1);
  ASSERT_GT(id, 0);
  for (int32_t i = 0; i < GetScorefileCount(store); ++i) {
    const std::string table = "sorvi_flash_scores_" + std::to_string(GetScorefileIdByIndex(store, i));
    EXPECT_EQ(Query(kDefaultKvb, "SELECT score || ',' || difficulty FROM " + table), "70,40") << table;
  }
  // An update never writes score rows, even with a scorefile named.
  OnStore("DELETE FROM sorvi_flash_scores_1");
  CardEditRecord update = Custom(u"书本", u"shu1 ben3");
  update.scorefile = 1;
  // Passing the card's id as the last argument updates that card in place and returns the same id.
  EXPECT_EQ(SaveCard(store, &update, id), id);
  EXPECT_EQ(Card(id, "hw"), "书@本");
  EXPECT_EQ(Query(kDefaultKvb, "SELECT count(*) FROM sorvi_flash_scores_1"), "0");

  // Deleting removes the card from every score table.
  EXPECT_EQ(DeleteCard(store, id), 0);
  EXPECT_EQ(Card(id, "id"), "<none>");
  for (int32_t i = 0; i < GetScorefileCount(store); ++i)
    EXPECT_EQ(Query(kDefaultKvb,
                    "SELECT count(*) FROM sorvi_flash_scores_" + std::to_string(GetScorefileIdByIndex(store, i))),
              "0");
}

TEST_F(FlashCardTest, DeleteCardReportsAFailureAndKeepsEverything) {
  const int32_t cat = Category(u"Kept");
  CardEditRecord r = Custom(u"书", u"shu1");
  // Scorefile 1 writes one score row, into table 1.
  r.scorefile = 1;
  r.categories = &cat;
  r.categoryCount = 1;
  const int32_t id = SaveCard(store, &r, -1);
  ASSERT_GT(id, 0);
  // The trigger makes removing the card row fail. DeleteCard then returns nonzero, and the card's
  // category and score rows stay as well.
  OnStore("CREATE TRIGGER no_delete BEFORE DELETE ON sorvi_flash_cards BEGIN SELECT RAISE(ABORT, 'no'); END");
  EXPECT_NE(DeleteCard(store, id), 0);
  EXPECT_EQ(CategoriesOf(id), std::to_string(cat));
  EXPECT_EQ(Query(kDefaultKvb, "SELECT count(*) FROM sorvi_flash_scores_1"), "1");
}

TEST_F(FlashCardTest, FindCardsByTextsMatchesItsConditionShapes) {
  // Stored: 1 hw only; 2 hw + different althw; 3 pron only.
  OnStore(
      "INSERT INTO sorvi_flash_cards (id, hw, althw, pron) VALUES (1, 'a@b', NULL, 'ni3@hao3'),"
      "(2, 'c@d', 'e@f', NULL), (3, NULL, NULL, 'ma1'), (4, 'a@b', NULL, 'ni3@hao3')");
  // Passes no flags and no output array, so only one id, or -1, comes back.
  auto find = [&](const char16_t* hw, const char16_t* alt, const char16_t* pron, int32_t card = -1) {
    return FindCardsByTexts(store, reinterpret_cast<const WCHAR*>(hw), reinterpret_cast<const WCHAR*>(alt),
                            reinterpret_cast<const WCHAR*>(pron), card, 0, nullptr, nullptr);
  };
  EXPECT_EQ(find(u"a@b", nullptr, nullptr), 1);      // hw alone
  EXPECT_EQ(find(u"a@b", u"a@b", nullptr), 1);       // equal althw matches a NULL one
  EXPECT_EQ(find(u"c@d", u"e@f", nullptr), 2);       // both given
  EXPECT_EQ(find(u"c@d", u"x", nullptr), -1);        // althw differs
  EXPECT_EQ(find(nullptr, u"e@f", nullptr), -1);     // althw alone needs hw equal or NULL
  EXPECT_EQ(find(nullptr, nullptr, u"ma1"), 3);      // pron alone
  EXPECT_EQ(find(u"a@b", nullptr, u"ni3hao3"), 1);   // pron compared normalised
  EXPECT_EQ(find(u"a@b", nullptr, u"ni3hao2"), -1);  // a different tone
  EXPECT_EQ(find(u"a@b", nullptr, nullptr, 4), 4);   // the given card is preferred
  int32_t ids[4] = {};
  uint32_t n = 4;
  // The given card 1 is skipped, so card 4 is returned. n goes in as the array's capacity and
  // comes back as 1, the number of ids written.
  EXPECT_EQ(
      FindCardsByTexts(store, reinterpret_cast<const WCHAR*>(u"a@b"), nullptr, nullptr, 1, kFindSkipGivenCard, ids, &n),
      4);
  EXPECT_EQ(n, 1u);
}

TEST_F(FlashCardTest, UpdateCardCategoriesMakesTheListEqual) {
  int32_t c[10] = {};
  for (int i = 0; i < 10; ++i) c[i] = Category((u"c" + std::u16string(1, static_cast<char16_t>(u'0' + i))).c_str());
  CardEditRecord r = Custom(u"书", u"shu1");
  const int32_t card = SaveCard(store, &r, -1);
  const int32_t old[3] = {c[2], c[5], c[9]};
  for (int32_t id : old) ASSERT_GT(AssignCard(store, card, id), 0);
  // The id of c5's assignment row is kept, to show the update leaves that row in place rather than
  // deleting and inserting it again.
  const int32_t keep =
      std::stoi(Query(kDefaultKvb, "SELECT id FROM sorvi_flash_categoryassigns WHERE cat = " + std::to_string(c[5])));
  const int32_t now[2] = {c[5], c[7]};
  // Taking c2, c5, c9 to c5, c7 removes c2 and c9, adds c7 and keeps c5, so the card's list equals
  // the new one.
  EXPECT_EQ(UpdateCardCategories(store, card, old, 3, now, 2), 0);
  EXPECT_EQ(CategoriesOf(card), std::to_string(c[5]) + "," + std::to_string(c[7]));
  EXPECT_EQ(Query(kDefaultKvb, "SELECT id FROM sorvi_flash_categoryassigns WHERE cat = " + std::to_string(c[5])),
            std::to_string(keep));
  // A second assignment to the same category is refused.
  EXPECT_EQ(AssignCard(store, card, c[7]), -1);
}

// No road files a card under a category the store does not hold: one
// deleted since it was chosen (a button's, a picker's, a stale list), or a
// pseudo id. The same roads file it under a live one.
TEST_F(FlashCardTest, NoRoadFilesACardUnderACategoryTheStoreDoesNotHold) {
  CardEditRecord made = Custom(u"书", u"shu1");
  const int32_t card = SaveCard(store, &made, -1);
  ASSERT_GT(card, 0);
  // The call results are ignored; only the rows in the assignment table decide each case.
  struct Road {
    const char* name;
    std::function<void(int32_t category)> file;
  } const roads[] = {
      {"assign", [&](int32_t c) { AssignCard(store, card, c); }},
      {"toggle (the test window's button)", [&](int32_t c) { ToggleCardCategory(store, card, c); }},
      {"add (batch commands, Manage Flashcards)", [&](int32_t c) { AddCardsToCategory(store, &card, 1, 1, c); }},
      {"organize", [&](int32_t c) { AssignCardToCategory(store, card, c, nullptr); }},
      {"card edit's list", [&](int32_t c) { UpdateCardCategories(store, card, nullptr, 0, &c, 1); }},
      {"a new card's categories",
       [&](int32_t c) {
         // The new card gets its own id, so its filing is moved onto card for filed to count it.
         CardEditRecord r = Custom(u"书", u"shu1");
         r.categories = &c;
         r.categoryCount = 1;
         const int32_t id = SaveCard(store, &r, -1);
         // Moved onto the card asked about, to count with it.
         OnStore("UPDATE sorvi_flash_categoryassigns SET card = " + std::to_string(card) +
                 " WHERE card = " + std::to_string(id));
       }},
  };
  const auto filed = [&](int32_t category) {
    return Query(kDefaultKvb, "SELECT count(*) FROM sorvi_flash_categoryassigns WHERE card = " + std::to_string(card) +
                                  " AND cat = " + std::to_string(category));
  };
  // Each road gets a fresh category that is created and then deleted, so its id once existed. The
  // live category is deleted at the end of the pass, removing the road's filing before the next
  // one.
  for (const Road& road : roads) {
    const int32_t gone = Category(u"gone");
    ASSERT_GT(gone, 0);
    ASSERT_EQ(DeleteCategory(store, gone), 0);
    road.file(gone);
    EXPECT_EQ(filed(gone), "0") << road.name << ": the deleted category";
    road.file(kCategoryUncategorized);
    EXPECT_EQ(filed(kCategoryUncategorized), "0") << road.name << ": a pseudo id";
    const int32_t live = Category(u"live");
    road.file(live);
    EXPECT_EQ(filed(live), "1") << road.name << ": a live category";
    ASSERT_EQ(DeleteCategory(store, live), 0);
  }
}

TEST_F(FlashCardTest, TheHostTableReachesTheRealStore) {
  CardEditRecord r = Custom(u"书", u"shu1");
  const int32_t id = HostSaveCard(engine, &r, -1);
  EXPECT_GT(id, 0);
  EXPECT_EQ(Card(id, "hw"), "书");
  const int32_t cat = Category(u"Lesson 1");
  // "Lesson 1" needs nine units with its terminator. Eight are given, so seven characters come
  // back with the terminator, and length reports 7.
  WCHAR name[8];
  uint32_t length = 8;
  EXPECT_EQ(HostGetCategoryDisplayName(engine, cat, name, &length), 0);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(name)), u"Lesson ");
  EXPECT_EQ(length, 7u);
  // Without a store every card call fails.
  Open({}, nullptr, true);
  CardEditRecord again = Custom(u"书", u"shu1");
  EXPECT_EQ(HostSaveCard(engine, &again, -1), -1);
}

}  // namespace
