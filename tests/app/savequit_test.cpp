// Save, New Window with its child processes, keeping awake during a job on injected job states, and
// the panel that follows the open form.
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <thread>

#include "actions/projectsave.h"
#include "app/savequit.h"
#include "app/shell.h"
#include "support/app/apprun.h"
#include "recorder.h"
#include "support/app/scriptedframe.h"
#include "state/placement.h"
#include "state/viewhelpers.h"
#include "support/testsupport.h"

namespace mirsel {
namespace {

using apptest::processState;
using apptest::Recorder;
using apptest::ScriptedFrames;

pid_t spawnTrue() {
  pid_t pid = -1;
  char arg0[] = "/bin/true";
  char* argv[] = {arg0, nullptr};
  char* envp[] = {nullptr};
  return ::posix_spawn(&pid, "/bin/true", nullptr, nullptr, argv, envp) == 0 ? pid : -1;
}

bool waitUntilTrue(const std::function<bool()>& done) {
  for (int i = 0; i < 2000 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return done();
}

class SaveQuitTest : public ::testing::Test {
 protected:
  ScriptedFrames frames;
  AppContext& app = *frames.app;
  Recorder rec;
  void TearDown() override { setKeepAwakeHook(nullptr); }
};

TEST_F(SaveQuitTest, SaveAsksOnlyForAProjectNeverSaved) {
  saveCommand(app, false);
  EXPECT_EQ(apptest::openedAndSaid(app), "chooser 1 [.mirsel] 'untitled.mirsel' 'Save Project As'");
  testsupport::ScratchDir dir("save-command");
  app.document->path = dir.str("sign.mirsel");
  saveCommand(app, false);
  finishProjectSaves(app);
  EXPECT_TRUE(std::filesystem::exists(dir.str("sign.mirsel")));
  apptest::openedAndSaid(app);  // the saved project's status line
  saveCommand(app, true);
  EXPECT_EQ(apptest::openedAndSaid(app), "chooser 1 [.mirsel] 'sign.mirsel' 'Save Project As'");
  // Saved: the quit asks nothing.
  app.document->modified = false;
  quitApplication(app);
  EXPECT_EQ(apptest::openedAndSaid(app), "quit");
}

TEST_F(SaveQuitTest, ANewWindowThatCannotStartSaysWhy) {
  shellOf(app).spawnProgram = [](pid_t&, const std::string& path) {
    EXPECT_EQ(path, "/proc/self/exe");
    return ENOENT;
  };
  newWindowProcess(app);
  EXPECT_EQ(app.status.message, "Could not start a new window: No such file or directory");
  EXPECT_TRUE(shellOf(app).windowProcesses.empty());
}

// The child is collected by its own id once it has ended; a child some other part of the program
// started is left for that part to wait for.
TEST_F(SaveQuitTest, AnEndedWindowProcessIsReapedAndNoOtherChild) {
  shellOf(app).spawnProgram = [](pid_t& pid, const std::string&) {
    pid = spawnTrue();
    return pid > 0 ? 0 : EAGAIN;
  };
  newWindowProcess(app);
  EXPECT_EQ(app.status.message, "Opened a new window");
  ASSERT_EQ(shellOf(app).windowProcesses.size(), 1u);
  const pid_t ours = shellOf(app).windowProcesses[0];
  const pid_t theirs = spawnTrue();
  ASSERT_GT(theirs, 0);
  ASSERT_TRUE(waitUntilTrue([&] { return processState(ours) == "Z" && processState(theirs) == "Z"; }));
  reapWindowProcesses(app);
  EXPECT_EQ(processState(ours), "");
  EXPECT_TRUE(shellOf(app).windowProcesses.empty());
  EXPECT_EQ(processState(theirs), "Z");
  int status = 0;
  EXPECT_EQ(::waitpid(theirs, &status, 0), theirs);
  // A process still running stays on the list.
  shellOf(app).spawnProgram = [](pid_t& pid, const std::string&) {
    char arg0[] = "/bin/sleep", arg1[] = "30";
    char* argv[] = {arg0, arg1, nullptr};
    char* envp[] = {nullptr};
    return ::posix_spawn(&pid, "/bin/sleep", nullptr, nullptr, argv, envp);
  };
  newWindowProcess(app);
  reapWindowProcesses(app);
  ASSERT_EQ(shellOf(app).windowProcesses.size(), 1u);
  const pid_t sleeper = shellOf(app).windowProcesses[0];
  ::kill(sleeper, SIGKILL);
  ASSERT_TRUE(waitUntilTrue([&] { return processState(sleeper) == "Z"; }));
  reapWindowProcesses(app);
  EXPECT_TRUE(shellOf(app).windowProcesses.empty());
}

TEST_F(SaveQuitTest, TheKeepAwakeRequestGoesOutOnlyWhenItChanges) {
  std::vector<int> levels;
  bool works = true;
  setKeepAwakeHook([&](int level) {
    levels.push_back(level);
    return works;
  });
  ShellState& shell = shellOf(app);
  ControllerStatus& job = app.machineStatus;
  struct Step {
    JobState state;
    int32_t total, done, awake;
    std::string reason;
    std::vector<int> levels;  // handed to the hook in this step
  };
  const std::vector<Step> steps = {
      {JobState::idle, 0, 0, 1, "", {0}},  // the mode differs from the start's 0: told, as not active
      {JobState::idle, 0, 0, 1, "", {}},
      {JobState::running, 0, 0, 1, "Job running: 0%", {1}},
      {JobState::running, 0, 0, 1, "Job running: 0%", {}},
      {JobState::running, 200, 1, 1, "Job running: 1%", {1}},  // half a percent rounds up
      {JobState::running, 200, 2, 1, "Job running: 1%", {}},
      {JobState::running, 200, 2, 2, "Job running: 1%", {2}},
      {JobState::paused, 200, 100, 2, "Job held at 50%", {2}},
      {JobState::stopping, 200, 100, 2, "Stopping the job", {2}},
      {JobState::done, 200, 200, 2, "", {0}},
      {JobState::done, 200, 200, 2, "", {}},
      {JobState::running, 10, 0, 7, "Job running: 0%", {2}},  // the mode is clamped to 0..2
  };
  for (size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE(i);
    const Step& s = steps[i];
    job.jobState = s.state;
    job.jobTotalLines = s.total;
    job.linesAcked = s.done;
    app.settings.jobAwake = s.awake;
    levels.clear();
    keepAwakeForJob(app);
    EXPECT_EQ(levels, s.levels);
    EXPECT_EQ(shell.awakeReason, s.reason);
  }
  EXPECT_EQ(app.status.message, "");
  // A failure is reported once, and not asked again until something changes.
  works = false;
  job.linesAcked = 5;
  keepAwakeForJob(app);
  // The reason is the keep-awake service's own, which the hook in its place does not set.
  EXPECT_TRUE(app.status.message.starts_with("Mirsel could not keep the computer awake for this job: "))
      << app.status.message;
  app.status.message.clear();
  levels.clear();
  keepAwakeForJob(app);
  EXPECT_TRUE(levels.empty());
  EXPECT_EQ(app.status.message, "");
  // Mode 0 still hands the request over, and asks for nothing that could fail.
  app.settings.jobAwake = 0;
  keepAwakeForJob(app);
  EXPECT_EQ(levels, std::vector<int>{0});
  EXPECT_EQ(app.status.message, "");
}

TEST_F(SaveQuitTest, TheFormsPanelComesForwardOncePerFormKind) {
  app.dockSides[0] = {DockPane{{0, 1, 2, 3, 4, 5, 6, 7}, 0, 1.0}};
  app.dockSides[1].clear();
  DockPane& pane = app.dockSides[0][0];
  app.formKind = FormKind::pocket;
  followFormPanel(app);
  EXPECT_EQ(pane.active, 4);
  pane.active = 0;  // the user goes back to Drawing
  followFormPanel(app);
  EXPECT_EQ(pane.active, 0);
  app.formKind = FormKind::sculpt;
  followFormPanel(app);
  EXPECT_EQ(pane.active, 1);
  app.formKind = FormKind::rect;
  followFormPanel(app);
  EXPECT_EQ(pane.active, 0);
  app.formKind = FormKind::none;
  followFormPanel(app);
  pane.active = 3;
  app.formKind = FormKind::rect;
  followFormPanel(app);
  EXPECT_EQ(pane.active, 0);
  // Where no tab holds the panel, the first tab the dock shows comes forward.
  ASSERT_TRUE(deleteTab(app, 4, 1));
  ASSERT_TRUE(hideSection(app, "tpops"));
  ASSERT_EQ(resolveTab(app, 4), -1);
  pane.active = 2;
  app.formKind = FormKind::preview;
  followFormPanel(app);
  EXPECT_EQ(pane.active, 0);
}

TEST(FormPanelGroups, EveryKindHasItsPanel) {
  for (int kind = 0; kind < kFormKindCount; ++kind) {
    const bool toolpaths = kind == 28 || kind == 29 || (kind >= 21 && kind <= 27) || kind == 31 || kind == 32 ||
                           kind == 33 || kind == 37 || (kind >= 48 && kind <= 52) || (kind >= 54 && kind <= 56);
    const bool modeling = kind == 18 || kind == 19 || kind == 35 || kind == 36 || (kind >= 40 && kind <= 47) ||
                          kind == 53 || kind == 63;
    EXPECT_EQ(formPanelGroup(toFormKind(kind)), toolpaths ? 4 : modeling ? 1 : 0) << kind;
  }
}

}  // namespace
}  // namespace mirsel
