// The Machine view on llvmpipe: its batches drawn by the 3D renderer from a fixed camera and read
// back, and a job streamed to the demo controller while the frames cut the simulated stock live.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/gpu/gl_context.h"
#include "geometry/vec.h"
#include "support/machinejobs/jobfixture_support.h"
#include "support/machinejobs/linkbench_support.h"
#include "support/machinejobs/machinecommand_support.h"
#include "machinejobs/jobbuilder.h"
#include "machinejobs/jobsim.h"
#include "machinejobs/machinestate.h"
#include "machineui/machinescene.h"
#include "machinejobs/livefollow.h"
#include "simulation/stocksim.h"
#include "support/testsupport.h"
#include "toolpaths/toolpath.h"
#include "ui/context.h"
#include "views/camera.h"
#include "views/lines3d.h"
#include "views/renderer3d.h"

namespace mirsel {
namespace {

// Checks the Machine view in two ways. The first fixture builds the bed, job line and cutter
// batches, draws them into an offscreen target of this size, and compares pixels found by
// projecting work coordinates through the same camera. The second streams a job over a link,
// advances the live stock frame by frame, and compares its heights with a simulation run in one
// go.
constexpr int32_t kMvgW = 320, kMvgH = 240;

// A travel of 100 x 60 x 50 mm whose work coordinates run from (0, 0, -10), over the 100 x 60 x 12
// stock zeroed on its top; a camera looking straight down on it.
class MachineViewGl : public machinejobstest::MachineCommandBench {
 protected:
  void SetUp() override {
    MachineCommandBench::SetUp();
    ensureGlContext();
    machinejobstest::setUpTwoToolJob(app, dir);
    app.document->toolpaths.resize(1);
    // The profile gives no travel, so the size has to come from the controller's settings below:
    // $130 to $132 are Grbl's maximum travel for X, Y and Z.
    app.machines[0].travel = {0, 0, 0};
    app.settingsCopy.values = {{22, "1"}, {130, "100"}, {131, "60"}, {132, "50"}};
    // Work position is machine position minus this offset. Machine X runs from -100 to 0, giving
    // work 0 to 100; machine Z from -50 to 0 gives -10 to 40.
    app.machineStatus.workOffset = {-100, -60, -40, 0, 0, 0};
    renderer = newRenderer3D();
    Renderer3D& r = *renderer;
    r.camera = OrbitCamera{};
    r.camera.target = {50, 30, 0};
    r.camera.distance = 200;
    r.camera.yaw = 0;
    // Just short of vertical, so the view direction is not parallel to the Z axis. The tilt of
    // 0.001 radians shifts a point 15 mm up by about 0.015 mm, far less than a pixel here.
    r.camera.pitch = M_PI / 2 - 0.001;
    r.camera.ortho = true;
    r.camera.viewWidth = kMvgW, r.camera.viewHeight = kMvgH, r.camera.aspect = double(kMvgW) / kMvgH;
    setViewSize(r, kMvgW, kMvgH);
  }
  // GPU meshes are freed before the renderer and the bench go. Batches a test did not build are
  // null and skipped.
  void TearDown() override {
    MachineViewCache& c = machineViewCacheOf(app);
    for (const LineBatchRef& l : {c.jobLines, c.travelBox})
      if (l && l->mesh) gpuDestroyMesh(l->mesh);
    for (const MeshBatchRef& m : {c.bed, c.plate, c.cutter})
      if (m) deleteGpuGeometry(*m);
    renderer.reset();
    MachineCommandBench::TearDown();
  }
  // Returns the pixel where a work position appears. Screen y and the image rows run in opposite
  // directions, so screen y 0 reads row 239. Points outside the view are clamped and read an edge
  // pixel.
  const uint8_t* under(const Pixels& px, Vec3 p) {
    const Vec2 s = projectToScreen(renderer->camera, p);
    const int32_t x = std::clamp(int32_t(std::lround(s.x)), 0, kMvgW - 1);
    const int32_t y = std::clamp(int32_t(std::lround(s.y)), 0, kMvgH - 1);
    return px.at(x, kMvgH - 1 - y);
  }
  static bool close(const uint8_t* p, int r, int g, int b, int tol = 12) {
    return std::abs(p[0] - r) <= tol && std::abs(p[1] - g) <= tol && std::abs(p[2] - b) <= tol;
  }

  Renderer3DRef renderer;
};

TEST_F(MachineViewGl, BedJobLineAndTintedCutterDrawn) {
  ASSERT_TRUE(buildJobNow(app));
  MeshBatchRef bed = bedSlabMesh(app);
  ASSERT_TRUE(bed);
  LineBatchRef lines = jobLinesBatch(app);
  // The tool past the travel's right edge (work x 100) by a millimetre.
  const Tool tool = newTool("Flat", ToolKind::endMill, 10);
  tool->numFlutes = 2;
  tool->fluteLength = 15;
  MeshBatchRef cutter = cutterMesh(app, tool, true);

  Renderer3D& r = *renderer;
  GpuTarget target = gpuNewTarget(kMvgW, kMvgH, true, 0, TextureFormat::rgba8, true);
  gpuSetViewport(0, 0, kMvgW, kMvgH);
  gpuBeginTarget(target, clearColor(0, 0, 0, 1, true));
  drawMeshBatch(r, *bed, mat4Identity(), 1, false, true, false, false);
  drawLineBatch(r, *lines, false, 3, false, 0, 0, {});
  drawMeshBatch(r, *cutter, translation3(101, 45, 0), 1, false, true, false, false);
  gpuEndTarget(nullptr);
  const Pixels px = readTarget(target);
  // Saved before the checks, so the picture is there to look at when one fails.
  savePng(px, testsupport::scratchPath("machine-view-batches.png"));
  gpuDestroyTarget(target);

  // The stock is 12 mm thick with its top at 0, so its underside is at -12 and the point lies just
  // beneath it. The stock itself is not drawn.
  EXPECT_TRUE(close(under(px, {50, 50, -12.05}), 190, 160, 112)) << "the bed under the stock";
  // The first slot's cut, along y = 20 from x 10 to 80.
  const Toolpath& slot = app.document->toolpaths[0];
  const int cr = int(slot->color[0] * 255), cg = int(slot->color[1] * 255), cb = int(slot->color[2] * 255);
  for (double x : {20.0, 45.0, 70.0})
    EXPECT_TRUE(close(under(px, {x, 20, -3}), cr, cg, cb)) << "the cut at x " << x;
  // Shading changes the exact red, so the test asks for a strong red channel with green and blue
  // equal and low.
  const uint8_t* tip = under(px, {101, 45, 15});
  EXPECT_GE(tip[0], 150) << "the cutter past the travel is red";
  EXPECT_EQ(tip[1], tip[2]);
  EXPECT_LT(tip[1], 60);
}

// The demo controller runs a one-slot job; each frame follows it as the Machine view does.
class MachineViewLive : public machinejobstest::MachineJobsOnLink {};

TEST_F(MachineViewLive, StreamedJobCutsTheSameStockAsTheWholeSimulation) {
  ensureGlContext();
  machinejobstest::setUpTwoToolJob(app, dir);
  app.document->toolpaths.clear();
  machinejobstest::addSlotToolpath(app, "Slot", 1, 6, 30, 20, 45, -2);
  app.settings.simResolution = 200;
  app.machines[0].pollMs = 50;
  app.machines[0].resetOnConnect = false;
  app.ui = std::make_shared<UiContext>();
  useLink();
  app.machines[0].conn = TransportKind::demo;
  connectMachine(app);
  // Waits for a first status report and an empty send buffer too, so the job starts on a quiet
  // link.
  ASSERT_TRUE(frameUntil([](const ControllerStatus& s) {
    return s.connState == ConnectionState::connected && s.statusCount > 0 && s.bytesInFlight == 0;
  }, "connected to the demo"));
  ASSERT_TRUE(buildJobNow(app));
  MachineJobsState& mj = machineJobsOf(app);
  prepareJobSimulation(app);
  ASSERT_TRUE(mj.liveEnabled);
  mj.liveJobId = 1;
  const JobProgram built = *mj.job;
  startJob(built);
  bool done = false;
  // At 5 ms a pass the limit is at least 60 seconds. updateMachine comes first so that the live
  // cut follows the newest status.
  for (int i = 0; i < 12000 && !done; ++i) {
    app.ui->time = std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    updateMachine(app);
    advanceLiveStock(app);
    done = app.machineStatus.jobState == JobState::done;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_TRUE(done);
  EXPECT_TRUE(mj.tracking);
  // Further passes let the live cut catch up with motion still pending when the job was reported
  // done.
  for (int i = 0; i < 50; ++i) advanceLiveStock(app);
  StockSim& sim = *mj.jobSim;
  const std::vector<float> live = readStockHeights(sim);

  // Preparing again starts from uncut stock, which is why the live heights were copied out first;
  // stepping by -1 then runs the whole job.
  prepareJobSimulation(app);
  stepSim(*mj.jobSim, -1);
  const std::vector<float> whole = readStockHeights(*mj.jobSim);
  ASSERT_EQ(live.size(), whole.size());
  double worst = 0, deepest = 0;
  for (size_t i = 0; i < live.size(); ++i) {
    worst = std::max(worst, double(std::abs(live[i] - whole[i])));
    deepest = std::min(deepest, double(whole[i]));
  }
  EXPECT_LE(worst, 1e-4);
  // Two uncut stocks would also match, so the depth is checked against the slot's -2 mm.
  EXPECT_NEAR(deepest, -2, 0.05) << "the slot was cut";
  releaseSimGpu(*mj.jobSim);
}

}  // namespace
}  // namespace mirsel
