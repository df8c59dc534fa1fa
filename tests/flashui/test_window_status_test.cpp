// What the test window says of the session, as the learner reaches it:
// Session Statistics after Undo, the category button of a deleted
// category, and the labels the status fields show under the boxes and
// after a browsed card is deleted.
#include <string>
#include <vector>

#include "engine/preferences.h"
#include "flash/card_assignments.h"
#include "flash/session_queries.h"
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

// A browsed card deleted: the history goes on to the card asked before it,
// labelled with its own number, and passes over the deleted one after.
TEST_F(TestWindowStatusTest, AfterABrowsedCardIsDeletedEachCardKeepsItsNumber) {
  Profile(kTestSelfScored, {cat_.a});  // six cards
  Set(kProButtonback, 1);
  Set(kProButtondelete, 1);
  SetPref(kPrefAskBeforeCardDelete, 0);
  ASSERT_NE(Open(), nullptr);
  Answer(true);   // 你, 1/6
  Answer(false);  // 好, 2/6
  ASSERT_EQ(TextOf(kTestIdCounter), u"3/6");
  PenTapButton(ActionSlotFor(kCmdBack));
  ASSERT_EQ(GetSessionCurrentCardId(session()), cards_.hao);
  ASSERT_EQ(TextOf(kTestIdCounter), u"2/6");
  PenTapButton(ActionSlotFor(kCmdDeleteCard));
  EXPECT_FALSE(CardExists(cards_.hao));
  EXPECT_EQ(GetSessionCurrentCardId(session()), cards_.ni);
  EXPECT_EQ(TextOf(kTestIdCounter), u"1/6") << "the first card";
  PenTapButton(AnswerButtonFor(kCmdForward));
  EXPECT_EQ(session()->state, kSessionQuestion);
  EXPECT_EQ(TextOf(kTestIdCounter), u"3/6");
  PenTapButton(ActionSlotFor(kCmdBack));
  EXPECT_EQ(GetSessionCurrentCardId(session()), cards_.ni) << "the deleted card is passed over";
  EXPECT_EQ(TextOf(kTestIdCounter), u"1/6");
}

}  // namespace
