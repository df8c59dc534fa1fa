// What the test window does with the session's event words: the end of the
// session (statistics, no cards, the hub over the main window), the
// questions when the wrong answers are re-tested and when no cards are
// due, card information, the choices' and selectors' marks, and the card's
// sound.
#include <functional>
#include <string>
#include <vector>

#include "app/audio_playback.h"
#include "flash/session_file.h"
#include "flash/session_queries.h"
#include "flashui/flash_hub.h"
#include <chrono>
#include <thread>

#include "platform/dialog.h"
#include "platform/engine_lock.h"
#include "platform/dialog_automation.h"
#include "platform/msgbox.h"
#include "tests/flashui/flash_window_fixture.h"
#include "toolkit/control_choices.h"
#include "toolkit/control_selector.h"

namespace {

using flashfix::FlashWindowTest;

class TestWindowEventsTest : public FlashWindowTest {
 protected:
  static HWND hubShownOver;
  static int32_t cardInfoOf;
  static uint32_t cardInfoResult;
  void SetUp() override {
    FlashWindowTest::SetUp();
    hubShownOver = nullptr;
    cardInfoOf = -1;
    cardInfoResult = 0;
    FlashScreens.showHubOverMainWindow = [](HWND main) { hubShownOver = main; };
    FlashScreens.showCardInfoSheet = [](HWND, int32_t card) {
      cardInfoOf = card;
      return cardInfoResult;
    };
  }
  // Self-scored over A's six cards: reveal, then right (8) or wrong (9).
  void Answer(bool right) {
    TapButton(1152);
    TapButton(right ? 1150 : 1151);
  }
  // The close button of the action row.
  int CloseSlot() const {
    for (int i = 0; i < TestWindow.actionCount; ++i)
      if (TestWindow.actionRow[i] == kCmdEnd) return kTestIdFirstActionSlot + i;
    return 0;
  }
};
HWND TestWindowEventsTest::hubShownOver = nullptr;
int32_t TestWindowEventsTest::cardInfoOf = -1;
uint32_t TestWindowEventsTest::cardInfoResult = 0;

// Word 24 with 25: the statistics, then the window goes; the hub comes
// back over the main window for a session opened there and not saved.
TEST_F(TestWindowEventsTest, TheEndShowsTheStatisticsAndTheHub) {
  Profile(kTestSelfScored, {cat_.a});
  Set(kProShowstats, 1);
  ASSERT_NE(Open(), nullptr);
  Answer(true);
  Answer(false);
  Advance(kTestDebounceMs + 1);
  WCHAR statistics[256] = {};
  FormatSessionStatistics(session(), statistics, 256);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(statistics)).rfind(u"Session Statistics:\nCorrect: 1 (50%)", 0), 0u);
  AutoExpectMessageBox(reinterpret_cast<const char16_t*>(statistics), u"Session Statistics", IDOK);
  ControlNotify tap{};
  NotifyTest(CloseSlot(), kTapholdTapCode, &tap.header);
  Pump();
  EXPECT_EQ(AppTestWindow, nullptr);
  EXPECT_EQ(CurrentFlashSession, nullptr);
  EXPECT_EQ(TestWindowOpenedFromMain, 0);
  EXPECT_EQ(hubShownOver, main_);
  ASSERT_EQ(AutoMessageBoxLog().size(), 1u);
  EXPECT_EQ(AutoMessageBoxLog()[0].type & MB_ICONMASK, MB_ICONINFORMATION);
  EXPECT_TRUE(AutoScriptFailures().empty());
}

// Word 24 with 32: no card could be shown. Opened from the hub, the hub is
// not shown again.
TEST_F(TestWindowEventsTest, NoCardsFound) {
  // The English card has no reading to show: no card of the session can be
  // asked.
  Profile(kTestSelfScored, {});
  Set(kProLanguage, 0);
  SetText(kProCategories, u"-3,");
  Set(kProSimpleSelfshow, 1);
  AutoExpectMessageBox(
      u"No flashcards were found. Please check your test settings and try again.\r\n\r\nIf you keep seeing this "
      u"message, tap the Manage button in the top right corner of the main flashcards screen, select your current "
      u"profile, and tap Reset to Defaults to reset your test settings.",
      u"No Cards Found", IDOK);
  EXPECT_EQ(Open(false), nullptr);
  EXPECT_EQ(CurrentFlashSession, nullptr);
  EXPECT_EQ(hubShownOver, nullptr) << "opened from the hub";
  ASSERT_EQ(AutoMessageBoxLog().size(), 1u);
  EXPECT_EQ(AutoMessageBoxLog()[0].type & MB_ICONMASK, MB_ICONEXCLAMATION);
  EXPECT_TRUE(AutoScriptFailures().empty());
}

// Word 30, reached by the last card or by the learner's own close ("Save
// Session?" No): OK goes on to the re-test, Cancel ends the session
// unsaved (28 with 0), the learner's "No" or not.
TEST_F(TestWindowEventsTest, TheRetestQuestion) {
  const std::u16string text =
      u"Flashcard session complete; you will now be re-tested on all of the cards which you answered incorrectly.";
  const std::u16string save = u"Would you like to save this flashcard session to resume later?";
  for (const bool byTheLearner : {false, true}) {
    for (int answer : {IDOK, IDCANCEL}) {
      SCOPED_TRACE(std::string(byTheLearner ? "the learner's No, " : "the last card, ") +
                   (answer == IDOK ? "OK" : "Cancel"));
      DeleteSavedFlashSession();
      Profile(kTestSelfScored, {cat_.c});  // 中, 中国人
      Set(kProCardrepeatincorrect, 1);
      Set(kProSavesessionprompttype, 0);
      ASSERT_NE(Open(), nullptr);
      Answer(false);
      if (byTheLearner) AutoExpectMessageBox(save, u"Save Session?", IDNO);
      AutoExpectMessageBox(text, u"Session Complete", answer);
      if (byTheLearner) TapButton(CloseSlot());
      else Answer(false);
      if (answer == IDOK) {
        ASSERT_NE(session(), nullptr);
        EXPECT_EQ(session()->retestPass, 1);
        EXPECT_EQ(session()->currentCard, cards_.zhong);
        CloseWindow();
      } else {
        EXPECT_EQ(AppTestWindow, nullptr);
        EXPECT_EQ(CurrentFlashSession, nullptr);
        EXPECT_EQ(HasSavedFlashSession(), 0);
      }
      EXPECT_TRUE(AutoScriptFailures().empty());
    }
  }
  DeleteSavedFlashSession();
}

// The counts in the top fields under the session's boxes include the
// answer just given: the re-test's after five answers, four right (by the
// last card, and by the learner's close with the Incorrect prompt still to
// score), and the question when no more cards are due.
TEST_F(TestWindowEventsTest, TheCountsUnderTheSessionsBoxesAreCurrent) {
  struct Case {
    const char* what;
    std::function<void()> setUp;
    std::vector<int> answers;  // 1 right, 0 wrong, -1 wrong on the Incorrect prompt, then the close action
    std::u16string counter, counts;
  };
  const std::vector<Case> cases = {
      {"the re-test by the last card",
       [&] {
         Profile(kTestSelfScored, {cat_.a});  // six cards, five asked
         Set(kProCardcount, 5);
         Set(kProCardrepeatincorrect, 1);
       },
       {1, 0, 1, 1, 1}, u"5/5", u"4:1"},
      {"the re-test by the learner's No",
       [&] {
         Profile(kTestSelfScored, {cat_.a});
         Set(kProCardcount, 5);
         Set(kProCardrepeatincorrect, 1);
         Set(kProScoretype, kScoringAutomatic);
         Set(kProScoreprompt, 1);
         Set(kProSavesessionprompttype, 0);
       },
       {-1}, u"1/5", u"0:1"},
      {"no more due cards",
       [&] {
         Reviewed(cards_.zhong, 100, 10);        // due
         Reviewed(cards_.zhongguoren, 9000, 0);  // not due
         ASSERT_EQ(ResetProfileToPreset(store(), GetCurrentProfileId(store()), 1), 0);
         Profile(kTestSelfScored, {cat_.c});
         Set(kProCardselection, kSelectRepetitionSpaced);
       },
       {1}, u"1/1", u"1:0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AutoResetDialogScripts();
    ASSERT_NO_FATAL_FAILURE(c.setUp());
    Set(kProTopfield1, 4);  // right:wrong
    Set(kProTopfield2, 0);
    ASSERT_NE(Open(), nullptr);
    std::u16string counter, counts;
    bool seen = false;
    const int hook = AutoHookDialog(-1, [&](HWND box) {
      const std::u16string caption = AutoGetWindowText(box);
      int answer = IDCANCEL;
      if (caption == u"Save Session?") {
        answer = IDNO;
      } else if (!seen) {
        seen = true;
        counter = TextOf(kTestIdCounter);
        counts = TextOf(kTestIdStatus1);
      }
      PostMessageW(box, WM_COMMAND, MAKEWPARAM(answer, BN_CLICKED), 0);
    });
    for (int a : c.answers) {
      if (a >= 0) {
        Answer(a == 1);
        continue;
      }
      TapButton(1152);  // reveal
      TapButton(1151);  // Incorrect: the prompt for a grade waits
      ASSERT_EQ(session()->state, kSessionAfterIncorrect);
      TapButton(CloseSlot());
    }
    AutoUnhookDialog(hook);
    EXPECT_TRUE(seen) << "the box came up";
    EXPECT_EQ(counter, c.counter);
    EXPECT_EQ(counts, c.counts);
    CloseWindow();
    // The boxes were this test's to answer.
    AutoResetDialogScripts();
  }
}

// Fault: the session's last event set no counts, so the right:wrong field
// behind "Session Statistics" was one answer behind the box, in every test
// type. Each type answered to its end through its own controls.
TEST_F(TestWindowEventsTest, TheCountsUnderSessionStatisticsIncludeTheLastAnswer) {
  struct Kind {
    const char* name;
    std::function<void()> profile;
    std::function<void()> answer;  // the card on its question answered
    std::u16string counts;
  };
  const std::vector<Kind> kinds = {
      {"Self-scored", [&] { Profile(kTestSelfScored, {cat_.c}); },
       [&] { Answer(session()->currentCard == cards_.zhong); }, u"1:1"},
      {"Multiple-choice", [&] { OneCharacterChoices({cat_.a}, 3); },
       [&] { Key(static_cast<UINT>('1' + session()->correctChoice)); }, u"3:0"},
      {"Stroke Order",
       [&] {
         Profile(kTestStrokeOrder, {cat_.d});
         WordLength(1, 1);
       },
       [&] { TapButton(1152); },  // checked with no stroke drawn: wrong
       u"0:2"},
      {"Free-answer",
       [&] {
         Profile(kTestFreeAnswer, {cat_.c});
         WordLength(3, 3);
         Set(kProSimpleFreeshow, 2);
         Set(kProSimpleFreeask, 2);
       },
       [&] { TypeKeys(u"zhong1guo2ren2"); }, u"1:0"},
      {"Tone Practice",
       [&] {
         Profile(kTestTonePractice, {cat_.c});
         WordLength(3, 3);
       },
       [&] { TypeKeys(u"124"); }, u"0:1"},
  };
  for (const Kind& k : kinds) {
    SCOPED_TRACE(k.name);
    AutoResetDialogScripts();
    k.profile();
    Set(kProShowstats, 1);
    Set(kProTopfield1, 4);  // right:wrong
    Set(kProTopfield2, 0);
    std::u16string counts, said;
    const int hook = AutoHookDialog(-1, [&](HWND box) {
      if (AutoGetWindowText(box) == u"Session Statistics") {
        counts = TextOf(kTestIdStatus1);
        said = AutoGetWindowText(GetDlgItem(box, 0xFFFF));
      }
      PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    ASSERT_NE(Open(), nullptr);
    for (int steps = 0; test() && steps < 12; ++steps) {
      if (session()->state == kSessionQuestion) {
        k.answer();
        continue;
      }
      const std::vector<int> shown = ShownAnswerButtons();
      ASSERT_FALSE(shown.empty());
      TapButton(shown.front());  // Next
    }
    AutoUnhookDialog(hook);
    EXPECT_EQ(test(), nullptr) << "answered to the end";
    ASSERT_FALSE(said.empty()) << "the statistics came";
    EXPECT_EQ(counts, k.counts) << "the field behind the box";
    const std::u16string right = k.counts.substr(0, k.counts.find(u':'));
    EXPECT_NE(said.find(u"Correct: " + right + u" ("), std::u16string::npos) << "the box says as much";
    AutoResetDialogScripts();
  }
}

// A resumed session's end shows the hub over the main window from inside
// its last command; a session started there, ended by the learner's "No"
// into its re-test, still takes the close action: nothing of the first
// session's end stays with the second.
TEST_F(TestWindowEventsTest, TheCloseActionWorksInASessionStartedAfterAResumedOnesEnd) {
  FlashScreens.showHubOverMainWindow = ShowFlashHubOverMain;
  const std::u16string save = u"Would you like to save this flashcard session to resume later?";
  const std::u16string retest =
      u"Flashcard session complete; you will now be re-tested on all of the cards which you answered incorrectly.";
  DeleteSavedFlashSession();
  Profile(kTestSelfScored, {cat_.a});
  Set(kProSavesessionprompttype, 0);
  ASSERT_NE(Open(), nullptr);
  Answer(true);
  AutoExpectMessageBox(save, u"Save Session?", IDYES);
  TapButton(CloseSlot());
  ASSERT_NE(HasSavedFlashSession(), 0);
  SetPref(kPrefNoResumeOffer, 0);
  AutoExpectMessageBox(u"Would you like to resume (Yes) or delete (No) the previously-saved flashcard session?",
                       u"Saved Session", IDYES);
  OpenFlashcards();
  ASSERT_NE(AppTestWindow, nullptr);
  ASSERT_EQ(TestWindowOpenedFromMain, 1);
  Set(kProCardrepeatincorrect, 1);  // for the next session
  bool retestShown = false, endedByClose = false;
  std::u16string retestCounter;
  InNextHub({
      [&] {
        ASSERT_NE(StartFromHub(), nullptr);
        Answer(false);
        AutoExpectMessageBox(save, u"Save Session?", IDNO);
        AutoExpectMessageBox(retest, u"Session Complete", IDOK);
        TapButton(CloseSlot());
        ASSERT_NE(session(), nullptr);
        retestShown = session()->retestPass == 1;
        retestCounter = TextOf(kTestIdCounter);
        EXPECT_EQ(CurrentTestSessionEnd().commandDepth, 0);
      },
      [&] {
        AutoExpectMessageBox(save, u"Save Session?", IDNO);
        TapButton(CloseSlot());
        endedByClose = AppTestWindow == nullptr;
      },
  });
  // The resumed session's close: No, and the hub over the main window.
  AutoExpectMessageBox(save, u"Save Session?", IDNO);
  TapButton(CloseSlot());
  Pump();
  EXPECT_TRUE(retestShown);
  EXPECT_EQ(retestCounter, u"1/1");
  EXPECT_TRUE(endedByClose) << "the close action did nothing in the re-test";
  EXPECT_EQ(AppTestWindow, nullptr);
  EXPECT_EQ(FlashHubWindow, nullptr);
  EXPECT_TRUE(AutoScriptFailures().empty());
  EXPECT_EQ(CurrentTestSessionEnd().commandDepth, 0);
  DeleteSavedFlashSession();
}

// Word 31: Yes goes on, No ends (28 with 0), Cancel turns scoring off (31)
// and goes on.
TEST_F(TestWindowEventsTest, TheNoMoreDueCardsQuestion) {
  const std::u16string text =
      u"No more cards are due for review right now. Would you like to:\n- continue reviewing cards that aren't due "
      u"yet (Yes)\n- stop reviewing (No)\n- review those not-due-yet cards without extending their due dates "
      u"(Cancel)?";
  for (int answer : {IDYES, IDNO, IDCANCEL}) {
    Reviewed(cards_.zhong, 100, 10);        // due
    Reviewed(cards_.zhongguoren, 9000, 0);  // not due
    ASSERT_EQ(ResetProfileToPreset(store(), GetCurrentProfileId(store()), 1), 0);
    Profile(kTestSelfScored, {cat_.c});
    Set(kProCardselection, kSelectRepetitionSpaced);
    AutoExpectMessageBox(text, u"Session Complete", answer);
    ASSERT_NE(Open(), nullptr);
    ASSERT_EQ(session()->currentCard, cards_.zhong);
    Answer(true);
    if (answer == IDNO) {
      EXPECT_EQ(AppTestWindow, nullptr);
      continue;
    }
    ASSERT_NE(session(), nullptr) << answer;
    EXPECT_EQ(session()->currentCard, cards_.zhongguoren) << answer;
    EXPECT_EQ(session()->scoring.kind == kScoringNone, answer == IDCANCEL) << answer;
    CloseWindow();
  }
  EXPECT_TRUE(AutoScriptFailures().empty());
}

// Word 27 (the card-information button, action 25, or key action 18): the
// sheet of the shown card; a change it reports refreshes the definition.
TEST_F(TestWindowEventsTest, CardInformationOfTheShownCard) {
  Profile(kTestSelfScored, {cat_.a});
  ASSERT_NE(Open(), nullptr);
  int slot = 0;
  for (int i = 0; i < TestWindow.actionCount; ++i)
    if (TestWindow.actionRow[i] == kCmdCardInfo) slot = kTestIdFirstActionSlot + i;
  ASSERT_NE(slot, 0);
  TapButton(slot);
  EXPECT_EQ(cardInfoOf, cards_.ni);
  cardInfoOf = -1;
  cardInfoResult = 1;
  SendMessageW(Item(kTestIdDefinition), WM_SETTEXT, 1, reinterpret_cast<LPARAM>(u"stale"));
  KeyMap({'I', 18});
  Key('I');
  EXPECT_EQ(cardInfoOf, cards_.ni);
  EXPECT_EQ(TextOf(kTestIdDefinition), AtHeadSize(u"你")) << "refreshed after a change";
}

// Word 18: the choices' marks as colours: the wrong pick red (4), the
// right one green (3), the others emptied (0); before the check each is a
// plain choice (1).
TEST_F(TestWindowEventsTest, ChoiceMarks) {
  OneCharacterChoices({cat_.a, cat_.d}, 4);
  ASSERT_NE(Open(), nullptr);
  const auto* state = static_cast<ChoicesState*>(GetControlState(Item(kTestIdChoices), u"SorviChoicesInfo"));
  ASSERT_NE(state, nullptr);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(state->kinds[i], kChoiceActive);
  const int32_t right = session()->correctChoice, wrong = (right + 1) % 4;
  ControlNotify pick{};
  pick.payload.index = static_cast<uint32_t>(wrong);
  NotifyTest(kTestIdChoices, kChoicesChosenCode, &pick.header);
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(state->kinds[i], i == right ? kChoiceCorrect : i == wrong ? kChoiceWrong : kChoiceEmpty) << i;
  EXPECT_TRUE(Shown(kTestIdChoices)) << "the marked choices stay in view";
}

// Word 23: each syllable selector by its mark, right green, wrong red.
TEST_F(TestWindowEventsTest, SelectorMarks) {
  Profile(kTestFreeAnswer, {cat_.a});
  Set(kProSimpleFreeshow, 2);
  Set(kProSimpleFreeask, 2);
  // 你好: the second card of A in a two-syllable run.
  WordLength(2, 2);
  ASSERT_NE(Open(), nullptr);
  ASSERT_EQ(session()->currentCard, cards_.nihao);
  SendMessageW(Item(kTestIdFirstSyllable), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u"ni3"));
  SendMessageW(Item(kTestIdFirstSyllable + 1), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u"hao4"));
  TapButton(1152);  // check
  auto mode = [&](int id) {
    return static_cast<SelectorState*>(GetControlState(Item(id), u"SorviSelectorInfo"))->mode;
  };
  EXPECT_EQ(session()->state, kSessionAfterIncorrect);
  EXPECT_EQ(mode(kTestIdFirstSyllable), kSelectorGreen);
  EXPECT_EQ(mode(kTestIdFirstSyllable + 1), kSelectorRed);
}

// Word 28 plays the card's sound; with 29 what plays stops first; 28 alone
// while a sound plays does nothing.
TEST_F(TestWindowEventsTest, TheCardsSound) {
  Profile(kTestSelfScored, {cat_.a});
  ASSERT_NE(Open(), nullptr);
  SetWaveDeviceKind(WAVE_DEVICE_NULL);
  SetNullWaveConsumption(WAVE_NULL_STEPPED);
  ClearNullWaveRecord();
  SessionEventRecord play{};
  play.session = session();
  play.words[kEventPlayAudio] = 1;
  auto count = [](const char* call) {
    int n = 0;
    for (const std::string& c : GetNullWaveRecord().calls) n += c == call;
    return n;
  };
  auto waitFor = [&](auto done) {
    for (int i = 0; i < 2000 && !done(); ++i) {
      EngineLockReleaser idle;
      Sleep(0);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
  };
  TestWindowSessionEvent(&play, nullptr, 1);
  ASSERT_TRUE(waitFor([&] { return count("open") == 1; })) << "the card's clip plays";
  EXPECT_EQ(AppContextPointer->audioBusy.load(), 1);
  TestWindowSessionEvent(&play, nullptr, 1);
  EXPECT_EQ(count("open"), 1) << "28 alone while a clip plays";
  play.words[kEventStopAudio] = 1;
  TestWindowSessionEvent(&play, nullptr, 1);
  ASSERT_TRUE(waitFor([&] { return count("open") == 2; })) << "stopped, then played again";
  EXPECT_GE(count("reset"), 1);
  // Played to the end.
  ASSERT_TRUE(waitFor([] {
    StepNullWaveDevice(1 << 16);
    return AppContextPointer->audioBusy.load() == 0;
  }));
  EXPECT_FALSE(GetNullWaveRecord().pcm.empty());
}

}  // namespace
