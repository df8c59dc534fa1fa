// A page of an SQLite file zeroed behind the program's back, as a bad
// sector or another program's stray write leaves it: the first page of
// `table` (its root, so every read of the table reaches it) is overwritten
// with zeros, and the file's change counter is moved on as another
// program's write moves it, so that connections already open drop what
// they keep in memory and read the damage at their next read. Returns
// false when the table or the file cannot be found.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

// The page numbered `page` (from 1) of the file zeroed, and the change
// counter moved on.
inline bool ZeroPage(const std::string& hostPath, int page) {
  sqlite3* conn = nullptr;
  int pageSize = 0;
  if (sqlite3_open_v2(hostPath.c_str(), &conn, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(conn, "PRAGMA page_size", -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
      pageSize = sqlite3_column_int(stmt, 0);
    sqlite3_finalize(stmt);
  }
  sqlite3_close(conn);
  if (page < 2 || pageSize <= 0) return false;
  std::fstream f(hostPath, std::ios::binary | std::ios::in | std::ios::out);
  if (!f) return false;
  const std::string zeros(static_cast<size_t>(pageSize), '\0');
  f.seekp(static_cast<std::streamoff>(page - 1) * pageSize);
  f.write(zeros.data(), pageSize);
  // The change counter: 4 bytes, big-endian, at offset 24 of the header.
  unsigned char counter[4] = {};
  f.seekg(24);
  f.read(reinterpret_cast<char*>(counter), 4);
  uint32_t value = (uint32_t{counter[0]} << 24 | uint32_t{counter[1]} << 16 | uint32_t{counter[2]} << 8 | counter[3]) + 1;
  for (int i = 3; i >= 0; --i, value >>= 8) counter[i] = static_cast<unsigned char>(value);
  f.seekp(24);
  f.write(reinterpret_cast<const char*>(counter), 4);
  return static_cast<bool>(f);
}

// The number of the first page of `table` (its root), or of its leaf pages
// the middle one (so that a read of the table fails part way), or 0.
inline int TablePage(const std::string& hostPath, const std::string& table, bool middleLeaf) {
  sqlite3* conn = nullptr;
  std::vector<int> pages;
  if (sqlite3_open_v2(hostPath.c_str(), &conn, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* stmt = nullptr;
    const std::string sql =
        middleLeaf ? "SELECT pageno FROM dbstat WHERE name = '" + table + "' AND pagetype = 'leaf' ORDER BY pageno"
                   : "SELECT rootpage FROM sqlite_master WHERE name = '" + table + "'";
    if (sqlite3_prepare_v2(conn, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK)
      while (sqlite3_step(stmt) == SQLITE_ROW) pages.push_back(sqlite3_column_int(stmt, 0));
    sqlite3_finalize(stmt);
  }
  sqlite3_close(conn);
  return pages.empty() ? 0 : pages[pages.size() / 2];
}

inline bool ZeroTablePage(const std::string& hostPath, const std::string& table) {
  return ZeroPage(hostPath, TablePage(hostPath, table, false));
}

// The same for the table and each of its indexes, so that a read an index
// covers meets the damage too. False when any cannot be found.
inline bool ZeroTableAndIndexPages(const std::string& hostPath, const std::string& table) {
  std::vector<std::string> names;
  sqlite3* conn = nullptr;
  if (sqlite3_open_v2(hostPath.c_str(), &conn, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* stmt = nullptr;
    const std::string sql = "SELECT name FROM sqlite_master WHERE tbl_name = '" + table + "' AND rootpage > 0";
    if (sqlite3_prepare_v2(conn, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK)
      while (sqlite3_step(stmt) == SQLITE_ROW)
        names.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
    sqlite3_finalize(stmt);
  }
  sqlite3_close(conn);
  bool zeroed = !names.empty();
  for (const std::string& name : names) zeroed = ZeroTablePage(hostPath, name) && zeroed;
  return zeroed;
}

// The ways an SQLite file is found damaged when it is opened, each applied
// to the file at `hostPath` behind the program's back: the first page of
// each of `tables` zeroed, the file cut to half its size or to one page
// (4096 bytes), its first 16 bytes (SQLite's own header text) overwritten.
struct FileDamage {
  std::string what;
  std::function<bool(const std::string& hostPath)> apply;
};
inline std::vector<FileDamage> FileDamages(const std::vector<std::string>& tables) {
  std::vector<FileDamage> damages;
  for (const std::string& table : tables)
    damages.push_back(
        {"its " + table + " page zeroed", [table](const std::string& host) { return ZeroTablePage(host, table); }});
  damages.push_back({"cut to half its size", [](const std::string& host) {
                       std::error_code error;
                       std::filesystem::resize_file(host, std::filesystem::file_size(host) / 2, error);
                       return !error;
                     }});
  damages.push_back({"cut to one page", [](const std::string& host) {
                       std::error_code error;
                       std::filesystem::resize_file(host, 4096, error);
                       return !error;
                     }});
  damages.push_back({"its first 16 bytes overwritten", [](const std::string& host) {
                       std::fstream f(host, std::ios::binary | std::ios::in | std::ios::out);
                       f.write("0123456789abcdef", 16);
                       return static_cast<bool>(f);
                     }});
  return damages;
}
