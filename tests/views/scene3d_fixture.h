// The 3D view's picks, handles and overlays on a context without a window: the views' fixture
// document (a 100 x 50 mm stock, 0 thick unless a test sets it), a renderer whose camera the tests
// pose, a canvas whose draw list they decode, the recording GPU, and every replaceable source back
// at its default before and after each test.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "drawlist.h"
#include "gpu/glyphatlas.h"
#include "gpu/gpu_recording.h"
#include "ui/canvas.h"
#include "ui/context.h"
#include "ui/theme.h"
#include "views/camera.h"
#include "views/formoverlaysources.h"
#include "views/renderer3d.h"
#include "views/scene3dsources.h"
#include "views_fixture.h"

namespace mirsel::viewtest {

class Scene3DFixture : public ViewsFixture {
 protected:
  void SetUp() override {
    ViewsFixture::SetUp();
    resetScene3DSources(app);
    resetFormOverlaySources(app);
    scope_ = std::make_unique<RecordingGpuScope>(gpu_);
    app.renderer3d = std::make_shared<Renderer3D>();
    app.canvas = std::make_shared<Canvas>();
    beginCanvas(*app.canvas, 800, 600);
    app.ui = std::make_shared<UiContext>();
    app.ui->theme = lightTheme();
    pose(topView({50, 25, 0}, 200));
  }
  void TearDown() override {
    resetScene3DSources(app);
    resetFormOverlaySources(app);
    app.canvas.reset();
    app.renderer3d.reset();
    app.ui.reset();
    scope_.reset();
    ViewsFixture::TearDown();
  }
  OrbitCamera& camera() { return app.renderer3d->camera; }
  // A camera over the 800 x 600 view.
  static OrbitCamera topView(Vec3 target, double distance) {
    OrbitCamera c;
    c.target = target;
    c.distance = distance;
    c.yaw = 0;
    c.pitch = 1.5707963267948966;
    c.viewWidth = 800, c.viewHeight = 600, c.aspect = 800.0 / 600.0;
    return c;
  }
  static OrbitCamera posed(Vec3 target, double distance, double yaw, double pitch) {
    OrbitCamera c = topView(target, distance);
    c.yaw = yaw, c.pitch = pitch;
    return c;
  }
  void pose(const OrbitCamera& c) { app.renderer3d->camera = c; }
  std::vector<drawlist::Shape> shapes() const { return drawlist::decode(*app.canvas); }
  void restart() { beginCanvas(*app.canvas, 800, 600); }

 private:
  RecordingGpu gpu_;
  std::unique_ptr<RecordingGpuScope> scope_;
};

}  // namespace mirsel::viewtest
