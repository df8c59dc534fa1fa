#include "flash/store.h"

#include "engine/engine_time.h"
#include "engine/sql_db.h"
#include "flash/store_schema.h"
#include "platform/engine_lock.h"

int32_t FlashNow() { return static_cast<int32_t>(GetUtcSeconds()); }

int WereMultipleFlashcardDbsFound(const FlashcardStore* store) { return store && store->severalDatabases ? 1 : 0; }
int NeedsFlashcardIndexUpgrade(const FlashcardStore* store) { return store && store->needsIndexUpgrade ? 1 : 0; }
int IsFlashcardIndexCurrent(FlashcardStore* store) { return NeedsFlashcardIndexUpgrade(store) ? 0 : 1; }

int RunFlashcardIndexUpgrade(FlashcardStore* store, int (*progress)(void*), void* context) {
  if (!store) return 1;
  if (!store->needsIndexUpgrade) return 0;
  EngineLockGuard lock;
  if (progress) SqlSetProgressHandler(store->database, progress, context);
  const int rc = UpgradeFlashcardIndexes(store->database);
  if (progress) SqlSetProgressHandler(store->database, nullptr, nullptr);
  if (rc == 0) store->needsIndexUpgrade = 0;
  return rc;
}
