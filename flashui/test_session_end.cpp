#include "flashui/test_session_end.h"

#include "app/app_seams.h"
#include "app/store_held.h"
#include "engine/preferences.h"
#include "flash/profile_setting_ids.h"
#include "flash/session.h"
#include "flash/session_commands.h"
#include "flash/session_queries.h"
#include "flashui/flash_screens.h"
#include "flashui/store_failure.h"
#include "flashui/test_window_rules.h"
#include "flashui/test_window_state.h"
#include "platform/message.h"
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
// Another program's lock keeps only the answers given while it lasts.
constexpr char16_t kAnswerNotSavedText[] =
    u"Sorry, this answer could not be saved to the flashcard database; the answers after it are kept once the "
    u"file is free.";

TestSessionEnd End = {};

// The next session starts from nothing: nothing of the one that has gone
// stays, and its commands still unwinding no longer count.
void StartAfresh() {
  const uint32_t next = End.session + 1;
  End = TestSessionEnd{};
  End.session = next;
}

bool ProgramClosing() { return GetProgramClosing() != kProgramRunning; }
bool NobodyThere() { return GetProgramClosing() == kProgramClosingUnattended; }

// The end is decided: how, and by whom.
void Decide(uint8_t who, uint8_t way) {
  End.askedBy = who;
  End.way = way;
  End.state = kTestEndEnding;
}

// The profile's save setting, asked when it says so and `canAsk`, saved
// when it would ask but nobody is there. kCloseAsk: no end (Cancel, or the
// question was ended unanswered by the program's close).
CloseChoice ChooseSessionClose(HWND window, bool canAsk) {
  const CloseChoice choice = CloseChoiceFor(GetSessionSettingInt(AppStore(), kProSavesessionprompttype));
  if (choice != kCloseAsk) return choice;
  if (!canAsk) return kCloseSave;
  const uint8_t before = End.state;
  End.state = kTestEndAsking;
  const int answer = MessageBoxW(window, kSaveQuestion, u"Save Session?", MB_YESNOCANCEL | MB_ICONQUESTION);
  // A close with nobody there decided the end meanwhile (or the session
  // went): the question has no answer.
  if (End.state != kTestEndAsking) return kCloseAsk;
  End.state = before;
  if (answer == IDYES) return kCloseSave;
  if (answer == IDNO) return kCloseDiscard;
  return kCloseAsk;
}

int32_t EndArgument(uint8_t way) {
  if (way == kTestEndSaved) return 1;
  return way == kTestEndUnsaved ? 0 : kEndNoSaveNoRetest;
}

// Carries the decided end out. A save closes the hub first unless the
// resume is offered from it (preference 207).
void RunEnd() {
  End.state = kTestEndEnding;
  if (End.way == kTestEndSaved && FlashHubWindow && IsWindow(FlashHubWindow) && AppPref(kPrefNoResumeOffer) == 0)
    SendMessageW(FlashHubWindow, WM_CLOSE, 0, 0);
  SendTestCommand(kCmdEnd, EndArgument(End.way));
}

// A command of the session numbered `serial` has returned. Unless the
// session has gone (the record is the next one's then): one command less,
// and the learner's end without saving that left the session running (and
// none waiting for an event to return) began its re-test pass instead.
void AfterCommand(uint32_t serial, FlashSession* session) {
  if (End.session != serial) return;
  --End.commandDepth;
  if (CurrentFlashSession == session && !session->endPending && End.state == kTestEndEnding &&
      End.askedBy == kTestEndLearner && End.way == kTestEndUnsaved)
    End.state = kTestEndRetest;
}

// The learner may end the session: it runs, or its re-test pass does.
bool LearnerMayEnd() {
  return CurrentFlashSession && (End.state == kTestEndRunning || End.state == kTestEndRetest);
}

bool StillOpen(HWND window) { return window && AppTestWindow == window && IsWindow(window); }

}  // namespace

const TestSessionEnd& CurrentTestSessionEnd() { return End; }

bool SendTestCommand(int32_t command, int32_t argument, int* result) {
  HWND window = TestWindow.window;
  FlashSession* session = CurrentFlashSession;
  if (!session) return StillOpen(window);
  const uint32_t serial = End.session;
  ++End.commandDepth;
  const int r = ProcessSessionCommand(session, command, argument);
  AfterCommand(serial, session);
  if (result) *result = r;
  return StillOpen(window);
}

bool SendTestKeyAction(int32_t action) {
  HWND window = TestWindow.window;
  if (FlashSession* session = CurrentFlashSession) {
    const uint32_t serial = End.session;
    ++End.commandDepth;
    HandleSessionKeyAction(session, action);
    AfterCommand(serial, session);
  }
  return StillOpen(window);
}

void CloseTestSession() {
  HWND window = TestWindow.window;
  if (!window || !LearnerMayEnd()) return;
  const CloseChoice choice = ChooseSessionClose(window, true);
  if (choice == kCloseAsk || !LearnerMayEnd()) return;
  Decide(kTestEndLearner, choice == kCloseSave ? kTestEndSaved : kTestEndUnsaved);
  RunEnd();
}

void EndTestSessionUnsaved() {
  if (!LearnerMayEnd()) return;
  Decide(kTestEndLearner, kTestEndUnsaved);
  RunEnd();
}

void EndTestSessionUnderQuestion() {
  if (!CurrentFlashSession || End.state != kTestEndEnding) return;
  if (End.way == kTestEndUnsaved) End.way = kTestEndUnsavedNoRetest;  // no re-test once the program closes
  RunEnd();
}

void TestSessionRetestBegun() {
  if (End.state == kTestEndEnding && End.askedBy == kTestEndLearner && End.way == kTestEndUnsaved)
    End.state = kTestEndRetest;
}

int EndTestSessionForClose() {
  HWND window = TestWindow.window;
  // Its end event runs: the boxes of the end go with the others, and
  // nothing opens after them.
  if (!window || !CurrentFlashSession || End.state == kTestEndGone) return 1;
  const bool nobody = NobodyThere();
  if (End.askedBy == kTestEndLearner && End.state != kTestEndEnding) {
    // The learner chose not to save, and the re-test began (its question
    // may be up, or "Save Session?" asked again in it): that choice
    // stands, without the re-test.
    Decide(kTestEndLearner, kTestEndUnsavedNoRetest);
  } else if (End.state == kTestEndAsking) {
    // "Save Session?" is on screen: a person is asked again once it has
    // gone with the other boxes; with nobody there the setting decides.
    if (!nobody) return 1;
    Decide(kTestEndProgram, ChooseSessionClose(window, false) == kCloseSave ? kTestEndSaved : kTestEndUnsavedNoRetest);
  } else if (End.state == kTestEndRunning) {
    const CloseChoice choice = ChooseSessionClose(window, !nobody);
    if (choice == kCloseAsk) return 0;
    if (!CurrentFlashSession || End.state != kTestEndRunning) return 1;
    Decide(kTestEndProgram, choice == kCloseSave ? kTestEndSaved : kTestEndUnsavedNoRetest);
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
  if (End.askedBy == kTestEndLearner && End.state != kTestEndEnding) {
    Decide(kTestEndLearner, kTestEndUnsavedNoRetest);
  } else if (End.state != kTestEndEnding) {
    const bool save =
        CloseChoiceFor(GetSessionSettingInt(left->store, kProSavesessionprompttype)) != kCloseDiscard;
    Decide(kTestEndWindowGone, save ? kTestEndSaved : kTestEndUnsavedNoRetest);
  }
  // Inside one of the session's events the end waits until it returns.
  ProcessSessionCommand(left, kCmdEnd, End.way == kTestEndSaved ? 1 : kEndNoSaveNoRetest);
  StartAfresh();
}

void TestSessionEnded(const SessionEventRecord* e) {
  const int32_t* w = e->words;
  HWND window = TestWindow.window;
  const bool fromMain = TestWindowOpenedFromMain != 0;
  const bool saved = w[kEventNoHub] != 0;
  const bool noCards = w[kEventNoCards] != 0;
  const bool saveFailed = End.askedBy != kTestEndNobody && End.way == kTestEndSaved && !saved;
  HWND owner = window ? GetWindow(window, GW_OWNER) : nullptr;
  End.state = kTestEndGone;
  if (window && ShouldHideMenuBars()) SetFullScreenMode(window, false);
  if (w[kEventScoresNotSaved] && !NobodyThere()) TellScoresNotSaved(window);
  // Ended by the program's close: no statistics, no hub, and no message at
  // all with nobody there to answer it.
  if (w[kEventShowStatistics] && e->session && !ProgramClosing()) {
    WCHAR text[kStatisticsUnits] = {};
    FormatSessionStatistics(e->session, text, kStatisticsUnits);
    MessageBoxW(window, text, u"Session Statistics", MB_OK | MB_ICONINFORMATION);
  }
  // The engine frees the session once this returns.
  CurrentFlashSession = nullptr;
  if (window && IsWindow(window)) DestroyWindow(window);
  if (saveFailed) ReportFailedSave(owner);
  StartAfresh();
  // The program's close may have come while the boxes were up.
  if (ProgramClosing()) return;
  if (noCards)
    MessageBoxW(FlashHubWindow ? FlashHubWindow : AppMainWindow, kNoCardsText, u"No Cards Found",
                MB_OK | MB_ICONEXCLAMATION);
  if (fromMain && !saved && FlashScreens.showHubOverMainWindow) FlashScreens.showHubOverMainWindow(AppMainWindow);
}

void TellScoresNotSaved(HWND window) {
  SayStoreFailure(window && IsWindow(window) ? window : AppMainWindow,
                  FlashcardFileHeldElsewhere() ? kAnswerNotSavedText : kScoresNotSavedText, u"Results Not Saved",
                  MB_OK | MB_ICONEXCLAMATION);
}

void ReportFailedSave(HWND owner) {
  // A message box with nobody to answer it would keep the program from
  // closing.
  if (End.saveFailureTold || NobodyThere()) return;
  End.saveFailureTold = 1;
  if (!owner || !IsWindow(owner)) owner = AppMainWindow;
  MessageBoxW(owner, u"Sorry, the flashcard session could not be saved.", u"Save Failed", kErrorBoxStyle);
}
