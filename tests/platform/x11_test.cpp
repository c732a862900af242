#include "platform/x11window.h"

#include <gtest/gtest.h>

#include <clocale>

#include "base/errors.h"
#include "platform/x11_internal.h"
#include "platform/x11lib.h"
#include "testutil.h"
#include "xserver.h"

namespace mirsel {
namespace {

using testutil::EnvVar;
using testutil::run;

std::string hexId(unsigned long id) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "0x%lx", id);
  return buf;
}

TEST(XftDpiScale, ResourceStrings) {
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
  for (const auto& c : cases) EXPECT_EQ(xftDpiScale(c.text), c.scale) << c.text;
  EXPECT_EQ(xftDpiScale(static_cast<const char*>(nullptr)), 1.0);
}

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
    if (!d || !*d) GTEST_SKIP() << "no X display";
    bindX11Libraries();
  }
};

TEST_F(X11WindowTest, MainWindowPropertiesAndLocale) {
  EnvVar lcAll("LC_ALL", "C.UTF-8");
  auto w = createX11Window("Mirsel test", 300, 200, true);
  // Only the character type follows the locale: numbers keep their point.
  EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
  EXPECT_STREQ(std::setlocale(LC_CTYPE, nullptr), "C.UTF-8");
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
  int before = x11ProtocolErrorCount();
  // A window id that does not exist: Xlib's default handler would end the process here.
  x11::api.XMapWindow(w->display(), 0x3fffff0);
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
  run("xprop -root -f RESOURCE_MANAGER 8s -set RESOURCE_MANAGER \"$(printf 'Xft.dpi:\\t144\\n')\"");
  auto w = createX11Window("Mirsel", 1500, 900, true);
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
