// The real program under its own Xvfb (llvmpipe, OpenGL), with temporary home and XDG folders.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

#include "support/app/apprun.h"
#include "base/jsontree.h"
#include "support/platform/xserver.h"
#include "support/testsupport.h"

namespace mirsel::apptest {
namespace {

using testsupport::readFile;
using testsupport::runTool;
using testsupport::ScratchDir;
using testsupport::writeFile;

// Corners, and a point of the welcome page's left margin below its header.
const std::vector<std::pair<int, int>> kProbePoints = {{0, 0}, {1499, 0}, {0, 899}, {1499, 899}, {100, 450}};

// The welcome state once the splash has gone: the menu bar's panel colour in the top row of
// probes, the page's background at the others.
std::vector<std::string> plainWindow(bool dark) {
  const std::string bar = dark ? "39,43,49" : "248,249,251";
  const std::string background = dark ? "30,33,38" : "233,235,239";
  std::vector<std::string> out;
  for (auto [x, y] : kProbePoints) out.push_back(y < 26 ? bar : background);
  return out;
}

// A drawing of one rectangle, and the title of a window whose job took it in: no longer the
// welcome page, and marked changed.
const char* const kOneRectSvg =
    "<svg xmlns='http://www.w3.org/2000/svg' width='100mm' height='50mm' viewBox='0 0 100 50'>"
    "<rect x='10' y='10' width='50' height='20'/></svg>";
bool importedTitle(const std::string& title) {
  return title.starts_with("Mirsel - ") && title != "Mirsel - Welcome" && title.ends_with("*");
}

class ProgramTest : public ::testing::Test {
 protected:
  testutil::PrivateXvfb server{"1600x1000x24"};
  ScratchDir dir{"program"};
  ProgramEnv env = makeEnv(dir.str(), server.display);

  void SetUp() override { ASSERT_FALSE(server.display.empty()) << "Xvfb did not start"; }

  std::string lockText() { return readFile(env.configFolder() + "/running.lock"); }
  // Once the first frame is presented the start-up marker is gone.
  bool presented() { return !fs::exists(env.configFolder() + "/graphics-starting"); }
  bool started(size_t windows) {
    // The marker is looked at first: it costs no process, and no window counts before it has gone.
    return waitFor([&] { return presented() && mirselWindows(server.display).size() >= windows; }, 60);
  }
  // The start-up splash covers the window while the program sets itself up and for five seconds
  // after: it has gone once the menu bar's colour shows at the top.
  void waitOutSplash(const std::string& id, bool dark = false) {
    EXPECT_TRUE(waitForColour(server.display, id, {0, 0}, dark ? "39,43,49" : "248,249,251", dir.str("bar.xwd")));
  }
  // The probes once the splash's fade has ended: on a loaded machine the last frames of the fade
  // can come seconds after the bar shows, so the probes are read again until they settle on the
  // plain window, and the last reading is what a failure shows.
  std::vector<std::string> pixelsOf(const std::string& id, bool dark = false) {
    waitOutSplash(id, dark);
    std::vector<std::string> got;
    for (int i = 0; i < 100; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      got = windowPixels(server.display, id, kProbePoints, dir.str("shot.xwd"));
      if (got == plainWindow(dark)) break;
    }
    return got;
  }
  Json settingsJson() { return Json::parse(readFile(env.configFolder() + "/settings.json")); }
  // Preferences that already hold the software renderer's notice and the accepted agreement, so
  // that nothing covers the window's pixels.
  void rendererWarnedBefore() {
    fs::create_directories(env.configFolder());
    ASSERT_TRUE(writeFile(env.configFolder() + "/settings.json",
                          R"({"eulaAccepted": "1.1.2", "softwareWarned": ")" + glxRenderer(server.display) + "\"}"));
  }
  void agreementAcceptedBefore() {
    fs::create_directories(env.configFolder());
    ASSERT_TRUE(writeFile(env.configFolder() + "/settings.json", R"({"eulaAccepted": "1.1.2"})"));
  }
  // Closing a window whose project changed asks first: "Don't save", the prompt's one button in the
  // danger colour (of either theme), found in a screenshot and clicked.
  void discardChanges(const std::string& id) {
    const std::string png = dir.str("prompt.png");
    std::string at;
    ASSERT_TRUE(waitFor(
        [&] {
          if (saveWindowPng(server.display, id, dir.str("prompt.xwd"), png) != 0) return false;
          at.clear();
          return testsupport::runTool({"/usr/bin/python3", "-c",
                                       "import sys\nfrom PIL import Image\n"
                                       "im = Image.open(sys.argv[1]).convert('RGB'); px = im.load(); w, h = im.size\n"
                                       "cs = [(217, 69, 59), (224, 86, 76)]\n"
                                       "hits = [(x, y) for y in range(0, h, 2) for x in range(0, w, 2)\n"
                                       "        if any(all(abs(px[x, y][i] - c[i]) < 6 for i in range(3)) for c in cs)]\n"
                                       "assert len(hits) > 40\n"
                                       "xs = [p[0] for p in hits]; ys = [p[1] for p in hits]\n"
                                       "print((min(xs) + max(xs)) // 2, (min(ys) + max(ys)) // 2)",
                                       png},
                                      at) == 0;
        },
        60))
        << at;
    std::string x, y;
    std::istringstream(at) >> x >> y;
    const std::vector<std::string> xdotool = {"env", "DISPLAY=" + server.display, "xdotool"};
    std::vector<std::string> move = xdotool, click = xdotool;
    move.insert(move.end(), {"mousemove", "--window", id, x, y});
    click.insert(click.end(), {"click", "1"});
    ASSERT_EQ(testsupport::runTool(move), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_EQ(testsupport::runTool(click), 0);
  }
};

TEST_F(ProgramTest, OpensOneWindowDrawsTheLightBackgroundAndQuitsCleanly) {
  rendererWarnedBefore();
  RunningProgram p(kProgram, {}, env, dir.str("err.txt"));
  ASSERT_TRUE(started(1)) << p.errText();
  auto ids = mirselWindows(server.display);
  ASSERT_EQ(ids.size(), 1u);
  EXPECT_EQ(windowSize(server.display, ids[0]), std::make_pair(1500, 900));
  EXPECT_EQ(lockText(), std::to_string(p.pid));
  EXPECT_EQ(pixelsOf(ids[0]), plainWindow(false));
  // The frame names what the window shows.
  EXPECT_TRUE(waitFor([&] { return windowName(server.display, ids[0]) == "Mirsel - Welcome"; }, 30))
      << windowName(server.display, ids[0]);
  ASSERT_EQ(sendDeleteWindow(server.display, ids[0]), 0);
  EXPECT_EQ(p.wait(30), 0) << p.errText();
  Json s = settingsJson();
  EXPECT_EQ(s.size(), 99u);
  EXPECT_TRUE(fs::exists(env.configFolder() + "/tools.json"));
  EXPECT_FALSE(fs::exists(env.configFolder() + "/running.lock"));
}

TEST_F(ProgramTest, DarkThemeOverrideDrawsDarkAndLeavesTheStoredModeAlone) {
  fs::create_directories(env.configFolder());
  ASSERT_TRUE(writeFile(env.configFolder() + "/settings.json",
                        R"({"themeMode": 0, "eulaAccepted": "1.1.2", "softwareWarned": ")" +
                            glxRenderer(server.display) + "\"}"));
  env.extra["MIRSEL_THEME"] = "dark";
  RunningProgram p(kProgram, {}, env, dir.str("err.txt"));
  ASSERT_TRUE(started(1)) << p.errText();
  auto ids = mirselWindows(server.display);
  ASSERT_EQ(ids.size(), 1u);
  EXPECT_EQ(pixelsOf(ids[0], true), plainWindow(true));
  sendDeleteWindow(server.display, ids[0]);
  EXPECT_EQ(p.wait(30), 0) << p.errText();
  EXPECT_EQ(settingsJson()["themeMode"], 0);
}

TEST_F(ProgramTest, AProjectGetsAProcessOfItsOwnAndLeavesTheLock) {
  RunningProgram first(kProgram, {}, env, dir.str("err1.txt"));
  ASSERT_TRUE(started(1)) << first.errText();
  const std::string firstWindow = mirselWindows(server.display).at(0);
  writeFile(dir.str("Job.MIRSEL"), "not read yet");
  RunningProgram second(kProgram, {dir.str("Job.MIRSEL")}, env, dir.str("err2.txt"));
  ASSERT_TRUE(started(2)) << second.errText();
  EXPECT_EQ(lockText(), std::to_string(first.pid));
  for (const auto& id : mirselWindows(server.display))
    if (id != firstWindow) sendDeleteWindow(server.display, id);
  EXPECT_EQ(second.wait(30), 0) << second.errText();
  EXPECT_EQ(first.wait(0), -2) << "the first instance ended too";
  EXPECT_EQ(lockText(), std::to_string(first.pid));
  sendDeleteWindow(server.display, firstWindow);
  EXPECT_EQ(first.wait(30), 0) << first.errText();
}

TEST_F(ProgramTest, ASecondLaunchHandsItsFileToTheRunningInstanceAndEnds) {
  rendererWarnedBefore();
  RunningProgram first(kProgram, {}, env, dir.str("err1.txt"));
  ASSERT_TRUE(started(1)) << first.errText();
  // The splash presents frames while the program sets itself up; hand-overs are taken once it runs.
  waitOutSplash(mirselWindows(server.display).at(0));
  writeFile(dir.str("a.svg"), kOneRectSvg);
  RunningProgram second(kProgram, {"a.svg"}, env, dir.str("err2.txt"), dir.str());
  // Either the launch ends, or (the fault) it gives up waiting and opens a window of its own.
  waitFor([&] { return second.wait(0) != -2 || mirselWindows(server.display).size() > 1; }, 120);
  EXPECT_EQ(second.wait(0), 0) << second.errText();
  EXPECT_EQ(mirselWindows(server.display).size(), 1u);
  // The running instance imported the drawing: the welcome page gave way to the changed job.
  const std::string firstWindow = mirselWindows(server.display).at(0);
  EXPECT_TRUE(waitFor([&] { return importedTitle(windowName(server.display, firstWindow)); }, 60))
      << windowName(server.display, firstWindow) << "\n" << first.errText();
  const std::string handed = env.configFolder() + "/handed";
  EXPECT_TRUE(!fs::exists(handed) || fs::is_empty(handed));
  EXPECT_EQ(lockText(), std::to_string(first.pid));
  sendDeleteWindow(server.display, firstWindow);
  discardChanges(firstWindow);
  EXPECT_EQ(first.wait(30), 0) << first.errText();
  EXPECT_FALSE(fs::exists(env.configFolder() + "/running.lock"));
}

TEST_F(ProgramTest, AnUntakenHandOverIsWithdrawnAndTheLaunchStartsAsSecondary) {
  // The agreement accepted before, so that the question about the changed project is in view.
  agreementAcceptedBefore();
  // The lock names a live process that is not Mirsel (its id was reused): nobody takes requests.
  RunningProgram stranger("/bin/sleep", {"600"}, env, dir.str("sleep.txt"));
  fs::create_directories(env.configFolder());
  writeFile(env.configFolder() + "/running.lock", std::to_string(stranger.pid));
  writeFile(dir.str("a.svg"), kOneRectSvg);
  auto t0 = std::chrono::steady_clock::now();
  RunningProgram second(kProgram, {"a.svg"}, env, dir.str("err2.txt"), dir.str());
  ASSERT_TRUE(started(1)) << second.errText();
  double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  EXPECT_GE(waited, 8.0);  // the whole hand-over wait (a lower bound: a busy machine only adds)
  const std::string handed = env.configFolder() + "/handed";
  EXPECT_TRUE(!fs::exists(handed) || fs::is_empty(handed));
  EXPECT_EQ(lockText(), std::to_string(stranger.pid));
  // It opens the file itself; closing asks about the changed project first.
  const std::vector<std::string> windows = mirselWindows(server.display);
  ASSERT_EQ(windows.size(), 1u);
  for (const auto& id : windows) sendDeleteWindow(server.display, id);
  if (second.wait(5) == -2) discardChanges(windows[0]);
  EXPECT_EQ(second.wait(30), 0) << second.errText();
  EXPECT_EQ(lockText(), std::to_string(stranger.pid));
}

TEST_F(ProgramTest, TheSoftwareRendererNoticeIsRememberedOnlyOnceDrawn) {
  ASSERT_NE(glxRenderer(server.display).find("llvmpipe"), std::string::npos);
  agreementAcceptedBefore();
  {
    RunningProgram p(kProgram, {}, env, dir.str("err.txt"));
    ASSERT_TRUE(started(1)) << p.errText();
    const std::string id = mirselWindows(server.display).at(0);
    // The notice box stands in the middle over a dimmed window: no probe shows the plain background.
    std::vector<std::string> pixels;
    EXPECT_TRUE(waitFor(
        [&] {
          pixels = windowPixels(server.display, id, kProbePoints, dir.str("shot.xwd"));
          // The splash's blue (#2D7FE0 at the top left) goes first.
          return pixels.size() == kProbePoints.size() && pixels[0] != "45,127,224" &&
                 std::none_of(pixels.begin(), pixels.end(), [](const std::string& c) { return c == "233,235,239"; });
        },
        60))
        << testing::PrintToString(pixels);
    sendDeleteWindow(server.display, id);
    EXPECT_EQ(p.wait(30), 0) << p.errText();
  }
  EXPECT_EQ(settingsJson()["softwareWarned"], glxRenderer(server.display));
  RunningProgram again(kProgram, {}, env, dir.str("err2.txt"));
  ASSERT_TRUE(started(1)) << again.errText();
  const std::string id = mirselWindows(server.display).at(0);
  EXPECT_EQ(pixelsOf(id), plainWindow(false));
  sendDeleteWindow(server.display, id);
  EXPECT_EQ(again.wait(30), 0) << again.errText();
}

// Under a window manager (openbox, started by the test) the main window asks to be maximised, and is.
TEST_F(ProgramTest, TheMainWindowOpensMaximisedUnderAWindowManager) {
  rendererWarnedBefore();
  RunningProgram wm("/usr/bin/openbox", {"--sm-disable"}, env, dir.str("openbox.txt"));
  ASSERT_TRUE(waitFor(
      [&] {
        std::string out;
        runTool({"xprop", "-display", server.display, "-root", "_NET_SUPPORTING_WM_CHECK"}, &out);
        return out.find("window id") != std::string::npos;
      },
      60))
      << readFile(dir.str("openbox.txt"));
  RunningProgram p(kProgram, {}, env, dir.str("err.txt"));
  // The window manager puts the window into a frame of its own: look for it down the tree.
  std::string id;
  ASSERT_TRUE(waitFor(
      [&] {
        std::string out;
        runTool({"xwininfo", "-display", server.display, "-root", "-tree"}, &out);
        std::smatch m;
        if (std::regex_search(out, m, std::regex(R"((0x[0-9a-f]+) "Mirsel")"))) id = m[1];
        return !id.empty() && presented();
      },
      60))
      << p.errText();
  std::string state;
  EXPECT_TRUE(waitFor(
      [&] {
        state.clear();
        runTool({"xprop", "-display", server.display, "-id", id, "_NET_WM_STATE"}, &state);
        return state.find("_NET_WM_STATE_MAXIMIZED_VERT") != std::string::npos &&
               state.find("_NET_WM_STATE_MAXIMIZED_HORZ") != std::string::npos;
      },
      60))
      << state;
  // Maximised on a 1600 x 1000 screen: wider and taller than the 1500 x 900 it asks for.
  auto [w, h] = windowSize(server.display, id);
  EXPECT_GT(w, 1500);
  EXPECT_GT(h, 900);
  sendDeleteWindow(server.display, id);
  EXPECT_EQ(p.wait(30), 0) << p.errText();
}

TEST(RunScriptTest, InstallsWhatTheProgramOpensWhenItRuns) {
  // run.sh installs the run-time list beside the build's.
  const std::string run = readFile(std::string(MIRSEL_SOURCE_DIR) + "/scripts/run.sh");
  EXPECT_NE(run.find("scripts/run-packages.txt"), std::string::npos);
  std::set<std::string> listed;
  std::istringstream list(readFile(std::string(MIRSEL_SOURCE_DIR) + "/scripts/run-packages.txt"));
  for (std::string line; std::getline(list, line);) {
    line = line.substr(0, line.find('#'));
    std::istringstream words(line);
    for (std::string w; words >> w;) listed.insert(w);
  }
  // Every versioned library name the program opens (they stand in it as text), and Mesa's software
  // driver, belong to a package of the list; dpkg says which.
  std::string text;
  ASSERT_EQ(runTool({"strings", "-n", "6", kProgram}, &text), 0);
  std::set<std::string> names;
  std::regex soname(R"(^lib[A-Za-z0-9_+-]+\.so\.[0-9]+$)");
  std::istringstream lines(text);
  // The pattern is tried only on the few lines that can match: the dump has hundreds of thousands.
  for (std::string line; std::getline(lines, line);)
    if (line.starts_with("lib") && line.find(".so.") != std::string::npos && std::regex_match(line, soname))
      names.insert(line);
  // Less what it links (the C libraries, and the sanitizers of the test build).
  std::string linked;
  ASSERT_EQ(runTool({"readelf", "-d", kProgram}, &linked), 0);
  for (auto it = names.begin(); it != names.end();)
    it = linked.find("[" + *it + "]") != std::string::npos ? names.erase(it) : std::next(it);
  EXPECT_GE(names.size(), 8u);
  std::vector<std::string> paths;
  for (const auto& n : names) paths.push_back("/usr/lib/x86_64-linux-gnu/" + n);
  paths.push_back("/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so");
  // dpkg says which package owns each path, one line "package:arch: path" for each it knows, all
  // asked at once (each dpkg start reads its whole database).
  auto owners = [](const std::vector<std::string>& asked) {
    std::map<std::string, std::string> out;
    if (asked.empty()) return out;
    std::vector<std::string> cmd = {"dpkg", "-S"};
    cmd.insert(cmd.end(), asked.begin(), asked.end());
    std::string text;
    runTool(cmd, &text);
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
      for (const std::string& path : asked)
        if (line.ends_with(": " + path)) out[path] = line;
    return out;
  };
  std::map<std::string, std::string> owner = owners(paths);
  // Packages from before the /usr merge name their files under /lib.
  std::vector<std::string> unmerged;
  for (const auto& path : paths)
    if (!owner.count(path)) unmerged.push_back(path.substr(4));
  const std::map<std::string, std::string> unmergedOwner = owners(unmerged);
  std::map<std::string, std::string> packageOf;
  for (const auto& path : paths) {
    const auto found = unmergedOwner.find(path.substr(4));
    const std::string line = owner.count(path) ? owner[path] : found != unmergedOwner.end() ? found->second : "";
    packageOf[path] = line.substr(0, line.find(':'));
  }
  // A later version of a library, tried after the one the system has ("libcups.so.3" after
  // "libcups.so.2"), comes with no package yet: it passes when an earlier version is listed.
  auto stem = [](const std::string& path) { return path.substr(0, path.rfind(".so.") + 4); };
  for (const auto& path : paths) {
    const std::string& package = packageOf[path];
    bool laterVersion = false;
    if (package.empty())
      for (const auto& [other, otherPackage] : packageOf)
        laterVersion = laterVersion || (other != path && stem(other) == stem(path) && listed.count(otherPackage));
    EXPECT_TRUE(listed.count(package) || laterVersion)
        << path << " comes with " << (package.empty() ? "no package" : package);
  }
}

TEST_F(ProgramTest, ALockOfADeadProcessIsTakenOver) {
  pid_t dead = 0;
  {
    RunningProgram gone("/bin/true", {}, env, dir.str("true.txt"));
    gone.wait(10);
    dead = gone.pid;
  }
  fs::create_directories(env.configFolder());
  writeFile(env.configFolder() + "/running.lock", std::to_string(dead));
  RunningProgram p(kProgram, {}, env, dir.str("err.txt"));
  ASSERT_TRUE(started(1)) << p.errText();
  EXPECT_EQ(lockText(), std::to_string(p.pid));
  sendDeleteWindow(server.display, mirselWindows(server.display).at(0));
  EXPECT_EQ(p.wait(30), 0);
}

TEST_F(ProgramTest, ADamagedFontEndsTheStartWithOneFatalBox) {
  // A copy of the program with its own assets folder beside it, holding a damaged regular face.
  const std::string copy = dir.str("bin/mirsel");
  fs::create_directories(dir.str("bin/assets/fonts"));
  fs::copy_file(kProgram, copy);
  writeFile(dir.str("bin/assets/fonts/DejaVuSans.ttf"), std::string(64, 'x'));
  // A stand-in zenity that records each call's arguments.
  fs::create_directories(dir.str("fakebin"));
  testsupport::writeScript(dir.str("fakebin/zenity"),
                           "for a in \"$@\"; do printf '%s\\n' \"$a\"; done >> '" + dir.str("zenity.txt") +
                               "'\necho call >> '" + dir.str("zenity-calls.txt") + "'\n");
  env.extra["PATH"] = dir.str("fakebin") + ":/usr/local/bin:/usr/bin:/bin";
  RunningProgram p(copy, {}, env, dir.str("err.txt"));
  EXPECT_EQ(p.wait(60), 1) << p.errText();
  EXPECT_EQ(readFile(dir.str("zenity-calls.txt")), "call\n");
  const std::string args = readFile(dir.str("zenity.txt"));
  EXPECT_NE(args.find("--title=Mirsel could not start\n"), std::string::npos) << args;
  EXPECT_NE(args.find("--text=Mirsel could not start drawing with OpenGL:\n\n"), std::string::npos) << args;
  EXPECT_NE(args.find("\n\nThe next start tries another way of drawing.\n"), std::string::npos) << args;
  EXPECT_NE(p.errText().find("Mirsel: "), std::string::npos);
  EXPECT_FALSE(fs::exists(env.configFolder() + "/settings.json"));
}

// Without a usable libGL the start ends before any window opens: one fatal box that names the
// library, and status 1. Damaged stand-ins first on the library path hide the system's libGL from
// the dynamic loader, as on a machine without it. MIRSEL_GRAPHICS names the one backend tried: the
// X11 windows of both bind the X libraries together with libGL.
TEST_F(ProgramTest, WithoutLibGLTheFatalBoxNamesTheLibraryBeforeAnyWindow) {
  fs::create_directories(dir.str("nogl"));
  writeFile(dir.str("nogl/libGL.so.1"), "not a library\n");
  writeFile(dir.str("nogl/libGL.so"), "not a library\n");
  for (const char* asked : {"gl", "vulkan"}) {
    SCOPED_TRACE(asked);
    const bool vulkan = std::string(asked) == "vulkan";
    const std::string reason =
        std::string(vulkan ? "Vulkan" : "OpenGL") + " could not start: could not load: libGL.so(.1|)";
    const std::string run = dir.str(std::string("run-") + asked);
    fs::create_directories(run + "/fakebin");
    // The stand-in zenity records its arguments and the top-level windows while the box shows.
    testsupport::writeScript(run + "/fakebin/zenity",
                             "for a in \"$@\"; do printf '%s\\n' \"$a\"; done >> '" + run + "/zenity.txt'\n" +
                                 "xwininfo -root -children > '" + run + "/windows.txt'\n");
    ProgramEnv e = env;
    e.extra["PATH"] = run + "/fakebin:/usr/local/bin:/usr/bin:/bin";
    e.extra["LD_LIBRARY_PATH"] = dir.str("nogl");
    e.extra["MIRSEL_GRAPHICS"] = asked;
    RunningProgram p(kProgram, {}, e, run + "/err.txt");
    EXPECT_EQ(p.wait(60), 1) << p.errText();
    const std::string args = readFile(run + "/zenity.txt");
    EXPECT_NE(args.find("--title=Mirsel could not start\n"), std::string::npos) << args;
    EXPECT_NE(args.find("--text=Mirsel cannot draw on this computer.\n\n" + reason + "\n\n"), std::string::npos)
        << args;
    EXPECT_EQ(args.find(vulkan ? "OpenGL" : "Vulkan"), std::string::npos) << args;
    const std::string windows = readFile(run + "/windows.txt");
    EXPECT_NE(windows.find("Root window id"), std::string::npos) << windows;
    EXPECT_EQ(windows.find("\"Mirsel\""), std::string::npos) << windows;
    EXPECT_NE(p.errText().find("Mirsel: " + reason + "\n"), std::string::npos) << p.errText();
    EXPECT_TRUE(mirselWindows(server.display).empty());
  }
}

TEST_F(ProgramTest, AnEmptyRecordFramesValueEndsTheRunWithStatusOne) {
  env.extra["MIRSEL_RECORD_FRAMES"] = "";
  RunningProgram p(kProgram, {}, env, dir.str("err.txt"));
  EXPECT_EQ(p.wait(60), 1);
  const std::string err = p.errText();
  EXPECT_NE(err.find("Mirsel: MIRSEL_RECORD_FRAMES must be a whole number"), std::string::npos) << err;
  EXPECT_EQ(err.find("AddressSanitizer"), std::string::npos) << err;
}

// Only the program decides to end the process: every other module reports its failures to its
// caller. A call that ends the process in a module's code (comments aside) fails this test.
TEST(ProgramEndTest, NoModuleButTheProgramEndsTheProcess) {
  const std::regex ending(R"((^|[^A-Za-z0-9_.>])(std::)?(exit|_Exit|quick_exit|abort)\s*\()");
  int files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(std::string(MIRSEL_SOURCE_DIR) + "/src")) {
    const fs::path& path = entry.path();
    if (!entry.is_regular_file() || (path.extension() != ".cpp" && path.extension() != ".h")) continue;
    if (path.parent_path().filename() == "app") continue;
    ++files;
    std::istringstream text(readFile(path.string()));
    std::string line;
    for (int number = 1; std::getline(text, line); ++number) {
      const std::string code = line.substr(0, line.find("//"));
      // The pattern is tried only on lines that name one of the calls: it is slow over the whole tree.
      const bool named = code.find("exit") != std::string::npos || code.find("_Exit") != std::string::npos ||
                         code.find("abort") != std::string::npos;
      EXPECT_FALSE(named && std::regex_search(code, ending)) << path.string() << ":" << number << ": " << line;
    }
  }
  EXPECT_GT(files, 100);
}

TEST(ProgramLinkTest, NeedsOnlyTheCLibrariesOfTheSystem) {
  std::string out;
  ASSERT_EQ(runTool({"readelf", "-d", kProgram}, &out), 0);
  std::set<std::string> allowed = {"libc.so.6", "libm.so.6", "libpthread.so.0", "libdl.so.2",
                                   "ld-linux-x86-64.so.2"};
  if (MIRSEL_SANITIZED) allowed.insert({"libasan.so.8", "libubsan.so.1"});
  std::regex needed(R"(\(NEEDED\)\s+Shared library: \[([^\]]+)\])");
  int count = 0;
  for (std::sregex_iterator it(out.begin(), out.end(), needed), e; it != e; ++it, ++count)
    EXPECT_TRUE(allowed.count((*it)[1])) << (*it)[1];
  EXPECT_GT(count, 0);
}

}  // namespace
}  // namespace mirsel::apptest
