// What a screen says of a read or a change of the flashcard file that
// failed. A file another program held past the wait (engine/sql_db.h) is
// the user's to free, so it is named first; a file SQLite reports damaged
// is named as start-up names it; every other failure keeps the screen's
// text. One text for every screen and the session, so that a read that
// fails is said, never shown as an empty store or a missing value.
#pragma once

#include <cstdint>
#include <string>

#include "platform/types.h"

struct FlashcardStore;

// `text` as it is; when `heldElsewhere`, "Sorry, the flashcard file is in
// use by another program." and then `text` without its leading "Sorry, ".
std::u16string StoreFailureText(const char16_t* text, bool heldElsewhere);
// The same for the program's store: held when a statement on it gave up
// waiting for another program's lock (FlashcardFileHeldElsewhere); else,
// when the file is damaged (FlashcardFileDamaged), start-up's text of the
// damaged file (DamagedFilesText, app/damaged_files.h) and then `text`
// without its leading "Sorry, ".
std::u16string StoreFailureText(const char16_t* text);
// StoreFailureText(text) in a message box over `owner` under `caption`
// (`type`: the box's MB_ flags).
void SayStoreFailure(HWND owner, const char16_t* text, const char16_t* caption, UINT type);
// Whether a failure just met is the file's, which StoreFailureText names:
// another program holds the program's flashcard file, or it is damaged.
bool StoreFileRefused();

// The screens' texts of a read that failed, each shared by the screens
// that say it.
inline constexpr char16_t kSettingsUnreadText[] = u"Sorry, the settings could not be read; they are left as they were.";
inline constexpr char16_t kCardsUnreadText[] = u"Sorry, the flashcards could not be read.";
inline constexpr char16_t kCategoriesUnreadText[] = u"Sorry, the categories could not be read.";
inline constexpr char16_t kProfilesUnreadText[] = u"Sorry, the profiles could not be read.";
inline constexpr char16_t kCardUnreadText[] = u"Sorry, the flashcard could not be read.";
inline constexpr char16_t kStatisticsUnreadText[] = u"Sorry, the statistics could not be read.";
// What a pane whose read failed shows in place of what it could not read
// (Organize's card lists, the statistics report), until a tap on it reads
// it again.
inline constexpr char16_t kPaneUnreadText[] = u"Not read. Tap here to read again.";

// What the flashcard screens read before they open, into memory where it
// stays: the current profile's settings, the categories and the profile
// and scorefile lists (the settings sheets' controls, the category trees
// and combos, the lists, the scorefile of a card search). Read on purpose:
// also what a read that failed left unread (flash/categories.h). When the
// store cannot be read the failure is said over `owner`, under the
// screen's `caption`, with the screen's `text` (StoreFailureText), and the
// screen does not open: it would show and write back what it did not read.
// Every screen the hub opens passes here (kHubButtons, flash_hub.cpp), as
// does the category picker (OpenCategoryPicker). True when all were read.
bool ReadBeforeScreen(HWND owner, const char16_t* caption, const char16_t* text);

// The same before a screen over one card (Card Info, Edit Card): what
// ReadBeforeScreen reads, then the card's own row and its categories,
// then, when given, what the screen itself keeps of the card (`readOwn`,
// false when it could not be read).
// Said once, as ReadBeforeScreen says it; the screen does not open then.
bool ReadCardBeforeScreen(HWND owner, int32_t card, const char16_t* caption, const char16_t* text,
                          bool (*readOwn)(int32_t card) = nullptr);
