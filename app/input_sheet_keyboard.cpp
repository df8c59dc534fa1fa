#include "app/input_sheet_keyboard.h"

#include <iterator>

#include "app/combo_fillers.h"
#include "app/input_sheet_state.h"
#include "engine/preferences.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/paint.h"
#include "platform/window.h"
#include "toolkit/app_context.h"
#include "toolkit/control_frame.h"
#include "toolkit/control_grid.h"
#include "toolkit/keyboard_layout.h"

namespace {

constexpr uint16_t kKeySize = 14;

constexpr OptionTable kKeyboardLayouts[] = {
    {"English", kKeyboardEnglish, 0}, {"Pinyin", kKeyboardPinyin, 0}, {"Zhuyin", kKeyboardZhuyin, 0},
    {"German", kKeyboardGerman, 0},   {"French", kKeyboardFrench, 0},
};

HWND Field(HWND page) { return GetDlgItem(page, kKeyboardField); }

void LayoutKeyboardPage(HWND page) {
  int width = 0, height = 0;
  PageUnits(page, &width, &height);
  const KeyboardPagePlace p = PlaceKeyboardPage(width, height, InputSheet.leftHanded != 0);
  LayoutInputFieldRow(page, kKeyboardPage, p.top);
  PlacePageControl(page, kKeyboardGrid, p.grid);
  PlacePageControl(page, kKeyboardLayoutCombo, p.layouts);
}

void OnKey(HWND page, WCHAR key) {
  const int layout = AppPref(kPrefSheetKeyboard);
  switch (key) {
    case 0:
      return;
    case kKeyShift:
      ShowKeyboardLayout(page, layout, true);
      return;
    case kKeyUnshift:
      ShowKeyboardLayout(page, layout, false);
      return;
    case kKeyBackspace:
      SendMessageW(Field(page), WM_CHAR, kKeyBackspace, 0);
      return;
    default:
      ReplaceFieldChar(Field(page), key);
      // Shift holds for one key.
      if (KeyboardShifted) ShowKeyboardLayout(page, layout, false);
      return;
  }
}

}  // namespace

void ShowKeyboardLayout(HWND page, int layout, bool shifted) {
  HWND grid = GetDlgItem(page, kKeyboardGrid);
  KeyboardShifted = shifted ? 1 : 0;
  if (!grid) return;
  KeyboardLayoutRecord record{};
  const uint16_t* keys = nullptr;
  uint16_t count = 0;
  SetupKeyboardLayout(AppEngine(), &record, &keys, &count, layout, shifted ? 1 : 0);
  record.fontSlot = AppContextPointer ? AppContextPointer->fontId : 0;
  record.fontSize = kKeySize;
  GridItems items{keys, nullptr, count, 0};
  SendMessageW(grid, kGridReconfigure, reinterpret_cast<WPARAM>(&record), reinterpret_cast<LPARAM>(&items));
}

INT_PTR KeyboardPageProc(HWND page, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_INITDIALOG: {
      InputSheet.laidOut[kKeyboardPage] = RECT{};
      SetupPageTopRow(page, kKeyboardPage);
      const int32_t layout = AppPref(kPrefSheetKeyboard);
      ShowKeyboardLayout(page, layout, false);
      FillComboFromOptionTable(page, kKeyboardLayoutCombo, layout, kKeyboardLayouts,
                               static_cast<uint32_t>(std::size(kKeyboardLayouts)), 0);
      return FALSE;
    }
    case WM_SIZE:
      if (PageNeedsLayout(page, kKeyboardPage)) LayoutKeyboardPage(page);
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == kKeyboardLayoutCombo && HIWORD(wParam) == CBN_SELCHANGE) {
        const LRESULT item = SendDlgItemMessageW(page, kKeyboardLayoutCombo, CB_GETCURSEL, 0, 0);
        if (item < 0) return TRUE;
        const auto layout =
            static_cast<int32_t>(SendDlgItemMessageW(page, kKeyboardLayoutCombo, CB_GETITEMDATA, item, 0));
        SetPref(AppEngine(), kPrefSheetKeyboard, layout);
        ShowKeyboardLayout(page, layout, false);
        return TRUE;
      }
      return FALSE;
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lParam);
      if (header && header->code == kGridChosenCode && static_cast<int>(header->idFrom) == kKeyboardGrid) {
        OnKey(page, reinterpret_cast<const ControlNotify*>(header)->payload.grid.value1);
        return TRUE;
      }
      break;
    }
    case WM_DESTROY:
      EndSheetPage(kKeyboardPage);
      return TRUE;
    default:
      break;
  }
  INT_PTR result = FALSE;
  return HandleSheetPageMessage(page, kKeyboardPage, msg, wParam, lParam, &result) ? result : FALSE;
}
