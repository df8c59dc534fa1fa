/*
 * Runs the Input sheet's handwriting page. Ink drawn in a capture box is recognised by the app's
 * shared recogniser at each stroke's end, after a timer whose delay is a preference, or on the
 * Recognize button, and the candidates fill a grid. In the classic sheet a chosen candidate goes
 * straight into the target field and the sheet closes with OK. Otherwise it goes into the page's
 * own field. With auto-enter the best candidate is put there already selected, so the next
 * recognition replaces it until CommitAutoEnteredChar moves the caret. HandwritingLayoutClass caps
 * how many candidates the grid shows.
 */
#include "app/input_sheet_handwriting.h"

#include <algorithm>

#include "app/app_handwriting.h"
#include "app/input_sheet_state.h"
#include "engine/preferences.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/paint.h"
#include "platform/window.h"
#include "toolkit/app_context.h"
#include "toolkit/control_capturebox.h"
#include "toolkit/control_field.h"
#include "toolkit/control_frame.h"
#include "toolkit/control_grid.h"

namespace {

constexpr uint16_t kCandidateSize = 20;
constexpr uint16_t kClassicCandidateSize = 30;
// Also the candidate cap in the tall layout: with 12 candidates the grid shows min(12, 9) = 9
// there and min(12, 14) = 12 otherwise.
constexpr uint16_t kTallCandidates = 9;
// Recognition codes asked for, from the recogniser record's own buffer.
constexpr uint32_t kSheetCandidates = 14;
// Preference 146: recognise at every stroke's end; 0 never by itself.
constexpr int32_t kRecognizeEachStroke = -1;

HwrEngineHandle* Recogniser() { return AppContextPointer ? AppContextPointer->hwrEngine : nullptr; }
HWND Box(HWND page) { return GetDlgItem(page, kHandwritingBox); }
HWND Field(HWND page) { return GetDlgItem(page, kHandwritingField); }
bool EachStroke() { return AppPref(kPrefAutoRecognize) == kRecognizeEachStroke; }

void ClearInk(HWND page) {
  HWND box = Box(page);
  SendMessageW(box, kCaptureboxClear, 0, 0);
  InvalidateRect(box, nullptr, TRUE);
}

// The best candidate replaces the selection (the character entered before,
// when there is one) and stays selected.
void EnterBest(HWND field, WCHAR best) {
  const auto selection = static_cast<uint32_t>(SendMessageW(field, kFieldGetSelection, 0, 0));
  const auto caret = static_cast<uint32_t>(SendMessageW(field, kFieldGetCaret, 0, 0));
  // The packed selection's high 16 bits are its start; without a selection the caret is used. With
  // the caret at 5, the candidate lands at 5 and units 5 to 6 end up selected.
  const uint32_t start = selection ? selection >> 16 : caret;
  ReplaceFieldChar(field, best);
  SendMessageW(field, kFieldSetSelection, start, start + 1);
}

void LayoutHandwritingPage(HWND page) {
  int width = 0, height = 0;
  PageUnits(page, &width, &height);
  const HandwritingPagePlace p = PlaceHandwritingPage(width, height, InputSheet.leftHanded != 0);
  LayoutInputFieldRow(page, kHandwritingPage, p.top);
  PlacePageControl(page, kHandwritingBox, p.box);
  PlacePageControl(page, kCandidateGrid, p.grid);
  PlacePageControl(page, kRecognizeButton, p.recognize);
  PlacePageControl(page, kUndoStrokeButton, p.undo);
  PlacePageControl(page, kClearInkButton, p.clear);
  // The three check boxes take consecutive ids from kSimplifiedCheck.
  for (int i = 0; i < 3; ++i) PlacePageControl(page, kSimplifiedCheck + i, p.checks[i]);
  const uint16_t layoutClass = p.shape == kShapeTall ? kTallCandidates : 0;
  // The grid is refilled only when the class changes, since FillCandidateGrid's cap depends on it.
  if (layoutClass != HandwritingLayoutClass) {
    HandwritingLayoutClass = layoutClass;
    FillCandidateGrid(page);
  }
}

void InitPage(HWND page) {
  InputSheet.laidOut[kHandwritingPage] = RECT{};
  SetupPageTopRow(page, kHandwritingPage);
  SendMessageW(Box(page), kCaptureboxSetSmoothing, AppPref(kPrefSheetInkSmoothing) ? 1 : 0, 0);
  GridCreateParams grid{};
  grid.fontSlot = AppContextPointer ? AppContextPointer->fontId : 0;
  grid.fontSize = InputSheet.classic ? kClassicCandidateSize : kCandidateSize;
  grid.frame = 1;
  SendMessageW(GetDlgItem(page, kCandidateGrid), kGridReinitialise, 0, reinterpret_cast<LPARAM>(&grid));
  // Candidates the recogniser still holds are shown at once, in place of an empty grid.
  if (HwrEngineHandle* hwr = Recogniser(); hwr && hwr->count > 0) FillCandidateGrid(page);
  CheckDlgButton(page, kSimplifiedCheck, AppPref(kPrefRecognizeSimplified) ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(page, kTraditionalCheck, AppPref(kPrefRecognizeTraditional) ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(page, kRareCheck, AppPref(kPrefRecognizeRare) ? BST_CHECKED : BST_UNCHECKED);
}

void OnStrokeEnded(HWND page) {
  const int32_t setting = AppPref(kPrefAutoRecognize);
  // A setting of -1 recognises now. A positive value is a delay in milliseconds: 500 recognises
  // half a second after the last stroke, unless a new stroke begins and kills the timer. Zero and
  // other negatives leave recognition to the button.
  if (setting == kRecognizeEachStroke) RecognizeSheetInk(page);
  else if (setting > 0)
    SetTimer(page, kSheetHandwritingTimer, static_cast<UINT>(setting), nullptr);
}

void OnCandidate(HWND page, WCHAR c) {
  if (c == 0) return;
  // In each-stroke mode recognition keeps the ink, so it is cleared here once a character is
  // chosen.
  if (EachStroke()) ClearInk(page);
  if (InputSheet.classic) {
    if (IsSheetTextField(InputSheet.target)) ReplaceFieldChar(InputSheet.target, c);
    // In the classic sheet the first chosen character ends the sheet, and the page's field is not
    // used.
    PressSheetOk(page);
    return;
  }
  ReplaceFieldChar(Field(page), c);
}

void OnCommand(HWND page, int id) {
  switch (id) {
    case kRecognizeButton:
      // The pending timed recognition is cancelled before the ink is recognised or changed by
      // hand.
      KillTimer(page, kSheetHandwritingTimer);
      RecognizeSheetInk(page);
      CommitAutoEnteredChar(page);
      if (EachStroke()) ClearInk(page);
      break;
    case kUndoStrokeButton:
      KillTimer(page, kSheetHandwritingTimer);
      SendMessageW(Box(page), kCaptureboxUndoStroke, 0, 0);
      InvalidateRect(Box(page), nullptr, TRUE);
      // With each-stroke recognition, the candidates follow the ink that remains.
      if (EachStroke()) RecognizeSheetInk(page);
      break;
    case kClearInkButton:
      KillTimer(page, kSheetHandwritingTimer);
      ClearInk(page);
      CommitAutoEnteredChar(page);
      break;
    case kSimplifiedCheck:
    case kTraditionalCheck:
    case kRareCheck:
      // The preference is found by offset, so the three check ids and the three preferences must
      // stay in the same order.
      SetPref(AppEngine(), kPrefRecognizeSimplified + (id - kSimplifiedCheck),
              IsDlgButtonChecked(page, id) == BST_CHECKED ? 1 : 0);
      break;
    default:
      break;
  }
}

bool OnNotify(HWND page, const NMHDR* header) {
  const int id = static_cast<int>(header->idFrom);
  switch (header->code) {
    case kCaptureboxStrokeEnded:
      // Other senders return false, so the message reaches the shared sheet handler.
      if (id != kHandwritingBox) return false;
      OnStrokeEnded(page);
      return true;
    case kCaptureboxStrokeBegun:
      if (id != kHandwritingBox) return false;
      KillTimer(page, kSheetHandwritingTimer);
      return true;
    case kGridChosenCode:
      if (id != kCandidateGrid) return false;
      OnCandidate(page, reinterpret_cast<const ControlNotify*>(header)->payload.grid.value1);
      return true;
    default:
      return false;
  }
}

}  // namespace

INT_PTR HandwritingPageProc(HWND page, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_INITDIALOG:
      InitPage(page);
      return FALSE;
    case WM_SIZE:
      if (PageNeedsLayout(page, kHandwritingPage)) LayoutHandwritingPage(page);
      return TRUE;
    case WM_TIMER:
      // A timer still running after the preference was set to 0 is ignored.
      if (wParam != kSheetHandwritingTimer || AppPref(kPrefAutoRecognize) == 0) return FALSE;
      KillTimer(page, kSheetHandwritingTimer);
      RecognizeSheetInk(page);
      return TRUE;
    case WM_COMMAND:
      if (HIWORD(wParam) != BN_CLICKED) return FALSE;
      OnCommand(page, LOWORD(wParam));
      return TRUE;
    case WM_NOTIFY:
      if (lParam && OnNotify(page, reinterpret_cast<const NMHDR*>(lParam))) return TRUE;
      break;
    case WM_DESTROY:
      KillTimer(page, kSheetHandwritingTimer);
      EndSheetPage(kHandwritingPage);
      return TRUE;
    default:
      break;
  }
  // Messages not handled above go to the handler all pages share; its result is used only when it
  // reports them handled.
  INT_PTR result = FALSE;
  return HandleSheetPageMessage(page, kHandwritingPage, msg, wParam, lParam, &result) ? result : FALSE;
}

void RecognizeSheetInk(HWND page) {
  HwrEngineHandle* hwr = Recogniser();
  if (!hwr) {
    ShowNoHandwritingEngineMessage(page);
    return;
  }
  // No ink: nothing is recognised, nothing new shown or entered.
  if (!RecognizeBoxInk(hwr, Box(page), kSheetCandidates, AppPref(kPrefRecognizeSimplified),
                       AppPref(kPrefRecognizeTraditional), AppPref(kPrefRecognizeRare)))
    return;
  // Outside each-stroke mode every recognition leaves empty ink for the next character. In
  // each-stroke mode the ink grows stroke by stroke and stays.
  if (!EachStroke()) ClearInk(page);
  FillCandidateGrid(page);
  HWND field = Field(page);
  // Only in the non-classic page, where the field is used, and only when there is a candidate.
  if (AppPref(kPrefAutoEnterCandidate) && !InputSheet.classic && field && hwr->count > 0)
    EnterBest(field, hwr->candidates[0]);
}

void FillCandidateGrid(HWND page) {
  HwrEngineHandle* hwr = Recogniser();
  HWND grid = GetDlgItem(page, kCandidateGrid);
  if (!hwr || !grid) return;
  // A zero class means the full 14 asked for.
  const uint16_t limit = HandwritingLayoutClass ? HandwritingLayoutClass : kSheetCandidates;
  GridItems items{hwr->candidates, nullptr, std::min<uint16_t>(hwr->count, limit), 0};
  SendMessageW(grid, kGridSetItems, 0, reinterpret_cast<LPARAM>(&items));
  InvalidateRect(grid, nullptr, TRUE);
}

void CommitAutoEnteredChar(HWND page) {
  HWND field = Field(page);
  if (!AppPref(kPrefAutoEnterCandidate) || InputSheet.classic || !field) return;
  const auto selection = static_cast<uint32_t>(SendMessageW(field, kFieldGetSelection, 0, 0));
  // A zero selection means no auto-entered character is pending.
  if (!selection) return;
  // The caret goes to the low 16 bits of the packed selection. After EnterBest selected start to
  // start + 1, that is the position after the entered character.
  SendMessageW(field, kFieldSetCaret, selection & 0xFFFF, 0);
  SendMessageW(field, kFieldActivateCaret, 0, 0);
}
