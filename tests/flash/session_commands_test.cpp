// Session commands: revealing and grading, Review Only, browsing and undo,
// deleting the last card, the re-test pass, score changes, replays and the
// out-of-due-cards question.
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "engine/preferences.h"
#include "engine/sql_db.h"
#include "flash/card_rows.h"
#include "flash/card_scores.h"
#include "flash/exchange_import.h"
#include "flash/session_commands.h"
#include "flash/session_file.h"
#include "flash/session_queries.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/random.h"
#include "resources/resources.h"
#include "session_fixture.h"
#include "tests/support/other_program_lock.h"
#include "tests/support/utf16_print.h"

namespace {

class SessionCommandTest : public SessionTest {
 protected:
  void SetUp() override {
    SessionTest::SetUp();
    Plain();  // Fixed order: cards come in id order
    Set(kProType, kTestSelfScored);
    Set(kProScoretype, kScoringAutomatic);
    Set(kProScoreprompt, 0);
    Set(kProCardrepeatincorrect, 0);
    Cards(1, 3);
  }
  // Builds and shows the first card.
  void Start() {
    Build();
    ASSERT_NE(session, nullptr);
    ASSERT_EQ(ProcessSessionCommand(session, kCmdStart, -1), 0);
    ASSERT_NE(session, nullptr);
  }
  int Command(int32_t command, int32_t argument = -1) { return ProcessSessionCommand(session, command, argument); }
  CardScoreRecord Row(int32_t card) {
    CardScoreRecord r;
    EXPECT_EQ(ReadCardScore(store, scorefile, card, &r, 0), 0);
    return r;
  }
};

TEST_F(SessionCommandTest, SelfScoredRevealThenCorrectGradesSix) {
  Start();
  EXPECT_EQ(session->state, kSessionQuestion);
  EXPECT_EQ(session->currentCard, 1);
  EXPECT_EQ(session->questionIndex, 0);
  Command(kCmdReveal);
  EXPECT_EQ(session->state, kSessionAnswerShown);
  EXPECT_NE(session->answerTicks, 0u);
  Command(kCmdCorrect);
  EXPECT_EQ(Row(1).history[0], 6);
  EXPECT_EQ(Row(1).reviewed, 1);
  EXPECT_EQ(session->currentCard, 2);
  EXPECT_EQ(session->state, kSessionQuestion);
  EXPECT_EQ(session->answerTicks, 0u);
}

TEST_F(SessionCommandTest, ScorePromptWaitsForAGrade) {
  Set(kProScoreprompt, 1);
  Start();
  Command(kCmdCorrect);
  EXPECT_EQ(session->state, kSessionAfterCorrect);
  EXPECT_EQ(Row(1).reviewed, 0);
  Command(kCmdGrade1 + 3);  // grade 4
  EXPECT_EQ(Row(1).history[0], 4);
  EXPECT_EQ(session->currentCard, 2);
  Command(kCmdIncorrect);
  EXPECT_EQ(session->state, kSessionAfterIncorrect);
  Command(kCmdNext);
  EXPECT_EQ(Row(2).history[0], 2);
  // Grades outside the answer side do nothing.
  Command(kCmdGrade6);
  EXPECT_EQ(session->currentCard, 3);
  EXPECT_EQ(session->state, kSessionQuestion);
}

TEST_F(SessionCommandTest, RevealSeparatelyStepsThroughTheAskedFields) {
  Set(kProSimpleSelfshow, 3);  // the sound only: headword, pronunciation and definition asked
  Start();
  Command(kCmdRevealHeadword);
  EXPECT_EQ(session->state, kSessionHiddenPron);
  Command(kCmdRevealPron);
  EXPECT_EQ(session->state, kSessionAnswerShown);
}

TEST_F(SessionCommandTest, ReviewOnlyAcknowledges) {
  Set(kProType, kTestReviewOnly);
  Start();
  EXPECT_EQ(session->state, kSessionAnswerShown);
  Command(kCmdNext);
  const CardScoreRecord r = Row(1);
  EXPECT_EQ(r.reviewed, 1);
  EXPECT_EQ(r.history[0], 0);  // no grade
  EXPECT_EQ(session->correctAnswers + session->incorrectAnswers, 0);
  EXPECT_EQ(session->currentCard, 2);
}

TEST_F(SessionCommandTest, BackNeedsAnEarlierCard) {
  Start();
  EXPECT_EQ(Command(kCmdBack), 0);
  EXPECT_EQ(session->state, kSessionQuestion);
  Command(kCmdReveal);
  Command(kCmdCorrect);
  Command(kCmdReveal);
  Command(kCmdCorrect);
  ASSERT_EQ(session->orderCount, 3);
  EXPECT_EQ(Command(kCmdBack), 0);
  EXPECT_EQ(session->state, kSessionBrowsing);
  EXPECT_EQ(GetSessionCurrentCardId(session), 2);
  EXPECT_EQ(Command(kCmdBack), 0);
  EXPECT_EQ(GetSessionCurrentCardId(session), 1);
  EXPECT_EQ(Command(kCmdBack), 1);
  Command(kCmdForward);
  EXPECT_EQ(GetSessionCurrentCardId(session), 2);
  Command(kCmdForward);
  EXPECT_EQ(session->state, kSessionQuestion);
  EXPECT_EQ(GetSessionCurrentCardId(session), 3);
}

TEST_F(SessionCommandTest, UndoRestoresTheAnswerOnce) {
  Start();
  Command(kCmdReveal);
  Command(kCmdIncorrect);  // card 1, grade 2
  ASSERT_EQ(session->incorrectAnswers, 1);
  ASSERT_EQ(Row(1).incorrect, 1);
  Command(kCmdBack);
  ASSERT_EQ(GetSessionCurrentCardId(session), 1);
  Command(kCmdUndo);
  EXPECT_EQ(session->incorrectAnswers, 0);
  EXPECT_EQ(session->order[1] & kOrderIncorrectFlag, 0u);
  EXPECT_EQ(Row(1).incorrect, 0);
  EXPECT_EQ(Row(1).reviewed, 0);
  // A second undo of the same answer does nothing.
  Command(kCmdReturn);
  Command(kCmdReveal);
  Command(kCmdCorrect);  // card 2
  Command(kCmdBack);
  Command(kCmdBack);
  ASSERT_EQ(GetSessionCurrentCardId(session), 1);
  const int32_t correct = session->correctAnswers;
  Command(kCmdUndo);
  EXPECT_EQ(session->correctAnswers, correct);
}

// Undo takes its answer out of the statistics, its score and difficulty
// as well as its count: the averages are those of the answers still
// counted. An answer of the re-test pass counted for nothing, and its Undo
// takes nothing away. What an answer added goes with a saved session.
TEST_F(SessionCommandTest, UndoTakesItsAnswerOutOfTheAverages) {
  Cards(4, 2);
  const int32_t scores[] = {100, 300, 500, 900, 700}, difficulties[] = {100, 400, 400, 400, 400};
  for (int32_t card = 1; card <= 5; ++card) {
    Score(card, scores[card - 1], "5", now);
    OnStore("UPDATE sorvi_flash_scores_" + std::to_string(scorefile) + " SET difficulty = " +
            std::to_string(difficulties[card - 1]) + " WHERE card = " + std::to_string(card));
  }
  const auto statistics = [this] {
    WCHAR text[256] = {};
    FormatSessionStatistics(session, text, 256);
    const std::u16string s = reinterpret_cast<const char16_t*>(text);
    return s.substr(0, s.find(u"\nElapsed"));
  };
  Start();
  for (int i = 0; i < 4; ++i) {
    Command(kCmdReveal);
    Command(kCmdCorrect);
  }
  ASSERT_EQ(statistics(), u"Session Statistics:\nCorrect: 4 (100%)\nIncorrect: 0 (0%)\nAverage Score: 450\n"
                          u"Average Difficulty: 325");
  Command(kCmdBack);
  Command(kCmdUndo);  // card 4
  EXPECT_EQ(statistics(), u"Session Statistics:\nCorrect: 3 (100%)\nIncorrect: 0 (0%)\nAverage Score: 300\n"
                          u"Average Difficulty: 300");
  // Put aside and resumed, the session still knows what each answer added.
  ASSERT_EQ(SaveFlashSession(session), 0);
  FreeFlashSession(session);
  session = ResumeFlashSession(store, &SessionTest::Record, nullptr, this);
  ASSERT_NE(session, nullptr);
  for (int i = 0; i < 2; ++i) {
    Command(kCmdBack);
    Command(kCmdUndo);  // cards 3 and 2
  }
  EXPECT_EQ(statistics(), u"Session Statistics:\nCorrect: 1 (100%)\nIncorrect: 0 (0%)\nAverage Score: 100");
  Command(kCmdBack);
  Command(kCmdUndo);  // card 1: nothing counted any more
  EXPECT_EQ(statistics(), u"No Cards Tested");
  FreeFlashSession(session);
  session = nullptr;

  // The re-test pass: 1 and 2 wrong, 3 right, then 1 again, right.
  Set(kProCardrepeatincorrect, 1);
  OnStore("DELETE FROM sorvi_flash_cards WHERE id > 3");
  Start();
  for (bool right : {false, false, true}) {
    Command(kCmdReveal);
    Command(right ? kCmdCorrect : kCmdIncorrect);
  }
  ASSERT_EQ(session->retestPass, 1);
  Command(kCmdReveal);
  Command(kCmdCorrect);
  ASSERT_EQ(session->currentCard, 2);
  const std::u16string before = statistics();
  Command(kCmdBack);
  ASSERT_EQ(GetSessionCurrentCardId(session), 1);
  Command(kCmdUndo);
  EXPECT_EQ(statistics(), before) << "the re-test's answer counted for nothing";
  EXPECT_EQ(session->correctAnswers, 1);
  EXPECT_EQ(session->incorrectAnswers, 2);
}

TEST_F(SessionCommandTest, DeletingTheLastCardEndsTheSession) {
  OnStore("DELETE FROM sorvi_flash_cards WHERE id > 1");
  Start();
  Command(kCmdDeleteCard);
  EXPECT_EQ(session, nullptr);  // ended and freed by the move
  EXPECT_EQ(Asked(kEventEnded), 1);
  EXPECT_EQ(Query(kDefaultKvb, "SELECT count(*) FROM sorvi_flash_cards"), "0");
}

// Fault: Delete Card under another program's lock took the card out of
// the session while the store kept it, without a word. Now the delete is
// written first: refused, the card stays in the store, in the session and
// on screen, and the window is told; once the lock has gone it goes.
TEST_F(SessionCommandTest, ARefusedDeleteKeepsTheCardInTheSession) {
  const struct {
    const char* what;
    bool browsed;
  } cases[] = {{"the card shown", false}, {"a card browsed back to", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    OnStore("DELETE FROM sorvi_flash_cards");
    Cards(1, 3);
    Start();
    if (c.browsed) {
      Command(kCmdReveal);
      Command(kCmdCorrect);
      Command(kCmdBack);
    }
    ASSERT_EQ(GetSessionCurrentCardId(session), 1);
    const int32_t current = session->currentCard, state = session->state, listed = session->cards->count,
                  order = session->orderCount, next = session->nextPosition;
    events.clear();
    WhileHeld([&] { Command(kCmdDeleteCard); });
    ASSERT_NE(session, nullptr);
    ASSERT_EQ(events.size(), 1u) << "told once, nothing redrawn";
    EXPECT_EQ(events[0][kEventChangeFailed], kCmdDeleteCard);
    EXPECT_EQ(GetSessionCurrentCardId(session), 1);
    EXPECT_EQ(session->currentCard, current);
    EXPECT_EQ(session->state, state);
    EXPECT_EQ(session->cards->count, listed);
    EXPECT_EQ(session->orderCount, order);
    EXPECT_EQ(session->nextPosition, next);
    EXPECT_EQ(Query(kDefaultKvb, "SELECT count(*) FROM sorvi_flash_cards WHERE id = 1"), "1");
    Command(kCmdDeleteCard);
    ASSERT_NE(session, nullptr);
    EXPECT_EQ(Query(kDefaultKvb, "SELECT count(*) FROM sorvi_flash_cards WHERE id = 1"), "0");
    EXPECT_EQ(GetSessionCurrentCardId(session), 2);
  }
}

// Fault: the event of a next card that could not be read left the counts
// on screen at those before the answer just given. Now it asks for them,
// whether the session stays on its card (an answer kept from the file,
// then ✔ again) or has none left to show (the card taken out).
TEST_F(SessionCommandTest, AnUnreadNextCardRedrawsTheCounts) {
  const struct {
    const char* what;
    std::vector<int32_t> commands;
  } cases[] = {{"answered", {kCmdCorrect, kCmdCorrect}}, {"taken out", {kCmdRemoveCard}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Start();
    Command(kCmdReveal);
    events.clear();
    WhileHeld([&] {
      for (int32_t command : c.commands) Command(command);
    });
    ASSERT_NE(session, nullptr);
    ASSERT_EQ(Asked(kEventCardUnread), 1);
    for (const std::vector<int32_t>& e : events) {
      if (!e[kEventCardUnread]) continue;
      EXPECT_EQ(e[kEventCardUnread], kUnreadNextCard);
      for (int32_t w : {kEventTopField1, kEventTopField2, kEventTopField3}) EXPECT_EQ(e[w], 1) << w;
    }
  }
}

TEST_F(SessionCommandTest, RemovingABrowsedCardKeepsTheShownOne) {
  Start();
  Command(kCmdReveal);
  Command(kCmdCorrect);
  Command(kCmdBack);
  ASSERT_EQ(GetSessionCurrentCardId(session), 1);
  Command(kCmdRemoveCard);
  EXPECT_EQ(session->state, kSessionQuestion);
  EXPECT_EQ(session->currentCard, 2);
  // Card 1 is browsed no more: there is no earlier card.
  EXPECT_EQ(Command(kCmdBack), 0);
  EXPECT_EQ(session->state, kSessionQuestion);
  EXPECT_EQ(Query(kDefaultKvb, "SELECT count(*) FROM sorvi_flash_cards"), "3");
}

TEST_F(SessionCommandTest, EndingStartsTheRetestOfWrongAnswers) {
  Set(kProCardrepeatincorrect, 1);
  Start();
  Command(kCmdReveal);
  Command(kCmdIncorrect);  // 1 wrong
  Command(kCmdReveal);
  Command(kCmdCorrect);  // 2 right
  Command(kCmdReveal);
  Command(kCmdIncorrect);  // 3 wrong
  // The list is done: the re-test of 1 and 3 began on its own.
  ASSERT_NE(session, nullptr);
  EXPECT_EQ(session->retestPass, 1);
  EXPECT_EQ(Asked(kEventRetest), 1);
  EXPECT_EQ(session->cardsToAsk, 2);
  EXPECT_EQ(session->currentCard, 1);
  EXPECT_EQ(session->scoring.kind, kScoringNone);
  const CardScoreRecord before = Row(1);
  Command(kCmdReveal);
  Command(kCmdCorrect);
  EXPECT_EQ(Row(1).score, before.score);
  EXPECT_EQ(Row(1).reviewed, before.reviewed);
  EXPECT_EQ(session->currentCard, 3);
  Command(kCmdReveal);
  Command(kCmdCorrect);
  EXPECT_EQ(session, nullptr);
  EXPECT_EQ(Asked(kEventEnded), 1);
  EXPECT_EQ(Asked(kEventRetest), 1);
}

TEST_F(SessionCommandTest, EndCommandStartsTheRetestWhenNotSaving) {
  Set(kProCardrepeatincorrect, 1);
  Start();
  Command(kCmdReveal);
  Command(kCmdIncorrect);
  EXPECT_EQ(Command(kCmdEnd, 0), 0);
  ASSERT_NE(session, nullptr);
  EXPECT_EQ(session->retestPass, 1);
  EXPECT_EQ(session->currentCard, 1);
  Command(kCmdEnd, 0);
  EXPECT_EQ(session, nullptr);
}

TEST_F(SessionCommandTest, ScoreChanges) {
  Start();
  CardScoreRecord r;
  InitCardScoreRecord(&r);
  r.score = 301;
  ASSERT_EQ(WriteCardScore(store, scorefile, 1, &r), 0);
  Command(kCmdScoreChange, kScoreChangeHalve);
  EXPECT_EQ(Row(1).score, 151);
  EXPECT_EQ(session->answerOverridden, 1);
  // The button settings of a new profile: set to 100.
  Command(kCmdScoreChange, 0);
  EXPECT_EQ(Row(1).score, 100);
  // Percent changes are computed in 64 bits.
  session->display.buttonScoreChange = 0;
  session->display.buttonScoreType = 1;
  session->display.buttonScoreTarget = 2000000000;
  Command(kCmdScoreChange, 0);
  EXPECT_EQ(Row(1).score, 2000000100);
  // The overridden answer changes no score.
  Command(kCmdReveal);
  Command(kCmdCorrect);
  EXPECT_EQ(Row(1).score, 2000000100);
  EXPECT_EQ(Row(1).history[0], 6);
}

TEST_F(SessionCommandTest, ReplaysAreCountedAgainstTheLimit) {
  Set(kProSimpleSelfshow, 3);  // the sound is shown with the question
  Set(kProMaxreplays, 2);
  Start();
  Command(kCmdReplaySound);
  Command(kCmdReplaySound);
  Command(kCmdReplaySound);
  EXPECT_EQ(Asked(kEventPlayAudio), 2);
  Command(kCmdReveal);
  Command(kCmdReplaySound);  // the answer side always plays
  EXPECT_EQ(Asked(kEventPlayAudio), 3);
  Command(kCmdReplaySound, 4);  // also chooses audio source 5
  EXPECT_EQ(GetPref(engine, 213), 5);
  EXPECT_EQ(Asked(kEventPlayAudio), 4);
}

TEST_F(SessionCommandTest, OutOfDueCardsIsAskedOnce) {
  ASSERT_EQ(ResetProfileToPreset(store, GetCurrentProfileId(store), 1), 0);
  Set(kProType, kTestSelfScored);
  Set(kProScoreprompt, 0);
  Set(kProLimitunlearned, 0);
  Score(1, 100, "5", now - 10 * 86400);  // due
  Score(2, 9000, "5", now);              // not due
  Score(3, 9000, "5", now);
  Start();
  EXPECT_EQ(session->dueCount, 1);
  EXPECT_EQ(session->currentCard, 1);
  EXPECT_EQ(Asked(kEventOutOfDue), 0);
  Command(kCmdReveal);
  Command(kCmdCorrect);
  EXPECT_EQ(Asked(kEventOutOfDue), 1);
  Command(kCmdReveal);
  Command(kCmdCorrect);
  EXPECT_EQ(Asked(kEventOutOfDue), 1);
}

TEST_F(SessionCommandTest, ACardLeavingTheFiltersIsNotAskedAgain) {
  Set(kProCardcount, 6);  // repeats allowed: the list comes round again
  Set(kProSelectionnorepeat, 0);
  Set(kProLimitscore, 1);
  Set(kProLimitscorestart, 0);
  Set(kProLimitscoreend, 250);
  Set(kProScoreonceaday, 0);
  Start();
  Command(kCmdReveal);
  Command(kCmdCorrect);  // card 1 goes to 400: out of the range
  EXPECT_EQ(session->cards->count, 2);
  EXPECT_EQ(session->orderCount, 2);  // its order entry stays
}

}  // namespace

namespace {

std::u16string g_strokes;

int ScriptedStrokes(WCHAR* buffer, WCHAR*, void*) {
  for (size_t i = 0; i < g_strokes.size(); ++i) buffer[i] = g_strokes[i];
  buffer[g_strokes.size()] = 0;
  return 0;
}

TEST_F(SessionCommandTest, StrokeOrderMarksByItemNumber) {
  Set(kProType, kTestStrokeOrder);
  Set(kProRequirefilled, 1);
  struct Case {
    std::u16string items;
    int32_t state;
    std::vector<uint8_t> marks;
    const char* why;
  } cases[] = {
      {{1, 2, 3}, kSessionAfterCorrect, {1, 1, 1}, "in order"},
      {{1, 3, 2}, kSessionAfterIncorrect, {1, 2, 2}, "marks by item number"},
      {{1, 40}, kSessionAfterCorrect, {1}, "a number beyond the marks is passed over"},
      {{2, 0xFFFF, 1}, kSessionAfterIncorrect, {2, 2}, "wrong numbers, one far out"},
      {{1, 0xE9FE}, kSessionQuestion, {}, "an unfilled item is not checked"},
  };
  for (const Case& c : cases) {
    Start();
    session->onText = &ScriptedStrokes;
    g_strokes = c.items;
    events.clear();
    Command(kCmdCheckAnswer);
    EXPECT_EQ(session->state, c.state) << c.why;
    ASSERT_EQ(session->markCount, static_cast<int32_t>(c.marks.size())) << c.why;
    for (size_t i = 0; i < c.marks.size(); ++i) EXPECT_EQ(session->marks[i], c.marks[i]) << c.why << " " << i;
    if (c.state != kSessionQuestion) {
      ASSERT_EQ(events.size(), 1u);
      EXPECT_EQ(events[0][kEventStrokeMarks], c.state == kSessionAfterCorrect ? kMarkColourRight : kMarkColourWrong);
    }
  }
}

}  // namespace

namespace {

class ChoiceTest : public SessionCommandTest {
 protected:
  void SetUp() override {
    SessionCommandTest::SetUp();
    OnStore("DELETE FROM sorvi_flash_cards");
    Set(kProType, kTestMultipleChoice);
    Set(kProNumchoices, 4);
    Set(kProChoicesfrom, 0);
    Set(kProSimpleMultishow, 2);  // the definition shown
    Set(kProSimpleMultiask, 1);   // the headword asked
    Cards(1, 6, 4096, 2);         // "w1" ... "w6", two syllables
    Cards(7, 3, 4096, 1);         // one syllable
    // Another card with the headword of card 1.
    OnStore("INSERT INTO sorvi_flash_cards (id, lang, hw, wordlength) VALUES (20, 4096, 'w1', 2)");
    // A shown definition must be there for a card to be asked.
    OnStore("UPDATE sorvi_flash_cards SET defn = 'd' || id");
  }
  std::u16string Choice(int32_t i) {
    WCHAR text[32];
    GetSessionChoiceText(session, i, text, 32);
    return reinterpret_cast<const char16_t*>(text);
  }
};

TEST_F(ChoiceTest, DistractorsComeFromTheCardsLengthWithoutRepeats) {
  Start();
  ASSERT_EQ(session->currentCard, 1);
  ASSERT_EQ(session->choiceCount, 4);
  EXPECT_EQ(session->choiceIds[session->correctChoice], 1);
  std::set<int32_t> seen;
  for (int32_t i = 0; i < 4; ++i) {
    const int32_t id = session->choiceIds[i];
    if (i == session->correctChoice) continue;
    EXPECT_GE(id, 2) << "never the card itself nor an equal text";
    EXPECT_LE(id, 6) << "two syllables only";
    EXPECT_TRUE(seen.insert(id).second) << "no repeated card";
  }
  EXPECT_EQ(Choice(session->correctChoice), u"w1");

  // The walk goes on where it stopped; the correct index is R mod the
  // number of choices.
  const int32_t cursor = session->poolCursor[1];
  EXPECT_GT(cursor, 0);
  const DWORD r[] = {6};
  ScriptRandomForTests(r, 1);
  session->poolCursor[1] = 0;  // no wrap, so no reshuffle draws
  PickChoiceDistractors(session, 1, 0);
  ScriptRandomForTests(nullptr, 0);
  EXPECT_EQ(session->correctChoice, 2);
  EXPECT_EQ(session->choiceIds[2], 1);
  EXPECT_EQ(session->poolCursor[1], cursor);

  // More choices than candidates: the rest stay empty.
  session->numChoices = 8;
  PickChoiceDistractors(session, 1, 0);
  int empty = 0;
  for (int32_t i = 0; i < 8; ++i) empty += session->choiceIds[i] == -1;
  EXPECT_EQ(empty, 2);
  EXPECT_EQ(GetSessionChoiceText(session, session->correctChoice == 0 ? 1 : 0, nullptr, 0), 1);
}

TEST_F(ChoiceTest, CheckingMarksTheChosenAndTheCorrectChoice) {
  Start();
  const int32_t wrong = (session->correctChoice + 1) % 4;
  Command(kCmdCheckAnswer, wrong);
  EXPECT_EQ(session->state, kSessionAfterIncorrect);
  uint8_t marks[4];
  ASSERT_EQ(GetSessionAnswerMarks(session, marks, 4), 4);
  EXPECT_EQ(marks[wrong], kMarkWrong);
  EXPECT_EQ(marks[session->correctChoice], kMarkRight);
  Command(kCmdNext);  // grade 2, the next card
  ASSERT_EQ(session->currentCard, 2);
  ASSERT_EQ(GetSessionAnswerMarks(session, marks, 4), 4);
  EXPECT_EQ(marks[0], kMarkPlain);
  Command(kCmdCheckAnswer, session->correctChoice);
  EXPECT_EQ(session->state, kSessionAfterCorrect);
}

// The second part offers pronunciations, compared in the stored key form
// and offered as readable pinyin.
TEST_F(ChoiceTest, TwoAskedPartsNeedBothRight) {
  Set(kProSimpleMultiask, 5);  // headword, then pronunciation
  OnStore(
      "UPDATE sorvi_flash_cards SET pron = CASE id WHEN 1 THEN 'ni3hao3' WHEN 2 THEN 'wo3men5' WHEN 3 THEN "
      "'ta1men5' WHEN 4 THEN 'zai4jian4' WHEN 5 THEN 'xie4xie5' WHEN 6 THEN 'peng2you3' ELSE 'wo3' END");
  Start();
  Command(kCmdCheckAnswer, session->correctChoice);
  EXPECT_EQ(session->state, kSessionSecondChoice);
  EXPECT_EQ(Choice(session->correctChoice), u"nǐhǎo");
  const std::set<std::u16string> readable = {u"wǒmen", u"tāmen", u"zàijiàn", u"xièxie", u"péngyǒu"};
  for (int32_t i = 0; i < 4; ++i) {
    if (i == session->correctChoice) continue;
    EXPECT_EQ(readable.count(Choice(i)), 1u) << Utf8Of(Choice(i));
  }
  Command(kCmdCheckAnswer, (session->correctChoice + 1) % 4);
  EXPECT_EQ(session->state, kSessionAfterIncorrect);
}

}  // namespace

namespace {

std::u16string g_typed;

int ScriptedAnswer(WCHAR* buffer, WCHAR*, void*) {
  for (size_t i = 0; i < g_typed.size(); ++i) buffer[i] = g_typed[i];
  buffer[g_typed.size()] = 0;
  return 0;
}

class TypedAnswerTest : public SessionCommandTest {
 protected:
  void SetUp() override {
    SessionCommandTest::SetUp();
    RegisterSorviResources();  // the pinyin tables
    ASSERT_NE(Open({kDefaultKvb}), nullptr);
    OnStore("DELETE FROM sorvi_flash_cards");
    OnStore(
        "INSERT INTO sorvi_flash_cards (id, lang, hw, pron, defn, wordlength) "
        "VALUES (1, 4096, '你好', 'ni3 hao3', 'hello', 2)");
    Plain();
    Set(kProLanguage, 4096);
    Set(kProSimpleFreeshow, 5);  // headword and definition shown
  }
};

TEST_F(TypedAnswerTest, PositionsAreMarkedRightOrWrong) {
  struct Case {
    int32_t type, ask, ignoreTones, requireFilled;
    std::u16string typed;
    int32_t state;
    std::vector<uint8_t> marks;
    const char* why;
  } cases[] = {
      {kTestFreeAnswer, 2, 0, 0, u"ni3 hao3", kSessionAfterCorrect, {1, 1}, "pinyin as stored"},
      {kTestFreeAnswer, 2, 0, 0, u"ni3hao3", kSessionAfterCorrect, {1, 1}, "pinyin run together"},
      {kTestFreeAnswer, 2, 0, 0, u"ni3 hao4", kSessionAfterIncorrect, {1, 2}, "a wrong tone"},
      {kTestFreeAnswer, 2, 1, 0, u"ni3 hao4", kSessionAfterCorrect, {1, 1}, "tones ignored"},
      {kTestFreeAnswer, 2, 0, 0, u"ni3", kSessionAfterIncorrect, {1, 2}, "a syllable missing"},
      {kTestFreeAnswer, 2, 0, 1, u"ni3\xE9FE", kSessionQuestion, {}, "an empty syllable is not checked"},
      {kTestFreeAnswer, 1, 0, 0, u"你们", kSessionAfterIncorrect, {1, 2}, "headword"},
      {kTestFreeAnswer, 1, 0, 0, u"你好", kSessionAfterCorrect, {1, 1}, "headword right"},
      {kTestTonePractice, 0, 0, 0, u"33", kSessionAfterCorrect, {1, 1}, "tones"},
      {kTestTonePractice, 0, 0, 0, u"34", kSessionAfterIncorrect, {1, 2}, "a wrong tone digit"},
      {kTestTonePractice, 0, 0, 1, u"3", kSessionQuestion, {}, "too few digits are not checked"},
  };
  for (const Case& c : cases) {
    Set(kProType, c.type);
    Set(kProSimpleFreeask, c.ask);
    Set(kProIgnoretones, c.ignoreTones);
    Set(kProRequirefilled, c.requireFilled);
    Start();
    session->onText = &ScriptedAnswer;
    g_typed = c.typed;
    Command(kCmdCheckAnswer);
    EXPECT_EQ(session->state, c.state) << c.why;
    ASSERT_EQ(session->markCount, static_cast<int32_t>(c.marks.size())) << c.why;
    uint8_t marks[4] = {};
    GetSessionAnswerMarks(session, marks, 4);
    for (size_t i = 0; i < c.marks.size(); ++i) EXPECT_EQ(marks[i], c.marks[i]) << c.why << " " << i;
  }
}

}  // namespace

namespace {

// A card the XML exchange brought in with CC-CEDICT's "u:" (策略, tones
// given as numbers): a right answer grades right, typed with ü or with v.
TEST_F(TypedAnswerTest, AReadingImportedWithUColonGradesItsRightAnswerRight) {
  OnStore("DELETE FROM sorvi_flash_cards");
  ImportSettingsRecord settings{};
  InitImportSettings(&settings);
  settings.format = kImportFormatXml;
  settings.definitionSource = kDefnFileOnly;
  const std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><sorviflash formatversion=\"2\"><cards><card "
      "language=\"chinese\"><entry><headword charset=\"sc\">\xE7\xAD\x96\xE7\x95\xA5</headword><pron "
      "type=\"hypy\" tones=\"numbers\">ce4 lu:e4</pron><defn>tactics</defn></entry></card></cards></sorviflash>";
  FlashImport* im = CreateFlashImport(engine, &settings, kImportDefaultLineLimit);
  ASSERT_NE(im, nullptr);
  uint32_t length = static_cast<uint32_t>(xml.size());
  ASSERT_EQ(ImportDataBlock(im, reinterpret_cast<const uint8_t*>(xml.data()), &length, 1), 0);
  struct Case {
    std::u16string typed;
    int32_t state;
  } const cases[] = {
      {u"ce4 l\u00FCe4", kSessionAfterCorrect},
      {u"ce4 lve4", kSessionAfterCorrect},
      {u"ce4lve4", kSessionAfterCorrect},
      {u"ce4 l\u00FCe3", kSessionAfterIncorrect},
  };
  Set(kProType, kTestFreeAnswer);
  Set(kProSimpleFreeask, 2);
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf8Of(c.typed));
    Start();
    session->onText = &ScriptedAnswer;
    g_typed = c.typed;
    Command(kCmdCheckAnswer);
    EXPECT_EQ(session->state, c.state);
  }
}

TEST_F(TypedAnswerTest, CardTextsAndWordLength) {
  OnStore("UPDATE sorvi_flash_cards SET hw = '你@好', althw = '妳好' WHERE id = 1");
  WCHAR hw[16], alt[16], pron[16];
  ASSERT_EQ(ReadCardTexts(store, 1, hw, alt, pron, 16, 1), 0);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(hw)), u"你好");
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(alt)), u"妳好");
  const std::u16string codes = reinterpret_cast<const char16_t*>(pron);
  ASSERT_EQ(codes.size(), 2u);
  for (char16_t c : codes) EXPECT_EQ((c - 0xE000) % 5, 3) << "third tone";
  EXPECT_EQ(ReadCardTexts(store, 99, hw, nullptr, nullptr, 16, 1), 1);
  Set(kProType, kTestFreeAnswer);
  Set(kProSimpleFreeask, 2);
  Start();
  EXPECT_EQ(GetCurrentCardWordLength(session), 2);
}

}  // namespace

namespace {

// What the test window is told beyond the redraw: a Stroke Order card's
// strokes (14) and buttons (16: 1 drawing, 2 checked, 3 browsing), the
// selectors of an answer entered in them (21), a saved end (26) and the
// card-information request (27). Each case starts a session, runs its
// steps and looks at the words of the last event.
class WindowWordsTest : public TypedAnswerTest {};

TEST_F(WindowWordsTest, StepsRaiseTheWindowsWords) {
  OnStore(
      "INSERT INTO sorvi_flash_cards (id, lang, hw, pron, defn, wordlength) "
      "VALUES (2, 4096, '好', 'hao3', 'good', 1), (3, 4096, '中', 'zhong1', 'middle', 1)");
  OnStore("UPDATE sorvi_flash_cards SET wordlength = 1, hw = '你' WHERE id = 1");
  struct Step {
    int32_t command, argument;
  };
  struct Case {
    const char* why;
    int32_t type, ask;
    std::vector<Step> steps;  // after the start
    int32_t w14, w16, w21, w26, w27;
    bool marksFollow = false;  // a second event shows the stroke marks again
  } cases[] = {
      {"a Stroke Order card shown", kTestStrokeOrder, 0, {}, 1, 1, 0, 0, 0},
      {"its strokes checked", kTestStrokeOrder, 0, {{kCmdCheckAnswer, -1}}, 0, 2, 0, 0, 0},
      {"browsing an earlier card", kTestStrokeOrder, 0, {{kCmdCheckAnswer, -1}, {kCmdNext, -1}, {kCmdBack, -1}}, 1, 3,
       0, 0, 0},
      {"back from browsing to a question",
       kTestStrokeOrder,
       0,
       {{kCmdCheckAnswer, -1}, {kCmdNext, -1}, {kCmdBack, -1}, {kCmdReturn, -1}},
       1,
       1,
       0,
       0,
       0},
      {"back from browsing to a checked card",
       kTestStrokeOrder,
       0,
       {{kCmdCheckAnswer, -1}, {kCmdNext, -1}, {kCmdCheckAnswer, -1}, {kCmdBack, -1}, {kCmdReturn, -1}},
       1,
       2,
       0,
       0,
       0,
       true},
      {"Self-scored has no strokes", kTestSelfScored, 0, {}, 0, 0, 0, 0, 0},
      {"Free-answer in syllables", kTestFreeAnswer, 2, {}, 0, 0, 1, 0, 0},
      {"Free-answer in characters", kTestFreeAnswer, 1, {}, 0, 0, 1, 0, 0},
      {"Tone Practice", kTestTonePractice, 0, {}, 0, 0, 1, 0, 0},
      {"Free-answer typed into a field (English)", kTestFreeAnswer, 2, {}, 0, 0, 0, 0, 0},
      {"the card-information button", kTestSelfScored, 0, {{kCmdCardInfo, -1}}, 0, 0, 0, 0, 1},
      {"ended with a save", kTestSelfScored, 0, {{kCmdEnd, 1}}, 0, 0, 0, 1, 0},
      {"ended without one", kTestSelfScored, 0, {{kCmdEnd, 0}}, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    const bool english = std::string(c.why).find("English") != std::string::npos;
    OnStore(std::string("UPDATE sorvi_flash_cards SET lang = ") + (english ? "0" : "4096"));
    Set(kProLanguage, english ? 0 : 4096);
    Set(kProType, c.type);
    Set(kProSimpleFreeask, c.ask);
    Set(kProSimpleSelfshow, 0);
    Start();
    session->onText = &ScriptedStrokes;
    g_strokes = u"\x01";
    for (const Step& step : c.steps) {
      ASSERT_NE(session, nullptr) << c.why;
      Command(step.command, step.argument);
    }
    ASSERT_FALSE(events.empty()) << c.why;
    const std::vector<int32_t>& last = events.back();
    // A browsing step that comes back to a checked card sends its marks
    // after the load; the words asked for are the load's.
    EXPECT_EQ(last[kEventStrokeMarks] != 0 && !last[kEventLayout], c.marksFollow) << c.why;
    const std::vector<int32_t>& load = c.marksFollow && events.size() >= 2 ? events[events.size() - 2] : last;
    EXPECT_EQ(load[kEventStrokes], c.w14) << c.why;
    EXPECT_EQ(load[kEventStrokeButtons], c.w16) << c.why;
    EXPECT_EQ(load[kEventSelectors], c.w21) << c.why;
    EXPECT_EQ(load[kEventNoHub], c.w26) << c.why;
    EXPECT_EQ(load[kEventCardInfo], c.w27) << c.why;
    if (session) {
      FreeFlashSession(session);
      session = nullptr;
    }
  }
}

// A save that cannot create its file is not reported as saved.
TEST_F(WindowWordsTest, AFailedSaveIsNotReportedAsSaved) {
  Set(kProType, kTestSelfScored);
  Start();
  InjectFileError(FileCall::CreateFile, 1, ERROR_ACCESS_DENIED, 100);
  EXPECT_NE(Command(kCmdEnd, 1), 0);
  ClearFileErrorInjection();
  EXPECT_EQ(session, nullptr);
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back()[kEventEnded], 1);
  EXPECT_EQ(events.back()[kEventNoHub], 0);
}

}  // namespace

namespace {

// The owner ends the session from inside the question events (30: the
// re-test begins, Cancel; 31: no more due cards, No), as the test window
// does: the end waits until the event has returned, and nothing of the
// session is used afterwards (ASan).
class EndInsideEventTest : public SessionCommandTest {
 protected:
  static void EndAtQuestion(const SessionEventRecord* e, void* self, int32_t refresh) {
    Record(e, self, refresh);
    if (e->words[kEventRetest] || e->words[kEventOutOfDue]) {
      EXPECT_EQ(ProcessSessionCommand(e->session, kCmdEnd, 0), 0);
    }
  }
  void StartEndingAtQuestions() {
    Start();
    session->onEvent = &EndInsideEventTest::EndAtQuestion;
  }
};

TEST_F(EndInsideEventTest, CancellingTheRetestEndsTheSession) {
  Set(kProCardrepeatincorrect, 1);
  StartEndingAtQuestions();
  for (int card = 0; card < 3; ++card) {
    ASSERT_NE(session, nullptr);
    Command(kCmdReveal);
    Command(kCmdIncorrect);
  }
  EXPECT_EQ(session, nullptr);
  EXPECT_EQ(Asked(kEventRetest), 1);
  EXPECT_EQ(Asked(kEventEnded), 1);
  EXPECT_EQ(events.back()[kEventEnded], 1);
}

TEST_F(EndInsideEventTest, StoppingWhenNoCardsAreDueEndsTheSession) {
  ASSERT_EQ(ResetProfileToPreset(store, GetCurrentProfileId(store), 1), 0);
  Set(kProType, kTestSelfScored);
  Set(kProScoreprompt, 1);
  Set(kProLimitunlearned, 0);
  Set(kProCardrepeatincorrect, 0);
  Score(1, 100, "5", now - 10 * 86400);  // due
  Score(2, 9000, "5", now);              // not due
  Score(3, 9000, "5", now);
  StartEndingAtQuestions();
  const int32_t reviewed = Row(1).reviewed;
  Command(kCmdReveal);
  Command(kCmdCorrect);  // the prompt: state 7
  Command(kCmdNext);     // grade 6, then the question
  EXPECT_EQ(session, nullptr);
  EXPECT_EQ(Asked(kEventOutOfDue), 1);
  EXPECT_EQ(Asked(kEventEnded), 1);
  EXPECT_EQ(Row(1).history[0], 6) << "the answer before the question is kept";
  EXPECT_EQ(Row(1).reviewed, reviewed + 1) << "and scored once";
}

}  // namespace

namespace {

// Quitting while a checked answer waits on screen (score prompt on: state
// 7 or 8): every ending scores it exactly once; a wrong one joins the
// re-test when Repeat incorrect is on, and the statistics count it.
class PendingAnswerTest : public SessionCommandTest {
 protected:
  void SetUp() override {
    SessionCommandTest::SetUp();
    Set(kProScoreprompt, 1);
    Set(kProShowstats, 1);
  }
  void TearDown() override {
    DeleteSavedFlashSession();
    SessionCommandTest::TearDown();
  }
  // The counts the session had when it told of its end.
  static void KeepEndCounts(const SessionEventRecord* e, void* self, int32_t refresh) {
    auto* t = static_cast<PendingAnswerTest*>(self);
    if (e->words[kEventEnded]) {
      t->endCorrect = e->session->correctAnswers;
      t->endIncorrect = e->session->incorrectAnswers;
    }
    Record(e, self, refresh);
  }
  // Card 1 answered right, card 2 checked (right or wrong) and left on
  // screen.
  void AnswerOneAndCheckTheNext(bool right) {
    Start();
    session->onEvent = &PendingAnswerTest::KeepEndCounts;
    Command(kCmdReveal);
    Command(kCmdCorrect);
    Command(kCmdNext);
    ASSERT_EQ(session->currentCard, 2);
    Command(kCmdReveal);
    Command(right ? kCmdCorrect : kCmdIncorrect);
    ASSERT_EQ(session->state, right ? kSessionAfterCorrect : kSessionAfterIncorrect);
    ASSERT_EQ(Row(2).reviewed, 0);
  }
  int32_t endCorrect = -1, endIncorrect = -1;
};

TEST_F(PendingAnswerTest, EveryEndingScoresTheAnswerOnScreenOnce) {
  struct Case {
    bool right, repeat, save;
    bool retest;  // the re-test pass of card 2 begins
  };
  const Case cases[] = {
      {true, false, false, false}, {false, false, false, false}, {true, true, false, false},
      {false, true, false, true},  {true, false, true, false},   {false, false, true, false},
      {true, true, true, false},   {false, true, true, false},
  };
  for (const Case& c : cases) {
    const std::string why = std::string(c.right ? "right" : "wrong") + (c.repeat ? ", repeat" : ", no repeat") +
                            (c.save ? ", saved" : ", not saved");
    OnStore("DELETE FROM sorvi_flash_scores_" + std::to_string(scorefile));
    Set(kProCardrepeatincorrect, c.repeat ? 1 : 0);
    endCorrect = endIncorrect = -1;
    AnswerOneAndCheckTheNext(c.right);
    Command(kCmdEnd, c.save ? 1 : 0);
    const CardScoreRecord row = Row(2);
    EXPECT_EQ(row.reviewed, 1) << why;
    EXPECT_EQ(row.history[0], c.right ? 6 : 2) << why;
    EXPECT_EQ(row.correct + row.incorrect, 1) << why;
    if (c.retest) {
      ASSERT_NE(session, nullptr) << why;
      EXPECT_EQ(session->retestPass, 1) << why;
      EXPECT_EQ(session->currentCard, 2) << why;
      EXPECT_EQ(Asked(kEventRetest), 1) << why;
      EXPECT_EQ(session->correctAnswers, 1) << why;
      EXPECT_EQ(session->incorrectAnswers, 1) << why;
      Command(kCmdEnd, 0);
    } else {
      EXPECT_EQ(Asked(kEventRetest), 0) << why;
    }
    ASSERT_EQ(session, nullptr) << why;
    EXPECT_EQ(endCorrect, c.right ? 2 : 1) << why;
    EXPECT_EQ(endIncorrect, c.right ? 0 : 1) << why;
    EXPECT_EQ(HasSavedFlashSession(), c.save ? 1 : 0) << why;
    if (!c.save) continue;
    // Resumed, the answer already scored is not scored again on Next.
    session = ResumeFlashSession(store, &SessionTest::Record, nullptr, this);
    ASSERT_NE(session, nullptr) << why;
    EXPECT_EQ(session->currentCard, 2) << why;
    EXPECT_EQ(session->state, c.right ? kSessionAfterCorrect : kSessionAfterIncorrect) << why;
    Command(kCmdStart);
    Command(kCmdNext);
    EXPECT_EQ(Row(2).reviewed, 1) << why;
    EXPECT_EQ(Row(2).correct + Row(2).incorrect, 1) << why;
    ASSERT_NE(session, nullptr) << why;
    EXPECT_EQ(session->currentCard, 3) << why;
    EXPECT_EQ(session->correctAnswers + session->incorrectAnswers, 2) << why;
    FreeFlashSession(session);
    session = nullptr;
  }
}

// A store that refuses writes: the session keeps scoring and counting, and
// the window is told once that the results are not saved.
TEST_F(SessionCommandTest, RefusedScoreWritesAreToldOnce) {
  Cards(4, 2);
  Start();
  OnStore("PRAGMA query_only = ON");
  for (int card = 1; card <= 3; ++card) {
    ASSERT_NE(session, nullptr);
    Command(kCmdReveal);
    Command(kCmdCorrect);
  }
  ASSERT_NE(session, nullptr);
  EXPECT_EQ(session->correctAnswers, 3);
  EXPECT_EQ(session->currentCard, 4);
  EXPECT_EQ(Asked(kEventScoresNotSaved), 1);
  EXPECT_EQ(Row(1).reviewed, 0);
  OnStore("PRAGMA query_only = OFF");
}

// Another program holding the flashcard file exclusively past the wait:
// no score row can be read. The answer counts and is said lost with its
// cause; the session stays on the card read (the next could not be read
// either), and a second ✔ draws no card it cannot read: the window is
// told, once each time. The lock gone, the session goes on with the next
// card, its own undo record read.
TEST_F(SessionCommandTest, AFileHeldByAnotherProgramKeepsTheSessionOnTheCardRead) {
  Cards(4, 2);
  Start();
  ASSERT_EQ(session->currentCard, 1);
  Command(kCmdReveal);
  SqlSetBusyWait(store->database, 50);
  {
    OtherProgramLock other(HostOf(kDefaultKvb), "BEGIN EXCLUSIVE");
    ASSERT_TRUE(other.held());
    Command(kCmdCorrect);
    ASSERT_NE(session, nullptr);
    EXPECT_EQ(session->currentCard, 1);
    EXPECT_EQ(Asked(kEventScoresNotSaved), 1);
    EXPECT_EQ(Asked(kEventCardUnread), 0);
    Command(kCmdCorrect);
    ASSERT_NE(session, nullptr);
    EXPECT_EQ(session->currentCard, 1) << "no card it could not read";
    EXPECT_EQ(session->questionIndex, 0);
    EXPECT_EQ(Asked(kEventCardUnread), 1);
    EXPECT_EQ(Asked(kEventScoresNotSaved), 1);
  }
  SqlSetBusyWait(store->database, kSqlBusyTimeoutMs);
  EXPECT_EQ(session->correctAnswers, 1);
  EXPECT_EQ(Row(1).reviewed, 0) << "its row was never read";
  Command(kCmdCorrect);
  ASSERT_NE(session, nullptr);
  EXPECT_EQ(session->currentCard, 2);
  EXPECT_EQ(session->questionIndex, 1);
  EXPECT_EQ(session->undoCount, 2);
  // A lock met again loses that answer alone: it is said again.
  Command(kCmdReveal);
  SqlSetBusyWait(store->database, 50);
  {
    OtherProgramLock other(HostOf(kDefaultKvb), "BEGIN IMMEDIATE");
    Command(kCmdCorrect);
  }
  SqlSetBusyWait(store->database, kSqlBusyTimeoutMs);
  EXPECT_EQ(Asked(kEventScoresNotSaved), 2);
  EXPECT_EQ(session->scoreWriteFailed, 0) << "the answers after it are kept";
  EXPECT_EQ(session->currentCard, 2);
}

// A card drawn under another program's exclusive lock cannot be read: it
// goes back where it was drawn from, unshown, whatever the selection. Here
// the card shown is taken out of the session (no write), so no card is
// left to stay on: none is shown, Next is offered, and Next once the lock
// has gone shows a card. Every card is asked once all the same, and the
// weighted draw keeps its total.
TEST_F(SessionCommandTest, ACardThatCannotBeReadGoesBackUnshown) {
  const struct {
    const char* name;
    int32_t method;
  } methods[] = {{"fixed", kSelectFixed}, {"random", kSelectRandom}, {"frequency", kSelectFrequency}};
  for (const auto& m : methods) {
    SCOPED_TRACE(m.name);
    Set(kProCardselection, m.method);
    Set(kProSelectionnorepeat, 1);
    Start();
    const int32_t first = session->currentCard;
    const uint64_t weight = session->totalWeight;
    const int32_t listed = session->cards->count;
    WhileHeld([&] { Command(kCmdRemoveCard); });
    ASSERT_NE(session, nullptr);
    EXPECT_EQ(Asked(kEventCardUnread), 1);
    EXPECT_EQ(session->currentCard, -1) << "nothing shown as another";
    EXPECT_EQ(session->questionIndex, -1) << "the card taken out no longer counted";
    EXPECT_EQ(session->cardsToAsk, 2) << "three cards, one taken out";
    EXPECT_EQ(session->totalWeight, weight) << "a weighted card back with its weight";
    EXPECT_EQ(session->cards->count, listed - (m.method == kSelectFrequency ? 0 : 1)) << "only the card taken out";
    SessionActionButtons buttons;
    GetSessionActionButtons(session, &buttons);
    EXPECT_EQ(buttons.commands[0], kCmdNext);
    EXPECT_EQ(buttons.commands[1], 0);
    std::vector<int32_t> shown;
    Command(kCmdNext);
    for (int steps = 0; session && session->currentCard >= 0 && steps < 8; ++steps) {
      shown.push_back(session->currentCard);
      Command(kCmdReveal);
      Command(kCmdCorrect);
    }
    if (m.method != kSelectFrequency) {
      EXPECT_EQ(session, nullptr) << "answered to the end";
      std::sort(shown.begin(), shown.end());
      std::vector<int32_t> rest;
      for (int32_t card = 1; card <= 3; ++card)
        if (card != first) rest.push_back(card);
      EXPECT_EQ(shown, rest) << "each card left asked once";
    } else {
      ASSERT_FALSE(shown.empty());
      EXPECT_NE(shown[0], first);
    }
    FreeFlashSession(session);
    session = nullptr;
  }
}

// The same notice rides on the end when the answer scored at the end is
// the first one refused.
TEST_F(SessionCommandTest, ARefusedWriteAtTheEndIsToldWithIt) {
  Set(kProScoreprompt, 1);
  Start();
  Command(kCmdReveal);
  Command(kCmdCorrect);
  OnStore("PRAGMA query_only = ON");
  Command(kCmdEnd, 0);
  OnStore("PRAGMA query_only = OFF");
  EXPECT_EQ(session, nullptr);
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back()[kEventEnded], 1);
  EXPECT_EQ(events.back()[kEventScoresNotSaved], 1);
}

// End with kEndNoSaveNoRetest ends at once: no re-test, no file, the
// answer on screen scored.
TEST_F(SessionCommandTest, EndingForTheProgramsCloseSkipsTheRetest) {
  Set(kProCardrepeatincorrect, 1);
  Set(kProScoreprompt, 1);
  Start();
  Command(kCmdReveal);
  Command(kCmdIncorrect);
  EXPECT_EQ(Command(kCmdEnd, kEndNoSaveNoRetest), 0);
  EXPECT_EQ(session, nullptr);
  EXPECT_EQ(Asked(kEventRetest), 0);
  EXPECT_EQ(HasSavedFlashSession(), 0);
  EXPECT_EQ(Row(1).incorrect, 1);
}

}  // namespace
