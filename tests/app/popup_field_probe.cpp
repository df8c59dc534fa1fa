#include "tests/app/popup_field_probe.h"

#include "toolkit/control_field.h"
#include "toolkit/field_pen.h"

namespace {

void Send(HWND field, UINT code, FieldNotify* n) {
  n->header.hwndFrom = field;
  n->header.idFrom = static_cast<UINT_PTR>(GetWindowLongW(field, GWL_ID));
  n->header.code = code;
  SendMessageW(GetParent(field), WM_NOTIFY, n->header.idFrom, reinterpret_cast<LPARAM>(n));
}

}  // namespace

void ProbeNotifyLink(HWND field, WCHAR* text) {
  FieldNotify n{};
  n.payload.link.text = text;
  Send(field, kFieldLink, &n);
}

void ProbeNotifyArrowAtEdge(HWND field, bool up) {
  FieldNotify n{};
  n.payload.up = up ? 1 : 0;
  Send(field, kFieldArrowAtEdge, &n);
}

void ProbeNotifyChar(HWND field, WCHAR c) {
  FieldNotify n{};
  n.payload.character = c;
  Send(field, kFieldCharInReadOnly, &n);
}

void ProbeNotifyHold(HWND field, uint32_t start, uint32_t end) {
  const FieldState* s = GetFieldState(field);
  FieldNotify n{};
  n.payload.pen.text = s ? s->text : nullptr;
  n.payload.pen.start = start;
  n.payload.pen.end = end;
  n.payload.pen.flags = kFieldPenHeld;
  Send(field, kFieldPen, &n);
}

POINT ProbeCharScreenPoint(HWND field, uint32_t offset) {
  POINT p{0, 0};
  const FieldState* s = GetFieldState(field);
  if (!s) return p;
  uint16_t column = 0, line = 0;
  FieldLineOf(s, static_cast<uint16_t>(offset), &column, &line);
  const ShortRect box = GetFieldCharRect(s, column, line);
  p = POINT{box.x + box.width - 2, box.y + box.height / 2};
  ClientToScreen(field, &p);
  return p;
}
