// The extra windows on the test X server with OpenGL: two children of the main window, each drawing
// its own UI, read back from its own drawing surface; xprop tells whose children they are, and the
// GLX current drawable tells which window the program draws into after each step.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cmath>
#include <map>

#include "app/ownwindows.h"
#include "support/app/fakewindow.h"
#include "gpu/gpu.h"
#include "platform/x11window.h"
#include "support/testsupport.h"
#include "ui/canvas.h"
#include "ui/context.h"
#include "ui/theme.h"

namespace mirsel {
namespace {

struct Rgb {
  int r = 0, g = 0, b = 0;
};

Rgb toRgb(const Color& c) {
  return {int(std::lround(c.r * 255)), int(std::lround(c.g * 255)), int(std::lround(c.b * 255))};
}

std::string text(const Rgb& c) {
  return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b);
}

// One pixel of the current window's back buffer (rows counted from the bottom).
Rgb readPixel(int x, int y) {
  uint8_t px[4] = {};
  gpuReadWindowPixels(x, y, 1, 1, px);
  return {px[0], px[1], px[2]};
}

::testing::AssertionResult near(const Rgb& got, const Rgb& want) {
  if (std::abs(got.r - want.r) <= 1 && std::abs(got.g - want.g) <= 1 && std::abs(got.b - want.b) <= 1)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "read " << text(got) << ", expected " << text(want);
}

std::string hexId(unsigned long id) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "0x%lx", id);
  return buf;
}

unsigned long xidOf(const Window& window) {
  auto x11 = std::dynamic_pointer_cast<X11Window>(window.platform);
  return x11 ? x11->windowId() : 0;
}

// GLX's own answer to which drawable is current; the program's libGL is already loaded.
unsigned long currentDrawable() {
  static auto get = [] {
    void* gl = ::dlopen("libGL.so.1", RTLD_LAZY | RTLD_NOLOAD);
    return gl ? reinterpret_cast<unsigned long (*)()>(::dlsym(gl, "glXGetCurrentDrawable")) : nullptr;
  }();
  return get ? get() : 0;
}

TEST(OwnWindowsGl, TwoChildWindowsDrawTheirOwnUiAndLeaveTheMainWindowCurrent) {
  WindowRef main = newWindow("Mirsel", 320, 240, false);
  ASSERT_NE(xidOf(*main), 0u);
  auto app = std::make_shared<AppContext>();
  app->window = main;
  makeCurrent(*main);
  app->canvas = newCanvasPipeline();
  auto font = loadGlyphAtlas(apptest::kDejaVu);
  app->ui = newUiContext(main, app->canvas, font, font);
  app->ui->theme = lightTheme();
  const unsigned long mainId = xidOf(*main);
  ASSERT_EQ(currentDrawable(), mainId);

  OwnWindowRef notes = openOwnWindow(*app, "Project Notes", 200, 150);
  ASSERT_TRUE(notes);
  EXPECT_EQ(currentDrawable(), mainId) << "after opening the first";
  OwnWindowRef tools = openOwnWindow(*app, "Tool Database", 180, 120);
  ASSERT_TRUE(tools);
  EXPECT_EQ(currentDrawable(), mainId) << "after opening the second";

  for (const OwnWindowRef& own : {notes, tools}) {
    std::string props;
    testsupport::runTool({"xprop", "-id", hexId(xidOf(*own->window)), "WM_TRANSIENT_FOR", "WM_NAME"}, props);
    EXPECT_NE(props.find("WM_TRANSIENT_FOR(WINDOW): window id # " + hexId(mainId)), std::string::npos) << props;
    EXPECT_NE(props.find("\"" + own->window->title + "\""), std::string::npos) << props;
  }

  // Each window marks its left half with a colour of its own; the rest shows the content colour,
  // laid over the clear colour that the frame began with.
  const Theme& theme = app->ui->theme;
  const std::map<OwnWindow*, Color> marks = {{notes.get(), rgba(0.8, 0.1, 0.1, 1)},
                                             {tools.get(), rgba(0.1, 0.6, 0.2, 1)}};
  std::map<OwnWindow*, Rgb> cleared, left, right;
  std::map<OwnWindow*, unsigned long> drawnInto;
  auto draw = [&](AppContext& a, OwnWindow& w, const Rect& r) {
    EXPECT_EQ(a.ui, w.ui);
    drawnInto[&w] = currentDrawable();
    cleared[&w] = readPixel(int(r.w) / 2, int(r.h) / 2);  // the canvas has not reached the GPU yet
    fillRect(*a.canvas, {0, 0, std::floor(r.w / 2), r.h}, marks.at(&w));
  };
  for (const OwnWindowRef& own : {notes, tools}) {
    own->beforePresent = [&](OwnWindow& w) {
      left[&w] = readPixel(w.window->width / 4, w.window->height / 2);
      right[&w] = readPixel(w.window->width * 3 / 4, w.window->height / 2);
    };
  }
  pumpOwnWindows(*app, draw, [](AppContext&, OwnWindow&) {}, nullptr);
  EXPECT_EQ(currentDrawable(), mainId) << "after drawing";
  EXPECT_EQ(app->ui->window, main);
  for (const OwnWindowRef& own : {notes, tools}) {
    SCOPED_TRACE(own->window->title);
    EXPECT_EQ(drawnInto[own.get()], xidOf(*own->window));
    EXPECT_TRUE(near(cleared[own.get()], toRgb(theme.windowBg)));
    EXPECT_TRUE(near(left[own.get()], toRgb(marks.at(own.get()))));
    EXPECT_TRUE(near(right[own.get()], toRgb(theme.panelBg)));
  }

  // The main window draws and presents between and after the closes.
  auto mainPresents = [&](const Color& c) {
    gpuBeginWindowFrame(main->width, main->height, c.r, c.g, c.b, 1.0, true);
    const Rgb got = readPixel(main->width - 5, main->height - 5);
    swapBuffers(*main);
    return near(got, toRgb(c));
  };
  closeOwnWindow(*app, *notes);
  EXPECT_EQ(currentDrawable(), mainId) << "after closing one";
  EXPECT_TRUE(mainPresents(rgba(0.2, 0.4, 0.6, 1)));
  closeAllOwnWindows(*app);
  EXPECT_TRUE(app->ownWindowList.empty());
  EXPECT_EQ(currentDrawable(), mainId) << "after closing all";
  EXPECT_TRUE(mainPresents(rgba(0.6, 0.3, 0.1, 1)));

  releaseCanvasGpu(*app->canvas);
  app->ui.reset();
  closeWindow(*main);
}

}  // namespace
}  // namespace mirsel
