// The Wayland client libraries opened at run time, our own declarations of their types, the
// extension protocols' interface descriptions, and the request helpers every Wayland file uses.
// Tests may fill the entry-point table with fakes or change the library names (the seam).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace mirsel {
namespace wl {

struct Proxy;    // wl_proxy
struct Display;  // wl_display
struct EglWindow;

struct Interface;
struct Message {
  const char* name;
  const char* signature;
  const Interface** types;
};
struct Interface {
  const char* name;
  int version;
  int methodCount;
  const Message* methods;
  int eventCount;
  const Message* events;
};
struct Array {
  size_t size;
  size_t alloc;
  void* data;
};
union Argument {
  int32_t i;
  uint32_t u;
  int32_t f;  // 24.8 fixed point
  const char* s;
  Proxy* o;
  uint32_t n;
  Array* a;
  int32_t h;
};
using DispatcherFunc = int (*)(const void* implementation, void* target, uint32_t opcode, const Message* message,
                               Argument* arguments);

// libwayland-client, libxkbcommon and libwayland-cursor entry points, in their resolving order.
struct Api {
  Display* (*display_connect)(const char*) = nullptr;
  void (*display_disconnect)(Display*) = nullptr;
  int (*display_get_fd)(Display*) = nullptr;
  int (*display_roundtrip)(Display*) = nullptr;
  int (*display_dispatch_pending)(Display*) = nullptr;
  int (*display_prepare_read)(Display*) = nullptr;
  int (*display_read_events)(Display*) = nullptr;
  void (*display_cancel_read)(Display*) = nullptr;
  int (*display_flush)(Display*) = nullptr;
  int (*display_get_error)(Display*) = nullptr;
  void (*proxy_marshal_array)(Proxy*, uint32_t, Argument*) = nullptr;
  Proxy* (*proxy_marshal_array_constructor_versioned)(Proxy*, uint32_t, Argument*, const Interface*,
                                                       uint32_t) = nullptr;
  int (*proxy_add_dispatcher)(Proxy*, DispatcherFunc, const void*, void*) = nullptr;
  void (*proxy_destroy)(Proxy*) = nullptr;
  uint32_t (*proxy_get_version)(Proxy*) = nullptr;
  // Core interface descriptions (library data).
  const Interface *registry = nullptr, *callback = nullptr, *compositor = nullptr, *subcompositor = nullptr,
                  *surface = nullptr, *subsurface = nullptr, *region = nullptr, *seat = nullptr, *pointer = nullptr,
                  *keyboard = nullptr, *touch = nullptr, *output = nullptr, *shm = nullptr, *shmPool = nullptr,
                  *buffer = nullptr, *dataDeviceManager = nullptr, *dataDevice = nullptr, *dataSource = nullptr,
                  *dataOffer = nullptr;
  // libxkbcommon: required, then the optional compose functions.
  void* (*xkb_context_new)(int) = nullptr;
  void* (*xkb_keymap_new_from_string)(void*, const char*, int, int) = nullptr;
  void (*xkb_keymap_unref)(void*) = nullptr;
  int (*xkb_keymap_key_repeats)(void*, uint32_t) = nullptr;
  int (*xkb_keymap_key_get_syms_by_level)(void*, uint32_t, uint32_t, uint32_t, const uint32_t**) = nullptr;
  void* (*xkb_state_new)(void*) = nullptr;
  void (*xkb_state_unref)(void*) = nullptr;
  int (*xkb_state_update_mask)(void*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) = nullptr;
  uint32_t (*xkb_state_key_get_one_sym)(void*, uint32_t) = nullptr;
  uint32_t (*xkb_state_key_get_utf32)(void*, uint32_t) = nullptr;
  int (*xkb_state_mod_name_is_active)(void*, const char*, int) = nullptr;
  uint32_t (*xkb_keysym_to_utf32)(uint32_t) = nullptr;
  void* (*xkb_compose_table_new_from_locale)(void*, const char*, int) = nullptr;
  void* (*xkb_compose_state_new)(void*, int) = nullptr;
  int (*xkb_compose_state_feed)(void*, uint32_t) = nullptr;
  void (*xkb_compose_state_reset)(void*) = nullptr;
  int (*xkb_compose_state_get_status)(void*) = nullptr;
  uint32_t (*xkb_compose_state_get_one_sym)(void*) = nullptr;
  // libwayland-cursor (all optional).
  void* (*cursor_theme_load)(const char*, int, Proxy*) = nullptr;
  void* (*cursor_theme_get_cursor)(void*, const char*) = nullptr;
  Proxy* (*cursor_image_get_buffer)(void*) = nullptr;
};

// libwayland-cursor's public records, as the library lays them out.
struct CursorImage {
  uint32_t width, height, hotspotX, hotspotY, delay;
};
struct Cursor {
  unsigned int imageCount;
  CursorImage** images;
  char* name;
};

extern Api api;

// The file names the loader opens; tests change them to reach the "not found" paths.
struct LibraryNames {
  std::string client = "libwayland-client.so.0";
  std::string xkb = "libxkbcommon.so.0";
  std::string cursor = "libwayland-cursor.so.0";
  std::string egl = "libEGL.so.1";
  std::string waylandEgl = "libwayland-egl.so.1";
};
extern LibraryNames libraryNames;

// The extension interfaces we describe ourselves.
extern Interface xdgWmBase, xdgSurface, xdgToplevel, decorationManager, toplevelDecoration, activation,
    activationToken, viewporter, viewport, fractionalScaleManager, fractionalScale, cursorShapeManager,
    cursorShapeDevice, idleInhibitManager, idleInhibitor;
// All fifteen, in the order above.
std::vector<const Interface*> protocolInterfaces();

}  // namespace wl

// Proxy kinds the dispatcher tells apart (the implementation value of each listening proxy).
enum WlProxyKind : int32_t {
  wkRegistry = 1,
  wkCallback = 2,
  wkWmBase = 3,
  wkXdgSurface = 4,
  wkToplevel = 5,
  wkSurface = 6,
  wkSeat = 7,
  wkPointer = 8,
  wkKeyboard = 9,
  wkTouch = 10,
  wkOutput = 11,
  wkDecoration = 12,
  wkActivationToken = 13,
  wkFractionalScale = 14,
  wkDataDevice = 15,
  wkDataOffer = 16,
  wkDataSource = 17,
  wkBuffer = 18,
};

// Opens and resolves the libraries once per process; false with the reason in waylandLoadError().
bool loadWaylandLibraries();
// Fills the extension interfaces' argument types with the library's core descriptions.
void buildProtocolInterfaces();
std::string& waylandLoadError();
// Tests: forget a load so the next call tries again (with the names and table as they are then).
void resetWaylandLibrariesForTests();
// Tests that fill the table by hand mark the libraries as loaded.
void markWaylandLibrariesLoaded();

wl::Proxy* bindGlobal(wl::Proxy* registry, uint32_t name, const wl::Interface* interface, int32_t version,
                      int32_t kind);
void listen(wl::Proxy* proxy, int32_t kind);
wl::Proxy* requestNew(wl::Proxy* proxy, uint32_t opcode, const wl::Interface* interface,
                      std::vector<wl::Argument> arguments);
void request(wl::Proxy* proxy, uint32_t opcode, std::vector<wl::Argument> arguments = {});
void destroyRequest(wl::Proxy* proxy, uint32_t opcode = 0);
double fixedToFloat(int32_t value);

// Argument builders.
wl::Argument argInt(int32_t v);
wl::Argument argUint(uint32_t v);
wl::Argument argString(const char* s);
wl::Argument argObject(wl::Proxy* p);
wl::Argument argFd(int fd);
wl::Argument argNew();

// Pipe transfers: reading stops after 2 s without data or at maxBytes; writing gives up after 2 s
// without progress (a reader that stopped reading must not freeze the program).
std::string readAllFromFd(int fd, size_t maxBytes = size_t(256) << 20);
bool writeAllToFd(int fd, std::string_view bytes);
std::string receiveOffer(wl::Proxy* offer, const std::string& mimeType);

// The one dispatcher every listening proxy is registered with.
int waylandDispatcher(const void* implementation, void* target, uint32_t opcode, const wl::Message* message,
                      wl::Argument* arguments);

}  // namespace mirsel
