// The main window's input section: the handwriting buttons (mode cycle,
// box option, recognition, clear, undo, backspace), the candidates, the
// radical page and the compact keyboard. What the section shows follows the
// input mode preference; what a tap on it does comes in through
// RunInputButton and the dispatcher (app/main_notify.h). UI thread only.
#pragma once

#include <cstdint>

#include "platform/types.h"

// A tap on an input-section button 1034-1039 (also automatic recognition
// with argument 1); other ids do nothing.
void RunInputButton(int id, int argument);
// The input mode after a tap on the mode button: `mode` preference 8,
// `box` preference 10.
void NextInputMode(int32_t mode, int32_t box, int32_t* nextMode, int32_t* nextBox);

// The last recognition's candidates into grid 1041.
void ShowCandidates();
// The radical page: the radical list while the radical table is open, else
// the characters of `radical` (preference 28) with its grid value
// `strokes` (preference 29: stroke count in the low byte, radical number in
// the high byte), and their stroke counts in list 1043.
void FillRadicalGrid(int32_t strokes, int32_t radical);
// Scrolls grid 1041 to the section of stroke-count item `item`; nothing
// while the grid has no columns yet (before its first layout).
void ScrollRadicalGrid(int32_t item);
// The compact keyboard of preference 9 into grid 1044.
void FillKeyboardGrid();
// Where the user writes: the embedded box's host (the results list when it
// fills the content area, else the definition) or the palette box 1040.
HWND WritingBoxWindow();
void ApplyWritingBoxOption();
// Refills the input section for the input mode preference.
void RefillInputSection();
// The engine's radical-table flag put back to the radical page's mode, and
// the candidates or the radical page (by the input mode preference) taken
// anew from the recogniser and the engine, whose lists a sheet rebuilt:
// the shell's AppMainSeams.retakeInput (app/app_seams.h).
void RetakeInputGrid();
