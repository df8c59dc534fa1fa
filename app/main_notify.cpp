/*
 * Turns the main window's control notifications and the lookup engine's update notices into
 * actions. HandleMainNotify dispatches each WM_NOTIFY by its code and control id to small handlers
 * for the input field, definition, result and recent lists, grids, radical selector, writing box,
 * dividers and tool buttons. OnEngineUpdate takes one update record and runs its steps in a fixed
 * order. The steps are: tool bar, toast or card report, state save, a repeat search that ends the
 * notice early, then definition, highlight, opening the list pane and syncing the list. The
 * definition text lives in a memory handle in the app context and stays locked while the field
 * shows it. The flags highlightShown and radicalTableOpen carry state between these handlers and
 * the input section.
 */
#include "app/main_notify.h"

#include <cstring>

#include "app/app_records.h"
#include "app/app_seams.h"
#include "app/field_gestures.h"
#include "app/main_actions.h"
#include "app/main_input.h"
#include "app/main_layout.h"
#include "app/main_search.h"
#include "app/main_state.h"
#include "app/main_toolbar.h"
#include "app/store_held.h"
#include "app/text_gesture.h"
#include "app/tool_buttons.h"
#include "engine/chinese_units.h"
#include "engine/dict_set.h"
#include "engine/lookup_session.h"
#include "engine/mem_handle.h"
#include "engine/preferences.h"
#include "engine/text_encoding.h"
#include "platform/heap.h"
#include "platform/menu.h"
#include "platform/paint.h"
#include "platform/window.h"
#include "toolkit/app_context.h"
#include "toolkit/control_capturebox.h"
#include "toolkit/control_field.h"
#include "toolkit/control_frame.h"
#include "toolkit/control_grid.h"
#include "toolkit/control_list.h"
#include "toolkit/control_resizer.h"
#include "toolkit/control_selector.h"
#include "toolkit/control_taphold.h"
#include "toolkit/keyboard_layout.h"
#include "toolkit/pane_layout.h"
#include "toolkit/ui_dialog.h"
#include "toolkit/ui_menu.h"
#include "toolkit/ui_notice.h"
#include "toolkit/ui_scale.h"

namespace {

// The definition's first block; the session grows it as an entry needs.
constexpr uint32_t kDefinitionBlockBytes = 256;
// The dictionary toast: half a second, size 32.
constexpr uint32_t kToastMs = 500;
constexpr int kToastSize = 32;
// The length of the dictionary short-name buffer, which gets one more slot for the terminator.
constexpr int kShortNameChars = 40;
// What a tap on a result does (the list-tap preference): only selects, goes
// to the full list, hides the list pane, or either of the two by what the
// list shows.
enum : int32_t { kListTapSelects = 0, kListTapFullList = 1, kListTapHidesList = 2, kListTapEither = 3 };
// The recent-query drop-down is this high at 96 dpi.
constexpr int kRecentListHeight = 100;
constexpr uint16_t kRecentListSize = 18;

AppContext* App() { return AppContextPointer; }

// Returns the list pane's side from the engine's pane layout; callers compare it with kPaneFill
// and kPaneHidden.
int32_t ListSide() {
  int32_t side = 0;
  GetListPaneLayout(AppEngine(), &side, nullptr);
  return side;
}

bool IsHan(uint32_t c) { return IsChineseUnit(c); }

// Steps 5 and 6 of a notice: the new definition and its highlight.
void ShowDefinition(LookupSession* session) {
  // The handle is made on first use, and a failed allocation leaves the definition as it was.
  // Later calls unlock the earlier lock before the entry is formatted into the handle and lock
  // again afterwards, so the field always gets the pointer from the latest lock.
  AppContext* app = App();
  if (!app->definitionText) {
    app->definitionText = NewMemHandle(kDefinitionBlockBytes);
    if (!app->definitionText) return;
  } else if (app->definitionTextLocked) {
    UnlockMemHandle(app->definitionText);
    app->definitionTextLocked = nullptr;
  }
  LookupFormatCurrentEntry(session, app->definitionText, 0);
  app->definitionTextLocked = LockMemHandle(app->definitionText);
  // While the list fills the content area the definition is behind it.
  SendMessageW(MainWindow.definition, WM_SETTEXT, ListSide() == kPaneFill ? 0 : 1,
               reinterpret_cast<LPARAM>(app->definitionTextLocked));
  // The new text carries no highlight until ShowHighlight runs.
  highlightShown = 0;
}

void ShowHighlight(LookupSession* session) {
  const WCHAR* text = static_cast<const WCHAR*>(App()->definitionTextLocked);
  uint32_t start = 0, end = 0;
  // With no text, or when the query is not found, the range becomes 0..0; then no selection is
  // set, but the show-range message is still sent.
  if (!text || FindQueryInEntryText(session, text, &start, &end) != 0) start = end = 0;
  if (end > start) SendMessageW(MainWindow.definition, kFieldSetSelection, start, end);
  // Start goes in the high 16 bits and end in the low 16: start 5 and end 9 give 0x50009.
  SendMessageW(MainWindow.definition, kFieldShowRange, (start << 16) | (end & 0xFFFF), 0);
  Repaint(MainWindow.definition, false);
  highlightShown = 1;
}

// Starts from the list's own count, selection, top row and visible rows (info indexes 1 to 4) and
// takes the session's count or selection only where the notice flags them. It then clamps the
// selection into the rows, moves top so that a full page shows, and moves top to the selection
// when the selection is off screen. For example, count 10, rows 4, top 8 and selection 2 give top
// 6, then top 2.
void UpdateList(LookupSession* session, const LookupUpdateRecord* update) {
  HWND list = MainWindow.resultsList;
  if (!list) return;
  uint32_t count = static_cast<uint32_t>(SendMessageW(list, kListGetInfo, 1, 0));
  uint32_t selection = static_cast<uint32_t>(SendMessageW(list, kListGetInfo, 2, 0));
  uint32_t top = static_cast<uint32_t>(SendMessageW(list, kListGetInfo, 3, 0));
  const uint32_t rows = static_cast<uint32_t>(SendMessageW(list, kListGetInfo, 4, 0));
  uint32_t sessionRows = 0, sessionIndex = 0;
  LookupGetCounts(session, &sessionRows, &sessionIndex);
  if (update->listLength) count = sessionRows;
  if (update->listSelection) selection = sessionIndex;
  if (count == 0) {
    selection = 0;
    top = 0;
  } else {
    if (selection >= count) selection = count - 1;
    if (top + rows > count) top = count > rows ? count - rows : 0;
    if (top > selection || top + rows <= selection) top = selection;
  }
  SendMessageW(list, kListSetInfo, 1, static_cast<LPARAM>(count));
  SendMessageW(list, kListSetInfo, 2, static_cast<LPARAM>(selection));
  SendMessageW(list, kListSetInfo, 3, static_cast<LPARAM>(top));
  // Only redraw or length changes repaint, and only while the list pane is not hidden; a
  // selection-only change is just set.
  if ((update->listRedraw || update->listLength) && ListSide() != kPaneHidden) Repaint(list, false);
}

// ---- notifications ----

void OnInputChanged(const FieldNotify* n) {
  // Two flags share the field: the low byte means the change came from backspace, and the next
  // byte means search even when the field is empty; 0x0101 sets both.
  const uint32_t flags = n->payload.changedByBackspace;
  const bool backspace = (flags & 0xFF) != 0;
  const bool evenIfEmpty = ((flags >> 8) & 0xFF) != 0;
  // With the no-search-on-backspace preference, a backspace cancels any pending search timer and
  // starts no search.
  if (backspace && AppPref(kPrefNoSearchOnBackspace)) {
    KillTimer(MainWindow.window, kSearchTimer);
    return;
  }
  StartSearch(MainWindow.inputField, nullptr, evenIfEmpty, false);
}

void OnLinkPicked(const FieldNotify* n) {
  // Only link-tap modes 1 (put the word into the input field) and 2 (popup definition) act; any
  // other mode ignores the link.
  const int32_t mode = AppPref(kPrefLinkTapAction);
  if (mode != 1 && mode != 2) return;
  // The link's text wins over its target.
  const WCHAR* word = n->payload.link.text ? n->payload.link.text : n->payload.link.target;
  if (!word) return;
  // The conversion returns a new buffer. The trim below edits that buffer in place, and LocalFree
  // releases it on every path after this point.
  WCHAR* converted = ConvertPinyinToneMarks(word, nullptr);
  if (!converted) return;
  // Trimmed of blanks at both ends.
  WCHAR* begin = converted;
  while (*begin == u' ' || *begin == u'\t') ++begin;
  size_t length = std::char_traits<WCHAR>::length(begin);
  while (length > 0 && (begin[length - 1] == u' ' || begin[length - 1] == u'\t')) begin[--length] = 0;
  if (length > 0) {
    if (mode == 1) {
      SendMessageW(MainWindow.inputField, WM_SETTEXT, 1, reinterpret_cast<LPARAM>(begin));
      SetFocus(MainWindow.inputField);
    } else if (AppSeams.showPopupDefinition) {
      const uint16_t dict = LookupGetCurrentDict(AppSession());
      // A Han first character in a dictionary of language 0 opens the popup with dictionary -1;
      // every other case passes the current dictionary.
      if (IsHan(begin[0]) && GetDictLanguage(AppEngine(), dict) == 0)
        AppSeams.showPopupDefinition(MainWindow.window, begin, 0, 0, -1);
      else
        AppSeams.showPopupDefinition(MainWindow.window, begin, 0, 1, dict);
    }
  }
  LocalFree(converted);
}

void ToggleRecentList(HWND window) {
  // The field button toggles the list: when the recent list is open, it is destroyed and nothing
  // else happens.
  if (HWND open = GetDlgItem(window, kMainRecentList)) {
    DestroyWindow(open);
    return;
  }
  RECT field{};
  GetWindowRect(MainWindow.inputField, &field);
  // The drop-down's top-left corner is the field's bottom-left corner in the window's client
  // coordinates, and the list is as wide as the field.
  POINT corner{field.left, field.bottom};
  ScreenToClient(window, &corner);
  ListCreateParams list{};
  list.itemCount = LookupGetRecentQueryCount(AppSession());
  list.fontSlot = App()->fontId;
  list.fontSize = kRecentListSize;
  HWND open = CreateWindowExW(0, kListClassName, u"", WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL, corner.x,
                              corner.y, field.right - field.left, ScaleByDpi(kRecentListHeight), window,
                              reinterpret_cast<HMENU>(static_cast<intptr_t>(kMainRecentList)), AppInstance, &list);
  // A new child starts below its siblings: the list drops over them.
  if (open) SetWindowPos(open, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void OnResultTap(HWND list, UINT code) {
  LookupSession* session = AppSession();
  uint32_t rows = 0;
  LookupGetCounts(session, &rows, nullptr);
  // The list's selection is clamped to 0 when it is past the session's rows, and that entry is
  // always shown, even when the tap does nothing more.
  uint32_t i = static_cast<uint32_t>(SendMessageW(list, kListGetInfo, 2, 0));
  if (i >= rows) i = 0;
  int32_t tap = AppPref(kPrefListTapAction);
  // The either mode picks the full list while the session shows results, and otherwise hides the
  // list.
  if (tap == kListTapEither) tap = LookupIsShowingResults(session) ? kListTapFullList : kListTapHidesList;
  // With the double-only preference, only the activate code acts; a choose code then just selects.
  const bool acts = (tap == kListTapFullList || tap == kListTapHidesList) &&
                    (AppPref(kPrefListTapDoubleOnly) == 0 || code == kListActivateCode);
  LookupShowEntryAt(session, i);
  if (!acts) return;
  if (tap == kListTapFullList) LookupHandleCommand(session, kLookupToFullList, -1);
  else
    ExecuteAction(kActionListPane, -1);
}

void OnRecentPicked(HWND window, HWND list) {
  LookupSession* session = AppSession();
  const uint32_t i = static_cast<uint32_t>(SendMessageW(list, kListGetInfo, 2, 0));
  WCHAR text[kSearchTextMax + 1] = {};
  // When the text fetch fails, the list stays open and nothing changes. Otherwise the list closes
  // before the query goes into the field, and the session selects that query last.
  if (LookupGetRecentQueryText(session, i, text, kSearchTextMax + 1) != 0) return;
  DestroyWindow(list);
  SendMessageW(MainWindow.inputField, WM_SETTEXT, 1, reinterpret_cast<LPARAM>(text));
  LookupSelectRecentQuery(session, i);
  (void)window;
}

void OnGridCell(const ControlNotify* n) {
  // value1 is the tapped cell's character, and 0 marks an empty cell that does nothing.
  const uint16_t character = n->payload.grid.value1;
  if (character == 0) return;
  HWND input = MainWindow.inputField;
  if (n->header.idFrom == kMainKeyboardGrid) {
    // Character 8 from the keyboard grid is posted as a backspace WM_CHAR, so it reaches the field
    // after this notification has been handled; any other character goes in as a one-character
    // replace.
    if (character == 8) PostMessageW(input, WM_CHAR, 8, 0);
    else {
      const WCHAR text[2] = {character, 0};
      SendMessageW(input, kFieldReplaceCount, 1, reinterpret_cast<LPARAM>(text));
    }
    return;
  }
  HWND selector = GetDlgItem(MainWindow.window, kMainRadicalSelector);
  // In radical mode with the table open, a tap picks a radical. Its character and the low byte of
  // value2 (its stroke count) become preferences, and the table closes. The grid then refills with
  // that radical's characters, and the selector shows the radical back in toggle mode.
  if (AppPref(kPrefInputKind) == 1 && radicalTableOpen) {
    SetPref(AppEngine(), kPrefRadicalChar, character);
    SetPref(AppEngine(), kPrefRadicalStrokes, n->payload.grid.value2 & 0xFF);
    radicalTableOpen = 0;
    FillRadicalGrid(AppPref(kPrefRadicalStrokes), character);
    const WCHAR text[2] = {character, 0};
    SendMessageW(selector, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
    SendMessageW(selector, kSelectorSetMode, kSelectorToggle, 0);
    Repaint(selector, false);
    return;
  }
  const bool handwriting = AppPref(kPrefInputKind) == 0;
  if (handwriting && AppPref(kPrefAutoEnterCandidate) && AppPref(kPrefAutoRecognize) != -1)
    SendMessageW(input, WM_CHAR, 8, 0);  // the new candidate replaces the one inserted before
  const WCHAR text[2] = {character, 0};
  SendMessageW(input, kFieldReplaceCount, 1, reinterpret_cast<LPARAM>(text));
  if (!handwriting) return;
  const bool embedded = AppPref(kPrefCompactHandwriting) != 0;
  // Leaving full screen after input is done by running the box-option button as if it had been
  // tapped.
  if (embedded && AppPref(kPrefLeaveFullScreenAfterInput) && AppPref(kPrefWritingBoxOption))
    RunToolButton(kMainBoxOptionButton, -1);
  // Without a handwriting engine, the ink is left as it is.
  if (!App()->hwrEngine) return;
  if (embedded) {
    HWND box = WritingBoxWindow();
    SendMessageW(box, kCaptureboxClear, 0, 0);
    Repaint(box, false);
    // With recognition on every stroke end (-1), the panel controls hide again after clearing;
    // OnInkEnded shows them when the first stroke ends.
    if (AppPref(kPrefAutoRecognize) == -1) ShowInputPanelControls(AppEngine(), &MainWindow.sink, false);
  } else {
    SendMessageW(GetDlgItem(MainWindow.window, kMainWritingBox), kCaptureboxClear, 0, 0);
  }
}

void OnSelectorMode(const ControlNotify* n) {
  // Mode 2 closes the table and shows the stored radical's characters, mode 3 opens the table, and
  // any other mode is ignored.
  if (n->payload.selector.mode == 2) {
    radicalTableOpen = 0;
    FillRadicalGrid(AppPref(kPrefRadicalStrokes), AppPref(kPrefRadicalChar));
  } else if (n->payload.selector.mode == 3) {
    radicalTableOpen = 1;
    FillRadicalGrid(0, 0);
  }
}

void OnInkEnded(const ControlNotify* n) {
  // payload.index holds the number of strokes so far, so the controls appear only when the first
  // stroke ends.
  const uint32_t strokes = n->payload.index;
  if (strokes == 1 && AppPref(kPrefCompactHandwriting)) ShowInputPanelControls(AppEngine(), &MainWindow.sink, true);
  // A value of -1 recognizes at once with argument 1, and 0 waits for the button. Any other value
  // is the timer delay in milliseconds: 800 arms kHandwritingTimer for 800 ms, and the start of a
  // new stroke cancels it in HandleMainNotify.
  const int32_t delay = AppPref(kPrefAutoRecognize);
  if (delay == -1) RunToolButton(kMainRecognizeButton, 1);
  else if (delay != 0)
    SetTimer(MainWindow.window, kHandwritingTimer, static_cast<UINT>(delay), nullptr);
}

void OnDividerMoved(HWND window, const ControlNotify* n) {
  const int32_t factor = App()->dpiFactor ? App()->dpiFactor : 3;
  RECT client{};
  GetClientRect(window, &client);
  const PaneRect units{0, 0, (client.right - client.left) / factor, (client.bottom - client.top) / factor};
  // The drag position arrives in pixels and is divided by the same factor as the client rectangle,
  // so position 300 at factor 3 is 100 units. The forced layout below then applies the new pane
  // sizes.
  SetPaneSizeFromDrag(AppEngine(), units, n->header.idFrom == kMainInputDivider,
                      static_cast<int32_t>(n->payload.resizer.position) / factor);
  LayoutMainWindow(window, false);
}

// The input mode button's hold menu: the four modes, the current one
// checked.
void AppendInputModeItems(HMENU menu) {
  const int32_t mode = AppPref(kPrefInputKind);
  const int32_t full = AppPref(kPrefCompactHandwriting);
  static constexpr const WCHAR* kModes[] = {u"Palette HWR", u"Fullscreen HWR", u"Radical", u"Keyboard"};
  // Handwriting is split by the compact preference into the palette and fullscreen items;
  // ShowToolButtonMenu maps the chosen index back.
  const bool checked[] = {mode == 0 && full == 0, mode == 0 && full != 0, mode == 1, mode == 2};
  for (int i = 0; i < 4; ++i) AppendMenuW(menu, checked[i] ? MF_CHECKED : MF_STRING, kMenuFirstItemId + i, kModes[i]);
}

}  // namespace

int OnEngineUpdate(void*, const LookupUpdateRecord* update) {
  AppContext* app = App();
  LookupSession* session = AppSession();
  // Notices during start-up, before the window's children exist, have
  // nothing to show; the first search after them shows the state.
  if (!app || !session || !update || !MainWindow.window) return 0;
  if (update->toolBar) RefreshToolBar();
  if (update->dictNotice) {
    WCHAR name[kShortNameChars + 1] = {};
    GetDictShortName(app->engine, LookupGetCurrentDict(session), name, kShortNameChars + 1);
    ShowToast(MainWindow.window, name, kToastMs, kToastSize, false);
  } else if (update->cardResult) {
    const int answer = ReportCardResult(MainWindow.window, update->cardResult, update->cardArgument);
    // The duplicate question: a new card anyway (1) or the existing card (2).
    if (update->cardResult == kCardResultAsk && (answer == 1 || answer == 2))
      LookupHandleCommand(session, answer == 1 ? kLookupAddCardAnyway : kLookupAddCardExisting, update->cardArgument);
  }
  if (update->saveState) SaveStateToRegistry(false);
  // A repeat search ends the notice here, so the definition, highlight, list-pane and list steps
  // are skipped.
  if (update->searchAgain) {
    StartSearch(MainWindow.inputField, nullptr, true, true);
    return 0;
  }
  if (update->definition) ShowDefinition(session);
  if (update->highlight) ShowHighlight(session);
  // A chosen entry opens a hidden list pane when open-on-search is set, through the same action as
  // the pane button.
  if (update->entryChosen && AppPref(kPrefOpenListOnSearch) && ListSide() == kPaneHidden)
    ExecuteAction(kActionListPane, -1);
  if (update->listRedraw || update->listLength || update->listSelection) UpdateList(session, update);
  return 0;
}

void RedisplayCurrentEntry() {
  LookupSession* session = AppSession();
  if (!App() || !session || !MainWindow.window) return;
  // highlightShown is read before ShowDefinition clears it, so a highlight that was showing is put
  // back on the new text.
  const bool highlighted = highlightShown != 0;
  ShowDefinition(session);
  if (highlighted) ShowHighlight(session);
}

// Returns 1 in every case. The header is reinterpreted both as a field record and as a control
// record, and each case reads only the one that its code belongs to.
LRESULT HandleMainNotify(HWND window, const NMHDR* header) {
  if (!header || !App()) return 1;
  const int id = static_cast<int>(header->idFrom);
  const auto* field = reinterpret_cast<const FieldNotify*>(header);
  const auto* control = reinterpret_cast<const ControlNotify*>(header);
  switch (static_cast<int>(header->code)) {
    case kFieldChanged:
      if (id == kMainInputField) OnInputChanged(field);
      break;
    case kFieldPen:
      // A held pen on the input field opens the edit menu; any pen notice from the definition
      // drops the highlight flag and goes to tap-and-hold text handling.
      if (id == kMainInputField && (field->payload.pen.flags & kFieldPenHeld)) ShowEditContextMenu(window, field);
      else if (id == kMainDefinition) {
        highlightShown = 0;
        HandleTextTapHold(field);
      }
      break;
    case kFieldLink:
      if (id == kMainDefinition) OnLinkPicked(field);
      break;
    case kFieldButton:
      if (id == kMainInputField && AppPref(kPrefExtraButton)) ToggleRecentList(window);
      break;
    case kListChooseCode:
    case kListActivateCode:
      // Choose and activate codes both reach OnResultTap, which tells them apart for the
      // double-only preference.
      if (id == kMainResultsList) OnResultTap(header->hwndFrom, header->code);
      else if (id == kMainRecentList)
        OnRecentPicked(window, header->hwndFrom);
      break;
    case kGridChosenCode:
      if (id == kMainCandidateGrid || id == kMainKeyboardGrid) OnGridCell(control);
      break;
    case kSelectorModeCode:
      if (id == kMainRadicalSelector) OnSelectorMode(control);
      break;
    case kCaptureboxStrokeEnded:
      // Stroke notices are handled whatever their control id.
      OnInkEnded(control);
      break;
    case kCaptureboxStrokeBegun:
      KillTimer(window, kHandwritingTimer);
      break;
    case kResizerMovedCode:
      if (id == kMainListDivider || id == kMainInputDivider) OnDividerMoved(window, control);
      break;
    case kTapholdTapCode:
      RunToolButton(id, -1);
      break;
    case kTapholdHoldCode:
      ShowToolButtonMenu(window, header->hwndFrom, id);
      break;
    case SHNN_SHOW: {
      // Byte 24 of the device's record: the tap's y, negative for a tap
      // that did not come from the screen.
      const int32_t y = reinterpret_cast<const NMSHN*>(header)->pt.y;
      // When y is negative or the OS flag is set, the seam zuzezurAvizodLookup is called with 0,
      // and only if it is set.
      if ((y < 0 || App()->osAtLeast5_2_20480) && AppSeams.zuzezurAvizodLookup) AppSeams.zuzezurAvizodLookup(0);
      break;
    }
    default:
      break;
  }
  return 1;
}

// The mode button gets the four input modes, and any other button gets its action's hold menu; a
// negative index means nothing was picked.
void ShowToolButtonMenu(HWND window, HWND button, int id) {
  HMENU menu = CreatePopupMenu();
  if (!menu) return;
  const bool modeButton = id == kMainInputModeButton;
  const int action = modeButton ? 0 : ToolActionOfButton(id);
  HoldMenuItems items{};
  items.menu = menu;
  items.owner = window;
  if (modeButton) AppendInputModeItems(menu);
  else
    BuildActionHoldMenu(action, &items);
  const int index = TrackHoldMenu(window, button, menu);
  if (index < 0) return;
  if (modeButton) {
    // Indexes 0 and 1 both set input kind 0 and pass the index to SetLayoutSetting10 for palette
    // or fullscreen; indexes 2 and 3 become kinds 1 and 2 and leave that setting alone. A forced
    // layout follows.
    SetPref(AppEngine(), kPrefInputKind, index <= 1 ? 0 : index - 1);
    if (index <= 1) SetLayoutSetting10(AppEngine(), index);
    LayoutMainWindow(window, false);
    return;
  }
  // Any other button runs its action with the argument carried by the picked item.
  ExecuteAction(action, HoldMenuArgument(items, index));
}
