// New and opened projects: what a new job starts with, fitting the model to the stock, taking over
// a project read from a file (and a recovered one), and hiding components by layer and sheet.
#include <gtest/gtest.h>

#include <filesystem>

#include "actions/actionhooks.h"
#include "actions/lifecycle.h"
#include "actions/opforms.h"
#include "actions/projectfile.h"
#include "document/mirselfile.h"
#include "document/undo.h"
#include "support/actions/project_support.h"
#include "state/viewhelpers.h"

namespace mirsel {
namespace {

// Records which hooks ran, in order.
struct HookLog {
  std::vector<std::string> calls;
  void install(AppContext& app) {
    ActionHooks& h = actionHooks(app);
    // Each hook keeps a pointer to this log and the bare name pointer, so the log must not move
    // while hooks can run and the names should be string literals.
    auto note = [this](const char* name) { return [this, name](AppContext&) { calls.push_back(name); }; };
    h.fitViewsNextFrame = note("fitViewsNextFrame");
    h.showWelcomePage = [this](AppContext&, bool shown) { calls.push_back(shown ? "welcome on" : "welcome off"); };
    h.forgetSeenFormKind = note("forgetSeenFormKind");
    h.dropDetailSimulations = note("dropDetailSimulations");
    h.forgetMachineProgram = note("forgetMachineProgram");
    h.showProjectNotice = note("showProjectNotice");
  }
  // Tells whether the hook ran at least once since the calls were last cleared; the place in the
  // order is not looked at.
  bool ran(const std::string& name) const { return std::find(calls.begin(), calls.end(), name) != calls.end(); }
};

class LifecycleTest : public ActionsTest {
 protected:
  // The app belongs to the base fixture, so it exists before the hooks go in, and they are in
  // place before a test body starts.
  LifecycleTest() { log.install(app); }
  HookLog log;
};

// Sizes are in millimetres whatever the units say: a width of 600 with Units::inches is reported
// as 600 / 25.4 = 23.6 in. Fields not set here keep what initJob gives them.
Job jobOf(double width, double height, double thickness, Units units) {
  Job job = initJob();
  job.width = width;
  job.height = height;
  job.thickness = thickness;
  job.units = units;
  return job;
}

TEST_F(LifecycleTest, ANewJobHasATopModelOfTheStockAndNothingToUndo) {
  // Leftovers of an earlier project: an undo step and a relief on the second side. The new job has
  // to drop both, which canUndo and sideReliefs[1] show below.
  pushDocUndo(*app.document, "Old edit");
  actionsOf(app).sideReliefs[1] = newRelief(10, 10, 0, 0, 16);
  struct Case {
    Units units;
    const char* status;
  };
  for (const Case& c : {Case{Units::mm, "New job: 600 mm x 400 mm x 18 mm"},
                        Case{Units::inches, "New job: 23.6 in x 15.7 in x 0.7 in"}}) {
    SCOPED_TRACE(c.status);
    // Without this the second round would pass on the hook calls of the first.
    log.calls.clear();
    // Where the window stood in the project before: the 3D view with the Text tool, a drag and
    // the simulation playing, and a dock tab remembered.
    app.edit = EditState{MainView::model3D, ToolMode::text, 3, true, true, true};
    app.lastShownTab = 2;
    newDocument(app, jobOf(600, 400, 18, c.units));
    const ActionsState& a = actionsOf(app);
    EXPECT_EQ(app.status.message, c.status);
    ASSERT_TRUE(a.activeRelief);
    EXPECT_EQ(a.sideReliefs[0], a.activeRelief);
    EXPECT_FALSE(a.sideReliefs[1]);
    EXPECT_EQ(a.activeRelief->width, 1000);  // Standard resolution: 1000 cells along the longer side
    // The cell is 600 / 1000 = 0.6 mm, and 400 / 0.6 = 666.7 rounds to 667 rows.
    EXPECT_EQ(a.activeRelief->height, 667);
    EXPECT_FALSE(canUndo(*app.document));
    EXPECT_TRUE(a.modelChanged);
    EXPECT_TRUE(a.vectorsChanged2D && a.vectorsChanged3D);
    EXPECT_EQ(app.settings.inches, c.units == Units::inches);
    EXPECT_TRUE(a.modelUndo.empty());
    EXPECT_EQ(app.edit.mainView, MainView::design2D);
    EXPECT_EQ(app.edit.toolMode, ToolMode::select);
    EXPECT_EQ(app.edit.dragMode, 0);
    EXPECT_FALSE(app.edit.simPlaying || app.edit.simRunningToEnd || app.edit.simMovingTo);
    EXPECT_EQ(app.lastShownTab, -1);
    for (const char* hook : {"dropDetailSimulations", "fitViewsNextFrame", "forgetMachineProgram", "welcome off"})
      EXPECT_TRUE(log.ran(hook)) << hook;
  }
}

TEST_F(LifecycleTest, TheModelFollowsTheStock) {
  newDocument(app, jobOf(600, 400, 18, Units::mm));
  ActionsState& a = actionsOf(app);
  // This reference is read after every sync below, so it counts on the sync changing the relief in
  // place. The sliver job at the end is a new document, and its checks fetch activeRelief again.
  Relief& model = *a.activeRelief;
  const double cell = model.cell;

  // Again: nothing changes.
  a.modelChanged = false;
  // newDocument left modelChanged set, so it was cleared by hand; a sync with an unchanged job
  // must not set it again.
  syncReliefToStock(app);
  EXPECT_FALSE(a.modelChanged);
  EXPECT_EQ(model.cell, cell);
  EXPECT_EQ(model.ox, 0);

  // Another origin moves the model without resampling.
  Job job = app.document->job;
  job.origin = Origin::center;
  // The job was edited as a copy. The sync looks at the document's job, so the change counts only
  // once setJob has stored it.
  setJob(*app.document, job);
  syncReliefToStock(app);
  EXPECT_TRUE(a.modelChanged);
  EXPECT_EQ(model.cell, cell);
  // With the origin in the centre the 600 x 400 stock runs from -300 to 300 and from -200 to 200,
  // and the model starts at its lower left corner.
  EXPECT_DOUBLE_EQ(model.ox, -300);
  EXPECT_DOUBLE_EQ(model.oy, -200);

  // Another resolution resamples it.
  job.resolution = Resolution::low;
  setJob(*app.document, job);
  syncReliefToStock(app);
  // Low resolution puts 600 cells along the longer side: 600 mm / 600 = 1 mm a cell, hence 400
  // rows. The centred origin has to survive the resampling.
  EXPECT_DOUBLE_EQ(model.cell, 1.0);
  EXPECT_EQ(model.width, 600);
  EXPECT_EQ(model.height, 400);
  EXPECT_DOUBLE_EQ(model.ox, -300);

  // A sliver of a job keeps two rows.
  Job sliver = jobOf(1000, 1, 18, Units::mm);
  sliver.resolution = Resolution::low;
  newDocument(app, sliver);
  EXPECT_EQ(actionsOf(app).activeRelief->width, 600);
  // The cell is 1000 / 600 = 1.67 mm, so a height of 1 mm covers just 0.6 of a row; the lower
  // limit raises that to 2.
  EXPECT_EQ(actionsOf(app).activeRelief->height, 2);
}

TEST_F(LifecycleTest, TakingOverAProjectKeepsTheHeightsItDoesNotCarry) {
  app.safeZ = 9;
  app.homeZ = 33;
  app.settings.inches = true;
  app.formKind = FormKind::preview;
  ProjectLoad load;
  load.path = scratch.str("plain.mirsel");
  load.document = makeDocument();
  load.topModel = modelWithComponent(600, 400, 120, "Dome", 4, 1.0f);
  // This load has hasApp unset, so the safe and home heights set above must stay. The load is
  // moved from and must not be used again; the second project gets its own.
  takeLoadedProject(app, std::move(load));
  const ActionsState& a = actionsOf(app);
  EXPECT_EQ(app.safeZ, 9);
  EXPECT_EQ(app.homeZ, 33);
  // The test sets no units on the loaded job; they have to come out as the inches setting says.
  EXPECT_EQ(app.document->job.units, Units::inches);
  EXPECT_EQ(app.formKind, FormKind::none);
  EXPECT_TRUE(log.ran("dropDetailSimulations"));
  EXPECT_TRUE(log.ran("forgetSeenFormKind"));
  EXPECT_EQ(a.activeRelief, a.sideReliefs[0]);
  EXPECT_TRUE(a.workPending);
  EXPECT_EQ(app.settings.recentFiles.front(), scratch.str("plain.mirsel"));

  ProjectLoad withApp;
  withApp.path = scratch.str("app.mirsel");
  withApp.document = makeDocument();
  withApp.document->path = withApp.path;  // as the reader sets it
  // Marked as modified so that finishProjectOpen has something to clear.
  withApp.document->modified = true;
  withApp.hasApp = true;
  withApp.safeAboveTop = 4;
  withApp.homeAboveTop = 12;
  withApp.homeX = 3;
  takeLoadedProject(app, std::move(withApp));
  // With hasApp set the project's own heights replace the 9 and 33 kept until now.
  EXPECT_EQ(app.safeZ, 4);
  EXPECT_EQ(app.homeZ, 12);
  EXPECT_EQ(app.homeX, 3);

  // Opening takes two steps: takeLoadedProject puts the project in place, and this one then
  // settles the modified mark, the status message and the notice.
  finishProjectOpen(app);
  EXPECT_FALSE(app.document->modified);
  EXPECT_EQ(app.status.message, "Opened app.mirsel");
  EXPECT_TRUE(log.ran("showProjectNotice"));
}

// The autosave file of a project, as the autosave writes it.
void writeAutosave(AppContext& app, const std::string& autosaveOf) {
  Json json = projectToJson(app);
  // This key names the project the autosave belongs to. The caller passes the same text that it
  // later sets as recoverySource.
  json["autosaveOf"] = autosaveOf;
  saveMirselFile(autosavePath(app), "project", json, "", {}, {}, {});
}

TEST_F(LifecycleTest, ARecoveredProjectIsTheRealProjectFromTheStartAndKeepsItsAutosave) {
  struct Case {
    const char* what;
    bool titled;
    bool saveBeforeFinish;
  };
  for (const Case& c : {Case{"titled", true, false}, Case{"untitled", false, false},
                        Case{"saved while its toolpaths calculate", true, true}}) {
    SCOPED_TRACE(c.what);
    app.settings.recentFiles.clear();
    buildTwoSidedProject(app);
    const std::string source = c.titled ? scratch.str("Sign.mirsel") : std::string();
    // The file must be absent at the start of a round, so that finding it after saveProject proves
    // that this save wrote it.
    std::filesystem::remove(scratch.str("Sign.mirsel"));
    writeAutosave(app, source);
    // An empty document takes the place of the built project, so what is checked later comes from
    // the autosave file and not from memory.
    app.document = makeDocument();

    ActionsState& a = actionsOf(app);
    // Both recovery fields have to be set before the take-over, because it already gives the
    // document its real path instead of the autosave's.
    a.recovering = true;
    a.recoverySource = source;
    ProjectLoad load = readProjectFile(autosavePath(app));
    ASSERT_EQ(load.error, "");
    takeLoadedProject(app, std::move(load));
    // Stands in for the calculation that runs after loading; finishProjectOpen must reset it.
    a.calcPurpose = "load";
    EXPECT_EQ(app.document->path, source);
    EXPECT_TRUE(app.document->modified);
    // The recent files get the project, never the autosave file.
    EXPECT_EQ(app.settings.recentFiles, c.titled ? std::vector<std::string>{source} : std::vector<std::string>{});

    if (c.saveBeforeFinish) {
      // A save between the two steps goes to the real project's path. finishProjectOpen must then
      // neither mark the document as modified again nor leave the autosave behind.
      ASSERT_TRUE(saveProject(app, app.document->path));
      EXPECT_TRUE(std::filesystem::exists(source));
      EXPECT_EQ(readProjectFile(source).error, "");
    }
    finishProjectOpen(app);
    EXPECT_EQ(app.document->path, source);
    EXPECT_EQ(app.document->modified, !c.saveBeforeFinish);
    EXPECT_EQ(app.status.message, c.titled ? "Recovered unsaved work of Sign.mirsel" : "Recovered unsaved work");
    // Until a save or the next autosave it is the only copy of the recovered work.
    EXPECT_EQ(std::filesystem::exists(autosavePath(app)), !c.saveBeforeFinish);
    EXPECT_FALSE(a.recovering);
    EXPECT_EQ(a.recoverySource, "");
    EXPECT_EQ(a.calcPurpose, "");
    // The unsaved rounds keep their autosave, so it is removed here before the next round.
    removeAutosave(app);
  }
}

TEST_F(LifecycleTest, ComponentsOfHiddenLayersAndOtherSheetsLeaveTheModelAndTheSelection) {
  DocumentData& doc = *app.document;
  addSheet(doc, "Two");
  Layer hidden = addLayer(doc, "Hidden");
  hidden->visible = false;
  ReliefPtr model = newRelief(600, 400, 0, 0, 100);
  auto add = [&](const char* name, int32_t layer, int32_t sheet) {
    ComponentPtr c = newComponent(*model, name, "shape");
    c->layerId = layer;
    c->sheet = sheet;
    addComponent(*model, c, true);
    return c;
  };
  // Four cases: a layer and sheet the document lacks, a visible layer on the active sheet, a
  // hidden layer, and a visible layer on another sheet.
  ComponentPtr stray = add("Stray", 0, 3), shown = add("Shown", doc.layers[0]->id, 1),
               unseen = add("Unseen", hidden->id, 1), other = add("Other", doc.layers[0]->id, 2);
  ActionsState& a = actionsOf(app);
  a.activeRelief = model;
  a.sideReliefs[0] = model;
  a.selectedComponentIds = {shown->id, unseen->id, stray->id};
  a.activeComponentId = unseen->id;
  // Building the model may have marked it, so the mark is cleared to show that the sync sets it.
  model->dirty = false;
  syncComponentVisibility(app);
  EXPECT_EQ(stray->sheet, 1);  // sheet 3 of a two-sheet job: the active sheet
  EXPECT_EQ(stray->layerId, doc.activeLayer);
  EXPECT_FALSE(stray->viewHidden);
  EXPECT_FALSE(shown->viewHidden);
  EXPECT_TRUE(unseen->viewHidden);
  EXPECT_TRUE(other->viewHidden);
  EXPECT_TRUE(model->dirty);
  EXPECT_TRUE(a.modelChanged);
  EXPECT_EQ(a.selectedComponentIds, (std::vector<int32_t>{shown->id, stray->id}));
  // The active component was the hidden one. The selection {shown, unseen, stray} shrinks to
  // {shown, stray}, and its last entry becomes the active one.
  EXPECT_EQ(a.activeComponentId, stray->id);

  // Nothing changed: no marks.
  model->dirty = false;
  a.modelChanged = false;
  // The stray already has a valid sheet and layer and the hidden flags are right, so a second sync
  // must find nothing to do.
  syncComponentVisibility(app);
  EXPECT_FALSE(model->dirty);
  EXPECT_FALSE(a.modelChanged);
}

}  // namespace
}  // namespace mirsel
