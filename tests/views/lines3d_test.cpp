// Lines and arrows in 3D: the line pass's choice between plain and raised lines and what it leaves
// of the GPU state (recording GPU); and, on llvmpipe, raised lines on a slope covering every pixel of
// their plain draw, and arrows hidden by the gap, room and plunge rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "gl_window.h"
#include "gpu/gpu_recording.h"
#include "simulation/heightsurface.h"
#include "simulation/surfaceuploads.h"
#include "support/testsupport.h"
#include "views/camera.h"
#include "views/lines3d.h"
#include "views/renderer3d.h"
#include "views/terrainpasses.h"

namespace mirsel {
namespace lines3d_test {
namespace {

bool usesRaised(const std::vector<std::string>& calls) {
  return std::any_of(calls.begin(), calls.end(),
                     [](const std::string& c) { return c.find("\"uRaise\"") != std::string::npos || c.find(", uRaise,") != std::string::npos; });
}
bool usesBias(const std::vector<std::string>& calls) {
  return std::any_of(calls.begin(), calls.end(), [](const std::string& c) { return c.find("uDepthBias") != std::string::npos; });
}

// Reads the line pass's choices from the recorded calls. No terrain pass runs here, so SetUp
// itself gives the surface the per-fragment state that raised lines depend on.
class LinePass : public ::testing::Test {
 protected:
  RecordingGpu gpu;
  // Declared before the renderer, surface and lines: members are built in this order and destroyed
  // in reverse, so the recording GPU is in place for their whole life.
  RecordingGpuScope scope{gpu};
  Renderer3DRef r = newRenderer3D();
  HeightSurfaceRef s = newHeightSurface(32, 32, 0, 0, 1);
  LineBatchRef lines = newLineBatch();
  void SetUp() override {
    s->fragShaded = true;
    s->classParams = surfaceParams(*s, nullptr, false, 0, 1, false, 0, false, 0, nullptr);
    s->hasClassParams = true;
    addLineSegment(*lines, {1, 1, 1}, {20, 5, 1}, {255, 0, 0, 255});
  }
};

TEST_F(LinePass, AnEmptyBatchDrawsNothingAndChangesNoState) {
  LineBatchRef empty = newLineBatch();
  gpu.clear();
  LineSurfaces on{s.get()};
  drawLines3D(*r, *empty, r->viewProj, true, 2, false, 0, 1e-4, on);
  // The call is read for the message only when the check fails, so an empty list is not indexed.
  EXPECT_TRUE(gpu.calls.empty()) << gpu.calls[0];
}

TEST_F(LinePass, RaisedOnlyOverASurfaceShadedPerFragmentWithEaseOn) {
  struct Case {
    const char* name;
    bool depthTest, surface, fragShaded, ease, raised;
  };
  // The first row has every condition met and each other row takes away one, which shows that each
  // is needed by itself.
  const Case cases[] = {
      {"raised", true, true, true, true, true},
      {"no depth test", false, true, true, true, false},
      {"no surface", true, false, true, true, false},
      {"per vertex", true, true, false, true, false},
      {"ease off", true, true, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    s->fragShaded = c.fragShaded;
    r->hfTuning.ease = c.ease;
    LineSurfaces surfaces;
    if (c.surface) surfaces.surfaceA = s.get();
    // Marked dirty, and the log cleared, for each case, so the draws start alike and a uRaise from
    // an earlier row is not counted.
    lines->dirty = true;
    gpu.clear();
    drawLines3D(*r, *lines, r->viewProj, c.depthTest, 2, false, 0, 1e-4, surfaces);
    EXPECT_EQ(usesRaised(gpu.calls), c.raised);
    EXPECT_EQ(usesBias(gpu.calls), !c.raised);
  }
}

TEST_F(LinePass, RaisedLinesLeaveBlendingAsTheyFoundIt) {
  LineSurfaces on{s.get()};
  gpuSetBlend(false);
  drawLines3D(*r, *lines, r->viewProj, true, 2, false, 0, 0, on);
  EXPECT_FALSE(gpuBlendEnabled());
  gpuSetBlend(true);
  gpu.clear();
  drawLines3D(*r, *lines, r->viewProj, true, 2, false, 0, 0, on);
  EXPECT_TRUE(gpuBlendEnabled());
  // With blending on, uOpaque has to be set to 0; the log was cleared above so that a match comes
  // from the second draw.
  EXPECT_TRUE(std::any_of(gpu.calls.begin(), gpu.calls.end(), [](const std::string& c) {
    return c.find("uOpaque") != std::string::npos && c.find(", 0)") != std::string::npos;
  }));
}

constexpr int32_t kW = 240, kH = 180;

void aim(Renderer3D& r, Vec3 target, double distance, double yaw, double pitch, bool ortho) {
  r.camera = OrbitCamera{};
  r.camera.target = target;
  r.camera.distance = distance;
  r.camera.yaw = yaw;
  r.camera.pitch = pitch;
  r.camera.ortho = ortho;
  r.camera.viewWidth = kW, r.camera.viewHeight = kH, r.camera.aspect = double(kW) / kH;
  setViewSize(r, kW, kH);
}

// A slope rising 0.6 mm a millimetre along x, 40 x 40 mm in cells of 0.5 mm.
float slopeAt(double x) { return float(0.6 * x); }

TEST(LinesGl, RaisedLinesOnASlopeCoverEveryPixelOfTheirPlainDraw) {
  ensureViewsGlContext();
  Renderer3DRef r = newRenderer3D();
  const int n = 81;
  const double cell = 0.5;
  HeightSurfaceRef s = newHeightSurface(n, n, 0, 0, cell);
  std::vector<float> h(size_t(n) * n);
  // Heights are sampled at cell centres: cell 0 stands at x 0.25 mm and gets 0.15. Lines placed at
  // slopeAt(x) therefore lie in the surface itself, where a plain depth test could go either way.
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) h[size_t(y) * n + x] = slopeAt((x + 0.5) * cell);
  setSurfaceHeights(*s, int64_t(h.size()), h.data());
  // Aims at the middle of the slope, where x 20 has height 12.
  aim(*r, {20, 20, 12}, 70, -0.5, 0.6, false);
  // Lines lying on the slope: contours across it and falls down it, in short segments.
  LineBatchRef lines = newLineBatch();
  const Rgba8 red{255, 0, 0, 255};
  for (double x : {8.0, 17.0, 29.0})
    for (double y = 4; y < 36; y += 1) addLineSegment(*lines, {x, y, slopeAt(x)}, {x, y + 1, slopeAt(x)}, red);
  for (double y : {9.0, 23.0, 33.0})
    for (double x = 4; x < 36; x += 1) addLineSegment(*lines, {x, y, slopeAt(x)}, {x + 1, y, slopeAt(x + 1)}, red);
  GpuTarget plainTarget = gpuNewTarget(kW, kH, true, 0, TextureFormat::rgba8, true);
  gpuBeginTarget(plainTarget, clearColor(0, 0, 0, 1, true));
  // With the depth test off and no surface nothing can hide the lines, so this draw is the
  // reference for which pixels they cover.
  drawLines3D(*r, *lines, r->viewProj, false, 1, false, 0, 0, LineSurfaces{});
  gpuEndTarget(nullptr);
  ViewPixels plain = readPixels(plainTarget);

  GpuTarget scene = gpuNewTarget(kW, kH, true, 0, TextureFormat::rgba8, true);
  // Each frame clears the target, so the pixels read back are the last frame's. The terrain goes
  // first to fill the depth the lines are tested against; fragShaded is checked afterwards, as
  // without it the lines would not be raised.
  for (int frame = 0; frame < 6; ++frame) {
    gpuBeginTarget(scene, clearColor(0, 0, 0, 1, true));
    TopPass top;
    drawTerrainTop(*r, *s, top);
    LineSurfaces on{s.get()};
    drawLines3D(*r, *lines, r->viewProj, true, 1, false, 0, 0, on);
    gpuEndTarget(nullptr);
    gpuFinish();
  }
  ASSERT_TRUE(s->fragShaded);
  ViewPixels px = readPixels(scene);
  writePng(px, testsupport::scratchPath("raised-lines.png"));
  // Shown: the line's red over the grey terrain.
  auto shows = [&](int x, int y) {
    const uint8_t* p = px.at(std::clamp(x, 0, kW - 1), std::clamp(y, 0, kH - 1));
    // Grey has nearly equal red and green, a difference near 0, while the pure red line gives up
    // to 255.
    return int(p[0]) - int(p[1]) >= 40;
  };
  int linePixels = 0, exact = 0, missed = 0;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      if (plain.at(x, y)[0] < 128) continue;
      linePixels += 1;
      if (shows(x, y)) {
        exact += 1;
        continue;
      }
      // A pixel where a segment ends may go to the next segment's neighbour pixel; never a gap.
      if (shows(x - 1, y) || shows(x + 1, y) || shows(x, y - 1) || shows(x, y + 1)) continue;
      if (missed < 5) ADD_FAILURE() << "line hidden at " << x << ", " << y;
      missed += 1;
    }
  // Without this, a draw that put no lines on screen would pass the two checks below.
  EXPECT_GT(linePixels, 300);
  EXPECT_EQ(missed, 0);
  // The neighbour rule may excuse few pixels: of 1000 line pixels at least 980 must show the line
  // in place.
  EXPECT_GE(exact, linePixels * 98 / 100);
  gpuDestroyTarget(plainTarget);
  gpuDestroyTarget(scene);
  releaseSurfaceGpu(*s);
}

TEST(LinesGl, ArrowsHiddenByTheGapRoomAndPlungeRules) {
  ensureViewsGlContext();
  Renderer3DRef r = newRenderer3D();
  aim(*r, {0, 0, 0}, 100, 0, M_PI / 2 - 0.001, true);  // straight from above: 100 mm over 180 px
  GpuTarget t = gpuNewTarget(kW, kH, true, 0, TextureFormat::rgba8, true);
  gpuSetViewport(0, 0, kW, kH);  // the scale follows the viewport, as in the draws below
  double unit = pixelsPerUnit(r->viewProj, {0, 0, 0});
  // Distance and field of view set the scale even for this orthographic camera: the 180 px span 2
  // * 100 * tan(fov / 2) mm.
  EXPECT_NEAR(pixelsPerUnit(r->viewProj, {0, 0, 0}), kH / (2 * 100 * std::tan(r->camera.fov / 2)), 1e-3);
  struct Case {
    const char* name;
    Vec3 dir;
    double gap, room;
    bool shown;
  };
  // Arrows of 5 mm (at least 12 px), 2 px thick, kept 1.5 sizes apart.
  const double size = std::max(5 * unit, 12.0) / unit;  // mm
  // 1.4 and 1.6 sizes bracket the limit of 1.5 passed to drawArrows. The plunge points along the
  // view, so almost no length of it is left on screen.
  const Case cases[] = {
      {"plenty of room", {1, 0, 0}, 10, 10, true},
      {"too close to the one before", {1, 0, 0}, 1.4 * size, 10, false},
      {"just far enough", {1, 0, 0}, 1.6 * size, 10, true},
      {"no room for the wings", {0, 1, 0}, 10, 0.3 * size, false},
      {"a plunge seen from above", {0, 0, -1}, 10, 10, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ArrowBatchRef arrows = newArrowBatch();
    arrows->lengthMm = 5;
    addArrow(*arrows, {0, 0, 0}, c.dir, c.gap, c.room, {0, 255, 0, 255});
    gpuBeginTarget(t, clearColor(0, 0, 0, 1, true));
    drawArrows(*r, *arrows, r->viewProj, 12, 40, 2, 1.5, false, false, 0);
    gpuEndTarget(nullptr);
    ViewPixels px = readPixels(t);
    int green = 0;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) green += px.at(x, y)[1] > 128;
    if (c.shown) {
      EXPECT_GT(green, 20);
      // The wings trail behind the tip, at the centre of the view.
      int left = 0;
      // Counts the half the arrow trails into. This holds for arrows along +x, as both shown cases
      // are; a shown case in another direction needs its own check.
      for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW / 2; ++x) left += px.at(x, y)[1] > 128;
      EXPECT_GT(left, green / 2);
    } else {
      EXPECT_EQ(green, 0);
    }
    std::string name = c.name;
    std::replace(name.begin(), name.end(), ' ', '-');
    writePng(px, testsupport::scratchPath("arrow-" + name + ".png"));
  }
  gpuDestroyTarget(t);
}

}  // namespace
}  // namespace lines3d_test
}  // namespace mirsel
