// "Import" (4100): the file (XML or tab-separated text), the text's
// language and encoding, the missing, ambiguous and duplicate policies,
// unsafe mode and the dictionary order (4120 "Dict Order"); "Start" runs
// the import thread with a progress count and turns into "Stop"; "Undo"
// takes the last import back. A finished import closes the dialog. The
// settings are kept as "LastImportSettings" (the 604-byte record and its
// dictionary rows). UI thread only.
#pragma once

#include "platform/types.h"

// Runs the dialog modally over `owner`: 1 OK, 16 closed, 0x830A after a
// finished import.
INT_PTR OpenImportDialog(HWND owner);
INT_PTR ImportDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR DictOrderDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// The stored settings into TransferState.importSettings (with its rows),
// or the first import's when there are none or they are shorter than the
// record; and back.
void LoadImportSettings();
void SaveImportSettings();

