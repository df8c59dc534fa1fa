// The shell's two tables of upward calls, one function pointer an entry,
// each entry saying who fills it. A caller calls an entry only when it is
// set; while it is null the gesture, menu item or action that reaches it
// does nothing (no stand-in dialog is shown). UI thread only.
//
// The table of screens (AppSeams): the main screen's entries into screens
// built on their own, null until the module of that screen fills it at
// start-up. The main window reaches every screen it opens through here, so
// it runs and is tested without them. flashui, above app/, calls app/
// directly (save the test window's pop-up definition, reached here so
// that its tests run without the application's screens), and app/ reaches
// flashui only here.
//
// The main window's table (AppMainSeams): how the screens below the main
// window act on it, filled by the main window while it exists.
#pragma once

#include <cstdint>

#include "platform/menu.h"
#include "platform/types.h"

struct MainSeams {
  // The pop-up definition of `text` over `owner`: openInMain shows the
  // result in the main window, plainMode searches the text as it stands in
  // the dictionary `searchOption` (-1 the usual search). Filled by the
  // pop-up definition window.
  void (*showPopupDefinition)(HWND owner, const WCHAR* text, int openInMain, int plainMode, int32_t searchOption);
  // The character information sheet of one character, opened at `page`.
  // Filled by the character information sheet.
  void (*showCharInfo)(HWND owner, WCHAR character, int page);
  // The input sheet over `owner`, its text going to `target`. Filled by the
  // input sheet.
  void (*openInputSheet)(HWND owner, HWND target);
  // The modal Add/Edit Entry dialog. Filled by the entry editor.
  void (*openAddEditEntryDialog)(HWND owner);
  // The preferences dialog. Filled by the preferences dialog.
  void (*openPreferences)(HWND owner);
  // The Manage Dictionaries dialog and the About box. Filled by the
  // dictionary management screens.
  void (*openManageDictionaries)(HWND owner);
  void (*openAboutDialog)(HWND owner);
  // The reader on a text of `bytes` bytes (terminator included), and the
  // reader's start dialog. Filled by the reader.
  void (*openReaderOnText)(HWND owner, const WCHAR* text, uint32_t bytes);
  void (*openReaderStartDialog)(HWND owner);
  // The flashcard system. Filled by the flashcard screens.
  void (*openFlashcards)(HWND owner);
  // Appends "Uncategorized" and the flashcard categories to `menu` with ids
  // from `firstId`, the item of `category` checked, writing each item's
  // category into `values` (at most `maxValues` items); the number of
  // items. Categories that cannot be read are said over `owner` (the window
  // whose button was held), and no item is added. Filled by the flashcard
  // screens.
  int (*appendCategoryMenuItems)(HWND owner, HMENU menu, UINT firstId, int32_t category, int32_t* values,
                                 int maxValues);
  // The transfer dialog of one user dictionary, item `item` of the engine's
  // dictionary list `list`: mode 0 imports text into it, 1 exports its
  // entries as text. Modal over `owner`. Filled by the flashcard screens,
  // whose import and export threads it runs on.
  void (*openUserDictTransfer)(HWND owner, int list, int item, int mode);
  // Stops the flashcard screens' workers (import, export) and waits for
  // every one of them, a batch command included, to end: shutdown calls it
  // before the engine goes. Filled by the flashcard screens.
  void (*stopFlashcardWorkers)();
  // The program is about to close (GetProgramClosing, platform/message.h,
  // says how): settles the flashcard session that runs by its save setting
  // (saved, not saved, or asked when a person closes the program; with
  // nobody to ask it is saved), or as the learner already chose. Under a
  // box the end is only decided here, and runs once the boxes have unwound
  // (the close is taken again then) or with the session's window. 0 when
  // the program must stay open (the person cancelled). Filled by the
  // flashcard screens.
  int (*endTestSessionForClose)();
  // The system-wide lookup of the text selected in the program in front;
  // nonzero when it showed something. Filled by the system-wide lookup,
  // which also fills the tray icon's pair.
  int (*zuzezurAvizodLookup)(int fromActivation);
  void (*addTrayIcon)(HWND window);
  void (*removeTrayIcon)(HWND window);
  // Whether the flashcard test's answer field may open sheets (the session
  // is over); while null they always may. Filled by the flashcard screens.
  bool (*testFieldSheetsAllowed)();
};

// All null at start.
extern MainSeams AppSeams;

// The top-level screens whose controls the message loop re-routes keys to;
// each set by its screen while its window exists, null otherwise.
extern HWND AppMainWindow;
extern HWND AppTestWindow;
extern HWND AppReaderWindow;
extern HWND AppManageCardsWindow;

// The main window's entries for the screens below it: how a screen acts on
// the main window. Filled by the main window when it is made (MainWndProc)
// and emptied when it goes: null while there is no main window.
struct MainWindowSeams {
  // Runs the main window's action `action` (app/app_actions.h) with
  // `argument`, as its menu item would: the word menu's Copy to Input,
  // character information's "Go to word", the system-wide lookup over the
  // main window. Filled with the main window's action table.
  void (*runAction)(int action, int argument);
  // The main window's input section takes the engine's radical-table flag,
  // character list and the recogniser's candidates anew, after a sheet
  // rebuilt them (the input sheet). Filled with the main window's input
  // section.
  void (*retakeInput)();
};

// All null while there is no main window.
extern MainWindowSeams AppMainSeams;

// What other screens send the main window: its private messages and the
// control id of its input field, which a screen handing it a query fills.
inline constexpr UINT kMainPrefsChanged = 0x8305;     // relayout, save, re-render, search again
inline constexpr UINT kMainAvizodActivated = 0x8308;  // the next activation takes the clipboard
inline constexpr int kMainInputField = 1002;
