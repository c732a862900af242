// The seat's pointer, keyboard and touch on Wayland: events turned into input events of the window
// they belong to, decoration clicks, gestures, and the key repeats Wayland leaves to the client.
#include <unistd.h>

#include "platform/wayland_internal.h"

namespace mirsel {

using namespace wl;

namespace {

// Uses the position last stored by pointerInWindow, so that has to run first. Window units become
// pixels: 100 at scale 1.5 gives 150.
void queueAtPointer(WlWindow& w, InputEventKind kind, MouseButton button = {}) {
  const WaylandState& s = wlState();
  InputEvent e;
  e.kind = kind;
  e.x = s.pointerX * w.scale_;
  e.y = s.pointerY * w.scale_;
  e.button = button;
  e.modifiers = s.modifiers;
  w.queue.push_back(e);
}

void queueSimple(WlWindow& w, InputEventKind kind) {
  InputEvent e;
  e.kind = kind;
  e.modifiers = wlState().modifiers;
  w.queue.push_back(e);
}

// A device the seat no longer has: "release" from seat version 3 on, else only the proxy goes.
void releaseDevice(Proxy*& device, uint32_t releaseOpcode) {
  if (!device) return;
  if (wlState().seatVersion >= 3) destroyRequest(device, releaseOpcode);
  else api.proxy_destroy(device);
  // Null lets onSeatEvent create the device again if the capability returns.
  device = nullptr;
}

void cancelAllTouches() {
  WaylandState& s = wlState();
  for (auto& w : s.windows) touchCancel(w->gestures);
  s.touchWindows.clear();
}

}  // namespace

// Takes Linux input codes. The thumb buttons come under two pairs of codes, so 0x113 and 0x116
// both mean back, 0x114 and 0x115 forward. An unknown code gives the default value, which
// onPointerEvent treats as no button.
MouseButton mouseButtonOf(uint32_t code) {
  switch (code) {
    case 0x110: return MouseButton::left;
    case 0x111: return MouseButton::right;
    case 0x112: return MouseButton::middle;
    case 0x113: return MouseButton::back;
    case 0x114: return MouseButton::forward;
    case 0x115: return MouseButton::forward;
    case 0x116: return MouseButton::back;
    default: return MouseButton{};
  }
}

void onSeatEvent(uint32_t opcode, Argument* args) {
  if (opcode != 0) return;
  WaylandState& s = wlState();
  // The event carries the full set of devices: bit 1 pointer, 2 keyboard, 4 touch. Comparing it
  // with what exists tells what to create and what to release, and a repeated event changes
  // nothing.
  const uint32_t caps = args[0].u;
  if (caps & 1) {
    if (!s.pointer) {
      s.pointer = requestNew(s.seat, op::seatGetPointer, api.pointer, {argNew()});
      listen(s.pointer, wkPointer);
      if (s.cursorShapeManager)
        s.cursorShapeDevice = requestNew(s.cursorShapeManager, op::cursorShapeManagerGetPointer, &cursorShapeDevice, {argNew(), argObject(s.pointer)});
    }
  } else if (s.pointer) {
    // Made for this pointer, so it goes before the pointer does.
    destroyRequest(s.cursorShapeDevice, op::cursorShapeDeviceDestroy);
    s.cursorShapeDevice = nullptr;
    releaseDevice(s.pointer, op::pointerRelease);
  }
  if (caps & 2) {
    if (!s.keyboard) {
      s.keyboard = requestNew(s.seat, op::seatGetKeyboard, api.keyboard, {argNew()});
      listen(s.keyboard, wkKeyboard);
    }
  } else if (s.keyboard) {
    releaseDevice(s.keyboard, op::keyboardRelease);
  }
  if (caps & 4) {
    if (!s.touch) {
      s.touch = requestNew(s.seat, op::seatGetTouch, api.touch, {argNew()});
      listen(s.touch, wkTouch);
    }
  } else if (s.touch) {
    releaseDevice(s.touch, op::touchRelease);
    cancelAllTouches();
  }
}

// Enter settles the window and the part, and later events go by these two until leave. Part -1 is
// content and yields input events; 0 to 4 are decorations and are handled by the window itself.
void onPointerEvent(uint32_t opcode, Argument* args) {
  WaylandState& s = wlState();
  switch (opcode) {
    case 0: {  // enter
      // Stored before the cursor is set below, because the protocol accepts a cursor only with the
      // serial of the latest enter.
      s.pointerEnterSerial = args[0].u;
      auto [w, part] = windowForSurface(args[1].o);
      s.pointerFocusWindow = w;
      s.pointerPart = -1;
      if (!w) return;
      s.pointerPart = part;
      pointerInWindow(*w, fixedToFloat(args[2].f), fixedToFloat(args[3].f));
      if (part == -1) {
        setWlCursor(w->cursor);
        queueAtPointer(*w, InputEventKind::pointerMove);
      } else {
        decorationPointerMotion(*w);
      }
      return;
    }
    case 1: {  // leave
      WlWindowRef w = s.pointerFocusWindow;
      s.pointerFocusWindow = nullptr;
      if (!w) return;
      if (s.pointerPart == -1) {
        queueSimple(*w, InputEventKind::pointerLeave);
      } else if (w->hoveredButton || w->pressedButton) {
        // Leaving the bar also disarms a pressed button, so a later release does not trigger it.
        w->hoveredButton = w->pressedButton = tbNone;
        repaintTitleBar(*w);
      }
      s.pointerPart = -1;
      return;
    }
    case 2: {  // motion
      WlWindowRef w = s.pointerFocusWindow;
      if (!w) return;
      pointerInWindow(*w, fixedToFloat(args[1].f), fixedToFloat(args[2].f));
      if (s.pointerPart == -1) queueAtPointer(*w, InputEventKind::pointerMove);
      else decorationPointerMotion(*w);
      return;
    }
    case 3: {  // button
      // Kept even when no window has the pointer; wlSetClipboardText sends the latest serial when
      // it claims the selection.
      s.lastSerial = args[0].u;
      WlWindowRef w = s.pointerFocusWindow;
      if (!w) return;
      const uint32_t code = args[2].u;
      const bool pressed = args[3].u == 1;
      if (s.pointerPart == -1) {
        if (MouseButton b = mouseButtonOf(code); b != MouseButton{}) queueAtPointer(*w, pressed ? InputEventKind::press : InputEventKind::release, b);
      } else if (s.pointerPart == 0) {
        if (pressed) decorationPress(*w, code, args[0].u);
        else decorationRelease(*w);
      } else if (pressed && code == 0x110) {
        request(w->xdgToplevel, op::toplevelResize, {argObject(s.seat), argUint(args[0].u), argUint(resizeEdgesAt(*w, s.pointerPart))});
      }
      return;
    }
    case 4: {  // axis
      WlWindowRef w = s.pointerFocusWindow;
      const uint32_t axis = args[1].u;
      if (!w || s.pointerPart != -1 || axis > 1) return;
      // Whole wheel steps, announced just before by axis_discrete, win over the smooth distance.
      // Without them 10 units count as one step, so 15 gives 1.5. The step count is then cleared
      // so that the next scroll does not reuse it.
      const double v = s.discreteSteps[axis] != 0 ? s.discreteSteps[axis] : fixedToFloat(args[2].f) / 10;
      s.discreteSteps[axis] = 0;
      queueAtPointer(*w, InputEventKind::wheel);
      // Wayland counts downward as positive on the vertical axis, while dy is positive upward: one
      // step down gives -1. This fills in the event that queueAtPointer has just put at the back.
      if (axis == 0) w->queue.back().dy = -v;
      else w->queue.back().dx = v;
      return;
    }
    case 8:  // axis_discrete
      // The axis number is used as an index, so anything above 1 is dropped.
      if (args[0].u <= 1) s.discreteSteps[args[0].u] = args[1].i;
      return;
    default: return;
  }
}

void onKeyboardEvent(uint32_t opcode, Argument* args) {
  WaylandState& s = wlState();
  switch (opcode) {
    case 0:  // keymap
      // Format 1 is an XKB keymap in text form. For another format the descriptor still has to be
      // closed here, or it would leak.
      if (args[0].u == 1) loadKeymap(args[1].h, args[2].u);
      else close(args[1].h);
      return;
    case 1: {  // enter
      s.lastSerial = args[0].u;
      s.keyboardFocus = windowForSurface(args[1].o).first;
      if (s.keyboardFocus) queueSimple(*s.keyboardFocus, InputEventKind::focusIn);
      return;
    }
    case 2: {  // leave
      WlWindowRef w = windowForSurface(args[1].o).first;
      if (w) {
        queueSimple(*w, InputEventKind::focusOut);
        if (w == s.keyboardFocus) s.keyboardFocus = nullptr;
      }
      // The release of a held key may never reach us once the focus is gone, and the key would go
      // on repeating when the focus returns.
      s.repeatKey = 0;
      return;
    }
    case 3: {  // key
      s.lastSerial = args[0].u;
      // XKB key codes lie 8 above the kernel's: 30 becomes 38.
      const uint32_t code = args[2].u + 8;
      if (!s.keyboardFocus) return;
      if (args[3].u == 1) {
        keyPressEvent(*s.keyboardFocus, code, false);
        // A repeating key takes over from the one before it. Keys the keymap marks as not
        // repeating, usually modifiers, leave a running repeat alone.
        if (s.repeatRate > 0 && s.xkbKeymap && api.xkb_keymap_key_repeats(s.xkbKeymap, code)) {
          s.repeatKey = code;
          s.nextRepeat = secondsSinceStart() + s.repeatDelay;
        }
      } else {
        InputEvent up;
        up.kind = InputEventKind::keyUp;
        up.key = keyAtLevel0(code);
        up.modifiers = s.modifiers;
        s.keyboardFocus->queue.push_back(up);
        // Releasing another key does not stop the repeat.
        if (s.repeatKey == code) s.repeatKey = 0;
      }
      return;
    }
    case 4:  // modifiers
      if (s.xkbState) {
        // The XKB state has to be current before updateModifiers runs. The fourth value of the
        // event is the keyboard layout group.
        api.xkb_state_update_mask(s.xkbState, args[1].u, args[2].u, args[3].u, 0, 0, args[4].u);
        updateModifiers();
      }
      return;
    case 5:  // repeat_info
      // The rate is in keys per second, the delay in milliseconds. A rate of 0 turns repeating
      // off.
      s.repeatRate = args[0].i;
      s.repeatDelay = args[1].i / 1000.0;
      return;
    default: return;
  }
}

// Has to be called regularly, as no event announces a repeat. It catches up on at most 8 presses
// per call and then drops the backlog: at rate 25, a stall of one second leaves 25 due, of which 8
// are sent and the next falls 0.04 seconds from now.
void runKeyRepeats() {
  WaylandState& s = wlState();
  if (s.repeatKey == 0 || !s.keyboardFocus || s.repeatRate <= 0) return;
  const double now = secondsSinceStart();
  const double period = 1.0 / s.repeatRate;
  for (int i = 0; i < 8 && now >= s.nextRepeat; ++i) {
    keyPressEvent(*s.keyboardFocus, s.repeatKey, true);
    s.nextRepeat += period;
  }
  if (now >= s.nextRepeat) s.nextRepeat = now + period;
}

void onTouchEvent(uint32_t opcode, Argument* args) {
  WaylandState& s = wlState();
  switch (opcode) {
    case 0: {  // down
      s.lastSerial = args[0].u;
      auto [w, part] = windowForSurface(args[2].o);
      // Touches that begin on a decoration are ignored; without an entry in touchWindows, their
      // later events are too.
      if (!w || part != -1) return;
      const int32_t id = args[3].i;
      // Motion and up events name only the touch id, so the window is remembered here.
      s.touchWindows[id] = w;
      // Set before touchDown, so the gesture starts with the window's present scale.
      w->gestures.scale = w->scale_;
      touchDown(w->gestures, id, fixedToFloat(args[4].f) * w->scale_, fixedToFloat(args[5].f) * w->scale_,
                secondsSinceStart());
      return;
    }
    case 1: {  // up
      auto it = s.touchWindows.find(args[2].i);
      if (it == s.touchWindows.end()) return;
      // Copied out before the entry is erased, since the iterator is no longer valid afterwards.
      WlWindowRef w = it->second;
      s.touchWindows.erase(it);
      // The up event carries no position, so the last known one is read before touchUp ends the
      // touch.
      TouchPoint p = touchPoint(w->gestures, args[2].i);
      touchUp(w->gestures, args[2].i, p.x, p.y, secondsSinceStart());
      return;
    }
    case 2: {  // motion
      auto it = s.touchWindows.find(args[1].i);
      if (it == s.touchWindows.end()) return;
      WlWindow& w = *it->second;
      touchMove(w.gestures, args[1].i, fixedToFloat(args[2].f) * w.scale_, fixedToFloat(args[3].f) * w.scale_, false,
                secondsSinceStart());
      return;
    }
    case 4:  // cancel
      // Cancel names no id: it applies to the whole touch sequence.
      cancelAllTouches();
      return;
    default: return;
  }
}

}  // namespace mirsel
