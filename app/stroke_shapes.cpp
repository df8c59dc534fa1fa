#include "app/stroke_shapes.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

// r(k): k/256 of the thick half-width, rounded.
int32_t R(const StrokeOutline* o, int64_t k) {
  return static_cast<int32_t>((static_cast<int64_t>(o->thickHalfWidth) * k + 128) / 256);
}

// q(k): k/256 of a length, rounded.
int32_t Q(int64_t length, int64_t k) { return static_cast<int32_t>((length * k + 128) / 256); }

void Add(StrokeOutline* o, int32_t x, int32_t y, uint8_t kind) { AddOutlinePoint(o, x, y, kind); }

void AddCorner(StrokeOutline* o, int32_t x, int32_t y) {
  AddOutlinePoint(o, x, y, kOutlineOnCurve);
  MarkOutlineCorner(o);
}

void SetHead(StrokeOutline* o) {
  if (o->markFlag && o->count > 0) o->headIndex = static_cast<int16_t>(o->count - 1);
}

void SetTail(StrokeOutline* o) {
  if (o->markFlag && o->count > 0) o->tailIndex = static_cast<int16_t>(o->count - 1);
}

// ---- The chained strokes ------------------------------------------------
//
// A chained stroke is a centre line through its key points. Its outline is
// the start cap, one side forward (side A, the side the cap ends on), the
// end cap from side A over to side B, and side B backward; the closing edge
// runs from B's last point to the cap's first. Geometry is worked out in
// doubles in the stroke's own directions and rounded once per point.

struct Vec {
  double x, y;
};

Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y}; }
Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y}; }
Vec operator*(Vec a, double s) { return {a.x * s, a.y * s}; }
double Cross(Vec a, Vec b) { return a.x * b.y - a.y * b.x; }
double Norm(Vec a) { return std::sqrt(a.x * a.x + a.y * a.y); }

struct Pt {
  Vec at;
  uint8_t kind;
  bool corner;
};

enum class Start { kHorizontal, kVertical, kFalling, kPoint };
enum class End { kHorizontal, kVertical, kSweep, kFoot, kHook, kPlain };
// kAuto: a shoulder where a level body turns down, sharp corners elsewhere;
// kBend: also a rounded outer side where a falling body turns level;
// kRound: every outer side rounded.
enum class Join { kAuto, kBend, kRound };

struct Chain {
  Start start;
  End end;
  Join join;
  bool sweepCurves;  // the last segment's sides bend as a brush sweep does
};

Vec Key(const int32_t* k, int i) { return {static_cast<double>(k[2 * i]), static_cast<double>(k[2 * i + 1])}; }

Vec Unit(Vec a, Vec b) {
  Vec d = b - a;
  double n = Norm(d);
  if (n < 1) return {0, 1};
  return d * (1 / n);
}

// Left of travel in screen terms (y down): the normal (-dy, dx).
Vec Normal(Vec u) { return {-u.y, u.x}; }

bool Level(Vec u) { return std::fabs(u.x) > 2 * std::fabs(u.y); }

struct ChainBuilder {
  StrokeOutline* o;
  double w, h;
  std::vector<Pt> cap, sideA, sideB, endCap;
  double sign = 1;  // side A lies at sign * normal

  double HalfWidth(Vec u) const { return Level(u) ? h : w; }
  double Rw(int k) const { return R(o, k); }

  static void Push(std::vector<Pt>* list, Vec p, uint8_t kind = kOutlineOnCurve, bool corner = false) {
    list->push_back({p, kind, corner});
  }

  // Where the two offset lines of a join meet, or the mean of their ends
  // when they run nearly parallel.
  static Vec Meet(Vec p, Vec u, Vec q, Vec v) {
    double den = Cross(u, v);
    if (std::fabs(den) < 1e-3) return (p + q) * 0.5;
    double t = Cross(q - p, v) / den;
    return p + u * t;
  }

  // The points one side gets at interior key point k. `outer` is true when
  // the side lies outside the turn.
  void JoinSide(std::vector<Pt>* side, Vec k, Vec uIn, Vec uOut, double hwIn, double hwOut, double s, Join join,
                bool forward) {
    Vec nIn = Normal(uIn) * s, nOut = Normal(uOut) * s;
    Vec pIn = k + nIn * hwIn, pOut = k + nOut * hwOut;
    Vec m = Meet(pIn, uIn, pOut, uOut);
    double turn = Cross(uIn, uOut);
    bool outer = (turn > 0) == (s < 0);
    double limit = 4 * std::max(hwIn, hwOut);
    std::vector<Pt> pts;
    bool shoulder = Level(uIn) && !Level(uOut) && uOut.y > 0 && std::fabs(turn) > 0.3;
    bool bend = !Level(uIn) && Level(uOut) && std::fabs(turn) > 0.3;
    if (outer && shoulder && join != Join::kRound) {
      // The brush presses down at the turn: a shoulder rising above the
      // horizontal body.
      pts.push_back({m - uIn * Rw(358), kOutlineOnCurve, false});
      pts.push_back({m + uIn * Rw(154) - uOut * Rw(307), kOutlineOnCurve, true});
      pts.push_back({m + uOut * Rw(410), kOutlineOnCurve, false});
    } else if (outer && ((bend && join == Join::kBend) || join == Join::kRound) && std::fabs(turn) > 0.05) {
      double radius = 2 * w;
      Vec a = m - uIn * radius, b = m + uOut * radius;
      pts.push_back({a, kOutlineOnCurve, false});
      pts.push_back({a + (m - a) * (71.0 / 128), kOutlineControl, false});
      pts.push_back({b + (m - b) * (71.0 / 128), kOutlineControl, false});
      pts.push_back({b, kOutlineOnCurve, false});
    } else if (Norm(m - k) > limit) {
      // A sharp turn: bevel instead of a spike.
      pts.push_back({pIn + uIn * hwIn, kOutlineOnCurve, true});
      pts.push_back({pOut - uOut * hwOut, kOutlineOnCurve, true});
    } else {
      pts.push_back({m, kOutlineOnCurve, true});
    }
    if (!forward) {
      for (auto it = pts.rbegin(); it != pts.rend(); ++it) side->push_back(*it);
    } else {
      side->insert(side->end(), pts.begin(), pts.end());
    }
  }

  void StartCap(Start start, Vec s0, Vec u) {
    int32_t x = static_cast<int32_t>(s0.x), y = static_cast<int32_t>(s0.y);
    int32_t hi = o->thinHalfWidth, wi = o->thickHalfWidth;
    Vec n = Normal(u);
    if (start == Start::kFalling && o->startStyle == 2) start = Start::kVertical;
    switch (start) {
      case Start::kHorizontal:
        sign = n.y >= 0 ? 1 : -1;
        if (o->startStyle == 1) {
          Push(&cap, {double(x), double(y - hi)}, kOutlineOnCurve, true);
          Push(&cap, {double(x), double(y + hi)}, kOutlineOnCurve, true);
          cap.back().kind |= 0x80;  // head
        } else {
          Push(&cap, {double(x + 3 * hi), double(y - hi)}, kOutlineOnCurve, true);
          Push(&cap, {double(x), double(y - (704 * int64_t(hi) + 128) / 256)});
          cap.back().kind |= 0x80;
          Push(&cap, {double(x - 2 * hi), double(y + hi)}, kOutlineOnCurve, true);
        }
        return;
      case Start::kVertical:
        sign = n.x > 0 ? 1 : -1;
        if (o->startStyle == 1) {
          Push(&cap, {double(x - wi), double(y)}, kOutlineOnCurve, true);
          Push(&cap, {double(x + wi), double(y)}, kOutlineOnCurve, true);
          cap.back().kind |= 0x80;
        } else {
          int32_t down = static_cast<int32_t>(410 * int64_t(wi) / 256);
          Push(&cap, {double(x - wi), double(y + down)}, kOutlineOnCurve, true);
          Push(&cap, {double(x), double(y + down)}, kOutlineControl);
          Push(&cap, {double(x + wi), double(y + wi)}, kOutlineControl);
          Push(&cap, {double(x + 589 * int64_t(wi) / 256), double(y)});
          cap.back().kind |= 0x80;
          Push(&cap, {double(x + wi), double(y - 220 * int64_t(wi) / 256)}, kOutlineOnCurve, true);
        }
        return;
      case Start::kFalling: {
        // The brush lands above and right of the sweep's line.
        sign = -1;
        Vec a = n * -1;  // side A: below and right of a left-falling sweep
        if (o->startStyle == 1 || o->startStyle == 3) {
          Push(&cap, s0 - a * w, kOutlineOnCurve, true);
          Push(&cap, s0 + a * w, kOutlineOnCurve, true);
          cap.back().kind |= 0x80;
          return;
        }
        Push(&cap, s0 - a * w + u * Rw(154), kOutlineOnCurve, true);
        Push(&cap, s0 - u * Rw(358) + a * Rw(205));
        cap.back().kind |= 0x80;
        Push(&cap, s0 + a * w + u * Rw(282), kOutlineOnCurve, true);
        return;
      }
      case Start::kPoint:
        sign = 1;
        Push(&cap, s0 - u * Rw(102), kOutlineOnCurve, true);
        cap.back().kind |= 0x80;
        return;
    }
  }

  // The end cap runs from side A over to side B. `list` is built in the
  // order low side -> high side and reversed when side A is the high side.
  void EndCap(End end, Vec e, Vec u, Vec tip, double hw) {
    Vec a = Normal(u) * sign;  // toward side A
    switch (end) {
      case End::kPlain:
        Push(&endCap, e + a * hw, kOutlineOnCurve, true);
        Push(&endCap, e - a * hw, kOutlineOnCurve, true);
        endCap.back().kind |= 0x40;
        return;
      case End::kHorizontal: {
        // The brush lifts with a knob on the upper side.
        Vec up = a.y < 0 ? a : a * -1;
        Vec low = up * -1;
        std::vector<Pt> l;
        Push(&l, e - u * Rw(154) + low * hw, kOutlineOnCurve, true);
        Push(&l, e + u * Rw(230) + low * hw, kOutlineControl);
        Push(&l, e + u * Rw(358) + up * Rw(154), kOutlineControl);
        Push(&l, e + u * Rw(102) + up * Rw(435), kOutlineOnCurve, true);
        l.back().kind |= 0x40;
        Push(&l, e - u * Rw(358) + up * hw, kOutlineOnCurve, true);
        Append(l, up.x == a.x && up.y == a.y);
        return;
      }
      case End::kVertical: {
        Vec right = a.x > 0 ? a : a * -1;
        Vec left = right * -1;
        std::vector<Pt> l;
        Push(&l, e - u * Rw(205) + right * hw, kOutlineOnCurve, true);
        Push(&l, e + u * Rw(154) + right * hw, kOutlineControl);
        Push(&l, e + u * Rw(282) + left * Rw(102), kOutlineControl);
        Push(&l, e + u * Rw(51) + left * hw, kOutlineOnCurve, true);
        l.back().kind |= 0x40;
        Append(l, !(right.x == a.x && right.y == a.y));
        return;
      }
      case End::kSweep:
        Push(&endCap, e - u * Rw(640) + a * Rw(77), kOutlineOnCurve, false);
        Push(&endCap, e, kOutlineOnCurve, true);
        endCap.back().kind |= 0x40;
        Push(&endCap, e - u * Rw(384) - a * Rw(51), kOutlineOnCurve, false);
        return;
      case End::kFoot: {
        // The right-falling foot flares on its lower side.
        Vec low = a.y > 0 ? a : a * -1;
        std::vector<Pt> l;
        Push(&l, e - u * Rw(691) + low * Rw(461), kOutlineOnCurve, true);
        Push(&l, e + u * Rw(307) + low * Rw(51), kOutlineOnCurve, true);
        l.back().kind |= 0x40;
        Push(&l, e - u * Rw(205) - low * Rw(102), kOutlineOnCurve, true);
        Append(l, !(low.x == a.x && low.y == a.y));
        return;
      }
      case End::kHook: {
        // The tip is a key point; the side away from it turns at the body's
        // end, the side toward it rises back from it.
        bool tipOnA = Cross(u, tip - e) * sign > 0 ? true : false;
        Vec toward = tipOnA ? a : a * -1;
        Vec away = toward * -1;
        std::vector<Pt> l;  // away -> tip -> toward
        if (Level(u)) {
          Push(&l, e - u * Rw(358) + away * hw, kOutlineOnCurve, true);
          Push(&l, e + u * Rw(102) + away * Rw(435), kOutlineOnCurve, true);
        }
        Push(&l, e + u * Rw(154) + toward * Rw(205), kOutlineOnCurve, true);
        Push(&l, tip, kOutlineOnCurve, true);
        l.back().kind |= 0x40;
        Push(&l, e - u * Rw(563) + toward * hw, kOutlineOnCurve, true);
        Append(l, tipOnA);
        return;
      }
    }
  }

  // The low-to-high list into the end cap, reversed when it starts on side B.
  void Append(const std::vector<Pt>& l, bool reverse) {
    if (reverse) {
      for (auto it = l.rbegin(); it != l.rend(); ++it) endCap.push_back(*it);
    } else {
      endCap.insert(endCap.end(), l.begin(), l.end());
    }
  }

  static void Emit(StrokeOutline* o, const Pt& p) {
    AddOutlinePoint(o, static_cast<int32_t>(std::lround(p.at.x)), static_cast<int32_t>(std::lround(p.at.y)),
                    p.kind & 0x3);
    if (p.corner) MarkOutlineCorner(o);
    if (p.kind & 0x80) SetHead(o);
    if (p.kind & 0x40) SetTail(o);
  }

  // Control pair between on-outline points a and b from one of the two
  // per-axis fraction tables.
  static void CurvePair(std::vector<Pt>* list, Vec a, Vec b, const int (&f)[4]) {
    list->push_back({{a.x + (b.x - a.x) * f[0] / 128, a.y + (b.y - a.y) * f[1] / 128}, kOutlineControl, false});
    list->push_back({{a.x + (b.x - a.x) * f[2] / 128, a.y + (b.y - a.y) * f[3] / 128}, kOutlineControl, false});
  }

  void Build(const int32_t* keys, int keyCount, const Chain& c) {
    int bodyCount = c.end == End::kHook ? keyCount - 1 : keyCount;
    Vec tip = Key(keys, keyCount - 1);
    std::vector<Vec> k;
    for (int i = 0; i < bodyCount; ++i) k.push_back(Key(keys, i));
    Vec u0 = Unit(k[0], k[1]);
    StartCap(c.start, k[0], u0);
    for (size_t i = 1; i + 1 < k.size(); ++i) {
      Vec uIn = Unit(k[i - 1], k[i]), uOut = Unit(k[i], k[i + 1]);
      JoinSide(&sideA, k[i], uIn, uOut, HalfWidth(uIn), HalfWidth(uOut), sign, c.join, true);
      JoinSide(&sideB, k[i], uIn, uOut, HalfWidth(uIn), HalfWidth(uOut), -sign, c.join, false);
    }
    // The square caps stand on the axes; a slanting first body would leave
    // the key point outside, so side B comes back to it first.
    bool slanted = (c.start == Start::kVertical && std::fabs(u0.x) > 0.05) ||
                   (c.start == Start::kHorizontal && std::fabs(u0.y) > 0.05);
    if (slanted)
      sideB.insert(sideB.begin(), {k[0] - Normal(u0) * (sign * HalfWidth(u0)), kOutlineOnCurve, false});
    Vec uLast = Unit(k[k.size() - 2], k.back());
    Vec e = k.back();
    if (o->endStyle == 2 && (c.end == End::kVertical || c.end == End::kPlain))
      e.y -= o->thinHalfWidth + R(o, 205);
    End end = c.end;
    if (o->endStyle == 1 && (end == End::kHorizontal || end == End::kVertical)) end = End::kPlain;
    EndCap(end, e, uLast, tip, HalfWidth(uLast));

    if (c.sweepCurves && !endCap.empty()) {
      static const int kFirst[4] = {54, 22, 106, 68};
      static const int kSecond[4] = {104, 30, 128, 52};
      Vec aFrom = sideA.empty() ? cap.back().at : sideA.back().at;
      CurvePair(&sideA, aFrom, endCap.front().at, kFirst);
      Vec bTo = sideB.empty() ? cap.front().at : sideB.back().at;
      std::vector<Pt> pair;
      CurvePair(&pair, endCap.back().at, bTo, kSecond);
      sideB.push_back(pair[1]);
      sideB.push_back(pair[0]);
    }
    for (const Pt& p : cap) Emit(o, p);
    for (const Pt& p : sideA) Emit(o, p);
    for (const Pt& p : endCap) Emit(o, p);
    for (auto it = sideB.rbegin(); it != sideB.rend(); ++it) Emit(o, *it);
  }
};

void BuildChain(StrokeOutline* o, const int32_t* keys, int keyCount, Chain c) {
  ChainBuilder b{o, static_cast<double>(o->thickHalfWidth), static_cast<double>(o->thinHalfWidth), {}, {}, {}, {}};
  b.Build(keys, keyCount, c);
}

constexpr Chain kH{Start::kHorizontal, End::kHorizontal, Join::kAuto, false};
constexpr Chain kS{Start::kVertical, End::kVertical, Join::kAuto, false};

// ---- Builders -------------------------------------------------------------

void BuildH(StrokeOutline* o, const int32_t* k) {
  if (k[1] == k[3]) {
    BuildChain(o, k, 2, kH);
    return;
  }
  // Built level along the x axis, then turned onto the key points.
  int64_t dx = int64_t(k[2]) - k[0], dy = int64_t(k[3]) - k[1];
  int32_t len = StrokeVectorLength(dx, dy);
  const int32_t level[4] = {0, 0, len, 0};
  uint32_t first = o->count;
  BuildChain(o, level, 2, kH);
  StrokeOutline part = *o;
  part.count = o->count - first;
  for (uint32_t i = 0; i < part.count; ++i) {
    part.points[i][0] = o->points[first + i][0];
    part.points[i][1] = o->points[first + i][1];
  }
  RotateOutline(&part, k[0], k[1], static_cast<int32_t>(dx), static_cast<int32_t>(dy), len);
  for (uint32_t i = 0; i < part.count; ++i) {
    o->points[first + i][0] = part.points[i][0];
    o->points[first + i][1] = part.points[i][1];
  }
}

// Rising stroke: a pressed start tapering to its tip at the second point.
void BuildT(StrokeOutline* o, const int32_t* k) {
  int64_t dx = int64_t(k[2]) - k[0], dy = int64_t(k[3]) - k[1];
  int32_t len = StrokeVectorLength(dx, dy);
  uint32_t first = o->count;
  StrokeOutline local = *o;
  ResetStrokeOutline(&local);
  AddCorner(&local, -R(o, 205), R(o, 358));
  AddCorner(&local, R(o, 154), -o->thickHalfWidth);
  SetHead(&local);
  AddOutlinePoint(&local, Q(len, 128), -R(o, 102), kOutlineControl);
  AddOutlinePoint(&local, Q(len, 217), -R(o, 20), kOutlineControl);
  AddCorner(&local, len, 0);
  SetTail(&local);
  AddCorner(&local, R(o, 435), o->thickHalfWidth);
  RotateOutline(&local, k[0], k[1], static_cast<int32_t>(dx), static_cast<int32_t>(dy), len);
  for (uint32_t i = 0; i < local.count; ++i) {
    AddOutlinePoint(o, local.points[i][0], local.points[i][1], local.kinds[i]);
    if (o->markFlag && o->cornerCount < kStrokeOutlineMaxCorners)
      for (int c = 0; c < local.cornerCount; ++c)
        if (local.corners[c] == i) MarkOutlineCorner(o);
  }
  if (o->markFlag) {
    if (local.headIndex >= 0) o->headIndex = static_cast<int16_t>(first + local.headIndex);
    if (local.tailIndex >= 0) o->tailIndex = static_cast<int16_t>(first + local.tailIndex);
  }
}

void BuildS(StrokeOutline* o, const int32_t* k) { BuildChain(o, k, 2, kS); }
void BuildSg(StrokeOutline* o, const int32_t* k) {
  BuildChain(o, k, 3, {Start::kVertical, End::kHook, Join::kAuto, false});
}
void BuildP(StrokeOutline* o, const int32_t* k) {
  BuildChain(o, k, 2, {Start::kFalling, End::kSweep, Join::kAuto, true});
}
void BuildSp(StrokeOutline* o, const int32_t* k) {
  BuildChain(o, k, 3, {Start::kVertical, End::kSweep, Join::kRound, true});
}

void BuildD(StrokeOutline* o, const int32_t* k) {
  int64_t dx = int64_t(k[2]) - k[0], dy = int64_t(k[3]) - k[1];
  int32_t len = StrokeVectorLength(dx, dy);
  int32_t w = o->thickHalfWidth;
  uint32_t first = o->count;
  AddCorner(o, -w, 0);
  SetHead(o);
  Add(o, Q(len, 205), R(o, 691), kOutlineControl);
  Add(o, len - R(o, 20), R(o, 486), kOutlineControl);
  AddCorner(o, (2 * len + R(o, 205) - R(o, 20)) / 2, (R(o, 486) - R(o, 154)) / 2);
  SetTail(o);
  Add(o, len + R(o, 205), -R(o, 154), kOutlineControl);
  Add(o, len + R(o, 51), -R(o, 307), kOutlineControl);
  AddCorner(o, (len + R(o, 51) + Q(len, 179)) / 2, -R(o, 307) / 2);
  Add(o, Q(len, 179), 0, kOutlineControl);
  Add(o, (Q(len, 179) - w) / 2, 0, kOutlineControl);
  AddCorner(o, -w, -w / 4);
  // Only this stroke's points turn.
  StrokeOutline part = *o;
  part.count = o->count - first;
  for (uint32_t i = 0; i < part.count; ++i) {
    part.points[i][0] = o->points[first + i][0];
    part.points[i][1] = o->points[first + i][1];
  }
  RotateOutline(&part, k[0], k[1], static_cast<int32_t>(dx), static_cast<int32_t>(dy), len);
  for (uint32_t i = 0; i < part.count; ++i) {
    o->points[first + i][0] = part.points[i][0];
    o->points[first + i][1] = part.points[i][1];
  }
}

void BuildN(StrokeOutline* o, const int32_t* k) {
  int64_t dx = int64_t(k[2]) - k[0], dy = int64_t(k[3]) - k[1];
  bool steep = 3 * dx < 4 * dy;
  Start start = steep && o->startStyle != 1 ? Start::kVertical : Start::kPoint;
  BuildChain(o, k, 2, {start, End::kFoot, Join::kAuto, false});
}
void BuildDn(StrokeOutline* o, const int32_t* k) {
  BuildChain(o, k, 3, {Start::kPoint, End::kFoot, Join::kRound, false});
}
void BuildPn(StrokeOutline* o, const int32_t* k) {
  BuildChain(o, k, 3, {Start::kFalling, End::kFoot, Join::kAuto, false});
}
void BuildTn(StrokeOutline* o, const int32_t* k) {
  BuildChain(o, k, 3, {Start::kPoint, End::kFoot, Join::kRound, false});
}
void BuildTpn(StrokeOutline* o, const int32_t* k) {
  BuildChain(o, k, 4, {Start::kPoint, End::kFoot, Join::kRound, false});
}
void BuildHz(StrokeOutline* o, const int32_t* k) {
  BuildChain(o, k, 3, {Start::kHorizontal, End::kVertical, Join::kAuto, false});
}
void BuildHp(StrokeOutline* o, const int32_t* k) {
  BuildChain(o, k, 3, {Start::kHorizontal, End::kSweep, Join::kAuto, true});
}
void BuildHg(StrokeOutline* o, const int32_t* k) {
  if (o->endStyle == 1) {
    BuildHz(o, k);
    return;
  }
  BuildChain(o, k, 3, {Start::kHorizontal, End::kHook, Join::kAuto, false});
}
void BuildSz(StrokeOutline* o, const int32_t* k) {
  BuildChain(o, k, 3, {Start::kVertical, End::kHorizontal, Join::kAuto, false});
}
void BuildSw(StrokeOutline* o, const int32_t* k) {
  BuildChain(o, k, 4, {Start::kVertical, End::kHorizontal, Join::kBend, false});
}
void BuildSt(StrokeOutline* o, const int32_t* k) {
  BuildChain(o, k, 3, {Start::kVertical, End::kSweep, Join::kAuto, false});
}
void BuildPz(StrokeOutline* o, const int32_t* k) {
  BuildChain(o, k, 3, {Start::kFalling, End::kSweep, Join::kRound, false});
}
void BuildPd(StrokeOutline* o, const int32_t* k) {
  BuildChain(o, k, 3, {Start::kPoint, End::kSweep, Join::kRound, true});
}
void BuildPg(StrokeOutline* o, const int32_t* k) {
  BuildChain(o, k, 3, {Start::kFalling, End::kHook, Join::kAuto, false});
}
void BuildWg(StrokeOutline* o, const int32_t* k) {
  BuildChain(o, k, 4, {Start::kPoint, End::kHook, Join::kRound, false});
}
void BuildXg(StrokeOutline* o, const int32_t* k) {
  BuildChain(o, k, 3, {Start::kVertical, End::kHook, Join::kAuto, false});
}
void BuildHzz(StrokeOutline* o, const int32_t* k) {
  BuildChain(o, k, 4, {Start::kHorizontal, End::kHorizontal, Join::kAuto, false});
}
void BuildHzw(StrokeOutline* o, const int32_t* k) {
  BuildChain(o, k, 5, {Start::kHorizontal, End::kHorizontal, Join::kBend, false});
}
void BuildHzt(StrokeOutline* o, const int32_t* k) {
  BuildChain(o, k, 4, {Start::kHorizontal, End::kSweep, Join::kAuto, false});
}
void BuildHzg(StrokeOutline* o, const int32_t* k) {
  BuildChain(o, k, 4, {Start::kHorizontal, End::kHook, Join::kAuto, false});
}
void BuildHxg(StrokeOutline* o, const int32_t* k) {
  BuildChain(o, k, 4, {Start::kHorizontal, End::kHook, Join::kAuto, false});
}
void BuildSzz(StrokeOutline* o, const int32_t* k) { BuildChain(o, k, 4, kS); }
void BuildSzp(StrokeOutline* o, const int32_t* k) {
  BuildChain(o, k, 4, {Start::kVertical, End::kSweep, Join::kAuto, true});
}
void BuildSwg(StrokeOutline* o, const int32_t* k) {
  BuildChain(o, k, 5, {Start::kVertical, End::kHook, Join::kBend, false});
}
void BuildHzzz(StrokeOutline* o, const int32_t* k) {
  BuildChain(o, k, 5, {Start::kHorizontal, End::kVertical, Join::kAuto, false});
}
void BuildHzzp(StrokeOutline* o, const int32_t* k) {
  BuildChain(o, k, 5, {Start::kHorizontal, End::kSweep, Join::kAuto, true});
}
void BuildHzwg(StrokeOutline* o, const int32_t* k) {
  BuildChain(o, k, 6, {Start::kHorizontal, End::kHook, Join::kBend, false});
}
void BuildHpwg(StrokeOutline* o, const int32_t* k) {
  int32_t style = o->startStyle;
  o->startStyle = 1;
  BuildChain(o, k, 6, {Start::kHorizontal, End::kHook, Join::kBend, false});
  o->startStyle = style;
}
void BuildSzzg(StrokeOutline* o, const int32_t* k) {
  BuildChain(o, k, 5, {Start::kVertical, End::kHook, Join::kAuto, false});
}
void BuildHzzzg(StrokeOutline* o, const int32_t* k) {
  BuildChain(o, k, 6, {Start::kHorizontal, End::kHook, Join::kAuto, false});
}

// Uniform-width cubic: three halvings give 8 segments of 25 points; each of
// the 24 lines between them is offset by w, one side runs forward and its
// mirror about the centre line comes back.
void BuildB(StrokeOutline* o, const int32_t* k) {
  int32_t centre[25][2];
  int32_t in[8];
  for (int i = 0; i < 8; ++i) in[i] = k[i];
  // Halve level by level: 4 points, 7, 13, 25.
  std::vector<int32_t> pts(in, in + 8);
  for (int level = 0; level < 3; ++level) {
    std::vector<int32_t> next;
    size_t segments = (pts.size() / 2 - 1) / 3;
    for (size_t s = 0; s < segments; ++s) {
      int32_t half[14];
      SplitCubicHalf(half, &pts[s * 6]);
      size_t from = s == 0 ? 0 : 2;  // a shared end point is kept once
      next.insert(next.end(), half + from, half + 14);
    }
    pts = next;
  }
  for (int i = 0; i < 25; ++i) {
    centre[i][0] = pts[2 * i];
    centre[i][1] = pts[2 * i + 1];
  }
  int32_t offsets[24][4];
  for (int i = 0; i < 24; ++i) {
    const int32_t seg[4] = {centre[i][0], centre[i][1], centre[i + 1][0], centre[i + 1][1]};
    OffsetSegment(offsets[i], seg, o->thickHalfWidth);
  }
  int32_t side[25][2];
  side[0][0] = offsets[0][0];
  side[0][1] = offsets[0][1];
  side[24][0] = offsets[23][2];
  side[24][1] = offsets[23][3];
  for (int i = 1; i < 24; ++i) {
    side[i][0] = static_cast<int32_t>((int64_t(offsets[i - 1][2]) + offsets[i][0]) / 2);
    side[i][1] = static_cast<int32_t>((int64_t(offsets[i - 1][3]) + offsets[i][1]) / 2);
  }
  uint32_t first = o->count;
  for (int i = 0; i < 25; ++i) {
    Add(o, side[i][0], side[i][1], i % 3 == 0 ? kOutlineOnCurve : kOutlineControl);
    if (i == 0) MarkOutlineHead(o);
  }
  for (int i = 24; i >= 0; --i) {
    Add(o, static_cast<int32_t>(2 * int64_t(centre[i][0]) - side[i][0]),
        static_cast<int32_t>(2 * int64_t(centre[i][1]) - side[i][1]),
        i % 3 == 0 ? kOutlineOnCurve : kOutlineControl);
  }
  if (o->markFlag && o->count > first + 24) o->tailIndex = static_cast<int16_t>(first + 24);
}

// A quarter-round curve between the two key points, bowing along the sides
// of the box they span.
void BuildC(StrokeOutline* o, const int32_t* k) {
  int32_t x0 = k[0], y0 = k[1], x1 = k[2], y1 = k[3];
  int32_t poly[8];
  poly[0] = x0;
  poly[1] = y0;
  poly[6] = x1;
  poly[7] = y1;
  if ((y1 <= y0 || x1 <= x0) && (y0 <= y1 || x1 >= x0)) {
    poly[2] = x0;
    poly[3] = static_cast<int32_t>(y1 + (double(y0) - y1) * 0.586);
    poly[4] = static_cast<int32_t>(x1 + (double(x0) - x1) * 0.586);
    poly[5] = y1;
  } else {
    poly[2] = static_cast<int32_t>(x0 + (double(x1) - x0) * 0.586);
    poly[3] = y0;
    poly[4] = x1;
    poly[5] = static_cast<int32_t>(y0 + (double(y1) - y0) * 0.586);
  }
  BuildB(o, poly);
}

void BuildWp(StrokeOutline* o, const int32_t* k) {
  BuildChain(o, k, 2, {Start::kPoint, End::kSweep, Join::kAuto, true});
}

}  // namespace

const StrokeShapeRow StrokeShapeTable[kStrokeShapeCount] = {
    {"h", BuildH},       {"t", BuildT},       {"s", BuildS},       {"sg", BuildSg},       {"p", BuildP},
    {"wp", BuildWp},     {"sp", BuildSp},     {"d", BuildD},       {"n", BuildN},         {"dn", BuildDn},
    {"pn", BuildPn},     {"tn", BuildTn},     {"tpn", BuildTpn},   {"hz", BuildHz},       {"hp", BuildHp},
    {"hg", BuildHg},     {"sz", BuildSz},     {"sw", BuildSw},     {"st", BuildSt},       {"pz", BuildPz},
    {"pd", BuildPd},     {"pg", BuildPg},     {"wg", BuildWg},     {"xg", BuildXg},       {"hzz", BuildHzz},
    {"hzw", BuildHzw},   {"hzt", BuildHzt},   {"hzg", BuildHzg},   {"hxg", BuildHxg},     {"szz", BuildSzz},
    {"szp", BuildSzp},   {"swg", BuildSwg},   {"hzzz", BuildHzzz}, {"hzzp", BuildHzzp},   {"hzwg", BuildHzwg},
    {"hpwg", BuildHpwg}, {"szzg", BuildSzzg}, {"hzzzg", BuildHzzzg}, {"b", BuildB},       {"c", BuildC},
};

const StrokeBuilder StrokeBuildersByIndex[kStrokeBuilderIndexCount] = {
    BuildH,   BuildT,   BuildS,   BuildSg,  BuildP,   BuildWp,  BuildSp,  BuildD,    BuildN,    BuildDn,
    BuildPn,  BuildTn,  BuildTpn, BuildHz,  BuildHp,  BuildHg,  BuildSz,  BuildSw,   BuildSt,   BuildPz,
    BuildPd,  BuildPg,  BuildWg,  BuildXg,  BuildHzz, BuildHzw, BuildHzt, BuildHzg,  BuildHxg,  BuildSzz,
    BuildSzp, BuildSwg, BuildHzzz, BuildHzzp, BuildHzwg, BuildHpwg, BuildSzzg, BuildHzzzg,
};

void ResetStrokeOutline(StrokeOutline* outline) {
  outline->count = 0;
  outline->cornerCount = 0;
  outline->headIndex = -1;
  outline->tailIndex = -1;
}

void AddOutlinePoint(StrokeOutline* outline, int32_t x, int32_t y, uint8_t kind) {
  if (outline->count >= kStrokeOutlineMaxPoints) return;
  outline->points[outline->count][0] = x;
  outline->points[outline->count][1] = y;
  outline->kinds[outline->count] = kind;
  ++outline->count;
}

void MarkOutlineCorner(StrokeOutline* outline) {
  if (!outline->markFlag || outline->count == 0) return;
  if (outline->cornerCount < 0 || outline->cornerCount >= kStrokeOutlineMaxCorners) return;
  outline->corners[outline->cornerCount++] = static_cast<uint16_t>(outline->count - 1);
}

void MarkOutlineHead(StrokeOutline* outline) {
  if (!outline->markFlag || outline->count == 0 || outline->headIndex != -1) return;
  outline->headIndex = static_cast<int16_t>(outline->count - 1);
}

void RotateOutline(StrokeOutline* outline, int32_t x0, int32_t y0, int32_t dx, int32_t dy, int32_t len) {
  int64_t l = len < 1 ? 1 : len;
  for (uint32_t i = 0; i < outline->count && i < kStrokeOutlineMaxPoints; ++i) {
    // 128 bits: the difference of two products of i32 values can reach 2^63.
    __int128 x = outline->points[i][0], y = outline->points[i][1];
    outline->points[i][0] = static_cast<int32_t>(x0 + (x * dx - y * dy) / l);
    outline->points[i][1] = static_cast<int32_t>(y0 + (y * dx + x * dy) / l);
  }
}

void SplitCubicHalf(int32_t out[14], const int32_t in[8]) {
  for (int axis = 0; axis < 2; ++axis) {
    int64_t p0 = in[axis], p1 = in[2 + axis], p2 = in[4 + axis], p3 = in[6 + axis];
    int64_t a = (p0 + p1) / 2, b = (p1 + p2) / 2, c = (p2 + p3) / 2;
    int64_t ab = (a + b) / 2, bc = (b + c) / 2;
    int64_t mid = (ab + bc) / 2;
    const int64_t row[7] = {p0, a, ab, mid, bc, c, p3};
    for (int i = 0; i < 7; ++i) out[2 * i + axis] = static_cast<int32_t>(row[i]);
  }
}

int32_t StrokeVectorLength(int64_t dx, int64_t dy) {
  // dx and dy come from differences of i32 values, so the sum of squares
  // fits u64; the root is refined to the exact floor.
  unsigned __int128 sq = static_cast<unsigned __int128>(static_cast<__int128>(dx) * dx) +
                         static_cast<unsigned __int128>(static_cast<__int128>(dy) * dy);
  unsigned __int128 r = static_cast<unsigned __int128>(std::sqrt(static_cast<long double>(sq)));
  while (r > 0 && r * r > sq) --r;
  while ((r + 1) * (r + 1) <= sq) ++r;
  if (r < 1) return 1;
  return r > INT32_MAX ? INT32_MAX : static_cast<int32_t>(r);
}

void OffsetSegment(int32_t out[4], const int32_t segment[4], int32_t distance) {
  int64_t x0 = segment[0], y0 = segment[1], x1 = segment[2], y1 = segment[3];
  int64_t len = StrokeVectorLength(x1 - x0, y1 - y0);
  // A difference of i32 values times an i32 can pass 2^63.
  int64_t vx = static_cast<int64_t>(static_cast<__int128>(y0 - y1) * distance / len);
  int64_t vy = static_cast<int64_t>(static_cast<__int128>(x1 - x0) * distance / len);
  out[0] = static_cast<int32_t>(x0 + vx);
  out[1] = static_cast<int32_t>(y0 + vy);
  out[2] = static_cast<int32_t>(x1 + vx);
  out[3] = static_cast<int32_t>(y1 + vy);
}
