/*
 * Plans the clearing on a grid whose cells lose density as discs are cut out of it, and returns
 * tool-centre polylines. adaptiveClear takes the wall stretches from the uncut grid, then loops:
 * find a frontier, let chooseCutStart pick one of its ends, walk a cut from there and append it.
 * When no frontier is left it opens the nearest area from findComponents that is not yet entered,
 * and it ends when none remains. The grid and the tool position P carry over from pass to pass, so
 * the cuts hold only in the order returned.
 */
#include "toolpaths/adaptive.h"

#include <algorithm>
#include <cmath>

#include "geometry/polyline.h"
#include "toolpaths/adaptivewalk.h"
#include "toolpaths/progress.h"

namespace mirsel {

namespace {

constexpr int32_t kMaxPlanPasses = 200000;
constexpr double kTwoPi = 6.283185307179586;

struct CellComponent {
  int32_t seed = -1;
  // Set as soon as the area is picked, even when nothing is left in it, so that it is not picked
  // again.
  bool started = false;
  std::vector<int32_t> cells;
};

// Numbers the connected areas of cells in reach (4-neighbours) and finds each one's deepest cell.
std::vector<CellComponent> findComponents(const AdaptiveGrid& g) {
  static constexpr int kFlood[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
  const int32_t n = g.cols * g.rows;
  // 0 marks a cell not yet visited, so the areas are numbered from 1.
  std::vector<int32_t> number(static_cast<size_t>(n), 0);
  std::vector<CellComponent> comps;
  std::vector<int32_t> stack;
  for (int32_t start = 0; start < n; ++start) {
    if (!g.reach[static_cast<size_t>(start)] || number[static_cast<size_t>(start)] != 0) continue;
    comps.emplace_back();
    CellComponent& comp = comps.back();
    const int32_t id = static_cast<int32_t>(comps.size());
    number[static_cast<size_t>(start)] = id;
    stack.assign(1, start);
    float best = -1;
    while (!stack.empty()) {
      int32_t cell = stack.back();
      stack.pop_back();
      comp.cells.push_back(cell);
      float e = g.edgeDistance[static_cast<size_t>(cell)];
      if (comp.seed < 0 || e > best) {
        best = e;
        comp.seed = cell;
      }
      int32_t c = cell % g.cols, r = cell / g.cols;
      for (const auto& d : kFlood) {
        int32_t nc = c + d[0], nr = r + d[1];
        if (nc < 0 || nc >= g.cols || nr < 0 || nr >= g.rows) continue;
        int32_t k = nr * g.cols + nc;
        if (!g.reach[static_cast<size_t>(k)] || number[static_cast<size_t>(k)] != 0) continue;
        number[static_cast<size_t>(k)] = id;
        stack.push_back(k);
      }
    }
  }
  return comps;
}

}  // namespace

// Starts at a flag whose predecessor around the ring differs, so a run across the end of the
// vector comes back in one piece: 1,0,0,1 with value 1 gives the single run (3, 2). A ring of
// equal flags has no such start and gives no runs even when they all match, so callers must treat
// that case themselves.
std::vector<std::pair<int32_t, int32_t>> circularRuns(const std::vector<uint8_t>& flags, uint8_t value) {
  std::vector<std::pair<int32_t, int32_t>> runs;
  const int32_t n = static_cast<int32_t>(flags.size());
  int32_t first = -1;
  for (int32_t i = 0; i < n; ++i) {
    if (flags[static_cast<size_t>(i)] == value && flags[static_cast<size_t>((i - 1 + n) % n)] != value) {
      first = i;
      break;
    }
  }
  if (first < 0) return runs;
  for (int32_t k = 0; k < n; ++k) {
    int32_t i = (first + k) % n;
    if (flags[static_cast<size_t>(i)] != value) continue;
    if (k > 0 && flags[static_cast<size_t>((i - 1 + n) % n)] == value)
      ++runs.back().second;
    else
      runs.push_back({i, 1});
  }
  return runs;
}

std::vector<BoundaryPass> boundaryPasses(const AdaptiveGrid& grid, const Polygons& region,
                                         const AdaptiveParams& params) {
  std::vector<BoundaryPass> out;
  // Search distance in cells: the tool radius less 1.5 cells, but at least half the radius. A
  // radius of 8 cells gives 6.5, one of 2 gives 1.
  const double d = std::max(grid.radiusCells - 1.5, 0.5 * grid.radiusCells);
  const double R = params.toolRadius;
  for (const Polyline& ring : region) {
    const size_t m = ring.size();
    if (m < 3) continue;
    Polyline samples;
    for (size_t e = 0; e < m; ++e) {
      Vec2 p0 = ring[e], p1 = ring[(e + 1) % m];
      double n = std::ceil(dist(p0, p1) / (2 * grid.cellSize));
      if (!(n >= 1)) n = 1;
      // The region's own bounds sized the grid, so an edge holds at most a few samples per cell.
      n = std::min(n, 4.0 * (static_cast<double>(grid.cols) + grid.rows));
      int32_t count = static_cast<int32_t>(n);
      samples.push_back(p0);
      for (int32_t k = 1; k < count; ++k) samples.push_back(lerp(p0, p1, static_cast<double>(k) / count));
    }
    const int32_t N = static_cast<int32_t>(samples.size());
    std::vector<uint8_t> flags(samples.size());
    int32_t set = 0;
    for (int32_t i = 0; i < N; ++i) {
      flags[static_cast<size_t>(i)] =
          materialNear(grid, samples[static_cast<size_t>(i)].x, samples[static_cast<size_t>(i)].y, d);
      set += flags[static_cast<size_t>(i)];
    }
    if (set == 0) continue;
    // Accepts indices before 0 and past N, so a stretch can run across the ring's first sample.
    auto sample = [&](int32_t i) { return samples[static_cast<size_t>(((i % N) + N) % N)]; };
    if (set < N) {
      // Short gaps between stretches next to material are closed.
      for (auto [st, len] : circularRuns(flags, 0)) {
        // Measured from the last flagged sample before the gap to the first one after it, thus
        // over len + 1 steps.
        double gapLen = 0;
        for (int32_t k = st - 1; k < st + len; ++k) gapLen += dist(sample(k), sample(k + 1));
        if (gapLen < 4 * R) {
          for (int32_t k = 0; k < len; ++k) flags[static_cast<size_t>((st + k) % N)] = 1;
          set += len;
        }
      }
    }
    if (set == N) {
      out.push_back({ring, true});
      continue;
    }
    for (auto [st, len] : circularRuns(flags, 1)) {
      // An open stretch is lengthened at both ends by about half a tool radius over unflagged
      // samples, stopping at the next stretch. The last step may overshoot by one sample spacing.
      double added = 0;
      while (added < 0.5 * R && len < N - 1) {
        int32_t prev = (st - 1 + N) % N;
        if (flags[static_cast<size_t>(prev)]) break;
        added += dist(sample(prev), sample(st));
        st = prev;
        ++len;
      }
      added = 0;
      while (added < 0.5 * R && len < N - 1) {
        int32_t next = (st + len) % N;
        if (flags[static_cast<size_t>(next)]) break;
        added += dist(sample(st + len - 1), sample(next));
        ++len;
      }
      if (len < 2) continue;
      BoundaryPass bp;
      for (int32_t k = 0; k < len; ++k) bp.points.push_back(sample(st + k));
      out.push_back(std::move(bp));
    }
  }
  return out;
}

// The last cell traced from cell is a, the last traced from a is b, and the parents lead back from
// b. At each end the tangent is compared with the direction to a cell further along the chain; a
// positive product means the cut would run along the frontier, not away from it. If just one end
// passes it wins, otherwise the one nearer the position, with a on a tie.
int32_t chooseCutStart(AdaptiveGrid& grid, int32_t cell, bool climb, Vec2 position) {
  const int32_t a = traceFrontier(grid, cell).back();
  const int32_t b = traceFrontier(grid, a).back();
  std::vector<int32_t> chain;
  for (int32_t x = b; x >= 0; x = grid.parent[static_cast<size_t>(x)]) chain.push_back(x);
  const int32_t len = static_cast<int32_t>(chain.size());
  if (len < 4) return cell;
  // With 20 cells k is 9: q is chain[8], eight steps from b, and r is chain[11], eight steps from
  // the other end. With 5 cells each end looks at the opposite one.
  const int32_t k = std::min(len, 9);
  const int32_t q = chain[static_cast<size_t>(k - 1)];
  const int32_t r = chain[static_cast<size_t>(len - k)];
  const Vec2 Ta = frontierTangent(grid, a, climb), Tb = frontierTangent(grid, b, climb);
  const Vec2 pa = cellPoint(grid, a), pb = cellPoint(grid, b);
  const double A = dot(Ta, cellPoint(grid, r) - pa);
  const double B = dot(Tb, cellPoint(grid, q) - pb);
  if (A > 0 && !(B > 0)) return a;
  if (B > 0 && !(A > 0)) return b;
  return distSq(pb, position) < distSq(pa, position) ? b : a;
}

AdaptiveResult adaptiveClear(const Polygons& region, const AdaptiveParams& params, double startX,
                             double startY) {
  AdaptiveResult res;
  AdaptiveGrid grid = buildAdaptiveGrid(region, params);
  if (grid.cols == 0) return res;
  res.cellSize = grid.cellSize;
  res.reachThreshold = grid.reachThreshold;
  // Must come before the first cut, as it looks for material in the grid; the passes are returned
  // even when no cell is in reach.
  res.boundaryPasses = boundaryPasses(grid, region, params);
  if (!grid.anyReach) return res;

  std::vector<CellComponent> comps = findComponents(grid);
  const double cs = grid.cellSize;
  const double R = params.toolRadius;
  const double stepLength = std::max(1.5 * cs, 0.25 * R);
  Vec2 P{startX, startY};
  bool cont = false;

  for (int32_t pass = 0; pass < kMaxPlanPasses; ++pass) {
    if (pass % 16 == 0) testOpStop();
    AdaptiveCut cut;
    int32_t c = -1;
    bool near = false;
    if (cont) {
      c = frontierFrom(grid, freeCellNear(grid, P.x, P.y));
      // This frontier was found from the tool's own free cell, so a keep-down link is worth
      // trying; one from nearestFrontier is reached by lifting.
      near = c >= 0;
    }
    if (c < 0) c = nearestFrontier(grid, P.x, P.y);
    if (c < 0) {
      // Open the nearest area not yet entered.
      int32_t pick = -1;
      double pickD = 0;
      for (size_t k = 0; k < comps.size(); ++k) {
        if (comps[k].started) continue;
        double d = distSq(cellPoint(grid, comps[k].seed), P);
        if (pick < 0 || d < pickD) {
          pick = static_cast<int32_t>(k);
          pickD = d;
        }
      }
      if (pick < 0) break;
      CellComponent& comp = comps[static_cast<size_t>(pick)];
      comp.started = true;
      bool anyLeft = false;
      for (int32_t cell : comp.cells)
        if (grid.density[static_cast<size_t>(cell)] != 0) {
          anyLeft = true;
          break;
        }
      if (!anyLeft) continue;
      const Vec2 C = cellPoint(grid, comp.seed);
      // The circle has to stay in reach, so the margin at the seed limits it: an edge distance of
      // 5 with threshold 0.2 and cells of 0.5 allows at most 4.3. Under a fifth of the tool radius
      // it becomes 0, a straight plunge.
      double r = std::min(params.entryRadius,
                          static_cast<double>(grid.edgeDistance[static_cast<size_t>(comp.seed)]) -
                              static_cast<double>(grid.reachThreshold) - cs);
      if (!(r >= 0.2 * R)) r = 0;
      if (r > 0) {
        double n = std::max(std::ceil(kTwoPi * r / (0.75 * cs)), 8.0);
        int32_t count = static_cast<int32_t>(n);
        for (int32_t k = 0; k <= count; ++k) {
          double a = kTwoPi * k / count;
          cutDisc(grid, C.x + r * std::cos(a), C.y + r * std::sin(a));
        }
      } else {
        cutDisc(grid, C.x, C.y);
      }
      P = {C.x + r, C.y};
      cont = true;
      cut.kind = ackEntry;
      cut.entryCentre = C;
      cut.entryRadius = r;
      c = frontierFrom(grid, freeCellNear(grid, P.x, P.y));
      if (c < 0) {
        // The entry has been cut out of the grid: the caller must machine it too, or the plan
        // would count material as gone that nothing removes. It comes back as an entry alone.
        cut.path = {P};
        cut.engagement = {0.0f};
        res.cuts.push_back(std::move(cut));
        continue;
      }
      near = true;
    }

    const int32_t s = chooseCutStart(grid, c, params.climb, P);
    const Vec2 S = cellPoint(grid, s);
    if (!near) {
      cut.kind = ackLift;
    } else {
      cut.link = linkPath(grid, P, S);
      if (cut.link.empty()) {
        // An entry cannot become a lift, as its circle is already cut out of the grid; it goes
        // straight to the start instead.
        if (cut.kind == ackEntry)
          cut.link = {P, S};
        else
          cut.kind = ackLift;
      }
    }

    // The heading is the density gradient turned by a quarter: for g = (1, 0) climb heads along +Y
    // with the denser side on its right, conventional along -Y. A zero gradient is treated like
    // one along +Y.
    const Vec2 g = densityGradient(grid, s);
    double heading;
    if (g.x == 0 && g.y == 0)
      heading = params.climb ? M_PI : 0.0;
    else
      heading = params.climb ? std::atan2(g.x, -g.y) : std::atan2(-g.x, g.y);

    const int32_t noted = grid.targetLeft;
    WalkResult w = walkCut(grid, params, S, heading, stepLength);
    const int32_t removed = noted - grid.targetLeft;

    bool keep = w.path.size() >= 2 && removed >= 2;
    if (!keep) {
      // A walk that got nowhere gives up the 5 by 5 cells around its start, so that later passes
      // do not choose the same start again.
      const int32_t sc = s % grid.cols, sr = s / grid.cols;
      for (int32_t dy = -2; dy <= 2; ++dy)
        for (int32_t dx = -2; dx <= 2; ++dx) {
          int32_t nc = sc + dx, nr = sr + dy;
          if (nc >= 0 && nc < grid.cols && nr >= 0 && nr < grid.rows)
            grid.done[static_cast<size_t>(nr) * static_cast<size_t>(grid.cols) + static_cast<size_t>(nc)] = 1;
        }
      // An entry is kept whatever its walk did, because its circle has to be machined.
      if (cut.kind != ackEntry) continue;
      if (w.path.size() < 2) {
        w.path = {S};
        w.engagement = {0.0f};
      }
    }
    cut.path = std::move(w.path);
    cut.engagement = std::move(w.engagement);
    res.cutLength += polylineLength(cut.path, false);
    res.linkLength += polylineLength(cut.link, false);
    P = cut.path.back();
    cont = true;
    res.cuts.push_back(std::move(cut));
  }
  res.uncutArea = grid.targetLeft * cs * cs;
  return res;
}

}  // namespace mirsel
