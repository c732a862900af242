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

struct GuideCurve {
  SegmentGrid index;  // one ring: the points, and for an open curve the way back along them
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
double guideDistance(const GuideCurve& curve, double x, double y);
// guideDistance with the nearest-edge search already done (hit from nearestSegment on curve.index).
double guideDistanceFrom(const GuideCurve& curve, double x, double y, const SegmentHit& hit);
// Where along the curve the point's nearest point lies, 0 at the first point to 1 at the end (once
// round a closed curve); 0 without arc lengths.
double guidePosition(const GuideCurve& curve, double x, double y);
// The rings that fill the mitred outer corners of a band of half-width r round the curve.
Polygons cornerWedges(const GuideCurve& curve, double r);

}  // namespace mirsel
