// A flashcard store that refuses writes for a test's while, as a full disk
// or a read-only file would: its connection takes no change (query_only),
// whatever the file's modes (tests run as root). RefusedDeletes refuses
// only the deletes from one table, so that a change of two steps fails
// half-way. Reads go on; both restore the store when they go.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>

#include "engine/sql_db.h"
#include "flash/store.h"

namespace flashfix {

class RefusedWrites {
 public:
  explicit RefusedWrites(FlashcardStore* store) : conn_(store->database->conn) { Exec("PRAGMA query_only = 1"); }
  ~RefusedWrites() { Exec("PRAGMA query_only = 0"); }
  RefusedWrites(const RefusedWrites&) = delete;
  RefusedWrites& operator=(const RefusedWrites&) = delete;

 private:
  void Exec(const char* sql) { EXPECT_EQ(sqlite3_exec(conn_, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql; }
  sqlite3* conn_;
};

class RefusedDeletes {
 public:
  RefusedDeletes(FlashcardStore* store, const std::string& table) : conn_(store->database->conn) {
    const std::string sql = "CREATE TEMP TRIGGER refused_deletes BEFORE DELETE ON main." + table +
                            " BEGIN SELECT RAISE(ABORT, 'refused'); END";
    EXPECT_EQ(sqlite3_exec(conn_, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
  }
  ~RefusedDeletes() {
    EXPECT_EQ(sqlite3_exec(conn_, "DROP TRIGGER temp.refused_deletes", nullptr, nullptr, nullptr), SQLITE_OK);
  }
  RefusedDeletes(const RefusedDeletes&) = delete;
  RefusedDeletes& operator=(const RefusedDeletes&) = delete;

 private:
  sqlite3* conn_;
};

}  // namespace flashfix
