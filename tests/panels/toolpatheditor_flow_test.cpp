// The toolpath editor's part of the main road with the real calculation worker and the frame's
// collection: a Profile of a selected 100 x 50 mm rectangle handed over as one batch of one
// request, the buttons while the worker is held before taking it, a cancel, a finished run that
// closes the form and opens the preview, and a user who moved on to another form meanwhile.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "actions/batches.h"
#include "actions/calcworker.h"
#include "actions/collect.h"
#include "actions/lifecycle.h"
#include "actions/poststeps.h"
#include "base/json.h"
#include "geometry/polyline.h"
#include "panels/calcbar.h"
#include "state/dock.h"
#include "state/placement.h"
#include "toolpaths/profile.h"
#include "toolpatheditor_fixture.h"

namespace mirsel {
namespace {

// Holds the worker at the start of its passes while closed.
struct EditorFlowGate {
  std::mutex m;
  std::condition_variable cv;
  bool closed = false;
  std::vector<CalcRequest> taken;  // every request the worker generated from
};

class ToolpathEditorFlow : public ToolpathEditorPanel {
 protected:
  ToolpathEditorFlow() {
    Job job = app.document->job;
    job.width = 300;
    job.height = 200;
    job.thickness = 18;
    setJob(*app.document, job);
    app.safeZ = 5;
    app.homeZ = 20;
    syncReliefToStock(app);
    app.settings.previewAfterCalc = true;
    resetDockLayout(app);
    stopCalcWorker();
    CalcWorkerHooks& h = calcWorkerState().hooks;
    h = defaultCalcWorkerHooks();
    h.passStart = [gate = gate] {
      std::unique_lock<std::mutex> lock(gate->m);
      gate->cv.wait(lock, [&] { return !gate->closed; });
    };
    h.generate = [gate = gate](const CalcRequest& r) {
      {
        std::lock_guard<std::mutex> lock(gate->m);
        gate->taken.push_back(r);
      }
      return defaultCalcWorkerHooks().generate(r);
    };
    rect = addShape({{50, 50}, {150, 50}, {150, 100}, {50, 100}}, true, "Rectangle");
    const auto form = draw;
    draw = [this, form] {
      now += 0.02;
      collectBackgroundResults(app, now);
      form();
    };
  }
  ~ToolpathEditorFlow() override {
    setGate(false);
    stopCalcWorker();
    calcWorkerState().hooks = defaultCalcWorkerHooks();
  }

  void setGate(bool closed) {
    {
      std::lock_guard<std::mutex> lock(gate->m);
      gate->closed = closed;
    }
    gate->cv.notify_all();
  }
  // Frames until the batch is collected (the worker runs meanwhile).
  void framesUntilCollected() {
    for (int i = 0; i < 20000 && actionsOf(app).calculating; ++i) {
      frame();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_FALSE(actionsOf(app).calculating);
    frame();
  }
  // Frames until the prepared batch is handed to the worker.
  void framesUntilHandedOver() {
    for (int i = 0; i < 200 && calcBatchOf(app).batchPending; ++i) frame();
    ASSERT_FALSE(calcBatchOf(app).batchPending);
  }
  size_t postedRequests() {
    CalcWorkerState& w = calcWorkerState();
    std::lock_guard<std::mutex> lock(w.calcMutex);
    return w.calcRequested ? w.calcRequests.size() : 0;
  }

  std::shared_ptr<EditorFlowGate> gate = std::make_shared<EditorFlowGate>();
  DocObject rect;
  double now = 1;
};

TEST_F(ToolpathEditorFlow, CancelWhileHeldThenCalculateToThePreview) {
  open(FormKind::profile, "Profile");
  ASSERT_EQ(op().name, "Profile 1");
  setGate(true);
  click("Calculate");
  framesUntilHandedOver();
  ASSERT_TRUE(actionsOf(app).calculating);
  EXPECT_EQ(calcBatchOf(app).runningEntries.size(), 1u);
  EXPECT_EQ(postedRequests(), 1u);
  frame();
  EXPECT_TRUE(has("Cancel calculation"));
  EXPECT_FALSE(has("Calculate"));
  EXPECT_FALSE(calculationCancelling(app));
  click("Save for later");
  EXPECT_TRUE(app.document->toolpaths.empty());

  click("Cancel calculation");
  EXPECT_TRUE(calculationCancelling(app));
  // Disabled from now until the batch ends: a second click does nothing.
  click("Cancel calculation");
  EXPECT_TRUE(calculationCancelling(app));
  EXPECT_TRUE(has("Cancel calculation"));
  setGate(false);
  framesUntilCollected();
  EXPECT_EQ(app.formKind, FormKind::profile);
  EXPECT_TRUE(app.document->toolpaths.empty());
  EXPECT_TRUE(has("Calculate"));
  EXPECT_EQ(app.status.message, "Calculation cancelled: Profile 1");

  // Calculated to the end: the form closes and the preview opens on the new toolpath.
  click("Calculate");
  framesUntilCollected();
  ASSERT_EQ(app.document->toolpaths.size(), 1u);
  const Toolpath made = app.document->toolpaths[0];
  EXPECT_EQ(app.formKind, FormKind::preview);
  EXPECT_EQ(actionsOf(app).currentToolpathId, made->id);
  EXPECT_EQ(app.lastShownTab, resolveTab(app, 4));
  EXPECT_EQ(app.lastShownForm, FormKind::preview);
  EXPECT_EQ(made->sourceIds, std::vector<int32_t>{rect->id});

  // The stored moves are profileOp's for the inputs the form handed over, after the steps every
  // calculation takes.
  std::vector<CalcRequest> taken;
  {
    std::lock_guard<std::mutex> lock(gate->m);
    taken = gate->taken;
  }
  ASSERT_EQ(taken.size(), 1u);
  const CalcRequest& r = taken[0];
  EXPECT_EQ(r.kind, OpKindCode::profile);
  EXPECT_EQ(r.sourceIds, std::vector<int32_t>{rect->id});
  ASSERT_EQ(r.paths.size(), 1u);
  EXPECT_NEAR(pathLength(r.paths[0]), 300, 1e-9);
  EXPECT_EQ(jsonText(paramsToJson(r.operation, OpKindCode::profile)), jsonText(paramsToJson(op(), OpKindCode::profile)));
  const Tool tool = cloneTool(*r.tool);
  EXPECT_EQ(tool->diameter, 6);
  std::vector<Toolpath> made0 = {profileOp(r.paths, r.pathOwners, tool, r.operation.profile, r.setup, r.operation.name)};
  ASSERT_TRUE(made0[0]);
  // In machine Z and optimised, as every calculated toolpath is.
  applyPostSteps(r, made0);
  const Toolpath& want = made0[0];
  ASSERT_EQ(made->moves.size(), want->moves.size());
  ASSERT_FALSE(want->moves.empty());
  for (size_t i = 0; i < want->moves.size(); ++i) {
    const Move &a = made->moves[i], &b = want->moves[i];
    ASSERT_TRUE(a.kind == b.kind && a.x == b.x && a.y == b.y && a.z == b.z && a.cx == b.cx && a.cy == b.cy &&
                a.rate == b.rate)
        << "move " << i;
  }
}

TEST_F(ToolpathEditorFlow, AUserWhoMovedOnKeepsTheirForm) {
  open(FormKind::profile, "Profile");
  setGate(true);
  click("Calculate");
  framesUntilHandedOver();
  openOperationForm(app, FormKind::pocket, "Pocket");
  setGate(false);
  framesUntilCollected();
  EXPECT_EQ(app.document->toolpaths.size(), 1u);
  EXPECT_EQ(app.formKind, FormKind::pocket);
  EXPECT_TRUE(has("Pocket Toolpath"));
  EXPECT_TRUE(has("Calculate"));
}

}  // namespace
}  // namespace mirsel
