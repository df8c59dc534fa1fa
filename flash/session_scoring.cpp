/*
 * Turns a graded answer into changes to the card's score row and to the session's running counts.
 * LoadScoringSettings reads the profile's scoring settings into a ScoringSettings, and
 * ScoreSessionAnswer works from the copy held in session->scoring. ScoreSessionAnswer reads the
 * row, updates its counters and newest-first grade history, and has one of three scorers (Old
 * Automatic, Manual or Automatic) propose a new score and difficulty. It then clamps and writes
 * the row and decides whether the card leaves the session or gets a new frequency weight.
 * HistoryMeetsCondition and IsNewStudyDay carry the history and once-a-day rules, and GetCardScore
 * and SetCardScore read or set one row directly.
 */
#include "flash/session_scoring.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "engine/engine_time.h"
#include "engine/system_services.h"
#include "flash/card_scores.h"
#include "flash/profile_setting_ids.h"
#include "flash/profile_settings.h"
#include "flash/session.h"
#include "flash/store.h"

namespace {

// A damaged store may hold a counter at the top of its range: it stays
// there rather than wrapping.
void AddOneSaturating(int32_t& counter) {
  // Testing before the increment keeps the signed add from overflowing, which would be undefined.
  if (counter < INT32_MAX) ++counter;
}

// Each Old Automatic table is indexed by the aggressiveness level, which ScoreOldAutomatic checks
// against this count before any lookup.
constexpr int32_t kOldLevelCount = 6;
// Old Automatic, by aggressiveness level 0-5 (the difficulty change by
// grade 1-6).
constexpr int32_t kOldDifficultyChange[6] = {-32, -22, -13, -6, 0, 4};
constexpr int32_t kOldMinScoreAfterCorrect[kOldLevelCount] = {200, 300, 400, 500, 600, 700};
// A correct answer multiplies the score by difficulty over this divisor: at level 2 a score of 300
// with difficulty 150 becomes 300 * 150 / 50 = 900.
constexpr int32_t kOldCorrectDivisor[kOldLevelCount] = {67, 57, 50, 44, 40, 36};
constexpr int32_t kOldIncorrectDivisor[kOldLevelCount] = {150, 175, 200, 225, 250, 275};
constexpr int32_t kOldMinDifficulty[kOldLevelCount] = {74, 66, 60, 55, 52, 49};
constexpr int32_t kOldMaxDifficulty[kOldLevelCount] = {670, 570, 500, 440, 400, 360};

// Grades 1 to 3 count as incorrect and 4 to 6 as correct, here and in the stored history.
constexpr int32_t kFirstCorrectGrade = 4;
constexpr int32_t kGradeMax = 6;

int32_t Setting(FlashcardStore* store, uint32_t id) { return GetSessionSettingInt(store, id); }

// Reads seven consecutive setting ids from first, so the increase and decrease rule ids must keep
// this order: on, amount, setTo, amountType, count, mode, altWindow.
ManualScoreRule ReadRule(FlashcardStore* store, uint32_t first) {
  ManualScoreRule r{};
  r.on = Setting(store, first);
  r.amount = Setting(store, first + 1);
  r.setTo = Setting(store, first + 2);
  r.amountType = Setting(store, first + 3);
  r.count = Setting(store, first + 4);
  r.mode = Setting(store, first + 5);
  r.altWindow = Setting(store, first + 6);
  return r;
}

// Side 1 asks for correct grades; any other side asks for incorrect ones.
bool OnSide(uint8_t grade, int32_t side) {
  return side == 1 ? grade >= kFirstCorrectGrade : grade < kFirstCorrectGrade;
}

// The once-a-day rule: a change in this direction is allowed unless one was
// already made on the current study day.
bool Allowed(int32_t onceADay, int32_t lastChange, const ScoringSettings& s) {
  // A lastChange of 0 means no change in this direction has been stamped, so the change is
  // allowed.
  return !onceADay || lastChange == 0 || IsNewStudyDay(static_cast<uint32_t>(lastChange), s.dayType, s.dayStart) != 0;
}

// Code 3 with k 5 makes the card leave once it has been reviewed 5 times or more; an unknown code
// never makes it leave.
bool Compare(int32_t code, int64_t r, int64_t k) {
  // The card leaves when its review count no longer meets the filter.
  switch (code) {
    case 0:
      return r != k;
    case 1:
      return r == k;
    case 2:
      return r <= k;
    case 3:
      return r >= k;
    case 4:
      return r < k;
    case 5:
      return r > k;
    default:
      return false;
  }
}

// Starts as the card's current score and difficulty; changed stamps the change times, and
// difficultyChanges decides whether difficulty is stored.
struct Outcome {
  int64_t score;
  int32_t difficulty;
  bool changed = false;
  bool difficultyChanges = false;
};

// Old Automatic; false for a level beyond the table.
bool ScoreOldAutomatic(const ScoringSettings& s, const CardScoreRecord& r, int32_t grade, int64_t clamped,
                       Outcome& out) {
  const int32_t level = s.aggressiveness;
  if (level < 0 || level >= kOldLevelCount) return false;
  const int64_t d = std::clamp<int64_t>(r.difficulty, kOldMinDifficulty[level], kOldMaxDifficulty[level]);
  if (grade < kFirstCorrectGrade) {
    // A blocked change still returns true, so the caller stores the row with the score unchanged.
    if (!Allowed(s.onceADayAutoDecrease, r.scoreDecTime, s)) return true;
    if (s.scaleDecreases) {
      // At level 2 the difficulty is capped at 200 * 3 / 4 = 150, so a score of 400 drops to 150 *
      // 400 / 200 = 300, and never below the new-card score.
      const int64_t dc = std::min<int64_t>(d, kOldIncorrectDivisor[level] * 3 / 4);
      out.score = std::max<int64_t>(dc * clamped / kOldIncorrectDivisor[level], kNewCardScore);
    } else {
      out.score = kNewCardScore;
    }
  } else {
    if (!Allowed(s.onceADayAutoIncrease, r.scoreIncTime, s)) return true;
    // Without scaling, a low score is lifted straight to the level's minimum: at level 0 a correct
    // answer on 100 gives 200, while 300 gives 300 * d / 67.
    if (!s.scaleIncreases && clamped < kOldMinScoreAfterCorrect[level]) out.score = kOldMinScoreAfterCorrect[level];
    else
      out.score = clamped * d / kOldCorrectDivisor[level];
  }
  out.changed = out.difficultyChanges = true;
  // grade is 1 to 6 here, because only counted answers reach a scorer; grade 6 on difficulty 100
  // gives 104 before the level's clamp.
  out.difficulty =
      static_cast<int32_t>(std::clamp<int64_t>(static_cast<int64_t>(r.difficulty) + kOldDifficultyChange[grade - 1],
                                               kOldMinDifficulty[level], kOldMaxDifficulty[level]));
  return true;
}

void ScoreManual(const ScoringSettings& s, const CardScoreRecord& r, int32_t grade, int64_t clamped, Outcome& out) {
  const bool correct = grade >= kFirstCorrectGrade;
  const ManualScoreRule& rule = correct ? s.increase : s.decrease;
  // The rule for the answer's direction applies only when it is switched on and the card's history
  // meets its count condition.
  if (!rule.on || !HistoryMeetsCondition(static_cast<int32_t>(std::min<int64_t>(r.score, INT32_MAX)), r.history,
                                         r.sinceLastChange, correct ? 1 : 0, rule.count, rule.mode, rule.altWindow))
    return;
  if (!Allowed(correct ? s.onceADayManualIncrease : s.onceADayManualDecrease, correct ? r.scoreIncTime : r.scoreDecTime,
               s))
    return;
  const int64_t amount = rule.amount;
  const int64_t sign = correct ? 1 : -1;
  // setTo takes the amount as the new score; type 1 is a percent of the score (an incorrect answer
  // at 50% on 400 gives 200), type 0 is points, and any other type keeps the score while still
  // stamping a change.
  if (rule.setTo) out.score = amount;
  else if (rule.amountType == 1)
    out.score = clamped + sign * (amount * clamped / 100);
  else if (rule.amountType == 0)
    out.score = clamped + sign * amount;
  out.changed = true;
}

void ScoreAutomatic(const FlashSession& session, const CardScoreRecord& r, int32_t grade, int64_t clamped,
                    Outcome& out) {
  const ScoringSettings& s = session.scoring;
  const int64_t d = r.difficulty;
  if (grade < kFirstCorrectGrade) {
    if (!Allowed(s.onceADayAutoDecrease, r.scoreDecTime, s)) return;
    // Incorrect grades 1 to 3 pick their percent: 25 on a score of 400 gives 100.
    out.score = static_cast<int64_t>(s.decreasePercent[grade - 1]) * clamped / 100;
    out.changed = out.difficultyChanges = true;
    // A card counts as learned when its whole history holds learnedCount correct answers under the
    // session's learned mode.
    const bool learned =
        HistoryMeetsCondition(static_cast<int32_t>(std::min<int64_t>(r.score, INT32_MAX)), r.history, kHistoryWindowAll,
                              1, session.learnedCount, session.learnedMode, 256) != 0;
    // With noDoubleDifficultyDecrease, an unlearned card whose last stamped change was a decrease
    // keeps its difficulty.
    if (s.noDoubleDifficultyDecrease && !learned && r.scoreDecTime != 0) out.difficultyChanges = false;
  } else {
    if (!Allowed(s.onceADayAutoIncrease, r.scoreIncTime, s)) return;
    out.changed = out.difficultyChanges = true;
    // A stored maximum below the minimum gives way to it, as below.
    const double dc =
        static_cast<double>(std::clamp<int64_t>(d, s.minDifficulty, std::max(s.minDifficulty, s.maxDifficulty)));
    const double sPrime = static_cast<double>(clamped);
    // With dc 250, divisor 100, score 400 and multiplier 100, the increase is (1000 - 400) * 1 =
    // 600, so the score becomes 1000 before timing and range.
    double inc =
        ((dc * sPrime / s.difficultyDivisor) - sPrime) * s.intervalMultiplier[grade - kFirstCorrectGrade] * 0.01;
    // Timing adjusts only spaced selection of a card reviewed before; due is the last review plus
    // the interval its old score gives.
    if (session.method == kSelectRepetitionSpaced && r.lastReviewedTime != 0 && r.reviewed > 0) {
      const int64_t interval = ScoreIntervalSeconds(r.score, s.dayType, s.pointsPerDay);
      const int64_t last = r.lastReviewedTime;
      const int64_t due = last + interval;
      const int64_t t = session.referenceTime;
      if (t < due) {
        out.difficultyChanges = false;
        // Early review mode 1 scores nothing; 3 scales the increase by the share of the interval
        // that has passed, and 4 by its square (half the interval gives 0.25).
        if (s.earlyReview == 1) {
          inc = 0;
          out.changed = false;
        } else if ((s.earlyReview == 3 || s.earlyReview == 4) && interval > 0) {
          double f = std::clamp(static_cast<double>(t - last) / static_cast<double>(interval), 0.0, 1.0);
          if (s.earlyReview == 4) f *= f;
          inc *= f;
        }
      } else if ((s.lateReview == 2 || s.lateReview == 3) && interval > 0) {
        // Late review grows the increase by how many intervals have passed since due: one interval
        // doubles it in mode 3 and multiplies it by about 1.41 in mode 2, and the factor never
        // exceeds 3.
        double f = std::max(static_cast<double>(t - due) / static_cast<double>(interval), 0.0);
        if (s.lateReview == 2) f = SquareRoot(f + 1) - 1;
        f = std::min(f, 2.0);
        inc = (f + 1) * inc;
      }
    }
    // Stored multipliers and difficulties can make the increase larger than
    // 64 bits hold, where its conversion is undefined; beyond the 32 bits of
    // a score it changes nothing, as the score range below cuts it anyway.
    out.score = clamped + static_cast<int64_t>(std::clamp(inc, double{-INT32_MAX}, double{INT32_MAX}));
    // A changed score is lifted to at least the grade's initial interval, for grades 4 to 6.
    const int32_t initial = s.initialInterval[grade - kFirstCorrectGrade];
    if (out.changed && out.score < initial) out.score = initial;
  }
  // The stored maximum difficulty yields to the minimum when lower, so the clamp bounds stay
  // ordered.
  if (out.difficultyChanges)
    out.difficulty = static_cast<int32_t>(std::clamp<int64_t>(d + s.difficultyChange[grade - 1], s.minDifficulty,
                                                              std::max(s.minDifficulty, s.maxDifficulty)));
}

}  // namespace

// Resets every field first, so settings of scoring kinds other than the profile's stay at their
// defaults; a null s does nothing.
void LoadScoringSettings(ScoringSettings* s, FlashcardStore* store) {
  if (!s) return;
  *s = ScoringSettings{};
  s->scorefile = GetProfileScorefileId(store);
  s->kind = Setting(store, kProScoretype);
  s->minScore = kScoreMin;
  s->maxScore = kScoreCeiling;
  s->scorePrompt = Setting(store, kProScoreprompt);
  s->promptShowAll = Setting(store, kProScorepromptshowall);
  s->limitScoreOn = Setting(store, kProLimitscore);
  s->limitScoreFrom = Setting(store, kProLimitscorestart);
  s->limitScoreTo = Setting(store, kProLimitscoreend);
  s->limitReviewedOn = Setting(store, kProLimitreviewed);
  s->limitReviewedCompare = Setting(store, kProLimitreviewedcompare);
  s->limitReviewedCount = Setting(store, kProLimitreviewedcount);
  // Only the low byte of the once-a-day setting counts, and it governs all four directions alike.
  const int32_t onceADay = Setting(store, kProScoreonceaday) & 0xFF;
  s->onceADayAutoIncrease = s->onceADayAutoDecrease = s->onceADayManualIncrease = s->onceADayManualDecrease = onceADay;
  s->dayType = Setting(store, kProCarddaytype);
  s->dayStart = Setting(store, kProCarddaystarttime);
  s->pointsPerDay = std::max(Setting(store, kProCardpointsday), kPointsPerDayFloor);
  if (s->pointsPerDay < kPointsPerDayFloor + 1) s->pointsPerDay = kPointsPerDayFloor;
  switch (s->kind) {
    case kScoringOldAutomatic: {
      s->aggressiveness = Setting(store, kProScoreaggressiveness);
      const int32_t scale = Setting(store, kProScoreautoscaleinc);
      // Scale setting 1 scales increases, 2 scales decreases, and any other value neither.
      s->scaleIncreases = scale == 1;
      s->scaleDecreases = scale == 2;
      break;
    }
    case kScoringManual:
      s->increase = ReadRule(store, kProScoreincrease);
      s->decrease = ReadRule(store, kProScoredecrease);
      if (Setting(store, kProScorelimitmin))
        s->minScore = std::clamp(Setting(store, kProScorelimitminamt), kScoreMin, kScoreCeiling);
      break;
    case kScoringAutomatic: {
      // Automatic settings can only raise the minimum and lower the maximum.
      s->minScore = std::max(s->minScore, Setting(store, kProScoreautomin));
      const int32_t top = Setting(store, kProScoreautomax);
      if (top < kScoreCeiling) s->maxScore = top;
      s->noDoubleDifficultyDecrease = Setting(store, kProScoreunlearnednodoublediffdec);
      s->difficultyDivisor = Setting(store, kProScorediffdivisor);
      s->minDifficulty = Setting(store, kProScoremindifficulty);
      s->maxDifficulty = Setting(store, kProScoremaxdifficulty);
      // A divisor of 0 would divide by zero in every correct answer; the
      // difficulty floor already ties the two together. The floor is
      // worked out in 64 bits and kept in range: a damaged store may hold
      // any divisor.
      if (s->difficultyDivisor <= 0) s->difficultyDivisor = 1;
      // A divisor of 100 gives a minimum difficulty of 110, so dc / divisor is at least 1.1 and
      // the base increase is at least a tenth of the score.
      const int64_t lowest = std::min<int64_t>(int64_t{s->difficultyDivisor} * 11 / 10, INT32_MAX);
      if (s->minDifficulty < lowest) s->minDifficulty = static_cast<int32_t>(lowest);
      s->earlyReview = Setting(store, kProScorerepshortertimescale);
      s->lateReview = Setting(store, kProScorereplongerimescale);
      // Initial intervals and multipliers belong to grades 4 to 6, decrease percents to grades 1
      // to 3.
      for (int i = 0; i < 3; ++i) {
        s->initialInterval[i] = Setting(store, kProScoreinitinterval4 + i);
        s->decreasePercent[i] = Setting(store, kProScoredecreasepct1 + i);
        s->intervalMultiplier[i] = Setting(store, kProScoreintervalmult4 + i);
      }
      for (int i = 0; i < 6; ++i) s->difficultyChange[i] = Setting(store, kProScorediffchange1 + i);
      break;
    }
    default:
      break;
  }
  // The score prompt is kept only for the two automatic kinds; other kinds never prompt.
  if (s->kind == kScoringOldAutomatic || s->kind == kScoringAutomatic) {
    s->scorePrompt = Setting(store, kProScoreprompt);
    s->promptShowAll = Setting(store, kProScorepromptshowall);
  } else {
    s->scorePrompt = s->promptShowAll = 0;
  }
}

// history is newest first, as ScoreSessionAnswer shifts it, and a 0 entry ends it.
int HistoryMeetsCondition(int32_t score, const uint8_t* history, int32_t window, int32_t side, int32_t count,
                          int32_t mode, int32_t altWindow) {
  // The score mode compares the score itself with count: a score of 500 meets count 400 on the
  // correct side.
  if (mode == kHistoryScore) return side == 1 ? score >= count : score < count;
  if (mode == kHistoryInRow) {
    // In-row needs the newest n grades all on the side; a run longer than the window can never be
    // met, and n below 1 always is.
    const int32_t n = std::min<int32_t>(count, kScoreHistoryMax);
    if (n > window) return 0;
    if (n < 1) return 1;
    if (!history) return 0;
    for (int32_t i = 0; i < n; ++i)
      if (history[i] == 0 || !OnSide(history[i], side)) return 0;
    return 1;
  }
  if (mode == kHistoryNOfLast) {
    // N-of-last looks at the smaller of the two windows, and in-total at the whole history.
    if (altWindow <= window) window = altWindow;
  } else if (mode == kHistoryInTotal) {
    window = kScoreHistoryMax;
  }
  window = std::min<int32_t>(window, kScoreHistoryMax);
  // An empty window is met only when nothing is asked for.
  if (window < 1) return count <= 0;
  int32_t found = 0;
  if (found >= count) return 1;
  // Counting correct answers with count 2 over history {5, 2, 4, 0} finds 5 and 4 and returns 1.
  for (int32_t i = 0; history && i < window && history[i] != 0; ++i)
    if (OnSide(history[i], side) && ++found >= count) return 1;
  return 0;
}

// t is at or before the boundary when it belongs to an earlier study day.
int IsNewStudyDay(uint32_t t, int32_t dayType, int32_t dayStart) {
  const int64_t now = GetUtcSeconds();
  int64_t boundary;
  // A non-zero dayType starts the day dayStart seconds after the time GetSecondsAgo returns for
  // zero days, moving back one day while now is still before that start; dayType 0 uses a rolling
  // 24 hours.
  if (dayType != 0) {
    boundary = static_cast<int64_t>(GetSecondsAgo(kAgoDays, 0, true)) + dayStart;
    if (now < boundary) boundary -= 86400;
  } else {
    boundary = now - 86400;
  }
  return static_cast<int64_t>(t) <= boundary;
}

int ScoreSessionAnswer(FlashSession* session, int32_t grade) {
  // Without a card shown there is no row to score (a row for card -1
  // would be written otherwise).
  if (!session || !session->store || session->currentCard < 0) return 1;
  FlashcardStore* store = session->store;
  const ScoringSettings& s = session->scoring;
  const int32_t card = session->currentCard;
  // Cleared for each answer; the limit checks below set it again.
  session->cardLeaving = 0;
  CardScoreRecord r;
  // A row that cannot be read (the file held by another program past the
  // wait, a damaged file) stays as it is in the file, but the answer still
  // counts in the session, its figures taken from the new-card record the
  // read leaves, and the failure is told as a failed write is.
  const int readResult = ReadCardScore(store, s.scorefile, card, &r, 0);
  const bool unread = readResult != 0;
  int rc = 0;
  const uint32_t now = GetUtcSeconds();
  // Only grades 1 to 6, outside Review Only and with scoring on, count as answers.
  const bool counted =
      grade >= 1 && grade <= kGradeMax && session->testType != kTestReviewOnly && s.kind != kScoringNone;
  // A retest pass changes no counters, history or score.
  if (counted && !session->retestPass) {
    if (grade >= kFirstCorrectGrade) {
      AddOneSaturating(r.correct);
      AddOneSaturating(session->correctAnswers);
    } else {
      AddOneSaturating(r.incorrect);
      AddOneSaturating(session->incorrectAnswers);
    }
    AddOneSaturating(r.sinceLastChange);
    // Shifts the history one place older, dropping the oldest grade, so the newest sits at index
    // 0.
    std::memmove(r.history + 1, r.history, kScoreHistoryMax - 1);
    r.history[0] = static_cast<uint8_t>(grade);
    const int64_t clamped = std::min<int64_t>(r.score, kScoreCeiling);
    session->scoreSum += clamped;
    session->difficultySum += r.difficulty;
    // The shown card's undo slot keeps what this answer added.
    if (session->undoCount > 0)
      session->undoTallies[0] = SessionAnswerTally{static_cast<int32_t>(clamped), r.difficulty, 1};
    // Stats-only scoring, an overridden answer or an unread row keeps the score and difficulty as
    // they were.
    if (s.kind != kScoringStatsOnly && !session->answerOverridden && !unread) {
      Outcome out{clamped, r.difficulty};
      bool known = true;
      switch (s.kind) {
        case kScoringOldAutomatic:
          known = ScoreOldAutomatic(s, r, grade, clamped, out);
          break;
        case kScoringManual:
          ScoreManual(s, r, grade, clamped, out);
          break;
        case kScoringAutomatic:
          ScoreAutomatic(*session, r, grade, clamped, out);
          break;
        default:
          break;
      }
      // An unknown level returns after the counters moved; nothing is stored.
      if (!known) return 1;
      // A maximum below the minimum gives way to it, as in the difficulty clamp.
      const int64_t score = std::clamp<int64_t>(out.score, s.minScore, std::max(s.minScore, s.maxScore));
      if (out.changed) {
        r.sinceLastChange = 0;
        // An unchanged score is stamped as a decrease; stamping one direction clears the other, so
        // each once-a-day rule sees only the last change.
        if (score > r.score) {
          r.scoreIncTime = static_cast<int32_t>(now);
          r.scoreDecTime = 0;
        } else {
          r.scoreDecTime = static_cast<int32_t>(now);
          r.scoreIncTime = 0;
        }
      }
      // A stored score is never below 1.
      r.score = static_cast<int32_t>(std::max<int64_t>(score, 1));
      if (out.difficultyChanges) r.difficulty = out.difficulty;
      if (s.limitScoreOn && (r.score < s.limitScoreFrom || r.score > s.limitScoreTo)) session->cardLeaving = 1;
    }
  }
  // Reviewed count and time move for every grade, even uncounted ones, unless scoring is off or
  // this is a retest pass.
  if (!session->retestPass && s.kind != kScoringNone) {
    AddOneSaturating(r.reviewed);
    r.lastReviewedTime = static_cast<int32_t>(now);
  }
  // Marks the order's first slot when the answer was incorrect.
  if (grade < kFirstCorrectGrade && session->orderCount > 0 && session->order) session->order[0] |= kOrderIncorrectFlag;
  if (unread) {
    // Nothing is written over the card's history with the stand-in record.
    if (s.kind != kScoringNone) session->scoreWriteFailed = 1;
    // The counts said with the failure do not read the row again.
    HoldOffSessionReadsWhenHeld(session);
    return readResult;
  }
  if (s.kind != kScoringNone) {
    rc = WriteCardScore(store, s.scorefile, card, &r);
    if (rc != 0) {
      session->scoreWriteFailed = 1;
      return rc;
    }
  }
  // The reviewed-count limit is checked after the write, on the count just stored.
  if (!session->cardLeaving && s.limitReviewedOn && Compare(s.limitReviewedCompare, r.reviewed, s.limitReviewedCount))
    session->cardLeaving = 1;
  if (session->method == kSelectFrequency) {
    if (!session->cardLeaving && !session->noRepeat) {
      // The weight falls as the score rises: score 4 gives a quarter of kWeightScale, and scores
      // below 2 give the whole of it.
      const uint32_t weight = r.score < 2 ? kWeightScale : static_cast<uint32_t>(kWeightScale / r.score);
      QueueWeightUpdate(session, card, weight, session->currentChunk);
    }
  } else if (session->cardLeaving) {
    RemoveCardFromSession(session, card);
  }
  return 0;
}

// Returns -1 when the row cannot be read.
int32_t GetCardScore(FlashcardStore* store, int32_t scorefile, int32_t card) {
  CardScoreRecord r;
  if (ReadCardScore(store, scorefile, card, &r, 0) != 0) return -1;
  return r.score;
}

// Clearing both change stamps lets the next automatic or manual change pass its once-a-day rule.
int SetCardScore(FlashcardStore* store, int32_t scorefile, int32_t card, int32_t score) {
  CardScoreRecord r;
  const int rc = ReadCardScore(store, scorefile, card, &r, 0);
  if (rc != 0) return rc;
  r.score = score;
  r.scoreIncTime = r.scoreDecTime = 0;
  return WriteCardScore(store, scorefile, card, &r);
}
