// What the test window's buttons run: the action row's and the answer
// buttons' session commands (closing through test_session_end, deleting
// with its own question), and the fixed buttons of the sketch and
// handwriting boxes.
// A command may end the session and close the window. UI thread only.
#pragma once

#include <cstdint>

#include "platform/types.h"

// A tap (argument -1) or a menu's choice on a button of the window.
void RunTestWindowButton(int id, int32_t argument);
// An action of the action row (also Done, as the close action 28).
void RunTestAction(int32_t action, int32_t argument);
// "Delete Card?" when preference 206 asks for it; true to go on.
bool ConfirmCardDelete(HWND owner);

