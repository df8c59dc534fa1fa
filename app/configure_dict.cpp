#include "app/configure_dict.h"

#include <iterator>

#include "app/app_seams.h"
#include "app/manage_dicts_state.h"
#include "app/store_held.h"
#include "engine/dict_order.h"
#include "engine/string_utils.h"
#include "engine/user_dict.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/msgbox.h"
#include "platform/window.h"
#include "resources/dict_dialogs.h"
#include "toolkit/app_context.h"
#include "toolkit/ui_dialog.h"
#include "toolkit/ui_notice.h"

namespace {

// The controls of the texts of kinds 1 to 6, in order.
constexpr int kTextControls[] = {kConfigureShortName, kConfigureMenuName, kConfigureFullName,
                                 kConfigureCopyright, kConfigureCreated,  kConfigureEntryCount};
// The first four are the names OK stores.
constexpr int kNameKinds = 4;

constexpr UINT kErrorBox = MB_OK | MB_ICONERROR | MB_SETFOREGROUND | MB_TOPMOST;

UserDictProgress Progress(HWND dialog) { return UserDictProgress{ShowEntryCountProgress, dialog}; }

void SetLock(HWND dialog, int on) {
  UserDictProgress progress = Progress(dialog);
  SetDictListItemEditLock(AppEngine(), CurrentDictList, CurrentDictItem, on, &progress);
  FillConfigureDictionary(dialog);
}

void AskUpgrade(HWND dialog) {
  if (GetDictListItemState(AppEngine(), CurrentDictList, CurrentDictItem) != 0) {
    MessageBoxW(dialog, u"Please unlock this dictionary by tapping on the \"Unlock\" button before you upgrade it.",
                u"Dictionary Locked", kErrorBox);
    return;
  }
  if (MessageBoxW(dialog,
                  u"PLEASE BACK UP THIS DICTIONARY BEFORE UPGRADING.\n\nUpgrade this dictionary to the newest "
                  u"database format? (faster performance)",
                  u"Upgrade Dictionary?", MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
    return;
  // The pass takes a while: the dialog is drawn without the box first.
  UpdateWindow(dialog);
  PostMessageW(dialog, kRunDictUpgradeMessage, 0, 0);
}

void RunUpgrade(HWND dialog) {
  UserDictProgress progress = Progress(dialog);
  IndexDictListItem(AppEngine(), CurrentDictList, CurrentDictItem, &progress);
  FillConfigureDictionary(dialog);
}

void Transfer(HWND dialog, int mode) {
  if (!AppSeams.openUserDictTransfer) return;
  AppSeams.openUserDictTransfer(dialog, CurrentDictList, CurrentDictItem, mode);
  // An import changes the entry count.
  if (mode == 0 && IsWindow(dialog)) FillConfigureDictionary(dialog);
}

// Each name is written on its own; a file that refuses one (a full disk, a
// read-only file) is said once.
void StoreNames(HWND dialog) {
  DictEngine* engine = AppEngine();
  bool refused = false, held = false;
  for (int kind = 1; kind <= kNameKinds; ++kind) {
    WCHAR text[kConfigureTextChars + 1] = {};
    GetDlgItemTextW(dialog, kTextControls[kind - 1], text, kConfigureTextChars + 1);
    if (SetDictListItemText(engine, CurrentDictList, CurrentDictItem, kind, text) != 0) {
      refused = true;
      held = held || UserDictItemHeldElsewhere(CurrentDictList, CurrentDictItem);
    }
  }
  if (refused)
    MessageBoxW(dialog,
                HeldFileFailureText(u"Sorry, the dictionary's names could not be saved.", held,
                                    HeldFile::kUserDictionary)
                    .c_str(),
                u"Save Failed", kErrorBox);
}

}  // namespace

void FillConfigureDictionary(HWND dialog) {
  DictEngine* engine = AppEngine();
  for (int kind = 1; kind <= static_cast<int>(std::size(kTextControls)); ++kind) {
    WCHAR text[kConfigureTextChars + 1] = {};
    GetDictListItemText(engine, CurrentDictList, CurrentDictItem, kind, text, kConfigureTextChars + 1);
    SetDlgItemTextW(dialog, kTextControls[kind - 1], text);
  }
  const ConfigureButtons b =
      DecideConfigureButtons(GetDictListItemState(engine, CurrentDictList, CurrentDictItem),
                             IsDictListItemEditable(engine, CurrentDictList, CurrentDictItem) != 0);
  SetDlgItemShown(dialog, kConfigureLock, b.lock);
  SetDlgItemShown(dialog, kConfigureUnlock, b.unlock);
  SetDlgItemShown(dialog, kConfigureUpgrade, b.upgrade);
}

void ShowEntryCountProgress(void* context, uint32_t kind, uint32_t value) {
  auto dialog = static_cast<HWND>(context);
  if (kind != 1 || !dialog) return;
  WCHAR text[20] = {};
  WideFromInt(text, static_cast<int32_t>(value));
  SetDlgItemTextW(dialog, kConfigureEntryCount, text);
  if (HWND count = GetDlgItem(dialog, kConfigureEntryCount)) UpdateWindow(count);
}

INT_PTR ConfigureDictionaryDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM) {
  switch (msg) {
    case WM_INITDIALOG:
      InitFullScreenDialog(dialog);
      for (int i = 0; i < kNameKinds; ++i)
        SendDlgItemMessageW(dialog, kTextControls[i], EM_LIMITTEXT, kConfigureTextChars, 0);
      FillConfigureDictionary(dialog);
      return TRUE;
    case kRunDictUpgradeMessage:
      RunUpgrade(dialog);
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDOK:
          StoreNames(dialog);
          EndDialog(dialog, IDOK);
          RefreshManageDictionaries();
          return TRUE;
        case IDCANCEL:
          EndDialog(dialog, IDCANCEL);
          return TRUE;
        case kConfigureImport:
          Transfer(dialog, 0);
          return TRUE;
        case kConfigureExport:
          Transfer(dialog, 1);
          return TRUE;
        case kConfigureLock:
          SetLock(dialog, 1);
          return TRUE;
        case kConfigureUnlock:
          SetLock(dialog, 0);
          return TRUE;
        case kConfigureUpgrade:
          AskUpgrade(dialog);
          return TRUE;
        default:
          return FALSE;
      }
    case WM_CLOSE:
      EndDialog(dialog, IDCANCEL);
      return TRUE;
    default:
      return FALSE;
  }
}

INT_PTR OpenConfigureDictionary(HWND owner) {
  return DialogBoxParamW(AppInstance, MAKEINTRESOURCEW(kConfigureDictDialog), owner, ConfigureDictionaryDlgProc, 0);
}
