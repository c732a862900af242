// The program's own set-up (setupApp, every part filled as at a real start) on the recording window
// and GPU, with its configuration, data and cache folders in a scratch folder, never the user's.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/program.h"
#include "app/seams.h"
#include "app/shell.h"
#include "gpu/gpu_recording.h"
#include "platform/recordingwindow.h"
#include "platform/window.h"
#include "state/appcontext.h"
#include "support/testsupport.h"
#include "support/app/fakewindow.h"

namespace mirsel::apptest {

class SetUpProgramTest : public ::testing::Test {
 protected:
  explicit SetUpProgramTest(const std::string& name) : dir(name) {}

  AppContextRef startProgram() {
    seams::resetSeams();
    auto window = std::make_shared<Window>();
    window->platform = platform;
    window->width = 1500;
    window->height = 900;
    return setupApp(window);
  }
  // The program set up on the test clock, past the agreement and the splash, on the welcome page or
  // in the work window.
  AppContextRef startProgramOnTestClock(bool welcomeShown) {
    fakeNow = 1'000'000'000;
    setMonotonicClock(fakeClock);
    AppContextRef app = startProgram();
    ShellState& shell = shellOf(*app);
    shell.needsAgreement = false;
    shell.noSplash = true;
    shell.welcomeShown = welcomeShown;
    return app;
  }
  void TearDown() override { seams::resetSeams(); }

  RecordingGpu gpu;
  RecordingGpuScope scope{gpu};
  testsupport::ScratchDir dir;
  testsupport::EnvVar configHome{"XDG_CONFIG_HOME", dir.str("config")};
  testsupport::EnvVar dataHome{"XDG_DATA_HOME", dir.str("data")};
  testsupport::EnvVar cacheHome{"XDG_CACHE_HOME", dir.str("cache")};
  std::shared_ptr<RecordingPlatformWindow> platform = std::make_shared<RecordingPlatformWindow>(1500, 900, 1.0);
};

}  // namespace mirsel::apptest
