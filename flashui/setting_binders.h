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
// Writes a number into the cache. 0 success.
int SetProfileSettingNumber(uint32_t settingId, int32_t value);
// Writes the cache to the database; the settings sheets call it once,
// when they have closed. While the store takes no change
// (RefuseStoreChange, transfer_state.h) the busy message shows over `owner`
// and the unsaved settings are dropped, the cache reloading from the
// database when next read: false then. A failed write says so over `owner`
// and drops the unsaved settings likewise: false.
bool WriteProfileSettings(HWND owner);
// A settings sheet that has closed with `result`: its settings written as
// above, or, when the program's close ended the sheet unanswered, dropped
// (nobody said Done; the cache reloads from the database when next read).
// False when nothing was written.
bool FinishSettingsSheet(HWND owner, INT_PTR result);
