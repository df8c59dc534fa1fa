// The transfer screens' state, at the bottom of their modules: the control
// ids of Import (4100), Dict Order (4120), Export (4180), the dictionary
// transfer (7520), the three questions (6500, 6520, 6540) and Batch
// Commands (3900); the option tables their combos show; the messages a
// worker ends with; and the one record the dialogs, their workers and the
// callback share.
//
// Threads: each kind of worker (import, export, batch) runs one at a time.
// A worker's flags are atomics; everything else of the record has one
// writer at a time: the UI thread while no worker of that kind runs, the
// worker while it does. The UI thread stops a worker only by clearing its
// run flag and waiting for it (transfer_workers.h).
#pragma once

#include <atomic>
#include <cstdint>

#include "app/combo_fillers.h"
#include "flash/exchange_import_settings.h"
#include "platform/types.h"
#include "resources/transfer_dialogs.h"

struct FlashImport;

// A worker tells the dialog that started it how it ended (posted by the
// import, sent by the export).
inline constexpr UINT kWorkerDoneMessage = 0x830A;
inline constexpr UINT kWorkerFailedMessage = 0x830B;
// The import dialog's end value after a finished import (and the export's,
// the transfer's).
inline constexpr INT_PTR kTransferDoneResult = 0x830A;

// Import (4100).
enum : int {
  kImportLanguage = 4101,
  kImportChoose = 4103,
  kImportFileName = 4104,
  kImportEncoding = 4105,
  kImportMissing = 4106,
  kImportAmbiguous = 4107,
  kImportDuplicates = 4108,
  kImportDicts = 4109,
  kImportStart = 4110,
  kImportEncodingLabel = 4111,
  kImportProgress = 4112,
  kImportLanguageLabel = 4114,
  kImportUndo = 4115,
  kImportUnsafe = 4117,
};
// Dict Order (4120).
enum : int {
  kOrderStoreDefinitions = 4113,
  kOrderDefinitionSource = 4116,
  kOrderChosen = 4121,
  kOrderAvailable = 4122,
  kOrderAdd = 4123,
  kOrderRemove = 4124,
  kOrderUp = 4125,
  kOrderDown = 4126,
};
// Export (4180).
enum : int {
  kExportScopeCombo = 4181,
  kExportChoose = 4182,
  kExportFormatCombo = 4183,
  kExportLanguageLabel = 4184,
  kExportLanguageCombo = 4185,
  kExportEncodingLabel = 4186,
  kExportEncodingCombo = 4187,
  kExportCategoriesCheck = 4189,
  kExportStatisticsCheck = 4190,
  kExportCardDefnsCheck = 4191,
  kExportDictDefnsCheck = 4192,
  kExportRemapCheck = 4193,
  kExportStart = 4194,
  kExportProgress = 4195,
  kExportCharsetLabel = 4196,
  kExportCharsetCombo = 4197,
};
// The dictionary transfer (7520).
enum : int {
  kTransferImportTitle = 7521,
  kTransferExportTitle = 7522,
  kTransferEncoding = 7523,
  kTransferExit = 7524,
  kTransferImport = 7525,
  kTransferExport = 7526,
  kTransferProgress = 7527,
  kTransferUndo = 7528,
  kTransferUnsafe = 7529,
};
// Ambiguous Card (6500), Duplicate Card (6520), Encoding Check (6540).
enum : int {
  kAmbiguousCardText = 6501,
  kAmbiguousCardPrevious = 6502,
  kAmbiguousCardNext = 6503,
  kAmbiguousCardCounter = 6504,
  kAmbiguousCardDefinition = 6505,
  kAmbiguousCardDontAsk = 6506,
  kAmbiguousCardSkip = 6507,
  kAmbiguousCardSelect = 6508,
  kAmbiguousCardStop = 6509,
  kDuplicateCardImported = 6521,
  kDuplicateCardExisting = 6522,
  kDuplicateCardDontAsk = 6523,
  kDuplicateCardSkip = 6524,
  kDuplicateCardReplace = 6525,
  kDuplicateCardAllow = 6526,
  kDuplicateCardStop = 6527,
  kEncodingCheckSample = 6541,
  kEncodingCheckNo = 6542,
  kEncodingCheckYes = 6543,
};
// Batch Commands (3900).
enum : int {
  kBatchScope = 3901,
  kBatchAdd = 3902,
  kBatchRemove = 3903,
  kBatchCategory = 3904,
  kBatchRemap = 3905,
  kBatchDictionary = 3906,
  kBatchScore = 3908,
  kBatchScoreOperation = 3909,
  kBatchAmount = 3910,
  kBatchPointsLabel = 3911,
  kBatchUnit = 3912,
  kBatchResetDifficulty = 3913,
  kBatchRemoveAllCategories = 3914,
  kBatchResetStatistics = 3915,
  kBatchDeleteAll = 3916,
  kBatchExport = 3917,
  kBatchStatus = 3918,
  kBatchCustomToUser = 3919,
  kBatchSetPriority = 3920,
  kBatchPriority = 3921,
};

// ---- Option tables (name, value, flags) ----
inline constexpr OptionTable kFileFormatTable[] = {{"XML File", 49, 0}, {"Text File", 32, 0}};
inline constexpr OptionTable kLanguageTable[] = {{"Chinese-English", 0x1000, 0}, {"English-Chinese", 0, 0}};
// Flags: 1 offered without a search result, 2 with one.
inline constexpr OptionTable kExportScopeTable[] = {
    {"all cards", 0, 3}, {"cards in categories", 1, 3}, {"cards in results", 2, 2}};
inline constexpr uint32_t kScopeWithoutResults = 1, kScopeWithResults = 2;
inline constexpr OptionTable kCharsetTable[] = {{"Both", 0, 0}, {"Simp", 1, 0}, {"Trad", 2, 0}};
inline constexpr OptionTable kEncodingTable[] = {
    {"GB-2312", 1, 0}, {"Big5", 2, 0}, {"UTF-8", 3, 0}, {"UTF-16LE", 4, 0}, {"UTF-16BE", 5, 0}};
inline constexpr OptionTable kMissingTable[] = {{"Create Blank", 0, 0}, {"Skip", 1, 0}};
inline constexpr OptionTable kAmbiguousTable[] = {{"Use First", 0, 0}, {"Skip", 1, 0}, {"Prompt", 2, 0}};
inline constexpr OptionTable kDuplicateTable[] = {
    {"Skip", 0, 0}, {"Merge Categories", 1, 0}, {"Replace", 2, 0}, {"Allow", 3, 0}, {"Prompt", 4, 0}};
inline constexpr OptionTable kDefinitionSourceTable[] = {
    {"File Only", 0, 0}, {"Prefer File", 1, 0}, {"Prefer Dicts", 2, 0}, {"Dicts Only", 3, 0}};
inline constexpr OptionTable kBatchScopeTable[] = {{"all search results", 0, 0}, {"all cards", 1, 0}};
inline constexpr OptionTable kScoreOperationTable[] = {
    {"reset", 0, 0}, {"increase", 1, 0}, {"decrease", 2, 0}, {"rand increase", 3, 0}, {"rand decrease", 4, 0}};
inline constexpr OptionTable kScoreUnitTable[] = {{"pts", 0, 0}, {"%", 1, 0}};
inline constexpr OptionTable kPriorityCodeTable[] = {
    {"1 (very high)", 2, 0}, {"2 (high)", 1, 0},      {"3 (normal)", 0, 0},
    {"4 (low)", 3, 0},       {"5 (very low)", 4, 0},  {"force add pool", 5, 0},
    {"unset add pool", 7, 0}, {"force exclude", 6, 0}, {"unset exclude", 8, 0}};

// ---- The shared record ----
// One kind of worker. The handle is the UI thread's: it is closed only
// once the thread has ended (JoinTransferWorker), never while it runs.
struct TransferWorker {
  HANDLE thread;
  DWORD threadId;
  std::atomic<int> running;            // the run flag: cleared to stop the worker
  std::atomic<int> stopping;           // someone waits for it: questions answer Stop at once
  std::atomic<HWND> question;          // the question dialog open on the worker, or null
  std::atomic<INT_PTR> questionStop;   // that dialog's Stop answer
};

struct TransferStateRecord {
  std::atomic<HWND> importDialog;    // 4100 while open
  std::atomic<HWND> transferDialog;  // 7520 while open
  std::atomic<HWND> exportDialog;    // 4180 while open
  // The question being asked, for the question dialogs (worker only).
  const void* questionArgument;
  const void* questionList;
  uint32_t questionCount;
  int32_t entryIndex;  // the entry 6500 shows
  // The running import (the import worker's own), null when none.
  std::atomic<FlashImport*> importContext;
  // The user cancelled through a question or the progress.
  std::atomic<int> cancelled;
  TransferWorker importWorker, exportWorker, batchWorker;
  // The import dialog's settings and their dictionary rows (run.rows).
  ImportSettingsRecord importSettings;
  ImportDictRow importRows[kImportDictRowMax];
  uint8_t transferMode;  // 7520: 0 import, 1 export
};
extern TransferStateRecord TransferState;

// Batch Commands: the dialog while open (the owner of the batch worker's
// questions, where it writes "Done") and whether a command started since it
// opened changes what the search finds.
extern std::atomic<HWND> BatchDialogWindow;
extern uint8_t BatchCardsChanged;

// The item data of the combo's selection, or `current` when it has none.
uint32_t ComboChoice(HWND dialog, int comboId, uint32_t current);

// Whether the worker's thread is still running (false without one).
bool IsTransferWorkerAlive(const TransferWorker& worker);

// The flashcard store can take no write from the UI thread while a batch
// command runs (its chunk's transaction is open): true then.
bool BatchCommandRunning();
// "Cannot execute a command until the previous command finishes." over
// `owner`; every screen that refuses a store change for a running batch
// command shows it.
void ShowBatchBusyMessage(HWND owner);
