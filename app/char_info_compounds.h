// The character information sheet's compounds page (2840): the words of
// the compounds dictionary that start with the character and the other
// words that end with it, each list's rows fetched as they are drawn; a
// word opens in the pop-up definition, or (over the main window) in the
// main window once the sheet has closed. UI thread only.
#pragma once

#include "platform/types.h"

// Searches both lists again in the current compounds dictionary and shows
// that dictionary's label.
void FillCompounds(HWND page);
// Places the labels, lists and buttons over the page's size.
void LayoutCompoundsPage(HWND page);

INT_PTR CompoundsPageProc(HWND page, UINT msg, WPARAM wParam, LPARAM lParam);
