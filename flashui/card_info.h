// The "Card Info" property sheet of one card (CardInfoCardId): its text and
// categories, and its statistics, priority and pool flags in a scorefile;
// the sheet collects what it changed in CardInfoChanges. Also the entries
// that open it for a card: over the test window (the seam), and after a new
// card is saved in Edit Card.
#pragma once

#include <cstdint>

#include "platform/types.h"

// Resets CardInfoChanges and runs the sheet over `owner`; the start page
// follows preference 87. The sheet's result; 0 when the card could not be
// read first (ReadCardBeforeScreen: said, no sheet).
INT_PTR OpenCardInfoSheet(HWND owner);
// The test window's card information: the sheet for `card`; its change
// bits.
uint32_t ShowCardInfoForCard(HWND owner, int32_t card);
// Edit Card for a new card (NewCardCategory as set by the caller); when a
// card was made, its Card Info opens over `infoOwner` (or `owner` when
// null). The dialog's result.
INT_PTR OpenNewCardEditor(HWND owner, HWND infoOwner);
