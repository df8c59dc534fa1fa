// Fills the flashcard entries of the shell's table of screens, and the
// flashcard screens' own tables (FlashScreens, flash_screens.h; HubScreens,
// flash_hub.h). Whoever links the flashcard screens calls it once before
// the main window starts: the program, and the tests that want the real
// screens.
#pragma once

#include "app/app_seams.h"


void FillFlashcardSeams(MainSeams* seams);
