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

// (x, y) turned and placed: (x0 + (x*dx - y*dy) / len, y0 + (y*dx + x*dy) / len),
// dividing toward zero. The products are taken in 128 bits: the difference
// of two products of i32 values can reach 2^63.
void TurnPoint(int64_t x, int64_t y, int64_t x0, int64_t y0, int64_t dx, int64_t dy, int64_t len, int64_t* outX,
               int64_t* outY) {
  __int128 px = x, py = y, l = len < 1 ? 1 : len;
  *outX = static_cast<int64_t>(x0 + (px * dx - py * dy) / l);
  *outY = static_cast<int64_t>(y0 + (py * dx + px * dy) / l);
}

// A worked-out coordinate as a stored one, held to the i32 range.
int32_t ToCoordinate(double v) {
  if (!(v > INT32_MIN)) return INT32_MIN;
  if (v >= INT32_MAX) return INT32_MAX;
  return static_cast<int32_t>(v);
}

// ---- The chained strokes ------------------------------------------------
//
// A chained stroke is a centre line through its body's key points. Its
// outline is the start cap, which ends on one side of the body (side A),
// side A forward, the end cap from side A over to side B, and side B
// backward to the cap's first point. Both sides are kept in travel order.
// Directions are worked out in doubles; every point is rounded to whole units
// as it is made, so the control pairs between two points on the outline come
// from those points by the integer rule of Along.

struct Vec {
  double x, y;
};

Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y}; }
Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y}; }
Vec operator*(Vec a, double s) { return {a.x * s, a.y * s}; }
double Dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y; }
double Cross(Vec a, Vec b) { return a.x * b.y - a.y * b.x; }
double Norm(Vec a) { return std::sqrt(a.x * a.x + a.y * a.y); }
Vec Whole(Vec a) { return {std::round(a.x), std::round(a.y)}; }

// a + ((b - a) * f + 64) >> 7 on each axis, f in 1/128 units; a and b whole.
Vec Along(Vec a, Vec b, int fx, int fy) {
  auto axis = [](double from, double to, int f) {
    int64_t p = static_cast<int64_t>(from), q = static_cast<int64_t>(to);
    return static_cast<double>(p + (((q - p) * f + 64) >> 7));
  };
  return {axis(a.x, b.x, fx), axis(a.y, b.y, fy)};
}

// The two per-axis fraction tables of a cubic pair: first control point x
// and y, second control point x and y. The second bends harder.
constexpr int kGentlePair[4] = {54, 22, 106, 68};
constexpr int kStrongPair[4] = {104, 30, 128, 52};

constexpr uint8_t kMarkHead = 1;
constexpr uint8_t kMarkTail = 2;

struct Pt {
  Vec at;
  uint8_t kind;
  bool corner;
  uint8_t mark;
};

enum class Start { kHorizontal, kVertical, kFalling, kPoint };
enum class End { kHorizontal, kVertical, kSweep, kFoot, kHook, kPlain };
// Outer sides of turns. kAuto: a shoulder where a level body turns down,
// sharp corners elsewhere; kBend: the shoulder, rounded elsewhere; kRound:
// every one rounded.
enum class Join { kAuto, kBend, kRound };
// Which way the last segment's sides bow: not at all, or as the curve from
// its end (or from its start) that moves along x before y.
enum class Bow { kNone, kFromEnd, kFromStart };

struct Chain {
  Start start;
  End end;
  Join join;
  Bow bow;  // the last segment's sides bend as a brush sweep does
};

Vec Key(const int32_t* k, int i) { return {static_cast<double>(k[2 * i]), static_cast<double>(k[2 * i + 1])}; }

Vec Unit(Vec a, Vec b) {
  Vec d = b - a;
  double n = Norm(d);
  if (n < 1) return {0, 1};
  return d * (1 / n);
}

// Right of travel on the screen (y down): the normal (-dy, dx).
Vec Normal(Vec u) { return {-u.y, u.x}; }

bool Level(Vec u) { return std::fabs(u.x) > 2 * std::fabs(u.y); }

struct ChainBuilder {
  StrokeOutline* o;
  double w, h;
  double sign = 1;  // side A lies at sign * Normal(travel)
  std::vector<Pt> cap, sideA, sideB, endCap;

  double HalfWidth(Vec u) const { return Level(u) ? h : w; }
  double Rw(int k) const { return R(o, k); }

  static void Push(std::vector<Pt>* list, Vec p, uint8_t kind = kOutlineOnCurve, bool corner = false,
                   uint8_t mark = 0) {
    list->push_back({Whole(p), kind, corner, mark});
  }

  // Where the offset lines (p, u) and (q, v) meet, or the mean of p and q
  // when they run nearly parallel.
  static Vec Meet(Vec p, Vec u, Vec q, Vec v) {
    double den = Cross(u, v);
    if (std::fabs(den) < 1e-3) return (p + q) * 0.5;
    return p + u * (Cross(q - p, v) / den);
  }

  // The points side s (+1 right of travel, -1 left) gets at interior key
  // point k, in travel order.
  void JoinSide(std::vector<Pt>* side, Vec k, Vec uIn, Vec uOut, double lenIn, double lenOut, double s,
                Join join) const {
    double hwIn = HalfWidth(uIn), hwOut = HalfWidth(uOut);
    Vec pIn = k + Normal(uIn) * (s * hwIn), pOut = k + Normal(uOut) * (s * hwOut);
    Vec m = Meet(pIn, uIn, pOut, uOut);
    double turn = Cross(uIn, uOut);  // > 0 turns toward the right of travel
    bool inner = (turn > 0) == (s > 0);
    if (inner || std::fabs(turn) < 0.05) {
      Push(side, m, kOutlineOnCurve, true);
      return;
    }
    bool shoulder = Level(uIn) && !Level(uOut) && uOut.y > 0;
    if (shoulder && join != Join::kRound) {
      // The brush presses down at the turn: a shoulder rising above the
      // level body's outer corner, kept near it on a sharp turn.
      double reach = Norm(m - k), most = 1.2 * std::max(hwIn, hwOut);
      if (reach > most) m = k + (m - k) * (most / reach);
      Push(side, m - uIn * Rw(358));
      Push(side, m + uIn * Rw(154) + Normal(uIn) * (s * Rw(307)), kOutlineOnCurve, true);
      Push(side, m + uOut * Rw(410));
      return;
    }
    if (join != Join::kAuto) {
      double radius = std::min({2 * w, 0.4 * lenIn, 0.4 * lenOut});
      Vec a = Whole(m - uIn * radius), b = Whole(m + uOut * radius), mid = Whole(m);
      Push(side, a);
      Push(side, Along(a, mid, 71, 71), kOutlineControl);
      Push(side, Along(b, mid, 71, 71), kOutlineControl);
      Push(side, b);
      return;
    }
    if (Norm(m - k) <= 2 * std::max(hwIn, hwOut)) {
      Push(side, m, kOutlineOnCurve, true);
    } else {
      // A sharp turn: cut the corner instead of a spike.
      Push(side, pIn, kOutlineOnCurve, true);
      Push(side, pOut, kOutlineOnCurve, true);
    }
  }

  // A cap point given in the frame of the first segment, (along, across)
  // with across to the right of travel, turned into place as RotateOutline
  // turns points: a level or upright segment places it exactly.
  static Vec Place(Vec s0, int64_t dx, int64_t dy, int64_t len, int64_t along, int64_t across) {
    int64_t x = 0, y = 0;
    TurnPoint(along, across, static_cast<int64_t>(s0.x), static_cast<int64_t>(s0.y), dx, dy, len, &x, &y);
    return {static_cast<double>(x), static_cast<double>(y)};
  }

  void StartCap(Start start, Vec s0, Vec s1) {
    Vec u = Unit(s0, s1);
    Vec n = Normal(u);
    int64_t dx = static_cast<int64_t>(s1.x - s0.x), dy = static_cast<int64_t>(s1.y - s0.y);
    int64_t len = StrokeVectorLength(dx, dy);
    auto place = [&](int64_t along, int64_t across) { return Place(s0, dx, dy, len, along, across); };
    int64_t hi = o->thinHalfWidth, wi = o->thickHalfWidth;
    if (start == Start::kFalling && o->startStyle == 2) start = Start::kVertical;
    switch (start) {
      case Start::kHorizontal:
        // Along x: upper side first, ending on the lower side.
        sign = 1;
        if (o->startStyle == 1) {
          Push(&cap, place(0, -hi), kOutlineOnCurve, true);
          Push(&cap, place(0, hi), kOutlineOnCurve, true, kMarkHead);
        } else {
          Push(&cap, place(3 * hi, -hi), kOutlineOnCurve, true);
          Push(&cap, place(0, -((704 * hi + 128) / 256)), kOutlineOnCurve, false, kMarkHead);
          Push(&cap, place(-2 * hi, hi), kOutlineOnCurve, true);
        }
        return;
      case Start::kVertical: {
        // Down the y axis: left side (x - w) first, ending on the right. The
        // head sits over the body with its beak to the right: the left
        // corner above the key point, the right side beginning below it.
        // (Hung below the key point instead, the head's curve would cross
        // the body's own right side.) In the body's frame a screen offset
        // (x, y) is (y, -x).
        sign = -1;
        if (o->startStyle == 1) {
          Push(&cap, place(0, wi), kOutlineOnCurve, true);
          Push(&cap, place(0, -wi), kOutlineOnCurve, true, kMarkHead);
          return;
        }
        int64_t down = R(o, 410);
        Push(&cap, place(-down, wi), kOutlineOnCurve, true);
        Push(&cap, place(-down, 0), kOutlineControl);
        Push(&cap, place(-wi, -wi), kOutlineControl);
        Push(&cap, place(0, -R(o, 589)), kOutlineOnCurve, false, kMarkHead);
        Push(&cap, place(R(o, 220), -wi), kOutlineOnCurve, true);
        return;
      }
      case Start::kFalling: {
        // The brush lands with a press that points back up the stroke,
        // toward its left side; the cap ends on that side.
        sign = -1;
        Vec left = n * -1;
        double wd = static_cast<double>(wi);
        if (o->startStyle == 1 || o->startStyle == 3) {
          Push(&cap, s0 + n * wd, kOutlineOnCurve, true);
          Push(&cap, s0 + left * wd, kOutlineOnCurve, true, kMarkHead);
          return;
        }
        Push(&cap, s0 + n * wd + u * Rw(102), kOutlineOnCurve, true);
        Push(&cap, s0 + n * Rw(102) - u * Rw(282), kOutlineControl);
        Push(&cap, s0 - u * Rw(435) + left * Rw(102), kOutlineControl);
        Push(&cap, s0 - u * Rw(333) + left * Rw(307), kOutlineOnCurve, true, kMarkHead);
        Push(&cap, s0 + left * wd + u * Rw(282), kOutlineOnCurve, true);
        return;
      }
      case Start::kPoint:
        sign = 1;
        Push(&cap, s0 - u * Rw(102), kOutlineOnCurve, true, kMarkHead);
        return;
    }
  }

  // Adds the list, built from side `from` (+1 right of travel, -1 left)
  // over to the other side, to the end cap, which runs from side A to B.
  void AddEnd(const std::vector<Pt>& list, double from) {
    if (from == sign) {
      endCap.insert(endCap.end(), list.begin(), list.end());
    } else {
      endCap.insert(endCap.end(), list.rbegin(), list.rend());
    }
  }

  void EndCap(End end, Vec e, Vec u, Vec tip, double hw) {
    Vec n = Normal(u);
    std::vector<Pt> l;
    switch (end) {
      case End::kPlain:
        Push(&l, e + n * hw, kOutlineOnCurve, true);
        Push(&l, e - n * hw, kOutlineOnCurve, true, kMarkTail);
        AddEnd(l, 1);
        return;
      case End::kHorizontal: {
        // The brush lifts with a knob rising on the upper side.
        double upSide = n.y < 0 ? 1 : -1;
        Vec up = n * upSide, low = up * -1;
        Push(&l, e - u * Rw(154) + low * hw, kOutlineOnCurve, true);
        Push(&l, e + u * Rw(230) + low * hw, kOutlineControl);
        Push(&l, e + u * Rw(358) + up * Rw(154), kOutlineControl);
        Push(&l, e + u * Rw(102) + up * Rw(435), kOutlineOnCurve, true, kMarkTail);
        Push(&l, e - u * Rw(358) + up * hw, kOutlineOnCurve, true);
        AddEnd(l, -upSide);
        return;
      }
      case End::kVertical: {
        // A rounded end, fuller on its left.
        double rightSide = n.x > 0 ? 1 : -1;
        Vec right = n * rightSide, left = right * -1;
        Push(&l, e - u * Rw(205) + right * hw, kOutlineOnCurve, true);
        Push(&l, e + u * Rw(154) + right * hw, kOutlineControl);
        Push(&l, e + u * Rw(282) + left * Rw(102), kOutlineControl);
        Push(&l, e + u * Rw(51) + left * hw, kOutlineOnCurve, true, kMarkTail);
        AddEnd(l, rightSide);
        return;
      }
      case End::kSweep:
        // Both sides narrow to the tip.
        Push(&l, e - u * Rw(640) + n * Rw(77));
        Push(&l, e, kOutlineOnCurve, true, kMarkTail);
        Push(&l, e - u * Rw(384) - n * Rw(51));
        AddEnd(l, 1);
        return;
      case End::kFoot: {
        // The right-falling foot flares on its lower side and runs out flat.
        double lowSide = n.y > 0 ? 1 : -1;
        Vec low = n * lowSide;
        Push(&l, e - u * Rw(691) + low * Rw(461), kOutlineOnCurve, true);
        Push(&l, e + u * Rw(307) + low * Rw(51), kOutlineOnCurve, true, kMarkTail);
        Push(&l, e - u * Rw(205) - low * Rw(102), kOutlineOnCurve, true);
        AddEnd(l, lowSide);
        return;
      }
      case End::kHook: {
        // The body ends in a rounded heel on the side away from the tip;
        // the hook runs from the heel to the tip and back into the body on
        // the side toward it.
        double towardSide = Cross(u, tip - e) > 0 ? 1 : -1;
        Vec toward = n * towardSide, away = toward * -1;
        Vec v = Unit(e, tip);
        if (Level(u) && Dot(u, v) < 0) {
          // A level body hooking back under itself first lifts a knob.
          Push(&l, e - u * Rw(358) + away * hw, kOutlineOnCurve, true);
          Push(&l, e + u * Rw(102) + away * Rw(435), kOutlineOnCurve, true);
          Push(&l, e + u * Rw(154) + toward * Rw(205), kOutlineOnCurve, true);
        } else {
          Push(&l, e - u * Rw(154) + away * hw, kOutlineOnCurve, true);
          Push(&l, e + u * Rw(51) + away * hw, kOutlineControl);
          Push(&l, e + u * Rw(205) + away * Rw(154), kOutlineControl);
          Push(&l, e + u * Rw(205) + toward * Rw(51), kOutlineOnCurve, true);
        }
        Push(&l, tip, kOutlineOnCurve, true, kMarkTail);
        Push(&l, e - u * Rw(358) + toward * hw, kOutlineOnCurve, true);
        AddEnd(l, -towardSide);
        return;
      }
    }
  }

  static void Emit(StrokeOutline* o, const Pt& p) {
    AddOutlinePoint(o, ToCoordinate(p.at.x), ToCoordinate(p.at.y), p.kind);
    if (p.corner) MarkOutlineCorner(o);
    if (p.mark == kMarkHead) SetHead(o);
    if (p.mark == kMarkTail) SetTail(o);
  }

  // Bends both sides of the last segment, between the points where it
  // begins and the end cap's first and last points, with the same table
  // and from the same end, so both sides bow the same way.
  void CurveLastSegment(Bow bow, const int (&t)[4]) {
    Vec pA = sideA.empty() ? cap.back().at : sideA.back().at;
    Vec pB = sideB.empty() ? cap.front().at : sideB.back().at;
    Vec qA = endCap.front().at, qB = endCap.back().at;
    // Side A runs forward, side B is stored forward and emitted backward.
    if (bow == Bow::kFromEnd) {
      Push(&sideA, Along(qA, pA, t[2], t[3]), kOutlineControl);
      Push(&sideA, Along(qA, pA, t[0], t[1]), kOutlineControl);
      Push(&sideB, Along(qB, pB, t[2], t[3]), kOutlineControl);
      Push(&sideB, Along(qB, pB, t[0], t[1]), kOutlineControl);
    } else {
      Push(&sideA, Along(pA, qA, t[0], t[1]), kOutlineControl);
      Push(&sideA, Along(pA, qA, t[2], t[3]), kOutlineControl);
      Push(&sideB, Along(pB, qB, t[0], t[1]), kOutlineControl);
      Push(&sideB, Along(pB, qB, t[2], t[3]), kOutlineControl);
    }
  }

  void Build(const int32_t* keys, int keyCount, const Chain& c) {
    int bodyCount = c.end == End::kHook ? keyCount - 1 : keyCount;
    Vec tip = Key(keys, keyCount - 1);
    std::vector<Vec> k;
    for (int i = 0; i < bodyCount; ++i) k.push_back(Key(keys, i));
    StartCap(c.start, k[0], k[1]);
    for (size_t i = 1; i + 1 < k.size(); ++i) {
      Vec uIn = Unit(k[i - 1], k[i]), uOut = Unit(k[i], k[i + 1]);
      double lenIn = Norm(k[i] - k[i - 1]), lenOut = Norm(k[i + 1] - k[i]);
      JoinSide(&sideA, k[i], uIn, uOut, lenIn, lenOut, sign, c.join);
      JoinSide(&sideB, k[i], uIn, uOut, lenIn, lenOut, -sign, c.join);
    }
    Vec from = k[k.size() - 2], e = k.back();
    Vec uLast = Unit(from, e);
    End end = c.end;
    if (o->endStyle == 1 && (end == End::kHorizontal || end == End::kVertical)) end = End::kPlain;
    if (o->endStyle == 2 && (end == End::kVertical || end == End::kPlain)) e.y -= o->thinHalfWidth + Rw(205);
    EndCap(end, e, uLast, tip, HalfWidth(uLast));
    if (c.bow != Bow::kNone) CurveLastSegment(c.bow, end == End::kSweep ? kGentlePair : kStrongPair);
    for (const Pt& p : cap) Emit(o, p);
    for (const Pt& p : sideA) Emit(o, p);
    for (const Pt& p : endCap) Emit(o, p);
    for (auto it = sideB.rbegin(); it != sideB.rend(); ++it) Emit(o, *it);
  }
};

void BuildChain(StrokeOutline* o, const int32_t* keys, int keyCount, Chain c) {
  ChainBuilder b{o, static_cast<double>(o->thickHalfWidth), static_cast<double>(o->thinHalfWidth), 1, {}, {}, {}, {}};
  b.Build(keys, keyCount, c);
}

constexpr Chain kH{Start::kHorizontal, End::kHorizontal, Join::kAuto, Bow::kNone};
constexpr Chain kS{Start::kVertical, End::kVertical, Join::kAuto, Bow::kNone};

// ---- Builders -------------------------------------------------------------

// An empty outline with o's widths, styles and mark flag, for a part built
// in its own frame.
StrokeOutline LocalOutline(const StrokeOutline* o) {
  StrokeOutline local = *o;
  ResetStrokeOutline(&local);
  return local;
}

// Appends part's points to o as if added there one by one: its corners,
// head and tail go with them.
void AppendOutline(StrokeOutline* o, const StrokeOutline& part) {
  for (uint32_t i = 0; i < part.count; ++i) {
    AddOutlinePoint(o, part.points[i][0], part.points[i][1], part.kinds[i]);
    for (int c = 0; c < part.cornerCount; ++c)
      if (part.corners[c] == i) MarkOutlineCorner(o);
    if (part.headIndex == static_cast<int>(i)) SetHead(o);
    if (part.tailIndex == static_cast<int>(i)) SetTail(o);
  }
}

// The part built along the x axis from (0, 0) to (length, 0), turned onto
// the key points from k[0], k[1] to k[2], k[3] and appended to o.
void AppendTurned(StrokeOutline* o, StrokeOutline* part, const int32_t* k) {
  int64_t dx = int64_t(k[2]) - k[0], dy = int64_t(k[3]) - k[1];
  RotateOutline(part, k[0], k[1], static_cast<int32_t>(dx), static_cast<int32_t>(dy), StrokeVectorLength(dx, dy));
  AppendOutline(o, *part);
}

int32_t KeyLength(const int32_t* k) { return StrokeVectorLength(int64_t(k[2]) - k[0], int64_t(k[3]) - k[1]); }

void BuildH(StrokeOutline* o, const int32_t* k) {
  if (k[1] == k[3]) {
    BuildChain(o, k, 2, kH);
    return;
  }
  // Built level along the x axis, then turned onto the key points.
  StrokeOutline level = LocalOutline(o);
  const int32_t along[4] = {0, 0, KeyLength(k), 0};
  BuildChain(&level, along, 2, kH);
  AppendTurned(o, &level, k);
}

// Rising stroke: a pressed start, a straight lower side and a full upper
// side narrowing to the tip at the second point.
void BuildT(StrokeOutline* o, const int32_t* k) {
  int32_t len = KeyLength(k);
  StrokeOutline local = LocalOutline(o);
  AddCorner(&local, -R(o, 205), R(o, 358));
  AddCorner(&local, R(o, 51), -o->thickHalfWidth);
  SetHead(&local);
  AddOutlinePoint(&local, Q(len, 102), -R(o, 230), kOutlineControl);
  AddOutlinePoint(&local, Q(len, 205), -R(o, 77), kOutlineControl);
  AddCorner(&local, len, 0);
  SetTail(&local);
  AddCorner(&local, R(o, 435), o->thickHalfWidth);
  AppendTurned(o, &local, k);
}

void BuildS(StrokeOutline* o, const int32_t* k) { BuildChain(o, k, 2, kS); }
void BuildSg(StrokeOutline* o, const int32_t* k) {
  BuildChain(o, k, 3, {Start::kVertical, End::kHook, Join::kAuto, Bow::kNone});
}
void BuildP(StrokeOutline* o, const int32_t* k) {
  BuildChain(o, k, 2, {Start::kFalling, End::kSweep, Join::kAuto, Bow::kFromEnd});
}
void BuildSp(StrokeOutline* o, const int32_t* k) {
  BuildChain(o, k, 3, {Start::kVertical, End::kSweep, Join::kRound, Bow::kFromEnd});
}

// The dot along the x axis from (0, 0) to (len, 0): a thin start swelling
// on its right side into a round end.
void AddDot(StrokeOutline* o, int32_t length) {
  // In 64 bits: a length near the i32 range doubles past it.
  int64_t len = length, w = o->thickHalfWidth;
  auto r = [o](int64_t k) -> int64_t { return R(o, k); };
  auto add = [o](int64_t x, int64_t y, uint8_t kind) {
    AddOutlinePoint(o, static_cast<int32_t>(x), static_cast<int32_t>(y), kind);
    if (kind == kOutlineOnCurve) MarkOutlineCorner(o);
  };
  add(-w, 0, kOutlineOnCurve);
  SetHead(o);
  add(Q(len, 205), r(691), kOutlineControl);
  add(len - r(20), r(486), kOutlineControl);
  add((2 * len + r(205) - r(20)) / 2, (r(486) - r(154)) / 2, kOutlineOnCurve);
  SetTail(o);
  add(len + r(205), -r(154), kOutlineControl);
  add(len + r(51), -r(307), kOutlineControl);
  add((len + r(51) + Q(len, 179)) / 2, -r(307) / 2, kOutlineOnCurve);
  add(Q(len, 179), 0, kOutlineControl);
  add((Q(len, 179) - w) / 2, 0, kOutlineControl);
  add(-w, -w / 4, kOutlineOnCurve);
}

void BuildD(StrokeOutline* o, const int32_t* k) {
  StrokeOutline dot = LocalOutline(o);
  AddDot(&dot, KeyLength(k));
  AppendTurned(o, &dot, k);
}

void BuildN(StrokeOutline* o, const int32_t* k) {
  int64_t dx = int64_t(k[2]) - k[0], dy = int64_t(k[3]) - k[1];
  bool steep = 3 * dx < 4 * dy;
  Start start = steep && o->startStyle != 1 ? Start::kVertical : Start::kPoint;
  BuildChain(o, k, 2, {start, End::kFoot, Join::kAuto, Bow::kNone});
}
void BuildDn(StrokeOutline* o, const int32_t* k) {
  BuildChain(o, k, 3, {Start::kVertical, End::kFoot, Join::kRound, Bow::kNone});
}
void BuildPn(StrokeOutline* o, const int32_t* k) {
  BuildChain(o, k, 3, {Start::kFalling, End::kFoot, Join::kAuto, Bow::kNone});
}
void BuildTn(StrokeOutline* o, const int32_t* k) {
  BuildChain(o, k, 3, {Start::kPoint, End::kFoot, Join::kRound, Bow::kNone});
}
void BuildTpn(StrokeOutline* o, const int32_t* k) {
  BuildChain(o, k, 4, {Start::kPoint, End::kFoot, Join::kRound, Bow::kNone});
}
void BuildHz(StrokeOutline* o, const int32_t* k) {
  BuildChain(o, k, 3, {Start::kHorizontal, End::kVertical, Join::kAuto, Bow::kNone});
}
void BuildHp(StrokeOutline* o, const int32_t* k) {
  BuildChain(o, k, 3, {Start::kHorizontal, End::kSweep, Join::kAuto, Bow::kFromEnd});
}
void BuildHg(StrokeOutline* o, const int32_t* k) {
  if (o->endStyle == 1) {
    BuildHz(o, k);
    return;
  }
  BuildChain(o, k, 3, {Start::kHorizontal, End::kHook, Join::kAuto, Bow::kNone});
}
void BuildSz(StrokeOutline* o, const int32_t* k) {
  BuildChain(o, k, 3, {Start::kVertical, End::kHorizontal, Join::kAuto, Bow::kNone});
}
void BuildSw(StrokeOutline* o, const int32_t* k) {
  BuildChain(o, k, 4, {Start::kVertical, End::kHorizontal, Join::kBend, Bow::kNone});
}
void BuildSt(StrokeOutline* o, const int32_t* k) {
  BuildChain(o, k, 3, {Start::kVertical, End::kSweep, Join::kAuto, Bow::kNone});
}
void BuildPz(StrokeOutline* o, const int32_t* k) {
  BuildChain(o, k, 3, {Start::kFalling, End::kSweep, Join::kRound, Bow::kNone});
}
// Left-falling, then a dot: the dot from the second key point to the third
// up to the middle of its upper side, the turn's inner corner, then curved
// connections up both sides of the fall to its pressed head at the first
// key point.
void BuildPd(StrokeOutline* o, const int32_t* k) {
  StrokeOutline dot = LocalOutline(o);
  AddDot(&dot, KeyLength(k + 2));
  dot.count = 7;  // the dot's way back to its start gives way to the fall
  AppendTurned(o, &dot, k + 2);
  Vec outer = {double(dot.points[0][0]), double(dot.points[0][1])};
  ChainBuilder fall{o, static_cast<double>(o->thickHalfWidth), static_cast<double>(o->thinHalfWidth), 1, {}, {}, {},
                    {}};
  fall.StartCap(Start::kFalling, Key(k, 0), Key(k, 1));
  Vec turn = Key(k, 1);
  Vec into = Unit(turn, Key(k, 0)) + Unit(turn, Key(k, 2));
  Vec inner = Whole(turn + into * (R(o, 256) / std::max(Norm(into), 0.5)));
  // The head runs from the fall's right side to its left; the dot's upper
  // side reaches the left one, so the head comes backward.
  Vec left = fall.cap.back().at, right = fall.cap.front().at;
  std::vector<Pt> out = {
      {inner, kOutlineOnCurve, true, 0},
      {Along(inner, left, kGentlePair[0], kGentlePair[1]), kOutlineControl, false, 0},
      {Along(inner, left, kGentlePair[2], kGentlePair[3]), kOutlineControl, false, 0},
  };
  out.insert(out.end(), fall.cap.rbegin(), fall.cap.rend());
  out.push_back({Along(outer, right, kGentlePair[2], kGentlePair[3]), kOutlineControl, false, 0});
  out.push_back({Along(outer, right, kGentlePair[0], kGentlePair[1]), kOutlineControl, false, 0});
  for (const Pt& p : out) ChainBuilder::Emit(o, p);
}

void BuildPg(StrokeOutline* o, const int32_t* k) {
  BuildChain(o, k, 3, {Start::kFalling, End::kHook, Join::kAuto, Bow::kNone});
}
void BuildWg(StrokeOutline* o, const int32_t* k) {
  BuildChain(o, k, 4, {Start::kVertical, End::kHook, Join::kRound, Bow::kNone});
}
void BuildXg(StrokeOutline* o, const int32_t* k) {
  BuildChain(o, k, 3, {Start::kVertical, End::kHook, Join::kAuto, Bow::kNone});
}
void BuildHzz(StrokeOutline* o, const int32_t* k) {
  BuildChain(o, k, 4, {Start::kHorizontal, End::kHorizontal, Join::kAuto, Bow::kNone});
}
void BuildHzw(StrokeOutline* o, const int32_t* k) {
  BuildChain(o, k, 5, {Start::kHorizontal, End::kHorizontal, Join::kBend, Bow::kNone});
}
void BuildHzt(StrokeOutline* o, const int32_t* k) {
  BuildChain(o, k, 4, {Start::kHorizontal, End::kSweep, Join::kAuto, Bow::kNone});
}
// A hook's body straight under the turn before it stays upright; one that
// leans curves. `turn` is the index of the key point of that turn.
Bow HookBow(const int32_t* k, int turn) { return k[2 * turn + 2] == k[2 * turn] ? Bow::kNone : Bow::kFromEnd; }

void BuildHzg(StrokeOutline* o, const int32_t* k) {
  BuildChain(o, k, 4, {Start::kHorizontal, End::kHook, Join::kAuto, HookBow(k, 1)});
}
void BuildHxg(StrokeOutline* o, const int32_t* k) {
  BuildChain(o, k, 4, {Start::kHorizontal, End::kHook, Join::kAuto, Bow::kFromStart});
}
void BuildSzz(StrokeOutline* o, const int32_t* k) { BuildChain(o, k, 4, kS); }
void BuildSzp(StrokeOutline* o, const int32_t* k) {
  // Ending right of the upright part it hooks; else it sweeps down left.
  if (k[6] > k[2]) {
    BuildChain(o, k, 4, {Start::kVertical, End::kHook, Join::kAuto, Bow::kNone});
    return;
  }
  BuildChain(o, k, 4, {Start::kVertical, End::kSweep, Join::kAuto, Bow::kFromEnd});
}
void BuildSwg(StrokeOutline* o, const int32_t* k) {
  BuildChain(o, k, 5, {Start::kVertical, End::kHook, Join::kBend, Bow::kNone});
}
void BuildHzzz(StrokeOutline* o, const int32_t* k) {
  BuildChain(o, k, 5, {Start::kHorizontal, End::kVertical, Join::kAuto, Bow::kNone});
}
void BuildHzzp(StrokeOutline* o, const int32_t* k) {
  BuildChain(o, k, 5, {Start::kHorizontal, End::kSweep, Join::kAuto, Bow::kFromEnd});
}
void BuildHzwg(StrokeOutline* o, const int32_t* k) {
  BuildChain(o, k, 6, {Start::kHorizontal, End::kHook, Join::kBend, Bow::kNone});
}
void BuildHpwg(StrokeOutline* o, const int32_t* k) {
  int32_t style = o->startStyle;
  o->startStyle = 1;
  BuildChain(o, k, 6, {Start::kHorizontal, End::kHook, Join::kBend, Bow::kNone});
  o->startStyle = style;
}
void BuildSzzg(StrokeOutline* o, const int32_t* k) {
  BuildChain(o, k, 5, {Start::kVertical, End::kHook, Join::kAuto, HookBow(k, 2)});
}
void BuildHzzzg(StrokeOutline* o, const int32_t* k) {
  BuildChain(o, k, 6, {Start::kHorizontal, End::kHook, Join::kAuto, HookBow(k, 3)});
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
    AddOutlinePoint(o, side[i][0], side[i][1], i % 3 == 0 ? kOutlineOnCurve : kOutlineControl);
    if (i == 0) MarkOutlineHead(o);
  }
  for (int i = 24; i >= 0; --i) {
    AddOutlinePoint(o, static_cast<int32_t>(2 * int64_t(centre[i][0]) - side[i][0]),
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
  BuildChain(o, k, 2, {Start::kFalling, End::kSweep, Join::kAuto, Bow::kFromEnd});
}

}  // namespace

const StrokeShapeRow StrokeShapeTable[kStrokeShapeCount] = {
    {"h", BuildH},       {"t", BuildT},       {"s", BuildS},         {"sg", BuildSg},     {"p", BuildP},
    {"wp", BuildWp},     {"sp", BuildSp},     {"d", BuildD},         {"n", BuildN},       {"dn", BuildDn},
    {"pn", BuildPn},     {"tn", BuildTn},     {"tpn", BuildTpn},     {"hz", BuildHz},     {"hp", BuildHp},
    {"hg", BuildHg},     {"sz", BuildSz},     {"sw", BuildSw},       {"st", BuildSt},     {"pz", BuildPz},
    {"pd", BuildPd},     {"pg", BuildPg},     {"wg", BuildWg},       {"xg", BuildXg},     {"hzz", BuildHzz},
    {"hzw", BuildHzw},   {"hzt", BuildHzt},   {"hzg", BuildHzg},     {"hxg", BuildHxg},   {"szz", BuildSzz},
    {"szp", BuildSzp},   {"swg", BuildSwg},   {"hzzz", BuildHzzz},   {"hzzp", BuildHzzp}, {"hzwg", BuildHzwg},
    {"hpwg", BuildHpwg}, {"szzg", BuildSzzg}, {"hzzzg", BuildHzzzg}, {"b", BuildB},       {"c", BuildC},
};

const StrokeBuilder StrokeBuildersByIndex[kStrokeBuilderIndexCount] = {
    BuildH,   BuildT,   BuildS,    BuildSg,   BuildP,    BuildWp,   BuildSp,   BuildD,     BuildN,   BuildDn,
    BuildPn,  BuildTn,  BuildTpn,  BuildHz,   BuildHp,   BuildHg,   BuildSz,   BuildSw,    BuildSt,  BuildPz,
    BuildPd,  BuildPg,  BuildWg,   BuildXg,   BuildHzz,  BuildHzw,  BuildHzt,  BuildHzg,   BuildHxg, BuildSzz,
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
  for (uint32_t i = 0; i < outline->count && i < kStrokeOutlineMaxPoints; ++i) {
    int64_t x = 0, y = 0;
    TurnPoint(outline->points[i][0], outline->points[i][1], x0, y0, dx, dy, len, &x, &y);
    outline->points[i][0] = static_cast<int32_t>(x);
    outline->points[i][1] = static_cast<int32_t>(y);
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
