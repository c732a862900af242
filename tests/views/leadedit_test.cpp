// Hand-placed leads and tabs: clicks that start a vector's cut or add a tab, drags that slide them
// along the vector, the lead menu's questions and commands, and which form's list is edited.
#include "views/leadedit.h"

#include <gtest/gtest.h>

#include <vector>

#include "actions/actionsstate.h"
#include "geometry/path.h"
#include "operations/laserparams.h"
#include "state/viewhelpers.h"
#include "toolpaths/opparams.h"
#include "views/leadpreview.h"
#include "views_fixture.h"

namespace mirsel::viewtest {
namespace {

class LeadEdit : public ViewsFixture {
 protected:
  void SetUp() override {
    ViewsFixture::SetUp();
    app.formKind = FormKind::profile;
    profile.lead.kind = LeadKind::straight;
    // A 40 x 10 rectangle from (0, 0): its loop is 100 mm, so fractions read as millimetres / 100.
    square = addPath(rectPath(0, 0, 40, 10));
    square->selected = true;
  }
  std::vector<LeadPosition>& leads() { return profile.lead.positions; }
  ProfileParams& profile = actionsOf(app).operation.profile;
  LaserCutParams& laser = actionsOf(app).operation.laserCut;
  DocObject square;
};

TEST_F(LeadEdit, AClickPlacesALeadOrMovesItsPair) {
  EXPECT_EQ(placeLead(app, 10, -0.5, 1), 0);
  ASSERT_EQ(leads().size(), 1u);
  EXPECT_EQ(leads()[0].id, square->id);
  EXPECT_NEAR(leads()[0].in, 0.10, 1e-12);
  EXPECT_NEAR(leads()[0].out, 0.10, 1e-12);
  EXPECT_EQ(views().activeLead, 0);
  EXPECT_EQ(views().activeLeadEnd, 0);
  EXPECT_NEAR(views().leadGrabOffset.y, -0.5, 1e-12);
  EXPECT_TRUE(app.redrawRequested);

  // The lead-out 0.85 ahead of the lead-in keeps that distance, wrapping past the start.
  leads()[0].out = 0.95;
  EXPECT_EQ(placeLead(app, 30, 0, 1), 0);  // fraction 0.30
  ASSERT_EQ(leads().size(), 1u);
  EXPECT_NEAR(leads()[0].in, 0.30, 1e-12);
  EXPECT_NEAR(leads()[0].out, 0.15, 1e-12);
}

TEST_F(LeadEdit, NothingIsPlacedOutOfReachOrOffTheSelection) {
  struct Case {
    const char* what;
    double x, y, reach;
    bool selected;
  };
  const std::vector<Case> cases = {
      {"farther than the reach", 10, -3, 2, true},
      {"exactly at the reach is not nearer", 10, -2, 2, true},
      {"an unselected vector", 10, 0, 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    square->selected = c.selected;
    EXPECT_EQ(placeLead(app, c.x, c.y, c.reach), -1);
    EXPECT_EQ(addManualTab(app, c.x, c.y, c.reach), -1);
    EXPECT_TRUE(leads().empty());
    EXPECT_TRUE(profile.tabs.positions.empty());
    EXPECT_FALSE(profile.tabs.manual);
  }
}

TEST_F(LeadEdit, TheNearestVectorWinsAndTheFirstKeepsATie) {
  DocObject second = addPath(rectPath(0, 12, 40, 10));
  second->selected = true;
  const SelectedCurvePoint nearer = nearestSelectedCurvePoint(app, 5, 11.5, 5);
  EXPECT_EQ(nearer.id, second->id);
  const SelectedCurvePoint tie = nearestSelectedCurvePoint(app, 5, 11, 5);
  EXPECT_EQ(tie.id, square->id);
  EXPECT_NEAR(tie.point.y, 10, 1e-12);
}

TEST_F(LeadEdit, DraggingTheLeadOutMovesItAloneTheLeadInMovesBoth) {
  leads() = {{square->id, 0.10, 0.20}};
  // Picked up 1 mm below the lead-out's handle at (20, 0): the handle does not jump.
  beginLeadDrag(app, 0, 1, 20, -1);
  EXPECT_NEAR(views().leadGrabOffset.y, -1, 1e-12);
  dragLead(app, 25, -1);
  EXPECT_NEAR(leads()[0].in, 0.10, 1e-12);
  EXPECT_NEAR(leads()[0].out, 0.25, 1e-12);

  beginLeadDrag(app, 0, 0, 10, 0);
  dragLead(app, 40, 5);  // fraction 0.45
  EXPECT_NEAR(leads()[0].in, 0.45, 1e-12);
  EXPECT_NEAR(leads()[0].out, 0.60, 1e-12);

  // An index outside the list or a vector that is gone changes nothing.
  beginLeadDrag(app, 3, 0, 0, 0);
  EXPECT_EQ(views().activeLead, 0);
  leads()[0].id = square->id + 50;
  dragLead(app, 0, 0);
  EXPECT_NEAR(leads()[0].in, 0.45, 1e-12);
}

TEST_F(LeadEdit, TabsGoToTheOpenFormsList) {
  struct Case {
    const char* what;
    FormKind form;
    bool laserList;
  };
  for (const Case& c : std::vector<Case>{{"Profile", FormKind::profile, false}, {"Laser Cut", FormKind::laserCut, true}}) {
    SCOPED_TRACE(c.what);
    profile.tabs = {};
    laser.tabPositions.clear();
    laser.manualTabs = false;
    app.formKind = c.form;
    EXPECT_EQ(addManualTab(app, 40, 5, 1), 0);
    EXPECT_EQ(addManualTab(app, 20, 10, 1), 1);
    std::vector<TabPosition>& mine = c.laserList ? laser.tabPositions : profile.tabs.positions;
    const std::vector<TabPosition>& other = c.laserList ? profile.tabs.positions : laser.tabPositions;
    ASSERT_EQ(mine.size(), 2u);
    EXPECT_TRUE(other.empty());
    EXPECT_TRUE(c.laserList ? laser.manualTabs : profile.tabs.manual);
    EXPECT_NEAR(mine[0].t, 0.45, 1e-12);
    EXPECT_NEAR(mine[1].t, 0.70, 1e-12);
    dragManualTab(app, 0, 3, -4);  // nearest point (3, 0)
    EXPECT_NEAR(mine[0].t, 0.03, 1e-12);
    dragManualTab(app, 5, 3, -4);
    deleteManualTab(app, 0);
    ASSERT_EQ(mine.size(), 1u);
    EXPECT_NEAR(mine[0].t, 0.70, 1e-12);
    deleteManualTab(app, 1);
    EXPECT_EQ(mine.size(), 1u);
    // Taking every tab away leaves the tabs placed by hand.
    deleteManualTab(app, 0);
    EXPECT_TRUE(mine.empty());
    EXPECT_TRUE(c.laserList ? laser.manualTabs : profile.tabs.manual);
  }
}

TEST_F(LeadEdit, LeadMenuQuestionsAndCommands) {
  // Climb outside: the rectangle (counter-clockwise) is walked clockwise, against its points.
  profile.side = CutSide::outside;
  profile.direction = CutDirection::climb;
  struct Case {
    const char* what;
    CutDirection direction;
    double in, out;
    double overlap;
    bool atStart;
    double movedOut;  // the lead-out after Move to start point
  };
  const std::vector<Case> cases = {
      {"wrap past the start with the walk", CutDirection::conventional, 0.9, 0.1, 0.2, false, 0.2},
      {"equal ends", CutDirection::conventional, 0.4, 0.4, 0, false, 0},
      {"against the walk the long way round", CutDirection::climb, 0.9, 0.1, 0.8, false, 0.2},
      {"a hair below a whole turn is the start", CutDirection::conventional, 0.9999995, 0.2, 0.2000005, true, 0.2000005},
      {"1e-6 is not below 1e-6", CutDirection::conventional, 0.000001, 0.000001, 0, false, 0},
      {"Move to start point keeps the gap", CutDirection::conventional, 0.25, 0.35, 0.1, false, 0.1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    profile.direction = c.direction;
    leads() = {{square->id, c.in, c.out}};
    EXPECT_NEAR(leadOverlap(app, 0), c.overlap, 1e-9);
    EXPECT_EQ(leadAtStart(app, 0), c.atStart);
    moveLeadToStart(app, 0);
    EXPECT_EQ(leads()[0].in, 0);
    EXPECT_NEAR(leads()[0].out, c.movedOut, 1e-9);
    leads()[0] = {square->id, c.in, c.out};
    zeroLeadOverlap(app, 0);
    EXPECT_EQ(leads()[0].out, c.in);
    EXPECT_EQ(leadOverlap(app, 0), 0);
  }
  // Out of range: nothing to overlap, counted as at the start, commands do nothing.
  EXPECT_EQ(leadOverlap(app, 4), 0);
  EXPECT_TRUE(leadAtStart(app, -1));
  moveLeadToStart(app, 4);
  zeroLeadOverlap(app, -1);
  leads()[0].id = square->id + 50;
  EXPECT_EQ(leadOverlap(app, 0), 0);
}

}  // namespace
}  // namespace mirsel::viewtest
