// The category tree as the flashcard dialogs show it: a tree view filled
// from the store's category tree rows (flash/categories.h), brought up to
// date without a rebuild after the rows changed, its check boxes kept in
// step with the rows' marks (kCategoryRowMarked), checks cascaded through
// a subtree, and the checked set read out as ids or as an id list text.
// Each row keeps its tree item in `item`; items carry the category id as
// their param; check boxes are state images 1 (off) and 2 (on).
//
// Views work on their own copy of the rows (GetCategoryTreeRows with copy),
// since the store drops its own at every structural change. UI thread
// only.
#pragma once

#include <cstdint>

#include "flash/categories.h"
#include "platform/treeview.h"
#include "platform/types.h"

// Empties the tree, sets or clears its check-box style and inserts the rows
// (negative ids skipped when asked): depth 0 at the root, 1 under the last
// depth-0 item, 2 and deeper under the last depth-1 item; checked = marked.
void FillCategoryTree(HWND tree, CategoryTreeRow* rows, int32_t count, bool checkBoxes, bool skipNegative);
// Brings a tree filled from `oldRows` up to `rows`: a row keeps its item
// when its old item exists and its depth, parent, previous sibling and
// whether it has children are the same; other rows get new items in place
// (a changed row's old item goes first, with its children); old rows
// without a match lose their items. Fills anew when there are no old rows
// or a row's place cannot be found.
void UpdateCategoryTree(HWND tree, CategoryTreeRow* rows, int32_t count, const CategoryTreeRow* oldRows,
                        int32_t oldCount, bool checkBoxes, bool skipNegative);

// Marks every row below `parent`, down to level 3.
void MarkCategoryDescendants(CategoryTreeRow* rows, int32_t count, int32_t parent, int32_t level);
// Clears every mark, then marks the ids of a text of decimal ids each
// followed by "," (text after the last comma is ignored; null or empty
// marks nothing), with their descendants when asked.
void MarkCategoriesFromIdText(CategoryTreeRow* rows, int32_t count, const WCHAR* text, bool withDescendants);
void MarkCategoriesFromIds(CategoryTreeRow* rows, int32_t count, const int32_t* ids, int32_t idCount,
                           bool withDescendants);

void SetAllTreeChecks(HWND tree, const CategoryTreeRow* rows, int32_t count, bool on);
// Each row's mark from its item's check (only state image 1 is off).
void ReadTreeChecks(HWND tree, CategoryTreeRow* rows, int32_t count);
// The row's item, or 0.
HTREEITEM FindCategoryTreeItem(const CategoryTreeRow* rows, int32_t count, int32_t id);
// The marked ids ascending, a new array (LocalFree) with *outCount; null
// (and 0) when none is marked.
int32_t* CollectMarkedCategoryIds(const CategoryTreeRow* rows, int32_t count, int32_t* outCount);
// The marks read from `tree` (when given), then the marked ids ascending as
// "id," each, a new text (LocalFree); null when none is marked.
WCHAR* JoinMarkedCategoryIds(HWND tree, CategoryTreeRow* rows, int32_t count);

// The item's check, and its children's and grandchildren's (while level <
// 2).
void SetSubtreeCheck(HWND tree, HTREEITEM item, bool on, int32_t level);
// After the user flipped `item`'s box: on checks its subtree; off unchecks
// its subtree and every ancestor. Then the marks are read back.
void ToggleCategoryCheck(HWND tree, CategoryTreeRow* rows, int32_t count, HTREEITEM item);
// Scrolls each checked item into view that is top-level, whose parent is
// unchecked, or every checked one with ignoreParents.
void RevealCheckedCategories(HWND tree, const CategoryTreeRow* rows, int32_t count, bool ignoreParents);

// The ids of the expanded items among the visible ones in display order, a
// new array (LocalFree) with *outCount; null when none is expanded.
int32_t* GetExpandedTreeIds(HWND tree, int32_t* outCount);
void ExpandTreeItemsById(HWND tree, const CategoryTreeRow* rows, int32_t count, const int32_t* ids, int32_t idCount);

// Whose controls LayoutCategoryTreePage places.
enum : int {
  kCategoryTreePage = 0,    // the new-session sheet's page: 3305, 3301, 3302
  kCategoryTreePicker = 1,  // the category picker: 3251, 3252, 3253
};
// The tree over the dialog, the two buttons side by side below it.
void LayoutCategoryTreePage(HWND dialog, int which);

// Posted by a tree dialog to itself (lParam the item): cascade the item's
// check once the control has flipped it.
inline constexpr UINT kToggleCategoryMessage = 0x830C;
// For a tap (NM_CLICK) of the tree view on an item's check box: posts
// kToggleCategoryMessage with the item to `dialog`. True when posted.
bool PostCategoryCheckToggle(HWND dialog, const NMHDR* header);

// The check of an item: true unless its state image is 1.
bool IsTreeItemChecked(HWND tree, HTREEITEM item);
void SetTreeItemCheck(HWND tree, HTREEITEM item, bool on);
