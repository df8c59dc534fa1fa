/*
 * Writes and runs schema statements: creating and dropping tables and indexes, and probing
 * sqlite_master for tables, indexes or any table at all. Tables are built from SqlColumnDef
 * arrays, with column flags turned into UNIQUE, PRIMARY KEY, DEFAULT and COLLATE clauses, and
 * indexes are added after the table exists. Every index name comes from one helper, so the create,
 * drop and exists calls for a table and name meet on the same index. Probes return 1, 0 or
 * kSqlProbeFailed.
 */
#include "engine/sql_schema.h"

#include <sqlite3.h>

#include "engine/sql_db.h"
#include "engine/sql_query.h"
#include "engine/sql_text.h"
#include "platform/engine_lock.h"

namespace {

const char* TypeName(uint32_t type) {
  switch (type) {
    case kSqlInteger: return " INTEGER";
    case kSqlReal: return " REAL";
    case kSqlText: return " TEXT";
    // Any type other than the three named ones is declared BLOB.
    default: return " BLOB";
  }
}

void AppendIndexName(SqlText* t, const char* table, const char* name) {
  // Example: table "props" and name "propid" give "idx_props_propid".
  SqlTextAppend(t, "idx_");
  SqlTextAppend(t, table);
  SqlTextAppend(t, "_");
  SqlTextAppend(t, name);
}

int CreateColumnIndex(SqlDb* db, const char* table, const char* column) {
  SqlText t;
  SqlTextBegin(db, &t);
  SqlTextAppend(&t, "CREATE INDEX ");
  AppendIndexName(&t, table, column);
  SqlTextAppend(&t, " ON ");
  SqlTextAppend(&t, table);
  SqlTextAppend(&t, " (");
  // The column name is written without quotes.
  SqlTextAppend(&t, column);
  SqlTextAppend(&t, ")");
  return SqlTextExec(db, &t);
}

// 1 for a row, 0 for SQLITE_DONE, kSqlProbeFailed for anything else.
int ProbeFirstStep(SqlDb* db, SqlText* t) {
  sqlite3_stmt* stmt = SqlTextPrepare(db, t);
  if (!stmt) return kSqlProbeFailed;
  const int rc = SqlStep(stmt);
  // The statement is finalized whatever the step returned.
  sqlite3_finalize(stmt);
  return rc == SQLITE_ROW ? 1 : rc == SQLITE_DONE ? 0 : kSqlProbeFailed;
}

}  // namespace

int SqlCreateTable(SqlDb* db, const char* table, const SqlColumnDef* columns, uint32_t count) {
  if (!db || !table || !columns) return SQLITE_MISUSE;
  EngineLockGuard lock;
  SqlText t;
  SqlTextBegin(db, &t);
  SqlTextAppend(&t, "CREATE TABLE '");
  // The table name goes inside single quotes through the quoting helper.
  SqlTextAppendQuoted(&t, table);
  SqlTextAppend(&t, "' (");
  bool composite = false;
  for (uint32_t i = 0; i < count; ++i) {
    const SqlColumnDef& c = columns[i];
    if (i) SqlTextAppend(&t, ", ");
    SqlTextAppend(&t, "\"");
    SqlTextAppend(&t, c.name);
    SqlTextAppend(&t, "\"");
    SqlTextAppend(&t, TypeName(c.type));
    // A column in the composite constraint or the primary key gets no UNIQUE of its own.
    if (c.unique && !c.primaryKey && !c.compositeUnique) SqlTextAppend(&t, " UNIQUE");
    if (c.primaryKey) SqlTextAppend(&t, c.autoincrement ? " PRIMARY KEY AUTOINCREMENT" : " PRIMARY KEY");
    if (c.defaultTimestamp) SqlTextAppend(&t, " DEFAULT CURRENT_TIMESTAMP");
    if (c.nocase) SqlTextAppend(&t, " COLLATE NOCASE");
    composite = composite || c.compositeUnique;
  }
  if (composite) {
    // Example: columns a and b both marked compositeUnique add ', UNIQUE ("a", "b") ' before the
    // closing parenthesis.
    SqlTextAppend(&t, ", UNIQUE (");
    bool first = true;
    for (uint32_t i = 0; i < count; ++i) {
      if (!columns[i].compositeUnique) continue;
      if (!first) SqlTextAppend(&t, ", ");
      first = false;
      SqlTextAppend(&t, "\"");
      SqlTextAppend(&t, columns[i].name);
      SqlTextAppend(&t, "\"");
    }
    SqlTextAppend(&t, ") ");
  }
  SqlTextAppend(&t, ")");
  // Indexes are created only after the table exists; a failed CREATE TABLE returns here with none
  // made.
  const int rc = SqlTextExec(db, &t);
  if (rc != SQLITE_OK) return rc;
  // An INTEGER primary key is the row id: it needs no index.
  for (uint32_t i = 0; i < count; ++i)
    if (columns[i].indexed && !(columns[i].primaryKey && columns[i].type == kSqlInteger))
      CreateColumnIndex(db, table, columns[i].name);
  // A failed index creation does not change the result.
  return SQLITE_OK;
}

int SqlCreateColumnIndex(SqlDb* db, const char* table, const SqlColumnDef* columns, uint32_t column) {
  if (!db || !table || !columns) return SQLITE_MISUSE;
  // column indexes the definitions without a range check, so it must be below their count.
  return CreateColumnIndex(db, table, columns[column].name);
}

int SqlCreateIndex(SqlDb* db, const char* table, const char* name, const SqlColumnDef* columns,
                   const uint32_t* columnIndexes, uint32_t count) {
  if (!db || !table || !name || !columns || !columnIndexes) return SQLITE_MISUSE;
  SqlText t;
  SqlTextBegin(db, &t);
  SqlTextAppend(&t, "CREATE INDEX ");
  AppendIndexName(&t, table, name);
  SqlTextAppend(&t, " ON ");
  SqlTextAppend(&t, table);
  SqlTextAppend(&t, " (");
  for (uint32_t i = 0; i < count; ++i) {
    if (i) SqlTextAppend(&t, ", ");
    SqlTextAppend(&t, "\"");
    SqlTextAppend(&t, columns[columnIndexes[i]].name);
    SqlTextAppend(&t, "\"");
  }
  SqlTextAppend(&t, ")");
  return SqlTextExec(db, &t);
}

int SqlDropTable(SqlDb* db, const char* table) {
  if (!db || !table) return SQLITE_MISUSE;
  SqlText t;
  SqlTextBegin(db, &t);
  SqlTextAppend(&t, "DROP TABLE '");
  SqlTextAppendQuoted(&t, table);
  SqlTextAppend(&t, "'");
  return SqlTextExec(db, &t);
}

int SqlDropIndex(SqlDb* db, const char* table, const char* name) {
  if (!db || !table || !name) return SQLITE_MISUSE;
  SqlText t;
  SqlTextBegin(db, &t);
  SqlTextAppend(&t, "DROP INDEX '");
  AppendIndexName(&t, table, name);
  SqlTextAppend(&t, "'");
  return SqlTextExec(db, &t);
}

int SqlDropColumnIndex(SqlDb* db, const char* table, const SqlColumnDef* columns, uint32_t column) {
  if (!columns) return SQLITE_MISUSE;
  // Uses the column name, the same name SqlCreateColumnIndex and SqlCreateTable index under.
  return SqlDropIndex(db, table, columns[column].name);
}

int SqlTableExists(SqlDb* db, const char* name, int rows) {
  if (!db || !name) return kSqlProbeFailed;
  EngineLockGuard lock;
  SqlText t;
  SqlTextBegin(db, &t);
  SqlTextAppend(&t, "SELECT * FROM sqlite_master WHERE name = ");
  // sqlite_master also lists indexes, views and triggers, so any schema object with this name
  // counts.
  SqlTextAppendLiteral(&t, name);
  const int exists = ProbeFirstStep(db, &t);
  // With rows set, an existing table also needs at least one row: an empty table gives 0.
  if (!rows || exists != 1) return exists;
  const int64_t n = SqlCount(db, name, nullptr);
  return n < 0 ? kSqlProbeFailed : n > 0 ? 1 : 0;
}

int SqlIndexExists(SqlDb* db, const char* table, const char* name) {
  if (!db || !table || !name) return kSqlProbeFailed;
  EngineLockGuard lock;
  SqlText t;
  SqlTextBegin(db, &t);
  SqlTextAppend(&t, "SELECT * FROM sqlite_master WHERE name = '");
  AppendIndexName(&t, table, name);  // index names are never quoted
  SqlTextAppend(&t, "'");
  return ProbeFirstStep(db, &t);
}

int SqlColumnIndexExists(SqlDb* db, const char* table, const SqlColumnDef* columns, uint32_t column) {
  if (!columns) return kSqlProbeFailed;
  return SqlIndexExists(db, table, columns[column].name);
}

int SqlIsEmptyDatabase(SqlDb* db) {
  if (!db) return kSqlProbeFailed;
  EngineLockGuard lock;
  SqlText t;
  SqlTextBegin(db, &t);
  SqlTextAppend(&t, "SELECT name FROM sqlite_master WHERE type = 'table'");
  const int any = ProbeFirstStep(db, &t);
  // Reversed: 1 when the schema holds no table, 0 when it holds any.
  return any == kSqlProbeFailed ? kSqlProbeFailed : any == 0 ? 1 : 0;
}
