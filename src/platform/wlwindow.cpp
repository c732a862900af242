// Wayland windows: EGL set-up, window creation and teardown, the event dispatcher, the pump that
// reads the connection, and frame pacing by frame callbacks.
#include <sys/mman.h>
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/errors.h"
#include "gpu/gl_driver.h"
#include "gpu/gpu.h"
#include "gpu/vk_surface.h"
#include "platform/chooser.h"
#include "platform/x11window.h"
#include "platform/wayland_internal.h"

namespace mirsel {

using namespace wl;

using EglWindowResize = void (*)(EglWindow*, int, int, int, int);
// The slot stays null until initEgl fills it. applyWindowSize checks for that, since windows
// without EGL never need it.
EglWindowResize& eglWindowResizeSlot() {
  static EglWindowResize slot = nullptr;
  return slot;
}

namespace {

using EGLint = int32_t;
using EGLBoolean = unsigned int;

// Entry points resolved at run time by initEgl. They stay null on the Vulkan path and when no
// drawing surface is wanted, which is why teardown and drawing test a pointer before calling
// through it.
struct EglApi {
  EglWindow* (*windowCreate)(Proxy*, int, int) = nullptr;
  void (*windowDestroy)(EglWindow*) = nullptr;
  void* (*getDisplay)(void*) = nullptr;
  EGLBoolean (*initialize)(void*, EGLint*, EGLint*) = nullptr;
  EGLBoolean (*bindApi)(unsigned int) = nullptr;
  EGLBoolean (*chooseConfig)(void*, const EGLint*, void**, EGLint, EGLint*) = nullptr;
  EGLBoolean (*getConfigAttrib)(void*, void*, EGLint, EGLint*) = nullptr;
  void* (*createContext)(void*, void*, void*, const EGLint*) = nullptr;
  void* (*createWindowSurface)(void*, void*, void*, const EGLint*) = nullptr;
  EGLBoolean (*makeCurrent)(void*, void*, void*, void*) = nullptr;
  EGLBoolean (*swapBuffers)(void*, void*) = nullptr;
  EGLBoolean (*swapInterval)(void*, EGLint) = nullptr;
  EGLBoolean (*destroySurface)(void*, void*) = nullptr;
  EGLBoolean (*destroyContext)(void*, void*) = nullptr;
  EGLBoolean (*terminate)(void*) = nullptr;
  void* (*getProcAddress)(const char*) = nullptr;
};
EglApi egl;

constexpr EGLint kEglNone = 0x3038;

void queueEvent(WlWindow& w, InputEventKind kind) {
  InputEvent e;
  e.kind = kind;
  w.queue.push_back(e);
}

// Finds the window whose given member is this proxy. A null proxy must be turned away first,
// because it would match any window where that member is unset. The returned reference keeps the
// window alive while its event is handled.
template <typename Field>
WlWindowRef windowWhere(Field field, Proxy* proxy) {
  if (!proxy) return nullptr;
  for (auto& w : wlState().windows)
    if ((*w).*field == proxy) return w;
  return nullptr;
}

// Ends a configure sequence: the toplevel event has only stored size and states, and they take
// effect here. The acknowledgement goes out before the commit that shows the new state, as
// xdg-shell requires.
void onSurfaceConfigure(WlWindow& w, uint32_t serial) {
  request(w.xdgSurface, op::xdgSurfaceAckConfigure, {argUint(serial)});
  const bool oldSuspended = w.suspended;
  // Each configure lists the full set of states, so a state that is missing from the list has
  // ended.
  w.maximized = w.fullscreen = w.tiled = w.activated = w.suspended = false;
  for (uint32_t state : w.pendingStates) {
    if (state == 1) w.maximized = true;
    else if (state == 2) w.fullscreen = true;
    else if (state == 4) w.activated = true;
    else if (state >= 5 && state <= 8) w.tiled = true;
    else if (state == 9) w.suspended = true;
  }
  const bool first = !w.hasConfigure;
  w.hasConfigure = true;
  // A size of zero leaves the choice to the client, so the current size stays.
  if (w.pendingWidth > 0 && w.pendingHeight > 0) {
    w.width_ = w.pendingWidth;
    // The compositor's size includes a title bar that we draw ourselves: 634 leaves 600 for the
    // content. applyWindowSize adds the bar back in the window geometry.
    w.height_ = w.clientDecorations && !w.fullscreen ? std::max(1, w.pendingHeight - 34) : std::max(1, w.pendingHeight);
  }
  // The first configure arrives while newWlWindow is waiting for it. No drawing surface exists
  // yet, and newWlWindow applies the size itself.
  if (first) return;
  applyWindowSize(w);
  // A suspended window reports a size of 0 by 0, and its real size again when it resumes. This is
  // queued after any resize from applyWindowSize, so the last event read is the one that holds.
  if (w.suspended != oldSuspended) {
    InputEvent e;
    e.kind = InputEventKind::resize;
    e.width = w.suspended ? 0 : w.pixelWidth;
    e.height = w.suspended ? 0 : w.pixelHeight;
    w.queue.push_back(e);
  }
}

// Handles the content surface only, which is part -1. Entering or leaving an output or getting a
// new preferred scale can each change the result of windowScale, so each ends in rescaleWindows.
void onSurfaceEvent(Proxy* surface, uint32_t opcode, Argument* args) {
  auto [w, part] = windowForSurface(surface);
  if (!w || part != -1) return;
  if (opcode == 0) {
    if (std::find(w->outputs.begin(), w->outputs.end(), args[0].o) == w->outputs.end()) w->outputs.push_back(args[0].o);
    rescaleWindows();
  } else if (opcode == 1) {
    auto it = std::find(w->outputs.begin(), w->outputs.end(), args[0].o);
    if (it != w->outputs.end()) w->outputs.erase(it);
    rescaleWindows();
  } else if (opcode == 2) {
    w->preferredBufferScale = args[0].i;
    rescaleWindows();
  }
}

// Marks every window for closing but destroys none, because this can run deep inside a window's
// own call. With connectionLost set, pumpWayland returns at once and swap stops waiting.
void lostConnection() {
  WaylandState& s = wlState();
  s.connectionLost = true;
  std::string line = "Mirsel: the connection to the Wayland compositor was lost (error " +
                     std::to_string(s.display ? api.display_get_error(s.display) : 0) + ")\n";
  std::fputs(line.c_str(), stderr);
  std::fflush(stderr);
  for (auto& w : s.windows) w->closeRequested_ = true;
}

// The first alpha-less config, else the first: the window is opaque.
void* chooseEglConfig(void* display, void** configs, EGLint count) {
  for (EGLint i = 0; i < count; ++i) {
    EGLint alpha = -1;
    if (egl.getConfigAttrib(display, configs[i], 0x3021, &alpha) && alpha == 0) return configs[i];
  }
  return configs[0];
}

}  // namespace

// Receives every event of the connection. kind is the wk value the proxy was given in listen, and
// it decides how opcode and args are read.
void onWaylandEvent(int32_t kind, Proxy* proxy, uint32_t opcode, Argument* args) {
  WaylandState& s = wlState();
  switch (kind) {
    case wkRegistry: onRegistryEvent(opcode, args); break;
    case wkOutput: onOutputEvent(proxy, opcode, args); break;
    case wkWmBase:
      // A client that leaves pings unanswered is taken to be hanging.
      if (opcode == 0) request(proxy, op::wmBasePong, {argUint(args[0].u)});
      break;
    case wkToplevel: {
      WlWindowRef w = windowWhere(&WlWindow::xdgToplevel, proxy);
      if (!w) break;
      if (opcode == 0) {
        // Only stored here: the xdg_surface configure that follows applies size and states
        // together.
        w->pendingWidth = args[0].i;
        w->pendingHeight = args[1].i;
        w->pendingStates.clear();
        if (Array* a = args[2].a; a && a->data) {
          const auto* v = static_cast<const uint32_t*>(a->data);
          // The array's size is in bytes and each state takes four, so 12 bytes are 3 states.
          w->pendingStates.assign(v, v + a->size / 4);
        }
      } else if (opcode == 1) {
        w->closeRequested_ = true;
        queueEvent(*w, InputEventKind::close);
      } else if (opcode == 2) {
        // The compositor's suggested upper limit. newWlWindow uses it when it has to choose the
        // first size.
        w->boundsWidth = args[0].i;
        w->boundsHeight = args[1].i;
      }
      break;
    }
    case wkXdgSurface: {
      WlWindowRef w = windowWhere(&WlWindow::xdgSurface, proxy);
      if (w && opcode == 0) onSurfaceConfigure(*w, args[0].u);
      break;
    }
    case wkDecoration: {
      WlWindowRef w = windowWhere(&WlWindow::decoration, proxy);
      if (!w || opcode != 0) break;
      const bool client = args[0].u == 1;
      if (client != w->clientDecorations) {
        w->clientDecorations = client;
        // Switching decorations changes the title bar's height and so the geometry. Before the
        // first configure it is enough to record the choice, as newWlWindow applies it later.
        if (w->hasConfigure) applyWindowSize(*w);
      }
      break;
    }
    case wkFractionalScale: {
      WlWindowRef w = windowWhere(&WlWindow::fractionalScale, proxy);
      if (!w || opcode != 0) break;
      // The cap keeps the unsigned value well inside int32_t, so the cast can't turn negative.
      w->fractionalScale120 = static_cast<int32_t>(std::min<uint32_t>(args[0].u, 1u << 20));
      rescaleWindows();
      break;
    }
    case wkSurface: onSurfaceEvent(proxy, opcode, args); break;
    case wkCallback:
      if (opcode == 0) {
        for (auto& w : s.windows)
          if (w->frameCallback == proxy) {
            // Clearing the pointer is what ends the wait in swap. The callback fires only once, so
            // its proxy is destroyed even when no window claims it.
            w->frameCallback = nullptr;
            ++w->framesShown;
          }
        api.proxy_destroy(proxy);
      }
      break;
    case wkBuffer:
      if (opcode == 0) releaseShmBuffer(proxy);
      break;
    case wkSeat: onSeatEvent(opcode, args); break;
    case wkPointer: onPointerEvent(opcode, args); break;
    case wkKeyboard: onKeyboardEvent(opcode, args); break;
    case wkTouch: onTouchEvent(opcode, args); break;
    case wkDataDevice: onDataDeviceEvent(opcode, args); break;
    case wkDataOffer: onDataOfferEvent(proxy, opcode, args); break;
    case wkDataSource: onDataSourceEvent(proxy, opcode, args); break;
    case wkActivationToken: onActivationTokenEvent(proxy, opcode, args); break;
    default: break;
  }
}

// The implementation pointer is not an address but the wk number itself, passed through the
// library as a pointer.
int waylandDispatcher(const void* implementation, void* target, uint32_t opcode, const Message*, Argument* args) {
  try {
    onWaylandEvent(static_cast<int32_t>(reinterpret_cast<intptr_t>(implementation)), static_cast<Proxy*>(target), opcode,
                   args);
  } catch (...) {
    // No exception may cross the library's C frames: the event is dropped.
  }
  return 0;
}

// Waits up to timeoutMs for data, reads it and dispatches it. Handlers run inside this call and
// may add to any window's queue, not just the caller's.
void pumpWayland(int32_t timeoutMs) {
  WaylandState& s = wlState();
  if (s.connectionLost || !s.display) return;
  // Preparing a read fails while events are still queued, so these are dispatched first. Otherwise
  // poll could sleep although there is work to do.
  while (api.display_prepare_read(s.display) != 0) {
    if (api.display_dispatch_pending(s.display) < 0) {
      lostConnection();
      return;
    }
  }
  // Requests must leave before the wait, or we might sleep for an answer to something the
  // compositor has never received.
  api.display_flush(s.display);
  pollfd p{api.display_get_fd(s.display), POLLIN, 0};
  int r = poll(&p, 1, timeoutMs);
  // A prepared read must end in either a read or a cancel. A timeout and a failed or interrupted
  // poll both cancel.
  if (r > 0) api.display_read_events(s.display);
  else api.display_cancel_read(s.display);
  if (api.display_dispatch_pending(s.display) >= 0 && api.display_get_error(s.display) == 0) return;
  lostConnection();
}

void* eglProcAddress(const char* name) { return egl.getProcAddress ? egl.getProcAddress(name) : nullptr; }

// Loads EGL and creates the one context that all windows share. Returns an empty string on success
// and otherwise a message for the user. While a context exists, further calls do nothing.
std::string initEgl() {
  WaylandState& s = wlState();
  if (s.eglContext) return "";
  setMesaOverrides();
  try {
    openSystemLibrary(SystemLibraryId::waylandEgl, {entryPoint("wl_egl_window_create", egl.windowCreate),
                                     entryPoint("wl_egl_window_resize", eglWindowResizeSlot()),
                                     entryPoint("wl_egl_window_destroy", egl.windowDestroy)});
    openSystemLibrary(SystemLibraryId::egl, {entryPoint("eglGetDisplay", egl.getDisplay),
                              entryPoint("eglInitialize", egl.initialize),
                              entryPoint("eglBindAPI", egl.bindApi),
                              entryPoint("eglChooseConfig", egl.chooseConfig),
                              entryPoint("eglGetConfigAttrib", egl.getConfigAttrib),
                              entryPoint("eglCreateContext", egl.createContext),
                              entryPoint("eglCreateWindowSurface", egl.createWindowSurface),
                              entryPoint("eglMakeCurrent", egl.makeCurrent),
                              entryPoint("eglSwapBuffers", egl.swapBuffers),
                              entryPoint("eglSwapInterval", egl.swapInterval),
                              entryPoint("eglDestroySurface", egl.destroySurface),
                              entryPoint("eglDestroyContext", egl.destroyContext),
                              entryPoint("eglTerminate", egl.terminate),
                              entryPoint("eglGetProcAddress", egl.getProcAddress)});
  } catch (const LibraryError& e) {
    return wlLoadMessage(e);
  }
  using GetPlatformDisplay = void* (*)(unsigned int, void*, const EGLint*);
  // The platform call names the window system outright, whereas eglGetDisplay has to guess it from
  // the pointer.
  if (auto platformDisplay = reinterpret_cast<GetPlatformDisplay>(egl.getProcAddress("eglGetPlatformDisplayEXT")))
    s.eglDisplay = platformDisplay(0x31D8, s.display, nullptr);
  else
    s.eglDisplay = egl.getDisplay(s.display);
  EGLint major = 0, minor = 0;
  if (!s.eglDisplay || !egl.initialize(s.eglDisplay, &major, &minor)) return "EGL cannot use the Wayland display";
  if (!egl.bindApi(0x30A2)) return "EGL has no desktop OpenGL";
  const EGLint attributes[] = {0x3033, 0x0004, 0x3040, 0x0008, 0x3024, 8, 0x3023, 8, 0x3022, 8,
                               0x3025, 24,     0x3026, 8,      kEglNone};
  void* configs[64] = {};
  EGLint count = 0;
  if (!egl.chooseConfig(s.eglDisplay, attributes, configs, 64, &count) || count <= 0) return "no suitable EGL config";
  // The array holds 64 configs, so the count is held to that before the search.
  s.eglConfig = chooseEglConfig(s.eglDisplay, configs, std::min<EGLint>(count, 64));
  const EGLint core[] = {0x3098, 3, 0x30FB, 3, 0x30FD, 1, kEglNone};
  const EGLint none[] = {kEglNone};
  s.eglContext = egl.createContext(s.eglDisplay, s.eglConfig, nullptr, core);
  // If the driver refuses the requested version and profile, its default context is tried.
  // checkGlDriver judges the result later.
  if (!s.eglContext) s.eglContext = egl.createContext(s.eglDisplay, s.eglConfig, nullptr, none);
  if (!s.eglContext) return "cannot create an OpenGL context";
  return "";
}

// Releases no proxies or EGL objects; those go in wlDestroy, which has to run while the connection
// still exists.
WlWindow::~WlWindow() = default;

// Creates the surface and its roles, waits for the first configure, settles size and scale, and
// only then makes the drawing surface. Main and child windows both come through here, and any
// failure after the window is listed undoes everything through wlDestroy.
WlWindowRef newWlWindow(const std::string& title, int32_t width, int32_t height, const WlWindowRef& parent,
                        bool maximized) {
  WaylandState& s = wlState();
  auto w = std::make_shared<WlWindow>();
  w->title = title;
  w->isChild = parent != nullptr;
  w->parent = parent;
  w->surface = requestNew(s.compositor, op::compositorCreateSurface, api.surface, {argNew()});
  listen(w->surface, wkSurface);
  if (s.viewporter) {
    w->viewport = requestNew(s.viewporter, op::viewporterGetViewport, &viewport, {argNew(), argObject(w->surface)});
    // Nested under the viewport because windowScale ignores a fractional scale when there is no
    // viewport to map the buffer to the logical size.
    if (s.fractionalScaleManager) {
      w->fractionalScale = requestNew(s.fractionalScaleManager, op::fractionalScaleManagerGetFractionalScale, &fractionalScale, {argNew(), argObject(w->surface)});
      listen(w->fractionalScale, wkFractionalScale);
    }
  }
  w->xdgSurface = requestNew(s.xdgWmBase, op::wmBaseGetXdgSurface, &xdgSurface, {argNew(), argObject(w->surface)});
  listen(w->xdgSurface, wkXdgSurface);
  w->xdgToplevel = requestNew(w->xdgSurface, op::xdgSurfaceGetToplevel, &xdgToplevel, {argNew()});
  listen(w->xdgToplevel, wkToplevel);
  // The window must be listed before the round trips below, since the dispatcher finds windows
  // through this list. wlDestroy also does nothing for a window that isn't in it.
  s.windows.push_back(w);
  try {
    request(w->xdgToplevel, op::toplevelSetTitle, {argString(w->title.c_str())});
    request(w->xdgToplevel, op::toplevelSetAppId, {argString("mirsel")});
    if (parent) request(w->xdgToplevel, op::toplevelSetParent, {argObject(parent->xdgToplevel)});
    request(w->xdgToplevel, op::toplevelSetMinSize, {argInt(360), argInt(240)});
    if (maximized) request(w->xdgToplevel, op::toplevelSetMaximized);
    // Our own title bar is built from subsurfaces, so it needs the subcompositor. With a
    // decoration manager the compositor is asked to draw the frame instead, and its answer may
    // switch this back on.
    w->clientDecorations = s.subcompositor != nullptr;
    if (s.decorationManager) {
      w->decoration = requestNew(s.decorationManager, op::decorationManagerGetToplevelDecoration, &toplevelDecoration, {argNew(), argObject(w->xdgToplevel)});
      listen(w->decoration, wkDecoration);
      request(w->decoration, op::decorationSetMode, {argUint(2)});
      w->clientDecorations = false;
    }
    // A commit without a buffer asks for the first configure. xdg-shell forbids attaching a buffer
    // before that configure is acknowledged.
    request(w->surface, op::surfaceCommit);
    // Bounded, so that a compositor that never configures the window ends in an error and not in a
    // hang.
    for (int i = 0; i < 50 && !w->hasConfigure; ++i)
      if (s.display) api.display_roundtrip(s.display);
    if (!w->hasConfigure) throw OSError("The Wayland compositor did not configure the window");
    w->scale_ = windowScale(*w);
    // The compositor left the size open, so the wanted size is used, cut down to the bounds. These
    // include our title bar: a bound of 800 leaves 766 for the content.
    if (w->width_ <= 0 || w->height_ <= 0) {
      int32_t wantW = width, wantH = height;
      if (w->boundsWidth > 0 && w->boundsWidth < wantW) wantW = w->boundsWidth;
      const int32_t usable = w->clientDecorations ? w->boundsHeight - 34 : w->boundsHeight;
      if (w->boundsHeight > 0 && usable < wantH) wantH = usable;
      w->width_ = std::max(1, wantW);
      w->height_ = std::max(1, wantH);
    }
    auto [pw, ph] = bufferSize(*w);
    if (gpuBackend == GpuBackendKind::vulkan) {
      try {
        w->vkSurface = newWaylandSurface(s.display, w->surface, pw, ph, false);
      } catch (const std::exception& e) {
        throw GpuStartError(e.what());
      }
    } else if (s.withoutDrawingSurface) {
      // Makes hasDrawingSurface true, so sizes are applied and committed as for a real surface.
      w->fakeSurface = true;
    } else {
      w->eglWindow = egl.windowCreate(w->surface, pw, ph);
      if (!w->eglWindow) throw OSError("Cannot create a Wayland EGL window");
      w->eglSurface = egl.createWindowSurface(s.eglDisplay, s.eglConfig, w->eglWindow, nullptr);
      if (!w->eglSurface) throw OSError("Cannot create an EGL surface");
    }
    // Set before applyWindowSize so that it sees no change in pixels and neither resizes the new
    // surface nor reports a resize.
    w->pixelWidth = pw;
    w->pixelHeight = ph;
    applyWindowSize(*w);
    // Events from the set-up only describe the starting state, which the caller can read from the
    // window.
    w->queue.clear();
  } catch (...) {
    wlDestroy(*w);
    throw;
  }
  return w;
}

// Takes the window out of the shared state first, then destroys its objects from the innermost
// outwards. For a main window this also closes its children and ends the connection. A second call
// finds the window unlisted and returns.
void wlDestroy(WlWindow& w) {
  WaylandState& s = wlState();
  auto it = std::find_if(s.windows.begin(), s.windows.end(), [&](const WlWindowRef& r) { return r.get() == &w; });
  if (it == s.windows.end()) return;
  WlWindowRef keep = *it;  // the list may hold the last reference
  s.windows.erase(it);
  if (s.pointerFocusWindow.get() == &w) s.pointerFocusWindow = nullptr;
  for (auto t = s.touchWindows.begin(); t != s.touchWindows.end();)
    t = t->second.get() == &w ? s.touchWindows.erase(t) : std::next(t);
  if (s.keyboardFocus.get() == &w) {
    s.keyboardFocus = nullptr;
    // Without this, a key held at the moment of closing would go on repeating with no window to
    // receive it.
    s.repeatKey = 0;
  }
  if (s.dndWindow.get() == &w) s.dndWindow = nullptr;
  // Child windows still open go first: they draw through the connection ended below.
  if (!w.isChild) {
    // Collected first, because each nested wlDestroy erases from s.windows and would upset a walk
    // over it.
    std::vector<WlWindowRef> children;
    for (auto& c : s.windows)
      if (c->parent.get() == &w) children.push_back(c);
    for (auto& c : children) wlDestroy(*c);
  }
  if (w.vkSurface) {
    gpuDestroyWindowSurface(w.vkSurface);
    w.vkSurface.reset();
  }
  // EGL puts off destroying a surface that is still current, so the context is released first.
  if (s.eglDisplay && egl.makeCurrent) egl.makeCurrent(s.eglDisplay, nullptr, nullptr, nullptr);
  if (w.eglSurface && egl.destroySurface) egl.destroySurface(s.eglDisplay, w.eglSurface);
  // The EGL window goes after the EGL surface built on it and before the Wayland surface it wraps.
  if (w.eglWindow && egl.windowDestroy) egl.windowDestroy(w.eglWindow);
  w.eglSurface = nullptr;
  w.eglWindow = nullptr;
  // A callback has no destroy request in the protocol, so only the local proxy is freed. Left
  // alive, it could still deliver an event.
  if (w.frameCallback) api.proxy_destroy(w.frameCallback);
  w.frameCallback = nullptr;
  for (auto& p : w.parts) {
    destroyRequest(p.subsurface, op::subsurfaceDestroy);
    destroyRequest(p.surface, op::surfaceDestroy);
    p = DecorationPart{};
  }
  // The order is fixed by the protocols: decoration before toplevel, toplevel before xdg_surface,
  // and the plain surface last. Breaking it is a protocol error, which would end the connection
  // for every window.
  destroyRequest(w.decoration, op::decorationDestroy);
  destroyRequest(w.xdgToplevel, op::toplevelDestroy);
  destroyRequest(w.xdgSurface, op::xdgSurfaceDestroy);
  destroyRequest(w.idleInhibitor, op::idleInhibitorDestroy);
  destroyRequest(w.fractionalScale, op::fractionalScaleDestroy);
  destroyRequest(w.viewport, op::viewportDestroy);
  destroyRequest(w.surface, op::surfaceDestroy);
  w.decoration = w.xdgToplevel = w.xdgSurface = w.idleInhibitor = w.fractionalScale = w.viewport = w.surface = nullptr;
  if (!w.isChild) {
    // EGL works through the Wayland connection, so its context and display end before the
    // disconnect.
    if (s.eglContext && egl.destroyContext) egl.destroyContext(s.eglDisplay, s.eglContext);
    if (s.eglDisplay && egl.terminate) egl.terminate(s.eglDisplay);
    s.eglContext = s.eglDisplay = nullptr;
    if (s.display) {
      releaseGlobalProxies();
      api.display_disconnect(s.display);
    }
    // Every proxy went with the connection; the next window connects again.
    auto font = s.titleFont;
    auto windows = s.windows;
    bool glLoaded = s.glLoaded;
    auto missing = s.missingGl;
    // The keyboard's context and compose state live for the process, the keymap until the next.
    void *xkbContext = s.xkbContext, *composeState = s.composeState, *xkbKeymap = s.xkbKeymap, *xkbState = s.xkbState;
    // Resets every field, connectionLost included, and then puts back what doesn't depend on the
    // connection. A new field that must survive the closing of the main window has to be saved and
    // restored here too.
    s = WaylandState{};
    s.xkbContext = xkbContext;
    s.composeState = composeState;
    s.xkbKeymap = xkbKeymap;
    s.xkbState = xkbState;
    s.titleFont = font;
    s.windows = windows;
    s.glLoaded = glLoaded;
    s.missingGl = missing;
  } else if (s.display) {
    api.display_flush(s.display);
  }
}

// Opens a main window: connect, set up EGL unless Vulkan or no drawing is wanted, create the
// window, then load and check OpenGL. Trouble with the graphics driver is thrown as GpuStartError,
// other failures as OSError.
std::shared_ptr<PlatformWindow> createWlWindow(const std::string& title, int32_t width, int32_t height,
                                               bool maximized) {
  WaylandState& s = wlState();
  if (!connectWayland()) throw OSError(waylandLoadError());
  const bool vulkan = gpuBackend == GpuBackendKind::vulkan;
  if (!s.withoutDrawingSurface && !vulkan) {
    std::string message = initEgl();
    if (!message.empty()) throw GpuStartError("OpenGL on Wayland: " + message);
  }
  WlWindowRef w;
  try {
    w = newWlWindow(title, width, height, nullptr, maximized);
  } catch (const GpuStartError&) {
    throw;
  } catch (const OSError& e) {
    // With Vulkan, any failure to make the window counts as a failed start of that backend.
    if (vulkan) throw GpuStartError(e.what());
    throw;
  }
  if (!s.withoutDrawingSurface && !vulkan) {
    // OpenGL calls need a current context, so this comes before the functions are loaded and the
    // driver is checked.
    egl.makeCurrent(s.eglDisplay, w->eglSurface, w->eglSurface, s.eglContext);
    // The functions are loaded once per process. The list of missing ones is kept, so that a
    // window opened later is checked against it as well.
    if (!s.glLoaded) {
      s.missingGl = loadGl([](const char* name) { return eglProcAddress(name); });
      s.glLoaded = true;
    }
    std::string message = checkGlDriver(s.missingGl);
    if (!message.empty()) {
      wlDestroy(*w);
      throw GpuStartError(message);
    }
    // With an interval of 1, eglSwapBuffers may block for as long as the window is hidden. swap
    // does its own pacing with a time limit instead.
    egl.swapInterval(s.eglDisplay, 0);
  }
  w->swapIntervalSet = true;
  if (s.display) api.display_flush(s.display);
  return w;
}

// ---- the PlatformWindow operations ----

void WlWindow::waitForEvents(int32_t timeoutMs) {
  WaylandState& s = wlState();
  if (!queue.empty()) return;
  // Held keys repeat and fingers on the glass move on their own timers, which events() ticks.
  if (s.repeatKey != 0 || gestures.mode != gmIdle || !gestures.touches.empty()) timeoutMs = std::min(timeoutMs, 10);
  // A negative timeout would make poll wait for ever, so it becomes 0.
  pumpWayland(std::max(timeoutMs, 0));
}

// Reads what has arrived without waiting, then lets the touch gestures and held keys add the
// events that are due by now. Swapping with an empty vector hands over the queue and clears it in
// one step.
std::vector<InputEvent> WlWindow::events() {
  pumpWayland(0);
  const double now = secondsSinceStart();
  gestures.scale = scale_;
  touchFrame(gestures, now);
  for (auto& e : tickGestures(gestures, now)) queue.push_back(e);
  runKeyRepeats();
  std::vector<InputEvent> out;
  out.swap(queue);
  return out;
}

// Paces a main window by waiting for the previous frame's callback before presenting the next.
// Child windows present without waiting, so several open windows don't add up their delays.
void WlWindow::swap() {
  WaylandState& s = wlState();
  if (!isChild && frameCallback) {
    // Compositors send no callbacks for hidden windows, so the wait ends after 50 ms.
    const double deadline = secondsSinceStart() + 0.05;
    while (frameCallback && !s.connectionLost) {
      const double remaining = deadline - secondsSinceStart();
      if (remaining <= 0) break;
      // At least 1 ms: a rest of 0.4 ms would otherwise be cut to 0 and the loop would spin.
      pumpWayland(std::max(1, static_cast<int32_t>(remaining * 1000)));
    }
    if (frameCallback && !s.connectionLost) ++frameWaitsGivenUp;
  }
  // A frame request belongs to the next commit, which the present below makes, so it has to come
  // first. After a wait that was given up, the old callback is still outstanding and no second one
  // is asked for.
  if (!isChild && !frameCallback) {
    frameCallback = requestNew(surface, op::surfaceFrame, api.callback, {argNew()});
    listen(frameCallback, wkCallback);
  }
  if (vkSurface) presentWindowSurface(*vkSurface);
  if (eglSurface && egl.swapBuffers) egl.swapBuffers(s.eglDisplay, eglSurface);
  // The present has committed the pending size and scale, so commitIfIdle may commit by itself
  // again.
  redrawPending = false;
  if (s.display) api.display_flush(s.display);
}

void WlWindow::makeCurrent() {
  WaylandState& s = wlState();
  if (vkSurface) useWindowSurface(*vkSurface);
  if (!eglSurface || !egl.makeCurrent) return;
  egl.makeCurrent(s.eglDisplay, eglSurface, eglSurface, s.eglContext);
  // The swap interval applies to the surface that is current, so each child window sets its own
  // the first time it is made current. createWlWindow has already done it for the main window.
  if (!swapIntervalSet) {
    swapIntervalSet = true;
    egl.swapInterval(s.eglDisplay, 0);
  }
}

void WlWindow::destroy() { wlDestroy(*this); }

// The kind is always remembered, but it is sent only while the pointer is over this window's
// content, not over its decorations.
void WlWindow::setCursor(CursorKind kind) {
  cursor = kind;
  WaylandState& s = wlState();
  if (s.pointerFocusWindow.get() == this && s.pointerPart == -1) setWlCursor(kind);
}

std::shared_ptr<PlatformWindow> WlWindow::newChild(const std::string& childTitle, int32_t w, int32_t h) {
  // Climbs to the main window, so a child opened from a child still hangs directly under it.
  // wlDestroy relies on this, as it looks only for direct children of the main window.
  WlWindowRef main = shared_from_this();
  while (main->parent) main = main->parent;
  WlWindowRef child = newWlWindow(childTitle, w, h, main, false);
  if (wlState().display) api.display_flush(wlState().display);
  return child;
}

void WlWindow::setTitle(const std::string& t) {
  title = t;
  request(xdgToplevel, op::toplevelSetTitle, {argString(title.c_str())});
  repaintTitleBar(*this);
}

// All windows share one font. It is kept in the shared state, so it also outlasts a reconnect.
void WlWindow::setTitleFont(std::shared_ptr<Font> font) {
  wlState().titleFont = std::move(font);
  for (auto& w : wlState().windows) repaintTitleBar(*w);
}

void WlWindow::setDarkTitle(bool dark) {
  if (dark == darkTitle) return;
  darkTitle = dark;
  repaintTitleBar(*this);
}

// Wayland lets no client raise itself directly. This asks for an activation token, and
// onActivationTokenEvent uses it when it arrives, so nothing has happened yet when this returns.
void WlWindow::raise() {
  WaylandState& s = wlState();
  if (!s.activation) return;
  Proxy* token = requestNew(s.activation, op::activationGetActivationToken, &activationToken, {argNew()});
  if (!token) return;
  listen(token, wkActivationToken);
  // Links the coming answer to this window and keeps the window object alive until then.
  s.activationTokens[token] = shared_from_this();
  // The last input serial and the focused surface show the compositor that the request follows
  // from user input; without them it may refuse.
  if (s.seat && s.lastSerial != 0) request(token, op::tokenSetSerial, {argUint(s.lastSerial), argObject(s.seat)});
  if (s.keyboardFocus) request(token, op::tokenSetSurface, {argObject(s.keyboardFocus->surface)});
  request(token, op::tokenSetAppId, {argString("mirsel")});
  request(token, op::tokenCommit);
  if (s.display) api.display_flush(s.display);
}

void onActivationTokenEvent(Proxy* token, uint32_t opcode, Argument* args) {
  WaylandState& s = wlState();
  if (opcode != 0) return;
  WlWindowRef w;
  if (auto it = s.activationTokens.find(token); it != s.activationTokens.end()) {
    w = it->second;
    s.activationTokens.erase(it);
  }
  // The window may have been destroyed while the token was on its way. The map kept the object
  // alive, but its surface is gone.
  const bool open = w && std::find(s.windows.begin(), s.windows.end(), w) != s.windows.end();
  if (open && args[0].s) request(s.activation, op::activationActivate, {argString(args[0].s), argObject(w->surface)});
  destroyRequest(token, op::tokenDestroy);
}

// Uses a token obtained elsewhere. True means that the request was sent, not that the compositor
// granted it.
bool WlWindow::activate(const std::string& token) {
  WaylandState& s = wlState();
  if (token.empty() || !s.activation) return false;
  request(s.activation, op::activationActivate, {argString(token.c_str()), argObject(surface)});
  if (s.display) api.display_flush(s.display);
  return true;
}

// The screen stays awake for as long as the inhibitor object exists. Turning it on twice keeps the
// first object, and turning it off without one does nothing.
void WlWindow::inhibitIdle(bool on) {
  WaylandState& s = wlState();
  if (on) {
    if (!s.idleInhibitManager || idleInhibitor) return;
    idleInhibitor = requestNew(s.idleInhibitManager, op::idleInhibitManagerCreateInhibitor, &wl::idleInhibitor, {argNew(), argObject(surface)});
  } else {
    if (!idleInhibitor) return;
    destroyRequest(idleInhibitor, op::idleInhibitorDestroy);
    idleInhibitor = nullptr;
  }
  if (s.display) api.display_flush(s.display);
}

// Reads the offered data through a pipe and blocks until the sender closes its end. With a null
// offer nobody else holds the write end, so the result is empty.
std::string receiveOffer(Proxy* offer, const std::string& mimeType) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  if (offer) request(offer, op::dataOfferReceive, {argString(mimeType.c_str()), argFd(fds[1])});
  // Our copy of the write end must be closed, or the read below would never reach the end of the
  // data.
  close(fds[1]);
  // The request has to be sent before the blocking read, or the sender would never learn that data
  // is wanted.
  if (wlState().display) api.display_flush(wlState().display);
  std::string bytes = readAllFromFd(fds[0]);
  close(fds[0]);
  return bytes;
}

}  // namespace mirsel
