// The one way the test window's modules reach the session, and the one
// owner of the session's end. A session ends by its last card, by the
// learner (the close action or Done, the answer to one of its questions),
// by the program's close, or with its window; every end runs through here
// and is recorded in one record, `TestSessionEnd`: who asked and how. The
// first request stands, so a later one cannot change how the session ends;
// the record is cleared when the session has gone, and when an end the
// learner asked for began the re-test pass instead. UI thread only.
#pragma once

#include <cstdint>

#include "platform/types.h"

struct FlashSession;
struct SessionEventRecord;

// Who asked for the end.
enum : uint8_t {
  kTestEndNobody = 0,
  kTestEndLearner = 1,           // the close action, Done, a question's answer
  kTestEndProgramAttended = 2,   // the program's close by a person
  kTestEndProgramUnattended = 3, // the program's close with nobody there (`sorvi kl`, a signal)
  kTestEndWindowGone = 4,        // the window went with its owner first
};
// How it ends.
enum : uint8_t {
  kTestEndSaved = 0,
  kTestEndUnsaved = 1,           // the re-test pass begins instead when one is due
  kTestEndUnsavedNoRetest = 2,
};

struct TestSessionEnd {
  uint8_t askedBy;   // kTestEnd…: kTestEndNobody until somebody asks
  uint8_t way;       // kTestEndSaved…
  uint8_t asking;    // "Save Session?" is on screen
  uint8_t ending;    // the session's end event runs (its last boxes may be up)
  uint8_t saveFailureTold;
  int32_t commandDepth;  // session commands running (an event's boxes may be up inside one)
};
// The record, for the window's modules and the tests to read.
const TestSessionEnd& CurrentTestSessionEnd();

// Sends the session a command (ProcessSessionCommand) or a key action
// (HandleSessionKeyAction). The session may end inside and take the window
// with it: false when the window is gone afterwards, and then neither the
// session nor the window may be used. `result` (optional) gets the
// command's result.
bool SendTestCommand(int32_t command, int32_t argument, int* result = nullptr);
bool SendTestKeyAction(int32_t action);

// The learner's close (the close action, Done): saves, ends without saving
// or asks, by the profile's save prompt type. Cancel, or a question the
// program's close ended unanswered, leaves the session running.
void CloseTestSession();
// One of the session's questions was answered with its end (the re-test's
// Cancel, the out-of-due No): ends it unsaved.
void EndTestSessionUnsaved();
// The program is closing (AppSeams.endTestSessionForClose): the session is
// ended by the profile's save setting, the answer on screen scored: saved,
// or ended without the re-test pass; asked first when the setting says so
// and `attended` (a person closed the program), saved when nobody is there
// to ask. While a box is over the window or one of the session's commands
// runs, the end is only recorded: it runs when the close is taken again
// once the boxes have unwound, or with the window. A "Save Session?" already
// on screen is ended with the other boxes and, for a person, asked again as
// the program's. 0 keeps the program open: the person cancelled, or the
// question was ended unanswered by a later close.
int EndTestSessionForClose(int attended);
// The window goes with `left` still running (its owner went first): ended
// as its end was asked for, else as with nobody to ask (saved unless the
// setting says never), the answer on screen scored; nothing is told to the
// window that goes.
void EndTestSessionWithWindow(FlashSession* left);
// Event word 24: the session is over (and freed once this returns). Its
// messages (statistics, a failed save, no cards) and the hub over the main
// window, by who asked for the end; the window goes.
void TestSessionEnded(const SessionEventRecord* e);

// "Results Not Saved": the session's score rows cannot be written.
void TellScoresNotSaved(HWND window);
// Reports a failed save over `owner`, once a session; not while the program
// closes with nobody there.
void ReportFailedSave(HWND owner);
