// The carving simulation that the steps after a generator share: a private height field into which
// tool moves are cut, with 8 x 8 block maxima that tell whether any material stands near a move
// without visiting cells; the stock as the toolpaths above leave it (a rectangle, a top and an
// optional machined surface) and the height rule every material test reads it by.
#pragma once

#include <cstdint>
#include <vector>

#include "geometry/types.h"
#include "relief/relief.h"
#include "tools/tool.h"

namespace mirsel {

// The stock a computed toolpath meets: the rectangle, the material top, and the machined surface
// the toolpaths above leave (none: a flat block at top).
struct RestStock {
  double minX = 0, minY = 0, maxX = 0, maxY = 0;
  double top = 0;
  HeightGridPtr surface;
};

void destroyRestStock(RestStock& stock);

// Minus infinity outside the rectangle (its bounds count as inside); top without a surface; else
// the bilinear surface height, top where it is NaN, and never more than top.
double stockHeightAt(const RestStock& stock, double x, double y);

// A grid whose cells can be read: a positive finite cell, finite origin and one height per cell.
bool gridHasCells(const HeightGrid& grid);

// Coordinates beyond this (or not finite) are taken as damaged: such a move is neither carved nor
// sampled.
inline constexpr double kMoveCoordLimit = 1e9;
bool usablePoint(double x, double y, double z);

struct CutSim {
  HeightGridPtr surface;
  std::vector<double> profile;  // tool surface above the tip at i x step; +inf beyond the tool
  double step = 0;
  bool rising = true;
  std::vector<double> reachMin;  // reachMin[i]: least of profile[i..n]
  int32_t blocksX = 0, blocksY = 0;
  std::vector<float> blockMax;  // highest defined height of each 8 x 8 block; -inf for none
  std::vector<uint8_t> blockStale;
};

// The most profile samples a tool gets: a radius of over ten metres at the finest step.
inline constexpr int32_t kMaxToolProfileSamples = 1 << 21;

// toolHeightAt at i x step for i = 0..ceil(toolRadius / step); empty for a radius that is not a
// finite number of at most kMaxToolProfileSamples steps.
std::vector<double> toolProfileSamples(const ToolData& tool, double step);

// Takes the surface by reference (it is carved in place) and its own copy of the profile.
CutSim newCutSim(HeightGridPtr surface, std::vector<double> profile, double step);
// The greatest block maximum over the blocks the box touches (clamped to the grid); minus infinity
// without blocks, NaN for a box with NaN corners.
double maxHeightInBox(CutSim& sim, double minX, double minY, double maxX, double maxY);
// Lowers every cell within the tool's reach of the move to the tool's surface there.
void carveSegment(CutSim& sim, double x0, double y0, double z0, double x1, double y1, double z1);

}  // namespace mirsel
