// The Edge Form and Moulding sections by scripted frames: Edge Form's plunge rows and tool
// notices; Moulding's rails and profile, the fit of the profile in the material, the tools, the
// corner count with picking and resetting the corners, and every number row against bad and far
// text.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "actions/actionsstate.h"
#include "actions/opforms.h"
#include "document/document.h"
#include "document/objects.h"
#include "geometry/path.h"
#include "panels/mouldingsections.h"
#include "state/viewhelpers.h"
#include "toolpatheditor_fixture.h"
#include "tools/builtin.h"
#include "views/featurepickers.h"
#include "views/viewhooks.h"
#include "views/viewsstate.h"

namespace mirsel {
namespace {

// Opens one of two forms in scripted frames, changes the operation's parameters directly or by
// clicks and typed text, and asks which rows the last frame drew. A parameter written directly
// reaches the rows only when a frame is drawn after it, so such writes are followed by frame()
// before has(). Which vector is the profile follows from selection order, and which tool is in use
// from its place in the app's tools, so the order in which shapes and tools are added is part of
// the set-up.
const char* const kMouldingMisfit =
    "The profile does not fit in the material. Change the gap, the material thickness (Job Setup) or the profile "
    "vector.";
// Starts with a space because it is joined to the misfit text and looked up as one string. The
// lookup takes whole texts: with this sentence attached, the plain misfit text no longer counts as
// shown.
const char* const kMouldingRestSentence = " With Rest machining the part above the material top is left out.";
const char* const kMouldingAdvice =
    "Select the drive rail(s), then the profile last. The profile's start point hangs on the rail's start point, off "
    "to the right of an open rail and outside a closed one.";

// Tests choose the tools by index. The three added here land at 3 (lollipop), 4 (round-over) and 5
// (ball nose), which holds only while the base fixture supplies three tools first.
class EdgeMouldingRows : public ToolpathEditorPanel {
 protected:
  EdgeMouldingRows() {
    // A lollipop cutter that undercuts and a round-over that does not, from the built-in library.
    Tool lollipop, roundOver;
    for (const Tool& t : formToolLibrary()) {
      if (t->name == "Undercut Ball 12mm (lollipop)") lollipop = t;
      if (t->name == "Round-Over 6.35mm radius") roundOver = t;
    }
    // EXPECT and not ASSERT, because a fatal gtest assertion returns from its function and so
    // cannot be used in a constructor.
    EXPECT_TRUE(lollipop && roundOver);
    Tool ball = newTool("Ball 3", ToolKind::ballNose, 3);
    ball->id = 6;
    app.tools.push_back(lollipop);
    app.tools.push_back(roundOver);
    app.tools.push_back(ball);
    // The fit cases are worked out against this thickness: a profile 10 mm high leaves 2 mm to
    // spare.
    app.document->job.thickness = 12;
    app.document->job.zZero = ZZero::materialSurface;
  }
  // Writes the index straight into the context, so the rows follow it only once frames have been
  // drawn.
  void useTool(int32_t index) {
    app.toolIndex = index;
    frame();
    frame();
  }
  // A rail that turns right once (an inside corner), a square rail (four outside corners) and an
  // open profile 20 mm wide and 10 mm high, selected in that order.
  void railsAndProfile() {
    // The last shape selected is taken as the profile, so "Profile" must stay last. Rail 1 bends
    // at (100, 50), the point the corner test picks, and must stay first in the document for that
    // test.
    addShape({{0, 50}, {100, 50}, {100, 0}}, false, "Rail 1");
    addShape({{150, 0}, {190, 0}, {190, 40}, {150, 40}}, true, "Rail 2");
    addShape({{200, 0}, {210, 10}, {220, 0}}, false, "Profile");
  }
};

TEST_F(EdgeMouldingRows, EdgeFormPlungeRowsAndToolNotices) {
  const std::string notForm =
      "The selected tool is not a form tool. Pick a form tool (Tool Database: Form Tool, Design profile...) for the "
      "edge's shape.";
  const std::string plunging =
      "Plunging needs a cutter with a cutting bottom (a keyhole or T-slot cutter). The entry hole is the blade's full "
      "diameter.";
  const std::string undercut =
      "An undercut cutter enters at the tip depth from outside the material. Give the lead room past the stock edge, "
      "or clear the way in first.";
  const std::string exitHole = "Lift out at the far end too: a hole at both ends (O\xE2\x80\x94O)";
  open(FormKind::edgeForm);
  struct Case {
    int32_t tool;
    bool plunge;
    const std::string* notice;
  };
  // A tool that is no form tool gets that notice whether plunging or not. The lollipop warns of
  // its undercut when it enters from the side, but of its missing cutting bottom when it plunges.
  // The round-over has nothing to warn of until it plunges. A null notice means that none of the
  // three may show.
  const Case cases[] = {
      {0, false, &notForm}, {0, true, &notForm},  {3, false, &undercut},
      {3, true, &plunging}, {4, false, nullptr},  {4, true, &plunging},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.tool) + (c.plunge ? " plunge" : ""));
    useTool(c.tool);
    op().edgeForm.plunge = c.plunge;
    frame();
    // The exit hole belongs to plunging and the lead to entering from the side, so exactly one of
    // these two rows shows.
    EXPECT_EQ(has(exitHole), c.plunge);
    EXPECT_EQ(has("Lead in / out"), !c.plunge);
    // Compares addresses, not texts: of the three notices only the one the case points to may
    // show, and with a null pointer none may.
    for (const std::string* n : {&notForm, &plunging, &undercut}) EXPECT_EQ(has(*n), n == c.notice) << *n;
    for (const char* row : {"Tip depth", "Reach into edge", "edgepasses", "Form tool", "Tool stays", "Allowance",
                            "Clear chips by backing out of the cut"})
      EXPECT_TRUE(has(row)) << row;
  }
  EXPECT_FALSE(has("Every"));
  click("Clear chips by backing out of the cut");
  frame();
  EXPECT_TRUE(has("Every"));
  click("On the line (slot)");
  EXPECT_EQ(op().edgeForm.side, CutSide::onLine);
  // The last case left plunging on, so this click turns it off.
  click("Plunge at the start (keyhole slot: down, along, back and up through the hole)");
  EXPECT_FALSE(op().edgeForm.plunge);
}

TEST_F(EdgeMouldingRows, MouldingSelectionLineAndReverseButtons) {
  open(FormKind::moulding);
  EXPECT_TRUE(has(kMouldingAdvice));
  // One vector is no moulding: both reverse buttons are disabled.
  DocObject rail = addShape({{0, 0}, {100, 0}}, false, "Rail");
  frame();
  EXPECT_TRUE(has(kMouldingAdvice));
  // Emptied first, so that any message from a click on a disabled button would be noticed.
  setStatus(app, "");
  click("Reverse Rail");
  click("Reverse Profile");
  EXPECT_EQ(app.status.message, "");
  EXPECT_EQ(objectPaths(*rail).front().verts.front().p.x, 0);

  DocObject profile = addShape({{200, 0}, {210, 10}, {220, 0}}, false, "Profile");
  frame();
  EXPECT_FALSE(has(kMouldingAdvice));
  EXPECT_TRUE(has("  1 rail, profile 20 mm wide, 10 mm high"));
  click("Reverse Rail");
  // Reversing moves the start point to the other end, from x 0 to x 100 here. The profile must
  // keep its own start at 200 until its own button is clicked, which then brings it to 220.
  EXPECT_NEAR(objectPaths(*rail).front().verts.front().p.x, 100, 1e-9);
  EXPECT_NEAR(objectPaths(*profile).front().verts.front().p.x, 200, 1e-9);
  click("Reverse Profile");
  EXPECT_NEAR(objectPaths(*profile).front().verts.front().p.x, 220, 1e-9);

  // A second rail picked before the profile.
  profile->selected = false;
  // Syncing while the profile is deselected takes it out of the order, so selecting it again puts
  // it behind the second rail. Without this step the second rail would come last and be measured
  // as the profile.
  syncSelectionOrder(*app.document);
  addShape({{150, 0}, {190, 0}, {190, 40}}, false, "Second rail");
  profile->selected = true;
  syncSelectionOrder(*app.document);
  frame();
  EXPECT_TRUE(has("  2 rails, profile 20 mm wide, 10 mm high"));
  EXPECT_TRUE(has("Cut depth: 10 mm"));
  // A closed profile, and one with no width across the rail.
  addShape({{300, 0}, {320, 0}, {320, 10}}, true, "Closed");
  frame();
  EXPECT_TRUE(has("The profile (the last selected vector) must be an open vector."));
  EXPECT_FALSE(has("Cut depth: 10 mm"));
  // Both points lie at x 400, so the profile is 10 mm high but 0 mm wide. The closed shape is now
  // a rail, where being closed is allowed, so its message goes.
  addShape({{400, 0}, {400, 10}}, false, "Upright");
  frame();
  EXPECT_TRUE(has("The profile has no width across the rail."));
  EXPECT_FALSE(has("The profile (the last selected vector) must be an open vector."));
}

TEST_F(EdgeMouldingRows, MouldingFitOfTheProfileInTwelveMillimetres) {
  railsAndProfile();
  open(FormKind::moulding);
  MouldingParams& p = op().moulding;
  struct Case {
    MouldingPosition position;
    double gap;
    bool rest;
    const char* depth;
    bool misfit, restSentence;
  };
  // With the gap above, the depth is gap plus profile height: 5 + 10 = 15 mm is too deep for 12
  // mm, while 2 + 10 = 12 mm just fits. With the gap below, the depth is thickness less gap: 12 -
  // 5 = 7 mm, but the profile then reaches 5 + 10 = 15 mm up and sticks out of the top. A gap of 2
  // ends level with the top and fits. The extra sentence needs both the part above the top and
  // Rest machining.
  const Case cases[] = {
      {MouldingPosition::gapAbove, 5, true, "Cut depth: 15 mm", true, false},
      {MouldingPosition::gapAbove, 1, true, "Cut depth: 11 mm", false, false},
      {MouldingPosition::gapAbove, 2, true, "Cut depth: 12 mm", false, false},
      {MouldingPosition::gapBelow, 5, true, "Cut depth: 7 mm", true, true},
      {MouldingPosition::gapBelow, 5, false, "Cut depth: 7 mm", true, false},
      {MouldingPosition::gapBelow, 2, true, "Cut depth: 10 mm", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.depth) + (c.position == MouldingPosition::gapBelow ? " below" : " above"));
    p.position = c.position;
    (c.position == MouldingPosition::gapBelow ? p.gapBelow : p.gapAbove) = c.gap;
    op().rest = c.rest;
    frame();
    EXPECT_EQ(has(c.position == MouldingPosition::gapBelow ? "Gap below" : "Gap above"), true);
    EXPECT_EQ(has(c.position == MouldingPosition::gapBelow ? "Gap above" : "Gap below"), false);
    EXPECT_TRUE(has(c.depth));
    // The depth keeps the normal text colour in the misfit cases too; the notice alone tells of
    // the misfit.
    EXPECT_EQ(glyphColourIn(rectOf(c.depth)), colourBytes(ui->theme.text));
    EXPECT_EQ(has(kMouldingMisfit), c.misfit && !c.restSentence);
    EXPECT_EQ(has(std::string(kMouldingMisfit) + kMouldingRestSentence), c.restSentence);
  }
  // The profile's top 3 mm above the stock top with the gap below.
  const MouldingSelectionMeasure m = measureMouldingSelection(app);
  p.position = MouldingPosition::gapBelow;
  // The last case left this gap at 2. With 5 the profile's top lies at 5 + 10 - 12 = 3 mm above
  // the stock.
  p.gapBelow = 5;
  const MouldingFit fit = mouldingFit(m.profile, p, app.document->job);
  EXPECT_NEAR(fit.profileTop, 3, 1e-9);
  EXPECT_TRUE(fit.aboveTop);
}

TEST_F(EdgeMouldingRows, MouldingToolAndClearanceRows) {
  railsAndProfile();
  open(FormKind::moulding);
  MouldingParams& p = op().moulding;
  const std::string advice = "A ball nose or tapered ball nose gives the smoothest moulding.";
  EXPECT_TRUE(has(advice));
  useTool(5);
  EXPECT_FALSE(has(advice));
  // "Skip Flat Regions" takes clicks only with the clearance tool machining the flats.
  struct Case {
    bool clearance, flat, clickable;
  };
  // All four combinations of the two switches, so that neither one alone can enable the row
  // unnoticed.
  for (const Case& c : {Case{false, false, false}, Case{true, false, false}, Case{false, true, false},
                        Case{true, true, true}}) {
    SCOPED_TRACE(std::to_string(c.clearance) + std::to_string(c.flat));
    p.useClearance = c.clearance;
    p.machineFlat = c.flat;
    // Reset for each case, so the value read after the click shows what that click did and not an
    // earlier one.
    p.skipFlat = false;
    frame();
    click("Skip Flat Regions");
    EXPECT_EQ(p.skipFlat, c.clickable);
  }
  p.useClearance = true;
  p.rampPlunge = false;
  // Index 0 brings up the prompt to pick a clearance tool, and index 1 below makes it go.
  op().clearanceToolIdx = 0;
  frame();
  for (const char* row : {"Clearance tool", "Pick the clearance tool (usually a larger end mill).",
                          "Machine Flat Regions", "Ramp Plunge Moves", "Machining Allowance"})
    EXPECT_TRUE(has(row)) << row;
  EXPECT_FALSE(has("Distance"));
  p.rampPlunge = true;
  op().clearanceToolIdx = 1;
  frame();
  EXPECT_TRUE(has("Distance"));
  EXPECT_FALSE(has("Pick the clearance tool (usually a larger end mill)."));
  // Ramping stays switched on here, yet "Distance" must go too: its row depends on the clearance
  // tool as well as on ramping.
  p.useClearance = false;
  frame();
  for (const char* row : {"Clearance tool", "Machine Flat Regions", "Ramp Plunge Moves", "Distance",
                          "Machining Allowance"})
    EXPECT_FALSE(has(row)) << row;
}

TEST_F(EdgeMouldingRows, CornersCountedPickedAndReset) {
  open(FormKind::moulding);
  // Without rails there is no corner to pick and none to reset.
  EXPECT_FALSE(has("  Corners:"));
  click("Pick Corners");
  EXPECT_FALSE(viewsOf(app).cornerPicking);

  railsAndProfile();
  // Starts from the 3D view, so the later check proves that "Pick Corners" itself switches to the
  // 2D view.
  app.edit.mainView = MainView::model3D;
  frame();
  // The profile's bend is no corner of a rail.
  EXPECT_EQ(mouldingCornerHandles(app).size(), 5u);
  EXPECT_TRUE(has("  Corners: 0 sharp, 5 round (1 inside, 4 outside)"));
  // The measure follows an edit of a rail in place, the selection unchanged.
  DocObject first = app.document->objects.front();
  ASSERT_EQ(first->name, "Rail 1");
  // Keeps the bent path for putting back. The straight one has no corner, so the count drops from
  // 5 to 4 and the inside count to 0, which a measure remembered by selection alone would miss.
  const Path bent = first->path;
  first->path = pathFromPoints({{0, 50}, {100, 50}}, false);
  frame();
  EXPECT_TRUE(has("  Corners: 0 sharp, 4 round (0 inside, 4 outside)"));
  first->path = bent;
  frame();
  EXPECT_TRUE(has("  Corners: 0 sharp, 5 round (1 inside, 4 outside)"));
  click("Pick Corners");
  EXPECT_TRUE(viewsOf(app).cornerPicking);
  EXPECT_EQ(app.edit.mainView, MainView::design2D);
  frame();
  EXPECT_TRUE(has("Click a corner of a drive rail to switch it between sharp and round. Squares are sharp corners, "
                  "circles round ones."));
  EXPECT_TRUE(has("Done"));
  EXPECT_FALSE(has("Pick Corners"));

  // A corner switched through the 2D view's picker: one sharp, and "Reset Corners" takes clicks.
  ASSERT_TRUE(pickMouldingCorner(app, 100, 50, 1));
  frame();
  EXPECT_TRUE(has("  Corners: 1 sharp, 4 round (1 inside, 4 outside)"));
  // With every corner sharp by default, the picked corner's own choice still decides.
  op().moulding.sharpCorners = true;
  ASSERT_TRUE(pickMouldingCorner(app, 100, 50, 1));
  ASSERT_EQ(op().moulding.corners.size(), 1u);
  frame();
  EXPECT_TRUE(has("  Corners: 4 sharp, 1 round (1 inside, 4 outside)"));
  // Cleared so that finding it set afterwards can be put down to the click.
  app.redrawRequested = false;
  click("Reset Corners");
  EXPECT_TRUE(op().moulding.corners.empty());
  EXPECT_TRUE(app.redrawRequested);
  // Resetting drops the corner choices but leaves picking switched on; "Done" ends it.
  EXPECT_TRUE(viewsOf(app).cornerPicking);
  click("Done");
  EXPECT_FALSE(viewsOf(app).cornerPicking);
  EXPECT_TRUE(has("Pick Corners"));
}

TEST_F(EdgeMouldingRows, CornerPickingEndsWhenAnotherFormOpens) {
  railsAndProfile();
  open(FormKind::moulding);
  click("Pick Corners");
  ASSERT_TRUE(viewsOf(app).cornerPicking);
  // While the moulding form is open this check must leave picking alone.
  turnOffClosedFormPicks(app);
  EXPECT_TRUE(viewsOf(app).cornerPicking);
  // Closing the form leaves the switch to the next frame's check.
  click("Close");
  EXPECT_TRUE(viewsOf(app).cornerPicking);
  open(FormKind::profile);
  turnOffClosedFormPicks(app);
  EXPECT_FALSE(viewsOf(app).cornerPicking);
  // A context without the views' record has nothing to turn off.
  AppContext bare;
  turnOffClosedFormPicks(bare);
  // The check must not create the record either.
  EXPECT_FALSE(bare.views);
}

TEST_F(EdgeMouldingRows, BoundaryOffsetTakesTextOnlyWithoutTheAutomaticOffset) {
  open(FormKind::moulding);
  MouldingParams& p = op().moulding;
  ASSERT_TRUE(p.autoBoundary);
  // The same text is typed twice: with the automatic offset on it is refused and the value stays
  // 0, and once the box is cleared it is taken.
  typeInto("Boundary Offset", "5");
  EXPECT_EQ(p.boundaryOffset, 0);
  click("Use automatic boundary offset");
  EXPECT_FALSE(p.autoBoundary);
  typeInto("Boundary Offset", "5");
  EXPECT_EQ(p.boundaryOffset, 5);
}

TEST_F(EdgeMouldingRows, NumberRowsRefuseBadTextAndClamp) {
  struct Row {
    FormKind kind;
    std::string label;
    // A function and not a stored number, so each check reads the field as it stands after the
    // typing.
    std::function<double()> value;
    double low, high;
  };
  // These references are taken once and used after every open() below, so opening a form must keep
  // the same operation object in place.
  EdgeFormParams& e = op().edgeForm;
  MouldingParams& m = op().moulding;
  const std::vector<Row> rows = {
      {FormKind::edgeForm, "Tip depth", [&] { return e.depth; }, 0, 1000},
      {FormKind::edgeForm, "Reach into edge", [&] { return e.reach; }, 0, 1000},
      {FormKind::edgeForm, "edgepasses", [&] { return double(e.passes); }, 1, 50},
      {FormKind::edgeForm, "Lead in / out", [&] { return e.lead; }, 0, 1000},
      {FormKind::edgeForm, "Allowance", [&] { return e.allowance; }, -100, 100},
      {FormKind::edgeForm, "Every", [&] { return e.clearEvery; }, 0.1, 10000},
      {FormKind::moulding, "Gap above", [&] { return m.gapAbove; }, 0, 10000},
      {FormKind::moulding, "Distance", [&] { return m.rampDistance; }, 0.1, 10000},
      {FormKind::moulding, "Machining Allowance", [&] { return m.allowance; }, 0, 100},
      {FormKind::moulding, "Boundary Offset", [&] { return m.boundaryOffset; }, 0, 1000},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    open(row.kind);
    // Brings out the rows that depend on a switch: "Lead in / out" needs plunging off, "Every"
    // chip clearing, "Distance" both the clearance tool and ramping, and "Boundary Offset" the
    // automatic offset off.
    e.plunge = false;
    e.clearChips = true;
    m.useClearance = m.rampPlunge = true;
    m.autoBoundary = false;
    frame();
    expectNumberRowRefusesAndClamps(row.label, row.value, row.low, row.high);
  }
  open(FormKind::moulding);
  // "Gap below" takes the place of "Gap above", so it cannot share the set-up of the table and is
  // checked on its own.
  m.position = MouldingPosition::gapBelow;
  frame();
  expectNumberRowRefusesAndClamps("Gap below", [&] { return m.gapBelow; }, 0, 10000);
}

}  // namespace
}  // namespace mirsel
