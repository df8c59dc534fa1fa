#include "resources/flash_session_dialogs.h"

#include <iterator>

#include "platform/controls.h"
#include "platform/datetime.h"
#include "platform/dialog.h"
#include "platform/resources.h"
#include "resources/flash_dialog_styles.h"
#include "platform/treeview.h"

namespace {

using namespace flashdlg;

// The hub: the eight screens, then the profile choice.
const DialogItemTemplate kHubItems[] = {
    {3002, u"BUTTON", u"New Flashcard Session", kButton | BS_DEFPUSHBUTTON, 0, 3, 4, 154, 16},
    {3004, u"BUTTON", u"Advanced Settings", kButton, 0, 3, 24, 76, 16},
    {3011, u"BUTTON", u"Statistics", kButton, 0, 81, 24, 76, 16},
    {3006, u"BUTTON", u"Manage Flashcards", kButton, 0, 3, 44, 76, 16},
    {3007, u"BUTTON", u"Manage Categories", kButton, 0, 81, 44, 76, 16},
    // The longest label gets the room the two short ones leave.
    {3005, u"BUTTON", u"Organize Flashcards", kButton, 0, 3, 64, 80, 16},
    {3009, u"BUTTON", u"Import", kButton, 0, 85, 64, 35, 16},
    {3010, u"BUTTON", u"Export", kButton, 0, 122, 64, 35, 16},
    {-1, u"STATIC", u"Profile:", kLabel, 0, 4, 88, 30, 10},
    {3003, u"COMBOBOX", u"", kCombo, 0, 36, 86, 82, 80},
    {3008, u"BUTTON", u"Manage", kButton, 0, 122, 85, 35, 14},
};

const DialogItemTemplate kTestSetupItems[] = {
    {-1, u"STATIC", u"Test type:", kLabel, 0, 4, 5, 50, 10},
    {3106, u"COMBOBOX", u"", kCombo, 0, 56, 3, 100, 80},
    {3132, u"STATIC", u"Number of cards:", kLabel, 0, 4, 20, 64, 10},
    {3124, u"COMBOBOX", u"", kCombo, 0, 70, 18, 50, 100},
    {3126, u"BUTTON", u"Repeat incorrect at end", kCheck, 0, 4, 33, 152, 10},
    {3127, u"BUTTON", u"loop", kCheck, 0, 14, 44, 40, 10},
    {3133, u"BUTTON", u"shuffle", kCheck, 0, 60, 44, 50, 10},
    {-1, u"STATIC", u"Save session:", kLabel, 0, 4, 58, 52, 10},
    {3134, u"COMBOBOX", u"", kCombo, 0, 58, 56, 70, 60},
    {3128, u"STATIC", u"Show:", kLabel, 0, 4, 74, 34, 10},
    {3129, u"COMBOBOX", u"", kCombo, 0, 40, 72, 116, 100},
    {3130, u"STATIC", u"Ask For:", kLabel, 0, 4, 89, 34, 10},
    {3131, u"COMBOBOX", u"", kCombo, 0, 40, 87, 116, 100},
    {3117, u"STATIC", u"Test on:", kLabel, 0, 4, 74, 34, 10},
    {3120, u"BUTTON", u"Reading", kCheck, 0, 40, 73, 52, 10},
    {3121, u"BUTTON", u"Writing", kCheck, 0, 40, 83, 52, 10},
    {3122, u"BUTTON", u"Listening", kCheck, 0, 40, 93, 52, 10},
    {3119, u"BUTTON", u"Customize", kButton, 0, 100, 79, 56, 14},
    {3125, u"BUTTON", u"Configure score ranges...", kButton, 0, 4, 72, 110, 14},
    {3104, u"BUTTON", u"Start Session", kButton | BS_DEFPUSHBUTTON, 0, 40, 104, 80, 16},
};

const DialogItemTemplate kCategoriesItems[] = {
    {3305, WC_TREEVIEWW, u"",
     TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_CHECKBOXES | WS_BORDER | WS_TABSTOP | kShown, 0, 4, 4, 152,
     96},
    {3301, u"BUTTON", u"All On", kButton, 0, 4, 104, 74, 14},
    {3302, u"BUTTON", u"All Off", kButton, 0, 82, 104, 74, 14},
};

const DialogItemTemplate kCardFilterItems[] = {
    {3208, u"BUTTON", u"Time filter:", kCheck, 0, 4, 4, 56, 10},
    {3209, u"COMBOBOX", u"", kCombo, 0, 60, 2, 48, 80},
    {3210, u"COMBOBOX", u"", kCombo, 0, 110, 2, 46, 80},
    {3211, WC_DATETIMEPICKW, u"", DTS_SHORTDATEFORMAT | WS_TABSTOP | kShown, 0, 14, 16, 70, 13},
    {3212, WC_DATETIMEPICKW, u"", DTS_TIMEFORMAT | WS_TABSTOP | kShown, 0, 88, 16, 68, 13},
    {3227, u"EDIT", u"", kEdit | ES_NUMBER, 0, 14, 16, 40, 13},
    {3226, u"COMBOBOX", u"", kCombo, 0, 58, 16, 98, 100},
    {3213, u"BUTTON", u"Score filter:", kCheck, 0, 4, 35, 60, 10},
    {3214, u"EDIT", u"", kEdit, 0, 66, 33, 38, 13},
    {-1, u"STATIC", u"to", kLabel, 0, 108, 35, 10, 10},
    {3215, u"EDIT", u"", kEdit, 0, 118, 33, 38, 13},
    {3216, u"BUTTON", u"# times", kCheck, 0, 4, 52, 40, 10},
    {3228, u"COMBOBOX", u"", kCombo, 0, 44, 50, 54, 80},
    {3217, u"COMBOBOX", u"", kCombo, 0, 100, 50, 24, 60},
    {3218, u"EDIT", u"", kEdit, 0, 126, 50, 30, 13},
    {3229, u"BUTTON", u"", kCheck, 0, 4, 69, 10, 10},
    {3230, u"COMBOBOX", u"", kCombo, 0, 16, 67, 100, 80},
    {3231, u"EDIT", u"", kEdit, 0, 120, 67, 36, 13},
    {3220, u"BUTTON", u"Category:", kCheck, 0, 4, 86, 46, 10},
    {3221, u"COMBOBOX", u"", kCombo, 0, 50, 84, 46, 60},
    {3222, u"COMBOBOX", u"", kCombo, 0, 98, 84, 58, 100},
    {3223, u"BUTTON", u"Category:", kCheck, 0, 4, 103, 46, 10},
    {3224, u"COMBOBOX", u"", kCombo, 0, 50, 101, 46, 60},
    {3225, u"COMBOBOX", u"", kCombo, 0, 98, 101, 58, 100},
};

// Fields: the heading, then Read, Write and Listen, each a label, Show and
// its combo, Ask and its combo.
const DialogItemTemplate kFieldsItems[] = {
    {3351, u"STATIC", u"", kLabel, 0, 4, 4, 152, 10},
    {3354, u"STATIC", u"Read", kLabel, 0, 4, 20, 40, 10},
    {3355, u"STATIC", u"Show:", kLabel, 0, 10, 33, 26, 10},
    {3356, u"COMBOBOX", u"", kCombo, 0, 38, 31, 118, 100},
    {3357, u"STATIC", u"Ask:", kLabel, 0, 10, 48, 26, 10},
    {3358, u"COMBOBOX", u"", kCombo, 0, 38, 46, 118, 100},
    {3359, u"STATIC", u"Write", kLabel, 0, 4, 62, 40, 10},
    {3360, u"STATIC", u"Show:", kLabel, 0, 10, 75, 26, 10},
    {3361, u"COMBOBOX", u"", kCombo, 0, 38, 73, 118, 100},
    {3362, u"STATIC", u"Ask:", kLabel, 0, 10, 90, 26, 10},
    {3363, u"COMBOBOX", u"", kCombo, 0, 38, 88, 118, 100},
    {3364, u"STATIC", u"Listen", kLabel, 0, 4, 104, 40, 10},
    {3365, u"STATIC", u"Show:", kLabel, 0, 10, 117, 26, 10},
    {3366, u"COMBOBOX", u"", kCombo, 0, 38, 115, 118, 100},
    {3367, u"STATIC", u"Ask:", kLabel, 0, 10, 132, 26, 10},
    {3368, u"COMBOBOX", u"", kCombo, 0, 38, 130, 118, 100},
};

// Ranges: eight rows of start, show and ask; the first row starts with the
// unscored cards and has no start of its own.
#define SORVI_RANGE_ROW(n, y, ask)                                            \
  {3140 + (n), u"EDIT", u"", kEdit | ES_NUMBER, 0, 4, (y), 30, 13},          \
      {3184 + (n), u"STATIC", u"Show", kLabel, 0, 36, (y) + 2, 20, 10},      \
      {3150 + (n), u"COMBOBOX", u"", kCombo, 0, 56, (y), 44, 100},           \
      {3192 + (n), u"STATIC", u"Ask", kLabel, 0, 102, (y) + 2, 16, 10},      \
      {(ask), u"COMBOBOX", u"", kCombo, 0, 118, (y), 38, 100}
const DialogItemTemplate kRangesItems[] = {
    {3183, u"STATIC", u"Initial:", kLabel, 0, 4, 6, 30, 10},
    {3184, u"STATIC", u"Show", kLabel, 0, 36, 6, 20, 10},
    {3150, u"COMBOBOX", u"", kCombo, 0, 56, 4, 44, 100},
    {3192, u"STATIC", u"Ask", kLabel, 0, 102, 6, 16, 10},
    {3160, u"COMBOBOX", u"", kCombo, 0, 118, 4, 38, 100},
    SORVI_RANGE_ROW(1, 20, 3161),
    SORVI_RANGE_ROW(2, 36, 3162),
    SORVI_RANGE_ROW(3, 52, 3163),
    SORVI_RANGE_ROW(4, 68, 3134),
    SORVI_RANGE_ROW(5, 84, 3165),
    SORVI_RANGE_ROW(6, 100, 3166),
    SORVI_RANGE_ROW(7, 116, 3167),
};
#undef SORVI_RANGE_ROW

const DialogItemTemplate kProfilesItems[] = {
    {4086, u"LISTBOX", u"", kList, 0, 4, 4, 106, 104},
    {4081, u"BUTTON", u"New", kButton, 0, 114, 4, 42, 14},
    {4082, u"BUTTON", u"Duplicate", kButton, 0, 114, 21, 42, 14},
    {4083, u"BUTTON", u"Rename", kButton, 0, 114, 38, 42, 14},
    {4084, u"BUTTON", u"Delete", kButton, 0, 114, 55, 42, 14},
    {4085, u"BUTTON", u"Reset to Defaults", kButton | BS_MULTILINE, 0, 114, 72, 42, 22},
    {-1, u"STATIC", u"Move:", kLabel, 0, 4, 114, 24, 10},
    {4087, u"BUTTON", u"Up", kButton, 0, 30, 112, 36, 14},
    {4088, u"BUTTON", u"Down", kButton, 0, 70, 112, 36, 14},
};

const DialogItemTemplate kScorefilesItems[] = {
    {4096, u"LISTBOX", u"", kList, 0, 4, 4, 106, 104},
    {4091, u"BUTTON", u"New", kButton, 0, 114, 4, 42, 14},
    {4092, u"BUTTON", u"Duplicate", kButton, 0, 114, 21, 42, 14},
    {4093, u"BUTTON", u"Rename", kButton, 0, 114, 38, 42, 14},
    {4094, u"BUTTON", u"Delete", kButton, 0, 114, 55, 42, 14},
    {4095, u"BUTTON", u"Reset", kButton, 0, 114, 72, 42, 14},
    {-1, u"STATIC", u"Move:", kLabel, 0, 4, 114, 24, 10},
    {4097, u"BUTTON", u"Up", kButton, 0, 30, 112, 36, 14},
    {4098, u"BUTTON", u"Down", kButton, 0, 70, 112, 36, 14},
};

const DialogItemTemplate kNameItems[] = {
    {4171, u"STATIC", u"Enter new category name:", kLabel, 0, 4, 4, 140, 10},
    {4172, u"STATIC", u"Enter new profile name:", kLabel, 0, 4, 4, 140, 10},
    {4173, u"STATIC", u"Enter new scorefile name:", kLabel, 0, 4, 4, 140, 10},
    {4174, u"EDIT", u"", kEdit, 0, 4, 16, 140, 13},
    {4175, u"STATIC", u"Scorefile:", kLabel, 0, 4, 34, 40, 10},
    {4176, u"COMBOBOX", u"", kCombo, 0, 46, 32, 98, 80},
    {4177, u"BUTTON", u"Cancel", kButton, 0, 4, 50, 68, 14},
    {4178, u"BUTTON", u"Done", kButton | BS_DEFPUSHBUTTON, 0, 76, 50, 68, 14},
};

const DialogTemplate kTemplates[] = {
    Make(kFlashHubDialogId, u"Sorvi Flashcards", kFull, 160, 129, kHubItems),
    Make(kTestSetupPageId, u"Test Setup", kPage, 160, 120, kTestSetupItems),
    Make(kCategoriesPageId, u"Categories", kPage, 160, 120, kCategoriesItems),
    Make(kCardFilterPageId, u"Card Filter", kPage, 160, 120, kCardFilterItems),
    Make(kSessionFieldsDialogId, u"Fields", kFull, 160, 146, kFieldsItems),
    Make(kScoreRangesDialogId, u"Score Ranges", kFull, 160, 132, kRangesItems),
    Make(kProfilesDialogId, u"Manage Profiles", kFull, 160, 130, kProfilesItems),
    Make(kScorefilesDialogId, u"Manage Scorefiles", kFull, 160, 130, kScorefilesItems),
    Make(kListNameDialogId, u"Sorvi", WS_POPUP | WS_CAPTION | DS_MODALFRAME, 148, 68, kNameItems),
};

}  // namespace

void RegisterFlashSessionDialogs() {
  for (const DialogTemplate& t : kTemplates)
    RegisterResource(RT_DIALOG, static_cast<WORD>(t.id), &t, sizeof(DialogTemplate));
}
