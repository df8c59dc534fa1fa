// The main window's dispatch, on top of its features: every notification of
// its children, the lookup session's notices, the tool buttons' hold menus
// and the tap-and-hold gestures on the characters of text fields (also the
// flashcard test's and the reader's fields). Each handler decides here and
// acts through the modules below. UI thread only.
#pragma once

#include <cstdint>

#include "platform/types.h"

struct NMHDR;
struct FieldNotify;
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

// ---- Gestures on text fields ----
// The field's pen notification (0x8302) of the main definition (1030), the
// flashcard test's answer (1105), the reader's page (1225) or the reader
// dialog's field (1846); other ids are ignored.
void HandleTextTapHold(const FieldNotify* notify);
// The word menu at the pen point: "Copy", "Copy to Input" (when allowed),
// "Magnify", and with permission "Char Info" and "Popup Defn" (ids
// 40100-40104); the choice acts on `field`. With hideMenuBars the owning
// full-screen window leaves full screen while a sheet is shown.
void ShowWordMenu(const FieldNotify* notify, bool allowCopyToInput, bool allowCharInfo, bool hideMenuBars, HWND field,
                  HWND owner, HWND fullScreenWindow);
// Whether the flashcard test's field may open sheets (the session is over).
// Null: always. Filled by the flashcard test window: with AppSeams
// (app/app_seams.h) the one way this window reaches the flashcard screens.
extern bool (*TestFieldSheetsAllowed)();
