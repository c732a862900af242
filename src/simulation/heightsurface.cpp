/*
 * Builds a height grid's GPU textures, index buffers and block tables, records which cells change,
 * and converts world heights into the values the height texture stores. newHeightSurface checks
 * the sizes, makes the objects and then marks the whole grid dirty, so the blocks of a new surface
 * start out pending. markSurfaceDirty notes a change twice: as cell rectangles per upload tile,
 * and as pending blocks stamped with a new generation. The tables have to be laid out before that
 * marking, because it indexes them.
 */
#include "simulation/heightsurface.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "base/errors.h"

namespace mirsel {

namespace {

// A count computed in 64 bits, refused when it does not fit the signed 32-bit counts of the grid.
int32_t checkedCount(int64_t n, const char* what) {
  if (n < 0 || n > std::numeric_limits<int32_t>::max())
    throw OverflowError(std::string("height surface too large: ") + what);
  return static_cast<int32_t>(n);
}

// Destroying never throws out of a clean-up: a handle of a backend that is gone is left alone.
template <class Handle, class Destroy>
void destroyQuietly(const Handle& handle, Destroy destroy) {
  if (!handle) return;
  try {
    destroy(handle);
  } catch (...) {
  }
}

void makeMeshes(HeightSurface& s) {
  s.emptyMesh = gpuNewMesh(0, {}, 0, {}, false);
  s.instanceMesh = gpuNewMesh(0, {}, sizeof(BlockInstance), {vertexAttr(0, VertexAttrKind::uint16, 4, 0)}, false);
}

void makeStripBuffers(HeightSurface& s) {
  if (s.cols < 2 || s.rows < 2) return;  // never drawn
  for (int32_t level = 0; level < 4; ++level) {
    // Vertices a side for steps 1, 2, 4 and 8: 9, 5, 3 and 2.
    int32_t n = kSurfaceBlock / (1 << level) + 1;
    std::vector<int32_t> indices = stripIndices(n);
    // The conversion to unsigned turns the marker -1 into 0xFFFFFFFF, the restart index of 32-bit
    // index buffers.
    std::vector<uint32_t> words(indices.begin(), indices.end());
    s.stripIndexBuffers[level] = {gpuNewBuffer(words.data(), static_cast<int32_t>(words.size())), n};
  }
}

void makeTables(HeightSurface& s) {
  s.tilesX = surfaceTileCount(s.cols);
  s.tilesY = surfaceTileCount(s.rows);
  s.blocksX = surfaceBlockCount(s.cols);
  s.blocksY = surfaceBlockCount(s.rows);
  size_t tiles = checkedCount(int64_t{s.tilesX} * s.tilesY, "tiles");
  size_t blocks = checkedCount(int64_t{s.blocksX} * s.blocksY, "blocks");
  s.tileLevel.assign(tiles, 0);
  s.tileVisible.assign(tiles, 0);
  // Byte 3 starts as kBlockWhole, not pending, so that the first marking counts each block once in
  // pendingBlocks.
  s.blockClass.assign(blocks, {0, 0, 0, 0});
  s.blockStamp.assign(blocks, 0);
  s.blockLevel.assign(blocks, 0);
  s.uploadTilesX = surfaceUploadTileCount(s.cols);
  s.uploadTilesY = surfaceUploadTileCount(s.rows);
  s.uploadRects.assign(checkedCount(int64_t{s.uploadTilesX} * s.uploadTilesY, "upload tiles"),
                       SurfaceRect{});
  s.pendingRect = SurfaceRect{};
}

void makeTextures(HeightSurface& s, int32_t colorBytes) {
  s.heightTex = gpuNewTexture(s.cols, s.rows, TextureFormat::r32F, nullptr, false, true);
  // The fill must cover the full cols x rows x 4 bytes, as the upload reads that many. Alpha
  // starts at 230 too.
  std::vector<uint8_t> grey(static_cast<size_t>(colorBytes), 230);
  s.colorTex = gpuNewTexture(s.cols, s.rows, TextureFormat::rgba8, grey.data(), false, true);
}

}  // namespace

bool rectIsEmpty(int32_t minX, int32_t minY, int32_t maxX, int32_t maxY) {
  return maxX < minX || maxY < minY;
}

// An empty rectangle needs no special case: its extreme defaults lose to any real bound, so the
// first growth simply takes the given bounds.
void growRect(SurfaceRect& r, int32_t minX, int32_t minY, int32_t maxX, int32_t maxY) {
  r.minX = std::min(r.minX, minX);
  r.minY = std::min(r.minY, minY);
  r.maxX = std::max(r.maxX, maxX);
  r.maxY = std::max(r.maxY, maxY);
}

// Floats are compared exactly, so parameters holding a NaN never count as the same, not even
// against themselves.
bool sameSurfaceParams(const SurfaceParams& a, const SurfaceParams& b) {
  auto sameTex = [](const GpuTexture& x, const GpuTexture& y) {
    // Two unset textures match; a set one never matches an unset one.
    if (!x || !y) return !x && !y;
    return gpuSameTexture(x, y);
  };
  return sameTex(a.heightTex, b.heightTex) && sameTex(a.floorTex, b.floorTex) &&
         a.depthMode == b.depthMode && a.classFlat == b.classFlat && a.depthNear == b.depthNear &&
         a.depthFar == b.depthFar && a.zScale == b.zScale && a.zOffset == b.zOffset &&
         a.classLo == b.classLo && a.classHi == b.classHi;
}

// n vertices have n - 1 intervals, the last with index n - 2, and its tile is the last tile: 129
// cells give 1 tile, 130 give 2. The result is at least 1, even for an empty side.
int32_t surfaceTileCount(int32_t n) { return n - 2 < kSurfaceTile ? 1 : (n - 2) / kSurfaceTile + 1; }
int32_t surfaceBlockCount(int32_t n) { return n - 2 < kSurfaceBlock ? 1 : (n - 2) / kSurfaceBlock + 1; }
// Counts cells rather than intervals, rounding up: 129 cells need 2 upload tiles but only 1 level
// tile. The sum is taken in 64 bits because it could pass the 32-bit limit.
int32_t surfaceUploadTileCount(int32_t n) {
  return static_cast<int32_t>((int64_t{n} + kSurfaceTile - 1) / kSurfaceTile);
}

// Each pass of the outer loop joins two neighbouring vertex rows, naming the farther row first,
// which fixes the winding. For n = 2 the list is 2, 0, 3, 1, -1.
std::vector<int32_t> stripIndices(int32_t n) {
  std::vector<int32_t> out;
  if (n < 2) return out;
  out.reserve(static_cast<size_t>((n - 1) * (2 * n + 1)));
  for (int32_t i = 0; i + 1 < n; ++i) {
    for (int32_t j = 0; j < n; ++j) {
      out.push_back((i + 1) * n + j);
      out.push_back(i * n + j);
    }
    out.push_back(-1);
  }
  return out;
}

HeightSurfaceRef newHeightSurface(int32_t cols, int32_t rows, double originX, double originY,
                                  double cell) {
  if (cols < 0 || rows < 0) throw OverflowError("height surface size below zero");
  // Every size is computed in 64 bits before the 32-bit checks, so that a huge grid is refused
  // rather than wrapped.
  int64_t cells = int64_t{cols} * rows;  // below 2^62: fits
  // Multiplying a huge cell count by 4 could overflow even 64 bits, so such a count is passed as
  // -1, which checkedCount refuses. The largest grid accepted has 536870911 cells.
  int32_t colorBytes = checkedCount(cells > std::numeric_limits<int32_t>::max() ? -1 : cells * 4,
                                    "colour bytes");
  auto s = std::make_shared<HeightSurface>();
  s->cols = cols;
  s->rows = rows;
  s->origin = {originX, originY};
  s->cell = cell;
  try {
    makeMeshes(*s);
    makeStripBuffers(*s);
    makeTables(*s);
    makeTextures(*s, colorBytes);
  } catch (...) {
    // Handles not yet made are still unset and are skipped, so this works after a failure at any
    // of the four steps.
    releaseSurfaceGpu(*s);
    throw;
  }
  markSurfaceAllDirty(*s);
  return s;
}

SurfaceRect blocksOfCells(const HeightSurface& s, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  // Cell 16 is the far border of block 1 and the near border of block 2: this gives 1, while 16 /
  // 8 below gives 2.
  auto first = [](int32_t c) { return c <= kSurfaceBlock ? 0 : (c - 1) / kSurfaceBlock; };
  return {first(x0), first(y0), std::min(s.blocksX - 1, x1 / kSurfaceBlock),
          std::min(s.blocksY - 1, y1 / kSurfaceBlock)};
}

void markSurfaceDirty(HeightSurface& s, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  x0 = std::max(x0, 0);
  y0 = std::max(y0, 0);
  x1 = std::min(x1, s.cols - 1);
  y1 = std::min(y1, s.rows - 1);
  // A change wholly off the grid, or any change to an empty grid, leaves the generation untouched.
  if (x1 < x0 || y1 < y0) return;
  s.generation += 1;
  for (int32_t ty = y0 / kSurfaceTile; ty <= y1 / kSurfaceTile; ++ty)
    for (int32_t tx = x0 / kSurfaceTile; tx <= x1 / kSurfaceTile; ++tx) {
      // The change is cut at the tile borders: columns 120 to 130 become 120 to 127 in tile 0 and
      // 128 to 130 in tile 1.
      SurfaceRect& r = s.uploadRects[static_cast<size_t>(ty) * s.uploadTilesX + tx];
      growRect(r, std::max(x0, kSurfaceTile * tx), std::max(y0, kSurfaceTile * ty),
               std::min(x1, kSurfaceTile * tx + kSurfaceTile - 1),
               std::min(y1, kSurfaceTile * ty + kSurfaceTile - 1));
    }
  s.dirty = true;
  SurfaceRect b = blocksOfCells(s, x0, y0, x1, y1);
  for (int32_t by = b.minY; by <= b.maxY; ++by)
    for (int32_t bx = b.minX; bx <= b.maxX; ++bx) {
      size_t i = static_cast<size_t>(by) * s.blocksX + bx;
      // Counted only on the step into pending, so marking a block again does not inflate the
      // totals.
      if (s.blockClass[i][3] != kBlockPending) {
        s.newlyPending += 1;
        s.pendingBlocks += 1;
      }
      s.blockClass[i][3] = kBlockPending;
      // Restamped even when already pending, so the stamp always names the latest change to the
      // block.
      s.blockStamp[i] = s.generation;
    }
}

void markSurfaceAllDirty(HeightSurface& s) { markSurfaceDirty(s, 0, 0, s.cols - 1, s.rows - 1); }

void releaseSurfaceGpu(HeightSurface& s) {
  for (StripIndexBuffer& b : s.stripIndexBuffers) destroyQuietly(b.buffer, gpuDestroyBuffer);
  for (BlockReadback& r : s.readbacks) destroyQuietly(r.readback, gpuDestroyReadback);
  s.readbacks.clear();
  destroyQuietly(s.normalTarget, gpuDestroyTarget);
  destroyQuietly(s.classTarget, gpuDestroyTarget);
  for (const GpuTexture* t : {&s.normalTex, &s.classTex, &s.heightTex, &s.colorTex})
    destroyQuietly(*t, gpuDestroyTexture);
  destroyQuietly(s.emptyMesh, gpuDestroyMesh);
  destroyQuietly(s.instanceMesh, gpuDestroyMesh);
}

// Destroying a buffer does not clear the handle kept here, so validity is asked for as well. A
// grid under 2 cells on a side never gets this buffer.
bool surfaceDrawable(const HeightSurface& s) {
  const GpuBuffer& b = s.stripIndexBuffers[0].buffer;
  return b && gpuBufferValid(b);
}

SurfaceRect tileCellRect(const HeightSurface& s, int32_t tx, int32_t ty) {
  int32_t x0 = tx * kSurfaceTile, y0 = ty * kSurfaceTile;
  return {x0, y0, std::min(s.cols - 1, x0 + kSurfaceTile), std::min(s.rows - 1, y0 + kSurfaceTile)};
}

SurfaceParams surfaceParams(const HeightSurface& s, const GpuTexture& heightTex, bool depthMode,
                            double depthNear, double depthFar, bool cutThrough, double bottomZ,
                            bool planeClass, double planeZ, const GpuTexture& floorTex) {
  SurfaceParams p;
  p.heightTex = heightTex ? heightTex : s.heightTex;
  p.floorTex = cutThrough ? floorTex : nullptr;
  p.depthMode = depthMode;
  p.depthNear = static_cast<float>(depthNear);
  p.depthFar = static_cast<float>(depthFar);
  p.zScale = static_cast<float>(s.zScale);
  p.zOffset = static_cast<float>(s.zOffset);
  double base = depthMode ? depthNear : 0;
  double span = depthMode ? depthFar - depthNear : 1;
  // Written as a negated comparison so that NaN ends here too. The default classLo of 1 above
  // classHi of 0 then means no class.
  if (!(std::abs(span * s.zScale) >= 1e-12)) return p;  // no class (a NaN scale too)
  // Inverts the mapping from stored value to world z. With scale 1, offset 0 and depths 10 to 30,
  // z = 15 gives 0.25.
  auto raw = [&](double z) { return static_cast<float>(((z - s.zOffset) / s.zScale - base) / span); };
  if (cutThrough) {
    // Cut-through wins over the plane class when both are asked for; its class has no practical
    // lower limit.
    p.classLo = -1e30f;
    p.classHi = raw(bottomZ + 0.001);
    p.classFlat = true;
  } else if (planeClass) {
    // A negative scale or span swaps the two ends, so they are sorted; unsorted, the class would
    // read as none.
    float a = raw(planeZ - 0.001), b = raw(planeZ + 0.001);
    p.classLo = std::min(a, b);
    p.classHi = std::max(a, b);
  }
  return p;
}

ZRange surfaceZRange(const HeightSurface& s, bool depthMode, double depthNear, double depthFar,
                     bool widen, double z) {
  ZRange r;
  if (depthMode) {
    r = {std::min(depthNear, depthFar), std::max(depthNear, depthFar)};
  } else {
    // A negative zScale reverses the ends: raw 0 to 1 with scale -5 and offset 2 gives -3 to 2.
    double a = s.rawMin * s.zScale, b = s.rawMax * s.zScale;
    r = {std::min(a, b) + s.zOffset, std::max(a, b) + s.zOffset};
  }
  if (widen && !std::isnan(z)) {
    r.zmin = std::min(r.zmin, z);
    r.zmax = std::max(r.zmax, z);
  }
  return r;
}

}  // namespace mirsel
