/*
 * Cuts a sloped face along vectors in several passes with whatever cutter is chosen. chamferPlan
 * samples the cutter's profile to find where it touches the face and turns that into pairs of
 * sideways offset and depth, from shallow to deep. chamferOp groups the vectors into chains,
 * offsets each chain for each pass with passCurves, and has cutResult write the moves. Width and
 * depth are tied together by the half angle, measured from the vertical, and keep says which of
 * the two is the given one.
 */
#include "operations/chamfer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "base/jsontree.h"
#include "geometry/boolean.h"
#include "geometry/offset.h"
#include "geometry/path.h"
#include "geometry/polyline.h"
#include "toolpaths/buildutil.h"
#include "toolpaths/clearing.h"
#include "toolpaths/paramjson.h"
#include "toolpaths/profileparts.h"
#include "tools/cutter.h"

namespace mirsel {

namespace {

constexpr double kDeg = std::numbers::pi / 180;
// The number of steps, not of points: the profile has one sample more, so that both the centre and
// the rim are included.
constexpr int kSamples = 2000;

double nonNegative(double v) {
  return v >= 0 ? v : 0;  // NaN too
}

// The cutter sampled across its radius: how far the face line through the tip lies above it.
struct Contact {
  // The greatest height of the face line above the cutter's profile, so how much higher the tip
  // must sit than the line for the cutter just to touch it.
  double M = 0;
  // The smallest and largest radius at which the cutter touches the face; equal when it touches at
  // one sample only.
  double inner = 0, outer = 0;
  bool noReach = false;
};

// t is the tangent of the half angle. A cutter whose height is r / t all the way touches along its
// whole flank: M 0, inner 0, outer R. One of height 0 touches with its rim: with R 3 and t 1, M is
// 3 and inner and outer are both 3.
Contact cutterContact(const Tool& tool, double t) {
  const double R = std::max(tool ? toolRadius(*tool) : 0.0, 0.001);
  // Parts of the profile above the flutes cannot cut and are left out. A flute length of 0 sets no
  // limit.
  const double limit = tool && tool->fluteLength > 0 ? tool->fluteLength + 1e-9
                                                     : std::numeric_limits<double>::infinity();
  constexpr double kNone = -std::numeric_limits<double>::infinity();
  double v[kSamples + 1];
  double M = kNone;
  for (int i = 0; i <= kSamples; ++i) {
    const double r = i * R / kSamples;
    const double h = tool ? toolHeightAt(*tool, r) : 0;
    v[i] = std::isinf(h) || h > limit ? kNone : r / t - h;
    if (v[i] > M) M = v[i];  // NaN never wins
  }
  Contact c;
  // No sample counted, so nothing of the cutter can reach the face. M goes back to 0 to keep the
  // later sums finite, and the contact falls to the centre.
  if (M == kNone) {
    c.noReach = true;
    M = 0;
  }
  int first = -1, last = -1;
  // The small tolerance gathers samples that differ only by rounding, without which a matching
  // flank would shrink to a few stray points.
  for (int i = 0; i <= kSamples; ++i)
    if (v[i] >= M - 1e-6) {
      if (first < 0) first = i;
      last = i;
    }
  if (first < 0) first = last = 0;
  c.M = M;
  c.inner = first * R / kSamples;
  c.outer = last * R / kSamples;
  return c;
}

// One unit of input: an island of the closed vectors, or one open line.
struct ChamferChain {
  Polygons rings;
  bool open = false;
};

// Closed vectors are first joined into one region and then split into islands, so a chain may hold
// several rings. Open lines lose repeated points and are dropped if fewer than two remain. The
// rings of each chain returned are not empty, which chamferOp relies on when it takes the first
// point.
std::vector<ChamferChain> chamferChains(const std::vector<Path>& paths, double tol) {
  std::vector<Path> closed;
  std::vector<ChamferChain> chains;
  std::vector<ChamferChain> open;
  for (const Path& p : paths) {
    if (p.closed && p.verts.size() >= 3) {
      closed.push_back(p);
    } else if (p.verts.size() >= 2) {
      Polyline pts = dedupPoints(flattenPath(p, tol), 1e-9, false);
      if (pts.size() >= 2) open.push_back({{std::move(pts)}, true});
    }
  }
  if (!closed.empty())
    for (Polygons& island : groupIslands(regionOfPaths(closed, tol)))
      if (!island.empty()) chains.push_back({std::move(island), false});
  for (ChamferChain& c : open) chains.push_back(std::move(c));
  return chains;
}

// The working values of one chamferOp call.
struct ChamferRun {
  // The three pointers borrow from chamferOp's arguments and its toolpath, so a run must not
  // outlive that call.
  const ChamferParams* params = nullptr;
  const OpSetup* setup = nullptr;
  ToolpathData* tp = nullptr;
  JoinKind join = JoinKind::round;
  bool climb = true;
  double topZ = 0;
};

// The left of the travel direction for climb, the right otherwise: for u (1, 0) that is (0, 1) or
// (0, -1).
Vec2 leadSide(Vec2 u, bool climb) {
  return climb ? Vec2{-u.y, u.x} : Vec2{u.y, -u.x};
}

void feedThrough(ToolpathData& tp, const Polyline& pts, double z) {
  for (Vec2 p : pts) feedMove(tp, p.x, p.y, z, 0);
}

// Writes one curve at one depth: approach, entry, cut, lead-out and retract. P needs at least two
// points, and a ring must not repeat its first point at the end, since the closing move is added
// here.
void cutResult(const ChamferRun& run, Polyline P, bool closed, double z, Vec2 start) {
  const ChamferParams& p = *run.params;
  ToolpathData& tp = *run.tp;
  if (closed) P = ringStartNear(P, start.x, start.y);
  const size_t n = P.size();
  const Vec2 u = normalized(P[1] - P[0], 1e-9);
  const Vec2 side = leadSide(u, run.climb);
  const Polyline overlap = closed && p.overlap > 1e-6 ? ringPointsToLength(P, p.overlap) : Polyline{};
  const Polyline leadIn = leadInPoints(P[0], u, side, p.lead);
  const Vec2 entry = leadIn.empty() ? P[0] : leadIn[0];
  rapidAtSafe(tp, entry.x, entry.y);
  Polyline rest;
  // A lead-in goes before a ramp: the ramp is used only when there are no lead points.
  const bool ramped = leadIn.empty() && p.ramp.kind != RampKind::rkNone && p.ramp.distance > 0;
  if (!leadIn.empty()) {
    // The plunge happens at the lead's far end, away from the contour, and the lead is then fed at
    // full depth to P[0].
    plungeMove(tp, entry.x, entry.y, z, 0);
    feedThrough(tp, Polyline(leadIn.begin() + 1, leadIn.end()), z);
    feedMove(tp, P[0].x, P[0].y, z, 0);
  } else if (ramped) {
    rapidMove(tp, P[0].x, P[0].y, run.topZ + 0.5);
    const int32_t k = rampIntoRing(tp, P, closed, run.topZ + 0.5, z, p.ramp.kind, p.ramp.distance, 0);
    if (closed) {
      // k is taken as the ring point where the ramp reaches full depth. The ring is finished from
      // there and the part cut while descending is then cut again: with 6 points and k 2 the order
      // is 3, 4, 5, 0, 1, 2. Only when k is 0 is the overlap added instead.
      const size_t ks = static_cast<size_t>(std::max(k, 0));
      rest.insert(rest.end(), P.begin() + static_cast<std::ptrdiff_t>(ks + 1), P.end());
      rest.push_back(P[0]);
      if (ks == 0)
        rest.insert(rest.end(), overlap.begin(), overlap.end());
      else
        rest.insert(rest.end(), P.begin() + 1, P.begin() + static_cast<std::ptrdiff_t>(ks + 1));
    } else {
      // The whole open line is cut from P[1] on, so this counts on the ramp leaving the tool at
      // P[0].
      rest.assign(P.begin() + 1, P.end());
    }
  } else {
    plungeMove(tp, P[0].x, P[0].y, z, 0);
  }
  if (!ramped) {
    rest.assign(P.begin() + 1, P.end());
    if (closed) {
      rest.push_back(P[0]);
      rest.insert(rest.end(), overlap.begin(), overlap.end());
    }
  }
  feedThrough(tp, rest, z);
  if (p.lead.kind != LeadKind::none) {
    const Vec3 last = lastPosition(tp);
    const Vec2 at{last.x, last.y};
    // The lead-out follows the last stretch really cut, which may end partway along a side because
    // of the overlap. An open line of two points leaves only one in rest, so the point before
    // comes from P.
    const Vec2 before = rest.size() >= 2 ? rest[rest.size() - 2] : (closed ? P[n - 1] : P[n - 2]);
    const Vec2 d = normalized(at - before, 1e-9);
    feedThrough(tp, leadOutPoints(at, d, leadSide(d, run.climb), p.lead), z);
  }
  retractToSafe(tp);
}

// The offset curves of one chain for one pass, in the sense that keeps the face on the proper side.
Polygons passCurves(const ChamferRun& run, const ChamferChain& chain, double distance, bool keep) {
  // Offsetting may leave nothing, for instance when a ring closes up, and the pass then has no
  // curves. Curves too short for cutResult are dropped, and a distance of nearly 0 uses the rings
  // as they are.
  const double tol = run.setup->tolerance;
  Polygons out;
  if (chain.open) {
    for (Polyline& c : offsetOpenPolyline(chain.rings[0], distance, tol, run.join))
      if (c.size() >= 2) out.push_back(std::move(c));
  } else if (std::fabs(distance) < 1e-9) {
    out = chain.rings;
  } else {
    for (Polyline& r : offsetPolygons(chain.rings, distance, tol, run.join))
      if (r.size() >= 3) out.push_back(std::move(r));
  }
  // Turning the points round swaps the side the material lies on, and with it climb and
  // conventional cutting.
  if (!keep)
    for (Polyline& c : out) std::reverse(c.begin(), c.end());
  return out;
}

}  // namespace

ChamferParams initChamferParams() {
  return ChamferParams{};
}

// Enumerations are written as numbers, so their order is part of the file format. chamferFromJson
// reads the same keys.
Json chamferToJson(const ChamferParams& p) {
  Json o = Json::object();
  o["startDepth"] = p.startDepth;
  o["width"] = p.width;
  o["depth"] = p.depth;
  o["keep"] = static_cast<int32_t>(p.keep);
  o["angle"] = p.angle;
  o["side"] = static_cast<int32_t>(p.side);
  o["slope"] = static_cast<int32_t>(p.slope);
  o["direction"] = static_cast<int32_t>(p.direction);
  o["overcut"] = p.overcut;
  o["allowance"] = p.allowance;
  o["sharpCorners"] = p.sharpCorners;
  o["ramp"] = rampToJson(p.ramp);
  Json lead = Json::object();
  lead["kind"] = static_cast<int32_t>(p.lead.kind);
  lead["length"] = p.lead.length;
  o["lead"] = std::move(lead);
  o["overlap"] = p.overlap;
  return o;
}

// Anything but an object gives the default parameters, and a missing number takes the value given
// beside its key. The choices pass through clamping helpers with their highest allowed value, so a
// file cannot bring in an unknown one.
ChamferParams chamferFromJson(const Json& node) {
  ChamferParams p;
  if (!node.is_object()) return p;
  p.startDepth = jsonNumber(node, "startDepth", 0);
  p.width = jsonNumber(node, "width", 3);
  p.depth = jsonNumber(node, "depth", 3);
  p.keep = clampedByte(node, "keep", 1);
  p.angle = jsonNumber(node, "angle", 45);
  p.side = clampedEnum<CutSide>(node, "side", 1, CutSide::inside);
  p.slope = clampedByte(node, "slope", 1);
  p.direction = clampedEnum<CutDirection>(node, "direction", 1);
  p.overcut = jsonNumber(node, "overcut", 0);
  p.allowance = jsonNumber(node, "allowance", 0);
  p.sharpCorners = jsonBool(node, "sharpCorners", true);
  if (const Json* r = jsonObject(node, "ramp")) p.ramp = rampFromJson(*r);
  if (const Json* l = jsonObject(node, "lead")) {
    p.lead.kind = clampedEnum<LeadKind>(*l, "kind", 2);
    p.lead.length = jsonNumber(*l, "length", 3);
  }
  p.overlap = jsonNumber(node, "overlap", 0);
  return p;
}

// The limits on the included angle keep the half angle clear of 0 and 90 degrees, where the
// tangent would vanish or blow up.
bool toolSetsChamferAngle(const Tool& tool) {
  return tool && (tool->kind == ToolKind::vBit || tool->kind == ToolKind::engraving) && tool->includedAngle > 0.5 &&
         tool->includedAngle < 179.5;
}

// A tool with an angle of its own overrides the parameter: 90 degrees included gives 45. Otherwise
// the typed angle is held between 1 and 89, and NaN becomes 1.
double chamferHalfAngle(const Tool& tool, const ChamferParams& p) {
  if (toolSetsChamferAngle(tool)) return tool->includedAngle / 2;
  return std::isnan(p.angle) ? 1 : std::clamp(p.angle, 1.0, 89.0);
}

// Returns width and depth, with the one not kept worked out anew. At 60 degrees a kept depth of 2
// gives a width of about 3.46; at 45 degrees a kept width of 3 gives a depth of 3. Negative and
// NaN sizes count as 0.
std::pair<double, double> chamferSize(const ChamferParams& p, double halfAngle) {
  const double t = std::tan(halfAngle * kDeg);
  if (p.keep == 1) {
    const double d = nonNegative(p.depth);
    return {t * d, d};
  }
  const double w = nonNegative(p.width);
  return {w, w / t};
}

// Makes the width the given size and brings the depth in line. The half angle must lie between 0
// and 90 degrees, as chamferHalfAngle returns it.
void setChamferWidth(ChamferParams& p, double width, double halfAngle) {
  p.width = width;
  p.keep = 0;
  p.depth = width / std::tan(halfAngle * kDeg);
}

void setChamferDepth(ChamferParams& p, double depth, double halfAngle) {
  p.depth = depth;
  p.keep = 1;
  p.width = depth * std::tan(halfAngle * kDeg);
}

// Here x runs sideways from the foot of the face, at depth d, to its top edge at x = w. A 90
// degree bit of radius 6 touching along its whole flank, with width and depth 3, pass depth 1 and
// stepover 1, gets x 2, 1, 0 and depths 1, 2, 3.
ChamferPlan chamferPlan(const Tool& tool, const ChamferParams& p) {
  ChamferPlan plan;
  plan.halfAngle = chamferHalfAngle(tool, p);
  plan.angleFromTool = toolSetsChamferAngle(tool);
  const auto [w, d] = chamferSize(p, plan.halfAngle);
  plan.width = w;
  plan.depth = d;
  const double a = plan.halfAngle * kDeg;
  const double t = std::tan(a);
  const Contact c = cutterContact(tool, t);
  plan.noReach = c.noReach;
  plan.contactInner = c.inner;
  plan.contactOuter = c.outer;
  const double b = c.outer - c.inner;
  // The allowance is measured square to the face, so sideways it is longer: 0.1 at 45 degrees
  // becomes about 0.14. It shifts the passes away from the face without changing their depths.
  const double aH = p.allowance / std::cos(a);
  const double xStart = -c.inner - p.overcut - aH;
  const double P = tool ? tool->passDepth : 0;
  const double S = tool && tool->stepover > 0 ? tool->stepover : 0.1;
  plan.pointContact = std::max(std::sin(a) * S, 0.05) > b;
  // Neighbouring passes overlap by a tenth of the contact width, or lie one stepover apart along
  // the face, whichever is the larger step sideways.
  double step = std::max(0.9 * b, S * std::sin(a));
  double xEnd = w - aH - c.outer;
  // With a pass depth set, neighbouring passes differ by no more than P in depth, and the first
  // pass is moved towards the top edge until it is no deeper than P.
  if (P > 0) {
    step = std::min(step, P * t);
    xEnd = std::max(xEnd, (d - c.M - P) * t - aH);
  }
  // Keeps the division below away from a step of 0.
  step = std::max(step, 0.01);
  std::vector<double> xs;
  // Written as a negation so that NaN also ends up here, with the final pass alone.
  if (!(xStart + 1e-6 < xEnd)) {
    xs.push_back(xStart);
  } else {
    // Passes as depth passes: never more than a cut has, whatever a tiny step asks for.
    const double count = std::ceil((xEnd - xStart) / step - 1e-9);
    const int32_t n = count >= 1 ? static_cast<int32_t>(std::min<double>(count, kMaxPasses)) : 1;
    // Runs from the shallow end to the final pass, which takes xStart itself so that rounding
    // cannot shift the finished face.
    for (int32_t j = 0; j <= n; ++j) xs.push_back(j == n ? xStart : xEnd - j * (xEnd - xStart) / n);
  }
  for (size_t j = 0; j < xs.size(); ++j) {
    const double x = xs[j];
    const double z = d - (aH + x) / t - c.M;
    // Passes that would run at or above the start depth cut nothing and are left out, but the last
    // one is kept in any case, so a plan has at least one pass.
    if (!(z > 0.0001) && j + 1 < xs.size()) continue;
    // Slope 1 mirrors the offset across the width: with w 3, x 2 becomes 1.
    plan.offsets.push_back(p.slope == 1 ? w - x : x);
    plan.depths.push_back(p.startDepth + z);
  }
  plan.passCount = static_cast<int32_t>(plan.depths.size());
  plan.finalDepth = plan.depths.empty() ? p.startDepth + d : plan.depths.back();
  return plan;
}

// Collects the points met when walking length L along the ring from P[0], which is not itself
// included. On a square of side 10 from (0, 0) by way of (10, 0), L 15 gives (10, 0) and (10, 5).
// The walk may go past the start but ends after four laps, and sides of no length are skipped so
// that none is divided by.
Polyline ringPointsToLength(const Polyline& P, double L) {
  Polyline out;
  const size_t n = P.size();
  if (n == 0) return out;
  double sofar = 0;
  for (size_t i = 0; i < 4 * n; ++i) {
    const Vec2 a = P[i % n], b = P[(i + 1) % n];
    const double seg = dist(a, b);
    if (seg <= 1e-12) continue;
    if (sofar + seg >= L - 1e-9) {
      out.push_back(lerp(a, b, std::clamp((L - sofar) / seg, 0.0, 1.0)));
      break;
    }
    out.push_back(b);
    sofar += seg;
  }
  return out;
}

// Returns a toolpath without moves when there is nothing to cut. Each chain gets its passes from
// shallow to deep before the next chain is begun, and the chains are ordered by nearness from the
// home position.
Toolpath chamferOp(const std::vector<Path>& paths, const Tool& tool, const ChamferParams& params,
                   const OpSetup& setup, const std::string& name) {
  Toolpath tp = newOpToolpath(name, "Chamfer", tool, setup);
  const ChamferPlan plan = chamferPlan(tool, params);
  if (plan.passCount == 0) return tp;
  // The sign turns the plan's offsets towards the inside or the outside of the vectors. A slope of
  // 1 puts the tool on the other side of the face, so e, which decides the direction of travel,
  // flips with it.
  const double s = params.side == CutSide::inside ? -1 : 1;
  const double e = params.slope == 1 ? -s : s;
  ChamferRun run;
  run.params = &params;
  run.setup = &setup;
  run.tp = tp.get();
  run.join = params.sharpCorners ? JoinKind::miter : JoinKind::round;
  run.climb = params.direction == CutDirection::climb;
  run.topZ = setup.materialTop - params.startDepth;
  const std::vector<ChamferChain> chains = chamferChains(paths, setup.tolerance);
  if (chains.empty()) return tp;
  std::vector<Vec2> firsts;
  for (const ChamferChain& c : chains) firsts.push_back(c.rings[0][0]);
  const bool keep = (e > 0) == run.climb;
  for (int32_t ci : nearestNeighbourOrder(firsts, {setup.homeX, setup.homeY})) {
    const ChamferChain& chain = chains[static_cast<size_t>(ci)];
    for (size_t k = 0; k < plan.depths.size(); ++k) {
      const double z = setup.materialTop - plan.depths[k];
      const Polygons curves = passCurves(run, chain, plan.offsets[k] * s, keep);
      // Each pass starts from where the tool last was, or from home before the first move. This
      // sets both the order of the curves and the point where a ring is entered.
      Vec2 start{setup.homeX, setup.homeY};
      if (!tp->moves.empty()) {
        const Vec3 l = lastPosition(*tp);
        start = {l.x, l.y};
      }
      std::vector<Vec2> heads;
      for (const Polyline& c : curves) heads.push_back(c[0]);
      for (int32_t i : nearestNeighbourOrder(heads, start))
        cutResult(run, curves[static_cast<size_t>(i)], !chain.open, z, start);
    }
  }
  estimateToolpathTime(*tp, 3000);
  return tp;
}

}  // namespace mirsel
