// One column of one table that a connection may not read while this
// lives, as a lock that ends between a screen's reads leaves that read
// alone refused: a statement that reads the column does not compile
// (SQLITE_AUTH); other reads and every change go on.
#pragma once

#include <sqlite3.h>

#include <cstring>

class RefusedColumnReads {
 public:
  RefusedColumnReads(sqlite3* conn, const char* table, const char* column)
      : conn_(conn), table_(table), column_(column) {
    sqlite3_set_authorizer(conn_, Refuse, this);
  }
  ~RefusedColumnReads() { sqlite3_set_authorizer(conn_, nullptr, nullptr); }
  RefusedColumnReads(const RefusedColumnReads&) = delete;
  RefusedColumnReads& operator=(const RefusedColumnReads&) = delete;

 private:
  static int Refuse(void* self, int action, const char* table, const char* column, const char*, const char*) {
    const auto* r = static_cast<const RefusedColumnReads*>(self);
    const bool refused = action == SQLITE_READ && table && column && std::strcmp(table, r->table_) == 0 &&
                         std::strcmp(column, r->column_) == 0;
    return refused ? SQLITE_DENY : SQLITE_OK;
  }
  sqlite3* conn_;
  const char* table_;
  const char* column_;
};
