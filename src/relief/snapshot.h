// Self-contained copies of the visible components over an area, and their rasterising onto any
// lattice. A snapshot holds deep copies only, so rasterising may run on a worker thread while the
// main thread edits the relief. Components that still match their source are rasterised from the
// source through their map, so a finer lattice gets finer heights than the relief holds.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "relief/relief.h"

namespace mirsel {

struct ComponentSnapshot {
  CombineMode mode = CombineMode::add;
  double zScale = 1;
  double zOffset = 0;  // the component's placedZ when taken
  std::vector<ComponentSnapshot> children;
  int32_t w = 0;
  int32_t h = 0;
  std::vector<float> heights;
  Mask mask;
  double cx = 0;  // pivot in source cells
  double cy = 0;
  double m[4] = {1, 0, 0, 1};
  double centreX = 0;  // world position of the pivot
  double centreY = 0;
  double z = 1;
  double base = 0;
  double minX = 0, minY = 0, maxX = 0, maxY = 0;  // world rectangle of the field
  bool highlighted = false;
};

struct SnapshotPiece {
  int32_t x0 = 0;
  int32_t y0 = 0;
  int32_t w = 0;
  int32_t h = 0;
  std::vector<float> heights;
  Mask mask;
  Mask highlight;  // empty or w * h bytes
};

ComponentSnapshot snapshotComponent(const Relief& relief, const Component& c, double zOffset,
                                    const std::vector<int32_t>& ids, bool inherited, int32_t offsetX, int32_t offsetY);
std::vector<ComponentSnapshot> snapshotComponents(Relief& relief, const Bounds& rect, const std::vector<int32_t>& ids);
SnapshotPiece rasterizeSnapshot(const ComponentSnapshot& s, double ox, double oy, double cell, int32_t W, int32_t H);
// The combined heights on a W x H lattice at (ox, oy), starting from 0, and the cells covered by
// highlighted components. W * H beyond int32 raises OverflowError.
std::pair<HeightGrid, Mask> rasterizeSnapshots(const std::vector<ComponentSnapshot>& snapshots, double ox, double oy,
                                               double cell, int32_t W, int32_t H);
HeightGrid rasterizeSnapshotHeights(const std::vector<ComponentSnapshot>& snapshots, double ox, double oy, double cell,
                                    int32_t W, int32_t H);
Bounds snapshotBounds(const Relief& relief, const Bounds& rect);
double finestCell(const Component& c);
double finestCellIn(const Relief& relief, const Bounds& rect);

}  // namespace mirsel
