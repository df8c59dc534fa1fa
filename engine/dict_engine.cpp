/*
 * Creates and tears down the DictEngine. CreateEngine opens a reader for each given file over one
 * shared record cache, opens the user databases, and then builds the dictionary slots, code pages,
 * preferences, data resources, built-in tables and order lists, in the order in which later steps
 * read what earlier ones made. DestroyEngine frees these again, with the data resources going
 * before the cache and readers. It returns the preferences and order lists encoded as the "Engine"
 * and "Dicts" records. The remaining functions read or reset parts of that state, answer
 * capability queries and compact the user databases.
 */
#include "engine/dict_engine.h"

#include <cstring>

#include "engine/builtin_tables.h"
#include "engine/code_pages.h"
#include "engine/data_file_db.h"
#include "engine/data_resources.h"
#include "engine/dict_order.h"
#include "engine/dict_set.h"
#include "engine/engine_host.h"
#include "engine/mem_handle.h"
#include "engine/preferences.h"
#include "engine/record_cache.h"
#include "engine/sql_db.h"
#include "engine/stream_file.h"
#include "platform/heap.h"


namespace {

// The handle is stored even when null, so the field always reflects the load. Data and count are
// then left as zero, since the engine comes from a zero-filled LPTR allocation. Count is whole
// records only: a 100-byte handle with recordSize 6 gives 16.
void KeepTable(MemHandle* handle, uint32_t recordSize, EngineBuiltinTable* table) {
  table->handle = handle;
  if (!handle) return;
  table->data = static_cast<const uint8_t*>(handle->data);
  table->count = GetMemHandleSize(handle) / recordSize;
}

// Copies at most max characters and always writes a terminator at dst[max] or earlier, so dst
// needs max + 1 bytes, as userFolder and userExtension have. A null src gives an empty string.
void CopyNarrow(char* dst, const char* src, uint32_t max) {
  uint32_t i = 0;
  for (; src && i < max && src[i]; ++i) dst[i] = src[i];
  dst[i] = 0;
}

}  // namespace

DictEngine* CreateEngine(DbFile* const* files, uint32_t fileCount, const EngineParams* params) {
  static const EngineParams kNoParams{};
  // A null params behaves as if every field were zero or null.
  if (!params) params = &kNoParams;
  // LPTR zero-fills, so every count, pointer and flag not set below starts as zero or null.
  auto* engine = static_cast<DictEngine*>(LocalAlloc(LPTR, sizeof(DictEngine)));
  if (!engine) return nullptr;
  if (fileCount > kMaxEngineReaders) fileCount = kMaxEngineReaders;
  engine->dataOnly = params->dataOnly ? 1 : 0;
  engine->host = params->host;

  // dataOnly or smallCache selects the 64-entry mode. Otherwise smallestCache selects the 32-entry
  // mode, and with neither mode 0 is used.
  uint32_t mode = (params->dataOnly || params->smallCache) ? kRecordCacheMode64
                  : params->smallestCache                  ? kRecordCacheMode32
                                                           : 0;
  engine->cache = NewRecordCache(mode);
  if (!engine->cache) {
    // Nothing else has been opened yet, so freeing the engine alone undoes the work.
    LocalFree(engine);
    return nullptr;
  }

  // Null entries and files that fail to open are skipped, so readers[i] need not match files[i].
  for (uint32_t i = 0; i < fileCount; ++i) {
    if (!files || !files[i]) continue;
    DataFileDb* db = OpenDataFileDb(files[i], engine->cache);
    if (db) engine->readers[engine->readerCount++] = db;
  }

  // User databases are skipped in dataOnly mode, and at most kMaxUserDatabases names are tried.
  if (!params->dataOnly && params->userDbNames) {
    uint32_t n = params->userDbCount < kMaxUserDatabases ? params->userDbCount : kMaxUserDatabases;
    for (uint32_t i = 0; i < n; ++i) {
      SqlDb* db = params->userDbNames[i] ? SqlOpen(params->userDbNames[i]) : nullptr;
      if (db) engine->userDbs[engine->userDbCount++] = db;
    }
  }

  // Slots come first, because BuildDictOrderLists further down walks engine->slots.
  BuildDictSlots(engine, engine->readers, engine->readerCount, engine->userDbs, engine->userDbCount);
  LoadCodePages(engine, engine->readers, engine->readerCount);

  // A record this engine did not write is treated as missing.
  bool usedDefaults = true;
  if (params->engineRecord) {
    auto* data = static_cast<const uint8_t*>(LockMemHandle(params->engineRecord));
    engine->preferences = ReadEngineBlob(data, GetMemHandleSize(params->engineRecord));
    UnlockMemHandle(params->engineRecord);
    // ReadEngineBlob returns null for a record it will not accept, which leaves usedDefaults true.
    usedDefaults = engine->preferences == nullptr;
  }
  if (!engine->preferences) engine->preferences = NewDefaultPreferences();

  if (!params->dataOnly && !params->noFlashcards)
    engine->flashcards = HostOpenFlashcardStore(engine, params->flashcardArg);
  // With dataOnly set this loads the syllable index groups only.
  LoadDataResources(engine);

  CopyNarrow(engine->userFolder, params->userFolder, kUserFolderMax);
  CopyNarrow(engine->userExtension, params->userExtension, kUserExtensionMax);

  // Record sizes are 6, 12, 6 and 3 bytes, matching the per-record notes in DictEngine.
  KeepTable(LoadZhuyinSpellingTable(), 6, &engine->zhuyinSpelling);
  KeepTable(LoadZhuyinIndexTable(), 12, &engine->zhuyinIndex);
  KeepTable(LoadPinyinSpellingTable(), 6, &engine->pinyinSpelling);
  KeepTable(LoadPinyinFinalsTable(), 3, &engine->pinyinFinals);
  engine->toneVowelHandle = NewToneVowelTable();
  // toneVowels starts one WCHAR into the table data, at its entry 1.
  if (engine->toneVowelHandle) engine->toneVowels = static_cast<const WCHAR*>(engine->toneVowelHandle->data) + 1;

  BuildDictOrderLists(engine, params->dictsRecord);
  // This must run after BuildDictOrderLists, because it takes the current dictionaries from the
  // first item of each new list.
  if (usedDefaults) SetDefaultCurrentDicts(engine);

  engine->scaleNumerator = params->scaleNumerator;
  engine->scaleDenominator = params->scaleDenominator;
  // Only a strict increase counts: 4/3 gives 1, while 3/3 gives 0.
  engine->scaled = params->scaleNumerator > params->scaleDenominator ? 1 : 0;

  if (!params->noFonts) HostAddFontSlots(engine, params->fontFiles, params->fontFileCount);
  return engine;
}

void FreeEngineSaveBlock(EngineSaveBlock* block) {
  if (!block) return;
  FreeMemHandle(block->engineRecord);
  FreeMemHandle(block->dictsRecord);
  LocalFree(block);
}

EngineSaveBlock* DestroyEngine(DictEngine* engine) {
  if (!engine) return nullptr;
  // The block is allocated before teardown, but teardown goes ahead even if the allocation failed.
  auto* result = static_cast<EngineSaveBlock*>(LocalAlloc(LPTR, sizeof(EngineSaveBlock)));
  FreeDictSlots(engine);
  HostFreeFontSlots(engine);
  CloseReaderPositionStore(engine);
  HostCloseFlashcardStore(engine, engine->flashcards);
  engine->flashcards = nullptr;
  FreeCodePages(engine);
  // Its cursors give their records back before the cache goes.
  FreeDataResources(engine);
  FreeRecordCache(engine->cache);
  engine->cache = nullptr;
  for (uint32_t i = 0; i < engine->readerCount; ++i) CloseDataFileDb(engine->readers[i]);
  engine->readerCount = 0;
  for (uint32_t i = 0; i < engine->userDbCount; ++i) SqlClose(engine->userDbs[i]);
  engine->userDbCount = 0;
  for (MemHandle*& h : engine->entryText) {
    FreeMemHandle(h);
    h = nullptr;
  }
  // SaveDictOrderLists reads only each item's saved part, so the lists can still be encoded after
  // FreeDictSlots has run.
  MemHandle* dicts = FreeDictOrderLists(engine);
  // Preferences are encoded before being freed so that the "Engine" record reflects the final
  // state.
  MemHandle* prefs = MakeEngineBlob(engine->preferences);
  FreePreferenceBlock(engine->preferences);
  engine->preferences = nullptr;
  FreeTableHandle(engine->pinyinSpelling.handle);
  FreeTableHandle(engine->zhuyinSpelling.handle);
  FreeTableHandle(engine->zhuyinIndex.handle);
  FreeTableHandle(engine->pinyinFinals.handle);
  FreeTableHandle(engine->toneVowelHandle);
  LocalFree(engine);
  // The engine is already gone, so both records are freed and the caller gets no saved state.
  if (!result) {
    // Nowhere to hand the records over.
    FreeMemHandle(dicts);
    FreeMemHandle(prefs);
    return nullptr;
  }
  result->engineRecord = prefs;
  result->dictsRecord = dicts;
  return result;
}

// Both records are new and owned by the caller; the engine itself is not changed.
MemHandle* SaveEngineBlobs(DictEngine* engine, MemHandle** dicts) {
  if (!engine) return nullptr;
  if (dicts) *dicts = SaveDictOrderLists(engine);
  return MakeEngineBlob(engine->preferences);
}

// The current dictionaries are picked from the first items of the lists that exist before the
// rebuild. The lists are then freed with their "Dicts" record discarded, and rebuilt from the
// slots in default sort order.
int ResetPreferences(DictEngine* engine) {
  if (!engine) return 1;
  FreePreferenceBlock(engine->preferences);
  engine->preferences = NewDefaultPreferences();
  SetDefaultCurrentDicts(engine);
  FreeMemHandle(FreeDictOrderLists(engine));
  return BuildDictOrderLists(engine, nullptr);
}

void SetDefaultCurrentDicts(DictEngine* engine) {
  if (!engine) return;
  // The language preference is always set. The dictionary preferences below need both lists, and a
  // list with no items leaves its preferences unchanged.
  SetPref(engine, kPrefCurrentLanguage, 4096);
  if (engine->orderListCount < 2) return;
  const DictOrderList* chinese = engine->orderLists[0];
  if (chinese->count) {
    const DictOrderSaved& s = chinese->items[0].saved;
    SetPref(engine, kPrefChineseCreator, static_cast<int32_t>(s.creator));
    SetPref(engine, kPrefPopupCreator, static_cast<int32_t>(s.creator));
    SetPref(engine, kPrefChineseDictId, static_cast<int32_t>(s.dictId));
    SetPref(engine, kPrefPopupDictId, static_cast<int32_t>(s.dictId));
    SetPref(engine, kPrefPopupEntry, -1);
  }
  const DictOrderList* english = engine->orderLists[1];
  if (english->count) {
    const DictOrderSaved& s = english->items[0].saved;
    SetPref(engine, kPrefEnglishCreator, static_cast<int32_t>(s.creator));
    SetPref(engine, kPrefEnglishDictId, static_cast<int32_t>(s.dictId));
  }
}

FlashcardStore* GetFlashcardStore(DictEngine* engine) { return engine ? engine->flashcards : nullptr; }

int CanCreateUserData(DictEngine*) { return 1; }

// A null engine or an unknown kind gives 0. Kind 5 scans every slot for the character-dictionary
// flag.
int QueryEngineCapability(DictEngine* engine, int kind, uint32_t arg) {
  if (!engine) return 0;
  switch (kind) {
    case 1:
      return engine->resources && engine->resources->radical ? 1 : 0;
    case 2:
      return FindCodePage(arg, engine) ? 1 : 0;
    case 3:
      return engine->resources && engine->resources->auxIndex ? 1 : 0;
    case 4:
      return engine->resources && engine->resources->syllableGroupCount > 0 ? 1 : 0;
    case 5:
      for (uint16_t s = 0; s < engine->slotCount; ++s)
        if (GetDictFlags(engine, s) & kDictFlagCharDict) return 1;
      return 0;
    default:
      return 0;
  }
}

uint32_t GetCharsetModeCode(DictEngine* engine) {
  switch (GetPref(engine, kPrefCharsetMode)) {
    case 0:
      return 0xF003;
    case 1:
      return 0x1001;
    case 2:
      return 0x1002;
    case 3:
      return 0x3001;
    default:
      return 0;
  }
}

// A null engine does nothing; the result is always 0.
int VacuumUserDatabases(DictEngine* engine) {
  // A file SQLite has said is damaged is left as it is: a copy of it might
  // drop what cannot be read.
  for (uint32_t i = 0; engine && i < engine->userDbCount; ++i)
    if (!SqlFileDamaged(engine->userDbs[i])) SqlVacuum(engine->userDbs[i]);
  return 0;
}

void ApplyEngineFontRenderMode(DictEngine* engine) { HostApplyFontRenderMode(engine); }

void CloseReaderPositionStore(DictEngine* engine) {
  if (!engine || !engine->readerPositionStore) return;
  CloseAppStreamFile(engine->readerPositionStore);
  // Clearing the pointer makes a later call, such as the one DestroyEngine makes, do nothing.
  engine->readerPositionStore = nullptr;
}

void ReloadEngineResources(DictEngine* engine) {
  if (!engine) return;
  LoadDataResources(engine);  // frees the old set first
}
