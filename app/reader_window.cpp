#include "app/reader_window.h"

#include "app/app_seams.h"
#include "app/reader_dialogs.h"
#include "app/reader_layout.h"
#include "app/reader_options.h"
#include "app/reader_page.h"
#include "app/reader_popup.h"
#include "app/reader_source.h"
#include "app/reader_window_notify.h"
#include "app/reader_window_state.h"
#include "engine/mem_handle.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/shell.h"
#include "platform/window.h"
#include "toolkit/app_context.h"
#include "toolkit/control_frame.h"
#include "toolkit/ui_dialog.h"

namespace {

bool IsNavigationKey(WPARAM key) {
  return key == VK_RETURN || key == VK_LEFT || key == VK_UP || key == VK_RIGHT || key == VK_DOWN;
}

BOOL OnInit(HWND window) {
  if (!ReaderDoc()) {
    SetFullScreenMode(window, false);
    DestroyWindow(window);
    return FALSE;
  }
  ReaderState.window = window;
  AppReaderWindow = window;
  ReaderState.firstActivation = 1;
  ReaderState.openSectionLevel = -1;
  ReaderState.activateInfo = SHACTIVATEINFO{};
  ReaderState.activateInfo.cbSize = SHACTIVATEINFO_DEVICE_SIZE;
  CreateReaderChildren(window);
  if (ShouldHideMenuBars()) CreateFullScreenMenuBar(window);
  else
    InitFullScreenDialog(window);
  // The keys come to the window itself: its fields take no focus.
  SetFocus(window);
  return FALSE;
}

void OnActivate(HWND window, WPARAM wParam, LPARAM lParam) {
  SHHandleWMActivate(window, wParam, lParam, &ReaderState.activateInfo, 0);
  if (LOWORD(wParam) == WA_INACTIVE || !ReaderDoc()) return;
  if (ReaderState.firstActivation) {
    ReaderState.firstActivation = 0;
    LayoutReaderChildren(window);
    GoToStartPosition(ReaderDoc());
    return;
  }
  if (ShouldHideMenuBars()) SetFullScreenMode(window, true);
}

void OnJump(WPARAM value, LPARAM kind) {
  ReaderDocument* doc = ReaderDoc();
  if (!doc) return;
  switch (kind) {
    case kJumpToOffset:
      GoToPercentOrOffset(doc, value, 0);
      break;
    case kJumpToPercent:
      GoToPercentOrOffset(doc, value, 1);
      break;
    case kJumpToBookmark:
      GoToBookmark(doc, static_cast<int32_t>(value));
      break;
    default:
      break;
  }
}

void OnDestroy(HWND window) {
  CloseReaderPopup();
  if (ReaderDoc()) CloseReaderSource();
  if (ReaderState.definition) {
    if (ReaderState.definitionLocked) UnlockMemHandle(ReaderState.definition);
    FreeMemHandle(ReaderState.definition);
  }
  ReaderState.definition = nullptr;
  ReaderState.definitionLocked = nullptr;
  if (ReaderState.window == window) ReaderState.window = nullptr;
  if (AppReaderWindow == window) AppReaderWindow = nullptr;
  if (ReaderState.coveredDoneButton && IsWindow(ReaderState.coveredDoneButton))
    ShowWindow(ReaderState.coveredDoneButton, SW_SHOWNA);
  ReaderState.coveredDoneButton = nullptr;
}

}  // namespace

INT_PTR ReaderWndProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_INITDIALOG:
      return OnInit(window);
    case WM_ACTIVATE:
      OnActivate(window, wParam, lParam);
      return TRUE;
    case WM_SIZE:
      if (ReaderState.window == window && !ReaderState.firstActivation) LayoutReaderChildren(window);
      return TRUE;
    case WM_KEYDOWN:
    case WM_KEYUP:
      if (!IsNavigationKey(wParam)) return FALSE;
      ReaderNavigationKey(wParam, msg == WM_KEYUP);
      return TRUE;
    case WM_NOTIFY:
      return HandleReaderNotify(window, reinterpret_cast<const NMHDR*>(lParam)) ? TRUE : FALSE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == kReaderCloseButton) {
        CloseReaderWindow();
        return TRUE;
      }
      // A second tap soon after the first arrives as a double click.
      if (LOWORD(wParam) == kReaderPercentLabel && (HIWORD(wParam) == STN_CLICKED || HIWORD(wParam) == STN_DBLCLK)) {
        OpenJumpToDialog();
        return TRUE;
      }
      return FALSE;
    case kReaderJumpMessage:
      OnJump(wParam, lParam);
      return TRUE;
    case kReaderItemTextRequest:
      SectionRowText(reinterpret_cast<const ListItemTextRequest*>(lParam));
      return TRUE;
    case WM_DESTROY:
      OnDestroy(window);
      return FALSE;
    default:
      return FALSE;
  }
}

HWND ShowReaderWindow(HWND parent) {
  HWND window =
      CreateDialogParamW(AppInstance, MAKEINTRESOURCEW(kReaderWindowDialog), parent, ReaderWndProc, 0);
  if (!window) {
    CloseReaderSource();
    return nullptr;
  }
  if (ShouldHideMenuBars()) {
    SetFullScreenMode(window, true);
    // The shell's strip with the Done button of the window beneath stays
    // on top of a full-screen window; that Done would close the reader's
    // owner under it.
    HWND done = SHFindDoneButton(parent);
    if (done && IsWindowVisible(done)) {
      ShowWindow(done, SW_HIDE);
      ReaderState.coveredDoneButton = done;
    }
  }
  ShowWindow(window, SW_SHOW);
  SetForegroundWindow(window);
  return window;
}

void OpenReaderOnText(HWND parent, const WCHAR* text, uint32_t bytes) {
  if (BringReaderForward()) return;
  LoadReaderSettings();
  if (OpenReaderMemorySource(text, bytes, &ReaderState.settings) != 0) return;
  ShowReaderWindow(parent);
}

bool BringReaderForward() {
  if (!ReaderState.window) return false;
  SetForegroundWindow(ReaderState.window);
  return true;
}

void CloseReaderWindow() {
  HWND window = ReaderState.window;
  if (!window) return;
  CloseReaderPopup();
  CloseReaderSource();
  SetFullScreenMode(window, false);
  DestroyWindow(window);
}
