// The flashcard test window: the modeless dialog 3600 in which a session
// runs. Its procedure creates the children, lays them out at the first
// activation (and on every size change), starts the session there, claims
// the application keys while active, takes the key map's keys, and hands
// notifications and commands to its dispatch and buttons. Everything about
// the cards is the session's; the window follows its events
// (test_window_events.h). UI thread only.
#pragma once

#include <cstdint>

#include "platform/types.h"

struct FlashSession;

// Opens the test window on `session` (built or resumed with
// TestWindowSessionEvent and SessionFieldsCallback), owned by `owner` (the
// hub, or the main window with openedFromMain). The window takes the
// session over (it becomes CurrentFlashSession; a window destroyed before
// its session ended frees it) and shows itself, full screen while menu bars
// are hidden. Null, with the session not taken,
// when a test window already exists (it is brought forward) or the dialog
// cannot be made.
HWND OpenTestWindow(FlashSession* session, HWND owner, bool openedFromMain);

// The dialog procedure of template 3600.
INT_PTR FlashTestWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// Whether the answer field's gestures may open sheets (character
// information, the pop-up definition): no session, or its answer shows.
bool TestWindowSheetsAllowed();
