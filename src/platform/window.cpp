/*
 * Passes window operations on to the PlatformWindow behind each Window and keeps a copy of the
 * state that comes back, such as size, scale, pointer and focus. pollEvents is the way in: it
 * takes the backend's events, holds back input while a modal child is set, and updates the Window
 * from what is left. The setters for title, cursor and modal child skip the backend when nothing
 * changes. The clock, the keep-awake hook and firstPresentHook are global, not per window.
 */
#include "platform/window.h"

#include <time.h>

#include "platform/chooser.h"

namespace mirsel {

std::function<void()> firstPresentHook;

namespace {

// The local static is built at first use, so a hook can be installed even while other globals are
// still being initialised.
std::function<bool(int)>& keepAwakeHook() {
  static std::function<bool(int)> hook;
  return hook;
}

int64_t systemMonotonicNs() {
  timespec ts;
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

int64_t (*monotonicNow)() = systemMonotonicNs;
int64_t startInstantNs = systemMonotonicNs();

void copySize(Window& w) {
  w.width = w.platform->width();
  w.height = w.platform->height();
  w.scale = w.platform->scale();
}

// What a window with a modal child does with each kind: 0 keep, 1 drop, 2 drop and raise the child.
int modalTreatment(InputEventKind kind) {
  // The first group vanishes quietly. The second shows that the user tried to use or close the
  // blocked window, so the child comes forward. Resize, scale and focus fall to the default,
  // because the window must keep tracking them while blocked.
  switch (kind) {
    case InputEventKind::pointerMove: case InputEventKind::release: case InputEventKind::wheel: case InputEventKind::keyUp: case InputEventKind::text: case InputEventKind::fileDrop:
    case InputEventKind::touchScroll: case InputEventKind::turn:
      return 1;
    case InputEventKind::close: case InputEventKind::press: case InputEventKind::doubleClick: case InputEventKind::keyDown:
      return 2;
    default:
      return 0;
  }
}

}  // namespace

WindowRef newWindow(const std::string& title, int32_t width, int32_t height, bool maximized) {
  auto w = std::make_shared<Window>();
  w->title = title;
  w->platform = openPlatformWindow(title, width, height, maximized);
  // The size asked for is logical, so the surface size in pixels is read back from the backend.
  copySize(*w);
  return w;
}

WindowRef newChildWindow(const WindowRef& parent, const std::string& title, int32_t width, int32_t height) {
  auto w = std::make_shared<Window>();
  // Shared ownership keeps the parent Window alive as long as the child.
  w->owner = parent;
  w->scale = parent->scale;
  w->title = title;
  w->platform = parent->platform->newChild(title, width, height);
  copySize(*w);
  return w;
}

std::vector<InputEvent> pollEvents(Window& w) {
  std::vector<InputEvent> evs = w.platform->events();
  if (w.modalChild && !evs.empty()) {
    // One raise per poll is enough, however many dropped events call for it.
    bool noted = false;
    std::vector<InputEvent> kept;
    kept.reserve(evs.size());
    for (auto& e : evs) {
      int t = modalTreatment(e.kind);
      if (t == 0) kept.push_back(std::move(e));
      else if (t == 2) noted = true;
    }
    evs = std::move(kept);
    if (noted) w.modalChild->platform->raise();
  }
  // Runs after the filter, so a dropped pointerMove leaves pointerX as it was.
  for (const auto& e : evs) {
    switch (e.kind) {
      case InputEventKind::close: w.closeRequested = true; break;
      case InputEventKind::resize: w.width = e.width; w.height = e.height; break;
      case InputEventKind::pointerMove: case InputEventKind::press: case InputEventKind::release: case InputEventKind::wheel: case InputEventKind::touchScroll: case InputEventKind::turn:
        w.pointerX = e.x;
        w.pointerY = e.y;
        break;
      case InputEventKind::focusIn: w.focused = true; break;
      case InputEventKind::focusOut: w.focused = false; break;
      case InputEventKind::scale: w.scale = e.scale; break;
      case InputEventKind::keyboardInset: w.keyboardInset = e.height < 1 ? 0 : e.height; break;
      default: break;
    }
  }
  if (w.platform->closeRequested()) {
    w.closeRequested = true;
    // Cleared once copied, so that the next poll does not report the same request again;
    // w.closeRequested itself stays set.
    w.platform->clearCloseRequested();
  }
  return evs;
}

void PlatformWindow::waitForEvents(int32_t timeoutMs) {
  if (timeoutMs <= 0) return;
  timespec t{timeoutMs / 1000, static_cast<long>(timeoutMs % 1000) * 1000000L};
  // A signal ends the sleep early and leaves the remaining time in t, so the loop sleeps just the
  // rest.
  while (nanosleep(&t, &t) != 0) {
  }
}

void waitForEvents(Window& w, int32_t timeoutMs) {
  if (w.platform) w.platform->waitForEvents(timeoutMs);
}

void swapBuffers(Window& w) {
  w.platform->swap();
  if (!w.owner && firstPresentHook) {
    // Cleared before it runs, so that a hook that presents again cannot run twice.
    auto hook = std::move(firstPresentHook);
    firstPresentHook = nullptr;
    hook();
  }
}

void makeCurrent(Window& w) { w.platform->makeCurrent(); }
void closeWindow(Window& w) { w.platform->destroy(); }
void raiseWindow(Window& w) { w.platform->raise(); }
void showWindow(Window& w) { w.platform->show(); }

void activateWindow(Window& w, const std::string& token) {
  if (!token.empty() && w.platform->activate(token)) return;
  // The fallback for an empty token as well as for a refused one.
  w.platform->raise();
}

void setWindowTitle(Window& w, const std::string& title) {
  if (title == w.title) return;
  w.title = title;
  w.platform->setTitle(title);
}

const std::string& windowTitle(const Window& w) { return w.title; }

void setWindowIcon(Window& w, int32_t width, int32_t height, const std::string& rgba, const std::string& png) {
  w.platform->setIcon(width, height, rgba, png);
}

void setCursor(Window& w, CursorKind kind) {
  // A new Window starts with the arrow, so asking for the arrow first does not reach the backend.
  if (kind == w.cursor) return;
  w.cursor = kind;
  w.platform->setCursor(kind);
}

void setDarkTitle(Window& w, bool dark) { w.platform->setDarkTitle(dark); }
void setHitTest(Window& w, HitTest test) { w.platform->setHitTest(std::move(test)); }
void setTitleFont(Window& w, std::shared_ptr<Font> font) { w.platform->setTitleFont(std::move(font)); }

WindowRef modalChild(const Window& w) { return w.modalChild; }

void setModalChild(Window& w, WindowRef child) {
  if (child == w.modalChild) return;
  w.modalChild = std::move(child);
  // True means that no modal child is left. If w also owns the child, the two hold each other by
  // shared_ptr until null is set here.
  w.platform->modalChanged(w.modalChild == nullptr);
}

PlatformWindow& clipboardPlatform(Window& w) { return w.owner ? *w.owner->platform : *w.platform; }
void setClipboardText(Window& w, const std::string& text) { clipboardPlatform(w).setClipboardText(text); }
std::string clipboardText(Window& w) { return clipboardPlatform(w).clipboardText(); }
bool hasClipboardFiles(Window& w) { return clipboardPlatform(w).hasClipboardFiles(); }
bool hasClipboardImage(Window& w) { return clipboardPlatform(w).hasClipboardImage(); }
bool hasClipboardSvg(Window& w) { return clipboardPlatform(w).hasClipboardSvg(); }
void clearClipboard(Window& w) { clipboardPlatform(w).clearClipboard(); }
std::vector<std::string> readClipboardFiles(Window& w) { return clipboardPlatform(w).readClipboardFiles(); }
std::string readClipboardImage(Window& w) { return clipboardPlatform(w).readClipboardImage(); }
std::string readClipboardSvg(Window& w) { return clipboardPlatform(w).readClipboardSvg(); }

bool keepAwake(Window& w, bool on, const std::string& /*reason*/, int level) {
  // The window inhibits idling just for level 2 while on; the hook gets the level, or 0 when off.
  // Level 1 switched on thus sends false here and 1 to the hook.
  w.platform->inhibitIdle(level == 2 && on);
  auto& hook = keepAwakeHook();
  if (!hook) return false;
  return hook(on ? level : 0);
}

void setKeepAwakeHook(std::function<bool(int)> hook) { keepAwakeHook() = std::move(hook); }

// A surface under 2 pixels either way counts: 1x600 is minimized, 2x2 is not.
bool isMinimized(const Window& w) { return w.width < 2 || w.height < 2; }
void wantTextInput(Window& w, bool wanted) {
  if (wanted) ++w.textInputRequests;
}
void renewTextInput(Window& w) { ++w.textInputRequests; }
void setTextInputState(Window& w, const std::string& text, int32_t start, int32_t end) {
  w.textInputText = text;
  w.textInputStart = start;
  w.textInputEnd = end;
}
void updateTextInput(Window&) {}

double secondsSinceStart() { return static_cast<double>(monotonicNow() - startInstantNs) / 1e9; }

void setMonotonicClock(int64_t (*nowNanoseconds)()) {
  monotonicNow = nowNanoseconds ? nowNanoseconds : systemMonotonicNs;
  // Read after the switch, from the new clock, so secondsSinceStart begins near 0 again instead of
  // subtracting readings of two different clocks.
  startInstantNs = monotonicNow();
}

bool desktopPlatform() { return true; }
bool canFollowSystemTheme() { return hasGsettings(); }
bool systemPrefersDark() { return detectDarkTheme(); }
void setAppearance(Window&, int) {}
std::string resolveStoredPath(const std::string& path) { return path; }
bool hasNativeFilePicker() { return false; }
bool hasBlockingFilePicker() { return false; }

}  // namespace mirsel
