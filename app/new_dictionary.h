// The new-dictionary dialog (7500, "Sorvi"): a name, proposed as "New-" and
// the UTC time as 8 upper-case hexadecimal digits, and the language of one
// of the engine's dictionary lists. "Create" hands the name as typed to the
// engine, which makes the user dictionary in My Documents (its file name
// made safe there), and tells Manage Dictionaries; an empty name just
// closes, a blank one or a failure is reported and the dialog stays. Small
// and not full screen (shell flags 0x28). UI thread only.
#pragma once

#include <cstdint>

#include "platform/types.h"

// Units of a new dictionary's name.
inline constexpr int kNewDictNameChars = 31;

INT_PTR NewDictionaryDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
// Runs the dialog over `owner`: IDOK when a dictionary was made, else
// IDCANCEL.
INT_PTR OpenNewDictionaryDialog(HWND owner);

// "New-" and the time in seconds as 8 upper-case hexadecimal digits.
void ProposeNewDictName(uint32_t utcSeconds, WCHAR out[13]);
