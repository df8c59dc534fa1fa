// The flashcard screens' table of screens: the entries by which a
// flashcard screen opens one that sits above it in this folder, one
// function pointer each, each saying who fills it. All are filled by
// FillFlashcardSeams (flash_seams), and a caller calls an entry only when
// it is set: while it is null the event or button that reaches it does
// nothing, so a screen runs and is tested without the one above it. The
// screens the hub's buttons open are the hub's own table (HubScreens,
// flash_hub.h); the application's screens the flashcard screens fill are
// in the shell's (app/app_seams.h). UI thread only.
#pragma once

#include <cstdint>

#include "platform/types.h"

struct ChunkedArray;

struct FlashScreenSeams {
  // The hub shown modally over the main window once a session opened from
  // it ends unsaved (the test window's end). Filled by the hub.
  void (*showHubOverMainWindow)(HWND mainWindow);
  // The card information sheet of a card, modal over `owner` (the test
  // window's card information); its result flags (bit 0: the card
  // changed). Null: no change. Filled by Card Info.
  uint32_t (*showCardInfoSheet)(HWND owner, int32_t card);
  // The batch commands over Manage Flashcards' result list ("Batch").
  // Filled by Batch Commands.
  void (*openBatchCommands)(HWND owner, ChunkedArray* results);
  // The category picker of Card Info's "Edit Cats": the ids in `*ids`
  // (count `*count`, a LocalAlloc block) are the card's categories in, the
  // chosen ones out. False leaves them unchanged. Filled by the category
  // picker.
  bool (*pickCardCategories)(HWND owner, int32_t** ids, int32_t* count);
};

// All null at start.
extern FlashScreenSeams FlashScreens;
