// The X11 window with its OpenGL (GLX) context: the X11 side of PlatformWindow.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/backendwindow.h"
#include "platform/gesture.h"
#include "platform/window.h"

namespace mirsel {

namespace x11 {
struct Display;
struct Visual;
struct GLXContextRec;
struct XIMRec;
struct XICRec;
}  // namespace x11

class X11Window : public BackendWindow, public std::enable_shared_from_this<X11Window> {
 public:
  ~X11Window() override;

  void setTitleFont(std::shared_ptr<Font>) override {}
  void setIcon(int32_t width, int32_t height, const std::string& rgba, const std::string& png) override;
  void setDarkTitle(bool dark) override;
  std::vector<InputEvent> events() override;
  void raise() override;
  void swap() override;
  void makeCurrent() override;
  void destroy() override;
  void setCursor(CursorKind kind) override;
  void setClipboardText(const std::string& text) override;
  std::string clipboardText() override;
  std::shared_ptr<PlatformWindow> newChild(const std::string& title, int32_t width, int32_t height) override;
  bool activate(const std::string&) override { return false; }
  void show() override;
  void inhibitIdle(bool on) override;
  bool hasClipboardFiles() override;
  bool hasClipboardImage() override;
  bool hasClipboardSvg() override;
  void clearClipboard() override;
  std::vector<std::string> readClipboardFiles() override;
  std::string readClipboardImage() override;
  std::string readClipboardSvg() override;
  void setTitle(const std::string& title) override;
  void waitForEvents(int32_t timeoutMs) override;

  // The X window id (for tools such as xprop and xwd) and the connection.
  unsigned long windowId() const { return window_; }
  x11::Display* display() const { return display_; }
  int screen() const { return screen_; }
  bool isChild() const { return isChild_; }
  bool destroyed() const { return destroyed_; }

  // The backend's working state, shared by the X11 window, input, clipboard and desktop files.
  std::map<CursorKind, unsigned long> cursors_;  // font cursors made so far
  std::string clipboardText_;
  bool inhibitIdle_ = false;
  double lastScreensaverReset_ = 0;
  x11::XICRec* inputContext_ = nullptr;
  unsigned long atomWmDeleteWindow_ = 0, atomClipboard_ = 0, atomUtf8String_ = 0, atomTargets_ = 0,
                atomSelection_ = 0, atomIncr_ = 0;

 private:
  friend std::shared_ptr<X11Window> createX11Window(const std::string&, int32_t, int32_t, bool);
  friend std::shared_ptr<X11Window> createX11ChildWindow(const std::shared_ptr<X11Window>&, const std::string&,
                                                         int32_t, int32_t);
  struct Maker;
  void releaseSurface();

  x11::Display* display_ = nullptr;
  int screen_ = 0;
  unsigned long window_ = 0;
  x11::GLXContextRec* glxContext_ = nullptr;
  x11::Visual* visual_ = nullptr;
  int depth_ = 0;
  unsigned long colormap_ = 0;
  bool isChild_ = false;
  bool swapIntervalSet_ = false;
  x11::XIMRec* inputMethod_ = nullptr;
  std::shared_ptr<X11Window> parent_;  // a child window keeps its main window (and display) alive
  bool destroyed_ = false;
};

// The main window on the X display named by DISPLAY, width x scale by height x scale pixels, with
// an OpenGL 3.3 core context current. OSError "Cannot open X display"; GpuStartError when the
// drawing context cannot start.
std::shared_ptr<X11Window> createX11Window(const std::string& title, int32_t width, int32_t height, bool maximized);
// A further top-level window sharing the parent's display and context. OSError "Cannot create a window".
std::shared_ptr<X11Window> createX11ChildWindow(const std::shared_ptr<X11Window>& parent, const std::string& title,
                                                int32_t width, int32_t height);

// The user-interface scale from the "Xft.dpi" entry of an X resource text: dpi / 96 above 30 dpi,
// else 1.0 (also for no text, no entry or an unreadable number).
double xftDpiScale(const char* resources);
double xftDpiScale(x11::Display* display);

// MESA_GL_VERSION_OVERRIDE "3.3" and MESA_GLSL_VERSION_OVERRIDE "330" when the first is unset, so
// that Mesa offers the core profile we ask for. Changes the environment: call before threads start.
void setMesaOverrides();

// Protocol errors that the permanent X error handler recorded (and ignored) so far.
int x11ProtocolErrorCount();

// The open X11 windows in order of creation.
const std::vector<X11Window*>& x11Windows();


}  // namespace mirsel
