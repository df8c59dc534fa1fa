// stroke-shapes [out.png]: the 40 stroke shapes, each built from its key
// points on a 1,024-unit grid (y down) and drawn in a cell of an 8 x 5
// sheet; the key points show as small grey squares.
#include <cstdio>
#include <cstring>
#include <vector>

#include "app/stroke_shapes.h"
#include "platform/automation.h"
#include "platform/message.h"
#include "platform/ui.h"
#include "toolkit/draw_context.h"

namespace {

struct KeyStroke {
  const char* name;
  std::vector<int32_t> keys;
};

const KeyStroke kStrokes[kStrokeShapeCount] = {
    {"h", {200, 500, 820, 500}},
    {"t", {250, 650, 700, 450}},
    {"s", {500, 150, 500, 870}},
    {"sg", {520, 150, 520, 820, 400, 720}},
    {"p", {620, 200, 300, 800}},
    {"wp", {640, 250, 330, 620}},
    {"sp", {300, 200, 300, 600, 150, 850}},
    {"d", {450, 400, 560, 520}},
    {"n", {400, 250, 800, 780}},
    {"dn", {380, 250, 450, 420, 820, 760}},
    {"pn", {300, 250, 420, 400, 820, 780}},
    {"tn", {250, 600, 480, 480, 820, 800}},
    {"tpn", {250, 600, 420, 480, 560, 560, 840, 820}},
    {"hz", {200, 250, 780, 250, 780, 800}},
    {"hp", {220, 250, 760, 250, 300, 850}},
    {"hg", {200, 350, 760, 350, 640, 470}},
    {"sz", {300, 200, 300, 750, 800, 750}},
    {"sw", {300, 200, 300, 650, 420, 780, 850, 780}},
    {"st", {350, 200, 350, 750, 650, 600}},
    {"pz", {500, 200, 300, 650, 800, 650}},
    {"pd", {450, 250, 350, 550, 700, 750}},
    {"pg", {620, 200, 400, 800, 300, 700}},
    {"wg", {300, 250, 600, 500, 700, 800, 580, 720}},
    {"xg", {350, 200, 650, 780, 520, 700}},
    {"hzz", {200, 250, 500, 250, 500, 600, 820, 600}},
    {"hzw", {200, 200, 500, 200, 500, 600, 620, 760, 880, 760}},
    {"hzt", {200, 220, 600, 220, 600, 700, 850, 560}},
    {"hzg", {200, 250, 780, 250, 780, 800, 660, 700}},
    {"hxg", {220, 250, 650, 250, 820, 820, 700, 730}},
    {"szz", {250, 200, 250, 500, 750, 500, 750, 860}},
    {"szp", {250, 200, 250, 450, 750, 450, 350, 880}},
    {"swg", {300, 200, 300, 650, 420, 780, 820, 780, 820, 650}},
    {"hzzz", {150, 200, 500, 200, 500, 450, 820, 450, 820, 850}},
    {"hzzp", {150, 200, 500, 200, 500, 450, 820, 450, 400, 880}},
    {"hzwg", {150, 200, 480, 200, 480, 560, 600, 700, 880, 700, 880, 560}},
    {"hpwg", {150, 200, 700, 200, 400, 450, 400, 700, 850, 700, 850, 560}},
    {"szzg", {250, 200, 250, 450, 750, 450, 750, 850, 620, 760}},
    {"hzzzg", {150, 200, 480, 200, 480, 450, 820, 450, 820, 850, 700, 760}},
    {"b", {200, 800, 300, 200, 700, 200, 850, 800}},
    {"c", {300, 250, 800, 750}},
};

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
    if (o.kinds[i] == kOutlineControl && i >= 1 && i + 1 < o.count) {
      uint32_t end = (i + 2) % o.count;
      for (int s = 1; s <= 12; ++s) {
        double t = s / 12.0, u = 1 - t;
        double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
        px(a * o.points[i - 1][0] + b * o.points[i][0] + c * o.points[i + 1][0] + d * o.points[end][0],
           a * o.points[i - 1][1] + b * o.points[i][1] + c * o.points[i + 1][1] + d * o.points[end][1]);
      }
      i += 2;  // the pair and the point it ends on
      continue;
    }
    px(o.points[i][0], o.points[i][1]);
  }
  return out;
}

LRESULT SheetProc(HWND hwnd, UINT message, WPARAM w, LPARAM l) {
  return DefWindowProcW(hwnd, message, w, l);
}

}  // namespace

int main(int argc, char** argv) {
  const char* path = argc > 1 ? argv[1] : "stroke-shapes.png";
  InitUiThread();
  WNDCLASSW wc{};
  wc.lpfnWndProc = &SheetProc;
  wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<intptr_t>(COLOR_WINDOW + 1));
  wc.lpszClassName = u"SorviStrokeSheet";
  RegisterClassW(&wc);
  HWND sheet = CreateWindowExW(0, wc.lpszClassName, u"Stroke shapes", WS_POPUP | WS_VISIBLE, 0, 0, kColumns * kCell,
                               kRows * kCell, nullptr, nullptr, nullptr, nullptr);
  if (!sheet) return 1;
  UpdateWindow(sheet);
  DrawContext* draw = NewDrawContext(sheet, nullptr);
  FillShortRect(draw, {0, 0, kColumns * kCell, kRows * kCell}, 0xFFFFFF);
  for (int i = 0; i < kStrokeShapeCount; ++i) {
    int left = (i % kColumns) * kCell, top = (i / kColumns) * kCell;
    FillShortRect(draw, {int16_t(left + 1), int16_t(top + 1), kCell - 2, kCell - 2}, i % 2 ? 0xF4F4F4 : 0xEAF0F8);
    StrokeOutline o;
    std::memset(&o, 0, sizeof o);
    o.thickHalfWidth = 40;
    o.thinHalfWidth = 16;
    o.markFlag = 1;
    ResetStrokeOutline(&o);
    StrokeShapeTable[i].builder(&o, kStrokes[i].keys.data());
    std::vector<POINT> poly = Flatten(o, left, top);
    FillPolygon(draw, 0x202020, poly.data(), static_cast<int>(poly.size()));
    for (size_t k = 0; k + 1 < kStrokes[i].keys.size(); k += 2) {
      int x = left + kStrokes[i].keys[k] * kCell / 1024, y = top + kStrokes[i].keys[k + 1] * kCell / 1024;
      FillShortRect(draw, {int16_t(x - 1), int16_t(y - 1), 3, 3}, 0xD04040);
    }
  }
  BOOL saved = AutoSaveWindowPng(sheet, path);
  FreeDrawContext(draw);
  std::printf("%s %s\n", saved ? "wrote" : "could not write", path);
  return saved ? 0 : 1;
}
