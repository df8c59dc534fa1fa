#include "tests/app/reader_probe.h"

#include <cstring>

#include "platform/automation.h"
#include "platform/window.h"
#include "toolkit/control_field.h"
#include "toolkit/control_frame.h"
#include "toolkit/control_taphold.h"
#include "toolkit/field_pen.h"

namespace {

// The client point in the left half of the char, or false.
bool CharPoint(HWND field, uint32_t offset, POINT* at) {
  const FieldState* s = GetFieldState(field);
  if (!s || !s->lineCount) return false;
  for (uint16_t v = 0; v < s->visibleCount; ++v) {
    const FieldLine& line = s->lines[s->topLine + v];
    if (offset < line.start || offset >= static_cast<uint32_t>(line.start + line.length)) continue;
    const uint16_t column = static_cast<uint16_t>(offset - line.start);
    const ShortRect here = GetFieldCharRect(s, column, v);
    const ShortRect next = GetFieldCharRect(s, static_cast<uint16_t>(column + 1), v);
    // `next` starts at this char's middle: just before it is the left half.
    at->x = next.x - 2;
    at->y = here.y + here.height / 2;
    return true;
  }
  return false;
}

}  // namespace

bool ProbeFieldCharPoint(HWND field, uint32_t offset, POINT* at) { return CharPoint(field, offset, at); }

bool ProbeTapFieldChar(HWND field, uint32_t offset) {
  POINT at{};
  if (!CharPoint(field, offset, &at)) return false;
  return AutoTapWindow(field, at.x, at.y) != FALSE;
}

bool ProbeHoldFieldChar(HWND field, uint32_t offset) {
  POINT at{};
  if (!CharPoint(field, offset, &at)) return false;
  POINT screen = at;
  ClientToScreen(field, &screen);
  AutoPenDown(screen.x, screen.y);
  AutoAdvanceClock(600);
  AutoPenUp(screen.x, screen.y);
  return true;
}

void ProbeFieldSelection(HWND field, uint32_t* start, uint32_t* end) {
  const FieldState* s = GetFieldState(field);
  *start = s ? s->selStart : 0;
  *end = s ? s->selEnd : 0;
}

uint32_t ProbeFieldTop(HWND field) { return static_cast<uint32_t>(SendMessageW(field, kFieldTopOffset, 0, 0)); }

uint32_t ProbeFieldLastVisible(HWND field) {
  return static_cast<uint32_t>(SendMessageW(field, kFieldLastVisibleUnit, 0, 0));
}

uint16_t ProbeFieldFontSize(HWND field) {
  const FieldState* s = GetFieldState(field);
  return s ? s->fontSize : 0;
}

namespace {

// The button keeps its record in this window property.
const TapholdState* TapholdOf(HWND button) {
  return static_cast<const TapholdState*>(GetControlState(button, u"SorviTapholdInfo"));
}

}  // namespace

std::string ProbeTapholdLabel(HWND button, uint32_t* color) {
  const TapholdState* s = TapholdOf(button);
  if (color) *color = s ? s->info.color : 0;
  if (!s || !s->info.textLabel) return {};
  return std::string(s->info.label, strnlen(s->info.label, 3));
}

int ProbeTapholdImage(HWND button) {
  const TapholdState* s = TapholdOf(button);
  return s ? s->info.imageIndex : -1;
}

std::u16string ProbeFieldText(HWND field) {
  const FieldState* s = GetFieldState(field);
  return s && s->text ? std::u16string(s->text, s->length) : std::u16string();
}
