// The height surface's tables on the recording GPU: tile, block and upload-tile counts, marking
// changed cells, the strip lists, the class of a draw's parameters, and the uploads' raw ranges and
// rectangles.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/errors.h"
#include "gpu/gpu_recording.h"
#include "simulation/heightsurface.h"
#include "simulation/surfaceuploads.h"

namespace mirsel {
namespace {

// Runs the surface code against a GPU that writes its calls down as text, so uploads and releases
// can be checked by comparing strings.
class SurfaceTest : public ::testing::Test {
 protected:
  RecordingGpu gpu;
  RecordingGpuScope scope{gpu};

  // Every block classified and nothing changed, as after a frame whose read-back came home.
  static void settle(HeightSurface& s) {
    // The fourth component carries the pending mark. Generation and stamps are left alone, so a
    // test reads the generation after settling and compares against it.
    for (auto& c : s.blockClass) c = {0, 0, 0, 0};
    s.pendingBlocks = s.newlyPending = 0;
    s.dirty = false;
    for (SurfaceRect& r : s.uploadRects) r = SurfaceRect{};
  }
  static std::set<std::pair<int, int>> pendingBlocks(const HeightSurface& s) {
    std::set<std::pair<int, int>> out;
    for (int by = 0; by < s.blocksY; ++by)
      for (int bx = 0; bx < s.blocksX; ++bx)
        if (s.blockClass[size_t(by) * s.blocksX + bx][3] == kBlockPending) out.insert({bx, by});
    return out;
  }
  int callsNamed(const std::string& name) {
    return int(std::count_if(gpu.calls.begin(), gpu.calls.end(),
                             [&](const std::string& c) { return c.rfind(name + "(", 0) == 0; }));
  }
};

// Tiles and blocks divide the intervals between cells, 128 and 8 to each, while upload tiles
// divide the cells themselves, 128 to each; all round up. For 257 columns, 256 intervals give 2
// tiles and 32 blocks, and 257 cells give 3 upload tiles.
TEST_F(SurfaceTest, CountsTilesBlocksAndUploadTiles) {
  struct Case {
    int32_t cols, rows;
    int32_t tilesX, tilesY, blocksX, blocksY, uploadX, uploadY;
  };
  const Case cases[] = {
      {129, 129, 1, 1, 16, 16, 2, 2},  // 128 intervals: one tile, 16 blocks, but 129 cells
      {130, 130, 2, 2, 17, 17, 2, 2},
      {2, 9, 1, 1, 1, 1, 1, 1},
      {10, 11, 1, 1, 2, 2, 1, 1},  // 9 intervals: two blocks
      {9, 9, 1, 1, 1, 1, 1, 1},
      {257, 128, 2, 1, 32, 16, 3, 1},
      {513, 513, 4, 4, 64, 64, 5, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.cols) + " x " + std::to_string(c.rows));
    HeightSurfaceRef s = newHeightSurface(c.cols, c.rows, 0, 0, 1);
    EXPECT_EQ(s->tilesX, c.tilesX);
    EXPECT_EQ(s->tilesY, c.tilesY);
    EXPECT_EQ(s->blocksX, c.blocksX);
    EXPECT_EQ(s->blocksY, c.blocksY);
    EXPECT_EQ(s->uploadTilesX, c.uploadX);
    EXPECT_EQ(s->uploadTilesY, c.uploadY);
    EXPECT_EQ(s->uploadRects.size(), size_t(c.uploadX * c.uploadY));
    EXPECT_EQ(s->tileLevel.size(), size_t(c.tilesX * c.tilesY));
    // A new surface starts with every block pending and every upload tile changed.
    EXPECT_EQ(s->pendingBlocks, c.blocksX * c.blocksY);
    EXPECT_EQ(pendingBlocks(*s).size(), size_t(c.blocksX * c.blocksY));
    EXPECT_TRUE(s->dirty);
    for (const SurfaceRect& r : s->uploadRects) EXPECT_FALSE(rectIsEmpty(r));
    EXPECT_TRUE(surfaceDrawable(*s));
    EXPECT_EQ(s->rawMin, 0);
    EXPECT_EQ(s->rawMax, 1);
    releaseSurfaceGpu(*s);
  }
}

// Bounds are inclusive cell indices, and neighbours repeat the line they share. With 300 columns
// the third tile would reach 384 but stops at cell 299; with 130 rows the second holds just rows
// 128 and 129.
TEST_F(SurfaceTest, TileCellRectsShareTheirBorderLine) {
  HeightSurfaceRef s = newHeightSurface(300, 130, 0, 0, 1);
  ASSERT_EQ(s->tilesX, 3);
  SurfaceRect a = tileCellRect(*s, 0, 0), b = tileCellRect(*s, 1, 0), c = tileCellRect(*s, 2, 1);
  EXPECT_EQ((std::vector<int>{a.minX, a.minY, a.maxX, a.maxY}), (std::vector<int>{0, 0, 128, 128}));
  EXPECT_EQ((std::vector<int>{b.minX, b.maxX}), (std::vector<int>{128, 256}));
  EXPECT_EQ((std::vector<int>{c.minX, c.minY, c.maxX, c.maxY}), (std::vector<int>{256, 128, 299, 129}));
}

// Block k spans cells 8k to 8k + 8, both ends included, so cell 8 closes block 0 and opens block
// 1. Columns 3 to 17 touch blocks 0 to 2, and row 20 lies inside block 2. Cell 128 is the last of
// 129 and has no block 16 to open, so only block 15 is marked.
TEST_F(SurfaceTest, MarkingChangedCells) {
  struct Case {
    const char* name;
    int32_t x0, y0, x1, y1;
    std::set<std::pair<int, int>> blocks;
    bool generationMoves;
  };
  const Case cases[] = {
      {"a cell on two block borders marks four blocks", 8, 8, 8, 8, {{0, 0}, {1, 0}, {0, 1}, {1, 1}}, true},
      {"a cell inside a block marks one", 9, 9, 9, 9, {{1, 1}}, true},
      {"a rectangle across three blocks", 3, 20, 17, 20, {{0, 2}, {1, 2}, {2, 2}}, true},
      {"the last cells fold onto the last block", 128, 128, 128, 128, {{15, 15}}, true},
      {"outside the grid clamps to nothing", 200, 0, 300, 5, {}, false},
      {"reversed corners are empty", 5, 5, 4, 9, {}, false},
      {"below zero clamps to the first cell", -50, -50, 0, 0, {{0, 0}}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HeightSurfaceRef s = newHeightSurface(129, 129, 0, 0, 1);
    settle(*s);
    int32_t generation = s->generation;
    markSurfaceDirty(*s, c.x0, c.y0, c.x1, c.y1);
    EXPECT_EQ(pendingBlocks(*s), c.blocks);
    EXPECT_EQ(s->pendingBlocks, int(c.blocks.size()));
    EXPECT_EQ(s->newlyPending, int(c.blocks.size()));
    // One call advances the generation once however many blocks it marks, and a call that reaches
    // no cell leaves both generation and dirty flag alone.
    EXPECT_EQ(s->generation, generation + (c.generationMoves ? 1 : 0));
    EXPECT_EQ(s->dirty, c.generationMoves);
    for (auto [bx, by] : c.blocks) EXPECT_EQ(s->blockStamp[size_t(by) * s->blocksX + bx], s->generation);
  }
}

// Both rectangles lie in block (1, 1), cells 8 to 16. The counters count blocks, not marks, so
// they stay at 1 while the stamp moves on.
TEST_F(SurfaceTest, ReMarkingAPendingBlockOnlyRestampsIt) {
  HeightSurfaceRef s = newHeightSurface(129, 129, 0, 0, 1);
  settle(*s);
  markSurfaceDirty(*s, 9, 9, 9, 9);
  int32_t first = s->generation;
  markSurfaceDirty(*s, 10, 10, 12, 12);
  EXPECT_EQ(s->pendingBlocks, 1);
  EXPECT_EQ(s->newlyPending, 1);
  EXPECT_EQ(s->generation, first + 1);
  EXPECT_EQ(s->blockStamp[size_t(1) * s->blocksX + 1], first + 1);
}

// Columns 100 to 140 and rows 120 to 130 cross the upload borders at 128 both ways, so the
// rectangle is cut into four parts that share no cell. The second mark lies wholly in tile (0, 0)
// and only moves its left edge from 100 to 90.
TEST_F(SurfaceTest, ChangesGrowTheUploadTilesTheyTouch) {
  HeightSurfaceRef s = newHeightSurface(300, 300, 0, 0, 1);
  settle(*s);
  markSurfaceDirty(*s, 100, 120, 140, 130);
  markSurfaceDirty(*s, 90, 125, 95, 126);
  auto rect = [&](int tx, int ty) {
    const SurfaceRect& r = s->uploadRects[size_t(ty) * s->uploadTilesX + tx];
    return std::vector<int>{r.minX, r.minY, r.maxX, r.maxY};
  };
  EXPECT_EQ(rect(0, 0), (std::vector<int>{90, 120, 127, 127}));
  EXPECT_EQ(rect(1, 0), (std::vector<int>{128, 120, 140, 127}));
  EXPECT_EQ(rect(0, 1), (std::vector<int>{100, 128, 127, 130}));
  EXPECT_EQ(rect(1, 1), (std::vector<int>{128, 128, 140, 130}));
  EXPECT_TRUE(rectIsEmpty(s->uploadRects[2]));
  EXPECT_TRUE(rectIsEmpty(s->uploadRects[size_t(2) * s->uploadTilesX]));
}

// Each row of quads lists pairs, the vertex one row further on before the one in the current row,
// and ends with -1. With n vertices a side, a row takes 2n + 1 entries and there are n - 1 rows:
// for n = 3 that is 2 * 7 = 14.
TEST(StripIndices, ListsRowsOfPairsWithARestartMarker) {
  EXPECT_EQ(stripIndices(2), (std::vector<int32_t>{2, 0, 3, 1, -1}));
  EXPECT_EQ(stripIndices(3), (std::vector<int32_t>{3, 0, 4, 1, 5, 2, -1, 6, 3, 7, 4, 8, 5, -1}));
  for (int n : {2, 3, 5, 9}) {
    std::vector<int32_t> list = stripIndices(n);
    EXPECT_EQ(list.size(), size_t((n - 1) * (2 * n + 1)));
    EXPECT_EQ(*std::max_element(list.begin(), list.end()), n * n - 1);
  }
}

TEST_F(SurfaceTest, MakesOneStripBufferPerStepOnlyForDrawableGrids) {
  HeightSurfaceRef s = newHeightSurface(20, 20, 0, 0, 1);
  std::vector<int> ns;
  for (const StripIndexBuffer& b : s->stripIndexBuffers) {
    ns.push_back(b.n);
    EXPECT_EQ(b.buffer->count, (b.n - 1) * (2 * b.n + 1));
  }
  // A block has 8 intervals, so steps of 1, 2, 4 and 8 leave 8 / step + 1 vertices a side: 9, 5, 3
  // and 2.
  EXPECT_EQ(ns, (std::vector<int>{9, 5, 3, 2}));
  for (auto [cols, rows] : {std::pair{1, 50}, std::pair{50, 1}, std::pair{0, 0}}) {
    HeightSurfaceRef thin = newHeightSurface(cols, rows, 0, 0, 1);
    EXPECT_FALSE(surfaceDrawable(*thin));
  }
  releaseSurfaceGpu(*s);
  EXPECT_FALSE(surfaceDrawable(*s));
  EXPECT_EQ(callsNamed("gpuDestroyBuffer"), 4);
  EXPECT_EQ(callsNamed("gpuDestroyMesh"), 2);
}

TEST_F(SurfaceTest, RefusesGridsWhoseCountsPassThirtyTwoBits) {
  // 23171^2 x 4 bytes is just under 2^31; one more column passes it.
  EXPECT_THROW(newHeightSurface(23171, 23172, 0, 0, 1), OverflowError);
  EXPECT_THROW(newHeightSurface(2147483647, 2147483647, 0, 0, 1), OverflowError);
  EXPECT_THROW(newHeightSurface(-1, 10, 0, 0, 1), OverflowError);
  // The refusal has to come before the first texture is made, or a throw would leave it behind.
  EXPECT_EQ(callsNamed("gpuNewTexture"), 0);
}

TEST_F(SurfaceTest, ParamsOfADrawAndTheirClass) {
  HeightSurfaceRef s = newHeightSurface(20, 20, 0, 0, 1);
  SurfaceParams holes = surfaceParams(*s, nullptr, false, 0, 1, true, 0, false, 0, nullptr);
  EXPECT_EQ(holes.classLo, -1e30f);
  EXPECT_EQ(holes.classHi, 0.001f);
  EXPECT_TRUE(holes.classFlat);
  EXPECT_TRUE(gpuSameTexture(holes.heightTex, s->heightTex));
  EXPECT_FALSE(holes.floorTex);

  // Depth mode: raw depths between the stock's bottom (10) and top (30).
  SurfaceParams depth = surfaceParams(*s, nullptr, true, 10, 30, true, 10, false, 0, s->colorTex);
  // Raw 0 to 1 spans depths 10 to 30, so level 10 is raw 0 and the tolerance shrinks to 0.001 /
  // 20.
  EXPECT_FLOAT_EQ(depth.classHi, 0.001f / 20);
  EXPECT_TRUE(gpuSameTexture(depth.floorTex, s->colorTex));

  s->zScale = 2;
  s->zOffset = 5;
  SurfaceParams plane = surfaceParams(*s, nullptr, false, 0, 1, false, 0, true, 5, s->colorTex);
  // At scale 2 and offset 5, height 5 is raw (5 - 5) / 2 = 0 and the tolerance 0.001 / 2 = 0.0005,
  // applied on both sides here.
  EXPECT_FLOAT_EQ(plane.classLo, -0.0005f);
  EXPECT_FLOAT_EQ(plane.classHi, 0.0005f);
  EXPECT_FALSE(plane.classFlat);
  EXPECT_FALSE(plane.floorTex);  // an underside only with cut-through

  s->zScale = 0;
  SurfaceParams flat = surfaceParams(*s, nullptr, false, 0, 1, true, 0, false, 0, nullptr);
  // A scale of 0 cannot be inverted, so the limits are crossed and no raw height falls between
  // them.
  EXPECT_GT(flat.classLo, flat.classHi);

  s->zScale = 1;
  s->zOffset = 0;
  EXPECT_TRUE(sameSurfaceParams(holes, surfaceParams(*s, nullptr, false, 0, 1, true, 0, false, 0, nullptr)));
  EXPECT_FALSE(sameSurfaceParams(holes, surfaceParams(*s, s->colorTex, false, 0, 1, true, 0, false, 0, nullptr)));
  EXPECT_FALSE(sameSurfaceParams(holes, surfaceParams(*s, nullptr, false, 0, 1, true, 0.5, false, 0, nullptr)));
}

// Heights are raw * scale + offset: raw -1 gives 12 and raw 3 gives 4, so the negative scale swaps
// the ends and they must be put back in order. Depth mode takes near and far instead, ordered the
// same way. Widening takes in the extra z, but a NaN there is passed over.
TEST_F(SurfaceTest, ZRangeOfRawHeightsOrDepths) {
  HeightSurfaceRef s = newHeightSurface(20, 20, 0, 0, 1);
  s->rawMin = -1;
  s->rawMax = 3;
  s->zScale = -2;
  s->zOffset = 10;
  struct Case {
    bool depthMode;
    double near, far;
    bool widen;
    double z, zmin, zmax;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Case cases[] = {
      {false, 0, 1, false, 0, 4, 12},
      {false, 0, 1, true, 0, 0, 12},
      {false, 0, 1, true, nan, 4, 12},
      {true, 30, 10, false, 0, 10, 30},
      {true, 10, 30, true, 50, 10, 50},
  };
  for (const Case& c : cases) {
    ZRange r = surfaceZRange(*s, c.depthMode, c.near, c.far, c.widen, c.z);
    EXPECT_EQ(r.zmin, c.zmin);
    EXPECT_EQ(r.zmax, c.zmax);
  }
}

// Comparisons with NaN are false, so a NaN after the first value moves neither end: 1, NaN, 0
// still gives 0 to 1.
TEST(RawRange, FirstValueSetsBothThenEachMovesOneEnd) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    std::vector<float> values;
    double min, max;
  };
  const Case cases[] = {
      {{3, 1, 2}, 1, 3},
      {{2, 5, -1, 4}, -1, 5},
      {{1, nan, 0}, 0, 1},
      {{7}, 7, 7},
  };
  for (const Case& c : cases) {
    RawRange r = rawRangeOf(c.values.data(), int64_t(c.values.size()));
    EXPECT_EQ(r.min, c.min);
    EXPECT_EQ(r.max, c.max);
  }
  // A leading NaN sets both ends, and then no comparison can move them.
  RawRange first = rawRangeOf(std::vector<float>{nan, 1}.data(), 2);
  EXPECT_TRUE(std::isnan(first.min) && std::isnan(first.max));
  RawRange kept{0, 4};
  widenRawRange(kept, std::vector<float>{1, 2}.data(), 2);
  EXPECT_EQ(kept.min, 0);
  EXPECT_EQ(kept.max, 4);  // a region never narrows the range
}

TEST_F(SurfaceTest, WholeAndRegionUploadsKeepTheRangeAndMarkTheirCells) {
  HeightSurfaceRef s = newHeightSurface(16, 12, 0, 0, 1);
  // The height texture's handle as the recording names it.
  std::string heightId;
  for (const std::string& c : gpu.calls)
    if (c.rfind("gpuNewTexture(", 0) == 0 && c.find(formatName(TextureFormat::r32F)) != std::string::npos)
      heightId = c.substr(14, c.find(',') - 14);
  ASSERT_FALSE(heightId.empty());
  std::vector<float> heights(16 * 12, 1.0f);
  heights[5 + 4 * 16] = 9;  // the peak
  heights[0] = -2;
  settle(*s);
  gpu.clear();
  setSurfaceHeights(*s, int64_t(heights.size()), heights.data());
  EXPECT_EQ(s->rawMin, -2);
  EXPECT_EQ(s->rawMax, 9);
  EXPECT_EQ(callsNamed("gpuSetTextureData"), 1);
  EXPECT_EQ(s->pendingBlocks, s->blocksX * s->blocksY);

  // A brush lowers the peak: the maximum stays until the next whole upload.
  settle(*s);
  gpu.clear();
  std::vector<float> source = heights;
  source[5 + 4 * 16] = 0.5f;
  // The source is the whole grid at 16 floats a row, so reading starts at 4 + 3 * 16 = 52. Columns
  // 4 to 6 and rows 3 to 4 take in the peak and stay inside block (0, 0).
  setSurfaceHeightsRegion(*s, 4, 3, 3, 2, int64_t(source.size()), source.data(), 16);
  EXPECT_EQ(gpu.calls, (std::vector<std::string>{"gpuUpdateTextureRegion(" + heightId +
                                                 ", 4, 3, 3, 2, 0, 0)"}));
  EXPECT_EQ(s->rawMax, 9);
  EXPECT_EQ(s->rawMin, -2);
  EXPECT_EQ(pendingBlocks(*s), (std::set<std::pair<int, int>>{{0, 0}}));
  setSurfaceHeights(*s, int64_t(source.size()), source.data());
  EXPECT_EQ(s->rawMax, 1);

  // A region's values below the range widen it.
  source[6 + 5 * 16] = -7;
  setSurfaceHeightsRegion(*s, 6, 5, 1, 1, int64_t(source.size()), source.data(), 16);
  EXPECT_EQ(s->rawMin, -7);
}

TEST_F(SurfaceTest, ShortSourcesChangeNothing) {
  HeightSurfaceRef s = newHeightSurface(16, 12, 0, 0, 1);
  std::vector<float> heights(16 * 12, 2.0f);
  std::vector<uint8_t> colors(16 * 12 * 4, 7);
  settle(*s);
  gpu.clear();
  int32_t generation = s->generation;
  setSurfaceHeights(*s, int64_t(heights.size()) - 1, heights.data());
  setSurfaceHeightsRegion(*s, 0, 0, 0, 5, int64_t(heights.size()), heights.data(), 16);
  setSurfaceHeightsRegion(*s, 0, 0, 4, 0, int64_t(heights.size()), heights.data(), 16);
  // The source ends before the first row's last element.
  setSurfaceHeightsRegion(*s, 2, 3, 4, 2, 2 + 4 - 1 + 3 * 16, heights.data(), 16);
  // Rectangles reaching past the grid, or a stride shorter than the rectangle's rows.
  setSurfaceHeightsRegion(*s, 14, 0, 4, 2, int64_t(heights.size()), heights.data(), 16);
  setSurfaceHeightsRegion(*s, -1, 0, 4, 2, int64_t(heights.size()), heights.data(), 16);
  // Columns 2 to 5 need rows of at least 6 elements, so a stride of 5 fails although the rectangle
  // is only 4 wide.
  setSurfaceHeightsRegion(*s, 2, 0, 4, 2, int64_t(heights.size()), heights.data(), 5);
  setSurfaceColors(*s, int64_t(colors.size()) - 1, colors.data());
  // Colour regions come packed with no stride, 3 * 2 * 4 = 24 bytes here, and one byte less is
  // refused.
  setSurfaceColorsRegion(*s, 1, 1, 3, 2, 3 * 2 * 4 - 1, colors.data());
  setSurfaceColorsRegion(*s, 15, 1, 3, 2, 3 * 2 * 4, colors.data());
  // The streamed text is evaluated only on failure, so calls[0] is not read when the list is
  // empty.
  EXPECT_TRUE(gpu.calls.empty()) << gpu.calls[0];
  EXPECT_EQ(s->generation, generation);
  EXPECT_EQ(s->pendingBlocks, 0);
  EXPECT_EQ(s->rawMax, 1);
}

// A row y of the rectangle needs y * 16 + 6 elements. The source has 390, exactly enough for row
// 24, while row 25 needs 406, so the upload is cut from ten rows to five instead of being refused.
TEST_F(SurfaceTest, ARegionStopsAtTheLastRowItsSourceHolds) {
  HeightSurfaceRef s = newHeightSurface(16, 40, 0, 0, 1);
  std::vector<float> heights(16 * 40, 3.0f);
  settle(*s);
  gpu.clear();
  // Rows 20 .. 29 asked for; the source holds rows up to 24 in full.
  setSurfaceHeightsRegion(*s, 2, 20, 4, 10, 5 + 24 * 16 + 1, heights.data(), 16);
  ASSERT_EQ(gpu.calls.size(), 1u);
  EXPECT_NE(gpu.calls[0].find(", 2, 20, 4, 5, 0, 0)"), std::string::npos) << gpu.calls[0];
  // Row 24 is the border line of blocks 2 and 3, so both are marked.
  EXPECT_EQ(pendingBlocks(*s), (std::set<std::pair<int, int>>{{0, 2}, {0, 3}}));
}

TEST_F(SurfaceTest, ColourUploads) {
  HeightSurfaceRef s = newHeightSurface(16, 12, 0, 0, 1);
  gpu.clear();
  const uint8_t red[4] = {255, 0, 0, 255};
  fillSurfaceColor(*s, red);
  std::vector<uint8_t> block(3 * 2 * 4, 9);
  // The rectangle ends exactly at the grid's edge, 13 + 3 = 16 and 10 + 2 = 12, which is still
  // accepted.
  setSurfaceColorsRegion(*s, 13, 10, 3, 2, int64_t(block.size()), block.data());
  ASSERT_EQ(gpu.calls.size(), 2u);
  EXPECT_EQ(gpu.calls[0].rfind("gpuSetTextureData(", 0), 0u);
  EXPECT_NE(gpu.calls[0].find(", 16, 12, "), std::string::npos);
  EXPECT_NE(gpu.calls[1].find(", 13, 10, 3, 2, 0, 0)"), std::string::npos);
  EXPECT_EQ(s->pendingBlocks, s->blocksX * s->blocksY);  // colours mark no cell
}

}  // namespace
}  // namespace mirsel
