// The pop-up definition's dispatch: every notification of its controls,
// each to a small handler that acts through the modules below, and the
// buttons' hold menus. UI thread only.
#pragma once

#include "platform/types.h"

struct NMHDR;

// Every WM_NOTIFY of the pop-up's controls. Always 1.
LRESULT HandlePopupNotify(HWND dialog, const NMHDR* header);
// A button's hold menu, tracked at the button's rectangle; the choice runs
// as the button's row says.
void ShowPopupButtonMenu(HWND dialog, HWND button, int id);
