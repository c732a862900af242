/*
 * Turns the chosen vectors into passes at a single tip height, each pass offset from the vectors
 * by edgeFormOffset. edgeFormOp merges the closed vectors into one region and keeps the open ones
 * apart; for each pass closedCuts and openCuts produce the lines to follow, which are ordered from
 * where the tool last stopped. cutOne then extends each line into a full track through cutTrack
 * and emits it directly or through walkClearingChips. EdgeRun carries the heights and the toolpath
 * between these steps, and the order of calls matters because moves are appended relative to the
 * last position.
 */
#include "toolpaths/edgeform.h"

#include <algorithm>
#include <cmath>

#include "geometry/boolean.h"
#include "geometry/offset.h"
#include "geometry/path.h"
#include "geometry/polyline.h"
#include "toolpaths/buildutil.h"
#include "tools/cutter.h"

namespace mirsel {

namespace {

struct Cut {
  Polyline points;
  bool closed = false;
};

// The values of one calculation shared by its phases.
struct EdgeRun {
  const EdgeFormParams* params = nullptr;
  const OpSetup* setup = nullptr;
  ToolpathData* tp = nullptr;
  double radius = 0;
  double tipZ = 0;
  double entryTopZ = 0;
  bool stockValid = false;
  bool chips = false;
};

// Whether a line is cut in the direction the offset gave it. Beside the vectors, conventional
// outside and climb inside keep it, while climb outside and conventional inside reverse it; on the
// line only climb keeps it.
bool keepsOrientation(const EdgeFormParams& p) {
  const bool onLine = p.side == CutSide::onLine;
  if (onLine) return p.direction == CutDirection::climb;
  return (p.direction == CutDirection::conventional) != (p.side == CutSide::inside);
}

double sideDistance(const EdgeFormParams& p, double offset) {
  return p.side == CutSide::inside ? -offset : offset;
}

Vec2 unitDir(Vec2 a, Vec2 b) {
  return normalized(b - a, 1e-9);
}

// Zero inside the rectangle. For one spanning 0 to 100 on both axes, the point (103, 104) gives
// hypot(3, 4) = 5.
double distToRect(const Bounds& r, Vec2 p) {
  const double dx = std::max({r.minX - p.x, 0.0, p.x - r.maxX});
  const double dy = std::max({r.minY - p.y, 0.0, p.y - r.maxY});
  return std::hypot(dx, dy);
}

std::vector<Cut> closedCuts(const EdgeRun& run, const Polygons& region, const std::vector<const Path*>& sources,
                            const std::vector<Vec2>& starts, double offset) {
  const EdgeFormParams& p = *run.params;
  const double tol = run.setup->tolerance;
  const Polygons rings = p.side == CutSide::onLine ? region : offsetPolygons(region, sideDistance(p, offset), tol, JoinKind::round);
  std::vector<Cut> cuts;
  for (const Polyline& ring : rings) {
    if (ring.size() < 3) continue;
    // Offsetting the merged region loses track of which vector a ring came from, so the ring takes
    // the source whose start point is closest to one of its vertices. The starts run parallel to
    // the sources, so one index serves both.
    size_t src = 0;
    double best = 0;
    bool found = false;
    for (size_t s = 0; s < starts.size(); ++s)
      for (Vec2 v : ring) {
        double d = distSq(v, starts[s]);
        if (!found || d < best) {
          best = d;
          src = s;
          found = true;
        }
      }
    const Polyline source = flattenPath(*sources[src], tol);
    Polyline r = alignRingStart(ring, source, tol);
    if (!keepsOrientation(p)) {
      std::reverse(r.begin(), r.end());
      // Reversing makes the aligned first vertex the last one, so the start has to be aligned
      // again.
      r = alignRingStart(r, source, tol);
    }
    cuts.push_back({std::move(r), true});
  }
  return cuts;
}

std::vector<Cut> openCuts(const EdgeRun& run, const std::vector<const Path*>& open, double offset) {
  const EdgeFormParams& p = *run.params;
  const double tol = run.setup->tolerance;
  std::vector<Cut> cuts;
  for (const Path* path : open) {
    const Polyline points = flattenPath(*path, tol);
    Polygons pieces = p.side == CutSide::onLine ? Polygons{points}
                                         : offsetOpenPolyline(points, sideDistance(p, offset), tol, JoinKind::round);
    for (Polyline& piece : pieces) {
      if (piece.size() < 2) continue;
      // The side was already fixed by the offset along the drawn direction, so reversing here
      // changes the travel only.
      if (!keepsOrientation(p)) std::reverse(piece.begin(), piece.end());
      cuts.push_back({std::move(piece), false});
    }
  }
  return cuts;
}

// The way the tool travels for one cut, leads and returns included.
Polyline cutTrack(EdgeRun& run, const Cut& cut) {
  const EdgeFormParams& p = *run.params;
  const Polyline& P = cut.points;
  const size_t m = P.size();
  Polyline W;
  // A plunged open cut without an exit hole retraces itself to leave through its entry: points A,
  // B, C become A, B, C, B, A. With an exit hole the track ends at C.
  if (p.plunge) {
    W = P;
    if (cut.closed)
      W.push_back(P[0]);
    else if (!p.exitHole)
      for (size_t i = m - 1; i-- > 0;) W.push_back(P[i]);
    return W;
  }
  if (cut.closed) {
    const Vec2 u = unitDir(P[0], P[1]);
    const Vec2 left{-u.y, u.x}, right{u.y, -u.x};
    // The lead leaves the ring sideways, at right angles to its first stretch. On the line it
    // points into the ring; otherwise left of travel for climb and right for conventional. With
    // P[0] at (0, 0), P[1] at (10, 0), climb and a lead of 5, L is (0, 5).
    Vec2 normal;
    if (p.side == CutSide::onLine)
      normal = isCcw(P) ? left : right;
    else
      normal = p.direction == CutDirection::conventional ? right : left;
    const Vec2 L = P[0] + normal * p.lead;
    W.push_back(L);
    W.insert(W.end(), P.begin(), P.end());
    W.push_back(P[0]);
    W.push_back(L);
    return W;
  }
  const Vec2 u0 = unitDir(P[0], P[1]), u1 = unitDir(P[m - 2], P[m - 1]);
  const Vec2 in = P[0] - u0 * p.lead, out = P[m - 1] + u1 * p.lead;
  W.push_back(in);
  W.insert(W.end(), P.begin(), P.end());
  W.push_back(out);
  // Counts the lead ends where the tool would still overlap the stock rectangle while going down
  // or up. This adds to the toolpath, so the track of a cut must be built only once.
  if (run.stockValid)
    for (Vec2 end : {in, out})
      if (distToRect(run.setup->bounds, end) < run.radius - 1e-6) ++run.tp->liftsInMaterial;
  return W;
}

// Chooses the move from the last position in the toolpath: a change of height alone becomes a
// rapid only when it goes up to the safe height, and a plunge move otherwise.
void emitPoint(const EdgeRun& run, Vec3 q) {
  ToolpathData& tp = *run.tp;
  const Vec3 last = lastPosition(tp);
  if (std::fabs(q.x - last.x) <= 1e-9 && std::fabs(q.y - last.y) <= 1e-9) {
    if (q.z > run.tipZ && std::fabs(q.z - tp.safeZ) <= 1e-9)
      rapidMove(tp, q.x, q.y, q.z);
    else
      plungeMove(tp, q.x, q.y, q.z, 0);
  } else {
    feedMove(tp, q.x, q.y, q.z, 0);
  }
}

// The track walked with a retreat to its start every `every` of cutting, then back to where it stopped.
void walkClearingChips(const EdgeRun& run, const Polyline& W, bool exitLift) {
  const EdgeFormParams& p = *run.params;
  ToolpathData& tp = *run.tp;
  const double safeZ = tp.safeZ;
  std::vector<Vec3> T;
  double acc = 0;
  if (p.plunge) {
    T.push_back({W[0].x, W[0].y, safeZ});
    // Starts below zero so that the descent through air does not count as cutting. With the safe
    // height at 5, the top at 0 and the tip at -3, acc goes from -5 to 3 over the 8 of plunge.
    acc = run.setup->materialTop - safeZ;
  } else {
    plungeMove(tp, W[0].x, W[0].y, run.tipZ, 0);
  }
  T.push_back({W[0].x, W[0].y, run.tipZ});
  for (size_t i = 1; i < W.size(); ++i) T.push_back({W[i].x, W[i].y, run.tipZ});
  // Last point that counts towards clearing; the exit lift, if there is one, comes after it and is
  // emitted at the end.
  const size_t c = T.size() - 1;
  if (exitLift) T.push_back({W.back().x, W.back().y, run.entryTopZ});
  // Each clearing re-runs the whole track so far: never more than kMaxChipClearings of them.
  double trackLength = std::max(acc, 0.0);
  for (size_t j = 1; j <= c; ++j) trackLength += length(T[j] - T[j - 1]);
  const double every = std::max(p.clearEvery, trackLength / kMaxChipClearings);
  // after[j]: the track still to cut once T[j] is reached. The end of the cut is where this is nil,
  // which may come before T[c] when the track finishes with points on top of each other (a lead of 0).
  std::vector<double> after(c + 1, 0.0);
  for (size_t j = c; j-- > 1;) after[j] = after[j + 1] + length(T[j + 1] - T[j]);
  // Holds the points reached so far, including stops in the middle of a stretch, so the way out
  // and back follows exactly the path already cut.
  std::vector<Vec3> visited{T[0]};
  bool leaving = false;
  for (size_t j = 1; j <= c; ++j) {
    for (;;) {
      const Vec3 from = visited.back();
      const double len = length(T[j] - from);
      if (len < 1e-9) break;
      // The stretch fits in the current interval, or the cut is finishing, so it is cut whole.
      if (leaving || acc + len < every - 1e-6) {
        emitPoint(run, T[j]);
        visited.push_back(T[j]);
        acc += len;
        break;
      }
      const double t = std::clamp((every - acc) / len, 0.0, 1.0);
      // No clearing where the cut ends, nor a rounding error short of it: from there the tool
      // leaves at once, so a back-out would only cut the same track twice for nothing.
      const bool lastStretch = after[j] < 1e-9;
      if ((lastStretch && t >= 0.999999999) || acc + len + after[j] <= every + 1e-6) {
        leaving = true;
        emitPoint(run, T[j]);
        visited.push_back(T[j]);
        break;
      }
      const Vec3 q = from + (T[j] - from) * t;
      emitPoint(run, q);
      visited.push_back(q);
      // Backs out in reverse order to the first point. For a plunged cut that point is at the safe
      // height above the entry, so the tool has already left the material; a led-in cut gets back
      // only to the lead start at tip height and is lifted separately.
      for (size_t k = visited.size() - 1; k-- > 0;) emitPoint(run, visited[k]);
      if (!p.plunge) {
        rapidMove(tp, W[0].x, W[0].y, safeZ);
        plungeMove(tp, W[0].x, W[0].y, run.tipZ, 0);
      }
      for (size_t k = 1; k < visited.size(); ++k) emitPoint(run, visited[k]);
      acc = 0;
      // A stop partway leaves the rest of the stretch to the next turn of the inner loop. With an
      // interval of 10, a stretch of 25 begun at zero stops at 10 and 20, and the last 5 carry
      // over.
      if (t >= 0.999999999) break;
    }
  }
  for (size_t k = c + 1; k < T.size(); ++k) emitPoint(run, T[k]);
}

void cutOne(EdgeRun& run, const Cut& cut) {
  const EdgeFormParams& p = *run.params;
  ToolpathData& tp = *run.tp;
  const Polyline W = cutTrack(run, cut);
  // Only an open plunged cut ends at an exit hole; the other tracks finish back at their entry or
  // at the end of a lead.
  const bool exitLift = p.plunge && p.exitHole && !cut.closed;
  rapidAtSafe(tp, W[0].x, W[0].y);
  if (run.chips) {
    walkClearingChips(run, W, exitLift);
  } else {
    plungeMove(tp, W[0].x, W[0].y, run.tipZ, 0);
    for (size_t i = 1; i < W.size(); ++i) feedMove(tp, W[i].x, W[i].y, run.tipZ, 0);
    if (exitLift) plungeMove(tp, W.back().x, W.back().y, run.entryTopZ, 0);
  }
  rapidMove(tp, W.back().x, W.back().y, tp.safeZ);
}

}  // namespace

double edgeFormOffset(const Tool& tool, const EdgeFormParams& params, int32_t k) {
  const double R = tool ? toolRadius(*tool) : 0;
  // NaN is tested first because clamp would pass it through, and the upper bound is kept at zero
  // or more because clamp needs ordered limits.
  const double reach = std::isnan(params.reach) ? 0 : std::clamp(params.reach, 0.0, std::max(R, 0.0));
  const int32_t n = std::max(params.passes, 1);
  // With a radius of 10, a reach of 6, three passes and no allowance, the offsets are 8, 6 and 4,
  // so the last pass has the full reach.
  return R - k * reach / n + params.allowance;
}

Toolpath edgeFormOp(const std::vector<Path>& paths, const Tool& tool, const EdgeFormParams& params,
                    const OpSetup& setup, const std::string& name) {
  Toolpath tp = newOpToolpath(name, "Edge Form", tool, setup);
  EdgeRun run;
  run.params = &params;
  run.setup = &setup;
  run.tp = tp.get();
  run.radius = tool ? toolRadius(*tool) : 0;
  run.tipZ = setup.materialTop - params.depth;
  run.entryTopZ = setup.materialTop + 0.5;
  run.stockValid = setup.bounds.maxX - setup.bounds.minX > 1e-9 && setup.bounds.maxY - setup.bounds.minY > 1e-9;
  run.chips = params.clearChips && params.clearEvery > 1e-6;
  tp->chipClearing = run.chips;

  std::vector<const Path*> closed, open;
  for (const Path& p : paths) {
    // A closed path with just two vertices is handled as an open one, and a path with a single
    // vertex is dropped.
    if (p.closed && p.verts.size() > 2)
      closed.push_back(&p);
    else if (p.verts.size() >= 2)
      open.push_back(&p);
  }
  if (closed.empty() && open.empty()) return tp;
  Polygons region;
  std::vector<Vec2> starts;
  if (!closed.empty()) {
    std::vector<Path> copies;
    for (const Path* p : closed) {
      copies.push_back(*p);
      starts.push_back(startPoint(*p));
    }
    region = regionOfPaths(copies, setup.tolerance);
  }
  const int32_t n = std::max(params.passes, 1);
  // Every line of one pass is cut before any line of the next, so the whole edge deepens step by
  // step.
  for (int32_t k = 1; k <= n; ++k) {
    const double offset = edgeFormOffset(tool, params, k);
    std::vector<Cut> cuts;
    if (!closed.empty()) cuts = closedCuts(run, region, closed, starts, offset);
    for (Cut& c : openCuts(run, open, offset)) cuts.push_back(std::move(c));
    std::vector<Vec2> firsts;
    for (const Cut& c : cuts) firsts.push_back(c.points.front());
    const Vec3 at = lastPosition(*tp);
    for (int32_t i : nearestNeighbourOrder(firsts, {at.x, at.y})) cutOne(run, cuts[static_cast<size_t>(i)]);
  }
  estimateToolpathTime(*tp, 3000);
  return tp;
}

}  // namespace mirsel
