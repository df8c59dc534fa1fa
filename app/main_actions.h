// The main screen's actions, in one table. Menus, tool buttons, keys, hold
// menus and list taps all end in one action number run by ExecuteAction;
// the numbers are stored in the user's key and tool-bar lists, so they are
// a stable vocabulary (1-40, app/app_actions.h; 15, 31, 32 and 37 do
// nothing). Each action has
// one row: what it runs, its tool images, the navigation state its image
// follows, its hold menu and its menu item. Actions that open a screen
// built on its own go through that screen's entry in AppSeams
// (app/app_seams.h) and do nothing while it is unset. UI thread only.
#pragma once

#include <cstdint>

#include "app/app_actions.h"
#include "app/tool_buttons.h"
#include "platform/menu.h"
#include "platform/types.h"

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

// The button bound to action 2 shows the current dictionary's three-letter
// name (navigation state 3) in its colours.
void RefreshDictButtonLabel();

// ---- Hold menus ----
// Appends the action's hold menu (app/tool_buttons.h) to `items->menu`;
// nothing for an action without one.
void BuildActionHoldMenu(int action, HoldMenuItems* items);
