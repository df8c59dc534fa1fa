// The rows of "sorvi_flash_cards": the key forms their texts are stored in,
// the one insert every writer of a card goes through, finding cards by
// their texts, the "modified" stamp, and the reads of a row's stored
// columns. A card is either linked to a dictionary entry (creator,
// dictionary id, entry key) or custom (reference -1, -1, -1); what the
// link leads to is card_entries' business, the operations that combine
// rows, scores and categories are cards'.
//
// Results: 0 success, 1 failure unless stated. Every function takes the
// engine lock itself, except the compiled selects (below).
#pragma once

#include <cstdint>
#include <string>

#include "platform/types.h"

struct DictEngine;
struct FlashcardStore;
struct MemHandle;
struct SqlTerm;
struct sqlite3_stmt;

enum : uint32_t { kCardLanguageEnglish = 0, kCardLanguageChinese = 4096 };
// Flag of FindCardsByTexts: never report the given card itself.
inline constexpr uint32_t kFindSkipGivenCard = 1;
// Fields of GetCardStoredText and GetCardFieldText (card_content).
enum : uint32_t { kCardFieldHeadword = 0, kCardFieldAltHeadword, kCardFieldPronunciation, kCardFieldDefinition };

// The key form a headword is stored and searched in; empty for an empty
// or unconvertible text.
std::u16string HeadwordKey(const std::u16string& text, uint32_t language);
// The key form of a Chinese card's pronunciation; other languages keep
// the text as it is. Empty when the text is empty or cannot be converted.
std::u16string PronunciationKey(DictEngine* engine, const std::u16string& text, uint32_t language);

// A card row as it is written: texts already in key form (an empty text
// is stored as NULL), the reference -1, -1, -1 for a custom card.
struct CardRowValues {
  uint32_t language = 0;
  std::u16string hw, althw, pron, defn;
  int32_t creator = -1, dictId = -1, entryKey = -1;
  int32_t wordLength = 0;
  int32_t created = 0;        // 0: now
  std::u16string altDictRefs;  // the references not taken (import); insert only
};
// A new row, "modified" now. The new card id, or -1 when the insert fails.
int32_t InsertCardRow(FlashcardStore* store, const CardRowValues* row);
// Rewrites the card's columns but its id, "created" and the references not
// taken; "modified" now. 0 or the SQLite code.
int UpdateCardRow(FlashcardStore* store, int32_t card, const CardRowValues* row);

// Cards with these key texts (any may be null). The first match, or -1;
// the given card is preferred when it matches. With `ids`, up to
// *capacity matches are stored and *capacity becomes their count.
int32_t FindCardsByTexts(FlashcardStore* store, const WCHAR* hw, const WCHAR* althw, const WCHAR* pron, int32_t card,
                         uint32_t flags, int32_t* ids, uint32_t* capacity);
// Stamps "modified" (0 or the SQLite code).
int TouchCard(FlashcardStore* store, int32_t card);
// 0 with the reference; 1 for a missing card.
int GetCardDictRef(FlashcardStore* store, int32_t card, int32_t* creator, int32_t* dictId, int32_t* entry);
// 0 with *unlinked, 1 for a custom card and 0 for one linked to a
// dictionary entry; 1 when the card cannot be read (missing, or the store
// refused the read).
int ReadCardUnlinked(FlashcardStore* store, int32_t card, int* unlinked);
// ReadCardUnlinked's answer, and 1 too when the card cannot be read.
int IsCardUnlinked(FlashcardStore* store, int32_t card);
// "lang"; 1 when the card cannot be read.
int32_t GetCardLanguage(FlashcardStore* store, int32_t card);
// The stored text of the field (key marks removed but for the
// definition), terminated, in the handle (resized to fit), without
// reaching the linked entry. 0; 1 for another field, a missing card or a
// handle that cannot grow.
int GetCardStoredText(FlashcardStore* store, int32_t card, uint32_t field, MemHandle* handle);
// Fills the buffers asked for (each may be null; size units each, always
// terminated): headword and alternative headword without key marks, the
// pronunciation as syllable codes (whole syllables with definite tones
// with bit 0 of mode, else also split before vowels and kept separators).
// 0, or 1 when the card cannot be read.
int ReadCardTexts(FlashcardStore* store, int32_t card, WCHAR* headword, WCHAR* altHeadword, WCHAR* pron, uint32_t size,
                  uint32_t mode);
// The syllable form cards show pinyin in: preference 91's
// (GetCharsetModeCode), whose first value names no syllable table of its
// own and means the pinyin table with the tone style it gives.
uint32_t CardSyllableFormat(DictEngine* engine);
// A Chinese card's stored pronunciation (key marks removed, as
// GetCardStoredText gives it) as cards show it: parsed as ReadCardTexts
// does without bit 0 and written in CardSyllableFormat ("ni3hao3" becomes
// "nǐhǎo" with tone marks chosen). Empty for an empty text.
std::u16string ReadablePronunciation(DictEngine* engine, const std::u16string& stored);

// Compiled SELECTs over the cards table for the card and batch operations.
// The caller holds the engine lock (EngineLockGuard) from the call until
// it finalizes the statement with SqlFinalize. Null when there is no
// database, a column index is not a card column (kCardId … kCardModified),
// or the statement does not compile.
// The given columns (count at least 1), in that order, of the one card.
sqlite3_stmt* QueryCardColumns(FlashcardStore* store, int32_t card, const uint32_t* columns, uint32_t count);
// The ids, in ascending order, of every card meeting the conditions (terms
// over the card columns joined by their connectors; none: every card).
sqlite3_stmt* QueryCardsWhere(FlashcardStore* store, const SqlTerm* conditions, uint32_t count);
// The place of the id in QueryCardsWhere's rows: the one column.
inline constexpr int kQueriedCardId = 0;
