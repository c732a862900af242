// Shapes to regions, grouping by containment, and riders.
#include <algorithm>
#include <cmath>
#include <numeric>

#include "geometry/boolean.h"
#include "geometry/polyline.h"
#include "geometry/stroke.h"
#include "vectors/nest.h"

namespace mirsel {

namespace {

// Turns design shapes into polygon regions and decides which of them travel together in a nest.
// shapeRegion builds the region of one shape, groupParts joins regions that lie inside one
// another, and groupRegion merges the members of a group into one region. assignRiders then
// compares group regions with rider regions and gives a rider to the first group it overlaps. The
// functions share no state, and results refer to their inputs by index, so the order of the input
// vectors must be kept.
constexpr double kScale = 10000;
constexpr double kFlatten = 0.05;
constexpr double kBandHalfWidth = 0.1;

// A cheap test made before the costly intersections. Bounds that merely touch count as
// overlapping, leaving the decision to the area test.
bool boundsOverlap(const Bounds& a, const Bounds& b) {
  if (isEmpty(a) || isEmpty(b)) return false;
  return !(a.maxX < b.minX || b.maxX < a.minX || a.maxY < b.minY || b.maxY < a.minY);
}

}  // namespace

void initNestSettings(NestSettings& settings) { settings = NestSettings{}; }

std::string nestCornerText(NestCorner corner) {
  switch (corner) {
    case NestCorner::bottomLeft: return "Bottom left";
    case NestCorner::bottomRight: return "Bottom right";
    case NestCorner::topLeft: return "Top left";
    case NestCorner::topRight: return "Top right";
  }
  return "";
}

Polygons outerRings(const Polygons& polys) {
  Polygons out;
  for (const Polyline& r : polys) {
    if (polygonArea(r) > 0) out.push_back(r);
  }
  return out;
}

Polygons shapeRegion(const NestShape& shape) {
  // A rectangle ignores the path lists. Its corners run counter-clockwise, so outerRings keeps it.
  if (shape.isRect) {
    const Bounds& b = shape.rect;
    return {{{b.minX, b.minY}, {b.maxX, b.minY}, {b.maxX, b.maxY}, {b.minX, b.maxY}}};
  }
  Polygons bands;
  for (const Polyline& pl : shape.polylines) {
    if (pl.size() < 2) continue;
    // An open contour has no area, so it becomes a band 0.2 wide that the area tests can work
    // with.
    const Polygons band = strokePolyline(pl, kBandHalfWidth, kFlatten);
    bands.insert(bands.end(), band.begin(), band.end());
  }
  if (!bands.empty()) bands = unionPolygons(bands, FillRule::nonZero, kScale);
  Polygons closed;
  if (!shape.paths.empty()) closed = regionOfPaths(shape.paths, kFlatten);
  if (!bands.empty() && !closed.empty()) return unionPolygonSets(bands, closed);
  return bands.empty() ? closed : bands;
}

bool liesInside(const Polygons& a, const Polygons& b) {
  // Holes are dropped first, so a part lying in a hole of another counts as inside it.
  const Polygons oa = outerRings(a), ob = outerRings(b);
  if (!boundsOverlap(polygonsBounds(oa), polygonsBounds(ob))) return false;
  const double areaA = std::fabs(polygonsArea(oa)), areaB = std::fabs(polygonsArea(ob));
  // The inner region must be clearly smaller: against an area of 100, one of 99.95 is refused, so
  // two identical shapes on top of each other are not grouped by this test.
  if (areaA <= 1e-9 || areaA >= 0.999 * areaB) return false;
  // Half the area is enough, so a part that sticks out a little still belongs: an area of 10 needs
  // an overlap of 5.
  return std::fabs(polygonsArea(intersectPolygons(oa, ob))) >= 0.5 * areaA;
}

std::vector<std::vector<int32_t>> groupParts(const std::vector<Polygons>& regions) {
  const int32_t n = int32_t(regions.size());
  // A forest of parent links in which each root stands for one group.
  std::vector<int32_t> parent(static_cast<size_t>(n));
  std::iota(parent.begin(), parent.end(), 0);
  auto root = [&](int32_t i) {
    while (parent[size_t(i)] != i) i = parent[size_t(i)];
    return i;
  };
  for (int32_t j = 0; j < n; ++j) {
    if (regions[size_t(j)].empty()) continue;
    for (int32_t k = j + 1; k < n; ++k) {
      if (regions[size_t(k)].empty()) continue;
      const int32_t rj = root(j), rk = root(k);
      if (rj == rk) continue;
      // Both directions are tried because the index order says nothing about which region is
      // larger.
      if (liesInside(regions[size_t(j)], regions[size_t(k)]) || liesInside(regions[size_t(k)], regions[size_t(j)])) {
        // Linking roots rather than the regions themselves makes grouping transitive: with 0
        // inside 1 and 1 inside 2, all three share root 0.
        parent[size_t(rk)] = rj;
      }
    }
  }
  std::vector<std::vector<int32_t>> groups;
  std::vector<int32_t> groupOf(static_cast<size_t>(n), -1);
  for (int32_t i = 0; i < n; ++i) {
    // An empty region gets no group, so its index appears nowhere in the result.
    if (regions[size_t(i)].empty()) continue;
    const int32_t r = root(i);
    // A group is opened at its lowest member, which keeps groups ordered by first member and
    // members ascending.
    if (groupOf[size_t(r)] < 0) {
      groupOf[size_t(r)] = int32_t(groups.size());
      groups.emplace_back();
    }
    groups[size_t(groupOf[size_t(r)])].push_back(i);
  }
  return groups;
}

Polygons groupRegion(const std::vector<NestShape>& members) {
  NestShape combined;
  for (const NestShape& m : members) {
    combined.paths.insert(combined.paths.end(), m.paths.begin(), m.paths.end());
    combined.polylines.insert(combined.polylines.end(), m.polylines.begin(), m.polylines.end());
    if (m.isRect) {
      const Bounds& b = m.rect;
      // The first corner is repeated to close the loop, as this list holds open contours.
      combined.polylines.push_back(
          {{b.minX, b.minY}, {b.maxX, b.minY}, {b.maxX, b.maxY}, {b.minX, b.maxY}, {b.minX, b.minY}});
    }
  }
  return shapeRegion(combined);
}

bool overlapsOutline(const Polygons& a, const Polygons& b) {
  if (!boundsOverlap(polygonsBounds(a), polygonsBounds(b))) return false;
  // The small threshold keeps outlines that only share an edge from counting as overlapping.
  return std::fabs(polygonsArea(intersectPolygons(outerRings(a), outerRings(b)))) > 1e-6;
}

std::vector<std::vector<int32_t>> assignRiders(const std::vector<Polygons>& groupRegions,
                                               const std::vector<Polygons>& riderRegions) {
  std::vector<std::vector<int32_t>> ridersOf(groupRegions.size());
  for (size_t r = 0; r < riderRegions.size(); ++r) {
    if (riderRegions[r].empty()) continue;
    for (size_t g = 0; g < groupRegions.size(); ++g) {
      if (overlapsOutline(groupRegions[g], riderRegions[r])) {
        ridersOf[g].push_back(int32_t(r));
        // Stopping here keeps a rider from moving with two groups; one that overlaps none is left
        // out.
        break;
      }
    }
  }
  return ridersOf;
}

}  // namespace mirsel
