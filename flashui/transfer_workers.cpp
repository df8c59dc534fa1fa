/*
 * Runs imports, exports and batch card commands on worker threads, and lets the UI thread wait for
 * them or stop them. Each Start function copies what the worker needs into a heap request that the
 * thread frees itself, joins any earlier thread of that kind, then launches with the run flag set.
 * The thread records itself in CurrentWorker, so DialogTransferCallback and TargetOf know which
 * dialog gets its progress and questions. Every worker tells its dialog how it ended before
 * clearing its run flag. The UI thread stops a worker by clearing that flag, setting stopping and
 * joining, which answers the worker's pending boxes while it waits.
 */
#include "flashui/transfer_workers.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>

#include "engine/search_results.h"
#include "engine/sql_db.h"
#include "flash/card_batch.h"
#include "flash/chunked_array.h"
#include "flash/exchange_export.h"
#include "flash/exchange_import.h"
#include "flash/store.h"
#include "flashui/transfer_questions.h"
#include "flashui/transfer_rules.h"
#include "flashui/transfer_state.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/engine_lock.h"
#include "platform/files.h"
#include "platform/heap.h"
#include "platform/msgbox.h"
#include "platform/paint.h"
#include "platform/system_info.h"
#include "platform/threads.h"
#include "platform/window.h"
#include "toolkit/app_context.h"
#include "toolkit/ui_notice.h"

namespace {

// The worker the calling thread is (null on the UI thread).
thread_local TransferWorker* CurrentWorker = nullptr;
// The progress of the import this thread runs.
thread_local ImportProgressSeen ImportProgress{};

// How long one round of a join waits before it answers the worker's
// windows again.
constexpr DWORD kJoinSliceMs = 20;
constexpr UINT kFailureBox = MB_OK | MB_ICONSTOP | MB_SETFOREGROUND | MB_TOPMOST;
// The import reads into this much: the carried bytes, then a read.
constexpr uint32_t kImportBlockBytes = kImportReadSize + kImportCarryMax;

// Workers read the application's pointers under the engine lock, which
// shutdown takes to clear the engine.
DictEngine* LockedEngine() {
  // The guard covers only the read of the application's pointer.
  EngineLockGuard lock;
  return AppEngine();
}
FlashcardStore* LockedStore() {
  EngineLockGuard lock;
  return AppStore();
}

// Where a worker reports: the window its questions go over and its
// progress line.
struct ReportTarget {
  HWND dialog;
  int progress;
};
// Batch workers always report to the batch dialog, even when none is open. The export worker
// prefers its own dialog; any other caller, including the UI thread where CurrentWorker is null,
// prefers the import dialog. Both fall back to the dictionary transfer dialog and its progress id,
// which may also be null.
ReportTarget TargetOf(const TransferWorker* worker) {
  if (worker == &TransferState.batchWorker) return {BatchDialogWindow.load(), kBatchStatus};
  if (worker == &TransferState.exportWorker) {
    if (HWND d = TransferState.exportDialog.load()) return {d, kExportProgress};
  } else if (HWND d = TransferState.importDialog.load()) {
    return {d, kImportProgress};
  }
  return {TransferState.transferDialog.load(), kTransferProgress};
}

void SetProgress(const ReportTarget& target, const std::u16string& text) {
  // With no dialog open the text is dropped, so a worker may report with no window to show it.
  if (target.dialog) SetDlgItemTextW(target.dialog, target.progress, text.c_str());
}

// A card list of width 1 with the cards of `cards`, in order; null when
// memory runs out.
ChunkedArray* CopyCardList(const ChunkedArray* cards) {
  const int32_t count = cards->count;
  // Sized for count/kBatchChunkCards + 2 chunks, room for a partial last chunk and one more; a
  // count equal to one chunk's size asks for 1 + 2 = 3.
  ChunkedArray* copy =
      CreateChunkedArray(1, static_cast<int32_t>(kBatchChunkCards), count / static_cast<int32_t>(kBatchChunkCards) + 2, 0);
  // The loop stops once copy is null, and a failed append frees the partial copy, so the caller
  // gets all the cards or nothing. The list passed in must not be null.
  for (int32_t i = 0; copy && i < count; ++i)
    if (AppendChunkedArray(copy, static_cast<uint32_t>(GetChunkedArrayItem(cards, i)), 0) != 0) {
      FreeChunkedArray(copy);
      copy = nullptr;
    }
  return copy;
}

// The worker starts: nobody waits for it yet, it runs.
bool Launch(TransferWorker* worker, LPTHREAD_START_ROUTINE start, void* request) {
  // Both flags are set before the thread exists, so the new thread never sees a stale stop from a
  // previous run.
  worker->stopping = 0;
  worker->running = 1;
  DWORD id = 0;
  worker->thread = CreateThread(nullptr, 0, start, request, 0, &id);
  worker->threadId = worker->thread ? id : 0;
  // Without a thread the run flag is put back and threadId stays 0; the request stays the caller's
  // to free.
  if (!worker->thread) worker->running = 0;
  return worker->thread != nullptr;
}

// Answers the message boxes the worker shows (Yes, else OK) and ends its
// question with the Stop answer.
void AnswerWorkerWindows(TransferWorker* worker) {
  struct Search {
    DWORD threadId;
    HWND question;
  } search{worker->threadId, worker->question.load()};
  // Only top-level windows owned by the worker's thread are touched, and its open question is left
  // to EndWorkerQuestion. Each other such window gets a click on Yes if it has that button, else
  // on OK.
  EnumWindows(
      [](HWND window, LPARAM param) -> BOOL {
        const auto* s = reinterpret_cast<const Search*>(param);
        if (window == s->question || GetWindowThreadProcessId(window, nullptr) != s->threadId) return TRUE;
        for (int id : {IDYES, IDOK})
          if (GetDlgItem(window, id)) {
            // Posted rather than sent, so the joining UI thread never blocks on the worker's
            // message loop.
            PostMessageW(window, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
            break;
          }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  EndWorkerQuestion(worker);
}

// ---- Import ----
struct ImportRequest {
  // The worker's own copies, so the import dialog may change its settings and rows while the
  // import runs.
  ImportSettingsRecord settings;
  ImportDictRow rows[kImportDictRowMax];
};

enum class ImportEnd { kDone, kStopped };

// The thread's end: the dialog hears of it before the run flag drops, so a
// dialog that sees the flag clear finds no message of this thread to come
// (and a join never waits for a worker that waits for the user).
DWORD EndImport(const ReportTarget& target, ImportEnd end, DWORD result) {
  TransferWorker* worker = &TransferState.importWorker;
  // Cleared first, so nothing reaches the finished import through the shared record after the
  // dialog learns of its end.
  TransferState.importContext = nullptr;
  // Done marks a finished import; a stopped or failed one leaves the progress line blank.
  SetProgress(target, end == ImportEnd::kDone ? u"Done" : u"");
  if (target.dialog)
    PostMessageW(target.dialog, end == ImportEnd::kDone ? kWorkerDoneMessage : kWorkerFailedMessage, 0, 0);
  worker->running = 0;
  return result;
}

void ReportImportFailure(const ReportTarget& target, const char16_t* text) {
  if (TransferState.importWorker.stopping) return;  // a closing dialog: nobody to tell
  MessageBoxW(target.dialog, text, u"Import Failed", kFailureBox);
}

// Feeds the open file to the import: true when it ended with the file's
// last block; false when it failed or was stopped (the import has been
// ended then), with *failure the engine's nonzero result when it failed.
bool FeedImport(FlashImport* import, HANDLE file, uint8_t* block, int* failure) {
  TransferWorker* worker = &TransferState.importWorker;
  // Bytes left at the front of block by the previous round, which the next read follows.
  uint32_t carried = 0;
  for (;;) {
    DWORD read = 0;
    // A read error ends the import with 1 and reports failure 1.
    if (!ReadFile(file, block + carried, kImportReadSize, &read, nullptr)) {
      EndFlashImport(import, 1);
      *failure = 1;
      return false;
    }
    const uint32_t given = carried + read;
    // The final flag goes to the engine with this block and ends the loop once that block is
    // taken.
    const bool final = IsFinalImportBlock(given);
    uint32_t length = given;
    // On entry length is the bytes available; the engine sets it to what it consumed.
    if (const int rc = ImportDataBlock(import, block, &length, final ? 1 : 0); rc != 0) {
      *failure = rc;
      return false;
    }
    if (final) return true;
    const int32_t carry = ImportCarry(given, length);
    if (carry < 0) {
      EndFlashImport(import, 1);
      *failure = 1;
      return false;
    }
    // The carry bytes right after the consumed part move to the front: with length 96 and carry 4,
    // bytes 96 to 99 become 0 to 3 and the next read lands at offset 4. A negative carry ends the
    // import as a failure instead.
    std::memmove(block, block + length, static_cast<size_t>(carry));
    carried = static_cast<uint32_t>(carry);
    // A stop is seen only between blocks; within a block, the progress callback answers 1 once the
    // run flag is clear.
    if (!worker->running) {
      // Stopped between blocks: this thread owns the open chunk.
      EndFlashImport(import, 1);
      return false;
    }
  }
}

DWORD RunImport(ImportRequest* request) {
  TransferWorker* worker = &TransferState.importWorker;
  ImportSettingsRecord& settings = request->settings;
  uint32_t stoppedAt = 0;
  // The thread-local progress starts over for each run, so throttling never carries over from an
  // earlier import.
  ImportProgress = {};
  // Questions and progress go through DialogTransferCallback; rows point into this request's copy,
  // and stoppedAt receives where the engine stopped, for the failure text.
  settings.run.callback = DialogTransferCallback;
  settings.run.data = nullptr;
  settings.run.rows = request->rows;
  settings.run.stoppedAt = &stoppedAt;
  TransferState.cancelled = 0;
  const ReportTarget target = TargetOf(worker);
  // Any format other than text or XML ends at once as done, without opening the file.
  if (settings.format != kImportFormatText && settings.format != kImportFormatXml)
    return EndImport(target, ImportEnd::kDone, 0);
  // Share mode 0 opens the file exclusively, so the open fails while another handle holds it.
  HANDLE file = CreateFileW(settings.filePath, GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    ReportImportFailure(target, u"Sorry, the file could not be opened.");
    return EndImport(target, ImportEnd::kStopped, 1);
  }
  auto* block = static_cast<uint8_t*>(LocalAlloc(LMEM_FIXED, kImportBlockBytes));
  // The engine pointer is read under the lock; no import is made without the block.
  FlashImport* import = block ? CreateFlashImport(LockedEngine(), &settings, kImportDefaultLineLimit) : nullptr;
  if (!import) {
    CloseHandle(file);
    if (block) LocalFree(block);
    // The generic message is skipped when the cancel flag was set during creation, such as by the
    // encoding question's answer 1.
    if (!TransferState.cancelled) ReportImportFailure(target, u"Unknown error.");
    return EndImport(target, ImportEnd::kStopped, 1);
  }
  // Published for the dialog while the import runs; EndImport clears it.
  TransferState.importContext = import;
  int failure = 0;
  const bool done = FeedImport(import, file, block, &failure);
  CloseHandle(file);
  LocalFree(block);
  if (done) return EndImport(target, ImportEnd::kDone, 0);
  // Reported only for a real failure: not after a stop, which clears the run flag, nor after a
  // cancel. A missing code page gets its own text, and other results get the text made from the
  // result, the format and the stop position.
  if (failure && worker->running && !TransferState.cancelled)
    ReportImportFailure(target, failure == kImportNoCodePage
                                    ? CodePageMissingText(settings.encoding, true).c_str()
                                    : ImportFailureText(failure, settings.format, stoppedAt).c_str());
  // Failed and stopped imports both exit with 0 here; only the open and create failures above exit
  // with 1.
  return EndImport(target, ImportEnd::kStopped, 0);
}

// ---- Export ----
struct ExportRequest {
  ExportSettingsRecord settings;
  HANDLE file;
  ChunkedArray* results;
  int32_t* categories;
};

void FreeExportRequest(ExportRequest* request) {
  FreeChunkedArray(request->results);
  if (request->categories) LocalFree(request->categories);
  LocalFree(request);
}

// ---- Batch ----
// The operation's result; *unchanged the cards it could not change.
int RunBatchOperation(FlashcardStore* store, const BatchCommandRequest* r, uint32_t* unchanged) {
  *unchanged = 0;
  // The request's command id selects a table entry; an unknown id or a missing store gives 1 with
  // no card touched.
  const BatchCommand* command = FindBatchCommand(static_cast<int>(r->command));
  if (!store || !command) return 1;
  const ChunkedArray* list = r->list;
  ImportTransferCallback cb = r->callback;
  switch (command->operation) {
    case BatchOperation::kAddToCategory:
      return AddCardListToCategory(store, list, r->argument1, cb, nullptr, unchanged);
    case BatchOperation::kRemoveFromCategory:
      return RemoveCardListFromCategory(store, list, r->argument1, cb, nullptr, unchanged);
    case BatchOperation::kRelink:
      return RelinkCardsToDictionary(store, list, static_cast<uint16_t>(r->argument1), cb, nullptr, unchanged);
    case BatchOperation::kScore:
      return ApplyBatchScoreOperation(store, list, r->argument1, r->argument2, r->argument3, cb, nullptr, unchanged);
    // Reset difficulty reuses the score operation with its own operation code and a fixed third
    // value of 100, taking only argument1 from the request.
    case BatchOperation::kResetDifficulty:
      return ApplyBatchScoreOperation(store, list, r->argument1, kBatchScoreResetDifficulty, 100, cb, nullptr,
                                      unchanged);
    case BatchOperation::kRemoveAllCategories:
      return RemoveCardListFromAllCategories(store, list, cb, nullptr, unchanged);
    case BatchOperation::kResetStatistics:
      return ResetCardScoresOfList(store, list, r->argument1, cb, nullptr, unchanged);
    case BatchOperation::kDeleteCards:
      return DeleteCards(store, list, cb, nullptr, unchanged);
    case BatchOperation::kCustomToUser:
      return ConvertCustomCardsToUserDict(store, list, cb, nullptr, unchanged);
    case BatchOperation::kSetPriority:
      return ApplyCardPriorityCodeToList(store, list, r->argument1, r->argument2, cb, nullptr, unchanged);
  }
  return 1;
}

}  // namespace

uint32_t DialogTransferCallback(uint32_t kind, const void* argument, const void* list, uint32_t count,
                                uint32_t defaultIndex, void* data) {
  (void)defaultIndex;  // the question always starts at the first entry
  (void)data;
  // Null on the UI thread; the worker that asks is known only through this thread-local.
  TransferWorker* worker = CurrentWorker;
  // Stored for the question dialogs, which read them from the shared record.
  TransferState.questionArgument = argument;
  TransferState.questionList = list;
  TransferState.questionCount = count;
  // Every call, progress or question, resets the system idle timer.
  SystemIdleTimerReset();
  const ReportTarget target = TargetOf(worker);
  uint32_t answer = 0;
  switch (kind) {
    case kImportAskProgress: {
      // Export and batch progress is shown on every call; only the import's is throttled.
      if (worker != &TransferState.importWorker) {
        SetProgress(target, TransferProgressText(count));
        return 0;
      }
      // Real time, not the platform's tick count, which tests may hold.
      const auto now = static_cast<uint64_t>(
          std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
              .count());
      // IsImportProgressShown decides from the last shown state, the count and the time; when it
      // shows, the record restarts from this count and time.
      if (IsImportProgressShown(ImportProgress, count, now)) {
        SetProgress(target, TransferProgressText(count));
        ImportProgress = {true, count, now, count};
      }
      ImportProgress.lastCount = count;
      // Answering 1 tells the import to stop, and the cancel flag keeps RunImport from reporting
      // the stop as a failure.
      if (!worker->running) {
        TransferState.cancelled = 1;
        return 1;
      }
      return 0;
    }
    case kImportAskAmbiguous: {
      // Without the word or the candidates the card is skipped rather than asked about.
      if (!argument || !list) return kAnswerSkipCard;
      const auto* entries = static_cast<const SearchResultList*>(list);
      answer = static_cast<uint32_t>(AskAmbiguousCard(worker, target.dialog, static_cast<const WCHAR*>(argument),
                                                      entries, entries->count));
      break;
    }
    case kImportAskDuplicate: {
      // A duplicate question without its record answers 0.
      if (!argument) return 0;
      const auto* question = static_cast<const ImportDuplicateQuestion*>(argument);
      answer = static_cast<uint32_t>(AskDuplicateCard(worker, target.dialog, question->imported, question->existing));
      break;
    }
    case kImportAskEncoding:
      // Without a sample the answer is 1, the same answer that sets the cancel flag when the user
      // gives it; here the flag is left alone.
      if (!argument) return 1;
      answer = static_cast<uint32_t>(AskEncodingCheck(worker, target.dialog, static_cast<const WCHAR*>(argument)));
      if (answer == 1) TransferState.cancelled = 1;
      break;
    default: return 0;
  }
  // After any question the import dialog is repainted, whichever worker asked; unknown kinds
  // returned earlier without it.
  if (HWND importDialog = TransferState.importDialog.load()) InvalidateRect(importDialog, nullptr, TRUE);
  return answer;
}

bool StartImportThread(const ImportSettingsRecord* settings) {
  auto* request = static_cast<ImportRequest*>(LocalAlloc(LPTR, sizeof(ImportRequest)));
  if (!request) return false;
  request->settings = *settings;
  // Rows are copied only when a row pointer is given, and at most kImportDictRowMax of them; the
  // count is rewritten to match, so a count above the limit copies just the limit.
  const uint32_t rows = settings->run.rows ? std::min(settings->dictRowCount, kImportDictRowMax) : 0u;
  for (uint32_t i = 0; i < rows; ++i) request->rows[i] = settings->run.rows[i];
  request->settings.dictRowCount = rows;
  TransferWorker* worker = &TransferState.importWorker;
  // Waits for any earlier import to end and closes its handle before Launch replaces it.
  JoinTransferWorker(worker);
  if (Launch(worker, ImportThread, request)) return true;
  // Freed here only when no thread started; otherwise ImportThread frees it.
  LocalFree(request);
  return false;
}

DWORD ImportThread(LPVOID param) {
  // Set first, so every callback on this thread reports to the import's dialog.
  CurrentWorker = &TransferState.importWorker;
  auto* request = static_cast<ImportRequest*>(param);
  const DWORD result = RunImport(request);
  LocalFree(request);
  return result;
}

bool StartExportThread(const ExportSettingsRecord* settings, const ChunkedArray* results, const int32_t* categories,
                       uint32_t categoryCount) {
  auto* request = static_cast<ExportRequest*>(LocalAlloc(LPTR, sizeof(ExportRequest)));
  if (!request) return false;
  request->settings = *settings;
  // Runtime fields from the caller are dropped; only the copies below and the thread's callbacks
  // fill them.
  request->settings.run = ExportRunTime{};
  bool copied = true;
  // Results and categories are copied so the caller's lists may change or go away during the
  // export; if either copy fails, no thread starts.
  if (results) {
    request->results = CopyCardList(results);
    copied = request->results != nullptr;
  }
  if (copied && categories && categoryCount) {
    request->categories = static_cast<int32_t*>(LocalAlloc(LMEM_FIXED, categoryCount * sizeof(int32_t)));
    if (request->categories) std::memcpy(request->categories, categories, categoryCount * sizeof(int32_t));
    copied = request->categories != nullptr;
  }
  request->settings.run.resultCards = request->results;
  request->settings.run.categoryIds = request->categories;
  // Without a category copy the count is 0, even when the caller gave one.
  request->settings.run.categoryCount = request->categories ? categoryCount : 0;
  TransferWorker* worker = &TransferState.exportWorker;
  JoinTransferWorker(worker);
  if (copied && Launch(worker, ExportThread, request)) return true;
  FreeExportRequest(request);
  return false;
}

DWORD ExportThread(LPVOID param) {
  TransferWorker* worker = &TransferState.exportWorker;
  CurrentWorker = worker;
  auto* request = static_cast<ExportRequest*>(param);
  ExportSettingsRecord& settings = request->settings;
  settings.run.write = WriteExportBlock;
  settings.run.progress = ShowExportProgress;
  // user carries the request, so WriteExportBlock can find the file this thread creates.
  settings.run.user = request;
  // Refused before the file is made: an existing file stays as it was.
  int result = CheckExportEncoding(LockedEngine(), &settings);
  if (result != 0) {
    if (!worker->stopping)
      MessageBoxW(TargetOf(worker).dialog, CodePageMissingText(settings.encoding, false).c_str(), u"Export Failed",
                  kFailureBox);
  } else {
    // Stays 1 when the file cannot be created; that failure shows no message box.
    result = 1;
    request->file = CreateFileW(settings.filePath, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (request->file != INVALID_HANDLE_VALUE) {
      result = ExportFlashcards(LockedEngine(), &settings);
      CloseHandle(request->file);
    }
  }
  const ReportTarget target = TargetOf(worker);
  // Sent, so the dialog has handled the outcome before the request is freed and the run flag
  // drops.
  if (target.dialog) SendMessageW(target.dialog, result != 0 ? kWorkerFailedMessage : kWorkerDoneMessage, 0, 0);
  FreeExportRequest(request);
  worker->running = 0;
  return static_cast<DWORD>(result);
}

int WriteExportBlock(ExportSettingsRecord* settings, const uint8_t* bytes, uint32_t length) {
  const auto* request = static_cast<const ExportRequest*>(settings->run.user);
  // A cleared run flag fails the write, which is how a stop reaches the export.
  if (!TransferState.exportWorker.running) return 1;
  DWORD written = 0;
  // A short write counts as a failure, the same as an error.
  if (!WriteFile(request->file, bytes, length, &written, nullptr) || written != length) return 1;
  return 0;
}

void ShowExportProgress(ExportSettingsRecord*, uint32_t count, uint32_t total) {
  SystemIdleTimerReset();
  // Export progress is shown on every call, with no throttling.
  SetProgress(TargetOf(&TransferState.exportWorker), ExportProgressText(count, total));
}

bool StartBatchCommand(HWND owner, uint32_t command, const ChunkedArray* cards, int32_t argument1,
                       int32_t argument2, int32_t argument3) {
  TransferWorker* worker = &TransferState.batchWorker;
  // A running command is refused with the busy message, never queued.
  if (IsTransferWorkerAlive(*worker)) {
    ShowBatchBusyMessage(owner);
    return false;
  }
  // A finished command's handle goes before the next one replaces it.
  JoinTransferWorker(worker);
  auto* request = static_cast<BatchCommandRequest*>(LocalAlloc(LPTR, sizeof(BatchCommandRequest)));
  if (!request) return false;
  *request = BatchCommandRequest{owner, DialogTransferCallback, command & 0xFFFFu, nullptr,
                                 argument1, argument2, argument3};
  // The command id keeps only its low 16 bits, so 0x12345 becomes 0x2345. Without cards the list
  // stays null; a failed copy frees the request.
  if (cards && !(request->list = CopyCardList(cards))) {
    LocalFree(request);
    return false;
  }
  if (Launch(worker, BatchCommandThread, request)) return true;
  // The copied list is freed with the request when no thread starts.
  FreeChunkedArray(request->list);
  LocalFree(request);
  return false;
}

DWORD BatchCommandThread(LPVOID param) {
  TransferWorker* worker = &TransferState.batchWorker;
  CurrentWorker = worker;
  auto* request = static_cast<BatchCommandRequest*>(param);
  // "Done" only when every card took the change: a store that refused
  // writes says so, with the cards that kept their old state.
  uint32_t unchanged = 0;
  // The store pointer is read once under the engine lock and used for the whole command.
  FlashcardStore* store = LockedStore();
  const int result = RunBatchOperation(store, request, &unchanged);
  // Whether another program holds the database is checked after the run and passed to the failure
  // text.
  const bool held = store && SqlLockedByOtherProgram(store->database);
  // Looked up before the request is freed, since the id lives there; the caption titles the
  // failure box.
  const BatchCommand* command = FindBatchCommand(static_cast<int>(request->command));
  FreeChunkedArray(request->list);
  LocalFree(request);
  const std::u16string failure = BatchFailureText(result, unchanged, held);
  HWND dialog = BatchDialogWindow.load();
  // The status line says Done only for an empty failure text and is cleared otherwise.
  if (dialog) SetDlgItemTextW(dialog, kBatchStatus, failure.empty() ? u"Done" : u"");
  // No box is shown while someone waits to stop the command.
  if (!failure.empty() && !worker->stopping)
    MessageBoxW(dialog, failure.c_str(), command ? command->caption : u"Batch Commands", kFailureBox);
  worker->running = 0;
  // The exit code is always 0; the outcome goes only to the status line and the box.
  return 0;
}

void JoinTransferWorker(TransferWorker* worker) {
  if (!worker) return;
  for (;;) {
    // Re-read each round: a message handled during the wait may run another join that closes and
    // clears the handle.
    HANDLE thread = worker->thread;
    if (!thread) return;  // joined meanwhile
    // Any result but a timeout, a failed wait included, ends the loop; a thread that has already
    // ended is closed without touching its windows.
    if (WaitForSingleObject(thread, 0) != WAIT_TIMEOUT) break;
    // While stopping, each round answers the worker's boxes and question, so a worker blocked on
    // the user can reach its end.
    if (worker->stopping) AnswerWorkerWindows(worker);
    // The wait handles what the worker sends this thread meanwhile.
    if (WaitForSingleObject(thread, kJoinSliceMs) != WAIT_TIMEOUT) break;
  }
  // Closing and clearing the handle makes IsTransferWorkerAlive false and frees the slot for the
  // next Launch.
  if (worker->thread) CloseHandle(worker->thread);
  worker->thread = nullptr;
  worker->threadId = 0;
}

void StopTransferWorker(TransferWorker* worker) {
  if (!worker || !worker->thread) return;
  // The run flag goes first, so the worker's next check sees the stop; stopping makes joins answer
  // its questions and keeps it from showing failure boxes.
  worker->running = 0;
  worker->stopping = 1;
  JoinTransferWorker(worker);
}

void StopFlashcardWorkers() {
  // Each worker is joined fully before the next one is stopped.
  StopTransferWorker(&TransferState.importWorker);
  StopTransferWorker(&TransferState.exportWorker);
  // A batch command is not stopped by its flag: this waits for its end.
  StopTransferWorker(&TransferState.batchWorker);
}
