// Offsetting: rings moved by a signed distance (positive grows a region), open polylines offset to
// one side of their direction, and whole paths with arcs fitted again.
#pragma once

#include <vector>

#include "geometry/types.h"

namespace mirsel {

// A corner treatment for the vertex at p (matched within 0.0001 mm).
struct JoinOverride {
  Vec2 p;
  JoinKind kind = JoinKind::round;
};

// Appends the points of a circular arc around (cx, cy), excluding its start and including its
// end; the chord error stays within tolerance, with at most 720 chords.
void arcPoints(double cx, double cy, double radius, double startAngle, double endAngle, bool ccw,
               double tolerance, Polyline& out);
// The kind of the first override at p, else def.
JoinKind joinKindAt(Vec2 p, JoinKind def, const std::vector<JoinOverride>& overrides);
// Appends the points of one outer corner at p between the offset points q1 (incoming direction
// u1) and q2 (outgoing direction u2); cross = u1 x u2.
void addJoin(Vec2 p, Vec2 q1, Vec2 q2, Vec2 u1, Vec2 u2, double distance, double cross, bool reversal,
             double arcTolerance, JoinKind kind, Polyline& out);
// The unclean offset of one ring: every segment moved to its right by distance, outer corners
// joined, inner corners looped through the input vertex.
Polyline rawOffsetRing(const Polyline& ring, double distance, double arcTolerance, JoinKind kind,
                       const std::vector<JoinOverride>& overrides);

// Rings oriented as the boolean operations return them (outer counter-clockwise, holes
// clockwise), offset by distance: positive grows the region. The result is normalised; rings that
// mostly keep the wrong distance from the input are dropped. |distance| below 1e-12 returns the
// input unchanged.
Polygons offsetPolygons(const Polygons& rings, double distance, double tolerance, JoinKind kind,
                        const std::vector<JoinOverride>& overrides = {});

// The curves at distance beside an open polyline, to the right of its direction for a positive
// distance, to the left for a negative one: a list of open polylines in order along the input.
Polygons offsetOpenPolyline(const Polyline& points, double distance, double tolerance, JoinKind kind,
                            const std::vector<JoinOverride>& overrides = {});

// A closed path offset outwards (positive) or inwards whatever its direction, keeping its
// rotational sense; an open path offset to its right (positive) or left. Arcs are fitted again.
std::vector<Path> offsetPath(const Path& path, double distance, double tolerance, JoinKind kind);

}  // namespace mirsel
