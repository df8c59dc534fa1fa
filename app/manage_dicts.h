// Manage Dictionaries (4140): the engine's dictionary lists (one per
// headword language) and their items in the user's order, with each item's
// use flags, abbreviation and icon colour; "Up"/"Down" reorder, "Reset"
// and "Remove Placeholder" act on the item, "Create New..." and
// "Configure..." open their dialogs, which send kRefreshDictListMessage
// back. Every change reaches the engine as it is made: the item on show is
// stored before another item, list or the colour dialog takes over, and on
// closing. Full screen (flags 0x2D), modal. UI thread only.
#pragma once

#include <cstdint>

#include "platform/types.h"

INT_PTR ManageDictionariesDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
// Runs the dialog modally over `owner` (the main window's action 34).
void OpenManageDictionaries(HWND owner);

// Refills the item list with list `list`'s display names, selects `item`
// (the last when beyond it) and shows it.
void FillDictListBox(HWND dialog, uint16_t list, uint16_t item);
// Shows the current item: abbreviation, icon, use flags and the buttons
// that apply; an item that cannot be read leaves the controls as they were.
void ShowDictListItem(HWND dialog);
// Draws the icon: the abbreviation as typed (a-z raised) on the item's
// colour, at the application's icon size.
void ShowDictIconButton(HWND dialog);
// Writes the current item back: use flags from the check boxes and the
// abbreviation (at most 3 characters).
void StoreDictListItem(HWND dialog);
