// Inside the boolean engine: edges without their own split lists (the points where edges must be
// cut are gathered in one list for all edges instead), which keeps the edge lists of large
// operations compact. The operations of boolean.h run on these.
#pragma once

#include <cstdint>
#include <vector>

#include "geometry/boolean_internal.h"

namespace mirsel::engine {

struct Edge {
  IntPoint a, b;
  int32_t operand = 0;
};

// A point where edge `edge` must be cut.
struct Cut {
  int32_t edge;
  IntPoint p;
};

// The edges appended to compact, the points recorded on them to pending, in list order.
void compactEdges(const std::vector<BoolEdge>& edges, std::vector<Edge>& compact, std::vector<Cut>& pending);
void addRingEdges(std::vector<Edge>& edges, const Polygons& rings, int operand, double scale);
// Up to four rounds of finding crossings and cutting the edges there. Cuts already recorded on the
// edges (`pending`, in recording order) are applied together with those of the first round, when
// that round finds any. True when the edges were cut.
bool resolveIntersections(std::vector<Edge>& edges, std::vector<Cut> pending = {});
PlanarGraph buildPlanarGraph(const std::vector<Edge>& edges);
Polygons booleanCore(std::vector<Edge> edges, const FillRule rules[2], BoolOp op, double scale,
                     std::vector<Cut> pending = {});

}  // namespace mirsel::engine
