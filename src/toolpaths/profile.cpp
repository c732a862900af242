/*
 * Cuts along closed and open vectors, on the line or offset to one side by the tool radius and
 * allowance. The core offsets the closed vectors together, traces each resulting ring back to a
 * source vector, and settles its direction, start, leads and tabs before fitting arcs to it. The
 * contours are then ordered, and the cutting step turns them into moves depth by depth. With a
 * finishing allowance the core runs twice, wide and then to size, and the two move lists are
 * joined.
 */
#include "toolpaths/profile.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "geometry/boolean.h"
#include "geometry/offset.h"
#include "geometry/polyline.h"
#include "geometry/simplify.h"
#include "toolpaths/buildutil.h"
#include "toolpaths/profileparts.h"
#include "tools/cutter.h"

namespace mirsel {

namespace {

// Non-zero winding over many rings, answered from horizontal bands of edges so that each query
// looks only at the edges level with it. It counts exactly as windingNumber over every ring.
class WindingIndex {
 public:
  explicit WindingIndex(const Polygons& rings) {
    size_t edges = 0;
    double y0 = INFINITY, y1 = -INFINITY;
    for (const Polyline& r : rings) {
      edges += r.size();
      for (Vec2 p : r) {
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
      }
    }
    // Without edges `bands_` stays 0, and `inside` then answers false everywhere.
    if (edges == 0 || !(y1 >= y0)) return;
    // Aims at about four edges per band: 1000 edges give 250 bands, and the count stops at 4096.
    bands_ = static_cast<int>(std::clamp<size_t>(edges / 4, 1, 4096));
    y0_ = y0;
    h_ = (y1 - y0) / bands_;
    // Rings lying at a single height would give a band height of 0, which `band` divides by.
    if (!(h_ > 0)) h_ = 1;
    lists_.resize(static_cast<size_t>(bands_));
    for (const Polyline& r : rings) {
      const size_t n = r.size();
      for (size_t i = 0; i < n; ++i) {
        Vec2 a = r[i], b = r[(i + 1) % n];
        if (a.y == b.y) continue;  // a level edge never counts
        int lo = band(std::min(a.y, b.y)), hi = band(std::max(a.y, b.y));
        // An edge is stored in every band it crosses, so a query needs to read only one list.
        for (int k = lo; k <= hi; ++k) lists_[static_cast<size_t>(k)].push_back({a, b});
      }
    }
  }

  bool inside(double x, double y) const {
    // Written as negated comparisons so that a NaN is turned away too.
    if (bands_ == 0 || !(y >= y0_) || !(y <= y0_ + h_ * bands_)) return false;
    int w = 0;
    for (const Edge& e : lists_[static_cast<size_t>(band(y))]) {
      Vec2 a = e.a, b = e.b;
      double side = (b.x - a.x) * (y - a.y) - (x - a.x) * (b.y - a.y);
      // An edge counts at its lower end but not at its upper one, so a ray through a vertex shared
      // by two edges does not count it twice. `side` is positive when the point lies left of the
      // edge.
      if (a.y <= y && y < b.y && side > 0) ++w;
      if (b.y <= y && y < a.y && side < 0) --w;
    }
    return w != 0;
  }

 private:
  struct Edge {
    Vec2 a, b;
  };
  // The clamp puts the topmost height, which would fall just past the end, into the last band.
  int band(double y) const {
    double k = std::floor((y - y0_) / h_);
    return static_cast<int>(std::clamp(k, 0.0, static_cast<double>(bands_ - 1)));
  }
  int bands_ = 0;
  double y0_ = 0, h_ = 1;
  std::vector<std::vector<Edge>> lists_;
};

// A closed input vector with what is needed to match cut rings to it. An id of 0 means that none
// was given.
struct ClosedVector {
  size_t index = 0;  // in the input
  int32_t id = 0;
  Vec2 first;
  Polyline flat;  // flattened within tol, made when first needed
  bool flattened = false;
};

Bounds ringBounds(const Polyline& ring) {
  Bounds b;
  for (Vec2 p : ring) extend(b, p);
  return b;
}

// Zero inside the box. For a box from 0 to 10 both ways, the point (13, 14) gives hypot(3, 4) = 5.
double distToBox(Vec2 p, const Bounds& b) {
  double dx = std::max({b.minX - p.x, 0.0, p.x - b.maxX});
  double dy = std::max({b.minY - p.y, 0.0, p.y - b.maxY});
  return std::hypot(dx, dy);
}

// The closed vector whose first vertex lies nearest any point of the ring; the first on ties. The
// distance to the ring's box bounds each vector's distance from below, so only vectors whose box
// distance does not exceed the best found so far are measured point by point.
size_t nearestSource(const Polyline& ring, const std::vector<ClosedVector>& vecs) {
  const Bounds box = ringBounds(ring);
  std::vector<double> lb(vecs.size());
  size_t first = 0;
  for (size_t k = 0; k < vecs.size(); ++k) {
    lb[k] = distToBox(vecs[k].first, box);
    if (lb[k] < lb[first]) first = k;
  }
  auto exact = [&](size_t k) {
    double d = INFINITY;
    for (Vec2 p : ring) d = std::min(d, dist(p, vecs[k].first));
    return d;
  };
  // Measuring the vector with the smallest bound first usually gives a low `best` early, which
  // rules out more of the others.
  double best = exact(first);
  size_t bestK = first;
  for (size_t k = 0; k < vecs.size(); ++k) {
    // A bound equal to `best` is still measured, because an equal distance at a lower index has to
    // win.
    if (k == first || !(lb[k] <= best)) continue;
    double d = exact(k);
    if (d < best || (d == best && k < bestK)) {
      best = d;
      bestK = k;
    }
  }
  return bestK;
}

Polyline reversedRing(const Polyline& ring) {
  return Polyline(ring.rbegin(), ring.rend());
}

// Wraps a position along an outline into 0 to 1, negative ones too: -0.25 becomes 0.75.
double fracPart(double x) {
  return x - std::floor(x);
}

// The lead search at the aligned start and along the source; returns the lead the contour keeps.
LeadSettings searchLead(Polyline& ring, double& startFrac, const Polyline& src, bool right,
                        const LeadSettings& asked, const CutSideTest& test, double tol) {
  // `ring` and `startFrac` change only when a moved start is found; in the other outcomes the
  // aligned start stays.
  LeadSettings cur = asked;
  if (leadsFit(ring, right, cur, test, tol)) return cur;
  const double L = polylineLength(src, true);
  const double N = std::floor(2 * L);
  // Candidate starts lie 0.5 apart along the source, up to half its length each way. A length of
  // 100 gives N = 200 and kMax = 100, so the farthest is 50 away. A length of 0 gives no
  // candidates, which also avoids the division by L below.
  const double kMax = std::isfinite(N) ? std::min(std::floor(N / 2), 1e7) : 0;
  while (true) {
    for (double k = 1; k <= kMax; ++k) {
      // Trying both directions at each distance makes the fitting start closest to the aligned one
      // win.
      for (double sign : {1.0, -1.0}) {
        double f = fracPart(sign * k * 0.5 / L);
        Vec2 p = pointAtLength(src, f * L, true).point;
        // The ring's segment nearest p (first on ties) and the closest point on it.
        const size_t n = ring.size();
        int32_t seg = 0;
        double segT = 0, bestD = INFINITY;
        for (size_t s = 0; s < n; ++s) {
          SegmentPoint sp = closestOnSegment(ring[s], ring[(s + 1) % n], p);
          double d = dist(sp.point, p);
          if (d < bestD) {
            bestD = d;
            seg = static_cast<int32_t>(s);
            segT = sp.t;
          }
        }
        // The source point is only a guide; the ring is turned to start at its own closest point
        // to it.
        Polyline cand = rotateRing(ring, seg, segT);
        if (leadsFit(cand, right, cur, test, tol)) {
          ring = std::move(cand);
          startFrac = f;
          return cur;
        }
      }
    }
    // With no start found, the lead is halved and tried at the aligned start, then all round
    // again. A length of 8 is tried as 8, 4 and 2, a quarter of what was asked, and then given up.
    if (cur.length > asked.length / 4 + 1e-9) {
      cur.length /= 2;
      if (leadsFit(ring, right, cur, test, tol)) return cur;
      continue;
    }
    return LeadSettings{LeadKind::none, 0, {}};
  }
}

ZPolyline flatCut(const Polyline& ring, double z) {
  ZPolyline c;
  c.pts = ring;
  c.zs.assign(ring.size(), z);
  return c;
}

void feedAlong(ToolpathData& tp, const std::vector<Vec2>& pts, double z) {
  for (Vec2 p : pts) feedMove(tp, p.x, p.y, z, 0);
}

void feedSlices(ToolpathData& tp, const std::vector<SlicePoint>& s) {
  for (const SlicePoint& p : s) feedMove(tp, p.x, p.y, p.z, 0);
}

// Lifts straight up to safe height without moving in XY.
void retract(ToolpathData& tp) {
  Vec3 last = lastPosition(tp);
  rapidMove(tp, last.x, last.y, tp.safeZ);
}

// Feed moves around a tabbed closed cut: its points 1 .. n - 1, then back to point 0.
void feedAround(ToolpathData& tp, const ZPolyline& cut) {
  for (size_t k = 1; k < cut.pts.size(); ++k) feedMove(tp, cut.pts[k].x, cut.pts[k].y, cut.zs[k], 0);
  if (!cut.pts.empty()) feedMove(tp, cut.pts[0].x, cut.pts[0].y, cut.zs[0], 0);
}

// Cuts one contour at all depths. A closed contour without a lead-in stays in the material from
// pass to pass and lifts after the last; open contours and those with a lead-in lift after every
// pass.
void cutContour(ToolpathData& tp, const ProfileContour& c, const ProfileParams& p, const OpSetup& setup,
                const std::vector<double>& depths, double tabTop, double radius) {
  const double tol = setup.tolerance;
  const Polyline& ring = c.ring;
  if (ring.empty()) return;
  const Vec2 p0 = ring[0];
  const Vec2 d0 = ring.size() > 1 ? normalized(ring[1] - p0, 1e-9) : Vec2{0, 0};
  // End point and direction of travel there, from which the lead-out is built. A closed ring ends
  // where it starts.
  Vec2 e = p0, dE{0, 0};
  if (c.closed) {
    dE = normalized(p0 - ring.back(), 1e-9);
  } else {
    e = ring.back();
    if (ring.size() > 1) dE = normalized(ring.back() - ring[ring.size() - 2], 1e-9);
  }
  // The cut runs on past the start by the overlap, so the lead-out has to begin at that later
  // point, in the direction the ring has there.
  if (c.closed && c.overlap > 0) {
    PolylinePrefix pre = polylinePrefix(ring, {}, c.overlap);
    if (!pre.points.empty()) e = pre.points.back();
    dE = pre.direction;
  }
  const std::vector<Vec2> leadIn = leadInPoints(p0, d0, leadNormalOf(d0, c.leadRight), c.lead);
  const std::vector<Vec2> leadOut = leadOutPoints(e, dE, leadNormalOf(dE, c.leadRight), c.lead);

  const Vec2 entry = leadIn.empty() ? p0 : leadIn[0];
  rapidAtSafe(tp, entry.x, entry.y);

  const double top = setup.materialTop;
  // Height the next ramp descends from: the start depth first, then the floor of the previous
  // pass.
  double zPrev = top - p.startDepth;
  // Distance along the ring at which the next ramp starts; only the linear ramp moves it on.
  double X = 0;
  const std::vector<double> manual = manualTabsFor(p.tabs, c.sourceId);
  const bool ramping = p.ramp.kind != RampKind::rkNone && p.ramp.distance > 0;
  for (size_t i = 0; i < depths.size(); ++i) {
    const double z = top - depths[i];
    const bool last = i + 1 == depths.size();
    // Tabs matter only to passes below their top. With the material top at 0, a cut depth of 10
    // and tabs 3 high, passes at -4 and -7 run flat and the pass at -10 gets tabs.
    const bool tabsNow = c.closed && p.tabs.enabled && !c.tabsDropped && z < tabTop - 1e-9;
    const ZPolyline cut =
        tabsNow ? applyTabs(ring, true, z, tabTop, p.tabs, manual, c.reversed, c.startFrac, radius)
                : flatCut(ring, z);
    if (leadIn.empty()) {
      if (!c.closed && i > 0) rapidAtSafe(tp, p0.x, p0.y);
      if (c.closed && i > 0) {
        // The previous lap ended at the start point, so the tool goes straight down there; a ramp
        // does its own descending instead.
        if (!ramping) plungeMove(tp, p0.x, p0.y, z, 0);
      } else if (ramping) {
        rapidMove(tp, p0.x, p0.y, top - p.startDepth + 0.5);
      } else {
        plungeMove(tp, p0.x, p0.y, z, 0);
      }
      const double lc = polylineLength(cut.pts, c.closed);
      // A ramp never runs longer than the contour itself.
      const double rl = std::min(p.ramp.distance, lc);
      if (c.closed && ramping && p.ramp.kind == RampKind::rkZigzag) {
        zigzagRamp(tp, cut, true, X, rl, zPrev, z);
        feedSlices(tp, slice3d(cut, true, X, X + lc));
      } else if (c.closed && ramping) {
        linearRamp(tp, cut, true, X, X + rl, zPrev, z);
        // A full lap from the ramp's end also removes the slope the ramp left behind.
        feedSlices(tp, slice3d(cut, true, X + rl, X + rl + lc));
        // The next ramp starts where this lap ended, wrapped to the ring. With a length of 100 and
        // ramps of 30, X goes 0, 30, 60, 90 and then 20.
        if (lc > 0) X = (X + rl) - lc * std::floor((X + rl) / lc);
      } else if (ramping) {
        // An open contour ramps back and forth near its start, then is cut from end to end.
        zigzagRamp(tp, cut, false, 0, rl, zPrev, z);
        feedSlices(tp, slice3d(cut, false, 0, lc));
      } else if (tabsNow) {
        feedAround(tp, cut);
      } else {
        appendPathAsMoves(tp, c.path, z, tol);
      }
      if (last || !c.closed) {
        feedAlong(tp, leadOut, z);
        retract(tp);
      }
      zPrev = z;
    } else {
      // With a lead-in, each pass plunges at the lead's outer end and feeds in to the contour; the
      // ramp settings are not used here.
      if (i > 0) rapidAtSafe(tp, leadIn[0].x, leadIn[0].y);
      plungeMove(tp, leadIn[0].x, leadIn[0].y, z, 0);
      for (size_t k = 1; k < leadIn.size(); ++k) feedMove(tp, leadIn[k].x, leadIn[k].y, z, 0);
      feedMove(tp, p0.x, p0.y, z, 0);
      if (tabsNow) {
        feedAround(tp, cut);
        // The repeated stretch takes its heights from the tabbed cut, so the overlap does not mill
        // away a tab near the start.
        if (c.overlap > 0) {
          PolylinePrefix pre = polylinePrefix(cut.pts, cut.zs, c.overlap);
          for (size_t k = 0; k < pre.points.size(); ++k)
            feedMove(tp, pre.points[k].x, pre.points[k].y, pre.zs[k], 0);
        }
      } else {
        appendPathAsMoves(tp, c.path, z, tol);
        if (c.overlap > 0) feedAlong(tp, polylinePrefix(ring, {}, c.overlap).points, z);
      }
      feedAlong(tp, leadOut, z);
      retract(tp);
    }
  }
}

}  // namespace

// Unit vector square to the travel: for d = (1, 0) the right side is (0, -1) and the left (0, 1).
Vec2 leadNormalOf(Vec2 d, bool right) {
  return right ? Vec2{d.y, -d.x} : Vec2{-d.y, d.x};
}

// Conventional cutting runs outlines counter-clockwise on the outside and clockwise on the inside,
// climb the other way round. On the line, climb gives counter-clockwise. `reverse` flips the
// result.
ProfileTravel profileTravel(const ProfileParams& params) {
  const bool conventional = params.direction == CutDirection::conventional;
  const bool turn = params.side == CutSide::onLine ? !conventional : (conventional != (params.side == CutSide::inside));
  return {turn != params.reverse};
}

// On the line the lead goes to the inner side of the ring, which is the left when it runs
// counter-clockwise. Off the line the side follows from the cutting direction alone.
bool profileLeadRight(const ProfileParams& params, bool ringCcw) {
  if (params.side == CutSide::onLine) return !ringCcw;
  return (params.direction == CutDirection::conventional) != params.reverse;
}

Toolpath profileCore(const std::vector<Path>& vectors, const std::vector<int32_t>& ids, const Tool& tool,
                     const ProfileParams& params, const OpSetup& setup, const std::string& name) {
  Toolpath tp = newOpToolpath(name, "Profile", tool, setup);
  const double tol = setup.tolerance;
  const double radius = tool ? toolRadius(*tool) : 0;
  const double R = radius + params.allowance;
  const CutSide side = params.side;
  const bool inside = side == CutSide::inside;
  const bool onLine = side == CutSide::onLine;

  // Sorting the vectors.
  std::vector<ClosedVector> closedVecs;
  std::vector<Path> closedPaths;
  std::vector<size_t> openVecs;
  for (size_t i = 0; i < vectors.size(); ++i) {
    const Path& v = vectors[i];
    // A closed path with only two vertices has no area and is cut as an open one; a single vertex
    // is dropped.
    if (v.closed && v.verts.size() > 2) {
      ClosedVector cv;
      cv.index = i;
      cv.id = i < ids.size() ? ids[i] : 0;
      cv.first = v.verts[0].p;
      closedVecs.push_back(std::move(cv));
      closedPaths.push_back(v);
    } else if (v.verts.size() > 1) {
      openVecs.push_back(i);
    }
  }

  // The cut region of the closed vectors and the test of the free side. The tool may travel only
  // where its edge stays out of the part: with its centre on the free side of the cut contours
  // themselves, never nearer the part than they are. (Testing against the cut offset back towards
  // the part would let a lead's centre come within the tool radius of the part and gouge it.)
  Polygons cut;
  // Stays empty on the line, where the test below then accepts every point.
  WindingIndex testIndex{Polygons{}};
  if (!closedVecs.empty()) {
    Polygons region = regionOfPaths(closedPaths, tol);
    cut = onLine ? region : offsetPolygons(region, inside ? -R : R, tol, JoinKind::round);
    if (!onLine) testIndex = WindingIndex(cut);
  }
  // For an inside cut the free side is within the contours, for an outside cut it is outside them.
  const CutSideTest test = [&testIndex, inside](double x, double y) {
    return !inside != testIndex.inside(x, y);
  };

  const bool conventional = params.direction == CutDirection::conventional;
  // The one rule the lead preview of the form follows too, so the two cannot disagree.
  const bool turnBack = !profileTravel(params).ccwOutlines;
  std::vector<ProfileContour> contours;

  for (const Polyline& raw : cut) {
    if (raw.size() < 2) continue;
    // Offsetting can merge or split outlines, so the ring's source is found again by distance; its
    // id leads to the hand-placed leads and tabs.
    ClosedVector& sv = closedVecs[nearestSource(raw, closedVecs)];
    // Several rings may share one source, which is flattened just once.
    if (!sv.flattened) {
      sv.flat = flattenPath(vectors[sv.index], tol);
      sv.flattened = true;
    }
    const Polyline& src = sv.flat;
    ProfileContour pc;
    pc.ring = alignRingStart(raw, src, tol);
    // Reversing moves the ring's first point, so the start has to be aligned again.
    if (turnBack) pc.ring = alignRingStart(reversedRing(pc.ring), src, tol);
    pc.leadRight = profileLeadRight(params, isCcw(pc.ring));
    // Hand-placed positions are measured along the source, so they must be mirrored when the ring
    // runs against it.
    pc.reversed = isCcw(src) != isCcw(pc.ring);
    pc.lead = params.lead;
    const LeadPosition* hand = nullptr;
    if (params.lead.kind != LeadKind::none && !params.lead.positions.empty() && sv.id != 0)
      hand = findLeadPosition(params.lead, sv.id);
    if (hand && src.size() > 2) {
      const double L = polylineLength(src, true);
      const double f = fracPart(hand->in);
      pc.ring = rotateRingToNearest(pc.ring, pointAtLength(src, f * L, true).point);
      pc.startFrac = f;
      // The way from the lead-in to the lead-out in the cutting direction. In at 0.9 and out at
      // 0.1 gives -0.8, which wraps to 0.2; on a reversed ring it is 0.8. Values next to 0 or 1
      // mean the same point and give no overlap.
      double g = hand->out - hand->in;
      if (pc.reversed) g = -g;
      const double gf = fracPart(g);
      if (gf > 1e-6 && gf < 0.999999) {
        Vec2 q = pointAtLength(src, fracPart(hand->out) * L, true).point;
        // The overlap is measured on the ring itself, since its length differs from the source's
        // once offset.
        double d = arcLengthAtNearest(pc.ring, q);
        pc.overlap = d < polylineLength(pc.ring, true) - 1e-6 ? d : 0;
      }
      if (!onLine) {
        // A start placed by hand is not moved to make the lead fit; the lead is only shortened,
        // down to a quarter, and then dropped.
        while (pc.lead.kind != LeadKind::none) {
          if (leadsFit(pc.ring, pc.leadRight, pc.lead, test, tol)) break;
          if (pc.lead.length > params.lead.length / 4 + 1e-9)
            pc.lead.length /= 2;
          else
            pc.lead.kind = LeadKind::none;
        }
      }
    } else if (!hand && params.lead.kind != LeadKind::none && src.size() >= 3 && !onLine) {
      pc.lead = searchLead(pc.ring, pc.startFrac, src, pc.leadRight, params.lead, test, tol);
    }
    // Counts the contours that lost a lead the user asked for.
    if (params.lead.kind != LeadKind::none && !onLine && pc.lead.kind == LeadKind::none) ++tp->leadsDropped;
    if (params.tabs.enabled) {
      std::vector<double> manual = manualTabsFor(params.tabs, sv.id);
      int32_t n = manual.empty() ? params.tabs.count
                                 : static_cast<int32_t>(std::min<size_t>(manual.size(), INT32_MAX));
      // When the tabs do not fit, the contour is cut through without them and counted.
      if (!tabsFit(params.tabs, polylineLength(pc.ring, true), n)) {
        ++tp->tabsDropped;
        pc.tabsDropped = true;
      }
    }
    // Fitted only now, because the steps above may still have turned the ring to another start.
    pc.path = fitArcs(pc.ring, 1.1 * tol, true);
    pc.closed = true;
    pc.sourceId = sv.id;
    contours.push_back(std::move(pc));
  }

  for (size_t vi : openVecs) {
    Polyline pts = flattenPath(vectors[vi], tol);
    // An offset can break an open vector into several pieces, each becoming a contour of its own.
    Polygons pieces = onLine ? Polygons{pts} : offsetOpenPolyline(pts, inside ? -R : R, tol, JoinKind::round);
    for (Polyline& piece : pieces) {
      if (piece.size() < 2) continue;
      ProfileContour pc;
      if (turnBack) std::reverse(piece.begin(), piece.end());
      // Has to run before the next line, which moves the points out of `piece`.
      pc.path = fitArcs(piece, 1.1 * tol, false);
      pc.ring = std::move(piece);
      pc.closed = false;
      pc.leadRight = !onLine && (conventional != params.reverse);
      pc.lead = params.lead;
      contours.push_back(std::move(pc));
    }
  }

  // Order: nearest neighbour from home; with parts first, nested contours before their outlines.
  std::vector<Vec2> starts;
  starts.reserve(contours.size());
  for (const ProfileContour& pc : contours)
    starts.push_back(pc.path.verts.empty() ? pc.ring[0] : pc.path.verts[0].p);
  std::vector<int32_t> order = nearestNeighbourOrder(starts, {setup.homeX, setup.homeY});
  if (setup.pathOpt.partsFirst) {
    std::vector<Bounds> boxes(contours.size());
    for (size_t i = 0; i < contours.size(); ++i)
      if (contours[i].closed) boxes[i] = ringBounds(contours[i].ring);
    // Number of closed contours around each contour's first point: 0 for an outline, 1 for a hole
    // in it, 2 for an island in that hole.
    std::vector<int> depth(contours.size(), 0);
    for (size_t i = 0; i < contours.size(); ++i) {
      Vec2 p = contours[i].ring[0];
      for (size_t j = 0; j < contours.size(); ++j) {
        if (j == i || !contours[j].closed) continue;
        const Bounds& b = boxes[j];
        // The cheap box test spares most of the full polygon tests.
        if (p.x < b.minX || p.x > b.maxX || p.y < b.minY || p.y > b.maxY) continue;
        if (insidePolygon(contours[j].ring, p.x, p.y)) ++depth[i];
      }
    }
    // Deepest first, so holes are cut while the outline still holds the part. Being stable, the
    // sort keeps the nearest-neighbour order among contours of equal depth.
    std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
      return depth[static_cast<size_t>(a)] > depth[static_cast<size_t>(b)];
    });
  }

  const double step = params.passDepth > 0 ? params.passDepth : (tool ? tool->passDepth : 0);
  const std::vector<double> depths = passDepths(params.startDepth, params.cutDepth, step, params.passes);
  // Tabs stand on the bottom of the cut, so their top is measured up from the cut depth.
  const double tabTop = setup.materialTop - params.cutDepth + params.tabs.height;

  for (int32_t k : order)
    cutContour(*tp, contours[static_cast<size_t>(k)], params, setup, depths, tabTop, radius);

  estimateToolpathTime(*tp, 3000);
  return tp;
}

Toolpath profileOp(const std::vector<Path>& vectors, const std::vector<int32_t>& ids, const Tool& tool,
                   const ProfileParams& params, const OpSetup& setup, const std::string& name) {
  // On the line there is no wall to leave stock on, so the finishing settings are ignored there.
  const bool finishing = params.finish.enabled && params.finish.allowance > 1e-9 && params.side != CutSide::onLine;
  if (!finishing) return profileCore(vectors, ids, tool, params, setup, name);

  ProfileParams rough = params;
  rough.allowance = params.allowance + params.finish.allowance;
  Toolpath run1 = profileCore(vectors, ids, tool, rough, setup, name);

  ProfileParams fin = params;
  // Replaces the user's pass settings for the finishing run only.
  fin.passes = PassSettings{PassMode::list, 0, 0, {}};
  if (params.finish.reverse) fin.reverse = !params.reverse;
  Toolpath run2 = profileCore(vectors, ids, tool, fin, setup, name);

  // Both runs work on the same vectors, so adding the counts could report one contour twice.
  run1->tabsDropped = std::max(run1->tabsDropped, run2->tabsDropped);
  run1->leadsDropped = std::max(run1->leadsDropped, run2->leadsDropped);
  if (!run2->moves.empty()) {
    if (!run1->moves.empty()) {
      // Lifts to safe height first, so the finishing run's opening travel does not start down in
      // the material.
      Vec3 last = lastPosition(*run1);
      rapidMove(*run1, last.x, last.y, run1->safeZ);
    }
    run1->moves.insert(run1->moves.end(), run2->moves.begin(), run2->moves.end());
  }
  // The first run's estimate covered only its own moves.
  estimateToolpathTime(*run1, 3000);
  return run1;
}

}  // namespace mirsel
