// A rail turned into a guide for the moulding's passes, the pass curves at any distance across, and
// the moves of a list of passes: back and forth along an open rail, loops round a closed one.
//
// The corner treatment comes from offsetting twice: the rail out to the far edge of the moulding
// (outside corners mitred or rolled), then that edge back in to each pass (the far edge's inside
// corners, the apexes of the rail's inside corners, mitred into a crease or rolled).
#include <algorithm>
#include <cmath>
#include <limits>

#include "geometry/offset.h"
#include "geometry/polyline.h"
#include "operations/moulding.h"
#include "toolpaths/clearing.h"

namespace mirsel {

namespace {

JoinKind joinOf(bool sharp) { return sharp ? JoinKind::miter : JoinKind::round; }

// Overrides are matched by position, so the corners passed here must lie on vertices of the curves
// being offset.
std::vector<JoinOverride> overridesOf(const std::vector<MouldingCorner>& corners) {
  std::vector<JoinOverride> out;
  out.reserve(corners.size());
  for (const MouldingCorner& c : corners) out.push_back({{c.x, c.y}, joinOf(c.sharp)});
  return out;
}

// The profile-side normal of a unit direction.
Vec2 sideNormal(Vec2 u, bool clockwise) { return clockwise ? Vec2{-u.y, u.x} : Vec2{u.y, -u.x}; }

}  // namespace

// A rail too short to use comes back from mouldingGuide with its points cleared and no curves,
// which fails here.
bool guideUsable(const MouldingGuide& guide) {
  return guide.points.size() >= (guide.closed ? 3u : 2u) && !guide.curves.empty();
}

// Flattens the rail, offsets it to the far edge of the moulding, then locates on that edge the
// apexes of the rail's inside corners, so that passCurves can apply their sharp or rolled choice
// on the way back in.
MouldingGuide mouldingGuide(const Path& rail, double tolerance, double offset, const MouldingParams& p) {
  MouldingGuide g;
  g.closed = rail.closed && rail.verts.size() > 2;
  g.offset = offset;
  g.sharpDefault = p.sharpCorners;
  g.points = dedupPoints(flattenPath(rail, tolerance), 1e-9, g.closed);
  if (g.points.size() < (g.closed ? 3u : 2u)) {
    g.points.clear();
    return g;
  }
  if (g.closed) g.ccw = isCcw(g.points);
  const bool clockwise = g.closed && !g.ccw;

  const std::vector<CornerHandle> handles = cornerHandles(rail);
  // Only outside corners open a gap that needs a join when offsetting outwards; inside corners get
  // theirs in the second offset.
  std::vector<JoinOverride> outside;
  for (const CornerHandle& h : handles) {
    if (!h.inside) outside.push_back({h.pos, joinOf(cornerIsSharp(p, h.pos.x, h.pos.y))});
  }
  if (g.closed) {
    Polyline ring = g.points;
    // The ring is offset counter-clockwise, so a positive distance grows it whichever way the rail
    // was drawn. passCurves restores the rail's direction.
    if (clockwise) std::reverse(ring.begin(), ring.end());
    g.curves = offsetPolygons({ring}, offset, tolerance, joinOf(p.sharpCorners), outside);
  } else {
    g.curves = offsetOpenPolyline(g.points, offset, tolerance, joinOf(p.sharpCorners), outside);
  }

  for (const CornerHandle& h : handles) {
    // Nearly parallel tangents have no usable intersection, and their cross product is the divisor
    // below.
    if (!h.inside || std::fabs(cross(h.tangentIn, h.tangentOut)) < 1e-9) continue;
    // The far edge's corner: where the two sides, each moved out by the offset, meet.
    const Vec2 a = h.pos + sideNormal(h.tangentIn, clockwise) * offset;
    const Vec2 b = h.pos + sideNormal(h.tangentOut, clockwise) * offset;
    // Distance along the incoming side to the intersection. For a corner at the origin of an open
    // rail turning from (1, 0) to (0, -1) with offset 10, a is (0, -10), b is (-10, 0), s is -10
    // and the apex is (-10, -10).
    const double s = cross(b - a, h.tangentOut) / cross(h.tangentIn, h.tangentOut);
    const Vec2 apex = a + h.tangentIn * s;
    double best = std::numeric_limits<double>::infinity();
    Vec2 nearest{};
    for (const Polyline& c : g.curves) {
      for (Vec2 q : c) {
        const double d = dist(q, apex);
        if (d < best) {
          best = d;
          nearest = q;
        }
      }
    }
    // The vertex found is stored, not the computed apex, because the override has to match a real
    // point. The limit is 4 for an offset of 20 and 0.5 for an offset of 1. An apex with no vertex
    // that near adds no override, and the default join applies.
    if (best <= std::max(0.2 * offset, 0.5)) {
      g.corners.push_back({nearest.x, nearest.y, cornerIsSharp(p, h.pos.x, h.pos.y)});
    }
  }
  return g;
}

Polygons passCurves(const MouldingGuide& guide, double u, double tolerance) {
  // The distance back from the far edge to the pass: offset 30 and u 10 give 20, applied as an
  // offset of -20. At practically zero the far edge itself is the pass.
  const double delta = guide.offset - u;
  Polygons out;
  const std::vector<JoinOverride> corners = overridesOf(guide.corners);
  if (guide.closed) {
    Polygons rings = std::fabs(delta) < 1e-9
                         ? guide.curves
                         : offsetPolygons(guide.curves, -delta, tolerance, joinOf(guide.sharpDefault), corners);
    for (Polyline& r : rings) {
      if (r.size() < 3) continue;
      if (!guide.ccw) std::reverse(r.begin(), r.end());
      out.push_back(std::move(r));
    }
    return out;
  }
  for (const Polyline& c : guide.curves) {
    if (c.size() < 2) continue;
    if (std::fabs(delta) < 1e-9) {
      out.push_back(c);
      continue;
    }
    for (Polyline& l : offsetOpenPolyline(c, -delta, tolerance, joinOf(guide.sharpDefault), corners)) {
      if (l.size() >= 2) out.push_back(std::move(l));
    }
  }
  return out;
}

void emitPasses(ToolpathData& tp, const MouldingGuide& guide, const std::vector<double>& positions,
                const std::vector<double>& zs, const std::vector<double>& lifts, const OpSetup& setup,
                double tolerance, RampKind rampKind, double rampDistance, double startZ) {
  // Extra entries in a longer list are ignored.
  const size_t count = std::min({positions.size(), zs.size(), lifts.size()});
  bool havePrev = false;
  Vec2 prevEnd{};
  double prevZ = 0;
  bool backwards = false;
  for (size_t k = 0; k < count; ++k) {
    const double z = zs[k];
    Polygons curves = passCurves(guide, positions[k], tolerance);
    // A pass without curves leaves the direction and the previous end untouched, so back and forth
    // continues with the next real pass.
    if (curves.empty()) continue;
    if (!guide.closed) {
      if (backwards) {
        // Both the order of the curves and the points within each are reversed, so the pass starts
        // at the end where the last one finished.
        std::reverse(curves.begin(), curves.end());
        for (Polyline& c : curves) std::reverse(c.begin(), c.end());
      }
      backwards = !backwards;
    }
    for (Polyline& curve : curves) {
      if (guide.closed) {
        const Vec2 near = havePrev ? prevEnd : guide.points.front();
        // Starting the loop near the previous end keeps the link between passes short.
        curve = ringStartNear(curve, near.x, near.y);
      }
      const Vec2 start = curve.front();
      bool linked = false;
      if (havePrev && k > 0) {
        // Allows for a step widened at corners and for flattening error: positions 2 apart with
        // tolerance 0.01 give 3.101. A start farther away is reached at safe height.
        const double reach = 1.5 * std::fabs(positions[k] - positions[k - 1]) + 10 * tolerance + 0.001;
        linked = dist(start, prevEnd) <= reach;
      }
      int32_t s = 0;
      if (linked && lifts[k] == -std::numeric_limits<double>::infinity()) {
        feedMove(tp, start.x, start.y, z, 0);
      } else if (linked) {
        // The lift is capped at safeZ but never drops below the pass just cut, so the first rapid
        // cannot go down. With safeZ 5 and lift -2, a previous z of -3 gives -2 and one of -1
        // gives -1.
        const double h = std::max(std::min(setup.safeZ, lifts[k]), prevZ);
        rapidMove(tp, prevEnd.x, prevEnd.y, h);
        rapidMove(tp, start.x, start.y, h);
        plungeMove(tp, start.x, start.y, z, 0);
      } else {
        rapidAtSafe(tp, start.x, start.y);
        // A ramp needs height to descend through; without any, the tool plunges straight to the
        // pass.
        if (rampKind != RampKind::rkNone && startZ > z + 1e-9) {
          const double from = std::min(setup.safeZ, startZ);
          plungeMove(tp, start.x, start.y, from, 0);
          s = rampIntoRing(tp, curve, guide.closed, from, z, rampKind, rampDistance, 0);
        } else {
          plungeMove(tp, start.x, start.y, z, 0);
        }
      }
      const size_t n = curve.size();
      if (guide.closed) {
        const size_t s0 = static_cast<size_t>(std::clamp<int32_t>(s, 0, static_cast<int32_t>(n) - 1));
        // Running j up to n returns to the vertex where the loop began, so the whole ring is cut
        // at z, including the stretch a ramp passed over higher up.
        for (size_t j = 1; j <= n; ++j) {
          const Vec2 q = curve[(s0 + j) % n];
          feedMove(tp, q.x, q.y, z, 0);
        }
        prevEnd = curve[s0];
      } else {
        for (size_t j = 1; j < n; ++j) feedMove(tp, curve[j].x, curve[j].y, z, 0);
        prevEnd = curve.back();
      }
      prevZ = z;
      havePrev = true;
    }
  }
}

}  // namespace mirsel
