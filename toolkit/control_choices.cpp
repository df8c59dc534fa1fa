/*
 * Implements a window control that lays out up to eight choices in a grid of equal cells, draws
 * each by its kind, and turns taps into a callback carrying the choice's index. On WM_CREATE the
 * window procedure builds a ChoicesState from the caller's record plus scaled sizes and keeps it
 * as a window property; WM_DESTROY frees it. LayoutChoices sets rows, columns and pitches from the
 * rectangle and the count. DrawChoices paints either the grid or one expanded choice, and
 * ChoicesPenEvent hit-tests with the same pitches, so both depend on a layout having run. Changing
 * a text, a kind or the shown count always closes the expanded view.
 */
#include "toolkit/control_choices.h"

#include <algorithm>

#include "platform/core.h"
#include "toolkit/app_context.h"
#include "toolkit/text_service.h"
#include "toolkit/ui_scale.h"

namespace {

constexpr const WCHAR* kChoicesProperty = u"SorviChoicesInfo";
constexpr uint32_t kCorrectFill = 0xC8FFC8;
constexpr uint32_t kWrongFill = 0xFFC8C8;

ChoicesState* StateOf(HWND hwnd) { return static_cast<ChoicesState*>(GetControlState(hwnd, kChoicesProperty)); }

uint16_t ClampCount(uint32_t count) { return static_cast<uint16_t>(std::min<uint32_t>(count, kMaxChoices)); }

// The second word GetFontMetrics fills is used as the height of one text line throughout this
// file, separate from rowPitch.
int CellHeight(const ChoicesState* s) {
  uint16_t metrics[4] = {};
  GetFontMetrics(s->engine, s->fontSlot, s->fontSize, metrics);
  return metrics[1];
}

// Counts units up to the terminator, which SetChoiceText always writes inside the 80-unit slot; a
// slot never set stays zero-filled.
uint16_t UnitCount(const WCHAR* text) {
  uint16_t n = 0;
  while (text[n]) ++n;
  return n;
}

// Draws `count` units in the static-text colour on a transparent background; only the choice
// number is bold.
int DrawText(const ChoicesState* s, const WCHAR* text, uint16_t count, int x, int y, int height, bool bold) {
  TextStyleState style{};
  style.bold = bold ? 1 : 0;
  return DrawStyledText(s->engine, s->drawContext, s->fontSlot, s->fontSize, text, count, x, y, height, &style,
                        kColorStaticText, kColorTransparent);
}

// Returns how many units of text fit in width; a non-positive width gives 0, so a cell too narrow
// draws nothing.
uint16_t Fit(const ChoicesState* s, const WCHAR* text, int width) {
  if (width <= 0) return 0;
  TextStyleState style{};
  return FitText(s->engine, s->fontSlot, s->fontSize, text, width, &style);
}

// The text area above the two buttons of the expanded view.
int ExpandedAvail(const ChoicesState* s) { return s->rect.height - CellHeight(s) - 2; }

// Wraps the expanded text into as many lines of cell+1 pixels as fit above the buttons, centring
// the leftover space. Example: avail 50 and cell 15 give 3 lines, starting (50 % 16) / 2 = 1 pixel
// down.
void DrawExpanded(ChoicesState* s) {
  const ShortRect& r = s->rect;
  int cell = CellHeight(s);
  int avail = ExpandedAvail(s);
  // When the control is shorter than one line, avail is not positive: no text is drawn, but the
  // divider and buttons still are.
  if (avail > 0 && cell + 1 > 0) {
    int lines = avail / (cell + 1);
    int y = r.y + (avail % (cell + 1)) / 2;
    const WCHAR* rest = s->texts[s->expanded];
    for (int line = 0; line < lines && *rest; ++line) {
      uint16_t n = Fit(s, rest, r.width - 4);
      // Stops when not even one unit fits, because rest would otherwise never advance.
      if (!n) break;
      DrawText(s, rest, n, r.x + 2, y, cell, false);
      rest += n;
      y += cell + 1;
    }
  }
  // below is the separator row; the labels start one row under it, Confirm on the left and Cancel
  // to the right of middle.
  int below = r.y + avail + 1;
  int middle = r.x + 1 + r.width / 2;
  DrawLineColored(s->drawContext, r.x, below, r.x + r.width - 2, below, kColorStatic);
  DrawLineColored(s->drawContext, middle, below, middle, r.y + r.height - 2, kColorStatic);
  DrawText(s, u"Confirm", 7, r.x + 2, r.y + avail + 2, cell, false);
  DrawText(s, u"Cancel", 6, middle + 2, r.y + avail + 2, cell, false);
}

// Draws one cell and records whether a tap should open the expanded view. This happens only when
// the text was cut short or expandAll is set; an empty kind is never expandable.
void DrawChoice(ChoicesState* s, int i, const ShortRect& cell) {
  int kind = s->kinds[i];
  if (kind == kChoiceEmpty) {
    s->expandable[i] = 0;
    return;
  }
  int fontCell = CellHeight(s);
  // Every kind starts its text after the icon column (the icon plus an inset on each side), so
  // texts line up whether or not a mark is drawn.
  int pad = s->iconSize + 2 * s->inset;
  int textX = cell.x + pad;
  int textY = cell.y + (s->rowPitch - fontCell) / 2;
  if (kind == kChoiceCorrect || kind == kChoiceWrong) {
    // The fill stays inside the one-pixel grid lines; a cell of 2 pixels or less gets no fill.
    if (cell.width > 2 && cell.height > 2) {
      ShortRect inside{static_cast<int16_t>(cell.x + 1), static_cast<int16_t>(cell.y + 1),
                       static_cast<uint16_t>(cell.width - 2), static_cast<uint16_t>(cell.height - 2)};
      EraseShortRect(s->drawContext, inside, kind == kChoiceCorrect ? kCorrectFill : kWrongFill);
    }
    uint32_t bitmap = kind == kChoiceCorrect ? s->correctBitmap : s->wrongBitmap;
    if (bitmap) {
      DrawBitmapResource(s->drawContext, bitmap, cell.x + s->inset, cell.y + (s->rowPitch - s->iconSize) / 2, 0, 0);
    }
  } else if (kind == kChoiceActive) {
    // i is below shownCount, which is at most 8, so the digit is one of 1 to 8.
    WCHAR digit = static_cast<WCHAR>(u'1' + i);
    DrawText(s, &digit, 1, cell.x + 2, textY, fontCell, true);
  }
  const WCHAR* text = s->texts[i];
  // Fits against columnPitch rather than the cell passed in, less the icon column and one pixel
  // for the grid line.
  uint16_t n = Fit(s, text, s->columnPitch - pad - 1);
  DrawText(s, text, n, textX, textY, fontCell, false);
  // ChoicesPenEvent reads this flag on pen up, so it reflects the most recent paint.
  s->expandable[i] = (s->expandAll || n < UnitCount(text)) ? 1 : 0;
}

// Choice i sits in column i / rows and row i % rows, the inverse of the index ChoicesPenEvent
// computes from a tap.
void DrawList(ChoicesState* s) {
  const ShortRect& r = s->rect;
  // When more choices exist than are shown, one empty cell past them also gets its lines, closing
  // the last shown cell. Example: 3 shown of 5 draws lines for 4 cells.
  int n = s->shownCount < s->count ? s->shownCount + 1 : s->shownCount;
  // Beside the first column, the empty cells below the last choice keep
  // their lines, closing the cell above them.
  const int cells = s->columns > 1 ? std::max(n, s->rows * s->columns) : n;
  for (int i = 0; i < cells; ++i) {
    int column = i / s->rows;
    int row = i % s->rows;
    int x = r.x + s->columnPitch * column;
    int y = r.y + s->rowPitch * row;
    if (column > 0) DrawLineColored(s->drawContext, x - 1, y, x - 1, y + s->rowPitch, kColorStatic);
    if (row > 0) DrawLineColored(s->drawContext, x, y - 1, x + s->columnPitch - 1, y - 1, kColorStatic);
    // Cells past shownCount get their lines only.
    if (i >= s->shownCount) continue;
    // The last row reaches down to the bottom edge.
    int height = s->rowPitch - 1;
    // Absorbs the rounding of rowPitch. Example: a height of 61 with 3 rows gives pitch 20, and
    // the last row at y 40 gets 61 - 1 - 40 = 20 instead of 19.
    if (row == s->rows - 1) height = std::max(0, r.y + r.height - 1 - y);
    ShortRect cell{static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<uint16_t>(s->columnPitch - 1),
                   static_cast<uint16_t>(height)};
    DrawChoice(s, i, cell);
  }
}

ShortRect ClientShortRect(HWND hwnd) {
  RECT r{};
  GetClientRect(hwnd, &r);
  return RectToShortRect(r);
}

// Overwrites window, rect, draw context, callback and the four scaled sizes in the caller's
// record. A missing record leaves fonts, count and bitmaps zero. On failure the draw context is
// freed here, since no state owns it yet.
bool MakeChoices(HWND hwnd, const ChoicesCreateParams* given) {
  ChoicesCreateParams record{};
  if (given) record = *given;
  record.window = hwnd;
  record.rect = ClientShortRect(hwnd);
  record.drawContext = NewDrawContext(hwnd, AppInstance);
  if (!record.drawContext) return false;
  record.callback = &SendChoicesNotify;
  record.iconSize = static_cast<uint16_t>(ScaleByDpi(15));
  record.inset = static_cast<uint16_t>(ScaleByDpi(3));
  record.fourthSize = static_cast<uint16_t>(ScaleByDpi(150));
  record.rowHeight = static_cast<uint16_t>(ScaleByDpi(20));
  ChoicesState* state = NewChoicesState(AppEngine(), &record);
  if (!state) {
    FreeDrawContext(record.drawContext);
    return false;
  }
  SetControlState(hwnd, kChoicesProperty, state);
  return true;
}

}  // namespace

ChoicesState* NewChoicesState(DictEngine* engine, const ChoicesCreateParams* p) {
  auto* s = static_cast<ChoicesState*>(LocalAlloc(LPTR, sizeof(ChoicesState)));
  if (!s) return nullptr;
  s->window = p->window;
  s->engine = engine;
  s->drawContext = p->drawContext;
  s->rect = p->rect;
  s->fontSlot = p->fontSlot;
  s->fontSize = p->fontSize;
  s->callback = p->callback;
  s->correctBitmap = p->correctBitmap;
  s->wrongBitmap = p->wrongBitmap;
  s->iconSize = p->iconSize;
  s->inset = p->inset;
  s->fourthSize = p->fourthSize;
  s->rowHeight = p->rowHeight;
  s->expanded = -1;
  // Comes after rect and rowHeight are copied, because the layout is computed from them.
  LayoutChoices(s, p->count);
  return s;
}

void FreeChoicesState(ChoicesState* state) {
  if (!state) return;
  FreeDrawContext(state->drawContext);
  LocalFree(state);
}

// Rows are as many rowHeight+1 slots as fit, but never more than count; columns take the rest.
// Example: height 59, rowHeight 19 and count 5 give rows min(5, 60 / 20) = 3, columns 2 and
// rowPitch 20.
uint16_t LayoutChoices(ChoicesState* s, uint16_t count) {
  count = ClampCount(count);
  // An empty rectangle returns before anything is stored, so rows, columns and count keep their
  // earlier values.
  if (!s->rect.width || !s->rect.height) return 0;
  uint16_t rows = static_cast<uint16_t>(std::min<int>(count, (s->rect.height + 1) / (s->rowHeight + 1)));
  s->rows = rows;
  s->columns = 1;
  // Zero rows makes DrawChoices stop after the background fill, and makes the pen test reject
  // every tap.
  if (!rows) return 0;
  // The choices the rows do not hold go on in the next column, so that
  // none goes missing from a control too short for one column of them.
  s->columns = static_cast<uint16_t>((count + rows - 1) / rows);
  s->rowPitch = static_cast<uint16_t>((s->rect.height + 1) / rows);
  // Each pitch includes one grid-line pixel that the last cell does not need, so (size + 1) / n
  // divides the rectangle evenly.
  s->columnPitch = static_cast<uint16_t>((s->rect.width + 1) / s->columns);
  s->count = count;
  return rows;
}

void SetChoicesRect(ChoicesState* s, const ShortRect& rect) {
  s->rect = rect;
  LayoutChoices(s, s->count);
}

// Leading spaces are dropped and the text is cut to 79 units; null empties the slot. An
// out-of-range index still closes the expanded view.
void SetChoiceText(ChoicesState* s, uint32_t index, const WCHAR* text) {
  if (index < kMaxChoices) {
    WCHAR* out = s->texts[index];
    int n = 0;
    if (text) {
      while (*text == u' ') ++text;
      while (n < kChoiceTextUnits - 1 && text[n]) {
        out[n] = text[n];
        ++n;
      }
    }
    out[n] = 0;
  }
  s->expanded = -1;
}

void SetChoiceKind(ChoicesState* s, uint32_t index, int32_t kind) {
  if (index < kMaxChoices) s->kinds[index] = kind;
  s->expanded = -1;
}

void SetShownChoices(ChoicesState* s, uint16_t count) {
  // Limited both to the cells the current grid has and to 8.
  s->shownCount = ClampCount(std::min<uint32_t>(count, static_cast<uint32_t>(s->rows) * s->columns));
  s->expanded = -1;
}

void DrawChoices(ChoicesState* s) {
  const ShortRect& r = s->rect;
  FillShortRect(s->drawContext, r, kColorStatic);
  if (!s->rows) return;
  // The frame lies inside the control: a row above it would be clipped
  // away, leaving the first choice open at the top.
  DrawShortRectEdge(s->drawContext, r, kColorStatic);
  // An expanded index outside 0 to 7 falls back to the list.
  if (s->expanded >= 0 && s->expanded < kMaxChoices) {
    DrawExpanded(s);
  } else {
    DrawList(s);
  }
}

// Pen down records the area to track; a tap takes effect only when PressAreaUp reports the release
// inside it. In the expanded view the areas are the text, Cancel on the right and Confirm on the
// left.
int ChoicesPenEvent(ChoicesState* s, int event, int x, int y) {
  const ShortRect& r = s->rect;
  switch (event) {
    case kPenDown: {
      // Cleared first so that, when this down is rejected, the later moves and the up are ignored.
      s->pressed.penDown = 0;
      s->pressed.shown = 0;
      ShortRect area{};
      if (s->expanded < 0) {
        // A tap left of or above the rectangle would give a negative quotient that truncates to 0,
        // so it is rejected before dividing.
        if (!s->columnPitch || !s->rowPitch || x < r.x || y < r.y) return 0;
        int column = (x - r.x) / s->columnPitch;
        int row = (y - r.y) / s->rowPitch;
        // Example: with 3 rows, a tap in column 1, row 2 gives index 5.
        int index = row + s->rows * column;
        if (column >= s->columns || row >= s->rows || index >= s->shownCount) return 0;
        // Only kind 1 can be pressed; correct and wrong marks ignore taps.
        if (s->kinds[index] != kChoiceActive) return 0;
        area = ShortRect{static_cast<int16_t>(r.x + s->columnPitch * column),
                         static_cast<int16_t>(r.y + s->rowPitch * row), static_cast<uint16_t>(s->columnPitch - 1),
                         static_cast<uint16_t>(s->rowPitch - 1)};
        s->pressedIndex = static_cast<uint16_t>(index);
      } else {
        int avail = ExpandedAvail(s);
        int half = r.width / 2;
        int buttonHeight = std::max(0, r.height - avail - 3);
        if (y > r.y + avail && x > r.x + half) {
          area = ShortRect{static_cast<int16_t>(r.x + half + 1), static_cast<int16_t>(r.y + avail + 2),
                           static_cast<uint16_t>(std::max(0, r.width - half - 2)), static_cast<uint16_t>(buttonHeight)};
          s->bottomButton = 1;
        } else if (y > r.y + avail) {
          area = ShortRect{static_cast<int16_t>(r.x + 1), static_cast<int16_t>(r.y + avail + 2),
                           static_cast<uint16_t>(half), static_cast<uint16_t>(buttonHeight)};
          s->bottomButton = 0;
        } else {
          area = ShortRect{static_cast<int16_t>(r.x + 1), static_cast<int16_t>(r.y + 1),
                           static_cast<uint16_t>(std::max(0, r.width - 2)), static_cast<uint16_t>(std::max(0, avail))};
          s->bottomButton = 0;
        }
      }
      PressAreaDown(s->drawContext, &s->pressed, area);
      return 1;
    }
    case kPenMove:
      if (!s->pressed.penDown) return 0;
      PressAreaMove(s->drawContext, &s->pressed, x, y);
      return 1;
    case kPenUp: {
      if (!s->pressed.penDown) return 0;
      if (!PressAreaUp(s->drawContext, &s->pressed, x, y)) return 0;
      if (s->expanded < 0) {
        uint16_t index = s->pressedIndex;
        // An expandable choice opens instead of reporting; the report then comes from the expanded
        // view.
        if (index < kMaxChoices && s->expandable[index]) {
          s->expanded = static_cast<int16_t>(index);
          DrawChoices(s);
        } else if (s->callback) {
          s->callback(s->window, index);
        }
        return 1;
      }
      // Confirm or a tap on the text reports the expanded index; Cancel (bottomButton 1) only
      // closes the view.
      int16_t chosen = s->expanded;
      if (s->bottomButton == 0 && s->callback) s->callback(s->window, static_cast<uint32_t>(chosen));
      s->expanded = -1;
      DrawChoices(s);
      return 1;
    }
    default:
      return 0;
  }
}

LRESULT ChoicesWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_CREATE) {
    auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    const auto* given = create ? static_cast<const ChoicesCreateParams*>(create->lpCreateParams) : nullptr;
    // Returning -1 makes window creation fail when the state cannot be made.
    return MakeChoices(hwnd, given) ? 0 : -1;
  }
  ChoicesState* s = StateOf(hwnd);
  // Messages that arrive before a successful WM_CREATE or after WM_DESTROY find no state and go to
  // the default procedure.
  if (!s) return DefWindowProcW(hwnd, msg, wParam, lParam);
  switch (msg) {
    case WM_DESTROY:
      // The property is removed before freeing, so no later message finds the freed state.
      FreeChoicesState(static_cast<ChoicesState*>(RemoveControlState(hwnd, kChoicesProperty)));
      return 1;
    case WM_MOVE:
    case WM_SIZE:
    case WM_WINDOWPOSCHANGED:
      SetChoicesRect(s, ClientShortRect(hwnd));
      // Also passed on, so the default handling that sends WM_SIZE and WM_MOVE still runs.
      if (msg == WM_WINDOWPOSCHANGED) DefWindowProcW(hwnd, msg, wParam, lParam);
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT paint{};
      BeginPaint(hwnd, &paint);
      DrawChoices(s);
      EndPaint(hwnd, &paint);
      return 1;
    }
    case kChoicesSetText:
      // Only the low word of wParam is taken as the index.
      SetChoiceText(s, LOWORD(wParam), reinterpret_cast<const WCHAR*>(lParam));
      return 1;
    case kChoicesSetKind:
      SetChoiceKind(s, static_cast<uint32_t>(wParam), static_cast<int32_t>(lParam));
      return 1;
    case kChoicesSetShown:
      // Saturates at 0xFFFF before narrowing, so a large value becomes the maximum rather than
      // wrapping.
      SetShownChoices(s, static_cast<uint16_t>(std::min<WPARAM>(wParam, 0xFFFF)));
      return 1;
    case kChoicesGetCount:
      return s->count;
    case kChoicesLayout:
      // Returns the number of rows laid out, not the count.
      return LayoutChoices(s, LOWORD(wParam));
    case kChoicesExpandAll:
      s->expandAll = static_cast<uint8_t>(wParam & 0xFF);
      return 1;
    case WM_LBUTTONDOWN:
      SetCapture(hwnd);
      ChoicesPenEvent(s, kPenDown, PenX(lParam), PenY(lParam));
      return 1;
    case WM_MOUSEMOVE:
      ChoicesPenEvent(s, kPenMove, PenX(lParam), PenY(lParam));
      return 1;
    case WM_LBUTTONUP:
      ChoicesPenEvent(s, kPenUp, PenX(lParam), PenY(lParam));
      // Capture is released only after the pen-up has been handled, so the WM_CAPTURECHANGED it
      // causes arrives afterwards.
      ReleaseCapture();
      return 1;
    case WM_CAPTURECHANGED:
      // Losing capture cancels the tracked press.
      PressAreaCancel(s->drawContext, &s->pressed);
      return 1;
    default:
      return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}
