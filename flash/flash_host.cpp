#include "flash/flash_host.h"

#include <sqlite3.h>

#include "engine/dict_engine.h"
#include "engine/dict_set.h"
#include "engine/engine_host.h"
#include "engine/preferences.h"
#include "engine/sql_db.h"
#include "engine/sql_properties.h"
#include "engine/user_dict.h"
#include "flash/card_batch.h"
#include "flash/cards.h"
#include "flash/categories.h"
#include "flash/profile_lists.h"
#include "flash/profile_settings.h"
#include "flash/store.h"
#include "flash/store_schema.h"
#include "platform/device_paths.h"
#include "platform/engine_lock.h"
#include "platform/files.h"
#include "platform/heap.h"

namespace {

// A new database: the default scorefile and the three profiles, all or
// nothing.
int FillNewDatabase(FlashcardStore* store) {
  SqlDb* db = store->database;
  int rc = SqlBegin(db);
  if (rc != SQLITE_OK) return rc;
  rc = CreateScorefile(store, u"Default", -1) > 0 ? SQLITE_OK : SQLITE_ERROR;
  const int32_t simple = rc == SQLITE_OK ? CreateProfile(store, u"Simple", -1) : -1;
  if (simple <= 0) rc = SQLITE_ERROR;
  if (rc == SQLITE_OK) rc = SelectFlashProfile(store, simple);
  const int32_t weighted = rc == SQLITE_OK ? CreateProfile(store, u"Weighted", -1) : -1;
  if (weighted <= 0) rc = SQLITE_ERROR;
  if (rc == SQLITE_OK) rc = ResetProfileToPreset(store, weighted, 2);
  const int32_t spaced = rc == SQLITE_OK ? CreateProfile(store, u"Spaced Repetition", -1) : -1;
  if (spaced <= 0) rc = SQLITE_ERROR;
  if (rc == SQLITE_OK) rc = ResetProfileToPreset(store, spaced, 1);
  if (rc != SQLITE_OK) {
    SqlRollback(db);
    return rc;
  }
  return SqlCommit(db);
}

// The engine's database that holds the oldest flashcard database, or null.
SqlDb* ChooseDatabase(FlashcardStore* store) {
  DictEngine* engine = store->engine;
  SqlDb* chosen = nullptr;
  uint32_t chosenCreated = 0;
  uint8_t chosenUpgrade = 0;
  for (uint32_t i = 0; i < engine->userDbCount; ++i) {
    SqlDb* db = engine->userDbs[i];
    uint32_t created = 0;
    uint8_t upgrade = 0;
    if (!RecognizeFlashcardDatabase(db, &created, &upgrade)) continue;
    if (chosen) {
      store->severalDatabases = 1;
      // Of equally old ones, the one written last: the whole write time,
      // since its low word alone wraps every few minutes.
      if (!(created < chosenCreated || (created == chosenCreated && db->writeStamp > chosen->writeStamp))) continue;
    }
    chosen = db;
    chosenCreated = created;
    chosenUpgrade = upgrade;
  }
  store->needsIndexUpgrade = chosenUpgrade;
  return chosen;
}

// Removes a file this store made and could not fill: it was empty before.
void RemoveCreatedFile(const char* path) { DeleteFileW(Utf8ToUtf16(path).c_str()); }

}  // namespace

FlashcardStore* OpenFlashcardStore(DictEngine* engine, const char* defaultPath) {
  if (!engine) return nullptr;
  EngineLockGuard lock;
  auto* store = static_cast<FlashcardStore*>(LocalAlloc(LPTR, sizeof(FlashcardStore)));
  if (!store) return nullptr;
  store->engine = engine;
  for (uint32_t i = 0; i < kProfileSettingCount; ++i) store->settings[i].id = i;
  store->database = ChooseDatabase(store);
  if (store->database) {
    // Rows on a damaged page are missing to every read, while the rest of
    // the file answers as if nothing were wrong: the learner is told before
    // anything is written into it. What the check finds stays on the handle
    // (SqlFileDamaged).
    SqlCheckFile(store->database, 1);
    const int32_t wanted = GetPref(engine, kPrefCurrentProfile);
    if (ProfileExists(store, wanted) == 1) {
      store->currentProfile = wanted;
    } else if (!store->profiles.loaded) {
      // The list could not be read (another program's lock past the wait,
      // damage, no memory): no store, rather than a current profile chosen
      // from a list that could not be read.
      store->database = nullptr;
    } else {
      store->currentProfile = GetProfileIdByIndex(store, 0);
      SetPref(engine, kPrefCurrentProfile, store->currentProfile);
    }
  } else if (defaultPath && engine->userDbCount < kMaxUserDatabases && !FindUnopenedDamagedDatabase(engine)) {
    // A damaged file that could not be recognised may be the learner's
    // flashcard file: no new one is made beside it (as no user dictionary
    // is), so that the work done next is not done in a file the learner
    // loses sight of once the damaged one is restored.
    store->database = CreateFlashcardSchema(engine, defaultPath);
    if (store->database && FillNewDatabase(store) != SQLITE_OK) {
      SqlClose(store->database);
      store->database = nullptr;
      RemoveCreatedFile(defaultPath);
    }
    if (store->database) engine->userDbs[engine->userDbCount++] = store->database;
  }
  if (!store->database) {
    CloseFlashcardStore(store);
    return nullptr;
  }
  store->properties = SqlNewPropertyList(kFpCount, kFlashPropertyNames, kFpCount);
  if (!store->properties || SqlLoadPropertySet(store->database, kFlashPropertiesTable, 0, store->properties) != 0) {
    CloseFlashcardStore(store);
    return nullptr;
  }
  return store;
}

FlashcardStore* OpenFlashcardStoreFromEngine(DictEngine* engine, void* arg) {
  return OpenFlashcardStore(engine, static_cast<const char*>(arg));
}

int CloseFlashcardStore(FlashcardStore* store) {
  if (!store) return 0;
  EngineLockGuard lock;
  ClearProfileSettingRecords(store->settings, kProfileSettingCount);
  SqlFreePropertyList(store->properties);
  if (store->database) {
    SaveFlashListRecords(store, kFlashListProfiles, 1);
    SaveFlashListRecords(store, kFlashListScorefiles, 1);
    FlushDirtyCategories(store, 1);
  }
  UnloadCategories(store);
  FreeFlashList(&store->profiles);
  FreeFlashList(&store->scorefiles);
  LocalFree(store);
  return 0;
}

SqlDb* GetFlashcardDatabase(FlashcardStore* store) { return store ? store->database : nullptr; }

namespace {

// A category's name the engine asks for outside the flashcard screens (the
// notice of a card filed there): the tree is read on purpose, also after a
// read that failed before.
int CategoryNameForEngine(FlashcardStore* store, int32_t id, WCHAR* buffer, uint32_t* length) {
  if (store && id >= 0) LoadCategories(store);
  return GetCategoryDisplayName(store, id, buffer, length);
}

}  // namespace

void FillFlashcardHost(EngineHost* host) {
  if (!host) return;
  host->openFlashcardStore = OpenFlashcardStoreFromEngine;
  host->closeFlashcardStore = CloseFlashcardStore;
  host->getFlashcardDatabase = GetFlashcardDatabase;
  host->isFlashcardIndexCurrent = IsFlashcardIndexCurrent;
  host->saveCard = SaveCard;
  host->getCategoryDisplayName = CategoryNameForEngine;
  host->relinkCardsOfUserEntry = RelinkCardsOfUserEntry;
}
