// The reader window's tests reach the toolkit's text field through these
// functions (as field_probe.h explains, no test file includes both the
// field's header and the engine's formatter).
#pragma once

#include <cstdint>
#include <string>

#include "platform/types.h"

// Taps the left half of the char at `offset` of a text field, as the pen
// would (down and up through the platform); false when the char is not
// shown.
bool ProbeTapFieldChar(HWND field, uint32_t offset);
// The client point in the left half of that char; false when not shown.
bool ProbeFieldCharPoint(HWND field, uint32_t offset, POINT* at);
// Holds the pen there for the field's hold time (on the virtual clock).
bool ProbeHoldFieldChar(HWND field, uint32_t offset);
// The field's selection; both 0 without one.
void ProbeFieldSelection(HWND field, uint32_t* start, uint32_t* end);
// The first unit the field shows and the last of its last full line.
uint32_t ProbeFieldTop(HWND field);
uint32_t ProbeFieldLastVisible(HWND field);
// The field's font size.
uint16_t ProbeFieldFontSize(HWND field);
// A tap-and-hold button's letters (up to three) and the colour of their box.
std::string ProbeTapholdLabel(HWND button, uint32_t* color);
// Its image index (-1 none).
int ProbeTapholdImage(HWND button);
// The field's whole text.
std::u16string ProbeFieldText(HWND field);
