#include "app/input_sheet_radical.h"

#include <algorithm>
#include <cstdio>

#include "app/input_sheet_state.h"
#include "engine/preferences.h"
#include "engine/radical_table.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/paint.h"
#include "platform/window.h"
#include "toolkit/app_context.h"
#include "toolkit/control_frame.h"
#include "toolkit/control_grid.h"
#include "toolkit/control_selector.h"

namespace {

constexpr uint16_t kRadicalGridSize = 18;
// The section marks ① to ⑳ head the stroke counts: they are not characters
// to enter.
constexpr WCHAR kFirstSectionMark = kRadicalSectionMarkBase + 1;
constexpr WCHAR kLastSectionMark = kRadicalSectionMarkBase + kMaxRadicalSections;

HWND Field(HWND page) { return GetDlgItem(page, kRadicalField); }

void ShowRadical(HWND page, WCHAR radical) {
  HWND selector = GetDlgItem(page, kRadicalSelector);
  if (!selector) return;
  SendMessageW(selector, kSelectorSetMode, kSelectorToggle, 0);
  const WCHAR text[2] = {radical, 0};
  SendMessageW(selector, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
}

// The grid in the engine's current mode: the radicals, or the characters of
// the radical (built here); then the stroke counts of what it shows.
void FillRadicalGrid(HWND page, uint32_t number, WCHAR radical) {
  DictEngine* engine = AppEngine();
  HWND grid = GetDlgItem(page, kRadicalGrid);
  if (!engine || !grid) return;
  const int mode = GetRadicalTableFlag(engine) ? 1 : 0;
  const bool built = mode == 1 || BuildRadicalCharList(engine, number, radical, AppPref(kPrefRadicalsOutsideDicts) != 0,
                                                       AppPref(kPrefRadicalCharsetFilter) != 0) == 0;
  uint32_t count = 0;
  const WCHAR* list = built ? GetRadicalListData(engine, mode, &count) : nullptr;
  if (!list) count = 0;
  SendMessageW(grid, kGridSetPairs, mode, 0);
  GridItems items{reinterpret_cast<const uint16_t*>(list), nullptr,
                  static_cast<uint16_t>(std::min<uint32_t>(count, 0xFFFF)), 0};
  SendMessageW(grid, kGridSetItems, 0, reinterpret_cast<LPARAM>(&items));
  InvalidateRect(grid, nullptr, TRUE);

  HWND combo = GetDlgItem(page, kStrokeCountCombo);
  if (!combo) return;
  SendMessageW(combo, CB_RESETCONTENT, 0, 0);
  uint16_t numbers[kMaxRadicalSections] = {};
  uint32_t sections = 0;
  if (built) GetRadicalSections(engine, mode, numbers, &sections);
  for (uint32_t i = 0; i < sections && i < kMaxRadicalSections; ++i) {
    char digits[8];
    std::snprintf(digits, sizeof digits, "%u", static_cast<unsigned>(numbers[i]));
    WCHAR text[8] = {};
    for (int k = 0; digits[k] && k < 7; ++k) text[k] = static_cast<WCHAR>(digits[k]);
    SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
  }
  SendMessageW(combo, CB_SETCURSEL, 0, 0);
}

// The characters of the radical in the preferences.
void ShowChosenRadical(HWND page) {
  SetRadicalTableFlag(AppEngine(), 0);
  const auto radical = static_cast<WCHAR>(AppPref(kPrefSheetRadicalChar));
  FillRadicalGrid(page, static_cast<uint32_t>(AppPref(kPrefSheetRadicalNumber)), radical);
  ShowRadical(page, radical);
}

void ShowRadicalList(HWND page) {
  SetRadicalTableFlag(AppEngine(), 1);
  FillRadicalGrid(page, 0, 0);
}

// Scrolls to the line that holds the first item of the chosen stroke count,
// while the grid has columns to divide by.
void JumpToStrokeCount(HWND page) {
  HWND grid = GetDlgItem(page, kRadicalGrid);
  const LRESULT choice = SendDlgItemMessageW(page, kStrokeCountCombo, CB_GETCURSEL, 0, 0);
  if (!grid || choice < 0) return;
  const auto columns = static_cast<uint32_t>(SendMessageW(grid, kGridGetColumns, 0, 0));
  if (columns == 0) return;
  const uint32_t line = GetRadicalSectionStart(AppEngine(), static_cast<uint32_t>(choice)) / columns;
  SendMessageW(grid, kGridScrollToLine, line, 0);
}

void LayoutRadicalPage(HWND page) {
  int width = 0, height = 0;
  PageUnits(page, &width, &height);
  const RadicalPagePlace p = PlaceRadicalPage(width, height, InputSheet.leftHanded != 0);
  LayoutInputFieldRow(page, kRadicalPage, p.top);
  PlacePageControl(page, kRadicalLabel, p.radicalLabel);
  PlacePageControl(page, kRadicalSelector, p.selector);
  PlacePageControl(page, kStrokeCountLabel, p.strokesLabel);
  PlacePageControl(page, kStrokeCountCombo, p.strokes);
  PlacePageControl(page, kRadicalGrid, p.grid);
  PlacePageControl(page, kOutsideDictsCheck, p.outsideDicts);
}

// A character another screen left pending opens the page on its radical.
void TakePendingCharacter() {
  AppContext* app = AppContextPointer;
  DictEngine* engine = AppEngine();
  if (!app || !engine || !app->inputSheetChar) return;
  const uint32_t number = LookupRadicalCode(engine, app->inputSheetChar);
  app->inputSheetChar = 0;
  // A character the table does not know keeps the radical chosen before.
  const uint32_t radical = number ? FindRadicalIndex(engine, number) : 0;
  if (!radical) return;
  SetPref(engine, kPrefSheetRadicalNumber, static_cast<int32_t>(number));
  SetPref(engine, kPrefSheetRadicalChar, static_cast<int32_t>(radical));
}

void InitPage(HWND page) {
  InputSheet.laidOut[kRadicalPage] = RECT{};
  SetRadicalTableFlag(AppEngine(), 0);
  TakePendingCharacter();
  SetupPageTopRow(page, kRadicalPage);
  GridCreateParams grid{};
  grid.fontSlot = AppContextPointer ? AppContextPointer->fontId : 0;
  grid.fontSize = kRadicalGridSize;
  grid.frame = 1;
  SendMessageW(GetDlgItem(page, kRadicalGrid), kGridReinitialise, 0, reinterpret_cast<LPARAM>(&grid));
  CheckDlgButton(page, kOutsideDictsCheck, AppPref(kPrefRadicalsOutsideDicts) ? BST_CHECKED : BST_UNCHECKED);
  if (!InputSheet.classic) LayoutRadicalPage(page);
  ShowChosenRadical(page);
}

void OnCell(HWND page, const ControlNotify* n) {
  const WCHAR c = n->payload.grid.value1;
  if (c == 0) return;
  DictEngine* engine = AppEngine();
  if (GetRadicalTableFlag(engine)) {
    SetPref(engine, kPrefSheetRadicalChar, c);
    SetPref(engine, kPrefSheetRadicalNumber, n->payload.grid.value2 >> 8);
    ShowChosenRadical(page);
    return;
  }
  if (c >= kFirstSectionMark && c <= kLastSectionMark) return;
  if (InputSheet.classic) {
    if (IsSheetTextField(InputSheet.target)) ReplaceFieldChar(InputSheet.target, c);
    PressSheetOk(page);
    return;
  }
  ReplaceFieldChar(Field(page), c);
}

bool OnNotify(HWND page, const NMHDR* header) {
  const int id = static_cast<int>(header->idFrom);
  const auto* n = reinterpret_cast<const ControlNotify*>(header);
  if (header->code == kGridChosenCode && id == kRadicalGrid) {
    OnCell(page, n);
    return true;
  }
  if (header->code == kSelectorModeCode && id == kRadicalSelector) {
    if (n->payload.selector.mode == kSelectorGreyed) ShowRadicalList(page);
    else if (n->payload.selector.mode == kSelectorToggle)
      ShowChosenRadical(page);
    return true;
  }
  return false;
}

}  // namespace

INT_PTR RadicalPageProc(HWND page, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_INITDIALOG:
      InitPage(page);
      return FALSE;
    case WM_SIZE:
      if (PageNeedsLayout(page, kRadicalPage)) LayoutRadicalPage(page);
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == kStrokeCountCombo && HIWORD(wParam) == CBN_SELCHANGE) {
        JumpToStrokeCount(page);
        return TRUE;
      }
      if (LOWORD(wParam) == kOutsideDictsCheck && HIWORD(wParam) == BN_CLICKED) {
        SetPref(AppEngine(), kPrefRadicalsOutsideDicts, IsDlgButtonChecked(page, kOutsideDictsCheck) == BST_CHECKED);
        ShowChosenRadical(page);
        return TRUE;
      }
      return FALSE;
    case WM_NOTIFY:
      if (lParam && OnNotify(page, reinterpret_cast<const NMHDR*>(lParam))) return TRUE;
      break;
    case WM_DESTROY:
      EndSheetPage(kRadicalPage);
      return TRUE;
    default:
      break;
  }
  INT_PTR result = FALSE;
  return HandleSheetPageMessage(page, kRadicalPage, msg, wParam, lParam, &result) ? result : FALSE;
}
