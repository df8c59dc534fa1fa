// "Batch Commands" (3900), opened by the Manage window's "Batch": one of
// ten operations over the search result or over every card, each asked
// first and then run on the batch thread (one command at a time), with the
// count of cards done in the status line and "Done" at the end; "Export..."
// opens the export dialog. Done waits for the command; closing the window
// does not (the command goes on over its own copy of the cards). UI thread
// only.
#pragma once

#include <cstdint>

#include "platform/types.h"

struct ChunkedArray;

// Manage Flashcards' "Batch" (FlashScreens.openBatchCommands): the dialog
// modal over `owner` (the Manage window, searched again on Done after a
// command that changes what it finds) over the search result `results`
// (null after a failed search). 1 Done, 16 closed.
INT_PTR ShowBatchCommands(HWND owner, ChunkedArray* results);
INT_PTR BatchCommandsDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// The scope chosen in 3901: 0 the search result, 1 every card.
int32_t GetBatchScope(HWND dialog);
