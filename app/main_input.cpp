/*
 * Runs the main window's input section: the handwriting panel's buttons go through RunInputButton,
 * and the candidates, the radical page and the compact keyboard each fill their grid from the
 * engine. The candidate grid is shared: handwriting candidates go in as a plain list, while the
 * radical page switches it to pairs and fills the stroke-count list beside it, so each filler
 * first sets the grid's pair mode and then its items. The global radicalTableOpen holds the
 * radical page's mode, and the engine's radical table flag must follow it before any section
 * lookup. With the compact handwriting preference on, the pen writes on the definition or results
 * list instead of a separate box, and WritingBoxWindow picks which.
 */
#include "app/main_input.h"

#include <algorithm>
#include <cstdio>

#include "app/app_handwriting.h"
#include "app/main_state.h"
#include "app/tool_buttons.h"
#include "engine/lookup_services.h"
#include "engine/preferences.h"
#include "engine/radical_table.h"
#include "platform/controls.h"
#include "platform/window.h"
#include "resources/tool_images.h"
#include "toolkit/app_context.h"
#include "toolkit/control_capturebox.h"
#include "toolkit/control_field.h"
#include "toolkit/control_grid.h"
#include "toolkit/keyboard_layout.h"
#include "toolkit/pane_layout.h"

namespace {

// Nonzero when the pen writes on the definition or results list instead of the separate writing
// box child.
bool EmbeddedBox() { return AppPref(kPrefCompactHandwriting) != 0; }

void HideInputPanelControls() { ShowInputPanelControls(AppEngine(), &MainWindow.sink, false); }

// Steps the input kind and the box setting together through NextInputMode; the relayout is needed
// because the kind decides which grid and controls the section shows.
void CycleInputMode() {
  DictEngine* engine = AppEngine();
  int32_t mode = 0, box = 0;
  NextInputMode(GetPref(engine, kPrefInputKind), GetLayoutSetting10(engine), &mode, &box);
  SetPref(engine, kPrefInputKind, mode);
  SetLayoutSetting10(engine, box);
  RelayoutMainWindow();
}

void ToggleBoxOption() {
  if (!EmbeddedBox()) return;
  KillTimer(MainWindow.window, kHandwritingTimer);
  // Flips the stored option, then makes the box and the button image follow the new value.
  const int32_t on = AppPref(kPrefWritingBoxOption) ? 0 : 1;
  SetPref(AppEngine(), kPrefWritingBoxOption, on);
  ApplyWritingBoxOption();
  SetButtonImage(Child(kMainBoxOptionButton), on ? kToolImageBoxOn : kToolImageBoxOff, false);
}

void InsertIntoInput(WCHAR c) {
  const WCHAR text[2] = {c, 0};
  // Only a field that exists gets the character, sent as a replacement of one unit.
  if (MainWindow.inputField) SendMessageW(MainWindow.inputField, kFieldReplaceCount, 1, reinterpret_cast<LPARAM>(text));
}

// Returns whether the recognition ran as automatic (the caller then keeps
// the input panel controls as they are).
bool Recognize(int argument) {
  AppContext* app = AppContextPointer;
  HWND window = MainWindow.window;
  // Without a recognizer the answer is true, so the caller leaves the panel controls as they are.
  if (!app->hwrEngine) {
    ShowNoHandwritingEngineMessage(window);
    return true;
  }
  KillTimer(window, kHandwritingTimer);
  // Automatic only when the preference is -1 and the caller passed a real argument: UndoStroke
  // passes 1, while the box-option chain below passes -1 for a manual run.
  const bool automatic = AppPref(kPrefAutoRecognize) == -1 && argument != -1;
  // A host whose box is not attached answers the box's messages with its own
  // default: ask only a box that exists.
  HWND box = WritingBoxWindow();
  if (!GetCaptureboxState(box)) box = nullptr;
  // A failed recognition keeps the ink and the old candidates.
  if (!RecognizeBoxInk(app->hwrEngine, box, kHwrScreenMaximum, 1, 1, 1)) return automatic;
  // A manual run clears the ink; an automatic one keeps it so further strokes add to the same
  // character.
  if (!automatic) {
    SendMessageW(box, kCaptureboxClear, 0, 0);
    if (EmbeddedBox()) Repaint(box, true);
  }
  ShowCandidates();
  // The first candidate goes into the input only after a manual run with at least one candidate.
  if (AppPref(kPrefAutoEnterCandidate) && !automatic && app->hwrEngine->count > 0) {
    InsertIntoInput(app->hwrEngine->candidates[0]);
    if (EmbeddedBox() && AppPref(kPrefLeaveFullScreenAfterInput) && AppPref(kPrefWritingBoxOption))
      RunInputButton(kMainBoxOptionButton, -1);
  }
  return automatic;
}

void ClearWritingBox() {
  if (!AppContextPointer->hwrEngine) return;
  HWND box = WritingBoxWindow();
  if (!box) return;
  SendMessageW(box, kCaptureboxClear, 0, 0);
  if (EmbeddedBox()) Repaint(box, true);
}

void UndoStroke() {
  KillTimer(MainWindow.window, kHandwritingTimer);
  HWND box = WritingBoxWindow();
  // The ink remains only when the box exists and still holds strokes after the undo; only then may
  // automatic recognition rerun on what is left.
  const bool remains = GetCaptureboxState(box) && SendMessageW(box, kCaptureboxUndoStroke, 0, 0) != 0;
  Repaint(box, true);
  if (remains && AppPref(kPrefAutoRecognize) == -1) RunInputButton(kMainRecognizeButton, 1);
  ShowInputPanelControls(AppEngine(), &MainWindow.sink, remains);
}

// ---- Radicals ----

// The radical number of a grid value, else of the radical character in the
// radical list.
uint32_t RadicalNumber(int32_t value, WCHAR radical) {
  // Bits 8-15 of a grid value hold the radical number: 0x0305 gives 3.
  if ((value >> 8) & 0xFF) return static_cast<uint32_t>((value >> 8) & 0xFF);
  uint32_t count = 0;
  const WCHAR* list = GetRadicalListData(AppEngine(), 1, &count);
  // The list is read as pairs of character and value, whose high byte is the number; `i + 1 <
  // count` skips a trailing half pair, and a radical not found gives 0.
  for (uint32_t i = 0; list && i + 1 < count; i += 2)
    if (list[i] == radical) return list[i + 1] >> 8;
  return 0;
}

}  // namespace

void RunInputButton(int id, int argument) {
  if (!AppEngine()) return;
  switch (id) {
    case kMainInputModeButton:
      CycleInputMode();
      break;
    case kMainBoxOptionButton:
      ToggleBoxOption();
      HideInputPanelControls();
      break;
    case kMainRecognizeButton:
      if (!Recognize(argument)) HideInputPanelControls();
      break;
    case kMainClearInkButton:
      ClearWritingBox();
      HideInputPanelControls();
      break;
    case kMainUndoStrokeButton:
      UndoStroke();
      break;
    case kMainBackspaceButton:
      KillTimer(MainWindow.window, kHandwritingTimer);
      if (MainWindow.inputField) {
        SetFocus(MainWindow.inputField);
        SendMessageW(MainWindow.inputField, WM_CHAR, 8, 0);
      }
      break;
    default:
      break;
  }
}

void NextInputMode(int32_t mode, int32_t box, int32_t* nextMode, int32_t* nextBox) {
  *nextBox = box;
  // Only mode 0 reads the box: (0,0) goes to (0,1), (0,1) to (1,1), (1,b) to (2,b), and any other
  // mode back to (0,0).
  if (mode == 0 && !box) {
    *nextMode = 0;
    *nextBox = 1;
  } else if (mode == 0) {
    *nextMode = 1;
  } else if (mode == 1) {
    *nextMode = 2;
  } else {
    *nextMode = 0;
    *nextBox = 0;
  }
}

void ShowCandidates() {
  AppContext* app = AppContextPointer;
  HWND grid = Child(kMainCandidateGrid);
  if (!app || !app->hwrEngine || !grid) return;
  // The radical page may have left the grid reading pairs.
  SendMessageW(grid, kGridSetPairs, 0, 0);
  // The recognizer's own candidate array and count, with no second array.
  GridItems items{app->hwrEngine->candidates, nullptr, app->hwrEngine->count, 0};
  SendMessageW(grid, kGridSetItems, 0, reinterpret_cast<LPARAM>(&items));
  Repaint(grid, true);
}

void FillRadicalGrid(int32_t strokes, int32_t radical) {
  DictEngine* engine = AppEngine();
  HWND grid = Child(kMainCandidateGrid);
  if (!engine || !grid) return;
  // Nothing chosen yet: the page starts at the radicals.
  if (!radical) radicalTableOpen = 1;
  const bool open = radicalTableOpen != 0;
  // The engine's section starts follow the same mode.
  SetRadicalTableFlag(engine, open ? 1 : 0);
  // A radical the table has no record for lists nothing (the engine would
  // keep the list of the radical before).
  const bool built =
      open || BuildRadicalCharList(engine, RadicalNumber(strokes, static_cast<WCHAR>(radical)),
                                   static_cast<WCHAR>(radical), GetPref(engine, kPrefRadicalsOutsideDicts) != 0,
                                   GetPref(engine, kPrefRadicalCharsetFilter) != 0) == 0;
  uint32_t count = 0;
  const WCHAR* list = built ? GetRadicalListData(engine, open ? 1 : 0, &count) : nullptr;
  // A list that failed to build, or no data, shows as an empty grid.
  if (!list) count = 0;
  SendMessageW(grid, kGridSetPairs, open ? 1 : 0, 0);
  GridItems items{reinterpret_cast<const uint16_t*>(list), nullptr,
                  static_cast<uint16_t>(std::min<uint32_t>(count, 0xFFFF)), 0};
  SendMessageW(grid, kGridSetItems, 0, reinterpret_cast<LPARAM>(&items));
  Repaint(grid, true);

  HWND combo = Child(kMainStrokeCombo);
  if (!combo) return;
  SendMessageW(combo, CB_RESETCONTENT, 0, 0);
  uint16_t numbers[kMaxRadicalSections] = {};
  uint32_t sections = 0;
  if (built) GetRadicalSections(engine, open ? 1 : 0, numbers, &sections);
  // Each section's stroke count goes in as decimal text, the ASCII digits widened to UTF-16 units;
  // the first row is then selected.
  for (uint32_t i = 0; i < sections && i < kMaxRadicalSections; ++i) {
    char digits[8];
    std::snprintf(digits, sizeof(digits), "%u", static_cast<unsigned>(numbers[i]));
    WCHAR text[8] = {};
    for (int k = 0; digits[k] && k < 7; ++k) text[k] = static_cast<WCHAR>(digits[k]);
    SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
  }
  SendMessageW(combo, CB_SETCURSEL, 0, 0);
  Repaint(combo, true);
}

void ScrollRadicalGrid(int32_t item) {
  DictEngine* engine = AppEngine();
  HWND grid = Child(kMainCandidateGrid);
  if (!engine || !grid || item < 0) return;
  // Lines of cells: a grid not laid out yet has no columns to divide by.
  const auto columns = static_cast<uint32_t>(SendMessageW(grid, kGridGetColumns, 0, 0));
  if (columns == 0) return;
  const uint32_t line = GetRadicalSectionStart(engine, static_cast<uint32_t>(item)) / columns;
  SendMessageW(grid, kGridScrollToLine, line, 0);
}

void FillKeyboardGrid() {
  DictEngine* engine = AppEngine();
  HWND grid = Child(kMainKeyboardGrid);
  if (!engine || !grid) return;
  RECT rect{};
  GetClientRect(grid, &rect);
  KeyboardLayoutRecord record{};
  const uint16_t* keys = nullptr;
  uint16_t count = 0;
  // The last argument asks for the portrait layout when the grid is taller than it is wide.
  SetupCompactKeyboardLayout(engine, &record, &keys, &count, rect.bottom - rect.top > rect.right - rect.left);
  record.fontSlot = AppContextPointer->fontId;
  // The keyboard uses the app's font slot at a fixed size of 14.
  record.fontSize = 14;
  GridItems items{keys, nullptr, count, 0};
  SendMessageW(grid, kGridReconfigure, reinterpret_cast<WPARAM>(&record), reinterpret_cast<LPARAM>(&items));
}

HWND WritingBoxWindow() {
  if (!EmbeddedBox()) return Child(kMainWritingBox);
  int32_t listSide = 0;
  GetListPaneLayout(AppEngine(), &listSide, nullptr);
  // The embedded box is the results list while the list fills the window, else the definition.
  return listSide == kPaneFill ? MainWindow.resultsList : MainWindow.definition;
}

void ApplyWritingBoxOption() {
  if (!EmbeddedBox()) return;
  HWND box = WritingBoxWindow();
  if (!box) return;
  // On, the box only takes ink; off, its ink is cleared before ink is turned off and it is
  // repainted.
  if (AppPref(kPrefWritingBoxOption)) {
    SendMessageW(box, kSetInkMessage, 1, 0);
    return;
  }
  SendMessageW(box, kCaptureboxClear, 0, 0);
  SendMessageW(box, kSetInkMessage, 0, 0);
  Repaint(box, true);
}

void RefillInputSection() {
  DictEngine* engine = AppEngine();
  if (!engine) return;
  // Kind 0 shows handwriting candidates, 1 the radical page, 2 the keyboard; any other kind
  // refills nothing.
  switch (GetPref(engine, kPrefInputKind)) {
    case 0:
      ShowCandidates();
      // The relayout turned the panes' ink off: the box in the window
      // takes the pen again when its option is on.
      ApplyWritingBoxOption();
      break;
    case 1:
      FillRadicalGrid(GetPref(engine, kPrefRadicalStrokes), GetPref(engine, kPrefRadicalChar));
      break;
    case 2:
      FillKeyboardGrid();
      break;
    default:
      break;
  }
}

void RetakeInputGrid() {
  // The radical page keeps its own mode; the engine's flag follows it
  // again, or its stroke-count scroll would read the sheet's.
  SetRadicalTableFlag(AppEngine(), radicalTableOpen);
  // The keyboard grid (kind 2) is not refilled here.
  const int32_t kind = AppPref(kPrefInputKind);
  if (kind == 0) ShowCandidates();
  else if (kind == 1)
    FillRadicalGrid(AppPref(kPrefRadicalStrokes), AppPref(kPrefRadicalChar));
}
