// The 3D view's frame without a display: the short number forms of the debug overlay, the spin of
// the tool in the machine from the controller's report, the turn-over of a double-sided job, the
// drag the 2D view leaves behind, and a GPU that ran out of memory during a preview.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "actions/simstart.h"
#include "base/errors.h"
#include "forwarding_gpu.h"
#include "geometry/vec.h"
#include "simulation/stocksim.h"
#include "state/viewhelpers.h"
#include "ui/canvas.h"
#include "ui/context.h"
#include "ui/theme.h"
#include "views/interaction3d.h"
#include "views/machineview3d.h"
#include "views/renderer3d.h"
#include "views/view3d.h"
#include "views/view3dresources.h"
#include "views/viewsstate.h"
#include "views_fixture.h"

namespace mirsel::viewtest {
namespace {

TEST(View3DText, CountsAndRangesInShortForm) {
  struct Case {
    int64_t n;
    const char* want;
  };
  const Case counts[] = {{0, "0"},           {9999, "9999"},        {10000, "10k"},       {999999, "999k"},
                         {1000000, "1.00M"}, {1234567, "1.23M"},    {1999999, "2.00M"},   {-5, "-5"},
                         {-123456, "-123456"}};
  for (const Case& c : counts) EXPECT_EQ(formatCountShort(c.n), c.want) << c.n;
  struct Range {
    int64_t a, b;
    const char* want;
  };
  const Range ranges[] = {{3, 3, "3"}, {2, 5, "2-5"}, {7, 2, "7"}, {0, 1, "0-1"}};
  for (const Range& r : ranges) EXPECT_EQ(formatIntRange(r.a, r.b), r.want) << r.a << " " << r.b;
}

TEST(View3DText, SpinOfTheToolFromTheControllersReport) {
  struct Case {
    const char* accessories;
    bool hasFs;
    double speed;
    bool spinning;
    double direction;
  };
  const Case cases[] = {
      {"C", false, 0, true, 1},    // spindle on counter-clockwise
      {"SF", true, 0, true, -1},   // clockwise, coolant on
      {"SC", true, 0, true, 1},    // C wins over S
      {"FM", true, 12000, false, 0},  // coolant only: still, whatever the speed says
      {"", true, 12000, true, -1},    // no accessories field: the speed decides
      {"", true, 0, false, 0},
      {"", false, 12000, false, 0},  // no feed-and-speed field either
  };
  for (const Case& c : cases) {
    const SpindleSpin s = spindleSpinFromStatus(c.accessories, c.hasFs, c.speed);
    EXPECT_EQ(s.spinning, c.spinning) << c.accessories << " " << c.speed;
    EXPECT_EQ(s.direction, c.direction) << c.accessories << " " << c.speed;
  }
}

Vec3 apply(const Mat4& m, Vec3 p) {
  const float* a = m.m.data();
  return {a[0] * p.x + a[4] * p.y + a[8] * p.z + a[12], a[1] * p.x + a[5] * p.y + a[9] * p.z + a[13],
          a[2] * p.x + a[6] * p.y + a[10] * p.z + a[14]};
}

TEST(View3DText, TheOtherSidesToolpathsTurnOverWithTheBlock) {
  // A block 100 x 50 centred on (50, 25), from z -20 to 0: mid-height -10, lowered by 0.25.
  struct Case {
    bool flipHorizontal;
    Vec3 p, want;
  };
  const Case cases[] = {
      {true, {10, 5, 0}, {90, 5, -20.25}},     // turned about y: x mirrored
      {false, {10, 5, 0}, {10, 45, -20.25}},   // turned about x: y mirrored
      {true, {50, 25, -10}, {50, 25, -10.25}},  // the centre only drops
      {false, {0, 0, -20}, {0, 50, -0.25}},
  };
  for (const Case& c : cases) {
    const Vec3 got = apply(turnOverTransform({50, 25}, -10, 0.25, c.flipHorizontal), c.p);
    EXPECT_NEAR(got.x, c.want.x, 1e-4);
    EXPECT_NEAR(got.y, c.want.y, 1e-4);
    EXPECT_NEAR(got.z, c.want.z, 1e-4);
  }
}

TEST(View3DDrags, OnlyTheThreeDViewsOwnDragsAreCarriedOn) {
  const uint8_t own[] = {8, 9, 10, 12, 14, 15, 16, 19, 20, 21, 29};
  for (uint8_t m : own) EXPECT_TRUE(isDrag3D(m)) << int(m);
  const uint8_t foreign[] = {0, 1, 2, 3, 4, 5, 6, 7, 25, 32};
  for (uint8_t m : foreign) EXPECT_FALSE(isDrag3D(m)) << int(m);
}

size_t clipCount(const Canvas& c) {
  size_t n = 0;
  for (const std::vector<Rect>& layer : c.clips) n += layer.size();
  return n;
}

// A recording GPU whose driver reports an out-of-memory error.
class OutOfMemoryGpu : public ForwardingGpu {
 public:
  bool hadError() override { return true; }
};

template <class Gpu>
class View3DOnGpu : public ViewsFixture {
 protected:
  void SetUp() override {
    ViewsFixture::SetUp();
    scope_ = std::make_unique<ForwardingGpuScope>(gpu_);
    app.renderer3d = std::make_shared<Renderer3D>();
    app.canvas = std::make_shared<Canvas>();
    beginCanvas(*app.canvas, 800, 600);
    app.ui = std::make_shared<UiContext>();
    app.ui->theme = lightTheme();
    app.ui->canvas = app.canvas;
    sim_ = std::make_shared<StockSim>();
  }
  void TearDown() override {
    releaseView3DResources();
    app.canvas.reset();
    app.renderer3d.reset();
    app.ui.reset();
    scope_.reset();
    ViewsFixture::TearDown();
  }
  Gpu gpu_;
  std::unique_ptr<ForwardingGpuScope> scope_;
  std::shared_ptr<StockSim> sim_;
};

using View3DMemory = View3DOnGpu<OutOfMemoryGpu>;
using View3DIdle = View3DOnGpu<ForwardingGpu>;

TEST_F(View3DMemory, APreviewOnAGpuOutOfMemoryRaisesBeforeAnythingIsBound) {
  app.edit.mainView = MainView::model3D;
  app.formKind = FormKind::preview;
  simStartOf(app).stockSim = sim_;
  const size_t clipsBefore = clipCount(*app.canvas);
  const OrbitCamera cameraBefore = app.renderer3d->camera;
  gpu_.inner.clear();
  try {
    drawView3D(app, {0, 0, 400, 300});
    FAIL() << "no error raised";
  } catch (const GpuMemoryError& e) {
    EXPECT_STREQ(e.what(), "The GPU is out of memory");
  }
  for (const std::string& call : gpu_.inner.calls) EXPECT_EQ(call.find("eginTarget"), std::string::npos) << call;
  EXPECT_EQ(clipCount(*app.canvas), clipsBefore);
  EXPECT_EQ(app.renderer3d->camera.distance, cameraBefore.distance);
  EXPECT_EQ(app.renderer3d->camera.yaw, cameraBefore.yaw);
  EXPECT_EQ(app.edit.dragMode, 0);

  // Without a simulated stock the same driver error is no concern of the frame.
  simStartOf(app).stockSim = nullptr;
  app.settings.viewCube = false;
  EXPECT_NO_THROW(drawView3D(app, {0, 0, 400, 300}));
  EXPECT_EQ(clipCount(*app.canvas), clipsBefore);
}

// One UI frame of the 3D view at rect: how many times the scene target was begun, and whether the
// view's picture reached the canvas.
struct View3DFrameDrawn {
  size_t sceneBegun = 0;
  bool pictureShown = false;
};

View3DFrameDrawn drawOneFrame(AppContext& app, ForwardingGpu& gpu, bool idle, const Rect& rect) {
  viewsOf(app).stats.idleFrame = idle;
  app.ui->frame += 1;
  gpu.inner.clear();
  beginCanvas(*app.canvas, 800, 600);
  drawView3D(app, rect);
  View3DFrameDrawn out;
  for (const std::string& call : gpu.inner.calls)
    if (call.find("BeginTarget") != std::string::npos) out.sceneBegun += 1;
  const View3DResources* res = view3DResources();
  for (const std::vector<DrawBatch>& layer : app.canvas->layers)
    for (const DrawBatch& b : layer)
      if (res && b.texture && b.texture == gpuTargetColor(res->viewTarget)) out.pictureShown = true;
  return out;
}

// The idle frame, drawn only because time passed, shows the picture drawn for the frame before when
// nothing it was drawn from changed; a moved camera, a moved view or a frame without the view draws
// the scene again.
TEST_F(View3DIdle, AnIdleFrameShowsTheKeptPictureUntilSomethingItShowsChanged) {
  app.edit.mainView = MainView::model3D;
  app.settings.viewCube = false;
  const Rect rect{0, 0, 400, 300};
  View3DFrameDrawn d = drawOneFrame(app, gpu_, false, rect);
  ASSERT_GT(d.sceneBegun, 0u);
  EXPECT_TRUE(d.pictureShown);
  for (int i = 0; i < 2; ++i) {
    d = drawOneFrame(app, gpu_, true, rect);
    EXPECT_EQ(d.sceneBegun, 0u) << i;
    EXPECT_TRUE(d.pictureShown) << i;
  }
  // A frame somebody asked for always draws.
  EXPECT_GT(drawOneFrame(app, gpu_, false, rect).sceneBegun, 0u);
  app.renderer3d->camera.yaw += 0.3;
  EXPECT_GT(drawOneFrame(app, gpu_, true, rect).sceneBegun, 0u);
  EXPECT_GT(drawOneFrame(app, gpu_, true, Rect{10, 0, 400, 300}).sceneBegun, 0u);
  // A UI frame that did not draw the view leaves its target out of date.
  app.ui->frame += 1;
  EXPECT_GT(drawOneFrame(app, gpu_, true, Rect{10, 0, 400, 300}).sceneBegun, 0u);
}

}  // namespace
}  // namespace mirsel::viewtest
