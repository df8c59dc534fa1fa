#include "flashui/store_failure.h"

#include "app/store_held.h"
#include "toolkit/ui_notice.h"

std::u16string StoreFailureText(const char16_t* text, bool heldElsewhere) {
  return HeldFileFailureText(text, heldElsewhere, HeldFile::kFlashcards);
}

std::u16string StoreFailureText(const char16_t* text) {
  return StoreFailureText(text, FlashcardFileHeldElsewhere());
}
