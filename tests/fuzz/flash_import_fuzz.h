// The driver both import targets share: one engine with a flashcard store
// for the whole run, the store moved into memory and each input imported
// into it and taken back again, so that a run stays cheap. The first four
// input bytes choose the encoding, the language and journal, the block size
// and the policies; a scripted callback answers the questions from the
// fifth. Nothing a file holds may make the import read out of bounds, loop
// forever, leak, or leave the store different from the database; and the
// undo takes back everything: every input meets the same store, so a
// finding replays alone.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "engine/dict_engine.h"
#include "engine/engine_host.h"
#include "engine/sql_db.h"
#include "flash/exchange_import.h"
#include "flash/flash_host.h"
#include "flash/store.h"
#include "flash/store_schema.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/sqlite_memory.h"

namespace fuzz {

// Moves a connection's database into memory (SQLite's memdb, the file left
// as it was): commits stop waiting for the disk, a run of thousands of
// imports and undos stays in memory.
inline bool MoveIntoMemory(SqlDb* db) {
  if (!db) return false;
  sqlite3_int64 size = 0;
  unsigned char* bytes = sqlite3_serialize(db->conn, "main", &size, 0);
  if (!bytes) return false;
  return sqlite3_deserialize(db->conn, "main", bytes, size, size,
                             SQLITE_DESERIALIZE_FREEONCLOSE | SQLITE_DESERIALIZE_RESIZEABLE) == SQLITE_OK;
}

// Rows of the store's tables an import adds to, as one text: the undo must
// bring them back to what they were before the input (the import log's
// rows are taken back by the undo loop itself).
inline std::string StoreRowCounts(SqlDb* db) {
  std::string sql = "SELECT ";
  for (const char* table :
       {kFlashCardsTable, kFlashCategoriesTable, kFlashCategoryAssignsTable, kFlashProfilesTable, kFlashScorefilesTable})
    sql += std::string(sql.size() > 7 ? ", " : "") + "(SELECT count(*) FROM " + table + ")";
  std::string counts;
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db->conn, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
    for (int i = 0; i < sqlite3_column_count(stmt); ++i) counts += std::to_string(sqlite3_column_int64(stmt, i)) + ' ';
  sqlite3_finalize(stmt);
  return counts;
}

inline DictEngine* ImportEngine() {
  static EngineHost host{};
  static DictEngine* engine = [] {
    UseLibcMemoryForSqlite();
    UsePrivateDeviceRoot();
    std::filesystem::create_directories(UsePrivateDeviceRoot() + "/My Documents");
    FillFlashcardHost(&host);
    EngineParams p{};
    p.noFonts = 1;
    p.flashcardArg = const_cast<char*>("\\My Documents\\fuzz.kvb");
    p.host = &host;
    DictEngine* made = CreateEngine(nullptr, 0, &p);
    FlashcardStore* store = made ? GetFlashcardStore(made) : nullptr;
    if (store && !MoveIntoMemory(store->database)) __builtin_trap();
    return made;
  }();
  return engine;
}

// Progress reports (one a card or a category path) an input may make
// before the callback cancels it: the import's costs grow with the cards
// and paths an input holds, not with anything new it reaches, and the
// cancel takes its own path.
constexpr uint32_t kReportBudget = 4;

struct Script {
  uint8_t answer;
  uint32_t reports;
};

inline uint32_t ScriptedAnswer(uint32_t kind, const void*, const void*, uint32_t, uint32_t defaultIndex,
                               void* data) {
  auto* script = static_cast<Script*>(data);
  const uint8_t answer = script->answer;
  switch (kind) {
    case kImportAskAmbiguous:
      return answer < 8 ? 65528u + answer : defaultIndex + answer % 3;
    case kImportAskDuplicate:
      return answer % 9;
    case kImportAskEncoding:
      return answer == 0xFF ? 1 : 0;
    default:
      return ++script->reports > kReportBudget ? 1 : 0;
  }
}

// Hands `data` to the import in blocks of `block` bytes, as a file is read,
// keeping what a block leaves unconsumed for the next; stops at the import's
// first failure or after the final block.
inline void FeedImportBlocks(FlashImport* im, const uint8_t* data, size_t size, size_t block) {
  std::string pending;
  size_t at = 0;
  for (;;) {
    const size_t n = size - at < block ? size - at : block;
    pending.append(reinterpret_cast<const char*>(data) + at, n);
    at += n;
    const int final = at >= size ? 1 : 0;
    uint32_t length = static_cast<uint32_t>(pending.size());
    if (ImportDataBlock(im, reinterpret_cast<const uint8_t*>(pending.data()), &length, final) != 0 || final) break;
    if (length > pending.size()) __builtin_trap();  // consumed more than given
    pending.erase(0, length);
  }
}

inline int RunImport(uint32_t format, const uint8_t* data, size_t size) {
  DictEngine* engine = ImportEngine();
  if (!engine || size < 5) return 0;
  ImportSettingsRecord s;
  InitImportSettings(&s);
  s.format = format;
  s.encoding = 1 + data[0] % 5;
  s.language = data[1] & 1 ? kImportChineseEnglish : kImportEnglishChinese;
  // The relaxed journal also keeps a run cheap: most inputs take it.
  s.unsafeMode = (data[1] & 6) != 0;
  const uint32_t block = 1 + data[2];
  s.duplicates = data[3] % 5;
  s.missing = (data[3] >> 3) & 1;
  s.definitionSource = (data[3] >> 4) & 3;
  s.ambiguous = (data[3] >> 6) % 3;
  Script script{data[4], 0};
  s.run.callback = ScriptedAnswer;
  s.run.data = &script;
  data += 5;
  size -= 5;
  FlashcardStore* store = GetFlashcardStore(engine);
  static const std::string clean = StoreRowCounts(store->database);
  if (FlashImport* im = CreateFlashImport(engine, &s, kImportDefaultLineLimit)) FeedImportBlocks(im, data, size, block);
  // The input's one import (if it logged anything) undone: the rows must
  // be back.
  UndoLastFlashImport(store);
  if (StoreRowCounts(store->database) != clean) __builtin_trap();
  return 0;
}

}  // namespace fuzz
