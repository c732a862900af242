/*
 * Calls openPlatformWindow with both window creators replaced by lambdas and the environment set
 * by hand, so no display is needed. What is checked is which creator ran, which window or error
 * came back, the backend description and the text on stderr. The creators and the description are
 * global state: each test saves the creators first and puts them back at the end, and resets the
 * description before it opens a window.
 */
#include "platform/chooser.h"

#include <gtest/gtest.h>

#include "base/errors.h"
#include "platform/recordingwindow.h"
#include "support/platform/testutil.h"

namespace mirsel {
namespace {

using testutil::EnvVar;
using testutil::ScratchDir;

// What the replaced Wayland creator does. The first two errors allow a fall-back to X11;
// otherError does not.
enum Outcome { ok, osError, gpuError, otherError };

// One row of input and expected result. An empty optional means the variable is unset, which is
// kept apart from one set to an empty text.
struct Case {
  const char* name;
  std::optional<std::string> backend, waylandDisplay, sessionType;
  // Whether a file named wayland-0 is in the runtime folder. It is a plain empty file, so its
  // being there is enough.
  bool socket;
  std::optional<std::string> display;
  Outcome wayland;
  const char* expect;  // "wayland", "x11" or "throw"
  bool triedWayland;
  const char* description;
  const char* stderrText;
};

TEST(OpenPlatformWindow, ChoiceTable) {
  // MIRSEL_BACKEND is read without regard to capitals, but XDG_SESSION_TYPE is not: "Wayland" with
  // a socket there still gives X11. A forced Wayland that fails throws even with DISPLAY set,
  // while one chosen automatically falls back if DISPLAY is not empty.
  const Case cases[] = {
      {"forced x11 in capitals under wayland", "X11", "wayland-1", "wayland", true, ":1", ok, "x11", false,
       "XWayland (MIRSEL_BACKEND=x11)", ""},
      {"forced x11 without wayland", "x11", std::nullopt, "x11", false, ":1", ok, "x11", false, "X11", ""},
      {"forced wayland without compositor", "wayland", std::nullopt, std::nullopt, false, ":1", osError, "throw",
       true, "", ""},
      {"forced Wayland works", "WAYLAND", std::nullopt, std::nullopt, false, ":1", ok, "wayland", true, "Wayland", ""},
      {"unknown value chooses automatically", "gtk", std::nullopt, "x11", false, ":1", ok, "x11", false, "X11", ""},
      {"unknown value with wayland display", "gtk", "wayland-0", std::nullopt, false, ":1", ok, "wayland", true,
       "Wayland", ""},
      {"session wayland and socket", std::nullopt, std::nullopt, "wayland", true, ":1", ok, "wayland", true,
       "Wayland", ""},
      {"session Wayland in capitals", std::nullopt, std::nullopt, "Wayland", true, ":1", ok, "x11", false, "X11", ""},
      {"session wayland without socket", std::nullopt, "", "wayland", false, ":1", ok, "x11", false, "X11", ""},
      {"wayland fails, X display there", std::nullopt, "wayland-0", std::nullopt, false, ":1", osError, "x11", true,
       "XWayland (no compositor here)", "Mirsel: Wayland not used (no compositor here), using X11\n"},
      {"wayland start error falls back too", std::nullopt, "wayland-0", std::nullopt, false, ":1", gpuError, "x11",
       true, "XWayland (no EGL)", "Mirsel: Wayland not used (no EGL), using X11\n"},
      {"wayland fails, DISPLAY empty", std::nullopt, "wayland-0", std::nullopt, false, "", osError, "throw", true, "",
       ""},
      {"wayland fails, DISPLAY unset", std::nullopt, "wayland-0", std::nullopt, false, std::nullopt, osError, "throw",
       true, "", ""},
      {"other errors are not a fall-back", std::nullopt, "wayland-0", std::nullopt, false, ":1", otherError, "throw",
       true, "", ""},
  };
  // auto makes a copy here, not a reference, so the assignments below leave it alone.
  auto saved = windowSystemCreators();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new folder for each row, so that a socket file of an earlier row is not found.
    ScratchDir runtime("runtime");
    if (c.socket) testutil::writeFile(runtime.str("wayland-0"), "");
    EnvVar e1("MIRSEL_BACKEND", c.backend), e2("WAYLAND_DISPLAY", c.waylandDisplay),
        e3("XDG_SESSION_TYPE", c.sessionType), e4("XDG_RUNTIME_DIR", runtime.str()), e5("DISPLAY", c.display);
    bool triedWayland = false, triedX11 = false;
    auto wlWindow = std::make_shared<RecordingPlatformWindow>();
    auto xWindow = std::make_shared<RecordingPlatformWindow>();
    // Both lambdas hold references to locals of this pass. The next pass or the restore after the
    // loop must replace them before another window is opened.
    windowSystemCreators().wayland = [&](const std::string& t, int32_t w, int32_t h,
                                         bool m) -> std::shared_ptr<PlatformWindow> {
      triedWayland = true;
      EXPECT_EQ(t, "Mirsel");
      EXPECT_EQ(w, 1500);
      EXPECT_EQ(h, 900);
      EXPECT_TRUE(m);
      switch (c.wayland) {
        case osError: throw OSError("no compositor here");
        case gpuError: throw GpuStartError("no EGL");
        // Neither an OSError nor a GpuStartError, so it has to reach the caller and not turn into
        // an X11 window.
        case otherError: throw std::logic_error("bug");
        default: return wlWindow;
      }
    };
    windowSystemCreators().x11 = [&](const std::string&, int32_t, int32_t, bool) -> std::shared_ptr<PlatformWindow> {
      triedX11 = true;
      return xWindow;
    };
    // Without this the X11 path would find the text of the row before and keep it.
    resetBackendDescription();
    testing::internal::CaptureStderr();
    std::shared_ptr<PlatformWindow> got;
    bool threw = false;
    // The error is caught here so that the captured stderr is collected below in this case too; a
    // capture left open would break the next row.
    try {
      got = openPlatformWindow("Mirsel", 1500, 900, true);
    } catch (const std::exception&) {
      threw = true;
    }
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(triedWayland, c.triedWayland);
    if (std::string(c.expect) == "throw") {
      EXPECT_TRUE(threw);
      // Where the call throws, X11 must not even have been tried.
      EXPECT_FALSE(triedX11);
    } else {
      EXPECT_FALSE(threw);
      EXPECT_EQ(got, std::string(c.expect) == "x11" ? xWindow : wlWindow);
    }
    EXPECT_EQ(backendDescription(), c.description);
    EXPECT_EQ(err, c.stderrText);
  }
  windowSystemCreators() = saved;
}

// The X11 path fills the description only when it is empty: a later forced X11 window keeps the
// text of the earlier fall-back, while a Wayland success always overwrites it.
TEST(OpenPlatformWindow, DescriptionKeepsTheFallBack) {
  auto saved = windowSystemCreators();
  bool waylandFails = true;
  windowSystemCreators().wayland = [&](const std::string&, int32_t, int32_t, bool) -> std::shared_ptr<PlatformWindow> {
    if (waylandFails) throw OSError("gone");
    return std::make_shared<RecordingPlatformWindow>();
  };
  windowSystemCreators().x11 = [](const std::string&, int32_t, int32_t, bool) -> std::shared_ptr<PlatformWindow> {
    return std::make_shared<RecordingPlatformWindow>();
  };
  EnvVar e1("MIRSEL_BACKEND", std::nullopt), e2("WAYLAND_DISPLAY", "wayland-0"), e3("DISPLAY", ":1");
  resetBackendDescription();
  // The fall-back writes its message to stderr; it is taken and dropped, as the table above checks
  // its text.
  testing::internal::CaptureStderr();
  openPlatformWindow("Mirsel", 10, 10, false);
  testing::internal::GetCapturedStderr();
  {
    // Holds for this block alone. The last call needs the automatic choice back, or it would never
    // get to the Wayland creator.
    EnvVar forced("MIRSEL_BACKEND", "x11");
    openPlatformWindow("Mirsel", 10, 10, false);
  }
  EXPECT_EQ(backendDescription(), "XWayland (gone)");
  waylandFails = false;
  openPlatformWindow("Mirsel", 10, 10, false);
  EXPECT_EQ(backendDescription(), "Wayland");
  windowSystemCreators() = saved;
}

TEST(OpenPlatformWindow, WaylandCreatorOfThisBuildIsAnOSError) {
  // Called directly and not through the creators. OSError is one of the types that let the
  // automatic choice go on to X11.
  EXPECT_THROW(createWlWindow("Mirsel", 10, 10, false), OSError);
}

}  // namespace
}  // namespace mirsel
