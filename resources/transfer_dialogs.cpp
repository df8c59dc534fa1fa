#include "resources/transfer_dialogs.h"

#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/resources.h"
#include "resources/flash_dialog_styles.h"

namespace {

using namespace flashdlg;

constexpr const char16_t* kField = u"SorviFieldClass";
constexpr const char16_t* kTaphold = u"SorviTapholdClass";

constexpr DWORD kText = WS_VISIBLE | WS_BORDER | WS_VSCROLL;

// The file and its name on top, the text controls, the three policies,
// then the buttons and the progress line.
const DialogItemTemplate kImportItems[] = {
    {4103, u"BUTTON", u"Choose File...", kButton, 0, 2, 2, 62, 14},
    {4104, u"STATIC", u"", kLabel, 0, 68, 5, 90, 10},
    {4114, u"STATIC", u"Card Language:", kLabel, 0, 2, 22, 72, 10},
    {4101, u"COMBOBOX", u"", kCombo, 0, 76, 20, 82, 60},
    {4111, u"STATIC", u"Text Encoding:", kLabel, 0, 2, 37, 72, 10},
    {4105, u"COMBOBOX", u"", kCombo, 0, 76, 35, 82, 80},
    {-1, u"STATIC", u"Missing Entries:", kLabel, 0, 2, 52, 72, 10},
    {4106, u"COMBOBOX", u"", kCombo, 0, 76, 50, 82, 60},
    {-1, u"STATIC", u"Ambiguous Entries:", kLabel, 0, 2, 67, 72, 10},
    {4107, u"COMBOBOX", u"", kCombo, 0, 76, 65, 82, 60},
    {-1, u"STATIC", u"Duplicate Entries:", kLabel, 0, 2, 82, 72, 10},
    {4108, u"COMBOBOX", u"", kCombo, 0, 76, 80, 82, 80},
    {4117, u"BUTTON", u"Unsafe mode (faster)", kCheck, 0, 2, 96, 156, 12},
    {4109, u"BUTTON", u"Dicts...", kButton, 0, 2, 112, 50, 14},
    {4115, u"BUTTON", u"Undo", kButton, 0, 55, 112, 50, 14},
    {4110, u"BUTTON", u"Start", kButton | BS_DEFPUSHBUTTON, 0, 108, 112, 50, 14},
    {4112, u"STATIC", u"", kLabel, 0, 2, 132, 156, 10},
};

// The chosen dictionaries on the left, the others on the right.
const DialogItemTemplate kDictOrderItems[] = {
    {-1, u"STATIC", u"Definition Source:", kLabel, 0, 2, 4, 72, 10},
    {4116, u"COMBOBOX", u"", kCombo, 0, 76, 2, 82, 60},
    {4113, u"BUTTON", u"Store imported definitions in user dict", kCheck, 0, 2, 18, 156, 12},
    {-1, u"STATIC", u"Dictionary search order:", kLabel, 0, 2, 34, 156, 10},
    {4121, u"LISTBOX", u"", kList, 0, 2, 46, 76, 76},
    {4122, u"LISTBOX", u"", kList, 0, 82, 46, 76, 76},
    {4123, u"BUTTON", u"< Add", kButton, 0, 2, 126, 37, 14},
    {4124, u"BUTTON", u"> Remove", kButton, 0, 41, 126, 37, 14},
    {4125, u"BUTTON", u"Up", kButton, 0, 82, 126, 37, 14},
    {4126, u"BUTTON", u"Down", kButton, 0, 121, 126, 37, 14},
};

// Scope, format and the text settings, the extras, the start button and
// the progress beside it.
const DialogItemTemplate kExportItems[] = {
    {-1, u"STATIC", u"Export:", kLabel, 0, 2, 4, 50, 10},
    {4181, u"COMBOBOX", u"", kCombo, 0, 54, 2, 68, 60},
    {4182, u"BUTTON", u"Choose", kButton, 0, 124, 2, 34, 13},
    {-1, u"STATIC", u"File format:", kLabel, 0, 2, 19, 50, 10},
    {4183, u"COMBOBOX", u"", kCombo, 0, 54, 17, 104, 60},
    {4184, u"STATIC", u"Language:", kLabel, 0, 2, 34, 50, 10},
    {4185, u"COMBOBOX", u"", kCombo, 0, 54, 32, 104, 60},
    {4186, u"STATIC", u"Encoding:", kLabel, 0, 2, 49, 50, 10},
    {4187, u"COMBOBOX", u"", kCombo, 0, 54, 47, 104, 80},
    {4196, u"STATIC", u"Charset:", kLabel, 0, 2, 64, 50, 10},
    {4197, u"COMBOBOX", u"", kCombo, 0, 54, 62, 104, 60},
    {4188, u"STATIC", u"Include:", kLabel, 0, 2, 80, 50, 10},
    {4189, u"BUTTON", u"Categories", kCheck, 0, 2, 92, 76, 12},
    {4190, u"BUTTON", u"Statistics", kCheck, 0, 82, 92, 76, 12},
    {4191, u"BUTTON", u"Card definitions", kCheck, 0, 2, 105, 76, 12},
    {4192, u"BUTTON", u"Free dict defns", kCheck, 0, 82, 105, 76, 12},
    {4193, u"BUTTON", u"(remap)", kCheck, 0, 92, 118, 66, 12},
    {4194, u"BUTTON", u"Start...", kButton | BS_DEFPUSHBUTTON, 0, 2, 134, 56, 14},
    {4195, u"STATIC", u"", kLabel, 0, 62, 137, 96, 10},
};

// The title of the mode, the encoding, the check box, the progress and
// the buttons (Import... and Export... share a place).
const DialogItemTemplate kUserDictTransferItems[] = {
    {7521, u"STATIC", u"Import Dictionary Entries", kLabel, 0, 2, 4, 156, 10},
    {7522, u"STATIC", u"Export Dictionary Entries", kLabel, 0, 2, 4, 156, 10},
    {-1, u"STATIC", u"Text Encoding:", kLabel, 0, 2, 22, 64, 10},
    {7523, u"COMBOBOX", u"", kCombo, 0, 68, 20, 90, 80},
    {7529, u"BUTTON", u"Unsafe mode (faster)", kCheck, 0, 2, 36, 156, 12},
    {7527, u"STATIC", u"", kLabel, 0, 2, 52, 156, 10},
    {7528, u"BUTTON", u"Undo", kButton, 0, 2, 68, 48, 14},
    {7525, u"BUTTON", u"Import...", kButton | BS_DEFPUSHBUTTON, 0, 56, 68, 48, 14},
    {7526, u"BUTTON", u"Export...", kButton | BS_DEFPUSHBUTTON, 0, 56, 68, 48, 14},
    {7524, u"BUTTON", u"Exit", kButton, 0, 110, 68, 48, 14},
};

const DialogItemTemplate kAmbiguousItems[] = {
    {-1, u"STATIC", u"Multiple matches were found for:", kLabel, 0, 2, 2, 156, 10},
    {6501, kField, u"", kText, 0, 2, 13, 156, 26},
    {-1, u"STATIC", u"Select a dictionary entry:", kLabel, 0, 2, 44, 100, 10},
    {6502, kTaphold, u"", kShown, 0, 104, 42, 14, 13},
    {6504, u"STATIC", u"", SS_CENTER | kShown, 0, 119, 44, 24, 10},
    {6503, kTaphold, u"", kShown, 0, 144, 42, 14, 13},
    {6505, kField, u"", kText, 0, 2, 57, 156, 58},
    {6506, u"BUTTON", u"Don't prompt again", kCheck, 0, 2, 118, 156, 12},
    {6509, u"BUTTON", u"Stop", kButton, 0, 2, 133, 50, 14},
    {6507, u"BUTTON", u"Skip Card", kButton, 0, 55, 133, 50, 14},
    {6508, u"BUTTON", u"Select", kButton | BS_DEFPUSHBUTTON, 0, 108, 133, 50, 14},
};

// The imported card and the stored one side by side.
const DialogItemTemplate kDuplicateItems[] = {
    {-1, u"STATIC", u"A duplicate card was detected:", kLabel, 0, 2, 2, 156, 10},
    {6521, kField, u"", kText, 0, 2, 24, 76, 86},
    {-1, u"STATIC", u"appears to match:", kLabel, 0, 82, 13, 76, 10},
    {6522, kField, u"", kText, 0, 82, 24, 76, 86},
    {6523, u"BUTTON", u"Don't prompt again", kCheck, 0, 2, 114, 156, 12},
    {6527, u"BUTTON", u"Stop", kButton, 0, 2, 130, 37, 14},
    {6524, u"BUTTON", u"Skip", kButton, 0, 41, 130, 37, 14},
    {6525, u"BUTTON", u"Replace", kButton, 0, 80, 130, 38, 14},
    {6526, u"BUTTON", u"Allow", kButton | BS_DEFPUSHBUTTON, 0, 120, 130, 38, 14},
};

const DialogItemTemplate kEncodingItems[] = {
    {6541, kField, u"", kText, 0, 2, 2, 156, 84},
    {-1, u"STATIC", u"Do the characters and words above", kLabel, 0, 2, 90, 156, 10},
    {-1, u"STATIC", u"appear correct and readable?", kLabel, 0, 2, 100, 156, 10},
    {6543, u"BUTTON", u"Yes (Continue)", kButton | BS_DEFPUSHBUTTON, 0, 2, 116, 76, 14},
    {6542, u"BUTTON", u"No (Cancel)", kButton, 0, 82, 116, 76, 14},
};

// The scope; the category, dictionary, score and priority commands with
// their choices; the commands without one; the status line.
const DialogItemTemplate kBatchItems[] = {
    {-1, u"STATIC", u"Apply changes to:", kLabel, 0, 2, 4, 66, 10},
    {3901, u"COMBOBOX", u"", kCombo, 0, 70, 2, 88, 40},
    {3902, u"BUTTON", u"Add", kButton, 0, 2, 18, 30, 13},
    {3903, u"BUTTON", u"Remove", kButton, 0, 34, 18, 36, 13},
    {-1, u"STATIC", u"cat:", kLabel, 0, 74, 20, 16, 10},
    {3904, u"COMBOBOX", u"", kCombo, 0, 92, 18, 66, 80},
    {3905, u"BUTTON", u"Remap to dict:", kButton, 0, 2, 34, 64, 13},
    {3906, u"COMBOBOX", u"", kCombo, 0, 70, 34, 88, 80},
    {3914, u"BUTTON", u"Remove all cats", kButton, 0, 2, 50, 76, 13},
    {3919, u"BUTTON", u"Custom -> user dict", kButton, 0, 82, 50, 76, 13},
    {3908, u"BUTTON", u"Score", kButton, 0, 2, 66, 30, 13},
    {3909, u"COMBOBOX", u"", kCombo, 0, 34, 66, 60, 80},
    {3910, u"EDIT", u"100", kEdit, 0, 96, 66, 28, 13},
    {3911, u"STATIC", u"pts", kLabel, 0, 128, 68, 30, 10},
    {3912, u"COMBOBOX", u"", kCombo, 0, 126, 66, 32, 40},
    {3920, u"BUTTON", u"Set priority:", kButton, 0, 2, 82, 64, 13},
    {3921, u"COMBOBOX", u"", kCombo, 0, 70, 82, 88, 100},
    {3913, u"BUTTON", u"Reset difficulty", kButton, 0, 2, 98, 76, 13},
    {3915, u"BUTTON", u"Reset all stats", kButton, 0, 82, 98, 76, 13},
    {3916, u"BUTTON", u"Delete All...", kButton, 0, 2, 114, 76, 13},
    {3917, u"BUTTON", u"Export...", kButton, 0, 82, 114, 76, 13},
    {3918, u"STATIC", u"", kLabel, 0, 2, 132, 156, 10},
};

template <size_t N>
constexpr DialogTemplate Full(int id, const char16_t* caption, const DialogItemTemplate (&items)[N], short cy) {
  return Make(id, caption, kFull, 160, cy, items);
}

const DialogTemplate kTemplates[] = {
    Full(kImportDialogId, u"Import", kImportItems, 146),
    Full(kDictOrderDialogId, u"Dict Order", kDictOrderItems, 144),
    Full(kExportDialogId, u"Export", kExportItems, 152),
    Full(kUserDictTransferDialogId, u"Dictionary Entries", kUserDictTransferItems, 86),
    Full(kAmbiguousCardDialogId, u"Ambiguous Card", kAmbiguousItems, 150),
    Full(kDuplicateCardDialogId, u"Duplicate Card", kDuplicateItems, 148),
    Full(kEncodingCheckDialogId, u"Encoding Check", kEncodingItems, 134),
    Full(kBatchCommandsDialogId, u"Batch Commands", kBatchItems, 146),
};

}  // namespace

void RegisterTransferDialogs() {
  // As RegisterDialogTemplate would, without the window half of the platform.
  for (const DialogTemplate& t : kTemplates)
    RegisterResource(RT_DIALOG, static_cast<WORD>(t.id), &t, static_cast<DWORD>(sizeof t));
}
