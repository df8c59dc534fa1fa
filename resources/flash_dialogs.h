// The dialog templates of the flashcard screens, registered by
// RegisterSorviResources.
#pragma once

// The test window: caption "Sorvi Flashcards", 160 x 112 dialog units, no
// controls (the window makes its own).
inline constexpr int kFlashTestDialogId = 3600;

void RegisterFlashcardDialogs();
