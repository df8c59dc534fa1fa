// The flashcard screens' fixture (tests/flashui/flash_window_fixture.h) for
// a user playing through the X server: skipped without xdotool or
// ImageMagick, on the real clock, with the folders for the screenshots and
// the windows' pictures made.
#pragma once

#include <SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "app/app_screens.h"
#include "flash/session_file.h"
#include "flashui/test_window_rules.h"
#include "flashui/test_window_state.h"
#include "platform/dialog_automation.h"
#include "platform/engine_lock.h"
#include "tests/flashui/flash_window_fixture.h"
#include "tests/main_sdl/newcomer_user.h"
#include "tests/support/shell_commands.h"

namespace newcomer {

class FlashUserTest : public flashfix::FlashWindowTest {
 protected:
  void SetUp() override {
    if (!shellcmd::OnPath("xdotool") || !shellcmd::OnPath("import"))
      GTEST_SKIP() << "xdotool or ImageMagick is not installed";
    flashfix::FlashWindowTest::SetUp();
    if (HasFatalFailure()) return;
    // A user's clock: holds, double clicks and searches in real time.
    UninstallVirtualClock();
    std::filesystem::create_directories(SORVI_NEWCOMER_OUTPUT);
    std::filesystem::create_directories(SORVI_MAIN_SDL_OUTPUT);
  }
};

// A flashcard session's user, whose boxes the user answers (not the
// fixture's stand-in), with the application's screens filled and no saved
// session at the start or left at the end.
class SessionUserTest : public FlashUserTest {
 protected:
  void BeforeStart() override {
    FillAppSeams(&AppSeams);
    FlashUserTest::BeforeStart();
  }
  void SetUp() override {
    FlashUserTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    AutoResetDialogScripts();
    DeleteSavedFlashSession();
  }
  void TearDown() override {
    AutoResetDialogScripts();
    DeleteSavedFlashSession();
    FlashUserTest::TearDown();
  }

  // The failures of one user's run.
  struct Run {
    void Fail(const std::string& what) {
      failures.push_back(what);
      done.store(true);
    }
    std::atomic<bool> done{false};
    std::vector<std::string> failures;
  };

  // The desktop's close button: SDL's window close, followed by its quit.
  static void PressDesktopCloseButton() {
    SDL_Event close{};
    close.type = SDL_WINDOWEVENT;
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&close);
    SDL_PushEvent(&quit);
  }
  // From the hub: New Flashcard Session, then the sheet's Start Session;
  // false (the run failed) when the test window did not open.
  static bool StartSession(const User& hand, HWND hub, Run& run) {
    hand.ClickCentre(GetDlgItem(hub, 3002));
    HWND sheet = AutoWaitForDialog(-3, 15000);
    HWND setup = nullptr;
    if (sheet) WaitFor([&] { return (setup = AutoGetPropertySheetPage(sheet, 0)) && IsWindowVisible(setup); });
    if (!setup) return run.Fail("the new-session sheet did not open"), false;
    hand.ClickCentre(GetDlgItem(setup, 3104));  // Start Session
    if (!WaitFor([&] { return AppTestWindow && IsWindowVisible(AppTestWindow); }, 15000))
      return run.Fail("Start Session opened no test window"), false;
    return true;
  }
  // The tick at which the test window took its last tap or key.
  static DWORD LastTapTaken() {
    EngineLockGuard lock;
    return TestWindow.tapDebounceTime;
  }
  // A tap as the user makes it, once the test window's clock is past the
  // debounce time of the tap it took last (one within it is taken for a
  // bounce); true once the window has taken it. Each tap waits to be taken,
  // so the next one is measured from when the window took this one: a
  // pause timed on this side would not hold when the program reads both
  // taps late.
  static bool TapAfterDebounce(const User& hand, HWND control) {
    const DWORD last = LastTapTaken();
    WaitFor([&] { return GetTickCount() - LastTapTaken() > kTestDebounceMs; });
    hand.ClickCentre(control);
    return WaitFor([&] { return LastTapTaken() != last; });
  }
  // Reveals the card and taps its right or wrong button; false (after a
  // screenshot named `shot`) when the buttons did not come. The reveal
  // button of a new card shows a moment after the session moved on to it.
  static bool RevealAndAnswer(const User& hand, bool right, const std::string& shot) {
    HWND test = AppTestWindow;
    HWND reveal = nullptr;
    const auto revealShown = [&] {
      reveal = GetDlgItem(test, kTestIdLastAnswerButton);
      return TestWindow.answerCount == 1 && reveal && IsWindowVisible(reveal);
    };
    if (!WaitFor(revealShown)) return hand.Shot(shot + "-no-reveal"), false;
    if (!TapAfterDebounce(hand, reveal) || !WaitFor([&] { return TestWindow.answerCount == 2; }))
      return hand.Shot(shot + "-not-revealed"), false;
    int id = 0;
    for (int i = 0; i < TestWindow.answerCount; ++i)
      if (TestWindow.answerActions[i] == (right ? kCmdCorrect : kCmdIncorrect))
        id = PlanAnswerButtons(TestWindow.buttons).ids[i];
    if (!id) return false;
    if (TapAfterDebounce(hand, GetDlgItem(test, id))) return true;
    return hand.Shot(shot + "-not-answered"), false;
  }
};

}  // namespace newcomer
