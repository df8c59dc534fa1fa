// What the test window says of the session, as the learner reaches it:
// Session Statistics after Undo, the category button of a deleted
// category, the labels the status fields show under the boxes, and the
// counter after a card is deleted, by every road back to it.
#include <ostream>
#include <string>
#include <vector>

#include "engine/preferences.h"
#include "flash/card_assignments.h"
#include "flash/session_file.h"
#include "flash/session_queries.h"
#include "flashui/flash_hub.h"
#include "platform/dialog_automation.h"
#include "tests/flashui/flash_window_fixture.h"

namespace {

using flashfix::FlashWindowTest;

class TestWindowStatusTest : public FlashWindowTest {
 protected:
  // Self-scored: revealed, then right or wrong, with the pen.
  void Answer(bool right) {
    PenTapButton(AnswerButtonFor(kCmdReveal));
    PenTapButton(AnswerButtonFor(right ? kCmdCorrect : kCmdIncorrect));
  }
  std::vector<int32_t> CategoriesOf(int32_t card) {
    int32_t* ids = nullptr;
    int32_t count = 0;
    EXPECT_EQ(GetCardCategoryIds(store(), card, &ids, &count), 0);
    std::vector<int32_t> out(ids, ids + count);
    if (ids) LocalFree(ids);
    return out;
  }
};

// Four answers, three of them undone from the history: the statistics
// average the one answer still counted (你, score 150), not four answers'
// scores over one.
TEST_F(TestWindowStatusTest, SessionStatisticsAfterUndoAverageTheAnswersCounted) {
  Profile(kTestSelfScored, {cat_.a});  // 你 150, 好 300, 中 100, 你好 new, ...
  Set(kProShowstats, 1);
  Set(kProButtonback, 1);
  ASSERT_NE(Open(), nullptr);
  for (int i = 0; i < 4; ++i) Answer(true);
  ASSERT_EQ(session()->correctAnswers, 4);
  PenTapButton(ActionSlotFor(kCmdBack));
  for (int i = 0; i < 3; ++i) {
    ASSERT_NE(AnswerButtonFor(kCmdUndo), 0) << "undo " << i;
    PenTapButton(AnswerButtonFor(kCmdUndo));
    PenTapButton(AnswerButtonFor(kCmdBack));
  }
  PenTapButton(AnswerButtonFor(kCmdReturn));
  std::u16string said;
  const int hook = AutoHookDialog(-1, [&](HWND box) {
    if (AutoGetWindowText(box) == u"Session Statistics") said = AutoGetWindowText(GetDlgItem(box, 0xFFFF));
    PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  });
  PenTapButton(ActionSlotFor(kCmdEnd));
  AutoUnhookDialog(hook);
  AutoResetDialogScripts();  // the boxes were this test's to answer
  EXPECT_EQ(test(), nullptr);
  EXPECT_EQ(said.substr(0, said.find(u"\nElapsed")),
            u"Session Statistics:\nCorrect: 1 (100%)\nIncorrect: 0 (0%)\nAverage Score: 150");
}

// The category button names a category deleted since: a tap files the
// card nowhere and its picture stays; the same button on a live category
// files and unfiles the card.
TEST_F(TestWindowStatusTest, TheCategoryButtonOfADeletedCategoryDoesNothing) {
  const int32_t wide = Category(u"Wide", kCategoryRoot);
  Profile(kTestSelfScored, {cat_.a});
  Set(kProButtoncat, 1);
  Set(kProButtonwhichcat, wide);
  ASSERT_EQ(DeleteCategory(store(), wide), 0);
  ASSERT_NE(Open(), nullptr);
  const int32_t card = session()->currentCard;
  const std::vector<int32_t> before = CategoriesOf(card);
  const int slot = ActionSlotFor(kCmdCategory);
  ASSERT_NE(slot, 0) << "the button is there";
  const int32_t picture = ImageOf(slot);
  PenTapButton(slot);
  EXPECT_EQ(CountCategoryCards(store(), wide), 0) << "no card filed under the deleted category";
  EXPECT_EQ(CategoriesOf(card), before);
  EXPECT_EQ(ImageOf(slot), picture);
  CloseWindow();

  // A live category: filed, then unfiled.
  const int32_t narrow = Category(u"Narrow", kCategoryRoot);
  Set(kProButtonwhichcat, narrow);
  ASSERT_NE(Open(), nullptr);
  PenTapButton(ActionSlotFor(kCmdCategory));
  EXPECT_EQ(CountCategoryCards(store(), narrow), 1);
  EXPECT_NE(ImageOf(ActionSlotFor(kCmdCategory)), picture);
  PenTapButton(ActionSlotFor(kCmdCategory));
  EXPECT_EQ(CountCategoryCards(store(), narrow), 0);
}

// Under "No more cards are due" the card field describes the card still on
// the screen, the one just answered: its due time, not "New".
TEST_F(TestWindowStatusTest, UnderNoMoreDueTheCardFieldsDescribeTheCardAnswered) {
  Reviewed(cards_.hao, 100, 10);  // due
  Reviewed(cards_.zhong, 100, 12);
  Reviewed(cards_.zhongguo, 9000, 0);  // not due
  Reviewed(cards_.zhongguoren, 9000, 0);
  ASSERT_EQ(ResetProfileToPreset(store(), GetCurrentProfileId(store()), 1), 0);
  Profile(kTestSelfScored, {cat_.b});  // 好, 中, 中国, 中国人
  Set(kProCardselection, kSelectRepetitionSpaced);
  Set(kProTopfield2, 11);  // the card's due time
  std::u16string shown, expected;
  int asked = 0;
  const int hook = AutoHookDialog(-1, [&](HWND box) {
    if (AutoGetWindowText(box) == u"Session Complete") {
      ++asked;
      shown = TextOf(kTestIdStatus2);
      const int32_t answered = static_cast<int32_t>(session()->order[0] & kOrderCardMask);
      const CardScoreRecord r = ScoreRow(answered);
      WCHAR label[32] = {};
      FormatDueLabel(true, r.lastReviewedTime, r.score, session()->scoring.dayType, session()->scoring.pointsPerDay,
                     session()->referenceTime, label, 32);
      expected = reinterpret_cast<const char16_t*>(label);
    }
    PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDNO, BN_CLICKED), 0);
  });
  ASSERT_NE(Open(), nullptr);
  for (int i = 0; i < 2 && test(); ++i) Answer(true);
  Pump();
  AutoUnhookDialog(hook);
  AutoResetDialogScripts();  // the boxes were this test's to answer
  ASSERT_EQ(asked, 1);
  EXPECT_NE(shown, u"New");
  EXPECT_EQ(shown, expected);
}

// Behind Session Statistics after the re-test was declined, the fields
// read what the last card left: its counter, not the re-test's "0/2".
TEST_F(TestWindowStatusTest, BehindTheStatisticsOfADeclinedRetestTheLastCardsFieldsStay) {
  Profile(kTestSelfScored, {cat_.c});  // 中, 中国人
  Set(kProCardrepeatincorrect, 1);
  Set(kProShowstats, 1);
  Set(kProTopfield1, 4);   // right:wrong
  Set(kProTopfield2, 7);   // the card's score
  std::vector<std::u16string> underRetest, underStatistics;
  const int hook = AutoHookDialog(-1, [&](HWND box) {
    const std::u16string caption = AutoGetWindowText(box);
    std::vector<std::u16string>& into = caption == u"Session Statistics" ? underStatistics : underRetest;
    into = {TextOf(kTestIdCounter), TextOf(kTestIdStatus1), TextOf(kTestIdStatus2)};
    PostMessageW(box, WM_COMMAND, MAKEWPARAM(caption == u"Session Complete" ? IDCANCEL : IDOK, BN_CLICKED), 0);
  });
  ASSERT_NE(Open(), nullptr);
  Answer(false);
  Answer(false);
  Pump();
  AutoUnhookDialog(hook);
  AutoResetDialogScripts();  // the boxes were this test's to answer
  EXPECT_EQ(test(), nullptr) << "declined, the session ended";
  ASSERT_EQ(underRetest.size(), 3u);
  EXPECT_EQ(underRetest[0], u"2/2");
  EXPECT_EQ(underRetest[1], u"0:2");
  EXPECT_EQ(underStatistics, underRetest);
}

// ---- The counter after a card is deleted ----

const std::u16string kRetestText =
    u"Flashcard session complete; you will now be re-tested on all of the cards which you answered incorrectly.";
const std::u16string kOutOfDueText =
    u"No more cards are due for review right now. Would you like to:\n- continue reviewing cards that aren't due "
    u"yet (Yes)\n- stop reviewing (No)\n- review those not-due-yet cards without extending their due dates "
    u"(Cancel)?";

// What the learner does, each followed by the counter it leaves.
enum class Do {
  kRight,             // revealed, then ✔
  kWrong,             // revealed, then ✘
  kRightIntoRetest,   // ✔ on the last card: the re-test is announced, OK
  kRightPastDue,      // ✔ on the last due card: "No more cards are due", Yes
  kRightToTheEnd,     // ✔ on the last card: the session ends
  kBack,              // ← on the action row
  kForward,           // → among the answer buttons
  kUndo,              // Undo among the answer buttons
  kDelete,            // Delete Card on the action row (asked nothing)
  kSaveAndResume,     // ✖ saves; resumed over the main window
};
struct Then {
  Do step;
  const char16_t* counter;
};
struct CounterCase {
  const char* name;
  bool spaced;   // 好 and 中 due, 中国 and 中国人 not; else card order
  bool retest;   // the cards answered wrong are asked again
  const char16_t* first;
  std::vector<Then> steps;
};

void PrintTo(const CounterCase& c, std::ostream* out) { *out << c.name; }

class CounterAfterDeleteTest : public FlashWindowTest, public ::testing::WithParamInterface<CounterCase> {
 protected:
  void TearDown() override {
    DeleteSavedFlashSession();
    FlashWindowTest::TearDown();
  }
  void Answer(bool right) {
    PenTapButton(AnswerButtonFor(kCmdReveal));
    PenTapButton(AnswerButtonFor(right ? kCmdCorrect : kCmdIncorrect));
  }
  void Tap(int id) {
    ASSERT_NE(id, 0) << "the button is there";
    PenTapButton(id);
  }
  void Take(Do step) {
    switch (step) {
      case Do::kRight:
      case Do::kRightToTheEnd:
        return Answer(true);
      case Do::kWrong:
        return Answer(false);
      case Do::kRightIntoRetest:
        AutoExpectMessageBox(kRetestText, u"Session Complete", IDOK);
        return Answer(true);
      case Do::kRightPastDue:
        AutoExpectMessageBox(kOutOfDueText, u"Session Complete", IDYES);
        return Answer(true);
      case Do::kBack:
        return Tap(ActionSlotFor(kCmdBack));
      case Do::kForward:
        return Tap(AnswerButtonFor(kCmdForward));
      case Do::kUndo:
        return Tap(AnswerButtonFor(kCmdUndo));
      case Do::kDelete:
        return Tap(ActionSlotFor(kCmdDeleteCard));
      case Do::kSaveAndResume:
        Tap(ActionSlotFor(kCmdEnd));
        ASSERT_EQ(test(), nullptr);
        ASSERT_TRUE(HasSavedFlashSession());
        ASSERT_EQ(ResumeIntoTestWindow(main_, true), kResumeOpened);
        Pump();
        return;
    }
  }
};

// Fault: after a card was deleted from a session the counter's total
// stayed at the cards the session was built with ("1/8" in a session now
// of 7): the session went on to its end a card short of it. Now a deleted
// card leaves the question index and the cards to ask alike: the total is
// the cards the session holds, each card still asked is numbered among
// them, the removed card's entry is passed over by browsing, and the
// counter stays right after Undo, across a save and a resume, in the
// re-test pass and among the due cards, to the session's last card.
TEST_P(CounterAfterDeleteTest, TheCounterCountsTheCardsTheSessionHolds) {
  const CounterCase& c = GetParam();
  if (c.spaced) {
    Reviewed(cards_.hao, 100, 10);  // due
    Reviewed(cards_.zhong, 100, 12);
    Reviewed(cards_.zhongguo, 9000, 0);  // not due
    Reviewed(cards_.zhongguoren, 9000, 0);
    ASSERT_EQ(ResetProfileToPreset(store(), GetCurrentProfileId(store()), 1), 0);
  }
  Profile(kTestSelfScored, {c.spaced ? cat_.b : cat_.a});
  if (c.spaced) Set(kProCardselection, kSelectRepetitionSpaced);
  Set(kProCardrepeatincorrect, c.retest ? 1 : 0);
  Set(kProSavesessionprompttype, 1);  // the close saves
  Set(kProButtonback, 1);
  Set(kProButtonundo, 1);
  Set(kProButtondelete, 1);
  SetPref(kPrefAskBeforeCardDelete, 0);
  ASSERT_NE(Open(), nullptr);
  ASSERT_EQ(TextOf(kTestIdCounter), c.first);
  for (size_t i = 0; i < c.steps.size(); ++i) {
    SCOPED_TRACE("step " + std::to_string(i + 1));
    ASSERT_NE(test(), nullptr);
    Take(c.steps[i].step);
    if (HasFatalFailure()) return;
    EXPECT_TRUE(AutoScriptFailures().empty());
    if (c.steps[i].step == Do::kRightToTheEnd) {
      EXPECT_EQ(test(), nullptr) << "the session ends on the card its counter called the last";
      break;
    }
    ASSERT_NE(session(), nullptr);
    EXPECT_EQ(TextOf(kTestIdCounter), c.steps[i].counter);
  }
  EXPECT_EQ(test(), nullptr) << "the session ended where its counter said";
}

INSTANTIATE_TEST_SUITE_P(
    Roads, CounterAfterDeleteTest,
    ::testing::Values(
        // Over A in card order: 你, 好, 中, 你好, 中国, 中国人.
        CounterCase{"TheCardShown", false, false, u"1/6",
                    {{Do::kRight, u"2/6"},
                     {Do::kDelete, u"2/5"},  // 好 gone, 中 in its place
                     {Do::kBack, u"1/5"},
                     {Do::kForward, u"2/5"},
                     {Do::kRight, u"3/5"},
                     {Do::kRight, u"4/5"},
                     {Do::kRight, u"5/5"},
                     {Do::kRightToTheEnd, nullptr}}},
        CounterCase{"ABrowsedCardThenUndo", false, false, u"1/6",
                    {{Do::kRight, u"2/6"},
                     {Do::kWrong, u"3/6"},
                     {Do::kBack, u"2/6"},
                     {Do::kBack, u"1/6"},
                     {Do::kForward, u"2/6"},
                     {Do::kDelete, u"1/5"},  // 好 gone: the card before it
                     {Do::kUndo, u"1/5"},
                     {Do::kForward, u"2/5"},  // past 好's entry to 中
                     {Do::kBack, u"1/5"},
                     {Do::kForward, u"2/5"},
                     {Do::kRight, u"3/5"},
                     {Do::kRight, u"4/5"},
                     {Do::kRight, u"5/5"},
                     {Do::kRightToTheEnd, nullptr}}},
        CounterCase{"SavedAndResumed", false, false, u"1/6",
                    {{Do::kRight, u"2/6"},
                     {Do::kRight, u"3/6"},
                     {Do::kDelete, u"3/5"},  // 中 gone, 你好 in its place
                     {Do::kSaveAndResume, u"3/5"},
                     {Do::kBack, u"2/5"},
                     {Do::kBack, u"1/5"},
                     {Do::kForward, u"2/5"},
                     {Do::kForward, u"3/5"},
                     {Do::kRight, u"4/5"},
                     {Do::kRight, u"5/5"},
                     {Do::kRightToTheEnd, nullptr}}},
        CounterCase{"TheRetestPass", false, true, u"1/6",
                    {{Do::kWrong, u"2/6"},
                     {Do::kWrong, u"3/6"},
                     {Do::kWrong, u"4/6"},
                     {Do::kBack, u"3/6"},
                     {Do::kBack, u"2/6"},
                     {Do::kBack, u"1/6"},
                     {Do::kDelete, u"3/5"},  // 你 gone, browsing ends on 你好
                     {Do::kRight, u"4/5"},
                     {Do::kRight, u"5/5"},
                     {Do::kRightIntoRetest, u"1/2"},  // 好 and 中 again, not 你
                     {Do::kDelete, u"1/1"},
                     {Do::kRightToTheEnd, nullptr}}},
        CounterCase{"AmongTheDueCards", true, false, u"1/2",
                    {{Do::kDelete, u"1/1"},
                     {Do::kRightPastDue, u"2/3"},
                     {Do::kRight, u"3/3"},
                     {Do::kRightToTheEnd, nullptr}}}),
    [](const ::testing::TestParamInfo<CounterCase>& info) { return std::string(info.param.name); });

}  // namespace
