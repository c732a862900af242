// The Profile operation against shapely's offsets of the same shapes (data/profile_buffers.txt,
// made by data/gen_profile_buffers.py): every cut lies at the tool radius from its source, every
// pass covers the whole offset at its depth, tabs, ramps and leads keep their shapes and places.
#include "toolpaths/profile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "geometry/path.h"
#include "geometry/polyline.h"
#include "toolpaths/buildutil.h"

namespace mirsel {
namespace {

constexpr double kEps = 0.03;  // offsets within 0.01, arcs fitted within 0.011, shapely's within 0.001

struct Offset {
  double distance = 0;
  Polygons rings;   // closed
  Polygons curves;  // open
};

struct Source {
  std::vector<Path> paths;
  std::vector<Offset> offsets;
};

std::vector<double> numbers(std::istringstream& in) {
  std::vector<double> v;
  double x;
  while (in >> x) v.push_back(x);
  return v;
}

Polyline points(const std::vector<double>& v) {
  Polyline p;
  for (size_t i = 0; i + 1 < v.size(); i += 2) p.push_back({v[i], v[i + 1]});
  return p;
}

const std::map<std::string, Source>& sources() {
  static const std::map<std::string, Source> all = [] {
    std::map<std::string, Source> m;
    std::ifstream f(std::string(MIRSEL_TEST_DATA) + "/profile_buffers.txt");
    EXPECT_TRUE(f.good());
    std::string line;
    Source* cur = nullptr;
    while (std::getline(f, line)) {
      std::istringstream in(line);
      std::string word;
      in >> word;
      if (word == "source") {
        std::string name;
        in >> name;
        cur = &m[name];
        continue;
      }
      if (!cur || word == "end") continue;
      std::vector<double> v = numbers(in);
      if (word == "rect") cur->paths.push_back(rectPath(v[0], v[1], v[2], v[3]));
      if (word == "circle") cur->paths.push_back(circlePath(v[0], v[1], v[2]));
      if (word == "poly") cur->paths.push_back(pathFromPoints(points(v), true));
      if (word == "line") cur->paths.push_back(pathFromPoints(points(v), false));
      if (word == "offset") cur->offsets.push_back({v[0], {}, {}});
      if (word == "ring") cur->offsets.back().rings.push_back(points(v));
      if (word == "curve") cur->offsets.back().curves.push_back(points(v));
    }
    return m;
  }();
  return all;
}

const Offset& offsetOf(const std::string& source, double d) {
  for (const Offset& o : sources().at(source).offsets)
    if (std::fabs(o.distance - d) < 1e-9) return o;
  ADD_FAILURE() << "no offset " << d << " of " << source;
  static Offset none;
  return none;
}

struct Seg {
  Vec3 a, b;
  MoveKind kind;
  int pass = -1;  // index into the pass depths, -1 before the first pass is reached
};

// The cutting moves as straight 3D segments, each labelled with the pass it belongs to: the last
// pass depth reached in the order of the moves.
std::vector<Seg> cuttingSegments(const ToolpathData& tp, const std::vector<double>& depths) {
  std::vector<Seg> out;
  Vec3 cur{tp.homeX, tp.homeY, tp.homeZ};
  int pass = -1;
  for (const FlatMove& m : flattenMoves(tp, 0.001)) {
    Vec3 end{m.x, m.y, m.z};
    // A rapid ends the contour's passes; within them the passes only go deeper (a tab top level
    // with a shallower pass does not start that pass again).
    if (m.kind == MoveKind::rapid) pass = -1;
    for (size_t k = 0; k < depths.size(); ++k)
      if (std::fabs(end.z + depths[k]) < 1e-9 && static_cast<int>(k) > pass) pass = static_cast<int>(k);
    if (m.kind != MoveKind::rapid) out.push_back({cur, end, m.kind, pass});
    cur = end;
  }
  return out;
}

double distToLines(Vec2 p, const Polygons& lines, bool closed) {
  double best = INFINITY;
  for (const Polyline& l : lines) {
    size_t n = l.size(), segs = closed ? n : n - 1;
    for (size_t i = 0; i < segs && n > 1; ++i) best = std::min(best, distToSegment(l[i], l[(i + 1) % n], p));
  }
  return best;
}

double distToOffset(Vec2 p, const Offset& o) {
  return std::min(distToLines(p, o.rings, true), distToLines(p, o.curves, false));
}

Vec2 xy(Vec3 v) {
  return {v.x, v.y};
}

// Points along a segment's XY every 0.1 or closer.
std::vector<Vec2> samples(Vec2 a, Vec2 b) {
  int n = std::max(1, static_cast<int>(std::ceil(dist(a, b) / 0.1)));
  std::vector<Vec2> out;
  for (int i = 0; i <= n; ++i) out.push_back(lerp(a, b, static_cast<double>(i) / n));
  return out;
}

// The farthest any cutting point lies from the nearest of the offsets.
double fidelity(const std::vector<Seg>& segs, const std::vector<const Offset*>& offsets) {
  double worst = 0;
  for (const Seg& s : segs)
    for (Vec2 p : samples(xy(s.a), xy(s.b))) {
      double d = INFINITY;
      for (const Offset* o : offsets) d = std::min(d, distToOffset(p, *o));
      worst = std::max(worst, d);
    }
  return worst;
}

// The farthest a point of the offset lies from the segments of one pass.
double coverage(const std::vector<Seg>& segs, int pass, const Offset& o) {
  Polygons cut;
  for (const Seg& s : segs)
    if (s.pass == pass) cut.push_back({xy(s.a), xy(s.b)});
  double worst = 0;
  auto check = [&](const Polygons& lines, bool closed) {
    for (const Polyline& l : lines) {
      size_t n = l.size(), m = closed ? n : n - 1;
      for (size_t i = 0; i < m; ++i)
        for (Vec2 p : samples(l[i], l[(i + 1) % n])) worst = std::max(worst, distToLines(p, cut, false));
    }
  };
  check(o.rings, true);
  check(o.curves, false);
  return worst;
}

// The depths at which level cuts run (tab tops left out).
std::vector<double> levelDepths(const std::vector<Seg>& segs, double tabTop) {
  std::vector<double> out;
  for (const Seg& s : segs) {
    if (std::fabs(s.a.z - s.b.z) > 1e-12 || dist(xy(s.a), xy(s.b)) < 1e-9) continue;
    if (std::fabs(s.a.z - tabTop) < 1e-9) continue;
    double d = -s.a.z;
    bool seen = false;
    for (double e : out) seen = seen || std::fabs(e - d) < 1e-9;
    if (!seen) out.push_back(d);
  }
  std::sort(out.begin(), out.end());
  return out;
}

Tool endMill6() {
  Tool t = newTool("End Mill 6mm", ToolKind::endMill, 6);
  t->passDepth = 3;
  return t;
}

OpSetup setup() {
  OpSetup s;
  s.safeZ = 5;
  s.homeZ = 20;
  s.materialBottom = -18;
  s.tolerance = 0.01;
  return s;
}

ProfileParams params(CutSide side) {
  ProfileParams p = initProfileParams();
  p.side = side;
  p.cutDepth = 6;
  p.passDepth = 2;
  return p;
}

struct GeometryCase {
  const char* what;
  const char* source;
  CutSide side;
  std::function<void(ProfileParams&)> tweak;
  double offset;       // the offset every pass covers
  double finalOffset;  // also covered by the last pass (a finishing pass), NaN for none
};

TEST(ProfileOp, EveryPassFollowsTheOffsetAtItsDepth) {
  auto none = [](ProfileParams&) {};
  const double noFinal = std::nan("");
  const GeometryCase cases[] = {
      {"square outside", "square", CutSide::outside, none, 3, noFinal},
      {"square inside", "square", CutSide::inside, none, -3, noFinal},
      {"square on the line", "square", CutSide::onLine, none, 0, noFinal},
      {"square conventional, reversed", "square", CutSide::outside,
       [](ProfileParams& p) {
         p.direction = CutDirection::conventional;
         p.reverse = true;
       },
       3, noFinal},
      {"circle outside", "circle", CutSide::outside, none, 3, noFinal},
      {"circle inside", "circle", CutSide::inside, none, -3, noFinal},
      {"circle on the line", "circle", CutSide::onLine, none, 0, noFinal},
      {"open L, right", "L-line", CutSide::outside, none, 3, noFinal},
      {"open L, left", "L-line", CutSide::inside, none, -3, noFinal},
      {"open L, on the line", "L-line", CutSide::onLine, none, 0, noFinal},
      {"hole in an outline, outside", "nested", CutSide::outside, none, 3, noFinal},
      {"hole in an outline, inside", "nested", CutSide::inside, none, -3, noFinal},
      {"L with a tight inside corner, outside", "L-poly", CutSide::outside, none, 3, noFinal},
      {"L with a tight inside corner, inside", "L-poly", CutSide::inside, none, -3, noFinal},
      {"flat tabs", "square", CutSide::outside,
       [](ProfileParams& p) {
         p.tabs.enabled = true;
         p.tabs.ramped = false;
         p.tabs.height = 1.5;
       },
       3, noFinal},
      {"ramped tabs", "square", CutSide::outside,
       [](ProfileParams& p) {
         p.tabs.enabled = true;
         p.tabs.height = 1.5;
       },
       3, noFinal},
      {"linear ramp", "square", CutSide::outside,
       [](ProfileParams& p) {
         p.ramp.kind = RampKind::rkLinear;
         p.ramp.distance = 30;
       },
       3, noFinal},
      {"zigzag ramp", "circle", CutSide::inside,
       [](ProfileParams& p) {
         p.ramp.kind = RampKind::rkZigzag;
         p.ramp.distance = 20;
       },
       -3, noFinal},
      {"zigzag ramp on an open L", "L-line", CutSide::outside,
       [](ProfileParams& p) {
         p.ramp.kind = RampKind::rkLinear;
         p.ramp.distance = 10;
       },
       3, noFinal},
      {"counted passes with a last pass", "circle", CutSide::outside,
       [](ProfileParams& p) {
         p.passes.mode = PassMode::count;
         p.passes.count = 3;
         p.passes.lastPass = 0.5;
       },
       3, noFinal},
      {"finishing pass", "square", CutSide::outside,
       [](ProfileParams& p) {
         p.finish.enabled = true;
         p.finish.allowance = 0.25;
       },
       3.25, 3},
  };
  for (const GeometryCase& c : cases) {
    SCOPED_TRACE(c.what);
    ProfileParams p = params(c.side);
    c.tweak(p);
    const Source& src = sources().at(c.source);
    Toolpath tp = profileOp(src.paths, {}, endMill6(), p, setup(), "Profile 1");
    ASSERT_FALSE(tp->moves.empty());
    EXPECT_EQ(tp->opKind, "Profile");
    EXPECT_GT(tp->time, 0);
    const std::vector<double> depths = passDepths(p.startDepth, p.cutDepth, p.passDepth, p.passes);
    const double tabTop = p.tabs.enabled ? -p.cutDepth + p.tabs.height : std::nan("");
    std::vector<Seg> segs = cuttingSegments(*tp, depths);

    std::vector<const Offset*> offsets = {&offsetOf(c.source, c.offset)};
    if (!std::isnan(c.finalOffset)) offsets.push_back(&offsetOf(c.source, c.finalOffset));
    EXPECT_LT(fidelity(segs, offsets), kEps);
    for (size_t k = 0; k < depths.size(); ++k)
      EXPECT_LT(coverage(segs, static_cast<int>(k), *offsets[0]), kEps) << "pass " << k;
    if (offsets.size() > 1) {
      EXPECT_LT(coverage(segs, static_cast<int>(depths.size() - 1), *offsets[1]), kEps);
    }

    EXPECT_EQ(levelDepths(segs, tabTop), depths);
    for (const Seg& s : segs) {
      EXPECT_GE(std::min(s.a.z, s.b.z), -p.cutDepth - 1e-9);
      if (s.kind != MoveKind::plunge) {
        EXPECT_LE(std::max(s.a.z, s.b.z), 0.5 + 1e-9);
      }
    }
    // Between contours the tool travels at the safe height.
    Vec3 cur{tp->homeX, tp->homeY, tp->homeZ};
    for (const Move& m : tp->moves) {
      if (m.kind == MoveKind::rapid && (m.x != cur.x || m.y != cur.y)) {
        EXPECT_GE(std::min(cur.z, m.z), 5 - 1e-9);
      }
      cur = {m.x, m.y, m.z};
    }
    EXPECT_EQ(tp->tabsDropped, 0);
    EXPECT_EQ(tp->leadsDropped, 0);
  }
}

// Runs of moves at the tab top, each with its XY length.
struct TabRun {
  double length = 0;
  double middle = 0;  // XY distance the cutting moves have travelled at the run's middle
};

std::vector<TabRun> tabTopRuns(const std::vector<Seg>& segs, double tabTop) {
  std::vector<TabRun> runs;
  bool in = false;
  double travelled = 0;
  for (const Seg& s : segs) {
    bool top = std::fabs(s.a.z - tabTop) < 1e-9 && std::fabs(s.b.z - tabTop) < 1e-9;
    double len = dist(xy(s.a), xy(s.b));
    if (top) {
      if (!in) runs.push_back({0, travelled});
      runs.back().length += len;
    }
    travelled += len;
    in = top;
  }
  for (TabRun& r : runs) r.middle += r.length / 2;
  return runs;
}

TEST(ProfileOp, TabsSitAtTheirHeightWithTheirLength) {
  const Source& src = sources().at("square");
  for (bool ramped : {false, true}) {
    SCOPED_TRACE(ramped ? "ramped" : "flat");
    ProfileParams p = params(CutSide::outside);
    p.tabs.enabled = true;
    p.tabs.ramped = ramped;
    p.tabs.count = 3;
    p.tabs.length = 8;
    p.tabs.height = 3;  // the tab top is at -3: only the passes at -4 and -6 go round the tabs
    Toolpath tp = profileOp(src.paths, {}, endMill6(), p, setup(), "Profile");
    std::vector<Seg> segs = cuttingSegments(*tp, {2, 4, 6});
    std::vector<TabRun> runs = tabTopRuns(segs, -3);
    ASSERT_EQ(runs.size(), 6u);  // three tabs on each of two passes
    // Flat tabs are their length long at the top; ramped ones are flat for the tool's diameter.
    for (const TabRun& r : runs) EXPECT_NEAR(r.length, ramped ? 6 : 8, 1e-6);
    // Spread evenly: a third of the contour apart, from one pass into the next.
    const double L = polylineLength(offsetOf("square", 3).rings[0], true);
    for (size_t i = 1; i < runs.size(); ++i) EXPECT_NEAR(runs[i].middle - runs[i - 1].middle, L / 3, 0.05);
    for (const Seg& s : segs) {
      if (s.kind != MoveKind::plunge) {
        EXPECT_LE(std::max(s.a.z, s.b.z), -2 + 1e-9);
      }
    }
    if (!ramped) {
      // Flat tabs rise straight up and come straight down.
      int vertical = 0;
      for (const Seg& s : segs)
        if (dist(xy(s.a), xy(s.b)) < 1e-9 && std::fabs(s.a.z - s.b.z) > 0.5 && s.kind == MoveKind::feed) ++vertical;
      EXPECT_EQ(vertical, 12);  // both ends of three tabs on two passes
    } else {
      // Ramped flanks climb the tab height over half the tab length.
      for (const Seg& s : segs) {
        double dz = std::fabs(s.a.z - s.b.z), dxy = dist(xy(s.a), xy(s.b));
        if (dz > 1e-9 && dxy > 1e-9 && s.pass >= 0) {
          EXPECT_NEAR(dz / dxy, 3.0 / 4, 1e-6);
        }
      }
    }
  }
  // A contour too short for its tabs is cut without them and counted.
  ProfileParams p = params(CutSide::outside);
  p.tabs.enabled = true;
  p.tabs.count = 20;
  Toolpath tp = profileOp(src.paths, {}, endMill6(), p, setup(), "Profile");
  EXPECT_EQ(tp->tabsDropped, 1);
  for (const Seg& s : cuttingSegments(*tp, {2, 4, 6})) EXPECT_LE(s.b.z, s.a.z + 1e-12);  // nothing lifts
}

// Each descent of a ramped toolpath: its XY length, where it starts and ends, and how far the tool
// had travelled in XY when it started.
struct Descent {
  double length = 0;
  Vec2 start, end;
  double travelled = 0;
};

std::vector<Descent> descents(const std::vector<Seg>& segs) {
  std::vector<Descent> out;
  bool down = false;
  double travelled = 0;
  for (const Seg& s : segs) {
    bool d = s.b.z < s.a.z - 1e-12;
    if (d && !down) out.push_back({0, xy(s.a), xy(s.a), travelled});
    if (d) {
      out.back().length += dist(xy(s.a), xy(s.b));
      out.back().end = xy(s.b);
    }
    travelled += dist(xy(s.a), xy(s.b));
    down = d;
  }
  return out;
}

TEST(ProfileOp, RampsDescendAlongTheContour) {
  const Source& src = sources().at("square");
  const double L = polylineLength(offsetOf("square", 3).rings[0], true);
  ProfileParams p = params(CutSide::outside);
  p.ramp.kind = RampKind::rkLinear;
  p.ramp.distance = 30;
  Toolpath tp = profileOp(src.paths, {}, endMill6(), p, setup(), "Profile");
  for (const Move& m : tp->moves) EXPECT_NE(m.kind, MoveKind::plunge);
  // Each pass descends over the ramp distance and then goes once round; the next pass ramps on
  // from there, so the passes start 30 apart along the contour.
  std::vector<Descent> ds = descents(cuttingSegments(*tp, {2, 4, 6}));
  ASSERT_EQ(ds.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_NEAR(ds[i].length, 30, 1e-6);
    if (i > 0) {
      EXPECT_NEAR(ds[i].travelled - ds[i - 1].travelled, 30 + L, 0.05);
    }
  }
  // A ramp longer than the contour is cut as one turn.
  p.ramp.distance = 1000;
  ds = descents(cuttingSegments(*profileOp(src.paths, {}, endMill6(), p, setup(), "Profile"), {2, 4, 6}));
  ASSERT_EQ(ds.size(), 3u);
  for (const Descent& d : ds) EXPECT_NEAR(d.length, L, 0.05);

  // Zigzag: out over the ramp distance and back, down all the way, ending where it started.
  p.ramp.kind = RampKind::rkZigzag;
  p.ramp.distance = 10;
  ds = descents(cuttingSegments(*profileOp(src.paths, {}, endMill6(), p, setup(), "Profile"), {2, 4, 6}));
  ASSERT_EQ(ds.size(), 3u);
  for (const Descent& d : ds) {
    EXPECT_NEAR(d.length, 20, 1e-6);
    EXPECT_NEAR(dist(d.start, d.end), 0, 1e-9);
  }

  // Any ramp on an open contour is a zigzag at its start, each pass coming back to it at safe Z.
  p.ramp.kind = RampKind::rkLinear;
  Toolpath open = profileOp(sources().at("L-line").paths, {}, endMill6(), p, setup(), "Profile");
  ds = descents(cuttingSegments(*open, {2, 4, 6}));
  ASSERT_EQ(ds.size(), 3u);
  for (const Descent& d : ds) {
    EXPECT_NEAR(d.length, 20, 1e-6);
    // Climb on the right of the L runs back along it, from the end of its offset.
    EXPECT_NEAR(d.start.x, 33, 1e-6);
    EXPECT_NEAR(d.start.y, 20, 1e-6);
  }
}

// The outlines of the sources, finely flattened.
Polygons outlines(const Source& src) {
  Polygons out;
  for (const Path& path : src.paths) out.push_back(flattenPath(path, 0.001));
  return out;
}

// Whether the tool centre at p is on the free side: outside the even-odd region of the sources for
// an outside cut, inside it for an inside one.
bool onFreeSide(Vec2 p, const Polygons& edges, CutSide side) {
  int inside = 0;
  for (const Polyline& ring : edges) inside += insidePolygon(ring, p.x, p.y) ? 1 : 0;
  bool inRegion = inside % 2 == 1;
  return side == CutSide::inside ? inRegion : !inRegion;
}

// The least distance from the cut's tool centres to the part's edge, over every cutting move.
double clearance(const std::vector<Seg>& segs, const Polygons& edges) {
  double least = INFINITY;
  for (const Seg& s : segs)
    for (Vec2 p : samples(xy(s.a), xy(s.b))) least = std::min(least, distToLines(p, edges, true));
  return least;
}

struct LeadCase {
  const char* what;
  const char* source;
  CutSide side;
  LeadKind kind;
  double length;
  int dropped;
};

TEST(ProfileOp, LeadsStayOnTheFreeSide) {
  const LeadCase cases[] = {
      {"straight, square outside", "square", CutSide::outside, LeadKind::straight, 3, 0},
      {"arc, square outside", "square", CutSide::outside, LeadKind::arc, 3, 0},
      {"arc, square inside", "square", CutSide::inside, LeadKind::arc, 3, 0},
      {"arc, circle inside", "circle", CutSide::inside, LeadKind::arc, 5, 0},
      {"arc at a tight inside corner", "L-poly", CutSide::outside, LeadKind::arc, 3, 0},
      {"straight at a tight inside corner", "L-poly", CutSide::outside, LeadKind::straight, 3, 0},
      {"arc, L inside", "L-poly", CutSide::inside, LeadKind::arc, 3, 0},
      {"arc, hole in an outline", "nested", CutSide::outside, LeadKind::arc, 3, 0},
      {"an arc too large for anywhere", "square", CutSide::inside, LeadKind::arc, 100, 1},
  };
  for (const LeadCase& c : cases) {
    SCOPED_TRACE(c.what);
    ProfileParams p = params(c.side);
    p.lead.kind = c.kind;
    p.lead.length = c.length;
    const Source& src = sources().at(c.source);
    Toolpath tp = profileOp(src.paths, {}, endMill6(), p, setup(), "Profile");
    EXPECT_EQ(tp->leadsDropped, c.dropped);
    std::vector<Seg> segs = cuttingSegments(*tp, {2, 4, 6});
    const Polygons edges = outlines(src);
    for (const Seg& s : segs)
      for (Vec2 q : samples(xy(s.a), xy(s.b))) {
        ASSERT_TRUE(onFreeSide(q, edges, c.side)) << q.x << " " << q.y;
      }
    // The tool's edge never comes into the part: the centre keeps the radius from its edge.
    EXPECT_GT(clearance(segs, edges), 3 - kEps);
    // Each pass plunges at the start of the lead in and rises at the end of the lead out.
    int plunges = 0;
    for (const Move& m : tp->moves) plunges += m.kind == MoveKind::plunge;
    int contours = 0;
    for (const Offset& o : sources().at(c.source).offsets)
      if (o.distance == (c.side == CutSide::inside ? -3 : 3)) contours = static_cast<int>(o.rings.size());
    EXPECT_EQ(plunges, 3 * contours);
  }
}

TEST(ProfileOp, HandPlacedLeadStartsAndOverlaps) {
  // Inside the 40 x 30 rectangle (id 7), climb: the cut runs the rectangle's own way round. The
  // lead in is placed a tenth of the way along it and the lead out a fifth.
  ProfileParams p = params(CutSide::inside);
  p.cutDepth = 2;
  p.lead.kind = LeadKind::arc;
  p.lead.length = 3;
  p.lead.positions = {{3, 0.9, 0.95}, {7, 0.1, 0.2}};
  Toolpath tp = profileOp(sources().at("square").paths, {7}, endMill6(), p, setup(), "Profile");
  EXPECT_EQ(tp->leadsDropped, 0);
  std::vector<Move> m = linearMoves(*tp, 0.001);
  ASSERT_GE(m.size(), 16u);
  // Plunge a quarter turn before (14, 3); after the whole turn on to (28, 3), then the lead out.
  EXPECT_EQ(m[1].kind, MoveKind::plunge);
  EXPECT_NEAR(m[1].x, 11, 1e-6);
  EXPECT_NEAR(m[1].y, 6, 1e-6);
  const Move& e = m[m.size() - 14];
  EXPECT_NEAR(e.x, 28, 1e-6);
  EXPECT_NEAR(e.y, 3, 1e-6);
  const Move& out = m[m.size() - 2];
  EXPECT_NEAR(out.x, 31, 1e-6);
  EXPECT_NEAR(out.y, 6, 1e-6);
  EXPECT_EQ(m.back().kind, MoveKind::rapid);
  double cut = 0;
  for (size_t i = 2; i + 1 < m.size(); ++i) cut += std::hypot(m[i].x - m[i - 1].x, m[i].y - m[i - 1].y);
  const double arc = 3 * M_PI / 2;
  EXPECT_NEAR(cut - 2 * arc, 2 * (34 + 24) + 14, 0.01);
}

TEST(ProfileOp, HoleIsCutBeforeItsOutlineWithPartsFirst) {
  const Source& src = sources().at("nested");
  for (bool partsFirst : {true, false}) {
    SCOPED_TRACE(partsFirst ? "parts first" : "nearest first");
    OpSetup s = setup();
    s.pathOpt.partsFirst = partsFirst;
    Toolpath tp = profileOp(src.paths, {}, endMill6(), params(CutSide::outside), s, "Profile");
    // The first plunge: inside the hole with parts first, at the outline (nearer home) without.
    const Move* first = nullptr;
    for (const Move& m : tp->moves)
      if (m.kind == MoveKind::plunge) {
        first = &m;
        break;
      }
    ASSERT_NE(first, nullptr);
    bool inHole = first->x > 20 && first->x < 40 && first->y > 10 && first->y < 30;
    EXPECT_EQ(inHole, partsFirst);
  }
}

TEST(ProfileOp, DirectionFollowsSideAndMilling) {
  // Climb outside runs clockwise round the outline; conventional, or climb inside, counter-clockwise.
  // On the line, climb keeps the outline's own counter-clockwise way.
  struct Case {
    CutSide side;
    CutDirection dir;
    bool reverse;
    bool clockwise;
  } cases[] = {
      {CutSide::outside, CutDirection::climb, false, true},       {CutSide::outside, CutDirection::conventional, false, false},
      {CutSide::inside, CutDirection::climb, false, false},       {CutSide::inside, CutDirection::conventional, false, true},
      {CutSide::outside, CutDirection::climb, true, false},       {CutSide::onLine, CutDirection::climb, false, false},
      {CutSide::onLine, CutDirection::conventional, false, true},
  };
  const Source& src = sources().at("square");
  for (const Case& c : cases) {
    ProfileParams p = params(c.side);
    p.direction = c.dir;
    p.reverse = c.reverse;
    p.passDepth = 0;
    p.cutDepth = 1;
    Toolpath tp = profileOp(src.paths, {}, endMill6(), p, setup(), "Profile");
    Polyline pts;
    for (const Move& m : linearMoves(*tp, 0.01))
      if (m.kind != MoveKind::rapid && m.kind != MoveKind::plunge) pts.push_back({m.x, m.y});
    EXPECT_EQ(!isCcw(pts), c.clockwise) << int(c.side) << " " << int(c.dir) << " " << c.reverse;
  }
}

TEST(ProfileOp, FinishingRun) {
  const Source& src = sources().at("square");
  ProfileParams p = params(CutSide::outside);
  p.finish.enabled = true;
  p.finish.allowance = 0.25;
  p.finish.reverse = true;
  Toolpath tp = profileOp(src.paths, {}, endMill6(), p, setup(), "Profile");
  Toolpath rough = profileCore(
      src.paths, {}, endMill6(),
      [&] {
        ProfileParams r = p;
        r.allowance = 0.25;
        return r;
      }(),
      setup(), "Profile");
  // The roughing run, a rapid straight up to safe Z, then one pass at full depth the other way.
  ASSERT_GT(tp->moves.size(), rough->moves.size() + 2);
  for (size_t i = 0; i < rough->moves.size(); ++i) EXPECT_EQ(tp->moves[i].x, rough->moves[i].x);
  std::vector<Move> rest(tp->moves.begin() + static_cast<long>(rough->moves.size()), tp->moves.end());
  EXPECT_EQ(rest[0].kind, MoveKind::rapid);
  EXPECT_EQ(rest[0].z, 5);
  EXPECT_EQ(rest[0].x, rough->moves.back().x);
  int plunges = 0;
  Polyline pts;
  for (const Move& m : rest) {
    plunges += m.kind == MoveKind::plunge;
    if (m.kind == MoveKind::plunge) {
      EXPECT_EQ(m.z, -6);
    }
    if (m.kind == MoveKind::feed) pts.push_back({m.x, m.y});
  }
  EXPECT_EQ(plunges, 1);
  EXPECT_TRUE(isCcw(pts));  // climb outside runs clockwise; the finishing run is reversed
  EXPECT_NEAR(tp->time, movesTime(*tp, 3000), 1e-9);

  // On the line, or with no allowance to speak of, there is no finishing run.
  for (auto tweak :
       {+[](ProfileParams& q) { q.side = CutSide::onLine; }, +[](ProfileParams& q) { q.finish.allowance = 1e-9; }}) {
    ProfileParams q = p;
    tweak(q);
    ProfileParams plain = q;
    plain.finish.enabled = false;
    EXPECT_EQ(profileOp(src.paths, {}, endMill6(), q, setup(), "P")->moves.size(),
              profileOp(src.paths, {}, endMill6(), plain, setup(), "P")->moves.size());
  }
}

TEST(ProfileOp, NothingToCut) {
  Path dot = newPath(false);
  moveTo(dot, 1, 1);
  Toolpath tp = profileOp({dot, newPath(true)}, {}, endMill6(), params(CutSide::outside), setup(), "Profile");
  EXPECT_TRUE(tp->moves.empty());
  EXPECT_EQ(tp->time, 0);
  EXPECT_EQ(tp->tabsDropped, 0);
  EXPECT_EQ(tp->leadsDropped, 0);
  // A closed vector of two vertices is cut as an open one.
  Path two = pathFromPoints({{0, 0}, {10, 0}}, true);
  tp = profileOp({two}, {}, endMill6(), params(CutSide::onLine), setup(), "Profile");
  ASSERT_FALSE(tp->moves.empty());
  for (const Move& m : tp->moves) EXPECT_GE(m.x, -1e-9);
  // On the line, closed vectors are merged by the even-odd union and no lead is tested or dropped.
  ProfileParams p = params(CutSide::onLine);
  p.lead.kind = LeadKind::arc;
  p.lead.length = 100;
  tp = profileOp(sources().at("square").paths, {}, endMill6(), p, setup(), "Profile");
  EXPECT_EQ(tp->leadsDropped, 0);
}

}  // namespace
}  // namespace mirsel
