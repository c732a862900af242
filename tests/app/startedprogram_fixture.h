// The real program under its own Xvfb as a user starts it on a project: preferences that already
// hold the software renderer's notice and the accepted agreement, and a project file named on the
// command line, which opens the work instead of the welcome page; xdotool drives it. The project is
// the new job of the scripted frames that give the tests their places, so both windows show the same.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "actions/projectfile.h"
#include "apprun.h"
#include "platform/xserver.h"
#include "scriptedframe.h"
#include "support/testsupport.h"

namespace mirsel::apptest {

class StartedProgramTest : public ::testing::Test {
 protected:
  explicit StartedProgramTest(const std::string& name) : dir(name) {}

  void SetUp() override {
    ASSERT_FALSE(server.display.empty()) << "Xvfb did not start";
    ASSERT_TRUE(writeStartSettings(env));
    ScriptedFrames frames(1500, 900, 1);
    ASSERT_TRUE(saveProject(*frames.app, project())) << frames.app->status.message;
  }
  std::string project() const { return dir.str("start.mirsel"); }
  int xdotool(const std::vector<std::string>& args) {
    std::vector<std::string> cmd = {"env", "DISPLAY=" + server.display, "xdotool"};
    cmd.insert(cmd.end(), args.begin(), args.end());
    return testsupport::runTool(cmd);
  }
  static void pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

  testutil::PrivateXvfb server{"1600x1000x24"};
  testsupport::ScratchDir dir;
  ProgramEnv env = makeEnv(dir.str(), server.display);
};

}  // namespace mirsel::apptest
