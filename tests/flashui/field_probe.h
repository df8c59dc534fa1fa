// The flashcard tests reach the toolkit's text field through these
// functions: the field's header and the dictionary fixtures' markup name
// some constants alike, so no test file includes both (tests/app does the
// same).
#pragma once

#include <cstdint>
#include <string>

#include "platform/types.h"

// The field's link notification (0x8303) with `text`, sent to its parent as
// the field sends it.
void ProbeFieldLink(HWND field, const std::u16string& text);
// Selects start..end and sends the parent the field's pen notification of
// a held pen (0x8302), as the field does.
void ProbeFieldHold(HWND field, uint32_t start, uint32_t end);
// The first visible line of the field: its height and the text rectangle's
// height, for the layout checks (0 when the field has no line).
struct ProbeFieldLines {
  int lineHeight;
  int textHeight;
  int lineCount;
  int fontSize;
};
ProbeFieldLines ProbeFieldLineInfo(HWND field);
// The field's page-down and page-up messages' numbers.
UINT ProbeFieldPageDownMessage();
// The first line the field shows.
int ProbeFieldTopLine(HWND field);
