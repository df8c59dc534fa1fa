#include "app/app_seams.h"

#include "app/char_info_sheet.h"
#include "app/entry_editor.h"
#include "app/input_sheet.h"
#include "app/popup_definition.h"

namespace {

void OpenInputSheetFor(HWND owner, HWND target) {
  InputTargetField = target;
  OpenInputSheet(owner);
}

void RunAddEditEntryDialog(HWND owner) { OpenAddEditEntryDialog(owner); }

}  // namespace

// Each screen sets its own entries as it lands.
void FillAppSeams(MainSeams* seams) {
  seams->showPopupDefinition = ShowPopupDefinition;
  seams->openInputSheet = OpenInputSheetFor;
  seams->openAddEditEntryDialog = RunAddEditEntryDialog;
  seams->showCharInfo = ShowCharInfo;
}
