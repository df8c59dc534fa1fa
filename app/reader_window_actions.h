// The reader's buttons in one table: the tool buttons of the reader window
// (1215-1227) and of its popup (1841-1851), each row naming what a tap runs,
// its tool image and its hold menu. A tap, a hold's choice and the keys
// that stand for a button all end in RunReaderCommand. UI thread only.
#pragma once

#include <cstdint>

#include "platform/types.h"

// What a button runs: the document's word commands 5-14 by their numbers
// (ReaderWordCommandId), and the reader's own.
enum ReaderCommand : int {
  kReaderCommandNone = 0,
  kReaderCommandPlay = 100,  // the current entry's pronunciation
  kReaderCommandNewBookmark,
  kReaderCommandClose,  // the reader window closes (its OK)
};

enum ReaderHoldMenu : int {
  kReaderHoldNone = 0,
  kReaderHoldCategories,  // the flashcard categories; the choice files the card there
  kReaderHoldBookmarks,   // the bookmarks and "Manage..."
};

struct ReaderButtonRow {
  int windowId;  // the reader window's button; 0 none
  int popupId;   // the popup's; 0 none
  int command;
  int image;  // tool image; -1: the current dictionary's label instead
  ReaderHoldMenu hold;
};

// The row of a button of either window; null for other ids.
const ReaderButtonRow* ReaderButtonOf(int id);
// Runs a command on the reader's document: `argument` is the category of
// the card commands (-1 the default one). Nothing without a document.
void RunReaderCommand(int command, int32_t argument);
// A button's tap.
void RunReaderButton(int id);
// A button's hold: its menu at the button's rectangle, owned by `owner`;
// the choice runs. Nothing for a button without a hold menu, or a menu
// without items.
void ShowReaderHoldMenu(HWND owner, HWND button, int id);
// Every button of the table on `parent` (the reader window or the popup)
// gets its image and hold flag; the dictionary button its label.
void SetReaderButtonImages(HWND parent);
// The dictionary buttons (1215, 1847) show the current entry's dictionary.
void RefreshReaderDictButtons();
// The current entry's clips played (what played before is stopped); a
// lookup error is shown over `owner`.
void PlayReaderAudio(HWND owner);
