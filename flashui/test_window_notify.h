// The test window's dispatch: each notification of its children, by code,
// ends in a small handler of the modules below (the hold menus of the
// action row, the gestures and links of its fields, the answer controls).
// UI thread only.
#pragma once

#include "platform/types.h"

struct NMHDR;

// Every WM_NOTIFY of the window's children. Always 1.
LRESULT OnTestWindowNotify(HWND window, const NMHDR* header);
// A tap or key now is taken (and remembered), or dropped when it comes
// within the debounce time after the last one taken.
bool TakeTapOrKey();
