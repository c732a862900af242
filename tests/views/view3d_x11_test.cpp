// The 3D view in a real X11 window of a private Xvfb, drawn every frame, with xdotool wheeling and
// dragging over it as a user's mouse would: the camera then stands as after the same gestures
// given as scripted input events to a window no display backs, whose picks read the depth of the
// same llvmpipe frames.
#include <gtest/gtest.h>

#include <vector>

#include "document/document.h"
#include "gl_window.h"
#include "platform/input.h"
#include "state/appcontext.h"
#include "views/camera.h"
#include "views/machineview3d.h"
#include "views/navigation3d.h"
#include "views/renderer3d.h"
#include "views/scene3dsources.h"
#include "views/view3d.h"
#include "views/view3dresources.h"
#include "views/viewsstate.h"
#include "x11_gestures.h"

namespace mirsel {
namespace {

using x11test::GestureStep;

constexpr int32_t kWin3DW = 800, kWin3DH = 600;

// Two wheel steps over the stock, an orbit from a point of the stock, a right-button pan that
// goes too far for the menu, a middle-button pan and a wheel step over the backdrop.
std::vector<GestureStep> gestures3D() {
  std::vector<GestureStep> s;
  s.push_back({GestureStep::move, 400, 300});
  s.push_back({GestureStep::wheelUp, 400, 300});
  s.push_back({GestureStep::wheelUp, 400, 300});
  s.push_back({GestureStep::down, 400, 300});
  for (int i = 1; i <= 4; ++i) s.push_back({GestureStep::move, 400 + 15.0 * i, 300 + 8.0 * i});
  s.push_back({GestureStep::up, 460, 332});
  s.push_back({GestureStep::move, 200, 400});
  s.push_back({GestureStep::down, 200, 400, 3});
  for (int i = 1; i <= 3; ++i) s.push_back({GestureStep::move, 200 - 10.0 * i, 400 + 5.0 * i});
  s.push_back({GestureStep::up, 170, 415, 3});
  s.push_back({GestureStep::move, 600, 150});
  s.push_back({GestureStep::down, 600, 150, 2});
  s.push_back({GestureStep::move, 620, 170});
  s.push_back({GestureStep::up, 620, 170, 2});
  s.push_back({GestureStep::move, 60, 60});
  s.push_back({GestureStep::wheelUp, 60, 60});
  return s;
}

// The same job and camera in both runs: a 100 x 50 x 20 mm block seen from the front left.
void setScene3D(AppContext& app) {
  resetScene3DSources(app);
  resetMachine3DSources(app);
  resetDepthSource();
  app.document = makeDocument();
  DocumentData& doc = *app.document;
  doc.job.width = 100;
  doc.job.height = 50;
  doc.job.thickness = 20;
  doc.job.origin = Origin::bottomLeft;
  app.settings.viewCube = false;
  app.edit.mainView = MainView::model3D;
  app.renderer3d = newRenderer3D();
  OrbitCamera& c = app.renderer3d->camera;
  c.target = {50, 25, -10};
  c.distance = 250;
  c.yaw = -0.6;
  c.pitch = 0.7;
}

// Frames with no input until the wheel's eased zoom has come to rest, so that both runs start each
// gesture from the same camera whatever number of frames the events took.
template <typename Frame>
void settleZoom(AppContext& app, Frame&& frame) {
  for (int i = 0; i < 600 && viewsOf(app).zoomActive; ++i) frame(std::vector<InputEvent>{});
}

void drawWholeView3D(AppContext& app) { drawView3D(app, {0, 0, kWin3DW, kWin3DH}); }

// The camera when the gestures are done; the 3D view's GPU resources go with the context.
auto takeCamera(OrbitCamera& out) {
  return [&out](AppContext& app) {
    out = app.renderer3d->camera;
    releaseView3DResources();
    app.renderer3d.reset();
  };
}

TEST(View3DX11, GesturesOfARealPointerMatchScriptedEvents) {
  auto settle = [](AppContext& app, auto&& frame) { settleZoom(app, frame); };
  OrbitCamera x, s;
  x11test::playThroughX11("mirsel 3D view input", kWin3DW, kWin3DH, gestures3D(), setScene3D, drawWholeView3D,
                          settle, takeCamera(x));
  // The scripted run draws on the views' own GL context, with real depth for its picks.
  ensureViewsGlContext();
  x11test::playScripted(kWin3DW, kWin3DH, gestures3D(), setScene3D, drawWholeView3D, settle, takeCamera(s));
  // The gestures did what they were meant to: zoomed in, turned and moved the camera.
  EXPECT_LT(s.distance, 250 * 0.9);
  EXPECT_NE(s.yaw, -0.6);
  EXPECT_NE(s.pitch, 0.7);
  EXPECT_NEAR(x.distance, s.distance, 1e-6 * s.distance);
  EXPECT_NEAR(x.yaw, s.yaw, 1e-9);
  EXPECT_NEAR(x.pitch, s.pitch, 1e-9);
  EXPECT_NEAR(x.target.x, s.target.x, 1e-6);
  EXPECT_NEAR(x.target.y, s.target.y, 1e-6);
  EXPECT_NEAR(x.target.z, s.target.z, 1e-6);
}

}  // namespace
}  // namespace mirsel
