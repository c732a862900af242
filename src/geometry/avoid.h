// Avoid areas: closed shapes that the tool must never enter, or may only pass over above a height,
// grown by a clearance and the tool's radius into keep-out regions; the inside and crossing tests
// that every avoid-area feature rests on; the routing of rapid moves around the regions over a
// visibility graph of their corners; the limits of jogs and typed moves; and the Frame job loop.
//
// A point on a region's edge, or within 0.00001 mm of it, is outside: paths may run along the
// boundary. Nothing here raises on degenerate input.
//
// Threads: routing fills the graph cache of the RouteGraph (and so of the AvoidRegions or JogAvoid)
// it is given. One such value must never be routed from two threads at the same time; each thread
// builds or copies its own value.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "geometry/types.h"

namespace mirsel {

inline constexpr uint8_t kAvoidNeverEnter = 0;
inline constexpr uint8_t kAvoidPassOver = 1;

// One avoid area as the toolpath, G-code and machine-job code hand it over.
struct AvoidShape {
  Polygons polys;        // the drawn closed outlines, flattened
  double clearance = 0;  // mm kept from the outline; a negative value counts as 0
  uint8_t kind = kAvoidNeverEnter;
};

// A normalised area (outer rings counter-clockwise, holes clockwise, no overlaps) with the box of
// all its points; the empty Bounds when it has no ring.
struct Region {
  Polygons polys;
  Bounds bounds;
};

// A piece [t0, t1] of a segment a -> b (point = a + t (b - a)), strictly inside the region or not.
struct SegmentSpan {
  double t0 = 0;
  double t1 = 0;
  bool inside = false;
};

struct RouteEdge {
  int32_t to = 0;
  double length = 0;
};

// The bucket index over a region's edges that the graph keeps for its visibility tests. Built
// with the graph and never changed afterwards, so copies of a graph share it.
struct RegionIndex;

// The never-enter region with its visibility graph, computed on first use and kept.
struct RouteGraph {
  Region region;
  bool built = false;
  std::vector<Vec2> nodes;                    // convex corners of the region, in ring order
  std::vector<std::vector<RouteEdge>> edges;  // per node, the visible nodes in increasing index
  std::shared_ptr<const RegionIndex> index;
};

// The keep-out geometry of a job for one tool radius.
struct AvoidRegions {
  RouteGraph blocked;  // never-enter areas
  Region passOver;     // areas that may be crossed above a pass height
};

// ---- Regions and their tests ----

// The shapes of one kind, each united and grown by clearance + tool radius + 0.02 mm, united.
Region avoidRegion(const std::vector<AvoidShape>& shapes, double toolRadius, uint8_t kind);
AvoidRegions buildAvoidRegions(const std::vector<AvoidShape>& shapes, double toolRadius);
bool avoidRegionsEmpty(const AvoidRegions& avoid);

// Strictly inside: within a ring by the non-zero rule and more than 0.00001 mm from every edge.
bool insideRegion(const Region& region, double x, double y);
// Distance to the nearest ring edge; +infinity when the region has no ring.
double distanceToRegionEdge(const Region& region, double x, double y);
// 0, 1 and the parameter on a -> b of every crossing with a ring edge, ascending.
std::vector<double> crossingParams(const Region& region, Vec2 a, Vec2 b);
// The pieces of a -> b inside and outside, covering [0, 1] in order, alternating. The segment is
// cut where it crosses ring edges and where it passes within 0.0001 mm of a ring corner; each piece
// is judged by its midpoint.
std::vector<SegmentSpan> classifySegment(const Region& region, Vec2 a, Vec2 b);
bool segmentEntersRegion(const Region& region, Vec2 a, Vec2 b);

// The same answers through a bucket index of the region's edges, for callers that test many
// points or segments against one region; a null index walks every edge as above. The index must
// have been made from this region.
std::shared_ptr<const RegionIndex> indexRegion(const Region& region);
bool insideRegion(const Region& region, const RegionIndex* index, double x, double y);
std::vector<SegmentSpan> classifySegment(const Region& region, const RegionIndex* index, Vec2 a, Vec2 b);
bool segmentEntersRegion(const Region& region, const RegionIndex* index, Vec2 a, Vec2 b);

// ---- Routing of rapids ----

// The graph of the region's convex corners and the pairs of them that see each other.
void buildRouteGraph(RouteGraph& graph);
// The shortest chain of corners from a to b around the region (a and b excluded) into out. True
// with an empty chain when the straight segment does not enter the region; false when a or b is
// inside it or no way round exists.
bool findDetour(RouteGraph& graph, Vec2 a, Vec2 b, std::vector<Vec2>& out);
// The intermediate points of a rapid from -> to: a lift to the travel height, the corners of the
// detour around never-enter areas, and the point above the target; empty when the straight move
// is clear. False only when a never-enter area is in the way and has no way round.
bool routeAroundAvoids(AvoidRegions& avoid, double passHeight, Vec3 from, Vec3 to, std::vector<Vec3>& out);

// ---- Jogs and typed moves ----

struct JogAvoid {
  Region blocked;
  Region passOver;
  AvoidRegions avoid;  // the same regions for the router, with the graph it builds
};

JogAvoid buildJogAvoid(const std::vector<AvoidShape>& shapes, double toolRadius);
bool jogAvoidEmpty(const JogAvoid& j);
// Inside a never-enter area at any height, or inside a pass-over area below passHeight.
bool positionForbidden(const JogAvoid& j, double x, double y, double z, double passHeight);
// The fraction f of the move start -> end that may be made before it enters forbidden space.
double allowedMoveFraction(const JogAvoid& j, Vec3 start, Vec3 end, double passHeight);
bool routeJog(JogAvoid& j, Vec3 from, Vec3 to, double passHeight, std::vector<Vec3>& out);

// ---- Frame job ----

struct FrameRoute {
  std::vector<Vec2> points;            // the closed loop in travel order
  std::vector<bool> edgeOverPassOver;  // edge i from points[i] to points[i + 1 mod n]
  int32_t detours = 0;
  bool covered = false;  // no loop around the bounds stays out of the never-enter areas
  Region blocked;
  Region passOver;
};

FrameRoute buildFrameRoute(const Bounds& bounds, const std::vector<AvoidShape>& shapes, double toolRadius);
bool frameEdgeOverPassOver(const FrameRoute& route, Vec2 a, Vec2 b);
// The corners of the way from (x, y) to the loop's first point around the never-enter areas.
bool routeToFrame(const FrameRoute& route, double x, double y, std::vector<Vec2>& out);

}  // namespace mirsel
