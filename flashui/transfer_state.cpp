/*
 * Defines the shared transfer record and the batch dialog's globals, plus the small checks the
 * transfer screens run before acting: a combo's selected item data with a fallback, whether a
 * worker thread is still alive, and a refusal with the busy message while a batch command or
 * another holder's transaction keeps the store from changes.
 */
#include "flashui/transfer_state.h"

#include "engine/sql_db.h"
#include "flash/store.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/msgbox.h"
#include "platform/threads.h"
#include "platform/window.h"
#include "toolkit/app_context.h"

TransferStateRecord TransferState;
std::atomic<HWND> BatchDialogWindow{nullptr};
uint8_t BatchCardsChanged = 0;

uint32_t ComboChoice(HWND dialog, int comboId, uint32_t current) {
  HWND combo = GetDlgItem(dialog, comboId);
  // A missing combo and a combo with no selection both fall back to current.
  const auto at = combo ? SendMessageW(combo, CB_GETCURSEL, 0, 0) : CB_ERR;
  return at == CB_ERR ? current : static_cast<uint32_t>(SendMessageW(combo, CB_GETITEMDATA, at, 0));
}

bool IsTransferWorkerAlive(const TransferWorker& worker) {
  DWORD code = 0;
  return worker.thread && GetExitCodeThread(worker.thread, &code) && code == STILL_ACTIVE;
}

bool BatchCommandRunning() { return IsTransferWorkerAlive(TransferState.batchWorker); }

void ShowBatchBusyMessage(HWND owner) {
  MessageBoxW(owner, u"Cannot execute a command until the previous command finishes.", u"SorviFlash",
              MB_OK | MB_ICONERROR | MB_SETFOREGROUND | MB_TOPMOST);
}

bool RefuseStoreChange(HWND owner) {
  const FlashcardStore* store = AppStore();
  const bool busy = BatchCommandRunning() || (store && SqlTransactionOwnedElsewhere(store->database));
  if (busy) ShowBatchBusyMessage(owner);
  return busy;
}
