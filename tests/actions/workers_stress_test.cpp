// The reach-check and trace workers under a stream of requests, cancellations, new generations and
// shut-downs from the main thread; scripts/tsan.sh runs these under ThreadSanitizer too.
#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <thread>

#include "actions/imagetrace.h"
#include "actions/reachworker.h"
#include "document/objects.h"
#include "reach_support.h"
#include "toolpaths/progress.h"

namespace mirsel {
namespace {

// A suite of its own, so that this file's test entry does not run the reach tests again.
class ReachStress : public ReachTest {};

TEST_F(ReachStress, ReachWorkerStress) {
  std::mt19937 rng(7);
  Toolpath tp = addCut("Deep", reachTool(6, 6, 10), 20, 40, 50, -15);
  ActionsState& a = actionsOf(app);
  for (int round = 0; round < 40; ++round) {
    // New inputs each round: a new key, so a new check.
    tp->moves.back().x = 40 + round * 0.5;
    markMovesChanged(*tp);
    scheduleReachChecks(app);
    ASSERT_TRUE(a.pendingReach) << round;
    const int32_t key = a.pendingReach->stamp;
    const unsigned action = rng() % 4;
    const unsigned frames = rng() % 5;
    for (unsigned f = 0; f < frames; ++f) pollPassSummary(app);
    if (action == 0) setOpStop(true);  // a calculation's Cancel, meant for someone else
    if (action == 1) {
      // The program ends while the check may run; the job goes with it.
      stopPassSummaryWorker();
      a.pendingReach.reset();
      continue;
    }
    answerPending();
    setOpStop(false);
    EXPECT_EQ(tp->shankCheck.stamp, key) << round;
    EXPECT_GT(tp->shankCheck.hit, 0) << round;
  }
}

class TraceStress : public ActionsTest {
 protected:
  TraceStress() { stopTraceWorker(); }
  ~TraceStress() override { stopTraceWorker(); }
};

TEST_F(TraceStress, TraceWorkerStress) {
  std::mt19937 rng(11);
  std::vector<DocObject> images;
  for (int k = 0; k < 2; ++k) {
    const int32_t w = 48 + 16 * k, h = 40;
    std::vector<uint8_t> px(size_t(w) * h * 4, 255);
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x)
        if ((x / (6 + k)) % 2 == (y / 7) % 2) px[(size_t(y) * w + x) * 4] = px[(size_t(y) * w + x) * 4 + 1] = 0;
    auto obj = std::make_shared<DocObjectData>();
    obj->kind = ObjKind::bitmap;
    obj->bitmap = bitmapFromPixels(w, h, std::move(px), "");
    obj->bitmapSize = {double(w), double(h)};
    addObject(*app.document, obj);
    images.push_back(obj);
  }
  openTraceImageForm(app);
  for (int step = 0; step < 400; ++step) {
    TraceState& t = traceStateOf(app);
    switch (rng() % 8) {
      case 0:
      case 1:
      case 2:
        t.settings.threshold = 0.1 + 0.05 * (rng() % 16);
        break;
      case 3:
        clearSelection(*app.document);
        images[rng() % 2]->selected = true;
        break;
      case 4:
        cancelPendingTrace(app);
        break;
      case 5:
        if (rng() % 10 == 0) {
          // Shut-down while a trace may run; a restarted worker starts without pixels, and so
          // does the context that talks to it.
          stopTraceWorker();
          actionsOf(app).trace.reset();
          openTraceImageForm(app);
        }
        break;
      default:
        std::this_thread::sleep_for(std::chrono::microseconds(rng() % 300));
        break;
    }
    requestTrace(app);
    pollTrace(app);
    EXPECT_EQ(app.status.message.find("Trace failed"), std::string::npos) << step << ": " << app.status.message;
  }
  // The last inputs are the ones shown in the end.
  clearSelection(*app.document);
  images[0]->selected = true;
  requestTrace(app);
  TraceState& t = traceStateOf(app);
  while (!t.pendingKey.empty()) {
    pollTrace(app);
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  const BitmapData& b = *images[0]->bitmap;
  const std::vector<Path> expected = traceBitmap(b.width, b.height, b.pixels, t.settings, 0, 0, b.width, b.height, {});
  EXPECT_EQ(t.shownKey, traceKey(*images[0], t.settings));
  ASSERT_EQ(t.preview.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(t.preview[i].verts.size(), expected[i].verts.size());
}

}  // namespace
}  // namespace mirsel
