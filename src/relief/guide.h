// Guide curves: a rail of the sweep or the drive of the extrude, flattened and indexed so that every
// raster cell can ask cheaply how far it lies from the curve and where along the curve its nearest
// point is. With sharp corners the distance is mitred beyond the curve's corners, so that lines of
// equal distance keep square corners there instead of rounding.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "geometry/segmentgrid.h"
#include "geometry/types.h"

namespace mirsel {

// Exact coordinates of a point as a table key (-0 and +0 are one key).
struct PointKey {
  double x = 0;
  double y = 0;
  bool operator==(const PointKey& o) const { return x == o.x && y == o.y; }
};
struct PointKeyHash {
  size_t operator()(const PointKey& k) const;
};

// Boxes over runs of consecutive edges of the index ring, a level at a time: level 0 boxes 4 edges,
// each higher level 4 boxes of the level below, up to a top level of at most 4 boxes. A nearest-edge
// search descends only into boxes nearer than the best edge so far, so a cell far from the curve
// costs a few box tests instead of a scan of every grid bucket between it and the curve.
// Only the edges that follow the curve are boxed (an open curve's way back repeats them).
struct EdgeBoxes {
  size_t edges = 0;
  std::vector<std::vector<Bounds>> levels;
};

struct GuideCurve {
  SegmentGrid index;  // one ring: the points, and for an open curve the way back along them
  EdgeBoxes boxes;
  Polyline points;
  bool closed = false;
  bool sharpCorners = false;
  std::unordered_map<PointKey, int32_t, PointKeyHash> pointIndex;  // the later of equal points wins
  std::vector<double> arcLengths;
  double length = 0;
};

struct GuideCorner {
  bool isCorner = false;
  Vec2 dirIn;
  Vec2 dirOut;
};

// pointIndex is filled with sharpCorners or wantArcLengths, arcLengths and length with wantArcLengths.
GuideCurve newGuideCurve(const Polyline& points, bool closed, bool sharpCorners, double cell, bool wantArcLengths);
// A corner turns by 10 to 150 degrees between edges of non-zero length; an open curve's ends never are.
GuideCorner guideCorner(const GuideCurve& curve, int32_t i);
// The nearest edge of the index ring at any distance, (+inf, -1) without edges; on an open curve
// always an edge that follows the curve, never its twin on the way back. Among equally near edges
// the lowest-numbered wins (they share their nearest point except on exact medial lines).
// hint: an edge that is probably near (the previous cell's), or -1; it only speeds the search.
SegmentHit guideNearest(const GuideCurve& curve, double x, double y, int32_t hint = -1);
double guideDistance(const GuideCurve& curve, double x, double y);
// guideDistance with the nearest-edge search already done (hit from guideNearest).
double guideDistanceFrom(const GuideCurve& curve, double x, double y, const SegmentHit& hit);
// Where along the curve the point's nearest point lies, 0 at the first point to 1 at the end (once
// round a closed curve); 0 without arc lengths.
double guidePosition(const GuideCurve& curve, double x, double y);
double guidePositionFrom(const GuideCurve& curve, double x, double y, const SegmentHit& hit);
// The rings that fill the mitred outer corners of a band of half-width r round the curve.
Polygons cornerWedges(const GuideCurve& curve, double r);

}  // namespace mirsel
