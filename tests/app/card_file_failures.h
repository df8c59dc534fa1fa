// The ways the flashcard file refuses a new card, and what every screen
// that adds one (the main window, the pop-up definition, the reader) tells
// the user: another program holding the file past the wait is named, as
// the user can end it; a file that takes no change is the access failure.
// The held case comes first, so that the refusal after it shows that a
// wait given up before is not taken for the cause of a later failure.
#pragma once

#include <optional>

#include "tests/flashui/refused_writes.h"

namespace cardfail {

struct Case {
  bool heldElsewhere;
  const char16_t* text;
};
inline constexpr char16_t kCaption[] = u"Flashcard Failure";
inline constexpr Case kCases[] = {
    {true, u"Sorry, the flashcard file is in use by another program. The flashcard could not be created."},
    {false,
     u"Sorry, the flashcard could not be created because your flashcard file could not be accessed - please exit "
     u"and reopen Sorvi and try again."},
};

// The store refusing changes as the case says, while it lives.
class Refusal {
 public:
  Refusal(FlashcardStore* store, const Case& c) {
    if (c.heldElsewhere) held_.emplace(store);
    else
      refused_.emplace(store);
  }

 private:
  std::optional<flashfix::HeldByAnotherProgram> held_;
  std::optional<flashfix::RefusedWrites> refused_;
};

}  // namespace cardfail
