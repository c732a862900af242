/*
 * Draws a height surface in passes, each of which loads a shader program's uniforms, binds
 * textures to fixed units, draws, and puts the shared GPU state back. The passes that draw terrain
 * tiles start from setTerrainUniforms, which clears the mode switches, and then turn on what they
 * need. The chosen levels are kept in the surface itself: the top pass renews them on request,
 * while the underside and sides choose them only when no tiles are counted yet. The picture from
 * above is an ordinary top pass under a temporary camera and matrix.
 */
#include "views/terrainpasses.h"

#include <algorithm>
#include <cmath>

#include "geometry/vec.h"
#include "views/camera.h"
#include "views/terrain.h"

namespace mirsel {

namespace {

// The result is a reference to one of the two arguments, so it is valid only as long as that
// texture object.
const GpuTexture& orOwn(const GpuTexture& given, const GpuTexture& own) { return given ? given : own; }

// Scales the bytes to 0..1, so 51 becomes 0.2 and 255 becomes 1. The fourth byte only tells the
// passes whether a side colour is given; it is not sent, and transparency comes from uAlpha.
void setSideColorUniform(Renderer3D& r, const SideColor& c) {
  gpuSetUniformVec4(r.blockProg, "uSideColor", c[0] / 255.0, c[1] / 255.0, c[2] / 255.0, 1.0);
}

// Levels of a surface not drawn yet this frame: by distance, cut-through at the bottom.
void selectLevelsIfNone(Renderer3D& r, HeightSurface& s, const StockPass& p) {
  // Levels already chosen are kept, so the underside and sides use the same tiles as the pass that
  // chose them.
  if (s.counts.tilesAll != 0) return;
  ZRange z = surfaceZRange(s, p.depth.depthMode, p.depth.depthNear, p.depth.depthFar, true, p.bottomZ);
  SurfaceParams params = surfaceParams(s, p.heightTex, p.depth.depthMode, p.depth.depthNear,
                                       p.depth.depthFar, true, p.bottomZ, false, 0, p.floorTex);
  selectTerrainLevels(r, s, z.zmin, z.zmax, true, p.fixedLevel, params, true);
}

// Translucent passes blend and, but for the top, write no depth.
void beginStockDraw(double alpha) {
  gpuSetDepthTest(true);
  gpuSetCullFace(false);
  // Without depth writes a translucent face does not hide what is drawn after it. At alpha 1
  // nothing is set here, so blending off and depth writes on must already hold on entry.
  if (alpha < 1) {
    gpuSetBlendMode(BlendMode::alpha);
    gpuSetBlend(true);
    gpuSetDepthWrite(false);
  }
}

// Runs after opaque and translucent draws alike, so the state afterwards does not depend on alpha.
// It also undoes the sampler changes of setTerrainUniforms and drawFlatBottom.
void endStockDraw() {
  gpuSetDepthWrite(true);
  gpuSetBlend(false);
  resetTerrainSamplers();
}

}  // namespace

// Must run before a pass sets its own values, because it writes 0 to the switches and 1 to uAlpha
// and would wipe out anything set earlier.
void setTerrainUniforms(Renderer3D& r, HeightSurface& s, const GpuTexture& heightTex,
                        const GpuTexture& colorTex, const TerrainDepth& depth, int32_t step) {
  const GpuShader& p = r.blockProg;
  gpuUseShader(p);
  gpuSetUniformInt(p, "uStep", step);
  gpuSetUniformInt(p, "uBlock", kSurfaceBlock);
  // A program keeps its uniform values between draws, so a switch turned on by one pass would
  // still be on in the next if it were not cleared here.
  for (const char* name : {"uFan", "uMode", "uCutThrough", "uPlanePass", "uHoleOn", "uUnlit", "uGray",
                           "uHasFloor", "uHasFloorColor", "uUseSideColor", "uWallFlat"})
    gpuSetUniformInt(p, name, 0);
  gpuSetUniformFloat(p, "uCutEps", 0.001);
  gpuSetUniformMat4(p, "uVP", r.viewProj);
  gpuSetUniformVec3(p, "uLightDir", r.lightDir.x, r.lightDir.y, r.lightDir.z);
  Vec3 eye = cameraEye(r.camera);
  gpuSetUniformVec3(p, "uEye", eye.x, eye.y, eye.z);
  gpuSetUniformFloat(p, "uAlpha", 1);
  gpuSetUniformInt(p, "uDepthOnly", r.depthOnly ? 1 : 0);
  gpuSetUniformVec2(p, "uOrigin", s.origin.x, s.origin.y);
  gpuSetUniformFloat(p, "uCell", s.cell);
  gpuSetUniformFloat(p, "uZScale", s.zScale);
  gpuSetUniformFloat(p, "uZOffset", s.zOffset);
  gpuSetUniformIVec2(p, "uSize", s.cols, s.rows);
  gpuSetUniformInt(p, "uDepthMode", depth.depthMode ? 1 : 0);
  gpuSetUniformFloat(p, "uDepthNear", depth.depthNear);
  gpuSetUniformFloat(p, "uDepthFar", depth.depthFar);
  gpuBindTexture(orOwn(heightTex, s.heightTex), 0);
  gpuSetUniformInt(p, "uHeight", 0);
  gpuBindTexture(orOwn(colorTex, s.colorTex), 1);
  gpuSetUniformInt(p, "uColor", 1);
  // The samplers get their units even when no floor is bound. uHasFloor and uHasFloorColor stay 0
  // until bindUndersideTextures supplies the textures.
  gpuSetUniformInt(p, "uFloor", 4);
  gpuSetUniformInt(p, "uFloorColor", 5);
  gpuSetUniformInt(p, "uNormalTex", 6);
  gpuSetUniformInt(p, "uFrag", s.fragShaded ? 1 : 0);
  // Units 1 and 5 leave nearest sampling here, and that outlasts the draw, so each pass that calls
  // this ends with resetTerrainSamplers.
  if (s.fragShaded) {
    gpuBindTexture(s.normalTex, 6);
    gpuBindSampler(1, true);
    gpuBindSampler(5, true);
  }
}

// The two textures are independent. A missing one leaves its flag untouched, which relies on
// setTerrainUniforms having cleared both flags before.
void bindUndersideTextures(Renderer3D& r, const GpuTexture& floorTex, const GpuTexture& floorColorTex) {
  if (floorTex) {
    gpuBindTexture(floorTex, 4);
    gpuSetUniformInt(r.blockProg, "uFloor", 4);
    gpuSetUniformInt(r.blockProg, "uHasFloor", 1);
  }
  if (floorColorTex) {
    gpuBindTexture(floorColorTex, 5);
    gpuSetUniformInt(r.blockProg, "uFloorColor", 5);
    gpuSetUniformInt(r.blockProg, "uHasFloorColor", 1);
  }
}

void resetTerrainSamplers() {
  gpuBindSampler(1, false);
  gpuBindSampler(5, false);
}

void drawTerrainTop(Renderer3D& r, HeightSurface& s, const TopPass& pass) {
  if (!surfaceDrawable(s)) return;
  const TerrainDepth& d = pass.depth;
  // With updateLevels off, the tiles chosen earlier are drawn as they stand, so a selection must
  // already have been made for this surface.
  if (pass.updateLevels)
    updateTerrainLevels(r, s, pass.heightTex, d.depthMode, d.depthNear, d.depthFar, pass.cutThrough,
                        pass.bottomZ, pass.useDistance, pass.fixedLevel, pass.planePass != 0,
                        pass.planeZ, true, pass.floorTex);
  setTerrainUniforms(r, s, pass.heightTex, pass.colorTex, d, 1);
  const GpuShader& p = r.blockProg;
  if (pass.sideColor[3] != 0) {
    gpuSetUniformInt(p, "uWallFlat", 1);
    setSideColorUniform(r, pass.sideColor);
  }
  if (pass.gray) gpuSetUniformInt(p, "uGray", 1);
  // The bottom height and floor textures reach the shader only for a cut-through pass.
  if (pass.cutThrough) {
    gpuSetUniformInt(p, "uCutThrough", 1);
    gpuSetUniformFloat(p, "uBottomZ", pass.bottomZ);
    bindUndersideTextures(r, pass.floorTex, pass.floorColorTex);
  }
  if (pass.planePass != 0) {
    gpuSetUniformInt(p, "uPlanePass", pass.planePass);
    gpuSetUniformFloat(p, "uPlaneZ", pass.planeZ);
  }
  const HoleRect& h = pass.hole;
  // The default hole has x0 = 1 and x1 = 0 and so stays off. A rectangle of zero width, with x0
  // equal to x1, still switches it on.
  if (!(h.x0 > h.x1 || h.y0 > h.y1)) {
    gpuSetUniformInt(p, "uHoleOn", 1);
    gpuSetUniformVec4(p, "uHole", h.x0, h.y0, h.x1, h.y1);
  }
  gpuSetUniformFloat(p, "uAlpha", pass.alpha);
  gpuSetDepthTest(true);
  gpuSetCullFace(false);
  // Only blending depends on alpha here. Depth writes are left as they are, unlike in
  // beginStockDraw, so a translucent top still hides what is drawn behind it later.
  bool blend = pass.alpha < 1;
  if (blend) {
    gpuSetBlendMode(BlendMode::alpha);
    gpuSetBlend(true);
  }
  drawTerrainInstances(r, s);
  if (blend) gpuSetBlend(false);
  resetTerrainSamplers();
}

void drawTerrainBottom(Renderer3D& r, HeightSurface& s, const StockPass& pass) {
  if (!surfaceDrawable(s)) return;
  selectLevelsIfNone(r, s, pass);
  // The single flat quad serves only when there is no floor texture, the surface is shaded per
  // fragment and the renderer does not ask for a meshed underside. Otherwise the tiles are drawn
  // again in mode 2.
  if (!pass.floorTex && s.fragShaded && !r.meshUnderside) {
    drawFlatBottom(r, s, pass);
    return;
  }
  setTerrainUniforms(r, s, pass.heightTex, pass.colorTex, pass.depth, 1);
  bindUndersideTextures(r, pass.floorTex, pass.floorColorTex);
  const GpuShader& p = r.blockProg;
  if (pass.sideColor[3] != 0) {
    gpuSetUniformInt(p, "uWallFlat", 1);
    setSideColorUniform(r, pass.sideColor);
  }
  // uMode tells the shared program which part it draws: 0 for the top, as setTerrainUniforms
  // leaves it, 1 for the sides and 2 for the underside.
  gpuSetUniformInt(p, "uMode", 2);
  gpuSetUniformFloat(p, "uBottomZ", pass.bottomZ);
  gpuSetUniformFloat(p, "uAlpha", pass.alpha);
  beginStockDraw(pass.alpha);
  drawTerrainInstances(r, s);
  endStockDraw();
}

// Uses floorProg, which setTerrainUniforms does not touch, so every input is loaded here. It needs
// no level selection, since it draws no tiles.
void drawFlatBottom(Renderer3D& r, HeightSurface& s, const StockPass& pass) {
  if (!surfaceDrawable(s)) return;
  const GpuShader& p = r.floorProg;
  gpuUseShader(p);
  gpuSetUniformMat4(p, "uVP", r.viewProj);
  gpuSetUniformVec2(p, "uOrigin", s.origin.x, s.origin.y);
  gpuSetUniformFloat(p, "uCell", s.cell);
  gpuSetUniformIVec2(p, "uSize", s.cols, s.rows);
  gpuSetUniformFloat(p, "uBottomZ", pass.bottomZ);
  gpuSetUniformFloat(p, "uCutEps", 0.001);
  gpuSetUniformFloat(p, "uZScale", s.zScale);
  gpuSetUniformFloat(p, "uZOffset", s.zOffset);
  gpuSetUniformInt(p, "uDepthMode", pass.depth.depthMode ? 1 : 0);
  gpuSetUniformFloat(p, "uDepthNear", pass.depth.depthNear);
  gpuSetUniformFloat(p, "uDepthFar", pass.depth.depthFar);
  gpuSetUniformVec3(p, "uLightDir", r.lightDir.x, r.lightDir.y, r.lightDir.z);
  Vec3 eye = cameraEye(r.camera);
  gpuSetUniformVec3(p, "uEye", eye.x, eye.y, eye.z);
  gpuSetUniformFloat(p, "uAlpha", pass.alpha);
  gpuSetUniformFloat(p, "uFrontZ", -1);
  gpuBindTexture(orOwn(pass.heightTex, s.heightTex), 0);
  gpuSetUniformInt(p, "uHeight", 0);
  gpuBindTexture(orOwn(pass.colorTex, s.colorTex), 1);
  gpuSetUniformInt(p, "uColor", 1);
  // Set whatever fragShaded says, unlike in setTerrainUniforms; endStockDraw switches it back.
  gpuBindSampler(1, true);
  gpuSetUniformInt(p, "uFloorColor", 5);
  // Written as 0 or 1 on each call, because nothing else clears this program's flag.
  gpuSetUniformInt(p, "uHasFloorColor", pass.floorColorTex ? 1 : 0);
  if (pass.floorColorTex) {
    gpuBindTexture(pass.floorColorTex, 5);
    gpuBindSampler(5, true);
  }
  beginStockDraw(pass.alpha);
  gpuDraw(r.fullscreenMesh, PrimitiveKind::triangles, 0, 6);
  endStockDraw();
}

void drawTerrainSides(Renderer3D& r, HeightSurface& s, const StockPass& pass) {
  if (!surfaceDrawable(s)) return;
  selectLevelsIfNone(r, s, pass);
  setTerrainUniforms(r, s, pass.heightTex, pass.colorTex, pass.depth, 1);
  const GpuShader& p = r.blockProg;
  gpuSetUniformFloat(p, "uBottomZ", pass.bottomZ);
  bindUndersideTextures(r, pass.floorTex, pass.floorColorTex);
  if (pass.sideColor[3] != 0) {
    // The sides take the flat colour through uUseSideColor, where the top and underside use
    // uWallFlat.
    gpuSetUniformInt(p, "uUseSideColor", 1);
    setSideColorUniform(r, pass.sideColor);
  }
  gpuSetUniformInt(p, "uMode", 1);
  gpuSetUniformFloat(p, "uAlpha", pass.alpha);
  beginStockDraw(pass.alpha);
  struct Edge {
    double nx, ny;
    int32_t stepX, stepY, startX, startY, flip;
  };
  // Each row holds the outward normal, the cell step along the edge, the first cell and the flip
  // flag. With 100 columns the second edge starts at cell (99, 0) and runs in y with normal (1,
  // 0). The row order must match the edge order of sideLists.
  const Edge edges[4] = {{0, -1, 1, 0, 0, 0, 0},
                         {1, 0, 0, 1, s.cols - 1, 0, 0},
                         {0, 1, 1, 0, 0, s.rows - 1, 1},
                         {-1, 0, 0, 1, 0, 0, 1}};
  int32_t startAt = gpuUniformLocation(p, "uEdgeStart");
  int32_t stepAt = gpuUniformLocation(p, "uStep");
  for (int32_t e = 0; e < 4; ++e) {
    const Edge& edge = edges[e];
    gpuSetUniformVec3(p, "uEdgeNormal", edge.nx, edge.ny, 0);
    gpuSetUniformIVec2(p, "uEdgeStep", edge.stepX, edge.stepY);
    gpuSetUniformInt(p, "uEdgeFlip", edge.flip);
    gpuSetUniformIVec2At(p, startAt, edge.startX, edge.startY);
    for (int32_t level = 0; level < 4; ++level) {
      // The lists are grouped by edge, four levels each: edge 2 at level 3 is entry 11 of 0..15.
      const InstanceRange& range = s.sideLists[e * 4 + level];
      if (range.count == 0) continue;
      // Levels 0 to 3 give steps of 1, 2, 4 and 8, replacing the 1 that setTerrainUniforms loaded.
      gpuSetUniformIntAt(p, stepAt, 1 << level);
      gpuDrawInstanced(s.instanceMesh, PrimitiveKind::triangleStrip, 0, 2 * levelVertices(level), range.count,
                       range.first);
    }
  }
  endStockDraw();
}

void renderTerrainImage(Renderer3D& r, HeightSurface& s, const GpuTarget& target, bool gray, const Bounds& frame) {
  OrbitCamera savedCamera = r.camera;
  Mat4 savedViewProj = r.viewProj;
  const double w = frame.maxX - frame.minX, h = frame.maxY - frame.minY;
  r.camera.target = {frame.minX + 0.5 * w, frame.minY + 0.5 * h, 0};
  r.camera.yaw = 0;
  r.camera.pitch = M_PI / 2 - 0.001;
  // The framing comes from the orthographic matrix below; the camera supplies the eye position for
  // the shader. A frame of 200 by 100 gives a distance of 900.
  r.camera.distance = 4 * std::max(w, h) + 100;
  r.viewProj = ortho(frame.minX, frame.maxX, frame.minY, frame.maxY, -100000, 100000);
  // A scissor rectangle or disabled depth writes can also restrict a clear, so both are settled
  // before the target is begun.
  gpuSetScissorTest(false);
  gpuSetBlend(false);
  gpuSetDepthWrite(true);
  gpuBeginTarget(target, clearColor(0, 0, 0, 0, true));
  TopPass pass;
  // Distance plays no part in a picture, so the whole surface is asked for at fixed level 0.
  pass.useDistance = false;
  pass.fixedLevel = 0;
  pass.gray = gray;
  drawTerrainTop(r, s, pass);
  gpuEndTarget(nullptr);
  r.camera = savedCamera;
  r.viewProj = savedViewProj;
}

}  // namespace mirsel
