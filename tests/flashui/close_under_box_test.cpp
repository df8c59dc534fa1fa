// The program's close while one of a test session's boxes is up: `sorvi kl`
// or a signal (nobody there to answer), and the desktop's close button (a
// person, asked "Save Session?" once), with the session over the main
// window and started from the hub. The box ends unanswered (its answer
// never runs), the session is saved or not by its save setting, the program
// ends, nothing of the session's end stays set, and a new start can close
// a new session.
#include <functional>
#include <string>
#include <vector>

#include <sqlite3.h>

#include "app/app_instance.h"
#include "app/app_startup.h"
#include "engine/preferences.h"
#include "engine/sql_db.h"
#include "flash/chunked_array.h"
#include "flash/session_file.h"
#include "flash/session_queries.h"
#include "flashui/flash_hub.h"
#include "platform/automation.h"
#include "platform/close_request.h"
#include "platform/dialog_automation.h"
#include "platform/message.h"
#include "platform/msgbox.h"
#include "tests/flashui/flash_window_fixture.h"

namespace {

using flashfix::FlashWindowTest;

constexpr char16_t kSaveQuestion[] = u"Would you like to save this flashcard session to resume later?";

class CloseUnderABoxTest : public FlashWindowTest {
 protected:
  void SetUp() override {
    FlashWindowTest::SetUp();
    if (HasFatalFailure()) return;
    // The boxes are this test's to answer, not the fixture's stand-in.
    AutoResetDialogScripts();
    DeleteSavedFlashSession();
  }
  void TearDown() override {
    AutoResetDialogScripts();
    DeleteSavedFlashSession();
    FlashWindowTest::TearDown();
  }


  // Self-scored: reveal, then right (8) or wrong (9).
  void Answer(bool right) {
    TapButton(1152);
    TapButton(right ? 1150 : 1151);
  }
  // The slot of the action row that runs `action`.
  int Slot(int32_t action) const {
    for (int i = 0; i < TestWindow.actionCount; ++i)
      if (TestWindow.actionRow[i] == action) return kTestIdFirstActionSlot + i;
    return 0;
  }
  // A self-scored session over `categories`, the save question asked.
  void Asking(std::vector<int32_t> categories) {
    Profile(kTestSelfScored, categories);
    Set(kProSavesessionprompttype, 0);
  }
  void EveryBoxClosedEveryWay(bool fromHub);
};

struct BoxCase {
  const char* name;
  bool sessionRuns;                      // a session is there to save when the close comes
  bool savedBefore;                      // a saved session was there before
  bool opens;                            // a session is started for the box
  std::function<void(bool fromHub)> prepare;  // the profile (a saved session), before anything opens
  std::function<void()> afterOpen;       // the learner's taps before the box (may be empty)
  std::function<void(bool fromHub)> raise;    // what puts the box up
  // The card a resume of the session saved under the box shows, read when
  // the box comes up (none: nothing of it is resumed).
  std::function<int32_t()> resumesOn = nullptr;
  // The caption of a question the close left unanswered, which the resume
  // asks again (answered Yes there); empty for none.
  std::u16string asksAgain = u"";
};

struct CloseCase {
  const char* name;
  WPARAM how;
  int answer;  // to "Save Session?" when a person closed the program
};

// Every box closed every way, the session started over the main window (a
// resumed one) or from the hub as a learner starts one: the box is never
// answered, the program ends, a person is asked "Save Session?" once, the
// session is kept as answered or by its setting, and the next start is
// clean.
void CloseUnderABoxTest::EveryBoxClosedEveryWay(bool fromHub) {
  int32_t deleted = -1;
  const std::function<int32_t()> onScreen = [&] { return session()->currentCard; };
  // The box only tells: once it has gone the session moves on.
  const std::function<int32_t()> nextCard = [&] {
    return GetChunkedArrayItem(session()->cards, session()->nextPosition);
  };
  const std::vector<BoxCase> boxes = {
      {"Save Session? (the close action)", true, false, true, [&](bool) { Asking({cat_.a}); },
       [&] { Answer(true); }, [&](bool) { TapButton(Slot(kCmdEnd)); }, onScreen},
      {"Delete Card?", true, false, true,
       [&](bool) {
         Asking({cat_.a});
         Set(kProButtondelete, 1);
         SetPref(kPrefAskBeforeCardDelete, 1);
       },
       [&] { deleted = session()->currentCard; }, [&](bool) { TapButton(Slot(kCmdDeleteCard)); }, onScreen},
      {"the re-test", true, false, true,
       [&](bool) {
         Asking({cat_.c});  // 中, 中国人
         Set(kProCardrepeatincorrect, 1);
       },
       [&] { Answer(false); }, [&](bool) { Answer(false); },
       [&] { return GetChunkedArrayItem(session()->cards, 0); }},  // the pass's first card
      {"no more due cards", true, false, true,
       [&](bool) {
         Reviewed(cards_.zhong, 100, 10);        // due
         Reviewed(cards_.zhongguoren, 9000, 0);  // not due
         ASSERT_EQ(ResetProfileToPreset(store(), GetCurrentProfileId(store()), 1), 0);
         Asking({cat_.c});
         Set(kProCardselection, kSelectRepetitionSpaced);
       },
       nullptr, [&](bool) { Answer(true); }, [&] { return cards_.zhongguoren; }, u"Session Complete"},
      {"Results Not Saved", true, false, true, [&](bool) { Asking({cat_.a}); },
       [&] {
         ASSERT_EQ(sqlite3_exec(store()->database->conn, "PRAGMA query_only = ON", nullptr, nullptr, nullptr),
                   SQLITE_OK);
       },
       [&](bool) { Answer(true); }, nextCard},
      {"Card Info", true, false, true, [&](bool) { Asking({cat_.a}); }, nullptr,
       [&](bool) { TapButton(Slot(kCmdCardInfo)); }, onScreen},
      {"Session Statistics", false, false, true,
       [&](bool) {
         Asking({cat_.c});
         Set(kProShowstats, 1);
       },
       [&] { Answer(true); }, [&](bool) { Answer(true); }},
      {"Saved Session (the resume question)", false, true, false,
       [&](bool hub) {
         Asking({cat_.a});
         Set(kProSavesessionprompttype, 1);
         ASSERT_NE(Open(), nullptr);
         Answer(true);
         TapButton(Slot(kCmdEnd));
         ASSERT_NE(HasSavedFlashSession(), 0);
         // A session resumed by mistake would be asked about.
         Set(kProSavesessionprompttype, 0);
         // Offered on entry, or by the hub's New Flashcard Session.
         SetPref(kPrefNoResumeOffer, hub ? 1 : 0);
       },
       nullptr, [&](bool hub) {
         if (hub) flashfix::Press(FlashHubWindow, 3002);
         else OpenFlashcards();
       }},
  };
  const CloseCase closes[] = {
      {"sorvi kl", kCloseUnattended, 0},
      {"the close button, Yes", 0, IDYES},
      {"the close button, No", 0, IDNO},
  };
  for (const BoxCase& box : boxes) {
    for (const CloseCase& close : closes) {
      const std::string what = std::string(box.name) + " × " + close.name;
      SCOPED_TRACE(what);
      DeleteSavedFlashSession();
      SetPref(kPrefAskBeforeCardDelete, 0);
      SetPref(kPrefNoResumeOffer, 0);
      AutoResetDialogScripts();
      ASSERT_NO_FATAL_FAILURE(box.prepare(fromHub));
      // The first dialog up is the box: the close comes while it is, and
      // nobody answers it. A "Save Session?" after it is the program's
      // question; anything else should not open.
      int shown = 0, asked = 0;
      int32_t resumesOn = -1;
      std::vector<std::u16string> others;
      auto onShown = [&](HWND dialog) {
        if (++shown == 1) {
          if (box.resumesOn && session()) resumesOn = box.resumesOn();
          PostMessageW(main_, WM_CLOSE, close.how, 0);
          return;
        }
        const std::u16string caption = AutoGetWindowText(dialog);
        int answer = close.answer;
        if (caption == u"Save Session?") {
          ++asked;
        } else {
          others.push_back(caption);
          answer = GetDlgItem(dialog, IDCANCEL) ? IDCANCEL : GetDlgItem(dialog, IDNO) ? IDNO : IDOK;
        }
        PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(answer, BN_CLICKED), 0);
      };
      int boxHook = 0, sheetHook = 0;
      auto raise = [&] {
        boxHook = AutoHookDialog(-1, onShown);
        sheetHook = AutoHookDialog(-3, onShown);
        box.raise(fromHub);
      };
      if (fromHub) {
        InTheHub({[&] {
                    if (box.opens) {
                      ASSERT_NE(StartFromHub(), nullptr);
                    }
                    if (box.afterOpen) box.afterOpen();
                  },
                  raise});
      } else {
        if (box.opens) {
          ASSERT_NE(Open(), nullptr);
        }
        if (box.afterOpen) box.afterOpen();
        raise();
      }
      Pump();
      AutoUnhookDialog(boxHook);
      AutoUnhookDialog(sheetHook);
      if (store()) sqlite3_exec(store()->database->conn, "PRAGMA query_only = OFF", nullptr, nullptr, nullptr);

      EXPECT_GE(shown, 1) << "the box came up";
      EXPECT_FALSE(IsWindow(main_)) << "the program ended";
      EXPECT_EQ(AppTestWindow, nullptr);
      EXPECT_EQ(FlashHubWindow, nullptr);
      EXPECT_EQ(CurrentFlashSession, nullptr);
      EXPECT_EQ(asked, close.how != kCloseUnattended && box.sessionRuns ? 1 : 0) << "asked once, only a person";
      EXPECT_TRUE(others.empty()) << "nothing else opened after the close";
      const bool saved = box.savedBefore || (box.sessionRuns && close.answer != IDNO);
      EXPECT_EQ(HasSavedFlashSession() != 0, saved);
      const TestSessionEnd& end = CurrentTestSessionEnd();
      EXPECT_EQ(end.state, kTestEndRunning) << "nothing stays set";
      EXPECT_EQ(end.askedBy, kTestEndNobody);
      EXPECT_EQ(end.saveFailureTold, 0);
      EXPECT_EQ(end.commandDepth, 0);
      ASSERT_NO_FATAL_FAILURE(StartAgain());
      if (deleted >= 0) {
        EXPECT_TRUE(CardExists(deleted)) << "the box's Yes never ran";
      }
      deleted = -1;

      // The session saved under the box resumes where the learner was:
      // the box ended unanswered, on the card it led to (the next one for
      // a question or a notice), or the card under it.
      if (saved && box.resumesOn) {
        EXPECT_GE(resumesOn, 0) << "a card for the resume";
        int askedAgain = 0;
        const int hook = AutoHookDialog(-1, [&](HWND dialog) {
          const std::u16string caption = AutoGetWindowText(dialog);
          int answer = IDCANCEL;
          if (!box.asksAgain.empty() && caption == box.asksAgain) {
            ++askedAgain;
            answer = IDYES;
          } else {
            others.push_back(caption);
          }
          PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(answer, BN_CLICKED), 0);
        });
        EXPECT_EQ(ResumeIntoTestWindow(main_, true), kResumeOpened);
        Pump();
        AutoUnhookDialog(hook);
        EXPECT_TRUE(others.empty()) << "nothing else opened on the resume";
        EXPECT_EQ(askedAgain, box.asksAgain.empty() ? 0 : 1) << "the question nobody answered, asked again";
        EXPECT_NE(session(), nullptr);
        if (session()) {
          EXPECT_EQ(session()->currentCard, resumesOn) << "the card comes back";
        }
        CloseWindow();
        DeleteSavedFlashSession();
      }

      // A following start is clean: a new session closes with nobody there
      // and is kept.
      DeleteSavedFlashSession();
      Asking({cat_.a});
      ASSERT_NE(Open(), nullptr);
      Answer(true);
      SendMessageW(main_, WM_CLOSE, kCloseUnattended, 0);
      Pump();
      EXPECT_FALSE(IsWindow(main_)) << "the next session's close ends the program";
      EXPECT_NE(HasSavedFlashSession(), 0);
      ASSERT_NO_FATAL_FAILURE(StartAgain());
    }
  }
}

TEST_F(CloseUnderABoxTest, EveryBoxOverTheMainWindowEndsUnansweredAndTheSessionIsKept) {
  EveryBoxClosedEveryWay(false);
}

// Started from the hub, the hub's own loop runs under the boxes: a
// person's close ends the boxes, not the hub, and asks as over the main
// window.
TEST_F(CloseUnderABoxTest, EveryBoxInTheHubEndsUnansweredAndTheSessionIsKept) { EveryBoxClosedEveryWay(true); }

// Fault: the program's close under "No more cards are due" ended the
// question unanswered, and the session went on to the not-due card as if
// the learner had said Yes, and was saved there: resumed, it showed "3/4"
// on that card, and answering it moved a due date nobody had agreed to.
// Two due and two not-due cards, both due ones answered; the close comes
// over the question (`sorvi kl` or a signal, and the desktop's close
// answered "Save Session?" Yes). Resumed, the question is asked again, its
// card not shown yet; "No" ends the session with the not-due cards'
// rows as they were.
TEST_F(CloseUnderABoxTest, TheNoMoreDueQuestionComesBackOnResume) {
  const std::u16string question =
      u"No more cards are due for review right now. Would you like to:\n- continue reviewing cards that aren't due "
      u"yet (Yes)\n- stop reviewing (No)\n- review those not-due-yet cards without extending their due dates "
      u"(Cancel)?";
  const CloseCase closes[] = {
      {"sorvi kl", kCloseUnattended, 0},
      {"the close button, Yes", 0, IDYES},
  };
  for (const CloseCase& close : closes) {
    SCOPED_TRACE(close.name);
    DeleteSavedFlashSession();
    AutoResetDialogScripts();
    Reviewed(cards_.hao, 100, 10);  // due
    Reviewed(cards_.zhong, 100, 12);
    Reviewed(cards_.zhongguo, 9000, 0);  // not due
    Reviewed(cards_.zhongguoren, 9000, 0);
    ASSERT_EQ(ResetProfileToPreset(store(), GetCurrentProfileId(store()), 1), 0);
    Asking({cat_.b});  // 好, 中, 中国, 中国人
    Set(kProCardselection, kSelectRepetitionSpaced);
    Set(kProTopfield1, 0);
    const CardScoreRecord notDue[] = {ScoreRow(cards_.zhongguo), ScoreRow(cards_.zhongguoren)};
    int questions = 0, saveQuestions = 0;
    std::u16string counted;
    std::vector<std::u16string> others;
    const int hook = AutoHookDialog(-1, [&](HWND box) {
      const std::u16string caption = AutoGetWindowText(box);
      if (caption == u"Session Complete") {
        EXPECT_EQ(AutoGetWindowText(GetDlgItem(box, 0xFFFF)), question);
        ++questions;
        counted = TextOf(kTestIdCounter);
        PostMessageW(main_, WM_CLOSE, close.how, 0);
      } else if (caption == u"Save Session?") {
        ++saveQuestions;
        PostMessageW(box, WM_COMMAND, MAKEWPARAM(close.answer, BN_CLICKED), 0);
      } else {
        others.push_back(caption);
        PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
      }
    });
    ASSERT_NE(Open(), nullptr);
    for (int card = 0; card < 2 && test(); ++card) Answer(true);
    Pump();
    AutoUnhookDialog(hook);
    EXPECT_EQ(questions, 1);
    EXPECT_EQ(saveQuestions, close.how == kCloseUnattended ? 0 : 1);
    EXPECT_TRUE(others.empty());
    EXPECT_FALSE(IsWindow(main_)) << "the program ended";
    ASSERT_NE(HasSavedFlashSession(), 0) << "saved by its setting";
    ASSERT_NO_FATAL_FAILURE(StartAgain());

    // Resumed: the question first, over the two answers counted.
    int asked = 0;
    std::u16string counter;
    int32_t shownUnder = 0;
    const int again = AutoHookDialog(-1, [&](HWND box) {
      if (AutoGetWindowText(box) == u"Session Complete") {
        ++asked;
        counter = TextOf(kTestIdCounter);
        shownUnder = session() ? session()->currentCard : 0;
        PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDNO, BN_CLICKED), 0);
      } else {
        others.push_back(AutoGetWindowText(box));
        PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDNO, BN_CLICKED), 0);
      }
    });
    EXPECT_EQ(ResumeIntoTestWindow(main_, true), kResumeOpened);
    Pump();
    AutoUnhookDialog(again);
    EXPECT_EQ(asked, 1) << "the question nobody answered, asked again";
    EXPECT_EQ(counter, counted) << "no card past the question";
    EXPECT_EQ(shownUnder, -1) << "its card not shown yet";
    EXPECT_TRUE(others.empty());
    EXPECT_EQ(AppTestWindow, nullptr) << "No ends the session";
    const CardScoreRecord after[] = {ScoreRow(cards_.zhongguo), ScoreRow(cards_.zhongguoren)};
    for (int i = 0; i < 2; ++i) {
      EXPECT_EQ(after[i].lastReviewedTime, notDue[i].lastReviewedTime) << i;
      EXPECT_EQ(after[i].score, notDue[i].score) << i;
      EXPECT_EQ(after[i].reviewed, notDue[i].reviewed) << i;
    }
    DeleteSavedFlashSession();
  }
  AutoResetDialogScripts();
}

// A person's close over the learner's own "Save Session?": the box goes,
// not the windows behind it, and the program asks once; Cancel leaves the
// program, the hub (a session started there) and the test as they were,
// and the learner's close action asks again.
TEST_F(CloseUnderABoxTest, CancelAfterAPersonsCloseLeavesEverythingStanding) {
  for (const bool fromHub : {false, true}) {
    SCOPED_TRACE(fromHub ? "from the hub" : "over the main window");
    DeleteSavedFlashSession();
    AutoResetDialogScripts();
    Asking({cat_.a});
    int questions = 0;
    HWND hub = nullptr, window = nullptr;
    bool hubStood = false, testStood = false, running = false, programGoesOn = false;
    // The learner's question ends under the close; the program's is
    // cancelled; the learner's next one is answered No.
    const int hook = AutoHookDialog(-1, [&](HWND box) {
      if (AutoGetWindowText(box) != u"Save Session?") return;
      ++questions;
      if (questions == 1) PostMessageW(main_, WM_CLOSE, 0, 0);
      else PostMessageW(box, WM_COMMAND, MAKEWPARAM(questions == 2 ? IDCANCEL : IDNO, BN_CLICKED), 0);
    });
    const std::vector<std::function<void()>> steps = {
        [&] {
          window = fromHub ? StartFromHub() : Open();
          ASSERT_NE(window, nullptr);
          hub = FlashHubWindow;
          Answer(true);
          Answer(true);
        },
        [&] { TapButton(Slot(kCmdEnd)); },
        [&] {
          // The close has been taken again and cancelled.
          hubStood = !fromHub || (IsWindow(hub) && FlashHubWindow == hub);
          testStood = AppTestWindow == window && IsWindowVisible(window) && IsWindowEnabled(window);
          running = CurrentFlashSession != nullptr && CurrentTestSessionEnd().state == kTestEndRunning;
          programGoesOn = IsWindow(main_) && GetProgramClosing() == kProgramRunning && !ModalLoopsRefused();
        },
        [&] {
          TapButton(Slot(kCmdEnd));
          EXPECT_EQ(AppTestWindow, nullptr) << "the learner's close action asked again and ended it";
        },
    };
    if (fromHub) {
      InTheHub(steps);
    } else {
      for (const auto& step : steps) {
        step();
        Pump();
      }
    }
    Pump();
    AutoUnhookDialog(hook);
    EXPECT_EQ(questions, 3) << "the learner's, the program's once, the learner's again";
    EXPECT_TRUE(hubStood) << "the hub went with the box";
    EXPECT_TRUE(testStood);
    EXPECT_TRUE(running) << "the session goes on, nothing of the close kept";
    EXPECT_TRUE(programGoesOn);
    EXPECT_TRUE(IsWindow(main_));
    EXPECT_EQ(HasSavedFlashSession(), 0) << "ended by the learner's No";
  }
  AutoResetDialogScripts();
}

// The learner's "No" began the re-test, and its question is up when the
// program closes: `sorvi kl` or a signal, or a person. The learner's choice
// stands: the session ends unsaved, without asking again and without the
// setting ("ask", which saves with nobody there), over the main window and
// from the hub alike.
TEST_F(CloseUnderABoxTest, TheLearnersNoStandsUnderTheRetestQuestion) {
  const CloseCase closes[] = {
      {"sorvi kl", kCloseUnattended, 0},
      {"the close button", 0, IDYES},
  };
  for (const bool fromHub : {false, true}) {
    for (const CloseCase& close : closes) {
      SCOPED_TRACE(std::string(fromHub ? "from the hub × " : "over the main window × ") + close.name);
      DeleteSavedFlashSession();
      AutoResetDialogScripts();
      Asking({cat_.c});  // 中, 中国人
      Set(kProCardrepeatincorrect, 1);
      int saveQuestions = 0, retests = 0;
      const int hook = AutoHookDialog(-1, [&](HWND box) {
        const std::u16string caption = AutoGetWindowText(box);
        if (caption == u"Save Session?") {
          // The learner's No; a question after the close answered Yes.
          PostMessageW(box, WM_COMMAND, MAKEWPARAM(++saveQuestions == 1 ? IDNO : close.answer, BN_CLICKED), 0);
        } else if (caption == u"Session Complete") {
          ++retests;
          PostMessageW(main_, WM_CLOSE, close.how, 0);
        }
      });
      auto start = [&] {
        ASSERT_NE(fromHub ? StartFromHub() : Open(), nullptr);
        Answer(false);
      };
      auto closeAction = [&] { TapButton(Slot(kCmdEnd)); };
      if (fromHub) {
        InTheHub({start, closeAction});
      } else {
        start();
        closeAction();
      }
      Pump();
      AutoUnhookDialog(hook);
      EXPECT_EQ(retests, 1) << "the re-test question came up";
      EXPECT_EQ(saveQuestions, 1) << "not asked again";
      EXPECT_FALSE(IsWindow(main_)) << "the program ended";
      EXPECT_EQ(CurrentFlashSession, nullptr);
      EXPECT_EQ(HasSavedFlashSession(), 0) << "the learner chose not to save";
      EXPECT_EQ(CurrentTestSessionEnd().state, kTestEndRunning);
      ASSERT_NO_FATAL_FAILURE(StartAgain());
    }
  }
  DeleteSavedFlashSession();
  AutoResetDialogScripts();
}

}  // namespace
