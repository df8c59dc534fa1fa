#include "app/button_setup.h"

#include "app/preference_tables.h"
#include "engine/preferences.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/dialog_text.h"
#include "platform/screen.h"
#include "platform/window.h"
#include "resources/preference_dialogs.h"
#include "toolkit/app_context.h"
#include "toolkit/ui_dialog.h"
#include "toolkit/ui_system.h"

namespace {

constexpr const WCHAR* kPressNow = u"Press Now";
constexpr const WCHAR* kClearAll = u"Clear All";
constexpr const WCHAR* kClearThis = u"Clear This";

// The one capture that can run: the sub-panel and the slot it fills.
struct KeyCapture {
  HWND dialog;
  int slot;
};
KeyCapture capture{nullptr, -1};


// The sub-panel a dialog shows: its number + 1 is kept in DWLP_USER, so a
// dialog that never took one (0) has none.
const ButtonSetupPanel* PanelOf(HWND dialog) {
  const LONG_PTR number = GetWindowLongPtrW(dialog, DWLP_USER) - 1;
  const auto panels = ButtonSetupPanels();
  if (number < 0 || static_cast<size_t>(number) >= panels.size()) return nullptr;
  return &panels[static_cast<size_t>(number)];
}

uint32_t ShownSlots(const ButtonSetupPanel& p) {
  const int32_t count = p.countPreference >= 0 ? AppPref(p.countPreference) : 0;
  return ButtonSlotCount(p, count);
}

uint32_t ActionItem(const ButtonSetupPanel& p, uint32_t slot) { return p.keyMode ? 2 * slot + 1 : slot; }

void ShowKeySlot(HWND dialog, const ButtonSetupPanel& p, uint32_t slot) {
  WCHAR label[kKeyLabelUnits] = {};
  FormatKeyLabel(GetPrefArrayItem(AppEngine(), p.array, 2 * slot), label);
  SetDlgItemTextW(dialog, p.firstLabel + static_cast<int>(slot), label);
}

void LoadButtonSlots(HWND dialog, const ButtonSetupPanel& p) {
  const uint32_t shown = ShownSlots(p);
  for (uint32_t i = 0; i < p.dialogRows; ++i) {
    const int combo = p.firstCombo + static_cast<int>(i);
    const int label = p.firstLabel + static_cast<int>(i);
    ShowDlgItem(dialog, label, i < shown);
    if (i >= shown) {
      ShowDlgItem(dialog, combo, false);
      continue;
    }
    const int32_t action = GetPrefArrayItem(AppEngine(), p.array, ActionItem(p, i));
    FillComboFromOptionTable(dialog, combo, action, p.options, p.optionCount, 2);
    if (p.keyMode) ShowKeySlot(dialog, p, i);
  }
}

void SaveButtonSlots(HWND dialog, const ButtonSetupPanel& p) {
  const uint32_t shown = ShownSlots(p);
  for (uint32_t i = 0; i < shown; ++i) {
    const int combo = p.firstCombo + static_cast<int>(i);
    const LRESULT at = SendDlgItemMessageW(dialog, combo, CB_GETCURSEL, 0, 0);
    if (at < 0) continue;
    const auto action = static_cast<int32_t>(SendDlgItemMessageW(dialog, combo, CB_GETITEMDATA, static_cast<WPARAM>(at), 0));
    SetPrefArrayItem(AppEngine(), p.array, ActionItem(p, i), action);
  }
}

bool Capturing(HWND dialog) { return capture.dialog == dialog && capture.slot >= 0; }

// Ends the dialog's capture and shows its slot's key again.
void StopCapture(HWND dialog, const ButtonSetupPanel& p) {
  const int slot = capture.slot;
  capture = KeyCapture{nullptr, -1};
  CaptureAllKeys(false);
  if (p.clearButton) SetDlgItemTextW(dialog, p.clearButton, kClearAll);
  if (slot >= 0) ShowKeySlot(dialog, p, static_cast<uint32_t>(slot));
}

void OnKeyButton(HWND dialog, const ButtonSetupPanel& p, int slot) {
  if (Capturing(dialog)) {
    StopCapture(dialog, p);
    return;
  }
  // A capture left running in another sub-panel ends first.
  if (capture.dialog && IsWindow(capture.dialog))
    if (const ButtonSetupPanel* other = PanelOf(capture.dialog)) StopCapture(capture.dialog, *other);
  capture = KeyCapture{dialog, slot};
  SetDlgItemTextW(dialog, p.firstLabel + slot, kPressNow);
  CaptureAllKeys(true);
  if (p.clearButton) SetDlgItemTextW(dialog, p.clearButton, kClearThis);
  SetFocus(dialog);
}

void OnCapturedKey(HWND dialog, const ButtonSetupPanel& p, UINT key) {
  SetPrefArrayItem(AppEngine(), p.array, 2 * static_cast<uint32_t>(capture.slot), static_cast<int32_t>(key));
  StopCapture(dialog, p);
}

void OnClearButton(HWND dialog, const ButtonSetupPanel& p) {
  if (Capturing(dialog)) {
    SetPrefArrayItem(AppEngine(), p.array, 2 * static_cast<uint32_t>(capture.slot), 0);
    StopCapture(dialog, p);
    return;
  }
  SetPrefArray(AppEngine(), p.array, nullptr, 0);
  LoadButtonSlots(dialog, p);
}

// The tool-bar sub-panel's fourteen rows fit the screen with combo boxes a
// line of text high (the usual ones have room to spare around the text).
void CompactSlotCombos(HWND dialog, const ButtonSetupPanel& p) {
  const int row = DialogFontLineHeight() + ScaleToScreenDpi(1);
  for (uint32_t i = 0; i < p.dialogRows; ++i) {
    HWND combo = GetDlgItem(dialog, p.firstCombo + static_cast<int>(i));
    RECT r{};
    GetWindowRect(combo, &r);
    SendMessageW(combo, CB_SETITEMHEIGHT, 0, row);
    SetWindowPos(combo, nullptr, 0, 0, r.right - r.left, row + 2, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

}  // namespace

INT_PTR ButtonSetupDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_INITDIALOG: {
      if (lParam < 0 || static_cast<size_t>(lParam) >= ButtonSetupPanels().size()) {
        DestroyWindow(dialog);
        return FALSE;
      }
      SetWindowLongPtrW(dialog, DWLP_USER, lParam + 1);
      InitFullScreenDialog(dialog);
      if (!PanelOf(dialog)->keyMode) CompactSlotCombos(dialog, *PanelOf(dialog));
      LoadButtonSlots(dialog, *PanelOf(dialog));
      return TRUE;
    }
    case WM_SETFOCUS:
      // While capturing, the dialog itself keeps the focus so that it sees
      // the key.
      return Capturing(dialog) ? TRUE : FALSE;
    case WM_GETDLGCODE:
      // Every key, Tab, Enter and Escape too, is one to assign, not one for
      // the dialog manager.
      if (!Capturing(dialog)) return FALSE;
      SetWindowLongPtrW(dialog, DWLP_MSGRESULT, DLGC_WANTALLKEYS);
      return TRUE;
    case WM_KEYDOWN: {
      const ButtonSetupPanel* p = PanelOf(dialog);
      if (!p || !Capturing(dialog)) return FALSE;
      if (!IsIgnoredCaptureKey(static_cast<UINT>(wParam))) OnCapturedKey(dialog, *p, static_cast<UINT>(wParam));
      return TRUE;
    }
    case WM_COMMAND: {
      const ButtonSetupPanel* p = PanelOf(dialog);
      const int id = LOWORD(wParam);
      if (id == IDOK || id == IDCANCEL) {
        DestroyWindow(dialog);
        return TRUE;
      }
      if (!p || HIWORD(wParam) != BN_CLICKED) return FALSE;
      if (p->keyMode && id >= p->firstLabel && id < p->firstLabel + static_cast<int>(ShownSlots(*p))) {
        OnKeyButton(dialog, *p, id - p->firstLabel);
        return TRUE;
      }
      if (p->clearButton && id == p->clearButton) {
        OnClearButton(dialog, *p);
        return TRUE;
      }
      return FALSE;
    }
    case WM_DESTROY:
      if (const ButtonSetupPanel* p = PanelOf(dialog)) {
        if (Capturing(dialog)) StopCapture(dialog, *p);
        SaveButtonSlots(dialog, *p);
      }
      return FALSE;
    default:
      return FALSE;
  }
}

HWND OpenButtonSetup(HWND panel, int number) {
  const auto panels = ButtonSetupPanels();
  if (number < 0 || static_cast<size_t>(number) >= panels.size()) return nullptr;
  HWND dialog = CreateDialogParamW(AppInstance, MAKEINTRESOURCEW(panels[static_cast<size_t>(number)].dialogId), panel,
                                   ButtonSetupDlgProc, number);
  if (!dialog) return nullptr;
  ShowWindow(dialog, SW_SHOW);
  return dialog;
}
