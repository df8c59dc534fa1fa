#include "app/input_sheet.h"

#include "app/app_seams.h"
#include "app/input_sheet_handwriting.h"
#include "app/input_sheet_keyboard.h"
#include "app/input_sheet_radical.h"
#include "engine/preferences.h"
#include "engine/radical_table.h"
#include "platform/propsheet.h"
#include "platform/shell.h"
#include "platform/tab_control.h"
#include "platform/window.h"
#include "toolkit/app_context.h"
#include "toolkit/control_field.h"

namespace {

constexpr int kCommonControlsVersion = 524;

// The target's text and caret, or nothing for a window that is not a live
// text field.
void TakeTargetText() {
  InputSheetBuffer[0] = 0;
  InputSheetCaret = 0;
  if (!IsSheetTextField(InputSheet.target)) return;
  SendMessageW(InputSheet.target, WM_GETTEXT, kInputSheetBufferUnits, reinterpret_cast<LPARAM>(InputSheetBuffer));
  InputSheetCaret = static_cast<uint16_t>(SendMessageW(InputSheet.target, kFieldGetCaret, 0, 0));
}

}  // namespace

INT_PTR OpenInputSheet(HWND owner, HWND target) {
  DictEngine* engine = AppEngine();
  if (!engine) return -1;
  InputSheet = InputSheetState{};
  InputSheet.target = target;
  InputSheet.classic = AppPref(kPrefClassicInputSheet) ? 1 : 0;
  InputSheet.leftHanded = AppPref(kPrefMirrorInputSection) ? 1 : 0;
  KeyboardShifted = 0;

  int dialogs[kInputSheetPages] = {kHandwritingDialog, kRadicalDialog, kKeyboardDialog};
  if (InputSheet.classic) {
    dialogs[kHandwritingPage] = InputSheet.leftHanded ? kClassicHandwritingLeftDialog : kClassicHandwritingDialog;
    dialogs[kRadicalPage] = kClassicRadicalDialog;
  }
  const DLGPROC procs[kInputSheetPages] = {HandwritingPageProc, RadicalPageProc, KeyboardPageProc};
  TakeTargetText();

  const int32_t front = AppPref(kPrefInputKindWide);
  const int startPage = front == kHandwritingPage ? 0 : front == kRadicalPage ? 1 : 2;
  const INT_PTR result = RunPageSheet(owner, u"Input", dialogs, procs, kInputSheetPages, startPage, InputSheetCallback);
  // The sheet's pages rebuilt what the main window's input section shows
  // (the engine's radical-table flag, its character list, the recogniser's
  // candidates): the main window takes them anew rather than keep a list
  // that is gone. Without it the flag goes back to the characters.
  if (AppMainSeams.retakeInput) AppMainSeams.retakeInput();
  else SetRadicalTableFlag(engine, 0);
  return result;
}

int InputSheetCallback(HWND sheet, UINT message, LPARAM) {
  if (message == PSCB_GETVERSION) return kCommonControlsVersion;
  if (message == PSCB_INITIALIZED) {
    HWND tab = GetDlgItem(sheet, PSH_TABCONTROL_ID);
    if (tab) SetWindowLongW(tab, GWL_STYLE, GetWindowLongW(tab, GWL_STYLE) | TCS_BOTTOM);
    SHMENUBARINFO bar{};
    bar.cbSize = SHMENUBARINFO_DEVICE_SIZE;
    bar.hwndParent = sheet;
    bar.dwFlags = SHCMBF_EMPTYBAR;
    bar.hInstRes = AppInstance;
    SHCreateMenuBar(&bar);
  }
  return 1;
}
