#include "app/stroke_shapes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/stroke_key_points.h"

namespace {

StrokeOutline MakeOutline(int32_t thick, int32_t thin, int32_t startStyle = 0, int32_t endStyle = 0, int32_t mark = 1) {
  StrokeOutline o;
  std::memset(&o, 0, sizeof o);
  o.thickHalfWidth = thick;
  o.thinHalfWidth = thin;
  o.startStyle = startStyle;
  o.endStyle = endStyle;
  o.markFlag = mark;
  ResetStrokeOutline(&o);
  return o;
}

StrokeBuilder BuilderNamed(const char* name) {
  for (const StrokeShapeRow& row : StrokeShapeTable)
    if (std::string(row.name) == name) return row.builder;
  return nullptr;
}

bool IsCorner(const StrokeOutline& o, int index) {
  for (int i = 0; i < o.cornerCount; ++i)
    if (o.corners[i] == index) return true;
  return false;
}

struct Point {
  int32_t x, y;
  uint8_t kind;
  bool corner;
};

std::vector<Point> Points(const StrokeOutline& o, uint32_t from, uint32_t to) {
  std::vector<Point> out;
  for (uint32_t i = from; i < to && i < o.count; ++i)
    out.push_back({o.points[i][0], o.points[i][1], o.kinds[i], IsCorner(o, static_cast<int>(i))});
  return out;
}

void ExpectPoints(const std::vector<Point>& want, const std::vector<Point>& got, const std::string& what) {
  ASSERT_EQ(want.size(), got.size()) << what;
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(want[i].x, got[i].x) << what << " point " << i;
    EXPECT_EQ(want[i].y, got[i].y) << what << " point " << i;
    EXPECT_EQ(want[i].kind, got[i].kind) << what << " point " << i;
    EXPECT_EQ(want[i].corner, got[i].corner) << what << " point " << i;
  }
}

TEST(StrokeShapeTable, NamesInOrderAndTheIndexTableMatchesRowsZeroToThirtySeven) {
  const char* names[kStrokeShapeCount] = {"h",   "t",   "s",    "sg",   "p",    "wp",   "sp",   "d",     "n",   "dn",
                                          "pn",  "tn",  "tpn",  "hz",   "hp",   "hg",   "sz",   "sw",    "st",  "pz",
                                          "pd",  "pg",  "wg",   "xg",   "hzz",  "hzw",  "hzt",  "hzg",   "hxg", "szz",
                                          "szp", "swg", "hzzz", "hzzp", "hzwg", "hpwg", "szzg", "hzzzg", "b",   "c"};
  for (int i = 0; i < kStrokeShapeCount; ++i) {
    EXPECT_STREQ(names[i], StrokeShapeTable[i].name) << i;
    if (i < kStrokeBuilderIndexCount) {
      EXPECT_EQ(StrokeShapeTable[i].builder, StrokeBuildersByIndex[i]) << i;
    }
  }
}

// ---- The arithmetic helpers ------------------------------------------------

TEST(RotateOutline, TurnsEveryPointAndDividesTowardZero) {
  const struct {
    const char* what;
    int32_t x, y, x0, y0, dx, dy, len, wantX, wantY;
  } cases[] = {
      {"exact 3-4-5", 3, -2, 10, 20, 3, 4, 5, 13, 21},
      // -9/5 and -12/5: toward zero gives -1 and -2 where flooring gives -2 and -3.
      {"negative quotients", -3, 0, 10, 20, 3, 4, 5, 9, 18},
      {"length 0 counts as 1", 2, 3, 7, 8, 1, 0, 0, 9, 11},
      // 40000*30000 + 30000*40000 passes 2^31.
      {"past 32-bit products", 40000, -30000, 0, 0, 30000, 40000, 50000, 48000, 14000},
      {"large origin", -40000, 30000, 1000000, -1000000, -30000, 40000, 50000, 1000000, -1050000},
  };
  for (const auto& c : cases) {
    StrokeOutline o = MakeOutline(10, 4);
    AddOutlinePoint(&o, c.x, c.y, kOutlineOnCurve);
    RotateOutline(&o, c.x0, c.y0, c.dx, c.dy, c.len);
    EXPECT_EQ(c.wantX, o.points[0][0]) << c.what;
    EXPECT_EQ(c.wantY, o.points[0][1]) << c.what;
  }
}

TEST(SplitCubicHalf, HalvesByIntegerMidpointsTowardZero) {
  const struct {
    const char* what;
    int32_t in[8];
    int32_t out[14];
  } cases[] = {
      // On x, (1 + -2) / 2 is 0, not -1.
      {"mixed signs", {0, 0, 10, -5, -7, 9, 3, 3}, {0, 0, 5, -2, 3, 0, 1, 2, 0, 4, -2, 6, 3, 3}},
      {"straight line", {0, 0, 30, 0, 60, 0, 90, 0}, {0, 0, 15, 0, 30, 0, 45, 0, 60, 0, 75, 0, 90, 0}},
      {"large values",
       {-2000000000, 2000000000, 2000000000, 2000000000, 2000000000, -2000000000, -2000000000, -2000000000},
       {-2000000000, 2000000000, 0, 2000000000, 1000000000, 1000000000, 1000000000, 0, 1000000000, -1000000000, 0,
        -2000000000, -2000000000, -2000000000}},
  };
  for (const auto& c : cases) {
    int32_t out[14];
    SplitCubicHalf(out, c.in);
    for (int i = 0; i < 14; ++i) EXPECT_EQ(c.out[i], out[i]) << c.what << " value " << i;
  }
}

TEST(OffsetSegment, MovesBothPointsAlongTheNormal) {
  const struct {
    const char* what;
    int32_t segment[4];
    int32_t distance;
    int32_t out[4];
  } cases[] = {
      {"3-4-5", {0, 0, 3, 4}, 10, {-8, 6, -5, 10}},
      // len = floor(sqrt 58) = 7; 15/7 truncates to 2.
      {"truncated length", {0, 0, 7, -3}, 5, {2, 5, 9, 2}},
      {"negative toward zero", {0, 0, -7, 3}, 5, {-2, -5, -9, -2}},
      {"coincident points: length 1", {4, 4, 4, 4}, 10, {4, 4, 4, 4}},
      // 80000 * 50000 passes 2^31.
      {"past 32-bit products", {0, 0, 60000, 80000}, 50000, {-40000, 30000, 20000, 110000}},
  };
  for (const auto& c : cases) {
    int32_t out[4];
    OffsetSegment(out, c.segment, c.distance);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(c.out[i], out[i]) << c.what << " value " << i;
  }
}

TEST(StrokeVectorLength, TruncatesAndIsAtLeastOne) {
  const struct {
    int64_t dx, dy;
    int32_t want;
  } cases[] = {{3, 4, 5}, {0, 0, 1}, {1, 1, 1}, {7, -3, 7}, {-60000, 80000, 100000}, {46341, 46341, 65536}};
  for (const auto& c : cases) EXPECT_EQ(c.want, StrokeVectorLength(c.dx, c.dy)) << c.dx << "," << c.dy;
}

// ---- Points, corners and marks ----------------------------------------------

TEST(StrokeOutlineLimits, PointsPastOneHundredAndCornersPastTwentyAreDropped) {
  StrokeOutline o = MakeOutline(10, 4);
  for (int i = 0; i < 105; ++i) {
    AddOutlinePoint(&o, i, -i, kOutlineOnCurve);
    MarkOutlineCorner(&o);
  }
  EXPECT_EQ(kStrokeOutlineMaxPoints, o.count);
  EXPECT_EQ(99, o.points[99][0]);
  EXPECT_EQ(-99, o.points[99][1]);
  EXPECT_EQ(kStrokeOutlineMaxCorners, o.cornerCount);
  EXPECT_EQ(19, o.corners[19]);

  // A stroke longer than the store keeps its first hundred points.
  StrokeOutline full = MakeOutline(10, 4);
  const int32_t poly[8] = {0, 0, 100, 0, 200, 0, 300, 0};
  StrokeShapeTable[38].builder(&full, poly);
  StrokeShapeTable[38].builder(&full, poly);
  StrokeShapeTable[38].builder(&full, poly);
  EXPECT_EQ(kStrokeOutlineMaxPoints, full.count);
}

TEST(StrokeOutlineLimits, HeadIsRecordedOnceAndMarksNeedTheFlag) {
  StrokeOutline o = MakeOutline(10, 4);
  MarkOutlineHead(&o);  // empty: nothing to mark
  MarkOutlineCorner(&o);
  EXPECT_EQ(-1, o.headIndex);
  EXPECT_EQ(0, o.cornerCount);
  AddOutlinePoint(&o, 1, 1, kOutlineOnCurve);
  AddOutlinePoint(&o, 2, 2, kOutlineOnCurve);
  MarkOutlineHead(&o);
  AddOutlinePoint(&o, 3, 3, kOutlineOnCurve);
  MarkOutlineHead(&o);
  EXPECT_EQ(1, o.headIndex);

  StrokeOutline unmarked = MakeOutline(20, 8, 0, 0, /*mark=*/0);
  const int32_t keys[4] = {10, 20, 40, 60};
  BuilderNamed("d")(&unmarked, keys);
  EXPECT_EQ(10u, unmarked.count);
  EXPECT_EQ(0, unmarked.cornerCount);
  EXPECT_EQ(-1, unmarked.headIndex);
  EXPECT_EQ(-1, unmarked.tailIndex);
}

// ---- The telling rows -----------------------------------------------------

TEST(StrokeStartCaps, HorizontalAndVerticalCapsGiveTheirRows) {
  const struct {
    const char* what;
    const char* stroke;
    int32_t keys[4];
    int32_t thick, thin, startStyle;
    std::vector<Point> cap;
    int16_t head;
  } cases[] = {
      {"horizontal, shaped",
       "h",
       {100, 100, 300, 100},
       20,
       10,
       0,
       {{130, 90, 1, true}, {100, 72, 1, false}, {80, 110, 1, true}},
       1},
      {"horizontal, square", "h", {100, 100, 300, 100}, 20, 10, 1, {{100, 90, 1, true}, {100, 110, 1, true}}, 1},
      // The head sits over the body (y down): its left corner 410/256 w
      // above the key point, the right side starting 220/256 w below it.
      {"vertical, shaped",
       "s",
       {200, 100, 200, 400},
       20,
       8,
       0,
       {{180, 68, 1, true}, {200, 68, 2, false}, {220, 80, 2, false}, {246, 100, 1, false}, {220, 117, 1, true}},
       3},
      // w = 10: 220/256 w rounds to 9 (2,328 / 256), as every shape constant does.
      {"vertical, shaped, rounded",
       "s",
       {200, 100, 200, 400},
       10,
       4,
       0,
       {{190, 84, 1, true}, {200, 84, 2, false}, {210, 90, 2, false}, {223, 100, 1, false}, {210, 109, 1, true}},
       3},
      {"vertical, square", "s", {200, 100, 200, 400}, 20, 8, 1, {{180, 100, 1, true}, {220, 100, 1, true}}, 1},
  };
  for (const auto& c : cases) {
    StrokeOutline o = MakeOutline(c.thick, c.thin, c.startStyle);
    BuilderNamed(c.stroke)(&o, c.keys);
    ExpectPoints(c.cap, Points(o, 0, static_cast<uint32_t>(c.cap.size())), c.what);
    EXPECT_EQ(c.head, o.headIndex) << c.what;
  }
}

TEST(StrokeDot, GivesEveryPointOfItsRowsTurnedOntoTheKeyPoints) {
  // (10, 20) to (40, 60): L = 50, w = 20.
  StrokeOutline o = MakeOutline(20, 8);
  const int32_t keys[4] = {10, 20, 40, 60};
  BuilderNamed("d")(&o, keys);
  const std::vector<Point> want = {
      {-2, 4, 1, true},   {-9, 84, 2, false}, {9, 81, 2, false},  {33, 73, 1, true},  {59, 65, 2, false},
      {61, 48, 2, false}, {46, 48, 1, true},  {31, 48, 2, false}, {14, 25, 2, false}, {2, 1, 1, true},
  };
  ExpectPoints(want, Points(o, 0, o.count), "d");
  EXPECT_EQ(0, o.headIndex);
  EXPECT_EQ(3, o.tailIndex);
}

TEST(StrokeDot, CoincidentKeyPointsUseLengthOne) {
  StrokeOutline o = MakeOutline(20, 8);
  const int32_t keys[4] = {50, 50, 50, 50};
  BuilderNamed("d")(&o, keys);
  // Rotation by (0, 0) over length 1 collapses every point onto the origin.
  for (uint32_t i = 0; i < o.count; ++i) {
    EXPECT_EQ(50, o.points[i][0]) << i;
    EXPECT_EQ(50, o.points[i][1]) << i;
  }
}

TEST(StrokeCurve, UniformWidthCurveRunsOutOnOneSideAndBackOnTheOther) {
  StrokeOutline o = MakeOutline(8, 4);
  const int32_t poly[8] = {0, 0, 30, 0, 60, 0, 90, 0};
  BuilderNamed("b")(&o, poly);
  ASSERT_EQ(50u, o.count);
  for (uint32_t i = 0; i < 50; ++i) {
    int along = i < 25 ? static_cast<int>(i) : 49 - static_cast<int>(i);
    EXPECT_EQ(i < 25 ? 8 : -8, o.points[i][1]) << i;
    EXPECT_EQ(o.points[along][0], o.points[i][0]) << i;
    EXPECT_EQ(along % 3 == 0 ? kOutlineOnCurve : kOutlineControl, o.kinds[i]) << i;
  }
  EXPECT_EQ(0, o.points[0][0]);
  EXPECT_EQ(90, o.points[24][0]);
}

TEST(StrokeCurve, QuarterCurvePicksItsControlPolygonInEachQuadrant) {
  const struct {
    const char* what;
    int32_t keys[4];
    int32_t poly[8];
  } cases[] = {
      {"right and down", {0, 0, 100, 100}, {0, 0, 58, 0, 100, 58, 100, 100}},
      {"left and down", {0, 0, -100, 100}, {0, 0, 0, 41, -41, 100, -100, 100}},
      {"right and up", {0, 0, 100, -100}, {0, 0, 0, -41, 41, -100, 100, -100}},
      {"left and up", {0, 0, -100, -100}, {0, 0, -58, 0, -100, -58, -100, -100}},
  };
  for (const auto& c : cases) {
    StrokeOutline got = MakeOutline(6, 3), want = MakeOutline(6, 3);
    BuilderNamed("c")(&got, c.keys);
    BuilderNamed("b")(&want, c.poly);
    ASSERT_EQ(want.count, got.count) << c.what;
    for (uint32_t i = 0; i < got.count; ++i) {
      EXPECT_EQ(want.points[i][0], got.points[i][0]) << c.what << " point " << i;
      EXPECT_EQ(want.points[i][1], got.points[i][1]) << c.what << " point " << i;
    }
  }
}

// ---- Every builder over the hand-made key points --------------------------

constexpr int32_t kThick = 40;
constexpr int32_t kThin = 16;

// The outline as a polygon, each cubic flattened into 16 pieces.
std::vector<std::pair<double, double>> Flatten(const StrokeOutline& o) {
  std::vector<std::pair<double, double>> poly;
  for (uint32_t i = 0; i < o.count; ++i) {
    if (o.kinds[i] == kOutlineControl && i >= 1 && i + 1 < o.count) {
      uint32_t end = (i + 2) % o.count;
      double p0x = o.points[i - 1][0], p0y = o.points[i - 1][1];
      double p3x = o.points[end][0], p3y = o.points[end][1];
      for (int s = 1; s < 16; ++s) {
        double t = s / 16.0, u = 1 - t;
        poly.push_back(
            {u * u * u * p0x + 3 * u * u * t * o.points[i][0] + 3 * u * t * t * o.points[i + 1][0] + t * t * t * p3x,
             u * u * u * p0y + 3 * u * u * t * o.points[i][1] + 3 * u * t * t * o.points[i + 1][1] + t * t * t * p3y});
      }
      ++i;  // the pair's second point
      continue;
    }
    poly.push_back({double(o.points[i][0]), double(o.points[i][1])});
  }
  return poly;
}

// 0 inside the filled (even-odd) polygon, else the distance to its nearest edge.
double DistanceOutside(const std::vector<std::pair<double, double>>& poly, double x, double y) {
  bool inside = false;
  double best = 1e18;
  for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
    auto [xi, yi] = poly[i];
    auto [xj, yj] = poly[j];
    if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) inside = !inside;
    double ex = xj - xi, ey = yj - yi;
    double t = ex * ex + ey * ey > 0 ? ((x - xi) * ex + (y - yi) * ey) / (ex * ex + ey * ey) : 0;
    t = std::clamp(t, 0.0, 1.0);
    best = std::min(best, std::hypot(xi + t * ex - x, yi + t * ey - y));
  }
  return inside ? 0 : best;
}

double Side(std::pair<double, double> a, std::pair<double, double> b, std::pair<double, double> c) {
  return (b.first - a.first) * (c.second - a.second) - (b.second - a.second) * (c.first - a.first);
}

// The first pair of edges of the closed polygon that cross each other
// (touching aside), as "i x j"; empty when the outline is a simple loop.
std::string FirstCrossing(const std::vector<std::pair<double, double>>& poly) {
  const size_t n = poly.size();
  for (size_t i = 0; i < n; ++i) {
    for (size_t j = i + 2; j < n; ++j) {
      if (i == 0 && j == n - 1) continue;  // neighbours across the closing point
      auto a = poly[i], b = poly[(i + 1) % n], c = poly[j], d = poly[(j + 1) % n];
      double s1 = Side(a, b, c), s2 = Side(a, b, d), s3 = Side(c, d, a), s4 = Side(c, d, b);
      if (((s1 > 0 && s2 < 0) || (s1 < 0 && s2 > 0)) && ((s3 > 0 && s4 < 0) || (s3 < 0 && s4 > 0)))
        return std::to_string(i) + " x " + std::to_string(j);
    }
  }
  return "";
}

// Builds the stroke and checks it is one closed brush outline around its
// key points: control points in pairs, head and tail set, no twist, and
// (unless its end is raised off the last key point) every key point within w.
void ExpectBrushOutline(const char* name, const std::vector<int32_t>& keys, int32_t startStyle, int32_t endStyle) {
  std::string what = std::string(name) + " with styles " + std::to_string(startStyle) + "/" + std::to_string(endStyle);
  SCOPED_TRACE(what);
  StrokeOutline o = MakeOutline(kThick, kThin, startStyle, endStyle);
  StrokeBuilder build = BuilderNamed(name);
  ASSERT_NE(nullptr, build);
  build(&o, keys.data());
  ASSERT_GE(o.count, 3u);
  ASSERT_LT(o.count, kStrokeOutlineMaxPoints) << "the stroke filled the store";

  // Control points come in pairs between points on the outline.
  EXPECT_EQ(kOutlineOnCurve, o.kinds[0]);
  for (uint32_t i = 0; i < o.count;) {
    if (o.kinds[i] == kOutlineOnCurve) {
      ++i;
      continue;
    }
    ASSERT_EQ(kOutlineControl, o.kinds[i]) << "point " << i;
    ASSERT_LT(i + 1, o.count);
    EXPECT_EQ(kOutlineControl, o.kinds[i + 1]) << "point " << i + 1;
    EXPECT_EQ(kOutlineOnCurve, o.kinds[(i + 2) % o.count]) << "point " << i + 2;
    i += 2;
  }
  EXPECT_GE(o.headIndex, 0);
  EXPECT_LT(o.headIndex, int(o.count));
  EXPECT_GE(o.tailIndex, 0);
  EXPECT_LT(o.tailIndex, int(o.count));
  for (int c = 0; c < o.cornerCount; ++c) EXPECT_LT(o.corners[c], o.count);

  // Inside the key points' box widened by four thick half-widths.
  int32_t minX = INT32_MAX, minY = INT32_MAX, maxX = INT32_MIN, maxY = INT32_MIN;
  for (size_t i = 0; i + 1 < keys.size(); i += 2) {
    minX = std::min(minX, keys[i]);
    maxX = std::max(maxX, keys[i]);
    minY = std::min(minY, keys[i + 1]);
    maxY = std::max(maxY, keys[i + 1]);
  }
  const int32_t margin = 4 * kThick;
  for (uint32_t i = 0; i < o.count; ++i) {
    EXPECT_GE(o.points[i][0], minX - margin) << "point " << i;
    EXPECT_LE(o.points[i][0], maxX + margin) << "point " << i;
    EXPECT_GE(o.points[i][1], minY - margin) << "point " << i;
    EXPECT_LE(o.points[i][1], maxY + margin) << "point " << i;
  }

  // No twist: the outline never crosses itself, so it fills as one piece
  // by either fill rule.
  std::vector<std::pair<double, double>> poly = Flatten(o);
  EXPECT_EQ("", FirstCrossing(poly)) << "edges of the flattened outline cross";

  // Every key point (the control polygon's inner points of "b" aside) lies
  // within w of the filled outline.
  if (endStyle == 2) return;
  for (size_t i = 0; i + 1 < keys.size(); i += 2) {
    if (std::string(name) == "b" && (i == 2 || i == 4)) continue;
    EXPECT_LE(DistanceOutside(poly, keys[i], keys[i + 1]), kThick + 1)  // + a whole-unit point
        << "key point " << i / 2 << " (" << keys[i] << ", " << keys[i + 1] << ")";
  }
}

TEST(StrokeBuilders, EveryStrokeIsAClosedBrushOutlineAroundItsKeyPoints) {
  ASSERT_EQ(size_t(kStrokeShapeCount), StrokeKeyPointTable().size());
  for (int style = 0; style < 4; ++style) {
    for (const StrokeKeyPoints& s : StrokeKeyPointTable()) ExpectBrushOutline(s.name, s.keys, style, style % 3);
  }
}

TEST(StrokeBuilders, TheOtherFormsOfAStrokeAreClosedBrushOutlinesToo) {
  const struct {
    const char* name;
    std::vector<int32_t> keys;
  } variants[] = {
      {"h", {200, 600, 820, 420}},                        // rising: built level and turned
      {"h", {200, 300, 800, 560}},                        // falling
      {"hzg", {200, 300, 760, 220, 780, 800, 660, 700}},  // a slanting start, an upright hook
      {"hzg", {200, 250, 760, 250, 700, 800, 580, 720}},  // a leaning, curved hook
      {"szzg", {250, 200, 250, 450, 750, 450, 680, 850, 560, 760}},
      {"szp", {300, 200, 300, 450, 750, 450, 650, 580}},  // ending right of the upright: a hook
      {"n", {200, 400, 860, 760}},                        // flat: no upright start
      {"hg", {200, 350, 760, 350, 760, 720}},
  };
  for (const auto& v : variants) {
    for (int style = 0; style < 2; ++style) ExpectBrushOutline(v.name, v.keys, style, style);
  }
}

// Rows built from another builder's parts.
TEST(StrokeBuilders, StrokesTakingAnotherBuildersPartsMatchIt) {
  auto build = [](const char* name, const std::vector<int32_t>& keys, int32_t startStyle, int32_t endStyle) {
    StrokeOutline o = MakeOutline(kThick, kThin, startStyle, endStyle);
    BuilderNamed(name)(&o, keys.data());
    return Points(o, 0, o.count);
  };
  // "hg" with a plain end is "hz".
  const std::vector<int32_t> hook = {200, 350, 760, 350, 760, 720};
  ExpectPoints(build("hz", hook, 0, 1), build("hg", hook, 0, 1), "hg with end style 1");
  // "hpwg" starts square whatever its start style.
  std::vector<int32_t> hpwg;
  for (const StrokeKeyPoints& row : StrokeKeyPointTable())
    if (std::string(row.name) == "hpwg") hpwg = row.keys;
  ASSERT_EQ(12u, hpwg.size());
  ExpectPoints(build("hpwg", hpwg, 1, 0), build("hpwg", hpwg, 0, 0), "hpwg with start style 0");
  // "hzg" on a slanting first segment starts as "h" along it, turned into
  // place: the start cap's three points and two corners.
  const std::vector<int32_t> slanted = {200, 300, 760, 220, 780, 800, 660, 700};
  std::vector<Point> h = build("h", {200, 300, 760, 220}, 0, 1);
  h.resize(3);
  std::vector<Point> hzg = build("hzg", slanted, 0, 0);
  hzg.resize(3);
  ExpectPoints(h, hzg, "hzg on a slanting start");
}

TEST(StrokeBuilders, ScaledByAThousandGiveTheSameShapesScaled) {
  // Coordinates past a million: products of two of them pass 32 bits.
  const int64_t scale = 1000;
  for (const StrokeKeyPoints& s : StrokeKeyPointTable()) {
    StrokeOutline small = MakeOutline(kThick, kThin);
    StrokeOutline large = MakeOutline(kThick * scale, kThin * scale);
    std::vector<int32_t> scaled;
    for (int32_t v : s.keys) scaled.push_back(static_cast<int32_t>(v * scale));
    BuilderNamed(s.name)(&small, s.keys.data());
    BuilderNamed(s.name)(&large, scaled.data());
    ASSERT_EQ(small.count, large.count) << s.name;
    EXPECT_EQ(small.headIndex, large.headIndex) << s.name;
    EXPECT_EQ(small.tailIndex, large.tailIndex) << s.name;
    for (uint32_t i = 0; i < small.count; ++i) {
      EXPECT_EQ(small.kinds[i], large.kinds[i]) << s.name << " point " << i;
      // Three halvings and an offset each truncate: up to four units of the
      // small shape, a thousand each in the large.
      EXPECT_NEAR(small.points[i][0] * scale, large.points[i][0], 4 * scale) << s.name << " point " << i;
      EXPECT_NEAR(small.points[i][1] * scale, large.points[i][1], 4 * scale) << s.name << " point " << i;
    }
  }
}

}  // namespace
