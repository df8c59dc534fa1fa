#include "flashui/test_window_buttons.h"

#include "app/app_seams.h"
#include "engine/preferences.h"
#include "flash/profile_setting_ids.h"
#include "flash/session.h"
#include "flash/session_commands.h"
#include "flashui/test_window_answer.h"
#include "flashui/test_window_rules.h"
#include "flashui/test_window_state.h"
#include "platform/dialog.h"
#include "platform/msgbox.h"
#include "platform/paint.h"
#include "platform/window.h"
#include "toolkit/app_context.h"
#include "toolkit/control_capturebox.h"

uint8_t TestSaveRequested = 0;
uint8_t TestProgramClosing = kTestNotClosing;
uint8_t TestProgramCloseWaits = 0;

namespace {

// Error boxes: error icon, foreground, topmost.
constexpr UINT kErrorBoxStyle = 0x50010;
uint8_t gSaveFailureReported = 0;
// "Save Session?" is open: a second close waits for its answer.
uint8_t gCloseAsking = 0;

// The profile's save setting, asking when it says so (`canAsk`) and saving
// when it would ask but nobody is there. kCloseAsk back: the person
// cancelled.
CloseChoice ChooseSessionClose(HWND window, bool canAsk) {
  const CloseChoice choice = CloseChoiceFor(GetSessionSettingInt(AppStore(), kProSavesessionprompttype));
  if (choice != kCloseAsk) return choice;
  if (!canAsk) return kCloseSave;
  gCloseAsking = 1;
  const int answer = MessageBoxW(window, u"Would you like to save this flashcard session to resume later?",
                                 u"Save Session?", MB_YESNOCANCEL | MB_ICONQUESTION);
  gCloseAsking = 0;
  if (answer == IDCANCEL) return kCloseAsk;
  return answer == IDYES ? kCloseSave : kCloseDiscard;
}

void SaveAndEndSession(HWND window) {
  if (FlashHubWindow && IsWindow(FlashHubWindow) && AppPref(kPrefNoResumeOffer) == 0)
    SendMessageW(FlashHubWindow, WM_CLOSE, 0, 0);
  // The window may go with the session: what a failure is reported over is
  // kept first.
  HWND owner = GetWindow(window, GW_OWNER);
  TestSaveRequested = 1;
  gSaveFailureReported = 0;
  int result = 0;
  SendTestCommand(kCmdEnd, 1, &result);
  TestSaveRequested = 0;
  if (result != 0) ReportFailedSave(owner);
}

}  // namespace

void ReportFailedSave(HWND owner) {
  // A message box with nobody to answer it would keep the program from
  // closing.
  if (gSaveFailureReported || TestProgramClosing == kTestClosingUnattended) return;
  gSaveFailureReported = 1;
  if (!owner || !IsWindow(owner)) owner = AppMainWindow;
  MessageBoxW(owner, u"Sorry, the flashcard session could not be saved.", u"Save Failed", kErrorBoxStyle);
}

bool ConfirmCardDelete(HWND owner) {
  if (AppPref(kPrefAskBeforeCardDelete) == 0) return true;
  return MessageBoxW(owner, u"Are you sure you want to permanently delete this card?", u"Delete Card?",
                     MB_YESNO | MB_ICONEXCLAMATION) == IDYES;
}

void CloseTestSession() {
  HWND window = TestWindow.window;
  if (!window || !CurrentFlashSession || gCloseAsking) return;
  const CloseChoice choice = ChooseSessionClose(window, true);
  if (choice == kCloseAsk || !CurrentFlashSession) return;
  if (choice == kCloseDiscard) {
    SendTestCommand(kCmdEnd, 0);
    return;
  }
  SaveAndEndSession(window);
}

int EndTestSessionForClose(int attended) {
  HWND window = TestWindow.window;
  if (!window || !CurrentFlashSession) return 1;
  if (gCloseAsking || TestProgramClosing != kTestNotClosing) return 0;
  const CloseChoice choice = ChooseSessionClose(window, attended != 0);
  // Cancel keeps the program open; so does a session that ended while the
  // question was open (the close is asked for again).
  if (choice == kCloseAsk) return 0;
  if (!CurrentFlashSession) return 1;
  TestProgramClosing = attended ? kTestClosingAttended : kTestClosingUnattended;
  if (choice == kCloseSave) SaveAndEndSession(window);
  else
    SendTestCommand(kCmdEnd, kEndNoSaveNoRetest);
  if (!CurrentFlashSession) {
    TestProgramClosing = kTestNotClosing;
    return 1;
  }
  // Asked for while one of the session's own questions is open, the end
  // waits until that question is answered; the session's end then closes
  // the program.
  TestProgramCloseWaits = 1;
  return 0;
}

void RunTestAction(int32_t action, int32_t argument) {
  if (action == kCmdEnd) {
    CloseTestSession();
    return;
  }
  if (action == kCmdDeleteCard && !ConfirmCardDelete(TestWindow.window)) return;
  SendTestCommand(action, argument);
}

void RunTestWindowButton(int id, int32_t argument) {
  if (id >= kTestIdFirstActionSlot && id <= kTestIdLastActionSlot) {
    const int slot = id - kTestIdFirstActionSlot;
    if (slot < TestWindow.actionCount) RunTestAction(TestWindow.actionRow[slot], argument);
    return;
  }
  if (id >= kTestIdFirstAnswerButton && id <= kTestIdLastAnswerButton) {
    const int index = AnswerButtonIndex(id);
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
