// Wayland windows against a private headless weston: the window opens with an OpenGL context,
// a cleared frame reads back and shows on weston's screen under our title bar, scales, frame
// pacing, fall-backs to X11 and a compositor that goes away.
#include <gtest/gtest.h>


#include "base/errors.h"
#include "fonts/ttf.h"
#include "gpu/gpu.h"
#include "platform/chooser.h"
#include "platform/wayland_internal.h"
#include "platform/window.h"
#include "support/platform/testutil.h"
#include "support/platform/weston.h"

namespace mirsel {
namespace {

using testutil::EnvVar;
using testutil::PrivateWeston;
using testutil::run;

struct WaylandEnv {
  testutil::ScratchDir config{"wayland"};
  EnvVar xdg{"XDG_CONFIG_HOME", config.str()};
  EnvVar backend{"MIRSEL_BACKEND", "wayland"};
  EnvVar graphics{"MIRSEL_GRAPHICS", "gl"};
  EnvVar session{"XDG_SESSION_TYPE", "wayland"};
  EnvVar glVersion{"MESA_GL_VERSION_OVERRIDE", std::nullopt};
  EnvVar glslVersion{"MESA_GLSL_VERSION_OVERRIDE", std::nullopt};
  WaylandEnv() { resetBackendDescription(); }
};

WlWindow& wlOf(Window& w) {
  auto* p = dynamic_cast<WlWindow*>(w.platform.get());
  if (!p) throw std::runtime_error("not a Wayland window");
  return *p;
}

void clearAndCheck(Window& w, double r, double g, double b) {
  makeCurrent(w);
  gpuBeginWindowFrame(w.width, w.height, r, g, b, 1.0, true);
  uint8_t px[4 * 4 * 4] = {};
  gpuReadWindowPixels(0, 0, 4, 4, px);
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(px[4 * i + 0], uint8_t(r * 255 + 0.5));
    EXPECT_EQ(px[4 * i + 1], uint8_t(g * 255 + 0.5));
    EXPECT_EQ(px[4 * i + 2], uint8_t(b * 255 + 0.5));
  }
}

// weston's screen through its screenshooter, measured by Pillow: the box of the pixels in the
// clear colour, and over the 34 rows above it the count of title-bar background pixels, dark
// pixels in the middle (the title) and dark pixels within 12 pixels of each button centre.
std::string screenFacts(const std::string& folder, int background) {
  run("cd '" + folder + "' && weston-screenshooter >/dev/null 2>&1");
  const char* script = R"PY(
import glob, sys
from PIL import Image
shots = sorted(glob.glob(sys.argv[1] + '/wayland-screenshot-*.png'))
im = Image.open(shots[-1]).convert('RGB')
w, h = im.size
px = im.load()
xs = [x for x in range(w) for y in (h // 2,) if px[x, y] == (51, 102, 153)]
ys = [y for y in range(h) for x in (w // 2,) if px[x, y] == (51, 102, 153)]
if not xs or not ys:
    print('none'); sys.exit(0)
x0, x1, y0, y1 = min(xs), max(xs), min(ys), max(ys)
top = y0 - 34
bgc = int(sys.argv[2])
bg = sum(1 for y in range(top, y0 - 1) for x in range(x0, x1 + 1) if px[x, y] == (bgc, bgc, bgc))
def dark(xa, xb, ya, yb):
    return sum(1 for y in range(ya, yb) for x in range(xa, xb) if sum(px[x, y]) < 3 * 200)
W = x1 - x0 + 1
title = dark(x0 + W // 2 - 100, x0 + W // 2 + 100, top + 5, top + 29)
buttons = [dark(x0 + W - c - 12, x0 + W - c + 12, top + 5, top + 29) for c in (18, 50, 82)]
sep = sum(1 for x in range(x0, x1 + 1) if px[x, y0 - 1] == (207, 207, 207))
print(x0, y0, x1 - x0 + 1, y1 - y0 + 1, bg, title, *buttons, sep)
)PY";
  testutil::writeFile(folder + "/facts.py", script);
  return run("/usr/bin/python3 '" + folder + "/facts.py' '" + folder + "' " + std::to_string(background));
}

TEST(WaylandWindow, OpensOnWestonAndTheScreenShowsTheFrameUnderOurTitleBar) {
  PrivateWeston weston({"--debug"});
  ASSERT_TRUE(weston.running());
  WaylandEnv env;
  WindowRef w = newWindow("Mirsel title", 900, 600, false);
  EXPECT_EQ(backendDescription(), "Wayland");
  WlWindow& wl = wlOf(*w);
  EXPECT_TRUE(wl.clientDecorations);
  EXPECT_FALSE(wl.fullscreen);
  EXPECT_EQ(w->scale, 1.0);
  EXPECT_EQ(w->width, 900);
  EXPECT_EQ(w->height, 600);
  EXPECT_STREQ(std::getenv("MESA_GL_VERSION_OVERRIDE"), "3.3");
  EXPECT_STREQ(std::getenv("MESA_GLSL_VERSION_OVERRIDE"), "330");
  setTitleFont(*w, loadFontFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));

  clearAndCheck(*w, 0.2, 0.4, 0.6);
  swapBuffers(*w);
  // Frames for a second: weston fades new windows in.
  for (int i = 0; i < 60; ++i) {
    pollEvents(*w);
    clearAndCheck(*w, 0.2, 0.4, 0.6);
    swapBuffers(*w);
  }
  // weston without a seat leaves the window inactive: the light inactive background then.
  std::string facts = screenFacts(weston.runtime.str(), wl.activated ? 0xEB : 0xF6);
  std::istringstream in(facts);
  int x0 = 0, y0 = 0, width = 0, height = 0, bg = 0, title = 0, close = 0, maximise = 0, minimise = 0, sep = 0;
  in >> x0 >> y0 >> width >> height >> bg >> title >> close >> maximise >> minimise >> sep;
  ASSERT_TRUE(in) << facts;
  EXPECT_EQ(width, 900) << facts;
  EXPECT_EQ(height, 600) << facts;
  EXPECT_GT(bg, 900 * 33 * 8 / 10) << facts;  // most of the title bar is its background
  EXPECT_GT(title, 20) << facts;              // the title text
  EXPECT_GT(close, 5) << facts;               // and the three button glyphs
  EXPECT_GT(maximise, 5) << facts;
  EXPECT_GT(minimise, 5) << facts;
  EXPECT_GT(sep, 890) << facts;  // the separator row right above the content
  closeWindow(*w);
}

TEST(WaylandWindow, MaximisedMainWindowFillsTheWorkArea) {
  PrivateWeston weston;
  ASSERT_TRUE(weston.running());
  WaylandEnv env;
  WindowRef w = newWindow("Mirsel", 800, 600, true);
  for (int i = 0; i < 20 && !wlOf(*w).maximized; ++i) {
    pollEvents(*w);
    swapBuffers(*w);
  }
  WlWindow& wl = wlOf(*w);
  EXPECT_TRUE(wl.maximized);
  EXPECT_GT(w->width, 800);  // weston's 1600 x 1000 output less its panel and our title bar
  clearAndCheck(*w, 0.5, 0.25, 0.0);
  closeWindow(*w);
}

TEST(WaylandWindow, OutputScaleTwoGivesTwiceThePixelsFromTheStart) {
  PrivateWeston weston({"--scale=2"});
  ASSERT_TRUE(weston.running());
  WaylandEnv env;
  WindowRef w = newWindow("Mirsel", 500, 300, false);
  EXPECT_EQ(w->scale, 2.0);
  EXPECT_EQ(w->width, 1000);
  EXPECT_EQ(w->height, 600);
  EXPECT_EQ(wlOf(*w).decorationScale, 2);
  clearAndCheck(*w, 0.0, 0.6, 0.2);
  uint8_t px[4] = {};
  gpuReadWindowPixels(999, 599, 1, 1, px);
  EXPECT_EQ(px[1], 153);
  swapBuffers(*w);
  closeWindow(*w);
}

TEST(WaylandWindow, SwapsArePacedByFrameCallbacks) {
  PrivateWeston weston;
  ASSERT_TRUE(weston.running());
  WaylandEnv env;
  WindowRef w = newWindow("Mirsel", 400, 300, false);
  WlWindow& wl = wlOf(*w);
  const int n = 30;
  int waited = 0;
  for (int i = 0; i < n; ++i) {
    makeCurrent(*w);
    gpuBeginWindowFrame(w->width, w->height, 0.1, 0.1, 0.1, 1.0, true);
    const bool pending = wl.frameCallback != nullptr;
    const uint64_t shown = wl.framesShown, gaveUp = wl.frameWaitsGivenUp;
    swapBuffers(*w);
    // A swap with the last frame still on screen waits until the compositor shows it, or gives up
    // (after 50 ms) and presents anyway: a swap never hangs on a missing frame.
    if (pending) {
      ++waited;
      EXPECT_EQ(wl.framesShown - shown + wl.frameWaitsGivenUp - gaveUp, 1u) << "swap " << i;
    } else {
      EXPECT_EQ(wl.frameWaitsGivenUp, gaveUp) << "swap " << i;
    }
    EXPECT_NE(wl.frameCallback, nullptr) << "swap " << i;  // every present asks for its frame
    pollEvents(*w);
  }
  // weston's headless output repaints at 60 Hz and answers every frame asked for; the swaps draw
  // faster than that, so most of them find the last frame not yet shown. A loaded computer can keep
  // weston from answering some of them in time: those are given up, but the compositor still shows
  // frames.
  EXPECT_GT(waited, n / 2);
  EXPECT_GT(wl.framesShown, 0u);
  closeWindow(*w);
}

TEST(WaylandWindow, ACompositorThatGoesAwayClosesEveryWindowWithOneLine) {
  auto weston = std::make_unique<PrivateWeston>();
  ASSERT_TRUE(weston->running());
  WaylandEnv env;
  WindowRef w = newWindow("Mirsel", 400, 300, false);
  WindowRef child = newChildWindow(w, "Child", 300, 200);
  weston->stop();
  testing::internal::CaptureStderr();
  for (int i = 0; i < 5; ++i) pollEvents(*w);
  pollEvents(*child);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(w->closeRequested);
  EXPECT_TRUE(child->closeRequested);
  EXPECT_EQ(err.rfind("Mirsel: the connection to the Wayland compositor was lost (error ", 0), 0u) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  closeWindow(*w);
  EXPECT_TRUE(wlState().windows.empty()) << wlState().windows.size() << " " << wlState().windows[0]->title;
}

TEST(WaylandWindow, ChildWindowsKeepTheConnectionAndTheMainWindowEndsIt) {
  PrivateWeston weston;
  ASSERT_TRUE(weston.running());
  WaylandEnv env;
  WindowRef w = newWindow("Mirsel", 400, 300, false);
  WindowRef child = newChildWindow(w, "Child", 300, 200);
  clearAndCheck(*child, 0.6, 0.2, 0.4);
  swapBuffers(*child);
  closeWindow(*child);
  EXPECT_NE(wlState().display, nullptr);
  EXPECT_NE(wlState().eglContext, nullptr);
  clearAndCheck(*w, 0.2, 0.6, 0.4);
  swapBuffers(*w);
  WindowRef second = newChildWindow(w, "Second", 300, 200);
  // The main window goes first: the child still open goes with it, before the connection ends.
  closeWindow(*w);
  EXPECT_TRUE(wlState().windows.empty());
  EXPECT_EQ(wlState().display, nullptr);
  wlOf(*second).destroy();  // a second destroy does nothing
}

TEST(WaylandWindow, FullscreenShellFallsBackToX11) {
  if (!std::getenv("DISPLAY") || !*std::getenv("DISPLAY")) GTEST_FAIL() << "no X display";
  PrivateWeston weston({"--shell=fullscreen-shell.so"});
  ASSERT_TRUE(weston.running());
  WaylandEnv env;
  EnvVar backend("MIRSEL_BACKEND", std::nullopt);
  testing::internal::CaptureStderr();
  WindowRef w = newWindow("Mirsel", 400, 300, false);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(backendDescription(), "XWayland (the compositor has no xdg-shell)");
  EXPECT_NE(err.find("Mirsel: Wayland not used (the compositor has no xdg-shell), using X11\n"), std::string::npos)
      << err;
  EXPECT_EQ(dynamic_cast<WlWindow*>(w->platform.get()), nullptr);
  closeWindow(*w);
}

TEST(WaylandWindow, NoSocketCannotConnect) {
  testutil::ScratchDir runtime("wayland-empty");
  EnvVar dir("XDG_RUNTIME_DIR", runtime.str());
  EnvVar socket("WAYLAND_DISPLAY", "nobody-here");
  try {
    createWlWindow("Mirsel", 400, 300, false);
    ADD_FAILURE() << "a window without a compositor";
  } catch (const OSError& e) {
    EXPECT_STREQ(e.what(), "cannot connect to the Wayland compositor");
  }
}

TEST(WaylandWindow, MissingLibrariesAreNamedOnce) {
  PrivateWeston weston;
  ASSERT_TRUE(weston.running());
  WaylandEnv env;
  // Earlier windows of this process loaded the libraries: forget them, as a fresh start would.
  resetSystemLibraries();
  resetWaylandLibrariesForTests();
  systemLibrary(SystemLibraryId::xkbCommon).fileNames = {"libxkbcommon-not-here.so.0"};
  for (int i = 0; i < 2; ++i) {
    try {
      createWlWindow("Mirsel", 400, 300, false);
      ADD_FAILURE() << "loaded without libxkbcommon";
    } catch (const OSError& e) {
      EXPECT_STREQ(e.what(), "libxkbcommon.so.0 not found");
    }
  }
  resetSystemLibraries();
  resetWaylandLibrariesForTests();
  systemLibrary(SystemLibraryId::egl).fileNames = {"libEGL-not-here.so.1"};
  try {
    createWlWindow("Mirsel", 400, 300, false);
    ADD_FAILURE() << "a window without libEGL";
  } catch (const GpuStartError& e) {
    EXPECT_STREQ(e.what(), "OpenGL on Wayland: libEGL.so.1 not found");
  }
  resetSystemLibraries();
  resetWaylandLibrariesForTests();
}

}  // namespace
}  // namespace mirsel
