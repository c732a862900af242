// What a press grabs of the Profile form's leads and the manual tabs, in window pixels through the
// 2D view's transform: the tie rules, vanished entries and the reach with and without touch.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "geometry/path.h"
#include "ui/context.h"
#include "views/formhits.h"
#include "views/formoverlaysources.h"
#include "views/view2d.h"
#include "views_fixture.h"

namespace mirsel::viewtest {
namespace {

class FormHits : public ViewsFixture {
 protected:
  void SetUp() override {
    ViewsFixture::SetUp();
    resetFormOverlaySources(app);
    views().viewRect = {0, 0, 800, 600};
    views().viewCentreX = 50, views().viewCentreY = 25;
    views().viewZoom = 2;
    // Leads by id: 1 and 3 share their points, 2 cannot be placed, 4 lies elsewhere.
    FormOverlaySources& src = formOverlaySources(app);
    src.leadPositions = [this](const AppContext&) { return leads; };
    src.leadGeometry = [](AppContext&, const LeadPosition& l) {
      LeadShape g;
      if (l.id == 2) return g;
      const double y = l.id == 4 ? 40 : 10;
      g.ok = true;
      g.inPoint = {10, y}, g.outPoint = {20, y};
      g.leadIn = {{0, y - 5}, {10, y}};
      g.overlap = {{10, y}, {30, y}};
      g.leadOut = {{20, y}, {25, y + 5}};
      return g;
    };
  }
  void TearDown() override {
    resetFormOverlaySources(app);
    ViewsFixture::TearDown();
  }
  Vec2 at(Vec2 p) { return worldToScreen2D(viewXformOf(app), p); }
  std::vector<LeadPosition> leads{{1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}};
};

TEST_F(FormHits, LeadPoints) {
  const Vec2 in = at({10, 10}), out = at({20, 10});
  struct Case {
    const char* what;
    Vec2 pointer;
    double radius;
    int32_t index, which;
  };
  const std::vector<Case> cases = {
      {"on the in point: the later of two equal leads", in, -1, 2, 0},
      // Out points are taken only when strictly nearer: the earlier lead keeps an exact tie.
      {"on the out point", out, -1, 0, 1},
      {"exactly between in and out, within reach", (in + out) / 2, 11, 2, 0},
      {"7.9 px away at the default 8", in + Vec2{0, 7.9}, -1, 2, 0},
      {"8.1 px away", in + Vec2{0, 8.1}, -1, -1, 0},
      {"the lead elsewhere", at({20, 40}), -1, 3, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const LeadHit hit = leadHandleAt(app, c.pointer.x, c.pointer.y, c.radius);
    EXPECT_EQ(hit.index, c.index);
    if (c.index >= 0) {
      EXPECT_EQ(hit.which, c.which);
    }
  }
  // In touch mode the reach grows to 22 px.
  app.ui = std::make_shared<UiContext>();
  app.ui->touchInput = true;
  EXPECT_EQ(leadHandleAt(app, in.x, in.y + 15, -1).index, 2);
  app.ui->touchInput = false;
  EXPECT_EQ(leadHandleAt(app, in.x, in.y + 15, -1).index, -1);
}

TEST_F(FormHits, LeadPathsAfterPoints) {
  // Over the overlap, far from either point: the earlier of the two equal leads keeps the tie.
  const Vec2 overlap = at({27, 10});
  EXPECT_EQ(leadAt(app, overlap.x, overlap.y + 5, -1), 0);
  EXPECT_EQ(leadAt(app, overlap.x, overlap.y + 7, -1), -1);  // past the default 6 px
  EXPECT_EQ(leadAt(app, overlap.x, overlap.y + 7, 8), 0);
  // A point under the pointer decides first, with its own tie rule.
  const Vec2 in = at({10, 10});
  EXPECT_EQ(leadAt(app, in.x, in.y, -1), 2);
  // The lead-in of the lead elsewhere.
  const Vec2 leadIn = at({5, 37.5});
  EXPECT_EQ(leadAt(app, leadIn.x, leadIn.y, -1), 3);
  leads.clear();
  EXPECT_EQ(leadAt(app, in.x, in.y, -1), -1);
}

TEST_F(FormHits, TabsNearestLaterWinsVanishedNeverHit) {
  const DocObject line = addPath(pathFromPoints({{0, 0}, {40, 0}}, false));
  std::vector<TabPosition> tabs{{line->id, 0.25}, {9999, 0.25}, {line->id, 1.25}, {line->id, 0.75}};
  formOverlaySources(app).formTabs = [&](const AppContext&) { return tabs; };
  const Vec2 p = at({10, 0});
  EXPECT_EQ(tabAt(app, p.x, p.y, -1), 2);  // tabs 0 and 2 stand on the same point
  EXPECT_EQ(tabAt(app, p.x + 7.9, p.y, -1), 2);
  EXPECT_EQ(tabAt(app, p.x + 8.1, p.y, -1), -1);
  const Vec2 q = at({30, 0});
  EXPECT_EQ(tabAt(app, q.x, q.y, -1), 3);
  deleteObject(doc(), line->id);
  EXPECT_EQ(tabAt(app, p.x, p.y, -1), -1);
}

}  // namespace
}  // namespace mirsel::viewtest
