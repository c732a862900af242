/*
 * Decides how low the tool may travel between cuts by replaying the toolpath against a height map.
 * linkMoves flattens the moves once; from those pieces buildFrom lays out the grid, and LinkState
 * queues the cutting segments. Cutting moves are copied and at once carved through carveUpTo, and
 * each run of rapids is then judged against the heights as they stand at that point. That order
 * matters: carving late would hide cleared space, and carving early would promise space not yet
 * cut.
 */
#include "toolpaths/links.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "geometry/grid.h"
#include "geometry/polyline.h"
#include "toolpaths/partorder.h"
#include "toolpaths/progress.h"
#include "tools/cutter.h"

namespace mirsel {

namespace {

constexpr double kInfLinks = std::numeric_limits<double>::infinity();
constexpr double kMaxGridCells = 4000000;

bool sameXY(Vec2 a, Vec2 b) {
  return std::abs(a.x - b.x) <= 1e-6 && std::abs(a.y - b.y) <= 1e-6;
}

MaterialGrid buildFrom(const ToolpathData& tp, const std::vector<FlatMove>& flat, double top, double gap) {
  MaterialGrid g;
  g.tool = tp.tool;
  g.top = top;
  // The floor of 0.05 gives a cut some swept width even when there is no tool or its radius is 0.
  const double r = std::max(tp.tool ? toolRadius(*tp.tool) : 0.0, 0.05);
  g.radius = r;

  Bounds box;
  extend(box, {tp.homeX, tp.homeY});
  for (const Move& m : tp.moves) extend(box, {m.x, m.y});
  // A third of the radius, held within 0.2 to 2: radius 3 gives 1, radius 0.3 gives 0.2 and radius
  // 12 gives 2.
  double cell = std::clamp(r / 3, 0.2, 2.0);
  const double margin = 2 * r + 2;
  const double ox = box.minX - margin, oy = box.minY - margin;
  const double width = box.maxX + margin - ox, height = box.maxY + margin - oy;
  // A toolpath reaching beyond the float range cannot be gridded: the empty grid leaves it alone.
  if (!std::isfinite(width) || !std::isfinite(height) || !std::isfinite(ox) || !std::isfinite(oy)) return g;
  while ((width / cell) * (height / cell) > kMaxGridCells) cell *= 1.5;
  // The loop above coarsens the cell until the area holds at most kMaxGridCells. Cells are sample
  // points, so a width of 10 at cell 1 needs 11 of them.
  const int32_t cols = static_cast<int32_t>(std::ceil(width / cell)) + 1;
  const int32_t rows = static_cast<int32_t>(std::ceil(height / cell)) + 1;

  g.heights = newFloatGrid(cols, rows, ox, oy, cell);
  std::fill(g.heights.cells.begin(), g.heights.cells.end(), static_cast<float>(top));
  // A carved cell can lie up to 0.75 cells off the path, so the cutter's height is read farther
  // out, at 1.5 cells, but not beyond its radius.
  g.edgeHeight = tp.tool ? toolHeightAt(*tp.tool, std::min(r, 1.5 * cell)) : 0.0;

  ByteGrid swept = newByteGrid(cols, rows, ox, oy, cell);
  Vec3 at{tp.homeX, tp.homeY, tp.homeZ};
  for (const FlatMove& f : flat) {
    Vec3 end{f.x, f.y, f.z};
    // Feeds wholly at or above the gap over the top count as travel and sweep nothing.
    if (f.kind != MoveKind::rapid && std::min(at.z, end.z) < top + gap) {
      Vec2 a{at.x, at.y}, b{end.x, end.y};
      int32_t c0, c1, r0, r1;
      cellSpan(std::min(a.x, b.x) - r, std::max(a.x, b.x) + r, ox, cell, cols, c0, c1);
      cellSpan(std::min(a.y, b.y) - r, std::max(a.y, b.y) + r, oy, cell, rows, r0, r1);
      for (int32_t row = r0; row <= r1; ++row) {
        for (int32_t c = c0; c <= c1; ++c) {
          uint8_t& s =
              swept.cells[static_cast<size_t>(row) * static_cast<size_t>(cols) + static_cast<size_t>(c)];
          if (s) continue;
          Vec2 q{ox + c * cell, oy + row * cell};
          // The box test comes first to spare most cells the costlier distance calculation.
          if (!boxFarther(q, a, b, r) && distToSegment(a, b, q) <= r) s = 1;
        }
      }
    }
    at = end;
  }
  g.clearance = distanceField(swept, 1);
  return g;
}

}  // namespace

// linkMoves calls buildFrom directly instead, because it needs the same flattened pieces for its
// carve queue.
MaterialGrid buildMaterialGrid(const ToolpathData& tp, double top, double gap) {
  return buildFrom(tp, flattenMoves(tp, 0.05), top, gap);
}

// Lowers only the cells close to the centre line, not the cutter's full width, so material beside
// a single pass stays recorded as standing until neighbouring passes reach it. Nothing is carved
// without a grid, with an infinite edge height, or when the whole segment lies at or above the
// top.
void carveSegment(MaterialGrid& grid, Vec3 a, Vec3 b) {
  FloatGrid& hg = grid.heights;
  if (hg.cols == 0 || std::isinf(grid.edgeHeight) || grid.top <= std::min(a.z, b.z)) return;
  const double cell = hg.cellSize;
  // Just over half a cell's diagonal (0.707 cells), so each point of the path has a grid point in
  // range and the carved trail has no holes.
  const double h = 0.75 * cell;
  Vec2 a2{a.x, a.y}, b2{b.x, b.y};
  int32_t c0, c1, r0, r1;
  cellSpan(std::min(a.x, b.x) - h, std::max(a.x, b.x) + h, hg.origin.x, cell, hg.cols, c0, c1);
  cellSpan(std::min(a.y, b.y) - h, std::max(a.y, b.y) + h, hg.origin.y, cell, hg.rows, r0, r1);
  for (int32_t r = r0; r <= r1; ++r) {
    for (int32_t c = c0; c <= c1; ++c) {
      Vec2 q{hg.origin.x + c * cell, hg.origin.y + r * cell};
      SegmentPoint sp = closestOnSegment(a2, b2, q);
      if (!(dist(sp.point, q) <= h)) continue;
      // Height at the nearest point of the segment: from -2 to -4, halfway along, with edge height
      // 0.3, this is -2.7. Heights only ever go down, so a later, shallower pass changes nothing.
      double w = a.z + sp.t * (b.z - a.z) + grid.edgeHeight;
      float& v = hg.cells[static_cast<size_t>(r) * static_cast<size_t>(hg.cols) + static_cast<size_t>(c)];
      if (w < v) v = static_cast<float>(w);
    }
  }
}

// Relies on the queue being in move order. The pieces of one arc share a source and so are carved
// together, and the cursor never goes back, so each step is carved once.
void carveUpTo(LinkState& state, int32_t index) {
  while (static_cast<size_t>(state.cursor) < state.queue.size() &&
         state.queue[static_cast<size_t>(state.cursor)].source <= index) {
    const CarveStep& s = state.queue[static_cast<size_t>(state.cursor)];
    carveSegment(state.grid, s.a, s.b);
    ++state.cursor;
  }
}

double clearanceHeightAt(const MaterialGrid& grid, double x, double y) {
  const FloatGrid& hg = grid.heights;
  const double cell = hg.cellSize;
  const double reach = grid.radius + cell;
  int32_t c0, c1, r0, r1;
  innerCellSpan(x - reach, x + reach, hg.origin.x, cell, hg.cols, c0, c1);
  innerCellSpan(y - reach, y + reach, hg.origin.y, cell, hg.rows, r0, r1);
  bool any = false;
  double best = -kInfLinks;
  for (int32_t r = r0; r <= r1; ++r) {
    for (int32_t c = c0; c <= c1; ++c) {
      Vec2 q{hg.origin.x + c * cell, hg.origin.y + r * cell};
      double d = dist(q, {x, y});
      if (!(d <= reach)) continue;
      any = true;
      // The distance is shortened by a cell to allow for the coarse grid: d = 2.5 at cell 1 reads
      // the cutter at 1.5. Where the profile rises outwards this gives a higher, more cautious tip
      // height.
      double w = std::max(d - cell, 0.0);
      double e = grid.tool ? toolHeightAt(*grid.tool, std::min(w, grid.radius)) : 0.0;
      // An infinite profile height would remove the cell from the comparison; 0 makes the tip
      // clear its full height.
      if (std::isinf(e)) e = 0;
      double v = hg.cells[static_cast<size_t>(r) * static_cast<size_t>(hg.cols) + static_cast<size_t>(c)] - e;
      best = std::fmax(best, v);
    }
  }
  // With no grid point in reach the material counts as uncut.
  return any ? best : grid.top;
}

bool clearAt(const MaterialGrid& grid, double x, double y) {
  const FloatGrid& cg = grid.clearance;
  if (cg.cols == 0) return false;
  double fc = std::round((x - cg.origin.x) / cg.cellSize);
  double fr = std::round((y - cg.origin.y) / cg.cellSize);
  // The range is tested while still floating point, so NaN and far-off positions return false
  // before the cast to an index.
  if (!(fc >= 0 && fc < cg.cols && fr >= 0 && fr < cg.rows)) return false;
  size_t i = static_cast<size_t>(fr) * static_cast<size_t>(cg.cols) + static_cast<size_t>(fc);
  return cg.cells[i] >= grid.radius;
}

bool walkPolyline(const Polyline& points, double step, const std::function<bool(Vec2)>& test) {
  if (points.empty()) return true;
  if (!test(points[0])) return false;
  for (size_t k = 1; k < points.size(); ++k) {
    Vec2 a = points[k - 1], b = points[k];
    double n = std::ceil(dist(a, b) / step);
    // A step of 0 or a wild length would never end; such a segment is tested at its end only.
    if (!(n >= 1) || !(n <= 1e7)) n = 1;
    // A length of 1 at step 0.3 gives 4 pieces of 0.25. The last one uses b itself, so rounding
    // cannot miss the vertex.
    int32_t count = static_cast<int32_t>(n);
    for (int32_t j = 1; j <= count; ++j) {
      Vec2 p = j == count ? b : lerp(a, b, static_cast<double>(j) / count);
      if (!test(p)) return false;
    }
  }
  return true;
}

bool pathInsideRegion(const Polygons& region, const Polyline& points) {
  if (region.empty() || points.size() < 2) return false;
  for (size_t k = 1; k < points.size(); ++k) {
    Vec2 a = points[k - 1], b = points[k];
    for (const Polyline& ring : region) {
      for (size_t e = 0; e < ring.size(); ++e) {
        Vec2 p = ring[e], q = ring[(e + 1) % ring.size()];
        SegmentCrossing x = segmentIntersection(a, b, p, q);
        // Crossings at the segment's own ends are allowed, so a vertex may touch the outline. With
        // no crossing in between, the segment lies on one side, and its midpoint tells which.
        if (x.found && x.t > 1e-6 && x.t < 0.999999) return false;
      }
    }
    Vec2 mid = lerp(a, b, 0.5);
    if (!insidePolygons(region, mid.x, mid.y)) return false;
  }
  return true;
}

bool isPlungeFrom(const Move& m, double x, double y, double z) {
  return (m.kind == MoveKind::feed || m.kind == MoveKind::plunge) && std::abs(m.x - x) <= 1e-6 && std::abs(m.y - y) <= 1e-6 &&
         m.z < z - 1e-9;
}

// Takes the moves in order, copying cuts and replacing a run of rapids only where its shape is
// understood; any other run is copied unchanged.
void linkMoves(ToolpathData& tp, const PathOpt& opt, double topZ) {
  const double gap = opt.gap > 0 ? opt.gap : 0.0;
  LinkState st;
  {
    // Scoped so that the flattened list is freed once the grid and the queue are built.
    std::vector<FlatMove> flat = flattenMoves(tp, 0.05);
    st.grid = buildFrom(tp, flat, topZ, gap);
    Vec3 at{tp.homeX, tp.homeY, tp.homeZ};
    st.queue.reserve(flat.size());
    for (const FlatMove& f : flat) {
      Vec3 end{f.x, f.y, f.z};
      if (f.kind != MoveKind::rapid) st.queue.push_back({f.source, at, end});
      // Rapids are not queued but still move the position, or the next cut would be carved from
      // the wrong place.
      at = end;
    }
  }
  if (st.grid.heights.cols == 0) return;
  const MaterialGrid& grid = st.grid;
  const double cell = grid.heights.cellSize;

  const std::vector<Move>& mv = tp.moves;
  const size_t n = mv.size();
  const double safe = tp.safeZ - 1e-6;
  std::vector<Move> out;
  out.reserve(n);
  // W and V hold where the rewritten moves leave the tool, which can be lower than the old moves
  // did. cutBefore stays false until the first cut.
  Vec2 W{tp.homeX, tp.homeY};
  double V = tp.homeZ;
  bool cutBefore = false;
  size_t Z = 0;
  while (Z < n) {
    if (Z % 4096 == 0)
      checkOpStop(static_cast<double>(Z) / static_cast<double>(n));
    else
      testOpStop();

    const Move& m = mv[Z];
    if (m.kind != MoveKind::rapid) {
      out.push_back(m);
      carveUpTo(st, static_cast<int32_t>(Z));
      W = {m.x, m.y};
      V = m.z;
      cutBefore = true;
      ++Z;
      continue;
    }

    // A lift: the rapids from s to f - 1.
    const size_t s = Z;
    size_t f = Z;
    while (f < n && mv[f].kind == MoveKind::rapid) ++f;
    const Move& endMove = mv[f - 1];
    const Vec2 E{endMove.x, endMove.y};
    const double Ez = endMove.z;
    double L = -kInfLinks;
    for (size_t k = s; k < f; ++k) L = std::fmax(L, mv[k].z);
    auto copyLift = [&] {
      out.insert(out.end(), mv.begin() + static_cast<std::ptrdiff_t>(s),
                 mv.begin() + static_cast<std::ptrdiff_t>(f));
      W = E;
      V = Ez;
      Z = f;
    };
    // A final lift has no next move to judge it by, and a run that never reaches safe height is
    // not a full lift.
    if (f == n || L < safe) {
      copyLift();
      continue;
    }

    Polyline P{W};
    auto addPoint = [&P](Vec2 p) {
      if (dist(p, P.back()) > 1e-9) P.push_back(p);
    };
    // A simple lift goes straight up from W, travels at safe height and comes straight down at E.
    // A sideways rapid below safe height makes it anything else, and it is kept.
    bool simple = true;
    bool atSafe = false;
    for (size_t k = s; k < f; ++k) {
      Vec2 p{mv[k].x, mv[k].y};
      if (mv[k].z >= safe) {
        atSafe = true;
        addPoint(p);
      } else if (!sameXY(p, atSafe ? E : W)) {
        simple = false;
      }
    }
    addPoint(E);
    if (!simple) {
      copyLift();
      continue;
    }

    const Move& next = mv[f];
    const Vec3 N{next.x, next.y, next.z};
    const bool plungeFollows = isPlungeFrom(next, E.x, E.y, Ez);
    const bool sameSpot = sameXY(E, W);
    // With chip clearing, lifts back to the same spot are there for the chips and must survive.
    const bool keep = tp.chipClearing && sameSpot;
    // The tool now stands where the plunge that follows ends: that plunge is passed over.
    auto landOnPlunge = [&] {
      W = {N.x, N.y};
      V = N.z;
      carveUpTo(st, static_cast<int32_t>(f));
      cutBefore = true;
      Z = f + 1;
    };

    // Stay down where the lift comes back down where it left.
    if (opt.stayDown && cutBefore && !keep && sameSpot) {
      // The next plunge starts from where the tool stands: left at -2 with a plunge to -4, only -2
      // to -4 is fed. If the plunge ends above the tool, a rapid up replaces it; if level, nothing
      // is written.
      if (plungeFollows) {
        if (N.z > V + 1e-9)
          out.push_back(rapidTo(N.x, N.y, N.z));
        else if (V > N.z + 1e-9)
          out.push_back(next);
        landOnPlunge();
      } else {
        if (Ez > V + 1e-9) {
          out.push_back(rapidTo(E.x, E.y, Ez));
        } else if (V - 1e-9 > Ez) {
          // Going below the present height may meet material, so this move is a plunge rather than
          // a rapid.
          Move down = rapidTo(E.x, E.y, Ez);
          down.kind = MoveKind::plunge;
          out.push_back(down);
        }
        W = E;
        V = Ez;
        Z = f;
      }
      continue;
    }

    // Lower the lift over material that is gone.
    double linkZ = L;
    if (opt.lowLifts && cutBefore && !keep) {
      // Any one test is enough, cheapest first: a hop of at most two radii, a path inside the
      // cleared region, or the whole disc within the swept area all the way.
      bool may = polylineLength(P, false) <= 2 * grid.radius || pathInsideRegion(tp.clearedRegion, P) ||
                 walkPolyline(P, cell / 2, [&grid](Vec2 p) { return clearAt(grid, p.x, p.y); });
      if (may) {
        st.walkMax = -kInfLinks;
        walkPolyline(P, cell / 2, [&st](Vec2 p) {
          st.walkMax = std::fmax(st.walkMax, clearanceHeightAt(st.grid, p.x, p.y));
          return true;
        });
        // Never below where the tool stands, as the link starts there. With V = -3, walkMax = -3,
        // gap 1 and L = 10, the link runs at -2.
        double hi = std::fmax(V, st.walkMax + gap);
        if (!plungeFollows) hi = std::fmax(hi, Ez);
        linkZ = std::fmin(L, hi);
      }
    }

    // Rapid down as far as the material allows.
    double descent = plungeFollows ? std::fmin(Ez, linkZ) : Ez;
    if (plungeFollows && opt.rapidDown)
      descent = std::fmin(descent, std::fmax(N.z, clearanceHeightAt(grid, E.x, E.y) + gap));

    // Nothing would be gained, so the rapids stay exactly as they were.
    if (linkZ >= L - 1e-9 && descent >= Ez - 1e-9) {
      copyLift();
      continue;
    }

    // Before the first cut the approach from home is kept whole and only its descent may be
    // lengthened.
    if (cutBefore) {
      if (linkZ > V + 1e-9) out.push_back(rapidTo(W.x, W.y, linkZ));
      for (size_t k = 1; k < P.size(); ++k) out.push_back(rapidTo(P[k].x, P[k].y, linkZ));
    } else {
      out.insert(out.end(), mv.begin() + static_cast<std::ptrdiff_t>(s),
                 mv.begin() + static_cast<std::ptrdiff_t>(f));
    }
    if (out.back().z > descent + 1e-9) out.push_back(rapidTo(E.x, E.y, descent));

    // The rapid already reaches the plunge's end, so the plunge is dropped; otherwise it stays and
    // feeds the remaining depth on the next turn.
    if (plungeFollows && descent <= N.z + 1e-9) {
      const Move& lb = out.back();
      if (length(moveEnd(lb) - N) > 1e-9) out.push_back(rapidTo(N.x, N.y, N.z));
      landOnPlunge();
    } else {
      const Move& lb = out.back();
      W = {lb.x, lb.y};
      V = lb.z;
      Z = f;
    }
  }
  tp.moves = std::move(out);
}

}  // namespace mirsel
