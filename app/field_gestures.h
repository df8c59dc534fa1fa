// The gestures on the characters of text fields the screens share: the main
// definition, the flashcard test's answer, the reader's page and the reader
// dialog's field. A tap or hold decided by text_gesture, the word menu, and
// the selection pieces they act with (magnify, character information, the
// pop-up definition). The main window is reached through the shell: its
// Copy to Input through AppMainSeams.runAction, its definition and window
// through AppMainWindow (app/app_seams.h), its current entry's headword
// through the AppContext's lookup session; the flashcard test's answer
// asks AppSeams.testFieldSheetsAllowed whether it may open sheets. UI
// thread only.
#pragma once

#include "platform/types.h"

struct FieldNotify;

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

// ---- Pieces the gestures and the main window's actions share ----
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
