/*
 * Cuts each vector as a polyline whose Z varies with the distance travelled along it. flutingOp
 * flattens and orders the vectors, takes the ramps from each one's length, picks the distances to
 * cut at and repeats them for every pass depth. fluteSamples and fluteRampFactor read the same
 * FluteRampState, which fluteRamps has already limited to the length, so the samples fall where
 * the depth changes.
 */
#include "toolpaths/fluting.h"

#include <algorithm>
#include <cmath>

#include "geometry/polyline.h"
#include "geometry/vec.h"
#include "toolpaths/buildutil.h"

namespace mirsel {

// Where the two ramps overlap the smaller factor wins. With total 100 and a linear ramp in of 20,
// s = 5 gives 0.25. A ramp no longer than 1e-9 is skipped, which avoids dividing by 0.
double fluteRampFactor(double s, const FluteRampState& r) {
  double f = 1;
  if (r.rampIn > 1e-9 && s < r.rampIn) f = std::min(s / r.rampIn, 1.0);
  if (r.rampOut > 1e-9 && s > r.total - r.rampOut) f = std::min(f, (r.total - s) / r.rampOut);
  if (r.smooth) f = smoothstep(0, 1, f);
  return f;
}

FluteRampState fluteRamps(const FlutingParams& params, double total) {
  FluteRampState r;
  r.total = total;
  r.smooth = params.smooth;
  switch (params.ramp) {
    case FlutingRamp::start:
      r.rampIn = std::min(params.rampLength, total);
      break;
    case FlutingRamp::end:
      r.rampOut = std::min(params.rampLength, total);
      break;
    case FlutingRamp::both:
      // Half the length each at most, so the ramps meet but never overlap: length 30 with
      // rampLength 20 gives 15 and 15.
      r.rampIn = r.rampOut = std::min(params.rampLength, total / 2);
      break;
    case FlutingRamp::full:
      r.rampIn = total;
      break;
    default:
      break;
  }
  return r;
}

std::vector<double> fluteSamples(const Polyline& poly, const FluteRampState& r) {
  const double total = r.total;
  std::vector<double> s{0, total};
  double along = 0;
  for (size_t i = 1; i + 1 < poly.size(); ++i) {
    along += dist(poly[i - 1], poly[i]);
    s.push_back(along);
  }
  if (r.rampIn > 0 && r.rampIn < total) s.push_back(r.rampIn);
  const double outStart = total - r.rampOut;
  if (outStart > 0 && outStart < total) s.push_back(outStart);
  const double R = r.rampOut > 0 ? r.rampOut : total;
  // About 24 steps over the shorter ramp, but never finer than 0.5: two ramps of 48 give steps of
  // 2. Without a ramp in the minimum is 0, so the step is 0.5.
  const double h = std::max(std::min(r.rampIn, R) / 24, 0.5);
  if (r.rampIn > h)
    for (double k = 1; k * h < r.rampIn; ++k) s.push_back(k * h);
  // The ramp out samples run to the end of the flute (with no ramp out, from the end: none).
  for (double k = 1; outStart + k * h < total; ++k) s.push_back(outStart + k * h);
  std::sort(s.begin(), s.end());
  std::vector<double> out;
  // Vertices, ramp ends and steps can coincide; merging them avoids moves of no length.
  for (double x : s)
    if (out.empty() || x - out.back() > 1e-6) out.push_back(x);
  return out;
}

Toolpath flutingOp(const std::vector<Path>& paths, const Tool& tool, const FlutingParams& params,
                   const OpSetup& setup, const std::string& name) {
  Toolpath tp = newOpToolpath(name, "Fluting", tool, setup);
  std::vector<Polyline> polys;
  for (const Path& p : paths) {
    if (p.verts.size() < 2) continue;
    Polyline poly = flattenPath(p, setup.tolerance);
    // Repeating the first point makes the closing edge an ordinary segment for the open-polyline
    // calls below. Done before the reversal, it also keeps the same start point in both
    // directions.
    if (p.closed && !poly.empty()) poly.push_back(poly.front());
    if (params.direction == 1) std::reverse(poly.begin(), poly.end());
    if (!poly.empty()) polys.push_back(std::move(poly));
  }
  if (polys.empty()) return tp;
  const double pass = params.passDepth > 0 ? params.passDepth : (tool ? tool->passDepth : 0);
  const std::vector<double> depths = passDepths(params.startDepth, params.cutDepth, pass, params.passes);
  std::vector<Vec2> firsts;
  for (const Polyline& p : polys) firsts.push_back(p.front());
  const double topZ = setup.materialTop - params.startDepth;
  for (int32_t k : nearestNeighbourOrder(firsts, {setup.homeX, setup.homeY})) {
    const Polyline& poly = polys[static_cast<size_t>(k)];
    const double total = polylineLength(poly, false);
    if (total < 1e-6) continue;
    const FluteRampState ramp = fluteRamps(params, total);
    const std::vector<double> samples = fluteSamples(poly, ramp);
    for (double d : depths) {
      for (size_t i = 0; i < samples.size(); ++i) {
        const Vec2 p = pointAtLength(poly, samples[i], false).point;
        // Only the part below startDepth is scaled: start 1, pass depth 4 and factor 0.5 give 1.5
        // below topZ.
        const double z = topZ - fluteRampFactor(samples[i], ramp) * (d - params.startDepth);
        if (i == 0) {
          rapidAtSafe(*tp, p.x, p.y);
          plungeMove(*tp, p.x, p.y, z, 0);
        } else {
          feedMove(*tp, p.x, p.y, z, 0);
        }
      }
      retractToSafe(*tp);
    }
  }
  estimateToolpathTime(*tp, 3000);
  return tp;
}

}  // namespace mirsel
