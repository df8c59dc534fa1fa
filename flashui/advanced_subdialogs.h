// The two dialogs the "Advanced Settings" pages open, full screen with
// Done: Dicts (3590, from Display), the dictionaries whose definitions a
// session takes, in order, for the profile's card language; and Parameters
// (3460, from Scoring), the numbers of automatic scoring. Both save into
// the current profile when they close and end with 1 for Done and 16 for
// WM_CLOSE. UI thread only.
#pragma once

#include <cstdint>

#include "platform/types.h"

INT_PTR OpenChooseDicts(HWND owner);
INT_PTR OpenScoreParameters(HWND owner);

INT_PTR ChooseDictsDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
INT_PTR ScoreParametersDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);

// Units of a dictionary's name in the lists.
inline constexpr uint32_t kDictsNameUnits = 32;
