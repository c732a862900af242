// The section canvas in scripted frames: snapping, the Shift angle lock, inserting and removing
// points, the tidying after a drag, and the grid.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "formtool_fixture.h"

namespace mirsel {
namespace {

class FormToolCanvasTest : public FormToolDesignerTest {
 protected:
  // The designer on a section of the test's own, its canvas drawn once so that the view is fitted.
  void useSection(const std::vector<Vec2>& points) {
    openLibraryFormTool();
    section() = points;
    normaliseWorkingProfile(designer());
    showCanvas();
    frame();
  }
  // A drag of point k to the section point (r, z).
  void dragPointTo(size_t k, double r, double z, uint8_t modifiers = 0) {
    const Vec2 from = screenOf(section()[k].x, section()[k].y);
    dragPixels(from, screenOf(r, z), modifiers);
  }
  void expectPoint(size_t k, double r, double z) {
    ASSERT_LT(k, section().size());
    EXPECT_NEAR(section()[k].x, r, 1e-9);
    EXPECT_NEAR(section()[k].y, z, 1e-9);
  }
};

TEST_F(FormToolCanvasTest, DragsSnapToHalfMillimetresOrHundredthsWithCtrl) {
  struct Case {
    double r, z;
    uint8_t modifiers;
    bool snap;
    double wantR, wantZ;
  };
  for (const Case& c : std::vector<Case>{{3.26, 4.74, 0, true, 3.5, 4.5},
                                         {3.26, 4.74, modControl, true, 3.26, 4.74},
                                         {3.26, 4.74, 0, false, 3.26, 4.74},
                                         {3.26, 4.74, modControl, false, 3.5, 4.5},
                                         {0.3, 6, modControl, true, 0, 6},
                                         {0.3, 6, 0, true, 0.5, 6},
                                         {-2, 6, 0, true, 0, 6}}) {
    SCOPED_TRACE(c.r);
    useSection({{0, 0}, {10, 0}, {10, 10}, {4, 10}});
    designer().snapHalfMillimetre = c.snap;
    dragPointTo(2, c.r, c.z, c.modifiers);
    EXPECT_EQ(designer().dragPoint, -1);
    EXPECT_EQ(designer().selectedPoint, 2);
    expectPoint(2, c.wantR, c.wantZ);
  }
}

TEST_F(FormToolCanvasTest, ShiftLocksTheDragToFortyFiveDegrees) {
  useSection({{0, 0}, {10, 0}, {10, 10}, {4, 10}});
  designer().snapHalfMillimetre = false;
  const Vec2 from = screenOf(4, 10);
  frame({uitest::moveTo(from.x, from.y)});
  InputEvent press = uitest::pressAt(from.x, from.y);
  press.modifiers = modShift;
  frame({press});
  const Vec2 to = screenOf(14, 19);  // 10 mm right and 9 mm up
  InputEvent move = uitest::moveTo(to.x, to.y);
  move.modifiers = modShift;
  frame({move});
  frame({move});  // the guides show from the frame after the lock began
  EXPECT_TRUE(designer().angleLock);
  EXPECT_NEAR(angleModPi(designer().lockAngle), std::numbers::pi / 4, 1e-9);
  const Vec2 p = section()[3];
  EXPECT_NEAR(p.x - 4, p.y - 10, 0.011);
  EXPECT_GT(p.x - 4, 8);
  // The guide of the locked angle is bright, the three others faint.
  size_t bright = 0, faint = 0;
  for (const CanvasVertex& v : flushedVertices(*canvas)) {
    if (v.r == 255 && std::abs(v.g - 45) <= 1 && std::abs(v.b - 149) <= 1) ++(v.a > 200 ? bright : faint);
  }
  EXPECT_GT(bright, 0u);
  EXPECT_GT(faint, bright);
  frame({uitest::releaseAt(to.x, to.y)});
  EXPECT_FALSE(designer().angleLock);
}

TEST_F(FormToolCanvasTest, PressNearASegmentInsertsAPointAndDragsIt) {
  useSection({{0, 0}, {10, 0}, {10, 10}});
  // 9 px right of the middle of the side: past a handle's reach, within 1.6 x of a segment's.
  const Vec2 mid = screenOf(10, 5);
  dragPixels({mid.x + 9, mid.y}, screenOf(12, 6));
  ASSERT_EQ(section().size(), 4u);
  expectPoint(2, 12, 6);
  EXPECT_EQ(designer().selectedPoint, 2);
  // A press far from every point and segment does nothing.
  const Vec2 empty = screenOf(3, 8);
  dragPixels(empty, screenOf(4, 9));
  EXPECT_EQ(section().size(), 4u);
}

TEST_F(FormToolCanvasTest, RemovingNeedsThreePoints) {
  useSection({{0, 0}, {10, 10}});
  designer().selectedPoint = 1;
  const Vec2 tip = screenOf(10, 10);
  frame({uitest::moveTo(tip.x, tip.y)});
  frame({uitest::pressAt(tip.x, tip.y, MouseButton::right)});
  frame({uitest::releaseAt(tip.x, tip.y, MouseButton::right), uitest::keyEvent(Key::del)});
  EXPECT_EQ(section().size(), 2u);

  useSection({{0, 0}, {10, 0}, {10, 10}});
  designer().selectedPoint = 2;
  const Vec2 corner = screenOf(10, 0);
  frame({uitest::moveTo(corner.x, corner.y)});
  frame({uitest::pressAt(corner.x, corner.y, MouseButton::right)});
  frame({uitest::releaseAt(corner.x, corner.y, MouseButton::right)});
  ASSERT_EQ(section().size(), 2u);
  EXPECT_EQ(designer().selectedPoint, 1);  // lowered into the list
  frame({uitest::keyEvent(Key::del)});
  EXPECT_EQ(section().size(), 2u);

  useSection({{0, 0}, {10, 0}, {10, 10}});
  designer().selectedPoint = 2;
  frame({uitest::keyEvent(Key::del)});
  ASSERT_EQ(section().size(), 2u);
  EXPECT_EQ(designer().selectedPoint, 1);
}

TEST_F(FormToolCanvasTest, DoubleClickAddsAPointAtTheEnd) {
  useSection({{0, 0}, {10, 0}, {10, 10}});
  const Vec2 at = screenOf(6, 13.2);
  frame({uitest::moveTo(at.x, at.y)});
  frame({uitest::pressAt(at.x, at.y)});
  frame({uitest::releaseAt(at.x, at.y), uitest::pressAt(at.x, at.y)});
  frame({uitest::releaseAt(at.x, at.y)});
  ASSERT_EQ(section().size(), 4u);
  expectPoint(3, 6, 13);
  EXPECT_EQ(designer().selectedPoint, 3);
}

TEST_F(FormToolCanvasTest, RaisingTheTipShiftsTheSectionDownOnRelease) {
  useSection({{0, 0}, {5, 5}, {5, 10}});
  const Vec2 from = screenOf(0, 0), to = screenOf(0, 2);
  frame({uitest::moveTo(from.x, from.y)});
  frame({uitest::pressAt(from.x, from.y)});
  frame({uitest::moveTo(to.x, to.y)});
  // While the drag runs the point stays where it was put and the view does not move.
  expectPoint(0, 0, 2);
  const double scale = designer().viewScale;
  frame({uitest::moveTo(to.x, to.y)});
  EXPECT_EQ(designer().viewScale, scale);
  frame({uitest::releaseAt(to.x, to.y)});
  expectPoint(0, 0, 0);
  expectPoint(1, 5, 3);
  expectPoint(2, 5, 8);
}

TEST_F(FormToolCanvasTest, GridShowsOnlyWhereHalfMillimetresAreSixPixels) {
  useSection({{0, 0}, {10, 0}, {10, 10}});
  frame();
  EXPECT_GT(gridSegmentVertices(), 0u);
  designer().snapHalfMillimetre = false;
  frame();
  EXPECT_EQ(gridSegmentVertices(), 0u);
  // A 300 mm cutter in a 400 px canvas: half a millimetre is under a pixel.
  useSection({{0, 0}, {150, 0}, {150, 10}});
  designer().snapHalfMillimetre = true;
  frame();
  EXPECT_LT(0.5 * designer().viewScale, 6);
  EXPECT_EQ(gridSegmentVertices(), 0u);
}

TEST_F(FormToolCanvasTest, OnePointShowsTheEmptyFrameOnly) {
  useSection({{0, 0}, {10, 10}});
  section().resize(1);
  const double before = designer().viewScale;
  frame({uitest::moveTo(200, 200)});
  frame({uitest::pressAt(200, 200)});
  frame({uitest::releaseAt(200, 200)});
  EXPECT_EQ(section().size(), 1u);
  EXPECT_EQ(designer().viewScale, before);
  EXPECT_EQ(designer().dragPoint, -1);
}

TEST(FormToolCanvasMath, SnapsSegmentsAndAngles) {
  EXPECT_EQ(snapSectionPoint(0.34, -0.25, true).x, 0.5);
  EXPECT_EQ(snapSectionPoint(0.34, -0.25, true).y, -0.5);  // halves away from zero
  EXPECT_EQ(snapSectionPoint(0.344, 1.005, false).x, 0);
  EXPECT_EQ(snapSectionPoint(0.35, 1, false).x, 0.35);
  const SectionSegmentHit onEnd = segmentDistance({0, 0}, {10, 0}, {14, 3});
  EXPECT_EQ(onEnd.t, 1);
  EXPECT_EQ(onEnd.distance, 5);
  const SectionSegmentHit degenerate = segmentDistance({2, 2}, {2, 2}, {5, 6});
  EXPECT_EQ(degenerate.t, 0);
  EXPECT_EQ(degenerate.distance, 5);
  EXPECT_NEAR(angleModPi(-std::numbers::pi / 4), 3 * std::numbers::pi / 4, 1e-12);
  EXPECT_NEAR(angleModPi(5 * std::numbers::pi / 4), std::numbers::pi / 4, 1e-12);
}

}  // namespace
}  // namespace mirsel
