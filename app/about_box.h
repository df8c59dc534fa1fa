// The About box (108, "About Sorvi"): the program's name, the build's
// version and what the program is, over the credits the engine builds (the
// recogniser, each data file's notice, the libraries) in a read-only field
// at the application's font, size 11. Done or closing ends it. Full screen
// (flags 0x2D), modal. UI thread only.
#pragma once

#include "platform/types.h"

// Size of the credits' text.
inline constexpr int kCreditsFontSize = 11;

INT_PTR AboutDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
// Runs the box modally over `owner` (the main window's action 35).
void OpenAboutDialog(HWND owner);
// "Version " and the build's version.
const WCHAR* AboutVersionText();
