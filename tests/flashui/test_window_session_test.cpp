// Whole sessions in the test window: three Multiple-choice cards answered
// with the pen leave the score rows a hand computation gives, and deleting
// the last card ends the session inside the command.
#include "platform/dialog.h"
#include "platform/dialog_automation.h"
#include "tests/flashui/flash_window_fixture.h"
#include "toolkit/control_choices.h"

namespace {

using flashfix::FlashWindowTest;

class TestWindowSessionTest : public FlashWindowTest {
 protected:
  // A pen tap on choice `index` of the choices control.
  void PickChoice(int32_t index) {
    Advance(kTestDebounceMs + 1);
    HWND choices = Item(kTestIdChoices);
    const auto* s = static_cast<const ChoicesState*>(GetControlState(choices, u"SorviChoicesInfo"));
    ASSERT_NE(s, nullptr);
    ASSERT_GT(s->rowPitch, 0);
    ASSERT_TRUE(AutoTapWindow(choices, s->rect.x + s->rect.width / 2, s->rect.y + index * s->rowPitch + s->rowPitch / 2));
    Pump();
  }
};

// Manual scoring, so that the rows follow by hand: a right answer adds 50
// points, a wrong one takes 25.
TEST_F(TestWindowSessionTest, ThreeChoicesAnsweredWithThePen) {
  OneCharacterChoices({cat_.a}, 3);
  Set(kProScoretype, kScoringManual);
  Set(kProScoreincrease, 1);
  Set(kProScoreincreaseamt, 50);
  Set(kProScoreincreaseamttarget, 0);
  Set(kProScoreincreaseamttype, 0);
  Set(kProScoreincreasecount, 1);
  Set(kProScoreincreasemode, 0);
  Set(kProScoredecrease, 1);
  Set(kProScoredecreaseamt, 25);
  Set(kProScoredecreaseamttarget, 0);
  Set(kProScoredecreaseamttype, 0);
  Set(kProScoredecreasecount, 1);
  Set(kProScoredecreasemode, 0);
  Set(kProScoreonceaday, 0);
  ASSERT_NE(Open(), nullptr);
  // 你 (150) right, 好 (300) wrong, 中 (100) right.
  const struct {
    int32_t card;
    bool right;
    int32_t score;
    uint8_t grade;
  } answers[] = {{cards_.ni, true, 200, 6}, {cards_.hao, false, 275, 2}, {cards_.zhong, true, 150, 6}};
  for (const auto& a : answers) {
    ASSERT_NE(session(), nullptr);
    ASSERT_EQ(session()->currentCard, a.card);
    const int32_t right = session()->correctChoice;
    PickChoice(a.right ? right : (right + 1) % 3);
    ASSERT_EQ(session()->state, a.right ? kSessionAfterCorrect : kSessionAfterIncorrect);
    TapButton(1152);  // next: the grade is scored
  }
  EXPECT_EQ(AppTestWindow, nullptr) << "the last card answered ends the session";
  for (const auto& a : answers) {
    const CardScoreRecord r = ScoreRow(a.card);
    EXPECT_EQ(r.score, a.score) << a.card;
    EXPECT_EQ(r.history[0], a.grade) << a.card;
    EXPECT_EQ(r.correct, a.right ? 1 : 0) << a.card;
    EXPECT_EQ(r.incorrect, a.right ? 0 : 1) << a.card;
  }
}

// Deleting the only card left ends the session inside the command.
TEST_F(TestWindowSessionTest, DeletingTheLastCardEndsTheSession) {
  Profile(kTestSelfScored, {cat_.c});
  WordLength(1, 1);  // 中 alone
  Set(kProButtondelete, 1);
  ASSERT_NE(Open(), nullptr);
  ASSERT_EQ(session()->currentCard, cards_.zhong);
  int slot = 0;
  for (int i = 0; i < TestWindow.actionCount; ++i)
    if (TestWindow.actionRow[i] == kCmdDeleteCard) slot = kTestIdFirstActionSlot + i;
  ASSERT_NE(slot, 0);
  SetPref(kPrefAskBeforeCardDelete, 1);
  AutoExpectMessageBox(u"Are you sure you want to permanently delete this card?", u"Delete Card?", IDYES);
  TapButton(slot);
  EXPECT_EQ(AppTestWindow, nullptr);
  EXPECT_EQ(CurrentFlashSession, nullptr);
  EXPECT_FALSE(CardExists(cards_.zhong));
  EXPECT_TRUE(AutoScriptFailures().empty());
}

}  // namespace
