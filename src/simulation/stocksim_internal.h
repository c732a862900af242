// What only the simulated stock's own files share: its two programs and the snapshot clean-up.
#pragma once
#include "simulation/stocksim.h"

namespace mirsel {

GpuShader newCuttingProgram();
GpuShader newPatternProgram();
// Destroys every snapshot slot and stops snapshots until the moves are uploaded again.
void clearSnapshots(StockSim& sim);
// The cutting pass's fixed state and uniforms, as every cutting draw sets them.
void beginCutting(StockSim& sim);
void setCuttingColourWrites(const StockSim& sim);
// The stored depths (0 the bottom, 1 the uncut top) read back and written as they are, for edits
// that must leave the cells they do not change bit for bit as they were.
std::vector<float> readStockDepths(StockSim& sim);
void writeStockDepths(StockSim& sim, int32_t x0, int32_t y0, int32_t w, int32_t h,
                      const std::vector<float>& depths, const std::vector<uint8_t>& colours,
                      bool withColours);

}  // namespace mirsel
