// The menu bar of the real program under its own Xvfb, driven by xdotool at the places the bar's own
// layout gives (the same bar drawn in scripted frames with the same font): the File menu's panel
// over the window, New Window's second process, and the Dark Theme entry kept in settings.json.
#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <set>

#include "app/menus.h"
#include "app/shell.h"
#include "support/app/apprun.h"
#include "base/jsontree.h"
#include "support/platform/xserver.h"
#include "support/app/scriptedframe.h"
#include "support/testsupport.h"

namespace mirsel::apptest {
namespace {

using testsupport::readFile;
using testsupport::runTool;
using testsupport::ScratchDir;
using testsupport::writeFile;

// Where the welcome page's bar puts a title, and the entries of its open drop-down with the
// drop-down's panel.
struct BarPlaces {
  std::map<std::string, Rect> titles;
  std::map<std::string, Rect> entries;
  Rect panel;
};

BarPlaces barPlaces(const std::string& openTitle) {
  ScriptedFrames frames(1500, 900, 1);
  AppContext& app = *frames.app;
  shellOf(app).welcomeShown = true;
  const Rect bar = {0, 0, 1500, 26};
  auto draw = [&](const std::vector<InputEvent>& events) { frames.frame(events, [&] { drawMenuBar(app, bar); }); };
  draw({});
  BarPlaces places;
  for (const auto& [title, r] : shellOf(app).menuTitleRects) places.titles[title] = r;
  const Rect t = places.titles[openTitle];
  const double x = t.x + t.w / 2, y = t.y + t.h / 2;
  clickThrough([&](const std::vector<InputEvent>& e) { draw(e); }, x, y);
  draw({});
  draw({});
  for (const PopupItem& item : frames.ui().popupItems) places.entries[item.label] = item.rect;
  places.panel = frames.ui().popupRect;
  return places;
}

std::string centreOf(double v) { return std::to_string(int(v)); }

// One started program serves the cases, each of which begins on the light welcome page with no menu
// open and puts back what it changed: a start costs the program its set-up and the splash's five
// seconds of frames. The case that quits the program checks how it ended; the next case that needs
// one starts another, and one still running after the last case is closed and checked then.
class MenuBarProgramTest : public ::testing::Test {
 protected:
  struct Shared {
    testutil::PrivateXvfb server{"1600x1000x24"};
    ScratchDir dir{"menubar"};
    ProgramEnv env = makeEnv(dir.str(), server.display);
    std::unique_ptr<RunningProgram> program;
    std::string window;
  };
  static inline Shared* shared = nullptr;

  static void SetUpTestSuite() { shared = new Shared; }
  static void TearDownTestSuite() {
    if (shared->program && shared->program->wait(0) == -2) {
      sendDeleteWindow(shared->server.display, shared->window);
      EXPECT_EQ(shared->program->wait(30), 0) << shared->program->errText();
    }
    delete shared;
    shared = nullptr;
  }

  testutil::PrivateXvfb& server = shared->server;
  ScratchDir& dir = shared->dir;
  ProgramEnv& env = shared->env;

  void SetUp() override {
    ASSERT_FALSE(server.display.empty()) << "Xvfb did not start";
    if (shared->program && shared->program->wait(0) == -2) return;
    // Preferences that already hold the software renderer's notice and the accepted agreement:
    // nothing covers the bar.
    fs::create_directories(env.configFolder());
    ASSERT_TRUE(writeFile(env.configFolder() + "/settings.json",
                          R"({"themeMode": 0, "eulaAccepted": "1.1.2", "softwareWarned": ")" +
                              glxRenderer(server.display) + "\"}"));
    shared->program = std::make_unique<RunningProgram>(kProgram, std::vector<std::string>{}, env, dir.str("err.txt"));
    shared->window = startedWindow();
  }
  RunningProgram& program() { return *shared->program; }
  // The shared program's window; empty when it did not start.
  const std::string& window() { return shared->window; }
  // The case has ended the program (and checked how): the next case starts another.
  void programEnded() { shared->program.reset(); }
  bool presented() { return !fs::exists(env.configFolder() + "/graphics-starting"); }
  std::string startedWindow() {
    std::string id;
    waitFor(
        [&] {
          // The marker is looked at first: it costs no process, and no window counts before it has gone.
          if (!presented()) return false;
          auto ids = mirselWindows(server.display);
          if (!ids.empty()) id = ids[0];
          return !id.empty();
        },
        60);
    // The start-up splash covers the window, and takes no clicks, until it has gone: then the bar's
    // own colour shows.
    if (!id.empty() && !waitForColour(server.display, id, {1499, 5}, "248,249,251", dir.str("bar.xwd"))) return {};
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    return id;
  }
  int xdotool(const std::vector<std::string>& args) {
    std::vector<std::string> cmd = {"env", "DISPLAY=" + server.display, "xdotool"};
    cmd.insert(cmd.end(), args.begin(), args.end());
    return runTool(cmd);
  }
  void clickAt(const std::string& window, const Rect& r) {
    ASSERT_GT(r.w, 0);
    ASSERT_EQ(xdotool({"mousemove", "--window", window, centreOf(r.x + r.w / 2), centreOf(r.y + r.h / 2)}), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_EQ(xdotool({"click", "1"}), 0);
    // Frames follow input at once; a few are drawn before the window is read.
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
  }
  // Waits for the program to show what the next case starts from; when it does not, the program is
  // closed (and how it ended checked), so that the next case starts another.
  template <class Fn>
  void putBack(Fn shown) {
    if (waitFor(shown, 10)) return;
    sendDeleteWindow(server.display, window());
    EXPECT_EQ(program().wait(30), 0) << program().errText();
    programEnded();
  }
  std::vector<std::string> pixels(const std::string& window, const std::vector<std::pair<int, int>>& points) {
    return windowPixels(server.display, window, points, dir.str("shot.xwd"));
  }
};

TEST_F(MenuBarProgramTest, TheFileMenuOpensItsPanelBelowItsTitle) {
  const BarPlaces places = barPlaces("File");
  ASSERT_GT(places.panel.w, 100);
  const std::string id = window();
  ASSERT_FALSE(id.empty()) << program().errText();
  clickAt(id, places.titles.at("File"));
  const Rect panel = places.panel;
  const int insideX = int(panel.x + panel.w - 12), insideY = int(panel.y + panel.h / 2);
  // Beside the panel: the bar, and the welcome page between its header (26 + 212 pixels) and its
  // first section (36 pixels lower).
  const int besideX = int(panel.x + panel.w + 60);
  std::vector<std::string> seen;
  EXPECT_TRUE(waitFor(
      [&] {
        seen = pixels(id, {{insideX, insideY}, {besideX, 5}, {besideX, 26 + 212 + 18}});
        return seen == std::vector<std::string>{"255,255,255", "248,249,251", "233,235,239"};
      },
      30))
      << testing::PrintToString(seen) << program().errText();
  // The picture, to look at: the scratch folder of the build tree.
  const std::string png = testsupport::scratchFolder() + "/menubar-file-menu.png";
  EXPECT_EQ(saveWindowPng(server.display, id, dir.str("shot.xwd"), png), 0);
  EXPECT_EQ(runTool({"pngcheck", "-q", png}), 0);
  // Escape closes the menu for the next case.
  ASSERT_EQ(xdotool({"key", "Escape"}), 0);
  putBack([&] { return pixels(id, {{insideX, insideY}}) != std::vector<std::string>{"255,255,255"}; });
}

TEST_F(MenuBarProgramTest, NewWindowStartsASecondProgramThatLeavesNoZombie) {
  const BarPlaces places = barPlaces("File");
  RunningProgram& p = program();
  const std::string first = window();
  ASSERT_FALSE(first.empty()) << p.errText();
  clickAt(first, places.titles.at("File"));
  clickAt(first, places.entries.at("New Window"));
  ASSERT_TRUE(waitFor([&] { return mirselWindows(server.display).size() == 2; }, 60)) << p.errText();
  const std::vector<pid_t> children = childrenOf(p.pid);
  ASSERT_EQ(children.size(), 1u);
  const pid_t child = children[0];
  EXPECT_EQ(fs::read_symlink("/proc/" + std::to_string(child) + "/exe"), fs::path(kProgram));
  // The second program shares the standard streams and none of the first one's connections.
  auto sockets = [](pid_t pid) {
    std::set<std::string> out;
    for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd")) {
      std::error_code ec;
      const std::string target = fs::read_symlink(fd.path(), ec).string();
      if (target.starts_with("socket:")) out.insert(target);
    }
    return out;
  };
  const std::set<std::string> ours = sockets(p.pid);
  EXPECT_FALSE(ours.empty());
  for (const std::string& socket : sockets(child)) EXPECT_EQ(ours.count(socket), 0u) << socket;
  for (const std::string& id : mirselWindows(server.display))
    if (id != first) sendDeleteWindow(server.display, id);
  // Once the second program has ended the first collects it: no zombie stays behind.
  EXPECT_TRUE(waitFor([&] { return processState(child).empty(); }, 60)) << "state " << processState(child);
  EXPECT_EQ(p.wait(0), -2) << "the first program ended too";
  // The second window lay over the first, which draws again at the next input (the X server keeps
  // no copy of a covered window): a pointer move, for the next case.
  ASSERT_EQ(xdotool({"mousemove", "--window", first, "750", "700"}), 0);
  putBack([&] { return pixels(first, {{1499, 5}}) == std::vector<std::string>{"248,249,251"}; });
}

TEST_F(MenuBarProgramTest, DarkThemeFromTheEditMenuDarkensTheWindowAndIsKept) {
  const BarPlaces places = barPlaces("Edit");
  RunningProgram& p = program();
  const std::string id = window();
  ASSERT_FALSE(id.empty()) << p.errText();
  const std::vector<std::pair<int, int>> probes = {{1499, 5}, {100, 600}};
  EXPECT_EQ(pixels(id, probes), (std::vector<std::string>{"248,249,251", "233,235,239"}));
  clickAt(id, places.titles.at("Edit"));
  clickAt(id, places.entries.at("Dark Theme"));
  std::vector<std::string> seen;
  EXPECT_TRUE(waitFor(
      [&] {
        seen = pixels(id, probes);
        return seen == std::vector<std::string>{"39,43,49", "30,33,38"};
      },
      30))
      << testing::PrintToString(seen);
  ASSERT_EQ(sendDeleteWindow(server.display, id), 0);
  EXPECT_EQ(p.wait(30), 0) << p.errText();
  programEnded();
  EXPECT_EQ(Json::parse(readFile(env.configFolder() + "/settings.json"))["themeMode"], 1);
}

}  // namespace
}  // namespace mirsel::apptest
