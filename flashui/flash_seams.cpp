#include "flashui/flash_seams.h"

#include "app/main_notify.h"
#include "flashui/flash_fillers.h"
#include "flashui/flash_hub.h"
#include "flashui/profile_dialogs.h"
#include "flashui/test_window.h"
#include "flashui/test_window_state.h"

void FillFlashcardSeams(MainSeams* seams) {
  if (!seams) return;
  seams->appendCategoryMenuItems = AppendCategorySeamItems;
  TestFieldSheetsAllowed = TestWindowSheetsAllowed;
  seams->openFlashcards = OpenFlashcardsFromMain;
  ShowHubOverMainWindow = ShowFlashHubOverMain;
  HubScreens.manageProfiles = ShowProfilesDialog;
}
