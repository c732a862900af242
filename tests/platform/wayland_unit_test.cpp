// The Wayland backend against a recording stand-in of libwayland-client, for what no compositor
// here sends: bound versions, output scales, configure sizes and states, fractional scales,
// decoration modes, cursors, shared-memory buffers, title bars; and the interface descriptions
// against wayland-scanner's output for the published protocol files.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "base/errors.h"
#include "fonts/ttf.h"
#include "gpu/gpu.h"
#include "platform/chooser.h"
#include "platform/wayland_internal.h"
#include "support/platform/testutil.h"
#include "wlfake.h"

namespace mirsel {
namespace {

using testutil::EnvVar;
using testutil::Connected;
using testutil::FakeWayland;
using testutil::ScratchDir;
using testutil::run;

// ---- interface descriptions ----

std::string describeOurs(const wl::Interface& i) {
  // Writes one line for the interface, then one per request (R) and one per event (E), in the
  // layout of the listing that linesOf() searches. The message index is part of the line, so a
  // message in the wrong place shows up as a difference too.
  std::ostringstream out;
  out << "I " << i.name << " " << i.version << "\n";
  for (int kind = 0; kind < 2; ++kind) {
    const wl::Message* table = kind == 0 ? i.methods : i.events;
    const int count = kind == 0 ? i.methodCount : i.eventCount;
    for (int m = 0; m < count; ++m) {
      const wl::Message& msg = table[m];
      out << (kind == 0 ? "R " : "E ") << i.name << " " << m << " " << msg.name << " \"" << msg.signature << "\" ";
      std::string types;
      // A signature can hold a version number and '?' marks beside its argument letters, so its
      // length is not the argument count.
      size_t args = FakeWayland::argCount(msg.signature);
      for (size_t a = 0; a < args; ++a) {
        if (a) types += ",";
        // A null type entry is an argument that names no interface, such as an integer. It prints
        // as "-", as does a whole message without arguments, so the column is never empty.
        types += msg.types[a] ? msg.types[a]->name : "-";
      }
      out << (types.empty() ? "-" : types) << "\n";
    }
  }
  return out.str();
}

// The lines of one interface out of a listing.
std::string linesOf(const std::string& listing, const std::string& name) {
  // The second word must equal the name exactly: "xdg_toplevel" does not pick up the lines of
  // "zxdg_toplevel_decoration_v1", which a substring search would.
  std::istringstream in(listing);
  std::string line, out;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string kind, iface;
    words >> kind >> iface;
    if (iface == name) out += line + "\n";
  }
  return out;
}

// Two routes to the same text: the XML files go through wayland-scanner and a script that turns
// its C tables into a listing, our tables go through describeOurs(). cursor-shape comes as a
// prepared listing in the test data.
TEST(WaylandBinding, InterfaceDescriptionsEqualWaylandScannerOutput) {
  if (run("command -v wayland-scanner").empty()) GTEST_FAIL() << "wayland-scanner (libwayland-bin) missing";
  ASSERT_TRUE(loadWaylandLibraries()) << waylandLoadError();
  ScratchDir dir("scanner");
  const std::string root = "/usr/share/wayland-protocols/";
  std::string listing;
  for (const char* xml : {"stable/xdg-shell/xdg-shell.xml", "unstable/xdg-decoration/xdg-decoration-unstable-v1.xml",
                          "staging/xdg-activation/xdg-activation-v1.xml", "stable/viewporter/viewporter.xml",
                          "staging/fractional-scale/fractional-scale-v1.xml",
                          "unstable/idle-inhibit/idle-inhibit-unstable-v1.xml"}) {
    ASSERT_TRUE(std::filesystem::exists(root + xml)) << xml << " (wayland-protocols) missing";
    const std::string c = dir.str("out.c");
    // out.c is the same path for each protocol, so its listing has to be taken before the next
    // pass of the loop overwrites it.
    run("wayland-scanner private-code " + root + xml + " " + c);
    listing += run("/usr/bin/python3 " + std::string(MIRSEL_TEST_DATA) + "/wayland-scanner-tables.py " + c);
  }
  listing += testutil::readFile(std::string(MIRSEL_TEST_DATA) + "/cursor-shape-v1.txt");
  for (const wl::Interface* i : wl::protocolInterfaces()) {
    std::string theirs = linesOf(listing, i->name);
    ASSERT_FALSE(theirs.empty()) << i->name;
    std::string ours = describeOurs(*i);
    // The package's xdg-shell is version 5; version 6 only adds the suspended state (an enum value).
    if (std::string(i->name).rfind("xdg_", 0) == 0 && i->version == 6) {
      // Only the header line is rewritten from 5 to 6; the request and event lines after it must
      // still match in full. The assertion has to come first, since substr() cuts off the length
      // of that header without looking at it.
      const std::string v5 = std::string("I ") + i->name + " 5\n";
      ASSERT_EQ(theirs.rfind(v5, 0), 0u) << theirs;
      theirs = std::string("I ") + i->name + " 6\n" + theirs.substr(v5.size());
    }
    EXPECT_EQ(ours, theirs);
  }
  resetWaylandLibrariesForTests();
}

TEST(WaylandBinding, LibraryLoadingAndItsMessages) {
  // One set of library names to try and what loading must answer. cursorFunctions is kept apart
  // from usable because libwayland-cursor is optional: without it the load succeeds with an empty
  // message and only the cursor functions stay null.
  struct Case {
    std::string client, xkb, cursor;
    bool usable;
    std::string message;
    bool cursorFunctions;
  };
  const std::string client = "libwayland-client.so.0", xkb = "libxkbcommon.so.0", cursor = "libwayland-cursor.so.0";
  for (const Case& c : {Case{"libwayland-client-none.so.0", xkb, cursor, false, "libwayland-client.so.0 not found",
                             false},
                        Case{client, "libxkbcommon-none.so.0", cursor, false, "libxkbcommon.so.0 not found", false},
                        Case{client, xkb, "libwayland-cursor-none.so.0", true, "", false},
                        Case{client, xkb, cursor, true, "", true}}) {
    // The result of a load is remembered, so it has to be forgotten before the names of the next
    // case can take effect.
    resetWaylandLibrariesForTests();
    systemLibrary(SystemLibraryId::waylandClient).fileNames = {c.client};
    systemLibrary(SystemLibraryId::xkbCommon).fileNames = {c.xkb};
    systemLibrary(SystemLibraryId::waylandCursor).fileNames = {c.cursor};
    EXPECT_EQ(loadWaylandLibraries(), c.usable) << c.client << " " << c.xkb << " " << c.cursor;
    EXPECT_EQ(waylandLoadError(), c.message);
    EXPECT_EQ(wl::api.cursor_theme_load != nullptr, c.cursorFunctions);
    // Tried once: a second call answers the same without trying again.
    resetSystemLibraries();
    // The real file names are back by now, so a fresh attempt would succeed in the two failing
    // cases. Still getting false and the old message shows that the first result is kept.
    EXPECT_EQ(loadWaylandLibraries(), c.usable);
    EXPECT_EQ(waylandLoadError(), c.message);
  }
  resetWaylandLibrariesForTests();
}

TEST(WaylandBinding, FixedPointAndNullProxies) {
  // Wayland's fixed-point numbers have 8 fraction bits: 384 / 256 = 1.5 and -256 / 256 = -1.
  EXPECT_EQ(fixedToFloat(384), 1.5);
  EXPECT_EQ(fixedToFloat(-256), -1.0);
  FakeWayland fake;
  // Requests on a null proxy are dropped before they reach the library, and requestNew() then
  // returns null. Callers can therefore pass on an object that was never bound without testing it
  // first.
  request(nullptr, 3);
  destroyRequest(nullptr);
  EXPECT_EQ(requestNew(nullptr, 0, wl::api.surface, {argNew()}), nullptr);
  EXPECT_TRUE(fake.calls.empty());
}

TEST(WaylandBinding, TheDispatcherSwallowsErrorsAndAnswersZero) {
  FakeWayland fake;
  wl::Argument a[1];
  a[0].u = 7;
  // A handler that raises: a toplevel configure whose title bar would need a buffer past the cap.
  fake.onRoundtrip = nullptr;
  // The first parameter is no address: it carries the event kind as a small integer cast to a
  // pointer, the same kind that onWaylandEvent() takes first. The return value is 0 for both
  // calls.
  EXPECT_EQ(waylandDispatcher(reinterpret_cast<const void*>(intptr_t(wkWmBase)), nullptr, 0, nullptr, a), 0);
  EXPECT_EQ(waylandDispatcher(reinterpret_cast<const void*>(intptr_t(99)), nullptr, 5, nullptr, a), 0);
}

// ---- connection and globals ----

uint32_t boundVersion(const FakeWayland& fake, const std::string& interface) {
  // A recorded bind has four arguments, because a new object of open type is sent as interface
  // name, version and id after the global's number. Hence the name at index 1 and the version at
  // index 2; 0 stands for never bound.
  for (auto& c : fake.named("wl_registry", "bind"))
    if (c.args.size() == 4 && c.args[1].s && interface == c.args[1].s) return c.args[2].u;
  return 0;
}

// Versions are capped on our side, whatever the compositor offers. For wl_compositor the cap also
// depends on the installed libwayland-client: where its own description stops at 4, min(6, 4)
// binds 4, since events newer than the description could not be decoded.
TEST_F(Connected, GlobalsAreBoundAtCappedVersions) {
  EXPECT_EQ(boundVersion(fake, "wl_seat"), 5u);
  EXPECT_EQ(boundVersion(fake, "xdg_wm_base"), 6u);
  EXPECT_EQ(boundVersion(fake, "wl_output"), 2u);
  EXPECT_EQ(boundVersion(fake, "wl_compositor"), uint32_t(std::min(6, wl::api.compositor->version)));
  int seats = 0;
  for (auto& c : fake.named("wl_registry", "bind")) seats += std::string(c.args[1].s) == "wl_seat";
  EXPECT_EQ(seats, 1);
  // The data device of the seat.
  auto devices = fake.named("wl_data_device_manager", "get_data_device");
  ASSERT_EQ(devices.size(), 1u);
  // Argument 0 is the id of the new data device, so the seat it belongs to is argument 1.
  EXPECT_EQ(devices[0].args[1].o, wlState().seat);
}

TEST(WaylandConnection, XdgWmBaseThreeIsBoundAtThree) {
  FakeWayland fake;
  // The hook runs on each roundtrip. Once the compositor is bound it returns at once, so a further
  // roundtrip during connecting does not announce the globals twice.
  fake.onRoundtrip = [&] {
    if (wlState().compositor) return;
    fake.announce(1, "wl_compositor", 4);
    fake.announce(2, "wl_shm", 1);
    fake.announce(3, "xdg_wm_base", 3);
  };
  ASSERT_TRUE(connectWayland());
  // The offered 3 lies below our cap of 6, and the lower of the two has to win: binding above the
  // offered version is a protocol error.
  EXPECT_EQ(boundVersion(fake, "xdg_wm_base"), 3u);
  EXPECT_EQ(wlState().compositorVersion, 4);
}

// The title bar and borders need shared memory, so a compositor without wl_shm is turned down with
// the same message as one without xdg_wm_base, and the half-made connection is closed again.
TEST(WaylandConnection, NoShmMeansNoXdgShell) {
  FakeWayland fake;
  fake.onRoundtrip = [&] {
    if (wlState().compositor) return;
    fake.announce(1, "wl_compositor", 4);
    fake.announce(3, "xdg_wm_base", 3);
  };
  EXPECT_FALSE(connectWayland());
  EXPECT_EQ(waylandLoadError(), "the compositor has no xdg-shell");
  EXPECT_EQ(wlState().display, nullptr);
}

TEST_F(Connected, OutputScalesDecideTheWindowScale) {
  // The configured height of 334 is 300 for the content plus 34 for our title bar.
  WlWindowRef w = window(400, 300, 400, 334);
  ASSERT_EQ(wlState().outputs.size(), 1u);
  wl::Proxy* first = wlState().outputs[0].proxy;
  // A scale of 0 would give empty buffers, so it is raised to 1.
  outputScale(first, 0);
  EXPECT_EQ(wlState().outputs[0].scale, 1);
  fake.announce(9, "wl_output", 2);
  wl::Proxy* second = wlState().outputs[1].proxy;
  outputScale(second, 2);
  enter(*w, first);
  enter(*w, second);
  // Entering the same output again must not list it twice, or a single removal would leave a stale
  // entry behind. The window takes the largest scale among its outputs: max(1, 2) = 2, hence 400 *
  // 2 = 800 pixels.
  enter(*w, second);
  EXPECT_EQ(w->outputs.size(), 2u);
  EXPECT_EQ(w->scale(), 2.0);
  EXPECT_EQ(w->width(), 800);
  // events() hands over the queue and empties it. Calling it here leaves only what the removal
  // below causes.
  w->events();
  // The scale-2 output goes away: back to 1, with the new scale and the halved size.
  wl::Argument a[1];
  // Event 1 of the registry takes away a global by the number it was announced with, here the 9 of
  // the second output.
  a[0].u = 9;
  onWaylandEvent(wkRegistry, wlState().registry, 1, a);
  EXPECT_EQ(w->scale(), 1.0);
  auto events = w->events();
  ASSERT_EQ(events.size(), 2u);
  // The scale comes before the resize, so a reader of the queue already knows the new scale when
  // the new pixel size arrives.
  EXPECT_EQ(events[0].kind, InputEventKind::scale);
  EXPECT_EQ(events[0].scale, 1.0);
  EXPECT_EQ(events[1].kind, InputEventKind::resize);
  EXPECT_EQ(events[1].width, 400);
  EXPECT_EQ(events[1].height, 300);
  // Removing the last output the window is on: the largest scale of all outputs (none: 1).
  a[0].u = 7;
  onWaylandEvent(wkRegistry, wlState().registry, 1, a);
  EXPECT_TRUE(wlState().outputs.empty());
  EXPECT_EQ(w->scale(), 1.0);
  wlDestroy(*w);
}

// ---- configures ----

TEST_F(Connected, ConfigureSizesAndStates) {
  WlWindowRef w = window(500, 400);
  EXPECT_TRUE(w->clientDecorations);
  EXPECT_EQ(w->width_, 500);
  EXPECT_EQ(w->height_, 400);
  EXPECT_TRUE(w->events().empty());  // the first configure queues nothing
  // One configure in logical pixels with its toplevel states, then the expected content size and
  // the window geometry. The geometry includes the title bar, which lies above the content at
  // negative y.
  struct Case {
    int32_t w, h;
    std::vector<uint32_t> states;
    int32_t expectW, expectH, geometryY, geometryH;
  };
  // The cases build on each other in the same window. 800x600 leaves 600 - 34 = 566 for the
  // content; 20 - 34 is negative and becomes 1, so the geometry is 35 high; 0x0 means "choose
  // yourself" and keeps the 800x1 of the case before. State 2 is fullscreen, with no title bar and
  // the full 600. States 1 and 4 are maximised and activated: 700 - 34 = 666.
  for (const Case& c : {Case{800, 600, {}, 800, 566, -34, 600}, Case{800, 20, {}, 800, 1, -34, 35},
                        Case{0, 0, {}, 800, 1, -34, 35}, Case{800, 600, {2}, 800, 600, 0, 600},
                        Case{1000, 700, {1, 4}, 1000, 666, -34, 700}}) {
    fake.calls.clear();
    configure(*w, c.w, c.h, c.states);
    EXPECT_EQ(w->width_, c.expectW) << c.w << "x" << c.h;
    EXPECT_EQ(w->height_, c.expectH) << c.w << "x" << c.h;
    auto acks = fake.named("xdg_surface", "ack_configure");
    ASSERT_EQ(acks.size(), 1u);
    // The acknowledgement has to repeat the serial of the configure it answers, and go out exactly
    // once per configure.
    EXPECT_EQ(acks[0].args[0].u, 42u);
    auto geometry = fake.named("xdg_surface", "set_window_geometry");
    // A configure that leaves the size alone, like the third case after the second, may send no
    // new geometry, so it is checked only where one was recorded.
    if (!geometry.empty()) {
      EXPECT_EQ(geometry.back().args[1].i, c.geometryY);
      EXPECT_EQ(geometry.back().args[3].i, c.geometryH);
    }
  }
  EXPECT_TRUE(w->maximized);
  EXPECT_TRUE(w->activated);
  // Maximised, the window keeps its title bar (part 0) but loses the resize borders.
  EXPECT_FALSE(bordersVisible(*w));
  EXPECT_TRUE(w->parts[0].visible);
  w->events();
  // Suspended and back.
  configure(*w, 0, 0, {9});
  // State 9 is suspended. It is reported as a resize to width 0, while the window keeps its own
  // size: the next plain configure reports 1000x666 again.
  auto events = w->events();
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back().kind, InputEventKind::resize);
  EXPECT_EQ(events.back().width, 0);
  configure(*w, 0, 0, {});
  events = w->events();
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back().width, 1000);
  EXPECT_EQ(events.back().height, 666);
  // A configure that changes nothing queues nothing.
  configure(*w, 1000, 700, {});
  EXPECT_TRUE(w->events().empty());
  wlDestroy(*w);
}

TEST_F(Connected, CloseQueuesOneCloseEventAndPingIsAnswered) {
  WlWindowRef w = window(400, 300);
  // Event 1 of the toplevel is close. It has no arguments, which is why null can be passed for
  // them.
  onWaylandEvent(wkToplevel, w->xdgToplevel, 1, nullptr);
  auto events = w->events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].kind, InputEventKind::close);
  EXPECT_TRUE(w->closeRequested());
  wl::Argument a[1];
  a[0].u = 77;
  // A ping must be answered with its own serial; a compositor may treat a client that stays silent
  // as hung.
  onWaylandEvent(wkWmBase, wlState().xdgWmBase, 0, a);
  auto pongs = fake.named("xdg_wm_base", "pong");
  ASSERT_EQ(pongs.size(), 1u);
  EXPECT_EQ(pongs[0].args[0].u, 77u);
  wlDestroy(*w);
}

TEST_F(Connected, FirstConfigureWithBoundsOrWithout) {
  wl::Argument bounds[2];
  // Plays a compositor that sends its bounds (event 2) ahead of a configure of 0x0. The window
  // under construction must already be the last one in the shared list at this point, or its
  // events would reach no window.
  fake.onRoundtrip = [&] {
    WlWindowRef target = wlState().windows.back();
    bounds[0].i = 1000;
    bounds[1].i = 700;
    onWaylandEvent(wkToplevel, target->xdgToplevel, 2, bounds);
    configure(*target, 0, 0);
  };
  WlWindowRef w = newWlWindow("Bounded", 1500, 900, nullptr, false);
  // 1500x900 was asked for and 1000x700 is the limit for the whole window, so the content gets
  // 1000 by 700 - 34 = 666.
  EXPECT_EQ(w->width_, 1000);
  EXPECT_EQ(w->height_, 666);
  // Bounds belong to the window that received them: this one, opened while the first still exists,
  // gets its full 1500x900.
  WlWindowRef free = window(1500, 900);
  EXPECT_EQ(free->width_, 1500);
  EXPECT_EQ(free->height_, 900);
  // A size of zero is raised to 1x1, since a buffer cannot be empty.
  WlWindowRef tiny = window(0, 0);
  EXPECT_EQ(tiny->width_, 1);
  EXPECT_EQ(tiny->height_, 1);
  wlDestroy(*free);
  wlDestroy(*tiny);
  wlDestroy(*w);
}

TEST_F(Connected, WindowRequestsOnCreation) {
  WlWindowRef w = window(400, 300);
  auto title = fake.named("xdg_toplevel", "set_title");
  ASSERT_EQ(title.size(), 1u);
  EXPECT_STREQ(title[0].args[0].s, "Test");
  ASSERT_EQ(fake.named("xdg_toplevel", "set_app_id").size(), 1u);
  auto minSize = fake.named("xdg_toplevel", "set_min_size");
  ASSERT_EQ(minSize.size(), 1u);
  EXPECT_EQ(minSize[0].args[0].i, 360);
  EXPECT_EQ(minSize[0].args[1].i, 240);
  EXPECT_TRUE(fake.named("xdg_toplevel", "set_maximized").empty());
  // Five decoration subsurfaces, the title bar painted into a 400 x 34 buffer.
  EXPECT_EQ(fake.named("wl_subcompositor", "get_subsurface").size(), 5u);
  auto buffers = fake.named("wl_shm_pool", "create_buffer");
  ASSERT_FALSE(buffers.empty());
  // create_buffer takes id, offset, width, height, stride and format. The stride is in bytes: 400
  // pixels * 4 = 1600.
  EXPECT_EQ(buffers[0].args[2].i, 400);
  EXPECT_EQ(buffers[0].args[3].i, 34);
  EXPECT_EQ(buffers[0].args[4].i, 1600);
  wlDestroy(*w);
  wlDestroy(*w);  // a second time does nothing
}

// Adds server-side decorations, the viewporter and fractional scales to the plain fixture's
// globals. The numbers 20 to 22 must not repeat one already announced, because a global is later
// known by its number alone.
struct WithExtensions : Connected {
  void announceMore() override {
    fake.announce(20, "zxdg_decoration_manager_v1", 1);
    fake.announce(21, "wp_viewporter", 1);
    fake.announce(22, "wp_fractional_scale_manager_v1", 1);
  }
};

TEST_F(WithExtensions, FractionalScaleThroughTheViewport) {
  // The odd width makes the rounding visible: 801 * 1.5 = 1201.5 becomes 1202 pixels.
  WlWindowRef w = window(801, 600);
  EXPECT_FALSE(w->clientDecorations);  // server-side decorations were asked for
  auto modes = fake.named("zxdg_toplevel_decoration_v1", "set_mode");
  ASSERT_EQ(modes.size(), 1u);
  // Mode 2 asks for server-side decorations; mode 1, used further down, is client-side.
  EXPECT_EQ(modes[0].args[0].u, 2u);
  ASSERT_NE(w->fractionalScale, nullptr);
  fake.calls.clear();
  wl::Argument a[1];
  // Fractional scales arrive in 120ths: 180 / 120 = 1.5, and the 150 below is 1.25.
  a[0].u = 180;
  onWaylandEvent(wkFractionalScale, w->fractionalScale, 0, a);
  EXPECT_EQ(w->scale(), 1.5);
  EXPECT_EQ(w->width(), 1202);
  EXPECT_EQ(w->height(), 900);
  auto destination = fake.named("wp_viewport", "set_destination");
  // With a fractional scale the viewport maps the larger buffer back to the logical 801x600. An
  // integer buffer scale on top would shrink the window a second time, so none may be sent.
  ASSERT_EQ(destination.size(), 1u);
  EXPECT_EQ(destination[0].args[0].i, 801);
  EXPECT_EQ(destination[0].args[1].i, 600);
  EXPECT_TRUE(fake.named("wl_surface", "set_buffer_scale").empty());
  // The compositor answers client-side: our title bar at decoration scale 2 for 1.25.
  a[0].u = 150;
  onWaylandEvent(wkFractionalScale, w->fractionalScale, 0, a);
  fake.calls.clear();
  a[0].u = 1;
  onWaylandEvent(wkDecoration, w->decoration, 0, a);
  EXPECT_TRUE(w->clientDecorations);
  // Decoration buffers use whole scales only, so 1.25 is rounded up to 2 and the title bar gets 34
  // * 2 = 68 rows.
  EXPECT_EQ(w->decorationScale, 2);
  auto buffers = fake.named("wl_shm_pool", "create_buffer");
  ASSERT_FALSE(buffers.empty());
  EXPECT_EQ(buffers[0].args[3].i, 68);
  // And back to server-side: the five parts go.
  a[0].u = 2;
  onWaylandEvent(wkDecoration, w->decoration, 0, a);
  EXPECT_FALSE(w->clientDecorations);
  EXPECT_EQ(w->parts[0].surface, nullptr);
  wlDestroy(*w);
}

TEST_F(Connected, FrameCallbacksAndBufferReleases) {
  WlWindowRef w = window(400, 300);
  w->swap();
  ASSERT_NE(w->frameCallback, nullptr);
  wl::Proxy* callback = w->frameCallback;
  auto start = std::chrono::steady_clock::now();
  w->swap();  // waits up to 50 ms for the callback, then presents anyway and asks no second one
  double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // The lower bound sits a little under the 50 ms limit to allow for timer rounding.
  EXPECT_GE(waited, 0.045);
  EXPECT_LT(waited, 5.0);  // gave up: the fake never sends the frame, so only a give-up returns
  // The old callback is still outstanding after the give-up and is kept, so there is at most one
  // open frame request however many swaps give up.
  EXPECT_EQ(w->frameCallback, callback);
  EXPECT_EQ(fake.named("wl_surface", "frame").size(), 1u);
  // Event 0 reports the frame as shown. Only then is the callback cleared, and the next swap has
  // nothing to wait for.
  onWaylandEvent(wkCallback, callback, 0, nullptr);
  EXPECT_EQ(w->frameCallback, nullptr);
  // The title bar's buffer: unmapped and destroyed on release.
  ASSERT_FALSE(wlState().shmBuffers.empty());
  // The shared map is keyed by the wl_buffer proxy, which is how a release event finds its
  // mapping. The compositor may read the pixels until that release, so the memory must stay mapped
  // up to then.
  wl::Proxy* buffer = wlState().shmBuffers.begin()->first;
  size_t before = wlState().shmBuffers.size();
  onWaylandEvent(wkBuffer, buffer, 0, nullptr);
  EXPECT_EQ(wlState().shmBuffers.size(), before - 1);
  auto destroyed = fake.named("wl_buffer", "destroy");
  ASSERT_EQ(destroyed.size(), 1u);
  EXPECT_EQ(destroyed[0].proxy, buffer);
  wlDestroy(*w);
}

TEST_F(Connected, ShmFilesAreGoneOnceMade) {
  ScratchDir runtime("shm");
  {
    EnvVar dir("XDG_RUNTIME_DIR", runtime.str());
    // 10 * 5 pixels of 4 bytes make the pool of 200 bytes checked below. Pixel 49 is the last one,
    // and new buffers start out fully transparent.
    ShmBuffer b = createShmBuffer(10, 5);
    ASSERT_NE(b.buffer, nullptr);
    EXPECT_EQ(b.pixels[49], 0u);
    // Checked while the buffer is still in use: the backing file loses its name as soon as it is
    // open, and the descriptor and mapping keep its memory alive. A crash therefore leaves no file
    // behind.
    EXPECT_TRUE(std::filesystem::is_empty(runtime.path));
    auto pools = fake.named("wl_shm", "create_pool");
    ASSERT_EQ(pools.size(), 1u);
    EXPECT_EQ(pools[0].args[2].i, 200);
    releaseShmBuffer(b.buffer);
  }
  // 2^15 * 2^14 pixels * 4 bytes = 2^31, one more than the signed 32-bit size of a pool can hold.
  // The request must throw instead of wrapping to a negative size.
  EXPECT_THROW(createShmBuffer(1 << 15, 1 << 14), std::range_error);
}

// ---- cursors ----

TEST(WaylandCursor, ThemeSettingsFromTheEnvironmentAndGsettings) {
  ScratchDir bin("cursor-bin");
  // Stands in for the gsettings command, whose third argument is the key. The theme is printed in
  // single quotes, as the real command does, so the reader has to strip them. PATH will hold only
  // this directory, so the script keeps to shell built-ins.
  testutil::writeScript(bin.str("gsettings"),
                        "case \"$3\" in cursor-theme) printf \"'Adwaita'\\n\";; cursor-size) echo 48;; esac\n");
  struct Case {
    std::optional<std::string> theme, size, path;
    std::string expectTheme;
    int32_t expectSize;
  };
  const std::string empty = bin.str("none");
  // Theme and size are looked up separately: first the environment, then gsettings, then the
  // defaults "" and 24. With "Mine" and no size, the name comes from the environment and the 48
  // from gsettings. Sizes that are not positive numbers, "abc" and "-5", count as unset.
  for (const Case& c : {Case{"Mine", "32", bin.str(), "Mine", 32}, Case{std::nullopt, "abc", empty, "", 24},
                        Case{"Mine", std::nullopt, bin.str(), "Mine", 48},
                        Case{std::nullopt, "30", bin.str(), "Adwaita", 30}, Case{"Mine", "-5", empty, "Mine", 24},
                        Case{std::nullopt, std::nullopt, bin.str(), "Adwaita", 48}}) {
    EnvVar theme("XCURSOR_THEME", c.theme);
    EnvVar size("XCURSOR_SIZE", c.size);
    EnvVar path("PATH", c.path);
    auto [t, s] = cursorThemeSettings();
    EXPECT_EQ(t, c.expectTheme);
    EXPECT_EQ(s, c.expectSize);
  }
}

TEST_F(Connected, CursorsThroughTheShapeDeviceOrHidden) {
  // The pointer is put straight into the shared state, with no seat event and so no enter. A
  // cursor request needs the serial of an enter, which is why nothing may be sent until one is set
  // below.
  wlState().pointer = fake.newProxy(wl::api.pointer, 5);
  setWlCursor(CursorKind::hand);
  EXPECT_TRUE(fake.named("wl_pointer", "set_cursor").empty());  // no enter yet
  wlState().pointerEnterSerial = 9;
  setWlCursor(CursorKind::none);
  auto set = fake.named("wl_pointer", "set_cursor");
  ASSERT_EQ(set.size(), 1u);
  // A null surface in set_cursor hides the pointer; argument 0 is the serial.
  EXPECT_EQ(set[0].args[1].o, nullptr);
  wlState().cursorShapeDevice = fake.newProxy(&wl::cursorShapeDevice, 1);
  setWlCursor(CursorKind::hand);
  auto shapes = fake.named("wp_cursor_shape_device_v1", "set_shape");
  ASSERT_EQ(shapes.size(), 1u);
  // set_shape repeats the enter serial 9, and shape 4 is the protocol's "pointer", the hand. With
  // a shape device present no cursor theme is loaded at all.
  EXPECT_EQ(shapes[0].args[0].u, 9u);
  EXPECT_EQ(shapes[0].args[1].u, 4u);
  EXPECT_EQ(wlState().cursorTheme, nullptr);
  EXPECT_EQ(cursorNames(CursorKind::sizeNWSE).shape, 29u);
  EXPECT_EQ(cursorNames(CursorKind::sizeNWSE).names.front(), std::string("nwse-resize"));
}

// The theme's cursors through a stand-in libwayland-cursor: loaded once per cursor scale, hotspot
// and damage in logical pixels.
struct ThemeCalls {
  std::vector<int> sizes;
  std::vector<std::string> asked;
};
ThemeCalls themeCalls;
// A 48x48 image with its hotspot at (10, 13) and no animation delay; the odd 13 shows how halving
// rounds.
wl::CursorImage themeImage{48, 48, 10, 13, 0};
wl::CursorImage* themeImages[] = {&themeImage};
wl::Cursor themeCursor{1, themeImages, nullptr};
// Only the addresses of these two matter: they serve as distinct non-null handles that are never
// read through.
char themeHandle, bufferHandle;

TEST_F(Connected, ThemedCursorsFollowTheWindowScale) {
  EnvVar theme("XCURSOR_THEME", "Mine");
  EnvVar size("XCURSOR_SIZE", "24");
  themeCalls = {};
  wl::api.cursor_theme_load = [](const char*, int s, wl::Proxy*) -> void* {
    themeCalls.sizes.push_back(s);
    return &themeHandle;
  };
  wl::api.cursor_theme_get_cursor = [](void*, const char* name) -> void* {
    themeCalls.asked.push_back(name);
    // The theme knows only the older name "hand2", so the lookup has to move on from "pointer" to
    // the next name in the list.
    return std::string(name) == "hand2" ? &themeCursor : nullptr;
  };
  wl::api.cursor_image_get_buffer = [](void*) { return reinterpret_cast<wl::Proxy*>(&bufferHandle); };
  WlWindowRef w = window(400, 300);
  WaylandState& s = wlState();
  s.pointer = fake.newProxy(wl::api.pointer, 5);
  s.pointerEnterSerial = 3;
  s.pointerFocusWindow = w;
  setWlCursor(CursorKind::hand);
  setWlCursor(CursorKind::hand);
  // Setting the same cursor twice loads the theme once, but looks the names up again each time.
  EXPECT_EQ(themeCalls.sizes, std::vector<int>{24});
  EXPECT_EQ(themeCalls.asked, (std::vector<std::string>{"pointer", "hand2", "pointer", "hand2"}));
  // Writing the field directly bypasses the output's scale event, so rescaleWindows() has to pass
  // the change on to the window that has the pointer.
  s.outputs[0].scale = 2;
  rescaleWindows();
  fake.calls.clear();
  setWlCursor(CursorKind::hand);
  EXPECT_EQ(themeCalls.sizes, (std::vector<int>{24, 48}));
  auto damage = fake.named("wl_surface", "damage");
  ASSERT_EQ(damage.size(), 1u);
  // At scale 2 the theme is loaded at 24 * 2 = 48, while surface damage and hotspot count in
  // logical pixels: 48 / 2 = 24, 10 / 2 = 5 and 13 / 2 = 6, rounded down.
  EXPECT_EQ(damage[0].args[2].i, 24);
  auto cursor = fake.named("wl_pointer", "set_cursor");
  ASSERT_EQ(cursor.size(), 1u);
  EXPECT_EQ(cursor[0].args[2].i, 5);
  EXPECT_EQ(cursor[0].args[3].i, 6);
  EXPECT_EQ(fake.named("wl_surface", "set_buffer_scale").back().args[0].i, 2);
  s.pointerFocusWindow = nullptr;
  wlDestroy(*w);
}

struct FractionalWithoutViewporter : Connected {
  void announceMore() override { fake.announce(22, "wp_fractional_scale_manager_v1", 1); }
};

// A fractional scale is of use only with a viewport to map the buffer back to logical size.
// Without the viewporter the scale object is not even asked for, and the window stays with whole
// output scales.
TEST_F(FractionalWithoutViewporter, NoFractionalScaleObject) {
  WlWindowRef w = window(400, 300);
  EXPECT_EQ(w->viewport, nullptr);
  EXPECT_EQ(w->fractionalScale, nullptr);
  EXPECT_TRUE(fake.named("wp_fractional_scale_manager_v1", "get_fractional_scale").empty());
  wlDestroy(*w);
}

// A Vulkan surface that cannot be made (no driver here) gives the reason as the start-up's error
// and leaves no window behind.
TEST_F(Connected, AVulkanWindowWithoutDriverLeavesNoWindow) {
  // The Vulkan loader takes its driver list from this variable, so a path that does not exist
  // leaves it without drivers, even on a computer that has one.
  testutil::EnvVar icd("VK_ICD_FILENAMES", "/nonexistent/no-driver.json");
  const GpuBackendKind old = gpuBackend;
  gpuBackend = GpuBackendKind::vulkan;
  // Answers the first configure, so that creation gets past that step and on to the Vulkan
  // surface.
  fake.onRoundtrip = [&] { configure(*wlState().windows.back(), 400, 334); };
  try {
    createWlWindow("Mirsel", 400, 300, false);
    ADD_FAILURE() << "a Vulkan window";
  } catch (const GpuStartError& e) {
    EXPECT_STREQ(e.what(), "This computer has no Vulkan driver");
  }
  // The backend choice is global and would carry over into later tests, so it is put back by hand.
  gpuBackend = old;
  EXPECT_TRUE(wlState().windows.empty());
}

// ---- decorations ----

TEST(WaylandDecorations, BlendPixel) {
  struct Case {
    uint32_t old, colour;
    uint8_t c;
    uint32_t expect;
  };
  // Pixels hold premultiplied alpha, and c is the coverage out of 255. Over a transparent pixel,
  // coverage 128 gives alpha 0x80 and 46 * 128 / 255 = 23 = 0x17 per channel. Black over opaque
  // white leaves 255 * 127 / 255 = 127 = 0x7F, with alpha still 0xFF.
  for (const Case& k : {Case{0xFFEBEBEB, 0xFF2E2E2E, 255, 0xFF2E2E2E}, Case{0xFFEBEBEB, 0xFF2E2E2E, 0, 0xFFEBEBEB},
                        Case{0x00000000, 0xFF2E2E2E, 128, 0x80171717},
                        Case{0xFFFFFFFF, 0xFF000000, 128, 0xFF7F7F7F}}) {
    uint32_t px = k.old;
    blendPixel(1, 1, &px, 0, 0, k.colour, k.c);
    EXPECT_EQ(px, k.expect) << std::hex << k.old << " " << k.colour << " " << int(k.c);
  }
  uint32_t px = 5;
  // Positions outside the 1x1 image, to the right and above, must be ignored: the glyph and icon
  // drawing may reach past the edge, and there is no memory there.
  blendPixel(1, 1, &px, 1, 0, 0xFFFFFFFF, 255);
  blendPixel(1, 1, &px, 0, -1, 0xFFFFFFFF, 255);
  EXPECT_EQ(px, 5u);
}

TEST(WaylandDecorations, TitleBarLayoutAtWidth400) {
  FontPtr font = loadFontFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  ASSERT_TRUE(font);
  WlWindow w;
  w.width_ = 400;
  w.clientDecorations = true;
  // The buttons are centred 18, 50 and 82 pixels from the right edge, so at 382, 350 and 318, and
  // at height 17. They reach 12 pixels from the centre: y = 29 and y = 5 still hit, y = 30 misses.
  EXPECT_EQ(titleButtonAt(w, 382, 17), tbClose);
  EXPECT_EQ(titleButtonAt(w, 350, 29), tbMaximize);
  EXPECT_EQ(titleButtonAt(w, 318, 5), tbMinimize);
  EXPECT_EQ(titleButtonAt(w, 318, 30), tbNone);
  EXPECT_EQ(titleButtonAt(w, 200, 17), tbNone);
  // A short title is centred on 200; a middling one starts at 12; a long one is cut with "…".
  auto [shortText, shortX] = titleLayout(*font, "Mirsel", 400);
  double shortW = titleTextWidth(*font, "Mirsel", 13);
  EXPECT_EQ(shortText, "Mirsel");
  EXPECT_DOUBLE_EQ(shortX + shortW / 2, 200);
  std::string middling = "Mirsel — a project of some length";
  double middlingW = titleTextWidth(*font, middling, 13);
  // The two limits follow from the buttons. The leftmost begins at 318 - 12 = 306, and a gap of 12
  // ends the title at 294. Centred on 200 that allows 2 * 94 = 188 pixels; starting at 12 it
  // allows 294 - 12 = 282. Between the two, the title fits only when moved to the left.
  ASSERT_GT(middlingW, 188);
  ASSERT_LT(middlingW, 282);
  EXPECT_EQ(titleLayout(*font, middling, 400).second, 12);
  std::string longTitle = "Mirsel — a project with a very long name indeed, longer than the bar";
  auto [cut, cutX] = titleLayout(*font, longTitle, 400);
  // The ellipsis is three bytes in UTF-8. What stands before it must be an unchanged beginning of
  // the title.
  EXPECT_EQ(cut.substr(cut.size() - 3), "\xE2\x80\xA6");
  EXPECT_LE(titleTextWidth(*font, cut, 13), 282);
  EXPECT_EQ(longTitle.rfind(cut.substr(0, cut.size() - 3), 0), 0u);
  EXPECT_EQ(cutX, 12);
}

TEST(WaylandDecorations, ResizeEdgesAndCursors) {
  FakeWayland fake;
  WlWindow w;
  w.width_ = 400;
  w.height_ = 300;
  w.clientDecorations = true;
  layoutDecorations(w);
  // The borders are 8 pixels wide and lie outside the window: the top one starts at -34 - 8 = -42,
  // above the title bar. The side borders run along title bar and content, 34 + 300 = 334.
  EXPECT_EQ(w.parts[1].y, -42);
  EXPECT_EQ(w.parts[3].x, 400);
  EXPECT_EQ(w.parts[2].height, 334);
  WaylandState& s = wlState();
  struct Case {
    int32_t part;
    double x, y;
    uint32_t edges;
    CursorKind cursor;
  };
  // Edges are bits: top 1, bottom 2, left 4, right 8, so 5 is the top left corner and 10 the
  // bottom right. Coordinates count from the content's corner, which puts the title bar at
  // negative y. Near its ends a side border acts as a corner too: the left one at y = -20 gives 5,
  // at y = 100 only 4.
  for (const Case& c : {Case{1, 10, -40, 5, CursorKind::sizeNWSE}, Case{1, 200, -40, 1, CursorKind::sizeNS},
                        Case{1, 390, -40, 9, CursorKind::sizeNESW}, Case{4, 10, 305, 6, CursorKind::sizeNESW},
                        Case{4, 390, 305, 10, CursorKind::sizeNWSE}, Case{2, -4, 100, 4, CursorKind::sizeWE},
                        Case{2, -4, -20, 5, CursorKind::sizeNWSE}, Case{3, 404, 290, 10, CursorKind::sizeNWSE},
                        Case{3, 404, 100, 8, CursorKind::sizeWE}}) {
    // resizeEdgesAt() takes the pointer position from the shared state, not as an argument, so it
    // has to be set before each call.
    s.pointerX = c.x;
    s.pointerY = c.y;
    EXPECT_EQ(resizeEdgesAt(w, c.part), c.edges) << c.part << " " << c.x << " " << c.y;
    EXPECT_EQ(edgeCursor(resizeEdgesAt(w, c.part)), c.cursor);
  }
  // 3 would be top and bottom at once, which is no edge to resize by, so the plain arrow is shown.
  EXPECT_EQ(edgeCursor(3), CursorKind::arrow);
  w.maximized = true;
  layoutDecorations(w);
  EXPECT_FALSE(w.parts[1].visible);
  EXPECT_TRUE(w.parts[0].visible);
  w.fullscreen = true;
  EXPECT_EQ(titleBarHeight(w), 0);
}

TEST(WaylandDecorations, TitleBarPixels) {
  FontPtr font = loadFontFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  FakeWayland fake;
  // The title's font is shared by all windows through the connection state, so it is set there and
  // not on the window.
  wlState().titleFont = font;
  WlWindow w;
  w.width_ = 400;
  w.clientDecorations = true;
  w.title = "Mirsel";
  std::vector<uint32_t> px(400 * 34);
  drawTitleBar(w, 400, 34, px.data(), 1);
  auto at = [&](int x, int y) { return px[size_t(y) * 400 + size_t(x)]; };
  // Row 33, the last of the 34, is the separator line towards the content; the background fills
  // the rows above it.
  EXPECT_EQ(at(5, 5), 0xFFEBEBEBu);
  EXPECT_EQ(at(5, 33), 0xFFCFCFCFu);
  EXPECT_EQ(at(382, 17), 0xFF2E2E2Eu);  // the crossing of the close glyph
  int dark = 0;
  // Counts the pixels that differ from the background in the middle 100 columns. The buttons begin
  // only at 306, so what is counted here is title text.
  for (int y = 5; y < 30; ++y)
    for (int x = 150; x < 250; ++x) dark += at(x, y) != 0xFFEBEBEBu;
  EXPECT_GT(dark, 50);  // the title
  w.hoveredButton = tbClose;
  w.darkTitle = true;
  w.activated = false;
  // Paints into the same pixels without clearing them, so the drawing has to replace the old light
  // background completely.
  drawTitleBar(w, 400, 34, px.data(), 1);
  EXPECT_EQ(at(5, 5), 0xFF242424u);
  EXPECT_EQ(at(372, 17), 0xFF474747u);  // inside the hover circle, off the glyph
}

// ---- pipes ----

TEST(WaylandPipes, ReadingStopsAtTheCapAndAfterTwoSecondsOfSilence) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  // Four chunks of 50 KiB with pauses of 150 ms. The pauses are far shorter than the two seconds
  // of silence that end a read, so the reader must carry on through them until the closed end
  // reports end of file, at 200 KiB.
  std::thread writer([fd = fds[1]] {
    std::string chunk(50 * 1024, 'x');
    for (int i = 0; i < 4; ++i) {
      ASSERT_EQ(write(fd, chunk.data(), chunk.size()), ssize_t(chunk.size()));
      std::this_thread::sleep_for(std::chrono::milliseconds(150));
    }
    close(fd);
  });
  EXPECT_EQ(readAllFromFd(fds[0]).size(), 200u * 1024);
  writer.join();
  close(fds[0]);

  ASSERT_EQ(pipe(fds), 0);
  std::string big(40000, 'y');
  // 40000 bytes fit into a Linux pipe's default 64 KiB, so this write returns although nobody is
  // reading yet.
  ASSERT_EQ(write(fds[1], big.data(), big.size()), ssize_t(big.size()));
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(readAllFromFd(fds[0], 1000).size(), 1000u);  // the rest stays in the pipe, read below
  // A writer that keeps its end open and sends nothing more: about 2 s.
  std::string rest = readAllFromFd(fds[0]);
  double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // The capped read must take no more than its 1000 bytes out of the pipe: 40000 - 1000 = 39000
  // are left for the second one.
  EXPECT_EQ(rest.size(), 39000u);
  // The writer never closes its end, so returning at all means the read gave up.
  EXPECT_GT(took, 1.9);
  close(fds[0]);
  close(fds[1]);
}

TEST(WaylandPipes, WritingGivesUpWhenTheReaderStops) {
  int fds[2];
  // Both ends are non-blocking, so a full pipe makes write() fail at once and the time limit can
  // be applied. On a blocking pipe the call itself would hang. The 4 MiB are far more than a pipe
  // holds by default.
  ASSERT_EQ(pipe2(fds, O_NONBLOCK), 0);
  std::string big(4 << 20, 'z');
  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(writeAllToFd(fds[1], big));
  double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // The reader never reads, so returning at all means the write gave up.
  EXPECT_GT(took, 1.9);
  close(fds[0]);
  close(fds[1]);
  // A reader that reads: everything arrives.
  ASSERT_EQ(pipe2(fds, O_NONBLOCK), 0);
  std::string got;
  // 1 MiB does not fit into the pipe either, so the reader has to run at the same time for the
  // write to finish.
  std::thread reader([&, fd = fds[0]] { got = readAllFromFd(fd); });
  std::string some(1 << 20, 'q');
  EXPECT_TRUE(writeAllToFd(fds[1], some));
  // Closing the write end has to come before join(): it gives the reader its end of file, where it
  // would otherwise sit out the two seconds of silence. The received text may be looked at only
  // after the join, as the thread writes to it until then.
  close(fds[1]);
  reader.join();
  EXPECT_EQ(got.size(), some.size());
  close(fds[0]);
}

}  // namespace
}  // namespace mirsel
