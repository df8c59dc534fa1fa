#include "app/preference_tables.h"

#include <iterator>

#include "app/app_actions.h"
#include "engine/preferences.h"
#include "flash/session_commands.h"
#include "resources/preference_dialogs.h"

namespace {

// ---- Option lists (name, value, flags) ----

constexpr OptionTable kHeadwordModes[] = {
    {"One Set Only", 0, 0}, {"Both Sets", 2, 0}, {"Both w/Dashes", 1, 0}, {"Mix-size Both", 4, 0}, {"Mix w/Dashes", 3, 0},
};
constexpr OptionTable kPronunciations[] = {
    {"Skip", 0, 0}, {"Pinyin w/Tones", 1, 0}, {"Pinyin w/Numbers", 2, 0}, {"ZhuYin", 3, 0},
};
constexpr OptionTable kRenderModes[] = {
    {"Mono", 1, 0}, {"Gray", 0, 0}, {"Win Gray", 4, 0}, {"Mac Gray", 2, 0},
};
constexpr OptionTable kFontSizes[] = {
    {"10", 10, 0}, {"11", 11, 0}, {"12", 12, 0}, {"14", 14, 0}, {"16", 16, 0}, {"18", 18, 0}, {"20", 20, 0}, {"22", 22, 0},
    {"24", 24, 0}, {"26", 26, 0}, {"28", 28, 0}, {"36", 36, 0}, {"48", 48, 0}, {"60", 60, 0}, {"72", 72, 0},
};
constexpr OptionTable kMagnifyLimits[] = {
    {"1", 1, 0}, {"2", 2, 0}, {"3", 3, 0}, {"4", 4, 0}, {"5", 5, 0}, {"6", 6, 0}, {"7", 7, 0}, {"8", 8, 0}, {"(none)", 0, 0},
};
constexpr OptionTable kAutoDetect[] = {
    {"Disabled", 0, 0}, {"Enabled", 1, 0}, {"Hanzi Only", 2, 0},
};
constexpr OptionTable kMatchLengths[] = {
    {"Never", 0, 0}, {"Non-user Only", 1, 0}, {"Always", 2, 0},
};
constexpr OptionTable kWildcards[] = {
    {"?", 63, 0}, {"*", 42, 0}, {"@", 64, 0}, {"$", 36, 0}, {"%", 37, 0},
    {"^", 94, 0}, {"&", 38, 0}, {"~", 126, 0}, {"!", 33, 0}, {"#", 35, 0},
};
constexpr OptionTable kSearchDelays[] = {
    {"None", 0, 0},         {"1/4 sec", 250, 0},   {"1/2 sec", 500, 0},   {"3/4 sec", 750, 0},
    {"1 sec", 1000, 0},     {"1 1/2 secs", 1500, 0}, {"2 secs", 2000, 0}, {"2 1/2 secs", 2500, 0},
    {"3 secs", 3000, 0},    {"4 secs", 4000, 0},   {"5 secs", 5000, 0},   {"Button Only", 65535, 0},
};
constexpr OptionTable kSortModes[] = {
    {"None", 0, 0}, {"Dict Position", 1, 0}, {"Word Length", 2, 0},
};
constexpr OptionTable kSearchScopes[] = {
    {"From Current", 0, 0}, {"From First", 1, 0}, {"Current Only", 2, 0},
};
constexpr OptionTable kAutoRecognize[] = {
    {"Never", 0, 0},     {"Instant", -1, 0},       {"1/4 sec", 250, 0}, {"1/2 sec", 500, 0},
    {"3/4 sec", 750, 0}, {"1 sec", 1000, 0},       {"1 1/2 secs", 1500, 0}, {"2 secs", 2000, 0},
    {"2 1/2 secs", 2500, 0}, {"3 secs", 3000, 0}, {"4 secs", 4000, 0},
};
constexpr OptionTable kInputModes[] = {
    {"Handwriting", 0, 0}, {"Radical", 1, 0}, {"Keyboard", 2, 0},
};
constexpr OptionTable kInputSides[] = {
    {"Hidden", 4, 0}, {"Left", 1, 0}, {"Right", 0, 0}, {"Bottom", 2, 0},
};
constexpr OptionTable kListSides[] = {
    {"Hidden", 4, 0}, {"Left", 1, 0}, {"Right", 0, 0}, {"Bottom", 2, 0}, {"Fullscreen", 3, 0},
};
constexpr OptionTable kSmallScreenHides[] = {
    {"None", 0, 0}, {"Input", 1, 0}, {"All Input", 3, 0}, {"List", 2, 0},
};
constexpr OptionTable kCommandBarCounts[] = {
    {"Hidden", 0, 0}, {"4", 4, 0},   {"5", 5, 0},   {"6", 6, 0},   {"7", 7, 0},   {"8", 8, 0},   {"9", 9, 0},
    {"10", 10, 0},    {"11", 11, 0}, {"12", 12, 0}, {"13", 13, 0}, {"14", 14, 0}, {"15", 15, 0}, {"16", 16, 0},
};
constexpr OptionTable kSearchBarCounts[] = {
    {"None", 0, 0}, {"1", 1, 0}, {"2", 2, 0}, {"3", 3, 0}, {"4", 4, 0}, {"5", 5, 0},
    {"6", 6, 0},    {"7", 7, 0}, {"8", 8, 0}, {"9", 9, 0}, {"10", 10, 0},
};
constexpr OptionTable kNavActions[] = {
    {"None", 0, 0},        {"Scroll Entry", 1, 0}, {"Scroll Defn", 4, 0},
    {"Scroll Both", 2, 0}, {"Move Cursor", 3, 0},  {"Scroll List", 5, 0},
};
// The values are the main window's action numbers. The panels fill it with
// mask 2, which leaves out "Menu" and "Font Size" (flag 1 alone).
constexpr OptionTable kActions[] = {
    {"None", 0, 3},
    {"Switch Lang", kActionSwitchLanguage, 3},
    {"Switch Dict", kActionSwitchDictionary, 3},
    {"List Mode", kActionToggleList, 3},
    {"Simp/Trad Char", kActionToggleCharset, 3},
    {"Full-text Search", kActionFullText, 3},
    {"Back", kActionBack, 3},
    {"Forward", kActionForward, 3},
    {"Play Audio", kActionPlayAudio, 3},
    {"Preferences", kActionPreferences, 3},
    {"Quit", kActionQuit, 2},
    {"Cut", kActionCut, 3},
    {"Copy", kActionCopy, 3},
    {"Paste", kActionPaste, 3},
    {"Clear", kActionClear, 3},
    {"Copy to Input", kActionCopyToInput, 3},
    {"Open Flash", kActionOpenFlashcards, 3},
    {"Add To Flash", kActionAddToFlashcards, 3},
    {"Open Reader", kActionOpenReader, 3},
    {"Send to Reader", kActionSendToReader, 3},
    {"Char Info", kActionCharInfo, 3},
    {"Popup Defn", kActionPopupDefinition, 3},
    {"Add/Edit Entry", kActionAddEditEntry, 3},
    {"Delete Entry", kActionDeleteEntry, 3},
    {"Ordering", kActionUnused32, 3},
    {"Backspace", kActionBackspace, 3},
    {"Search", kActionSearchNow, 3},
    {"Prev Entry", kActionPreviousEntry, 3},
    {"Next Entry", kActionNextEntry, 3},
    {"Magnify Chars", kActionMagnify, 3},
    {"Toggle List", kActionListPane, 3},
    {"Toggle Input", kActionInputPane, 3},
    {"Handwriting", kActionHandwritingPane, 3},
    {"Radical", kActionRadicalPane, 3},
    {"Keyboard", kActionKeyboardPane, 3},
    {"Menu", kActionUnused37, 1},
    {"Font Size", kActionUnused15, 1},
    {"Fullscreen Mode", kActionFullScreen, 2},
};
static_assert(std::size(kActions) == 38);
// The values are the flashcard test window's key actions.
constexpr OptionTable kFlashcardButtons[] = {
    {"None", 0, 3},
    {"Screen Left", kKeyActionFirstButton, 3},
    {"Screen Center", kKeyActionSecondButton, 3},
    {"Screen Right", kKeyActionThirdButton, 3},
    {"Scroll Defn Up", kKeyActionScrollUp, 3},
    {"Scroll Defn Down", kKeyActionScrollDown, 3},
    {"Reveal/Answer", kKeyActionReveal, 3},
    {"Correct", kKeyActionCorrect, 3},
    {"Incorrect", kKeyActionIncorrect, 3},
    {"Back", kKeyActionBack, 3},
    {"Next/Return", kKeyActionNext, 3},
    {"Low Score", kKeyActionLowScore, 3},
    {"Middle Score", kKeyActionMiddleScore, 3},
    {"High Score", kKeyActionHighScore, 3},
    {"Play Audio", kKeyActionPlayAudio, 3},
    {"Toggle Category", kKeyActionCategory, 3},
    {"Transform Score", kKeyActionScoreChange, 3},
    {"Skip Card", kKeyActionSkipCard, 3},
    {"Delete Card", kKeyActionDeleteCard, 3},
    {"Card Info", kKeyActionCardInfo, 3},
    {"Score 1", kKeyActionScore1, 3},
    {"Score 2", kKeyActionScore2, 3},
    {"Score 3", kKeyActionScore3, 3},
    {"Score 4", kKeyActionScore4, 3},
    {"Score 5", kKeyActionScore5, 3},
    {"Score 6", kKeyActionScore6, 3},
};
static_assert(std::size(kFlashcardButtons) == 26);
constexpr OptionTable kTapCharActions[] = {
    {"None", 0, 0}, {"Copy to Input", 3, 0}, {"Magnify Char", 1, 0}, {"Char Info", 2, 0}, {"Popup Defn", 4, 0},
};
constexpr OptionTable kSelectionActions[] = {
    {"None", 0, 0},      {"Copy", 5, 0},       {"Copy to Input", 1, 0},  {"Magnify Chars", 6, 0},
    {"Char Info", 4, 0}, {"Popup Defn", 2, 0}, {"Char Info/Defn", 3, 0}, {"Menu", 7, 0},
};
constexpr OptionTable kHoldActions[] = {
    {"None", 0, 0},      {"Copy", 4, 0},       {"Copy to Input", 1, 0}, {"Magnify Chars", 6, 0},
    {"Char Info", 5, 0}, {"Popup Defn", 2, 0}, {"Menu", 3, 0},
};
constexpr OptionTable kLinkActions[] = {
    {"None", 0, 0}, {"Copy to Input", 1, 0}, {"Popup Defn", 2, 0},
};
constexpr OptionTable kListTapActions[] = {
    {"None (Sel Entry)", 0, 0}, {"List Mode", 1, 0}, {"Hide List", 2, 0}, {"Mode/Hide", 3, 0},
};
constexpr OptionTable kDuplicateCards[] = {
    {"Skip", 0, 0}, {"Keep Cats", 1, 0}, {"Allow", 3, 0}, {"Prompt", 4, 0},
};
constexpr OptionTable kReaderLimits[] = {
    {"Never", 2147483647, 0}, {"0", 0, 0},   {"1", 1, 0},   {"2", 2, 0},   {"3", 3, 0},   {"4", 4, 0},
    {"5", 5, 0},              {"6", 6, 0},   {"7", 7, 0},   {"8", 8, 0},   {"9", 9, 0},   {"10", 10, 0},
    {"11", 11, 0},            {"12", 12, 0}, {"13", 13, 0}, {"14", 14, 0}, {"15", 15, 0}, {"16", 16, 0},
};
constexpr OptionTable kAudioFileSets[] = {
    {"male", 1, 0}, {"female", 2, 0}, {"alternating", 0, 0}, {"alt (m 1st)", 3, 0}, {"alt (f 1st)", 4, 0},
};
constexpr OptionTable kAudioVolumes[] = {
    {"11", 11, 0}, {"10", 10, 0}, {"9", 9, 0}, {"8", 8, 0}, {"7", 7, 0}, {"6", 6, 0},
    {"5", 5, 0},   {"4", 4, 0},   {"3", 3, 0}, {"2", 2, 0}, {"1", 1, 0},
};

// ---- Control rows, one table per panel ----

constexpr PreferenceControlRow Check(int id, int32_t pref, uint8_t invert = 0) {
  return {id, kControlCheck, pref, -1, invert, nullptr, 0, 0};
}
template <size_t N>
constexpr PreferenceControlRow Combo(int id, int32_t pref, const OptionTable (&options)[N], uint8_t group = 0,
                                     uint8_t kind = kControlCombo) {
  return {id, kind, pref, -1, 0, options, static_cast<uint32_t>(N), group};
}
constexpr PreferenceControlRow Size(int id, int32_t pref) {
  return Combo(id, pref, kFontSizes, 0, kControlSizeCombo);
}
constexpr PreferenceControlRow Color(int id, int32_t pref) { return {id, kControlColor, pref, -1, 0, nullptr, 0, 0}; }
constexpr PreferenceControlRow SubPanel(int id) { return {id, kControlSubPanel, -1, -1, 0, nullptr, 0, 0}; }

// The wildcards' combos keep distinct characters.
constexpr uint8_t kWildcardGroup = 1;

constexpr PreferenceControlRow kDisplayRows[] = {
    Combo(7251, kPrefOtherFormBracket, kHeadwordModes),
    Combo(7256, kPrefCharsetMode, kPronunciations),
    Check(7268, kPrefChineseOwnLine),
    Check(7008, kPrefDictNameAfter),
    Check(7009, kPrefDictNotice),
};
constexpr PreferenceControlRow kFontsRows[] = {
    Combo(7343, kPrefFontRenderMode, kRenderModes),
    Size(7252, kPrefChineseSize),
    Size(7253, kPrefListFontSize),
    Size(7254, kPrefEnlargedSize),
    Combo(7271, kPrefEnlargeLimit, kMagnifyLimits),
    Size(7255, kPrefToastSize),
};
constexpr PreferenceControlRow kQueryRows[] = {
    Combo(7041, kPrefKindMode, kAutoDetect),
    Combo(7028, kPrefExactLength, kMatchLengths),
    Check(7042, kPrefClearOnLanguageSwitch),
    Check(7023, kPrefNoSearchOnBackspace),
    Check(7043, kPrefWholeSyllables),
    Check(7049, kPrefSplitBeforeVowel),
    Combo(7045, kPrefSingleWildcard, kWildcards, kWildcardGroup),
    Combo(7046, kPrefAnyWildcard, kWildcards, kWildcardGroup),
    Combo(7047, kPrefFullTextPrefix, kWildcards, kWildcardGroup),
    Check(7048, kPrefLockFullTextPrefix),
};
constexpr PreferenceControlRow kResultsRows[] = {
    Combo(7021, kPrefSearchDelay, kSearchDelays),
    Combo(7024, kPrefSortMode, kSortModes),
    Combo(7025, kPrefSearchScope, kSearchScopes),
    Check(7033, kPrefPartialIsExact),
    Check(7026, kPrefSingleCharRanges),
    Check(7030, kPrefKeepSingleResult),
    Check(7031, kPrefEnglishAllLists),
    Check(7032, kPrefChineseAllLists),
    Check(7034, kPrefMaskRanksEarly, 1),
    Check(7029, kPrefOpenListOnSearch),
};
constexpr PreferenceControlRow kInputRows[] = {
    Check(7289, kPrefClassicInputSheet),
    Check(7070, kPrefMirrorInputSection),
    Check(7281, kPrefClearBeforeInput),
    Combo(7282, kPrefAutoRecognize, kAutoRecognize),
    Check(7283, kPrefAutoEnterCandidate),
    Check(7285, kPrefLeaveFullScreenAfterInput),
    Check(7290, kPrefInkHidesScrollBar),
    Check(7291, kPrefRadicalCharsetFilter),
};
constexpr PreferenceControlRow kLayoutRows[] = {
    Combo(7284, kPrefInputKind, kInputModes),
    Check(7076, kPrefCompactHandwriting),
    Combo(7061, kPrefInputSide, kInputSides),
    Combo(7062, kPrefListSide, kListSides),
    Combo(7063, kPrefSmallWindowGivesWay, kSmallScreenHides),
    Check(7064, kPrefLandscapeInput),
    Combo(7065, kPrefInputSideWide, kInputSides),
    Combo(7066, kPrefListSideWide, kListSides),
};
constexpr PreferenceControlRow kToolbarRows[] = {
    Check(7007, kPrefLatinIcons),
    Check(7069, kPrefTopBarFromRight),
    Combo(7082, kPrefFirstRowInUse, kCommandBarCounts),
    SubPanel(7083),
    Combo(7084, kPrefSecondRowInUse, kSearchBarCounts),
    SubPanel(7085),
    Check(7086, kPrefLandscapeKeyLists),
    Combo(7087, kPrefFirstRowInUseWide, kCommandBarCounts),
    SubPanel(7088),
    Combo(7089, kPrefSecondRowInUseWide, kSearchBarCounts),
    SubPanel(7090),
};
constexpr PreferenceControlRow kButtonActionsRows[] = {
    Combo(7102, kPrefArrowUpDown, kNavActions),
    Combo(7101, kPrefArrowLeftRight, kNavActions),
    Combo(7103, kPrefEnterAction, kActions),
    SubPanel(7104),
};
constexpr PreferenceControlRow kStylusActionsRows[] = {
    Combo(7121, kPrefTapCharAction, kTapCharActions),
    Combo(7122, kPrefHoldSelectionAction, kSelectionActions),
    Combo(7123, kPrefTapSelectionAction, kSelectionActions),
    Combo(7124, kPrefDoubleTapAction, kHoldActions),
    Combo(7125, kPrefLinkTapAction, kLinkActions),
    Combo(7126, kPrefListTapAction, kListTapActions),
    Check(7127, kPrefListTapDoubleOnly),
};
constexpr PreferenceControlRow kFlashcardsRows[] = {
    Combo(7301, kPrefCardMode, kDuplicateCards),
    Check(7302, kPrefReportCards),
    Check(7313, kPrefCategoryToasts),
    SubPanel(7307),
    Check(7309, kPrefTopCategoriesOnly),
    Check(7310, kPrefAskBeforeCardDelete),
    Check(7071, kPrefTestBottomMirrored),
    Check(7072, kPrefNoResumeOffer),
};
constexpr PreferenceControlRow kExternalRows[] = {
    Check(7354, kPrefLookupOnActivate),
    Check(7351, kPrefTrayIcon),
    Check(7348, kPrefPopupInputLine),
    Check(7342, kPrefClipboardOnActivate),
    Combo(7355, kPrefClipboardReaderLimit, kReaderLimits),
    Check(7356, kPrefRescanOnActivate),
    Check(7360, kPrefKeepMenuBars),
};
constexpr PreferenceControlRow kMiscRows[] = {
    Check(7258, kPrefToneColors),
    Check(7259, kPrefRowToneColors),
    Color(7260, kPrefToneColor1),
    Color(7261, kPrefToneColor2),
    Color(7262, kPrefToneColor3),
    Color(7263, kPrefToneColor4),
    Color(7264, kPrefToneColor0),
    Combo(7010, kPrefAudioFileSet, kAudioFileSets),
    Combo(7014, kPrefAudioVolume, kAudioVolumes),
    Check(7011, kPrefWholeWordAudio),
    Check(7015, kPrefToneChanges),
};

// In panel order.
constexpr std::span<const PreferenceControlRow> kPanelRows[kPreferencePanelCount] = {
    kDisplayRows, kFontsRows,        kQueryRows,      kResultsRows, kInputRows,    kLayoutRows,
    kToolbarRows, kButtonActionsRows, kStylusActionsRows, kFlashcardsRows, kExternalRows, kMiscRows,
};

constexpr ButtonSetupPanel kButtonSetupPanels[] = {
    {7083, kToolButtonSetupDialog, 14, kToolButtonSetupRows, 0, kToolButtonFirstCombo, kToolButtonFirstLabel, 0,
     kActions, std::size(kActions), kPrefArrayFirstRow, kPrefFirstRowInUse},
    {7085, kToolButtonSetupDialog, 14, kToolButtonSetupRows, 0, kToolButtonFirstCombo, kToolButtonFirstLabel, 0,
     kActions, std::size(kActions), kPrefArraySecondRow, kPrefSecondRowInUse},
    {7088, kToolButtonSetupDialog, 14, kToolButtonSetupRows, 0, kToolButtonFirstCombo, kToolButtonFirstLabel, 0,
     kActions, std::size(kActions), kPrefArrayFirstRowWide, kPrefFirstRowInUseWide},
    {7090, kToolButtonSetupDialog, 14, kToolButtonSetupRows, 0, kToolButtonFirstCombo, kToolButtonFirstLabel, 0,
     kActions, std::size(kActions), kPrefArraySecondRowWide, kPrefSecondRowInUseWide},
    {7104, kKeySetupDialog, 7, kKeySetupRows, 1, kKeyFirstCombo, kKeyFirstButton, kKeyClearButton, kActions,
     std::size(kActions), kPrefArrayActionKeys, -1},
    {7307, kKeySetupDialog, 7, kKeySetupRows, 1, kKeyFirstCombo, kKeyFirstButton, kKeyClearButton,
     kFlashcardButtons, std::size(kFlashcardButtons), kPrefArrayTestKeys, -1},
};

constexpr WCHAR kSpinGlyphs[] = {u'-', u'\\', u'|', u'/'};
constexpr UINT kLeftWindowsKey = 91;
constexpr UINT kRightWindowsKey = 92;

}  // namespace

std::span<const PreferenceControlRow> PanelControlRows(int panel) {
  if (!IsPanelIndex(panel)) return {};
  return kPanelRows[panel];
}

const PreferenceControlRow* FindControlRow(int panel, int controlId) {
  for (const PreferenceControlRow& row : PanelControlRows(panel))
    if (row.controlId == controlId) return &row;
  return nullptr;
}

std::span<const ButtonSetupPanel> ButtonSetupPanels() { return kButtonSetupPanels; }

int ButtonSetupPanelOf(int buttonId) {
  for (size_t i = 0; i < std::size(kButtonSetupPanels); ++i)
    if (kButtonSetupPanels[i].openedBy == buttonId) return static_cast<int>(i);
  return -1;
}

std::span<const OptionTable> PreferenceActionList() { return kActions; }
std::span<const OptionTable> FlashcardButtonList() { return kFlashcardButtons; }
std::span<const OptionTable> FontSizeList() { return kFontSizes; }
std::span<const OptionTable> WildcardList() { return kWildcards; }

uint32_t OptionMaskFor(const OptionTable* options) { return options == kActions ? 2 : 0; }

int PanelToOpen(int32_t lastPanel) { return IsPanelIndex(lastPanel) ? lastPanel : 0; }

bool IsPanelIndex(int index) { return index >= 0 && index < kPreferencePanelCount; }

void KeepGroupDistinct(int chosen, int* others, int count, int optionCount) {
  for (int i = 0; i < count; ++i) {
    if (others[i] != chosen) continue;
    for (int option = 0; option < optionCount; ++option) {
      bool taken = option == chosen;
      for (int j = 0; j < count && !taken; ++j) taken = others[j] == option;
      if (taken) continue;
      others[i] = option;
      break;
    }
  }
}

uint32_t ButtonSlotCount(const ButtonSetupPanel& panel, int32_t countValue) {
  uint32_t slots = panel.slots < panel.dialogRows ? panel.slots : panel.dialogRows;
  if (panel.countPreference >= 0) {
    if (countValue < 0) return 0;
    if (static_cast<uint32_t>(countValue) < slots) slots = static_cast<uint32_t>(countValue);
  }
  return slots;
}

void FormatKeyLabel(int32_t key, WCHAR* text) {
  if (key == 0) {
    const char16_t none[] = u"(none)";
    for (size_t i = 0; i < std::size(none); ++i) text[i] = none[i];
    return;
  }
  constexpr char16_t kDigits[] = u"0123456789ABCDEF";
  const uint32_t value = static_cast<uint32_t>(key);
  WCHAR digits[8] = {};
  int n = 0;
  for (uint32_t v = value; n == 0 || v != 0; v >>= 4) digits[n++] = kDigits[v & 0xF];
  int at = 0;
  text[at++] = u'0';
  text[at++] = u'x';
  if (n == 1) text[at++] = u'0';  // two digits at least, as key codes are read
  while (n > 0) text[at++] = digits[--n];
  text[at] = 0;
}

bool IsIgnoredCaptureKey(UINT key) { return key == kLeftWindowsKey || key == kRightWindowsKey; }

uint32_t FaceColorOf(int32_t stored) {
  const uint32_t v = static_cast<uint32_t>(stored) & 0xFFFFFFu;
  return ((v & 0xFF) << 16) | (v & 0xFF00) | ((v >> 16) & 0xFF);
}

WCHAR SpinGlyph(uint32_t counter) { return kSpinGlyphs[(counter % 8) % std::size(kSpinGlyphs)]; }
