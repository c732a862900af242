/*
 * Clears a flat region at one height, along parallel raster lines, along rings shrunk inwards and
 * cut from the innermost out, or by handing over to the adaptive strategy. The raster and ring
 * strategies share a ClearCtx whose last position mirrors the end of the toolpath; every link is
 * chosen from it, so it must be refreshed after moves are appended. A ring is turned to the
 * cutting direction, given a start near the tool, linked to by feeding, plunging or ramping, and
 * then cut as a full lap. The remaining functions build the levels and lines, and split a region
 * into areas and order them.
 */
#include "toolpaths/clearing.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "base/errors.h"
#include "geometry/offset.h"
#include "geometry/polyline.h"
#include "geometry/simplify.h"
#include "toolpaths/buildutil.h"
#include "toolpaths/profileparts.h"
#include "tools/cutter.h"

namespace mirsel {

namespace {

// Reads the position back from the toolpath instead of tracking it, so moves added by ramps and
// arc fitting are accounted for too. A stale position would make the next link start from the
// wrong place.
void syncLast(ClearCtx& ctx) {
  Vec3 p = lastPosition(*ctx.toolpath);
  ctx.lastX = p.x;
  ctx.lastY = p.y;
  ctx.lastZ = p.z;
}

// Leaves the last position and linkRegion unset; clearRegion fills both before the first ring or
// line is cut.
ClearCtx newClearCtx(ToolpathData& tp, CutDirection direction, double cutZ, double safeZ, double tolerance,
                     const RampSettings& ramp, double entryZ) {
  ClearCtx ctx;
  ctx.reverse = direction == CutDirection::conventional;
  ctx.cutZ = cutZ;
  ctx.safeZ = safeZ;
  ctx.entryZ = entryZ;
  ctx.ramp = ramp;
  ctx.tolerance = tolerance;
  ctx.toolpath = &tp;
  return ctx;
}

// |sin| of the turn at vertex i of a closed ring; 0 beside an edge shorter than 1e-9.
double turnSine(const Polyline& ring, size_t i) {
  const size_t n = ring.size();
  Vec2 u = ring[i] - ring[(i + n - 1) % n];
  Vec2 v = ring[(i + 1) % n] - ring[i];
  double lu = length(u), lv = length(v);
  if (lu < 1e-9 || lv < 1e-9) return 0;
  return std::fabs(cross(u, v)) / (lu * lv);
}

double ringEdgeLength(const Polyline& ring, size_t i) {
  return dist(ring[i], ring[(i + 1) % ring.size()]);
}

Polyline rotated(const Polyline& ring, size_t start) {
  Polyline out;
  out.reserve(ring.size());
  for (size_t k = 0; k < ring.size(); ++k) out.push_back(ring[(start + k) % ring.size()]);
  return out;
}

void cutRings(const Polygons& rings, ClearCtx& ctx) {
  for (const Polyline& ring : rings) cutRing(ring, ctx);
}

// Cuts the lines back and forth, so that each line starts near the end of the one before.
void clearRaster(const Polygons& region, double stepover, double rasterAngle, ProfilePassOrder profilePass,
                 ClearCtx& ctx) {
  std::vector<std::vector<Segment>> lines = rasterLines(region, stepover, rasterAngle);
  if (profilePass == ProfilePassOrder::first) cutRings(region, ctx);
  bool forward = true;
  for (std::vector<Segment>& line : lines) {
    // On a backward line both the order of the pieces and their ends are swapped: pieces A and B
    // are cut as B.b to B.a, then A.b to A.a.
    if (!forward) std::reverse(line.begin(), line.end());
    for (const Segment& s : line) {
      Vec2 start = forward ? s.a : s.b, end = forward ? s.b : s.a;
      linkToRing({start, end}, false, ctx);
      feedMove(*ctx.toolpath, end.x, end.y, ctx.cutZ, 0);
      syncLast(ctx);
    }
    forward = !forward;
  }
  if (profilePass == ProfilePassOrder::last) cutRings(region, ctx);
}

// A ring of the last level shrunk by half a stepover, and a tiny triangle at its middle when it is
// small, so that a tool narrower than the stepover leaves no core standing.
Polygons centreLeftovers(const Polygons& last, double stepover, double tolerance) {
  Polygons extra;
  for (const Polyline& ring : last) {
    // Only rings of positive area, the outer ones, enclose a middle that could be left standing;
    // holes are skipped.
    if (!(polygonArea(ring) > 0)) continue;
    for (Polyline& r : offsetPolygons({ring}, -0.5 * stepover, tolerance, JoinKind::round)) extra.push_back(std::move(r));
    Bounds b;
    for (Vec2 p : ring) extend(b, p);
    // With a stepover of 2 and a tolerance of 0.01, a ring up to 4.01 wide and high gets the
    // triangle.
    if (b.maxX - b.minX <= 2 * stepover + tolerance && b.maxY - b.minY <= 2 * stepover + tolerance) {
      Vec2 c;
      for (Vec2 p : ring) c += p;
      c = c / static_cast<double>(ring.size());
      // The triangle is only a tolerance wide, so cutting it amounts to a plunge at the mean of
      // the ring's vertices, in a shape cutRing can handle.
      extra.push_back({c, c + Vec2{tolerance, 0}, c + Vec2{tolerance, tolerance}});
    }
  }
  return extra;
}

void clearOffset(const Polygons& region, double stepover, ProfilePassOrder profilePass, ClearCtx& ctx) {
  std::vector<Polygons> levels = offsetLevels(region, stepover, ctx.tolerance, 10000);
  double r = flatRadius(ctx.toolpath->tool, stepover);
  // The last level vanishes when shrunk by another stepover, so its middle can lie nearly a
  // stepover from the ring. A flat smaller than that does not reach it.
  if (r < 0.999 * stepover && !levels.empty()) {
    Polygons extra = centreLeftovers(levels.back(), stepover, ctx.tolerance);
    // Appended as the innermost level, the leftovers are cut before the other levels in the loop
    // below.
    if (!extra.empty()) levels.push_back(std::move(extra));
  }
  if (levels.empty()) return;
  if (profilePass == ProfilePassOrder::first) cutRings(levels[0], ctx);
  // Level 0 is the region's own outline. It is left out of the loop when it is cut separately as
  // the first or last pass; with none it is simply the final level of the loop.
  const size_t lowest = profilePass == ProfilePassOrder::none ? 0 : 1;
  // Runs from the innermost level outwards: four levels with lowest 1 are visited as 3, 2, 1.
  for (size_t li = levels.size(); li-- > lowest;) {
    const Polygons& level = levels[li];
    std::vector<Vec2> firsts;
    // An empty ring gets a placeholder point so that the indices returned by the ordering still
    // match the level's rings.
    for (const Polyline& ring : level) firsts.push_back(ring.empty() ? Vec2{} : ring[0]);
    for (int32_t k : nearestNeighbourOrder(firsts, {ctx.lastX, ctx.lastY}))
      if (!level[static_cast<size_t>(k)].empty()) cutRing(level[static_cast<size_t>(k)], ctx);
  }
  if (profilePass == ProfilePassOrder::last) cutRings(levels[0], ctx);
}

}  // namespace

// The comparison also rejects NaN, and infinity is excluded separately.
bool usableStepover(double stepover) {
  return stepover > 1e-6 && std::isfinite(stepover);
}

// offsetLevels and rasterLines quietly return nothing for an unusable stepover, so this check
// turns that case into an error the user can act on.
void requireToolStepover(const Tool& tool) {
  if (!tool || !usableStepover(tool->stepover))
    throw ValueError("The tool's stepover must be a number above 0: set it in the tool's settings.");
}

// The radius over which the tool cuts a level floor. Tapered kinds count only their tip: a V-bit
// with a 0.2 tip gives 0.1 however wide it is higher up. Without a tool the fallback is returned.
double flatRadius(const Tool& tool, double fallback) {
  if (!tool) return fallback;
  switch (tool->kind) {
    case ToolKind::vBit:
    case ToolKind::taperedBallNose:
    case ToolKind::engraving:
      return tool->tipDiameter / 2;
    default:
      return toolRadius(*tool);
  }
}

void clearRegion(ToolpathData& tp, const Polygons& region, PocketStrategy strategy, double stepover,
                 double rasterAngle, CutDirection direction, ProfilePassOrder profilePass, double cutZ,
                 double safeZ, double tolerance, const RampSettings& ramp, double entryZ,
                 const AdaptiveSettings& adaptive) {
  if (region.empty()) return;
  // The adaptive strategy takes neither the ramp nor the profile pass setting. A tool with almost
  // no flat, such as a pointed V-bit, falls through to the offset rings instead.
  if (strategy == stAdaptive) {
    double r = flatRadius(tp.tool, stepover);
    if (stepover > 1e-6 && r > 0.001) {
      clearAdaptive(tp, region, stepover, direction, cutZ, safeZ, tolerance, entryZ, adaptive);
      return;
    }
  }
  ClearCtx ctx = newClearCtx(tp, direction, cutZ, safeZ, tolerance, ramp, entryZ);
  syncLast(ctx);
  // Growing the region by two tolerances lets links that run along its outline count as inside
  // despite rounding.
  ctx.linkRegion = offsetPolygons(region, 2 * tolerance, tolerance, JoinKind::round);
  if (strategy == stRaster)
    clearRaster(region, stepover, rasterAngle, profilePass, ctx);
  else
    clearOffset(region, stepover, profilePass, ctx);
}

// Cuts one closed ring at cutZ, including the way to it from the tool's last position.
void cutRing(const Polyline& source, ClearCtx& ctx) {
  Polyline copy = source;
  // The reversal comes before the start is chosen and the ramp laid, so both follow the direction
  // of the cut.
  if (ctx.reverse) std::reverse(copy.begin(), copy.end());
  Polyline ring = ringStartNear(copy, ctx.lastX, ctx.lastY);
  int32_t k = linkToRing(ring, true, ctx);
  // A ramp round the ring ends at vertex k. Starting the lap there recuts the sloping stretch at
  // full depth and saves travelling back to the first vertex.
  if (k >= 1) ring = rotated(ring, static_cast<size_t>(k));
  appendPathAsMoves(*ctx.toolpath, fitArcs(ring, 1.1 * ctx.tolerance, true), ctx.cutZ, ctx.tolerance);
  syncLast(ctx);
}

// Brings the tool to the first point at cutZ and returns the vertex it ends at, which is above 0
// only after a ramp that runs on round a closed ring. The points must not be empty.
int32_t linkToRing(const Polyline& points, bool closed, ClearCtx& ctx) {
  ToolpathData& tp = *ctx.toolpath;
  const Vec2 p = points.front();
  const bool inside = segmentInsideRegion(ctx.linkRegion, ctx.lastX, ctx.lastY, p.x, p.y);
  // Already at depth with a clear way through the region: feed straight across without lifting.
  if (ctx.lastZ <= ctx.cutZ + 1e-9 && inside) {
    feedMove(tp, p.x, p.y, ctx.cutZ, 0);
    syncLast(ctx);
    return 0;
  }
  double g = 0;
  // The tool stands between cutZ and safeZ, so it crosses at its present height and descends from
  // there.
  if (ctx.lastZ > ctx.cutZ && ctx.lastZ < ctx.safeZ - 1e-9 && inside) {
    feedMove(tp, p.x, p.y, ctx.lastZ, 0);
    g = ctx.lastZ;
  } else {
    rapidAtSafe(tp, p.x, p.y);
    // After a lift the ramp starts from the entry height, but not from above safeZ.
    g = std::min(ctx.safeZ, ctx.entryZ);
  }
  int32_t k = 0;
  if (ctx.ramp.kind != RampKind::rkNone && ctx.ramp.distance > 1e-6 && points.size() != 1 && g > ctx.cutZ + 1e-9) {
    // With safeZ 5, entryZ 0.5 and cutZ -2, the tool drops rapidly to 0.5 and ramps only the
    // remaining 2.5. entryZ must therefore not lie within the material.
    if (lastPosition(tp).z > g + 1e-9) rapidMove(tp, p.x, p.y, g);
    k = rampIntoRing(tp, points, closed, g, ctx.cutZ, ctx.ramp.kind, ctx.ramp.distance, 0);
  } else {
    plungeMove(tp, p.x, p.y, ctx.cutZ, 0);
  }
  syncLast(ctx);
  return k;
}

// Descends from fromZ to toZ along the points and returns the index of the vertex where the tool
// then stands, from which the lap should go on.
int32_t rampIntoRing(ToolpathData& tp, const Polyline& points, bool closed, double fromZ, double toZ,
                     RampKind kind, double distance, double rate) {
  if (points.empty()) return 0;
  const Vec2 first = points.front();
  if (fromZ <= toZ + 1e-9 || kind == RampKind::rkNone || !(distance > 1e-6)) {
    plungeMove(tp, first.x, first.y, toZ, rate);
    return 0;
  }
  const double L = polylineLength(points, closed);
  // A ramp is at most one lap long, so a short ring is ramped more steeply than the distance asks
  // for.
  const double r = std::min(distance, L);
  feedMove(tp, first.x, first.y, fromZ, rate);
  // An open line cannot be followed round, so it is ramped in zigzag whatever the kind.
  if (kind == RampKind::rkZigzag || !closed) {
    // No lower limit on any vertex: the ramp's own heights alone.
    ZPolyline zp{points, std::vector<double>(points.size(), std::numeric_limits<double>::quiet_NaN())};
    zigzagRamp(tp, zp, closed, 0, r, fromZ, toZ);
    return 0;
  }
  const size_t n = points.size();
  double t = 0;
  // The ramp fits within one lap; the limit on e only stops the loop should rounding keep t below
  // r.
  for (size_t e = 0; e <= 2 * n && t < r - 1e-9; ++e) {
    const size_t i = e % n, j = (i + 1) % n;
    const double B = dist(points[i], points[j]);
    // Height falls in proportion to the distance covered. On a square with sides of 10, a ramp of
    // 15 from 0 to -3 passes the first corner at -2, reaches -3 halfway along the second edge,
    // runs level to vertex 2 and returns 2.
    if (t + B < r) {
      feedMove(tp, points[j].x, points[j].y, fromZ + (toZ - fromZ) * (t + B) / r, rate);
      t += B;
      continue;
    }
    Vec2 q = lerp(points[i], points[j], (r - t) / std::max(B, 1e-12));
    feedMove(tp, q.x, q.y, toZ, rate);
    feedMove(tp, points[j].x, points[j].y, toZ, rate);
    return static_cast<int32_t>(j);
  }
  return 0;
}

// Turns the ring to start at the vertex nearest to x, y, or further back where the even curve
// holding that vertex begins. The shape and direction of the ring do not change.
Polyline ringStartNear(const Polyline& ring, double x, double y) {
  const size_t n = ring.size();
  if (n == 0) return ring;
  size_t e = 0;
  double f = std::numeric_limits<double>::infinity();
  for (size_t i = 0; i < n; ++i) {
    double d = dist(ring[i], {x, y});
    if (d < f) {
      f = d;
      e = i;
    }
  }
  // Walks backwards from the nearest vertex for as long as the edges and turns look like those of
  // one arc, covering at most half the vertices.
  size_t g = e;
  size_t steps = 0;
  double walked = 0;
  bool stopped = false;
  if (n >= 3) {
    while (steps < n / 2) {
      const size_t t = (g + n - 1) % n;
      const double sg = turnSine(ring, g);
      // No turn here, so a straight stretch meets the curve at this vertex.
      if (sg < 1e-6) {
        stopped = true;
        break;
      }
      const double back = ringEdgeLength(ring, t), ahead = ringEdgeLength(ring, g);
      // Edge lengths differing by more than a factor of 1.5, or turn sines by more than 60
      // percent, mark the end of the curve.
      if (back > 1.5 * ahead || back < ahead / 1.5 || std::fabs(turnSine(ring, t) - sg) > 0.6 * sg) {
        stopped = true;
        break;
      }
      walked += back;
      // Going back further than the tool is from the nearest vertex is not accepted; the start
      // returns to that vertex.
      if (walked > f) {
        g = e;
        stopped = true;
        break;
      }
      g = t;
      ++steps;
    }
  }
  // A walk that ran out without finding an end, as on a full circle, also falls back to the
  // nearest vertex.
  return rotated(ring, stopped || n < 3 ? g : e);
}

// Without a crossing the whole segment lies on one side of the outline, so testing its midpoint
// settles which side.
bool segmentInsideRegion(const Polygons& region, double ax, double ay, double bx, double by) {
  if (!insidePolygons(region, 0.5 * (ax + bx), 0.5 * (ay + by))) return false;
  const Vec2 a{ax, ay}, b{bx, by};
  const double len = dist(a, b);
  if (len < 1e-12) return true;
  // Crossings within 1e-6 of either end are ignored, since links often start or end on an outline.
  const double lo = 1e-6 / len, hi = 1 - 1e-6 / len;
  const double minX = std::min(ax, bx), maxX = std::max(ax, bx), minY = std::min(ay, by), maxY = std::max(ay, by);
  for (const Polyline& ring : region) {
    const size_t n = ring.size();
    for (size_t i = 0; i < n; ++i) {
      const Vec2 p = ring[i], q = ring[(i + 1) % n];
      if (std::max(p.x, q.x) < minX || std::min(p.x, q.x) > maxX || std::max(p.y, q.y) < minY ||
          std::min(p.y, q.y) > maxY)
        continue;
      SegmentCrossing c = segmentIntersection(a, b, p, q);
      if (c.found && c.t > lo && c.t < hi) return false;
    }
  }
  return true;
}

// The first level is the region itself and each further one lies a step inside it, until nothing
// is left or maxCount is reached. A square of 10 with step 2 gives squares of 10, 6 and 2.
std::vector<Polygons> offsetLevels(const Polygons& region, double step, double tolerance, int32_t maxCount) {
  std::vector<Polygons> levels;
  if (!usableStepover(step)) return levels;
  Polygons current = region;
  while (!current.empty() && static_cast<int64_t>(levels.size()) < maxCount) {
    levels.push_back(current);
    current = offsetPolygons(current, -step, tolerance, JoinKind::round);
  }
  return levels;
}

std::vector<std::vector<Segment>> rasterLines(const Polygons& region, double spacing, double angle) {
  std::vector<std::vector<Segment>> lines;
  if (!usableStepover(spacing)) return lines;
  Bounds b = polygonsBounds(region);
  if (isEmpty(b)) return lines;
  const double a = angle * std::numbers::pi / 180;
  const Vec2 d{std::cos(a), std::sin(a)};
  const Vec2 across{-std::sin(a), std::cos(a)};
  // The box's diagonal bounds the region at every angle, so lines reaching D each way from the
  // middle span it completely.
  const double D = std::hypot(b.maxX - b.minX, b.maxY - b.minY);
  const double m = std::ceil(D / spacing);
  const Vec2 c{0.5 * (b.minX + b.maxX), 0.5 * (b.minY + b.maxY)};
  // Lines are laid out from the box's centre. A box of 30 by 40 with spacing 10 has D = 50 and m =
  // 5, giving 13 lines; those that miss the region are dropped after clipping.
  for (double i = -(m + 1); i <= m + 1; ++i) {
    Vec2 mid = c + across * (i * spacing);
    Vec2 p = mid - d * D, q = mid + d * D;
    std::vector<Segment> line = clipSegmentToRegion(region, p.x, p.y, q.x, q.y);
    if (!line.empty()) lines.push_back(std::move(line));
  }
  return lines;
}

// Cuts the segment at every crossing with an outline and keeps the spans whose midpoints lie
// inside, in order from a to b. Adjoining spans are not merged.
std::vector<Segment> clipSegmentToRegion(const Polygons& region, double ax, double ay, double bx, double by) {
  const Vec2 a{ax, ay}, b{bx, by};
  std::vector<double> ts{0, 1};
  for (const Polyline& ring : region) {
    const size_t n = ring.size();
    for (size_t i = 0; i < n; ++i) {
      SegmentCrossing c = segmentIntersection(a, b, ring[i], ring[(i + 1) % n]);
      if (c.found) ts.push_back(c.t);
    }
  }
  std::sort(ts.begin(), ts.end());
  std::vector<Segment> out;
  for (size_t k = 0; k + 1 < ts.size(); ++k) {
    const double t0 = ts[k], t1 = ts[k + 1];
    // A crossing at a shared vertex can be found on both edges; the empty span between such
    // duplicates is dropped.
    if (!(t1 - t0 >= 1e-9)) continue;
    Vec2 mid = lerp(a, b, 0.5 * (t0 + t1));
    if (insidePolygons(region, mid.x, mid.y)) out.push_back({lerp(a, b, t0), lerp(a, b, t1)});
  }
  return out;
}

// Splits the region into one group per outer ring, with that ring first and its holes after it. A
// region with at most one outer ring is returned whole.
std::vector<Polygons> groupIslands(const Polygons& region) {
  std::vector<size_t> outers;
  for (size_t i = 0; i < region.size(); ++i)
    if (polygonArea(region[i]) > 0) outers.push_back(i);
  if (outers.size() <= 1) return {region};
  std::vector<Polygons> areas;
  std::vector<double> areaOf;
  for (size_t i : outers) {
    areas.push_back({region[i]});
    areaOf.push_back(std::fabs(polygonArea(region[i])));
  }
  for (size_t i = 0; i < region.size(); ++i) {
    if (polygonArea(region[i]) > 0) continue;
    // A hole found inside no outer ring goes to the first group, so no ring is lost.
    size_t best = 0;
    bool found = false;
    if (!region[i].empty()) {
      const Vec2 p = region[i][0];
      for (size_t k = 0; k < outers.size(); ++k) {
        if (!insidePolygon(region[outers[k]], p.x, p.y)) continue;
        // Of several outer rings round a hole, the smallest owns it: a hole within an island of
        // area 100 that itself lies within a ring of area 900 goes with the island.
        if (!found || areaOf[k] < areaOf[best]) {
          best = k;
          found = true;
        }
      }
    }
    areas[best].push_back(region[i]);
  }
  return areas;
}

// Returns the areas to clear one after another, nearest first from x, y. Without areaFirst the
// region stays a single area.
std::vector<Polygons> orderAreas(const Polygons& region, bool areaFirst, double x, double y) {
  if (!areaFirst) return {region};
  std::vector<Polygons> areas;
  std::vector<Vec2> firsts;
  for (Polygons& a : groupIslands(region)) {
    // Areas with no first point cannot be ordered and are dropped, which keeps firsts and areas
    // index for index.
    if (a.empty() || a[0].empty()) continue;
    firsts.push_back(a[0][0]);
    areas.push_back(std::move(a));
  }
  std::vector<Polygons> out;
  out.reserve(areas.size());
  for (int32_t k : nearestNeighbourOrder(firsts, {x, y})) out.push_back(std::move(areas[static_cast<size_t>(k)]));
  return out;
}

}  // namespace mirsel
