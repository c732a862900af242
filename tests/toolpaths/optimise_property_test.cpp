// The optimiser on generated toolpaths (profiles of 3 to 30 shapes cut level by level, the Profile
// operation's own output with leads and ramps, pockets of raster lines with lifts): what is cut
// stays the same, no rapid passes through material still standing when it runs, the time never
// grows, and equal input gives identical moves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <sstream>
#include <string>

#include "geometry/path.h"
#include "geometry/polyline.h"
#include "optimise_fixtures.h"
#include "toolpaths/optimise.h"
#include "toolpaths/profile.h"
#include "tools/cutter.h"

namespace mirsel {
namespace {

using namespace mirsel::camtest;

constexpr double kInf = std::numeric_limits<double>::infinity();

// Uniform in [a, b) from the generator's raw bits, the same on every standard library.
double uni(std::mt19937& g, double a, double b) {
  return a + (b - a) * (g() / 4294967296.0);
}
int pick(std::mt19937& g, int lo, int hi) {
  return lo + static_cast<int>(g() % static_cast<uint32_t>(hi - lo + 1));
}

// A height field of the lowest tool-tip height over each cell point, 0.3 mm apart.
struct HeightMap {
  Vec2 origin;
  double cell = 0.3;
  int cols = 0, rows = 0;
  std::vector<double> h;
};

HeightMap blankMap(const std::vector<const ToolpathData*>& tps, double R, double top) {
  Bounds b;
  for (const ToolpathData* tp : tps) {
    extend(b, {tp->homeX, tp->homeY});
    for (const Move& m : tp->moves) extend(b, {m.x, m.y});
  }
  HeightMap m;
  m.origin = {b.minX - R - 1, b.minY - R - 1};
  m.cols = static_cast<int>((b.maxX - b.minX + 2 * R + 2) / m.cell) + 1;
  m.rows = static_cast<int>((b.maxY - b.minY + 2 * R + 2) / m.cell) + 1;
  m.h.assign(static_cast<size_t>(m.cols) * m.rows, top);
  return m;
}

// The lowest height at which the tool disc of radius R, moving from a to b, stands over q; +inf
// when it never does.
double lowestOver(Vec3 a, Vec3 b, Vec2 q, double R) {
  double dx = b.x - a.x, dy = b.y - a.y, ax = a.x - q.x, ay = a.y - q.y;
  double A = dx * dx + dy * dy, B = 2 * (dx * ax + dy * ay), C = ax * ax + ay * ay - R * R;
  double t0 = 0, t1 = 1;
  if (A < 1e-18) {
    if (C > 0) return kInf;
  } else {
    double disc = B * B - 4 * A * C;
    if (disc < 0) return kInf;
    double s = std::sqrt(disc);
    t0 = std::max(0.0, (-B - s) / (2 * A));
    t1 = std::min(1.0, (-B + s) / (2 * A));
    if (t0 > t1) return kInf;
  }
  return std::min(a.z + t0 * (b.z - a.z), a.z + t1 * (b.z - a.z));
}

// Calls f(cell index, lowest height) for every cell the disc sweep from a to b covers.
template <typename F>
void sweep(const HeightMap& m, Vec3 a, Vec3 b, double R, F f) {
  int c0 = std::max(0, static_cast<int>(std::floor((std::min(a.x, b.x) - R - m.origin.x) / m.cell)));
  int c1 = std::min(m.cols - 1, static_cast<int>(std::ceil((std::max(a.x, b.x) + R - m.origin.x) / m.cell)));
  int r0 = std::max(0, static_cast<int>(std::floor((std::min(a.y, b.y) - R - m.origin.y) / m.cell)));
  int r1 = std::min(m.rows - 1, static_cast<int>(std::ceil((std::max(a.y, b.y) + R - m.origin.y) / m.cell)));
  for (int r = r0; r <= r1; ++r)
    for (int c = c0; c <= c1; ++c) {
      double z = lowestOver(a, b, {m.origin.x + c * m.cell, m.origin.y + r * m.cell}, R);
      if (z < kInf) f(static_cast<size_t>(r) * m.cols + c, z);
    }
}

// What the toolpath cuts: the lowest tip height over every cell, the material top where nothing
// goes below it.
void cutHeights(const ToolpathData& tp, double R, HeightMap& m) {
  Vec3 at{tp.homeX, tp.homeY, tp.homeZ};
  for (const FlatMove& f : flattenMoves(tp, 0.005)) {
    Vec3 end{f.x, f.y, f.z};
    if (std::min(at.z, end.z) < 0)
      sweep(m, at, end, R, [&](size_t i, double z) { m.h[i] = std::min(m.h[i], z); });
    at = end;
  }
}

// Cells where one map cuts deeper or shallower than every neighbour in the other.
std::string compareCuts(const HeightMap& a, const HeightMap& b) {
  int bad = 0;
  std::ostringstream first;
  for (int r = 0; r < a.rows; ++r)
    for (int c = 0; c < a.cols; ++c)
      for (int pass = 0; pass < 2; ++pass) {
        const HeightMap& x = pass ? b : a;
        const HeightMap& y = pass ? a : b;
        double v = x.h[static_cast<size_t>(r) * a.cols + c], lo = kInf, hi = -kInf;
        for (int dr = -1; dr <= 1; ++dr)
          for (int dc = -1; dc <= 1; ++dc) {
            int rr = r + dr, cc = c + dc;
            if (rr < 0 || rr >= a.rows || cc < 0 || cc >= a.cols) continue;
            double w = y.h[static_cast<size_t>(rr) * a.cols + cc];
            lo = std::min(lo, w);
            hi = std::max(hi, w);
          }
        if (v < lo - 1e-4 || v > hi + 1e-4) {
          if (bad++ == 0)
            first << (pass ? "before " : "after ") << v << " at (" << a.origin.x + c * a.cell << ", "
                  << a.origin.y + r * a.cell << ") against " << lo << ".." << hi;
        }
      }
  if (bad == 0) return "";
  return std::to_string(bad) + " cells differ; first: " + first.str();
}

// Runs the toolpath over the material in machine order and reports the first rapid that passes
// below material still standing.
std::string rapidThroughMaterial(const ToolpathData& tp, double R, HeightMap m) {
  Vec3 at{tp.homeX, tp.homeY, tp.homeZ};
  std::vector<FlatMove> flat = flattenMoves(tp, 0.005);
  for (const FlatMove& f : flat) {
    Vec3 end{f.x, f.y, f.z};
    if (f.kind == MoveKind::rapid) {
      double worst = 0;
      sweep(m, at, end, R - 0.05, [&](size_t i, double z) { worst = std::max(worst, m.h[i] - z); });
      if (worst > 1e-4) {
        std::ostringstream s;
        s << "rapid of move " << f.source << " to (" << f.x << ", " << f.y << ", " << f.z << ") passes "
          << worst << " mm below standing material";
        return s.str();
      }
    }
    sweep(m, at, end, R, [&](size_t i, double z) { m.h[i] = std::min(m.h[i], z); });
    at = end;
  }
  return "";
}

void checkOptimised(const Toolpath& given, const std::string& what) {
  const double R = toolRadius(*given->tool);
  auto optimised = [&](const PathOpt& opt) {
    Toolpath tp = emptyJob(6);
    copyToolpath(*tp, *given);
    optimiseToolpath(*tp, opt, 0);
    return tp;
  };
  const double before = movesTime(*given, 3000);
  Toolpath tp = optimised(defaultPathOpt());
  Toolpath again = optimised(defaultPathOpt());
  EXPECT_TRUE(sameMoves(tp->moves, again->moves)) << what << ": equal input, different moves";

  // Everything that shortens travel never adds time. Fitted arcs are the true curves whose chords
  // the feeds were, and so a hair longer: within 0.3 % for chords 0.022 mm off circles of 3 mm
  // radius and more, plus a little for tighter ones.
  PathOpt noArcs = defaultPathOpt();
  noArcs.fitArcs = false;
  const double straight = optimised(noArcs)->time;
  EXPECT_LE(straight, before + 1e-9) << what;  // merged runs are shorter but for rounding
  EXPECT_LE(tp->time, straight * 1.003 + 0.01) << what;

  HeightMap cutBefore = blankMap({given.get(), tp.get()}, R, 0);
  HeightMap cutAfter = cutBefore;
  HeightMap material = cutBefore;
  cutHeights(*given, R, cutBefore);
  cutHeights(*tp, R, cutAfter);
  EXPECT_EQ(compareCuts(cutBefore, cutAfter), "") << what;
  EXPECT_EQ(rapidThroughMaterial(*given, R, material), "") << what << " (as generated)";
  EXPECT_EQ(rapidThroughMaterial(*tp, R, material), "") << what;
}

// Closed outlines of random shapes: circles (arc moves), rectangles and stars (straight feeds),
// some inside others.
struct Outline {
  Polyline points;  // straight feeds, or empty for a circle
  Vec2 centre;
  double radius = 0;
};

Outline randomOutline(std::mt19937& g, Vec2 c, double size) {
  Outline o;
  switch (pick(g, 0, 2)) {
    case 0:
      o.centre = c;
      o.radius = size;
      break;
    case 1: {
      double w = size, h = size * uni(g, 0.4, 1.0);
      o.points = {{c.x - w, c.y - h}, {c.x + w, c.y - h}, {c.x + w, c.y + h}, {c.x - w, c.y + h}};
      break;
    }
    default:
      o.points = flattenPath(starPath(c.x, c.y, size, size * 0.5, pick(g, 4, 7), uni(g, 0, 1)), 0.01);
      break;
  }
  return o;
}

void cutOutline(ToolpathData& tp, const Outline& o, double z, bool descendToTop) {
  Vec2 s = o.points.empty() ? Vec2{o.centre.x + o.radius, o.centre.y} : o.points[0];
  rapidAtSafe(tp, s.x, s.y);
  if (descendToTop) rapidMove(tp, s.x, s.y, 0.5);
  plungeMove(tp, s.x, s.y, z, 0);
  if (o.points.empty()) {
    arcMove(tp, o.centre.x - o.radius, o.centre.y, z, o.centre.x, o.centre.y, true, 0);
    arcMove(tp, s.x, s.y, z, o.centre.x, o.centre.y, true, 0);
  } else {
    for (size_t k = 1; k < o.points.size(); ++k) feedMove(tp, o.points[k].x, o.points[k].y, z, 0);
    feedMove(tp, s.x, s.y, z, 0);
  }
  rapidMove(tp, s.x, s.y, tp.safeZ);
}

TEST(OptimiseProperties, ProfilesCutLevelByLevel) {
  for (uint32_t seed = 1; seed <= 8; ++seed) {
    std::mt19937 g(seed);
    const int count = seed == 1 ? 3 : (seed == 2 ? 30 : pick(g, 3, 30));
    std::vector<Outline> shapes;
    for (int i = 0; i < count; ++i) {
      if (i > 0 && uni(g, 0, 1) < 0.25) {
        // A hole inside an earlier shape.
        const Outline& host = shapes[static_cast<size_t>(pick(g, 0, i - 1))];
        Vec2 c = host.points.empty() ? host.centre : host.points[0];
        if (!host.points.empty()) {
          Bounds b;
          for (Vec2 p : host.points) extend(b, p);
          c = {(b.minX + b.maxX) / 2, (b.minY + b.maxY) / 2};
        }
        shapes.push_back(randomOutline(g, c, uni(g, 1, 3)));
      } else {
        shapes.push_back(randomOutline(g, {uni(g, 0, 150), uni(g, 0, 150)}, uni(g, 4, 15)));
      }
    }
    Toolpath tp = emptyJob(6);
    const int depths = pick(g, 2, 4);
    const bool toTop = seed % 2 == 0;
    for (int d = 1; d <= depths; ++d)
      for (const Outline& o : shapes) cutOutline(*tp, o, -1.5 * d, toTop);
    checkOptimised(tp, "profiles seed " + std::to_string(seed) + ", " + std::to_string(count) + " shapes");
  }
}

TEST(OptimiseProperties, ProfileOperationOutput) {
  for (uint32_t seed = 1; seed <= 6; ++seed) {
    std::mt19937 g(100 + seed);
    std::vector<Path> vectors;
    const int count = pick(g, 3, 12);
    for (int i = 0; i < count; ++i) {
      double x = uni(g, 0, 150), y = uni(g, 0, 150), s = uni(g, 5, 15);
      switch (pick(g, 0, 2)) {
        case 0:
          vectors.push_back(circlePath(x, y, s));
          break;
        case 1:
          vectors.push_back(rectPath(x, y, s, s * 1.5));
          break;
        default:
          vectors.push_back(starPath(x, y, s, s / 2, 5, 0));
          break;
      }
    }
    ProfileParams params;
    params.cutDepth = 6;
    params.passDepth = 2;
    params.side = seed % 3 == 0 ? CutSide::inside : CutSide::outside;
    if (seed % 2 == 0) params.lead.kind = LeadKind::arc;
    if (seed % 3 == 1) params.ramp.kind = RampKind::rkLinear;
    OpSetup setup;
    setup.safeZ = 5;
    setup.homeZ = 20;
    setup.materialBottom = -20;
    setup.pathOpt = defaultPathOpt();
    Toolpath tp = profileOp(vectors, {}, endMill(6), params, setup, "Profile");
    ASSERT_GT(tp->moves.size(), 10u);
    checkOptimised(tp, "profile operation seed " + std::to_string(seed));
  }
}

TEST(OptimiseProperties, PocketsWithLifts) {
  for (uint32_t seed = 1; seed <= 8; ++seed) {
    std::mt19937 g(200 + seed);
    struct Area {
      double x0, y0, x1, y1;
    };
    std::vector<Area> areas;
    const int count = pick(g, 2, 4);
    for (int i = 0; i < count; ++i) {
      double x = uni(g, 0, 120), y = uni(g, 0, 120);
      areas.push_back({x, y, x + uni(g, 15, 40), y + uni(g, 15, 40)});
    }
    Toolpath tp = emptyJob(6);
    const bool oneWay = seed % 2 == 1;  // each line cut the same way, lifting in between
    const double step = seed % 3 == 0 ? 1.0 : 2.4;
    for (int d = 1; d <= 3; ++d) {
      const double z = -1.5 * d;
      for (const Area& a : areas) {
        // Tool centres stay a radius inside the area.
        const double x0 = a.x0 + 3, x1 = a.x1 - 3;
        bool right = true;
        bool down = false;
        for (double y = a.y0 + 3; y <= a.y1 - 3 + 1e-9; y += step) {
          double from = right ? x0 : x1, to = right ? x1 : x0;
          if (!down) {
            rapidAtSafe(*tp, from, y);
            rapidMove(*tp, from, y, 0.5);
            plungeMove(*tp, from, y, z, 0);
            down = true;
          } else {
            feedMove(*tp, from, y, z, 0);
          }
          feedMove(*tp, to, y, z, 0);
          if (oneWay) {
            rapidMove(*tp, to, y, tp->safeZ);
            down = false;
          } else {
            right = !right;
          }
        }
        if (down) rapidMove(*tp, tp->moves.back().x, tp->moves.back().y, tp->safeZ);
      }
    }
    for (const Area& a : areas)
      tp->clearedRegion.push_back({{a.x0, a.y0}, {a.x1, a.y0}, {a.x1, a.y1}, {a.x0, a.y1}});
    checkOptimised(tp, "pockets seed " + std::to_string(seed));
  }
}

// Zigzag lines 1 mm apart over [x0, x1] x [y0, y1] (tool centres), entered from safe height and left
// by a lift: dense enough that the links see the whole floor carved.
void zigzag(ToolpathData& tp, double x0, double x1, double y0, double y1, double z) {
  rapidAtSafe(tp, x0, y0);
  rapidMove(tp, x0, y0, 0.5);
  plungeMove(tp, x0, y0, z, 0);
  bool right = true;
  for (double y = y0; y <= y1 + 1e-9; y += 1) {
    if (y > y0) feedMove(tp, right ? x0 : x1, y, z, 0);
    feedMove(tp, right ? x1 : x0, y, z, 0);
    right = !right;
  }
  rapidMove(tp, tp.moves.back().x, tp.moves.back().y, tp.safeZ);
}

TEST(OptimiseProperties, LinksOverACarvedFloor) {
  {
    // A floor cleared to 4.5 mm, then small squares cut deeper far apart on it: the lifts between
    // them come down to the gap above the floor, below the material top.
    Toolpath tp = emptyJob(6);
    for (double z : {-1.5, -3.0, -4.5}) zigzag(*tp, 3, 97, 3, 67, z);
    for (Vec2 c : {Vec2{20, 20}, Vec2{75, 25}, Vec2{30, 50}, Vec2{70, 55}}) cutSquare(*tp, c, 4, -6);
    tp->clearedRegion = {{{0, 0}, {100, 0}, {100, 70}, {0, 70}}};
    Toolpath low = emptyJob(6);
    copyToolpath(*low, *tp);
    optimiseToolpath(*low, defaultPathOpt(), 0);
    bool below = false;
    for (const Move& m : low->moves) below = below || (m.kind == MoveKind::rapid && m.z < -2);
    EXPECT_TRUE(below) << "some travel runs at the gap above the carved floor";
    checkOptimised(tp, "islands on a carved floor");
  }
  {
    // Three areas side by side cut left, right, middle: the way from the left to the right one
    // passes over the middle, which still stands then, however deep it is cut later.
    Toolpath tp = emptyJob(6);
    for (double x0 : {0.0, 80.0, 40.0})
      for (double z : {-1.5, -3.0, -4.5}) zigzag(*tp, x0 + 3, x0 + 37, 3, 37, z);
    tp->clearedRegion = {{{0, 0}, {120, 0}, {120, 40}, {0, 40}}};
    checkOptimised(tp, "areas cut out of order");
  }
}

}  // namespace
}  // namespace mirsel
