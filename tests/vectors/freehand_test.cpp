#include "vectors/freehand.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "geometry/path.h"

namespace mirsel {
namespace {

bool sameVerticesFreehand(const Path& a, const Path& b) {
  if (a.closed != b.closed || a.verts.size() != b.verts.size()) return false;
  for (size_t k = 0; k < a.verts.size(); ++k) {
    const PathVertex &x = a.verts[k], &y = b.verts[k];
    if (!(x.p == y.p) || x.kind != y.kind || x.bulge != y.bulge || !(x.c1 == y.c1) || !(x.c2 == y.c2)) return false;
  }
  return true;
}

FreehandSettings freehand(FitKind kind, double smoothness) {
  FreehandSettings s = defaultFreehandSettings();
  s.fit = kind;
  s.smoothness = smoothness;
  return s;
}

TEST(Freehand, SettingsAndTheirDerivation) {
  const FreehandSettings d = defaultFreehandSettings();
  EXPECT_EQ(d.fit, FitKind::curves);
  EXPECT_EQ(d.smoothness, 50);
  EXPECT_TRUE(d.keepCorners);
  EXPECT_EQ(d.cornerAngle, 60);
  EXPECT_TRUE(d.closeWhenEndsMeet);
  EXPECT_DOUBLE_EQ(strokeToleranceFactor(d), 3.25);
  const FitSettings f = strokeFitSettings(d, 0.02);
  EXPECT_EQ(f.fit, FitKind::curves);
  EXPECT_DOUBLE_EQ(f.tolerance, 3.25 * 0.02);
  EXPECT_DOUBLE_EQ(f.smoothing, 3 * 0.02 * 0.5 * 100);
  EXPECT_EQ(f.cornerAngle, 60);
  // 150 behaves as 100; the tolerance never drops below half the sample distance.
  const FitSettings hi = strokeFitSettings(freehand(FitKind::arcs, 150), 0.02);
  const FitSettings top = strokeFitSettings(freehand(FitKind::arcs, 100), 0.02);
  EXPECT_EQ(hi.tolerance, top.tolerance);
  EXPECT_EQ(hi.smoothing, top.smoothing);
  EXPECT_DOUBLE_EQ(strokeFitSettings(freehand(FitKind::arcs, -40), 0.02).tolerance, 0.01);
  EXPECT_EQ(strokeToleranceFactor(freehand(FitKind::arcs, 150)), 6);
  // The Gaussian width is capped at 2 mm (smoothing 100).
  EXPECT_EQ(strokeFitSettings(d, 5).smoothing, 100);
}

TEST(Freehand, ClickAndShortStrokes) {
  Stroke s;
  EXPECT_FALSE(strokeStarted(s));
  EXPECT_TRUE(finishStroke(s, 1, 1, false).verts.empty());
  beginStroke(s, 5, 5, 0.1, defaultFreehandSettings());
  EXPECT_TRUE(strokeStarted(s));
  EXPECT_EQ(strokePath(s).verts.size(), 1u);
  EXPECT_TRUE(finishStroke(s, 5, 5, false).verts.empty());
  EXPECT_FALSE(strokeStarted(s));
  // Shorter than twice the sample distance.
  beginStroke(s, 5, 5, 0.1, defaultFreehandSettings());
  addStrokePoint(s, 5.15, 5);
  EXPECT_TRUE(finishStroke(s, 5.15, 5, false).verts.empty());
}

TEST(Freehand, CloseMovesAreIgnoredOrMoveTheLastPoint) {
  Stroke s;
  beginStroke(s, 0, 0, 1, freehand(FitKind::lines, 0));
  addStrokePoint(s, 0.5, 0);  // closer than the sample distance
  EXPECT_EQ(s.points.size(), 1u);
  addStrokePoint(s, 10, 0);
  addStrokePoint(s, 10, 10);
  addStrokePoint(s, 10.3, 10.3);
  EXPECT_EQ(s.points.size(), 3u);
  // On release a position that close moves the last point instead.
  const Path p = finishStroke(s, 10.4, 10.2, false);
  ASSERT_FALSE(p.verts.empty());
  EXPECT_TRUE(p.verts.back().p == Vec2(10.4, 10.2));
  EXPECT_EQ(p.verts.size(), 3u);
}

TEST(Freehand, NearStart) {
  Stroke s;
  beginStroke(s, 0, 0, 1, defaultFreehandSettings());
  addStrokePoint(s, 5, 0);
  addStrokePoint(s, 5, 5);
  // Three points all within 25 sample distances: never closed, even on the start.
  EXPECT_FALSE(strokeNearStart(s, 0, 0));
  addStrokePoint(s, 30, 5);
  addStrokePoint(s, 30, 30);
  addStrokePoint(s, 2, 2);
  EXPECT_TRUE(strokeNearStart(s, 0, 0));
  EXPECT_TRUE(strokeNearStart(s, 10, 0));
  EXPECT_FALSE(strokeNearStart(s, 10.5, 0));
}

TEST(Freehand, ClosingDropsTrailingPointsNearTheStart) {
  // The release on the start and the point (1.5, 0.5) lie within two sample distances of the
  // start: both go before the fit.
  const FreehandSettings set = freehand(FitKind::lines, 0);
  Stroke s;
  beginStroke(s, 0, 0, 1, set);
  for (Vec2 p : {Vec2{50, 0}, Vec2{50, 50}, Vec2{0, 50}, Vec2{1.5, 0.5}}) addStrokePoint(s, p.x, p.y);
  const Path p = finishStroke(s, 0, 0, true);
  EXPECT_TRUE(p.closed);
  EXPECT_TRUE(sameVerticesFreehand(p, fitPath(pathFromPoints({{0, 0}, {50, 0}, {50, 50}, {0, 50}}, true), strokeFitSettings(set, 1))));
  ASSERT_EQ(p.verts.size(), 4u);
  // At least three points always remain, even when all lie that near the start.
  beginStroke(s, 0, 0, 1, set);
  addStrokePoint(s, 1.2, 0);
  addStrokePoint(s, 1.2, 1.2);
  const Path tiny = finishStroke(s, 0, 0, true);
  EXPECT_TRUE(tiny.closed);
  EXPECT_TRUE(sameVerticesFreehand(tiny, fitPath(pathFromPoints({{0, 0}, {1.2, 0}, {1.2, 1.2}}, true), strokeFitSettings(set, 1))));
}

TEST(Freehand, ModerateStrokeIsFittedAsAWhole) {
  Stroke s;
  const FreehandSettings set = freehand(FitKind::curves, 50);
  beginStroke(s, 0, 0, 0.05, set);
  Polyline pts = {{0, 0}};
  for (int k = 1; k <= 300; ++k) {
    const Vec2 p{k * 0.06, 2 * std::sin(k * 0.03)};
    addStrokePoint(s, p.x, p.y);
    pts.push_back(p);
  }
  const Path want = fitPath(pathFromPoints(pts, false), strokeFitSettings(set, 0.05));
  EXPECT_TRUE(sameVerticesFreehand(finishStroke(s, pts.back().x, pts.back().y, false), want));
}

TEST(Freehand, LongStrokeKeepsItsTailShort) {
  // 10,000 pointer events along a wavy line: each event refits only the tail, so the raw points
  // and segments of the tail stay few however long the stroke grows.
  Stroke s;
  beginStroke(s, 0, 0, 0.01, freehand(FitKind::curves, 50));
  size_t longestTail = 0;
  int mostSegments = 0;
  for (int k = 1; k <= 10000; ++k) {
    const double t = k * 0.004;
    addStrokePoint(s, t * 10, std::sin(t * 40));
    longestTail = std::max(longestTail, s.points.size() - size_t(s.tailStart));
    mostSegments = std::max(mostSegments, segmentCount(s.tail));
  }
  EXPECT_EQ(s.points.size(), 10001u);
  EXPECT_LE(longestTail, 601u);
  EXPECT_LE(mostSegments, 4);
  EXPECT_GT(segmentCount(s.committed), 10);
  // Far longer than 4000 tolerances: the result is the committed part and the tail joined.
  const Path drawn = strokePath(s);
  EXPECT_TRUE(drawn.verts.front().p == Vec2(0, 0));
  const Vec2 end = s.points.back();
  Stroke copy = s;
  const Path open = finishStroke(s, end.x, end.y, false);
  EXPECT_FALSE(open.closed);
  EXPECT_TRUE(open.verts.back().p == end);
  EXPECT_EQ(open.verts.size(), drawn.verts.size());
  const Path closed = finishStroke(copy, end.x, end.y, true);
  EXPECT_TRUE(closed.closed);
  EXPECT_EQ(closed.verts.size() + 1, open.verts.size());
}

TEST(Freehand, CountsSegmentKinds) {
  Path p = newPath(true);
  moveTo(p, 0, 0);
  lineTo(p, 10, 0);
  arcTo(p, 10, 10, 0.5);
  cubicTo(p, 5, 15, 2, 12, 0, 10);
  p.verts.back().kind = SegmentKind(7);  // the closing segment, of an unknown kind, counts as a curve
  const SegmentKindCounts c = countSegmentKinds(p);
  EXPECT_EQ(c.lines, 1);
  EXPECT_EQ(c.arcs, 1);
  EXPECT_EQ(c.curves, 2);
  EXPECT_EQ(countSegmentKinds(newPath(false)).lines, 0);
}

}  // namespace
}  // namespace mirsel
