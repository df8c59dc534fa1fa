// Statement helpers shared by the flashcard modules, over the engine's
// statement builder (values written as literals, never bound, like every
// other statement of the store):
// - the integer and text terms every module builds;
// - the selected columns of a statement, named once (FlashColumns): the
//   SELECT list the builder writes and the reads of a row by table column,
//   so no read depends on counting places in a list;
// - the descriptor of a SELECT over a table (FlashSelect);
// - the one-column integer select that cards, categories and assignments
//   are read through;
// - texts between the engine's WCHAR strings and std::u16string.
//
// SelectFlashInts returns 0, or 1 when there is no database, the
// statement does not compile or a row could not be read (then `out` holds
// the rows read before it, which the caller must not take for all).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "engine/sql_query.h"
#include "engine/sql_text.h"
#include "flash/store_schema.h"
#include "platform/types.h"

struct SqlDb;
struct sqlite3_stmt;

// "column = value", joined to the term after it by connector.
SqlTerm FlashIntTerm(uint32_t column, int32_t value, uint32_t connector = kSqlAnd);
// "column = text"; an empty text is NULL. The term points into `text`.
SqlTerm FlashTextTerm(uint32_t column, const std::u16string& text, uint32_t connector = kSqlAnd);

// The columns a statement selects, in order. A table has at most 13
// columns; a selection names each at most once.
inline constexpr uint32_t kFlashColumnsMax = 16;
struct FlashColumns {
  uint32_t column[kFlashColumnsMax];
  SqlTerm terms[kFlashColumnsMax];  // the SELECT list
  uint32_t count;
};
FlashColumns SelectColumns(std::initializer_list<uint32_t> columns);
// The place of `column` in the selection; -1 when it is not selected.
int FlashColumnAt(const FlashColumns& select, uint32_t column);
// A row's value of a selected column, as SqlColumnInt and its kin read it.
int32_t FlashColumnInt(sqlite3_stmt* statement, const FlashColumns& select, uint32_t column);
int64_t FlashColumnInt64(sqlite3_stmt* statement, const FlashColumns& select, uint32_t column);
const char* FlashColumnText(sqlite3_stmt* statement, const FlashColumns& select, uint32_t column);
const WCHAR* FlashColumnText16(sqlite3_stmt* statement, const FlashColumns& select, uint32_t column);
int FlashColumnIsNull(sqlite3_stmt* statement, const FlashColumns& select, uint32_t column);

// The descriptor of a SELECT over the table: the conditions (none: every
// row) and the selected terms (none: every column). The descriptor points
// at the arrays it is given.
SqlQuery FlashSelect(const FlashTable& table, const SqlTerm* where, uint32_t whereCount, const SqlTerm* select,
                     uint32_t selectCount);
inline SqlQuery FlashSelect(const FlashTable& table, const SqlTerm* where, uint32_t whereCount,
                            const FlashColumns& select) {
  return FlashSelect(table, where, whereCount, select.terms, select.count);
}

// Appends to out the integer selectColumn of every row of table whose
// whereColumn equals value, in the order SQLite steps them. Takes the
// engine lock for the statement's life.
int SelectFlashInts(SqlDb* db, const char* table, const SqlColumnDef* columns, uint32_t columnCount,
                    uint32_t whereColumn, int32_t value, uint32_t selectColumn, std::vector<int32_t>* out);

// A text as a string; empty for null.
std::u16string Str(const WCHAR* text);
// Str of a text on the local heap, which it frees.
std::u16string TakeText(WCHAR* text);
// The text as the builder and the engine take it: null for an empty one.
inline const WCHAR* W(const std::u16string& text) { return text.empty() ? nullptr : text.c_str(); }
