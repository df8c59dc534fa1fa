// The one way the test window's modules reach the session, and the one
// owner of the session's end. A session ends by its last card, by the
// learner (the close action or Done, the answer to one of its questions),
// by the program's close, or with its window; every end runs through here
// and is one state machine, `TestSessionEnd`: running (nothing asked) ->
// asking ("Save Session?" on screen; Cancel goes back) -> ending (decided:
// it runs, or waits for the boxes over the window to go) -> gone (its end
// event runs). The learner's "No" that began the re-test pass instead
// leaves it in retest, where that choice stands until the session goes.
// Once an end is decided its way stands: a later close changes how the
// session ends only where the learner asked nothing. Whether the program
// is closing, and with anybody there, is the platform's (GetProgramClosing,
// platform/message.h). Nothing of one session's end lives on into the
// next: the record starts afresh when the session has gone. UI thread only.
#pragma once

#include <cstdint>

#include "platform/types.h"

struct FlashSession;
struct SessionEventRecord;

// Where the end stands.
enum : uint8_t {
  kTestEndRunning = 0,  // nothing asked: the session runs
  kTestEndAsking = 1,   // "Save Session?" is on screen
  kTestEndRetest = 2,   // the learner ended it unsaved and the re-test pass began instead
  kTestEndEnding = 3,   // an end is decided: it runs, or waits for the boxes over the window to go
  kTestEndGone = 4,     // the session's end event runs: it is over, its last boxes may be up
};
// Who asked for the end.
enum : uint8_t {
  kTestEndNobody = 0,
  kTestEndLearner = 1,     // the close action, Done, a question's answer
  kTestEndProgram = 2,     // the program's close
  kTestEndWindowGone = 3,  // the window went with its owner first
};
// How it ends.
enum : uint8_t {
  kTestEndSaved = 0,
  kTestEndUnsaved = 1,  // the re-test pass begins instead when one is due
  kTestEndUnsavedNoRetest = 2,
};

struct TestSessionEnd {
  uint8_t state;    // kTestEndRunning…
  uint8_t askedBy;  // kTestEndNobody until an end is decided; the learner's stays through the re-test
  uint8_t way;      // kTestEndSaved…
  uint8_t saveFailureTold;
  uint32_t session;      // counts the sessions: a command of one that has gone leaves the next one's count alone
  int32_t commandDepth;  // this session's commands running (an event's boxes may be up inside one)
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
// program's close ended unanswered, leaves the session running. In the
// re-test pass the learner may choose again.
void CloseTestSession();
// One of the session's questions was answered with its end (the re-test's
// Cancel, the out-of-due No): ends it unsaved. The re-test's Cancel after
// the learner's own "No" ends it too.
void EndTestSessionUnsaved();
// The out-of-due question was ended unanswered by the program's close,
// which has decided the session's end: that end runs as the question's
// event returns, before the session would go on past the question as if
// it had been answered Yes. A session so saved asks it again on resume.
void EndTestSessionUnderQuestion();
// The session's re-test pass begins and its question is about to show:
// an end the learner asked for without saving is the re-test state now.
void TestSessionRetestBegun();
// The program is closing (AppSeams.endTestSessionForClose, as
// GetProgramClosing says): the session is ended as the learner chose, or by
// the profile's save setting, the answer on screen scored: saved, or ended
// without the re-test pass; asked first when the setting says so and a
// person closes the program, saved when nobody is there to ask. While a
// box is over the window or one of the session's commands runs, the end is
// only decided: it runs when the close is taken again once the boxes have
// unwound, or with the window. A "Save Session?" on screen is ended with
// the other boxes and, for a person, asked again as the program's. 0 keeps
// the program open: the person cancelled, or the question was ended
// unanswered by a later close.
int EndTestSessionForClose();
// The window goes with `left` still running (its owner went first): ended
// as decided or as the learner chose, else as with nobody to ask (saved
// unless the setting says never), the answer on screen scored; nothing is
// told to the window that goes.
void EndTestSessionWithWindow(FlashSession* left);
// Event word 24: the session is over (and freed once this returns). Its
// messages (statistics, a failed save, no cards) and the hub over the main
// window, unless the program is closing; the window goes.
void TestSessionEnded(const SessionEventRecord* e);

// "Results Not Saved": the session's score rows cannot be written; or,
// while another program holds the file, the answer just given was not
// kept (the file named as the store's failures name it).
void TellScoresNotSaved(HWND window);
// Reports a failed save over `owner`, once a session; not while the program
// closes with nobody there.
void ReportFailedSave(HWND owner);
