// The operations on a whole card: saving it from an edit record (its row,
// its first score rows and its categories together), deleting it with
// everything that refers to it, and turning a custom card into a user
// dictionary entry. A card is one row of "sorvi_flash_cards" (card_rows),
// either linked to a dictionary entry (its texts are taken from the entry
// when it is saved) or custom (texts typed or imported). Every change of a
// card row or of its assignments stamps the card's "modified".
//
// Results: 0 success, 1 failure unless stated; creators return the new id
// or -1. Every function takes the engine lock itself.
#pragma once

#include <cstdint>

struct CardEditRecord;
struct FlashcardStore;

// Duplicate modes of CardEditRecord.duplicateMode.
enum : uint32_t {
  kDuplicateSkip = 0,
  kDuplicateMerge = 1,
  kDuplicateReplace = 2,
  kDuplicateAllow = 3,
  kDuplicatePrompt = 4
};

// Inserts (cardId -1) or updates a card from the record: texts stored in
// key form, the duplicate check (modes 0, 1, 4), the categories, and for a
// new card the first score rows. The card id (the duplicate's id when one
// was found and the write skipped); -1 without store, for a dictionary
// that gives no cards, an entry that cannot be read, all texts empty, or a
// failed write. Everything is written in one transaction.
int32_t SaveCard(FlashcardStore* store, CardEditRecord* record, int32_t cardId);
// Removes the card's assignments, its row in every score table and its
// card row, all or nothing. 0, or the first failure's SQLite code.
int DeleteCard(FlashcardStore* store, int32_t card);
// Turns an unlinked card into an entry of the newest user dictionary of its
// language (created when there is none) and links the card to it. A linked
// card is left alone. 0; 1 when no user dictionary can be had or the entry
// or the card cannot be written (an entry made for a card that could not be
// relinked is deleted again).
int ConvertCardToUserDictEntry(FlashcardStore* store, int32_t card);
