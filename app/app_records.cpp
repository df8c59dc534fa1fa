#include "app/app_records.h"

#include "app/app_registry.h"
#include "app/app_seams.h"
#include "engine/dict_engine.h"
#include "engine/lookup_session.h"
#include "engine/mem_handle.h"
#include "toolkit/app_context.h"
#include "toolkit/ui_system.h"

void SaveStateToRegistry(bool reinstallTrayIcon) {
  AppContext* app = AppContextPointer;
  if (!app) return;
  if (reinstallTrayIcon) {
    if (IsOsVersion5OrLater() && AppSeams.removeTrayIcon) AppSeams.removeTrayIcon(AppMainWindow);
    if (AppSeams.addTrayIcon) AppSeams.addTrayIcon(AppMainWindow);
  }
  if (app->lookupSession) {
    LookupHistoryBlobs blobs = BuildHistoryBlobs(app->lookupSession, 1);
    SaveRegistryRecord(kRecentQueriesRecord, blobs.recentQueries);
    SaveRegistryRecord(kRecentEntriesRecord, blobs.recentEntries);
    FreeMemHandle(blobs.recentQueries);
    FreeMemHandle(blobs.recentEntries);
  }
  if (app->engine) {
    MemHandle* dicts = nullptr;
    MemHandle* engine = SaveEngineBlobs(app->engine, &dicts);
    SaveRegistryRecord(kEngineRecord, engine);
    if (dicts) SaveRegistryRecord(kDictsRecord, dicts);
    FreeMemHandle(engine);
    FreeMemHandle(dicts);
  }
}
