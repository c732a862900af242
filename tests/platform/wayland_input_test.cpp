// Wayland keyboard, pointer, touch, clipboard, drops and window operations, driven through the
// recording stand-in of libwayland-client, with real keymaps compiled by xkbcli.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include "platform/wayland_internal.h"
#include "support/platform/testutil.h"
#include "wlfake.h"

namespace mirsel {
namespace {

using testutil::Connected;
using testutil::EnvVar;
using testutil::run;

constexpr uint32_t kEvdev2 = 3, kEvdevE = 18, kEvdevC = 46, kEvdevEsc = 1, kEvdevDelete = 111, kEvdevTab = 15,
                   kEvdevApostrophe = 40, kEvdevA = 30;

// Nanoseconds. SetUp puts it back to 0, so a test sets absolute times from there.
int64_t fakeNow = 0;
int64_t fakeClock() { return fakeNow; }

// The three device pointers are copies of wlState()'s proxies, taken once in SetUp. A later
// capabilities() call does not update them: after capabilities(3), wlState().touch is null while
// touch still holds the old pointer.
struct Input : Connected {
  WlWindowRef w;
  wl::Proxy *keyboard = nullptr, *pointer = nullptr, *touch = nullptr;
  void SetUp() override {
    Connected::SetUp();
    // 334 is the content's 300 plus 34, the same margin as the 134 configured for the 100 high
    // child window further down.
    w = window(400, 300, 400, 334);
    // 7 is pointer (1), keyboard (2) and touch (4). The seat has to announce them before the
    // proxies are copied below.
    capabilities(7);
    keyboard = wlState().keyboard;
    pointer = wlState().pointer;
    touch = wlState().touch;
    fakeNow = 0;
    setMonotonicClock(fakeClock);
  }
  void TearDown() override {
    // The clock is set for the whole process, so it must not stay on fakeNow for tests outside
    // this fixture.
    setMonotonicClock(nullptr);
    if (w) wlDestroy(*w);
  }
  // The mask is the seat's full set of devices, not a change to it: capabilities(3) after
  // capabilities(7) takes the touch screen away and leaves the other two.
  void capabilities(uint32_t caps) {
    wl::Argument a[1];
    a[0].u = caps;
    onWaylandEvent(wkSeat, wlState().seat, 0, a);
  }
  void keymap(const std::string& layout, const std::string& variant = "") {
    std::string text = run("xkbcli compile-keymap --layout " + layout +
                           (variant.empty() ? "" : " --variant " + variant));
    // A failed ASSERT returns from this helper only; the calling test runs on without a keymap.
    ASSERT_NE(text.find("xkb_keymap"), std::string::npos) << "xkbcli (libxkbcommon-tools) missing";
    int fd = memfd_create("keymap", 0);
    ASSERT_GE(fd, 0);
    // One byte more than the text, so that c_str()'s terminating zero is in the file. The size
    // sent below counts it too; a keymap without it is refused.
    ASSERT_EQ(write(fd, text.c_str(), text.size() + 1), ssize_t(text.size() + 1));
    wl::Argument a[3];
    // Format 1 is a keymap in xkb text form; 0 means that there is none.
    a[0].u = 1;
    // The descriptor goes over to the handler, so it is not closed here.
    a[1].h = fd;
    a[2].u = uint32_t(text.size() + 1);
    onWaylandEvent(wkKeyboard, keyboard, 0, a);
    ASSERT_NE(wlState().xkbState, nullptr);
  }
  // Enters with no keys held. Its serial 11 is the one that the clipboard and activation tests
  // later expect in set_selection and set_serial.
  void keyboardEnter() {
    wl::Array keys{0, 0, nullptr};
    wl::Argument a[3];
    a[0].u = 11;
    a[1].o = w->surface;
    a[2].a = &keys;
    onWaylandEvent(wkKeyboard, keyboard, 1, a);
  }
  // The compositor's key repeat: rate per second (0: none) and delay in milliseconds.
  void repeatInfo(int32_t rate, int32_t delay) {
    wl::Argument a[2];
    a[0].i = rate;
    a[1].i = delay;
    onWaylandEvent(wkKeyboard, keyboard, 5, a);
  }
  // The event's own time stays 0, so a test can move key repeat only through fakeNow.
  void key(uint32_t evdev, bool pressed) {
    wl::Argument a[4];
    a[0].u = 12;
    a[1].u = 0;
    a[2].u = evdev;
    a[3].u = pressed ? 1 : 0;
    onWaylandEvent(wkKeyboard, keyboard, 3, a);
  }
  // The mask is in the keymap's own modifier bits: 1 is Shift, 4 Control, 0x80 Mod5. A compositor
  // sends it apart from the key events, so key() alone never changes the modifiers. Latched and
  // locked modifiers and the layout group stay 0.
  void mods(uint32_t depressed) {
    wl::Argument a[5];
    a[0].u = 13;
    a[1].u = depressed;
    a[2].u = 0;
    a[3].u = 0;
    a[4].u = 0;
    onWaylandEvent(wkKeyboard, keyboard, 4, a);
  }
  void tap(uint32_t evdev) {
    key(evdev, true);
    key(evdev, false);
  }
  void pointerEnter(wl::Proxy* surface, double x, double y) {
    wl::Argument a[4];
    a[0].u = 21;
    a[1].o = surface;
    // Wayland's fixed-point numbers have 8 fraction bits: 10.5 becomes 2688.
    a[2].f = int32_t(x * 256);
    a[3].f = int32_t(y * 256);
    onWaylandEvent(wkPointer, pointer, 0, a);
  }
  void pointerButton(uint32_t code, bool pressed, uint32_t serial = 30) {
    wl::Argument a[4];
    a[0].u = serial;
    a[1].u = 0;
    a[2].u = code;
    a[3].u = pressed ? 1 : 0;
    onWaylandEvent(wkPointer, pointer, 3, a);
  }
  // Axis 0 is vertical, 1 horizontal. The value is a distance in surface units, not a count of
  // wheel steps.
  void axis(uint32_t which, double value) {
    wl::Argument a[3];
    a[0].u = 0;
    a[1].u = which;
    a[2].f = int32_t(value * 256);
    onWaylandEvent(wkPointer, pointer, 4, a);
  }
  void axisDiscrete(uint32_t which, int32_t steps) {
    wl::Argument a[2];
    a[0].u = which;
    a[1].i = steps;
    onWaylandEvent(wkPointer, pointer, 8, a);
  }
  // Drains the whole queue and drops the other kinds, so a second call for another kind finds
  // nothing of what came before.
  std::vector<InputEvent> of(InputEventKind kind) {
    std::vector<InputEvent> out;
    for (auto& e : w->events())
      if (e.kind == kind) out.push_back(e);
    return out;
  }
};

// The text events as decimal code points, each followed by a space: an "a" gives "97 ". Key events
// are skipped, so an empty result means no text, not no events.
std::string runes(const std::vector<InputEvent>& events) {
  std::string out;
  for (auto& e : events)
    if (e.kind == InputEventKind::text) out += std::to_string(e.rune) + " ";
  return out;
}

// ---- keyboard ----

TEST_F(Input, ShiftTwoGivesTheKeyOfTwoAndTheShiftedText) {
  keymap("us");
  keyboardEnter();
  // Takes the focus event out of the queue, so that the exact counts below see the key's events
  // only.
  auto focus = w->events();
  ASSERT_EQ(focus.size(), 1u);
  EXPECT_EQ(focus[0].kind, InputEventKind::focusIn);
  mods(1);
  EXPECT_EQ(wlState().modifiers, modShift);
  key(kEvdev2, true);
  auto events = w->events();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].kind, InputEventKind::keyDown);
  // The key is named by its unshifted symbol while the text follows Shift: one press gives digit2
  // and '@'.
  EXPECT_EQ(events[0].key, Key::digit2);
  EXPECT_EQ(events[0].modifiers, modShift);
  EXPECT_EQ(events[1].kind, InputEventKind::text);
  EXPECT_EQ(events[1].rune, '@');
  key(kEvdev2, false);
  events = w->events();
  // A release gives one event: text comes with the press only.
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].kind, InputEventKind::keyUp);
  EXPECT_EQ(events[0].key, Key::digit2);
}

TEST_F(Input, ControlAndPlainControlKeysGiveNoText) {
  keymap("us");
  keyboardEnter();
  w->events();
  mods(4);
  tap(kEvdevC);
  auto events = w->events();
  EXPECT_EQ(runes(events), "");
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events[0].kind, InputEventKind::keyDown);
  EXPECT_EQ(events[0].modifiers, modControl);
  mods(0);
  // xkbcommon turns both keys into control characters, 27 and 127, which must not reach the
  // program as text. The two events are the key going down and up.
  for (uint32_t k : {kEvdevEsc, kEvdevDelete}) {
    tap(k);
    events = w->events();
    EXPECT_EQ(runes(events), "") << k;
    EXPECT_EQ(events.size(), 2u);
  }
  // The counter-check: with Control released and a printing key, the same path does give text.
  tap(kEvdevA);
  EXPECT_EQ(runes(w->events()), "97 ");
}

TEST_F(Input, AltGrAndDeadKeysOfUsIntl) {
  // With LC_ALL and LC_CTYPE out of the way, LANG picks the compose table. All three are set
  // before keymap(), after which the compose state has to exist. The old values return when the
  // test ends.
  EnvVar all("LC_ALL", std::nullopt);
  EnvVar ctype("LC_CTYPE", std::nullopt);
  EnvVar lang("LANG", "en_US.UTF-8");
  keymap("us", "intl");
  ASSERT_NE(wlState().composeState, nullptr);
  keyboardEnter();
  w->events();
  mods(0x80);  // Mod5: the level-three shift of this keymap
  tap(kEvdevE);
  // 233 is é. AltGr gives it in one key press; further down the dead acute and a plain e give the
  // same rune through the compose state.
  EXPECT_EQ(runes(w->events()), "233 ");
  mods(0);
  tap(kEvdevApostrophe);  // dead acute: no text yet
  EXPECT_EQ(runes(w->events()), "");
  tap(kEvdevE);
  EXPECT_EQ(runes(w->events()), "233 ");
}

TEST(WaylandKeyboard, ComposeLocaleFromTheEnvironment) {
  struct Case {
    std::optional<std::string> all, ctype, lang;
    std::string expect;
  };
  // LC_ALL goes before LC_CTYPE and that before LANG, and an empty value counts as unset. In the
  // last case LC_CTYPE is empty, so LANG's pt_BR wins; in the first nothing usable is left and the
  // result is "C".
  for (const Case& c : {Case{"", std::nullopt, std::nullopt, "C"}, Case{"de_DE.UTF-8", "fr_FR", "en_US", "de_DE.UTF-8"},
                        Case{"", "fr_FR.UTF-8", "en_US", "fr_FR.UTF-8"}, Case{std::nullopt, "", "pt_BR", "pt_BR"}}) {
    EnvVar all("LC_ALL", c.all);
    EnvVar ctype("LC_CTYPE", c.ctype);
    EnvVar lang("LANG", c.lang);
    EXPECT_EQ(composeLocale(), c.expect);
  }
}

TEST_F(Input, KeyRepeatsOnTheInjectedClock) {
  keymap("us");
  keyboardEnter();
  // 25 a second is one every 40 ms, after a first wait of 600 ms: repeats fall due at 0.600,
  // 0.640, 0.680 s and so on.
  repeatInfo(25, 600);
  key(kEvdevE, true);
  key(kEvdevA, true);  // the last key pressed repeats
  w->events();
  // Sets the clock to an absolute time and counts the repeats that reading the queue then yields.
  // No Wayland event is sent: w->events() itself makes the repeats that are due.
  auto repeatsAt = [&](double seconds) {
    fakeNow = int64_t(seconds * 1e9);
    int n = 0;
    for (auto& e : w->events())
      if (e.kind == InputEventKind::keyDown) {
        EXPECT_EQ(e.continues, 1);
        EXPECT_EQ(e.key, Key::a);
        ++n;
      }
    return n;
  };
  EXPECT_EQ(repeatsAt(0.599), 0);
  EXPECT_EQ(repeatsAt(0.601), 1);
  // The first repeat was due at 0.600 s, so the next one comes at 0.640 s, not 40 ms after the
  // call at 0.601.
  EXPECT_EQ(repeatsAt(0.621), 0);
  EXPECT_EQ(repeatsAt(0.641), 1);
  EXPECT_EQ(repeatsAt(1.641), 8);  // a stall: eight at most, the backlog is dropped
  // After the stall the interval counts from the late call: 1.641 + 0.040 = 1.681 s, which lies
  // between this call and the next.
  EXPECT_EQ(repeatsAt(1.671), 0);
  EXPECT_EQ(repeatsAt(1.682), 1);  // 40 ms after the stalled call
  // Releasing another key keeps the repeat; keyboard leave ends it.
  key(kEvdevE, false);
  EXPECT_EQ(repeatsAt(1.722), 1);
  wl::Argument leave[2];
  leave[0].u = 1;
  leave[1].o = nullptr;
  onWaylandEvent(wkKeyboard, keyboard, 2, leave);
  // The clock has moved on by more than a second, so a repeat still running would show up here.
  EXPECT_EQ(repeatsAt(3.0), 0);
}

TEST_F(Input, RateZeroMeansNoRepeats) {
  keymap("us");
  keyboardEnter();
  // The delay of 100 ms is long over at 2 s, so the zero rate alone has to keep the key from
  // repeating.
  repeatInfo(0, 100);
  key(kEvdevA, true);
  w->events();
  fakeNow = int64_t(2e9);
  EXPECT_EQ(runes(w->events()), "");
}

TEST_F(Input, AKeymapThatIsNotTextIsRefusedAndItsDescriptorClosed) {
  int fd = memfd_create("keymap", 0);
  wl::Argument a[3];
  a[0].u = 0;
  a[1].h = fd;
  a[2].u = 10;
  onWaylandEvent(wkKeyboard, keyboard, 0, a);
  // Checked before the next descriptor is opened, as that one may get the same number.
  EXPECT_EQ(fcntl(fd, F_GETFD), -1);
  // A text without its terminating zero is not handed to the library.
  fd = memfd_create("keymap", 0);
  // Twelve bytes written and a size of twelve: the last byte is '{', not zero.
  ASSERT_EQ(write(fd, "xkb_keymap {", 12), 12);
  a[0].u = 1;
  a[1].h = fd;
  a[2].u = 12;
  onWaylandEvent(wkKeyboard, keyboard, 0, a);
  EXPECT_EQ(wlState().xkbKeymap, nullptr);
  EXPECT_EQ(fcntl(fd, F_GETFD), -1);
  // A size beyond the file's end is refused too.
  std::string text = run("xkbcli compile-keymap --layout us");
  fd = memfd_create("keymap", 0);
  ASSERT_EQ(write(fd, text.c_str(), text.size() + 1), ssize_t(text.size() + 1));
  a[1].h = fd;
  // Claims 1 MiB more than the file holds. Reading a mapping in pages beyond the end of its file
  // raises SIGBUS, so such a size has to be caught before the text is read.
  a[2].u = uint32_t(text.size() + 1 + (1 << 20));
  onWaylandEvent(wkKeyboard, keyboard, 0, a);
  EXPECT_EQ(wlState().xkbKeymap, nullptr);
  EXPECT_EQ(fcntl(fd, F_GETFD), -1);
  keyboardEnter();
  tap(kEvdevA);
  auto events = w->events();
  // Focus, key down and key up. Keys still arrive without a keymap, but as Key::unknown and with
  // no text.
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[1].key, Key::unknown);
}

// ---- pointer ----

TEST_F(Input, PointerMotionButtonsAndWheelInPixels) {
  // Surface coordinates arrive in logical units and events go out in pixels: at scale 2 the point
  // 10.5, 20 becomes 21, 40.
  wlState().outputs[0].scale = 2;
  rescaleWindows();
  // Drops whatever the change of scale queued, so that the move below is the only event.
  w->events();
  pointerEnter(w->surface, 10.5, 20);
  auto events = w->events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].kind, InputEventKind::pointerMove);
  EXPECT_EQ(events[0].x, 21);
  EXPECT_EQ(events[0].y, 40);
  // Two pairs of codes share a meaning: 0x113 and 0x116 go back, 0x114 and 0x115 forward.
  // MouseButton{} marks a code that must give no event.
  const std::pair<uint32_t, MouseButton> buttons[] = {{0x110, MouseButton::left},    {0x111, MouseButton::right}, {0x112, MouseButton::middle},
                                                  {0x113, MouseButton::back},    {0x114, MouseButton::forward}, {0x115, MouseButton::forward},
                                                  {0x116, MouseButton::back},    {0x117, MouseButton{}}};
  for (auto [code, expect] : buttons) {
    pointerButton(code, true);
    pointerButton(code, false);
    events = w->events();
    if (expect == MouseButton{}) {
      EXPECT_TRUE(events.empty()) << code;
      continue;
    }
    ASSERT_EQ(events.size(), 2u) << code;
    EXPECT_EQ(events[0].kind, InputEventKind::press);
    EXPECT_EQ(events[0].button, expect) << code;
    EXPECT_EQ(events[1].kind, InputEventKind::release);
    EXPECT_EQ(events[0].x, 21);
  }
  EXPECT_EQ(wlState().lastSerial, 30u);
  // The step count and the axis value after it describe one turn, so four calls give three events.
  // Ten units are one step: 10 gives -1 and 2.5 gives -0.25. The vertical sign is turned round,
  // the horizontal one is kept.
  axisDiscrete(0, 1);
  axis(0, 10);
  axis(0, 2.5);
  axis(1, 10);
  events = of(InputEventKind::wheel);
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].dy, -1);
  EXPECT_EQ(events[1].dy, -0.25);
  EXPECT_EQ(events[2].dx, 1);
  EXPECT_EQ(events[2].dy, 0);
  wl::Argument leave[2];
  leave[0].u = 1;
  leave[1].o = w->surface;
  onWaylandEvent(wkPointer, pointer, 1, leave);
  EXPECT_EQ(of(InputEventKind::pointerLeave).size(), 1u);
}

TEST_F(Input, TitleBarClicksCloseMoveMaximiseAndMenu) {
  const wl::Proxy* title = w->parts[0].surface;
  ASSERT_NE(title, nullptr);
  // 18 from the right edge of the 400 wide bar. Pointer events on the bar are handled by the
  // window itself, so hovering queues nothing for the program.
  pointerEnter(w->parts[0].surface, 382, 17);  // on the close button
  EXPECT_EQ(w->hoveredButton, tbClose);
  EXPECT_TRUE(w->events().empty());
  pointerButton(0x110, true);
  EXPECT_EQ(w->pressedButton, tbClose);
  // The release, not the press, closes, and only over the button that was pressed. The program
  // gets a request: the window stays open and the rest of the test goes on using it.
  pointerButton(0x110, false);
  auto events = w->events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].kind, InputEventKind::close);
  EXPECT_TRUE(w->closeRequested());
  // Pressed on close, released off it: nothing.
  pointerButton(0x110, true);
  wl::Argument motion[3];
  motion[0].u = 0;
  motion[1].f = 100 * 256;
  motion[2].f = 17 * 256;
  // The pointer stays at 100, 17 from here on: the double click and the menu below happen at this
  // point.
  onWaylandEvent(wkPointer, pointer, 2, motion);
  pointerButton(0x110, false);
  EXPECT_TRUE(w->events().empty());
  // Two clicks on the empty bar 0.3 s apart: a move, then the maximise toggle.
  fakeNow = int64_t(5e9);
  pointerButton(0x110, true, 40);
  pointerButton(0x110, false);
  fakeNow = int64_t(5.3e9);
  pointerButton(0x110, true, 41);
  pointerButton(0x110, false);
  auto moves = fake.named("xdg_toplevel", "move");
  ASSERT_EQ(moves.size(), 1u);
  // Argument 0 is the seat and 1 the serial of the press that began the move. The second press,
  // serial 41, toggled maximise and started no move of its own.
  EXPECT_EQ(moves[0].args[1].u, 40u);
  EXPECT_EQ(fake.named("xdg_toplevel", "set_maximized").size(), 1u);
  // A right click opens the window menu at the pointer, title bar included.
  pointerButton(0x111, true, 42);
  auto menus = fake.named("xdg_toplevel", "show_window_menu");
  ASSERT_EQ(menus.size(), 1u);
  // Arguments 0 and 1 are seat and serial; the position follows.
  EXPECT_EQ(menus[0].args[2].i, 100);
  EXPECT_EQ(menus[0].args[3].i, 17);
}

TEST_F(Input, BorderPressesResize) {
  pointerEnter(w->parts[1].surface, 10, 4);  // the top border near its left end
  // The right button does nothing on a border; only the left one resizes.
  pointerButton(0x111, true);
  EXPECT_TRUE(fake.named("xdg_toplevel", "resize").empty());
  pointerButton(0x110, true, 50);
  auto resizes = fake.named("xdg_toplevel", "resize");
  ASSERT_EQ(resizes.size(), 1u);
  EXPECT_EQ(resizes[0].args[1].u, 50u);
  // 5 is top (1) plus left (4): so close to its end the top border acts as the corner.
  EXPECT_EQ(resizes[0].args[2].u, 5u);
}

// ---- touch ----

TEST_F(Input, TouchesOnTheContentReachTheGestures) {
  // Only the down event names a surface. Motion and up carry just the touch id, so the window has
  // to remember which ids are its own.
  auto down = [&](int32_t id, wl::Proxy* surface, double x, double y) {
    wl::Argument a[6];
    a[0].u = 60;
    a[1].u = 0;
    a[2].o = surface;
    a[3].i = id;
    a[4].f = int32_t(x * 256);
    a[5].f = int32_t(y * 256);
    onWaylandEvent(wkTouch, touch, 0, a);
  };
  down(1, w->parts[0].surface, 50, 10);
  // A touch on the title bar is not tracked, so its later up event must change nothing either.
  EXPECT_TRUE(w->gestures.touches.empty());
  down(2, w->surface, 50, 60);
  ASSERT_EQ(w->gestures.touches.size(), 1u);
  EXPECT_EQ(w->gestures.touches[0].first, 2);
  wl::Argument up[3];
  up[0].u = 61;
  up[1].u = 0;
  up[2].i = 1;  // the title-bar touch: ignored
  onWaylandEvent(wkTouch, touch, 1, up);
  EXPECT_EQ(w->gestures.touches.size(), 1u);
  down(3, w->surface, 80, 60);
  EXPECT_EQ(w->gestures.touches.size(), 2u);
  capabilities(3);  // the touch screen went away
  // Touches 2 and 3 were still down. No up events can follow once the device is gone, so losing it
  // has to end them.
  EXPECT_TRUE(w->gestures.touches.empty());
  EXPECT_TRUE(wlState().touchWindows.empty());
  EXPECT_EQ(wlState().touch, nullptr);
}

// ---- drops and clipboard ----

struct Transfers : Input {
  std::map<std::string, std::string> payloads;  // what the stand-in peer sends for each type
  void SetUp() override {
    Input::SetUp();
    fake.onRequest = [this](const testutil::WlCall& c) {
      if (c.interface == "wl_data_offer" && c.request == "receive") {
        const std::string& bytes = payloads[c.args[0].s];
        // This runs inside the request, before the receiving code can read, so a payload has to
        // fit into the pipe's buffer. A type with no payload sends nothing.
        ASSERT_EQ(write(c.args[1].h, bytes.data(), bytes.size()), ssize_t(bytes.size()));
      }
    };
  }
  // Keeps the protocol's order: the offer object is announced first, then its types one by one,
  // and only then may a drag or selection refer to it.
  wl::Proxy* offer(std::vector<std::string> types) {
    wl::Proxy* o = fake.newProxy(wl::api.dataOffer, 3);
    wl::Argument a[1];
    a[0].o = o;
    onWaylandEvent(wkDataDevice, wlState().dataDevice, 0, a);
    for (auto& t : types) {
      a[0].s = t.c_str();
      onWaylandEvent(wkDataOffer, o, 0, a);
    }
    return o;
  }
  void dragEnter(wl::Proxy* o, double x, double y) {
    wl::Argument a[5];
    a[0].u = 70;
    a[1].o = w->surface;
    a[2].f = int32_t(x * 256);
    a[3].f = int32_t(y * 256);
    a[4].o = o;
    onWaylandEvent(wkDataDevice, wlState().dataDevice, 1, a);
  }
  void selection(wl::Proxy* o) {
    wl::Argument a[1];
    a[0].o = o;
    onWaylandEvent(wkDataDevice, wlState().dataDevice, 5, a);
  }
};

TEST_F(Transfers, FileDragsAreAcceptedAndTheirDropsQueuedInOrder) {
  wl::Proxy* text = offer({"text/plain"});
  dragEnter(text, 5, 5);
  auto accepts = fake.named("wl_data_offer", "accept");
  ASSERT_EQ(accepts.size(), 1u);
  // Accepting with a null type tells the drag's source that nothing here would be taken.
  EXPECT_EQ(accepts[0].args[1].s, nullptr);
  onWaylandEvent(wkDataDevice, wlState().dataDevice, 2, nullptr);  // leave
  EXPECT_EQ(fake.named("wl_data_offer", "destroy").size(), 1u);

  wl::Proxy* files = offer({"text/uri-list", "text/plain"});
  dragEnter(files, 10, 20);
  accepts = fake.named("wl_data_offer", "accept");
  // Recorded requests add up over the test: one is from the refused drag, one from this one.
  ASSERT_EQ(accepts.size(), 2u);
  EXPECT_STREQ(accepts[1].args[1].s, "text/uri-list");
  auto actions = fake.named("wl_data_offer", "set_actions");
  ASSERT_EQ(actions.size(), 1u);
  // 1 is copy. The refused drag asked for no action, so this is the only such request.
  EXPECT_EQ(actions[0].args[0].u, 1u);
  wl::Argument motion[3];
  motion[0].u = 0;
  motion[1].f = 30 * 256;
  motion[2].f = 40 * 256;
  // A drop event has no position of its own, so the drops below carry the 30, 40 of this last
  // motion.
  onWaylandEvent(wkDataDevice, wlState().dataDevice, 3, motion);
  // Lines end in CR LF and %20 is a space: three lines make three events, in the order of the
  // list.
  payloads["text/uri-list"] = "file:///tmp/a.svg\r\nfile:///tmp/b%20c.dxf\r\nfile:///tmp/d.png\r\n";
  onWaylandEvent(wkDataDevice, wlState().dataDevice, 4, nullptr);  // drop
  auto drops = of(InputEventKind::fileDrop);
  ASSERT_EQ(drops.size(), 3u);
  EXPECT_EQ(drops[0].text, "/tmp/a.svg");
  EXPECT_EQ(drops[1].text, "/tmp/b c.dxf");
  EXPECT_EQ(drops[2].text, "/tmp/d.png");
  EXPECT_EQ(drops[2].x, 30);
  EXPECT_EQ(drops[2].y, 40);
  EXPECT_EQ(fake.named("wl_data_offer", "finish").size(), 1u);
  EXPECT_EQ(fake.named("wl_data_offer", "destroy").size(), 2u);
}

TEST_F(Transfers, ADropOnAClosedWindowIsDiscarded) {
  // Answers the new window's wait for its first size; the window being made is the last in the
  // list. The hook is taken out again below, before the drag starts.
  fake.onRoundtrip = [&] { configure(*wlState().windows.back(), 200, 134); };
  WlWindowRef child = newWlWindow("Child", 200, 100, w, false);
  wl::Proxy* files = offer({"text/uri-list"});
  wl::Argument a[5];
  a[0].u = 70;
  a[1].o = child->surface;
  a[2].f = 0;
  a[3].f = 0;
  a[4].o = files;
  fake.onRoundtrip = nullptr;
  onWaylandEvent(wkDataDevice, wlState().dataDevice, 1, a);
  auto queued = child;
  // Closed between the drag's enter and its drop. The references held here keep the object, so its
  // queue can still be looked at.
  wlDestroy(*child);
  payloads["text/uri-list"] = "file:///tmp/a.svg\r\n";
  onWaylandEvent(wkDataDevice, wlState().dataDevice, 4, nullptr);
  EXPECT_TRUE(queued->queue.empty());
  // No data is asked for when nobody is left to get it, but the offer is still destroyed.
  EXPECT_TRUE(fake.named("wl_data_offer", "receive").empty());
  EXPECT_EQ(fake.named("wl_data_offer", "destroy").size(), 1u);
}

TEST_F(Transfers, SelectionsOfOtherPrograms) {
  wl::Proxy* sel = offer({"text/plain", "UTF8_STRING", "image/bmp", "image/png", "text/uri-list",
                          "x-special/gnome-copied-files", "image/svg+xml"});
  selection(sel);
  // Each type has its own payload, so a result shows which one was read. The choice does not
  // follow the order of the offer: UTF8_STRING wins over the earlier text/plain, and PNG over the
  // earlier BMP.
  payloads["UTF8_STRING"] = "utf8 text";
  payloads["text/plain"] = "plain text";
  payloads["image/png"] = "\x89PNG bytes";
  payloads["image/bmp"] = "BM bytes";
  payloads["text/uri-list"] = "http://elsewhere/x\r\n";  // unusable: the next type is read
  payloads["x-special/gnome-copied-files"] = "copy\nfile:///tmp/one.svg";
  payloads["image/svg+xml"] = "<svg/>";
  EXPECT_EQ(w->clipboardText(), "utf8 text");
  EXPECT_TRUE(w->hasClipboardFiles());
  EXPECT_TRUE(w->hasClipboardImage());
  EXPECT_TRUE(w->hasClipboardSvg());
  EXPECT_EQ(w->readClipboardImage(), "\x89PNG bytes");
  EXPECT_EQ(w->readClipboardFiles(), std::vector<std::string>{"/tmp/one.svg"});
  EXPECT_EQ(w->readClipboardSvg(), "<svg/>");
  // A new selection replaces (and destroys) the old offer.
  wl::Proxy* next = offer({"STRING"});
  selection(next);
  EXPECT_EQ(fake.named("wl_data_offer", "destroy").size(), 1u);
  // The new offer has no file type, so nothing may linger from the old one.
  EXPECT_FALSE(w->hasClipboardFiles());
}

TEST_F(Transfers, OurOwnTextIsOfferedAndSent) {
  keyboardEnter();  // the serial the selection needs
  wl::Proxy* sel = offer({"text/uri-list", "UTF8_STRING"});
  selection(sel);
  w->setClipboardText("ours");
  auto sources = fake.named("wl_data_device_manager", "create_data_source");
  ASSERT_EQ(sources.size(), 1u);
  wl::Proxy* source = sources[0].created;
  auto offers = fake.named("wl_data_source", "offer");
  ASSERT_EQ(offers.size(), 5u);
  EXPECT_STREQ(offers[0].args[0].s, "text/plain;charset=utf-8");
  EXPECT_STREQ(offers[4].args[0].s, "STRING");
  auto set = fake.named("wl_data_device", "set_selection");
  ASSERT_EQ(set.size(), 1u);
  EXPECT_EQ(set[0].args[0].o, source);
  // The serial of keyboardEnter(), the last input event so far.
  EXPECT_EQ(set[0].args[1].u, 11u);
  // While we own the clipboard: our text without a transfer, and no files.
  EXPECT_EQ(w->clipboardText(), "ours");
  EXPECT_FALSE(w->hasClipboardFiles());
  EXPECT_TRUE(fake.named("wl_data_offer", "receive").empty());
  // A paste of another program.
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  wl::Argument a[2];
  a[0].s = "TEXT";
  a[1].h = fds[1];
  // The source's send event. The write end is now the handler's to close, so the test closes only
  // fds[0].
  onWaylandEvent(wkDataSource, source, 1, a);
  EXPECT_EQ(readAllFromFd(fds[0]), "ours");
  close(fds[0]);
  // Clearing owns an empty text with a new source; the old one is destroyed.
  w->clearClipboard();
  EXPECT_EQ(fake.named("wl_data_device_manager", "create_data_source").size(), 2u);
  EXPECT_EQ(fake.named("wl_data_source", "destroy").size(), 1u);
  EXPECT_EQ(w->clipboardText(), "");
  // Another program takes the clipboard.
  onWaylandEvent(wkDataSource, wlState().clipboardSource, 2, nullptr);
  EXPECT_EQ(wlState().clipboardSource, nullptr);
  // No new selection is announced here: sel, offered at the start, is still the current one, and
  // the text now comes from it by a transfer.
  payloads["UTF8_STRING"] = "theirs";
  EXPECT_EQ(w->clipboardText(), "theirs");
}

// ---- window operations ----

struct WithActivation : Input {
  void announceMore() override {
    fake.announce(30, "xdg_activation_v1", 1);
    fake.announce(31, "zwp_idle_inhibit_manager_v1", 1);
  }
};

TEST_F(WithActivation, RaiseAsksForATokenAndActivatesWithIt) {
  w->raise();
  auto tokens = fake.named("xdg_activation_v1", "get_activation_token");
  ASSERT_EQ(tokens.size(), 1u);
  // No input has arrived yet, so there is neither a serial nor a focused surface to name. The
  // token is asked for all the same.
  EXPECT_TRUE(fake.named("xdg_activation_token_v1", "set_serial").empty());
  EXPECT_TRUE(fake.named("xdg_activation_token_v1", "set_surface").empty());
  EXPECT_EQ(fake.named("xdg_activation_token_v1", "commit").size(), 1u);
  keyboardEnter();
  w->raise();
  auto serial = fake.named("xdg_activation_token_v1", "set_serial");
  ASSERT_EQ(serial.size(), 1u);
  EXPECT_EQ(serial[0].args[0].u, 11u);
  wl::Argument done[1];
  done[0].s = "token-from-compositor";
  // Answers the second request only. The first token stays open, which is why a single destroy is
  // expected below.
  onWaylandEvent(wkActivationToken, fake.named("xdg_activation_v1", "get_activation_token")[1].created, 0, done);
  auto activations = fake.named("xdg_activation_v1", "activate");
  ASSERT_EQ(activations.size(), 1u);
  EXPECT_STREQ(activations[0].args[0].s, "token-from-compositor");
  EXPECT_EQ(activations[0].args[1].o, w->surface);
  EXPECT_EQ(fake.named("xdg_activation_token_v1", "destroy").size(), 1u);
  // An empty token is refused. One handed over from outside is used at once, without asking for a
  // token first.
  EXPECT_FALSE(w->activate(""));
  EXPECT_TRUE(w->activate("handed-over"));
  EXPECT_EQ(fake.named("xdg_activation_v1", "activate").size(), 2u);
}

TEST_F(WithActivation, IdleInhibitorsAreOnePerWindow) {
  // Switching off with nothing switched on must do nothing; the second "true" below must not make
  // another inhibitor.
  w->inhibitIdle(false);
  w->inhibitIdle(true);
  w->inhibitIdle(true);
  EXPECT_EQ(fake.named("zwp_idle_inhibit_manager_v1", "create_inhibitor").size(), 1u);
  w->inhibitIdle(false);
  EXPECT_EQ(fake.named("zwp_idle_inhibitor_v1", "destroy").size(), 1u);
  EXPECT_EQ(w->idleInhibitor, nullptr);
}

TEST_F(Input, CursorOverTheTitleBarIsOnlyRecorded) {
  pointerEnter(w->parts[0].surface, 100, 10);
  // Forgets what entering the title bar requested, so that the counts below cover only the calls
  // made here.
  fake.calls.clear();
  w->setCursor(CursorKind::iBeam);
  EXPECT_EQ(w->cursor, CursorKind::iBeam);
  EXPECT_TRUE(fake.named("wl_pointer", "set_cursor").empty());
  // Same dark flag twice: one repaint.
  w->setDarkTitle(true);
  w->setDarkTitle(true);
  EXPECT_EQ(fake.named("wl_shm_pool", "create_buffer").size(), 1u);
}

}  // namespace
}  // namespace mirsel
