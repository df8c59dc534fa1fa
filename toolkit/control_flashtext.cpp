#include "toolkit/control_flashtext.h"

#include <algorithm>
#include <cstdlib>

#include "toolkit/app_context.h"
#include "toolkit/control_frame.h"
#include "toolkit/text_service.h"
#include "toolkit/ui_scale.h"

namespace {

// The pop-up open now, and the window that had the keyboard focus before
// it. A pop-up that opens over another inherits that window: the older one
// closes as the new one takes the focus, and must not take the focus back.
HWND g_current = nullptr;
HWND g_focusBefore = nullptr;

uint16_t InterfaceSlot() { return AppContextPointer ? AppContextPointer->fontId : 0; }

// Lines a pop-up of any height could hold: the notice is short.
constexpr int kMaxLines = kFlashTextMaxChars;

void PaintFlashText(HWND hwnd) {
  PAINTSTRUCT paint{};
  BeginPaint(hwnd, &paint);
  DrawContext* context = NewDrawContext(hwnd, AppInstance);
  if (context) {
    int size = static_cast<int>(GetWindowLongPtrW(hwnd, GWL_USERDATA));
    bool inverted = size < 0;
    size = std::abs(size);
    ColorWord text = inverted ? 0xFFFFFF : kColorStatic;
    ColorWord background = inverted ? 0x000000 : kColorStatic;
    RECT client{};
    GetClientRect(hwnd, &client);
    // The whole pop-up takes the text's background, so that an inverted
    // notice is black to its border and not only behind its letters.
    FillShortRect(context, RectToShortRect(client), background);
    WCHAR buffer[kFlashTextMaxChars + 1] = {};
    GetWindowTextW(hwnd, buffer, kFlashTextMaxChars + 1);
    const int m = FlashTextMargin();
    const int lineHeight = GetLineHeight(AppEngine(), InterfaceSlot(), static_cast<uint16_t>(size));
    FlashTextLine lines[kMaxLines];
    int count = WrapFlashText(buffer, size, client.right - 2 * m, lines, kMaxLines);
    for (int i = 0; i < count; ++i) {
      int y = m + i * lineHeight;
      if (i > 0 && y + lineHeight > client.bottom) break;  // a line only partly shown is left out
      TextStyleState style{};
      DrawStyledText(AppEngine(), context, InterfaceSlot(), static_cast<uint16_t>(size), buffer + lines[i].start,
                     lines[i].length, m, y, lineHeight, &style, text, background);
    }
    FreeDrawContext(context);
  }
  EndPaint(hwnd, &paint);
}

// The focus goes back when the pop-up closed by itself or by the user's key
// or tap (its owner, or no window, is active then); when it closed because
// another window became active, that window keeps the activation. A stale
// handle is refused by the platform and nothing happens.
void GiveFocusBack() {
  HWND back = g_focusBefore;
  g_focusBefore = nullptr;
  if (!back || !IsWindow(back)) return;
  HWND active = GetActiveWindow();
  if (active && active != GetAncestor(back, GA_ROOT)) return;
  SetFocus(back);
}

}  // namespace

int FlashTextMargin() { return ScaleByDpi(2); }

int WrapFlashText(const WCHAR* text, int size, int width, FlashTextLine* lines, int maxLines) {
  if (!text || !lines || maxLines <= 0) return 0;
  DictEngine* engine = AppEngine();
  const uint16_t slot = InterfaceSlot(), px = static_cast<uint16_t>(size);
  int count = 0, at = 0;
  do {
    TextStyleState style{};
    // At least one unit a line, so that a room narrower than a letter still
    // moves on.
    int n = std::max<int>(1, FindLineBreak(engine, slot, px, text + at, std::max(width, 1), &style));
    if (text[at] == 0) n = 0;
    int shown = n;
    while (shown > 0 && (text[at + shown - 1] == u' ' || text[at + shown - 1] == u'\n' || text[at + shown - 1] == u'\r'))
      --shown;
    TextStyleState measure{};
    lines[count] = FlashTextLine{static_cast<uint16_t>(at), static_cast<uint16_t>(shown),
                                 MeasureText(engine, slot, px, text + at, static_cast<uint16_t>(shown), &measure)};
    ++count;
    at += n;
    while (text[at] == u' ') ++at;  // the spaces a line broke at start no line
  } while (text[at] != 0 && count < maxLines);
  return count;
}

LRESULT FlashTextWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_CREATE: {
      HWND focus = GetFocus();
      if (!g_current || focus != g_current) g_focusBefore = focus;
      g_current = hwnd;
      SetCapture(hwnd);
      SetFocus(hwnd);
      return 0;
    }
    case WM_DESTROY:
      if (GetCapture() == hwnd) ReleaseCapture();
      if (hwnd == g_current) {
        g_current = nullptr;
        GiveFocusBack();
      }
      return 0;
    case WM_PAINT:
      PaintFlashText(hwnd);
      return 0;
    case WM_KEYDOWN:
    case WM_LBUTTONUP:
      DestroyWindow(hwnd);
      return 0;
    case WM_TIMER:
      KillTimer(hwnd, kFlashTextTimerId);
      DestroyWindow(hwnd);
      return 0;
    case WM_ACTIVATE:
      if (LOWORD(wParam) == WA_INACTIVE) {
        DestroyWindow(hwnd);
        return 0;
      }
      return DefWindowProcW(hwnd, msg, wParam, lParam);
    case WM_LBUTTONDOWN:
      return 0;
    default:
      return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}
