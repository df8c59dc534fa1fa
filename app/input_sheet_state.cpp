#include "app/input_sheet_state.h"

#include <algorithm>

#include "app/tool_buttons.h"
#include "engine/preferences.h"
#include "platform/dialog.h"
#include "platform/paint.h"
#include "platform/propsheet.h"
#include "platform/window.h"
#include "resources/tool_images.h"
#include "toolkit/app_context.h"
#include "toolkit/control_field.h"
#include "toolkit/control_taphold.h"
#include "toolkit/field_layout.h"
#include "toolkit/ui_menu.h"
#include "toolkit/ui_scale.h"

static_assert(kInputSheetBufferUnits == kFieldMaxUnits + 1u, "the longest text a field holds, and its terminator");

WCHAR InputSheetBuffer[kInputSheetBufferUnits] = {};
uint16_t InputSheetCaret = 0;
InputSheetState InputSheet = {};
uint16_t HandwritingLayoutClass = 0;
uint8_t KeyboardShifted = 0;

namespace {

// The top row: margins of 3, a button column 21 wide, a field 45 high.
constexpr int kMargin = 3;
constexpr int kSmallButton = 21;
constexpr int kFieldHeight = 45;
// Everything below the top row starts here.
constexpr int kBelowTopRow = 51;
constexpr int kButtonHeight = 18;
constexpr int kGap = 2;

int PageFieldOf(HWND page, int index) { return GetDlgItem(page, PageFieldId(index)) ? PageFieldId(index) : 0; }

void ActivatePage(HWND page, int index) {
  SetPref(AppEngine(), kPrefInputKindWide, index);
  HWND field = GetDlgItem(page, PageFieldId(index));
  if (!field) return;
  SendMessageW(field, WM_SETTEXT, 1, reinterpret_cast<LPARAM>(InputSheetBuffer));
  SendMessageW(field, kFieldSetCaret, InputSheetCaret, 0);
}

void DeactivatePage(HWND page, int index) {
  if (AppPref(kPrefInputKindWide) != index) return;
  HWND field = GetDlgItem(page, PageFieldId(index));
  if (!field) return;
  SendMessageW(field, WM_GETTEXT, kInputSheetBufferUnits, reinterpret_cast<LPARAM>(InputSheetBuffer));
  InputSheetCaret = static_cast<uint16_t>(SendMessageW(field, kFieldGetCaret, 0, 0));
}

void Answer(HWND page, INT_PTR* result, LONG_PTR value) {
  SetWindowLongPtrW(page, DWLP_MSGRESULT, value);
  *result = TRUE;
}

}  // namespace

InputFieldRowPlace PlaceInputFieldRow(int width, bool leftHanded) {
  InputFieldRowPlace row{};
  const int fieldWidth = width - 3 * kMargin - kSmallButton;
  const int fieldX = leftHanded ? 2 * kMargin + kSmallButton : kMargin;
  const int buttonX = leftHanded ? kMargin : kMargin + fieldWidth + kMargin;
  row.field = {fieldX, kMargin, fieldWidth, kFieldHeight};
  row.backspace = {buttonX, kMargin, kSmallButton, kSmallButton};
  row.clear = {buttonX, kMargin + kSmallButton + kGap, kSmallButton, kSmallButton};
  return row;
}

HandwritingPagePlace PlaceHandwritingPage(int width, int height, bool leftHanded) {
  HandwritingPagePlace p{};
  p.shape = height > 240 ? kShapeTall : width > 240 ? kShapeWide : kShapeNormal;
  const bool tall = p.shape == kShapeTall;
  p.top = PlaceInputFieldRow(width, leftHanded);
  const int side = tall ? 154 : p.shape == kShapeWide ? 114 : 108;
  p.box = {leftHanded ? kMargin : width - kMargin - side, kBelowTopRow, side, side};
  const int gridWidth = width - (kMargin + kMargin + kGap) - side;
  const int gridX = leftHanded ? kMargin + side + kGap : kMargin;
  p.grid = {gridX, kBelowTopRow, gridWidth, tall ? 94 : 55};
  p.recognize = {gridX, p.grid.y + p.grid.height + kGap, gridWidth, kButtonHeight};
  const int below = p.recognize.y + kButtonHeight + kGap;
  if (tall) {
    p.undo = {gridX, below, gridWidth, kButtonHeight};
    p.clear = {gridX, below + kButtonHeight + kGap, gridWidth, kButtonHeight};
    const int checksY = p.box.y + side + kGap;
    const int xs[3] = {7, 90, 173};
    for (int i = 0; i < 3; ++i) p.checks[i] = {xs[i], checksY, 64, kButtonHeight};
  } else {
    const int half = (gridWidth - kGap) / 2;
    p.undo = {gridX, below, half, kButtonHeight};
    p.clear = {gridX + half + kGap, below, gridWidth - half - kGap, kButtonHeight};
    if (p.shape == kShapeWide) {
      for (int i = 0; i < 3; ++i)
        p.checks[i] = {gridX + i * 60, below + kButtonHeight + kGap, 60 - kGap, kButtonHeight};
    } else {
      // Steps of 38 under the grid cut "Rare" short: the row goes under the
      // box instead, across the page.
      const int checksY = std::max(below + kButtonHeight, p.box.y + side) + kGap;
      for (int i = 0; i < 3; ++i) p.checks[i] = {kMargin + i * 60, checksY, 60 - kGap, kButtonHeight};
    }
  }
  return p;
}

RadicalPagePlace PlaceRadicalPage(int width, int height, bool leftHanded) {
  RadicalPagePlace p{};
  p.top = PlaceInputFieldRow(width, leftHanded);
  p.radicalLabel = {kMargin, 56, 50, 16};
  p.selector = {55, 53, 30, 22};
  p.strokesLabel = {width - 116, 56, 46, 16};
  p.strokes = {width - 68, 53, 65, 100};
  constexpr int kGridY = 78, kCheckRow = 17;
  p.grid = {2, kGridY, width - 4, height - kGridY - kCheckRow};
  p.outsideDicts = {kMargin, height - kCheckRow + 1, width - 2 * kMargin, kCheckRow - 1};
  return p;
}

KeyboardPagePlace PlaceKeyboardPage(int width, int height, bool leftHanded) {
  KeyboardPagePlace p{};
  p.top = PlaceInputFieldRow(width, leftHanded);
  constexpr int kLayoutRow = 23;
  p.grid = {kMargin, kBelowTopRow, width - 2 * kMargin, height - kBelowTopRow - kLayoutRow};
  p.layouts = {width - 117, height - kLayoutRow + kGap, 114, 100};
  return p;
}

void PlacePageControl(HWND page, int id, const UnitRect& r) {
  HWND control = GetDlgItem(page, id);
  if (!control) return;
  MoveWindow(control, ScaleByDpi(r.x), ScaleByDpi(r.y), ScaleByDpi(r.width), ScaleByDpi(r.height), TRUE);
}

void LayoutInputFieldRow(HWND page, int index, const InputFieldRowPlace& row) {
  PlacePageControl(page, PageFieldId(index), row.field);
  PlacePageControl(page, PageFieldId(index) + 1, row.backspace);
  PlacePageControl(page, PageFieldId(index) + 2, row.clear);
}

void PageUnits(HWND page, int* width, int* height) {
  RECT client{};
  GetClientRect(page, &client);
  *width = UnscaleByDpi(client.right - client.left);
  *height = UnscaleByDpi(client.bottom - client.top);
}

bool PageNeedsLayout(HWND page, int index) {
  if (InputSheet.classic || index < 0 || index >= kInputSheetPages) return false;
  RECT client{};
  GetClientRect(page, &client);
  RECT& last = InputSheet.laidOut[index];
  if (client.right == last.right && client.bottom == last.bottom && client.left == last.left && client.top == last.top)
    return false;
  last = client;
  return true;
}

bool IsSheetTextField(HWND window) { return window && IsWindow(window) && GetFieldState(window) != nullptr; }

void SetupPageTopRow(HWND page, int index) {
  if (HWND field = GetDlgItem(page, PageFieldId(index))) {
    FieldCreateParams params{};
    params.fontSlot = AppContextPointer ? AppContextPointer->fontId : 0;
    params.fontSize = kSheetFieldSize;
    params.editable = 1;
    SendMessageW(field, kFieldRecreate, 0, reinterpret_cast<LPARAM>(&params));
    SendMessageW(field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u""));
  }
  const int images[2] = {kToolImageBackspace, kToolImageClear};
  for (int k = 0; k < 2; ++k) {
    HWND button = GetDlgItem(page, PageFieldId(index) + 1 + k);
    if (!button) continue;
    TapholdButtonInfo info{};
    info.imageList = ToolButtonImages;
    info.imageIndex = images[k];
    SendMessageW(button, kTapholdSetInfo, 0, reinterpret_cast<LPARAM>(&info));
  }
}

bool PageHandsBack(int index, int pageInFront, bool classic) {
  return index == pageInFront && (!classic || index == kKeyboardPage);
}

bool HandleSheetPageMessage(HWND page, int index, UINT msg, WPARAM, LPARAM lParam, INT_PTR* result) {
  if (msg != WM_NOTIFY || !lParam) return false;
  const auto* header = reinterpret_cast<const NMHDR*>(lParam);
  const int fieldId = PageFieldOf(page, index);
  HWND field = fieldId ? GetDlgItem(page, fieldId) : nullptr;
  switch (header->code) {
    case PSN_SETACTIVE:
      ActivatePage(page, index);
      // Controls that drew themselves while the new page was still hidden
      // at the sheet's corner left their pixels on the sheet: it paints anew.
      InvalidateRect(GetParent(page), nullptr, TRUE);
      Answer(page, result, 0);
      return true;
    case PSN_KILLACTIVE:
      DeactivatePage(page, index);
      Answer(page, result, FALSE);
      return true;
    case PSN_PAGEFOCUS:
      SetFocus(field ? field : page);
      Answer(page, result, 0);
      return true;
    case kTapholdTapCode:
      if (!field) return false;
      if (static_cast<int>(header->idFrom) == PageFieldId(index) + 1) SendMessageW(field, WM_CHAR, 8, 0);
      else if (static_cast<int>(header->idFrom) == PageFieldId(index) + 2)
        SendMessageW(field, WM_CLEAR, 0, 0);
      else
        return false;
      *result = TRUE;
      return true;
    case kFieldPen: {
      if (!field || header->hwndFrom != field) return false;
      const auto* pen = reinterpret_cast<const FieldNotify*>(header);
      if (pen->payload.pen.flags & kFieldPenHeld) ShowEditContextMenu(page, pen);
      *result = TRUE;
      return true;
    }
    default:
      return false;
  }
}

void EndSheetPage(int index) {
  if (!PageHandsBack(index, AppPref(kPrefInputKindWide), InputSheet.classic != 0)) return;
  if (IsSheetTextField(InputSheet.target)) {
    SendMessageW(InputSheet.target, WM_SETTEXT, 1, reinterpret_cast<LPARAM>(InputSheetBuffer));
    SendMessageW(InputSheet.target, kFieldSetCaret, InputSheetCaret, 0);
  }
  InputSheetBuffer[0] = 0;
  InputSheetCaret = 0;
}

void ReplaceFieldChar(HWND field, WCHAR c) {
  const WCHAR text[2] = {c, 0};
  if (field) SendMessageW(field, kFieldReplaceCount, 1, reinterpret_cast<LPARAM>(text));
}

void PressSheetOk(HWND page) { SendMessageW(GetParent(page), PSM_PRESSBUTTON, PSBTN_OK, 0); }

INT_PTR RunPageSheet(HWND owner, const WCHAR* caption, const int* dialogs,
                     INT_PTR (*const* procs)(HWND, UINT, WPARAM, LPARAM), int count, int startPage,
                     int (*callback)(HWND, UINT, LPARAM)) {
  constexpr int kMostPages = 5;
  count = std::clamp(count, 0, kMostPages);
  PROPSHEETPAGEW pages[kMostPages] = {};
  for (int i = 0; i < count; ++i) {
    pages[i].dwSize = sizeof(PROPSHEETPAGEW);
    pages[i].dwFlags = PSP_DEFAULT;
    pages[i].hInstance = AppInstance;
    pages[i].pszTemplate = MAKEINTRESOURCEW(dialogs[i]);
    pages[i].pfnDlgProc = procs[i];
    pages[i].lParam = i;
  }
  PROPSHEETHEADERW header{};
  header.dwSize = sizeof header;
  // Page records, the callback, maximised.
  header.dwFlags = PSH_PROPSHEETPAGE | PSH_USECALLBACK | PSH_MAXIMIZE;
  header.hwndParent = owner;
  header.hInstance = AppInstance;
  header.pszCaption = caption;
  header.nPages = static_cast<UINT>(count);
  header.nStartPage = static_cast<UINT>(startPage);
  header.ppsp = pages;
  header.pfnCallback = callback;
  return PropertySheetW(&header);
}
