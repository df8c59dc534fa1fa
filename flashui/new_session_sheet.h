// The new-session sheet "New Flashcard Session": Test Setup, Categories and
// Card Filter, with Test Setup's sub-dialogs Fields and Score Ranges. Every
// control edits a setting of the current profile; pages save when they are
// destroyed and again before a session starts. Start Session validates the
// profile, builds the session and opens the test window over the hub. UI
// thread only.
#pragma once

#include <cstdint>

#include "platform/types.h"

// Page indexes.
enum : int { kTestSetupPage = 0, kCategoriesPage = 1, kCardFilterPage = 2, kNewSessionPageCount = 3 };
// The pages while they exist, else null.
extern HWND NewSessionPageWindows[kNewSessionPageCount];

// Runs the sheet modally over `owner` at page `startPage`; returns when it
// closes. PropertySheetW's result.
INT_PTR OpenNewSessionSheet(HWND owner, int startPage);
// Writes every existing page into the profile's cache.
void SaveNewSessionPages();

INT_PTR TestSetupPageProc(HWND page, UINT msg, WPARAM wParam, LPARAM lParam);
INT_PTR CategoriesPageProc(HWND page, UINT msg, WPARAM wParam, LPARAM lParam);
INT_PTR CardFilterPageProc(HWND page, UINT msg, WPARAM wParam, LPARAM lParam);
INT_PTR SessionFieldsDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
INT_PTR ScoreRangesDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);

// Start Session: with a test window only brings it forward; else saves the
// pages, validates, builds and opens the test window over the hub. True
// when a session started.
bool StartNewSession(HWND page);
