// Dragging sections and tabs in the dock, in scripted frames of the whole window: the thresholds,
// the hover that brings a tab forward, the places a drop may not go, Escape, and a tab leaving or
// making a pane. After each drop the stored layout is read back with Python's json module.
#include <gtest/gtest.h>

#include "dockframes.h"
#include "state/dock.h"
#include "state/placement.h"
#include "state/viewhelpers.h"

namespace mirsel {
namespace {

using apptest::DockFrames;
using apptest::keyEvent;
using apptest::middle;

class DockDrags : public DockFrames {
 protected:
  DockDrags() : DockFrames(1500, 900, true) {}
  Vec2 grip(const std::string& section) {
    const Rect h = sectionHeader(section);
    return vec2(h.x + 40, h.y + h.h / 2);
  }
};

TEST_F(DockDrags, ASectionMovesOnlyOnceThePointerWentMoreThanSixPixels) {
  struct Case {
    double dy;
    bool moves;
  };
  // The last: just inside the third section's header, after the second section.
  const Case cases[] = {{5, false}, {6, false}, {-1, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dy);
    resetDockLayout(app);
    draw();
    const std::vector<std::string> before = app.tabSections[0];
    const Vec2 from = grip("file");
    const Rect third = sectionHeader(before.at(2));
    const double dy = c.dy >= 0 ? c.dy : third.y + 3 - from.y;
    drag(from, vec2(from.x, from.y + dy));
    draw();
    EXPECT_FALSE(app.sectionDrag.active);
    EXPECT_EQ(app.tabSections[0] != before, c.moves);
  }
  EXPECT_EQ(app.tabSections[0].front(), "view");
  EXPECT_NE(storedDock().find("0 Drawing: view,"), std::string::npos);
}

TEST_F(DockDrags, HoveringATabHeaderBringsItForwardAndADropThereAppends) {
  const Vec2 from = grip("edit");
  const Vec2 onLayers = middle(tabHeader(2));
  drag(from, onLayers, false);
  // Less than 0.4 s over the header: still the Drawing tab.
  for (int i = 0; i < 10; ++i) moveTo(onLayers);
  EXPECT_EQ(app.dockSides[0][0].active, 0);
  for (int i = 0; i < 30; ++i) moveTo(onLayers);
  EXPECT_EQ(app.dockSides[0][0].active, 2);
  release(onLayers);
  EXPECT_EQ(app.tabSections[2].back(), "edit");
  EXPECT_NE(storedDock().find("2 Layers: sheets,layers,layerprops,edit\n"), std::string::npos);
}

TEST_F(DockDrags, ADropOnATabThatIsNotShownAppendsWithoutShowingItFirst) {
  const Vec2 from = grip("file");
  const Vec2 onClipart = middle(tabHeader(3));
  drag(from, onClipart);
  EXPECT_EQ(app.tabSections[3].back(), "file");
  EXPECT_EQ(app.dockSides[0][0].active, 3);
}

TEST_F(DockDrags, DroppingJustBelowItsOwnHeaderKeepsTheOrder) {
  const std::vector<std::string> before = app.tabSections[0];
  const Rect own = sectionHeader("view");
  drag(grip("view"), vec2(own.x + 40, own.y + own.h + 4));
  EXPECT_EQ(app.tabSections[0], before);
}

TEST_F(DockDrags, TheHelpTabAndTheFormsTabTakeNoSection) {
  app.dockSides[1].push_back(DockPane{{kHelpTab}, 0, 1.0});
  app.formKind = FormKind::rect;
  app.lastShownTab = 0;
  draw();
  draw();
  Rect helpBody, formBody;
  for (const PaneRect& pr : f().paneRects) {
    if (pr.side == 1 && pr.pane == 1) helpBody = pr.body;
    if (pr.side == 0 && pr.pane == 0) formBody = pr.body;
  }
  struct Case {
    const char* name;
    Vec2 at;
  };
  const Case cases[] = {{"Help body", middle(helpBody)}, {"form body", middle(formBody)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    app.sectionDrag = {true, true, "tpops", 4, -1, vec2(0, 0), 0};
    EXPECT_FALSE(sectionDropTarget(app, c.at.x, c.at.y).valid);
    app.sectionDrag = {};
  }
  const std::vector<std::string> before = app.tabSections[4];
  drag(grip("tpops"), middle(helpBody));
  EXPECT_EQ(app.tabSections[4], before);
  drag(grip("tplist"), middle(formBody));
  EXPECT_EQ(app.tabSections[4].back(), "tplist");
  // The Help tab's header is no target either.
  EXPECT_FALSE(sectionDropTarget(app, middle(tabHeader(kHelpTab)).x, middle(tabHeader(kHelpTab)).y).valid);
}

TEST_F(DockDrags, EscapeDuringADragDropsNothing) {
  const std::string before = dockLayoutToJson(app);
  // A section drag.
  drag(grip("file"), middle(tabHeader(3)), false);
  ASSERT_TRUE(app.sectionDrag.active);
  draw({keyEvent(Key::escape)});
  EXPECT_FALSE(app.sectionDrag.active);
  release(middle(tabHeader(3)));
  EXPECT_EQ(dockLayoutToJson(app), before);
  // A tab drag.
  drag(middle(tabHeader(1)), vec2(1300, 500), false);
  ASSERT_TRUE(app.tabDrag.active && app.tabDrag.moved);
  draw({keyEvent(Key::escape)});
  EXPECT_FALSE(app.tabDrag.active);
  release(vec2(1300, 500));
  EXPECT_EQ(dockLayoutToJson(app), before);
}

TEST_F(DockDrags, ATabDraggedLessThanEightPixelsIsAClick) {
  const Vec2 from = middle(tabHeader(2));
  drag(from, vec2(from.x + 7, from.y));
  EXPECT_EQ(app.dockSides[0][0].panels, (std::vector<int32_t>{0, 1, 2, 3}));
  EXPECT_EQ(app.dockSides[0][0].active, 2);
}

TEST_F(DockDrags, TabsMoveBetweenStripsIntoNewPanesAndOntoAClosedSide) {
  // Into the right strip, before its first tab.
  const Rect first = tabHeader(4);
  drag(middle(tabHeader(1)), vec2(first.x + 3, first.y + first.h / 2));
  EXPECT_EQ(app.dockSides[1][0].panels, (std::vector<int32_t>{1, 4, 5, 6, 7}));
  EXPECT_EQ(storedDock().rfind("0,2,3\n1,4,5,6,7\n", 0), 0u) << storedDock();
  // Into the bottom 30% of the left body: a new pane below.
  draw();
  const Rect body = f().paneRects[0].body;
  drag(middle(tabHeader(3)), vec2(body.x + body.w / 2, body.y + body.h * 0.9));
  ASSERT_EQ(app.dockSides[0].size(), 2u);
  EXPECT_EQ(app.dockSides[0][1].panels, std::vector<int32_t>{3});
  EXPECT_EQ(storedDock().rfind("0,2 | 3\n1,4,5,6,7\n", 0), 0u) << storedDock();
  // The last tab of a pane leaves it: the pane goes.
  draw();
  drag(middle(tabHeader(3)), middle(tabHeader(0)));
  EXPECT_EQ(app.dockSides[0].size(), 1u);
  EXPECT_EQ(storedDock().rfind("3,0,2\n1,4,5,6,7\n", 0), 0u) << storedDock();
  // The left side closed: a drop at the left edge of the centre makes a pane there and opens it.
  app.settings.leftPanelOpen = false;
  app.activeSide = 1;
  draw();
  draw();
  drag(middle(tabHeader(5)), vec2(30 + 22, 500));
  EXPECT_TRUE(app.settings.leftPanelOpen);
  EXPECT_EQ(app.activeSide, 0);
  ASSERT_EQ(app.dockSides[0].size(), 2u);
  EXPECT_EQ(app.dockSides[0][1].panels, std::vector<int32_t>{5});
  EXPECT_EQ(pythonOnSettings("l = json.loads(d['dockLayout'])\nprint(l['leftOpen'], [p['panels'] for p in l['sides'][0]])\n"),
            "True [[3, 0, 2], [5]]\n");
}

}  // namespace
}  // namespace mirsel
