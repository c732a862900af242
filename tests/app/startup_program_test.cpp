// The real program's first start, left alone: no key, click or pointer move reaches it. The splash
// covers the window for its five seconds and its fade; the page under it must come with the fade's
// end, not with the next event or the idle program's next frame seconds later. The program's own
// frame log says for each frame whether it began with the splash on screen, and whether the loop
// had waited for input before it: its own clock, not the test's, which a loaded machine stretches.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "support/app/apprun.h"
#include "support/platform/xserver.h"
#include "support/testsupport.h"

namespace mirsel::apptest {
namespace {

struct LoggedFrame {
  int number = 0;
  double start = 0, end = 0, splashStart = 0;
  int splash = 0;  // the frame began with the splash on screen
  long idlePasses = 0;
};

// The lines of the program's frame log ("frame N start S end E splashStart T splash 0|1 idlePasses I").
std::vector<LoggedFrame> readFrameLog(const std::string& path) {
  std::vector<LoggedFrame> frames;
  std::istringstream in(testsupport::readFile(path));
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string frame, start, end, splashStart, splash, idle;
    LoggedFrame f;
    if (words >> frame >> f.number >> start >> f.start >> end >> f.end >> splashStart >> f.splashStart >> splash >>
            f.splash >> idle >> f.idlePasses &&
        frame == "frame" && start == "start" && end == "end" && splashStart == "splashStart" && splash == "splash" &&
        idle == "idlePasses")
      frames.push_back(f);
  }
  return frames;
}

// The agreement page dims the window under it: the menu bar's light grey at the top right turns
// to a darker grey. The splash's backdrop there is blue, the window before its first frame black.
bool dimmedBar(const std::string& rgb) {
  int r = 0, g = 0, b = 0;
  if (std::sscanf(rgb.c_str(), "%d,%d,%d", &r, &g, &b) != 3) return false;
  return std::abs(r - b) < 20 && std::abs(g - b) < 20 && r > 20 && r < 240;
}

TEST(StartupProgram, AFirstStartShowsItsPageAsTheSplashFadesOutWithoutAnyInput) {
  testutil::PrivateXvfb server{"1600x1000x24"};
  ASSERT_FALSE(server.display.empty()) << "Xvfb did not start";
  testsupport::ScratchDir dir{"startup"};
  ProgramEnv env = makeEnv(dir.str(), server.display);
  env.extra["MIRSEL_FRAME_LOG"] = dir.str("frames.txt");
  const auto spawned = std::chrono::steady_clock::now();
  RunningProgram p(kProgram, {}, env, dir.str("err.txt"));
  const std::string id = firstMirselWindow(server.display);
  ASSERT_FALSE(id.empty()) << p.errText();
  std::string bar;
  ASSERT_TRUE(waitFor(
      [&] {
        const auto seen = windowPixels(server.display, id, {{1499, 5}}, dir.str("bar.xwd"));
        bar = seen.size() == 1 ? seen[0] : "";
        return dimmedBar(bar);
      },
      120, std::chrono::milliseconds(20)))
      << bar << "\n" << p.errText();
  const double seenAfter = std::chrono::duration<double>(std::chrono::steady_clock::now() - spawned).count();
  saveWindowPng(server.display, id, dir.str("page.xwd"), testsupport::scratchFolder() + "/startup-program.png");

  // The page's frame is presented before its line is written: the log is read until it holds a
  // frame that began with the splash gone.
  const std::string logPath = env.extra["MIRSEL_FRAME_LOG"];
  std::vector<LoggedFrame> frames;
  size_t first = 0;
  waitFor(
      [&] {
        frames = readFrameLog(logPath);
        for (first = 0; first < frames.size() && frames[first].splash; ++first) {
        }
        return first < frames.size();
      },
      30);
  const std::string log = testsupport::readFile(logPath);
  ASSERT_LT(first, frames.size()) << "no frame after the fade\n" << log;
  ASSERT_GT(first, 0u) << "no frame showed the splash\n" << log;
  const double fadeEnd = frames[first].splashStart + 5.3;
  // The splash held its five seconds and its fade: the first frame without it came after that.
  EXPECT_GE(frames[first].end, fadeEnd) << log;
  // From the first frame through the splash, its fade and the first frame after it, no pass waited
  // for input: the fade's frames follow each other, and the one after it comes straight on.
  EXPECT_EQ(frames[first].idlePasses, 0) << log;
  ::testing::Test::RecordProperty("firstFrameAfterFadeSeconds", std::to_string(frames[first].end - fadeEnd));
  ::testing::Test::RecordProperty("pageSeenAfterExecSeconds", std::to_string(seenAfter));
}

}  // namespace
}  // namespace mirsel::apptest
