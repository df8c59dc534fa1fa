#include "flashui/transfer_state.h"

#include "platform/msgbox.h"
#include "platform/threads.h"

TransferStateRecord TransferState;
std::atomic<HWND> BatchDialogWindow{nullptr};
uint8_t BatchCardsChanged = 0;

bool IsTransferWorkerAlive(const TransferWorker& worker) {
  DWORD code = 0;
  return worker.thread && GetExitCodeThread(worker.thread, &code) && code == STILL_ACTIVE;
}

bool BatchCommandRunning() { return IsTransferWorkerAlive(TransferState.batchWorker); }

void ShowBatchBusyMessage(HWND owner) {
  MessageBoxW(owner, u"Cannot execute a command until the previous command finishes.", u"SorviFlash",
              MB_OK | MB_ICONERROR | MB_SETFOREGROUND | MB_TOPMOST);
}
