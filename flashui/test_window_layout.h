// The test window's children and how they are laid out and refilled: the
// controls made at creation, the layout pass over the session's layout
// record (through the toolkit's test-window pass), the action row, the
// answer buttons, the answer selectors, the stroke box's buttons and
// counter, the status fields and the definition. Reads the action table;
// sends the session nothing. UI thread only.
#pragma once

#include <cstdint>

#include "platform/types.h"

struct SessionDisplayLayout;

// The children of the dialog, in their creation order (WM_INITDIALOG).
void CreateTestWindowControls(HWND window);
// Lays the window out for the session's layout record (kept as the
// window's): places the controls through the toolkit's pass, reads back the
// entry kind, sets up the choices and the keyboard, shows the selectors,
// refills the action row and the answer buttons, and starts the status
// refresh when a top field shows a running text. A picture of the action
// row is read again unless the step's reads are held off (another
// program's lock refused one: FlashSession::readsHeldOff).
void LayoutTestWindow(HWND window, const SessionDisplayLayout* layout);
// The same for a new size, from the kept record: the action row keeps its
// pictures, as a new size changes no card, and reads nothing from the
// store (a box over the window under another program's lock would wait
// for it again as it comes and as it goes).
void RelayoutTestWindow(HWND window);
// The action row from the kept layout record: the action of each slot and
// its picture and hold flag (kept as LayoutTestWindow keeps them).
void LayoutActionRow(HWND window);
// The answer buttons for the kept action-buttons record.
void ShowAnswerButtons(HWND window);
// The first `count` selectors of the entry kind shown (emptied, and set to
// take typing or tone digits, with `clear`), the others hidden. With
// `clear` (a new card) the first takes the focus; laid out again, the
// selector being filled keeps it.
void ShowAnswerSelectors(int32_t count, bool clear);
// The selector being filled, its index: the shown selector with the focus,
// else the one noted when the window last had it (a box over the window
// has the focus now), 0 without one.
int32_t SelectorBeingFilled();
// Notes the selector with the focus as the one being filled, when one has
// it (the window is about to lose the focus to a box).
void NoteSelectorBeingFilled();
// Gives the selector being filled, `index` (0 the first), the focus, unless
// the window is behind another; its focused form even when it had the
// focus already.
void FocusAnswerSelector(int32_t index);
// The stroke box's buttons of mode 1-3 (other values change nothing);
// mode 1 lets the pen choose strokes.
void SetStrokeButtonMode(int32_t mode);
// The pen chooses strokes in the box (or not), the box drawn again at once:
// choosing shows the outlines to draw over, which the box itself does not
// redraw for.
void SetStrokeChoosingShown(bool on);
// "shown/total" strokes into 1112 (shown + 1 with `next`), drawn at once.
void UpdateStrokeCountLabel(bool next);
// Status item i (0 the card counter, 1 and 2 the top fields) into 1102,
// 1103 or 1104.
void RefreshInfoField(int32_t item);
// The shown card's content into the definition field 1105; empty without
// a card, and when its content could not be read from the store (false
// then, for the caller to say).
bool RefreshDefinitionField();
// Empties 1105 and frees the definition's text (the window's end).
void ReleaseDefinitionText();
