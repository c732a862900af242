// The cutters' true cut over the simulated stock. The height field's walls are stair-stepped by its
// cells and cannot hold an undercut; this pass cuts the volume each visible toolpath's cutter has
// swept so far out of the picture already drawn, on the GPU: where the drawn surface lies inside a
// swept volume the far wall of that volume shows instead, a wall hanging in the air gives way to the
// stock surface behind it, and three layers let one cut be seen through another. The result is
// blended over the picture and written to its depth. Main thread only.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "geometry/types.h"
#include "gpu/gpu.h"
#include "views/batches.h"
#include "views/renderer3d.h"
#include "views/terrainpasses.h"

namespace mirsel {

// One visible toolpath's sweep as of the current step.
struct CutSweepItem {
  SweepGeometryRef geometry;
  int32_t count = 0;   // indices of the steps cut so far
  double cutSeg = 0;   // the step under way: its far end is at the cutter
  Vec3 cutPos;         // the cutter tip's position
  Vec3 cutLeft;        // the cutter's left axis
  Vec3 cutFwd;         // the cutter's forward axis
  bool showCutter = false;
  std::array<double, 3> cutColor{-1, 0, 0};  // a negative red takes the stock's own colour
};

// The stock the sweeps are cut out of: its colours one texel per cell from the origin, and its
// heights as depths 0..1 between bottomZ and topZ (none leaves out the march behind walls).
struct CutSweepStock {
  GpuTexture colors;
  double originX = 0, originY = 0, cell = 1;
  GpuTexture heights;
  double bottomZ = 0, topZ = 1;
  SideColor sideColor{0, 0, 0, 0};  // fourth byte 0: steep faces take the deepest cell's colour
};

// Draws the first count items over the picture in the current viewport, whose depth sceneDepth holds
// (a texture of the viewport's size). alpha below 1 makes the cuts as see-through as the stock and
// writes no depth. Leaves blending off, the depth test on with less-than, depth writes on, culling
// off. Nothing is drawn, and no target made, when count is 0.
void drawCutSweeps(Renderer3D& renderer, const std::vector<CutSweepItem>& items, int32_t count,
                   const GpuTexture& sceneDepth, const CutSweepStock& stock, double alpha);

}  // namespace mirsel
