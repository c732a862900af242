#include "geometry/delaunay.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include "geometry/predicates.h"

namespace mirsel {
namespace {

constexpr double kInfDelaunay = std::numeric_limits<double>::infinity();

// A monotone stand-in for the angle of (dx, dy), in [0, 1]; cheaper than atan2 and enough to
// spread hull points over the hash buckets.
double pseudoAngle(double dx, double dy) {
  double p = dx / (std::fabs(dx) + std::fabs(dy));
  return dy > 0 ? (3 - p) / 4 : (1 + p) / 4;
}

// The working state of one triangulation.
struct Triangulator {
  std::vector<double> dists;
  Vec2 center;
  int32_t hashSize = 0;
  std::vector<int32_t> triangles;
  std::vector<int32_t> halfedges;
  std::vector<int32_t> edgeStack;
  const std::vector<Vec2>* coords = nullptr;
  int32_t hullStart = -1;
  int32_t n = 0;
  std::vector<int32_t> hullTri;
  std::vector<int32_t> hullPrev;
  std::vector<int32_t> hullNext;
  std::vector<int32_t> hullHash;

  const Vec2& pt(int32_t i) const { return (*coords)[static_cast<size_t>(i)]; }

  double orient(int32_t i, int32_t j, int32_t k) const {
    return orient2d(pt(i).x, pt(i).y, pt(j).x, pt(j).y, pt(k).x, pt(k).y);
  }

  int32_t hullHashKey(double x, double y) const {
    double a = std::floor(hashSize * pseudoAngle(x - center.x, y - center.y));
    // At the centre itself the angle is undefined (0 / 0): bucket 0.
    if (!(a >= 0)) return 0;
    return static_cast<int32_t>(static_cast<int64_t>(a) % hashSize);
  }

  void linkHalfedges(int32_t a, int32_t b) {
    halfedges[static_cast<size_t>(a)] = b;
    if (b != -1) halfedges[static_cast<size_t>(b)] = a;
  }

  int32_t pushTriangle(int32_t i0, int32_t i1, int32_t i2, int32_t a, int32_t b, int32_t c) {
    const auto t = static_cast<int32_t>(triangles.size());
    triangles.push_back(i0);
    triangles.push_back(i1);
    triangles.push_back(i2);
    halfedges.push_back(-1);
    halfedges.push_back(-1);
    halfedges.push_back(-1);
    linkHalfedges(t, a);
    linkHalfedges(t + 1, b);
    linkHalfedges(t + 2, c);
    return t;
  }

  // Restores the Delaunay condition around half-edge a by flipping, with an explicit stack instead
  // of recursion. Returns the half-edge before a in its (final) triangle.
  int32_t legalize(int32_t a) {
    edgeStack.clear();
    int32_t ar = 0;
    for (;;) {
      const int32_t b = halfedges[static_cast<size_t>(a)];
      const int32_t a0 = a - a % 3;
      ar = a0 + (a + 2) % 3;

      bool flip = false;
      int32_t al = 0, bl = 0, b0 = 0, p0 = 0, p1 = 0;
      if (b != -1) {
        b0 = b - b % 3;
        al = a0 + (a + 1) % 3;
        bl = b0 + (b + 2) % 3;
        p0 = triangles[static_cast<size_t>(ar)];
        const int32_t pr = triangles[static_cast<size_t>(a)];
        const int32_t pl = triangles[static_cast<size_t>(al)];
        p1 = triangles[static_cast<size_t>(bl)];
        const Vec2 &q0 = pt(p0), &qr = pt(pr), &ql = pt(pl), &q1 = pt(p1);
        // Strictly inside only, so that co-circular points never flip back and forth; and the new
        // diagonal must really separate the two old corners.
        if (incircle(q0.x, q0.y, qr.x, qr.y, ql.x, ql.y, q1.x, q1.y) < 0) {
          const double sr = orient(p0, p1, pr);
          const double sl = orient(p0, p1, pl);
          flip = (sr > 0 && sl < 0) || (sr < 0 && sl > 0);
        }
      }

      if (!flip) {
        if (edgeStack.empty()) break;
        a = edgeStack.back();
        edgeStack.pop_back();
        continue;
      }

      triangles[static_cast<size_t>(a)] = p1;
      triangles[static_cast<size_t>(b)] = p0;
      const int32_t hbl = halfedges[static_cast<size_t>(bl)];
      if (hbl == -1) {
        // The flipped edge lay on the hull: the hull point that referred to bl now refers to a.
        int32_t e = hullStart;
        for (int32_t step = 0; step < n; ++step) {
          if (hullTri[static_cast<size_t>(e)] == bl) {
            hullTri[static_cast<size_t>(e)] = a;
            break;
          }
          e = hullPrev[static_cast<size_t>(e)];
          if (e == hullStart) break;
        }
      }
      linkHalfedges(a, hbl);
      linkHalfedges(b, halfedges[static_cast<size_t>(ar)]);
      linkHalfedges(ar, bl);
      edgeStack.push_back(b0 + (b + 1) % 3);
    }
    return ar;
  }
};

}  // namespace

Vec2 circumcenter(double ax, double ay, double bx, double by, double cx, double cy) {
  const double dx = bx - ax, dy = by - ay;
  const double ex = cx - ax, ey = cy - ay;
  const double d = dx * ey - dy * ex;
  if (std::fabs(d) < 1e-300) return {(ax + bx + cx) / 3, (ay + by + cy) / 3};
  const double bl = dx * dx + dy * dy;
  const double cl = ex * ex + ey * ey;
  const double s = 0.5 / d;
  return {ax + (ey * bl - dy * cl) * s, ay + (dx * cl - ex * bl) * s};
}

double circumradius2(double ax, double ay, double bx, double by, double cx, double cy) {
  const double dx = bx - ax, dy = by - ay;
  const double ex = cx - ax, ey = cy - ay;
  const double bl = dx * dx + dy * dy;
  const double cl = ex * ex + ey * ey;
  const double s = 0.5 / (dx * ey - dy * ex);
  const double x = (ey * bl - dy * cl) * s;
  const double y = (dx * cl - ex * bl) * s;
  return x * x + y * y;
}

int32_t triangleCount(const Triangulation& t) {
  return static_cast<int32_t>(t.triangles.size() / 3);
}

Triangulation triangulate(const std::vector<Vec2>& points) {
  Triangulation out;
  out.points = points;
  if (points.size() < 3) return out;
  // Indices are int32 throughout; a larger set is beyond what this representation can index.
  if (points.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max() / 6)) return out;
  const auto n = static_cast<int32_t>(points.size());
  const auto un = static_cast<size_t>(n);

  Triangulator tr;
  tr.n = n;
  tr.coords = &out.points;
  const size_t maxTriangles = n > 2 ? static_cast<size_t>(2 * n - 5) : 0;
  tr.triangles.reserve(maxTriangles * 3);
  tr.halfedges.reserve(maxTriangles * 3);
  tr.hashSize = static_cast<int32_t>(std::ceil(std::sqrt(static_cast<double>(n))));
  tr.hullHash.assign(static_cast<size_t>(tr.hashSize), -1);
  tr.hullTri.assign(un, 0);
  tr.hullPrev.assign(un, 0);
  tr.hullNext.assign(un, 0);
  std::vector<int32_t> ids(un);
  std::iota(ids.begin(), ids.end(), 0);

  // Seed: the point nearest the middle of the box, its nearest neighbour, and the third point that
  // makes the smallest circle with them.
  Bounds box;
  for (const Vec2& p : points) extend(box, p);
  const double cx = (box.minX + box.maxX) / 2, cy = (box.minY + box.maxY) / 2;
  int32_t i0 = 0, i1 = 0, i2 = 0;
  double minDist = kInfDelaunay;
  for (int32_t i = 0; i < n; ++i) {
    const double d = distSq(points[static_cast<size_t>(i)], {cx, cy});
    if (d < minDist) {
      i0 = i;
      minDist = d;
    }
  }
  const Vec2 p0 = points[static_cast<size_t>(i0)];
  minDist = kInfDelaunay;
  for (int32_t i = 0; i < n; ++i) {
    if (i == i0) continue;
    const double d = distSq(points[static_cast<size_t>(i)], p0);
    if (d < minDist && d > 0) {
      i1 = i;
      minDist = d;
    }
  }
  Vec2 p1 = points[static_cast<size_t>(i1)];
  double minRadius = kInfDelaunay;
  for (int32_t i = 0; i < n; ++i) {
    if (i == i0 || i == i1) continue;
    const Vec2& p = points[static_cast<size_t>(i)];
    const double r = circumradius2(p0.x, p0.y, p1.x, p1.y, p.x, p.y);
    if (r < minRadius) {
      i2 = i;
      minRadius = r;
    }
  }
  if (!(minRadius < kInfDelaunay)) return out;  // collinear or coincident: no triangles, no hull
  Vec2 p2 = points[static_cast<size_t>(i2)];

  if (orient2d(p0.x, p0.y, p1.x, p1.y, p2.x, p2.y) > 0) {
    std::swap(i1, i2);
    std::swap(p1, p2);
  }
  tr.center = circumcenter(p0.x, p0.y, p1.x, p1.y, p2.x, p2.y);
  tr.dists.resize(un);
  for (size_t i = 0; i < un; ++i) {
    double d = distSq(points[i], tr.center);
    // A NaN distance would break the ordering the sort relies on; such points go last.
    tr.dists[i] = std::isnan(d) ? kInfDelaunay : d;
  }
  std::stable_sort(ids.begin(), ids.end(), [&](int32_t a, int32_t b) {
    return tr.dists[static_cast<size_t>(a)] < tr.dists[static_cast<size_t>(b)];
  });

  auto at = [](std::vector<int32_t>& v, int32_t i) -> int32_t& { return v[static_cast<size_t>(i)]; };
  tr.hullStart = i0;
  int32_t hullSize = 3;
  at(tr.hullNext, i0) = at(tr.hullPrev, i2) = i1;
  at(tr.hullNext, i1) = at(tr.hullPrev, i0) = i2;
  at(tr.hullNext, i2) = at(tr.hullPrev, i1) = i0;
  at(tr.hullTri, i0) = 0;
  at(tr.hullTri, i1) = 1;
  at(tr.hullTri, i2) = 2;
  at(tr.hullHash, tr.hullHashKey(p0.x, p0.y)) = i0;
  at(tr.hullHash, tr.hullHashKey(p1.x, p1.y)) = i1;
  at(tr.hullHash, tr.hullHashKey(p2.x, p2.y)) = i2;
  tr.pushTriangle(i0, i1, i2, -1, -1, -1);

  double xp = std::numeric_limits<double>::quiet_NaN(), yp = xp;
  for (int32_t k = 0; k < n; ++k) {
    const int32_t i = ids[static_cast<size_t>(k)];
    const double x = points[static_cast<size_t>(i)].x, y = points[static_cast<size_t>(i)].y;
    // Near-duplicates of the point inserted just before are left out.
    if (k > 0 && std::fabs(x - xp) <= 1e-12 && std::fabs(y - yp) <= 1e-12) continue;
    xp = x;
    yp = y;
    if (i == i0 || i == i1 || i == i2) continue;

    // A hull point near the new point's angle, through the hash.
    int32_t start = 0;
    const int32_t key = tr.hullHashKey(x, y);
    for (int32_t j = 0; j < tr.hashSize; ++j) {
      start = at(tr.hullHash, (key + j) % tr.hashSize);
      if (start != -1 && start != at(tr.hullNext, start)) break;
    }
    // Every insertion leaves the new point, which stays on the hull until a later one, in the
    // hash; a scan that finds nothing live cannot happen, but would start at the hull start.
    if (start == -1 || start == at(tr.hullNext, start)) start = tr.hullStart;
    start = at(tr.hullPrev, start);

    int32_t e = start;
    int32_t q = 0;
    bool visible = true;
    for (;;) {
      q = at(tr.hullNext, e);
      if (tr.orient(i, e, q) > 0) break;
      e = q;
      if (e == start) {
        visible = false;
        break;
      }
    }
    if (!visible) continue;  // inside the hull, or on it within rounding: left out

    int32_t t = tr.pushTriangle(e, i, at(tr.hullNext, e), -1, -1, at(tr.hullTri, e));
    at(tr.hullTri, i) = tr.legalize(t + 2);
    at(tr.hullTri, e) = t;
    ++hullSize;

    int32_t m = at(tr.hullNext, e);
    for (;;) {
      q = at(tr.hullNext, m);
      if (!(tr.orient(i, m, q) > 0)) break;
      t = tr.pushTriangle(m, i, q, at(tr.hullTri, i), -1, at(tr.hullTri, m));
      at(tr.hullTri, i) = tr.legalize(t + 2);
      at(tr.hullNext, m) = m;  // removed from the hull
      --hullSize;
      m = q;
    }

    if (e == start) {
      for (;;) {
        q = at(tr.hullPrev, e);
        if (!(tr.orient(i, q, e) > 0)) break;
        t = tr.pushTriangle(q, i, e, -1, at(tr.hullTri, e), at(tr.hullTri, q));
        tr.legalize(t + 2);
        at(tr.hullTri, q) = t;
        at(tr.hullNext, e) = e;
        --hullSize;
        e = q;
      }
    }

    tr.hullStart = e;
    at(tr.hullPrev, i) = e;
    at(tr.hullNext, e) = i;
    at(tr.hullPrev, m) = i;
    at(tr.hullNext, i) = m;
    at(tr.hullHash, key) = i;
    at(tr.hullHash, tr.hullHashKey(points[static_cast<size_t>(e)].x, points[static_cast<size_t>(e)].y)) = e;
  }

  out.hull.reserve(static_cast<size_t>(hullSize));
  for (int32_t k = 0, e = tr.hullStart; k < hullSize; ++k, e = at(tr.hullNext, e)) out.hull.push_back(e);
  out.triangles = std::move(tr.triangles);
  out.halfedges = std::move(tr.halfedges);
  return out;
}

}  // namespace mirsel
