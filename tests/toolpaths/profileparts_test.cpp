#include "toolpaths/profileparts.h"

#include <gtest/gtest.h>

#include <cmath>

#include "geometry/polyline.h"

namespace mirsel {
namespace {

LeadSettings lead(LeadKind kind, double length) {
  LeadSettings l;
  l.kind = kind;
  l.length = length;
  return l;
}

TEST(ProfileLeads, PointsOfStraightAndArcLeads) {
  const Vec2 p{10, 5}, t{1, 0}, left{0, 1};
  std::vector<Vec2> s = leadInPoints(p, t, left, lead(LeadKind::straight, 3));
  ASSERT_EQ(s.size(), 1u);
  EXPECT_TRUE(s[0] == Vec2(7, 6.5));
  std::vector<Vec2> so = leadOutPoints(p, t, left, lead(LeadKind::straight, 3));
  ASSERT_EQ(so.size(), 1u);
  EXPECT_TRUE(so[0] == Vec2(13, 6.5));
  EXPECT_TRUE(leadInPoints(p, t, left, lead(LeadKind::none, 3)).empty());

  for (Vec2 n : {left, Vec2{0, -1}}) {
    std::vector<Vec2> in = leadInPoints(p, t, n, lead(LeadKind::arc, 3));
    ASSERT_EQ(in.size(), 12u);
    // Starts a quarter turn away: 3 behind and 3 to the side, on a circle of radius 3 about p + 3n.
    EXPECT_NEAR(in[0].x, 7, 1e-12);
    EXPECT_NEAR(in[0].y, 5 + 3 * n.y, 1e-12);
    for (Vec2 q : in) EXPECT_NEAR(dist(q, p + n * 3), 3, 1e-12);
    // Arrives tangentially: the last step runs along t, and the points approach p monotonically.
    Vec2 lastStep = normalized(p - in[11]);
    EXPECT_GT(dot(lastStep, t), 0.99);
    for (size_t i = 1; i < in.size(); ++i) EXPECT_LT(dist(in[i], p), dist(in[i - 1], p));

    std::vector<Vec2> out = leadOutPoints(p, t, n, lead(LeadKind::arc, 3));
    ASSERT_EQ(out.size(), 12u);
    EXPECT_NEAR(out[11].x, 13, 1e-12);
    EXPECT_NEAR(out[11].y, 5 + 3 * n.y, 1e-12);
    EXPECT_GT(dot(normalized(out[0] - p), t), 0.99);
  }
}

TEST(ProfileLeads, LeadsFitOnlyOnTheFreeSide) {
  // A square cut clockwise around the outside of the part [0, 10]^2, one unit away.
  const Polyline ring = {{-1, 5}, {-1, 11}, {11, 11}, {11, -1}, {-1, -1}};
  auto outside = [](double x, double y) { return !(x > 0 && x < 10 && y > 0 && y < 10); };
  // Travelling clockwise, the free side is on the left.
  EXPECT_TRUE(leadsFit(ring, false, lead(LeadKind::arc, 3), outside, 0.01));
  EXPECT_TRUE(leadsFit(ring, false, lead(LeadKind::straight, 3), outside, 0.01));
  EXPECT_FALSE(leadsFit(ring, true, lead(LeadKind::arc, 3), outside, 0.01));
  EXPECT_FALSE(leadsFit(ring, true, lead(LeadKind::straight, 3), outside, 0.01));
  // A lead too long for a narrow gap.
  auto gap = [](double x, double) { return x < 0 && x > -4; };
  EXPECT_TRUE(leadsFit(ring, false, lead(LeadKind::arc, 1), gap, 0.01));
  EXPECT_FALSE(leadsFit(ring, false, lead(LeadKind::arc, 3), gap, 0.01));
  EXPECT_TRUE(leadsFit(
      {{0, 0}, {1, 0}}, true, lead(LeadKind::arc, 3), [](double, double) { return false; }, 0.01));
  EXPECT_TRUE(leadsFit(
      ring, true, lead(LeadKind::none, 3), [](double, double) { return false; }, 0.01));
}

TEST(ProfileLeads, HandPlacedPositions) {
  LeadSettings l = lead(LeadKind::arc, 3);
  l.positions = {{4, 0.1, 0.2}, {7, 0.5, 0.6}, {7, 0.9, 0.95}};
  ASSERT_NE(findLeadPosition(l, 7), nullptr);
  EXPECT_EQ(findLeadPosition(l, 7)->in, 0.5);
  EXPECT_EQ(findLeadPosition(l, 5), nullptr);
  EXPECT_EQ(findLeadPosition(l, 0), nullptr);
  l.kind = LeadKind::none;
  EXPECT_EQ(findLeadPosition(l, 7), nullptr);
}

const Polyline kSquare100 = {{0, 0}, {25, 0}, {25, 25}, {0, 25}};

TabSettings tabs(int32_t count, double length, double height, bool ramped) {
  TabSettings t;
  t.enabled = true;
  t.count = count;
  t.length = length;
  t.height = height;
  t.ramped = ramped;
  return t;
}

// Distance along kSquare100 of a point on it.
double along(Vec2 p) {
  if (p.y == 0) return p.x;
  if (p.x == 25) return 25 + p.y;
  if (p.y == 25) return 50 + (25 - p.x);
  return 75 + (25 - p.y);
}

TEST(ProfileTabs, TwoFlatTabs) {
  ZPolyline z = applyTabs(kSquare100, true, -6, -4, tabs(2, 8, 2, false), {}, false, 0, 3);
  ASSERT_EQ(z.pts.size(), z.zs.size());
  // Every point at the pass depth except the stretches 21..29 and 71..79, which sit at the tab top;
  // at each tab end one point twice, low then high going in and high then low coming out.
  std::vector<std::pair<double, double>> steps;
  for (size_t i = 0; i < z.pts.size(); ++i) {
    double s = along(z.pts[i]);
    bool inTab = (s > 21 + 1e-9 && s < 29 - 1e-9) || (s > 71 + 1e-9 && s < 79 - 1e-9);
    bool atEnd = std::fabs(s - 21) < 1e-9 || std::fabs(s - 29) < 1e-9 || std::fabs(s - 71) < 1e-9 ||
                 std::fabs(s - 79) < 1e-9;
    if (atEnd)
      steps.push_back({s, z.zs[i]});
    else
      EXPECT_EQ(z.zs[i], inTab ? -4 : -6) << s;
  }
  const std::vector<std::pair<double, double>> want = {{21, -6}, {21, -4}, {29, -4}, {29, -6},
                                                       {71, -6}, {71, -4}, {79, -4}, {79, -6}};
  ASSERT_EQ(steps.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_NEAR(steps[i].first, want[i].first, 1e-9) << i;
    EXPECT_EQ(steps[i].second, want[i].second) << i;
  }
  EXPECT_TRUE(z.pts.front() == Vec2(0, 0));
  EXPECT_FALSE(z.pts.back() == Vec2(0, 0));  // a closed result does not repeat its start
}

TEST(ProfileTabs, ManualTabWrapsOverTheStart) {
  TabSettings t = tabs(4, 8, 2, false);
  t.manual = true;
  t.positions = {{9, 0.02}, {3, 0.5}};
  std::vector<double> manual = manualTabsFor(t, 9);
  ASSERT_EQ(manual.size(), 1u);
  ZPolyline z = applyTabs(kSquare100, true, -6, -4, t, manual, false, 0, 3);
  for (size_t i = 0; i < z.pts.size(); ++i) {
    double s = along(z.pts[i]);
    if (std::fabs(s - 6) < 1e-9 || std::fabs(s - 98) < 1e-9) continue;  // the tab's ends
    bool inTab = s < 6 || s > 98;
    EXPECT_EQ(z.zs[i], inTab ? -4 : -6) << s;
  }
  EXPECT_EQ(z.zs.front(), -4);  // the start lies in the tab
  // Reversed contours measure the hand-placed fraction backwards from their start.
  ZPolyline r = applyTabs(kSquare100, true, -6, -4, t, {0.3}, true, 0.5, 3);
  for (size_t i = 0; i < r.pts.size(); ++i)
    if (std::fabs(along(r.pts[i]) - 20) < 1e-9) {
      EXPECT_EQ(r.zs[i], -4);
    }
  EXPECT_TRUE(manualTabsFor(tabs(4, 8, 2, false), 9).empty());  // not manual
}

TEST(ProfileTabs, RampedTabsAndPassesAboveTheTop) {
  // Ramped tabs: flat for 2 x radius at the top, flanks climbing the height over half the length.
  ZPolyline z = applyTabs(kSquare100, true, -6, -4, tabs(1, 8, 2, true), {}, false, 0, 1);
  double centre = 50;
  for (size_t i = 0; i < z.pts.size(); ++i) {
    double d = std::fabs(along(z.pts[i]) - centre);
    double want = d <= 1 ? -4 : std::max(-6.0, -4 - (d - 1) * 2 / 4);
    EXPECT_NEAR(z.zs[i], want, 1e-9) << d;
  }
  // A pass only 1 below the tab top: the flanks are cut off where they meet it.
  ZPolyline shallow = applyTabs(kSquare100, true, -5, -4, tabs(1, 8, 2, true), {}, false, 0, 1);
  double lowest = 0;
  for (double v : shallow.zs) lowest = std::min(lowest, v);
  EXPECT_EQ(lowest, -5);
  // At or above the tab top (within 1e-9): no tabs at all.
  for (double pass : {-4 - 1e-10, -4.0, -3.0}) {
    ZPolyline none = applyTabs(kSquare100, true, pass, -4, tabs(2, 8, 2, true), {}, false, 0, 1);
    ASSERT_EQ(none.pts.size(), 4u);
    for (double v : none.zs) EXPECT_EQ(v, pass);
  }
  // Too many tabs for the contour: none.
  EXPECT_FALSE(tabsFit(tabs(13, 8, 2, false), 100, 0));
  EXPECT_TRUE(tabsFit(tabs(12, 8, 2, false), 100, 0));
  EXPECT_FALSE(tabsFit(tabs(4, 8, 2, false), 100, 13));
  EXPECT_FALSE(tabsFit(tabs(2000000000, 1e-9, 2, false), 100, 0));
  EXPECT_EQ(applyTabs(kSquare100, true, -6, -4, tabs(13, 8, 2, false), {}, false, 0, 1).zs,
            std::vector<double>(4, -6));
}

TEST(ProfileRamps, SliceOverTheStartOfAClosedPolyline) {
  ZPolyline z{{{0, 0}, {25, 0}, {25, 25}, {0, 25}}, {0, -1, -2, -3}};
  std::vector<SlicePoint> s = slice3d(z, true, 90, 130);
  const std::vector<double> wantS = {10, 35, 40};  // the start (at 100), the point at 125, then 130
  ASSERT_EQ(s.size(), wantS.size());
  for (size_t i = 0; i < s.size(); ++i) EXPECT_NEAR(s[i].s, wantS[i], 1e-12) << i;
  EXPECT_TRUE(Vec2(s[0].x, s[0].y) == Vec2(0, 0));
  EXPECT_EQ(s[0].z, 0);
  EXPECT_TRUE(Vec2(s[1].x, s[1].y) == Vec2(25, 0));
  EXPECT_NEAR(s[2].x, 25, 1e-12);
  EXPECT_NEAR(s[2].y, 5, 1e-12);
  EXPECT_NEAR(s[2].z, -1.2, 1e-12);
  // Backwards, and on an open polyline (clamped, no turns).
  std::vector<SlicePoint> b = slice3d(z, true, 30, -10);
  ASSERT_EQ(b.size(), 3u);
  EXPECT_TRUE(Vec2(b[0].x, b[0].y) == Vec2(25, 0));
  EXPECT_NEAR(b[2].s, 40, 1e-12);
  EXPECT_NEAR(b[2].y, 10, 1e-12);
  std::vector<SlicePoint> o = slice3d(z, false, 10, 200);
  EXPECT_NEAR(o.back().x, 0, 1e-12);
  EXPECT_NEAR(o.back().y, 25, 1e-12);
  EXPECT_TRUE(slice3d(ZPolyline{{{1, 1}, {1, 1}}, {0, 0}}, true, 0, 5).empty());

  Vec3 p = sample3dAt(z, true, -10);
  EXPECT_NEAR(p.y, 10, 1e-12);
  EXPECT_NEAR(p.z, -3 + 0.6 * 3, 1e-12);
}

TEST(ProfileRamps, PrefixOfARing) {
  PolylinePrefix p = polylinePrefix({{0, 0}, {10, 0}, {10, 10}}, {0, 1, 2}, 15);
  ASSERT_EQ(p.points.size(), 2u);
  EXPECT_TRUE(p.points[1] == Vec2(10, 5));
  EXPECT_EQ(p.zs[1], 1.5);
  EXPECT_TRUE(p.direction == Vec2(0, 1));
  // Past the whole ring it ends back at the start.
  PolylinePrefix all = polylinePrefix({{0, 0}, {10, 0}, {10, 10}}, {}, 1000);
  EXPECT_TRUE(all.points.back() == Vec2(0, 0));
}

struct ZigzagCase {
  double zTop, zBottom;
  std::vector<double> legEnds;  // z at the end of each leg
};

TEST(ProfileRamps, Zigzag) {
  ZPolyline line{{{0, 0}, {100, 0}}, {-50, -50}};
  const ZigzagCase cases[] = {
      {0, -0.15, {-0.075, -0.15}},
      {0, -0.08, {-0.08, -0.08}},
      {0, -3, {-1.5, -3}},
  };
  for (const ZigzagCase& c : cases) {
    auto tp = newToolpath("t", "Profile", nullptr);
    zigzagRamp(*tp, line, false, 10, 20, c.zTop, c.zBottom);
    // Each leg of an open line is one move to its far end (no points lie strictly inside).
    ASSERT_EQ(tp->moves.size(), c.legEnds.size()) << c.zBottom;
    for (size_t i = 0; i < c.legEnds.size(); ++i) {
      EXPECT_NEAR(tp->moves[i].z, c.legEnds[i], 1e-12);
      EXPECT_EQ(tp->moves[i].x, i % 2 == 0 ? 30 : 10);
      EXPECT_EQ(tp->moves[i].kind, MoveKind::feed);
    }
  }
  // A linear ramp never goes below the polyline's own z (a tab under the ramp lifts it).
  ZPolyline tabbed{{{0, 0}, {10, 0}, {20, 0}}, {-6, -4, -6}};
  auto tp = newToolpath("t", "Profile", nullptr);
  linearRamp(*tp, tabbed, false, 0, 20, 0, -6);
  ASSERT_EQ(tp->moves.size(), 2u);
  EXPECT_EQ(tp->moves[0].z, -3);
  EXPECT_EQ(tp->moves[1].z, -6);
  tp->moves.clear();
  linearRamp(*tp, tabbed, false, 0, 20, -5, -6);
  EXPECT_EQ(tp->moves[0].z, -4);
}

}  // namespace
}  // namespace mirsel
