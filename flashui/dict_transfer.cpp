/*
 * Runs the user-dictionary import and export dialog for one dictionary, chosen by its list and
 * item. The opener stores the list, item and mode in shared state before the modal dialog starts.
 * WM_INITDIALOG shows that mode's controls and allocates the one settings record, which the Import
 * or Export button fills and hands to a worker thread. The button then reads Stop, and a second
 * press asks whether to cancel; the workers report back through messages to the dialog registered
 * in TransferState. Ending the dialog stops both workers, and WM_DESTROY frees the records.
 */
#include "flashui/dict_transfer.h"

#include <iterator>

#include "app/store_held.h"
#include "engine/dict_order.h"
#include "flash/exchange_export_settings.h"
#include "flash/exchange_import_settings.h"
#include "flash/settings_image.h"
#include "flashui/card_screens_state.h"
#include "flashui/transfer_rules.h"
#include "flashui/transfer_state.h"
#include "flashui/transfer_workers.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/filedialog.h"
#include "platform/heap.h"
#include "platform/msgbox.h"
#include "platform/window.h"
#include "toolkit/app_context.h"
#include "toolkit/ui_dialog.h"
#include "toolkit/ui_notice.h"

namespace {

constexpr UINT kErrorBox = MB_OK | MB_ICONERROR | MB_TOPMOST;
constexpr UINT kQuestionBox = MB_YESNO | MB_ICONEXCLAMATION;
// A filter list ends with an empty string; the literal's own terminator after the last embedded
// null supplies it.
constexpr const char16_t* kTextFilter = u"Text\0*.TXT\0";

// The dictionary (an item of one of the engine's lists) and the one record
// of the mode, made when the dialog opens and freed when it goes.
struct DictTransferRecord {
  int list, item;
  ImportSettingsRecord* import;
  ExportSettingsRecord* exportRecord;
};
// Set by OpenUserDictTransfer and read by every handler below.
DictTransferRecord DictTransfer{};

bool ImportMode() { return TransferState.transferMode == 0; }
TransferWorker& ImportWorker() { return TransferState.importWorker; }
TransferWorker& ExportWorker() { return TransferState.exportWorker; }
uint32_t ListOf() { return static_cast<uint32_t>(DictTransfer.list); }
uint32_t ItemOf() { return static_cast<uint32_t>(DictTransfer.item); }

bool AskCancel(HWND dialog, const char16_t* what, const char16_t* caption) {
  return MessageBoxW(dialog, what, caption, kQuestionBox) == IDYES;
}
bool AskCancelImport(HWND dialog) {
  return AskCancel(dialog, u"Are you sure you want to cancel this import?", u"Cancel Import");
}
bool AskCancelExport(HWND dialog) {
  return AskCancel(dialog, u"Are you sure you want to cancel this export?", u"Cancel Export");
}

// The text file to read or write; false when the user cancels.
bool AskForFile(HWND dialog, WCHAR* path, bool save) {
  // path must hold kImportPathMax units, and it starts empty because the record was just zeroed.
  // Saving asks before overwriting; opening needs an existing file.
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = dialog;
  ofn.lpstrFilter = kTextFilter;
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = path;
  ofn.nMaxFile = kImportPathMax;
  ofn.Flags = save ? OFN_OVERWRITEPROMPT : OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST;
  return (save ? GetSaveFileNameW(&ofn) : GetOpenFileNameW(&ofn)) != FALSE;
}

void Start(HWND dialog) {
  InitFullScreenDialog(dialog);
  const bool import = ImportMode();
  // Import shows its own title, the unsafe-mode box, Undo and Import; export shows only its title
  // and Export.
  for (int id : {kTransferImportTitle, kTransferUnsafe, kTransferUndo, kTransferImport}) ShowDlgItem(dialog, id, import);
  for (int id : {kTransferExportTitle, kTransferExport}) ShowDlgItem(dialog, id, !import);
  FillComboFromOptionTable(dialog, kTransferEncoding, kImportUtf8, kEncodingTable, std::size(kEncodingTable), 0);
  CheckDlgButton(dialog, kTransferUnsafe, BST_UNCHECKED);
  // Only the record for the current mode is allocated. The other stays null, and ImportEntries and
  // ExportEntries do nothing when their record is null.
  if (import) DictTransfer.import = static_cast<ImportSettingsRecord*>(LocalAlloc(LPTR, sizeof(ImportSettingsRecord)));
  else
    DictTransfer.exportRecord = static_cast<ExportSettingsRecord*>(LocalAlloc(LPTR, sizeof(ExportSettingsRecord)));
  // Registered so the workers' messages reach this dialog; End clears it.
  TransferState.transferDialog = dialog;
}

void ImportEntries(HWND dialog) {
  // While a run is going, the button reads Stop. A confirmed cancel only clears the running flag;
  // nothing here waits for the worker.
  if (ImportWorker().running) {
    if (AskCancelImport(dialog)) ImportWorker().running = 0;
    return;
  }
  ImportSettingsRecord* s = DictTransfer.import;
  if (!s) return;
  *s = ImportSettingsRecord{};
  s->target = kImportTargetUserDict;
  s->encoding = ComboChoice(dialog, kTransferEncoding, kImportUtf8);
  s->format = kImportFormatText;
  s->unsafeMode = IsDlgButtonChecked(dialog, kTransferUnsafe) == BST_CHECKED ? 1u : 0u;
  GetDictListItemIds(AppEngine(), ListOf(), ItemOf(), &s->dictCreator, &s->dictId);
  // Cancelling the file dialog leaves the record filled but starts nothing.
  if (!AskForFile(dialog, s->filePath, false)) return;
  // The label changes only when the thread has started.
  if (StartImportThread(s)) SetDlgItemTextW(dialog, kTransferImport, u"Stop");
}

void ExportEntries(HWND dialog) {
  if (ExportWorker().running) {
    if (AskCancelExport(dialog)) ExportWorker().running = 0;
    return;
  }
  ExportSettingsRecord* s = DictTransfer.exportRecord;
  if (!s) return;
  *s = ExportSettingsRecord{};
  s->target = kExportTargetUserDict;
  s->encoding = ComboChoice(dialog, kTransferEncoding, kImportUtf8);
  s->format = kExportFormatText;
  // An entry's definition is written only with this flag: an export of
  // dictionary entries without their definitions would lose them.
  s->cardDefinitions = 1;
  // The engine writes the dictionary's numbers into the record's image.
  uint8_t image[kExportSettingsSize] = {};
  // A failed lookup leaves the creator and id at 0 from the zeroed record.
  if (GetDictListItemIds2(AppEngine(), ListOf(), ItemOf(), image) == 0) {
    s->dictCreator = GetImageWord(image + kExportRecordCreatorOffset);
    // The id is the word right after the creator, 4 bytes further in.
    s->dictId = GetImageWord(image + kExportRecordCreatorOffset + 4);
  }
  if (!AskForFile(dialog, s->filePath, true)) return;
  if (StartExportThread(s, nullptr, nullptr, 0)) SetDlgItemTextW(dialog, kTransferExport, u"Stop");
}

void SayNotUndone(HWND dialog) {
  MessageBoxW(dialog,
              HeldFileFailureText(u"Sorry, the import could not be undone.",
                                  UserDictItemHeldElsewhere(ListOf(), ItemOf()), HeldFile::kUserDictionary)
                  .c_str(),
              u"Cannot Undo", kErrorBox);
}

void UndoLastImport(HWND dialog) {
  // Undo is refused silently while an import runs.
  if (ImportWorker().running) return;
  uint32_t start = 0, end = 0, count = 0;
  // A record that could not be read is no sign that there was no import.
  const int found = GetDictListItemImportRange(AppEngine(), ListOf(), ItemOf(), &start, &end, &count);
  // 1 means no import was recorded, 0 gives the range, and any other result is a failure that gets
  // the held-file message.
  if (found == 1) {
    MessageBoxW(dialog, u"No previous import sessions were found to undo.", u"Cannot Undo", kErrorBox);
    return;
  }
  if (found != 0) {
    SayNotUndone(dialog);
    return;
  }
  // The count and the end of the recorded range go into the question.
  const std::u16string question = UndoQuestionText(static_cast<int32_t>(count), end, u"entries");
  if (MessageBoxW(dialog, question.c_str(), u"Undo Import?", kQuestionBox) != IDYES) return;
  if (UndoDictListItemImport(AppEngine(), ListOf(), ItemOf()) == 0)
    MessageBoxW(dialog, u"Import undo completed successfully.", u"Undo Succeeded", MB_OK | MB_ICONINFORMATION);
  else
    SayNotUndone(dialog);
}

// Both workers have ended before the dialog goes: they report to it.
void StopWorkers() {
  StopTransferWorker(&ImportWorker());
  StopTransferWorker(&ExportWorker());
}

void Exit(HWND dialog) {
  // Only the running worker is asked about, import first; answering no keeps the dialog open.
  if (ImportWorker().running) {
    if (!AskCancelImport(dialog)) return;
  } else if (ExportWorker().running) {
    if (!AskCancelExport(dialog)) return;
  }
  StopWorkers();
  // Result 1 for Exit and OK, 16 for WM_CLOSE, and kTransferDoneResult when a worker finishes.
  EndDialog(dialog, 1);
}

void End() {
  // Runs again on WM_DESTROY, so the workers are stopped however the dialog ends and before the
  // records handed to them are freed.
  StopWorkers();
  if (DictTransfer.import) LocalFree(DictTransfer.import);
  if (DictTransfer.exportRecord) LocalFree(DictTransfer.exportRecord);
  DictTransfer.import = nullptr;
  DictTransfer.exportRecord = nullptr;
  TransferState.transferDialog = nullptr;
}

void OnCommand(HWND dialog, int id) {
  switch (id) {
    case kTransferImport: ImportEntries(dialog); break;
    case kTransferExport: ExportEntries(dialog); break;
    case kTransferUndo: UndoLastImport(dialog); break;
    // OK ends the dialog the same way as Exit, asking first if a worker runs.
    case kTransferExit: case IDOK: Exit(dialog); break;
    default: break;
  }
}

}  // namespace

void OpenUserDictTransfer(HWND owner, int list, int item, int mode) {
  DictTransfer = DictTransferRecord{list, item, nullptr, nullptr};
  // Any mode but 1 is import.
  TransferState.transferMode = mode == 1 ? 1 : 0;
  DialogBoxParamW(AppInstance, MAKEINTRESOURCEW(kUserDictTransferDialogId), owner, UserDictTransferDlgProc, 0);
}

INT_PTR UserDictTransferDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG: Start(dialog); return TRUE;
    case WM_COMMAND:
      // Only button clicks are acted on.
      if (HIWORD(wParam) == BN_CLICKED) OnCommand(dialog, LOWORD(wParam));
      return TRUE;
    // A finished transfer closes the dialog.
    case kWorkerDoneMessage: EndDialog(dialog, kTransferDoneResult); return TRUE;
    case kWorkerFailedMessage:
      // The import posts its end and can be joined; the export sends it and
      // waits for this answer, so its handle goes at the next start.
      if (ImportMode()) JoinTransferWorker(&ImportWorker());
      SetDlgItemTextW(dialog, ImportMode() ? kTransferImport : kTransferExport,
                      ImportMode() ? u"Import..." : u"Export...");
      return TRUE;
    case WM_CLOSE:
      // Closing from the caption stops the workers without asking.
      StopWorkers();
      EndDialog(dialog, 16);
      return TRUE;
    case WM_DESTROY: End(); return FALSE;
    default: return FALSE;
  }
}
