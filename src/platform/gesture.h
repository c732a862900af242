// The touch gesture engine: one per platform window, fed every finger's down, motion and up with a
// time stamp, it makes the ordinary input events (clicks, drags, pixel scrolls with inertia, wheel
// zoom and turns) so that nothing above the window needs to know about fingers. Pure: time comes in
// as an argument. Main thread only.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "platform/input.h"
#include "platform/window.h"

namespace mirsel {

enum GestureMode : uint8_t { gmIdle = 0, gmPending = 1, gmDragging = 2, gmScrolling = 3, gmTwoFinger = 4, gmDone = 5 };

struct TouchPoint {
  double x = 0, y = 0;
};

struct GestureState {
  double scale = 1.0;
  std::vector<std::pair<int32_t, TouchPoint>> touches;  // fingers down, in the order they landed
  int32_t primaryId = -1;
  uint8_t mode = gmIdle;
  double startX = 0, startY = 0, startTime = 0;
  double centerX = 0, centerY = 0, lastDistance = 0;
  int32_t firstId = 0, secondId = 0;
  double lastAngle = 0, turnAccumulated = 0;
  bool turning = false;
  std::vector<InputEvent> queue;
  std::vector<InputEvent> deferred;
  HitTest hitTest;
  double anchorX = 0, anchorY = 0;
  double lastScrollY = 0;
  int32_t scrollFingers = 0;
  double lastScrollTime = 0;
  double scrollVelocity = 0;
  double flingVelocity = 0;
  double flingTime = 0;
  bool flingStopped = false;
  int32_t lastMovedId = 0;
  bool motionPending = false;
  double lastTapTime = -1;
  double lastTapX = 0, lastTapY = 0;
  int32_t leaveCountdown = 0;
  int32_t pendingLeave = 0;
  bool releaseDeferred = false;
};

// A negative time means the window system gave none.
void touchDown(GestureState& g, int32_t id, double x, double y, double time);
void touchMove(GestureState& g, int32_t id, double x, double y, bool frameDone, double time);
void touchUp(GestureState& g, int32_t id, double x, double y, double time);
void touchCancel(GestureState& g);
// The end of a batch of touch updates: a motion held back as not final is run as final.
void touchFrame(GestureState& g, double time);
// Once per event poll: the events for the window's queue.
std::vector<InputEvent> tickGestures(GestureState& g, double now);
// The finger's last position; (0, 0) when it is not down.
TouchPoint touchPoint(const GestureState& g, int32_t id);

}  // namespace mirsel
