#include "flashui/flash_seams.h"

// Each flashcard screen sets its own entries as it lands.
void FillFlashcardSeams(MainSeams* seams) {
  (void)seams;
}
