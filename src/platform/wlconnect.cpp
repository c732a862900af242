// The one connection to the Wayland compositor, its globals and outputs.
#include <sys/mman.h>

#include <csignal>
#include <cstring>

#include "platform/wayland_internal.h"

namespace mirsel {

using namespace wl;

// The state is built on the first call and shared by the event handlers, which hold plain
// references to it. Nothing here locks it.
WaylandState& wlState() {
  static WaylandState state;
  return state;
}

// Assigns a fresh value to the same object, so references already taken from wlState() stay valid.
void resetWaylandStateForTests() { wlState() = WaylandState{}; }

namespace {

// The version to bind: the smallest of what the compositor announces, what this code handles and
// what the library's interface describes, but at least 1. Announced 9, most 6 and library 4 give
// 4. A null library leaves out the third bound. The 64-bit step keeps a huge announced number from
// turning negative.
int32_t capped(const Interface* library, uint32_t announced, int32_t most) {
  int64_t v = std::min<int64_t>(announced, most);
  if (library) v = std::min<int64_t>(v, library->version);
  return static_cast<int32_t>(std::max<int64_t>(v, 1));
}

void globalAnnounced(uint32_t name, const char* interface, uint32_t version) {
  WaylandState& s = wlState();
  auto is = [&](const char* n) { return std::strcmp(interface, n) == 0; };
  if (is("wl_compositor")) {
    s.compositorVersion = capped(api.compositor, version, 6);
    s.compositor = bindGlobal(s.registry, name, api.compositor, s.compositorVersion, 0);
  } else if (is("wl_subcompositor")) {
    s.subcompositor = bindGlobal(s.registry, name, api.subcompositor, 1, 0);
  } else if (is("wl_shm")) {
    s.shm = bindGlobal(s.registry, name, api.shm, 1, 0);
  } else if (is("wl_seat")) {
    // The first seat wins; input from further seats is not bound.
    if (s.seat) return;
    // The cap of 5 matters to the wheel code: axis_discrete, which onPointerEvent reads, arrives
    // from version 5 on and is replaced by another event in version 8.
    s.seatVersion = capped(api.seat, version, 5);
    s.seat = bindGlobal(s.registry, name, api.seat, s.seatVersion, wkSeat);
  } else if (is("wl_output")) {
    Proxy* p = bindGlobal(s.registry, name, api.output, capped(nullptr, version, 2), wkOutput);
    // Starts at scale 1 until the output's own scale event reaches onOutputEvent.
    if (p) s.outputs.push_back({p, name, 1});
  } else if (is("wl_data_device_manager")) {
    s.dataDeviceManagerVersion = capped(nullptr, version, 3);
    s.dataDeviceManager = bindGlobal(s.registry, name, api.dataDeviceManager, s.dataDeviceManagerVersion, 0);
  } else if (is("xdg_wm_base")) {
    s.xdgWmBase = bindGlobal(s.registry, name, &xdgWmBase, capped(nullptr, version, 6), wkWmBase);
  } else if (is("zxdg_decoration_manager_v1")) {
    s.decorationManager = bindGlobal(s.registry, name, &decorationManager, 1, 0);
  } else if (is("xdg_activation_v1")) {
    s.activation = bindGlobal(s.registry, name, &activation, 1, 0);
  } else if (is("wp_viewporter")) {
    s.viewporter = bindGlobal(s.registry, name, &viewporter, 1, 0);
  } else if (is("wp_fractional_scale_manager_v1")) {
    s.fractionalScaleManager = bindGlobal(s.registry, name, &fractionalScaleManager, 1, 0);
  } else if (is("wp_cursor_shape_manager_v1")) {
    s.cursorShapeManager = bindGlobal(s.registry, name, &cursorShapeManager, 1, 0);
  } else if (is("zwp_idle_inhibit_manager_v1")) {
    s.idleInhibitManager = bindGlobal(s.registry, name, &idleInhibitManager, 1, 0);
  }
}

void globalRemoved(uint32_t name) {
  WaylandState& s = wlState();
  for (size_t i = 0; i < s.outputs.size(); ++i) {
    if (s.outputs[i].name != name) continue;
    Proxy* p = s.outputs[i].proxy;
    // Windows list the outputs they are on by proxy, so the pointer has to leave those lists
    // before the scales are worked out again without this monitor.
    for (auto& w : s.windows) {
      auto it = std::find(w->outputs.begin(), w->outputs.end(), p);
      if (it != w->outputs.end()) w->outputs.erase(it);
    }
    s.outputs.erase(s.outputs.begin() + static_cast<std::ptrdiff_t>(i));
    rescaleWindows();
    return;
  }
}

}  // namespace

void onRegistryEvent(uint32_t opcode, Argument* args) {
  if (opcode == 0) {
    if (!args[1].s) return;
    globalAnnounced(args[0].u, args[1].s, args[2].u);
  } else if (opcode == 1) {
    globalRemoved(args[0].u);
  }
}

void onOutputEvent(Proxy* output, uint32_t opcode, Argument* args) {
  // Event 3 is scale. The others, such as geometry and mode, change nothing here.
  if (opcode != 3) return;
  for (auto& o : wlState().outputs)
    if (o.proxy == output) o.scale = std::max(1, args[0].i);
  rescaleWindows();
}

// Finds the window and the part of it that a surface belongs to: -1 for the content, 0 for the
// title bar, 1 to 4 for the borders. No match gives a null window, also with -1, so callers have
// to check the window first.
std::pair<WlWindowRef, int32_t> windowForSurface(Proxy* surface) {
  // Needed because a window without decorations has null part surfaces: a null argument would
  // match its part 0.
  if (!surface) return {nullptr, -1};
  for (auto& w : wlState().windows)
    if (w->surface == surface) return {w, -1};
  for (auto& w : wlState().windows)
    for (int32_t i = 0; i < 5; ++i)
      if (w->parts[static_cast<size_t>(i)].surface == surface) return {w, i};
  return {nullptr, -1};
}

void releaseGlobalProxies() {
  WaylandState& s = wlState();
  // Only the client-side records: the connection is about to close, which ends the objects.
  for (Proxy* p : {s.registry, s.compositor, s.subcompositor, s.shm, s.seat, s.dataDeviceManager, s.dataDevice,
                   s.xdgWmBase, s.decorationManager, s.activation, s.viewporter, s.fractionalScaleManager,
                   s.cursorShapeManager, s.idleInhibitManager, s.pointer, s.keyboard, s.touch, s.cursorShapeDevice,
                   s.cursorSurface})
    if (p) api.proxy_destroy(p);
  for (auto& o : s.outputs)
    if (o.proxy) api.proxy_destroy(o.proxy);
  // Offers are normally keys of this map. The two checks after it catch a drag or selection offer
  // that is not, and the comparison between them keeps one proxy in both roles from being
  // destroyed twice. The map may be cleared only after those checks.
  for (auto& [offer, mimes] : s.offerMimes) api.proxy_destroy(offer);
  if (s.dndOffer && !s.offerMimes.count(s.dndOffer)) api.proxy_destroy(s.dndOffer);
  if (s.selectionOffer && s.selectionOffer != s.dndOffer && !s.offerMimes.count(s.selectionOffer))
    api.proxy_destroy(s.selectionOffer);
  s.offerMimes.clear();
  if (s.clipboardSource) api.proxy_destroy(s.clipboardSource);
  for (auto& [token, window] : s.activationTokens) api.proxy_destroy(token);
  s.activationTokens.clear();
  // A buffer's memory is mapped separately from its proxy, so both have to be given back.
  for (auto& [buffer, mapping] : s.shmBuffers) {
    munmap(mapping.first, mapping.second);
    api.proxy_destroy(buffer);
  }
  s.shmBuffers.clear();
}

bool connectWayland() {
  WaylandState& s = wlState();
  if (s.display) return true;
  if (!loadWaylandLibraries()) return false;
  s.display = api.display_connect(nullptr);
  if (!s.display) {
    waylandLoadError() = "cannot connect to the Wayland compositor";
    return false;
  }
  Argument newId[1] = {argNew()};
  s.registry = api.proxy_marshal_array_constructor_versioned(reinterpret_cast<Proxy*>(s.display), op::displayGetRegistry, newId,
                                                             api.registry, 1);
  listen(s.registry, wkRegistry);
  // The first round trip brings the list of globals, which onRegistryEvent binds. The second
  // brings what the bound objects then report, such as output scales and seat capabilities.
  api.display_roundtrip(s.display);
  api.display_roundtrip(s.display);
  if (!s.compositor || !s.xdgWmBase || !s.shm) {
    waylandLoadError() = "the compositor has no xdg-shell";
    // Proxies belong to the connection, so they are destroyed before it is closed.
    releaseGlobalProxies();
    api.display_disconnect(s.display);
    // The proxies went with the connection.
    Display* none = nullptr;
    s = WaylandState{};
    s.display = none;
    return false;
  }
  if (s.dataDeviceManager && s.seat) {
    // A data device belongs to a seat, so this waits until both globals are bound. The temporary
    // vector lives until the end of the whole call, which keeps its data() pointer valid.
    s.dataDevice = api.proxy_marshal_array_constructor_versioned(
        s.dataDeviceManager, op::dataDeviceManagerGetDataDevice, std::vector<Argument>{argNew(), argObject(s.seat)}.data(), api.dataDevice,
        static_cast<uint32_t>(s.dataDeviceManagerVersion));
    listen(s.dataDevice, wkDataDevice);
  }
  // A program that stops reading our clipboard text early closes its end of the pipe. Writing to
  // it would then end this process; with the signal ignored the write fails with an error instead.
  // The setting holds for the whole process.
  std::signal(SIGPIPE, SIG_IGN);
  return true;
}

}  // namespace mirsel
