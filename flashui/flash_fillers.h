// The combo and menu fillers the flashcard screens share, over the
// flashcard store the application opened (AppContext): the scorefiles, the
// profiles, the category choices as a combo or as pop-up menu items, and a
// profile setting's option table. Combo items carry their id (or value) as
// item data. UI thread only.
#pragma once

#include <cstdint>

#include "app/combo_fillers.h"
#include "platform/menu.h"
#include "platform/types.h"

// Names and labels as the combos show them.
inline constexpr uint32_t kScorefileNameUnits = 40;
inline constexpr uint32_t kProfileNameUnits = 60;
inline constexpr uint32_t kCategoryLabelUnits = 40;
// Modes of the category choices (flash/categories.h, ListCategoryChoices)
// the screens ask for.
enum : int32_t {
  kCategoryChoicesUncategorizedFirst = 4,  // "Uncategorized", then the categories
  kCategoryChoicesOfCard = 6,              // the card's categories, then the others
};
// The scorefile combo's first row with create-new.
inline constexpr int32_t kCreateNewScorefile = -1;

// FillComboFromOptionTable with the current profile's value of setting
// `settingId` (-1 for an absent one). A setting that cannot be read
// (kFlashUnread) selects no row, so that nothing unread is shown or
// saved back: -1 then.
int32_t FillSettingCombo(HWND dialog, int comboId, uint32_t settingId, const OptionTable* table, int rows,
                         uint32_t mask);

// The two list combos show the lists as a screen read them before it
// opened (ReadBeforeScreen, store_failure.h), and read nothing themselves:
// a list that is not in memory (a read that failed, or a change refused
// since, which let it go) leaves the combo as it is, and the answer is
// kFlashUnread. A screen that shows one reads it again by the same gate.
//
// Empties the combo; with createNew "(create new)" (kCreateNewScorefile)
// first, then the scorefiles in list order, stopping at the first that
// cannot be read. Selects `scorefile`, else the first item. The selected
// item's data; CB_ERR for an empty combo.
int32_t FillScorefileCombo(HWND combo, int32_t scorefile, bool createNew);
// Empties the combo and adds every profile in list order, stopping at the
// first whose id or name cannot be read; selects the current profile, else
// the first item. The selected item's data; CB_ERR for an empty combo.
int32_t FillProfileCombo(HWND combo);
// The category choices of `mode` for `card` (flash/categories.h,
// ListCategoryChoices), labelled as lists label them; selects `selected`,
// else the first item. The selected item's data; CB_ERR when empty.
int32_t FillCategoryCombo(HWND combo, int32_t mode, int32_t card, int32_t selected);

// Menu items of the category choices of `mode` for `card`: item ids are
// kMenuFirstItemId + the choice's position in the list. The pseudo entries
// add no item: after "current categories" (-4) the items are checked, after
// "available categories" (-5) unchecked. The list is handed over in *list
// (LocalFree) with its length in *count when `list` is given, else freed.
// The number of items added. The categories are read on purpose; when they
// (or the card's) cannot be read, that is said over `owner` (StoreFailureText)
// and no item is added.
int AppendCategoryMenuItems(HWND owner, HMENU menu, int32_t mode, int32_t card, int32_t* count, int32_t** list);

// The category menu of the windows that add a card
// (AppSeams.appendCategoryMenuItems): "Uncategorized", then the categories
// (mode 4), with ids from firstId, at most maxValues, each item's category
// in values; the item of `category` is checked. The number of items.
// Categories that cannot be read are said over `owner`, as above.
int AppendCategorySeamItems(HWND owner, HMENU menu, UINT firstId, int32_t category, int32_t* values, int maxValues);
