// The transfer screens' worker threads and what they share: the import
// thread (a file fed to the import engine block by block), the export
// thread (the export engine writing into a file), the batch command thread
// (one batch operation over a card list), the callback through which the
// engines report progress and ask their questions, and the one way the UI
// thread stops a worker and waits for it.
//
// Each thread works on its own copy of what it was started with (the
// settings, the dictionary rows, the card list, the chosen categories), so
// a dialog that changes or frees its own meanwhile takes nothing from under
// it; it reports to the dialog that started it, whose window may be gone.
// A worker is stopped only by clearing its run flag: the import engine sees
// it at its next progress report and the thread between blocks, the export
// at its next block. Whoever then waits for it (StopTransferWorker) first
// ends the question the worker shows with its Stop answer and answers the
// worker's message boxes, and handles its own messages while it waits, so
// the worker always gets to its end.
#pragma once

#include <cstdint>

#include "flash/exchange_export_settings.h"
#include "flash/exchange_import_settings.h"
#include "platform/types.h"

struct ChunkedArray;
struct TransferWorker;

// The engines' callback (ImportTransferCallback): kind 0 writes the
// progress ("Wait", then the count) into the reporting dialog's progress
// line and, for an import whose run flag was cleared, cancels; kinds 1-3
// ask the questions of transfer_questions.h over the reporting dialog.
// The platform's idle timer is reset on every call.
uint32_t DialogTransferCallback(uint32_t kind, const void* argument, const void* list, uint32_t count,
                                uint32_t defaultIndex, void* data);

// ---- Import ----
// Starts ImportThread on a copy of the settings (their rows included),
// which reports to the import dialog, else the transfer dialog: kWorker…
// messages posted, progress into 4112 or 7527. False when the thread cannot
// be made (nothing started).
bool StartImportThread(const ImportSettingsRecord* settings);
DWORD ImportThread(LPVOID request);

// ---- Export ----
// Starts ExportThread on a copy of the settings, of the result list (scope
// 2) and of the chosen categories (scope 1); it reports to the export
// dialog, else the transfer dialog (kWorker… messages sent, progress into
// 4195 or 7527). False when the thread cannot be made.
bool StartExportThread(const ExportSettingsRecord* settings, const ChunkedArray* results, const int32_t* categories,
                       uint32_t categoryCount);
DWORD ExportThread(LPVOID request);
// The export's write callback: the bytes into the thread's file; 1 when the
// write fails or falls short, or the run flag was cleared (the export then
// ends at this block), else 0.
int WriteExportBlock(ExportSettingsRecord* settings, const uint8_t* bytes, uint32_t length);
// The export's progress: "count/total" (the count alone without a total).
void ShowExportProgress(ExportSettingsRecord* settings, uint32_t count, uint32_t total);

// ---- Batch commands ----
// The request a batch thread owns from its start to its end.
struct BatchCommandRequest {
  HWND dialog;  // Batch Commands, where "Done" goes
  ImportTransferCallback callback;
  uint32_t command;    // the button that started it
  ChunkedArray* list;  // the thread's copy of the cards, null: every card
  int32_t argument1;   // category, dictionary slot or scorefile
  int32_t argument2;   // score operation or priority code
  int32_t argument3;   // amount
};
// Starts BatchCommandThread for `command` over a copy of `cards`, or over
// every card when `cards` is null. While a command runs it shows
// "Cannot execute a command until the previous command finishes." over
// `owner` and starts nothing. False when nothing started.
bool StartBatchCommand(HWND owner, uint32_t command, const ChunkedArray* cards, int32_t argument1,
                       int32_t argument2, int32_t argument3);
DWORD BatchCommandThread(LPVOID request);

// ---- Ending ----
// Waits, handling this thread's messages, until the worker's thread has
// ended, then closes its handle. Nothing without a thread.
void JoinTransferWorker(TransferWorker* worker);
// Clears the run flag, ends the worker's question with its Stop answer and
// answers its message boxes (Yes, else OK), then joins it.
void StopTransferWorker(TransferWorker* worker);
// AppSeams.stopFlashcardWorkers: stops the import and the export and waits
// for the batch command, which cannot be stopped (its question, if it asks
// one, is answered Stop).
void StopFlashcardWorkers();
