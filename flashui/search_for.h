// "Search For..." (3800): the query of Manage Flashcards in three condition
// rows, its sort order and display fields, edited on a copy; OK copies it
// over the Manage window's query and has the owner search
// (RunCardSearchMessage); closing keeps the query.
#pragma once

#include "platform/types.h"

INT_PTR SearchForDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// Runs the dialog over the Manage window: 1 OK, 16 closed.
INT_PTR OpenSearchFor(HWND owner);
// Reads the rows and display combos into the copy and copies it over the
// Manage window's query.
void CommitSearchForDialog(HWND dialog);
