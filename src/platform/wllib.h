// The Wayland client libraries opened at run time, our own declarations of their types, the
// extension protocols' interface descriptions, and the request helpers every Wayland file uses.
// The libraries are opened through the system-library loader; tests may fill the entry-point
// table with fakes or change the library names there (the seam).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/syslib.h"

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

// The extension interfaces we describe ourselves.
extern Interface xdgWmBase, xdgSurface, xdgToplevel, decorationManager, toplevelDecoration, activation,
    activationToken, viewporter, viewport, fractionalScaleManager, fractionalScale, cursorShapeManager,
    cursorShapeDevice, idleInhibitManager, idleInhibitor;
// All fifteen, in the order above.
std::vector<const Interface*> protocolInterfaces();

// Request opcodes: each request's index in its interface's request list, as the protocol files
// number them (and as the descriptions in wllib.cpp list the extension ones).
namespace op {
// Core protocol (libwayland-client).
inline constexpr uint32_t displayGetRegistry = 1;
inline constexpr uint32_t registryBind = 0;
inline constexpr uint32_t compositorCreateSurface = 0;
inline constexpr uint32_t subcompositorGetSubsurface = 1;
inline constexpr uint32_t surfaceDestroy = 0, surfaceAttach = 1, surfaceDamage = 2, surfaceFrame = 3,
                          surfaceCommit = 6, surfaceSetBufferScale = 8;
inline constexpr uint32_t subsurfaceDestroy = 0, subsurfaceSetPosition = 1;
inline constexpr uint32_t seatGetPointer = 0, seatGetKeyboard = 1, seatGetTouch = 2;
inline constexpr uint32_t pointerSetCursor = 0, pointerRelease = 1;
inline constexpr uint32_t keyboardRelease = 0;
inline constexpr uint32_t touchRelease = 0;
inline constexpr uint32_t shmCreatePool = 0;
inline constexpr uint32_t shmPoolCreateBuffer = 0, shmPoolDestroy = 1;
inline constexpr uint32_t bufferDestroy = 0;
inline constexpr uint32_t dataDeviceManagerCreateDataSource = 0, dataDeviceManagerGetDataDevice = 1;
inline constexpr uint32_t dataDeviceSetSelection = 1;
inline constexpr uint32_t dataSourceOffer = 0, dataSourceDestroy = 1;
inline constexpr uint32_t dataOfferAccept = 0, dataOfferReceive = 1, dataOfferDestroy = 2, dataOfferFinish = 3,
                          dataOfferSetActions = 4;
// xdg-shell.
inline constexpr uint32_t wmBaseGetXdgSurface = 2, wmBasePong = 3;
inline constexpr uint32_t xdgSurfaceDestroy = 0, xdgSurfaceGetToplevel = 1, xdgSurfaceSetWindowGeometry = 3,
                          xdgSurfaceAckConfigure = 4;
inline constexpr uint32_t toplevelDestroy = 0, toplevelSetParent = 1, toplevelSetTitle = 2, toplevelSetAppId = 3,
                          toplevelShowWindowMenu = 4, toplevelMove = 5, toplevelResize = 6, toplevelSetMinSize = 8,
                          toplevelSetMaximized = 9, toplevelUnsetMaximized = 10, toplevelSetMinimized = 13;
// The other extensions described in wllib.cpp.
inline constexpr uint32_t decorationManagerGetToplevelDecoration = 1;
inline constexpr uint32_t decorationDestroy = 0, decorationSetMode = 1;
inline constexpr uint32_t activationGetActivationToken = 1, activationActivate = 2;
inline constexpr uint32_t tokenSetSerial = 0, tokenSetAppId = 1, tokenSetSurface = 2, tokenCommit = 3,
                          tokenDestroy = 4;
inline constexpr uint32_t viewporterGetViewport = 1;
inline constexpr uint32_t viewportDestroy = 0, viewportSetDestination = 2;
inline constexpr uint32_t fractionalScaleManagerGetFractionalScale = 1;
inline constexpr uint32_t fractionalScaleDestroy = 0;
inline constexpr uint32_t cursorShapeManagerGetPointer = 1;
inline constexpr uint32_t cursorShapeDeviceDestroy = 0, cursorShapeDeviceSetShape = 1;
inline constexpr uint32_t idleInhibitManagerCreateInhibitor = 1;
inline constexpr uint32_t idleInhibitorDestroy = 0;
}  // namespace op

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
// The load error's text: the library's name + " not found", or "missing " + the entry point.
std::string wlLoadMessage(const LibraryError& e);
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
