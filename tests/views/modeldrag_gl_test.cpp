// A component scaled by a scripted handle drag, drawn by the 3D view's terrain on Mesa's llvmpipe:
// the depths read back at probe pixels put the surface where the moved field says, so the cells the
// drag changed reached the GPU through the pending-cells upload alone.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "gl_window.h"
#include "model_fixture.h"
#include "relief/queries.h"
#include "simulation/heightsurface.h"
#include "support/testsupport.h"
#include "views/camera.h"
#include "views/componentdrag.h"
#include "views/modelterrain.h"
#include "views/renderer3d.h"
#include "views/terrainpasses.h"

namespace mirsel::viewtest {
namespace {

constexpr int32_t kW = 400, kH = 300;

class ModelDragGl : public ModelFixture {
 protected:
  ModelDragGl() { useRecordingGpu = false; }
};

TEST_F(ModelDragGl, TheDraggedComponentReadsBackWhereTheMovedFieldSays) {
  ensureViewsGlContext();
  app.renderer3d = newRenderer3D();
  Renderer3D& r = *app.renderer3d;
  // A plateau 3 mm high covering (20, 15) to (30, 23) mm on a 100 x 50 mm job.
  ComponentPtr c = addField(40, 30, 20, 16, [](int, int) { return 3.0; });
  selected = {c->id};
  updateModelTerrain(app);
  ASSERT_TRUE(mv().terrain);

  // Grab the top-right corner and drag it from (30, 23) to (38, 29): a 1.75 scale about (20, 15).
  ASSERT_EQ(beginComponentDrag(app, 7, 30, 23, false, false), 1);
  componentScaleDrag(app, 37.5, 29, false, false);
  applyComponentDrag(app, false);
  ASSERT_TRUE(mv().dirtyCells.valid);
  ASSERT_FALSE(actionsOf(app).modelChanged);
  updateModelTerrain(app);  // the pending cells only: the model did not change as a whole

  r.camera = OrbitCamera{};
  setNamedView(r.camera, "top");
  r.camera.target = {30, 22, 0};
  r.camera.distance = 90;
  r.camera.viewWidth = kW, r.camera.viewHeight = kH, r.camera.aspect = double(kW) / kH;
  setViewSize(r, kW, kH);
  GpuTarget t = gpuNewTarget(kW, kH, true, 0, TextureFormat::rgba8, true);
  gpuBeginTarget(t, clearColor(0.1f, 0.1f, 0.1f, 1, true));
  TopPass pass;
  pass.useDistance = false;
  drawTerrainTop(r, *mv().terrain, pass);
  gpuEndTarget(nullptr);
  writePng(readPixels(t), testsupport::scratchPath("model-drag-3d.png"));

  // Probes inside the grown plateau, inside its old extent, and on the flat model around it.
  struct Probe {
    double x, y;
    bool onPlateau;
  };
  const Probe probes[] = {{22, 17, true},  {28, 21, true},  {33, 25, true},  {36, 28, true}, {24, 27, true},
                          {35, 17, true},  {42, 20, false}, {25, 33, false}, {15, 20, false}, {45, 35, false}};
  double zo = mv().terrain->zOffset;
  for (const Probe& p : probes) {
    Vec2 s = projectToScreen(r.camera, {p.x, p.y, 0});
    int px = static_cast<int>(std::floor(s.x)), py = static_cast<int>(std::floor(s.y));
    ASSERT_TRUE(px >= 0 && px < kW && py >= 0 && py < kH) << p.x << "," << p.y;
    float depth = gpuReadDepthAt(t, px, kH - 1 - py);
    Vec3 w = unprojectScreen(r.camera, px + 0.5, py + 0.5, depth);
    double want = reliefHeightAt(*relief, w.x, w.y) + zo;
    EXPECT_NEAR(w.z, want, 0.05) << p.x << "," << p.y;
    double plateau = reliefHeightAt(*relief, 25, 19) + zo;
    EXPECT_NEAR(w.z, p.onPlateau ? plateau : zo + reliefHeightAt(*relief, 45, 35), 0.05) << p.x << "," << p.y;
  }
  cancelComponentDrag(app);
  gpuDestroyTarget(t);
  releaseSurfaceGpu(*mv().terrain);
  app.renderer3d.reset();
}

}  // namespace
}  // namespace mirsel::viewtest
