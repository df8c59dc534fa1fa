#include "flashui/batch_commands.h"

#include <iterator>

#include "engine/string_utils.h"
#include "flash/profile_settings.h"
#include "flashui/card_screens_state.h"
#include "flashui/export_dialog.h"
#include "flashui/flash_fillers.h"
#include "flashui/query_rows.h"
#include "flashui/store_failure.h"
#include "flashui/transfer_rules.h"
#include "flashui/transfer_state.h"
#include "flashui/transfer_workers.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/msgbox.h"
#include "platform/paint.h"
#include "platform/window.h"
#include "toolkit/app_context.h"
#include "toolkit/ui_dialog.h"

namespace {

constexpr UINT kConfirmBox = MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2 | MB_TOPMOST;
constexpr UINT kRefusalBox = MB_OK | MB_ICONERROR | MB_SETFOREGROUND | MB_TOPMOST;
// The category choices of 3904: the categories alone.
constexpr int32_t kBatchCategoryChoices = 1;
// The amount is read as at most this many characters.
constexpr int kAmountUnits = 20;

// What the dialog was opened over: the Manage window (searched again on
// Done) and its search result.
struct BatchDialogRecord {
  HWND owner;
  const ChunkedArray* results;
};
BatchDialogRecord Batch{};

bool Confirm(HWND dialog, const char16_t* text, const char16_t* caption) {
  return MessageBoxW(dialog, text, caption, kConfirmBox) == IDYES;
}

void ShowUnitFor(HWND dialog, int32_t choice) {
  const bool unit = ScoreChoiceHasUnit(choice);
  ShowDlgItem(dialog, kBatchUnit, unit);
  ShowDlgItem(dialog, kBatchPointsLabel, !unit);
}

void Start(HWND dialog, HWND owner, const ChunkedArray* results) {
  InitFullScreenDialog(dialog);
  Batch = BatchDialogRecord{owner, results};
  FillComboFromOptionTable(dialog, kBatchScope, kBatchScopeResults, kBatchScopeTable, std::size(kBatchScopeTable), 0);
  // No category and no dictionary chosen until the user picks one.
  FillCategoryCombo(GetDlgItem(dialog, kBatchCategory), kBatchCategoryChoices, -1, -1);
  SendDlgItemMessageW(dialog, kBatchCategory, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
  FillDictionaryCombo(GetDlgItem(dialog, kBatchDictionary), kNoDictionaryItem, kDictComboRebuild);
  SendDlgItemMessageW(dialog, kBatchDictionary, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
  FillComboFromOptionTable(dialog, kBatchScoreOperation, 0, kScoreOperationTable, std::size(kScoreOperationTable), 0);
  FillComboFromOptionTable(dialog, kBatchUnit, 0, kScoreUnitTable, std::size(kScoreUnitTable), 0);
  FillComboFromOptionTable(dialog, kBatchPriority, 0, kPriorityCodeTable, std::size(kPriorityCodeTable), 0);
  ShowUnitFor(dialog, 0);
  SetDlgItemTextW(dialog, kBatchAmount, u"100");
  BatchCardsChanged = 0;
  // A command of an earlier opening may still run: its handle stays until
  // it has ended.
  if (!BatchCommandRunning()) JoinTransferWorker(&TransferState.batchWorker);
  BatchDialogWindow = dialog;
}

// The arguments of a command, read from the dialog: false when it has
// nothing to run with (no choice made, an amount out of range, no
// scorefile, or a profile's scorefile that could not be read, said here:
// taken for none, the command would act on another scorefile's rows).
struct BatchArguments {
  int32_t first, second, third;
};
bool ReadArguments(HWND dialog, int id, BatchArguments* a) {
  const int32_t scorefile = GetProfileScorefileId(AppStore());
  const bool scored =
      id == kBatchScore || id == kBatchResetDifficulty || id == kBatchResetStatistics || id == kBatchSetPriority;
  if (scored && scorefile == kFlashUnread) {
    SayStoreFailure(dialog, u"Sorry, the profile's scorefile could not be read.", u"Batch Commands",
                    MB_OK | MB_ICONERROR | MB_TOPMOST);
    return false;
  }
  switch (id) {
    case kBatchAdd:
    case kBatchRemove:
      a->first = SelectedItemData(dialog, kBatchCategory);
      return a->first >= 0;
    case kBatchRemap: a->first = SelectedItemData(dialog, kBatchDictionary); return a->first >= 0;
    case kBatchScore: {
      // The question box has just gone: show the dialog whole again.
      InvalidateRect(dialog, nullptr, TRUE);
      UpdateWindow(dialog);
      WCHAR text[kAmountUnits] = {};
      GetDlgItemTextW(dialog, kBatchAmount, text, kAmountUnits);
      const int32_t amount = WideToInt(text);
      if (!IsBatchAmountAccepted(amount)) return false;
      *a = {scorefile,
            BatchScoreCode(SelectedItemData(dialog, kBatchScoreOperation), SelectedItemData(dialog, kBatchUnit)),
            amount};
      return true;
    }
    case kBatchResetDifficulty:
    case kBatchResetStatistics: a->first = scorefile; return true;
    case kBatchSetPriority:
      *a = {scorefile, SelectedItemData(dialog, kBatchPriority), 0};
      return scorefile != -1 && a->second >= 0;
    default: return true;
  }
}

void RunCommand(HWND dialog, int id) {
  const BatchCommand* command = FindBatchCommand(id);
  if (!command) return;
  const bool allCards = GetBatchScope(dialog) == kBatchScopeAll;
  // The search result's scope without a result is no scope: "no list"
  // would mean every card.
  if (!allCards && !Batch.results) return;
  // A command of a category or a dictionary asks nothing until one is chosen.
  if ((id == kBatchAdd || id == kBatchRemove) && SelectedItemData(dialog, kBatchCategory) < 0) return;
  if (id == kBatchRemap) {
    const int32_t slot = SelectedItemData(dialog, kBatchDictionary);
    if (slot < 0) return;
    if (slot == static_cast<int32_t>(kNoDictionaryItem)) command = &RebuildCommand();
  }
  if (!Confirm(dialog, allCards ? command->allText : command->resultText, command->caption)) return;
  if (id == kBatchDeleteAll && !Confirm(dialog, DeleteAllSecondQuestion(allCards), command->caption)) return;
  BatchArguments a{};
  if (!ReadArguments(dialog, id, &a)) return;
  if (!StartBatchCommand(dialog, static_cast<uint32_t>(id), allCards ? nullptr : Batch.results, a.first, a.second,
                         a.third))
    return;
  if (command->changesCards) BatchCardsChanged = 1;
}

void Done(HWND dialog) {
  if (BatchCommandRunning()) {
    MessageBoxW(dialog, u"Cannot exit until the current command finishes processing.", u"SorviFlash", kRefusalBox);
    return;
  }
  if (BatchCardsChanged && Batch.owner) SendMessageW(Batch.owner, RunCardSearchMessage, 0, 0);
  EndDialog(dialog, 1);
}

void OnCommand(HWND dialog, int id, int code) {
  if (code == CBN_CLOSEUP || code == CBN_SELCHANGE) {
    if (id == kBatchScoreOperation) ShowUnitFor(dialog, SelectedItemData(dialog, kBatchScoreOperation));
    return;
  }
  if (code != BN_CLICKED) return;
  if (id == IDOK) Done(dialog);
  else if (id == kBatchExport)
    OpenExportDialog(dialog);
  else
    RunCommand(dialog, id);
}

}  // namespace

int32_t GetBatchScope(HWND dialog) { return SelectedItemData(dialog, kBatchScope) & 0xFF; }

INT_PTR ShowBatchCommands(HWND owner, ChunkedArray* results) {
  Batch = BatchDialogRecord{owner, results};
  return DialogBoxParamW(AppInstance, MAKEINTRESOURCEW(kBatchCommandsDialogId), owner, BatchCommandsDlgProc,
                         reinterpret_cast<LPARAM>(results));
}

INT_PTR BatchCommandsDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      Start(dialog, Batch.owner, reinterpret_cast<const ChunkedArray*>(lParam));
      return TRUE;
    case WM_COMMAND: OnCommand(dialog, LOWORD(wParam), HIWORD(wParam)); return TRUE;
    case WM_CLOSE: EndDialog(dialog, 16); return TRUE;
    case WM_DESTROY: {
      HWND self = dialog;
      BatchDialogWindow.compare_exchange_strong(self, nullptr);
      Batch = BatchDialogRecord{};
      return FALSE;
    }
    default: return FALSE;
  }
}
