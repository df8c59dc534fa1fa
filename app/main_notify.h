// The main window's dispatch, on top of its features: every notification of
// its children, the lookup session's notices and the tool buttons' hold
// menus; the definition's gestures go to the shared ones
// (app/field_gestures.h). Each handler decides here and acts through the
// modules below. UI thread only.
#pragma once

#include <cstdint>

#include "platform/types.h"

struct NMHDR;
struct LookupUpdateRecord;

// The lookup session's callback (registered at start-up): applies what the
// record says changed to the list, the definition, the tool bar and the
// toasts. Always 0.
int OnEngineUpdate(void* context, const LookupUpdateRecord* update);

// The current entry formatted again into the definition field, with the
// search highlight when it shows: after a change of the settings that
// decide how an entry looks (tone colours, pinyin form), which a repeated
// search of the same query does not show.
void RedisplayCurrentEntry();

// Every WM_NOTIFY of the main window's children. Always 1.
// The header leads the control's own record (toolkit/control_frame.h,
// toolkit/control_field.h).
LRESULT HandleMainNotify(HWND window, const NMHDR* notify);

// The hold menu of a tool button (1004-1029 by their action, or 1034):
// tracked at the button's rectangle; the choice runs the action.
void ShowToolButtonMenu(HWND window, HWND button, int id);
