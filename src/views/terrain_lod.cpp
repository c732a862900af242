// The terrain's tuning, screen scale and level selection.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/errors.h"
#include "base/text.h"
#include "views/blockclasses.h"
#include "views/terrain.h"

namespace mirsel {

namespace {

// A value is taken only when the parser consumes all of it and it is finite: "nan" or "inf" would
// reach the error code's float-to-integer conversion.
bool parseNumber(std::string_view v, double& out) {
  // Parsed into a local, so that a rejected value leaves the default in out. An empty text or a
  // number out of range fails through ec, and "5x" fails because the parser stops before the end.
  double x = 0;
  auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), x);
  if (ec != std::errc{} || end != v.data() + v.size() || !std::isfinite(x)) return false;
  out = x;
  return true;
}

bool parseInteger(std::string_view v, int32_t& out) {
  int32_t x = 0;
  auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), x);
  // A fraction is refused, not cut: "3.5" stops at the point and leaves out as it was.
  if (ec != std::errc{} || end != v.data() + v.size()) return false;
  out = x;
  return true;
}

void applyHfItem(std::string_view key, std::string_view value, HfTuning& t) {
  // Any text but "0" switches a flag on, even an empty value or "false". Unknown keys match no
  // branch and are ignored.
  bool flag = value != "0";
  if (key == "frag") t.frag = flag;
  else if (key == "ease") t.ease = flag;
  else if (key == "late") t.late = flag;
  else if (key == "blocks") parseInteger(value, t.blocks);
  else if (key == "wait") parseInteger(value, t.wait);
  else if (key == "tol") parseNumber(value, t.tol);
  else if (key == "dist") parseNumber(value, t.dist);
  else if (key == "off") parseNumber(value, t.off);
  else if (key == "eps") parseNumber(value, t.eps);
  else if (key == "gap") parseNumber(value, t.gap);
}

size_t blockIndex(const HeightSurface& s, int32_t bx, int32_t by) {
  // Rows of blocksX blocks one after another; widened before the multiplication so that the
  // product is not formed in 32 bits. The caller keeps bx and by inside the grid.
  return static_cast<size_t>(by) * s.blocksX + bx;
}

// The blocks of a level tile: columns x0 / 8 to (x1 - 1) / 8 (toward zero), rows likewise.
SurfaceRect tileBlocks(const HeightSurface& s, const SurfaceRect& cells) {
  // The cell rectangle excludes its maximum while the block rectangle includes it: cells 64 to 100
  // give blocks 8 to 12, as 99 / 8 is 12.
  return {cells.minX / kSurfaceBlock, cells.minY / kSurfaceBlock,
          std::min(s.blocksX - 1, (cells.maxX - 1) / kSurfaceBlock),
          std::min(s.blocksY - 1, (cells.maxY - 1) / kSurfaceBlock)};
}

struct TileBox {
  double x0, y0, z0, x1, y1, z1;
};

TileBox tileBox(const HeightSurface& s, const SurfaceRect& c, double zmin, double zmax) {
  // The far sides lie one cell past the excluded maximum, so the box is a cell larger than the
  // tile and the frustum test errs toward drawing it.
  return {s.origin.x + s.cell * c.minX,       s.origin.y + s.cell * c.minY,       zmin,
          s.origin.x + s.cell * (c.maxX + 1), s.origin.y + s.cell * (c.maxY + 1), zmax};
}

// The largest screen scale over the box's centre and corners; NaNs are ignored.
double largestScale(const OrbitCamera& cam, const TileBox& b) {
  // Stays 0 when every sample is a NaN, which chooseLevels checks before it divides by the scale.
  double best = 0;
  auto take = [&](double x, double y, double z) {
    double p = pixelsPerMm(cam, x, y, z);
    if (!std::isnan(p)) best = std::max(best, p);
  };
  take(0.5 * (b.x0 + b.x1), 0.5 * (b.y0 + b.y1), 0.5 * (b.z0 + b.z1));
  // The three bits of i pick the corner: i = 5 takes x1, y0 and z1.
  for (int i = 0; i < 8; ++i) take(i & 1 ? b.x1 : b.x0, i & 2 ? b.y1 : b.y0, i & 4 ? b.z1 : b.z0);
  return best;
}

int32_t distanceLevel(double cellPx, double threshold) {
  // Tries the coarsest step first and takes it when its cells span no more pixels than the
  // threshold. With 0.3 pixels per cell and a threshold of 1, steps of 8 and 4 span 2.4 and 1.2
  // and fail, 2 spans 0.6, so the level is 1.
  if (threshold >= 8 * cellPx) return 3;
  if (threshold >= 4 * cellPx) return 2;
  if (threshold >= 2 * cellPx) return 1;
  return 0;
}

// Levels of every tile and block (tiles outside the view too, so that visible neighbours agree).
void chooseLevels(HeightSurface& s, const Renderer3D& r, double zmin, double zmax, bool useDistance,
                  int32_t fixedLevel, bool easing) {
  const HfTuning& tune = r.hfTuning;
  for (int32_t ty = 0; ty < s.tilesY; ++ty)
    for (int32_t tx = 0; tx < s.tilesX; ++tx) {
      SurfaceRect cells = tileCellRect(s, tx, ty);
      TileBox box = tileBox(s, cells, zmin, zmax);
      int32_t level = std::clamp(fixedLevel, 0, 3), tolCode = 0;
      if (useDistance) {
        double p = largestScale(r.camera, box);
        double threshold = s.fragShaded ? tune.dist : 1.0;
        level = distanceLevel(s.cell * p, threshold);
        // The tolerance in pixels becomes millimetres and then a code, to be compared directly
        // with the codes in blockClass. A tolerance of 0.5 at 10 pixels per millimetre is 0.05 mm,
        // code 99.
        tolCode = p > 0 ? errorCode(tune.tol / p) : 0;
      }
      size_t t = static_cast<size_t>(ty) * s.tilesX + tx;
      s.tileLevel[t] = static_cast<int8_t>(level);
      bool visible = boxInFrustum(r.viewProj, box.x0, box.y0, box.z0, box.x1, box.y1, box.z1);
      s.tileVisible[t] = visible;
      if (visible) s.counts.tilesVisible += 1;
      SurfaceRect blocks = tileBlocks(s, cells);
      for (int32_t by = blocks.minY; by <= blocks.maxY; ++by)
        for (int32_t bx = blocks.minX; bx <= blocks.maxX; ++bx) {
          size_t i = blockIndex(s, bx, by);
          int32_t chosen = level;
          if (easing) {
            const auto& c = s.blockClass[i];
            // Without a whole class the block keeps the level chosen by distance; pending ones are
            // counted only where they can be seen.
            if (c[3] != kBlockWhole) {
              if (c[3] == kBlockPending && visible) s.counts.pendingVisible += 1;
            } else {
              // The first three entries are compared as the errors of levels 1, 2 and 3, coarsest
              // first: codes 40, 90 and 120 against a tolerance code of 99 give level 2. The
              // maximum below means a class can coarsen a block but never refine it.
              int32_t errLevel = c[2] <= tolCode ? 3 : c[1] <= tolCode ? 2 : c[0] <= tolCode ? 1 : 0;
              chosen = std::max(level, errLevel);
            }
          }
          // The low two bits hold the level and the flag records that the class made it coarser
          // than distance alone; edgeLevel and the instances need both.
          s.blockLevel[i] = static_cast<uint8_t>(chosen + (chosen > level ? kLevelCoarsened : 0));
        }
    }
}

// A block coarsened to level 1 beside a block drawn at full detail is drawn at full detail too,
// still shaded from the textures: the transition to full detail is smoothed.
void easeTransitions(HeightSurface& s) {
  for (int32_t by = 0; by < s.blocksY; ++by)
    for (int32_t bx = 0; bx < s.blocksX; ++bx) {
      uint8_t& level = s.blockLevel[blockIndex(s, bx, by)];
      // Changing blocks in place is independent of the order: a block refined here keeps its flag,
      // so it is not equal to 0 and does not refine its own neighbours in turn.
      if (level != kLevelCoarsened + 1) continue;
      auto isZero = [&](int32_t x, int32_t y) {
        return x >= 0 && y >= 0 && x < s.blocksX && y < s.blocksY && s.blockLevel[blockIndex(s, x, y)] == 0;
      };
      if (isZero(bx - 1, by) || isZero(bx + 1, by) || isZero(bx, by - 1) || isZero(bx, by + 1))
        level = kLevelCoarsened;
    }
}

// The spacing of the edge shared with the neighbour (nx, ny): both blocks of an edge agree.
int32_t edgeLevel(const HeightSurface& s, int32_t own, bool flagged, int32_t nx, int32_t ny) {
  // An edge on the border of the surface has no partner to agree with and keeps the block's own
  // spacing.
  if (nx < 0 || ny < 0 || nx >= s.blocksX || ny >= s.blocksY) return own;
  uint8_t nb = s.blockLevel[blockIndex(s, nx, ny)];
  // Must come before the masking, which would read 255 as a flagged block of level 3.
  if (nb == 255) return own;
  int32_t nbLevel = nb & 3;
  bool nbFlagged = (nb & kLevelCoarsened) != 0;
  // With equal flags the coarser level wins; otherwise the unflagged block decides. A flagged
  // level 3 beside an unflagged 1 gives 1 when asked from either side, and this symmetry is what
  // keeps the edge closed.
  if (flagged == nbFlagged) return std::max(own, nbLevel);
  return flagged ? nbLevel : own;
}

// Sorted by what one draw call can share: grids by their own level, fans by their finest edge, and
// sides by border edge and level.
struct InstanceLists {
  std::vector<BlockInstance> grid[kGridLists], fan[kFanLists], side[kSideLists];
};

void addBlockInstance(HeightSurface& s, InstanceLists& lists, int32_t bx, int32_t by) {
  uint8_t level = s.blockLevel[blockIndex(s, bx, by)];
  int32_t own = level & 3;
  bool flagged = (level & kLevelCoarsened) != 0;
  int32_t left = edgeLevel(s, own, flagged, bx - 1, by), right = edgeLevel(s, own, flagged, bx + 1, by);
  int32_t lower = edgeLevel(s, own, flagged, bx, by - 1), upper = edgeLevel(s, own, flagged, bx, by + 1);
  // Two bits for each edge, left lowest: left 0, right 1, lower 2 and upper 1 pack to 64 + 32 + 4
  // + 0 = 100. The last field carries the coarsened flag.
  BlockInstance inst{static_cast<uint16_t>(bx), static_cast<uint16_t>(by),
                     static_cast<uint16_t>(upper << 6 | lower << 4 | right << 2 | left),
                     static_cast<uint16_t>(flagged ? 1 : 0)};
  TerrainFrameCounts& n = s.counts;
  n.blocksDrawn += 1;
  if (flagged) n.blocksSimplified += 1;
  int32_t minEdge = std::min({left, right, lower, upper});
  // A regular grid has no vertices for an edge finer than its interior, so such a block becomes a
  // fan spaced by its finest edge. With a finest edge of level 1 that is 4 * 4 + 2 = 18 vertices,
  // the same count drawTerrainInstances passes.
  if (minEdge < own) {
    lists.fan[minEdge].push_back(inst);
    n.vertices += 4 * (8 >> minEdge) + 2;
    for (int32_t e : {left, right, lower, upper}) n.triangles += 8 >> e;
  } else {
    lists.grid[own].push_back(inst);
    // Level 0 has 9 vertices a side, so 81 vertices and 128 triangles; level 1 has 25 and 32.
    int64_t v = levelVertices(own);
    n.vertices += v * v;
    n.triangles += 2 * (v - 1) * (v - 1);
  }
  n.finestStep = std::min(n.finestStep, 1 << std::min(minEdge, own));
  n.coarsestStep = std::max(n.coarsestStep, 1 << own);
  n.finestLevel = std::min({n.finestLevel, minEdge, own});
  auto side = [&](int32_t edge, int32_t along) {
    // Four lists for each border edge, one per level: the upper edge (2) at level 1 goes to list
    // 9. Only the position along the edge is stored, and a corner block enters the lists of both
    // its edges.
    lists.side[edge * 4 + own].push_back({static_cast<uint16_t>(along), 0, 0, 0});
  };
  if (by == 0) side(0, bx);
  if (bx == s.blocksX - 1) side(1, by);
  if (by == s.blocksY - 1) side(2, bx);
  if (bx == 0) side(3, by);
}

void layOutLists(HeightSurface& s, InstanceLists& lists) {
  s.blockInstances.clear();
  auto lay = [&](std::vector<BlockInstance>& list, InstanceRange& range) {
    // The start is read before the insertion, while the size is still the index of the list's
    // first instance. An empty list gets a count of 0, which drawing skips.
    range = {static_cast<int32_t>(s.blockInstances.size()), static_cast<int32_t>(list.size())};
    s.blockInstances.insert(s.blockInstances.end(), list.begin(), list.end());
  };
  for (int32_t i = 0; i < kGridLists; ++i) lay(lists.grid[i], s.gridLists[i]);
  for (int32_t i = 0; i < kFanLists; ++i) lay(lists.fan[i], s.fanLists[i]);
  for (int32_t i = 0; i < kSideLists; ++i) lay(lists.side[i], s.sideLists[i]);
}

}  // namespace

void parseHfTuning(std::string_view text, HfTuning& tuning) {
  // Reset first, so a key that is absent or has a bad value ends at its default and not at an
  // earlier setting.
  tuning = HfTuning{};
  size_t from = 0;
  while (from <= text.size()) {
    size_t comma = text.find(',', from);
    std::string_view item = text.substr(from, comma == std::string_view::npos ? text.npos : comma - from);
    // One past the size ends the loop after the last item; a trailing comma only yields an empty
    // item, which is skipped.
    from = comma == std::string_view::npos ? text.size() + 1 : comma + 1;
    size_t eq = item.find('=');
    // Exactly one equals sign is required: in "tol=0.5, ease=0,blocks" the first two items apply
    // and the last is ignored. A key given twice keeps its last accepted value.
    if (eq == std::string_view::npos || item.find('=', eq + 1) != std::string_view::npos) continue;
    applyHfItem(trimSpace(item.substr(0, eq)), trimSpace(item.substr(eq + 1)), tuning);
  }
}

void readHfTuning(HfTuning& tuning) {
  const char* v = std::getenv("MIRSEL_HF");
  // getenv returns null for an unset variable, and a string_view must not be built from null.
  parseHfTuning(v ? v : "", tuning);
}

int32_t errorCode(double e) {
  if (!(e >= 1e-5)) return 0;  // a NaN too
  // Clamped as a double, so that an infinite error never meets the integer conversion.
  double code = std::floor(std::log2(e / 1e-5) * 8) + 1;
  // An error of 1e-5 gives code 1, and each doubling adds 8.
  return static_cast<int32_t>(std::clamp(code, 0.0, 254.0));
}

double pixelsPerMm(const OrbitCamera& camera, double x, double y, double z) {
  // The view is 2 * depth * t high at a given depth. With a 90-degree field of view, a depth of
  // 100 shows 200 mm, so 800 pixels give 4 pixels per millimetre.
  double t = std::tan(camera.fov / 2);
  double den;
  if (camera.ortho) {
    den = 2 * camera.distance * t;
  } else {
    Vec3 eye = cameraEye(camera);
    Vec3 f = cameraBasis(camera).forward;
    // Measured along the viewing direction and not as the distance to the eye, so points in one
    // plane parallel to the screen share a scale.
    double depth = (x - eye.x) * f.x + (y - eye.y) * f.y + (z - eye.z) * f.z;
    den = (depth <= 1e-6 || std::isnan(depth) ? 2e-6 : 2 * depth) * t;
  }
  return den <= 1e-9 ? 1e9 : camera.viewHeight / den;
}

double pixelsPerMmAtTarget(const OrbitCamera& camera) {
  double den = 2 * camera.distance * std::tan(camera.fov / 2);
  return den <= 1e-9 ? 1e9 : camera.viewHeight / den;
}

bool boxInFrustum(const Mat4& m, double x0, double y0, double z0, double x1, double y1, double z1) {
  int out[6] = {0, 0, 0, 0, 0, 0};
  for (int i = 0; i < 8; ++i) {
    double p[3] = {i & 1 ? x1 : x0, i & 2 ? y1 : y0, i & 4 ? z1 : z0};
    double c[4];
    for (int row = 0; row < 4; ++row)
      c[row] = double(m.m[row]) * p[0] + double(m.m[4 + row]) * p[1] + double(m.m[8 + row]) * p[2] +
               double(m.m[12 + row]);
    double w = c[3];
    // Compared with w without dividing by it, so corners behind the eye, where w is negative, are
    // not mirrored into view. A NaN fails both comparisons and counts as inside.
    out[0] += c[0] < -w;
    out[1] += c[0] > w;
    out[2] += c[1] < -w;
    out[3] += c[1] > w;
    out[4] += c[2] < -w;
    out[5] += c[2] > w;
  }
  for (int k : out)
    if (k == 8) return false;
  return true;
}

void chooseTerrainLevels(HeightSurface& s, const Renderer3D& r, double zmin, double zmax,
                         bool useDistance, int32_t fixedLevel, bool easing) {
  s.counts = TerrainFrameCounts{};
  s.counts.tilesAll = s.tilesX * s.tilesY;
  s.counts.finestStep = std::numeric_limits<int32_t>::max();
  // Every block needs its level before easing looks at neighbours, and easing must be finished
  // before the instances read the levels for their edges.
  chooseLevels(s, r, zmin, zmax, useDistance, fixedLevel, easing);
  if (easing) easeTransitions(s);
  buildTerrainInstances(s);
}

void buildTerrainInstances(HeightSurface& s) {
  TerrainFrameCounts& n = s.counts;
  // Only the drawing counts are reset here; tilesVisible and pendingVisible were counted during
  // the level choice and must survive.
  n.vertices = n.triangles = 0;
  n.blocksDrawn = n.blocksSimplified = 0;
  n.finestStep = std::numeric_limits<int32_t>::max();
  n.coarsestStep = 0;
  n.finestLevel = 3;
  InstanceLists lists;
  for (int32_t ty = 0; ty < s.tilesY; ++ty)
    for (int32_t tx = 0; tx < s.tilesX; ++tx) {
      // Tiles outside the view give no instances, but their levels still shape the edges of
      // visible neighbours.
      if (!s.tileVisible[static_cast<size_t>(ty) * s.tilesX + tx]) continue;
      SurfaceRect blocks = tileBlocks(s, tileCellRect(s, tx, ty));
      for (int32_t by = blocks.minY; by <= blocks.maxY; ++by)
        for (int32_t bx = blocks.minX; bx <= blocks.maxX; ++bx) addBlockInstance(s, lists, bx, by);
    }
  layOutLists(s, lists);
  // Replaces the starting maximum when nothing was drawn, so it is not reported as a step.
  if (s.counts.tilesVisible == 0 || s.counts.blocksDrawn == 0) s.counts.finestStep = 0;
}

bool frameWaitsForClasses(const HeightSurface& s, const HfTuning& tuning) {
  return tuning.wait >= 1 && s.pendingBlocks >= tuning.wait && !s.readbacks.empty();
}

void uploadTerrainInstances(HeightSurface& s) {
  if (s.blockInstances.empty()) return;
  int64_t count = static_cast<int64_t>(s.blockInstances.size());
  if (count > s.instanceCapacity) {
    int64_t capacity = count + count / 2;
    // The buffer calls take a 32-bit byte size, so the product is checked in 64 bits. The check
    // comes before the capacity is stored, which leaves the old value in place when it throws.
    if (capacity * int64_t{sizeof(BlockInstance)} > std::numeric_limits<int32_t>::max())
      throw OverflowError("too many terrain blocks for one instance buffer");
    s.instanceCapacity = static_cast<int32_t>(capacity);
    // Only reserves the room: 1000 instances reserve 1500, and the data follows in the update
    // below, as it does on frames where the buffer was already large enough.
    gpuSetMeshInstances(s.instanceMesh, nullptr, s.instanceCapacity * int32_t{sizeof(BlockInstance)},
                        BufferUsage::stream);
  }
  gpuUpdateMeshInstances(s.instanceMesh, s.blockInstances.data(),
                         static_cast<int32_t>(count * int64_t{sizeof(BlockInstance)}));
}

void selectTerrainLevels(Renderer3D& r, HeightSurface& s, double zmin, double zmax, bool useDistance,
                         int32_t fixedLevel, const SurfaceParams& params, bool allowEase) {
  bool easing = false;
  if (useDistance) {
    bool classes = updateBlockClasses(r, s, params);
    // Must be set before chooseTerrainLevels, which takes its pixel threshold from tuning.dist for
    // a shaded surface and 1 otherwise. Easing needs the classes too, so it stays off when they
    // are unavailable.
    s.fragShaded = classes;
    easing = allowEase && classes && r.hfTuning.ease;
    if (classes) collectBlockClasses(s, frameWaitsForClasses(s, r.hfTuning), r.hfTuning.late);
  } else {
    s.fragShaded = false;
  }
  chooseTerrainLevels(s, r, zmin, zmax, useDistance, fixedLevel, easing);
  uploadTerrainInstances(s);
}

void updateTerrainLevels(Renderer3D& r, HeightSurface& s, const GpuTexture& heightTex, bool depthMode,
                         double depthNear, double depthFar, bool cutThrough, double bottomZ,
                         bool useDistance, int32_t fixedLevel, bool planeClass, double planeZ,
                         bool allowEase, const GpuTexture& floorTex) {
  // Returns before anything is changed, so the instance lists and counts of the previous call
  // remain.
  if (!surfaceDrawable(s)) return;
  ZRange z = surfaceZRange(s, depthMode, depthNear, depthFar, cutThrough, bottomZ);
  SurfaceParams params = surfaceParams(s, heightTex, depthMode, depthNear, depthFar, cutThrough,
                                       bottomZ, planeClass, planeZ, floorTex);
  selectTerrainLevels(r, s, z.zmin, z.zmax, useDistance, fixedLevel, params, allowEase);
}

void drawTerrainInstances(Renderer3D& r, HeightSurface& s) {
  int32_t stepAt = gpuUniformLocation(r.blockProg, "uStep");
  int32_t gridAt = gpuUniformLocation(r.blockProg, "uGridW");
  for (int32_t level = 0; level < kGridLists; ++level) {
    const InstanceRange& range = s.gridLists[level];
    if (range.count == 0) continue;
    // The step and the grid width must match the index buffer of the same level: level 2 means
    // steps of 4 cells and 3 vertices a side.
    gpuSetUniformIntAt(r.blockProg, stepAt, 1 << level);
    gpuSetUniformIntAt(r.blockProg, gridAt, levelVertices(level));
    gpuDrawIndexedInstanced(s.instanceMesh, PrimitiveKind::triangleStrip, s.stripIndexBuffers[level].buffer,
                            range.count, range.first);
  }
  gpuSetUniformInt(r.blockProg, "uFan", 1);
  for (int32_t list = 0; list < kFanLists; ++list) {
    const InstanceRange& range = s.fanLists[list];
    if (range.count == 0) continue;
    gpuSetUniformIntAt(r.blockProg, stepAt, 1 << list);
    gpuDrawInstanced(s.instanceMesh, PrimitiveKind::triangleFan, 0, 4 * (8 >> list) + 2, range.count, range.first);
  }
  // The grid loop above does not set uFan itself, so the next call depends on finding it at 0.
  gpuSetUniformInt(r.blockProg, "uFan", 0);
}

}  // namespace mirsel
