#include "app/field_selection.h"

#include <algorithm>

#include "toolkit/control_field.h"
#include "toolkit/text_style.h"

bool FieldSelection(HWND field, uint32_t* start, uint32_t* end) {
  const FieldState* s = GetFieldState(field);
  if (!s) return false;
  *start = std::min(s->selStart, s->length);
  *end = std::min(s->selEnd, s->length);
  return *end > *start;
}

uint32_t GetFieldSelectionText(HWND field, WCHAR* buffer, uint32_t size) {
  if (size == 0) return 0;
  buffer[0] = 0;
  uint32_t start = 0, end = 0;
  const FieldState* s = GetFieldState(field);
  if (!s || !s->text || !FieldSelection(field, &start, &end)) return 0;
  // Read from the text's start: a selection may begin inside a code's
  // payload, which only the code before it marks as such.
  uint32_t n = 0;
  for (uint32_t i = 0; i < end && n + 1 < size;) {
    const WCHAR u = s->text[i];
    if (IsStyleCode(u)) {
      i += StyleCodeHasPayload(u) && i + 2 < s->length ? 3 : 1;
      continue;
    }
    if (i >= start) buffer[n++] = u;
    ++i;
  }
  buffer[n] = 0;
  return n;
}
