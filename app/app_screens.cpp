#include "app/app_screens.h"

#include "app/about_box.h"
#include "app/char_info_sheet.h"
#include "app/entry_editor.h"
#include "app/input_sheet.h"
#include "app/manage_dicts.h"
#include "app/popup_definition.h"
#include "app/preferences_panel.h"
#include "app/reader_start_dialog.h"
#include "app/reader_window.h"
#include "app/zuzezur_avizod.h"

namespace {

void RunAddEditEntryDialog(HWND owner) { OpenAddEditEntryDialog(owner); }

}  // namespace

// Each screen sets its own entries as it lands.
void FillAppSeams(MainSeams* seams) {
  seams->showPopupDefinition = ShowPopupDefinition;
  seams->openInputSheet = [](HWND owner, HWND target) { OpenInputSheet(owner, target); };
  seams->openAddEditEntryDialog = RunAddEditEntryDialog;
  seams->showCharInfo = ShowCharInfo;
  seams->openReaderStartDialog = OpenReaderStartDialog;
  seams->openReaderOnText = OpenReaderOnText;
  seams->openPreferences = OpenPreferences;
  seams->openManageDictionaries = OpenManageDictionaries;
  seams->openAboutDialog = OpenAboutDialog;
  seams->zuzezurAvizodLookup = [](int fromActivation) { return ZuzezurAvizodLookup(fromActivation, nullptr, nullptr); };
  seams->addTrayIcon = [](HWND) { AddZuzezurAvizodNotification(); };
  seams->removeTrayIcon = [](HWND) { RemoveZuzezurAvizodNotification(); };
}
