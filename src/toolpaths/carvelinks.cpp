/*
 * Thins 3D strokes and decides whether the tool may cross from one stroke to the next without
 * leaving the carving. The crossing test samples the straight line between the strokes for its
 * smallest distance to a wall, turns that distance into a depth through the V-bit's taper, and
 * then compares travel times. Infinity is the answer for a refused crossing, so callers must test
 * for it before using the height.
 */
#include "toolpaths/carvelinks.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "geometry/polyline.h"
#include "geometry/simplify.h"
#include "tools/cutter.h"

namespace mirsel {

namespace {

constexpr double kRapidRateCarvelinks = 3000;

}  // namespace

std::vector<Vec3> simplifyPolyline3(const std::vector<Vec3>& points, double tolerance) {
  const size_t n = points.size();
  if (n <= 2) return points;
  std::vector<uint8_t> keep(n, 0);
  keep[0] = keep[n - 1] = 1;
  // Distances are never below 0, so a tolerance below -1 behaves as -1: a span of NaN distances
  // keeps nothing.
  markDouglasPeuckerSpan(
      0, n - 1, std::max(tolerance, -1.0),
      [&](size_t a, size_t b, size_t k) { return distToSegment3(points[a], points[b], points[k]); }, keep);
  std::vector<Vec3> out;
  for (size_t k = 0; k < n; ++k)
    if (keep[k]) out.push_back(points[k]);
  return out;
}

double vbitDepthAt(const ToolData& tool, double halfWidth) {
  const double tipR = tool.tipDiameter / 2;
  const double half = toolHalfAngle(tool);
  // A half angle near 0 would divide by a vanishing tangent. With a 0.2 tip and a 45 degree half
  // angle, a half width of 1.1 gives (1.1 - 0.1) / 1 = 1.0 deep.
  if (halfWidth <= tipR || !(half > 1e-6)) return 0;
  return (halfWidth - tipR) / std::tan(half);
}

double carveLinkHeight(double ax, double ay, double az, double bx, double by, double bz, double maxDepth,
                       const CarveLinkCtx& ctx) {
  constexpr double kNever = std::numeric_limits<double>::infinity();
  const Vec2 a{ax, ay}, b{bx, by};
  const double m = dist(a, b);
  const double base = std::max(az, bz);
  if (m < 1e-9) return base;
  const double o = 2 * ctx.tolerance;
  // Half the tool's width at maxDepth plus the margin: a wall further off than this cannot limit
  // the depth.
  const double reach = ctx.tanHalfAngle * maxDepth + ctx.tipRadius + o;
  const double minX = std::min(ax, bx) - reach, maxX = std::max(ax, bx) + reach;
  const double minY = std::min(ay, by) - reach, maxY = std::max(ay, by) + reach;
  std::vector<const Segment*> near;
  for (const Segment& w : ctx.walls) {
    if (std::max(w.a.x, w.b.x) < minX || std::min(w.a.x, w.b.x) > maxX || std::max(w.a.y, w.b.y) < minY ||
        std::min(w.a.y, w.b.y) > maxY)
      continue;
    near.push_back(&w);
  }
  const double step = std::max(0.5 * ctx.sampling, 0.02);
  const double steps = std::max(1.0, std::ceil(m / step));
  // A crossing longer than the sampled walls allow for is no link anyway.
  if (!(steps <= 1e7)) return kNever;
  const int64_t n = static_cast<int64_t>(steps);
  double v = reach;
  for (int64_t i = 0; i <= n; ++i) {
    Vec2 p = lerp(a, b, static_cast<double>(i) / static_cast<double>(n));
    for (const Segment* w : near) v = std::min(v, distToSegment(w->a, w->b, p));
    // Samples lie at most one step apart, so a wall crossed between two of them is within half a
    // step of one and is caught by v < step.
    if (v <= ctx.tipRadius + o || v < step) return kNever;
  }
  const double H = ctx.tool ? vbitDepthAt(*ctx.tool, v - o) : 0;
  // The link runs no lower than the higher of its two ends.
  const double z = std::max(base, ctx.carveTop - std::min(maxDepth, H));
  if (z > ctx.carveTop - 0.01) return kNever;
  const double low = ctx.setup.materialTop + std::max(ctx.setup.pathOpt.gap, 0.0);
  const double link = (z - bz) / ctx.plungeRate + (z - az) / kRapidRateCarvelinks + m / ctx.feedRate;
  const double lift = (low - bz) / ctx.plungeRate + (low - az) / kRapidRateCarvelinks + m / kRapidRateCarvelinks;
  // Rates are per minute, so the factor 60 gives seconds: a link may be up to one second slower
  // than lifting and still be chosen.
  return link * 60 <= lift * 60 + 1 ? z : kNever;
}

}  // namespace mirsel
