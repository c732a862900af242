/*
 * Turns finger contacts into pointer, scroll, wheel and turn events through a state machine kept
 * in GestureState. touchDown, touchMove and touchUp lead from a pending touch to a drag, a scroll
 * or a two-finger gesture, then to done until the last finger lifts. They fill two queues:
 * tickGestures hands out the first and moves the deferred events into its place, so a press and
 * its release can arrive in separate batches. Flings, long presses and the delayed pointerLeave
 * advance only in that tick, which needs the same clock as the touches.
 */
#include "platform/gesture.h"

#include <cmath>
#include <numbers>

namespace mirsel {

namespace {

// Distances and speeds in these constants are for a scale of 1 and are multiplied by g.scale where
// they are compared: at scale 2 the slop is 24.
constexpr double kTapSlop = 12;
constexpr double kDoubleTapTime = 0.35, kDoubleTapDistance = 30;
constexpr double kLongPress = 0.55;
constexpr double kFlingWindow = 0.1, kFlingMinSpeed = 150, kFlingDecay = 0.4, kFlingMaxStep = 0.05,
                 kFlingStopSpeed = 20, kFlingCatchSpeed = 75;
constexpr double kMinVelocityStep = 0.0001;
constexpr double kZoomThreshold = 0.01, kWheelZoom = 1.15;
constexpr double kTurnThreshold = 0.2;

InputEvent touchEvent(InputEventKind kind, double x, double y, MouseButton button = {}) {
  InputEvent e;
  e.kind = kind;
  e.x = x;
  e.y = y;
  e.button = button;
  e.fromTouch = 1;
  return e;
}

InputEvent moveTo(double x, double y) { return touchEvent(InputEventKind::pointerMove, x, y); }
InputEvent press(MouseButton button, double x, double y) { return touchEvent(InputEventKind::press, x, y, button); }
InputEvent release(MouseButton button, double x, double y) { return touchEvent(InputEventKind::release, x, y, button); }

// Scroll, wheel and turn events stand for what the fingers mean, not for a pointer.
InputEvent gestureEvent(InputEventKind kind, double x, double y, double dx, double dy, bool continues) {
  InputEvent e;
  e.kind = kind;
  e.x = x;
  e.y = y;
  e.dx = dx;
  e.dy = dy;
  e.continues = continues ? 1 : 0;
  return e;
}

// The pointer leads into g.touches, so it must not be used after a finger is added or removed.
TouchPoint* findTouch(GestureState& g, int32_t id) {
  for (auto& [fid, p] : g.touches)
    if (fid == id) return &p;
  return nullptr;
}

void forgetTouch(GestureState& g, int32_t id) {
  for (auto it = g.touches.begin(); it != g.touches.end(); ++it)
    if (it->first == id) {
      g.touches.erase(it);
      return;
    }
}

struct Pinch {
  double x = 0, y = 0, distance = 0;
};

Pinch pinchCenter(const GestureState& g) {
  if (g.touches.size() < 2) return {};
  const TouchPoint& a = g.touches[0].second;
  const TouchPoint& b = g.touches[1].second;
  double d = std::hypot(b.x - a.x, b.y - a.y);
  // The distance is at least 1 whenever two fingers are down, so later divisions and logarithms
  // have a usable value; 0 is left to mean fewer than two fingers.
  return {(a.x + b.x) / 2, (a.y + b.y) / 2, d < 1 ? 1 : d};
}

// Goes by the two stored ids, so the direction from first to second finger stays the same
// throughout the gesture. Both are present in gmTwoFinger, since lifting any finger ends that
// mode.
double touchAngle(const GestureState& g) {
  TouchPoint a = touchPoint(g, g.firstId), b = touchPoint(g, g.secondId);
  return std::atan2(b.y - a.y, b.x - a.x);
}

void updateScrollVelocity(GestureState& g, double dy, double time) {
  double dt = time - g.lastScrollTime;
  if (dt > kMinVelocityStep) {
    double speed = dy / dt;
    // The first speed is taken as it is, later ones are smoothed: an old speed of 200 and a step
    // at 500 give 80 + 300 = 380. Steps too close in time are left out, as dividing by them would
    // give wild speeds.
    g.scrollVelocity = g.scrollVelocity == 0 ? speed : 0.4 * g.scrollVelocity + 0.6 * speed;
  }
  g.lastScrollTime = time;
}

void scrollStep(GestureState& g, double y, double time) {
  // touchFrame can replay a move that was already handled; an unchanged y must not send an empty
  // step.
  if (y == g.lastScrollY) return;
  double dy = y - g.lastScrollY;
  g.queue.push_back(gestureEvent(InputEventKind::touchScroll, g.anchorX, g.anchorY, 0, dy, true));
  g.lastScrollY = y;
  updateScrollVelocity(g, dy, time);
}

void beginScroll(GestureState& g, double x, double y, int32_t fingers, double time) {
  g.mode = gmScrolling;
  g.anchorX = x;
  g.anchorY = y;
  g.scrollFingers = fingers;
  g.scrollVelocity = 0;
  g.lastScrollTime = time;
  // An event with no distance and continues unset opens the scroll; the steps that follow have it
  // set.
  g.queue.push_back(gestureEvent(InputEventKind::touchScroll, x, y, 0, 0, false));
}

void beginTwoFinger(GestureState& g, int32_t id, const Pinch& c) {
  // The left button is still down from the drag and has to be released before the middle one is
  // pressed.
  if (g.mode == gmDragging) {
    TouchPoint p = touchPoint(g, g.primaryId);
    g.queue.push_back(release(MouseButton::left, p.x, p.y));
  }
  g.mode = gmTwoFinger;
  g.pendingLeave = 2;
  g.centerX = c.x;
  g.centerY = c.y;
  g.lastDistance = c.distance;
  g.firstId = g.primaryId;
  g.secondId = id;
  g.lastAngle = touchAngle(g);
  g.turnAccumulated = 0;
  g.turning = false;
  g.queue.push_back(moveTo(c.x, c.y));
  g.queue.push_back(press(MouseButton::middle, c.x, c.y));
}

// The slop is passed: a scroll when the finger goes mostly up or down from a UI region, else a
// left-button drag.
void leavePending(GestureState& g, double x, double y, double time) {
  double dx = x - g.startX, dy = y - g.startY;
  if (std::fabs(dy) >= std::fabs(dx) && g.hitTest && g.hitTest(g.startX, g.startY)) {
    beginScroll(g, g.startX, g.startY, 1, time);
    // The slop is not scrolled: the first step counts from where it ended.
    g.lastScrollY = g.startY + (dy > 0 ? kTapSlop * g.scale : -kTapSlop * g.scale);
    // beginScroll has just stored this same time, so the step scrolls without counting towards the
    // speed. A finger moving straight down from 100 to 115 at scale 1 gives a first step of 3.
    scrollStep(g, y, time);
    return;
  }
  g.mode = gmDragging;
  g.pendingLeave = 2;
  // The drag starts where the finger came down, not where it passed the slop. The move to the
  // present position waits for the next batch, and releaseDeferred sends later moves and the
  // release after it until the next tick.
  g.queue.push_back(moveTo(g.startX, g.startY));
  g.queue.push_back(press(MouseButton::left, g.startX, g.startY));
  g.releaseDeferred = true;
  g.deferred.push_back(moveTo(x, y));
}

void twoFingerStep(GestureState& g) {
  Pinch c = pinchCenter(g);
  if (c.distance <= 0) return;
  g.queue.push_back(moveTo(c.x, c.y));
  // lastDistance changes only when a wheel event is sent, so a slow pinch adds up until it passes
  // the threshold. Growing from 100 to 132.25 gives 2 steps, as 1.15 squared is 1.3225.
  if (std::fabs(c.distance / g.lastDistance - 1) > kZoomThreshold) {
    double steps = std::log(c.distance / g.lastDistance) / std::log(kWheelZoom);
    g.queue.push_back(gestureEvent(InputEventKind::wheel, c.x, c.y, 0, steps, false));
    g.lastDistance = c.distance;
  }
  g.centerX = c.x;
  g.centerY = c.y;

  double a = touchAngle(g);
  // The angle jumps by a full turn where atan2 changes sign: from 3.1 to -3.1 the difference is
  // -6.2, which the loops bring to about 0.08.
  double delta = a - g.lastAngle;
  while (delta > std::numbers::pi) delta -= 2 * std::numbers::pi;
  while (delta < -std::numbers::pi) delta += 2 * std::numbers::pi;
  g.lastAngle = a;
  if (g.turning) {
    if (delta != 0) g.queue.push_back(gestureEvent(InputEventKind::turn, c.x, c.y, delta, 0, true));
    return;
  }
  g.turnAccumulated += delta;
  if (std::fabs(g.turnAccumulated) > kTurnThreshold) {
    g.turning = true;
    // Only the part beyond the threshold is turned, so the content does not jump: an accumulated
    // 0.25 starts with a turn of 0.05.
    double beyond = g.turnAccumulated > 0 ? g.turnAccumulated - kTurnThreshold : g.turnAccumulated + kTurnThreshold;
    g.queue.push_back(gestureEvent(InputEventKind::turn, c.x, c.y, beyond, 0, false));
  }
}

void tap(GestureState& g, double time) {
  // A touch that caught a running fling only stops it; lifting the finger must not click what lies
  // below.
  if (g.flingStopped) {
    g.pendingLeave = 1;
    return;
  }
  g.queue.push_back(moveTo(g.startX, g.startY));
  g.queue.push_back(press(MouseButton::left, g.startX, g.startY));
  bool doubleTap = time >= 0 && g.lastTapTime >= 0 && time - g.lastTapTime < kDoubleTapTime &&
                   std::hypot(g.startX - g.lastTapX, g.startY - g.lastTapY) <= kDoubleTapDistance * g.scale;
  if (doubleTap) {
    g.queue.push_back(touchEvent(InputEventKind::doubleClick, g.startX, g.startY, MouseButton::left));
    // Clearing the time keeps a third quick tap from pairing with the second. Taps at 1.0, 1.3 and
    // 1.5 in the same place give a single, a double and a single click.
    g.lastTapTime = -1;
  } else {
    g.lastTapTime = time;
    g.lastTapX = g.startX;
    g.lastTapY = g.startY;
  }
  g.deferred.push_back(release(MouseButton::left, g.startX, g.startY));
  // Counted in ticks after the lift: the first hands out the press, the second the deferred
  // release, the third pointerLeave.
  g.pendingLeave = 3;
}

}  // namespace

TouchPoint touchPoint(const GestureState& g, int32_t id) {
  for (const auto& [fid, p] : g.touches)
    if (fid == id) return p;
  return {};
}

void touchDown(GestureState& g, int32_t id, double x, double y, double time) {
  // A repeated down for a known id moves that finger instead of adding another.
  if (TouchPoint* p = findTouch(g, id)) *p = {x, y};
  else g.touches.push_back({id, {x, y}});
  if (g.touches.size() == 1) {
    // Must be read before the velocity is cleared. A fling already slower than the catch speed
    // does not swallow the tap.
    g.flingStopped = std::fabs(g.flingVelocity) > kFlingCatchSpeed * g.scale;
    g.flingVelocity = 0;
    g.leaveCountdown = 0;
    g.pendingLeave = 0;
    g.primaryId = id;
    g.mode = gmPending;
    g.startX = x;
    g.startY = y;
    g.startTime = time;
    g.queue.push_back(moveTo(x, y));
    return;
  }
  // Further fingers are remembered but start no gesture of their own.
  if (g.touches.size() != 2) return;
  Pinch c = pinchCenter(g);
  if (g.mode == gmPending && g.hitTest && g.hitTest(c.x, c.y)) {
    beginScroll(g, c.x, c.y, 2, time);
    g.lastScrollY = c.y;
    return;
  }
  if (g.mode == gmPending || g.mode == gmDragging) beginTwoFinger(g, id, c);
}

void touchMove(GestureState& g, int32_t id, double x, double y, bool frameDone, double time) {
  TouchPoint* p = findTouch(g, id);
  if (!p) return;
  *p = {x, y};
  g.lastMovedId = id;
  g.motionPending = !frameDone;
  // A negative time is replaced by that of the last scroll step, which makes the step's duration 0
  // and leaves the scroll speed unchanged.
  if (time < 0) time = g.lastScrollTime;
  bool twoFingerScroll = g.mode == gmScrolling && g.scrollFingers == 2;
  // Both fingers may move within one frame. Waiting for touchFrame, which repeats the last move
  // with frameDone set, avoids a step computed from one new and one old position.
  if (!frameDone && (g.mode == gmTwoFinger || twoFingerScroll)) return;
  switch (g.mode) {
    case gmPending:
      if (id == g.primaryId && std::hypot(x - g.startX, y - g.startY) > kTapSlop * g.scale) leavePending(g, x, y, time);
      break;
    case gmDragging:
      if (id == g.primaryId) (g.releaseDeferred ? g.deferred : g.queue).push_back(moveTo(x, y));
      break;
    case gmScrolling:
      if (twoFingerScroll) {
        Pinch c = pinchCenter(g);
        if (c.y != g.lastScrollY) {
          double dy = c.y - g.lastScrollY;
          g.queue.push_back(gestureEvent(InputEventKind::touchScroll, g.anchorX, g.anchorY, 0, dy, true));
          g.lastScrollY = c.y;
          updateScrollVelocity(g, dy, time);
        }
      } else if (id == g.primaryId) {
        scrollStep(g, y, time);
      }
      break;
    case gmTwoFinger:
      twoFingerStep(g);
      break;
    default:
      break;
  }
}

void touchUp(GestureState& g, int32_t id, double x, double y, double time) {
  TouchPoint* p = findTouch(g, id);
  if (!p) return;
  *p = {x, y};
  bool primary = id == g.primaryId;
  bool decided = false;
  switch (g.mode) {
    case gmPending:
      if (primary) {
        tap(g, time);
        decided = true;
      }
      break;
    case gmDragging:
      if (primary) {
        auto& into = g.releaseDeferred ? g.deferred : g.queue;
        into.push_back(moveTo(x, y));
        into.push_back(release(MouseButton::left, x, y));
        // The press has not been handed out yet, so the release comes a tick later and
        // pointerLeave has to wait one tick more.
        if (g.releaseDeferred) g.pendingLeave = 3;
        decided = true;
      }
      break;
    case gmScrolling:
      if (primary || g.scrollFingers == 2) {
        // A finger that rested before lifting starts no fling, even if its last measured speed was
        // high.
        if (time >= 0 && time - g.lastScrollTime < kFlingWindow &&
            std::fabs(g.scrollVelocity) >= kFlingMinSpeed * g.scale) {
          g.flingVelocity = g.scrollVelocity;
          g.flingTime = g.lastScrollTime;
        }
        decided = true;
      }
      break;
    case gmTwoFinger:
      g.queue.push_back(release(MouseButton::middle, g.centerX, g.centerY));
      decided = true;
      break;
    default:
      break;
  }
  // The remaining fingers are ignored from here on; only when the last one lifts can a new gesture
  // begin.
  if (decided) g.mode = gmDone;
  forgetTouch(g, id);
  if (!g.touches.empty()) return;
  g.mode = gmIdle;
  g.primaryId = -1;
  if (g.pendingLeave > 0) {
    g.leaveCountdown = g.pendingLeave;
    g.pendingLeave = 0;
  }
}

// Ends a held drag or two-finger press without a tap or a fling. The releases come before the
// touches are cleared, because the drag's needs the primary finger's last position.
void touchCancel(GestureState& g) {
  if (g.mode == gmTwoFinger) g.queue.push_back(release(MouseButton::middle, g.centerX, g.centerY));
  if (g.mode == gmDragging) {
    TouchPoint p = touchPoint(g, g.primaryId);
    g.queue.push_back(release(MouseButton::left, p.x, p.y));
  }
  g.flingVelocity = 0;
  g.touches.clear();
  g.mode = gmIdle;
  g.primaryId = -1;
}

void touchFrame(GestureState& g, double time) {
  if (!g.motionPending) return;
  const TouchPoint* p = findTouch(g, g.lastMovedId);
  if (!p) return;
  TouchPoint at = *p;
  touchMove(g, g.lastMovedId, at.x, at.y, true, time);
}

std::vector<InputEvent> tickGestures(GestureState& g, double now) {
  if (g.flingVelocity != 0) {
    double dt = now - g.flingTime;
    // The step is limited so that a late frame cannot throw the content far, and a clock behind
    // flingTime gives no step.
    dt = dt < 0 ? 0 : dt > kFlingMaxStep ? kFlingMaxStep : dt;
    g.flingTime = now;
    if (dt > 0) {
      // At a speed of 1000 and a dt of 0.016 this scrolls 16, and the speed then drops to about
      // 961.
      g.queue.push_back(gestureEvent(InputEventKind::touchScroll, g.anchorX, g.anchorY, 0, g.flingVelocity * dt, true));
      g.flingVelocity *= std::exp(-dt / kFlingDecay);
      if (std::fabs(g.flingVelocity) < kFlingStopSpeed * g.scale) g.flingVelocity = 0;
    }
  }
  // A finger at rest may send no events, so the long press is found here. The mode becomes gmDone,
  // and the later lift does not click as well.
  if (g.mode == gmPending && now - g.startTime > kLongPress && !g.flingStopped) {
    g.queue.push_back(moveTo(g.startX, g.startY));
    g.queue.push_back(press(MouseButton::right, g.startX, g.startY));
    g.deferred.push_back(release(MouseButton::right, g.startX, g.startY));
    g.mode = gmDone;
    g.pendingLeave = 2;
  }
  if (g.leaveCountdown > 0 && --g.leaveCountdown == 0) {
    InputEvent leave;
    leave.kind = InputEventKind::pointerLeave;
    g.queue.push_back(leave);
  }
  std::vector<InputEvent> out;
  out.swap(g.queue);
  // The queue is empty after the first swap, so this one also empties deferred; its events go out
  // with the next tick.
  g.queue.swap(g.deferred);
  g.releaseDeferred = false;
  return out;
}

}  // namespace mirsel
