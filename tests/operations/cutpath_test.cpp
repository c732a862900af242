// Laser cut contours: conversion from moves, splitting, ordering with start points, shared edges
// burnt once, tabs and perforation.
#include "operations/cutpath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "geometry/path.h"

namespace mirsel {
namespace {

// The centre counts for arcs only, so straight moves leave it at (0, 0).
Move mvCutpath(MoveKind k, double x, double y, double cx = 0, double cy = 0) {
  Move m;
  m.kind = k;
  m.x = x;
  m.y = y;
  m.cx = cx;
  m.cy = cy;
  return m;
}

// A closed polygon contour through the points, back to the first.
CutPath polygonCut(const std::vector<Vec2>& pts) {
  CutPath c;
  c.start = pts[0];
  // The index runs up to and including the size, and the modulo turns the last step into the
  // closing piece back to the first point. A polygon of n points thus gives n pieces, while the
  // start is stored apart from them. At least one point is needed, as the start is read from it.
  for (size_t i = 1; i <= pts.size(); ++i) {
    CutPoint p;
    p.x = pts[i % pts.size()].x;
    p.y = pts[i % pts.size()].y;
    p.power = 100;
    c.points.push_back(p);
  }
  return c;
}

// Counter-clockwise from the lower left corner: bottom, right, top, left. With side s the right
// edge covers the lengths s to 2s and the left edge 3s to 4s, which the expected stretches below
// rely on.
CutPath square(double x, double y, double s) {
  return polygonCut({{x, y}, {x + s, y}, {x + s, y + s}, {x, y + s}});
}

CutPath line(Vec2 a, Vec2 b) {
  CutPath c;
  c.start = a;
  CutPoint p;
  p.x = b.x;
  p.y = b.y;
  p.power = 100;
  c.points.push_back(p);
  return c;
}

// All five ordering switches are off, so a test turns on just the one it is about and the result
// cannot come from another. The other settings keep their defaults.
LaserCutParams allOff() {
  LaserCutParams p;
  p.innerFirst = p.shortestTravel = p.allowReverse = p.bestStart = p.startAtCorner = false;
  return p;
}

// The burning stretches (from, to) along the contour, off pieces left out, neighbours joined.
std::vector<std::pair<double, double>> burnt(const CutPath& c) {
  std::vector<std::pair<double, double>> out;
  double m = 0;
  for (size_t i = 0; i < c.points.size(); ++i) {
    // A piece stores only its end; its start is the end of the piece before it, or the start of
    // the contour for piece 0.
    const double l = cutPieceLength(cutPieceStart(c, i), c.points[i]);
    if (!c.points[i].off) {
      // Splitting a contour leaves several burning pieces in a row, which must count as one
      // stretch. An off piece adds to m without touching the list, so the next burning piece
      // begins a new stretch. Stretches that meet at the start of a closed contour are not joined.
      if (!out.empty() && std::abs(out.back().second - m) < 1e-9)
        out.back().second = m + l;
      else
        out.push_back({m, m + l});
    }
    m += l;
  }
  return out;
}

// Both ends of each stretch are lengths from the start of the contour. The size is asserted first
// so that the loop cannot run past the wanted list.
void expectStretches(const std::vector<std::pair<double, double>>& got,
                     const std::vector<std::pair<double, double>>& want, const char* what) {
  ASSERT_EQ(got.size(), want.size()) << what;
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_NEAR(got[i].first, want[i].first, 1e-9) << what << " #" << i;
    EXPECT_NEAR(got[i].second, want[i].second, 1e-9) << what << " #" << i;
  }
}

TEST(CutPath, FromMoves) {
  // The feed to (9, 9) has no contour to belong to and is dropped. The plunge to (1, 1) is
  // replaced by the rapid and plunge at (0, 0). There the feed to (0, 0) and the second feed to
  // (5, 0) have no length, which leaves one line and one arc.
  const std::vector<Move> moves{mvCutpath(MoveKind::feed, 9, 9), mvCutpath(MoveKind::plunge, 1, 1), mvCutpath(MoveKind::rapid, 0, 0), mvCutpath(MoveKind::plunge, 0, 0),
                                mvCutpath(MoveKind::feed, 0, 0),  mvCutpath(MoveKind::feed, 5, 0),   mvCutpath(MoveKind::feed, 5, 0), mvCutpath(MoveKind::arcCcw, 5, 10, 5, 5),
                                mvCutpath(MoveKind::rapid, 1, 1), mvCutpath(MoveKind::rapid, 2, 2),  mvCutpath(MoveKind::feed, 3, 2)};
  const std::vector<CutPath> cuts = movesToCutPaths(moves);
  ASSERT_EQ(cuts.size(), 2u);  // the rapid to (1, 1) opened a contour without points
  EXPECT_EQ(cuts[0].start, (Vec2{0, 0}));
  ASSERT_EQ(cuts[0].points.size(), 2u);
  EXPECT_EQ(cuts[0].points[1].kind, MoveKind::arcCcw);
  EXPECT_EQ(cuts[0].points[1].cx, 5);
  EXPECT_EQ(cuts[1].start, (Vec2{2, 2}));
  // With neither a rapid nor a plunge no start point is known, so feeds alone give no contour.
  EXPECT_TRUE(movesToCutPaths({mvCutpath(MoveKind::feed, 1, 0), mvCutpath(MoveKind::feed, 2, 0)}).empty());
}

TEST(CutPath, ArcSplitIntoThreeArcsAboutItsCentre) {
  // A half circle of radius 2 about (0, 0), counter-clockwise from (2, 0) to (-2, 0).
  CutPath c;
  c.start = {2, 0};
  CutPoint p;
  p.kind = MoveKind::arcCcw;
  p.x = -2;
  p.y = 0;
  p.power = 40;
  c.points.push_back(p);
  const double L = cutPathLength(c);
  EXPECT_NEAR(L, 2 * std::numbers::pi, 1e-12);
  // Positions are lengths along the contour, here a third and two thirds of 2 pi. Two positions
  // inside a piece turn it into three.
  splitCutPath(c, {L / 3, 2 * L / 3});
  ASSERT_EQ(c.points.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    const CutPoint& q = c.points[i];
    EXPECT_EQ(q.kind, MoveKind::arcCcw);
    EXPECT_EQ(q.cx, 0);
    EXPECT_EQ(q.power, 40);
    EXPECT_NEAR(std::hypot(q.x, q.y), 2, 1e-12);
    // The pieces end at 60, 120 and 180 degrees. Pi stands first so that the division by 3 is done
    // in floating point and not on integers.
    const double a = std::numbers::pi * (i + 1) / 3;
    EXPECT_NEAR(q.x, 2 * std::cos(a), 1e-12);
    EXPECT_NEAR(q.y, 2 * std::sin(a), 1e-12);
  }
  EXPECT_NEAR(cutPathLength(c), L, 1e-12);
  const std::vector<double> mids = pieceMidpoints(c);
  EXPECT_NEAR(mids[1], L / 2, 1e-12);
  // One start point and eight chords for each arc of 60 degrees make 25 points.
  EXPECT_EQ(cutPolyline(c).size(), 1u + 3 * 8);
  // The point (0, 5) is nearest to the top of the half circle, (0, 2), which lies half way along
  // it at a distance of 3.
  const NearestOnCut n = nearestOnCutPath(c, {0, 5});
  EXPECT_NEAR(n.position, L / 2, 1e-9);
  EXPECT_NEAR(n.dist, 3, 1e-3);
}

TEST(CutPath, CornersRotationAndReversal) {
  const CutPath sq = square(0, 0, 10);
  EXPECT_EQ(cornerIndices(sq), (std::vector<int32_t>{0, 1, 2, 3}));
  // A circle of four quarter arcs has no corner.
  CutPath circle;
  circle.start = {1, 0};
  for (Vec2 e : std::vector<Vec2>{{0, 1}, {-1, 0}, {0, -1}, {1, 0}}) {
    CutPoint p;
    p.kind = MoveKind::arcCcw;
    p.x = e.x;
    p.y = e.y;
    circle.points.push_back(p);
  }
  // The quarter arcs meet with the same tangent, so the direction does not turn at their joints
  // although each joint is a vertex.
  EXPECT_TRUE(cornerIndices(circle).empty());
  // A zero-length piece makes the vertices at both of its ends corners.
  CutPath flat = polygonCut({{0, 0}, {5, 0}, {10, 0}, {10, 10}, {0, 10}});
  // The copy of (5, 0) makes piece 1 run from vertex 1 to vertex 2 at the same place. Without it
  // (5, 0) lies in the middle of a straight edge and is no corner. Inserting an element of the
  // same vector is allowed: the standard library has to cope with the reference into its own
  // storage.
  flat.points.insert(flat.points.begin() + 1, flat.points[0]);
  const std::vector<int32_t> cs = cornerIndices(flat);
  EXPECT_NE(std::find(cs.begin(), cs.end(), 1), cs.end());
  EXPECT_NE(std::find(cs.begin(), cs.end(), 2), cs.end());

  // Vertex 2 becomes the start, and the last piece has to lead back to it, or the contour would no
  // longer be closed.
  const CutPath r = rotateCutPath(sq, 2);
  EXPECT_EQ(r.start, (Vec2{10, 10}));
  EXPECT_EQ(r.points.back().x, 10);
  EXPECT_EQ(r.points.back().y, 10);
  const CutPath back = reverseCutPath(circle);
  // Running backwards from (1, 0), the first piece is the old last quarter, so it ends at (0, -1)
  // and turns clockwise.
  EXPECT_EQ(back.points[0].kind, MoveKind::arcCw);
  EXPECT_EQ(back.points[0].x, 0);
  EXPECT_EQ(back.points[0].y, -1);
}

TEST(CutOrder, SwitchesOff) {
  // The input is chosen so that each switch would change it: the second square is nearest to the
  // beam at (0, 0), and the line ends closer to the beam than it starts.
  const std::vector<CutPath> cuts{square(50, 50, 5), square(0, 0, 5), line({20, 0}, {10, 0})};
  const std::vector<CutPath> out = orderCutPaths(cuts, allOff(), 0, 0);
  ASSERT_EQ(out.size(), 3u);
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(out[i].start, cuts[i].start);
}

TEST(CutOrder, NestedShapesInsideFirst) {
  const CutPath A = square(0, 0, 100), B = square(10, 10, 80), C = square(20, 20, 60);
  for (bool nearest : {false, true}) {
    LaserCutParams p = allOff();
    p.innerFirst = true;
    p.shortestTravel = nearest;
    // The beam stands on the start of A, so the nearest contour is the outermost one. It still
    // comes last, as nesting goes before travel.
    const std::vector<CutPath> out = orderCutPaths({A, B, C}, p, 0, 0);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0].start, C.start);
    EXPECT_EQ(out[1].start, B.start);
    EXPECT_EQ(out[2].start, A.start);
  }
  // Input order otherwise: a hole drawn after its outline is cut before it, the rest keep their places.
  LaserCutParams q = allOff();
  q.innerFirst = true;
  const std::vector<CutPath> kept = orderCutPaths({square(200, 0, 5), A, B, square(300, 0, 5)}, q, 0, 0);
  ASSERT_EQ(kept.size(), 4u);
  EXPECT_EQ(kept[0].start.x, 200);
  EXPECT_EQ(kept[1].start, B.start);
  EXPECT_EQ(kept[2].start, A.start);
  EXPECT_EQ(kept[3].start.x, 300);
  // Two equal squares on top of each other: neither lies inside the other.
  LaserCutParams p = allOff();
  p.innerFirst = true;
  // Only the count is checked, because equal squares cannot be told apart by their starts. Both
  // must come out.
  const std::vector<CutPath> twin = orderCutPaths({square(0, 0, 5), square(0, 0, 5)}, p, 0, 0);
  EXPECT_EQ(twin.size(), 2u);
}

TEST(CutOrder, OpenLinesReverseTowardsTheBeam) {
  const CutPath l = line({10, 0}, {1, 0});
  LaserCutParams p = allOff();
  EXPECT_EQ(orderCutPaths({l}, p, 0, 0)[0].start, (Vec2{10, 0}));
  p.allowReverse = true;
  EXPECT_EQ(orderCutPaths({l}, p, 0, 0)[0].start, (Vec2{1, 0}));
  // Both ends are 5 from the beam; on a tie the line keeps the direction it was drawn in.
  const CutPath even = line({-5, 0}, {5, 0});
  EXPECT_EQ(orderCutPaths({even}, p, 0, 0)[0].start, (Vec2{-5, 0}));
}

TEST(CutOrder, CornerAndNearestStarts) {
  // A square drawn from the middle of its bottom edge: its first corner is vertex 1, (10, 0).
  const CutPath sq = polygonCut({{5, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}});
  LaserCutParams p = allOff();
  p.startAtCorner = true;
  // The beam at (0, 12) is closest to the corner (0, 10), yet without bestStart the first corner
  // in drawing order is taken. With bestStart, below, the near corner wins.
  EXPECT_EQ(orderCutPaths({sq}, p, 0, 12)[0].start, (Vec2{10, 0}));
  p.bestStart = true;
  EXPECT_EQ(orderCutPaths({sq}, p, 0, 12)[0].start, (Vec2{0, 10}));
  p.startAtCorner = false;
  // With startAtCorner off, vertices on a straight edge can be starts as well. From (6, -1) the
  // point (5, 0) is 1.41 away and the corner (10, 0) 4.12.
  EXPECT_EQ(orderCutPaths({sq}, p, 6, -1)[0].start, (Vec2{5, 0}));
  // A circle of arcs has no corner: vertex 0 alone, its vertex nearest the beam with bestStart.
  CutPath circle;
  circle.start = {1, 0};
  for (Vec2 e : std::vector<Vec2>{{0, 1}, {-1, 0}, {0, -1}, {1, 0}}) {
    CutPoint c;
    c.kind = MoveKind::arcCcw;
    c.x = e.x;
    c.y = e.y;
    circle.points.push_back(c);
  }
  LaserCutParams corner = allOff();
  corner.startAtCorner = true;
  EXPECT_EQ(orderCutPaths({circle}, corner, 0, -5)[0].start, (Vec2{1, 0}));
  corner.bestStart = true;
  EXPECT_EQ(orderCutPaths({circle}, corner, 0, -5)[0].start, (Vec2{0, -1}));
  // Nearest next from the end of each cut.
  LaserCutParams q = allOff();
  q.shortestTravel = true;
  // A closed square ends where it starts, so from (0, 0) the next start is 50 away and the last
  // another 50. The input is in the opposite order.
  const std::vector<CutPath> out = orderCutPaths({square(100, 0, 5), square(50, 0, 5), square(0, 0, 5)}, q, 0, 0);
  EXPECT_EQ(out[0].start.x, 0);
  EXPECT_EQ(out[1].start.x, 50);
  EXPECT_EQ(out[2].start.x, 100);
}

TEST(CutOverlaps, SharedEdgeBurntOnce) {
  const CutPath left = square(0, 0, 10), right = square(10, 0, 10);
  for (bool swapped : {false, true}) {
    // The contour that comes first in the list keeps its lines and the later one gives way, so
    // both orders are tried. The two squares run along the shared edge in opposite directions,
    // which must not hide the overlap.
    std::vector<CutPath> cuts = swapped ? std::vector<CutPath>{right, left} : std::vector<CutPath>{left, right};
    dropOverlappingLines(cuts, 0.025);
    expectStretches(burnt(cuts[0]), {{0, 40}}, "first keeps all");
    // The left square's shared edge is its second (10..20), the right square's its fourth (30..40).
    if (swapped)
      expectStretches(burnt(cuts[1]), {{0, 10}, {20, 40}}, "left loses its right edge");
    else
      expectStretches(burnt(cuts[1]), {{0, 30}}, "right loses its left edge");
  }
}

TEST(CutOverlaps, PartialParallelAndArcs) {
  struct Case {
    CutPath later;
    std::vector<std::pair<double, double>> burnt;
    const char* what;
  };
  const CutPath first = line({0, 0}, {10, 0});
  // In the first case the lines share x 6 to 10, which is 0 to 4 along the later one. In the
  // second the shared 0.02 is shorter than the distance d of 0.025. In the third 0.0375 is 1.5
  // times d, too far apart to count as the same line.
  for (const Case& k : std::vector<Case>{{line({6, 0}, {16, 0}), {{4, 10}}, "partial overlap clamped"},
                                         {line({-3, 0}, {0.02, 0}), {{0, 3.02}}, "overlap of 0.02 ignored"},
                                         {line({0, 0.0375}, {10, 0.0375}), {{0, 10}}, "parallel at 1.5 d"},
                                         {line({0, 0.02}, {10, 0.02}), {}, "parallel within d"}}) {
    std::vector<CutPath> cuts{first, k.later};
    dropOverlappingLines(cuts, 0.025);
    expectStretches(burnt(cuts[1]), k.burnt, k.what);
  }
  CutPath arc;
  arc.start = {2, 0};
  CutPoint p;
  p.kind = MoveKind::arcCcw;
  p.x = -2;
  arc.points.push_back(p);
  // Even two identical half circles both go on burning: arcs take no part in dropping overlaps.
  std::vector<CutPath> arcs{arc, arc};
  dropOverlappingLines(arcs, 0.025);
  EXPECT_FALSE(arcs[1].points[0].off);
}

TEST(CutTabs, AutomaticTabs) {
  // A square of side 25: length 100.
  struct Case {
    double size;
    int32_t count;
    bool bySpacing;
    double spacing;
    int32_t most;
    double side;
    int tabs;
    double tabLength;
  };
  // Size 40 is cut to half the pitch of 100 / 4 = 25, hence 12.5. By spacing, a length of 1000 at
  // 50 asks for 20 tabs and is held at the most, 10. A length of 60 asks for about one and is
  // raised to the count, 4.
  for (const Case& k : std::vector<Case>{{0.5, 4, false, 50, 10, 25, 4, 0.5},
                                         {40, 4, false, 50, 10, 25, 4, 12.5},
                                         {0.5, 4, true, 50, 10, 250, 10, 0.5},
                                         {0.5, 4, true, 50, 10, 15, 4, 0.5}}) {
    LaserCutParams p;
    p.tabSize = k.size;
    p.tabCount = k.count;
    p.tabsBySpacing = k.bySpacing;
    p.tabSpacing = k.spacing;
    p.tabCountMax = k.most;
    std::vector<CutPath> cuts{square(0, 0, k.side), line({0, -5}, {50, -5})};
    placeCutTabs(cuts, p, {}, 1);
    const double L = 4 * k.side;
    std::vector<std::pair<double, double>> want;
    double from = 0;
    for (int i = 0; i < k.tabs; ++i) {
      // Tabs are centred in equal shares of the length, so for 100 and 4 tabs they lie at 12.5,
      // 37.5, 62.5 and 87.5. None touches the start, which leaves one stretch more than there are
      // tabs.
      const double c = (i + 0.5) * L / k.tabs;
      want.push_back({from, c - k.tabLength / 2});
      from = c + k.tabLength / 2;
    }
    want.push_back({from, L});
    expectStretches(burnt(cuts[0]), want, "tabs");
    expectStretches(burnt(cuts[1]), {{0, 50}}, "open cut keeps no tab");
  }
  // Tab power keeps the tabs burning, lower.
  LaserCutParams p;
  p.tabPower = 20;
  std::vector<CutPath> cuts{square(0, 0, 25)};
  placeCutTabs(cuts, p, {}, 1);
  int low = 0;
  for (const CutPoint& q : cuts[0].points) {
    EXPECT_FALSE(q.off);
    if (q.power == 20) ++low;
  }
  // The tabs lie in the middle of the sides, so no corner divides one and each is a single piece
  // of low power.
  EXPECT_EQ(low, 4);
}

TEST(CutTabs, CountsCappedFarAboveUse) {
  LaserCutParams p;
  p.tabCount = 2147483647;
  std::vector<CutPath> cuts{square(0, 0, 25)};
  placeCutTabs(cuts, p, {}, 1);
  EXPECT_EQ(burnt(cuts[0]).size(), static_cast<size_t>(kMaxTabsPerShape) + 1);
  p.tabCount = 4;
  p.tabsBySpacing = true;
  // A length of 100 over this spacing is 1e302, which fits no int32_t. Converting such a value is
  // undefined in C++, so the limit has to apply before the conversion.
  p.tabSpacing = 1e-300;
  p.tabCountMax = 2147483647;
  std::vector<CutPath> again{square(0, 0, 25)};
  placeCutTabs(again, p, {}, 1);
  EXPECT_EQ(burnt(again[0]).size(), static_cast<size_t>(kMaxTabsPerShape) + 1);
}

TEST(CutTabs, InnerShapesSkipped) {
  LaserCutParams p;
  p.skipInnerTabs = true;
  std::vector<CutPath> cuts{square(0, 0, 100), square(40, 40, 10)};
  placeCutTabs(cuts, p, {}, 1);
  // Four tabs cut the outer square into five stretches. The inner square lies within it and stays
  // whole.
  EXPECT_EQ(burnt(cuts[0]).size(), 5u);
  EXPECT_EQ(burnt(cuts[1]).size(), 1u);
}

TEST(CutTabs, HandPlacedTabWrapsRoundTheStart) {
  Path sq = rectPath(0, 0, 10, 10);
  LaserCutParams p;
  p.manualTabs = true;
  p.tabSize = 2;
  // A tab is a vector id and a position as a share of the whole length, of which only the fraction
  // counts: 2.125 becomes 0.125, and 0.125 * 40 = 5 along the bottom edge. Ids are matched through
  // the second list, so 8 means the second square.
  const std::vector<Vec2> pts = manualTabPoints({sq, sq}, {7, 8}, {{8, 0.0}, {8, 2.125}, {5, 0.5}});
  ASSERT_EQ(pts.size(), 2u);  // id 5 names no vector
  EXPECT_NEAR(pts[0].x, 0, 1e-9);
  EXPECT_NEAR(pts[0].y, 0, 1e-9);
  EXPECT_NEAR(pts[1].x, 5, 1e-9);
  EXPECT_NEAR(pts[1].y, 0, 1e-9);

  std::vector<CutPath> cuts{square(0, 0, 10), line({0, -0.2}, {10, -0.2})};
  // A tab of size 2 centred on the start covers 39 to 40 and 0 to 1, so it has to be split in two.
  // The open line is only 0.2 from that point, within the reach of 0.55, but gets no tab. The
  // point (50, 50) is out of reach of both contours.
  placeCutTabs(cuts, p, {{0, 0}, {50, 50}}, 0.55);
  expectStretches(burnt(cuts[0]), {{1, 39}}, "wrapped tab");
  expectStretches(burnt(cuts[1]), {{0, 10}}, "open cut");
}

TEST(CutPerforation, Dashes) {
  std::vector<CutPath> cuts{line({0, 0}, {5, 0}), line({0, 1}, {0.5, 1})};
  perforateCutPaths(cuts, 1, 1);
  // A contour begins with a burning dash, then gaps and dashes of 1 take turns. At 5 mm it also
  // ends on a dash, while one shorter than a dash burns through whole.
  expectStretches(burnt(cuts[0]), {{0, 1}, {2, 3}, {4, 5}}, "5 mm");
  expectStretches(burnt(cuts[1]), {{0, 0.5}}, "0.5 mm");
  std::vector<CutPath> same{line({0, 0}, {5, 0})};
  // A dash length of 0 must leave the contour as it is, with its single piece.
  perforateCutPaths(same, 0, 1);
  EXPECT_EQ(same[0].points.size(), 1u);
}

}  // namespace
}  // namespace mirsel
