/*
 * Stores named integer or text properties as rows of a four-column table, one row per property,
 * grouped by an integer set number. A SqlPropertyList pairs a borrowed array of names with owned
 * entries; entry i starts out bound to names[i] and keeps its value, a text flag and the flags
 * hasValue and changed. The setters mark entries changed. SqlLoadPropertySet fills entries from
 * the stored rows of one set, and SqlSavePropertySet writes back only the changed entries inside
 * one transaction, replacing older rows.
 */
#include "engine/sql_properties.h"

#include <sqlite3.h>

#include <cstring>

#include "engine/sql_db.h"
#include "engine/sql_query.h"
#include "engine/sql_text.h"
#include "engine/string_utils.h"
#include "platform/engine_lock.h"
#include "platform/heap.h"

const SqlColumnDef kSqlPropertyColumns[4] = {
    {"propset", kSqlInteger, 0, 0, 0, 0, 0, 1, 0},
    {"propid", kSqlText, 0, 0, 0, 0, 0, 1, 0},
    {"propvalue", kSqlText, 0, 0, 0, 0, 0, 0, 0},
    {"propisstring", kSqlInteger, 0, 0, 0, 0, 0, 0, 0},
};

namespace {

// Positions of the columns in kSqlPropertyColumns; they are also the result positions of the
// load's SELECT *, which holds while the table was made by SqlCreatePropertyTable from the same
// array.
enum { kPropSet = 0, kPropId = 1, kPropValue = 2, kPropIsString = 3 };

// An owned copy; an empty text is a one-unit block, not null.
WCHAR* CopyText(const WCHAR* s) {
  // The LPTR allocation is zero-filled, so the terminator needs no write; an empty text copies
  // nothing and still gets its zero unit.
  const uint32_t n = WideStrLen(s);
  auto* copy = static_cast<WCHAR*>(LocalAlloc(LPTR, (n + 1) * sizeof(WCHAR)));
  if (copy && n) std::memcpy(copy, s, n * sizeof(WCHAR));
  return copy;
}

void ClearText(SqlPropertyEntry* e) {
  // Only a text entry owns its block; an integer entry's pointer is never freed.
  if (e->isText && e->text) LocalFree(e->text);
  e->text = nullptr;
  e->isText = 0;
}

// Finds the first name equal to name, then the first entry bound to that name's index; an unknown
// name, or a name no entry is bound to, gives null.
SqlPropertyEntry* EntryForName(SqlPropertyList* list, const char* name) {
  if (!name) return nullptr;
  for (uint32_t n = 0; n < list->nameCount; ++n) {
    if (!list->names[n] || std::strcmp(list->names[n], name) != 0) continue;
    for (uint32_t i = 0; i < list->count; ++i)
      if (list->entries[i].nameIndex == n) return &list->entries[i];
    return nullptr;
  }
  return nullptr;
}

SqlTerm SetTerm(int32_t set) {
  SqlTerm t{};
  t.column = kPropSet;
  t.value = set;
  return t;
}

}  // namespace

int SqlCreatePropertyTable(SqlDb* db, const char* table) { return SqlCreateTable(db, table, kSqlPropertyColumns, 4); }

// Keeps the names pointer as given, so the caller keeps that array alive for the list's life; with
// entryCount 0, entries stays null.
SqlPropertyList* SqlNewPropertyList(uint32_t entryCount, const char* const* names, uint32_t nameCount) {
  auto* list = static_cast<SqlPropertyList*>(LocalAlloc(LPTR, sizeof(SqlPropertyList)));
  if (!list) return nullptr;
  if (entryCount) {
    list->entries = static_cast<SqlPropertyEntry*>(LocalAlloc(LPTR, entryCount * sizeof(SqlPropertyEntry)));
    if (!list->entries) {
      LocalFree(list);
      return nullptr;
    }
  }
  list->count = entryCount;
  list->names = names;
  list->nameCount = nameCount;
  // Binds entry i to names[i]: a list of 3 entries maps entries 0, 1, 2 to names 0, 1, 2; the
  // 16-bit field keeps only the low bits of larger counts.
  for (uint32_t i = 0; i < entryCount; ++i) list->entries[i].nameIndex = static_cast<uint16_t>(i);
  return list;
}

void SqlFreePropertyList(SqlPropertyList* list) {
  if (!list) return;
  for (uint32_t i = 0; i < list->count; ++i) ClearText(&list->entries[i]);
  if (list->entries) LocalFree(list->entries);
  LocalFree(list);
}

int SqlSetPropertyInt(SqlPropertyList* list, uint32_t entry, int32_t value) {
  if (!list || entry >= list->count) return 1;
  SqlPropertyEntry* e = &list->entries[entry];
  ClearText(e);
  e->value = value;
  e->hasValue = 1;
  // changed is what makes SqlSavePropertySet write this entry.
  e->changed = 1;
  return 0;
}

int SqlSetPropertyText(SqlPropertyList* list, uint32_t entry, const WCHAR* text) {
  if (!list || entry >= list->count) return 1;
  // Copies before clearing, so a failed allocation leaves the old value in place.
  WCHAR* copy = CopyText(text);
  if (!copy) return 1;
  SqlPropertyEntry* e = &list->entries[entry];
  ClearText(e);
  e->text = copy;
  e->isText = 1;
  e->value = 0;
  e->hasValue = 1;
  e->changed = 1;
  return 0;
}

// Entries whose names have no row keep their state, and loading never sets changed, so loaded
// values are not saved again unless a setter runs.
int SqlLoadPropertySet(SqlDb* db, const char* table, int32_t set, SqlPropertyList* list) {
  if (!db || !table || !list) return SQLITE_MISUSE;
  EngineLockGuard lock;
  const SqlTerm where = SetTerm(set);
  SqlTerm order{};
  order.column = kPropId;
  SqlQuery q{};
  q.table = table;
  q.columns = kSqlPropertyColumns;
  q.columnCount = 4;
  q.where = &where;
  q.whereCount = 1;
  q.order = &order;
  q.orderCount = 1;
  sqlite3_stmt* stmt = SqlPrepareSelect(db, &q);
  if (!stmt) {
    const int rc = sqlite3_errcode(db->conn);
    // A statement that did not compile while the connection reports no error still yields a
    // failure code.
    return rc != SQLITE_OK ? rc : SQLITE_ERROR;
  }
  int rc;
  while ((rc = SqlStep(stmt)) == SQLITE_ROW) {
    SqlPropertyEntry* e = EntryForName(list, reinterpret_cast<const char*>(sqlite3_column_text(stmt, kPropId)));
    if (!e) continue;
    if (sqlite3_column_int(stmt, kPropIsString) == 0) {
      ClearText(e);
      e->value = sqlite3_column_int(stmt, kPropValue);
    } else {
      const auto* value = static_cast<const WCHAR*>(sqlite3_column_text16(stmt, kPropValue));
      WCHAR* copy = CopyText(value);
      if (!copy) {
        rc = SQLITE_NOMEM;
        // Entries filled by earlier rows keep their new values after this early stop.
        break;
      }
      ClearText(e);
      e->text = copy;
      e->isText = 1;
      e->value = 0;
    }
    e->hasValue = 1;
  }
  sqlite3_finalize(stmt);
  // Only a run that stepped through every row counts as success; any other step code is returned
  // as is.
  return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

int SqlSavePropertySet(SqlDb* db, const char* table, int32_t set, const SqlPropertyList* list) {
  if (!db || !table || !list) return SQLITE_MISUSE;
  EngineLockGuard lock;
  // One transaction per save, so a failed row rolls back every row of the set written before it.
  int rc = SqlBegin(db);
  if (rc != SQLITE_OK) return rc;
  for (uint32_t i = 0; i < list->count; ++i) {
    const SqlPropertyEntry& e = list->entries[i];
    if (!e.changed || !e.hasValue) continue;
    SqlTerm terms[4] = {};
    terms[0] = SetTerm(set);
    terms[1].column = kPropId;
    // An index outside the name array writes propid as NULL.
    terms[1].text = e.nameIndex < list->nameCount ? list->names[e.nameIndex] : nullptr;
    terms[1].isNull = terms[1].text == nullptr;
    terms[2].column = kPropValue;
    if (e.isText) terms[2].wtext = e.text ? e.text : u"";
    else terms[2].value = e.value;
    terms[3].column = kPropIsString;
    terms[3].value = e.isText ? 1 : 0;
    // The final 1 asks for INSERT OR REPLACE, so saving over an existing row of the set overwrites
    // it.
    rc = SqlInsert(db, table, kSqlPropertyColumns, terms, 4, nullptr, 1);
    if (rc != SQLITE_OK) {
      SqlRollback(db);
      return rc;
    }
  }
  return SqlCommit(db);
}

// Removes every row of the set, whatever its names.
int SqlDeletePropertySet(SqlDb* db, const char* table, int32_t set) {
  const SqlTerm where = SetTerm(set);
  return SqlDelete(db, table, kSqlPropertyColumns, &where, 1);
}

// Changes only the row with this id whose stored value equals oldValue.
int SqlUpdateProperty(SqlDb* db, const char* table, const char* id, int32_t oldValue, int32_t newValue) {
  SqlTerm where[2] = {};
  where[0].column = kPropId;
  where[0].text = id;
  where[0].connector = kSqlAnd;
  where[1].column = kPropValue;
  where[1].value = oldValue;  // 0 was saved as NULL: matched with IS NULL
  SqlTerm set{};
  set.column = kPropValue;
  set.value = newValue;
  return SqlUpdate(db, table, kSqlPropertyColumns, where, 2, &set, 1);
}
