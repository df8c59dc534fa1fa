#include "resources/input_dialogs.h"

#include <iterator>

#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/resources.h"

namespace {

constexpr const char16_t* kField = u"SorviFieldClass";
constexpr const char16_t* kTaphold = u"SorviTapholdClass";
constexpr const char16_t* kBox = u"SorviCaptureboxClass";
constexpr const char16_t* kGrid = u"SorviGridClass";
constexpr const char16_t* kSelector = u"SorviSelectorClass";

constexpr DWORD kShown = WS_VISIBLE;
constexpr DWORD kText = WS_VISIBLE | WS_BORDER | WS_TABSTOP;
constexpr DWORD kPush = BS_PUSHBUTTON | WS_VISIBLE | WS_TABSTOP;
constexpr DWORD kCheck = BS_AUTOCHECKBOX | WS_VISIBLE | WS_TABSTOP;
constexpr DWORD kLabel = SS_LEFT | WS_VISIBLE;
constexpr DWORD kList = CBS_DROPDOWNLIST | WS_VSCROLL | WS_VISIBLE | WS_TABSTOP;
constexpr DWORD kPage = WS_CHILD;

// Pages are 160 x 120 dialog units, the page area of the smallest screen.
const DialogItemTemplate kHandwritingItems[] = {
    {1401, kField, u"", kText, 0, 2, 2, 124, 28},
    {1402, kTaphold, u"", kShown, 0, 130, 2, 14, 13},
    {1403, kTaphold, u"", kShown, 0, 130, 16, 14, 13},
    {1404, kBox, u"", kShown, 0, 86, 32, 72, 66},
    {1405, kGrid, u"", kShown, 0, 2, 32, 82, 34},
    {1406, u"BUTTON", u"Recognize", kPush, 0, 2, 68, 82, 12},
    {1407, u"BUTTON", u"Undo", kPush, 0, 2, 82, 40, 12},
    {1408, u"BUTTON", u"Clear", kPush, 0, 44, 82, 40, 12},
    {1409, u"BUTTON", u"SC", kCheck, 0, 2, 100, 38, 12},
    {1410, u"BUTTON", u"TC", kCheck, 0, 42, 100, 38, 12},
    {1411, u"BUTTON", u"Rare", kCheck, 0, 82, 100, 38, 12},
};
// 1.0-style: the box and the candidates side by side, the buttons beneath.
const DialogItemTemplate kClassicHandwritingItems[] = {
    {1404, kBox, u"", kShown, 0, 62, 2, 96, 88},
    {1405, kGrid, u"", kShown, 0, 2, 2, 58, 88},
    {1406, u"BUTTON", u"Recognize", kPush, 0, 2, 94, 52, 16},
    {1407, u"BUTTON", u"Undo", kPush, 0, 56, 94, 50, 16},
    {1408, u"BUTTON", u"Clear", kPush, 0, 108, 94, 50, 16},
};
const DialogItemTemplate kClassicHandwritingLeftItems[] = {
    {1404, kBox, u"", kShown, 0, 2, 2, 96, 88},
    {1405, kGrid, u"", kShown, 0, 100, 2, 58, 88},
    {1406, u"BUTTON", u"Recognize", kPush, 0, 2, 94, 52, 16},
    {1407, u"BUTTON", u"Undo", kPush, 0, 56, 94, 50, 16},
    {1408, u"BUTTON", u"Clear", kPush, 0, 108, 94, 50, 16},
};
const DialogItemTemplate kRadicalItems[] = {
    {1421, kField, u"", kText, 0, 2, 2, 124, 28},
    {1422, kTaphold, u"", kShown, 0, 130, 2, 14, 13},
    {1423, kTaphold, u"", kShown, 0, 130, 16, 14, 13},
    {1427, u"STATIC", u"Radical:", kLabel, 0, 2, 34, 30, 10},
    {1424, kSelector, u"", kShown, 0, 34, 32, 20, 14},
    {1428, u"STATIC", u"Strokes:", kLabel, 0, 80, 34, 32, 10},
    {1425, u"COMBOBOX", u"", kList, 0, 114, 32, 44, 80},
    {1426, kGrid, u"", kShown | WS_VSCROLL, 0, 2, 48, 156, 56},
    {1429, u"BUTTON", u"Include chars not in dictionaries", kCheck, 0, 2, 106, 156, 12},
};
const DialogItemTemplate kClassicRadicalItems[] = {
    {1424, kSelector, u"", kShown, 0, 2, 2, 24, 14},
    {1425, u"COMBOBOX", u"", kList, 0, 110, 2, 48, 80},
    {1426, kGrid, u"", kShown | WS_VSCROLL, 0, 2, 20, 156, 98},
};
const DialogItemTemplate kKeyboardItems[] = {
    {1441, kField, u"", kText, 0, 2, 2, 124, 26},
    {1442, kTaphold, u"", kShown, 0, 130, 2, 14, 12},
    {1443, kTaphold, u"", kShown, 0, 130, 15, 14, 12},
    {1447, kGrid, u"", kShown, 0, 2, 30, 156, 74},
    {1449, u"COMBOBOX", u"", kList, 0, 80, 106, 78, 60},
};

// Laid out by FillEntryEditor over the whole screen.
const DialogItemTemplate kEntryEditorItems[] = {
    {2901, u"STATIC", u"Simp:", kLabel, 0, 2, 4, 24, 10},
    {2902, kField, u"", kText, 0, 28, 2, 130, 14},
    {2903, u"STATIC", u"Trad:", kLabel, 0, 2, 20, 24, 10},
    {2904, kField, u"", kText, 0, 28, 18, 130, 14},
    {2905, u"STATIC", u"Pron:", kLabel, 0, 2, 36, 24, 10},
    {2906, kField, u"", kText, 0, 28, 34, 130, 14},
    {2907, u"STATIC", u"Defn:", kLabel, 0, 2, 52, 24, 10},
    {2908, kField, u"", kText | WS_VSCROLL, 0, 28, 50, 130, 60},
    {2909, u"STATIC", u"Word:", kLabel, 0, 2, 4, 24, 10},
    {2910, kField, u"", kText, 0, 28, 2, 130, 14},
    {2911, u"STATIC", u"Defn:", kLabel, 0, 2, 20, 24, 10},
    {2912, kField, u"", kText | WS_VSCROLL, 0, 28, 18, 130, 92},
    {2913, kTaphold, u"", kShown, 0, 2, 114, 14, 13},
    {2914, kTaphold, u"", kShown, 0, 18, 114, 14, 13},
    {2919, u"COMBOBOX", u"", kList, 0, 34, 114, 124, 60},
    {2915, u"BUTTON", u"New", kPush, 0, 2, 130, 36, 14},
    {2918, u"BUTTON", u"Unlock", kPush, 0, 41, 130, 36, 14},
    {2916, u"BUTTON", u"Cancel", kPush, 0, 80, 130, 36, 14},
    {2917, u"BUTTON", u"Done", kPush, 0, 119, 130, 39, 14},
};

template <size_t N>
constexpr DialogTemplate Page(int id, const char16_t* caption, const DialogItemTemplate (&items)[N]) {
  return DialogTemplate{id, caption, kPage, 0, 0, 0, 160, 120, items, static_cast<int>(N)};
}

const DialogTemplate kTemplates[] = {
    Page(1400, u"Handwriting", kHandwritingItems),
    Page(1420, u"Radical", kRadicalItems),
    Page(1440, u"Keyboard", kKeyboardItems),
    Page(1461, u"Handwriting", kClassicHandwritingItems),
    Page(1462, u"Handwriting", kClassicHandwritingLeftItems),
    Page(1463, u"Radical", kClassicRadicalItems),
    DialogTemplate{2900, u"Add/Edit Entry", WS_POPUP, 0, 0, 0, 160, 148, kEntryEditorItems,
                   static_cast<int>(std::size(kEntryEditorItems))},
};

}  // namespace

void RegisterInputDialogs() {
  // As RegisterDialogTemplate would, without the window half of the platform.
  for (const DialogTemplate& t : kTemplates)
    RegisterResource(RT_DIALOG, static_cast<WORD>(t.id), &t, static_cast<DWORD>(sizeof t));
}
