// The Edit Card dialog (4030): a card linked to a dictionary entry found
// with an embedded link lookup, or a custom card with its own texts
// (Chinese or English). The opener sets EditCardId (-1 for a new card, then
// NewCardCategory); after a new card is saved EditCardId holds its id.
#pragma once

#include <cstdint>

#include "platform/types.h"

// The kinds of card the dialog's first combo offers.
inline constexpr int32_t kEditCardFromDictionary = 0;
inline constexpr int32_t kEditCardCustom = 1;

INT_PTR EditCardDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// Runs the dialog modally: 4055 (Done), 4053 (converted to a user entry),
// 4054 (Cancel) or 16 (closed). A card is read whole first
// (ReadCardBeforeScreen): when it cannot be, that is said over `owner` and
// the dialog does not open (4054).
INT_PTR OpenEditCardDialog(HWND owner);
// Saves what the dialog shows: 0 done (also when there was nothing to
// save), 1 the dialog stays open (a blank headword, a refused duplicate,
// a card the store did not take, a store that takes no change now).
int SaveEditedCard(HWND dialog);
