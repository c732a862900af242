#include "toolpaths/cutindex.h"

#include <algorithm>
#include <cmath>

namespace mirsel {

namespace {

// Visits the index cells at Chebyshev distance first .. last from the cell of (x, y), ring by
// ring, each ring row by row upward and left to right within a row; only cells on the grid are
// visited, so rings far off the grid cost nothing. visit(cellIndex) is called for each; after each
// ring, done(ring) may end the walk.
template <typename Visit, typename Done>
void visitRings(const CutIndexData& ix, double x, double y, double lastRing, Visit visit, Done done) {
  double fx = std::floor((x - ix.origin.x) / ix.cellSize);
  double fy = std::floor((y - ix.origin.y) / ix.cellSize);
  if (!std::isfinite(fx) || !std::isfinite(fy) || !(lastRing >= 0)) return;
  // Far beyond the grid only the distance to it matters; clamping keeps the integers small.
  const double lim = 1e12;
  int64_t cx = static_cast<int64_t>(std::clamp(fx, -lim, lim));
  int64_t cy = static_cast<int64_t>(std::clamp(fy, -lim, lim));
  int64_t cols = ix.cols, rows = ix.rows;
  auto gap = [](int64_t c, int64_t n) -> int64_t { return c < 0 ? -c : (c >= n ? c - (n - 1) : 0); };
  int64_t iMin = std::max(gap(cx, cols), gap(cy, rows));
  int64_t iMax = std::max({std::abs(cx), std::abs(cx - (cols - 1)), std::abs(cy), std::abs(cy - (rows - 1))});
  int64_t last = static_cast<int64_t>(std::min(lastRing, static_cast<double>(iMax)));
  for (int64_t i = iMin; i <= last; ++i) {
    int64_t r0 = std::max<int64_t>(cy - i, 0), r1 = std::min<int64_t>(cy + i, rows - 1);
    for (int64_t r = r0; r <= r1; ++r) {
      if (r == cy - i || r == cy + i) {
        int64_t c0 = std::max<int64_t>(cx - i, 0), c1 = std::min<int64_t>(cx + i, cols - 1);
        for (int64_t c = c0; c <= c1; ++c) visit(static_cast<size_t>(r * cols + c));
      } else {
        if (cx - i >= 0 && cx - i < cols) visit(static_cast<size_t>(r * cols + cx - i));
        if (i > 0 && cx + i >= 0 && cx + i < cols) visit(static_cast<size_t>(r * cols + cx + i));
      }
    }
    if (done(i)) return;
  }
}

template <typename Visit>
void visitRings(const CutIndexData& ix, double x, double y, double lastRing, Visit visit) {
  visitRings(ix, x, y, lastRing, visit, [](int64_t) { return false; });
}

struct Nearest {
  double t = 0;
  double dist = 0;
};

Nearest toSegment(const CutSegment& s, double x, double y, double z, bool use3d) {
  double dx = s.b.x - s.a.x, dy = s.b.y - s.a.y, dz = use3d ? s.b.z - s.a.z : 0;
  double px = x - s.a.x, py = y - s.a.y, pz = use3d ? z - s.a.z : 0;
  double t = (px * dx + py * dy + pz * dz) / std::max(dx * dx + dy * dy + dz * dz, 1e-18);
  t = std::clamp(t, 0.0, 1.0);
  double ex = px - t * dx, ey = py - t * dy, ez = pz - t * dz;
  return {t, std::sqrt(ex * ex + ey * ey + ez * ez)};
}

}  // namespace

CutIndex buildCutIndex(const ToolpathData& tp) {
  auto ix = std::make_shared<CutIndexData>();
  std::vector<Move> moves = linearMoves(tp, 0.02);
  Vec3 cur{tp.homeX, tp.homeY, tp.homeZ};
  int32_t run = -1;
  bool inRun = false;
  double along = 0;
  for (const Move& m : moves) {
    Vec3 end{m.x, m.y, m.z};
    double len = std::hypot(end.x - cur.x, end.y - cur.y);
    // Points off the float range cannot be pointed at; they end a run like a rapid.
    bool finite = std::isfinite(len) && std::isfinite(cur.z) && std::isfinite(end.z);
    if (m.kind != MoveKind::rapid && len > 1e-4 && finite) {
      if (!inRun) {
        ++run;
        along = 0;
        inRun = true;
      }
      ix->segments.push_back({cur, end, run, along, len});
      along += len;
    } else {
      inRun = false;
    }
    cur = end;
  }
  if (ix->segments.empty()) return ix;

  Bounds box;
  for (const CutSegment& s : ix->segments) {
    extend(box, {s.a.x, s.a.y});
    extend(box, {s.b.x, s.b.y});
  }
  double w = box.maxX - box.minX, h = box.maxY - box.minY;
  if (!std::isfinite(w) || !std::isfinite(h)) return ix;  // no cells: nothing is found
  ix->origin = {box.minX, box.minY};
  ix->cellSize = std::max(std::max(w, h) / 256, 0.001);
  ix->cols = static_cast<int32_t>(w / ix->cellSize) + 1;
  ix->rows = static_cast<int32_t>(h / ix->cellSize) + 1;
  ix->cells.resize(static_cast<size_t>(ix->cols) * static_cast<size_t>(ix->rows));

  for (size_t si = 0; si < ix->segments.size(); ++si) {
    const CutSegment& s = ix->segments[si];
    int64_t k = static_cast<int64_t>(s.len / (ix->cellSize * 0.5));
    int64_t prevCell = -1;
    for (int64_t i = 0; i <= k + 1; ++i) {
      double f = static_cast<double>(i) / static_cast<double>(k + 1);
      double x = s.a.x + (s.b.x - s.a.x) * f, y = s.a.y + (s.b.y - s.a.y) * f;
      double fc = std::clamp(std::trunc((x - ix->origin.x) / ix->cellSize), 0.0, ix->cols - 1.0);
      double fr = std::clamp(std::trunc((y - ix->origin.y) / ix->cellSize), 0.0, ix->rows - 1.0);
      int64_t cell = static_cast<int64_t>(fr) * ix->cols + static_cast<int64_t>(fc);
      if (cell == prevCell) continue;
      prevCell = cell;
      std::vector<int32_t>& list = ix->cells[static_cast<size_t>(cell)];
      if (list.empty() || list.back() != static_cast<int32_t>(si)) list.push_back(static_cast<int32_t>(si));
    }
  }
  return ix;
}

CutHit nearestCut(const CutIndex& index, double x, double y, double z, double maxDist, bool use3d) {
  CutHit best;
  best.dist = maxDist;
  if (!index || index->cells.empty()) return best;
  const CutIndexData& ix = *index;
  double rings = std::trunc(maxDist / ix.cellSize);
  // A segment is listed in every cell its half-cell samples fall in, so a stretch of it in ring i
  // is listed no further out than ring i + 1; once ring k is done, whatever is still unseen lies at
  // least k - 1 cells away in the plane, and no nearer in space: a cut found within that distance
  // ends the walk.
  visitRings(
      ix, x, y, rings + 1,
      [&](size_t cell) {
        for (int32_t si : ix.cells[cell]) {
          Nearest n = toSegment(ix.segments[static_cast<size_t>(si)], x, y, z, use3d);
          if (n.dist < best.dist) {
            best.segment = si;
            best.t = n.t;
            best.dist = n.dist;
          }
        }
      },
      [&](int64_t ring) { return best.segment >= 0 && best.dist <= double(ring - 1) * ix.cellSize; });
  return best;
}

std::vector<CutSample> cutSamples(const CutIndex& index, int32_t segment, double t, double step,
                                  double halfWindow) {
  std::vector<CutSample> out;
  if (!index || segment < 0 || static_cast<size_t>(segment) >= index->segments.size() || !(step > 1e-9))
    return out;
  const std::vector<CutSegment>& segs = index->segments;
  const CutSegment& given = segs[static_cast<size_t>(segment)];
  const int32_t run = given.run;
  size_t first = static_cast<size_t>(segment);
  while (first > 0 && segs[first - 1].run == run) --first;
  const double s0 = given.startDist + t * given.len;
  double h = std::max(step, std::ceil((s0 - halfWindow) / step) * step);
  size_t k = first;
  while (h <= s0 + halfWindow + 1e-9) {
    while (k < segs.size() && segs[k].run == run && segs[k].startDist + segs[k].len < h) ++k;
    if (k >= segs.size() || segs[k].run != run) break;
    const CutSegment& s = segs[k];
    double u = std::clamp((h - s.startDist) / s.len, 0.0, 1.0);
    Vec3 d = s.b - s.a;
    CutSample sample;
    sample.p = s.a + d * u;
    sample.dir = d / length(d);
    sample.dist = h;
    out.push_back(sample);
    h += step;
  }
  return out;
}

double passGap(const CutIndex& index, double x, double y, int32_t run, double along, double radius) {
  double result = radius;
  if (!index || index->cells.empty()) return result;
  const CutIndexData& ix = *index;
  struct Hit {
    int32_t run;
    double dist, along;
  };
  std::vector<Hit> hits;
  std::vector<char> seen(ix.segments.size(), 0);
  visitRings(ix, x, y, std::trunc(radius / ix.cellSize) + 1, [&](size_t cell) {
    for (int32_t si : ix.cells[cell]) {
      if (seen[static_cast<size_t>(si)]) continue;
      seen[static_cast<size_t>(si)] = 1;
      const CutSegment& s = ix.segments[static_cast<size_t>(si)];
      Nearest n = toSegment(s, x, y, 0, false);
      if (n.dist < radius) hits.push_back({s.run, n.dist, s.startDist + n.t * s.len});
    }
  });
  std::vector<std::pair<int32_t, double>> own{{run, along}};
  for (const Hit& h : hits)
    if (h.dist < 0.05) own.push_back({h.run, h.along});
  for (const Hit& h : hits) {
    if (!(h.dist >= 0.05 && h.dist < result)) continue;
    bool same = false;
    for (const auto& [r, a] : own)
      if (r == h.run && std::abs(h.along - a) <= h.dist * 1.5 + 0.05) same = true;
    if (!same) result = h.dist;
  }
  return result;
}

}  // namespace mirsel
