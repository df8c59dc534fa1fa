#include "app/about_box.h"

#include "engine/data_resources.h"
#include "engine/mem_handle.h"
#include "platform/dialog.h"
#include "platform/window.h"
#include "resources/dict_dialogs.h"
#include "toolkit/app_context.h"
#include "toolkit/control_field.h"
#include "toolkit/ui_dialog.h"
#include "toolkit/ui_scale.h"

// The build gives the version (app/CMakeLists.txt, from the project's).
#ifndef SORVI_VERSION
#error "SORVI_VERSION is not defined"
#endif

namespace {

// The build's version in UTF-16, made from the build's narrow text once.
constexpr size_t kVersionChars = sizeof("Version " SORVI_VERSION);
struct VersionText {
  WCHAR text[kVersionChars];
  constexpr VersionText() : text{} {
    const char narrow[] = "Version " SORVI_VERSION;
    for (size_t i = 0; i < kVersionChars; ++i) text[i] = static_cast<WCHAR>(narrow[i]);
  }
};
constexpr VersionText kVersion;

// The credits take the page below the three lines, but a margin.
void FitCredits(HWND dialog) {
  HWND credits = GetDlgItem(dialog, kAboutCredits);
  RECT client{}, field{};
  if (!credits || !GetClientRect(dialog, &client) || !GetWindowRect(credits, &field)) return;
  POINT top{field.left, field.top};
  ScreenToClient(dialog, &top);
  const int margin = ScaleByDpi(4);
  const int height = client.bottom - margin - top.y;
  if (height > 0) MoveWindow(credits, top.x, top.y, field.right - field.left, height, TRUE);
}

void ShowCredits(HWND dialog) {
  HWND field = GetDlgItem(dialog, kAboutCredits);
  if (!field) return;
  SendMessageW(field, kFieldSetEditable, 0, 0);
  SendMessageW(field, kFieldSetFont, AppContextPointer ? AppContextPointer->fontId : 0, kCreditsFontSize);
  MemHandle* credits = NewMemHandle(2);
  if (!credits) return;
  BuildCreditsText(AppEngine(), credits);
  if (auto* text = static_cast<const WCHAR*>(LockMemHandle(credits))) {
    SendMessageW(field, WM_SETTEXT, 1, reinterpret_cast<LPARAM>(text));
    UnlockMemHandle(credits);
  }
  FreeMemHandle(credits);
}

}  // namespace

const WCHAR* AboutVersionText() { return kVersion.text; }

INT_PTR AboutDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM) {
  switch (msg) {
    case WM_INITDIALOG:
      InitFullScreenDialog(dialog);
      SetDlgItemTextW(dialog, kAboutVersion, AboutVersionText());
      FitCredits(dialog);
      ShowCredits(dialog);
      return TRUE;
    case WM_SIZE:
      FitCredits(dialog);
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) != IDOK && LOWORD(wParam) != IDCANCEL) return FALSE;
      EndDialog(dialog, IDOK);
      return TRUE;
    case WM_CLOSE:
      EndDialog(dialog, IDOK);
      return TRUE;
    default:
      return FALSE;
  }
}

void OpenAboutDialog(HWND owner) {
  DialogBoxParamW(AppInstance, MAKEINTRESOURCEW(kAboutDialog), owner, AboutDlgProc, 0);
}
