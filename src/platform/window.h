// The window front end: the rest of the program sees a window only through `Window` and these
// operations. Behind every Window stands one PlatformWindow (X11 or Wayland). Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/input.h"

namespace mirsel {

struct Font;  // the fonts module's face; only the Wayland title bars use it

using HitTest = std::function<bool(double x, double y)>;

// One backend window. The operations stand in the order that both backends keep.
class PlatformWindow {
 public:
  virtual ~PlatformWindow() = default;
  virtual int32_t width() = 0;
  virtual int32_t height() = 0;
  virtual double scale() = 0;
  virtual void setHitTest(HitTest test) = 0;
  virtual void setTitleFont(std::shared_ptr<Font> font) = 0;
  // rgba: width x height pixels, 4 bytes each, rows top down; png: the same picture as a file.
  virtual void setIcon(int32_t width, int32_t height, const std::string& rgba, const std::string& png) = 0;
  virtual void setDarkTitle(bool dark) = 0;
  // Every event queued since the last call, in order; the queue is emptied.
  virtual std::vector<InputEvent> events() = 0;
  virtual void raise() = 0;
  virtual bool closeRequested() = 0;
  virtual void clearCloseRequested() = 0;
  virtual void swap() = 0;
  virtual void modalChanged(bool noModal) = 0;
  virtual void makeCurrent() = 0;
  virtual void destroy() = 0;
  virtual void setCursor(CursorKind kind) = 0;
  virtual void setClipboardText(const std::string& text) = 0;
  virtual std::string clipboardText() = 0;
  virtual std::shared_ptr<PlatformWindow> newChild(const std::string& title, int32_t width, int32_t height) = 0;
  virtual bool activate(const std::string& token) = 0;
  virtual void show() = 0;
  virtual void inhibitIdle(bool on) = 0;
  virtual bool hasClipboardFiles() = 0;
  virtual bool hasClipboardImage() = 0;
  virtual bool hasClipboardSvg() = 0;
  virtual void clearClipboard() = 0;
  virtual std::vector<std::string> readClipboardFiles() = 0;
  virtual std::string readClipboardImage() = 0;
  virtual std::string readClipboardSvg() = 0;
  virtual void setTitle(const std::string& title) = 0;
  // Blocks until the window system has something for this window's connection or the time is up;
  // returns at once when events are already waiting. Backends without a connection to wait on
  // simply sleep.
  virtual void waitForEvents(int32_t timeoutMs);
};

struct Window {
  std::shared_ptr<PlatformWindow> platform;
  int32_t width = 0, height = 0;  // drawing surface in pixels
  double scale = 1.0;
  bool closeRequested = false;
  double pointerX = 0, pointerY = 0;
  bool focused = true;
  CursorKind cursor = CursorKind::arrow;
  std::string title;
  std::shared_ptr<Window> owner;       // the window a child window belongs to
  std::shared_ptr<Window> modalChild;  // input goes to it first (see pollEvents)
  int32_t textInputRequests = 0;
  int32_t keyboardInset = 0;
  std::string textInputText;
  int32_t textInputStart = 0, textInputEnd = 0;
};

using WindowRef = std::shared_ptr<Window>;

// A window of `width` x `height` logical pixels on the window system that openPlatformWindow
// chooses; the drawing surface is that size times the content scale. Backend errors propagate
// (GpuStartError when the drawing context cannot start, other OSErrors).
WindowRef newWindow(const std::string& title, int32_t width, int32_t height, bool maximized);
// Another top-level window of the parent's backend, owned by the parent.
WindowRef newChildWindow(const WindowRef& parent, const std::string& title, int32_t width, int32_t height);

// The events since the last poll, filtered while a modal child waits; updates the window from them.
std::vector<InputEvent> pollEvents(Window& window);
// Waits for input of the window's connection (extra windows share it) for at most the milliseconds.
void waitForEvents(Window& window, int32_t timeoutMs);
// Presents the frame; the first present of a window without owner runs firstPresentHook once.
void swapBuffers(Window& window);
void makeCurrent(Window& window);
void closeWindow(Window& window);
void raiseWindow(Window& window);
void showWindow(Window& window);
void activateWindow(Window& window, const std::string& token);
void setWindowTitle(Window& window, const std::string& title);
const std::string& windowTitle(const Window& window);
void setWindowIcon(Window& window, int32_t width, int32_t height, const std::string& rgba, const std::string& png);
void setCursor(Window& window, CursorKind kind);
void setDarkTitle(Window& window, bool dark);
void setHitTest(Window& window, HitTest test);
void setTitleFont(Window& window, std::shared_ptr<Font> font);
WindowRef modalChild(const Window& window);
void setModalChild(Window& window, WindowRef child);

// The clipboard belongs to the owner's platform window when there is an owner.
PlatformWindow& clipboardPlatform(Window& window);
void setClipboardText(Window& window, const std::string& text);
std::string clipboardText(Window& window);
bool hasClipboardFiles(Window& window);
bool hasClipboardImage(Window& window);
bool hasClipboardSvg(Window& window);
void clearClipboard(Window& window);
std::vector<std::string> readClipboardFiles(Window& window);
std::string readClipboardImage(Window& window);
std::string readClipboardSvg(Window& window);

// Keeps the screen (level 1) or also the computer (level 2) awake while on; answers whether the
// machine link's inhibition is in place. The reason is not used here.
bool keepAwake(Window& window, bool on, const std::string& reason, int level);
// The machine link installs its keep-awake service here; until then keepAwake answers false.
void setKeepAwakeHook(std::function<bool(int level)> hook);

bool isMinimized(const Window& window);
void wantTextInput(Window& window, bool wanted);
void renewTextInput(Window& window);
void setTextInputState(Window& window, const std::string& text, int32_t start, int32_t end);
void updateTextInput(Window& window);

// Run once after the first present of a window without owner (graphics start-up sets it).
extern std::function<void()> firstPresentHook;

// Monotonic seconds since the module started (nanoseconds / 1e9).
double secondsSinceStart();
// Tests swap the monotonic clock (nanoseconds); the start instant is taken again from the new one.
// Null restores the system's clock.
void setMonotonicClock(int64_t (*nowNanoseconds)());

// The message box used when no window can show a message: zenity, kdialog or xmessage, whichever is
// found first on the search path; the text always reaches standard error as well. Never fails.
void showFatalError(const std::string& title, const std::string& message);
// Opens a web address with "xdg-open", else with the programs named in BROWSER (":"-separated).
void openInBrowser(const std::string& address);

// Desktop answers used by the application.
bool desktopPlatform();
bool canFollowSystemTheme();
bool systemPrefersDark();
// Whether the desktop prefers a dark theme: gsettings' color-scheme, then its GTK theme name (each
// run with a 2 s time limit), then GTK_THEME. Needs no window; serves both window systems.
bool detectDarkTheme();
// An executable "gsettings" in a folder of PATH.
bool hasGsettings();
void setAppearance(Window& window, int mode);
std::string resolveStoredPath(const std::string& path);
bool hasNativeFilePicker();
bool hasBlockingFilePicker();

}  // namespace mirsel
