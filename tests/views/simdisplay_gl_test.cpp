// The simulated block drawn on llvmpipe: a block with a slot cut through it, solid and
// see-through, single-sided and turned over. Through the slot the background shows, or the other
// side's surface on a turned block; the slot's walls take the material's base colour while the
// block shows its material, the cut colours while it colours by move.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "gl_window.h"
#include "simulation/stocksim.h"
#include "support/testsupport.h"
#include "tools/material.h"
#include "views/camera.h"
#include "views/renderer3d.h"
#include "views/simdisplay.h"

namespace mirsel {
namespace simdisplay_gl_test {
namespace {

constexpr int32_t kW = 320, kH = 240;
constexpr double kBottom = -12, kTop = 0;
const uint8_t kCut[3] = {40, 60, 220};

bool inSlot(double x, double y) { return x >= 18 && x <= 22 && y >= 4 && y <= 16; }

struct Block {
  Renderer3DRef r;
  StockSimRef sim;
  GpuTarget target;
};

// A 40 x 20 mm block of 0.5 mm cells with a slot cut through it at x = 18..22, y = 4..16; the cut
// colours blue.
Block makeBlock() {
  Block b;
  b.r = newRenderer3D();
  b.sim = newStockSim(0, 0, 40, 20, kBottom, kTop, 80);
  resetStock(*b.sim);
  StockSim& s = *b.sim;
  std::vector<float> h(size_t(s.cols) * s.rows);
  std::vector<uint8_t> c(h.size() * 4);
  for (int32_t row = 0; row < s.rows; ++row)
    for (int32_t col = 0; col < s.cols; ++col) {
      size_t k = size_t(row) * s.cols + col;
      h[k] = float(inSlot((col + 0.5) * s.cell, (row + 0.5) * s.cell) ? kBottom : kTop);
      c[4 * k] = kCut[0], c[4 * k + 1] = kCut[1], c[4 * k + 2] = kCut[2], c[4 * k + 3] = 255;
    }
  loadStockHeights(s, s.cols, s.rows, h, c);
  setSimMaterial(s, MaterialSkin::oak);
  b.target = gpuNewTarget(kW, kH, true, 0, TextureFormat::rgba8, true);
  return b;
}

void aim(Renderer3D& r, Vec3 target, double pitchDeg) {
  r.camera = OrbitCamera{};
  r.camera.target = target;
  r.camera.distance = 70;
  r.camera.pitch = pitchDeg * std::numbers::pi / 180;
  r.camera.yaw = -std::numbers::pi / 2;  // looking along +x
  if (cameraEye(r.camera).x > target.x) r.camera.yaw = std::numbers::pi / 2;
  r.camera.viewWidth = kW, r.camera.viewHeight = kH, r.camera.aspect = double(kW) / kH;
  setViewSize(r, kW, kH);
}

// Solid: the top, the sides, and the underside unless it cannot be seen. See-through: the top and
// the underside, translucent, without sides.
ViewPixels drawBlock(Block& b, double alpha) {
  gpuBeginTarget(b.target, clearColor(1, 0, 1, 1, true));
  StockSim& s = *b.sim;
  drawSimSurface(s, *b.r, 0, alpha, true, HoleRect{});
  if (alpha >= 1) {
    drawSimSides(s, *b.r, 0, alpha);
    if (!simBottomHidden(s, cameraEye(b.r->camera).z)) drawSimUnderside(s, *b.r, 0, alpha);
  } else {
    drawSimUnderside(s, *b.r, 0, 0.65);
  }
  gpuEndTarget(nullptr);
  return readPixels(b.target);
}

const uint8_t* pixelOf(const ViewPixels& px, const Renderer3D& r, Vec3 p) {
  Vec2 sp = projectToScreen(r.camera, p);
  return px.at(int32_t(sp.x), int32_t(kH - sp.y));
}

bool isBackground(const uint8_t* p) { return p[0] == 255 && p[1] == 0 && p[2] == 255; }

// Whether the pixel is the colour c as the stock lighting gives it: c scaled, plus a grey highlight
// (p = k c + s, fitted by least squares, every channel within 6 of the fit).
bool litFrom(const uint8_t* p, const double c[3]) {
  double mc = (c[0] + c[1] + c[2]) / 3, mp = (p[0] + p[1] + p[2]) / 3.0;
  double num = 0, den = 0;
  for (int i = 0; i < 3; ++i) num += (c[i] - mc) * (p[i] - mp), den += (c[i] - mc) * (c[i] - mc);
  double k = num / den, s = mp - k * mc;
  if (k <= 0) return false;
  for (int i = 0; i < 3; ++i)
    if (std::abs(p[i] - (k * c[i] + s)) > 6) return false;
  return true;
}

TEST(SimDisplayGl, ThroughSlotSolidAndSeeThrough) {
  ensureViewsGlContext();
  Block b = makeBlock();
  aim(*b.r, {20, 10, -6}, 80);
  struct Case {
    const char* name;
    bool colourByMove;
    double alpha;
    bool topIsBlue;
  };
  const Case cases[] = {{"cut colours, solid", true, 1, true},
                        {"material, solid", false, 1, false},
                        {"cut colours, see-through", true, 0.5, false},
                        {"material, see-through", false, 0.5, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    b.sim->colourByMove = c.colourByMove;
    b.sim->writeColours = true;
    ViewPixels px = drawBlock(b, c.alpha);
    writePng(px, testsupport::scratchPath(std::string("sim-slot-") + (c.colourByMove ? "cut" : "material") +
                                          (c.alpha < 1 ? "-half" : "") + ".png"));
    // Straight through the middle of the slot: nothing of the block, the background.
    EXPECT_TRUE(isBackground(pixelOf(px, *b.r, {20, 10, kBottom})));
    const uint8_t* top = pixelOf(px, *b.r, {8, 10, kTop});
    EXPECT_FALSE(isBackground(top));
    const double blue[3] = {double(kCut[0]), double(kCut[1]), double(kCut[2])};
    EXPECT_EQ(litFrom(top, blue), c.topIsBlue);
    // See-through: the background shows through the top.
    if (c.alpha < 1) {
      EXPECT_GT(top[0], 128);
      EXPECT_GT(top[2], 100);
    }
  }
  releaseSimGpu(*b.sim);
  gpuDestroyTarget(b.target);
}

TEST(SimDisplayGl, SlotWallsInTheMaterialColourUnlessColouredByMove) {
  ensureViewsGlContext();
  Block b = makeBlock();
  aim(*b.r, {20, 10, -6}, 45);
  auto base = skinBaseColor(MaterialSkin::oak);
  const double material[3] = {double(uint8_t(base[0] * 255.0)), double(uint8_t(base[1] * 255.0)),
                              double(uint8_t(base[2] * 255.0))};
  const double blue[3] = {double(kCut[0]), double(kCut[1]), double(kCut[2])};
  for (bool byMove : {false, true}) {
    SCOPED_TRACE(byMove ? "coloured by move" : "material");
    b.sim->colourByMove = byMove;
    b.sim->writeColours = true;
    ViewPixels px = drawBlock(b, 1);
    writePng(px, testsupport::scratchPath(std::string("sim-wall-") + (byMove ? "cut" : "material") + ".png"));
    // The far wall of the slot, halfway down.
    const uint8_t* wall = pixelOf(px, *b.r, {22, 10, -4});
    EXPECT_FALSE(isBackground(wall));
    EXPECT_EQ(litFrom(wall, material), !byMove) << int(wall[0]) << " " << int(wall[1]) << " " << int(wall[2]);
    EXPECT_EQ(litFrom(wall, blue), byMove);
  }
  releaseSimGpu(*b.sim);
  gpuDestroyTarget(b.target);
}

// A turned block whose other side was cut 4 mm into, seen from below: its underside shows the other
// side's colours, and the slot, cut through both, the background.
TEST(SimDisplayGl, TurnedBlockSeenFromBelow) {
  ensureViewsGlContext();
  Block b = makeBlock();
  aim(*b.r, {20, 10, -6}, -75);
  StockSim& s = *b.sim;
  const size_t cells = size_t(s.cols) * s.rows;
  auto under = std::make_shared<std::vector<float>>(cells, float(kBottom + 4));
  auto colours = std::make_shared<std::vector<uint8_t>>(cells * 4, 255);
  for (size_t k = 0; k < cells; ++k) (*colours)[4 * k] = 30, (*colours)[4 * k + 1] = 200, (*colours)[4 * k + 2] = 40;
  for (int32_t row = 0; row < s.rows; ++row)
    for (int32_t col = 0; col < s.cols; ++col)
      if (inSlot((col + 0.5) * s.cell, (row + 0.5) * s.cell)) (*under)[size_t(row) * s.cols + col] = float(kBottom);
  setOtherSide(s, under, colours);
  s.colourByMove = true;
  EXPECT_FALSE(simBottomHidden(s, cameraEye(b.r->camera).z));
  ViewPixels px = drawBlock(b, 1);
  writePng(px, testsupport::scratchPath("sim-slot-turned.png"));
  const uint8_t* floor = pixelOf(px, *b.r, {8, 10, kBottom + 4});
  const double green[3] = {30, 200, 40};
  EXPECT_TRUE(litFrom(floor, green)) << int(floor[0]) << " " << int(floor[1]) << " " << int(floor[2]);
  EXPECT_TRUE(isBackground(pixelOf(px, *b.r, {20, 10, kBottom + 4})));
  releaseSimGpu(s);
  gpuDestroyTarget(b.target);
}

}  // namespace
}  // namespace simdisplay_gl_test
}  // namespace mirsel
