// The Input sheet: a modal property sheet titled "Input" whose three pages
// (handwriting, radical, keyboard) compose text for a target field without
// a hardware keyboard. The target's text and caret
// go into InputSheetBuffer when the sheet opens; each page shows the buffer
// when it comes to the front and keeps its text there when it leaves; the
// page in front when the sheet closes hands the buffer back to the target.
// UI thread only.
#pragma once

#include "app/input_sheet_state.h"
#include "platform/types.h"

// Opens the sheet over `owner` for the text field `target` and returns when
// it closes: 1 closed with OK, 0 otherwise, -1 when it could not be shown.
INT_PTR OpenInputSheet(HWND owner, HWND target);
// The sheet's callback: tabs at the bottom and an empty menu bar once it is
// made; the common-controls version 524 when asked.
int InputSheetCallback(HWND sheet, UINT message, LPARAM lParam);
