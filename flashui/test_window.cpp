#include "flashui/test_window.h"

#include "app/app_keys.h"
#include "app/app_seams.h"
#include "engine/preferences.h"
#include "flash/session.h"
#include "flash/session_commands.h"
#include "flash/session_queries.h"
#include "flashui/test_session_end.h"
#include "flashui/test_window_answer.h"
#include "flashui/test_window_buttons.h"
#include "flashui/test_window_layout.h"
#include "flashui/test_window_notify.h"
#include "flashui/test_window_rules.h"
#include "flashui/test_window_state.h"
#include "platform/dialog.h"
#include "platform/paint.h"
#include "platform/resources.h"
#include "platform/shell.h"
#include "platform/window.h"
#include "toolkit/app_context.h"
#include "toolkit/control_field.h"
#include "toolkit/ui_dialog.h"

namespace {

// A key-down repeated while the key is held has bit 30 of lParam set.
constexpr LPARAM kKeyRepeatBit = 0x40000000;

void InitTestDialog(HWND hwnd) {
  TestWindow.window = hwnd;
  AppTestWindow = hwnd;
  CreateTestWindowControls(hwnd);
  if (ShouldHideMenuBars()) {
    CreateFullScreenMenuBar(hwnd);
  } else {
    InitFullScreenDialog(hwnd);
  }
  TestWindow.activateInfo = SHACTIVATEINFO{};
  TestWindow.activateInfo.cbSize = SHACTIVATEINFO_DEVICE_SIZE;
}

void ReleaseTestWindowState(HWND hwnd) {
  KillTimer(hwnd, kTestStatusTimer);
  KillTimer(hwnd, kTestRecognizeTimer);
  UnregisterAppKeys(TestWindow.appKeyClaimed);
  ReleaseDefinitionText();
  // A session that did not end (the window went with its owner, as when
  // the program's close ends the dialogs it was opened over) ends here, as
  // its end was asked for or as when nobody is there to ask. One that ended
  // was let go before.
  if (FlashSession* left = CurrentFlashSession) {
    CurrentFlashSession = nullptr;
    EndTestSessionWithWindow(left);
  }
  if (AppTestWindow == hwnd) AppTestWindow = nullptr;
  TestWindowOpenedFromMain = 0;
  TestWindow = TestWindowRecord{};
}

void OnActivate(HWND hwnd, WPARAM wParam) {
  const bool hide = ShouldHideMenuBars();
  if (LOWORD(wParam) == WA_INACTIVE) {
    // The focus is still the window's: the box that takes it gives it back
    // to the selector being filled.
    NoteSelectorBeingFilled();
    TestWindow.inactive = 1;
    if (hide) SetFullScreenMode(hwnd, false);
    UnregisterAppKeys(TestWindow.appKeyClaimed);
    return;
  }
  TestWindow.inactive = 0;
  // Active, it takes the keys: a window opened over the main window (a
  // resumed session) would leave the focus in the main window's input.
  HWND focus = GetFocus();
  if (focus != hwnd && !IsChild(hwnd, focus)) {
    SetFocus(hwnd);
    FocusAnswerSelector(SelectorBeingFilled());
  }
  if (!TestWindow.activated) {
    TestWindow.activated = 1;
    SessionDisplayLayout layout{};
    if (CurrentFlashSession) GetSessionDisplayLayout(CurrentFlashSession, &layout);
    LayoutTestWindow(hwnd, &layout);
    RegisterAppKeys(AppEngine(), hwnd, kPrefArrayTestKeys, TestWindow.appKeyClaimed);
    SendTestCommand(kCmdStart, -1);
    return;
  }
  if (hide) {
    SetFullScreenMode(hwnd, true);
    // The resize lays it out for the whole screen again (OnSize); drawn
    // again here all the same, for a size that did not change.
    InvalidateRect(hwnd, nullptr, TRUE);
  }
  RegisterAppKeys(AppEngine(), hwnd, kPrefArrayTestKeys, TestWindow.appKeyClaimed);
}

// Laid out for every new size, inactive too: behind a box it has left full
// screen for the task bar and the menu bar, and the controls placed for the
// whole screen would reach below its client area, cut and under a scroll bar.
void OnSize(HWND hwnd) {
  if (!TestWindow.activated) return;
  RECT client{};
  GetClientRect(hwnd, &client);
  if (client.right - client.left == TestWindow.lastWidth && client.bottom - client.top == TestWindow.lastHeight) return;
  RECT strokeBox{};
  GetClientRect(TestItem(kTestIdStrokeBox), &strokeBox);
  RelayoutTestWindow(hwnd);
  RefitStrokeBox(strokeBox);
}

void OnKeyDown(WPARAM key, LPARAM lParam) {
  if (lParam & kKeyRepeatBit) return;
  if (!TakeTapOrKey()) return;
  const int32_t action = LookupPrefPair(AppEngine(), kPrefArrayTestKeys, static_cast<int32_t>(key));
  // Paging the definition is the window's own.
  if (action == kKeyActionScrollUp || action == kKeyActionScrollDown) {
    SendMessageW(TestItem(kTestIdDefinition), action == kKeyActionScrollUp ? kFieldPageUp : kFieldPageDown, 0, 0);
    return;
  }
  if (action == kKeyActionDeleteCard && !ConfirmCardDelete(TestWindow.window)) return;
  if (action > 0) {
    SendTestKeyAction(action);
    return;
  }
  const int32_t choice = ChoiceOfDigitKey(static_cast<UINT>(key), TestWindow.choicesFilled);
  if (choice >= 0) SendTestCommand(kCmdCheckAnswer, choice);
}

void OnTimer(HWND hwnd, WPARAM id) {
  if (id == kTestStatusTimer) {
    if (TestWindow.timedStatus1) RefreshInfoField(1);
    if (TestWindow.timedStatus2) RefreshInfoField(2);
  } else if (id == kTestRecognizeTimer && AppPref(kPrefAutoRecognize) != 0) {
    KillTimer(hwnd, kTestRecognizeTimer);
    RecognizeTestInk();
  }
}

void OnCommand(WPARAM wParam) {
  const int id = LOWORD(wParam);
  switch (id) {
    case IDOK:  // Done
    case IDCANCEL:
      RunTestAction(kCmdEnd, -1);
      return;
    case kTestIdStrokeUndo:
    case kTestIdStrokeClear:
    case kTestIdReplayCorrect:
    case kTestIdReplayEntered:
      RunStrokeBoxButton(id);
      return;
    default:
      return;
  }
}

}  // namespace

bool TestWindowSheetsAllowed() { return !CurrentFlashSession || IsSessionOver(CurrentFlashSession) != 0; }

HWND OpenTestWindow(FlashSession* session, HWND owner, bool openedFromMain) {
  if (AppTestWindow) {
    SetForegroundWindow(AppTestWindow);
    return nullptr;
  }
  if (!session) return nullptr;
  CurrentFlashSession = session;
  TestWindow = TestWindowRecord{};
  TestWindowOpenedFromMain = openedFromMain ? 1 : 0;
  HWND window =
      CreateDialogParamW(AppInstance, MAKEINTRESOURCEW(kTestWindowTemplate), owner, FlashTestWndProc, 0);
  if (!window) {
    CurrentFlashSession = nullptr;
    TestWindowOpenedFromMain = 0;
    return nullptr;
  }
  AppTestWindow = window;
  ShowWindow(window, SW_SHOW);
  if (ShouldHideMenuBars()) SetFullScreenMode(window, true);
  return window;
}

INT_PTR FlashTestWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_INITDIALOG:
      InitTestDialog(hwnd);
      return FALSE;
    case WM_ACTIVATE:
      OnActivate(hwnd, wParam);
      return TRUE;
    case WM_SIZE:
      OnSize(hwnd);
      return TRUE;
    case WM_SETTINGCHANGE:
      SHHandleWMSettingChange(hwnd, wParam, lParam, &TestWindow.activateInfo);
      return TRUE;
    case WM_COMMAND:
      OnCommand(wParam);
      return TRUE;
    case WM_NOTIFY:
      OnTestWindowNotify(hwnd, reinterpret_cast<const NMHDR*>(lParam));
      return TRUE;
    case WM_KEYDOWN:
      OnKeyDown(wParam, lParam);
      return TRUE;
    case WM_TIMER:
      OnTimer(hwnd, wParam);
      return TRUE;
    case WM_DESTROY:
      ReleaseTestWindowState(hwnd);
      return TRUE;
    default:
      return FALSE;
  }
}
