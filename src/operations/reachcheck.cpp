/*
 * Finds where a tool's shank would run into standing stock by replaying the toolpath on a height
 * grid. reachCheck lets cutsBeyondReach rule out shallow toolpaths, then splits the moves into
 * straight pieces and, for each cutting piece, probes rings of points around the tool before
 * carving it. The probe and the cut simulation share one grid, so a carve changes what later
 * probes read and the pieces must run in toolpath order. reachWarningText simulates nothing and
 * works from the summary stored on the toolpath.
 */
#include "operations/reachcheck.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "operations/cutsim.h"
#include "toolpaths/progress.h"
#include "tools/cutter.h"

namespace mirsel {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kMaxSamplesReachcheck = 16777216;
constexpr size_t kStopEvery = 4096;

// A flat grid at top over the area the toolpath moves in, with room for the shank around it.
// Points that are damaged (not finite or absurdly far) take no part in the bounds.
HeightGridPtr flatGridFor(const ToolpathData& tp, double r, double S, double top) {
  Bounds b;
  auto add = [&b](double x, double y, double z) {
    if (usablePoint(x, y, z)) extend(b, {x, y});
  };
  add(tp.homeX, tp.homeY, tp.homeZ);
  for (const Move& m : tp.moves) add(m.x, m.y, m.z);
  if (isEmpty(b)) return nullptr;
  // std::max returns its first argument when that is NaN, so a NaN S is replaced by r before the
  // margin is taken.
  double g = 2 * std::max(std::isnan(S) ? r : S, r) + 1;
  // Starts at a quarter of the radius and is coarsened while the area needs too many cells: 1200
  // by 1200 at 0.5 is 5.76 million, so c becomes 0.75 and 2.56 million remain.
  double c = std::clamp(0.25 * r, 0.1, 0.5);
  double W = b.maxX - b.minX + 2 * g, H = b.maxY - b.minY + 2 * g;
  if (!std::isfinite(W) || !std::isfinite(H)) return nullptr;
  while ((W / c) * (H / c) > 4000000) c *= 1.5;
  // A very long and thin area can still ask for many cells along its length.
  while ((std::ceil(W / c) + 1) * (std::ceil(H / c) + 1) > 16000000) c *= 1.5;
  auto cols = static_cast<int32_t>(std::ceil(W / c) + 1), rows = static_cast<int32_t>(std::ceil(H / c) + 1);
  return newHeightGrid(cols, rows, b.minX - g, b.minY - g, c, static_cast<float>(top));
}

// The first ring stands s outside the cutter; a wider shank adds one to six evenly spaced rings
// ending at S. With r 3, S 6, s 0.75 and cell 0.5, the gap of 2.25 takes five: 3.75, then 4.2,
// 4.65, 5.1, 5.55 and 6.
std::vector<double> ringRadii(double r, double S, double s, double cell) {
  std::vector<double> radii{r + s};
  if (S > r + s) {
    double D = S - r - s;
    double n = std::clamp(std::ceil(D / std::max(cell, 0.1)), 1.0, 6.0);
    for (int j = 1; j <= static_cast<int>(n); ++j) radii.push_back(r + s + D * j / n);
  }
  return radii;
}

struct Probe {
  RestStock stock;
  std::vector<double> radii;
  double reach = 0;
};

// Tests the tool positions along one piece; true samples add to the count, the largest excess is kept.
void probePiece(const Probe& pr, Vec3 p, Vec3 e, double q, ReachSummary& sum) {
  double len = length(e - p);
  double n = std::max(1.0, std::ceil(len / q));
  if (!(n <= kMaxSamplesReachcheck)) return;
  double top = pr.stock.top;
  auto count = static_cast<int64_t>(n);
  for (int64_t j = 0; j <= count; ++j) {
    Vec3 tip = p + (e - p) * (static_cast<double>(j) / n);
    // The height of the shank's lower end. With top 0, reach 20 and the tip at -21 it is -1, so
    // stock still standing at 0 beside it gives an excess of 1.
    double bottom = tip.z + pr.reach;
    if (!(bottom < top - 0.05)) continue;
    bool rubbed = false;
    for (double rho : pr.radii)
      for (int k = 0; k < 16; ++k) {
        double a = k * kPi / 8;
        double h = stockHeightAt(pr.stock, tip.x + rho * std::cos(a), tip.y + rho * std::sin(a));
        if (!(h > bottom + 0.05)) continue;
        rubbed = true;
        if (h - bottom > sum.excess) {
          sum.excess = h - bottom;
          sum.values = {tip.x, tip.y, tip.z};
        }
      }
    // A sample counts once however many ring points touch, and the count stops at the int32
    // maximum instead of overflowing.
    if (rubbed && sum.hit < std::numeric_limits<int32_t>::max()) ++sum.hit;
  }
}

}  // namespace

bool cutsBeyondReach(const ToolpathData& tp, double top) {
  if (!tp.tool || isLaserToolpath(tp) || !shankLimitsReach(*tp.tool)) return false;
  double limit = top - toolReach(*tp.tool) - 0.05;
  for (const Move& m : tp.moves)
    if (m.kind != MoveKind::rapid && m.z < limit) return true;
  return false;
}

ReachSummary reachCheck(const ToolpathData& tp, const HeightGrid* surface, double top, const Bounds& stockRect) {
  ReachSummary sum;
  if (!cutsBeyondReach(tp, top)) return sum;
  const ToolData& tool = *tp.tool;
  double r = toolRadius(tool), S = shankRadius(tool), reach = toolReach(tool);

  // The simulation carves into this grid, so a given surface is copied and stays as the caller
  // left it.
  HeightGridPtr grid;
  if (surface && gridHasCells(*surface))
    grid = copyHeightGrid(*surface);
  else
    grid = flatGridFor(tp, r, S, top);
  if (!grid) return sum;
  double cell = grid->cell;
  double s = std::max(1.5 * cell, 0.05);

  Probe pr;
  pr.stock.minX = stockRect.minX;
  pr.stock.minY = stockRect.minY;
  pr.stock.maxX = stockRect.maxX;
  pr.stock.maxY = stockRect.maxY;
  pr.stock.top = top;
  pr.stock.surface = grid;
  pr.radii = ringRadii(r, S, s, cell);
  pr.reach = reach;
  sum.rubs = (r + s) > S ? 1 : 0;

  CutSim sim = newCutSim(grid, toolProfileSamples(tool, 0.005), 0.005);
  double q = std::max(std::min(r, 1.0), cell);
  double tol = std::min(0.25 * q, 0.05);
  if (std::isnan(tol)) tol = 0.05;
  std::vector<Move> pieces = linearMoves(tp, tol);

  Vec3 p{tp.homeX, tp.homeY, tp.homeZ};
  for (size_t k = 0; k < pieces.size(); ++k) {
    const Move& m = pieces[k];
    Vec3 e{m.x, m.y, m.z};
    if (m.kind != MoveKind::rapid && usablePoint(p.x, p.y, p.z) && usablePoint(e.x, e.y, e.z)) {
      // Probing comes before carving so that the rings see the stock as earlier pieces left it,
      // including material this piece is about to cut.
      if (top - 0.05 > std::min(p.z, e.z) + reach) probePiece(pr, p, e, q, sum);
      carveSegment(sim, p.x, p.y, p.z, e.x, e.y, e.z);
    }
    if ((k + 1) % kStopEvery == 0) testOpStop();
    // Rapids are neither probed nor carved, but they still move the start of the next piece.
    p = e;
  }
  return sum;
}

std::string reachWarningText(const ToolpathData& tp, const std::function<std::string(double)>& formatLength) {
  const ReachSummary& sum = tp.shankCheck;
  if (sum.hit == 0 || !tp.tool) return "";
  const ToolData& tool = *tp.tool;
  std::string s = "The " + formatLength(2 * shankRadius(tool));
  s += std::string(" shank ") + (sum.rubs ? "rubs" : "hits");
  s += " the material: the tool reaches only " + formatLength(toolReach(tool));
  s += " below its shank (flute length";
  if (tool.neckLength > 0) s += " and neck";
  s += ") and this toolpath cuts up to ";
  s += formatLength(sum.excess) +
       " deeper than that next to standing material. Clear the material around it first (a wider cut with a "
       "larger tool), cut shallower, or use a tool with longer flutes or a relieved neck.";
  return s;
}

}  // namespace mirsel
