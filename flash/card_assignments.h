// The rows of "sorvi_flash_categoryassigns": which card is filed in which
// category. Every change stamps the cards it touches ("modified"), unless
// stated; the category tree itself is categories'.
//
// Results: 0 success, 1 failure unless stated. Every function takes the
// engine lock itself.
#pragma once

#include <cstdint>

struct FlashcardStore;

// Assignment rows of the category, -1 on failure.
int64_t CountCategoryCards(FlashcardStore* store, int32_t category);
// New assignment id; -1 on failure, when the card is already filed there,
// or when the store holds no category of that id.
int32_t AssignCard(FlashcardStore* store, int32_t card, int32_t category);
// Without cards every assignment of the category goes (unstamped). 0.
int RemoveCardsFromCategory(FlashcardStore* store, const int32_t* cards, uint32_t count, uint32_t stride,
                            int32_t category);
// Makes the card's categories equal to the new sorted list (old sorted
// list given). 0, or the first failure's SQLite code (all or nothing).
int UpdateCardCategories(FlashcardStore* store, int32_t card, const int32_t* oldIds, uint32_t oldCount,
                         const int32_t* newIds, uint32_t newCount);
// Unstamped. 0 or the SQLite code.
int RemoveCardFromAllCategories(FlashcardStore* store, int32_t card);
// Stamps every card of the category. 0 or the SQLite code.
int TouchCategoryCards(FlashcardStore* store, int32_t category);
