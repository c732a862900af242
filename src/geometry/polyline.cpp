#include "geometry/polyline.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>

#include "base/errors.h"
#include "geometry/path.h"
#include "geometry/vec.h"

namespace mirsel {

namespace {

constexpr double kPiPolyline = std::numbers::pi;
constexpr int kMaxArcPieces = 4096;
constexpr int kMaxCubicDepth = 15;
// Pieces of one densified segment: far beyond any useful spacing, yet small enough that a spacing
// tiny against the segment cannot exhaust memory.
constexpr double kMaxDensifyPieces = 1 << 20;

void extendBounds(Bounds& b, const Bounds& o) {
  if (isEmpty(o)) return;
  extend(b, {o.minX, o.minY});
  extend(b, {o.maxX, o.maxY});
}

bool isFlat(Vec2 p0, Vec2 c1, Vec2 c2, Vec2 p3, double tol) {
  Vec2 d = p3 - p0;
  double l2 = lengthSq(d);
  if (l2 < 1e-18) {
    // A tolerance of zero or less never counts a curve as flat.
    double t2 = tol * tol;
    return tol > 0 && t2 > distSq(c1, p0) && t2 > distSq(c2, p0);
  }
  // The curve lies in the hull of its four points, so control points within tol of the chord
  // segment keep the whole curve within tol of it. Their distance to the chord's line would pass
  // control points that lie on that line beyond the ends, where the curve runs out past them.
  return tol >= std::max(distToSegment(p0, p3, c1), distToSegment(p0, p3, c2));
}

}  // namespace

void flattenArc(Vec2 p0, Vec2 p1, double bulge, double tol, Polyline& out, bool includeStart) {
  if (includeStart) out.push_back(p0);
  if (std::fabs(bulge) < 1e-12) {
    out.push_back(p1);
    return;
  }
  ArcGeom arc = arcFromBulge(p0, p1, bulge);
  double r = arc.radius, s = arc.sweep;
  int n = 1;
  if (!(r <= tol)) {
    // The angle of a chord that lies tol from the arc; a tolerance of zero or less (x above 1)
    // gives the finest pieces the bounds allow.
    double x = std::max(1 - tol / r, -1.0);
    double angle = x < 1 ? 2 * std::acos(x) : 0;
    if (!(angle >= 1e-4)) angle = 1e-4;
    double pieces = std::ceil(std::fabs(s) / angle);
    if (pieces > kMaxArcPieces)
      n = kMaxArcPieces;
    else if (pieces > 1)
      n = static_cast<int>(pieces);
  }
  for (int k = 1; k < n; ++k) {
    double a = arc.startAngle + s * k / n;
    out.push_back(arc.center + Vec2{std::cos(a), std::sin(a)} * r);
  }
  out.push_back(p1);
}

void flattenCubicRec(Vec2 p0, Vec2 c1, Vec2 c2, Vec2 p3, double tol, Polyline& out, int depth) {
  // Recurse into the first half, loop over the second: the stack grows by at most 16 frames.
  while (depth <= kMaxCubicDepth) {
    if (isFlat(p0, c1, c2, p3, tol)) break;
    Vec2 p01 = (p0 + c1) * 0.5, p12 = (c1 + c2) * 0.5, p23 = (c2 + p3) * 0.5;
    Vec2 p012 = (p01 + p12) * 0.5, p123 = (p12 + p23) * 0.5;
    Vec2 mid = (p012 + p123) * 0.5;
    ++depth;
    flattenCubicRec(p0, p01, p012, mid, tol, out, depth);
    p0 = mid;
    c1 = p123;
    c2 = p23;
  }
  out.push_back(p3);
}

void flattenCubic(Vec2 p0, Vec2 c1, Vec2 c2, Vec2 p3, double tol, Polyline& out, bool includeStart) {
  if (includeStart) out.push_back(p0);
  flattenCubicRec(p0, c1, c2, p3, tol, out, 0);
}

Polyline flattenPath(const Path& path, double tol) {
  Polyline out;
  size_t n = path.verts.size();
  if (n == 0) return out;
  out.push_back(path.verts[0].p);
  int segs = segmentCount(path);
  for (int i = 0; i < segs; ++i) {
    const PathVertex& v = path.verts[static_cast<size_t>(i)];
    Vec2 q = path.verts[(static_cast<size_t>(i) + 1) % n].p;
    switch (v.kind) {
      case SegmentKind::bezier:
        flattenCubicRec(v.p, v.c1, v.c2, q, tol, out, 0);
        break;
      case SegmentKind::arc:
        flattenArc(v.p, q, v.bulge, tol, out, false);
        break;
      default:
        out.push_back(q);
        break;
    }
  }
  if (path.closed && out.size() > 1) {
    Vec2 a = out.front(), b = out.back();
    if (std::fabs(b.x - a.x) <= 1e-9 && std::fabs(b.y - a.y) <= 1e-9) out.pop_back();
  }
  return out;
}

double arcLength(Vec2 p0, Vec2 p1, double bulge) {
  if (std::fabs(bulge) < 1e-12) return dist(p0, p1);
  ArcGeom arc = arcFromBulge(p0, p1, bulge);
  return std::fabs(arc.sweep) * arc.radius;
}

double segmentLength(const Path& path, int i) {
  int segs = segmentCount(path);
  if (i < 0 || i >= segs) throw IndexError("path segment index out of range: " + std::to_string(i));
  const PathVertex& v = path.verts[static_cast<size_t>(i)];
  Vec2 q = path.verts[(static_cast<size_t>(i) + 1) % path.verts.size()].p;
  switch (v.kind) {
    case SegmentKind::arc:
      return arcLength(v.p, q, v.bulge);
    case SegmentKind::bezier: {
      Polyline pts;
      flattenCubicRec(v.p, v.c1, v.c2, q, 0.01, pts, 0);
      double len = 0;
      Vec2 prev = v.p;
      for (Vec2 p : pts) {
        len += dist(prev, p);
        prev = p;
      }
      return len;
    }
    default:
      return dist(v.p, q);
  }
}

double pathLength(const Path& path) {
  double len = 0;
  int segs = segmentCount(path);
  for (int i = 0; i < segs; ++i) len += segmentLength(path, i);
  return len;
}

Bounds arcBounds(Vec2 p0, Vec2 p1, double bulge) {
  Bounds b = boundsOfPoints(p0, p1);
  if (std::fabs(bulge) < 1e-12) return b;
  ArcGeom arc = arcFromBulge(p0, p1, bulge);
  // The arc's angles run from startAngle in [-pi, pi] through up to almost a full turn either
  // way, so within (-3 pi, 3 pi): every axis direction there has to be tried.
  for (int k = -6; k <= 6; ++k) {
    double t = (k * kPiPolyline / 2 - arc.startAngle) / arc.sweep;
    if (t > 1e-9 && t < 0.999999999) extend(b, arcPointAt(arc, t));
  }
  return b;
}

Bounds cubicBounds(Vec2 p0, Vec2 c1, Vec2 c2, Vec2 p3) {
  Polyline pts;
  flattenCubic(p0, c1, c2, p3, 0.01, pts, true);
  Bounds b;
  for (Vec2 p : pts) extend(b, p);
  return b;
}

Bounds pathBounds(const Path& path) {
  Bounds b;
  for (const PathVertex& v : path.verts) extend(b, v.p);
  int segs = segmentCount(path);
  size_t n = path.verts.size();
  for (int i = 0; i < segs; ++i) {
    const PathVertex& v = path.verts[static_cast<size_t>(i)];
    Vec2 q = path.verts[(static_cast<size_t>(i) + 1) % n].p;
    if (v.kind == SegmentKind::arc)
      extendBounds(b, arcBounds(v.p, q, v.bulge));
    else if (v.kind == SegmentKind::bezier)
      extendBounds(b, cubicBounds(v.p, v.c1, v.c2, q));
  }
  return b;
}

double polylineLength(const Polyline& points, bool closed) {
  size_t n = points.size();
  if (n < 2) return 0;
  double len = 0;
  for (size_t i = 0; i + 1 < n; ++i) len += dist(points[i], points[i + 1]);
  if (closed) len += dist(points[n - 1], points[0]);
  return len;
}

PointOnPolyline pointAtLength(const Polyline& points, double distance, bool closed) {
  size_t n = points.size();
  if (n == 0) throw IndexError("pointAtLength of an empty polyline");
  size_t d = closed ? n : n - 1;
  double total = 0;
  for (size_t k = 0; k < d; ++k) {
    Vec2 a = points[k], b = points[(k + 1) % n];
    double o = dist(a, b);
    double f = total;
    total += o;
    if (distance <= total) {
      double t = o > 1e-12 ? std::clamp((distance - f) / o, 0.0, 1.0) : 0.0;
      PointOnPolyline r;
      r.point = a + (b - a) * t;
      r.dir = o > 1e-9 ? (b - a) / o : Vec2{0, 0};
      r.segment = static_cast<int32_t>(k);
      return r;
    }
  }
  // Past the end: the walk's end point, which for a ring is its first point again.
  PointOnPolyline r;
  r.point = closed && d > 0 ? points[0] : points[n - 1];
  r.dir = {1, 0};
  r.segment = static_cast<int32_t>(d > 0 ? d - 1 : 0);
  return r;
}

double polygonArea(const Polyline& ring) {
  size_t n = ring.size();
  if (n < 3) return 0;
  double s = 0;
  for (size_t i = 0; i < n; ++i) {
    Vec2 a = ring[i], b = ring[(i + 1) % n];
    s += a.x * b.y - a.y * b.x;
  }
  return s / 2;
}

bool isCcw(const Polyline& ring) {
  return polygonArea(ring) > 0;
}

int windingNumber(const Polyline& ring, double x, double y) {
  int w = 0;
  size_t n = ring.size();
  for (size_t i = 0; i < n; ++i) {
    Vec2 a = ring[i], b = ring[(i + 1) % n];
    double side = (b.x - a.x) * (y - a.y) - (x - a.x) * (b.y - a.y);
    if (a.y <= y && y < b.y && side > 0) ++w;
    if (b.y <= y && y < a.y && side < 0) --w;
  }
  return w;
}

bool insidePolygon(const Polyline& ring, double x, double y) {
  return windingNumber(ring, x, y) != 0;
}

int windingNumberAll(const Polygons& polys, double x, double y) {
  int w = 0;
  for (const Polyline& ring : polys) w += windingNumber(ring, x, y);
  return w;
}

bool insidePolygons(const Polygons& polys, double x, double y) {
  return windingNumberAll(polys, x, y) != 0;
}

Bounds polygonsBounds(const Polygons& polys) {
  Bounds b;
  for (const Polyline& ring : polys)
    for (Vec2 p : ring) extend(b, p);
  return b;
}

SegmentPoint closestOnSegment(Vec2 a, Vec2 b, Vec2 p) {
  Vec2 ab = b - a;
  double l2 = lengthSq(ab);
  if (l2 < 1e-18) return {a, 0};
  double t = std::clamp(dot(p - a, ab) / l2, 0.0, 1.0);
  return {a + ab * t, t};
}

double distToSegment(Vec2 a, Vec2 b, Vec2 p) {
  return dist(p, closestOnSegment(a, b, p).point);
}

double distToSegment3(Vec3 a, Vec3 b, Vec3 p) {
  const Vec3 ab = b - a;
  const double l2 = dot(ab, ab);
  if (l2 <= 1e-18) return length(p - a);
  const double t = std::clamp(dot(p - a, ab) / l2, 0.0, 1.0);
  return length(p - (a + ab * t));
}

SegmentCrossing segmentIntersection(Vec2 p1, Vec2 p2, Vec2 q1, Vec2 q2) {
  Vec2 r = p2 - p1, s = q2 - q1, w = q1 - p1;
  double den = r.x * s.y - r.y * s.x;
  SegmentCrossing c;
  if (!(std::fabs(den) >= 1e-14)) return c;
  double t = (w.x * s.y - w.y * s.x) / den;
  double u = (w.x * r.y - w.y * r.x) / den;
  if (!(t >= -1e-9 && t <= 1.000000001 && u >= -1e-9 && u <= 1.000000001)) return c;
  c.found = true;
  c.t = std::clamp(t, 0.0, 1.0);
  c.u = std::clamp(u, 0.0, 1.0);
  return c;
}

Polyline dedupPoints(const Polyline& points, double eps, bool closed) {
  Polyline out;
  auto near = [eps](Vec2 a, Vec2 b) { return std::fabs(a.x - b.x) <= eps && std::fabs(a.y - b.y) <= eps; };
  for (Vec2 p : points)
    if (out.empty() || !near(p, out.back())) out.push_back(p);
  if (closed && out.size() > 1 && near(out.back(), out.front())) out.pop_back();
  return out;
}

Polyline densify(const Polyline& points, double spacing, bool closed) {
  Polyline out;
  size_t n = points.size();
  if (n == 0) return out;
  size_t segs = closed ? n : n - 1;
  for (size_t k = 0; k < segs; ++k) {
    Vec2 p = points[k], q = points[(k + 1) % n];
    double m = 1;
    if (spacing > 0) {
      double c = std::ceil(dist(p, q) / spacing);
      if (c > 1) m = std::min(c, kMaxDensifyPieces);
    }
    for (double j = 0; j < m; j += 1) out.push_back(p + (q - p) * (j / m));
  }
  if (!closed) out.push_back(points[n - 1]);
  return out;
}

Polyline dropCollinear(const Polyline& ring, double tol) {
  size_t n = ring.size();
  if (n <= 2) return ring;
  Polyline out;
  out.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    Vec2 prev = ring[(i + n - 1) % n], p = ring[i];
    Vec2 u = p - prev;
    // A run of equal points is one corner: the first of the run looks past its copies to the next
    // point that differs, so that the corner is judged by its true turn and not dropped with them.
    size_t j = (i + 1) % n;
    if (!(u == Vec2{0, 0}))
      for (size_t steps = 1; steps < n && ring[j] == p; ++steps) j = (j + 1) % n;
    Vec2 w = ring[j] - p;
    if (dot(u, w) < 0) {
      out.push_back(p);
      continue;
    }
    // The lengths lie between the largest coordinate and the sum of the coordinates, so most
    // corners are decided without them; the margins cover the rounding of either form.
    const double c = std::fabs(cross(u, w));
    const double ux = std::fabs(u.x), uy = std::fabs(u.y), wx = std::fabs(w.x), wy = std::fabs(w.y);
    if (c > tol * ((ux + uy) + (wx + wy)) * (1 + 1e-7)) {
      out.push_back(p);
    } else if (!(c < tol * (std::max(ux, uy) + std::max(wx, wy)) * (1 - 1e-7)) &&
               c > tol * (length(u) + length(w))) {
      out.push_back(p);
    }
  }
  return out;
}

PolylineProjection projectOntoPolyline(const Polyline& points, double x, double y, bool closed) {
  const size_t n = points.size();
  const size_t segments = closed ? n : (n > 0 ? n - 1 : 0);
  PolylineProjection best{0, std::numeric_limits<double>::infinity(), {}};
  double walked = 0;
  for (size_t i = 0; i < segments; ++i) {
    const Vec2 a = points[i], b = points[(i + 1) % n];
    const SegmentPoint c = closestOnSegment(a, b, {x, y});
    const double len = std::hypot(b.x - a.x, b.y - a.y);
    const double d = std::hypot(c.point.x - x, c.point.y - y);
    if (d < best.distance) best = {walked + c.t * len, d, c.point};  // the first of equals stays
    walked += len;
  }
  if (segments == 0) best.along = 0;
  return best;
}

Vec2 pointAlongPolyline(const Polyline& points, double s, bool closed) {
  if (points.empty()) return {0, 0};
  const size_t n = points.size();
  const size_t segments = closed ? n : n - 1;
  if (segments == 0) return points[0];
  auto segLength = [&](size_t i) {
    const Vec2 a = points[i], b = points[(i + 1) % n];
    return std::hypot(b.x - a.x, b.y - a.y);
  };
  double total = 0;
  for (size_t i = 0; i < segments; ++i) total += segLength(i);
  if (total <= 1e-12) return points[0];
  if (closed) {
    s = std::fmod(s, total);
    if (s < 0) s += total;
  } else {
    s = std::clamp(s, 0.0, total);
  }
  for (size_t i = 0; i < segments; ++i) {
    const double m = segLength(i);
    if (s <= m || i + 1 == segments) {
      const Vec2 a = points[i], b = points[(i + 1) % n];
      const double t = m <= 1e-12 ? 0 : std::clamp(s / m, 0.0, 1.0);
      return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
    }
    s -= m;
  }
  return points[0];
}

}  // namespace mirsel
