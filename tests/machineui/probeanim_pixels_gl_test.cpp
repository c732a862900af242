// The probing picture drawn for real on llvmpipe under the test Xvfb, into its 4-sample target and
// resolved: the plate's and the stock's tops lit as a numpy evaluation of the renderer's lighting
// says, and the path lines of probing moves, the operator's jogs and other moves in their colours
// over what lies under them. Written as probe-illustration.png for a person to look at.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "support/panels/glwindow_fixture.h"
#include "machineui/probeanim.h"
#include "machineui/probeanim_internal.h"
#include "post/gcodewriter.h"
#include "probe_test_support.h"
#include "state/viewhelpers.h"
#include "support/testsupport.h"
#include "tools/material.h"
#include "ui/canvas.h"
#include "views/batches.h"
#include "views/camera.h"

namespace mirsel {
namespace {

class ProbeAnimPixels : public ::testing::Test, public PanelsGlWindow {
 protected:
  void SetUp() override {
    openGlWindow(640, 480, 1.0);
    setup = probetest::setupOf(true, true, true, ProbeCorner::frontLeft, CentreMode::none, false);
    sizes = probetest::sizesFor(false);
  }
  void TearDown() override {
    releaseProbeAnimation();
    releaseCanvasGpu(*canvas);
  }
  void drawOnce(const std::vector<InputEvent>& events = {}) {
    for (const InputEvent& e : events) handleUiEvent(*ui, e);
    drawPanelFrame([this] { probeAnimation(app, area, setup, sizes); });
  }
  // The window pixel of a scene point, by the camera the picture was drawn with.
  static Vec2 pixelOf(const ProbeAnimView& v, Vec3 p) {
    const Vec2 s = projectToScreen(v.camera, p);
    return {v.picture.x + s.x, v.picture.y + s.y};
  }
  static std::array<int, 3> at(const Pixels& p, Vec2 q) {
    const uint8_t* c = p.at(int32_t(q.x), p.height - 1 - int32_t(q.y));
    return {c[0], c[1], c[2]};
  }
  static int distance(const std::array<int, 3>& a, const std::array<int, 3>& b) {
    return std::max({std::abs(a[0] - b[0]), std::abs(a[1] - b[1]), std::abs(a[2] - b[2])});
  }
  // The numpy evaluation of a lit level top face.
  std::array<int, 3> litTop(const ProbeAnimView& v, const Rgba8& base, Vec3 p) {
    const Vec3 eye = cameraEye(v.camera);
    std::vector<std::string> args = {"/usr/bin/python3", testsupport::dataPath("probe_light_oracle.py")};
    for (double x : {double(base[0]), double(base[1]), double(base[2]), v.lightDir.x, v.lightDir.y,
                     v.lightDir.z, eye.x, eye.y, eye.z, p.x, p.y, p.z}) {
      char text[64];
      std::snprintf(text, sizeof text, "%.17g", x);
      args.push_back(text);
    }
    std::string out;
    EXPECT_EQ(testsupport::runTool(args, &out, nullptr), 0) << out;
    std::istringstream in(out);
    std::array<int, 3> c{};
    in >> c[0] >> c[1] >> c[2];
    return c;
  }

  Rect area{20, 20, 420, 358};
  ProbeSetup setup;
  ProbeIllustration sizes;
};

TEST_F(ProbeAnimPixels, LitTopsAndPathColours) {
  // At Start: the plate hooked over the front-left corner, the tool over its outer corner.
  drawOnce();
  drawOnce();
  Pixels p = savedPicture("probe-illustration-start.png");
  ProbeAnimView v = probeAnimationView();
  ASSERT_EQ(v.segment, 0);
  EXPECT_EQ(v.targetWidth, 420);
  // Right of the tool and its Start label, on the plate's top.
  const Vec3 plateTop{35, 0, 10};
  const Vec3 stockTop{80, 80, 0};
  const std::array<float, 3> skin = skinBaseColor(materialKind(app));
  const Rgba8 stock = rgba8FromFloats(skin[0], skin[1], skin[2], 1);
  EXPECT_LE(distance(at(p, pixelOf(v, plateTop)), litTop(v, {172, 175, 181, 255}, plateTop)), 3);
  EXPECT_LE(distance(at(p, pixelOf(v, stockTop)), litTop(v, stock, stockTop)), 3);

  // Scrubbed to the end, every move drawn: two corners, then a corner with its Z on the bed, whose
  // jogs over the bed plate lie beside the stock.
  const auto over = [](const Rgba8& c, const std::array<int, 3>& under) {
    const double a = c[3] / 255.0;
    return std::array<int, 3>{int(c[0] * a + under[0] * (1 - a) + 0.5),
                              int(c[1] * a + under[1] * (1 - a) + 0.5),
                              int(c[2] * a + under[2] * (1 - a) + 0.5)};
  };
  struct Kind {
    const char* what;
    Rgba8 colour;
    bool found = false;
  };
  std::array<Kind, 3> kinds = {Kind{"probing", {45, 127, 224, 120}}, Kind{"by hand", {214, 140, 30, 110}},
                               Kind{"other", {90, 96, 106, 90}}};
  for (const bool bed : {false, true}) {
    setup.centreMode = bed ? CentreMode::none : CentreMode::twoCorners;
    setup.zOnBed = bed;
    sizes.zeroOnTop = !bed;
    drawOnce();
    const Rect bar = shown.at("probescrub");
    const double x = bar.x + 0.999 * bar.w, y = bar.y + bar.h / 2;
    drawOnce({uitest::moveTo(x, y)});
    drawOnce({uitest::pressAt(x, y)});
    drawOnce({uitest::releaseAt(x, y), uitest::moveTo(1, 1)});
    drawOnce();
    p = savedPicture(bed ? "probe-illustration-bed.png" : "probe-illustration.png");
    v = probeAnimationView();
    ASSERT_TRUE(v.paused);
    const ProbeScene scene = probeIllustrationScene(setup, sizes);
    const ProbeTimeline tl = probeTimeline(scene);
    for (const ProbeSegment& g : tl.segments) {
      if (g.kind != ProbeSegmentKind::move) continue;
      Kind& k = kinds[g.probeNumber > 0 ? 0 : g.byHand ? 1 : 2];
      if (k.found) continue;
      const ProbeAnimStep& st = scene.steps[size_t(g.step)];
      const Vec3 a{st.from[0], st.from[1], st.from[2]}, b{st.to[0], st.to[1], st.to[2]};
      const Vec2 pa = pixelOf(v, a), pb = pixelOf(v, b), mid = pixelOf(v, (a + b) * 0.5);
      if (length(pb - pa) < 12) continue;  // too short on screen to tell its middle
      // Only where the line crosses one even colour on both sides of it, and is not hidden there.
      const Vec2 d = normalized(pb - pa);
      const Vec2 n{-d.y, d.x};
      std::array<int, 3> left{}, right{};
      bool even = false;
      for (double off : {3.0, 4.0, 5.0, 6.0, 8.0}) {
        left = at(p, mid + n * off);
        right = at(p, mid - n * off);
        if ((even = distance(left, right) <= 5)) break;
      }
      if (!even) continue;
      const std::array<int, 3> under = {(left[0] + right[0]) / 2, (left[1] + right[1]) / 2,
                                        (left[2] + right[2]) / 2};
      if (distance(at(p, mid), under) <= 4) continue;
      int best = 255;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
          best = std::min(best, distance(at(p, mid + Vec2{double(dx), double(dy)}), over(k.colour, under)));
      EXPECT_LE(best, 6) << k.what << " move " << g.step;
      k.found = true;
    }
  }
  for (const Kind& k : kinds) EXPECT_TRUE(k.found) << "no " << k.what << " move seen over an even colour";
}

}  // namespace
}  // namespace mirsel
