// Rope settings, drives and crossings.
#include "relief/rope.h"

#include <algorithm>
#include <cmath>

#include "base/jsontree.h"
#include "geometry/polyline.h"
#include "relief/builders.h"

namespace mirsel {

namespace {

// Turns drive paths into measured polylines, finds where they cross themselves or each other, and
// settles which pass lies on top. ropeCrossings chains the stages in the order they need:
// prepareRopeDrives flattens, rounds and measures, findRopeCrossings intersects the edges, and
// orderRopeCrossings sets laterOver. Passes are identified by drive index and arc length, and the
// earlier pass is the one with the lower drive, or the lower arc length on the same drive. The
// user's picks are matched by position and applied last, over the general rule.
constexpr double kPickReach = 0.05;
// Gentler turns keep their single point, so the shallow joints of a flattened curve are not
// rounded again.
constexpr double kMinTurnRope = 0.17453292519943295;  // 10 degrees

Vec2 rotate(Vec2 v, double phi) {
  double c = std::cos(phi), s = std::sin(phi);
  return {c * v.x - s * v.y, s * v.x + c * v.y};
}

// Replaces corner p by an arc tangent to both edges. The tangent length s is capped at half the
// shorter edge, so the arcs at the two ends of an edge can meet but not overlap, and the radius
// shrinks to match. For a 90 degree turn with radius 12 and edges of 10 and 40, half is 1, s is
// min(5, 12) = 5 and r is 5.
void addCornerArc(Polyline& out, Vec2 p, Vec2 din, Vec2 dout, double lin, double lout, double radius, double tol) {
  double turn = std::atan2(cross(din, dout), dot(din, dout));
  double theta = std::fabs(turn);
  double half = std::tan(theta / 2);
  double s = std::min(std::min(lin, lout) / 2, half * radius);
  double r = s / half;
  Vec2 T = p - din * s;
  // The centre must lie on the side the path turns towards, so its offset and the sweep share this
  // sign.
  double sigma = turn > 0 ? 1.0 : -1.0;
  Vec2 C = T + Vec2{-din.y, din.x} * (sigma * r);
  // A chord spanning this angle strays from the arc by tol. With r = 5 and tol = 0.01 the step is
  // about 0.1265 rad, so a 90 degree turn takes 13 chords.
  double step = 2 * std::acos(std::clamp(1 - tol / std::max(r, 1e-9), -1.0, 1.0));
  // The floor of 0.001 avoids dividing by a zero step when tol is 0; the next line removes NaN and
  // bounds the count before the cast to int.
  double mf = std::ceil(theta / std::max(step, 0.001));
  int m = static_cast<int>(std::clamp(std::isnan(mf) ? 1.0 : mf, 1.0, 64.0));
  for (int j = 0; j <= m; ++j) out.push_back(C + rotate(T - C, sigma * theta * j / m));
}

// Bounding box of edge k (points k to k + 1) of drive d, the unit of the sweep in
// findRopeCrossings.
struct EdgeBox {
  int32_t d, k;
  double minX, minY, maxX, maxY;
};

bool before(int32_t d1, double s1, int32_t d2, double s2) { return d1 < d2 || (d1 == d2 && s1 < s2); }

}  // namespace

RopeParams defaultRopeParams() { return RopeParams{}; }

// ropeParamsToJson stores these labels as values, so rewording one also changes what is written to
// a component's parameters.
std::string ropeLinkLabel(RopeLink v) {
  switch (v) {
    case RopeLink::twistedStrands: return "Twisted strands";
    case RopeLink::component: return "Component";
    case RopeLink::braided: return "Braided";
    default: return "";
  }
}

std::string twistHandLabel(TwistHand v) {
  switch (v) {
    case TwistHand::right: return "Right hand (Z)";
    case TwistHand::left: return "Left hand (S)";
    default: return "";
  }
}

std::string crossingOrderLabel(CrossingOrder v) {
  switch (v) {
    case CrossingOrder::alternate: return "Alternate (knot)";
    case CrossingOrder::laterOnTop: return "Later pass on top";
    case CrossingOrder::earlierOnTop: return "Earlier pass on top";
    default: return "";
  }
}

// Stores the drives as the original paths, not as the flattened and rounded polylines, which can
// be derived again from them and the settings.
Json ropeParamsToJson(const RopeParams& p, const std::vector<Path>& drives) {
  Json o = Json::object();
  o["link"] = ropeLinkLabel(p.link);
  o["width"] = p.width;
  o["height"] = p.height;
  o["strands"] = p.strands;
  o["layLength"] = p.layLength;
  o["twist"] = twistHandLabel(p.twist);
  o["grooveDepth"] = p.grooveDepth;
  o["roundCorners"] = p.roundCorners;
  o["linkSpacing"] = p.linkSpacing;
  o["crossings"] = crossingOrderLabel(p.crossings);
  o["crossingHeight"] = p.crossingHeight;
  Json picks = Json::array();
  for (const CrossingPick& k : p.picks) {
    Json e = Json::object();
    e["x"] = k.x;
    e["y"] = k.y;
    e["laterOver"] = k.laterOver;
    picks.push_back(std::move(e));
  }
  o["picks"] = std::move(picks);
  o["baseHeight"] = p.baseHeight;
  o["drive"] = pathsToJson(drives);
  return o;
}

// Neighbours are read from the input and not from the rounded output, so each corner sees full
// edge lengths, which the half-edge cap in addCornerArc relies on. Open ends stay where they are;
// a closed line wraps round.
Polyline roundPolylineCorners(const Polyline& pts, bool closed, double radius, double tol) {
  size_t n = pts.size();
  if (n < 3 || !(radius > 0)) return pts;
  Polyline out;
  for (size_t i = 0; i < n; ++i) {
    if (!closed && (i == 0 || i == n - 1)) {
      out.push_back(pts[i]);
      continue;
    }
    Vec2 prev = pts[(i + n - 1) % n], next = pts[(i + 1) % n], p = pts[i];
    double lin = length(p - prev), lout = length(next - p);
    if (lin < 1e-9 || lout < 1e-9) {
      out.push_back(p);
      continue;
    }
    Vec2 din = (p - prev) / lin, dout = (next - p) / lout;
    double theta = std::fabs(std::atan2(cross(din, dout), dot(din, dout)));
    // The negated test also sends a NaN angle here, keeping the point.
    if (!(theta >= kMinTurnRope)) {
      out.push_back(p);
      continue;
    }
    addCornerArc(out, p, din, dout, lin, lout, radius, tol);
  }
  return out;
}

// Unusable paths are dropped without leaving a gap, so a drive's index may differ from its path's
// index.
std::vector<RopeDrive> prepareRopeDrives(const std::vector<Path>& paths, double tol, const RopeParams& params) {
  std::vector<RopeDrive> drives;
  for (const Path& path : paths) {
    Polyline pts = dedupPoints(flattenPath(path, tol), 1e-7, path.closed);
    // The second dedup is needed because two arcs that each use half of a shared edge end and
    // start at the same point.
    if (params.roundCorners) pts = dedupPoints(roundPolylineCorners(pts, path.closed, params.width, tol), 1e-7, path.closed);
    if (pts.size() < 2) continue;
    RopeDrive d;
    d.closed = path.closed;
    d.points = std::move(pts);
    // Added after the dedup, which could otherwise merge it away. A plain square of side 10 then
    // has five points, arc lengths 0, 10, 20, 30, 40 and length 40, closing edge included.
    if (d.closed) d.points.push_back(d.points.front());
    d.arcLengths.resize(d.points.size(), 0.0);
    for (size_t i = 1; i < d.points.size(); ++i) d.arcLengths[i] = d.arcLengths[i - 1] + length(d.points[i] - d.points[i - 1]);
    d.length = d.arcLengths.back();
    if (!(d.length > 1e-9)) continue;
    drives.push_back(std::move(d));
  }
  return drives;
}

std::vector<RopeCrossing> findRopeCrossings(const std::vector<RopeDrive>& drives) {
  std::vector<EdgeBox> boxes;
  for (size_t d = 0; d < drives.size(); ++d) {
    const std::vector<Vec2>& p = drives[d].points;
    for (size_t k = 0; k + 1 < p.size(); ++k)
      boxes.push_back({static_cast<int32_t>(d), static_cast<int32_t>(k), std::min(p[k].x, p[k + 1].x),
                       std::min(p[k].y, p[k + 1].y), std::max(p[k].x, p[k + 1].x), std::max(p[k].y, p[k + 1].y)});
  }
  // Sorting by left edge lets the inner loop stop at the first box that starts right of the
  // current one.
  std::stable_sort(boxes.begin(), boxes.end(), [](const EdgeBox& l, const EdgeBox& r) { return l.minX < r.minX; });
  std::vector<RopeCrossing> out;
  for (size_t i = 0; i < boxes.size(); ++i) {
    const EdgeBox& bi = boxes[i];
    for (size_t j = i + 1; j < boxes.size() && boxes[j].minX <= bi.maxX; ++j) {
      const EdgeBox& bj = boxes[j];
      if (bj.minY > bi.maxY || bj.maxY < bi.minY) continue;
      int32_t da = bi.d, ka = bi.k, db = bj.d, kb = bj.k;
      const RopeDrive& A = drives[static_cast<size_t>(da)];
      const RopeDrive& B = drives[static_cast<size_t>(db)];
      if (da == db) {
        // Edges that follow each other share a vertex, which is not a crossing.
        int64_t gapK = std::llabs(static_cast<int64_t>(ka) - kb);
        if (gapK < 2) continue;
        // The first and last edges of a closed drive also share a vertex: five points give edges 0
        // to 3, and the gap 3 equals 5 - 2.
        if (A.closed && gapK == static_cast<int64_t>(A.points.size()) - 2) continue;
      }
      Vec2 A0 = A.points[static_cast<size_t>(ka)], A1 = A.points[static_cast<size_t>(ka) + 1];
      Vec2 B0 = B.points[static_cast<size_t>(kb)], B1 = B.points[static_cast<size_t>(kb) + 1];
      SegmentCrossing sc = segmentIntersection(A0, A1, B0, B1);
      if (!sc.found) continue;
      Vec2 dA = A1 - A0, dB = B1 - B0;
      double lA = length(dA), lB = length(dB);
      // Compares the sine of the angle with 1e-9, whatever the edge lengths; (nearly) parallel
      // edges have no usable crossing point.
      if (std::fabs(cross(dA, dB)) < 1e-9 * lA * lB) continue;
      RopeCrossing c;
      c.point = A0 + dA * sc.t;
      c.a = da, c.b = db;
      c.sA = A.arcLengths[static_cast<size_t>(ka)] + sc.t * lA;
      c.sB = B.arcLengths[static_cast<size_t>(kb)] + sc.u * lB;
      c.dirA = normalized(dA, 1e-9), c.dirB = normalized(dB, 1e-9);
      // The sweep meets edges by x, not by order along the rope, so the pair is put in order here;
      // drive, arc length and direction must swap together.
      if (before(c.b, c.sB, c.a, c.sA)) {
        std::swap(c.a, c.b);
        std::swap(c.sA, c.sB);
        std::swap(c.dirA, c.dirB);
      }
      if (da == db) {
        double gap = std::fabs(c.sA - c.sB);
        // On a loop the distance may be shorter across the seam.
        if (A.closed) gap = std::min(gap, A.length - gap);
        if (gap < 1e-6) continue;
      }
      // A crossing that falls on a vertex is found again through the adjoining edge; only the
      // first find is kept.
      bool seen = std::any_of(out.begin(), out.end(), [&](const RopeCrossing& o) {
        return o.a == c.a && o.b == c.b && length(o.point - c.point) <= 1e-6;
      });
      if (!seen) out.push_back(c);
    }
  }
  std::stable_sort(out.begin(), out.end(), [](const RopeCrossing& l, const RopeCrossing& r) {
    return l.a < r.a || (l.a == r.a && l.sA < r.sA);
  });
  return out;
}

// In alternate order the walk follows each drive and switches between over and under. If one drive
// meets crossings 1, 2, 3, 1, 2, 3, the first visits give over, under, over, and the second visits
// come out under, over, under, so the alternation holds all the way.
void orderRopeCrossings(std::vector<RopeCrossing>& crossings, const RopeParams& params) {
  if (params.crossings == CrossingOrder::alternate) {
    struct Event {
      int32_t drive;
      double s;
      size_t i;
      bool later;
    };
    std::vector<Event> events;
    for (size_t i = 0; i < crossings.size(); ++i) {
      events.push_back({crossings[i].a, crossings[i].sA, i, false});
      events.push_back({crossings[i].b, crossings[i].sB, i, true});
    }
    std::stable_sort(events.begin(), events.end(),
                     [](const Event& l, const Event& r) { return before(l.drive, l.s, r.drive, r.s); });
    std::vector<bool> decided(crossings.size(), false);
    int32_t prevDrive = -1;
    bool next = true;
    for (const Event& e : events) {
      bool over;
      if (decided[e.i]) {
        // The other pass has already settled this crossing; the visit only steers what comes next.
        over = crossings[e.i].laterOver == e.later;
      } else {
        // An undecided crossing that comes first on its drive puts that drive on top.
        over = e.drive != prevDrive || next;
        crossings[e.i].laterOver = e.later == over;
        decided[e.i] = true;
      }
      next = !over;
      prevDrive = e.drive;
    }
  } else {
    for (RopeCrossing& c : crossings) c.laterOver = params.crossings != CrossingOrder::earlierOnTop;
  }
  // Runs after the alternation is complete, so a pick changes its own crossing and leaves the
  // neighbours as they were.
  for (RopeCrossing& c : crossings)
    for (const CrossingPick& k : params.picks)
      if (length(Vec2{k.x, k.y} - c.point) <= kPickReach) {
        c.laterOver = k.laterOver;
        c.picked = true;
      }
}

std::vector<RopeCrossing> ropeCrossings(const std::vector<Path>& paths, const RopeParams& params) {
  // The tolerance equals the one in prepareRopeContext, so drive indices and arc lengths agree
  // with the context's drives.
  std::vector<RopeCrossing> c = findRopeCrossings(prepareRopeDrives(paths, 0.01, params));
  orderRopeCrossings(c, params);
  return c;
}

bool toggleCrossingPick(RopeParams& params, const RopeCrossing& crossing) {
  // Flips the state the crossing carries, so it must come from orderRopeCrossings with the current
  // settings.
  bool flipped = !crossing.laterOver;
  for (CrossingPick& k : params.picks)
    if (length(Vec2{k.x, k.y} - crossing.point) <= kPickReach) {
      k.laterOver = flipped;
      return flipped;
    }
  params.picks.push_back({crossing.point.x, crossing.point.y, flipped});
  return flipped;
}

}  // namespace mirsel
