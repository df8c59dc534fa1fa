// The Add/Edit Entry dialog (2900): a new entry of a user dictionary, or a
// change to the user-dictionary entry shown, read and written through the
// main lookup session (its edit target, prepared by lookup command 15). The
// dialog lays out, collects and checks the fields; the session saves.
#pragma once

#include "platform/types.h"

INT_PTR EntryEditorDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
// Runs the dialog modally over `owner`.
INT_PTR OpenAddEditEntryDialog(HWND owner);
