#include "app/ownwindows.h"

#include <sys/stat.h>

#include <algorithm>
#include <exception>
#include <limits>
#include <vector>

#include "base/errors.h"
#include "base/fileio.h"
#include "codecs/png.h"
#include "gpu/gpu.h"
#include "platform/window.h"
#include "ui/canvas.h"
#include "ui/context.h"
#include "ui/dialogs.h"

namespace mirsel {

namespace {

// A window that nobody looks at is still drawn this often, so that clocks and progress in it move.
constexpr double kIdleRedrawSeconds = 0.25;
constexpr int32_t kFramesAfterInput = 3;

OwnWindowRef& currentSlot() {
  static OwnWindowRef current;
  return current;
}

// While an extra window draws, the code that draws through the context finds that window's UI
// and canvas there. Put back on every way out, so that an error in a window's frame cannot leave
// the main window drawing with another window's state.
class DrawingScope {
 public:
  DrawingScope(AppContext& app, const OwnWindowRef& own)
      : app_(app), mainUi_(app.ui), mainCanvas_(app.canvas) {
    app.ui = own->ui;
    app.canvas = own->canvas;
    currentSlot() = own;
  }
  ~DrawingScope() {
    currentSlot() = nullptr;
    app_.ui = std::move(mainUi_);
    app_.canvas = std::move(mainCanvas_);
  }
  DrawingScope(const DrawingScope&) = delete;
  DrawingScope& operator=(const DrawingScope&) = delete;

 private:
  AppContext& app_;
  std::shared_ptr<UiContext> mainUi_;
  std::shared_ptr<Canvas> mainCanvas_;
};

void makeMainCurrent(AppContext& app) {
  if (app.window) makeCurrent(*app.window);
}

bool hasOwner(const OwnWindow& own) {
  const std::weak_ptr<DialogState> none;
  return own.ownerObject.owner_before(none) || none.owner_before(own.ownerObject);
}

// An owner whose open flag went down, or that no longer exists, takes its window with it.
bool ownerClosed(const OwnWindow& own) {
  if (!hasOwner(own)) return false;
  const std::shared_ptr<DialogState> owner = own.ownerObject.lock();
  return !owner || !owner->open;
}

bool listed(const AppContext& app, const OwnWindowRef& own) {
  return std::find(app.ownWindowList.begin(), app.ownWindowList.end(), own) != app.ownWindowList.end();
}

// A window opened halfway is taken down again, its canvas's GPU objects with it.
void releaseHalfMade(OwnWindow& own) {
  if (!own.window) return;
  makeCurrent(*own.window);
  if (own.canvas) releaseCanvasGpu(*own.canvas);
  closeWindow(*own.window);
}

// Opens the window itself: the window, its canvas and UI, its title bar and icon.
void buildOwnWindow(AppContext& app, OwnWindow& own, const std::string& title, int32_t width, int32_t height) {
  own.window = newChildWindow(app.window, title, width, height);
  makeCurrent(*own.window);
  own.canvas = newCanvasPipeline();
  own.ui = newUiContext(own.window, own.canvas, app.ui->font, app.ui->boldFont);
  own.ui->theme = app.ui->theme;
  own.ui->helpLookup = app.ui->helpLookup;
  own.ui->widgetReport = app.ui->widgetReport;
  setDarkTitle(*own.window, app.settings.darkTheme);
  loadWindowIcon(app, *own.window);
}

void raiseForRedraw(const OwnWindowRef& own) {
  raiseWindow(*own->window);
  own->redrawRequested = true;
}

// The frame's content: the window cleared, its content rectangle filled, the caller's drawing,
// the tooltip.
void drawUiFrame(AppContext& app, const OwnWindowRef& own, const OwnWindowDraw& draw, double dt) {
  DrawingScope scope(app, own);
  UiContext& ui = *own->ui;
  beginUiFrame(ui, dt);
  const Rect content{0, 0, ui.windowW, ui.windowH};
  fillRect(*own->canvas, content, ui.theme.panelBg);
  draw(app, *own, content);
  drawTooltip(ui);
  endUiFrame(ui);
}

bool drawDue(const OwnWindow& own, double now) {
  return own.redrawFrames > 0 || own.redrawRequested || own.ui->activeId != 0 ||
         now - own.lastDrawTime > kIdleRedrawSeconds;
}

// A pass for one window: its events to its UI, dropped files to the handler. True when
// one of them counts as activity.
bool takeEvents(AppContext& app, OwnWindow& own, const OwnWindowDrop& drop) {
  const std::vector<InputEvent> events = pollEvents(*own.window);
  bool active = false;
  for (const InputEvent& e : events) {
    if (e.kind == InputEventKind::fileDrop) {
      if (drop) drop(app, own, e.text);
    } else {
      handleUiEvent(*own.ui, e);
    }
    if (!passiveInput(e.kind)) active = true;
  }
  if (!events.empty()) own.redrawFrames = kFramesAfterInput;
  return active;
}

// The window that takes the focus from a closing one.
Window& focusHeir(AppContext& app, const OwnWindow& closing) {
  Window* heir = app.window.get();
  for (const OwnWindowRef& other : app.ownWindowList)
    if (!other->closing && closing.parent && other->window == closing.parent) heir = other->window.get();
  return *heir;
}

void dropModalReferences(AppContext& app, const WindowRef& gone) {
  if (app.window && modalChild(*app.window) == gone) setModalChild(*app.window, nullptr);
  for (const OwnWindowRef& other : app.ownWindowList)
    if (modalChild(*other->window) == gone) setModalChild(*other->window, nullptr);
}

}  // namespace

OwnWindowRef currentOwnWindow() { return currentSlot(); }

bool passiveInput(InputEventKind kind) {
  return kind == InputEventKind::pointerMove || kind == InputEventKind::wheel || kind == InputEventKind::touchScroll || kind == InputEventKind::turn;
}

Image loadWindowIcon(AppContext& app, Window& window) {
  if (app.assetsDir.empty()) return nullptr;
  const std::string path = app.assetsDir + "/icon.png";
  if (!isRegularFile(path)) return nullptr;
  try {
    Image image = loadPng(path);
    if (!image || image->channels != 4 || image->width <= 0) return nullptr;
    const std::string rgba(image->data.begin(), image->data.end());
    setWindowIcon(window, image->width, image->height, rgba, readFileBytes(path));
    return image;
  } catch (const std::exception&) {
    return nullptr;  // an icon is a nicety: a damaged or unreadable one is no reason to fail
  }
}

std::shared_ptr<Window> focusedWindow(AppContext& app) {
  for (const OwnWindowRef& own : app.ownWindowList)
    if (!own->closing && own->window->focused) return own->window;
  return app.window;
}

OwnWindowRef openOwnWindow(AppContext& app, const std::string& title, int32_t width, int32_t height) {
  auto own = std::make_shared<OwnWindow>();
  own->parent = focusedWindow(app);
  try {
    buildOwnWindow(app, *own, title, width, height);
  } catch (const OSError&) {
    releaseHalfMade(*own);
    makeMainCurrent(app);
    return nullptr;
  } catch (...) {
    releaseHalfMade(*own);
    makeMainCurrent(app);
    throw;
  }
  own->lastFrameTime = secondsSinceStart();
  app.ownWindowList.push_back(own);
  makeMainCurrent(app);
  return own;
}

OwnWindowRef openOrRaiseOwnWindow(AppContext& app, int32_t key, const std::string& title, int32_t width,
                                  int32_t height) {
  if (OwnWindowRef found = findOwnWindow(app, key)) {
    raiseForRedraw(found);
    return found;
  }
  OwnWindowRef own = openOwnWindow(app, title, width, height);
  if (own) own->key = key;
  return own;
}

OwnWindowRef openOwnWindowFor(AppContext& app, const std::shared_ptr<DialogState>& owner, const std::string& title,
                              int32_t width, int32_t height, std::function<void(AppContext&)> content) {
  if (OwnWindowRef found = findOwnWindowByOwner(app, owner.get())) {
    raiseForRedraw(found);
    return found;
  }
  OwnWindowRef own = openOwnWindow(app, title, width, height);
  if (!own) return nullptr;
  own->ownerObject = owner;
  own->content = std::move(content);
  own->ui->dialog = owner;
  if (owner) {
    owner->owner = own->ui;
    owner->poppedOut = true;
  }
  return own;
}

OwnWindowRef findOwnWindow(AppContext& app, int32_t key) {
  for (const OwnWindowRef& own : app.ownWindowList)
    if (own->key == key && !hasOwner(*own) && !own->closing) return own;
  return nullptr;
}

void closeOwnWindow(AppContext& app, OwnWindow& closing) {
  if (&closing == currentSlot().get()) {
    closing.closing = true;
    return;
  }
  auto& list = app.ownWindowList;
  auto it = std::find_if(list.begin(), list.end(), [&](const OwnWindowRef& o) { return o.get() == &closing; });
  if (it == list.end()) return;
  const OwnWindowRef own = *it;  // the list's reference goes now; this one lasts until the window is down
  list.erase(it);
  if (std::shared_ptr<DialogState> owner = own->ownerObject.lock()) {
    owner->poppedOut = false;
    if (owner->owner.lock() == own->ui) owner->owner.reset();
  }
  dropModalReferences(app, own->window);
  if (own->window->focused) raiseWindow(focusHeir(app, *own));
  try {
    releaseHalfMade(*own);
  } catch (...) {
    makeMainCurrent(app);
    throw;
  }
  makeMainCurrent(app);
}

void closeAllOwnWindows(AppContext& app) {
  while (!app.ownWindowList.empty()) {
    const OwnWindowRef last = app.ownWindowList.back();
    closeOwnWindow(app, *last);
    // A window in the middle of its frame only gets marked; going round again would never end.
    if (!app.ownWindowList.empty() && app.ownWindowList.back() == last) break;
  }
}

void drawOwnWindow(AppContext& app, const OwnWindowRef& own, const OwnWindowDraw& draw) {
  const double now = secondsSinceStart();
  const double dt = std::clamp(now - own->lastFrameTime, 0.0, 0.1);
  own->lastFrameTime = now;
  own->lastDrawTime = now;
  Window& window = *own->window;
  try {
    makeCurrent(window);
    own->ui->theme = app.ui->theme;
    own->ui->zoom = app.ui->zoom;
    const Color& clear = own->ui->theme.windowBg;
    gpuBeginWindowFrame(window.width, window.height, clear.r, clear.g, clear.b, 1.0, true);
    drawUiFrame(app, own, draw, dt);
    own->redrawRequested = own->ui->redraw;
    if (own->redrawFrames > 0) own->redrawFrames -= 1;
    if (own->beforePresent) own->beforePresent(*own);
    swapBuffers(window);
  } catch (...) {
    makeMainCurrent(app);
    throw;
  }
  makeMainCurrent(app);
}

bool pumpOwnWindows(AppContext& app, const OwnWindowDraw& draw, const OwnWindowClose& close,
                    const OwnWindowDrop& drop) {
  bool activity = false;
  auto& list = app.ownWindowList;
  // Closing a window removes it from the list, so the walk goes on at the same index then.
  auto closeHere = [&](const OwnWindowRef& own, size_t& index) {
    closeOwnWindow(app, *own);
    activity = true;
    if (index < list.size() && list[index] == own) ++index;
  };
  size_t index = 0;
  while (index < list.size()) {
    const OwnWindowRef own = list[index];
    if (ownerClosed(*own)) {
      closeHere(own, index);
      continue;
    }
    if (takeEvents(app, *own, drop)) activity = true;
    if (own->window->closeRequested) {
      own->window->closeRequested = false;
      close(app, *own);
      if (!listed(app, own)) {
        activity = true;
        continue;
      }
    }
    if (!isMinimized(*own->window) && drawDue(*own, secondsSinceStart())) drawOwnWindow(app, own, draw);
    if (own->closing || ownerClosed(*own)) {
      closeHere(own, index);
      continue;
    }
    ++index;
  }
  return activity;
}

double secondsUntilOwnWindowDraw(const AppContext& app, double now) {
  double soonest = std::numeric_limits<double>::infinity();
  for (const OwnWindowRef& own : app.ownWindowList) {
    if (!own || !own->window || !own->ui || isMinimized(*own->window)) continue;
    if (drawDue(*own, now)) return 0;
    soonest = std::min(soonest, own->lastDrawTime + kIdleRedrawSeconds - now);
  }
  return std::max(soonest, 0.0);
}

void markOwnWindowsForRedraw(AppContext& app) {
  for (const OwnWindowRef& own : app.ownWindowList) own->redrawRequested = true;
}

}  // namespace mirsel
