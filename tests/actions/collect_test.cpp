// The frame's collection of background results: what each kind of finished work does to the
// document and the status line, with the worker's result slots filled as the worker fills them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "actions/calcworker.h"
#include "actions/collect.h"
#include "actions/lifecycle.h"
#include "actions/opforms.h"
#include "actions/spoilboard.h"
#include "calc_support.h"
#include "codecs/bitmap.h"
#include "state/viewhelpers.h"

namespace mirsel {
namespace {

class CollectTest : public CalcTest {
 protected:
  CollectTest() {
    stopCalcWorker();
    clearSpoilboardCache();
    updateRelief(*actionsOf(app).activeRelief);
    ActionHooks& h = actionHooks();
    h.placeImportedImage = [this](AppContext&, std::shared_ptr<BitmapData>, const std::string& name, double, double,
                                  bool) { calls.push_back("place " + name); };
    h.commitImportedModel = [this](AppContext&, ModelImportResult&) { calls.push_back("commit"); };
    h.showImportPreview = [this](AppContext&, ModelImportResult&) { calls.push_back("preview"); };
    h.modelImportKey = [this](AppContext&) { return formKey; };
    h.recalculateMissing = [this](AppContext&) {
      calls.push_back("recalculate missing");
      return startsBatch;
    };
    h.applyCalcResults = [this](AppContext&, const std::vector<int32_t>& ids) {
      calls.push_back("apply " + std::to_string(ids.size()));
      return false;
    };
    h.reportCalcSummary = [this](AppContext&, const std::vector<int32_t>& ids, double seconds) {
      calls.push_back("summary " + std::to_string(ids.size()) + " " + std::to_string(int(seconds)));
    };
    h.showView3D = [this](AppContext&) { calls.push_back("3D view"); };
    h.showProjectNotice = [this](AppContext&) { calls.push_back("notice"); };
  }
  ~CollectTest() override {
    CalcWorkerState& w = calcWorkerState();
    w.imageDone = w.openDone = w.modelDone = w.calcDone = false;
    w.calcResults.clear();
  }

  // A freshly calculated toolpath; without cuts it has a rapid move only.
  static Toolpath made(const std::string& name, bool cuts = true) {
    Toolpath tp = newToolpath(name, "Profile", newTool("End Mill 6", tkEndMill, 6));
    rapidMove(*tp, 0, 0, 5);
    if (cuts) feedMove(*tp, 10, 0, -3, 1000);
    return tp;
  }
  static CalcBatchEntry entry(const std::string& name, int32_t toolpathId = 0) {
    CalcBatchEntry e;
    e.kind = ocProfile;
    e.operation.name = name;
    e.operation.rest = false;
    e.toolpathId = toolpathId;
    return e;
  }
  static CalcResult ok(std::vector<Toolpath> toolpaths, double seconds = 1) {
    CalcResult r;
    r.toolpaths = std::move(toolpaths);
    r.seconds = seconds;
    return r;
  }
  static CalcResult failed(const std::string& error) {
    CalcResult r;
    r.error = error;
    return r;
  }
  static CalcResult cancelled() {
    CalcResult r;
    r.cancelled = true;
    return r;
  }
  // A batch on the worker, its results published.
  void batchDone(std::vector<CalcBatchEntry> entries, std::vector<CalcResult> results) {
    ActionsState& a = actionsOf(app);
    a.calculating = true;
    a.runningEntries = std::move(entries);
    CalcWorkerState& w = calcWorkerState();
    w.calcResults = std::move(results);
    w.calcDone = true;
  }

  std::vector<std::string> calls;
  std::string formKey = "key";
  bool startsBatch = false;
};

TEST_F(CollectTest, BatchOutcomesAndTheirStatusLines) {
  struct Case {
    const char* what;
    std::vector<CalcBatchEntry> entries;
    std::vector<CalcResult> results;
    std::string stopReason;
    std::vector<bool> entryCancelled;
    std::string status;
    size_t stored;
  };
  const Case cases[] = {
      {"two finished", {entry("A"), entry("B")}, {ok({made("A")}), ok({made("B1"), made("B2")})}, "", {}, "", 3},
      {"every operation fails, the last reason shows",
       {entry("A"), entry("B")},
       {failed("first reason"), failed("no tool")},
       "",
       {},
       "Toolpath failed: no tool",
       0},
      {"a batch of two cancelled",
       {entry("Pocket 1"), entry("Profile 2")},
       {cancelled(), cancelled()},
       "cancelled",
       {},
       "Calculation cancelled: Pocket 1, Profile 2",
       0},
      {"two of one name cancelled list it once",
       {entry("Profile 1"), entry("Profile 1")},
       {cancelled(), cancelled()},
       "cancelled",
       {},
       "Calculation cancelled: Profile 1",
       0},
      {"cancelled after it had finished: reported, not stored",
       {entry("Profile 1"), entry("Profile 2")},
       {ok({made("P1")}), ok({made("P2")})},
       "cancelled",
       {true, false},
       "Calculation cancelled: Profile 1; 1 other toolpath(s) calculated",
       1},
      {"inputs changed while calculating",
       {entry("Profile 1"), entry("Profile 2")},
       {cancelled(), ok({made("P2a"), made("P2b")})},
       "changed while calculating",
       {},
       "Stopped calculating Profile 1: its vectors or model changed meanwhile; 2 other toolpath(s) calculated",
       2},
      {"nothing", {}, {}, "", {}, "Nothing to calculate", 0},
      {"a new operation without cuts",
       {entry("Profile 1")},
       {ok({made("P1", false)})},
       "",
       {},
       "No toolpath made: Profile 1 has nothing to cut",
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    app.document->toolpaths.clear();
    setStatus(app, "");
    calls.clear();
    std::vector<CalcBatchEntry> entries = c.entries;
    for (size_t i = 0; i < c.entryCancelled.size(); ++i) entries[i].cancelled = c.entryCancelled[i];
    actionsOf(app).calcStopReason = c.stopReason;
    batchDone(entries, c.results);
    collectBackgroundResults(app, 10);
    EXPECT_FALSE(actionsOf(app).calculating);
    EXPECT_TRUE(actionsOf(app).runningEntries.empty());
    EXPECT_EQ(app.status.message, c.status);
    EXPECT_EQ(app.document->toolpaths.size(), c.stored);
    // The summary goes out only for new toolpaths; the dependants are always looked at.
    EXPECT_EQ(calls.back(), "apply " + std::to_string(c.stored));
    EXPECT_EQ(calls.front().rfind("summary", 0) == 0, c.stored > 0);
  }
}

TEST_F(CollectTest, AFailedOperationLeavesItsToolpathsAsTheyWere) {
  Toolpath old = made("Profile 1");
  old->id = newId(*app.document);
  app.document->toolpaths.push_back(old);
  const std::vector<Move> moves = old->moves;
  batchDone({entry("Profile 1", old->id)}, {failed("the tool is too big")});
  collectBackgroundResults(app, 0);
  ASSERT_EQ(app.document->toolpaths.size(), 1u);
  EXPECT_EQ(app.document->toolpaths[0], old);
  EXPECT_EQ(app.document->toolpaths[0]->moves.size(), moves.size());
  EXPECT_EQ(app.status.message, "Toolpath failed: the tool is too big");
}

TEST_F(CollectTest, AFormCalculationThatCutsClosesTheFormAndOpensThePreview) {
  ActionsState& a = actionsOf(app);
  for (bool previewAfter : {false, true}) {
    SCOPED_TRACE(previewAfter);
    app.document->toolpaths.clear();
    app.settings.previewAfterCalc = previewAfter;
    app.formKind = fkProfile;
    a.operation.editGroup = 4;
    a.formCalcPending = true;
    a.batchFromForm = true;
    a.formKindAtCalc = fkProfile;
    a.editGroupAtCalc = 4;
    calls.clear();
    batchDone({entry("Profile 1")}, {ok({made("P1"), made("P2")})});
    collectBackgroundResults(app, 0);
    EXPECT_FALSE(a.formCalcPending);
    EXPECT_EQ(a.operation.editGroup, 0);
    EXPECT_EQ(app.formKind, previewAfter ? fkPreview : fkNone);
    if (previewAfter) {
      EXPECT_EQ(a.currentToolpathId, app.document->toolpaths[0]->id);
    }
    EXPECT_NE(std::find(calls.begin(), calls.end(), "3D view"), calls.end());
  }
  // The user moved on to another form meanwhile: it stays open.
  app.formKind = fkPocket;
  a.formCalcPending = true;
  a.formKindAtCalc = fkProfile;
  batchDone({entry("Profile 1")}, {ok({made("P1")})});
  collectBackgroundResults(app, 0);
  EXPECT_EQ(app.formKind, fkPocket);
  EXPECT_FALSE(a.formCalcPending);
}

TEST_F(CollectTest, ChangedInputsStopTheirOperationExceptWhileAProjectLoads) {
  ActionsState& a = actionsOf(app);
  std::vector<int32_t> stamps = {11, 22};
  actionHooks().calcInputStamp = [&](AppContext&, const CalcBatchEntry& e) {
    return stamps[e.operation.name == "A" ? 0 : 1];
  };
  a.calculating = true;
  a.runningEntries = {entry("A"), entry("B")};
  collectBackgroundResults(app, 1.0);
  EXPECT_EQ(a.runningEntries[0].inputStamp, 11);
  EXPECT_EQ(a.runningEntries[1].inputStamp, 22);
  // Within 0.1 s of UI time nothing is looked at again.
  stamps[0] = 12;
  collectBackgroundResults(app, 1.05);
  EXPECT_FALSE(a.runningEntries[0].cancelled);
  collectBackgroundResults(app, 1.1);
  EXPECT_TRUE(a.runningEntries[0].cancelled);
  EXPECT_FALSE(a.runningEntries[1].cancelled);
  EXPECT_EQ(a.calcStopReason, "changed while calculating");

  // While an opened project's toolpaths are calculated, changes stop nothing.
  a.runningEntries = {entry("A"), entry("B")};
  a.runningEntries[0].inputStamp = 5;
  a.calcPurpose = "load";
  collectBackgroundResults(app, 5);
  EXPECT_FALSE(a.runningEntries[0].cancelled);
  a.calcPurpose.clear();
  a.calculating = false;
  a.runningEntries.clear();
}

TEST_F(CollectTest, CancellingAnEntry) {
  ActionsState& a = actionsOf(app);
  int dropped = 0;
  actionHooks().dropPreparedStock = [&](AppContext&) { ++dropped; };
  a.batchPending = true;
  a.preparedEntries = {entry("A"), entry("B")};
  a.prepareCursor = 1;
  for (int32_t i : {-1, 2, 7}) cancelBatchEntry(app, i);
  EXPECT_FALSE(a.preparedEntries[0].cancelled || a.preparedEntries[1].cancelled);
  cancelBatchEntry(app, 0);
  EXPECT_TRUE(a.preparedEntries[0].cancelled);
  EXPECT_EQ(dropped, 0);
  cancelBatchEntry(app, 1);
  cancelBatchEntry(app, 1);
  EXPECT_EQ(dropped, 1) << "the entry being prepared lets its stock go, once";
  a.batchPending = false;
  a.preparedEntries.clear();
}

TEST_F(CollectTest, PicturesAndModels) {
  ActionsState& a = actionsOf(app);
  CalcWorkerState& w = calcWorkerState();
  struct Picture {
    std::string error;
    int32_t width, height;
    std::string status;
    std::vector<std::string> calls;
  };
  for (const Picture& p : {Picture{"", 0, 0, "Empty image", {}}, Picture{"bad file", 0, 0, "Import failed: bad file", {}},
                           Picture{"", 2, 3, "", {"place logo.png"}}}) {
    calls.clear();
    setStatus(app, "");
    a.imagePending = true;
    a.imageName = "logo.png";
    w.imageError = p.error;
    w.imageBitmap = std::make_shared<BitmapData>();
    w.imageBitmap->width = p.width;
    w.imageBitmap->height = p.height;
    w.imageDone = true;
    collectBackgroundResults(app, 0);
    EXPECT_FALSE(a.imagePending);
    EXPECT_EQ(app.status.message, p.status);
    EXPECT_EQ(calls, p.calls);
  }
  w.imageDone = false;

  // A model import still running holds back a finished calculation.
  a.modelImporting = true;
  batchDone({entry("A")}, {ok({made("A")})});
  collectBackgroundResults(app, 0);
  EXPECT_TRUE(a.calculating);
  EXPECT_TRUE(a.workPending);

  struct Model {
    const char* what;
    bool preview;
    std::string error, key;
    uint8_t form;
    std::vector<std::string> calls;
    std::string status;
  };
  for (const Model& m : {Model{"a stale preview", true, "", "old", fkImportMesh, {}, ""},
                         Model{"a current preview", true, "", "key", fkImportMesh, {"preview"}, ""},
                         Model{"a preview after the form closed", true, "", "key", fkNone, {}, ""},
                         Model{"a failure", false, "no triangles", "key", fkImportMesh, {}, "Mesh import failed: no triangles"},
                         Model{"the import", false, "", "key", fkImportMesh, {"commit"}, ""}}) {
    SCOPED_TRACE(m.what);
    calls.clear();
    setStatus(app, "");
    a.modelImporting = true;
    app.formKind = m.form;
    w.modelResult = ModelImportResult{};
    w.modelResult.preview = m.preview;
    w.modelResult.error = m.error;
    w.modelResult.info.key = m.key;
    w.modelResult.info.triangleCount = 42;
    a.importInfo = ModelImportInfo{};
    w.modelDone = true;
    collectBackgroundResults(app, 0);
    EXPECT_FALSE(a.modelImporting);
    EXPECT_EQ(calls, m.calls);
    EXPECT_EQ(app.status.message, m.status);
    // A preview's facts are taken even when its picture is not shown.
    EXPECT_EQ(a.importInfo.triangleCount, m.preview ? 42 : 0);
    EXPECT_TRUE(a.calculating) << "the calculation waits for the next frame";
  }
  w.modelDone = false;
  app.formKind = fkNone;
  collectBackgroundResults(app, 0);
  EXPECT_FALSE(a.calculating);
}

TEST_F(CollectTest, AnOpenedProjectWithToolpathsWithoutMovesFinishesAfterTheirCalculation) {
  ActionsState& a = actionsOf(app);
  CalcWorkerState& w = calcWorkerState();
  for (bool started : {true, false}) {
    SCOPED_TRACE(started);
    calls.clear();
    startsBatch = started;
    ProjectLoad load;
    load.path = scratch.str("Shelf.mirsel");
    load.document = makeDocument();
    load.document->path = load.path;
    for (const char* name : {"Profile 1", "Pocket 1", "Drill 1"}) {
      Toolpath tp = newToolpath(name, "Profile", newTool("End Mill 6", tkEndMill, 6));
      tp->id = newId(*load.document);
      tp->restEmptied = std::string(name) == "Drill 1";  // emptied by rest machining: not missing
      load.document->toolpaths.push_back(tp);
    }
    a.projectLoading = true;
    a.projectLoadName = "Shelf.mirsel";
    w.openLoad = std::move(load);
    w.openDone = true;
    collectBackgroundResults(app, 0);
    EXPECT_FALSE(a.projectLoading);
    EXPECT_EQ(app.document->path, scratch.str("Shelf.mirsel"));
    if (!started) {
      EXPECT_EQ(calls, (std::vector<std::string>{"recalculate missing", "notice"}));
      EXPECT_EQ(app.status.message, "Opened Shelf.mirsel");
      continue;
    }
    EXPECT_EQ(calls, std::vector<std::string>{"recalculate missing"});
    EXPECT_EQ(a.calcPurpose, "load");
    EXPECT_EQ(a.calcLabel, "2 toolpath(s) of Shelf.mirsel");
    // The batch ends: the open ends with it, a failure in the status line.
    batchDone({entry("Profile 1", app.document->toolpaths[0]->id), entry("Pocket 1", app.document->toolpaths[1]->id)},
              {ok({made("Profile 1")}), failed("the pocket is too small")});
    collectBackgroundResults(app, 0);
    EXPECT_EQ(calls, (std::vector<std::string>{"recalculate missing", "apply 1", "notice"}));
    EXPECT_EQ(a.calcPurpose, "");
    EXPECT_FALSE(app.document->modified);
    EXPECT_EQ(app.status.message, "Toolpath failed: the pocket is too small");
  }
  w.openDone = false;
}

TEST_F(CollectTest, AFailedOpenSaysOpenFailed) {
  ActionsState& a = actionsOf(app);
  CalcWorkerState& w = calcWorkerState();
  ProjectLoad load;
  load.path = scratch.str("Broken.mirsel");
  load.error = "the file is damaged";
  a.projectLoading = true;
  w.openLoad = std::move(load);
  w.openDone = true;
  collectBackgroundResults(app, 0);
  EXPECT_EQ(app.messageTitle, "Open failed");
  EXPECT_EQ(app.status.message, "Open failed: Broken.mirsel: the file is damaged");
  EXPECT_FALSE(a.projectLoading);
  w.openDone = false;
}

TEST_F(CollectTest, StalePicksAreDroppedOutsideTheirForms) {
  ActionsState& a = actionsOf(app);
  struct Case {
    uint8_t form;
    bool tabKept, rangeKept;
  };
  for (const Case& c : {Case{fkProfile, true, true}, Case{fkLaserCut, true, false}, Case{fkPocket, false, false},
                        Case{fkNone, false, false}}) {
    app.formKind = c.form;
    a.tabPicked = a.rangePicked = true;
    a.tabPick = a.rangePick = 2;
    dropStalePicks(app);
    EXPECT_EQ(a.tabPicked, c.tabKept) << int(c.form);
    EXPECT_EQ(a.rangePicked, c.rangeKept) << int(c.form);
  }
}

}  // namespace
}  // namespace mirsel
