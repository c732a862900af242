// The boolean operations through which the rest of the program uses the engine.
#include "geometry/boolean.h"
#include "geometry/boolean_engine.h"
#include "geometry/polyline.h"

namespace mirsel {

namespace {

// Shared by the wrappers below that take no scale from their caller; contour tracing passes the
// same 10000 when it unites its rings, so both work on one grid.
constexpr double kGridScale = 10000;

// Filters twice: a path needs two vertices to be flattened at all, and its ring needs three points
// to be kept, since fewer enclose no area.
Polygons flattenedRings(const std::vector<Path>& paths, double tolerance) {
  Polygons rings;
  for (const Path& path : paths) {
    if (path.verts.size() <= 1) continue;
    Polyline ring = flattenPath(path, tolerance);
    if (ring.size() > 2) rings.push_back(std::move(ring));
  }
  return rings;
}

}  // namespace

Polygons unionPolygons(const Polygons& polys, FillRule rule, double scale) {
  std::vector<engine::Edge> edges;
  engine::addRingEdges(edges, polys, 0, scale);
  if (edges.empty()) return {};
  // Every edge was added as operand 0, so the second rule only fills the array.
  const FillRule rules[2] = {rule, FillRule::nonZero};
  return engine::booleanCore(std::move(edges), rules, BoolOp::unite, scale);
}

// The 0 and 1 given to addRingEdges pick the entry of rules for each operand. One empty operand
// still goes through the engine; only when neither yields an edge is the result empty at once.
Polygons booleanOp(const Polygons& a, const Polygons& b, BoolOp op, FillRule ruleA, FillRule ruleB,
                   double scale) {
  std::vector<engine::Edge> edges;
  engine::addRingEdges(edges, a, 0, scale);
  engine::addRingEdges(edges, b, 1, scale);
  if (edges.empty()) return {};
  const FillRule rules[2] = {ruleA, ruleB};
  return engine::booleanCore(std::move(edges), rules, op, scale);
}

Polygons differencePolygons(const Polygons& a, const Polygons& b) {
  return booleanOp(a, b, BoolOp::difference, FillRule::nonZero, FillRule::nonZero, kGridScale);
}

Polygons intersectPolygons(const Polygons& a, const Polygons& b) {
  return booleanOp(a, b, BoolOp::intersection, FillRule::nonZero, FillRule::nonZero, kGridScale);
}

Polygons unionPolygonSets(const Polygons& a, const Polygons& b) {
  return booleanOp(a, b, BoolOp::unite, FillRule::nonZero, FillRule::nonZero, kGridScale);
}

Polygons xorPolygons(const Polygons& a, const Polygons& b) {
  return booleanOp(a, b, BoolOp::exclusiveOr, FillRule::nonZero, FillRule::nonZero, kGridScale);
}

Polygons unionPaths(const std::vector<Path>& paths, double tolerance) {
  return unionPolygons(flattenedRings(paths, tolerance), FillRule::nonZero, kGridScale);
}

// Differs from unionPaths only in the rule: of two nested rings running the same way, the inner
// has winding 2, which nonZero fills and evenOdd leaves as a hole.
Polygons regionOfPaths(const std::vector<Path>& paths, double tolerance) {
  return unionPolygons(flattenedRings(paths, tolerance), FillRule::evenOdd, kGridScale);
}

// Nothing is united first, so overlapping rings each contribute their own full value.
double polygonsArea(const Polygons& polys) {
  double sum = 0;
  for (const Polyline& ring : polys) sum += polygonArea(ring);
  return sum;
}

}  // namespace mirsel
