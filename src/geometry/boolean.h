// The polygon boolean engine and the operations built on it.
//
// Regions are combined on an integer grid: every coordinate is multiplied by a scale (10000 grid
// units per millimetre everywhere, so one unit is 0.1 µm) and rounded, every crossing and touching
// of edges is resolved exactly on that grid (crossings snap rounded: every edge passing within the
// cell of a rounded crossing or of a vertex is cut there too), and the planar arrangement that
// results is classified face by face under one fill rule per operand. Results are normalised:
// outer rings counter-clockwise, holes clockwise (y up), no self-intersections, no ring passing a
// point twice, every point a grid point.
//
// Only coordinates that overflow the 64-bit grid raise (OverflowError); degenerate input gives an
// empty result.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "geometry/types.h"

namespace mirsel {

// ---- Integer edges and the planar graph ----

struct IntPoint {
  int64_t x = 0;
  int64_t y = 0;
};

inline bool operator==(IntPoint a, IntPoint b) {
  return a.x == b.x && a.y == b.y;
}
inline bool operator!=(IntPoint a, IntPoint b) {
  return !(a == b);
}

struct IntPointHash {
  size_t operator()(IntPoint p) const noexcept {
    uint64_t h = static_cast<uint64_t>(p.x) * 0x9E3779B97F4A7C15ull;
    h ^= static_cast<uint64_t>(p.y) + 0x7F4A7C159E3779B9ull + (h << 6) + (h >> 2);
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ull;
    return static_cast<size_t>(h ^ (h >> 32));
  }
};

// round(p * scale), halves away from zero. A coordinate that does not fit the 64-bit grid (or is
// not a number) raises OverflowError.
IntPoint toIntPoint(Vec2 p, double scale);
Vec2 toVec2(IntPoint q, double scale);

// A directed edge of an input ring, with the points where it must be cut.
struct BoolEdge {
  IntPoint a, b;
  int32_t operand = 0;  // 0 for the first operand, 1 for the second
  std::vector<IntPoint> splits;
};

// An undirected edge of the planar graph (lo < hi), with the winding each operand adds when
// crossing it: +1 for every input edge running lo -> hi, -1 for every one running hi -> lo.
struct GraphEdge {
  int32_t lo = 0;
  int32_t hi = 0;
  int32_t winding[2] = {0, 0};
};

// IntPoint -> vertex index, open addressing: each slot holds a vertex index (-1 when free), whose
// point is looked up in the graph's points.
struct PointIndex {
  std::vector<int32_t> slots;
  size_t count = 0;
};

// Half-edge 2e runs lo -> hi along edge e, 2e + 1 runs hi -> lo; the twin of h is h ^ 1.
struct PlanarGraph {
  std::vector<IntPoint> points;
  PointIndex pointIndex;
  std::vector<GraphEdge> edges;
  // The half-edges leaving vertex v, sorted by direction (atan2 ascending, in (-pi, pi]), are
  // adjacency[adjacencyStart[v] .. adjacencyStart[v + 1]).
  std::vector<int32_t> adjacencyStart;
  std::vector<int32_t> adjacency;
  // position[h]: the index of h within the list of its origin.
  std::vector<int32_t> position;
};

inline std::span<const int32_t> adjacencyOf(const PlanarGraph& g, int32_t v) {
  return {g.adjacency.data() + g.adjacencyStart[v],
          static_cast<size_t>(g.adjacencyStart[v + 1] - g.adjacencyStart[v])};
}
inline int32_t halfEdgeOrigin(const PlanarGraph& g, int32_t h) {
  const GraphEdge& e = g.edges[h >> 1];
  return (h & 1) ? e.hi : e.lo;
}
inline int32_t halfEdgeDest(const PlanarGraph& g, int32_t h) {
  const GraphEdge& e = g.edges[h >> 1];
  return (h & 1) ? e.lo : e.hi;
}

// Appends the edges of every ring of one operand that keeps at least 3 distinct grid points.
void addRingEdges(std::vector<BoolEdge>& edges, const Polygons& rings, int operand, double scale);
// Records in e.splits and f.splits where e and f cross or touch, and where one passes through the
// cell (the points that round to it) of an end of the other; true when a point was recorded. The
// grid points of proper crossings are appended to crossings when given: the intersection
// resolution cuts every edge through their cells there as well (snap rounding).
bool intersectEdges(BoolEdge& e, BoolEdge& f, std::vector<IntPoint>* crossings = nullptr);
// intersectEdges on every pair of edges whose boxes meet (a sweep over x); true when any point
// was recorded.
bool findIntersections(std::vector<BoolEdge>& edges);
// Every edge cut at its recorded points, in list order; the results have no splits.
std::vector<BoolEdge> splitEdges(const std::vector<BoolEdge>& edges);
// Up to four rounds of findIntersections and splitEdges, each round also cutting every edge that
// passes through the cell of a crossing's grid point there.
void resolveIntersections(std::vector<BoolEdge>& edges);
int32_t vertexIndex(PlanarGraph& g, IntPoint p);
// The index of p, or -1.
int32_t findVertex(const PlanarGraph& g, IntPoint p);
// An operand other than 0 or 1 raises IndexError.
PlanarGraph buildPlanarGraph(const std::vector<BoolEdge>& edges);

// ---- Faces, windings and output rings ----

// The change of operand k's winding number when stepping from the right side of h to its left.
inline int32_t crossingWinding(const PlanarGraph& g, int32_t h, int k) {
  int32_t w = g.edges[h >> 1].winding[k];
  return (h & 1) ? -w : w;
}

bool applyFillRule(FillRule rule, int32_t winding);
bool applyBoolOp(BoolOp op, bool a, bool b);

// The result's boundary: every half-edge with an inside region on its left and an outside one on
// its right, traced into rings in millimetres.
Polygons traceBoundary(const PlanarGraph& g, const std::vector<uint8_t>& inside,
                       const std::vector<int32_t>& region, double scale);
// The engine: edges of both operands (operand 0 and 1), one fill rule per operand.
Polygons booleanCore(std::vector<BoolEdge> edges, const FillRule rules[2], BoolOp op, double scale);

// ---- Operations ----

Polygons unionPolygons(const Polygons& polys, FillRule rule, double scale);
Polygons booleanOp(const Polygons& a, const Polygons& b, BoolOp op, FillRule ruleA, FillRule ruleB,
                   double scale);
Polygons differencePolygons(const Polygons& a, const Polygons& b);  // a minus b
Polygons intersectPolygons(const Polygons& a, const Polygons& b);
Polygons unionPolygonSets(const Polygons& a, const Polygons& b);
Polygons xorPolygons(const Polygons& a, const Polygons& b);
// Closed paths (open ones close implicitly) flattened and united under the non-zero rule.
Polygons unionPaths(const std::vector<Path>& paths, double tolerance);
// The area that the paths enclose under the even-odd rule: nested paths make holes and islands.
Polygons regionOfPaths(const std::vector<Path>& paths, double tolerance);
// The sum of the signed ring areas: holes, being clockwise, subtract.
double polygonsArea(const Polygons& polys);

}  // namespace mirsel
