#include "operations/modeltabs.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "geometry/boolean.h"
#include "geometry/offset.h"
#include "geometry/polyline.h"
#include "operations/cutsim.h"
#include "tools/cutter.h"

namespace mirsel {

namespace {

constexpr double kInfModeltabs = std::numeric_limits<double>::infinity();

double dist3(Vec3 a, Vec3 b) {
  return length(a - b);
}

bool nearXY(Vec3 a, Vec3 b) {
  return std::fabs(a.x - b.x) <= 1e-9 && std::fabs(a.y - b.y) <= 1e-9;
}

// A ring with a damaged corner (not finite, or absurdly far) is left out rather than handed to the
// boolean engine.
bool usableRing(const Polyline& ring) {
  for (Vec2 p : ring)
    if (!usablePoint(p.x, p.y, 0)) return false;
  return true;
}

// The ring normalised, grown by d with round joins, and normalised again.
Polygons grownRings(const Polyline& ring, double d) {
  if (!usableRing(ring)) return {};
  Polygons norm = unionPolygons({ring}, FillRule::nonZero, 10000);
  if (norm.empty()) return {};
  return unionPolygons(offsetPolygons(norm, d, 0.01, JoinKind::round), FillRule::nonZero, 10000);
}

struct TabWork {
  std::vector<TabRing> keepOut, ends;
  Bounds keepBounds, endBounds;
  double maxTop = -kInfModeltabs;
};

TabWork growZones(const std::vector<ModelTabZone>& zones, double toolR) {
  TabWork w;
  // A damaged radius (not a number, or beyond any tool) still grows the tabs over the whole job
  // rather than not at all, and stays within what the polygon grid can hold.
  double d = (std::isnan(toolR) ? 0.0 : std::clamp(toolR, 0.0, kMoveCoordLimit)) + 0.02;
  for (size_t z = 0; z < zones.size(); ++z) {
    const ModelTabZone& zone = zones[z];
    auto index = static_cast<int32_t>(z);
    for (Polyline& r : grownRings(zone.footprint, d)) {
      for (Vec2 p : r) extend(w.keepBounds, p);
      if (zone.top > w.maxTop) w.maxTop = zone.top;  // NaN never compares greater
      w.keepOut.push_back({std::move(r), zone.top, index});
    }
    if (zone.endStrip.size() > 2)
      for (Polyline& r : grownRings(zone.endStrip, d)) {
        for (Vec2 p : r) extend(w.endBounds, p);
        w.ends.push_back({std::move(r), zone.top, index});
      }
  }
  return w;
}

// First pass: which arcs dip into a tab (they are split into their pieces), and which tabs have
// their end strip crossed by a cut below their top.
void flagPieces(const ToolpathData& tp, const TabWork& w, const std::vector<FlatMove>& pieces, double L0,
                std::vector<uint8_t>& splitArc, std::vector<uint8_t>& endCut) {
  Vec3 p{tp.homeX, tp.homeY, tp.homeZ};
  for (const FlatMove& f : pieces) {
    Vec3 e = moveEnd(f);
    double low = std::min(p.z, e.z);
    if (low < L0) {
      auto src = static_cast<size_t>(f.source);
      const Move& m = tp.moves[src];
      if ((m.kind == MoveKind::arcCw || m.kind == MoveKind::arcCcw) && !splitArc[src]) {
        for (const ZoneSpan& s : zoneSpans(w.keepOut, w.keepBounds, {p.x, p.y}, {e.x, e.y}))
          if (s.top - 1e-6 > low) splitArc[src] = 1;
      }
      if (!w.ends.empty() && f.kind != MoveKind::rapid) {
        for (const ZoneSpan& s : zoneSpans(w.ends, w.endBounds, {p.x, p.y}, {e.x, e.y})) {
          if (!(s.top > -kInfModeltabs && s.top - 1e-6 > low)) continue;
          double tm = (s.t0 + s.t1) / 2;
          Vec2 mid{p.x + (e.x - p.x) * tm, p.y + (e.y - p.y) * tm};
          for (const TabRing& r : w.ends)
            if (insidePolygon(r.ring, mid.x, mid.y)) endCut[static_cast<size_t>(r.zone)] = 1;
        }
      }
    }
    p = e;
  }
}

// The moves as the second pass walks them: a flagged arc as its straight pieces, every other move
// as itself.
std::vector<Move> workingMoves(const ToolpathData& tp, const std::vector<FlatMove>& pieces,
                               const std::vector<uint8_t>& splitArc) {
  std::vector<Move> out;
  out.reserve(pieces.size());
  int32_t last = -1;
  for (const FlatMove& f : pieces) {
    auto src = static_cast<size_t>(f.source);
    if (splitArc[src]) {
      out.push_back(static_cast<const Move&>(f));
    } else if (f.source != last) {
      out.push_back(tp.moves[src]);
    }
    last = f.source;
  }
  return out;
}

// The written list of the second pass, with the number of lifts over tabs.
struct TabWriter {
  std::vector<Move> out;
  Vec3 W;
  double lastRate = 0;
  int64_t lifts = 0;

  void write(MoveKind kind, Vec3 q, double rate) {
    Move m;
    m.kind = kind;
    m.x = q.x;
    m.y = q.y;
    m.z = q.z;
    m.rate = rate;
    put(m);
  }
  void put(const Move& m) {
    out.push_back(m);
    W = moveEnd(m);
    lastRate = m.rate;
  }
  // A connecting move to q, written only when the tool is not there already.
  void connect(Vec3 q, bool rapid) {
    if (!(dist3(W, q) > 1e-9)) return;
    MoveKind kind = rapid ? MoveKind::rapid : (W.z > q.z && nearXY(W, q) ? MoveKind::plunge : MoveKind::feed);
    write(kind, q, lastRate);
  }
  // m cut short to end at b.
  void cutTo(const Move& m, Vec3 b) {
    Move c = m;
    c.x = b.x;
    c.y = b.y;
    c.z = b.z;
    if (c.kind == MoveKind::plunge && !nearXY(b, W)) c.kind = MoveKind::feed;
    if (!(dist3(b, moveEnd(m)) <= 1e-9)) c.dwell = 0;
    put(c);
  }
  // A move of the climb-over kind to q, when the tool is not there already.
  void over(MoveKind kind, Vec3 q, double rate) {
    if (dist3(W, q) > 1e-9) write(kind, q, rate);
  }
};

void passSpans(TabWriter& tw, const Move& m, Vec3 C, const std::vector<ZoneSpan>& spans) {
  Vec3 E = moveEnd(m);
  bool rapid = m.kind == MoveKind::rapid;
  for (size_t si = 0; si < spans.size(); ++si) {
    const ZoneSpan& s = spans[si];
    Vec3 A = C + (E - C) * s.t0, B = C + (E - C) * s.t1;
    double T = s.top, Tl = T - 1e-6;
    if (T == -kInfModeltabs || (A.z >= Tl && B.z >= Tl)) {
      tw.connect(A, rapid);
      if (dist3(A, B) > 1e-9) tw.cutTo(m, B);
      continue;
    }
    ++tw.lifts;
    MoveKind up = rapid ? MoveKind::rapid : MoveKind::feed, down = rapid ? MoveKind::rapid : MoveKind::plunge;
    bool aLow = A.z < Tl, bLow = B.z < Tl;
    if (aLow)
      tw.over(up, {A.x, A.y, T}, m.rate);
    else
      tw.connect(A, rapid);
    if (aLow && bLow) tw.over(up, {B.x, B.y, T}, m.rate);
    if (aLow != bLow) {
      double f = (T - A.z) / (B.z - A.z);
      Vec3 X{A.x + (B.x - A.x) * f, A.y + (B.y - A.y) * f, T};
      if (aLow) {
        tw.over(up, X, m.rate);
        if (dist3(tw.W, B) > 1e-9) tw.cutTo(m, B);
      } else {
        tw.cutTo(m, X);
        tw.over(up, {B.x, B.y, T}, m.rate);
      }
    }
    // Where the next stretch is a tab the move is still below, the tool goes straight on to that
    // tab's top: going down to B first would cut into the tab it is leaving (B lies inside its
    // grown footprint when the two overlap).
    bool nextLifts = si + 1 < spans.size() && B.z < spans[si + 1].top - 1e-6;
    if (bLow && s.t1 < 0.999999999999 && !nextLifts) tw.write(down, B, m.rate);
  }
}

}  // namespace

Polyline tabFootprint(Vec2 p, Vec2 dir, double width, double inward, double length) {
  double l = mirsel::length(dir);
  Vec2 u = l > 1e-9 ? dir / l : Vec2{0, 0};
  Vec2 s = perp(u) * (width / 2);
  Vec2 m = p - u * inward, e = p + u * length;
  Polyline ring{m - s, e - s, e + s, m + s};
  if (polygonArea(ring) < 0) std::reverse(ring.begin(), ring.end());
  return ring;
}

double zoneTopAt(const std::vector<TabRing>& rings, Vec2 p) {
  double best = -kInfModeltabs;
  for (const TabRing& r : rings)
    if (r.top > best && insidePolygon(r.ring, p.x, p.y)) best = r.top;
  return best;
}

std::vector<ZoneSpan> zoneSpans(const std::vector<TabRing>& rings, const Bounds& bounds, Vec2 a, Vec2 b) {
  if (std::max(a.x, b.x) < bounds.minX || std::min(a.x, b.x) > bounds.maxX || std::max(a.y, b.y) < bounds.minY ||
      std::min(a.y, b.y) > bounds.maxY)
    return {{0, 1, -kInfModeltabs}};
  if (lengthSq(b - a) < 1e-18) return {{0, 1, zoneTopAt(rings, a)}};
  std::vector<double> ts{0, 1};
  for (const TabRing& r : rings)
    for (size_t i = 0; i < r.ring.size(); ++i) {
      SegmentCrossing c = segmentIntersection(a, b, r.ring[i], r.ring[(i + 1) % r.ring.size()]);
      if (c.found) ts.push_back(c.t);
    }
  std::sort(ts.begin(), ts.end());
  std::vector<ZoneSpan> spans;
  for (size_t i = 0; i + 1 < ts.size(); ++i) {
    double t = ts[i], t2 = ts[i + 1];
    if (!(t2 - t >= 1e-12)) continue;
    double top = zoneTopAt(rings, lerp(a, b, (t + t2) / 2));
    if (!spans.empty() && spans.back().top == top)
      spans.back().t1 = t2;
    else
      spans.push_back({t, t2, top});
  }
  if (spans.empty()) spans.push_back({0, 1, zoneTopAt(rings, lerp(a, b, 0.5))});
  return spans;
}

void keepModelTabs(ToolpathData& tp, const std::vector<ModelTabZone>& zones) {
  if (zones.empty() || tp.moves.empty() || !tp.tool) return;
  TabWork w = growZones(zones, toolRadius(*tp.tool));
  double L0 = w.maxTop - 1e-6;

  std::vector<FlatMove> pieces = flattenMoves(tp, 0.01);
  std::vector<uint8_t> splitArc(tp.moves.size(), 0), endCut(zones.size(), 0);
  flagPieces(tp, w, pieces, L0, splitArc, endCut);
  int32_t endsCut = 0;
  for (uint8_t f : endCut) endsCut += f;

  TabWriter tw;
  Vec3 home{tp.homeX, tp.homeY, tp.homeZ}, C = home;
  tw.W = home;
  for (const Move& m : workingMoves(tp, pieces, splitArc)) {
    bool arc = m.kind == MoveKind::arcCw || m.kind == MoveKind::arcCcw;
    std::vector<ZoneSpan> spans;
    if (!arc && std::min(C.z, m.z) < L0) spans = zoneSpans(w.keepOut, w.keepBounds, {C.x, C.y}, {m.x, m.y});
    if (spans.empty() || (spans.size() == 1 && spans[0].top == -kInfModeltabs)) {
      tw.connect(C, m.kind == MoveKind::rapid);
      tw.put(m);
    } else {
      passSpans(tw, m, C, spans);
    }
    C = moveEnd(m);
  }
  // The tool goes back to where the toolpath ended, unless that point lies inside a tab below its
  // top: going down there would cut the tab the step keeps.
  if (dist3(tw.W, C) > 1e-9 && !(zoneTopAt(w.keepOut, {C.x, C.y}) - 1e-6 > C.z))
    tw.write(tw.W.z > C.z && nearXY(tw.W, C) ? MoveKind::plunge : MoveKind::feed, C, tw.lastRate);

  tp.tabOverruns = endsCut;
  if (tw.lifts > 0) tp.moves = std::move(tw.out);
}

}  // namespace mirsel
