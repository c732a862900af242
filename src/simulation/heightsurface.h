// A height field held on the GPU for drawing at any size: its heights and cell colours in two
// textures, and the tables the terrain's level of detail works on. Cells are grouped in blocks of
// 8 x 8 intervals (the unit of level of detail, 9 x 9 vertices sharing their borders) and level tiles
// of 128 intervals (the unit of culling and of the distance level); a third grid of upload tiles of
// 128 x 128 cells records which cells changed since the last class pass.
// Main thread only, with the graphics context current.
#pragma once
#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "geometry/types.h"
#include "gpu/gpu.h"

namespace mirsel {

inline constexpr int32_t kSurfaceBlock = 8;   // cell intervals a block spans
inline constexpr int32_t kSurfaceTile = 128;  // cell intervals a level tile spans, cells an upload tile

// A rectangle of cells or blocks, bounds included; empty while a maximum lies below its minimum.
struct SurfaceRect {
  int32_t minX = std::numeric_limits<int32_t>::max();
  int32_t minY = std::numeric_limits<int32_t>::max();
  int32_t maxX = -1;
  int32_t maxY = -1;
};

bool rectIsEmpty(int32_t minX, int32_t minY, int32_t maxX, int32_t maxY);
inline bool rectIsEmpty(const SurfaceRect& r) { return rectIsEmpty(r.minX, r.minY, r.maxX, r.maxY); }
void growRect(SurfaceRect& r, int32_t minX, int32_t minY, int32_t maxX, int32_t maxY);

// One block drawn this frame, the per-instance record of the terrain program (8 bytes).
struct BlockInstance {
  uint16_t x = 0;       // block column; for a side strip the block's index along its edge
  uint16_t y = 0;       // block row; 0 for a side strip
  uint16_t edges = 0;   // log2 of the vertex spacing of each edge, 2 bits each: left, right, lower, upper
  uint16_t smooth = 0;  // 1: shaded from the normal and colour textures alone
};
static_assert(sizeof(BlockInstance) == 8);

struct InstanceRange {
  int32_t first = 0, count = 0;
};

// One strip index list of a vertex step: n vertices along a block's side.
struct StripIndexBuffer {
  GpuBuffer buffer;
  int32_t n = 0;
};

// What a draw says about the height texture and the class of heights the block test uses.
struct SurfaceParams {
  GpuTexture heightTex;
  GpuTexture floorTex;  // world z of the underside per cell; only with cut-through
  bool depthMode = false;
  bool classFlat = false;
  float depthNear = 0, depthFar = 0;
  float zScale = 1, zOffset = 0;
  float classLo = 1, classHi = 0;  // none while classLo > classHi
};
bool sameSurfaceParams(const SurfaceParams& a, const SurfaceParams& b);

// An asynchronous read of the class texture over a block rectangle.
struct BlockReadback {
  GpuReadback readback;
  int32_t x = 0, y = 0, w = 0, h = 0;
  int32_t generation = 0;  // the class generation of the pass that wrote it
  bool seen = false;
};

// The counts of one frame's level selection, shown by the debug overlay.
struct TerrainFrameCounts {
  int32_t finestLevel = 3;  // 3 when nothing is drawn
  int32_t tilesAll = 0, tilesVisible = 0;
  int64_t vertices = 0, triangles = 0;
  int32_t finestStep = 0;  // cells; 0 when nothing is drawn
  int32_t coarsestStep = 0;
  int32_t blocksDrawn = 0, blocksSimplified = 0;
  int32_t pendingVisible = 0;  // pending blocks in visible tiles
};

// Byte 3 of a block's class entry.
inline constexpr uint8_t kBlockWhole = 0, kBlockMixed = 1, kBlockPending = 255;
// Bit of blockLevel set when the block's class made it coarser than the distance allowed.
inline constexpr uint8_t kLevelCoarsened = 128;

// Instance lists, laid one after another in blockInstances.
inline constexpr int32_t kGridLists = 4, kFanLists = 3, kSideLists = 16;

struct HeightSurface {
  HeightSurface() = default;
  HeightSurface(const HeightSurface&) = delete;
  HeightSurface& operator=(const HeightSurface&) = delete;

  GpuMesh emptyMesh;
  GpuMesh instanceMesh;
  int32_t cols = 0, rows = 0;
  std::array<StripIndexBuffer, 4> stripIndexBuffers;  // vertex steps 1, 2, 4, 8
  int32_t tilesX = 0, tilesY = 0;
  int32_t blocksX = 0, blocksY = 0;
  std::vector<int8_t> tileLevel;
  std::vector<uint8_t> tileVisible;
  std::vector<std::array<uint8_t, 4>> blockClass;
  std::vector<int32_t> blockStamp;
  std::vector<uint8_t> blockLevel;
  std::vector<BlockInstance> blockInstances;
  std::array<InstanceRange, kGridLists> gridLists;
  std::array<InstanceRange, kFanLists> fanLists;
  std::array<InstanceRange, kSideLists> sideLists;  // edge (lower, right, upper, left) x 4 + level
  int32_t instanceCapacity = 0;
  TerrainFrameCounts counts;
  double rawMin = 0, rawMax = 1;
  GpuTexture heightTex;
  GpuTexture colorTex;
  Vec2 origin;
  double cell = 1;
  double zScale = 1, zOffset = 0;
  GpuTexture normalTex;
  GpuTarget normalTarget;
  GpuTexture classTex;
  GpuTarget classTarget;
  SurfaceParams classParams;
  bool hasClassParams = false;
  std::vector<SurfaceRect> uploadRects;
  int32_t uploadTilesX = 0, uploadTilesY = 0;
  bool dirty = false;
  SurfaceRect pendingRect;
  int32_t newlyPending = 0;
  int32_t pendingBlocks = 0;
  int64_t lastReadbackStartNs = 0;
  int32_t generation = 0;
  int32_t classGeneration = 0;
  std::vector<BlockReadback> readbacks;
  bool fragShaded = false;
};
using HeightSurfaceRef = std::shared_ptr<HeightSurface>;

// Level tiles and blocks along a side of n cells; upload tiles along it.
int32_t surfaceTileCount(int32_t n);
int32_t surfaceBlockCount(int32_t n);
int32_t surfaceUploadTileCount(int32_t n);

// The strip list of a block drawn with n vertices a side: per row two indices a column, then the
// restart marker -1.
std::vector<int32_t> stripIndices(int32_t n);

// OverflowError when the grid's colour bytes, tiles or blocks do not fit a signed 32-bit count; a
// GPU error part-way frees what was made and reaches the caller.
HeightSurfaceRef newHeightSurface(int32_t cols, int32_t rows, double originX, double originY,
                                  double cell);
void markSurfaceDirty(HeightSurface& s, int32_t x0, int32_t y0, int32_t x1, int32_t y1);
void markSurfaceAllDirty(HeightSurface& s);
// Frees every GPU object; the surface then draws nothing.
void releaseSurfaceGpu(HeightSurface& s);
// Whether the surface can be drawn: its step-1 index buffer holds a GPU object.
bool surfaceDrawable(const HeightSurface& s);

// Cells of a level tile; neighbouring tiles share their border line of vertices.
SurfaceRect tileCellRect(const HeightSurface& s, int32_t tx, int32_t ty);

// heightTex / floorTex: none for the surface's own heights and no underside.
SurfaceParams surfaceParams(const HeightSurface& s, const GpuTexture& heightTex, bool depthMode,
                            double depthNear, double depthFar, bool cutThrough, double bottomZ,
                            bool planeClass, double planeZ, const GpuTexture& floorTex);

struct ZRange {
  double zmin = 0, zmax = 0;
};
ZRange surfaceZRange(const HeightSurface& s, bool depthMode, double depthNear, double depthFar,
                     bool widen, double z);

// The block rectangle that cells x0..x1, y0..y1 touch (a block spans cells 8b .. 8b + 8, so a cell on
// a block border belongs to both blocks).
SurfaceRect blocksOfCells(const HeightSurface& s, int32_t x0, int32_t y0, int32_t x1, int32_t y1);

}  // namespace mirsel
