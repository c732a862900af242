// The 3D view's passes draw the close-up detail that is shown, and dropping the preview's simulation
// (through the hook the program fills) frees the local ones.
#include <gtest/gtest.h>

#include <memory>

#include "actions/lifecycle.h"
#include "app/actionhooks.h"
#include "gpu/gpu_recording.h"
#include "support/app/scriptedframe.h"
#include "simulation/heightsurface.h"
#include "simulation/stocksim.h"
#include "views/closeupdetail.h"

namespace mirsel {
namespace {

TEST(CloseUpDetailHooks, ThePassesDrawWhatIsShownAndADroppedPreviewTakesTheLocalSimulations) {
  RecordingGpu gpu;
  RecordingGpuScope scope(gpu);
  apptest::ScriptedFrames frames;
  AppContext& app = *frames.app;
  installActionHooks(app);
  CloseUpDetail& d = closeUpDetailOf(app);

  // Shown only while the update says so, with the rectangle the patch replaces.
  d.model.patch = std::make_shared<HeightSurface>();
  d.model.rect = Bounds{1, 2, 3, 4};
  Bounds rect;
  EXPECT_EQ(shownModelDetail(app, rect), nullptr);
  d.model.shown = true;
  EXPECT_EQ(shownModelDetail(app, rect), d.model.patch.get());
  EXPECT_EQ(rect.maxY, 4);

  d.sim.active = {std::make_shared<StockSim>(), "k|0", Bounds{5, 6, 7, 8}};
  d.sim.pending = {std::make_shared<StockSim>(), "k|1", Bounds{}};
  EXPECT_EQ(shownSimDetail(app, rect), nullptr);
  d.sim.valid = true;
  EXPECT_EQ(shownSimDetail(app, rect), d.sim.active.sim.get());
  EXPECT_EQ(rect.minX, 5);

  resetSimulationState(app);
  EXPECT_FALSE(d.sim.active.sim || d.sim.pending.sim);
  EXPECT_TRUE(d.sim.active.key.empty() && d.sim.pending.key.empty());
  EXPECT_EQ(shownSimDetail(app, rect), nullptr);
}

}  // namespace
}  // namespace mirsel
