#include "app/new_dictionary.h"

#include "app/manage_dicts_state.h"
#include "engine/dict_order.h"
#include "engine/dict_set.h"
#include "engine/engine_time.h"
#include "engine/string_utils.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/msgbox.h"
#include "platform/shell.h"
#include "platform/window.h"
#include "resources/dict_dialogs.h"
#include "toolkit/app_context.h"

namespace {

constexpr UINT kErrorBox = MB_OK | MB_ICONERROR | MB_SETFOREGROUND | MB_TOPMOST;

void Start(HWND dialog) {
  // 0x28: input panel lowered, empty menu bar; the dialog keeps its size.
  SHINITDLGINFO info{SHIDIM_FLAGS, dialog, SHIDIF_SIPDOWN | SHIDIF_EMPTYMENU};
  SHInitDialog(&info);
  DictEngine* engine = AppEngine();
  HWND combo = GetDlgItem(dialog, kNewDictLanguage);
  const uint16_t lists = GetDictListCount(engine);
  for (uint16_t l = 0; l < lists; ++l) {
    const uint16_t language = GetDictListLanguage(engine, l);
    const LRESULT at = SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(DictListLanguageName(language)));
    if (at >= 0) SendMessageW(combo, CB_SETITEMDATA, static_cast<WPARAM>(at), language);
  }
  if (CurrentDictList < lists) SendMessageW(combo, CB_SETCURSEL, CurrentDictList, 0);
  WCHAR name[13] = {};
  ProposeNewDictName(GetUtcSeconds(), name);
  SetDlgItemTextW(dialog, kNewDictName, name);
  SendDlgItemMessageW(dialog, kNewDictName, EM_LIMITTEXT, kNewDictNameChars, 0);
  SendDlgItemMessageW(dialog, kNewDictName, EM_SETSEL, 0, -1);
  SetFocus(GetDlgItem(dialog, kNewDictName));
}

// The chosen list's language; without a choice the current list's.
uint32_t ChosenLanguage(HWND dialog) {
  const LRESULT at = SendDlgItemMessageW(dialog, kNewDictLanguage, CB_GETCURSEL, 0, 0);
  if (at >= 0)
    return static_cast<uint32_t>(
        SendDlgItemMessageW(dialog, kNewDictLanguage, CB_GETITEMDATA, static_cast<WPARAM>(at), 0));
  return GetDictListLanguage(AppEngine(), CurrentDictList);
}

void Create(HWND dialog) {
  WCHAR name[kNewDictNameChars + 1] = {};
  GetDlgItemTextW(dialog, kNewDictName, name, kNewDictNameChars + 1);
  switch (JudgeNewDictName(name)) {
    case NewDictNameVerdict::kClose:
      EndDialog(dialog, IDCANCEL);
      return;
    case NewDictNameVerdict::kBlank:
      MessageBoxW(dialog, u"A dictionary name cannot contain only spaces.", u"Blank Name", kErrorBox);
      return;
    case NewDictNameVerdict::kCreate:
      break;
  }
  if (CreateUserDict(AppEngine(), ChosenLanguage(dialog), name) != 0) {
    MessageBoxW(dialog,
                u"Could not create the dictionary - please make sure that there isn't already another file in your "
                u"My Documents folder with the same name.",
                u"Can't Create Dictionary", kErrorBox);
    return;
  }
  EndDialog(dialog, IDOK);
  RefreshManageDictionaries();
}

}  // namespace

void ProposeNewDictName(uint32_t utcSeconds, WCHAR out[13]) {
  const WCHAR prefix[] = u"New-";
  for (int i = 0; i < 4; ++i) out[i] = prefix[i];
  WideFromHex8(out + 4, utcSeconds);
}

INT_PTR NewDictionaryDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM) {
  switch (msg) {
    case WM_INITDIALOG:
      Start(dialog);
      // The focus is set: the name, all of it selected.
      return FALSE;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case kNewDictCreate:
        case IDOK:
          Create(dialog);
          return TRUE;
        case kNewDictCancel:
        case IDCANCEL:
          EndDialog(dialog, IDCANCEL);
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

INT_PTR OpenNewDictionaryDialog(HWND owner) {
  return DialogBoxParamW(AppInstance, MAKEINTRESOURCEW(kNewDictDialog), owner, NewDictionaryDlgProc, 0);
}
