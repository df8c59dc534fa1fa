// A flashcard session and the program's end, as a user meets them through
// the X server (newcomer_user.h): over the flashcard screens' fixture
// store, "Open Flashcards...", "New Flashcard Session", "Start Session",
// two cards answered (one right, one wrong), then `sorvi kl` from outside.
// The program is started again in the same process and "Open
// Flashcards..." asked for: with the save setting "always save" it offers
// the session back and resumes at the same card with the same counts; with
// "never save" it offers nothing. With "prompt", the desktop's close button
// asks and Cancel keeps the test; a SIGTERM saves it. Screenshots go to flashui-shots/ in the
// build folder (close-*).
#include <SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/app_instance.h"
#include "app/app_startup.h"
#include "flash/session.h"
#include "flash/session_file.h"
#include "flashui/flash_hub.h"
#include "flashui/test_window_rules.h"
#include "flashui/test_window_state.h"
#include "platform/backend.h"
#include "platform/dialog_automation.h"
#include "platform/engine_lock.h"
#include "platform/msgbox.h"
#include "platform/propsheet.h"
#include "resources/flash_session_dialogs.h"
#include "tests/main_sdl/flash_user_fixture.h"
#include "tests/main_sdl/newcomer_user.h"

namespace {

using newcomer::ChooseFromMenuBar;
using newcomer::User;
using newcomer::WaitFor;

// What the session showed when it was left, read under the engine lock.
struct SessionPoint {
  int32_t card = -1, question = -1, correct = -1, incorrect = -1;
  bool operator==(const SessionPoint&) const = default;
};
SessionPoint PointOf() {
  EngineLockGuard lock;
  SessionPoint p;
  if (const FlashSession* s = CurrentFlashSession) p = {s->currentCard, s->questionIndex, s->correctAnswers, s->incorrectAnswers};
  return p;
}

HWND AwaitShown(int templateId) {
  HWND window = AutoWaitForDialog(templateId, 15000);
  if (window) WaitFor([&] { return IsWindowVisible(window) != 0; });
  return window;
}

class SessionCloseNewcomerTest : public newcomer::SessionUserTest {
 protected:
  // The program's window found and "Modules" > "&Open Flashcards..."
  // chosen; false after the failure.
  bool OpenFlashcards(User& hand, HWND window, Run& run) const {
    if (!hand.Find(width_)) return run.Fail("no X window named Sorvi"), false;
    if (!ChooseFromMenuBar(hand, window, 1, {u"&Open Flashcards..."}))
      return run.Fail("Modules > Open Flashcards... not reached"), false;
    return true;
  }
  // The same, when the hub is to open: the hub, or null after the failure.
  HWND OpenHub(User& hand, HWND window, Run& run) const {
    if (!OpenFlashcards(hand, window, run)) return nullptr;
    HWND hub = AwaitShown(kFlashHubDialogId);
    if (!hub) run.Fail("the hub did not open");
    return hub;
  }

  // Reveals the card and answers it right or wrong; true once the next card
  // shows.
  static bool Answer(const User& hand, bool right) {
    const int32_t before = PointOf().question;
    if (!RevealAndAnswer(hand, right, "close")) return false;
    if (WaitFor([&] { return PointOf().question == before + 1; })) return true;
    hand.Shot("close-not-answered");
    return false;
  }

  // The session started from the hub and two cards answered (right, then
  // wrong), then `end` run in the user's thread (true when the program
  // ended); the point the session was left at.
  SessionPoint AnswerTwoThen(int32_t saveSetting, const std::string& shot,
                             const std::function<bool(User&, HWND, Run&)>& end) {
    Profile(kTestSelfScored, {cat_.a});
    Set(kProSavesessionprompttype, saveSetting);
    Set(kProShowstats, 1);
    Run run;
    SessionPoint left;
    HWND window = main_;
    std::thread user([&] {
      User hand;
      HWND hub = OpenHub(hand, window, run);
      if (!hub) return;
      if (!StartSession(hand, hub, run)) return;
      if (!Answer(hand, true)) return run.Fail("the first card was not answered");
      if (!Answer(hand, false)) return run.Fail("the second card was not answered");
      left = PointOf();
      hand.Shot(shot + "-1-answered");
      if (!end(hand, window, run)) return;
      if (!WaitFor([&] { return !IsWindow(window); }, 15000)) return run.Fail("the program did not end");
      run.done.store(true);
    });
    EXPECT_TRUE(newcomer::AwaitUser(user, run.done)) << "the user's steps did not end in time";
    for (const std::string& f : run.failures) ADD_FAILURE() << f;
    return left;
  }
  SessionPoint AnswerTwoThenKl(int32_t saveSetting, const std::string& shot) {
    return AnswerTwoThen(saveSetting, shot, [](User&, HWND, Run& run) {
      if (std::system((std::string(SORVI_TEST_SORVI) + " kl").c_str()) == 0) return true;
      run.Fail("sorvi kl failed");
      return false;
    });
  }

};

TEST_F(SessionCloseNewcomerTest, AlwaysSaveResumesWhereSorviKlLeftIt) {
  ASSERT_EQ(GetBackendKind(), BACKEND_SDL) << "run under an X server with SORVI_BACKEND=sdl";
  const SessionPoint left = AnswerTwoThenKl(1, "close-always");
  EXPECT_EQ(left.question, 2);
  EXPECT_EQ(left.correct, 1);
  EXPECT_EQ(left.incorrect, 1);
  EXPECT_NE(HasSavedFlashSession(), 0) << "sorvi kl saved the session";
  ASSERT_NO_FATAL_FAILURE(StartAgain());

  Run run;
  SessionPoint resumed;
  std::u16string question;
  HWND window = main_;
  std::thread user([&] {
    User hand;
    if (!OpenFlashcards(hand, window, run)) return;
    HWND box = AutoWaitForMessageBox(15000);
    if (!box) return run.Fail("no saved session was offered");
    question = AutoGetWindowText(box);
    hand.Shot("close-always-2-offered");
    hand.ClickCentre(GetDlgItem(box, IDYES));
    if (!WaitFor([&] { return AppTestWindow && IsWindowVisible(AppTestWindow) && PointOf().card >= 0; }, 15000))
      return run.Fail("Yes opened no test window");
    resumed = PointOf();
    hand.Shot("close-always-3-resumed");
    run.done.store(true);
  });
  ASSERT_TRUE(newcomer::AwaitUser(user, run.done)) << "the user's steps did not end in time";
  for (const std::string& f : run.failures) ADD_FAILURE() << f;
  EXPECT_EQ(question, u"Saved Session");
  EXPECT_EQ(resumed, left) << "the same card with the same counts";
}

TEST_F(SessionCloseNewcomerTest, NeverSaveOffersNothingAfterSorviKl) {
  ASSERT_EQ(GetBackendKind(), BACKEND_SDL) << "run under an X server with SORVI_BACKEND=sdl";
  const SessionPoint left = AnswerTwoThenKl(2, "close-never");
  EXPECT_EQ(left.question, 2);
  EXPECT_EQ(HasSavedFlashSession(), 0);
  ASSERT_NO_FATAL_FAILURE(StartAgain());

  Run run;
  bool offered = false;
  HWND window = main_;
  std::thread user([&] {
    User hand;
    HWND hub = OpenHub(hand, window, run);
    if (!hub) return;
    offered = !AutoMessageBoxLog().empty();
    hand.Shot("close-never-2-hub");
    if (HWND ok = SHFindDoneButton(hub)) hand.ClickCentre(ok);
    WaitFor([&] { return !IsWindow(hub); });
    run.done.store(true);
  });
  ASSERT_TRUE(newcomer::AwaitUser(user, run.done)) << "the user's steps did not end in time";
  for (const std::string& f : run.failures) ADD_FAILURE() << f;
  EXPECT_FALSE(offered) << "nothing to resume";
}

// "prompt": the desktop's close button (SDL's window close, followed by
// its quit) asks "Save Session?", and Cancel keeps the program and the
// test; a SIGTERM then, with nobody to ask, saves the session and ends.
TEST_F(SessionCloseNewcomerTest, PromptAsksAPersonAndSavesOnASignal) {
  ASSERT_EQ(GetBackendKind(), BACKEND_SDL) << "run under an X server with SORVI_BACKEND=sdl";
  std::u16string question;
  bool keptOpen = false;
  const SessionPoint left = AnswerTwoThen(0, "close-prompt", [&](User& hand, HWND window, Run& run) {
    PressDesktopCloseButton();
    HWND box = AutoWaitForMessageBox(15000);
    if (!box) return run.Fail("closing the window asked nothing"), false;
    question = AutoGetWindowText(box);
    hand.Shot("close-prompt-2-asked");
    hand.ClickCentre(GetDlgItem(box, IDCANCEL));
    keptOpen = WaitFor([&] { return !IsWindow(box); }) && IsWindow(window) && AppTestWindow && PointOf().card >= 0;
    hand.Shot("close-prompt-3-cancelled");
    return std::raise(SIGTERM) == 0;
  });
  EXPECT_EQ(question, u"Save Session?");
  EXPECT_TRUE(keptOpen) << "Cancel keeps the program and its test";
  EXPECT_EQ(left.question, 2);
  EXPECT_NE(HasSavedFlashSession(), 0) << "the signal saved the session";
}

}  // namespace
