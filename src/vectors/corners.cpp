// Fillets, chamfers and cutter notches at one corner of a path, and fillets taken out again.
#include "vectors/corners.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "geometry/path.h"
#include "geometry/polyline.h"
#include "geometry/segmentgrid.h"
#include "vectors/pathedit.h"

namespace mirsel {

namespace {

// Cuts the two segments that meet at a vertex and splices an arc or a straight piece between the
// cuts. treatCorner checks the request and hands it to one of three routines, each of which finds
// the cut parameters t1 and t2, shrinks a size that does not fit, and lets trimCorner build the
// result. Input paths are not modified; results are new paths. A treated corner adds one vertex,
// which fixes the order in which treatAllCorners walks the path. takeOutFillet goes the other way,
// extending two lines until they meet, once isFillet has accepted the arc.
constexpr double kPi = std::numbers::pi;
constexpr double kOneDegree = 0.017453292519943295;
constexpr double kTwoDegrees = 0.03490658503988659;

struct SplitParts {
  PathVertex first;   // the part from the segment's start
  PathVertex second;  // the part from the split point to the end
};

// The segment starting at v and ending at endPoint, split at t.
SplitParts splitInTwo(const PathVertex& v, Vec2 endPoint, double t) {
  Path seg = newPath(false);
  seg.verts.push_back(v);
  PathVertex end;
  end.p = endPoint;
  seg.verts.push_back(end);
  const size_t before = seg.verts.size();
  insertVertexAt(seg, 0, t);
  // An unchanged vertex count means no split was made. Near t = 1 the whole segment is then the
  // first part and the second is a bare end point; otherwise the first part is a bare start point
  // and the second is the whole segment. T-bone notches need this, since one of their cuts can lie
  // on the corner itself.
  if (seg.verts.size() != before) return {seg.verts[0], seg.verts[1]};
  if (t >= 0.999999) return {v, end};
  PathVertex start;
  start.p = v.p;
  return {start, v};
}

// The path with the corner at c replaced by a new piece from the cut on segment in (at t1) to the
// cut on segment out (at t2); piece carries the new segment's data.
Path trimCorner(const Path& path, int c, int in, double t1, double t2, const PathVertex& piece) {
  const size_t n = path.verts.size();
  const SplitParts a = splitInTwo(path.verts[size_t(in)], path.verts[size_t(c)].p, t1);
  const SplitParts b = splitInTwo(path.verts[size_t(c)], path.verts[(size_t(c) + 1) % n].p, t2);
  Path out = path;
  out.verts[size_t(in)] = a.first;
  PathVertex moved = piece;
  moved.p = a.second.p;
  out.verts[size_t(c)] = moved;
  // Inserting comes last because on a closed path with c = 0 the incoming segment is the last
  // vertex, whose index would shift.
  out.verts.insert(out.verts.begin() + c + 1, b.second);
  return out;
}

Path twoVertexPiece(const PathVertex& start, Vec2 end) {
  Path p = newPath(false);
  p.verts.push_back(start);
  PathVertex e;
  e.p = end;
  p.verts.push_back(e);
  return p;
}

double polarAngle(Vec2 p, Vec2 centre) { return std::atan2(p.y - centre.y, p.x - centre.x); }

// An arc vertex at a about centre to b, turning the way of theta.
PathVertex arcVertexAbout(Vec2 a, Vec2 b, Vec2 centre, double theta) {
  double h = polarAngle(b, centre) - polarAngle(a, centre);
  if (theta > 0) {
    while (h <= 0) h += 2 * kPi;
    while (h > 2 * kPi) h -= 2 * kPi;
  } else {
    while (h >= 0) h -= 2 * kPi;
    while (h < -2 * kPi) h += 2 * kPi;
  }
  PathVertex v;
  v.p = a;
  v.kind = SegmentKind::arc;
  v.bulge = bulgeForSweep(h);
  return v;
}

CornerResult failed(const std::string& message) {
  CornerResult r;
  r.message = message;
  return r;
}

// side is +1 or -1 and selects which way along perp of the tangent the point moves by r.
Vec2 offsetPoint(const Path& path, int seg, double t, double r, double side) {
  const Vec2 tan = tangentAt(path, seg, t);
  return pointAt(path, seg, t) + perp(tan) * (side * r);
}

// The parameters where both segments, offset by r towards the inside of the turn, meet.
bool offsetIntersect(const Path& path, int in, int out, double r, double side, double& t1, double& t2) {
  auto derivative = [&](int seg, double t) {
    // At t = 0 or t = 1 the window is cut to one side, so the difference quotient still divides by
    // a positive width.
    const double hi = std::min(t + 1e-6, 1.0), lo = std::max(t - 1e-6, 0.0);
    return (offsetPoint(path, seg, hi, r, side) - offsetPoint(path, seg, lo, r, side)) / (hi - lo);
  };
  for (int it = 0; it < 40; ++it) {
    const Vec2 d = offsetPoint(path, in, t1, r, side) - offsetPoint(path, out, t2, r, side);
    if (length(d) < 1e-10) break;
    const Vec2 j1 = derivative(in, t1), j2 = derivative(out, t2) * -1.0;
    const double det = cross(j1, j2);
    // Written as a negated comparison so that a NaN determinant also ends the search, as parallel
    // offsets do.
    if (!(std::fabs(det) >= 1e-14)) return false;
    // Cramer's rule on [j1 j2] (d1, d2) = -d.
    const double d1 = cross(-d, j2) / det, d2 = cross(j1, -d) / det;
    t1 = std::clamp(t1 + d1, -0.5, 1.5);
    t2 = std::clamp(t2 + d2, -0.5, 1.5);
    if (t1 < 0 || t1 > 1 || t2 < 0 || t2 > 1) {
      t1 = std::clamp(t1, 0.0, 1.0);
      t2 = std::clamp(t2, 0.0, 1.0);
    }
  }
  const double miss = dist(offsetPoint(path, in, t1, r, side), offsetPoint(path, out, t2, r, side));
  // Running out of iterations is not an error in itself; what counts is that the offsets meet
  // within 1e-7 and that both cuts lie strictly inside their segments, so something is left of
  // each.
  return miss <= 1e-7 && t1 > 1e-9 && t1 < 0.999999999 && t2 > 1e-9 && t2 < 0.999999999;
}

// Exact for two straight segments: the tangent point lies r / tan((pi - |theta|) / 2) from the
// corner. For a 90 degree turn that is r, so radius 2 on segments of length 10 gives t1 = 0.8 and
// t2 = 0.2. The clamps keep the starting values off the segment ends.
void filletGuesses(double r, double theta, double lenIn, double lenOut, double& t1, double& t2) {
  const double along = r / std::max(std::tan((kPi - std::fabs(theta)) / 2), 1e-9);
  t1 = std::clamp(1 - along / std::max(lenIn, 1e-12), 0.02, 0.999);
  t2 = std::clamp(along / std::max(lenOut, 1e-12), 0.001, 0.98);
}

// Lines and arcs use the plain ratio of distance to length: 3 from the end of a segment of length
// 10 gives 0.7. A Bezier's parameter does not follow its length, so 200 chords are added up and
// the last one is interpolated. A distance beyond the segment yields its far end.
double paramAtDistance(const Path& path, int seg, double x, bool fromEnd) {
  const double len = segmentLength(path, seg);
  if (!(len > 1e-12)) return fromEnd ? 0 : 1;
  const PathVertex& v = path.verts[size_t(seg)];
  if (v.kind != SegmentKind::bezier) {
    const double f = std::clamp(x / len, 0.0, 1.0);
    return fromEnd ? 1 - f : f;
  }
  double sum = 0;
  Vec2 prev = pointAt(path, seg, fromEnd ? 1.0 : 0.0);
  for (int i = 1; i <= 200; ++i) {
    const double t = fromEnd ? 1 - i / 200.0 : i / 200.0, tPrev = fromEnd ? 1 - (i - 1) / 200.0 : (i - 1) / 200.0;
    const Vec2 p = pointAt(path, seg, t);
    const double step = dist(prev, p);
    if (sum + step >= x) {
      const double f = step > 0 ? (x - sum) / step : 0;
      return tPrev + (t - tPrev) * f;
    }
    sum += step;
    prev = p;
  }
  return fromEnd ? 0 : 1;
}

// Where the segment leaves the circle, going away from the corner; -1 when it never does.
double paramAtCircle(const Path& path, int seg, Vec2 centre, double radius, bool fromEnd) {
  // The circle passes through the corner, so points on it must count as outside; the small
  // tolerance lets an edge that only touches the circle there pass.
  auto outside = [&](double t) { return dist(pointAt(path, seg, t), centre) - radius >= -1e-9; };
  double inside = fromEnd ? 0.999999 : 1e-6;
  // The segment leaves the circle at once, so its cut is the corner itself and nothing is trimmed
  // from it.
  if (outside(inside)) return fromEnd ? 1 : 0;
  for (int i = 1; i <= 400; ++i) {
    const double t = fromEnd ? 1 - i / 400.0 : i / 400.0;
    if (!outside(t)) {
      inside = t;
      continue;
    }
    double out = t;
    // inside and out now bracket the exit, and halving the bracket 60 times narrows it down to
    // rounding.
    for (int k = 0; k < 60; ++k) {
      const double mid = (inside + out) / 2;
      if (dist(pointAt(path, seg, mid), centre) < radius)
        inside = mid;
      else
        out = mid;
    }
    return out;
  }
  return -1;
}

// Rejects the -1 of paramAtCircle, a cut that would use up a whole segment, and the case where
// both cuts sit on the corner and the arc would have no extent.
bool notchValid(double t1, double t2) {
  return t1 > 1e-9 && t1 >= 0 && t2 >= 0 && t2 < 0.999999999 && !(t1 >= 0.999999999 && t2 <= 1e-9);
}

}  // namespace

std::string cornerKindText(CornerKind kind) {
  switch (kind) {
    case CornerKind::round: return "Round";
    case CornerKind::chamfer: return "Chamfer";
    case CornerKind::dogBone: return "Dog-bone";
    case CornerKind::tBone: return "T-bone";
  }
  return "";
}

// On a closed path the incoming index wraps: with 4 vertices, c = 0 gives in = 3 and out = 0. The
// end vertices of an open path have no such pair.
std::optional<CornerSegments> cornerSegments(const Path& path, int c) {
  const int n = int(path.verts.size());
  if (path.closed) {
    if (n >= 2 && c >= 0 && c < n) return CornerSegments{(c - 1 + n) % n, c};
    return std::nullopt;
  }
  if (c >= 1 && c <= n - 2) return CornerSegments{c - 1, c};
  return std::nullopt;
}

double cornerTurn(const Path& path, int c) {
  const auto segs = cornerSegments(path, c);
  if (!segs) return 0;
  const Vec2 tIn = tangentAt(path, segs->in, 1), tOut = tangentAt(path, segs->out, 0);
  return std::atan2(cross(tIn, tOut), dot(tIn, tOut));
}

// A turn of one degree or less counts as smooth. So does a vertex without two segments, because
// its turn is 0.
bool isCorner(const Path& path, int c) { return std::fabs(cornerTurn(path, c)) > kOneDegree; }

CornerResult treatCorner(const Path& path, int c, CornerKind kind, double size, Vec2 pointer, bool usePointer) {
  if (!isCorner(path, c)) return failed("Not a corner");
  // The negated test turns away NaN as well as zero and negative sizes.
  if (!(size > 0)) return failed("The size must be more than 0");
  if (kind == CornerKind::dogBone || kind == CornerKind::tBone) return notchCorner(path, c, size, kind, pointer, usePointer);
  if (kind == CornerKind::chamfer) return chamferCorner(path, c, size);
  return filletCorner(path, c, size);
}

CornerResult filletCorner(const Path& path, int c, double radius) {
  const auto segs = cornerSegments(path, c);
  if (!segs) return failed("Not a corner");
  const int in = segs->in, out = segs->out;
  const double theta = cornerTurn(path, c), side = theta > 0 ? 1 : -1;
  const double lenIn = segmentLength(path, in), lenOut = segmentLength(path, out);

  CornerResult res;
  double r = radius, t1 = 0, t2 = 0;
  filletGuesses(r, theta, lenIn, lenOut, t1, t2);
  if (!offsetIntersect(path, in, out, r, side, t1, t2)) {
    // The largest radius that still fits.
    double lo = 0, hi = r, loT1 = 0, loT2 = 0;
    // Bisection between 0 and the requested radius. The parameters are stored with each radius
    // that fits, since they belong to that radius and a later failed try leaves other values in g1
    // and g2. On a right angle with sides of length 1, a requested radius of 2 ends just under 1.
    for (int k = 0; k < 40; ++k) {
      const double mid = (lo + hi) / 2;
      double g1, g2;
      filletGuesses(mid, theta, lenIn, lenOut, g1, g2);
      if (offsetIntersect(path, in, out, mid, side, g1, g2)) {
        lo = mid;
        loT1 = g1;
        loT2 = g2;
      } else {
        hi = mid;
      }
    }
    if (lo <= 1e-6) return failed("No room for a fillet at this corner");
    r = lo;
    t1 = loT1;
    t2 = loT2;
    res.reduced = true;
  }
  const Vec2 a = pointAt(path, in, t1), b = pointAt(path, out, t2), tA = tangentAt(path, in, t1);
  // The centre is the cut point on the incoming segment, offset exactly as offsetPoint does it, so
  // it matches the point the search converged on.
  const Vec2 centre = a + perp(tA) * (side * r);
  const PathVertex arc = arcVertexAbout(a, b, centre, theta);
  res.ok = true;
  res.size = r;
  res.path = trimCorner(path, c, in, t1, t2, arc);
  res.piece = twoVertexPiece(arc, b);
  return res;
}

CornerResult chamferCorner(const Path& path, int c, double distance) {
  const auto segs = cornerSegments(path, c);
  if (!segs) return failed("Not a corner");
  const int in = segs->in, out = segs->out;
  CornerResult res;
  double d = distance;
  // The distance is measured along each segment and capped at 99.9% of the shorter one, so both
  // keep a remainder. With lengths 10 and 4, a distance of 5 becomes 3.996.
  const double room = 0.999 * std::min(segmentLength(path, in), segmentLength(path, out));
  if (d > room) {
    d = room;
    res.reduced = true;
  }
  if (!(d > 1e-6)) return failed("No room for a chamfer at this corner");
  const double t1 = paramAtDistance(path, in, d, true), t2 = paramAtDistance(path, out, d, false);
  PathVertex line;
  line.p = pointAt(path, in, t1);
  res.ok = true;
  res.size = d;
  res.path = trimCorner(path, c, in, t1, t2, line);
  res.piece = twoVertexPiece(line, pointAt(path, out, t2));
  return res;
}

CornerResult notchCorner(const Path& path, int c, double radius, CornerKind kind, Vec2 pointer, bool usePointer) {
  const auto segs = cornerSegments(path, c);
  if (!segs) return failed("Not a corner");
  const int in = segs->in, out = segs->out;
  const double theta = cornerTurn(path, c), side = theta > 0 ? 1 : -1;
  const Vec2 corner = path.verts[size_t(c)].p;
  const Vec2 tIn = tangentAt(path, in, 1), tOut = tangentAt(path, out, 0);

  Vec2 dir;
  if (kind == CornerKind::tBone) {
    const double lenIn = segmentLength(path, in), lenOut = segmentLength(path, out);
    // A T-bone runs along the longer edge unless the pointer is clearly nearer to one of them; a
    // tie within 1e-9 keeps the longer edge.
    bool incoming = lenIn >= lenOut;
    if (usePointer) {
      const size_t n = path.verts.size();
      const Path segIn = twoVertexPiece(path.verts[size_t(in)], corner);
      const Path segOut = twoVertexPiece(path.verts[size_t(out)], path.verts[(size_t(out) + 1) % n].p);
      const double dIn = closestOnPath(segIn, pointer.x, pointer.y, 0.01).dist;
      const double dOut = closestOnPath(segOut, pointer.x, pointer.y, 0.01).dist;
      if (std::fabs(dIn - dOut) > 1e-9) incoming = dIn < dOut;
    }
    dir = incoming ? -tIn : tOut;
  } else {
    // The difference of the unit tangents points along the bisector into the turn. It vanishes
    // when the path hardly turns, and the normal on the side of the turn replaces it.
    const Vec2 d = tOut - tIn;
    dir = length(d) < 1e-9 ? normalized(perp(tIn) * side) : normalized(d);
  }

  auto cutsFor = [&](double r, double& t1, double& t2) {
    // The centre lies r from the corner, so the circle reaches the corner at any radius. For a
    // T-bone of radius 1 along an incoming edge of length 10 at a right angle, t1 is 0.8 and t2 is
    // 0.
    const Vec2 centre = corner + dir * r;
    t1 = paramAtCircle(path, in, centre, r, true);
    t2 = paramAtCircle(path, out, centre, r, false);
    return notchValid(t1, t2);
  };
  CornerResult res;
  double r = radius, t1 = 0, t2 = 0;
  if (!cutsFor(r, t1, t2)) {
    double lo = 0, hi = r;
    for (int k = 0; k < 40; ++k) {
      const double mid = (lo + hi) / 2;
      double g1, g2;
      if (cutsFor(mid, g1, g2))
        lo = mid;
      else
        hi = mid;
    }
    // The search kept only the radius, so the cuts are computed again here to fill t1 and t2 for
    // it.
    if (!(lo > 1e-6) || !cutsFor(lo, t1, t2)) return failed("No room for a notch at this corner");
    r = lo;
    res.reduced = true;
  }
  const Vec2 a = pointAt(path, in, t1), b = pointAt(path, out, t2);
  const PathVertex arc = arcVertexAbout(a, b, corner + dir * r, theta);
  res.ok = true;
  res.size = r;
  res.path = trimCorner(path, c, in, t1, t2, arc);
  res.piece = twoVertexPiece(arc, b);
  return res;
}

// Here c is the vertex at which the arc starts. The arc must sit between two lines, join both
// within two degrees, and the lines themselves must differ in direction by more than one degree.
bool isFillet(const Path& path, int c) {
  const int n = int(path.verts.size()), segs = segmentCount(path);
  if (c < 0 || c >= segs || path.verts[size_t(c)].kind != SegmentKind::arc) return false;
  int prev = c - 1, next = c + 1;
  if (path.closed) {
    prev = (prev + n) % n;
    next = next % n;
  } else if (prev < 0 || next >= segs) {
    return false;
  }
  if (prev == c || next == c) return false;
  if (path.verts[size_t(prev)].kind != SegmentKind::line || path.verts[size_t(next)].kind != SegmentKind::line) return false;
  const Vec2 prevEnd = tangentAt(path, prev, 1), arcStart = tangentAt(path, c, 0);
  const Vec2 arcEnd = tangentAt(path, c, 1), nextStart = tangentAt(path, next, 0);
  auto angle = [](Vec2 u, Vec2 v) { return std::fabs(std::atan2(cross(u, v), dot(u, v))); };
  return angle(prevEnd, arcStart) < kTwoDegrees && angle(arcEnd, nextStart) < kTwoDegrees &&
         angle(prevEnd, nextStart) > kOneDegree;
}

FilletRemoval takeOutFillet(const Path& path, int c) {
  FilletRemoval res;
  if (!isFillet(path, c)) return res;
  const int n = int(path.verts.size());
  const int prev = path.closed ? (c - 1 + n) % n : c - 1, next = path.closed ? (c + 1) % n : c + 1;
  const Vec2 f = path.verts[size_t(prev)].p, g = path.verts[size_t(c)].p, h = path.verts[size_t(next)].p;
  const Vec2 m = path.verts[size_t((next + 1) % n)].p;
  // Intersects the line through f and g with the line through h and m. For f (0,0), g (8,0), h
  // (10,2), m (10,10), r is 64 and t is 80 / 64 = 1.25, which puts the corner at (10,0). Parallel
  // lines have no such point and leave ok false.
  const double r = cross(g - f, m - h);
  if (!(std::fabs(r) >= 1e-12)) return res;
  const double t = cross(h - f, m - h) / r;
  res.corner = f + (g - f) * t;
  res.path = path;
  // The vertex after the arc moves to the corner with its segment data and takes the arc's slot;
  // its old slot is then erased. On a closed path that can be slot 0, which shifts the other
  // indices down by one.
  PathVertex moved = path.verts[size_t(next)];
  moved.p = res.corner;
  res.path.verts[size_t(c)] = moved;
  res.path.verts.erase(res.path.verts.begin() + next);
  res.ok = true;
  return res;
}

std::pair<Path, int> treatAllCorners(const Path& path, CornerKind kind, double size) {
  Path current = path;
  int count = 0;
  // Going down keeps the remaining indices valid, because a treated corner inserts its extra
  // vertex above c. Later corners see segments already shortened by earlier ones. A square of side
  // 10 with radius 2 ends with 8 vertices and a count of 4.
  for (int c = int(path.verts.size()) - 1; c >= 0; --c) {
    CornerResult r = treatCorner(current, c, kind, size, Vec2{}, false);
    if (!r.ok) continue;
    current = std::move(r.path);
    ++count;
  }
  return {current, count};
}

}  // namespace mirsel
