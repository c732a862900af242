// The handles of the 2D view on the screen and what a press at a pixel grabs.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "geometry/path.h"
#include "ui/context.h"
#include "views/handles2d.h"
#include "views/view2d.h"
#include "views_fixture.h"

namespace mirsel {
namespace {

using viewtest::ViewsFixture;

class Handles2DTest : public ViewsFixture {
 protected:
  void SetUp() override {
    ViewsFixture::SetUp();
    app.ui = std::make_shared<UiContext>();
    // 4 px/mm, design (0, 0) at screen (400, 300).
    views().viewRect = {0, 0, 800, 600};
    views().viewZoom = 4;
  }
  // Adds to the selection: objects selected earlier stay selected, so a test wanting a single one
  // calls this once.
  DocObject selectPath(const Path& p) {
    DocObject o = addPath(p);
    o->selected = true;
    return o;
  }
  Vec2 screen(Vec2 world) { return worldToScreen2D(viewXformOf(app), world); }
};

TEST_F(Handles2DTest, TwelveHandlesInOrderWithRotateHandles16PxOut) {
  EXPECT_TRUE(selectionHandles(app).empty());
  selectPath(rectPath(0, 0, 20, 10));
  const std::vector<ScreenHandle2D> h = selectionHandles(app);
  ASSERT_EQ(h.size(), 12u);
  // Order matters, as the index is also the handle's kind: 0 to 2 are the bottom row, 3 and 4 the
  // sides, 5 to 7 the top row, 8 to 11 the rotate handles from bottom left round by bottom right.
  // 20 x 10 mm at 4 px/mm spans 80 x 40 px, and handle 8 is (400 - 16, 300 + 16).
  const Vec2 want[] = {{400, 300}, {440, 300}, {480, 300}, {400, 280}, {480, 280}, {400, 260},
                       {440, 260}, {480, 260}, {384, 316}, {496, 316}, {496, 244}, {384, 244}};
  for (int i = 0; i < 12; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(h[size_t(i)].kind, i);
    EXPECT_NEAR(h[size_t(i)].p.x, want[i].x, 1e-9);
    EXPECT_NEAR(h[size_t(i)].p.y, want[i].y, 1e-9);
  }
}

TEST_F(Handles2DTest, HitTestTable) {
  // A vertical line: a box of zero width whose three handles of a column coincide.
  selectPath(pathFromPoints({{10, 0}, {10, 20}}, false));
  // The line stands at x = 440 on the screen. Handles 0 to 2 meet at y = 300, 3 and 4 at y = 260,
  // and 5 to 7 at y = 220, so a tie goes to the highest kind.
  const Vec2 bottom = screen({10, 0}), middle = screen({10, 10}), top = screen({10, 20});
  struct Case {
    const char* what;
    bool touch;
    double px, py;
    int32_t want;
  };
  const std::vector<Case> cases = {
      {"coinciding handles: the right-hand one, last in the list", false, bottom.x, bottom.y, 2},
      {"the middle row", false, middle.x + 3, middle.y, 4},
      {"the top row", false, top.x, top.y - 2, 7},
      {"exactly at the 9 px reach", false, bottom.x, bottom.y + 9, 2},
      {"just beyond it", false, bottom.x, bottom.y + 9.001, -1},
      {"a rotate handle", false, bottom.x - 16, bottom.y + 16, 8},
      {"nowhere near", false, 100, 100, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    app.ui->touchInput = c.touch;
    EXPECT_EQ(selectionHandleAt(app, c.px, c.py), c.want);
  }
}

TEST_F(Handles2DTest, TouchReachesFurtherOutsideTheFrameThanInside) {
  selectPath(rectPath(0, 0, 40, 20));  // screen 400..560 x 220..300
  const Vec2 corner = screen({0, 0});  // handle 0, bottom-left
  app.ui->touchInput = true;
  // 15 px from the corner handle, outside the frame (below it) and inside it (above it).
  EXPECT_EQ(selectionHandleAt(app, corner.x + 1, corner.y + 15), 0);
  // The same 15 px that hits from outside misses from inside, which leaves room to press within a
  // small frame. The next check, about 9.95 px away, still hits.
  EXPECT_EQ(selectionHandleAt(app, corner.x + 1, corner.y - 15), -1);
  EXPECT_EQ(selectionHandleAt(app, corner.x + 1, corner.y - 9.9), 0);
  app.ui->touchInput = false;
  EXPECT_EQ(selectionHandleAt(app, corner.x + 1, corner.y + 15), -1);
  // A larger UI reaches further in pixels.
  app.ui->scale = 2;
  // 17 px is beyond the mouse's 9 px reach at scale 1 but within the doubled reach of 18 px.
  EXPECT_EQ(selectionHandleAt(app, corner.x + 17, corner.y), 0);
}

TEST_F(Handles2DTest, ComponentHandlesOnlyWithoutSelectedObjects) {
  viewtest::selectComponentOver(app, {-10, -10, 0, 0});
  std::vector<ScreenHandle2D> h = componentHandles(app);
  ASSERT_EQ(h.size(), 12u);
  EXPECT_EQ(componentHandleAt(app, h[7].p.x, h[7].p.y), 7);
  EXPECT_TRUE(pointerOnHandle(app, h[9].p.x, h[9].p.y));

  app.settings.showComponents2D = false;
  EXPECT_TRUE(componentHandles(app).empty());
  app.settings.showComponents2D = true;

  // A selected object takes precedence over the component. The rectangle lies well away, so the
  // miss below is not caused by its own handles.
  DocObject o = selectPath(rectPath(50, 50, 5, 5));
  EXPECT_TRUE(componentHandles(app).empty());
  EXPECT_EQ(componentHandleAt(app, h[7].p.x, h[7].p.y), -1);

  // The object is deselected first; otherwise it would still hide the component's handles and the
  // last check would pass without testing the cleared ids.
  o->selected = false;
  actionsOf(app).selectedComponentIds.clear();
  actionsOf(app).activeComponentId = 0;
  EXPECT_TRUE(componentHandles(app).empty());
}

TEST_F(Handles2DTest, PointerOnHandleInTheFormsEditModes) {
  selectPath(rectPath(0, 0, 20, 10));
  const Vec2 corner = screen({20, 10});
  struct Case {
    const char* what;
    FormKind form;
    // The flags stand in the order tabs, leads, corners, crossings.
    FormEditModes modes;
    bool away;  // answer far from every handle
  };
  const std::vector<Case> cases = {
      {"no form", FormKind::none, {}, false},
      {"Profile, leads edited", FormKind::profile, {false, true, false, false}, true},
      {"Profile, tabs edited", FormKind::profile, {true, false, false, false}, true},
      {"Laser Cut, tabs edited", FormKind::laserCut, {true, false, false, false}, true},
      {"Laser Cut has no leads", FormKind::laserCut, {false, true, false, false}, false},
      {"Moulding, corners edited", FormKind::moulding, {false, false, true, false}, true},
      {"Rope, crossings edited", FormKind::rope, {false, false, false, true}, true},
      {"Rope, corners mean nothing", FormKind::rope, {false, false, true, false}, false},
      {"another form", FormKind::fillet, {true, true, true, true}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    app.formKind = c.form;
    viewtest::setFormEditModes(app, c.modes);
    // The pixel (10, 590) is far from the selection's frame at 400..480 x 260..300, so a true
    // answer can only come from the form's edit mode. The corner is checked as well, since real
    // handles must answer in each case.
    EXPECT_EQ(pointerOnHandle(app, 10, 590), c.away);
    EXPECT_TRUE(pointerOnHandle(app, corner.x, corner.y));
  }
}

TEST(LeadAndTabChoice, TiesAndReach) {
  // Two leads: in points and out points 10 px apart.
  const std::vector<Vec2> in = {{0, 0}, {100, 0}}, out = {{10, 0}, {110, 0}};
  struct Case {
    const char* what;
    double px, py, radius;
    LeadHit want;
  };
  // A hit gives the lead's index, then 0 for its in point or 1 for its out point. At x = 6 the in
  // point is 6 px away and the out point 4, so the out point wins; at x = 50 the nearest point is
  // 40 px away.
  const std::vector<Case> cases = {
      {"exactly between in and out: the in point", 5, 0, 8, {0, 0}},
      {"nearer the out point", 6, 0, 8, {0, 1}},
      {"beyond the radius", 50, 0, 8, {-1, 0}},
      {"the second lead", 108, 1, 8, {1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const LeadHit h = nearestLeadPoint(in, out, c.px, c.py, c.radius);
    EXPECT_EQ(h.index, c.want.index);
    if (c.want.index >= 0) {
      EXPECT_EQ(h.which, c.want.which);
    }
  }
  // Leads on top of each other: the later one wins, with its in point.
  const LeadHit same = nearestLeadPoint({{0, 0}, {0, 0}}, {{0, 0}, {0, 0}}, 1, 1, 8);
  EXPECT_EQ(same.index, 1);
  EXPECT_EQ(same.which, 0);

  const std::vector<Vec2> tabs = {{0, 0}, {20, 0}, {20, 0}, {40, 0}};
  EXPECT_EQ(nearestTabPoint(tabs, {}, 20, 3, 8), 2);                          // later tab wins a tie
  // The flags run parallel to the tabs, and an empty list leaves none out. With tab 2 marked
  // unknown, tab 1 at the same place is found instead.
  EXPECT_EQ(nearestTabPoint(tabs, {true, true, false, true}, 20, 3, 8), 1);  // unknown point skipped
  // Both neighbours are 10 px away, beyond the radius of 8.
  EXPECT_EQ(nearestTabPoint(tabs, {}, 30, 0, 8), -1);
  EXPECT_EQ(nearestTabPoint(tabs, {}, 32, 0, 8), 3);  // exactly at the radius
}

}  // namespace
}  // namespace mirsel
