// The launcher's own resources. Strings 1 and 3 name the dictionary
// program's main window (its title and class) and must equal that
// program's strings 1 and 2; strings 103 and 104 are kept for the button
// labels and are not read.
#pragma once

#include "platform/types.h"

inline constexpr UINT kLauncherTitleString = 1;
inline constexpr UINT kLauncherClassString = 3;
inline constexpr UINT kLauncherOkString = 103;
inline constexpr UINT kLauncherHelpString = 104;
// Each string is read into a buffer of this many characters.
inline constexpr int kLauncherStringMax = 100;

// Fills the process's resource table; once, before LauncherWinMain.
void RegisterLauncherResources();
