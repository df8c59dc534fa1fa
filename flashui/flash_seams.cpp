#include "flashui/flash_seams.h"

#include "app/main_notify.h"
#include "flashui/flash_fillers.h"
#include "flashui/test_window.h"

void FillFlashcardSeams(MainSeams* seams) {
  if (!seams) return;
  seams->appendCategoryMenuItems = AppendCategorySeamItems;
  TestFieldSheetsAllowed = TestWindowSheetsAllowed;
}
