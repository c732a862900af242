// The frame's collection of background results: what each kind of finished work does to the
// document and the status line, with the worker's result slots filled as the worker fills them.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "actions/actionhooks.h"
#include "actions/batches.h"
#include "actions/calcworker.h"
#include "actions/collect.h"
#include "actions/lifecycle.h"
#include "actions/opforms.h"
#include "actions/actions_internal.h"
#include "actions/finishops.h"
#include "actions/importmodel.h"
#include "actions/importpreview.h"
#include "actions/importstate.h"
#include "actions/modelimport.h"
#include "actions/spoilboard.h"
#include "actions/stalecheck.h"
#include "calc_support.h"
#include "support/actions/worker_support.h"
#include "codecs/bitmap.h"
#include "geometry/path.h"
#include "state/machines.h"
#include "state/viewhelpers.h"

namespace mirsel {
namespace {

// Fixture for tests that hand finished work to collectBackgroundResults and then read the
// document, the form state and the status line. Most tests fill the worker's slots by hand, raise
// the matching done flag and call the collection with an invented UI time, so no thread takes
// part. Two tests let the real worker run, with its generator and clock replaced by
// workerMakesOneToolpathEach. The worker state is reached without an app and so outlives a single
// test, which is why both constructor and destructor stop the worker.
class CollectTest : public CalcTest {
 protected:
  // The worker is stopped before anything else, so that no thread writes to the slots a test is
  // about to fill. The notice hook is replaced by one that only records its call.
  CollectTest() {
    stopCalcWorker();
    clearSpoilboardCache();
    updateRelief(*actionsOf(app).activeRelief);
    ActionHooks& h = actionHooks(app);
    h.showProjectNotice = [this](AppContext&) { calls.push_back("notice"); };
  }
  // The thread has to end before its hooks are replaced, since it might still be calling them. The
  // done flags are lowered because a flag left up would hand this test's result to the next test's
  // first collection.
  ~CollectTest() override {
    stopCalcWorker();
    calcWorkerState().hooks = defaultCalcWorkerHooks();
    CalcWorkerState& w = calcWorkerState();
    w.imageDone = w.openDone = w.modelDone = w.calcDone = false;
    w.calcResults.clear();
  }

  // A freshly calculated toolpath; without cuts it has a rapid move only.
  static Toolpath made(const std::string& name, bool cuts = true) {
    // The rapid stays at height 5 and only the feed goes down to -3, so leaving out the feed gives
    // a toolpath that has a move but no cut.
    Toolpath tp = newToolpath(name, "Profile", newTool("End Mill 6", ToolKind::endMill, 6));
    rapidMove(*tp, 0, 0, 5);
    if (cuts) feedMove(*tp, 10, 0, -3, 1000);
    return tp;
  }
  // A toolpathId of 0 means a new operation; another value names the stored toolpath that the
  // operation recalculates.
  static CalcBatchEntry entry(const std::string& name, int32_t toolpathId = 0) {
    CalcBatchEntry e;
    e.kind = OpKindCode::profile;
    e.operation.name = name;
    e.operation.rest = false;
    e.toolpathId = toolpathId;
    return e;
  }
  // The default of one second lets a test predict the summary: two such results add up to 2.00 s.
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
  // Neither toolpaths nor an error are set, so the flag alone tells this result from an operation
  // that made nothing.
  static CalcResult cancelled() {
    CalcResult r;
    r.cancelled = true;
    return r;
  }
  // A batch on the worker, its results published.
  void batchDone(std::vector<CalcBatchEntry> entries, std::vector<CalcResult> results) {
    // Entries and results belong together by index: results[0] is the outcome of entries[0]. The
    // done flag goes up last, when the results are already in place, the order a reader of the
    // flag relies on.
    ActionsState& a = actionsOf(app);
    a.calculating = true;
    calcBatchOf(app).runningEntries = std::move(entries);
    CalcWorkerState& w = calcWorkerState();
    w.calcResults = std::move(results);
    w.calcDone = true;
  }

  // The worker makes one cutting toolpath of the request's kind (a pocket fails with the given
  // reason when there is one), and its clock moves 125 ms at each look: 0.125 s an operation.
  void workerMakesOneToolpathEach(const std::string& pocketFailure) {
    // All hooks go back to their defaults first, so that only the three set below differ from
    // normal work.
    CalcWorkerHooks& h = calcWorkerState().hooks;
    h = defaultCalcWorkerHooks();
    // The reason is captured by value because the worker calls this later, when the caller's
    // string may be gone.
    h.generate = [pocketFailure](const CalcRequest& r) {
      // The exception's text is what ends up as the operation's error, and from there in the
      // status line after "Toolpath failed: ".
      if (r.kind == OpKindCode::pocket && !pocketFailure.empty()) throw std::runtime_error(pocketFailure);
      Toolpath tp = made(opKindName(r.kind));
      tp->opKind = opKindName(r.kind);
      tp->sourceIds = r.sourceIds;
      return std::vector<Toolpath>{tp};
    };
    h.postSteps = [](const CalcRequest&, std::vector<Toolpath>&) {};
    // fetch_add returns the value before the addition, so successive looks give 0, 125 ms, 250 ms.
    // An operation timed by one look before and one after therefore takes 0.125 s. The counter is
    // held by a shared pointer, so copies of the hook go on counting on the same clock.
    h.monotonicNanos = [clock = std::make_shared<std::atomic<int64_t>>(0)] { return clock->fetch_add(125'000'000); };
  }

  // Names of the recorded hook calls in order; an empty list proves that the project notice has
  // not been shown.
  std::vector<std::string> calls;
};

// Each row is one finished batch. The status line is put together from what was cancelled,
// changed, failed or empty, and the plain summary appears only when there is none of these.
TEST_F(CollectTest, BatchOutcomesAndTheirStatusLines) {
  // entryCancelled marks entries by index and may stay empty, which marks none. It is separate
  // from a result's own cancelled flag: the entry can be cancelled although its result came back
  // complete. stored counts the toolpaths in a document that was empty before the batch.
  struct Case {
    const char* what;
    std::vector<CalcBatchEntry> entries;
    std::vector<CalcResult> results;
    std::string stopReason;
    std::vector<bool> entryCancelled;
    std::string status;
    size_t stored;
  };
  // In the first row, one and two toolpaths of one second each give "3 toolpath(s) in 2.00 s". In
  // the row cancelled after finishing, both results hold a toolpath but the first entry is marked,
  // so P1 is dropped, P2 is stored, and the text counts "1 other".
  const Case cases[] = {
      {"two finished",
       {entry("A"), entry("B")},
       {ok({made("A")}), ok({made("B1"), made("B2")})},
       "",
       {},
       "Calculated 3 toolpath(s) in 2.00 s, machining time ",
       3},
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
  // The rows share one app, so toolpaths, status and recorded calls are cleared before each;
  // otherwise the stored count would include the rows before.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    app.document->toolpaths.clear();
    setStatus(app, "");
    calls.clear();
    // The table is const, so the cancel marks are put into a copy.
    std::vector<CalcBatchEntry> entries = c.entries;
    for (size_t i = 0; i < c.entryCancelled.size(); ++i) entries[i].cancelled = c.entryCancelled[i];
    actionsOf(app).calcStopReason = c.stopReason;
    batchDone(entries, c.results);
    collectBackgroundResults(app, 10);
    EXPECT_FALSE(actionsOf(app).calculating);
    EXPECT_TRUE(calcBatchOf(app).runningEntries.empty());
    // The summary stands alone only when nothing else is to be said; its machining time follows.
    if (c.status.rfind("Calculated ", 0) == 0)
      EXPECT_EQ(app.status.message.substr(0, c.status.size()), c.status);
    else
      EXPECT_EQ(app.status.message, c.status);
    EXPECT_EQ(app.document->toolpaths.size(), c.stored);
  }
}

// A recalculation that fails must not cost the user the toolpath that was there before.
TEST_F(CollectTest, AFailedOperationLeavesItsToolpathsAsTheyWere) {
  Toolpath old = made("Profile 1");
  old->id = newId(*app.document);
  app.document->toolpaths.push_back(old);
  // The document holds the same toolpath object as old, so a change made in place would show in
  // both. The copy keeps the earlier moves for the comparison.
  const std::vector<Move> moves = old->moves;
  batchDone({entry("Profile 1", old->id)}, {failed("the tool is too big")});
  collectBackgroundResults(app, 0);
  ASSERT_EQ(app.document->toolpaths.size(), 1u);
  // Compares the handles, so an equal toolpath put in place of the old one would fail here.
  EXPECT_EQ(app.document->toolpaths[0], old);
  EXPECT_EQ(app.document->toolpaths[0]->moves.size(), moves.size());
  EXPECT_EQ(app.status.message, "Toolpath failed: the tool is too big");
}

// The form closes only if it is still the one the calculation was started from, which the
// collection tells from the form kind and edit group noted at the start.
TEST_F(CollectTest, AFormCalculationThatCutsClosesTheFormAndOpensThePreview) {
  ActionsState& a = actionsOf(app);
  for (bool previewAfter : {false, true}) {
    SCOPED_TRACE(previewAfter);
    app.document->toolpaths.clear();
    app.settings.previewAfterCalc = previewAfter;
    app.formKind = FormKind::profile;
    // Edit group 4 is set here and in editGroupAtCalc below, so the open form counts as the form
    // that started the batch.
    a.operation.editGroup = 4;
    a.formCalcPending = true;
    calcBatchOf(app).batchFromForm = true;
    a.formKindAtCalc = FormKind::profile;
    a.editGroupAtCalc = 4;
    app.edit.mainView = MainView::design2D;
    batchDone({entry("Profile 1")}, {ok({made("P1"), made("P2")})});
    collectBackgroundResults(app, 0);
    EXPECT_FALSE(a.formCalcPending);
    EXPECT_EQ(a.operation.editGroup, 0);
    // The preview takes the place of the closed form only when the setting asks for it; the switch
    // from the 2D to the 3D view happens either way.
    EXPECT_EQ(app.formKind, previewAfter ? FormKind::preview : FormKind::none);
    if (previewAfter) {
      // Of the two toolpaths made, the first one stored becomes the current one.
      EXPECT_EQ(a.currentToolpathId, app.document->toolpaths[0]->id);
    }
    EXPECT_EQ(app.edit.mainView, MainView::model3D);
  }
  // The user moved on to another form meanwhile: it stays open.
  app.formKind = FormKind::pocket;
  // The noted kind is profile while the open form is pocket. The mismatch protects the open form,
  // but the pending mark is cleared all the same.
  a.formCalcPending = true;
  a.formKindAtCalc = FormKind::profile;
  batchDone({entry("Profile 1")}, {ok({made("P1")})});
  collectBackgroundResults(app, 0);
  EXPECT_EQ(app.formKind, FormKind::pocket);
  EXPECT_FALSE(a.formCalcPending);
}

// A running entry gets a stamp of its inputs at the first look, and later looks compare against
// it. An entry whose inputs differ is cancelled on its own, while the others go on.
TEST_F(CollectTest, ChangedInputsStopTheirOperationExceptWhileAProjectLoads) {
  ActionsState& a = actionsOf(app);
  CalcBatchState& b = calcBatchOf(app);
  DocObject panel = addPathObject(*app.document, rectPath(20, 20, 100, 50), "Panel");
  Toolpath old = made("B");
  old->id = newId(*app.document);
  app.document->toolpaths.push_back(old);
  // The two entries depend on different things: A on the panel it is made from, B on the stored
  // toolpath it recalculates.
  CalcBatchEntry onPanel = entry("A");
  onPanel.sourceIds = {panel->id};
  a.calculating = true;
  b.runningEntries = {onPanel, entry("B", old->id)};
  // The first look only takes the stamps; 0 means that none has been taken yet.
  collectBackgroundResults(app, 1.0);
  EXPECT_NE(b.runningEntries[0].inputStamp, 0);
  EXPECT_NE(b.runningEntries[1].inputStamp, 0);
  // The toolpath being recalculated is deleted; within 0.1 s of UI time nothing is looked at.
  app.document->toolpaths.clear();
  // This is 0.05 s after the look at 1.0 and is passed over. The call at 1.1 is the first one due
  // again, and it finds the toolpath gone.
  collectBackgroundResults(app, 1.05);
  EXPECT_FALSE(b.runningEntries[1].cancelled);
  collectBackgroundResults(app, 1.1);
  EXPECT_TRUE(b.runningEntries[1].cancelled);
  // The panel is untouched, so A goes on although the same look stopped B.
  EXPECT_FALSE(b.runningEntries[0].cancelled);
  EXPECT_EQ(a.calcStopReason, "changed while calculating");

  // While an opened project's toolpaths are calculated, changes stop nothing.
  b.runningEntries = {onPanel, entry("B")};
  // A stamp other than 0 counts as already taken, so this entry would be open to comparison if the
  // purpose were not "load".
  b.runningEntries[0].inputStamp = 5;
  a.calcPurpose = "load";
  // The time is far beyond the 0.1 s interval, so the entry is spared because of the purpose and
  // not because the look was skipped.
  collectBackgroundResults(app, 5);
  EXPECT_FALSE(b.runningEntries[0].cancelled);
  // No result was published for this batch, so the test ends the calculation itself.
  a.calcPurpose.clear();
  a.calculating = false;
  b.runningEntries.clear();
}

// Covers a batch still being prepared, where the entries lie in preparedEntries and one stock
// simulation at most is held for the entry at the cursor.
TEST_F(CollectTest, CancellingAnEntry) {
  CalcBatchState& b = calcBatchOf(app);
  b.batchPending = true;
  b.preparedEntries = {entry("A"), entry("B")};
  // With the cursor at 1, A has been prepared already and B is the entry being worked on.
  b.prepareCursor = 1;
  b.currentStockSim = std::make_shared<StockSimJob>();
  // Valid indices are 0 and 1; the values tried are one below, the first past the end and one far
  // past it. They have to be ignored without touching an entry.
  for (int32_t i : {-1, 2, 7}) cancelBatchEntry(app, i);
  EXPECT_FALSE(b.preparedEntries[0].cancelled || b.preparedEntries[1].cancelled);
  cancelBatchEntry(app, 0);
  EXPECT_TRUE(b.preparedEntries[0].cancelled);
  EXPECT_NE(b.currentStockSim, nullptr) << "the simulation belongs to the entry at the cursor";
  cancelBatchEntry(app, 1);
  EXPECT_TRUE(b.preparedEntries[1].cancelled);
  EXPECT_EQ(b.currentStockSim, nullptr) << "the entry being prepared lets its stock go";
  b.batchPending = false;
  b.preparedEntries.clear();
}

// Goes through the picture slot first, then the model slot, while a finished calculation waits
// behind the model import.
TEST_F(CollectTest, PicturesAndModels) {
  ActionsState& a = actionsOf(app);
  CalcWorkerState& w = calcWorkerState();
  struct Picture {
    std::string error;
    int32_t width, height;
    std::string status;
    bool placed;
  };
  // A picture without an error can still be refused: 0 x 0 reads as empty. Only the 2 x 3 picture
  // adds an object to the document.
  for (const Picture& p : {Picture{"", 0, 0, "Empty image", false},
                           Picture{"bad file", 0, 0, "Import failed: bad file", false},
                           Picture{"", 2, 3, "Imported logo.png (2 x 3 px)", true}}) {
    const size_t objectsBefore = app.document->objects.size();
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
    // A placed picture becomes the selection, so the selected objects lead to the new one without
    // knowing its id.
    const std::vector<DocObject> placed = selectedObjects(*app.document);
    EXPECT_EQ(app.document->objects.size(), objectsBefore + (p.placed ? 1 : 0));
    if (p.placed) {
      ASSERT_EQ(placed.size(), 1u);
      EXPECT_EQ(placed[0]->kind, ObjKind::bitmap);
      EXPECT_EQ(placed[0]->name, "logo.png");
    }
  }
  w.imageDone = false;

  // A model import still running holds back a finished calculation.
  a.modelImporting = true;
  // The batch is complete and its flag is up, yet the collection leaves it alone while
  // modelImporting is set, and workPending stays up.
  batchDone({entry("A")}, {ok({made("A")})});
  collectBackgroundResults(app, 0);
  EXPECT_TRUE(a.calculating);
  EXPECT_TRUE(a.workPending);

  // What the finished work shows: the preview standing in the model under the form's current key,
  // or the model imported as a component with its undo step and report.
  a.modelName = "Bowl";
  ModelImportState& import = modelImportOf(app);
  import.importPath = "/models/bowl.stl";
  // The key is made from the import's present inputs, so it has to be taken after the path is set.
  // A preview result carrying another key was made for inputs that no longer hold.
  const std::string currentKey = modelImportKey(app, import.importPath);
  // previewShown and imported are the two ways a result can enter the model; a row with neither
  // must leave the components as they were.
  struct Model {
    const char* what;
    bool preview;
    std::string error;
    bool currentInputs;
    FormKind form;
    bool previewShown, imported;
    std::string status;
  };
  for (const Model& m : {Model{"a stale preview", true, "", false, FormKind::importMesh, false, false, ""},
                         Model{"a current preview", true, "", true, FormKind::importMesh, true, false, ""},
                         Model{"a preview after the form closed", true, "", true, FormKind::none, false, false, ""},
                         Model{"a failure", false, "no triangles", true, FormKind::importMesh, false, false,
                               "Mesh import failed: no triangles"},
                         Model{"the import", false, "", true, FormKind::importMesh, false, true,
                               "Imported Bowl (42 triangles)"}}) {
    SCOPED_TRACE(m.what);
    // A preview left by the row before is itself a component of the relief, so it has to go before
    // the components are counted.
    removeImportPreview(app);
    setStatus(app, "");
    const size_t undoSteps = a.modelUndo.size();
    const size_t components = a.activeRelief->components.size();
    a.modelImporting = true;
    app.formKind = m.form;
    w.modelResult = ModelImportResult{};
    w.modelResult.preview = m.preview;
    w.modelResult.error = m.error;
    w.modelResult.info.key = m.currentInputs ? currentKey : "inputs changed since";
    w.modelResult.info.triangleCount = 42;
    w.modelResult.thisSideGrid = {2, 2, 0, 0, 0, 0, {1, 1, 1, 1}, {}, nullptr};
    // Reset so that the 42 checked at the end of the row can only have come from this row's
    // result.
    a.importInfo = ModelImportInfo{};
    w.modelDone = true;
    collectBackgroundResults(app, 0);
    EXPECT_FALSE(a.modelImporting);
    // Only the slot of the document's active side is looked at, because the result above fills
    // thisSideGrid alone.
    EXPECT_EQ(import.preview.components[size_t(actions_detail::clampSide(app.document->activeSide))] != nullptr, m.previewShown);
    EXPECT_EQ(import.preview.key, m.previewShown ? currentKey : "");
    // Only a real import can be undone; showing a preview must not add a step to the undo list.
    ASSERT_EQ(a.modelUndo.size(), undoSteps + (m.imported ? 1 : 0));
    if (m.imported) {
      EXPECT_EQ(a.modelUndo.back().name, "Import model");
    }
    // A shown preview and an import each add one component, while a stale preview, a closed form
    // and a failure add none.
    EXPECT_EQ(a.activeRelief->components.size(), components + (m.previewShown || m.imported ? 1 : 0));
    EXPECT_EQ(app.status.message, m.status);
    // A preview's facts are taken even when its picture is not shown.
    EXPECT_EQ(a.importInfo.triangleCount, m.preview ? 42 : 0);
    EXPECT_TRUE(a.calculating) << "the calculation waits for the next frame";
  }
  removeImportPreview(app);
  w.modelDone = false;
  app.formKind = FormKind::none;
  // The batch published before the table has waited through all its rows. With no model import
  // left, this call takes it over.
  collectBackgroundResults(app, 0);
  EXPECT_FALSE(a.calculating);
}

// Opening is complete only when the missing moves have been calculated, so the project notice
// comes at once without a batch and after the batch with one.
TEST_F(CollectTest, AnOpenedProjectWithToolpathsWithoutMovesFinishesAfterTheirCalculation) {
  ActionsState& a = actionsOf(app);
  CalcWorkerState& w = calcWorkerState();
  workerMakesOneToolpathEach("the pocket is too small");
  // Toolpaths whose operation can be read back start a batch; those that cannot, none.
  for (bool readable : {false, true}) {
    SCOPED_TRACE(readable);
    calls.clear();
    ProjectLoad load;
    load.path = scratch.str("Shelf.mirsel");
    load.document = makeDocument();
    load.document->path = load.path;
    load.document->job = app.document->job;
    DocObject panel = addPathObject(*load.document, rectPath(20, 20, 100, 50), "Panel");
    // The profile and the pocket lack moves and need calculating. The drill lacks them too but is
    // marked restEmptied, so the label further down counts 2 toolpaths and not 3.
    for (const auto& [name, kind] : {std::pair{"Profile 1", OpKindCode::profile}, std::pair{"Pocket 1", OpKindCode::pocket},
                                     std::pair{"Drill 1", OpKindCode::drill}}) {
      Operation op = initOperation();
      op.rest = false;  // no remaining stock to simulate: these tests have no graphics
      op.name = name;
      Toolpath tp = newToolpath(name, opKindName(kind), app.tools[0]);
      tp->id = newId(*load.document);
      tp->sourceIds = {panel->id};
      tp->restEmptied = kind == OpKindCode::drill;  // emptied by rest machining: not missing
      // The stamp stores the operation with the toolpath. Without it there is nothing to calculate
      // from, and the toolpath stays without moves.
      if (readable) stampOperationToolpaths(app, {tp}, kind, op);
      load.document->toolpaths.push_back(tp);
    }
    a.projectLoading = true;
    a.projectLoadName = "Shelf.mirsel";
    // load is moved away here, so the checks below build the path anew instead of reading
    // load.path.
    w.openLoad = std::move(load);
    w.openDone = true;
    collectBackgroundResults(app, 0);
    EXPECT_FALSE(a.projectLoading);
    EXPECT_EQ(app.document->path, scratch.str("Shelf.mirsel"));
    if (!readable) {
      EXPECT_EQ(calls, std::vector<std::string>{"notice"});
      EXPECT_EQ(app.status.message, "Opened Shelf.mirsel");
      continue;
    }
    // The document is already in place, but the notice is held back until the batch has ended.
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(a.calculating);
    EXPECT_EQ(a.calcPurpose, "load");
    EXPECT_EQ(a.calcLabel, "2 toolpath(s) of Shelf.mirsel");
    // The batch ends: the open ends with it, the failure in the status line.
    waitForFlag(w.calcDone);
    collectBackgroundResults(app, 0);
    EXPECT_FALSE(a.calculating);
    EXPECT_EQ(calls, std::vector<std::string>{"notice"});
    EXPECT_EQ(a.calcPurpose, "");
    // Toolpaths filled in during an open are no edit by the user, so the document must not count
    // as modified.
    EXPECT_FALSE(app.document->modified);
    EXPECT_EQ(app.status.message, "Toolpath failed: the pocket is too small");
    // The number stays at three because the results go into the toolpaths that were loaded instead
    // of being added beside them.
    ASSERT_EQ(app.document->toolpaths.size(), 3u);
    EXPECT_FALSE(app.document->toolpaths[0]->moves.empty()) << "the profile is calculated";
    EXPECT_TRUE(app.document->toolpaths[1]->moves.empty()) << "the failed pocket stays as it was";
  }
  w.openDone = false;
}

// Two operations started as the form's Calculate starts them, calculated by the worker, and taken
// over by the frame: both toolpaths stored, the summary in the status line.
TEST_F(CollectTest, ABatchOfTwoOperationsEndsInTheDocumentWithItsSummary) {
  ActionsState& a = actionsOf(app);
  // An empty reason means that the pocket succeeds as well.
  workerMakesOneToolpathEach("");
  DocObject panel = addPathObject(*app.document, rectPath(20, 20, 100, 50), "Panel");
  std::vector<CalcRequest> requests;
  std::vector<StockSimRequest> sims;
  std::vector<CalcBatchEntry> entries;
  for (const auto& [name, kind] : {std::pair{"Outline", OpKindCode::profile}, std::pair{"Recess", OpKindCode::pocket}}) {
    Operation op = initOperation();
    op.rest = false;  // no remaining stock to simulate: these tests have no graphics
    op.name = name;
    CalcRequest request;
    StockSimRequest sim;
    gatherCalcRequest(app, kind, op, {panel->id}, 0, sim, request);
    CalcBatchEntry e = entry(name);
    e.kind = kind;
    e.operation = op;
    // The stamp has to be copied before the request is moved into its list just below.
    e.stockStamp = request.stockStamp;
    requests.push_back(std::move(request));
    sims.push_back(std::move(sim));
    entries.push_back(std::move(e));
  }
  // The three lists run in parallel: index 0 is the outline in each of them, index 1 the recess.
  ASSERT_TRUE(prepareCalcBatch(app, std::move(requests), std::move(sims), std::move(entries), "2 toolpath(s)", true));
  // Frames on the UI clock until the batch is taken over.
  for (double now = 2.0; a.calculating; now += 0.016) {
    collectBackgroundResults(app, now);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_FALSE(a.calculating);
  EXPECT_TRUE(calcBatchOf(app).runningEntries.empty());
  ASSERT_EQ(app.document->toolpaths.size(), 2u);
  double machining = 0;
  for (const Toolpath& tp : app.document->toolpaths) {
    EXPECT_NE(tp->id, 0);
    EXPECT_EQ(tp->sourceIds, std::vector<int32_t>{panel->id});
    EXPECT_TRUE(anyMadeCuts({tp}));
    // The summary's machining time is the sum over the stored toolpaths, so it is worked out the
    // same way here.
    machining += toolpathTime(app, *tp);
  }
  EXPECT_EQ(app.document->toolpaths[0]->opKind, opKindName(OpKindCode::profile));
  EXPECT_EQ(app.document->toolpaths[1]->opKind, opKindName(OpKindCode::pocket));
  EXPECT_GT(machining, 0);
  // Two operations of 0.125 s each on the replaced clock give exactly 0.25 s.
  EXPECT_EQ(app.status.message,
            "Calculated 2 toolpath(s) in 0.25 s, machining time " + formatDuration(machining));
  EXPECT_EQ(app.edit.mainView, MainView::model3D);
  EXPECT_TRUE(calls.empty());
}

// A load with an error carries no document. The status line names the file without its directory,
// and the loading state ends as it does after a good open.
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

// A picked tab or range means something only in forms that work with it, so a pick must not
// survive the change to another form.
TEST_F(CollectTest, StalePicksAreDroppedOutsideTheirForms) {
  ActionsState& a = actionsOf(app);
  struct Case {
    FormKind form;
    bool tabKept, rangeKept;
  };
  // The profile form keeps both picks, the laser cut form keeps the tab but not the range, and the
  // pocket form and no form at all keep neither.
  for (const Case& c : {Case{FormKind::profile, true, true}, Case{FormKind::laserCut, true, false}, Case{FormKind::pocket, false, false},
                        Case{FormKind::none, false, false}}) {
    app.formKind = c.form;
    // Set anew for each row, since the row before may have dropped them.
    a.tabPicked = a.rangePicked = true;
    a.tabPick = a.rangePick = 2;
    dropStalePicks(app);
    EXPECT_EQ(a.tabPicked, c.tabKept) << int(c.form);
    EXPECT_EQ(a.rangePicked, c.rangeKept) << int(c.form);
  }
}

}  // namespace
}  // namespace mirsel
