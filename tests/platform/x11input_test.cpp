// X11 input against a private Xvfb (the tests change focus and pointer), driven by xdotool through
// the XTEST extension as a user's keyboard and mouse would be.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <dlfcn.h>
#include <thread>

#include "platform/x11_internal.h"
#include "platform/x11backend_internal.h"
#include "platform/x11lib.h"
#include "platform/x11window.h"
#include "support/platform/testutil.h"
#include "support/platform/privatewindow.h"
#include "support/platform/xserver.h"

namespace mirsel {
namespace {

using testutil::EnvVar;
using testutil::hexId;
using testutil::run;

// Polls the window until no event has come for a while.
std::vector<InputEvent> settle(X11Window& w, int quietMs = 150) {
  // Events from successive polls are joined in the order they came, so a caller sees all that one
  // xdotool call caused even when it arrives in pieces.
  std::vector<InputEvent> all;
  auto lastNew = std::chrono::steady_clock::now();
  auto start = lastNew;
  for (;;) {
    // The round trip makes the server handle what this connection has sent and brings in the
    // events it has already made, so that the poll below finds them.
    x11::api.XSync(w.display(), 0);
    auto got = w.events();
    auto now = std::chrono::steady_clock::now();
    if (!got.empty()) {
      lastNew = now;
      for (auto& e : got) all.push_back(e);
    }
    // Quiet time counts from the last new event, so a steady stream keeps the loop going until the
    // 3 second limit, counted from the start. An idle window costs a little over quietMs, and an
    // empty result speaks for that span only.
    if (now - lastNew > std::chrono::milliseconds(quietMs) || now - start > std::chrono::seconds(3)) return all;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// Keeps the order of the events and drops the kinds that a check does not care about. A kind
// listed twice would give its events twice, as the inner loop does not stop at a match.
std::vector<InputEvent> ofKind(const std::vector<InputEvent>& events, std::initializer_list<InputEventKind> kinds) {
  std::vector<InputEvent> out;
  for (const auto& e : events)
    for (InputEventKind k : kinds)
      if (e.kind == k) out.push_back(e);
  return out;
}

// shift+a brings two key downs, one for shift and one for a; the key test uses this to count just
// the second.
bool isModifierKey(Key key) { return key == Key::shift || key == Key::control || key == Key::alt || key == Key::super; }

class X11InputTest : public testutil::PrivateWindowTest {
 protected:
  void SetUp() override {
    openWindow("input", 320, 240);
    // The base call may have skipped the test or left no window, and returning from it does not
    // end SetUp, so both are looked at before w is used.
    if (IsSkipped() || !w) return;
    // Typed keys go to whichever window has the input focus, so it is set here, and --sync waits
    // until it has moved.
    run("xdotool windowfocus --sync " + hexId(w->windowId()));
    // Takes the events of mapping and focusing out of the queue, so that a test counts only what
    // it causes itself.
    settle(*w);
  }
};

TEST_F(X11InputTest, KeysAndText) {
  // Control and alt suppress the text while super does not: super+c still gives 'c'. Keypad keys
  // go three ways: KP_Insert is the plain insert key, KP_Enter has a key of its own and KP_Home is
  // unknown.
  struct Case {
    const char* keys;
    Key key;
    // Expected on the key down and on the text event alike; ctrl+shift+z needs both bits at once.
    uint8_t modifiers;
    int32_t text;  // 0: no InputEventKind::text
  } cases[] = {
      {"a", Key::a, 0, 'a'},
      {"shift+a", Key::a, modShift, 'A'},
      {"Tab", Key::tab, 0, 0},
      {"shift+Tab", Key::tab, modShift, 0},
      {"KP_Insert", Key::insert, 0, 0},
      {"KP_Home", Key::unknown, 0, 0},
      {"KP_Enter", Key::padEnter, 0, 0},
      {"F5", Key::f5, 0, 0},
      {"ctrl+a", Key::a, modControl, 0},
      {"alt+b", Key::b, modAlt, 0},
      {"super+c", Key::c, modSuper, 'c'},
      {"ctrl+shift+z", Key::z, modControl | modShift, 0},
  };
  for (const auto& c : cases) {
    run(std::string("xdotool key ") + c.keys);
    auto events = settle(*w);
    std::vector<InputEvent> downs, ups;
    for (const auto& e : events) {
      if (isModifierKey(e.key)) continue;
      if (e.kind == InputEventKind::keyDown) downs.push_back(e);
      if (e.kind == InputEventKind::keyUp) ups.push_back(e);
    }
    auto texts = ofKind(events, {InputEventKind::text});
    // The counts are asserted, not just expected, because the element is read right after.
    ASSERT_EQ(downs.size(), 1u) << c.keys;
    EXPECT_EQ(downs[0].key, c.key) << c.keys;
    EXPECT_EQ(downs[0].modifiers, c.modifiers) << c.keys;
    EXPECT_EQ(downs[0].continues, 0) << c.keys;
    ASSERT_EQ(ups.size(), 1u) << c.keys;
    EXPECT_EQ(ups[0].key, c.key) << c.keys;
    if (c.text) {
      ASSERT_EQ(texts.size(), 1u) << c.keys;
      EXPECT_EQ(texts[0].rune, c.text) << c.keys;
      EXPECT_EQ(texts[0].modifiers, c.modifiers) << c.keys;
    } else {
      EXPECT_TRUE(texts.empty()) << c.keys;
    }
  }
  // Typed text arrives one code point at a time.
  run("xdotool type 'Hi 5'");
  // The capital H also brings a shift press, so only text events are compared; the blank has to
  // arrive as a character like the rest.
  auto typed = ofKind(settle(*w), {InputEventKind::text});
  std::u32string runes;
  for (const auto& e : typed) runes += static_cast<char32_t>(e.rune);
  EXPECT_EQ(runes, U"Hi 5");
}

TEST_F(X11InputTest, ButtonsWheelAndMotion) {
  // Xvfb's core pointer has ten buttons, so button 10 really reaches the window.
  void* libX11 = ::dlopen("libX11.so.6", RTLD_NOW);
  ASSERT_TRUE(libX11);
  auto pointerMapping = reinterpret_cast<int (*)(x11::Display*, unsigned char*, int)>(
      ::dlsym(libX11, "XGetPointerMapping"));
  ASSERT_TRUE(pointerMapping);
  // With no room for a map the call copies nothing and returns the number of buttons. Without this
  // check the case of button 10 below could pass merely because the server never made the event.
  EXPECT_EQ(pointerMapping(w->display(), nullptr, 0), 10);

  run("xdotool mousemove --sync 30 40");
  auto moves = ofKind(settle(*w), {InputEventKind::pointerMove});
  // Several moves may be reported on the way, so only the last one has to be at the target.
  ASSERT_FALSE(moves.empty());
  EXPECT_EQ(moves.back().x, 30);
  EXPECT_EQ(moves.back().y, 40);

  // Buttons 4 to 7 are left out here because they are wheel steps, which have their own table
  // below.
  struct Case {
    int xButton;
    MouseButton button;  // none: nothing
  } buttons[] = {{1, MouseButton::left}, {2, MouseButton::middle}, {3, MouseButton::right}, {8, MouseButton::back}, {9, MouseButton::forward}, {10, MouseButton{}}};
  for (const auto& c : buttons) {
    run("xdotool click " + std::to_string(c.xButton));
    // Wheel events are asked for as well, so that a button taken for a wheel step shows up as a
    // wrong count or kind.
    auto got = ofKind(settle(*w), {InputEventKind::press, InputEventKind::release, InputEventKind::wheel});
    if (c.button == MouseButton{}) {
      EXPECT_TRUE(got.empty()) << c.xButton;
      continue;
    }
    ASSERT_EQ(got.size(), 2u) << c.xButton;
    EXPECT_EQ(got[0].kind, InputEventKind::press);
    EXPECT_EQ(got[1].kind, InputEventKind::release);
    for (const auto& e : got) {
      EXPECT_EQ(e.button, c.button) << c.xButton;
      EXPECT_EQ(e.x, 30);
      EXPECT_EQ(e.y, 40);
    }
  }
  // X reports a wheel step as a press and release of buttons 4 to 7, yet each click must come out
  // as a single wheel event, with 4 as dy 1 and 6 as dx -1.
  struct Wheel {
    int xButton;
    double dx, dy;
  } wheels[] = {{4, 0, 1}, {5, 0, -1}, {6, -1, 0}, {7, 1, 0}};
  for (const auto& c : wheels) {
    run("xdotool click " + std::to_string(c.xButton));
    auto got = ofKind(settle(*w), {InputEventKind::press, InputEventKind::release, InputEventKind::wheel});
    ASSERT_EQ(got.size(), 1u) << c.xButton;
    EXPECT_EQ(got[0].kind, InputEventKind::wheel);
    EXPECT_EQ(got[0].dx, c.dx) << c.xButton;
    EXPECT_EQ(got[0].dy, c.dy) << c.xButton;
    EXPECT_EQ(got[0].x, 30);
    EXPECT_EQ(got[0].y, 40);
  }
  run("xdotool keydown shift click 1 keyup shift");
  auto shifted = ofKind(settle(*w), {InputEventKind::press});
  ASSERT_EQ(shifted.size(), 1u);
  EXPECT_EQ(shifted[0].modifiers, modShift);
}

TEST_F(X11InputTest, ResizeOnceAndClose) {
  std::string id = hexId(w->windowId());
  // The first resize exposes the window too: one event stands for both.
  run("xdotool windowsize --sync " + id + " 200 150");
  // Asking for the size the window already has must add no event, so the count of one below covers
  // both calls.
  run("xdotool windowsize --sync " + id + " 200 150");
  auto resizes = ofKind(settle(*w), {InputEventKind::resize});
  ASSERT_EQ(resizes.size(), 1u);
  EXPECT_EQ(resizes[0].width, 200);
  EXPECT_EQ(resizes[0].height, 150);
  EXPECT_EQ(w->width(), 200);
  EXPECT_EQ(w->height(), 150);

  // The window manager's close request, sent from a second connection as a window manager would.
  x11::Display* peer = x11::api.XOpenDisplay(nullptr);
  ASSERT_TRUE(peer);
  x11::XEvent ev;
  std::memset(&ev, 0, sizeof ev);
  ev.xclient.type = x11::kClientMessage;
  ev.xclient.window = w->windowId();
  // Atoms belong to the server and not to a connection, so the ones the peer gets mean the same to
  // the window under test.
  ev.xclient.message_type = x11::api.XInternAtom(peer, "WM_PROTOCOLS", 0);
  ev.xclient.format = 32;
  ev.xclient.l[0] = static_cast<long>(x11::api.XInternAtom(peer, "WM_DELETE_WINDOW", 0));
  // With an empty event mask the server sends the event to the client that created the window,
  // whatever that client has selected.
  x11::api.XSendEvent(peer, w->windowId(), 0, 0, &ev);
  x11::api.XSync(peer, 0);
  // The request is with the server by now, but the flag stays down until settle reads the event.
  EXPECT_FALSE(w->closeRequested());
  auto closes = ofKind(settle(*w), {InputEventKind::close});
  EXPECT_EQ(closes.size(), 1u);
  EXPECT_TRUE(w->closeRequested());
  // Lowered again so that the check after the late request can tell whether that one raised it.
  w->clearCloseRequested();

  // A late close request for a child that is gone is dropped, not given to the main window.
  auto child = w->newChild("child", 50, 50);
  unsigned long childId = std::static_pointer_cast<X11Window>(child)->windowId();
  child->destroy();
  settle(*w);  // the main window, uncovered where the child lay, asks to be drawn again
  // Only the window named inside the event changes. The destination stays the main window, as the
  // server no longer has the child to deliver to.
  ev.xclient.window = childId;
  x11::api.XSendEvent(peer, w->windowId(), 0, 0, &ev);  // delivered to the main window's queue...
  x11::XEvent configure;
  // A stale size report for the same child follows. Were it applied to the main window, the width
  // would drop from 200 to 10.
  std::memset(&configure, 0, sizeof configure);
  configure.xconfigure.type = x11::kConfigureNotify;
  configure.xconfigure.event = childId;
  configure.xconfigure.window = childId;
  configure.xconfigure.width = 10;
  configure.xconfigure.height = 10;
  x11::api.XSendEvent(peer, w->windowId(), 0, 0, &configure);
  x11::api.XSync(peer, 0);
  auto late = settle(*w);
  EXPECT_TRUE(ofKind(late, {InputEventKind::close, InputEventKind::resize}).empty());
  EXPECT_FALSE(w->closeRequested());
  EXPECT_EQ(w->width(), 200);
  x11::api.XCloseDisplay(peer);
}

// A window uncovered by another one has lost its picture; it asks to be drawn again with a resize
// to the size it has. Being covered, and the Expose events before the last of a series, ask nothing.
TEST_F(X11InputTest, UncoveredWindowAsksToBeDrawnAgain) {
  const int32_t width = w->pixelWidth, height = w->pixelHeight;
  x11::Display* peer = x11::api.XOpenDisplay(nullptr);
  ASSERT_TRUE(peer);
  x11::WindowId root = x11::api.XRootWindow(peer, x11::api.XDefaultScreen(peer));
  // At 1000 by 800 from the screen's corner it covers the whole 320 by 240 window, and as it
  // belongs to the peer, its own events stay out of the queue under test.
  x11::WindowId cover =
      x11::api.XCreateWindow(peer, root, 0, 0, 1000, 800, 0, 0, x11::kInputOutput, nullptr, 0, nullptr);
  x11::api.XMapRaised(peer, cover);
  x11::api.XSync(peer, 0);
  EXPECT_TRUE(ofKind(settle(*w), {InputEventKind::resize}).empty());
  x11::api.XDestroyWindow(peer, cover);
  x11::api.XSync(peer, 0);
  auto again = ofKind(settle(*w), {InputEventKind::resize});
  ASSERT_EQ(again.size(), 1u);
  EXPECT_EQ(again[0].width, width);
  EXPECT_EQ(again[0].height, height);
  EXPECT_EQ(w->pixelWidth, width);
  EXPECT_EQ(w->pixelHeight, height);
  // The request comes once; a second wait shows that it does not set off another.
  EXPECT_TRUE(settle(*w).empty());

  // Hand-made events give control over count, which tells how many more Expose events of the
  // series are to follow.
  auto sendExpose = [&](int count) {
    x11::XEvent ev;
    std::memset(&ev, 0, sizeof ev);
    ev.xexpose.type = x11::kExpose;
    ev.xexpose.window = w->windowId();
    ev.xexpose.width = 10;
    ev.xexpose.height = 10;
    ev.xexpose.count = count;
    x11::api.XSendEvent(peer, w->windowId(), 0, 0, &ev);
  };
  sendExpose(2);
  x11::api.XSync(peer, 0);
  EXPECT_TRUE(settle(*w).empty());
  // Count 1 still holds the request back and count 0 ends the series, so these two events give one
  // resize.
  sendExpose(1);
  sendExpose(0);
  x11::api.XSync(peer, 0);
  auto last = settle(*w);
  ASSERT_EQ(last.size(), 1u);
  EXPECT_EQ(last[0].kind, InputEventKind::resize);
  // The resize carries the full width of the window, not the 10 by 10 area named in the Expose.
  EXPECT_EQ(last[0].width, width);
  x11::api.XCloseDisplay(peer);
}

TEST_F(X11InputTest, FocusAndLeave) {
  run("xdotool mousemove --sync 10 10");
  // The pointer has to be inside first, or moving to 600, 600 would leave nothing; the events of
  // getting there are thrown away.
  settle(*w);
  run("xdotool mousemove --sync 600 600");
  EXPECT_EQ(ofKind(settle(*w), {InputEventKind::pointerLeave}).size(), 1u);
  auto other = createX11Window("other", 50, 50, false);
  run("xdotool windowfocus --sync " + hexId(other->windowId()));
  EXPECT_EQ(ofKind(settle(*w), {InputEventKind::focusOut}).size(), 1u);
  run("xdotool windowfocus --sync " + hexId(w->windowId()));
  EXPECT_EQ(ofKind(settle(*w), {InputEventKind::focusIn}).size(), 1u);
  other->destroy();
}

// Xvfb cannot make touch events: cookies are fed to the translation, with Xlib's event-data calls
// answered by stand-ins.
x11::XIDeviceEvent fakeDevice;
int dataFreed = 0;
// Every cookie gets the same global device data, so what it points to holds only until the next
// feed overwrites it. Returning 1 reports success, as Xlib does.
x11::Bool fakeGetEventData(x11::Display*, void* cookie) {
  static_cast<x11::XGenericEventCookie*>(cookie)->data = &fakeDevice;
  return 1;
}
void fakeFreeEventData(x11::Display*, void*) { ++dataFreed; }

TEST_F(X11InputTest, TouchCookiesReachTheNamedWindow) {
  ASSERT_NE(x11::xiOpcode, -1) << "XInput 2.2 not found on Xvfb";
  auto child = std::static_pointer_cast<X11Window>(w->newChild("child", 100, 100));
  settle(*child);  // the child's first Expose
  // The function table is shared by the whole process, so the real entries are kept and put back
  // below. No ASSERT may stand in between, since its early return would leave the fakes in place.
  auto realGet = x11::api.XGetEventData;
  auto realFree = x11::api.XFreeEventData;
  x11::api.XGetEventData = fakeGetEventData;
  x11::api.XFreeEventData = fakeFreeEventData;
  dataFreed = 0;
  // The window, the touch id and the position are only in the device data, so the routing has to
  // fetch that data to learn which window is meant.
  auto feed = [&](int extension, int type, unsigned long window, int id, double x, double y) {
    x11::XEvent ev;
    std::memset(&ev, 0, sizeof ev);
    ev.xcookie.type = x11::kGenericEvent;
    ev.xcookie.extension = extension;
    ev.xcookie.evtype = type;
    std::memset(&fakeDevice, 0, sizeof fakeDevice);
    fakeDevice.evtype = type;
    fakeDevice.event = window;
    fakeDevice.detail = id;
    fakeDevice.event_x = x;
    fakeDevice.event_y = y;
    routeX11Event(*w, ev);  // the main window is the one polled
  };
  feed(x11::xiOpcode, x11::kXI_TouchBegin, child->windowId(), 5, 12, 34);
  feed(x11::xiOpcode, x11::kXI_TouchEnd, child->windowId(), 5, 12, 34);
  feed(x11::xiOpcode, x11::kXI_TouchBegin, 0x12345, 6, 1, 1);  // no such window: dropped
  feed(x11::xiOpcode + 1, x11::kXI_TouchBegin, child->windowId(), 7, 1, 1);  // another extension
  feed(x11::xiOpcode, 17, child->windowId(), 8, 1, 1);  // not a touch event
  // Five cookies give four frees. A dropped touch still has to give back data that was fetched, as
  // for the unknown window, whose id can be read nowhere else.
  EXPECT_EQ(dataFreed, 4);
  x11::api.XGetEventData = realGet;
  x11::api.XFreeEventData = realFree;

  // The main window was the one polled, yet a touch that names the child must leave nothing in it.
  EXPECT_TRUE(ofKind(w->events(), {InputEventKind::pointerMove, InputEventKind::press}).empty());
  auto got = child->events();
  ASSERT_EQ(got.size(), 3u);  // a tap: move on landing, then move and press; release next time
  EXPECT_EQ(got[2].kind, InputEventKind::press);
  EXPECT_EQ(got[2].x, 12);
  EXPECT_EQ(got[2].y, 34);
  EXPECT_EQ(got[2].fromTouch, 1);
  auto next = child->events();
  ASSERT_EQ(next.size(), 1u);
  EXPECT_EQ(next[0].kind, InputEventKind::release);
  // With the release given out no touch is left on record, so the next tap starts afresh.
  EXPECT_TRUE(child->gestures.touches.empty());
  child->destroy();
}

TEST(X11Modifiers, StateBits) {
  // In X's state mask bit 0 is Shift, bit 2 Control, bit 3 Mod1 and bit 6 Mod4; Mod1 counts as alt
  // and Mod4 as super.
  EXPECT_EQ(x11Modifiers(0x01), modShift);
  EXPECT_EQ(x11Modifiers(0x04), modControl);
  EXPECT_EQ(x11Modifiers(0x08), modAlt);
  EXPECT_EQ(x11Modifiers(0x40), modSuper);
  // Caps Lock, Num Lock, Mod3 and Mod5 (AltGr) are dropped; button bits too.
  EXPECT_EQ(x11Modifiers(0x02 | 0x10 | 0x20 | 0x80 | 0x100), 0);
  // 0x4d is 0x40 + 0x08 + 0x04 + 0x01, so all four modifiers have to come out of one mask
  // together.
  EXPECT_EQ(x11Modifiers(0x4d), modShift | modControl | modAlt | modSuper);
}

}  // namespace
}  // namespace mirsel
