/*
 * Holds the process-wide application record and instance handle, and reads the engine, store and
 * session through accessors that check for a missing record.
 */
#include "toolkit/app_context.h"

#include "engine/preferences.h"

AppContext* AppContextPointer = nullptr;
HINSTANCE AppInstance = nullptr;

DictEngine* AppEngine() { return AppContextPointer ? AppContextPointer->engine : nullptr; }
FlashcardStore* AppStore() { return AppContextPointer ? AppContextPointer->flashcardStore : nullptr; }
LookupSession* AppSession() { return AppContextPointer ? AppContextPointer->lookupSession : nullptr; }
// When there is no record, a null engine is passed on to GetPref.
int32_t AppPref(int32_t id) { return GetPref(AppEngine(), id); }
