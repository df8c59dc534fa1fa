// Card selection: turning the rows of a session's query into its card list
// in asking order (Random, Repetition-spaced, Frequency adjust, Fixed), with
// the pools of never-studied cards, the unlearned limit and the
// learned/unlearned ratio; the weighted draw of Frequency-adjust sessions
// with its delay ring; the word-length pools of multiple-choice answers;
// and taking a card out of a running session.
//
// Randomness comes only from GetRandom32 (the random-state arguments are
// kept for the callers' sake and not read).
#pragma once

#include <cstdint>

struct ChunkedArray;
struct FlashSession;
struct sqlite3_stmt;

enum : int32_t {
  kSelectRandom = 0,
  kSelectRepetitionSpaced = 1,
  kSelectFrequency = 2,
  kSelectFixed = 3,
};

// Priority ranks (Repetition-spaced sort values keep them in bits 29-31).
enum : int32_t { kRankVeryHigh = 0, kRankHigh = 1, kRankNormal = 2, kRankLow = 3, kRankVeryLow = 4, kRankCount = 5 };

// Jitter of due times: two cards due at the same moment are asked in an
// order that varies by up to two hours.
inline constexpr uint32_t kDueJitterRange = 7200;
// Weight of Frequency adjust: this over the score.
inline constexpr int32_t kWeightScale = 204800;
// Bits 0-28 of a Repetition-spaced sort value hold (time + jitter) >> 3.
inline constexpr uint32_t kSortTimeMax = (1u << 29) - 1;
// Row limit streaks are looked for over at most this many answers.
inline constexpr int32_t kRowLimitMax = 16;

// Filled by the session builder from the profile. Query columns: card id,
// the created time when limitUnlearned is on, score (null for a card never
// reviewed), last reviewed time (the difficulty for Fixed sort field 2),
// history text.
struct SelectionParameters {
  int32_t cardCount;  // -1 every card; -2 Frequency adjust unlimited
  int32_t method;
  int32_t randomDue;     // due cards in random order
  int32_t randomNotDue;  // not-due cards in random order
  int32_t ratioOn;
  int32_t ratioAmount;  // unlearned share in 1/10000
  int32_t fixedSortField;
  int32_t fixedSortOrder;  // 1 descending
  int32_t dayType;
  int32_t pointsPerDay;  // at least kPointsPerDayFloor
  int32_t referenceTime;
  int32_t limitUnlearned;
  int32_t limitUnlearnedMax;
  int32_t limitUnlearnedPriority;  // 0 shuffle, 1 oldest first, 2 a shuffled oldest day
  int32_t rowLimitOn;
  int32_t rowLimitAmount;
  int32_t rowLimitCorrect;  // the streak looked for is of correct answers
  int32_t rowLimitExclude;  // cards with the streak are left out
  int32_t learnedCount;
  int32_t learnedMode;
};

// The interval after which a card of `score` is due again, in seconds.
int64_t ScoreIntervalSeconds(int64_t score, int32_t dayType, int32_t pointsPerDay);
// The priority rank of a stored history text (null: normal) and its pool
// letter (0 none, 'Q' force added, 'R' excluded).
int32_t HistoryPriorityRank(const char* history, char* poolLetter);

// Fills `list` (width 2, weights) from the statement's rows and finalises
// the statement. 0 when the list holds a card, else 1. A failed append
// stops reading rows; the cards already listed stay.
int SelectSessionCards(sqlite3_stmt* statement, ChunkedArray* list, const SelectionParameters* parameters,
                       uint32_t size, void* randomState);

// Frequency adjust. The session's card list holds running sums: word 1 of
// a record is the weight before it in its chunk, weightSums[c] the weight
// before chunk c and weightSums[chunkCount] the total.
//
// The drawn card (it leaves the list; the session keeps its chunk, and
// `weight`, when given, gets its weight for putting it back), or -1 when
// nothing can be drawn even after the delay ring was emptied into the
// list.
int32_t PickWeightedCard(FlashSession* session, uint32_t* weight = nullptr);
// Takes record `position` of chunk `chunk` out; its weight, 0 out of range.
uint32_t RemoveWeightedRecord(FlashSession* session, int32_t chunk, int32_t position);
// Adds the card at the end of chunk `chunk`. 0; 1 when that chunk is not
// in use or full.
int ReinsertWeightedCard(FlashSession* session, int32_t card, uint32_t weight, int32_t chunk);
// Holds the card back in the delay ring; a full ring reinserts its oldest
// entry, so a card comes back after `capacity` further answers.
void QueueWeightUpdate(FlashSession* session, int32_t card, uint32_t weight, int32_t chunk);

// The places in a row of FillLengthPools' statement.
enum : int { kLengthRowId, kLengthRowLength };
// Rows (card id, word length) into four lists for lengths 1-4, a list of
// longer words (id in bits 0-23, length in bits 24-31) and, when given, a
// list of all; each list is shuffled. The statement is finalised. 0, or 1
// when a list could not take a card (the reading stops there).
int FillLengthPools(sqlite3_stmt* statement, ChunkedArray* const lengthLists[4], ChunkedArray* longList,
                    ChunkedArray* allList, void* randomState);

// Taking a card out of a running session.
// The card's remaining record leaves the card list (for Frequency adjust
// its delay-ring entry if it has one, else its weighted record), so it is
// not asked again; a re-test's field set goes with each copy. Returns how
// many of the copies removed were not drawn yet.
int32_t TakeCardOutOfList(FlashSession* session, int32_t card);
// Every trace of the card goes: its order entries (each kept in its place
// as kOrderRemoved, its undo row out of use), then its record in the card
// list. The question index and the cards to ask lose its questions asked
// (and a list asked once its copies not drawn), so that the counter counts
// and numbers the cards the session still holds. A browsed card taken out
// gives way to the one before it, else to the live state.
void TakeCardOutOfSession(FlashSession* session, int32_t card);
// The order position nearest `from` in direction `step` (1 older, -1
// newer), from 1 on, whose entry names a card; -1 when none.
int32_t NextBrowsablePosition(const FlashSession* session, int32_t from, int32_t step);
// 1 for the card being shown (nothing changes); else 0 after every trace
// of the card is gone: its order entries with their undo rows and flags,
// and its record in the card list (for Frequency adjust its delay-ring
// entry if it has one, else its weighted record).
int RemoveCardFromSession(FlashSession* session, int32_t card);
