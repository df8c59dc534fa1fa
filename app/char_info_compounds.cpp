#include "app/char_info_compounds.h"

#include "app/char_info_state.h"
#include "app/char_info_text.h"
#include "app/popup_definition.h"
#include "app/tool_buttons.h"
#include "engine/lookup_services.h"
#include "engine/search_results.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/paint.h"
#include "platform/window.h"
#include "toolkit/app_context.h"
#include "toolkit/control_frame.h"
#include "toolkit/control_list.h"
#include "toolkit/control_taphold.h"

namespace {

// Searches in the current compounds dictionary only.
constexpr uint32_t kCurrentDictOnly = 0;

void FreeLists() {
  FreeResultList(CharInfo.starting);
  FreeResultList(CharInfo.ending);
  CharInfo.starting = nullptr;
  CharInfo.ending = nullptr;
}

// Its count, no selection, the first row at the top.
void ShowList(HWND page, int id, const SearchResultList* results) {
  HWND list = GetDlgItem(page, id);
  if (!list) return;
  SendMessageW(list, kListSetInfo, 1, static_cast<LPARAM>(GetResultListCount(results)));
  SendMessageW(list, kListSetInfo, 2, static_cast<LPARAM>(kListNone));
  SendMessageW(list, kListSetInfo, 3, 0);
  InvalidateRect(list, nullptr, TRUE);
}

const SearchResultList* ListOf(int id) { return id == kCompoundsStartList ? CharInfo.starting : CharInfo.ending; }

uint32_t Selection(HWND page, int id) {
  HWND list = GetDlgItem(page, id);
  return list ? static_cast<uint32_t>(SendMessageW(list, kListGetInfo, 2, 0)) : kListNone;
}

// The row picked: the first list's selection before the second's; false
// when neither list has one that can be read.
bool PickedEntry(HWND page, const SearchResultList** list, uint32_t* row, uint16_t* slot, uint32_t* entry) {
  for (int id : {kCompoundsStartList, kCompoundsOtherList}) {
    const uint32_t selected = Selection(page, id);
    if (selected == kListNone || selected >= GetResultListCount(ListOf(id))) continue;
    *list = ListOf(id);
    *row = selected;
    return ReadCompoundRow(*list, selected, slot, entry);
  }
  return false;
}

void OnRowChosen(HWND page, int id) {
  HWND other = GetDlgItem(page, id == kCompoundsStartList ? kCompoundsOtherList : kCompoundsStartList);
  if (!other) return;
  SendMessageW(other, kListSetInfo, 2, static_cast<LPARAM>(kListNone));
  InvalidateRect(other, nullptr, TRUE);
}

void PopupWord(HWND page) {
  const SearchResultList* list = nullptr;
  uint32_t row = 0, entry = 0;
  uint16_t slot = 0;
  if (PickedEntry(page, &list, &row, &slot, &entry)) ShowPopupDefinitionForResults(GetParent(page), list, row);
}

// The sheet closes first; the sheet's opener then shows the entry in the
// main window.
void GoToWord(HWND page) {
  const SearchResultList* list = nullptr;
  uint32_t row = 0;
  if (!CharInfoGoToFlag || !PickedEntry(page, &list, &row, &CharInfo.goToSlot, &CharInfo.goToEntry)) return;
  CharInfo.goTo = 1;
  PressSheetOk(page);
}

void OnTextRequest(const ListItemTextRequest* request) {
  if (!request || !request->text || request->capacity == 0) return;
  const int id = static_cast<int>(request->controlId);
  if (id == kCompoundsStartList || id == kCompoundsOtherList)
    FormatCompoundRow(ListOf(id), request->index, request->text, request->capacity);
}

void InitCompoundsPage(HWND page) {
  CharInfo.starting = nullptr;
  CharInfo.ending = nullptr;
  const uint16_t fontSlot = AppContextPointer ? AppContextPointer->fontId : 0;
  for (int id : {kCompoundsStartList, kCompoundsOtherList})
    SendDlgItemMessageW(page, id, kListSetFont, fontSlot, kListFontSizeDefault);
  FillCompounds(page);
  ShowWindow(GetDlgItem(page, kGoToWordButton), CharInfoGoToFlag ? SW_SHOW : SW_HIDE);
  LayoutCompoundsPage(page);
}

}  // namespace

void FillCompounds(HWND page) {
  FreeLists();
  if (DictEngine* engine = AppEngine()) {
    CharInfo.starting = FindCompoundsStartingWith(engine, CharInfoChar, kCurrentDictOnly);
    CharInfo.ending = FindCompoundsEndingWith(engine, CharInfoChar, kCurrentDictOnly);
  }
  ShowList(page, kCompoundsStartList, CharInfo.starting);
  ShowList(page, kCompoundsOtherList, CharInfo.ending);
  LookupButtonInfo dict{};
  GetCompoundsDictInfo(AppEngine(), &dict);
  SetDictButtonLabel(GetDlgItem(page, kCompoundsDictButton), dict, false);
}

void LayoutCompoundsPage(HWND page) {
  int width = 0, height = 0;
  PageUnits(page, &width, &height);
  const CompoundsPagePlace p = PlaceCompoundsPage(width, height);
  PlacePageControl(page, kCompoundsStartLabel, p.startLabel);
  PlacePageControl(page, kCompoundsStartList, p.startList);
  PlacePageControl(page, kCompoundsOtherLabel, p.otherLabel);
  PlacePageControl(page, kCompoundsOtherList, p.otherList);
  PlacePageControl(page, kCompoundsDictButton, p.dictButton);
  PlacePageControl(page, kPopupWordButton, p.popupWord);
  PlacePageControl(page, kGoToWordButton, p.goToWord);
}

INT_PTR CompoundsPageProc(HWND page, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_INITDIALOG:
      InitCompoundsPage(page);
      return FALSE;
    case WM_SIZE:
      LayoutCompoundsPage(page);
      return TRUE;
    case kListItemTextMessage:
      OnTextRequest(reinterpret_cast<const ListItemTextRequest*>(lParam));
      return TRUE;
    case WM_COMMAND:
      if (HIWORD(wParam) != BN_CLICKED) return FALSE;
      if (LOWORD(wParam) == kPopupWordButton) PopupWord(page);
      else if (LOWORD(wParam) == kGoToWordButton)
        GoToWord(page);
      else
        return FALSE;
      return TRUE;
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lParam);
      if (!header) break;
      const int id = static_cast<int>(header->idFrom);
      if ((header->code == kListChooseCode || header->code == kListActivateCode) &&
          (id == kCompoundsStartList || id == kCompoundsOtherList)) {
        OnRowChosen(page, id);
        return TRUE;
      }
      if (header->code == kTapholdTapCode && id == kCompoundsDictButton) {
        if (SwitchCompoundsDict(AppEngine())) FillCompounds(page);
        return TRUE;
      }
      break;
    }
    case WM_DESTROY:
      FreeLists();
      return FALSE;
    default:
      break;
  }
  INT_PTR result = FALSE;
  return HandleCharInfoPageNotice(page, kCompoundsPage, msg, lParam, &result) ? result : FALSE;
}
