// The reader's popup definition (dialog 1840): the word (1843) and its
// definition (1846) of the current entry with the word and card buttons, in
// place of the reader window's own when "Show definition in popup window"
// is on. Modeless, one at a time, over the reader window. Enter, OK,
// Cancel and Done close it; Left and Right run the previous and next char
// commands; Up and Down page the definition. UI thread only.
#pragma once

#include "platform/types.h"

// Opens the popup when none is open; the popup (null when it could not be
// made).
HWND OpenReaderPopup();
void CloseReaderPopup();
// The popup's procedure (tests reach its keys through it).
INT_PTR ReaderPopupDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
