// What the pop-up definition's tests ask of the toolkit's text fields,
// kept apart from the dictionary fixtures for the reason field_probe.h
// gives: the notices a field sends its parent, and where a character is
// drawn.
#pragma once

#include <cstdint>

#include "platform/types.h"
#include "platform/window.h"

// The field's parent gets, as the field would send them: a link tapped
// (0x8303, the link's text), an arrow key at the field's edge (0x8307), a
// character typed into a read-only field (0x8306), the pen held on the text
// (0x8302 with the hold flag) over start..end.
void ProbeNotifyLink(HWND field, WCHAR* text);
void ProbeNotifyArrowAtEdge(HWND field, bool up);
void ProbeNotifyChar(HWND field, WCHAR c);
void ProbeNotifyHold(HWND field, uint32_t start, uint32_t end);
// A screen point in the left half of the character at `offset` (on a
// visible line), where a tap or a hold meets that character.
POINT ProbeCharScreenPoint(HWND field, uint32_t offset);
