#include "flashui/setting_binders.h"

#include "engine/string_utils.h"
#include "flash/profile_settings.h"
#include "flashui/flash_fillers.h"
#include "flashui/store_failure.h"
#include "flashui/transfer_state.h"
#include "platform/dialog.h"
#include "platform/controls.h"
#include "platform/heap.h"
#include "platform/message.h"
#include "platform/msgbox.h"
#include "platform/window.h"
#include "toolkit/app_context.h"

namespace {


// WM_GETTEXT's buffer: 19 characters and the terminator.
constexpr int kEditUnits = 20;

// The open sheet's caption, and whether a read of it has failed.
const char16_t* SheetCaption = u"";
bool SheetUnread = false;

}  // namespace

int32_t ProfileSettingNumber(uint32_t settingId) {
  ProfileSettingValue v{0, nullptr};
  FlashcardStore* store = AppStore();
  if (!store || GetProfileSetting(store, settingId, &v) != 0) v.value = 0;
  if (v.text) LocalFree(const_cast<WCHAR*>(v.text));
  return v.value;
}

int SetProfileSettingNumber(uint32_t settingId, int32_t value) {
  FlashcardStore* store = AppStore();
  if (!store || SheetUnread) return 1;
  const ProfileSettingValue v{value, nullptr};
  return SetProfileSetting(store, settingId, &v);
}

LRESULT LoadCheckFromSetting(HWND dialog, int controlId, uint32_t settingId, bool invert) {
  const bool on = (ProfileSettingNumber(settingId) != 0) != invert;
  return SendDlgItemMessageW(dialog, controlId, BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
}

void LoadEditFromSetting(HWND dialog, int controlId, uint32_t settingId) {
  WCHAR text[kEditUnits + 1] = {};
  WideFromInt(text, ProfileSettingNumber(settingId));
  SendDlgItemMessageW(dialog, controlId, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
}

int32_t SaveComboToSetting(HWND dialog, int controlId, uint32_t settingId) {
  const LRESULT at = SendDlgItemMessageW(dialog, controlId, CB_GETCURSEL, 0, 0);
  if (at < 0) return 0;
  const auto value =
      static_cast<int32_t>(SendDlgItemMessageW(dialog, controlId, CB_GETITEMDATA, static_cast<WPARAM>(at), 0));
  SetProfileSettingNumber(settingId, value);
  return value;
}

int SaveCheckToSetting(HWND dialog, int controlId, uint32_t settingId, bool invert) {
  const bool checked = SendDlgItemMessageW(dialog, controlId, BM_GETCHECK, 0, 0) == BST_CHECKED;
  return SetProfileSettingNumber(settingId, checked ? (invert ? 0 : 1) : (invert ? 1 : 0));
}

void SaveEditToSetting(HWND dialog, int controlId, uint32_t settingId) {
  WCHAR text[kEditUnits] = {};
  SendDlgItemMessageW(dialog, controlId, WM_GETTEXT, kEditUnits, reinterpret_cast<LPARAM>(text));
  text[kEditUnits - 1] = 0;
  SetProfileSettingNumber(settingId, WideToInt(text));
}

bool WriteProfileSettings(HWND owner) {
  FlashcardStore* store = AppStore();
  if (!store) return false;
  // With nothing unsaved the write goes ahead as ever: a refusal or a
  // failure loses nothing then.
  const bool unsaved = HasUnsavedProfileSettings(store) != 0;
  if (unsaved && RefuseStoreChange(owner)) {
    UnloadProfileSettingsCache(store);
    return false;
  }
  if (SaveCurrentProfileSettings(store) == 0) return true;
  // A full disk or a refused write: the user hears of it when a value the
  // sheet showed is lost (a setting the store lacks, written as the 0 it
  // reads as, is not), and the sheet shows what the store holds when next
  // opened, not the lost changes.
  const bool lost = unsaved && UnsavedProfileSettingsDiffer(store);
  UnloadProfileSettingsCache(store);
  if (!lost) return false;
  SayStoreFailure(owner, u"Sorry, the settings could not be saved; the previous settings are kept.", u"Save Failed",
                  MB_OK | MB_ICONERROR | MB_TOPMOST);
  return false;
}

bool BeginSettingsSheet(HWND owner, const char16_t* caption) {
  SheetCaption = caption;
  SheetUnread = false;
  return ReadSheetSettings(owner);
}

bool ReadSheetSettings(HWND owner) {
  if (SheetUnread) return false;
  SheetUnread = !ReadBeforeScreen(owner, SheetCaption, kSettingsUnreadText);
  return !SheetUnread;
}

bool SheetSettingsUnread() { return SheetUnread; }

bool FinishSettingsSheet(HWND owner, INT_PTR result) {
  // A sheet's Cancel also gives 0 and keeps the settings, as its close
  // does; only the program's close, refusing boxes while the ended ones
  // unwind, drops them, and a sheet that showed what it could not read.
  const bool unread = SheetUnread;
  SheetUnread = false;
  if (unread || (result == 0 && ModalLoopsRefused())) {
    if (FlashcardStore* store = AppStore()) UnloadProfileSettingsCache(store);
    return false;
  }
  return WriteProfileSettings(owner);
}
