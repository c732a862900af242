// The computations behind the Inlay Wizard: whether the two halves of an inlay fit (both cut into
// depth grids by a simple simulation of the tools, the male turned over and pressed into the
// female), the search for settings that fit, starting settings for a design, and the comparison of
// the two copies of the design the user chose.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "geometry/types.h"
#include "toolpaths/opparams.h"
#include "toolpaths/toolpath.h"

namespace mirsel {

// Cell (col, row) stands for the point (x0 + col * cell, y0 + row * cell).
struct DepthGrid {
  double x0 = 0, y0 = 0;
  double cell = 0;
  int32_t cols = 0, rows = 0;
  std::vector<double> depths;
};

struct InlayFitResult {
  bool ok = false;
  DepthGrid female;
  DepthGrid male;  // the seated male's underside; +infinity where it is not considered
  std::vector<bool> zone;
  double sink = 0;
  double coverage = 0;
  double floorGap = 0;
  double backingGap = 0;
  bool wallContact = false;
  double depth = 0;
  double maleCutDepth = 0;
  double seatDepth = 0;
  bool fits = false;
  std::vector<bool> interference;
  int32_t interferenceCount = 0;
  bool vbit = false;
  double cutFraction = 0;
  std::vector<bool> gaps;
  int32_t gapCount = 0;
};

struct InlaySearchResult {
  bool found = false;
  int32_t toolIndex = 0;
  InlayParams params;
  int32_t evaluations = 0;
  InlayFitResult fit;
};

struct ShapeMatch {
  bool same = false;
  bool mirrored = false;
  double mismatch = 0;
  double area = 0;
};

// Most cells one grid of the fit check may hold; a larger design gives a result that is not ok.
inline constexpr int64_t kMaxFitCells = 50'000'000;

DepthGrid newDepthGrid(const Bounds& box, double cell, double fill);
void stampToolpaths(DepthGrid& grid, const std::vector<Toolpath>& toolpaths);
std::vector<bool> rasterizeRegion(const Polygons& region, const DepthGrid& grid);
// The fit check's cell for a design: the larger side / 600, held to 0.05 .. 0.5.
double fitCellSize(const Bounds& design);
// The search's coarser cell: the larger side / 400, held to 0.05 .. 0.6.
double searchCellSize(const Bounds& design);

InlayFitResult inlayFitCheck(const std::vector<Path>& paths, const Tool& tool, const Tool& clearanceTool,
                             const InlayParams& params, const OpSetup& setup, double cell);
InlaySearchResult searchInlaySettings(const std::vector<Path>& paths, const std::vector<Tool>& candidates,
                                      const Tool& clearanceTool, const InlayParams& params, const OpSetup& setup,
                                      int32_t maxEvaluations);
InlayParams autoInlayParams(const Polygons& region, const Tool& tool, const InlayParams& params);
ShapeMatch shapeMatch(const Polygons& first, const Polygons& second, double threshold);
double widestHalfWidth(const Polygons& region);
// Along one grid row (clamped), the female depths and the seated male's underside.
std::pair<std::vector<double>, std::vector<double>> fitSection(const InlayFitResult& result, int32_t row);
double cellX(const DepthGrid& grid, int32_t col);
double cellY(const DepthGrid& grid, int32_t row);
double depthAt(const DepthGrid& grid, int32_t col, int32_t row);

}  // namespace mirsel
