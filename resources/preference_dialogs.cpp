#include "resources/preference_dialogs.h"

#include <iterator>

#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/resources.h"

namespace {

constexpr DWORD kShown = WS_VISIBLE;
constexpr DWORD kCheck = BS_AUTOCHECKBOX | WS_TABSTOP | kShown;
// A check box whose label takes two lines.
constexpr DWORD kCheck2 = kCheck | BS_MULTILINE;
constexpr DWORD kButton = BS_PUSHBUTTON | WS_TABSTOP | kShown;
constexpr DWORD kCombo = CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP | kShown;
constexpr DWORD kLabel = SS_LEFT | kShown;
// A colour face: the panel paints it in its colour; a tap opens the colour
// dialog.
constexpr DWORD kFace = SS_CENTER | SS_CENTERIMAGE | SS_NOTIFY | WS_BORDER | kShown;
constexpr DWORD kRule = SS_GRAYRECT | kShown;

// Every panel ends in the same row: a rule, then the "GO TO PANEL" combo.
#define GO_TO_ROW(id)                                            \
  {-1, u"STATIC", u"", kRule, 0, 0, 145, 160, 1},                \
      {-1, u"STATIC", u"GO TO PANEL:", kLabel, 0, 4, 151, 58, 10}, \
      {id, u"COMBOBOX", u"", kCombo, 0, 64, 149, 92, 120}

// Labels that take their line to themselves stand above their combo box,
// indented under them.
const DialogItemTemplate kDisplayItems[] = {
    {-1, u"STATIC", u"Headword display mode:", kLabel, 0, 4, 4, 152, 10},
    {7251, u"COMBOBOX", u"", kCombo, 0, 12, 14, 84, 80},
    {-1, u"STATIC", u"Mandarin pronunciation:", kLabel, 0, 4, 30, 152, 10},
    {7256, u"COMBOBOX", u"", kCombo, 0, 12, 40, 94, 80},
    {7268, u"BUTTON", u"Head / pron / defn on separate lines", kCheck, 0, 4, 56, 152, 10},
    {-1, u"STATIC", u"Dict name:", kLabel, 0, 4, 70, 152, 10},
    {7008, u"BUTTON", u"Append to definition", kCheck, 0, 12, 81, 144, 10},
    {7009, u"BUTTON", u"Flash when changed", kCheck, 0, 12, 92, 144, 10},
    GO_TO_ROW(kDisplayGoTo),
};

const DialogItemTemplate kFontsItems[] = {
    {-1, u"STATIC", u"Font rendering mode:", kLabel, 0, 4, 6, 88, 10},
    {7343, u"COMBOBOX", u"", kCombo, 0, 94, 4, 62, 80},
    {-1, u"STATIC", u"Definition font size:", kLabel, 0, 4, 22, 100, 10},
    {7252, u"COMBOBOX", u"", kCombo, 0, 110, 20, 46, 100},
    {-1, u"STATIC", u"Entry List font size:", kLabel, 0, 4, 38, 100, 10},
    {7253, u"COMBOBOX", u"", kCombo, 0, 110, 36, 46, 100},
    {-1, u"STATIC", u"Headword font size:", kLabel, 0, 4, 54, 100, 10},
    {7254, u"COMBOBOX", u"", kCombo, 0, 110, 52, 46, 100},
    {-1, u"STATIC", u"Magnified headword length limit:", kLabel, 0, 4, 68, 100, 20},
    {7271, u"COMBOBOX", u"", kCombo, 0, 110, 71, 46, 100},
    {-1, u"STATIC", u"Zoom font size:", kLabel, 0, 4, 92, 100, 10},
    {7255, u"COMBOBOX", u"", kCombo, 0, 110, 90, 46, 100},
    GO_TO_ROW(kFontsGoTo),
};

const DialogItemTemplate kQueryItems[] = {
    {-1, u"STATIC", u"Language auto-detect:", kLabel, 0, 4, 6, 88, 10},
    {7041, u"COMBOBOX", u"", kCombo, 0, 94, 4, 62, 80},
    {-1, u"STATIC", u"Match search length:", kLabel, 0, 4, 20, 152, 10},
    {7028, u"COMBOBOX", u"", kCombo, 0, 12, 30, 84, 80},
    {7042, u"BUTTON", u"Clear Input Field on lang switch", kCheck, 0, 4, 46, 152, 10},
    {7023, u"BUTTON", u"Don't auto-search on backspace", kCheck, 0, 4, 57, 152, 10},
    {-1, u"STATIC", u"Pinyin:", kLabel, 0, 4, 70, 152, 10},
    {7043, u"BUTTON", u"Match length", kCheck, 0, 12, 81, 64, 10},
    {7049, u"BUTTON", u"Strict syll splits", kCheck, 0, 78, 81, 78, 10},
    {-1, u"STATIC", u"Single-char wildcard:", kLabel, 0, 4, 98, 88, 10},
    {7045, u"COMBOBOX", u"", kCombo, 0, 94, 96, 30, 100},
    {-1, u"STATIC", u"Multi:", kLabel, 0, 4, 113, 88, 10},
    {7046, u"COMBOBOX", u"", kCombo, 0, 94, 111, 30, 100},
    {-1, u"STATIC", u"Full-text search prefix:", kLabel, 0, 4, 128, 88, 10},
    {7047, u"COMBOBOX", u"", kCombo, 0, 94, 126, 30, 100},
    {7048, u"BUTTON", u"Lock", kCheck, 0, 126, 127, 30, 10},
    GO_TO_ROW(kQueryGoTo),
};

const DialogItemTemplate kResultsItems[] = {
    {-1, u"STATIC", u"Delay before search:", kLabel, 0, 4, 6, 82, 10},
    {7021, u"COMBOBOX", u"", kCombo, 0, 86, 4, 70, 110},
    {-1, u"STATIC", u"Sort results by:", kLabel, 0, 4, 21, 80, 10},
    {7024, u"COMBOBOX", u"", kCombo, 0, 86, 19, 70, 80},
    {-1, u"STATIC", u"Search dicts:", kLabel, 0, 4, 36, 80, 10},
    {7025, u"COMBOBOX", u"", kCombo, 0, 86, 34, 70, 80},
    {7033, u"BUTTON", u"Partial OK", kCheck, 0, 4, 50, 152, 10},
    {7026, u"BUTTON", u"1-char results for 1-char search", kCheck, 0, 4, 61, 152, 10},
    {7030, u"BUTTON", u"Chinese results always in list mode", kCheck, 0, 4, 72, 152, 10},
    {-1, u"STATIC", u"Integrate full-text in:", kLabel, 0, 4, 85, 152, 10},
    {7031, u"BUTTON", u"Eng-Chn", kCheck, 0, 12, 96, 60, 10},
    {7032, u"BUTTON", u"Chn-Eng", kCheck, 0, 76, 96, 60, 10},
    {7034, u"BUTTON", u"Sort full by relevance", kCheck, 0, 4, 109, 152, 10},
    {7029, u"BUTTON", u"Open list on search", kCheck, 0, 4, 120, 152, 10},
    GO_TO_ROW(kResultsGoTo),
};

const DialogItemTemplate kInputItems[] = {
    {-1, u"STATIC", u"Input layout:", kLabel, 0, 4, 5, 52, 10},
    {7289, u"BUTTON", u"1.0-style", kCheck, 0, 58, 4, 98, 10},
    {7070, u"BUTTON", u"Left-handed", kCheck, 0, 4, 16, 152, 10},
    {7281, u"BUTTON", u"Clear Input Field before new input", kCheck, 0, 4, 27, 152, 10},
    {-1, u"STATIC", u"HWR auto-rec after:", kLabel, 0, 4, 42, 80, 10},
    {7282, u"COMBOBOX", u"", kCombo, 0, 86, 40, 70, 110},
    {7283, u"BUTTON", u"Auto-enter best HWR match", kCheck, 0, 4, 56, 152, 10},
    {7285, u"BUTTON", u"Disable fullscreen after input", kCheck, 0, 4, 67, 152, 10},
    {7290, u"BUTTON", u"Attempt to disable TouchFlo in fullscreen", kCheck2, 0, 4, 78, 152, 18},
    {7291, u"BUTTON", u"Filter radical results by character set", kCheck, 0, 4, 97, 152, 10},
    GO_TO_ROW(kInputGoTo),
};

const DialogItemTemplate kLayoutItems[] = {
    {-1, u"STATIC", u"Input mode:", kLabel, 0, 4, 6, 84, 10},
    {7284, u"COMBOBOX", u"", kCombo, 0, 90, 4, 66, 80},
    {7076, u"BUTTON", u"Fullscreen handwriting palette", kCheck, 0, 4, 19, 152, 10},
    {-1, u"STATIC", u"Input palette location:", kLabel, 0, 4, 34, 84, 10},
    {7061, u"COMBOBOX", u"", kCombo, 0, 90, 32, 66, 80},
    {-1, u"STATIC", u"Entry List location:", kLabel, 0, 4, 49, 84, 10},
    {7062, u"COMBOBOX", u"", kCombo, 0, 90, 47, 66, 80},
    {-1, u"STATIC", u"Hide:", kLabel, 0, 4, 64, 22, 10},
    {7063, u"COMBOBOX", u"", kCombo, 0, 28, 62, 54, 80},
    {-1, u"STATIC", u"on small screen", kLabel, 0, 86, 64, 70, 10},
    {7064, u"BUTTON", u"Change layout in landscape mode:", kCheck, 0, 4, 78, 152, 10},
    {-1, u"STATIC", u"Input:", kLabel, 0, 12, 93, 40, 10},
    {7065, u"COMBOBOX", u"", kCombo, 0, 54, 91, 62, 80},
    {-1, u"STATIC", u"List:", kLabel, 0, 12, 108, 40, 10},
    {7066, u"COMBOBOX", u"", kCombo, 0, 54, 106, 62, 80},
    GO_TO_ROW(kLayoutGoTo),
};

const DialogItemTemplate kToolbarItems[] = {
    {7007, u"BUTTON", u"Don't use Chinese character icons", kCheck, 0, 4, 4, 152, 10},
    {7069, u"BUTTON", u"Left-handed search bar layout", kCheck, 0, 4, 15, 152, 10},
    {-1, u"STATIC", u"Command Bar:", kLabel, 0, 4, 31, 62, 10},
    {7082, u"COMBOBOX", u"", kCombo, 0, 66, 29, 48, 110},
    {7083, u"BUTTON", u"Setup...", kButton, 0, 118, 29, 38, 12},
    {-1, u"STATIC", u"Search Bar:", kLabel, 0, 4, 46, 62, 10},
    {7084, u"COMBOBOX", u"", kCombo, 0, 66, 44, 48, 110},
    {7085, u"BUTTON", u"Setup...", kButton, 0, 118, 44, 38, 12},
    {7086, u"BUTTON", u"Change buttons in landscape mode:", kCheck, 0, 4, 61, 152, 10},
    {-1, u"STATIC", u"Command Bar:", kLabel, 0, 4, 76, 62, 10},
    {7087, u"COMBOBOX", u"", kCombo, 0, 66, 74, 48, 110},
    {7088, u"BUTTON", u"Setup...", kButton, 0, 118, 74, 38, 12},
    {-1, u"STATIC", u"Search Bar:", kLabel, 0, 4, 91, 62, 10},
    {7089, u"COMBOBOX", u"", kCombo, 0, 66, 89, 48, 110},
    {7090, u"BUTTON", u"Setup...", kButton, 0, 118, 89, 38, 12},
    GO_TO_ROW(kToolbarGoTo),
};

const DialogItemTemplate kButtonActionsItems[] = {
    {-1, u"STATIC", u"Up/down nav button action:", kLabel, 0, 4, 4, 152, 10},
    {7102, u"COMBOBOX", u"", kCombo, 0, 12, 14, 100, 80},
    {-1, u"STATIC", u"Left/right nav button action:", kLabel, 0, 4, 31, 152, 10},
    {7101, u"COMBOBOX", u"", kCombo, 0, 12, 41, 100, 80},
    {-1, u"STATIC", u"Center nav button action:", kLabel, 0, 4, 58, 152, 10},
    {7103, u"COMBOBOX", u"", kCombo, 0, 12, 68, 100, 120},
    {7104, u"BUTTON", u"Other button actions...", kButton, 0, 4, 88, 100, 13},
    GO_TO_ROW(kButtonActionsGoTo),
};

const DialogItemTemplate kStylusActionsItems[] = {
    {-1, u"STATIC", u"Tap char action:", kLabel, 0, 4, 6, 66, 10},
    {7121, u"COMBOBOX", u"", kCombo, 0, 72, 4, 84, 80},
    {-1, u"STATIC", u"Sel text action:", kLabel, 0, 4, 21, 66, 10},
    {7122, u"COMBOBOX", u"", kCombo, 0, 72, 19, 84, 100},
    {-1, u"STATIC", u"Tap sel action:", kLabel, 0, 4, 36, 66, 10},
    {7123, u"COMBOBOX", u"", kCombo, 0, 72, 34, 84, 100},
    {-1, u"STATIC", u"Tap-hold action:", kLabel, 0, 4, 51, 66, 10},
    {7124, u"COMBOBOX", u"", kCombo, 0, 72, 49, 84, 100},
    {-1, u"STATIC", u"Link tap action:", kLabel, 0, 4, 66, 66, 10},
    {7125, u"COMBOBOX", u"", kCombo, 0, 72, 64, 84, 80},
    {-1, u"STATIC", u"List tap action:", kLabel, 0, 4, 81, 66, 10},
    {7126, u"COMBOBOX", u"", kCombo, 0, 72, 79, 84, 80},
    {7127, u"BUTTON", u"(only when double-tapped)", kCheck, 0, 12, 94, 144, 10},
    GO_TO_ROW(kStylusActionsGoTo),
};

const DialogItemTemplate kFlashcardsItems[] = {
    {-1, u"STATIC", u"Duplicate cards:", kLabel, 0, 4, 6, 66, 10},
    {7301, u"COMBOBOX", u"", kCombo, 0, 72, 4, 62, 80},
    {7302, u"BUTTON", u"Alert on new card add", kCheck, 0, 4, 19, 152, 10},
    {7313, u"BUTTON", u"(w/ cat name)", kCheck, 0, 12, 30, 144, 10},
    {7307, u"BUTTON", u"Buttons...", kButton, 0, 4, 44, 60, 13},
    {7309, u"BUTTON", u"Pop lists only show top-level categories", kCheck2, 0, 4, 61, 152, 18},
    {7310, u"BUTTON", u"Prompt before deleting cards", kCheck, 0, 4, 80, 152, 10},
    {7071, u"BUTTON", u"Left-handed flashcard interface", kCheck, 0, 4, 91, 152, 10},
    {7072, u"BUTTON", u"Allow edits during sessions", kCheck, 0, 4, 102, 152, 10},
    {kUpgradeDbButton, u"BUTTON", u"Upgrade DB", kButton, 0, 4, 118, 60, 13},
    {kUpgradeStatusText, u"STATIC", u"", kLabel, 0, 70, 120, 20, 10},
    GO_TO_ROW(kFlashcardsGoTo),
};

const DialogItemTemplate kExternalItems[] = {
    {-1, u"STATIC", u"Zuzezur Avizod:", kLabel, 0, 4, 4, 152, 10},
    {7354, u"BUTTON", u"on program activate", kCheck, 0, 12, 15, 144, 10},
    {7351, u"BUTTON", u"from taskbar icon", kCheck, 0, 12, 26, 144, 10},
    {7348, u"BUTTON", u"Include edit box in Zuzezur Avizod window", kCheck2, 0, 4, 39, 152, 18},
    {7342, u"BUTTON", u"Look up clipboard on non-IA activate", kCheck, 0, 4, 58, 152, 10},
    {-1, u"STATIC", u"Use reader if clipboard larger than:", kLabel, 0, 4, 72, 152, 10},
    {7355, u"COMBOBOX", u"", kCombo, 0, 12, 82, 50, 110},
    {7356, u"BUTTON", u"Search for new files on program activate", kCheck2, 0, 4, 98, 152, 18},
    {7360, u"BUTTON", u"Don't hide menu bars in flash / reader", kCheck2, 0, 4, 117, 152, 18},
    GO_TO_ROW(kExternalGoTo),
};

const DialogItemTemplate kMiscItems[] = {
    {-1, u"STATIC", u"Tone color:", kLabel, 0, 4, 5, 46, 10},
    {7258, u"BUTTON", u"Definition", kCheck, 0, 52, 4, 52, 10},
    {7259, u"BUTTON", u"List", kCheck, 0, 108, 4, 40, 10},
    {7260, u"STATIC", u"1", kFace, 0, 12, 17, 22, 12},
    {7261, u"STATIC", u"2", kFace, 0, 40, 17, 22, 12},
    {7262, u"STATIC", u"3", kFace, 0, 68, 17, 22, 12},
    {7263, u"STATIC", u"4", kFace, 0, 96, 17, 22, 12},
    {7264, u"STATIC", u"5", kFace, 0, 124, 17, 22, 12},
    {-1, u"STATIC", u"Audio", kLabel, 0, 4, 34, 152, 10},
    {-1, u"STATIC", u"file set:", kLabel, 0, 12, 47, 60, 10},
    {7010, u"COMBOBOX", u"", kCombo, 0, 74, 45, 64, 80},
    {-1, u"STATIC", u"Audio volume:", kLabel, 0, 12, 62, 60, 10},
    {7014, u"COMBOBOX", u"", kCombo, 0, 74, 60, 34, 110},
    {7011, u"BUTTON", u"Skip if no recording", kCheck, 0, 12, 75, 144, 10},
    {7015, u"BUTTON", u"Sandhi transform", kCheck, 0, 12, 86, 144, 10},
    {kResetPrefsButton, u"BUTTON", u"Reset all prefs to defaults", kButton, 0, 4, 100, 152, 13},
    {kClearRecentButton, u"BUTTON", u"Clear all recent search data", kButton, 0, 4, 115, 152, 13},
    {kCompactButton, u"BUTTON", u"Compact flash / user databases", kButton, 0, 4, 130, 152, 13},
    GO_TO_ROW(kMiscGoTo),
};

#undef GO_TO_ROW

// The tool-bar buttons' sub-panel: one row per button, its number and the
// action it runs.
#define TOOL_ROW(i, label)                                                              \
  {kToolButtonFirstLabel + (i), u"STATIC", label, kLabel, 0, 4, 5 + 11 * (i), 44, 10}, \
      {kToolButtonFirstCombo + (i), u"COMBOBOX", u"", kCombo, 0, 50, 4 + 11 * (i), 106, 120}

const DialogItemTemplate kToolButtonItems[] = {
    TOOL_ROW(0, u"Button 1:"),   TOOL_ROW(1, u"Button 2:"),   TOOL_ROW(2, u"Button 3:"),
    TOOL_ROW(3, u"Button 4:"),   TOOL_ROW(4, u"Button 5:"),   TOOL_ROW(5, u"Button 6:"),
    TOOL_ROW(6, u"Button 7:"),   TOOL_ROW(7, u"Button 8:"),   TOOL_ROW(8, u"Button 9:"),
    TOOL_ROW(9, u"Button 10:"),  TOOL_ROW(10, u"Button 11:"), TOOL_ROW(11, u"Button 12:"),
    TOOL_ROW(12, u"Button 13:"), TOOL_ROW(13, u"Button 14:"),
};
static_assert(std::size(kToolButtonItems) == 2 * kToolButtonSetupRows);

#undef TOOL_ROW

// The keys' sub-panel: one row per key, the button that captures the key
// (it shows the key's code) and the action it runs.
#define KEY_ROW(i)                                                                     \
  {kKeyFirstButton + (i), u"BUTTON", u"(none)", kButton, 0, 4, 20 + 16 * (i), 46, 13}, \
      {kKeyFirstCombo + (i), u"COMBOBOX", u"", kCombo, 0, 54, 20 + 16 * (i), 102, 120}

const DialogItemTemplate kKeyItems[] = {
    {-1, u"STATIC", u"Tap a key's button, then press the key.", kLabel, 0, 4, 4, 152, 10},
    KEY_ROW(0),
    KEY_ROW(1),
    KEY_ROW(2),
    KEY_ROW(3),
    KEY_ROW(4),
    KEY_ROW(5),
    {kKeyClearButton, u"BUTTON", u"Clear All", kButton, 0, 4, 122, 60, 13},
};
static_assert(std::size(kKeyItems) == 2 * kKeySetupRows + 2);

#undef KEY_ROW

// Full-screen dialogs have no caption: the task bar above names them.
constexpr DWORD kFullScreen = WS_POPUP;

#define PANEL(id, items) \
  { id, u"Preferences", kFullScreen, 0, 0, 0, 160, 165, items, static_cast<int>(std::size(items)) }

const DialogTemplate kTemplates[] = {
    PANEL(kDisplayPanelDialog, kDisplayItems),
    PANEL(kFontsPanelDialog, kFontsItems),
    PANEL(kQueryPanelDialog, kQueryItems),
    PANEL(kResultsPanelDialog, kResultsItems),
    PANEL(kInputPanelDialog, kInputItems),
    PANEL(kLayoutPanelDialog, kLayoutItems),
    PANEL(kToolbarPanelDialog, kToolbarItems),
    PANEL(kButtonActionsPanelDialog, kButtonActionsItems),
    PANEL(kStylusActionsPanelDialog, kStylusActionsItems),
    PANEL(kFlashcardsPanelDialog, kFlashcardsItems),
    PANEL(kExternalPanelDialog, kExternalItems),
    PANEL(kMiscPanelDialog, kMiscItems),
    PANEL(kToolButtonSetupDialog, kToolButtonItems),
    PANEL(kKeySetupDialog, kKeyItems),
};

#undef PANEL

}  // namespace

void RegisterPreferenceDialogs() {
  // As the dialog manager's RegisterDialogTemplate does: the resources stay
  // below the window half of the platform, which the engine never links.
  for (const DialogTemplate& t : kTemplates)
    RegisterResource(RT_DIALOG, static_cast<WORD>(t.id), &t, sizeof(DialogTemplate));
}
