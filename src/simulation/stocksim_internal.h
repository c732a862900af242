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

}  // namespace mirsel
