// The draw passes of a height surface: the top with its steep walls, the underside, the four side
// strips that close a block of stock, and a picture of a surface seen from straight above. All draw
// the blocks chosen by the terrain's level of detail with blockProg (the flat underside with
// floorProg), and leave the depth test on and face culling off, depth writes on, blending off and
// colour units 1 and 5 back on nearest sampling.
#pragma once
#include <array>
#include <cstdint>

#include "gpu/gpu.h"
#include "simulation/heightsurface.h"
#include "views/renderer3d.h"

namespace mirsel {

// Where a finer surface is drawn in place of this one; empty when x0 > x1 or y0 > y1.
struct HoleRect {
  double x0 = 1, y0 = 1, x1 = 0, y1 = 0;
};

// The hole a finer surface over the area b leaves in this one.
inline HoleRect holeOf(const Bounds& b) { return {b.minX, b.minY, b.maxX, b.maxY}; }

// How a pass reads the heights: depths 0..1 between depthNear and depthFar, or raw heights.
struct TerrainDepth {
  bool depthMode = false;
  double depthNear = 0, depthFar = 1;
};

// Side colour r, g, b, a; alpha 0: none.
using SideColor = std::array<uint8_t, 4>;

void setTerrainUniforms(Renderer3D& r, HeightSurface& s, const GpuTexture& heightTex,
                        const GpuTexture& colorTex, const TerrainDepth& depth, int32_t step);
void bindUndersideTextures(Renderer3D& r, const GpuTexture& floorTex, const GpuTexture& floorColorTex);
void resetTerrainSamplers();

struct TopPass {
  GpuTexture heightTex, colorTex;  // none: the surface's own
  TerrainDepth depth;
  int32_t fixedLevel = 0;
  bool gray = false;
  bool cutThrough = false;
  double bottomZ = 0;
  GpuTexture floorTex, floorColorTex;
  SideColor sideColor{0, 0, 0, 0};
  bool useDistance = true;
  int32_t planePass = 0;
  double planeZ = 0;
  double alpha = 1;
  bool updateLevels = true;
  HoleRect hole;
};
void drawTerrainTop(Renderer3D& r, HeightSurface& s, const TopPass& pass);

// The underside and side passes share their inputs.
struct StockPass {
  GpuTexture heightTex, colorTex;
  TerrainDepth depth;
  int32_t fixedLevel = 0;
  double bottomZ = 0;
  double alpha = 1;
  GpuTexture floorTex, floorColorTex;
  SideColor sideColor{0, 0, 0, 0};
};
void drawTerrainBottom(Renderer3D& r, HeightSurface& s, const StockPass& pass);
void drawFlatBottom(Renderer3D& r, HeightSurface& s, const StockPass& pass);
void drawTerrainSides(Renderer3D& r, HeightSurface& s, const StockPass& pass);

// The surface from straight above, framing exactly the rectangle frame (mm), into the target; the
// renderer's camera and view-projection are restored afterwards. The mesh runs through the cells'
// centres: a frame wider than that leaves its border undrawn, so a caller that wants a whole field's
// rectangle covered draws a surface one cell larger all round.
void renderTerrainImage(Renderer3D& r, HeightSurface& s, const GpuTarget& target, bool gray, const Bounds& frame);

}  // namespace mirsel
