// The main window's tool bar of action buttons. UI thread only.
//
// Tool buttons 1004-1019 (first row) and 1020-1029 (second row) show the
// actions bound in preference arrays 2 and 3 (4 and 5 with the landscape
// button rows); only as many as the pane layout laid are refreshed. The
// switch-dictionary button shows the current dictionary's short name
// instead of an image.
#pragma once

#include <cstdint>

#include "platform/types.h"

struct LookupButtonInfo;

// The action bound to a tool button; 0 for other ids or none bound.
int ToolActionOfButton(int id);
// A tool button's tap: a bound action runs with `argument`; the input
// section's buttons 1034-1039 go to RunInputButton (app/main_input.h).
void RunToolButton(int id, int argument);
// Sends every laid tool button its image and hold flag, then the dictionary
// button's label.
void RefreshToolBar();
// Image index of an action's button (the session's navigation state for the
// actions that follow it); -1 for none and for unbound or unknown actions.
// The images come from the action table (app/main_actions.h) and the icon
// preferences.
int ActionImage(int action);
// Image index of a navigation state; 0 for states without one.
int NavStateImage(int state);
