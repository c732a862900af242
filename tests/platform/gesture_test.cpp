/*
 * Feeds finger events with made-up times into a GestureState and compares what tickGestures hands
 * over. The touch calls change the state and queue events; each tick empties the queue and adds
 * what is due by then, such as a long press or the run-on of a fling. Some events wait for a later
 * tick, so the number of ticks matters as much as the times. Times are in seconds and come in as
 * arguments, which keeps the tests free of a clock.
 */
#include "platform/gesture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace mirsel {
namespace {

// An expected event. The button may be left out for kinds that have none; it is then compared with
// the zero value.
struct Seen {
  InputEventKind kind;
  double x, y;
  MouseButton button = {};
};

// Kinds, positions and buttons of one hand-over, for comparing with a table.
void expectEvents(const std::vector<InputEvent>& got, const std::vector<Seen>& want, const char* what) {
  // The loop indexes got by the size of want, so it must not run on a size mismatch. ASSERT leaves
  // this helper alone, and the calling test goes on.
  ASSERT_EQ(got.size(), want.size()) << what;
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(got[i].kind, want[i].kind) << what << " #" << i;
    EXPECT_DOUBLE_EQ(got[i].x, want[i].x) << what << " #" << i;
    EXPECT_DOUBLE_EQ(got[i].y, want[i].y) << what << " #" << i;
    EXPECT_EQ(got[i].button, want[i].button) << what << " #" << i;
  }
}

TEST(Gestures, TapAndDoubleTapAcrossHandOvers) {
  GestureState g;
  touchDown(g, 7, 100, 100, 1.0);
  touchUp(g, 7, 100, 100, 1.05);
  auto first = tickGestures(g, 1.06);
  // The first move belongs to the touch down and the second goes with the press, as the long press
  // test shows by ticking in between.
  expectEvents(first, {{InputEventKind::pointerMove, 100, 100}, {InputEventKind::pointerMove, 100, 100}, {InputEventKind::press, 100, 100, MouseButton::left}}, "tap");
  for (const auto& e : first) EXPECT_EQ(e.fromTouch, 1);
  // The release waits for the next hand-over, so a press and its release do not arrive together.
  expectEvents(tickGestures(g, 1.07), {{InputEventKind::release, 100, 100, MouseButton::left}}, "tap release");

  // 10 px away and 0.15 s after the lift: near and soon enough to count as a double tap.
  touchDown(g, 8, 110, 100, 1.2);
  touchUp(g, 8, 110, 100, 1.25);
  expectEvents(tickGestures(g, 1.26),
               {{InputEventKind::pointerMove, 110, 100},
                {InputEventKind::pointerMove, 110, 100},
                {InputEventKind::press, 110, 100, MouseButton::left},
                {InputEventKind::doubleClick, 110, 100, MouseButton::left}},
               "second tap");
  expectEvents(tickGestures(g, 1.27), {{InputEventKind::release, 110, 100, MouseButton::left}}, "second release");
  // The pointer leaves three hand-overs after the tap's lift.
  expectEvents(tickGestures(g, 1.28), {{InputEventKind::pointerLeave, 0, 0}}, "leave");
  // -1 means no tap is remembered. The double tap has used it up, so the next tap starts afresh.
  EXPECT_EQ(g.lastTapTime, -1);

  // A third tap does not double again; one far away or late is a plain tap.
  touchDown(g, 9, 110, 100, 1.4);
  touchUp(g, 9, 110, 100, 1.45);
  auto third = tickGestures(g, 1.46);
  // Two moves and a press, with no doubleClick.
  ASSERT_EQ(third.size(), 3u);
  tickGestures(g, 1.47);
  // Again 0.15 s after the last lift, but 90 px away, so here the distance alone rules out a
  // double tap.
  touchDown(g, 10, 200, 100, 1.6);
  touchUp(g, 10, 200, 100, 1.65);
  EXPECT_EQ(tickGestures(g, 1.66).size(), 3u);
}

TEST(Gestures, TapDuringAFastFlingOnlyStopsIt) {
  GestureState g;
  // Says that each point lies on a scrolling region, which makes a vertical drag a scroll.
  g.hitTest = [](double, double) { return true; };
  touchDown(g, 1, 50, 300, 0.0);
  touchMove(g, 1, 50, 280, true, 0.02);  // 20 px up: a scroll over the UI region
  touchMove(g, 1, 50, 240, true, 0.04);
  touchMove(g, 1, 50, 200, true, 0.06);
  touchUp(g, 1, 50, 200, 0.07);
  auto scroll = tickGestures(g, 0.07);
  ASSERT_GE(scroll.size(), 4u);
  EXPECT_EQ(scroll[1].kind, InputEventKind::touchScroll);
  // A scroll opens with an event of no distance and continues 0; the steps after it carry the
  // distance.
  EXPECT_EQ(scroll[1].dy, 0);
  EXPECT_EQ(scroll[1].continues, 0);
  EXPECT_EQ(scroll[1].fromTouch, 0);
  EXPECT_DOUBLE_EQ(scroll[2].dy, -8);  // the first step after the 12 px slop
  // The finger covers 40 px in 0.02 s, about 2000 px/s upwards. The rest of the test needs a fast
  // fling, so it stops here without one.
  ASSERT_LT(g.flingVelocity, -150);
  // No finger touches between these hand-overs: the fling itself makes the event.
  auto inertia = tickGestures(g, 0.09);
  ASSERT_EQ(inertia.size(), 1u);
  EXPECT_EQ(inertia[0].kind, InputEventKind::touchScroll);
  EXPECT_LT(inertia[0].dy, 0);

  touchDown(g, 2, 50, 200, 0.1);
  // The fling ends at the touch down, not at the lift or the next tick.
  EXPECT_EQ(g.flingVelocity, 0);
  touchUp(g, 2, 50, 200, 0.12);
  auto afterTap = tickGestures(g, 0.13);
  // No click; the pointer leaves at the next hand-over.
  expectEvents(afterTap, {{InputEventKind::pointerMove, 50, 200}, {InputEventKind::pointerLeave, 0, 0}}, "caught fling");
}

TEST(Gestures, LongPressIsARightClick) {
  GestureState g;
  touchDown(g, 3, 40, 60, 5.0);
  // 0.3 s is too short for a long press and 0.6 s is enough. The press comes from the tick alone,
  // with no new touch event.
  expectEvents(tickGestures(g, 5.3), {{InputEventKind::pointerMove, 40, 60}}, "held");
  expectEvents(tickGestures(g, 5.6), {{InputEventKind::pointerMove, 40, 60}, {InputEventKind::press, 40, 60, MouseButton::right}}, "long press");
  expectEvents(tickGestures(g, 5.65), {{InputEventKind::release, 40, 60, MouseButton::right}}, "release next hand-over");
  // The right button is already released, so the lift adds no click; the pointer just leaves one
  // hand-over later.
  touchUp(g, 3, 40, 60, 5.7);
  EXPECT_TRUE(tickGestures(g, 5.71).empty());
  expectEvents(tickGestures(g, 5.72), {{InputEventKind::pointerLeave, 0, 0}}, "leave");
}

TEST(Gestures, VerticalDragOnARegionScrollsHorizontalDrags) {
  GestureState g;
  g.scale = 2;  // thresholds double
  // -1 is no point used here, so 100 further down proves that the hit test was asked.
  double hitX = -1;
  g.hitTest = [&](double x, double) {
    hitX = x;
    return true;
  };
  touchDown(g, 1, 100, 100, 0);
  touchMove(g, 1, 100, 120, true, 0.01);  // 20 px < 24 px slop: nothing yet
  EXPECT_EQ(g.mode, gmPending);
  touchMove(g, 1, 100, 130, true, 0.02);
  EXPECT_EQ(hitX, 100);
  auto scroll = tickGestures(g, 0.02);
  ASSERT_EQ(scroll.size(), 3u);
  EXPECT_EQ(scroll[1].kind, InputEventKind::touchScroll);
  EXPECT_EQ(scroll[1].dy, 0);
  EXPECT_EQ(scroll[2].kind, InputEventKind::touchScroll);
  EXPECT_DOUBLE_EQ(scroll[2].dy, 6);  // 30 px less the 24 px slop
  EXPECT_DOUBLE_EQ(scroll[2].x, 100);
  // The finger is at 130 by now, but scroll events keep the point where it went down, so the
  // scroll stays with the region it began on.
  EXPECT_DOUBLE_EQ(scroll[2].y, 100);
  EXPECT_EQ(scroll[2].continues, 1);
  touchUp(g, 1, 100, 130, 0.5);  // lifted long after the last step: no fling
  EXPECT_EQ(g.flingVelocity, 0);

  GestureState h;
  h.hitTest = [](double, double) { return true; };
  touchDown(h, 4, 100, 100, 0);
  // 30 px across and 5 px down: a drag sideways is a left-button drag even though the hit test
  // says yes.
  touchMove(h, 4, 130, 105, true, 0.01);
  touchMove(h, 4, 140, 105, true, 0.02);
  // The press goes to the point of the touch down, not to where the drag was recognised. The two
  // moves made so far are held back until the next hand-over.
  expectEvents(tickGestures(h, 0.02),
               {{InputEventKind::pointerMove, 100, 100}, {InputEventKind::pointerMove, 100, 100}, {InputEventKind::press, 100, 100, MouseButton::left}}, "drag start");
  touchMove(h, 4, 150, 105, true, 0.03);
  expectEvents(tickGestures(h, 0.03),
               {{InputEventKind::pointerMove, 130, 105}, {InputEventKind::pointerMove, 140, 105}, {InputEventKind::pointerMove, 150, 105}},
               "held-back moves, then a later one");
  touchUp(h, 4, 155, 105, 0.05);
  expectEvents(tickGestures(h, 0.05), {{InputEventKind::pointerMove, 155, 105}, {InputEventKind::release, 155, 105, MouseButton::left}}, "drag end");
}

TEST(Gestures, PinchAndTurnWithTwoFingers) {
  GestureState g;
  touchDown(g, 1, 100, 200, 0);
  // The second finger presses the middle button halfway between the two, at (100 + 200) / 2 = 150.
  touchDown(g, 2, 200, 200, 0.01);
  expectEvents(tickGestures(g, 0.01),
               {{InputEventKind::pointerMove, 100, 200}, {InputEventKind::pointerMove, 150, 200}, {InputEventKind::press, 150, 200, MouseButton::middle}}, "two down");
  // Motion not final waits for the frame.
  touchMove(g, 1, 92.5, 200, false, 0.02);
  touchMove(g, 2, 207.5, 200, false, 0.02);
  EXPECT_TRUE(tickGestures(g, 0.02).empty());
  // The frame applies both fingers at once; taken one by one they would give a false distance and
  // centre in between.
  touchFrame(g, 0.02);
  auto pinch = tickGestures(g, 0.03);
  ASSERT_EQ(pinch.size(), 2u);
  EXPECT_EQ(pinch[1].kind, InputEventKind::wheel);
  // The fingers went from 100 px apart to 207.5 - 92.5 = 115 px, which makes one wheel step.
  EXPECT_NEAR(pinch[1].dy, 1.0, 1e-12);
  EXPECT_EQ(pinch[1].fromTouch, 0);

  // Turns: 0.1 rad stays below the threshold, 0.3 rad passes it by 0.1.
  auto turnTo = [&](double angle) {
    // Half of 115 px, so the distance stays as the pinch left it and the movement is a pure turn.
    double r = 57.5;
    touchMove(g, 1, 150 - r * std::cos(angle), 200 - r * std::sin(angle), false, 0.1);
    touchMove(g, 2, 150 + r * std::cos(angle), 200 + r * std::sin(angle), false, 0.1);
    touchFrame(g, 0.1);
    std::vector<InputEvent> turns;
    for (auto& e : tickGestures(g, 0.1))
      if (e.kind == InputEventKind::turn) turns.push_back(e);
    return turns;
  };
  EXPECT_TRUE(turnTo(0.1).empty());
  auto turn = turnTo(0.3);
  ASSERT_EQ(turn.size(), 1u);
  EXPECT_NEAR(turn[0].dx, 0.1, 1e-9);
  EXPECT_EQ(turn[0].continues, 0);
  auto more = turnTo(0.35);
  ASSERT_EQ(more.size(), 1u);
  // 0.35 - 0.3: the threshold is taken off once, at the start of a turn, and later steps count in
  // full.
  EXPECT_NEAR(more[0].dx, 0.05, 1e-9);
  EXPECT_EQ(more[0].continues, 1);

  // A third finger is recorded and changes nothing.
  touchDown(g, 3, 10, 10, 0.2);
  EXPECT_EQ(g.mode, gmTwoFinger);
  EXPECT_TRUE(tickGestures(g, 0.2).empty());
  EXPECT_EQ(touchPoint(g, 3).x, 10);
  // Lifting one of the two fingers is enough to let go of the middle button, though the third is
  // still down.
  touchUp(g, 2, 200, 200, 0.3);
  auto up = tickGestures(g, 0.3);
  ASSERT_EQ(up.size(), 1u);
  EXPECT_EQ(up[0].kind, InputEventKind::release);
  EXPECT_EQ(up[0].button, MouseButton::middle);
  touchUp(g, 1, 0, 0, 0.3);
  touchUp(g, 3, 0, 0, 0.3);
  EXPECT_EQ(g.mode, gmIdle);
  EXPECT_EQ(g.primaryId, -1);
  // Unknown fingers are ignored.
  touchMove(g, 42, 1, 1, true, 0.4);
  touchUp(g, 42, 1, 1, 0.4);
  // A finger that is not known reads as zero, and asking for it is no error.
  EXPECT_EQ(touchPoint(g, 42).x, 0);
}

TEST(Gestures, CancelReleasesWhatIsHeld) {
  GestureState g;
  touchDown(g, 1, 0, 0, 0);
  // No hit test is set here. 50 px sideways starts a left drag, and the tick below hands out its
  // press.
  touchMove(g, 1, 50, 0, true, 0.01);
  tickGestures(g, 0.01);
  touchCancel(g);
  auto out = tickGestures(g, 0.02);
  ASSERT_FALSE(out.empty());
  // Checked at the back because moves still held may come before it. Without the release the
  // button would stay down for whoever gets the events.
  EXPECT_EQ(out.back().kind, InputEventKind::release);
  EXPECT_EQ(out.back().button, MouseButton::left);
  EXPECT_EQ(g.mode, gmIdle);
  EXPECT_TRUE(g.touches.empty());
}

}  // namespace
}  // namespace mirsel
