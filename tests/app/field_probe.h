// The main window tests reach the toolkit's text field through these
// functions: the field's header and the engine's formatter (which the
// dictionary fixtures include) name some constants alike, so no test file
// includes both.
#pragma once

#include <cstdint>

#include "platform/types.h"

// Selects start..end in a SorviFieldClass field.
void ProbeSetSelection(HWND field, uint32_t start, uint32_t end);
// Whether the field has a selection that is not empty.
bool ProbeHasSelection(HWND field);

enum ProbeGesture : int {
  kProbeTap,             // a plain tap
  kProbeHold,            // the pen held
  kProbeDrag,            // a selection dragged
  kProbeTapInSelection,  // a tap inside the kept selection
  kProbeDoubleTap,       // the field chose a word
};
// Selects start..end, then sends the field's parent the pen notification
// (0x8302) of the gesture, as the field does.
void ProbeFieldPen(HWND field, uint32_t start, uint32_t end, ProbeGesture gesture);

// A read-only field with `id` and `text` as a child of `parent` (the shape
// of the reader's and the flashcard test's fields), 300 x 200.
HWND ProbeMakeField(HWND parent, int id, const WCHAR* text);
// The gesture handler called with the field's pen notification of the
// gesture on start..end (for fields whose window does not route it yet).
void ProbeTapHold(HWND field, uint32_t start, uint32_t end, ProbeGesture gesture);

// The field's caret, and its selection as start << 16 | end (0: none).
uint32_t ProbeCaret(HWND field);
void ProbeSetCaret(HWND field, uint32_t caret);
uint32_t ProbeSelection(HWND field);
// Whether the field takes typing (its answer to 0x819A).
bool ProbeIsEditable(HWND field);
// An editable, wrapping field as a child of `parent`, 200 x 100.
HWND ProbeMakeEditableField(HWND parent);
// The field's font slot and size; false for a window that is no field.
bool ProbeFieldFont(HWND field, uint16_t* slot, uint16_t* size);
