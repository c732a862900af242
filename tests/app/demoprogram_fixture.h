// The real program in its demonstration mode (the welcome page closed) under its own Xvfb, with
// preferences that already hold the software renderer's notice and the accepted agreement, and
// xdotool to drive it.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "apprun.h"
#include "platform/xserver.h"
#include "support/testsupport.h"

namespace mirsel::apptest {

class DemoProgramTest : public ::testing::Test {
 protected:
  explicit DemoProgramTest(const std::string& name) : dir(name) {}

  void SetUp() override {
    ASSERT_FALSE(server.display.empty()) << "Xvfb did not start";
    fs::create_directories(env.configFolder());
    ASSERT_TRUE(testsupport::writeFile(env.configFolder() + "/settings.json",
                                       R"({"themeMode": 0, "eulaAccepted": "1.1.2", "softwareWarned": ")" +
                                           glxRenderer(server.display) + "\"}"));
    env.extra["MIRSEL_DEMO"] = "1";
    env.extra["MIRSEL_SHOTS"] = dir.str("shots");
  }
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
