// The cut-sweep pass: three layers of face counting, far wall and march into the renderer's own
// targets, then one composite over the picture.
#include "views/cutsweeps.h"

#include <algorithm>
#include <cmath>

#include "views/camera.h"

namespace mirsel {

namespace {

void destroyTarget(GpuTarget& t) {
  if (t) gpuDestroyTarget(t);
  // Emptying the handle matters as much as freeing the target: ensureSweepTargets takes an empty
  // wallTarget as the sign that it must be made again.
  t.reset();
}

// The five targets at the view's size: remade, all together, when the size changed; the wall
// target again on the first pass that needs it.
void ensureSweepTargets(Renderer3D& r, int32_t w, int32_t h, bool march) {
  // countTarget's size answers for all five targets, so none may be remade alone at another size.
  // wallTarget is only dropped here and made below once a march asks for it, at the current size.
  if (!r.countTarget || r.countTarget->width != w || r.countTarget->height != h) {
    destroyTarget(r.countTarget);
    for (GpuTarget& t : r.exitTargets) destroyTarget(t);
    destroyTarget(r.wallTarget);
    r.countTarget = gpuNewTarget(w, h, false, 0, TextureFormat::rgba8, false);
    for (GpuTarget& t : r.exitTargets) t = gpuNewTarget(w, h, true, 0, TextureFormat::rgba8, true);
  }
  if (march && !r.wallTarget) r.wallTarget = gpuNewTarget(w, h, true, 0, TextureFormat::rgba8, true);
}

// The exit targets must have a depth texture, since the next layer and the composite read it.
// wallTarget is not tested: without it drawCutSweeps goes on, with the far walls drawn straight
// into the exit targets.
bool targetsUsable(const Renderer3D& r) {
  if (!r.countTarget || !r.countTarget->complete) return false;
  for (const GpuTarget& t : r.exitTargets)
    if (!t || !gpuTargetDepth(t)) return false;
  return true;
}

// The world size of one pixel: constant for an orthographic camera, per unit of distance in
// perspective.
Vec2 pixelSize(const OrbitCamera& c) {
  // With a field of view of 90 degrees (in radians here) and 1000 pixels of height, p is 2 * 1 /
  // 1000 = 0.002. An orthographic camera at distance 500 then gives {1, 0}, a perspective one {0,
  // 0.002}.
  double p = 2 * std::tan(c.fov / 2) / std::max(c.viewHeight, 1.0);
  return c.ortho ? Vec2{c.distance * p, 0} : Vec2{0, p};
}

struct PassFrame {
  int32_t w, h;
  Vec3 eye;
  Vec2 pixel;
  Mat4 invVP;
  bool march;
};

// Makes the sweep program current, so it must run before drawItemFaces, which sets only the
// per-item uniforms. The callers bind their textures to the units named here: 0 the depth to look
// behind, 1 the counts, 2 the stock's colours. mode is 0 for counting and 1 for far walls.
void setLayerUniforms(Renderer3D& r, const PassFrame& f, const CutSweepStock& s, double floorBias, int32_t mode) {
  const GpuShader& p = r.sweepProg;
  gpuUseShader(p);
  gpuSetUniformMat4(p, "uVP", r.viewProj);
  gpuSetUniformVec3(p, "uEye", f.eye.x, f.eye.y, f.eye.z);
  gpuSetUniformVec2(p, "uSize", f.w, f.h);
  gpuSetUniformFloat(p, "uPixelConst", f.pixel.x);
  gpuSetUniformFloat(p, "uPixelPerDist", f.pixel.y);
  gpuSetUniformFloat(p, "uBiasMin", 0.2 * s.cell);
  gpuSetUniformVec3(p, "uLightDir", r.lightDir.x, r.lightDir.y, r.lightDir.z);
  gpuSetUniformVec2(p, "uOrigin", s.originX, s.originY);
  gpuSetUniformFloat(p, "uCell", s.cell);
  gpuSetUniformInt(p, "uBehind", 0);
  gpuSetUniformInt(p, "uCount", 1);
  gpuSetUniformInt(p, "uColor", 2);
  gpuSetUniformFloat(p, "uFloorBias", floorBias);
  gpuSetUniformInt(p, "uMode", mode);
}

void drawItemFaces(Renderer3D& r, const std::vector<CutSweepItem>& items, int32_t count, bool farWall) {
  const GpuShader& p = r.sweepProg;
  for (int32_t i = 0; i < count; ++i) {
    const CutSweepItem& item = items[size_t(i)];
    if (!item.geometry || !item.geometry->mesh) continue;
    const SweepGeometry& g = *item.geometry;
    gpuSetUniformFloat(p, "uCutSeg", item.cutSeg);
    gpuSetUniformVec3(p, "uCutPos", item.cutPos.x, item.cutPos.y, item.cutPos.z);
    gpuSetUniformVec3(p, "uCutLeft", item.cutLeft.x, item.cutLeft.y, item.cutLeft.z);
    gpuSetUniformVec3(p, "uCutFwd", item.cutFwd.x, item.cutFwd.y, item.cutFwd.z);
    if (farWall) gpuSetUniformVec3(p, "uCutColor", item.cutColor[0], item.cutColor[1], item.cutColor[2]);
    // The count is capped at the sweep's own indices. With nothing cut yet n is 0, and the cutter
    // itself can still be drawn.
    const int32_t n = std::min(item.count, g.sweepIndexCount);
    if (n > 0) gpuDrawIndexed(g.mesh, PrimitiveKind::triangles, 0, n);
    if (item.showCutter && g.cutterCount > 0) gpuDrawIndexed(g.mesh, PrimitiveKind::triangles, g.cutterFirst, g.cutterCount);
  }
}

// Phase 1 of a layer: per pixel, the faces behind the surface, by the way they face.
void countFaces(Renderer3D& r, const PassFrame& f, const std::vector<CutSweepItem>& items, int32_t count,
                const GpuTexture& behind, const CutSweepStock& s, int layer) {
  gpuBeginTarget(r.countTarget, clearColor(0, 0, 0, 0, false));
  // Every face has to add to its pixel whatever the drawing order, hence no depth test, no culling
  // and additive blending on a target cleared to zero.
  gpuSetDepthTest(false);
  gpuSetDepthWrite(false);
  gpuSetBlendMode(BlendMode::add);
  gpuSetBlend(true);
  gpuSetCullFace(false);
  setLayerUniforms(r, f, s, layer == 0 ? -0.1 : 0.1, 0);
  gpuBindTexture(behind, 0);
  // Unit 1 is meant for the counts, but countTarget is being drawn into here and a texture must
  // not be sampled while it is the target, so the stock's colours fill the unit.
  gpuBindTexture(s.colors, 1);
  gpuBindTexture(s.colors, 2);
  drawItemFaces(r, items, count, false);
  gpuEndTarget(nullptr);
}

// Phase 2: the nearest face turned away from the eye behind the surface, where the counts say the
// surface lies inside a volume.
void drawFarWalls(Renderer3D& r, const PassFrame& f, const std::vector<CutSweepItem>& items, int32_t count,
                  const GpuTexture& behind, const CutSweepStock& s, int layer, const GpuTarget& into) {
  gpuBeginTarget(into, clearColor(0, 0, 0, 0, true));
  // Culling front faces leaves those turned away from the eye, and the less-than test keeps the
  // nearest of them. The counts on unit 1 must belong to this same layer, so countFaces has to run
  // just before.
  gpuSetDepthTest(true);
  gpuSetDepthFunc(DepthFunc::less);
  gpuSetDepthWrite(true);
  gpuSetBlend(false);
  gpuSetCullFront(true);
  setLayerUniforms(r, f, s, layer == 0 ? -0.1 : 0.1, 1);
  gpuBindTexture(behind, 0);
  gpuBindTexture(gpuTargetColor(r.countTarget), 1);
  gpuBindTexture(s.colors, 2);
  drawItemFaces(r, items, count, true);
  gpuSetCullFront(false);
  gpuEndTarget(nullptr);
}

// Phase 3: from a wall hanging in the air along the ray to the stock surface behind it.
void marchBehindWalls(Renderer3D& r, const PassFrame& f, const CutSweepStock& s, const GpuTarget& into) {
  gpuBeginTarget(into, clearColor(0, 0, 0, 0, true));
  gpuSetDepthTest(true);
  // Depth is written only while the depth test is on, so the test stays on and is made to pass
  // always. Blending is still off from drawFarWalls.
  gpuSetDepthFunc(DepthFunc::always);
  gpuSetDepthWrite(true);
  gpuSetCullFace(false);
  const GpuShader& p = r.cutWallProg;
  gpuUseShader(p);
  gpuBindTexture(gpuTargetColor(r.wallTarget), 0);
  gpuBindTexture(gpuTargetDepth(r.wallTarget), 1);
  gpuBindTexture(s.colors, 2);
  gpuBindTexture(s.heights, 3);
  gpuSetUniformInt(p, "uWall", 0);
  gpuSetUniformInt(p, "uWallDepth", 1);
  gpuSetUniformInt(p, "uColor", 2);
  gpuSetUniformInt(p, "uHeight", 3);
  gpuSetUniformMat4(p, "uVP", r.viewProj);
  gpuSetUniformMat4(p, "uInvVP", f.invVP);
  gpuSetUniformVec3(p, "uLightDir", r.lightDir.x, r.lightDir.y, r.lightDir.z);
  gpuSetUniformVec2(p, "uOrigin", s.originX, s.originY);
  gpuSetUniformFloat(p, "uCell", s.cell);
  // Here uSize is the height field's size in texels, not the view's in pixels as in the sweep
  // program.
  gpuSetUniformIVec2(p, "uSize", s.heights->width, s.heights->height);
  gpuSetUniformFloat(p, "uZScale", 1);
  gpuSetUniformFloat(p, "uZOffset", 0);
  gpuSetUniformInt(p, "uDepthMode", 1);
  gpuSetUniformFloat(p, "uDepthNear", s.bottomZ);
  gpuSetUniformFloat(p, "uDepthFar", s.topZ);
  gpuSetUniformFloat(p, "uBottom", s.bottomZ);
  const SideColor& c = s.sideColor;
  // The fourth value is a switch, not an opacity: bytes {255, 51, 0, 9} become 1, 0.2, 0 and 1,
  // and a fourth byte of 0 gives 0.
  gpuSetUniformVec4(p, "uSideColor", c[0] / 255.0, c[1] / 255.0, c[2] / 255.0, c[3] != 0 ? 1.0 : 0.0);
  gpuDraw(r.fullscreenMesh, PrimitiveKind::triangles, 0, 3);
  gpuSetDepthFunc(DepthFunc::less);
  gpuEndTarget(nullptr);
}

// The deepest wall found, over the picture; a shallow cut behind a wall fades.
void compositeWalls(Renderer3D& r, const PassFrame& f, const GpuTexture& sceneDepth, double cell, double alpha) {
  gpuSetBlendMode(BlendMode::alpha);
  gpuSetBlend(true);
  gpuSetCullFace(false);
  const GpuShader& p = r.cutCompositeProg;
  gpuUseShader(p);
  static const char* const kExit[] = {"uExit0", "uExit1", "uExit2"};
  static const char* const kDepth[] = {"uDepth0", "uDepth1", "uDepth2"};
  for (int i = 0; i < 3; ++i) {
    // Layers take texture units in pairs, colour then depth: layer 2 gets 4 and 5, which leaves 6
    // for the scene's depth.
    gpuBindTexture(gpuTargetColor(r.exitTargets[size_t(i)]), 2 * i);
    gpuBindTexture(gpuTargetDepth(r.exitTargets[size_t(i)]), 2 * i + 1);
    gpuSetUniformInt(p, kExit[i], 2 * i);
    gpuSetUniformInt(p, kDepth[i], 2 * i + 1);
  }
  gpuBindTexture(sceneDepth, 6);
  gpuSetUniformInt(p, "uSceneDepth", 6);
  gpuSetUniformMat4(p, "uInvVP", f.invVP);
  gpuSetUniformFloat(p, "uFade", 2 * cell);
  gpuSetUniformFloat(p, "uAlpha", alpha);
  gpuSetDepthTest(true);
  gpuSetDepthFunc(DepthFunc::always);
  gpuSetDepthWrite(alpha >= 1);
  gpuDraw(r.fullscreenMesh, PrimitiveKind::triangles, 0, 3);
  gpuSetDepthFunc(DepthFunc::less);
  gpuSetDepthWrite(true);
  gpuSetBlend(false);
}

}  // namespace

void drawCutSweeps(Renderer3D& renderer, const std::vector<CutSweepItem>& items, int32_t count,
                   const GpuTexture& sceneDepth, const CutSweepStock& stock, double alpha) {
  count = std::min(count, int32_t(std::min<size_t>(items.size(), 2147483647)));
  if (count <= 0 || !sceneDepth || !stock.colors) return;
  Renderer3D& r = renderer;
  const GpuRect vp = gpuGetViewport();
  PassFrame f{std::max(vp.width, 1), std::max(vp.height, 1), cameraEye(r.camera), pixelSize(r.camera),
              toMat4(cameraInverseViewProjectionD(r.camera)), false};
  const bool wantMarch = stock.heights && r.wallPass;
  ensureSweepTargets(r, f.w, f.h, wantMarch);
  if (!targetsUsable(r)) return;
  f.march = wantMarch && r.wallTarget && gpuTargetDepth(r.wallTarget);
  // Clears of the pass's own targets are not the caller's scissor's business.
  const bool scissor = gpuScissorEnabled();
  gpuSetScissorTest(false);
  for (int layer = 0; layer < 3; ++layer) {
    // Layer 1 looks behind the depth left in exitTargets[0] and layer 2 behind that in
    // exitTargets[1], so the layers cannot be reordered. wallTarget is cleared and used again in
    // each.
    const GpuTexture behind = layer == 0 ? sceneDepth : gpuTargetDepth(r.exitTargets[size_t(layer - 1)]);
    countFaces(r, f, items, count, behind, stock, layer);
    drawFarWalls(r, f, items, count, behind, stock, layer, f.march ? r.wallTarget : r.exitTargets[size_t(layer)]);
    if (f.march) marchBehindWalls(r, f, stock, r.exitTargets[size_t(layer)]);
  }
  // The caller's scissor comes back before the composite, because that step draws into the
  // caller's own picture.
  gpuSetScissorTest(scissor);
  compositeWalls(r, f, sceneDepth, stock.cell, alpha);
  gpuUnuseShader();
}

}  // namespace mirsel
