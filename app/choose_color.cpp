#include "app/choose_color.h"

#include "platform/dialog.h"
#include "platform/window.h"
#include "resources/dict_dialogs.h"
#include "toolkit/app_context.h"
#include "toolkit/control_colorpicker.h"
#include "toolkit/control_frame.h"
#include "toolkit/ui_dialog.h"
#include "toolkit/ui_scale.h"

namespace {

// The picker takes the whole page but a margin; it centres its square grid.
void FitPicker(HWND dialog) {
  HWND picker = GetDlgItem(dialog, kChooseColorPicker);
  RECT client{};
  if (!picker || !GetClientRect(dialog, &client)) return;
  const int margin = ScaleByDpi(4);
  const int width = client.right - 2 * margin;
  const int height = client.bottom - 2 * margin;
  if (width > 0 && height > 0) MoveWindow(picker, margin, margin, width, height, TRUE);
}

}  // namespace

INT_PTR ChooseColorDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_INITDIALOG:
      InitFullScreenDialog(dialog);
      FitPicker(dialog);
      return TRUE;
    case WM_SIZE:
      FitPicker(dialog);
      return TRUE;
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lParam);
      if (!header || header->code != kColorPickedCode || header->idFrom != kChooseColorPicker) return FALSE;
      const auto* record = reinterpret_cast<const ControlNotify*>(header);
      EndDialog(dialog, static_cast<INT_PTR>(record->payload.color & 0xFFFFFF));
      return TRUE;
    }
    case WM_COMMAND:
      if (LOWORD(wParam) != IDOK && LOWORD(wParam) != IDCANCEL) return FALSE;
      EndDialog(dialog, -1);
      return TRUE;
    case WM_CLOSE:
      EndDialog(dialog, -1);
      return TRUE;
    default:
      return FALSE;
  }
}

int32_t OpenChooseColor(HWND owner) {
  const INT_PTR result =
      DialogBoxParamW(AppInstance, MAKEINTRESOURCEW(kChooseColorDialog), owner, ChooseColorDlgProc, 0);
  // A dialog that could not be made (-1) is no choice either.
  return result >= 0 && result <= 0xFFFFFF ? static_cast<int32_t>(result) : -1;
}
