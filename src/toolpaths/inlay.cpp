/*
 * Works out the region and depths of one inlay half and leaves the cutting to another operation.
 * inlayOp joins the vectors into a region, which the female half uses unchanged and maleHalf turns
 * into a band round the plug. The resulting InlayHalf then goes through carveHalf for a V-bit-like
 * tool or pocketHalf for any other, and the same tool test steers the depth rules, so region,
 * depth and operation agree.
 */
#include "toolpaths/inlay.h"

#include <algorithm>
#include <cmath>

#include "geometry/boolean.h"
#include "geometry/offset.h"
#include "geometry/path.h"
#include "geometry/polyline.h"
#include "toolpaths/buildutil.h"
#include "toolpaths/pocket.h"
#include "toolpaths/vcarve.h"
#include "tools/cutter.h"

namespace mirsel {

namespace {

// The region to cut and how deep, for one half.
struct InlayHalf {
  Polygons region;
  double cutDepth = 0;
  // Where carving starts; it stays 0 for the female half and for tools that are not V-bit-like.
  double wallDepth = 0;
};

// Turns the sideways gap into the depth at which a sloped wall moves by that much: a gap of 0.1 at
// a half angle of 45 degrees gives 0.1. Callers check isVBitLike first, so the tool exists and the
// tangent is not 0.
double sideGapDepth(const Tool& tool, const InlayParams& p) {
  return p.sideGap / std::tan(toolHalfAngle(*tool));
}

InlayHalf maleHalf(const Polygons& source, const Tool& tool, const InlayParams& p, bool vbit, double tol) {
  InlayHalf h;
  const Polygons shape = p.mirror ? mirrorRegionX(source) : source;
  const Polygons inner = offsetPolygons(shape, -p.sideGap, tol, JoinKind::round);
  h.cutDepth = inlayMaleCutDepth(tool, p);
  double W = 0;
  if (vbit) {
    const double J = inlayWallDepth(tool, p);
    // The width of the cone at the depth below the walls, plus tip and a margin of 0.2. Cut depth
    // 6, wall depth 4, half angle 45 degrees and tip 0.1 give 4.3.
    W = (h.cutDepth - J) * 2 * std::tan(toolHalfAngle(*tool)) + tool->tipDiameter + 0.2;
  } else {
    W = (tool ? 2 * toolRadius(*tool) : 0) + 0.2;
  }
  // stepWidth can only widen the band, so the cutter still fits; written negated, the test also
  // replaces a NaN width.
  if (!(W > p.stepWidth)) W = p.stepWidth;
  const Polygons outer = offsetPolygons(shape, W, tol, JoinKind::round);
  h.region = differencePolygons(outer, inner);
  h.wallDepth = vbit ? inlayWallDepth(tool, p) : 0;
  return h;
}

std::vector<Toolpath> carveHalf(const std::vector<Path>& paths, const Tool& tool, const InlayParams& p,
                                const InlayHalf& h, const OpSetup& setup, const std::string& name) {
  VCarveParams v{};
  v.startDepth = h.wallDepth;
  v.useFlatDepth = true;
  // Start and flat depth add up to the cut depth: 4 and 2 for a cut depth of 6.
  v.flatDepth = h.cutDepth - h.wallDepth;
  v.sampling = 0.05;
  v.clearanceStrategy = p.clearanceStrategy;
  v.clearanceTool = p.clearanceTool;
  v.adaptive = p.adaptive;
  v.fromSurface = h.wallDepth > 0;
  return vcarveOp(paths, tool, v, setup, name);
}

std::vector<Toolpath> pocketHalf(const std::vector<Path>& paths, const Tool& tool, const InlayParams& p,
                                 const InlayHalf& h, const OpSetup& setup, const std::string& name) {
  PocketParams k = initPocketParams();
  k.startDepth = 0;
  k.cutDepth = h.cutDepth;
  k.passDepth = p.passDepth;
  k.direction = p.direction;
  // Any clearance strategy other than adaptive becomes offset, and the adaptive settings then fall
  // back to fixed values.
  k.strategy = p.clearanceStrategy == stAdaptive ? stAdaptive : stOffset;
  k.adaptive = p.clearanceStrategy == stAdaptive ? p.adaptive : PlungeSettings{0.25, 5};
  k.clearanceTool = p.clearanceTool;
  k.profilePass = ProfilePassOrder::last;
  k.ramp = RampSettings{RampKind::rkNone, 10};
  k.finish = FinishPass{false, 0.25, false};
  k.passes = PassSettings{};
  k.rasterAngle = 0;
  k.allowance = 0;
  k.clearanceStepover = 0;
  return pocketOp(paths, tool, k, setup, name);
}

}  // namespace

bool isVBitLike(const Tool& tool) {
  if (!tool || (tool->kind != ToolKind::vBit && tool->kind != ToolKind::engraving)) return false;
  // Near 0 the division by the tangent in sideGapDepth would blow up, near a right angle the
  // multiplication in maleHalf would. A NaN angle fails both tests.
  const double a = toolHalfAngle(*tool);
  return a > 1e-6 && a < 1.5707953267948966;
}

// Depth 5, bottom gap 0.5 and a side gap depth of 0.2 give 4.3; gaps larger than the depth give 0.
double inlayWallDepth(const Tool& tool, const InlayParams& p) {
  double d = p.depth - p.bottomGap;
  if (isVBitLike(tool)) d -= sideGapDepth(tool, p);
  return std::max(d, 0.0);
}

double inlayMaleCutDepth(const Tool& tool, const InlayParams& p) {
  // The side gap depth taken off in inlayWallDepth comes back here, so a wall depth of 4.3 with
  // surface gap 0.3 and side gap depth 0.2 gives 4.8.
  if (isVBitLike(tool)) return inlayWallDepth(tool, p) + p.surfaceGap + sideGapDepth(tool, p);
  return std::max(p.depth - p.bottomGap, 0.0) + p.stepHeight;
}

Polygons inlayCutRegion(const Polygons& region, const Tool& tool, const InlayParams& params, double tol) {
  if (params.kind != InlayKind::male) return region;
  return maleHalf(region, tool, params, isVBitLike(tool), tol).region;
}

Polygons mirrorRegionX(const Polygons& region) {
  const Bounds b = polygonsBounds(region);
  Polygons out;
  out.reserve(region.size());
  for (const Polyline& ring : region) {
    Polyline m;
    m.reserve(ring.size());
    // With bounds from 10 to 30, x = 12 becomes 28, so the mirrored region keeps its place on the
    // material.
    for (auto it = ring.rbegin(); it != ring.rend(); ++it) m.push_back({b.minX + b.maxX - it->x, it->y});
    out.push_back(std::move(m));
  }
  return out;
}

std::vector<Toolpath> inlayOp(const std::vector<Path>& paths, const Tool& tool, const InlayParams& params,
                              const OpSetup& setup, const std::string& name) {
  const double tol = setup.tolerance;
  const Polygons region = closedRegion(paths, tol);
  const std::string full = name + (params.kind == InlayKind::male ? " (Male)" : " (Female)");
  // Without a closed region the caller still gets one toolpath, named and labelled but with no
  // cuts added.
  if (region.empty()) return {newOpToolpath(full, "Inlay", tool, setup)};
  const bool vbit = isVBitLike(tool);
  InlayHalf half;
  if (params.kind == InlayKind::male) {
    half = maleHalf(region, tool, params, vbit, tol);
  } else {
    half.region = region;
    half.cutDepth = params.depth;
  }
  std::vector<Path> cut;
  for (const Polyline& ring : half.region) cut.push_back(pathFromPoints(ring, true));
  std::vector<Toolpath> out = vbit ? carveHalf(cut, tool, params, half, setup, full)
                                   : pocketHalf(cut, tool, params, half, setup, full);
  for (Toolpath& tp : out) tp->opKind = "Inlay";
  return out;
}

}  // namespace mirsel
