// The program's close while a flashcard session's box is up, as a user
// meets it through the X server (newcomer_user.h), over the flashcard
// screens' fixture store: each of the session's boxes (the close action's
// "Save Session?", the re-test, no more due cards, "Results Not Saved",
// Card Info, "Session Statistics", the resume question) put up by clicks,
// in a session opened over the main window and in one started from the hub
// (Modules > Open Flashcards > New Flashcard Session > Start), then the
// program closed by `sorvi kl` from outside, by a SIGTERM, or by the
// desktop's close button (which asks "Save Session?" once, over the box or
// once it has gone). The box is never answered; the program ends; the session is saved
// or not by its setting; and the next start is clean and can close a new
// session. Then what a box holds: with a box up over the test window, a
// tap on the task bar's ok and on the main window's menu bar changes
// nothing, and the hub behind the test window stays. Screenshots go to
// flashui-shots/ in the build folder (boxclose-*, boxhold-*).
#include <SDL.h>
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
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
#include "engine/preferences.h"
#include "engine/sql_db.h"
#include "flash/session.h"
#include "flash/session_file.h"
#include "flashui/test_session_end.h"
#include "flashui/test_window_rules.h"
#include "flashui/test_window_state.h"
#include "platform/backend.h"
#include "platform/close_request.h"
#include "platform/dialog_automation.h"
#include "platform/engine_lock.h"
#include "platform/menu_automation.h"
#include "platform/msgbox.h"
#include "platform/propsheet.h"
#include "platform/shell.h"
#include "resources/flash_session_dialogs.h"
#include "tests/main_sdl/flash_user_fixture.h"
#include "tests/main_sdl/newcomer_user.h"

namespace {

using newcomer::ChooseFromMenuBar;
using newcomer::User;
using newcomer::WaitFor;

// How the program is closed.
enum class Close { kSorviKl, kSigterm, kButton };

// The session's save setting: 0 asks, 1 always saves, 2 never.
constexpr int32_t kAsk = 0, kAlways = 1, kNever = 2;

class CloseUnderABoxNewcomerTest : public newcomer::SessionUserTest {
 protected:
  // Whatever step of the user's fails, a box or the hub's loop must not
  // hold the test: the program is closed from outside then.
  struct CloseAtEnd {
    HWND window;
    ~CloseAtEnd() {
      if (IsWindow(window)) std::system((std::string(SORVI_TEST_SORVI) + " kl").c_str());
    }
  };

  // The slot of the action row that runs `action`.
  static HWND Slot(int32_t action) {
    for (int i = 0; i < TestWindow.actionCount; ++i)
      if (TestWindow.actionRow[i] == action) return GetDlgItem(AppTestWindow, kTestIdFirstActionSlot + i);
    return nullptr;
  }
  static bool Answer(const User& hand, bool right) { return RevealAndAnswer(hand, right, "boxclose"); }
  static bool Tap(const User& hand, HWND control) { return TapAfterDebounce(hand, control); }

  // The program closed as `how` says from the user's thread; a person's
  // close answers "Save Session?" with `answer` when it is asked over `box`.
  static bool CloseProgram(Close how, const User& hand, HWND box, const std::atomic<HWND>& question, int answer,
                           bool* asked, Run& run) {
    switch (how) {
      case Close::kSorviKl:
        if (std::system((std::string(SORVI_TEST_SORVI) + " kl").c_str()) != 0) return run.Fail("sorvi kl failed"), false;
        return true;
      case Close::kSigterm:
        return std::raise(SIGTERM) == 0;
      case Close::kButton: {
        PressDesktopCloseButton();
        if (!answer) return true;
        *asked = WaitFor([&] { return question.load() && question.load() != box && IsWindowVisible(question.load()); });
        if (!*asked) return run.Fail("the close button asked nothing"), false;
        hand.Shot("boxclose-asked");
        hand.ClickCentre(GetDlgItem(question.load(), answer));
        return true;
      }
    }
    return false;
  }

  struct Box {
    const char* name;
    int templateId;      // -1 a message box, -3 a property sheet
    const char16_t* caption;
    bool sessionRuns;    // a session is there to save when the close comes
    bool savedBefore;    // a saved session was there before
    bool opens;          // a session is started for the box
    std::function<void(bool fromHub)> prepare;  // on the UI thread, before the user
    std::function<bool(const User&, HWND, bool fromHub)> raise;  // the user's clicks that put the box up
  };

  std::vector<Box> Boxes() {
    return {
        {"Save Session?", -1, u"Save Session?", true, false, true,
         [this](bool) { Profile(kTestSelfScored, {cat_.a}); },
         [](const User& hand, HWND, bool) { return Answer(hand, true) && Tap(hand, Slot(kCmdEnd)); }},
        {"re-test", -1, u"Session Complete", true, false, true,
         [this](bool) {
           Profile(kTestSelfScored, {cat_.c});  // 中, 中国人
           Set(kProCardrepeatincorrect, 1);
         },
         [](const User& hand, HWND, bool) {
           if (!Answer(hand, false)) return false;
           WaitFor([] { return CurrentFlashSession && CurrentFlashSession->questionIndex == 1; });
           return Answer(hand, false);
         }},
        {"no more due cards", -1, u"Session Complete", true, false, true,
         [this](bool) {
           Reviewed(cards_.zhong, 100, 10);        // due
           Reviewed(cards_.zhongguoren, 9000, 0);  // not due
           ASSERT_EQ(ResetProfileToPreset(store(), GetCurrentProfileId(store()), 1), 0);
           Profile(kTestSelfScored, {cat_.c});
           Set(kProCardselection, kSelectRepetitionSpaced);
         },
         [](const User& hand, HWND, bool) { return Answer(hand, true); }},
        {"Results Not Saved", -1, u"Results Not Saved", true, false, true,
         [this](bool) { Profile(kTestSelfScored, {cat_.a}); },
         [this](const User& hand, HWND, bool) {
           // The store refuses the answer's score row (the session's start
           // from the hub writes it too), under the lock the window holds.
           {
             EngineLockGuard hold;
             if (sqlite3_exec(store()->database->conn, "PRAGMA query_only = ON", nullptr, nullptr, nullptr) !=
                 SQLITE_OK)
               return false;
           }
           return Answer(hand, true);
         }},
        {"Card Info", -3, nullptr, true, false, true, [this](bool) { Profile(kTestSelfScored, {cat_.a}); },
         [](const User& hand, HWND, bool) {
           // A session just started lays its action row out a moment later.
           HWND info = nullptr;
           if (!WaitFor([&] { return (info = Slot(kCmdCardInfo)) && IsWindowVisible(info); })) return false;
           return Tap(hand, info);
         }},
        {"Session Statistics", -1, u"Session Statistics", false, false, true,
         [this](bool) {
           Profile(kTestSelfScored, {cat_.c});
           Set(kProShowstats, 1);
         },
         [](const User& hand, HWND, bool) {
           if (!Answer(hand, true)) return false;
           WaitFor([] { return CurrentFlashSession && CurrentFlashSession->questionIndex == 1; });
           return Answer(hand, true);
         }},
        {"the resume question", -1, u"Saved Session", false, true, false,
         [this](bool fromHub) {
           Profile(kTestSelfScored, {cat_.a});
           Set(kProSavesessionprompttype, kAlways);
           ASSERT_NE(Open(), nullptr);
           SendMessageW(test(), WM_COMMAND, IDOK, 0);  // Done: saved
           Pump();
           ASSERT_NE(HasSavedFlashSession(), 0);
           // Offered on entry, or by the hub's New Flashcard Session.
           SetPref(kPrefNoResumeOffer, fromHub ? 1 : 0);
         },
         [](const User& hand, HWND window, bool fromHub) {
           if (!fromHub) return ChooseFromMenuBar(hand, window, 1, {u"&Open Flashcards..."});
           HWND hub = FlashHubWindow;
           return hub && (hand.ClickCentre(GetDlgItem(hub, 3002)), true);
         }},
    };
  }

  // From the main window's menu: Modules > Open Flashcards, the hub up;
  // then New Flashcard Session > Start Session when `start`.
  static bool IntoTheHub(const User& hand, HWND window, bool start, Run& run) {
    if (!ChooseFromMenuBar(hand, window, 1, {u"&Open Flashcards..."})) return run.Fail("Open Flashcards not reached"), false;
    HWND hub = AutoWaitForDialog(kFlashHubDialogId, newcomer::kStepWaitMs);
    if (!hub || !WaitFor([&] { return IsWindowVisible(hub) != 0; })) return run.Fail("the hub did not open"), false;
    return !start || StartSession(hand, hub, run);
  }

  // Every box, each closed the same way with the session's setting, the
  // session opened over the main window (as a resumed one) or started from
  // the hub as a learner starts one: the box is never answered, the program
  // ends, the session is kept by the setting (the close action's question
  // is only there when the setting asks), and a new start closes a new
  // session with nobody there.
  void EachBoxClosedBy(Close how, int32_t setting, int answer, const std::string& shot, bool fromHub = false) {
    ASSERT_EQ(GetBackendKind(), BACKEND_SDL) << "run under an X server with SORVI_BACKEND=sdl";
    const std::vector<Box> boxes = Boxes();
    for (size_t at = 0; at < boxes.size(); ++at) {
      const Box& box = boxes[at];
      SCOPED_TRACE(box.name);
      DeleteSavedFlashSession();
      AutoResetDialogScripts();
      SetPref(kPrefNoResumeOffer, 0);
      ASSERT_NO_FATAL_FAILURE(box.prepare(fromHub));
      // The close action asks only with the setting that asks.
      const int32_t used = std::string(box.name) == "Save Session?" ? kAsk : setting;
      if (box.sessionRuns) Set(kProSavesessionprompttype, used);
      if (box.opens && !fromHub) {
        ASSERT_NE(Open(), nullptr);
      }
      Run run;
      bool asked = false;
      HWND window = main_;
      // The last "Save Session?" put up: the program's, once the box is up.
      std::atomic<HWND> question{nullptr};
      const int hook = AutoHookDialog(-1, [&](HWND shown) {
        if (AutoGetWindowText(shown) == u"Save Session?") question.store(shown);
      });
      std::thread user([&] {
        CloseAtEnd closeAtEnd{window};
        User hand;
        if (!hand.Find(width_)) return run.Fail("no X window named Sorvi");
        if (fromHub && !IntoTheHub(hand, window, box.opens, run)) return;
        if (!box.raise(hand, window, fromHub)) return run.Fail("the box was not reached");
        HWND up = box.templateId == -3 ? AutoWaitForDialog(-3, newcomer::kStepWaitMs)
                                       : AutoWaitForMessageBox(newcomer::kStepWaitMs);
        if (!up || (box.caption && AutoGetWindowText(up) != box.caption))
          return run.Fail("the box did not come up");
        WaitFor([&] { return IsWindowVisible(up) != 0; });
        hand.Shot(shot + "-" + std::to_string(at) + "-box");
        if (!CloseProgram(how, hand, up, question, box.sessionRuns && used == kAsk ? answer : 0, &asked, run)) return;
        if (!WaitFor([&] { return !IsWindow(window); })) {
          hand.Shot(shot + "-still-open");
          return run.Fail("the program did not end");
        }
        run.done.store(true);
      });
      EXPECT_TRUE(newcomer::AwaitUser(user, run.done)) << "the user's steps did not end in time";
      AutoUnhookDialog(hook);
      if (store()) sqlite3_exec(store()->database->conn, "PRAGMA query_only = OFF", nullptr, nullptr, nullptr);
      for (const std::string& f : run.failures) ADD_FAILURE() << f;
      if (!run.failures.empty()) return;
      EXPECT_EQ(asked, how == Close::kButton && box.sessionRuns && used == kAsk) << "asked once, only a person";
      const bool saved =
          box.savedBefore ||
          (box.sessionRuns && (used == kAlways || (used == kAsk && (how != Close::kButton || answer == IDYES))));
      EXPECT_EQ(HasSavedFlashSession() != 0, saved);
      for (const AutoMessageBoxRecord& shown : AutoMessageBoxLog())
        EXPECT_TRUE(shown.caption == u"Save Session?" || (box.caption && shown.caption == box.caption))
            << "a box opened after the close";
      EXPECT_EQ(FlashHubWindow, nullptr);
      const TestSessionEnd& end = CurrentTestSessionEnd();
      EXPECT_EQ(end.state + end.askedBy + end.commandDepth, 0) << "nothing of the end stays set";
      ASSERT_NO_FATAL_FAILURE(StartAgain());

      // The next start is clean: a new session closes as by `sorvi kl`
      // (its close, posted here), saved.
      DeleteSavedFlashSession();
      SetPref(kPrefNoResumeOffer, 0);
      Profile(kTestSelfScored, {cat_.a});
      Set(kProSavesessionprompttype, kAlways);
      ASSERT_NE(Open(), nullptr);
      PostMessageW(main_, WM_CLOSE, kCloseUnattended, 0);
      EXPECT_TRUE(newcomer::RunUntil([&] { return !IsWindow(main_); }, newcomer::kStepWaitMs / 1000))
          << "the next session's close";
      EXPECT_NE(HasSavedFlashSession(), 0);
      ASSERT_NO_FATAL_FAILURE(StartAgain());
    }
  }
};

TEST_F(CloseUnderABoxNewcomerTest, SorviKlEndsEveryBoxUnanswered) {
  EachBoxClosedBy(Close::kSorviKl, kNever, 0, "boxclose-kl");
}

TEST_F(CloseUnderABoxNewcomerTest, ASigtermEndsEveryBoxUnanswered) {
  EachBoxClosedBy(Close::kSigterm, kAsk, 0, "boxclose-term");
}

TEST_F(CloseUnderABoxNewcomerTest, TheCloseButtonAsksOnceOverEveryBox) {
  EachBoxClosedBy(Close::kButton, kAsk, IDYES, "boxclose-button");
}

// The same with every session started from the hub: the hub's loop runs
// under the boxes, and the close button ends the boxes, not the hub.
TEST_F(CloseUnderABoxNewcomerTest, SorviKlEndsEveryBoxInTheHubUnanswered) {
  EachBoxClosedBy(Close::kSorviKl, kNever, 0, "boxclose-hub-kl", true);
}

TEST_F(CloseUnderABoxNewcomerTest, ASigtermEndsEveryBoxInTheHubUnanswered) {
  EachBoxClosedBy(Close::kSigterm, kAsk, 0, "boxclose-hub-term", true);
}

TEST_F(CloseUnderABoxNewcomerTest, TheCloseButtonAsksOnceOverEveryBoxInTheHub) {
  EachBoxClosedBy(Close::kButton, kAsk, IDNO, "boxclose-hub-button", true);
}

// What a box holds, tapped as a user would. Over the main window (the
// resume question of "Open Flashcards..."): a tap on the main window's menu
// bar opens no menu. Over the test window opened from the hub ("Save
// Session?" from the close action): a tap on the task bar's ok and on the
// menu bar strip changes nothing behind the box; Cancel leaves the test
// and the hub behind it as they were; `sorvi kl` then saves the session.
TEST_F(CloseUnderABoxNewcomerTest, ABoxHoldsTheProgramsOtherWindows) {
  ASSERT_EQ(GetBackendKind(), BACKEND_SDL) << "run under an X server with SORVI_BACKEND=sdl";
  // A saved session, for the resume question.
  Profile(kTestSelfScored, {cat_.a});
  Set(kProSavesessionprompttype, kAlways);
  ASSERT_NE(Open(), nullptr);
  SendMessageW(test(), WM_COMMAND, IDOK, 0);
  Pump();
  ASSERT_NE(HasSavedFlashSession(), 0);
  SetPref(kPrefNoResumeOffer, 0);
  Set(kProSavesessionprompttype, kAsk);
  Run run;
  bool menuUnderBox = true, boxStayed = false, hubStayed = false, testStayed = false, answeredAfter = false;
  HWND window = main_;
  std::thread user([&] {
    CloseAtEnd closeAtEnd{window};
    User hand;
    if (!hand.Find(width_)) return run.Fail("no X window named Sorvi");
    if (!ChooseFromMenuBar(hand, window, 1, {u"&Open Flashcards..."})) return run.Fail("Open Flashcards not reached");
    HWND resume = AutoWaitForMessageBox(newcomer::kStepWaitMs);
    if (!resume || AutoGetWindowText(resume) != u"Saved Session") return run.Fail("no resume question");
    WaitFor([&] { return IsWindowVisible(resume) != 0; });
    // "Modules" on the main window's bar, under the box.
    HWND bar = SHFindMenuBar(window);
    if (!bar) return run.Fail("the main window has no menu bar");
    AutoMenuClearHistory();
    const RECT b = AutoGetWindowState(bar).windowRect;
    const int keys = static_cast<int>(AutoMenuBarKeys(window).size());
    const int width = (b.right - b.left) / std::max(1, keys);
    hand.Click(b.left + width + width / 2, (b.top + b.bottom) / 2);
    // A menu that opens is put away so that the run goes on; that none did
    // is known once the answer tapped after it was read.
    AutoMenuInfo info;
    menuUnderBox = AutoMenuWaitOpen(1500, &info) != FALSE;
    hand.Shot("boxhold-1-main-bar");
    if (menuUnderBox) AutoMenuDismiss();
    hand.ClickCentre(GetDlgItem(resume, IDNO));  // the saved one goes; the hub comes
    HWND hub = AutoWaitForDialog(kFlashHubDialogId, newcomer::kStepWaitMs);
    if (!hub) return run.Fail("the hub did not open");
    // Read after the tap on the bar: a menu it opened is in the history.
    menuUnderBox = menuUnderBox || !AutoMenuHistory().empty();
    WaitFor([&] { return IsWindowVisible(hub) != 0; });
    if (!StartSession(hand, hub, run)) return;
    HWND test = AppTestWindow;
    if (!Answer(hand, true)) return run.Fail("the card was not answered");
    WaitFor([] { return CurrentFlashSession && CurrentFlashSession->questionIndex == 1; });
    if (!Tap(hand, Slot(kCmdEnd))) return run.Fail("End was not taken");
    HWND box = nullptr;
    if (!WaitFor([&] {
          box = AutoWaitForMessageBox(0);
          return box && IsWindowVisible(box);
        }))
      return run.Fail("the close action asked nothing");
    // The task bar's ok of every window behind the box, and the menu bar
    // strip: nothing happens.
    AutoMenuClearHistory();
    for (HWND owner : {hub, test})
      if (HWND ok = SHFindDoneButton(owner)) hand.ClickCentre(ok);
    hand.Click((b.left + b.right) / 2, (b.top + b.bottom) / 2);
    hand.Shot("boxhold-2-under-the-box");
    // The program reads the taps in order: once Cancel has closed the box,
    // the taps before it were read, and the box stayed through them when
    // Cancel is what answered it.
    hand.ClickCentre(GetDlgItem(box, IDCANCEL));
    if (!WaitFor([&] { return !IsWindow(box); })) return run.Fail("Cancel did not close the box");
    const std::vector<AutoMessageBoxRecord> shown = AutoMessageBoxLog();
    boxStayed = !shown.empty() && shown.back().caption == u"Save Session?" && shown.back().result == IDCANCEL;
    menuUnderBox = menuUnderBox || !AutoMenuHistory().empty();
    hubStayed = IsWindow(hub) && FlashHubWindow == hub;
    testStayed = AppTestWindow == test && IsWindowVisible(test) && CurrentFlashSession != nullptr;
    hand.Shot("boxhold-3-cancelled");
    // And the test still takes its taps.
    answeredAfter = Answer(hand, true);
    // The hub's loop holds the program until it ends: `sorvi kl` ends it.
    if (std::system((std::string(SORVI_TEST_SORVI) + " kl").c_str()) != 0) return run.Fail("sorvi kl failed");
    if (!WaitFor([&] { return !IsWindow(window); })) return run.Fail("the program did not end");
    run.done.store(true);
  });
  EXPECT_TRUE(newcomer::AwaitUser(user, run.done)) << "the user's steps did not end in time";
  for (const std::string& f : run.failures) ADD_FAILURE() << f;
  EXPECT_FALSE(menuUnderBox) << "a menu opened under a box";
  EXPECT_TRUE(boxStayed) << "the task bar's ok or the bar answered the box";
  EXPECT_TRUE(hubStayed) << "the hub behind the test window went";
  EXPECT_TRUE(testStayed) << "Cancel keeps the test";
  EXPECT_TRUE(answeredAfter) << "the test takes taps again after the box";
  EXPECT_NE(HasSavedFlashSession(), 0) << "sorvi kl saved the session";
}

}  // namespace
