#include "resources/category_dialogs.h"

#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/resources.h"
#include "platform/treeview.h"

namespace {

constexpr const char16_t* kTaphold = u"SorviTapholdClass";
constexpr const char16_t* kList = u"SorviListClass";

constexpr DWORD kShown = WS_VISIBLE;
constexpr DWORD kPush = BS_PUSHBUTTON | WS_VISIBLE | WS_TABSTOP;
constexpr DWORD kLabel = SS_LEFT | WS_VISIBLE;
constexpr DWORD kCombo = CBS_DROPDOWNLIST | WS_VSCROLL | WS_VISIBLE | WS_TABSTOP;
constexpr DWORD kEdit = ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | WS_VISIBLE;
constexpr DWORD kTree = TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | WS_BORDER | WS_TABSTOP | WS_VSCROLL | kShown;

const DialogItemTemplate kPickerItems[] = {
    {3251, WC_TREEVIEWW, u"", kTree | TVS_CHECKBOXES, 0, 3, 3, 154, 100},
    {3252, u"BUTTON", u"All On", kPush, 0, 3, 106, 75, 12},
    {3253, u"BUTTON", u"All Off", kPush, 0, 82, 106, 75, 12},
};

// The window's layout places every control; these are its 240 x 320
// places.
const DialogItemTemplate kOrganizeItems[] = {
    {3729, u"COMBOBOX", u"", kCombo, 0, 2, 2, 69, 90},
    {3730, u"COMBOBOX", u"", kCombo, 0, 104, 2, 54, 90},
    {3731, kList, u"", kShown | WS_VSCROLL | WS_BORDER, 0, 2, 16, 69, 94},
    {3732, kList, u"", kShown | WS_VSCROLL | WS_BORDER, 0, 104, 16, 54, 94},
    {3733, u"STATIC", u"Copy:", kLabel, 0, 72, 16, 32, 8},
    {3739, kTaphold, u"", kShown, 0, 72, 25, 14, 13},
    {3740, kTaphold, u"", kShown, 0, 88, 25, 14, 13},
    {3734, u"STATIC", u"Move:", kLabel, 0, 72, 42, 32, 8},
    {3742, kTaphold, u"", kShown, 0, 72, 51, 14, 13},
    {3743, kTaphold, u"", kShown, 0, 88, 51, 14, 13},
    {3744, kTaphold, u"", kShown, 0, 72, 70, 14, 13},
    {3745, kTaphold, u"", kShown, 0, 88, 70, 14, 13},
    {3735, kTaphold, u"", kShown, 0, 2, 113, 14, 13},
    {3736, kTaphold, u"", kShown, 0, 17, 113, 14, 13},
    {3737, kTaphold, u"", kShown, 0, 32, 113, 14, 13},
    {3738, kTaphold, u"", kShown, 0, 47, 113, 14, 13},
    {3747, u"STATIC", u"0", kLabel, 0, 62, 115, 10, 8},
    {3741, u"BUTTON", u"Copy All", kPush, 0, 104, 113, 36, 13},
    {3748, u"STATIC", u"0", kLabel, 0, 142, 115, 16, 8},
};

// The buttons down the left, the tree beside them; "Merge" takes the place
// of "Split" for a category with subcategories.
const DialogItemTemplate kManageCategoriesItems[] = {
    {4061, u"BUTTON", u"New", kPush, 0, 2, 3, 58, 14},
    {4067, u"BUTTON", u"Duplicate", kPush, 0, 2, 19, 58, 14},
    {4062, u"BUTTON", u"Delete", kPush, 0, 2, 35, 58, 14},
    {4065, u"BUTTON", u"Move", kPush, 0, 2, 55, 58, 14},
    {4066, u"BUTTON", u"Group", kPush, 0, 2, 71, 58, 14},
    {4068, u"BUTTON", u"Split", kPush, 0, 2, 91, 58, 14},
    {4069, u"BUTTON", u"Merge", kPush, 0, 2, 91, 58, 14},
    {4063, u"STATIC", u"Default:", kLabel, 0, 2, 110, 58, 8},
    {4064, u"COMBOBOX", u"", kCombo, 0, 2, 119, 58, 90},
    {4070, WC_TREEVIEWW, u"", kTree | TVS_EDITLABELS | TVS_SHOWSELALWAYS, 0, 63, 2, 95, 112},
    {4073, u"STATIC", u"Move:", kLabel, 0, 63, 119, 24, 8},
    {4071, u"BUTTON", u"Up", kPush, 0, 88, 117, 32, 12},
    {4072, u"BUTTON", u"Down", kPush, 0, 122, 117, 32, 12},
};

const DialogItemTemplate kSplitItems[] = {
    {-1, u"STATIC", u"Current number of cards:", kLabel, 0, 4, 5, 100, 10},
    {4166, u"STATIC", u"0", kLabel, 0, 106, 5, 46, 10},
    {-1, u"STATIC", u"Split into cats of:", kLabel, 0, 4, 21, 72, 10},
    {4167, u"EDIT", u"", kEdit | ES_NUMBER, 0, 78, 19, 28, 13},
    {-1, u"STATIC", u"cards each", kLabel, 0, 109, 21, 45, 10},
    {4168, u"BUTTON", u"Cancel", kPush, 0, 4, 38, 72, 14},
    {4169, u"BUTTON", u"Done", kPush | BS_DEFPUSHBUTTON, 0, 80, 38, 72, 14},
};

template <size_t N>
constexpr DialogTemplate Make(int id, const char16_t* caption, DWORD style, short cx, short cy,
                              const DialogItemTemplate (&items)[N]) {
  return DialogTemplate{id, caption, style, 0, 0, 0, cx, cy, items, static_cast<int>(N)};
}

const DialogTemplate kTemplates[] = {
    Make(kCategoryPickerDialogId, u"Categories", WS_POPUP, 160, 120, kPickerItems),
    Make(kOrganizeDialogId, u"Organize Flashcards", WS_POPUP, 160, 130, kOrganizeItems),
    Make(kManageCategoriesDialogId, u"Manage Categories", WS_POPUP, 160, 132, kManageCategoriesItems),
    Make(kSplitCategoryDialogId, u"Split Category", WS_POPUP | WS_CAPTION | DS_MODALFRAME, 156, 56, kSplitItems),
};

}  // namespace

void RegisterCategoryDialogs() {
  // As RegisterDialogTemplate would, without the window half of the platform.
  for (const DialogTemplate& t : kTemplates)
    RegisterResource(RT_DIALOG, static_cast<WORD>(t.id), &t, static_cast<DWORD>(sizeof t));
}
