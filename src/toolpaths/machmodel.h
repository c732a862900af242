// The model the 3D operations machine: a height grid in job z clamped to the material with a known
// base level, how it is prepared (flat block or relief, a finer grid for finishing, the cut past the
// base, the boundary region), and the lowest height the tip of a cutter can take above every cell
// without cutting into it, which is the costly step of every 3D toolpath.
#pragma once

#include <cstdint>
#include <vector>

#include "geometry/types.h"
#include "relief/relief.h"
#include "toolpaths/opparams.h"
#include "tools/tool.h"

namespace mirsel {

struct MachiningModel {
  HeightGridPtr grid;  // job z: the material top is 0, depths are negative; shared, never changed here
  double top = 0;      // highest z a cell may have
  double bottom = 0;   // lowest z a cell may have
  double base = 0;     // z of the relief's zero height: a cell at it is bare
};

struct FineGridPlan {
  bool ok = false;
  double cell = 0;
  int32_t cols = 0, rows = 0;
};

// A flat block of round(width / cell) x round(height / cell) cells (at least 2 each) at height z.
MachiningModel flatMachiningModel(double width, double height, double originX, double originY, double cell,
                                  double z, double top, double bottom);
// The relief's composite shifted so that its top lies gap below top, clamped to [bottom, top].
MachiningModel reliefMachiningModel(Relief& relief, double top, double bottom, double gap);
// Lowers bare cells (at most base + 1e-6, in 32-bit) to base - pastBase, on a copy of the grid.
void applyPastBase(MachiningModel& model, double pastBase);
// The region machined, as tool-centre positions: the stock rectangle, the model's outline or the
// selected closed paths, offset by offset (positive grows it).
Polygons machiningBoundary(BoundaryKind kind, const Bounds& stock, const MachiningModel& model,
                           const std::vector<Path>& paths, double offset, double tolerance);
// A quarter of the cutter's smallest feature radius, at least 0.02 mm.
double toolSampleStep(const ToolData& tool);
// The cell of a finer finishing grid over box, when one is worth making.
FineGridPlan fineGridPlan(const Bounds& box, double finestCell, double toolStep, double compositeCell);

// The running maxima of one row: out[x] = max(row[x - w .. x + w]) within the row; w <= 0 copies.
void runningMaxRow(const float* row, int32_t n, int32_t w, float* out);

// Running row maxima of the 2R + 1 (at most the grid's height) model rows around an output row, one
// set per distinct chord half-width.
struct RowMaxRing {
  int32_t ringRows = 0;
  std::vector<int32_t> widths;  // distinct chord half-widths, in order of first appearance
  int32_t W = 0;
  std::vector<float> rowBuf;
  std::vector<float> maxima;  // ringRows x widths x W
  std::vector<float> scratchA, scratchB;
  int32_t next = 0;  // the next model row to take in
};

RowMaxRing newRowMaxRing(int32_t R, std::vector<int32_t> widths, int32_t W, int32_t H);
// Takes the model rows up to and including row `upTo` into the ring.
void advanceRowMaxRing(RowMaxRing& ring, const HeightGrid& grid, int32_t upTo);
// Where the maxima of model row k for width entry wi start in ring.maxima.
size_t rowMaxIndex(const RowMaxRing& ring, int32_t k, int32_t wi);

// The lowest tip height plus offset over every cell of the model grid (same lattice), reporting
// progress in from..to; a stop raises OpStopped.
HeightGridPtr toolTipSurface(const MachiningModel& model, const ToolData& tool, double offset, double from,
                             double to);
// The exact drop of the sampled cutter that serves every tool but the End Mill.
HeightGridPtr toolTipSurfaceProfiled(const MachiningModel& model, const ToolData& tool, double offset,
                                     double from, double to);

}  // namespace mirsel
