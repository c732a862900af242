/*
 * Clears the inside of closed outlines level by level and can finish the walls afterwards. The
 * operation runs a clearing core, with a raised wall allowance when a finishing pass is to follow,
 * then appends that pass to the last toolpath the core returned. Inside the core one PocketRun
 * carries the shared values: a larger clearance tool, where it fits, goes first, narrows the area
 * left over and records what it swept. The main tool then works from those two results, so the
 * clearance phase has to come before it.
 */
#include "toolpaths/pocket.h"

#include <algorithm>
#include <cmath>

#include "base/errors.h"
#include "geometry/boolean.h"
#include "geometry/offset.h"
#include "geometry/polyline.h"
#include "geometry/simplify.h"
#include "toolpaths/buildutil.h"
#include "toolpaths/clearing.h"
#include "toolpaths/progress.h"
#include "tools/cutter.h"

namespace mirsel {

namespace {

constexpr double kRapidRatePocket = 3000;

// The values of one pocket calculation shared by its phases.
struct PocketRun {
  // Both pointers are borrowed, so the parameters and setup must outlive the run.
  const PocketParams* params = nullptr;
  const OpSetup* setup = nullptr;
  Tool tool;
  double radius = 0;
  double stepover = 0;
  Polygons region;
  // Where the main tool's centre may go: the region shrunk by its radius plus the allowance.
  Polygons centres;
  std::vector<double> depths;
  // Its `cleared` member is filled in by the clearance phase and read by the main phase.
  AdaptiveSettings settings;
};

double radiusOf(const Tool& tool) {
  return tool ? toolRadius(*tool) : 0;
}

// Reads the clearance tool when the parameter is not above 0, so call it only with that tool set.
double clearanceStepoverOf(const PocketParams& params) {
  return params.clearanceStepover > 0 ? params.clearanceStepover : params.clearanceTool->stepover;
}

// The tool's stepover, and the clearance tool's where that tool clears, refused before any work.
void checkStepovers(const Tool& tool, const PocketParams& params) {
  requireToolStepover(tool);
  // The same size test as in pocketCore: the stepover of a clearance tool that will not be used
  // raises no error.
  if (params.clearanceTool && radiusOf(params.clearanceTool) > radiusOf(tool) &&
      !usableStepover(clearanceStepoverOf(params)))
    throw ValueError("The clearance tool's stepover must be a number above 0: set it in the tool's settings.");
}

// Height at which level i is entered: 0.5 above the start depth for the first level, the floor of
// the previous level after that. With the material top at 0, start depth 0 and depths 3 and 6, the
// levels are entered from 0.5 and -3.
double entryZAt(const PocketRun& run, const std::vector<double>& depths, size_t i) {
  const double top = run.setup->materialTop;
  return i == 0 ? top - run.params->startDepth + 0.5 : top - depths[i - 1];
}

// The clearance toolpath, or none when the big tool fits nowhere; narrows run's remaining region
// and records what the big tool swept.
Toolpath clearWithBigTool(PocketRun& run, const std::string& name, Polygons& remaining) {
  const PocketParams& p = *run.params;
  const OpSetup& setup = *run.setup;
  const double tol = setup.tolerance;
  const double bigR = radiusOf(p.clearanceTool);
  Polygons bigCentres = offsetPolygons(run.region, -(bigR + p.allowance), tol, JoinKind::round);
  if (bigCentres.empty()) return nullptr;
  Toolpath tp = newOpToolpath(name + " [Clear]", "Pocket", p.clearanceTool, setup);
  tp->clearedRegion = run.region;
  const double stepover = clearanceStepoverOf(p);
  const std::vector<double> depths = evenDepths(p.startDepth, p.cutDepth, p.clearanceTool->passDepth);
  std::vector<Polygons> areas = orderAreas(bigCentres, setup.pathOpt.areaFirst, setup.homeX, setup.homeY);
  for (size_t k = 0; k < areas.size(); ++k) {
    // The clearance phase reports the first 0.4 of the progress; clearMain takes over from there.
    checkOpStopIn(0, 0.4, static_cast<double>(k) / static_cast<double>(areas.size()));
    for (size_t i = 0; i < depths.size(); ++i)
      clearRegion(*tp, areas[k], p.strategy, stepover, p.rasterAngle, p.direction, ProfilePassOrder::last,
                  setup.materialTop - depths[i], setup.safeZ, tol, p.ramp, entryZAt(run, depths, i),
                  run.settings);
  }
  // A toolpath marked restMachining that got no moves is flagged as emptied instead of being given
  // a lone rapid.
  if (!tp->moves.empty() || !tp->restMachining) {
    Vec3 q = lastPosition(*tp);
    rapidMove(*tp, q.x, q.y, tp->safeZ);
  } else {
    tp->restEmptied = true;
  }
  estimateToolpathTime(*tp, kRapidRatePocket);
  // Takes away the centres the big tool has already dealt with. With no allowance, radii of 6 and
  // 3 grow the big tool's centres by 3.02: within 3 the small tool cuts only what is gone already,
  // and the extra 0.02 keeps hairline slivers along the walls out of the difference.
  remaining = differencePolygons(
      run.centres, offsetPolygons(bigCentres, bigR + p.allowance - run.radius + 0.02, tol, JoinKind::round));
  // Grown by 0.01 less than the big tool's radius, so the recorded area stays just inside what was
  // really swept.
  run.settings.cleared = offsetPolygons(bigCentres, bigR - 0.01, tol, JoinKind::round);
  return tp;
}

void clearMain(const PocketRun& run, ToolpathData& tp, const Polygons& remaining, bool afterClearance) {
  const PocketParams& p = *run.params;
  const OpSetup& setup = *run.setup;
  const double tol = setup.tolerance;
  const double s = afterClearance ? 0.4 : 0;
  const double D = static_cast<double>(run.depths.size());
  // `remaining` starts as a copy of the centres, so the two are equal when no clearance toolpath
  // was made.
  const bool whole = remaining == run.centres;
  auto clearAt = [&](const Polygons& area, size_t i, PocketStrategy strategy, double angle,
                     ProfilePassOrder profilePass, const AdaptiveSettings& settings) {
    clearRegion(tp, area, strategy, run.stepover, angle, p.direction, profilePass,
                setup.materialTop - run.depths[i], setup.safeZ, tol, p.ramp, entryZAt(run, run.depths, i), settings);
  };
  // Only the untouched pocket is split into areas here, each taken through all depths before the
  // next.
  if (whole && setup.pathOpt.areaFirst) {
    std::vector<Polygons> areas = orderAreas(run.centres, true, setup.homeX, setup.homeY);
    const double K = static_cast<double>(areas.size());
    for (size_t k = 0; k < areas.size(); ++k)
      for (size_t i = 0; i < run.depths.size(); ++i) {
        // With 2 areas and 4 depths, the third depth of the second area gives (2/4 + 1) / 2 = 0.75
        // of this phase.
        checkOpStopIn(s, 1, (static_cast<double>(i) / D + static_cast<double>(k)) / K);
        clearAt(areas[k], i, p.strategy, p.rasterAngle, p.profilePass, run.settings);
      }
    return;
  }
  for (size_t i = 0; i < run.depths.size(); ++i) {
    checkOpStopIn(s, 1, static_cast<double>(i) / D);
    // After a clearance pass, the adaptive strategy still gets the full centres and learns of the
    // swept area through the settings; the other strategies get only the remaining area, cut by
    // offsets with default settings.
    if (whole)
      clearAt(run.centres, i, p.strategy, p.rasterAngle, p.profilePass, run.settings);
    else if (p.strategy == stAdaptive)
      clearAt(run.centres, i, stAdaptive, 0, ProfilePassOrder::last, run.settings);
    else
      clearAt(remaining, i, stOffset, 0, ProfilePassOrder::last, AdaptiveSettings{});
  }
}

// The walls once more at the cut depth, each ring entered by a straight plunge.
void finishingPass(ToolpathData& tp, const Polygons& region, const Tool& tool, const PocketParams& params,
                   const OpSetup& setup) {
  const double tol = setup.tolerance;
  const double z = setup.materialTop - params.cutDepth;
  // `params` holds the allowance without the finishing share. With radius 3, no allowance and a
  // finishing allowance of 0.3, roughing kept its centres 3.3 from the wall and these rings run at
  // 3.0.
  Polygons rings = offsetPolygons(region, -(radiusOf(tool) + params.allowance), tol, JoinKind::round);
  Vec3 p = lastPosition(tp);
  std::vector<Vec2> firsts;
  // An empty ring gets a placeholder point so that the indices in `firsts` still match `rings`;
  // the loop skips it.
  for (const Polyline& r : rings) firsts.push_back(r.empty() ? Vec2{} : r[0]);
  // Conventional cutting reverses the rings, and the finish setting's own reverse flips that
  // choice.
  const bool reverse = (params.direction == CutDirection::conventional) != params.finish.reverse;
  for (int32_t k : nearestNeighbourOrder(firsts, {p.x, p.y})) {
    Polyline ring = rings[static_cast<size_t>(k)];
    if (ring.empty()) continue;
    if (reverse) std::reverse(ring.begin(), ring.end());
    Vec3 at = lastPosition(tp);
    // The visiting order came from the original first points; the start is now moved near the tool
    // to shorten the approach.
    ring = ringStartNear(ring, at.x, at.y);
    rapidAtSafe(tp, ring[0].x, ring[0].y);
    plungeMove(tp, ring[0].x, ring[0].y, z, 0);
    appendPathAsMoves(tp, fitArcs(ring, 1.1 * tol, true), z, tol);
    retractToSafe(tp);
  }
  // The estimate made by pocketCore does not include these moves, so it is made again.
  estimateToolpathTime(tp, kRapidRatePocket);
}

}  // namespace

// `tool` must not be null. An empty region gives one toolpath without moves, so the result still
// has a last element.
std::vector<Toolpath> pocketCore(const std::vector<Path>& paths, const Tool& tool, const PocketParams& params,
                                 const OpSetup& setup, const std::string& name) {
  checkStepovers(tool, params);
  PocketRun run;
  run.params = &params;
  run.setup = &setup;
  run.tool = tool;
  run.radius = radiusOf(tool);
  run.stepover = tool->stepover;
  const double tol = setup.tolerance;
  run.region = closedRegion(paths, tol);
  if (run.region.empty()) return {newOpToolpath(name, "Pocket", tool, setup)};
  run.centres = offsetPolygons(run.region, -(run.radius + params.allowance), tol, JoinKind::round);
  const double pass = params.passDepth > 0 ? params.passDepth : tool->passDepth;
  run.depths = passDepths(params.startDepth, params.cutDepth, pass, params.passes);
  run.settings = newAdaptiveSettings(params.adaptive.lift, params.adaptive.helixAngle, setup, {});

  std::vector<Toolpath> out;
  Polygons remaining = run.centres;
  if (params.clearanceTool && radiusOf(params.clearanceTool) > run.radius) {
    // A null result adds nothing, so the main phase then behaves as if no clearance tool had been
    // chosen.
    if (Toolpath big = clearWithBigTool(run, name, remaining)) out.push_back(big);
  }
  Toolpath tp = newOpToolpath(name, "Pocket", tool, setup);
  tp->clearedRegion = run.region;
  clearMain(run, *tp, remaining, !out.empty());
  // No moves is flagged as emptied when a clearance toolpath exists or the toolpath is a rest one;
  // otherwise it simply stays empty.
  if (!tp->moves.empty())
    retractToSafe(*tp);
  else if (!out.empty() || tp->restMachining)
    tp->restEmptied = true;
  estimateToolpathTime(*tp, kRapidRatePocket);
  out.push_back(tp);
  return out;
}

std::vector<Toolpath> pocketOp(const std::vector<Path>& paths, const Tool& tool, const PocketParams& params,
                               const OpSetup& setup, const std::string& name) {
  // A finishing allowance of practically zero counts as no finishing, since there would be nothing
  // left to cut.
  const bool finish = params.finish.enabled && params.finish.allowance > 1e-9;
  std::vector<Toolpath> out;
  if (finish) {
    // A copy, so the finishing pass below still sees the caller's allowance.
    PocketParams rough = params;
    rough.allowance += params.finish.allowance;
    out = pocketCore(paths, tool, rough, setup, name);
  } else {
    return pocketCore(paths, tool, params, setup, name);
  }
  Polygons region = closedRegion(paths, setup.tolerance);
  if (region.empty() || out.empty()) return out;
  // pocketCore puts the main tool's toolpath last, so `back()` is the one to extend even when a
  // clearance toolpath comes first.
  finishingPass(*out.back(), region, tool, params, setup);
  return out;
}

}  // namespace mirsel
