// stroke-shapes [out.png]: the 40 stroke shapes, each built from its key
// points on a 1,024-unit grid (y down; tests/support/stroke_key_points.h,
// which the stroke tests use too) and drawn in a cell of an 8 x 5 sheet in
// the order of StrokeShapeTable; the key points show as small red squares.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/stroke_shapes.h"
#include "platform/automation.h"
#include "platform/message.h"
#include "platform/ui.h"
#include "tests/support/stroke_key_points.h"
#include "toolkit/draw_context.h"

namespace {

// A key-point coordinate x lands at left + x * 160 / 1024 pixels, so 512 units is 80 px, the
// middle of a cell.
constexpr int kCell = 160;  // pixels per 1,024 units
constexpr int kColumns = 8;
constexpr int kRows = 5;

// The outline with each cubic pair flattened into 12 pieces.
std::vector<POINT> Flatten(const StrokeOutline& o, int left, int top) {
  std::vector<POINT> out;
  auto px = [&](double x, double y) {
    out.push_back({static_cast<LONG>(left + x * kCell / 1024), static_cast<LONG>(top + y * kCell / 1024)});
  };
  for (uint32_t i = 0; i < o.count; ++i) {
    // A control point with a point before it and one after it starts a cubic. points[i-1] is the
    // start, i and i+1 are the controls, and (i + 2) % count is the end, which wraps to point 0
    // when the pair closes the outline. A control at index 0 or at the last index is pushed as a
    // plain point.
    if (o.kinds[i] == kOutlineControl && i >= 1 && i + 1 < o.count) {
      uint32_t end = (i + 2) % o.count;
      // Samples start at s = 1 because the curve's start point was already pushed as the previous
      // point.
      for (int s = 1; s <= 12; ++s) {
        double t = s / 12.0, u = 1 - t;
        // These are the Bernstein weights. At s = 12, d is 1, so the last sample falls exactly on
        // the end point.
        double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
        px(a * o.points[i - 1][0] + b * o.points[i][0] + c * o.points[i + 1][0] + d * o.points[end][0],
           a * o.points[i - 1][1] + b * o.points[i][1] + c * o.points[i + 1][1] + d * o.points[end][1]);
      }
      // Together with the loop's ++i, this skips the second control and the end point, which the
      // last sample already placed.
      i += 2;  // the pair and the point it ends on
      continue;
    }
    px(o.points[i][0], o.points[i][1]);
  }
  return out;
}

LRESULT SheetProc(HWND hwnd, UINT message, WPARAM w, LPARAM l) { return DefWindowProcW(hwnd, message, w, l); }

}  // namespace

int main(int argc, char** argv) {
  const char* path = argc > 1 ? argv[1] : "stroke-shapes.png";
  if (!InitUiThread()) return 1;
  WNDCLASSW wc{};
  wc.lpfnWndProc = &SheetProc;
  wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<intptr_t>(COLOR_WINDOW + 1));
  wc.lpszClassName = u"SorviStrokeSheet";
  RegisterClassW(&wc);
  HWND sheet = CreateWindowExW(0, wc.lpszClassName, u"Stroke shapes", WS_POPUP | WS_VISIBLE, 0, 0, kColumns * kCell,
                               kRows * kCell, nullptr, nullptr, nullptr, nullptr);
  if (!sheet) return 1;
  // Any pending paint is handled now, before the sheet is drawn over it.
  UpdateWindow(sheet);
  DrawContext* draw = NewDrawContext(sheet, nullptr);
  FillShortRect(draw, {0, 0, kColumns * kCell, kRows * kCell}, 0xFFFFFF);
  const std::vector<StrokeKeyPoints>& strokes = StrokeKeyPointTable();
  // The loop stops at the shorter of the two tables.
  for (int i = 0; i < kStrokeShapeCount && i < static_cast<int>(strokes.size()); ++i) {
    // A mismatch would feed one shape's key points to another shape's builder, so the program
    // exits with 1 and writes no file.
    if (std::string(strokes[i].name) != StrokeShapeTable[i].name) {
      std::fprintf(stderr, "key points %d are for \"%s\", not \"%s\"\n", i, strokes[i].name, StrokeShapeTable[i].name);
      return 1;
    }
    // Shape 13, for example, lands in column 5, row 1, so left is 800 and top is 160.
    int left = (i % kColumns) * kCell, top = (i / kColumns) * kCell;
    // The one-pixel inset leaves a white gutter between cells. With 8 columns the tint follows the
    // column: cells 0 and 8 share a tint.
    FillShortRect(draw, {int16_t(left + 1), int16_t(top + 1), kCell - 2, kCell - 2}, i % 2 ? 0xF4F4F4 : 0xEAF0F8);
    StrokeOutline o;
    std::memset(&o, 0, sizeof o);
    o.thickHalfWidth = 40;
    o.thinHalfWidth = 16;
    o.markFlag = 1;
    ResetStrokeOutline(&o);
    StrokeShapeTable[i].builder(&o, strokes[i].keys.data());
    std::vector<POINT> poly = Flatten(o, left, top);
    FillPolygon(draw, 0x202020, poly.data(), static_cast<int>(poly.size()));
    // The keys are flat x, y pairs. The k + 1 guard drops a trailing odd value.
    for (size_t k = 0; k + 1 < strokes[i].keys.size(); k += 2) {
      int x = left + strokes[i].keys[k] * kCell / 1024, y = top + strokes[i].keys[k + 1] * kCell / 1024;
      // Each mark is a 3 x 3 square centred on the key point.
      FillShortRect(draw, {int16_t(x - 1), int16_t(y - 1), 3, 3}, 0xD04040);
    }
  }
  // The exit status follows whether the PNG was written.
  BOOL saved = AutoSaveWindowPng(sheet, path);
  FreeDrawContext(draw);
  std::printf("%s %s\n", saved ? "wrote" : "could not write", path);
  return saved ? 0 : 1;
}
