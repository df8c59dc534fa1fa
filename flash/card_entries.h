// The dictionary entry behind a card: the texts and the definition a card
// takes from an entry when it is saved or imported, and a linked card's
// reference resolved to an open dictionary's slot and entry id.
//
// Results: 0 success, 1 failure unless stated. Functions taking the store
// take the engine lock themselves; those taking the engine expect the
// caller to hold it.
#pragma once

#include <cstdint>
#include <string>

#include "platform/types.h"

struct DictEngine;
struct FlashcardStore;

// The slot of a card whose link leads to no open dictionary.
inline constexpr uint16_t kNoCardSlot = 65535;

// The texts a card takes from (slot, entry) of an open dictionary: the
// headword, and for a Chinese dictionary the second form and the readable
// syllables. A character dictionary lists every reading: the card keeps
// the first. A built-in dictionary's reading marks are cleaned away; a
// user's own texts are kept as typed.
void ReadEntryTexts(DictEngine* engine, uint16_t slot, uint32_t entry, std::u16string* hw, std::u16string* althw,
                    std::u16string* pron);
// The texts a card would take from (slot, entry), each a new local-heap
// string (LocalFree) or null when empty; any output may be null. 0, or 1
// for a slot that is not open.
int GetCardEntryTexts(FlashcardStore* store, uint16_t slot, uint32_t entry, WCHAR** hw, WCHAR** althw, WCHAR** pron);
// The definition a card of (slot, entry) takes from that entry, as a new
// local-heap string (LocalFree); null when there is none or the slot is
// not open. The engine's entry id, not the stored key.
WCHAR* GetEntryDefinitionText(FlashcardStore* store, uint16_t slot, uint32_t entry);
// The linked entry's text after its headword and reading; empty when the
// slot cannot lend it.
std::u16string GetLinkedEntryDefinition(DictEngine* engine, uint16_t slot, uint32_t entry);
// 0 with the open dictionary's slot and entry id of a linked card; 1 with
// slot kNoCardSlot and entry -1 when the card is missing, unlinked or its
// dictionary is not open.
int ResolveCardEntry(FlashcardStore* store, int32_t card, uint16_t* slot, int32_t* entry);
// 1 when the card's dictionary is open and is a user dictionary.
int IsCardLinkedToUserDict(FlashcardStore* store, int32_t card);
