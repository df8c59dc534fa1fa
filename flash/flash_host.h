// The flashcard store as the engine sees it: opening it over the engine's
// databases, closing it with everything memory still owes the file, and
// the host table through which the engine reaches the store, files a card
// and asks for a category's name (engine/engine_host.h). The top of the
// flashcard library: nothing in it calls up here.
//
// Every function takes the engine lock itself.
#pragma once

struct DictEngine;
struct EngineHost;
struct FlashcardStore;
struct SqlDb;

// The store over the oldest flashcard database among the engine's open
// databases, or over a new one created at `defaultPath` (a UTF-8 device
// path, may be null) when none qualifies and no database the engine could
// not open for its damage is there (FindUnopenedDamagedDatabase: it may be
// the flashcard file). Null when neither works. An
// existing database is checked page by page as it is opened (SQLite's
// quick check); damage found stays on its handle (SqlFileDamaged), where
// the engine's scan for damage finds it (FindDamagedDatabases).
FlashcardStore* OpenFlashcardStore(DictEngine* engine, const char* defaultPath);
// The host-table form: `arg` is the default path (const char*) as the
// creator of the engine passed it in EngineParams.flashcardArg.
FlashcardStore* OpenFlashcardStoreFromEngine(DictEngine* engine, void* arg);
// Writes the dirty list records and categories, frees the store; the
// database stays open (the engine closes it). 0; null is accepted.
int CloseFlashcardStore(FlashcardStore* store);

// The engine's database the store holds; null for no store.
SqlDb* GetFlashcardDatabase(FlashcardStore* store);

// Puts the store's services into a host table (the other members are left
// as they are).
void FillFlashcardHost(EngineHost* host);
