// The guide-line dialog, the ruler and lead popups and the node-editing menu on the recording
// window, each edit checked against the document and its undo history.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "actions/actionsstate.h"
#include "document/document.h"
#include "document/undo.h"
#include "geometry/path.h"
#include "panels/viewmenus.h"
#include "toolpaths/opparams.h"
#include "viewmenus_fixture.h"
#include "views/rulers2d.h"
#include "views/viewhooks.h"
#include "views/viewsstate.h"

namespace mirsel {
namespace {

// The fixture's drawing is replaced so that the guide dialog is drawn along with the menus. The
// rows are cleared on every frame, so they describe the latest one only.
class GuideDialogTest : public ViewMenusTest {
 protected:
  GuideDialogTest() {
    draw = [this] {
      rows.clear();
      drawViewMenus(app, &rows);
      guideLineDialog(app);
    };
  }
  std::vector<Guide>& guides() { return app.document->guides; }
};

// Order counts and positions are compared exactly, so this also shows that undo puts guides back
// in their old places.
bool sameGuides(const std::vector<Guide>& a, const std::vector<Guide>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].vertical != b[i].vertical || a[i].pos != b[i].pos) return false;
  return true;
}

TEST_F(GuideDialogTest, RulerPopupAddsAtTheClickAndUndoTakesItBack) {
  // The click carries the direction, the position and the guides found under it, here none.
  views().rulerClick = {true, 12.5, {}};
  views().contextGuide = -1;
  openMenu("ruler2d");
  EXPECT_EQ(labels(), (std::vector<std::string>{"Add vertical line at X 12.5 mm", "Create vertical line...",
                                                "Delete all lines", "-", "Rulers"}));
  // There is no guide to delete yet, so the row is shown but greyed.
  EXPECT_FALSE(row("Delete all lines").enabled);
  clickRow("Add vertical line at X 12.5 mm");
  ASSERT_EQ(guides().size(), 1u);
  EXPECT_TRUE(guides()[0].vertical);
  EXPECT_EQ(guides()[0].pos, 12.5);
  EXPECT_EQ(app.document->undoStack.back().name, "Add guide line");
  undo(*app.document);
  EXPECT_TRUE(guides().empty());

  // The left ruler: horizontal lines, and the lines at the click deleted together.
  guides() = {{false, 3}, {false, 3}, {true, 3}};
  views().rulerClick = {false, 3, {{false, 3}, {false, 3}}};
  openMenu("ruler2d");
  EXPECT_TRUE(has("Add horizontal line at Y 3 mm"));
  clickRow("Delete 2 lines");
  EXPECT_TRUE(sameGuides(guides(), {{true, 3}}));
  openMenu("ruler2d");
  clickRow("Delete all lines");
  EXPECT_TRUE(guides().empty());
  EXPECT_EQ(app.document->undoStack.back().name, "Delete guide lines");
  // One undo reverts only the last deletion: the single vertical guide returns, not the two
  // horizontal ones deleted before it.
  undo(*app.document);
  EXPECT_TRUE(sameGuides(guides(), {{true, 3}}));
}

TEST_F(GuideDialogTest, NewLineInInchesIsStoredInMillimetres) {
  app.document->job.units = Units::inches;
  // Index -1 opens the dialog for a new guide, and the starting position is passed in millimetres
  // whatever the job's units are.
  openGuideDialog(app, -1, true, 25.4);
  frame();
  typeInto("X position", "2.5");
  frame();
  click("Create");
  ASSERT_EQ(guides().size(), 1u);
  // 2.5 inches times 25.4 is 63.5 mm.
  EXPECT_NEAR(guides()[0].pos, 63.5, 1e-9);
  EXPECT_FALSE(views().guideDialog.open);
  EXPECT_EQ(app.document->undoStack.back().name, "Add guide line");
}

TEST_F(GuideDialogTest, DirectionSwitchKeepsTheNumberAndRelabels) {
  guides() = {{true, 40}};
  // For an existing guide the direction and position passed here do not count: the dialog shows X
  // and 40 from the guide itself, not horizontal and 0.
  openGuideDialog(app, 0, false, 0);
  frame();
  EXPECT_TRUE(shown.count("X position"));
  click("Horizontal");
  frame();
  EXPECT_TRUE(shown.count("Y position"));
  EXPECT_FALSE(shown.count("X position"));
  // Switching direction must not reset or convert the position; only the label changes.
  EXPECT_EQ(views().guideDialogPos, 40);
  const size_t steps = app.document->undoStack.size();
  click("OK");
  EXPECT_TRUE(sameGuides(guides(), {{false, 40}}));
  // Direction and position are stored together as a single undo step, made on OK and not on the
  // switch.
  EXPECT_EQ(app.document->undoStack.size(), steps + 1);
  EXPECT_EQ(app.document->undoStack.back().name, "Edit guide line");
  undo(*app.document);
  EXPECT_TRUE(sameGuides(guides(), {{true, 40}}));
}

TEST_F(GuideDialogTest, OkOnAnUnchangedGuideMakesNoStep) {
  guides() = {{true, 40}};
  // The flag is compared with its earlier value, since the point is that OK leaves it alone.
  const bool modified = app.document->modified;
  openGuideDialog(app, 0, false, 0);
  frame();
  click("OK");
  EXPECT_TRUE(app.document->undoStack.empty());
  EXPECT_EQ(app.document->modified, modified);
  EXPECT_FALSE(views().guideDialog.open);
}

TEST_F(GuideDialogTest, DeleteTakesEveryEqualGuideInOneStep) {
  guides() = {{true, 7}, {false, 7}, {true, 7}};
  // The dialog is opened on the last guide, yet its equal at index 0 goes too. The horizontal
  // guide at 7 stays, and one undo brings all three back.
  openGuideDialog(app, 2, false, 0);
  frame();
  click("Delete");
  EXPECT_TRUE(sameGuides(guides(), {{false, 7}}));
  EXPECT_EQ(app.document->undoStack.size(), 1u);
  EXPECT_EQ(app.document->undoStack.back().name, "Delete guide line");
  undo(*app.document);
  EXPECT_EQ(guides().size(), 3u);
}

TEST_F(GuideDialogTest, GuideDeletedElsewhereClosesTheDialog) {
  guides() = {{true, 7}};
  openGuideDialog(app, 0, false, 0);
  frame();
  EXPECT_TRUE(shown.count("OK"));
  // The dialog is open on index 0, which now points past the end of the list. The next frame has
  // to notice this and close without recording a step.
  guides().clear();
  frame();
  EXPECT_FALSE(views().guideDialog.open);
  EXPECT_FALSE(shown.count("OK"));
  EXPECT_TRUE(app.document->undoStack.empty());
}

TEST_F(GuideDialogTest, CancelChangesNothing) {
  guides() = {{true, 7}};
  openGuideDialog(app, 0, false, 0);
  // The typed value must stay in the dialog: the guide may change only on OK.
  typeInto("X position", "9");
  click("Cancel");
  EXPECT_TRUE(sameGuides(guides(), {{true, 7}}));
  EXPECT_FALSE(views().guideDialog.open);
}

// The lead popup: enabled rows by the lead's positions, the edits, and nothing for a stale index.
TEST_F(ViewMenusTest, LeadPopupFollowsTheLeadPositions) {
  ProfileParams& profile = actionsOf(app).operation.profile;
  path(rectPath(0, 0, 10, 10));
  const int32_t id = app.document->objects.back()->id;
  // The first lead has equal positions, so there is no overlap to remove. The second starts on the
  // whole number 2.0 and cannot move to a start point. The third can do both.
  profile.lead.positions = {{id, 0.25, 0.25}, {id, 2.0, 2.5}, {id, 0.75, 0.25}};
  struct Case {
    int32_t index;
    bool zero, toStart;
  };
  for (const Case& c : std::vector<Case>{{0, false, true}, {1, true, false}, {2, true, true}}) {
    SCOPED_TRACE(c.index);
    views().leadMenuIndex = c.index;
    openMenu("lead2d");
    // The index counts from zero, the heading from one.
    EXPECT_EQ(rows.front().label, "Lead " + std::to_string(c.index + 1));
    EXPECT_EQ(row("Zero overlap").enabled, c.zero);
    EXPECT_EQ(row("Move to start point").enabled, c.toStart);
    EXPECT_EQ(contexts["Zero overlap"], "lead");
    closePopup(*ui);
  }
  const size_t steps = app.document->undoStack.size();
  views().leadMenuIndex = 2;
  openMenu("lead2d");
  clickRow("Move to start point");
  EXPECT_EQ(profile.lead.positions[2].in, 0);
  // The positions 0.75 and 0.25 lie 0.5 apart, and that distance is kept when the lead moves to 0.
  EXPECT_NEAR(profile.lead.positions[2].out, 0.5, 1e-9);
  views().leadMenuIndex = 1;
  openMenu("lead2d");
  clickRow("Zero overlap");
  EXPECT_EQ(profile.lead.positions[1].out, profile.lead.positions[1].in);
  // Leads belong to the operation's parameters, so editing them adds nothing to the document's
  // undo history.
  EXPECT_EQ(app.document->undoStack.size(), steps);

  // With three leads, 3 is just past the end and -1 is before the start. Both must give an empty
  // popup rather than read outside the list.
  for (const int32_t stale : {3, -1}) {
    views().leadMenuIndex = stale;
    openMenu("lead2d");
    EXPECT_TRUE(rows.empty());
    closePopup(*ui);
  }
}

class NodeMenuTest : public ViewMenusTest {
 protected:
  // The same view popup offers the node rows only in this mode, so it is set before any test opens
  // the menu.
  NodeMenuTest() { app.edit.toolMode = ToolMode::nodeEdit; }
  void pickNode(const DocObject& o, int32_t index) {
    views().nodeEditObjectId = o->id;
    views().nodeIndex = index;
  }
};

TEST_F(NodeMenuTest, HeadingsByMode) {
  openMenu("view2d");
  EXPECT_EQ(rows.front().label, "Node editing: click a vector");
  EXPECT_FALSE(row("Make Line").enabled);
  // Leaving the mode must stay possible even with no vector to edit.
  EXPECT_TRUE(row("Done Editing Nodes").enabled);
  closePopup(*ui);
  DocObject o = path(rectPath(0, 0, 10, 10));
  openMenu("view2d");
  EXPECT_EQ(rows.front().label, "Node editing: no node picked");
  closePopup(*ui);
  // The click lies halfway along the bottom edge, from (0, 0) to (10, 0), and no node is picked,
  // so the popup is about the segment.
  views().contextClick = {true, {5, 0}, o->id, o->id, 0.5};
  openMenu("view2d");
  EXPECT_EQ(rows.front().label, "Segment");
  EXPECT_TRUE(row("Insert Node Here").enabled);
  EXPECT_TRUE(row("Delete Segment").enabled);
  closePopup(*ui);
  // The click on the segment is still stored, so this shows that a picked node takes precedence
  // over it in the heading.
  pickNode(o, 2);
  openMenu("view2d");
  EXPECT_EQ(rows.front().label, "Node 3 of 4");
  clickRow("Done Editing Nodes");
  EXPECT_EQ(app.edit.toolMode, ToolMode::select);
}

// An open path can be cut only at an inner vertex and restarted only from its far end. Deleting a
// node needs more than two vertices. On the closed path with an arc, node 1 allows all three.
TEST_F(NodeMenuTest, RowsEnabledByThePickedNode) {
  struct Case {
    const char* name;
    Path path;
    int32_t node;
    bool cut, setStart, deleteNode;
    std::string arcRow;
  };
  Path arc = rectPath(0, 0, 10, 10);
  // The arc is stored on the vertex that is picked in the last case, which turns its row from
  // making an arc into flipping it.
  arc.verts[1].kind = SegmentKind::arc;
  arc.verts[1].bulge = 0.4;
  const std::vector<Case> cases = {
      {"last vertex of an open path", openPolyline({{0, 0}, {10, 0}, {10, 10}}), 2, false, true, true, "Make Arc"},
      {"middle of an open path", openPolyline({{0, 0}, {10, 0}, {10, 10}}), 1, true, false, true, "Make Arc"},
      {"two vertices", openPolyline({{0, 0}, {10, 0}}), 0, false, false, false, "Make Arc"},
      {"an arc", arc, 1, true, true, true, "Flip Arc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new document for each case keeps the earlier paths out of the selection and the node
    // counts.
    app.document = makeDocument();
    DocObject o = path(c.path, false);
    pickNode(o, c.node);
    openMenu("view2d");
    EXPECT_EQ(row("Cut Vector Here").enabled, c.cut);
    EXPECT_EQ(row("Set Start Point Here").enabled, c.setStart);
    EXPECT_EQ(row("Delete Node").enabled, c.deleteNode);
    EXPECT_TRUE(has(c.arcRow));
    closePopup(*ui);
  }
}

TEST_F(NodeMenuTest, ClickOutsideTheDesignGreysThePointRows) {
  DocObject o = path(rectPath(0, 0, 10, 10));
  // The vector and the place on it are still filled in, so only the leading false can grey these
  // rows.
  views().contextClick = {false, {5, 0}, o->id, o->id, 0.5};
  openMenu("view2d");
  for (const char* r : {"Insert Node Here", "Cut Vector Here", "Delete Segment", "Set Start Point Here"})
    EXPECT_FALSE(row(r).enabled) << r;
  // The hints are a setting and do not depend on the clicked point, so their row remains usable.
  EXPECT_TRUE(row("Show Node Editing Hints").enabled);
  const bool hints = app.settings.nodeHints;
  EXPECT_EQ(row("Show Node Editing Hints").checked, hints);
  clickRow("Show Node Editing Hints");
  EXPECT_EQ(app.settings.nodeHints, !hints);
}

}  // namespace
}  // namespace mirsel
