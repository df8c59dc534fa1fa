#include "app/store_held.h"

#include "engine/dict_engine.h"
#include "engine/dict_order.h"
#include "engine/dict_set.h"
#include "engine/sql_db.h"
#include "engine/user_dict.h"
#include "flash/store.h"
#include "toolkit/app_context.h"
#include "toolkit/ui_notice.h"

bool FlashcardFileHeldElsewhere() {
  const FlashcardStore* store = AppStore();
  return store && SqlLockedByOtherProgram(store->database);
}

bool FlashcardFileDamaged() {
  const FlashcardStore* store = AppStore();
  return store && SqlFileDamaged(store->database);
}

bool UserDictHeldElsewhere(uint16_t slot) {
  DictEngine* engine = AppEngine();
  const DictSlot* s = engine ? GetUserDictSlot(engine, slot) : nullptr;
  return s && SqlLockedByOtherProgram(s->db);
}

bool UserDictItemHeldElsewhere(uint32_t list, uint32_t item) {
  DictEngine* engine = AppEngine();
  uint32_t creator = 0, dictId = 0;
  if (!engine || GetDictListItemIds(engine, list, item, &creator, &dictId) != 0) return false;
  const uint16_t slot = FindDictSlot(engine, creator, dictId);
  return slot != kNoDictSlot && UserDictHeldElsewhere(slot);
}

int ReportCardResult(HWND parent, int code, int32_t category) {
  if (code == kCardResultFailed && FlashcardFileHeldElsewhere()) code = kCardResultFileInUse;
  return ReportCardAdded(parent, code, category);
}
