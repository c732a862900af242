// The Moulding generator: the profile sampled once as a height function of the distance across,
// the contact height of each tool computed once per sample position, an optional clearance tool
// roughing in levels, and the finishing passes at the contact heights.
#include <algorithm>
#include <cmath>
#include <limits>

#include "operations/moulding.h"
#include "toolpaths/buildutil.h"
#include "tools/cutter.h"

namespace mirsel {

namespace {

// Builds the toolpaths that carve a cross-section along rails. Data flows one way through
// mouldingOp: the analysed profile becomes a height table, toolContactZ turns that table into the
// lowest height a tool may take at a position across, and those heights are handed with the guides
// to emitPasses. The order matters, because contact queries need the finished table, clearing
// needs the contact heights per position, and finishing may leave out floors that the clearing
// step recorded. MouldingWork carries the shared state between these steps.
constexpr double kInfMouldingop = std::numeric_limits<double>::infinity();

// One height for the clearance tool. A plain level is cut wherever the tool fits with the
// allowance kept; a flat level only where the tool rests exactly on a level part of the profile.
struct ClearLevel {
  double z = 0;
  bool flat = false;
};

// The working record shared by the generator's phases.
struct MouldingWork {
  // Filled in only on the copy that clearanceToolpath makes; in mouldingOp's own record both stay
  // 0.
  double lo = 0, hi = 0;  // range of the clearance tool's centre
  // P holds the positions across in ascending order, and the others run parallel to it: C for the
  // finishing tool, CA for the clearance tool with the allowance, C0 for it without. CA and C0
  // stay empty when there is no clearance.
  std::vector<double> P, C, CA, C0;
  ProfileHeights heights;
  // Borrowed from the caller's tool handle, which has to outlive this record.
  const ToolData* tool = nullptr;
  // Number of intervals, so P has N + 1 entries.
  int32_t N = 0;
};

// Rounds up so that the real spacing does not exceed the step, until the cap takes over: a span of
// 1.02 at step 0.05 gives 20.4, hence 21 intervals. The negated test also sends NaN to 1, so
// callers may divide by the result.
int64_t sampleCountMouldingop(double span, double step) {
  const double n = std::ceil(span / step);
  if (!(n >= 1)) return 1;
  return static_cast<int64_t>(std::min(n, static_cast<double>(kMaxMouldingProfileSamples)));
}

// Highest finishing contact between two positions, both included.
double linkHeight(double a, double b, const MouldingWork& w) {
  // The two ends are computed directly because finishing positions need not coincide with entries
  // of P.
  double h = std::max(toolContactZ(w.heights, *w.tool, a, 0), toolContactZ(w.heights, *w.tool, b, 0));
  const double lo = std::min(a, b), hi = std::max(a, b);
  // The positions are sorted: only those strictly between the two are visited.
  for (size_t i = std::upper_bound(w.P.begin(), w.P.end(), lo) - w.P.begin(); i < w.P.size() && w.P[i] < hi; ++i) {
    h = std::max(h, w.C[i]);
  }
  return h;
}

// The clearance levels from the top down, the plain level first at equal heights.
std::vector<ClearLevel> clearanceLevels(const MouldingWork& w, const MouldingProfile& prof,
                                        const MouldingParams& p, const ToolData& ctool, double zShift,
                                        double materialTop) {
  std::vector<ClearLevel> levels;
  double zMin = kInfMouldingop;
  for (double v : w.CA) zMin = std::min(zMin, v);
  // With no contact height below the stock top there is nothing for plain levels to remove, though
  // flat levels may still be added.
  if (zMin < materialTop - 1e-9) {
    for (double d : evenDepths(0, materialTop - zMin, ctool.passDepth)) levels.push_back({materialTop - d, false});
  }
  if (p.machineFlat) {
    for (double v : prof.flatLevels) {
      const double z = v + zShift;
      if (z < materialTop - 1e-6) levels.push_back({z, true});
    }
  }
  std::stable_sort(levels.begin(), levels.end(), [](const ClearLevel& a, const ClearLevel& b) {
    if (a.z != b.z) return a.z > b.z;
    return !a.flat && b.flat;
  });
  return levels;
}

struct FlatSpan {
  double a = 0, b = 0;
};

void clearanceToolpath(const MouldingWork& w, const MouldingProfile& prof, const MouldingParams& p,
                       const std::vector<MouldingGuide>& guides, double zShift, double u0, double u1, double R,
                       const OpSetup& setup, const Toolpath& tp, std::vector<FlatSpan>& flats) {
  const ToolData& ctool = *p.clearanceTool;
  MouldingWork cw = w;
  const double Rc0 = toolRadius(ctool);
  // Keeps the clearance tool's edge within the band that the finishing tool's edge reaches. With
  // u0 = 0, R = 3 and Rc0 = 6 the centre starts at 3, so both edges end at -3. A tool too wide for
  // the band gets lo above hi and cuts nothing.
  cw.lo = u0 - R + Rc0 - 1e-9;
  cw.hi = u1 + R - Rc0 + 1e-9;
  const std::vector<ClearLevel> levels = clearanceLevels(w, prof, p, ctool, zShift, setup.materialTop);
  const double sc = ctool.stepover > 0 ? ctool.stepover : 0.4 * ctool.diameter;
  const double fr = flatBottomRadius(ctool);
  const bool ramp = p.rampPlunge && p.rampDistance > 1e-6;
  double prevZ = setup.materialTop;
  for (const ClearLevel& level : levels) {
    const auto runs = indexRuns(w.N + 1, [&](int32_t i) {
      if (w.P[i] < cw.lo || w.P[i] > cw.hi) return false;
      // Uses the contact without allowance, since a flat level is cut to its final height.
      if (level.flat) return std::fabs(w.C0[i] - level.z) <= 1e-4;
      return w.CA[i] <= level.z + 1e-9;
    });
    for (auto [f, l] : runs) {
      const std::vector<double> positions = evenPositions(w.P[f], w.P[l], sc);
      // The flat part of the tool's bottom finishes floor beyond its centre: centres from 4 to 10
      // with a flat radius of 3 cover 1 to 13.
      if (level.flat) flats.push_back({w.P[f] - fr, w.P[l] + fr});
      const std::vector<double> zs(positions.size(), level.z);
      const std::vector<double> lifts(positions.size(), -kInfMouldingop);
      for (const MouldingGuide& g : guides) {
        const RampKind kind = ramp ? (g.closed ? RampKind::rkLinear : RampKind::rkZigzag) : RampKind::rkNone;
        emitPasses(*tp, g, positions, zs, lifts, setup, setup.tolerance, kind, ramp ? p.rampDistance : 0,
                   level.flat ? setup.materialTop : prevZ);
      }
    }
    // A position that passes a plain level also passed every higher plain one, so the stock there
    // is known to be down to prevZ. Flat levels cover only their own spots and must not change it.
    if (!level.flat) prevZ = level.z;
  }
}

// With varyStepover the steps are equal along the curve of contact heights instead of across it,
// which crowds positions on steep parts. A slope 4 across and 3 high is 5 long; at s = 1 it gets 5
// steps of 0.8 across.
std::vector<double> finishingPositions(const MouldingWork& w, const MouldingParams& p, double u0, double u1,
                                       double s) {
  if (!p.varyStepover) return evenPositions(u0, u1, s);
  const size_t n = w.P.size();
  std::vector<double> S(n, 0);
  for (size_t i = 1; i < n; ++i) S[i] = S[i - 1] + std::hypot(w.P[i] - w.P[i - 1], w.C[i] - w.C[i - 1]);
  const double total = S[n - 1];
  // The small subtraction keeps rounding from adding a step when the length is an exact multiple
  // of s.
  const double steps = std::ceil(total / std::max(s, 0.001) - 1e-9);
  const int64_t M = std::max<int64_t>(1, static_cast<int64_t>(std::min(steps, 1e7)));
  std::vector<double> out;
  out.reserve(static_cast<size_t>(M) + 1);
  // Only ever moves forward, as T grows with j and S never falls, so the whole walk is linear.
  size_t k = 0;
  for (int64_t j = 0; j <= M; ++j) {
    const double T = static_cast<double>(j) * total / static_cast<double>(M);
    while (k + 2 < n && !(T <= S[k + 1])) ++k;
    const double span = n > 1 ? S[k + 1] - S[k] : 0;
    const double f = span > 1e-12 ? std::clamp((T - S[k]) / span, 0.0, 1.0) : 0.0;
    out.push_back(n > 1 ? w.P[k] + f * (w.P[k + 1] - w.P[k]) : w.P[0]);
  }
  return out;
}

}  // namespace

// Keeps the highest profile point at each sample, so anything beneath an overhang disappears.
// Samples outside the profile take the floor of their side.
ProfileHeights sampleProfileHeights(const MouldingProfile& profile, double zShift, double from, double to,
                                    double step) {
  ProfileHeights h;
  h.start = from;
  h.step = step;
  const int64_t n = sampleCountMouldingop(to - from, step);
  // Minus infinity marks a sample that no segment has reached, and lets the maxima below start
  // from anything.
  h.heights.assign(static_cast<size_t>(n) + 1, -kInfMouldingop);
  const auto& pts = profile.points;
  for (size_t s = 0; s + 1 < pts.size(); ++s) {
    const Vec2 p = pts[s], q = pts[s + 1];
    // A vertical segment would divide by zero in the interpolation; it counts through its two end
    // points further down.
    if (!(std::fabs(q.x - p.x) > 1e-12)) {
    } else {
      const double lo = std::min(p.x, q.x), hi = std::max(p.x, q.x);
      // Range of samples lying on the segment, with slack so that an end exactly on a sample is
      // not lost. From 0 at step 0.05, a segment from 0.12 to 0.31 covers samples 3 to 6.
      const double i0 = std::max(0.0, std::ceil((lo - from) / step - 1e-9));
      const double i1 = std::min(static_cast<double>(n), std::floor((hi - from) / step + 1e-9));
      for (int64_t i = static_cast<int64_t>(i0); i <= static_cast<int64_t>(i1); ++i) {
        const double u = from + static_cast<double>(i) * step;
        const double t = std::clamp((u - p.x) / (q.x - p.x), 0.0, 1.0);
        double& v = h.heights[static_cast<size_t>(i)];
        v = std::max(v, p.y + t * (q.y - p.y) + zShift);
      }
    }
    for (Vec2 e : {p, q}) {
      const double idx = std::round((e.x - from) / step);
      if (idx >= 0 && idx < static_cast<double>(n) + 1) {
        double& v = h.heights[static_cast<size_t>(idx)];
        v = std::max(v, e.y + zShift);
      }
    }
  }
  // Has to follow the snapping of end points above, which can round an end onto a sample just
  // outside the profile and would otherwise raise the floor there.
  for (int64_t i = 0; i <= n; ++i) {
    const double u = from + static_cast<double>(i) * step;
    if (u < profile.minAcross - 1e-9) h.heights[static_cast<size_t>(i)] = profile.leftFloor + zShift;
    if (u > profile.maxAcross + 1e-9) h.heights[static_cast<size_t>(i)] = profile.rightFloor + zShift;
  }
  // Samples still unreached copy their left neighbour, so no minus infinity is left from gaps.
  double prev = profile.leftFloor + zShift;
  for (double& v : h.heights) {
    if (v == -kInfMouldingop) v = prev;
    prev = v;
  }
  h.vertices.reserve(pts.size());
  for (Vec2 p : pts) h.vertices.push_back({p.x, p.y + zShift});
  // toolContactZ searches these by bisection, and a profile may double back, so its drawing order
  // is not enough.
  std::stable_sort(h.vertices.begin(), h.vertices.end(), [](Vec2 a, Vec2 b) { return a.x < b.x; });
  return h;
}

// Takes the highest demand among all profile points under the tool: a point at -2 where the tool's
// surface is 1 above its tip holds the tip at -3. An empty table gives minus infinity.
double toolContactZ(const ProfileHeights& heights, const ToolData& tool, double u, double allowance) {
  const double a = std::max(allowance, 0.0);
  const double reach = toolRadius(tool) + a;
  const int64_t n = static_cast<int64_t>(heights.heights.size()) - 1;
  double result = -kInfMouldingop;
  if (n < 0) return result;
  auto touch = [&](double su, double z) {
    // The allowance thickens the profile sideways as well as upwards: with 0.5, a point 2 away
    // counts as 1.5 away and 0.5 higher.
    const double d = std::max(std::fabs(su - u) - a, 0.0);
    const double h = toolHeightAt(tool, d);
    if (h != kInfMouldingop) result = std::max(result, z + a - h);
  };
  const double i0 = std::max(0.0, std::ceil((u - reach - heights.start) / heights.step));
  const double i1 = std::min(static_cast<double>(n), std::floor((u + reach - heights.start) / heights.step));
  for (int64_t i = static_cast<int64_t>(i0); i <= static_cast<int64_t>(i1); ++i) {
    touch(heights.start + static_cast<double>(i) * heights.step, heights.heights[static_cast<size_t>(i)]);
  }
  // The exact vertices are tested besides the samples, because a sharp corner can lie between two
  // of them.
  auto it = std::lower_bound(heights.vertices.begin(), heights.vertices.end(), u - reach,
                             [](Vec2 v, double x) { return v.x < x; });
  for (; it != heights.vertices.end() && it->x <= u + reach; ++it) touch(it->x, it->y);
  // When nothing touched the tool, the nearest sample's height stands in, so the caller still gets
  // a usable number.
  if (result == -kInfMouldingop) {
    const double idx = std::clamp(std::round((u - heights.start) / heights.step), 0.0, static_cast<double>(n));
    result = heights.heights[static_cast<size_t>(idx)];
  }
  return result;
}

// Searches from the rim inwards in hundredths of the radius, so the answer is rounded down: radius
// 5 with a flat out to 2.02 gives 2.
double flatBottomRadius(const ToolData& tool) {
  const double R = toolRadius(tool);
  for (int k = 100; k >= 0; --k) {
    const double r = k * R / 100;
    if (toolHeightAt(tool, r) <= 1e-6) return r;
  }
  return 0;
}

// Both indices of a run are inclusive: true at 1, 2 and 5 out of 6 gives {1, 2} and {5, 5}. A run
// still open at the end is closed after the loop.
std::vector<std::pair<int32_t, int32_t>> indexRuns(int32_t count, const std::function<bool(int32_t)>& test) {
  std::vector<std::pair<int32_t, int32_t>> runs;
  int32_t first = -1;
  for (int32_t i = 0; i < count; ++i) {
    if (test(i)) {
      if (first < 0) first = i;
    } else if (first >= 0) {
      runs.push_back({first, i - 1});
      first = -1;
    }
  }
  if (first >= 0) runs.push_back({first, count - 1});
  return runs;
}

// A fortieth of the smaller size within fixed limits: radius 1 and width 30 give 0.025.
double mouldingSampleStep(double toolRadius, double profileWidth) {
  return std::clamp(std::min(toolRadius, profileWidth) / 40, 0.005, 0.05);
}

// Includes both ends and shrinks the step to fit: 0 to 10 at step 3 gives four steps of 2.5. An
// empty or reversed range gives the single position a.
std::vector<double> evenPositions(double a, double b, double step) {
  if (!(b - a > 1e-9)) return {a};
  const double steps = std::ceil((b - a) / std::max(step, 0.001) - 1e-9);
  const int64_t n = std::max<int64_t>(1, static_cast<int64_t>(std::min(steps, 1e7)));
  std::vector<double> out;
  out.reserve(static_cast<size_t>(n) + 1);
  for (int64_t i = 0; i <= n; ++i) out.push_back(a + static_cast<double>(i) * (b - a) / static_cast<double>(n));
  return out;
}

// Returns nothing when the tool, profile or rails are unusable. Otherwise the clearance path, if
// it has moves, comes before the finishing path.
std::vector<Toolpath> mouldingOp(const std::vector<Path>& rails, const Path& profilePath, const Tool& tool,
                                 const MouldingParams& params, const OpSetup& setup, const std::string& name) {
  std::vector<Toolpath> result;
  const double tol = setup.tolerance;
  const MouldingProfile prof = mouldingProfile(profilePath, tol);
  if (!tool || !profileValid(prof) || rails.empty()) return result;
  std::vector<Path> kept;
  for (const Path& r : rails) {
    if (r.verts.size() >= 2) kept.push_back(r);
  }
  if (kept.empty()) return result;

  // Moves the profile so that its highest point lands on the wanted top: top 0 and maxUp 12 give
  // -12, putting a point at 4 on -8.
  const double zShift = profileTopZ(prof, params, setup.materialTop, setup.materialBottom) - prof.maxUp;
  const double R = toolRadius(*tool);
  const double a = std::max(params.allowance, 0.0);
  const bool clearance = params.useClearance && params.clearanceTool && toolRadius(*params.clearanceTool) > 0;
  const double Rc = clearance ? toolRadius(*params.clearanceTool) + a : 0;
  const double B = params.autoBoundary ? 1.1 * R : std::max(params.boundaryOffset, 0.0);
  const double step = mouldingSampleStep(R, profileWidth(prof));
  // The table must reach past the outermost tool centre by the larger tool's reach, with two
  // samples to spare.
  const double m = 2 * step + std::max(Rc, R);

  MouldingWork w;
  w.tool = tool.get();
  w.heights = sampleProfileHeights(prof, zShift, prof.minAcross - B - m, prof.maxAcross + B + m, step);

  double leftOff = B, rightOff = B;
  if (params.autoBoundary) {
    const double e = std::max(tol, 0.01);
    // A side is extended only if the profile holds the tool above the floor at that edge. With the
    // floor at -10 and contact at -7 the tool must move outwards to get down; with contact on the
    // floor it need not.
    leftOff = prof.leftFloor + zShift + e < toolContactZ(w.heights, *tool, prof.minAcross, 0) ? B : 0;
    rightOff = prof.rightFloor + zShift + e < toolContactZ(w.heights, *tool, prof.maxAcross, 0) ? B : 0;
  }
  const double u0 = prof.minAcross - leftOff, u1 = prof.maxAcross + rightOff;

  std::vector<MouldingGuide> guides;
  for (const Path& r : kept) {
    MouldingGuide g = mouldingGuide(r, tol, std::max(u1, 0.001), params);
    if (guideUsable(g)) guides.push_back(std::move(g));
  }
  if (guides.empty()) return result;

  w.N = static_cast<int32_t>(sampleCountMouldingop(u1 - u0, step));
  w.P.resize(static_cast<size_t>(w.N) + 1);
  w.C.resize(w.P.size());
  for (int32_t i = 0; i <= w.N; ++i) {
    w.P[i] = u0 + i * (u1 - u0) / w.N;
    w.C[i] = toolContactZ(w.heights, *tool, w.P[i], 0);
  }

  std::vector<FlatSpan> flats;
  if (clearance) {
    const ToolData& ctool = *params.clearanceTool;
    w.CA.resize(w.P.size());
    w.C0.resize(w.P.size());
    for (size_t i = 0; i < w.P.size(); ++i) {
      w.CA[i] = toolContactZ(w.heights, ctool, w.P[i], a);
      w.C0[i] = toolContactZ(w.heights, ctool, w.P[i], 0);
    }
    Toolpath ctp = newOpToolpath(name + " [Clear]", "Moulding", params.clearanceTool, setup);
    clearanceToolpath(w, prof, params, guides, zShift, u0, u1, R, setup, ctp, flats);
    if (!ctp->moves.empty()) {
      const Vec3 last = lastPosition(*ctp);
      rapidMove(*ctp, last.x, last.y, setup.safeZ);
      estimateToolpathTime(*ctp, 3000);
      result.push_back(ctp);
    }
  }

  const double s = tool->stepover > 0 ? tool->stepover : 0.1 * tool->diameter;
  std::vector<double> positions = finishingPositions(w, params, u0, u1, s);
  if (params.skipFlat && params.machineFlat && clearance && !flats.empty()) {
    std::vector<double> keep;
    for (double pos : positions) {
      const double c = toolContactZ(w.heights, *tool, pos, 0);
      const bool onFlat = std::any_of(prof.flatLevels.begin(), prof.flatLevels.end(),
                                      [&](double v) { return std::fabs(c - (v + zShift)) <= 1e-4; });
      const bool inSpan = std::any_of(flats.begin(), flats.end(),
                                      [&](const FlatSpan& f) { return pos >= f.a - 1e-9 && pos <= f.b + 1e-9; });
      // Dropped only when both hold: the finishing tool would rest on a level part, and the
      // clearance tool has already cut that stretch.
      if (!(onFlat && inSpan)) keep.push_back(pos);
    }
    positions = std::move(keep);
  }

  Toolpath ftp = newOpToolpath(name, "Moulding", tool, setup);
  std::vector<double> zs(positions.size()), lifts(positions.size());
  for (size_t j = 0; j < positions.size(); ++j) {
    zs[j] = toolContactZ(w.heights, *tool, positions[j], 0);
    // The height grows with the distance to the previous pass: positions 0.5 apart over a highest
    // contact of -3 give -2.5 when s is 0.5, while a gap of 8 left by skipped floors gives 5.
    lifts[j] = j == 0 ? setup.safeZ
                      : std::max(std::fabs(positions[j] - positions[j - 1]), s) +
                            linkHeight(positions[j - 1], positions[j], w);
  }
  for (const MouldingGuide& g : guides) {
    emitPasses(*ftp, g, positions, zs, lifts, setup, tol, RampKind::rkNone, 0, setup.materialTop);
  }
  if (!ftp->moves.empty()) {
    const Vec3 last = lastPosition(*ftp);
    rapidMove(*ftp, last.x, last.y, setup.safeZ);
  }
  estimateToolpathTime(*ftp, 3000);
  result.push_back(ftp);
  return result;
}

}  // namespace mirsel
