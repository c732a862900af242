#include "toolpaths/carve3d.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/jsontree.h"
#include "geometry/boolean.h"
#include "geometry/offset.h"
#include "geometry/polyline.h"
#include "toolpaths/adaptiveclear.h"
#include "toolpaths/buildutil.h"
#include "toolpaths/carvelinks.h"
#include "toolpaths/clearing.h"
#include "toolpaths/progress.h"
#include "tools/cutter.h"

namespace mirsel {

namespace {

constexpr double kRapidRateCarve3d = 3000;

double perSecond(double mmPerMin) { return mmPerMin > 1 ? mmPerMin / 60 : 1.0 / 60; }

// The slice heights, top down, none below the lowest reachable tip height.
std::vector<double> sliceHeights(const MachiningModel& model, const HeightGrid& tip, const Tool& tool,
                                 const PassSettings& passes) {
  const double lowest = gridMinMax(tip).first;
  // A surface without one height leaves no slice to cut.
  if (!std::isfinite(lowest)) return {};
  const double floor = std::isnan(model.bottom) ? lowest : std::max(model.bottom, lowest);
  std::vector<double> out;
  for (double d : passDepths(0, model.top - floor, tool->passDepth, passes)) {
    double z = model.top - d;
    if (z < floor + 1e-4) z = floor + 1e-4;
    out.push_back(z);
  }
  return out;
}

// The tip surface with one more cell on every side repeating its edge. Contours trace cell centres,
// so on the surface itself the half cell along the grid's edge would never count as blocked and a
// slice could cut through the model there; the border carries the edge heights out past the edge,
// as sampling the surface does.
HeightGrid paddedSurface(const HeightGrid& tip) {
  HeightGrid out;
  if (tip.w <= 0 || tip.h <= 0) return tip;
  out.w = tip.w + 2;
  out.h = tip.h + 2;
  out.ox = tip.ox - tip.cell;
  out.oy = tip.oy - tip.cell;
  out.cell = tip.cell;
  out.data.resize(static_cast<size_t>(out.w) * static_cast<size_t>(out.h));
  for (int32_t y = 0; y < out.h; ++y) {
    const int32_t sy = std::clamp(y - 1, 0, tip.h - 1);
    for (int32_t x = 0; x < out.w; ++x) {
      const int32_t sx = std::clamp(x - 1, 0, tip.w - 1);
      out.data[static_cast<size_t>(y) * static_cast<size_t>(out.w) + static_cast<size_t>(x)] =
          tip.data[static_cast<size_t>(sy) * static_cast<size_t>(tip.w) + static_cast<size_t>(sx)];
    }
  }
  return out;
}

void retractAbove(ToolpathData& tp) {
  if (tp.moves.empty()) return;
  const Vec3 p = lastPosition(tp);
  if (p.z >= tp.safeZ) return;
  rapidMove(tp, p.x, p.y, tp.safeZ);
}

}  // namespace

Toolpath rough3dOp(const MachiningModel& model, const Tool& tool, const Rough3dParams& params,
                   const Polygons& boundary, const OpSetup& setup, const std::string& name) {
  Toolpath tp = newOpToolpath(name, "3D Roughing", tool, setup);
  if (boundary.empty()) return tp;
  requireToolStepover(tool);
  tp->clearedRegion = boundary;  // the region inside which links may stay down
  HeightGridPtr tip = toolTipSurface(model, *tool, params.allowance, 0, 0.35);
  const std::vector<double> slices = sliceHeights(model, *tip, tool, params.passes);

  AdaptiveSettings none;
  AdaptiveSettings adaptive = none;
  if (params.strategy == stAdaptive) adaptive = newAdaptiveSettings(params.adaptive.lift, params.adaptive.helixAngle, setup, {});
  const bool raster = params.strategy == stRaster;
  const HeightGrid padded = paddedSurface(*tip);
  for (size_t i = 0; i < slices.size(); ++i) {
    checkOpStopIn(0.35, 1, double(i) / double(slices.size()));
    const double z = slices[i];
    const Polygons blocked = gridContours(padded, z, setup.tolerance);
    const Polygons region = blocked.empty() ? boundary : differencePolygons(boundary, blocked);
    if (region.empty()) continue;
    const double entryZ = i == 0 ? model.top + 0.5 : slices[i - 1];
    clearRegion(*tp, region, params.strategy, tool->stepover, raster ? params.rasterAngle : 0,
                params.direction, raster ? params.profilePass : ProfilePassOrder::last, z, setup.safeZ,
                setup.tolerance, params.ramp, entryZ, params.strategy == stAdaptive ? adaptive : none);
    if (!setup.pathOpt.stayDown) retractAbove(*tp);
  }
  // Adaptive clearing planned for the material that remains and found none.
  if (tp->moves.empty() && tp->restMachining) tp->restEmptied = true;
  retractAbove(*tp);
  estimateToolpathTime(*tp, kRapidRateCarve3d);
  return tp;
}

std::vector<Vec3> drapeLine(const HeightGrid& grid, const Polyline& points, double spacing, double offset,
                            double low, double high) {
  std::vector<Vec3> out;
  if (grid.w <= 0 || grid.h <= 0) return out;
  for (Vec2 p : densify(points, spacing, false)) {
    const double z = sampleGrid(grid, p.x, p.y) + offset;
    out.push_back({p.x, p.y, std::clamp(z, low, high)});
  }
  return out;
}

TipProbe newTipProbe(const HeightGrid& grid, const ToolData& tool) {
  TipProbe p;
  p.grid = &grid;
  p.tool = &tool;
  p.radius = std::max(toolRadius(tool), 0.0);
  p.highest = gridMinMax(grid).second;
  // A form tool's profile is drawn by the user and may dip; every other cutter only rises outward.
  p.risesOutward = tool.kind != ToolKind::formTool;
  return p;
}

double lowestTipAt(const TipProbe& probe, double x, double y) {
  const HeightGrid& g = *probe.grid;
  double best = -std::numeric_limits<double>::infinity();
  if (g.w <= 0 || g.h <= 0 || !(g.cell > 0) || !std::isfinite(x) || !std::isfinite(y)) return best;
  // Cell centres in cell units, and the cutter's reach in cells.
  const double fx = (x - g.ox) / g.cell - 0.5, fy = (y - g.oy) / g.cell - 0.5;
  const double reach = probe.radius / g.cell + 1e-9;
  const double rowLow = std::max(std::ceil(fy - reach), 0.0), rowHigh = std::min(std::floor(fy + reach), g.h - 1.0);
  if (rowLow > rowHigh) return best;
  // Rows nearest first: the heights found there let the cutter's rise skip most cells further out,
  // where even the highest cell would stay under what was found.
  const double nearest = std::clamp(std::round(fy), rowLow, rowHigh);
  const double rows = rowHigh - rowLow + 1;
  for (double k = 0; k < 2 * rows + 1; ++k) {
    const double row = nearest + (std::fmod(k, 2.0) == 0 ? k / 2 : -(k + 1) / 2);
    if (row < rowLow || row > rowHigh) continue;
    const double dy = row - fy;
    const double rowRise = probe.risesOutward ? toolHeightAt(*probe.tool, std::fabs(dy) * g.cell) : -1e300;
    if (probe.highest - rowRise <= best) continue;
    const double half = std::sqrt(std::max(reach * reach - dy * dy, 0.0));
    const double colLow = std::max(std::ceil(fx - half), 0.0), colHigh = std::min(std::floor(fx + half), g.w - 1.0);
    const size_t base = static_cast<size_t>(row) * static_cast<size_t>(g.w);
    for (double col = colLow; col <= colHigh; ++col) {
      const double m = double(g.data[base + static_cast<size_t>(col)]);
      if (m - rowRise <= best) continue;
      const double h = toolHeightAt(*probe.tool, std::hypot(col - fx, dy) * g.cell);
      if (std::isfinite(h)) best = std::max(best, m - h);
    }
  }
  return best;
}

namespace {

constexpr int kDrapeDepth = 5;  // a draped step is split into at most 32 to find a cliff

struct DrapeRun {
  const TipProbe& probe;
  double offset, low, high, slack;
  std::vector<Vec3>& out;

  double heightAt(double x, double y) const {
    const double t = lowestTipAt(probe, x, y);
    return std::clamp(std::isfinite(t) ? t + offset : low, low, high);
  }
  Vec3 between(const Vec3& a, const Vec3& b, double t) const {
    const double x = a.x + (b.x - a.x) * t, y = a.y + (b.y - a.y) * t;
    return {x, y, heightAt(x, y)};
  }
  // Appends the way from a (already out) to b.
  void step(const Vec3& a, const Vec3& b, int depth) {
    const Vec3 m = between(a, b, 0.5);
    // A surface that keeps to the straight move at its middle and never rises over it at its
    // quarters keeps to it throughout, to within the slack (a bend of the surface may pass the
    // middle on the move and bulge over it beside the middle); one that does not is a bend (split
    // again) or, at the finest step, a cliff.
    bool follows = std::fabs(m.z - 0.5 * (a.z + b.z)) <= slack;
    for (double t : {0.25, 0.75}) {
      if (!follows) break;
      follows = between(a, b, t).z <= a.z + (b.z - a.z) * t + slack;
    }
    if (follows) {
      out.push_back(b);
      return;
    }
    if (depth < kDrapeDepth) {
      step(a, m, depth + 1);
      step(m, b, depth + 1);
      return;
    }
    // Across a cliff the move goes at its top: up where it starts, down where it ends.
    const double top = std::max({a.z, b.z, m.z});
    if (a.z < top) out.push_back({a.x, a.y, top});
    if (b.z < top) out.push_back({b.x, b.y, top});
    out.push_back(b);
  }
};

}  // namespace

std::vector<Vec3> drapeOnSurface(const TipProbe& probe, const Polyline& points, double spacing, double offset,
                                 double low, double high, double tolerance) {
  std::vector<Vec3> out;
  if (!probe.grid || !probe.tool || probe.grid->w <= 0 || probe.grid->h <= 0) return out;
  DrapeRun run{probe, offset, low, high, 0.25 * std::max(tolerance, 1e-4), out};
  bool first = true;
  Vec3 last{};
  for (Vec2 p : densify(points, spacing, false)) {
    const Vec3 here{p.x, p.y, run.heightAt(p.x, p.y)};
    if (first)
      out.push_back(here);
    else
      run.step(last, here, 0);
    first = false;
    last = here;
  }
  return out;
}

std::vector<Vec3> simplifyAboveSurface(const std::vector<Vec3>& points, double above) {
  if (points.size() <= 2) return points;
  std::vector<char> keep(points.size(), 0);
  keep.front() = keep.back() = 1;
  std::vector<std::pair<size_t, size_t>> spans{{0, points.size() - 1}};
  while (!spans.empty()) {
    const auto [i, j] = spans.back();
    spans.pop_back();
    if (j <= i + 1) continue;
    const Vec3 &a = points[i], &b = points[j];
    const double dx = b.x - a.x, dy = b.y - a.y, len = std::hypot(dx, dy);
    size_t worstAt = i + 1;
    double worst = 0;
    for (size_t k = i + 1; k < j; ++k) {
      const Vec3& p = points[k];
      double bad;
      if (len < 1e-9) {
        bad = 1;  // a vertical move keeps what lies on its way
      } else {
        const double along = ((p.x - a.x) * dx + (p.y - a.y) * dy) / len;
        const double aside = std::fabs((p.x - a.x) * dy - (p.y - a.y) * dx) / len;
        const double t = std::clamp(along / len, 0.0, 1.0);
        const double chordZ = a.z + (b.z - a.z) * t;
        // Off the move in the plane, outside its ends, under the point, or too far over it.
        bad = std::max({aside - 1e-6, -along - 1e-9, along - len - 1e-9, p.z - chordZ - 1e-9, chordZ - p.z - above});
      }
      if (bad > worst) {
        worst = bad;
        worstAt = k;
      }
    }
    if (worst > 0) {
      keep[worstAt] = 1;
      spans.push_back({i, worstAt});
      spans.push_back({worstAt, j});
    }
  }
  std::vector<Vec3> out;
  for (size_t k = 0; k < points.size(); ++k)
    if (keep[k]) out.push_back(points[k]);
  return out;
}

bool drapeBeatsLift(const std::vector<Vec3>& link, double startZ, const FinishCtx& ctx) {
  double D = 0;
  Vec3 at{ctx.lastX, ctx.lastY, ctx.lastZ};
  for (const Vec3& p : link) {
    D += length(p - at);
    at = p;
  }
  const double lift = std::max(ctx.top + ctx.setup.pathOpt.gap - startZ, 0.0);
  return !(lift / ctx.plungePerSec + 1 < D / ctx.feedPerSec);
}

namespace {

// Draped on the tool's own surface when the run has one; on the tip grid otherwise.
std::vector<Vec3> drapeFinish(const Polyline& points, const FinishCtx& ctx) {
  if (ctx.probe.grid && ctx.probe.tool)
    return drapeOnSurface(ctx.probe, points, ctx.spacing, ctx.params.allowance, ctx.bottom, ctx.top,
                          ctx.setup.tolerance);
  return drapeLine(*ctx.tip, points, ctx.spacing, ctx.params.allowance, ctx.bottom, ctx.top);
}

}  // namespace

void appendFinishPass(const std::vector<Vec3>& pass, FinishCtx& ctx) {
  if (pass.empty()) return;
  ToolpathData& tp = *ctx.toolpath;
  // Never under the draped points: a move that cut a corner off the surface would gouge the model.
  const std::vector<Vec3> pts = simplifyAboveSurface(pass, 0.005);
  const Vec3 s = pts[0];
  bool linked = false;
  if (ctx.lastZ < ctx.setup.safeZ - 1e-9) {
    const bool near = std::hypot(s.x - ctx.lastX, s.y - ctx.lastY) <= 2.5 * ctx.stepover;
    if ((near || ctx.setup.pathOpt.stayDown) &&
        segmentInsideRegion(ctx.linkRegion, ctx.lastX, ctx.lastY, s.x, s.y)) {
      const std::vector<Vec3> link = drapeFinish({{ctx.lastX, ctx.lastY}, {s.x, s.y}}, ctx);
      if (!link.empty() && (near || drapeBeatsLift(link, s.z, ctx))) {
        // The link's first point is where the tool stands.
        for (size_t k = 1; k < link.size(); ++k) feedMove(tp, link[k].x, link[k].y, link[k].z, 0);
        linked = true;
      }
    }
  }
  if (!linked) {
    rapidAtSafe(tp, s.x, s.y);
    plungeMove(tp, s.x, s.y, s.z, 0);
  }
  for (size_t k = 1; k < pts.size(); ++k) feedMove(tp, pts[k].x, pts[k].y, pts[k].z, 0);
  const Vec3 last = lastPosition(tp);
  ctx.lastX = last.x;
  ctx.lastY = last.y;
  ctx.lastZ = last.z;
}

namespace {

size_t nearestVertex(const Polyline& ring, double x, double y) {
  size_t best = 0;
  double bestD = std::numeric_limits<double>::infinity();
  for (size_t k = 0; k < ring.size(); ++k) {
    const double d = distSq(ring[k], {x, y});
    if (d < bestD) {
      bestD = d;
      best = k;
    }
  }
  return best;
}

void finishOffset(const Polygons& boundary, FinishCtx& ctx) {
  const std::vector<Polygons> levels = offsetLevels(boundary, ctx.stepover, ctx.setup.tolerance, 10000);
  const size_t n = levels.size();
  for (size_t k = 0; k < n; ++k) {
    checkOpStopIn(0.4, 0.99, double(k) / double(n));
    const Polygons& level = levels[n - 1 - k];
    std::vector<Vec2> firsts;
    for (const Polyline& ring : level) firsts.push_back(ring.empty() ? Vec2{0, 0} : ring[0]);
    for (int32_t r : nearestNeighbourOrder(firsts, {ctx.lastX, ctx.lastY})) {
      Polyline ring = level[static_cast<size_t>(r)];
      if (ring.empty()) continue;
      if (ctx.params.direction == CutDirection::conventional) std::reverse(ring.begin(), ring.end());
      const size_t R = nearestVertex(ring, ctx.lastX, ctx.lastY);
      Polyline pass(ring.begin() + std::ptrdiff_t(R), ring.end());
      pass.insert(pass.end(), ring.begin(), ring.begin() + std::ptrdiff_t(R) + 1);
      appendFinishPass(drapeFinish(pass, ctx), ctx);
    }
  }
}

void finishRaster(const Polygons& boundary, FinishCtx& ctx) {
  const std::vector<std::vector<Segment>> lines = rasterLines(boundary, ctx.stepover, ctx.params.rasterAngle);
  bool forward = true;
  const size_t M = lines.size();
  for (size_t m = 0; m < M; ++m) {
    checkOpStopIn(0.4, 1, double(m) / double(M));
    std::vector<Segment> segs = lines[m];
    if (!forward) std::reverse(segs.begin(), segs.end());
    for (const Segment& sg : segs) {
      const Polyline pass = forward ? Polyline{sg.a, sg.b} : Polyline{sg.b, sg.a};
      appendFinishPass(drapeFinish(pass, ctx), ctx);
    }
    forward = !forward;
  }
}

}  // namespace

Toolpath finish3dOp(const MachiningModel& model, const Tool& tool, const Finish3dParams& params,
                    const Polygons& boundary, const OpSetup& setup, const std::string& name) {
  Toolpath tp = newOpToolpath(name, "3D Finishing", tool, setup);
  if (boundary.empty()) return tp;
  requireToolStepover(tool);
  FinishCtx ctx;
  ctx.tip = toolTipSurface(model, *tool, 0, 0, 0.4);
  ctx.probe = newTipProbe(*model.grid, *tool);
  const double cell = model.grid->cell;
  ctx.stepover = tool->stepover;
  ctx.setup = setup;
  ctx.params = params;
  ctx.spacing = std::max(0.75 * cell, 0.05);
  ctx.bottom = model.bottom;
  ctx.top = model.top;
  const Vec3 home = lastPosition(*tp);
  ctx.lastX = home.x;
  ctx.lastY = home.y;
  ctx.lastZ = home.z;
  ctx.linkRegion = offsetPolygons(boundary, std::max(cell * 0.5, 2 * setup.tolerance), setup.tolerance, JoinKind::round);
  ctx.feedPerSec = perSecond(feedRateMmPerMin(*tool));
  ctx.plungePerSec = perSecond(plungeRateMmPerMin(*tool));
  ctx.toolpath = tp.get();
  if (params.strategy == FinishStrategy::offset)
    finishOffset(boundary, ctx);
  else
    finishRaster(boundary, ctx);
  retractAbove(*tp);
  estimateToolpathTime(*tp, kRapidRateCarve3d);
  return tp;
}

}  // namespace mirsel
