// The reach checks in tests: a fresh worker per test, tools whose reach the shank limits, and
// frames polled until the pending check is answered.
#pragma once

#include <chrono>
#include <thread>

#include "actions/actionsstate.h"
#include "actions/reachworker.h"
#include "calc_support.h"

namespace mirsel {

class ReachTest : public CalcTest {
 protected:
  ReachTest() { stopPassSummaryWorker(); }
  ~ReachTest() override {
    ActionsState& a = actionsOf(app);
    if (a.pendingReach && a.pendingReach->stockSim) dropStockSimJob(*a.pendingReach->stockSim);
    a.pendingReach.reset();
    stopPassSummaryWorker();
  }

  // An end mill whose shank and flute length say how deep it reaches (flute mm below the shank).
  static Tool reachTool(double diameter, double shank, double flute, ToolKind kind = ToolKind::endMill) {
    Tool t = newTool("End Mill", kind, diameter);
    t->shankDiameter = shank;
    t->fluteLength = flute;
    t->neckLength = 0;
    return t;
  }

  // A toolpath of the tool on the sheet: down at (x0, y) to z, then along to x1.
  Toolpath addCut(const std::string& name, Tool tool, double x0, double x1, double y, double z, int32_t sheet = 0,
                  int32_t side = 0) {
    Toolpath tp = newToolpath(name, "Profile", std::move(tool));
    tp->id = newId(*app.document);
    tp->sheet = sheet;
    tp->side = side;
    tp->homeX = x0;
    tp->homeY = y;
    tp->homeZ = 20;
    rapidMove(*tp, x0, y, 5);
    feedMove(*tp, x0, y, z, 500);
    feedMove(*tp, x1, y, z, 1000);
    rapidMove(*tp, x1, y, 5);
    app.document->toolpaths.push_back(tp);
    return tp;
  }

  // Frames until the pending check's answer is stored; a worker that never answers is caught by
  // the test run's own timeout.
  void answerPending() {
    ActionsState& a = actionsOf(app);
    while (a.pendingReach) {
      pollPassSummary(app);
      if (a.pendingReach) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  }

  // The key the toolpath at index i has now.
  int32_t keyOf(size_t i) { return reachKeys(app).at(i); }
};

}  // namespace mirsel
