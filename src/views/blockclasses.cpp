/*
 * Classifies the blocks of a height surface on the GPU and brings the results back to the CPU
 * later. updateBlockClasses draws normals and then classes for the changed rectangles, adds the
 * affected blocks to pendingRect and starts a read-back when one is due. collectBlockClasses takes
 * finished read-backs, oldest first, and stores them in blockClass. Generation numbers tie the two
 * halves together: a result older than a block's last change is not stored. A change of parameters
 * discards the read-backs under way and starts over.
 */
#include "views/blockclasses.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <vector>

namespace mirsel {

namespace {

// Beyond this many changed rectangles their union is drawn instead, to bound the draws.
constexpr size_t kMaxClassRects = 16;
constexpr int32_t kMaxReadbacksOutstanding = 2;  // a third may start while two wait

// Makes the normal and class textures and their targets on first use; false when the GPU cannot
// draw into them (then frag goes off for the renderer's life).
bool ensureClassTargets(Renderer3D& r, HeightSurface& s) {
  // An existing normal texture means creation was already tried, so a failure is reported again
  // without making new textures.
  if (s.normalTex) return s.normalTarget && s.normalTarget->complete && s.classTarget->complete;
  // Normals have a texel for each cell, classes one for each block.
  s.normalTex = gpuNewTexture(s.cols, s.rows, TextureFormat::rgb10A2, nullptr, true, true);
  s.classTex = gpuNewTexture(s.blocksX, s.blocksY, TextureFormat::rgba8, nullptr, false, true);
  s.normalTarget = gpuNewTextureTarget(s.normalTex, nullptr);
  s.classTarget = gpuNewTextureTarget(s.classTex, nullptr);
  // The new textures hold no results yet; clearing this makes updateBlockClasses mark the whole
  // surface as changed.
  s.hasClassParams = false;
  if (s.normalTarget->complete && s.classTarget->complete) return true;
  r.hfTuning.frag = false;
  return false;
}

// The changed rectangles, each upload tile's emptied; their union alone past kMaxClassRects.
std::vector<SurfaceRect> takeChangedRects(HeightSurface& s) {
  std::vector<SurfaceRect> rects;
  SurfaceRect all;
  // By reference, because each rectangle is emptied once it has been taken.
  for (SurfaceRect& u : s.uploadRects) {
    if (rectIsEmpty(u)) continue;
    rects.push_back(u);
    growRect(all, u.minX, u.minY, u.maxX, u.maxY);
    u = SurfaceRect{};
  }
  // The union may cover unchanged cells as well. That costs extra drawing but gives the same
  // result: 17 rectangles become one, while 16 stay separate.
  if (rects.size() > kMaxClassRects) rects.assign(1, all);
  return rects;
}

void setScissorRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  gpuSetScissorTest(true);
  // Rectangles include both corners, so a span from 4 to 7 is 4 wide.
  gpuSetScissor(x0, y0, x1 - x0 + 1, y1 - y0 + 1);
}

void normalPass(Renderer3D& r, HeightSurface& s, const SurfaceParams& p,
                const std::vector<SurfaceRect>& rects) {
  gpuBeginTarget(s.normalTarget, ClearOp{});
  const GpuShader& prog = r.normalProg;
  gpuUseShader(prog);
  // Unit 0 holds the height texture, which updateBlockClasses binds once for both passes.
  gpuSetUniformInt(prog, "uHeight", 0);
  gpuSetUniformIVec2(prog, "uSize", s.cols, s.rows);
  gpuSetUniformFloat(prog, "uCell", s.cell);
  gpuSetUniformFloat(prog, "uZScale", s.zScale);
  gpuSetUniformFloat(prog, "uZOffset", s.zOffset);
  gpuSetUniformInt(prog, "uDepthMode", p.depthMode ? 1 : 0);
  gpuSetUniformFloat(prog, "uDepthNear", p.depthNear);
  gpuSetUniformFloat(prog, "uDepthFar", p.depthFar);
  // A cell's normal reads heights up to 3 cells away.
  for (const SurfaceRect& c : rects) {
    // A change in column 10 therefore redraws columns 7 to 13, limited to the surface's edges.
    setScissorRect(std::max(0, c.minX - 3), std::max(0, c.minY - 3), std::min(s.cols - 1, c.maxX + 3),
                   std::min(s.rows - 1, c.maxY + 3));
    // The triangle covers the whole target; the scissor keeps the work to the rectangle.
    gpuDraw(r.fullscreenMesh, PrimitiveKind::triangles, 0, 3);
  }
  gpuEndTarget(nullptr);
}

void classPass(Renderer3D& r, HeightSurface& s, const SurfaceParams& p,
               const std::vector<SurfaceRect>& rects) {
  gpuBeginTarget(s.classTarget, ClearOp{});
  const GpuShader& prog = r.classifyProg;
  gpuUseShader(prog);
  double span = p.depthMode ? double(p.depthFar) - p.depthNear : 1.0;
  // World height gained per unit of raw height. It is negative when exactly one of span and zScale
  // is, so the uses that need a size take its absolute value.
  double o = span * s.zScale;
  double base = p.depthMode ? p.depthNear : 0.0;
  gpuSetUniformInt(prog, "uHeight", 0);
  gpuSetUniformIVec2(prog, "uSize", s.cols, s.rows);
  gpuSetUniformInt(prog, "uBlock", kSurfaceBlock);
  gpuSetUniformFloat(prog, "uScale", std::abs(o));
  gpuSetUniformFloat(prog, "uClassLo", p.classLo);
  gpuSetUniformFloat(prog, "uClassHi", p.classHi);
  gpuSetUniformInt(prog, "uClassFlat", p.classFlat ? 1 : 0);
  gpuSetUniformFloat(prog, "uErrUnit", 1e-5);
  gpuSetUniformInt(prog, "uFloor", 1);
  gpuSetUniformInt(prog, "uHasFloor", p.floorTex ? 1 : 0);
  if (p.floorTex) {
    // World z of the underside to raw heights.
    gpuSetUniformFloat(prog, "uFloorScale", 1 / o);
    // This inverts z = (base + raw * span) * zScale + zOffset. With near -10, far 0, zScale 1 and
    // zOffset 2, o is 10 and the offset is -0.2 + 1 = 0.8; z = -3 gives -0.3 + 0.8 = 0.5.
    gpuSetUniformFloat(prog, "uFloorOffset", -s.zOffset / o - base * s.zScale / o);
    gpuSetUniformFloat(prog, "uHoleEps", 0.001 / std::abs(o));
    gpuBindTexture(p.floorTex, 1);
  }
  for (const SurfaceRect& c : rects) {
    // Cells are turned into blocks, since the class target has one texel for each block.
    SurfaceRect b = blocksOfCells(s, c.minX, c.minY, c.maxX, c.maxY);
    setScissorRect(b.minX, b.minY, b.maxX, b.maxY);
    gpuDraw(r.fullscreenMesh, PrimitiveKind::triangles, 0, 3);
    // Grows over several passes until a read-back takes it, so blocks classified while none could
    // start are not lost.
    growRect(s.pendingRect, b.minX, b.minY, b.maxX, b.maxY);
  }
  if (p.floorTex) gpuClearTextureUnit(1, false);
  gpuEndTarget(nullptr);
  // The height texture is released here, after the second pass, so this pass has to run last.
  gpuClearTextureUnit(0, false);
}

void startReadback(HeightSurface& s, int64_t nowNs) {
  // This is a reference, so the rectangle must be read in full before pendingRect is reset below.
  const SurfaceRect& p = s.pendingRect;
  BlockReadback rb;
  rb.x = p.minX;
  rb.y = p.minY;
  rb.w = p.maxX - p.minX + 1;
  rb.h = p.maxY - p.minY + 1;
  rb.readback = gpuStartReadback(s.classTarget, rb.x, rb.y, rb.w, rb.h);
  // The generation of the last class pass, which applyReadback compares with each block's stamp.
  rb.generation = s.classGeneration;
  s.readbacks.push_back(rb);
  s.pendingRect = SurfaceRect{};
  s.newlyPending = 0;
  s.lastReadbackStartNs = nowNs;
}

// Stores a read-back's texels, except over blocks changed after the pass that wrote it.
void applyReadback(HeightSurface& s, const BlockReadback& rb, const std::vector<uint8_t>& texels) {
  for (int32_t i = 0; i < rb.h; ++i)
    for (int32_t j = 0; j < rb.w; ++j) {
      size_t b = static_cast<size_t>(rb.y + i) * s.blocksX + (rb.x + j);
      // The block has changed since, so its entry is left for a later read-back.
      if (rb.generation < s.blockStamp[b]) continue;
      auto& entry = s.blockClass[b];
      // Rectangles of successive read-backs can overlap, so a block may be stored twice; it is
      // counted off just while it is still pending.
      if (entry[3] == kBlockPending) s.pendingBlocks -= 1;
      // Rows are packed without gaps at four bytes a texel: in a rectangle 5 wide, row 2, column 3
      // starts at byte 52.
      const uint8_t* t = &texels[(static_cast<size_t>(i) * rb.w + j) * 4];
      entry = {t[0], t[1], t[2], static_cast<uint8_t>(t[3] != 0 ? kBlockMixed : kBlockWhole)};
    }
}

}  // namespace

int64_t monotonicNs() {
  // This clock isn't moved by changes to the system time. Its zero point is arbitrary, so only
  // differences between readings mean anything.
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t{ts.tv_sec} * 1000000000 + ts.tv_nsec;
}

double elapsedMs(int64_t startNs, int64_t nowNs) { return double(nowNs - startNs) / 1e6; }

bool readbackDue(const HeightSurface& s, const HfTuning& tuning, int64_t nowNs) {
  if (rectIsEmpty(s.pendingRect)) return false;
  if (static_cast<int32_t>(s.readbacks.size()) > kMaxReadbacksOutstanding) return false;
  // Small amounts wait until the gap in milliseconds has passed since the last start; enough new
  // blocks override the wait, and a gap of 0 turns it off.
  bool spaced = tuning.gap > 0 && s.newlyPending < tuning.blocks &&
                elapsedMs(s.lastReadbackStartNs, nowNs) < tuning.gap;
  return !spaced;
}

void dropBlockReadbacks(HeightSurface& s) {
  for (BlockReadback& rb : s.readbacks)
    if (rb.readback) gpuDestroyReadback(rb.readback);
  s.readbacks.clear();
}

// False means the GPU classes can't be used for this surface; true also covers a call that found
// nothing to do.
bool updateBlockClasses(Renderer3D& r, HeightSurface& s, const SurfaceParams& params, int64_t nowNs) {
  if (!r.hfTuning.frag || !surfaceDrawable(s)) return false;
  if (!ensureClassTargets(r, s)) return false;
  // Classes made with other parameters are worthless, including those still being read back, so
  // everything is classified again.
  if (!s.hasClassParams || !sameSurfaceParams(s.classParams, params)) {
    s.classParams = params;
    s.hasClassParams = true;
    dropBlockReadbacks(s);
    s.pendingRect = SurfaceRect{};
    markSurfaceAllDirty(s);
  }
  // A clean surface can still have blocks waiting for a read-back that was held up earlier.
  if (!s.dirty && rectIsEmpty(s.pendingRect)) return true;
  GpuState saved = gpuSaveState();
  if (s.dirty) {
    std::vector<SurfaceRect> rects = takeChangedRects(s);
    gpuSetBlend(false);
    gpuSetDepthTest(false);
    gpuSetDepthWrite(false);
    gpuBindTexture(params.heightTex, 0);
    normalPass(r, s, params, rects);
    classPass(r, s, params, rects);
    s.dirty = false;
    // Set after the passes, so read-backs started from now on carry the generation they really
    // show.
    s.classGeneration = s.generation;
  }
  // A negative time asks for the clock to be read here; a caller may pass its own time instead.
  if (nowNs < 0) nowNs = monotonicNs();
  // Outside the dirty branch, so a delayed read-back can start on a later call even without new
  // changes.
  if (readbackDue(s, r.hfTuning, nowNs)) startReadback(s, nowNs);
  gpuUnuseShader();
  gpuRestoreState(saved);
  return true;
}

void collectBlockClasses(HeightSurface& s, bool waitNow, bool late) {
  // A late call without waiting does not ask about a read-back at first sight. It marks all of
  // them as seen and returns, and the next such call polls them.
  bool poll = waitNow || !late;
  while (!s.readbacks.empty()) {
    BlockReadback& rb = s.readbacks.front();
    if (!poll && !rb.seen) {
      for (BlockReadback& each : s.readbacks) each.seen = true;
      return;
    }
    ReadbackStatus status = gpuReadbackReady(rb.readback, waitNow);
    // The oldest is not ready, so the younger ones wait too and results are stored in the order
    // they were started.
    if (status == ReadbackStatus::pending) return;
    if (status == ReadbackStatus::ready) {
      std::vector<uint8_t> texels(static_cast<size_t>(rb.w) * rb.h * 4);
      // If the data can't be fetched, nothing is stored and the read-back is still released below.
      if (gpuReadbackData(rb.readback, texels.data())) applyReadback(s, rb, texels);
    }
    // Must come before the erase, after which rb no longer refers to this read-back.
    gpuDestroyReadback(rb.readback);
    s.readbacks.erase(s.readbacks.begin());
  }
}

void refreshTerrainClasses(Renderer3D& r, HeightSurface& s, const GpuTexture& heightTex,
                           bool depthMode, double depthNear, double depthFar, bool cutThrough,
                           double bottomZ, bool planeClass, double planeZ, const GpuTexture& floorTex) {
  if (!surfaceDrawable(s)) return;
  SurfaceParams params = surfaceParams(s, heightTex, depthMode, depthNear, depthFar, cutThrough,
                                       bottomZ, planeClass, planeZ, floorTex);
  // The result is ignored: when the GPU can't classify, the blocks' classes are simply left as
  // they are.
  updateBlockClasses(r, s, params);
}

}  // namespace mirsel
