/*
 * Tests the flash category store against the file it keeps. The tests cover the naming, depth and
 * loop rules, sibling order by sort value, and display names, paths, tree rows and list labels.
 * They also cover batch find-or-make, delete, merge and split inside transactions, choice lists,
 * and filing checks when the assignment table cannot be read. CategoryTest opens a store for each
 * test and builds data through the public calls, while Count and Query read the file directly, so
 * each test can compare memory with file. Tests that write rows with OnStore call UnloadCategories
 * next, so the next category call reloads the array from those rows.
 */
#include <cstring>
// Categories: the naming, depth and loop rules, the array order, deleting,
// merging and splitting with their transactions, paths and tree rows.
#include <string>
#include <vector>

#include "flash/card_assignments.h"
#include "flash/cards.h"
#include "flash/categories.h"
#include "flash/chunked_array.h"
#include "flash/profile_settings.h"
#include "flash_fixture.h"
#include "platform/heap.h"
#include "tests/support/counted_waits.h"
#include "tests/support/damaged_page.h"
#include "tests/support/other_program_lock.h"
#include "tests/support/utf16_print.h"

namespace {

// Views a char16_t string as the WCHAR strings the store calls take; no copy is made, so the
// result is valid only while s is.
const WCHAR* W(const char16_t* s) { return reinterpret_cast<const WCHAR*>(s); }

class CategoryTest : public FlashTest {
 protected:
  void SetUp() override {
    FlashTest::SetUp();
    ASSERT_NE(Open(), nullptr);
  }
  // Creates a category under parent, the root by default, passing kCategoryNone for the other two
  // arguments; a positive result is the new id, and refusals come back as the codes the tests
  // compare against.
  int32_t Make(const char16_t* name, int32_t parent = kCategoryRoot) {
    return CreateCategory(store, W(name), kCategoryNone, parent, kCategoryNone);
  }
  // The headword is "w" followed by the letters for n % 26 and n / 26, so n = 2 gives "wca" and n
  // = 27 gives "wbb"; the headwords differ for n below 676, and duplicates are allowed anyway.
  int32_t NewCard(int n) {
    const std::u16string hw = u"w" + std::u16string(1, static_cast<char16_t>(u'a' + n % 26)) +
                              std::u16string(1, static_cast<char16_t>(u'a' + n / 26));
    CardEditRecord r{};
    r.scorefile = -1;
    r.headword = W(hw.c_str());
    r.duplicateMode = kDuplicateAllow;
    return SaveCard(store, &r, -1);
  }
  std::string Count(const std::string& sql) { return Query(kDefaultKvb, "SELECT count(*) FROM " + sql); }
  // Fills a buffer of the largest name size and returns "?" when the call reports failure, so a
  // failed lookup shows in the expectation.
  std::u16string Name(int32_t id) {
    WCHAR buffer[kCategoryNameMax];
    uint32_t length = kCategoryNameMax;
    if (GetCategoryDisplayName(store, id, buffer, &length) != 0) return u"?";
    return buffer;
  }
};

TEST_F(CategoryTest, NameDepthAndLoopRules) {
  const int32_t top = Make(u"abc");
  const int32_t mid = Make(u"Mid", top);
  const int32_t low = Make(u"Low", mid);
  ASSERT_GT(top, 0);
  ASSERT_GT(mid, 0);
  ASSERT_GT(low, 0);
  struct Case {
    const char16_t* name;
    int32_t parent;
    bool allowed;
    int32_t refusal;
  } cases[] = {
      {u"All", kCategoryRoot, false, kCategoryNameInvalid},            // reserved under the root
      {u"Uncategorized", kCategoryRoot, false, kCategoryNameInvalid},  // reserved under the root
      {u"All", top, true, 0},                                          // allowed below it
      {u"Uncategorized", mid, true, 0},
      {u"a/b", kCategoryRoot, false, kCategoryNameInvalid},  // "/" nowhere
      {u"a/b", top, false, kCategoryNameInvalid},
      {u"a_c", kCategoryRoot, false, kCategoryNameInvalid},  // "_" matches any character of "abc"
      {u"Deep", low, false, kCategoryRuleBroken},            // a level-2 category has no children
  };
  // Allowed cases check only that an id came back; refused ones must return exactly the listed
  // code.
  for (const Case& c : cases) {
    const int32_t id = Make(c.name, c.parent);
    SCOPED_TRACE(Utf8Of(c.name));
    if (c.allowed) EXPECT_GT(id, 0);
    else
      EXPECT_EQ(id, c.refusal);
  }
  // A name holds 39 units: one more is refused before anything is written,
  // so the row and the record never disagree.
  const std::u16string longest(39, u'x'), tooLong(40, u'y');
  // The row count taken before the refused calls proves the too-long names wrote no row.
  const std::string rows = Count("sorvi_flash_categories");
  EXPECT_EQ(Make(tooLong.c_str()), kCategoryNameInvalid);
  EXPECT_EQ(Make(tooLong.c_str(), top), kCategoryNameInvalid);
  EXPECT_EQ(Count("sorvi_flash_categories"), rows);
  const int32_t longestId = Make(longest.c_str());
  ASSERT_GT(longestId, 0);
  EXPECT_EQ(Name(longestId), longest);
  EXPECT_EQ(FindCategoryByName(store, W(longest.c_str()), kCategoryRoot, 0), longestId);
  EXPECT_EQ(Query(kDefaultKvb, "SELECT name FROM sorvi_flash_categories WHERE id = " + std::to_string(longestId)),
            std::string(39, 'x'));
  // Moves: a category with grandchildren goes under no category; nothing
  // goes under its own child.
  const int32_t other = Make(u"Other");
  // top has a grandchild and mid would go under its own child, so both moves return 9; other has
  // no children and may go under top, which gives it depth 1.
  EXPECT_EQ(ReparentCategory(store, top, other), 9);
  EXPECT_EQ(ReparentCategory(store, mid, low), 9);
  EXPECT_EQ(ReparentCategory(store, other, top), 0);
  EXPECT_EQ(GetCategoryDepth(store, other), 1);
  EXPECT_EQ(GetCategoryDepth(store, low), 2);
  // other now sits under top beside mid, so renaming it to "Mid" is refused with 10.
  EXPECT_EQ(RenameCategory(store, other, u"Mid"), 10);
}

TEST_F(CategoryTest, UpDownSwapsSortValuesAndClosingWritesThem) {
  const int32_t a = Make(u"A");
  const int32_t b = Make(u"B");
  EXPECT_EQ(GetChildCategory(store, kCategoryRoot, 0), a);
  // a is first among the root's children, so moving it up returns 1; moving b up swaps their sort
  // values, giving b 1 and a 2.
  EXPECT_EQ(MoveCategoryUpDown(store, a, 1), 1);  // nothing above
  EXPECT_EQ(MoveCategoryUpDown(store, b, 1), 0);
  EXPECT_EQ(GetChildCategory(store, kCategoryRoot, 0), b);
  EXPECT_EQ(GetCategoryRecord(store, b)->sort, 1);
  EXPECT_EQ(GetCategoryRecord(store, a)->sort, 2);
  EXPECT_EQ(RenameCategory(store, a, u"Renamed"), 0);
  // Memory only until the store closes.
  EXPECT_EQ(Query(kDefaultKvb, "SELECT name FROM sorvi_flash_categories WHERE id = " + std::to_string(a)), "A");
  // Closing the store writes the pending rename and the swapped sort of a, so the file then reads
  // "Renamed2".
  Destroy();
  EXPECT_EQ(Query(kDefaultKvb, "SELECT name || sort FROM sorvi_flash_categories WHERE id = " + std::to_string(a)),
            "Renamed2");
  EXPECT_EQ(Query(kDefaultKvb, "SELECT sort FROM sorvi_flash_categories WHERE id = " + std::to_string(b)), "1");
}

TEST_F(CategoryTest, DisplayNamesPathsAndTreeRows) {
  const int32_t top = Make(u"Top");
  const int32_t mid = Make(u"a/b", top);  // refused: "/" in a name
  EXPECT_EQ(mid, kCategoryNameInvalid);
  const int32_t child = Make(u"Child", top);
  const int32_t second = Make(u"Second");
  // The direct write puts a "/" into a name past the name check, and the unload makes the path
  // read it from the file. The path joins levels with "/" and shows the name's own "/" as a
  // backslash, giving "Top/x\y".
  OnStore("UPDATE sorvi_flash_categories SET name = 'x/y' WHERE id = " + std::to_string(child));
  UnloadCategories(store);
  WCHAR path[64];
  ASSERT_EQ(GetCategoryPath(store, child, path, 64), 0);
  EXPECT_EQ(std::u16string(path), u"Top/x\\y");

  EXPECT_EQ(Name(kCategoryNone), u"None");
  EXPECT_EQ(Name(kCategoryRoot), u"Flashcards");
  EXPECT_EQ(Name(kCategoryUncategorized), u"Uncategorized");
  // The buffer is filled with 1s so the written terminator shows: four units hold three characters
  // and the terminator, and length reports 3.
  WCHAR small[4] = {1, 1, 1, 1};
  uint32_t length = 4;
  EXPECT_EQ(GetCategoryDisplayName(store, kCategoryUncategorized, small, &length), 0);
  EXPECT_EQ(std::u16string(small), u"Unc");
  EXPECT_EQ(length, 3u);
  length = 4;
  // An unknown id returns 1, sets length to 0 and leaves an empty string.
  EXPECT_EQ(GetCategoryDisplayName(store, 9999, small, &length), 1);
  EXPECT_EQ(length, 0u);
  EXPECT_EQ(small[0], 0);

  int32_t n = 0;
  const CategoryTreeRow* rows = GetCategoryTreeRows(store, &n, 0);
  ASSERT_EQ(n, 4);
  // Each top-level row has parent -2, as the rows inserted directly in later tests do, and is
  // followed by its children at level 1. A last row has pseudo id -3.
  const int32_t expected[4][3] = {{top, -2, 0}, {child, top, 1}, {second, -2, 0}, {-3, -2, 0}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(rows[i].id, expected[i][0]) << i;
    EXPECT_EQ(rows[i].parent, expected[i][1]) << i;
    EXPECT_EQ(rows[i].level, expected[i][2]) << i;
  }
}

TEST_F(CategoryTest, ALoopInTheFileEndsEveryWalk) {
  // Rows 1 and 2 name each other as parent, a loop CreateCategory would refuse; each walk below
  // stops, with depth -1, existence 0, and a path call that still returns.
  OnStore("INSERT INTO sorvi_flash_categories (id, name, parent, sort) VALUES (1, 'A', 2, 1), (2, 'B', 1, 1)");
  UnloadCategories(store);
  EXPECT_EQ(GetCategoryDepth(store, 1), -1);
  EXPECT_EQ(CategoryExists(store, 2), 0);
  WCHAR path[64];
  EXPECT_EQ(GetCategoryPath(store, 1, path, 64), 0);
  uint32_t count = 0;
  const int32_t one = 1;
  // The expansion returns both ids of the loop once each; the array is the caller's to free with
  // LocalFree.
  int32_t* all = ExpandCategoryIds(store, &one, 1, &count);
  ASSERT_NE(all, nullptr);
  EXPECT_EQ(count, 2u);
  LocalFree(all);
}

TEST_F(CategoryTest, ARowWithoutANameLoadsAsAnEmptyName) {
  // Row 5 has a NULL name and row 6 is its child, to show that the load keeps the row and that
  // paths skip its empty segment.
  OnStore("INSERT INTO sorvi_flash_categories (id, name, parent, sort) VALUES (5, NULL, -2, 1), (6, 'B', 5, 1)");
  UnloadCategories(store);
  EXPECT_EQ(GetCategoryCount(store), 2);
  EXPECT_EQ(ShowUtf16(Name(5)), ShowUtf16(u""));
  EXPECT_EQ(GetCategoryDepth(store, 6), 1);
  WCHAR path[64];
  ASSERT_EQ(GetCategoryPath(store, 6, path, 64), 0);
  EXPECT_EQ(ShowUtf16(path), ShowUtf16(u"B"));  // an empty name adds no segment
}

// The batch finds what FindCategoryByName finds, makes what CreateCategory
// makes (refusing the same names and depths), and follows a rollback.
TEST_F(CategoryTest, ABatchFindsAndMakesAsTheSingleCallsDo) {
  const int32_t abc = Make(u"abc");
  const int32_t wild = Make(u"x_z");
  const int32_t mid = Make(u"Mid", abc);
  const int32_t low = Make(u"Low", mid);
  ASSERT_GT(low, 0);
  // Siblings whose order puts a wildcard name before the exact one, and
  // after it.
  OnStore("INSERT INTO sorvi_flash_categories (id, name, parent, sort) VALUES "
          "(50, 'p_p', -2, 10), (51, 'pqp', -2, 9), (52, 's_s', -2, 11), (53, 'sts', -2, 12)");
  UnloadCategories(store);
  CategoryBatch* batch = NewCategoryBatch(store);
  ASSERT_NE(batch, nullptr);
  struct Find {
    const char16_t* name;
    int32_t parent;
    int32_t id;
  } finds[] = {
      {u"abc", kCategoryRoot, abc}, {u"a_c", kCategoryRoot, abc}, {u"xyz", kCategoryRoot, wild},
      {u"x_z", kCategoryRoot, wild}, {u"Mid", abc, mid},          {u"M_d", abc, mid},
      {u"Low", mid, low},            {u"pqp", kCategoryRoot, 51}, {u"pzp", kCategoryRoot, 50},
      {u"sts", kCategoryRoot, 52},   {u"s__", kCategoryRoot, 52},
  };
  for (const Find& f : finds) {
    SCOPED_TRACE(Utf8Of(f.name));
    // Each name is checked against FindCategoryByName first, so the batch is held to the same
    // result; made is 0 because nothing is created.
    ASSERT_EQ(FindCategoryByName(store, W(f.name), f.parent, 0), f.id);
    int made = -1;
    EXPECT_EQ(FindOrMakeBatchCategory(batch, W(f.name), f.parent, &made), f.id);
    EXPECT_EQ(made, 0);
  }
  struct Refusal {
    const char16_t* name;
    int32_t parent;
    int32_t result;
  } refusals[] = {
      {u"All", kCategoryRoot, kCategoryNameInvalid}, {u"Uncategorized", kCategoryRoot, kCategoryNameInvalid},
      {u"a/b", abc, kCategoryNameInvalid},           {u"", kCategoryRoot, kCategoryNameInvalid},
      {u"Deep", low, kCategoryRuleBroken},           {u"Lost", 999, kCategoryRuleBroken},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(Utf8Of(r.name));
    // Reserved names under the root, "/", and an empty name are refused as invalid; a parent at
    // the last level, or an unknown parent 999, breaks a rule.
    EXPECT_EQ(FindOrMakeBatchCategory(batch, W(r.name), r.parent, nullptr), r.result);
  }
  // Made last among the siblings, in the file and in the array reloaded.
  int made = 0;
  const int32_t top = FindOrMakeBatchCategory(batch, W(u"New"), kCategoryRoot, &made);
  ASSERT_GT(top, 0);
  EXPECT_EQ(made, 1);
  const int32_t child = FindOrMakeBatchCategory(batch, W(u"Child"), top, &made);
  ASSERT_GT(child, 0);
  EXPECT_EQ(FindOrMakeBatchCategory(batch, W(u"N_w"), kCategoryRoot, &made), top);
  EXPECT_EQ(made, 0);
  EXPECT_EQ(FindCategoryByName(store, W(u"New"), kCategoryRoot, 0), top);
  // The largest root sort was 12, from row 53, so "New" gets 13; "Child" is its first child and
  // gets 1.
  EXPECT_EQ(GetCategoryRecord(store, top)->sort, 13);
  EXPECT_EQ(GetCategoryRecord(store, child)->sort, 1);
  EXPECT_EQ(GetCategoryDepth(store, child), 1);
  // GetChildRange returns the child count here, so count minus one indexes the last child, which
  // must be the new category.
  EXPECT_EQ(GetChildCategory(store, kCategoryRoot, GetChildRange(store, kCategoryRoot, nullptr, nullptr) - 1), top);
  // A rollback takes a category away from the batch as from the array.
  ASSERT_EQ(SqlBegin(store->database), SQLITE_OK);
  const int32_t gone = FindOrMakeBatchCategory(batch, W(u"Gone"), kCategoryRoot, &made);
  ASSERT_GT(gone, 0);
  // After the rollback the file has no "Gone". The batch must not hand back the rolled-back id,
  // and it makes the category again with made set to 1, leaving exactly one "Gone" row once freed.
  ASSERT_EQ(SqlRollback(store->database), SQLITE_OK);
  EXPECT_LT(FindCategoryByName(store, W(u"Gone"), kCategoryRoot, 0), 0);
  EXPECT_GT(FindOrMakeBatchCategory(batch, W(u"Gone"), kCategoryRoot, &made), 0);
  EXPECT_EQ(made, 1);
  FreeCategoryBatch(batch);
  EXPECT_EQ(Count("sorvi_flash_categories WHERE name = 'Gone'"), "1");
}

TEST_F(CategoryTest, NoCategoryIsMadeBehindASiblingAtTheLastSortValue) {
  // The only root sibling already holds the largest int32 sort value, so no later value exists.
  // Both CreateCategory and the batch return -1 and write no row.
  OnStore("INSERT INTO sorvi_flash_categories (id, name, parent, sort) VALUES (5, 'A', -2, 2147483647)");
  UnloadCategories(store);
  EXPECT_EQ(Make(u"B"), -1);
  CategoryBatch* batch = NewCategoryBatch(store);
  EXPECT_EQ(FindOrMakeBatchCategory(batch, W(u"B"), kCategoryRoot, nullptr), -1);
  FreeCategoryBatch(batch);
  EXPECT_EQ(Count("sorvi_flash_categories"), "1");
}

TEST_F(CategoryTest, DeleteAndMergeRefusePseudoIdsAndKeepOneAssignment) {
  const int32_t parent = Make(u"Parent");
  const int32_t child = Make(u"Child", parent);
  const int32_t grandchild = Make(u"Grandchild", child);
  const int32_t both = NewCard(0), onlyChild = NewCard(1), deep = NewCard(2);
  ASSERT_GT(AssignCard(store, both, parent), 0);
  ASSERT_GT(AssignCard(store, both, child), 0);
  ASSERT_GT(AssignCard(store, onlyChild, child), 0);
  ASSERT_GT(AssignCard(store, deep, grandchild), 0);
  // Each pseudo id from -1 to -5 is refused by delete and by merge with 1, and the three real
  // categories remain.
  for (int32_t pseudo : {-1, -2, -3, -4, -5}) {
    EXPECT_EQ(DeleteCategory(store, pseudo), 1) << pseudo;
    EXPECT_EQ(MergeSubcategories(store, pseudo), 1) << pseudo;
  }
  EXPECT_EQ(Count("sorvi_flash_categories"), "3");
  // Merging folds child and grandchild into parent. The card filed under both parent and child
  // ends with one row, and parent ends with all three cards.
  EXPECT_EQ(MergeSubcategories(store, parent), 0);
  EXPECT_EQ(Count("sorvi_flash_categories"), "1");
  EXPECT_EQ(GetCategoryCount(store), 1);
  EXPECT_EQ(Count("sorvi_flash_categoryassigns WHERE card = " + std::to_string(both)), "1");
  EXPECT_EQ(Count("sorvi_flash_categoryassigns WHERE cat = " + std::to_string(parent)), "3");
  // A failing delete leaves file and memory as they were.
  OnStore("CREATE TRIGGER no_delete BEFORE DELETE ON sorvi_flash_categories BEGIN SELECT RAISE(ABORT, 'no'); END");
  EXPECT_NE(DeleteCategory(store, parent), 0);
  EXPECT_EQ(Count("sorvi_flash_categoryassigns"), "3");
  EXPECT_EQ(GetCategoryCount(store), 1);
  OnStore("DROP TRIGGER no_delete");
  EXPECT_EQ(DeleteCategory(store, parent), 0);
  EXPECT_EQ(Count("sorvi_flash_categoryassigns"), "0");
  EXPECT_EQ(GetCategoryCount(store), 0);
}

TEST_F(CategoryTest, SplitDealsCardsInTurn) {
  const int32_t cat = Make(u"Big");
  std::vector<int32_t> cards;
  for (int i = 0; i < 10; ++i) {
    cards.push_back(NewCard(i));
    ASSERT_GT(AssignCard(store, cards.back(), cat), 0);
  }
  // Ten cards at three per part make four parts. The cards are dealt in turn, so the sizes are 3,
  // 3, 2, 2, and the returned array ends with 0 and is freed with LocalFree.
  int32_t* parts = SplitCategory(store, cat, 3);
  ASSERT_NE(parts, nullptr);
  const int sizes[4] = {3, 3, 2, 2};
  for (int k = 0; k < 4; ++k) {
    ASSERT_GT(parts[k], 0);
    EXPECT_EQ(Name(parts[k]), u"Part " + std::u16string(1, static_cast<char16_t>(u'1' + k)));
    EXPECT_EQ(GetCategoryParent(store, parts[k]), cat);
    EXPECT_EQ(CountCategoryCards(store, parts[k]), sizes[k]);
    // Dealt in turn: card i goes to part i mod 4.
    EXPECT_EQ(Count("sorvi_flash_categoryassigns WHERE card = " + std::to_string(cards[k]) +
                    " AND cat = " + std::to_string(parts[k])),
              "1");
  }
  EXPECT_EQ(parts[4], 0);
  LocalFree(parts);
  EXPECT_EQ(CountCategoryCards(store, cat), 0);

  const int32_t small = Make(u"Small");
  for (int i = 10; i < 13; ++i) AssignCard(store, NewCard(i), small);
  // With three cards, neither a size of 3 nor a size of 1 makes a split; both return null.
  EXPECT_EQ(SplitCategory(store, small, 3), nullptr);
  EXPECT_EQ(SplitCategory(store, small, 1), nullptr);
}

TEST_F(CategoryTest, AFailedSplitLeavesFileAndArrayAsBefore) {
  const int32_t cat = Make(u"Big");
  for (int i = 0; i < 10; ++i) ASSERT_GT(AssignCard(store, NewCard(i), cat), 0);
  // Dealing fails at the fifth card, after every part was made.
  OnStore(
      "CREATE TABLE moved (n INTEGER); CREATE TRIGGER fail_deal BEFORE UPDATE ON sorvi_flash_categoryassigns "
      "BEGIN INSERT INTO moved VALUES (1); SELECT RAISE(ABORT, 'no') WHERE (SELECT count(*) FROM moved) > 4; "
      "END");
  EXPECT_EQ(SplitCategory(store, cat, 3), nullptr);
  // The whole split is undone: only the original category remains, in the file and in the array,
  // with all ten cards. The tree shows it plus the one pseudo row.
  EXPECT_EQ(Count("sorvi_flash_categories"), "1");
  EXPECT_EQ(GetCategoryCount(store), 1);
  EXPECT_EQ(CountCategoryCards(store, cat), 10);
  int32_t n = 0;
  GetCategoryTreeRows(store, &n, 0);
  EXPECT_EQ(n, 2);
  // A new category takes an id the file hands out, not a phantom's.
  const int32_t next = Make(u"Next");
  EXPECT_GT(next, 0);
  EXPECT_EQ(GetCategoryCount(store), 2);
}

}  // namespace

namespace {

TEST_F(CategoryTest, ChoiceListsByModeAndPreference) {
  const int32_t a = Make(u"A");
  const int32_t a1 = Make(u"A1", a);
  const int32_t b = Make(u"B");
  const int32_t card = NewCard(0);
  const int32_t filed = NewCard(1);
  ASSERT_GT(AssignCard(store, filed, a1), 0);
  struct Case {
    int32_t mode;
    int32_t card;
    std::vector<int32_t> all;  // preference 205 off: the tree
    std::vector<int32_t> top;  // on: the top level
  } cases[] = {
      {2, card, {-2, a, a1, b}, {-2, a, b}},
      {3, card, {a, a1, b, -2}, {a, b, -2}},
      {4, card, {-3, a, a1, b}, {-3, a, b}},
      {5, card, {a, a1, b, -3}, {a, b, -3}},
      {6, card, {-5, a, a1, b}, {-5, a, b}},  // no categories yet
      {6, filed, {-4, a1, -5, a, b}, {-4, a1, -5, a, b}},
      {7, card, {-1, a, a1, b}, {-1, a, b}},
      {1, card, {a, a1, b}, {a, b}},
  };
  // Each pass sets the top-only preference and checks every mode; the returned id array is freed
  // with LocalFree.
  for (int top = 0; top < 2; ++top) {
    SetPref(engine, kPrefTopCategoriesOnly, top);
    for (const Case& c : cases) {
      int32_t n = 0;
      int32_t* ids = nullptr;
      ASSERT_EQ(ListCategoryChoices(store, c.mode, c.card, &n, &ids), 0);
      // In mode 6 a filed card lists -4, its own categories, then -5 and the rest. a1 is not
      // repeated in the rest, and it stays even with top-only set.
      EXPECT_EQ(std::vector<int32_t>(ids, ids + n), top ? c.top : c.all) << "mode " << c.mode << " top " << top;
      LocalFree(ids);
    }
  }
}

// A setting naming a category deleted since shows the first top-level
// category in its place; nothing is written by looking.
TEST_F(CategoryTest, ASettingsDeletedCategoryShowsAsTheFirst) {
  // With no category in the store the answer is -1.
  EXPECT_EQ(ExistingCategoryOrFirst(store, 7), -1) << "no category at all";
  const int32_t first = Make(u"First");
  const int32_t gone = Make(u"Gone");
  ProfileSettingValue v{};
  v.value = gone;
  ASSERT_EQ(SetProfileSetting(store, kSetButtonWhichCat, &v), 0);
  EXPECT_EQ(ExistingCategoryOrFirst(store, gone), gone);
  ASSERT_EQ(DeleteCategory(store, gone), 0);
  EXPECT_EQ(ExistingCategoryOrFirst(store, gone), first);
  ProfileSettingValue now{};
  ASSERT_EQ(GetProfileSetting(store, kSetButtonWhichCat, &now), 0);
  EXPECT_EQ(now.value, gone) << "the setting is left as it was";
}

TEST_F(CategoryTest, MoveNextToATargetRenumbersTheSiblings) {
  const int32_t a = Make(u"A"), b = Make(u"B"), c = Make(u"C");
  // c lands before a, and the sort values are renumbered so they rise strictly in the new order.
  EXPECT_EQ(MoveCategory(store, c, a, 1), 0);
  EXPECT_EQ(GetChildCategory(store, kCategoryRoot, 0), c);
  EXPECT_EQ(GetChildCategory(store, kCategoryRoot, 1), a);
  EXPECT_EQ(GetChildCategory(store, kCategoryRoot, 2), b);
  EXPECT_LT(GetCategoryRecord(store, c)->sort, GetCategoryRecord(store, a)->sort);
  EXPECT_LT(GetCategoryRecord(store, a)->sort, GetCategoryRecord(store, b)->sort);
  const int32_t child = Make(u"Child", a);
  EXPECT_EQ(MoveCategoryAfter(store, a, child), 9);  // under its own child
}

TEST_F(CategoryTest, PaneAssignmentAndToggle) {
  const int32_t cat = Make(u"Pane");
  const int32_t card = NewCard(0);
  ChunkedArray* pane = CreateChunkedArray(2, 128, 512, 0);
  ASSERT_NE(pane, nullptr);
  EXPECT_EQ(AssignCardToCategory(store, card, cat, pane), 0);
  EXPECT_EQ(IsCardInCategory(store, card, cat), 1);
  EXPECT_EQ(IsCardInCategory(store, card, kCategoryUncategorized), 0);
  // Filing with a pane appends the card as the pane's first item, weighted with the assignment
  // row's id.
  EXPECT_EQ(GetChunkedArrayItem(pane, 0), card);
  EXPECT_EQ(std::to_string(GetChunkedArrayWeight(pane, 0)),
            Query(kDefaultKvb, "SELECT id FROM sorvi_flash_categoryassigns WHERE card = " + std::to_string(card)));
  // Filing under Uncategorized leaves the card reported as uncategorized; the toggle that follows
  // files it under cat, which shows it had been removed from cat.
  EXPECT_EQ(AssignCardToCategory(store, card, kCategoryUncategorized, pane), 0);
  EXPECT_EQ(IsCardInCategory(store, card, kCategoryUncategorized), 1);
  EXPECT_EQ(ToggleCardCategory(store, card, cat), 0);
  EXPECT_EQ(IsCardInCategory(store, card, cat), 1);
  EXPECT_EQ(ToggleCardCategory(store, card, cat), 0);
  EXPECT_EQ(IsCardInCategory(store, card, cat), 0);
  FreeChunkedArray(pane);
}

// Whether a card is filed, when the count cannot be read (another
// program's lock past the wait, a damaged page): neither yes nor no, for a
// category and for "Uncategorized"; a toggle that cannot tell changes
// nothing; and a filing refused for the lock is not counted again, which
// would wait a second time. Free, a card filed already is told from one
// that is not.
TEST_F(CategoryTest, AFilingThatCannotBeCheckedIsNoYes) {
  const int32_t cat = Make(u"Kept");
  const int32_t filed = NewCard(1), loose = NewCard(2);
  ASSERT_EQ(AddCardsToCategory(store, &filed, 1, 1, cat), 0);
  const std::string assigned = Count("sorvi_flash_categoryassigns");
  const auto unreadable = [&] {
    EXPECT_EQ(IsCardInCategory(store, filed, cat), kFlashUnread);
    EXPECT_EQ(IsCardInCategory(store, loose, kCategoryUncategorized), kFlashUnread);
    // A toggle that cannot read the filing returns 1 and changes nothing, whichever way the card
    // stands.
    EXPECT_EQ(ToggleCardCategory(store, filed, cat), 1);
    EXPECT_EQ(ToggleCardCategory(store, loose, cat), 1);
  };
  // Counts the waits on the store's database; the reset after the unreadable checks leaves only
  // the refused filing's wait to count.
  CountedWaits waits(store->database);
  {
    // The other program's exclusive lock is held until this block ends.
    OtherProgramLock other(HostOf(kDefaultKvb), "BEGIN EXCLUSIVE");
    ASSERT_TRUE(other.held());
    unreadable();
    waits.Reset();
    EXPECT_EQ(AddCardsToCategory(store, &loose, 1, 1, cat), 1);
    EXPECT_FALSE(IsFiledAfterRefusal(store, loose, cat));
    EXPECT_EQ(waits.count(), 1) << "the refused filing's wait, not another";
  }
  EXPECT_EQ(Count("sorvi_flash_categoryassigns"), assigned) << "nothing changed";
  EXPECT_EQ(AddCardsToCategory(store, &filed, 1, 1, cat), 1);
  EXPECT_TRUE(IsFiledAfterRefusal(store, filed, cat)) << "filed already";
  EXPECT_FALSE(IsFiledAfterRefusal(store, loose, cat));
  // Zeroing the table and index pages leaves the rows unreadable, so the filed card is reported as
  // unreadable, and the refusal check cannot confirm it.
  ASSERT_TRUE(ZeroTableAndIndexPages(HostOf(kDefaultKvb), "sorvi_flash_categoryassigns"));
  unreadable();
  EXPECT_FALSE(IsFiledAfterRefusal(store, filed, cat)) << "filed, but that cannot be read";
}

TEST_F(CategoryTest, ListLabelsIndentByLevelAndNamePseudoIds) {
  const int32_t top = Make(u"Top");
  const int32_t mid = Make(u"Mid", top);
  const int32_t low = Make(u"Low", mid);
  struct Case {
    int32_t id;
    uint32_t length;
    const char16_t* label;  // null: refused
  } cases[] = {
      {kCategoryNone, 40, u"None"},
      {kCategoryRoot, 40, u"All"},  // the root's list label, not its display name
      {kCategoryUncategorized, 40, u"Uncategorized"},
      {kCategoryCurrentHeader, 40, u"Current Cats:"},
      {kCategoryAvailableHeader, 40, u"Avail Cats:"},
      {top, 40, u"Top"},
      {mid, 40, u" Mid"},
      {low, 40, u"  Low"},
      {low, 4, u"  L"},  // cut to the buffer, terminated
      {999, 40, nullptr},
      {-6, 40, nullptr},
  };
  for (const Case& c : cases) {
    WCHAR buffer[40];
    // The first unit is set to 'x' before each call, so an empty result proves the refused call
    // wrote the terminator.
    buffer[0] = u'x';
    const int rc = FormatCategoryListLabel(store, c.id, buffer, c.length);
    EXPECT_EQ(rc, c.label ? 0 : 1) << c.id;
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(buffer)), c.label ? c.label : u"") << c.id;
  }
}

TEST_F(CategoryTest, WriteCategoryStoresTheRecord) {
  const int32_t a = Make(u"Alpha");
  const int32_t b = Make(u"Beta");
  FlashCategoryRecord r = *GetCategoryRecord(store, a);
  // sizeof of the literal counts its terminator, so the name is copied with it.
  std::memcpy(r.name, u"Gamma", sizeof(u"Gamma"));
  r.parent = b;
  r.sort = 7;
  r.hidden = 1;
  ASSERT_EQ(WriteCategory(store, &r), 0);
  EXPECT_EQ(Query(kDefaultKvb,
                  "SELECT name || ',' || parent || ',' || sort || ',' || hidden FROM "
                  "sorvi_flash_categories WHERE id = " +
                      std::to_string(a)),
            "Gamma," + std::to_string(b) + ",7,1");
}

TEST_F(CategoryTest, CreatingAfterASiblingPlacesTheNewCategoryBehindIt) {
  const int32_t a = Make(u"A");
  const int32_t b = Make(u"B");
  const int32_t c = Make(u"C");
  // Parent -1 takes the parent of "after"; the new one sits between A and B.
  const int32_t n = CreateCategory(store, W(u"N"), kCategoryNone, kCategoryNone, a);
  ASSERT_GT(n, 0);
  std::vector<int32_t> order;
  for (int32_t k = 0; GetChildCategory(store, kCategoryRoot, k) != -1; ++k)
    order.push_back(GetChildCategory(store, kCategoryRoot, k));
  EXPECT_EQ(order, (std::vector<int32_t>{a, n, b, c}));
  // The order survives a reload from the file.
  ASSERT_EQ(FlushDirtyCategories(store, 1), 0);
  ASSERT_EQ(LoadCategories(store), 0);
  order.clear();
  for (int32_t k = 0; GetChildCategory(store, kCategoryRoot, k) != -1; ++k)
    order.push_back(GetChildCategory(store, kCategoryRoot, k));
  EXPECT_EQ(order, (std::vector<int32_t>{a, n, b, c}));
  // An "after" under another parent does not move the new category.
  const int32_t child = Make(u"Child", a);
  // child is under a, not the root, so the after argument is ignored and m goes last among the
  // root's five children, at index 4.
  const int32_t m = CreateCategory(store, W(u"M"), kCategoryNone, kCategoryRoot, child);
  ASSERT_GT(m, 0);
  EXPECT_EQ(GetChildCategory(store, kCategoryRoot, 4), m);
}

}  // namespace
