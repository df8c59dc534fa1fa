// What the test window's buttons run: the action row's and the answer
// buttons' session commands (closing with its save question and deleting
// with its own), and the fixed buttons of the sketch and handwriting boxes.
// A command may end the session and close the window. UI thread only.
#pragma once

#include <cstdint>

#include "platform/types.h"

// A tap (argument -1) or a menu's choice on a button of the window.
void RunTestWindowButton(int id, int32_t argument);
// An action of the action row (also Done, as the close action 28).
void RunTestAction(int32_t action, int32_t argument);
// Closing: saves, ends without saving or asks, by the profile's save
// prompt type. A save that fails is reported once the window has gone.
void CloseTestSession();
// "Delete Card?" when preference 206 asks for it; true to go on.
bool ConfirmCardDelete(HWND owner);

// Reports a failed save over `owner` (once per close).
void ReportFailedSave(HWND owner);
// Set while a close asks the session to save, cleared when it ends.
extern uint8_t TestSaveRequested;
