// A tree view as the category screens' tests read and tap it: the item of
// a category id, its text and check, the ids in display order, and pen taps
// on an item's label or check box through the platform's input.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/treeview.h"
#include "platform/types.h"

namespace treeprobe {

// The item whose param is `id`, anywhere in the tree; null when none.
HTREEITEM ItemOf(HWND tree, int32_t id);
int32_t IdOf(HWND tree, HTREEITEM item);
std::u16string TextOf(HWND tree, HTREEITEM item);
bool Checked(HWND tree, int32_t id);
// The ids of every item, parents before their children, in display order.
std::vector<int32_t> Ids(HWND tree);
// The ids of the checked items, ascending.
std::vector<int32_t> CheckedIds(HWND tree);
// The selected item's id, -1 when none.
int32_t SelectedId(HWND tree);
bool Expanded(HWND tree, int32_t id);
// A pen tap on the item's label or on its check box (the item is scrolled
// into view first). False when the item cannot be tapped.
bool TapLabel(HWND tree, int32_t id);
bool TapBox(HWND tree, int32_t id);

}  // namespace treeprobe
