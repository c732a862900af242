// The simulated block through the terrain passes. One appearance holds for both surfaces: when the
// block shows its material, top, walls and floor show the pattern as the block lies now; when it
// shows cut colours, the top shows the cut colours and the floor the other side's stored ones.
#include "views/simdisplay.h"

#include <algorithm>

#include "tools/material.h"
#include "views/blockclasses.h"
#include "views/terrain.h"

namespace mirsel {

namespace {

bool showsMaterial(const StockSim& sim) { return !sim.colourByMove && sim.writeColours; }

SideColor materialSideColour(const StockSim& sim) {
  std::array<float, 3> c = skinBaseColor(MaterialSkin(sim.material));
  auto byte = [](float v) { return uint8_t(std::clamp(double(v), 0.0, 1.0) * 255.0); };
  return {byte(c[0]), byte(c[1]), byte(c[2]), 255};
}

TerrainDepth simDepth(const StockSim& sim) { return TerrainDepth{true, sim.zBottom, sim.zTop}; }

void destroyTexture(GpuTexture& t) {
  if (t) gpuDestroyTexture(t);
  t.reset();
}

// The floor colours of the top and side passes: the shown pattern in place of the other side's
// stored colours while the block shows its material.
GpuTexture topFloorColours(StockSim& sim, const OtherSideTextures& other) {
  if (other.colours && showsMaterial(sim)) return stockPatternTexture(sim);
  return other.colours;
}

StockPass stockPass(StockSim& sim, int32_t level, double alpha, const OtherSideTextures& other) {
  StockPass p;
  p.heightTex = sim.depthTex;
  p.colorTex = stockColourTexture(sim);
  p.depth = simDepth(sim);
  p.fixedLevel = level;
  p.bottomZ = sim.zBottom;
  p.alpha = alpha;
  p.floorTex = other.heights;
  return p;
}

}  // namespace

GpuTexture stockColourTexture(StockSim& sim) {
  if (sim.colourByMove || !sim.writeColours) return sim.colourTex;
  return stockPatternTexture(sim);
}

SideColor stockSideColour(const StockSim& sim) {
  if (sim.colourByMove) return {0, 0, 0, 0};
  return materialSideColour(sim);
}

OtherSideTextures otherSideTextures(StockSim& sim) {
  if (!sim.otherHeights) return {};
  if (sim.otherRevision != sim.otherTexRevision) {
    destroyTexture(sim.otherHeightsTex);
    destroyTexture(sim.otherColoursTex);
    const size_t cells = size_t(std::max(sim.cols, 0)) * size_t(std::max(sim.rows, 0));
    // Arrays shorter than the grid (a damaged saved block) give no texture rather than a read
    // past their end.
    if (sim.otherHeights->size() >= cells)
      sim.otherHeightsTex = gpuNewTexture(sim.cols, sim.rows, TextureFormat::r32F, sim.otherHeights->data(), false, true);
    if (sim.otherColours && sim.otherColours->size() >= cells * 4)
      sim.otherColoursTex = gpuNewTexture(sim.cols, sim.rows, TextureFormat::rgba8, sim.otherColours->data(), false, true);
    sim.otherTexRevision = sim.otherRevision;
  }
  return {sim.otherHeightsTex, sim.otherColoursTex};
}

void updateSimBlockClasses(StockSim& sim, Renderer3D& renderer) {
  if (!sim.blocks) return;
  const OtherSideTextures other = otherSideTextures(sim);
  refreshTerrainClasses(renderer, *sim.blocks, sim.depthTex, true, sim.zBottom, sim.zTop, true, sim.zBottom,
                        false, 0, other.heights);
}

void updateSimDetail(StockSim& sim, Renderer3D& renderer, int32_t fixedLevel) {
  if (!sim.blocks) return;
  const OtherSideTextures other = otherSideTextures(sim);
  updateTerrainLevels(renderer, *sim.blocks, sim.depthTex, true, sim.zBottom, sim.zTop, true, sim.zBottom, true,
                      fixedLevel, false, 0, true, other.heights);
}

void drawSimSurface(StockSim& sim, Renderer3D& renderer, int32_t level, double alpha, bool withDetail,
                    const HoleRect& hole) {
  if (!sim.blocks) return;
  const OtherSideTextures other = otherSideTextures(sim);
  TopPass p;
  p.heightTex = sim.depthTex;
  p.colorTex = stockColourTexture(sim);
  p.depth = simDepth(sim);
  p.fixedLevel = level;
  p.cutThrough = true;
  p.bottomZ = sim.zBottom;
  p.floorTex = other.heights;
  p.floorColorTex = topFloorColours(sim, other);
  p.sideColor = stockSideColour(sim);
  p.alpha = alpha;
  p.updateLevels = withDetail;
  p.hole = hole;
  drawTerrainTop(renderer, *sim.blocks, p);
}

void drawSimUnderside(StockSim& sim, Renderer3D& renderer, int32_t level, double alpha) {
  if (!sim.blocks) return;
  const OtherSideTextures other = otherSideTextures(sim);
  StockPass p = stockPass(sim, level, alpha, other);
  if (showsMaterial(sim))
    p.floorColorTex = stockPatternTexture(sim);
  else if (other.colours)
    p.floorColorTex = other.colours;
  else
    p.floorColorTex = sim.patternTex;
  p.sideColor = stockSideColour(sim);
  drawTerrainBottom(renderer, *sim.blocks, p);
}

void drawSimSides(StockSim& sim, Renderer3D& renderer, int32_t level, double alpha) {
  if (!sim.blocks) return;
  const OtherSideTextures other = otherSideTextures(sim);
  StockPass p = stockPass(sim, level, alpha, other);
  p.floorColorTex = topFloorColours(sim, other);
  // The sides show the material whatever colours the cuts take.
  p.sideColor = materialSideColour(sim);
  drawTerrainSides(renderer, *sim.blocks, p);
}

bool simBottomHidden(const StockSim& sim, double eyeZ) { return !sim.otherHeights && eyeZ > sim.zBottom; }

ViewDepthCopy viewDepthTarget(StockSim& sim) {
  const GpuRect vp = gpuGetViewport();
  const int32_t w = std::max(vp.width, 1), h = std::max(vp.height, 1);
  if (!sim.viewDepthTex || !sim.viewDepthTarget || sim.viewDepthTex->width != w || sim.viewDepthTex->height != h) {
    if (sim.viewDepthTarget) gpuDestroyTarget(sim.viewDepthTarget);
    sim.viewDepthTarget.reset();
    destroyTexture(sim.viewDepthTex);
    sim.viewDepthTex = gpuNewTexture(w, h, TextureFormat::depth24Stencil8, nullptr, false, true);
    sim.viewDepthTarget = gpuNewTextureTarget(nullptr, sim.viewDepthTex);
  }
  return {gpuCopyViewportDepth(sim.viewDepthTarget), vp.x, vp.y, vp.width, vp.height};
}

}  // namespace mirsel
