// Fills the shell's table of screens (app_seams) with the screens the
// application itself builds. The program calls it once before WinMain;
// tests that want the real screens call it before their main window starts.
// The flashcard screens fill their own entries (flashui).
#pragma once

#include "app/app_seams.h"

void FillAppSeams(MainSeams* seams);
