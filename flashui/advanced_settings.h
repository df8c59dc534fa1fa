// The sheet "Advanced Settings": the current profile's test, display,
// control and scoring settings on five pages (Cards, Display, Controls,
// Tests, Scoring), each control bound to one setting (the tables of
// advanced_settings_rules). A page loads when it starts and saves when it
// is destroyed; a combo whose choice changes which controls show writes
// its setting at once and loads the page again. The page seen last is kept
// in preference 85 and the sheet opens on it next time. UI thread only.
#pragma once

#include "flashui/advanced_settings_rules.h"
#include "platform/types.h"

// The pages while they exist, else null; all cleared when the sheet opens.
extern HWND AdvancedSettingsPageWindows[kAdvancedPageCount];

// Runs the sheet modally over `owner` and writes the profile's settings
// when it closes; PropertySheetW's result.
INT_PTR OpenAdvancedSettingsSheet(HWND owner);

INT_PTR CardsPageProc(HWND page, UINT msg, WPARAM wParam, LPARAM lParam);
INT_PTR DisplayPageProc(HWND page, UINT msg, WPARAM wParam, LPARAM lParam);
INT_PTR ControlsPageProc(HWND page, UINT msg, WPARAM wParam, LPARAM lParam);
INT_PTR TestsPageProc(HWND page, UINT msg, WPARAM wParam, LPARAM lParam);
INT_PTR ScoringPageProc(HWND page, UINT msg, WPARAM wParam, LPARAM lParam);
