#include "app/app_seams.h"

// Each screen sets its own entries as it lands.
void FillAppSeams(MainSeams* seams) {
  (void)seams;
}
