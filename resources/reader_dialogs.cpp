#include "resources/reader_dialogs.h"

#include <iterator>

#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/resources.h"

namespace {

constexpr DWORD kShown = WS_VISIBLE;
constexpr DWORD kCheck = BS_AUTOCHECKBOX | WS_TABSTOP | kShown;
constexpr DWORD kButton = BS_PUSHBUTTON | WS_TABSTOP | kShown;
constexpr DWORD kCombo = CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP | kShown;
constexpr DWORD kLabel = SS_LEFT | kShown;
constexpr DWORD kEdit = ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | kShown;
constexpr DWORD kTaphold = kShown;
constexpr const WCHAR* kField = u"SorviFieldClass";
constexpr const WCHAR* kTapholdClass = u"SorviTapholdClass";

// The start dialog: the source, then what each source needs (the file and
// its encoding, or the list of documents in the same place), the display
// options, the two font sizes and the buttons.
const DialogItemTemplate kStartItems[] = {
    {1501, u"COMBOBOX", u"", kCombo, 0, 4, 3, 152, 70},
    {1502, u"LISTBOX", u"", LBS_NOTIFY | WS_VSCROLL | WS_BORDER | WS_TABSTOP, 0, 4, 18, 152, 44},
    {1503, u"BUTTON", u"Choose File...", kButton, 0, 4, 18, 62, 13},
    {1504, u"STATIC", u"", kLabel | SS_LEFTNOWORDWRAP, 0, 70, 20, 86, 10},
    {1505, u"STATIC", u"Text Encoding:", kLabel, 0, 4, 36, 60, 10},
    {1506, u"COMBOBOX", u"", kCombo, 0, 66, 34, 90, 70},
    {1507, u"BUTTON", u"Show highlight bar", kCheck, 0, 4, 52, 152, 10},
    {1509, u"BUTTON", u"Magnify", kCheck, 0, 14, 63, 142, 10},
    {1508, u"BUTTON", u"Show definition in popup window", kCheck, 0, 4, 74, 152, 10},
    {1514, u"BUTTON", u"Hardware page scroll", kCheck, 0, 4, 85, 100, 10},
    {1515, u"BUTTON", u"(only)", kCheck, 0, 108, 85, 48, 10},
    {1516, u"STATIC", u"Doc Font:", kLabel, 0, 4, 101, 36, 10},
    {1510, u"COMBOBOX", u"", kCombo, 0, 40, 99, 36, 80},
    {1517, u"STATIC", u"Defn Font:", kLabel, 0, 80, 101, 40, 10},
    {1511, u"COMBOBOX", u"", kCombo, 0, 120, 99, 36, 80},
    {1512, u"BUTTON", u"Cancel", kButton, 0, 4, 116, 72, 15},
    {1513, u"BUTTON", u"Start", kButton | BS_DEFPUSHBUTTON, 0, 84, 116, 72, 15},
};

const DialogItemTemplate kJumpItems[] = {
    {1530, u"STATIC", u"Percent:", kLabel, 0, 4, 6, 44, 10},
    {1521, u"EDIT", u"", kEdit | ES_NUMBER, 0, 50, 4, 60, 13},
    {1522, u"BUTTON", u"Go", kButton, 0, 114, 4, 30, 13},
    {1531, u"STATIC", u"Character:", kLabel, 0, 4, 23, 44, 10},
    {1523, u"EDIT", u"", kEdit | ES_NUMBER, 0, 50, 21, 60, 13},
    {1524, u"BUTTON", u"Go", kButton, 0, 114, 21, 30, 13},
    {1532, u"STATIC", u"Bookmark:", kLabel, 0, 4, 40, 44, 10},
    {1525, u"COMBOBOX", u"", kCombo, 0, 50, 38, 60, 70},
    {1526, u"BUTTON", u"Go", kButton, 0, 114, 38, 30, 13},
    {1527, u"BUTTON", u"Start", kButton, 0, 4, 58, 44, 14},
    {1528, u"BUTTON", u"End", kButton, 0, 52, 58, 44, 14},
    {1529, u"BUTTON", u"Cancel", kButton, 0, 100, 58, 44, 14},
};

const DialogItemTemplate kNewBookmarkItems[] = {
    {1805, u"STATIC", u"Name:", kLabel, 0, 4, 6, 36, 10},
    {1801, u"EDIT", u"", kEdit, 0, 42, 4, 102, 13},
    {1806, u"STATIC", u"Replace:", kLabel, 0, 4, 23, 36, 10},
    {1802, u"COMBOBOX", u"", kCombo, 0, 42, 21, 102, 70},
    {1803, u"BUTTON", u"Cancel", kButton, 0, 4, 40, 68, 14},
    {1804, u"BUTTON", u"Create", kButton | BS_DEFPUSHBUTTON, 0, 76, 40, 68, 14},
};

const DialogItemTemplate kManageItems[] = {
    {1821, u"LISTBOX", u"", LBS_NOTIFY | WS_VSCROLL | WS_BORDER | WS_TABSTOP | kShown, 0, 4, 4, 152, 110},
    {1822, u"BUTTON", u"Up", kButton, 0, 4, 118, 36, 14},
    {1823, u"BUTTON", u"Down", kButton, 0, 42, 118, 36, 14},
    {1824, u"BUTTON", u"Delete", kButton, 0, 80, 118, 36, 14},
    {1825, u"BUTTON", u"Done", kButton, 0, 118, 118, 38, 14},
};

// The popup's fields and buttons; the reader places them by the popup's
// size when it opens.
const DialogItemTemplate kPopupItems[] = {
    {1841, kTapholdClass, u"", kTaphold, 0, 2, 2, 16, 16},
    {1842, kTapholdClass, u"", kTaphold, 0, 19, 2, 16, 16},
    {1843, kField, u"", kShown | WS_BORDER, 0, 36, 2, 80, 16},
    {1844, kTapholdClass, u"", kTaphold, 0, 117, 2, 16, 16},
    {1845, kTapholdClass, u"", kTaphold, 0, 134, 2, 16, 16},
    {1846, kField, u"", kShown | WS_BORDER | WS_VSCROLL, 0, 2, 20, 148, 60},
    {1847, kTapholdClass, u"", kTaphold, 0, 2, 82, 16, 16},
    {1848, kTapholdClass, u"", kTaphold, 0, 19, 82, 16, 16},
    {1849, kTapholdClass, u"", kTaphold, 0, 36, 82, 16, 16},
    {1850, kTapholdClass, u"", kTaphold, 0, 53, 82, 16, 16},
    {1851, kTapholdClass, u"", kTaphold, 0, 70, 82, 16, 16},
    {1852, u"BUTTON", u"Done", kButton, 0, 110, 83, 40, 14},
};

constexpr DWORD kFullScreen = WS_POPUP | WS_CAPTION;
constexpr DWORD kSmall = WS_POPUP | WS_CAPTION | DS_CENTER | DS_MODALFRAME;

const DialogTemplate kTemplates[] = {
    {1500, u"Sorvi Reader", kFullScreen, 0, 0, 0, 160, 136, kStartItems, static_cast<int>(std::size(kStartItems))},
    {1520, u"Jump To", kSmall, 0, 0, 0, 148, 76, kJumpItems, static_cast<int>(std::size(kJumpItems))},
    {1540, u"Sorvi Reader", WS_POPUP, 0, 0, 0, 160, 180, nullptr, 0},
    {1800, u"New Bookmark", kSmall, 0, 0, 0, 148, 58, kNewBookmarkItems, static_cast<int>(std::size(kNewBookmarkItems))},
    {1820, u"Manage Bookmarks", kFullScreen, 0, 0, 0, 160, 136, kManageItems, static_cast<int>(std::size(kManageItems))},
    {1840, u"Definition", WS_POPUP | WS_CAPTION | WS_BORDER, 0, 4, 60, 152, 100, kPopupItems,
     static_cast<int>(std::size(kPopupItems))},
};

}  // namespace

void RegisterReaderDialogs() {
  // As the dialog manager's RegisterDialogTemplate does: the resources stay
  // below the window half of the platform, which the engine never links.
  for (const DialogTemplate& t : kTemplates)
    RegisterResource(RT_DIALOG, static_cast<WORD>(t.id), &t, sizeof(DialogTemplate));
}
