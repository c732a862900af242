/*
 * Opens, drives and closes the X11 windows, drawing through OpenGL or Vulkan as gpuBackend says. A
 * window from createX11Window owns its display connection; a child borrows its parent's display,
 * visual, colormap, input method, atoms and GL context, and holds a reference to the parent.
 * Creation picks the visual before the window, sets properties before mapping, then prepares
 * drawing and input, and registers the window last so that event routing can find it. Teardown
 * runs the other way, and whatever uses the display must be released before the connection closes.
 */
#include "platform/x11window.h"

#include <poll.h>

#include <algorithm>
#include <charconv>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "base/errors.h"
#include "gpu/gl_driver.h"
#include "gpu/gpu.h"
#include "gpu/vk_surface.h"
#include "platform/x11_internal.h"
#include "platform/x11backend_internal.h"
#include "platform/x11lib.h"

namespace mirsel {

using namespace x11;

namespace {

// Raw pointers that own nothing. Creation adds a window as its last step and destroy removes it,
// so event routing does not meet a half-made window.
std::vector<X11Window*> openWindows;

// GL entry points are loaded once per process; the list of missing names is kept so that each
// later OpenGL main window is checked against it too.
bool glLoaded = false;
std::vector<std::string> missingGl;

int protocolErrors = 0;
bool permanentHandlerInstalled = false;

// Xlib's own handler ends the process on any protocol error, such as a BadWindow from a clipboard
// requestor that has gone away; ours counts the error and carries on.
int recordProtocolError(Display*, XErrorEvent*) {
  ++protocolErrors;
  return 0;
}

int ignoreAllErrors(Display*, XErrorEvent*) { return 0; }

// Xlib has one error handler for the whole process, so one installation covers later displays as
// well.
void installPermanentErrorHandler() {
  if (permanentHandlerInstalled) return;
  api.XSetErrorHandler(recordProtocolError);
  permanentHandlerInstalled = true;
}

// Name and value pairs ended by 0. The sizes are minimums, and GLX sorts the matches, so
// createX11Window takes the first one.
const int kFbAttributes[] = {GLX_X_RENDERABLE, kTrue, GLX_DRAWABLE_TYPE, GLX_WINDOW_BIT,
                             GLX_RENDER_TYPE,  GLX_RGBA_BIT, GLX_RED_SIZE, 8, GLX_GREEN_SIZE, 8,
                             GLX_BLUE_SIZE,    8, GLX_ALPHA_SIZE, 8, GLX_DEPTH_SIZE, 24,
                             GLX_STENCIL_SIZE, 8, GLX_DOUBLEBUFFER, kTrue, 0};

template <typename Fn>
Fn glxFunction(const char* name) {
  void* p = glxProcAddress(name, nullptr);
  Fn fn = nullptr;
  std::memcpy(&fn, &p, sizeof fn);
  return fn;
}

WindowId makeXWindow(Display* d, int screen, Visual* visual, int depth, Colormap colormap, int32_t w, int32_t h) {
  XSetWindowAttributes attrs{};
  attrs.background_pixel = 0;
  // A window whose depth differs from the root's needs its own border pixel and colormap; the
  // inherited defaults would make the server refuse it with BadMatch. A field of attrs counts only
  // if its bit is in the mask below.
  attrs.border_pixel = 0;
  attrs.colormap = colormap;
  attrs.event_mask = kWindowEventMask;
  return api.XCreateWindow(d, api.XRootWindow(d, screen), 0, 0, static_cast<unsigned>(w), static_cast<unsigned>(h),
                           0, depth, kInputOutput, visual,
                           kCWBackPixel | kCWBorderPixel | kCWEventMask | kCWColormap, &attrs);
}

// Title and WM_CLASS: instance "mirsel", class "Mirsel", each with its NUL byte.
void nameWindow(Display* d, WindowId w, const std::string& title) {
  api.XStoreName(d, w, title.c_str());
  static const char wmClass[] = "mirsel\0Mirsel";
  // The length is 7 + 7 = 14 bytes; strlen would stop at the first NUL and lose the class name.
  api.XChangeProperty(d, w, api.XInternAtom(d, "WM_CLASS", kFalse), kXA_STRING, 8, kPropModeReplace,
                      reinterpret_cast<const unsigned char*>(wmClass), 14);
}

// Pixel size of a logical size: truncated toward zero, at least one pixel for the X server.
int32_t pixels(int32_t logical, double scale) {
  double p = static_cast<double>(logical) * scale;
  // Written as a negated test so that NaN also ends up as 1, along with zero and negative sizes.
  // Both limits come before the cast, since converting an out-of-range double to an integer is
  // undefined. 101 at scale 1.25 is 126.25 and gives 126.
  if (!(p >= 1)) return 1;
  if (p > 32767) return 32767;
  return static_cast<int32_t>(p);
}

bool xiProbed = false;

// Touch comes through XInput 2.2; without libXi or the extension the window simply gets none.
void selectTouchEvents(Display* d, WindowId w) {
  // The probe runs for the first window only; later windows reuse xiOpcode, which stays -1 when
  // touch is unavailable.
  if (!xiProbed) {
    xiProbed = true;
    bindXInput();
    int opcode = 0, firstEvent = 0, firstError = 0;
    if (optionalApi.XIQueryVersion && api.XQueryExtension(d, "XInputExtension", &opcode, &firstEvent, &firstError)) {
      // The call takes the version the client wants and overwrites it with what the server
      // supports, so the check below tests the server's answer.
      int major = 2, minor = 2;
      if (optionalApi.XIQueryVersion(d, &major, &minor) == 0 && (major > 2 || (major == 2 && minor >= 2)))
        xiOpcode = opcode;
    }
  }
  if (xiOpcode == -1) return;
  unsigned char bits[4] = {};
  // One bit per event number: number 18 sets bit 18 & 7 = 2 of byte 18 >> 3 = 2. Four bytes hold
  // numbers up to 31.
  for (int ev : {kXI_TouchBegin, kXI_TouchUpdate, kXI_TouchEnd}) bits[ev >> 3] |= static_cast<unsigned char>(1 << (ev & 7));
  XIEventMask mask{kXIAllMasterDevices, 4, bits};
  optionalApi.XISelectEvents(d, w, &mask, 1);
}

XIC makeInputContext(XIM im, WindowId w) {
  // Without an input method there is no context, and queueKeyText then falls back to XLookupString
  // and its Latin-1 text.
  if (!im) return nullptr;
  return api.XCreateIC(im, "inputStyle", kXIMPreeditNothing | kXIMStatusNothing, "clientWindow", w,
                       static_cast<void*>(nullptr));
}

void registerWindow(X11Window* w) { openWindows.push_back(w); }

void unregisterWindow(X11Window* w) {
  auto it = std::find(openWindows.begin(), openWindows.end(), w);
  if (it != openWindows.end()) openWindows.erase(it);
}

}  // namespace

// The steps of createX11Window that share the half-made window and its clean-up.
struct X11Window::Maker {
  std::shared_ptr<X11Window> w = std::shared_ptr<X11Window>(new X11Window());

  // Destroys the window, closes the display and raises GpuStartError with the message.
  [[noreturn]] void giveUp(const std::string& message) {
    if (w->window_) api.XDestroyWindow(w->display_, w->window_);
    api.XCloseDisplay(w->display_);
    // The cleared fields and destroyed_ make the destructor, which runs as the exception unwinds
    // Maker, return at once instead of closing the display a second time. Callers free the
    // framebuffer configs and any GL context before they come here.
    w->window_ = 0;
    w->display_ = nullptr;
    w->destroyed_ = true;
    throw GpuStartError(message);
  }
};

// Reads the scale from the X resource text: "Xft.dpi: 144" gives 144 / 96 = 1.5. Missing text, a
// missing entry or an unreadable number gives 1.0.
double xftDpiScale(const char* resources) {
  if (!resources) return 1.0;
  const char* at = std::strstr(resources, "Xft.dpi:");
  if (!at) return 1.0;
  const char* p = at + 8;
  while (*p == ' ' || *p == '\t') ++p;
  const char* start = p;
  while ((*p >= '0' && *p <= '9') || *p == '.') ++p;
  if (p == start) return 1.0;
  double value = 0;
  // from_chars ignores the locale. It must use up the whole run of digits and dots: "96.5.1" stops
  // after 96.5, so end differs from p and the scale is 1.0.
  auto [end, ec] = std::from_chars(start, p, value, std::chars_format::fixed);
  if (ec != std::errc() || end != p) return 1.0;
  // 48 gives 0.5, but 30 or less counts as unusable and gives 1.0.
  return value > 30 ? value / 96 : 1.0;
}

double xftDpiScale(Display* display) { return xftDpiScale(api.XResourceManagerString(display)); }

void setMesaOverrides() {
  // A version set by the user leaves both variables alone. createX11Window calls this before
  // opening the display, so Mesa finds the values when it starts up.
  if (std::getenv("MESA_GL_VERSION_OVERRIDE")) return;
  ::setenv("MESA_GL_VERSION_OVERRIDE", "3.3", 1);
  if (!std::getenv("MESA_GLSL_VERSION_OVERRIDE")) ::setenv("MESA_GLSL_VERSION_OVERRIDE", "330", 1);
}

// The count only grows, so errors in a stretch of work show as the difference of two readings.
// Errors arrive asynchronously, and those raised while a GL context is being created are not
// counted.
int x11ProtocolErrorCount() { return protocolErrors; }

// This is the live list: creating or destroying a window changes it, so a loop that may do either
// needs a copy.
const std::vector<X11Window*>& x11Windows() { return openWindows; }

std::shared_ptr<X11Window> createX11Window(const std::string& title, int32_t width, int32_t height, bool maximized) {
  bindX11Libraries();
  // Only the character type follows the user's locale (for the input method): a numeric locale
  // would turn "12.5" into 12 wherever the C library reads or writes numbers.
  std::setlocale(LC_CTYPE, "");
  // Takes the input method choice from the environment; it has to follow setlocale and come before
  // XOpenIM.
  api.XSetLocaleModifiers("");
  const bool vulkan = gpuBackend == GpuBackendKind::vulkan;
  if (!vulkan) setMesaOverrides();

  X11Window::Maker m;
  X11Window& w = *m.w;
  Display* d = api.XOpenDisplay(nullptr);
  // display_ is still null here, so the half-made window's destructor has nothing to close.
  if (!d) throw OSError("Cannot open X display");
  installPermanentErrorHandler();
  w.display_ = d;
  w.screen_ = api.XDefaultScreen(d);
  w.scale_ = xftDpiScale(d);
  WindowId root = api.XRootWindow(d, w.screen_);

  GLXFBConfig* configs = nullptr;
  if (vulkan) {
    w.visual_ = api.XDefaultVisual(d, w.screen_);
    w.depth_ = api.XDefaultDepth(d, w.screen_);
  } else {
    int count = 0;
    configs = api.glXChooseFBConfig(d, w.screen_, kFbAttributes, &count);
    if (!configs || count <= 0) {
      if (configs) api.XFree(configs);
      api.XCloseDisplay(d);
      w.display_ = nullptr;
      w.destroyed_ = true;
      throw GpuStartError("The X server offers no OpenGL drawing (no GLX framebuffer config).");
    }
    // The window must use the visual of the config the context is made from, or glXMakeCurrent
    // fails with a mismatch.
    XVisualInfo* vi = api.glXGetVisualFromFBConfig(d, configs[0]);
    if (!vi) {
      api.XFree(configs);
      api.XCloseDisplay(d);
      w.display_ = nullptr;
      w.destroyed_ = true;
      throw GpuStartError("The X server offers no OpenGL drawing (no GLX framebuffer config).");
    }
    w.visual_ = vi->visual;
    w.depth_ = vi->depth;
    // This frees only the description; the visual itself belongs to the display and stays valid
    // until that closes.
    api.XFree(vi);
  }

  w.colormap_ = api.XCreateColormap(d, root, w.visual_, kAllocNone);
  w.pixelWidth = pixels(width, w.scale_);
  w.pixelHeight = pixels(height, w.scale_);
  w.window_ = makeXWindow(d, w.screen_, w.visual_, w.depth_, w.colormap_, w.pixelWidth, w.pixelHeight);
  // Xlib picks the id itself without waiting for the server, so a refusal by the server does not
  // show here but arrives later as a protocol error.
  if (!w.window_) {
    if (configs) api.XFree(configs);
    m.giveUp("Cannot create a window");
  }
  nameWindow(d, w.window_, title);

  w.atomWmDeleteWindow_ = api.XInternAtom(d, "WM_DELETE_WINDOW", kFalse);
  // With this protocol set, the window manager's close button sends a message, which
  // translateX11Event turns into a close event, instead of cutting the connection.
  api.XSetWMProtocols(d, w.window_, &w.atomWmDeleteWindow_, 1);
  w.atomClipboard_ = api.XInternAtom(d, "CLIPBOARD", kFalse);
  w.atomUtf8String_ = api.XInternAtom(d, "UTF8_STRING", kFalse);
  w.atomTargets_ = api.XInternAtom(d, "TARGETS", kFalse);
  w.atomSelection_ = api.XInternAtom(d, "MIRSEL_SEL", kFalse);
  w.atomIncr_ = api.XInternAtom(d, "INCR", kFalse);

  if (maximized) {
    // Format-32 property data is an array of C long, as Xlib reads it on 64-bit machines.
    long states[2] = {static_cast<long>(api.XInternAtom(d, "_NET_WM_STATE_MAXIMIZED_VERT", kFalse)),
                      static_cast<long>(api.XInternAtom(d, "_NET_WM_STATE_MAXIMIZED_HORZ", kFalse))};
    // Window managers read the initial state when the window is mapped, so this has to come before
    // XMapWindow.
    api.XChangeProperty(d, w.window_, api.XInternAtom(d, "_NET_WM_STATE", kFalse), kXA_ATOM, 32, kPropModeReplace,
                        reinterpret_cast<const unsigned char*>(states), 2);
  }
  api.XMapWindow(d, w.window_);

  if (vulkan) {
    try {
      w.vkSurface = newXlibSurface(d, w.window_, w.pixelWidth, w.pixelHeight, true);
    } catch (const std::exception& e) {
      m.giveUp(e.what());
    }
  } else {
    // Delivers errors from earlier requests to the counting handler before it is replaced for the
    // context attempts.
    api.XSync(d, kFalse);
    XErrorHandler previous = api.XSetErrorHandler(ignoreAllErrors);
    GLXContext ctx = nullptr;
    if (auto createAttribs = glxFunction<GlxCreateContextAttribsARB>("glXCreateContextAttribsARB")) {
      const int attribs[] = {GLX_CONTEXT_MAJOR_VERSION_ARB, 3, GLX_CONTEXT_MINOR_VERSION_ARB, 3,
                             GLX_CONTEXT_PROFILE_MASK_ARB, GLX_CONTEXT_CORE_PROFILE_BIT_ARB, 0};
      ctx = createAttribs(d, configs[0], nullptr, kTrue, attribs);
      // A server that refuses a 3.3 core context answers with an X error. Waiting here makes it
      // arrive while the ignoring handler is installed.
      api.XSync(d, kFalse);
    }
    if (!ctx) {
      // The older call serves drivers that give no 3.3 core context; checkGlDriver below then
      // decides whether the result will do.
      ctx = api.glXCreateNewContext(d, configs[0], GLX_RGBA_TYPE, nullptr, kTrue);
      api.XSync(d, kFalse);
    }
    api.XSetErrorHandler(previous);
    api.XFree(configs);
    if (!ctx) m.giveUp("The graphics driver would not start OpenGL for Mirsel's window (no OpenGL context).");
    api.glXMakeCurrent(d, w.window_, ctx);
    if (!glLoaded) {
      glLoaded = true;
      // GLX entry points do not depend on the current context, so one load serves later windows
      // too.
      missingGl = loadGl([](const char* name) { return glxProcAddress(name, nullptr); });
    }
    std::string refusal = checkGlDriver(missingGl);
    if (!refusal.empty()) {
      // glxContext_ is not set yet, so the context has to be unbound and destroyed here, while the
      // display is still open.
      api.glXMakeCurrent(d, 0, nullptr);
      api.glXDestroyContext(d, ctx);
      m.giveUp(refusal);
    }
    w.glxContext_ = ctx;
    if (auto swapInterval = glxFunction<GlxSwapIntervalEXT>("glXSwapIntervalEXT")) {
      const char* unpaced = std::getenv("MIRSEL_UNPACED");
      // An interval of 1 makes swaps wait for the display's refresh. Only the exact value "1"
      // turns that off; "yes" or an empty value keeps it.
      swapInterval(d, w.window_, unpaced && std::strcmp(unpaced, "1") == 0 ? 0 : 1);
    }
  }

  w.inputMethod_ = api.XOpenIM(d, nullptr, nullptr, nullptr);
  w.inputContext_ = makeInputContext(w.inputMethod_, w.window_);
  if (w.inputContext_) api.XSetICFocus(w.inputContext_);
  selectTouchEvents(d, w.window_);
  api.XFlush(d);
  registerWindow(&w);
  return m.w;
}

std::shared_ptr<X11Window> createX11ChildWindow(const std::shared_ptr<X11Window>& parent, const std::string& title,
                                                int32_t width, int32_t height) {
  if (!parent || parent->destroyed_) throw OSError("Cannot create a window");
  auto c = std::shared_ptr<X11Window>(new X11Window());
  // The reference keeps the parent object alive as long as the child, but the parent can still be
  // closed by an explicit destroy, so later code tests its destroyed_ as well.
  c->parent_ = parent;
  c->display_ = parent->display_;
  c->screen_ = parent->screen_;
  c->scale_ = parent->scale_;
  c->visual_ = parent->visual_;
  c->depth_ = parent->depth_;
  c->colormap_ = parent->colormap_;
  c->inputMethod_ = parent->inputMethod_;
  c->atomWmDeleteWindow_ = parent->atomWmDeleteWindow_;
  c->atomClipboard_ = parent->atomClipboard_;
  c->atomUtf8String_ = parent->atomUtf8String_;
  c->atomTargets_ = parent->atomTargets_;
  c->atomSelection_ = parent->atomSelection_;
  c->atomIncr_ = parent->atomIncr_;
  c->isChild_ = true;
  Display* d = c->display_;
  c->pixelWidth = pixels(width, c->scale_);
  c->pixelHeight = pixels(height, c->scale_);
  c->window_ = makeXWindow(d, c->screen_, c->visual_, c->depth_, c->colormap_, c->pixelWidth, c->pixelHeight);
  if (!c->window_) {
    // Stops the destructor from destroying a window that was never made; the display stays open
    // for the parent.
    c->destroyed_ = true;
    throw OSError("Cannot create a window");
  }
  // Borrowed, not owned. One context can draw into both windows because the child copied the
  // parent's visual and depth.
  c->glxContext_ = parent->glxContext_;
  nameWindow(d, c->window_, title);
  api.XSetWMProtocols(d, c->window_, &c->atomWmDeleteWindow_, 1);
  // Lets the window manager treat the child as a dialog of its parent, typically keeping it above.
  api.XSetTransientForHint(d, c->window_, parent->window_);
  api.XMapWindow(d, c->window_);
  if (parent->vkSurface) {
    try {
      c->vkSurface = newXlibSurface(d, c->window_, c->pixelWidth, c->pixelHeight, false);
    } catch (const std::exception& e) {
      // destroy will do nothing once destroyed_ is set, so the X window has to go here.
      api.XDestroyWindow(d, c->window_);
      c->window_ = 0;
      c->destroyed_ = true;
      throw GpuStartError(e.what());
    }
  }
  // Each window has its own input context on the shared input method; the child's gets focus when
  // FocusIn arrives.
  c->inputContext_ = makeInputContext(c->inputMethod_, c->window_);
  selectTouchEvents(d, c->window_);
  api.XFlush(d);
  registerWindow(c.get());
  return c;
}

X11Window::~X11Window() { destroy(); }

void X11Window::releaseSurface() {
  // The check lets this run twice: a closing parent releases its children's surfaces before they
  // are destroyed themselves.
  if (!vkSurface) return;
  gpuDestroyWindowSurface(vkSurface);
  vkSurface.reset();
}

std::vector<InputEvent> X11Window::events() {
  // The parent is asked because the child's copy of display_ is not cleared when the parent closes
  // the connection.
  if (isChild_ && (!parent_ || parent_->destroyed_)) {
    // The shared display closed with the main window: only what is already queued is left.
    std::vector<InputEvent> out;
    out.swap(queue);
    return out;
  }
  return x11Events(*this);
}

void X11Window::waitForEvents(int32_t timeoutMs) {
  Display* d = display();
  if (destroyed() || !d || (isChild_ && (!parent_ || parent_->destroyed_))) {
    PlatformWindow::waitForEvents(timeoutMs);
    return;
  }
  // XPending flushes the requests and reads what already arrived; only with nothing queued does the
  // connection's socket have to be waited on. A running gesture needs its timers ticked.
  if (!queue.empty() || api.XPending(d) > 0) return;
  // A wait of 500 ms becomes 10 ms while a touch or gesture is active; shorter waits stay as they
  // are.
  if (gestures.mode != gmIdle || !gestures.touches.empty()) timeoutMs = std::min(timeoutMs, 10);
  pollfd p{api.XConnectionNumber(d), POLLIN, 0};
  // poll would take a negative timeout as wait forever, so it becomes 0. The result is not needed:
  // events() looks at the queue again itself.
  poll(&p, 1, std::max(timeoutMs, 0));
}

void X11Window::swap() {
  if (destroyed_) return;
  if (vkSurface) {
    presentWindowSurface(*vkSurface);
    return;
  }
  api.glXSwapBuffers(display_, window_);
}

void X11Window::makeCurrent() {
  if (destroyed_) return;
  if (vkSurface) {
    useWindowSurface(*vkSurface);
    return;
  }
  // Parent and child share one context, so it has to be bound to the right window before drawing
  // there.
  api.glXMakeCurrent(display_, window_, glxContext_);
  // The interval belongs to the window, and the main window already waits for the refresh. If two
  // children waited as well, a round of swaps at 60 Hz could take three refreshes, about 50 ms.
  // The flag is set first, so a missing extension is not looked up on each call.
  if (isChild_ && !swapIntervalSet_) {
    swapIntervalSet_ = true;
    if (auto swapInterval = glxFunction<GlxSwapIntervalEXT>("glXSwapIntervalEXT")) swapInterval(display_, window_, 0);
  }
}

void X11Window::show() {
  if (destroyed_) return;
  api.XMapWindow(display_, window_);
}

void X11Window::setTitle(const std::string& title) {
  if (destroyed_) return;
  api.XStoreName(display_, window_, title.c_str());
}

std::shared_ptr<PlatformWindow> X11Window::newChild(const std::string& title, int32_t width, int32_t height) {
  // shared_from_this needs a window already held by a shared_ptr, as both creation functions
  // provide.
  return createX11ChildWindow(shared_from_this(), title, width, height);
}

void X11Window::destroy() {
  if (destroyed_) return;
  // Set first, so a second call, such as the destructor's after an explicit destroy, returns at
  // once.
  destroyed_ = true;
  if (!display_) return;  // never finished opening
  unregisterWindow(this);
  if (isChild_) {
    // The main window may have closed the shared display already.
    if (!parent_ || parent_->destroyed_) return;
    if (inputContext_) api.XDestroyIC(inputContext_);
    releaseSurface();
    // The context may be current on this window, so it is unbound, but it belongs to the parent
    // and is not destroyed.
    if (glxContext_) api.glXMakeCurrent(display_, 0, nullptr);
    api.XDestroyWindow(display_, window_);
    api.XFlush(display_);
    // This may drop the last reference to the parent, whose destructor then closes the display, so
    // it must follow the last use of display_.
    parent_.reset();
    return;
  }
  // The surfaces present through the display: those of the children still open go before it closes.
  for (X11Window* other : std::vector<X11Window*>(openWindows))
    if (other->isChild_ && other->parent_.get() == this) other->releaseSurface();
  releaseSurface();
  if (glxContext_) {
    // A context that is still current would only be marked for deletion, so it is unbound first.
    api.glXMakeCurrent(display_, 0, nullptr);
    api.glXDestroyContext(display_, glxContext_);
    glxContext_ = nullptr;
  }
  api.XDestroyWindow(display_, window_);
  // Closing the connection makes the server free what was created through it and is left, such as
  // the colormap and the windows of children still open.
  api.XCloseDisplay(display_);
  display_ = nullptr;
}

}  // namespace mirsel
