#include "flashui/flash_seams.h"

#include "app/main_notify.h"
#include "flashui/card_info.h"
#include "flashui/flash_fillers.h"
#include "flashui/test_window.h"
#include "flashui/test_window_state.h"

void FillFlashcardSeams(MainSeams* seams) {
  if (!seams) return;
  seams->appendCategoryMenuItems = AppendCategorySeamItems;
  TestFieldSheetsAllowed = TestWindowSheetsAllowed;
  ShowCardInfoSheet = ShowCardInfoForCard;
}
