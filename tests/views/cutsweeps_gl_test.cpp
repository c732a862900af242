// The cut-sweep pass drawn on llvmpipe over a block slotted by an undercutting T-slot cutter: the
// height field holds only the neck's slot, the cutter's swept mesh the head's. Seen obliquely,
// pixels on the neck's far wall inside the head's reach show the undercut's floor at the depth a
// numpy ray cast through the truly cut block finds; pixels elsewhere keep the stock as drawn.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <numbers>
#include <string>
#include <vector>

#include "geometry/vec.h"
#include "gl_window.h"
#include "simulation/heightsurface.h"
#include "simulation/surfaceuploads.h"
#include "support/testsupport.h"
#include "toolpaths/sweptmesh.h"
#include "views/camera.h"
#include "views/cutsweeps.h"
#include "views/renderer3d.h"
#include "views/terrainpasses.h"

namespace mirsel {
namespace cutsweeps_gl_test {
namespace {

constexpr int32_t kW = 320, kH = 240;
// A 60 x 60 mm block from z = -20 to 0 in cells of 0.5 mm; a slot along y at x = 30 from y = 5 to
// 55, the cutter's tip at z = -8: a neck of radius 2 above a head of radius 5 and 3 mm high.
constexpr double kCell = 0.5, kBottom = -20, kTop = 0, kNeck = 2, kHead = 5;
constexpr int32_t kCells = 120;

// Slots along y from y = 5 to 55 at the given x, the cutter's tip at z tip, its head high.
struct Slots {
  std::vector<double> xs{30};
  double tip = -8, headHigh = 3;
};

std::vector<float> steppedHeights(const Slots& slots) {
  std::vector<float> h(size_t(kCells) * kCells);
  for (int32_t row = 0; row < kCells; ++row)
    for (int32_t col = 0; col < kCells; ++col) {
      double x = (col + 0.5) * kCell, y = (row + 0.5) * kCell;
      bool neck = false;
      for (double sx : slots.xs) neck = neck || (std::abs(x - sx) <= kNeck && y >= 5 && y <= 55);
      h[size_t(row) * kCells + col] = float(neck ? slots.tip : kTop);
    }
  return h;
}

// The head's reach: radius 5 over the head and 2 above it, the head over the first 301 samples.
UndercutProfile tSlotProfile(double headHigh) {
  UndercutProfile p;
  p.height = (kUndercutSamples - 1) * headHigh / 300;
  p.outer.assign(kUndercutSamples, kNeck);
  p.inner.assign(kUndercutSamples, kNeck);
  for (int i = 0; i <= 300; ++i) p.outer[size_t(i)] = kHead;
  p.maxUndercut = kHead - kNeck;
  return p;
}

// The numpy question's stock and cut boxes of the slots as truly cut.
std::string truthBoxes(const Slots& slots) {
  std::string q = "box 0 0 -20 60 60 0\n";
  char line[256];
  for (double x : slots.xs) {
    std::snprintf(line, sizeof line, "cut %g 5 %g %g 55 1\n", x - kNeck, slots.tip, x + kNeck), q += line;
    std::snprintf(line, sizeof line, "cut %g 5 %g %g 55 %g\n", x - kHead, slots.tip, x + kHead,
                  slots.tip + slots.headHigh);
    q += line;
  }
  return q;
}

struct Scene {
  Renderer3DRef r;
  HeightSurfaceRef surface;
  GpuTexture colours, heights;
  Slots slots;
  std::vector<SweptMesh> meshes;
  std::vector<SweepGeometryRef> geometries;
  GpuTarget target, depthCopy;
};

void aimAcrossTheSlot(Renderer3D& r) {
  r.camera = OrbitCamera{};
  r.camera.target = {31, 30, -6};
  r.camera.distance = 60;
  r.camera.pitch = 58 * std::numbers::pi / 180;
  r.camera.yaw = -std::numbers::pi / 2;
  if (cameraEye(r.camera).x > r.camera.target.x) r.camera.yaw = std::numbers::pi / 2;
  r.camera.viewWidth = kW, r.camera.viewHeight = kH, r.camera.aspect = double(kW) / kH;
  setViewSize(r, kW, kH);
}

Scene makeScene(const Slots& slots = {}) {
  Scene s;
  s.slots = slots;
  s.r = newRenderer3D();
  aimAcrossTheSlot(*s.r);
  std::vector<float> h = steppedHeights(slots);
  s.surface = newHeightSurface(kCells, kCells, 0, 0, kCell);
  setSurfaceHeights(*s.surface, int64_t(h.size()), h.data());
  std::vector<float> depths(h.size());
  for (size_t k = 0; k < h.size(); ++k) depths[k] = float((h[k] - kBottom) / (kTop - kBottom));
  s.heights = gpuNewTexture(kCells, kCells, TextureFormat::r32F, depths.data(), false, true);
  std::vector<uint8_t> rgba(h.size() * 4);
  for (size_t k = 0; k < h.size(); ++k) rgba[4 * k] = 200, rgba[4 * k + 1] = 150, rgba[4 * k + 2] = 100, rgba[4 * k + 3] = 255;
  s.colours = gpuNewTexture(kCells, kCells, TextureFormat::rgba8, rgba.data(), false, true);
  // One toolpath, so one swept mesh, a slot.
  for (double x : slots.xs) {
    SweptMesh m = buildSweptMesh(tSlotProfile(slots.headHigh), {SweepSegment{{x, 5, slots.tip}, {x, 55, slots.tip}, 0}}, 1);
    std::vector<uint32_t> indices(m.indices.begin(), m.indices.end());
    s.geometries.push_back(newSweepGeometry(m.vertices.data(), int64_t(m.vertices.size() * sizeof(SweptVertex)),
                                            indices.data(), int64_t(indices.size()), m.toolFirstIndex,
                                            m.toolIndexCount));
    s.meshes.push_back(std::move(m));
  }
  s.target = gpuNewTarget(kW, kH, true, 0, TextureFormat::rgba8, true);
  s.depthCopy = gpuNewTarget(kW, kH, true, 0, TextureFormat::rgba8, true);
  return s;
}

void release(Scene& s) {
  gpuDestroyTarget(s.target);
  gpuDestroyTarget(s.depthCopy);
  gpuDestroyTexture(s.colours);
  gpuDestroyTexture(s.heights);
  for (const SweepGeometryRef& g : s.geometries) deleteGpuGeometry(*g);
  releaseSurfaceGpu(*s.surface);
}

// Draws the stepped stock and, with items, the sweep pass over it.
void drawFrame(Scene& s, int32_t count, double alpha) {
  gpuBeginTarget(s.target, clearColor(1, 0, 1, 1, true));
  TopPass top;
  top.useDistance = false;
  drawTerrainTop(*s.r, *s.surface, top);
  ASSERT_TRUE(gpuCopyViewportDepth(s.depthCopy));
  std::vector<CutSweepItem> items;
  for (size_t i = 0; i < s.meshes.size(); ++i) {
    CutSweepItem item;
    item.geometry = s.geometries[i];
    SweptProgress progress = sweptMeshProgress(s.meshes[i], 1, false, {s.slots.xs[i], 55, s.slots.tip});
    item.count = progress.indexCount;
    item.cutSeg = progress.activeSegment;
    items.push_back(item);
  }
  CutSweepStock stock;
  stock.colors = s.colours;
  stock.cell = kCell;
  stock.heights = s.heights;
  stock.bottomZ = kBottom;
  stock.topZ = kTop;
  stock.sideColor = {200, 150, 100, 255};
  drawCutSweeps(*s.r, items, count, gpuTargetDepth(s.depthCopy), stock, alpha);
  gpuEndTarget(nullptr);
}

struct Probe {
  std::string name;
  Vec3 aim;        // the point of the stepped stock the pixel is chosen to show
  bool undercut;   // whether the true cut shows something else there
  int32_t x = 0, y = 0;  // pixel, rows bottom-up
};

Vec3 worldAtPixel(const OrbitCamera& c, const Probe& p, float depth) {
  return unprojectScreen(c, p.x + 0.5, kH - (p.y + 0.5), depth);
}

TEST(CutSweepsGl, UndercutShowsItsFloorAtTheRayCastDepth) {
  ensureViewsGlContext();
  Scene s = makeScene();
  ASSERT_GT(s.meshes[0].indices.size(), 0u);
  std::vector<Probe> probes;
  for (double y : {26.0, 30.0, 34.0}) {
    for (double z : {-5.3, -5.6, -6.0}) probes.push_back({"wall" + std::to_string(int(y)) + "_" + std::to_string(int(-z * 10)), {32, y, z}, true});
    probes.push_back({"high" + std::to_string(int(y)), {32, y, -2}, false});
    probes.push_back({"top" + std::to_string(int(y)), {40, y, 0}, false});
    probes.push_back({"near" + std::to_string(int(y)), {22, y, 0}, false});
  }
  std::string q = truthBoxes(s.slots);
  char line[256];
  for (Probe& p : probes) {
    Vec2 sp = projectToScreen(s.r->camera, p.aim);
    p.x = int32_t(std::floor(sp.x));
    p.y = int32_t(std::floor(kH - sp.y));
    PickRay ray = pickRay(s.r->camera, p.x + 0.5, kH - (p.y + 0.5));
    ASSERT_TRUE(ray.ok);
    std::snprintf(line, sizeof line, "ray %s %.9g %.9g %.9g %.9g %.9g %.9g\n", p.name.c_str(), ray.origin.x, ray.origin.y,
                  ray.origin.z, ray.direction.x, ray.direction.y, ray.direction.z);
    q += line;
  }
  std::map<std::string, double> want = testsupport::askOracle(MIRSEL_SOURCE_DIR "/tests/views/sweep_oracle.py",
                                                              "raycast", q, "sweep-rays.txt");
  // The stock alone, then with the sweep.
  drawFrame(s, 0, 1);
  std::vector<float> before;
  for (const Probe& p : probes) before.push_back(gpuReadDepthAt(s.target, p.x, p.y));
  drawFrame(s, 1, 1);
  writePng(readPixels(s.target), testsupport::scratchPath("cut-sweep-undercut.png"));
  for (size_t i = 0; i < probes.size(); ++i) {
    const Probe& p = probes[i];
    SCOPED_TRACE(p.name);
    ASSERT_TRUE(want.count(p.name + ".t"));
    PickRay ray = pickRay(s.r->camera, p.x + 0.5, kH - (p.y + 0.5));
    Vec3 truth = ray.origin + ray.direction * (want[p.name + ".t"] / length(ray.direction));
    Vec3 stepped = worldAtPixel(s.r->camera, p, before[i]);
    Vec3 got = worldAtPixel(s.r->camera, p, gpuReadDepthAt(s.target, p.x, p.y));
    // The pixel shows the stepped stock where it was aimed; in the undercut the truth lies beyond.
    EXPECT_LT(length(stepped - p.aim), kCell);
    if (p.undercut) {
      EXPECT_GT(length(stepped - truth), 1.0);
    }
    EXPECT_LT(length(got - truth), kCell) << "got " << got.x << ", " << got.y << ", " << got.z << "; truth "
                                          << truth.x << ", " << truth.y << ", " << truth.z;
  }
  release(s);
}

// Two T-slots whose deep heads run into each other under the web between their necks: through the
// first neck the eye looks across the first head into the second. The first head's far wall stands
// inside the second head, so a later layer finds the second head's floor, where the ray cast through
// the truly cut block ends.
TEST(CutSweepsGl, SlotBeyondASlotShowsTheFurtherWall) {
  ensureViewsGlContext();
  Slots slots;
  slots.xs = {30, 38};
  slots.tip = -14;
  slots.headHigh = 9;
  Scene s = makeScene(slots);
  std::string q = truthBoxes(slots);
  std::vector<Probe> probes;
  char line[256];
  for (double y : {26.0, 30.0, 34.0})
    for (double z : {-5.4, -5.8, -6.2}) {
      Probe p{"far" + std::to_string(int(y)) + "_" + std::to_string(int(-z * 10)), {32, y, z}, true};
      Vec2 sp = projectToScreen(s.r->camera, p.aim);
      p.x = int32_t(std::floor(sp.x));
      p.y = int32_t(std::floor(kH - sp.y));
      PickRay ray = pickRay(s.r->camera, p.x + 0.5, kH - (p.y + 0.5));
      std::snprintf(line, sizeof line, "ray %s %.9g %.9g %.9g %.9g %.9g %.9g\n", p.name.c_str(), ray.origin.x,
                    ray.origin.y, ray.origin.z, ray.direction.x, ray.direction.y, ray.direction.z);
      q += line;
      probes.push_back(p);
    }
  std::map<std::string, double> want = testsupport::askOracle(MIRSEL_SOURCE_DIR "/tests/views/sweep_oracle.py",
                                                              "raycast", q, "sweep-rays-two.txt");
  drawFrame(s, 2, 1);
  writePng(readPixels(s.target), testsupport::scratchPath("cut-sweep-two-slots.png"));
  for (const Probe& p : probes) {
    SCOPED_TRACE(p.name);
    ASSERT_TRUE(want.count(p.name + ".t"));
    PickRay ray = pickRay(s.r->camera, p.x + 0.5, kH - (p.y + 0.5));
    Vec3 truth = ray.origin + ray.direction * (want[p.name + ".t"] / length(ray.direction));
    Vec3 got = worldAtPixel(s.r->camera, p, gpuReadDepthAt(s.target, p.x, p.y));
    EXPECT_GT(truth.x, 30 + kHead);  // the truth lies in the second slot's head
    EXPECT_LT(length(got - truth), kCell) << "got " << got.x << ", " << got.y << ", " << got.z << "; truth "
                                          << truth.x << ", " << truth.y << ", " << truth.z;
  }
  release(s);
}

// Count 0 leaves the picture as drawn; a see-through stock gets the cut's colour but not its depth.
TEST(CutSweepsGl, CountZeroAndHalfAlphaLeaveTheDepth) {
  ensureViewsGlContext();
  Scene s = makeScene();
  const Vec3 aim{32, 30, -5.6};
  Vec2 sp = projectToScreen(s.r->camera, aim);
  const int32_t x = int32_t(sp.x), y = int32_t(kH - sp.y);
  drawFrame(s, 0, 1);
  const ViewPixels plain = readPixels(s.target);
  const float plainDepth = gpuReadDepthAt(s.target, x, y);
  EXPECT_FALSE(s.r->countTarget);
  drawFrame(s, 1, 0.5);
  const ViewPixels half = readPixels(s.target);
  EXPECT_EQ(gpuReadDepthAt(s.target, x, y), plainDepth);
  int changed = 0;
  for (int c = 0; c < 3; ++c) changed += half.at(x, y)[c] != plain.at(x, y)[c];
  EXPECT_GT(changed, 0);
  drawFrame(s, 1, 1);
  EXPECT_GT(gpuReadDepthAt(s.target, x, y), plainDepth);
  release(s);
}

}  // namespace
}  // namespace cutsweeps_gl_test
}  // namespace mirsel
