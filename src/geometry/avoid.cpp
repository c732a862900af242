#include "geometry/avoid.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "geometry/avoidindex.h"
#include "geometry/boolean.h"
#include "geometry/offset.h"
#include "geometry/polyline.h"

namespace mirsel {

namespace {

// Every region is grown by this much beyond clearance and tool radius, so that even a zero
// clearance with a zero-radius tool keeps a margin.
constexpr double kExtraMargin = 0.02;
constexpr double kScale = 10000;
// Points within this distance of a region's edge count as outside.
constexpr double kEdgeBand = 1e-5;
// A segment is also cut where it passes a ring corner this close. A segment that runs along an
// edge and passes a reflex corner just inside it enters the region there without crossing any
// edge; cut only at crossings, its piece's midpoint would lie in the band beside the edge and the
// whole piece would pass for outside.
constexpr double kVertexSplit = 1e-4;

bool hasRing(const Region& r) {
  return !r.polys.empty();
}

// Whether (x, y) is strictly inside, given whether some edge lies within the band.
template <typename Winding, typename EdgeNear>
bool insideWith(const Region& region, double x, double y, Winding&& winding, EdgeNear&& edgeNear) {
  const Bounds& b = region.bounds;
  if (x < b.minX - 1e-6 || x > b.maxX + 1e-6 || y < b.minY - 1e-6 || y > b.maxY + 1e-6) return false;
  if (isEmpty(b)) return false;
  if (winding(x, y) == 0) return false;
  return !edgeNear(x, y);
}

bool insideBrute(const Region& region, double x, double y) {
  return insideWith(
      region, x, y, [&](double px, double py) { return windingNumberAll(region.polys, px, py); },
      [&](double px, double py) { return !(distanceToRegionEdge(region, px, py) > kEdgeBand); });
}

bool insideIndexed(const Region& region, const RegionIndex& index, double x, double y) {
  const Bounds& b = region.bounds;
  if (x < b.minX - 1e-6 || x > b.maxX + 1e-6 || y < b.minY - 1e-6 || y > b.maxY + 1e-6) return false;
  if (int32_t state = indexCellState(index, x, y); state >= 0) return state == 1;
  return insideWith(
      region, x, y, [&](double px, double py) { return indexWinding(index, px, py); },
      [&](double px, double py) { return indexEdgeWithin(index, px, py, kEdgeBand); });
}

template <typename Crossings, typename Inside>
// The spans of a -> b; with untilInside, the walk stops at the first inside span, which is then the
// last one returned (enough to answer whether the segment enters).
std::vector<SegmentSpan> classifyWith(const Region& region, Vec2 a, Vec2 b, Crossings&& crossings,
                                      Inside&& inside, bool untilInside = false) {
  const Bounds& r = region.bounds;
  if (!hasRing(region) || std::max(a.x, b.x) < r.minX || std::min(a.x, b.x) > r.maxX ||
      std::max(a.y, b.y) < r.minY || std::min(a.y, b.y) > r.maxY)
    return {{0, 1, false}};
  if (distSq(a, b) < 1e-18) return {{0, 1, inside(a.x, a.y)}};
  std::vector<double> ts = crossings(a, b);
  std::vector<SegmentSpan> spans;
  for (size_t i = 0; i + 1 < ts.size(); ++i) {
    double l = ts[i], m = ts[i + 1];
    if (m - l < 1e-12) continue;
    double s = (l + m) / 2;
    Vec2 p = a + (b - a) * s;
    bool in = inside(p.x, p.y);
    if (!spans.empty() && spans.back().inside == in)
      spans.back().t1 = m;
    else
      spans.push_back({l, m, in});
    if (in && untilInside) return spans;
  }
  if (spans.empty()) return {{0, 1, inside(a.x, a.y)}};
  return spans;
}

bool anyInside(const std::vector<SegmentSpan>& spans) {
  for (const SegmentSpan& s : spans)
    if (s.inside) return true;
  return false;
}

}  // namespace

// ---- Regions ----

Region avoidRegion(const std::vector<AvoidShape>& shapes, double toolRadius, uint8_t kind) {
  double r = toolRadius > 0 ? toolRadius : 0;
  Polygons acc;
  for (const AvoidShape& shape : shapes) {
    if (shape.kind != kind || shape.polys.empty()) continue;
    Polygons u = unionPolygons(shape.polys, FillRule::nonZero, kScale);
    double d = (shape.clearance > 0 ? shape.clearance : 0) + r + kExtraMargin;
    Polygons grown = offsetPolygons(u, d, 0.01, JoinKind::round);
    for (Polyline& ring : grown) acc.push_back(std::move(ring));
  }
  Region out;
  if (acc.empty()) return out;
  out.polys = unionPolygons(acc, FillRule::nonZero, kScale);
  out.bounds = polygonsBounds(out.polys);
  return out;
}

AvoidRegions buildAvoidRegions(const std::vector<AvoidShape>& shapes, double toolRadius) {
  AvoidRegions a;
  a.blocked.region = avoidRegion(shapes, toolRadius, kAvoidNeverEnter);
  a.passOver = avoidRegion(shapes, toolRadius, kAvoidPassOver);
  return a;
}

bool avoidRegionsEmpty(const AvoidRegions& avoid) {
  return !hasRing(avoid.blocked.region) && !hasRing(avoid.passOver);
}

bool insideRegion(const Region& region, double x, double y) {
  return insideBrute(region, x, y);
}

double distanceToRegionEdge(const Region& region, double x, double y) {
  double best = std::numeric_limits<double>::infinity();
  Vec2 p{x, y};
  for (const Polyline& ring : region.polys) {
    size_t n = ring.size();
    for (size_t i = 0; i < n; ++i) best = std::min(best, distToSegment(ring[i], ring[(i + 1) % n], p));
  }
  return best;
}

std::vector<double> crossingParams(const Region& region, Vec2 a, Vec2 b) {
  std::vector<double> ts{0, 1};
  if (distSq(a, b) < 1e-18) return ts;
  for (const Polyline& ring : region.polys) {
    size_t n = ring.size();
    for (size_t i = 0; i < n; ++i) {
      SegmentCrossing c = segmentIntersection(a, b, ring[i], ring[(i + 1) % n]);
      if (c.found) ts.push_back(c.t);
    }
  }
  std::sort(ts.begin(), ts.end());
  return ts;
}

namespace {

// The crossing parameters, with the parameters where the segment passes near a ring corner.
std::vector<double> splitParams(const Region& region, Vec2 a, Vec2 b) {
  std::vector<double> ts = crossingParams(region, a, b);
  if (ts.size() == 2 && distSq(a, b) < 1e-18) return ts;
  const double x0 = std::min(a.x, b.x) - kVertexSplit, x1 = std::max(a.x, b.x) + kVertexSplit;
  const double y0 = std::min(a.y, b.y) - kVertexSplit, y1 = std::max(a.y, b.y) + kVertexSplit;
  for (const Polyline& ring : region.polys)
    for (Vec2 v : ring) {
      if (v.x < x0 || v.x > x1 || v.y < y0 || v.y > y1) continue;
      SegmentPoint sp = closestOnSegment(a, b, v);
      if (dist(sp.point, v) <= kVertexSplit) ts.push_back(sp.t);
    }
  std::sort(ts.begin(), ts.end());
  return ts;
}

}  // namespace

std::vector<SegmentSpan> classifySegment(const Region& region, Vec2 a, Vec2 b) {
  return classifyWith(
      region, a, b, [&](Vec2 p, Vec2 q) { return splitParams(region, p, q); },
      [&](double x, double y) { return insideBrute(region, x, y); });
}

bool segmentEntersRegion(const Region& region, Vec2 a, Vec2 b) {
  return anyInside(classifyWith(
      region, a, b, [&](Vec2 p, Vec2 q) { return splitParams(region, p, q); },
      [&](double x, double y) { return insideBrute(region, x, y); }, true));
}

std::shared_ptr<const RegionIndex> indexRegion(const Region& region) {
  return std::make_shared<const RegionIndex>(makeRegionIndex(region));
}

bool insideRegion(const Region& region, const RegionIndex* index, double x, double y) {
  return index ? insideIndexed(region, *index, x, y) : insideBrute(region, x, y);
}

namespace {

std::vector<SegmentSpan> classifyIndexed(const Region& region, const RegionIndex& index, Vec2 a, Vec2 b,
                                         bool untilInside) {
  return classifyWith(
      region, a, b,
      [&](Vec2 p, Vec2 q) {
        std::vector<double> ts{0, 1};
        indexSplits(index, p, q, kVertexSplit, ts);
        std::sort(ts.begin(), ts.end());
        return ts;
      },
      [&](double x, double y) { return insideIndexed(region, index, x, y); }, untilInside);
}

// Whether a -> b enters the region, as its spans tell, with the segment's cut points taken in the
// order the segment meets the index's cells, so that the walk ends at the first piece found
// inside. Every cut point with a parameter below the cells' reach is known by then, so the pieces
// below it are those of the full list.
bool entersIndexed(const Region& region, const RegionIndex& index, Vec2 a, Vec2 b) {
  const Bounds& r = region.bounds;
  if (!hasRing(region) || std::max(a.x, b.x) < r.minX || std::min(a.x, b.x) > r.maxX ||
      std::max(a.y, b.y) < r.minY || std::min(a.y, b.y) > r.maxY)
    return false;
  if (distSq(a, b) < 1e-18) return insideIndexed(region, index, a.x, a.y);
  const double margin = index.pad + 2e-9 * (dist(a, b) + index.maxEdgeLength);
  if (!index.usable || !std::isfinite(margin)) return anyInside(classifyIndexed(region, index, a, b, true));

  std::vector<double> pending;
  double prev = 0, done = 0;
  bool anyPiece = false;
  // Takes the known parameters below reach in ascending order; true at the first inside piece.
  auto flush = [&](double reach) {
    auto mid = std::partition(pending.begin(), pending.end(), [&](double v) { return v < reach; });
    std::sort(pending.begin(), mid);
    for (auto it = pending.begin(); it != mid; ++it) {
      double m = *it;
      if (m < done) continue;  // an edge met again in a later cell
      if (m - prev >= 1e-12) {
        anyPiece = true;
        Vec2 p = a + (b - a) * ((prev + m) / 2);
        if (insideIndexed(region, index, p.x, p.y)) return true;
      }
      prev = m;
    }
    pending.erase(pending.begin(), mid);
    done = std::max(done, reach);
    return false;
  };
  bool inside = false;
  // The piece being walked is probed at a point of it that lies in a cell without edges: a piece
  // lies wholly inside or wholly outside, and with no corner near it its depth at the midpoint is
  // at least half its depth anywhere, so a point in an inside cell (deeper than the pad) settles
  // the answer without walking on to the piece's far end.
  double probed = -1;
  forCorridorCellsInOrder(index, a, b, margin, [&](int32_t cx, int32_t cy, double reach) {
    size_t i = static_cast<size_t>(cy) * index.cols + cx;
    for (int32_t j = index.cellStart[i]; j < index.cellStart[i + 1]; ++j) {
      size_t k = static_cast<size_t>(index.cellEdges[j]);
      indexSplitAt(index, k, a, b, kVertexSplit, pending);
    }
    reach = std::min(reach, 1.0);  // 1 itself is taken last
    inside = flush(reach);
    if (!inside && probed != prev && reach > prev) {
      Vec2 p = a + (b - a) * ((prev + 3 * reach) / 4);  // near the walk's front: the newest cell
      int32_t state = indexCellState(index, p.x, p.y);
      if (state == 1) inside = true;
      if (state == 0) probed = prev;  // this piece is outside; no need to probe it again
    }
    return !inside;
  });
  if (inside) return true;
  pending.push_back(1);
  if (flush(std::numeric_limits<double>::infinity())) return true;
  return !anyPiece && insideIndexed(region, index, a.x, a.y);
}

}  // namespace

std::vector<SegmentSpan> classifySegment(const Region& region, const RegionIndex* index, Vec2 a, Vec2 b) {
  if (!index) return classifySegment(region, a, b);
  return classifyIndexed(region, *index, a, b, false);
}

bool segmentEntersRegion(const Region& region, const RegionIndex* index, Vec2 a, Vec2 b) {
  if (!index) return segmentEntersRegion(region, a, b);
  return entersIndexed(region, *index, a, b);
}

// ---- Jogs and typed moves ----

JogAvoid buildJogAvoid(const std::vector<AvoidShape>& shapes, double toolRadius) {
  JogAvoid j;
  j.blocked = avoidRegion(shapes, toolRadius, kAvoidNeverEnter);
  j.passOver = avoidRegion(shapes, toolRadius, kAvoidPassOver);
  j.avoid.blocked.region = j.blocked;
  j.avoid.passOver = j.passOver;
  return j;
}

bool jogAvoidEmpty(const JogAvoid& j) {
  return !hasRing(j.blocked) && !hasRing(j.passOver);
}

bool positionForbidden(const JogAvoid& j, double x, double y, double z, double passHeight) {
  if (insideRegion(j.blocked, x, y)) return true;
  return z < passHeight - 1e-9 && insideRegion(j.passOver, x, y);
}

double allowedMoveFraction(const JogAvoid& j, Vec3 s, Vec3 e, double h) {
  if (jogAvoidEmpty(j)) return 1;
  bool vertical = std::fabs(s.x - e.x) < 1e-9 && std::fabs(s.y - e.y) < 1e-9;
  if (positionForbidden(j, s.x, s.y, s.z, h)) {
    if (e.z < s.z - 1e-9) return 0;
    if (vertical) return 1;
  } else if (vertical) {
    if (e.z >= s.z - 1e-9) return 1;
    if (positionForbidden(j, e.x, e.y, e.z, h)) return std::clamp((s.z - h) / (s.z - e.z), 0.0, 1.0);
    return 1;
  }

  Vec2 a{s.x, s.y}, b{e.x, e.y};
  double result = 1;
  bool leaving = insideRegion(j.blocked, s.x, s.y);
  for (const SegmentSpan& span : classifySegment(j.blocked, a, b)) {
    if (!span.inside) {
      leaving = false;
      continue;
    }
    if (leaving && span.t0 < 1e-12) continue;  // moving out of the area the tool is in
    result = std::min(span.t0, 1.0);
    break;
  }

  bool startUnder = s.z < h - 1e-9 && insideRegion(j.passOver, s.x, s.y);
  for (const SegmentSpan& span : classifySegment(j.passOver, a, b)) {
    if (!span.inside || !(span.t0 < result)) continue;
    if (startUnder && span.t0 < 1e-12) continue;
    double z0 = s.z + (e.z - s.z) * span.t0;
    if (z0 < h - 1e-9) {
      result = std::min(result, span.t0);
      continue;
    }
    double z1 = s.z + (e.z - s.z) * span.t1;
    if (z1 < h - 1e-9) {
      double tc = span.t0 + (z0 - h) * (span.t1 - span.t0) / (z0 - z1);
      result = std::min(result, tc);
    }
  }
  return result;
}

bool routeJog(JogAvoid& j, Vec3 from, Vec3 to, double passHeight, std::vector<Vec3>& out) {
  return routeAroundAvoids(j.avoid, passHeight, from, to, out);
}

// ---- Frame job ----

bool frameEdgeOverPassOver(const FrameRoute& route, Vec2 a, Vec2 b) {
  return hasRing(route.passOver) && segmentEntersRegion(route.passOver, a, b);
}

FrameRoute buildFrameRoute(const Bounds& bounds, const std::vector<AvoidShape>& shapes, double toolRadius) {
  FrameRoute route;
  route.blocked = avoidRegion(shapes, toolRadius, kAvoidNeverEnter);
  route.passOver = avoidRegion(shapes, toolRadius, kAvoidPassOver);
  const Vec2 corners[4] = {{bounds.minX, bounds.minY},
                           {bounds.maxX, bounds.minY},
                           {bounds.maxX, bounds.maxY},
                           {bounds.minX, bounds.maxY}};
  route.points.assign(corners, corners + 4);

  if (hasRing(route.blocked)) {
    struct Piece {
      Vec2 from, to;
    };
    std::vector<Piece> pieces;
    bool anyInside = false;
    for (int k = 0; k < 4; ++k) {
      Vec2 a = corners[k], b = corners[(k + 1) % 4];
      for (const SegmentSpan& span : classifySegment(route.blocked, a, b)) {
        if (span.inside) {
          anyInside = true;
          continue;
        }
        pieces.push_back({a + (b - a) * span.t0, a + (b - a) * span.t1});
      }
    }
    if (pieces.empty()) {
      route.covered = true;
    } else if (anyInside) {
      RouteGraph graph;
      graph.region = route.blocked;
      std::vector<Vec2> loop, corners2;
      auto add = [&](Vec2 p) {
        if (loop.empty() || dist(p, loop.back()) > 1e-6) loop.push_back(p);
      };
      const size_t n = pieces.size();
      for (size_t i = 0; i < n; ++i) {
        add(pieces[i].from);
        add(pieces[i].to);
        Vec2 next = pieces[(i + 1) % n].from;
        if (dist(next, pieces[i].to) > 1e-6) {
          if (findDetour(graph, pieces[i].to, next, corners2)) {
            for (Vec2 c : corners2) add(c);
            ++route.detours;
          } else {
            route.covered = true;
          }
        }
      }
      if (loop.size() > 1 && dist(loop.back(), loop.front()) <= 1e-6) loop.pop_back();
      route.points = std::move(loop);
    }
  }

  const size_t n = route.points.size();
  route.edgeOverPassOver.assign(n, false);
  for (size_t i = 0; i < n; ++i)
    route.edgeOverPassOver[i] = frameEdgeOverPassOver(route, route.points[i], route.points[(i + 1) % n]);
  return route;
}

bool routeToFrame(const FrameRoute& route, double x, double y, std::vector<Vec2>& out) {
  out.clear();
  if (route.points.empty()) return true;
  RouteGraph graph;
  graph.region = route.blocked;
  return findDetour(graph, {x, y}, route.points[0], out);
}

}  // namespace mirsel
