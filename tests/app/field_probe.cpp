#include "tests/app/field_probe.h"

#include "app/field_gestures.h"
#include "platform/window.h"
#include "toolkit/app_context.h"
#include "toolkit/control_field.h"
#include "toolkit/field_pen.h"

void ProbeSetSelection(HWND field, uint32_t start, uint32_t end) {
  SendMessageW(field, kFieldSetSelection, start, end);
}

bool ProbeHasSelection(HWND field) { return SendMessageW(field, kFieldGetSelection, 0, 0) != 0; }

uint32_t ProbeCaret(HWND field) { return static_cast<uint32_t>(SendMessageW(field, kFieldGetCaret, 0, 0)); }
void ProbeSetCaret(HWND field, uint32_t caret) { SendMessageW(field, kFieldSetCaret, caret, 0); }
uint32_t ProbeSelection(HWND field) { return static_cast<uint32_t>(SendMessageW(field, kFieldGetSelection, 0, 0)); }
bool ProbeIsEditable(HWND field) { return SendMessageW(field, kFieldIsEditable, 0, 0) != 0; }

bool ProbeFieldFont(HWND field, uint16_t* slot, uint16_t* size) {
  const FieldState* state = GetFieldState(field);
  if (!state) return false;
  *slot = state->fontSlot;
  *size = state->fontSize;
  return true;
}

HWND ProbeMakeEditableField(HWND parent) {
  FieldCreateParams params{};
  params.fontSlot = AppContextPointer ? AppContextPointer->fontId : 0;
  params.fontSize = 14;
  params.editable = 1;
  return CreateWindowExW(0, kFieldClassName, u"", WS_CHILD, 0, 0, 200, 100, parent, nullptr, AppInstance, &params);
}

namespace {

constexpr uint32_t kFlags[] = {0, kFieldPenHeld, kFieldPenDragged, kFieldPenInSelection, kFieldPenDoubleTap};

FieldNotify PenRecord(HWND field, uint32_t start, uint32_t end, ProbeGesture gesture) {
  ProbeSetSelection(field, start, end);
  const FieldState* s = GetFieldState(field);
  FieldNotify n{};
  n.header.hwndFrom = field;
  n.header.idFrom = static_cast<UINT_PTR>(GetWindowLongW(field, GWL_ID));
  n.header.code = kFieldPen;
  n.payload.pen.text = s ? s->text : nullptr;
  n.payload.pen.start = start;
  n.payload.pen.end = end;
  n.payload.pen.flags = kFlags[gesture];
  return n;
}

}  // namespace

HWND ProbeMakeField(HWND parent, int id, const WCHAR* text) {
  FieldCreateParams params{};
  params.fontSlot = AppContextPointer ? AppContextPointer->fontId : 0;
  params.fontSize = 14;
  HWND field = CreateWindowExW(0, kFieldClassName, u"", WS_CHILD | WS_VISIBLE, 0, 0, 300, 200, parent,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), AppInstance, &params);
  if (field) SendMessageW(field, WM_SETTEXT, 1, reinterpret_cast<LPARAM>(text));
  return field;
}

void ProbeTapHold(HWND field, uint32_t start, uint32_t end, ProbeGesture gesture) {
  const FieldNotify n = PenRecord(field, start, end, gesture);
  HandleTextTapHold(&n);
}

void ProbeFieldPen(HWND field, uint32_t start, uint32_t end, ProbeGesture gesture) {
  FieldNotify n = PenRecord(field, start, end, gesture);
  SendMessageW(GetParent(field), WM_NOTIFY, n.header.idFrom, reinterpret_cast<LPARAM>(&n));
}
