// The dialog templates of the transfer screens: Import (4100), Dict Order
// (4120), Export (4180), the questions an import asks (6500 Ambiguous Card,
// 6520 Duplicate Card, 6540 Encoding Check), the user-dictionary transfer
// (7520) and Batch Commands (3900). Positions are dialog units on the
// device's 160-unit width; the dialogs show and hide what their mode needs.
#pragma once

inline constexpr int kBatchCommandsDialogId = 3900;
inline constexpr int kImportDialogId = 4100;
inline constexpr int kDictOrderDialogId = 4120;
inline constexpr int kExportDialogId = 4180;
inline constexpr int kAmbiguousCardDialogId = 6500;
inline constexpr int kDuplicateCardDialogId = 6520;
inline constexpr int kEncodingCheckDialogId = 6540;
inline constexpr int kUserDictTransferDialogId = 7520;

// Registers the eight; calling it again is harmless.
void RegisterTransferDialogs();
