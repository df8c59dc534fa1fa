#include "flash/card_search.h"

#include <sqlite3.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "engine/chinese_units.h"
#include "engine/dict_engine.h"
#include "engine/dict_set.h"
#include "engine/pinyin.h"
#include "engine/sql_db.h"
#include "engine/sql_query.h"
#include "engine/sql_text.h"
#include "engine/user_dict_search.h"
#include "flash/card_rows.h"
#include "flash/card_scores.h"
#include "flash/categories.h"
#include "flash/chunked_array.h"
#include "flash/flash_sql.h"
#include "flash/store.h"
#include "flash/store_schema.h"
#include "platform/engine_lock.h"
#include "platform/heap.h"

namespace {

// Pinyin typed into a pronunciation condition is read up to this length.
constexpr uint32_t kPronQueryMax = 41;

constexpr uint32_t kSqlOpOf[9] = {kSqlOpEqual,     kSqlOpNotEqual, kSqlOpGreater,  kSqlOpLess, kSqlOpGreaterEqual,
                                  kSqlOpLessEqual, kSqlOpEqual,    kSqlOpNotEqual, kSqlOpLike};

uint32_t MapSearchOperator(int32_t op) { return op >= 0 && op <= 8 ? kSqlOpOf[op] : kSqlOpEqual; }

bool Holds(int32_t op, int32_t a, int32_t b) {
  switch (op) {
    case kQueryOpNotEqual:
    case kQueryOpNo:
      return a != b;
    case kQueryOpGreater:
      return a > b;
    case kQueryOpLess:
      return a < b;
    case kQueryOpGreaterEqual:
      return a >= b;
    case kQueryOpLessEqual:
      return a <= b;
    default:
      return a == b;
  }
}

// Score-table column of a score condition or sort key, or -1.
int ScoreColumn(int32_t kind) {
  switch (kind) {
    case kQueryScore:
      return kScoreScore;
    case kQueryDifficulty:
      return kScoreDifficulty;
    case kQueryFirstReview:
      return kScoreFirstReviewed;
    case kQueryLastReview:
      return kScoreLastReviewed;
    case kQueryReviewed:
      return kScoreReviewed;
    case kQueryCorrect:
      return kScoreCorrect;
    case kQueryIncorrect:
      return kScoreIncorrect;
    default:
      return -1;
  }
}
int CardColumn(int32_t kind) {
  switch (kind) {
    case kQueryLength:
      return kCardWordLength;
    case kQueryCreated:
      return kCardCreated;
    case kQueryModified:
      return kCardModified;
    case kQueryHeadword:
      return kCardHw;
    case kQueryPron:
      return kCardPron;
    default:
      return -1;
  }
}
// What a card without score row counts as.
int32_t NewCardValue(int column) {
  return column == kScoreScore ? kNewCardScore : column == kScoreDifficulty ? kNewCardDifficulty : 0;
}

bool IsScoreCondition(int32_t kind) { return ScoreColumn(kind) >= 0 || kind == kQueryLastCorrect; }

SqlTerm Term(int column, uint32_t op, uint32_t connector = kSqlAnd) {
  SqlTerm t{};
  t.column = static_cast<int16_t>(column);
  t.op = op;
  t.connector = connector;
  return t;
}

struct Builder {
  FlashcardStore* store;
  SqlText* text;
  char scores[kFlashScoresTableMax];
  // A part of the query could not be made (a category's subcategories not
  // read): the search fails rather than find fewer cards.
  bool failed;
};

void AppendCategory(Builder& b, const FlashQueryCondition& c) {
  SqlText* t = b.text;
  if (c.value == kCategoryUncategorized) {
    SqlTextAppend(t, "c.\"id\" NOT IN (SELECT \"card\" FROM \"");
    SqlTextAppend(t, kFlashCategoryAssignsTable);
    SqlTextAppend(t, "\")");
    return;
  }
  std::vector<int32_t> ids{c.value};
  if (c.kind == kQueryCategory) {
    uint32_t n = 0;
    int32_t* all = ExpandCategoryIds(b.store, &c.value, 1, &n);
    if (!all) b.failed = true;
    if (all) ids.assign(all, all + n);
    if (all) LocalFree(all);
  }
  SqlTextAppend(t, "c.\"id\" IN (SELECT \"card\" FROM \"");
  SqlTextAppend(t, kFlashCategoryAssignsTable);
  SqlTextAppend(t, "\" WHERE ");
  SqlTerm term = Term(kAssignCat, kSqlOpIn);
  term.list = ids.data();
  term.listCount = static_cast<uint32_t>(ids.size());
  SqlAppendWhere(t, kFlashAssignColumns, &term, 1, nullptr);
  SqlTextAppend(t, ")");
}

void AppendTextCondition(Builder& b, const FlashQueryCondition& c) {
  const bool positive = c.op == kQueryOpEqual || c.op == kQueryOpGreaterEqual || c.op == kQueryOpLessEqual ||
                        c.op == kQueryOpYes || c.op == kQueryOpLike;
  const uint32_t op = positive ? kSqlOpLike : kSqlOpNotLike;
  DictEngine* engine = b.store->engine;
  std::u16string pattern = Str(c.text);
  if (c.kind == kQueryHeadword) {
    bool cjk = false;
    for (char16_t u : pattern) cjk = cjk || IsChineseTextUnit(u);
    if (cjk) {
      WCHAR* key = MakeHeadwordLikePattern(engine, reinterpret_cast<const WCHAR*>(pattern.c_str()), 0, 0, 0);
      pattern = Str(key);
      if (key) LocalFree(key);
    }
    SqlTerm terms[2] = {Term(kCardHw, op, kSqlOr), Term(kCardAltHw, op)};
    terms[0].wtext = terms[1].wtext = reinterpret_cast<const WCHAR*>(pattern.c_str());
    if (positive) {
      SqlAppendWhere(b.text, kFlashCardColumns, terms, 2, "c");
      return;
    }
    // NOT LIKE on a NULL headword is NULL, not true: a card without an
    // alternative headword would never pass.
    SqlTextAppend(b.text, "(");
    SqlAppendWhere(b.text, kFlashCardColumns, &terms[0], 1, "c");
    SqlTextAppend(b.text, " OR c.\"hw\" IS NULL) AND (");
    SqlAppendWhere(b.text, kFlashCardColumns, &terms[1], 1, "c");
    SqlTextAppend(b.text, " OR c.\"althw\" IS NULL)");
    return;
  }
  WCHAR low[kPronQueryMax] = {}, high[kPronQueryMax] = {};
  ParsePinyinQuery(engine, reinterpret_cast<const WCHAR*>(pattern.c_str()), low, high, kPronQueryMax, 0);
  WCHAR* key = MakePronLikePattern(engine, low, high, 0, 0, 0);
  const std::u16string p = Str(key);
  if (key) LocalFree(key);
  SqlTerm term = Term(kCardPron, op);
  term.wtext = reinterpret_cast<const WCHAR*>(p.c_str());
  SqlAppendWhere(b.text, kFlashCardColumns, &term, 1, "c");
}

void AppendCardCondition(Builder& b, const FlashQueryCondition& c) {
  SqlText* t = b.text;
  switch (c.kind) {
    case kQueryHeadword:
    case kQueryPron:
      AppendTextCondition(b, c);
      return;
    case kQueryDictionary: {
      SqlTerm terms[2] = {Term(kCardDictCreator, MapSearchOperator(c.op)), Term(kCardDictId, MapSearchOperator(c.op))};
      terms[0].value = c.value;
      terms[1].value = c.value2;
      SqlAppendWhere(t, kFlashCardColumns, terms, 2, "c");
      return;
    }
    case kQueryLanguage: {
      SqlTerm term = Term(kCardLang, c.value == kCardLanguageChinese ? kSqlOpEqual : kSqlOpNotEqual);
      term.value = kCardLanguageChinese;
      SqlAppendWhere(t, kFlashCardColumns, &term, 1, "c");
      return;
    }
    default: {
      SqlTerm term = Term(CardColumn(c.kind), MapSearchOperator(c.op));
      term.value = c.value;
      SqlAppendWhere(t, kFlashCardColumns, &term, 1, "c");
    }
  }
}

void AppendScoreCondition(Builder& b, const FlashQueryCondition& c) {
  SqlText* t = b.text;
  if (c.kind == kQueryLastCorrect) {
    const bool no = c.op == kQueryOpNo;
    const char* digits[3] = {no ? "1" : "4", no ? "2" : "5", no ? "3" : "6"};
    SqlTerm terms[3] = {Term(kScoreHistory, kSqlOpBegins, kSqlOr), Term(kScoreHistory, kSqlOpBegins, kSqlOr),
                        Term(kScoreHistory, kSqlOpBegins)};
    for (int i = 0; i < 3; ++i) terms[i].text = digits[i];
    SqlTextAppend(t, "(");
    SqlAppendWhere(t, kFlashScoreColumns, terms, 3, "s");
    SqlTextAppend(t, ")");
    return;
  }
  SqlTerm term = Term(ScoreColumn(c.kind), MapSearchOperator(c.op));
  term.value = c.value;
  SqlAppendWhere(t, kFlashScoreColumns, &term, 1, "s");
}

bool IsScoreSort(int32_t key) { return ScoreColumn(key) >= 0; }

// The places of the columns a group's SELECT writes: the id first; with a
// filter the columns it judges by, in this order; then any sort key.
enum : int {
  kRowId,
  kRowDictCreator,
  kRowDictId,
  kRowDictEntry,
  kRowDefn,
  kRowHw,
  kRowAltHw,
  kRowPron,
};

// One SELECT of a group of conditions [first, end).
void AppendGroup(Builder& b, const FlashQueryRecord& q, int32_t first, int32_t end, int sorting, int filter) {
  SqlText* t = b.text;
  SqlTextAppend(t, "SELECT c.\"id\"");
  if (filter)
    SqlTextAppend(t,
                  ", c.\"dictcreator\", c.\"dictid\", c.\"dictentry\", c.\"defn\", c.\"hw\", c.\"althw\", c.\"pron\"");
  if (sorting) {
    SqlTextAppend(t, ", ");
    if (IsScoreSort(q.sortKey)) {
      SqlTextAppend(t, "ifnull(");
      SqlAppendColumnRef(t, kFlashScoreColumns, ScoreColumn(q.sortKey), "s");
      SqlTextAppend(t, ", ");
      SqlTextAppendInt(t, NewCardValue(ScoreColumn(q.sortKey)));
      SqlTextAppend(t, ")");
    } else {
      SqlAppendColumnRef(t, kFlashCardColumns, CardColumn(q.sortKey), "c");
    }
    SqlTextAppend(t, " AS \"sortkey\"");
  }
  SqlTextAppend(t, " FROM \"");
  SqlTextAppend(t, kFlashCardsTable);
  SqlTextAppend(t, "\" AS c LEFT JOIN \"");
  SqlTextAppend(t, b.scores);
  SqlTextAppend(t, "\" AS s ON s.\"card\" = c.\"id\" WHERE 1");
  // Cards without a score row count as new cards: they pass when every
  // score condition of the group holds for the new-card values.
  bool anyScore = false, newPasses = true;
  for (int32_t i = first; i < end; ++i) {
    const FlashQueryCondition& c = q.conditions[i];
    if (!IsScoreCondition(c.kind)) continue;
    anyScore = true;
    if (c.kind == kQueryLastCorrect) newPasses = false;
    else if (!Holds(c.op, NewCardValue(ScoreColumn(c.kind)), c.value))
      newPasses = false;
  }
  for (int32_t i = first; i < end; ++i) {
    const FlashQueryCondition& c = q.conditions[i];
    if (c.kind == kQueryCategory || c.kind == kQueryExactCategory) {
      SqlTextAppend(t, " AND ");
      AppendCategory(b, c);
    } else if (c.kind == kQueryPriority) {
      if (c.value >= 1 && c.value <= 6) {
        const char* letters[6] = {"W", "V", "Y", "Z", "Q", "R"};
        SqlTerm term = Term(kScoreHistory, kSqlOpContains);
        term.text = letters[c.value - 1];
        SqlTextAppend(t, " AND ");
        SqlAppendWhere(t, kFlashScoreColumns, &term, 1, "s");
      }
    } else if (CardColumn(c.kind) >= 0 || c.kind == kQueryDictionary || c.kind == kQueryLanguage) {
      SqlTextAppend(t, " AND (");
      AppendCardCondition(b, c);
      SqlTextAppend(t, ")");
    }
  }
  if (anyScore) {
    SqlTextAppend(t, newPasses ? " AND (s.\"card\" IS NULL OR (1" : " AND (s.\"card\" IS NOT NULL AND (1");
    for (int32_t i = first; i < end; ++i) {
      if (!IsScoreCondition(q.conditions[i].kind)) continue;
      SqlTextAppend(t, " AND ");
      AppendScoreCondition(b, q.conditions[i]);
    }
    SqlTextAppend(t, "))");
  }
}

// A list that takes no more records: what it holds is kept, as a search
// keeps its first results.
bool Full(const ChunkedArray* list) { return list->count >= static_cast<int64_t>(list->perChunk) * list->maxChunks; }

bool KeepFiltered(FlashcardStore* store, sqlite3_stmt* s, int filter) {
  if (filter == 1) {
    const int32_t dictId = SqlColumnInt(s, kRowDictId);
    if (dictId == -1 || dictId == 0) {
      const WCHAR* defn = SqlColumnText16(s, kRowDefn);
      return !defn || !*defn;
    }
    return !HasDictEntry(store->engine, static_cast<uint32_t>(SqlColumnInt(s, kRowDictCreator)),
                         static_cast<uint32_t>(dictId), SqlColumnInt(s, kRowDictEntry));
  }
  const std::u16string hw = Str(SqlColumnText16(s, kRowHw)), alt = Str(SqlColumnText16(s, kRowAltHw)),
                       pron = Str(SqlColumnText16(s, kRowPron));
  return FindCardsByTexts(store, W(hw), W(alt), W(pron), SqlColumnInt(s, kRowId), kFindSkipGivenCard, nullptr,
                          nullptr) >= 0;
}

}  // namespace

ChunkedArray* SearchCards(FlashcardStore* store, const FlashQueryRecord* query) {
  ChunkedArray* list = CreateChunkedArray(1, kSearchPerChunk, kSearchMaxChunks, 0);
  if (!list || !store || !store->database || !query || query->count <= 0) return list;
  EngineLockGuard lock;
  const int32_t count = query->count > static_cast<int32_t>(kQueryConditionMax) ? kQueryConditionMax : query->count;
  int filter = 0;
  for (int32_t i = 0; i < count && !filter; ++i)
    if (query->conditions[i].kind == kQueryIncomplete) filter = 1;
  for (int32_t i = 0; i < count && !filter; ++i)
    if (query->conditions[i].kind == kQueryDuplicate) filter = 2;
  const int sorting = !filter && (IsScoreSort(query->sortKey) || CardColumn(query->sortKey) >= 0);
  SqlText text;
  SqlTextBegin(store->database, &text);
  Builder b{store, &text, {}, false};
  FlashScoresTableName(query->scorefile, b.scores);
  int32_t first = 0;
  for (int32_t i = 0; i < count; ++i) {
    if (query->conditions[i].connector != kQueryOr && i != count - 1) continue;
    if (first > 0) SqlTextAppend(&text, " UNION ");
    AppendGroup(b, *query, first, i + 1, sorting, filter);
    first = i + 1;
  }
  if (sorting)
    SqlTextAppend(&text, query->sortDescending == 1 ? " ORDER BY \"sortkey\" DESC" : " ORDER BY \"sortkey\"");
  if (b.failed) {
    SqlTextEnd(store->database, &text);
    FreeChunkedArray(list);
    return nullptr;
  }
  sqlite3_stmt* s = SqlTextPrepare(store->database, &text);
  int step = s ? SQLITE_ROW : SQLITE_ERROR;
  while (s && (step = SqlStep(s)) == SQLITE_ROW) {
    if (filter && !KeepFiltered(store, s, filter)) continue;
    // A full list ends the results.
    if (AppendChunkedArray(list, static_cast<uint32_t>(SqlColumnInt(s, kRowId)), 0) != 0) break;
  }
  SqlFinalize(s);
  if (step == SQLITE_ROW || step == SQLITE_DONE) return list;
  FreeChunkedArray(list);
  return nullptr;
}

ChunkedArray* ListCategoryCards(FlashcardStore* store, int32_t category) {
  const bool none = category == kCategoryUncategorized;
  // The places of the two columns written below: the card, and its
  // assignment (0 for a card without one).
  enum : int { kListedCard, kListedAssign };
  ChunkedArray* list = CreateChunkedArray(none ? 1 : 2, kChunkedDefaultPerChunk, kChunkedDefaultMaxChunks, 0);
  if (!list || !store || !store->database) return list;
  EngineLockGuard lock;
  SqlText text;
  SqlTextBegin(store->database, &text);
  if (none) {
    SqlTextAppend(&text, "SELECT \"id\", 0 FROM \"");
    SqlTextAppend(&text, kFlashCardsTable);
    SqlTextAppend(&text, "\" WHERE \"id\" NOT IN (SELECT \"card\" FROM \"");
    SqlTextAppend(&text, kFlashCategoryAssignsTable);
    SqlTextAppend(&text, "\")");
  } else {
    SqlTextAppend(&text, "SELECT \"card\", \"id\" FROM \"");
    SqlTextAppend(&text, kFlashCategoryAssignsTable);
    SqlTextAppend(&text, "\" WHERE \"cat\" == ");
    SqlTextAppendInt(&text, category);
    SqlTextAppend(&text, " ORDER BY \"id\"");
  }
  // A read that fails is no empty category: the caller gets no list.
  sqlite3_stmt* s = SqlTextPrepare(store->database, &text);
  int step = s ? SQLITE_ROW : SQLITE_ERROR;
  while (s && (step = SqlStep(s)) == SQLITE_ROW)
    if (AppendChunkedArray(list, static_cast<uint32_t>(SqlColumnInt(s, kListedCard)),
                           none ? 0 : static_cast<uint32_t>(SqlColumnInt(s, kListedAssign))) != 0) {
      step = Full(list) ? SQLITE_DONE : SQLITE_NOMEM;
      break;
    }
  SqlFinalize(s);
  if (step == SQLITE_DONE) return list;
  FreeChunkedArray(list);
  return nullptr;
}

int AppendQueryResults(sqlite3_stmt* statement, ChunkedArray* list) {
  constexpr int kFirstColumn = 0;
  if (!statement || !list) return 1;
  for (;;) {
    const int rc = SqlStep(statement);
    if (rc == SQLITE_DONE) return 0;
    if (rc != SQLITE_ROW) return 1;
    if (AppendChunkedArray(list, static_cast<uint32_t>(SqlColumnInt(statement, kFirstColumn)), 0) != 0) return 1;
  }
}

ChunkedArray* ListCardsOfCategories(FlashcardStore* store, const int32_t* ids, uint32_t count, int withSubcategories) {
  ChunkedArray* list = CreateChunkedArray(1, kChunkedDefaultPerChunk, kChunkedDefaultMaxChunks, 0);
  if (!list || !store || !store->database || (!ids && count)) return list;
  EngineLockGuard lock;
  std::vector<int32_t> wanted(ids, ids + count);
  if (withSubcategories && count) {
    uint32_t n = 0;
    int32_t* expanded = ExpandCategoryIds(store, ids, count, &n);
    if (!expanded) {
      FreeChunkedArray(list);
      return nullptr;
    }
    wanted.assign(expanded, expanded + n);
    LocalFree(expanded);
  }
  bool uncategorized = false;
  SqlText text;
  SqlTextBegin(store->database, &text);
  SqlTextAppend(&text, "SELECT DISTINCT \"card\" FROM \"");
  SqlTextAppend(&text, kFlashCategoryAssignsTable);
  SqlTextAppend(&text, "\" WHERE ");
  uint32_t real = 0;
  for (int32_t id : wanted) {
    if (id == kCategoryUncategorized) uncategorized = true;
    if (id < 0) continue;
    if (real++) SqlTextAppend(&text, " OR ");
    SqlTextAppend(&text, "\"cat\" == ");
    SqlTextAppendInt(&text, id);
  }
  // A read that fails is no category without cards: the caller gets no
  // list.
  bool read = true;
  const auto append = [&](sqlite3_stmt* s) {
    read = read && s && (AppendQueryResults(s, list) == 0 || Full(list));
    SqlFinalize(s);
  };
  if (real) {
    append(SqlTextPrepare(store->database, &text));
  } else {
    SqlTextEnd(store->database, &text);
  }
  // A full list takes no more rows: the second query then stops at once.
  if (uncategorized) {
    SqlTextBegin(store->database, &text);
    SqlTextAppend(&text, "SELECT \"id\" FROM \"");
    SqlTextAppend(&text, kFlashCardsTable);
    SqlTextAppend(&text, "\" WHERE \"id\" NOT IN (SELECT \"card\" FROM \"");
    SqlTextAppend(&text, kFlashCategoryAssignsTable);
    SqlTextAppend(&text, "\")");
    if (read) append(SqlTextPrepare(store->database, &text));
    else
      SqlTextEnd(store->database, &text);
  }
  if (read) return list;
  FreeChunkedArray(list);
  return nullptr;
}

int MoveCardInCategoryOrder(FlashcardStore* store, ChunkedArray* pairs, int32_t from, int32_t to) {
  if (!store || !store->database || !pairs || pairs->width != 2) return 1;
  if (from < 0 || to < 0 || from >= pairs->count || to >= pairs->count) return 1;
  if (from == to) return 0;
  EngineLockGuard lock;
  SqlDb* db = store->database;
  auto write = [&](int32_t position, int32_t card) {
    SqlTerm where{};
    where.column = kAssignId;
    where.value = static_cast<int32_t>(GetChunkedArrayWeight(pairs, position));
    SqlTerm set{};
    set.column = kAssignCard;
    set.value = card;
    return SqlUpdate(db, kFlashCategoryAssignsTable, kFlashAssignColumns, &where, 1, &set, 1);
  };
  std::vector<int32_t> cards;
  for (int32_t i = 0; i < pairs->count; ++i) cards.push_back(GetChunkedArrayItem(pairs, i));
  int rc = SqlBegin(db);
  if (rc != SQLITE_OK) return 1;
  // The row at `from` steps aside first: (card, cat) is unique.
  rc = write(from, -cards[from]);
  const int32_t step = from < to ? -1 : 1;
  std::vector<int32_t> moved = cards;
  int32_t carried = cards[from];
  for (int32_t p = to; rc == SQLITE_OK && p != from; p += step) {
    const int32_t displaced = cards[p];
    rc = write(p, carried);
    moved[p] = carried;
    carried = displaced;
  }
  if (rc == SQLITE_OK) {
    rc = write(from, carried);
    moved[from] = carried;
  }
  if (rc != SQLITE_OK) {
    SqlRollback(db);
    return 1;
  }
  if (SqlCommit(db) != SQLITE_OK) return 1;
  for (int32_t i = 0; i < pairs->count; ++i) SetChunkedArrayItem(pairs, i, static_cast<uint32_t>(moved[i]));
  return 0;
}

namespace {

bool AnyConditionOf(const FlashQueryRecord* q, std::initializer_list<int32_t> kinds) {
  const int32_t n = q->count < 0 ? 0 : (q->count > static_cast<int32_t>(kQueryConditionMax) ? kQueryConditionMax : q->count);
  for (int32_t i = 0; i < n; ++i)
    for (int32_t k : kinds)
      if (q->conditions[i].kind == k) return true;
  return false;
}

bool IsOneOf(int32_t v, std::initializer_list<int32_t> kinds) {
  for (int32_t k : kinds)
    if (v == k) return true;
  return false;
}

constexpr std::initializer_list<int32_t> kScoreKinds = {kQueryScore,     kQueryDifficulty, kQueryFirstReview,
                                                        kQueryLastReview, kQueryReviewed,  kQueryCorrect,
                                                        kQueryIncorrect, kQueryLastCorrect};

}  // namespace

int QueryNeedsScoreJoin(FlashcardStore*, const FlashQueryRecord* query) {
  if (!query) return 0;
  // A "last correct" condition reads the history, but the sort cannot.
  return AnyConditionOf(query, kScoreKinds) ||
         (query->sortKey != kQueryLastCorrect && IsOneOf(query->sortKey, kScoreKinds));
}

int QueryNeedsCategoryJoin(FlashcardStore*, const FlashQueryRecord* query) {
  if (!query) return 0;
  return AnyConditionOf(query, {kQueryCategory, kQueryExactCategory, kQueryModified}) ||
         (query->count <= 0 && query->sortKey == kQueryModified);
}

int QueryNeedsTextColumns(FlashcardStore*, const FlashQueryRecord* query) {
  if (!query) return 0;
  return AnyConditionOf(query, {kQueryLength, kQueryDictionary, kQueryHeadword, kQueryPron, kQueryIncomplete,
                                kQueryModified}) ||
         IsOneOf(query->sortKey, {kQueryLength, kQueryHeadword, kQueryPron, kQueryModified});
}

int IsSingleCategoryQuery(const FlashQueryRecord* query, int32_t, int32_t category, int exact) {
  if (!query || query->count > 1) return 0;
  const FlashQueryCondition& c = query->conditions[0];
  if (c.kind != kQueryCategory && c.kind != kQueryExactCategory) return 0;
  return (!exact && c.value == kCategoryUncategorized) || (exact && c.value == category) ||
         category == kCategoryRoot;
}
