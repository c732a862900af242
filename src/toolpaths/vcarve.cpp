/*
 * Turns closed outlines into carving moves in phases that hand their results on through one
 * VCarveRun. The depth limit comes first, then the centre-line chains with the pass count, then
 * the data for links and for the flat floor; later phases read what earlier ones wrote, so
 * vcarveOp must keep their order. Each pass cuts strokes out of the chains and appends them to the
 * V-bit's toolpath. Between passes the parts too wide for the level are cleared, and after the
 * last strokes the floor is outlined and cleared, with a toolpath of its own for a clearance tool
 * that fits.
 */
#include "toolpaths/vcarve.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/errors.h"
#include "geometry/boolean.h"
#include "geometry/medial.h"
#include "geometry/offset.h"
#include "geometry/polyline.h"
#include "geometry/segmentgrid.h"
#include "geometry/simplify.h"
#include "toolpaths/buildutil.h"
#include "toolpaths/carvelinks.h"
#include "toolpaths/clearing.h"
#include "toolpaths/progress.h"
#include "tools/cutter.h"

namespace mirsel {

namespace {

constexpr double kRapidRateVcarve = 3000;
// Finite rather than infinity, so that it can be reduced and multiplied. setUpFloor takes 1e8 and
// more as no limit, which still holds after setUpLimits has subtracted a start depth.
constexpr double kNoLimit = 1e9;

using Stroke = std::vector<Vec3>;

// The values of one V-Carve calculation shared by its phases.
struct VCarveRun {
  // This pointer and the next refer to arguments of vcarveOp, so a run must not outlive that call.
  const VCarveParams* params = nullptr;
  const OpSetup* setup = nullptr;
  Tool tool;
  double tol = 0.01;
  double tipR = 0;
  double halfAngle = 0;
  double t = 0;  // tan of the half angle
  double topZ = 0;
  Polygons region;
  double L = kNoLimit;  // depth limit below the start depth
  double D = 0;         // carving depth
  int32_t N = 1;        // passes
  // Largest distance from an axis node to the outline; it decides the carving depth and whether a
  // floor is needed.
  double maxR = 0;
  std::vector<MedialChain> chains;
  CarveLinkCtx link;
  bool flat = false;
  Polygons floor;
  Polygons centres;  // of the clearance tool
  // What the clearance tool covers, drawn in by twice the tolerance. It stays empty without such a
  // tool or where the tool does not fit.
  Polygons swept;
  double clearanceR = 0;
};

RampSettings noRamp() {
  RampSettings r;
  r.kind = RampKind::rkNone;
  return r;
}

// A stepover that is not a number would make the floor clearing endless, one of 0 on a clearance
// tool would clear nothing: refused before any work.
void checkTools(const Tool& tool, const VCarveParams& params) {
  if (!tool) throw ValueError("The operation has no tool.");
  // A V-bit stepover of 0 passes, because clearFloor raises it to at least 0.1; the clearance
  // tool's value is used as it is and so must be above 0.
  if (std::isnan(tool->stepover))
    throw ValueError("The tool's stepover must be a number: set it in the tool's settings.");
  if (params.clearanceTool && !usableStepover(params.clearanceTool->stepover))
    throw ValueError("The clearance tool's stepover must be a number above 0: set it in the tool's settings.");
}

// Inverts the cone: with tipR 0.1 and t 1, a radius of 2.1 gives depth 2. A radius within the flat
// tip, or a tool without a cone, gives 0.
double depthForRadius(const VCarveRun& run, double r) {
  return r > run.tipR && run.halfAngle > 1e-6 ? (r - run.tipR) / run.t : 0;
}

// Takes the smaller of the depth where the cone reaches full width and the flat depth. With R
// 6.35, tipR 0 and t 1 the first is 6.35, so a flat depth of 4 wins and one of 8 does not.
void setUpLimits(VCarveRun& run) {
  const ToolData& tool = *run.tool;
  const VCarveParams& p = *run.params;
  const double R = toolRadius(tool);
  double fw = R > run.tipR && run.t > 1e-9 ? (R - run.tipR) / run.t : kNoLimit;
  const double flatLimit = p.useFlatDepth && p.flatDepth > 0 ? p.flatDepth : kNoLimit;
  // Full width is counted from the material surface here, so the start depth uses up part of it.
  // The 0.01 keeps the limit above 0 when the start depth takes it all.
  if (p.fromSurface) fw = std::max(fw - p.startDepth, 0.01);
  run.L = std::min(fw, flatLimit);
}

// A centre-line edge can run far between two nodes, as where a bar meets a stem: the axis there is
// the bisector of two inner corners, and the radius along it is not linear. Points every sampling
// step with their own distance to the outline keep the cone off the walls in between.
std::vector<MedialChain> refineChains(const std::vector<MedialChain>& chains, const Polygons& region, double maxR,
                                      double step) {
  // Interpolated radii never exceed the larger end radius, so a grid made for maxR plus one step
  // covers the distances asked for below.
  const SegmentGrid grid = newSegmentGrid(region, maxR + step);
  std::vector<MedialChain> out;
  out.reserve(chains.size());
  for (const MedialChain& chain : chains) {
    MedialChain fine;
    for (size_t k = 0; k < chain.size(); ++k) {
      if (k > 0) {
        const MedialNode& a = chain[k - 1];
        const MedialNode& b = chain[k];
        const double len = std::hypot(b.x - a.x, b.y - a.y);
        const double pieces = std::ceil(len / step);
        // A length of 1 at step 0.3 gives 4 pieces and so 3 new points. The upper bound keeps the
        // conversion to an integer in range, and such an edge stays undivided.
        const int64_t n = pieces > 1 && pieces < 1e7 ? static_cast<int64_t>(pieces) : 1;
        for (int64_t i = 1; i < n; ++i) {
          const double f = static_cast<double>(i) / static_cast<double>(n);
          MedialNode m{a.x + f * (b.x - a.x), a.y + f * (b.y - a.y), a.r + f * (b.r - a.r)};
          // Only lowers the interpolated radius: too large a radius would sink the cone into a
          // wall.
          m.r = std::min(m.r, nearestDistance(grid, m.x, m.y, m.r + step));
          fine.push_back(m);
        }
      }
      fine.push_back(chain[k]);
    }
    out.push_back(std::move(fine));
  }
  return out;
}

void buildAxis(VCarveRun& run, double step) {
  MedialGraph graph = medialAxis(run.region, step, 12, 3);
  checkOpStop(0.5);
  run.chains = medialChains(graph);
  run.maxR = 0;
  for (const MedialNode& n : graph.nodes) run.maxR = std::max(run.maxR, n.r);
  run.chains = refineChains(run.chains, run.region, run.maxR, step);
  const double needed = depthForRadius(run, run.maxR);
  run.D = std::min(needed, run.L);
  // A tool without a pass depth carves in one pass.
  const double pd = run.tool->passDepth > 0 ? run.tool->passDepth : run.D;
  // The small subtraction stops rounding from adding a pass: D 6 at pass depth 3 stays at 2, while
  // D 7 gives 3. When kMaxPasses caps the count, the steps become deeper than the pass depth.
  const double n = std::ceil(run.D / std::max(pd, 1e-6) - 1e-9);
  run.N = n >= 1 ? static_cast<int32_t>(std::min<double>(n, kMaxPasses)) : 1;
}

void setUpLinks(VCarveRun& run, double step) {
  CarveLinkCtx& c = run.link;
  c.tool = run.tool;
  c.setup = *run.setup;
  c.tolerance = run.tol;
  c.tipRadius = run.tipR;
  c.tanHalfAngle = run.t;
  c.sampling = step;
  c.carveTop = run.topZ;
  c.plungeRate = std::max(plungeRateMmPerMin(*run.tool), 1.0);
  c.feedRate = std::max(feedRateMmPerMin(*run.tool), 1.0);
  // The walls are needed only for links between strokes that stay down. The modulo adds the
  // segment from a ring's last point back to its first.
  if (run.setup->pathOpt.stayDown)
    for (const Polyline& ring : run.region)
      for (size_t i = 0; i < ring.size(); ++i) c.walls.push_back({ring[i], ring[(i + 1) % ring.size()]});
}

void setUpFloor(VCarveRun& run) {
  // Half the width the cone opens at the depth limit. With t 1, L 4 and tipR 0 it is 4, so a
  // region with maxR 6 gets a floor, which is the region drawn in by 4.
  const double hw = run.t * run.L + run.tipR;
  run.flat = hw + 1e-9 < run.maxR && run.L < 1e8;
  if (!run.flat) return;
  run.floor = offsetPolygons(run.region, -hw, run.tol, JoinKind::round);
  const Tool& big = run.params->clearanceTool;
  if (!big) return;
  run.clearanceR = toolRadius(*big);
  run.centres = offsetPolygons(run.floor, -run.clearanceR, run.tol, JoinKind::round);
  // Slightly smaller than the real cut, so that the V-bit's clearing overlaps it instead of
  // leaving a thin rim.
  if (!run.centres.empty()) run.swept = offsetPolygons(run.centres, run.clearanceR - 2 * run.tol, run.tol, JoinKind::round);
}

// The carving strokes of one pass: the chains at their depths, cut where they leave the width the
// tool reaches at this level and started again where they come back.
std::vector<Stroke> passStrokes(const VCarveRun& run, double level) {
  // A tool without a cone runs every axis point at the start depth: no point lies beyond its reach.
  const double a = run.halfAngle > 1e-6 ? run.t * level + run.tipR : std::numeric_limits<double>::infinity();
  const double threshold = a + 1e-9;
  const double zLevel = run.topZ - level;
  std::vector<Stroke> out;
  for (const MedialChain& chain : run.chains) {
    Stroke cur;
    for (size_t k = 0; k < chain.size(); ++k) {
      const MedialNode& p = chain[k];
      const bool beyond = p.r > threshold;
      if (k > 0 && beyond != (chain[k - 1].r > threshold)) {
        const MedialNode& q = chain[k - 1];
        // The two radii lie on opposite sides of the threshold, so the divisor is not 0. With a 3
        // and radii 2 and 4, f is 0.5 and the stroke ends or begins halfway, at this level's
        // height.
        const double f = (a - q.r) / (p.r - q.r);
        const Vec3 c{q.x + f * (p.x - q.x), q.y + f * (p.y - q.y), zLevel};
        if (beyond) {
          cur.push_back(c);
          if (cur.size() >= 2) out.push_back(std::move(cur));
          // A moved-from vector has no specified content, so it is emptied before the chain goes
          // on.
          cur.clear();
          continue;
        }
        cur.assign(1, c);
      } else if (beyond) {
        continue;
      }
      // Points keep their own depth where the outline is near; the level is only the lower bound.
      cur.push_back({p.x, p.y, run.topZ - std::min(depthForRadius(run, p.r), level)});
    }
    if (cur.size() >= 2) out.push_back(std::move(cur));
  }
  return out;
}

// Index of the stroke whose start or end is nearest p, and whether its end won.
std::pair<size_t, bool> nearestStroke(const std::vector<Stroke>& strokes, const std::vector<uint8_t>& done, Vec3 p) {
  // The size serves as "none found yet" and is returned when every stroke is done.
  size_t best = strokes.size();
  bool reversed = false;
  double bestD = 0;
  for (size_t i = 0; i < strokes.size(); ++i) {
    // Must come before front() and back(): cutStrokes has moved the points out of finished
    // strokes, which are now empty.
    if (done[i]) continue;
    const Vec3 s = strokes[i].front(), e = strokes[i].back();
    const double ds = (s.x - p.x) * (s.x - p.x) + (s.y - p.y) * (s.y - p.y);
    const double de = (e.x - p.x) * (e.x - p.x) + (e.y - p.y) * (e.y - p.y);
    if (best == strokes.size() || ds < bestD) {
      best = i;
      bestD = ds;
      reversed = false;
    }
    if (de < ds && de < bestD) {
      best = i;
      bestD = de;
      reversed = true;
    }
  }
  return {best, reversed};
}

// Goes greedily to the nearest free stroke end, turning the stroke round when its far end is
// closer. Strokes must hold at least one point; passStrokes delivers two or more.
void cutStrokes(VCarveRun& run, ToolpathData& tp, std::vector<Stroke> strokes, double level) {
  const bool stayDown = run.setup->pathOpt.stayDown;
  std::vector<uint8_t> done(strokes.size(), 0);
  Vec3 P = lastPosition(tp);
  for (size_t count = 0; count < strokes.size(); ++count) {
    auto [i, reversed] = nearestStroke(strokes, done, P);
    if (i == strokes.size()) break;
    done[i] = 1;
    Stroke s = std::move(strokes[i]);
    if (reversed) std::reverse(s.begin(), s.end());
    s = simplifyPolyline3(s, 0.005);
    const Vec3 F = s.front();
    P = lastPosition(tp);
    // Staying down makes sense only while the tool is below the safe height, so the first stroke
    // from a retracted tool takes the ordinary approach.
    bool down = stayDown && !tp.moves.empty() && tp.safeZ - P.z > 1e-9;
    if (down) {
      const double h = carveLinkHeight(P.x, P.y, P.z, F.x, F.y, F.z, level, run.link);
      // Infinity means that no link height will do, and the tool then travels at the safe height.
      if (std::isinf(h)) {
        down = false;
      } else {
        // Rise, cross and sink are separate moves, each left out when it would have no length; the
        // rise must come before the crossing.
        if (h > P.z + 1e-9) rapidMove(tp, P.x, P.y, h);
        if (std::hypot(F.x - P.x, F.y - P.y) > 1e-9) feedMove(tp, F.x, F.y, h, 0);
        if (h - 1e-9 > F.z) plungeMove(tp, F.x, F.y, F.z, 0);
      }
    }
    if (!down) {
      rapidAtSafe(tp, F.x, F.y);
      plungeMove(tp, F.x, F.y, F.z, 0);
    }
    for (size_t k = 1; k < s.size(); ++k) feedMove(tp, s[k].x, s[k].y, s[k].z, 0);
    if (!stayDown) rapidMove(tp, s.back().x, s.back().y, tp.safeZ);
    P = s.back();
  }
}

// Before the last pass: the parts wider than the tool reaches at this level, cleared at it.
void clearWideParts(VCarveRun& run, ToolpathData& tp, double level) {
  const double a = run.t * level + run.tipR;
  Polygons area = offsetPolygons(run.region, -a, run.tol, JoinKind::round);
  if (!run.swept.empty()) area = differencePolygons(area, run.swept);
  if (area.empty()) return;
  const Vec3 P = lastPosition(tp);
  // Neighbouring paths of a cone leave ridges (stepover / 2 - tipR) / t high, so this spacing
  // leaves about half a pass step. With tipR 0, t 1, D 6 and N 2 it is 3, and the ridges are 1.5.
  const double stepover = 2 * run.tipR + std::max(run.t * run.D / run.N, 0.1);
  for (const Polygons& part : orderAreas(area, run.setup->pathOpt.areaFirst, P.x, P.y))
    clearRegion(tp, part, stOffset, stepover, 0, CutDirection::climb, ProfilePassOrder::last, run.topZ - level, run.setup->safeZ, run.tol,
                noRamp(), 0, AdaptiveSettings{});
  retractToSafe(tp);
}

void outlineFloor(VCarveRun& run, ToolpathData& tp) {
  const double flatZ = run.topZ - run.L;
  for (const Polyline& source : run.floor) {
    if (source.empty()) continue;
    Vec3 P = lastPosition(tp);
    Polyline ring = ringStartNear(source, P.x, P.y);
    rapidAtSafe(tp, ring[0].x, ring[0].y);
    plungeMove(tp, ring[0].x, ring[0].y, flatZ, 0);
    appendPathAsMoves(tp, fitArcs(ring, run.tol * 1.1, true), flatZ, run.tol);
    retractToSafe(tp);
  }
}

Toolpath clearanceToolpath(VCarveRun& run, const std::string& name) {
  const VCarveParams& p = *run.params;
  const OpSetup& setup = *run.setup;
  Toolpath tp = newOpToolpath(name + " [Clear]", "V-Carve", p.clearanceTool, setup);
  tp->clearedRegion = run.region;
  AdaptiveSettings settings = newAdaptiveSettings(p.adaptive.lift, p.adaptive.helixAngle, setup, {});
  // With start depth 2, L 4 and the top at the surface, the depths run from 0 to 6; otherwise from
  // 2 to 6, on the assumption that the material above the start depth is gone.
  const double top = p.fromSurface ? 0 : p.startDepth;
  const double bottom = p.startDepth + run.L;
  const std::vector<double> depths = evenDepths(top, bottom, p.clearanceTool->passDepth);
  for (const Polygons& area : orderAreas(run.centres, setup.pathOpt.areaFirst, setup.homeX, setup.homeY)) {
    double entry = setup.materialTop - top + 0.5;
    for (double depth : depths) {
      const double cutZ = setup.materialTop - depth;
      clearRegion(*tp, area, p.clearanceStrategy, p.clearanceTool->stepover, 0, CutDirection::climb, ProfilePassOrder::last, cutZ, setup.safeZ,
                  run.tol, noRamp(), entry, settings);
      // The next depth is entered from the level just cut, so all depths of one area must run
      // before the next area.
      entry = cutZ;
    }
  }
  if (tp->moves.empty() && tp->restMachining) {
    tp->restEmptied = true;
  } else {
    Vec3 q = lastPosition(*tp);
    rapidMove(*tp, q.x, q.y, tp->safeZ);
  }
  estimateToolpathTime(*tp, kRapidRateVcarve);
  return tp;
}

// The floor the clearance tool left: what it could not reach, opened to drop slivers, grown by the
// V-bit's tip and kept within the floor.
Polygons floorLeftOver(const VCarveRun& run) {
  Polygons rest = differencePolygons(run.floor, offsetPolygons(run.centres, run.clearanceR, run.tol, JoinKind::round));
  // Shrinking and growing back by the same amount removes strips narrower than four times the
  // tolerance.
  rest = offsetPolygons(offsetPolygons(rest, -2 * run.tol, run.tol, JoinKind::round), 2 * run.tol, run.tol, JoinKind::round);
  if (rest.empty()) return {};
  return intersectPolygons(offsetPolygons(rest, run.tipR + 0.02, run.tol, JoinKind::round), run.floor);
}

void clearFloor(VCarveRun& run, ToolpathData& tp, const std::string& name, std::vector<Toolpath>& out) {
  outlineFloor(run, tp);
  const bool cleared = run.params->clearanceTool && !run.centres.empty();
  if (cleared) out.push_back(clearanceToolpath(run, name));
  // Without a clearance toolpath the V-bit has to clear the whole floor itself.
  Polygons left = cleared ? floorLeftOver(run) : run.floor;
  if (left.empty()) return;
  const Vec3 P = lastPosition(tp);
  std::vector<Polygons> areas = cleared ? orderAreas(left, run.setup->pathOpt.areaFirst, P.x, P.y)
                                        : std::vector<Polygons>{left};
  // The first bound keeps ridges near 0.05: with tipR 0 and t 1 the paths lie 0.1 apart, which
  // gives 0.1 / 2. A finer stepover of the tool's own is respected down to 0.1.
  const double s = std::max(std::min(2 * run.tipR + 0.1 * run.t, std::max(run.tool->stepover, 0.1)), 0.02);
  for (const Polygons& area : areas)
    clearRegion(tp, area, stOffset, s, 0, CutDirection::climb, ProfilePassOrder::none, run.topZ - run.L, run.setup->safeZ, run.tol, noRamp(), 0,
                AdaptiveSettings{});
  retractToSafe(tp);
}

}  // namespace

double vcarveSamplingStep(const Polygons& region, double sampling) {
  double total = 0;
  for (const Polyline& ring : region) total += polylineLength(ring, true);
  // An outline of 1500 gives 0.1; one of 6000 would give 0.4 and is held to 0.25.
  double step = sampling > 0 ? sampling : std::clamp(total / 15000, 0.05, 0.25);
  return std::max(step, total / kMaxCarveSamples);
}

double vbitFullWidthDepth(const ToolData& tool) {
  const double t = std::tan(toolHalfAngle(tool));
  const double R = toolRadius(tool), tipR = tool.tipDiameter / 2;
  if (!(t > 1e-9) || tipR >= R) return std::numeric_limits<double>::infinity();
  return (R - tipR) / t;
}

std::pair<double, bool> vcarveMaxDepth(const ToolData& tool, const VCarveParams& params) {
  const double R = toolRadius(tool), tipR = tool.tipDiameter / 2, half = toolHalfAngle(tool);
  double w = R > tipR && half > 1e-6 ? (R - tipR) / std::tan(half) : 0;
  // Written as a negation so that a width that is not a number also counts as unlimited.
  if (!(w > 0)) w = std::numeric_limits<double>::infinity();
  // With start depth 1 and full width at 6.35, a flat depth of 4 gives 5 and true, one of 8 gives
  // 7.35 and false.
  if (params.useFlatDepth && params.flatDepth > 0 && w >= params.flatDepth)
    return {params.startDepth + params.flatDepth, true};
  return {params.startDepth + w, false};
}

std::vector<Toolpath> vcarveOp(const std::vector<Path>& paths, const Tool& tool, const VCarveParams& params,
                               const OpSetup& setup, const std::string& name) {
  checkTools(tool, params);
  VCarveRun run;
  run.params = &params;
  run.setup = &setup;
  run.tool = tool;
  run.tol = setup.tolerance;
  run.tipR = tool->tipDiameter / 2;
  run.halfAngle = toolHalfAngle(*tool);
  run.t = std::tan(run.halfAngle);
  run.topZ = setup.materialTop - params.startDepth;
  run.region = closedRegion(paths, run.tol);
  Toolpath tp = newOpToolpath(name, "V-Carve", tool, setup);
  // No closed region: the caller still gets one toolpath, without carving moves.
  if (run.region.empty()) return {tp};
  tp->clearedRegion = run.region;

  const double step = vcarveSamplingStep(run.region, params.sampling);
  setUpLimits(run);
  buildAxis(run, step);
  setUpLinks(run, step);
  setUpFloor(run);

  std::vector<Toolpath> out;
  for (int32_t i = 1; i <= run.N; ++i) {
    checkOpStopIn(0.5, 0.9, static_cast<double>(i - 1) / run.N);
    // With D 7 and N 3 the levels are 2.33, 4.67 and then L itself, so the last pass holds no
    // point above its own depth unless the limit does.
    const double level = i < run.N ? std::min(i * run.D / run.N, run.L) : run.L;
    cutStrokes(run, *tp, passStrokes(run, level), level);
    if (i < run.N)
      clearWideParts(run, *tp, level);
    else if (run.flat && !run.floor.empty())
      clearFloor(run, *tp, name, out);
  }
  retractToSafe(*tp);
  estimateToolpathTime(*tp, kRapidRateVcarve);
  out.push_back(tp);
  return out;
}

}  // namespace mirsel
