// A fresh device root and engine per test, with helpers that make user
// dictionaries and look into their files directly.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/dict_engine.h"
#include "engine/dict_set.h"
#include "engine/engine_time.h"
#include "engine/mem_handle.h"
#include "engine/search.h"
#include "engine/search_results.h"
#include "engine/sql_db.h"
#include "engine/sql_query.h"
#include "engine/sql_schema.h"
#include "engine/string_utils.h"
#include "engine/user_dict.h"
#include "engine/user_dict_entries.h"
#include "engine/user_dict_import.h"
#include "engine/utf8.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/heap.h"
#include "resources/resources.h"
#include "tests/support/fake_engine_host.h"
#include "tests/support/temp_device_root.h"
#include "tests/support/virtual_clock.h"


// For failure messages.
inline std::string Utf8(const WCHAR* s) {
  // A null string prints as "<null>".
  if (!s) return "<null>";
  // The buffer has one byte more than Utf8Length reports, for the terminator WideToUtf8 writes;
  // pop_back removes that byte again.
  std::string out(Utf8Length(s, 0, false) + 1, '\0');
  WideToUtf8(s, out.data(), static_cast<uint32_t>(out.size()), 0, nullptr, false);
  out.pop_back();
  return out;
}

// Like Utf8, but keeps UTF-16 so it can be compared with u"" literals.
inline std::u16string U16(const WCHAR* s) { return s ? std::u16string(s) : std::u16string(u"<null>"); }

// The entries of `slot` a ranked search of every dictionary finds, in the
// order listed.
inline std::vector<uint32_t> SearchedUids(DictEngine* engine, const char16_t* query, uint16_t language, uint16_t slot) {
  SearchRequest r{};
  r.query = query;
  r.language = language;
  r.currentSlot = 65535;
  r.sortMode = kSortByRank;
  std::vector<uint32_t> uids;
  SearchResultList* list = Search(engine, &r);
  // A null list from Search means no results, so an empty vector comes back.
  if (!list) return uids;
  for (uint32_t i = 0; i < list->count; ++i)
    if (list->items[i].first == slot) uids.push_back(list->items[i].entry);
  FreeResultList(list);
  return uids;
}

// Each test gets its own TempDeviceRoot and FakeEngineHost. The engine is created on demand by
// MakeEngine, or by NewDict when none exists yet, and TearDown destroys it. The SQL helpers reach
// into a slot's own connection, so they need an engine holding that slot.
class UserDictTest : public ::testing::Test {
 public:
  void SetUp() override {
    RegisterSorviResources();
    // The engine's userFolder points at this folder, so it must exist before any engine is made.
    CreateDirectoryW(u"\\My Documents", nullptr);
    InstallTestClock();
  }
  void TearDown() override {
    // Tests that never made an engine skip the destroy; the clock installed in SetUp is removed in
    // either case.
    if (engine) DestroyEngineAndFree();
    UninstallVirtualClock();
  }

  // An engine over the user databases at these device paths.
  DictEngine* MakeEngine(const std::vector<std::string>& paths = {}) {
    std::vector<const char*> names;
    for (const auto& p : paths) names.push_back(p.c_str());
    EngineParams p{};
    // userDbNames points into names and paths, which live only for this call.
    p.userDbNames = names.data();
    p.userDbCount = static_cast<uint16_t>(names.size());
    p.noFonts = 1;
    // Flashcards are enabled only when the host is set to give a store.
    p.noFlashcards = host.giveStore ? 0 : 1;
    p.host = &host.host;
    p.userFolder = "\\My Documents\\";
    p.userExtension = ".kvb";
    engine = CreateEngine(nullptr, 0, &p);
    EXPECT_NE(engine, nullptr);
    return engine;
  }
  void DestroyEngineAndFree() {
    // DestroyEngine hands back a save block, which is freed here.
    FreeEngineSaveBlock(DestroyEngine(engine));
    engine = nullptr;
  }

  // A new dictionary; its slot.
  uint16_t NewDict(uint32_t language, const WCHAR* name = nullptr) {
    if (!engine) MakeEngine();
    const uint16_t before = engine->slotCount;
    EXPECT_EQ(CreateUserDictFileNamed(engine, language, 65535, name), 0);
    EXPECT_EQ(engine->slotCount, before + 1);
    // The new dictionary takes the next slot index, which the slotCount check above confirms.
    return before;
  }
  DictSlot* Slot(uint16_t slot) { return engine->slots[slot]; }
  sqlite3* Conn(uint16_t slot) { return Slot(slot)->db->conn; }

  // Column 0 of every row of a query on the slot's file ("NULL" for NULL).
  std::vector<std::string> Rows(uint16_t slot, const std::string& sql) {
    std::vector<std::string> out;
    sqlite3_stmt* stmt = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(Conn(slot), sql.c_str(), -1, &stmt, nullptr), SQLITE_OK) << sql;
    // A failed prepare leaves stmt null, so the loop is skipped; sqlite3_finalize accepts null.
    while (stmt && sqlite3_step(stmt) == SQLITE_ROW) {
      const unsigned char* t = sqlite3_column_text(stmt, 0);
      out.push_back(t ? reinterpret_cast<const char*>(t) : "NULL");
    }
    sqlite3_finalize(stmt);
    return out;
  }
  std::string One(uint16_t slot, const std::string& sql) {
    auto rows = Rows(slot, sql);
    return rows.empty() ? "<none>" : rows[0];
  }
  int64_t Count(uint16_t slot, const std::string& table) {
    return std::stoll(One(slot, "SELECT COUNT(*) FROM " + table));
  }
  std::string Property(uint16_t slot, const std::string& id) {
    return One(slot, "SELECT propvalue FROM sorvi_dict_properties WHERE propset = 0 AND propid = '" + id + "'");
  }
  void Exec(uint16_t slot, const std::string& sql) {
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(Conn(slot), sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << sql << ": "
                                                                                           << (error ? error : "");
    // sqlite3_free accepts the null left when there is no error message.
    sqlite3_free(error);
  }
  // Entries rows of all index tables for a uid.
  int64_t IndexRows(uint16_t slot, int32_t uid) {
    int64_t n = 0;
    for (const char* t : {"sorvi_dict_posdex_hz_1", "sorvi_dict_posdex_hz_2", "sorvi_dict_posdex_hz_3",
                          "sorvi_dict_posdex_hz_4", "sorvi_dict_posdex_py_1", "sorvi_dict_posdex_py_2",
                          "sorvi_dict_posdex_py_3", "sorvi_dict_posdex_py_4", "sorvi_dict_alphadex"}) {
      // Index tables missing from sqlite_master are skipped, so a dictionary without some of them
      // still gets a total.
      if (One(slot, std::string("SELECT COUNT(*) FROM sqlite_master WHERE name = '") + t + "'") == "0") continue;
      n += std::stoll(One(slot, std::string("SELECT COUNT(*) FROM ") + t + " WHERE uid = " + std::to_string(uid)));
    }
    return n;
  }
  std::vector<std::string> HostFiles() {
    std::vector<std::string> out;
    // Lists the real host files under the device folder, sorted so tests can compare them in a
    // fixed order.
    for (const auto& e : std::filesystem::directory_iterator(root.host() + "/My Documents"))
      out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }

  TempDeviceRoot root;
  FakeEngineHost host;
  DictEngine* engine = nullptr;
};
