// The controls of a bound page (advanced_settings_rules: SettingBinding)
// loaded from and saved to the current profile's settings, kind by kind,
// and shown or hidden by the page's groups. The store is the
// application's; a save changes the profile's cache, which reaches the
// database when the page's owner calls SaveCurrentProfileSettings. UI
// thread only.
#pragma once

#include <cstdint>

#include "flashui/advanced_settings_rules.h"
#include "platform/types.h"

// Every bound control of the table takes its setting's value.
void LoadBoundControls(HWND dialog, const SettingBinding* rows, int count);
// Each control shows when all its groups are in `shown` and hides
// otherwise.
void ShowBoundControls(HWND dialog, const SettingBinding* rows, int count, uint32_t shown);
// Every bound control whose groups are all in `saved`, except those
// written only when they change, writes its value back.
void SaveBoundControls(HWND dialog, const SettingBinding* rows, int count, uint32_t saved);
// Stacks the rows of the dialog (made from template `templateId`) again:
// a row whose controls are all hidden gives up its place to the rows below
// it. Rows are the template's controls whose tops lie within a few units
// of each other; labels without an id always show.
void StackShownRows(HWND dialog, int templateId);
// The selected item's data of a combo; `none` without a selection.
int32_t SelectedComboData(HWND dialog, int control, int32_t none);
bool IsDlgItemChecked(HWND dialog, int control);
