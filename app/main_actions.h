// The main screen's actions, in one table. Menus, tool buttons, keys, hold
// menus and list taps all end in one action number run by ExecuteAction;
// the numbers are stored in the user's key and tool-bar lists, so they are
// a stable vocabulary (1-40; 15, 31, 32 and 37 do nothing). Each action has
// one row: what it runs, its tool images, the navigation state its image
// follows, its hold menu and its menu item. Actions that open a screen
// built on its own go through that screen's entry in AppSeams
// (app/app_seams.h) and do nothing while it is unset. UI thread only.
#pragma once

#include <cstdint>

#include "app/tool_buttons.h"
#include "platform/menu.h"
#include "platform/types.h"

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

// Actions 1-40; others do nothing. `argument` is -1 when the action has no
// choice, else the chosen index or a value the caller passes. Actions 26-30
// read it as a signed 16-bit side, so that -1 toggles or restores.
void ExecuteAction(int action, int argument);
// True for the numbers that run nothing: 15, 31, 32, 37 and those outside
// 1-40.
bool ActionDoesNothing(int action);

// The action and argument of a menu item; false for ids no menu has.
bool MenuCommandAction(UINT id, int* action, int* argument);

// WM_COMMAND and WM_SYSCOMMAND of the main window: the menu items, the
// keyboard layout buttons (1045-1047) and the stroke-count list (1043)
// closing its drop-down. Always 0.
LRESULT HandleMenuCommand(HWND window, WPARAM wParam, LPARAM lParam);

// ---- Images and navigation states ----
// The pure forms of the tool bar's two image tables: `latinIcons` is
// preference 170, `displayMode` preference 50 and `navState` the session's
// state for the action (only read for the actions that follow one).
int NavStateImageFor(int state, bool latinIcons);
int ActionImageFor(int action, bool latinIcons, bool displayMode, int navState);
// The navigation state (LookupGetNavState's `which`) an action's image
// follows; -1 when it has a fixed image.
int ActionNavState(int action);
// Whether a button bound to the action offers a hold menu. The
// switch-dictionary button's label offers its own (app/main_toolbar.h).
bool ActionHasHoldMenu(int action);

// ---- Hold menus ----
// Appends the action's hold menu (app/tool_buttons.h) to `items->menu`;
// nothing for an action without one.
void BuildActionHoldMenu(int action, HoldMenuItems* items);

// ---- Pieces the gestures share ----
// Shows the first Chinese character (U+3400..U+FAFF) of the field's
// selection and what follows it in the selection as a large toast over
// `owner`; without one, the whole selection, or for the main definition
// the current entry's headword. Nothing for an empty result.
void MagnifyFieldSelection(HWND field, HWND owner, bool mainDefinition);
// The first character in U+3400..U+FAFF of the field's selection, else (for
// the main definition) of the current entry's headword; 0 when none.
WCHAR FirstChineseOfSelection(HWND field, bool mainDefinition);
// The pop-up definition of the field's selection (tone marks as digits,
// format codes dropped, at most 64 characters) over `owner`; nothing
// without a selection or while the pop-up is not available.
void PopupFieldSelection(HWND field, HWND owner);
