// The button-assignment sub-panels of Preferences: 7140 gives each tool-bar
// button of a row its action, 7180 binds hardware keys to actions (the main
// window's keys, or the flashcard test window's). Each is a modeless
// full-screen dialog over its panel, made by the panel with the sub-panel's
// number (app/preference_tables: ButtonSetupPanels) as its parameter; it
// loads its slots from the preference array when it opens and stores the
// shown slots' actions when it is destroyed.
//
// Key capture: tapping a key button starts it ("Press Now", all hardware
// keys routed to the program through CaptureAllKeys). The program's loop has
// no dialog step, so the sub-panel keeps the focus on itself while it
// captures and takes the next WM_KEYDOWN (the Windows keys, 91 and 92, are
// passed over). UI thread only.
#pragma once

#include "platform/types.h"

INT_PTR ButtonSetupDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);

// Opens sub-panel `number` (0-5) over `panel`; null for another number or
// when the dialog could not be made.
HWND OpenButtonSetup(HWND panel, int number);
