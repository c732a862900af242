// Resampling height grids with their masks (weight tables, a masked bilinear sampler, a warp, a
// resize) and rendering components from their shared sources. Every result carries a coverage mask;
// heights are filter-weighted sums that are not divided by the coverage.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <utility>

#include "relief/relief.h"

namespace mirsel {

// Below this coverage a target cell keeps height 0 and mask byte 0.
inline constexpr double kCoverageMin = 1.0 / 255.0;

// (source index, weight) pairs of each target index t: entries starts[t] to starts[t + 1] - 1.
struct WeightTable {
  std::vector<int32_t> starts;
  std::vector<int32_t> indices;
  std::vector<double> weights;
  int32_t count() const { return starts.empty() ? 0 : static_cast<int32_t>(starts.size() - 1); }
};

// The grid has the size asked for and the source grid's origin and cell; the mask is empty when none
// was asked for.
struct MaskedGrid {
  HeightGrid grid;
  Mask mask;
};

// Target cell t covers source coordinates (t + offset) scale + shift to (t + 1 + offset) scale + shift;
// targets outside the source get no pairs.
WeightTable axisWeights(int32_t sourceCount, int32_t targetCount, double offset, double scale, double shift);
// Target cell t covers source cells t / factor to (t + 1) / factor; indices past the source are
// clamped onto its edge cells.
WeightTable scaleWeights(int32_t sourceCount, int32_t targetCount, double factor);
MaskedGrid applyAxisWeights(const HeightGrid& grid, const Mask& mask, const WeightTable& columns,
                            const WeightTable& rows, bool makeMask);
// Coverage and (not normalised) value at fractional cell indices (x, y); cell i's centre lies at i.
std::pair<double, double> sampleMasked(const HeightGrid& grid, const Mask& mask, double x, double y, bool clamp);
using WarpLookup = std::function<Vec2(double x, double y)>;
MaskedGrid warpGrid(const HeightGrid& grid, const Mask& mask, int32_t w, int32_t h, const WarpLookup& lookup,
                    int32_t step, bool clamp, bool makeMask);
// Scales by (sx, sy); the result keeps the source's origin and cell. A size beyond int32 cells raises
// OverflowError.
MaskedGrid resizeGrid(const HeightGrid& grid, const Mask& mask, double sx, double sy, int32_t step);
uint8_t coverageByte(double x);

// ---- Rendering from a source ----


struct SourceRaster {
  int32_t w = 1;
  int32_t h = 1;
  int32_t x0 = 0;  // lattice column and row of cell (0, 0)
  int32_t y0 = 0;
  std::vector<float> data;
  Mask mask;
  bool tooLarge = false;
};

// Lattice cells [minX, maxX) x [minY, maxY); the default is no clip.
struct ClipRect {
  int32_t minX = std::numeric_limits<int32_t>::min();
  int32_t minY = std::numeric_limits<int32_t>::min();
  int32_t maxX = std::numeric_limits<int32_t>::max();
  int32_t maxY = std::numeric_limits<int32_t>::max();
};

// Renders a source through the map m (source cells to mm) with the source point (cx, cy) at lattice
// position (ax, ay) in cells. A lattice index beyond int32 raises OverflowError.
SourceRaster resampleSource(const GridSource& source, const double m[4], double ax, double ay, double cell, double z,
                            double base, const ClipRect& clip = {});
// Renders and, on success, gives the component the new field, mask, lattice position and link; false
// (component unchanged) when the result would be too large.
bool applySourceMapping(Component& c, const GridSourcePtr& source, const double m[4], double ax, double ay, double z,
                        double base, double cell, double originX, double originY);
// The centre of the component's field in lattice cells.
Vec2 fieldCentre(const Component& c);

}  // namespace mirsel
