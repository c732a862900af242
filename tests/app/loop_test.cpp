// The main loop's pacing, the frame's phases and error routine, the UI scale, the autosave test and
// the quit order, on the recording platform window and GPU with a clock the test moves.
#include <gtest/gtest.h>

#include "document/document.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>

#include "actions/actionsstate.h"
#include "actions/calcworker.h"
#include "actions/projectfile.h"
#include "actions/projectsave.h"
#include "app/agreement.h"
#include "app/frame.h"
#include "app/mainloop.h"
#include "app/ownwindows.h"
#include "app/program.h"
#include "app/recovery.h"
#include "app/shell.h"
#include "app/startpages.h"
#include "base/errors.h"
#include "base/jsontree.h"
#include "document/mirselfile.h"
#include "support/app/fakewindow.h"
#include "gpu/gpu_recording.h"
#include "machine/link.h"
#include "machinejobs/machinestate.h"
#include "platform/recordingwindow.h"
#include "platform/window.h"
#include "support/app/scriptedframe.h"
#include "services/crashstate.h"
#include "state/settings.h"
#include "support/testsupport.h"
#include "ui/canvas.h"
#include "ui/context.h"
#include "ui/dialogs.h"
#include "views/viewsstate.h"

namespace mirsel {
namespace {

namespace fs = std::filesystem;
using testsupport::readFile;
using testsupport::ScratchDir;
using testsupport::writeFile;

using apptest::advanceMs;
using apptest::fakeClock;
using apptest::fakeNow;

// The recording window, whose title can be made to fail: the frame's last step sets the title, so a
// failing title is an error escaping the frame after everything was drawn.
class TitleFailingWindow : public RecordingPlatformWindow {
 public:
  using RecordingPlatformWindow::RecordingPlatformWindow;
  bool failTitle = false;
  void setTitle(const std::string& title) override {
    if (failTitle) throw std::runtime_error("the title could not be set");
    RecordingPlatformWindow::setTitle(title);
  }
};

class LoopTest : public ::testing::Test {
 protected:
  RecordingGpu gpu;
  RecordingGpuScope scope{gpu};
  ScratchDir dir{"loop"};
  std::shared_ptr<TitleFailingWindow> platform = std::make_shared<TitleFailingWindow>(1500, 900, 1.0);
  AppContextRef app = std::make_shared<AppContext>();
  MainLoopState loop;
  std::vector<int> sleeps;

  // Quitting saves the preferences and libraries: into the scratch folder, never the user's own.
  const char* oldConfigHome = std::getenv("XDG_CONFIG_HOME");
  const std::string savedConfigHome = oldConfigHome ? oldConfigHome : "";

  void SetUp() override {
    ::setenv("XDG_CONFIG_HOME", dir.str().c_str(), 1);
    fakeNow = 1'000'000'000;
    setMonotonicClock(fakeClock);
    apptest::attachMainWindow(*app, platform, 1500, 900);
    app->settings = defaultSettings();
    app->configDir = dir.str();
    app->document = makeDocument();
    app->profiler.clock = fakeClock;
    ShellState& shell = shellOf(*app);
    viewsOf(*app).loopProfiler.clock = fakeClock;
    shell.sleep = [this](int ms) {
      sleeps.push_back(ms);
      advanceMs(ms);
    };
    startMainLoop(*app, loop);
  }
  void TearDown() override {
    setMonotonicClock(nullptr);
    if (oldConfigHome)
      ::setenv("XDG_CONFIG_HOME", savedConfigHome.c_str(), 1);
    else
      ::unsetenv("XDG_CONFIG_HOME");
  }

  int swaps() const { return platform->count("swap"); }
  // Passes until the simulated time has moved on by the milliseconds; the times of drawn frames.
  std::vector<double> runFor(double ms) {
    std::vector<double> frames;
    const int64_t end = fakeNow + int64_t(ms * 1e6);
    while (fakeNow < end) {
      int before = swaps();
      resumeMainLoop(*app, loop);
      if (swaps() > before) frames.push_back(fakeNow / 1e6);
    }
    return frames;
  }
};

TEST_F(LoopTest, AnIdleProgramDrawsEveryFiveSecondsAndWaitsForInputBetween) {
  runFor(100);  // the start's three frames
  const int64_t idleBefore = viewsOf(*app).stats.idlePasses;
  const double uiBefore = app->ui->time;
  sleeps.clear();
  auto frames = runFor(30000);
  ASSERT_GE(frames.size(), 5u);
  ASSERT_LE(frames.size(), 7u);
  for (size_t i = 1; i < frames.size(); ++i) {
    EXPECT_GE(frames[i] - frames[i - 1], 5000);
    EXPECT_LE(frames[i] - frames[i - 1], 5002);
  }
  EXPECT_TRUE(viewsOf(*app).stats.idleFrame);
  // Between frames the pass waits for input, waking only for the quarter-second look for handed
  // files: a handful of passes a second, not hundreds.
  const int64_t idlePasses = viewsOf(*app).stats.idlePasses - idleBefore;
  EXPECT_GE(idlePasses, 110);
  EXPECT_LE(idlePasses, 130);
  for (int ms : sleeps) {
    EXPECT_GE(ms, 1);
    EXPECT_LE(ms, 250);
  }
  // The UI clock keeps pace with the real one across the waits.
  EXPECT_NEAR(app->ui->time - uiBefore, 30.0, 5.01);
}

// A connected controller polled while it stands still: its repeated reports draw nothing between
// the idle frames, and a change the window shows (a feed hold pressed at the machine) is drawn
// within the quarter second, not at the next idle frame.
TEST_F(LoopTest, AConnectedControllersChangeIsDrawnAtOnceAndItsRepeatsAreNot) {
  ControllerStatus link;
  link.connState = ConnectionState::connected;
  link.report.state = ControllerState::idle;
  link.report.hasWPos = true;
  // Every look at the link finds a report newer than the last one, as polls every few passes do.
  machineJobsHooks().status = [&link] {
    link.statusCount += 1;
    return link;
  };
  struct HooksBack {
    ~HooksBack() { machineJobsHooks() = MachineJobsHooks{}; }
  } hooksBack;
  runFor(13000);  // the connection's message has had its time
  // From just after an idle frame on, for a second: nothing changes and nothing is drawn.
  for (int i = 0; i < 6000 && runFor(1).empty(); ++i) {
  }
  EXPECT_TRUE(runFor(1000).empty());
  link.report.state = ControllerState::hold;
  EXPECT_EQ(runFor(300).size(), 1u);
  // The hold stands still too.
  EXPECT_TRUE(runFor(1000).empty());
}

TEST_F(LoopTest, InputMakesThisAndTheNextTwoFramesDue) {
  runFor(200);
  InputEvent move;
  move.kind = InputEventKind::pointerMove;
  move.x = 10;
  move.y = 20;
  platform->queued.push_back(move);
  const int before = swaps();
  for (int i = 0; i < 3; ++i) {
    resumeMainLoop(*app, loop);
    EXPECT_FALSE(viewsOf(*app).stats.idleFrame);
  }
  EXPECT_EQ(swaps() - before, 3);
  resumeMainLoop(*app, loop);  // no time has passed: the idle pace holds again
  EXPECT_EQ(swaps() - before, 3);
  EXPECT_GE(sleeps.back(), 1);
  EXPECT_LE(sleeps.back(), 250);
}

// A frame with the preview playing is drawn and presented without the pass waiting for the GPU to
// finish first: waiting would stall the loop for the whole of the GPU's queue.
TEST_F(LoopTest, DrawnFramesAreNeverHeldBackForTheGpu) {
  runFor(200);
  app->edit.simPlaying = true;
  gpu.clear();
  const int before = swaps();
  for (int i = 0; i < 30; ++i) {
    resumeMainLoop(*app, loop);
    advanceMs(16);
  }
  EXPECT_GE(swaps() - before, 10);
  EXPECT_EQ(std::count(gpu.calls.begin(), gpu.calls.end(), "gpuFinish"), 0);
  app->edit.simPlaying = false;
}

TEST_F(LoopTest, AHandedRequestIsTakenWithinAQuarterSecondAndItsFilesAreNamed) {
  runFor(100);
  const std::string handed = dir.str("handed");
  fs::create_directories(handed);
  writeFile(handed + "/4711-1.open", "mirsel-handoff 1\ntoken tok-9\nfile /data/jobs/drawing.svg\n");
  runFor(260);
  EXPECT_TRUE(fs::is_empty(handed));
  EXPECT_EQ(platform->count("activate tok-9"), 1);
  // The file was given to the import, which names it.
  EXPECT_EQ(app->status.message, "Import failed: drawing.svg not found");
  // A second instance never takes requests; they wait for the lock holder.
  shellOf(*app).secondaryInstance = true;
  writeFile(handed + "/4712-2.open", "mirsel-handoff 1\nfile /data/jobs/other.svg\n");
  runFor(1000);
  EXPECT_TRUE(fs::exists(handed + "/4712-2.open"));
}

TEST_F(LoopTest, AFileOnTheCommandLineOrDroppedIsImported) {
  const std::string square = "<svg xmlns='http://www.w3.org/2000/svg'><rect width='5' height='5'/></svg>";
  writeFile(dir.str("plate.svg"), square);
  writeFile(dir.str("dropped.svg"), square);
  setProgramArguments({dir.str("plate.svg")});
  MainLoopState fresh;
  startMainLoop(*app, fresh);
  InputEvent drop;
  drop.kind = InputEventKind::fileDrop;
  drop.text = dir.str("dropped.svg");
  platform->queued.push_back(drop);
  for (int i = 0; i < 5; ++i) resumeMainLoop(*app, fresh);
  setProgramArguments({});
  std::vector<std::string> steps;
  for (const UndoStep& step : app->document->undoStack) steps.push_back(step.name);
  EXPECT_EQ(steps, (std::vector<std::string>{"Import plate.svg", "Import dropped.svg"}));
}

// While the splash fades the agreement page is still to come and the window takes no input; while
// the page waits for its answer a dropped file is not opened behind it. Once agreed, a drop opens.
TEST_F(LoopTest, NothingReachesTheProgramBeforeTheAgreementIsAccepted) {
  runFor(100);
  app->settings.eulaAccepted = "1.0.0";
  ShellState& shell = shellOf(*app);
  shell.needsAgreement = true;
  shell.splashStart = secondsSinceStart() - 5.1;
  const std::string dropped = dir.str("dropped.svg");
  const auto drop = [&] {
    InputEvent e;
    e.kind = InputEventKind::fileDrop;
    e.text = dropped;
    platform->queued.push_back(e);
  };
  const double pointerX = app->ui->pointerX;
  writeFile(dropped, "<svg xmlns='http://www.w3.org/2000/svg'><rect width='5' height='5'/></svg>");
  const auto imports = [&] { return app->document->undoStack.size(); };
  platform->queued.push_back(apptest::pointerEvent(InputEventKind::pointerMove, 700, 12));
  platform->queued.push_back(apptest::pointerEvent(InputEventKind::press, 700, 12, MouseButton::left));
  drop();
  resumeMainLoop(*app, loop);
  EXPECT_EQ(app->ui->pointerX, pointerX);
  EXPECT_FALSE(app->ui->buttonDown[MouseButton::left]);
  EXPECT_FALSE(startPagesOf(*app).agreementDialog->open);
  // The fade draws a frame in every pass; the clock is moved past it by hand.
  advanceMs(400);
  resumeMainLoop(*app, loop);
  ASSERT_TRUE(startPagesOf(*app).agreementDialog->open);
  drop();
  resumeMainLoop(*app, loop);
  EXPECT_EQ(imports(), 0u) << "nothing was opened behind the page";
  acceptAgreement(*app);
  drop();
  resumeMainLoop(*app, loop);
  resumeMainLoop(*app, loop);
  EXPECT_EQ(imports(), 1u);
}

// The last frames of the fade still show some of the card, and the agreement page opens only in a
// frame that begins after it: the loop draws on through the fade's end, and waits for input only once
// the page is on screen (its first frame places it unseen, the next shows it).
TEST_F(LoopTest, TheFadeEndsInAFrameAndThePageThatWaitedComesWithoutAWait) {
  runFor(100);
  app->settings.eulaAccepted = "1.0.0";
  ShellState& shell = shellOf(*app);
  shell.needsAgreement = true;
  shell.splashStart = secondsSinceStart() - 4.9;
  const double fadeEnd = shell.splashStart + 5.3;
  sleeps.clear();
  int pageFrames = 0;
  // Each frame takes 16 ms of the test's clock.
  for (int pass = 0; pass < 200 && sleeps.empty(); ++pass) {
    const int before = swaps();
    resumeMainLoop(*app, loop);
    if (swaps() > before && startPagesOf(*app).agreementDialog->open) ++pageFrames;
    if (sleeps.empty()) advanceMs(16);
  }
  EXPECT_GE(secondsSinceStart(), fadeEnd);
  EXPECT_TRUE(startPagesOf(*app).agreementDialog->open);
  EXPECT_GE(pageFrames, 2);
  // Once the page is shown nothing more is due: the loop waits for input.
  EXPECT_FALSE(sleeps.empty());
}

TEST_F(LoopTest, AHiddenWindowDrawsNothingAndSleeps30Milliseconds) {
  runFor(200);
  app->window->width = 1;
  platform->surfaceWidth = 1;
  gpu.clear();
  const int before = swaps();
  resumeMainLoop(*app, loop);
  resumeMainLoop(*app, loop);
  EXPECT_EQ(swaps(), before);
  EXPECT_EQ(sleeps.back(), 30);
  for (const auto& call : gpu.calls) EXPECT_EQ(call.find("gpuBeginWindowFrame"), 0u) << call;
}

TEST_F(LoopTest, TheSplashDropsInputButNotWindowChanges) {
  for (InputEventKind k : {InputEventKind::pointerMove, InputEventKind::press, InputEventKind::release, InputEventKind::doubleClick, InputEventKind::wheel, InputEventKind::keyDown, InputEventKind::keyUp, InputEventKind::text,
                           InputEventKind::fileDrop, InputEventKind::touchScroll, InputEventKind::turn})
    EXPECT_TRUE(coveredBySplash(k)) << int(k);
  for (InputEventKind k : {InputEventKind::close, InputEventKind::resize, InputEventKind::focusIn, InputEventKind::focusOut, InputEventKind::pointerLeave, InputEventKind::scale})
    EXPECT_FALSE(coveredBySplash(k)) << int(k);
}

TEST(RecordFramesTest, WholeNumbersOfAtLeast60) {
  EXPECT_EQ(recordFramesSetting(nullptr), 420);
  EXPECT_EQ(recordFramesSetting("30"), 60);
  EXPECT_EQ(recordFramesSetting("500"), 500);
  for (const char* bad : {"", "abc", "12x", " 90", "9.5"}) EXPECT_THROW(recordFramesSetting(bad), ValueError) << bad;
}

TEST_F(LoopTest, PhasesAreMarkedInOrder) {
  runFor(10);
  const std::vector<std::string> loopPhases = {"events", "other windows", "gamepad", "theme, clear"};
  EXPECT_EQ(viewsOf(*app).loopProfiler.names, loopPhases);
  const std::vector<std::string> before = {"begin frame", "help, printing", "selection, layers", "machine",
                                           "clipboard", "shortcuts", "workers", "stale check, autosave"};
  const std::vector<std::string> views = {"view tabs", "debug overlay", "left panel", "right panel",
                                          "dock, splitters", "menus", "toolbar", "status bar"};
  const std::vector<std::string> after = {"own windows", "dialogs", "help card, tooltips"};
  std::vector<std::string> phases = before;
  phases.insert(phases.end(), views.begin(), views.end());
  phases.insert(phases.end(), after.begin(), after.end());
  EXPECT_EQ(app->profiler.names, phases);
  shellOf(*app).welcomeShown = true;
  app->redrawRequested = true;
  resumeMainLoop(*app, loop);
  // The welcome page has one mark in place of the views' eight.
  phases = before;
  phases.push_back("welcome page");
  phases.insert(phases.end(), after.begin(), after.end());
  EXPECT_EQ(app->profiler.names, phases);
}

TEST_F(LoopTest, FrameErrorsAreSortedByKind) {
  struct Case {
    std::exception_ptr error;
    bool goesOn;
  };
  const Case cases[] = {
      {std::make_exception_ptr(GpuLostError("lost")), false},
      {std::make_exception_ptr(GpuMemoryError("no memory")), true},
      {std::make_exception_ptr(std::runtime_error("a step failed")), true},
      {std::make_exception_ptr(ValueError("bad value")), true},
      {std::make_exception_ptr(42), false},
  };
  for (const Case& c : cases) {
    app->redrawRequested = false;
    gpu.clear();
    // Each case alone: three caught errors within 20 seconds would let the third escape.
    crashReportsOf(*app).recentErrorTimes.clear();
    EXPECT_EQ(reportFrameError(*app, c.error), c.goesOn);
    EXPECT_EQ(app->redrawRequested, c.goesOn);
    bool ended = std::find(gpu.calls.begin(), gpu.calls.end(), "gpuEndFrame()") != gpu.calls.end();
    EXPECT_EQ(ended, c.goesOn);
  }
}

TEST_F(LoopTest, AnAbsorbedFrameErrorPresentsNothingAndTheNextPassDraws) {
  platform->failTitle = true;
  resumeMainLoop(*app, loop);
  EXPECT_EQ(swaps(), 0);
  EXPECT_TRUE(app->redrawRequested);
  platform->failTitle = false;
  resumeMainLoop(*app, loop);
  EXPECT_EQ(swaps(), 1);
  EXPECT_EQ(loop.state, 1);
}

TEST_F(LoopTest, UiScaleAndWindowScaleKeepThePanelsShare) {
  runFor(10);
  app->leftWidth = 300;
  app->rightWidth = 280;
  app->settings.uiScale = 1.5;
  drawFrame(*app, 0.016);
  EXPECT_DOUBLE_EQ(app->leftWidth, 450);
  EXPECT_DOUBLE_EQ(app->rightWidth, 420);
  EXPECT_DOUBLE_EQ(app->ui->zoom, 1.5);
  app->window->scale = 2;
  drawFrame(*app, 0.016);
  EXPECT_DOUBLE_EQ(app->leftWidth, 900);
  EXPECT_DOUBLE_EQ(app->rightWidth, 840);
}

TEST_F(LoopTest, AutosaveWaitsForAPauseOfOneAndAHalfSeconds) {
  ShellState& shell = shellOf(*app);
  app->settings.autosaveMinutes = 2;
  app->ui->time = 0;
  // A busy user: input every frame for three minutes.
  for (double t = 0; t < 180; t += 0.1) {
    app->ui->time = t;
    shell.lastEventTime = t;
    autosaveStep(*app, 0.1);
  }
  EXPECT_GE(shell.autosaveClock, 120);
  // A drag keeps it waiting after the input has stopped.
  app->edit.dragMode = 1;
  app->ui->time += 2;
  autosaveStep(*app, 0.1);
  EXPECT_GE(shell.autosaveClock, 120);
  app->edit.dragMode = 0;
  app->ui->time = shell.lastEventTime + 1.5;
  autosaveStep(*app, 0.1);
  EXPECT_GE(shell.autosaveClock, 120);
  app->ui->time = shell.lastEventTime + 1.6;
  autosaveStep(*app, 0.1);
  EXPECT_EQ(shell.autosaveClock, 0);
  // Off when the interval is not above 0.
  app->settings.autosaveMinutes = 0;
  autosaveStep(*app, 500);
  EXPECT_EQ(shell.autosaveClock, 0);
}

// The file itself: only a modified project is written, at the first quiet moment after the
// interval, and never while the interval is 0.
TEST_F(LoopTest, AutosaveWritesAModifiedProjectAfterFiveMinutes) {
  ShellState& shell = shellOf(*app);
  const std::string file = autosavePath(*app);
  app->settings.autosaveMinutes = 5;
  shell.lastEventTime = -10;
  app->ui->time = 0;
  // Unmodified: never, however long the program runs.
  app->document->modified = false;
  for (int minute = 0; minute < 60; ++minute) autosaveStep(*app, 60);
  EXPECT_FALSE(fs::exists(file));
  app->document->modified = true;
  shell.autosaveClock = 0;
  for (int i = 0; i < 299; ++i) autosaveStep(*app, 1);
  EXPECT_FALSE(fs::exists(file));
  autosaveStep(*app, 1);
  // The autosave is written on the save thread; the window learns of it at a later frame.
  finishProjectSaves(*app);
  EXPECT_TRUE(fs::exists(file));
  EXPECT_EQ(app->status.message, "Autosaved");
  EXPECT_TRUE(app->document->modified);
  fs::remove(file);
  app->settings.autosaveMinutes = 0;
  for (int minute = 0; minute < 60; ++minute) autosaveStep(*app, 60);
  EXPECT_FALSE(fs::exists(file));
}

TEST_F(LoopTest, QuittingSavesAndReleasesTheLock) {
  const std::string config = configDir();
  fs::create_directories(config);
  app->configDir = config;
  writeFile(config + "/running.lock", std::to_string(::getpid()));
  runFor(10);
  shellOf(*app).quitRequested = true;
  // The close button only asks; the quit sequence runs at the next resumption.
  resumeMainLoop(*app, loop);
  EXPECT_EQ(loop.state, -1);
  EXPECT_TRUE(fs::exists(config + "/settings.json"));
  EXPECT_TRUE(fs::exists(config + "/tools.json"));
  EXPECT_FALSE(fs::exists(config + "/running.lock"));
}

TEST_F(LoopTest, ExtraWindowsAreServedEachPassAndClosedAtQuit) {
  runFor(100);
  OwnWindowRef own = openOwnWindow(*app, "Project Notes", 400, 300);
  ASSERT_TRUE(own);
  ASSERT_EQ(platform->children.size(), 1u);
  RecordingPlatformWindow& child = *platform->children[0];
  runFor(1000);
  const int idleSwaps = child.count("swap");
  EXPECT_GE(idleSwaps, 3 + 3);  // the frames after opening, then about every quarter second
  EXPECT_LE(idleSwaps, 3 + 4);

  // Input in the main window may change what the extra windows show: they draw in the same pass.
  auto sendToMain = [&](InputEventKind kind) {
    InputEvent e;
    e.kind = kind;
    platform->queued.push_back(e);
    const int before = child.count("swap");
    resumeMainLoop(*app, loop);
    return child.count("swap") - before;
  };
  EXPECT_EQ(sendToMain(InputEventKind::pointerMove), 0);
  EXPECT_EQ(sendToMain(InputEventKind::keyDown), 1);

  // A key in the extra window is activity: the main window draws a frame for it as well.
  runFor(200);
  InputEvent key;
  key.kind = InputEventKind::keyDown;
  child.queued.push_back(key);
  const int mainBefore = swaps();
  resumeMainLoop(*app, loop);
  EXPECT_EQ(swaps(), mainBefore + 1);

  shellOf(*app).quitRequested = true;
  resumeMainLoop(*app, loop);
  EXPECT_EQ(loop.state, -1);
  EXPECT_TRUE(app->ownWindowList.empty());
  EXPECT_TRUE(child.destroyed);
}

TEST_F(LoopTest, TheCloseButtonAsksToQuit) {
  runFor(10);
  platform->closeFlag = true;
  app->window->closeRequested = true;
  resumeMainLoop(*app, loop);
  EXPECT_TRUE(shellOf(*app).quitRequested);
  EXPECT_FALSE(app->window->closeRequested);
}

TEST_F(LoopTest, TheRecoveryQuestionNamesTheProject) {
  const std::string path = autosavePath(*app);
  struct Case {
    std::string autosaveOf;
    std::string name;
  };
  for (const Case& c : {Case{"/home/me/work/Sign.mirsel", "Sign.mirsel"}, Case{"", "an untitled project"}}) {
    Json json = Json::object();
    json["autosaveOf"] = c.autosaveOf;
    saveMirselFile(path, "project", json, "", {}, {}, {});
    app->questionDialog.open = false;
    offerRecovery(*app);
    EXPECT_TRUE(app->questionDialog.open);
    EXPECT_EQ(app->questionTitle, "Recover unsaved work");
    EXPECT_EQ(app->questionText, "Mirsel did not close normally. Recover the unsaved changes of " + c.name + "?");
    EXPECT_EQ(app->questionAnswerId, "recover");
  }
  // A file that cannot be read still gets the question.
  writeFile(path, "damaged");
  offerRecovery(*app);
  EXPECT_EQ(app->questionText, "Mirsel did not close normally. Recover the unsaved changes of an untitled project?");
  fs::remove(path);
  app->questionDialog.open = false;
  offerRecovery(*app);
  EXPECT_FALSE(app->questionDialog.open);
}

// "recover" opens the autosave file on the worker as the project it was made of; a worker that
// cannot take it now leaves the file for another try.
TEST_F(LoopTest, TheRecoverAnswerOpensTheAutosaveAsItsProject) {
  const std::string path = autosavePath(*app);
  Json json = Json::object();
  json["autosaveOf"] = "/home/me/work/Sign.mirsel";
  saveMirselFile(path, "project", json, "", {}, {}, {});
  offerRecovery(*app);
  ActionsState& a = actionsOf(*app);
  a.calculating = true;
  recoverUnsavedWork(*app);
  EXPECT_EQ(app->status.message, "Busy; please wait");
  EXPECT_FALSE(a.projectLoading);
  EXPECT_TRUE(fs::exists(path));
  a.calculating = false;
  recoverUnsavedWork(*app);
  EXPECT_TRUE(a.projectLoading);
  EXPECT_TRUE(a.recovering);
  EXPECT_EQ(a.recoverySource, "/home/me/work/Sign.mirsel");
  stopCalcWorker();
  a.projectLoading = false;
  fs::remove(path);
}

}  // namespace
}  // namespace mirsel
