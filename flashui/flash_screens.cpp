/*
 * Holds the one shared FlashScreens table; it is zero-initialized, so every entry stays unset
 * until FillFlashcardSeams assigns it.
 */
#include "flashui/flash_screens.h"

FlashScreenSeams FlashScreens = {};
