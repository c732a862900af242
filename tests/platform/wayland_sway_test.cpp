// Wayland input against a private headless sway: text and keys typed by wtype, sway's
// server-side decorations, activation tokens, idle inhibition, and the clipboard both ways
// against wl-clipboard.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <thread>

#include "platform/wayland_internal.h"
#include "platform/window.h"
#include "support/platform/sway.h"
#include "support/platform/testutil.h"

// Real tools run as separate processes against the compositor, while pump() keeps the window
// polling and drawing in this one. The two must overlap: a tool that pastes our text waits until
// the window has answered it. That is why runWhilePumping() never blocks on the child. Everything
// polled is added to seen, which tests clear before typing and then read through runes() and
// keyDowns().
extern char** environ;

namespace mirsel {
namespace {

using testutil::EnvVar;
using testutil::PrivateSway;

// Members are destroyed in reverse order. sway stands first so that it stops last, after the
// window and the environment changes are gone.
struct OnSway : testing::Test {
  std::optional<PrivateSway> sway;
  std::optional<testutil::ScratchDir> scratch;
  std::optional<EnvVar> backend, graphics, session;
  WindowRef w;
  std::vector<InputEvent> seen;

  void SetUp() override {
    for (const char* tool : {"sway", "wtype", "wl-copy", "wl-paste"})
      if (testutil::run(std::string("command -v ") + tool).empty()) GTEST_FAIL() << tool << " missing";
    sway.emplace();
    ASSERT_TRUE(sway->running());
    scratch.emplace("sway");
    // The three variables have to be set before newWindow() below, which the test expects to come
    // up on Wayland.
    backend.emplace("MIRSEL_BACKEND", "wayland");
    graphics.emplace("MIRSEL_GRAPHICS", "gl");
    session.emplace("XDG_SESSION_TYPE", "wayland");
    // sway has no keyboard of its own here: a virtual keyboard that stays for the test keeps the
    // seat's keyboard (and our focus) in place between the typing tools.
    keeper = spawn({"wtype", "-s", "120000"});
    w = newWindow("Mirsel", 640, 480, false);
    // wl() dereferences this same cast unchecked, so a window of another backend has to stop the
    // test here.
    ASSERT_TRUE(dynamic_cast<WlWindow*>(w->platform.get()));
    // Waits for the focus for about two seconds at most. Running out of time is no failure here;
    // the first test checks the focus.
    for (int i = 0; i < 100 && !wlState().keyboardFocus; ++i) pump(0.02);
    pump(0.1);
  }
  void TearDown() override {
    if (w) closeWindow(*w);
    if (keeper > 0) {
      kill(keeper, SIGTERM);
      int status;
      // Collects the killed child, so that no zombie process is left behind.
      waitpid(keeper, &status, 0);
    }
  }
  pid_t keeper = -1;
  // Returns -1 if the program cannot be started; TearDown skips such a pid, as kill(-1) would
  // signal every process it may. args is a copy, so the pointers in argv stay valid through the
  // call.
  static pid_t spawn(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
    return pid;
  }
  WlWindow& wl() { return *dynamic_cast<WlWindow*>(w->platform.get()); }
  // Frames for a while, keeping what the window reports.
  void pump(double seconds) {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
      for (auto& e : pollEvents(*w)) seen.push_back(e);
      makeCurrent(*w);
      swapBuffers(*w);
    }
  }
  // Runs a tool to its end while the window goes on answering the compositor; its output.
  std::string runWhilePumping(std::vector<std::string> args, const std::string& input = {}) {
    std::string outPath = scratch->str("out"), inPath = scratch->str("in");
    // Standard input is a file even when empty, so a tool that reads it meets its end at once.
    testutil::writeFile(inPath, input);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, inPath.c_str(), O_RDONLY, 0);
    // A file rather than a pipe: nobody has to drain it during pumping, and a background process
    // that wl-copy leaves behind cannot hold it open against the reader.
    posix_spawn_file_actions_addopen(&fa, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    EXPECT_EQ(posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&fa);
    int status = 0;
    // 500 rounds of 10 ms give the tool at least five seconds.
    for (int i = 0; i < 500; ++i) {
      pump(0.01);
      // Must not block: wl-paste cannot end before this window has sent its text.
      if (waitpid(pid, &status, WNOHANG) == pid) {
        pid = -1;
        break;
      }
    }
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      ADD_FAILURE() << args[0] << " did not end";
    }
    // Lets events still on their way arrive before the caller looks at seen.
    pump(0.2);
    return testutil::readFile(outPath);
  }
  std::vector<int32_t> runes() {
    std::vector<int32_t> out;
    for (auto& e : seen)
      if (e.kind == InputEventKind::text) out.push_back(e.rune);
    return out;
  }
  std::vector<Key> keyDowns() {
    std::vector<Key> out;
    for (auto& e : seen)
      if (e.kind == InputEventKind::keyDown) out.push_back(e.key);
    return out;
  }
};

TEST_F(OnSway, TypedTextArrivesAsRunes) {
  EXPECT_NE(wlState().keyboardFocus, nullptr);
  seen.clear();
  runWhilePumping({"wtype", "aB\xE2\x82\xAC\xC3\xA9"});
  // One rune for each character, not each byte: the euro sign is three bytes of UTF-8 but the
  // single rune 0x20AC.
  EXPECT_EQ(runes(), (std::vector<int32_t>{'a', 'B', 0x20AC, 0xE9}));
}

TEST_F(OnSway, NamedKeysGiveKeyDownsWithoutText) {
  seen.clear();
  runWhilePumping({"wtype", "-k", "Escape", "-k", "Delete", "-k", "Tab", "-k", "Return"});
  EXPECT_EQ(keyDowns(), (std::vector<Key>{Key::escape, Key::del, Key::tab, Key::enter}));
  // Tab and Return count as keys only and must not give a tab or newline as text.
  EXPECT_TRUE(runes().empty());
  seen.clear();
  runWhilePumping({"wtype", "-M", "ctrl", "c", "-m", "ctrl"});
  EXPECT_TRUE(runes().empty());
  bool controlC = false;
  // Key and modifier have to be in the same event; Control seen on its own would not do.
  for (auto& e : seen) controlC |= e.kind == InputEventKind::keyDown && e.key == Key::c && (e.modifiers & modControl);
  EXPECT_TRUE(controlC);
}

TEST_F(OnSway, ServerSideDecorationsLeaveOutOurTitleBar) {
  EXPECT_NE(wlState().decorationManager, nullptr);
  EXPECT_FALSE(wl().clientDecorations);
  EXPECT_EQ(wl().parts[0].surface, nullptr);
}

TEST_F(OnSway, RaiseGetsATokenBackAndIdleInhibitorsAreOne) {
  ASSERT_NE(wlState().activation, nullptr);
  runWhilePumping({"wtype", "x"});  // a serial for the token
  raiseWindow(*w);
  EXPECT_EQ(wlState().activationTokens.size(), 1u);
  pump(0.3);
  EXPECT_TRUE(wlState().activationTokens.empty());  // sway answered; we activated with it
  ASSERT_NE(wlState().idleInhibitManager, nullptr);
  w->platform->inhibitIdle(true);
  wl::Proxy* first = wl().idleInhibitor;
  w->platform->inhibitIdle(true);
  EXPECT_NE(first, nullptr);
  // The same pointer as before: the second call kept the inhibitor and made no new one.
  EXPECT_EQ(wl().idleInhibitor, first);
  w->platform->inhibitIdle(false);
  EXPECT_EQ(wl().idleInhibitor, nullptr);
}

TEST_F(OnSway, OurTextIsPastedInEveryTextType) {
  runWhilePumping({"wtype", "x"});  // setting the selection needs a serial of ours
  setClipboardText(*w, "Mirsel \xE2\x82\xAC text");
  pump(0.1);
  // Each paste is a transfer of its own, answered during pumping. -n keeps wl-paste from adding a
  // newline, so the texts can be compared exactly.
  for (const char* type : {"text/plain;charset=utf-8", "UTF8_STRING", "text/plain", "TEXT", "STRING"})
    EXPECT_EQ(runWhilePumping({"wl-paste", "-n", "-t", type}), "Mirsel \xE2\x82\xAC text") << type;
  // While we own it: our text without a transfer, and no files.
  EXPECT_FALSE(hasClipboardFiles(*w));
  EXPECT_EQ(clipboardText(*w), "Mirsel \xE2\x82\xAC text");
  clearClipboard(*w);
  pump(0.1);
  EXPECT_EQ(runWhilePumping({"wl-paste", "-n"}), "");
}

TEST_F(OnSway, OtherProgramsClipboardIsRead) {
  // wl-copy goes on serving the data from the background after the started process has ended. The
  // extra pumping lets the new selection reach the window.
  auto copy = [&](std::vector<std::string> args, const std::string& input) {
    args.insert(args.begin(), "wl-copy");
    runWhilePumping(args, input);
    pump(0.3);
  };
  copy({"-t", "text/uri-list"}, "file:///tmp/a%20b.svg\r\nfile:///tmp/c.dxf\r\n");
  EXPECT_TRUE(hasClipboardFiles(*w));
  EXPECT_EQ(readClipboardFiles(*w), (std::vector<std::string>{"/tmp/a b.svg", "/tmp/c.dxf"}));
  copy({"-t", "x-special/gnome-copied-files"}, "copy\nfile:///tmp/d.png");
  EXPECT_EQ(readClipboardFiles(*w), std::vector<std::string>{"/tmp/d.png"});
  std::string png("\x89PNG\r\n\x1a\n", 8);
  // Multiples of 7 run through all 256 byte values, zero included, so data cut at a zero byte
  // would show.
  for (int i = 0; i < 3000; ++i) png += char(i * 7);
  copy({"-t", "image/png"}, png);
  EXPECT_TRUE(hasClipboardImage(*w));
  EXPECT_EQ(readClipboardImage(*w), png);
  copy({"-t", "image/svg+xml"}, "<svg xmlns=\"http://www.w3.org/2000/svg\"/>");
  EXPECT_TRUE(hasClipboardSvg(*w));
  EXPECT_EQ(readClipboardSvg(*w), "<svg xmlns=\"http://www.w3.org/2000/svg\"/>");
  // 8 MiB is far more than a pipe holds, so the text has to be read in many pieces. A letter from
  // a to z at every 4096th byte makes lost or swapped blocks show.
  std::string big(8 << 20, 'm');
  for (size_t i = 0; i < big.size(); i += 4096) big[i] = char('a' + i / 4096 % 26);
  copy({"-t", "text/plain;charset=utf-8"}, big);
  EXPECT_EQ(clipboardText(*w), big);
}

}  // namespace
}  // namespace mirsel
