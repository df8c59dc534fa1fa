#include "flashui/advanced_bindings.h"

#include <algorithm>
#include <iterator>
#include <numeric>
#include <vector>

#include "flash/categories.h"
#include "flash/profile_settings.h"
#include "flashui/flash_fillers.h"
#include "flashui/setting_binders.h"
#include "platform/controls.h"
#include "platform/datetime.h"
#include "platform/dialog.h"
#include "platform/resources.h"
#include "platform/window.h"
#include "toolkit/app_context.h"
#include "toolkit/ui_dialog.h"

namespace {


// A time picker holds a time of day on a date of its own choosing.
constexpr WORD kPickerYear = 2000;

void SetChecked(HWND dialog, int id, bool on) {
  SendDlgItemMessageW(dialog, id, BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
}

void LoadNothing(HWND, const SettingBinding&) {}
void SaveNothing(HWND, const SettingBinding&) {}

void LoadCheck(HWND dialog, const SettingBinding& b) { LoadCheckFromSetting(dialog, b.control, b.setting, false); }
void SaveCheck(HWND dialog, const SettingBinding& b) { SaveCheckToSetting(dialog, b.control, b.setting, false); }

void LoadEdit(HWND dialog, const SettingBinding& b) { LoadEditFromSetting(dialog, b.control, b.setting); }
void SaveEdit(HWND dialog, const SettingBinding& b) { SaveEditToSetting(dialog, b.control, b.setting); }

void LoadCombo(HWND dialog, const SettingBinding& b) {
  FillSettingCombo(dialog, b.control, b.setting, b.table, b.rows, 0);
}
void SaveCombo(HWND dialog, const SettingBinding& b) { SaveComboToSetting(dialog, b.control, b.setting); }

void LoadLevel(HWND dialog, const SettingBinding& b) {
  const int32_t value = ClampToTable(b.table, b.rows, ProfileSettingNumber(b.setting));
  FillComboFromOptionTable(dialog, b.control, value, b.table, static_cast<uint32_t>(b.rows), 0);
}

void LoadTime(HWND dialog, const SettingBinding& b) {
  const TimeOfDay t = TimeOfDayFromSeconds(ProfileSettingNumber(b.setting));
  SYSTEMTIME st{
      kPickerYear, 1, 6, 1, static_cast<WORD>(t.hour), static_cast<WORD>(t.minute), static_cast<WORD>(t.second), 0};
  SendDlgItemMessageW(dialog, b.control, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&st));
}
void SaveTime(HWND dialog, const SettingBinding& b) {
  SYSTEMTIME st{};
  if (SendDlgItemMessageW(dialog, b.control, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&st)) != GDT_VALID) return;
  SetProfileSettingNumber(b.setting, SecondsFromTimeOfDay({st.wHour, st.wMinute, st.wSecond}));
}

// The setting may name a category deleted since: the first one is shown
// in its place, and written only by the sheet's ok.
void LoadCategory(HWND dialog, const SettingBinding& b) {
  FillCategoryCombo(GetDlgItem(dialog, b.control), 1, 0,
                    ExistingCategoryOrFirst(AppStore(), ProfileSettingNumber(b.setting)));
}

void LoadScorefile(HWND dialog, const SettingBinding& b) {
  FillScorefileCombo(GetDlgItem(dialog, b.control), ProfileSettingNumber(b.setting), false);
}

void LoadForceDicts(HWND dialog, const SettingBinding& b) {
  SetChecked(dialog, b.control, ProfileSettingNumber(b.setting) != 0);
}
void SaveForceDicts(HWND dialog, const SettingBinding& b) {
  SetProfileSettingNumber(b.setting,
                          ForceDictsValue(IsDlgItemChecked(dialog, b.control), ProfileSettingNumber(b.setting)));
}

void LoadTaller(HWND dialog, const SettingBinding& b) {
  SetChecked(dialog, b.control, TallerChecked(ProfileSettingNumber(b.setting)));
}
void SaveTaller(HWND dialog, const SettingBinding& b) {
  SetProfileSettingNumber(b.setting, DrawBoxHeightFor(IsDlgItemChecked(dialog, b.control)));
}

struct KindRoutines {
  void (*load)(HWND, const SettingBinding&);
  void (*save)(HWND, const SettingBinding&);
};
// By BindingKind.
constexpr KindRoutines kKinds[] = {
    {LoadNothing, SaveNothing},        // kBindNone
    {LoadCheck, SaveCheck},            // kBindCheck
    {LoadEdit, SaveEdit},              // kBindEdit
    {LoadCombo, SaveCombo},            // kBindCombo
    {LoadLevel, SaveCombo},            // kBindLevel
    {LoadTime, SaveTime},              // kBindTime
    {LoadCategory, SaveCombo},         // kBindCategory
    {LoadScorefile, SaveCombo},        // kBindScorefile
    {LoadForceDicts, SaveForceDicts},  // kBindForceDicts
    {LoadTaller, SaveTaller},          // kBindTaller
};

const KindRoutines& Kind(const SettingBinding& b) {
  return b.kind < std::size(kKinds) ? kKinds[b.kind] : kKinds[kBindNone];
}

}  // namespace

bool IsDlgItemChecked(HWND dialog, int control) {
  return SendDlgItemMessageW(dialog, control, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

int32_t SelectedComboData(HWND dialog, int control, int32_t none) {
  const LRESULT at = SendDlgItemMessageW(dialog, control, CB_GETCURSEL, 0, 0);
  if (at < 0) return none;
  return static_cast<int32_t>(SendDlgItemMessageW(dialog, control, CB_GETITEMDATA, static_cast<WPARAM>(at), 0));
}

void StackShownRows(HWND dialog, int templateId) {
  const DialogTemplate* t = FindDialogTemplate(AppInstance, MAKEINTRESOURCEW(templateId));
  if (!t || t->itemCount <= 0) return;
  const int n = t->itemCount;
  // The children stand in template order; a child that does not match its
  // item leaves the dialog as it is.
  std::vector<HWND> children;
  for (HWND c = GetWindow(dialog, GW_CHILD); c && static_cast<int>(children.size()) < n; c = GetWindow(c, GW_HWNDNEXT))
    children.push_back(c);
  if (static_cast<int>(children.size()) != n) return;
  for (int i = 0; i < n; ++i)
    if (t->items[i].id != -1 && GetDlgCtrlID(children[i]) != t->items[i].id) return;
  auto shown = [&](int i) {
    return t->items[i].id == -1 || (static_cast<DWORD>(GetWindowLongW(children[i], GWL_STYLE)) & WS_VISIBLE) != 0;
  };
  std::vector<int> order(static_cast<size_t>(n));
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return t->items[a].y < t->items[b].y; });
  // A label sits a little lower than the field beside it.
  constexpr short kRowSlack = 3;
  short lost = 0;
  for (size_t i = 0; i < order.size();) {
    const short top = t->items[order[i]].y;
    size_t end = i;
    bool any = false;
    for (; end < order.size() && t->items[order[end]].y <= top + kRowSlack; ++end) any = any || shown(order[end]);
    if (!any) {
      if (end < order.size()) lost = static_cast<short>(lost + t->items[order[end]].y - top);
    } else {
      for (size_t k = i; k < end; ++k) {
        const DialogItemTemplate& item = t->items[order[k]];
        RECT r{item.x, item.y - lost, item.x, item.y - lost};
        MapDialogRect(dialog, &r);
        SetWindowPos(children[static_cast<size_t>(order[k])], nullptr, r.left, r.top, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      }
    }
    i = end;
  }
}

void LoadBoundControls(HWND dialog, const SettingBinding* rows, int count) {
  for (int i = 0; rows && i < count; ++i) Kind(rows[i]).load(dialog, rows[i]);
}

void ShowBoundControls(HWND dialog, const SettingBinding* rows, int count, uint32_t shown) {
  for (int i = 0; rows && i < count; ++i) SetDlgItemShown(dialog, rows[i].control, BindingShown(rows[i], shown));
}

void SaveBoundControls(HWND dialog, const SettingBinding* rows, int count, uint32_t saved) {
  for (int i = 0; rows && i < count; ++i)
    if (!(rows[i].flags & kBindNotSaved) && BindingShown(rows[i], saved)) Kind(rows[i]).save(dialog, rows[i]);
}
