// What a text field takes of the text entering it, whichever way it comes
// (typed, pasted, replacing the selection, set by a command): one rule for
// the standard edit control and the toolkit's field alike, so that a field
// holds what it shows and a search gets what the field shows.
//
// - No control unit (C0, DEL, C1: Tab, Escape, Ctrl with a letter): unseen,
//   it would stay in the text, stored and searched.
// - A line break (CR, LF, CR LF, the line and paragraph separators U+2028
//   and U+2029, and the field's own break unit) is a line break of a
//   multi-line field: CR and LF as they came, a separator as CR LF. A
//   single-line field holds no line: a run of breaks between two taken
//   units is one space, and at either end of the text nothing (a copied
//   line's own line end).
// - No zero-width format character (U+200B-U+200F, U+2060-U+206F, the byte
//   order mark U+FEFF and their kin): nothing shows it, yet it would split
//   the searched word.
// - A number field takes digits only.
// - The field's own units (the toolkit's style code with its payload,
//   whatever their values) pass as they are.
//
// Pure functions, any thread.
#pragma once

#include <cstdint>

#include "platform/types.h"

struct TextEntryField {
  bool multiLine;
  bool digitsOnly;
  // A unit the field itself breaks its lines at besides CR and LF; 0 none.
  WCHAR ownBreak;
  // How many units from `at` (of `left`, at least 1) the field keeps as
  // they are, or 0 for none; null when the field has no units of its own.
  uint32_t (*ownUnits)(const WCHAR* at, uint32_t left);
};

// C0, DEL and C1.
bool IsControlUnit(WCHAR unit);
// The zero-width format characters a field leaves out.
bool IsZeroWidthFormatUnit(WCHAR unit);

// The units `field` takes of the `count` units of `text`, written to `out`
// unless it is null; their number. `out` needs room for 2 x `count` units
// (a separator becomes CR LF in a multi-line field).
uint32_t TakeEnteredText(const TextEntryField& field, const WCHAR* text, uint32_t count, WCHAR* out);
