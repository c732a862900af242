/*
 * Fills closed vectors with burning lines or inset rings. The region is built once, then each pass
 * burns it whole or island by island, and the optional outline follows after the last pass. Lines,
 * rings and flood sections all end in burnSegment, which appends to the one toolpath held in the
 * shared context. That context must have its height, powers and, for a ramp, its edge grid set
 * before the first segment is burnt. The end of the last move decides both whether a rapid is
 * needed and which shape or section comes next.
 */
#include "operations/laserfill.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "geometry/offset.h"
#include "geometry/path.h"
#include "geometry/polyline.h"
#include "operations/laser_internal.h"
#include "toolpaths/buildutil.h"

namespace mirsel {

namespace {

// Bounds the inset loop in case the offset never comes back empty.
constexpr int32_t kMaxRingLevels = 100000;

// The rings the power ramps from: every ring, or only those lying inside a larger one (holes).
Polygons rampEdges(const Polygons& region, bool outer) {
  if (outer) return region;
  std::vector<double> areas;
  // Absolute areas make the size comparison independent of the direction a ring runs in.
  for (const Polyline& r : region) areas.push_back(std::abs(polygonArea(r)));
  Polygons edges;
  for (size_t i = 0; i < region.size(); ++i) {
    if (region[i].empty()) continue;
    const Vec2 first = region[i].front();
    // Testing one point is enough as long as rings do not cross. A 10 x 10 square with a 2 x 2
    // hole keeps only the hole; an island within that hole also lies inside the square, so it is
    // kept too. Rings of equal area never count as inside each other.
    for (size_t o = 0; o < region.size(); ++o)
      if (o != i && areas[o] > areas[i] && insidePolygon(region[o], first.x, first.y)) {
        edges.push_back(region[i]);
        break;
      }
  }
  return edges;
}

Vec2 lastXY(const ToolpathData& tp, const OpSetup& setup) {
  // Before the first move the beam is taken to be at home.
  if (tp.moves.empty()) return {setup.homeX, setup.homeY};
  return {tp.moves.back().x, tp.moves.back().y};
}

void burnRings(const Polygons& area, double spacing, double tolerance, FillCtx& ctx) {
  // The first ring sits half a spacing inside the edge so that its burnt width ends about on the
  // outline. With spacing 0.1 the rings lie at 0.05, 0.15, 0.25 and so on.
  Polygons rings = offsetPolygons(area, -spacing / 2, tolerance, JoinKind::round);
  for (int32_t level = 0; !rings.empty() && level < kMaxRingLevels; ++level) {
    for (const Polyline& r : rings) {
      if (r.size() < 2) continue;
      laserMoveTo(*ctx.toolpath, r[0].x, r[0].y, ctx.z);
      for (size_t i = 1; i < r.size(); ++i) burnSegment(r[i - 1], r[i], ctx);
      // Closes the ring from its last point back to the first.
      burnSegment(r.back(), r.front(), ctx);
    }
    rings = offsetPolygons(rings, -spacing, tolerance, JoinKind::round);
  }
}

void burnLines(const Polygons& area, double spacing, double angle, const OpSetup& setup, FillCtx& ctx) {
  std::vector<std::vector<Segment>> lines = rasterLines(area, spacing, angle);
  if (!ctx.params.floodFill) {
    emitLines(lines, ctx);
    return;
  }
  const double theta = angle * std::numbers::pi / 180;
  std::vector<FloodSection> sections = floodSections(lines, std::cos(theta), std::sin(theta), spacing);
  std::vector<uint8_t> burnt(sections.size(), 0);
  // One section is burnt per round, the nearest by its first line to where the beam stopped, so
  // the position is read again each time. The work grows with the square of the section count.
  for (size_t round = 0; round < sections.size(); ++round) {
    const Vec2 at = lastXY(*ctx.toolpath, setup);
    size_t best = sections.size();
    double bestD = std::numeric_limits<double>::infinity();
    for (size_t i = 0; i < sections.size(); ++i) {
      if (burnt[i]) continue;
      const Segment& s = sections[i].lines.front().front();
      const double d = std::min(distSq(at, s.a), distSq(at, s.b));
      // The first unburnt section is taken whatever its distance, so best is a valid index after
      // the loop.
      if (best == sections.size() || d < bestD) {
        best = i;
        bestD = d;
      }
    }
    burnt[best] = 1;
    emitLines(sections[best].lines, ctx);
  }
}

}  // namespace

double rampPower(double x, double y, const FillCtx& ctx) {
  const double L = ctx.params.rampLength;
  const double d = nearestDistance(ctx.grid, x, y, L);
  // Infinity stands for no ramped edge within reach. Otherwise the power rises linearly: with
  // length 2, edge power 20 and full power 80, a distance of 0.5 gives 35. The length must be
  // above zero, which rampOn guarantees.
  if (std::isinf(d)) return ctx.power;
  return d * (ctx.power - ctx.edgePower) / L + ctx.edgePower;
}

void burnSegment(Vec2 a, Vec2 b, FillCtx& ctx) {
  ToolpathData& tp = *ctx.toolpath;
  laserMoveTo(tp, a.x, a.y, ctx.z);
  if (!ctx.rampOn) {
    feedMove(tp, b.x, b.y, ctx.z, ctx.rate);
    tp.moves.back().power = ctx.power;
    return;
  }
  // A ramp of length 2 is cut into pieces of at most 0.2, so a segment of length 1 becomes five.
  // The floor of 0.02 limits the move count for very short ramps.
  const double piece = std::max(ctx.params.rampLength / 10, 0.02);
  const double pieces = std::max(1.0, std::ceil(dist(a, b) / piece));
  // A segment of a region the program can hold never needs more; the cap keeps a broken one finite.
  const int64_t n = pieces <= 1e9 ? static_cast<int64_t>(pieces) : 1;
  double previous = 0;
  for (int64_t i = 0; i < n; ++i) {
    const Vec2 sample = lerp(a, b, (i + 0.5) / n);
    // Power is taken at the middle of the piece and rounded to half a percent, 37.3 becoming 37.5,
    // so that neighbouring pieces often match and can merge.
    const double p = std::round(2 * rampPower(sample.x, sample.y, ctx)) / 2;
    const Vec2 end = lerp(a, b, static_cast<double>(i + 1) / n);
    // Extending the last feed is exact because the pieces lie on one straight line. Requiring i >
    // 0 keeps a move from being stretched around a corner into the next segment.
    if (i > 0 && p == previous && !tp.moves.empty() && tp.moves.back().kind == MoveKind::feed) {
      Move& m = tp.moves.back();
      m.x = end.x;
      m.y = end.y;
      m.z = ctx.z;
    } else {
      feedMove(tp, end.x, end.y, ctx.z, ctx.rate);
      tp.moves.back().power = p;
    }
    previous = p;
  }
}

void emitLines(const std::vector<std::vector<Segment>>& lines, FillCtx& ctx) {
  bool forward = true;
  for (const std::vector<Segment>& line : lines) {
    if (forward) {
      for (const Segment& s : line) burnSegment(s.a, s.b, ctx);
    } else {
      // Running a line backwards needs both the segment order and the ends of each segment
      // swapped.
      for (size_t i = line.size(); i-- > 0;) burnSegment(line[i].b, line[i].a, ctx);
    }
    if (ctx.params.bidirectional) forward = !forward;
  }
}

std::vector<FloodSection> floodSections(const std::vector<std::vector<Segment>>& lines, double c, double s,
                                        double spacing) {
  std::vector<FloodSection> sections;
  for (const std::vector<Segment>& line : lines) {
    if (line.empty()) continue;
    const Vec2 a0 = line.front().a;
    const double mm = std::round((-s * a0.x + c * a0.y) / spacing);
    const int64_t m = std::abs(mm) < 4e18 ? static_cast<int64_t>(mm) : 0;
    for (const Segment& seg : line) {
      const double pa = dot(seg.a, {c, s}), pb = dot(seg.b, {c, s});
      const double lo = std::min(pa, pb), hi = std::max(pa, pb);
      // A section that took a segment of this line already ends on line m, so asking for m - 1
      // also passes over those.
      size_t into = sections.size();
      for (size_t k = sections.size(); k-- > 0;) {
        const FloodSection& f = sections[k];
        if (f.lastLine == m - 1 && f.hi >= lo && f.lo <= hi) {
          into = k;
          break;
        }
      }
      if (into == sections.size()) sections.push_back({});
      FloodSection& f = sections[into];
      f.lines.push_back({seg});
      f.lastLine = m;
      f.lo = lo;
      f.hi = hi;
    }
  }
  return sections;
}

Toolpath laserFillOp(const std::vector<Path>& paths, const Tool& tool, const LaserFillParams& params,
                     const OpSetup& setup, const std::string& name) {
  Toolpath tp = newOpToolpath(name, "Laser Fill", tool, setup);
  FillCtx ctx;
  ctx.toolpath = tp.get();
  ctx.z = laserBurnHeight(tool, setup, params.zOffset);
  ctx.rampOn = params.rampLength > 0;
  ctx.power = laserPower(tool);
  ctx.params = params;
  // Capped by the full power, so the ramp never falls towards the inside: power 30 with a minimum
  // of 50 gives a flat 30.
  ctx.edgePower = std::clamp(std::min(ctx.power, params.minPower), 0.0, 100.0);
  if (std::isnan(ctx.edgePower)) ctx.edgePower = 0;

  const Polygons region = closedRegion(paths, setup.tolerance);
  if (ctx.rampOn) ctx.grid = newSegmentGrid(rampEdges(region, params.rampOuter), params.rampLength);
  const double spacing = laserLineInterval(tool);
  const int32_t passes = std::max(1, params.passes);

  for (int32_t k = 0; k < passes && !region.empty(); ++k) {
    // Angle 0 with a step of 45 gives passes at 0, 45 and 90. Rings ignore the angle and simply
    // repeat.
    const double A = k * params.angleStep + params.angle;
    std::vector<Polygons> areas;
    if (params.eachShape) {
      std::vector<Polygons> islands = groupIslands(region);
      std::vector<Vec2> firsts;
      // An empty island still gets an entry, so the positions in firsts match those in islands.
      for (const Polygons& a : islands) firsts.push_back(a.empty() || a[0].empty() ? Vec2{} : a[0][0]);
      for (int32_t i : nearestNeighbourOrder(firsts, lastXY(*tp, setup))) areas.push_back(std::move(islands[i]));
    } else {
      areas.push_back(region);
    }
    for (const Polygons& area : areas) {
      if (params.pattern == LaserFillPattern::rings) {
        burnRings(area, spacing, setup.tolerance, ctx);
        continue;
      }
      burnLines(area, spacing, A, setup, ctx);
      if (params.crosshatch) burnLines(area, spacing, A + 90, setup, ctx);
    }
  }

  // Drawn once at full power, without the ramp, and also for open paths, which burn even when the
  // region is empty.
  if (params.outline) {
    for (const Path& path : paths) {
      if (path.verts.size() < 2) continue;
      const Vec2 s = startPoint(path);
      laserMoveTo(*tp, s.x, s.y, ctx.z);
      // Taken after the travel move, so that the rapid is not given power.
      const size_t first = tp->moves.size();
      appendPathAsMoves(*tp, path, ctx.z, setup.tolerance);
      for (size_t i = first; i < tp->moves.size(); ++i) {
        tp->moves[i].power = ctx.power;
        tp->moves[i].rate = 0;
      }
    }
  }
  tp->burnDepth = params.simDepth;
  estimateToolpathTime(*tp, 3000);
  return tp;
}

}  // namespace mirsel
