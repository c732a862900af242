// The demonstration project built in-process, and the demonstration and recording scripts run on
// counted frames without drawing: what each frame does, which pictures it writes and when the
// program is asked to quit.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "actions/actionsstate.h"
#include "actions/nesting.h"
#include "actions/simstart.h"
#include "actions/toolpathlists.h"
#include "app/demo.h"
#include "app/mainloop.h"
#include "app/shell.h"
#include "dialogs/tooldb.h"
#include "document/objects.h"
#include "support/app/fakewindow.h"
#include "gpu/gpu_recording.h"
#include "platform/recordingwindow.h"
#include "state/assets.h"
#include "state/settings.h"
#include "state/viewhelpers.h"
#include "support/testsupport.h"
#include "tools/builtin.h"
#include "views/renderer3d.h"
#include "views/viewsstate.h"

namespace mirsel::apptest {
namespace {

namespace fs = std::filesystem;

class DemoScriptTest : public ::testing::Test {
 protected:
  DemoScriptTest() : dir("demoscript"), configHome("XDG_CONFIG_HOME", dir.str("config")) {}

  void SetUp() override {
    attachMainWindow(*app, platform, 1500, 900);
    app->settings = defaultSettings();
    app->configDir = dir.str("config");
    fs::create_directories(app->configDir);
    app->assetsDir = findResourceDir("assets");
    app->tools = defaultToolLibrary();
    app->safeZ = 5;
    app->homeZ = 20;
    app->document = makeDocument();
    loop.screenshotFolder = dir.str("shots");
    fs::create_directories(loop.screenshotFolder);
  }

  // The recording tests write hundreds of pictures: a small window keeps them quick.
  void smallWindow() {
    app->window->width = 64;
    app->window->height = 48;
  }
  std::set<std::string> written(const std::string& folder) const {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
    return names;
  }
  // Frame n was presented: the scripts of the modes that are on run, as the main loop runs them.
  void presented(int32_t n) {
    loop.frameNumber = n;
    if (loop.demo) runDemoScript(*app, loop);
    if (!loop.recordFolder.empty()) recordStep(*app, loop);
  }

  RecordingGpu gpu;
  RecordingGpuScope scope{gpu};
  testsupport::ScratchDir dir;
  testsupport::EnvVar configHome;
  std::shared_ptr<RecordingPlatformWindow> platform = std::make_shared<RecordingPlatformWindow>(1500, 900, 1.0);
  AppContextRef app = std::make_shared<AppContext>();
  MainLoopState loop;
};

double lowestZ(const Toolpath& tp) {
  double z = 0;
  for (const Move& m : tp->moves) z = std::min(z, m.z);
  return z;
}

TEST_F(DemoScriptTest, TheProjectHoldsTheSignWithItsFiveToolpathsAndNothingSelected) {
  // Some earlier work that the project replaces without asking.
  addPathObject(*app->document, rectPath(0, 0, 10, 10), "Old")->selected = true;
  app->document->modified = true;
  buildDemoProject(*app);
  const DocumentData& doc = *app->document;
  EXPECT_EQ(doc.job.name, "Demo Sign");
  EXPECT_EQ(doc.job.width, 300);
  EXPECT_EQ(doc.job.height, 200);
  EXPECT_EQ(doc.job.thickness, 18);

  std::vector<std::string> names;
  int texts = 0;
  for (const DocObject& o : doc.objects) {
    names.push_back(o->kind == ObjKind::text ? "text:" + o->text.text : o->name);
    texts += o->kind == ObjKind::text;
    EXPECT_FALSE(o->selected) << o->name;
  }
  EXPECT_EQ(names, (std::vector<std::string>{"Border", "Circle", "Hole", "Star", "text:Mirsel", "Wave"}));
  const DocObject text = doc.objects[4];
  EXPECT_TRUE(text->text.bold);
  EXPECT_FALSE(text->text.italic);
  EXPECT_EQ(text->text.align, TextAlign::center);
  EXPECT_EQ(fs::path(text->text.fontPath).filename(), "DejaVuSans-Bold.ttf");
  ASSERT_FALSE(text->paths.empty());
  const Bounds tb = objectBounds(*text);
  EXPECT_NEAR((tb.minX + tb.maxX) / 2, 150, 3);  // centred on its anchor
  EXPECT_FALSE(doc.objects[5]->path.closed);

  // The toolpaths name their tools by place in the built-in library: a change of that order must
  // fail here, not show up as wrong pictures.
  const struct {
    const char* name;
    const char* tool;
    double depth;  // the lowest cut; 0 where the shape decides it
  } expected[] = {
      {"Pocket Star", "End Mill 3.175mm (1/8\")", -4},
      {"V-Carve Text", "V-Bit 90deg 12.7mm", 0},
      {"Carve Dome", "Ball Nose 3.175mm (1/8\")", 0},
      {"Drill", "Drill 3mm", -5},
      {"Profile Border", "End Mill 6mm", -18.2},
  };
  ASSERT_EQ(doc.toolpaths.size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    const Toolpath& tp = doc.toolpaths[i];
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(tp->name, expected[i].name);
    EXPECT_EQ(app->tools[size_t(kDemoToolIndices[i])]->name, expected[i].tool);
    ASSERT_TRUE(tp->tool);
    EXPECT_EQ(tp->tool->name, expected[i].tool);
    ASSERT_FALSE(tp->moves.empty());
    if (expected[i].depth < 0) EXPECT_NEAR(lowestZ(tp), expected[i].depth, 1e-6);
    else EXPECT_LT(lowestZ(tp), 0);
  }
  // The through cut was calculated cutting into the spoilboard; the form asks again afterwards.
  EXPECT_EQ(doc.toolpaths[4]->spoilBoard, SpoilBoardMode::cut);
  EXPECT_EQ(actionsOf(*app).operation.spoilBoard, SpoilBoardMode::ask);
  // Tabs hold the border: some of its cuts at full depth stop short of it.
  const double tabTop = -18.2 + 2;
  EXPECT_TRUE(std::any_of(doc.toolpaths[4]->moves.begin(), doc.toolpaths[4]->moves.end(),
                          [&](const Move& m) { return m.kind != MoveKind::rapid && std::abs(m.z - tabTop) < 1e-6; }));

  // The dome: one component, none of it selected.
  const ActionsState& a = actionsOf(*app);
  ASSERT_TRUE(a.activeRelief);
  EXPECT_EQ(a.activeRelief->components.size(), 1u);
  EXPECT_TRUE(a.selectedComponentIds.empty());
  EXPECT_EQ(a.activeComponentId, 0);

  EXPECT_FALSE(doc.modified);
  EXPECT_EQ(app->formKind, FormKind::none);
  const ViewsState& v = viewsOf(*app);
  EXPECT_EQ(v.viewCentreX, 0);
  EXPECT_EQ(v.viewCentreY, 0);
  EXPECT_EQ(v.viewZoom, 2);
}

TEST_F(DemoScriptTest, EachStopIsTakenAtItsFrameAndTheNestingPictureEndsTheRun) {
  buildDemoProject(*app);
  loop.demo = true;
  const bool ownWindows = app->settings.ownWindows;
  struct Stop {
    int32_t frame;
    const char* picture;  // the picture this frame adds, or ""
  };
  const Stop stops[] = {{6, "app_2d.png"}, {12, "app_3d.png"}, {15, "app_debug.png"}, {19, "app_form.png"},
                        {23, "app_tooldb.png"}};
  std::set<std::string> expected;
  for (int32_t n = 1; n <= 25; ++n) {
    presented(n);
    for (const Stop& s : stops)
      if (s.frame == n) expected.insert(s.picture);
    ASSERT_EQ(written(loop.screenshotFolder), expected) << "after frame " << n;
    const ViewsState& v = viewsOf(*app);
    switch (n) {
      case 7:
        EXPECT_EQ(app->edit.mainView, MainView::model3D);
        EXPECT_EQ(app->formKind, FormKind::preview);
        ASSERT_TRUE(simStartOf(*app).stockSim);
        break;
      case 13:
        EXPECT_TRUE(v.debugInfo3D);
        break;
      case 15:
        EXPECT_FALSE(v.debugInfo3D);
        break;
      case 16:
        EXPECT_EQ(app->edit.mainView, MainView::design2D);
        EXPECT_EQ(app->formKind, FormKind::profile);
        EXPECT_EQ(actionsOf(*app).operation.name, "Profile 5");
        break;
      case 20:
        EXPECT_EQ(app->formKind, FormKind::none);
        EXPECT_TRUE(toolDbOf(*app).window && toolDbOf(*app).window->open);
        EXPECT_EQ(toolDbOf(*app).purpose, 0);
        // Drawn in the main window, so that its picture shows it.
        EXPECT_FALSE(app->settings.ownWindows);
        break;
      case 23:
        EXPECT_EQ(app->settings.ownWindows, ownWindows);
        break;
      default:
        break;
    }
  }
  // Frame 25 set up the nesting: 22 selected parts above a new 300 x 200 sheet, handed to the worker.
  DocumentData& doc = *app->document;
  EXPECT_EQ(doc.job.name, "Parts");
  EXPECT_EQ(doc.job.thickness, 12);
  ASSERT_EQ(doc.objects.size(), 22u);
  for (const DocObject& o : doc.objects) {
    EXPECT_TRUE(o->selected) << o->name;
    EXPECT_GT(objectBounds(*o).minY, 200) << o->name;
  }
  EXPECT_EQ(doc.objects.front()->name, "Star 1");
  EXPECT_EQ(doc.objects.back()->name, "Small star 3");
  EXPECT_EQ(app->formKind, FormKind::nest);
  ASSERT_TRUE(nestStateOf(*app).nestActive);

  // The frames go on, each taking the worker's results as the frame does, until the run ends.
  int32_t stopped = -1, quitAt = -1;
  for (int32_t n = 26; n <= 2000 && quitAt < 0; ++n) {
    pollNest(*app);
    if (stopped < 0 && !nestStateOf(*app).nestActive) stopped = n;
    presented(n);
    if (stopped < 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (shellOf(*app).quitRequested) quitAt = n;
    if (written(loop.screenshotFolder).count("app_nesting.png") && quitAt < 0) FAIL() << "picture before quit";
  }
  ASSERT_GT(stopped, 0) << "the nesting never finished";
  EXPECT_EQ(loop.screenshotTrigger, stopped);
  EXPECT_EQ(quitAt, stopped + 3);
  expected.insert("app_nesting.png");
  EXPECT_EQ(written(loop.screenshotFolder), expected);
  // At the picture every placed part lies on the stock, and nothing is selected.
  const int placed = int(std::count_if(doc.objects.begin(), doc.objects.end(), [](const DocObject& o) {
    return objectBounds(*o).maxY <= 200 + 1e-6;
  }));
  EXPECT_GT(placed, 15);
  for (const DocObject& o : doc.objects) {
    EXPECT_FALSE(o->selected) << o->name;
    const Bounds b = objectBounds(*o);
    if (b.maxY > 200 + 1e-6) continue;  // left where it was, above the sheet: not placed
    EXPECT_GE(b.minX, -1e-6) << o->name;
    EXPECT_LE(b.maxX, 300 + 1e-6) << o->name;
    EXPECT_GE(b.minY, -1e-6) << o->name;
  }
}

TEST_F(DemoScriptTest, ANestingStillRunningAtFrame2000LeavesTheProgramOpen) {
  loop.demo = true;
  loop.frameNumber = 25;
  nestStateOf(*app).nestActive = true;  // a worker that never reports back
  for (int32_t n = 26; n <= 2100; ++n) presented(n);
  EXPECT_EQ(loop.screenshotTrigger, -1);
  EXPECT_FALSE(shellOf(*app).quitRequested);
  EXPECT_TRUE(written(loop.screenshotFolder).empty());
  // A nesting that ends after frame 2000 is no longer waited for either.
  nestStateOf(*app).nestActive = false;
  for (int32_t n = 2101; n <= 2110; ++n) presented(n);
  EXPECT_EQ(loop.screenshotTrigger, -1);
  EXPECT_FALSE(shellOf(*app).quitRequested);
}

TEST_F(DemoScriptTest, TheRecordingPlaysTheSimulationTurningAndEndsAfterItsTail) {
  smallWindow();
  buildDemoProject(*app);
  app->renderer3d = std::make_shared<Renderer3D>();
  loop.recordFolder = dir.str("frames");
  fs::create_directories(loop.recordFolder);
  loop.recordFrames = 100;
  for (int32_t n = 1; n <= 5; ++n) presented(n);
  EXPECT_EQ(app->formKind, FormKind::preview);
  EXPECT_FALSE(app->settings.showToolpaths3D);
  EXPECT_EQ(app->edit.mainView, MainView::model3D);
  const double distance = app->renderer3d->camera.distance;
  presented(6);
  const ViewsState& v = viewsOf(*app);
  EXPECT_TRUE(app->edit.simPlaying);
  const std::shared_ptr<StockSim> sim = simStartOf(*app).stockSim;
  ASSERT_TRUE(sim);
  const int32_t moves = simMoveCount(*sim);
  ASSERT_GT(moves, 0);
  double length = 0;
  for (int32_t i = 0; i < moves; ++i) length += simMoveLength(*sim, i);
  EXPECT_DOUBLE_EQ(v.simSpeed, std::max(length / 25, moves / 100.0));
  EXPECT_EQ(app->renderer3d->camera.distance, distance);
  EXPECT_TRUE(written(loop.recordFolder).empty());

  // Every frame from 7 on turns the camera and writes one picture; while the simulation plays the
  // run goes on.
  const double yaw = app->renderer3d->camera.yaw;
  for (int32_t n = 7; n <= 16; ++n) presented(n);
  EXPECT_NEAR(app->renderer3d->camera.yaw - yaw, 10 * 0.0015, 1e-12);
  EXPECT_EQ(loop.recordIndex, 10);
  EXPECT_EQ(written(loop.recordFolder).count("frame_0000.png"), 1u);
  EXPECT_EQ(written(loop.recordFolder).count("frame_0009.png"), 1u);
  EXPECT_EQ(loop.recordTail, -1);
  EXPECT_FALSE(shellOf(*app).quitRequested);

  // The simulation ends (played to its last move): 44 more frames, then quit.
  app->edit.simPlaying = false;
  while (!simFinished(*sim)) stepSim(*sim, -1);
  int32_t n = 17;
  presented(n);
  EXPECT_EQ(loop.recordTail, 44);
  while (!shellOf(*app).quitRequested && n < 200) presented(++n);
  EXPECT_EQ(n, 17 + 44);
  EXPECT_EQ(int(written(loop.recordFolder).size()), n - 6);
}

TEST_F(DemoScriptTest, ARecordingNeverWritesMoreThanThreeTimesItsLength) {
  loop.recordFolder = dir.str("frames");
  fs::create_directories(loop.recordFolder);
  loop.recordFrames = 60;
  smallWindow();
  // A simulation that never ends: the cap of 3 N pictures ends the run.
  int32_t n = 0;
  while (!shellOf(*app).quitRequested && n < 1000) {
    app->edit.simPlaying = true;
    presented(++n);
  }
  EXPECT_EQ(loop.recordIndex, 180);
  EXPECT_EQ(written(loop.recordFolder).size(), 180u);
  EXPECT_EQ(n, 6 + 180);
}

TEST_F(DemoScriptTest, BothModesWriteOnTheSameFrames) {
  smallWindow();
  buildDemoProject(*app);
  loop.demo = true;
  loop.recordFolder = dir.str("frames");
  fs::create_directories(loop.recordFolder);
  for (int32_t n = 1; n <= 11; ++n) presented(n);
  EXPECT_EQ(written(loop.recordFolder).size(), 5u);  // frames 7 to 11
  EXPECT_FALSE(written(loop.screenshotFolder).count("app_3d.png"));
  presented(12);
  EXPECT_TRUE(written(loop.screenshotFolder).count("app_3d.png"));
  EXPECT_TRUE(written(loop.recordFolder).count("frame_0005.png"));
}

TEST_F(DemoScriptTest, ScreenshotsAreWholeWindowPngsAndAFolderThatCannotTakeThemRaises) {
  const std::string path = dir.str("shot.png");
  saveScreenshot(*app, path);
  EXPECT_EQ(std::count(gpu.calls.begin(), gpu.calls.end(), "gpuReadWindowPixels(0, 0, 1500, 900)"), 1);
  std::string out;
  ASSERT_EQ(testsupport::runTool({"/usr/bin/python3", "-c",
                                  "import sys; from PIL import Image; im = Image.open(sys.argv[1]); "
                                  "print(im.size, im.mode)",
                                  path},
                                 out),
            0)
      << out;
  EXPECT_EQ(out, "(1500, 900) RGBA\n");
  ASSERT_TRUE(testsupport::writeFile(dir.str("file"), "x"));
  EXPECT_ANY_THROW(saveScreenshot(*app, dir.str("file") + "/shot.png"));
}

TEST(DemoRecordNames, FileNamesHaveAtLeastFourDigitsAndTheSpeedCoversTheRunInAQuarter) {
  const struct {
    int32_t index;
    const char* name;
  } names[] = {{0, "frame_0000.png"}, {1, "frame_0001.png"}, {999, "frame_0999.png"}, {12345, "frame_12345.png"}};
  for (const auto& c : names) EXPECT_EQ(recordFileName(c.index), c.name);
  // Long moves: the length decides; many short ones: at least one move per frame on average.
  EXPECT_DOUBLE_EQ(recordSpeed(5000, 100, 100), 200);
  EXPECT_DOUBLE_EQ(recordSpeed(10, 5000, 100), 50);
}

}  // namespace
}  // namespace mirsel::apptest
