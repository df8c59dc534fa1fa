// The reader's start dialog (1500, "Sorvi Reader"): the source (a text
// file and its encoding, a document of the data files, the clipboard), the
// display options and the font sizes, kept in the record
// "LastReaderSettings" (saved when the dialog goes). "Start" opens the
// reader window over it; the dialog stays beneath the reader. UI thread
// only.
#pragma once

#include "platform/types.h"

// The reader window forward when one exists, else the start dialog when
// it is open, else the start dialog run modally over `parent`.
void OpenReaderStartDialog(HWND parent);

INT_PTR ReaderStartDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
