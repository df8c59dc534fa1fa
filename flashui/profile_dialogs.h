// "Manage Profiles" (4080) and "Manage Scorefiles" (4090): the store's two
// ordered lists, with new, duplicate, rename, delete, reset and moves, and
// the small name dialog (4170) both open for a name. Closing a list dialog
// writes its list and tells the window that shows the list's choice combo
// (the hub for profiles, the opener for scorefiles) with
// FlashListsChangedMessage. The dialogs end with 1 for Done and 16 for
// WM_CLOSE. UI thread only.
#pragma once

#include <cstdint>

#include "platform/types.h"

// What the name dialog is asked for, set by the list dialog before it
// opens it.
enum : int32_t {
  kNameRenameProfile = 4,
  kNameNewProfile = 5,  // id -1: new; else a duplicate of the id
  kNameRenameScorefile = 6,
  kNameNewScorefile = 7,
};
struct NameRequestRecord {
  int32_t mode;
  int32_t id;  // the entry concerned, -1 for none
};
extern NameRequestRecord NameRequest;

// The list dialogs, modal over `owner`; their end value. The scorefiles
// dialog tells `owner` itself, a sheet's page too.
INT_PTR OpenProfilesDialog(HWND owner);
INT_PTR OpenScorefilesDialog(HWND owner);
// The hub's entry (FlashHubScreens::manageProfiles).
void ShowProfilesDialog(HWND owner);

INT_PTR ProfilesDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
INT_PTR ScorefilesDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
INT_PTR NameDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);

// The name proposed for a copy: the source's name cut to 30 characters,
// "-" and the time as 8 uppercase hexadecimal digits. `out` holds 40 units.
void ProposeCopyName(const WCHAR* source, uint32_t utcSeconds, WCHAR* out);
