// The toolpath editor by scripted frames: the head and foot rows of every operation kind, the
// three buttons (Calculate or Recalculate, Save for later, Close) and their refusals, the Profile's
// tab and lead rows with the 2D view's editing modes, the Pocket's rows by strategy, and every
// number row of the two sections against bad and out-of-range text.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "actions/actionsstate.h"
#include "actions/opforms.h"
#include "document/document.h"
#include "document/objects.h"
#include "geometry/path.h"
#include "panels/operationcommands.h"
#include "panels/operationform.h"
#include "panels/toolpatheditor.h"
#include "panels/toolpathrows.h"
#include "toolpatheditor_fixture.h"
#include "state/libraries.h"
#include "state/viewhelpers.h"
#include "tools/tool.h"
#include "ui/canvas.h"
#include "views/viewsstate.h"

namespace mirsel {
namespace {

// Each test opens a form through the fixture, lets it draw, then looks up labels recorded from the
// drawn frame with has() and rectOf(), and acts on them with click() and typeInto(). The results
// are read back from the state the form shares with the rest of the program: the operation being
// edited, the action flags, the status message and the document's toolpaths. A test may also write
// that state directly. Rows that a change should bring or remove are looked up after another
// frame(), because the recorded labels belong to the frame already drawn.
struct EditorKindRow {
  FormKind kind;
  const char* title;
  // Checked twice: as the context recorded for the title row and as the result of
  // toolpathHelpSection, so the two have to agree.
  const char* help;
  // Label of the main tool's row, whose wording changes with the kind of cutter the operation
  // takes.
  const char* mainTool;
  // keepTabs holds only while a model tab lies on the active sheet, and closedVectors only while
  // an open vector is selected; the other two depend on the kind alone.
  bool materialBottom, keepTabs, selectionLine, closedVectors;
};

// The nineteen kinds with what their head and foot show.
const EditorKindRow kEditorKinds[] = {
    {FormKind::profile, "Profile Toolpath", "profile", "Tool", true, true, true, false},
    {FormKind::pocket, "Pocket Toolpath", "pocket", "Tool", true, true, true, true},
    {FormKind::drill, "Drilling Toolpath", "drill", "Tool", true, false, true, false},
    {FormKind::vCarve, "V-Carve / Engraving Toolpath", "vcarve", "V-Bit", true, false, true, true},
    {FormKind::engrave, "Quick Engrave", "engrave", "Tool", true, false, true, false},
    {FormKind::rough3D, "3D Roughing Toolpath", "rough-3d", "Tool", false, true, false, false},
    {FormKind::finish3D, "3D Finishing Toolpath", "finish-3d", "Tool", false, true, false, false},
    {FormKind::fluting, "Fluting Toolpath", "fluting", "Tool", true, false, true, false},
    {FormKind::prism, "Prism Carving", "prism", "V-Bit", true, false, true, true},
    {FormKind::inlay, "Inlay Toolpath", "inlay", "Tool", true, false, true, true},
    // Texture takes the selected closed vectors as its boundary until told otherwise.
    {FormKind::texture, "Texture Toolpath", "texture", "Tool", true, false, true, true},
    {FormKind::laserCut, "Laser Cut", "laser-cut", "Laser", false, false, true, false},
    {FormKind::laserFill, "Laser Fill", "laser-fill", "Laser", false, false, true, true},
    {FormKind::laserPicture, "Laser Picture", "laser-picture", "Laser", false, false, false, false},
    {FormKind::edgeForm, "Edge Form Toolpath", "edge-form", "Form tool", true, false, true, false},
    {FormKind::moulding, "Moulding Toolpath", "moulding", "Tool", true, false, true, false},
    {FormKind::threadMill, "Thread Milling Toolpath", "thread-mill", "Tool", true, false, true, false},
    {FormKind::chamfer, "Chamfer Toolpath", "chamfer", "Tool", true, false, true, false},
    {FormKind::photoVCarve, "Photo V-Carve", "photo-vcarve", "V-Bit", true, false, false, false},
};

// Adds nothing to the panel fixture. TEST_F takes the suite's name from the fixture class, so this
// gives these tests a suite of their own.
class ToolpathEditorRows : public ToolpathEditorPanel {};

// Goes through the table three times with a different document: a model tab on the active sheet
// and no selection, the tab moved to another sheet, then one open vector selected. The order
// matters, since the document's changes carry over from pass to pass.
TEST_F(ToolpathEditorRows, HeadAndFootRowsOfEveryKind) {
  // One model tab on the sheet, none selected yet.
  ModelTab tab;
  // The row for model tabs depends on this match and not just on the list having an entry: the
  // second pass keeps the tab but gives it another sheet number, and the row has to go.
  tab.sheet = app.document->activeSheet;
  app.document->modelTabs.items.push_back(tab);
  for (const EditorKindRow& k : kEditorKinds) {
    SCOPED_TRACE(k.title);
    open(k.kind);
    // Stops the whole test if the form did not open, since the row checks below would otherwise be
    // read against the wrong form.
    ASSERT_EQ(app.formKind, k.kind);
    EXPECT_TRUE(has(k.title));
    EXPECT_EQ(contexts[k.title], k.help);
    EXPECT_EQ(toolpathHelpSection(k.kind), k.help);
    EXPECT_FALSE(toolpathFormDescription(k.kind).empty());
    EXPECT_TRUE(has(k.mainTool));
    EXPECT_EQ(has("Past the material bottom"), k.materialBottom);
    EXPECT_EQ(has("Keep the model tabs"), k.keepTabs);
    EXPECT_EQ(has("  0 vector(s) selected"), k.selectionLine);
    if (k.selectionLine) {
      // The colour is read from the glyphs inside the line's rectangle, so it is asked only for
      // kinds that draw the line. A count of zero is muted; the last pass expects the normal text
      // colour for a count of one.
      EXPECT_EQ(glyphColourIn(rectOf("  0 vector(s) selected")), colourBytes(ui->theme.textMuted));
    }
    EXPECT_TRUE(has("tpname"));
    EXPECT_TRUE(has("Calculate"));
    EXPECT_TRUE(has("Save for later"));
    EXPECT_TRUE(has("Close"));
    // Nothing is selected yet, so even the kinds marked closedVectors have no open vector to
    // report.
    EXPECT_FALSE(has("Close open vector"));
  }
  EXPECT_EQ(toolpathHelpSection(FormKind::preview), "toolpaths");
  // A value outside the table still gets a usable help section, the same general one as the
  // preview form.
  EXPECT_EQ(toolpathHelpSection(FormKind(200)), "toolpaths");

  // Without a model tab on the sheet the row is gone for every kind.
  app.document->modelTabs.items.front().sheet = app.document->activeSheet + 1;
  for (const EditorKindRow& k : kEditorKinds) {
    open(k.kind);
    EXPECT_FALSE(has("Keep the model tabs")) << k.title;
  }

  // One open vector selected: the count in the normal tone, and the open-vectors row for the kinds
  // that work on closed vectors.
  addShape({{10, 10}, {60, 10}, {60, 40}}, false, "Open");
  for (const EditorKindRow& k : kEditorKinds) {
    SCOPED_TRACE(k.title);
    open(k.kind);
    EXPECT_EQ(has("  1 vector(s) selected"), k.selectionLine);
    if (k.selectionLine) {
      EXPECT_EQ(glyphColourIn(rectOf("  1 vector(s) selected")), colourBytes(ui->theme.text));
    }
    // Both conditions meet here: the selected vector is open, and the kind wants closed ones.
    // Profile, for example, counts the vector but shows no such row, while Pocket shows both.
    EXPECT_EQ(has("Close open vector"), k.closedVectors);
  }
  // Other form kinds draw nothing here.
  app.formKind = FormKind::preview;
  // The forms opened above left labels behind, so an empty record after this frame shows both that
  // it was refilled and that the preview kind drew nothing into it.
  frame();
  EXPECT_TRUE(shown.empty());
}

TEST_F(ToolpathEditorRows, SecondToolRowsFollowTheirSwitches) {
  struct Case {
    FormKind kind;
    // Turns on the switch that brings the second tool's row. The lambdas call op() when they run,
    // after open(), so they act on the form just opened.
    std::function<void()> tick;
    const char* second;
  };
  const std::vector<Case> cases = {
      {FormKind::pocket, [] {}, "Clear"},
      {FormKind::inlay, [] {}, "Clear"},
      {FormKind::vCarve, [this] { op().vcarve.useFlatDepth = true; }, "Clear"},
      {FormKind::moulding, [this] { op().moulding.useClearance = true; }, "Clearance tool"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.kind));
    open(c.kind);
    // Pocket and Inlay show the row from the start and have an empty tick. V-Carve and Moulding
    // must not show it until their switch is on, which is why the check comes before the tick.
    const bool always = c.kind == FormKind::pocket || c.kind == FormKind::inlay;
    EXPECT_EQ(has(c.second), always);
    c.tick();
    frame();
    EXPECT_TRUE(has(c.second));
  }
  // The counter-example: a form with no clearing tool must not show the row left from the cases
  // before.
  open(FormKind::profile);
  EXPECT_FALSE(has("Clear"));
}

TEST_F(ToolpathEditorRows, SaveForLaterThenEditReadsRecalculate) {
  // Two toolpaths already in the document make the next default name "Profile 3". Neither has a
  // numbered name, so the 3 does not come from reading names; with three in the list the later
  // form gets "Profile 4".
  for (int i = 0; i < 2; ++i) {
    Toolpath tp = newToolpath("Old", "Profile", app.tools[0]);
    tp->id = newId(*app.document);
    app.document->toolpaths.push_back(tp);
  }
  DocObject a = square(10, "A");
  open(FormKind::profile, "Profile");
  EXPECT_EQ(op().name, "Profile 3");
  EXPECT_TRUE(has("Calculate"));
  // Labels are matched whole: "Calculate" must not be found inside "Recalculate", or this check
  // and its reverse further down would mean nothing.
  EXPECT_FALSE(has("Recalculate"));
  click("Save for later");
  EXPECT_EQ(app.formKind, FormKind::none);
  ASSERT_EQ(app.document->toolpaths.size(), 3u);
  const Toolpath saved = app.document->toolpaths.back();
  EXPECT_EQ(saved->name, "Profile 3");
  EXPECT_TRUE(saved->enabled);
  // Saving without calculating still stores a complete toolpath: it is enabled, remembers its
  // source vectors and becomes the current one, but is marked as needing calculation.
  EXPECT_TRUE(saved->needsCalc);
  EXPECT_EQ(saved->sourceIds, std::vector<int32_t>{a->id});
  EXPECT_EQ(actionsOf(app).currentToolpathId, saved->id);
  EXPECT_EQ(app.status.message, "Saved Profile 3 without calculating it: it is out of date until it is calculated");
  EXPECT_FALSE(actionsOf(app).calculating);

  // Edit from the list reads "Recalculate"; after Close a new form reads "Calculate" again and its
  // Save for later adds a toolpath rather than rewriting the edited one.
  clearSelection(*app.document);
  // The selection was cleared just before, so the square being selected again below can only come
  // from loading the saved toolpath. The loader returns the kind, and the caller has to put it in
  // app.formKind for the form to show.
  app.formKind = toFormKind(operationFormFromJson(app, *saved));
  ASSERT_EQ(app.formKind, FormKind::profile);
  frame();
  EXPECT_TRUE(has("Recalculate"));
  EXPECT_FALSE(has("Calculate"));
  EXPECT_TRUE(a->selected);
  click("Close");
  EXPECT_EQ(app.formKind, FormKind::none);
  open(FormKind::profile, "Profile");
  EXPECT_TRUE(has("Calculate"));
  // This needs no new selection, because editing the saved toolpath selected the square again and
  // Close left it so. Without a usable vector the save would be refused.
  click("Save for later");
  ASSERT_EQ(app.document->toolpaths.size(), 4u);
  EXPECT_EQ(app.document->toolpaths[2]->name, "Profile 3");
  EXPECT_EQ(app.document->toolpaths[3]->name, "Profile 4");
}

TEST_F(ToolpathEditorRows, CalculateAndSaveRefuseWithoutUsableVectors) {
  DocObject avoid = addShape({{0, 0}, {20, 0}, {20, 20}, {0, 20}}, true, "Keep out");
  avoid->avoid = true;
  // The shape is kept out of the selection at first. The document holds a selection order besides
  // the flags on its objects, so syncSelectionOrder follows each direct write to selected.
  avoid->selected = false;
  syncSelectionOrder(*app.document);
  struct Case {
    const char* what;
    bool selectAvoid;
    const char* button;
    const char* message;
  };
  const Case cases[] = {
      {"nothing selected", false, "Calculate", "Select vectors first"},
      {"only an avoid area", true, "Calculate", "Avoid areas can't be used for toolpaths: select other vectors"},
      {"nothing selected, saved", false, "Save for later", "Select vectors first"},
      {"only an avoid area, saved", true, "Save for later",
       "Avoid areas can't be used for toolpaths: select other vectors"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    avoid->selected = c.selectAvoid;
    syncSelectionOrder(*app.document);
    open(FormKind::profile, "Profile");
    // Emptied so that the message compared below can only come from this click and not from an
    // earlier case.
    setStatus(app, "");
    click(c.button);
    EXPECT_EQ(app.status.message, c.message);
    EXPECT_FALSE(actionsOf(app).calculating);
    EXPECT_TRUE(app.document->toolpaths.empty());
    // A refusal leaves the form open, so the user can select other vectors and press the button
    // again without losing the settings.
    EXPECT_EQ(app.formKind, FormKind::profile);
  }
}

TEST_F(ToolpathEditorRows, ButtonSharesWhileABatchRuns) {
  square(10, "A");
  open(FormKind::profile);
  // At rest the three buttons share the row equally, give or take a pixel.
  const double third = rectOf("Calculate").w;
  EXPECT_NEAR(rectOf("Save for later").w, third, 1);
  EXPECT_NEAR(rectOf("Close").w, third, 1);
  // A batch running (as the project commands mark it): the shares change and Save for later is
  // refused however it is clicked.
  actionsOf(app).calculating = true;
  frame();
  ASSERT_TRUE(has("Cancel calculation"));
  EXPECT_FALSE(has("Calculate"));
  const double cancel = rectOf("Cancel calculation").w, later = rectOf("Save for later").w, close = rectOf("Close").w;
  // While a batch runs the widths stand as 1.4 to 1.1 to 0.8, so Cancel is 1.75 times as wide as
  // Close and Save for later 1.375 times. Comparing ratios keeps the test free of the panel's
  // width.
  EXPECT_NEAR(cancel / close, 1.4 / 0.8, 0.02);
  EXPECT_NEAR(later / close, 1.1 / 0.8, 0.02);
  // The square is selected, so a missing vector cannot be the reason for this refusal; only the
  // running batch can.
  click("Save for later");
  EXPECT_TRUE(app.document->toolpaths.empty());
  EXPECT_EQ(app.formKind, FormKind::profile);
  // The flag was set by hand with no batch behind it, so nothing else would clear it before the
  // fixture is torn down.
  actionsOf(app).calculating = false;
}

TEST_F(ToolpathEditorRows, ProfileTabRowsAndTheirEditingMode) {
  square(10, "A");
  square(100, "B");
  open(FormKind::profile);
  const char* tabRows[] = {"Tabs per vector", "Tab length", "Tab thickness", "3D tabs (ramped)", "Set tab positions"};
  for (const char* row : tabRows) EXPECT_FALSE(has(row)) << row;
  click("Add tabs to toolpath");
  frame();
  for (const char* row : tabRows) EXPECT_TRUE(has(row)) << row;
  EXPECT_FALSE(has("Automatic tabs"));
  typeInto("tabcount", "3");
  EXPECT_EQ(op().profile.tabs.count, 3);

  // Starts from the 3D view so that the check below proves the button itself switches to the 2D
  // view, where the handles are dragged.
  app.edit.mainView = MainView::model3D;
  click("Set tab positions");
  EXPECT_TRUE(actionsOf(app).tabPicked);
  EXPECT_EQ(app.edit.mainView, MainView::design2D);
  // Three tabs per vector on two selected squares give 3 x 2 = 6 positions. Entering the mode
  // starts from tabs already laid out, not from an empty list.
  EXPECT_EQ(op().profile.tabs.positions.size(), 6u);
  frame();
  EXPECT_TRUE(has("Drag the orange tab handles along the vectors; click a vector to add a tab, right-click a handle to "
                  "remove it."));
  EXPECT_TRUE(has("Done"));
  EXPECT_TRUE(has("Automatic tabs"));
  EXPECT_FALSE(has("Edit tab positions"));

  // Done only leaves the editing mode. The six positions stay, so the button now reads "Edit"
  // instead of "Set", and the way back to automatic tabs remains.
  click("Done");
  EXPECT_FALSE(actionsOf(app).tabPicked);
  frame();
  EXPECT_TRUE(has("Edit tab positions"));
  EXPECT_TRUE(has("Automatic tabs"));
  EXPECT_TRUE(has("6 tab(s) placed by hand."));
  EXPECT_FALSE(has("Done"));

  // Unlike Done, this throws the placed positions away and clears the manual flag, which brings
  // the form back to its "Set tab positions" state.
  click("Automatic tabs");
  frame();
  EXPECT_FALSE(op().profile.tabs.manual);
  EXPECT_TRUE(op().profile.tabs.positions.empty());
  EXPECT_TRUE(has("Set tab positions"));
  EXPECT_FALSE(has("Automatic tabs"));

  // Unticked, no tab row or button shows; the tabs keep their settings.
  click("Add tabs to toolpath");
  frame();
  for (const char* row : tabRows) EXPECT_FALSE(has(row)) << row;
  EXPECT_EQ(op().profile.tabs.count, 3);
}

TEST_F(ToolpathEditorRows, ProfileLeadRowsAndTheirEditingMode) {
  square(10, "A");
  square(100, "B");
  open(FormKind::profile);
  EXPECT_TRUE(has("Lead in/out"));
  EXPECT_FALSE(has("Lead length/radius"));
  EXPECT_FALSE(has("Set lead positions"));
  op().profile.lead.kind = LeadKind::arc;
  frame();
  EXPECT_TRUE(has("Lead length/radius"));
  EXPECT_TRUE(has("Set lead positions"));
  EXPECT_FALSE(has("Automatic leads"));
  // Tab editing gives way to lead editing.
  op().profile.tabs.enabled = true;
  frame();
  click("Set tab positions");
  ASSERT_TRUE(actionsOf(app).tabPicked);
  frame();
  click("Set lead positions");
  // In this form rangePicked marks lead editing and tabPicked marks tab editing. They must not
  // both be on, and with tab editing ended the "Done" clicked below belongs to the lead rows.
  EXPECT_TRUE(actionsOf(app).rangePicked);
  EXPECT_FALSE(actionsOf(app).tabPicked);
  frame();
  EXPECT_TRUE(has("Drag the green lead in and red lead out handles along the vectors; click a vector to start its cut "
                  "there, right-click a lead for Zero overlap and Move to start point."));
  EXPECT_TRUE(has("Automatic leads"));
  click("Done");
  EXPECT_FALSE(actionsOf(app).rangePicked);
  frame();
  EXPECT_TRUE(has("Edit lead positions"));
  // One lead position for each of the two selected squares, where the tabs had a number per
  // vector.
  EXPECT_TRUE(has("2 lead position(s) placed by hand."));
  click("Automatic leads");
  EXPECT_TRUE(op().profile.lead.positions.empty());
  frame();
  EXPECT_TRUE(has("Set lead positions"));

  // "None" hides the length and the buttons; Close ends every editing mode.
  click("Set lead positions");
  // Set while lead editing is still on. The rows go, and "Done" with them, so closing the form is
  // what has to end the mode here.
  op().profile.lead.kind = LeadKind::none;
  frame();
  EXPECT_FALSE(has("Lead length/radius"));
  EXPECT_FALSE(has("Set lead positions"));
  EXPECT_FALSE(has("Done"));
  click("Close");
  EXPECT_FALSE(actionsOf(app).rangePicked);
  EXPECT_FALSE(actionsOf(app).tabPicked);
}

TEST_F(ToolpathEditorRows, ProfileSideTellsTheFinishingRowsOfTheLine) {
  open(FormKind::profile);
  op().profile.finish.enabled = true;
  frame();
  EXPECT_TRUE(has("Machine vectors"));
  EXPECT_TRUE(has("Finishing allowance"));
  // Finishing stays enabled throughout, so the allowance row goes and comes back because of the
  // side alone.
  click("On the line");
  EXPECT_EQ(op().profile.side, CutSide::onLine);
  frame();
  EXPECT_FALSE(has("Finishing allowance"));
  click("Inside / Left");
  EXPECT_EQ(op().profile.side, CutSide::inside);
  frame();
  EXPECT_TRUE(has("Finishing allowance"));
  // Clicking one direction and then the other shows that both buttons write the value, whichever
  // of them was the default.
  click("Conventional");
  EXPECT_EQ(op().profile.direction, CutDirection::conventional);
  click("Climb");
  EXPECT_EQ(op().profile.direction, CutDirection::climb);
  // The ramp rows: the distance only with a ramp.
  EXPECT_FALSE(has("Ramp distance"));
  op().profile.ramp.kind = RampKind::rkZigzag;
  frame();
  EXPECT_TRUE(has("Ramp distance"));
}

TEST_F(ToolpathEditorRows, PocketRowsByStrategyAndProfilePass) {
  open(FormKind::pocket);
  const std::string rasterLine = "  (the direction of the profile pass: the lines run both ways)";
  const std::string ringLine = "  (with Offset the outermost ring is the wall, cut last as with Last)";
  struct Case {
    const char* strategy;
    ProfilePassOrder profilePass;
    // The rows expected for the case. The raster note goes with Raster for either pass order tried
    // here, while the ring note needs both Offset and a pass order of none. Adaptive drops the
    // profile pass and ramp rows and gains "Return lift".
    bool rasterAngle, adaptive, profilePassRow, ramp, rasterNote, ringNote;
  };
  const Case cases[] = {
      {"Offset", ProfilePassOrder::last, false, false, true, true, false, false},
      {"Offset", ProfilePassOrder::none, false, false, true, true, false, true},
      {"Raster", ProfilePassOrder::none, true, false, true, true, true, false},
      {"Raster", ProfilePassOrder::first, true, false, true, true, true, false},
      {"Adaptive", ProfilePassOrder::none, false, true, false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.strategy) + " " + std::to_string(int(c.profilePass)));
    // The form is opened once for all cases, so each one starts from the settings of the case
    // before and has to write both the strategy and the pass order.
    frame();
    click(c.strategy);
    op().pocket.profilePass = c.profilePass;
    frame();
    EXPECT_EQ(has("Raster angle"), c.rasterAngle);
    EXPECT_EQ(has("Return lift"), c.adaptive);
    EXPECT_EQ(has("Profile pass"), c.profilePassRow);
    EXPECT_EQ(has("Ramp plunge"), c.ramp);
    EXPECT_EQ(has(rasterLine), c.rasterNote);
    EXPECT_EQ(has(ringLine), c.ringNote);
    EXPECT_TRUE(has("Climb"));
    EXPECT_TRUE(has("Pocket allowance"));
    EXPECT_TRUE(has("Separate finishing pass"));
  }
}

TEST_F(ToolpathEditorRows, PocketStepoverNoticeAtSeventyPercent) {
  const std::string notice =
      "A stepover over 70% of the tool's diameter leaves cusps standing where the rings turn corners; 40 to 50% is "
      "usual.";
  open(FormKind::pocket);
  // The stepovers below are chosen for this diameter: 70% of 6 mm is 4.2 mm, so 4.1 passes and 4.3
  // warns.
  ASSERT_EQ(app.tools[size_t(app.toolIndex)]->diameter, 6);
  struct Case {
    const char* strategy;
    double stepover;
    bool warned;
  };
  // The limit itself does not warn: 4.2 is exactly 70% and the notice is for more than that. In
  // doubles 0.7 * 6 comes out just below 4.2, so a bare comparison with that product would warn
  // here. Adaptive does not warn even at 4.3.
  const Case cases[] = {
      {"Offset", 4.1, false}, {"Offset", 4.3, true}, {"Raster", 4.3, true}, {"Adaptive", 4.3, false},
      {"Offset", 4.2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.strategy) + " " + std::to_string(c.stepover));
    frame();
    click(c.strategy);
    typeInto("tpstepover", std::to_string(c.stepover));
    EXPECT_DOUBLE_EQ(app.cutData.stepover, c.stepover);
    frame();
    EXPECT_EQ(has(notice), c.warned);
  }
  // A tool without a diameter never warns.
  Tool bare = newTool("Bare", ToolKind::endMill, 0);
  // With a diameter of zero there is no percentage to take, so even a stepover of 100 gives no
  // warning. The null tool covers a form with no tool chosen.
  EXPECT_FALSE(stepoverTooWide(100, bare));
  EXPECT_FALSE(stepoverTooWide(100, nullptr));
}

// Every number row of the two sections refuses text that is no number, keeping its value, and
// clamps values past its range.
TEST_F(ToolpathEditorRows, SectionNumberRowsRefuseBadTextAndClamp) {
  // The getters below read through these references, so they work only while opening a form
  // refills the same operation object instead of putting another in its place.
  ProfileParams& pr = op().profile;
  PocketParams& po = op().pocket;
  // Each entry names the form, the row, a getter for the stored value and the lowest and highest
  // value allowed. The tab count is an integer, widened to double to fit the common getter. "Ramp
  // distance" appears twice because each form stores its own.
  const std::vector<EditorNumberRow> rows = {
      {FormKind::profile, "Allowance offset", [&] { return pr.allowance; }, -100, 100},
      {FormKind::profile, "tabcount", [&] { return double(pr.tabs.count); }, 1, 100},
      {FormKind::profile, "Tab length", [&] { return pr.tabs.length; }, 0.1, 1000},
      {FormKind::profile, "Tab thickness", [&] { return pr.tabs.height; }, 0.1, 1000},
      {FormKind::profile, "Ramp distance", [&] { return pr.ramp.distance; }, 0.1, 10000},
      {FormKind::profile, "Lead length/radius", [&] { return pr.lead.length; }, 0.1, 1000},
      {FormKind::pocket, "Raster angle", [&] { return po.rasterAngle; }, 0, 360},
      {FormKind::pocket, "Pocket allowance", [&] { return po.allowance; }, -100, 100},
      {FormKind::pocket, "Ramp distance", [&] { return po.ramp.distance; }, 0.1, 10000},
  };
  // Every row of the table on show.
  expectRowsRefuseAndClamp(rows, [&] {
    // Many of these rows are hidden until a choice calls for them: the tab rows need tabs enabled,
    // the distances and lead length a kind other than none, and the raster angle the Raster
    // strategy. Both sections are set together, whichever form is being tested.
    op().profile.tabs.enabled = true;
    op().profile.ramp.kind = RampKind::rkLinear;
    op().profile.lead.kind = LeadKind::straight;
    op().pocket.strategy = PocketStrategy::raster;
    op().pocket.ramp.kind = RampKind::rkLinear;
  });
}

TEST_F(ToolpathEditorRows, NameRowEditsTheOperationsName) {
  square(10, "A");
  open(FormKind::pocket, "Pocket");
  // A typed name replaces the default one, and saving has to keep it as it is, without adding a
  // number.
  typeInto("tpname", "Walls");
  EXPECT_EQ(op().name, "Walls");
  click("Save for later");
  ASSERT_EQ(app.document->toolpaths.size(), 1u);
  EXPECT_EQ(app.document->toolpaths[0]->name, "Walls");
}

TEST_F(ToolpathEditorRows, ImageAndModelRowsSayWhatIsMissing) {
  // Replaces what a frame draws with just these three rows, so they can be tested without opening
  // a form that contains them.
  draw = [this] {
    imageLine(app);
    noReliefNotice(app);
    restMachiningRow(app);
  };
  frame();
  EXPECT_TRUE(has("Select an image in the 2D view (File > Import Image)."));
  EXPECT_TRUE(has("No relief components yet. Create a shape or import a model on the Modeling tab."));
  EXPECT_TRUE(has("Rest machining"));
  // Turned on by hand first, so that the click has to turn it off.
  op().rest = true;
  click("Rest machining");
  EXPECT_FALSE(op().rest);

  DocObject picture = addShape({{0, 0}, {1, 0}}, false, "Logo");
  picture->kind = ObjKind::bitmap;
  picture->bitmap = std::make_shared<BitmapData>();
  picture->bitmap->width = 640;
  picture->bitmap->height = 480;
  // Four bytes for each pixel, 640 x 480 x 4 = 1,228,800 in all, so that the buffer agrees with
  // the width and height set above.
  picture->bitmap->pixels.assign(size_t(640) * 480 * 4, 255);
  picture->bitmapSize = {160, 120};
  frame();
  // The line gives two separate sizes: the picture's own pixels and the millimetres it takes up on
  // the sheet, which come from bitmapSize. The text is checked at its source first and then as
  // drawn.
  EXPECT_EQ(imageLineText(app), "  Logo: 640 x 480 px, 160 mm x 120 mm");
  EXPECT_TRUE(has("  Logo: 640 x 480 px, 160 mm x 120 mm"));
  EXPECT_FALSE(has("Select an image in the 2D view (File > Import Image)."));
}

}  // namespace
}  // namespace mirsel
