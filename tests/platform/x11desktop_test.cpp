// The X11 window's desktop operations seen from outside (xprop, a stand-in window manager in a
// child process) and the dark-theme probe with stand-in gsettings programs.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <dlfcn.h>
#include <thread>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/window.h"
#include "platform/x11_internal.h"
#include "platform/x11backend_internal.h"
#include "platform/x11lib.h"
#include "platform/x11window.h"
#include "support/platform/testutil.h"
#include "support/platform/privatewindow.h"
#include "support/platform/xserver.h"

namespace mirsel {
namespace {

using namespace x11;
using testutil::EnvVar;
using testutil::hexId;
using testutil::run;

// Fixture for the tests that need a window. Each test acts on w and then checks the result through
// another X client, through counters hooked into the api table, or both.
class X11DesktopTest : public testutil::PrivateWindowTest {
 protected:
  void SetUp() override {
    openWindow("desktop", 64, 64);
  }
  // xprop is a separate client with its own connection, so the XSync comes first: it makes the
  // server process the requests still buffered on ours before xprop asks for the property.
  std::string prop(const std::string& name) {
    api.XSync(w->display(), 0);
    return run("xprop -id " + hexId(w->windowId()) + " " + name);
  }
};

TEST_F(X11DesktopTest, IconAsLongArray) {
  std::string rgba(16 * 16 * 4, '\0');
  for (size_t i = 0; i < rgba.size(); i += 4) rgba.replace(i, 4, "\x11\x22\x33\x44");
  // 16 x 16 pixels need 1024 bytes and this string has 1023, so the icon must be refused. With no
  // property set, xprop prints a message without an equals sign.
  w->setIcon(16, 16, rgba.substr(0, 1023), "");
  std::string none = prop("_NET_WM_ICON");
  EXPECT_EQ(none.find('='), std::string::npos) << none;
  w->setIcon(16, 16, rgba, "png bytes are not used here");
  // The 32x format prints every item in hex, separated by commas. The bytes 11 22 33 44 (red,
  // green, blue, alpha) must come out as 0x44112233, with alpha moved to the top.
  std::string icon = run("xprop -notype -id " + hexId(w->windowId()) + " -f _NET_WM_ICON 32x ' = $0+\\n' _NET_WM_ICON");
  // xprop prints each 32-bit item: the width, the height, then 256 pixels.
  EXPECT_EQ(icon.rfind("_NET_WM_ICON = 0x10, 0x10, 0x44112233, 0x44112233", 0), 0u) << icon.substr(0, 200);
  // There is one item more than there are commas: 2 sizes + 256 pixels = 258.
  size_t items = 1;
  for (char c : icon)
    if (c == ',') ++items;
  EXPECT_EQ(items, 258u);
  // Bad sizes must leave the earlier icon in place. Checking only the product would not do: -1 x
  // -1 gives one pixel, and 65536 x 65536 is 2^32, which wraps to 0 in 32 bits.
  w->setIcon(0, 16, rgba, "");
  w->setIcon(-1, -1, rgba, "");
  w->setIcon(65536, 65536, rgba, "");  // far more pixels than bytes: ignored
  EXPECT_EQ(run("xprop -notype -id " + hexId(w->windowId()) + " -f _NET_WM_ICON 32x ' = $0+\\n' _NET_WM_ICON"), icon);
}

TEST_F(X11DesktopTest, DarkTitleHint) {
  w->setDarkTitle(true);
  EXPECT_EQ(prop("_GTK_THEME_VARIANT"), "_GTK_THEME_VARIANT(UTF8_STRING) = \"dark\"\n");
  w->setDarkTitle(false);
  EXPECT_EQ(prop("_GTK_THEME_VARIANT"), "_GTK_THEME_VARIANT(UTF8_STRING) = \"light\"\n");
}

// These are globals because the api entries are plain function pointers: a lambda that captures
// cannot be stored there, so the hooks reach their counters and the real functions this way.
int fontCursorsMade = 0;
std::vector<unsigned> shapesMade;
int undefines = 0;
Cursor (*realCreateFontCursor)(Display*, unsigned) = nullptr;
int (*realUndefineCursor)(Display*, WindowId) = nullptr;

TEST_F(X11DesktopTest, OneFontCursorPerKind) {
  realCreateFontCursor = api.XCreateFontCursor;
  realUndefineCursor = api.XUndefineCursor;
  api.XCreateFontCursor = [](Display* d, unsigned shape) {
    ++fontCursorsMade;
    shapesMade.push_back(shape);
    return realCreateFontCursor(d, shape);
  };
  api.XUndefineCursor = [](Display* d, WindowId win) {
    ++undefines;
    return realUndefineCursor(d, win);
  };
  // Relies on the kinds from arrow to wait having consecutive values. Each is set twice, and the
  // second call must not create another cursor.
  for (int kind = int(CursorKind::arrow); kind <= int(CursorKind::wait); ++kind) {
    w->setCursor(static_cast<CursorKind>(kind));
    w->setCursor(static_cast<CursorKind>(kind));
  }
  // Going back to an earlier kind after others were used shows that a cursor is kept for each
  // kind, not just for the last one.
  w->setCursor(CursorKind::hand);
  EXPECT_EQ(fontCursorsMade, 10);
  EXPECT_EQ(shapesMade, (std::vector<unsigned>{68, 152, 34, 60, 108, 116, 52, 134, 12, 150}));
  EXPECT_EQ(undefines, 0);
  // The kind none is done by undefining the window's cursor, so no eleventh font cursor is made.
  w->setCursor(CursorKind::none);
  EXPECT_EQ(undefines, 1);
  EXPECT_EQ(fontCursorsMade, 10);
  // X errors arrive asynchronously. Without this round trip the count could be read before an
  // error from the calls above came in.
  api.XSync(w->display(), 0);
  EXPECT_EQ(x11ProtocolErrorCount(), 0);
  // The table outlives the test, so the real functions go back in; otherwise later tests in this
  // process would run the hooks.
  api.XCreateFontCursor = realCreateFontCursor;
  api.XUndefineCursor = realUndefineCursor;
}

std::vector<int> suspends;
void (*realSuspend)(Display*, Bool) = nullptr;

TEST_F(X11DesktopTest, IdleInhibitionSuspendsOnce) {
  // The binding has to come before the hook, since the pointer saved and replaced below is the one
  // it fills in.
  bindXss();
  ASSERT_TRUE(optionalApi.XScreenSaverSuspend) << "libXss.so.1 not found";
  realSuspend = optionalApi.XScreenSaverSuspend;
  optionalApi.XScreenSaverSuspend = [](Display* d, Bool on) {
    suspends.push_back(on);
    realSuspend(d, on);
  };
  // The X server counts suspensions per client, so a repeated true passed on to it would need a
  // second false before the screen saver could run again.
  w->inhibitIdle(true);
  w->inhibitIdle(true);
  EXPECT_EQ(suspends, std::vector<int>{1});
  w->events();
  w->inhibitIdle(false);
  w->inhibitIdle(false);
  EXPECT_EQ(suspends, (std::vector<int>{1, 0}));
  optionalApi.XScreenSaverSuspend = realSuspend;
  api.XSync(w->display(), 0);
  EXPECT_EQ(x11ProtocolErrorCount(), 0);
}

// A stand-in window manager in a child process: it redirects the root window's structure
// requests and writes out the first client message it gets, as 32-bit words.
TEST_F(X11DesktopTest, RaiseAsksTheWindowManagerToActivate) {
  // The ready pipe tells the parent that the child is listening; fds carries back the line
  // describing the message.
  int fds[2], ready[2];
  ASSERT_EQ(::pipe(fds), 0);
  ASSERT_EQ(::pipe(ready), 0);
  pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    ::close(ready[0]);
    // The child opens its own connection. Using the parent's after the fork would mix two
    // processes' requests on one socket.
    Display* d = api.XOpenDisplay(nullptr);
    void* libX11 = ::dlopen("libX11.so.6", RTLD_NOW);
    auto selectInput = reinterpret_cast<int (*)(Display*, WindowId, long)>(::dlsym(libX11, "XSelectInput"));
    // Leaving without the ready byte closes the child's pipe ends, so the parent's read returns 0
    // and its assertion fails instead of blocking.
    if (!d || !selectInput) ::_exit(1);
    selectInput(d, api.XRootWindow(d, 0), kSubstructureRedirectMask | kSubstructureNotifyMask);
    // The event selection must be in force at the server before the parent is told to go on, or
    // the message from raise() could be missed.
    api.XSync(d, 0);
    (void)!::write(ready[1], "r", 1);
    for (;;) {
      XEvent ev;
      api.XNextEvent(d, &ev);
      if (ev.type != kClientMessage) continue;
      char* name = api.XGetAtomName(d, ev.xclient.message_type);
      std::string line = std::string(name ? name : "?") + " " + std::to_string(ev.xclient.window) + " " +
                         std::to_string(ev.xclient.format);
      for (long v : ev.xclient.l) line += " " + std::to_string(v);
      line += "\n";
      (void)!::write(fds[1], line.data(), line.size());
      ::_exit(0);
    }
  }
  ::close(fds[1]);
  ::close(ready[1]);
  char c;
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  w->raise();
  std::string got;
  char buf[256];
  // The read loop ends at end of file, which comes only when no write end is open: the parent has
  // closed its copy and the child's goes when it exits.
  ssize_t n;
  while ((n = ::read(fds[0], buf, sizeof buf)) > 0) got.append(buf, static_cast<size_t>(n));
  ::close(fds[0]);
  ::close(ready[0]);
  int st;
  ::waitpid(pid, &st, 0);
  EXPECT_EQ(got, "_NET_ACTIVE_WINDOW " + std::to_string(w->windowId()) + " 32 1 0 0 0 0\n");
}

TEST_F(X11DesktopTest, ChildIsTransientForItsMainWindow) {
  auto child = std::static_pointer_cast<X11Window>(w->newChild("child", 20, 20));
  api.XSync(w->display(), 0);
  std::string p = run("xprop -id " + hexId(child->windowId()) + " WM_TRANSIENT_FOR");
  EXPECT_EQ(p, "WM_TRANSIENT_FOR(WINDOW): window id # " + hexId(w->windowId()) + "\n");
}

// The theme probe with a stand-in gsettings that answers from the environment.
TEST(DarkTheme, GsettingsAnswersAndFallBacks) {
  testutil::ScratchDir dir("darktheme");
  testutil::writeScript(dir.str("gsettings"),
                        "case \"$3\" in\n"
                        "  color-scheme) printf '%s\\n' \"$STUB_SCHEME\" >&$STUB_FD; exit $STUB_SCHEME_RC;;\n"
                        "  gtk-theme) printf '%s\\n' \"$STUB_THEME\"; exit $STUB_THEME_RC;;\n"
                        "esac\nexit 2\n");
  EnvVar path("PATH", dir.str() + ":/usr/bin:/bin");
  // A successful prefer-dark or prefer-light settles the matter. After default or a failed run, a
  // dark name in either gtk-theme or GTK_THEME is enough, in any letter case, as Yaru-DARK shows.
  struct Case {
    const char* scheme;
    int schemeRc;
    const char* theme;
    int themeRc;
    const char* gtkTheme;  // nullptr: unset
    bool dark;
    const char* fd = "1";
  } cases[] = {
      {"'prefer-dark'", 0, "'Adwaita'", 0, nullptr, true},
      {"'prefer-light'", 0, "'Adwaita-dark'", 0, "Adwaita:dark", false},
      {"'default'", 0, "'Adwaita-dark'", 0, nullptr, true},
      {"'default'", 0, "'Adwaita'", 0, nullptr, false},
      {"'default'", 0, "'Adwaita'", 0, "Adwaita:dark", true},
      {"No such key", 1, "'Yaru-DARK'", 0, nullptr, true},
      {"'prefer-dark'", 1, "'x'", 0, nullptr, false},   // a failed run is no answer
      {"'default'", 0, "'Adwaita-dark'", 1, nullptr, false},
      {"'prefer-dark'", 0, "'x'", 0, nullptr, true, "2"},  // standard error is read too
  };
  for (const auto& c : cases) {
    // A null gtkTheme unsets GTK_THEME, so a value from the developer's own session cannot decide
    // the case.
    EnvVar a("STUB_SCHEME", c.scheme), b("STUB_SCHEME_RC", std::to_string(c.schemeRc)), t("STUB_THEME", c.theme),
        d("STUB_THEME_RC", std::to_string(c.themeRc)), f("STUB_FD", c.fd),
        g("GTK_THEME", c.gtkTheme ? std::optional<std::string>(c.gtkTheme) : std::nullopt);
    EXPECT_EQ(detectDarkTheme(), c.dark) << c.scheme << " / " << c.theme << " / " << (c.gtkTheme ? c.gtkTheme : "-");
    EXPECT_EQ(systemPrefersDark(), c.dark);
  }
  EXPECT_TRUE(hasGsettings());
  EXPECT_TRUE(canFollowSystemTheme());
}

TEST(DarkTheme, HungGsettingsIsGivenUp) {
  testutil::ScratchDir dir("darkhang");
  // The stand-in starts a helper of its own, as a desktop service client might.
  testutil::writeScript(dir.str("gsettings"), "sleep 86400 &\necho $! > \"$STUB_PID_FILE\"\nwait\necho prefer-dark\n");
  EnvVar pidFile("STUB_PID_FILE", dir.str("helper.pid"));
  EnvVar path("PATH", dir.str() + ":/usr/bin:/bin");
  EnvVar theme("GTK_THEME", "Adwaita:dark");
  auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(detectDarkTheme());
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // The stand-in alone would hang for a day (far past the test timeout), so returning at all means
  // it was given up.
  EXPECT_GT(seconds, 1.9);
  // The stand-in's helper was ended with it (and reaped by init soon after).
  int helper = std::atoi(testutil::readFile(dir.str("helper.pid")).c_str());
  // A missing or empty pid file gives 0. Without this check the loop would find no such process
  // and take the helper for gone.
  ASSERT_GT(helper, 0);
  bool gone = false;
  for (int i = 0; i < 200 && !gone; ++i) {
    std::string stat = testutil::readFile("/proc/" + std::to_string(helper) + "/stat");
    // An empty read means the process no longer exists. Z after the closing parenthesis of the
    // program name marks a zombie: already dead, only waiting to be reaped.
    gone = stat.empty() || stat.find(") Z ") != std::string::npos;
    if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(gone);
}

TEST(DarkTheme, WithoutGsettingsGtkThemeDecides) {
  testutil::ScratchDir dir("darknone");
  // The scratch directory is empty and is the whole PATH, so an installed gsettings cannot be
  // found.
  EnvVar path("PATH", dir.str());
  EXPECT_FALSE(hasGsettings());
  EXPECT_FALSE(canFollowSystemTheme());
  {
    EnvVar theme("GTK_THEME", "Adwaita:dark");
    EXPECT_TRUE(detectDarkTheme());
  }
  {
    EnvVar theme("GTK_THEME", "Adwaita");
    EXPECT_FALSE(detectDarkTheme());
  }
  {
    EnvVar theme("GTK_THEME", std::nullopt);
    EXPECT_FALSE(detectDarkTheme());
  }
}

}  // namespace
}  // namespace mirsel
