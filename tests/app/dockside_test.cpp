// The dock sides in scripted frames of the whole window at 1500 x 900: pane heights by weight and
// the pane splitter's limits, each tab's and form's own scroll position, revealing a section, the
// collapsed strip, and an empty tab's hint.
#include <gtest/gtest.h>

#include "app/seams.h"
#include "dockframes.h"
#include "state/dock.h"
#include "state/placement.h"
#include "state/viewhelpers.h"
#include "ui/widgets.h"
#include "ui/workspace.h"

namespace mirsel {
namespace {

using apptest::DockFrames;
using apptest::middle;

// Sections tall enough to scroll: the panels' own sections, filled by a job of many layers.
void tallSections(AppContext& app, int layers = 60) {
  for (int i = 1; i < layers; ++i) addLayer(*app.document, "Layer " + std::to_string(i + 1));
}

// The left side at 1500 x 900, scale 1: below the menu bar and toolbar (62), above the status bar.
constexpr double kTop = 62, kSideH = 900 - 24 - 62;

class DockSideFrames : public DockFrames {};
// A window so short that the Drawing tab's later sections lie below the side's bottom.
class ShortDockSideFrames : public DockFrames {
 protected:
  ShortDockSideFrames() : DockFrames(1500, 520) {}
};

TEST_F(DockSideFrames, PanesShareTheSideByWeightWithAFloorOfFivePercent) {
  moveTab(app, 2, TabDrop{0, 1, 0, true});
  struct Case {
    double top, bottom;
    double topHeight;  // the upper pane's share of the height less the gap
  };
  const double avail = kSideH - 6;
  const Case cases[] = {
      {1, 3, avail / 4},
      {1, 1, avail / 2},
      {0, 1, avail * 0.05 / 1.05},   // a weight of 0 counts as 0.05
      {-2, 1, avail * 0.05 / 1.05},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.top);
    app.dockSides[0][0].weight = c.top;
    app.dockSides[0][1].weight = c.bottom;
    draw();
    ASSERT_EQ(f().paneRects.size(), 3u);  // two on the left, one on the right
    const PaneRect& a = f().paneRects[0];
    const PaneRect& b = f().paneRects[1];
    EXPECT_DOUBLE_EQ(a.strip.y, kTop);
    EXPECT_DOUBLE_EQ(a.body.y, kTop + 28 + 6);
    EXPECT_NEAR(a.body.y + a.body.h - a.strip.y, c.topHeight, 1e-9);
    // The lower pane starts 6 pixels on and takes the rest down to the side's bottom.
    EXPECT_NEAR(b.strip.y, kTop + c.topHeight + 6, 1e-9);
    EXPECT_NEAR(b.body.y + b.body.h, kTop + kSideH, 1e-9);
  }
}

TEST_F(DockSideFrames, ThePaneSplitterKeepsEachPaneItsStripAndSixtyPixels) {
  moveTab(app, 2, TabDrop{0, 1, 0, true});
  app.dockSides[0][0].weight = 1;
  app.dockSides[0][1].weight = 3;
  draw();
  const double avail = kSideH - 6;
  const double boundary = kTop + avail / 4 + 3;
  const Vec2 grip = vec2(100, boundary);
  drag(grip, vec2(100, 0), false);
  draw();
  // The upper pane is as short as it may be: strip 28 + 60.
  EXPECT_NEAR(f().paneRects[1].strip.y - 6 - kTop, 88, 1e-6);
  EXPECT_NEAR(app.dockSides[0][0].weight, 1 + (kTop + 88 + 3 - boundary) / avail * 4, 1e-9);
  moveTo(vec2(100, 900));
  release(vec2(100, 900));
  draw();
  EXPECT_NEAR(kTop + kSideH - f().paneRects[1].strip.y, 88, 1e-6);
  EXPECT_GE(app.dockSides[0][0].weight, 0.05);
  EXPECT_GE(app.dockSides[0][1].weight, 0.05);
  // Stored once the button is up.
  EXPECT_FALSE(app.dockChanged);
}

TEST_F(DockSideFrames, EachTabAndFormKeepsItsOwnScrollPosition) {
  tallSections(app);
  draw();
  draw();
  ScrollState& scroll = paneScrollState(app, "dock0_0");
  ASSERT_GT(scroll.contentHeight, 1000);
  scroll.offset = 300;
  draw();
  // The Layers tab, tall with the job's many layers.
  click(middle(tabHeader(2)));
  EXPECT_EQ(app.dockSides[0][0].active, 2);
  EXPECT_EQ(paneScrollState(app, "dock0_0").offset, 0);
  paneScrollState(app, "dock0_0").offset = 150;
  draw();
  click(middle(tabHeader(0)));
  EXPECT_EQ(paneScrollState(app, "dock0_0").offset, 300);
  click(middle(tabHeader(2)));
  EXPECT_EQ(paneScrollState(app, "dock0_0").offset, 150);
  click(middle(tabHeader(0)));
  // A form opened in the tab starts at the top, and closing it returns to the tab's own place.
  app.formKind = FormKind::rect;
  app.lastShownTab = 0;
  draw();
  EXPECT_EQ(paneScrollState(app, "dock0_0").offset, 0);
  paneScrollState(app, "dock0_0").offset = 40;
  draw();
  app.formKind = FormKind::none;
  draw();
  EXPECT_EQ(paneScrollState(app, "dock0_0").offset, 300);
}

TEST_F(ShortDockSideFrames, ARevealScrollsOnlyWhenTheHeaderIsOutOfView) {
  draw();
  draw();
  const Rect body = f().paneRects[0].body;
  int scrolled = 0;
  for (const std::string& section : std::vector<std::string>(app.tabSections[0])) {
    SCOPED_TRACE(section);
    paneScrollState(app, "dock0_0").offset = 0;
    draw();
    if (!app.sectionRects.count(section)) continue;  // a section with nothing to show now
    const Rect header = sectionHeader(section);
    const bool outOfView = header.y + header.h > body.y + body.h;
    app.revealSection = section;
    draw();
    EXPECT_TRUE(app.revealSection.empty());
    draw();
    const double offset = paneScrollState(app, "dock0_0").offset;
    if (outOfView) {
      ++scrolled;
      // Brought to the top of the side, or as near as the content lets it come: in view.
      const Rect now = sectionHeader(section);
      EXPECT_GT(offset, 0);
      EXPECT_GE(now.y, body.y);
      EXPECT_LE(now.y + now.h, body.y + body.h);
    } else {
      EXPECT_EQ(offset, 0);
    }
  }
  EXPECT_GT(scrolled, 0) << "the window is short enough for some section to lie below it";
}

TEST_F(DockSideFrames, ACollapsedSideShowsOnlyItsStripButton) {
  const Rect strip = f().paneRects[0].strip;
  click(vec2(strip.x + strip.w + 10, strip.y + strip.h / 2));
  EXPECT_FALSE(app.settings.leftPanelOpen);
  EXPECT_EQ(app.activeSide, 1);
  draw();
  EXPECT_FALSE(f().sideOpen[0]);
  EXPECT_EQ(f().sideRects[0].w, 22);
  for (const PaneRect& pr : f().paneRects) EXPECT_EQ(pr.side, 1);
  EXPECT_EQ(pythonOnSettings("print(json.loads(d['dockLayout'])['leftOpen'])\n"), "False\n");
  // The "Show panel" button sits 4 pixels down in the middle of the strip.
  click(vec2(11, kTop + 4 + 10));
  EXPECT_TRUE(app.settings.leftPanelOpen);
  EXPECT_EQ(app.activeSide, 0);
  draw();
  EXPECT_TRUE(f().sideOpen[0]);
}

TEST_F(DockSideFrames, AnEmptyTabShowsItsHintAndStillTakesADroppedSection) {
  const int32_t tab = newTab(app, "Spare", 0);
  draw();
  draw();
  const Rect body = f().paneRects[0].body;
  // Only the hint paragraph (and the 12 pixels at the end) is in the content.
  EXPECT_GT(paneScrollState(app, "dock0_0").contentHeight, 12 + 20);
  const Rect source = sectionHeader("tpops");
  drag(vec2(source.x + 40, source.y + source.h / 2), vec2(body.x + 60, body.y + 40));
  EXPECT_EQ(app.tabSections[tab], std::vector<std::string>{"tpops"});
  EXPECT_NE(storedDock().find(std::to_string(tab) + " Spare: tpops\n"), std::string::npos);
}

}  // namespace
}  // namespace mirsel
