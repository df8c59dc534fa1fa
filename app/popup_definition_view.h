// What the pop-up definition shows of its lookup: the entry's text, the
// position "i/n" with the arrows it allows, the dictionary's name on its
// button and, with the input line, the language button's image; and the
// input line's text. The decisions are pure functions; the refresh applies
// them to the open dialog. UI thread only.
#pragma once

#include <cstdint>

#include "platform/types.h"

// Which arrows a position allows: previous unless at the first result, next
// when there is a result after this one.
struct PopupArrows {
  bool previous;
  bool next;
};
PopupArrows DecidePopupArrows(uint32_t index, uint32_t count);
// "index + 1/count" into `out` (at least 24 units).
void FormatPopupPosition(uint32_t index, uint32_t count, WCHAR* out);
// The language button's image: what a tap switches from (the dictionary's
// headword language), a Latin picture with preference 170.
int PopupLanguageImage(uint32_t language, bool latinIcons);

// After every change of the lookup: the current entry's text into the
// definition, the position and arrows, the dictionary button's label and,
// with the input line, the language button. When the entry's text cannot
// be had, the dialog keeps what it shows.
void RefreshPopupDefinition();
// Puts `text` into the input line without the search its change notice
// would start.
void SetPopupLineText(const WCHAR* text);
