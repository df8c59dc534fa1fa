// The Input sheet's radical page: the radicals, or the characters of the
// chosen radical sectioned by stroke count, in one grid whose mode is the
// engine's radical-table flag (1 radicals, 0 characters); the selector shows
// the chosen radical and switches between the two; "Strokes:" scrolls to a
// stroke count's section. A character that another screen left pending
// (AppContext::inputSheetChar) opens the page on its radical.
#pragma once

#include "platform/types.h"

INT_PTR RadicalPageProc(HWND page, UINT msg, WPARAM wParam, LPARAM lParam);
