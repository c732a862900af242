/*
 * Checks X11 windows against a running X server, along with two helpers that need none: the scale
 * read from Xft.dpi and the Mesa version variables. Several tests create a window and then
 * question the server with xprop and xwininfo, so they see what other programs see and not just
 * the window's own fields. A second group puts a wrapper around glXGetProcAddressARB in the shared
 * api table before creating its windows, so that function lookups pass through it, and takes it
 * out again afterwards.
 */
#include "platform/x11window.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstring>

#include "base/errors.h"
#include "gpu/gpu.h"
#include "platform/x11_internal.h"
#include "platform/x11lib.h"
#include "support/platform/testutil.h"
#include "support/platform/xserver.h"

namespace mirsel {
namespace {

using testutil::EnvVar;
using testutil::hexId;
using testutil::run;

TEST(XftDpiScale, ResourceStrings) {
  // The scale is the dpi divided by 96 and never below 1: 120 gives 1.25, while 20 and 30 would
  // fall under 1 and give 1.0. Spaces, a tab or nothing may follow the colon, and the last newline
  // may be missing. Text that is not a number, or a different key, counts as no setting.
  struct Case {
    const char* text;
    double scale;
  } cases[] = {
      {"Xft.dpi: 96\n", 1.0},
      {"Xft.dpi: 120\n", 1.25},
      {"Xft.dpi:\t144\n", 1.5},
      {"Xft.antialias: 1\nXft.dpi:   192\nXft.hinting: 1\n", 2.0},
      {"Xft.dpi: 20\n", 1.0},
      {"Xft.dpi: 30\n", 1.0},
      {"Xft.dpi: 144.0\n", 1.5},
      {"Xft.dpi:144", 1.5},
      {"Xft.dpi: 1.2.3\n", 1.0},
      {"Xft.dpi: .\n", 1.0},
      {"Xft.dpi: big\n", 1.0},
      {"Xft.dpi:\n", 1.0},
      {"*dpi: 144\n", 1.0},
      {"", 1.0},
  };
  // Comparing doubles exactly works here because 1.0, 1.25, 1.5 and 2.0 have exact binary forms.
  for (const auto& c : cases) EXPECT_EQ(xftDpiScale(c.text), c.scale) << c.text;
  EXPECT_EQ(xftDpiScale(static_cast<const char*>(nullptr)), 1.0);
}

// The GL version variable decides for both. If it is set, neither is touched, so the GLSL one
// stays unset in the second block. If it is unset it becomes 3.3, and the GLSL variable is filled
// in only where it has no value, so 450 survives in the third.
TEST(MesaOverrides, SetOnlyWhenTheVersionIsUnset) {
  {
    EnvVar a("MESA_GL_VERSION_OVERRIDE", std::nullopt), b("MESA_GLSL_VERSION_OVERRIDE", std::nullopt);
    setMesaOverrides();
    EXPECT_STREQ(std::getenv("MESA_GL_VERSION_OVERRIDE"), "3.3");
    EXPECT_STREQ(std::getenv("MESA_GLSL_VERSION_OVERRIDE"), "330");
  }
  {
    EnvVar a("MESA_GL_VERSION_OVERRIDE", "4.5"), b("MESA_GLSL_VERSION_OVERRIDE", std::nullopt);
    setMesaOverrides();
    EXPECT_STREQ(std::getenv("MESA_GL_VERSION_OVERRIDE"), "4.5");
    EXPECT_EQ(std::getenv("MESA_GLSL_VERSION_OVERRIDE"), nullptr);
  }
  {
    EnvVar a("MESA_GL_VERSION_OVERRIDE", std::nullopt), b("MESA_GLSL_VERSION_OVERRIDE", "450");
    setMesaOverrides();
    EXPECT_STREQ(std::getenv("MESA_GL_VERSION_OVERRIDE"), "3.3");
    EXPECT_STREQ(std::getenv("MESA_GLSL_VERSION_OVERRIDE"), "450");
  }
}

class X11WindowTest : public testing::Test {
 protected:
  void SetUp() override {
    const char* d = std::getenv("DISPLAY");
    // A missing display is a failure, not a skip, and the macro returns before the libraries are
    // bound. Binding has to come before a test calls through x11::api.
    if (!d || !*d) GTEST_FAIL() << "no X display";
    bindX11Libraries();
  }
};

TEST_F(X11WindowTest, MainWindowPropertiesAndLocale) {
  // Set before the window is created, since creating it is what takes the character type from the
  // environment.
  EnvVar lcAll("LC_ALL", "C.UTF-8");
  auto w = createX11Window("Mirsel test", 300, 200, true);
  // Only the character type follows the locale: numbers keep their point.
  EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
  EXPECT_STREQ(std::setlocale(LC_CTYPE, nullptr), "C.UTF-8");
  // The locale belongs to the whole process, so the character type is put back for the tests that
  // follow.
  std::setlocale(LC_CTYPE, "C");
  EXPECT_EQ(w->width(), 300);
  EXPECT_EQ(w->height(), 200);
  EXPECT_EQ(w->scale(), 1.0);
  EXPECT_FALSE(w->isChild());
  ASSERT_EQ(x11Windows().size(), 1u);
  EXPECT_EQ(x11Windows()[0], w.get());
  std::string id = hexId(w->windowId());
  std::string props = run("xprop -id " + id + " WM_CLASS WM_NAME _NET_WM_STATE");
  EXPECT_NE(props.find("WM_CLASS(STRING) = \"mirsel\", \"Mirsel\""), std::string::npos) << props;
  EXPECT_NE(props.find("WM_NAME(STRING) = \"Mirsel test\""), std::string::npos) << props;
  EXPECT_NE(props.find("_NET_WM_STATE(ATOM) = _NET_WM_STATE_MAXIMIZED_VERT, _NET_WM_STATE_MAXIMIZED_HORZ"),
            std::string::npos)
      << props;
  std::string protocols = run("xprop -id " + id + " WM_PROTOCOLS");
  EXPECT_NE(protocols.find("WM_DELETE_WINDOW"), std::string::npos) << protocols;
  std::string info = run("xwininfo -id " + id);
  EXPECT_NE(info.find("Width: 300"), std::string::npos) << info;
  EXPECT_NE(info.find("Height: 200"), std::string::npos) << info;
  EXPECT_NE(info.find("Map State: IsViewable"), std::string::npos) << info;

  w->setTitle("");
  // xprop is a separate client. Without the sync the title change could still sit in this
  // connection's buffer when xprop asks for the name.
  x11::api.XSync(w->display(), 0);
  std::string name = run("xprop -id " + id + " WM_NAME");
  EXPECT_EQ(name, "WM_NAME(STRING) = \n");
  w->destroy();
  EXPECT_TRUE(x11Windows().empty());
  w->destroy();  // a second close does nothing
}

TEST_F(X11WindowTest, NotMaximizedHasNoStateProperty) {
  auto w = createX11Window("plain", 64, 48, false);
  std::string props = run("xprop -id " + hexId(w->windowId()) + " _NET_WM_STATE");
  EXPECT_EQ(props.find("MAXIMIZED"), std::string::npos) << props;
}

TEST_F(X11WindowTest, ChildWindowSharesTheContextAndGoesFirst) {
  auto main = createX11Window("Mirsel", 200, 100, false);
  // newChild returns the general platform window type; the cast gives access to the X11 members
  // used below.
  auto child = std::dynamic_pointer_cast<X11Window>(main->newChild("Tool Database", 120, 80));
  ASSERT_TRUE(child);
  EXPECT_TRUE(child->isChild());
  EXPECT_EQ(child->display(), main->display());
  EXPECT_EQ(x11Windows().size(), 2u);
  std::string props = run("xprop -id " + hexId(child->windowId()) + " WM_CLASS WM_TRANSIENT_FOR WM_NAME");
  EXPECT_NE(props.find("WM_TRANSIENT_FOR(WINDOW): window id # " + hexId(main->windowId())), std::string::npos)
      << props;
  EXPECT_NE(props.find("\"mirsel\", \"Mirsel\""), std::string::npos) << props;
  child->makeCurrent();
  child->swap();
  // Only the child is destroyed. The display connection is shared, so it has to stay open for the
  // main window, which is drawn and queried next.
  child->destroy();
  EXPECT_EQ(x11Windows().size(), 1u);
  // The main window's display and context still work.
  main->makeCurrent();
  main->swap();
  x11::api.XSync(main->display(), 0);
  EXPECT_NE(run("xwininfo -id " + hexId(main->windowId())).find("Width: 200"), std::string::npos);
}

TEST_F(X11WindowTest, ProtocolErrorsAreRecordedNotFatal) {
  auto w = createX11Window("errors", 32, 32, false);
  // The counter is not reset between tests, so the check compares it with its value from just
  // before the bad request.
  int before = x11ProtocolErrorCount();
  // A window id that does not exist: Xlib's default handler would end the process here.
  x11::api.XMapWindow(w->display(), 0x3fffff0);
  // X errors arrive some time after the request. XSync waits until the server has handled
  // everything sent, so the handler has run before the count is read.
  x11::api.XSync(w->display(), 0);
  EXPECT_EQ(x11ProtocolErrorCount(), before + 1);
}

TEST_F(X11WindowTest, NoDisplayIsAnOSError) {
  EnvVar display("DISPLAY", ":9999");
  try {
    createX11Window("x", 10, 10, false);
    FAIL() << "no error";
  } catch (const GpuStartError&) {
    FAIL() << "not a start error";
  } catch (const OSError& e) {
    EXPECT_STREQ(e.what(), "Cannot open X display");
  }
}

// The scale comes from Xft.dpi in the root window's resources; a private server keeps the change
// away from the other tests.
TEST_F(X11WindowTest, XftDpiScalesTheWindow) {
  testutil::PrivateXvfb server;
  ASSERT_FALSE(server.display.empty());
  EnvVar display("DISPLAY", server.display);
  // Format 8s stores the property as 8-bit text. The shell's printf turns the escaped t into a
  // real tab and ends the line.
  run("xprop -root -f RESOURCE_MANAGER 8s -set RESOURCE_MANAGER \"$(printf 'Xft.dpi:\\t144\\n')\"");
  auto w = createX11Window("Mirsel", 1500, 900, true);
  // 144 divided by 96 is 1.5, so 1500x900 becomes 2250x1350. The child takes the same scale:
  // 100x60 becomes 150x90.
  EXPECT_EQ(w->scale(), 1.5);
  EXPECT_EQ(w->width(), 2250);
  EXPECT_EQ(w->height(), 1350);
  std::string info = run("xwininfo -id " + hexId(w->windowId()));
  EXPECT_NE(info.find("Width: 2250"), std::string::npos) << info;
  EXPECT_NE(info.find("Height: 1350"), std::string::npos) << info;
  auto child = w->newChild("Notes", 100, 60);
  EXPECT_EQ(child->width(), 150);
  EXPECT_EQ(child->height(), 90);
  child->destroy();
  w->destroy();
}

}  // namespace
}  // namespace mirsel

namespace mirsel {
namespace {

// glXGetProcAddressARB seen through a wrapper: it can hide glXCreateContextAttribsARB, and it
// hands out a glXSwapIntervalEXT that records the intervals asked for.
using GetProc = void (*(*)(const unsigned char*))();
// The lookup function that was in the api table before the wrapper; null until the fixture has
// first been set up.
GetProc realGetProc = nullptr;
bool hideCreateContextAttribs = false;
std::vector<int> swapIntervals;

void recordSwapInterval(x11::Display*, x11::GLXDrawable, int interval) { swapIntervals.push_back(interval); }

// Answers two names itself and passes the rest on. The hidden one returns null, as a driver
// without that function would, and the swap interval one returns the recorder, so no real interval
// is set.
void (*wrappedGetProc(const unsigned char* name))() {
  const char* n = reinterpret_cast<const char*>(name);
  if (hideCreateContextAttribs && std::strcmp(n, "glXCreateContextAttribsARB") == 0) return nullptr;
  if (std::strcmp(n, "glXSwapIntervalEXT") == 0) return reinterpret_cast<void (*)()>(recordSwapInterval);
  return realGetProc(name);
}

class GlxLookupTest : public X11WindowTest {
 protected:
  void SetUp() override {
    X11WindowTest::SetUp();
    if (IsSkipped()) return;
    // Saved before it is replaced. In the opposite order the wrapper would save itself and call
    // itself without end.
    realGetProc = x11::api.glXGetProcAddressARB;
    x11::api.glXGetProcAddressARB = wrappedGetProc;
    swapIntervals.clear();
    hideCreateContextAttribs = false;
  }
  void TearDown() override {
    // The api table is shared by the whole process, so later tests need the real lookup back.
    if (realGetProc) x11::api.glXGetProcAddressARB = realGetProc;
  }
};

TEST_F(GlxLookupTest, SwapIntervalFollowsMirselUnpaced) {
  // Only the exact text "1" turns pacing off and asks for interval 0. "true", "yes", "01", an
  // empty value and an unset variable all keep interval 1.
  struct Case {
    std::optional<std::string> value;
    int interval;
  } cases[] = {{"1", 0}, {"true", 1}, {"yes", 1}, {"01", 1}, {"", 1}, {std::nullopt, 1}};
  for (const auto& c : cases) {
    EnvVar unpaced("MIRSEL_UNPACED", c.value);
    swapIntervals.clear();
    auto w = createX11Window("paced", 32, 32, false);
    EXPECT_EQ(swapIntervals, std::vector<int>{c.interval}) << c.value.value_or("unset");
  }
  // A child window presents unpaced, set once on its first makeCurrent.
  auto main = createX11Window("paced", 32, 32, false);
  auto child = main->newChild("child", 16, 16);
  // Cleared after both windows exist, which drops what their creation recorded. Three makeCurrent
  // calls then leave a single 0: the child's second call and the main window's call add nothing.
  swapIntervals.clear();
  child->makeCurrent();
  child->makeCurrent();
  main->makeCurrent();
  EXPECT_EQ(swapIntervals, std::vector<int>{0});
}

TEST_F(GlxLookupTest, WithoutCreateContextAttribsTheOldCallServes) {
  // Must be set before the window is created, because the context is made during creation. SetUp
  // turns it off again for the next test.
  hideCreateContextAttribs = true;
  auto w = createX11Window("old driver", 48, 32, false);
  w->makeCurrent();
  // glXCreateNewContext gives the compatibility profile, at the version Mesa is told to offer.
  EXPECT_NE(gpuInfo().version.find("Compatibility Profile"), std::string::npos) << gpuInfo().version;
  w->swap();
  EXPECT_FALSE(w->destroyed());
}

// A Vulkan window whose surface cannot be made (no driver here) gives the reason as the start-up's
// error and leaves no window behind.
TEST_F(X11WindowTest, AVulkanWindowWithoutDriverLeavesNothing) {
  // The Vulkan loader takes its driver list from this variable; a path that does not exist leaves
  // it with none, even on a machine that has a driver.
  testutil::EnvVar icd("VK_ICD_FILENAMES", "/nonexistent/no-driver.json");
  gpuBackend = GpuBackendKind::vulkan;
  size_t before = x11Windows().size();
  try {
    createX11Window("vk", 32, 32, false);
    // ADD_FAILURE lets the test run on, whereas FAIL would return from here and leave gpuBackend
    // on vulkan for the tests that follow.
    ADD_FAILURE() << "no error";
  } catch (const GpuStartError& e) {
    EXPECT_STREQ(e.what(), "This computer has no Vulkan driver");
  }
  gpuBackend = GpuBackendKind::openGL;
  // Compared with the count from before the attempt, so a window that was listed and then failed
  // to get its surface must have been taken off the list again.
  EXPECT_EQ(x11Windows().size(), before);
}

}  // namespace
}  // namespace mirsel
