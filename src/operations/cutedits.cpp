// The edits Laser Cut makes to its contours before ordering them: shared edges burnt once, tabs and
// perforation. Each marks stretches: split at their ends, then change the pieces whose midpoints
// lie strictly inside one.
#include <algorithm>
#include <cmath>
#include <limits>

#include "geometry/polyline.h"
#include "operations/cutpath.h"

namespace mirsel {

namespace {

struct Stretch {
  double lo = 0, hi = 0;
};

// Splits the path at every stretch end and hands each piece inside a stretch to `change`.
template <typename Change>
void markStretches(CutPath& path, const std::vector<Stretch>& stretches, Change change) {
  std::vector<double> ends;
  std::vector<Stretch> kept;
  for (const Stretch& s : stretches) {
    // A NaN would break the order both sorts rely on, so such a stretch is dropped here.
    if (!std::isfinite(s.lo) || !std::isfinite(s.hi)) continue;
    kept.push_back(s);
    ends.push_back(s.lo);
    ends.push_back(s.hi);
  }
  if (kept.empty()) return;
  std::sort(ends.begin(), ends.end());
  splitCutPath(path, ends);
  std::sort(kept.begin(), kept.end(), [](const Stretch& a, const Stretch& b) { return a.lo < b.lo; });
  // Midpoints ascend along the path: a sweep keeps the farthest end of the stretches begun so far.
  const std::vector<double> mids = pieceMidpoints(path);
  size_t k = 0;
  double reach = -std::numeric_limits<double>::infinity();
  for (size_t i = 0; i < mids.size(); ++i) {
    const double m = mids[i];
    // Stretches may overlap or nest. With 0..10 and 2..4, a midpoint at 7 has passed both starts
    // and reach stays 10, so its piece is changed; testing only the latest stretch would miss it.
    for (; k < kept.size() && kept[k].lo < m; ++k) reach = std::max(reach, kept[k].hi);
    if (m < reach) change(path.points[i]);
  }
}

// A piece whose box spans more cells than this is kept apart and seen by every search.
constexpr double kMaxCellsPerPiece = 65536;

// Packs two cell indices into one key. cellRange keeps them below 1e9 in size, so each fits 32
// bits and negative cells get keys of their own.
uint64_t cellKey(int64_t i, int64_t j) {
  return (static_cast<uint64_t>(static_cast<uint32_t>(i)) << 32) | static_cast<uint32_t>(j);
}

// The cells of the box grown by `grow`, or false when there are too many to list (or the box is
// not finite).
bool cellRange(Vec2 a, Vec2 b, double grow, double cellSize, int64_t r[4]) {
  const double x0 = std::floor((std::min(a.x, b.x) - grow) / cellSize);
  const double x1 = std::floor((std::max(a.x, b.x) + grow) / cellSize);
  const double y0 = std::floor((std::min(a.y, b.y) - grow) / cellSize);
  const double y1 = std::floor((std::max(a.y, b.y) + grow) / cellSize);
  if (!(std::abs(x0) < 1e9 && std::abs(x1) < 1e9 && std::abs(y0) < 1e9 && std::abs(y1) < 1e9)) return false;
  // Counted in doubles before any cell is listed: 300 by 300 cells make 90000, over the limit, so
  // the caller takes its fallback.
  if ((x1 - x0 + 1) * (y1 - y0 + 1) > kMaxCellsPerPiece) return false;
  r[0] = static_cast<int64_t>(x0);
  r[1] = static_cast<int64_t>(x1);
  r[2] = static_cast<int64_t>(y0);
  r[3] = static_cast<int64_t>(y1);
  return true;
}

// Only the first vertex is tested against the other closed contours. The area must be strictly
// larger, so two identical contours do not make each other inner.
bool isInnerShape(size_t k, const std::vector<CutPath>& cuts, const std::vector<Polyline>& lines,
                  const std::vector<uint8_t>& closed, const std::vector<double>& areas) {
  if (lines[k].empty()) return false;
  const Vec2 first = lines[k].front();
  for (size_t o = 0; o < cuts.size(); ++o)
    if (o != k && closed[o] && areas[o] > areas[k] && insidePolygon(lines[o], first.x, first.y)) return true;
  return false;
}

}  // namespace

// The box is grown by the tolerance here, so a search can look up its own cells ungrown. Cells and
// the wide list hold indices into grid.pieces, whose entries must therefore keep their places.
void addToOverlapGrid(OverlapGrid& grid, Vec2 a, Vec2 b) {
  const int32_t index = static_cast<int32_t>(grid.pieces.size());
  grid.pieces.push_back({a, b});
  int64_t r[4];
  if (!cellRange(a, b, grid.tolerance, grid.cellSize, r)) {
    grid.wide.push_back(index);
    return;
  }
  for (int64_t i = r[0]; i <= r[1]; ++i)
    for (int64_t j = r[2]; j <= r[3]; ++j) grid.cells[cellKey(i, j)].push_back(index);
}

// The first contour to burn an edge keeps it; later ones are turned off where they run within d of
// it. Only feeds still on take part, so arcs are neither searched nor recorded.
void dropOverlappingLines(std::vector<CutPath>& cuts, double d) {
  OverlapGrid grid;
  grid.tolerance = d;
  grid.cellSize = std::max(8 * d, 2.0);
  std::vector<int32_t> seenBy;  // the search that last examined each recorded piece
  int32_t search = 0;
  for (CutPath& path : cuts) {
    std::vector<Stretch> covered;
    std::vector<std::pair<Vec2, Vec2>> remembered;
    double L0 = 0;
    for (size_t k = 0; k < path.points.size(); ++k) {
      const CutPoint& p = path.points[k];
      const Vec2 S = cutPieceStart(path, k), E{p.x, p.y};
      const double w = cutPieceLength(S, p);
      if (p.kind == MoveKind::feed && !p.off && w > 1e-9 && std::isfinite(w)) {
        const Vec2 u = (E - S) / w;
        seenBy.resize(grid.pieces.size(), -1);
        // A recorded piece can sit in several of the cells searched. A new number per search makes
        // old marks stale without clearing the vector.
        ++search;
        auto examine = [&](int32_t idx) {
          if (seenBy[idx] == search) return;
          seenBy[idx] = search;
          const auto& [A, B] = grid.pieces[idx];
          if (!(std::abs(cross(A - S, u)) <= d && std::abs(cross(B - S, u)) <= d)) return;
          const double tA = dot(A - S, u), tB = dot(B - S, u);
          // The recorded piece is projected onto this one and clipped to it. With w = 10 and ends
          // at 12 and 4, the covered part is 4 to 10. An overlap no longer than d, such as a
          // shared corner, is ignored.
          const double lo = std::clamp(std::min(tA, tB), 0.0, w);
          const double hi = std::clamp(std::max(tA, tB), 0.0, w);
          if (hi - lo > d) covered.push_back({L0 + lo, L0 + hi});
        };
        int64_t r[4];
        if (cellRange(S, E, 0, grid.cellSize, r)) {
          for (int64_t i = r[0]; i <= r[1]; ++i)
            for (int64_t j = r[2]; j <= r[3]; ++j)
              if (auto it = grid.cells.find(cellKey(i, j)); it != grid.cells.end())
                for (int32_t idx : it->second) examine(idx);
          for (int32_t idx : grid.wide) examine(idx);
        } else {
          for (size_t idx = 0; idx < grid.pieces.size(); ++idx) examine(static_cast<int32_t>(idx));
        }
        remembered.push_back({S, E});
      }
      // Arcs and pieces already off count too, or the stretches would not line up with the
      // positions splitCutPath measures.
      L0 += w;
    }
    // Recorded only once the whole contour is searched, so its pieces are not compared with each
    // other. Marking waits as well, because splitting changes the points the loop reads.
    for (const auto& [a, b] : remembered) addToOverlapGrid(grid, a, b);
    if (!covered.empty()) markStretches(path, covered, [](CutPoint& q) { q.off = true; });
  }
}

// Turns each tab's fraction of its shape's length into a point. Tabs without a matching closed
// path are skipped, so the result can be shorter than positions.
std::vector<Vec2> manualTabPoints(const std::vector<Path>& paths, const std::vector<int32_t>& sourceIds,
                                  const std::vector<TabPosition>& positions) {
  std::vector<Vec2> out;
  for (const TabPosition& tab : positions) {
    const Path* found = nullptr;
    for (size_t i = 0; i < paths.size() && i < sourceIds.size(); ++i)
      if (sourceIds[i] == tab.id && paths[i].closed && paths[i].verts.size() > 2) {
        found = &paths[i];
        break;
      }
    if (!found || !std::isfinite(tab.t)) continue;
    const Polyline pts = flattenPath(*found, 0.05);
    if (pts.empty()) continue;
    const double L = polylineLength(pts, true);
    // The whole part of t is dropped: 1.25 and -0.75 both land a quarter of the way round.
    out.push_back(pointAtLength(pts, (tab.t - std::floor(tab.t)) * L, true).point);
  }
  return out;
}

void placeCutTabs(std::vector<CutPath>& cuts, const LaserCutParams& params, const std::vector<Vec2>& manualPoints,
                  double snapDistance) {
  const size_t n = cuts.size();
  std::vector<Polyline> lines(n);
  std::vector<uint8_t> closed(n);
  std::vector<double> areas(n);
  for (size_t i = 0; i < n; ++i) {
    lines[i] = cutPolyline(cuts[i]);
    closed[i] = cutPathClosed(cuts[i]);
    areas[i] = std::abs(polygonArea(lines[i]));
  }

  std::vector<std::vector<double>> recorded(n);
  if (params.manualTabs) {
    for (Vec2 q : manualPoints) {
      int32_t best = -1;
      double bestDist = snapDistance, bestPos = 0;
      for (size_t i = 0; i < n; ++i) {
        if (!closed[i]) continue;
        const NearestOnCut hit = nearestOnCutPath(cuts[i], q);
        if (hit.dist < bestDist) {
          best = static_cast<int32_t>(i);
          bestDist = hit.dist;
          bestPos = hit.position;
        }
      }
      if (best >= 0) recorded[best].push_back(bestPos);
    }
  }

  const double power = params.tabPower;
  auto mark = [power](CutPoint& q) {
    if (power > 0)
      q.power = power;
    else
      q.off = true;
  };
  for (size_t k = 0; k < n; ++k) {
    if (!closed[k]) continue;
    std::vector<Stretch> stretches;
    const double L = cutPathLength(cuts[k]);
    if (params.manualTabs) {
      if (recorded[k].empty() || !(params.tabSize > 0)) continue;
      std::vector<double>& ps = recorded[k];
      std::sort(ps.begin(), ps.end());
      const double h = params.tabSize / 2;
      auto keep = [&](double lo, double hi) {
        if (hi > lo) stretches.push_back({lo, hi});
      };
      for (double p : ps) {
        // A tab across the contour's start needs a part at each end. With L = 100, a size of 10
        // and p = 2, the first line gives 0..7 and the second 97..100; with p = 98 the third gives
        // 0..3.
        keep(std::max(0.0, p - h), std::min(p + h, L));
        keep(std::max(0.0, L + p - h), std::min(L + p + h, L));
        keep(std::max(0.0, p - h - L), std::min(p + h - L, L));
      }
    } else {
      if (params.skipInnerTabs && isInnerShape(k, cuts, lines, closed, areas)) continue;
      double count = std::max(1, params.tabCount);
      if (params.tabsBySpacing && params.tabSpacing > 0) {
        // Spacing can raise the count above tabCount, as far as tabCountMax, but not lower it: L =
        // 100 at a spacing of 30 wants 3.
        const double wanted = std::round(L / params.tabSpacing);
        const double most = std::max(count, static_cast<double>(params.tabCountMax));
        count = wanted >= count ? std::min(wanted, most) : count;  // NaN keeps the fewest
      }
      count = std::min(count, kMaxTabsPerShape);
      // A tab takes at most half of its share of the contour: with L = 40 and 4 tabs, a size of 8
      // is held to 5. Centres at 5, 15, 25 and 35 stay clear of the start, so no tab has to wrap.
      const double s = std::min(params.tabSize, L / count * 0.5);
      if (!(s > 0)) continue;
      const int32_t tabs = static_cast<int32_t>(count);
      for (int32_t i = 0; i < tabs; ++i) {
        const double c = (i + 0.5) * L / count;
        stretches.push_back({c - s / 2, c + s / 2});
      }
    }
    markStretches(cuts[k], stretches, mark);
  }
}

// Burns c, then leaves a gap of s, beginning afresh with a burn on each contour. Pieces already
// off stay off.
void perforateCutPaths(std::vector<CutPath>& cuts, double c, double s) {
  if (!(c > 0) || !(s > 0)) return;
  const double P = c + s;
  for (CutPath& path : cuts) {
    const double L = cutPathLength(path);
    if (!(L / P <= 1e6)) continue;
    std::vector<double> at;
    double v = 0;
    do {
      at.push_back(v + c);
      at.push_back(v + P);
      v += P;
    } while (v < L);
    splitCutPath(path, at);
    const std::vector<double> mids = pieceMidpoints(path);
    // With c = 5 and s = 2, the piece from 5 to 7 has its midpoint at 6, past c, and is turned
    // off. The next, from 7 to 12, gives 9.5 - 7 = 2.5 and burns.
    for (size_t i = 0; i < mids.size(); ++i)
      if (mids[i] - std::floor(mids[i] / P) * P > c) path.points[i].off = true;
  }
}

}  // namespace mirsel
