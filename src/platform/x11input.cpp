// The X11 side of `events`: the display's queue drained, each X event turned into input events on
// the window it names, touch fed to the window's gesture engine.
#include "platform/x11backend_internal.h"
#include "platform/x11lib.h"

#include <algorithm>

#include "base/utf8.h"
#include "gpu/vk_surface.h"

namespace mirsel {

using namespace x11;

namespace {

X11Window* windowNamed(Display* display, WindowId id) {
  for (X11Window* w : x11Windows())
    if (w->windowId() == id && w->display() == display) return w;
  return nullptr;
}

InputEvent eventOf(InputEventKind kind, double x = 0, double y = 0, uint8_t modifiers = 0) {
  InputEvent e;
  e.kind = kind;
  e.x = x;
  e.y = y;
  e.modifiers = modifiers;
  return e;
}

Key keyOf(X11Window& window, const XKeyEvent& key) {
  KeySym sym = api.XkbKeycodeToKeysym(window.display(), static_cast<unsigned char>(key.keycode), 0, 0);
  return keyFromKeysym(static_cast<uint32_t>(sym));
}

void queueKeyText(X11Window& window, XKeyEvent& key, uint8_t modifiers) {
  char buffer[64] = {};
  KeySym sym = 0;
  int count = 0;
  bool utf8 = window.inputContext_ != nullptr;
  if (utf8) {
    Status status = 0;
    count = api.Xutf8LookupString(window.inputContext_, &key, buffer, 63, &sym, &status);
    // An overflowing buffer reports the length it would need, not text.
    if (status != kXLookupChars && status != kXLookupBoth) count = 0;
  } else {
    count = api.XLookupString(&key, buffer, 63, &sym, nullptr);
  }
  if (count <= 0 || count > 63) return;
  if (key.state & (kControlMask | kMod1Mask)) return;
  const auto* bytes = reinterpret_cast<const unsigned char*>(buffer);
  if (utf8) {
    std::string_view text(buffer, static_cast<size_t>(count));
    for (size_t i = 0; i < text.size();) {
      Utf8Char c = decodeUtf8At(text, i);
      pushTextEvent(window, c.codePoint, modifiers);
      i += static_cast<size_t>(c.length);
    }
  } else {
    // XLookupString gives ISO Latin-1: each byte is its own code point.
    for (int i = 0; i < count; ++i) pushTextEvent(window, bytes[i], modifiers);
  }
}

void translateButton(X11Window& window, const XButtonEvent& b, bool pressed) {
  uint8_t mods = x11Modifiers(b.state);
  double x = b.x, y = b.y;
  if (b.button >= 4 && b.button <= 7) {
    if (!pressed) return;
    InputEvent e = eventOf(InputEventKind::wheel, x, y, mods);
    static const double steps[4][2] = {{0, 1}, {0, -1}, {-1, 0}, {1, 0}};
    e.dx = steps[b.button - 4][0];
    e.dy = steps[b.button - 4][1];
    window.queue.push_back(e);
    return;
  }
  MouseButton button = {};
  switch (b.button) {
    case 1: button = MouseButton::left; break;
    case 2: button = MouseButton::middle; break;
    case 3: button = MouseButton::right; break;
    case 8: button = MouseButton::back; break;
    case 9: button = MouseButton::forward; break;
    default: return;
  }
  InputEvent e = eventOf(pressed ? InputEventKind::press : InputEventKind::release, x, y, mods);
  e.button = button;
  window.queue.push_back(e);
}

}  // namespace

uint8_t x11Modifiers(unsigned state) {
  uint8_t m = 0;
  if (state & kShiftMask) m |= modShift;
  if (state & kControlMask) m |= modControl;
  if (state & kMod1Mask) m |= modAlt;
  if (state & kMod4Mask) m |= modSuper;
  return m;
}

void pushTextEvent(X11Window& window, int32_t codePoint, uint8_t modifiers) {
  if (codePoint < 32 || codePoint == 127) return;
  InputEvent e = eventOf(InputEventKind::text, 0, 0, modifiers);
  e.rune = codePoint;
  window.queue.push_back(e);
}

void translateX11Event(X11Window& window, XEvent& event) {
  switch (event.type) {
    case kKeyPress:
    case kKeyRelease: {
      uint8_t mods = x11Modifiers(event.xkey.state);
      InputEvent e = eventOf(event.type == kKeyPress ? InputEventKind::keyDown : InputEventKind::keyUp, 0, 0, mods);
      e.key = keyOf(window, event.xkey);
      window.queue.push_back(e);
      if (event.type == kKeyPress) queueKeyText(window, event.xkey, mods);
      break;
    }
    case kButtonPress:
    case kButtonRelease:
      translateButton(window, event.xbutton, event.type == kButtonPress);
      break;
    case kMotionNotify:
      window.queue.push_back(
          eventOf(InputEventKind::pointerMove, event.xmotion.x, event.xmotion.y, x11Modifiers(event.xmotion.state)));
      break;
    case kLeaveNotify:
      window.queue.push_back(eventOf(InputEventKind::pointerLeave));
      break;
    case kFocusIn:
      window.queue.push_back(eventOf(InputEventKind::focusIn));
      if (window.inputContext_) api.XSetICFocus(window.inputContext_);
      break;
    case kFocusOut:
      window.queue.push_back(eventOf(InputEventKind::focusOut));
      break;
    case kConfigureNotify: {
      const XConfigureEvent& c = event.xconfigure;
      if (c.width == window.pixelWidth && c.height == window.pixelHeight) break;
      window.pixelWidth = c.width;
      window.pixelHeight = c.height;
      if (window.vkSurface) resizeWindowSurface(*window.vkSurface, c.width, c.height);
      InputEvent e = eventOf(InputEventKind::resize);
      e.width = c.width;
      e.height = c.height;
      window.queue.push_back(e);
      break;
    }
    case kExpose: {
      // The server lost part of the window's picture (another window lay over it) and the program
      // draws only when something happened, so the loss is reported as a resize to the size the
      // window already has: every window and the main loop take any event as a reason to draw, and
      // the toolkit takes the unchanged size as it is. Only the last of a series is reported, and
      // not at all when a real resize waits in the queue already.
      if (event.xexpose.count != 0) break;
      if (std::ranges::any_of(window.queue, [](const InputEvent& q) { return q.kind == InputEventKind::resize; })) break;
      InputEvent e = eventOf(InputEventKind::resize);
      e.width = window.pixelWidth;
      e.height = window.pixelHeight;
      window.queue.push_back(e);
      break;
    }
    case kSelectionRequest:
      answerSelectionRequest(window, event.xselectionrequest);
      break;
    case kClientMessage:
      if (static_cast<unsigned long>(event.xclient.l[0]) == window.atomWmDeleteWindow_) {
        window.closeRequested_ = true;
        window.queue.push_back(eventOf(InputEventKind::close));
      }
      break;
    default:
      break;
  }
}

void handleXInputEvent(X11Window& window, XEvent& event) {
  XGenericEventCookie& cookie = event.xcookie;
  if (xiOpcode == -1 || cookie.extension != xiOpcode) return;
  if (!api.XGetEventData(window.display(), &cookie)) return;
  int type = cookie.evtype;
  if ((type == kXI_TouchBegin || type == kXI_TouchUpdate || type == kXI_TouchEnd) && cookie.data) {
    const auto* device = static_cast<const XIDeviceEvent*>(cookie.data);
    if (X11Window* target = windowNamed(window.display(), device->event)) {
      GestureState& g = target->gestures;
      g.scale = target->scale_;
      double t = x11SecondsSinceStart();
      int32_t id = device->detail;
      if (type == kXI_TouchBegin) touchDown(g, id, device->event_x, device->event_y, t);
      else if (type == kXI_TouchUpdate) touchMove(g, id, device->event_x, device->event_y, false, t);
      else touchUp(g, id, device->event_x, device->event_y, t);
    }
  }
  api.XFreeEventData(window.display(), &cookie);
}

void routeX11Event(X11Window& window, XEvent& event) {
  if (event.type == kGenericEvent) {
    handleXInputEvent(window, event);
    return;
  }
  // An event for a window that is gone (a late ConfigureNotify or WM_DELETE_WINDOW of a closed
  // child) is dropped: handed to the polling window it would resize or close that one.
  if (X11Window* target = windowNamed(window.display(), event.xany.window)) translateX11Event(*target, event);
}

std::vector<InputEvent> x11Events(X11Window& window) {
  if (!window.destroyed() && window.display()) {
    Display* d = window.display();
    XEvent event;
    while (api.XPending(d)) {
      api.XNextEvent(d, &event);
      if (!api.XFilterEvent(&event, 0)) routeX11Event(window, event);
    }
    touchFrame(window.gestures, x11SecondsSinceStart());
    double now = x11SecondsSinceStart();
    for (InputEvent& e : tickGestures(window.gestures, now)) window.queue.push_back(std::move(e));
    if (window.inhibitIdle_ && now - window.lastScreensaverReset_ > 30) {
      api.XResetScreenSaver(d);
      window.lastScreensaverReset_ = now;
    }
  }
  std::vector<InputEvent> out;
  out.swap(window.queue);
  return out;
}

}  // namespace mirsel
