// The selection of a text field (toolkit/control_field.h) as the screens
// that act on it read it: the main window, the pop-up definition and the
// reader. UI thread only.
#pragma once

#include <cstdint>

#include "platform/types.h"

// The field's selection clamped to its text; false when it is empty or the
// window is no field.
bool FieldSelection(HWND field, uint32_t* start, uint32_t* end);
// The field's selection as the text it shows, as Copy puts it on the
// clipboard: without the style codes (U+EAB0-U+EAFF) and the payload units
// of those that carry one, which would pass for CJK characters. Cut to
// `size` - 1 units and terminated; its length.
uint32_t GetFieldSelectionText(HWND field, WCHAR* buffer, uint32_t size);
