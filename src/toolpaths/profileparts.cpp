/*
 * Computes the point lists a profile cut is made of and turns slices of them into feed moves.
 * applyTabs makes a ZPolyline from a flat contour; the ramps walk such a polyline through slice3d,
 * which takes its end point from sample3dAt, so a ramp laid over tabs is lifted by them. A
 * vertical tab flank is stored as two points with the same x and y, and the walking code keeps
 * such pairs in order. No state is kept between calls.
 */
#include "toolpaths/profileparts.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "geometry/polyline.h"

namespace mirsel {

namespace {

constexpr double kHalfPi = std::numbers::pi / 2;

double zAt(const std::vector<double>& zs, size_t i) {
  return i < zs.size() ? zs[i] : 0.0;
}

Vec2 leadNormal(Vec2 d, bool right) {
  return right ? Vec2{d.y, -d.x} : Vec2{-d.y, d.x};
}

// The sweep of an arc lead in: a quarter turn towards the cut.
double leadInSweep(Vec2 t, Vec2 n) {
  // The sign tells on which side of t the normal lies: for t = (1, 0) and n = (0, 1), on the left,
  // the expression is -1 and the sweep minus a quarter turn; for n on the right it is plus a
  // quarter turn.
  return t.y * n.x - t.x * n.y >= 0 ? kHalfPi : -kHalfPi;
}

}  // namespace

std::vector<Vec2> leadInPoints(Vec2 p, Vec2 t, Vec2 n, const LeadSettings& lead) {
  const double h = lead.length;
  switch (lead.kind) {
    case LeadKind::straight:
      return {p - t * h + n * (h / 2)};
    case LeadKind::arc: {
      Vec2 c = p + n * h;
      double a0 = std::atan2(p.y - c.y, p.x - c.x);
      double s = leadInSweep(t, n);
      std::vector<Vec2> out;
      out.reserve(12);
      for (int l = 0; l <= 11; ++l) {
        // The fraction falls from 1 to 1/12, so the points run from the far end towards p and stop
        // short of it. With p at the origin, t = (1, 0), n = (0, 1) and h = 2, the centre is (0,
        // 2) and the first point (-2, 2).
        double a = a0 + (1 - l / 12.0) * s;
        out.push_back(c + Vec2{std::cos(a), std::sin(a)} * h);
      }
      return out;
    }
    default:
      return {};
  }
}

std::vector<Vec2> leadOutPoints(Vec2 e, Vec2 t, Vec2 n, const LeadSettings& lead) {
  const double h = lead.length;
  switch (lead.kind) {
    case LeadKind::straight:
      return {e + t * h + n * (h / 2)};
    case LeadKind::arc: {
      Vec2 c = e + n * h;
      double a0 = std::atan2(e.y - c.y, e.x - c.x);
      // Opposite in sign to the lead in, because this arc starts at e and moves away along t; in
      // the same example it ends at (2, 2).
      double s = -leadInSweep(t, n);
      std::vector<Vec2> out;
      out.reserve(12);
      for (int l = 1; l <= 12; ++l) {
        double a = a0 + (l / 12.0) * s;
        out.push_back(c + Vec2{std::cos(a), std::sin(a)} * h);
      }
      return out;
    }
    default:
      return {};
  }
}

bool leadsFit(const Polyline& ring, bool right, const LeadSettings& lead, const CutSideTest& test,
              double tol) {
  const size_t n = ring.size();
  if (n < 3) return true;
  const Vec2 p0 = ring[0];
  Vec2 t0 = normalized(ring[1] - p0, 1e-9);
  // The ring is taken as closed, so the cut arrives along the segment from the last point to the
  // first. At a corner this differs from t0, and the lead out needs its own normal.
  Vec2 tin = normalized(p0 - ring[n - 1], 1e-9);
  std::vector<Vec2> in = leadInPoints(p0, t0, leadNormal(t0, right), lead);
  in.push_back(p0);
  std::vector<Vec2> out = leadOutPoints(p0, tin, leadNormal(tin, right), lead);
  out.insert(out.begin(), p0);
  const double skip = 4 * tol;
  for (const std::vector<Vec2>* poly : {&in, &out}) {
    for (size_t i = 1; i < poly->size(); ++i) {
      Vec2 a = (*poly)[i - 1], b = (*poly)[i];
      for (int j = 0; j <= 8; ++j) {
        Vec2 q = lerp(a, b, j / 8.0);
        // Samples this close to the start lie practically on the cut, where the side test could go
        // either way.
        if (dist(q, p0) <= skip) continue;
        if (!test(q.x, q.y)) return false;
      }
    }
  }
  return true;
}

const LeadPosition* findLeadPosition(const LeadSettings& lead, int32_t id) {
  if (lead.kind == LeadKind::none || id == 0) return nullptr;
  // The first entry with the id wins. The pointer refers into lead.positions, so it lasts only as
  // long as that vector stays unchanged.
  for (const LeadPosition& p : lead.positions)
    if (p.id == id) return &p;
  return nullptr;
}

bool tabsFit(const TabSettings& tabs, double length, int32_t n) {
  int32_t k = n > 0 ? n : tabs.count;
  if (k <= 0 || tabs.length <= 0) return true;
  // More tabs than any contour is cut with come from a damaged or hostile parameter record: they
  // are treated as not fitting, so the contour is cut without them and counted.
  if (k > kMaxTabs) return false;
  // Strictly longer: four tabs of length 10 need a contour of more than 40, so some of it is still
  // cut to full depth.
  return length > tabs.length * k;
}

std::vector<double> manualTabsFor(const TabSettings& tabs, int32_t id) {
  std::vector<double> out;
  if (!tabs.manual) return out;
  for (const TabPosition& p : tabs.positions)
    if (p.id == id) out.push_back(p.t);
  return out;
}

namespace {

struct TabLayout {
  double z = 0;
  double top = 0;
  double length = 0;  // L
  double half = 0;
  double w = 0;  // influence half-width
  double f = 0;  // flat half-width
  bool ramped = false;
  double height = 0;
  std::vector<double> centres;
};

double tabHeightAt(const TabLayout& t, double x) {
  double result = t.z;
  for (double c : t.centres) {
    // Each centre is also tried one contour length before and after, so a tab near the start of a
    // closed contour also lifts the stretch just before its end.
    for (double centre : {c - t.length, c, c + t.length}) {
      double d = std::fabs(x - centre);
      if (!(d <= t.w)) continue;
      if (!t.ramped) return t.top;
      // Flat at the top up to f from the centre, then falling by height over each half. Where
      // ramped tabs overlap, the highest one counts.
      double h = t.top - std::max(d - t.f, 0.0) * t.height / std::max(t.half, 1e-9);
      if (h > result) result = h;
    }
  }
  return result;
}

ZPolyline flatAt(const Polyline& ring, double z) {
  ZPolyline out;
  out.pts = ring;
  out.zs.assign(ring.size(), z);
  return out;
}

}  // namespace

ZPolyline applyTabs(const Polyline& ring, bool closed, double z, double tabTop, const TabSettings& tabs,
                    const std::vector<double>& manual, bool reversed, double startFrac, double radius) {
  const double L = polylineLength(ring, closed);
  const int32_t n =
      manual.empty() ? tabs.count : static_cast<int32_t>(std::min<size_t>(manual.size(), INT32_MAX));
  if (!tabs.enabled || n <= 0 || !(tabs.length > 0) || !(z < tabTop - 1e-9) || !tabsFit(tabs, L, n) ||
      ring.empty())
    return flatAt(ring, z);

  TabLayout t;
  t.z = z;
  t.top = tabTop;
  t.length = L;
  t.half = tabs.length * 0.5;
  t.ramped = tabs.ramped;
  t.height = tabs.height;
  if (tabs.ramped) {
    t.f = std::max(radius, 0.0);
    double frac = (tabTop - z) / std::max(tabs.height, 1e-9);
    // The flank ends where it meets the pass: with tabTop -8, z -10, height 4 and half 5, frac is
    // 0.5 and w is 2.5 + f. A pass deeper than the flank is high keeps the full half, and the
    // remaining drop becomes a vertical step.
    t.w = t.half * (std::isnan(frac) ? 1 : std::min(frac, 1.0)) + t.f;
  } else {
    t.f = t.w = t.half;
  }
  if (!manual.empty()) {
    for (double tv : manual) {
      // Converts a fraction of the source vector into one measured from the contour's start in its
      // direction of travel. With startFrac 0.9 and tv 0.2, u is -0.7, which wraps to 0.3;
      // reversed it is 0.7.
      double u = reversed ? startFrac - tv : tv - startFrac;
      t.centres.push_back((u - std::floor(u)) * L);
    }
  } else {
    // Centred in equal shares, which keeps the start half a share away from the nearest centre:
    // four tabs on a length of 200 sit at 25, 75, 125 and 175.
    for (int32_t i = 0; i < tabs.count; ++i) t.centres.push_back((i + 0.5) * L / tabs.count);
  }

  std::vector<double> breaks;
  breaks.reserve(ring.size() + 1 + 5 * t.centres.size());
  double acc = 0;
  breaks.push_back(0);
  for (size_t i = 1; i < ring.size(); ++i) {
    acc += dist(ring[i - 1], ring[i]);
    breaks.push_back(acc);
  }
  if (closed) breaks.push_back(L);
  for (double c : t.centres) {
    // The z profile can bend or jump only at these five distances, so with the contour's own
    // points added, straight lines between the breaks reproduce it.
    for (double v : {c - t.w, c - t.f, c, c + t.f, c + t.w}) {
      if (v < 0)
        v += L;
      else if (v > L)
        v -= L;
      breaks.push_back(v);
    }
  }
  std::sort(breaks.begin(), breaks.end());
  std::vector<double> kept;
  kept.reserve(breaks.size());
  for (double v : breaks)
    if (kept.empty() || v > kept.back() + 1e-6) kept.push_back(v);
  // The break at L is the first point again, and a closed result must not repeat it.
  if (closed && !kept.empty() && std::fabs(kept.back() - L) <= 1e-6) kept.pop_back();

  ZPolyline out;
  out.pts.reserve(kept.size() + 2 * t.centres.size());
  out.zs.reserve(out.pts.capacity());
  for (double x : kept) {
    Vec2 p = pointAtLength(ring, x, closed).point;
    // The probes lie 1e-7 to either side, well inside the 1e-6 gap kept between breaks, so neither
    // reaches past a neighbouring break.
    double z1 = tabHeightAt(t, x - 1e-7), z2 = tabHeightAt(t, x + 1e-7);
    if (std::fabs(z1 - z2) > 1e-4) {
      out.pts.push_back(p);
      out.zs.push_back(z1);
      out.pts.push_back(p);
      out.zs.push_back(z2);
    } else {
      out.pts.push_back(p);
      out.zs.push_back(tabHeightAt(t, x));
    }
  }
  return out;
}

PolylinePrefix polylinePrefix(const std::vector<Vec2>& points, const std::vector<double>& zs, double x) {
  PolylinePrefix out;
  const size_t n = points.size();
  if (n == 0) return out;
  double a = 0;
  for (size_t i = 1; i <= n; ++i) {
    Vec2 p = points[i - 1], q = points[i % n];
    double zp = zAt(zs, i - 1), zq = zAt(zs, i % n);
    double len = dist(p, q);
    if (len < 1e-12) {
      // A zero-length segment with a change of z is a vertical tab flank and must be kept; it
      // leaves the direction as it was.
      if (std::fabs(zq - zp) > 1e-9) {
        out.points.push_back(q);
        out.zs.push_back(zq);
      }
      continue;
    }
    out.direction = (q - p) / len;
    // For points (0, 0), (10, 0), (10, 10) and x = 15 the walk adds (10, 0), then (10, 5), with
    // direction (0, 1). The closing segment is walked too, but no second turn.
    if (x - 1e-9 <= a + len) {
      double f = std::clamp((x - a) / len, 0.0, 1.0);
      out.points.push_back(lerp(p, q, f));
      out.zs.push_back(zp + (zq - zp) * f);
      break;
    }
    out.points.push_back(q);
    out.zs.push_back(zq);
    a += len;
  }
  return out;
}

namespace {

// Distance of every point from the start, and the total length (with the closing segment).
std::vector<double> cumulative(const std::vector<Vec2>& pts, bool closed, double& total) {
  std::vector<double> cum(pts.size(), 0.0);
  double acc = 0;
  for (size_t i = 1; i < pts.size(); ++i) {
    acc += dist(pts[i - 1], pts[i]);
    cum[i] = acc;
  }
  if (closed && pts.size() > 1) acc += dist(pts.back(), pts.front());
  total = acc;
  return cum;
}

}  // namespace

Vec3 sample3dAt(const ZPolyline& zp, bool closed, double x) {
  const size_t n = zp.pts.size();
  if (n == 0) return {};
  double L = 0;
  std::vector<double> cum = cumulative(zp.pts, closed, L);
  if (n == 1 || !(L >= 1e-12)) return {zp.pts[0].x, zp.pts[0].y, zAt(zp.zs, 0)};
  if (closed)
    x = x - L * std::floor(x / L);
  else
    x = std::clamp(x, 0.0, L);
  const size_t segs = closed ? n : n - 1;
  // Falls back to the last segment in case rounding leaves x just beyond the last end.
  size_t k = segs - 1;
  for (size_t i = 0; i < segs; ++i) {
    double end = i + 1 < n ? cum[i + 1] : L;
    // The first segment that reaches x is taken, so exactly at a vertical flank the z before the
    // step is returned.
    if (end >= x) {
      k = i;
      break;
    }
  }
  size_t k2 = (k + 1) % n;
  double segLen = dist(zp.pts[k], zp.pts[k2]);
  double f = segLen < 1e-12 ? 0 : (x - cum[k]) / segLen;
  Vec2 p = lerp(zp.pts[k], zp.pts[k2], f);
  double z0 = zAt(zp.zs, k), z1 = zAt(zp.zs, k2);
  return {p.x, p.y, z0 + (z1 - z0) * f};
}

std::vector<SlicePoint> slice3d(const ZPolyline& zp, bool closed, double from, double to) {
  std::vector<SlicePoint> out;
  const size_t n = zp.pts.size();
  if (n == 0) return out;
  double L = 0;
  std::vector<double> cum = cumulative(zp.pts, closed, L);
  if (!(L >= 1e-12)) return out;
  const double lo = std::min(from, to), hi = std::max(from, to);
  if (!std::isfinite(lo) || !std::isfinite(hi)) return out;
  struct Cand {
    double d;
    size_t i;
  };
  std::vector<Cand> cands;
  double k0 = 0, k1 = 0;
  if (closed) {
    k0 = std::floor(lo / L);
    k1 = std::floor(hi / L);
    // A slice spans a few turns at most; a range of absurd length is cut to the first turns.
    k1 = std::min(k1, k0 + 1000);
  }
  for (double k = k0; k <= k1; ++k) {
    for (size_t i = 0; i < n; ++i) {
      // Counts the distance on over the turns: on a closed length of 100, a slice from 90 to 130
      // meets the first point at 100 and one at 25 as 125.
      double d = k * L + cum[i];
      if (d > lo + 1e-9 && d < hi - 1e-9) cands.push_back({d, i});
    }
  }
  // Stable, so that the two points of a vertical flank keep their order; reversing the whole list
  // afterwards swaps them, as backward travel needs.
  std::stable_sort(cands.begin(), cands.end(), [](const Cand& a, const Cand& b) { return a.d < b.d; });
  if (from > to) std::reverse(cands.begin(), cands.end());
  out.reserve(cands.size() + 1);
  for (const Cand& c : cands)
    out.push_back({zp.pts[c.i].x, zp.pts[c.i].y, zAt(zp.zs, c.i), std::fabs(c.d - from)});
  Vec3 e = sample3dAt(zp, closed, to);
  out.push_back({e.x, e.y, e.z, std::fabs(to - from)});
  return out;
}

void linearRamp(ToolpathData& tp, const ZPolyline& zp, bool closed, double from, double to, double zFrom,
                double zTo) {
  double span = std::max(std::fabs(to - from), 1e-12);
  for (const SlicePoint& s : slice3d(zp, closed, from, to)) {
    double rz = s.s * (zTo - zFrom) / span + zFrom;
    // The higher of ramp and polyline wins, so the ramp follows a tab over its top and resumes its
    // own line behind it.
    double z = std::isnan(s.z) ? rz : std::max(s.z, rz);
    feedMove(tp, s.x, s.y, z, 0);
  }
}

void zigzagRamp(ToolpathData& tp, const ZPolyline& zp, bool closed, double start, double length, double zTop,
                double zBottom) {
  double d = zTop - zBottom;
  double step = d / 2;
  // Written negated so that a NaN depth also gets 0.1. A depth of 3 gives two legs of 1.5, while
  // 0.05 gives a single leg.
  if (!(step >= 0.1)) step = 0.1;
  double nd = std::ceil(d / step);
  int n = nd >= 1 ? static_cast<int>(std::min(nd, 1e6)) : 1;
  double m = d / n;
  double end = start + length;
  bool lastForward = false;
  for (int k = 1; k <= n; ++k) {
    bool forward = k % 2 == 1;
    linearRamp(tp, zp, closed, forward ? start : end, forward ? end : start, zTop - (k - 1) * m,
               zTop - k * m);
    lastForward = forward;
  }
  // After an odd number of legs the tool stands at the far end; this level leg brings it back to
  // start and cuts away the slope left by the ramp.
  if (lastForward) linearRamp(tp, zp, closed, end, start, zBottom, zBottom);
}

}  // namespace mirsel
