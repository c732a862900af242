// Heights and colours between a simulated stock and the CPU: read-back, patches, saved blocks, and
// turning a double-sided block over.
#include <algorithm>
#include <cmath>
#include <limits>

#include "base/errors.h"
#include "simulation/stocksim.h"
#include "simulation/stocksim_internal.h"

namespace mirsel {

namespace {

// Cells of a grid, with the bytes per cell, checked against 32 bits before anything is allocated.
size_t checkedCells(int64_t w, int64_t h, int64_t perCell) {
  int64_t n = w * h * perCell;
  if (w < 0 || h < 0 || n > std::numeric_limits<int32_t>::max())
    throw OverflowError("the simulation grid is too large to read back");
  // The result counts cells, not bytes: a 1000 x 1000 grid at 4 bytes per cell is checked as
  // 4,000,000 and returned as 1,000,000.
  return size_t(w * h);
}

// Never below 1e-9, so depthOf can divide by it even for a block without thickness; a NaN
// difference fails the comparison and also gives 1e-9.
double heightRange(const StockSim& sim) {
  double range = sim.zTop - sim.zBottom;
  return range > 1e-9 ? range : 1e-9;
}

// Height to stored depth: with the bottom at -20 and the top at 0, z = -5 gives 15 / 20 = 0.75,
// and heights outside the block are clamped to its faces. NaN passes through the clamp and is
// stored as 1, uncut.
float depthOf(const StockSim& sim, double z, double range) {
  double d = std::clamp((z - sim.zBottom) / range, 0.0, 1.0);
  return std::isnan(d) ? 1.0f : float(d);
}

// Frees the temporary objects on each way out of a function, early returns and exceptions
// included; the target goes before the textures attached to it.
struct TempTarget {
  GpuTexture depth, colour;
  GpuTarget target;
  ~TempTarget() {
    if (target) gpuDestroyTarget(target);
    if (depth) gpuDestroyTexture(depth);
    if (colour) gpuDestroyTexture(colour);
  }
};

// Source index for nearest resampling: the same cell when the sizes match, else by truncation.
int32_t nearestSource(int32_t i, int32_t n, int32_t w) {
  if (w == n) return i;
  // Cell centres are mapped: from 2 source cells to 4, i = 1 gives 1.5 / 4 * 2 = 0.75 and reads
  // cell 0, i = 2 gives 1.25 and reads cell 1.
  double s = std::trunc((i + 0.5) / n * w);
  return int32_t(std::clamp(s, 0.0, double(w - 1)));
}

// A patch written to the textures goes into the processor's copy too, clipped to the grid as the
// copy between targets clips it.
void copyPatchIntoCutCopy(StockSim& sim, int32_t x0, int32_t y0, int32_t w, int32_t h, const std::vector<float>& depths,
                       const std::vector<uint8_t>& colours, bool withColours) {
  if (!sim.cutCopyHeld) return;
  int32_t c0 = std::max(x0, 0), r0 = std::max(y0, 0);
  int32_t c1 = int32_t(std::min<int64_t>(int64_t(x0) + w, sim.cols)), r1 = int32_t(std::min<int64_t>(int64_t(y0) + h, sim.rows));
  for (int32_t row = r0; row < r1; ++row) {
    for (int32_t col = c0; col < c1; ++col) {
      // The source index counts from the patch's own corner, so a patch at x0 = -2 starts reading
      // at its column 2.
      size_t from = size_t(row - y0) * size_t(w) + size_t(col - x0), to = size_t(row) * size_t(sim.cols) + size_t(col);
      sim.cutDepths[to] = depths[from];
      if (withColours) std::copy(&colours[from * 4], &colours[from * 4] + 4, &sim.cutColours[to * 4]);
    }
  }
}

}  // namespace

std::vector<float> readStockDepths(StockSim& sim) {
  size_t cells = checkedCells(sim.cols, sim.rows, 4);
  // The processor's copy, while held, is what the textures hold.
  if (sim.cutCopyHeld && sim.cutDepths.size() == cells) return sim.cutDepths;
  std::vector<float> out(cells);
  gpuReadTargetDepth(sim.simTarget, 0, 0, sim.cols, sim.rows, out.data());
  return out;
}

std::vector<float> readStockHeights(StockSim& sim) {
  std::vector<float> out = readStockDepths(sim);
  double range = sim.zTop - sim.zBottom;
  for (float& v : out) v = float(sim.zBottom + double(v) * range);
  return out;
}

std::vector<uint8_t> readStockColours(StockSim& sim) {
  size_t cells = checkedCells(sim.cols, sim.rows, 4);
  if (sim.cutCopyHeld && sim.cutColours.size() == cells * 4) return sim.cutColours;
  std::vector<uint8_t> out(cells * 4);
  gpuReadTargetPixels(sim.simTarget, 0, 0, sim.cols, sim.rows, out.data());
  return out;
}

std::vector<uint8_t> readPatternColours(StockSim& sim) {
  size_t cells = checkedCells(sim.cols, sim.rows, 4);
  // setSimMaterial leaves the pattern target empty, so the pattern is drawn before it is read.
  drawMaterialPattern(sim);
  std::vector<uint8_t> out(cells * 4);
  gpuReadTargetPixels(sim.patternTarget, 0, 0, sim.cols, sim.rows, out.data());
  return out;
}

std::vector<float> readStockFloors(const StockSim& sim) {
  if (sim.otherHeights) return *sim.otherHeights;
  return std::vector<float>(checkedCells(sim.cols, sim.rows, 4), float(sim.zBottom));
}

void writeStockPatch(StockSim& sim, int32_t x0, int32_t y0, int32_t w, int32_t h,
                     const std::vector<float>& heights, const std::vector<uint8_t>& colours,
                     bool withColours) {
  if (w <= 0 || h <= 0) return;
  size_t cells = checkedCells(w, h, 4);
  // Arrays too short for w x h cells leave the stock as it is, without an error; colours are
  // measured only when they are to be written.
  if (heights.size() < cells || (withColours && colours.size() < cells * 4)) return;
  double range = heightRange(sim);
  std::vector<float> depths(cells);
  for (size_t k = 0; k < cells; ++k) depths[k] = depthOf(sim, heights[k], range);
  writeStockDepths(sim, x0, y0, w, h, depths, colours, withColours);
}

void writeStockDepths(StockSim& sim, int32_t x0, int32_t y0, int32_t w, int32_t h,
                      const std::vector<float>& depths, const std::vector<uint8_t>& colours,
                      bool withColours) {
  if (w <= 0 || h <= 0) return;
  size_t cells = checkedCells(w, h, 4);
  if (depths.size() < cells || (withColours && colours.size() < cells * 4)) return;
  DrawStateScope keep;
  TempTarget tmp;
  tmp.depth = gpuNewTexture(w, h, TextureFormat::depth32F, depths.data(), false, true);
  tmp.colour = gpuNewTexture(w, h, TextureFormat::rgba8, withColours ? colours.data() : nullptr, false, true);
  tmp.target = gpuNewTextureTarget(tmp.colour, tmp.depth);
  if (!tmp.target || !tmp.target->complete) return;
  gpuSetScissorTest(false);
  gpuBlitTargets(tmp.target, sim.simTarget, 0, 0, w, h, x0, y0, withColours, true, false, false);
  // Follows the blit, so the copy is not touched when the temporary target was incomplete, and a
  // held copy stays equal to the textures.
  copyPatchIntoCutCopy(sim, x0, y0, w, h, depths, colours, withColours);
  if (sim.blocks) markSurfaceDirty(*sim.blocks, x0, y0, x0 + w - 1, y0 + h - 1);
}

// Mirrors one axis of the grid, columns or rows, so applying it twice gives k back. On 4 columns
// and 3 rows, k = 1 goes to 2 with flipHorizontal and to 2 * 4 + 1 = 9 without.
int64_t turnedCellIndex(int32_t cols, int32_t rows, bool flipHorizontal, int64_t k) {
  int64_t row = k / cols, col = k % cols;
  return flipHorizontal ? row * cols + (cols - 1 - col) : (rows - 1 - row) * cols + col;
}

// Turns the block over by building both new faces in memory: the current underside becomes the
// surface to cut, and the current top becomes the stored other side. Everything is read before
// anything is written, since the write replaces the textures being read.
void syncSimAtMark(StockSim& sim) {
  DrawStateScope keep;
  std::vector<float> top = readStockHeights(sim);
  std::vector<uint8_t> colours = readStockColours(sim);
  std::vector<uint8_t> bed = sim.otherColours ? *sim.otherColours : readPatternColours(sim);
  size_t cells = top.size();
  auto newTop = std::vector<float>(cells);
  auto newOther = std::make_shared<std::vector<float>>(cells);
  auto newColour = std::vector<uint8_t>(cells * 4);
  auto newOtherColour = std::make_shared<std::vector<uint8_t>>(cells * 4);
  const float bottom = float(sim.zBottom);
  // Turning maps a height z to v - z. With top 0 and bottom -20, v is -20: an untouched underside
  // at -20 becomes 0, the new uncut top, and a pocket floor at -5 becomes -15 on the other side.
  const double v = sim.zTop + sim.zBottom;
  for (size_t k = 0; k < cells; ++k) {
    size_t j = size_t(turnedCellIndex(sim.cols, sim.rows, sim.flipHorizontal, int64_t(k)));
    double under = sim.otherHeights && k < sim.otherHeights->size() ? (*sim.otherHeights)[k] : sim.zBottom;
    const uint8_t* cut = &colours[k * 4];
    std::copy(cut, cut + 4, &(*newOtherColour)[j * 4]);
    // The margin absorbs single-precision rounding. Both faces are set to the bottom below, so the
    // cell passes this test again at the next turn and stays a hole.
    if (under + 1e-5 >= top[k]) {
      // Nothing left at this cell: a through-hole on both faces.
      newTop[j] = bottom;
      (*newOther)[j] = bottom;
      std::copy(cut, cut + 4, &newColour[j * 4]);
    } else {
      newTop[j] = float(v - under);
      (*newOther)[j] = float(v - top[k]);
      const uint8_t* face = k * 4 + 4 <= bed.size() ? &bed[k * 4] : cut;
      std::copy(face, face + 4, &newColour[j * 4]);
    }
  }
  gpuSetScissorTest(false);
  writeStockPatch(sim, 0, 0, sim.cols, sim.rows, newTop, newColour, true);
  setOtherSide(sim, std::move(newOther), std::move(newOtherColour));
  sim.turned = !sim.turned;
}

void loadStockHeights(StockSim& sim, int32_t w, int32_t h, const std::vector<float>& heights,
                      const std::vector<uint8_t>& colours) {
  // w x h in 64 bits: a wrapped 32-bit product would let a short array be read past its end.
  if (w <= 0 || h <= 0 || uint64_t(heights.size()) < uint64_t(w) * uint64_t(h)) return;
  size_t cells = checkedCells(sim.cols, sim.rows, 4);
  double range = heightRange(sim);
  bool same = w == sim.cols && h == sim.rows;
  std::vector<float> depths(cells);
  auto at = [&](int32_t x, int32_t y) { return double(heights[size_t(y) * size_t(w) + size_t(x)]); };
  for (int32_t row = 0; row < sim.rows; ++row) {
    for (int32_t col = 0; col < sim.cols; ++col) {
      double z;
      if (same) {
        z = at(col, row);
      } else {
        // Bilinear sampling between cell centres: 2 source columns on 4 grid columns give sx =
        // 0.25 at column 1, a quarter of the way from source 0 to source 1. Column 0 gives -0.25,
        // which the clamps below turn into plain source 0.
        double sx = (col + 0.5) / sim.cols * w - 0.5, sy = (row + 0.5) / sim.rows * h - 0.5;
        int32_t x0 = int32_t(std::clamp(std::floor(sx), 0.0, double(w - 1)));
        int32_t y0 = int32_t(std::clamp(std::floor(sy), 0.0, double(h - 1)));
        int32_t x1 = std::min(x0 + 1, w - 1), y1 = std::min(y0 + 1, h - 1);
        double fx = std::clamp(sx - x0, 0.0, 1.0), fy = std::clamp(sy - y0, 0.0, 1.0);
        z = (at(x0, y0) * (1 - fx) + at(x1, y0) * fx) * (1 - fy) + (at(x0, y1) * (1 - fx) + at(x1, y1) * fx) * fy;
      }
      depths[size_t(row) * sim.cols + col] = depthOf(sim, z, range);
    }
  }
  // Incomplete colours are ignored as a whole, and the stock keeps those it has.
  bool withColours = uint64_t(colours.size()) >= uint64_t(w) * uint64_t(h) * 4;
  std::vector<uint8_t> texels;
  if (withColours) {
    texels.resize(cells * 4);
    for (int32_t row = 0; row < sim.rows; ++row) {
      int32_t sr = nearestSource(row, sim.rows, h);
      for (int32_t col = 0; col < sim.cols; ++col) {
        int32_t sc = nearestSource(col, sim.cols, w);
        const uint8_t* src = &colours[(size_t(sr) * size_t(w) + size_t(sc)) * 4];
        std::copy(src, src + 4, &texels[(size_t(row) * sim.cols + col) * 4]);
      }
    }
  }
  DrawStateScope keep;
  TempTarget tmp;
  tmp.depth = gpuNewTexture(sim.cols, sim.rows, TextureFormat::depth32F, depths.data(), false, true);
  tmp.colour = gpuNewTexture(sim.cols, sim.rows, TextureFormat::rgba8, withColours ? texels.data() : nullptr, false, true);
  tmp.target = gpuNewTextureTarget(tmp.colour, tmp.depth);
  if (!tmp.target || !tmp.target->complete) return;
  // The blit after this one writes colour as well as depth, so without saved colours the stock's
  // own are first put into the temporary target.
  if (!withColours)
    gpuBlitTargets(sim.simTarget, tmp.target, 0, 0, sim.cols, sim.rows, 0, 0, true, false, false, false);
  gpuBlitTargets(tmp.target, sim.simTarget, 0, 0, sim.cols, sim.rows, 0, 0, true, true, false, false);
  // The textures were written without the processor's copy, so it is dropped here rather than
  // patched.
  dropCutCopy(sim);
  if (sim.blocks) markSurfaceAllDirty(*sim.blocks);
}

void loadOtherSideHeights(StockSim& sim, int32_t w, int32_t h, const std::vector<float>& heights) {
  if (w <= 0 || h <= 0 || uint64_t(heights.size()) < uint64_t(w) * uint64_t(h)) {
    // Unusable data clears the other side rather than keeping the previous one.
    setOtherSide(sim, nullptr, nullptr);
    return;
  }
  auto out = std::make_shared<std::vector<float>>(checkedCells(sim.cols, sim.rows, 4));
  for (int32_t row = 0; row < sim.rows; ++row) {
    int32_t sr = nearestSource(row, sim.rows, h);
    for (int32_t col = 0; col < sim.cols; ++col) {
      int32_t sc = nearestSource(col, sim.cols, w);
      (*out)[size_t(row) * sim.cols + col] = heights[size_t(sr) * size_t(w) + size_t(sc)];
    }
  }
  // Without colours here, syncSimAtMark takes the material pattern for the face it turns up.
  setOtherSide(sim, std::move(out), nullptr);
}

}  // namespace mirsel
