// The real program under its own Xvfb as a user starts it on a project: preferences that already
// hold the software renderer's notice and the accepted agreement, and a project file named on the
// command line, which opens the work instead of the welcome page; xdotool drives it. The project is
// the new job of the scripted frames that give the tests their places, so both windows show the same.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "actions/projectfile.h"
#include "support/app/drivenprogram.h"

namespace mirsel::apptest {

class StartedProgramTest : public DrivenProgramTest {
 protected:
  explicit StartedProgramTest(const std::string& name) : DrivenProgramTest(name) {}

  void SetUp() override {
    ASSERT_FALSE(server.display.empty()) << "Xvfb did not start";
    ASSERT_TRUE(writeStartSettings(env));
    ScriptedFrames frames(1500, 900, 1);
    ASSERT_TRUE(saveProject(*frames.app, project())) << frames.app->status.message;
  }
  std::string project() const { return dir.str("start.mirsel"); }
};

}  // namespace mirsel::apptest
