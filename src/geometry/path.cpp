/*
 * Builds, evaluates, transforms and reverses paths kept as vertex lists in which each vertex
 * carries the segment that leaves it. The builders therefore write segment data onto the last
 * vertex before appending the next point, and reversal has to shift that data by one vertex. The
 * last vertex of an open path starts no segment, so whatever data it holds is ignored when
 * counting segments. Arcs are stored as a bulge, the tangent of a quarter of the signed sweep, and
 * arcFromBulge derives centre, radius and angles from it whenever a point, a tangent or a
 * non-uniform transform needs them.
 */
#include "geometry/path.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>

#include "base/errors.h"
#include "geometry/vec.h"

namespace mirsel {

namespace {

constexpr double kPi = std::numbers::pi;

const PathVertex& vertexAt(const Path& path, int i) {
  if (i < 0 || static_cast<size_t>(i) >= path.verts.size())
    throw IndexError("path vertex index out of range: " + std::to_string(i));
  return path.verts[static_cast<size_t>(i)];
}

// An arc whose geometry collapsed (bulge or chord below 1e-12) is the straight segment between its
// ends; the circle data of such an arc is a placeholder and must not be evaluated.
bool isDegenerate(const ArcGeom& arc) {
  // arcFromBulge returns before setting a sweep for a collapsed arc, so an exact comparison is
  // enough; a bulge of 1e-12 already sweeps about 4e-12.
  return arc.sweep == 0;
}

// True when (a, b) and (c, d) are equally long and perpendicular, both judged relative to their
// size. Mirrored maps pass as well, which is why transformPath flips the bulge separately.
bool isSimilarity(const Affine2& m) {
  double sx = std::hypot(m.a, m.b), sy = std::hypot(m.c, m.d);
  return std::fabs(sx - sy) < 1e-9 * std::max(sx, sy) && std::fabs(m.a * m.c + m.b * m.d) < 1e-9 * sx * sy;
}

}  // namespace

Path newPath(bool closed) {
  Path p;
  p.closed = closed;
  return p;
}

void moveTo(Path& path, double x, double y) {
  PathVertex v;
  v.p = {x, y};
  path.verts.push_back(v);
}

// On an empty path this, like arcTo and cubicTo, just places the first point, which lets
// pathFromPoints use it for every point.
void lineTo(Path& path, double x, double y) {
  if (!path.verts.empty()) path.verts.back().kind = SegmentKind::line;
  moveTo(path, x, y);
}

void arcTo(Path& path, double x, double y, double bulge) {
  if (!path.verts.empty()) {
    PathVertex& last = path.verts.back();
    if (std::fabs(bulge) < 1e-12) {
      last.kind = SegmentKind::line;
    } else {
      last.kind = SegmentKind::arc;
      last.bulge = bulge;
    }
  }
  moveTo(path, x, y);
}

void cubicTo(Path& path, double c1x, double c1y, double c2x, double c2y, double x, double y) {
  if (!path.verts.empty()) {
    PathVertex& last = path.verts.back();
    last.kind = SegmentKind::bezier;
    last.c1 = {c1x, c1y};
    last.c2 = {c2x, c2y};
  }
  moveTo(path, x, y);
}

void quadTo(Path& path, double cx, double cy, double x, double y) {
  if (path.verts.empty()) {
    moveTo(path, x, y);
    return;
  }
  Vec2 s = path.verts.back().p, t{x, y}, c{cx, cy};
  // Raises the quadratic to the identical cubic: from (0, 0) to (6, 0) with control (3, 3) the
  // controls become (2, 2) and (4, 2).
  Vec2 c1 = s + (c - s) * (2.0 / 3.0);
  Vec2 c2 = t + (c - t) * (2.0 / 3.0);
  cubicTo(path, c1.x, c1.y, c2.x, c2.y, x, y);
}

void closePath(Path& path) {
  size_t n = path.verts.size();
  if (n >= 2) {
    Vec2 a = path.verts.front().p, b = path.verts.back().p;
    // The segment into the duplicate point belongs to the vertex before it, so after the removal
    // it runs to the first vertex and nothing is lost. Keeping the duplicate would add a segment
    // of almost no length.
    if (std::fabs(b.x - a.x) <= 1e-7 && std::fabs(b.y - a.y) <= 1e-7) path.verts.pop_back();
  }
  path.closed = true;
}

Path pathFromPoints(const std::vector<Vec2>& points, bool closed) {
  Path path = newPath(closed);
  path.verts.reserve(points.size());
  for (Vec2 p : points) lineTo(path, p.x, p.y);
  if (closed) closePath(path);
  return path;
}

Path rectPath(double x, double y, double w, double h) {
  Path path = newPath(true);
  moveTo(path, x, y);
  lineTo(path, x + w, y);
  lineTo(path, x + w, y + h);
  lineTo(path, x, y + h);
  return path;
}

Path roundedRectPath(double x, double y, double w, double h, double r) {
  // Capped at half the shorter side: w = 10, h = 4 and r = 3 give 2, and the vertical sides shrink
  // to length zero. The negated test below also sends zero, negative and NaN radii to the plain
  // rectangle.
  double rr = std::min(r, std::min(w, h) / 2);
  if (!(rr > 1e-9)) return rectPath(x, y, w, h);
  const double b = kQuarterBulge;
  Path path = newPath(false);
  moveTo(path, x + rr, y);
  lineTo(path, x + w - rr, y);
  arcTo(path, x + w, y + rr, b);
  lineTo(path, x + w, y + h - rr);
  arcTo(path, x + w - rr, y + h, b);
  lineTo(path, x + rr, y + h);
  arcTo(path, x, y + h - rr, b);
  lineTo(path, x, y + rr);
  // Ends on the starting point, which closePath removes; eight vertices remain and the last one
  // holds this arc.
  arcTo(path, x + rr, y, b);
  closePath(path);
  return path;
}

Path circlePath(double cx, double cy, double r) {
  const double b = kQuarterBulge;
  Path path = newPath(false);
  moveTo(path, cx + r, cy);
  arcTo(path, cx, cy + r, b);
  arcTo(path, cx - r, cy, b);
  arcTo(path, cx, cy - r, b);
  arcTo(path, cx + r, cy, b);
  // The closing arc's data stays on the fourth vertex even when a radius below the closing
  // tolerance made the appended point a duplicate.
  closePath(path);
  return path;
}

Path ellipsePath(double cx, double cy, double rx, double ry) {
  // With equal radii the map is a similarity and the arcs survive; otherwise transformPath
  // replaces them by cubics.
  return transformPath(circlePath(0, 0, 1), mulAffine(translation(cx, cy), scaling(rx, ry)));
}

Path ellipsePath(double cx, double cy, double rx, double ry, double tol) {
  return transformPath(circlePath(0, 0, 1), mulAffine(translation(cx, cy), scaling(rx, ry)), tol);
}

int arcCubicPieces(double sweep, double radius, double tol) {
  const double quarter = kPi / 2;
  // The 1e-9 keeps a quarter turn whose quotient rounds just above 1 from being cut in two.
  double pieces = std::ceil(std::fabs(sweep) / quarter - 1e-9);
  if (!(pieces >= 1)) pieces = 1;
  if (pieces > 4) pieces = 4;
  if (!(tol > 0) || !std::isfinite(radius)) return static_cast<int>(pieces);
  // A cubic of sweep s strays at most 1.82e-5 s^6 of the radius from its circle (2.73e-4 at a
  // quarter turn); the bound is taken a little above that. Pieces are capped so that a radius far
  // beyond any drawing cannot ask for millions.
  const double perRadius = tol / (std::fabs(radius) * 1.85e-5);
  // A zero radius or an infinite tolerance ends here with the basic count.
  if (!std::isfinite(perRadius)) return static_cast<int>(pieces);
  const double largest = std::pow(perRadius, 1.0 / 6.0);
  const double needed = std::ceil(std::fabs(sweep) / largest - 1e-9);
  const double capped = std::min(std::max(pieces, needed), 256.0 * pieces);
  // The cap is applied before the cast, so a huge count cannot overflow int.
  return static_cast<int>(capped);
}

// The largest factor by which the map lengthens a vector, its larger singular value. Scaling by 3
// and 2 gives s = 6.5 and det = 6, then sqrt(6.5 + 2.5) = 3. The clamp at 0 absorbs rounding when
// both factors are equal.
double affineStretch(const Affine2& m) {
  const double s = 0.5 * (m.a * m.a + m.b * m.b + m.c * m.c + m.d * m.d);
  const double det = m.a * m.d - m.b * m.c;
  return std::sqrt(s + std::sqrt(std::max(0.0, s * s - det * det)));
}

Path starPath(double cx, double cy, double outer, double inner, int points, double rotation) {
  int m = std::max(points, 3);
  Path path = newPath(true);
  path.verts.reserve(static_cast<size_t>(2 * m));
  for (int i = 0; i < 2 * m; ++i) {
    double rad = i % 2 == 0 ? outer : inner;
    // Vertices are pi / m apart, starting with an outer one on the positive y axis when rotation
    // is 0.
    double a = i * kPi / m + rotation + kPi / 2;
    moveTo(path, cx + rad * std::cos(a), cy + rad * std::sin(a));
  }
  return path;
}

Path polygonPath(double cx, double cy, double r, int sides, double rotation) {
  int m = std::max(sides, 3);
  Path path = newPath(true);
  path.verts.reserve(static_cast<size_t>(m));
  for (int i = 0; i < m; ++i) {
    double a = i * 2 * kPi / m + rotation + kPi / 2;
    moveTo(path, cx + r * std::cos(a), cy + r * std::sin(a));
  }
  return path;
}

Path arcPath(double cx, double cy, double r, double a0, double a1, bool ccw) {
  Path path = newPath(false);
  auto at = [&](double a) { return Vec2{cx + r * std::cos(a), cy + r * std::sin(a)}; };
  Vec2 p0 = at(a0);
  moveTo(path, p0.x, p0.y);
  // The sweep is brought to the sign that ccw asks for: from 3 pi / 2 to 0 counter-clockwise, -3
  // pi / 2 becomes pi / 2. Equal angles mean a full turn.
  double s = a1 - a0;
  if (ccw) {
    if (s <= 0) s += 2 * kPi;
  } else {
    if (s >= 0) s -= 2 * kPi;
  }
  if (std::fabs(s) > kPi) {
    Vec2 mid = at(a0 + s / 2), end = at(a1);
    // Halving the arc keeps its ends apart, since a full circle as one arc would have no chord to
    // rebuild it from. Each half sweeps s / 2, hence s / 8; a full turn gives two bulges of size
    // 1.
    arcTo(path, mid.x, mid.y, std::tan(s / 8));
    arcTo(path, end.x, end.y, std::tan(s / 8));
  } else {
    Vec2 end = at(a1);
    arcTo(path, end.x, end.y, std::tan(s / 4));
  }
  return path;
}

double bulgeForSweep(double sweep) {
  return std::tan(sweep / 4);
}

ArcGeom arcFromBulge(Vec2 p0, Vec2 p1, double bulge) {
  ArcGeom g;
  double chord = dist(p0, p1);
  Vec2 mid = (p0 + p1) * 0.5;
  if (std::fabs(bulge) < 1e-12 || chord < 1e-12) {
    g.center = mid;
    g.radius = chord / 2;
    return g;
  }
  double sweep = 4 * std::atan(bulge);
  double h = std::fabs(sweep) / 2;
  Vec2 nrm = chord > 1e-9 ? Vec2{-(p1.y - p0.y), p1.x - p0.x} / chord : Vec2{0, 0};
  // Beyond a half turn tan(h) is negative, which moves the centre to the other side of the chord
  // without a separate case.
  Vec2 offset = nrm * ((chord / 2) / std::tan(h));
  g.center = bulge > 0 ? mid + offset : mid - offset;
  g.radius = chord / (2 * std::sin(h));
  g.startAngle = std::atan2(p0.y - g.center.y, p0.x - g.center.x);
  g.sweep = sweep;
  // Left unwrapped, possibly outside -pi to pi, so that interpolating between the two angles
  // follows the arc.
  g.endAngle = g.startAngle + sweep;
  g.ccw = bulge > 0;
  return g;
}

Vec2 arcPointAt(const ArcGeom& arc, double t) {
  double a = arc.startAngle + t * arc.sweep;
  return arc.center + Vec2{std::cos(a), std::sin(a)} * arc.radius;
}

double bulgeFromCenter(Vec2 p0, Vec2 p1, Vec2 center, bool ccw) {
  double h = std::atan2(p1.y - center.y, p1.x - center.x) - std::atan2(p0.y - center.y, p0.x - center.x);
  // The two angles differ by less than a full turn, so one correction suffices: from 170 to -170
  // degrees counter-clockwise, -340 becomes 20.
  if (ccw && h <= 0) h += 2 * kPi;
  if (!ccw && h >= 0) h -= 2 * kPi;
  return std::tan(h / 4);
}

double arcBulge(Vec2 start, Vec2 end, Vec2 centre, bool counterClockwise) {
  return bulgeFromCenter(start, end, centre, counterClockwise);
}

int segmentCount(const Path& path) {
  size_t n = path.verts.size();
  if (n < 2) return 0;
  return static_cast<int>(path.closed ? n : n - 1);
}

Vec2 startPoint(const Path& path) {
  return vertexAt(path, 0).p;
}

Vec2 endPoint(const Path& path) {
  if (path.verts.empty()) throw IndexError("path has no vertices");
  return path.closed ? path.verts.front().p : path.verts.back().p;
}

Vec2 nextPoint(const Path& path, int i) {
  // Called for its range check alone. The last vertex of an open path passes it and wraps to the
  // first point, so callers must keep i below segmentCount.
  vertexAt(path, i);
  return path.verts[(static_cast<size_t>(i) + 1) % path.verts.size()].p;
}

Vec2 cubicPoint(Vec2 p0, Vec2 c1, Vec2 c2, Vec2 p3, double t) {
  double u = 1 - t;
  return p0 * (u * u * u) + c1 * (3 * u * u * t) + c2 * (3 * u * t * t) + p3 * (t * t * t);
}

Vec2 cubicDerivative(Vec2 p0, Vec2 c1, Vec2 c2, Vec2 p3, double t) {
  double u = 1 - t;
  return (c1 - p0) * (3 * u * u) + (c2 - c1) * (6 * u * t) + (p3 - c2) * (3 * t * t);
}

Vec2 pointAt(const Path& path, int i, double t) {
  const PathVertex& v = vertexAt(path, i);
  Vec2 q = nextPoint(path, i);
  if (v.kind == SegmentKind::bezier) return cubicPoint(v.p, v.c1, v.c2, q, t);
  if (v.kind == SegmentKind::arc) {
    ArcGeom arc = arcFromBulge(v.p, q, v.bulge);
    // A collapsed arc falls through to the straight segment below.
    if (!isDegenerate(arc)) return arcPointAt(arc, t);
  }
  return v.p + (q - v.p) * t;
}

Vec2 tangentAt(const Path& path, int i, double t) {
  const PathVertex& v = vertexAt(path, i);
  Vec2 q = nextPoint(path, i);
  if (v.kind == SegmentKind::bezier) {
    Vec2 d = cubicDerivative(v.p, v.c1, v.c2, q, t);
    double l = length(d);
    // The zero vector means no direction, as at t = 0 when the first control point coincides with
    // the start; callers must expect it.
    return l > 1e-9 ? d / l : Vec2{0, 0};
  }
  if (v.kind == SegmentKind::arc) {
    ArcGeom arc = arcFromBulge(v.p, q, v.bulge);
    if (!isDegenerate(arc)) {
      double a = arc.startAngle + t * arc.sweep;
      return arc.ccw ? Vec2{-std::sin(a), std::cos(a)} : Vec2{std::sin(a), -std::cos(a)};
    }
  }
  Vec2 d = q - v.p;
  double l = length(d);
  return l > 1e-9 ? d / l : Vec2{0, 0};
}

Path transformPath(const Path& path, const Affine2& m) {
  // The infinite tolerance makes the finer subdivision in the other overload drop out.
  return transformPath(path, m, std::numeric_limits<double>::infinity());
}

// Points and cubic controls can be mapped directly. An arc stays an arc under a similarity; under
// other maps it becomes one or more cubics, so the result can have more vertices than the input
// and indices need not carry over.
Path transformPath(const Path& path, const Affine2& m, double tol) {
  Path out = newPath(path.closed);
  const double stretch = affineStretch(m);
  size_t n = path.verts.size();
  out.verts.reserve(n);
  bool similar = isSimilarity(m);
  bool mirrored = isMirrored(m);
  size_t segs = static_cast<size_t>(segmentCount(path));
  for (size_t i = 0; i < n; ++i) {
    const PathVertex& v = path.verts[i];
    PathVertex o = v;
    o.p = applyAffine(m, v.p);
    if (v.kind == SegmentKind::bezier) {
      o.c1 = applyAffine(m, v.c1);
      o.c2 = applyAffine(m, v.c2);
    } else if (v.kind == SegmentKind::arc && similar) {
      // Mirroring reverses the sense of turn; rotation and uniform scaling leave the bulge alone.
      if (mirrored) o.bulge = -v.bulge;
    } else if (v.kind == SegmentKind::arc && i < segs) {
      // A vertex that starts no segment (the last of an open path) keeps its stale arc data as it
      // is: taken towards the first vertex it would grow pieces after the path's end.
      ArcGeom arc = arcFromBulge(v.p, path.verts[(i + 1) % n].p, v.bulge);
      if (isDegenerate(arc)) {
        // A collapsed arc is the straight segment between its ends.
        o.kind = SegmentKind::line;
        out.verts.push_back(o);
        continue;
      }
      double pieces = std::ceil(std::fabs(arc.sweep) / (kPi / 2));
      int count = pieces >= 1 && pieces <= 4 ? static_cast<int>(pieces) : 1;
      // The mapped curve strays from the mapped arc by at most the map's stretch times the error
      // on the circle.
      if (std::isfinite(tol)) count = std::max(count, arcCubicPieces(arc.sweep, arc.radius * stretch, tol));
      double delta = arc.sweep / count;
      // Handle length per unit radius, about 0.5523 for a quarter turn. It takes the sign of
      // delta, so the counter-clockwise tangents below turn round for clockwise arcs.
      double k = (4.0 / 3.0) * std::tan(delta / 4);
      double r = arc.radius;
      auto onCircle = [&](double a) { return arc.center + Vec2{std::cos(a), std::sin(a)} * r; };
      for (int j = 0; j < count; ++j) {
        double a0 = arc.startAngle + j * delta, a1 = a0 + delta;
        PathVertex piece;
        // The first piece reuses the mapped vertex, so rounding in the circle data cannot open a
        // gap to the segment before.
        piece.p = j == 0 ? o.p : applyAffine(m, onCircle(a0));
        piece.kind = SegmentKind::bezier;
        piece.bulge = 0;
        piece.c1 = applyAffine(m, onCircle(a0) + Vec2{-std::sin(a0), std::cos(a0)} * (k * r));
        piece.c2 = applyAffine(m, onCircle(a1) - Vec2{-std::sin(a1), std::cos(a1)} * (k * r));
        out.verts.push_back(piece);
      }
      continue;
    }
    out.verts.push_back(o);
  }
  return out;
}

Path reversePath(const Path& path) {
  Path out = newPath(path.closed);
  size_t n = path.verts.size();
  out.verts.resize(n);
  for (size_t j = 0; j < n; ++j) {
    PathVertex& o = out.verts[j];
    o.p = path.verts[n - 1 - j].p;
    // The segment that ended at this point: input vertex n - 2 - j, wrapping when closed.
    bool hasSource = j + 1 < n || (path.closed && n > 1);
    if (!hasSource) continue;  // a fresh vertex: SegmentKind::line with zero segment data
    // For a closed path with n = 4, output vertex 0 is input point 3 and takes segment 2, while
    // output vertex 3 takes the closing segment 3.
    const PathVertex& s = path.verts[(2 * n - 2 - j) % n];
    o.kind = s.kind;
    o.bulge = s.bulge;
    o.c1 = s.c1;
    o.c2 = s.c2;
    // Run backwards, an arc turns the other way and a cubic meets its control points in the
    // opposite order.
    if (s.kind == SegmentKind::arc) o.bulge = -s.bulge;
    if (s.kind == SegmentKind::bezier) {
      o.c1 = s.c2;
      o.c2 = s.c1;
    }
  }
  return out;
}

Path reversePathKeepStart(const Path& path) {
  Path r = reversePath(path);
  size_t n = r.verts.size();
  if (!path.closed || n < 2) return r;
  Path out = newPath(true);
  out.verts.reserve(n);
  // Reversal puts the old first vertex last; rotating by one turns the order 3, 2, 1, 0 into 0, 3,
  // 2, 1.
  for (size_t i = 0; i < n; ++i) out.verts.push_back(r.verts[(i + n - 1) % n]);
  return out;
}

// Matches reversePathKeepStart, not plain reversePath, for closed paths: with n = 4, index 1 maps
// to 3 and 0 to itself. In an open path of 4, index 1 maps to 2.
int reversedVertexIndex(int n, bool closed, int i) {
  if (n <= 0 || i < 0) return i;
  if (closed) return ((n - i) % n + n) % n;
  return n - 1 - i;
}

Path reverseKeepingStart(const Path& path) { return reversePathKeepStart(path); }

int32_t reversedNodeIndex(int32_t n, bool closed, int32_t i) { return reversedVertexIndex(n, closed, i); }

// Projects the vector onto the nearest multiple of 45 degrees, so its length may shrink: (3, 2)
// lies at 33.7 degrees and becomes (2.5, 2.5).
Snap45 snap45(double dx, double dy) {
  if (std::hypot(dx, dy) < 1e-12) return {{dx, dy}, 0};
  double angle = (kPi / 4) * std::round(std::atan2(dy, dx) / (kPi / 4));
  Vec2 u{std::cos(angle), std::sin(angle)};
  // cos(pi / 2) is not exactly 0 in floating point; clearing the residue keeps vertical and
  // horizontal results exactly on the axis.
  if (std::fabs(u.x) < 1e-9) u.x = 0;
  if (std::fabs(u.y) < 1e-9) u.y = 0;
  return {u * (dx * u.x + dy * u.y), angle};
}

}  // namespace mirsel
