// How the 3D view shows a simulated block: the terrain passes fed with the simulation's depth
// texture and block grid, cut colours or the material, the side colour, the other side of a turned
// block as the floor seen through the cut-throughs, and a copy of the picture's depth for the pass
// that draws the cutters' true sweeps over it. Main thread only, with the graphics context current.
#pragma once
#include <cstdint>

#include "gpu/gpu.h"
#include "simulation/stocksim.h"
#include "views/renderer3d.h"
#include "views/terrainpasses.h"

namespace mirsel {

// The colours on the top surface: the cut colours, or the material pattern as the block lies now.
GpuTexture stockColourTexture(StockSim& sim);
// (0, 0, 0, 0) while the walls take the cut colours, else the material's base colour.
SideColor stockSideColour(const StockSim& sim);

// The other side's heights and colours as textures, remade once per change of the other side; both
// none on a single-sided block, colours none when the other side has none.
struct OtherSideTextures {
  GpuTexture heights;
  GpuTexture colours;
};
OtherSideTextures otherSideTextures(StockSim& sim);

// The block classes and the level of detail of the simulation's grid for the current camera.
void updateSimBlockClasses(StockSim& sim, Renderer3D& renderer);
void updateSimDetail(StockSim& sim, Renderer3D& renderer, int32_t fixedLevel);

// The three stock passes. withDetail chooses the level of detail first; hole: where a finer
// surface is drawn instead (empty when a minimum exceeds its maximum).
void drawSimSurface(StockSim& sim, Renderer3D& renderer, int32_t level, double alpha, bool withDetail,
                    const HoleRect& hole);
void drawSimUnderside(StockSim& sim, Renderer3D& renderer, int32_t level, double alpha);
void drawSimSides(StockSim& sim, Renderer3D& renderer, int32_t level, double alpha);

// Whether the underside cannot be seen: no other side, and the eye above the bottom.
bool simBottomHidden(const StockSim& sim, double eyeZ);

// Copies the depth of the current viewport of the picture being drawn into the simulation's
// view-depth target (made or remade at the viewport's size, at least 1 x 1); ok when the copy
// succeeded, with the viewport rectangle.
struct ViewDepthCopy {
  bool ok = false;
  int32_t x = 0, y = 0, width = 0, height = 0;
};
ViewDepthCopy viewDepthTarget(StockSim& sim);

}  // namespace mirsel
