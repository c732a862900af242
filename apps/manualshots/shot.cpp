#include "shot.h"

#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include "app/demo.h"
#include "app/mainloop.h"
#include "app/program.h"
#include "app/shell.h"
#include "base/fileio.h"
#include "codecs/image.h"
#include "codecs/png.h"
#include "gpu/gpu.h"
#include "platform/graphics.h"
#include "platform/window.h"
#include "state/settings.h"
#include "state/thememode.h"
#include "ui/context.h"
#include "ui/theme.h"

extern char** environ;

namespace mirsel::shots {

// The window system's window with a queue of scripted input in front of it: the scripted events
// reach the program through the same poll as the window system's own, and a picture can be taken
// of a finished frame just before it is shown.
class ShotWindow : public PlatformWindow {
 public:
  explicit ShotWindow(std::shared_ptr<PlatformWindow> inner) : inner_(std::move(inner)) {}

  std::vector<InputEvent> queued;
  std::function<void()> beforeSwap;

  int32_t width() override { return inner_->width(); }
  int32_t height() override { return inner_->height(); }
  double scale() override { return inner_->scale(); }
  void setHitTest(HitTest test) override { inner_->setHitTest(std::move(test)); }
  void setTitleFont(std::shared_ptr<Font> font) override { inner_->setTitleFont(std::move(font)); }
  void setIcon(int32_t w, int32_t h, const std::string& rgba, const std::string& png) override {
    inner_->setIcon(w, h, rgba, png);
  }
  void setDarkTitle(bool dark) override { inner_->setDarkTitle(dark); }
  std::vector<InputEvent> events() override {
    std::vector<InputEvent> out = inner_->events();
    // The server's own pointer and focus changes would depend on where its pointer happens to be.
    std::erase_if(out, [](const InputEvent& e) {
      return e.kind == InputEventKind::pointerMove || e.kind == InputEventKind::pointerLeave || e.kind == InputEventKind::focusOut || e.kind == InputEventKind::focusIn;
    });
    out.insert(out.end(), queued.begin(), queued.end());
    queued.clear();
    return out;
  }
  void raise() override { inner_->raise(); }
  bool closeRequested() override { return inner_->closeRequested(); }
  void clearCloseRequested() override { inner_->clearCloseRequested(); }
  void swap() override {
    if (beforeSwap) {
      auto take = std::move(beforeSwap);
      beforeSwap = nullptr;
      take();
    }
    inner_->swap();
  }
  void modalChanged(bool noModal) override { inner_->modalChanged(noModal); }
  void makeCurrent() override { inner_->makeCurrent(); }
  void destroy() override { inner_->destroy(); }
  void setCursor(CursorKind kind) override { inner_->setCursor(kind); }
  void setClipboardText(const std::string& text) override { inner_->setClipboardText(text); }
  std::string clipboardText() override { return inner_->clipboardText(); }
  std::shared_ptr<PlatformWindow> newChild(const std::string& title, int32_t w, int32_t h) override {
    return inner_->newChild(title, w, h);
  }
  bool activate(const std::string& token) override { return inner_->activate(token); }
  void show() override { inner_->show(); }
  void inhibitIdle(bool on) override { inner_->inhibitIdle(on); }
  bool hasClipboardFiles() override { return inner_->hasClipboardFiles(); }
  bool hasClipboardImage() override { return inner_->hasClipboardImage(); }
  bool hasClipboardSvg() override { return inner_->hasClipboardSvg(); }
  void clearClipboard() override { inner_->clearClipboard(); }
  std::vector<std::string> readClipboardFiles() override { return inner_->readClipboardFiles(); }
  std::string readClipboardImage() override { return inner_->readClipboardImage(); }
  std::string readClipboardSvg() override { return inner_->readClipboardSvg(); }
  void setTitle(const std::string& title) override { inner_->setTitle(title); }
  void waitForEvents(int32_t timeoutMs) override { inner_->waitForEvents(timeoutMs); }

 private:
  std::shared_ptr<PlatformWindow> inner_;
};

namespace {

// The fixed clock: it moves only when a frame is drawn, by one sixtieth of a second, so that every
// animation stands at the same point in every run.
int64_t shotNanos = 1'000'000'000'000;
int64_t shotClock() { return shotNanos; }
constexpr int64_t kShotFrameNanos = 1'000'000'000 / 60;
// A scene is drawn at least this often, and at most this often before it counts as never settling.
constexpr int kShotMinFrames = 6;
constexpr int kShotMaxFrames = 480;

std::string oneLine(std::string text) {
  std::replace(text.begin(), text.end(), '\n', ' ');
  return text;
}

std::string shotError(const std::string& row, const std::string& what) { return row + ": " + what; }

// A private home for the run: no preference, tool or clipart of the user's reaches the pictures,
// and nothing of the run is left in the user's folders. Windows show paths in it ("Tools are saved
// to ..."), so it is the same folder on every run, held by a lock while a scene uses it.
std::string makeShotHome() {
  const char* tmp = std::getenv("TMPDIR");
  const std::string base = std::string(tmp && *tmp ? tmp : "/tmp");
  const std::string home = base + "/mirsel-manual";
  const int lock = ::open((base + "/mirsel-manual.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (lock < 0 || ::flock(lock, LOCK_EX) != 0) throw std::runtime_error("the run's folder " + home + " cannot be locked");
  // The lock stays held until the process ends.
  std::filesystem::remove_all(home);
  for (const char* sub : {".config", ".local/share", ".cache", "Documents/Mirsel Examples"})
    std::filesystem::create_directories(home + "/" + sub);
  ::setenv("HOME", home.c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
  ::setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
  ::setenv("XDG_CACHE_HOME", (home + "/.cache").c_str(), 1);
  ::setenv("MIRSEL_EXAMPLES_DIR", (home + "/Documents/Mirsel Examples").c_str(), 1);
  ::setenv("MIRSEL_NO_UPDATE_CHECK", "1", 1);
  ::setenv("MIRSEL_GRAPHICS", "opengl", 1);
  // Times the program shows (a crash report's) read the same on every machine.
  ::setenv("TZ", "UTC", 1);
  ::tzset();
  ::unsetenv("MIRSEL_HELP");
  ::unsetenv("MIRSEL_THEME");
  ::unsetenv("MIRSEL_WIDGETS");
  return home;
}

// The picture as the manual keeps it: the crop of the window, without the alpha channel.
Image croppedPicture(const Image& whole, const Rect& crop) {
  int32_t x = 0, y = 0, w = whole->width, h = whole->height;
  if (crop.w > 0) {
    x = std::clamp(int32_t(crop.x), 0, whole->width);
    y = std::clamp(int32_t(crop.y), 0, whole->height);
    w = std::clamp(int32_t(crop.w), 0, whole->width - x);
    h = std::clamp(int32_t(crop.h), 0, whole->height - y);
  }
  if (w > kShotMaxWidth) throw std::runtime_error("the picture is " + std::to_string(w) + " pixels wide");
  if (w <= 0 || h <= 0) throw std::runtime_error("the crop leaves nothing of the window");
  Image out = newImage(w, h, 3);
  for (int32_t row = 0; row < h; ++row)
    for (int32_t col = 0; col < w; ++col)
      for (int ch = 0; ch < 3; ++ch)
        out->data[(size_t(row) * size_t(w) + size_t(col)) * 3 + size_t(ch)] =
            whole->data[(size_t(row + y) * size_t(whole->width) + size_t(col + x)) * size_t(whole->channels) +
                        size_t(ch)];
  return out;
}

bool endsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// A JPEG picture is encoded by cjpeg (libjpeg-turbo-progs) from a binary PPM of the pixels.
void writeJpeg(const Image& picture, const std::string& scratch, const std::string& path) {
  std::string ppm = "P6\n" + std::to_string(picture->width) + " " + std::to_string(picture->height) + "\n255\n";
  ppm.append(reinterpret_cast<const char*>(picture->data.data()), picture->data.size());
  writeFileReplacing(scratch, ppm);
  std::vector<std::string> args = {"cjpeg", "-quality", "88", "-optimize", "-outfile", path, scratch};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (::posix_spawnp(&pid, "cjpeg", nullptr, nullptr, argv.data(), environ) != 0)
    throw std::runtime_error("cjpeg could not be started (package libjpeg-turbo-progs)");
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("cjpeg did not encode the picture");
}

void writePicture(const Image& picture, const std::string& scratch, const std::string& path) {
  if (endsWith(path, ".jpg"))
    writeJpeg(picture, scratch, path);
  else
    writeFileReplacing(path, encodePng(picture, true));
}

// The preferences every picture is taken with: the light theme, no UI zoom, every window inside
// the main window (an extra window would be missing from its picture), the agreement and the
// software renderer's notice behind the user, and no splash.
void quietStart(AppContext& app) {
  app.settings.themeMode = 0;
  app.settings.darkTheme = false;
  app.settings.uiScale = 1.0;
  app.ui->zoom = 1.0;
  app.settings.ownWindows = false;
  applyTheme(app, true);
  ShellState& shell = shellOf(app);
  shell.splashStart = 0;
  shell.noSplash = true;
  shell.needsAgreement = false;
  shell.welcomeShown = false;
}

}  // namespace

Scene::Scene(AppContext& a, MainLoopState& l, std::shared_ptr<ShotWindow> window)
    : app(a), loop(l), window_(std::move(window)) {}

void Scene::collect(const std::string& context, const std::string& label, const Rect& r) {
  current_.push_back({context, label, r});
}

void Scene::frame() {
  shotNanos += kShotFrameNanos;
  current_.clear();
  app.redrawRequested = true;
  const int32_t before = loop.frameNumber;
  runPass(app, loop);
  if (loop.frameNumber == before) throw std::runtime_error("a frame was not drawn: " + app.status.message);
  lastFrame_ = current_;
}

void Scene::settle() {
  int quiet = 0;
  for (int n = 0; n < kShotMaxFrames; ++n) {
    frame();
    const bool due = frameDue(app, loop) || (app.ui && app.ui->redraw);
    quiet = due ? 0 : quiet + 1;
    if (n + 1 >= kShotMinFrames && quiet >= 3) return;
    // Work of other threads (thumbnails, calculations) gets the time it needs in real time.
    if (due) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    else std::this_thread::sleep_for(std::chrono::milliseconds(40));
  }
  throw std::runtime_error("the scene never stopped asking for frames");
}

std::optional<ShotWidget> Scene::widget(const std::string& label, const std::string& context) const {
  for (const ShotWidget& w : lastFrame_)
    if (w.label == label && (context.empty() || w.context == context)) return w;
  return std::nullopt;
}

ShotWidget Scene::need(const std::string& label, const std::string& context) const {
  std::optional<ShotWidget> w = widget(label, context);
  if (!w) throw std::runtime_error("\"" + label + "\"" + (context.empty() ? "" : " (" + context + ")") +
                                   " was not drawn");
  return *w;
}

void Scene::send(const InputEvent& e) { window_->queued.push_back(e); }

void Scene::pointTo(double x, double y) {
  InputEvent e;
  e.kind = InputEventKind::pointerMove;
  e.x = x;
  e.y = y;
  send(e);
  frame();
}

void Scene::clickAt(double x, double y) {
  pointTo(x, y);
  InputEvent e;
  e.kind = InputEventKind::press;
  e.x = x;
  e.y = y;
  e.button = MouseButton::left;
  send(e);
  frame();
  e.kind = InputEventKind::release;
  send(e);
  frame();
}

void Scene::click(const std::string& label, const std::string& context) {
  const ShotWidget w = need(label, context);
  clickAt(w.rect.x + w.rect.w / 2, w.rect.y + w.rect.h / 2);
}

void Scene::clickLast(const std::string& label) {
  for (auto it = lastFrame_.rbegin(); it != lastFrame_.rend(); ++it) {
    if (it->label != label) continue;
    clickAt(it->rect.x + it->rect.w / 2, it->rect.y + it->rect.h / 2);
    return;
  }
  need(label);
}

void Scene::key(Key k, uint8_t modifiers) {
  InputEvent e;
  e.kind = InputEventKind::keyDown;
  e.key = k;
  e.modifiers = modifiers;
  send(e);
  frame();
  e.kind = InputEventKind::keyUp;
  send(e);
  frame();
}

void Scene::type(const std::string& text) {
  for (unsigned char c : text) {
    InputEvent e;
    e.kind = InputEventKind::text;
    e.rune = c;
    send(e);
  }
  frame();
}

void Scene::capture(const std::string& path) {
  window_->beforeSwap = [this, path] { saveScreenshot(app, path); };
  frame();
  if (window_->beforeSwap) throw std::runtime_error("the picture was not taken");
}

namespace {

// The row's scene opened and drawn for its frames or until it settles, collecting every control it
// draws so that the scene can find them by their labels.
void openRow(Scene& scene, const ShotRow& row) {
  scene.app.ui->widgetRectReport = [&scene](const std::string& context, const std::string& label, const Rect& r) {
    scene.collect(context, label, r);
  };
  scene.settle();
  row.open(scene);
  if (row.frames > 0)
    for (int i = 0; i < row.frames; ++i) scene.frame();
  else
    scene.settle();
}

// The scene's way from the start to its picture: opened, drawn until it settles, checked for its
// label, taken and cropped.
void takeScene(Scene& scene, const ShotRow& row, const std::string& folder, const std::string& expectLabel,
               const std::string& home) {
  openRow(scene, row);
  const std::string label = expectLabel.empty() ? row.label : expectLabel;
  if (!scene.widget(label, expectLabel.empty() ? row.context : "")) {
    // The last widgets drawn: the windows and dialogs over the main window come last.
    std::string seen;
    const std::vector<ShotWidget>& drawn = scene.widgets();
    for (size_t i = drawn.size() > 30 ? drawn.size() - 30 : 0; i < drawn.size(); ++i)
      seen += " [" + drawn[i].context + "] " + oneLine(drawn[i].label.substr(0, 40)) + ";";
    throw std::runtime_error("the scene did not report \"" + label + "\" (it drew:" + seen + ")");
  }
  const std::string whole = home + "/.cache/window.png";
  scene.capture(whole);
  Image window = decodePng(readFileBytes(whole));
  if (scene.overlay) scene.overlay(window);
  writePicture(croppedPicture(window, scene.crop), home + "/.cache/picture.ppm", folder + "/" + row.name);
}

// Sets the program up for the row on a fresh window and runs the body on its scene; the exit
// status of the process, which ends here.
int runRow(const ShotRow& row, const std::function<void(Scene&, const std::string& home)>& body) {
  std::string home;
  try {
    home = makeShotHome();
    setMonotonicClock(shotClock);
    WindowRef window = startGraphics("Mirsel", row.width, row.height, false);
    auto shotWindow = std::make_shared<ShotWindow>(window->platform);
    window->platform = shotWindow;
    AppContextRef app = setupApp(window);
    setAppContext(app);
    quietStart(*app);
    if (row.demo) {
      buildDemoProject(*app);
      // Its last line says how long the calculation took, which no two runs agree on.
      app->status = {};
    }
    MainLoopState loop;
    startMainLoop(*app, loop);
    Scene scene(*app, loop, shotWindow);
    scene.crop = row.crop;
    body(scene, home);
    // Nothing of the run is kept: the workers still going end with the process.
    std::filesystem::remove_all(home);
    std::_Exit(0);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "manualshots: %s\n", shotError(row.name, e.what()).c_str());
  }
  if (!home.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(home, ec);
  }
  std::fflush(stderr);
  std::_Exit(1);
}

}  // namespace

int runShot(const ShotRow& row, const std::string& folder, const std::string& expectLabel) {
  return runRow(row, [&row, &folder, &expectLabel](Scene& scene, const std::string& home) {
    try {
      takeScene(scene, row, folder, expectLabel, home);
    } catch (const std::exception&) {
      // What the window showed when the scene failed, to be looked at; never in the pictures' folder.
      const char* tmp = std::getenv("TMPDIR");
      const std::string look = std::string(tmp && *tmp ? tmp : "/tmp") + "/manualshots-failed-" + row.name + ".png";
      try {
        scene.capture(look);
        std::fprintf(stderr, "manualshots: %s: the window as it was is in %s\n", row.name, look.c_str());
      } catch (const std::exception&) {
      }
      throw;
    }
  });
}

int runLabelScene(const ShotRow& row) {
  return runRow(row, [&row](Scene& scene, const std::string&) {
    // The scene finds its controls by their labels, as the pictures' scenes do.
    openRow(scene, row);
    std::fflush(stdout);
  });
}

}  // namespace mirsel::shots
