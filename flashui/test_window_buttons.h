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

// The program is closing (AppSeams.endTestSessionForClose): ends the
// running session by the profile's save setting, scoring the answer on
// screen: saved, ended without the re-test pass, or, by the setting,
// asked when `attended` (a person closed the program) and saved when
// nobody is there to ask. 0 keeps the program open: the person cancelled,
// or the end waits for one of the session's questions and closes the
// program itself once it has run.
int EndTestSessionForClose(int attended);

// Reports a failed save over `owner` (once per close; not while the
// program closes with nobody there).
void ReportFailedSave(HWND owner);
// Set while a close asks the session to save, cleared when it ends.
extern uint8_t TestSaveRequested;
// Set while the program's close ends the session: the end then shows
// neither the statistics nor the hub, and no message at all with nobody
// there to answer it.
enum : uint8_t { kTestNotClosing = 0, kTestClosingAttended = 1, kTestClosingUnattended = 2 };
extern uint8_t TestProgramClosing;
// The program's close waits for the session's end (see above).
extern uint8_t TestProgramCloseWaits;
