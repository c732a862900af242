// On the display's driver (llvmpipe under the build tree's Xvfb): a toolpath drawn from the display
// cache with the hover markers around the move under the pointer, and a model tab's outline at its
// Z range, read back at their projected positions. The picture goes to the scratch folder.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "geometry/vec.h"
#include "gl_window.h"
#include "gpu/gpu.h"
#include "support/testsupport.h"
#include "views/batches.h"
#include "views/camera.h"
#include "views/lines3d.h"
#include "views/modeltabs.h"
#include "views/renderer3d.h"
#include "views/toolpathdisplay.h"
#include "views/viewsstate.h"
#include "views_fixture.h"

namespace mirsel {
namespace toolpathhover_gl_test {
namespace {

constexpr int32_t kW = 320, kH = 240;

class ToolpathHoverGl : public viewtest::ViewsFixture {
 protected:
  void SetUp() override {
    ViewsFixture::SetUp();
    ensureViewsGlContext();
    releaseToolpathDisplay();
    app.renderer3d = newRenderer3D();
    Renderer3D& r = *app.renderer3d;
    r.camera = OrbitCamera{};
    r.camera.target = {50, 25, 0};
    r.camera.distance = 200;
    r.camera.yaw = 0;
    r.camera.pitch = M_PI / 2 - 0.001;  // from above
    r.camera.ortho = true;
    r.camera.viewWidth = kW, r.camera.viewHeight = kH, r.camera.aspect = double(kW) / kH;
    setViewSize(r, kW, kH);
  }
  void TearDown() override {
    releaseToolpathDisplay();
    app.renderer3d.reset();
    ViewsFixture::TearDown();
  }
  // The pixel under a world point, top row 0 as the view shows it.
  const uint8_t* under(const ViewPixels& px, Vec3 p) {
    const Vec2 s = projectToScreen(app.renderer3d->camera, p);
    const int32_t x = int32_t(std::lround(s.x)), y = int32_t(std::lround(s.y));
    EXPECT_TRUE(x >= 0 && x < kW && y >= 0 && y < kH) << x << "," << y;
    return px.at(std::clamp(x, 0, kW - 1), kH - 1 - std::clamp(y, 0, kH - 1));
  }
};

bool near(const uint8_t* p, int r, int g, int b, int tol = 40) {
  return std::abs(p[0] - r) <= tol && std::abs(p[1] - g) <= tol && std::abs(p[2] - b) <= tol;
}

TEST_F(ToolpathHoverGl, ToolpathMarkersAndModelTabReadBackWhereProjected) {
  // A blue cut along y = 10 from x = 10 to 90, with a 6 mm tool: 9 mm markers.
  Toolpath tp = newToolpath("line", "profile", newTool("t", ToolKind::endMill, 6));
  tp->homeX = 10, tp->homeY = 10, tp->homeZ = 0;
  tp->color = {0, 0, 1};
  tp->moves = {newMove(MoveKind::feed, 90, 10, 0)};
  doc().toolpaths = {tp};
  views().toolpathLinesStale = true;
  refreshToolpathDisplay(app);

  // A tab at (50, 35) pointing up, 8 wide and 10 long, 3 mm thick on the stock bottom.
  ModelTab tab;
  tab.part = 1;
  tab.x = 50, tab.y = 35, tab.dx = 0, tab.dy = 1;
  tab.width = 8, tab.length = 10;
  doc().modelTabs.items = {tab};
  const std::vector<ModelTabOutline> outlines = modelTabOutlines(app);
  ASSERT_EQ(outlines.size(), 1u);
  MeshBatchRef tabMesh = newMeshBatch();
  const Polyline& o = outlines[0].outline;
  ASSERT_EQ(o.size(), 4u);
  const double z = outlines[0].zTop;
  addQuad(*tabMesh, {o[0].x, o[0].y, z}, {o[1].x, o[1].y, z}, {o[2].x, o[2].y, z}, {o[3].x, o[3].y, z},
          {255, 140, 0, 255});

  Renderer3D& r = *app.renderer3d;
  GpuTarget target = gpuNewTarget(kW, kH, true, 0, TextureFormat::rgba8, true);
  gpuSetViewport(0, 0, kW, kH);
  const ToolpathMoveAt hit = toolpathMoveAt(app, 0, {50, 11, 0}, r.viewProj, false);
  ASSERT_GE(hit.segment, 0);
  EXPECT_NEAR(hit.distancePx, pixelsPerUnit(r.viewProj, {50, 10, 0}), 1e-3);  // 1 mm off the cut

  auto drawScene = [&](bool markers) {
    gpuBeginTarget(target, clearColor(0, 0, 0, 1, true));
    drawMeshBatch(r, *tabMesh, mat4Identity(), 1, false, true, false, true);
    drawLines3D(r, *views().toolpathLines[0], r.viewProj, false, 2, false, 0, 0, LineSurfaces{});
    if (markers) drawToolpathHoverMarkers(app, 0, hit.segment, hit.t, r.viewProj, false, false, 0);
    gpuEndTarget(nullptr);
    return readPixels(target);
  };
  const ViewPixels plain = drawScene(false);
  const ViewPixels hovered = drawScene(true);
  writePng(hovered, testsupport::scratchPath("toolpath-hover-tab-3d.png"));

  // The cut, the tab and the empty background where each was put.
  EXPECT_TRUE(near(under(hovered, {30, 10, 0}), 0, 0, 255)) << "the cut";
  EXPECT_TRUE(near(under(hovered, {50, 40, z}), 255, 140, 0)) << "the tab";
  EXPECT_TRUE(near(under(hovered, {50, 49, z}), 0, 0, 0)) << "past the tab's 10 mm";
  EXPECT_TRUE(near(under(hovered, {50, 20, 0}), 0, 0, 0)) << "between them";
  // The markers add blue beside the cut around the hovered point, and nowhere far from it.
  int addedNear = 0, addedFar = 0;
  for (int32_t y = 0; y < kH; ++y)
    for (int32_t x = 0; x < kW; ++x) {
      const bool blueNow = near(hovered.at(x, y), 0, 0, 255, 100), blueBefore = near(plain.at(x, y), 0, 0, 255, 100);
      if (!blueNow || blueBefore) continue;
      const Vec2 hovPx = projectToScreen(r.camera, {50, 10, 0});
      (std::abs(x - hovPx.x) < 230 ? addedNear : addedFar) += 1;
    }
  EXPECT_GT(addedNear, 30);
  EXPECT_EQ(addedFar, 0);
  gpuDestroyTarget(target);
  deleteGpuGeometry(*tabMesh);
}

}  // namespace
}  // namespace toolpathhover_gl_test
}  // namespace mirsel
