#include "app/app_seams.h"

#include "app/popup_definition.h"

// Each screen sets its own entries as it lands.
void FillAppSeams(MainSeams* seams) {
  seams->showPopupDefinition = ShowPopupDefinition;
}
