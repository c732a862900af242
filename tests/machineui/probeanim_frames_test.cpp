// The probing picture's controls in scripted frames on the recording window and GPU: scrubbing,
// restarting, zooming and turning, what keeps the time and what restarts it, the render targets'
// size, and the Start and End labels.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "machineui/probeanim.h"
#include "machineui/probeanim_internal.h"
#include "machineui_fixture.h"
#include "post/gcodewriter.h"
#include "probe_test_support.h"

namespace mirsel {
namespace {

// Drives the animated probing picture through whole frames and checks the view state it reports
// after them. The draw callback reads area, setup and sizes afresh at each frame, so a test
// changes one of these fields, runs a frame and then reads probeAnimationView() or looks for a
// label with has(). Scrubbing and dragging are played as separate frames of pointer events.
// Playback and camera state sit behind free functions and not in the fixture, so tear-down
// releases them.
class ProbeAnimFrames : public machineuitest::MachineUiTest {
 protected:
  void SetUp() override {
    MachineUiTest::SetUp();
    setup = probetest::setupOf(true, true, true, ProbeCorner::frontLeft, CentreMode::none, false);
    sizes = probetest::sizesFor(false);
    draw = [this] { probeAnimation(app, area, setup, sizes); };
  }
  void TearDown() override {
    // Released before the base tear-down, while the fixture's window and GPU are still there.
    releaseProbeAnimation();
    MachineUiTest::TearDown();
  }
  // The bottom 28 pixels belong to the controls, so the centre is that of the part above them:
  // (160, 127) for the default area.
  Rect pictureCentre() const { return {area.x + area.w / 2, area.y + (area.h - 28) / 2, 0, 0}; }
  // Presses on the scrub bar at that fraction of its width and lets go.
  void scrubTo(double fraction) {
    // Lays out the current setup first, so that rectOf finds the bar and a changed routine has
    // restarted before the press moves its time.
    frame();
    const Rect bar = rectOf("probescrub");
    const double x = bar.x + fraction * bar.w, y = bar.y + bar.h / 2;
    frame({uitest::moveTo(x, y)});
    frame({uitest::pressAt(x, y)});
    frame({uitest::releaseAt(x, y)});
  }
  void dragPicture(double dx, double dy) {
    const Rect c = pictureCentre();
    frame({uitest::moveTo(c.x, c.y)});
    frame({uitest::pressAt(c.x, c.y)});
    frame({uitest::moveTo(c.x + dx, c.y + dy)});
    frame({uitest::releaseAt(c.x + dx, c.y + dy)});
  }

  Rect area{10, 10, 300, 262};
  ProbeSetup setup;
  ProbeIllustration sizes;
};

TEST_F(ProbeAnimFrames, ScrubbingPausesAndResetRestarts) {
  frame();
  scrubTo(0.25);
  ProbeAnimView v = probeAnimationView();
  EXPECT_TRUE(v.paused);
  // The press lands on a pixel, so the time may be off by a three-hundredth of the loop.
  EXPECT_NEAR(v.time, 0.25 * v.loop, v.loop / 300 + 1e-9);
  frame();
  frame();
  EXPECT_DOUBLE_EQ(probeAnimationView().time, v.time) << "paused: the time stands";

  const Rect c = pictureCentre();
  // The pointer has to be over the picture for the wheel to zoom it. Two notches at 0.85 each give
  // 1 / 0.7225, about 1.38.
  frame({uitest::moveTo(c.x, c.y), uitest::wheel(-2)});
  EXPECT_NEAR(probeAnimationView().zoom, std::pow(0.85, -2), 1e-9);
  click("probereset");
  v = probeAnimationView();
  EXPECT_FALSE(v.paused);
  EXPECT_LT(v.time, 0.05);
  EXPECT_DOUBLE_EQ(v.zoom, 1);
  EXPECT_DOUBLE_EQ(v.turn, 0);
  EXPECT_DOUBLE_EQ(v.tilt, 0);

  // The play button toggles.
  click("probeplay");
  EXPECT_TRUE(probeAnimationView().paused);
  click("probeplay");
  EXPECT_FALSE(probeAnimationView().paused);
}

TEST_F(ProbeAnimFrames, WheelAndTiltStopAtTheirLimits) {
  frame();
  const Rect c = pictureCentre();
  frame({uitest::moveTo(c.x, c.y), uitest::wheel(40)});
  EXPECT_DOUBLE_EQ(probeAnimationView().zoom, 0.2);
  // From 0.2, forty notches would multiply the zoom by about 665, to 133, so 5 can only come from
  // the limit.
  frame({uitest::moveTo(c.x, c.y), uitest::wheel(-40)});
  EXPECT_DOUBLE_EQ(probeAnimationView().zoom, 5);

  dragPicture(0, -800);  // far down towards the horizontal
  frame();
  EXPECT_DOUBLE_EQ(probeAnimationView().camera.pitch, 0.02);
  dragPicture(40, 2000);  // far up
  frame();
  const ProbeAnimView v = probeAnimationView();
  EXPECT_DOUBLE_EQ(v.tilt, 1);
  // The camera rests at 16 degrees, about 0.279 rad, and the full tilt of 1 brings it to about
  // 1.279, which is under the 1.45 checked next.
  EXPECT_NEAR(v.camera.pitch, 16 * std::numbers::pi / 180 + 1, 1e-12);
  EXPECT_LE(v.camera.pitch, 1.45);
  // Turning goes by 0.01 rad a pixel, so the 40 pixels across give 0.4. The earlier drag had no
  // sideways part to add.
  EXPECT_NEAR(v.turn, 0.4, 1e-9);
  EXPECT_NEAR(v.camera.yaw, -35 * std::numbers::pi / 180 + 0.4, 1e-9);
}

TEST_F(ProbeAnimFrames, SizesKeepTheTimeAnotherRoutineRestarts) {
  for (int i = 0; i < 40; ++i) frame();
  const ProbeAnimView before = probeAnimationView();
  // The time must be well past 0.05, or the restart checked at the end would prove nothing.
  ASSERT_GT(before.time, 0.5);
  sizes.plateThickness = 12;
  frame();
  ProbeAnimView v = probeAnimationView();
  EXPECT_GT(v.time, before.time);
  EXPECT_EQ(v.sceneBuilds, before.sceneBuilds + 1) << "the shapes are filled again";
  frame();
  EXPECT_EQ(probeAnimationView().sceneBuilds, v.sceneBuilds) << "and only then";

  // Dropping an axis changes the moves themselves, so the old time would point into another
  // routine.
  setup.probeZ = false;
  frame();
  v = probeAnimationView();
  EXPECT_LT(v.time, 0.05);
  EXPECT_EQ(v.segment, 0) << "back at Start";
}

TEST_F(ProbeAnimFrames, TargetsFollowThePicturesPixelSize) {
  frame();
  EXPECT_EQ(probeAnimationView().targetWidth, 300);
  EXPECT_EQ(probeAnimationView().targetHeight, 262 - 28);
  // Less the 28 pixels of controls the height would be -8 and the width is only 5, so both sides
  // come from the minimum of 8.
  area = {10, 10, 5, 20};
  frame();
  EXPECT_EQ(probeAnimationView().targetWidth, 8);
  EXPECT_EQ(probeAnimationView().targetHeight, 8);
  area = {10, 10, 250, 200};
  frame();
  EXPECT_EQ(probeAnimationView().targetWidth, 250);
  EXPECT_EQ(probeAnimationView().targetHeight, 172);
}

TEST_F(ProbeAnimFrames, StartAndEndLabels) {
  // Two corners end at the far corner.
  setup.centreMode = CentreMode::twoCorners;
  // End lasts 1.8 s, far more than the last thousandth of the loop, so this lands in the last
  // segment. Scrubbing also pauses, which keeps End showing in the frames that follow.
  scrubTo(0.999);
  EXPECT_EQ(probeAnimationView().segment,
            0 + int32_t(probeTimeline(probeIllustrationScene(setup, sizes)).segments.size()) - 1);
  frame();
  EXPECT_TRUE(has("End: zero half way between the corners"));
  EXPECT_TRUE(has("Start"));
  EXPECT_TRUE(has("End"));
  EXPECT_FALSE(has("Start and end"));
  EXPECT_TRUE(has("Seen from the front left"));

  // Z alone on the stock ends over where it began.
  setup.probeX = setup.probeY = false;
  setup.centreMode = CentreMode::none;
  // The changed setup restarts the picture in the first frame of scrubTo, and the press then goes
  // to the end of the new, shorter loop.
  scrubTo(0.999);
  frame();
  EXPECT_TRUE(has("Start and end"));
  EXPECT_FALSE(has("End"));
  EXPECT_FALSE(has("Seen from the front left"));

  // Nothing ticked: a framed box, no controls.
  setup.probeZ = false;
  frame();
  EXPECT_FALSE(has("probeplay"));
  EXPECT_FALSE(has("probescrub"));
}

}  // namespace
}  // namespace mirsel
