/*
 * Checks path fitting from outside through fitPath, and from inside by calling the steps for
 * spans, segments, corners and merging on small hand-built point lists. The whole-path tests turn
 * points into a Path, fit it for a kind and tolerance, and compare vertices, segment kinds or
 * deviation with the input. Deviation is measured twice for the data-file and traced runs, once by
 * pathDeviation and once by a Python script, so an error in one measure cannot hide a bad fit. The
 * inner tests fill a FitContext themselves, so its point count, vertex flags and corners must
 * agree with the points whenever a case is changed.
 */
#include "vectors/fit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "geometry/contour.h"
#include "geometry/path.h"
#include "geometry/polyline.h"
#include "oracle.h"
#include "vectors/fit_internal.h"

namespace mirsel {
namespace {

constexpr double kPiFit = std::numbers::pi;

// The braces fill FitSettings by position, so the argument order here has to follow the order of
// its fields. The corner angle is in degrees, while the direct calls to detectCorners further down
// pass radians.
FitSettings settings(FitKind kind, double tol, double smoothing = 0, bool keepCorners = true, double angle = 30) {
  return FitSettings{kind, tol, smoothing, keepCorners, angle};
}

// Exact comparison with no tolerance, used where fitting must return its input or where two
// settings must act alike. Control points count only for bezier segments, so differing leftovers
// in lines and arcs do not matter.
bool sameVertices(const Path& a, const Path& b) {
  if (a.closed != b.closed || a.verts.size() != b.verts.size()) return false;
  for (size_t k = 0; k < a.verts.size(); ++k) {
    const PathVertex &x = a.verts[k], &y = b.verts[k];
    // NaN never equals itself, so without the second half an exact copy of the NaN path would be
    // reported as different. Infinities already compare equal through ==.
    auto same = [](double u, double v) { return u == v || (std::isnan(u) && std::isnan(v)); };
    if (!same(x.p.x, y.p.x) || !same(x.p.y, y.p.y) || x.kind != y.kind || !same(x.bulge, y.bulge)) return false;
    if (x.kind == SegmentKind::bezier && !(x.c1 == y.c1 && x.c2 == y.c2)) return false;
  }
  return true;
}

// Looks at vertices only: a fitted arc or curve that merely passes through q does not count, which
// is what makes this a test for kept corners.
bool hasVertexAt(const Path& p, Vec2 q) {
  for (const PathVertex& v : p.verts) {
    if (std::fabs(v.p.x - q.x) <= 1e-9 && std::fabs(v.p.y - q.y) <= 1e-9) return true;
  }
  return false;
}

// Returns n + 1 points, both ends included, running clockwise when a1 is below a0. Over a full
// turn the last point falls back on the first, so a caller building a closed path has to drop it.
Polyline circlePoints(Vec2 c, double r, double a0, double a1, int n) {
  Polyline pts;
  for (int k = 0; k <= n; ++k) {
    const double a = a0 + (a1 - a0) * k / n;
    pts.push_back({c.x + r * std::cos(a), c.y + r * std::sin(a)});
  }
  return pts;
}

// Outlines traced from fields sampled on a grid, as the tracer hands them to fitting.
std::vector<vectorstest::PointRun> tracedOutlines() {
  std::vector<vectorstest::PointRun> runs;
  const double cell = 0.1;
  auto disc = [&](int32_t c, int32_t r) {
    // Samples sit at cell centres: cell 0 is at 0.05 and cell 399 at 39.95, so the 400 x 400 grid
    // spans a 40 mm square.
    const double x = (c + 0.5) * cell, y = (r + 0.5) * cell;
    // The field is positive inside the shape and 0 on its outline, here a circle of radius 15
    // about (20, 20). The letter below keeps the same sign.
    return 15 - std::hypot(x - 20, y - 20);
  };
  // A letter "A": two slanted strokes and a bar, 3 mm thick.
  auto letter = [&](int32_t c, int32_t r) {
    const Vec2 p{(c + 0.5) * cell, (r + 0.5) * cell};
    const double d = std::min({distToSegment({5, 2}, {20, 38}, p), distToSegment({35, 2}, {20, 38}, p),
                               distToSegment({11, 16}, {29, 16}, p)});
    return 1.5 - d;
  };
  for (auto& [name, fn] : std::vector<std::pair<std::string, SampleFn>>{{"disc", disc}, {"letter", letter}}) {
    const Polygons rings = traceContours(400, 400, fn, 0, 0, cell, 0, 0, false, nullptr);
    // The ring index is appended to the name, giving "disc0" or "letter1". The tolerance test
    // searches for the words "disc" and "letter" in these names, so renaming a shape changes which
    // checks it gets.
    for (size_t k = 0; k < rings.size(); ++k) runs.push_back({name + std::to_string(k), true, rings[k]});
  }
  return runs;
}

// Fits every run with three kinds and three tolerances, and checks closedness, deviation, vertex
// count and sharp corners. Each case also writes its input and output to a text that the script
// measures afterwards.
TEST(FitPath, StaysWithinToleranceOfGeneratedInputs) {
  std::vector<vectorstest::PointRun> runs = vectorstest::readPointRuns(std::string(MIRSEL_TEST_DATA) + "/fit_inputs.txt");
  ASSERT_EQ(runs.size(), 8u);
  const std::vector<vectorstest::PointRun> traced = tracedOutlines();
  ASSERT_GE(traced.size(), 3u);  // the disc, and the letter with its hole
  runs.insert(runs.end(), traced.begin(), traced.end());

  std::string pairs;
  std::vector<double> bounds;
  std::vector<std::string> names;
  for (const vectorstest::PointRun& run : runs) {
    const Path input = pathFromPoints(run.points, run.closed);
    // The sharp turns of the noiseless shapes: they must come back as vertices.
    std::vector<Vec2> sharp;
    // Runs are chosen by words in their names. A new data run with jittered points needs "noisy"
    // in its name, or its jitter could be listed as corners the fit must keep.
    if (run.name.find("noisy") == std::string::npos && run.name.find("disc") == std::string::npos &&
        run.name.find("letter") == std::string::npos) {
      const size_t n = run.points.size();
      for (size_t i = 0; i < n; ++i) {
        // The ends of an open run have only one neighbour and so no turn; without this the modulo
        // below would pair the first point with the last.
        if (!run.closed && (i == 0 || i + 1 == n)) continue;
        const Vec2 p = run.points[i], a = run.points[(i + n - 1) % n], b = run.points[(i + 1) % n];
        // Only turns above 45 degrees are demanded, clear of the 30 degree corner angle that
        // settings() passes, so borderline turns do not decide the test.
        if (angleBetween(p - a, b - p) > kPiFit / 4) sharp.push_back(p);
      }
    }
    for (FitKind kind : {FitKind::curves, FitKind::arcs, FitKind::lines}) {
      for (double tol : {0.01, 0.1, 0.5}) {
        const Path out = fitPath(input, settings(kind, tol));
        const std::string what = run.name + " " + fitKindText(kind) + " " + std::to_string(tol);
        // Flattening adds an error of its own, so it is kept to 5 percent of the tolerance but not
        // below 0.002. Tolerance 0.01 gives 0.002 and a bound of 0.012; tolerance 0.5 gives 0.025
        // and a bound of 0.525.
        const double ftol = std::max(0.05 * tol, 0.002);
        EXPECT_EQ(out.closed, run.closed) << what;
        EXPECT_LE(pathDeviation(input, out, ftol), tol + ftol) << what;
        EXPECT_LT(vertexCount(out), int(run.points.size())) << what;
        for (Vec2 c : sharp) EXPECT_TRUE(hasVertexAt(out, c)) << what << " corner " << c.x << " " << c.y;
        // Each case adds two lines, input then output, plus one entry in bounds and one in names.
        // The script's answers are matched by position, so these four additions must stay together
        // and in step.
        pairs += vectorstest::polylineLine(run.points, run.closed);
        pairs += vectorstest::polylineLine(flattenPath(out, ftol), out.closed);
        bounds.push_back(tol + ftol);
        names.push_back(what);
      }
    }
  }

  // The same measure, independently: shapely's Hausdorff distance.
  const std::string file = testsupport::scratchPath("fit-pairs.txt");
  testsupport::writeFile(file, pairs);
  std::string out;
  ASSERT_EQ(testsupport::runTool({"/usr/bin/python3", std::string(MIRSEL_TEST_DATA) + "/hausdorff.py", file, "0.2"}, &out, &out), 0)
      << out;
  const std::vector<double> d = vectorstest::readNumbers(out);
  // Must hold before the loop below, which indexes bounds and names by the position of each
  // distance.
  ASSERT_EQ(d.size(), bounds.size()) << out;
  for (size_t k = 0; k < d.size(); ++k) EXPECT_LE(d[k], bounds[k] + 1e-9) << names[k];
  std::remove(file.c_str());
}

// Input that cannot be fitted must come back unchanged for each kind. Smoothing 50 is passed on
// purpose: it must not move the points of such a path either.
TEST(FitPath, DegenerateInputComesBackAsACopy) {
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  Path one = newPath(false);
  moveTo(one, 1, 2);
  Path tiny = newPath(false);
  moveTo(tiny, 1, 1);
  lineTo(tiny, 1 + 1e-10, 1);
  Path twoPoints = newPath(true);  // a closed path that samples to two distinct points only
  moveTo(twoPoints, 0, 0);
  lineTo(twoPoints, 1e-4, 0);
  Path withNan = pathFromPoints({{0, 0}, {nan, 1}, {5, 5}}, false);
  Path withInf = pathFromPoints({{0, 0}, {inf, 1}, {5, 5}}, true);
  const std::vector<std::pair<const char*, Path>> cases = {
      {"empty", newPath(true)}, {"one vertex", one},   {"length below 1e-9", tiny},
      {"two samples, closed", twoPoints}, {"NaN", withNan}, {"infinite", withInf}};
  for (const auto& [name, p] : cases) {
    for (FitKind kind : {FitKind::curves, FitKind::arcs, FitKind::lines}) {
      EXPECT_TRUE(sameVertices(fitPath(p, settings(kind, 0.1, 50)), p)) << name << " " << fitKindText(kind);
    }
  }
}

TEST(FitPath, HugeCoordinatesFinishWithoutFailing) {
  // Squaring 1e300 exceeds the range of a double, so squared lengths become infinite. The test
  // therefore asks only for a closed, non-empty result and no exception, not for accuracy.
  const Path big = rectPath(-1e300, -1e300, 1e300, 1e300);
  for (FitKind kind : {FitKind::curves, FitKind::arcs, FitKind::lines}) {
    const Path out = fitPath(big, settings(kind, 0.1, 30));
    EXPECT_TRUE(out.closed);
    EXPECT_GE(out.verts.size(), 1u);
  }
  EXPECT_NO_THROW(pathDeviation(big, rectPath(0, 0, 1, 1), 0.01));
}

TEST(FitPath, CollinearPointsGiveOneLine) {
  Polyline pts;
  // The products are rounded, so the points are collinear only to within rounding error, yet the
  // end vertices must equal the input ends exactly.
  for (int k = 0; k <= 100; ++k) pts.push_back({k * 0.3, k * 0.1});
  for (FitKind kind : {FitKind::lines, FitKind::arcs, FitKind::curves}) {
    const Path out = fitPath(pathFromPoints(pts, false), settings(kind, 0.1, 0, false));
    ASSERT_EQ(out.verts.size(), 2u) << fitKindText(kind);
    EXPECT_EQ(out.verts[0].kind, SegmentKind::line);
    EXPECT_TRUE(out.verts[0].p == pts.front());
    EXPECT_TRUE(out.verts[1].p == pts.back());
  }
}

TEST(FitPath, SquareKeepsFourCornersWithOneLineASide) {
  const Path square = rectPath(0, 0, 10, 10);
  const Path out = fitPath(square, defaultFitSettings());
  ASSERT_EQ(out.verts.size(), 4u);
  EXPECT_TRUE(out.closed);
  // A vertex holds the kind of the segment that starts at it, and in a closed path the last vertex
  // holds that of the closing segment. Four vertices thus cover all four sides.
  for (const PathVertex& v : out.verts) EXPECT_EQ(v.kind, SegmentKind::line);
  for (Vec2 c : {Vec2{0, 0}, Vec2{10, 0}, Vec2{10, 10}, Vec2{0, 10}}) EXPECT_TRUE(hasVertexAt(out, c));
}

TEST(FitPath, ClosedOutlineWithoutCornersIsFittedAsTwoHalves) {
  // 720 points on a circle: the point farthest from the first is the opposite one, index 360.
  Polyline pts = circlePoints({0, 0}, 10, 0, 2 * kPiFit, 720);
  pts.pop_back();
  // Neighbouring segments turn by half a degree, far below the 30 degree corner angle, so both
  // settings find no corner and must split the outline in the same place.
  for (bool keepCorners : {true, false}) {
    const Path out = fitPath(pathFromPoints(pts, true), settings(FitKind::arcs, 0.1, 0, keepCorners));
    ASSERT_EQ(out.verts.size(), 2u);
    EXPECT_TRUE(out.verts[0].p == pts[0]);
    EXPECT_TRUE(out.verts[1].p == pts[360]);
    for (const PathVertex& v : out.verts) {
      EXPECT_EQ(v.kind, SegmentKind::arc);
      // A bulge is the tangent of a quarter of the swept angle: 180 degrees gives tan 45 = 1,
      // positive for counter-clockwise.
      EXPECT_NEAR(v.bulge, 1.0, 1e-9);  // a half circle, counter-clockwise
    }
  }
}

TEST(FitArcs, QuarterCircleIsOneArc) {
  for (bool reversed : {false, true}) {
    Polyline pts = circlePoints({3, 4}, 10, 0, kPiFit / 2, 200);
    if (reversed) std::reverse(pts.begin(), pts.end());
    const ArcFit fit = arcFits(pts, 0, 200, 0.1);
    ASSERT_TRUE(fit.ok);
    // A sweep of 90 degrees gives tan 22.5, about 0.414. Reversing the points makes the arc
    // clockwise and flips the sign.
    const double expect = reversed ? -std::tan(kPiFit / 8) : std::tan(kPiFit / 8);
    EXPECT_NEAR(fit.bulge, expect, 1e-12);
    const Path out = fitPath(pathFromPoints(pts, false), settings(FitKind::arcs, 0.1, 0, false));
    ASSERT_EQ(out.verts.size(), 2u);
    EXPECT_EQ(out.verts[0].kind, SegmentKind::arc);
    EXPECT_NEAR(out.verts[0].bulge, expect, 1e-9);
  }
}

TEST(FitArcs, ArcTestLimits) {
  // A full circle, its first point repeated at the end, is never one arc, nor is any run over more
  // than 2 pi - 0.05 of it.
  const Polyline full = circlePoints({0, 0}, 10, 0, 2 * kPiFit, 400);
  EXPECT_FALSE(arcFits(full, 0, 400, 0.1).ok);
  // 390 of 400 steps sweep 6.126 radians, below the limit of about 6.233; the 398 steps in the
  // next check sweep 6.252 and are refused.
  EXPECT_TRUE(arcFits(full, 0, 390, 0.1).ok);
  EXPECT_FALSE(arcFits(full, 0, 398, 0.1).ok);
  // Radius above 100000 or below the tolerance.
  const Polyline huge = circlePoints({0, -200000}, 200000, kPiFit / 2 - 5e-4, kPiFit / 2 + 5e-4, 100);
  EXPECT_FALSE(arcFits(huge, 0, 100, 0.001).ok);
  const Path hugeOut = fitPath(pathFromPoints(huge, false), settings(FitKind::arcs, 0.001, 0, false));
  for (const PathVertex& v : hugeOut.verts) EXPECT_EQ(v.kind, SegmentKind::line);
  EXPECT_GE(hugeOut.verts.size(), 3u);  // the sagitta, 0.0625 mm, is far above the tolerance
  const Polyline small = circlePoints({0, 0}, 0.05, 0, kPiFit, 20);
  // The same points are refused at tolerance 0.1, which exceeds the radius of 0.05, and accepted
  // at 0.01.
  EXPECT_FALSE(arcFits(small, 0, 20, 0.1).ok);
  EXPECT_TRUE(arcFits(small, 0, 20, 0.01).ok);
  // Steps of more than a quarter turn, and collinear points.
  // (The tolerances here are wide enough for the chords' midpoints.)
  EXPECT_TRUE(arcFits(circlePoints({0, 0}, 10, 0, kPiFit * 176 / 180, 2), 0, 2, 3).ok);
  // Two steps of 100 degrees each. The chord midpoints lie about 3.6 from the circle, within the
  // tolerance of 4, so only the quarter-turn rule can refuse this; the next case, with steps of 85
  // degrees, passes at the same tolerance.
  EXPECT_FALSE(arcFits(circlePoints({0, 0}, 10, 0, kPiFit * 200 / 180, 2), 0, 2, 4).ok);
  EXPECT_TRUE(arcFits(circlePoints({0, 0}, 10, 0, kPiFit * 170 / 180, 2), 0, 2, 4).ok);
  EXPECT_FALSE(arcFits({{0, 0}, {1, 1}, {2, 2}}, 0, 2, 0.1).ok);
}

TEST(FitStretches, TwoPointStretchIsOneLine) {
  const Polyline pts = {{0, 0}, {3, 1}};
  Path lines = newPath(false), arcs = newPath(false);
  // The span functions append to a path that already holds the start point, so each path needs its
  // moveTo first.
  moveTo(lines, 0, 0);
  moveTo(arcs, 0, 0);
  fitLineSpan(pts, 0, 1, 0.1, lines);
  fitArcSpan(pts, 0, 1, 0.1, arcs);
  for (const Path* p : {&lines, &arcs}) {
    ASSERT_EQ(p->verts.size(), 2u);
    EXPECT_EQ(p->verts[0].kind, SegmentKind::line);
    EXPECT_TRUE(p->verts[1].p == pts[1]);
  }
  FitContext ctx;
  ctx.n = 2;
  ctx.pts = pts;
  ctx.isVertex = {true, true};
  std::vector<FitSegment> pieces;
  // Both tangents point away from the chord, yet two points must still give a line rather than a
  // cubic bent to follow them.
  fitCurveSpan(ctx, 0, 1, {0, 1}, {0, 1}, 0.1, pieces, 0);
  ASSERT_EQ(pieces.size(), 1u);
  EXPECT_TRUE(pieces[0].isLine);
}

TEST(FitStretches, ReachSearchFindsTheLastPassAfterFailures) {
  // Passes up to 37, with a hole at 4 that the doubling probes step over.
  auto test = [](int, int j) { return j <= 37 && j != 4; };
  EXPECT_EQ(furthestReach(0, 100, test), 37);
  // Even when nothing passes, the result is one step past the start, so a caller that moves on to
  // the returned index advances.
  EXPECT_EQ(furthestReach(0, 1, [](int, int) { return false; }), 1);
  EXPECT_EQ(furthestReach(10, 1000, [](int, int j) { return j <= 500; }), 500);
}

// Builds an open run one unit apart in x, with even points at 0 and odd ones at the amplitude. No
// point is marked as an input vertex and no corners are set, so nothing but the fit itself divides
// the run.
FitContext zigzagContext(int count, double amplitude) {
  FitContext ctx;
  for (int k = 0; k < count; ++k) ctx.pts.push_back({double(k), k % 2 ? amplitude : 0.0});
  ctx.n = count;
  ctx.isVertex.assign(size_t(count), false);
  return ctx;
}

TEST(FitCurves, DepthLimitAndTwoPointPiecesBecomeLines) {
  // No cubic follows a zigzag of 1 mm at 0.001 mm: below the depth limit the span is split...
  const FitContext ctx = zigzagContext(3, 1.0);
  std::vector<FitSegment> pieces;
  // Depth 40 is the last that may still split: three points become the pieces 0-1 and 1-2.
  fitCurveSpan(ctx, 0, 2, {1, 0}, {-1, 0}, 0.001, pieces, 40);
  ASSERT_EQ(pieces.size(), 2u);
  for (const FitSegment& s : pieces) {
    EXPECT_TRUE(s.isLine);
    EXPECT_EQ(s.last - s.first, 1);
  }
  // ...and beyond depth 40 it is taken as one line.
  pieces.clear();
  fitCurveSpan(ctx, 0, 2, {1, 0}, {-1, 0}, 0.001, pieces, 41);
  ASSERT_EQ(pieces.size(), 1u);
  EXPECT_TRUE(pieces[0].isLine);
  EXPECT_EQ(pieces[0].first, 0);
  EXPECT_EQ(pieces[0].last, 2);
  // From depth 0 every piece still comes out, in order and covering the span.
  const FitContext wide = zigzagContext(64, 1.0);
  pieces.clear();
  fitCurveSpan(wide, 0, 63, {1, 0}, {-1, 0}, 0.001, pieces, 0);
  ASSERT_FALSE(pieces.empty());
  EXPECT_EQ(pieces.front().first, 0);
  EXPECT_EQ(pieces.back().last, 63);
  // Neighbouring pieces share their joint index, so a gap or an overlap would show up here.
  for (size_t k = 1; k < pieces.size(); ++k) EXPECT_EQ(pieces[k].first, pieces[k - 1].last);
}

TEST(FitCurves, StraightRunWithKinkedTangentsIsACubicOrStillALine) {
  FitContext ctx;
  for (int k = 0; k <= 20; ++k) ctx.pts.push_back({double(k), 0});
  ctx.n = 30;  // an inner stretch of a longer open run: its ends are not breaks
  ctx.isVertex.assign(ctx.pts.size(), false);
  // Tangents along the chord: a line.
  FitAttempt at = fitSegment(ctx, 2, 12, {1, 0}, {-1, 0}, 0.1);
  EXPECT_TRUE(at.ok && at.segment.isLine);
  // Kinked tangents: a cubic that follows the run within the tolerance...
  at = fitSegment(ctx, 2, 12, normalized({1, 0.06}), normalized({-1, 0.06}), 0.1);
  EXPECT_TRUE(at.ok);
  EXPECT_FALSE(at.segment.isLine);
  // ...and when that cubic misses, the run is still accepted as a line.
  at = fitSegment(ctx, 2, 12, normalized({0, 1}), normalized({0, 1}), 0.001);
  EXPECT_TRUE(at.ok && at.segment.isLine);
  // At a break the tangent is not asked.
  ctx.corners = {2};
  // Index 2 is now a corner, so the start tangent, tilted by about 27 degrees, must not keep the
  // run from being a line.
  at = fitSegment(ctx, 2, 12, normalized({1, 0.5}), {-1, 0}, 0.1);
  EXPECT_TRUE(at.ok && at.segment.isLine);
}

TEST(FitCurves, MergeNeverCrossesABreak) {
  FitContext ctx;
  for (int k = 0; k <= 20; ++k) ctx.pts.push_back({double(k), 0});
  ctx.n = 21;
  ctx.isVertex.assign(ctx.pts.size(), true);
  auto line = [](int a, int b) {
    FitSegment s;
    s.first = a;
    s.last = b;
    s.startTangent = {1, 0};
    s.endTangent = {-1, 0};
    s.isLine = true;
    return s;
  };
  std::vector<FitSegment> list = {line(0, 5), line(5, 10), line(10, 15), line(15, 20)};
  std::vector<FitSegment> merged = list;
  // Merging changes the list in place, so each case starts from a fresh copy. With no corner, the
  // four collinear pieces become one.
  mergeSegments(ctx, merged, 0.1);
  ASSERT_EQ(merged.size(), 1u);
  ctx.corners = {10};
  merged = list;
  mergeSegments(ctx, merged, 0.1);
  ASSERT_EQ(merged.size(), 2u);
  EXPECT_EQ(merged[0].last, 10);
  // A closed run never merges across its index 0 or n.
  FitContext ring = ctx;
  ring.corners.clear();
  ring.closed = true;
  // Index 10 is now where the ring wraps round. Corners were cleared, so only that rule can stop
  // the merge: 0-5 and 5-10 join, while 10-15 stays apart.
  ring.n = 10;
  merged = {line(0, 5), line(5, 10), line(10, 15)};
  mergeSegments(ring, merged, 0.1);
  ASSERT_EQ(merged.size(), 2u);
  EXPECT_EQ(merged[0].last, 10);
}

TEST(FitPath, SettingsAreClamped) {
  // A wobbly open run with a few bends.
  Polyline pts;
  for (int k = 0; k <= 400; ++k) {
    const double x = k * 0.05;
    // A sine wave with a small bump at every seventh point and an added slope from x = 10, which
    // gives smoothing and corner angle something to act on.
    pts.push_back({x, std::sin(x) * 2 + (k % 7 == 0 ? 0.01 : 0) + (x > 10 ? (x - 10) * 1.5 : 0)});
  }
  const Path in = pathFromPoints(pts, false);
  auto same = [&](FitSettings a, FitSettings b) { return sameVertices(fitPath(in, a), fitPath(in, b)); };
  // Each pair sets a value outside the range against the limit itself; equal results show the
  // clamp. The limits are 0 and 100 for smoothing, 0.1 and 179 degrees for the corner angle, and
  // 0.0001 as the least tolerance.
  EXPECT_TRUE(same(settings(FitKind::curves, 0.05, 150), settings(FitKind::curves, 0.05, 100)));
  EXPECT_TRUE(same(settings(FitKind::curves, 0.05, -3), settings(FitKind::curves, 0.05, 0)));
  EXPECT_TRUE(same(settings(FitKind::arcs, 0.05, 0, true, 0.01), settings(FitKind::arcs, 0.05, 0, true, 0.1)));
  EXPECT_TRUE(same(settings(FitKind::arcs, 0.05, 0, true, 200), settings(FitKind::arcs, 0.05, 0, true, 179)));
  const Path square = rectPath(0, 0, 1, 1);
  EXPECT_TRUE(sameVertices(fitPath(square, settings(FitKind::lines, 0)), fitPath(square, settings(FitKind::lines, 0.0001))));
  EXPECT_TRUE(sameVertices(fitPath(square, settings(FitKind::lines, -2)), fitPath(square, settings(FitKind::lines, 0.0001))));
  // Values above 2 fit lines.
  EXPECT_TRUE(same(settings(FitKind(7), 0.05), settings(FitKind::lines, 0.05)));
  EXPECT_EQ(fitKindText(FitKind(3)), "");
  EXPECT_EQ(fitKindText(FitKind::curves), "Curves");
  EXPECT_EQ(fitKindText(FitKind::arcs), "Arcs");
  EXPECT_EQ(fitKindText(FitKind::lines), "Lines");
  const FitSettings d = defaultFitSettings();
  EXPECT_EQ(d.fit, FitKind::curves);
  EXPECT_EQ(d.tolerance, 0.1);
  EXPECT_EQ(d.smoothing, 0);
  EXPECT_TRUE(d.keepCorners);
  EXPECT_EQ(d.cornerAngle, 30);
}

TEST(FitPath, SmoothingKeepsTheEndsOfAnOpenPath) {
  Polyline pts;
  for (int k = 0; k <= 300; ++k) pts.push_back({k * 0.1, (k % 2 ? 0.05 : -0.05) + 0.01 * k});
  const Path in = pathFromPoints(pts, false);
  for (FitKind kind : {FitKind::curves, FitKind::arcs, FitKind::lines}) {
    const Path out = fitPath(in, settings(kind, 0.05, 40));
    ASSERT_GE(out.verts.size(), 2u);
    // Smoothing averages neighbouring points and could pull the ends inward; they must equal the
    // input ends exactly.
    EXPECT_TRUE(out.verts.front().p == pts.front());
    EXPECT_TRUE(out.verts.back().p == pts.back());
    // The smoothing took the zigzag out: far fewer vertices than without it.
    EXPECT_LT(vertexCount(out) * 4, vertexCount(fitPath(in, settings(kind, 0.05))));
  }
}

TEST(FitCorners, NearbySharpTurnsGiveOnlyTheStronger) {
  // A run with a 90-degree turn at index 10 and a 60-degree one 0.2 mm further on.
  Polyline pts;
  for (int k = 0; k <= 10; ++k) pts.push_back({k * 0.1, 0});
  pts.push_back({1, 0.2});
  // Direction 90 + 60 = 150 degrees: the run goes right, turns up at index 10, then turns by
  // another 60 degrees at index 11.
  const Vec2 d = {std::cos(kPiFit / 2 + kPiFit / 3), std::sin(kPiFit / 2 + kPiFit / 3)};
  for (int k = 1; k <= 10; ++k) pts.push_back(Vec2{1, 0.2} + d * (0.1 * k));
  std::vector<bool> vertex(pts.size(), true);
  // The turns lie 0.2 apart. With 0.1 as the last argument both are reported; with 0.5 they are
  // close enough to compete, and one remains.
  const std::vector<int> both = detectCorners(pts, vertex, false, kPiFit / 6, 0.1);
  EXPECT_EQ(both, (std::vector<int>{10, 11}));
  const std::vector<int> one = detectCorners(pts, vertex, false, kPiFit / 6, 0.5);
  EXPECT_EQ(one.size(), 1u);
  // Only vertices of the input can be corners.
  std::vector<bool> none(pts.size(), false);
  EXPECT_TRUE(detectCorners(pts, none, false, kPiFit / 6, 0.1).empty());
}

TEST(PathDeviation, MeasuresTheLargestGap) {
  const Path a = pathFromPoints({{0, 0}, {10, 0}}, false);
  const Path b = pathFromPoints({{0, 1}, {10, 1}}, false);
  EXPECT_EQ(pathDeviation(a, a, 0.01), 0);
  EXPECT_NEAR(pathDeviation(a, b, 0.01), 1, 1e-12);
  const Path c = circlePath(0, 0, 10);
  EXPECT_EQ(pathDeviation(c, c, 0.01), 0);
  // An empty first path measures 0, so a deviation of 0 alone does not prove that any points were
  // compared.
  EXPECT_EQ(pathDeviation(newPath(false), c, 0.01), 0);
  // Far apart, beyond the reach of the grid's search.
  const Path far = pathFromPoints({{1e6, 0}, {1e6 + 1, 0}}, false);
  // The largest gap is from (0, 0) to the nearest point of the other path, (1e6, 0). The other way
  // round it is smaller: 1e6 + 1 - 10 = 999991.
  EXPECT_NEAR(pathDeviation(a, far, 0.01), 1e6, 1e-6);
}

}  // namespace
}  // namespace mirsel
