// A recording stand-in for libwayland-client's entry points: requests are recorded with their
// arguments, constructors hand out fresh fake proxies, and roundtrips run a script of the test's.
// The interface descriptions are the real library's (loaded once), so signatures are real.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/wayland_internal.h"

namespace mirsel::testutil {

// One recorded request. The arguments are copied as values, so a string or array among them is
// still the sender's pointer and may be read only while the sender's data lives. A request that
// makes no object leaves created null and version 0.
struct WlCall {
  wl::Proxy* proxy = nullptr;
  std::string interface;  // of the proxy the request was sent on
  std::string request;    // the message's name
  std::vector<wl::Argument> args;
  wl::Proxy* created = nullptr;
  uint32_t version = 0;
};

// Replaces the entries of the shared api table with lambdas that capture nothing and reach the
// fake through current(). Only one instance can therefore be in use at a time.
struct FakeWayland {
  static FakeWayland*& current() {
    static FakeWayland* f = nullptr;
    return f;
  }
  std::vector<WlCall> calls;
  std::map<wl::Proxy*, const wl::Interface*> interfaces;
  std::map<wl::Proxy*, uint32_t> versions;
  // Each proxy is the address of one heap byte, used purely as an identity and never read as a
  // real proxy. The bytes are kept until the fake goes away, so no address is handed out twice.
  std::vector<std::unique_ptr<char>> storage;
  std::function<void()> onRoundtrip;
  // Runs for every request after it is recorded (a stand-in peer answering a receive, say).
  std::function<void(const WlCall&)> onRequest;
  wl::Display* display = nullptr;

  wl::Proxy* newProxy(const wl::Interface* iface, uint32_t version) {
    storage.emplace_back(new char);
    auto* p = reinterpret_cast<wl::Proxy*>(storage.back().get());
    interfaces[p] = iface;
    versions[p] = version;
    return p;
  }

  // Counts the arguments in a Wayland signature, where lowercase letters are types while digits
  // and question marks only qualify them: "4i?oh" gives 3.
  static size_t argCount(const char* signature) {
    size_t n = 0;
    for (const char* c = signature; *c; ++c)
      if ((*c >= 'a' && *c <= 'z')) ++n;
    return n;
  }

  void record(wl::Proxy* p, uint32_t opcode, wl::Argument* args, wl::Proxy* created, uint32_t version) {
    WlCall c;
    c.proxy = p;
    c.created = created;
    c.version = version;
    // Looked up with count first, because indexing the map would add an entry for an unknown
    // proxy.
    const wl::Interface* iface = interfaces.count(p) ? interfaces[p] : nullptr;
    if (iface) {
      c.interface = iface->name;
      if (int(opcode) < iface->methodCount) {
        c.request = iface->methods[opcode].name;
        if (args) c.args.assign(args, args + argCount(iface->methods[opcode].signature));
      }
    } else if (p == reinterpret_cast<wl::Proxy*>(display)) {
      // The display is not made by newProxy and so has no interface entry; it is recognised by its
      // address. In wl_display, opcode 0 is sync and 1 is get_registry. The arguments are not kept
      // here.
      c.interface = "wl_display";
      c.request = opcode == 1 ? "get_registry" : "sync";
    }
    // Stored before the callback runs, so the callback finds the request in calls. It is handed
    // the local copy, which stays valid even if it sends further requests and the vector grows.
    calls.push_back(c);
    if (onRequest) onRequest(c);
  }

  FakeWayland() {
    // The real library is loaded before its entries are replaced, since the interface descriptions
    // come from it. A failure is noted, but construction goes on.
    if (!loadWaylandLibraries()) ADD_FAILURE() << "libwayland-client is needed for its interface descriptions";
    current() = this;
    resetWaylandStateForTests();
    storage.emplace_back(new char);
    display = reinterpret_cast<wl::Display*>(storage.back().get());
    using namespace wl;
    api.display_connect = [](const char*) { return current()->display; };
    api.display_disconnect = [](Display*) {};
    api.display_get_fd = [](Display*) { return -1; };
    api.display_roundtrip = [](Display*) {
      if (current()->onRoundtrip) current()->onRoundtrip();
      return 0;
    };
    api.display_dispatch_pending = [](Display*) { return 0; };
    api.display_prepare_read = [](Display*) { return 0; };
    api.display_read_events = [](Display*) { return 0; };
    api.display_cancel_read = [](Display*) {};
    api.display_flush = [](Display*) { return 0; };
    api.display_get_error = [](Display*) { return 0; };
    api.proxy_marshal_array = [](Proxy* p, uint32_t opcode, Argument* args) {
      current()->record(p, opcode, args, nullptr, 0);
    };
    api.proxy_marshal_array_constructor_versioned = [](Proxy* p, uint32_t opcode, Argument* args,
                                                       const Interface* iface, uint32_t version) {
      // The proxy is made before the request is recorded, so an onRequest callback can already use
      // created.
      Proxy* made = current()->newProxy(iface, version);
      current()->record(p, opcode, args, made, version);
      return made;
    };
    // The dispatcher is not kept: events are delivered by calling onWaylandEvent directly, as
    // announce does.
    api.proxy_add_dispatcher = [](Proxy*, DispatcherFunc, const void*, void*) { return 0; };
    // A destroyed proxy keeps its entries in the maps, so later checks can still look it up.
    api.proxy_destroy = [](Proxy*) {};
    api.proxy_get_version = [](Proxy* p) {
      auto& v = current()->versions;
      return v.count(p) ? v[p] : 1u;
    };
    // No themed cursors: the real library would be handed a stand-in wl_shm.
    api.cursor_theme_load = nullptr;
    api.cursor_theme_get_cursor = nullptr;
    api.cursor_image_get_buffer = nullptr;
    wlState().withoutDrawingSurface = true;
  }
  // current() is cleared last because the lambdas dereference it; a request sent during the resets
  // still finds this object.
  ~FakeWayland() {
    resetWaylandStateForTests();
    resetWaylandLibrariesForTests();
    current() = nullptr;
  }

  // Calls of one request, in order.
  std::vector<WlCall> named(const std::string& interface, const std::string& request) const {
    std::vector<WlCall> out;
    for (auto& c : calls)
      if (c.interface == interface && c.request == request) out.push_back(c);
    return out;
  }

  // The registry announces a global.
  void announce(uint32_t name, const char* interface, uint32_t version) {
    // Event 0 of wl_registry is global, with the name, the interface and the version in this
    // order.
    wl::Argument a[3];
    a[0].u = name;
    a[1].s = interface;
    a[2].u = version;
    onWaylandEvent(wkRegistry, wlState().registry, 0, a);
  }
};

// A connection to the stand-in compositor with the usual globals, and its windows.
struct Connected : testing::Test {
  FakeWayland fake;
  void SetUp() override {
    fake.onRoundtrip = [this] {
      // Connecting may take several roundtrips; once the compositor is bound, the globals are not
      // announced again.
      if (wlState().compositor) return;
      fake.announce(1, "wl_compositor", 6);
      fake.announce(2, "wl_subcompositor", 1);
      fake.announce(3, "wl_shm", 1);
      fake.announce(4, "xdg_wm_base", 7);
      fake.announce(5, "wl_seat", 9);
      fake.announce(6, "wl_seat", 9);
      fake.announce(7, "wl_output", 4);
      fake.announce(8, "wl_data_device_manager", 3);
      announceMore();
    };
    ASSERT_TRUE(connectWayland()) << waylandLoadError();
  }
  // Lets a derived fixture announce further globals in the same roundtrip as the usual ones.
  virtual void announceMore() {}
  // A window whose first configure the stand-in compositor sends during the creation roundtrips.
  WlWindowRef window(int32_t w, int32_t h, int32_t configW = 0, int32_t configH = 0,
                     std::vector<uint32_t> states = {}) {
    // Replaces the announcing script from SetUp. Every roundtrip made during creation configures
    // the newest window, so newWlWindow has to list the window before its first roundtrip. A size
    // of 0x0, the default, leaves the choice to the client.
    fake.onRoundtrip = [&, configW, configH, states] {
      WlWindowRef target = wlState().windows.back();
      configure(*target, configW, configH, states);
    };
    WlWindowRef made = newWlWindow("Test", w, h, nullptr, false);
    fake.onRoundtrip = nullptr;
    return made;
  }
  void configure(WlWindow& w, int32_t width, int32_t height, std::vector<uint32_t> states = {}) {
    // Wayland arrays count bytes, so two states give a size of 8. The data belongs to the local
    // vector and is valid only during this call.
    wl::Array array{states.size() * 4, states.size() * 4, states.data()};
    wl::Argument a[3];
    a[0].i = width;
    a[1].i = height;
    a[2].a = &array;
    onWaylandEvent(wkToplevel, w.xdgToplevel, 0, a);
    wl::Argument serial[1];
    serial[0].u = 42;
    // The xdg_surface configure comes last because it closes the sequence: xdg-shell has the
    // client gather the toplevel's values first and apply them when this serial arrives.
    onWaylandEvent(wkXdgSurface, w.xdgSurface, 0, serial);
  }
  void outputScale(wl::Proxy* output, int32_t factor) {
    wl::Argument a[1];
    a[0].i = factor;
    // Event 3 of wl_output is scale.
    onWaylandEvent(wkOutput, output, 3, a);
  }
  void enter(WlWindow& w, wl::Proxy* output) {
    wl::Argument a[1];
    a[0].o = output;
    // Event 0 of wl_surface is enter: the surface now shows on that output.
    onWaylandEvent(wkSurface, w.surface, 0, a);
  }
};

}  // namespace mirsel::testutil
