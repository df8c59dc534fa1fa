/*
 * Turns a tap or hold on one of four shared text fields into an action. HandleTextTapHold filters
 * by control id and hands the pen data and the gesture preferences to DecideTextGesture. It may
 * narrow the selection to one character, then magnifies, opens character information or the pop-up
 * definition, copies, sends to the main input, or shows the word menu, which dispatches its choice
 * to the same pieces. Each piece reads the selection through field_selection, and only for the
 * main definition does it fall back to the current headword.
 */
#include "app/field_gestures.h"

#include <string>

#include "app/app_actions.h"
#include "app/app_seams.h"
#include "app/field_selection.h"
#include "app/text_gesture.h"
#include "engine/chinese_units.h"
#include "engine/lookup_session.h"
#include "engine/text_encoding.h"
#include "platform/heap.h"
#include "platform/menu.h"
#include "platform/window.h"
#include "toolkit/app_context.h"
#include "toolkit/control_field.h"
#include "toolkit/ui_dialog.h"
#include "toolkit/ui_menu.h"
#include "toolkit/ui_notice.h"

namespace {

// The pop-up definition is asked for at most this many characters.
constexpr uint32_t kPopupTextMax = 64;

// The word menu's commands.
enum : UINT {
  // The five commands take consecutive ids from kMenuFirstItemId, and TrackPopupMenuEx hands one
  // of them back.
  kWordMenuCopy = kMenuFirstItemId,
  kWordMenuCopyToInput,
  kWordMenuMagnify,
  kWordMenuCharInfo,
  kWordMenuPopup,
};

// Every piece here uses this one test for a Chinese character, so magnify, character information
// and the headword fallback agree.
bool IsChineseForSheets(WCHAR c) { return IsChineseTextUnit(c); }

uint32_t Length(const WCHAR* text) {
  uint32_t n = 0;
  while (text[n]) ++n;
  return n;
}

// The main window's current entry's headword into `buffer`.
void FetchHeadword(WCHAR* buffer, uint32_t size) {
  // The buffer is emptied first, so it holds an empty headword when there is no context or
  // session. The last unit is then set to zero whatever the fetch wrote, so the scans over the
  // buffer stop inside it.
  buffer[0] = 0;
  LookupSession* session = AppContextPointer ? AppContextPointer->lookupSession : nullptr;
  if (session) LookupFetchEntry(session, buffer, size, 0);
  buffer[size - 1] = 0;
}

// The field's whole selection as plain text (empty without one).
std::u16string SelectionText(HWND field) {
  uint32_t start = 0, end = 0;
  if (!FieldSelection(field, &start, &end)) return {};
  // For a selection of units 3 to 7 the string is sized 4, then resized to the count the copy
  // returns, which is smaller when style codes are dropped.
  std::u16string text(end - start, u'\0');
  text.resize(GetFieldSelectionText(field, text.data(), end - start + 1));
  return text;
}

// The main window's definition (1030); null without the main window.
HWND MainDefinition() { return AppMainWindow ? GetDlgItem(AppMainWindow, kGestureMainDefinition) : nullptr; }

void CopyToMainInput() {
  // Does nothing when the shell has set no runAction.
  if (AppMainSeams.runAction) AppMainSeams.runAction(kActionCopyToInput, -1);
}

// Character information and the pop-up definition are sheets: an owner in
// full screen (its menu bar shrunk away) leaves it while one is shown. A
// gesture's field holds the pen's capture until its pen-up ends, after the
// sheet: let go of it, or the sheet's first tap goes to the field behind.
template <typename F>
void AroundSheet(bool hideMenuBars, HWND fullScreenWindow, F show) {
  if (GetCapture()) ReleaseCapture();
  RunOutsideFullScreen(fullScreenWindow, hideMenuBars, show);
}

void ShowCharInfoOf(HWND field, HWND owner, bool mainDefinition, bool hideMenuBars, HWND fullScreenWindow) {
  if (!AppSeams.showCharInfo) return;
  const WCHAR c = FirstChineseOfSelection(field, mainDefinition);
  if (!c) return;
  AroundSheet(hideMenuBars, fullScreenWindow, [&] { AppSeams.showCharInfo(owner, c, 1); });
}

void ShowPopupOf(HWND field, HWND owner, bool hideMenuBars, HWND fullScreenWindow) {
  if (!AppSeams.showPopupDefinition) return;
  AroundSheet(hideMenuBars, fullScreenWindow, [&] { PopupFieldSelection(field, owner); });
}

}  // namespace

WCHAR FirstChineseOfSelection(HWND field, bool mainDefinition) {
  const std::u16string selection = SelectionText(field);
  for (WCHAR c : selection)
    if (IsChineseForSheets(c)) return c;
  if (!mainDefinition) return 0;
  WCHAR headword[kLookupQueryUnits + 1];
  FetchHeadword(headword, kLookupQueryUnits + 1);
  for (uint32_t i = 0; headword[i]; ++i)
    if (IsChineseForSheets(headword[i])) return headword[i];
  return 0;
}

void MagnifyFieldSelection(HWND field, HWND owner, bool mainDefinition) {
  const std::u16string selection = SelectionText(field);
  if (!selection.empty()) {
    // For the selection "ab中c" the toast shows "中c". For "abc" outside the main definition, from
    // goes back to 0 and the toast shows "abc". For "abc" in the main definition, it falls through
    // to the headword.
    size_t from = 0;
    while (from < selection.size() && !IsChineseForSheets(selection[from])) ++from;
    if (from == selection.size() && !mainDefinition) from = 0;
    if (from < selection.size()) {
      ShowToastText(owner, selection.c_str() + from, static_cast<uint32_t>(selection.size() - from));
      return;
    }
  }
  if (!mainDefinition) return;
  WCHAR headword[kLookupQueryUnits + 1];
  FetchHeadword(headword, kLookupQueryUnits + 1);
  if (headword[0]) ShowToastText(owner, headword, 0);
}

void PopupFieldSelection(HWND field, HWND owner) {
  if (!AppSeams.showPopupDefinition) return;
  WCHAR selection[kPopupTextMax + 1];
  if (!GetFieldSelectionText(field, selection, kPopupTextMax + 1)) return;
  // Tone marks become digits and the format codes go (both at U+9FB0 and up).
  WCHAR* plain = ConvertPinyinToneMarks(selection, nullptr);
  if (!plain) return;
  // The converted text is also cut to at most 64 units.
  if (Length(plain) > kPopupTextMax) plain[kPopupTextMax] = 0;
  if (plain[0]) AppSeams.showPopupDefinition(owner, plain, 0, 0, -1);
  // Freed on every path once the conversion returned it, including when the text came out empty.
  LocalFree(plain);
}

void HandleTextTapHold(const FieldNotify* notify) {
  if (!notify) return;
  const int id = static_cast<int>(notify->header.idFrom);
  if (id != kGestureMainDefinition && id != kGestureTestAnswer && id != kGestureReaderPage &&
      id != kGestureReaderDialog)
    return;
  HWND field = notify->header.hwndFrom;
  const bool main = id == kGestureMainDefinition;
  // Only the test answer is gated: without the seam it is allowed, and the other fields always
  // are.
  const bool allowed = id != kGestureTestAnswer || !AppSeams.testFieldSheetsAllowed || AppSeams.testFieldSheetsAllowed();
  // The main window stays as it is; only the other fields' windows may leave full screen for a
  // sheet.
  const bool hideMenuBars = !main && ShouldHideMenuBars();
  HWND owner = main ? AppMainWindow : GetParent(field);
  HWND fullScreenWindow = main ? nullptr : GetAncestor(field, GA_ROOT);
  const auto& pen = notify->payload.pen;
  const TextGesture g =
      DecideTextGesture({pen.text, pen.start, pen.end, pen.flags, main, allowed}, ReadTextGesturePrefs());
  // When the decision asks for it, the selection becomes the single character at position, so the
  // action below works on that character.
  if (g.select) SendMessageW(field, kFieldSetSelection, g.position, g.position + 1);
  switch (g.action) {
    case kGestureMagnify:
      MagnifyFieldSelection(field, owner, main);
      break;
    case kGestureCharInfo:
      ShowCharInfoOf(field, owner, main, hideMenuBars, fullScreenWindow);
      break;
    case kGestureCopyToInput:
      CopyToMainInput();
      break;
    case kGesturePopup:
      ShowPopupOf(field, owner, hideMenuBars, fullScreenWindow);
      break;
    case kGestureWordMenu:
      // Copy to Input is offered only for the main definition, and Char Info and Popup Defn only
      // when sheets are allowed.
      ShowWordMenu(notify, main, allowed, hideMenuBars, field, owner, fullScreenWindow);
      break;
    case kGestureCopy:
      SendMessageW(field, WM_COPY, 0, 0);
      break;
    case kGestureNothing:
      break;
  }
}

void ShowWordMenu(const FieldNotify* notify, bool allowCopyToInput, bool allowCharInfo, bool hideMenuBars, HWND field,
                  HWND owner, HWND fullScreenWindow) {
  HMENU menu = CreatePopupMenu();
  if (!menu) return;
  AppendMenuW(menu, MF_STRING, kWordMenuCopy, u"Copy");
  if (allowCopyToInput) AppendMenuW(menu, MF_STRING, kWordMenuCopyToInput, u"Copy to Input");
  AppendMenuW(menu, MF_STRING, kWordMenuMagnify, u"Magnify");
  if (allowCharInfo) {
    AppendMenuW(menu, MF_STRING, kWordMenuCharInfo, u"Char Info");
    AppendMenuW(menu, MF_STRING, kWordMenuPopup, u"Popup Defn");
  }
  // Without a notification the menu opens at the field's origin. The point is converted from field
  // to screen coordinates for TrackPopupMenuEx.
  POINT at{notify ? notify->payload.pen.x : 0, notify ? notify->payload.pen.y : 0};
  ClientToScreen(field, &at);
  const UINT chosen =
      static_cast<UINT>(TrackPopupMenuEx(menu, TPM_RETURNCMD | TPM_VERTICAL, at.x, at.y, owner, nullptr));
  DestroyMenu(menu);
  // Decided from the field itself, apart from the caller's flags, which only decide what the menu
  // lists.
  const bool main = field == MainDefinition();
  switch (chosen) {
    case kWordMenuCopy:
      SendMessageW(field, WM_COPY, 0, 0);
      break;
    case kWordMenuCopyToInput:
      CopyToMainInput();
      break;
    case kWordMenuMagnify:
      MagnifyFieldSelection(field, owner, main);
      break;
    case kWordMenuCharInfo:
      ShowCharInfoOf(field, owner, main, hideMenuBars, fullScreenWindow);
      break;
    case kWordMenuPopup:
      ShowPopupOf(field, owner, false, nullptr);
      break;
    default:
      break;
  }
}
