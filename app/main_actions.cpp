#include "app/main_actions.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <string_view>

#include "app/app_seams.h"
#include "app/audio_playback.h"
#include "app/damaged_files.h"
#include "app/field_gestures.h"
#include "app/field_selection.h"
#include "app/main_input.h"
#include "app/main_search.h"
#include "app/main_state.h"
#include "app/store_held.h"
#include "engine/chinese_units.h"
#include "engine/lookup_services.h"
#include "engine/lookup_session.h"
#include "engine/preferences.h"
#include "engine/text_encoding.h"
#include "engine/user_dict.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/heap.h"
#include "platform/msgbox.h"
#include "platform/screen.h"
#include "resources/tool_images.h"
#include "toolkit/app_context.h"
#include "toolkit/control_field.h"
#include "toolkit/keyboard_layout.h"
#include "toolkit/pane_layout.h"
#include "toolkit/text_style.h"
#include "toolkit/ui_dialog.h"
#include "toolkit/ui_menu.h"
#include "toolkit/ui_notice.h"

namespace {

// A query holds at most 40 characters; one more unit for a full-text prefix
// put in front and one for the terminator.
constexpr uint32_t kQueryBufferUnits = kLookupQueryUnits + 2;

HWND Input() { return MainWindow.inputField; }
HWND Definition() { return MainWindow.definition; }
WCHAR PrefixChar() { return static_cast<WCHAR>(AppPref(kPrefFullTextPrefix)); }

// The field's whole text (empty without a field).
std::u16string FieldString(HWND field) {
  const FieldState* s = GetFieldState(field);
  return s && s->text ? std::u16string(s->text, s->length) : std::u16string();
}

void SetInputText(const WCHAR* text) {
  if (Input()) SendMessageW(Input(), WM_SETTEXT, 1, reinterpret_cast<LPARAM>(text));
}

void FocusInput() {
  if (Input()) SetFocus(Input());
}

void Command(uint32_t command, int32_t argument) {
  if (AppSession()) LookupHandleCommand(AppSession(), command, argument);
}

// The current entry's headword (or its other form) into `buffer`.
void FetchEntryText(WCHAR* buffer, uint32_t size, int pronunciation) {
  buffer[0] = 0;
  if (AppSession()) LookupFetchEntry(AppSession(), buffer, size, pronunciation);
  buffer[size - 1] = 0;
}

// ---- Actions ----

void SwitchLanguage(int argument) {
  WCHAR taken[kQueryBufferUnits] = {};
  if (!highlightShown) GetFieldSelectionText(Definition(), taken, kLookupQueryUnits + 1);
  Command(kLookupOtherLanguage, argument);
  if (taken[0]) {
    SetInputText(taken);
    StartSearch(Input(), nullptr, false, true);
  } else if (AppPref(kPrefClearOnLanguageSwitch)) {
    if (Input()) SendMessageW(Input(), WM_CLEAR, 0, 0);
  } else {
    const std::u16string text = FieldString(Input());
    if (!text.empty() && text[0] == PrefixChar()) SetInputText(text.c_str() + 1);
  }
  FocusInput();
}

// Cut and paste go to the window that has the pen, else the focus, else the
// input field; copy to the pen's window, else the definition.
void EditCommand(UINT message) {
  HWND target = GetCapture();
  if (!target && message != WM_COPY) target = GetFocus();
  if (!target) target = message == WM_COPY ? Definition() : Input();
  if (target) SendMessageW(target, message, 0, 0);
}

void ClearInput() {
  const std::u16string text = FieldString(Input());
  uint32_t start = 0, end = 0;
  const bool selection = FieldSelection(Input(), &start, &end);
  if (AppPref(kPrefLockFullTextPrefix) && !selection && !text.empty() && text[0] == PrefixChar()) {
    const WCHAR prefixOnly[2] = {text[0], 0};
    SetInputText(prefixOnly);
  } else if (selection) {
    SendMessageW(Input(), kFieldDeleteRange, start, end);
  } else if (Input()) {
    SendMessageW(Input(), WM_CLEAR, 0, 0);
  }
  FocusInput();
}

void DeleteCustomEntry() {
  HWND owner = MainWindow.window;
  if (AppSession() && LookupIsCurrentDictUsable(AppSession())) {
    // The entry shown is the one asked about: bound before the question,
    // it is the one Yes deletes, whatever the window shows by then (a
    // search timer or a pop-up over the box may change it).
    Command(kLookupEditPrepare, 0);
    if (MessageBoxW(owner, u"Are you sure you want to delete this dictionary entry?", u"Delete Entry", MB_YESNO) !=
        IDYES)
      return;
    uint16_t slot = 0;
    LookupGetEditTarget(AppSession(), nullptr, &slot, nullptr, nullptr);
    // An entry already gone is what was asked for; any other refusal keeps
    // the entry, which the user would otherwise take for deleted.
    const int rc = LookupHandleCommand(AppSession(), kLookupEditDelete, -1);
    if (rc != 0 && rc != kUserDictNoEntry)
      SayUserDictFailure(owner, slot, u"Sorry, the entry could not be deleted.", u"Delete Failed",
                         MB_OK | MB_ICONERROR);
    return;
  }
  MessageBoxW(owner, u"Sorry, entries can only be deleted from editable dictionaries.", u"Can't Delete Entry", 0x40010);
}

void CopyToInput() {
  const std::u16string input = FieldString(Input());
  const uint32_t inputLength = static_cast<uint32_t>(input.size());
  const WCHAR prefix = PrefixChar();
  const bool hadPrefix = inputLength > 0 && input[0] == prefix && prefix != 0;
  WCHAR text[kQueryBufferUnits] = {};
  uint32_t start = 0, end = 0;
  if (GetFocus() == Input() && Input() && FieldSelection(Input(), &start, &end)) {
    // Only the selection stays, behind the prefix the text began with.
    uint32_t n = 0;
    if (hadPrefix && start > 0) text[n++] = prefix;
    for (uint32_t i = start; i < end && i < inputLength && n < kLookupQueryUnits; ++i) text[n++] = input[i];
    text[n] = 0;
  } else {
    WCHAR found[kLookupQueryUnits + 1] = {};
    if (!GetFieldSelectionText(Definition(), found, kLookupQueryUnits + 1)) {
      FetchEntryText(found, kLookupQueryUnits + 1, 0);
      // The headword is already searched for: take its other form instead.
      const std::u16string_view typed = std::u16string_view(input).substr(hadPrefix ? 1 : 0);
      if (found[0] && std::u16string_view(found) == typed) FetchEntryText(found, kLookupQueryUnits + 1, 1);
    }
    uint32_t n = 0;
    if (hadPrefix && AppPref(kPrefLockFullTextPrefix)) text[n++] = prefix;
    for (uint32_t i = 0; found[i] && n < kLookupQueryUnits + 1; ++i) text[n++] = found[i];
    text[n] = 0;
  }
  SetInputText(text);
  FocusInput();
  if (AppSession()) LookupResetQuery(AppSession());
  StartSearch(Input(), nullptr, false, true);
}

void SendEntryToReader() {
  if (!AppSeams.openReaderOnText) return;
  const FieldState* s = GetFieldState(Definition());
  if (!s || !s->text) return;
  // The reader reads text, not the definition's style codes: a colour's
  // payload would pass for CJK characters.
  std::u16string shown;
  TextStyleState style{};
  uint8_t hidden = 0;
  for (uint32_t i = 0; i < s->length && s->text[i]; ++i) {
    const WCHAR u = s->text[i];
    if (IsStyleCode(u)) {
      uint32_t payload = 0;
      if (StyleCodeHasPayload(u) && i + 2 < s->length && s->text[i + 1] && s->text[i + 2]) {
        payload = StylePayload(s->text[i + 1], s->text[i + 2]);
        i += 2;
      }
      ApplyStyleCode(u, payload, &style, &hidden);
    } else if (!IsMarkupCode(u) && !hidden) {
      shown.push_back(u);
    }
  }
  AppSeams.openReaderOnText(MainWindow.window, shown.c_str(), static_cast<uint32_t>((shown.size() + 1) * sizeof(WCHAR)));
}

void CharacterInfo() {
  if (!AppSeams.showCharInfo) return;
  const WCHAR c = FirstChineseOfSelection(Definition(), true);
  if (c) AppSeams.showCharInfo(MainWindow.window, c, 1);
}

// The Input sheet opens over the main window with the input field as the
// receiver of its text.
void OpenMainInputSheet() {
  if (AppPref(kPrefClearBeforeInput) && Input()) SendMessageW(Input(), WM_CLEAR, 0, 0);
  WCHAR first[2] = {};
  GetFieldSelectionText(Definition(), first, 2);
  AppContextPointer->inputSheetChar = first[0];
  if (AppSeams.openInputSheet) AppSeams.openInputSheet(MainWindow.window, Input());
}

void MoveListPane(int16_t side) {
  int32_t before = 0, after = 0;
  GetListPaneLayout(AppEngine(), &before, nullptr);
  SetPanePosition(AppEngine(), side);
  GetListPaneLayout(AppEngine(), &after, nullptr);
  if (after != before) RelayoutMainWindow();
}

// Actions 27-30: the input section's side; 28-30 choose its kind first. A
// side the section cannot take (3, the sheet) opens the Input sheet.
void MoveInputPane(int16_t side, int32_t kind) {
  DictEngine* engine = AppEngine();
  if (kind >= 0) {
    SetPref(engine, kPrefInputKind, kind);
    // The landscape choice is kept apart; the layout reads the one above.
    if (UseLandscapeInputLayout(engine)) SetPref(engine, kPrefInputKindWide, kind);
  }
  bool refused = false;
  const int32_t changed = ChangeInputPaneSide(engine, side, &refused);
  if (changed || kind >= 0) RelayoutMainWindow();
  if (refused &&
      GetPref(engine, UseLandscapeInputLayout(engine) ? kPrefInputSideSavedWide : kPrefInputSideSaved) == kPaneFill)
    OpenMainInputSheet();
}

void ToggleFullTextPrefix() {
  std::u16string text = FieldString(Input());
  const WCHAR prefix = PrefixChar();
  if (!text.empty() && text[0] == prefix) text.erase(0, 1);
  else
    text.insert(text.begin(), prefix);
  SetInputText(text.c_str());
}

void Backspace() {
  FocusInput();
  if (Input()) SendMessageW(Input(), WM_CHAR, 8, 0);
}

void ToggleFullScreen() {
  AppContext* app = AppContextPointer;
  const bool landscape = GetSystemMetrics(SM_CXSCREEN) > GetSystemMetrics(SM_CYSCREEN);
  uint8_t& kept = landscape ? app->fullScreenLandscape : app->fullScreenPortrait;
  kept = !kept;
  app->fullScreen = kept;
  if (MainWindow.window) SetFullScreenMode(MainWindow.window, kept != 0);
}

void Open(void (*seam)(HWND owner)) {
  if (seam) seam(MainWindow.window);
}

// One run function per action: the argument as ExecuteAction got it.
void RunSwitchLanguage(int argument) { SwitchLanguage(argument); }
void RunSwitchDictionary(int argument) { Command(kLookupNextDict, argument); }
void RunToggleList(int) { Command(kLookupToggleList, -1); }
void RunBack(int argument) { Command(kLookupBack, argument); }
void RunForward(int argument) { Command(kLookupForward, argument); }
void RunPreviousEntry(int) { Command(kLookupPreviousEntry, -1); }
void RunNextEntry(int) { Command(kLookupNextEntry, -1); }
void RunCut(int) { EditCommand(WM_CUT); }
void RunCopy(int) { EditCommand(WM_COPY); }
void RunPaste(int) { EditCommand(WM_PASTE); }
void RunClear(int) { ClearInput(); }
void RunSearchNow(int) { StartSearch(Input(), nullptr, false, true); }
void RunPlayAudio(int argument) { PlayEntryAudio(MainWindow.window, argument); }
void RunToggleCharset(int) { Command(kLookupDisplayMode, 0); }
void RunAddToFlashcards(int argument) { Command(kLookupAddCard, argument); }
void RunOpenFlashcards(int) { Open(AppSeams.openFlashcards); }
void RunOpenReader(int) { Open(AppSeams.openReaderStartDialog); }
void RunAddEditEntry(int) {
  Command(kLookupEditPrepare, 0);
  Open(AppSeams.openAddEditEntryDialog);
}
void RunDeleteEntry(int) { DeleteCustomEntry(); }
void RunCopyToInput(int) { CopyToInput(); }
void RunSendToReader(int) { SendEntryToReader(); }
void RunPopupDefinition(int) { PopupFieldSelection(Definition(), MainWindow.window); }
void RunMagnify(int) { MagnifyFieldSelection(Definition(), MainWindow.window, true); }
void RunCharInfo(int) { CharacterInfo(); }
void RunListPane(int argument) { MoveListPane(static_cast<int16_t>(argument)); }
void RunInputPane(int argument) { MoveInputPane(static_cast<int16_t>(argument), -1); }
void RunHandwritingPane(int argument) { MoveInputPane(static_cast<int16_t>(argument), 0); }
void RunRadicalPane(int argument) { MoveInputPane(static_cast<int16_t>(argument), 1); }
void RunKeyboardPane(int argument) { MoveInputPane(static_cast<int16_t>(argument), 2); }
void RunPreferences(int) { Open(AppSeams.openPreferences); }
void RunManageDicts(int) {
  if (!AppSeams.openManageDictionaries) return;
  AppSeams.openManageDictionaries(MainWindow.window);
  // The tool bar's dictionary button would show the old abbreviation and
  // colour until the next lookup.
  RefreshDictButtonLabel();
}
void RunAbout(int) { Open(AppSeams.openAboutDialog); }
void RunQuit(int) {
  // Posted: the window may be in the middle of one of its own handlers.
  if (MainWindow.window) PostMessageW(MainWindow.window, WM_CLOSE, 0, 0);
}
void RunFullText(int) { ToggleFullTextPrefix(); }
void RunBackspace(int) { Backspace(); }
void RunFullScreen(int) { ToggleFullScreen(); }

// ---- Hold menus ----

// Rows of a dictionary name in the hold menu of "switch dictionary".
constexpr int kCycleNameChars = 20;
constexpr uint32_t kDictCycleKind = 3;

void AppendItem(HMENU menu, bool checked, int index, const WCHAR* text) {
  AppendMenuW(menu, checked ? MF_CHECKED : MF_STRING, kMenuFirstItemId + static_cast<UINT>(index), text);
}

void DictionaryMenu(HoldMenuItems* items) {
  LookupSession* session = AppSession();
  const uint32_t count = LookupCountCycleDicts(session, kDictCycleKind);
  for (uint32_t i = 0; i < count; ++i) {
    WCHAR name[kCycleNameChars + 1] = {};
    LookupGetCycleDictMenuName(session, kDictCycleKind, i, name, kCycleNameChars + 1);
    AppendItem(items->menu, false, static_cast<int>(i), name);
  }
}

// The volumes 1-10, the current one checked.
void VolumeMenu(HoldMenuItems* items) { AppendNumberedMenuItems(items->menu, 1, 10, AppPref(kPrefAudioVolume)); }

void DefinitionOrListMenu(HoldMenuItems* items) {
  AppendItem(items->menu, false, 0, u"Defn");
  AppendItem(items->menu, false, 1, u"List");
}

// The categories below the default one; the choice passes the category.
void CategoryMenu(HoldMenuItems* items) {
  if (!AppSeams.appendCategoryMenuItems) return;
  items->carriesValues = true;
  items->valueCount = AppSeams.appendCategoryMenuItems(
      items->owner, items->menu, kMenuFirstItemId, AppPref(kPrefDefaultCategory), items->values, kHoldMenuMaxValues);
}

// The four sides, the pane's current one checked.
void SideMenu(HoldMenuItems* items, int32_t side) {
  static constexpr const WCHAR* kSides[] = {u"Right", u"Left", u"Bottom", u"Full"};
  for (int i = 0; i < 4; ++i) AppendItem(items->menu, side == i, i, kSides[i]);
}

void ListSideMenu(HoldMenuItems* items) {
  int32_t side = 0;
  GetListPaneLayout(AppEngine(), &side, nullptr);
  SideMenu(items, side);
}

// The input section's side; while it is hidden, the side it left.
void InputSideMenu(HoldMenuItems* items) {
  const bool wide = UseLandscapeInputLayout(AppEngine());
  const int32_t first = AppPref(wide ? kPrefInputSideWide : kPrefInputSide);
  SideMenu(items, first != kPaneHidden ? first : AppPref(wide ? kPrefInputSideSavedWide : kPrefInputSideSaved));
}

// ---- The table ----

// Tool images are indexes into the large tool image list: with preference
// 170 (Latin icons), else with preference 50 (display mode), else plain;
// -1 none. An action that follows a navigation state takes its image from
// that state instead.
struct ActionRow {
  void (*run)(int argument);  // null: the action does nothing
  int16_t latinImage;
  int16_t displayImage;
  int16_t plainImage;
  int8_t navState;    // LookupGetNavState's `which`; -1 a fixed image
  bool holdOnButton;  // a button bound to it offers its hold menu
  void (*holdMenu)(HoldMenuItems* items);
  UINT menuItem;  // 0 none
  int menuArgument;
};

constexpr int kNoNav = -1;

// Indexed by action number; row 0 stands for every number outside 1-40,
// and the numbers that do nothing keep its empty row unless they have a
// hold menu or a menu item.
constexpr std::array<ActionRow, kLastAction + 1> ActionTable() {
  std::array<ActionRow, kLastAction + 1> t{};
  for (ActionRow& row : t) row = {nullptr, -1, -1, -1, kNoNav, false, nullptr, 0, -1};
  // One row per action: run, images (Latin, display mode, plain), navigation
  // state, hold flag, hold menu, menu item and its argument.
  // clang-format off
  t[kActionSwitchLanguage] = {RunSwitchLanguage, -1, -1, -1, kLookupOtherLanguage,
                              false, nullptr, kMenuSwitchLanguage, -1};
  t[kActionSwitchDictionary] = {RunSwitchDictionary, -1, -1, -1, kLookupNextDict,
                                false, DictionaryMenu, kMenuSwitchDictionary, -1};
  t[kActionToggleList] = {RunToggleList, -1, -1, -1, kLookupToggleList, false, nullptr, kMenuToggleList, -1};
  t[kActionBack] = {RunBack, -1, -1, -1, kLookupBack, false, nullptr, kMenuBack, -1};
  t[kActionForward] = {RunForward, -1, -1, -1, kLookupForward, false, nullptr, kMenuForward, -1};
  t[kActionPreviousEntry] = {RunPreviousEntry, kToolImageUp, kToolImageUp, kToolImageUp, kNoNav, false, nullptr, 0, -1};
  t[kActionNextEntry] = {RunNextEntry, kToolImageDown, kToolImageDown, kToolImageDown, kNoNav, false, nullptr, 0, -1};
  t[kActionCut] = {RunCut, kToolImageCut, kToolImageCut, kToolImageCut, kNoNav, false, nullptr, kMenuCut, -1};
  t[kActionCopy] = {RunCopy, kToolImageCopy, kToolImageCopy, kToolImageCopy, kNoNav, false, nullptr, kMenuCopy, -1};
  t[kActionPaste] = {RunPaste, kToolImagePaste, kToolImagePaste, kToolImagePaste,
                     kNoNav, false, nullptr, kMenuPaste, -1};
  t[kActionClear] = {RunClear, kToolImageClear, kToolImageClear, kToolImageClear,
                     kNoNav, false, nullptr, kMenuClear, -1};
  t[kActionSearchNow] = {RunSearchNow, kToolImageSearch, kToolImageSearch, kToolImageSearch,
                         kNoNav, false, nullptr, 0, -1};
  t[kActionPlayAudio] = {RunPlayAudio, kToolImageSound, kToolImageSound, kToolImageSound,
                         kNoNav, true, VolumeMenu, kMenuPlayAudio, -1};
  t[kActionToggleCharset] = {RunToggleCharset, -1, -1, -1, kLookupDisplayMode, false, nullptr, kMenuToggleCharset, -1};
  t[kActionUnused15] = {nullptr, -1, -1, -1, kNoNav, false, DefinitionOrListMenu, 0, -1};
  t[kActionAddToFlashcards] = {RunAddToFlashcards, -1, -1, -1, kLookupAddCard,
                               true, CategoryMenu, kMenuAddToFlashcards, -1};
  t[kActionOpenFlashcards] = {RunOpenFlashcards, kToolImageFlashcards, kToolImageFlashcards, kToolImageFlashcards,
                              kNoNav, false, nullptr, kMenuOpenFlashcards, -1};
  t[kActionOpenReader] = {RunOpenReader, kToolImageReader, kToolImageReaderHanTraditional, kToolImageReaderHan,
                          kNoNav, false, nullptr, kMenuOpenReader, -1};
  t[kActionAddEditEntry] = {RunAddEditEntry, kToolImageEditEntry, kToolImageEditEntry, kToolImageEditEntry,
                            kNoNav, false, nullptr, kMenuAddEditEntry, -1};
  t[kActionDeleteEntry] = {RunDeleteEntry, kToolImageDeleteEntry, kToolImageDeleteEntry, kToolImageDeleteEntry,
                           kNoNav, false, nullptr, kMenuDeleteEntry, -1};
  t[kActionCopyToInput] = {RunCopyToInput, kToolImageCopyToInput, kToolImageCopyToInput, kToolImageCopyToInput,
                           kNoNav, false, nullptr, kMenuCopyToInput, -1};
  t[kActionSendToReader] = {RunSendToReader, kToolImageSendToReader, kToolImageSendToReader, kToolImageSendToReader,
                            kNoNav, false, nullptr, kMenuSendToReader, -1};
  t[kActionPopupDefinition] = {RunPopupDefinition, kToolImagePopup, kToolImagePopup, kToolImagePopup,
                               kNoNav, false, nullptr, kMenuPopupDefinition, -1};
  t[kActionMagnify] = {RunMagnify, kToolImageMagnify, kToolImageMagnify, kToolImageMagnify,
                       kNoNav, false, nullptr, 0, -1};
  t[kActionCharInfo] = {RunCharInfo, kToolImageCharInfo, kToolImageCharInfo, kToolImageCharInfo,
                        kNoNav, false, nullptr, kMenuCharInfo, -1};
  t[kActionListPane] = {RunListPane, kToolImageListPane, kToolImageListPaneHan, kToolImageListPaneHan,
                        kNoNav, true, ListSideMenu, 0, -1};
  // "Input Text..." asks for side 3, which is the Input sheet.
  t[kActionInputPane] = {RunInputPane, kToolImageInputSheet, kToolImageInputSheetHan, kToolImageInputSheetHan,
                         kNoNav, true, InputSideMenu, kMenuInputText, kPaneFill};
  t[kActionHandwritingPane] = {RunHandwritingPane, kToolImageHandwriting, kToolImageHandwritingHanTraditional,
                               kToolImageHandwritingHan, kNoNav, false, nullptr, 0, -1};
  t[kActionRadicalPane] = {RunRadicalPane, kToolImageRadicals, kToolImageRadicals, kToolImageRadicals,
                           kNoNav, false, nullptr, 0, -1};
  t[kActionKeyboardPane] = {RunKeyboardPane, kToolImageKeyboard, kToolImageKeyboard, kToolImageKeyboard,
                            kNoNav, false, nullptr, 0, -1};
  t[kActionUnused31] = {nullptr, -1, -1, -1, kNoNav, false, nullptr, kMenuUnused, -1};
  t[kActionUnused32] = {nullptr, -1, -1, -1, kNoNav, false, nullptr, 0, -1};
  t[kActionPreferences] = {RunPreferences, kToolImagePreferences, kToolImagePreferences, kToolImagePreferences,
                           kNoNav, false, nullptr, kMenuPreferences, -1};
  t[kActionManageDicts] = {RunManageDicts, -1, -1, -1, kNoNav, false, nullptr, kMenuManageDicts, -1};
  t[kActionAbout] = {RunAbout, -1, -1, -1, kNoNav, false, nullptr, kMenuAbout, -1};
  t[kActionQuit] = {RunQuit, kToolImageClose, kToolImageClose, kToolImageClose, kNoNav, false, nullptr, kMenuQuit, -1};
  t[kActionUnused37] = {nullptr, -1, -1, -1, kNoNav, false, nullptr, 0, -1};
  t[kActionFullText] = {RunFullText, kToolImageFullText, kToolImageFullTextHan, kToolImageFullTextHan,
                        kNoNav, false, nullptr, kMenuFullText, -1};
  t[kActionBackspace] = {RunBackspace, kToolImageBackspace, kToolImageBackspace, kToolImageBackspace,
                         kNoNav, false, nullptr, 0, -1};
  t[kActionFullScreen] = {RunFullScreen, kToolImageFullScreen, kToolImageFullScreen, kToolImageFullScreen,
                          kNoNav, false, nullptr, 0, -1};
  // clang-format on
  return t;
}

constexpr std::array<ActionRow, kLastAction + 1> kActions = ActionTable();

const ActionRow& RowOf(int action) { return kActions[action >= kFirstAction && action <= kLastAction ? action : 0]; }

}  // namespace

void RefreshDictButtonLabel() {
  DictEngine* engine = AppEngine();
  if (!engine || !MainWindow.window || !AppContextPointer->lookupSession) return;
  const uint32_t id = FindKeyInKeyLists(engine, kMainPaneControls.data(), kActionSwitchDictionary);
  HWND button = id ? Child(static_cast<int>(id)) : nullptr;
  if (!button) return;
  // The current dictionary's name (navigation state 3), which a switch
  // leaves behind.
  LookupButtonInfo nav{};
  LookupGetNavState(AppContextPointer->lookupSession, kLookupNextDict, &nav);
  SetDictButtonLabel(button, nav, true);
}

bool MenuCommandAction(UINT id, int* action, int* argument) {
  if (id == 0) return false;
  for (int a = kFirstAction; a <= kLastAction; ++a)
    if (kActions[a].menuItem == id) {
      *action = a;
      *argument = kActions[a].menuArgument;
      return true;
    }
  return false;
}

void ExecuteAction(int action, int argument) {
  if (action < kFirstAction || action > kLastAction || !AppContextPointer || !AppContextPointer->engine) return;
  if (kActions[action].run) kActions[action].run(argument);
}

bool ActionDoesNothing(int action) { return RowOf(action).run == nullptr; }

// ---- Images and navigation states ----

int NavStateImageFor(int state, bool latin) {
  switch (state) {
    case 1:
    case 2:
      return kToolImageLeft;
    case 3:
    case 4:
      return kToolImageRight;
    case 5:
      return latin ? kToolImageEnglish : kToolImageEnglishHan;
    case 6:
      return latin ? kToolImageChinese : kToolImageChineseHan;
    case 7:
      return latin ? kToolImageFullTextEnglish : kToolImageFullTextEnglishHan;
    case 8:
      return latin ? kToolImageFullTextChinese : kToolImageFullTextChineseHan;
    case 9:
      return kToolImageSimplified;
    case 10:
      return kToolImageTraditional;
    case 11:
      return latin ? kToolImageEntry : kToolImageEntryHan;
    case 12:
      return latin ? kToolImageResultsList : kToolImageResultsListHan;
    default:  // the card button's state (13) among them
      return kToolImageAddCard;
  }
}

int ActionNavState(int action) { return RowOf(action).navState; }

int ActionImageFor(int action, bool latin, bool displayMode, int navState) {
  const ActionRow& row = RowOf(action);
  if (row.navState >= 0) return NavStateImageFor(navState, latin);
  return latin ? row.latinImage : displayMode ? row.displayImage : row.plainImage;
}

bool ActionHasHoldMenu(int action) { return RowOf(action).holdOnButton; }

// ---- Hold menus ----

void BuildActionHoldMenu(int action, HoldMenuItems* items) {
  if (const auto build = RowOf(action).holdMenu) build(items);
}

LRESULT HandleMenuCommand(HWND window, WPARAM wParam, LPARAM lParam) {
  (void)lParam;
  const UINT id = LOWORD(wParam);
  const UINT code = HIWORD(wParam);
  if (id >= kMainKeyboardE && id <= kMainKeyboardZ) {
    SetPref(AppEngine(), kPrefCompactKeyboardKind, static_cast<int32_t>(id - kMainKeyboardE));
    FillKeyboardGrid();
    return 0;
  }
  if (id == kMainStrokeCombo) {
    if (code == CBN_CLOSEUP) {
      const LRESULT item = SendMessageW(GetDlgItem(window, kMainStrokeCombo), CB_GETCURSEL, 0, 0);
      if (item >= 0) ScrollRadicalGrid(static_cast<int32_t>(item));
    }
    return 0;
  }
  int action = 0, argument = -1;
  if (MenuCommandAction(id, &action, &argument)) ExecuteAction(action, argument);
  return 0;
}
