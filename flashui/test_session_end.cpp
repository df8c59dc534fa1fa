#include "flashui/test_session_end.h"

#include "app/app_seams.h"
#include "engine/preferences.h"
#include "flash/profile_setting_ids.h"
#include "flash/session.h"
#include "flash/session_commands.h"
#include "flash/session_queries.h"
#include "flashui/flash_screens.h"
#include "flashui/test_window_rules.h"
#include "flashui/test_window_state.h"
#include "platform/msgbox.h"
#include "platform/window.h"
#include "toolkit/app_context.h"
#include "toolkit/ui_dialog.h"

namespace {

constexpr uint32_t kStatisticsUnits = 256;
// Error boxes: error icon, foreground, topmost.
constexpr UINT kErrorBoxStyle = 0x50010;

constexpr char16_t kSaveQuestion[] = u"Would you like to save this flashcard session to resume later?";
constexpr char16_t kNoCardsText[] =
    u"No flashcards were found. Please check your test settings and try again.\r\n\r\nIf you keep seeing this "
    u"message, tap the Manage button in the top right corner of the main flashcards screen, select your current "
    u"profile, and tap Reset to Defaults to reset your test settings.";
constexpr char16_t kScoresNotSavedText[] =
    u"Your answers could not be saved to the flashcard database, so the results of this session are not being "
    u"kept. You can go on with the session; check that the database can be written to.";

TestSessionEnd End = {};

// Nothing of the session's end stays once the session has gone; the
// commands still running keep their count.
void ForgetEnd() {
  const int32_t depth = End.commandDepth;
  End = TestSessionEnd{};
  End.commandDepth = depth;
}

bool ProgramClosing() { return End.askedBy >= kTestEndProgramAttended; }

// The profile's save setting, asked when it says so and `canAsk`, saved
// when it would ask but nobody is there. kCloseAsk: no end (Cancel, or the
// question was ended unanswered by the program's close).
CloseChoice ChooseSessionClose(HWND window, bool canAsk) {
  const CloseChoice choice = CloseChoiceFor(GetSessionSettingInt(AppStore(), kProSavesessionprompttype));
  if (choice != kCloseAsk) return choice;
  if (!canAsk) return kCloseSave;
  End.asking = 1;
  const int answer = MessageBoxW(window, kSaveQuestion, u"Save Session?", MB_YESNOCANCEL | MB_ICONQUESTION);
  End.asking = 0;
  if (answer == IDYES) return kCloseSave;
  if (answer == IDNO) return kCloseDiscard;
  return kCloseAsk;
}

int32_t EndArgument(uint8_t way) {
  if (way == kTestEndSaved) return 1;
  return way == kTestEndUnsaved ? 0 : kEndNoSaveNoRetest;
}

// Carries the recorded end out. A save closes the hub first unless the
// resume is offered from it (preference 207).
void RunEnd() {
  if (End.way == kTestEndSaved && FlashHubWindow && IsWindow(FlashHubWindow) && AppPref(kPrefNoResumeOffer) == 0)
    SendMessageW(FlashHubWindow, WM_CLOSE, 0, 0);
  SendTestCommand(kCmdEnd, EndArgument(End.way));
}

// Records an end; false when one was asked for already (the first stands)
// or there is nothing to end.
bool Ask(uint8_t who, uint8_t way) {
  if (!CurrentFlashSession || End.ending || End.askedBy != kTestEndNobody) return false;
  End.askedBy = who;
  End.way = way;
  return true;
}

bool StillOpen(HWND window) { return window && AppTestWindow == window && IsWindow(window); }

// After the outermost command: an end the learner asked for that left the
// session running (the re-test pass began) is over.
void AfterCommand() {
  if (End.commandDepth == 0 && End.askedBy == kTestEndLearner && CurrentFlashSession && !End.ending) ForgetEnd();
}

}  // namespace

const TestSessionEnd& CurrentTestSessionEnd() { return End; }

bool SendTestCommand(int32_t command, int32_t argument, int* result) {
  HWND window = TestWindow.window;
  FlashSession* session = CurrentFlashSession;
  if (!session) return StillOpen(window);
  ++End.commandDepth;
  const int r = ProcessSessionCommand(session, command, argument);
  --End.commandDepth;
  if (result) *result = r;
  AfterCommand();
  return StillOpen(window);
}

bool SendTestKeyAction(int32_t action) {
  HWND window = TestWindow.window;
  if (FlashSession* session = CurrentFlashSession) {
    ++End.commandDepth;
    HandleSessionKeyAction(session, action);
    --End.commandDepth;
    AfterCommand();
  }
  return StillOpen(window);
}

void CloseTestSession() {
  HWND window = TestWindow.window;
  if (!window || !CurrentFlashSession || End.asking || End.ending || End.askedBy != kTestEndNobody) return;
  const CloseChoice choice = ChooseSessionClose(window, true);
  if (choice == kCloseAsk) return;
  if (Ask(kTestEndLearner, choice == kCloseSave ? kTestEndSaved : kTestEndUnsaved)) RunEnd();
}

void EndTestSessionUnsaved() {
  if (Ask(kTestEndLearner, kTestEndUnsaved)) RunEnd();
}

int EndTestSessionForClose(int attended) {
  HWND window = TestWindow.window;
  if (!window || !CurrentFlashSession) return 1;
  // Its end already runs: the boxes of the end go with the others, and
  // nothing opens after them.
  if (End.ending) return 1;
  const uint8_t who = attended ? kTestEndProgramAttended : kTestEndProgramUnattended;
  if (End.askedBy == kTestEndNobody) {
    if (End.asking) {
      // "Save Session?" is on screen: a person is asked again once it has
      // gone with the other boxes; with nobody there the setting decides.
      if (attended) return 1;
      const CloseChoice choice = ChooseSessionClose(window, false);
      Ask(who, choice == kCloseSave ? kTestEndSaved : kTestEndUnsavedNoRetest);
    } else {
      const CloseChoice choice = ChooseSessionClose(window, attended != 0);
      if (choice == kCloseAsk) return 0;
      if (!CurrentFlashSession) return 1;
      Ask(who, choice == kCloseSave ? kTestEndSaved : kTestEndUnsavedNoRetest);
    }
  }
  // Under a box, or inside one of the session's commands, the end waits:
  // the window's handler that opened the box is still running.
  if (End.commandDepth > 0 || !IsWindowEnabled(window)) return 1;
  if (End.way == kTestEndUnsaved) End.way = kTestEndUnsavedNoRetest;  // no re-test once the program closes
  RunEnd();
  return 1;
}

void EndTestSessionWithWindow(FlashSession* left) {
  if (!left) return;
  left->onEvent = nullptr;
  if (End.askedBy == kTestEndNobody) {
    const bool save =
        CloseChoiceFor(GetSessionSettingInt(left->store, kProSavesessionprompttype)) != kCloseDiscard;
    End.askedBy = kTestEndWindowGone;
    End.way = save ? kTestEndSaved : kTestEndUnsavedNoRetest;
  }
  // Inside one of the session's events the end waits until it returns.
  ProcessSessionCommand(left, kCmdEnd, End.way == kTestEndSaved ? 1 : kEndNoSaveNoRetest);
  ForgetEnd();
}

void TestSessionEnded(const SessionEventRecord* e) {
  const int32_t* w = e->words;
  HWND window = TestWindow.window;
  const bool fromMain = TestWindowOpenedFromMain != 0;
  const bool saved = w[kEventNoHub] != 0;
  const bool noCards = w[kEventNoCards] != 0;
  const bool saveFailed = End.askedBy != kTestEndNobody && End.way == kTestEndSaved && !saved;
  HWND owner = window ? GetWindow(window, GW_OWNER) : nullptr;
  End.ending = 1;
  // Ended by the program's close: no statistics, no hub, and no message at
  // all with nobody there to answer it.
  const bool closing = ProgramClosing();
  if (window && ShouldHideMenuBars()) SetFullScreenMode(window, false);
  if (w[kEventScoresNotSaved] && End.askedBy != kTestEndProgramUnattended) TellScoresNotSaved(window);
  if (w[kEventShowStatistics] && e->session && !closing) {
    WCHAR text[kStatisticsUnits] = {};
    FormatSessionStatistics(e->session, text, kStatisticsUnits);
    MessageBoxW(window, text, u"Session Statistics", MB_OK | MB_ICONINFORMATION);
  }
  // The engine frees the session once this returns.
  CurrentFlashSession = nullptr;
  if (window && IsWindow(window)) DestroyWindow(window);
  if (saveFailed) ReportFailedSave(owner);
  ForgetEnd();
  if (closing) return;
  if (noCards)
    MessageBoxW(FlashHubWindow ? FlashHubWindow : AppMainWindow, kNoCardsText, u"No Cards Found",
                MB_OK | MB_ICONEXCLAMATION);
  if (fromMain && !saved && FlashScreens.showHubOverMainWindow) FlashScreens.showHubOverMainWindow(AppMainWindow);
}

void TellScoresNotSaved(HWND window) {
  MessageBoxW(window && IsWindow(window) ? window : AppMainWindow, kScoresNotSavedText, u"Results Not Saved",
              MB_OK | MB_ICONEXCLAMATION);
}

void ReportFailedSave(HWND owner) {
  // A message box with nobody to answer it would keep the program from
  // closing.
  if (End.saveFailureTold || End.askedBy == kTestEndProgramUnattended) return;
  End.saveFailureTold = 1;
  if (!owner || !IsWindow(owner)) owner = AppMainWindow;
  MessageBoxW(owner, u"Sorry, the flashcard session could not be saved.", u"Save Failed", kErrorBoxStyle);
}
