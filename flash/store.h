// The flashcard store: the one open flashcard database of a program run and
// the caches every flashcard operation works through. flash_host opens it
// while the engine is created (the engine calls OpenFlashcardStoreFromEngine
// through its host table, engine/engine_host.h) and closes it when the
// engine goes; the records it holds are declared in store_types.h.
//
// Results follow the engine: 0 is success, 1 (or an SQLite code where
// stated) failure. Every function takes the engine lock itself; a worker
// thread holds it around each call as it does around engine calls.
#pragma once

#include <cstdint>

#include "flash/store_types.h"

struct DictEngine;
struct SqlDb;
struct SqlPropertyList;

struct FlashcardStore {
  DictEngine* engine;
  SqlDb* database;              // borrowed from the engine's database list
  SqlPropertyList* properties;  // property set 0 of "sorvi_flash_properties"
  int32_t currentProfile;       // mirrored in preference 82
  ProfileSettingRecord settings[kProfileSettingCount];
  uint8_t settingsLoaded;
  // The last read of the settings failed: the accessors answer "not read"
  // until they are read on purpose (LoadCurrentProfileSettings).
  uint8_t settingsUnread;
  uint8_t severalDatabases;
  uint8_t needsIndexUpgrade;
  FlashCategoryList categories;
  void* categoryTreeRows;
  int32_t categoryTreeRowCount;
  FlashList profiles;
  FlashList scorefiles;
};

int WereMultipleFlashcardDbsFound(const FlashcardStore* store);
int NeedsFlashcardIndexUpgrade(const FlashcardStore* store);
int IsFlashcardIndexCurrent(FlashcardStore* store);
// Makes the two missing indexes; `progress` (optional) is the database's
// progress handler for the run. 0 (also when nothing was needed; the flag
// is then clear), 1 on failure.
int RunFlashcardIndexUpgrade(FlashcardStore* store, int (*progress)(void*), void* context);

// The current time as stored in every time column: seconds since 1970, UTC.
int32_t FlashNow();
