/*
 * Connects the flashcard modules to three tables: the shell's MainSeams passed in, the flashcard
 * screens' FlashScreens, and the hub's HubScreens. Most entries are the modules' own functions. A
 * few go through local wrappers that give a function the void signature its table entry needs.
 */
#include "flashui/flash_seams.h"

#include "flashui/advanced_settings.h"
#include "flashui/batch_commands.h"
#include "flashui/card_info.h"
#include "flashui/card_statistics.h"
#include "flashui/category_picker.h"
#include "flashui/dict_transfer.h"
#include "flashui/export_dialog.h"
#include "flashui/flash_fillers.h"
#include "flashui/flash_hub.h"
#include "flashui/flash_screens.h"
#include "flashui/import_dialog.h"
#include "flashui/manage_cards.h"
#include "flashui/manage_categories.h"
#include "flashui/organize_cards.h"
#include "flashui/profile_dialogs.h"
#include "flashui/test_session_end.h"
#include "flashui/test_window.h"
#include "flashui/test_window_state.h"
#include "flashui/transfer_workers.h"

namespace {

// The hub's buttons open these screens and take no answer from them.
void ShowManageFlashcards(HWND owner) { OpenManageFlashcards(owner); }
void ShowCategoryStatistics(HWND owner) { OpenCategoryStatistics(owner); }
// The dialog's end value (1 OK, 16 closed, or the finished-import result) is dropped here, because
// the hub's entry returns nothing.
void ShowImport(HWND owner) { OpenImportDialog(owner); }
void ShowExport(HWND owner) { OpenExportDialog(owner); }
void ShowBatch(HWND owner, ChunkedArray* results) { ShowBatchCommands(owner, results); }
void ShowAdvancedSettings(HWND owner) { OpenAdvancedSettingsSheet(owner); }

}  // namespace

void FillFlashcardSeams(MainSeams* seams) {
  // A null shell table also returns before the hub's and screens' entries are set, so none of the
  // three tables is filled.
  if (!seams) return;
  seams->appendCategoryMenuItems = AppendCategorySeamItems;
  seams->testFieldSheetsAllowed = TestWindowSheetsAllowed;
  seams->openFlashcards = OpenFlashcardsFromMain;
  FlashScreens.showHubOverMainWindow = ShowFlashHubOverMain;
  HubScreens.manageProfiles = ShowProfilesDialog;
  HubScreens.manageFlashcards = ShowManageFlashcards;
  HubScreens.statistics = ShowCategoryStatistics;
  HubScreens.manageCategories = ShowManageCategories;
  HubScreens.organizeFlashcards = ShowOrganizeFlashcards;
  HubScreens.advancedSettings = ShowAdvancedSettings;
  FlashScreens.showCardInfoSheet = ShowCardInfoForCard;
  HubScreens.importCards = ShowImport;
  HubScreens.exportCards = ShowExport;
  FlashScreens.openBatchCommands = ShowBatch;
  seams->openUserDictTransfer = OpenUserDictTransfer;
  seams->stopFlashcardWorkers = StopFlashcardWorkers;
  seams->endTestSessionForClose = EndTestSessionForClose;
  FlashScreens.pickCardCategories = PickCategoryIds;
}
