/*
 * Chooses where tabs go on a part's outline and measures how far each can stick out. placeTabs
 * keeps the outer rings, lays candidates along their joint perimeter, divides that length into one
 * equal share per tab and picks in each share the candidate with the best balance of room and
 * closeness to the middle. Room comes from tabRoomAt, which checks the edge to both sides and then
 * lets freeRunAlong step outwards against all the outlines, not just the outer ones.
 * nearestOutlinePoint serves a single given point instead.
 */
#include "operations/tabplace.h"

#include <algorithm>
#include <cmath>

#include "geometry/polyline.h"

namespace mirsel {

namespace {

// The most probe steps freeRunAlong takes; an absurd limit would otherwise never end.
constexpr int64_t kMaxRunSteps = 1 << 20;

// The sign of the area tells the winding, so rings of either direction work. On a counterclockwise
// ring an edge running along (1, 0) has the outside at (0, -1).
Vec2 outwardNormal(Vec2 u, double area) {
  return area > 0 ? Vec2{u.y, -u.x} : Vec2{-u.y, u.x};
}

double clampTo(double x, double lo, double hi) {
  return x < lo ? lo : (hi < x ? hi : x);
}

double perimeter(const std::vector<Polyline>& rings) {
  double P = 0;
  for (const Polyline& r : rings) P += polylineLength(r, true);
  return P;
}

// Candidates every v along the perimeter, starting at v / 2; each position belongs to the first
// edge that holds it.
std::vector<TabCandidate> tabCandidates(const std::vector<Polyline>& rings, double v) {
  std::vector<TabCandidate> out;
  // G and k run on across edges and rings, so the spacing does not restart at a corner. With v 10
  // and two edges of 12, the candidates are at 5 on the first edge and at 15, which is 3 along the
  // second. v must be above zero or the inner loop would not advance.
  double G = 0;
  int64_t k = 0;
  for (const Polyline& r : rings) {
    double area = polygonArea(r);
    for (size_t i = 0; i < r.size(); ++i) {
      Vec2 a = r[i], b = r[(i + 1) % r.size()];
      double len = dist(a, b);
      if (!(len > 1e-6)) continue;
      Vec2 n = outwardNormal((b - a) / len, area);
      for (double t = v / 2 + static_cast<double>(k) * v; t <= G + len; t = v / 2 + static_cast<double>(++k) * v)
        out.push_back({t, a + (b - a) * ((t - G) / len), n, 0});
      G += len;
    }
  }
  return out;
}

// The candidate nearest the ideal position I; the first of equally near ones.
size_t nearestCandidate(const std::vector<TabCandidate>& c, double I) {
  // The search needs candidates sorted by t, as tabCandidates makes them, and at least one of
  // them, since an empty list would make hi - 1 wrap round.
  auto it = std::lower_bound(c.begin(), c.end(), I, [](const TabCandidate& a, double v) { return a.t < v; });
  size_t hi = static_cast<size_t>(it - c.begin());
  if (hi == c.size()) return hi - 1;
  if (hi == 0) return 0;
  return (I - c[hi - 1].t) <= (c[hi].t - I) ? hi - 1 : hi;
}

}  // namespace

OutlineHit nearestOutlinePoint(const std::vector<Polyline>& outlines, double x, double y) {
  OutlineHit hit;
  Vec2 q{x, y};
  for (const Polyline& r : outlines) {
    if (r.size() <= 2) continue;
    double area = polygonArea(r);
    for (size_t i = 0; i < r.size(); ++i) {
      Vec2 a = r[i], e = r[(i + 1) % r.size()] - a;
      double l2 = lengthSq(e);
      if (l2 < 1e-18) continue;
      Vec2 p = a + e * std::clamp(dot(q - a, e) / l2, 0.0, 1.0);
      double d = dist(q, p);
      // The strict comparison keeps the first of equally near edges, which decides the normal at a
      // shared corner.
      if (d < hit.distance) {
        hit.found = true;
        hit.point = p;
        hit.normal = outwardNormal(e / std::sqrt(l2), area);
        hit.distance = d;
      }
    }
  }
  return hit;
}

std::vector<Polyline> outerOutlines(const std::vector<Polyline>& outlines) {
  std::vector<Polyline> kept;
  std::vector<double> areas;
  for (const Polyline& r : outlines) {
    double a = std::fabs(polygonArea(r));
    if (r.size() > 2 && a > 1e-9) {
      kept.push_back(r);
      areas.push_back(a);
    }
  }
  std::vector<Polyline> out;
  for (size_t i = 0; i < kept.size(); ++i) {
    bool enclosed = false;
    // Only the first vertex of the smaller ring is tested, which relies on rings that do not
    // cross. Rings of equal area do not enclose each other, so exact duplicates both stay.
    for (size_t j = 0; j < kept.size() && !enclosed; ++j)
      enclosed = j != i && areas[j] > areas[i] && insidePolygon(kept[j], kept[i][0].x, kept[i][0].y);
    if (!enclosed) out.push_back(kept[i]);
  }
  return out;
}

double freeRunAlong(const std::vector<Polyline>& outlines, Vec2 p, Vec2 dir, double start, double limit) {
  double l0 = length(dir);
  Vec2 u = l0 > 1e-9 ? dir / l0 : Vec2{0, 0};
  double step = std::max(0.25 * start, 0.5);
  for (int64_t k = 0; k < kMaxRunSteps; ++k) {
    double l = start + static_cast<double>(k) * step;
    if (!(l < limit)) break;
    Vec2 q = p + u * l;
    double r = std::numeric_limits<double>::infinity();
    for (const Polyline& ring : outlines)
      for (size_t i = 0; i < ring.size(); ++i) r = std::min(r, distToSegment(ring[i], ring[(i + 1) % ring.size()], q));
    // Beside a straight edge the nearest outline is about l away, so a value under 0.7 l means
    // another stretch is closing in. With start 4, step 1 and a facing wall 10 away, l = 6 leaves
    // 4, below 4.2, and the result is 5.
    if (r < 0.7 * l) return std::max(l - step, 0.5 * start);
  }
  return limit;
}

double tabRoomAt(const std::vector<Polyline>& outlines, Vec2 p, Vec2 n, double width, double length) {
  double ln = mirsel::length(n);
  Vec2 u = ln > 1e-9 ? n / ln : Vec2{0, 0};
  double m = std::min(0.25 * width, 1.0);
  Vec2 s{-u.y, u.x};
  Vec2 inner = p - u * m;
  Vec2 a = inner + s * width, b = inner - s * width;
  // Near a corner one of the two points, set slightly inwards, falls outside. The result is 0.001
  // and not 0 because placeTabs reads 0 as room not yet worked out.
  if (!insidePolygons(outlines, a.x, a.y) || !insidePolygons(outlines, b.x, b.y)) return 0.001;
  return freeRunAlong(outlines, p, n, width, length);
}

std::vector<TabSpot> placeTabs(const std::vector<Polyline>& outlines, int32_t count, double width, double length) {
  std::vector<TabSpot> out;
  if (count <= 0) return out;
  std::vector<Polyline> outer = outerOutlines(outlines);
  double P = perimeter(outer);
  // A perimeter that is negligible, or not a finite number (damaged points), places nothing.
  if (!(P > 1e-6) || !std::isfinite(P)) return out;
  double v = clampTo(P / (24.0 * count), 0.25 * width, std::max(P / (4.0 * count), 0.5 * width));
  std::vector<TabCandidate> cands = tabCandidates(outer, v);
  if (cands.empty()) return out;
  // Each window covers 90% of its share, leaving a gap between neighbours: with P 400 and four
  // tabs the first spans 5 to 95 and the second 105 to 195.
  double D = P / count, half = 0.45 * D;
  for (int32_t k = 0; k < count; ++k) {
    double I = (k + 0.5) * D;
    auto first = std::lower_bound(cands.begin(), cands.end(), I - half,
                                  [](const TabCandidate& a, double t) { return a.t < t; });
    const TabCandidate* best = nullptr;
    double bestScore = 0;
    for (auto it = first; it != cands.end() && it->t <= I + half; ++it) {
      if (it->room == 0) it->room = tabRoomAt(outlines, it->point, it->normal, width, length);
      // One unit of room outweighs ten of offset. For length 8, full room 30 away scores 50 and
      // beats room 4 at the ideal position, which scores 40.
      double score = std::min(it->room, length) * 10 - std::fabs(it->t - I);
      if (!best || score > bestScore) {
        best = &*it;
        bestScore = score;
      }
    }
    // An empty window still yields a tab, so count spots come out, though on a short perimeter
    // several may share one candidate.
    if (!best) best = &cands[nearestCandidate(cands, I)];
    out.push_back({best->point, best->normal});
  }
  return out;
}

}  // namespace mirsel
