/*
 * Runs the modal export dialog over the single file-scope ExportDialog record. On WM_INITDIALOG,
 * Start loads the stored settings and category ids, fills the combos from them and shows the
 * controls that the format and scope call for. ReadExportDialog copies the controls back into the
 * record on a scope or format change, before an export starts, and when the dialog is left.
 * StartOrStop asks for a file and hands the settings, the optional search result and the chosen
 * categories to StartExportThread. The worker reports back through kWorkerDoneMessage and
 * kWorkerFailedMessage. On WM_DESTROY, End stops the worker, saves the record with its categories
 * to the registry and frees them.
 */
#include "flashui/export_dialog.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "app/app_registry.h"
#include "app/app_seams.h"
#include "engine/mem_handle.h"
#include "engine/string_utils.h"
#include "flash/exchange_export_settings.h"
#include "flash/settings_image.h"
#include "flashui/card_screens_state.h"
#include "flashui/category_picker.h"
#include "flashui/transfer_rules.h"
#include "flashui/transfer_state.h"
#include "flashui/transfer_workers.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/errors.h"
#include "platform/filedialog.h"
#include "platform/heap.h"
#include "platform/msgbox.h"
#include "platform/registry.h"
#include "platform/window.h"
#include "toolkit/app_context.h"
#include "toolkit/ui_dialog.h"

namespace {

// The dialog's settings, the chosen categories beside them, and the search
// result it may export (the Manage window's; not ours to free).
struct ExportDialogRecord {
  // Decoded from the registry record in LoadExportSettings and encoded back in SaveExportSettings.
  ExportSettingsRecord settings;
  // LocalAlloc'd ids owned by this record. FreeCategories keeps the rule that a null pointer goes
  // with a count of 0.
  int32_t* categories;
  uint32_t categoryCount;
  const ChunkedArray* results;
};
// Every function below shares this one instance, so the dialog's state lasts from one message to
// the next.
ExportDialogRecord ExportDialog;

TransferWorker& Worker() { return TransferState.exportWorker; }
ExportSettingsRecord& Settings() { return ExportDialog.settings; }

bool Checked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }
void Check(HWND dialog, int id, uint8_t on) { CheckDlgButton(dialog, id, on ? BST_CHECKED : BST_UNCHECKED); }

// Called before each load and before the picker's answer replaces the set, so the previous array
// is released first.
void FreeCategories() {
  if (ExportDialog.categories) LocalFree(ExportDialog.categories);
  ExportDialog.categories = nullptr;
  ExportDialog.categoryCount = 0;
}

// A missing key or record leaves bytes null and size 0 for the decoder. The category count comes
// from the record's size. If LocalAlloc fails, the count falls to 0 rather than pointing at
// nothing.
void LoadExportSettings() {
  FreeCategories();
  HKEY key = nullptr;
  MemHandle* record = nullptr;
  if (OpenAppRegistryKey(&key) == ERROR_SUCCESS) {
    // The chosen categories follow the record: any size is read.
    record = LoadRegistryRecord(key, kLastExportSettingsRecord.name, kLastExportSettingsRecord.versionName,
                                kLastExportSettingsRecord.version, 0);
    RegCloseKey(key);
  }
  const auto* bytes = record ? static_cast<const uint8_t*>(LockMemHandle(record)) : nullptr;
  const uint32_t size = bytes ? GetMemHandleSize(record) : 0;
  DecodeExportSettings(bytes, size, &Settings());
  const uint32_t ids = StoredCategoryCount(size);
  if (ids) ExportDialog.categories = static_cast<int32_t*>(LocalAlloc(LMEM_FIXED, ids * sizeof(int32_t)));
  if (ExportDialog.categories) ReadStoredCategoryIds(bytes, size, ExportDialog.categories);
  ExportDialog.categoryCount = ExportDialog.categories ? ids : 0;
  if (bytes) UnlockMemHandle(record);
  FreeMemHandle(record);
}

// The layout is the encoded settings followed by one 4-byte word per category id. For example, 3
// categories need kExportSettingsSize + 12 bytes. If the handle cannot be made or locked, nothing
// is saved.
void SaveExportSettings() {
  const uint32_t ids = ExportDialog.categoryCount;
  MemHandle* record = NewMemHandle(kExportSettingsSize + 4 * ids);
  if (!record) return;
  if (auto* bytes = static_cast<uint8_t*>(LockMemHandle(record))) {
    EncodeExportSettings(&Settings(), bytes);
    for (uint32_t i = 0; i < ids; ++i)
      PutImageWord(bytes + kExportSettingsSize + 4 * i, static_cast<uint32_t>(ExportDialog.categories[i]));
    UnlockMemHandle(record);
    SaveRegistryRecord(kLastExportSettingsRecord, record);
  }
  FreeMemHandle(record);
}

// The controls the format and scope show, the check boxes from the record.
void UpdateExportDialog(HWND dialog) {
  const ExportSettingsRecord& s = Settings();
  // The plan is derived only from format and scope. Hidden controls keep their values, and the
  // check boxes are still set from the record.
  const ExportControlPlan plan = PlanExportControls(s.format, s.scope);
  for (int id : {kExportLanguageLabel, kExportLanguageCombo, kExportEncodingLabel, kExportEncodingCombo,
                 kExportCharsetLabel, kExportCharsetCombo})
    ShowDlgItem(dialog, id, plan.textSettings);
  ShowDlgItem(dialog, kExportStatisticsCheck, plan.statistics);
  ShowDlgItem(dialog, kExportChoose, plan.choose);
  Check(dialog, kExportCategoriesCheck, s.categories);
  Check(dialog, kExportStatisticsCheck, s.statistics);
  Check(dialog, kExportCardDefnsCheck, s.cardDefinitions);
  Check(dialog, kExportDictDefnsCheck, s.dictDefinitions);
  Check(dialog, kExportRemapCheck, s.remap);
}

// Brings the record in line with the screen before UpdateExportDialog, the export thread or the
// save in End uses it.
void ReadExportDialog(HWND dialog) {
  ExportSettingsRecord& s = Settings();
  s.scope = ComboChoice(dialog, kExportScopeCombo, s.scope);
  s.format = ComboChoice(dialog, kExportFormatCombo, s.format);
  s.language = ComboChoice(dialog, kExportLanguageCombo, s.language);
  s.encoding = ComboChoice(dialog, kExportEncodingCombo, s.encoding);
  s.charset = ComboChoice(dialog, kExportCharsetCombo, s.charset);
  s.categories = Checked(dialog, kExportCategoriesCheck);
  // Hidden for text, where it means nothing: the stored choice stays.
  if (s.format != kExportFormatText) s.statistics = Checked(dialog, kExportStatisticsCheck);
  s.cardDefinitions = Checked(dialog, kExportCardDefnsCheck);
  s.dictDefinitions = Checked(dialog, kExportDictDefnsCheck);
  s.remap = Checked(dialog, kExportRemapCheck);
}

// The settings must be loaded before the combos are filled, because each combo selects the stored
// value.
void Start(HWND dialog) {
  InitFullScreenDialog(dialog);
  LoadExportSettings();
  ExportDialog.results = AppManageCardsWindow ? ManageCards.results : nullptr;
  ExportSettingsRecord& s = Settings();
  // While the Manage window holds a search result, the scope combo offers it under the results
  // mask and selects it. Otherwise the stored scope is selected under the mask without results.
  if (ExportDialog.results) {
    FillComboFromOptionTable(dialog, kExportScopeCombo, kExportScopeResults, kExportScopeTable,
                             std::size(kExportScopeTable), kScopeWithResults);
  } else {
    FillComboFromOptionTable(dialog, kExportScopeCombo, static_cast<int32_t>(s.scope), kExportScopeTable,
                             std::size(kExportScopeTable), kScopeWithoutResults);
  }
  // Reads back the row the combo actually landed on. This keeps s.scope valid when the stored
  // scope is not offered.
  s.scope = ComboChoice(dialog, kExportScopeCombo, s.scope);
  FillComboFromOptionTable(dialog, kExportFormatCombo, static_cast<int32_t>(s.format), kFileFormatTable,
                           std::size(kFileFormatTable), 0);
  FillComboFromOptionTable(dialog, kExportLanguageCombo, static_cast<int32_t>(s.language), kLanguageTable,
                           std::size(kLanguageTable), 0);
  FillComboFromOptionTable(dialog, kExportEncodingCombo, static_cast<int32_t>(s.encoding), kEncodingTable,
                           std::size(kEncodingTable), 0);
  FillComboFromOptionTable(dialog, kExportCharsetCombo, static_cast<int32_t>(s.charset), kCharsetTable,
                           std::size(kCharsetTable), 0);
  UpdateExportDialog(dialog);
  // Published only after the controls are filled. End clears it again.
  TransferState.exportDialog = dialog;
}

// "Choose": the category picker with the pseudo rows, a tap taking the
// subtree, the chosen categories checked at the start; its checks become
// the chosen categories.
void ChooseCategories(HWND dialog) {
  int32_t* start = nullptr;
  // The picker gets a sorted copy of the current ids. If that copy cannot be allocated, the picker
  // is not opened and the set stays as it was.
  if (ExportDialog.categoryCount) {
    start = static_cast<int32_t*>(LocalAlloc(LMEM_FIXED, ExportDialog.categoryCount * sizeof(int32_t)));
    if (!start) return;
    std::copy(ExportDialog.categories, ExportDialog.categories + ExportDialog.categoryCount, start);
    std::sort(start, start + ExportDialog.categoryCount);
  }
  PickerRequest request{
      {start, start ? static_cast<int32_t>(ExportDialog.categoryCount) : 0, nullptr}, false, true, false};
  // Unread or unanswered, the picker hands the chosen set back as it was.
  OpenCategoryPicker(dialog, &request);
  // Whatever array the picker returns becomes this record's own. The count is 0 when the picker
  // returns no ids or a non-positive count.
  FreeCategories();
  ExportDialog.categories = request.set.ids;
  ExportDialog.categoryCount =
      request.set.ids && request.set.idCount > 0 ? static_cast<uint32_t>(request.set.idCount) : 0;
}

// Asks for the file: false when the user cancels (nothing is written then).
bool AskForFile(HWND dialog) {
  ExportSettingsRecord& s = Settings();
  WCHAR path[kExportTextMax] = {};
  // Starts from the stored path as PathForFormat gives it for the format. s.filePath changes only
  // when the user confirms.
  WideStrCopyN(path, PathForFormat(s.filePath, s.format).c_str(), kExportTextMax);
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = dialog;
  ofn.lpstrFilter = s.format == kExportFormatXml ? u"XML\0*.XML\0" : u"Text\0*.TXT\0";
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = path;
  ofn.nMaxFile = kExportTextMax;
  ofn.Flags = OFN_OVERWRITEPROMPT;
  if (!GetSaveFileNameW(&ofn)) return false;
  WideStrCopyN(s.filePath, path, kExportTextMax);
  return true;
}

void StartOrStop(HWND dialog) {
  // While a worker runs, the button is "Stop". A confirmed cancel clears running, and the worker
  // is left to finish on its own.
  if (Worker().running) {
    if (MessageBoxW(dialog, u"Are you sure you want to cancel this export?", u"Cancel Export",
                    MB_YESNO | MB_ICONEXCLAMATION) == IDYES)
      Worker().running = 0;
    return;
  }
  ReadExportDialog(dialog);
  ExportSettingsRecord& s = Settings();
  // Only the XML and text formats are exported; any other format starts nothing.
  if (s.format != kExportFormatXml && s.format != kExportFormatText) return;
  if (!AskForFile(dialog)) return;
  s.target = kExportTargetCards;
  // The search result goes to the thread only for the results scope. The categories go only for
  // the categories scope, and only when at least one is chosen.
  const ChunkedArray* results = s.scope == kExportScopeResults ? ExportDialog.results : nullptr;
  const bool chosen = s.scope == kExportScopeCategories && ExportDialog.categoryCount > 0;
  // The button turns into "Stop" only when the thread actually started.
  if (StartExportThread(&s, results, chosen ? ExportDialog.categories : nullptr,
                        chosen ? ExportDialog.categoryCount : 0))
    SetDlgItemTextW(dialog, kExportStart, u"Stop");
}

// Stops the worker before reading the controls and ending. End then saves settings that match what
// the user left on screen.
void Leave(HWND dialog, INT_PTR result) {
  StopTransferWorker(&Worker());
  ReadExportDialog(dialog);
  EndDialog(dialog, result);
}

void End() {
  // The worker is stopped before the record is saved and its category array is freed.
  StopTransferWorker(&Worker());
  SaveExportSettings();
  FreeCategories();
  ExportDialog.results = nullptr;
  TransferState.exportDialog = nullptr;
}

void OnCommand(HWND dialog, int id, int code) {
  // Only scope and format change which controls are shown. The other combos are read when the
  // export starts or the dialog is left.
  if (code == CBN_CLOSEUP || code == CBN_SELCHANGE) {
    if (id == kExportScopeCombo || id == kExportFormatCombo) {
      ReadExportDialog(dialog);
      UpdateExportDialog(dialog);
    }
    return;
  }
  if (code != BN_CLICKED) return;
  switch (id) {
    case kExportChoose: ChooseCategories(dialog); break;
    case kExportStart: StartOrStop(dialog); break;
    case IDOK: Leave(dialog, 1); break;
    default: break;
  }
}

}  // namespace

INT_PTR OpenExportDialog(HWND owner) {
  return DialogBoxParamW(AppInstance, MAKEINTRESOURCEW(kExportDialogId), owner, FlashExportDlgProc, 0);
}

// The results are 1 for OK, 16 for close, and kTransferDoneResult after a finished export.
INT_PTR FlashExportDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG: Start(dialog); return TRUE;
    case WM_COMMAND: OnCommand(dialog, LOWORD(wParam), HIWORD(wParam)); return TRUE;
    case kWorkerDoneMessage: EndDialog(dialog, kTransferDoneResult); return TRUE;
    case kWorkerFailedMessage:
      // Sent by the worker, which waits for this answer: its handle is
      // closed at the next start or at the end.
      SetDlgItemTextW(dialog, kExportStart, u"Export...");
      return TRUE;
    case WM_CLOSE: Leave(dialog, 16); return TRUE;
    case WM_DESTROY: End(); return FALSE;
    default: return FALSE;
  }
}
