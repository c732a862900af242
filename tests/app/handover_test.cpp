// Files handed over by a second launch: the test process holds "running.lock" and runs the shell's
// main loop on the recording window with a clock it moves, while the real program is launched with
// a file, as the desktop launches it.
#include <gtest/gtest.h>

#include "document/document.h"
#include "document/undo.h"

#include <unistd.h>

#include <filesystem>
#include <stdexcept>

#include "app/mainloop.h"
#include "app/seams.h"
#include "services/crashstate.h"
#include "app/shell.h"
#include "support/app/apprun.h"
#include "document/mirselfile.h"
#include "support/app/fakewindow.h"
#include "gpu/gpu_recording.h"
#include "platform/recordingwindow.h"
#include "state/settings.h"
#include "support/testsupport.h"
#include "views/viewsstate.h"

namespace mirsel {
namespace {

namespace fs = std::filesystem;
using apptest::fakeClock;
using apptest::fakeNow;
using testsupport::ScratchDir;
using testsupport::writeFile;

class Handover : public ::testing::Test {
 protected:
  RecordingGpu gpu;
  RecordingGpuScope scope{gpu};
  ScratchDir dir{"handover"};
  apptest::ProgramEnv env = apptest::makeEnv(dir.str(), "");
  testsupport::EnvVar configHome{"XDG_CONFIG_HOME", dir.str("config")};
  std::shared_ptr<RecordingPlatformWindow> platform = std::make_shared<RecordingPlatformWindow>(1500, 900, 1.0);
  AppContextRef app = std::make_shared<AppContext>();
  MainLoopState loop;
  // The names of the import steps in the undo history, oldest first.
  std::vector<std::string> imported() const {
    std::vector<std::string> out;
    for (const UndoStep& step : app->document->undoStack) out.push_back(step.name);
    return out;
  }
  std::string drawing(const std::string& name) {
    const std::string path = dir.str(name);
    writeFile(path, "<svg xmlns='http://www.w3.org/2000/svg'><rect width='5' height='5'/></svg>");
    return path;
  }

  void SetUp() override {
    seams::resetSeams();
    fakeNow = 1'000'000'000;
    setMonotonicClock(fakeClock);
    apptest::attachMainWindow(*app, platform, 1500, 900);
    app->settings = defaultSettings();
    app->configDir = env.configFolder();
    fs::create_directories(app->configDir);
    app->document = makeDocument();
    app->profiler.clock = fakeClock;
    ShellState& shell = shellOf(*app);
    viewsOf(*app).loopProfiler.clock = fakeClock;
    shell.sleep = [](int ms) { apptest::advanceMs(ms); };
    writeFile(app->configDir + "/running.lock", std::to_string(::getpid()));
    startMainLoop(*app, loop);
  }
  void TearDown() override {
    setMonotonicClock(nullptr);
    seams::resetSeams();
  }
  std::string handed() const { return app->configDir + "/handed"; }
  void runFor(double ms) {
    const int64_t end = fakeNow + int64_t(ms * 1e6);
    while (fakeNow < end) resumeMainLoop(*app, loop);
  }
  bool requestWaiting() const {
    std::error_code ec;
    for (fs::directory_iterator it(handed(), ec), e; !ec && it != e; it.increment(ec))
      if (it->path().extension() == ".open") return true;
    return false;
  }
};

TEST_F(Handover, ASecondLaunchHandsItsFileOverAndEndsAtOnce) {
  runFor(100);
  drawing("a.svg");
  env.extra["XDG_ACTIVATION_TOKEN"] = "launch-token-7";
  apptest::RunningProgram second(apptest::kProgram, {"a.svg"}, env, dir.str("err.txt"), dir.str());
  ASSERT_GT(second.pid, 0);
  // The launch waits for the shell to take its request; the shell looks every quarter second.
  ASSERT_TRUE(apptest::waitFor([&] { return requestWaiting() || second.wait(0) != -2; }, 60)) << second.errText();
  runFor(300);
  EXPECT_EQ(second.wait(60), 0) << second.errText();
  EXPECT_TRUE(fs::is_empty(handed()));
  EXPECT_EQ(imported(), std::vector<std::string>{"Import a.svg"});
  EXPECT_EQ(platform->count("activate launch-token-7"), 1);
  EXPECT_TRUE(crashReportsOf(*app).pendingReports.empty());
  EXPECT_FALSE(shellOf(*app).welcomeShown);
}

// Each request of a batch is served on its own: a file that cannot be opened stops no other, and the
// next request is opened all the same; every request raises the window.
TEST_F(Handover, AFailedRequestLosesNoOtherRequestOfTheBatch) {
  runFor(100);
  fs::create_directories(handed());
  const std::string good = drawing("good.svg"), other = drawing("b.svg");
  writeFile(handed() + "/101-1.open", "mirsel-handoff 1\ntoken t-bad\nfile " + dir.str("gone.svg") + "\n");
  writeFile(handed() + "/102-1.open", "mirsel-handoff 1\ntoken t-good\nfile " + good + "\nfile " + other + "\n");
  app->redrawRequested = false;
  takeHandedFiles(*app);
  EXPECT_TRUE(app->redrawRequested);
  runFor(100);
  EXPECT_TRUE(fs::is_empty(handed()));
  EXPECT_EQ(imported(), (std::vector<std::string>{"Import good.svg", "Import b.svg"}));
  EXPECT_TRUE(crashReportsOf(*app).pendingReports.empty());
  EXPECT_EQ(platform->count("activate t-bad"), 1);
  EXPECT_EQ(platform->count("activate t-good"), 1);
}

// openFiles: nothing for an empty list; the welcome page goes only when something was started.
TEST_F(Handover, OpenedFilesLeaveTheWelcomePageOnlyWhenSomethingStarted) {
  struct Row {
    std::vector<std::string> files;
    bool welcomeAfter;
  };
  for (const Row& row : std::vector<Row>{{{}, true}, {{dir.str("notes.txt")}, true}, {{drawing("logo.svg")}, false}}) {
    shellOf(*app).welcomeShown = true;
    openFiles(*app, row.files);
    EXPECT_EQ(shellOf(*app).welcomeShown, row.welcomeAfter) << testing::PrintToString(row.files);
  }
}

// The frame names the project in the window's title, and marks unsaved changes.
TEST_F(Handover, TheFrameTitlesTheWindowWithTheProject) {
  auto titled = [&](const std::string& title) { return platform->count("setTitle " + title) > 0; };
  shellOf(*app).welcomeShown = true;
  app->redrawRequested = true;
  runFor(100);
  EXPECT_TRUE(titled("Mirsel - Welcome"));
  shellOf(*app).welcomeShown = false;
  app->document->job.name = "Garden sign";
  app->redrawRequested = true;
  runFor(100);
  EXPECT_TRUE(titled("Mirsel - Garden sign"));
  app->document->path = dir.str("Sign.mirsel");
  app->redrawRequested = true;
  runFor(100);
  EXPECT_TRUE(titled("Mirsel - Sign.mirsel"));
  EXPECT_FALSE(titled("Mirsel - Sign.mirsel*"));
  app->document->modified = true;
  app->redrawRequested = true;
  runFor(100);
  EXPECT_TRUE(titled("Mirsel - Sign.mirsel*"));
}

}  // namespace
}  // namespace mirsel
