// The test window when the store will not give a card or take a change:
// another program holding the flashcard file past the wait (its exclusive
// lock refuses reads too), or a page of the file damaged behind the
// program's back. A card whose rows cannot be read is never shown, scored
// or undone as another; the learner stays on the card shown and is told
// once, by the file's cause; Undo and the score buttons say a refused
// write and change nothing.
#include <functional>
#include <string>
#include <vector>

#include "engine/preferences.h"
#include "engine/sql_db.h"
#include "engine/sql_text.h"
#include "flash/card_scores.h"
#include "flash/chunked_array.h"
#include "flash/session_file.h"
#include "flash/store_schema.h"
#include "platform/device_paths.h"
#include "platform/dialog_automation.h"
#include "platform/menu_automation.h"
#include "tests/flashui/flash_window_fixture.h"
#include "tests/flashui/refused_writes.h"
#include "tests/flashui/store_rows.h"
#include "tests/support/damaged_page.h"

namespace {

using flashfix::FlashWindowTest;

constexpr char16_t kHeld[] = u"Sorry, the flashcard file is in use by another program.";
constexpr char16_t kAnswerNotSaved[] =
    u"This answer could not be saved to the flashcard database; the answers after it are kept once the file is free.";
constexpr char16_t kScoresNotSaved[] =
    u"Your answers could not be saved to the flashcard database, so the results of this session are not being "
    u"kept. You can go on with the session; check that the database can be written to.";

class TestWindowStoreTest : public FlashWindowTest {
 protected:
  // Self-scored over A's six cards in card order (你, 好, 中, 你好, 中国,
  // 中国人), Back and Undo on the action row and the score button.
  void OpenOverA() {
    Profile(kTestSelfScored, {cat_.a});
    Set(kProButtonback, 1);
    Set(kProButtonundo, 1);
    Set(kProButtonscore, 1);
    ASSERT_NE(Open(), nullptr);
    ASSERT_EQ(session()->currentCard, cards_.ni);
  }
  int SlotOf(int32_t action) const {
    for (int i = 0; i < TestWindow.actionCount; ++i)
      if (TestWindow.actionRow[i] == action) return kTestIdFirstActionSlot + i;
    return 0;
  }
  // Revealed, then right: 1152, then 1150.
  void Reveal() { TapButton(1152); }
  void Right() { TapButton(1150); }
  std::u16string Damaged() { return StoreDamagedText(); }
  // What the window shows of its card: the counter and the card's text.
  std::u16string Shown() { return TextOf(kTestIdCounter) + u"|" + TextOf(kTestIdDefinition); }
  // A score row of five right answers at 300.
  void Learned(int32_t card) {
    CardScoreRecord r{};
    InitCardScoreRecord(&r);
    r.score = 300;
    r.correct = 5;
    r.reviewed = 5;
    for (int i = 0; i < 5; ++i) r.history[i] = 5;
    ASSERT_EQ(WriteCardScore(store(), scorefile(), card, &r), 0);
  }
  // Over A, the first card answered right and the second's answer
  // revealed; *shown gets what the window shows of it.
  void OnTheSecondCardRevealed(std::u16string* shown) {
    ASSERT_NO_FATAL_FAILURE(OpenOverA());
    Reveal();
    Right();
    ASSERT_NE(session(), nullptr);
    ASSERT_EQ(session()->currentCard, cards_.hao);
    Reveal();
    *shown = Shown();
  }
  void DamagedPageUnderTheSecondCard(bool scores);
};

// Fault: under another program's exclusive lock the next question showed
// the card before's text as a new card, its ✔ scored that card unseen,
// and its undo record was a new card's, which Undo wrote over the card's
// real row. Now the learner stays on the card read, told once that the
// file is in use, and goes on once the lock has gone: the card comes with
// its own text, and Undo puts back its real row.
TEST_F(TestWindowStoreTest, AnotherProgramsLockKeepsTheLearnerOnTheCardRead) {
  Learned(cards_.zhong);  // the third card: 300, five right
  std::u16string second;
  ASSERT_NO_FATAL_FAILURE(OnTheSecondCardRevealed(&second));
  ASSERT_NE(second.find(u"好"), std::u16string::npos);
  {
    flashfix::HeldByAnotherProgram other(store(), "BEGIN EXCLUSIVE");
    // ✔: the answer cannot be kept; said with its cause, and the learner
    // stays on the card.
    AutoExpectMessageBox(std::u16string(kHeld) + u" " + kAnswerNotSaved, u"Results Not Saved", IDOK);
    Right();
    ASSERT_NE(session(), nullptr);
    EXPECT_EQ(session()->currentCard, cards_.hao);
    EXPECT_EQ(Shown(), second);
    // ✔ again: the next card cannot be read; nothing else is shown.
    AutoExpectMessageBox(std::u16string(kHeld) + u" The next flashcard could not be read.", u"Read Failed", IDOK);
    Right();
    ASSERT_NE(session(), nullptr);
    EXPECT_EQ(session()->currentCard, cards_.hao);
    EXPECT_EQ(Shown(), second) << "the card read stays, as it was";
    EXPECT_EQ(session()->questionIndex, 1);
    EXPECT_EQ(session()->correctAnswers, 2) << "each answer counted once";
  }
  EXPECT_TRUE(AutoScriptFailures().empty());
  EXPECT_EQ(AutoMessageBoxLog().size(), 2u) << "one box each time";
  // The lock gone, ✔ goes on: the third card, with its own text.
  Right();
  ASSERT_NE(session(), nullptr);
  ASSERT_EQ(session()->currentCard, cards_.zhong);
  EXPECT_EQ(TextOf(kTestIdCounter).substr(0, 2), u"3/");
  EXPECT_EQ(TextOf(kTestIdDefinition).find(u"好"), std::u16string::npos);
  EXPECT_EQ(ScoreRow(cards_.zhong).score, 300) << "not scored unseen";
  // Answered, then ← and Undo: its row as it was before the answer.
  Reveal();
  Right();
  ASSERT_NE(session(), nullptr);
  ASSERT_EQ(session()->currentCard, cards_.nihao);
  EXPECT_EQ(ScoreRow(cards_.zhong).correct, 6);
  TapButton(SlotOf(kCmdBack));
  ASSERT_NE(session(), nullptr);
  ASSERT_EQ(session()->state, kSessionBrowsing);
  TapButton(1147);  // Undo
  const CardScoreRecord undone = ScoreRow(cards_.zhong);
  EXPECT_EQ(undone.score, 300);
  EXPECT_EQ(undone.correct, 5);
  EXPECT_EQ(undone.reviewed, 5);
  EXPECT_TRUE(AutoScriptFailures().empty());
}

// A page of the cards table, or of the score table, zeroed with the
// second card's answer revealed; then ✔ twice.
void TestWindowStoreTest::DamagedPageUnderTheSecondCard(bool scores) {
  std::u16string second;
  ASSERT_NO_FATAL_FAILURE(OnTheSecondCardRevealed(&second));
  const CardScoreRecord third = ScoreRow(cards_.zhong);
  char table[kFlashScoresTableMax];
  FlashScoresTableName(scorefile(), table);
  ASSERT_TRUE(ZeroTablePage(StoreHostPath(), scores ? table : kFlashCardsTable));
  const std::u16string unread = Damaged() + u" The next flashcard could not be read.";
  if (scores) AutoExpectMessageBox(Damaged() + u" " + kScoresNotSaved, u"Results Not Saved", IDOK);
  else
    AutoExpectMessageBox(unread, u"Read Failed", IDOK);
  Right();
  ASSERT_NE(session(), nullptr);
  EXPECT_EQ(session()->currentCard, cards_.hao);
  EXPECT_EQ(Shown(), second);
  AutoExpectMessageBox(unread, u"Read Failed", IDOK);
  Right();
  ASSERT_NE(session(), nullptr);
  EXPECT_EQ(session()->currentCard, cards_.hao);
  EXPECT_EQ(Shown(), second) << "nothing shown as the next card";
  EXPECT_EQ(session()->correctAnswers, 2) << "each answer counted once";
  EXPECT_TRUE(AutoScriptFailures().empty());
  EXPECT_EQ(AutoMessageBoxLog().size(), 2u) << "one box each time";
  if (!scores) {
    const CardScoreRecord now = ScoreRow(cards_.zhong);
    EXPECT_EQ(now.reviewed, third.reviewed) << "no row of a card never shown written";
    EXPECT_EQ(now.score, third.score);
  }
}

// Fault: with a page of the cards table zeroed behind the program's back,
// each ✔ showed the card before again as the next, counted it and wrote
// the score rows of cards never shown, without a word. Now the damaged
// file is named as start-up names it, and nothing past the card read is
// shown or scored.
TEST_F(TestWindowStoreTest, ADamagedCardsPageKeepsTheLearnerOnTheCardRead) { DamagedPageUnderTheSecondCard(false); }

// A damaged score table: the answer cannot be kept (said once a session,
// the file named) nor the next card read.
TEST_F(TestWindowStoreTest, ADamagedScorePageKeepsTheLearnerOnTheCardRead) { DamagedPageUnderTheSecondCard(true); }

// Fault: Undo and the score buttons dropped their write's result: under
// another program's lock nothing changed and nothing was said, while the
// answer was marked overridden and Undo counted the answer off. Now each
// says the refused write and changes nothing; once the lock has gone they
// work. Browsing back under the lock shows no other card's text for the
// card that cannot be read.
TEST_F(TestWindowStoreTest, UndoAndTheScoreButtonsSayARefusedWrite) {
  ASSERT_NO_FATAL_FAILURE(OpenOverA());
  const CardScoreRecord before = ScoreRow(cards_.ni);
  Reveal();
  Right();
  ASSERT_NE(session(), nullptr);
  ASSERT_EQ(session()->currentCard, cards_.hao);
  const CardScoreRecord answered = ScoreRow(cards_.ni);
  ASSERT_NE(answered.correct, before.correct);
  {
    flashfix::HeldByAnotherProgram other(store(), "BEGIN EXCLUSIVE");
    // The score button: Halve.
    AutoExpectMessageBox(std::u16string(kHeld) + u" The card's score could not be changed.", u"Save Failed", IDOK);
    AutoMenuScriptChooseText(u"Halve");
    ControlNotify hold{};
    NotifyTest(SlotOf(kCmdScoreChange), kTapholdHoldCode, &hold.header);
    Pump();
    ASSERT_NE(session(), nullptr);
    EXPECT_EQ(session()->answerOverridden, 0) << "the answer's score stands";
    // ←: the first card cannot be read: shown empty, not as the second.
    AutoExpectMessageBox(std::u16string(kHeld) + u" This flashcard could not be read.", u"Read Failed", IDOK);
    TapButton(SlotOf(kCmdBack));
    ASSERT_NE(session(), nullptr);
    ASSERT_EQ(session()->state, kSessionBrowsing);
    EXPECT_EQ(TextOf(kTestIdDefinition), u"");
    // Undo: refused, nothing changes.
    AutoExpectMessageBox(std::u16string(kHeld) + u" The answer could not be undone.", u"Cannot Undo", IDOK);
    TapButton(1147);
    ASSERT_NE(session(), nullptr);
    EXPECT_EQ(session()->correctAnswers, 1);
    EXPECT_EQ(session()->undone[1], 0);
    EXPECT_EQ(TestWindow.answerActions[0], kCmdUndo) << "Undo is still offered";
  }
  EXPECT_TRUE(AutoScriptFailures().empty());
  EXPECT_EQ(AutoMessageBoxLog().size(), 3u);
  const CardScoreRecord held = ScoreRow(cards_.ni);
  EXPECT_EQ(held.score, answered.score);
  EXPECT_EQ(held.correct, answered.correct);
  // The lock gone: Undo puts the row back as it was before the answer.
  TapButton(1147);
  ASSERT_NE(session(), nullptr);
  EXPECT_EQ(session()->correctAnswers, 0);
  const CardScoreRecord undone = ScoreRow(cards_.ni);
  EXPECT_EQ(undone.score, before.score);
  EXPECT_EQ(undone.correct, before.correct);
}

// Fault: Delete Card under another program's lock took the card off the
// screen and out of the session while the file kept it, without a word.
// Now the delete is written first: refused, the card stays in the file, in
// the session and on screen, and the box says why; once the lock has gone
// Delete Card deletes it and the next card comes.
TEST_F(TestWindowStoreTest, DeleteCardUnderALockSaysSoAndKeepsTheCard) {
  Set(kProButtondelete, 1);
  ASSERT_NO_FATAL_FAILURE(OpenOverA());
  ASSERT_NE(SlotOf(kCmdDeleteCard), 0);
  ::SetPref(engine(), kPrefAskBeforeCardDelete, 1);
  const std::u16string shown = Shown();
  const int32_t listed = session()->cards->count;
  {
    flashfix::HeldByAnotherProgram other(store(), "BEGIN EXCLUSIVE");
    AutoExpectMessageBox(u"Are you sure you want to permanently delete this card?", u"Delete Card?", IDYES);
    AutoExpectMessageBox(std::u16string(kHeld) + u" The card could not be deleted.", u"Delete Failed", IDOK);
    TapButton(SlotOf(kCmdDeleteCard));
    ASSERT_NE(session(), nullptr);
    EXPECT_EQ(session()->currentCard, cards_.ni);
    EXPECT_EQ(session()->cards->count, listed);
    EXPECT_EQ(Shown(), shown);
  }
  EXPECT_TRUE(AutoScriptFailures().empty());
  EXPECT_EQ(AutoMessageBoxLog().size(), 2u) << "asked, then said once";
  EXPECT_TRUE(CardExists(cards_.ni));
  AutoExpectMessageBox(u"Are you sure you want to permanently delete this card?", u"Delete Card?", IDYES);
  TapButton(SlotOf(kCmdDeleteCard));
  EXPECT_TRUE(AutoScriptFailures().empty());
  EXPECT_FALSE(CardExists(cards_.ni));
  ASSERT_NE(session(), nullptr);
  EXPECT_EQ(session()->currentCard, cards_.hao);
}

// Fault: when the next card could not be read, the counts on screen stayed
// at those before the answer just given. A damaged cards page lets the
// answer's row be written and keeps the next card from being read: the
// counts now take the answer in.
TEST_F(TestWindowStoreTest, TheCountsTakeInTheAnswerWhenTheNextCardIsUnread) {
  Set(kProTopfield1, 4);  // right:wrong
  std::u16string second;
  ASSERT_NO_FATAL_FAILURE(OnTheSecondCardRevealed(&second));
  EXPECT_EQ(TextOf(kTestIdCounter + 1), u"1:0");
  ASSERT_TRUE(ZeroTablePage(StoreHostPath(), kFlashCardsTable));
  AutoExpectMessageBox(Damaged() + u" The next flashcard could not be read.", u"Read Failed", IDOK);
  Right();
  EXPECT_TRUE(AutoScriptFailures().empty());
  ASSERT_NE(session(), nullptr);
  EXPECT_EQ(session()->currentCard, cards_.hao);
  EXPECT_EQ(session()->correctAnswers, 2);
  EXPECT_EQ(TextOf(kTestIdCounter + 1), u"2:0");
}

// Fault: a typed answer checked under another program's exclusive lock
// was compared with nothing, the card's texts unread, and scored wrong.
// Now the answer is not checked: said, the question and the boxes stay,
// and the check once the lock has gone finds it right.
TEST_F(TestWindowStoreTest, AnAnswerIsNotCheckedAgainstTextsUnread) {
  Profile(kTestFreeAnswer, {cat_.c});  // 中国人 alone
  WordLength(3, 3);
  Set(kProSimpleFreeshow, 2);
  Set(kProSimpleFreeask, 2);
  ASSERT_NE(Open(), nullptr);
  ASSERT_EQ(session()->currentCard, cards_.zhongguoren);
  TypeKeys(u"zhong1guo2");
  {
    flashfix::HeldByAnotherProgram other(store(), "BEGIN EXCLUSIVE");
    AutoExpectMessageBox(std::u16string(kHeld) + u" This flashcard could not be read.", u"Read Failed", IDOK);
    TypeKeys(u"ren2");  // the last box filled: checked at once
    ASSERT_NE(session(), nullptr);
    EXPECT_EQ(session()->state, kSessionQuestion) << "not checked";
    EXPECT_EQ(session()->incorrectAnswers, 0);
    EXPECT_EQ(TextOf(kTestIdFirstSyllable + 2), u"ren2");
  }
  EXPECT_TRUE(AutoScriptFailures().empty());
  TapButton(1152);  // check
  ASSERT_NE(session(), nullptr);
  EXPECT_EQ(session()->state, kSessionAfterCorrect);
}

// The top fields show the card's score and its percent right. Each road
// taken while another program holds the file exclusively past the wait,
// from the first card (你: 250, three right and one wrong) revealed:
struct WithheldRoad {
  const char* what;
  // Before the lock: from 你 revealed to where the road starts.
  std::function<void()> ready;
  // Under the lock before the road, with the box it says.
  std::function<void()> before;
  const char16_t* beforeSaid;
  // The learner's tap, and the box it says.
  std::function<void()> tap;
  const char16_t* said;
  const char16_t* caption;
  // The fields keep what they showed before the lock (else they show
  // nothing: no value of a row unread).
  bool keeps;
};

// Fault: under another program's lock the top fields were refreshed from
// a score row the store would not give, and showed a new card's values
// ("100", "100%") as the card's; Card Info read them before its sheet read
// the card, and waited for the lock twice more than once. Now a value the
// store withheld is shown as nothing, a refusal is not waited for again in
// the same step (one wait each, by the store's count), and Card Info
// refused leaves the fields as they were, said once.
TEST_F(TestWindowStoreTest, ValuesTheStoreWithheldAreNotShownAsTheCards) {
  const auto right = [this] { Right(); };
  const WithheldRoad roads[] = {
      {"Card Info", nullptr, nullptr, nullptr, [this] { TapButton(ActionSlotFor(kCmdCardInfo)); },
       u"The flashcard could not be read.", u"Card Info", true},
      {"✔, the answer refused", nullptr, nullptr, nullptr, right, kAnswerNotSaved, u"Results Not Saved", false},
      {"✔ again, the next card unread", nullptr, right, kAnswerNotSaved, right,
       u"The next flashcard could not be read.", u"Read Failed", false},
      {"←, the card before unread",
       [this] {
         Right();
         Reveal();
       },
       nullptr, nullptr, [this] { TapButton(ActionSlotFor(kCmdBack)); }, u"This flashcard could not be read.",
       u"Read Failed", false},
  };
  for (const WithheldRoad& r : roads) {
    SCOPED_TRACE(r.what);
    CardScoreRecord ni{};
    InitCardScoreRecord(&ni);
    ni.score = 250;
    ni.correct = 3;
    ni.incorrect = 1;
    ni.reviewed = 4;
    ni.lastReviewedTime = ni.firstReviewedTime;
    ASSERT_EQ(WriteCardScore(store(), scorefile(), cards_.ni, &ni), 0);
    Set(kProTopfield1, 7);  // the card's score
    Set(kProTopfield2, 5);  // its percent right
    Set(kProButtoninfo, 1);
    ASSERT_NO_FATAL_FAILURE(OpenOverA());
    Reveal();
    ASSERT_EQ(TextOf(kTestIdStatus1), u"250");
    ASSERT_EQ(TextOf(kTestIdStatus2), u"75%");
    if (r.ready) r.ready();
    const std::u16string fields = TextOf(kTestIdStatus1) + u"|" + TextOf(kTestIdStatus2);
    const size_t boxes = AutoMessageBoxLog().size();
    uint32_t waits = 0;
    {
      flashfix::HeldByAnotherProgram other(store(), "BEGIN EXCLUSIVE");
      if (r.before) {
        AutoExpectMessageBox(std::u16string(kHeld) + u" " + r.beforeSaid, u"Results Not Saved", IDOK);
        r.before();
      }
      AutoExpectMessageBox(std::u16string(kHeld) + u" " + r.said, r.caption, IDOK);
      const uint32_t waitsBefore = SqlLockWaitsGivenUp(store()->database);
      r.tap();
      waits = SqlLockWaitsGivenUp(store()->database) - waitsBefore;
      ASSERT_NE(session(), nullptr);
      EXPECT_EQ(TextOf(kTestIdStatus1) + u"|" + TextOf(kTestIdStatus2), r.keeps ? fields : u"|")
          << "no value of a row unread";
    }
    EXPECT_TRUE(AutoScriptFailures().empty());
    EXPECT_EQ(AutoMessageBoxLog().size(), boxes + (r.before ? 2u : 1u)) << "said once";
    EXPECT_EQ(waits, 1u) << "one wait for the lock";
    CloseWindow();
  }
}

// A lock that keeps out changes only (another program writing): ✔'s
// answer cannot be kept, said once after one wait, and the counts beside
// the box still show the card's own values, which reads under that lock
// still give: only a refused read holds the step's reads off.
TEST_F(TestWindowStoreTest, ALockOnChangesOnlyLeavesTheCountsRead) {
  Set(kProTopfield1, 7);  // the card's score
  Set(kProTopfield2, 5);  // its percent right
  ASSERT_NO_FATAL_FAILURE(OpenOverA());
  Reveal();
  const std::u16string fields = TextOf(kTestIdStatus1) + u"|" + TextOf(kTestIdStatus2);
  ASSERT_EQ(fields, u"150|100%");
  uint32_t waits = 0;
  {
    flashfix::HeldByAnotherProgram other(store(), "BEGIN IMMEDIATE");
    AutoExpectMessageBox(std::u16string(kHeld) + u" " + kAnswerNotSaved, u"Results Not Saved", IDOK);
    const uint32_t waitsBefore = SqlLockWaitsGivenUp(store()->database);
    Right();
    waits = SqlLockWaitsGivenUp(store()->database) - waitsBefore;
    ASSERT_NE(session(), nullptr);
    EXPECT_EQ(session()->currentCard, cards_.ni);
    EXPECT_EQ(TextOf(kTestIdStatus1) + u"|" + TextOf(kTestIdStatus2), fields) << "the row read, as it is";
  }
  EXPECT_TRUE(AutoScriptFailures().empty());
  EXPECT_EQ(AutoMessageBoxLog().size(), 1u);
  EXPECT_EQ(waits, 1u);
}

// One step of the learner's in a session, taken while another program
// holds the file exclusively past the wait.
struct RefusedStep {
  const char* what;
  // Before the lock: the window open over A with the step's buttons, and
  // the taps to where the step starts.
  std::function<void()> ready;
  // The learner's tap.
  std::function<void()> tap;
  // What the box says after the held file's sentence, and its caption.
  const char16_t* said;
  const char16_t* caption;
  // A question the tap asks before it acts (answered Yes), or null.
  const char16_t* asked;
  // Once the lock has gone: the same tap again, and what it did.
  std::function<void()> again;
};

// Fault: under another program's lock, Card Info, ±, Undo, ✔ and Delete
// Card each waited for the lock two or three times (the card's score read
// again for the counts beside the box, the category button's picture read
// again as the box came and went), the window frozen meanwhile. Now each
// refused step waits once, by the store's own count of the waits it gave
// up, says so in one box, writes nothing, and once the lock has gone the
// same tap does what it says.
TEST_F(TestWindowStoreTest, EachRefusedStepWaitsForTheLockOnce) {
  // Self-scored over A's six cards in card order, every button of the
  // steps on the action row, and the category button, whose picture says
  // whether the card is in A; the card's score and the session's counts
  // in the top fields; with `prompt` a right answer asks for its grade.
  const auto open = [this](bool prompt) {
    Profile(kTestSelfScored, {cat_.a});
    for (uint32_t button : {kProButtonback, kProButtonundo, kProButtonscore, kProButtoninfo, kProButtondelete,
                            kProButtonremovesession, kProButtoncat})
      Set(button, 1);
    Set(kProButtonwhichcat, cat_.a);
    Set(kProScoreprompt, prompt ? 1 : 0);
    Set(kProTopfield1, 7);
    Set(kProTopfield2, 4);
    ::SetPref(engine(), kPrefAskBeforeCardDelete, 1);
    ASSERT_NE(Open(), nullptr);
    ASSERT_EQ(session()->currentCard, cards_.ni);
  };
  CardScoreRecord before{};
  const auto keepRow = [&] { before = ScoreRow(cards_.ni); };
  const auto rowChanged = [&] {
    const CardScoreRecord now = ScoreRow(cards_.ni);
    return now.score != before.score || now.reviewed != before.reviewed;
  };
  int sheets = 0;
  const RefusedStep steps[] = {
      {"Card Info",
       [&] {
         open(false);
         Reveal();
       },
       [this] { TapButton(ActionSlotFor(kCmdCardInfo)); }, u"The flashcard could not be read.", u"Card Info", nullptr,
       [&] {
         TapButton(ActionSlotFor(kCmdCardInfo));
         EXPECT_EQ(sheets, 1) << "the card's sheet";
       }},
      {"± tapped",
       [&] {
         open(false);
         Reveal();
         keepRow();
       },
       [this] { TapButton(ActionSlotFor(kCmdScoreChange)); }, u"The card's score could not be changed.", u"Save Failed",
       nullptr,
       [&] {
         TapButton(ActionSlotFor(kCmdScoreChange));
         EXPECT_TRUE(rowChanged());
       }},
      {"± held, Halve",
       [&] {
         open(false);
         Reveal();
         keepRow();
       },
       [this] {
         AutoMenuScriptChooseText(u"Halve");
         ControlNotify hold{};
         NotifyTest(ActionSlotFor(kCmdScoreChange), kTapholdHoldCode, &hold.header);
         Pump();
       },
       u"The card's score could not be changed.", u"Save Failed", nullptr,
       [&] {
         AutoMenuScriptChooseText(u"Halve");
         ControlNotify hold{};
         NotifyTest(ActionSlotFor(kCmdScoreChange), kTapholdHoldCode, &hold.header);
         Pump();
         EXPECT_EQ(ScoreRow(cards_.ni).score, before.score - before.score / 2);
       }},
      {"Undo",
       [&] {
         open(false);
         keepRow();
         Reveal();
         Right();
         TapButton(ActionSlotFor(kCmdBack));
         ASSERT_NE(session(), nullptr);
         ASSERT_EQ(session()->state, kSessionBrowsing);
       },
       [this] { TapButton(1147); }, u"The answer could not be undone.", u"Cannot Undo", nullptr,
       [&] {
         TapButton(1147);
         EXPECT_FALSE(rowChanged()) << "the row as before the answer";
         ASSERT_NE(session(), nullptr);
         EXPECT_EQ(session()->correctAnswers, 0);
       }},
      {"✔",
       [&] {
         open(false);
         Reveal();
         keepRow();
       },
       [this] { Right(); }, kAnswerNotSaved, u"Results Not Saved", nullptr,
       [&] {
         Right();
         ASSERT_NE(session(), nullptr);
         EXPECT_EQ(session()->currentCard, cards_.hao);
         EXPECT_EQ(session()->correctAnswers + session()->incorrectAnswers, 1) << "the answer counted once";
         EXPECT_FALSE(rowChanged()) << "the answer the lock kept out is the one lost, as said";
       }},
      {"✗",
       [&] {
         open(false);
         Reveal();
         keepRow();
       },
       [this] { TapButton(AnswerButtonFor(kCmdIncorrect)); }, kAnswerNotSaved, u"Results Not Saved", nullptr,
       [&] {
         TapButton(AnswerButtonFor(kCmdIncorrect));
         ASSERT_NE(session(), nullptr);
         EXPECT_EQ(session()->currentCard, cards_.hao);
         EXPECT_EQ(session()->correctAnswers + session()->incorrectAnswers, 1) << "the answer counted once";
         EXPECT_FALSE(rowChanged()) << "the answer the lock kept out is the one lost, as said";
       }},
      {"a grade of the score prompt",
       [&] {
         open(true);
         Reveal();
         Right();
         ASSERT_NE(AnswerButtonFor(kCmdGrade1 + 4), 0);
         keepRow();
       },
       [this] { TapButton(AnswerButtonFor(kCmdGrade1 + 4)); }, kAnswerNotSaved, u"Results Not Saved", nullptr,
       [&] {
         TapButton(AnswerButtonFor(kCmdGrade1 + 4));
         ASSERT_NE(session(), nullptr);
         EXPECT_EQ(session()->currentCard, cards_.hao);
         EXPECT_EQ(session()->correctAnswers + session()->incorrectAnswers, 1) << "the answer counted once";
         EXPECT_FALSE(rowChanged()) << "the answer the lock kept out is the one lost, as said";
       }},
      {"Remove Card", [&] { open(false); }, [this] { TapButton(ActionSlotFor(kCmdRemoveCard)); },
       u"The next flashcard could not be read.", u"Read Failed", nullptr,
       [&] {
         TapButton(AnswerButtonFor(kCmdNext));
         ASSERT_NE(session(), nullptr);
         EXPECT_EQ(session()->currentCard, cards_.hao);
         EXPECT_TRUE(CardExists(cards_.ni));
       }},
      {"Resume",
       [&] {
         open(false);
         ASSERT_EQ(SaveFlashSession(session()), 0);
         CloseWindow();
       },
       [this] { EXPECT_EQ(ResumeIntoTestWindow(main_, true), kResumeUnread); },
       u"The saved session could not be resumed now; it is kept to resume later.", u"Saved Session", nullptr,
       [&] {
         EXPECT_EQ(ResumeIntoTestWindow(main_, true), kResumeOpened);
         ASSERT_NE(session(), nullptr);
         EXPECT_EQ(session()->currentCard, cards_.ni);
       }},
      {"Delete Card", [&] { open(false); }, [this] { TapButton(ActionSlotFor(kCmdDeleteCard)); },
       u"The card could not be deleted.", u"Delete Failed", u"Are you sure you want to permanently delete this card?",
       [&] {
         AutoExpectMessageBox(u"Are you sure you want to permanently delete this card?", u"Delete Card?", IDYES);
         TapButton(ActionSlotFor(kCmdDeleteCard));
         EXPECT_FALSE(CardExists(cards_.ni));
         ASSERT_NE(session(), nullptr);
         EXPECT_EQ(session()->currentCard, cards_.hao);
       }},
  };
  const int hook = AutoHookDialog(-3, [&](HWND sheet) {
    ++sheets;
    PostMessageW(sheet, WM_COMMAND, IDOK, 0);
  });
  for (const RefusedStep& step : steps) {
    SCOPED_TRACE(step.what);
    sheets = 0;
    ASSERT_NO_FATAL_FAILURE(step.ready());
    const std::vector<std::string> rows = flashfix::StoreRows(StoreHostPath());
    const size_t boxes = AutoMessageBoxLog().size();
    uint32_t waits = 0;
    {
      flashfix::HeldByAnotherProgram other(store(), "BEGIN EXCLUSIVE");
      if (step.asked) AutoExpectMessageBox(step.asked, u"Delete Card?", IDYES);
      AutoExpectMessageBox(std::u16string(kHeld) + u" " + step.said, step.caption, IDOK);
      const uint32_t waitsBefore = SqlLockWaitsGivenUp(store()->database);
      step.tap();
      waits = SqlLockWaitsGivenUp(store()->database) - waitsBefore;
    }
    EXPECT_EQ(waits, 1u) << "one wait for the lock";
    EXPECT_TRUE(AutoScriptFailures().empty());
    EXPECT_EQ(AutoMessageBoxLog().size(), boxes + (step.asked ? 2u : 1u)) << "said once";
    EXPECT_EQ(flashfix::ChangedRows(rows, flashfix::StoreRows(StoreHostPath())), std::vector<std::string>{})
        << "nothing written";
    EXPECT_EQ(sheets, 0);
    step.again();
    EXPECT_TRUE(AutoScriptFailures().empty());
    CloseWindow();
  }
  AutoUnhookDialog(hook);
}

}  // namespace
