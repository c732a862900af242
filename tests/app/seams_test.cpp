// The shell's frame: the phase in which the Quote window is drawn, the Inlay wizard's request,
// fitting the views, the close button and caught errors; and the start, which registers the file
// previews in the data folder the environment names.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "app/frame.h"
#include "app/mainloop.h"
#include "app/program.h"
#include "app/seams.h"
#include "services/crashstate.h"
#include "app/shell.h"
#include "base/errors.h"
#include "dialogs/closeprompts.h"
#include "document/document.h"
#include "support/app/fakewindow.h"
#include "gpu/gpu_recording.h"
#include "panels/inlaywizard.h"
#include "print/quotedoc.h"
#include "ui/dialogs.h"
#include "platform/recordingwindow.h"
#include "recorder.h"
#include "state/desktopfiles.h"
#include "state/settings.h"
#include "support/testsupport.h"
#include "views/viewsstate.h"

namespace mirsel {
namespace {

namespace fs = std::filesystem;
using testsupport::EnvVar;
using testsupport::readFile;
using testsupport::ScratchDir;
using testsupport::writeFile;

using apptest::fakeClock;
using apptest::fakeNow;

const std::vector<std::string> kFramePhases = {
    "begin frame", "help, printing", "selection, layers", "machine",    "clipboard",       "shortcuts",
    "workers",     "stale check, autosave", "view tabs", "debug overlay", "left panel",   "right panel",
    "dock, splitters", "menus", "toolbar", "status bar", "own windows", "dialogs", "help card, tooltips"};

// Everything the start and the quit write goes into the scratch folder, never the user's own.
class SeamsTest : public ::testing::Test {
 protected:
  RecordingGpu gpu;
  RecordingGpuScope scope{gpu};
  ScratchDir dir{"seams"};
  EnvVar configHome{"XDG_CONFIG_HOME", dir.str("config")};
  EnvVar dataHome{"XDG_DATA_HOME", dir.str("data")};
  EnvVar cacheHome{"XDG_CACHE_HOME", dir.str("cache")};
  std::shared_ptr<RecordingPlatformWindow> platform =
      std::make_shared<RecordingPlatformWindow>(1500, 900, 1.0);
  std::vector<std::string> calls;

  void SetUp() override {
    fakeNow = 1'000'000'000;
    setMonotonicClock(fakeClock);
  }
  void TearDown() override {
    seams::resetSeams();
    setMonotonicClock(nullptr);
  }

  // A context on the recording window, as the loop tests make it, with its loop started.
  AppContextRef loopContext(MainLoopState& loop) {
    AppContextRef app = std::make_shared<AppContext>();
    apptest::attachMainWindow(*app, platform, 1500, 900);
    app->settings = defaultSettings();
    app->configDir = configDir();
    app->document = makeDocument();
    app->profiler.clock = fakeClock;
    ShellState& shell = shellOf(*app);
    viewsOf(*app).loopProfiler.clock = fakeClock;
    shell.sleep = [](int ms) { apptest::advanceMs(ms); };
    startMainLoop(*app, loop);
    return app;
  }

  // The main window as the program makes it, on the recording window.
  WindowRef mainWindow() {
    auto window = std::make_shared<Window>();
    window->platform = platform;
    window->width = 1500;
    window->height = 900;
    return window;
  }
};

// The Quote window is drawn among the dialogs, with the windows of the main window.
TEST_F(SeamsTest, TheQuoteWindowIsDrawnInTheDialogsPhase) {
  std::set<std::string> phases;
  MainLoopState loop;
  AppContextRef app = loopContext(loop);
  app->settings.ownWindows = false;
  openQuotes(*app);
  app->ui->widgetRectReport = [&phases, &app](const std::string& context, const std::string&, const Rect&) {
    if (context == "quote") phases.insert(kFramePhases.at(size_t(app->profiler.index)));
  };
  drawFrame(*app, 0.016);
  EXPECT_EQ(phases, std::set<std::string>{"dialogs"});
  app->ui->widgetRectReport = nullptr;
}

// The Inlay form's request opens the wizard in the own-windows phase, once; with dialogs in the
// main window the dialogs phase then draws it (placing it at its first frame).
TEST_F(SeamsTest, TheInlayRequestOpensTheWizardThatTheDialogsPhaseDraws) {
  MainLoopState loop;
  AppContextRef app = loopContext(loop);
  app->settings.ownWindows = false;
  InlayWizardState& wizard = inlayWizardOf(*app);
  wizard.openRequested = true;
  drawFrame(*app, 0.016);
  EXPECT_FALSE(wizard.openRequested);
  EXPECT_TRUE(wizard.dialog->open);
  EXPECT_TRUE(wizard.dialog->placed);
  EXPECT_EQ(wizard.copiesMessage.rfind("Nothing is selected.", 0), 0u);
  wizard.dialog->open = false;
  drawFrame(*app, 0.016);
  EXPECT_FALSE(wizard.dialog->open) << "no request, no opening";
}

// A project switch asks for both views to be fitted: the 3D camera waits with the 2D view until
// the 2D view has been laid out, then both fit in the stale-check phase of the same frame, once.
TEST_F(SeamsTest, APendingFitWaitsForTheLaidOut2DViewThenFitsThe3DCamera) {
  MainLoopState loop;
  AppContextRef app = loopContext(loop);
  ViewsState& views = viewsOf(*app);
  views.viewZoom = 3;  // a view the user moved: the layout's own first fit stays out
  views.viewRect.w = 0;  // not laid out yet
  apptest::unfitCamera3D(*app);
  shellOf(*app).fitViewsPending = true;
  drawFrame(*app, 0.016);
  EXPECT_FALSE(apptest::camera3DFitted(*app));
  EXPECT_TRUE(shellOf(*app).fitViewsPending);
  EXPECT_EQ(views.viewZoom, 3) << "the 2D view waits for its width";
  ASSERT_GT(views.viewRect.w, 0) << "the frame laid the view out";
  drawFrame(*app, 0.016);
  EXPECT_TRUE(apptest::camera3DFitted(*app));
  EXPECT_FALSE(shellOf(*app).fitViewsPending);
  EXPECT_NE(views.viewZoom, 3) << "the 2D view was fitted too";
  apptest::unfitCamera3D(*app);
  drawFrame(*app, 0.016);
  EXPECT_FALSE(apptest::camera3DFitted(*app)) << "the fit is not asked again";
}

// The close button asks the close flow: unsaved changes are asked about first; a project with
// nothing to save quits.
TEST_F(SeamsTest, TheCloseButtonGoesThroughTheCloseFlow) {
  MainLoopState loop;
  AppContextRef app = loopContext(loop);
  ShellState& shell = shellOf(*app);
  resumeMainLoop(*app, loop);

  app->document->modified = true;
  app->window->closeRequested = true;
  resumeMainLoop(*app, loop);
  EXPECT_FALSE(shell.quitRequested);
  EXPECT_TRUE(unsavedChangesPromptOpen(*app));

  closePromptsOf(*app).unsaved->open = false;
  app->document->modified = false;
  app->window->closeRequested = true;
  resumeMainLoop(*app, loop);
  EXPECT_TRUE(shell.quitRequested);
}

// A caught error becomes a report named by its type, and the loop goes on, until the third within
// 20 seconds, which escapes.
TEST_F(SeamsTest, ACaughtErrorBecomesAReportUntilTheThirdInTwentySeconds) {
  MainLoopState loop;
  AppContextRef app = loopContext(loop);
  CrashReportsState& reports = crashReportsOf(*app);
  double now = 100;
  reports.clock = [&now] { return now; };
  const auto messages = [&reports] {
    std::vector<std::string> out;
    for (const PendingReport& p : reports.pendingReports) out.push_back(p.report.errorType + ": " + p.report.message);
    return out;
  };
  EXPECT_TRUE(reportFrameError(*app, std::make_exception_ptr(std::runtime_error("a step failed"))));
  EXPECT_TRUE(reportFrameError(*app, std::make_exception_ptr(ValueError("and again"))));
  EXPECT_EQ(messages(), (std::vector<std::string>{"ValueError: and again", "runtime_error: a step failed"}));
  EXPECT_FALSE(reportFrameError(*app, std::make_exception_ptr(std::runtime_error("a third"))));
  EXPECT_EQ(messages().size(), 2u);
  // A GPU memory error is reported only when the simulation's resolution could not go down: with
  // the machine view shown it goes from 4096 to 2048 unreported; at 768 it is reported.
  now += 60;
  app->edit.mainView = MainView::machine;
  app->settings.simResolution = 4096;
  EXPECT_TRUE(reportFrameError(*app, std::make_exception_ptr(GpuMemoryError("no memory"))));
  EXPECT_EQ(messages().size(), 2u);
  EXPECT_EQ(app->settings.simResolution, 2048);
  app->settings.simResolution = 768;
  EXPECT_TRUE(reportFrameError(*app, std::make_exception_ptr(GpuMemoryError("no memory"))));
  EXPECT_EQ(messages().size(), 3u);
  EXPECT_EQ(messages()[0], "GpuMemoryError: no memory");
  EXPECT_EQ(app->settings.simResolution, 768);
}

// The start registers the file types and previews quietly, after the preferences and before the
// tool database, in the data folder of the environment. Each splash step presents one frame; the
// window notes at each whether the package was there.
TEST_F(SeamsTest, TheStartRegistersTheFilePreviewsQuietly) {
  struct WatchingWindow : RecordingPlatformWindow {
    using RecordingPlatformWindow::RecordingPlatformWindow;
    std::vector<bool> present;  // the package at each presented frame
    void swap() override {
      RecordingPlatformWindow::swap();
      present.push_back(fs::exists(mimePackagePath()));
    }
  };
  auto watching = std::make_shared<WatchingWindow>(1500, 900, 1.0);
  platform = watching;
  ASSERT_EQ(mimePackagePath(), dir.str("data") + "/mime/packages/mirsel.xml");

  AppContextRef app = setupApp(mainWindow());
  // "Reading preferences…", then "Loading the tool database…".
  ASSERT_GE(watching->present.size(), 2u);
  EXPECT_FALSE(watching->present[0]);
  EXPECT_TRUE(watching->present[1]);
  EXPECT_EQ(readFile(mimePackagePath()), mimePackageText());
  EXPECT_EQ(readFile(thumbnailerPath()), thumbnailerText());
  // The system's database tool compiled the package: the file type is known to the desktop.
  EXPECT_TRUE(fs::exists(dir.str("data") + "/mime/application/x-mirsel-project.xml"));
  EXPECT_EQ(app->status.message, "");
}

TEST_F(SeamsTest, TheStartRemovesThePreviewsWhenThePreferenceIsOff) {
  ASSERT_EQ(installFilePreviews(), "");
  ASSERT_TRUE(fs::exists(thumbnailerPath()));
  fs::create_directories(configDir());
  ASSERT_TRUE(writeFile(configDir() + "/settings.json", R"({"filePreviews": false})"));
  AppContextRef app = setupApp(mainWindow());
  EXPECT_FALSE(app->settings.filePreviews);
  EXPECT_FALSE(fs::exists(mimePackagePath()));
  EXPECT_FALSE(fs::exists(thumbnailerPath()));
  EXPECT_EQ(app->status.message, "");
}

TEST_F(SeamsTest, AFailedRegistrationIsShownAlsoAtStart) {
  ASSERT_TRUE(writeFile(dir.str("data"), "a file where the data folder should be"));
  AppContextRef app = setupApp(mainWindow());
  EXPECT_TRUE(app->status.message.starts_with("File previews: ")) << app->status.message;
}

}  // namespace
}  // namespace mirsel
