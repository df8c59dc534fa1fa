#include "app/zuzezur_avizod.h"

#include <cstdint>
#include <string_view>

#include "app/app_actions.h"
#include "app/app_instance.h"
#include "app/app_seams.h"
#include "app/app_startup.h"
#include "app/popup_definition.h"
#include "engine/preferences.h"
#include "platform/heap.h"
#include "platform/message.h"
#include "platform/resources.h"
#include "platform/window.h"
#include "toolkit/app_context.h"
#include "toolkit/ui_system.h"

namespace {

// The soft key of the notification's bubble.
constexpr WCHAR kSoftKeyTitle[] = u"OK";
constexpr WPARAM kSoftKeyCommand = 1;
// No time-out.
constexpr DWORD kForever = 0xFFFFFFFFu;

bool IsMainWindowClass(HWND window) {
  WCHAR mainClass[kAppResourceTextMax + 1] = {};
  LoadStringW(AppInstance, kAppClassString, mainClass, kAppResourceTextMax + 1);
  WCHAR windowClass[kAppResourceTextMax + 1] = {};
  if (!window || !GetClassNameW(window, windowClass, kAppResourceTextMax + 1)) return false;
  return std::u16string_view(windowClass) == mainClass;
}

}  // namespace

int ZuzezurAvizodLookup(int fromActivation, HWND window, HWND copyTarget) {
  // One pop-up at a time: the launcher's key pressed again while one shows
  // would open a second inside its modal loop, which no tap could close
  // before the first.
  if (popupDefinitionOpen) return 0;
  HWND w = window ? window : GetForegroundWindow();
  if (IsMainWindowClass(w)) {
    if (fromActivation) return 0;
    if (AppMainSeams.runAction) AppMainSeams.runAction(kActionPopupDefinition, -1);
    return 1;
  }
  const bool newShell = IsOsVersion5OrLater();
  if (newShell) RemoveZuzezurAvizodNotification();
  int shown = 0;
  if (WCHAR* text = GrabForegroundSelection(copyTarget)) {
    // While a box holds the main window (it is disabled behind the box),
    // the pop-up opens without "open in main window": the question the
    // box asks is about what the window shows, and stays so.
    const int openInMain = AppMainWindow && IsWindowEnabled(AppMainWindow) ? 1 : 0;
    ShowPopupDefinition(w, text, openInMain, 0, -1);
    LocalFree(text);
    shown = 1;
  } else if (!fromActivation && AppMainWindow) {
    SendMessageW(AppMainWindow, kMainAvizodActivated, 0, 0);
    // Bit 0 brings the window's owned pop-ups forward too.
    SetForegroundWindow(reinterpret_cast<HWND>(reinterpret_cast<uintptr_t>(AppMainWindow) | 1));
    shown = 1;
  }
  AddZuzezurAvizodNotification();
  return shown;
}

void AddZuzezurAvizodNotification() {
  if (!AppPref(kPrefTrayIcon) || !IsOsVersion5OrLater()) return;
  RemoveZuzezurAvizodNotification();
  SHNOTIFICATIONDATA data{};
  data.cbStruct = SHNOTIFICATIONDATA_DEVICE_SIZE;
  data.dwID = kZuzezurAvizodNotificationId;
  data.npPriority = SHNP_INFORM;
  data.csDuration = kForever;
  data.hicon = nullptr;
  data.grfFlags = SHNF_STRAIGHTTOTRAY | SHNF_SILENT;
  data.clsid = kZuzezurAvizodClsid;
  data.hwndSink = AppMainWindow;
  data.pszHTML = kZuzezurAvizodHtml;
  data.pszTitle = kZuzezurAvizodTitle;
  data.rgskn[0].pszTitle = kSoftKeyTitle;
  data.rgskn[0].skc.wpCmd = kSoftKeyCommand;
  SHNotificationAdd(&data);
}

void RemoveZuzezurAvizodNotification() { SHNotificationRemove(&kZuzezurAvizodClsid, kZuzezurAvizodNotificationId); }
