#include "app/app_seams.h"

#include "app/reader_start_dialog.h"
#include "app/reader_window.h"

// Each screen sets its own entries as it lands.
void FillAppSeams(MainSeams* seams) {
  seams->openReaderStartDialog = OpenReaderStartDialog;
  seams->openReaderOnText = OpenReaderOnText;
}
