#include "app/main_window.h"

#include "app/app_keys.h"
#include "app/app_records.h"
#include "app/app_seams.h"
#include "app/app_startup.h"
#include "app/damaged_files.h"
#include "app/main_actions.h"
#include "app/main_input.h"
#include "app/main_layout.h"
#include "app/main_notify.h"
#include "app/main_search.h"
#include "app/main_state.h"
#include "app/main_toolbar.h"
#include "app/tool_buttons.h"
#include "engine/chinese_units.h"
#include "engine/dict_engine.h"
#include "engine/lookup_session.h"
#include "engine/preferences.h"
#include "engine/string_utils.h"
#include "platform/clipboard.h"
#include "platform/close_request.h"
#include "platform/heap.h"
#include "platform/imagelist.h"
#include "platform/message.h"
#include "platform/paint.h"
#include "platform/screen.h"
#include "platform/window.h"
#include "toolkit/app_context.h"
#include "toolkit/control_field.h"
#include "toolkit/control_list.h"
#include "toolkit/font_slot.h"
#include "toolkit/ui_dialog.h"
#include "toolkit/ui_system.h"

namespace {

// The shell's "screen orientation changed" setting.
constexpr WPARAM kOrientationSetting = 0x3002;
// A key-down repeated while the key is held has bit 30 of lParam set.
constexpr LPARAM kKeyRepeatBit = 0x40000000;

bool ScreenIsWide() { return GetSystemMetrics(SM_CYSCREEN) < GetSystemMetrics(SM_CXSCREEN); }

// fullScreen from the choice kept for the screen's orientation.
void TakeOrientationFullScreen() {
  AppContext* app = AppContextPointer;
  app->fullScreen = ScreenIsWide() ? app->fullScreenLandscape : app->fullScreenPortrait;
}

// Activation steps 2-5, after the keys and full screen.
void ActivateForLookup() {
  if (!iaActivated) {
    SetFocus(MainWindow.inputField);
    return;
  }
  if (skipRescanOnce) skipRescanOnce = 0;
  else if (AppPref(kPrefRescanOnActivate))
    RescanDictionaryFiles();
  iaActivated = 0;
  if (AppPref(kPrefLookupOnActivate) && AppSeams.zuzezurAvizodLookup && AppSeams.zuzezurAvizodLookup(1)) {
    SetFocus(MainWindow.inputField);
    return;
  }
  if (AppPref(kPrefClipboardOnActivate) && OpenClipboard(MainWindow.window)) {
    WCHAR* text = static_cast<WCHAR*>(GetClipboardDataAlloc(CF_UNICODETEXT));
    CloseClipboard();
    if (text && text[0]) {
      const uint32_t sum = SumWideChars(text);
      if (static_cast<int32_t>(sum) != AppPref(kPrefClipboardSum)) {
        SetPref(AppEngine(), kPrefClipboardSum, static_cast<int32_t>(sum));
        const size_t length = std::char_traits<WCHAR>::length(text);
        bool chinese = false;
        for (size_t i = 0; i < length && !chinese; ++i) chinese = IsChineseUnit(text[i]);
        const int32_t limit = AppPref(kPrefClipboardReaderLimit);
        if (chinese && limit >= 0 && length > static_cast<size_t>(limit)) {
          if (AppSeams.openReaderOnText)
            AppSeams.openReaderOnText(MainWindow.window, text, static_cast<uint32_t>((length + 1) * sizeof(WCHAR)));
        } else {
          SendMessageW(MainWindow.inputField, WM_SETTEXT, 1, reinterpret_cast<LPARAM>(text));
        }
      }
    }
    LocalFree(text);
  }
  SetFocus(MainWindow.inputField);
}

void OnActivate(HWND window, WPARAM wParam, LPARAM lParam) {
  SHHandleWMActivate(window, wParam, lParam, &MainWindow.activateInfo, 0);
  AppContext* app = AppContextPointer;
  if (!app) return;
  if (LOWORD(wParam) != WA_INACTIVE) {
    RegisterAppKeys(app->engine, window, kPrefArrayActionKeys, MainWindow.appKeyClaimed);
    TakeOrientationFullScreen();
    if (app->fullScreen) SetFullScreenMode(window, true);
    ActivateForLookup();
    return;
  }
  if (app->fullScreen) SetFullScreenMode(window, false);
  SaveStateToRegistry(false);
  UnregisterAppKeys(MainWindow.appKeyClaimed);
}

// WM_SIZE, and the preferences' change which forces the layout.
void OnSize(HWND window, bool fromSize) {
  AppContext* app = AppContextPointer;
  if (!app) return;
  if (app->fullScreen && !IsMenuBarHidden(window) && !MainWindow.fullScreenGuard) {
    MainWindow.fullScreenGuard = 1;
    SetFullScreenMode(window, true);  // the resize it causes comes back here
    return;
  }
  MainWindow.fullScreenGuard = 0;
  LayoutMainWindow(window, fromSize);
  if (fromSize) return;
  SaveStateToRegistry(true);
  ApplyFontRenderMode(app->engine);
  StartSearch(MainWindow.inputField, nullptr, false, true);
  // An unchanged query searches nothing; the entry shown takes the new
  // settings all the same.
  RedisplayCurrentEntry();
}

// An arrow key by the preference of its axis; false when the value does
// nothing.
bool RunArrowKey(WPARAM key) {
  const bool vertical = key == VK_UP || key == VK_DOWN;
  const bool backward = key == VK_UP || key == VK_LEFT;
  LookupSession* session = AppSession();
  const uint32_t step = backward ? kLookupPreviousEntry : kLookupNextEntry;
  const UINT scroll = backward ? kFieldPageUp : kFieldPageDown;
  switch (AppPref(vertical ? kPrefArrowUpDown : kPrefArrowLeftRight)) {
    case 1:
      LookupHandleCommand(session, step, -1);
      return true;
    case 2:
      if (!SendMessageW(MainWindow.definition, scroll, 0, 0)) LookupHandleCommand(session, step, -1);
      return true;
    case 3:
      SendMessageW(MainWindow.inputField, WM_KEYDOWN, backward ? VK_LEFT : VK_RIGHT, 0);
      return true;
    case 4:
      SendMessageW(MainWindow.definition, scroll, 0, 0);
      return true;
    case 5:
      SendMessageW(MainWindow.resultsList, backward ? kListPageUp : kListPageDown, 0, 0);
      return true;
    default:
      return false;
  }
}

LRESULT OnKeyDown(HWND window, WPARAM key, LPARAM lParam) {
  if (!(lParam & kKeyRepeatBit)) {
    const int32_t action = LookupPrefPair(AppEngine(), kPrefArrayActionKeys, static_cast<int32_t>(key));
    if (action != -1) {
      ExecuteAction(action, -1);
      return 0;
    }
    if (key == VK_RETURN) {
      if (const int32_t enter = AppPref(kPrefEnterAction)) ExecuteAction(enter, -1);
      return 0;
    }
  }
  if (key == VK_UP || key == VK_DOWN || key == VK_LEFT || key == VK_RIGHT) {
    if (RunArrowKey(key)) return 0;
    return 1;
  }
  return DefWindowProcW(window, WM_KEYDOWN, key, lParam);
}

void OnItemTextRequest(const ListItemTextRequest* request) {
  LookupSession* session = AppSession();
  if (!request || !session || !request->text || request->capacity == 0) return;
  if (request->controlId == kMainResultsList)
    FormatLookupEntryToBuffer(session, request->index, request->text, request->capacity);
  else if (request->controlId == kMainRecentList)
    LookupGetRecentQueryText(session, request->index, request->text, request->capacity);
}

// A close. The running test session is settled first: asked about when a
// person closed the program (Cancel, or no answer, leaves everything as it
// was), saved or not by its setting otherwise. Boxes and dialogs still up
// then end unanswered, nothing opens while they unwind, and the close is
// taken again once they have. A person's close ends only the boxes over a
// test window that is still there, not the windows it stands on (the
// hub): the test asks its question on the close taken again. With nobody
// there to answer (`sorvi kl`, a signal) nothing opens again at all.
void OnClose(HWND hwnd, WPARAM how) {
  // Nobody there stays so: a later close cannot bring the questions back.
  if (how == kCloseUnattended) SetProgramClosing(kProgramClosingUnattended);
  else if (GetProgramClosing() != kProgramClosingUnattended)
    SetProgramClosing(kProgramClosingAttended);
  if (AppSeams.endTestSessionForClose && !AppSeams.endTestSessionForClose()) {
    // Cancelled: the program goes on. A later close that ended the question
    // has already taken over (the boxes unwind, its close comes again).
    if (GetProgramClosing() == kProgramClosingAttended) SetProgramClosing(kProgramRunning);
    return;
  }
  const bool person = GetProgramClosing() == kProgramClosingAttended;
  int ended = person && AppTestWindow ? EndModalLoopsOver(AppTestWindow) : 0;
  if (ended == 0) ended = EndModalLoops();
  if (ended > 0) {
    if (person) SetProgramClosing(kProgramClosingUnwinding);
    PostMessageW(hwnd, WM_CLOSE, how, 0);
    return;
  }
  DestroyWindow(hwnd);
}

void OnBringForward() {
  if (AppPref(kPrefLookupOnActivate)) {
    if (AppSeams.zuzezurAvizodLookup) AppSeams.zuzezurAvizodLookup(0);
    return;
  }
  HWND target = AppTestWindow ? AppTestWindow : AppReaderWindow ? AppReaderWindow : AppMainWindow;
  // Set first: the activation that bringing the main window forward causes
  // may run at once, and it is the one that must see the byte.
  iaActivated = 1;
  // Bit 0 brings the window's owned pop-ups forward too.
  SetForegroundWindow(reinterpret_cast<HWND>(reinterpret_cast<uintptr_t>(target) | 1));
}

LRESULT HandleMainMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_CREATE:
      // A program started again in this process (the tests do) after a close
      // with nobody there asks its questions again.
      SetProgramClosing(kProgramRunning);
      AppMainWindow = hwnd;
      AppMainSeams.runAction = ExecuteAction;
      AppMainSeams.retakeInput = RetakeInputGrid;
      if (StartApplication() != 0) {
        AppMainWindow = nullptr;
        AppMainSeams = MainWindowSeams{};
        return -1;
      }
      CreateMainWindowChildren(hwnd);
      // Forced, so that an empty field still shows the entry and row the
      // session restored (or the first one of a fresh start).
      StartSearch(MainWindow.inputField, nullptr, true, true);
      MainWindow.fullScreenGuard = 0;
      MainWindow.activateInfo = SHACTIVATEINFO{};
      MainWindow.activateInfo.cbSize = SHACTIVATEINFO_DEVICE_SIZE;
      return 0;
    case WM_CLOSE:
      OnClose(hwnd, wParam);
      return 0;
    case WM_DESTROY:
      if (IsOsVersion5OrLater() && AppSeams.removeTrayIcon) AppSeams.removeTrayIcon(hwnd);
      if (ToolButtonImages) ImageList_Destroy(ToolButtonImages);
      ToolButtonImages = nullptr;
      if (MainWindow.smallImages) ImageList_Destroy(MainWindow.smallImages);
      UnregisterAppKeys(MainWindow.appKeyClaimed);
      KillTimer(hwnd, kSearchTimer);
      KillTimer(hwnd, kHandwritingTimer);
      MainWindow = MainWindowRecord{};
      AppMainWindow = nullptr;
      AppMainSeams = MainWindowSeams{};
      PostQuitMessage(0);
      return 0;
    case WM_ACTIVATE:
      OnActivate(hwnd, wParam, lParam);
      return 0;
    case WM_SETTINGCHANGE:
      SHHandleWMSettingChange(hwnd, wParam, lParam, &MainWindow.activateInfo);
      if (wParam == kOrientationSetting && AppContextPointer) {
        TakeOrientationFullScreen();
        SetFullScreenMode(hwnd, AppContextPointer->fullScreen != 0);
      }
      return 0;
    case WM_SIZE:
      OnSize(hwnd, true);
      return 0;
    case kMainPrefsChanged:
      OnSize(hwnd, false);
      return 0;
    case WM_CANCELMODE:
      if (AppContextPointer && AppContextPointer->fullScreen) SetFullScreenMode(hwnd, false);
      return 0;
    case WM_COMMAND:
    case WM_SYSCOMMAND:
      return HandleMenuCommand(hwnd, wParam, lParam);
    case WM_NOTIFY:
      return HandleMainNotify(hwnd, reinterpret_cast<const NMHDR*>(lParam));
    case WM_KEYDOWN:
      return OnKeyDown(hwnd, wParam, lParam);
    case WM_TIMER:
      if (wParam == kSearchTimer && AppPref(kPrefSearchDelay) != 0) {
        KillTimer(hwnd, kSearchTimer);
        StartSearch(MainWindow.inputField, nullptr, false, true);
      } else if (wParam == kHandwritingTimer && AppPref(kPrefAutoRecognize) != 0) {
        KillTimer(hwnd, kHandwritingTimer);
        RunToolButton(kMainRecognizeButton, -1);
      }
      return 0;
    case kAppActivate:
      OnBringForward();
      return 0;
    case kMainAvizodActivated:
      iaActivated = 1;
      return 0;
    case kAppLookupSelection:
      if (lParam == 0) {
        if (AppSeams.zuzezurAvizodLookup) AppSeams.zuzezurAvizodLookup(0);
        return 0;
      }
      // Only a send of this process carries a text; a posted message's
      // lParam is a bare number and must not be freed.
      if (!IsMessageSent()) return 0;
      iaActivated = 0;
      if (AppSeams.showPopupDefinition)
        AppSeams.showPopupDefinition(hwnd, reinterpret_cast<const WCHAR*>(lParam), 1, 0, -1);
      LocalFree(reinterpret_cast<HLOCAL>(lParam));
      return 0;
    case kMainItemTextRequest:
      OnItemTextRequest(reinterpret_cast<const ListItemTextRequest*>(lParam));
      return 0;
    case kMainSayDamaged:
      SayDamagedFiles(hwnd, false);
      return 0;
    default:
      return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

}  // namespace

LRESULT MainWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  const LRESULT result = HandleMainMessage(hwnd, msg, wParam, lParam);
  // A user dictionary that a read, a search or a change met damaged, on any
  // road through the window (a tap, a key, a search, a row drawn, a
  // command), is said once the message that met it is done: a box inside
  // the handler would run a message loop in the middle of the session's
  // update.
  if (msg != kMainSayDamaged && MainWindow.window == hwnd && DamagedUserDictsUnsaid())
    PostMessageW(hwnd, kMainSayDamaged, 0, 0);
  return result;
}
