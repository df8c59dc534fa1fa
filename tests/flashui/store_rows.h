// Every row of every table of a flashcard file, read through a connection
// of the test's own, to tell whether a refused step wrote anything: a table
// that cannot be read (its page zeroed) is listed as such.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <string>
#include <vector>

namespace flashfix {

inline std::vector<std::string> StoreRows(const std::string& hostPath) {
  std::vector<std::string> rows;
  sqlite3* conn = nullptr;
  EXPECT_EQ(sqlite3_open_v2(hostPath.c_str(), &conn, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  std::vector<std::string> tables;
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(conn, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name", -1, &stmt,
                         nullptr) == SQLITE_OK)
    while (sqlite3_step(stmt) == SQLITE_ROW)
      tables.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
  sqlite3_finalize(stmt);
  for (const std::string& table : tables) {
    stmt = nullptr;
    int step = SQLITE_ERROR;
    if (sqlite3_prepare_v2(conn, ("SELECT * FROM \"" + table + "\" ORDER BY rowid").c_str(), -1, &stmt, nullptr) ==
        SQLITE_OK)
      while ((step = sqlite3_step(stmt)) == SQLITE_ROW) {
        std::string row = table + ":";
        for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
          const auto* text = sqlite3_column_text(stmt, i);
          row += (text ? reinterpret_cast<const char*>(text) : "NULL") + std::string("|");
        }
        rows.push_back(row);
      }
    if (step != SQLITE_DONE) rows.push_back(table + ": not readable");
    sqlite3_finalize(stmt);
  }
  sqlite3_close(conn);
  return rows;
}

// The rows one of the two lists holds and the other not, each marked with
// the list's sign ("-" before, "+" after).
inline std::vector<std::string> ChangedRows(const std::vector<std::string>& before,
                                            const std::vector<std::string>& after) {
  std::vector<std::string> changed;
  for (const std::string& row : before)
    if (std::find(after.begin(), after.end(), row) == after.end()) changed.push_back("-" + row);
  for (const std::string& row : after)
    if (std::find(before.begin(), before.end(), row) == before.end()) changed.push_back("+" + row);
  return changed;
}

}  // namespace flashfix
