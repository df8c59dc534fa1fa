// Controls bound to the current profile's settings: a check box, a number
// edit and an option combo each tie one control of a dialog to one setting
// (flash/profile_setting_ids.h). The load side reads the cached setting
// (an unreadable one counts as 0) into the control; the save side writes
// the control back into the cache, which reaches the database when the
// page's owner calls WriteProfileSettings. Only integer values are
// bound. The store is the application's. UI thread only.
#pragma once

#include <cstdint>

#include "platform/types.h"

// Checked when (value != 0) differs from `invert`. BM_SETCHECK's result.
LRESULT LoadCheckFromSetting(HWND dialog, int controlId, uint32_t settingId, bool invert);
// The value as decimal text ("0" for 0).
void LoadEditFromSetting(HWND dialog, int controlId, uint32_t settingId);
// The selected item's data, written and returned; with no selection the
// setting stays as it is and the result is 0.
int32_t SaveComboToSetting(HWND dialog, int controlId, uint32_t settingId);
// Checked writes !invert, anything else `invert`. SetProfileSetting's
// result (0 success).
int SaveCheckToSetting(HWND dialog, int controlId, uint32_t settingId, bool invert);
// The first 19 characters of the text as a decimal number (0 for none).
void SaveEditToSetting(HWND dialog, int controlId, uint32_t settingId);

// The current profile's value of a setting; 0 when it cannot be read.
int32_t ProfileSettingNumber(uint32_t settingId);
// Writes a number into the cache. 0 success; 1 also while the open sheet
// writes nothing back (SheetSettingsUnread).
int SetProfileSettingNumber(uint32_t settingId, int32_t value);

// A settings sheet shows and writes back only what it read. Before it
// opens (BeginSettingsSheet) and as each of its pages and dialogs loads
// (ReadSheetSettings), the current profile's settings and the categories
// are read into memory (ReadBeforeScreen), where they stay unless a change
// elsewhere drops them. A read that fails is said once, over `owner` under
// the sheet's `caption`: a sheet that could not read them does not open,
// and one whose later read failed writes nothing back from then on (its
// bound controls save nothing, its pages skip their saves, and
// FinishSettingsSheet drops what is unsaved). True when they were read.
bool BeginSettingsSheet(HWND owner, const char16_t* caption);
bool ReadSheetSettings(HWND owner);
// True once a read of the open sheet has failed.
bool SheetSettingsUnread();
// Writes the cache to the database; the settings sheets call it once,
// when they have closed. While the store takes no change
// (RefuseStoreChange, transfer_state.h) the busy message shows over `owner`
// and the unsaved settings are dropped, the cache reloading from the
// database when next read: false then. A failed write says so over `owner`
// and drops the unsaved settings likewise: false.
bool WriteProfileSettings(HWND owner);
// A settings sheet that has closed with `result`: its settings written as
// above, or dropped (the cache reloads from the database when next read)
// when a read of the sheet failed or the program's close ended the sheet
// unanswered (nobody said Done). False when nothing was written.
bool FinishSettingsSheet(HWND owner, INT_PTR result);
