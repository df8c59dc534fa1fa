/*
 * Builds the terms and SELECT descriptors that the flashcard modules hand to the engine's
 * statement builder, and reads a row's values by table column rather than by list position.
 * SelectColumns fills both the column map and the SELECT list terms in the same order, so
 * FlashColumnAt finds the place the builder wrote. SelectFlashInts ties these together under the
 * engine lock: prepare, step every row, then finalize. Str and TakeText turn engine WCHAR strings
 * into std::u16string.
 */
#include "flash/flash_sql.h"

#include <sqlite3.h>

#include "platform/engine_lock.h"
#include "platform/heap.h"

SqlTerm FlashIntTerm(uint32_t column, int32_t value, uint32_t connector) {
  SqlTerm t{};
  t.column = static_cast<int16_t>(column);
  t.value = value;
  t.connector = connector;
  return t;
}

SqlTerm FlashTextTerm(uint32_t column, const std::u16string& text, uint32_t connector) {
  SqlTerm t{};
  t.column = static_cast<int16_t>(column);
  t.connector = connector;
  // An empty text becomes a NULL term. Otherwise wtext points into `text`, so that string must
  // outlive the term.
  if (text.empty()) t.isNull = 1;
  else
    t.wtext = text.c_str();
  return t;
}

FlashColumns SelectColumns(std::initializer_list<uint32_t> columns) {
  FlashColumns s{};
  for (uint32_t column : columns) {
    // Columns past kFlashColumnsMax are dropped without notice, and FlashColumnAt then answers -1
    // for them.
    if (s.count == kFlashColumnsMax) break;
    s.column[s.count] = column;
    // The 0 is never compared; this term only names the column for the SELECT list.
    s.terms[s.count] = FlashIntTerm(column, 0);
    ++s.count;
  }
  return s;
}

int FlashColumnAt(const FlashColumns& select, uint32_t column) {
  for (uint32_t i = 0; i < select.count; ++i)
    if (select.column[i] == column) return static_cast<int>(i);
  return -1;
}

int32_t FlashColumnInt(sqlite3_stmt* statement, const FlashColumns& select, uint32_t column) {
  // A column that was not selected reaches SqlColumnInt as place -1.
  return SqlColumnInt(statement, FlashColumnAt(select, column));
}
int64_t FlashColumnInt64(sqlite3_stmt* statement, const FlashColumns& select, uint32_t column) {
  return SqlColumnInt64(statement, FlashColumnAt(select, column));
}
const char* FlashColumnText(sqlite3_stmt* statement, const FlashColumns& select, uint32_t column) {
  return SqlColumnText(statement, FlashColumnAt(select, column));
}
const WCHAR* FlashColumnText16(sqlite3_stmt* statement, const FlashColumns& select, uint32_t column) {
  return SqlColumnText16(statement, FlashColumnAt(select, column));
}
int FlashColumnIsNull(sqlite3_stmt* statement, const FlashColumns& select, uint32_t column) {
  return SqlColumnIsNull(statement, FlashColumnAt(select, column));
}

SqlQuery FlashSelect(const FlashTable& table, const SqlTerm* where, uint32_t whereCount, const SqlTerm* select,
                     uint32_t selectCount) {
  SqlQuery q{};
  q.table = table.name;
  q.columns = table.columns;
  q.columnCount = table.columnCount;
  // With a zero count the pointer is dropped, whatever the caller passed.
  q.where = whereCount ? where : nullptr;
  q.whereCount = whereCount;
  q.select = selectCount ? select : nullptr;
  q.selectCount = selectCount;
  return q;
}

int SelectFlashInts(SqlDb* db, const char* table, const SqlColumnDef* columns, uint32_t columnCount,
                    uint32_t whereColumn, int32_t value, uint32_t selectColumn, std::vector<int32_t>* out) {
  if (!db || !out) return 1;
  EngineLockGuard lock;
  const SqlTerm where = FlashIntTerm(whereColumn, value);
  const FlashColumns select = SelectColumns({selectColumn});
  // q points into `where` and `select`, which stay alive on the stack until the statement is
  // finalized.
  const SqlQuery q = FlashSelect(FlashTable{table, columns, columnCount}, &where, 1, select);
  sqlite3_stmt* statement = SqlPrepareSelect(db, &q);
  if (!statement) return 1;
  // A step that fails (another program's lock, a damaged page) ends the
  // rows short: never taken for the last of them.
  int step;
  while ((step = SqlStep(statement)) == SQLITE_ROW) out->push_back(FlashColumnInt(statement, select, selectColumn));
  SqlFinalize(statement);
  // Only SQLITE_DONE means every row was stepped; a failed step leaves `out` short and returns 1.
  return step == SQLITE_DONE ? 0 : 1;
}

std::u16string Str(const WCHAR* text) { return text ? std::u16string(text) : std::u16string(); }

std::u16string TakeText(WCHAR* text) {
  std::u16string out = Str(text);
  // The copy is taken before the free, so `text` must come from the local heap and is dead
  // afterwards.
  if (text) LocalFree(text);
  return out;
}
