#include "flash/session_commands.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>

#include "engine/dict_set.h"
#include "engine/engine_time.h"
#include "engine/mem_handle.h"
#include "engine/pinyin.h"
#include "engine/preferences.h"
#include "engine/sql_db.h"
#include "engine/sql_query.h"
#include "engine/sql_text.h"
#include "engine/system_services.h"
#include "flash/card_content.h"
#include "flash/card_rows.h"
#include "flash/card_scores.h"
#include "flash/cards.h"
#include "flash/categories.h"
#include "flash/chunked_array.h"
#include "flash/flash_sql.h"
#include "flash/session.h"
#include "flash/session_file.h"
#include "flash/session_queries.h"
#include "flash/store.h"
#include "flash/store_schema.h"
#include "platform/engine_lock.h"
#include "platform/heap.h"

#include <initializer_list>
#include <vector>

namespace {

// Hands the event to the owner. The owner may end the session from inside
// (command 28 while it answers a question); that end waits until the
// callback has returned and runs then. False when it ran: the session may
// be freed, and the caller must not use it any more.
bool Emit(FlashSession* s, const SessionEventRecord& e) {
  if (!s->onEvent) return true;
  ++s->eventDepth;
  s->onEvent(&e, s->userData, 1);
  --s->eventDepth;
  // What a lock refused in this step is tried again in the next.
  if (s->eventDepth == 0) s->readsHeldOff = 0;
  if (!s->endPending || s->eventDepth != 0) return true;
  s->endPending = 0;
  ProcessSessionCommand(s, kCmdEnd, s->endArgument);
  return false;
}

// A word the window is told a value in: kEventCardUnread a kUnread…;
// kEventChangeFailed the command (21, 23, 26 or 30) whose change of the
// shown card the store refused, nothing changed.
struct ValuedWord {
  int32_t word = 0;
  int32_t value = 0;
};

// The window is asked for each of `words`, and told `valued` when given.
// False when the session ended.
bool Notify(FlashSession* s, std::initializer_list<int32_t> words, ValuedWord valued = {}) {
  SessionEventRecord e{};
  e.session = s;
  for (int32_t w : words)
    if (w > 0 && w < kSessionEventWords) e.words[w] = 1;
  if (valued.word > 0 && valued.word < kSessionEventWords) e.words[valued.word] = valued.value;
  return Emit(s, e);
}

void Redraw(FlashSession* s) {
  Notify(s, {kEventLayout, kEventButtons, kEventTopField1, kEventTopField2, kEventTopField3, kEventDefinition});
}

// The stroke box's buttons by state: drawing the strokes, replaying them
// once checked, replaying only while browsing.
enum : int32_t { kStrokeButtonsDrawing = 1, kStrokeButtonsChecked = 2, kStrokeButtonsBrowsing = 3 };
int32_t StrokeButtonMode(const FlashSession* s) {
  if (s->state == kSessionBrowsing) return kStrokeButtonsBrowsing;
  if (s->state == kSessionAfterCorrect || s->state == kSessionAfterIncorrect) return kStrokeButtonsChecked;
  return kStrokeButtonsDrawing;
}

// The event of a card coming into view: the whole window's parts, a
// Stroke Order card's strokes and buttons, and the selectors of an answer
// entered in them.
SessionEventRecord ShownCardEvent(FlashSession* s) {
  SessionEventRecord record{};
  record.session = s;
  for (int32_t w : {kEventChoices, kEventLayout, kEventButtons, kEventTopField1, kEventTopField2, kEventTopField3,
                    kEventDefinition, kEventClearSketch})
    record.words[w] = 1;
  if (s->testType == kTestStrokeOrder) {
    record.words[kEventStrokes] = 1;
    record.words[kEventStrokeButtons] = StrokeButtonMode(s);
  }
  switch (GetSessionInputMode(s)) {
    case kInputTones:
      // The tones are entered behind the card's syllables: each box shows
      // its own.
      record.words[kEventSelectorTexts] = 1;
      [[fallthrough]];
    case kInputCharacters:
    case kInputSyllables:
    case kInputSyllablesNoKeyboard:
      record.words[kEventSelectors] = 1;
      break;
    default:
      break;
  }
  return record;
}

// A browsing step: another card (or the live one again) comes into view.
// Its stroke marks follow the load when the live card was already checked.
void RedrawBrowsed(FlashSession* s) {
  SessionEventRecord e{};
  e.session = s;
  for (int32_t w : {kEventLayout, kEventButtons, kEventTopField1, kEventTopField2, kEventTopField3, kEventDefinition})
    e.words[w] = 1;
  if (s->testType == kTestStrokeOrder) {
    e.words[kEventStrokes] = 1;
    e.words[kEventStrokeButtons] = StrokeButtonMode(s);
  }
  if (!Emit(s, e)) return;
  if (s->testType == kTestStrokeOrder && StrokeButtonMode(s) == kStrokeButtonsChecked) {
    SessionEventRecord marks{};
    marks.session = s;
    marks.words[kEventStrokeMarks] = s->state == kSessionAfterCorrect ? kMarkColourRight : kMarkColourWrong;
    Emit(s, marks);
  }
}

bool IsLive(const FlashSession* s) { return s->state != kSessionBrowsing; }

// The window's first sight of a card already on screen (a resumed
// session): everything showing it brought (its choices, strokes and
// selectors, as Advance sends them), the answer entry kept with it, then
// what checking it added (the marks over the strokes and the selectors the
// entry filled). False when the session ended.
bool ShowLiveCard(FlashSession* s) {
  SessionEventRecord e = ShownCardEvent(s);
  const bool checked = s->state == kSessionAfterCorrect || s->state == kSessionAfterIncorrect;
  const int32_t colour = s->state == kSessionAfterCorrect ? kMarkColourRight : kMarkColourWrong;
  if (checked && s->testType == kTestMultipleChoice) e.words[kEventChoiceMarks] = colour;
  if (s->answerEntry[0]) e.words[kEventAnswerEntry] = 1;
  if (!Emit(s, e)) return false;
  if (!checked || s->testType == kTestMultipleChoice) return true;
  SessionEventRecord marks{};
  marks.session = s;
  if (s->testType == kTestStrokeOrder) marks.words[kEventStrokeMarks] = colour;
  else if (s->testType == kTestFreeAnswer || s->testType == kTestTonePractice)
    marks.words[kEventSelectorMarks] = colour;
  else
    return true;
  return Emit(s, marks);
}

// Command 29 for a card already shown. While browsing, the live card's
// answer controls stand under the browsed card: they come first, drawn as
// the live card, then the browsed card as browsing draws it.
void ShowCardAgain(FlashSession* s) {
  if (s->currentCard < 0) {
    Redraw(s);
    return;
  }
  if (IsLive(s)) {
    ShowLiveCard(s);
    return;
  }
  const int32_t position = s->browsePosition;
  s->state = s->savedState;
  s->browsePosition = -1;
  if (!ShowLiveCard(s)) return;
  s->state = kSessionBrowsing;
  s->browsePosition = position;
  RedrawBrowsed(s);
}

void MarkAnswerShown(FlashSession* s) {
  // 0 means "not yet": a tick count of 0 is taken as 1.
  if (s->answerTicks == 0) s->answerTicks = std::max(GetTicks(), 1u);
}

// Shows the card: newest first in the order array with its score row, as
// read, kept for undo.
void RecordShownCard(FlashSession* s, int32_t card, const CardScoreRecord& row) {
  if (s->order && s->orderCapacity > 0) {
    const int32_t kept = std::min(s->orderCount, s->orderCapacity - 1);
    std::memmove(s->order + 1, s->order, static_cast<size_t>(kept) * sizeof(uint32_t));
    s->order[0] = (static_cast<uint32_t>(card) & kOrderCardMask) |
                  (static_cast<uint32_t>(std::max(s->currentFieldSet, 0) & 7) << kOrderFieldSetShift);
    s->orderCount = kept + 1;
  }
  const int32_t keptUndo = std::min(s->undoCount, kSessionUndoMax - 1);
  std::memmove(&s->undo[1], &s->undo[0], static_cast<size_t>(keptUndo) * sizeof(CardScoreRecord));
  std::memmove(&s->undone[1], &s->undone[0], static_cast<size_t>(keptUndo));
  std::memmove(&s->undoTallies[1], &s->undoTallies[0], static_cast<size_t>(keptUndo) * sizeof(SessionAnswerTally));
  s->undo[0] = row;
  s->undone[0] = 0;
  s->undoTallies[0] = SessionAnswerTally{};
  s->undoCount = keptUndo + 1;
}

bool StartRetest(FlashSession* s) {
  std::vector<uint32_t> entries;
  for (int32_t i = s->orderCount - 1; i >= 0; --i)
    if (s->order[i] & kOrderIncorrectFlag) entries.push_back(s->order[i] & ~kOrderIncorrectFlag);
  if (!s->retestPass) {
    // The same card with the same field set is re-tested once.
    std::vector<uint32_t> unique;
    for (uint32_t e : entries)
      if (std::find(unique.begin(), unique.end(), e) == unique.end()) unique.push_back(e);
    entries.swap(unique);
  }
  if (entries.empty()) return false;
  ChunkedArray* list = CreateChunkedArray(2, kChunkedDefaultPerChunk, kChunkedDefaultMaxChunks, 0);
  auto* sequence = static_cast<uint8_t*>(LocalAlloc(LPTR, entries.size()));
  if (!list || !sequence) {
    FreeChunkedArray(list);
    if (sequence) LocalFree(sequence);
    return false;
  }
  if (s->repeatIncorrectShuffle)
    ShuffleIdArray(reinterpret_cast<int32_t*>(entries.data()), static_cast<uint32_t>(entries.size()), s->randomState);
  for (size_t i = 0; i < entries.size(); ++i) {
    AppendChunkedArray(list, entries[i] & kOrderCardMask, 0);
    sequence[i] = static_cast<uint8_t>((entries[i] >> kOrderFieldSetShift) & 7);
  }
  FreeChunkedArray(s->cards);
  s->cards = list;
  if (s->fieldSequence) LocalFree(s->fieldSequence);
  s->fieldSequence = sequence;
  s->fieldSequenceLength = static_cast<int32_t>(entries.size());
  s->fieldChoice = kFieldChoiceSequence;
  s->cardsToAsk = static_cast<int32_t>(entries.size());
  s->unlimited = 0;
  s->noRepeat = 1;
  s->orderCount = 0;
  s->undoCount = 0;
  s->method = kSelectRandom;
  s->scoring.kind = kScoringNone;
  s->scoring.scorePrompt = 0;
  if (!s->repeatIncorrectLoop) s->repeatIncorrect = 0;
  s->questionIndex = -1;
  s->nextPosition = 0;
  s->dueCount = s->dueToAsk = 0;
  s->retestPass = 1;
  return true;
}

// A card of the order array was answered wrong: a re-test pass would ask it.
bool AnyIncorrectShown(const FlashSession* s) {
  for (int32_t i = 0; i < s->orderCount; ++i)
    if (s->order[i] & kOrderIncorrectFlag) return true;
  return false;
}

// The next card of the list in its order (shuffled again at its end
// unless each card is asked once), or -1.
int32_t TakeListedCard(FlashSession* s, int32_t* position) {
  if (s->nextPosition >= s->cards->count) {
    if (s->unlimited || s->noRepeat || s->cards->count == 0) return -1;
    ShuffleChunkedArray(s->cards, s->randomState);
    s->nextPosition = 0;
  }
  *position = s->nextPosition;
  return GetChunkedArrayItem(s->cards, s->nextPosition++);
}

// A card taken from the list for showing, and where from, to put it back.
struct DrawnCard {
  int32_t card = -1;
  int32_t position = -1;  // in the list; -1 for a weighted draw
  uint32_t weight = 0;    // a weighted draw's weight
};

// The next card to try, or -1.
int32_t TakeNextCard(FlashSession* s, DrawnCard* d) {
  d->position = -1;
  d->card = s->method == kSelectFrequency ? PickWeightedCard(s, &d->weight) : TakeListedCard(s, &d->position);
  return d->card;
}

// The next card's field set: from the sequence or the next in turn (by
// its score once the card is drawn).
void ChooseNextFieldSet(FlashSession* s) {
  if (s->fieldSetCount <= 0) return;
  if (s->fieldChoice == kFieldChoiceSequence) {
    const int32_t next = s->questionIndex + 1;
    s->currentFieldSet = next >= 0 && next < s->fieldSequenceLength ? s->fieldSequence[next] : 0;
    if (s->currentFieldSet >= s->fieldSetCount) s->currentFieldSet = 0;
  } else {
    s->currentFieldSet = (s->currentFieldSet + 1) % s->fieldSetCount;
    if (s->currentFieldSet < 0) s->currentFieldSet = 0;
  }
}

bool DrawAndShowCard(FlashSession* s, int endFlag, int32_t fieldSetBefore);

// false when the session ended (and is freed).
bool Advance(FlashSession* s, int endFlag) {
  const int32_t fieldSet = s->currentFieldSet;
  ChooseNextFieldSet(s);
  return DrawAndShowCard(s, endFlag, fieldSet);
}

// The out-of-due question is up (or was when the session was saved): the
// card it leads to was drawn, the one before the next position, and is not
// shown yet; no card is current. A live session is also without a card
// when the card drawn could not be read (PutBackUnreadCard): only the
// question's own mark tells the two apart.
bool DueQuestionUp(const FlashSession* s) {
  return s->dueQuestionUp && s->currentCard < 0 && s->state != kSessionBrowsing && s->nextPosition > 0;
}

// A session saved under the out-of-due question: the question is asked
// again, and its card drawn again, in the field set chosen for it.
bool AskDueQuestionAgain(FlashSession* s) {
  --s->nextPosition;
  s->dueNoticeGiven = 0;
  s->dueQuestionUp = 0;
  return DrawAndShowCard(s, 0, s->currentFieldSet);
}

// A drawn card whose rows could not be read (another program holds the
// file, or it is damaged) is not shown as another: it goes back where it
// was drawn from, and the session stays on the card it shows, the field
// set and dictionary as they were; without a card shown (the start, a card
// taken out) the window shows none, and Next draws again. The window is
// told, with the counts that include the answer just given. False when the
// session ended.
bool PutBackUnreadCard(FlashSession* s, const DrawnCard& d, int32_t fieldSet, int32_t chunk,
                       const SessionDictRef& dictRef) {
  if (d.position >= 0) s->nextPosition = d.position;
  else if (s->method == kSelectFrequency)
    ReinsertWeightedCard(s, d.card, d.weight, s->currentChunk);
  s->currentChunk = chunk;
  s->currentFieldSet = fieldSet;
  s->dictRef = dictRef;
  // The counts take the answer in; the card's own values are not read
  // again under the lock that kept the next card's rows.
  HoldOffSessionReadsWhenHeld(s);
  constexpr ValuedWord unread{kEventCardUnread, kUnreadNextCard};
  if (s->currentCard >= 0) return Notify(s, {kEventTopField1, kEventTopField2, kEventTopField3}, unread);
  s->state = kSessionQuestion;
  return Notify(
      s, {kEventLayout, kEventButtons, kEventTopField1, kEventTopField2, kEventTopField3, kEventDefinition}, unread);
}

// Draws the next card in the field set chosen for it (the one before was
// `fieldSetBefore`) and shows it, asking first when the due cards have run
// out; else the re-test pass or the end. A card is shown only once its
// score row and its own row have been read.
bool DrawAndShowCard(FlashSession* s, int endFlag, int32_t fieldSetBefore) {
  const int32_t chunkBefore = s->currentChunk;
  const SessionDictRef dictRefBefore = s->dictRef;
  DrawnCard drawn;
  CardScoreRecord row{};
  int32_t card = -1;
  while (!endFlag && s->questionIndex + 1 < s->cardsToAsk) {
    card = TakeNextCard(s, &drawn);
    if (card < 0) break;
    // The score row first: the field set may go by it, and undo puts it back.
    int loaded = ReadCardScore(s->store, s->scoring.scorefile, card, &row, 0) == 0 ? 1 : -1;
    if (loaded > 0 && s->fieldChoice == kFieldChoiceByScore) s->currentFieldSet = FindFieldSetForScore(s, row.score);
    if (loaded > 0) loaded = LoadSessionCard(s, card);
    if (loaded < 0) return PutBackUnreadCard(s, drawn, fieldSetBefore, chunkBefore, dictRefBefore);
    if (loaded > 0) break;
    if (!s->unlimited && s->method != kSelectFrequency) {
      --s->cardsToAsk;
      if (drawn.position >= 0 && drawn.position < s->dueCount) --s->dueToAsk;
    }
    card = -1;
  }
  if (card >= 0 && s->method == kSelectRepetitionSpaced && drawn.position >= s->dueCount && !s->dueNoticeGiven &&
      !s->retestPass) {
    s->dueNoticeGiven = 1;
    // The last card is answered and scored: an end asked for now has no
    // answer of it left to score.
    s->currentCard = -1;
    // Up until answered: a session saved under it is saved so.
    s->dueQuestionUp = 1;
    // The counts under the question include the answer just given.
    if (!Notify(s, {kEventOutOfDue, kEventTopField1, kEventTopField2, kEventTopField3})) return false;
    s->dueQuestionUp = 0;
  }
  if (card < 0) {
    const bool anyShown = s->orderCount > 0;
    // The counts under the re-test's notice include the answer just given:
    // drawn before the pass starts its own.
    if (s->repeatIncorrect && anyShown && !s->retestAnnounced && AnyIncorrectShown(s) &&
        !Notify(s, {kEventTopField1, kEventTopField2, kEventTopField3}))
      return false;
    if (!s->repeatIncorrect || !anyShown || !StartRetest(s)) {
      EndFlashSession(s, 0, 0);
      return false;
    }
    if (!s->retestAnnounced) {
      s->retestAnnounced = 1;
      s->currentCard = -1;
      if (!Notify(s, {kEventRetest})) return false;
    }
    return Advance(s, 0);
  }
  s->currentCard = card;
  RecordShownCard(s, card, row);
  ++s->questionIndex;
  s->state = s->testType == kTestReviewOnly ? kSessionAnswerShown : kSessionQuestion;
  s->shownTicks = GetTicks();
  s->answerTicks = 0;
  if (s->state == kSessionAnswerShown) MarkAnswerShown(s);
  s->answerOverridden = 0;
  s->answerScored = 0;
  s->replaysUsed = 0;
  s->markCount = 0;
  std::memset(s->marks, 0, sizeof s->marks);
  std::memset(s->answerEntry, 0, sizeof s->answerEntry);
  if (s->testType == kTestMultipleChoice) PickChoiceDistractors(s, card, 0);
  SessionEventRecord e = ShownCardEvent(s);
  return Emit(s, e);
}

// What scoring an answer met: its score row kept from the file by another
// program's lock (that answer's loss alone: the answers after it are kept
// once the lock has gone), or any other failure (kept in scoreWriteFailed:
// no later answer is kept either).
enum class ScoreFailure { kNone, kHeld, kOther };

// The window is told that a score row could not be written: with each
// answer another program's lock kept from the file, else once a session
// (scoring goes on, its results are not kept). False when the session
// ended.
bool TellScoreWriteFailure(FlashSession* s, ScoreFailure now) {
  const bool held = now == ScoreFailure::kHeld;
  if (!held && (!s->scoreWriteFailed || s->scoreFailureTold)) return true;
  if (!held) s->scoreFailureTold = 1;
  return Notify(s, {kEventScoresNotSaved, kEventTopField1, kEventTopField2, kEventTopField3});
}

// Scores the answer of the card shown unless an end or a save scored it
// already, so that no answer counts twice. A failed row write does not
// stop the session.
ScoreFailure ScoreOnce(FlashSession* s, int32_t grade) {
  if (s->answerScored) return ScoreFailure::kNone;
  s->answerScored = 1;
  const uint8_t failedBefore = s->scoreWriteFailed;
  s->scoreWriteFailed = 0;
  ScoreSessionAnswer(s, grade);
  if (!s->scoreWriteFailed) {
    s->scoreWriteFailed = failedBefore;
    return ScoreFailure::kNone;
  }
  if (!SqlLockedByOtherProgram(s->store->database)) return ScoreFailure::kOther;
  s->scoreWriteFailed = failedBefore;  // told with this answer
  return ScoreFailure::kHeld;
}

// A pending Correct/Incorrect prompt (state 7 or 8, also while browsing)
// is scored 6 or 2, a Review Only card with -1: every ending counts it.
ScoreFailure ScorePendingAnswer(FlashSession* s) {
  if (s->currentCard < 0) return ScoreFailure::kNone;
  const int32_t live = s->state == kSessionBrowsing ? s->savedState : s->state;
  if (live == kSessionAfterCorrect) return ScoreOnce(s, 6);
  if (live == kSessionAfterIncorrect) return ScoreOnce(s, 2);
  if (live == kSessionAnswerShown && s->testType == kTestReviewOnly) return ScoreOnce(s, -1);
  return ScoreFailure::kNone;
}

// The store refuses its file for now or for good: another program holds it,
// or it is damaged.
bool FileRefused(const FlashSession* s) {
  return SqlLockedByOtherProgram(s->store->database) || SqlFileDamaged(s->store->database);
}

bool GradeAndMove(FlashSession* s, int32_t grade) {
  const int32_t card = s->currentCard;
  const ScoreFailure failed = ScoreOnce(s, grade);
  if (!TellScoreWriteFailure(s, failed)) return false;
  // The next card could not be read either: the learner stays on this one,
  // told once, and goes on with the next tap.
  if (failed != ScoreFailure::kNone && FileRefused(s)) return true;
  // A card that no longer meets the filters is not asked again; its order
  // and undo entries stay.
  if (s->cardLeaving && s->method != kSelectFrequency) TakeCardOutOfList(s, card);
  return Advance(s, 0);
}

bool FieldAsked(const FlashSession* s, uint32_t field) {
  if (s->currentFieldSet < 0 || s->currentFieldSet >= s->fieldSetCount) return false;
  const SessionFieldSet& f = s->fieldSets[s->currentFieldSet];
  return std::find(f.asked, f.asked + f.askedCount, field) != f.asked + f.askedCount;
}
bool FieldShown(const FlashSession* s, uint32_t field) {
  if (s->currentFieldSet < 0 || s->currentFieldSet >= s->fieldSetCount) return false;
  const SessionFieldSet& f = s->fieldSets[s->currentFieldSet];
  return std::find(f.shown, f.shown + f.shownCount, field) != f.shown + f.shownCount;
}

void Reveal(FlashSession* s) {
  s->state = kSessionAnswerShown;
  MarkAnswerShown(s);
  Redraw(s);
}

// Commands 4, 6, 7: reveal one asked field at a time.
void RevealPart(FlashSession* s, int32_t hiddenState, uint32_t field, uint32_t firstOther, int32_t firstState,
                uint32_t secondOther, int32_t secondState) {
  if (s->state == hiddenState) {
    Reveal(s);
  } else if (s->state == kSessionQuestion && FieldAsked(s, field)) {
    if (FieldAsked(s, firstOther)) s->state = firstState;
    else if (FieldAsked(s, secondOther))
      s->state = secondState;
    else {
      Reveal(s);
      return;
    }
    Redraw(s);
  }
}

// Command 26 on the shown card's score; a row that cannot be read or
// written changes nothing, the answer's score included.
void ChangeScore(FlashSession* s, int32_t argument) {
  FlashcardStore* store = s->store;
  const int32_t card = GetSessionCurrentCardId(s);
  if (card < 0) return;
  CardScoreRecord r;
  if (ReadCardScore(store, s->scoring.scorefile, card, &r, 0) != 0) {
    HoldOffSessionReadsWhenHeld(s);
    Notify(s, {}, {kEventChangeFailed, kCmdScoreChange});
    return;
  }
  const int64_t score = r.score;
  int64_t target = score;
  switch (argument) {
    case kScoreChangeDouble:
      target = score * 2;
      break;
    case kScoreChangeQuadruple:
      target = score * 4;
      break;
    case kScoreChangeHalve:
      target = score - score * 50 / 100;
      break;
    case kScoreChangeQuarter:
      target = score - score * 75 / 100;
      break;
    case kScoreChangeTenth:
      target = score - score * 90 / 100;
      break;
    case kScoreChangeIgnore:
      break;
    case kScoreChangeReset:
      break;
    default: {
      const int64_t amount = s->display.buttonScoreTarget;
      const int64_t direction = s->display.buttonScoreChange;
      const int64_t change = s->display.buttonScoreType == 1 ? amount * score / 100 : amount;
      if (direction == 0) target = score + change;
      else if (direction == 1)
        target = score - change;
      else
        target = std::max<int64_t>(amount < 0 ? -amount : amount, 1);
      break;
    }
  }
  int rc = 0;
  if (argument == kScoreChangeReset) rc = ResetCardScore(store, s->scoring.scorefile, card);
  else if (argument != kScoreChangeIgnore)
    rc = SetCardScore(store, s->scoring.scorefile, card,
                      static_cast<int32_t>(std::clamp<int64_t>(target, 1, INT32_MAX)));
  if (rc != 0) {
    Notify(s, {}, {kEventChangeFailed, kCmdScoreChange});
    return;
  }
  if (IsLive(s)) s->answerOverridden = 1;
  Redraw(s);
}

void Undo(FlashSession* s) {
  if (s->state != kSessionBrowsing) return;
  const int32_t at = s->browsePosition;
  if (at < 0 || at >= s->orderCount || at >= s->undoCount || s->undone[at]) return;
  const uint32_t entry = s->order[at];
  // The row first: a write the store refuses changes nothing.
  if (WriteCardScore(s->store, s->scoring.scorefile, static_cast<int32_t>(entry & kOrderCardMask), &s->undo[at]) != 0) {
    Notify(s, {}, {kEventChangeFailed, kCmdUndo});
    return;
  }
  // The statistics lose what the answer added to them, and only that: an
  // answer of a re-test pass or without scoring added nothing.
  SessionAnswerTally& tally = s->undoTallies[at];
  if (tally.counted) {
    if (entry & kOrderIncorrectFlag) s->incorrectAnswers = std::max(0, s->incorrectAnswers - 1);
    else
      s->correctAnswers = std::max(0, s->correctAnswers - 1);
    s->scoreSum -= tally.score;
    s->difficultySum -= tally.difficulty;
  }
  tally = SessionAnswerTally{};
  s->order[at] = entry & ~kOrderIncorrectFlag;
  s->undone[at] = 1;
  Redraw(s);
}

// The asked field of a Multiple-choice part, 0 when none.
uint32_t PartField(const FlashSession* s, int32_t part) {
  if (s->currentFieldSet < 0 || s->currentFieldSet >= s->fieldSetCount) return 0;
  const SessionFieldSet& f = s->fieldSets[s->currentFieldSet];
  return part >= 0 && part < f.askedCount ? f.asked[part] : 0;
}

uint32_t CardFieldOf(uint32_t field) {
  return field == kFieldHeadword     ? kCardFieldHeadword
         : field == kFieldDefinition ? kCardFieldDefinition
                                     : kCardFieldPronunciation;
}

// The card's text of a card field (kCardField…), marks removed, into
// *text; false when it cannot be read.
bool ReadCardText(FlashcardStore* store, int32_t card, uint32_t cardField, std::u16string* text) {
  MemHandle* h = NewMemHandle(2);
  const bool read = h && GetCardFieldText(store, card, cardField, h) == 0 && h->data;
  if (read) *text = reinterpret_cast<const char16_t*>(h->data);
  FreeMemHandle(h);
  return read;
}

// The card's text of the field, marks removed; empty when it cannot be
// read.
std::u16string CardText(FlashcardStore* store, int32_t card, uint32_t field) {
  std::u16string out;
  ReadCardText(store, card, CardFieldOf(field), &out);
  return out;
}

// -1 when the card's row cannot be read.
int32_t CardWordLength(FlashcardStore* store, int32_t card) {
  std::vector<int32_t> lengths;
  if (SelectFlashInts(store->database, kFlashCardsTable, kFlashCardColumns, kCardColumnCount, kCardId, card,
                      kCardWordLength, &lengths) != 0 ||
      lengths.empty())
    return -1;
  return lengths[0];
}

// The entry the answer was checked from goes with the card: a resumed
// session shows it again.
void KeepAnswerEntry(FlashSession* s, const WCHAR* entry) {
  std::memcpy(s->answerEntry, entry, sizeof s->answerEntry);
  s->answerEntry[kAnswerEntryUnits - 1] = 0;
}

// The result of a checked answer: state 7 or 8, the marks shown in the
// given colour (0xRRGGBB).
void NotifyAnswerResult(FlashSession* s, bool right, int32_t marksWord) {
  s->state = right ? kSessionAfterCorrect : kSessionAfterIncorrect;
  MarkAnswerShown(s);
  SessionEventRecord e{};
  e.session = s;
  for (int32_t w : {kEventLayout, kEventButtons, kEventTopField1, kEventTopField2, kEventTopField3, kEventDefinition})
    e.words[w] = 1;
  if (marksWord > 0) e.words[marksWord] = right ? kMarkColourRight : kMarkColourWrong;
  if (s->testType == kTestStrokeOrder) e.words[kEventStrokeButtons] = kStrokeButtonsChecked;
  if (s->display.audioAutoReveal) {
    e.words[kEventPlayAudio] = 1;
    ++s->replaysUsed;
  }
  Emit(s, e);
}

// Stroke Order: the user's stroke item numbers, item i right when it is
// number i + 1. Numbers outside 1-32 are no strokes of a mark slot and are
// passed over.
void CheckStrokes(FlashSession* s) {
  if (!s->onText) return;
  WCHAR items[kTypedAnswerMax + 1] = {}, entry[kAnswerEntryUnits] = {};
  s->onText(items, entry, s->userData);
  items[kTypedAnswerMax] = 0;
  KeepAnswerEntry(s, entry);
  uint8_t marks[sizeof s->marks] = {};
  int32_t count = 0, checked = 0;
  bool inOrder = true;
  for (int32_t i = 0; i < kChoiceMax && items[i]; ++i) {
    if (items[i] == kUnfilledItem) {
      if (s->requireFilled) return;  // not checked yet
      continue;
    }
    const int32_t number = static_cast<int32_t>(items[i]);
    if (number < 1 || number > kChoiceMax) continue;
    const bool right = number == i + 1;
    marks[number - 1] = right ? kMarkRight : kMarkWrong;
    inOrder = inOrder && right;
    count = std::max(count, number);
    ++checked;
  }
  std::memcpy(s->marks, marks, sizeof marks);
  s->markCount = count;
  NotifyAnswerResult(s, inOrder && checked > 0, kEventStrokeMarks);
}

bool IsSyllable(WCHAR c) { return c >= kSyllableFirst && c <= kSyllableLastArea; }
WCHAR WithoutTone(WCHAR code) { return static_cast<WCHAR>(code - (code - kSyllableFirst) % 5); }
int32_t ToneOf(WCHAR code) { return (code - kSyllableFirst) % 5; }

// Syllable codes of a pinyin text (codes already in it stay), placeholders
// kept.
std::u16string Syllables(DictEngine* engine, const std::u16string& text) {
  bool coded = false;
  for (char16_t c : text) coded = coded || (c >= kSyllableFirst && c <= kUnfilledItem);
  std::u16string parsed;
  if (coded) {
    parsed = text;
  } else {
    WCHAR low[kTypedAnswerMax * 2 + 1] = {};
    ParsePinyinQuery(engine, reinterpret_cast<const WCHAR*>(text.c_str()), low, nullptr, kTypedAnswerMax * 2 + 1,
                     kParseDefiniteTone | kParseWholeSyllables);
    parsed = reinterpret_cast<const char16_t*>(low);
  }
  std::u16string out;
  for (char16_t c : parsed)
    if (IsSyllable(c) || c == kUnfilledItem) out.push_back(c);
  return out;
}

// Free-answer and Tone Practice, command 10: the typed answer compared
// position by position with the card.
void CheckTyped(FlashSession* s) {
  if (!s->onText) return;
  WCHAR buffer[kTypedAnswerMax + 1] = {}, entry[kAnswerEntryUnits] = {};
  s->onText(buffer, entry, s->userData);
  buffer[kTypedAnswerMax] = 0;
  KeepAnswerEntry(s, entry);
  const std::u16string typed = reinterpret_cast<const char16_t*>(buffer);
  const int32_t card = s->currentCard;
  // The field the box took: the headword, the reading or its tones.
  const uint32_t field = GetTypedAnswerField(s);
  if (field == 0) return;
  const bool tones = s->testType == kTestTonePractice || field == kFieldTones;
  // The card's own texts first: an answer is not checked against texts
  // the store would not give (the window is told; the question stays).
  const int32_t length = CardWordLength(s->store, card);
  std::u16string answer, alternative, given = typed;
  const bool read = length >= 0 && (tones || field != kFieldHeadword
                                        ? ReadCardText(s->store, card, kCardFieldPronunciation, &answer)
                                        : ReadCardText(s->store, card, kCardFieldHeadword, &answer) &&
                                              ReadCardText(s->store, card, kCardFieldAltHeadword, &alternative));
  if (!read) {
    HoldOffSessionReadsWhenHeld(s);
    Notify(s, {}, {kEventCardUnread, kUnreadShownCard});
    return;
  }
  if (tones) {
    answer = Syllables(s->store->engine, answer);
    given.clear();
    for (char16_t c : typed)
      if (c >= u'0' && c <= u'5') given.push_back(c);
    if (s->requireFilled && given.size() < answer.size()) return;
    // Tone 5 is typed for the neutral tone the codes keep as 0.
    for (char16_t& c : answer) c = static_cast<char16_t>(u'0' + ToneOf(c));
    for (char16_t& c : given)
      if (c == u'5') c = u'0';
  } else if (field == kFieldHeadword) {
    if (s->requireFilled && typed.find(kUnfilledItem) != std::u16string::npos) return;
  } else {
    if (s->requireFilled && typed.find(kUnfilledItem) != std::u16string::npos) return;
    answer = Syllables(s->store->engine, answer);
    given = Syllables(s->store->engine, typed);
    if (s->ignoreTones) {
      for (char16_t& c : answer) c = WithoutTone(c);
      for (char16_t& c : given)
        if (IsSyllable(c)) c = WithoutTone(c);
    }
  }
  const int32_t longer = static_cast<int32_t>(std::max(given.size(), answer.size()));
  const int32_t n = std::min({length > 0 ? length : longer, longer, 4});
  bool right = n > 0;
  std::memset(s->marks, 0, sizeof s->marks);
  for (int32_t i = 0; i < n; ++i) {
    const bool same = i < static_cast<int32_t>(given.size()) &&
                      ((i < static_cast<int32_t>(answer.size()) && given[i] == answer[i]) ||
                       (i < static_cast<int32_t>(alternative.size()) && given[i] == alternative[i]));
    s->marks[i] = same ? kMarkRight : kMarkWrong;
    right = right && same;
  }
  s->markCount = n;
  NotifyAnswerResult(s, right, kEventSelectorMarks);
}

// Multiple-choice, command 10: the argument is the chosen index.
void CheckChoice(FlashSession* s, int32_t chosen) {
  s->chosenIndex = chosen;
  const bool right = chosen >= 0 && chosen == s->correctChoice;
  if (right && s->state == kSessionQuestion && PartField(s, 1) != 0) {
    s->state = kSessionSecondChoice;
    PickChoiceDistractors(s, s->currentCard, 1);
    s->chosenIndex = -1;
    Notify(s, {kEventChoices, kEventChoiceMarks, kEventButtons});
    return;
  }
  NotifyAnswerResult(s, right, kEventChoiceMarks);
}

// Commands 21 and 22; false when the session ended.
bool DropShownCard(FlashSession* s, bool deleteCard) {
  const int32_t card = GetSessionCurrentCardId(s);
  if (card < 0) return true;
  // The database and the lists first: moving on may end and free the
  // session. A delete the store refuses leaves the card in the session
  // and on screen; the window is told.
  if (deleteCard && DeleteCard(s->store, card) != 0) return Notify(s, {}, {kEventChangeFailed, kCmdDeleteCard});
  TakeCardOutOfSession(s, card);
  if (card != s->currentCard) {
    if (s->state == kSessionBrowsing && (s->browsePosition >= s->orderCount || s->browsePosition < 1)) {
      s->state = s->savedState;
      s->browsePosition = -1;
    }
    RedrawBrowsed(s);
    return true;
  }
  s->currentCard = -1;
  if (s->state == kSessionBrowsing) s->state = s->savedState;
  return Advance(s, 0);
}

}  // namespace

void PickChoiceDistractors(FlashSession* s, int32_t card, int32_t part) {
  if (!s || !s->store) return;
  const int32_t n = std::clamp(s->numChoices, 1, kChoiceMax);
  s->choiceCount = n;
  std::fill(std::begin(s->choiceIds), std::end(s->choiceIds), -1);
  s->chosenIndex = -1;
  const uint32_t field = PartField(s, part);
  // The choices' field, for their texts after the check too (the second
  // part's checked choices are drawn again on a resume).
  s->comparedField = field;
  // The pool: by word length for headwords and pronunciations (a longer
  // word only among cards of its own length), every candidate for a
  // definition.
  const int32_t length = CardWordLength(s->store, card);
  int32_t which = 5;
  ChunkedArray* pool = s->choicePool;
  if (field != kFieldDefinition && length >= 1 && length <= 4) {
    which = length - 1;
    pool = s->lengthPools[which];
  } else if (field != kFieldDefinition && length >= 5) {
    which = 4;
    pool = s->longPool;
  }
  const std::u16string answer = field == kFieldDefinition ? u"" : CardText(s->store, card, field);
  std::vector<int32_t> chosen;
  std::vector<std::u16string> texts;
  if (pool && pool->count > 0) {
    int32_t& cursor = s->poolCursor[which];
    if (cursor < 0 || cursor >= pool->count) cursor = 0;
    // The end of the pool reshuffles it; the walk goes on for one whole
    // pass after that, so every candidate is looked at once at least.
    for (int32_t steps = 0; steps < 2 * pool->count && static_cast<int32_t>(chosen.size()) < n - 1; ++steps) {
      uint32_t value = static_cast<uint32_t>(GetChunkedArrayItem(pool, cursor));
      if (++cursor >= pool->count) {
        cursor = 0;
        ShuffleChunkedArray(pool, s->randomState);
      }
      int32_t candidate = static_cast<int32_t>(value);
      if (which == 4) {
        if (static_cast<int32_t>(value >> 24) != std::min(length, 255)) continue;
        candidate = static_cast<int32_t>(value & 0xFFFFFFu);
      }
      if (candidate == card || std::find(chosen.begin(), chosen.end(), candidate) != chosen.end()) continue;
      const std::u16string text = CardText(s->store, candidate, field);
      if (field == kFieldDefinition) {
        if (text.empty()) continue;  // no definition to offer
      } else if (text.empty() || text == answer || std::find(texts.begin(), texts.end(), text) != texts.end()) {
        continue;
      }
      chosen.push_back(candidate);
      texts.push_back(text);
    }
  }
  s->correctChoice = static_cast<int32_t>(GetRandom32() % static_cast<uint32_t>(n));
  size_t next = 0;
  for (int32_t i = 0; i < n; ++i) {
    if (i == s->correctChoice) s->choiceIds[i] = card;
    else
      s->choiceIds[i] = next < chosen.size() ? chosen[next++] : -1;
  }
}

int GetSessionChoiceText(FlashSession* s, int32_t index, WCHAR* buffer, uint32_t size) {
  if (!buffer || size == 0) return 1;
  buffer[0] = 0;
  if (!s || index < 0 || index >= s->choiceCount || index >= kChoiceMax || s->choiceIds[index] < 0) return 1;
  // The field the choices were picked for; a session saved before it was
  // kept goes by the state.
  const uint32_t asked =
      s->comparedField ? s->comparedField : PartField(s, s->state == kSessionSecondChoice ? 1 : 0);
  const int32_t card = s->choiceIds[index];
  const uint32_t field = CardFieldOf(asked);
  std::u16string text = CardText(s->store, card, asked);
  // Compared in the stored key form, offered as the program writes pinyin.
  if (field == kCardFieldPronunciation && GetCardLanguage(s->store, card) == kCardLanguageChinese)
    text = ReadablePronunciation(s->store->engine, text);
  const size_t n = std::min<size_t>(text.size(), size - 1);
  for (size_t i = 0; i < n; ++i) buffer[i] = static_cast<WCHAR>(text[i]);
  buffer[n] = 0;
  return 0;
}


int LoadSessionCard(FlashSession* s, int32_t card) {
  if (!s || !s->store || card < 0) return 0;
  s->dictRef = SessionDictRef{kSessionDictSlotNone, -1};
  const bool forced = s->forceDictsMode != 0 && s->forceDictCount > 0;
  const bool unchecked = s->allowInvalid && !forced;
  FlashcardStore* store = s->store;
  EngineLockGuard lock;
  SqlText text;
  SqlTextBegin(store->database, &text);
  // The places of the columns selected here.
  enum : int { kRowHw, kRowAltHw, kRowPron, kRowDefn, kRowDictCreator, kRowDictId, kRowDictEntry };
  SqlTextAppend(&text,
                "SELECT \"hw\", \"althw\", \"pron\", \"defn\", \"dictcreator\", \"dictid\", \"dictentry\" FROM \"");
  SqlTextAppend(&text, kFlashCardsTable);
  SqlTextAppend(&text, "\" WHERE \"id\" == ");
  SqlTextAppendInt(&text, card);
  sqlite3_stmt* statement = SqlTextPrepare(store->database, &text);
  if (!statement) return -1;
  const int stepped = SqlStep(statement);
  if (stepped != SQLITE_ROW) {
    SqlFinalize(statement);
    if (stepped != SQLITE_DONE) return -1;
    return s->allowInvalid ? 1 : 0;  // no such card
  }
  // Any card may show: its row is read only to know that it can be.
  if (unchecked) {
    SqlFinalize(statement);
    return 1;
  }
  auto filled = [&](int column) {
    const WCHAR* t = SqlColumnText16(statement, column);
    return t && *t;
  };
  const bool hasHeadword = filled(kRowHw) || filled(kRowAltHw), hasPron = filled(kRowPron),
             hasDefinition = filled(kRowDefn);
  const uint32_t creator = static_cast<uint32_t>(SqlColumnInt(statement, kRowDictCreator));
  const uint32_t dictId = static_cast<uint32_t>(SqlColumnInt(statement, kRowDictId));
  const int32_t entry = SqlColumnInt(statement, kRowDictEntry);
  SqlFinalize(statement);
  const uint16_t slot = FindDictSlot(store->engine, creator, dictId);
  if (slot != kSessionDictSlotNone) s->dictRef = SessionDictRef{slot, entry};
  if (forced && std::find(s->forceDictSlots, s->forceDictSlots + s->forceDictCount, slot) ==
                    s->forceDictSlots + s->forceDictCount)
    return 0;
  if (s->allowInvalid) return 1;
  bool complete = true;
  if (s->currentFieldSet >= 0 && s->currentFieldSet < s->fieldSetCount) {
    const SessionFieldSet& f = s->fieldSets[s->currentFieldSet];
    for (int32_t i = 0; i < f.displayCount; ++i) {
      const uint32_t field = f.display[i];
      if (field == kFieldHeadword && !hasHeadword) complete = false;
      if ((field == kFieldPron || field == kFieldSound || field == kFieldTones) && !hasPron) complete = false;
      if (field == kFieldDefinition && !hasDefinition) complete = false;
    }
  }
  return complete || HasDictEntry(store->engine, creator, dictId, entry) ? 1 : 0;
}

int AdvanceToNextCard(FlashSession* s, int endFlag) {
  if (s) Advance(s, endFlag);
  return 0;
}

int EndFlashSession(FlashSession* s, int saveFlag, int pendingFlag) {
  if (!s) return 1;
  const ScoreFailure failed = pendingFlag ? ScorePendingAnswer(s) : ScoreFailure::kNone;
  const int result = saveFlag ? SaveFlashSession(s) : 0;
  // A card taken out lowers the question index, not the history's length.
  const bool noneShown = s->questionIndex < 0 && s->orderCount == 0 && !s->retestPass;
  const bool statistics = s->display.showStats && s->correctAnswers + s->incorrectAnswers > 0;
  if (s->onEvent) {
    SessionEventRecord e{};
    e.session = s;
    e.words[kEventEnded] = 1;
    e.words[kEventShowStatistics] = statistics ? 1 : 0;
    e.words[kEventNoCards] = noneShown ? 1 : 0;
    e.words[kEventNoHub] = saveFlag && result == 0 ? 1 : 0;
    e.words[kEventScoresNotSaved] =
        (s->scoreWriteFailed && !s->scoreFailureTold) || failed == ScoreFailure::kHeld ? 1 : 0;
    // The counts behind the last boxes include the answer the end scored.
    // A re-test ended before its first card (its notice declined) leaves
    // them as the last card left them: its own counter and no card are
    // nothing the learner saw.
    if (!(s->retestPass && s->questionIndex < 0))
      for (int32_t w : {kEventTopField1, kEventTopField2, kEventTopField3}) e.words[w] = 1;
    // An end asked for from inside this last event has nothing left to end.
    ++s->eventDepth;
    s->onEvent(&e, s->userData, 1);
  }
  FreeFlashSession(s);
  return result;
}

int HandleSessionKeyAction(FlashSession* s, int32_t action) {
  if (!s) return 0;
  int32_t command = 0;
  if (action >= kKeyActionFirstButton && action <= kKeyActionThirdButton) {
    SessionActionButtons b;
    GetSessionActionButtons(s, &b);
    // The n-th offered button, else the nearest one before it.
    for (int32_t i = action - kKeyActionFirstButton; i >= 0 && command == 0; --i) command = b.commands[i];
  } else if (action >= kKeyActionScore1 && action <= kKeyActionScore6) {
    command = kCmdGrade1 + (action - kKeyActionScore1);
  } else {
    switch (action) {
      case kKeyActionReveal:
        command = IsRevealAndScore(s) ? kCmdReveal : kCmdCheckAnswer;
        break;
      case kKeyActionCorrect:
        command = kCmdCorrect;
        break;
      case kKeyActionIncorrect:
        command = kCmdIncorrect;
        break;
      case kKeyActionBack:
        command = kCmdBack;
        break;
      case kKeyActionNext:
        command = s->state == kSessionBrowsing ? kCmdReturn : kCmdNext;
        break;
      case kKeyActionLowScore:
      case kKeyActionMiddleScore:
      case kKeyActionHighScore:
        if (s->state == kSessionAfterCorrect) command = kCmdGrade1 + 3 + (action - kKeyActionLowScore);
        else if (s->state == kSessionAfterIncorrect)
          command = kCmdGrade1 + (action - kKeyActionLowScore);
        break;
      case kKeyActionPlayAudio:
        command = kCmdReplaySound;
        break;
      case kKeyActionCategory:
        command = kCmdCategory;
        break;
      case kKeyActionSkipCard:
        command = kCmdRemoveCard;
        break;
      case kKeyActionDeleteCard:
        command = kCmdDeleteCard;
        break;
      case kKeyActionCardInfo:
        command = kCmdCardInfo;
        break;
      case kKeyActionScoreChange:
        command = kCmdScoreChange;
        break;
      default:
        break;
    }
  }
  if (command != 0) ProcessSessionCommand(s, command, -1);
  return 0;
}

int ProcessSessionCommand(FlashSession* s, int32_t command, int32_t argument) {
  if (!s) return 0;
  // A command of the window's own starts a step: a lock a step before met
  // is tried again. One sent from inside an event is part of its step.
  if (s->eventDepth == 0) s->readsHeldOff = 0;
  // No card shown, as the one drawn could not be read: nothing to reveal,
  // check or grade; Next draws again.
  if (s->currentCard < 0 && IsLive(s) && command >= kCmdReveal && command <= kCmdGrade6 && command != kCmdNext)
    return 0;
  // Self-scored, or a card revealed and scored as Self-scored scores it.
  const bool selfScored = IsRevealAndScore(s) != 0;
  switch (command) {
    case kCmdReveal:
      if (selfScored && (s->state == kSessionQuestion ||
                         (s->state >= kSessionHiddenHeadword && s->state <= kSessionHiddenDefinition)))
        Reveal(s);
      return 0;
    case kCmdRevealOrCorrect:
    case kCmdRevealOrIncorrect:
      if (!selfScored) return 0;
      if (s->state != kSessionAnswerShown) return ProcessSessionCommand(s, kCmdReveal, argument);
      return ProcessSessionCommand(s, command == kCmdRevealOrCorrect ? kCmdCorrect : kCmdIncorrect, argument);
    case kCmdRevealHeadword:
      if (selfScored)
        RevealPart(s, kSessionHiddenHeadword, kFieldHeadword, kFieldPron, kSessionHiddenPron, kFieldDefinition,
                   kSessionHiddenDefinition);
      return 0;
    case kCmdRevealPron:
      if (selfScored)
        RevealPart(s, kSessionHiddenPron, kFieldPron, kFieldHeadword, kSessionHiddenHeadword, kFieldDefinition,
                   kSessionHiddenDefinition);
      return 0;
    case kCmdRevealDefinition:
      if (selfScored)
        RevealPart(s, kSessionHiddenDefinition, kFieldDefinition, kFieldHeadword, kSessionHiddenHeadword, kFieldPron,
                   kSessionHiddenPron);
      return 0;
    case kCmdCorrect:
    case kCmdIncorrect:
      if (!selfScored || !IsLive(s) || s->state == kSessionAfterCorrect || s->state == kSessionAfterIncorrect ||
          s->currentCard < 0)
        return 0;
      if (!s->scoring.scorePrompt) {
        GradeAndMove(s, command == kCmdCorrect ? 6 : 2);
        return 0;
      }
      s->state = command == kCmdCorrect ? kSessionAfterCorrect : kSessionAfterIncorrect;
      MarkAnswerShown(s);
      Redraw(s);
      return 0;
    case kCmdCheckAnswer:
      if (s->state == kSessionQuestion && s->testType == kTestStrokeOrder) CheckStrokes(s);
      else if ((s->state == kSessionQuestion || s->state == kSessionSecondChoice) && s->testType == kTestMultipleChoice)
        CheckChoice(s, argument);
      else if (s->state == kSessionQuestion && (s->testType == kTestFreeAnswer || s->testType == kTestTonePractice))
        CheckTyped(s);
      return 0;
    case kCmdNext:
      // No card shown, as one could not be read: draw again.
      if (s->currentCard < 0 && IsLive(s)) Advance(s, 0);
      else if (s->state == kSessionAfterCorrect)
        GradeAndMove(s, 6);
      else if (s->state == kSessionAfterIncorrect)
        GradeAndMove(s, 2);
      else if (s->state == kSessionAnswerShown &&
               (s->testType == kTestReviewOnly || (selfScored && s->scoring.kind == kScoringNone)))
        GradeAndMove(s, -1);
      return 0;
    case kCmdBack: {
      // The cards taken out of the session are passed over.
      const int32_t older = NextBrowsablePosition(s, IsLive(s) ? 0 : s->browsePosition, 1);
      if (older < 0) return IsLive(s) ? 0 : 1;
      if (IsLive(s)) {
        s->savedState = s->state;
        s->state = kSessionBrowsing;
      }
      s->browsePosition = older;
      RedrawBrowsed(s);
      return 0;
    }
    case kCmdForward: {
      if (s->state != kSessionBrowsing) return 0;
      const int32_t newer = NextBrowsablePosition(s, s->browsePosition, -1);
      if (newer >= 1) {
        s->browsePosition = newer;
      } else {
        s->state = s->savedState;
        s->browsePosition = -1;
      }
      RedrawBrowsed(s);
      return 0;
    }
    case kCmdReturn:
      if (s->state != kSessionBrowsing) return 0;
      s->state = s->savedState;
      s->browsePosition = -1;
      RedrawBrowsed(s);
      return 0;
    case kCmdDeleteCard:
    case kCmdRemoveCard:
      DropShownCard(s, command == kCmdDeleteCard);
      return 0;
    case kCmdCategory: {
      const int32_t card = GetSessionCurrentCardId(s);
      // The button's own category only while it exists: a deleted one
      // leaves the button without effect.
      const int32_t category =
          argument != -1 ? argument : s->display.buttonCategoryExists ? s->display.buttonCategoryId : -1;
      if (card < 0 || category < 0) return 0;
      // Refused, the card stays as it was and its icon with it: the window
      // is told, and nothing is read again.
      if (ToggleCardCategory(s->store, card, category) != 0) {
        Notify(s, {}, {kEventChangeFailed, kCmdCategory});
        return 0;
      }
      Redraw(s);
      return 0;
    }
    case kCmdReplaySound: {
      // An argument 0-9 also sets the pronunciation volume (1-10).
      if (argument >= 0 && argument <= 9) SetPref(s->store->engine, kPrefAudioVolume, argument + 1);
      const bool answerSide = !IsLive(s) || s->state == kSessionAnswerShown || s->state == kSessionAfterCorrect ||
                              s->state == kSessionAfterIncorrect;
      const bool soundAsked = FieldShown(s, kFieldSound) && (s->maxReplays == 0 || s->replaysUsed < s->maxReplays);
      if (!answerSide && !soundAsked) return 0;
      if (IsLive(s)) ++s->replaysUsed;
      Notify(s, {kEventPlayAudio, kEventStopAudio});
      return 0;
    }
    case kCmdCardInfo:
      // The card-information button: the window opens the card's sheet.
      Notify(s, {kEventLayout, kEventButtons, kEventTopField1, kEventTopField2, kEventTopField3, kEventDefinition,
                 kEventCardInfo});
      return 0;
    case kCmdScoreChange:
      ChangeScore(s, argument);
      return 0;
    case kCmdDrawBoxHeight:
      s->drawBoxHeight = std::max<int32_t>(argument, 10);
      Redraw(s);
      return 0;
    case kCmdEnd:
      if (s->eventDepth > 0) {
        // Asked from inside an event: it runs once the event has returned.
        // The first end asked for stands; a later one does not change it.
        if (!s->endPending) {
          s->endPending = 1;
          s->endArgument = argument;
        }
        return 0;
      }
      if (argument == kEndNoSaveNoRetest) return EndFlashSession(s, 0, 1);
      if (argument != 1 && !s->retestPass && s->repeatIncorrect) {
        // The answer on screen is scored first: a wrong one joins the
        // re-test, and the statistics count it.
        if (!TellScoreWriteFailure(s, ScorePendingAnswer(s))) return 0;
        Advance(s, 1);
        return 0;
      }
      return EndFlashSession(s, argument == 1, 1);
    case kCmdStart:
      if (DueQuestionUp(s)) {
        // The window is laid out under the question as it was.
        if (Notify(s, {kEventLayout, kEventButtons, kEventTopField1, kEventTopField2, kEventTopField3,
                       kEventDefinition}))
          AskDueQuestionAgain(s);
      } else if (s->questionIndex < 0) {
        Advance(s, 0);
      } else {
        ShowCardAgain(s);
      }
      return 0;
    case kCmdUndo:
      Undo(s);
      return 0;
    case kCmdScoringOff:
      s->scoring.kind = kScoringNone;
      s->scoring.scorePrompt = 0;
      return 0;
    default:
      if (command >= kCmdGrade1 && command <= kCmdGrade6 && s->scoring.scorePrompt &&
          (s->state == kSessionAnswerShown || s->state == kSessionAfterCorrect || s->state == kSessionAfterIncorrect))
        GradeAndMove(s, command - kCmdGrade1 + 1);
      return 0;
  }
}

int32_t SplitAnswerEntry(const WCHAR* entry, int32_t units, int32_t* kind, AnswerEntryItem* items, int32_t room) {
  if (kind) *kind = 0;
  if (!entry || units <= 0 || entry[0] == 0) return 0;
  if (kind) *kind = static_cast<int32_t>(entry[0]);
  int32_t count = 0, start = 1;
  for (int32_t i = 1; i < units && entry[i] && count < room; ++i) {
    if (entry[i] != kAnswerItemEnd) continue;
    if (items) items[count] = AnswerEntryItem{entry + start, i - start};
    ++count;
    start = i + 1;
  }
  return count;
}

int32_t GetSessionAnswerEntry(const FlashSession* s, int32_t* kind, AnswerEntryItem* items, int32_t room) {
  if (!s) {
    if (kind) *kind = 0;
    return 0;
  }
  return SplitAnswerEntry(s->answerEntry, kAnswerEntryUnits, kind, items, room);
}
