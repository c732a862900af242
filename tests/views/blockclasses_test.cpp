// The block classes' bookkeeping on the recording GPU (whose read-backs are ready at once and hold
// zeros): classifying once, blocks changed while a read-back is out, the late and gap rules, a change
// of parameters, and a GPU that cannot draw into the class textures.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "gpu/gpu_recording.h"
#include "simulation/heightsurface.h"
#include "views/blockclasses.h"
#include "views/renderer3d.h"
#include "views/terrain.h"

namespace mirsel {
namespace blockclasses_test {
namespace {

constexpr int64_t kMs = 1000000;

class BlockClasses : public ::testing::Test {
 protected:
  RecordingGpu gpu;
  RecordingGpuScope scope{gpu};
  Renderer3DRef r = newRenderer3D();
  HeightSurfaceRef s = newHeightSurface(64, 64, 0, 0, 1);  // 8 x 8 blocks
  SurfaceParams params() { return surfaceParams(*s, nullptr, false, 0, 1, true, 0, false, 0, nullptr); }
  int calls(const std::string& name) {
    return int(std::count_if(gpu.calls.begin(), gpu.calls.end(),
                             [&](const std::string& c) { return c.rfind(name + "(", 0) == 0; }));
  }
  bool pending(int bx, int by) { return s->blockClass[size_t(by) * s->blocksX + bx][3] == kBlockPending; }
};

TEST_F(BlockClasses, ASurfaceThatNeverChangesIsClassifiedOnce) {
  gpu.clear();
  ASSERT_TRUE(updateBlockClasses(*r, *s, params(), 0));
  EXPECT_EQ(calls("gpuDraw"), 2);  // the normal pass and the class pass, one rectangle each
  EXPECT_EQ(calls("gpuStartReadback"), 1);
  EXPECT_EQ(s->pendingBlocks, 64);
  collectBlockClasses(*s, false, false);
  EXPECT_EQ(s->pendingBlocks, 0);
  EXPECT_TRUE(s->readbacks.empty());
  for (int by = 0; by < 8; ++by)
    for (int bx = 0; bx < 8; ++bx) EXPECT_FALSE(pending(bx, by));
  gpu.clear();
  for (int frame = 1; frame < 4; ++frame) {
    EXPECT_TRUE(updateBlockClasses(*r, *s, params(), frame * 16 * kMs));
    collectBlockClasses(*s, false, false);
  }
  EXPECT_TRUE(gpu.calls.empty()) << gpu.calls[0];
}

TEST_F(BlockClasses, AChangeBeforeTheReadBackKeepsOnlyItsBlocksPending) {
  updateBlockClasses(*r, *s, params(), 0);
  markSurfaceDirty(*s, 9, 9, 9, 9);
  markSurfaceDirty(*s, 40, 8, 40, 8);  // a cell on two block borders: four blocks
  collectBlockClasses(*s, false, false);
  EXPECT_EQ(s->pendingBlocks, 5);
  for (auto [bx, by] : {std::pair{1, 1}, {4, 0}, {5, 0}, {4, 1}, {5, 1}}) EXPECT_TRUE(pending(bx, by));
  for (auto [bx, by] : {std::pair{0, 0}, {3, 1}, {6, 1}, {5, 2}}) EXPECT_FALSE(pending(bx, by));
  // The next pass reads only those cells back, and brings them home.
  gpu.clear();
  updateBlockClasses(*r, *s, params(), 16 * kMs);
  auto start = std::find_if(gpu.calls.begin(), gpu.calls.end(),
                            [](const std::string& c) { return c.rfind("gpuStartReadback(", 0) == 0; });
  ASSERT_NE(start, gpu.calls.end());
  EXPECT_NE(start->find(", 1, 0, 5, 2)"), std::string::npos) << *start;
  collectBlockClasses(*s, false, false);
  EXPECT_EQ(s->pendingBlocks, 0);
}

TEST_F(BlockClasses, LateReadBacksAreAppliedAFrameLater) {
  for (bool late : {false, true}) {
    SCOPED_TRACE(late ? "late" : "at once");
    s = newHeightSurface(64, 64, 0, 0, 1);
    updateBlockClasses(*r, *s, params(), 0);
    collectBlockClasses(*s, false, late);
    EXPECT_EQ(s->pendingBlocks, late ? 64 : 0);
    collectBlockClasses(*s, false, late);
    EXPECT_EQ(s->pendingBlocks, 0);
    // Waiting polls at once whatever late says.
    markSurfaceAllDirty(*s);
    updateBlockClasses(*r, *s, params(), 16 * kMs);
    collectBlockClasses(*s, true, late);
    EXPECT_EQ(s->pendingBlocks, 0);
  }
}

TEST_F(BlockClasses, GapSpacesReadBacksUnlessManyBlocksWait) {
  r->hfTuning.gap = 100;
  r->hfTuning.blocks = 10;
  struct Step {
    int64_t ms;
    int32_t x0, y0, x1, y1;  // cells changed before the frame
    bool starts;
  };
  const Step steps[] = {
      {0, 0, 0, -1, -1, true},        // the first read-back of a new surface
      {20, 20, 20, 20, 20, false},    // one block, 20 ms later: waits for the gap
      {60, 30, 30, 30, 30, false},
      {100, -1, -1, -2, -2, true},    // the gap is over
      {110, 0, 0, 63, 63, true},      // 64 newly pending blocks: at once
      {120, 1, 1, 1, 1, false},
  };
  for (const Step& st : steps) {
    SCOPED_TRACE(st.ms);
    if (st.x1 >= st.x0) markSurfaceDirty(*s, st.x0, st.y0, st.x1, st.y1);
    gpu.clear();
    updateBlockClasses(*r, *s, params(), st.ms * kMs);
    EXPECT_EQ(calls("gpuStartReadback"), st.starts ? 1 : 0);
    collectBlockClasses(*s, false, false);
  }
  // The block changed at 120 ms goes 100 ms after the last start, at 110 ms.
  EXPECT_FALSE(readbackDue(*s, r->hfTuning, 209 * kMs));
  EXPECT_TRUE(readbackDue(*s, r->hfTuning, 210 * kMs));
}

TEST_F(BlockClasses, AtMostThreeReadBacksAreOutstanding) {
  for (int frame = 0; frame < 6; ++frame) {
    markSurfaceDirty(*s, frame * 9, 0, frame * 9, 0);
    updateBlockClasses(*r, *s, params(), frame * 16 * kMs);
  }
  EXPECT_EQ(s->readbacks.size(), 3u);
  EXPECT_FALSE(rectIsEmpty(s->pendingRect));  // classified, waiting for a free read-back
}

TEST_F(BlockClasses, OtherParamsDropTheReadBacksAndMarkEveryBlock) {
  updateBlockClasses(*r, *s, params(), 0);
  collectBlockClasses(*s, false, false);
  markSurfaceDirty(*s, 3, 3, 3, 3);
  updateBlockClasses(*r, *s, params(), 16 * kMs);
  ASSERT_EQ(s->readbacks.size(), 1u);
  gpu.clear();
  SurfaceParams other = surfaceParams(*s, s->colorTex, false, 0, 1, true, 0, false, 0, nullptr);
  EXPECT_TRUE(updateBlockClasses(*r, *s, other, 32 * kMs));
  EXPECT_EQ(calls("gpuDestroyReadback"), 1);
  EXPECT_EQ(s->readbacks.size(), 1u);  // the new pass's own
  EXPECT_EQ(s->pendingBlocks, 64);
  EXPECT_TRUE(sameSurfaceParams(s->classParams, other));
}

TEST_F(BlockClasses, AnIncompleteClassTargetTurnsFragOffForGood) {
  gpu.incompleteTextureTargets = true;
  EXPECT_FALSE(updateBlockClasses(*r, *s, params(), 0));
  EXPECT_FALSE(r->hfTuning.frag);
  gpu.incompleteTextureTargets = false;
  HeightSurfaceRef other = newHeightSurface(64, 64, 0, 0, 1);
  gpu.clear();
  EXPECT_FALSE(updateBlockClasses(*r, *other, params(), 0));
  EXPECT_TRUE(gpu.calls.empty());
  // The level selection then draws by distance alone, shaded per vertex.
  ZRange z = surfaceZRange(*other, false, 0, 1, false, 0);
  selectTerrainLevels(*r, *other, z.zmin, z.zmax, true, 0, params(), true);
  EXPECT_FALSE(other->fragShaded);
  EXPECT_EQ(other->counts.blocksSimplified, 0);
}

TEST_F(BlockClasses, UndrawableSurfacesAndFragOffDoNothing) {
  HeightSurfaceRef thin = newHeightSurface(1, 30, 0, 0, 1);
  gpu.clear();
  EXPECT_FALSE(updateBlockClasses(*r, *thin, params(), 0));
  r->hfTuning.frag = false;
  EXPECT_FALSE(updateBlockClasses(*r, *s, params(), 0));
  EXPECT_TRUE(gpu.calls.empty());
}

}  // namespace
}  // namespace blockclasses_test
}  // namespace mirsel
