// Closing, quitting, a new job and opening a project, through whole frames of the main window with
// the machine's state put in by the test: the prompts that stand in the way, their answers as a user
// clicks them, and what each reason leaves behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "actions/actionsstate.h"
#include "actions/calcworker.h"
#include "actions/projectfile.h"
#include "actions/projectsave.h"
#include "actions/vectorcommands.h"
#include "app/agreement.h"
#include "app/closeflow.h"
#include "app/dialogsetup.h"
#include "app/seams.h"
#include "app/shell.h"
#include "dialogs/closeprompts.h"
#include "dialogs/dialogsstate.h"
#include "dialogs/jobsetup.h"
#include "document/document.h"
#include "support/app/loopframes.h"
#include "machinejobs/machinestate.h"
#include "state/settings.h"
#include "support/testsupport.h"
#include "ui/dialogs.h"
#include "views/viewsstate.h"

namespace mirsel {
namespace {

namespace fs = std::filesystem;
using testsupport::writeFile;

class CloseFlowFrames : public apptest::LoopFrames {
 protected:
  CloseFlowFrames() : LoopFrames("closeflow") {}
  ControllerStatus machine;
  std::vector<MsgKind> posted;

  // The machine's state and what is posted to it are the test's.
  void SetUp() override {
    startLoop();
    installDialogs();
    MachineJobsHooks& h = machineJobsHooks();
    h.status = [this] { return machine; };
    h.post = [this](ControllerMsg m) { posted.push_back(m.kind); };
    posted.clear();
  }
  void TearDown() override {
    stopCalcWorker();
    LoopFrames::TearDown();
  }
  void settle() {
    frame();
    frame();
  }
  // Frames until a save asked for in them has ended and been collected, and the frames after it.
  void settleSaves() {
    settle();
    finishProjectSaves(*app);
    settle();
  }
  void setJob(JobState state, bool program) {
    machine.jobState = state;
    machine.connState = state == JobState::idle ? ConnectionState::disconnected : ConnectionState::connected;
    machineJobsOf(*app).job = program ? std::make_shared<JobProgram>() : nullptr;
  }
  ShellState& shell() { return shellOf(*app); }
};

const char* const kRunningTitle = "Keep running";  // the running-job prompt stands
const char* const kUnsavedTitle = "Don't save";  // the unsaved-changes prompt stands

// What each reason leaves once carried out, checked against what it found before.
struct CloseFlowOutcome {
  bool closed = false, quit = false, newJobSetup = false, opening = false;
};

CloseFlowOutcome closeOutcome(AppContext& app, const std::shared_ptr<DocumentData>& before) {
  CloseFlowOutcome o;
  const ShellState& shell = shellOf(app);
  o.closed = shell.welcomeShown && app.document != before && !app.document->modified &&
             app.status.message == "Closed the job";
  o.quit = shell.quitRequested;
  const JobSetupState& setup = jobSetupOf(app);
  o.newJobSetup = setup.dialog && setup.dialog->open && setup.newJob && app.document == before;
  o.opening = actionsOf(app).projectLoadName == "big.mirsel";
  return o;
}

// Every reason against every job state, with and without changes, and each way of answering the
// prompts: what was asked, and what was carried out.
TEST_F(CloseFlowFrames, EachReasonMeetsThePromptsItsStateCallsFor) {
  const std::string openPath = dir.str("projects/big.mirsel");
  const std::vector<std::string> reasons = {"close", "quit", "new", "open:" + openPath};
  const std::vector<JobState> states = {JobState::idle, JobState::running, JobState::paused, JobState::stopping};
  for (const std::string& reason : reasons)
    for (JobState state : states)
      for (bool modified : {false, true})
        for (bool goAhead : {false, true}) {
          SCOPED_TRACE(reason + " state " + std::to_string(int(state)) + (modified ? " modified" : "") +
                       (goAhead ? " going ahead" : " held back"));
          TearDown();
          SetUp();
          setJob(state, true);
          app->document->modified = modified;
          const std::shared_ptr<DocumentData> before = app->document;
          const std::string autosave = autosavePath(*app);
          writeFile(autosave, "x");
          frame();

          requestClose(*app, reason, false);
          settle();
          const bool running = state != JobState::idle;
          if (running) {
            ASSERT_TRUE(has(kRunningTitle));
            EXPECT_FALSE(has(kUnsavedTitle));
            const std::string stop = reason == "quit" ? "Stop the job and close" : "Stop the job";
            ASSERT_TRUE(has(stop));
            EXPECT_EQ(shell().pendingCloseReason, reason);
            // A second request while the prompt stands keeps the first reason.
            requestClose(*app, "close", false);
            EXPECT_EQ(closePromptsOf(*app).runningReason, reason);
            if (!goAhead) {
              click("Keep running");
              settle();
              EXPECT_FALSE(has(kRunningTitle));
              EXPECT_TRUE(posted.empty());
              EXPECT_EQ(shell().pendingCloseReason, "") << "a kept job forgets the close";
              const CloseFlowOutcome o = closeOutcome(*app, before);
              EXPECT_FALSE(o.closed || o.quit || o.newJobSetup || o.opening);
              continue;
            }
            click(stop);
            EXPECT_EQ(posted, std::vector<MsgKind>{MsgKind::mkStop});
            if (reason != "quit") {
              // The close waits until the machine has come to rest.
              settle();
              EXPECT_FALSE(has(kUnsavedTitle));
              EXPECT_EQ(shell().jobSaveState, 5);
              setJob(JobState::stopped, true);
              frame();
              // The stopped job's program is unloaded.
              EXPECT_FALSE(machineJobsOf(*app).job);
            }
          }
          settle();
          EXPECT_FALSE(has(kRunningTitle));
          if (modified) {
            ASSERT_TRUE(has(kUnsavedTitle));
            EXPECT_EQ(closePromptsOf(*app).unsavedReason, reason);
            if (!goAhead && !running) {
              click("Cancel");
              settle();
              EXPECT_FALSE(has(kUnsavedTitle));
              EXPECT_EQ(shell().pendingCloseReason, "") << "a cancelled prompt forgets the close";
              const CloseFlowOutcome o = closeOutcome(*app, before);
              EXPECT_FALSE(o.closed || o.quit || o.newJobSetup || o.opening);
              EXPECT_TRUE(app->document->modified);
              continue;
            }
            click("Don't save");
          } else {
            EXPECT_FALSE(has(kUnsavedTitle));
          }
          const CloseFlowOutcome o = closeOutcome(*app, before);
          EXPECT_EQ(o.closed, reason == "close");
          EXPECT_EQ(o.quit, reason == "quit");
          EXPECT_EQ(o.newJobSetup, reason == "new");
          EXPECT_EQ(o.opening, reason.starts_with("open:"));
          EXPECT_EQ(fs::exists(autosave), reason != "quit") << "only a quit removes the autosave file";
          EXPECT_EQ(shell().pendingCloseReason, "");
        }
}

TEST_F(CloseFlowFrames, ThePromptsNameTheReason) {
  struct Row {
    std::string reason, question;
  };
  const std::vector<Row> rows = {
      {"close", "Save them before closing the job?"},
      {"quit", "Save them before quitting?"},
      {"new", "Save them before starting a new job?"},
      {"open:/home/u/My jobs/big.mirsel", "Save them before opening big.mirsel?"},
      {"open:big.mirsel", "Save them before opening big.mirsel?"},
      {"other", "Save them first?"},
  };
  for (const Row& row : rows) EXPECT_EQ(closeQuestion(row.reason), row.question) << row.reason;
}

// "Save to resume later..." needs a streaming or held job, its program, and no close waiting for
// the machine to come to rest; pressed, it holds the job for saving.
TEST_F(CloseFlowFrames, SaveToResumeIsOfferedOnlyForAJobThatCanBeSaved) {
  struct Row {
    std::string what;
    JobState state;
    bool program;
    int32_t saveState;
    bool enabled;
  };
  const std::vector<Row> rows = {
      {"running", JobState::running, true, 0, true},
      {"paused", JobState::paused, true, 0, true},
      {"stopping", JobState::stopping, true, 0, false},
      {"running without a program", JobState::running, false, 0, false},
      {"paused with a close waiting for rest", JobState::paused, true, 5, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    setJob(row.state, row.program);
    shell().jobSaveState = row.saveState;
    app->status.message.clear();
    frame();  // the frame's machine phase takes the state
    requestClose(*app, "quit", false);
    settle();
    ASSERT_TRUE(has(kRunningTitle));
    click("Save to resume later...");
    EXPECT_EQ(app->status.message == "Holding the job to save it", row.enabled) << app->status.message;
    settle();
    EXPECT_EQ(has(kRunningTitle), !row.enabled);
    if (has(kRunningTitle)) click("Keep running");
    shell().jobSaveState = 0;
    shell().pendingCloseReason.clear();
  }
}

// Quitting with a running job and unsaved changes: the running prompt first; its stop asks about
// the changes in the same frame.
TEST_F(CloseFlowFrames, AStoppedQuitAsksAboutTheChangesInTheSameFrame) {
  setJob(JobState::running, true);
  app->document->modified = true;
  frame();
  requestClose(*app, "quit", false);
  settle();
  click("Stop the job and close");
  EXPECT_TRUE(unsavedChangesPromptOpen(*app));
  EXPECT_EQ(closePromptsOf(*app).unsavedReason, "quit");
  EXPECT_FALSE(shell().quitRequested);
}

// Before the agreement (its page waiting for the splash, or open to be agreed to) nothing below the
// page can have been worked on, and a prompt there could not be seen: a quit ends the program at
// once, the recovery file kept and the agreement unanswered. Once agreed, the same quit asks, and
// the prompt answers clicks.
TEST_F(CloseFlowFrames, AQuitBeforeTheAgreementEndsAtOnceAndAfterItAsks) {
  enum Stage { waitingForSplash, pageOpen, agreed };
  for (Stage stage : {waitingForSplash, pageOpen, agreed}) {
    SCOPED_TRACE(stage);
    TearDown();
    SetUp();
    app->settings.eulaAccepted = "1.0.0";
    app->document->modified = true;
    const std::string autosave = autosavePath(*app);
    writeFile(autosave, "x");
    if (stage == waitingForSplash) {
      shell().needsAgreement = true;
    } else {
      openAgreementPage(*app, true);
      frame();
      ASSERT_TRUE(has("I agree"));
      if (stage == agreed) {
        acceptAgreement(*app);
        frame();
        EXPECT_FALSE(has("I agree"));
      }
    }
    requestClose(*app, "quit", false);
    settle();
    if (stage != agreed) {
      EXPECT_TRUE(shell().quitRequested);
      EXPECT_FALSE(unsavedChangesPromptOpen(*app));
      EXPECT_TRUE(fs::exists(autosave));
      EXPECT_EQ(app->settings.eulaAccepted, "1.0.0");
      continue;
    }
    click("Cancel");
    settle();
    EXPECT_FALSE(unsavedChangesPromptOpen(*app));
    EXPECT_FALSE(shell().quitRequested);
    requestClose(*app, "quit", false);
    settle();
    click(kUnsavedTitle);
    EXPECT_TRUE(shell().quitRequested);
    EXPECT_FALSE(fs::exists(autosave));
  }
}

// "Save" on a project never saved asks where; cancelling that closes nothing, and saving carries the
// close out. A project whose save fails stays open and modified.
TEST_F(CloseFlowFrames, SaveBeforeClosingGoesThroughTheChooser) {
  app->document->modified = true;
  requestClose(*app, "close", false);
  settle();
  click("Save");
  settle();
  const FileChooserState& chooser = dialogsOf(*app).chooser;
  ASSERT_TRUE(chooser.dialog && chooser.dialog->open);
  EXPECT_EQ(chooser.purpose, FilePurpose::saveProjectAs);
  EXPECT_EQ(shell().pendingCloseReason, "close");
  chooser.dialog->open = false;
  settle();
  EXPECT_EQ(shell().pendingCloseReason, "");
  EXPECT_FALSE(shell().welcomeShown);
  EXPECT_TRUE(app->document->modified);

  // A project with a file whose folder is a plain file: the save fails, nothing closes.
  writeFile(dir.str("plain"), "x");
  app->document->path = dir.str("plain") + "/Sign.mirsel";
  const std::shared_ptr<DocumentData> before = app->document;
  requestClose(*app, "quit", false);
  settle();
  click("Save");
  settleSaves();
  EXPECT_FALSE(shell().quitRequested);
  EXPECT_EQ(app->document, before);
  EXPECT_TRUE(app->document->modified);
  EXPECT_FALSE(fs::exists(dir.str("plain") + "/Sign.mirsel"));
  EXPECT_EQ(shell().pendingCloseReason, "") << "a later Save As must not quit";

  // Saved where it can be, the quit goes on.
  app->document->path = dir.str("Sign.mirsel");
  requestClose(*app, "quit", false);
  settle();
  click("Save");
  settleSaves();
  EXPECT_TRUE(fs::exists(dir.str("Sign.mirsel")));
  EXPECT_TRUE(shell().quitRequested);
}

// Job Setup's OK: on the current job one undo step "Job setup" with the edited job, on a new job a
// new project; either way both views are fitted. Cancel leaves the project as it was.
TEST_F(CloseFlowFrames, JobSetupOkAppliesTheFormAndCancelLeavesTheProject) {
  // A view placed by the user: only OK fits it.
  const auto fitted = [&] { return viewsOf(*app).viewCentreX != 1; };
  viewsOf(*app).viewCentreX = 1;
  const std::shared_ptr<DocumentData> before = app->document;
  const Job job = before->job;
  requestClose(*app, "new", false);
  settle();
  ASSERT_TRUE(has("OK"));
  jobSetupOf(*app).form.width = 1234;
  click("Cancel");
  settle();
  EXPECT_FALSE(has("OK"));
  EXPECT_EQ(app->document, before);
  EXPECT_EQ(app->document->job.width, job.width);
  EXPECT_TRUE(app->document->undoStack.empty());
  EXPECT_FALSE(fitted());

  loadJobSetup(*app, false);
  settle();
  ASSERT_TRUE(has("OK"));
  EXPECT_FALSE(jobSetupOf(*app).newJob);
  jobSetupOf(*app).form.width = 500;
  jobSetupOf(*app).form.name = "Sign";
  click("OK");
  EXPECT_EQ(app->document, before);
  EXPECT_EQ(app->document->job.width, 500);
  EXPECT_EQ(app->document->job.name, "Sign");
  EXPECT_EQ(app->document->undoStack.size(), 1u);
  EXPECT_EQ(undoLabel(*app), "Job setup");
  EXPECT_TRUE(fitted());
  EXPECT_TRUE(app->document->modified);
  viewsOf(*app).viewCentreX = 1;

  app->document->modified = false;  // saved since
  requestClose(*app, "new", false);
  settle();
  ASSERT_TRUE(has("OK"));
  EXPECT_TRUE(jobSetupOf(*app).newJob);
  jobSetupOf(*app).form.height = 321;
  click("OK");
  EXPECT_NE(app->document, before);
  EXPECT_EQ(app->document->job.name, "Untitled");
  EXPECT_EQ(app->document->job.height, 321);
  EXPECT_TRUE(app->document->undoStack.empty());
  EXPECT_TRUE(fitted());
}

}  // namespace
}  // namespace mirsel
