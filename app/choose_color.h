// Choose Color (6800): one full-screen page of colour swatches, the
// SorviColorPickerClass control 6801 fitted to the page. A tap on a swatch
// ends the dialog with its colour; Done or closing ends it with -1, which a
// caller takes as "no change". Manage Dictionaries and Preferences use it.
// UI thread only.
#pragma once

#include <cstdint>

#include "platform/types.h"

INT_PTR ChooseColorDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);

// Runs Choose Color modally over `owner`: the colour tapped as 0xRRGGBB, or
// -1 when none was (any result below 0 means no change).
int32_t OpenChooseColor(HWND owner);
