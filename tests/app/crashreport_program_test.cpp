// The crash handler of the real program under its own Xvfb: a menu entry chosen with xdotool, then
// SIGSEGV sent from outside. The program leaves its report file, whose context and trail say what
// the user was doing; the next start keeps the report for the offer, and a start with crash reports
// turned off removes it.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "actions/projectfile.h"
#include "support/app/apprun.h"
#include "support/app/drivenprogram.h"
#include "support/app/scriptedframe.h"
#include "services/crashreport.h"
#include "support/testsupport.h"

namespace mirsel::apptest::crashprogram {
namespace {

class CrashReportProgramTest : public DrivenProgramTest {
 protected:
  CrashReportProgramTest() : DrivenProgramTest("crashreport") {
    // The sanitizer leaves the fatal signals to the program's own handler.
    env.extra["ASAN_OPTIONS"] = "handle_segv=0:handle_abort=0:handle_sigfpe=0:handle_sigill=0:detect_leaks=0";
  }

  std::string project() const { return dir.str("blank.mirsel"); }
  std::string reportsFolder() const { return env.configFolder() + "/crash-reports"; }

  // Starts the program on the project and waits until its work shows, past the start-up splash.
  void start() {
    ASSERT_FALSE(server.display.empty()) << "Xvfb did not start";
    env.extra["MIRSEL_WIDGETS"] = report();
    fs::remove(report());
    program = std::make_unique<RunningProgram>(kProgram, std::vector<std::string>{project()}, env,
                                               dir.str("err.txt"), dir.str());
    window = firstMirselWindow(server.display);
    ASSERT_FALSE(window.empty()) << program->errText();
    ASSERT_TRUE(waitFor([&] { return find("Mode: ", "status", true).has_value() || !running(); }, 120))
        << listed() << program->errText();
    // The splash stands for five seconds and a third from the first frame and takes no input
    // meanwhile; the report was written by one of the first frames.
    pause(6000);
    ASSERT_TRUE(running()) << program->errText();
  }
  void closeProgram() {
    ASSERT_EQ(sendDeleteWindow(server.display, window), 0);
    EXPECT_EQ(program->wait(60), 0) << program->errText();
    program.reset();
  }
  std::vector<std::string> reportFiles() const {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(reportsFolder(), ec)) names.push_back(e.path().filename().string());
    return names;
  }
};

TEST_F(CrashReportProgramTest, ASegmentationFaultLeavesItsReportForTheNextStart) {
  {
    ScriptedFrames frames(1500, 900, 1);
    ASSERT_TRUE(saveProject(*frames.app, project()));
  }
  ASSERT_TRUE(writeStartSettings(env));
  start();
  if (HasFatalFailure()) return;
  pickMenu("View", "2D View");
  if (HasFatalFailure()) return;
  pause(1500);
  const pid_t pid = program->pid;
  ASSERT_EQ(::kill(pid, SIGSEGV), 0);
  EXPECT_EQ(program->wait(60), -1) << program->errText();
  EXPECT_NE(program->errText().find("Mirsel: SIGSEGV: Illegal storage access (attempt to read from nil?)\n"),
            std::string::npos)
      << program->errText();
  const std::string name = "crash-" + std::to_string(pid) + ".json";
  ASSERT_EQ(reportFiles(), std::vector<std::string>{name});
  const std::optional<CrashReport> crash = crashReportFromJson(testsupport::readFile(reportsFolder() + "/" + name));
  ASSERT_TRUE(crash);
  EXPECT_EQ(crash->kind, "signal");
  EXPECT_EQ(crash->errorType, "SIGSEGV");
  EXPECT_EQ(crash->appVersion, "1.1.2");
  EXPECT_NE(crash->gpu.find("OpenGL"), std::string::npos) << crash->gpu;
  ASSERT_FALSE(crash->context.empty());
  EXPECT_EQ(crash->context[0], (std::pair<std::string, std::string>{"View", "2D"}));
  EXPECT_NE(std::find(crash->trail.begin(), crash->trail.end(), "Menu: 2D View"), crash->trail.end())
      << testing::PrintToString(crash->trail);
  program.reset();

  // The next start finds it and keeps it for the offer.
  start();
  if (HasFatalFailure()) return;
  pause(500);
  EXPECT_EQ(reportFiles(), std::vector<std::string>{name});
  closeProgram();
  EXPECT_EQ(reportFiles(), std::vector<std::string>{name});

  // A start with crash reports turned off removes it.
  env.extra["MIRSEL_NO_CRASH_REPORTS"] = "1";
  start();
  if (HasFatalFailure()) return;
  EXPECT_TRUE(waitFor([&] { return reportFiles().empty(); }, 10)) << testing::PrintToString(reportFiles());
  closeProgram();
}

}  // namespace
}  // namespace mirsel::apptest::crashprogram
