// A flashcard store that refuses writes for a test's while, as a full disk
// or a read-only file would: its connection takes no change (query_only),
// whatever the file's modes (tests run as root). RefusedDeletes refuses
// only the deletes from one table, so that a change of two steps fails
// half-way; HeldByAnotherProgram refuses them as another program's lock
// would. Reads go on; each restores the store when it goes.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>

#include "engine/sql_db.h"
#include "flash/store.h"
#include "platform/device_paths.h"
#include "tests/support/other_program_lock.h"

namespace flashfix {

class RefusedWrites {
 public:
  explicit RefusedWrites(FlashcardStore* store) : RefusedWrites(store->database) {}
  explicit RefusedWrites(SqlDb* db) : conn_(db->conn) { Exec("PRAGMA query_only = 1"); }
  ~RefusedWrites() { Exec("PRAGMA query_only = 0"); }
  RefusedWrites(const RefusedWrites&) = delete;
  RefusedWrites& operator=(const RefusedWrites&) = delete;

 private:
  void Exec(const char* sql) { EXPECT_EQ(sqlite3_exec(conn_, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql; }
  sqlite3* conn_;
};

// Another program holding the store's file for writing (BEGIN IMMEDIATE)
// past the wait, which is cut short for the while: each change the store
// begins is refused as the file held. Reads go on; with "BEGIN EXCLUSIVE"
// as `begin` they are refused as well, as while that program writes.
// A user dictionary's file is held the same way through its handle.
class HeldByAnotherProgram {
 public:
  explicit HeldByAnotherProgram(FlashcardStore* store, const char* begin = "BEGIN IMMEDIATE")
      : HeldByAnotherProgram(store->database, begin) {}
  explicit HeldByAnotherProgram(SqlDb* db, const char* begin = "BEGIN IMMEDIATE")
      : db_(db), other_(HostPath(db_), begin) {
    EXPECT_TRUE(other_.held());
    SqlSetBusyWait(db_, 50);
  }
  ~HeldByAnotherProgram() { SqlSetBusyWait(db_, kSqlBusyTimeoutMs); }
  HeldByAnotherProgram(const HeldByAnotherProgram&) = delete;
  HeldByAnotherProgram& operator=(const HeldByAnotherProgram&) = delete;

 private:
  static std::string HostPath(const SqlDb* db) {
    std::string path;
    EXPECT_TRUE(DevicePathToHostPath(Utf8ToUtf16(db->path).c_str(), &path));
    return path;
  }
  SqlDb* db_;
  OtherProgramLock other_;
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
