// Loading of the Wayland client libraries, the extension interface descriptions, the request
// helpers and the pipe transfers.
#include "platform/wllib.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace mirsel {
namespace wl {

// Resolves the Wayland client, xkb and cursor libraries into one shared table of function and data
// pointers, and sends requests through it. A load fills the table first and then links the
// hand-written protocol descriptions to the core ones found in it, so no request may be made
// before loadWaylandLibraries or markWaylandLibrariesLoaded has run. Requests are built from an
// opcode and an argument array laid out by the message's signature; new proxies are attached to
// the common dispatcher through listen. The pipe helpers at the end work on plain descriptors and
// don't use the table.
Api api;

namespace {

// Argument-type slots: filled by buildProtocolInterfaces once the core descriptions are resolved.
const Interface* tNone[6] = {};
// Each array holds one slot per argument of its message, in signature order. Slots for numbers and
// strings stay null; those for objects and new ids name the interface expected there.
const Interface* tWmCreatePositioner[1];
const Interface* tWmGetXdgSurface[2];
const Interface* tSurfGetToplevel[1];
const Interface* tSurfGetPopup[3];
const Interface* tTopSetParent[1];
// Shared by show_window_menu, move and resize: all three start with a seat and continue with
// numbers only, so the longest signature, "ouii", sets the size.
const Interface* tTopSeatArgs[4];
const Interface* tTopSetFullscreen[1];
const Interface* tDecoGet[2];
const Interface* tActGetToken[1];
const Interface* tActActivate[2];
const Interface* tTokSetSerial[2];
const Interface* tTokSetSurface[1];
const Interface* tVpGet[2];
const Interface* tFsGet[2];
const Interface* tCsGetPointer[2];
const Interface* tCsGetTablet[2];
const Interface* tIiCreate[2];

// A request's position in its table is its opcode on the wire, so entries must not be reordered or
// left out, even unused ones. For example, get_xdg_surface stands at index 2, which is
// op::wmBaseGetXdgSurface. In signatures n is a new id, o an object, u and i integers, s a string,
// f fixed point, a an array, and ? marks the next argument as nullable.
const Message wmBaseRequests[] = {{"destroy", "", tNone},
                                  {"create_positioner", "n", tWmCreatePositioner},
                                  {"get_xdg_surface", "no", tWmGetXdgSurface},
                                  {"pong", "u", tNone}};
const Message wmBaseEvents[] = {{"ping", "u", tNone}};
// The ? in "n?oo" takes no slot of its own, so get_popup has three arguments and three type
// entries.
const Message xdgSurfaceRequests[] = {{"destroy", "", tNone},
                                      {"get_toplevel", "n", tSurfGetToplevel},
                                      {"get_popup", "n?oo", tSurfGetPopup},
                                      {"set_window_geometry", "iiii", tNone},
                                      {"ack_configure", "u", tNone}};
const Message xdgSurfaceEvents[] = {{"configure", "u", tNone}};
const Message toplevelRequests[] = {{"destroy", "", tNone},
                                    {"set_parent", "?o", tTopSetParent},
                                    {"set_title", "s", tNone},
                                    {"set_app_id", "s", tNone},
                                    {"show_window_menu", "ouii", tTopSeatArgs},
                                    {"move", "ou", tTopSeatArgs},
                                    {"resize", "ouu", tTopSeatArgs},
                                    {"set_max_size", "ii", tNone},
                                    {"set_min_size", "ii", tNone},
                                    {"set_maximized", "", tNone},
                                    {"unset_maximized", "", tNone},
                                    {"set_fullscreen", "?o", tTopSetFullscreen},
                                    {"unset_fullscreen", "", tNone},
                                    {"set_minimized", "", tNone}};
// A leading digit is the interface version that introduced the message, not an argument: "4ii" is
// two integers, available from version 4.
const Message toplevelEvents[] = {{"configure", "iia", tNone},
                                  {"close", "", tNone},
                                  {"configure_bounds", "4ii", tNone},
                                  {"wm_capabilities", "5a", tNone}};
const Message decoManagerRequests[] = {{"destroy", "", tNone}, {"get_toplevel_decoration", "no", tDecoGet}};
const Message decoRequests[] = {{"destroy", "", tNone}, {"set_mode", "u", tNone}, {"unset_mode", "", tNone}};
const Message decoEvents[] = {{"configure", "u", tNone}};
const Message activationRequests[] = {
    {"destroy", "", tNone}, {"get_activation_token", "n", tActGetToken}, {"activate", "so", tActActivate}};
const Message tokenRequests[] = {{"set_serial", "uo", tTokSetSerial},
                                 {"set_app_id", "s", tNone},
                                 {"set_surface", "o", tTokSetSurface},
                                 {"commit", "", tNone},
                                 {"destroy", "", tNone}};
const Message tokenEvents[] = {{"done", "s", tNone}};
const Message viewporterRequests[] = {{"destroy", "", tNone}, {"get_viewport", "no", tVpGet}};
const Message viewportRequests[] = {
    {"destroy", "", tNone}, {"set_source", "ffff", tNone}, {"set_destination", "ii", tNone}};
const Message fsManagerRequests[] = {{"destroy", "", tNone}, {"get_fractional_scale", "no", tFsGet}};
const Message fsRequests[] = {{"destroy", "", tNone}};
const Message fsEvents[] = {{"preferred_scale", "u", tNone}};
const Message csManagerRequests[] = {
    {"destroy", "", tNone}, {"get_pointer", "no", tCsGetPointer}, {"get_tablet_tool_v2", "no", tCsGetTablet}};
const Message csDeviceRequests[] = {{"destroy", "", tNone}, {"set_shape", "uu", tNone}};
const Message iiManagerRequests[] = {{"destroy", "", tNone}, {"create_inhibitor", "no", tIiCreate}};
const Message iiRequests[] = {{"destroy", "", tNone}};

// The counts come from the array bounds, so adding a message to a table updates its interface by
// itself.
template <size_t R, size_t E>
constexpr Interface describe(const char* name, int version, const Message (&req)[R], const Message (&ev)[E]) {
  return {name, version, int(R), req, int(E), ev};
}
// For interfaces that send no events.
template <size_t R>
constexpr Interface describe(const char* name, int version, const Message (&req)[R]) {
  return {name, version, int(R), req, 0, nullptr};
}

}  // namespace

// The name must match the string the compositor advertises, because bindGlobal sends it back in
// the bind request. These objects must keep their addresses: the type slots and the proxies made
// from them point here.
Interface xdgWmBase = describe("xdg_wm_base", 6, wmBaseRequests, wmBaseEvents);
Interface xdgSurface = describe("xdg_surface", 6, xdgSurfaceRequests, xdgSurfaceEvents);
Interface xdgToplevel = describe("xdg_toplevel", 6, toplevelRequests, toplevelEvents);
Interface decorationManager = describe("zxdg_decoration_manager_v1", 1, decoManagerRequests);
Interface toplevelDecoration = describe("zxdg_toplevel_decoration_v1", 1, decoRequests, decoEvents);
Interface activation = describe("xdg_activation_v1", 1, activationRequests);
Interface activationToken = describe("xdg_activation_token_v1", 1, tokenRequests, tokenEvents);
Interface viewporter = describe("wp_viewporter", 1, viewporterRequests);
Interface viewport = describe("wp_viewport", 1, viewportRequests);
Interface fractionalScaleManager = describe("wp_fractional_scale_manager_v1", 1, fsManagerRequests);
Interface fractionalScale = describe("wp_fractional_scale_v1", 1, fsRequests, fsEvents);
Interface cursorShapeManager = describe("wp_cursor_shape_manager_v1", 1, csManagerRequests);
Interface cursorShapeDevice = describe("wp_cursor_shape_device_v1", 1, csDeviceRequests);
Interface idleInhibitManager = describe("zwp_idle_inhibit_manager_v1", 1, iiManagerRequests);
Interface idleInhibitor = describe("zwp_idle_inhibitor_v1", 1, iiRequests);

// The pointers refer to objects with static lifetime, so the caller must not free them.
std::vector<const Interface*> protocolInterfaces() {
  return {&xdgWmBase,          &xdgSurface,     &xdgToplevel,     &decorationManager,  &toplevelDecoration,
          &activation,         &activationToken, &viewporter,     &viewport,           &fractionalScaleManager,
          &fractionalScale,    &cursorShapeManager, &cursorShapeDevice, &idleInhibitManager, &idleInhibitor};
}

}  // namespace wl

using namespace wl;

namespace {

// Together these remember the outcome of the load: tried without usable means that it failed, and
// loadWaylandLibraries then returns false without another attempt.
bool tried = false;
bool usable = false;

// libwayland-client's names, in the order they are resolved.
std::vector<EntryPoint> clientEntryPoints() {
  // Each entry ties a symbol name to the table field that receives its address. The wl_*_interface
  // names are data symbols, and buildProtocolInterfaces needs several of them.
  return {entryPoint("wl_display_connect", api.display_connect),
          entryPoint("wl_display_disconnect", api.display_disconnect),
          entryPoint("wl_display_get_fd", api.display_get_fd),
          entryPoint("wl_display_roundtrip", api.display_roundtrip),
          entryPoint("wl_display_dispatch_pending", api.display_dispatch_pending),
          entryPoint("wl_display_prepare_read", api.display_prepare_read),
          entryPoint("wl_display_read_events", api.display_read_events),
          entryPoint("wl_display_cancel_read", api.display_cancel_read),
          entryPoint("wl_display_flush", api.display_flush),
          entryPoint("wl_display_get_error", api.display_get_error),
          entryPoint("wl_proxy_marshal_array", api.proxy_marshal_array),
          entryPoint("wl_proxy_marshal_array_constructor_versioned", api.proxy_marshal_array_constructor_versioned),
          entryPoint("wl_proxy_add_dispatcher", api.proxy_add_dispatcher),
          entryPoint("wl_proxy_destroy", api.proxy_destroy),
          entryPoint("wl_proxy_get_version", api.proxy_get_version),
          entryPoint("wl_registry_interface", api.registry),
          entryPoint("wl_callback_interface", api.callback),
          entryPoint("wl_compositor_interface", api.compositor),
          entryPoint("wl_subcompositor_interface", api.subcompositor),
          entryPoint("wl_surface_interface", api.surface),
          entryPoint("wl_subsurface_interface", api.subsurface),
          entryPoint("wl_region_interface", api.region),
          entryPoint("wl_seat_interface", api.seat),
          entryPoint("wl_pointer_interface", api.pointer),
          entryPoint("wl_keyboard_interface", api.keyboard),
          entryPoint("wl_touch_interface", api.touch),
          entryPoint("wl_output_interface", api.output),
          entryPoint("wl_shm_interface", api.shm),
          entryPoint("wl_shm_pool_interface", api.shmPool),
          entryPoint("wl_buffer_interface", api.buffer),
          entryPoint("wl_data_device_manager_interface", api.dataDeviceManager),
          entryPoint("wl_data_device_interface", api.dataDevice),
          entryPoint("wl_data_source_interface", api.dataSource),
          entryPoint("wl_data_offer_interface", api.dataOffer)};
}

// libxkbcommon: twelve required names, then the compose names, whose absence only loses compose
// sequences.
std::vector<EntryPoint> xkbEntryPoints() {
  // The false argument marks a name as optional. Its field can stay null, which is why
  // composeFunctionsFound tests all six before any is called.
  return {entryPoint("xkb_context_new", api.xkb_context_new),
          entryPoint("xkb_keymap_new_from_string", api.xkb_keymap_new_from_string),
          entryPoint("xkb_keymap_unref", api.xkb_keymap_unref),
          entryPoint("xkb_keymap_key_repeats", api.xkb_keymap_key_repeats),
          entryPoint("xkb_keymap_key_get_syms_by_level", api.xkb_keymap_key_get_syms_by_level),
          entryPoint("xkb_state_new", api.xkb_state_new),
          entryPoint("xkb_state_unref", api.xkb_state_unref),
          entryPoint("xkb_state_update_mask", api.xkb_state_update_mask),
          entryPoint("xkb_state_key_get_one_sym", api.xkb_state_key_get_one_sym),
          entryPoint("xkb_state_key_get_utf32", api.xkb_state_key_get_utf32),
          entryPoint("xkb_state_mod_name_is_active", api.xkb_state_mod_name_is_active),
          entryPoint("xkb_keysym_to_utf32", api.xkb_keysym_to_utf32),
          entryPoint("xkb_compose_table_new_from_locale", api.xkb_compose_table_new_from_locale, false),
          entryPoint("xkb_compose_state_new", api.xkb_compose_state_new, false),
          entryPoint("xkb_compose_state_feed", api.xkb_compose_state_feed, false),
          entryPoint("xkb_compose_state_reset", api.xkb_compose_state_reset, false),
          entryPoint("xkb_compose_state_get_status", api.xkb_compose_state_get_status, false),
          entryPoint("xkb_compose_state_get_one_sym", api.xkb_compose_state_get_one_sym, false)};
}

// Without libwayland-cursor only themed cursors are lost.
std::vector<EntryPoint> cursorEntryPoints() {
  return {entryPoint("wl_cursor_theme_load", api.cursor_theme_load, false),
          entryPoint("wl_cursor_theme_get_cursor", api.cursor_theme_get_cursor, false),
          entryPoint("wl_cursor_image_get_buffer", api.cursor_image_get_buffer, false)};
}

}  // namespace

// An empty symbol means that the library itself could not be opened; otherwise it opened but lacks
// that name, as in "missing xkb_state_new".
std::string wlLoadMessage(const LibraryError& e) {
  return e.symbol.empty() ? e.library + " not found" : "missing " + e.symbol;
}

// Returns the stored string itself, so the loader and the reset function write through this
// reference.
std::string& waylandLoadError() {
  static std::string error;
  return error;
}

// Copies pointers out of api, so it has to run after the table is filled; earlier, the core slots
// would receive null. It only assigns, so running it again after api changes simply refreshes
// them.
void buildProtocolInterfaces() {
  tWmCreatePositioner[0] = nullptr;  // xdg_positioner is not described here
  tWmGetXdgSurface[0] = &xdgSurface;
  tWmGetXdgSurface[1] = api.surface;
  tSurfGetToplevel[0] = &xdgToplevel;
  // The slots are the new popup, its parent surface and the positioner. The first and last have no
  // description in this program and stay null.
  tSurfGetPopup[0] = nullptr;
  tSurfGetPopup[1] = &xdgSurface;
  tSurfGetPopup[2] = nullptr;
  tTopSetParent[0] = &xdgToplevel;
  tTopSeatArgs[0] = api.seat;
  tTopSetFullscreen[0] = api.output;
  tDecoGet[0] = &toplevelDecoration;
  tDecoGet[1] = &xdgToplevel;
  tActGetToken[0] = &activationToken;
  // Slot 0 belongs to the token string and stays null, as does the serial's slot in tTokSetSerial
  // below.
  tActActivate[1] = api.surface;
  tTokSetSerial[1] = api.seat;
  tTokSetSurface[0] = api.surface;
  tVpGet[0] = &viewport;
  tVpGet[1] = api.surface;
  tFsGet[0] = &fractionalScale;
  tFsGet[1] = api.surface;
  tCsGetPointer[0] = &cursorShapeDevice;
  tCsGetPointer[1] = api.pointer;
  tCsGetTablet[0] = &cursorShapeDevice;
  tCsGetTablet[1] = nullptr;  // zwp_tablet_tool_v2 is not described here
  tIiCreate[0] = &idleInhibitor;
  tIiCreate[1] = api.surface;
}

bool loadWaylandLibraries() {
  if (tried) return usable;
  // Set before the attempt so that a failure is remembered as well.
  tried = true;
  try {
    // Both libraries are required: a LibraryError from either ends the load with usable still
    // false.
    openSystemLibrary(SystemLibraryId::waylandClient, clientEntryPoints());
    openSystemLibrary(SystemLibraryId::xkbCommon, xkbEntryPoints());
  } catch (const LibraryError& e) {
    waylandLoadError() = wlLoadMessage(e);
    return false;
  }
  // The result is not checked, since a missing cursor library must not fail the load. Code that
  // uses the cursor fields has to test them for null.
  openOptionalLibrary(SystemLibraryId::waylandCursor, cursorEntryPoints(), libraryLoader());
  buildProtocolInterfaces();
  usable = true;
  return true;
}

// Clears the table and flags but leaves the type slots as they were; the next successful load or
// markWaylandLibrariesLoaded call fills them again.
void resetWaylandLibrariesForTests() {
  tried = false;
  usable = false;
  api = Api{};
  waylandLoadError().clear();
}

// The caller must have filled api beforehand, because the interface pointers are copied from it
// here.
void markWaylandLibrariesLoaded() {
  tried = true;
  usable = true;
  buildProtocolInterfaces();
}

// In wl_registry.bind the new object's type isn't fixed by the protocol, so the request carries
// interface name and version ahead of the new id: four arguments in all. The version is passed
// once more to the constructor, which records it on the proxy. Returns null when the registry or
// interface is missing.
Proxy* bindGlobal(Proxy* registry, uint32_t name, const Interface* interface, int32_t version, int32_t kind) {
  if (!registry || !interface) return nullptr;
  Argument args[4];
  args[0].u = name;
  args[1].s = interface->name;
  args[2].u = static_cast<uint32_t>(version);
  // Placeholder: the library fills in the new object's id.
  args[3].n = 0;
  Proxy* p = api.proxy_marshal_array_constructor_versioned(registry, op::registryBind, args, interface, static_cast<uint32_t>(version));
  // A kind of 0 means that the caller wants no events from this object.
  if (p && kind != 0) listen(p, kind);
  return p;
}

// The kind travels in the implementation pointer, which libwayland hands back unchanged to
// waylandDispatcher. It is a small number and not an address, so it must not be dereferenced:
// wkSeat arrives as the pointer value 7. Attach it before the proxy's events are dispatched, and
// once per proxy, as libwayland refuses a second dispatcher.
void listen(Proxy* proxy, int32_t kind) {
  if (!proxy) return;
  api.proxy_add_dispatcher(proxy, waylandDispatcher, reinterpret_cast<const void*>(static_cast<intptr_t>(kind)),
                           nullptr);
}

// The arguments must include argNew() where the signature has n; for get_xdg_surface, "no", that
// is argNew() followed by argObject(surface). The new proxy takes the version of the one it is
// created from. A null proxy gives null, so calls can be chained on optional globals.
Proxy* requestNew(Proxy* proxy, uint32_t opcode, const Interface* interface, std::vector<Argument> arguments) {
  if (!proxy) return nullptr;
  return api.proxy_marshal_array_constructor_versioned(proxy, opcode, arguments.data(), interface,
                                                       api.proxy_get_version(proxy));
}

// The number and order of arguments must follow the signature, as nothing here checks them. A
// request on a null proxy is dropped. The message is buffered and may not leave until the display
// is flushed.
void request(Proxy* proxy, uint32_t opcode, std::vector<Argument> arguments) {
  if (!proxy) return;
  api.proxy_marshal_array(proxy, opcode, arguments.data());
}

// For destructor requests without arguments. The message goes first because it needs the live
// proxy; afterwards the pointer is dangling and the caller must drop it. The default opcode 0
// doesn't suit every interface: op::tokenDestroy is 4 and op::shmPoolDestroy is 1.
void destroyRequest(Proxy* proxy, uint32_t opcode) {
  if (!proxy) return;
  api.proxy_marshal_array(proxy, opcode, nullptr);
  api.proxy_destroy(proxy);
}

// The low 8 bits are the fraction: 384 gives 1.5 and -64 gives -0.25. A double holds every such
// value exactly.
double fixedToFloat(int32_t value) { return value / 256.0; }

// An Argument doesn't record which member was set; the library reads the one named by the
// signature letter. Each builder therefore has to match its letter: this one i, the next u, then
// s, o, h and n.
Argument argInt(int32_t v) {
  Argument a{};
  a.i = v;
  return a;
}
Argument argUint(uint32_t v) {
  Argument a{};
  a.u = v;
  return a;
}
// Stores the pointer without copying, so the string must stay alive until the request call
// returns.
Argument argString(const char* s) {
  Argument a{};
  a.s = s;
  return a;
}
// Null is valid only where the signature has ? before the o, as in set_parent.
Argument argObject(Proxy* p) {
  Argument a{};
  a.o = p;
  return a;
}
// libwayland duplicates the descriptor while marshalling, so the caller still owns its own and has
// to close it.
Argument argFd(int fd) {
  Argument a{};
  a.h = fd;
  return a;
}
Argument argNew() {
  Argument a{};
  a.n = 0;
  return a;
}

// Returns what arrived before end of file, an error, the limit or the timeout, without telling
// these apart. The descriptor stays open for the caller to close.
std::string readAllFromFd(int fd, size_t maxBytes) {
  std::string out;
  std::string buffer(64 * 1024, '\0');
  int emptyPolls = 0;
  while (out.size() < maxBytes) {
    pollfd p{fd, POLLIN, 0};
    int r = poll(&p, 1, 100);
    if (r < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (r == 0) {
      // Twenty empty polls of 100 ms in a row make the 2 s limit. Any readiness resets the count,
      // so a slow but steady sender is not cut off, however long the whole transfer takes.
      if (++emptyPolls >= 20) break;
      continue;
    }
    emptyPolls = 0;
    // Keeps the result within maxBytes: with a limit of 100000, a full first read of 65536 leaves
    // room for 34464. The loop condition keeps room above zero, so a read of 0 bytes really means
    // end of file.
    size_t room = std::min(buffer.size(), maxBytes - out.size());
    ssize_t n = read(fd, buffer.data(), room);
    if (n == 0) break;
    if (n < 0) {
      // Neither is a real failure; the loop goes back to poll and waits there.
      if (errno == EINTR || errno == EAGAIN) continue;
      break;
    }
    out.append(buffer.data(), static_cast<size_t>(n));
  }
  return out;
}

// Tries to write first and waits only when the pipe is full. The time limit relies on a
// non-blocking descriptor, as write would otherwise wait inside the kernel. Empty input returns
// true at once; false can follow a partial write. The descriptor is not closed here.
bool writeAllToFd(int fd, std::string_view bytes) {
  using Clock = std::chrono::steady_clock;
  size_t at = 0;
  auto lastProgress = Clock::now();
  while (at < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + at, bytes.size() - at);
    if (n > 0) {
      at += static_cast<size_t>(n);
      // The limit runs from the last accepted bytes, not from the start, so a large transfer may
      // take longer than 2 s in total.
      lastProgress = Clock::now();
      continue;
    }
    if (n < 0 && errno != EINTR && errno != EAGAIN) return false;
    auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - lastProgress).count();
    if (waited >= 2000) return false;
    if (n < 0 && errno == EAGAIN) {
      pollfd p{fd, POLLOUT, 0};
      // Waits just for the rest of the allowance: after 300 ms without progress, at most 1700 ms.
      // The check above keeps the timeout positive; a negative one would wait forever. The result
      // can be ignored because the loop retries the write and measures the time again.
      poll(&p, 1, static_cast<int>(2000 - waited));
    }
  }
  return true;
}

}  // namespace mirsel
