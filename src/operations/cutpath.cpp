/*
 * Turns toolpath moves into contours, measures and splits them, and finally chooses the order,
 * start and direction in which they are cut. A contour is a start point and a run of pieces that
 * each store only their own end, so a piece's start is the end of the one before and changing one
 * point moves two pieces. Positions along a contour are lengths from its start; splitting,
 * midpoints and the nearest-point search all add up piece lengths in the same way, so their
 * results can be combined. Rotating or splitting a contour makes positions or indices taken
 * earlier out of date.
 */
#include "operations/cutpath.h"

#include <algorithm>
#include <cmath>

#include "geometry/polyline.h"

namespace mirsel {

namespace {

Move asMove(const CutPoint& p) {
  Move m;
  m.kind = p.kind;
  m.x = p.x;
  m.y = p.y;
  m.cx = p.cx;
  m.cy = p.cy;
  return m;
}

bool isArc(const CutPoint& p) {
  return p.kind == MoveKind::arcCw || p.kind == MoveKind::arcCcw;
}

Vec2 endOf(const CutPoint& p) {
  return {p.x, p.y};
}

// The unit direction of a piece at its start (atEnd false) or end; (0, 0) when it has none.
Vec2 pieceDirection(Vec2 from, const CutPoint& p, bool atEnd) {
  Vec2 d;
  if (isArc(p)) {
    // The tangent is the radius turned a quarter turn: a radius of (1, 0) gives (0, 1)
    // counter-clockwise and (0, -1) clockwise.
    const Vec2 r = (atEnd ? endOf(p) : from) - Vec2{p.cx, p.cy};
    d = p.kind == MoveKind::arcCcw ? Vec2{-r.y, r.x} : Vec2{r.y, -r.x};
  } else {
    d = endOf(p) - from;
  }
  return normalized(d, 1e-9);
}

Vec2 cutEnd(const CutPath& c) {
  return c.points.empty() ? c.start : endOf(c.points.back());
}

// One way of taking a contour next: where it starts and whether it runs backwards.
struct Candidate {
  int32_t rotate = 0;
  bool reverse = false;
  double key = 0;
};

}  // namespace

// A contour of a single piece counts as open, wherever it ends. The ordering relies on this test
// before it moves a start point.
bool cutPathClosed(const CutPath& path) {
  return path.points.size() >= 2 && dist(endOf(path.points.back()), path.start) <= 1e-6;
}

Vec2 cutPieceStart(const CutPath& path, size_t i) {
  return i == 0 ? path.start : endOf(path.points[i - 1]);
}

// A rapid closes the current contour and its target starts the next. Cutting moves before the
// first rapid have no known start and are skipped, and a contour without pieces is not returned.
std::vector<CutPath> movesToCutPaths(const std::vector<Move>& moves) {
  std::vector<CutPath> out;
  CutPath open;
  bool started = false;
  for (const Move& m : moves) {
    if (m.kind == MoveKind::rapid) {
      if (!open.points.empty()) out.push_back(std::move(open));
      open = CutPath{};
      open.start = {m.x, m.y};
      started = true;
      continue;
    }
    if (!started || m.kind == MoveKind::plunge) continue;
    const Vec2 last = open.points.empty() ? open.start : endOf(open.points.back());
    CutPoint p;
    p.kind = m.kind;
    p.x = m.x;
    p.y = m.y;
    p.power = m.power;
    if (m.kind == MoveKind::feed) {
      // Feeds that go nowhere are dropped, as they have no direction for the corner test. Arcs
      // skip this check, since a full circle ends where it starts.
      if (std::hypot(m.x - last.x, m.y - last.y) <= 1e-9) continue;
    } else if (m.kind == MoveKind::arcCw || m.kind == MoveKind::arcCcw) {
      p.cx = m.cx;
      p.cy = m.cy;
    } else {
      continue;
    }
    open.points.push_back(p);
  }
  if (!open.points.empty()) out.push_back(std::move(open));
  return out;
}

double cutPieceLength(Vec2 from, const CutPoint& point) {
  return moveLengthFrom(from.x, from.y, 0, asMove(point));
}

double cutPathLength(const CutPath& path) {
  double total = 0;
  for (size_t i = 0; i < path.points.size(); ++i) total += cutPieceLength(cutPieceStart(path, i), path.points[i]);
  return total;
}

// t is the fraction of the piece's length. On an arc the radius comes from the start point and the
// sweep is scaled by t.
Vec2 cutPointAt(Vec2 from, const CutPoint& point, double t) {
  if (!isArc(point)) return from + (endOf(point) - from) * t;
  const Vec2 c{point.cx, point.cy};
  const double a0 = std::atan2(from.y - c.y, from.x - c.x);
  const double r = dist(from, c);
  const double a = a0 + t * arcSweepFrom(from.x, from.y, asMove(point));
  return c + Vec2{std::cos(a), std::sin(a)} * r;
}

// Positions must ascend, as k only moves forwards. A piece of length 10 starting at 20 with
// positions 23 and 26 is cut at t = 0.3 and 0.6. Positions on a joint or outside the contour add
// nothing, and the last part keeps the stored end exactly.
void splitCutPath(CutPath& path, const std::vector<double>& positions) {
  std::vector<CutPoint> out;
  out.reserve(path.points.size() + positions.size());
  size_t k = 0;
  double m = 0;
  Vec2 from = path.start;
  for (const CutPoint& p : path.points) {
    const double l = cutPieceLength(from, p);
    while (k < positions.size() && !(positions[k] > m + 1e-9)) ++k;
    while (k < positions.size() && positions[k] < m + l - 1e-9) {
      // Copying the piece carries its power, off flag and arc centre over to each part.
      CutPoint q = p;
      const Vec2 e = cutPointAt(from, p, (positions[k] - m) / l);
      q.x = e.x;
      q.y = e.y;
      out.push_back(q);
      ++k;
    }
    out.push_back(p);
    m += l;
    from = endOf(p);
  }
  path.points = std::move(out);
}

std::vector<double> pieceMidpoints(const CutPath& path) {
  std::vector<double> mids;
  mids.reserve(path.points.size());
  double m = 0;
  for (size_t i = 0; i < path.points.size(); ++i) {
    const double l = cutPieceLength(cutPieceStart(path, i), path.points[i]);
    mids.push_back(m + 0.5 * l);
    m += l;
  }
  return mids;
}

Polyline cutPolyline(const CutPath& path) {
  Polyline out{path.start};
  for (size_t i = 0; i < path.points.size(); ++i) {
    const CutPoint& p = path.points[i];
    if (isArc(p)) {
      const Vec2 from = cutPieceStart(path, i);
      // Seven points between the ends make eight chords; the stored end follows, so rounding
      // cannot open a closed contour.
      for (int j = 1; j <= 7; ++j) out.push_back(cutPointAt(from, p, j / 8.0));
    }
    out.push_back(endOf(p));
  }
  return out;
}

NearestOnCut nearestOnCutPath(const CutPath& path, Vec2 q) {
  NearestOnCut best;
  double m = 0;
  for (size_t i = 0; i < path.points.size(); ++i) {
    const CutPoint& p = path.points[i];
    const Vec2 from = cutPieceStart(path, i);
    const double l = cutPieceLength(from, p);
    const int n = isArc(p) ? 16 : 1;
    for (int k = 0; k < n; ++k) {
      const Vec2 a = cutPointAt(from, p, static_cast<double>(k) / n);
      const Vec2 b = cutPointAt(from, p, static_cast<double>(k + 1) / n);
      const SegmentPoint s = closestOnSegment(a, b, q);
      const double d = dist(s.point, q);
      // The strict test keeps the first of equal hits, so the joint of a closed contour reads as
      // position 0 and not as its full length.
      if (d < best.dist) {
        best.dist = d;
        // The chord's place is scaled back to the piece's length: halfway along chord 3 of an arc
        // of length 32 is 3.5 * 32 / 16 = 7.
        best.position = m + (k + s.t) * l / n;
      }
    }
    m += l;
  }
  return best;
}

// Index i stands for the start of piece i. Piece 0 is compared with the last piece, which makes
// sense only on a closed contour. The limit is the cosine of 30 degrees: a square's turns give 0
// and count, while turns of 10 degrees give 0.985 and do not.
std::vector<int32_t> cornerIndices(const CutPath& path) {
  std::vector<int32_t> out;
  const size_t count = path.points.size();
  for (size_t i = 0; i < count; ++i) {
    const size_t in = (i + count - 1) % count;
    const Vec2 a = pieceDirection(cutPieceStart(path, in), path.points[in], true);
    const Vec2 b = pieceDirection(cutPieceStart(path, i), path.points[i], false);
    if (dot(a, b) < 0.8660254037844387) out.push_back(static_cast<int32_t>(i));
  }
  return out;
}

// Needs a closed contour: the old last piece must end where the old first one begins. An index
// outside the pieces returns the contour unchanged.
CutPath rotateCutPath(const CutPath& path, int32_t i) {
  const int32_t count = static_cast<int32_t>(path.points.size());
  if (i <= 0 || i >= count) return path;
  CutPath out;
  out.start = endOf(path.points[i - 1]);
  out.points.reserve(path.points.size());
  out.points.insert(out.points.end(), path.points.begin() + i, path.points.end());
  out.points.insert(out.points.end(), path.points.begin(), path.points.begin() + i);
  return out;
}

// Each piece now ends at its old start, and arcs swap direction around the same centre. Power and
// off stay with their piece, so tabs remain in place.
CutPath reverseCutPath(const CutPath& path) {
  if (path.points.empty()) return path;
  CutPath out;
  out.start = endOf(path.points.back());
  out.points.reserve(path.points.size());
  for (size_t i = path.points.size(); i-- > 0;) {
    CutPoint p = path.points[i];
    const Vec2 s = cutPieceStart(path, i);
    p.x = s.x;
    p.y = s.y;
    if (p.kind == MoveKind::arcCw)
      p.kind = MoveKind::arcCcw;
    else if (p.kind == MoveKind::arcCcw)
      p.kind = MoveKind::arcCw;
    out.points.push_back(p);
  }
  return out;
}

std::vector<CutPath> orderCutPaths(const std::vector<CutPath>& cuts, const LaserCutParams& params,
                                   double homeX, double homeY) {
  const size_t n = cuts.size();
  std::vector<Polyline> lines(n);
  std::vector<Bounds> bounds(n);
  std::vector<uint8_t> closed(n);
  for (size_t i = 0; i < n; ++i) {
    lines[i] = cutPolyline(cuts[i]);
    for (Vec2 p : lines[i]) extend(bounds[i], p);
    closed[i] = cutPathClosed(cuts[i]);
  }

  std::vector<int32_t> pending(n, 0);
  std::vector<std::vector<int32_t>> parents(n);
  if (params.innerFirst) {
    for (size_t o = 0; o < n; ++o) {
      if (!closed[o]) continue;
      const Bounds& B = bounds[o];
      for (size_t i = 0; i < n; ++i) {
        if (i == o) continue;
        const Bounds& b = bounds[i];
        const bool within = b.minX >= B.minX && b.minY >= B.minY && b.maxX <= B.maxX && b.maxY <= B.maxY;
        // Contours with equal bounds would otherwise each wait for the other, and neither would
        // ever be taken.
        const bool same = b.minX == B.minX && b.minY == B.minY && b.maxX == B.maxX && b.maxY == B.maxY;
        if (within && !same && insidePolygon(lines[o], cuts[i].start.x, cuts[i].start.y)) {
          parents[i].push_back(static_cast<int32_t>(o));
          ++pending[o];
        }
      }
    }
  }

  // The start choices of a closed contour do not change from round to round.
  const bool chooseStart = params.bestStart || params.startAtCorner;
  std::vector<std::vector<int32_t>> corners(n);
  if (params.startAtCorner)
    for (size_t i = 0; i < n; ++i)
      if (closed[i]) corners[i] = cornerIndices(cuts[i]);

  std::vector<uint8_t> done(n, 0);
  std::vector<CutPath> out;
  out.reserve(n);
  Vec2 at{homeX, homeY};
  const bool nearest = params.bestStart || params.shortestTravel;
  for (size_t round = 0; round < n; ++round) {
    int32_t best = -1;
    Candidate bestCand;
    double bestKey = std::numeric_limits<double>::infinity();
    for (size_t i = 0; i < n; ++i) {
      if (done[i] || pending[i] > 0) continue;
      const CutPath& c = cuts[i];
      Candidate cand;
      Vec2 startAt = c.start;
      if (closed[i] && chooseStart) {
        const int32_t count = static_cast<int32_t>(c.points.size());
        auto consider = [&](int32_t v, double& chosenValue) {
          // When neither bestStart nor shortestTravel is set, the value is the index itself, so
          // the first corner wins. Squared distances rank the same as true ones.
          const double value = nearest ? distSq(at, cutPieceStart(c, v)) : v;
          if (value < chosenValue) {
            chosenValue = value;
            cand.rotate = v;
          }
        };
        double chosen = std::numeric_limits<double>::infinity();
        // A closed contour without corners, such as a circle of arcs, falls back to all its piece
        // starts.
        if (params.startAtCorner && !corners[i].empty()) {
          for (int32_t v : corners[i]) consider(v, chosen);
        } else {
          for (int32_t v = 0; v < count; ++v) consider(v, chosen);
        }
        startAt = cutPieceStart(c, cand.rotate);
      } else if (params.allowReverse && !closed[i] && distSq(at, cutEnd(c)) < distSq(at, c.start)) {
        cand.reverse = true;
        startAt = cutEnd(c);
      }
      cand.key = params.shortestTravel ? distSq(at, startAt) : static_cast<double>(i);
      // The first contour is taken even when no distance is a number (points at infinity).
      if (best < 0 || cand.key < bestKey) {
        best = static_cast<int32_t>(i);
        bestCand = cand;
        bestKey = cand.key;
      }
      // Without shortestTravel the input order decides, so the first contour not held back by its
      // contents is taken.
      if (!params.shortestTravel) break;
    }
    if (best < 0) break;  // cannot happen: nesting by strictly smaller bounds has no cycle
    CutPath taken = bestCand.reverse ? reverseCutPath(cuts[best])
                    : bestCand.rotate ? rotateCutPath(cuts[best], bestCand.rotate)
                                      : cuts[best];
    done[best] = 1;
    // A container becomes available once the last contour inside it has been taken.
    for (int32_t p : parents[best]) --pending[p];
    at = cutEnd(taken);
    out.push_back(std::move(taken));
  }
  return out;
}

}  // namespace mirsel
