// The Wayland backend's working state: the connection with its globals, the open windows and the
// routines the Wayland files share. Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/backendwindow.h"
#include "platform/gesture.h"
#include "platform/window.h"
#include "platform/wllib.h"

namespace mirsel {

struct Font;

struct OutputInfo {
  wl::Proxy* proxy = nullptr;
  uint32_t name = 0;
  int32_t scale = 1;
};

struct DecorationPart {
  wl::Proxy* surface = nullptr;
  wl::Proxy* subsurface = nullptr;
  int32_t x = 0, y = 0, width = 0, height = 0;
  bool visible = false;
};

enum TitleButton : uint8_t { tbNone = 0, tbMinimize = 1, tbMaximize = 2, tbClose = 3 };

class WlWindow : public BackendWindow, public std::enable_shared_from_this<WlWindow> {
 public:
  ~WlWindow() override;
  void setTitleFont(std::shared_ptr<Font> font) override;
  void setIcon(int32_t, int32_t, const std::string&, const std::string&) override {}
  void setDarkTitle(bool dark) override;
  std::vector<InputEvent> events() override;
  void waitForEvents(int32_t timeoutMs) override;
  void raise() override;
  void swap() override;
  void makeCurrent() override;
  void destroy() override;
  void setCursor(CursorKind kind) override;
  void setClipboardText(const std::string& text) override;
  std::string clipboardText() override;
  std::shared_ptr<PlatformWindow> newChild(const std::string& title, int32_t width, int32_t height) override;
  bool activate(const std::string& token) override;
  void show() override { raise(); }
  void inhibitIdle(bool on) override;
  bool hasClipboardFiles() override;
  bool hasClipboardImage() override;
  bool hasClipboardSvg() override;
  void clearClipboard() override;
  std::vector<std::string> readClipboardFiles() override;
  std::string readClipboardImage() override;
  std::string readClipboardSvg() override;
  void setTitle(const std::string& title) override;

  wl::Proxy* surface = nullptr;
  wl::Proxy* xdgSurface = nullptr;
  wl::Proxy* xdgToplevel = nullptr;
  wl::Proxy* decoration = nullptr;
  wl::Proxy* viewport = nullptr;
  wl::Proxy* fractionalScale = nullptr;
  wl::Proxy* idleInhibitor = nullptr;
  wl::EglWindow* eglWindow = nullptr;
  void* eglSurface = nullptr;
  bool isChild = false;
  bool swapIntervalSet = false;
  std::string title;
  int32_t width_ = 0, height_ = 0;  // logical content size
  int32_t pendingWidth = 0, pendingHeight = 0;
  std::vector<uint32_t> pendingStates;
  int32_t boundsWidth = 0, boundsHeight = 0;
  bool hasConfigure = false;
  bool maximized = false, fullscreen = false, tiled = false, activated = true, suspended = false;
  bool clientDecorations = false;
  std::array<DecorationPart, 5> parts;
  int32_t decorationScale = 1;
  uint8_t hoveredButton = tbNone, pressedButton = tbNone;
  double lastTitleClick = 0;
  bool darkTitle = false;
  std::vector<wl::Proxy*> outputs;
  int32_t preferredBufferScale = 0;
  int32_t fractionalScale120 = 0;
  bool redrawPending = false;
  struct Applied {
    int32_t width = -1, height = -1, titleBarHeight = -1;
    double scale = -1;
  } lastApplied;
  wl::Proxy* frameCallback = nullptr;
  // Frames the compositor said it showed, and swaps that presented without waiting any longer for
  // the previous one: what the pacing did, counted.
  uint64_t framesShown = 0;
  uint64_t frameWaitsGivenUp = 0;
  CursorKind cursor = CursorKind::arrow;
  std::shared_ptr<WlWindow> parent;  // a child keeps its main window (and the connection) alive
  // Tests make windows without a drawing surface; such a window counts as having one.
  bool fakeSurface = false;
};

using WlWindowRef = std::shared_ptr<WlWindow>;

struct WaylandState {
  wl::Display* display = nullptr;
  wl::Proxy* registry = nullptr;
  wl::Proxy* compositor = nullptr;
  int32_t compositorVersion = 0;
  wl::Proxy* subcompositor = nullptr;
  wl::Proxy* shm = nullptr;
  wl::Proxy* seat = nullptr;
  int32_t seatVersion = 0;
  wl::Proxy* dataDeviceManager = nullptr;
  int32_t dataDeviceManagerVersion = 0;
  wl::Proxy* dataDevice = nullptr;
  wl::Proxy* xdgWmBase = nullptr;
  wl::Proxy *decorationManager = nullptr, *activation = nullptr, *viewporter = nullptr,
            *fractionalScaleManager = nullptr, *cursorShapeManager = nullptr, *idleInhibitManager = nullptr;
  std::vector<OutputInfo> outputs;
  std::vector<WlWindowRef> windows;
  wl::Proxy *pointer = nullptr, *keyboard = nullptr, *touch = nullptr, *cursorShapeDevice = nullptr;
  uint32_t pointerEnterSerial = 0;
  WlWindowRef pointerFocusWindow;
  int32_t pointerPart = -1;
  double pointerX = 0, pointerY = 0;
  void* cursorTheme = nullptr;
  int32_t cursorThemeScale = 0;
  wl::Proxy* cursorSurface = nullptr;
  std::unordered_map<wl::Proxy*, std::pair<void*, size_t>> shmBuffers;
  std::shared_ptr<Font> titleFont;
  bool connectionLost = false;
  // Keyboard.
  void* xkbContext = nullptr;
  void* xkbKeymap = nullptr;
  void* xkbState = nullptr;
  void* composeState = nullptr;
  uint8_t modifiers = 0;
  // Seat input.
  uint32_t lastSerial = 0;
  WlWindowRef keyboardFocus;
  uint32_t repeatKey = 0;
  int32_t repeatRate = 25;
  double repeatDelay = 0.6;
  double nextRepeat = 0;
  int32_t discreteSteps[2] = {0, 0};
  std::unordered_map<int32_t, WlWindowRef> touchWindows;
  // Clipboard and drops.
  std::unordered_map<wl::Proxy*, std::vector<std::string>> offerMimes;
  wl::Proxy* dndOffer = nullptr;
  WlWindowRef dndWindow;
  uint32_t dndSerial = 0;
  double dndX = 0, dndY = 0;
  wl::Proxy* selectionOffer = nullptr;
  wl::Proxy* clipboardSource = nullptr;
  std::string ownClipboardText;
  // Activation tokens asked for, with the window that asked.
  std::unordered_map<wl::Proxy*, WlWindowRef> activationTokens;
  // EGL.
  void* eglDisplay = nullptr;
  void* eglConfig = nullptr;
  void* eglContext = nullptr;
  bool glLoaded = false;
  std::vector<std::string> missingGl;
  // Tests set this to make windows without EGL (a recording table stands in for the library).
  bool withoutDrawingSurface = false;
};

WaylandState& wlState();
// Tests: forget the connection and every window (the library table stays).
void resetWaylandStateForTests();

// Connection and globals.
bool connectWayland();
// Frees the client-side records of the globals, devices and buffers before the connection closes.
void releaseGlobalProxies();
void onRegistryEvent(uint32_t opcode, wl::Argument* args);
void onOutputEvent(wl::Proxy* output, uint32_t opcode, wl::Argument* args);
std::pair<WlWindowRef, int32_t> windowForSurface(wl::Proxy* surface);

// Buffers and cursors.
struct ShmBuffer {
  wl::Proxy* buffer = nullptr;
  uint32_t* pixels = nullptr;
};
ShmBuffer createShmBuffer(int32_t width, int32_t height);
void releaseShmBuffer(wl::Proxy* buffer);
struct CursorNames {
  uint32_t shape;
  std::vector<const char*> names;
};
CursorNames cursorNames(CursorKind kind);
std::pair<std::string, int32_t> cursorThemeSettings();
void setWlCursor(CursorKind kind);

// Size and scale.
double windowScale(const WlWindow& w);
std::pair<int32_t, int32_t> bufferSize(const WlWindow& w);
void applyWindowSize(WlWindow& w);
void rescaleWindows();
void commitIfIdle(WlWindow& w);
bool hasDrawingSurface(const WlWindow& w);
int32_t roundHalfAway(double v);

// Decorations.
int32_t titleBarHeight(const WlWindow& w);
bool bordersVisible(const WlWindow& w);
void ensureDecorations(WlWindow& w);
void layoutDecorations(WlWindow& w);
void paintDecorationPart(WlWindow& w, int index);
void repaintTitleBar(WlWindow& w);
void drawTitleBar(const WlWindow& w, int32_t pw, int32_t ph, uint32_t* pixels, double s);
double titleTextWidth(Font& font, std::string_view text, double size);
void drawTitleText(int32_t pw, int32_t ph, uint32_t* pixels, double s, Font& font, std::string_view text, double x,
                   double y, double size, uint32_t colour);
void fillPixels(uint32_t* pixels, size_t count, uint32_t colour);
void blendPixel(int32_t pw, int32_t ph, uint32_t* pixels, int32_t x, int32_t y, uint32_t colour, uint8_t c);
using PixelPolygon = std::vector<std::pair<double, double>>;
void fillPixelPolygons(int32_t pw, int32_t ph, uint32_t* pixels, double s, const std::vector<PixelPolygon>& polygons,
                       uint32_t colour);
PixelPolygon decorCirclePolygon(double cx, double cy, double r);
PixelPolygon lineQuad(double x0, double y0, double x1, double y1, double width);
std::vector<PixelPolygon> rectOutline(double x0, double y0, double x1, double y1);
// The title as drawn: cut with "…" to fit, and its left edge in title-bar coordinates.
std::pair<std::string, double> titleLayout(Font& font, const std::string& title, int32_t width);
void pointerInWindow(WlWindow& w, double sx, double sy);
uint8_t titleButtonAt(const WlWindow& w, double x, double y);
uint32_t resizeEdgesAt(const WlWindow& w, int32_t part);
CursorKind edgeCursor(uint32_t edges);
void decorationPointerMotion(WlWindow& w);
void decorationPress(WlWindow& w, uint32_t button, uint32_t serial);
void decorationRelease(WlWindow& w);

// Keyboard.
void loadKeymap(int fd, uint32_t size);
void updateModifiers();
Key keyAtLevel0(uint32_t keycode);
uint32_t keyText(uint32_t keycode);
void keyPressEvent(WlWindow& w, uint32_t keycode, bool repeat);
// The locale whose compose table is used: LC_ALL, else LC_CTYPE, else LANG, else "C".
std::string composeLocale();

// Seat input (kinds 7 to 10) and the key repeats of the events operation.
void onSeatEvent(uint32_t opcode, wl::Argument* args);
void onPointerEvent(uint32_t opcode, wl::Argument* args);
void onKeyboardEvent(uint32_t opcode, wl::Argument* args);
void onTouchEvent(uint32_t opcode, wl::Argument* args);
void runKeyRepeats();
MouseButton mouseButtonOf(uint32_t code);

// Clipboard and drops (kinds 15 to 17).
void onDataDeviceEvent(uint32_t opcode, wl::Argument* args);
void onDataOfferEvent(wl::Proxy* offer, uint32_t opcode, wl::Argument* args);
void onDataSourceEvent(wl::Proxy* source, uint32_t opcode, wl::Argument* args);
void wlSetClipboardText(const std::string& text);
std::string wlClipboardText();
std::vector<std::string> selectionMimes();
std::string readSelection(const std::string& type);

// Activation.
void onActivationTokenEvent(wl::Proxy* token, uint32_t opcode, wl::Argument* args);

// Windows, dispatch and frames.
std::string initEgl();
WlWindowRef newWlWindow(const std::string& title, int32_t width, int32_t height, const WlWindowRef& parent,
                        bool maximized);
void wlDestroy(WlWindow& w);
void* eglProcAddress(const char* name);
void onWaylandEvent(int32_t kind, wl::Proxy* proxy, uint32_t opcode, wl::Argument* args);
void pumpWayland(int32_t timeoutMs);

}  // namespace mirsel
