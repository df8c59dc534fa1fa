// The dictionary management templates. Positions are dialog units on the
// page of the smallest screen (160 units wide); the full-screen ones are
// sized to the screen by the shell, and Choose Color and the About box fit
// their large control to it at run time.
#include "resources/dict_dialogs.h"

#include <iterator>

#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/resources.h"

namespace {

constexpr DWORD kShown = WS_VISIBLE;
constexpr DWORD kCheck = BS_AUTOCHECKBOX | WS_TABSTOP | kShown;
constexpr DWORD kButton = BS_PUSHBUTTON | WS_TABSTOP | kShown;
constexpr DWORD kCombo = CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP | kShown;
constexpr DWORD kLabel = SS_LEFT | SS_NOPREFIX | kShown;
constexpr DWORD kEdit = ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | kShown;
constexpr const WCHAR* kTaphold = u"SorviTapholdClass";
constexpr const WCHAR* kField = u"SorviFieldClass";
constexpr const WCHAR* kPicker = u"SorviColorPickerClass";

// Labels carry ids of their own so that a test or a layout can find them.
const DialogItemTemplate kManageItems[] = {
    {kManageDictsList, u"COMBOBOX", u"", kCombo, 0, 4, 3, 152, 70},
    {kManageDictsItems, u"LISTBOX", u"", LBS_NOTIFY | WS_VSCROLL | WS_BORDER | WS_TABSTOP | kShown, 0, 4, 18, 112, 44},
    {kManageDictsUp, u"BUTTON", u"Up", kButton, 0, 120, 18, 36, 14},
    {kManageDictsDown, u"BUTTON", u"Down", kButton, 0, 120, 35, 36, 14},
    {kManageDictsMenu, u"BUTTON", u"Show in menu", kCheck, 0, 4, 66, 74, 10},
    {kManageDictsToolbar, u"BUTTON", u"Use in toolbar", kCheck, 0, 82, 66, 74, 10},
    {kManageDictsSearch, u"BUTTON", u"Use in search", kCheck, 0, 4, 78, 74, 10},
    {kManageDictsReader, u"BUTTON", u"Use in reader", kCheck, 0, 82, 78, 74, 10},
    // It qualifies "Use in search", so it sits below it.
    {kManageDictsFallback, u"BUTTON", u"(only as fallback)", kCheck, 0, 14, 90, 100, 10},
    {4160, u"STATIC", u"Abbreviation:", kLabel, 0, 4, 106, 50, 10},
    {kManageDictsAbbreviation, u"EDIT", u"", kEdit, 0, 56, 104, 24, 13},
    {4161, u"STATIC", u"Icon color:", kLabel, 0, 86, 106, 44, 10},
    {kManageDictsIcon, kTaphold, u"", kShown, 0, 132, 102, 18, 17},
    {kManageDictsReset, u"BUTTON", u"Reset", kButton, 0, 4, 122, 92, 14},
    {kManageDictsRemove, u"BUTTON", u"Remove Placeholder", kButton, 0, 4, 122, 92, 14},
    {kManageDictsConfigure, u"BUTTON", u"Configure...", kButton, 0, 100, 122, 56, 14},
    {kManageDictsCreate, u"BUTTON", u"Create New...", kButton, 0, 4, 139, 92, 14},
};

// The prompt has room for a second line, which it takes on small screens.
const DialogItemTemplate kNewDictItems[] = {
    {7505, u"STATIC", u"Enter a name for your new dictionary:", kLabel, 0, 4, 4, 140, 19},
    {kNewDictName, u"EDIT", u"", kEdit, 0, 4, 24, 140, 13},
    {7506, u"STATIC", u"Language:", kLabel, 0, 4, 43, 40, 10},
    {kNewDictLanguage, u"COMBOBOX", u"", kCombo, 0, 46, 41, 98, 50},
    {kNewDictCancel, u"BUTTON", u"Cancel", kButton, 0, 4, 59, 68, 14},
    {kNewDictCreate, u"BUTTON", u"Create", kButton | BS_DEFPUSHBUTTON, 0, 76, 59, 68, 14},
};

const DialogItemTemplate kConfigureItems[] = {
    {7580, u"STATIC", u"Short name:", kLabel, 0, 4, 6, 48, 10},
    {kConfigureShortName, u"EDIT", u"", kEdit, 0, 54, 4, 102, 13},
    {7581, u"STATIC", u"Menu name:", kLabel, 0, 4, 22, 48, 10},
    {kConfigureMenuName, u"EDIT", u"", kEdit, 0, 54, 20, 102, 13},
    {7582, u"STATIC", u"Full name:", kLabel, 0, 4, 38, 48, 10},
    {kConfigureFullName, u"EDIT", u"", kEdit, 0, 54, 36, 102, 13},
    {7583, u"STATIC", u"Copyright:", kLabel, 0, 4, 54, 48, 10},
    {kConfigureCopyright, u"EDIT", u"", kEdit, 0, 54, 52, 102, 13},
    {7584, u"STATIC", u"Created:", kLabel, 0, 4, 72, 48, 10},
    {kConfigureCreated, u"STATIC", u"", kLabel, 0, 54, 72, 102, 10},
    {7585, u"STATIC", u"Number of entries:", kLabel, 0, 4, 86, 76, 10},
    {kConfigureEntryCount, u"STATIC", u"", kLabel, 0, 82, 86, 74, 10},
    {kConfigureImport, u"BUTTON", u"Import...", kButton, 0, 4, 104, 48, 14},
    {kConfigureExport, u"BUTTON", u"Export...", kButton, 0, 56, 104, 48, 14},
    {kConfigureUpgrade, u"BUTTON", u"Upgrade", kButton, 0, 108, 104, 48, 14},
    {kConfigureLock, u"BUTTON", u"Lock", kButton, 0, 4, 122, 48, 14},
    {kConfigureUnlock, u"BUTTON", u"Unlock", kButton, 0, 4, 122, 48, 14},
};

const DialogItemTemplate kChooseColorItems[] = {
    {kChooseColorPicker, kPicker, u"", kShown, 0, 4, 4, 152, 128},
};

const DialogItemTemplate kAboutItems[] = {
    {kAboutName, u"STATIC", u"Sorvi", SS_CENTER | SS_NOPREFIX | kShown, 0, 4, 4, 152, 10},
    {kAboutVersion, u"STATIC", u"", SS_CENTER | SS_NOPREFIX | kShown, 0, 4, 15, 152, 10},
    {kAboutWhat, u"STATIC", u"A Chinese-English and English-Chinese dictionary with flashcards.",
     SS_CENTER | SS_NOPREFIX | kShown, 0, 4, 26, 152, 20},
    {kAboutCredits, kField, u"", WS_BORDER | WS_VSCROLL | kShown, 0, 4, 48, 152, 84},
};

// Full-screen dialogs have no caption: the task bar above names them.
constexpr DWORD kFullScreen = WS_POPUP;
constexpr DWORD kSmall = WS_POPUP | WS_CAPTION | DS_CENTER | DS_MODALFRAME;

template <size_t N>
constexpr int Count(const DialogItemTemplate (&)[N]) {
  return static_cast<int>(N);
}

const DialogTemplate kTemplates[] = {
    {kManageDictsDialog, u"Manage Dictionaries", kFullScreen, 0, 0, 0, 160, 156, kManageItems, Count(kManageItems)},
    {kNewDictDialog, u"Sorvi", kSmall, 0, 0, 0, 148, 77, kNewDictItems, Count(kNewDictItems)},
    {kConfigureDictDialog, u"Configure Dictionary", kFullScreen, 0, 0, 0, 160, 140, kConfigureItems,
     Count(kConfigureItems)},
    {kChooseColorDialog, u"Choose Color", kFullScreen, 0, 0, 0, 160, 136, kChooseColorItems, Count(kChooseColorItems)},
    {kAboutDialog, u"About Sorvi", kFullScreen, 0, 0, 0, 160, 136, kAboutItems, Count(kAboutItems)},
};

}  // namespace

void RegisterDictDialogs() {
  // As the dialog manager's RegisterDialogTemplate does: the resources stay
  // below the window half of the platform, which the engine never links.
  for (const DialogTemplate& t : kTemplates)
    RegisterResource(RT_DIALOG, static_cast<WORD>(t.id), &t, sizeof(DialogTemplate));
}
