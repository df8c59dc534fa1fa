#include "flashui/store_failure.h"

#include "app/damaged_files.h"
#include "app/store_held.h"
#include "engine/sql_db.h"
#include "flash/card_rows.h"
#include "flash/categories.h"
#include "flash/profile_lists.h"
#include "flash/profile_settings.h"
#include "flash/store.h"
#include "platform/device_paths.h"
#include "platform/heap.h"
#include "platform/msgbox.h"
#include "toolkit/app_context.h"
#include "toolkit/ui_notice.h"

std::u16string StoreFailureText(const char16_t* text, bool heldElsewhere) {
  return HeldFileFailureText(text, heldElsewhere, HeldFile::kFlashcards);
}

std::u16string StoreFailureText(const char16_t* text) {
  const bool held = FlashcardFileHeldElsewhere();
  if (held || !FlashcardFileDamaged()) return StoreFailureText(text, held);
  // The file's own sentence first, as start-up says it.
  const DamagedFile file{Utf8ToUtf16(AppStore()->database->path), DamagedFileKind::kFlashcards};
  return CauseThenFailureText(DamagedFilesText({&file, 1}), text);
}

void SayStoreFailure(HWND owner, const char16_t* text, const char16_t* caption, UINT type) {
  MessageBoxW(owner, StoreFailureText(text).c_str(), caption, type);
}

bool StoreFileRefused() { return FlashcardFileHeldElsewhere() || FlashcardFileDamaged(); }

namespace {

constexpr UINT kFailureBox = MB_OK | MB_ICONERROR | MB_TOPMOST;

// In turn, the first failure ending the reads: a screen waits for another
// program's lock once.
bool ReadScreenLists(FlashcardStore* store) {
  return LoadCurrentProfileSettings(store) == 0 && LoadCategories(store) == 0 &&
         LoadFlashList(store, kFlashListProfiles)->loaded && LoadFlashList(store, kFlashListScorefiles)->loaded;
}

// The rows of the card every screen over it shows: its own and its
// categories'.
bool ReadCardRows(FlashcardStore* store, int32_t card) {
  int unlinked = 0;
  if (ReadCardUnlinked(store, card, &unlinked) != 0) return false;
  int32_t* categories = nullptr;
  int32_t count = 0;
  const bool filed = GetCardCategoryIds(store, card, &categories, &count) == 0;
  if (categories) LocalFree(categories);
  return filed;
}

}  // namespace

bool ReadBeforeScreen(HWND owner, const char16_t* caption, const char16_t* text) {
  FlashcardStore* store = AppStore();
  if (!store || ReadScreenLists(store)) return true;
  SayStoreFailure(owner, text, caption, kFailureBox);
  return false;
}

bool ReadCardBeforeScreen(HWND owner, int32_t card, const char16_t* caption, const char16_t* text,
                          bool (*readOwn)(int32_t card)) {
  FlashcardStore* store = AppStore();
  if (!store || (ReadScreenLists(store) && ReadCardRows(store, card) && (!readOwn || readOwn(card)))) return true;
  SayStoreFailure(owner, text, caption, kFailureBox);
  return false;
}
