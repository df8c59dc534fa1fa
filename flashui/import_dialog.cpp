/*
 * Runs the Import dialog and its Dict Order child over the shared TransferState, which holds the
 * settings record, the dictionary rows, the import worker and the dialog handle. Start loads the
 * stored settings from the registry and fills the combos. Start/Stop reads the controls back into
 * the record and hands it to StartImportThread. The worker's done message ends the dialog, and its
 * failed message restores the button. On destroy the worker is stopped and the settings are
 * written back with their rows. Dict Order edits a DictSelection built from the rows and writes
 * the chosen order back into them when answered.
 */
#include "flashui/import_dialog.h"

#include <algorithm>
#include <iterator>

#include "app/app_records.h"
#include "app/app_registry.h"
#include "engine/dict_order.h"
#include "engine/mem_handle.h"
#include "engine/string_utils.h"
#include "flash/exchange_import.h"
#include "flashui/card_screens_state.h"
#include "flashui/store_failure.h"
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

constexpr UINT kErrorBox = MB_OK | MB_ICONERROR | MB_TOPMOST;
constexpr UINT kQuestionBox = MB_YESNO | MB_ICONEXCLAMATION;
// Names of the Dict Order lists.
constexpr uint32_t kDictNameUnits = 32;

// Accessors for the import's parts of TransferState, so every function here and the import thread
// share the same record.
ImportSettingsRecord& Settings() { return TransferState.importSettings; }
TransferWorker& Worker() { return TransferState.importWorker; }
// Dict Order while it is open: one at a time, its order is the file's.
HWND OrderWindow = nullptr;

// Shows the file name part of the stored path. The language and encoding controls appear only for
// the text format and are hidden otherwise.
void UpdateImportDialog(HWND dialog) {
  const ImportSettingsRecord& s = Settings();
  SetDlgItemTextW(dialog, kImportFileName, FileNamePart(s.filePath));
  const bool text = s.format == kImportFormatText;
  for (int id : {kImportLanguageLabel, kImportLanguage, kImportEncodingLabel, kImportEncoding})
    ShowDlgItem(dialog, id, text);
  CheckDlgButton(dialog, kImportUnsafe, s.unsafeMode ? BST_CHECKED : BST_UNCHECKED);
}

// Language is not read here; its combo is stored as soon as it changes, in OnCommand.
void ReadImportDialog(HWND dialog) {
  ImportSettingsRecord& s = Settings();
  s.encoding = ComboChoice(dialog, kImportEncoding, s.encoding);
  s.missing = ComboChoice(dialog, kImportMissing, s.missing);
  s.ambiguous = ComboChoice(dialog, kImportAmbiguous, s.ambiguous);
  s.duplicates = ComboChoice(dialog, kImportDuplicates, s.duplicates);
  s.unsafeMode = IsDlgButtonChecked(dialog, kImportUnsafe) == BST_CHECKED ? 1u : 0u;
}

// Settings are loaded before the combos are filled, so each combo opens on the stored choice.
void Start(HWND dialog) {
  InitFullScreenDialog(dialog);
  LoadImportSettings();
  const ImportSettingsRecord& s = Settings();
  FillComboFromOptionTable(dialog, kImportLanguage, static_cast<int32_t>(s.language), kLanguageTable,
                           std::size(kLanguageTable), 0);
  FillComboFromOptionTable(dialog, kImportEncoding, static_cast<int32_t>(s.encoding), kEncodingTable,
                           std::size(kEncodingTable), 0);
  FillComboFromOptionTable(dialog, kImportMissing, static_cast<int32_t>(s.missing), kMissingTable,
                           std::size(kMissingTable), 0);
  FillComboFromOptionTable(dialog, kImportAmbiguous, static_cast<int32_t>(s.ambiguous), kAmbiguousTable,
                           std::size(kAmbiguousTable), 0);
  FillComboFromOptionTable(dialog, kImportDuplicates, static_cast<int32_t>(s.duplicates), kDuplicateTable,
                           std::size(kDuplicateTable), 0);
  UpdateImportDialog(dialog);
  // Published for as long as the dialog is open; End clears it.
  TransferState.importDialog = dialog;
  TransferState.cancelled = 0;
  // No context is left from an earlier import, which StartOrStop would otherwise take as one still
  // in progress.
  TransferState.importContext = nullptr;
}

// The filter index carries the format both ways: the stored format picks the starting filter, and
// the filter left selected becomes the new format. A cancelled dialog returns before the path or
// format changes.
void ChooseFile(HWND dialog) {
  ImportSettingsRecord& s = Settings();
  // A working copy, so a cancel leaves the stored path untouched.
  WCHAR path[kImportPathMax] = {};
  WideStrCopyN(path, s.filePath, kImportPathMax);
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = dialog;
  // Name and pattern pairs, each null-terminated; the literal's own terminator ends the list.
  ofn.lpstrFilter = u"XML\0*.XML\0Text\0*.TXT\0";
  ofn.nFilterIndex = FilterIndexOfFormat(s.format);
  ofn.lpstrFile = path;
  ofn.nMaxFile = kImportPathMax;
  ofn.Flags = OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST;
  if (!GetOpenFileNameW(&ofn)) return;
  s.format = FormatOfFilterIndex(ofn.nFilterIndex);
  WideStrCopyN(s.filePath, path, kImportPathMax);
  UpdateImportDialog(dialog);
}

void UndoLastImport(HWND dialog) {
  // The running import still extends its log row.
  if (Worker().running) return;
  FlashcardStore* store = AppStore();
  constexpr char16_t kNotUndone[] = u"Sorry, the import could not be undone.";
  int32_t start = 0, end = 0, cards = 0;
  // A log that could not be read is no sign that there was no import.
  const int found = ReadFlashImportRecord(store, &start, &end, &cards);
  // ReadFlashImportRecord gives 0 when a record was found, 1 when there is none, and anything else
  // when the read failed.
  if (found == 1) {
    MessageBoxW(dialog, u"No previous import sessions were found to undo.", u"Cannot Undo", kErrorBox);
    return;
  }
  if (found != 0) {
    SayStoreFailure(dialog, kNotUndone, u"Cannot Undo", kErrorBox);
    return;
  }
  const std::u16string question = UndoQuestionText(cards, static_cast<uint32_t>(end), u"cards");
  if (MessageBoxW(dialog, question.c_str(), u"Undo Import?", kQuestionBox) != IDYES) return;
  // Checked after the user agrees, so a refused change stops before UndoLastFlashImport writes
  // anything.
  if (RefuseStoreChange(dialog)) return;
  if (UndoLastFlashImport(store) == 0)
    MessageBoxW(dialog, u"Import undo completed successfully.", u"Undo Succeeded", MB_OK | MB_ICONINFORMATION);
  else
    SayStoreFailure(dialog, kNotUndone, u"Cannot Undo", kErrorBox);
}

// One button serves as both Start and Stop. While the worker runs it asks to cancel, and clearing
// the running flag is the only stop signal the worker gets here.
void StartOrStop(HWND dialog) {
  if (Worker().running) {
    if (MessageBoxW(dialog, u"Are you sure you want to cancel this import?", u"Cancel Import", kQuestionBox) == IDYES)
      Worker().running = 0;
    return;
  }
  // A non-null import context blocks a new start even when running is clear.
  if (TransferState.importContext.load()) return;
  // The import writes the store.
  if (RefuseStoreChange(dialog)) return;
  ReadImportDialog(dialog);
  // The target is set on every start, just before the record is handed to the thread.
  Settings().target = kImportTargetCards;
  // The button turns into Stop only when the thread started; otherwise it stays Start.
  if (StartImportThread(&Settings())) SetDlgItemTextW(dialog, kImportStart, u"Stop");
}

// OK and WM_CLOSE: the worker is stopped and has ended before the dialog
// goes (it reads nothing of the dialog's, but reports to it and may ask
// over it).
void Leave(HWND dialog, INT_PTR result) {
  StopTransferWorker(&Worker());
  // The controls are read before EndDialog, so End's SaveImportSettings stores the last choices
  // even when no import was started.
  ReadImportDialog(dialog);
  EndDialog(dialog, result);
}

// Runs on WM_DESTROY after every way out, including the finished-import end that never passes
// through Leave. It stops the worker, saves the import settings and the registry state, and clears
// the published handle.
void End() {
  StopTransferWorker(&Worker());
  SaveImportSettings();
  SaveStateToRegistry(false);
  TransferState.importDialog = nullptr;
}

void OnCommand(HWND dialog, int id, int code) {
  // Language is the one combo stored at once; the others wait for ReadImportDialog.
  if (code == CBN_CLOSEUP || code == CBN_SELCHANGE) {
    if (id == kImportLanguage) {
      Settings().language = ComboChoice(dialog, kImportLanguage, Settings().language);
      UpdateImportDialog(dialog);
    }
    return;
  }
  if (code != BN_CLICKED) return;
  switch (id) {
    case kImportChoose: ChooseFile(dialog); break;
    case kImportDicts:
      // Only one Dict Order is open at a time: an open one is brought forward instead. IsWindow
      // guards against a handle whose window is already gone.
      if (OrderWindow && IsWindow(OrderWindow)) SetForegroundWindow(OrderWindow);
      else DialogBoxParamW(AppInstance, MAKEINTRESOURCEW(kDictOrderDialogId), dialog, DictOrderDlgProc, 0);
      break;
    case kImportUndo: UndoLastImport(dialog); break;
    case kImportStart: StartOrStop(dialog); break;
    case IDOK: Leave(dialog, 1); break;
    default: break;
  }
}

// ---- Dict Order ----
// The order being edited while 4120 is open.
DictSelection* OrderEdit = nullptr;

// Rebuilds one list from OrderEdit: `others` 0 reads the chosen names and 1 the available ones. A
// selection outside 0..count-1, such as the -1 passed for the list not acted on, leaves no row
// selected.
void FillOrderList(HWND dialog, int id, int others, int32_t count, int32_t selected) {
  HWND list = GetDlgItem(dialog, id);
  SendMessageW(list, LB_RESETCONTENT, 0, 0);
  for (int32_t i = 0; i < count; ++i) {
    WCHAR name[kDictNameUnits] = {};
    GetDictSelectionName(OrderEdit, others, i, name, kDictNameUnits);
    SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
  }
  if (selected >= 0 && selected < count) SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(selected), 0);
  InvalidateRect(list, nullptr, TRUE);
}

void FillOrderLists(HWND dialog, int actedOn, int32_t selected) {
  if (!OrderEdit) return;
  FillOrderList(dialog, kOrderChosen, 0, OrderEdit->chosenCount, actedOn == kOrderChosen ? selected : -1);
  FillOrderList(dialog, kOrderAvailable, 1, OrderEdit->otherCount, actedOn == kOrderAvailable ? selected : -1);
}

// Builds OrderEdit from the stored rows for the import's language and fills both lists with
// nothing selected.
void StartDictOrder(HWND dialog) {
  OrderWindow = dialog;
  InitFullScreenDialog(dialog);
  const ImportSettingsRecord& s = Settings();
  FillComboFromOptionTable(dialog, kOrderDefinitionSource, static_cast<int32_t>(s.definitionSource),
                           kDefinitionSourceTable, std::size(kDefinitionSourceTable), 0);
  CheckDlgButton(dialog, kOrderStoreDefinitions, s.storeDefinitions ? BST_CHECKED : BST_UNCHECKED);
  DictIdPair pairs[kImportDictRowMax] = {};
  // Capped so that a decoded dictRowCount larger than the row array never reads past importRows.
  const uint32_t count = std::min(s.dictRowCount, kImportDictRowMax);
  for (uint32_t i = 0; i < count; ++i) pairs[i] = {TransferState.importRows[i].creator, TransferState.importRows[i].dictId};
  OrderEdit = NewDictSelection(AppEngine(), s.language, pairs, count);
  FillOrderLists(dialog, 0, -1);
}

// Maps the button to MoveDictSelectionItem's op: Up 0, Down 1, Add 2, and any other button in the
// handled range 3. Add works on the available list's selection and the rest on the chosen list's.
// The index comes back updated, and that position is selected after the refill.
void MoveOrderItem(HWND dialog, int button) {
  const int op = button == kOrderUp ? 0 : button == kOrderDown ? 1 : button == kOrderAdd ? 2 : 3;
  const int list = op == 2 ? kOrderAvailable : kOrderChosen;
  const auto at = SendDlgItemMessageW(dialog, list, LB_GETCURSEL, 0, 0);
  // Without an edit or a selection (LB_ERR), nothing moves.
  if (!OrderEdit || at == LB_ERR) return;
  auto index = static_cast<int32_t>(at);
  MoveDictSelectionItem(OrderEdit, op, &index);
  FillOrderLists(dialog, list, index);
}

// Done or the dialog's own close: its choices become the import's.
void AnswerDictOrder(HWND dialog, INT_PTR result) {
  ImportSettingsRecord& s = Settings();
  s.definitionSource = ComboChoice(dialog, kOrderDefinitionSource, s.definitionSource);
  s.storeDefinitions = IsDlgButtonChecked(dialog, kOrderStoreDefinitions) == BST_CHECKED ? 1u : 0u;
  // Without an edit only the two options are taken, and the rows stay as they were.
  if (!OrderEdit) {
    EndDialog(dialog, result);
    return;
  }
  int32_t count = 0;
  // FreeDictSelection ends the edit and returns the chosen pairs with their count in a block freed
  // here with LocalFree. A negative count counts as zero, and rows beyond kImportDictRowMax are
  // cut.
  DictIdPair* chosen = FreeDictSelection(OrderEdit, &count);
  OrderEdit = nullptr;
  const uint32_t rows = std::min(static_cast<uint32_t>(std::max(count, 0)), kImportDictRowMax);
  for (uint32_t i = 0; chosen && i < rows; ++i) TransferState.importRows[i] = {chosen[i].creator, chosen[i].dictId};
  // A null result empties the row list rather than keeping the old rows.
  s.dictRowCount = chosen ? rows : 0;
  // run.rows points at the rows again; SaveImportSettings writes rows only while it is set.
  s.run.rows = TransferState.importRows;
  if (chosen) LocalFree(chosen);
  EndDialog(dialog, result);
}

// Ended unanswered (the program's close), the import keeps what it had.
void EndDictOrder(HWND dialog) {
  if (OrderWindow == dialog) OrderWindow = nullptr;
  if (!OrderEdit) return;
  int32_t count = 0;
  // The edit is dropped without copying anything, so the rows stay as they were.
  if (DictIdPair* dropped = FreeDictSelection(OrderEdit, &count)) LocalFree(dropped);
  OrderEdit = nullptr;
}

}  // namespace

void LoadImportSettings() {
  HKEY key = nullptr;
  MemHandle* record = nullptr;
  if (OpenAppRegistryKey(&key) == ERROR_SUCCESS) {
    // The rows follow the record: any size is read, the decoder bounds it.
    record = LoadRegistryRecord(key, kLastImportSettingsRecord.name, kLastImportSettingsRecord.versionName,
                                kLastImportSettingsRecord.version, 0);
    RegCloseKey(key);
  }
  // When there is no key, no record, or a failed lock, the decoder is given null and size 0.
  const void* bytes = record ? LockMemHandle(record) : nullptr;
  DecodeImportSettings(static_cast<const uint8_t*>(bytes), bytes ? GetMemHandleSize(record) : 0, &Settings(),
                       TransferState.importRows, kImportDictRowMax);
  if (bytes) UnlockMemHandle(record);
  FreeMemHandle(record);
  // After every load run.rows points at the shared rows, whatever was decoded.
  Settings().run.rows = TransferState.importRows;
}

void SaveImportSettings() {
  const ImportSettingsRecord& s = Settings();
  // The record is the fixed settings block followed by one row block per row; for example, 3 rows
  // need kImportSettingsSize + 3 * kImportDictRowSize bytes. With run.rows null, no rows are
  // written.
  const uint32_t rows = s.run.rows ? std::min(s.dictRowCount, kImportDictRowMax) : 0u;
  MemHandle* record = NewMemHandle(kImportSettingsSize + rows * kImportDictRowSize);
  // If allocation fails nothing is saved, and the registry keeps its earlier record.
  if (!record) return;
  if (auto* bytes = static_cast<uint8_t*>(LockMemHandle(record))) {
    // The row count is trimmed in a copy, so the live record keeps its own count.
    ImportSettingsRecord stored = s;
    stored.dictRowCount = rows;
    EncodeImportSettings(&stored, bytes);
    EncodeImportDictRows(&stored, bytes + kImportSettingsSize);
    UnlockMemHandle(record);
    SaveRegistryRecord(kLastImportSettingsRecord, record);
  }
  FreeMemHandle(record);
}

INT_PTR OpenImportDialog(HWND owner) {
  return DialogBoxParamW(AppInstance, MAKEINTRESOURCEW(kImportDialogId), owner, ImportDlgProc, 0);
}

INT_PTR ImportDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG: Start(dialog); return TRUE;
    case WM_COMMAND: OnCommand(dialog, LOWORD(wParam), HIWORD(wParam)); return TRUE;
    // A finished import ends the dialog with kTransferDoneResult; End still stops the worker on
    // destroy.
    case kWorkerDoneMessage:
      EndDialog(dialog, kTransferDoneResult);
      return TRUE;
    case kWorkerFailedMessage:
      // The thread is joined before the button goes back to Start, so the old thread has ended
      // before a new start can be made.
      JoinTransferWorker(&Worker());
      SetDlgItemTextW(dialog, kImportStart, u"Start");
      return TRUE;
    case WM_CLOSE: Leave(dialog, 16); return TRUE;
    case WM_DESTROY: End(); return FALSE;
    default: return FALSE;
  }
}

INT_PTR DictOrderDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG: StartDictOrder(dialog); return TRUE;
    case WM_COMMAND:
      // Only button clicks act. The definition source combo and the store box are read when the
      // dialog is answered.
      if (HIWORD(wParam) != BN_CLICKED) return TRUE;
      if (LOWORD(wParam) == IDOK) AnswerDictOrder(dialog, 1);
      else if (LOWORD(wParam) >= kOrderAdd && LOWORD(wParam) <= kOrderDown)
        MoveOrderItem(dialog, LOWORD(wParam));
      return TRUE;
    case WM_CLOSE: AnswerDictOrder(dialog, 16); return TRUE;
    case WM_DESTROY: EndDictOrder(dialog); return FALSE;
    default: return FALSE;
  }
}
