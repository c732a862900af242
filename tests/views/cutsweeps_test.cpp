// The cut-sweep pass on the recording GPU: its five targets (made on the first call that draws, kept
// at a steady size, remade together on a resize, the wall target only when the march runs), the
// draws it makes for each item, and the state it leaves.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "gpu/gpu_recording.h"
#include "views/camera.h"
#include "views/cutsweeps.h"
#include "views/renderer3d.h"

namespace mirsel {
namespace cutsweeps_test {
namespace {

int countPrefix(const std::vector<std::string>& calls, const std::string& prefix) {
  return int(std::count_if(calls.begin(), calls.end(), [&](const std::string& c) { return c.rfind(prefix, 0) == 0; }));
}

class CutSweepsRecorded : public ::testing::Test {
 protected:
  void SetUp() override {
    renderer = newRenderer3D();
    setViewSize(*renderer, 320, 200);
    std::vector<float> vertices(40, 0.0f);
    std::vector<uint32_t> indices(36 + 12, 0);
    CutSweepItem item;
    item.geometry = newSweepGeometry(vertices.data(), int64_t(vertices.size() * 4), indices.data(),
                                     int64_t(indices.size()), 36, 12);
    item.count = 30;
    items = {item, item};
    stock.colors = gpuNewTexture(16, 8, TextureFormat::rgba8, nullptr, false, true);
    stock.heights = gpuNewTexture(16, 8, TextureFormat::r32F, nullptr, false, true);
    sceneDepth = gpuNewTexture(320, 200, TextureFormat::depth24Stencil8, nullptr, false, true);
    gpuSetViewport(0, 0, 320, 200);
    gpu.clear();
  }
  RecordingGpu gpu;
  RecordingGpuScope scope{gpu};
  Renderer3DRef renderer;
  std::vector<CutSweepItem> items;
  CutSweepStock stock;
  GpuTexture sceneDepth;
};

TEST_F(CutSweepsRecorded, CountZeroDrawsNothingAndMakesNoTarget) {
  drawCutSweeps(*renderer, items, 0, sceneDepth, stock, 1);
  EXPECT_TRUE(gpu.calls.empty());
  EXPECT_FALSE(renderer->countTarget || renderer->exitTargets[0] || renderer->wallTarget);
  // Items without geometry draw nothing either, though the targets are made.
  std::vector<CutSweepItem> empty(2);
  drawCutSweeps(*renderer, empty, 2, sceneDepth, stock, 1);
  EXPECT_EQ(countPrefix(gpu.calls, "gpuDrawIndexed("), 0);
}

TEST_F(CutSweepsRecorded, TargetsFollowTheViewSize) {
  struct Step {
    int32_t w, h;
    bool heights, wallPass;
    int made, destroyed;
    bool wallTarget;
  };
  const Step steps[] = {
      {320, 200, true, true, 5, 0, true},    // first pass: count, three exits, wall
      {320, 200, true, true, 0, 0, true},    // steady
      {321, 200, true, true, 5, 5, true},    // resize: all five again
      {321, 200, false, true, 0, 0, true},   // no heights: the wall target is kept, not used
      {100, 50, false, true, 4, 5, false},   // resize without the march: no wall target
      {100, 50, true, false, 0, 0, false},   // the march switched off
      {100, 50, true, true, 1, 0, true},     // made on the next pass that needs it
      {0, 0, true, true, 5, 5, true},        // an empty viewport still gets 1 x 1 targets
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(std::to_string(s.w) + " x " + std::to_string(s.h));
    gpuSetViewport(0, 0, s.w, s.h);
    renderer->wallPass = s.wallPass;
    CutSweepStock st = stock;
    if (!s.heights) st.heights = nullptr;
    gpu.clear();
    drawCutSweeps(*renderer, items, 2, sceneDepth, st, 1);
    EXPECT_EQ(countPrefix(gpu.calls, "gpuNewTarget("), s.made);
    EXPECT_EQ(countPrefix(gpu.calls, "gpuDestroyTarget("), s.destroyed);
    EXPECT_EQ(bool(renderer->wallTarget), s.wallTarget);
    ASSERT_TRUE(renderer->countTarget);
    EXPECT_EQ(renderer->countTarget->width, std::max(s.w, 1));
    EXPECT_EQ(renderer->exitTargets[2]->height, std::max(s.h, 1));
    // Three layers of two draws of each item, a march per layer when it runs, one composite.
    const bool march = s.heights && s.wallPass;
    EXPECT_EQ(countPrefix(gpu.calls, "gpuDrawIndexed("), 3 * 2 * 2);
    EXPECT_EQ(countPrefix(gpu.calls, "gpuDraw("), (march ? 3 : 0) + 1);
  }
}

TEST_F(CutSweepsRecorded, ItemsDrawTheirCutStepsAndTheCutterWhenAsked) {
  struct Case {
    int32_t count;
    bool showCutter;
    std::vector<std::string> draws;  // one layer's count draws
  };
  const Case cases[] = {
      {30, false, {"gpuDrawIndexed(#*, 1, 0, 30)"}},
      {1000, false, {"gpuDrawIndexed(#*, 1, 0, 48)"}},  // no more than the sweep holds
      {0, true, {"gpuDrawIndexed(#*, 1, 36, 12)"}},
      {30, true, {"gpuDrawIndexed(#*, 1, 0, 30)", "gpuDrawIndexed(#*, 1, 36, 12)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    std::vector<CutSweepItem> one = {items[0]};
    one[0].count = c.count;
    one[0].showCutter = c.showCutter;
    gpu.clear();
    drawCutSweeps(*renderer, one, 1, sceneDepth, stock, 1);
    std::vector<std::string> draws;
    for (std::string call : gpu.calls)
      if (call.rfind("gpuDrawIndexed(", 0) == 0) {
        call.replace(call.find('#') + 1, call.find(',') - call.find('#') - 1, "*");
        draws.push_back(call);
      }
    ASSERT_EQ(draws.size(), c.draws.size() * 6);
    for (size_t i = 0; i < draws.size(); ++i) EXPECT_EQ(draws[i], c.draws[i % c.draws.size()]);
  }
}

// The composite writes depth only for an opaque stock, and the pass leaves the state it promises.
TEST_F(CutSweepsRecorded, TranslucentCompositeWritesNoDepth) {
  for (double alpha : {1.0, 0.5}) {
    SCOPED_TRACE(alpha);
    gpu.clear();
    drawCutSweeps(*renderer, items, 2, sceneDepth, stock, alpha);
    auto composite = std::find_if(gpu.calls.rbegin(), gpu.calls.rend(),
                                  [](const std::string& c) { return c.rfind("gpuDraw(", 0) == 0; });
    ASSERT_NE(composite, gpu.calls.rend());
    // The depth-write switch last set before the composite's draw.
    auto write = std::find_if(composite, gpu.calls.rend(), [](const std::string& c) {
      return c.rfind("gpuSetDepthWrite(", 0) == 0;
    });
    ASSERT_NE(write, gpu.calls.rend());
    EXPECT_EQ(*write, alpha >= 1 ? "gpuSetDepthWrite(true)" : "gpuSetDepthWrite(false)");
    EXPECT_FALSE(gpu.state.blend);
    EXPECT_TRUE(gpu.state.depthTest);
    EXPECT_TRUE(gpu.state.depthWrite);
    EXPECT_FALSE(gpu.cullFace);
    EXPECT_EQ(gpu.targetDepth, 0);
  }
}

}  // namespace
}  // namespace cutsweeps_test
}  // namespace mirsel
