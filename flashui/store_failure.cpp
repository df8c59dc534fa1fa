#include "flashui/store_failure.h"

#include "engine/sql_db.h"
#include "flash/store.h"
#include "toolkit/app_context.h"

std::u16string StoreFailureText(const char16_t* text, bool heldElsewhere) {
  std::u16string said = text ? text : u"";
  if (!heldElsewhere) return said;
  static constexpr char16_t kSorry[] = u"Sorry, ";
  if (said.starts_with(kSorry)) {
    said.erase(0, std::char_traits<char16_t>::length(kSorry));
    if (!said.empty() && said[0] >= u'a' && said[0] <= u'z') said[0] = static_cast<char16_t>(said[0] - u'a' + u'A');
  }
  const std::u16string held = u"Sorry, the flashcard file is in use by another program.";
  return said.empty() ? held : held + u" " + said;
}

std::u16string StoreFailureText(const char16_t* text) {
  const FlashcardStore* store = AppStore();
  return StoreFailureText(text, store && SqlLockedByOtherProgram(store->database));
}
