// The stock and surface passes on the recording GPU: what each pass sets and the state it leaves.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "gpu/gpu_recording.h"
#include "simulation/heightsurface.h"
#include "views/renderer3d.h"
#include "views/terrain.h"
#include "views/terrainpasses.h"

namespace mirsel {
namespace terrainpasses_test {
namespace {

// Draws the top, underside and sides of a small one-tile surface and checks the recorded GPU
// calls, searched as text, and the state left afterwards. The first drawing of a new surface also
// classifies its blocks and selects levels, which adds calls of its own. Tests that look at one
// pass therefore draw once if needed, clear the record and draw again. Renderer and surface are
// made anew for each test.
class TerrainPasses : public ::testing::Test {
 protected:
  RecordingGpu gpu;
  // Declared ahead of the renderer and surface, so any GPU calls made while creating them already
  // go to the recorder.
  RecordingGpuScope scope{gpu};
  Renderer3DRef r = newRenderer3D();
  HeightSurfaceRef s = newHeightSurface(40, 40, 0, 0, 1);
  void SetUp() override {
    r->camera.viewWidth = r->camera.viewHeight = 400;
    r->camera.target = {20, 20, 0};
    setViewSize(*r, 400, 400);
  }
  // Searches everything recorded since the last clear, so clear before the pass under test.
  bool called(const std::string& text) {
    return std::any_of(gpu.calls.begin(), gpu.calls.end(),
                       [&](const std::string& c) { return c.find(text) != std::string::npos; });
  }
  // The state a pass has to hand on: depth test and writing on, blending and culling off.
  void expectStateLeft() {
    EXPECT_TRUE(gpu.state.depthTest);
    EXPECT_TRUE(gpu.state.depthWrite);
    EXPECT_FALSE(gpu.state.blend);
    EXPECT_FALSE(gpu.cullFace);
  }
};

TEST_F(TerrainPasses, TranslucentUndersideAndSidesWriteNoDepthTheTopStillDoes) {
  TopPass top;
  drawTerrainTop(*r, *s, top);  // the class passes of a new surface run first, in a state of their own
  top.alpha = 0.5;
  gpu.clear();
  drawTerrainTop(*r, *s, top);
  EXPECT_FALSE(called("gpuSetDepthWrite(false)"));
  EXPECT_TRUE(called("gpuSetBlend(true)"));
  expectStateLeft();
  StockPass stock;
  stock.alpha = 0.5;
  for (int pass = 0; pass < 2; ++pass) {
    gpu.clear();
    if (pass == 0) drawTerrainSides(*r, *s, stock);
    else drawTerrainBottom(*r, *s, stock);
    EXPECT_TRUE(called("gpuSetDepthWrite(false)")) << pass;
    expectStateLeft();
  }
}

TEST_F(TerrainPasses, TheUndersideIsOneQuadUnlessItHasHeightsOrShadingIsPerVertex) {
  TopPass top;
  drawTerrainTop(*r, *s, top);
  ASSERT_TRUE(s->fragShaded);
  StockPass stock;
  // The open bracket matters: "gpuDraw(" does not match the instanced call's name.
  auto flat = [&] {
    gpu.clear();
    drawTerrainBottom(*r, *s, stock);
    return called("gpuDraw(") && !called("gpuDrawIndexedInstanced(");
  };
  EXPECT_TRUE(flat());
  // Each condition is switched on alone and undone before the next, so each is shown to be enough
  // by itself.
  r->meshUnderside = true;
  EXPECT_FALSE(flat());
  r->meshUnderside = false;
  stock.floorTex = s->heightTex;
  EXPECT_FALSE(flat());
  stock.floorTex = nullptr;
  s->fragShaded = false;
  EXPECT_FALSE(flat());
}

TEST_F(TerrainPasses, AnUndrawnSurfaceSelectsItsLevelsFirstADrawnOneReusesThem) {
  StockPass stock;
  ASSERT_EQ(s->counts.tilesAll, 0);
  drawTerrainSides(*r, *s, stock);
  // 39 cells a side fit in one tile of 128.
  EXPECT_EQ(s->counts.tilesAll, 1);
  // Side strips: one per border block of each edge.
  for (int e = 0; e < 4; ++e) {
    int strips = 0;
    // Strips are listed by edge and level, so the sum over levels holds whichever levels the view
    // selects. Comparing with blocksX for all edges relies on the surface being square.
    for (int l = 0; l < 4; ++l) strips += s->sideLists[e * 4 + l].count;
    EXPECT_EQ(strips, s->blocksX) << e;
  }
  gpu.clear();
  drawTerrainBottom(*r, *s, stock);
  EXPECT_FALSE(called("gpuSetMeshInstances(") || called("gpuUpdateMeshInstances("));
}

TEST_F(TerrainPasses, HoleRectanglesSideColourAndPlanePass) {
  TopPass top;
  top.hole = {5, 5, 2, 9};  // x0 > x1: none
  gpu.clear();
  drawTerrainTop(*r, *s, top);
  EXPECT_FALSE(called("uHoleOn, 1)"));
  EXPECT_FALSE(called("uWallFlat, 1)"));
  top.hole = {5, 5, 12, 9};
  top.sideColor = {255, 0, 0, 255};
  top.planePass = 2;
  top.planeZ = 0.5;
  gpu.clear();
  drawTerrainTop(*r, *s, top);
  EXPECT_TRUE(called("uHoleOn, 1)"));
  // Either way of printing whole floats is accepted.
  EXPECT_TRUE(called("uHole, 5.0, 5.0, 12.0, 9.0)") || called("uHole, 5, 5, 12, 9)"));
  EXPECT_TRUE(called("uWallFlat, 1)"));
  EXPECT_TRUE(called("uSideColor, 1.0, 0.0, 0.0, 1.0)") || called("uSideColor, 1, 0, 0, 1)"));
  EXPECT_TRUE(called("uPlanePass, 2)"));
}

TEST_F(TerrainPasses, NothingForAnUndrawableSurface) {
  // One sample across leaves no cell to draw.
  HeightSurfaceRef thin = newHeightSurface(1, 40, 0, 0, 1);
  gpu.clear();
  drawTerrainTop(*r, *thin, TopPass{});
  drawTerrainBottom(*r, *thin, StockPass{});
  drawTerrainSides(*r, *thin, StockPass{});
  drawFlatBottom(*r, *thin, StockPass{});
  // The message is evaluated only on failure, when calls[0] exists.
  EXPECT_TRUE(gpu.calls.empty()) << gpu.calls[0];
}

}  // namespace
}  // namespace terrainpasses_test
}  // namespace mirsel
