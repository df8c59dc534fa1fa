#include "tests/flashui/field_probe.h"

#include "platform/message.h"
#include "platform/window.h"
#include "toolkit/control_field.h"
#include "toolkit/field_pen.h"

void ProbeFieldLink(HWND field, const std::u16string& text) {
  std::u16string copy = text;
  FieldNotify n{};
  n.header.hwndFrom = field;
  n.header.idFrom = static_cast<UINT_PTR>(GetWindowLongW(field, GWL_ID));
  n.header.code = kFieldLink;
  n.payload.link.text = reinterpret_cast<WCHAR*>(copy.data());
  SendMessageW(GetParent(field), WM_NOTIFY, n.header.idFrom, reinterpret_cast<LPARAM>(&n));
}

void ProbeFieldHold(HWND field, uint32_t start, uint32_t end) {
  SendMessageW(field, kFieldSetSelection, start, end);
  FieldState* s = GetFieldState(field);
  FieldNotify n{};
  n.header.hwndFrom = field;
  n.header.idFrom = static_cast<UINT_PTR>(GetWindowLongW(field, GWL_ID));
  n.header.code = kFieldPen;
  n.payload.pen.text = s ? s->text : nullptr;
  n.payload.pen.start = start;
  n.payload.pen.end = end;
  n.payload.pen.flags = kFieldPenHeld;
  n.payload.pen.x = 10;
  n.payload.pen.y = 10;
  SendMessageW(GetParent(field), WM_NOTIFY, n.header.idFrom, reinterpret_cast<LPARAM>(&n));
}

ProbeFieldLines ProbeFieldLineInfo(HWND field) {
  FieldState* s = GetFieldState(field);
  if (!s) return {};
  return {s->lineCount ? s->lines[s->topLine].height : 0, s->textRect.height, s->lineCount, s->fontSize};
}

UINT ProbeFieldPageDownMessage() { return kFieldPageDown; }

int ProbeFieldTopLine(HWND field) {
  FieldState* s = GetFieldState(field);
  return s ? s->topLine : -1;
}
