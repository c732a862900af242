// The first picture: the graphics start-up opens the main window on the X server with an OpenGL
// context, the GPU layer clears a frame, and the X server's own tools see the window and its
// pixels.
#include <gtest/gtest.h>

#include <cstring>

#include "base/errors.h"
#include "gpu/gpu.h"
#include "platform/chooser.h"
#include "platform/graphics.h"
#include "platform/x11_internal.h"
#include "platform/x11lib.h"
#include "platform/x11window.h"
#include "support/platform/testutil.h"
#include "support/platform/xserver.h"

namespace mirsel {
namespace {

using testutil::EnvVar;
using testutil::ScratchDir;
using testutil::hexId;
using testutil::run;

// The pixel at (x, y) of an `xwd` dump of a 24-bit TrueColor window: the header's fields are
// big-endian 32-bit words, the colour map follows the header, then the rows.
bool xwdPixel(const std::string& dump, uint32_t x, uint32_t y, uint8_t rgb[3]) {
  // Reads header word i. Past the end of the dump it gives 0, so an empty or cut-off dump has
  // bitsPerPixel 0 and is turned down by the check below.
  auto word = [&](size_t i) -> uint32_t {
    if (4 * i + 4 > dump.size()) return 0;
    const auto* p = reinterpret_cast<const unsigned char*>(dump.data()) + 4 * i;
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
  };
  uint32_t headerSize = word(0), width = word(4), height = word(5), byteOrder = word(7), bitsPerPixel = word(11),
           bytesPerLine = word(12), redMask = word(14), greenMask = word(15), blueMask = word(16), ncolors = word(19);
  if (bitsPerPixel != 32 || x >= width || y >= height) return false;
  // A colour map entry takes 12 bytes, and rows are bytesPerLine apart, which may include padding.
  // With a 107-byte header, 256 colours and 6000 bytes per line, pixel (2, 1) starts at 107 + 3072
  // + 6000 + 8 = 9187. The casts keep the sum from wrapping at 32 bits.
  size_t at = size_t(headerSize) + size_t(ncolors) * 12 + size_t(y) * bytesPerLine + size_t(x) * 4;
  if (at + 4 > dump.size()) return false;
  const auto* p = reinterpret_cast<const unsigned char*>(dump.data()) + at;
  // The pixels have their own byte order, apart from the big-endian header: 0 means least
  // significant byte first.
  uint32_t v = byteOrder == 0 ? (uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0])
                              : (uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]);
  // Shifts the pixel down by the number of zero bits below the mask. With mask 0xff0000 the shift
  // is 16, so 0x336699 gives 0x33, which is 51. The 0xff assumes channels eight bits wide.
  auto channel = [&](uint32_t mask) {
    int shift = 0;
    while (mask && !(mask & 1)) {
      mask >>= 1;
      ++shift;
    }
    return uint8_t((v >> shift) & 0xff);
  };
  rgb[0] = channel(redMask);
  rgb[1] = channel(greenMask);
  rgb[2] = channel(blueMask);
  return true;
}

// Members are built in declaration order, so config must stay ahead of xdg, which takes its path
// from it. They are destroyed in reverse, the directory last. Declare this before the start-up
// under test, which has to see these variables.
struct StartEnv {
  ScratchDir config{"milestone"};
  EnvVar xdg{"XDG_CONFIG_HOME", config.str()};
  EnvVar graphics{"MIRSEL_GRAPHICS", "gl"};
  EnvVar backend{"MIRSEL_BACKEND", std::nullopt};
  EnvVar wayland{"WAYLAND_DISPLAY", std::nullopt};
  EnvVar glVersion{"MESA_GL_VERSION_OVERRIDE", std::nullopt};
  EnvVar glslVersion{"MESA_GLSL_VERSION_OVERRIDE", std::nullopt};
  // The start-up writes "opengl" here, and the file must be gone once the first frame has been
  // swapped or the start has failed.
  std::string marker() const { return config.str("mirsel/graphics-starting"); }
};

class Milestone : public testing::Test {
 protected:
  void SetUp() override {
    const char* d = std::getenv("DISPLAY");
    // GTEST_FAIL returns from SetUp, so the libraries are not bound, and googletest then skips the
    // test body.
    if (!d || !*d) GTEST_FAIL() << "no X display";
    bindX11Libraries();
    resetBackendDescription();
  }
};

// Follows one frame from the GPU layer to the X server: clear, read back, swap, then compare what
// xwd, xprop and xwininfo report. It closes the window at the end, so callers must not use it
// afterwards.
void checkWindow(Window& w, int32_t expectW, int32_t expectH, const StartEnv& env) {
  auto* x = dynamic_cast<X11Window*>(w.platform.get());
  ASSERT_TRUE(x);
  EXPECT_EQ(w.width, expectW);
  EXPECT_EQ(w.height, expectH);
  EXPECT_EQ(testutil::readFile(env.marker()), "opengl");
  EXPECT_EQ(backendDescription(), "X11");

  makeCurrent(w);
  // The colours are chosen to land on whole bytes: 0.2 * 255 = 51, 0.4 * 255 = 102, 0.6 * 255 =
  // 153. The read-back comes before the swap, because OpenGL leaves the back buffer undefined
  // after it.
  gpuBeginWindowFrame(w.width, w.height, 0.2, 0.4, 0.6, 1.0, true);
  uint8_t px[4 * 4 * 4] = {};
  gpuReadWindowPixels(0, 0, 4, 4, px);
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(px[4 * i + 0], 51);
    EXPECT_EQ(px[4 * i + 1], 102);
    EXPECT_EQ(px[4 * i + 2], 153);
    EXPECT_EQ(px[4 * i + 3], 255);
  }
  swapBuffers(w);
  EXPECT_FALSE(std::filesystem::exists(env.marker()));
  // xwd is another client with its own connection, so the server must have handled this one's
  // requests before the dump is taken. The 0 keeps queued events.
  x11::api.XSync(x->display(), 0);

  const std::string id = hexId(x->windowId());
  std::string dumpPath = env.config.str("window.xwd");
  run("xwd -silent -id " + id + " -out " + dumpPath);
  std::string dump = testutil::readFile(dumpPath);
  // Two opposite corners and the centre show that the clear covered the whole window; for 1500 by
  // 900 these are (0, 0), (750, 450) and (1499, 899).
  for (auto [px0, py0] : {std::pair<uint32_t, uint32_t>{0, 0}, {uint32_t(expectW) / 2, uint32_t(expectH) / 2},
                          {uint32_t(expectW) - 1, uint32_t(expectH) - 1}}) {
    uint8_t rgb[3] = {};
    ASSERT_TRUE(xwdPixel(dump, px0, py0, rgb)) << dump.size();
    EXPECT_EQ(rgb[0], 51);
    EXPECT_EQ(rgb[1], 102);
    EXPECT_EQ(rgb[2], 153);
  }

  std::string props = run("xprop -id " + id + " WM_CLASS WM_NAME _NET_WM_STATE");
  EXPECT_NE(props.find("WM_CLASS(STRING) = \"mirsel\", \"Mirsel\""), std::string::npos) << props;
  EXPECT_NE(props.find("WM_NAME(STRING) = \"Mirsel\""), std::string::npos) << props;
  EXPECT_NE(props.find("_NET_WM_STATE_MAXIMIZED_VERT"), std::string::npos) << props;
  EXPECT_NE(props.find("_NET_WM_STATE_MAXIMIZED_HORZ"), std::string::npos) << props;
  std::string info = run("xwininfo -id " + id);
  // The newline ends the number, so a width of 15000 cannot pass for 1500.
  EXPECT_NE(info.find("Width: " + std::to_string(expectW) + "\n"), std::string::npos) << info;
  EXPECT_NE(info.find("Height: " + std::to_string(expectH) + "\n"), std::string::npos) << info;
  closeWindow(w);
}

TEST_F(Milestone, MainWindowDrawsAndTheServerSeesIt) {
  // xwd reads the screen: a window of another test on the shared server could lie on top.
  testutil::PrivateXvfb server;
  ASSERT_FALSE(server.display.empty());
  // Must come before the start, which would otherwise open the window on the shared server. Locals
  // go in reverse order, so the window reference is released before the private server.
  EnvVar display("DISPLAY", server.display);
  StartEnv env;
  WindowRef w = startGraphics("Mirsel", 1500, 900, true);
  EXPECT_EQ(gpuBackend, GpuBackendKind::openGL);
  EXPECT_STREQ(std::getenv("MESA_GL_VERSION_OVERRIDE"), "3.3");
  EXPECT_TRUE(graphicsNotes.empty());
  EXPECT_TRUE(graphicsStatus.empty());
  checkWindow(*w, 1500, 900, env);
}

TEST_F(Milestone, XftDpi144ScalesTheMainWindow) {
  testutil::PrivateXvfb server;
  ASSERT_FALSE(server.display.empty());
  EnvVar display("DISPLAY", server.display);
  // The resource has to be on the root window before the start reads it. Against the usual 96 dpi,
  // 144 gives a scale of 1.5, so 1500 by 900 becomes 2250 by 1350 pixels.
  run("xprop -root -f RESOURCE_MANAGER 8s -set RESOURCE_MANAGER 'Xft.dpi: 144'");
  StartEnv env;
  WindowRef w = startGraphics("Mirsel", 1500, 900, true);
  EXPECT_EQ(w->scale, 1.5);
  checkWindow(*w, 2250, 1350, env);
}

// The strings that `glxinfo -B` reports for the driver under the same environment.
std::string glxinfoField(const std::string& text, const std::string& field) {
  // The leading newline ties the match to the start of a line, which is why the caller puts one
  // before the output of glxinfo.
  size_t at = text.find("\n" + field + ": ");
  if (at == std::string::npos) return {};
  // The 3 counts the newline, the colon and the space around the field name. If no newline follows
  // the value, substr stops at the end of the text.
  at += field.size() + 3;
  return text.substr(at, text.find('\n', at) - at);
}

TEST_F(Milestone, DriverRefusalCarriesTheDriversOwnStrings) {
  // In this style the child runs the test binary anew and goes through this body again up to its
  // own EXPECT_EXIT.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  StartEnv env;
  // Declared after env, so that it replaces the value StartEnv gave the same variable.
  EnvVar old("MESA_GL_VERSION_OVERRIDE", "3.2");
  std::string info = "\n" + run("/usr/bin/glxinfo -B");
  std::string version = glxinfoField(info, "OpenGL version string");
  ASSERT_EQ(version.rfind("3.2 (Compatibility Profile)", 0), 0u) << info;
  const std::string expected = "Mirsel needs OpenGL 3.3 to draw, and " + glxinfoField(info, "OpenGL renderer string") +
                               " (" + glxinfoField(info, "OpenGL vendor string") + ") offers OpenGL " + version +
                               " only.";
  // A fresh process, so that the driver reads the overridden version.
  auto attempt = [&] {
    try {
      createX11Window("Mirsel", 200, 100, true);
    } catch (const GpuStartError& e) {
      std::fprintf(stderr, "[%s]\n", e.what());
      // The exit code carries the result out of the child: 3 for the expected message, 4 for
      // another one, 5 if the window opened after all. The message also goes to stderr to explain
      // a 4.
      std::exit(e.what() == expected ? 3 : 4);
    }
    std::exit(5);
  };
  EXPECT_EXIT(attempt(), testing::ExitedWithCode(3), "");

  // With only OpenGL asked for, the failure is the end; the caller shows it in the fatal box as the
  // program does. A stub zenity stands first on PATH.
  ScratchDir bin("milestone-bin");
  const std::string argsFile = bin.str("zenity.args");
  // The stub writes a "--" line after each argument, so that arguments with line breaks, such as
  // the body, can still be told apart.
  testutil::writeScript(bin.str("zenity"), "for a in \"$@\"; do printf '%s\\n--\\n' \"$a\"; done > \"" + argsFile +
                                               "\"\n");
  EnvVar path("PATH", bin.str());
  auto start = [] {
    try {
      startGraphics("Mirsel", 1500, 900, true);
    } catch (const GraphicsStartError& e) {
      showFatalError("Mirsel could not start", e.what());
      std::exit(1);
    }
    std::exit(0);
  };
  const std::string body = "Mirsel cannot draw on this computer.\n\nOpenGL could not start: " + expected + "\n\n" +
                           driverAdvice;
  // The driver's strings contain parentheses, which a regular expression would read as groups, so
  // .* stands for them here. The exact text is compared through the stub's arguments below.
  std::string pattern = "Mirsel: OpenGL could not start: Mirsel needs OpenGL 3\\.3 to draw, and .* only\\.\n"
                        "Mirsel: Mirsel could not start: Mirsel cannot draw on this computer\\.\n\n"
                        "OpenGL could not start: Mirsel needs OpenGL 3\\.3 .* only\\.\n\nInstalling the graphics";
  EXPECT_EXIT(start(), testing::ExitedWithCode(1), pattern);
  EXPECT_EQ(testutil::readFile(argsFile),
            "--error\n--\n--no-wrap\n--\n--title=Mirsel could not start\n--\n--text=" + body + "\n--\n");
  EXPECT_FALSE(std::filesystem::exists(env.marker()));
}

}  // namespace
}  // namespace mirsel
