// The main screen's action numbers: the vocabulary the user's key and
// tool-bar lists store (so the numbers never change), by which every screen
// names what it asks of the main window (AppMainSeams.runAction,
// app/app_seams.h). What each action runs is the main window's table
// (app/main_actions.h).
#pragma once

inline constexpr int kFirstAction = 1;
inline constexpr int kLastAction = 40;

// Every action by its number.
enum : int {
  kActionSwitchLanguage = 1,
  kActionSwitchDictionary = 2,
  kActionToggleList = 3,
  kActionBack = 4,
  kActionForward = 5,
  kActionPreviousEntry = 6,
  kActionNextEntry = 7,
  kActionCut = 8,
  kActionCopy = 9,
  kActionPaste = 10,
  kActionClear = 11,
  kActionSearchNow = 12,
  kActionPlayAudio = 13,
  kActionToggleCharset = 14,
  kActionUnused15 = 15,  // nothing, though a button bound to it has a hold menu
  kActionAddToFlashcards = 16,
  kActionOpenFlashcards = 17,
  kActionOpenReader = 18,
  kActionAddEditEntry = 19,
  kActionDeleteEntry = 20,
  kActionCopyToInput = 21,
  kActionSendToReader = 22,
  kActionPopupDefinition = 23,
  kActionMagnify = 24,
  kActionCharInfo = 25,
  kActionListPane = 26,         // the list pane's side
  kActionInputPane = 27,        // the input section's side
  kActionHandwritingPane = 28,  // the input section's side, as handwriting
  kActionRadicalPane = 29,      // ... as the radical page
  kActionKeyboardPane = 30,     // ... as the compact keyboard
  kActionUnused31 = 31,         // what menu item 12860 runs: nothing
  kActionUnused32 = 32,
  kActionPreferences = 33,
  kActionManageDicts = 34,
  kActionAbout = 35,
  kActionQuit = 36,
  kActionUnused37 = 37,
  kActionFullText = 38,  // the full-text prefix on or off
  kActionBackspace = 39,
  kActionFullScreen = 40,
};
