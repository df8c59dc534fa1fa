// Lauvo, the launcher: wakes the running dictionary program so that it looks
// up the text selected in the program in front, or starts the dictionary
// program to do so. It shows nothing, waits for nothing and reports
// nothing; the dictionary program decides everything else.
#pragma once

#include "platform/types.h"

// The message the running program takes as "look up the foreground
// selection" (with wParam and lParam 0).
inline constexpr UINT kLauncherLookupMessage = 0x8310;
// Where the program is started from, below the Program Files folder, and
// its command line.
inline constexpr WCHAR kLauncherProgramPath[] = u"\\Sorvi\\Sorvi.exe";
inline constexpr WCHAR kLauncherCommandLine[] = u"ia";

// Finds the running program's main window by the class and title of
// strings 3 and 1 and posts it the lookup message; without one, starts the
// program from Program Files with "ia". Whatever fails, nothing is shown:
// the result is always 0. Only `instance` is used.
int LauncherWinMain(HINSTANCE instance, HINSTANCE previous, LPWSTR commandLine, int showCommand);
