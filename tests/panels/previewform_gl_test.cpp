// The Preview Toolpaths form on llvmpipe under the test Xvfb with the real stock simulation: a
// preview of the ticked toolpaths cut through to the end and read back; the transport's states; a
// double click, Next and Previous on single toolpaths; Previous twice within two seconds on the
// UI's clock; a colour change while playing; the resolution; and "Save Image..." checked by
// Pillow. The form's picture and the stock's are written under the build tree.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "support/gpu/gl_context.h"
#include "actions/actionsstate.h"
#include "actions/simstart.h"
#include "document/document.h"
#include "document/sheets.h"
#include "support/panels/glwindow_fixture.h"
#include "panels/panelhooks.h"
#include "panels/panelsstate.h"
#include "panels/previewcontrols.h"
#include "panels/previewform.h"
#include "simulation/stocksim.h"
#include "state/appcontext.h"
#include "state/viewhelpers.h"
#include "support/testsupport.h"
#include "support/ui_fixture.h"
#include "tools/tool.h"
#include "ui/widgets.h"
#include "views/simdriver.h"
#include "views/viewhooks.h"
#include "views/viewsstate.h"

namespace mirsel {
namespace {

// The slices are timed by the CPU clock alone, as on a driver without timer queries.
class PreviewFormNoTimer final : public SimTimer {
 public:
  bool exists() const override { return false; }
  bool works() const override { return false; }
  bool pending() const override { return false; }
  double lastMs() const override { return 0; }
  int32_t lastTag() const override { return 0; }
  void begin(int32_t) override {}
  void end() override {}
  void remake() override {}
  void finish() override {}
};

class PreviewFormGl : public ::testing::Test, public PanelsGlWindow {
 protected:
  void SetUp() override {
    openGlWindow(380, 1500, 1.0);
    app.configDir = scratch.str("mirsel");
    // The view's driver takes the jump's target from the form, as the program wires it.
    viewHooks(app).previewSeekTarget = [](AppContext& a) {
      return std::pair<int32_t, double>(panelsOf(a).previewSeekMove, panelsOf(a).previewSeekFraction);
    };
    Job job = app.document->job;
    job.width = 100;
    job.height = 100;
    job.thickness = 18;
    setJob(*app.document, job);
    app.settings.simResolution = 768;
    app.settings.simColorCuts = true;
    app.formKind = FormKind::preview;
    top = jobStockTopZ(app.document->job);
    // Three grooves across the stock at y = 20, 50 and 80.
    for (const auto& [name, y] : std::vector<std::pair<std::string, double>>{{"A", 20}, {"B", 50}, {"C", 80}}) {
      Tool tool = newTool("End Mill 6", ToolKind::endMill, 6);
      tool->feedRate = 1200;
      Toolpath tp = newToolpath(name, "Profile", tool);
      tp->id = newId(*app.document);
      rapidMove(*tp, 10, y, top + 5);
      plungeMove(*tp, 10, y, top - 3, 400);
      feedMove(*tp, 90, y, top - 3, 1200);
      rapidMove(*tp, 90, y, top + 5);
      app.document->toolpaths.push_back(tp);
    }
  }
  void TearDown() override {
    dropStockSim(app);
    releaseCanvasGpu(*canvas);
    resetPanelHooks();
  }

  Toolpath tp(size_t i) { return app.document->toolpaths.at(i); }
  void frame(const std::vector<InputEvent>& events = {}) {
    for (const InputEvent& e : events) handleUiEvent(*ui, e);
    drawPanelFrame([this] { previewToolpathsForm(app); });
  }
  Rect rectOf(const std::string& label) {
    frame();
    EXPECT_TRUE(shown.count(label)) << "no widget " << label;
    return shown.count(label) ? shown.at(label) : Rect{};
  }
  // True when the click counted: the trail of user actions records only those.
  bool click(const std::string& label) {
    const Rect r = rectOf(label);
    const double x = r.x + r.w / 2, y = r.y + r.h / 2;
    uiTrail.clear();
    frame({uitest::moveTo(x, y)});
    frame({uitest::pressAt(x, y)});
    frame({uitest::releaseAt(x, y)});
    frame({uitest::moveTo(1, 1)});
    return !uiTrail.empty();
  }
  void doubleClick(const std::string& label) {
    const Rect r = rectOf(label);
    const double x = r.x + r.w / 2, y = r.y + r.h / 2;
    frame({uitest::moveTo(x, y)});
    frame({uitest::pressAt(x, y)});
    frame({uitest::releaseAt(x, y)});
    frame({uitest::pressAt(x, y)});
    frame({uitest::releaseAt(x, y)});
    frame({uitest::moveTo(1, 1)});
  }
  // The view's frames until the run to the end or the jump is done.
  void runSimulation() {
    StockSim& sim = *simStartOf(app).stockSim;
    PreviewFormNoTimer timer;
    const auto preview = previewSimOf(sim);
    for (int i = 0; i < 10000 && (app.edit.simRunningToEnd || app.edit.simMovingTo); ++i) advanceSimulationWith(app, *preview, timer);
    ASSERT_FALSE(app.edit.simRunningToEnd || app.edit.simMovingTo);
  }
  std::vector<int32_t> loadedIds() { return simStartOf(app).simToolpathIds; }
  std::string rowText(size_t i) { return tp(i)->name + "  (End Mill 6)"; }

  testsupport::ScratchDir scratch{"previewform"};
  double top = 0;
};

TEST_F(PreviewFormGl, PreviewVisibleCutsToTheEndWhereTheToolpathsRun) {
  tp(2)->visible = false;
  ASSERT_TRUE(click("Preview Visible"));
  EXPECT_TRUE(app.edit.simRunningToEnd);
  EXPECT_FALSE(app.edit.simPlaying);
  EXPECT_EQ(loadedIds(), (std::vector<int32_t>{tp(0)->id, tp(1)->id}));
  runSimulation();
  StockSim& sim = *simStartOf(app).stockSim;
  EXPECT_TRUE(simFinished(sim));
  const std::vector<float> heights = readStockHeights(sim);
  const auto heightAt = [&](double x, double y) {
    const int32_t col = std::clamp(int32_t((x - sim.originX) / sim.cell), 0, sim.cols - 1);
    const int32_t row = std::clamp(int32_t((y - sim.originY) / sim.cell), 0, sim.rows - 1);
    return heights.at(size_t(row) * size_t(sim.cols) + size_t(col));
  };
  // Cut along the ticked grooves, untouched between them and where the unticked one runs.
  EXPECT_NEAR(heightAt(50, 20), top - 3, 0.2);
  EXPECT_NEAR(heightAt(50, 50), top - 3, 0.2);
  EXPECT_NEAR(heightAt(50, 35), top, 0.05);
  EXPECT_NEAR(heightAt(50, 80), top, 0.05);
  EXPECT_NEAR(heightAt(5, 50), top, 0.05);

  // The form at the end: the position, what was loaded, the time link.
  frame();
  EXPECT_TRUE(shown.count("Segment " + std::to_string(simMoveCount(sim)) + " of " + std::to_string(simMoveCount(sim)) +
                          ", ticked toolpaths"));
  EXPECT_TRUE(shown.count("Estimated machining time"));
  EXPECT_NEAR(previewPositionFraction(app), 1.0, 1e-9);
  renderPanel([this] { previewToolpathsForm(app); }, "preview_form.png");

  // "Save Image...": the program saves the 3D view; here the stock's own picture stands in for it.
  const std::string path = testsupport::scratchFolder() + "/preview_image.png";
  panelHooks().saveImage = [&](AppContext&) { savePng(readTarget(sim.simTarget), path); };
  ASSERT_TRUE(click("Save Image..."));
  const std::string script = std::string(MIRSEL_SOURCE_DIR) + "/tests/panels/data/preview_image_check.py";
  const std::string command = "/usr/bin/python3 " + script + " " + path + " " + std::to_string(sim.cols) + " " +
                              std::to_string(sim.rows) + " 0.5 0.5 0.5 0.35";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

TEST_F(PreviewFormGl, TransportButtonsFollowWhatIsLoaded) {
  const std::vector<Toolpath> listed = previewListed(app);
  struct Case {
    std::string what;
    std::function<void()> setUp;
    bool previous, play, pause, next;
  };
  const Case cases[] = {
      {"nothing loaded, three ticked", [] {}, false, true, false, true},
      {"run to the end of all three",
       [this] {
         startPreview(app, 0);
         runSimulation();
       },
       true, true, false, false},
      {"playing", [this] { app.edit.simPlaying = true; }, true, false, true, false},
      {"the first toolpath alone",
       [this] {
         app.edit.simPlaying = false;
         previewRestartAt(app, tp(0));
       },
       false, true, false, true},
      {"the last toolpath alone, finished",
       [this] {
         previewRestartAt(app, tp(2));
         startPreview(app, 1);
         runSimulation();
       },
       true, true, false, false},
      {"out of date", [this] { actionsOf(app).simCurrent = false; }, false, true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.setUp();
    const PreviewTransport t = previewTransport(app, listed);
    EXPECT_EQ(t.previous, c.previous);
    EXPECT_EQ(t.play, c.play);
    EXPECT_EQ(t.pause, c.pause);
    EXPECT_EQ(t.next, c.next);
  }
}

TEST_F(PreviewFormGl, WithoutToolpathsNothingStarts) {
  app.document->toolpaths.clear();
  frame();
  EXPECT_TRUE(shown.count("No toolpaths to preview yet."));
  EXPECT_FALSE(shown.count("Tick toolpaths to include them; click one to select it."));
  for (const char* label : {"Preview Selected", "Preview Visible", "Preview All", "Play"})
    EXPECT_FALSE(click(label)) << label;
  EXPECT_FALSE(simStartOf(app).stockSim);
}

TEST_F(PreviewFormGl, DoubleClickPreviewsOneAndNextAndPreviousRestartOnItsNeighbours) {
  doubleClick(rowText(1));
  EXPECT_EQ(actionsOf(app).currentToolpathId, tp(1)->id);
  EXPECT_EQ(simStartOf(app).simChoice, 1);
  EXPECT_EQ(loadedIds(), std::vector<int32_t>{tp(1)->id});
  EXPECT_TRUE(app.edit.simRunningToEnd);
  ASSERT_TRUE(click("Next toolpath"));
  EXPECT_EQ(loadedIds(), std::vector<int32_t>{tp(2)->id});
  EXPECT_EQ(actionsOf(app).currentToolpathId, tp(2)->id);
  EXPECT_FALSE(click("Next toolpath"));
  ASSERT_TRUE(click("Previous toolpath"));
  ASSERT_TRUE(click("Previous toolpath"));
  EXPECT_EQ(loadedIds(), std::vector<int32_t>{tp(0)->id});
  EXPECT_FALSE(click("Previous toolpath"));
  // A single press selects, already before the release.
  const Rect r = rectOf(rowText(2));
  frame({uitest::moveTo(r.x + 40, r.y + 5)});
  frame({uitest::pressAt(r.x + 40, r.y + 5)});
  EXPECT_EQ(actionsOf(app).currentToolpathId, tp(2)->id);
  frame({uitest::releaseAt(r.x + 40, r.y + 5)});
}

TEST_F(PreviewFormGl, PreviousTwiceWithinTwoSecondsGoesBackTwoToolpaths) {
  startPreview(app, 0);
  runSimulation();
  StockSim& sim = *simStartOf(app).stockSim;
  const int32_t n = simMoveCount(sim);
  const int32_t firstB = simToolFirstMove(sim, 1), firstC = simToolFirstMove(sim, 2);
  PanelsState& seek = panelsOf(app);
  // From the end: Previous goes to the last toolpath's start.
  ui->time = 100;
  previewStepToolpath(app, -1);
  EXPECT_EQ(seek.previewSeekMove, firstC);
  runSimulation();
  // Again within 2 s: one further back.
  ui->time = 101.5;
  previewStepToolpath(app, -1);
  EXPECT_EQ(seek.previewSeekMove, firstB);
  runSimulation();
  // Halfway through B, after more than 2 s: back to B's start, not further.
  seek.previewSeekMove = firstB + 2;
  seek.previewSeekFraction = 0.5;
  app.edit.simMovingTo = true;
  runSimulation();
  ui->time = 110;
  previewStepToolpath(app, -1);
  EXPECT_EQ(seek.previewSeekMove, firstB);
  runSimulation();
  // At B's first move, once: A's start; never before it.
  ui->time = 120;
  previewStepToolpath(app, -1);
  EXPECT_EQ(seek.previewSeekMove, 0);
  runSimulation();
  ui->time = 121;
  previewStepToolpath(app, -1);
  EXPECT_EQ(seek.previewSeekMove, 0);
  // Next steps through to the end.
  previewStepToolpath(app, 1);
  EXPECT_EQ(seek.previewSeekMove, firstB);
  runSimulation();
  previewStepToolpath(app, 1);
  EXPECT_EQ(seek.previewSeekMove, firstC);
  runSimulation();
  previewStepToolpath(app, 1);
  EXPECT_EQ(seek.previewSeekMove, n);
  runSimulation();
  EXPECT_TRUE(simFinished(sim));
}

TEST_F(PreviewFormGl, AColourChangeWhilePlayingMarksThePreviewOutOfDate) {
  actionsOf(app).currentToolpathId = tp(0)->id;
  tp(0)->colorSet = true;
  tp(0)->color = {0.1f, 0.1f, 0.1f};
  startPreview(app, 0);
  runSimulation();
  // Playing: the change waits.
  app.edit.simPlaying = true;
  ASSERT_TRUE(click("Automatic"));
  EXPECT_FALSE(tp(0)->colorSet);
  EXPECT_FALSE(actionsOf(app).simCurrent);
  EXPECT_FALSE(app.edit.simRunningToEnd);
  frame();
  EXPECT_TRUE(shown.count("Preview is out of date: toolpaths changed."));
  // Stopped and current: the preview runs again to show the new colour.
  app.edit.simPlaying = false;
  startPreview(app, 0);
  runSimulation();
  tp(0)->colorSet = true;
  tp(0)->color = {0.1f, 0.1f, 0.1f};
  ASSERT_TRUE(click("Automatic"));
  EXPECT_TRUE(actionsOf(app).simCurrent);
  EXPECT_TRUE(app.edit.simRunningToEnd);
}

TEST_F(PreviewFormGl, ANewResolutionScalesTheRunSpeedAndDropsTheSimulation) {
  app.settings.simResolution = 1536;
  viewsOf(app).simBatch = 2000;
  startPreview(app, 0);
  ASSERT_TRUE(simStartOf(app).stockSim);
  actionsOf(app).graphicsNote = "The graphics memory ran out.";
  setSimResolution(app, 4096);
  EXPECT_EQ(viewsOf(app).simBatch, 281);
  EXPECT_FALSE(simStartOf(app).stockSim);
  EXPECT_EQ(actionsOf(app).graphicsNote, "");
  EXPECT_FALSE(app.edit.simRunningToEnd);
  frame();
  EXPECT_FALSE(shown.count("Toolpath being cut"));
}

}  // namespace
}  // namespace mirsel
