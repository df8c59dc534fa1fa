// A resumed session's card as the window first sees it: the start of a
// resumed session raises every word that showing the card and checking its
// answer raised before the save, for each test type, on the question, on
// the checked or revealed answer, while browsing and in a re-test pass;
// the answer entry kept with the card; the entry's items as the window
// reads them.
#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "flash/card_scores.h"
#include "flash/session_commands.h"
#include "flash/session_file.h"
#include "flash/session_queries.h"
#include "platform/random.h"
#include "resources/resources.h"
#include "session_fixture.h"
#include "tests/support/utf16_print.h"

namespace {

// What the scripted window answers and shows as its entry.
std::u16string g_answer;
std::u16string g_entry;

int ScriptedWindow(WCHAR* buffer, WCHAR* entry, void*) {
  for (size_t i = 0; i < g_answer.size(); ++i) buffer[i] = g_answer[i];
  buffer[g_answer.size()] = 0;
  if (entry) {
    for (size_t i = 0; i < g_entry.size(); ++i) entry[i] = g_entry[i];
    entry[g_entry.size()] = 0;
  }
  return static_cast<int>(g_answer.size());
}

class SessionResumeTest : public SessionTest {
 protected:
  void SetUp() override {
    SessionTest::SetUp();
    RegisterSorviResources();  // the pinyin tables
    ASSERT_NE(Open({kDefaultKvb}), nullptr);
    scorefile = GetProfileScorefileId(store);
    OnStore(
        "INSERT INTO sorvi_flash_cards (id, lang, hw, pron, defn, wordlength) VALUES "
        "(1, 4096, '你', 'ni3', 'you', 1), (2, 4096, '好', 'hao3', 'good', 1), "
        "(3, 4096, '中', 'zhong1', 'middle', 1), (4, 4096, '水', 'shui3', 'water', 1)");
    Plain();
    Set(kProLanguage, 4096);
    Set(kProScoretype, kScoringAutomatic);
    Set(kProScoreprompt, 0);
    Set(kProCardrepeatincorrect, 0);
    Set(kProNumchoices, 3);
    Set(kProSimpleMultishow, 2);  // the definition shown
    Set(kProSimpleMultiask, 1);   // the headword asked
    Set(kProSimpleFreeshow, 2);
    Set(kProSimpleFreeask, 2);  // the reading typed into selectors
  }
  void TearDown() override {
    DeleteSavedFlashSession();
    g_answer.clear();
    g_entry.clear();
    SessionTest::TearDown();
  }
  int Command(int32_t command, int32_t argument = -1) { return ProcessSessionCommand(session, command, argument); }
  // The card's answer as the test type takes it, right or wrong; a
  // self-scored card is only revealed.
  void AnswerShown(bool right) {
    switch (session->testType) {
      case kTestReviewOnly:
        return;
      case kTestSelfScored:
        Command(kCmdReveal);  // graded on the way on
        return;
      case kTestMultipleChoice: {
        // With two parts asked, a wrong answer is wrong in the second.
        const bool twoParts = session->fieldSets[session->currentFieldSet].askedCount > 1;
        const auto pick = [&](bool good) {
          Command(kCmdCheckAnswer, good ? session->correctChoice : (session->correctChoice + 1) % session->choiceCount);
        };
        pick(right || twoParts);
        if (session && session->state == kSessionSecondChoice) pick(right);
        return;
      }
      case kTestStrokeOrder:
        g_answer = right ? u"\x01" : u"\x02";
        break;
      case kTestFreeAnswer:
        g_answer = right ? u"hao3" : u"ma3";
        break;
      default:
        g_answer = right ? u"3" : u"1";
        break;
    }
    Command(kCmdCheckAnswer);
  }
  void AnswerAndMoveOn(bool right) {
    AnswerShown(right);
    if (session && session->testType == kTestSelfScored) Command(right ? kCmdCorrect : kCmdIncorrect);
    else if (session)
      Command(kCmdNext);
  }
  // Every event kept, and the choices' texts read as the window reads
  // them whenever it is told to fill them.
  static void RecordWithChoices(const SessionEventRecord* e, void* self, int32_t refresh) {
    auto* t = static_cast<SessionResumeTest*>(self);
    if (e->words[kEventChoices] && !e->words[kEventEnded]) {
      t->filledChoices.clear();
      for (int32_t i = 0; i < e->session->choiceCount; ++i) {
        WCHAR text[80] = {};
        GetSessionChoiceText(e->session, i, text, 80);
        t->filledChoices.emplace_back(reinterpret_cast<const char16_t*>(text));
      }
    }
    SessionTest::Record(e, self, refresh);
  }
  std::vector<std::u16string> filledChoices;
  // The last value each word was raised with, over the events from the
  // one that showed the card (it fills the choices) on; words that ask a
  // question or play a sound are no part of the card on screen.
  std::map<int32_t, int32_t> WordsFromShownCard() const {
    size_t from = 0;
    for (size_t i = 0; i < events.size(); ++i)
      if (events[i][kEventChoices]) from = i;
    std::map<int32_t, int32_t> words;
    for (size_t i = from; i < events.size(); ++i)
      for (int32_t w = 1; w < kSessionEventWords; ++w)
        if (events[i][w] && w != kEventRetest && w != kEventOutOfDue && w != kEventPlayAudio && w != kEventStopAudio)
          words[w] = events[i][w];
    return words;
  }
};

// Fault: a resumed session's start only redrew the card: no choices, no
// strokes and their buttons, no selectors, no marks.
TEST_F(SessionResumeTest, TheResumedStartRaisesWhatTheCardShowed) {
  enum Where { kQuestion, kChecked, kBrowsing };
  struct Case {
    int32_t type;
    Where where;
    bool retest;  // the card is the re-test pass's
    std::u16string entry;  // what the window shows as its entry (empty: none)
    int32_t ask = 1;  // Multiple-choice: the headword, or (7) the reading and the definition
  } const cases[] = {
      {kTestReviewOnly, kQuestion, false, u""},
      {kTestSelfScored, kQuestion, false, u""},
      {kTestSelfScored, kChecked, false, u""},
      {kTestMultipleChoice, kQuestion, false, u""},
      {kTestMultipleChoice, kChecked, false, u""},
      {kTestMultipleChoice, kBrowsing, false, u""},
      {kTestMultipleChoice, kQuestion, true, u""},
      {kTestMultipleChoice, kChecked, true, u""},
      {kTestMultipleChoice, kChecked, false, u"", 7},
      {kTestMultipleChoice, kBrowsing, false, u"", 7},
      {kTestStrokeOrder, kQuestion, false, u"\x01\x01\xE9FD"},
      {kTestStrokeOrder, kChecked, false, u"\x01\x02\xE9FD"},
      {kTestStrokeOrder, kChecked, true, u"\x01\x02\xE9FD"},
      {kTestStrokeOrder, kBrowsing, false, u"\x01\x02\xE9FD"},
      {kTestFreeAnswer, kQuestion, false, u"\x03ma\xE9FD"},
      {kTestFreeAnswer, kChecked, false, u"\x03ma3\xE9FD"},
      {kTestTonePractice, kQuestion, false, u"\x03hao\xE9FD"},
      {kTestTonePractice, kChecked, false, u"\x03hao1\xE9FD"},
      {kTestTonePractice, kChecked, true, u"\x03hao1\xE9FD"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("type " + std::to_string(c.type) + " asking " + std::to_string(c.ask) +
                 (c.where == kQuestion ? " question" : c.where == kChecked ? " checked" : " browsing") +
                 (c.retest ? " re-test" : ""));
    Set(kProType, c.type);
    Set(kProCardrepeatincorrect, c.retest ? 1 : 0);
    Set(kProSimpleMultishow, c.ask == 1 ? 2 : 0);
    Set(kProSimpleMultiask, c.ask);
    Build();
    ASSERT_NE(session, nullptr);
    session->onEvent = &RecordWithChoices;
    session->onText = &ScriptedWindow;
    g_entry.clear();
    Command(kCmdStart);
    // Card 1 answered (wrong for a re-test of it), then card 2 shown; a
    // re-test asks card 1 again once the others are answered.
    events.clear();
    AnswerAndMoveOn(!c.retest);
    if (c.retest)
      for (int card = 2; card <= 4 && session; ++card) AnswerAndMoveOn(true);
    ASSERT_NE(session, nullptr);
    ASSERT_EQ(session->retestPass, c.retest ? 1 : 0);
    ASSERT_EQ(session->currentCard, c.retest ? 1 : 2);
    g_entry = c.entry;
    if (c.where != kQuestion) AnswerShown(false);
    if (c.where == kBrowsing) {
      ASSERT_EQ(Command(kCmdBack), 0);
      ASSERT_EQ(session->state, kSessionBrowsing);
    }
    const std::vector<std::u16string> choicesBefore = filledChoices;
    const std::map<int32_t, int32_t> before = WordsFromShownCard();
    ASSERT_EQ(before.count(kEventChoices), 1u) << "the card's showing was seen";
    const int32_t state = session->state, savedState = session->savedState;
    ASSERT_EQ(SaveFlashSession(session), 0);
    FreeFlashSession(session);
    session = ResumeFlashSession(store, &RecordWithChoices, &ScriptedWindow, this);
    ASSERT_NE(session, nullptr);
    events.clear();
    filledChoices.clear();
    g_entry = u"\x04other\xE9FD";  // the window gives no other entry now
    Command(kCmdStart);
    ASSERT_NE(session, nullptr);
    EXPECT_EQ(session->state, state);
    EXPECT_EQ(session->savedState, savedState);
    EXPECT_EQ(session->currentCard, c.retest ? 1 : 2);
    std::map<int32_t, int32_t> after;
    for (const auto& e : events)
      for (int32_t w = 1; w < kSessionEventWords; ++w)
        if (e[w]) after[w] = e[w];
    for (const auto& [word, value] : before) {
      EXPECT_EQ(after.count(word), 1u) << "word " << word;
      if (after.count(word)) {
        EXPECT_EQ(after[word], value) << "word " << word;
      }
    }
    // The choices filled again are the ones on screen (the second part's
    // after its check).
    EXPECT_EQ(filledChoices, choicesBefore);
    if (c.type == kTestMultipleChoice) {
      EXPECT_FALSE(choicesBefore.empty());
    }
    // The entry the window showed comes back with the card.
    EXPECT_EQ(after.count(kEventAnswerEntry), c.entry.empty() ? 0u : 1u);
    int32_t kind = 0;
    AnswerEntryItem items[4] = {};
    const int32_t n = GetSessionAnswerEntry(session, &kind, items, 4);
    if (c.entry.empty()) {
      EXPECT_EQ(n, 0);
      EXPECT_EQ(kind, 0);
    } else {
      ASSERT_EQ(n, 1);
      EXPECT_EQ(kind, c.entry[0]);
      EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(items[0].text), static_cast<size_t>(items[0].length)),
                c.entry.substr(1, c.entry.size() - 2));
    }
    FreeFlashSession(session);
    session = nullptr;
  }
}

// A session saved while one of its questions is up: the no-more-due-cards
// question, the re-test's notice, "Results Not Saved". The owner ends the
// session saved from inside the event, as the window does for a close
// under the box. Resumed and answered to the end, it asks and shows
// exactly what a session never put aside does: the same cards in the same
// order (none skipped, none twice), the same answers counted, the same
// grades written.
class SavedUnderAQuestionTest : public SessionResumeTest {
 protected:
  // The learner's answer to the no-more-due-cards question: go on (Yes),
  // stop (No), go on without scoring (Cancel).
  enum DueAnswer { kGoOn, kStop, kWithoutScores };
  // What the owner does with a question: end the session saved the first
  // time `saveAt` is raised (when `saving`), else answer as the learner.
  static void Owner(const SessionEventRecord* e, void* self, int32_t refresh) {
    auto* t = static_cast<SavedUnderAQuestionTest*>(self);
    SessionTest::Record(e, self, refresh);
    if (e->words[kEventEnded]) {
      t->counts = {e->session->correctAnswers, e->session->incorrectAnswers};
      return;
    }
    if (!e->words[t->saveAt]) return;
    ++t->asked;
    if (t->saving && !t->saved) {
      t->saved = true;
      ProcessSessionCommand(e->session, kCmdEnd, 1);
      return;
    }
    if (e->words[kEventOutOfDue] && t->dueAnswer == kWithoutScores)
      ProcessSessionCommand(e->session, kCmdScoringOff, 0);
    else if (e->words[kEventOutOfDue] && t->dueAnswer == kStop)
      ProcessSessionCommand(e->session, kCmdEnd, 0);
  }
  // One step of the learner: a card on its question is noted and answered
  // (wrong when it is card 2 outside the re-test), a checked one left.
  void Step() {
    if (session->state == kSessionQuestion) {
      shown.push_back({session->currentCard, session->retestPass});
      const bool right = session->currentCard != 2 || session->retestPass;
      if (session->testType == kTestSelfScored) {
        Command(kCmdReveal);
        Command(right ? kCmdCorrect : kCmdIncorrect);
      } else {
        Command(kCmdCheckAnswer, right ? session->correctChoice : (session->correctChoice + 1) % session->choiceCount);
      }
    } else if (session->state == kSessionAnswerShown && session->testType == kTestSelfScored) {
      // Shown again after a resume with its answer scored: the grade
      // given now counts for nothing.
      Command(kCmdCorrect);
    } else {
      Command(kCmdNext);
    }
  }
  void Drive() {
    for (int steps = 0; session && steps < 40; ++steps) Step();
    EXPECT_EQ(session, nullptr) << "answered to the end";
  }
  struct Run {
    std::vector<std::pair<int32_t, int>> shown;
    std::pair<int32_t, int32_t> counts;
    std::vector<std::string> histories;
    int asked = 0;
  };
  // The whole session from its build, put aside under the question and
  // resumed when `save`.
  Run Session(bool save) {
    shown.clear();
    counts = {-1, -1};
    asked = 0;
    saving = save;
    saved = false;
    SeedRandomForTests(31);  // the same cards in the same order each run
    Build();
    EXPECT_NE(session, nullptr);
    if (!session) return {};
    session->onEvent = &Owner;
    Command(kCmdStart);
    if (save) {
      for (int steps = 0; session && steps < 40; ++steps) Step();
      EXPECT_TRUE(saved) << "the question came";
      EXPECT_EQ(session, nullptr);
      EXPECT_NE(HasSavedFlashSession(), 0);
      if (olderRecord) CutTheRecordsLastWord();
      session = ResumeFlashSession(store, &Owner, nullptr, this);
      EXPECT_NE(session, nullptr);
      if (!session) return {};
      EXPECT_EQ(HasSavedFlashSession(), 0);
      Command(kCmdStart);
    }
    Drive();
    Run run{shown, counts, {}, asked};
    for (int32_t card = 1; card <= 4; ++card) {
      CardScoreRecord r{};
      ReadCardScore(store, scorefile, card, &r, 0);
      run.histories.emplace_back(reinterpret_cast<const char*>(r.history),
                                 strnlen(reinterpret_cast<const char*>(r.history), sizeof r.history));
    }
    return run;
  }

  // The saved file as the build before this one wrote it: the record
  // without its last words (the question's mark and each answer's share of
  // the statistics).
  void CutTheRecordsLastWord() {
    const uint32_t cut = 4 + kSessionUndoMax * 12;
    const std::string path = HostOf("\\Program Files\\Sorvi\\Sorvi Saved Flash Session");
    std::vector<char> bytes;
    {
      std::ifstream in(path, std::ios::binary);
      bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    ASSERT_GT(bytes.size(), 8u);
    uint32_t end = 0;
    std::memcpy(&end, bytes.data() + 4, 4);
    ASSERT_LE(end, bytes.size());
    ASSERT_GE(end, cut);
    bytes.erase(bytes.begin() + end - cut, bytes.begin() + end);
    end -= cut;
    std::memcpy(bytes.data() + 4, &end, 4);
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }

  int32_t saveAt = 0;
  DueAnswer dueAnswer = kGoOn;
  bool olderRecord = false;
  bool saving = false, saved = false;
  int asked = 0;
  std::vector<std::pair<int32_t, int>> shown;  // each card on its question, and whether in the re-test
  std::pair<int32_t, int32_t> counts;          // right and wrong answers at the end
};

// Fault: a session saved under the no-more-due-cards question resumed with
// no card; the card drawn before the question was never shown nor scored.
TEST_F(SavedUnderAQuestionTest, ResumesAsIfNeverPutAside) {
  struct Case {
    const char* name;
    int32_t saveAt;
    int32_t type;
    int32_t prompt;  // the score prompt: a checked card waits for Next
    bool spaced;     // Repetition-spaced: cards 1 and 2 due, 3 and 4 not
    bool retest;
    bool readOnly;  // no score row can be written
    DueAnswer dueAnswer;
    bool older = false;  // saved by the build before the question's own mark
  } const cases[] = {
      {"no more due cards, Yes", kEventOutOfDue, kTestSelfScored, 0, true, false, false, kGoOn},
      {"no more due cards, with the prompt", kEventOutOfDue, kTestSelfScored, 1, true, false, false, kGoOn},
      {"no more due cards, Cancel", kEventOutOfDue, kTestSelfScored, 0, true, false, false, kWithoutScores},
      {"no more due cards, No", kEventOutOfDue, kTestSelfScored, 0, true, false, false, kStop},
      {"no more due cards, No, re-test", kEventOutOfDue, kTestSelfScored, 0, true, true, false, kStop},
      {"no more due cards, Multiple-choice", kEventOutOfDue, kTestMultipleChoice, 0, true, true, false, kGoOn},
      {"no more due cards, saved by the build before", kEventOutOfDue, kTestSelfScored, 0, true, false, false, kGoOn,
       true},
      {"the re-test", kEventRetest, kTestSelfScored, 0, false, true, false, kGoOn},
      {"the re-test, Multiple-choice", kEventRetest, kTestMultipleChoice, 0, false, true, false, kGoOn},
      {"Results Not Saved", kEventScoresNotSaved, kTestSelfScored, 0, false, false, true, kGoOn},
      {"Results Not Saved, with the prompt", kEventScoresNotSaved, kTestSelfScored, 1, false, true, true, kGoOn},
      {"Results Not Saved, Multiple-choice", kEventScoresNotSaved, kTestMultipleChoice, 0, true, false, true, kGoOn},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    saveAt = c.saveAt;
    dueAnswer = c.dueAnswer;
    olderRecord = c.older;
    // The spaced preset, with the fixture's choices.
    ASSERT_EQ(ResetProfileToPreset(store, GetCurrentProfileId(store), 1), 0);
    Set(kProLanguage, 4096);
    Set(kProScoretype, kScoringAutomatic);
    Set(kProNumchoices, 3);
    Set(kProSimpleMultishow, 2);
    Set(kProSimpleMultiask, 1);
    Set(kProLimitunlearned, 0);
    Set(kProCardselection, kSelectRepetitionSpaced);
    if (!c.spaced) Plain();
    Set(kProType, c.type);
    Set(kProScoreprompt, c.prompt);
    Set(kProCardrepeatincorrect, c.retest ? 1 : 0);
    auto run = [&](bool save) {
      Score(1, 100, "5", now - 10 * 86400);
      Score(2, 100, "5", now - 20 * 86400);
      Score(3, 9000, "5", now);
      Score(4, 9000, "5", now);
      if (c.readOnly) OnStore("PRAGMA query_only = ON");
      Run r = Session(save);
      if (c.readOnly) OnStore("PRAGMA query_only = OFF");
      return r;
    };
    const Run plain = run(false);
    ASSERT_GE(plain.asked, 1) << "the question comes in the session";
    ASSERT_FALSE(plain.shown.empty());
    const Run resumed = run(true);
    EXPECT_EQ(resumed.shown, plain.shown) << "the cards asked, in order";
    EXPECT_EQ(resumed.counts, plain.counts) << "right and wrong answers";
    EXPECT_EQ(resumed.histories, plain.histories) << "the grades written";
    if (c.saveAt == kEventOutOfDue) {
      EXPECT_EQ(resumed.asked, 2) << "the question comes back once";
    }
    DeleteSavedFlashSession();
  }
}

// Fault: Remove Card past the due cards under another program's lock left
// the session without a card (the next could not be read), which a resume
// took for the question at the due cards' end: "No more cards are due" was
// asked again and the card answered before it shown again. Now only the
// question's own mark, saved with the session, brings it back; Next draws
// the card not read.
TEST_F(SavedUnderAQuestionTest, ACardUnreadPastTheDueCardsIsNoQuestionOnResume) {
  OnStore("INSERT INTO sorvi_flash_cards (id, lang, hw, pron, defn, wordlength) VALUES "
          "(5, 4096, '人', 'ren2', 'person', 1)");
  ASSERT_EQ(ResetProfileToPreset(store, GetCurrentProfileId(store), 1), 0);
  Set(kProLanguage, 4096);
  Set(kProType, kTestSelfScored);
  Set(kProScoretype, kScoringAutomatic);
  Set(kProScoreprompt, 0);
  Set(kProLimitunlearned, 0);
  Set(kProCardrepeatincorrect, 0);
  Set(kProCardselection, kSelectRepetitionSpaced);
  Score(1, 100, "5", now - 10 * 86400);  // the one due card
  for (int32_t card = 2; card <= 5; ++card) Score(card, 9000, "5", now);
  saveAt = kEventOutOfDue;
  dueAnswer = kGoOn;
  Build();
  ASSERT_NE(session, nullptr);
  session->onEvent = &Owner;
  Command(kCmdStart);
  std::vector<int32_t> answered;
  for (int i = 0; i < 2 && session; ++i) {  // the due card, then the first after the question
    answered.push_back(session->currentCard);
    Command(kCmdReveal);
    Command(kCmdCorrect);
  }
  ASSERT_NE(session, nullptr);
  ASSERT_EQ(asked, 1) << "the question came once";
  const int32_t removed = session->currentCard;
  WhileHeld([&] { Command(kCmdRemoveCard); });
  ASSERT_NE(session, nullptr);
  ASSERT_EQ(session->currentCard, -1) << "the next card was not read";
  ASSERT_EQ(Asked(kEventCardUnread), 1);
  Command(kCmdEnd, 1);
  ASSERT_EQ(session, nullptr);
  session = ResumeFlashSession(store, &Owner, nullptr, this);
  ASSERT_NE(session, nullptr);
  Command(kCmdStart);
  ASSERT_NE(session, nullptr);
  EXPECT_EQ(asked, 1) << "no second question";
  EXPECT_EQ(session->currentCard, -1) << "no card shown again";
  Command(kCmdNext);
  std::vector<int32_t> after;
  for (int steps = 0; session && steps < 8; ++steps) {
    after.push_back(session->currentCard);
    Command(kCmdReveal);
    Command(kCmdCorrect);
  }
  EXPECT_EQ(session, nullptr) << "answered to the end";
  EXPECT_EQ(asked, 1);
  std::vector<int32_t> all = answered;
  all.insert(all.end(), after.begin(), after.end());
  all.push_back(removed);
  std::sort(all.begin(), all.end());
  EXPECT_EQ(all, (std::vector<int32_t>{1, 2, 3, 4, 5})) << "each card once, the one taken out never again";
}

// An answer being entered goes with the card only as the window last gave
// it: a window that gives none keeps what was kept (saved again before any
// window drew it), and the next card starts without one.
TEST_F(SessionResumeTest, TheEntryGoesWithItsCardOnly) {
  Set(kProType, kTestFreeAnswer);
  Build();
  ASSERT_NE(session, nullptr);
  session->onText = &ScriptedWindow;
  Command(kCmdStart);
  g_entry = u"\x03ha\xE9FD";
  ASSERT_EQ(SaveFlashSession(session), 0);
  FreeFlashSession(session);
  // Resumed with no window to read: saved again as it came.
  session = ResumeFlashSession(store, &SessionTest::Record, &ScriptedWindow, this);
  ASSERT_NE(session, nullptr);
  g_entry.clear();
  ASSERT_EQ(SaveFlashSession(session), 0);
  FreeFlashSession(session);
  session = ResumeFlashSession(store, &SessionTest::Record, &ScriptedWindow, this);
  ASSERT_NE(session, nullptr);
  int32_t kind = 0;
  AnswerEntryItem item{};
  ASSERT_EQ(GetSessionAnswerEntry(session, &kind, &item, 1), 1);
  EXPECT_EQ(kind, 3);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(item.text), static_cast<size_t>(item.length)), u"ha");
  // Checked and moved on: the next card has no entry.
  g_answer = u"ni3";
  g_entry = u"\x03ni3\xE9FD";
  Command(kCmdCheckAnswer);
  ASSERT_EQ(session->state, kSessionAfterCorrect);
  Command(kCmdNext);
  ASSERT_EQ(session->currentCard, 2);
  EXPECT_EQ(GetSessionAnswerEntry(session, &kind, &item, 1), 0);
  EXPECT_EQ(kind, 0);
}

// The entry's kind and items as the window reads them back; the file they
// come from is untrusted.
TEST(AnswerEntryTest, SplitIntoKindAndItems) {
  struct Case {
    std::u16string entry;
    int32_t units, room;
    int32_t kind;
    std::vector<std::u16string> items;
    const char* why;
  } const cases[] = {
      {u"", 8, 4, 0, {}, "no entry"},
      {u"\x01", 8, 4, 1, {}, "a kind without items"},
      {u"\x03ni3\xE9FDhao\xE9FD", 16, 4, 3, {u"ni3", u"hao"}, "two items"},
      {u"\x03\xE9FD\xE9FDx\xE9FD", 16, 4, 3, {u"", u"", u"x"}, "empty items keep their places"},
      {u"\x02text", 16, 4, 2, {}, "text without its end is no item"},
      {u"\x03""a\xE9FD""b\xE9FD""c\xE9FD", 16, 2, 3, {u"a", u"b"}, "items beyond the room are left out"},
      {u"\x03""ab\xE9FD""cd\xE9FD", 4, 4, 3, {u"ab"}, "nothing is read past the units"},
  };
  for (const Case& c : cases) {
    std::vector<WCHAR> entry(c.entry.begin(), c.entry.end());
    entry.push_back(0);
    std::vector<AnswerEntryItem> items(static_cast<size_t>(c.room));
    int32_t kind = -1;
    const int32_t n = SplitAnswerEntry(entry.data(), c.units, &kind, items.data(), c.room);
    EXPECT_EQ(kind, c.kind) << c.why;
    ASSERT_EQ(n, static_cast<int32_t>(c.items.size())) << c.why;
    for (int32_t i = 0; i < n; ++i)
      EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(items[i].text), static_cast<size_t>(items[i].length)),
                c.items[static_cast<size_t>(i)])
          << c.why << " " << i;
  }
}

}  // namespace
