/*
 * Turns an adaptive plan into moves of a toolpath at one depth: first the clearing cuts, then the
 * passes along the walls. clearAdaptive collects heights, rates and lift in a context, has the
 * plan made or fetched, and hands it to appendCuts and appendWalls. These choose between feeding
 * across with a small lift and retracting to plunge, ramp or spiral in again. Each step starts
 * from the toolpath's last position, so the cuts must be appended in plan order.
 */
#include "toolpaths/adaptiveclear.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "geometry/offset.h"
#include "geometry/polyline.h"
#include "geometry/simplify.h"
#include "toolpaths/adaptive.h"
#include "toolpaths/adaptivecache.h"
#include "toolpaths/buildutil.h"
#include "toolpaths/clearing.h"
#include "toolpaths/progress.h"

namespace mirsel {

namespace {

constexpr double kRapidRate = 3000;

AdaptiveParams plannerInput(const AdaptiveCtx& ctx, double stepover, const AdaptiveSettings& settings) {
  AdaptiveParams in;
  in.toolRadius = ctx.radius;
  in.stepover = std::min(stepover, 2 * ctx.radius);
  in.climb = ctx.climb;
  // A circle smaller than the tool radius leaves no core: with radius 3 the centre runs at 2.7 and
  // the tool overlaps the middle by 0.3.
  in.entryRadius = 0.9 * ctx.radius;
  in.materialBounds = settings.stockBounds;
  in.emptyRegions = settings.cleared;
  if (settings.hasMaterialAt) {
    InsideModelFn test = settings.hasMaterialAt;
    double z = ctx.testZ;
    in.hasMaterial = [test, z](double x, double y) { return test(x, y, z); };
  }
  return in;
}

void appendCuts(const AdaptiveResult& result, const AdaptiveCtx& ctx, double tolerance) {
  ToolpathData& tp = *ctx.toolpath;
  for (const AdaptiveCut& cut : result.cuts) {
    testOpStop();
    if (cut.path.empty()) continue;
    const Vec2 first = cut.path.front();
    if (cut.kind == ackLink) {
      if (liftBeatsFeed(polylineLength(cut.link, false), ctx))
        plungeEntry(first.x, first.y, ctx);
      else
        liftedReturn(cut.link, ctx);
    } else if (cut.kind == ackLift) {
      plungeEntry(first.x, first.y, ctx);
    } else {
      helixEntry(cut.entryCentre.x, cut.entryCentre.y, cut.entryRadius, ctx);
      // The helix ends at the link's first point, so the feed starts with the second; an entry
      // alone has an empty link and adds nothing here.
      for (size_t k = 1; k < cut.link.size(); ++k) feedMove(tp, cut.link[k].x, cut.link[k].y, ctx.cutZ, 0);
    }
    if (cut.path.size() > 1) appendPathAsMoves(tp, fitArcs(cut.path, 2 * tolerance, false), ctx.cutZ, tolerance);
  }
}

// The wall passes, each from the one whose start is nearest the tool.
void appendWalls(const AdaptiveResult& result, const Polygons& linkRegion, const AdaptiveCtx& ctx,
                 double tolerance) {
  ToolpathData& tp = *ctx.toolpath;
  const std::vector<BoundaryPass>& walls = result.boundaryPasses;
  std::vector<uint8_t> done(walls.size(), 0);
  for (size_t count = 0; count < walls.size(); ++count) {
    const Vec3 p = lastPosition(tp);
    size_t best = walls.size();
    double bestD = 0;
    for (size_t i = 0; i < walls.size(); ++i) {
      if (done[i] || walls[i].points.empty()) continue;
      // An open conventional pass is reversed below, so its last point is where it would start.
      Vec2 s = walls[i].closed || ctx.climb ? walls[i].points.front() : walls[i].points.back();
      double d = distSq(s, {p.x, p.y});
      if (best == walls.size() || d < bestD) {
        best = i;
        bestD = d;
      }
    }
    if (best == walls.size()) break;
    done[best] = 1;
    const bool closed = walls[best].closed;
    Polyline points = walls[best].points;
    if (!ctx.climb) std::reverse(points.begin(), points.end());
    if (closed) points = ringStartNear(points, p.x, p.y);
    const Vec2 s = points.front();
    // Staying down needs the tool between the cut depth and the lift height, a straight way inside
    // the slightly grown region, and no quicker way over the top.
    if (p.z >= ctx.cutZ - 1e-9 && p.z <= ctx.cutZ + ctx.lift + 1e-9 &&
        segmentInsideRegion(linkRegion, p.x, p.y, s.x, s.y) && !liftBeatsFeed(dist({p.x, p.y}, s), ctx)) {
      liftedReturn({{p.x, p.y}, s}, ctx);
    } else {
      rapidAtSafe(tp, s.x, s.y);
      if (ctx.entryZ > ctx.cutZ + 1e-9) {
        if (lastPosition(tp).z > ctx.entryZ + 1e-9) rapidMove(tp, s.x, s.y, ctx.entryZ);
        // The ramp's length follows from the angle: 5 mm of depth at 3 degrees needs 5 / 0.0524,
        // about 95 mm.
        int32_t k = rampIntoRing(tp, points, closed, ctx.entryZ, ctx.cutZ, RampKind::rkLinear,
                                 (ctx.entryZ - ctx.cutZ) / ctx.tanSpiral, 0);
        if (k > 0 && closed) std::rotate(points.begin(), points.begin() + k, points.end());
      } else {
        plungeMove(tp, s.x, s.y, ctx.cutZ, 0);
      }
    }
    if (!closed) {
      Vec3 q = lastPosition(tp);
      // An open pass is cut from its first point, so if the ramp ended elsewhere the tool feeds
      // back there at depth.
      if (dist({q.x, q.y}, points.front()) > 1e-9) feedMove(tp, points.front().x, points.front().y, ctx.cutZ, 0);
    }
    appendPathAsMoves(tp, fitArcs(points, 1.1 * tolerance, closed), ctx.cutZ, tolerance);
  }
}

}  // namespace

AdaptiveSettings newAdaptiveSettings(double lift, double helixAngle, const OpSetup& setup, const Polygons& cleared) {
  AdaptiveSettings s;
  s.lift = lift;
  s.helixAngle = helixAngle;
  s.stockBounds = setup.bounds;
  s.cleared = cleared;
  s.restFlag = setup.hasModel;
  s.hasMaterialAt = setup.insideModel;
  return s;
}

AdaptiveCtx newAdaptiveCtx(ToolpathData& tp, double stepover, CutDirection direction, double cutZ,
                           double safeZ, double entryZ, const AdaptiveSettings& settings) {
  AdaptiveCtx ctx;
  ctx.toolpath = &tp;
  ctx.cutZ = cutZ;
  ctx.entryZ = std::min(entryZ, safeZ);
  ctx.safeZ = safeZ;
  ctx.testZ = cutZ + 0.01;
  // A NaN would pass through clamp, so it is replaced first; the tangent is then above zero and
  // can be divided by.
  double angle = std::isnan(settings.helixAngle) ? 0.5 : std::clamp(settings.helixAngle, 0.5, 45.0);
  ctx.tanSpiral = std::tan(angle * std::numbers::pi / 180);
  ctx.climb = direction == CutDirection::climb;
  if (tp.tool) {
    // The floor of 1 keeps a zero rate out of the divisions in liftBeatsFeed.
    ctx.plungeRate = std::max(plungeRateMmPerMin(*tp.tool), 1.0);
    ctx.feedRate = std::max(feedRateMmPerMin(*tp.tool), 1.0);
  }
  ctx.lift = std::max(settings.lift, 0.0);
  ctx.radius = flatRadius(tp.tool, stepover);
  return ctx;
}

void clearAdaptive(ToolpathData& tp, const Polygons& region, double stepover, CutDirection direction,
                   double cutZ, double safeZ, double tolerance, double entryZ,
                   const AdaptiveSettings& settings) {
  AdaptiveCtx ctx = newAdaptiveCtx(tp, stepover, direction, cutZ, safeZ, entryZ, settings);
  tp.ordered = true;
  if (settings.restFlag || settings.hasMaterialAt) tp.restMachining = true;
  const bool useCache = !settings.hasMaterialAt;
  AdaptiveResult result = planAdaptive(region, plannerInput(ctx, stepover, settings), tp.homeX, tp.homeY, useCache);
  // Grown by twice the tolerance, so that links along the region's own edge still count as inside.
  Polygons linkRegion = offsetPolygons(region, 2 * tolerance, tolerance, JoinKind::round);
  appendCuts(result, ctx, tolerance);
  appendWalls(result, linkRegion, ctx, tolerance);
}

// Compares minutes: feeding S against plunging from the entry height plus rapids up, across and
// down. The lift wins only when feeding takes over 1.25 times as long. With feed 1000, plunge 300,
// cut at -5, entry 0 and safe height 5, a 40 mm link is fed (0.04 against 0.046) and a 60 mm one
// lifted (0.06 against 0.054).
bool liftBeatsFeed(double S, const AdaptiveCtx& ctx) {
  double feed = S / ctx.feedRate;
  double lift = std::max(ctx.entryZ - ctx.cutZ, 0.0) / ctx.plungeRate + (2 * (ctx.safeZ - ctx.cutZ) + S) / kRapidRate;
  return feed > 1.25 * lift;
}

void plungeEntry(double x, double y, const AdaptiveCtx& ctx) {
  ToolpathData& tp = *ctx.toolpath;
  rapidAtSafe(tp, x, y);
  if (ctx.entryZ > ctx.cutZ + 1e-9 && lastPosition(tp).z > ctx.entryZ + 1e-9) rapidMove(tp, x, y, ctx.entryZ);
  plungeMove(tp, x, y, ctx.cutZ, 0);
}

// Descends in half circles that begin at cx + r and finishes there too, since the plan's link
// starts at that point. Without a radius or depth it becomes a plunge at the same point.
void helixEntry(double cx, double cy, double r, const AdaptiveCtx& ctx) {
  ToolpathData& tp = *ctx.toolpath;
  const double sx = cx + r;
  if (!(r > 1e-9) || ctx.entryZ <= ctx.cutZ + 1e-9) {
    plungeEntry(sx, cy, ctx);
    return;
  }
  rapidAtSafe(tp, sx, cy);
  if (lastPosition(tp).z > ctx.entryZ + 1e-9) rapidMove(tp, sx, cy, ctx.entryZ);
  // A tiny circle under a deep entry would take millions of turns: never more than the pass limit.
  double turns = std::ceil((ctx.entryZ - ctx.cutZ) / (std::numbers::pi * r * ctx.tanSpiral) - 1e-9);
  // Counts half circles, each dropping pi * r * tanSpiral: radius 2.7, depth 5 and 3 degrees give
  // 0.445 a piece, a quotient of 11.25 and thus 12 arcs.
  const int32_t n = turns >= 1 ? static_cast<int32_t>(std::min<double>(turns, kMaxPasses)) : 1;
  for (int32_t i = 1; i <= n; ++i) {
    double x = i % 2 == 1 ? cx - r : cx + r;
    arcMove(tp, x, cy, ctx.entryZ + (ctx.cutZ - ctx.entryZ) * i / n, cx, cy, ctx.climb, ctx.plungeRate);
  }
  // The floor gets at least one full circle, with a third half after an odd count to come back to
  // cx + r.
  const int32_t floorTurns = n % 2 == 1 ? 3 : 2;
  for (int32_t i = 1; i <= floorTurns; ++i) {
    double x = (n + i) % 2 == 1 ? cx - r : cx + r;
    arcMove(tp, x, cy, ctx.cutZ, cx, cy, ctx.climb, 0);
  }
}

// Rises over the first g of the path, runs at full lift and comes down over the last g. For L =
// 20, lift 0.5 and radius 3, g is 3 and m is 17; a vertex at 1 is lifted by 0.167, one at 18 by
// 0.333.
void liftedReturn(const Polyline& points, const AdaptiveCtx& ctx) {
  ToolpathData& tp = *ctx.toolpath;
  const double L = polylineLength(points, false);
  if (points.size() < 2 || !(L >= 1e-9)) return;
  const double z0 = ctx.cutZ;
  if (ctx.lift <= 1e-9) {
    for (size_t k = 1; k < points.size(); ++k) feedMove(tp, points[k].x, points[k].y, z0, 0);
    return;
  }
  const double lift = ctx.lift;
  // Half the length at most, so that the rise and the descent do not overlap.
  const double g = std::min(0.5 * L, std::max(4 * lift, ctx.radius));
  const double m = L - g;
  double o = 0;
  for (size_t k = 0; k + 1 < points.size(); ++k) {
    const Vec2 a = points[k], b = points[k + 1];
    const double B = dist(a, b);
    if (B < 1e-9) continue;
    const double C = o + B;
    bool emitted = false;
    Vec2 last;
    // Vertices need not fall on g or m, so a move is added where the height profile bends inside a
    // segment.
    if (g > o + 1e-9 && g < C - 1e-9) {
      last = lerp(a, b, (g - o) / B);
      feedMove(tp, last.x, last.y, z0 + lift, 0);
      emitted = true;
    }
    if (m > o + 1e-9 && m < C - 1e-9) {
      Vec2 q = lerp(a, b, (m - o) / B);
      if (!emitted || dist(q, last) > 1e-9) feedMove(tp, q.x, q.y, z0 + lift, 0);
    }
    double z = z0 + lift;
    if (C < g)
      z = z0 + lift * C / g;
    else if (C > m)
      z = z0 + lift * std::max(L - C, 0.0) / g;
    feedMove(tp, b.x, b.y, z, 0);
    o = C;
  }
}

}  // namespace mirsel
