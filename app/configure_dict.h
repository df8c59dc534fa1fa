// Configure Dictionary (7560) for the current list and item of Manage
// Dictionaries: its four names (kinds 1-4) renamed with OK, its creation
// date and entry count shown, "Lock"/"Unlock" (the line index built or
// dropped, the count shown as it goes), "Upgrade" (the search tables built
// after a warning, once the dialog has repainted) and "Import..."/
// "Export..." through the transfer dialog of the flashcard screens
// (AppSeams.openUserDictTransfer, mode 0 or 1; nothing while it is unset).
// Full screen (flags 0x2D). UI thread only.
#pragma once

#include <cstdint>

#include "platform/types.h"

// Units of each text the dialog reads and shows.
inline constexpr int kConfigureTextChars = 512;

INT_PTR ConfigureDictionaryDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
// Runs the dialog over `owner` for CurrentDictList and CurrentDictItem.
INT_PTR OpenConfigureDictionary(HWND owner);

// Fills the six texts and shows the buttons that apply.
void FillConfigureDictionary(HWND dialog);
// The progress of locking and of the upgrade (`context` is the dialog):
// kind 1 writes `value` as decimal text into "Number of entries:" and
// repaints it; other kinds are ignored.
void ShowEntryCountProgress(void* context, uint32_t kind, uint32_t value);
