#include "app/manage_dicts.h"

#include "app/choose_color.h"
#include "app/configure_dict.h"
#include "app/manage_dicts_state.h"
#include "app/new_dictionary.h"
#include "engine/dict_order.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/window.h"
#include "resources/dict_dialogs.h"
#include "toolkit/app_context.h"
#include "toolkit/control_frame.h"
#include "toolkit/control_taphold.h"
#include "toolkit/draw_context.h"
#include "toolkit/ui_dialog.h"
#include "toolkit/ui_scale.h"

namespace {

// Each use flag's check box.
struct UseFlagBox {
  int id;
  uint32_t bit;
};
constexpr UseFlagBox kUseFlagBoxes[] = {
    {kManageDictsMenu, kDictOptionMenu},         {kManageDictsToolbar, kDictOptionToolbar},
    {kManageDictsSearch, kDictOptionSearch},     {kManageDictsReader, kDictOptionReader},
    {kManageDictsFallback, kDictOptionFallback},
};
// What only makes sense with an item on show.
constexpr int kItemControls[] = {kManageDictsMenu,   kManageDictsToolbar,  kManageDictsSearch,
                                 kManageDictsReader, kManageDictsFallback, kManageDictsAbbreviation,
                                 kManageDictsIcon,   kManageDictsUp,       kManageDictsDown};
// The abbreviation's units.
constexpr int kAbbreviationChars = 3;

// The abbreviation as it stands in its field.
void ReadAbbreviation(HWND dialog, WCHAR text[kAbbreviationChars + 1]) {
  for (int i = 0; i <= kAbbreviationChars; ++i) text[i] = 0;
  GetDlgItemTextW(dialog, kManageDictsAbbreviation, text, kAbbreviationChars + 1);
}

void FillListCombo(HWND dialog) {
  HWND combo = GetDlgItem(dialog, kManageDictsList);
  SendMessageW(combo, CB_RESETCONTENT, 0, 0);
  const uint16_t lists = GetDictListCount(AppEngine());
  for (uint16_t l = 0; l < lists; ++l)
    SendMessageW(combo, CB_ADDSTRING, 0,
                 reinterpret_cast<LPARAM>(DictListLanguageName(GetDictListLanguage(AppEngine(), l))));
  SendMessageW(combo, CB_SETCURSEL, 0, 0);
}

// Moves the selected row up (-1) or down (+1) by swapping it with its
// neighbour; nothing at either end.
void MoveSelected(HWND dialog, int step) {
  const LRESULT at = SendDlgItemMessageW(dialog, kManageDictsItems, LB_GETCURSEL, 0, 0);
  const LRESULT count = SendDlgItemMessageW(dialog, kManageDictsItems, LB_GETCOUNT, 0, 0);
  if (at < 0) return;
  const LRESULT to = at + step;
  if (to < 0 || to >= count) return;
  StoreDictListItem(dialog);
  const auto upper = static_cast<uint32_t>(step < 0 ? to : at);
  if (MoveDictListItemDown(AppEngine(), CurrentDictList, upper) != 0) return;
  CurrentDictItem = static_cast<uint16_t>(to);
  FillDictListBox(dialog, CurrentDictList, CurrentDictItem);
}

void ChooseIconColor(HWND dialog) {
  StoreDictListItem(dialog);
  const int32_t color = OpenChooseColor(dialog);
  if (color < 0) return;
  DictListItemView view{};
  if (GetDictListItem(AppEngine(), CurrentDictList, CurrentDictItem, &view) != 0) return;
  // The picker gives 0xRRGGBB; dictionaries keep the platform's 0x00BBGGRR.
  view.iconFillColor = SwapRgbBytes(static_cast<uint32_t>(color) & 0xFFFFFF);
  SetDictListItem(AppEngine(), CurrentDictList, CurrentDictItem, &view);
  ShowDictIconButton(dialog);
}

void OnCommand(HWND dialog, int id, int code) {
  switch (id) {
    case kManageDictsList:
      if (code != CBN_SELCHANGE) return;
      {
        const LRESULT at = SendDlgItemMessageW(dialog, kManageDictsList, CB_GETCURSEL, 0, 0);
        if (at < 0) return;
        StoreDictListItem(dialog);
        CurrentDictList = static_cast<uint16_t>(at);
        CurrentDictItem = 0;
        FillDictListBox(dialog, CurrentDictList, 0);
      }
      return;
    case kManageDictsItems:
      if (code != LBN_SELCHANGE) return;
      {
        const LRESULT at = SendDlgItemMessageW(dialog, kManageDictsItems, LB_GETCURSEL, 0, 0);
        if (at < 0 || at == CurrentDictItem) return;
        StoreDictListItem(dialog);
        CurrentDictItem = static_cast<uint16_t>(at);
        ShowDictListItem(dialog);
      }
      return;
    case kManageDictsAbbreviation:
      if (code == EN_CHANGE) ShowDictIconButton(dialog);
      return;
    case kManageDictsUp:
      MoveSelected(dialog, -1);
      return;
    case kManageDictsDown:
      MoveSelected(dialog, 1);
      return;
    case kManageDictsReset:
      ResetDictListItem(AppEngine(), CurrentDictList, CurrentDictItem);
      ShowDictListItem(dialog);
      return;
    case kManageDictsRemove:
      if (RemoveDictListPlaceholder(AppEngine(), CurrentDictList, CurrentDictItem) != 0) return;
      CurrentDictItem = 0;
      FillDictListBox(dialog, CurrentDictList, 0);
      return;
    case kManageDictsCreate:
      StoreDictListItem(dialog);
      OpenNewDictionaryDialog(dialog);
      return;
    case kManageDictsConfigure:
      StoreDictListItem(dialog);
      OpenConfigureDictionary(dialog);
      return;
    case IDOK:
    case IDCANCEL:
      StoreDictListItem(dialog);
      EndDialog(dialog, IDOK);
      return;
    default:
      return;
  }
}

}  // namespace

void FillDictListBox(HWND dialog, uint16_t list, uint16_t item) {
  DictEngine* engine = AppEngine();
  HWND box = GetDlgItem(dialog, kManageDictsItems);
  // Emptied even for a list without items, which must not show the names
  // of the list before it.
  SendMessageW(box, LB_RESETCONTENT, 0, 0);
  const uint16_t length = list < GetDictListCount(engine) ? GetDictListLength(engine, list) : 0;
  uint16_t filled = 0;
  for (; filled < length; ++filled) {
    DictListItemView view{};
    if (GetDictListItem(engine, list, filled, &view) != 0) break;
    SendMessageW(box, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(view.name));
  }
  for (int id : kItemControls) EnableWindow(GetDlgItem(dialog, id), filled > 0);
  if (filled == 0) {
    for (int id : {kManageDictsReset, kManageDictsRemove, kManageDictsConfigure}) SetDlgItemShown(dialog, id, false);
    return;
  }
  if (item >= filled) item = static_cast<uint16_t>(filled - 1);
  CurrentDictItem = item;
  SendMessageW(box, LB_SETCURSEL, item, 0);
  ShowDictListItem(dialog);
}

void ShowDictListItem(HWND dialog) {
  DictEngine* engine = AppEngine();
  DictListItemView view{};
  if (GetDictListItem(engine, CurrentDictList, CurrentDictItem, &view) != 0) return;
  SetDlgItemTextW(dialog, kManageDictsAbbreviation, view.iconText);
  ShowDictIconButton(dialog);
  for (const UseFlagBox& box : kUseFlagBoxes)
    CheckDlgButton(dialog, box.id, (view.options & box.bit) ? BST_CHECKED : BST_UNCHECKED);
  const DictItemButtons b = DecideDictItemButtons(IsDictListItemDict(engine, CurrentDictList, CurrentDictItem) != 0,
                                                  IsDictListItemOpen(engine, CurrentDictList, CurrentDictItem) != 0);
  SetDlgItemShown(dialog, kManageDictsReset, b.reset);
  SetDlgItemShown(dialog, kManageDictsRemove, b.removePlaceholder);
  SetDlgItemShown(dialog, kManageDictsConfigure, b.configure);
}

void ShowDictIconButton(HWND dialog) {
  HWND icon = GetDlgItem(dialog, kManageDictsIcon);
  DictListItemView view{};
  if (!icon || GetDictListItem(AppEngine(), CurrentDictList, CurrentDictItem, &view) != 0) return;
  WCHAR typed[kAbbreviationChars + 1];
  ReadAbbreviation(dialog, typed);
  TapholdButtonInfo info{};
  info.imageIndex = -1;
  info.textLabel = 1;
  info.maxSize = static_cast<uint16_t>(GetUiMetric() > 0 ? GetUiMetric() : 0);
  info.color = SwapRgbBytes(view.iconFillColor & 0xFFFFFF);
  IconLabelFromText(typed, info.label);
  SendMessageW(icon, kTapholdSetInfo, 0, reinterpret_cast<LPARAM>(&info));
  InvalidateRect(icon, nullptr, TRUE);
}

void StoreDictListItem(HWND dialog) {
  DictEngine* engine = AppEngine();
  DictListItemView view{};
  if (GetDictListItem(engine, CurrentDictList, CurrentDictItem, &view) != 0) return;
  view.options = 0;
  for (const UseFlagBox& box : kUseFlagBoxes)
    if (IsDlgButtonChecked(dialog, box.id) == BST_CHECKED) view.options |= box.bit;
  ReadAbbreviation(dialog, view.iconText);
  SetDictListItem(engine, CurrentDictList, CurrentDictItem, &view);
}

INT_PTR ManageDictionariesDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_INITDIALOG:
      InitFullScreenDialog(dialog);
      CurrentDictList = 0;
      CurrentDictItem = 0;
      ManageDictsDialog = dialog;
      SendDlgItemMessageW(dialog, kManageDictsAbbreviation, EM_LIMITTEXT, kAbbreviationChars, 0);
      FillListCombo(dialog);
      FillDictListBox(dialog, 0, 0);
      return TRUE;
    case kRefreshDictListMessage:
      FillDictListBox(dialog, CurrentDictList, CurrentDictItem);
      return TRUE;
    case WM_COMMAND:
      OnCommand(dialog, LOWORD(wParam), HIWORD(wParam));
      return TRUE;
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lParam);
      if (!header || header->idFrom != kManageDictsIcon || header->code != kTapholdTapCode) return FALSE;
      ChooseIconColor(dialog);
      return TRUE;
    }
    case WM_CLOSE:
      StoreDictListItem(dialog);
      EndDialog(dialog, IDOK);
      return TRUE;
    case WM_DESTROY:
      if (ManageDictsDialog == dialog) ManageDictsDialog = nullptr;
      return FALSE;
    default:
      return FALSE;
  }
}

void OpenManageDictionaries(HWND owner) {
  DialogBoxParamW(AppInstance, MAKEINTRESOURCEW(kManageDictsDialog), owner, ManageDictionariesDlgProc, 0);
}
