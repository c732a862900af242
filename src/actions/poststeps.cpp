/*
 * Takes freshly generated toolpaths through a fixed chain of in-place changes, from draping and
 * rest trimming through optimising, tabs, keep-out areas and the floor to the shift into machine
 * Z. The shift comes last, so the earlier steps work on heights that do not yet include the
 * material top's machine Z. Progress is split between rest trimming and optimising, and
 * cancellation is tested between steps. Draping also stands on its own for a single toolpath.
 */
#include "actions/poststeps.h"

#include <algorithm>
#include <cmath>

#include "operations/cutsim.h"
#include "operations/modeltabs.h"
#include "operations/restmachining.h"
#include "toolpaths/avoidstep.h"
#include "toolpaths/optimise.h"
#include "toolpaths/progress.h"

namespace mirsel {

namespace {

void drapeAll(const CalcRequest& r, std::vector<Toolpath>& toolpaths) {
  // An incomplete surface grid skips draping altogether rather than laying cuts over missing
  // heights.
  if (!r.projectOnSurface || !gridComplete(r.surfaceGrid)) return;
  const HeightGridPtr grid = gridFromValues(r.surfaceGrid);
  for (Toolpath& tp : toolpaths) drapeToolpath(*tp, grid.get(), r.surfaceTopZ);
}

void restMachineAll(const CalcRequest& r, std::vector<Toolpath>& toolpaths, double split) {
  RestStock stock;
  stock.minX = r.stock.minX;
  stock.minY = r.stock.minY;
  stock.maxX = r.stock.maxX;
  stock.maxY = r.stock.maxY;
  stock.top = r.topZ;
  // Without a complete stock grid the surface stays unset, and the stock is described by its
  // bounds and top alone.
  if (gridComplete(r.stockGrid)) stock.surface = gridFromValues(r.stockGrid);
  const double n = static_cast<double>(toolpaths.size());
  for (size_t i = 0; i < toolpaths.size(); ++i) {
    // Each toolpath gets an equal share of the range up to split: of three with a split of 0.6,
    // the second covers 0.2 to 0.4.
    NarrowProgress range(static_cast<double>(i) * split / n, static_cast<double>(i + 1) * split / n);
    if (!toolpaths[i]->restMachining) applyRestMachining(*toolpaths[i], stock, 1e-4);
  }
}

void optimiseAll(const CalcRequest& r, std::vector<Toolpath>& toolpaths, double split) {
  const double n = static_cast<double>(toolpaths.size());
  for (size_t i = 1; i <= toolpaths.size(); ++i) {
    testOpStop();
    // Optimising fills the range from split to 1: with a split of 0.1 and three toolpaths, the
    // first covers 0.1 to 0.4.
    NarrowProgress range(split + static_cast<double>(i - 1) * (1 - split) / n,
                         split + static_cast<double>(i) * (1 - split) / n);
    optimiseToolpath(*toolpaths[i - 1], r.setup.pathOpt, r.topZ);
  }
}

// The sampled surface height less the offset, plus z.
double drapedZ(const HeightGrid& grid, double offset, double x, double y, double z) {
  return sampleGrid(grid, x, y) - offset + z;
}

}  // namespace

void applyPostSteps(const CalcRequest& request, std::vector<Toolpath>& toolpaths) {
  drapeAll(request, toolpaths);
  // Rest trimming gets the first 60 % of the progress when it runs; without it, optimising takes
  // all but the first 10 %.
  const double split = request.rest ? 0.6 : 0.1;
  if (request.rest) restMachineAll(request, toolpaths, split);
  checkOpStop(split);
  optimiseAll(request, toolpaths, split);
  testOpStop();
  for (Toolpath& tp : toolpaths) keepModelTabs(*tp, request.modelTabs);
  for (Toolpath& tp : toolpaths) {
    const AvoidStepResult kept = applyAvoidAreas(*tp, request.avoidShapes);
    tp->avoidLeftOut = kept.leftOut;
    tp->avoidBlocked = kept.blocked;
  }
  if (request.clampToBottom)
    for (Toolpath& tp : toolpaths) clampToFloor(*tp, request.setup.materialBottom);
  shiftToolpathsZ(request, toolpaths);
  // Several steps above rewrite moves in place without changing their number.
  for (Toolpath& tp : toolpaths) markMovesChanged(*tp);
}

// With a surface height of 12, an offset of 20 and z of -3, the point lands at 12 - 20 - 3 = -11.
Vec3 drapePoint(double x, double y, double z, const HeightGrid& grid, double offset) {
  return {x, y, drapedZ(grid, offset, x, y, z)};
}

void drapeToolpath(ToolpathData& tp, const HeightGrid* grid, double offset) {
  if (!grid || tp.moves.empty()) return;
  const double step = std::max(2 * grid->cell, 0.25);
  // Most toolpaths have no arcs; they are read in place rather than copied into a straight list.
  const bool arcs = std::any_of(tp.moves.begin(), tp.moves.end(), isArcMove);
  const std::vector<Move> straightened = arcs ? linearMoves(tp, std::min(0.02, 0.25 * step)) : std::vector<Move>{};
  // May refer to tp.moves itself, so the result is built in out and replaces tp.moves after the
  // loop.
  const std::vector<Move>& moves = arcs ? straightened : tp.moves;
  const bool laser = isLaserToolpath(tp);
  std::vector<Move> out;
  out.reserve(moves.size() + moves.size() / 8);
  // S follows the source path before draping and W the path as written. Depths are interpolated
  // from S; taking W instead would add the surface height twice.
  Vec3 S{tp.homeX, tp.homeY, tp.homeZ}, W = S;
  for (const Move& m : moves) {
    if (m.kind == MoveKind::plunge) {
      Move p = newMove(MoveKind::plunge, m.x, m.y, drapedZ(*grid, offset, m.x, m.y, m.z), m.rate);
      p.dwell = m.dwell;
      out.push_back(p);
      S = moveEnd(m);
      W = moveEnd(p);
      continue;
    }
    if (m.kind == MoveKind::rapid) {
      out.push_back(m);
      S = W = moveEnd(m);
      continue;
    }
    // A laser cut may follow a rapid without a plunge. The rapid kept its own Z, so the head first
    // goes to the draped start, unless it is there within 1e-9.
    if (laser && (out.empty() || out.back().kind == MoveKind::rapid)) {
      const Vec3 down = drapePoint(S.x, S.y, S.z, *grid, offset);
      if (std::hypot(down.x - W.x, down.y - W.y, down.z - W.z) > 1e-9) {
        out.push_back(rapidTo(down.x, down.y, down.z));
        W = down;
      }
    }
    const double dx = m.x - S.x, dy = m.y - S.y, dz = m.z - S.z;
    // Split by length in XY: 2.5 mm with a step of 1 makes three pieces, and a purely vertical cut
    // stays one.
    const int64_t k = std::max<int64_t>(1, static_cast<int64_t>(std::ceil(std::hypot(dx, dy) / step)));
    for (int64_t j = 1; j <= k; ++j) {
      const double t = static_cast<double>(j) / static_cast<double>(k);
      // The last piece takes the move's own end, so rounding in t cannot shift it.
      const double x = j == k ? m.x : S.x + t * dx, y = j == k ? m.y : S.y + t * dy;
      Move f = newMove(MoveKind::feed, x, y, sampleGrid(*grid, x, y) - offset + S.z + dz * t, m.rate);
      f.power = m.power;
      // The dwell belongs to the end of the original cut; on every piece it would pause repeatedly
      // along the way.
      if (j == k) f.dwell = m.dwell;
      out.push_back(f);
    }
    S = moveEnd(m);
    W = moveEnd(out.back());
  }
  tp.moves = std::move(out);
  tp.projected = true;
  markMovesChanged(tp);
}

void shiftToolpathsZ(const CalcRequest& request, std::vector<Toolpath>& toolpaths) {
  const double dz = request.stockTopZ;
  if (dz == 0) return;
  for (Toolpath& tp : toolpaths) {
    // Safe and home heights move along with the cuts, keeping their distances: with a top at 18, a
    // cut at -3 goes to 15 and a safe Z of 5 to 23.
    for (Move& m : tp->moves) m.z += dz;
    tp->safeZ += dz;
    tp->homeZ += dz;
    markMovesChanged(*tp);
  }
}

}  // namespace mirsel
