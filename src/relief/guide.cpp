// Guide curves: nearest-edge distances, mitred distances at corners, positions along the curve and
// the wedges that fill mitred band corners.
#include "relief/guide.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "geometry/polyline.h"

namespace mirsel {

namespace {

constexpr double kMinTurn = 0.17453292519943295;  // 10 degrees
// At this turn the mitre tip already lies r / cos(75 degrees), about 3.9 r, from the corner;
// sharper turns stay round.
constexpr double kMaxTurn = 2.6179938779914944;   // 150 degrees

constexpr size_t kFanOut = 4;

// Box i of level 0 covers edges 4i to 4i + 3, and each level above groups four boxes of the one
// below until at most four remain. 100 edges give levels of 25, 7 and 2 boxes.
EdgeBoxes buildEdgeBoxes(const SegmentGrid& index, size_t m) {
  EdgeBoxes t;
  t.edges = m = std::min(m, index.starts.size());
  if (m == 0) return t;
  std::vector<Bounds> level((m + kFanOut - 1) / kFanOut);
  for (size_t e = 0; e < m; ++e) {
    extend(level[e / kFanOut], index.starts[e]);
    extend(level[e / kFanOut], index.ends[e]);
  }
  t.levels.push_back(std::move(level));
  while (t.levels.back().size() > kFanOut) {
    const std::vector<Bounds>& below = t.levels.back();
    std::vector<Bounds> up((below.size() + kFanOut - 1) / kFanOut);
    for (size_t i = 0; i < below.size(); ++i) {
      Bounds& u = up[i / kFanOut];
      u.minX = std::min(u.minX, below[i].minX), u.minY = std::min(u.minY, below[i].minY);
      u.maxX = std::max(u.maxX, below[i].maxX), u.maxY = std::max(u.maxY, below[i].maxY);
    }
    t.levels.push_back(std::move(up));
  }
  return t;
}

// Squared distance from p to a box; 0 inside. (Boxes never hold NaN: extend skips NaN points.)
double boxDistSq(const Bounds& b, Vec2 p) {
  double dx = std::max({b.minX - p.x, 0.0, p.x - b.maxX});
  double dy = std::max({b.minY - p.y, 0.0, p.y - b.maxY});
  return dx * dx + dy * dy;
}

struct NearestSearch {
  const SegmentGrid& index;
  const EdgeBoxes& boxes;
  Vec2 p;
  double best = std::numeric_limits<double>::infinity();
  int32_t bestEdge = -1;

  void offer(size_t e) {
    const Vec2 a = index.starts[e], b = index.ends[e];
    // The edge's own box first: most edges of a searched box are farther than the best already.
    double dx = std::max({std::min(a.x, b.x) - p.x, 0.0, p.x - std::max(a.x, b.x)});
    double dy = std::max({std::min(a.y, b.y) - p.y, 0.0, p.y - std::max(a.y, b.y)});
    if (dx * dx + dy * dy > best) return;
    double d = distSq(p, closestOnSegment(a, b, p).point);
    if (std::isnan(d)) return;
    auto k = static_cast<int32_t>(e);
    // Ties go to the lower index, so the answer does not depend on which edge was offered first,
    // the hint included.
    if (bestEdge < 0 || d < best || (d == best && k < bestEdge)) {
      best = d;
      bestEdge = k;
    }
  }

  // Box i of level l and everything below it.
  void descend(size_t l, size_t i) {
    // A box at exactly the best distance is still searched, as it may hold a lower-numbered edge
    // that ties. A NaN point fails the comparison at each box, so no edge is found.
    if (!(boxDistSq(boxes.levels[l][i], p) <= best)) return;
    const size_t first = i * kFanOut;
    if (l == 0) {
      const size_t last = std::min(first + kFanOut, boxes.edges);
      for (size_t e = first; e < last; ++e) offer(e);
      return;
    }
    const size_t last = std::min(first + kFanOut, boxes.levels[l - 1].size());
    for (size_t c = first; c < last; ++c) descend(l - 1, c);
  }
};

// Matches coordinates exactly, without tolerance. The map is filled only for sharp corners or arc
// lengths; otherwise this gives -1.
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
  // An open curve is walked out and back, so A B C becomes the ring A B C B. Without the way back,
  // the ring's closing edge would join C straight to A.
  Polyline ring = points;
  if (!closed)
    for (int32_t i = n - 2; i >= 1; --i) ring.push_back(points[static_cast<size_t>(i)]);
  g.index = newSegmentGrid(Polygons{ring}, 4 * cell);
  // For an open curve only the outward edges are boxed, so guideNearest does not report their
  // copies on the way back.
  g.boxes = buildEdgeBoxes(g.index, closed ? static_cast<size_t>(n) : static_cast<size_t>(std::max(n - 1, 1)));
  if (sharpCorners || wantArcLengths) {
    g.pointIndex.reserve(static_cast<size_t>(n));
    // A point that occurs twice keeps its last index.
    for (int32_t i = 0; i < n; ++i) g.pointIndex[PointKey{points[static_cast<size_t>(i)].x, points[static_cast<size_t>(i)].y}] = i;
  }
  if (wantArcLengths && n > 0) {
    g.arcLengths.assign(static_cast<size_t>(n), 0.0);
    for (int32_t i = 1; i < n; ++i)
      g.arcLengths[static_cast<size_t>(i)] =
          g.arcLengths[static_cast<size_t>(i - 1)] + dist(points[static_cast<size_t>(i)], points[static_cast<size_t>(i - 1)]);
    g.length = g.arcLengths.back();
    // The closing edge counts in the length but has no entry of its own in arcLengths;
    // guidePositionFrom adds it separately.
    if (closed) g.length += dist(points.back(), points.front());
  }
  return g;
}

GuideCorner guideCorner(const GuideCurve& g, int32_t i) {
  GuideCorner c;
  const auto n = static_cast<int32_t>(g.points.size());
  if (n < 3 || i < 0 || i >= n) return c;
  // The ends of an open curve have only one edge and so no turn.
  if (!g.closed && (i == 0 || i == n - 1)) return c;
  int32_t prev = (i - 1 + n) % n, next = i + 1 == n ? 0 : i + 1;
  Vec2 p = g.points[static_cast<size_t>(i)];
  Vec2 e = p - g.points[static_cast<size_t>(prev)], d = g.points[static_cast<size_t>(next)] - p;
  if (length(e) < 1e-12 || length(d) < 1e-12) return c;
  c.dirIn = normalized(e, 1e-9);
  c.dirOut = normalized(d, 1e-9);
  // The angle between the two directions, 0 for straight on, with left and right turns treated
  // alike. A right angle gives about 1.57 and counts as a corner.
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
  // When the nearest point lies within the edge, the plain distance holds; only past an end can a
  // corner change it.
  if (t > 0 && t < 1) return d;
  Vec2 V = t <= 0 ? a : b;
  int32_t i = lookupPoint(g, V);
  if (i < 0) return d;
  GuideCorner c = guideCorner(g, i);
  if (!c.isCorner) return d;
  Vec2 v = p - V;
  // Only points beyond the incoming edge's end and before the outgoing edge's start, in the gap
  // outside the bend, get the mitred distance.
  if (dot(v, c.dirIn) < 0 || dot(v, c.dirOut) > 0) return d;
  // Taking the farther of the two edge lines gives lines of equal distance a sharp corner: with
  // dirIn (1, 0), dirOut (0, 1) and v (3, -4) the result is 4, where the round distance is 5.
  return std::max(std::fabs(cross(v, c.dirOut)), std::fabs(cross(v, c.dirIn)));
}

SegmentHit guideNearest(const GuideCurve& g, double x, double y, int32_t hint) {
  SegmentHit hit;
  if (g.boxes.levels.empty()) return hit;
  NearestSearch s{g.index, g.boxes, {x, y}};
  // A good first guess, such as the neighbouring cell's edge, sets a tight bound early, so that
  // more boxes are skipped.
  if (hint >= 0 && static_cast<size_t>(hint) < g.boxes.edges) s.offer(static_cast<size_t>(hint));
  const size_t top = g.boxes.levels.size() - 1;
  for (size_t i = 0; i < g.boxes.levels[top].size(); ++i) s.descend(top, i);
  if (s.bestEdge >= 0) hit = {std::sqrt(s.best), s.bestEdge};
  return hit;
}

double guideDistance(const GuideCurve& g, double x, double y) {
  return guideDistanceFrom(g, x, y, guideNearest(g, x, y));
}

double guidePosition(const GuideCurve& g, double x, double y) {
  return guidePositionFrom(g, x, y, guideNearest(g, x, y));
}

double guidePositionFrom(const GuideCurve& g, double x, double y, const SegmentHit& hit) {
  if (!(g.length > 1e-12)) return 0;
  if (hit.index < 0) return 0;
  auto [a, b] = segmentAt(g.index, hit.index);
  double h = dist(a, b);
  double f = h < 1e-12 ? 0 : std::clamp(dot(Vec2{x, y} - a, b - a) / (h * h), 0.0, 1.0);
  int32_t ia = lookupPoint(g, a), ib = lookupPoint(g, b);
  if (ia < 0 || ib < 0) return 0;
  const auto n = static_cast<int32_t>(g.points.size());
  const std::vector<double>& L = g.arcLengths;
  double s;
  // Neighbouring points come first, in either direction; what remains is the closing edge, again
  // either way. With arc lengths 0, 10, 30 and a closing edge of 20, its middle has s = 30 + 10 =
  // 40, and 40 / 50 gives 0.8.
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
    // The turn's direction picks the sign, so that both normals point to the outside of the bend.
    double s = cross(c.dirIn, c.dirOut) > 0 ? -1 : 1;
    Vec2 nIn = s * perp(c.dirIn), nOut = s * perp(c.dirOut);
    Vec2 m = normalized(nIn + nOut, 1e-9);
    // The dot product is the cosine of half the turn, so the tip is where the two offset edges
    // meet: a right angle with r = 2 puts it about 2.83 from P. The lower limit keeps the division
    // finite.
    Vec2 M = P + m * (r / std::max(dot(nIn, m), 0.001));
    Polyline w{P, P + r * nIn, M, P + r * nOut};
    // With all wedges running the same way, overlapping ones add up instead of cancelling when the
    // caller unites them by the non-zero rule.
    if (!isCcw(w)) std::reverse(w.begin(), w.end());
    out.push_back(std::move(w));
  }
  return out;
}

}  // namespace mirsel
