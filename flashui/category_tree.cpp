/*
 * Keeps a tree-view control in step with an array of category rows: each row stores its tree item
 * handle, and the marks on the rows mirror the check-box state images. A view fills the tree once.
 * On later changes it matches new rows to old ones by id and keeps the items whose place is
 * unchanged, falling back to a full fill when a place cannot be resolved. Check changes flow from
 * the control back to the rows through ReadTreeChecks, so marks must be read after any cascade and
 * before ids are collected. Clicks on a check box are deferred with a posted message, so that the
 * cascade sees the state the control has already flipped.
 */
#include "flashui/category_tree.h"

#include <algorithm>
#include <string>
#include <vector>

#include "engine/string_utils.h"
#include "platform/dialog.h"
#include "platform/heap.h"
#include "platform/message.h"
#include "platform/window.h"
#include "toolkit/app_context.h"
#include "toolkit/ui_scale.h"

namespace {


// The buffer for a display name; when the lookup fails, the item gets an empty name.
constexpr int kNameUnits = 40;
// State image indices. An item whose index is neither of these still reads as checked.
constexpr UINT kStateOff = 1, kStateOn = 2;
// A number is read from at most this many characters before its comma.
constexpr int kIdTextDigits = 20;

HTREEITEM ItemOf(const CategoryTreeRow& row) { return reinterpret_cast<HTREEITEM>(row.item); }
void SetItemOf(CategoryTreeRow& row, HTREEITEM item) { row.item = reinterpret_cast<uintptr_t>(item); }
bool Marked(const CategoryTreeRow& row) { return (row.flags & kCategoryRowMarked) != 0; }
void Mark(CategoryTreeRow& row, bool on) {
  row.flags = on ? (row.flags | kCategoryRowMarked) : (row.flags & ~kCategoryRowMarked);
}
bool Skipped(const CategoryTreeRow& row, bool skipNegative) { return skipNegative && row.id < 0; }
// Relies on depth-first row order: a row has children when the very next row names it as parent.
bool HasChildren(const CategoryTreeRow* rows, int32_t count, int32_t i) {
  return i + 1 < count && rows[i + 1].parent == rows[i].id;
}

HTREEITEM Next(HWND tree, UINT how, HTREEITEM item) {
  return reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, how, reinterpret_cast<LPARAM>(item)));
}

// Whether the control still has the item (a deleted handle is refused).
bool ItemExists(HWND tree, HTREEITEM item) {
  if (!item) return false;
  TVITEMW it{};
  it.mask = TVIF_HANDLE | TVIF_PARAM;
  it.hItem = item;
  return SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&it)) != 0;
}

HTREEITEM InsertRow(HWND tree, CategoryTreeRow& row, HTREEITEM parent, HTREEITEM after, bool checkBoxes,
                    bool hasChildren) {
  WCHAR name[kNameUnits] = {};
  uint32_t length = kNameUnits;
  if (GetCategoryDisplayName(AppStore(), row.id, name, &length) != 0) name[0] = 0;
  TVINSERTSTRUCTW ins{};
  ins.hParent = parent ? parent : TVI_ROOT;
  ins.hInsertAfter = after;
  ins.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_CHILDREN | (checkBoxes ? TVIF_STATE : 0u);
  ins.item.pszText = name;
  ins.item.lParam = row.id;
  ins.item.cChildren = hasChildren ? 1 : 0;
  ins.item.stateMask = TVIS_STATEIMAGEMASK;
  ins.item.state = INDEXTOSTATEIMAGEMASK(Marked(row) ? kStateOn : kStateOff);
  HTREEITEM item =
      reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&ins)));
  SetItemOf(row, item);
  return item;
}

void SetCheckStyle(HWND tree, bool checkBoxes) {
  const LONG style = GetWindowLongW(tree, GWL_STYLE);
  SetWindowLongW(tree, GWL_STYLE,
                 checkBoxes ? (style | static_cast<LONG>(TVS_CHECKBOXES)) : (style & ~static_cast<LONG>(TVS_CHECKBOXES)));
}

// Where a row goes: its parent's item (null for a top-level row, and for a
// parent that has none: *found false) and its previous sibling's id and
// item (TVI_FIRST when it is the first).
struct Place {
  bool found;
  HTREEITEM parent;
  int32_t previousId;
  HTREEITEM previous;
};
// Scans backward. The first row met with the same parent is the nearest earlier sibling, since the
// rows between it and row i are its descendants; reaching the parent row stops the scan. A row
// whose parent is never met is placed only when that parent is kCategoryRoot. previous stays
// TVI_FIRST when no sibling comes before the row, and is null when that sibling has no item yet.
Place PlaceOf(const CategoryTreeRow* rows, int32_t i, bool skipNegative) {
  Place p{true, nullptr, kCategoryNone, TVI_FIRST};
  const int32_t parent = rows[i].parent;
  bool sibling = false;
  for (int32_t j = i - 1; j >= 0; --j) {
    if (Skipped(rows[j], skipNegative)) continue;
    if (rows[j].id == parent) {
      p.parent = ItemOf(rows[j]);
      p.found = p.parent != nullptr;
      return p;
    }
    if (!sibling && rows[j].parent == parent) {
      sibling = true;
      p.previousId = rows[j].id;
      p.previous = ItemOf(rows[j]);
    }
  }
  p.found = parent == kCategoryRoot;
  return p;
}

// The previous sibling's id of old row i (kCategoryNone for the first).
int32_t PreviousSiblingId(const CategoryTreeRow* rows, int32_t i, bool skipNegative) {
  // The same backward scan as PlaceOf, run on the old rows, so that a kept row's previous sibling
  // can be compared id for id with its new one.
  for (int32_t j = i - 1; j >= 0; --j) {
    if (Skipped(rows[j], skipNegative)) continue;
    if (rows[j].id == rows[i].parent) return kCategoryNone;
    if (rows[j].parent == rows[i].parent) return rows[j].id;
  }
  return kCategoryNone;
}

// Goes at most three levels below the starting level, scanning the whole array for each child. A
// row that names itself as parent is passed over, so it cannot recurse into itself.
void MarkDescendants(CategoryTreeRow* rows, int32_t count, int32_t parent, int32_t level) {
  if (level >= 3) return;
  for (int32_t i = 0; i < count; ++i)
    if (rows[i].parent == parent && rows[i].id != parent) {
      Mark(rows[i], true);
      MarkDescendants(rows, count, rows[i].id, level + 1);
    }
}

// Every row with the id is marked, so duplicate ids are all marked.
void MarkId(CategoryTreeRow* rows, int32_t count, int32_t id, bool withDescendants) {
  for (int32_t i = 0; i < count; ++i)
    if (rows[i].id == id) {
      Mark(rows[i], true);
      if (withDescendants) MarkDescendants(rows, count, id, 0);
    }
}

}  // namespace

bool IsTreeItemChecked(HWND tree, HTREEITEM item) {
  const auto state = static_cast<UINT>(
      SendMessageW(tree, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(item), TVIS_STATEIMAGEMASK));
  return STATEIMAGEMASKTOINDEX(state) != kStateOff;
}

void SetTreeItemCheck(HWND tree, HTREEITEM item, bool on) {
  TVITEMW it{};
  it.mask = TVIF_HANDLE | TVIF_STATE;
  it.hItem = item;
  it.stateMask = TVIS_STATEIMAGEMASK;
  it.state = INDEXTOSTATEIMAGEMASK(on ? kStateOn : kStateOff);
  SendMessageW(tree, TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&it));
}

void FillCategoryTree(HWND tree, CategoryTreeRow* rows, int32_t count, bool checkBoxes, bool skipNegative) {
  if (!tree) return;
  // Deleting TVI_ROOT removes every item. Each row's item is then cleared before the row is
  // possibly reinserted, so skipped rows end with no item.
  SendMessageW(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
  SetCheckStyle(tree, checkBoxes);
  HTREEITEM lastTop = nullptr, lastMiddle = nullptr;
  for (int32_t i = 0; rows && i < count; ++i) {
    SetItemOf(rows[i], nullptr);
    if (Skipped(rows[i], skipNegative)) continue;
    // Rows must come in depth-first order, since the parent is taken from the latest top-level or
    // depth-1 item inserted so far.
    HTREEITEM parent = rows[i].level <= 0 ? nullptr : rows[i].level == 1 ? lastTop : lastMiddle;
    HTREEITEM item = InsertRow(tree, rows[i], parent, TVI_LAST, checkBoxes, HasChildren(rows, count, i));
    if (rows[i].level <= 0) lastTop = item;
    else if (rows[i].level == 1) lastMiddle = item;
  }
}

void UpdateCategoryTree(HWND tree, CategoryTreeRow* rows, int32_t count, const CategoryTreeRow* oldRows,
                        int32_t oldCount, bool checkBoxes, bool skipNegative) {
  if (!tree) return;
  if (!oldRows) {
    FillCategoryTree(tree, rows, count, checkBoxes, skipNegative);
    return;
  }
  SetCheckStyle(tree, checkBoxes);
  // The old row of each new row, by id.
  std::vector<int32_t> match(static_cast<size_t>(std::max(count, 0)), -1);
  std::vector<bool> matched(static_cast<size_t>(std::max(oldCount, 0)), false);
  for (int32_t i = 0; i < count; ++i)
    for (int32_t j = 0; j < oldCount; ++j)
      if (!matched[j] && oldRows[j].id == rows[i].id) {
        match[i] = j;
        matched[j] = true;
        break;
      }
  // Old rows with no new row lose their items. ItemExists covers the case where deleting an
  // ancestor already removed the item.
  for (int32_t j = 0; j < oldCount; ++j)
    if (!matched[j] && ItemExists(tree, ItemOf(oldRows[j])))
      SendMessageW(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(ItemOf(oldRows[j])));
  for (int32_t i = 0; i < count; ++i) {
    CategoryTreeRow& row = rows[i];
    // Cleared first, so that a skipped row, or a row whose item is replaced, never keeps a stale
    // handle.
    SetItemOf(row, nullptr);
    if (Skipped(row, skipNegative)) continue;
    const Place place = PlaceOf(rows, i, skipNegative);
    const int32_t j = match[i];
    HTREEITEM old = j >= 0 ? ItemOf(oldRows[j]) : nullptr;
    const bool exists = ItemExists(tree, old);
    // All of these tests must hold for the item to be kept. Children are compared too, because an
    // item's expand button comes from cChildren at insertion.
    if (exists && oldRows[j].level == row.level && oldRows[j].parent == row.parent &&
        PreviousSiblingId(oldRows, j, skipNegative) == place.previousId &&
        HasChildren(oldRows, oldCount, j) == HasChildren(rows, count, i)) {
      SetItemOf(row, old);
      // A kept item only has its check redone from the row's mark.
      if (checkBoxes) SetTreeItemCheck(tree, old, Marked(row));
      continue;
    }
    // Deleting the old item takes its children with it. They then fail ItemExists on later turns
    // and are reinserted under the new item.
    if (exists) SendMessageW(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(old));
    // If the parent row has no item, or the earlier sibling got none, the tree cannot be patched:
    // the whole tree is refilled and the loop stops.
    if (!place.found || !place.previous) {
      FillCategoryTree(tree, rows, count, checkBoxes, skipNegative);
      return;
    }
    if (!InsertRow(tree, row, place.parent, place.previous, checkBoxes, HasChildren(rows, count, i))) {
      FillCategoryTree(tree, rows, count, checkBoxes, skipNegative);
      return;
    }
  }
}

void MarkCategoryDescendants(CategoryTreeRow* rows, int32_t count, int32_t parent, int32_t level) {
  if (rows) MarkDescendants(rows, count, parent, level);
}

void MarkCategoriesFromIdText(CategoryTreeRow* rows, int32_t count, const WCHAR* text, bool withDescendants) {
  if (!rows) return;
  // Marks are cleared even when the text is null.
  for (int32_t i = 0; i < count; ++i) Mark(rows[i], false);
  if (!text) return;
  WCHAR number[kIdTextDigits + 1] = {};
  int length = 0;
  // Example: "12,7,3" marks 12 and 7; the trailing 3 has no comma after it and is dropped. ",,"
  // adds nothing, because an empty number is skipped. Characters past the 20th of one number are
  // dropped.
  for (const WCHAR* p = text; *p; ++p) {
    if (*p != u',') {
      if (length < kIdTextDigits) number[length++] = *p;
      continue;
    }
    number[length] = 0;
    if (length > 0) MarkId(rows, count, WideToInt(number), withDescendants);
    length = 0;
  }
}

void MarkCategoriesFromIds(CategoryTreeRow* rows, int32_t count, const int32_t* ids, int32_t idCount,
                           bool withDescendants) {
  if (!rows) return;
  for (int32_t i = 0; i < count; ++i) Mark(rows[i], false);
  // Ids that are not among the rows are ignored, and marks are cleared even when ids is null.
  for (int32_t k = 0; ids && k < idCount; ++k) MarkId(rows, count, ids[k], withDescendants);
}

void SetAllTreeChecks(HWND tree, const CategoryTreeRow* rows, int32_t count, bool on) {
  for (int32_t i = 0; rows && i < count; ++i)
    if (ItemOf(rows[i])) SetTreeItemCheck(tree, ItemOf(rows[i]), on);
}

void ReadTreeChecks(HWND tree, CategoryTreeRow* rows, int32_t count) {
  // Rows without an item (skipped or never inserted) keep their mark as it was.
  for (int32_t i = 0; rows && i < count; ++i)
    if (ItemOf(rows[i])) Mark(rows[i], IsTreeItemChecked(tree, ItemOf(rows[i])));
}

HTREEITEM FindCategoryTreeItem(const CategoryTreeRow* rows, int32_t count, int32_t id) {
  for (int32_t i = 0; rows && i < count; ++i)
    if (rows[i].id == id) return ItemOf(rows[i]);
  return nullptr;
}

int32_t* CollectMarkedCategoryIds(const CategoryTreeRow* rows, int32_t count, int32_t* outCount) {
  if (outCount) *outCount = 0;
  std::vector<int32_t> ids;
  for (int32_t i = 0; rows && i < count; ++i)
    if (Marked(rows[i])) ids.push_back(rows[i].id);
  if (ids.empty()) return nullptr;
  // Sorted so that the result is ascending whatever the row order; duplicate ids in the rows stay
  // duplicated.
  std::sort(ids.begin(), ids.end());
  // LPTR zero-fills the block, and the caller frees it with LocalFree.
  auto* out = static_cast<int32_t*>(LocalAlloc(LPTR, ids.size() * sizeof(int32_t)));
  if (!out) return nullptr;
  std::copy(ids.begin(), ids.end(), out);
  if (outCount) *outCount = static_cast<int32_t>(ids.size());
  return out;
}

WCHAR* JoinMarkedCategoryIds(HWND tree, CategoryTreeRow* rows, int32_t count) {
  // Reading the checks first makes the text follow the control rather than stale marks.
  if (tree) ReadTreeChecks(tree, rows, count);
  int32_t n = 0;
  int32_t* ids = CollectMarkedCategoryIds(rows, count, &n);
  if (!ids) return nullptr;
  std::u16string text;
  for (int32_t k = 0; k < n; ++k) {
    WCHAR number[24] = {};
    WideFromInt(number, ids[k]);
    // Marked ids 12 and 3 give "3,12,": every id, the last one included, is followed by a comma.
    text += reinterpret_cast<const char16_t*>(number);
    text += u',';
  }
  LocalFree(ids);
  // One extra unit, left zero by LPTR, terminates the text.
  auto* out = static_cast<WCHAR*>(LocalAlloc(LPTR, (text.size() + 1) * sizeof(WCHAR)));
  if (out) std::copy(text.begin(), text.end(), out);
  return out;
}

void SetSubtreeCheck(HWND tree, HTREEITEM item, bool on, int32_t level) {
  if (!item) return;
  SetTreeItemCheck(tree, item, on);
  // Level 0 is the item itself and levels 1 and 2 are its children and grandchildren; deeper items
  // are left as they were.
  if (level >= 2) return;
  for (HTREEITEM child = Next(tree, TVGN_CHILD, item); child; child = Next(tree, TVGN_NEXT, child))
    SetSubtreeCheck(tree, child, on, level + 1);
}

void ToggleCategoryCheck(HWND tree, CategoryTreeRow* rows, int32_t count, HTREEITEM item) {
  if (!tree || !item) return;
  // The control has already flipped the box, so its state is the user's new choice.
  const bool on = IsTreeItemChecked(tree, item);
  SetSubtreeCheck(tree, item, on, 0);
  // An unchecked item means its ancestors no longer cover their whole subtree, so they are
  // unchecked up to the root. Checking an item never checks its ancestors.
  if (!on)
    for (HTREEITEM up = Next(tree, TVGN_PARENT, item); up; up = Next(tree, TVGN_PARENT, up))
      SetTreeItemCheck(tree, up, false);
  // Marks are read for all rows, so the row array matches the control after the cascade.
  ReadTreeChecks(tree, rows, count);
}

void RevealCheckedCategories(HWND tree, const CategoryTreeRow* rows, int32_t count, bool ignoreParents) {
  for (int32_t i = 0; rows && i < count; ++i) {
    HTREEITEM item = ItemOf(rows[i]);
    if (!item || !IsTreeItemChecked(tree, item)) continue;
    HTREEITEM parent = Next(tree, TVGN_PARENT, item);
    // A top-level item has no parent, so it is always scrolled to when checked.
    if (!parent || ignoreParents || !IsTreeItemChecked(tree, parent))
      SendMessageW(tree, TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(item));
  }
}

int32_t* GetExpandedTreeIds(HWND tree, int32_t* outCount) {
  if (outCount) *outCount = 0;
  if (!tree) return nullptr;
  const auto total = static_cast<int32_t>(SendMessageW(tree, TVM_GETCOUNT, 0, 0));
  std::vector<int32_t> ids;
  int32_t seen = 0;
  // Walks the visible items in display order, starting from the first root item. Items under
  // collapsed parents are not visited, and the item count caps the walk.
  for (HTREEITEM item = Next(tree, TVGN_ROOT, nullptr); item && seen < total;
       item = Next(tree, TVGN_NEXTVISIBLE, item), ++seen) {
    const auto state =
        static_cast<UINT>(SendMessageW(tree, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(item), TVIS_EXPANDED));
    if (!(state & TVIS_EXPANDED)) continue;
    TVITEMW it{};
    it.mask = TVIF_HANDLE | TVIF_PARAM;
    it.hItem = item;
    SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&it));
    // lParam is the category id the item was inserted with.
    ids.push_back(static_cast<int32_t>(it.lParam));
  }
  if (ids.empty()) return nullptr;
  auto* out = static_cast<int32_t*>(LocalAlloc(LPTR, ids.size() * sizeof(int32_t)));
  if (!out) return nullptr;
  std::copy(ids.begin(), ids.end(), out);
  if (outCount) *outCount = static_cast<int32_t>(ids.size());
  return out;
}

void ExpandTreeItemsById(HWND tree, const CategoryTreeRow* rows, int32_t count, const int32_t* ids,
                         int32_t idCount) {
  // Rows come parent first, so a parent is expanded before its children. Ids absent from the rows
  // are ignored.
  for (int32_t i = 0; rows && ids && i < count; ++i)
    if (ItemOf(rows[i]) && std::find(ids, ids + idCount, rows[i].id) != ids + idCount)
      SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(ItemOf(rows[i])));
}

void LayoutCategoryTreePage(HWND dialog, int which) {
  const int treeId = which == kCategoryTreePicker ? 3251 : 3305;
  const int firstId = which == kCategoryTreePicker ? 3252 : 3301;
  const int secondId = which == kCategoryTreePicker ? 3253 : 3302;
  RECT r{};
  GetClientRect(dialog, &r);
  // Example with m = 4, h = 18 and a 200 x 300 client: the buttons sit at y 278, the first at x 4
  // and 94 wide, the second at x 104 and 92 wide, with 6 pixels between them; the tree is 192 x
  // 270.
  const int m = ScaleByDpi(4), h = ScaleByDpi(18);
  const int w = r.right - r.left, height = r.bottom - r.top;
  const int buttonsTop = height - m - h;
  MoveWindow(GetDlgItem(dialog, treeId), m, m, w - 2 * m, buttonsTop - 2 * m, TRUE);
  MoveWindow(GetDlgItem(dialog, firstId), m, buttonsTop, w / 2 - m / 2 - m, h, TRUE);
  MoveWindow(GetDlgItem(dialog, secondId), w / 2 + m, buttonsTop, w - m - (w / 2 + m), h, TRUE);
}

bool PostCategoryCheckToggle(HWND dialog, const NMHDR* header) {
  if (!header || header->code != NM_CLICK) return false;
  // The tap's place, from the message the control is answering.
  const DWORD pos = GetMessagePos();
  TVHITTESTINFO hit{};
  // Screen coordinates are signed, so the SHORT casts keep positions left of or above the primary
  // monitor negative.
  hit.pt = {static_cast<SHORT>(LOWORD(pos)), static_cast<SHORT>(HIWORD(pos))};
  ScreenToClient(header->hwndFrom, &hit.pt);
  SendMessageW(header->hwndFrom, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit));
  // Only a hit on the state icon (the check box) counts; clicks on the label leave the checks
  // alone.
  if (!hit.hItem || !(hit.flags & TVHT_ONITEMSTATEICON)) return false;
  // Posted rather than handled here: at NM_CLICK the control has not yet flipped the check, so the
  // cascade runs once it has.
  return PostMessageW(dialog, kToggleCategoryMessage, 0, reinterpret_cast<LPARAM>(hit.hItem)) != 0;
}
