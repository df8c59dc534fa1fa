// The Input sheet's state, at the bottom of its modules: the shared buffer the pages compose in, the ids of the pages and
// their controls, the sheet-wide bytes, the top row every page shares (its
// text field and two small buttons), the notices of the sheet that every
// page answers alike, and the page placements as pure functions of the
// page's size in 96-dpi units. UI thread only; one sheet at a time.
#pragma once

#include <cstdint>

#include "platform/types.h"

// The text being composed while the sheet is open, with room for the
// longest text a field holds and its terminator, so that nothing of the
// target is cut by opening the sheet; and its caret.
inline constexpr uint32_t kInputSheetBufferUnits = 32767;  // kFieldMaxUnits and the terminator
extern WCHAR InputSheetBuffer[kInputSheetBufferUnits];
extern uint16_t InputSheetCaret;

// The pages in tab order; the page in front is kept in kPrefInputKindWide.
enum InputSheetPage : int { kHandwritingPage = 0, kRadicalPage = 1, kKeyboardPage = 2 };
inline constexpr int kInputSheetPages = 3;

// Page dialogs.
enum : int {
  kHandwritingDialog = 1400,
  kRadicalDialog = 1420,
  kKeyboardDialog = 1440,
  kClassicHandwritingDialog = 1461,
  kClassicHandwritingLeftDialog = 1462,
  kClassicRadicalDialog = 1463,
};

// Controls. Each page's top row is its dialog id + 1 (text field), + 2
// (backspace) and + 3 (clear the field).
enum : int {
  kHandwritingField = 1401,
  kHandwritingBackspace = 1402,
  kHandwritingClearField = 1403,
  kHandwritingBox = 1404,
  kCandidateGrid = 1405,
  kRecognizeButton = 1406,
  kUndoStrokeButton = 1407,
  kClearInkButton = 1408,
  kSimplifiedCheck = 1409,
  kTraditionalCheck = 1410,
  kRareCheck = 1411,
  kRadicalField = 1421,
  kRadicalSelector = 1424,
  kStrokeCountCombo = 1425,
  kRadicalGrid = 1426,
  kRadicalLabel = 1427,
  kStrokeCountLabel = 1428,
  kOutsideDictsCheck = 1429,
  kKeyboardField = 1441,
  kKeyboardGrid = 1447,
  kKeyboardLayoutCombo = 1449,
};
inline int PageFieldId(int page) { return kHandwritingField + 20 * page; }

// The handwriting page's auto-recognition delay.
inline constexpr UINT_PTR kSheetHandwritingTimer = 0x9101;
// Font size of the pages' text fields.
inline constexpr uint16_t kSheetFieldSize = 18;

// The sheet-wide bytes, set when the sheet opens.
struct InputSheetState {
  // The text field the sheet serves, given by its opener. Only a live text
  // field is served: any other window gets nothing from the sheet and gives
  // it nothing.
  HWND target;
  uint8_t classic;     // the 1.0-style pages
  uint8_t leftHanded;  // buttons and the writing box on the other side
  // Each page's rectangle when it was last laid out (empty: not yet).
  RECT laidOut[kInputSheetPages];
};
extern InputSheetState InputSheet;
// 9 while the handwriting page is tall, else 0: how many candidates it
// shows at most (0: the full 14).
extern uint16_t HandwritingLayoutClass;
// 1 while the keyboard page shows its shifted layout.
extern uint8_t KeyboardShifted;

// ---- Placements, in 96-dpi units ----
struct UnitRect {
  int x, y, width, height;
};
struct InputFieldRowPlace {
  UnitRect field, backspace, clear;
};
// The text field at the top and its two small buttons beside it.
InputFieldRowPlace PlaceInputFieldRow(int width, bool leftHanded);

enum HandwritingShape : int { kShapeNormal = 0, kShapeWide = 1, kShapeTall = 2 };
struct HandwritingPagePlace {
  HandwritingShape shape;
  InputFieldRowPlace top;
  UnitRect box, grid, recognize, undo, clear;
  UnitRect checks[3];  // SC, TC, Rare
};
HandwritingPagePlace PlaceHandwritingPage(int width, int height, bool leftHanded);

struct RadicalPagePlace {
  InputFieldRowPlace top;
  UnitRect radicalLabel, selector, strokesLabel, strokes, grid, outsideDicts;
};
RadicalPagePlace PlaceRadicalPage(int width, int height, bool leftHanded);

struct KeyboardPagePlace {
  InputFieldRowPlace top;
  UnitRect grid, layouts;
};
KeyboardPagePlace PlaceKeyboardPage(int width, int height, bool leftHanded);

// Moves a page's control to a placement (scaled to the screen).
void PlacePageControl(HWND page, int id, const UnitRect& rect);
// Moves the page's text field and its two small buttons.
void LayoutInputFieldRow(HWND page, int index, const InputFieldRowPlace& row);
// The page's client size in 96-dpi units.
void PageUnits(HWND page, int* width, int* height);
// True (and noted) when the page's rectangle differs from the one it was
// last laid out for; never in 1.0-style, whose pages are not laid out.
bool PageNeedsLayout(HWND page, int index);

// ---- What every page does alike ----
// Whether the window is a live text field.
bool IsSheetTextField(HWND window);
// The page's text field set up for composing (application font, size 18,
// editable, empty) and its small buttons given their images.
void SetupPageTopRow(HWND page, int index);
// Whether the page hands the buffer to the target when it goes: only the
// page in front does, and in 1.0-style only the keyboard page.
bool PageHandsBack(int index, int pageInFront, bool classic);
// The sheet's notices (shown, left, take the focus), the small buttons and
// a hold on the field; true when the message was one of those, with the
// dialog result in *result.
bool HandleSheetPageMessage(HWND page, int index, UINT msg, WPARAM wParam, LPARAM lParam, INT_PTR* result);
// The page going: the buffer into the target when this page hands back,
// then the buffer emptied.
void EndSheetPage(int index);
// Replaces the selection of a field with one character.
void ReplaceFieldChar(HWND field, WCHAR c);
// Closes the sheet of a page as OK would.
void PressSheetOk(HWND page);
// Shows a modal sheet, maximised, of `count` pages (at most 5) made from
// the dialog templates `dialogs` with the procedures `procs` (each page's
// lParam its index), opening on `startPage`, with `callback`: what the
// program's sheets set up alike. The sheet's result.
INT_PTR RunPageSheet(HWND owner, const WCHAR* caption, const int* dialogs,
                     INT_PTR (*const* procs)(HWND, UINT, WPARAM, LPARAM), int count, int startPage,
                     int (*callback)(HWND, UINT, LPARAM));
