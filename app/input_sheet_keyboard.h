// The Input sheet's keyboard page: the full soft keyboard of preference 57
// in five layouts, shift for one key (or until unshifted), backspace, and
// every other key entered into the page's field. The page is the same in
// 1.0-style, and there too it hands its text back when it closes in front.
#pragma once

#include "platform/types.h"

INT_PTR KeyboardPageProc(HWND page, UINT msg, WPARAM wParam, LPARAM lParam);
// The layout (0-4) plain or shifted into the page's grid; the shift state
// is kept in KeyboardShifted.
void ShowKeyboardLayout(HWND page, int layout, bool shifted);
