#include "toolkit/control_field.h"

#include <algorithm>
#include <cstring>

#include "engine/string_utils.h"
#include "engine/text_encoding.h"
#include "platform/caret.h"
#include "platform/clipboard.h"
#include "platform/controls.h"
#include "platform/core.h"
#include "platform/ime.h"
#include "platform/screen.h"
#include "toolkit/app_context.h"
#include "toolkit/control_capturebox.h"
#include "toolkit/control_frame.h"
#include "toolkit/control_list.h"
#include "toolkit/field_edit.h"
#include "toolkit/field_pen.h"
#include "toolkit/text_service.h"

namespace {

FieldState* StateOf(HWND hwnd) { return static_cast<FieldState*>(GetControlState(hwnd, kFieldProperty)); }

ShortRect ClientRectOf(HWND hwnd) {
  RECT r{};
  GetClientRect(hwnd, &r);
  return RectToShortRect(r);
}

// The button is 20 pixels at 96 dpi, scaled by the screen's resolution
// factor (3 at 96 dpi).
uint16_t ButtonWidth() {
  uint16_t factor = AppContextPointer && AppContextPointer->dpiFactor ? AppContextPointer->dpiFactor : 3;
  return static_cast<uint16_t>(20 * factor / 3);
}

void Notify(HWND hwnd, UINT code, FieldNotify* record) {
  record->header.hwndFrom = hwnd;
  record->header.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(hwnd));
  record->header.code = code;
  HWND parent = GetParent(hwnd);
  if (parent) SendNotify(parent, &record->header);
}

void NotifyChanged(HWND hwnd, uint32_t backspace) {
  FieldNotify n{};
  n.payload.changedByBackspace = backspace;
  Notify(hwnd, kFieldChanged, &n);
}

constexpr UINT_PTR kHoldTimer = 0x9105;
constexpr UINT kHoldMs = 500;

void SendPen(HWND hwnd, const WCHAR* text, uint32_t start, uint32_t end, uint32_t flags, int16_t x, int16_t y) {
  FieldNotify n{};
  n.payload.pen.text = text;
  n.payload.pen.start = start;
  n.payload.pen.end = end;
  n.payload.pen.flags = flags;
  n.payload.pen.x = x;
  n.payload.pen.y = y;
  Notify(hwnd, kFieldPen, &n);
}
void SendLink(HWND hwnd, WCHAR* text, WCHAR* target, int32_t id) {
  FieldNotify n{};
  n.payload.link.text = text;
  n.payload.link.target = target;
  n.payload.link.id = id;
  Notify(hwnd, kFieldLink, &n);
}
void SendButton(HWND hwnd, uint32_t value) {
  FieldNotify n{};
  n.payload.value = value;
  Notify(hwnd, kFieldButton, &n);
}

// Builds the state from a create record (or the defaults); null when the
// heap is exhausted.
FieldState* MakeState(HWND hwnd, const FieldCreateParams* given) {
  FieldCreateParams p{};
  if (given) p = *given;
  else
    p.fontSize = 14;
  p.window = hwnd;
  p.clientRect = ClientRectOf(hwnd);
  p.drawContext = NewDrawContext(hwnd, AppInstance);
  p.buttonWidth = ButtonWidth();
  auto* s = static_cast<FieldState*>(LocalAlloc(LPTR, sizeof(FieldState)));
  if (!s || InitFieldStorage(s) != 0) {
    if (s) LocalFree(s);
    FreeDrawContext(p.drawContext);
    return nullptr;
  }
  s->window = hwnd;
  s->penCallback = &SendPen;
  s->linkCallback = &SendLink;
  s->buttonCallback = &SendButton;
  s->engine = AppEngine();
  s->draw = p.drawContext;
  s->fontSlot = p.fontSlot;
  s->fontSize = p.fontSize;
  s->value = p.value;
  s->buttonWidth = static_cast<uint16_t>(p.buttonWidth);
  s->margin = 1;
  s->options.editable = p.editable;
  s->options.singleLine = p.singleLine;
  s->options.ruled = p.ruled;
  s->options.characterSelection = p.characterSelection;
  s->options.fixed = p.fixed;
  s->options.buttonRegion = p.singleLine ? p.buttonRegion : 0;
  s->options.buttonLeft = p.buttonLeft;
  s->clientRect = p.clientRect;
  ComputeFieldTextRect(s);
  LayoutField(s);
  return s;
}

void FreeState(FieldState* s) {
  if (!s) return;
  EndFieldPen(s);
  FreeFieldStorage(s);
  FreeDrawContext(s->draw);
  LocalFree(s);
}

// Places, shows or hides the platform caret.
void UpdateCaret(FieldState* s) {
  if (!s->options.editable || !s->options.caretActive) return;
  CreateCaret(s->window, nullptr, 0, s->caretHeight);
  if (s->options.caretShown && s->selStart == s->selEnd) {
    SetCaretPos(s->caretX, s->caretY);
    ShowCaret(s->window);
  } else {
    HideCaret(s->window);
  }
}

}  // namespace

void ActivateFieldCaret(FieldState* s) {
  // An active caret means a focused editable field: a read-only field that
  // takes the focus shows no caret and keeps the flag clear.
  if (!s->options.editable) return;
  s->options.caretActive = 1;
  UpdateCaret(s);
}

void DeactivateFieldCaret(FieldState* s) {
  if (s->options.editable && s->options.caretActive) DestroyCaret();
  s->options.caretActive = 0;
}

namespace {

// Sets the scroll bar from the field's numbers; 1 when its visibility
// changed (the WM_SIZE that follows has then laid out and drawn the field).
// Whether it shows is read from the field without the bar
// (DecideFieldScrollBar), so the WM_SIZE of a change never reverses it.
int UpdateScrollBar(FieldState* s) {
  if (s->inkBarHidden) return 0;
  const bool wasShown = (GetWindowLongW(s->window, GWL_STYLE) & WS_VSCROLL) != 0;
  FieldScrollParams p = s->options.fixed ? FieldScrollParams{} : GetFieldScrollParams(s);
  const bool wanted = FieldWantsScrollBar(p);
  const auto barWidth = static_cast<uint16_t>(GetSystemMetrics(SM_CXVSCROLL));
  const uint16_t clientWidth = s->clientRect.width;
  FieldBarTurn turn = DecideFieldScrollBar(wasShown, wanted, clientWidth, barWidth);
  if (turn == kFieldBarAskWithoutBar)
    turn = FieldWantsScrollBarAt(s, static_cast<uint16_t>(clientWidth + barWidth)) ? kFieldBarShown : kFieldBarHidden;
  const bool shown = turn == kFieldBarShown;
  SCROLLINFO info{};
  info.cbSize = sizeof(info);
  info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  if (shown && !wanted) {
    // Kept for the text without the bar while the lines beside it all show:
    // a disabled bar, whole page.
    info.fMask |= SIF_DISABLENOSCROLL;
    info.nMax = std::max<int>(p.maximum, 2) - 1;
    info.nPage = static_cast<UINT>(info.nMax + 1);
  } else if (shown) {
    info.nMax = p.maximum - 1;
    info.nPage = p.page;
    info.nPos = p.position;
  }
  SetScrollInfo(s->window, SB_VERT, &info, shown == wasShown);
  return shown != wasShown;
}

void CaretAndBar(FieldState* s, int* barChanged = nullptr) {
  int changed = UpdateScrollBar(s);
  if (barChanged) *barChanged = changed;
  UpdateCaret(s);
}

// The clipboard's text as a new block, or null when it cannot be opened or
// holds no text.
WCHAR* ReadClipboard(HWND hwnd) {
  if (!OpenClipboard(hwnd)) return nullptr;
  auto* text = static_cast<WCHAR*>(GetClipboardDataAlloc(CF_UNICODETEXT));
  CloseClipboard();
  return text;
}

// Puts a block on the clipboard without its style codes; the block is
// taken over either way.
void WriteClipboard(HWND hwnd, WCHAR* block) {
  if (!block) return;
  StripFormatCodes(block);
  if (!OpenClipboard(hwnd)) {
    LocalFree(block);
    return;
  }
  EmptyClipboard();
  if (!SetClipboardData(CF_UNICODETEXT, block)) LocalFree(block);
  CloseClipboard();
}

// Option changes store the block whole: the button region only stays on a
// single-line field; the text rectangle and the caret follow.
void ApplyOptions(FieldState* s, const FieldOptions& options) {
  s->options = options;
  if (!s->options.singleLine) s->options.buttonRegion = 0;
  ComputeFieldTextRect(s);
  LayoutField(s);
}

// Every change to the text ends the same way: the caret and the bar follow
// and the parent hears of it.
void TextChanged(HWND hwnd, FieldState* s, uint32_t backspace = 0) {
  CaretAndBar(s);
  NotifyChanged(hwnd, backspace);
}

// --- The window: size, painting, the scroll bar ---------------------------

LRESULT OnGeometry(HWND hwnd, FieldState* s, UINT msg, WPARAM wParam, LPARAM lParam) {
  ShortRect client = ClientRectOf(hwnd);
  if (std::memcmp(&client, &s->clientRect, sizeof(client)) != 0) {
    ResizeField(s, client, 0);
    CaretAndBar(s);
  }
  if (msg == WM_WINDOWPOSCHANGED) return DefWindowProcW(hwnd, msg, wParam, lParam);
  return 1;
}

void Paint(HWND hwnd, FieldState* s) {
  PAINTSTRUCT paint{};
  BeginPaint(hwnd, &paint);
  RedrawField(s);
  EndPaint(hwnd, &paint);
}

void OnVScroll(HWND hwnd, FieldState* s, WPARAM wParam) {
  SCROLLINFO info{};
  info.cbSize = sizeof(info);
  info.fMask = SIF_ALL;
  GetScrollInfo(hwnd, SB_VERT, &info);
  int pos = info.nPos, page = static_cast<int>(info.nPage);
  switch (LOWORD(wParam)) {
    case SB_LINEUP:
      pos -= 1;
      break;
    case SB_LINEDOWN:
      pos += 1;
      break;
    case SB_PAGEUP:
      pos -= page;
      break;
    case SB_PAGEDOWN:
      pos += page;
      break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
      pos = info.nTrackPos;
      break;
    case SB_TOP:
      pos = 0;
      break;
    default:
      break;
  }
  pos = std::min(pos, info.nMax + 1 - page);
  pos = std::max(pos, 0);
  if (pos != s->topLine) ScrollFieldBy(s, static_cast<uint16_t>(std::abs(pos - s->topLine)), pos < s->topLine);
  CaretAndBar(s);
}

// --- Keys ------------------------------------------------------------------

LRESULT OnKeyDown(HWND hwnd, FieldState* s, WPARAM wParam, LPARAM lParam) {
  if (s->options.buttonRegion && PopupListWindow.window && wParam != VK_UP && wParam != VK_DOWN && wParam < 0x5F) {
    SendMessageW(PopupListWindow.window, kControlCloseMessage, 0, 0);
    PopupListWindow = PopupListRecord{};
  }
  if (s->options.editable && s->options.caretActive) HideCaret(hwnd);
  int direction = wParam == VK_UP      ? kFieldUp
                  : wParam == VK_DOWN  ? kFieldDown
                  : wParam == VK_LEFT  ? kFieldLeft
                  : wParam == VK_RIGHT ? kFieldRight
                                       : -1;
  if (direction < 0) {
    LRESULT r = DefWindowProcW(hwnd, WM_KEYDOWN, wParam, lParam);
    CaretAndBar(s);
    return r;
  }
  int moved = MoveFieldCaret(s, direction);
  CaretAndBar(s);
  if (moved) return 0;
  if (!s->options.editable && (direction == kFieldUp || direction == kFieldDown) && (s->userValue & 1)) {
    FieldNotify n{};
    n.payload.up = direction == kFieldUp ? 1 : 0;
    Notify(hwnd, kFieldArrowAtEdge, &n);
  }
  return DefWindowProcW(hwnd, WM_KEYDOWN, wParam, lParam);
}

// A read-only field passes the character to its parent and answers 0.
LRESULT OnChar(HWND hwnd, FieldState* s, WCHAR c) {
  if (!s->options.editable) {
    FieldNotify n{};
    n.payload.character = c;
    Notify(hwnd, kFieldCharInReadOnly, &n);
    return 0;
  }
  if (TypeFieldChar(s, c)) TextChanged(hwnd, s, c == 8 ? 1 : 0);
  return 1;
}

// Up and down stay with the field while it can still scroll, or always
// when its user value asks for the edge notification. Tab and Escape are
// the dialog's (the next control, Cancel), as on a desktop; Escape stays
// the field's while its drop-down list is open, to close the list.
LRESULT DialogCode(FieldState* s, const MSG* m) {
  if (m && m->message == WM_KEYDOWN && m->wParam == VK_TAB) return 0;
  if (m && m->message == WM_KEYDOWN && m->wParam == VK_ESCAPE && !(s->options.buttonRegion && PopupListWindow.window))
    return 0;
  if (m && m->message == WM_KEYDOWN && (m->wParam == VK_UP || m->wParam == VK_DOWN)) {
    if (s->options.singleLine) return 0;
    bool up = m->wParam == VK_UP;
    bool canScroll = !s->options.fixed && (up ? s->topLine > 0 : s->topLine < s->greatestTop);
    if (canScroll) return 1;
    return (s->userValue & 1) ? 1 : 0;
  }
  return s->options.editable ? 4 : 1;
}

// --- Text, selection and the clipboard -------------------------------------

// WM_SETTEXT redraws when the low byte of wParam asks; 0x8195 always does.
void SetText(HWND hwnd, FieldState* s, UINT msg, WPARAM wParam, const WCHAR* text) {
  int failed =
      msg == kFieldSetTextAt ? SetFieldTextAt(s, text, static_cast<uint16_t>(wParam & 0xFFFF)) : SetFieldText(s, text);
  if (failed) return;
  int barChanged = 0;
  CaretAndBar(s, &barChanged);
  bool redraw = msg == kFieldSetTextAt || (wParam & 0xFF);
  if (redraw && !barChanged) RedrawField(s);
  NotifyChanged(hwnd, 0);
}

void GetText(const FieldState* s, WCHAR* buffer, uint32_t size) {
  if (!buffer || size == 0) return;
  uint32_t n = std::min<uint32_t>(s->length, size - 1);
  if (n) std::memcpy(buffer, s->text, n * sizeof(WCHAR));
  buffer[n] = 0;
}

// Clamped to the text; nothing is copied for an empty or reversed range,
// and the buffer is always terminated.
void CopyRange(const FieldState* s, WPARAM range, WCHAR* buffer) {
  if (!buffer) return;
  uint32_t start = std::min<uint32_t>((range >> 16) & 0xFFFF, s->length);
  uint32_t end = std::min<uint32_t>(range & 0xFFFF, s->length);
  uint32_t n = end > start ? end - start : 0;
  if (n) std::memcpy(buffer, s->text + start, n * sizeof(WCHAR));
  buffer[n] = 0;
}

// Without a selection both ends are the caret.
LRESULT GetSelection(FieldState* s, WPARAM startOut, LPARAM endOut) {
  uint32_t start = s->selStart, end = s->selEnd;
  if (start == end) start = end = GetFieldCaretOffset(s);
  if (startOut) *reinterpret_cast<uint32_t*>(startOut) = start;
  if (endOut) *reinterpret_cast<uint32_t*>(endOut) = end;
  return static_cast<LRESULT>(start << 16 | end);
}

// 0 when nothing is selected.
LRESULT SelectedRange(const FieldState* s) {
  return s->selStart == s->selEnd ? 0 : static_cast<LRESULT>(uint32_t{s->selStart} << 16 | s->selEnd);
}

void Select(FieldState* s, WPARAM start, LPARAM end) {
  SetFieldSelection(s, static_cast<uint16_t>(start & 0xFFFF), static_cast<uint16_t>(end & 0xFFFF));
  SetFieldCaretOffset(s, s->selEnd);
  s->options.caretShown = s->selStart == s->selEnd;
  CaretAndBar(s);
}

void Clear(HWND hwnd, FieldState* s) {
  if (!s->options.editable) return;
  ClearField(s);
  TextChanged(hwnd, s);
}

// Nothing is cut unless the clipboard can be opened.
void Cut(HWND hwnd, FieldState* s) {
  if (!s->options.editable || s->selStart == s->selEnd) return;
  if (!OpenClipboard(hwnd)) return;
  CloseClipboard();
  WriteClipboard(hwnd, CutFieldSelection(s));
  TextChanged(hwnd, s);
}

void CopyAll(HWND hwnd, const FieldState* s) {
  if (!s->length) return;
  auto* block = static_cast<WCHAR*>(LocalAlloc(LPTR, (s->length + 1u) * sizeof(WCHAR)));
  if (block) std::memcpy(block, s->text, (s->length + 1u) * sizeof(WCHAR));
  WriteClipboard(hwnd, block);
}

// Pasted pinyin arrives with tone digits in place of its tone marks.
void Paste(HWND hwnd, FieldState* s) {
  WCHAR* text = ReadClipboard(hwnd);
  if (!text) return;
  WCHAR* converted = ConvertPinyinToneMarks(text, nullptr);
  if (converted) InsertFieldText(s, converted);
  if (converted) LocalFree(converted);
  LocalFree(text);
  TextChanged(hwnd, s);
}

void InsertText(HWND hwnd, FieldState* s, const WCHAR* text) {
  InsertFieldText(s, text);
  TextChanged(hwnd, s);
}

// 0x8181: the selection becomes the first `count` units of `text` (none
// without a text).
void ReplaceCount(HWND hwnd, FieldState* s, WPARAM count, const WCHAR* text) {
  ReplaceFieldSelection(s, text, text ? static_cast<uint32_t>(count & 0xFFFF) : 0);
  TextChanged(hwnd, s);
}

// A reversed range deletes nothing.
void DeleteRange(HWND hwnd, FieldState* s, WPARAM start, LPARAM end) {
  if ((end & 0xFFFF) < (start & 0xFFFF)) return;
  DeleteFieldRange(s, static_cast<uint16_t>(start & 0xFFFF), static_cast<uint16_t>(end & 0xFFFF));
  TextChanged(hwnd, s);
}

// --- Focus and the input method --------------------------------------------

void OnSetFocus(HWND hwnd, FieldState* s) {
  ActivateFieldCaret(s);
  HIMC ime = ImmGetContext(hwnd);
  ImmSetOpenStatus(ime, TRUE);
  ImmEscapeW(nullptr, ime, 0x800, nullptr);
  ImmReleaseContext(hwnd, ime);
}

// The input method closes, first told to keep its state when the window
// gaining the focus asks for it.
void OnKillFocus(HWND hwnd, FieldState* s, HWND gaining) {
  DeactivateFieldCaret(s);
  // An editable field hides its selection while it has no caret.
  if (s->options.editable) RedrawField(s);
  FieldNotify n{};
  Notify(hwnd, kFieldFocusLost, &n);
  HIMC ime = ImmGetContext(hwnd);
  if (gaining && (SendMessageW(gaining, WM_IME_REQUEST, 0x1000, 0) & 1))
    ImmEscapeW(nullptr, ime, 0x804, reinterpret_cast<LPVOID>(1));
  ImmSetOpenStatus(ime, FALSE);
  ImmReleaseContext(hwnd, ime);
}

void ActivateCaretOnRequest(FieldState* s) {
  // Only an editable field has a caret to show.
  if (!s->options.editable) return;
  s->options.caretShown = 1;
  ActivateFieldCaret(s);
}

// --- The pen ----------------------------------------------------------------

void OnPenDown(HWND hwnd, FieldState* s, LPARAM lParam, int taps) {
  HandleFieldPen(s, kFieldPenDown, PenX(lParam), PenY(lParam), taps);
  if (s->options.editable) DestroyCaret();
  SetCapture(hwnd);
  KillTimer(hwnd, kHoldTimer);
  SetTimer(hwnd, kHoldTimer, kHoldMs, nullptr);
}

void OnPenUp(HWND hwnd, FieldState* s, LPARAM lParam) {
  KillTimer(hwnd, kHoldTimer);
  // The gesture ends before the capture goes, so that the release is not
  // taken for a lost capture.
  HandleFieldPen(s, kFieldPenUp, PenX(lParam), PenY(lParam), 0);
  if (GetCapture() == hwnd) ReleaseCapture();
  if (s->options.editable) {
    SetFocus(hwnd);
    s->options.caretActive = 1;
  }
  CaretAndBar(s);
}

void OnHoldTimer(HWND hwnd, FieldState* s) {
  KillTimer(hwnd, kHoldTimer);
  HandleFieldPen(s, kFieldPenHold, s->pen.x, s->pen.y, 0);
}

// A gesture that lost the pen ends here, with its link block.
void OnCaptureChanged(HWND hwnd, FieldState* s, HWND gaining) {
  if (s->pen.down && gaining != hwnd) {
    KillTimer(hwnd, kHoldTimer);
    EndFieldPen(s);
  }
}

// Turning ink off keeps the box and its ink for the next time.
void SetInk(HWND hwnd, FieldState* s, bool on) {
  s->captureBoxOn = on ? 1 : 0;
  if (s->captureBoxOn) AttachCapturebox(hwnd);
  if (!s->captureBoxOn && s->inkBarHidden) {
    s->inkBarHidden = 0;
    CaretAndBar(s);
  }
}

LRESULT HasInk(HWND hwnd, const FieldState* s) {
  CaptureboxState* box = GetCaptureboxState(hwnd);
  return s->captureBoxOn && box && GetInkStrokeCount(box) > 0 ? 1 : 0;
}

// --- Options ---------------------------------------------------------------

// 0x818F–0x8191 and 0x819E: one option each; centring redraws at once.
void SetOption(FieldState* s, UINT msg, WPARAM wParam, LPARAM lParam) {
  FieldOptions o = s->options;
  if (msg == kFieldSetFramed) o.selectionFramed = static_cast<uint8_t>(wParam != 0);
  if (msg == kFieldSetEditable) o.editable = static_cast<uint8_t>(wParam != 0);
  if (msg == kFieldSetButton) {
    o.buttonRegion = static_cast<uint8_t>(wParam != 0);
    o.buttonLeft = static_cast<uint8_t>(lParam != 0);
  }
  if (msg == kFieldSetCentred) o.centred = static_cast<uint8_t>(wParam != 0);
  ApplyOptions(s, o);
  if (msg == kFieldSetCentred) RedrawField(s);
}

// A new create record replaces the state whole; the old one stays when the
// new one cannot be made.
void Recreate(HWND hwnd, FieldState* s, const FieldCreateParams* given) {
  if (!given) return;
  FieldState* fresh = MakeState(hwnd, given);
  if (!fresh) return;
  FreeState(s);
  SetControlState(hwnd, kFieldProperty, fresh);
}

// --- Lines, pages and the caret (0x8181–0x819F) ----------------------------

// 0 when the field cannot scroll that way (or is single-line).
LRESULT PageUpDown(FieldState* s, bool up) {
  bool can = !s->options.singleLine && (up ? s->topLine > 0 : s->topLine < s->greatestTop);
  if (!can) return 0;
  ScrollFieldBy(s, FieldPageStep(s), up);
  CaretAndBar(s);
  return 1;
}

LRESULT Page(FieldState* s, uint32_t how) {
  if (!PageField(s, how)) return 0;
  CaretAndBar(s);
  return 1;
}

void SetCaret(FieldState* s, WPARAM offset) {
  uint16_t top = s->topLine;
  s->selStart = s->selEnd = std::min<uint16_t>(static_cast<uint16_t>(offset & 0xFFFF), s->length);
  SetFieldCaretOffset(s, s->selStart);
  if (s->topLine != top) RedrawField(s);
  CaretAndBar(s);
}

void Relayout(FieldState* s, bool redraw) {
  LayoutField(s);
  if (redraw) {
    RedrawField(s);
    CaretAndBar(s);
  }
}

void ShowRange(FieldState* s, WPARAM range) {
  ScrollFieldToShow(s, static_cast<uint16_t>(range >> 16), static_cast<uint16_t>(range & 0xFFFF), 1);
  CaretAndBar(s);
}

// Lines of the plain font that fit the text rectangle.
LRESULT PlainLinesFit(const FieldState* s) {
  uint16_t h = GetLineHeight(s->engine, s->fontSlot, s->fontSize);
  return h ? static_cast<int16_t>(s->textRect.height / h) : 0;
}

LRESULT TopOffset(const FieldState* s) { return s->lineCount ? s->lines[s->topLine].start : 0; }

// The last unit of the last fully visible line (its start when empty).
LRESULT LastVisibleUnit(const FieldState* s) {
  uint16_t full = FullyVisibleLines(s);
  if (!s->lineCount || !full) return 0;
  const FieldLine& l = s->lines[s->topLine + full - 1];
  return l.length ? l.start + l.length - 1 : l.start;
}

// The offset one line up or down from the selection's start, in the same
// column where that line is long enough; -1 past the first or last line.
LRESULT LineUpDown(const FieldState* s, bool up) {
  if (s->options.singleLine || s->lineCount == 0) return s->selStart;
  uint16_t line = 0;
  for (uint16_t i = 0; i < s->lineCount; ++i)
    if (s->selStart >= s->lines[i].start &&
        (s->selStart < s->lines[i].start + s->lines[i].length || i + 1 == s->lineCount)) {
      line = i;
      break;
    }
  if (up ? line == 0 : line + 1 >= s->lineCount) return -1;
  uint16_t column = static_cast<uint16_t>(s->selStart - s->lines[line].start);
  const FieldLine& other = s->lines[up ? line - 1 : line + 1];
  uint16_t room = other.length;
  // Never after the other line's break.
  while (room > 0 && (s->text[other.start + room - 1] == 13 || s->text[other.start + room - 1] == 10 ||
                      s->text[other.start + room - 1] == 0xEAB1))
    --room;
  return other.start + std::min(column, room);
}

LRESULT MoreBelow(const FieldState* s) {
  if (!s->lineCount) return 0;
  return s->lastPartlyVisible || s->topLine + s->visibleCount < s->lineCount ? 1 : 0;
}

// One or two calls a case, by family: the window, keys, text and the
// clipboard, focus and the input method, the pen and ink, options, then
// the field's own block.
LRESULT Handle(HWND hwnd, FieldState* s, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_DESTROY:
      RemoveControlState(hwnd, kFieldProperty);
      FreeState(s);
      DetachCapturebox(hwnd);
      return 0;
    case WM_MOVE:
    case WM_SIZE:
    case WM_WINDOWPOSCHANGED:
      return OnGeometry(hwnd, s, msg, wParam, lParam);
    case WM_PAINT:
      Paint(hwnd, s);
      return 0;
    case WM_VSCROLL:
      OnVScroll(hwnd, s, wParam);
      return 1;

    case WM_KEYDOWN:
      return OnKeyDown(hwnd, s, wParam, lParam);
    case WM_CHAR:
      return OnChar(hwnd, s, static_cast<WCHAR>(wParam));
    case WM_GETDLGCODE:
      return DialogCode(s, reinterpret_cast<const MSG*>(lParam));

    case WM_SETTEXT:
    case kFieldSetTextAt:
      SetText(hwnd, s, msg, wParam, reinterpret_cast<const WCHAR*>(lParam));
      return 1;
    case WM_GETTEXT:
      GetText(s, reinterpret_cast<WCHAR*>(lParam), static_cast<uint32_t>(wParam));
      return 1;
    case WM_GETTEXTLENGTH:
      return s->length;
    case EM_GETSEL:
      return GetSelection(s, wParam, lParam);
    case EM_SETSEL:
    case kFieldSetSelection:
      Select(s, wParam, lParam);
      return 1;
    case WM_CLEAR:
      Clear(hwnd, s);
      return 1;
    case WM_CUT:
      Cut(hwnd, s);
      return 1;
    case WM_COPY:
      WriteClipboard(hwnd, CopyFieldSelection(s));
      return 1;
    case kFieldCopyAll:
      CopyAll(hwnd, s);
      return 1;
    case WM_PASTE:
      Paste(hwnd, s);
      return 1;
    case EM_REPLACESEL:
      InsertText(hwnd, s, reinterpret_cast<const WCHAR*>(lParam));
      return 1;
    case kFieldReplaceCount:
      ReplaceCount(hwnd, s, wParam, reinterpret_cast<const WCHAR*>(lParam));
      return 1;
    case kFieldDeleteRange:
      DeleteRange(hwnd, s, wParam, lParam);
      return 1;
    case kFieldCopyRange:
      CopyRange(s, wParam, reinterpret_cast<WCHAR*>(lParam));
      return 1;
    case kFieldGetSelection:
      return SelectedRange(s);

    case WM_SETFOCUS:
      OnSetFocus(hwnd, s);
      return 1;
    case WM_KILLFOCUS:
      OnKillFocus(hwnd, s, reinterpret_cast<HWND>(wParam));
      return 1;
    case WM_IME_REQUEST:
      return 1;
    case kFieldActivateCaret:
      ActivateCaretOnRequest(s);
      return 1;

    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      OnPenDown(hwnd, s, lParam, msg == WM_LBUTTONDBLCLK ? 2 : 1);
      return 1;
    case WM_MOUSEMOVE:
      HandleFieldPen(s, kFieldPenMove, PenX(lParam), PenY(lParam), 0);
      return 1;
    case WM_LBUTTONUP:
      OnPenUp(hwnd, s, lParam);
      return 1;
    case WM_TIMER:
      OnHoldTimer(hwnd, s);
      return 1;
    case WM_CAPTURECHANGED:
      OnCaptureChanged(hwnd, s, reinterpret_cast<HWND>(lParam));
      return 1;
    case kSetInkMessage:
      SetInk(hwnd, s, wParam != 0);
      return 1;
    case kHasInkMessage:
      return HasInk(hwnd, s);

    case kFieldSetFramed:
    case kFieldSetEditable:
    case kFieldSetButton:
    case kFieldSetCentred:
      SetOption(s, msg, wParam, lParam);
      return 1;
    case kFieldSetFont:
      SetFieldFont(s, static_cast<uint16_t>(wParam & 0xFFFF), static_cast<uint16_t>(lParam & 0xFFFF), 0);
      return 1;
    case kFieldSetUserValue:
      s->userValue = static_cast<uint32_t>(wParam);
      return 1;
    case kFieldRecreate:
      Recreate(hwnd, s, reinterpret_cast<const FieldCreateParams*>(lParam));
      return 1;

    case kFieldPageUp:
    case kFieldPageDown:
      return PageUpDown(s, msg == kFieldPageUp);
    case kFieldPage:
      return Page(s, static_cast<uint32_t>(wParam));
    case kFieldGetCaret:
      return GetFieldCaretOffset(s);
    case kFieldSetCaret:
      SetCaret(s, wParam);
      return 1;
    case kFieldRelayout:
      Relayout(s, (wParam & 0xFF) != 0);
      return 1;
    case kFieldShowRange:
      ShowRange(s, wParam);
      return 1;
    case kFieldFullLines:
      return FullyVisibleLines(s);
    case kFieldPlainLinesFit:
      return PlainLinesFit(s);
    case kFieldTopOffset:
      return TopOffset(s);
    case kFieldLastVisibleUnit:
      return LastVisibleUnit(s);
    case kFieldLineUpDown:
      return LineUpDown(s, wParam != 0);
    case kFieldIsEditable:
      return s->options.editable;
    case kFieldMoreBelow:
      return MoreBelow(s);
    default:
      return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

}  // namespace

FieldState* GetFieldState(HWND hwnd) { return StateOf(hwnd); }

LRESULT FieldWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_CREATE) {
    auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    const auto* given = create ? static_cast<const FieldCreateParams*>(create->lpCreateParams) : nullptr;
    FieldState* s = MakeState(hwnd, given);
    if (!s) return -1;
    SetControlState(hwnd, kFieldProperty, s);
    return 0;
  }
  FieldState* s = StateOf(hwnd);
  if (!s) return msg == WM_NCCREATE || msg == WM_NCDESTROY ? DefWindowProcW(hwnd, msg, wParam, lParam) : 1;
  if (!s->captureBoxOn) return Handle(hwnd, s, msg, wParam, lParam);
  // While ink is on, the embedded box sees every message first.
  LRESULT taken = EmbeddedCaptureboxMessage(hwnd, msg, wParam, lParam);
  if (taken == kInkHideScrollBar) {
    // Hiding the bar resizes the field; the flag keeps the size handling
    // from bringing the bar straight back.
    s->inkBarHidden = 1;
    SCROLLINFO none{};
    none.cbSize = sizeof(none);
    none.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
    SetScrollInfo(hwnd, SB_VERT, &none, TRUE);
    return 1;
  }
  if (taken == kInkRefreshScrollBar) {
    s->inkBarHidden = 0;
    UpdateScrollBar(s);
    return 1;
  }
  if (taken != 0) return taken;
  LRESULT result = Handle(hwnd, s, msg, wParam, lParam);
  // The state may be gone (WM_DESTROY, a re-creation): only the host is
  // named here.
  EmbeddedCaptureboxPaint(hwnd, msg);
  return result;
}
