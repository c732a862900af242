/*
 * Checks the output of triangulate() by properties and by comparison rather than against one fixed
 * triangle list. The finite-input tests pass each result to expectValid, which checks structure
 * and geometry, and then compare counts or index sets with expected values. usedPoints and
 * triangleSet reduce a result to order-free sets, so neither triangle order nor starting vertex
 * affects a comparison. Reference answers come from a text file under MIRSEL_TEST_DATA, read by
 * loadRefSets, while the degenerate and grid cases are built in code. Non-finite input gets size
 * checks only, and the circumcircle helpers are tested directly.
 */
#include "geometry/delaunay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <fstream>
#include <limits>
#include <map>
#include <numbers>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "geometry/predicates.h"

namespace mirsel {
namespace {

using Triple = std::array<int32_t, 3>;

// Indices that occur in at least one triangle. Input points left out of the triangulation, such as
// the second copy of a duplicate, stay in t.points but are missing here.
std::set<int32_t> usedPoints(const Triangulation& t) {
  return std::set<int32_t>(t.triangles.begin(), t.triangles.end());
}

// Negative when i, j, k turn clockwise, zero when they are collinear. The callers rely on this
// sign for both triangles and hull edges.
double orientOf(const Triangulation& t, int32_t i, int32_t j, int32_t k) {
  const Vec2 a = t.points[size_t(i)], b = t.points[size_t(j)], c = t.points[size_t(k)];
  return orient2d(a.x, a.y, b.x, b.y, c.x, c.y);
}

// Everything a triangulation must satisfy whatever its input: clockwise triangles, symmetric
// half-edges, a convex clockwise hull made of exactly the unpaired half-edges, every interior edge
// locally Delaunay (exactly), and triangles that tile the hull without overlap.
void expectValid(const Triangulation& t) {
  // The size and index-range checks are ASSERTs and come first because the later steps index
  // points and halfedges with these values. An ASSERT leaves only this function; the calling test
  // carries on.
  const size_t ne = t.triangles.size();
  ASSERT_EQ(ne % 3, 0u);
  ASSERT_EQ(t.halfedges.size(), ne);
  const auto np = static_cast<int32_t>(t.points.size());
  for (int32_t v : t.triangles) ASSERT_TRUE(v >= 0 && v < np);
  for (size_t tri = 0; tri < ne / 3; ++tri) {
    EXPECT_LT(orientOf(t, t.triangles[3 * tri], t.triangles[3 * tri + 1], t.triangles[3 * tri + 2]), 0)
        << "triangle " << tri << " is not clockwise";
  }
  // Steps to the following half-edge within the same triangle, wrapping at the third: 3 -> 4 -> 5
  // -> 3.
  auto next = [](size_t e) { return e - e % 3 + (e + 1) % 3; };
  // Unpaired half-edges as directed (start, end) pairs, so the comparison with the hull also
  // checks its direction.
  std::set<std::pair<int32_t, int32_t>> open;
  for (size_t e = 0; e < ne; ++e) {
    const int32_t o = t.halfedges[e];
    if (o == -1) {
      open.insert({t.triangles[e], t.triangles[next(e)]});
      continue;
    }
    ASSERT_TRUE(o >= 0 && size_t(o) < ne);
    ASSERT_EQ(t.halfedges[size_t(o)], int32_t(e)) << "half-edges " << e << " and " << o;
    // Paired half-edges run in opposite directions along one shared edge: if e goes u to v, its
    // partner goes v to u.
    EXPECT_EQ(t.triangles[e], t.triangles[next(size_t(o))]);
    EXPECT_EQ(t.triangles[next(e)], t.triangles[size_t(o)]);
    // Locally Delaunay: the far point of the neighbour is not strictly inside this circle.
    const size_t tri = e / 3;
    // Two steps on from the partner is the neighbour's one vertex that is not on the shared edge.
    const int32_t far = t.triangles[next(next(size_t(o)))];
    const Vec2 a = t.points[size_t(t.triangles[3 * tri])], b = t.points[size_t(t.triangles[3 * tri + 1])];
    const Vec2 c = t.points[size_t(t.triangles[3 * tri + 2])], d = t.points[size_t(far)];
    // The triangle is clockwise, which reverses the usual sign of incircle: a point strictly
    // inside gives a negative value. Zero is accepted because co-circular points allow either
    // diagonal.
    EXPECT_GE(incircle(a.x, a.y, b.x, b.y, c.x, c.y, d.x, d.y), 0) << "edge " << e << " is not Delaunay";
  }
  // Also requires an empty hull when there are no triangles, since open is then empty too.
  ASSERT_EQ(open.size(), t.hull.size());
  std::set<std::pair<int32_t, int32_t>> hullEdges;
  const std::set<int32_t> used = usedPoints(t);
  for (size_t k = 0; k < t.hull.size(); ++k) {
    const int32_t u = t.hull[k], v = t.hull[(k + 1) % t.hull.size()];
    hullEdges.insert({u, v});
    for (int32_t p : used) {
      // Zero is allowed because collinear points along a side may be hull vertices themselves.
      // Only used points are tested.
      EXPECT_LE(orientOf(t, u, v, p), 0) << "point " << p << " outside hull edge " << u << "-" << v;
    }
  }
  EXPECT_EQ(open, hullEdges);
  // Triangles tile the hull: their areas add up to the hull's.
  double triArea = 0, hullArea = 0;
  for (size_t tri = 0; tri < ne / 3; ++tri) {
    const Vec2 a = t.points[size_t(t.triangles[3 * tri])], b = t.points[size_t(t.triangles[3 * tri + 1])];
    const Vec2 c = t.points[size_t(t.triangles[3 * tri + 2])];
    // cross is negative for a clockwise triangle, so the sign is flipped to add a positive area.
    // The hull sum below flips it for the same reason.
    triArea += -cross(b - a, c - a) / 2;
  }
  for (size_t k = 0; k < t.hull.size(); ++k) {
    const Vec2 a = t.points[size_t(t.hull[k])], b = t.points[size_t(t.hull[(k + 1) % t.hull.size()])];
    hullArea -= cross(a, b) / 2;
  }
  // The tolerance is relative for large hulls and never drops below 1e-9, so rounding in either
  // sum does not fail small ones.
  EXPECT_NEAR(triArea, hullArea, 1e-9 * std::max(1.0, hullArea));
}

// Sorting each triple drops its winding and starting vertex: (5, 2, 9) and (2, 9, 5) both become
// (2, 5, 9). A triangle emitted twice would collapse into one entry, so callers that care compare
// triangleCount as well.
std::set<Triple> triangleSet(const Triangulation& t) {
  std::set<Triple> s;
  for (size_t k = 0; k + 2 < t.triangles.size(); k += 3) {
    Triple tr{t.triangles[k], t.triangles[k + 1], t.triangles[k + 2]};
    std::sort(tr.begin(), tr.end());
    s.insert(tr);
  }
  return s;
}

// One reference case. The triples must be in ascending index order to match triangleSet, and hull
// holds membership only, not order.
struct RefSet {
  std::string name;
  std::vector<Vec2> points;
  std::set<Triple> triangles;
  std::set<int32_t> hull;
};

// Text that does not parse records a non-fatal failure and yields 0, so loading continues.
double parseDoubleDelaunay(const std::string& s) {
  double v = 0;
  auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  EXPECT_TRUE(r.ec == std::errc()) << s;
  return v;
}

// Point sets with scipy's (Qhull's) unique Delaunay triangles: data/gen_delaunay_sets.py.
std::vector<RefSet> loadRefSets() {
  // A file that cannot be opened leaves the result empty, which the calling test then rejects.
  std::ifstream in(std::string(MIRSEL_TEST_DATA) + "/delaunay_sets.txt");
  EXPECT_TRUE(in.good());
  std::vector<RefSet> sets;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream ss(line);
    std::string tag;
    ss >> tag;
    if (tag == "set") {
      // Starts a new case; the p, t and h lines that follow add to the last one, so a set line has
      // to come before them.
      sets.emplace_back();
      ss >> sets.back().name;
    } else if (tag == "p") {
      std::string x, y;
      ss >> x >> y;
      sets.back().points.push_back({parseDoubleDelaunay(x), parseDoubleDelaunay(y)});
    } else if (tag == "t") {
      Triple tr;
      ss >> tr[0] >> tr[1] >> tr[2];
      // Stored as read, without sorting.
      sets.back().triangles.insert(tr);
    } else if (tag == "h") {
      int32_t v;
      while (ss >> v) sets.back().hull.insert(v);
    }
  }
  return sets;
}

TEST(DelaunayTest, MatchesScipyOnGeneralPositionSets) {
  const std::vector<RefSet> sets = loadRefSets();
  ASSERT_FALSE(sets.empty());
  for (const RefSet& ref : sets) {
    SCOPED_TRACE(ref.name);
    Triangulation t = triangulate(ref.points);
    expectValid(t);
    EXPECT_EQ(t.points.size(), ref.points.size());
    EXPECT_EQ(triangleSet(t), ref.triangles);
    // Compares membership only; expectValid has already checked the order around the hull.
    EXPECT_EQ(std::set<int32_t>(t.hull.begin(), t.hull.end()), ref.hull);
    EXPECT_EQ(triangleCount(t), int32_t(ref.triangles.size()));
  }
}

// Inputs with fewer than three distinct points, or with all points on one line, must give no
// triangles and an empty hull. The other counts follow 2n - 2 - h for n used points and h on the
// hull: "near duplicate" uses 8 of its 9 points, so 16 - 2 - 4 = 10, and "collinear plus one" has
// all 5 on the hull, so 10 - 2 - 5 = 3.
TEST(DelaunayTest, DegenerateInputs) {
  struct Case {
    const char* name;
    std::vector<Vec2> pts;
    int32_t triangles;
    size_t hull;
    size_t used;  // distinct points that appear in triangles
  };
  const Case cases[] = {
      {"empty", {}, 0, 0, 0},
      {"one point", {{1, 2}}, 0, 0, 0},
      {"two points", {{0, 0}, {1, 1}}, 0, 0, 0},
      {"three collinear", {{0, 0}, {1, 1}, {2, 2}}, 0, 0, 0},
      {"five collinear far away",
       {{1e9, 1e9}, {1e9 + 3, 1e9 + 6}, {1e9 + 1, 1e9 + 2}, {1e9 - 7, 1e9 - 14}, {1e9 + 2, 1e9 + 4}},
       0,
       0,
       0},
      {"all coincident", {{3, 3}, {3, 3}, {3, 3}, {3, 3}}, 0, 0, 0},
      {"two distinct, repeated", {{0, 0}, {1, 0}, {0, 0}, {1, 0}}, 0, 0, 0},
      {"triangle", {{0, 0}, {0, 1}, {1, 0}}, 1, 3, 3},
      {"square corners", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, 2, 4, 4},
      {"duplicate point", {{0, 0}, {4, 0}, {0, 4}, {4, 4}, {4, 0}, {1, 1}}, 4, 4, 5},
      {"near duplicate",
       {{0, 0}, {10, 0}, {0, 10}, {10, 10}, {5, 5}, {6, 5}, {5, 6.5}, {1, 1}, {1 + 5e-13, 1 - 5e-13}},
       10,
       4,
       8},
      {"collinear plus one", {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {1.5, 1}}, 3, 5, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Triangulation t = triangulate(c.pts);
    ASSERT_EQ(t.points.size(), c.pts.size());
    // Points must come back unchanged and in input order, because triangle indices refer to the
    // caller's positions.
    for (size_t k = 0; k < c.pts.size(); ++k) EXPECT_EQ(t.points[k], c.pts[k]);
    expectValid(t);
    EXPECT_EQ(triangleCount(t), c.triangles);
    EXPECT_EQ(t.hull.size(), c.hull);
    EXPECT_EQ(usedPoints(t).size(), c.used);
  }
}

TEST(DelaunayTest, DuplicateAppearsOnce) {
  // The same point given twice: one copy is used, the other left out; both stay in points.
  const std::vector<Vec2> pts{{0, 0}, {10, 0}, {0, 10}, {10, 10}, {3, 4}, {6, 7}, {3, 4}};
  Triangulation t = triangulate(pts);
  expectValid(t);
  const std::set<int32_t> used = usedPoints(t);
  // Either copy may be the one kept, so the test does not fix which.
  EXPECT_EQ(used.count(4) + used.count(6), 1u);
  EXPECT_EQ(used.size(), 6u);
  // Six distinct points with four on the hull: 12 - 2 - 4 = 6.
  EXPECT_EQ(triangleCount(t), 6);
}

// Co-circular and grid-like sets: many quadruples with incircle exactly 0, which must neither
// flip forever nor leave a non-Delaunay edge.
TEST(DelaunayTest, CocircularAndGridSets) {
  std::vector<std::pair<std::string, std::vector<Vec2>>> sets;
  std::vector<Vec2> grid;
  for (int y = 0; y < 25; ++y)
    for (int x = 0; x < 30; ++x) grid.push_back({x * 0.5, y * 0.5});
  sets.push_back({"grid", grid});
  std::vector<Vec2> farGrid;
  // Multiples of 0.5 stay exact in a double at these offsets, so the shifted squares are still
  // exactly co-circular.
  for (const Vec2& p : grid) farGrid.push_back({p.x + 1e7, p.y - 3e7});
  sets.push_back({"grid far from origin", farGrid});
  // Lattice points on the circle x^2 + y^2 = 5525 and its centre.
  std::vector<Vec2> circle{{0, 0}};
  for (int x = -75; x <= 75; ++x)
    for (int y = -75; y <= 75; ++y)
      if (x * x + y * y == 5525) circle.push_back({double(x), double(y)});
  sets.push_back({"lattice circle", circle});
  std::vector<Vec2> polygon;
  for (int k = 0; k < 64; ++k) {
    double a = 2 * std::numbers::pi * k / 64;
    // Rounded cosines and sines make these points only nearly co-circular, unlike the lattice
    // circle, so incircle has to settle very small values.
    polygon.push_back({std::cos(a), std::sin(a)});
  }
  sets.push_back({"regular polygon", polygon});
  std::vector<Vec2> rings;  // concentric squares sharing their diagonals
  // k stops before r so that each corner is added once, giving 8r points per ring. A repeated
  // corner would be left out of the triangles and break the used-point count below.
  for (int r = 1; r <= 8; ++r)
    for (int k = -r; k < r; ++k) {
      rings.push_back({double(k), double(-r)});
      rings.push_back({double(r), double(k)});
      rings.push_back({double(-k), double(r)});
      rings.push_back({double(-r), double(-k)});
    }
  sets.push_back({"concentric squares", rings});
  for (const auto& [name, pts] : sets) {
    SCOPED_TRACE(name);
    Triangulation t = triangulate(pts);
    expectValid(t);
    EXPECT_EQ(usedPoints(t).size(), pts.size());
    // A planar triangulation of n points with h of them on the hull has 2n - 2 - h triangles.
    EXPECT_EQ(triangleCount(t), int32_t(2 * pts.size() - 2 - t.hull.size()));
  }
}

TEST(DelaunayTest, JitteredSamplesAndInputOrder) {
  std::mt19937 rng(3);
  // The jitter breaks the exact ties of the grid, so the triangulation is unique and can be
  // compared across input orders.
  std::uniform_real_distribution<double> j(-1e-5, 1e-5);
  std::vector<Vec2> pts;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 50; ++x) pts.push_back({x + j(rng), y + j(rng)});
  Triangulation t = triangulate(pts);
  expectValid(t);
  EXPECT_EQ(usedPoints(t).size(), pts.size());
  // The triangulation of points in general position does not depend on their order.
  std::vector<Vec2> shuffled = pts;
  std::vector<int32_t> perm(pts.size());
  for (size_t k = 0; k < perm.size(); ++k) perm[k] = int32_t(k);
  std::shuffle(perm.begin(), perm.end(), rng);
  // perm[k] is the original index of shuffled point k, so it maps the indices of u back to those
  // of t.
  for (size_t k = 0; k < perm.size(); ++k) shuffled[k] = pts[size_t(perm[k])];
  Triangulation u = triangulate(shuffled);
  std::set<Triple> mapped;
  for (const Triple& tr : triangleSet(u)) {
    Triple m{perm[size_t(tr[0])], perm[size_t(tr[1])], perm[size_t(tr[2])]};
    // Mapping the indices disturbs their ascending order, which triangleSet's triples have.
    std::sort(m.begin(), m.end());
    mapped.insert(m);
  }
  EXPECT_EQ(mapped, triangleSet(t));
}

// Non-finite coordinates are outside the contract, but must not take the triangulation down.
TEST(DelaunayTest, NonFinitePointsDoNotCrash) {
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  const std::vector<std::vector<Vec2>> sets{
      {{0, 0}, {1, 0}, {0, 1}, {nan, 0.5}, {0.3, 0.3}},
      {{nan, nan}, {nan, nan}, {nan, nan}},
      {{0, 0}, {inf, 0}, {0, 1}, {1, 1}, {-inf, inf}},
  };
  // expectValid is not used here because its orientation and area comparisons mean nothing for NaN
  // coordinates.
  for (const auto& pts : sets) {
    Triangulation t = triangulate(pts);
    EXPECT_EQ(t.points.size(), pts.size());
    EXPECT_EQ(t.halfedges.size(), t.triangles.size());
  }
}

TEST(DelaunayTest, Circumcircle) {
  const Vec2 c = circumcenter(0, 0, 2, 0, 0, 2);
  EXPECT_DOUBLE_EQ(c.x, 1);
  EXPECT_DOUBLE_EQ(c.y, 1);
  // The result is the squared radius: from (1, 1) to (0, 0) is 1 + 1 = 2.
  EXPECT_DOUBLE_EQ(circumradius2(0, 0, 2, 0, 0, 2), 2);
  const Vec2 m = circumcenter(0, 0, 1, 1, 2, 2);  // collinear: the centroid
  EXPECT_DOUBLE_EQ(m.x, 1);
  EXPECT_DOUBLE_EQ(m.y, 1);
  const double r = circumradius2(0, 0, 1, 1, 2, 2);
  // Collinear points have no finite circle; either non-finite value is accepted.
  EXPECT_TRUE(std::isinf(r) || std::isnan(r));
}

}  // namespace
}  // namespace mirsel
