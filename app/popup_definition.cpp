#include "app/popup_definition.h"

#include "app/popup_definition_actions.h"
#include "app/popup_definition_notify.h"
#include "app/popup_definition_state.h"
#include "app/popup_definition_view.h"
#include "engine/dict_set.h"
#include "engine/link_lookup.h"
#include "engine/mem_handle.h"
#include "engine/preferences.h"
#include "engine/text_encoding.h"
#include "platform/dialog.h"
#include "platform/heap.h"
#include "platform/window.h"
#include "toolkit/app_context.h"
#include "toolkit/control_field.h"
#include "toolkit/field_edit.h"

uint8_t popupDefinitionOpen = 0;
uint8_t popupDefinitionBlocked = 0;

namespace {

// The pop-up's lookup starts with option 1, the reader-list flag: its
// searches and its dictionary cycle go by the reader's list of dictionaries.
constexpr uint32_t kPopupReaderList = 1;
constexpr uint16_t kInputLineSize = 18;
// The definition field reports an arrow key at its edge (0x8307).
constexpr WPARAM kFieldEdgeNotice = 1;

void SetUpField(int id, uint16_t size, bool editable) {
  HWND field = PopupItem(id);
  if (!field) return;
  FieldCreateParams params{};
  params.fontSlot = AppContextPointer ? AppContextPointer->fontId : 0;
  params.fontSize = size;
  params.editable = editable ? 1 : 0;
  params.singleLine = editable ? 1 : 0;
  SendMessageW(field, kFieldRecreate, 0, reinterpret_cast<LPARAM>(&params));
}

void InitPopupDefinition(HWND dialog) {
  PopupDefinitionState& p = PopupDefinition;
  AppContext* app = AppContextPointer;
  p.dialog = dialog;
  LinkLookupStart start{static_cast<uint32_t>(AppPref(kPrefPopupCreator)),
                        static_cast<uint32_t>(AppPref(kPrefPopupDictId)),
                        static_cast<uint32_t>(AppPref(kPrefPopupEntry)), kPopupReaderList};
  p.lookup = app && app->engine ? NewLinkLookup(app->engine, &start) : nullptr;
  if (p.results) {
    LinkLookupSetResults(p.lookup, p.results, p.startIndex);
    p.results = nullptr;
    p.startIndex = 0;
  } else {
    if (p.inputLine) {
      SetUpField(kPopupInputLine, kInputLineSize, true);
      SetPopupLineText(p.query);
    }
    LinkLookupSetQuery(p.lookup, p.query, 0, p.plainMode, p.searchOption);
  }
  SetUpField(kPopupDefinitionField, static_cast<uint16_t>(AppPref(kPrefChineseSize)), false);
  SendDlgItemMessageW(dialog, kPopupDefinitionField, kFieldSetUserValue, kFieldEdgeNotice, 0);
  SetPopupButtonImages();
}

// The lookup hands its entry back into the preferences the next pop-up
// starts from; then the query copy goes, once.
void DestroyPopupDefinition() {
  PopupDefinitionState& p = PopupDefinition;
  if (p.lookup) {
    DictEntryRef kept{};
    DestroyLinkLookup(p.lookup, &kept);
    p.lookup = nullptr;
    if (AppContext* app = AppContextPointer; app && app->engine) {
      SetPref(app->engine, kPrefPopupCreator, static_cast<int32_t>(kept.creator));
      SetPref(app->engine, kPrefPopupDictId, static_cast<int32_t>(kept.dictId));
      SetPref(app->engine, kPrefPopupEntry, static_cast<int32_t>(kept.entry));
    }
  }
  FreeMemHandle(p.text);
  p.text = nullptr;
  LocalFree(p.query);
  p.query = nullptr;
  p.dialog = nullptr;
}

INT_PTR RunDialog(HWND owner, int templateId) {
  return DialogBoxParamW(AppInstance, MAKEINTRESOURCEW(templateId), owner, PopupDefinitionDlgProc, 0);
}

}  // namespace

INT_PTR PopupDefinitionDlgProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_INITDIALOG:
      InitPopupDefinition(hwnd);
      RefreshPopupDefinition();
      SetFocus(PopupItem(kPopupDefinitionField));
      return FALSE;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDOK:
        case IDCANCEL:
        case kPopupDoneButton:
          EndDialog(hwnd, LOWORD(wParam));
          return TRUE;
        default:
          return FALSE;
      }
    case WM_NOTIFY:
      HandlePopupNotify(hwnd, reinterpret_cast<const NMHDR*>(lParam));
      return TRUE;
    case WM_DESTROY:
      if (hwnd == PopupDefinition.dialog) DestroyPopupDefinition();
      return FALSE;
    default:
      return FALSE;
  }
}

void ShowPopupDefinition(HWND owner, const WCHAR* text, int openInMain, int plainMode, int32_t searchOption) {
  if (popupDefinitionBlocked) return;
  popupDefinitionOpen = 1;
  PopupDefinitionState& p = PopupDefinition;
  // Searched as the input line and the main window's field would hold it:
  // another program's selection may carry a tab, a line break or a unit
  // nothing shows, which would split or hide the word.
  p.query = text ? ConvertPinyinToneMarks(text, nullptr) : nullptr;
  if (p.query) TakeSingleLineText(p.query, p.query);
  p.openInMain = openInMain ? 1 : 0;
  p.plainMode = plainMode ? 1 : 0;
  p.searchOption = static_cast<uint16_t>(searchOption);
  p.results = nullptr;
  p.startIndex = 0;
  p.inputLine = AppPref(kPrefPopupInputLine) && !p.plainMode ? 1 : 0;
  RunDialog(owner, p.inputLine ? kPopupDialogWithLine : kPopupDialog);
  popupDefinitionOpen = 0;
  // The dialog's end freed the copy; one that never opened left it here.
  LocalFree(p.query);
  p.query = nullptr;
}

void ShowPopupDefinitionForResults(HWND owner, const SearchResultList* results, uint32_t startIndex) {
  PopupDefinitionState& p = PopupDefinition;
  LocalFree(p.query);
  p.query = nullptr;
  p.openInMain = 0;
  p.plainMode = 0;
  p.results = results;
  p.startIndex = startIndex;
  RunDialog(owner, kPopupDialog);
  p.results = nullptr;
}
