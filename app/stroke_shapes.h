// Brush-stroke outlines for the strokes of a Chinese character.
//
// StrokeOutline, the record every builder appends to:
//   points        100 pairs of i32 (x, y), in drawing order
//   kinds         100 bytes: 1 on the outline, 2 a control point of a cubic
//                 segment (control points come in pairs between two points
//                 on the outline)
//   thickHalfWidth  i32  half the width of vertical bodies; the unit of
//                        almost every shape constant (w below)
//   thinHalfWidth   i32  half the thickness of horizontal bodies (h)
//   count         u32  points used
//   startStyle    i32  0 shaped start; 1 plain square start; 2 and 3 two
//                      further starts of left-falling strokes
//   endStyle      i32  0 shaped end; 1 plain end; 2 end raised by h plus
//                      205/256 of w
//   markFlag      i32  0 records no marks (corners, head, tail)
//   corners       20 u16  indexes of points where the outline has a corner
//   cornerCount   i16
//   headIndex     i16  the point that ends the start cap, -1 none
//   tailIndex     i16  the tip of the end cap or hook, -1 none
//
// Coordinates are the caller's units, y growing downward; key points come as
// i32 pairs (x0, y0, x1, y1, ...). The caller sets the widths, styles and
// mark flag, empties the outline (count 0, cornerCount 0, head and tail -1)
// and calls a builder from StrokeShapeTable. Nothing here draws: the outline
// is handed to whatever fills it. Products and squares of coordinates are
// taken in 64 bits, so coordinates up to the i32 range stay exact before
// each division.
#pragma once

#include <cstdint>

inline constexpr uint32_t kStrokeOutlineMaxPoints = 100;  // the outline's fixed store
inline constexpr int16_t kStrokeOutlineMaxCorners = 20;   // the corner list's fixed store

inline constexpr uint8_t kOutlineOnCurve = 1;
inline constexpr uint8_t kOutlineControl = 2;

struct StrokeOutline {
  int32_t points[kStrokeOutlineMaxPoints][2];
  uint8_t kinds[kStrokeOutlineMaxPoints];
  int32_t thickHalfWidth;
  int32_t thinHalfWidth;
  uint32_t count;
  int32_t startStyle;
  int32_t endStyle;
  int32_t markFlag;
  uint16_t corners[kStrokeOutlineMaxCorners];
  int16_t cornerCount;
  int16_t headIndex;
  int16_t tailIndex;
};

// Appends the stroke's outline for the key points (as many as its row says).
using StrokeBuilder = void (*)(StrokeOutline* outline, const int32_t* keyPoints);

struct StrokeShapeRow {
  const char* name;  // the stroke's letters: h t s p d n z g w x, b and c
  StrokeBuilder builder;
};

inline constexpr int kStrokeShapeCount = 40;
inline constexpr int kStrokeBuilderIndexCount = 38;  // rows 0-37, without "b" and "c"
extern const StrokeShapeRow StrokeShapeTable[kStrokeShapeCount];
// The builders of rows 0-37 in the same order, for lookup by index.
extern const StrokeBuilder StrokeBuildersByIndex[kStrokeBuilderIndexCount];

// Empties the outline for a new stroke; widths, styles and mark flag stay.
void ResetStrokeOutline(StrokeOutline* outline);

// Appends (x, y) of the given kind while fewer than 100 points are held;
// later points are dropped.
void AddOutlinePoint(StrokeOutline* outline, int32_t x, int32_t y, uint8_t kind);
// With the mark flag set, a non-empty outline and fewer than 20 corners,
// records the last point's index as a corner.
void MarkOutlineCorner(StrokeOutline* outline);
// With the mark flag set and a non-empty outline, records the last index as
// the head index unless one is recorded.
void MarkOutlineHead(StrokeOutline* outline);
// Every point (x, y) becomes (x0 + (x*dx - y*dy) / len, y0 + (y*dx + x*dy) / len),
// dividing toward zero; len below 1 counts as 1.
void RotateOutline(StrokeOutline* outline, int32_t x0, int32_t y0, int32_t dx, int32_t dy, int32_t len);
// Splits the cubic segment in[0..3] (x, y pairs) at its middle into the 7
// points out[0..6] by de Casteljau, each midpoint an integer halving toward
// zero.
void SplitCubicHalf(int32_t out[14], const int32_t in[8]);
// Moves both points of segment[0..1] by ((y0 - y1) * distance / len,
// (x1 - x0) * distance / len), len the segment's length and at least 1.
void OffsetSegment(int32_t out[4], const int32_t segment[4], int32_t distance);
// The whole-unit length of (dx, dy), truncated, at least 1.
int32_t StrokeVectorLength(int64_t dx, int64_t dy);
