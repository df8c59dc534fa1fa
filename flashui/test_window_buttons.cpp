/*
 * Routes the test window's button presses. Action-row slots run the session command stored in that
 * slot: the end action closes the session, and deleting asks first. Answer buttons send their
 * indexed command. The sketch and handwriting boxes' fixed buttons act on the boxes directly.
 */
#include "flashui/test_window_buttons.h"

#include "engine/preferences.h"
#include "flash/session.h"
#include "flash/session_commands.h"
#include "flashui/test_session_end.h"
#include "flashui/test_window_answer.h"
#include "flashui/test_window_rules.h"
#include "flashui/test_window_state.h"
#include "platform/dialog.h"
#include "platform/msgbox.h"
#include "platform/paint.h"
#include "platform/window.h"
#include "toolkit/app_context.h"
#include "toolkit/control_capturebox.h"

bool ConfirmCardDelete(HWND owner) {
  // A preference of zero deletes without asking.
  if (AppPref(kPrefAskBeforeCardDelete) == 0) return true;
  return MessageBoxW(owner, u"Are you sure you want to permanently delete this card?", u"Delete Card?",
                     MB_YESNO | MB_ICONEXCLAMATION) == IDYES;
}

void RunTestAction(int32_t action, int32_t argument) {
  if (action == kCmdEnd) {
    CloseTestSession();
    return;
  }
  // A declined delete sends no command.
  if (action == kCmdDeleteCard && !ConfirmCardDelete(TestWindow.window)) return;
  SendTestCommand(action, argument);
}

void RunTestWindowButton(int id, int32_t argument) {
  if (id >= kTestIdFirstActionSlot && id <= kTestIdLastActionSlot) {
    const int slot = id - kTestIdFirstActionSlot;
    // The slot is counted from the first slot id, and slots at or past actionCount do nothing;
    // with three actions, slot 3 is ignored.
    if (slot < TestWindow.actionCount) RunTestAction(TestWindow.actionRow[slot], argument);
    return;
  }
  if (id >= kTestIdFirstAnswerButton && id <= kTestIdLastAnswerButton) {
    const int index = AnswerButtonIndex(id);
    // A negative index or one at or past answerCount sends nothing.
    if (index >= 0 && index < TestWindow.answerCount) SendTestCommand(TestWindow.answerActions[index], argument);
    return;
  }
  HWND window = TestWindow.window;
  switch (id) {
    case kTestIdSketchClear:
      SendMessageW(TestItem(kTestIdSketch), kCaptureboxClear, 0, 0);
      RepaintTestItem(kTestIdSketch, true);
      return;
    case kTestIdWritingClear:
      // Each handwriting button stops the recognition timer first, so a delayed recognition cannot
      // run on the box after it changes.
      KillTimer(window, kTestRecognizeTimer);
      ClearTestWritingBox();
      return;
    case kTestIdWritingUndo:
      KillTimer(window, kTestRecognizeTimer);
      UndoTestWritingStroke();
      return;
    case kTestIdRecognize:
      KillTimer(window, kTestRecognizeTimer);
      RecognizeTestInk();
      return;
    default:
      return;
  }
}
