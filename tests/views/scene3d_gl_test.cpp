// On llvmpipe under the test Xvfb: one frame of the 3D view's overlays seen from the top (a
// selected component's box, its handles and the axis triad) read back from the window where
// projectToScreen puts them; and the offcut command over a simulated block with through slots.
// The frame goes as a PNG into the scratch folder.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "actions/simstart.h"
#include "support/gpu/gl_context.h"
#include "gpu/glyphatlas.h"
#include "gpu/gpu.h"
#include "platform/window.h"
#include "relief/relief.h"
#include "simulation/offcut.h"
#include "simulation/stocksim.h"
#include "state/appcontext.h"
#include "support/testsupport.h"
#include "ui/canvas.h"
#include "ui/context.h"
#include "ui/theme.h"
#include "views/boxes3d.h"
#include "views/camera.h"
#include "views/handles3d.h"
#include "views/navigation3d.h"
#include "views/offcut3d.h"
#include "views/overlays3d.h"
#include "views/renderer3d.h"
#include "views/scene3dsources.h"
#include "views/viewsstate.h"

namespace mirsel {
namespace scene3d_gl_test {
namespace {

constexpr int32_t kSceneW = 480, kSceneH = 360;

class Scene3DGl : public ::testing::Test {
 protected:
  void SetUp() override {
    ensureGlContext();
    resetScene3DSources(app);
    window = newWindow("mirsel 3D overlays", kSceneW, kSceneH, false);
    makeCurrent(*window);
    app.window = window;
    app.canvas = newCanvasPipeline();
    font = loadGlyphAtlas("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    app.ui = newUiContext(window, app.canvas, font, font);
    app.ui->scale = 1;
    app.ui->theme = lightTheme();
    app.document = makeDocument();
    app.document->job.width = 100;
    app.document->job.height = 50;
    app.renderer3d = std::make_shared<Renderer3D>();
  }
  void TearDown() override {
    releaseCanvasGpu(*app.canvas);
    app.ui.reset();
    app.renderer3d.reset();
    window.reset();
    resetScene3DSources(app);
    ensureGlContext();
  }
  // The window read back, top row first.
  Pixels frame(const std::function<void()>& draw) {
    gpuBeginWindowFrame(kSceneW, kSceneH, 0, 0, 0, 1, true);
    beginUiFrame(*app.ui, 1.0 / 60);
    draw();
    endUiFrame(*app.ui);
    Pixels bottomUp;
    bottomUp.width = kSceneW, bottomUp.height = kSceneH;
    bottomUp.rgba.resize(size_t(kSceneW) * kSceneH * 4);
    gpuReadWindowPixels(0, 0, kSceneW, kSceneH, bottomUp.rgba.data());
    swapBuffers(*window);
    return bottomUp;
  }
  static std::array<int, 3> rgbAt(const Pixels& p, double x, double y) {
    const int32_t col = int32_t(std::floor(x)), row = p.height - 1 - int32_t(std::floor(y));
    if (col < 0 || row < 0 || col >= p.width || row >= p.height) return {-1, -1, -1};
    const uint8_t* c = p.at(col, row);
    return {c[0], c[1], c[2]};
  }
  static int distance(const std::array<int, 3>& a, int32_t hex) {
    return std::abs(a[0] - ((hex >> 16) & 255)) + std::abs(a[1] - ((hex >> 8) & 255)) + std::abs(a[2] - (hex & 255));
  }
  // The colour lies within 1 px of (x, y).
  static bool near(const Pixels& p, Vec2 at, int32_t hex, int tolerance) {
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx)
        if (distance(rgbAt(p, at.x + dx, at.y + dy), hex) <= tolerance) return true;
    return false;
  }
  WindowRef window;
  GlyphAtlasPtr font;
  AppContext app;
};

TEST_F(Scene3DGl, ComponentBoxHandlesAndTriadFromTheTop) {
  ReliefPtr relief = newRelief(100, 50, 0, 0, 50);
  ComponentPtr c = newComponent(*relief, "part", "test");
  c->field = newHeightGrid(4, 4, 0, 0, relief->cell, 1);
  addComponent(*relief, c, false);
  actionsOf(app).activeRelief = relief;
  actionsOf(app).selectedComponentIds = {c->id};
  scene3DSources(app).selectedComponentsBox = [](AppContext&) { return ComponentBox{{10, 10, 60, 40}, -2, 8}; };
  OrbitCamera& cam = app.renderer3d->camera;
  cam.target = {35, 25, 0};
  cam.distance = 160;
  cam.yaw = 0;
  cam.pitch = 1.5707963267948966;
  cam.viewWidth = kSceneW, cam.viewHeight = kSceneH, cam.aspect = double(kSceneW) / kSceneH;
  const Rect rect{0, 0, kSceneW, kSceneH};
  // Handles are probed at their pixels' centres: the scene is put half a pixel off.
  const Pixels px = frame([&] {
    reliefHandles(app, rect);
    drawAxisTriad3D(app, rect);
  });
  savePng(px, testsupport::scratchPath("view3d-component-box.png"));

  const std::vector<ScreenHandle> handles = componentHandles3D(app);
  ASSERT_EQ(handles.size(), 14u);
  for (const ScreenHandle& h : handles) {
    SCOPED_TRACE("handle " + std::to_string(h.kind));
    if (h.kind < 8) {
      // An 8 x 8 white square: white at its centre and 2 px in, not 6 px out.
      EXPECT_TRUE(near(px, {h.x, h.y}, 0xFFFFFF, 12));
      EXPECT_TRUE(near(px, {h.x - 2, h.y - 2}, 0xFFFFFF, 12));
      EXPECT_TRUE(near(px, {h.x + 2, h.y + 2}, 0xFFFFFF, 12));
      EXPECT_FALSE(near(px, {h.x + 7, h.y + 7}, 0xFFFFFF, 60));
    } else if (h.kind == 8) {
      EXPECT_TRUE(near(px, {h.x, h.y}, 0x2D7FE0, 40)) << "height disc in the accent";
    } else if (h.kind == 9) {
      EXPECT_TRUE(near(px, {h.x, h.y}, 0xE08A1E, 40)) << "base disc in orange";
    } else {
      EXPECT_TRUE(near(px, {h.x + 5.5, h.y}, 0xFFFFFF, 30)) << "rotate disc";
    }
  }
  // The box's top edges a quarter of the way between corner and middle handles, in the accent.
  for (const auto& [a, b] : std::vector<std::pair<Vec3, Vec3>>{
           {{10, 10, 8}, {35, 10, 8}}, {{60, 10, 8}, {60, 25, 8}}, {{35, 40, 8}, {10, 40, 8}}, {{10, 40, 8}, {10, 25, 8}}}) {
    const Vec2 pa = projectToScreen(cam, a), pb = projectToScreen(cam, b);
    const Vec2 q{(pa.x + pb.x) / 2, (pa.y + pb.y) / 2};
    EXPECT_TRUE(near(px, q, 0x2D7FE0, 90)) << q.x << ", " << q.y;
  }
  // Nothing drawn well inside the box.
  const Vec2 inside = projectToScreen(cam, {22, 30, 8});
  EXPECT_LT(distance(rgbAt(px, inside.x, inside.y), 0x000000), 20);
  // The triad from the top: x to the right, y up, z a point.
  const Vec2 o{40, kSceneH - 40.0};
  EXPECT_TRUE(near(px, {o.x + 16, o.y}, 0xDC2828, 60));
  EXPECT_FALSE(near(px, {o.x - 16, o.y}, 0xDC2828, 60));
  EXPECT_TRUE(near(px, {o.x, o.y - 16}, 0x28AA3C, 60));
  EXPECT_FALSE(near(px, {o.x, o.y + 16}, 0x28AA3C, 60));
}

// A 64 x 32 mm block of 1 mm cells from z = -10 to 20, with through slots at columns 20-21 and
// 44-45 that cut it into three pieces, seen straight from the top; the depth of the last frame is
// 0.5 on the block and the cleared 1 beside it.
class Offcut3DGl : public ::testing::Test {
 protected:
  void SetUp() override {
    ensureGlContext();
    resetDepthSource();
    sim = newStockSim(0, 0, 64, 32, -10, 20, 64);
    resetStock(*sim);
    std::vector<float> h(size_t(64) * 32);
    for (int32_t row = 0; row < 32; ++row)
      for (int32_t col = 0; col < 64; ++col)
        h[size_t(row) * 64 + col] = (col == 20 || col == 21 || col == 44 || col == 45) ? -10.0f : 7.0f;
    loadStockHeights(*sim, 64, 32, h, {});
    simStartOf(app).stockSim = sim;
    app.renderer3d = std::make_shared<Renderer3D>();
    OrbitCamera& c = app.renderer3d->camera;
    c.target = {32, 16, 0};
    c.distance = 100;
    c.yaw = 0;
    c.pitch = 1.5707963267948966;
    c.ortho = true;
    c.viewWidth = 800, c.viewHeight = 600, c.aspect = 800.0 / 600.0;
    depthSource().available = [](int32_t& w, int32_t& h) {
      w = 800, h = 600;
      return true;
    };
    depthSource().read = [this](int32_t, int32_t) { return depth; };
  }
  void TearDown() override {
    resetDepthSource();
    app.renderer3d.reset();
    if (sim) releaseSimGpu(*sim);
  }
  // A double click over the design point (x, y); depth 1 is the background.
  bool doubleClick(double x, double y, float d = 0.5f) {
    depth = d;
    app.redrawRequested = false;
    const Vec2 px = projectToScreen(app.renderer3d->camera, {x, y, 7});
    return removeOffcutCommand(app, px.x, px.y);
  }
  AppContext app;
  StockSimRef sim;
  float depth = 0.5f;
};

TEST_F(Offcut3DGl, RemovesFreedPiecesAndKeepsTheLast) {
  const std::string removed = "Offcut removed (Reset or preview again to bring it back)";
  EXPECT_TRUE(doubleClick(5.5, 16.5));
  EXPECT_EQ(app.status.message, removed);
  EXPECT_TRUE(app.redrawRequested);
  // The same place again: the piece is gone, nothing changes, the caller fits the view instead.
  setStatus(app, "before");
  const std::vector<float> heights = readStockHeights(*sim);
  EXPECT_FALSE(doubleClick(5.5, 16.5));
  EXPECT_EQ(app.status.message, "before");
  EXPECT_FALSE(app.redrawRequested);
  // The background beside the stock: no depth under the pointer.
  EXPECT_FALSE(doubleClick(55.5, 3.5, 1.0f));
  EXPECT_EQ(app.status.message, "before");
  EXPECT_EQ(readStockHeights(*sim), heights);
  // The middle piece goes; the last one stays.
  EXPECT_TRUE(doubleClick(30.5, 16.5));
  EXPECT_EQ(app.status.message, removed);
  EXPECT_TRUE(doubleClick(55.5, 3.5));
  EXPECT_EQ(app.status.message, "This is the last piece of material: it stays");
  EXPECT_TRUE(app.redrawRequested);
  // Without a preview nothing is asked of the depth.
  bool asked = false;
  depthSource().read = [&](int32_t, int32_t) {
    asked = true;
    return 0.5f;
  };
  simStartOf(app).stockSim = nullptr;
  EXPECT_FALSE(doubleClick(55.5, 3.5));
  EXPECT_FALSE(asked);
}

}  // namespace
}  // namespace scene3d_gl_test
}  // namespace mirsel
