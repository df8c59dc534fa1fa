/*
 * Reads and taps the items of a tree-view control, each found by the id kept in its lParam. Every
 * lookup walks all items depth-first through TVM_GETNEXTITEM, collapsed branches included, and
 * takes the first item whose id matches. The tap helpers scroll the item into view and measure its
 * label before tapping through AutoTapWindow.
 */
#include "tests/flashui/tree_probe.h"

#include <algorithm>
#include <cstring>

#include "platform/automation.h"
#include "platform/message.h"
#include "platform/window.h"

namespace treeprobe {

namespace {

HTREEITEM Next(HWND tree, UINT how, HTREEITEM item) {
  return reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, how, reinterpret_cast<LPARAM>(item)));
}

// Preorder: each item, then its children, then its following siblings. The recursion goes as deep
// as the tree does.
void Walk(HWND tree, HTREEITEM item, std::vector<HTREEITEM>* out) {
  for (; item; item = Next(tree, TVGN_NEXT, item)) {
    out->push_back(item);
    Walk(tree, Next(tree, TVGN_CHILD, item), out);
  }
}

std::vector<HTREEITEM> Items(HWND tree) {
  std::vector<HTREEITEM> items;
  Walk(tree, Next(tree, TVGN_ROOT, nullptr), &items);
  return items;
}

bool LabelRect(HWND tree, HTREEITEM item, RECT* r) {
  SendMessageW(tree, TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(item));
  // TVM_GETITEMRECT takes the item handle in the RECT's own memory and overwrites it with the
  // rectangle. TRUE asks for the label's rectangle only.
  std::memcpy(r, &item, sizeof(item));
  return SendMessageW(tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(r)) != 0;
}

}  // namespace

// Returns the first item in walk order with the id, or nullptr when none has it.
HTREEITEM ItemOf(HWND tree, int32_t id) {
  for (HTREEITEM item : Items(tree))
    if (IdOf(tree, item) == id) return item;
  return nullptr;
}

int32_t IdOf(HWND tree, HTREEITEM item) {
  TVITEMW it{};
  it.mask = TVIF_HANDLE | TVIF_PARAM;
  it.hItem = item;
  // -1 when the item cannot be read.
  if (!SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&it))) return -1;
  return static_cast<int32_t>(it.lParam);
}

std::u16string TextOf(HWND tree, HTREEITEM item) {
  // Labels longer than 63 characters are cut off.
  WCHAR text[64] = {};
  TVITEMW it{};
  it.mask = TVIF_HANDLE | TVIF_TEXT;
  it.hItem = item;
  it.pszText = text;
  it.cchTextMax = 64;
  SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&it));
  return std::u16string(reinterpret_cast<const char16_t*>(text));
}

bool Checked(HWND tree, int32_t id) {
  HTREEITEM item = ItemOf(tree, id);
  const auto state = static_cast<UINT>(
      SendMessageW(tree, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(item), TVIS_STATEIMAGEMASK));
  // In a checkbox tree, state image 2 is the ticked box and 1 the empty one.
  return item && STATEIMAGEMASKTOINDEX(state) == 2;
}

std::vector<int32_t> Ids(HWND tree) {
  std::vector<int32_t> ids;
  for (HTREEITEM item : Items(tree)) ids.push_back(IdOf(tree, item));
  return ids;
}

std::vector<int32_t> CheckedIds(HWND tree) {
  std::vector<int32_t> ids;
  for (int32_t id : Ids(tree))
    if (Checked(tree, id)) ids.push_back(id);
  // Sorted, so the result does not depend on the items' order in the tree.
  std::sort(ids.begin(), ids.end());
  return ids;
}

int32_t SelectedId(HWND tree) {
  // TVGN_CARET gives the selected item; -1 when nothing is selected.
  HTREEITEM item = Next(tree, TVGN_CARET, nullptr);
  return item ? IdOf(tree, item) : -1;
}

bool Expanded(HWND tree, int32_t id) {
  HTREEITEM item = ItemOf(tree, id);
  return item && (SendMessageW(tree, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(item), TVIS_EXPANDED) & TVIS_EXPANDED);
}

bool TapLabel(HWND tree, int32_t id) {
  RECT r{};
  HTREEITEM item = ItemOf(tree, id);
  if (!item || !LabelRect(tree, item, &r)) return false;
  // The tap lands 2 pixels inside the label's left edge, halfway down the row.
  return AutoTapWindow(tree, r.left + 2, (r.top + r.bottom) / 2) != 0;
}

bool TapBox(HWND tree, int32_t id) {
  RECT r{};
  HTREEITEM item = ItemOf(tree, id);
  if (!item || !LabelRect(tree, item, &r)) return false;
  // The box is as wide as the row is high, just left of the label.
  const int row = r.bottom - r.top;
  // For a row 16 pixels high, the tap lands 8 pixels left of the label.
  return AutoTapWindow(tree, r.left - row / 2, (r.top + r.bottom) / 2) != 0;
}

}  // namespace treeprobe
