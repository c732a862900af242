// The simulated block's display choices on the recording GPU: side colours, which colour texture
// the top shows, the other side's textures made once per change of the other side, and the
// view-depth copy's target following the viewport.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "gpu/gpu_recording.h"
#include "simulation/stocksim.h"
#include "tools/material.h"
#include "views/simdisplay.h"

namespace mirsel {
namespace simdisplay_test {
namespace {

int countPrefix(const std::vector<std::string>& calls, const std::string& prefix) {
  return int(std::count_if(calls.begin(), calls.end(), [&](const std::string& c) { return c.rfind(prefix, 0) == 0; }));
}

class SimDisplay : public ::testing::Test {
 protected:
  void SetUp() override {
    sim = newStockSim(0, 0, 40, 20, -12, 0, 40);
    resetStock(*sim);
  }
  void TearDown() override { releaseSimGpu(*sim); }
  void turnOver(float under) {
    size_t cells = size_t(sim->cols) * sim->rows;
    setOtherSide(*sim, std::make_shared<std::vector<float>>(cells, under),
                 std::make_shared<std::vector<uint8_t>>(cells * 4, 200));
  }
  RecordingGpu gpu;
  RecordingGpuScope scope{gpu};
  StockSimRef sim;
};

TEST_F(SimDisplay, SideAndTopColoursFollowColourByMove) {
  struct Case {
    bool colourByMove, writeColours;
    MaterialSkin skin;
    bool cutColoursOnTop;
  };
  for (const Case& c : {Case{true, false, MaterialSkin::oak, true}, Case{true, true, MaterialSkin::pine, true},
                        Case{false, false, MaterialSkin::maple, true}, Case{false, true, MaterialSkin::oak, false}}) {
    SCOPED_TRACE(std::to_string(c.colourByMove) + std::to_string(c.writeColours) + materialSkinName(c.skin));
    sim->colourByMove = c.colourByMove;
    sim->writeColours = c.writeColours;
    setSimMaterial(*sim, c.skin);
    auto base = skinBaseColor(c.skin);
    SideColor material{uint8_t(base[0] * 255.0), uint8_t(base[1] * 255.0), uint8_t(base[2] * 255.0), 255};
    EXPECT_EQ(stockSideColour(*sim), c.colourByMove ? (SideColor{0, 0, 0, 0}) : material);
    GpuTexture top = stockColourTexture(*sim);
    if (c.cutColoursOnTop)
      EXPECT_EQ(top, sim->colourTex);
    else
      EXPECT_EQ(top, stockPatternTexture(*sim));
  }
}

TEST_F(SimDisplay, OtherSideTexturesAreMadeOncePerRevision) {
  // Single-sided: none, and nothing made.
  gpu.clear();
  OtherSideTextures none = otherSideTextures(*sim);
  EXPECT_FALSE(none.heights || none.colours);
  EXPECT_TRUE(gpu.calls.empty());
  EXPECT_TRUE(simBottomHidden(*sim, -11.9));
  EXPECT_FALSE(simBottomHidden(*sim, -12.5));

  turnOver(-8);
  EXPECT_FALSE(simBottomHidden(*sim, 100));
  OtherSideTextures first = otherSideTextures(*sim);
  ASSERT_TRUE(first.heights && first.colours);
  EXPECT_EQ(first.heights->format, TextureFormat::r32F);
  EXPECT_EQ(first.colours->format, TextureFormat::rgba8);
  EXPECT_EQ(first.heights->width, sim->cols);
  EXPECT_EQ(first.heights->height, sim->rows);
  EXPECT_EQ(countPrefix(gpu.calls, "gpuNewTexture("), 2);
  gpu.clear();
  for (int frame = 0; frame < 4; ++frame) {
    OtherSideTextures again = otherSideTextures(*sim);
    EXPECT_EQ(again.heights, first.heights);
    EXPECT_EQ(again.colours, first.colours);
  }
  EXPECT_TRUE(gpu.calls.empty());
  // A change of the other side (an offcut taken out, a rewind) remakes both, the old ones destroyed.
  turnOver(-7);
  OtherSideTextures second = otherSideTextures(*sim);
  EXPECT_NE(second.heights, first.heights);
  EXPECT_EQ(countPrefix(gpu.calls, "gpuNewTexture("), 2);
  EXPECT_EQ(countPrefix(gpu.calls, "gpuDestroyTexture("), 2);
  // An other side without colours gives heights alone.
  setOtherSide(*sim, sim->otherHeights, nullptr);
  OtherSideTextures bare = otherSideTextures(*sim);
  EXPECT_TRUE(bare.heights);
  EXPECT_FALSE(bare.colours);
  // Arrays shorter than the grid give no texture instead of a read past their end.
  setOtherSide(*sim, std::make_shared<std::vector<float>>(5, -3.0f), std::make_shared<std::vector<uint8_t>>(7, 1));
  OtherSideTextures shortArrays = otherSideTextures(*sim);
  EXPECT_FALSE(shortArrays.heights || shortArrays.colours);
}

TEST_F(SimDisplay, ViewDepthTargetFollowsTheViewport) {
  struct Step {
    int32_t x, y, w, h;
    int32_t targetW, targetH;
    bool remade;
    int destroyed;  // targets destroyed, the old one's
  };
  const Step steps[] = {
      {0, 0, 0, 0, 1, 1, true, 0},  // an empty viewport still gets a target
      {0, 0, 0, 0, 1, 1, false, 0},
      {10, 20, 300, 200, 300, 200, true, 1},
      {0, 0, 300, 200, 300, 200, false, 0},  // moved, same size
      {0, 0, 301, 200, 301, 200, true, 1},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(std::to_string(s.w) + " x " + std::to_string(s.h));
    gpuSetViewport(s.x, s.y, s.w, s.h);
    gpu.clear();
    ViewDepthCopy copy = viewDepthTarget(*sim);
    EXPECT_TRUE(copy.ok);
    EXPECT_EQ(copy.x, s.x);
    EXPECT_EQ(copy.y, s.y);
    EXPECT_EQ(copy.width, s.w);
    EXPECT_EQ(copy.height, s.h);
    ASSERT_TRUE(sim->viewDepthTex && sim->viewDepthTarget);
    EXPECT_EQ(sim->viewDepthTex->format, TextureFormat::depth24Stencil8);
    EXPECT_EQ(sim->viewDepthTarget->width, s.targetW);
    EXPECT_EQ(sim->viewDepthTarget->height, s.targetH);
    EXPECT_FALSE(sim->viewDepthTarget->color);
    EXPECT_EQ(countPrefix(gpu.calls, "gpuNewTextureTarget("), s.remade ? 1 : 0);
    EXPECT_EQ(countPrefix(gpu.calls, "gpuDestroyTarget("), s.destroyed);
    EXPECT_EQ(countPrefix(gpu.calls, "gpuCopyViewportDepth("), 1);
  }
}

}  // namespace
}  // namespace simdisplay_test
}  // namespace mirsel
