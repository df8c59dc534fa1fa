// Whether a change of one of the program's files failed because another
// program held the file: its handle gave up waiting for that program's lock
// (SqlLockedByOtherProgram). Such a failure is the user's to end, so a
// screen says it as the file in use by another program
// (HeldFileFailureText, toolkit/ui_notice.h) rather than as its own cause.
//
// Read right after the failed change: each change of a file starts afresh.
#pragma once

#include <cstdint>

#include "platform/types.h"

// The program's flashcard file (false without a store).
bool FlashcardFileHeldElsewhere();
// The program's flashcard file is damaged: SQLite has said so on its handle
// (SqlFileDamaged), by its check when the store opened it or a statement
// that met a damaged page since. False without a store.
bool FlashcardFileDamaged();
// The user dictionary of an engine slot; of an item of the engine's
// dictionary lists (false for anything but an open user dictionary).
bool UserDictHeldElsewhere(uint16_t slot);
bool UserDictItemHeldElsewhere(uint32_t list, uint32_t item);

// ReportCardAdded (toolkit/ui_notice.h) for every screen that adds a card,
// a failure of the flashcard file told as the file in use
// (kCardResultFileInUse) when another program held it.
int ReportCardResult(HWND parent, int code, int32_t category);
