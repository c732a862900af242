#include "vectors/pathedit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "base/errors.h"
#include "geometry/path.h"
#include "vectors/crossings.h"

namespace mirsel {
namespace {

std::vector<Vec2> points(const Path& p) {
  std::vector<Vec2> v;
  for (const PathVertex& x : p.verts) v.push_back(x.p);
  return v;
}

bool nearPathedit(Vec2 a, Vec2 b, double eps = 1e-12) { return dist(a, b) <= eps; }

TEST(PathEdit, SplittingAnArcGivesTwoArcsOfTheSameCircle) {
  const double sweep = 2.5;
  Path p = newPath(false);
  moveTo(p, 10, 0);
  arcTo(p, 10 * std::cos(sweep), 10 * std::sin(sweep), std::tan(sweep / 4));
  Path q = p;
  EXPECT_EQ(insertVertexAt(q, 0, 0.5), 1);
  ASSERT_EQ(q.verts.size(), 3u);
  EXPECT_NEAR(q.verts[0].bulge, std::tan(sweep / 8), 1e-15);
  EXPECT_EQ(q.verts[1].kind, SegmentKind::arc);
  EXPECT_NEAR(q.verts[1].bulge, std::tan(sweep / 8), 1e-15);
  EXPECT_TRUE(nearPathedit(q.verts[1].p, {10 * std::cos(sweep / 2), 10 * std::sin(sweep / 2)}, 1e-12));
  // Every point of the two halves lies on the circle.
  for (int s = 0; s < 2; ++s) {
    for (int k = 0; k <= 100; ++k) EXPECT_NEAR(length(pointAt(q, s, k / 100.0)), 10, 1e-12);
  }
}

TEST(PathEdit, SplittingABezierTracesTheSameCurve) {
  Path p = newPath(false);
  moveTo(p, 0, 0);
  cubicTo(p, 3, 12, 7, -10, 10, 6);
  Path q = p;
  EXPECT_EQ(insertVertexAt(q, 0, 0.37), 1);
  ASSERT_EQ(q.verts.size(), 3u);
  // B(t) for t below 0.37 is the first piece at t / 0.37, above it the second at (t - 0.37) / 0.63.
  for (int k = 0; k <= 1000; ++k) {
    const double t = k / 1000.0;
    const Vec2 want = pointAt(p, 0, t);
    const Vec2 got = t <= 0.37 ? pointAt(q, 0, t / 0.37) : pointAt(q, 1, (t - 0.37) / 0.63);
    EXPECT_LT(dist(want, got), 1e-9) << t;
  }
}

TEST(PathEdit, InsertingNearAVertexInsertsNothing) {
  Path p = pathFromPoints({{0, 0}, {10, 0}, {10, 10}}, true);
  EXPECT_EQ(insertVertexAt(p, 1, 5e-7), 1);
  EXPECT_EQ(insertVertexAt(p, 1, 0.9999995), 2);
  EXPECT_EQ(insertVertexAt(p, 2, 0.9999995), 0);  // the closing segment ends at vertex 0
  EXPECT_EQ(p.verts.size(), 3u);
  EXPECT_THROW(insertVertexAt(p, 3, 0.5), IndexError);
}

TEST(PathEdit, TwoCutsInOneSegment) {
  const Path p = pathFromPoints({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, false);
  const InsertedCuts cp = insertCuts(p, {2.75, 2.25});
  ASSERT_EQ(cp.path.verts.size(), 6u);
  EXPECT_EQ(cp.cuts, (std::vector<int32_t>{3, 4}));
  EXPECT_TRUE(nearPathedit(cp.path.verts[3].p, {7.5, 10}));
  EXPECT_TRUE(nearPathedit(cp.path.verts[4].p, {2.5, 10}));
  // Two cuts in one arc split it at a quarter and three quarters of its angle.
  Path arc = newPath(false);
  moveTo(arc, 10, 0);
  arcTo(arc, -10, 0, 1);
  const InsertedCuts ca = insertCuts(arc, {0.25, 0.75});
  ASSERT_EQ(ca.path.verts.size(), 4u);
  EXPECT_TRUE(nearPathedit(ca.path.verts[1].p, {10 * std::cos(std::numbers::pi / 4), 10 * std::sin(std::numbers::pi / 4)}));
  EXPECT_TRUE(nearPathedit(ca.path.verts[2].p, {10 * std::cos(3 * std::numbers::pi / 4), 10 * std::sin(3 * std::numbers::pi / 4)}));
  const double pi = std::numbers::pi;
  const std::vector<double> bulges = {std::tan(pi / 16), std::tan(pi / 8), std::tan(pi / 16)};
  for (size_t k = 0; k < 3; ++k) EXPECT_NEAR(ca.path.verts[k].bulge, bulges[k], 1e-12) << k;
  // A cut within 1e-6 of a vertex cuts there.
  const InsertedCuts cv = insertCuts(p, {1.0000005});
  EXPECT_EQ(cv.path.verts.size(), 4u);
  EXPECT_EQ(cv.cuts, (std::vector<int32_t>{1}));
}

TEST(PathEdit, CutsAround) {
  const std::vector<int32_t> cuts = {2, 5};
  const CutRange open = cutsAround(cuts, 8, 3, false);
  EXPECT_EQ(open.fromVertex, 2);
  EXPECT_EQ(open.toVertex, 5);
  EXPECT_FALSE(open.whole);
  EXPECT_TRUE(cutsAround({}, 8, 3, false).whole);
  const CutRange wrap = cutsAround(cuts, 8, 6, true);
  EXPECT_EQ(wrap.fromVertex, 5);
  EXPECT_EQ(wrap.toVertex, 2);
  const CutRange before = cutsAround(cuts, 8, 0, true);
  EXPECT_EQ(before.fromVertex, 5);
  EXPECT_EQ(before.toVertex, 2);
  EXPECT_TRUE(cutsAround({3}, 8, 0, true).whole);
}

TEST(PathEdit, SmartCut) {
  const Path line = pathFromPoints({{0, 0}, {10, 0}}, false);
  // Open path with no cuts: removal takes the whole path and keeps nothing.
  SectionSplit s = removeSection(line, {}, {5, 1});
  EXPECT_TRUE(s.kept.empty());
  EXPECT_EQ(points(s.removed), points(line));
  // Open path with two crossings: the middle goes, both ends stay.
  const std::vector<double> cuts = cutParameters(line, {pathFromPoints({{3, -1}, {3, 1}}, false),
                                                       pathFromPoints({{7, -1}, {7, 1}}, false)}, false);
  ASSERT_EQ(cuts.size(), 2u);
  s = removeSection(line, cuts, {5, 0.5});
  ASSERT_EQ(s.kept.size(), 2u);
  EXPECT_TRUE(nearPathedit(s.kept[0].verts.back().p, {3, 0}));
  EXPECT_TRUE(nearPathedit(s.kept[1].verts.front().p, {7, 0}));
  EXPECT_TRUE(nearPathedit(s.removed.verts.front().p, {3, 0}));
  EXPECT_TRUE(nearPathedit(s.removed.verts.back().p, {7, 0}));
  EXPECT_EQ(points(sectionAt(line, cuts, {5, 0.5})), points(s.removed));
  s = removeSection(line, cuts, {1, 0});
  ASSERT_EQ(s.kept.size(), 1u);
  EXPECT_TRUE(nearPathedit(s.kept[0].verts.front().p, {3, 0}));
  EXPECT_EQ(splitAtCuts(line, cuts).size(), 3u);

  // Closed path with one cut: splitting opens the loop there; removal takes it all.
  const Path square = rectPath(0, 0, 10, 10);
  std::vector<Path> pieces = splitAtCuts(square, {0.5});
  ASSERT_EQ(pieces.size(), 1u);
  EXPECT_FALSE(pieces[0].closed);
  EXPECT_EQ(pieces[0].verts.size(), 6u);
  EXPECT_TRUE(nearPathedit(pieces[0].verts.front().p, {5, 0}));
  EXPECT_TRUE(nearPathedit(pieces[0].verts.back().p, {5, 0}));
  s = removeSection(square, {0.5}, {5, 0});
  EXPECT_TRUE(s.kept.empty());
  // Closed path with two cuts: one piece removed, the rest kept as one.
  s = removeSection(square, {0.5, 2.5}, {10, 5});
  ASSERT_EQ(s.kept.size(), 1u);
  EXPECT_EQ(points(s.removed), (std::vector<Vec2>{{5, 0}, {10, 0}, {10, 10}, {5, 10}}));
  EXPECT_EQ(points(s.kept[0]), (std::vector<Vec2>{{5, 10}, {0, 10}, {0, 0}, {5, 0}}));
  pieces = splitAtCuts(square, {0.5, 2.5});
  ASSERT_EQ(pieces.size(), 2u);
  // Every piece ends with a line vertex.
  for (const Path& piece : pieces) EXPECT_EQ(piece.verts.back().kind, SegmentKind::line);
}

TEST(PathEdit, CutDeleteAndStart) {
  const Path open = pathFromPoints({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, false);
  for (int v : {0, 3, -1, 9}) {
    const std::vector<Path> r = cutAtVertex(open, v);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(points(r[0]), points(open)) << v;
  }
  std::vector<Path> r = cutAtVertex(open, 1);
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(points(r[0]), (std::vector<Vec2>{{0, 0}, {10, 0}}));
  EXPECT_EQ(points(r[1]), (std::vector<Vec2>{{10, 0}, {10, 10}, {0, 10}}));
  const Path square = rectPath(0, 0, 10, 10);
  r = cutAtVertex(square, 2);
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(points(r[0]), (std::vector<Vec2>{{10, 10}, {0, 10}, {0, 0}, {10, 0}, {10, 10}}));

  // Delete segment on a closed square: one open path of four vertices after the deleted segment.
  r = deleteSegment(square, 1);
  ASSERT_EQ(r.size(), 1u);
  EXPECT_FALSE(r[0].closed);
  EXPECT_EQ(points(r[0]), (std::vector<Vec2>{{10, 10}, {0, 10}, {0, 0}, {10, 0}}));
  r = deleteSegment(open, 1);
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(points(r[0]), (std::vector<Vec2>{{0, 0}, {10, 0}}));
  EXPECT_EQ(points(r[1]), (std::vector<Vec2>{{10, 10}, {0, 10}}));
  EXPECT_EQ(deleteSegment(open, 0).size(), 1u);
  EXPECT_TRUE(deleteSegment(pathFromPoints({{0, 0}, {1, 0}}, false), 0).empty());
  EXPECT_EQ(points(deleteSegment(open, 7)[0]), points(open));

  // Set start point.
  EXPECT_EQ(points(setStartPoint(open, 2)), points(open));
  EXPECT_EQ(points(setStartPoint(square, 0)), points(square));
  EXPECT_EQ(points(setStartPoint(square, 9)), points(square));
  Path arcs = newPath(true);
  moveTo(arcs, 0, 0);
  lineTo(arcs, 10, 0);
  arcTo(arcs, 0, 0, 1);
  const Path turned = setStartPoint(arcs, 1);
  EXPECT_TRUE(turned.closed);
  EXPECT_TRUE(turned.verts[0].p == Vec2(10, 0));
  EXPECT_EQ(turned.verts[0].kind, SegmentKind::arc);
  EXPECT_EQ(turned.verts[1].kind, SegmentKind::line);
}

TEST(PathEdit, Joining) {
  const Path a = pathFromPoints({{0, 0}, {10, 0}}, false);
  const Path b = pathFromPoints({{10, 0.0005}, {20, 0}}, false);
  std::vector<Path> j = joinPaths({a, b}, 0.001);
  ASSERT_EQ(j.size(), 1u);
  EXPECT_EQ(points(j[0]), (std::vector<Vec2>{{0, 0}, {10, 0}, {20, 0}}));
  // A triangle of three segments, given in any direction, closes.
  j = joinPaths({pathFromPoints({{0, 0}, {10, 0}}, false), pathFromPoints({{5, 8}, {10, 0}}, false),
                 pathFromPoints({{5, 8}, {0, 0}}, false)}, 0.001);
  ASSERT_EQ(j.size(), 1u);
  EXPECT_TRUE(j[0].closed);
  EXPECT_EQ(j[0].verts.size(), 3u);
  // A lone point at the chain's end is consumed; the chain is unchanged.
  Path dot = newPath(false);
  moveTo(dot, 20, 0);
  j = joinPaths({a, b, dot}, 0.001);
  ASSERT_EQ(j.size(), 1u);
  EXPECT_EQ(points(j[0]), (std::vector<Vec2>{{0, 0}, {10, 0}, {20, 0}}));
  // At its start too: the chain neither moves its start nor turns round.
  Path nearStart = newPath(false);
  moveTo(nearStart, 0.0004, 0);
  j = joinPaths({a, b, nearStart}, 0.001);
  ASSERT_EQ(j.size(), 1u);
  EXPECT_EQ(points(j[0]), (std::vector<Vec2>{{0, 0}, {10, 0}, {20, 0}}));
  // A path that meets the chain's start goes in front; the arc's segment data is carried over.
  Path arc = newPath(false);
  moveTo(arc, -10, 0);
  arcTo(arc, 0, 0, 0.5);
  j = joinPaths({a, arc, pathFromPoints({{50, 50}, {60, 60}}, false)}, 0.001);
  ASSERT_EQ(j.size(), 2u);
  EXPECT_EQ(points(j[0]), (std::vector<Vec2>{{-10, 0}, {0, 0}, {10, 0}}));
  EXPECT_EQ(j[0].verts[0].kind, SegmentKind::arc);
  EXPECT_EQ(j[0].verts[1].kind, SegmentKind::line);
  // Start meets start: the chain turns round.
  j = joinPaths({a, pathFromPoints({{0, 0}, {0, 5}}, false)}, 0.001);
  ASSERT_EQ(j.size(), 1u);
  EXPECT_EQ(points(j[0]), (std::vector<Vec2>{{10, 0}, {0, 0}, {0, 5}}));
}

}  // namespace
}  // namespace mirsel
