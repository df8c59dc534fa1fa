#include "flash/card_rows.h"

#include <sqlite3.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/dict_engine.h"
#include "engine/mem_handle.h"
#include "engine/pinyin.h"
#include "engine/sql_query.h"
#include "engine/text_buffer.h"
#include "engine/user_dict_entries.h"
#include "flash/flash_sql.h"
#include "flash/store.h"
#include "flash/store_schema.h"
#include "platform/engine_lock.h"
#include "platform/heap.h"

namespace {

// How a stored pronunciation is read into syllable codes: whole syllables
// with definite tones, and for display also capitals and separators kept.
constexpr uint32_t kSyllableParse = kParseDefiniteTone | kParseWholeSyllables;
constexpr uint32_t kReadableParse = kSyllableParse | kParseCapitalWords | kParseKeepSeparators;

// Normalised pronunciations compared by the duplicate check.
constexpr uint32_t kPronCompareMax = 256;
// Room for the chosen columns of QueryCardColumns: each card column once,
// and a few repeats.
constexpr uint32_t kCardQueryColumnsMax = 2 * kCardColumnCount;

SqlTerm Int(uint32_t column, int32_t value, uint32_t connector = kSqlAnd) {
  return FlashIntTerm(column, value, connector);
}
SqlTerm Text(uint32_t column, const std::u16string& text, uint32_t connector = kSqlAnd) {
  return FlashTextTerm(column, text, connector);
}

// The pinyin of a stored key normalised for comparison ("ni3hao3" and
// "ni3@hao3" compare equal).
std::u16string NormalisedPron(DictEngine* engine, const WCHAR* pron) {
  WCHAR low[kPronCompareMax] = {};
  ParsePinyinQuery(engine, pron, low, nullptr, kPronCompareMax,
                   kParseDefiniteTone | kParseLettersOnly | kParseWholeSyllables);
  return Str(low);
}

// The columns both writers set; an insert adds "created" and the
// references not taken.
uint32_t RowTerms(const CardRowValues& v, int32_t now, bool insert, SqlTerm* set) {
  uint32_t n = 0;
  set[n++] = Int(kCardLang, static_cast<int32_t>(v.language));
  set[n++] = Text(kCardHw, v.hw);
  set[n++] = Text(kCardAltHw, v.althw);
  set[n++] = Text(kCardPron, v.pron);
  set[n++] = Text(kCardDefn, v.defn);
  set[n++] = Int(kCardDictCreator, v.creator);
  set[n++] = Int(kCardDictId, v.dictId);
  set[n++] = Int(kCardDictEntry, v.entryKey);
  set[n++] = Int(kCardWordLength, v.wordLength);
  set[n++] = Int(kCardModified, now);
  if (insert) {
    set[n++] = Int(kCardCreated, v.created ? v.created : now);
    set[n++] = Text(kCardAltDictRefs, v.altDictRefs);
  }
  return n;
}

}  // namespace

std::u16string HeadwordKey(const std::u16string& text, uint32_t language) {
  if (text.empty()) return {};
  return TakeText(MakeHeadwordKey(text.c_str(), language));
}

std::u16string PronunciationKey(DictEngine* engine, const std::u16string& text, uint32_t language) {
  if (text.empty()) return {};
  if (language != kCardLanguageChinese) return text;
  MemHandle* h = MakePronunciationKey(engine, text.c_str(), language);
  if (!h) return {};
  std::u16string out = Str(static_cast<const WCHAR*>(LockMemHandle(h)));
  UnlockMemHandle(h);
  FreeMemHandle(h);
  return out;
}

int32_t InsertCardRow(FlashcardStore* store, const CardRowValues* row) {
  if (!store || !store->database || !row) return -1;
  EngineLockGuard lock;
  SqlTerm set[kCardColumnCount];
  const uint32_t n = RowTerms(*row, FlashNow(), true, set);
  int64_t id = 0;
  if (SqlInsert(store->database, kFlashCardsTable, kFlashCardColumns, set, n, &id, 0) != SQLITE_OK) return -1;
  return id > 0 && id <= INT32_MAX ? static_cast<int32_t>(id) : -1;
}

int UpdateCardRow(FlashcardStore* store, int32_t card, const CardRowValues* row) {
  if (!store || !store->database || !row) return SQLITE_MISUSE;
  EngineLockGuard lock;
  SqlTerm set[kCardColumnCount];
  const uint32_t n = RowTerms(*row, FlashNow(), false, set);
  const SqlTerm where = Int(kCardId, card);
  return SqlUpdate(store->database, kFlashCardsTable, kFlashCardColumns, &where, 1, set, n);
}

int32_t FindCardsByTexts(FlashcardStore* store, const WCHAR* hw, const WCHAR* althw, const WCHAR* pron, int32_t card,
                         uint32_t flags, int32_t* ids, uint32_t* capacity) {
  const uint32_t max = ids && capacity ? *capacity : 0;
  if (ids && capacity) *capacity = 0;
  if (!store || !store->database) return -1;
  if (hw && !*hw) hw = nullptr;
  if (althw && !*althw) althw = nullptr;
  if (pron && !*pron) pron = nullptr;
  if (!hw && !althw && !pron) return -1;
  if (hw && althw && Str(hw) == Str(althw)) althw = nullptr;
  EngineLockGuard lock;
  const std::u16string h = Str(hw), a = Str(althw), p = Str(pron);
  SqlTerm where[6];
  uint32_t n = 0;
  auto isNull = [](uint32_t column, uint32_t connector) {
    SqlTerm t{};
    t.column = static_cast<int16_t>(column);
    t.isNull = 1;
    t.connector = connector;
    return t;
  };
  if (hw && althw) {
    where[n++] = Text(kCardHw, h, kSqlAnd);
    // Searched by the headword: many cards can share one alternative, and a
    // walk of all of them for every question made an import of such cards
    // quadratic.
    where[n] = Text(kCardAltHw, a, kSqlAnd);
    where[n++].unindexed = 1;
  } else if (hw) {
    where[n++] = Text(kCardHw, h, kSqlAndOpen);
    where[n++] = Text(kCardAltHw, h, kSqlOr);
    where[n++] = isNull(kCardAltHw, kSqlAnd);
  } else if (althw) {
    where[n] = Text(kCardHw, a, kSqlOr);
    where[n++].openParen = 1;
    where[n++] = isNull(kCardHw, kSqlCloseAnd);
    where[n++] = Text(kCardAltHw, a, kSqlAnd);
  } else {
    where[n++] = Text(kCardPron, p, kSqlAnd);
    where[n++] = isNull(kCardHw, kSqlAnd);
    where[n++] = isNull(kCardAltHw, kSqlAnd);
  }
  // The pronunciation of a headword match is compared row by row.
  const bool comparePron = (hw || althw) && pron;
  const std::u16string wanted = comparePron ? NormalisedPron(store->engine, pron) : std::u16string();
  const FlashColumns select = SelectColumns({kCardId, kCardPron});
  const SqlQuery q = FlashSelect(kCardRows, where, n, select);
  sqlite3_stmt* stmt = SqlPrepareSelect(store->database, &q);
  if (!stmt) return -1;
  int32_t first = -1;
  uint32_t found = 0;
  while (SqlStep(stmt) == SQLITE_ROW) {
    const int32_t id = FlashColumnInt(stmt, select, kCardId);
    if ((flags & kFindSkipGivenCard) && id == card) continue;
    if (comparePron) {
      const WCHAR* stored = FlashColumnText16(stmt, select, kCardPron);
      if (!stored || !*stored || NormalisedPron(store->engine, stored) != wanted) continue;
    }
    if (ids) {
      if (found < max) ids[found++] = id;
    }
    if (first < 0 || id == card) first = id;
    if (!ids && (id == card || card < 0)) break;
    if (ids && found >= max && (first == card || card < 0)) break;
  }
  SqlFinalize(stmt);
  if (ids && capacity) *capacity = found;
  return first;
}

int TouchCard(FlashcardStore* store, int32_t card) {
  if (!store || !store->database) return SQLITE_MISUSE;
  const SqlTerm where = Int(kCardId, card);
  const SqlTerm set = Int(kCardModified, FlashNow());
  return SqlUpdate(store->database, kFlashCardsTable, kFlashCardColumns, &where, 1, &set, 1);
}

int GetCardDictRef(FlashcardStore* store, int32_t card, int32_t* creator, int32_t* dictId, int32_t* entry) {
  if (!store || !store->database) return 1;
  EngineLockGuard lock;
  const SqlTerm where = Int(kCardId, card);
  const FlashColumns select = SelectColumns({kCardDictCreator, kCardDictId, kCardDictEntry});
  const SqlQuery q = FlashSelect(kCardRows, &where, 1, select);
  sqlite3_stmt* stmt = SqlPrepareSelect(store->database, &q);
  if (!stmt) return 1;
  const bool row = SqlStep(stmt) == SQLITE_ROW;
  if (row) {
    if (creator) *creator = FlashColumnInt(stmt, select, kCardDictCreator);
    if (dictId) *dictId = FlashColumnInt(stmt, select, kCardDictId);
    if (entry) *entry = FlashColumnInt(stmt, select, kCardDictEntry);
  }
  SqlFinalize(stmt);
  return row ? 0 : 1;
}

int ReadCardUnlinked(FlashcardStore* store, int32_t card, int* unlinked) {
  int32_t creator = -1, dictId = -1;
  if (GetCardDictRef(store, card, &creator, &dictId, nullptr) != 0) return 1;
  if (unlinked) *unlinked = dictId == 0 || dictId == -1 || creator == -1 ? 1 : 0;
  return 0;
}

int IsCardUnlinked(FlashcardStore* store, int32_t card) {
  int unlinked = 1;
  ReadCardUnlinked(store, card, &unlinked);
  return unlinked;
}

int32_t GetCardLanguage(FlashcardStore* store, int32_t card) {
  if (!store || !store->database) return 1;
  std::vector<int32_t> lang;
  if (SelectFlashInts(store->database, kFlashCardsTable, kFlashCardColumns, kCardColumnCount, kCardId, card, kCardLang,
                      &lang) != 0 ||
      lang.empty())
    return 1;
  return lang[0];
}

int GetCardStoredText(FlashcardStore* store, int32_t card, uint32_t field, MemHandle* handle) {
  if (!store || !store->database || !handle || field > kCardFieldDefinition) return 1;
  static constexpr uint32_t kColumns[] = {kCardHw, kCardAltHw, kCardPron, kCardDefn};
  std::u16string text;
  {
    EngineLockGuard lock;
    const SqlTerm where = Int(kCardId, card);
    const uint32_t column = kColumns[field];
    const FlashColumns select = SelectColumns({column});
    const SqlQuery q = FlashSelect(kCardRows, &where, 1, select);
    sqlite3_stmt* stmt = SqlPrepareSelect(store->database, &q);
    if (!stmt) return 1;
    const bool row = SqlStep(stmt) == SQLITE_ROW;
    if (row && !FlashColumnIsNull(stmt, select, column)) text = FlashColumnText16(stmt, select, column);
    SqlFinalize(stmt);
    if (!row) return 1;
  }
  if (field != kCardFieldDefinition && !text.empty()) {
    StripKeyMarks(text.data());
    text.resize(std::char_traits<char16_t>::length(text.c_str()));
  }
  const uint32_t bytes = static_cast<uint32_t>((text.size() + 1) * sizeof(WCHAR));
  if (GetMemHandleSize(handle) < bytes && ResizeMemHandle(handle, bytes) != 0) return 1;
  std::memcpy(handle->data, text.c_str(), bytes);
  return 0;
}

int ReadCardTexts(FlashcardStore* store, int32_t card, WCHAR* headword, WCHAR* altHeadword, WCHAR* pron, uint32_t size,
                  uint32_t mode) {
  if (!store || size == 0) return 1;
  MemHandle* h = NewMemHandle(2);
  if (!h) return 1;
  const struct {
    WCHAR* out;
    uint32_t field;
  } wanted[3] = {{headword, kCardFieldHeadword}, {altHeadword, kCardFieldAltHeadword}, {pron, kCardFieldPronunciation}};
  int rc = 0;
  for (const auto& w : wanted) {
    if (!w.out) continue;
    w.out[0] = 0;
    if (GetCardStoredText(store, card, w.field, h) != 0 || !h->data) {
      rc = 1;
      continue;
    }
    const WCHAR* text = static_cast<const WCHAR*>(h->data);
    if (w.field == kCardFieldPronunciation) {
      ParsePinyinQuery(store->engine, text, w.out, nullptr, size, mode & 1 ? kSyllableParse : kReadableParse);
    } else {
      uint32_t n = 0;
      for (; text[n] && n + 1 < size; ++n) w.out[n] = text[n];
      w.out[n] = 0;
      StripKeyMarks(w.out);
    }
  }
  FreeMemHandle(h);
  return rc;
}

uint32_t CardSyllableFormat(DictEngine* engine) {
  uint32_t format = GetCharsetModeCode(engine);
  const uint32_t table = format & kSyllableTableMask;
  if (table != kSyllablePinyin && table != kSyllableZhuyin) format = (format & ~kSyllableTableMask) | kSyllablePinyin;
  return format;
}

std::u16string ReadablePronunciation(DictEngine* engine, const std::u16string& stored) {
  if (!engine || stored.empty()) return {};
  // At most a code per unit of the key; a written syllable (zhuyin with its
  // tone, a separator added between syllables) is never four times longer.
  const uint32_t size = static_cast<uint32_t>(stored.size() + 1);
  std::vector<WCHAR> codes(size), out(4 * size + 16);
  EngineLockGuard lock;
  ParsePinyinQuery(engine, stored.c_str(), codes.data(), nullptr, size, kReadableParse);
  TextBuffer tb{out.data(), static_cast<uint32_t>(out.size()), nullptr, 0};
  FormatSyllableText(engine, CardSyllableFormat(engine), codes.data(), &tb);
  TextBufFinish(&tb);
  return Str(out.data());
}

sqlite3_stmt* QueryCardColumns(FlashcardStore* store, int32_t card, const uint32_t* columns, uint32_t count) {
  if (!store || !store->database || !columns || count == 0 || count > kCardQueryColumnsMax) return nullptr;
  SqlTerm select[kCardQueryColumnsMax];
  for (uint32_t i = 0; i < count; ++i) {
    if (columns[i] >= kCardColumnCount) return nullptr;
    select[i] = FlashIntTerm(columns[i], 0);
  }
  const SqlTerm where = FlashIntTerm(kCardId, card);
  const SqlQuery q = FlashSelect(kCardRows, &where, 1, select, count);
  return SqlPrepareSelect(store->database, &q);
}

sqlite3_stmt* QueryCardsWhere(FlashcardStore* store, const SqlTerm* conditions, uint32_t count) {
  if (!store || !store->database || (count && !conditions)) return nullptr;
  // A negative column is a literal; any other must name a card column.
  for (uint32_t i = 0; i < count; ++i)
    if (conditions[i].column >= static_cast<int16_t>(kCardColumnCount)) return nullptr;
  const SqlTerm select = FlashIntTerm(kCardId, 0);
  SqlTerm order{};
  order.column = kCardId;
  SqlQuery q = FlashSelect(kCardRows, conditions, count, &select, 1);
  q.order = &order;
  q.orderCount = 1;
  return SqlPrepareSelect(store->database, &q);
}
