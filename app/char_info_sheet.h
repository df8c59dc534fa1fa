// The character information sheet: a modal property sheet titled
// "Character Info" over three pages about CharInfoChar: its details in the
// character reference, its stroke order and its compounds. While it runs
// no pop-up definition is shown on its own (the compounds page still opens
// one on a word); "Go to word" closes it and shows the word in the main
// window. UI thread only.
#pragma once

#include "app/char_info_state.h"
#include "platform/types.h"

// Opens the sheet over `owner` for CharInfoChar and CharInfoGoToFlag (set
// by the caller) and returns when it closes: 1 closed with OK, 0
// otherwise, -1 when it was not shown (a pop-up definition is open, or
// there is no engine).
INT_PTR OpenCharInfoSheet(HWND owner);
// The sheet's callback: what the Input sheet's does (tabs at the bottom,
// an empty menu bar, version 524); 0 to anything else.
int CharInfoSheetCallback(HWND sheet, UINT message, LPARAM lParam);
// The shell's entry: the sheet of `character` over `owner`, offering
// "Go to word" only over the main window. The sheet opens on the page in
// front last time, whatever page is asked for.
void ShowCharInfo(HWND owner, WCHAR character, int page);
