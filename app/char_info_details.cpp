#include "app/char_info_details.h"

#include "app/char_info_state.h"
#include "app/char_info_text.h"
#include "engine/dict_set.h"
#include "engine/preferences.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/heap.h"
#include "platform/window.h"
#include "toolkit/app_context.h"
#include "toolkit/control_zoombox.h"

namespace {

constexpr uint32_t kFieldNameUnits = 256;

int32_t DetailLevel() { return AppPref(kPrefDetailLevel) == kDetailLevelRare ? kDetailLevelRare : kDetailLevelNormal; }

void FreeFieldList() {
  LocalFree(CharInfo.fields);
  CharInfo.fields = nullptr;
  CharInfo.fieldCount = 0;
}

// The reference fields up to the level, in field order.
void ListFields(uint32_t level) {
  FreeFieldList();
  DictEngine* engine = AppEngine();
  if (!engine || !HasReferenceEntry()) return;
  const uint32_t count = GetDictFieldCount(engine, CharInfo.referenceSlot);
  if (count == 0) return;
  CharInfo.fields = static_cast<uint32_t*>(LocalAlloc(LMEM_FIXED, count * sizeof(uint32_t)));
  if (!CharInfo.fields) return;
  for (uint32_t f = 0; f < count; ++f) {
    uint32_t fieldLevel = 0;
    if (GetDictFieldInfo(engine, CharInfo.referenceSlot, f, &fieldLevel, nullptr, 0, nullptr, 0) != 0) continue;
    if (fieldLevel <= level) CharInfo.fields[CharInfo.fieldCount++] = f;
  }
}

void ShowSlotValue(HWND page, int slot) {
  HWND value = GetDlgItem(page, kDetailValue + 2 * slot);
  const int32_t position = CharInfo.slotPositions[slot];
  if (position < 0 || static_cast<uint32_t>(position) >= CharInfo.fieldCount) {
    if (value) SendMessageW(value, WM_SETTEXT, 1, reinterpret_cast<LPARAM>(u""));
    return;
  }
  ShowReferenceField(value, CharInfo.fields[position]);
}

void FillSlot(HWND page, int slot) {
  HWND combo = GetDlgItem(page, kDetailCombo + 2 * slot);
  if (combo) {
    SendMessageW(combo, CB_RESETCONTENT, 0, 0);
    for (uint32_t i = 0; i < CharInfo.fieldCount; ++i) {
      WCHAR name[kFieldNameUnits] = {};
      uint32_t level = 0;
      GetDictFieldInfo(AppEngine(), CharInfo.referenceSlot, CharInfo.fields[i], &level, name, kFieldNameUnits, nullptr, 0);
      SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
    }
    SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(CharInfo.slotPositions[slot]), 0);
  }
  ShowSlotValue(page, slot);
}

void OnFieldChosen(HWND page, int slot) {
  const LRESULT chosen = SendDlgItemMessageW(page, kDetailCombo + 2 * slot, CB_GETCURSEL, 0, 0);
  if (chosen < 0 || static_cast<uint32_t>(chosen) >= CharInfo.fieldCount) return;
  CharInfo.slotPositions[slot] = static_cast<int32_t>(chosen);
  ShowSlotValue(page, slot);
  SetPrefArrayItem(AppEngine(), kPrefArrayDetailFields, static_cast<uint32_t>(slot),
                   static_cast<int32_t>(CharInfo.fields[chosen]));
}

void InitDetailsPage(HWND page) {
  SendDlgItemMessageW(page, kDetailZoombox, kZoomboxSetChar, CharInfoChar, 0);
  for (int s = 0; s < kDetailSlots; ++s) SetUpInfoField(page, kDetailValue + 2 * s);
  SetUpInfoField(page, kAllDetailsField);
  FindReferenceEntry();
  CheckDlgButton(page, kDetailRareCheck, DetailLevel() == kDetailLevelRare ? BST_CHECKED : BST_UNCHECKED);
  FillCharacterDetails(page);
}

}  // namespace

void FillCharacterDetails(HWND page) {
  const int32_t level = DetailLevel();
  ListFields(static_cast<uint32_t>(level));
  int32_t stored[kDetailSlots];
  for (int s = 0; s < kDetailSlots; ++s)
    stored[s] = GetPrefArrayItem(AppEngine(), kPrefArrayDetailFields, static_cast<uint32_t>(s));
  DecideDetailSlots(CharInfo.fields, CharInfo.fieldCount, stored, CharInfo.slotPositions);
  for (int s = 0; s < kDetailSlots; ++s) FillSlot(page, s);
  ShowReferenceDetails(GetDlgItem(page, kAllDetailsField), static_cast<uint32_t>(level));
  ShowDetailsView(page);
  WCHAR code[9];
  FormatCharCode(CharInfoChar, code);
  SetDlgItemTextW(page, kDetailCodeText, code);
}

void ShowDetailsView(HWND page) {
  const bool all = AppPref(kPrefDetailsView) != 0;
  const int slotShow = all ? SW_HIDE : SW_SHOW;
  ShowWindow(GetDlgItem(page, kDetailZoombox), slotShow);
  for (int id = kDetailCombo; id < kDetailCombo + 2 * kDetailSlots; ++id) ShowWindow(GetDlgItem(page, id), slotShow);
  ShowWindow(GetDlgItem(page, kAllDetailsButton), slotShow);
  ShowWindow(GetDlgItem(page, kAllDetailsField), all ? SW_SHOW : SW_HIDE);
  ShowWindow(GetDlgItem(page, kSelectedDetailsButton), all ? SW_SHOW : SW_HIDE);
}

INT_PTR DetailsPageProc(HWND page, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_INITDIALOG:
      InitDetailsPage(page);
      return FALSE;
    case WM_COMMAND: {
      const int id = LOWORD(wParam);
      const int code = HIWORD(wParam);
      if ((id == kSelectedDetailsButton || id == kAllDetailsButton) && code == BN_CLICKED) {
        SetPref(AppEngine(), kPrefDetailsView, id == kAllDetailsButton ? 1 : 0);
        ShowDetailsView(page);
        return TRUE;
      }
      if (id == kDetailRareCheck && code == BN_CLICKED) {
        const bool rare = IsDlgButtonChecked(page, kDetailRareCheck) == BST_CHECKED;
        SetPref(AppEngine(), kPrefDetailLevel, rare ? kDetailLevelRare : kDetailLevelNormal);
        FillCharacterDetails(page);
        return TRUE;
      }
      if (id >= kDetailCombo && id < kDetailCombo + 2 * kDetailSlots && (id - kDetailCombo) % 2 == 0 &&
          code == CBN_SELCHANGE) {
        OnFieldChosen(page, (id - kDetailCombo) / 2);
        return TRUE;
      }
      return FALSE;
    }
    case WM_DESTROY:
      FreeFieldList();
      return FALSE;
    default:
      break;
  }
  INT_PTR result = FALSE;
  return HandleCharInfoPageNotice(page, kDetailsPage, msg, lParam, &result) ? result : FALSE;
}
