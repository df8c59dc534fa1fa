/*
 * Implements a press button that reports either a tap or a hold to its parent, showing a short
 * letter label or one image-list icon. A press captures the pen, inverts the client area and
 * starts the hold timer. Leaving the area restores the image and stops the timer, and coming back
 * starts both again. If the timer fires while the pen is inside and holds are enabled, the press
 * ends there and a hold is reported; otherwise a release inside reports a tap. Per-window state
 * lives in a window property from WM_CREATE to WM_DESTROY.
 */
#include "toolkit/control_taphold.h"

#include "platform/core.h"
#include "toolkit/app_context.h"
#include "toolkit/control_frame.h"
#include "toolkit/ui_scale.h"

namespace {

constexpr const WCHAR* kTapholdProperty = u"SorviTapholdInfo";
// A label is read up to its first zero unit or this many letters, so a three-letter label needs no
// terminator.
constexpr int kLabelMax = 3;

TapholdState* StateOf(HWND hwnd) { return static_cast<TapholdState*>(GetControlState(hwnd, kTapholdProperty)); }

ShortRect ClientShortRect(HWND hwnd) {
  RECT r{};
  GetClientRect(hwnd, &r);
  return RectToShortRect(r);
}

void Report(HWND hwnd, UINT code) {
  ControlNotify record{};
  SendControlNotify(hwnd, code, &record);
}

void ReportTap(HWND hwnd, const TapholdState* s) {
  // Both the Enter key and a release inside go through here, so tapReportsHold makes both of them
  // report the hold code.
  Report(hwnd, s->info.tapReportsHold ? kTapholdHoldCode : kTapholdTapCode);
}

void PaintLabel(HWND hwnd, TapholdState* s, const ShortRect& client) {
  DrawContext* dc = s->drawContext;
  // With maxSize set, the edged box is centred and no wider or taller than maxSize; the focus edge
  // below still uses the whole client area.
  ShortRect box = TapholdLabelBox(client, s->info.maxSize);
  DrawShortRectEdge(dc, box, kColorStatic);
  // The fill only goes inside the 1-pixel edge, so a box of 2 pixels or less on either side keeps
  // just its edge.
  if (box.width > 2 && box.height > 2) {
    ShortRect inside{static_cast<int16_t>(box.x + 1), static_cast<int16_t>(box.y + 1),
                     static_cast<uint16_t>(box.width - 2), static_cast<uint16_t>(box.height - 2)};
    EraseShortRect(dc, inside, s->info.inverted ? 0xFFFFFF : s->info.color);
  }
  if (s->focused) DrawShortRectEdge(dc, client, kColorStatic);
  int n = 0;
  while (n < kLabelMax && s->info.label[n]) ++n;
  if (!n) return;
  LetterGlyphStrip strip = LetterStripForMetric(GetUiMetric());
  // The strip bitmap is loaded on every paint and deleted at the end, whether or not a DC was
  // obtained.
  HBITMAP bitmap = LoadBitmapW(AppInstance, MAKEINTRESOURCEW(strip.resource));
  if (!bitmap) return;
  HDC target = AcquireDrawDC(dc);
  HDC source = target ? CreateCompatibleDC(target) : nullptr;
  if (source) {
    HGDIOBJ old = SelectObject(source, bitmap);
    int xs[kLabelMax] = {};
    TapholdLetterPositions(box.x, box.width, strip.glyphWidth, n, xs);
    int y = box.y + (box.height - strip.glyphHeight) / 2;
    // Inverted labels copy each glyph inverted over a white fill; otherwise glyphs are ORed onto
    // the label colour.
    DWORD rop = s->info.inverted ? NOTSRCCOPY : SRCPAINT;
    for (int i = 0; i < n; ++i) {
      int glyph = LetterGlyphIndex(s->info.label[i]);
      // Glyphs sit side by side in the strip, so glyph k starts at column k * glyphWidth.
      BitBlt(target, xs[i], y, strip.glyphWidth, strip.glyphHeight, source, glyph * strip.glyphWidth, 0, rop);
    }
    SelectObject(source, old);
    DeleteDC(source);
  }
  if (target) ReleaseDrawDC(dc);
  DeleteObject(bitmap);
  (void)hwnd;
}

void PaintImage(TapholdState* s, const ShortRect& client) {
  if (s->info.imageList && s->info.imageIndex >= 0) {
    int cx = 0, cy = 0;
    ImageList_GetIconSize(s->info.imageList, &cx, &cy);
    // An icon larger than the client area is placed at the left or top edge rather than at a
    // negative offset.
    int x = cx > client.width ? 0 : (client.width - cx) / 2;
    int y = cy > client.height ? 0 : (client.height - cy) / 2;
    if (HDC dc = AcquireDrawDC(s->drawContext)) {
      ImageList_DrawEx(s->info.imageList, s->info.imageIndex, dc, client.x + x, client.y + y, 0, 0, CLR_NONE,
                       CLR_DEFAULT, ILD_TRANSPARENT);
      ReleaseDrawDC(s->drawContext);
    }
  }
  if (s->focused) DrawShortRectEdge(s->drawContext, client, kColorStatic);
}

void Paint(HWND hwnd, TapholdState* s) {
  PAINTSTRUCT paint{};
  BeginPaint(hwnd, &paint);
  ShortRect client = ClientShortRect(hwnd);
  if (s->info.textLabel) {
    PaintLabel(hwnd, s, client);
  } else {
    PaintImage(s, client);
  }
  EndPaint(hwnd, &paint);
}

// A new record ends a press in progress; a record with neither an image
// list nor a label keeps the old image list.
void SetInfo(HWND hwnd, TapholdState* s, const TapholdButtonInfo* info) {
  if (s->penDown) {
    s->penDown = 0;
    ReleaseCapture();
  }
  HIMAGELIST old = s->info.imageList;
  if (info) s->info = *info;
  if (!s->info.imageList && !s->info.textLabel) s->info.imageList = old;
  InvalidateRect(hwnd, nullptr, TRUE);
}

}  // namespace

LetterGlyphStrip LetterStripForMetric(int16_t metric) {
  if (metric == 32) return kLetterStripLarge;
  if (metric == 22) return kLetterStripMedium;
  return kLetterStripSmall;
}

int LetterGlyphIndex(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a';
  // Letters ignore case; digits follow at 26..35, '-' is 36 and any other character uses slot 37.
  if (c >= '0' && c <= '9') return 26 + (c - '0');
  if (c == '-') return 36;
  return 37;
}

ShortRect TapholdLabelBox(const ShortRect& client, uint16_t maxSize) {
  ShortRect box = client;
  if (!maxSize) return box;  // no limit on either side
  // Example: width 50 with maxSize 30 gives x + 10 and width 30.
  if (box.width > maxSize) {
    box.x = static_cast<int16_t>(box.x + (box.width - maxSize) / 2);
    box.width = maxSize;
  }
  if (box.height > maxSize) {
    box.y = static_cast<int16_t>(box.y + (box.height - maxSize) / 2);
    box.height = maxSize;
  }
  return box;
}

void TapholdLetterPositions(int boxX, int boxWidth, int glyphWidth, int n, int* xs) {
  if (n <= 0) return;
  // Example: box 40 wide, glyphs 10, n = 2: d = 20, gap = 6, r = 2, lead = 1, so letters start at
  // boxX + 7 and boxX + 23.
  int d = boxWidth - glyphWidth * n;
  int gap = d / (n + 1);
  int r = d % (n + 1);
  int lead = r / 2;
  int after = 0;
  // Two letters with an odd remainder: the spare pixel goes after each
  // letter rather than half of it before the first.
  if (n == 2 && r % 2 != 0) {
    lead = 0;
    after = r;
  }
  int x = boxX + lead + gap;
  for (int i = 0; i < n; ++i) {
    xs[i] = x;
    x += glyphWidth + gap + after;
  }
}

LRESULT TapholdWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_CREATE) {
    // LPTR zero-fills the state, so without create params the info, flags and pen state all start
    // at zero.
    auto* s = static_cast<TapholdState*>(LocalAlloc(LPTR, sizeof(TapholdState)));
    if (!s) return -1;
    auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    if (create && create->lpCreateParams) s->info = *static_cast<const TapholdButtonInfo*>(create->lpCreateParams);
    s->drawContext = NewDrawContext(hwnd, AppInstance);
    SetControlState(hwnd, kTapholdProperty, s);
    return 1;
  }
  TapholdState* s = StateOf(hwnd);
  // Messages that arrive with no state attached are left to the default procedure.
  if (!s) return DefWindowProcW(hwnd, msg, wParam, lParam);
  switch (msg) {
    case WM_DESTROY:
      KillTimer(hwnd, HoldTimerId);
      RemoveControlState(hwnd, kTapholdProperty);
      FreeDrawContext(s->drawContext);
      LocalFree(s);
      return 1;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      s->focused = msg == WM_SETFOCUS ? 1 : 0;
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_KEYDOWN:
      if (wParam == VK_RETURN) ReportTap(hwnd, s);
      return 1;
    case WM_GETDLGCODE:
      return DLGC_BUTTON;
    case WM_LBUTTONDOWN:
      // shown tracks whether the client area is currently inverted; each press starts with it
      // inverted.
      s->penDown = 1;
      SetCapture(hwnd);
      s->shown = 1;
      InvertShortRect(s->drawContext, ClientShortRect(hwnd));
      SetTimer(hwnd, HoldTimerId, kHoldTime, nullptr);
      return 1;
    case WM_MOUSEMOVE: {
      if (!s->penDown) return 1;
      ShortRect client = ClientShortRect(hwnd);
      uint8_t inside = ShortRectContains(client, PenX(lParam), PenY(lParam)) ? 1 : 0;
      // The image is inverted only when the pen crosses the edge, and re-entering restarts the
      // full hold time.
      if (inside != s->shown) {
        InvertShortRect(s->drawContext, client);
        s->shown = inside;
        if (inside) {
          SetTimer(hwnd, HoldTimerId, kHoldTime, nullptr);
        } else {
          KillTimer(hwnd, HoldTimerId);
        }
      }
      return 1;
    }
    case WM_TIMER:
      if (wParam != HoldTimerId) return 1;
      KillTimer(hwnd, HoldTimerId);
      // With holds disabled, or the pen outside, the timer just stops and the eventual release
      // decides on a tap.
      if (s->info.holdEnabled && s->shown) {
        s->penDown = 0;  // before the capture goes, so the release finds no press
        ReleaseCapture();
        // Drawn at rest before the hold is reported: what the hold runs (a
        // menu whose choice redraws the button, or that takes the pen's
        // release) must not have the button inverted back afterwards.
        s->shown = 0;
        InvalidateRect(hwnd, nullptr, TRUE);
        UpdateWindow(hwnd);
        Report(hwnd, kTapholdHoldCode);
      }
      return 1;
    case WM_LBUTTONUP: {
      // A release after a reported hold finds penDown cleared and reports nothing.
      if (!s->penDown) return 1;
      KillTimer(hwnd, HoldTimerId);
      s->penDown = 0;
      ReleaseCapture();
      bool inside = ShortRectContains(ClientShortRect(hwnd), PenX(lParam), PenY(lParam));
      s->shown = 0;
      if (inside) ReportTap(hwnd, s);
      // The tap report can run code that destroys the button, so the repaint is skipped if the
      // window is gone.
      if (IsWindow(hwnd)) InvalidateRect(hwnd, nullptr, TRUE);
      return 1;
    }
    case WM_CAPTURECHANGED:
      // Losing the capture to another window stops the hold timer so that no hold is reported
      // afterwards.
      KillTimer(hwnd, HoldTimerId);
      return 1;
    case kTapholdSetInfo:
      SetInfo(hwnd, s, reinterpret_cast<const TapholdButtonInfo*>(lParam));
      return 1;
    case WM_PAINT:
      Paint(hwnd, s);
      return 1;
    default:
      return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}
