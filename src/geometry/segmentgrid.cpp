#include "geometry/segmentgrid.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>

#include "base/errors.h"
#include "geometry/path.h"
#include "geometry/polyline.h"

namespace mirsel {

namespace {

// A cell coordinate truncated towards zero and clamped into 0 .. n - 1. Clamping happens in floating
// point, so far-off or non-finite coordinates never reach an integer conversion; NaN goes to 0.
int32_t clampCell(double v, int32_t n) {
  v = std::trunc(v);
  if (!(v > 0)) return 0;
  if (v > double(n - 1)) return n - 1;
  return int32_t(v);
}

struct CellRange {
  int32_t c0, c1, r0, r1;
};

CellRange queryRange(const SegmentGrid& g, double x, double y, double r) {
  return {clampCell((x - r - g.originX) / g.cellSize, g.cols),
          clampCell((x + r - g.originX) / g.cellSize, g.cols),
          clampCell((y - r - g.originY) / g.cellSize, g.rows),
          clampCell((y + r - g.originY) / g.cellSize, g.rows)};
}

// The search shared by the two radius queries: the squared distance of the strictly nearest edge
// below r^2, in row, column and insertion order.
// A grid assembled by hand must still match its own sizes before any bucket is read.
void checkGridSizes(const SegmentGrid& g) {
  if (g.cols <= 0 || g.rows <= 0 || g.cells.size() != size_t(g.cols) * size_t(g.rows) ||
      g.ends.size() != g.starts.size()) {
    throw IndexError("segment grid of " + std::to_string(g.cols) + " x " + std::to_string(g.rows) +
                     " cells holds " + std::to_string(g.cells.size()));
  }
}

// An edge index read from a bucket, checked against the edges.
void checkGridEdge(const SegmentGrid& g, int32_t k) {
  if (k < 0 || size_t(k) >= g.starts.size()) {
    throw IndexError("edge " + std::to_string(k) + " of " + std::to_string(g.starts.size()));
  }
}

SegmentHit searchWithin(const SegmentGrid& g, double x, double y, double r) {
  SegmentHit hit;
  if (g.starts.empty() || g.cells.empty()) return hit;
  checkGridSizes(g);
  const Vec2 p{x, y};
  double best = r * r;
  int32_t index = -1;
  const CellRange cr = queryRange(g, x, y, r);
  for (int32_t cy = cr.r0; cy <= cr.r1; ++cy) {
    for (int32_t cx = cr.c0; cx <= cr.c1; ++cx) {
      for (int32_t k : g.cells[size_t(cy) * size_t(g.cols) + size_t(cx)]) {
        checkGridEdge(g, k);
        const double d = distSq(p, closestOnSegment(g.starts[size_t(k)], g.ends[size_t(k)], p).point);
        if (d < best) {
          best = d;
          index = k;
        }
      }
    }
  }
  if (index >= 0) hit = {std::sqrt(best), index};
  return hit;
}

}  // namespace

bool nearestDistanceWithin(const SegmentGrid& g, double x, double y, double lo, double hi) {
  if (g.starts.empty() || g.cells.empty()) return !(std::numeric_limits<double>::infinity() > hi);
  checkGridSizes(g);
  const Vec2 p{x, y};
  double best = hi * hi;
  bool hit = false, notAbove = false;
  // An edge whose box lies farther than a bound cannot come nearer than it: the box is measured
  // with a margin well above the rounding of the exact measure, so that no edge is skipped whose
  // measured distance could still decide. Beyond hi an edge decides nothing; once some edge lies
  // within hi, only one nearer than lo could.
  const double margin = 1e-9 * (1 + std::fabs(x) + std::fabs(y) + std::fabs(hi));
  const double farHi = (hi + margin) * (hi + margin), farLo = (lo + margin) * (lo + margin);
  const CellRange cr = queryRange(g, x, y, hi);
  for (int32_t cy = cr.r0; cy <= cr.r1; ++cy) {
    for (int32_t cx = cr.c0; cx <= cr.c1; ++cx) {
      for (int32_t k : g.cells[size_t(cy) * size_t(g.cols) + size_t(cx)]) {
        checkGridEdge(g, k);
        const Vec2 a = g.starts[size_t(k)], b = g.ends[size_t(k)];
        const double bx = std::max({std::min(a.x, b.x) - x, x - std::max(a.x, b.x), 0.0});
        const double by = std::max({std::min(a.y, b.y) - y, y - std::max(a.y, b.y), 0.0});
        const double box = bx * bx + by * by;
        if (box > farHi || (notAbove && box > farLo)) continue;
        const double d = distSq(p, closestOnSegment(a, b, p).point);
        if (d < best) {
          best = d;
          hit = true;
          const double dist = std::sqrt(best);
          if (dist < lo) return false;
          notAbove = notAbove || !(dist > hi);
        }
      }
    }
  }
  const double dist = hit ? std::sqrt(best) : std::numeric_limits<double>::infinity();
  return !(dist < lo || dist > hi);
}

SegmentGrid newSegmentGrid(const Polygons& polys, double radius) {
  Bounds b = polygonsBounds(polys);
  if (isEmpty(b)) b = {0, 0, 0, 0};
  const double extent = std::max(b.maxX - b.minX, b.maxY - b.minY);
  SegmentGrid g;
  // A NaN radius asks for nothing in particular: the cells follow the extent.
  g.cellSize = std::isnan(radius) ? extent / 256 : std::max(radius, extent / 256);
  if (!(g.cellSize > 1e-6)) g.cellSize = 1e-6;
  g.originX = b.minX - g.cellSize;
  g.originY = b.minY - g.cellSize;
  // At most 257 cells span the box; only a NaN radius or non-finite coordinates could ask for more.
  auto span = [](double v) {
    v = std::trunc(v);
    return v >= 0 ? int32_t(std::min(v, 257.0)) : 0;
  };
  g.cols = span((b.maxX - g.originX) / g.cellSize) + 2;
  g.rows = span((b.maxY - g.originY) / g.cellSize) + 2;
  g.cells.resize(size_t(g.cols) * size_t(g.rows));

  size_t edges = 0;
  for (const Polyline& ring : polys) edges += ring.size();
  g.starts.reserve(edges);
  g.ends.reserve(edges);
  // Each edge's cells, and how many edges each cell gets, so that every cell is allocated once.
  struct Span {
    int32_t c0, c1, r0, r1;
  };
  std::vector<Span> spans;
  spans.reserve(edges);
  std::vector<int32_t> counts(g.cells.size(), 0);
  for (const Polyline& ring : polys) {
    const size_t n = ring.size();
    for (size_t i = 0; i < n; ++i) {
      const Vec2 a = ring[i], e = ring[(i + 1) % n];
      g.starts.push_back(a);
      g.ends.push_back(e);
      const Span sp{clampCell((std::min(a.x, e.x) - g.originX) / g.cellSize, g.cols),
                    clampCell((std::max(a.x, e.x) - g.originX) / g.cellSize, g.cols),
                    clampCell((std::min(a.y, e.y) - g.originY) / g.cellSize, g.rows),
                    clampCell((std::max(a.y, e.y) - g.originY) / g.cellSize, g.rows)};
      spans.push_back(sp);
      for (int32_t cy = sp.r0; cy <= sp.r1; ++cy) {
        for (int32_t cx = sp.c0; cx <= sp.c1; ++cx) ++counts[size_t(cy) * size_t(g.cols) + size_t(cx)];
      }
    }
  }
  for (size_t c = 0; c < g.cells.size(); ++c) {
    if (counts[c] > 0) g.cells[c].reserve(size_t(counts[c]));
  }
  for (size_t k = 0; k < spans.size(); ++k) {
    const Span sp = spans[k];
    for (int32_t cy = sp.r0; cy <= sp.r1; ++cy) {
      for (int32_t cx = sp.c0; cx <= sp.c1; ++cx) g.cells[size_t(cy) * size_t(g.cols) + size_t(cx)].push_back(int32_t(k));
    }
  }
  return g;
}

double nearestDistance(const SegmentGrid& grid, double x, double y, double radius) {
  return searchWithin(grid, x, y, radius).dist;
}

SegmentHit nearestSegmentWithin(const SegmentGrid& grid, double x, double y, double radius) {
  return searchWithin(grid, x, y, radius);
}

SegmentHit nearestSegment(const SegmentGrid& grid, double x, double y) {
  if (grid.starts.empty()) return {};
  const double limit = 2.0 * double(std::max(grid.cols, grid.rows)) * grid.cellSize + 1;
  double r = 2 * grid.cellSize;
  for (;;) {
    SegmentHit hit = searchWithin(grid, x, y, r);
    if (hit.index >= 0) return hit;
    const double next = r * 2;
    // A radius that no longer grows (infinite cells) would search for ever.
    if (!(next <= limit) || next == r) return {};
    r = next;
  }
}

std::pair<Vec2, Vec2> segmentAt(const SegmentGrid& grid, int32_t index) {
  if (index < 0 || size_t(index) >= grid.starts.size() || size_t(index) >= grid.ends.size()) {
    throw IndexError("edge " + std::to_string(index) + " of " + std::to_string(grid.starts.size()));
  }
  return {grid.starts[size_t(index)], grid.ends[size_t(index)]};
}

PathHit closestOnPath(const Path& path, double x, double y, double tol) {
  PathHit best;
  const Vec2 query{x, y};
  auto offer = [&](Vec2 point, int32_t segment, double t) {
    const double d = dist(point, query);
    if (d < best.dist) best = {point, d, segment, t};
  };
  const int count = segmentCount(path);
  const size_t n = path.verts.size();
  Polyline pts;
  for (int i = 0; i < count; ++i) {
    const PathVertex& v = path.verts[size_t(i)];
    const Vec2 p = v.p, q = path.verts[(size_t(i) + 1) % n].p;
    const int32_t seg = int32_t(i);
    if (v.kind == SegmentKind::bezier) {
      pts.clear();
      flattenCubic(p, v.c1, v.c2, q, tol, pts, true);
      const size_t pieces = pts.size() - 1;
      for (size_t k = 1; k < pts.size(); ++k) {
        const SegmentPoint sp = closestOnSegment(pts[k - 1], pts[k], query);
        offer(sp.point, seg, (sp.t + double(k - 1)) / double(pieces));
      }
      continue;
    }
    if (v.kind == SegmentKind::arc) {
      const ArcGeom arc = arcFromBulge(p, q, v.bulge);
      // An arc too flat or too short to have a circle is the straight segment that every other
      // operation takes it for.
      if (arc.sweep != 0) {
        const double twoPi = 2 * std::numbers::pi;
        double f =
            std::fmod(std::atan2(y - arc.center.y, x - arc.center.x) - arc.startAngle, twoPi) / arc.sweep;
        if (f < 0) f += twoPi / std::fabs(arc.sweep);
        if (f >= 0 && f <= 1) offer(arcPointAt(arc, f), seg, f);
        offer(p, seg, 0);
        offer(q, seg, 1);
        continue;
      }
    }
    const SegmentPoint sp = closestOnSegment(p, q, query);
    offer(sp.point, seg, sp.t);
  }
  return best;
}

bool segmentTouchesBox(Vec2 p0, Vec2 p1, const Bounds& box) {
  if (isEmpty(box)) return false;
  double lo = 0, hi = 1;
  // Narrows [lo, hi] to the parameters between the two sides of one axis; false when it empties.
  auto clip = [&](double start, double delta, double minSide, double maxSide) {
    if (delta == 0) return !(start < minSide || start > maxSide);
    double enter = (minSide - start) / delta, leave = (maxSide - start) / delta;
    if (delta < 0) std::swap(enter, leave);
    lo = std::max(lo, enter);
    hi = std::min(hi, leave);
    return lo <= hi;
  };
  if (!clip(p0.x, p1.x - p0.x, box.minX, box.maxX)) return false;
  if (!clip(p0.y, p1.y - p0.y, box.minY, box.maxY)) return false;
  return lo <= hi;
}

bool pathTouchesBox(const Path& path, const Bounds& box, double tol) {
  if (path.verts.empty() || isEmpty(box)) return false;
  const Bounds pb = pathBounds(path);
  if (isEmpty(pb)) return false;
  if (pb.maxX < box.minX || pb.minX > box.maxX || pb.maxY < box.minY || pb.minY > box.maxY) return false;
  if (pb.minX >= box.minX && pb.maxX <= box.maxX && pb.minY >= box.minY && pb.maxY <= box.maxY) return true;
  const Polyline pts = flattenPath(path, tol);
  if (pts.empty()) return false;
  if (pts.size() == 1) {
    const Vec2 p = pts[0];
    return p.x >= box.minX && p.x <= box.maxX && p.y >= box.minY && p.y <= box.maxY;
  }
  for (size_t i = 1; i < pts.size(); ++i) {
    if (segmentTouchesBox(pts[i - 1], pts[i], box)) return true;
  }
  return path.closed && segmentTouchesBox(pts.back(), pts.front(), box);
}

bool pathTouchesRect(const Path& path, const Bounds& rect, double tol) { return pathTouchesBox(path, rect, tol); }

}  // namespace mirsel
