// Guide curves: nearest-edge distances, mitred distances at corners, positions along the curve and
// the wedges that fill mitred band corners.
#include "relief/guide.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "geometry/polyline.h"

namespace mirsel {

namespace {

constexpr double kMinTurn = 0.17453292519943295;  // 10 degrees
constexpr double kMaxTurn = 2.6179938779914944;   // 150 degrees

int32_t lookupPoint(const GuideCurve& g, Vec2 p) {
  auto it = g.pointIndex.find(PointKey{p.x, p.y});
  return it == g.pointIndex.end() ? -1 : it->second;
}

}  // namespace

size_t PointKeyHash::operator()(const PointKey& k) const {
  // Adding 0.0 turns -0 into +0, so that keys that compare equal hash alike.
  uint64_t a = std::bit_cast<uint64_t>(k.x + 0.0), b = std::bit_cast<uint64_t>(k.y + 0.0);
  uint64_t h = a * 0x9E3779B97F4A7C15ull;
  h ^= b + 0x7F4A7C159E3779B9ull + (h << 6) + (h >> 2);
  return static_cast<size_t>(h ^ (h >> 29));
}

GuideCurve newGuideCurve(const Polyline& points, bool closed, bool sharpCorners, double cell, bool wantArcLengths) {
  GuideCurve g;
  g.points = points;
  g.closed = closed;
  g.sharpCorners = sharpCorners;
  const auto n = static_cast<int32_t>(points.size());
  Polyline ring = points;
  if (!closed)
    for (int32_t i = n - 2; i >= 1; --i) ring.push_back(points[static_cast<size_t>(i)]);
  g.index = newSegmentGrid(Polygons{ring}, 4 * cell);
  if (sharpCorners || wantArcLengths) {
    g.pointIndex.reserve(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) g.pointIndex[PointKey{points[static_cast<size_t>(i)].x, points[static_cast<size_t>(i)].y}] = i;
  }
  if (wantArcLengths && n > 0) {
    g.arcLengths.assign(static_cast<size_t>(n), 0.0);
    for (int32_t i = 1; i < n; ++i)
      g.arcLengths[static_cast<size_t>(i)] =
          g.arcLengths[static_cast<size_t>(i - 1)] + dist(points[static_cast<size_t>(i)], points[static_cast<size_t>(i - 1)]);
    g.length = g.arcLengths.back();
    if (closed) g.length += dist(points.back(), points.front());
  }
  return g;
}

GuideCorner guideCorner(const GuideCurve& g, int32_t i) {
  GuideCorner c;
  const auto n = static_cast<int32_t>(g.points.size());
  if (n < 3 || i < 0 || i >= n) return c;
  if (!g.closed && (i == 0 || i == n - 1)) return c;
  int32_t prev = (i - 1 + n) % n, next = i + 1 == n ? 0 : i + 1;
  Vec2 p = g.points[static_cast<size_t>(i)];
  Vec2 e = p - g.points[static_cast<size_t>(prev)], d = g.points[static_cast<size_t>(next)] - p;
  if (length(e) < 1e-12 || length(d) < 1e-12) return c;
  c.dirIn = normalized(e, 1e-9);
  c.dirOut = normalized(d, 1e-9);
  double turn = std::fabs(std::atan2(cross(c.dirIn, c.dirOut), dot(c.dirIn, c.dirOut)));
  c.isCorner = turn >= kMinTurn && turn <= kMaxTurn;
  return c;
}

double guideDistanceFrom(const GuideCurve& g, double x, double y, const SegmentHit& hit) {
  double d = hit.dist;
  if (!g.sharpCorners || hit.index < 0) return d;
  auto [a, b] = segmentAt(g.index, hit.index);
  Vec2 ab = b - a, p{x, y};
  double l2 = lengthSq(ab);
  if (l2 < 1e-18) return d;
  double t = dot(p - a, ab) / l2;
  if (t > 0 && t < 1) return d;
  Vec2 V = t <= 0 ? a : b;
  int32_t i = lookupPoint(g, V);
  if (i < 0) return d;
  GuideCorner c = guideCorner(g, i);
  if (!c.isCorner) return d;
  Vec2 v = p - V;
  if (dot(v, c.dirIn) < 0 || dot(v, c.dirOut) > 0) return d;
  return std::max(std::fabs(cross(v, c.dirOut)), std::fabs(cross(v, c.dirIn)));
}

double guideDistance(const GuideCurve& g, double x, double y) {
  return guideDistanceFrom(g, x, y, nearestSegment(g.index, x, y));
}

double guidePosition(const GuideCurve& g, double x, double y) {
  if (!(g.length > 1e-12)) return 0;
  SegmentHit hit = nearestSegment(g.index, x, y);
  if (hit.index < 0) return 0;
  auto [a, b] = segmentAt(g.index, hit.index);
  double h = dist(a, b);
  double f = h < 1e-12 ? 0 : std::clamp(dot(Vec2{x, y} - a, b - a) / (h * h), 0.0, 1.0);
  int32_t ia = lookupPoint(g, a), ib = lookupPoint(g, b);
  if (ia < 0 || ib < 0) return 0;
  const auto n = static_cast<int32_t>(g.points.size());
  const std::vector<double>& L = g.arcLengths;
  double s;
  if (ib == ia + 1)
    s = L[static_cast<size_t>(ia)] + h * f;
  else if (ia == ib + 1)
    s = L[static_cast<size_t>(ib)] + h * (1 - f);
  else if (ia == n - 1)
    s = L[static_cast<size_t>(ia)] + h * f;
  else
    s = L[static_cast<size_t>(n - 1)] + h * (1 - f);
  return std::clamp(s / g.length, 0.0, 1.0);
}

Polygons cornerWedges(const GuideCurve& g, double r) {
  Polygons out;
  const auto n = static_cast<int32_t>(g.points.size());
  for (int32_t i = 0; i < n; ++i) {
    GuideCorner c = guideCorner(g, i);
    if (!c.isCorner) continue;
    Vec2 P = g.points[static_cast<size_t>(i)];
    double s = cross(c.dirIn, c.dirOut) > 0 ? -1 : 1;
    Vec2 nIn = s * perp(c.dirIn), nOut = s * perp(c.dirOut);
    Vec2 m = normalized(nIn + nOut, 1e-9);
    Vec2 M = P + m * (r / std::max(dot(nIn, m), 0.001));
    Polyline w{P, P + r * nIn, M, P + r * nOut};
    if (!isCcw(w)) std::reverse(w.begin(), w.end());
    out.push_back(std::move(w));
  }
  return out;
}

}  // namespace mirsel
