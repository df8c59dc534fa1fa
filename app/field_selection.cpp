#include "app/field_selection.h"

#include <algorithm>
#include <cstring>

#include "toolkit/control_field.h"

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
  const uint32_t n = std::min(end - start, size - 1);
  std::memcpy(buffer, s->text + start, n * sizeof(WCHAR));
  buffer[n] = 0;
  return n;
}
