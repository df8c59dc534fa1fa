// The character information sheet's pages, each 160 x 120 dialog units,
// the page area of the smallest screen (the same share of a 480 x 640
// screen at 192 dpi). The compounds page is laid out again by its
// procedure over whatever size the sheet gives it; the details and stroke
// pages are shown as their templates stand (the stroke box is made square
// inside its place).
#include "resources/char_info_dialogs.h"

#include <iterator>

#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/resources.h"

namespace {

constexpr const char16_t* kField = u"SorviFieldClass";
constexpr const char16_t* kTaphold = u"SorviTapholdClass";
constexpr const char16_t* kZoombox = u"SorviZoomboxClass";
constexpr const char16_t* kStrokeboxClass = u"SorviStrokeboxClass";
constexpr const char16_t* kSelector = u"SorviSelectorClass";
constexpr const char16_t* kList = u"SorviListClass";

constexpr DWORD kShown = WS_VISIBLE;
constexpr DWORD kValue = WS_VISIBLE | WS_BORDER;
constexpr DWORD kScrolled = WS_VISIBLE | WS_BORDER | WS_VSCROLL;
constexpr DWORD kPush = BS_PUSHBUTTON | WS_VISIBLE | WS_TABSTOP;
constexpr DWORD kCheck = BS_AUTOCHECKBOX | WS_VISIBLE | WS_TABSTOP;
constexpr DWORD kLabel = SS_LEFT | WS_VISIBLE | SS_NOPREFIX;
constexpr DWORD kCentred = SS_CENTER | WS_VISIBLE | SS_NOPREFIX;
constexpr DWORD kDropList = CBS_DROPDOWNLIST | WS_VSCROLL | WS_VISIBLE | WS_TABSTOP;
constexpr DWORD kPage = WS_CHILD;
constexpr short kButton = 14, kButtonHeight = 13;

// The character and its code on the left, the three slots beside it; all
// details take the place of both (the view buttons share one place).
const DialogItemTemplate kDetailsItems[] = {
    {kDetailZoombox, kZoombox, u"", kValue, 0, 2, 2, 50, 46},
    {kDetailCombo, u"COMBOBOX", u"", kDropList, 0, 56, 2, 102, 80},
    {kDetailValue, kField, u"", kValue, 0, 56, 16, 102, 18},
    {kDetailCombo + 2, u"COMBOBOX", u"", kDropList, 0, 56, 36, 102, 70},
    {kDetailValue + 2, kField, u"", kValue, 0, 56, 50, 102, 18},
    {kDetailCombo + 4, u"COMBOBOX", u"", kDropList, 0, 56, 70, 102, 36},
    {kDetailValue + 4, kField, u"", kValue, 0, 56, 84, 102, 18},
    {kAllDetailsField, kField, u"", kScrolled, 0, 2, 2, 156, 100},
    {kSelectedDetailsButton, u"BUTTON", u"Selected Details", kPush, 0, 2, 105, 72, kButtonHeight},
    {kAllDetailsButton, u"BUTTON", u"All Details", kPush, 0, 2, 105, 72, kButtonHeight},
    {kDetailCodeText, u"STATIC", u"", kCentred, 0, 76, 107, 42, 10},
    {kDetailRareCheck, u"BUTTON", u"Rare", kCheck, 0, 120, 105, 38, kButtonHeight},
};

const DialogItemTemplate kDetailsMissingItems[] = {
    {kDetailsMissingText, u"STATIC",
     u"Cannot find the Unihan character reference database file - please make sure you've installed it "
     u"correctly. (s2unihan.pdb)",
     kLabel, 0, 4, 4, 152, 80},
};

// The box with its buttons and progress beneath on the left; the entry,
// the radical, the speed and the options on the right.
const DialogItemTemplate kStrokeItems[] = {
    {kStrokebox, kStrokeboxClass, u"", kValue, 0, 2, 2, 84, 78},
    {kStrokeRestartButton, kTaphold, u"", kShown, 0, 2, 82, kButton, kButtonHeight},
    {kStrokeBackButton, kTaphold, u"", kShown, 0, 19, 82, kButton, kButtonHeight},
    {kStrokePlayButton, kTaphold, u"", kShown, 0, 36, 82, kButton, kButtonHeight},
    {kStrokeStepButton, kTaphold, u"", kShown, 0, 53, 82, kButton, kButtonHeight},
    {kStrokeShowStepButton, kTaphold, u"", kShown, 0, 70, 82, kButton, kButtonHeight},
    {kStrokeProgressText, u"STATIC", u"", kCentred, 0, 2, 98, 84, 10},
    {kStrokeEntryField, kField, u"", kScrolled, 0, 90, 2, 68, 34},
    {kStrokeRadicalLabel, u"STATIC", u"Radical:", kLabel, 0, 90, 41, 36, 10},
    {kStrokeRadicalSelector, kSelector, u"", kShown, 0, 128, 37, 24, 17},
    {kStrokeSpeedLabel, u"STATIC", u"Speed:", kLabel, 0, 90, 56, 68, 10},
    {kStrokeSpeedCombo, u"COMBOBOX", u"", kDropList, 0, 90, 66, 68, 50},
    {kStrokeOutlineCheck, u"BUTTON", u"Outline", kCheck, 0, 90, 82, 68, 12},
    {kStrokeFadeCheck, u"BUTTON", u"Fade", kCheck, 0, 90, 96, 68, 12},
};

const DialogItemTemplate kStrokeMissingItems[] = {
    {kStrokeMissingText, u"STATIC",
     u"Cannot find the stroke order database file - please make sure you've installed it correctly. "
     u"(s2stroke.pdb)",
     kLabel, 0, 4, 4, 152, 80},
};

// Placed again by the page over its size.
const DialogItemTemplate kCompoundsItems[] = {
    {kCompoundsStartLabel, u"STATIC", u"Words starting with this character:", kLabel, 0, 2, 2, 156, 9},
    {kCompoundsStartList, kList, u"", kScrolled, 0, 2, 12, 156, 38},
    {kCompoundsOtherLabel, u"STATIC", u"Other words containing this character:", kLabel, 0, 2, 52, 156, 9},
    {kCompoundsOtherList, kList, u"", kScrolled, 0, 2, 62, 156, 38},
    {kCompoundsDictButton, kTaphold, u"", kShown, 0, 2, 104, 20, kButtonHeight},
    {kPopupWordButton, u"BUTTON", u"Popup word", kPush, 0, 30, 104, 54, kButtonHeight},
    {kGoToWordButton, u"BUTTON", u"Go to word", kPush, 0, 96, 104, 54, kButtonHeight},
};

template <size_t N>
constexpr DialogTemplate Page(int id, const char16_t* caption, const DialogItemTemplate (&items)[N]) {
  return DialogTemplate{id, caption, kPage, 0, 0, 0, 160, 120, items, static_cast<int>(N)};
}

const DialogTemplate kTemplates[] = {
    Page(kCharDetailsDialog, u"Details", kDetailsItems),
    Page(kCharDetailsMissingDialog, u"Details", kDetailsMissingItems),
    Page(kStrokeOrderDialog, u"Stroke Order", kStrokeItems),
    Page(kStrokeOrderMissingDialog, u"Stroke Order", kStrokeMissingItems),
    Page(kCompoundsDialog, u"Compounds", kCompoundsItems),
};

}  // namespace

void RegisterCharInfoDialogs() {
  // As RegisterDialogTemplate would, without the window half of the platform.
  for (const DialogTemplate& t : kTemplates)
    RegisterResource(RT_DIALOG, static_cast<WORD>(t.id), &t, static_cast<DWORD>(sizeof t));
}
