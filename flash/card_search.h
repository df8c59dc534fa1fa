// Card search: a query of up to ten conditions over the card row, its score
// row in one scorefile and its category assignments, turned into one
// compound statement of the SQL builder; and the smaller card-list queries
// of categories.
#pragma once

struct sqlite3_stmt;

#include <cstdint>

#include "platform/types.h"

struct ChunkedArray;
struct FlashcardStore;

inline constexpr uint32_t kQueryConditionMax = 10;
inline constexpr uint32_t kQueryTextMax = 40;  // units with the terminator

// Condition kinds.
enum : int32_t {
  kQueryCategory = 1,
  kQueryScore = 2,
  kQueryLength = 3,
  kQueryDifficulty = 4,
  kQueryCreated = 5,
  kQueryFirstReview = 6,
  kQueryLastReview = 7,
  kQueryReviewed = 8,
  kQueryCorrect = 9,
  kQueryIncorrect = 10,
  kQueryDictionary = 11,
  kQueryHeadword = 12,
  kQueryPron = 13,
  kQueryLanguage = 14,
  kQueryLastCorrect = 15,
  kQueryIncomplete = 16,
  kQueryAllCards = 17,
  kQueryExactCategory = 18,
  kQueryModified = 23,
  kQueryDuplicate = 24,
  kQueryPriority = 25,
};
// Operators: "=", "!=", ">", "<", ">=", "<=", "Y", "N", "~".
enum : int32_t {
  kQueryOpEqual = 0,
  kQueryOpNotEqual,
  kQueryOpGreater,
  kQueryOpLess,
  kQueryOpGreaterEqual,
  kQueryOpLessEqual,
  kQueryOpYes,
  kQueryOpNo,
  kQueryOpLike,
};
enum : int32_t { kQueryAnd = 1, kQueryOr = 2 };

struct FlashQueryCondition {
  int32_t kind;
  int32_t op;
  int32_t value;
  int32_t value2;
  WCHAR text[kQueryTextMax];
  int32_t connector;  // to the next condition
  int32_t reserved = 0;  // the stored record's first word, carried unchanged
};

struct FlashQueryRecord {
  int32_t scorefile;
  int32_t sortKey;  // a condition kind; 0 none
  int32_t sortDescending;
  FlashQueryCondition conditions[kQueryConditionMax];
  int32_t count;
  int32_t displayFirst;  // the list's display fields (condition kinds)
  int32_t displaySecond;
  int32_t displayCount;  // 0-2
  int32_t reserved[2] = {};  // the stored record's first two words, carried unchanged
};

// What a query asks of the rows beyond the card: 1 when some condition
// (or the sort) reads the score row, the category assignments, or the
// card's text columns. A list searched again after such a change of a card
// may differ only when the query reads what changed.
int QueryNeedsScoreJoin(FlashcardStore* store, const FlashQueryRecord* query);
int QueryNeedsCategoryJoin(FlashcardStore* store, const FlashQueryRecord* query);
int QueryNeedsTextColumns(FlashcardStore* store, const FlashQueryRecord* query);
// 1 when the query is at most one category condition (kind 1 or 18) that a
// change of one card's categories takes the card out of: `exact` off (an
// addition) and the query lists the uncategorized cards (-3); `exact` on (a
// removal) and the query lists `category`; or `category` is -2 (every
// category). The second argument is not read.
int IsSingleCategoryQuery(const FlashQueryRecord* query, int32_t ignored, int32_t category, int exact);

// Results stop at this many cards (31 full chunks), silently.
inline constexpr int32_t kSearchPerChunk = 2048;
inline constexpr int32_t kSearchMaxChunks = 32;

// A new list (width 1) of the matching card ids; without a query an empty
// list; null when memory runs out or the cards could not be read (a read
// that failed is no empty result). The caller frees it.
ChunkedArray* SearchCards(FlashcardStore* store, const FlashQueryRecord* query);
// For -3 the cards without assignment (width 1); otherwise {card,
// assignment id} pairs ordered by assignment id (width 2). Null when the
// cards cannot be read (never an empty list for a read that failed) or
// memory runs out.
ChunkedArray* ListCategoryCards(FlashcardStore* store, int32_t category);
// A new list (width 1) of every card filed in any of the categories, each
// once (with their subcategories when `withSubcategories`); when -3 is
// among the ids the cards without any category follow. Null when the
// cards or the subcategories cannot be read or memory runs out; the caller
// frees it.
ChunkedArray* ListCardsOfCategories(FlashcardStore* store, const int32_t* ids, uint32_t count, int withSubcategories);
// Steps the statement (not finalized here) and appends each row's first
// column to the list. 0 when the rows ended, 1 when the list filled up or
// a step failed first.
int AppendQueryResults(sqlite3_stmt* statement, ChunkedArray* list);
// Moves the card at `from` to `to` inside the category's order; the
// assignment ids stay with their places. 0; 1 for a list not of width 2 or
// a position out of range, or a failed write (rolled back).
int MoveCardInCategoryOrder(FlashcardStore* store, ChunkedArray* pairs, int32_t from, int32_t to);
