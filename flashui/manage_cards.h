// "Manage Flashcards" (3700), the card browser: a card search described by
// the query (kept between uses as "LastFlashQuery"), its result list, the
// quick row for a simple query and Search For for the rest, the pending
// search that blinks until tapped, and the card buttons (new, delete,
// information, add to and remove from a category). The window is
// AppManageCardsWindow while it exists.
#pragma once

#include "platform/types.h"

// Runs the window modally over `owner`: 1 Done, 16 closed.
INT_PTR OpenManageFlashcards(HWND owner);
INT_PTR ManageFlashcardsDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// The stored query into ManageCards.query: the default query when there is
// none or it cannot be trusted.
void LoadLastFlashQuery();
// Stores ManageCards.query as "LastFlashQuery".
void StoreLastFlashQuery();
