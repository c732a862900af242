// The real program under its own Xvfb (llvmpipe, OpenGL), with temporary home and XDG folders.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>

#include "apprun.h"
#include "base/jsontree.h"
#include "platform/xserver.h"
#include "support/testsupport.h"

namespace mirsel::apptest {
namespace {

using testsupport::readFile;
using testsupport::runTool;
using testsupport::ScratchDir;
using testsupport::writeFile;

const std::string kProgram = MIRSEL_PROGRAM;
const std::vector<std::pair<int, int>> kProbePoints = {{0, 0}, {1499, 0}, {0, 899}, {1499, 899}, {750, 450}};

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
    return waitFor([&] { return mirselWindows(server.display).size() >= windows && presented(); }, 60);
  }
  std::vector<std::string> pixelsOf(const std::string& id) {
    // A frame or two after the first present, as the idle pace draws them.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    return windowPixels(server.display, id, kProbePoints, dir.str("shot.xwd"));
  }
  Json settingsJson() { return Json::parse(readFile(env.configFolder() + "/settings.json")); }
};

std::string glxRenderer(const std::string& display) {
  std::string out;
  runTool({"glxinfo", "-B", "-display", display}, &out);
  std::smatch m;
  std::regex_search(out, m, std::regex("OpenGL renderer string: ([^\n]*)"));
  return m.empty() ? "" : std::string(m[1]);
}

TEST_F(ProgramTest, OpensOneWindowDrawsTheLightBackgroundAndQuitsCleanly) {
  RunningProgram p(kProgram, {}, env, dir.str("err.txt"));
  ASSERT_TRUE(started(1)) << p.errText();
  auto ids = mirselWindows(server.display);
  ASSERT_EQ(ids.size(), 1u);
  EXPECT_EQ(windowSize(server.display, ids[0]), std::make_pair(1500, 900));
  EXPECT_EQ(lockText(), std::to_string(p.pid));
  auto pixels = pixelsOf(ids[0]);
  ASSERT_EQ(pixels.size(), kProbePoints.size());
  for (const auto& c : pixels) EXPECT_EQ(c, "233,235,239");
  ASSERT_EQ(sendDeleteWindow(server.display, ids[0]), 0);
  EXPECT_EQ(p.wait(30), 0) << p.errText();
  Json s = settingsJson();
  EXPECT_EQ(s.size(), 99u);
  EXPECT_EQ(s["softwareWarned"], glxRenderer(server.display));
  EXPECT_TRUE(fs::exists(env.configFolder() + "/tools.json"));
  EXPECT_FALSE(fs::exists(env.configFolder() + "/running.lock"));
}

TEST_F(ProgramTest, DarkThemeOverrideDrawsDarkAndLeavesTheStoredModeAlone) {
  fs::create_directories(env.configFolder());
  ASSERT_TRUE(writeFile(env.configFolder() + "/settings.json", R"({"themeMode": 0})"));
  env.extra["MIRSEL_THEME"] = "dark";
  RunningProgram p(kProgram, {}, env, dir.str("err.txt"));
  ASSERT_TRUE(started(1)) << p.errText();
  auto ids = mirselWindows(server.display);
  ASSERT_EQ(ids.size(), 1u);
  for (const auto& c : pixelsOf(ids[0])) EXPECT_EQ(c, "30,33,38");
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

TEST_F(ProgramTest, AnUntakenHandOverIsWithdrawnAndTheLaunchStartsAsSecondary) {
  RunningProgram first(kProgram, {}, env, dir.str("err1.txt"));
  ASSERT_TRUE(started(1)) << first.errText();
  writeFile(dir.str("a.svg"), "<svg xmlns='http://www.w3.org/2000/svg'/>");
  auto t0 = std::chrono::steady_clock::now();
  RunningProgram second(kProgram, {"a.svg"}, env, dir.str("err2.txt"), dir.str());
  ASSERT_TRUE(started(2)) << second.errText();
  double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  EXPECT_GE(waited, 8.0);
  const std::string handed = env.configFolder() + "/handed";
  EXPECT_TRUE(!fs::exists(handed) || fs::is_empty(handed));
  EXPECT_EQ(lockText(), std::to_string(first.pid));
  for (const auto& id : mirselWindows(server.display)) sendDeleteWindow(server.display, id);
  EXPECT_EQ(second.wait(30), 0) << second.errText();
  EXPECT_EQ(first.wait(30), 0) << first.errText();
  EXPECT_FALSE(fs::exists(env.configFolder() + "/running.lock"));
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
// the dynamic loader, as on a machine without it. Vulkan, not built in, is never tried, even when
// MIRSEL_GRAPHICS asks for it.
TEST_F(ProgramTest, WithoutLibGLTheFatalBoxNamesTheLibraryBeforeAnyWindow) {
  fs::create_directories(dir.str("nogl"));
  writeFile(dir.str("nogl/libGL.so.1"), "not a library\n");
  writeFile(dir.str("nogl/libGL.so"), "not a library\n");
  const std::string reason = "OpenGL could not start: could not load: libGL.so(.1|)";
  for (const char* asked : {"gl", "vulkan"}) {
    SCOPED_TRACE(asked);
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
    EXPECT_EQ(args.find("Vulkan"), std::string::npos) << args;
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
      EXPECT_FALSE(std::regex_search(code, ending)) << path.string() << ":" << number << ": " << line;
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
