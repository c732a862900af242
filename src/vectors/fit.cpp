// fitPath: sample the input, find its corners, smooth it stretch by stretch, hand each stretch
// between break points to the line, arc or cubic fitter, and clean the result.
#include "vectors/fit.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "geometry/path.h"
#include "geometry/polyline.h"
#include "geometry/segmentgrid.h"
#include "vectors/fit_internal.h"

namespace mirsel {

namespace {

// Refits a path within a tolerance, and measures how far two paths lie apart. One list of samples
// ties the steps together: corners, breaks and cubic pieces refer to points by index, and
// smoothing moves points without adding or removing any. Corners are found first, since they
// decide which points smoothing holds still, where the stretches end, which tangents are one-sided
// and which junctions merging must leave. Line and arc fitters append directly to the result,
// while cubic pieces are gathered, merged and then written.
Vec2 unitOrZero(Vec2 d) {
  const double l = length(d);
  return l > 1e-9 ? d / l : Vec2{0, 0};
}

// Compares each axis on its own, so a NaN coordinate matches nothing.
bool near9(Vec2 a, Vec2 b) { return std::fabs(a.x - b.x) <= 1e-9 && std::fabs(a.y - b.y) <= 1e-9; }

// The running arc length over the points, and the perimeter (closing gap included when closed).
std::vector<double> runningLength(const Polyline& pts, bool closed, double& total) {
  std::vector<double> s(pts.size(), 0.0);
  for (size_t k = 1; k < pts.size(); ++k) s[k] = s[k - 1] + dist(pts[k], pts[k - 1]);
  total = pts.empty() ? 0 : s.back();
  if (closed && pts.size() > 1) total += dist(pts.back(), pts.front());
  return s;
}

}  // namespace

// A closed outline is indexed up to n, and the remainder maps that repeated point back to point 0:
// with n = 100, index 100 asks about corner 0. The binary search relies on corners being
// ascending. End points count as breaks by themselves only on an open path.
bool FitContext::isBreak(int i) const {
  if (n <= 0) return false;
  const int k = i % n;
  if (std::binary_search(corners.begin(), corners.end(), k)) return true;
  if (closed) return false;
  return i == 0 || i == n - 1;
}

// Indices 0 and n stay even without a corner there, because the result starts and ends at that
// point and no piece may run across it.
bool FitContext::keepJunction(int i) const { return i == 0 || i == n || isBreak(i); }

std::string fitKindText(FitKind kind) {
  switch (kind) {
    case FitKind::curves: return "Curves";
    case FitKind::arcs: return "Arcs";
    case FitKind::lines: return "Lines";
  }
  return "";
}

FitSettings defaultFitSettings() { return FitSettings{FitKind::curves, 0.1, 0, true, 30}; }

int vertexCount(const Path& path) { return int(path.verts.size()); }

// Each segment leaves out its last sample, which the next segment supplies as its own first; an
// open path has its final end added after the loop. Needs at least one vertex.
SampledPath samplePath(const Path& path, double spacing, double flattenTol) {
  SampledPath out;
  out.closed = path.closed;
  const int segs = segmentCount(path);
  const size_t n = path.verts.size();
  Polyline seg;
  for (int i = 0; i < segs; ++i) {
    const PathVertex& v = path.verts[size_t(i)];
    const Vec2 q = path.verts[(size_t(i) + 1) % n].p;
    seg.clear();
    if (v.kind == SegmentKind::arc) {
      flattenArc(v.p, q, v.bulge, flattenTol, seg, true);
    } else if (v.kind == SegmentKind::bezier) {
      flattenCubic(v.p, v.c1, v.c2, q, flattenTol, seg, true);
    } else {
      seg = {v.p, q};
    }
    const Polyline dense = densify(seg, spacing, false);
    for (size_t k = 0; k + 1 < dense.size(); ++k) {
      // Dropping repeats keeps zero-length steps out of the tangents and arc lengths taken later.
      if (!out.points.empty() && near9(dense[k], out.points.back())) continue;
      out.points.push_back(dense[k]);
      out.isVertex.push_back(k == 0);
    }
  }
  if (!path.closed) {
    const Vec2 end = path.verts.back().p;
    if (out.points.empty() || !near9(end, out.points.back())) {
      out.points.push_back(end);
      out.isVertex.push_back(true);
    }
  } else if (out.points.size() > 1 && near9(out.points.back(), out.points.front())) {
    // The closing step from last to first sample is implied, so a last sample lying on the first
    // would give it no length.
    out.points.pop_back();
    out.isVertex.pop_back();
  }
  return out;
}

// Replaces each point by a Gaussian average of its neighbours, weighted by distance along the run.
// Averages read the copy r, so points already smoothed do not influence later ones, and results
// are written back at the end. The two end points of an open run do not move.
void smoothAlongPath(Polyline& points, const std::vector<int>& indices, double sigma, bool closed) {
  if (indices.size() <= 2 || !(sigma > 0)) return;
  const int m = int(indices.size());
  Polyline r(static_cast<size_t>(m));
  for (int j = 0; j < m; ++j) r[size_t(j)] = points[size_t(indices[size_t(j)])];
  std::vector<double> s(size_t(m), 0.0);
  for (int j = 1; j < m; ++j) s[size_t(j)] = s[size_t(j - 1)] + dist(r[size_t(j)], r[size_t(j - 1)]);
  double total = s.back();
  if (closed) total += dist(r.front(), r.back());
  if (!(total > 1e-9)) return;

  // The run extended beyond its ends: wrapped round a ring, reflected through the end points of
  // an open run.
  auto extended = [&](long long k, Vec2& p, double& pos) {
    if (closed) {
      // Division rounded down, for negative k too: with m = 10, k = -1 gives lap -1 and index 9,
      // placed at s[9] - total, just before the start.
      long long w = k >= 0 ? k / m : -((-k + m - 1) / m);
      const size_t idx = size_t(k - w * m);
      p = r[idx];
      pos = double(w) * total + s[idx];
    } else if (k < 0) {
      // Index -2 mirrors point 2 through the first point and sits at -s[2]. Past the far end the
      // index is clamped, so the position stops growing there.
      const size_t e = size_t(std::min<long long>(m - 1, -k));
      p = r[0] * 2 - r[e];
      pos = -s[e];
    } else if (k >= m) {
      const size_t e = size_t(std::max<long long>(0, 2LL * (m - 1) - k));
      p = r[size_t(m - 1)] * 2 - r[e];
      pos = 2 * s[size_t(m - 1)] - s[e];
    } else {
      p = r[size_t(k)];
      pos = s[size_t(k)];
    }
  };
  const double reach = 3 * sigma, twoSigmaSq = 2 * sigma * sigma;
  // Bounds the walk where distance alone cannot end it: a short open run stops growing once its
  // mirror image is used up, and a small ring could be circled many times within reach.
  const long long maxSteps = 4LL * m;
  const int from = closed ? 0 : 1, to = closed ? m - 1 : m - 2;
  Polyline result = r;
  for (int j = from; j <= to; ++j) {
    Vec2 sum = r[size_t(j)];
    double weight = 1;
    for (int dir = -1; dir <= 1; dir += 2) {
      for (long long step = 1; step <= maxSteps; ++step) {
        Vec2 p;
        double pos;
        extended(j + dir * step, p, pos);
        const double d = std::fabs(pos - s[size_t(j)]);
        // At three sigma the weight is down to exp(-4.5), about 0.011, so farther points are left
        // out.
        if (!(d <= reach)) break;
        const double w = std::exp(-d * d / twoSigmaSq);
        sum += p * w;
        weight += w;
      }
    }
    result[size_t(j)] = sum / weight;
  }
  for (int j = 0; j < m; ++j) points[size_t(indices[size_t(j)])] = result[size_t(j)];
}

// Walks at least arm along the path each way, or to the end of an open path, and returns the turn
// between the incoming and outgoing chords: 0 for straight on, pi/2 for a right angle. Chords over
// a distance are less sensitive to sampling noise than single steps.
double cornerAngleAt(const Polyline& pts, bool closed, int i, double arm) {
  const int n = int(pts.size());
  auto walk = [&](int dir) {
    int j = i;
    double sum = 0;
    while (sum < arm) {
      int next = j + dir;
      if (!closed && (next < 0 || next >= n)) break;
      next = (next + n) % n;
      if (closed && next == i) break;
      sum += dist(pts[size_t(j)], pts[size_t(next)]);
      j = next;
    }
    return j;
  };
  const int b = walk(-1), c = walk(+1);
  return angleBetween(pts[size_t(i)] - pts[size_t(b)], pts[size_t(c)] - pts[size_t(i)]);
}

std::vector<int> detectCorners(const Polyline& points, const std::vector<bool>& isVertex, bool closed,
                               double threshold, double arm) {
  const int n = int(points.size());
  if (n < 3) return {};
  struct Candidate {
    int index;
    double score;
  };
  std::vector<Candidate> cands;
  const int first = closed ? 0 : 1, last = closed ? n - 1 : n - 2;
  for (int i = first; i <= last; ++i) {
    if (!isVertex[size_t(i)]) continue;
    const double a = cornerAngleAt(points, closed, i, arm);
    if (!(a > threshold)) continue;
    const double b = cornerAngleAt(points, closed, i, arm / 4);
    // A sharp corner turns as much over a quarter of the arm, while a round bend turns only about
    // a quarter as much. A bend of 40 degrees drops to about 10, below 0.33 * 40 = 13.2, and is
    // rejected; a right angle stays near 90.
    if (b < 0.33 * a) continue;
    cands.push_back({i, a + b});
  }
  std::stable_sort(cands.begin(), cands.end(), [](const Candidate& x, const Candidate& y) { return x.score > y.score; });
  double perimeter = 0;
  const std::vector<double> s = runningLength(points, closed, perimeter);
  std::vector<int> accepted;
  // Strongest first, so a candidate closer than arm to an accepted corner gives way to the sharper
  // one.
  for (const Candidate& c : cands) {
    bool farEnough = true;
    for (int k : accepted) {
      double d = std::fabs(s[size_t(c.index)] - s[size_t(k)]);
      // Takes the shorter way round: with perimeter 100, positions 2 and 99 are 3 apart, not 97.
      if (closed) d = std::min(d, perimeter - d);
      if (!(d >= arm)) {
        farEnough = false;
        break;
      }
    }
    if (farEnough) accepted.push_back(c.index);
  }
  // Back from score order to index order, which isBreak and the break list depend on.
  std::sort(accepted.begin(), accepted.end());
  return accepted;
}

// Drops inner vertices that lie on the line between their neighbours. After a removal i stays put,
// so the next vertex is tested against the same predecessor. Both adjoining segments must be
// straight, and a closed path keeps at least three vertices, an open one two.
void removeCollinear(Path& path, double tol, const std::vector<Vec2>& keep) {
  size_t i = 1;
  for (;;) {
    const size_t nv = path.verts.size();
    if (!(path.closed ? i < nv : i + 1 < nv)) break;
    const bool enough = path.closed ? nv > 3 : nv > 2;
    const PathVertex& prev = path.verts[i - 1];
    const PathVertex& cur = path.verts[i];
    const Vec2 next = path.verts[(i + 1) % nv].p;
    bool remove = enough && prev.kind == SegmentKind::line && cur.kind == SegmentKind::line;
    if (remove) {
      for (Vec2 k : keep) {
        if (near9(cur.p, k)) {
          remove = false;
          break;
        }
      }
    }
    // The dot product keeps a vertex where the path doubles back, even by less than the distance
    // limit.
    remove = remove && distToSegment(prev.p, next, cur.p) < 0.25 * tol && dot(cur.p - prev.p, next - cur.p) > 0;
    if (remove)
      path.verts.erase(path.verts.begin() + std::ptrdiff_t(i));
    else
      ++i;
  }
}

Path fitPath(const Path& path, const FitSettings& settings) {
  // Phase 1: degenerate input comes back as it is.
  const double tol = std::isnan(settings.tolerance) ? 0.0001 : std::max(settings.tolerance, 0.0001);
  if (segmentCount(path) == 0) return path;
  const double total = pathLength(path);
  if (!(total >= 1e-9) || !std::isfinite(total)) return path;

  // Phase 2: dense samples.
  double spacing = total / 40000;
  // The length term limits the sample count on long paths and takes over above 30000 * tol: with
  // tol 0.1, a 100 mm path uses 0.075 and a 4000 mm path 0.1.
  spacing = std::isnan(spacing) ? 0.75 * tol : std::max(spacing, 0.75 * tol);
  SampledPath sp = samplePath(path, spacing, 0.05 * tol);
  for (Vec2 p : sp.points) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return path;
  }
  if (sp.points.size() < 2 || (sp.points.size() == 2 && path.closed)) return path;
  const int n = int(sp.points.size());
  const bool closed = path.closed;
  const double sigma = std::clamp(std::isnan(settings.smoothing) ? 0.0 : settings.smoothing, 0.0, 100.0) * 2 / 100;

  // Phase 3: corners, found on a smoothed copy so that noise does not make corners.
  FitContext ctx;
  ctx.n = n;
  ctx.closed = closed;
  if (settings.keepCorners) {
    Polyline copy = sp.points;
    if (sigma > 0) {
      std::vector<int> all(static_cast<size_t>(n));
      for (int k = 0; k < n; ++k) all[size_t(k)] = k;
      smoothAlongPath(copy, all, sigma, closed);
    }
    const double angle = std::isnan(settings.cornerAngle) ? 0.1 : std::clamp(settings.cornerAngle, 0.1, 179.0);
    // Smoothing rounds a corner over a distance that grows with sigma, so the arm must reach past
    // it: sigma 0.5 with tol 0.1 gives 1.0, and no smoothing gives 0.3.
    const double arm = 2 * sigma > 3 * tol ? 2 * sigma : 3 * tol;
    ctx.corners = detectCorners(copy, sp.isVertex, closed, angle * std::numbers::pi / 180, arm);
  }

  // Phase 4: the break list, and smoothing run by run between fixed break points.
  std::vector<int> breaks = ctx.corners;
  if (!closed) {
    if (breaks.empty() || breaks.front() != 0) breaks.insert(breaks.begin(), 0);
    if (breaks.back() != n - 1) breaks.push_back(n - 1);
  }
  if (sigma > 0) {
    std::vector<int> run;
    if (!closed) {
      for (size_t k = 0; k + 1 < breaks.size(); ++k) {
        run.clear();
        // Both breaks belong to the run and, as its ends, stay where they are, so neighbouring
        // runs still meet.
        for (int i = breaks[k]; i <= breaks[k + 1]; ++i) run.push_back(i);
        smoothAlongPath(sp.points, run, sigma, false);
      }
    } else if (!ctx.corners.empty()) {
      const std::vector<int>& c = ctx.corners;
      for (size_t k = 0; k < c.size(); ++k) {
        // The last run wraps past the start: corners 20 and 70 with n = 100 give 70..120, taken
        // modulo n. A single corner is both ends of its run, and both write back its unmoved
        // position.
        const int from = c[k], to = k + 1 < c.size() ? c[k + 1] : c[0] + n;
        run.clear();
        for (int i = from; i <= to; ++i) run.push_back(i % n);
        smoothAlongPath(sp.points, run, sigma, false);
      }
    } else {
      std::vector<int> all(static_cast<size_t>(n));
      for (int k = 0; k < n; ++k) all[size_t(k)] = k;
      smoothAlongPath(sp.points, all, sigma, true);
    }
  }

  // Phase 5: the fitting points; a closed outline runs 0..n.
  ctx.pts = sp.points;
  ctx.isVertex = sp.isVertex;
  if (closed) {
    // Done after smoothing, so both copies of point 0 hold the same position.
    ctx.pts.push_back(ctx.pts.front());
    ctx.isVertex.push_back(true);
    if (breaks.empty() || breaks.front() != 0) breaks.insert(breaks.begin(), 0);
    breaks.push_back(n);
    if (breaks.size() == 2) {
      // Without corners a closed outline is fitted as two halves.
      int far = 1;
      // Fitted in one go, 0..n would start and end on the same point and have no chord. Splitting
      // at the point farthest from the start gives both halves one. This also covers an outline
      // whose only corner is point 0.
      double best = -1;
      for (int i = 1; i <= n - 1; ++i) {
        const double d = distSq(ctx.pts[size_t(i)], ctx.pts[0]);
        if (d > best) {
          best = d;
          far = i;
        }
      }
      breaks.insert(breaks.begin() + 1, far);
    }
  }

  // Phase 6: each stretch fitted.
  Path result = newPath(closed);
  moveTo(result, ctx.pts[0].x, ctx.pts[0].y);
  std::vector<FitSegment> pieces;
  const Polyline& p = ctx.pts;
  // Direction from the previous to the next point. On a closed outline indices 0 and n give the
  // same direction, so the curve passes its start without a kink.
  auto centreTangent = [&](int i) {
    if (closed) return unitOrZero(p[size_t((i + 1) % n)] - p[size_t((i - 1 + n) % n)]);
    return unitOrZero(p[size_t(std::min(i + 1, n - 1))] - p[size_t(std::max(i - 1, 0))]);
  };
  for (size_t k = 0; k + 1 < breaks.size(); ++k) {
    const int a = breaks[k], b = breaks[k + 1];
    if (!(a < b)) continue;
    if (settings.fit == FitKind::arcs) {
      fitArcSpan(p, a, b, tol, result);
    } else if (settings.fit == FitKind::curves) {
      // At a break the tangent looks only into its own stretch, which keeps the corner sharp. The
      // end tangent points back into the stretch, hence the minus sign on the centred one.
      Vec2 t1 = ctx.isBreak(a) ? unitOrZero(p[size_t(a + 1)] - p[size_t(a)]) : centreTangent(a);
      Vec2 t2 = ctx.isBreak(b) ? unitOrZero(p[size_t(b - 1)] - p[size_t(b)]) : -centreTangent(b);
      // Tangents here have length 1 or 0, so this catches the zero case and uses the chord
      // instead.
      if (length(t1) < 0.5) t1 = unitOrZero(p[size_t(b)] - p[size_t(a)]);
      if (length(t2) < 0.5) t2 = unitOrZero(p[size_t(a)] - p[size_t(b)]);
      fitCurveSpan(ctx, a, b, t1, t2, tol, pieces, 0);
    } else {
      fitLineSpan(p, a, b, tol, result);
    }
  }
  if (settings.fit == FitKind::curves) {
    // Runs over the pieces of all stretches together, so the halfway split of an outline without
    // corners can be merged away again, while corners and the start remain.
    mergeSegments(ctx, pieces, tol);
    for (const FitSegment& s : pieces) {
      const Vec2 end = p[size_t(s.last)];
      if (s.isLine)
        lineTo(result, end.x, end.y);
      else
        cubicTo(result, s.ctrl[1].x, s.ctrl[1].y, s.ctrl[2].x, s.ctrl[2].y, end.x, end.y);
    }
  }

  // Phase 7: closing and clean-up; corners and the start stay.
  if (closed) closePath(result);
  // Kept by position, since vertices of the result no longer carry sample indices.
  std::vector<Vec2> keep;
  keep.reserve(ctx.corners.size() + 1);
  for (int c : ctx.corners) keep.push_back(p[size_t(c)]);
  keep.push_back(p[0]);
  removeCollinear(result, tol, keep);
  return result;
}

double pathDeviation(const Path& a, const Path& b, double flattenTolerance) {
  const Polyline pa = flattenPath(a, flattenTolerance), pb = flattenPath(b, flattenTolerance);
  if (pa.empty() || pb.empty()) return 0;
  // Each polyline as one ring whose edges are exactly its own: an open one runs there and back.
  auto asRing = [](const Polyline& pts, bool closed) {
    Polyline ring = pts;
    // Points A B C D become A B C D C B, whose closing edge B to A is again one of the path's own.
    // Two points need nothing added.
    if (!closed && pts.size() > 2) ring.insert(ring.end(), pts.rbegin() + 1, pts.rend() - 1);
    return ring;
  };
  auto oneWay = [&](const Polyline& from, const Polyline& to, bool toClosed) {
    const Polyline ring = asRing(to, toClosed);
    const SegmentGrid grid = newSegmentGrid(Polygons{ring}, 1.0);
    double worst = 0;
    for (Vec2 q : from) {
      double d = nearestSegment(grid, q.x, q.y).dist;
      if (!std::isfinite(d)) {
        // Far beyond the grid's reach: measure against every edge.
        d = std::numeric_limits<double>::infinity();
        for (size_t k = 0; k < ring.size(); ++k) d = std::min(d, distToSegment(ring[k], ring[(k + 1) % ring.size()], q));
      }
      if (d > worst || std::isnan(d)) worst = d;
    }
    return worst;
  };
  return std::max(oneWay(pa, pb, b.closed), oneWay(pb, pa, a.closed));
}

}  // namespace mirsel
