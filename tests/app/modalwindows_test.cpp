// Dialogs across windows on the recording platform windows: which window waits for which, the
// dialogs opened from an extra window and answered there, the extra windows' close buttons, the
// dialogs' own windows as "ownWindows" says, quitting while a job runs, and the window title.
#include <gtest/gtest.h>

#include "actions/actionsstate.h"
#include "dialogs/preferences.h"
#include "dialogs/tooldb.h"
#include "machinejobs/machinestate.h"
#include "panels/formtooldesigner.h"
#include "posteditor/posteditor.h"
#include "print/printstate.h"
#include "tools/tool.h"

#include <algorithm>
#include <map>

#include "app/dialogresults.h"
#include "app/dialogsetup.h"
#include "app/extrawindows.h"
#include "app/modalwindows.h"
#include "app/ownwindows.h"
#include "app/shell.h"
#include "help/helpstate.h"
#include "dialogs/closeprompts.h"
#include "dialogs/jobsetup.h"
#include "dialogs/dialogsstate.h"
#include "dialogs/filechooser.h"
#include "machine/link.h"
#include "machine/profiles.h"
#include "recorder.h"
#include "support/app/scriptedframe.h"
#include "support/ui_fixture.h"
#include "tools/tool.h"
#include "ui/dialogs.h"

namespace mirsel {
namespace {

using apptest::joined;
using apptest::ScriptedFrames;

std::shared_ptr<DialogState> openState() {
  auto s = std::make_shared<DialogState>();
  s->open = true;
  return s;
}

class ModalWindows : public ::testing::Test {
 protected:
  ScriptedFrames frames;
  AppContext& app = *frames.app;
  std::vector<std::string> calls;
  std::map<std::string, Rect> shown;  // widgets of the extra windows, by label

  void SetUp() override {
    fakeClockOn();
    app.settings.ownWindows = true;
  }
  void TearDown() override {
    closeAllOwnWindows(app);
    setMonotonicClock(nullptr);
  }
  static void fakeClockOn() {
    apptest::fakeNow = 1'000'000'000;
    setMonotonicClock(apptest::fakeClock);
  }
  OwnWindowRef windowFor(const std::shared_ptr<DialogState>& state, const std::string& title,
                         std::function<void(AppContext&)> content = nullptr) {
    OwnWindowRef own = openOwnWindowFor(app, state, title, 600, 400, std::move(content));
    EXPECT_TRUE(own);
    own->ui->widgetReport = [this, ui = own->ui.get()](const std::string&, const std::string& label) {
      shown[label] = ui->lastRect;
    };
    return own;
  }
  RecordingPlatformWindow& platformOf(const OwnWindowRef& own) {
    return static_cast<RecordingPlatformWindow&>(*own->window->platform);
  }
  // One pass of the extra windows with their queued input; each due window draws a frame.
  void pump() {
    apptest::advanceMs(300);
    pumpOwnWindows(app, drawOwnWindowFrame, ownWindowCloseRequested, nullptr);
  }
  void clickIn(const OwnWindowRef& own, const std::string& label) {
    ASSERT_TRUE(shown.count(label)) << label;
    const Rect r = shown.at(label);
    const double x = r.x + r.w / 2, y = r.y + r.h / 2;
    for (const InputEvent& e : {uitest::moveTo(x, y), uitest::pressAt(x, y), uitest::releaseAt(x, y)}) {
      platformOf(own).queued.push_back(e);
      pump();
    }
  }
};

// Which window holds the waiting dialog, and so blocks every other one.
TEST_F(ModalWindows, TheWaitingDialogsWindowBlocksEveryOtherWindow) {
  auto database = openState();
  auto notes = openState();
  OwnWindowRef dbWindow = windowFor(database, "Tool Database");
  OwnWindowRef notesWindow = windowFor(notes, "Project Notes");
  toolDbOf(app).window = database;
  int& purpose = toolDbOf(app).purpose;
  purpose = 0;
  const WindowRef main = app.window, db = dbWindow->window, nw = notesWindow->window;

  struct Row {
    std::string what;
    std::function<void()> set;
    WindowRef target;
  };
  const std::vector<Row> rows = {
      {"nothing waits; the database is open for browsing", [] {}, nullptr},
      {"the database picks a tool for the form", [&] { purpose = 1; }, db},
      {"a confirm box opened in the database window",
       [&] {
         purpose = 0;
         askQuestion(app, "Delete", "Delete the folder?", "tooldb-delete-folder:A", "Delete", "Cancel");
         setDialogOwnerUi(app, sdConfirmBox, dbWindow->ui);
       },
       db},
      {"the chooser opened in the main window goes first",
       [&] { chooseFile(app, FilePurpose::import_, {".svg"}, "", ""); }, main},
      {"the unsaved-changes prompt", [&] {
         dialogsOf(app).chooser.dialog->open = false;
         app.questionDialog.open = false;
         openUnsavedChangesPrompt(app, "quit");
       },
       main},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    row.set();
    routeModalDialogs(app);
    EXPECT_EQ(modalChild(*main), row.target == main ? nullptr : row.target);
    EXPECT_EQ(modalChild(*db), row.target == db ? nullptr : row.target);
    EXPECT_EQ(modalChild(*nw), row.target);
  }
  EXPECT_EQ(waitingText(app, *main), "Waiting for you to answer in Mirsel's main window");
  EXPECT_EQ(waitingText(app, *db), "Waiting for you to answer in the Tool Database window");
}

// The window that held the dialog goes: the dialog moves to the main window in the next frame.
TEST_F(ModalWindows, ClosingTheDialogsWindowMovesTheDialogToTheMainWindow) {
  auto database = openState();
  OwnWindowRef dbWindow = windowFor(database, "Tool Database");
  askQuestion(app, "Delete", "Delete the folder?", "tooldb-delete-folder:A", "Delete", "Cancel");
  setDialogOwnerUi(app, sdConfirmBox, dbWindow->ui);
  routeModalDialogs(app);
  EXPECT_EQ(modalChild(*app.window), dbWindow->window);
  closeOwnWindow(app, *dbWindow);
  routeModalDialogs(app);
  EXPECT_EQ(modalChild(*app.window), nullptr);
  EXPECT_EQ(dialogOwnerUi(app, sdConfirmBox), nullptr);
  EXPECT_TRUE(dialogOwnedByWindow(app, sdConfirmBox));
}

// A confirm box that an extra window's content opens belongs to that window: the main window's
// pass neither draws nor answers it, the click in the extra window answers it there.
TEST_F(ModalWindows, AnAnswerInAnExtraWindowIsTakenInThatWindowsPass) {
  // The folder the answer deletes, with its tool.
  Tool inMetric = newTool("in Metric", ToolKind::endMill, 3);
  inMetric->folder = "Metric";
  app.tools.push_back(inMetric);
  const auto folders = [&] {
    std::vector<std::string> deleted;
    if (std::none_of(app.tools.begin(), app.tools.end(), [](const Tool& t) { return t->folder == "Metric"; }))
      deleted.push_back("Metric");
    return deleted;
  };
  auto database = openState();
  bool asked = false;
  OwnWindowRef dbWindow = windowFor(database, "Tool Database", [&](AppContext& a) {
    if (asked) return;
    asked = true;
    askQuestion(a, "Delete Folder", "Delete the folder Metric?", "tooldb-delete-folder:Metric", "Delete", "Cancel");
  });
  pump();
  EXPECT_EQ(dialogOwnerUi(app, sdConfirmBox), dbWindow->ui);
  pump();  // the box is placed in its first frame and shown in the next
  ASSERT_TRUE(shown.count("Delete")) << "the box is not drawn in the window it was opened in";
  // The main window's pass leaves it alone.
  frames.frame({}, [&] {
    collectDialogResults(app);
    EXPECT_TRUE(app.questionDialog.open);
  });
  EXPECT_EQ(dialogOwnerUi(app, sdConfirmBox), dbWindow->ui);
  clickIn(dbWindow, "Delete");
  EXPECT_EQ(folders(), std::vector<std::string>{"Metric"});
  EXPECT_FALSE(app.questionDialog.open);
  EXPECT_EQ(dialogOwnerUi(app, sdConfirmBox), nullptr);
}

TEST_F(ModalWindows, CloseButtonsOfTheExtraWindows) {
  std::vector<std::string> calls;
  auto editor = openState();
  auto designer = openState();
  postEditorOf(app).window = editor;
  formToolDesignerOf(app).dialog = designer;

  struct Row {
    std::string what;
    std::function<OwnWindowRef()> open;
    std::vector<std::string> calls;
    bool closed;
  };
  auto help = [&] { return openOrRaiseOwnWindow(app, kHelpTab, "Help", 600, 400); };
  const std::vector<Row> rows = {
      {"help in a window of its own closes", [&] {
         app.settings.helpPlace = 2;
         return help();
       },
       {}, true},
      {"a help window left over from the other place closes", [&] {
         app.settings.helpPlace = 1;
         return help();
       },
       {}, true},
      {"a window without a dialog closes", [&] { return openOrRaiseOwnWindow(app, 7, "Console", 600, 400); }, {}, true},
      {"the editor closes when it has nothing to ask", [&] { return windowFor(editor, "Post Processor Editor"); }, {},
       true},
      {"another dialog closes with its window", [&] { return windowFor(openState(), "Quote"); }, {}, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    calls.clear();
    OwnWindowRef own = row.open();
    ASSERT_TRUE(own);
    std::shared_ptr<DialogState> state = own->ownerObject.lock();
    ownWindowCloseRequested(app, *own);
    EXPECT_EQ(calls, row.calls);
    EXPECT_EQ(findOwnWindowByOwner(app, state.get()) == nullptr && own->closing == false &&
                  std::find(app.ownWindowList.begin(), app.ownWindowList.end(), own) == app.ownWindowList.end(),
              row.closed);
    if (state) {
      EXPECT_EQ(state->open, !row.closed);
    }
    closeAllOwnWindows(app);
    editor->open = true;
  }

  // The designer frees its GPU objects while its own window's context is current.
  OwnWindowRef own = windowFor(designer, "Form Tool Designer");
  RecordingPlatformWindow& designerPlatform = platformOf(own);
  RecordingPlatformWindow& mainPlatform = *frames.platform;
  designerPlatform.calls.clear();
  mainPlatform.calls.clear();
  ownWindowCloseRequested(app, *own);
  // Its context was made current for the release before the main window's again.
  ASSERT_FALSE(designerPlatform.calls.empty());
  EXPECT_EQ(designerPlatform.calls.front(), "makeCurrent");
  EXPECT_FALSE(designer->open);
  EXPECT_TRUE(app.ownWindowList.empty());
  EXPECT_EQ(mainPlatform.calls.back(), "makeCurrent");
}

// With "ownWindows" on each open dialog gets a window of its own, once; turned off, the windows
// close and the dialogs stay open for the main window.
TEST_F(ModalWindows, OwnWindowsFollowThePreference) {
  auto notes = openState(), database = openState(), prefs = openState(), quote = std::make_shared<DialogState>();
  helpOf(app).notesWindow = notes;
  toolDbOf(app).window = database;
  preferencesOf(app).dialog = prefs;
  printOf(app).quoteWindow.quoteDialog = quote;
  drawOwnWindows(app);
  drawOwnWindows(app);
  std::vector<std::string> made;
  for (const std::string& call : frames.platform->calls)
    if (call.starts_with("newChild")) made.push_back(call);
  EXPECT_EQ(made, (std::vector<std::string>{"newChild Project Notes 820x640", "newChild Tool Database 860x680",
                                            "newChild Preferences 800x680"}));
  EXPECT_TRUE(notes->poppedOut && database->poppedOut && prefs->poppedOut);
  EXPECT_FALSE(quote->poppedOut);

  app.settings.ownWindows = false;
  drawOwnWindows(app);
  EXPECT_TRUE(app.ownWindowList.empty());
  EXPECT_TRUE(notes->open && database->open && prefs->open);
  EXPECT_FALSE(notes->poppedOut || database->poppedOut || prefs->poppedOut);
}

// F1 in an extra window asks the main window for the help topic under the pointer.
TEST_F(ModalWindows, F1InAnExtraWindowAsksForTheHelpTopicUnderThePointer) {
  auto quote = openState();
  OwnWindowRef own = windowFor(quote, "Quote");
  for (int under : {-1, 0, 12}) {
    SCOPED_TRACE(under);
    own->ui->helpIndex = under;  // the topic the last frame found under the pointer
    shellOf(app).helpTopicRequest = -1;
    app.redrawRequested = false;
    platformOf(own).queued.push_back(apptest::keyEvent(Key::f1));
    pump();
    EXPECT_EQ(shellOf(app).helpTopicRequest, under);
    EXPECT_EQ(app.redrawRequested, under >= 0);
  }
}

// The Tool Database window's pick reaches the form it was opened for.
TEST_F(ModalWindows, AToolPickedInTheDatabaseGoesToTheForm) {
  int& purpose = toolDbOf(app).purpose;
  int32_t& second = actionsOf(app).operation.clearanceToolIdx;
  purpose = 0;
  second = 0;
  for (int i = 0; i < 4; ++i) app.tools.push_back(newTool("T" + std::to_string(i), ToolKind::endMill, 3 + i));
  struct Row {
    int purpose, index, toolIndex, second;
  };
  for (const Row& row : std::vector<Row>{{0, 2, 0, 0}, {1, 3, 3, 0}, {2, 1, 3, 2}, {1, -1, 3, 2}}) {
    SCOPED_TRACE(row.purpose);
    purpose = row.purpose;
    app.redrawRequested = false;
    applyToolPick(app, row.index);
    EXPECT_EQ(app.toolIndex, row.toolIndex);
    EXPECT_EQ(second, row.second);
    EXPECT_EQ(app.redrawRequested, row.index >= 0);
  }
}

// Quitting while a job runs: hold, ask where, save, quit; on injected job states.
TEST_F(ModalWindows, QuitHoldGoesFromHoldingToQuitting) {
  JobState& jobState = app.machineStatus.jobState;
  jobState = JobState::running;
  MachineJobsState& mj = machineJobsOf(app);
  mj.fileBusy = 1;
  auto program = std::make_shared<JobProgram>();
  program->name = "Sign: front/back";
  mj.job = program;
  std::vector<MsgKind> posted;
  machineJobsHooks().post = [&](ControllerMsg m) { posted.push_back(m.kind); };
  installDialogs();
  ShellState& shell = shellOf(app);
  shell.pendingCloseReason = "quit";
  startQuitHold(app);
  EXPECT_EQ(shell.jobSaveState, 1);
  EXPECT_EQ(app.status.message, "Holding the job to save it");
  runQuitHold(app);  // still running
  jobState = JobState::paused;
  runQuitHold(app);  // paused, but the file worker is busy
  EXPECT_EQ(shell.jobSaveState, 1);
  mj.fileBusy = 0;
  runQuitHold(app);
  EXPECT_EQ(shell.jobSaveState, 2);
  const FileChooserState& chooser = dialogsOf(app).chooser;
  EXPECT_EQ(chooser.purpose, FilePurpose::saveJobAtPoint);
  EXPECT_EQ(chooser.name, safeFileStem("Sign: front/back") + ".mirseljob");
  EXPECT_EQ(chooser.filters, std::vector<std::string>{".mirseljob"});
  runQuitHold(app);  // the chooser is open
  EXPECT_EQ(shell.jobSaveState, 2);
  // The save of a held job needs the link's held state: here none was saved, so the steps go back.
  handleChosenFile(app, "/jobs/held.mirseljob");
  chooser.dialog->open = false;
  EXPECT_TRUE(shell.jobSaveState == 3 || shell.jobSaveState == 0) << shell.jobSaveState;
  shell.jobSaveState = 4;
  runQuitHold(app);
  EXPECT_EQ(shell.jobSaveState, 0);
  ASSERT_FALSE(posted.empty());
  EXPECT_EQ(posted.front(), MsgKind::mkPause) << "the hold paused the job";
  machineJobsHooks() = MachineJobsHooks{};
  EXPECT_TRUE(shell.quitRequested) << "saved, the quit goes on without asking about the job again";
}

TEST_F(ModalWindows, QuitHoldFallsBackWithAMessage) {
  JobState& jobState = app.machineStatus.jobState;
  jobState = JobState::done;
  std::vector<MsgKind> posted;
  machineJobsHooks().post = [&](ControllerMsg m) { posted.push_back(m.kind); };
  machineJobsOf(app).job = std::make_shared<JobProgram>();
  ShellState& shell = shellOf(app);
  // The job ended before the hold took.
  startQuitHold(app);
  runQuitHold(app);
  EXPECT_EQ(shell.jobSaveState, 0);
  EXPECT_EQ(app.status.message, "The job ended before it held: nothing to save");
  // The user closed the chooser.
  shell.jobSaveState = 2;
  runQuitHold(app);
  EXPECT_EQ(shell.jobSaveState, 0);
  EXPECT_EQ(app.status.message, "Not saved: the job is held and Mirsel stays open");
  // Saved for another reason: waits for the job to stop, then unloads it and goes on.
  shell.pendingCloseReason = "new";
  shell.jobSaveState = 4;
  runQuitHold(app);
  EXPECT_EQ(shell.jobSaveState, 5);
  for (JobState state : {JobState::running, JobState::paused, JobState::stopping}) {
    jobState = state;
    runQuitHold(app);
    EXPECT_EQ(shell.jobSaveState, 5);
  }
  EXPECT_TRUE(machineJobsOf(app).job) << "the job stays loaded while it runs";
  jobState = JobState::stopped;
  runQuitHold(app);
  EXPECT_EQ(shell.jobSaveState, 0);
  EXPECT_FALSE(machineJobsOf(app).job) << "unloaded once stopped";
  EXPECT_TRUE(posted.empty()) << "not connected: nothing to disconnect";
  machineJobsHooks() = MachineJobsHooks{};
  EXPECT_TRUE(jobSetupOf(app).dialog && jobSetupOf(app).dialog->open && jobSetupOf(app).newJob)
      << "the new job's setup opens once the job has stopped";
}

TEST_F(ModalWindows, TheTitleNamesTheProject) {
  ShellState& shell = shellOf(app);
  DocumentData& doc = *app.document;
  doc.job.name = "Garden sign";
  struct Row {
    bool welcome;
    std::string path;
    bool modified;
    std::string title;
  };
  for (const Row& row : std::vector<Row>{{true, "/p/Sign.mirsel", true, "Mirsel - Welcome"},
                                         {false, "/p/Sign.mirsel", false, "Mirsel - Sign.mirsel"},
                                         {false, "/p/Sign.mirsel", true, "Mirsel - Sign.mirsel*"},
                                         {false, "", false, "Mirsel - Garden sign"},
                                         {false, "", true, "Mirsel - Garden sign*"}}) {
    shell.welcomeShown = row.welcome;
    doc.path = row.path;
    doc.modified = row.modified;
    EXPECT_EQ(mainWindowTitle(app), row.title);
  }
}

}  // namespace
}  // namespace mirsel
