// The manual's page "Your first project" replayed in whole frames of the program as its own set-up
// makes it: File > New Job... with the board the page uses, Vectors > Rectangle with a rounded
// corner and Create, Toolpaths > Profile... with a 6 mm end mill cutting outside through the board
// with tabs and Calculate, Toolpaths > Save Toolpaths... and Save... into the file chooser. The
// G-code file it ends with is read back as a controller reads it: the tool runs outside the
// rectangle at the tool's radius, down through the board, over the tabs.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <limits>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "actions/actionsstate.h"
#include "app/frame.h"
#include "app/menus.h"
#include "app/shell.h"
#include "dialogs/dialogsstate.h"
#include "dialogs/jobsetup.h"
#include "document/document.h"
#include "support/app/fakewindow.h"
#include "panels/shapeforms.h"
#include "platform/window.h"
#include "post/gcodereader.h"
#include "support/app/scriptedframe.h"
#include "setupprogram.h"
#include "ui/dialogs.h"
#include "state/libraries.h"
#include "support/testsupport.h"
#include "tools/tool.h"
#include "views/viewsstate.h"

namespace mirsel {
namespace firstproject {
namespace {

// The page's board and shape.
constexpr double kBoardW = 200, kBoardH = 150, kBoardT = 18;
constexpr double kShapeW = 120, kShapeH = 80, kShapeCornerRadius = 10;
constexpr double kShapeCx = 100, kShapeCy = 75;
constexpr double kToolRadius = 3;
// The recording window of the program's set-up.
constexpr double kWindowHeight = 900;

class FirstProjectPage : public apptest::SetUpProgramTest {
 protected:
  FirstProjectPage() : SetUpProgramTest("first-project") {}

  AppContextRef app;
  // Where each label was drawn in the last frame; a label drawn twice keeps its last place (the
  // window over the panels comes last).
  std::map<std::string, Rect> shown;

  void SetUp() override {
    app = startProgramOnTestClock(true);
    app->ui->widgetRectReport = [this](const std::string&, const std::string& label, const Rect& r) {
      shown[label] = r;
    };
  }
  void TearDown() override {
    app.reset();
    setMonotonicClock(nullptr);
    SetUpProgramTest::TearDown();
  }

  void frame(const std::vector<InputEvent>& events = {}) {
    shown.clear();
    apptest::fakeNow += 16'000'000;
    for (const InputEvent& e : events) handleUiEvent(*app->ui, e);
    drawFrame(*app, 0.016);
  }
  // Frames until the label is drawn (work of other threads gets real time); false after many.
  bool frameUntilShown(const std::string& label) {
    for (int i = 0; i < 600; ++i) {
      frame();
      if (shown.count(label)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }
  // A click on the control, the panel under it first scrolled by the wheel until the control stands
  // above the status bar, as a user brings a long form's last buttons into view.
  void click(const std::string& label) {
    ASSERT_TRUE(frameUntilShown(label)) << "\"" << label << "\" was not drawn";
    Rect r = shown.at(label);
    const double bottom = kWindowHeight - 40;
    for (int i = 0; i < 60 && r.y + r.h > bottom; ++i) {
      InputEvent wheel = apptest::pointerEvent(InputEventKind::wheel, r.x + r.w / 2, bottom / 2);
      wheel.dy = -2;
      frame({apptest::pointerEvent(InputEventKind::pointerMove, r.x + r.w / 2, bottom / 2)});
      frame({wheel});
      frame();
      ASSERT_TRUE(shown.count(label)) << "\"" << label << "\" went away while scrolling";
      r = shown.at(label);
    }
    ASSERT_LE(r.y + r.h, bottom) << "\"" << label << "\" could not be scrolled into view";
    apptest::clickThrough([this](const std::vector<InputEvent>& e) { frame(e); }, r.x + r.w / 2, r.y + r.h / 2);
  }
  // The menu bar's entry, run as picking it does.
  void pick(const std::string& menu, const std::string& entry) {
    for (const MenuEntry& e : shownEntries(*app, menu)) {
      if (e.label != entry) continue;
      ASSERT_TRUE(e.enabled && e.action) << menu << " > " << entry << " is not enabled";
      e.action(*app);
      frame();
      return;
    }
    FAIL() << "the menu " << menu << " has no entry \"" << entry << "\"";
  }
  // The labels of the last frame, for a failure's message.
  std::string drawnLabels() const {
    std::string out;
    for (const auto& [label, r] : shown) out += label + " | ";
    return out;
  }
  int32_t flatEndMill(double diameter) {
    for (size_t i = 0; i < app->tools.size(); ++i)
      if (app->tools[i]->kind == ToolKind::endMill && std::abs(app->tools[i]->diameter - diameter) < 1e-9) return int32_t(i);
    return -1;
  }
};

TEST_F(FirstProjectPage, EndsWithTheGcodeFileThePagePromises) {
  testsupport::ScratchDir out("first-project-gcode");
  frame();

  // 1. Start a new job: the board typed into Job Setup, OK.
  pick("File", "New Job...");
  JobSetupState& setup = jobSetupOf(*app);
  ASSERT_TRUE(setup.dialog && setup.dialog->open) << "New Job... opened no Job Setup";
  setup.form.width = kBoardW;
  setup.form.height = kBoardH;
  setup.form.thickness = kBoardT;
  click("OK");
  ASSERT_FALSE(setup.dialog->open);
  ASSERT_FALSE(shellOf(*app).welcomeShown) << "the welcome page still stands after OK";
  EXPECT_EQ(app->document->job.width, kBoardW);
  EXPECT_EQ(app->document->job.height, kBoardH);
  EXPECT_EQ(app->document->job.thickness, kBoardT);

  // 2. Draw the shape: a rectangle with a 10 mm corner radius, Create.
  pick("Vectors", "Rectangle");
  ShapeFormValues& shape = shapeFormValues(*app);
  shape.shapeWidth = kShapeW;
  shape.shapeHeight = kShapeH;
  viewsOf(*app).rectCornerRadius = kShapeCornerRadius;
  app->textTool.position = {kShapeCx, kShapeCy};
  click("Create");
  ASSERT_EQ(app->document->objects.size(), 1u);
  ASSERT_TRUE(app->document->objects[0]->selected) << "the new rectangle is not selected";

  // 3. A profile toolpath: a 6 mm flat end mill, cut depth the board's thickness, outside, tabs.
  pick("Toolpaths", "Profile...");
  const int32_t tool = flatEndMill(2 * kToolRadius);
  ASSERT_GE(tool, 0) << "the tool library has no 6 mm end mill";
  Operation& op = actionsOf(*app).operation;
  op.toolIdx = tool;
  op.rates = ratesForMaterial(*app->tools[size_t(tool)], jobMaterial(*app));
  app->toolIndex = tool;
  op.profile.startDepth = 0;
  op.profile.cutDepth = kBoardT;
  op.profile.side = CutSide::outside;
  op.profile.tabs.enabled = true;
  // A press that starts the calculation shows "Cancel calculation" at once. On a loaded machine a
  // press was once seen to start nothing: one that starts nothing is given again, as a user would,
  // and where it stood is printed.
  std::string misses;
  for (int attempt = 0; attempt < 3 && app->document->toolpaths.empty(); ++attempt) {
    click("Calculate");
    if (HasFatalFailure()) return;
    bool started = false;
    for (int i = 0; i < 600 && app->document->toolpaths.empty(); ++i) {
      started = started || actionsOf(*app).calculating;
      if (!started && i >= 30) break;
      frame();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (!started && app->document->toolpaths.empty()) {
      const Rect r = shown.count("Calculate") ? shown.at("Calculate") : Rect{};
      misses += "press " + std::to_string(attempt + 1) + " at Calculate (" + std::to_string(r.x) + ", " +
                std::to_string(r.y) + ", " + std::to_string(r.w) + " x " + std::to_string(r.h) +
                ") started nothing\n";
    }
  }
  if (!misses.empty()) std::cerr << misses;
  ASSERT_EQ(app->document->toolpaths.size(), 1u) << app->status.message << "\n" << drawnLabels();

  // 5. Save the G-code: Save Toolpaths, Save..., a name in the chooser, Save.
  pick("Toolpaths", "Save Toolpaths...");
  // The toolpath is listed as soon as Calculate is pressed, but Save... writes only what is
  // calculated, and the form settles only then: waited for, as a busy machine's worker is slow.
  for (int i = 0; i < 6000 && app->document->toolpaths[0]->moves.empty(); ++i) {
    frame();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_FALSE(app->document->toolpaths[0]->moves.empty()) << "the toolpath was never calculated";
  frame();
  // As with Calculate: on a loaded machine a press of Save... was seen to open nothing, and is given
  // again.
  FileChooserState& chooser = dialogsOf(*app).chooser;
  for (int attempt = 0; attempt < 3 && !(chooser.dialog && chooser.dialog->open); ++attempt) {
    click("Save...");
    if (HasFatalFailure()) return;
    for (int i = 0; i < 20 && !(chooser.dialog && chooser.dialog->open); ++i) frame();
  }
  ASSERT_TRUE(chooser.dialog && chooser.dialog->open) << "Save... opened no file chooser";
  const std::string name = chooser.name;
  ASSERT_FALSE(name.empty());
  chooser.folder = out.str();
  chooser.listedFolder.clear();
  const std::string path = out.str(name);
  click("Save");
  for (int i = 0; i < 1000 && !std::filesystem::exists(path); ++i) {
    frame();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_TRUE(std::filesystem::exists(path)) << "no G-code written to " << path << ": " << app->status.message;

  const std::string text = testsupport::readFile(path);
  const ParsedGcode program = parseGcodeProgram(text, {0, 0, 0});
  EXPECT_TRUE(program.warnings.empty()) << program.warnings.front();
  EXPECT_FALSE(program.inch);
  double deepest = std::numeric_limits<double>::infinity();
  for (const ProgramMove& m : program.moves)
    if (m.kind != MoveKind::rapid) deepest = std::min(deepest, m.z);
  // Down through the board: the last pass at the cut depth.
  EXPECT_NEAR(deepest, -kBoardT, 1e-6);
  // At the bottom the tool runs round the outside of the rectangle at its radius.
  Bounds bottom{1e9, 1e9, -1e9, -1e9};
  int atBottom = 0;
  for (const ProgramMove& m : program.moves) {
    if (m.kind == MoveKind::rapid || std::abs(m.z - deepest) > 1e-6) continue;
    ++atBottom;
    bottom.minX = std::min(bottom.minX, m.x);
    bottom.minY = std::min(bottom.minY, m.y);
    bottom.maxX = std::max(bottom.maxX, m.x);
    bottom.maxY = std::max(bottom.maxY, m.y);
  }
  ASSERT_GT(atBottom, 0);
  const double tol = 0.01;
  EXPECT_NEAR(bottom.minX, kShapeCx - kShapeW / 2 - kToolRadius, tol);
  EXPECT_NEAR(bottom.maxX, kShapeCx + kShapeW / 2 + kToolRadius, tol);
  EXPECT_NEAR(bottom.minY, kShapeCy - kShapeH / 2 - kToolRadius, tol);
  EXPECT_NEAR(bottom.maxY, kShapeCy + kShapeH / 2 + kToolRadius, tol);
  // The tabs: on the last passes the tool rises over them and goes down again, so some cutting
  // moves stand above the cut depth but below the top of the tabs' passes.
  const double tabTop = -kBoardT + op.profile.tabs.height;
  const bool overTabs = std::any_of(program.moves.begin(), program.moves.end(), [&](const ProgramMove& m) {
    return m.kind != MoveKind::rapid && m.z > deepest + 1e-6 && std::abs(m.z - tabTop) < 1e-6;
  });
  EXPECT_TRUE(overTabs) << "no cutting move runs over a tab at Z " << tabTop;
}

}  // namespace
}  // namespace firstproject
}  // namespace mirsel
