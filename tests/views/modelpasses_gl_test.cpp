// The see-through simulated stock drawn on llvmpipe: each pixel blends the stock's front surface
// once over what lay behind, whether the camera looks at the top or at the underside, checked
// against alpha compositing in numpy.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "gl_window.h"
#include "gpu/gpu.h"
#include "simulation/stocksim.h"
#include "support/testsupport.h"
#include "tools/material.h"
#include "views/camera.h"
#include "views/modelpasses.h"
#include "views/renderer3d.h"
#include "views/simdisplay.h"
#include "views_fixture.h"

namespace mirsel {
namespace {

constexpr int32_t kSeeW = 320, kSeeH = 240;
constexpr double kSeeBottom = -12, kSeeTop = 0;

class SeeThroughGl : public viewtest::ViewsFixture {
 protected:
  void SetUp() override {
    ViewsFixture::SetUp();
    ensureViewsGlContext();
    app.renderer3d = newRenderer3D();
    sim = newStockSim(0, 0, 40, 20, kSeeBottom, kSeeTop, 80);
    resetStock(*sim);
    setSimMaterial(*sim, MaterialSkin::oak);
    target = gpuNewTarget(kSeeW, kSeeH, true, 0, TextureFormat::rgba8, true);
  }
  void TearDown() override {
    releaseSimGpu(*sim);
    gpuDestroyTarget(target);
    app.renderer3d.reset();
    ViewsFixture::TearDown();
  }
  void aim(double pitchDeg) {
    Renderer3D& r = *app.renderer3d;
    r.camera = OrbitCamera{};
    r.camera.target = {20, 10, -6};
    r.camera.distance = 70;
    r.camera.pitch = pitchDeg * std::numbers::pi / 180;
    r.camera.yaw = 0.3;
    setViewSize(r, kSeeW, kSeeH);
  }
  // The front surface alone, opaque: the top (its level of detail chosen first, as the frame's solid
  // pass does) and the underside with the depth test.
  ViewPixels opaque() {
    gpuBeginTarget(target, clearColor(0.2, 0.6, 0.3, 1, true));
    drawSimSurface(*sim, *app.renderer3d, 0, 1, true, HoleRect{});
    drawSimUnderside(*sim, *app.renderer3d, 0, 1);
    gpuEndTarget(nullptr);
    return readPixels(target);
  }
  ViewPixels seeThrough() {
    gpuBeginTarget(target, clearColor(0.2, 0.6, 0.3, 1, true));
    drawSimStockSeeThrough(app, *sim);
    gpuEndTarget(nullptr);
    return readPixels(target);
  }
  StockSimRef sim;
  GpuTarget target;
};

TEST_F(SeeThroughGl, BlendsOneFrontSurface) {
  const uint8_t background[3] = {51, 153, 77};
  struct View {
    const char* name;
    double pitch;
    double z;  // the face seen first
  } views[] = {{"from above", 50, kSeeTop}, {"from below", -50, kSeeBottom}};
  std::string question;
  std::map<std::string, std::array<int, 3>> got;
  for (const View& v : views) {
    aim(v.pitch);
    const ViewPixels front = opaque();
    const ViewPixels blended = seeThrough();
    writePng(blended, testsupport::scratchPath(std::string("see-through-") + (v.pitch > 0 ? "above" : "below") + ".png"));
    // Probe points well inside the block's face.
    const Vec3 probes[] = {{10, 6, v.z}, {20, 10, v.z}, {30, 14, v.z}, {14, 15, v.z}};
    int k = 0;
    for (const Vec3& p : probes) {
      const Vec2 s = projectToScreen(app.renderer3d->camera, p);
      const int32_t x = int32_t(s.x), y = int32_t(kSeeH - s.y);
      const uint8_t* f = front.at(x, y);
      const uint8_t* b = blended.at(x, y);
      ASSERT_FALSE(f[0] == background[0] && f[1] == background[1] && f[2] == background[2]) << v.name;
      const std::string name = std::string(v.pitch > 0 ? "above" : "below") + std::to_string(k++);
      question += name + " 0.55 " + std::to_string(f[0]) + " " + std::to_string(f[1]) + " " + std::to_string(f[2]) +
                  " " + std::to_string(background[0]) + " " + std::to_string(background[1]) + " " +
                  std::to_string(background[2]) + "\n";
      got[name] = {b[0], b[1], b[2]};
    }
  }
  const std::map<std::string, double> want =
      testsupport::askOracle(std::string(MIRSEL_SOURCE_DIR) + "/tests/views/seethrough_oracle.py", "blend", question,
                             "seethrough");
  ASSERT_EQ(want.size(), got.size() * 3);
  for (const auto& [name, rgb] : got) {
    for (int c = 0; c < 3; ++c) {
      const double w = want.at(name + "." + "rgb"[c]);
      EXPECT_NEAR(rgb[size_t(c)], w, 2) << name << " channel " << c;
    }
  }
}

}  // namespace
}  // namespace mirsel
