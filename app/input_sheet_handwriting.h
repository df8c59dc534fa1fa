// The Input sheet's handwriting page: the writing box, the candidates of
// the recogniser (shared with the main window, so the last candidates show
// again), recognition at once, after a delay or on "Recognize" (preference
// 146), and the best candidate entered into the page's field and kept
// selected until the next recognition or a tap replaces it (preference
// 147). The 1.0-style pages (1461, or 1462 left-handed) have no field: a
// tapped candidate goes straight into the target and closes the sheet.
#pragma once

#include "platform/types.h"

INT_PTR HandwritingPageProc(HWND page, UINT msg, WPARAM wParam, LPARAM lParam);

// Recognises the box's ink (nothing without ink; the "No Handwriting
// Recognizer" box without a recogniser), shows the candidates and, with
// auto-enter, puts the best one in the field, selected.
void RecognizeSheetInk(HWND page);
// The recogniser's last candidates into the grid: at most 9 while the page
// is tall, else 14.
void FillCandidateGrid(HWND page);
// With auto-enter, the auto-entered character is kept: the selection
// collapses to its end.
void CommitAutoEnteredChar(HWND page);
