// The preview's stock simulation on llvmpipe under the test Xvfb with a graphics memory budget that
// a 4096-cell stock exceeds and a 2048-cell one fits: the failed preview steps the resolution down,
// and the next preview draws the stock again. The stock's picture is written under the build tree
// for a person to look at.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "support/gpu/gl_context.h"
#include "actions/simstart.h"
#include "base/errors.h"
#include "document/document.h"
#include "panels/previewcontrols.h"
#include "panels/simstepdown.h"
#include "panels_support.h"
#include "simulation/stocksim.h"
#include "state/settings.h"
#include "state/viewhelpers.h"
#include "support/testsupport.h"
#include "machinejobs/machinestate.h"
#include "views/viewsstate.h"

namespace mirsel {
namespace {

class CalcBarStepDownGl : public PanelCommandsTest {
 protected:
  void SetUp() override {
    ensureGlContext();
    setStock(100, 100, false);
    const double top = jobStockTopZ(app.document->job);
    Tool tool = newTool("End Mill 6", ToolKind::endMill, 6);
    tool->feedRate = 1200;
    Toolpath tp = newToolpath("Groove", "Profile", tool);
    tp->id = newId(*app.document);
    rapidMove(*tp, 10, 50, top + 5);
    plungeMove(*tp, 10, 50, top - 3, 400);
    feedMove(*tp, 90, 50, top - 3, 1200);
    rapidMove(*tp, 90, 50, top + 5);
    app.document->toolpaths.push_back(tp);
  }
  void TearDown() override { dropStockSim(app); }

  // 100 MB: a 4096-cell stock's colour and depth textures (64 MiB each) do not fit; 2048 cells do.
  testsupport::EnvVar budget{"MIRSEL_GL_MEMORY_MB", std::string("100")};
};

TEST_F(CalcBarStepDownGl, MemoryErrorStepsDownAndThePreviewDrawsAgain) {
  ViewsState& v = viewsOf(app);
  app.settings.simResolution = 4096;
  v.simBatch = 100;
  app.formKind = FormKind::preview;
  EXPECT_THROW(enterPreview(app), GpuMemoryError);
  app.edit.simRunningToEnd = true;
  app.edit.simPlaying = true;

  ASSERT_TRUE(stepDownSimResolution(app));
  EXPECT_EQ(app.settings.simResolution, 2048);
  EXPECT_NE(testsupport::readFile(settingsPath()).find("\"simResolution\": 2048"),
            std::string::npos);
  EXPECT_EQ(v.simBatch, 400);
  EXPECT_TRUE(v.simTimerReset);
  EXPECT_FALSE(app.edit.simRunningToEnd);
  EXPECT_FALSE(app.edit.simPlaying);
  EXPECT_EQ(simStartOf(app).simMoveIndex, -1);
  EXPECT_FALSE(simStartOf(app).stockSim);
  EXPECT_TRUE(simStartOf(app).simToolpathIds.empty());
  EXPECT_EQ(actionsOf(app).graphicsNote,
            "The graphics memory ran out at Very high (4096), so the resolution went down to High (2048). Play or "
            "Preview again to see the stock at it.");
  EXPECT_EQ(app.status.message, "Graphics memory full at Very high (4096): the stock resolution went down to High (2048)");

  // Preview again: the stock is made at 2048 cells and the groove is cut into it, at the speed
  // given for that resolution when none is set.
  v.simBatch = 0;
  app.settings.simColorCuts = true;
  startPreview(app, 2);
  EXPECT_EQ(v.simBatch, 1125);
  EXPECT_EQ(app.edit.mainView, MainView::model3D);
  ASSERT_TRUE(simStartOf(app).stockSim);
  StockSim& sim = *simStartOf(app).stockSim;
  EXPECT_EQ(std::max(sim.cols, sim.rows), 2048);
  EXPECT_TRUE(app.edit.simRunningToEnd);
  stepSim(sim, -1);
  const std::vector<float> heights = readStockHeights(sim);
  EXPECT_LT(*std::min_element(heights.begin(), heights.end()), jobStockTopZ(app.document->job) - 2.5);

  // The stock's picture: the material, with the groove in the toolpath's blue across its middle.
  const Pixels full = readTarget(sim.simTarget);
  ASSERT_EQ(full.width, sim.cols);
  Pixels small = blankPixels(256, 256, {0, 0, 0, 255});
  int32_t drawn = 0;
  for (int32_t y = 0; y < 256; ++y)
    for (int32_t x = 0; x < 256; ++x) {
      const uint8_t* c = full.at(x * full.width / 256, y * full.height / 256);
      std::copy(c, c + 4, small.at(x, y));
      if (c[0] + c[1] + c[2] > 60) ++drawn;
    }
  savePng(small, testsupport::scratchFolder() + "/stepdown_stock.png");
  EXPECT_GT(drawn, 256 * 256 * 9 / 10);
  const uint8_t* groove = full.at(full.width / 2, full.height / 2);
  const uint8_t* wood = full.at(full.width / 2, full.height / 10);
  EXPECT_GT(groove[2], groove[0] + 60) << int(groove[0]) << " " << int(groove[1]) << " " << int(groove[2]);
  EXPECT_GT(wood[0], wood[2] + 30) << int(wood[0]) << " " << int(wood[1]) << " " << int(wood[2]);

  // At the lowest step the error is not handled here and nothing changes.
  app.settings.simResolution = 768;
  const std::string note = actionsOf(app).graphicsNote, status = app.status.message;
  const int32_t speed = v.simBatch;
  EXPECT_FALSE(stepDownSimResolution(app));
  EXPECT_EQ(app.settings.simResolution, 768);
  EXPECT_EQ(actionsOf(app).graphicsNote, note);
  EXPECT_EQ(app.status.message, status);
  EXPECT_EQ(v.simBatch, speed);
  EXPECT_TRUE(simStartOf(app).stockSim);
}

TEST_F(CalcBarStepDownGl, PreviewControlsOfTheForm) {
  ViewsState& v = viewsOf(app);
  app.settings.simResolution = 1536;
  v.simBatch = 0;
  startPreview(app, 0);
  EXPECT_EQ(v.simBatch, 2000);
  EXPECT_TRUE(app.edit.simRunningToEnd);
  EXPECT_FALSE(app.edit.simPlaying);
  EXPECT_EQ(simStartOf(app).simToolpathIds.size(), 1u);
  setSimColorCuts(app, true);
  EXPECT_TRUE(app.settings.simColorCuts);
  EXPECT_TRUE(simStartOf(app).stockSim->colourByMove);

  // Nothing is picked in the list: the restarted simulation holds no toolpath and does not run.
  app.edit.simRunningToEnd = false;
  actionsOf(app).currentToolpathId = 0;
  restartSimulation(app, 1);
  EXPECT_TRUE(simStartOf(app).simToolpathIds.empty());
  EXPECT_FALSE(app.edit.simRunningToEnd);

  setSimResolution(app, 4096);
  EXPECT_EQ(v.simBatch, 281);
  EXPECT_TRUE(v.simTimerReset);
  EXPECT_EQ(app.settings.simResolution, 4096);
  EXPECT_TRUE(app.settings.simResolutionChosen);
  EXPECT_FALSE(simStartOf(app).stockSim);
  EXPECT_FALSE(app.edit.simRunningToEnd);
  // The same choice again, or an unset speed, keeps the speed.
  setSimResolution(app, 4096);
  EXPECT_EQ(v.simBatch, 281);
  v.simBatch = 0;
  setSimResolution(app, 768);
  EXPECT_EQ(v.simBatch, 0);
}

TEST_F(CalcBarStepDownGl, NothingShowingNothingChanges) {
  app.settings.simResolution = 4096;
  app.formKind = FormKind::none;
  app.edit.mainView = MainView::model3D;
  EXPECT_FALSE(stepDownSimResolution(app));
  EXPECT_EQ(app.settings.simResolution, 4096);
  EXPECT_EQ(actionsOf(app).graphicsNote, "");
}

// The Machine view's own simulation is dropped too, not only freed on the GPU: the view must not
// go on drawing a stock whose textures are gone, and builds it anew at the lower resolution.
TEST_F(CalcBarStepDownGl, TheMachineViewsSimulationIsDropped) {
  MachineJobsState& mj = machineJobsOf(app);
  mj.jobSim = newStockSim(0, 0, 100, 100, -18, 0, 768);
  mj.liveEnabled = true;
  app.settings.simResolution = 1536;
  app.edit.mainView = MainView::machine;
  const bool handled = stepDownSimResolution(app);
  EXPECT_TRUE(handled);
  EXPECT_FALSE(mj.jobSim);
  EXPECT_FALSE(mj.liveEnabled);
  EXPECT_EQ(app.settings.simResolution, 768);
}

}  // namespace
}  // namespace mirsel
