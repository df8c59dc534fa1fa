// The category tree operations over a tree view: filling from rows (the
// fixture's A > B > C, D, "Uncategorized", or rows made up for a case),
// marks from id texts, check cascades, the id list, and the refresh that
// keeps unchanged items.
#include <map>
#include <string>
#include <vector>

#include "flashui/category_tree.h"
#include "tests/flashui/flash_window_fixture.h"

namespace {

using flashfix::FlashWindowTest;

class CategoryTreeTest : public FlashWindowTest {
 protected:
  void SetUp() override {
    FlashWindowTest::SetUp();
    if (HasFatalFailure()) return;
    // Under a parent of its own: the main window answers notifications of
    // ids it does not know in its own way.
    holder_ = CreateWindowExW(0, u"STATIC", u"", WS_CHILD, 0, 0, 200, 300, main_, nullptr, nullptr, nullptr);
    ASSERT_NE(holder_, nullptr);
    tree_ = CreateWindowExW(0, WC_TREEVIEWW, u"", WS_CHILD | TVS_HASBUTTONS | TVS_HASLINES, 0, 0, 200, 300, holder_,
                            reinterpret_cast<HMENU>(static_cast<intptr_t>(3305)), nullptr, nullptr);
    ASSERT_NE(tree_, nullptr);
  }
  void TearDown() override {
    for (CategoryTreeRow* rows : copies_) LocalFree(rows);
    FlashWindowTest::TearDown();
  }
  // The store's rows as a view's own copy.
  CategoryTreeRow* Rows(int32_t* count) {
    CategoryTreeRow* rows = GetCategoryTreeRows(store(), count, 1);
    EXPECT_NE(rows, nullptr);
    copies_.push_back(rows);
    return rows;
  }
  int32_t ParamOf(HTREEITEM item) {
    TVITEMW it{};
    it.mask = TVIF_HANDLE | TVIF_PARAM;
    it.hItem = item;
    EXPECT_TRUE(SendMessageW(tree_, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&it)));
    return static_cast<int32_t>(it.lParam);
  }
  HTREEITEM Next(UINT how, HTREEITEM item) {
    return reinterpret_cast<HTREEITEM>(SendMessageW(tree_, TVM_GETNEXTITEM, how, reinterpret_cast<LPARAM>(item)));
  }
  // The id of each item's parent item (-2 for a top-level item), by id.
  std::map<int32_t, int32_t> Parents() {
    std::map<int32_t, int32_t> parents;
    Walk(Next(TVGN_ROOT, nullptr), kCategoryRoot, &parents);
    return parents;
  }
  void Walk(HTREEITEM item, int32_t parent, std::map<int32_t, int32_t>* parents) {
    for (; item; item = Next(TVGN_NEXT, item)) {
      (*parents)[ParamOf(item)] = parent;
      Walk(Next(TVGN_CHILD, item), ParamOf(item), parents);
    }
  }
  std::vector<int32_t> CheckedIds(const CategoryTreeRow* rows, int32_t n) {
    std::vector<int32_t> ids;
    for (int32_t i = 0; i < n; ++i)
      if (rows[i].item && IsTreeItemChecked(tree_, reinterpret_cast<HTREEITEM>(rows[i].item))) ids.push_back(rows[i].id);
    return ids;
  }
  std::vector<int32_t> Marked(const CategoryTreeRow* rows, int32_t n) {
    std::vector<int32_t> ids;
    for (int32_t i = 0; i < n; ++i)
      if (rows[i].flags & kCategoryRowMarked) ids.push_back(rows[i].id);
    return ids;
  }

  HWND holder_ = nullptr, tree_ = nullptr;
  std::vector<CategoryTreeRow*> copies_;
};

TEST_F(CategoryTreeTest, FillPlacesEachRowByItsDepthAndShowsMarksAsChecks) {
  // A deeper row than the tree allows, and a depth-2 row after a second
  // depth-1 row: both go under the last depth-1 item.
  CategoryTreeRow rows[] = {{10, -2, 0, 0, 0}, {11, 10, 1, 1, 0}, {12, 11, 2, 0, 0}, {13, 12, 3, 1, 0},
                            {14, 10, 1, 0, 0}, {15, 14, 2, 0, 0}, {20, -2, 0, 0, 0}, {-3, -2, 0, 1, 0}};
  FillCategoryTree(tree_, rows, 8, true, false);
  const std::map<int32_t, int32_t> expected{{10, -2}, {11, 10}, {12, 11}, {13, 11}, {14, 10},
                                            {15, 14}, {20, -2}, {-3, -2}};
  EXPECT_EQ(Parents(), expected);
  EXPECT_NE(GetWindowLongW(tree_, GWL_STYLE) & static_cast<LONG>(TVS_CHECKBOXES), 0);
  EXPECT_EQ(CheckedIds(rows, 8), (std::vector<int32_t>{11, 13, -3}));
  for (const CategoryTreeRow& row : rows) EXPECT_EQ(ParamOf(reinterpret_cast<HTREEITEM>(row.item)), row.id);

  // Refilled without check boxes and without the pseudo rows.
  FillCategoryTree(tree_, rows, 8, false, true);
  EXPECT_EQ(GetWindowLongW(tree_, GWL_STYLE) & static_cast<LONG>(TVS_CHECKBOXES), 0);
  EXPECT_EQ(Parents().count(-3), 0u);
  EXPECT_EQ(rows[7].item, 0u);
  EXPECT_EQ(SendMessageW(tree_, TVM_GETCOUNT, 0, 0), 7);
}

TEST_F(CategoryTreeTest, IdTextsMarkTheirIdsUpToTheLastComma) {
  CategoryTreeRow rows[] = {{5, -2, 0, 0, 0}, {6, 5, 1, 0, 0}, {8, 6, 2, 0, 0}, {7, -2, 0, 0, 0}, {12, -2, 0, 1, 0},
                            {-3, -2, 0, 0, 0}};
  struct Case {
    const char16_t* text;
    bool descendants;
    std::vector<int32_t> marked;
  } const cases[] = {
      {u"12,5,7,", false, {5, 7, 12}},
      {u"12,5", false, {12}},
      {u"", false, {}},
      {nullptr, false, {}},
      {u"5,", true, {5, 6, 8}},
      {u"6,-3,", true, {6, 8, -3}},
      {u"99,7,", false, {7}},
  };
  for (const Case& c : cases) {
    MarkCategoriesFromIdText(rows, 6, reinterpret_cast<const WCHAR*>(c.text), c.descendants);
    std::vector<int32_t> got = Marked(rows, 6);
    std::sort(got.begin(), got.end());
    std::vector<int32_t> want = c.marked;
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want) << (c.text ? std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)) : "null");
  }
  const int32_t ids[] = {6};
  MarkCategoriesFromIds(rows, 6, ids, 1, true);
  EXPECT_EQ(Marked(rows, 6), (std::vector<int32_t>{6, 8}));
}

TEST_F(CategoryTreeTest, ChecksCascadeDownOnAndUpOff) {
  const int32_t c2 = Category(u"C2", cat_.b);
  int32_t n = 0;
  CategoryTreeRow* rows = Rows(&n);
  FillCategoryTree(tree_, rows, n, true, false);
  // The control flips the box itself before the page hears of the tap.
  HTREEITEM a = FindCategoryTreeItem(rows, n, cat_.a);
  SetTreeItemCheck(tree_, a, true);
  ToggleCategoryCheck(tree_, rows, n, a);
  std::vector<int32_t> want{cat_.a, cat_.b, cat_.c, c2};
  std::sort(want.begin(), want.end());
  std::vector<int32_t> got = Marked(rows, n);
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, want);

  SetAllTreeChecks(tree_, rows, n, true);
  HTREEITEM c = FindCategoryTreeItem(rows, n, cat_.c);
  SetTreeItemCheck(tree_, c, false);
  ToggleCategoryCheck(tree_, rows, n, c);
  want = {c2, cat_.d, kCategoryUncategorized};
  std::sort(want.begin(), want.end());
  got = Marked(rows, n);
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, want) << "the grandchild's parent and grandparent go off, its sibling stays";
  EXPECT_EQ(CheckedIds(rows, n).size(), want.size());
}

TEST_F(CategoryTreeTest, MarkedIdsComeAscendingAsAnArrayAndAsText) {
  CategoryTreeRow rows[] = {{12, -2, 0, 1, 0}, {5, -2, 0, 1, 0}, {7, 5, 1, 0, 0}, {-3, -2, 0, 1, 0}};
  int32_t count = 0;
  int32_t* ids = CollectMarkedCategoryIds(rows, 4, &count);
  ASSERT_NE(ids, nullptr);
  EXPECT_EQ(std::vector<int32_t>(ids, ids + count), (std::vector<int32_t>{-3, 5, 12}));
  LocalFree(ids);

  // The text reads the tree's checks first.
  FillCategoryTree(tree_, rows, 4, true, false);
  SetTreeItemCheck(tree_, FindCategoryTreeItem(rows, 4, 7), true);
  SetTreeItemCheck(tree_, FindCategoryTreeItem(rows, 4, -3), false);
  WCHAR* text = JoinMarkedCategoryIds(tree_, rows, 4);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(text)), u"5,7,12,");
  LocalFree(text);

  SetAllTreeChecks(tree_, rows, 4, false);
  EXPECT_EQ(JoinMarkedCategoryIds(tree_, rows, 4), nullptr);
  EXPECT_EQ(CollectMarkedCategoryIds(rows, 4, &count), nullptr);
  EXPECT_EQ(count, 0);
}

TEST_F(CategoryTreeTest, ARefreshAfterAnAddKeepsEveryOtherItemAndItsExpansion) {
  int32_t oldCount = 0;
  CategoryTreeRow* old = Rows(&oldCount);
  FillCategoryTree(tree_, old, oldCount, true, false);
  const int32_t expand[] = {cat_.a, cat_.b};
  ExpandTreeItemsById(tree_, old, oldCount, expand, 2);
  int32_t expandedCount = 0;
  int32_t* expanded = GetExpandedTreeIds(tree_, &expandedCount);
  ASSERT_NE(expanded, nullptr);
  EXPECT_EQ(std::vector<int32_t>(expanded, expanded + expandedCount), (std::vector<int32_t>{cat_.a, cat_.b}));
  LocalFree(expanded);

  // A new last child of A.
  const int32_t e = Category(u"E", cat_.a);
  int32_t n = 0;
  CategoryTreeRow* rows = Rows(&n);
  std::map<int32_t, uintptr_t> before;
  for (int32_t i = 0; i < oldCount; ++i) before[old[i].id] = old[i].item;
  UpdateCategoryTree(tree_, rows, n, old, oldCount, true, false);
  for (int32_t i = 0; i < n; ++i)
    if (rows[i].id != e) {
      EXPECT_EQ(rows[i].item, before[rows[i].id]) << rows[i].id;
    }
  EXPECT_EQ(Parents()[e], cat_.a);
  EXPECT_EQ(Next(TVGN_NEXT, FindCategoryTreeItem(rows, n, cat_.b)), FindCategoryTreeItem(rows, n, e))
      << "E follows B under A";
  expanded = GetExpandedTreeIds(tree_, &expandedCount);
  ASSERT_NE(expanded, nullptr);
  EXPECT_EQ(std::vector<int32_t>(expanded, expanded + expandedCount), (std::vector<int32_t>{cat_.a, cat_.b}));
  LocalFree(expanded);

  // A removed category loses its item; a row whose children changed gets a
  // new one, its old children's items go with it.
  ASSERT_EQ(DeleteCategory(store(), cat_.c), 0);
  int32_t m = 0;
  CategoryTreeRow* after = Rows(&m);
  UpdateCategoryTree(tree_, after, m, rows, n, true, false);
  EXPECT_EQ(Parents().count(cat_.c), 0u);
  EXPECT_NE(FindCategoryTreeItem(after, m, cat_.b), FindCategoryTreeItem(rows, n, cat_.b));
  EXPECT_EQ(FindCategoryTreeItem(after, m, cat_.a), FindCategoryTreeItem(rows, n, cat_.a));
  EXPECT_EQ(FindCategoryTreeItem(after, m, cat_.d), FindCategoryTreeItem(rows, n, cat_.d));
  EXPECT_EQ(SendMessageW(tree_, TVM_GETCOUNT, 0, 0), m);
}

}  // namespace
