// The commands that reach their work only through the real program's own set-up, driven in the
// real program under its own Xvfb: Toolpaths > Pocket... opens its form and the form's Calculate
// makes the toolpath; Recalculate All brings a stale toolpath up to date; File > Export Vectors...
// writes what the program's own file chooser was given; Machine > Connect and Disconnect reach
// the built-in demo controller and leave it. The program names what it drew in its widget report
// (MIRSEL_WIDGETS): the tests click what the report places and read back the pixels, the saved
// project and the exported files.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "actions/opforms.h"
#include "actions/projectfile.h"
#include "actions/stalecheck.h"
#include "support/app/apprun.h"
#include "support/app/drivenprogram.h"
#include "base/jsontree.h"
#include "document/document.h"
#include "document/objects.h"
#include "document/sheets.h"
#include "geometry/path.h"
#include "geometry/vec.h"
#include "panels/operationcommands.h"
#include "support/app/scriptedframe.h"
#include "state/appcontext.h"
#include "state/viewhelpers.h"
#include "support/testsupport.h"
#include "toolpaths/toolpath.h"

namespace mirsel::apptest::commandsprogram {
namespace {

using testsupport::runTool;

// The rectangle every project of these tests holds, in a job of 300 x 200 x 18 mm.
constexpr double kRectX = 20, kRectY = 20, kRectW = 100, kRectH = 60;

using Widget = DrivenWidget;

// A project of one rectangle. With a stale pocket when asked: the pocket was calculated while the
// rectangle stood 150 mm right and 100 mm up, and the rectangle has moved since; its moves still
// cut at the old place, and its input fingerprint is the old place's.
bool writeRectangleProject(const std::string& path, bool stalePocket) {
  ScriptedFrames frames(1500, 900, 1);
  AppContext& app = *frames.app;
  DocumentData& doc = *app.document;
  Job job = doc.job;
  job.width = 300;
  job.height = 200;
  job.thickness = 18;
  setJob(doc, job);
  const double dx = stalePocket ? 150 : 0, dy = stalePocket ? 100 : 0;
  DocObject rect = addPathObject(doc, rectPath(kRectX + dx, kRectY + dy, kRectW, kRectH), "Panel");
  if (stalePocket) {
    rect->selected = true;
    openOperationForm(app, FormKind::pocket, "Pocket");
    if (!saveOperationUncalculated(app, OpKindCode::pocket) || doc.toolpaths.size() != 1) return false;
    clearSelection(doc);
    ToolpathData& tp = *doc.toolpaths[0];
    tp.params->erase("needsCalc");
    tp.needsCalc = false;
    rapidMove(tp, kRectX + dx + 10, kRectY + dy + 10, 5);
    plungeMove(tp, kRectX + dx + 10, kRectY + dy + 10, -3, 300);
    feedMove(tp, kRectX + dx + kRectW - 10, kRectY + dy + 10, -3, 1000);
    feedMove(tp, kRectX + dx + kRectW - 10, kRectY + dy + kRectH - 10, -3, 1000);
    rapidMove(tp, kRectX + dx + kRectW - 10, kRectY + dy + kRectH - 10, 5);
    tp.sourceHash = computeSourceHash(app, tp, 0);
    transformObject(*rect, translation(-dx, -dy));
  }
  return saveProject(app, path);
}

// The project file read back as the program reads it, with each toolpath's stale mark as the
// program's own check gives it for the document read.
struct SavedProject {
  std::string error;
  Document document;
};

SavedProject readBack(const std::string& path) {
  ProjectLoad load = readProjectFile(path);
  if (!load.error.empty()) return {load.error, nullptr};
  ScriptedFrames frames(1500, 900, 1);
  frames.app->document = load.document;
  markStaleToolpaths(*frames.app);
  return {"", load.document};
}

// Where the cutting moves of a toolpath reach: {min x, min y, max x, max y}, and their number.
struct CutExtent {
  double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
  int cuts = 0;
};

CutExtent cutExtent(const ToolpathData& tp) {
  CutExtent e;
  for (const Move& m : tp.moves) {
    if (!isCuttingMove(m)) continue;
    e.x0 = std::min(e.x0, m.x);
    e.y0 = std::min(e.y0, m.y);
    e.x1 = std::max(e.x1, m.x);
    e.y1 = std::max(e.y1, m.y);
    ++e.cuts;
  }
  return e;
}

class CommandsProgramTest : public DrivenProgramTest {
 protected:
  CommandsProgramTest() : DrivenProgramTest("commands") {}

  std::string project() const { return dir.str("rect.mirsel"); }

  // Starts the program on the project (with the start-up preferences unless the case wrote its own)
  // and waits until its work shows, past the start-up splash.
  void start(const std::string& projectPath) {
    ASSERT_FALSE(server.display.empty()) << "Xvfb did not start";
    if (!fs::exists(env.configFolder() + "/settings.json")) {
      ASSERT_TRUE(writeStartSettings(env));
    }
    env.extra["MIRSEL_WIDGETS"] = report();
    program = std::make_unique<RunningProgram>(kProgram, std::vector<std::string>{projectPath}, env,
                                               dir.str("err.txt"), dir.str());
    window = firstMirselWindow(server.display);
    ASSERT_FALSE(window.empty()) << program->errText();
    // The toolbar's own colour right of its buttons once the splash has gone (a look each fifth of a
    // second: the splash stays five seconds).
    ASSERT_TRUE(waitFor(
        [&] {
          if (!running()) return true;
          const std::vector<std::string> seen = windowPixels(server.display, window, {{1490, 40}}, dir.str("shot.xwd"));
          return seen == std::vector<std::string>{"248,249,251"};
        },
        120, std::chrono::milliseconds(200)));
    ASSERT_TRUE(running()) << program->errText();
    const auto [w, h] = windowSize(server.display, window);
    ASSERT_GT(w, 0);
    ASSERT_TRUE(menuTitles().count("Toolpaths")) << "the bar has no Toolpaths title";
    // The first frames of the work have written their report.
    ASSERT_TRUE(waitFor([&] { return find("Mode: ", "status", true).has_value(); }, 60))
        << listed() << program->errText();
  }
  // Closes the window as a window manager's close button does; the program ends cleanly.
  void closeProgram() {
    if (!program || window.empty()) return;
    ASSERT_EQ(sendDeleteWindow(server.display, window), 0);
    EXPECT_EQ(program->wait(60), 0) << program->errText();
  }

  // File > Export Vectors..., and the name typed over the chooser's file name, a key each delay ms.
  void typeExportName(const std::string& name, int delayMs) {
    pickMenu("File", "Export Vectors...");
    if (HasFatalFailure()) return;
    const std::optional<Widget> field = waitForWidget("filename");
    ASSERT_TRUE(field) << listed();
    clickAt(field->rect);
    ASSERT_EQ(xdotool({"key", "ctrl+a"}), 0);
    ASSERT_EQ(xdotool({"type", "--delay", std::to_string(delayMs), name}), 0);
  }
  // Saves with Ctrl+S and reads the project back, again and again until the saved project holds
  // what the test waits for: a calculation started by a click may still run at the first save.
  template <class Fn>
  SavedProject saveUntil(const std::string& path, Fn holds) {
    SavedProject saved;
    auto stamp = [&] {
      std::error_code ec;
      return fs::last_write_time(path, ec);
    };
    waitFor(
        [&] {
          if (!running()) return true;
          const auto before = stamp();
          keys("ctrl+s");
          if (!waitFor([&] { return stamp() != before; }, 30)) return false;
          pause(200);
          saved = readBack(path);
          return saved.error.empty() && holds(saved);
        },
        240, std::chrono::milliseconds(1000));
    return saved;
  }
};

TEST_F(CommandsProgramTest, PocketOpensItsFormAndCalculatesThePocketOfTheSelectedRectangle) {
  ASSERT_TRUE(writeRectangleProject(project(), false));
  start(project());
  if (HasFatalFailure()) return;
  keys("ctrl+a");
  pickMenu("Toolpaths", "Pocket...");
  if (HasFatalFailure()) return;
  // The form's title, drawn: text-coloured pixels in its place, not only the panel's background.
  const std::optional<Widget> title = waitForWidget("Pocket Toolpath");
  ASSERT_TRUE(title) << listed() << program->errText();
  pause(500);
  const std::vector<std::string> seen = pixelsIn(title->rect);
  ASSERT_FALSE(seen.empty());
  const auto text = std::count(seen.begin(), seen.end(), "31,35,40");
  const auto background = std::count(seen.begin(), seen.end(), "248,249,251");
  EXPECT_GT(text, 20) << "of " << seen.size();
  EXPECT_GT(background, 0);
  EXPECT_TRUE(find("  1 vector(s) selected")) << listed();
  screenshot("pocket-form");

  // The form is taller than the panel: its buttons come into view as the panel scrolls.
  const std::optional<Widget> calculate = scrolledIntoView("Calculate", title->rect);
  ASSERT_TRUE(calculate) << listed();
  clickAt(calculate->rect);
  const SavedProject saved = saveUntil(project(), [](const SavedProject& p) {
    return p.document->toolpaths.size() == 1 && !p.document->toolpaths[0]->moves.empty();
  });
  screenshot("pocket-calculated");
  ASSERT_EQ(saved.error, "") << program->errText();
  ASSERT_TRUE(saved.document);
  ASSERT_EQ(saved.document->toolpaths.size(), 1u) << program->errText();
  const ToolpathData& tp = *saved.document->toolpaths[0];
  EXPECT_EQ(tp.name, "Pocket 1");
  EXPECT_EQ(tp.opKind, "Pocket");
  ASSERT_EQ(saved.document->objects.size(), 1u);
  EXPECT_EQ(tp.sourceIds, std::vector<int32_t>{saved.document->objects[0]->id});
  EXPECT_FALSE(tp.stale);
  // The cuts clear the rectangle's inside, from near one wall to near the other.
  const CutExtent e = cutExtent(tp);
  EXPECT_GT(e.cuts, 4);
  EXPECT_GE(e.x0, kRectX);
  EXPECT_GE(e.y0, kRectY);
  EXPECT_LE(e.x1, kRectX + kRectW);
  EXPECT_LE(e.y1, kRectY + kRectH);
  EXPECT_GT(e.x1 - e.x0, kRectW / 2);
  EXPECT_GT(e.y1 - e.y0, kRectH / 2);
  closeProgram();
}

TEST_F(CommandsProgramTest, RecalculateAllBringsTheStalePocketUpToDate) {
  ASSERT_TRUE(writeRectangleProject(project(), true));
  {
    const SavedProject before = readBack(project());
    ASSERT_EQ(before.error, "");
    ASSERT_EQ(before.document->toolpaths.size(), 1u);
    ASSERT_TRUE(before.document->toolpaths[0]->stale);
    EXPECT_GE(cutExtent(*before.document->toolpaths[0]).x0, kRectX + 150);
  }
  start(project());
  if (HasFatalFailure()) return;
  pickMenu("Toolpaths", "Recalculate All");
  if (HasFatalFailure()) return;
  const SavedProject saved = saveUntil(project(), [](const SavedProject& p) {
    return p.document->toolpaths.size() == 1 && cutExtent(*p.document->toolpaths[0]).x1 <= kRectX + kRectW;
  });
  screenshot("recalculated");
  ASSERT_EQ(saved.error, "") << program->errText();
  ASSERT_TRUE(saved.document);
  ASSERT_EQ(saved.document->toolpaths.size(), 1u);
  const ToolpathData& tp = *saved.document->toolpaths[0];
  EXPECT_EQ(tp.name, "Pocket 1");
  EXPECT_FALSE(tp.stale);
  // The cuts now clear the rectangle where it stands.
  const CutExtent e = cutExtent(tp);
  EXPECT_GT(e.cuts, 4);
  EXPECT_GE(e.x0, kRectX);
  EXPECT_LE(e.x1, kRectX + kRectW);
  EXPECT_GE(e.y0, kRectY);
  EXPECT_LE(e.y1, kRectY + kRectH);
  closeProgram();
}

// The size of what svgelements or ezdxf draws of the file, in millimetres: "w h" (and the DXF's
// units first).
const char* const kExportSizes = R"(
import sys
path = sys.argv[1]
if path.endswith('.svg'):
    from svgelements import SVG, Shape
    boxes = [e.bbox() for e in SVG.parse(path, ppi=25.4).elements() if isinstance(e, Shape)]
    boxes = [b for b in boxes if b is not None]
    x0, y0 = min(b[0] for b in boxes), min(b[1] for b in boxes)
    x1, y1 = max(b[2] for b in boxes), max(b[3] for b in boxes)
    print('%.3f %.3f' % (x1 - x0, y1 - y0))
else:
    import ezdxf
    from ezdxf import bbox
    doc = ezdxf.readfile(path)
    print('units', doc.header.get('$INSUNITS', 0))
    b = bbox.extents(doc.modelspace())
    print('%.3f %.3f' % (b.size.x, b.size.y))
)";

TEST_F(CommandsProgramTest, ExportVectorsWritesTheFileNamedInTheChooser) {
  ASSERT_TRUE(writeRectangleProject(project(), false));
  start(project());
  if (HasFatalFailure()) return;
  // The chooser opens in the home folder, which holds nothing yet.
  const std::string home = env.root + "/home";
  struct Case {
    std::string name;
    std::string want;
  };
  for (const Case& c : {Case{"panel.svg", "100.000 60.000\n"}, Case{"panel.dxf", "units 4\n100.000 60.000\n"}}) {
    SCOPED_TRACE(c.name);
    typeExportName(c.name, 60);
    if (HasFatalFailure()) return;
    pause(300);
    screenshot("export-chooser");
    ASSERT_EQ(xdotool({"key", "Return"}), 0);
    const std::string file = home + "/" + c.name;
    ASSERT_TRUE(waitFor([&] { return fs::exists(file); }, 30)) << listed() << program->errText();
    EXPECT_TRUE(waitForWidget("Exported 1 vectors", "status", false, 30)) << listed();
    std::string out;
    ASSERT_EQ(runTool({"/usr/bin/python3", "-c", kExportSizes, file}, out), 0) << out;
    EXPECT_EQ(out, c.want) << testsupport::readFile(file);
  }
  closeProgram();
}

TEST_F(CommandsProgramTest, ConnectReachesTheDemoControllerAndDisconnectLeavesIt) {
  ASSERT_TRUE(writeRectangleProject(project(), false));
  // The machine chosen last is the demo machine, which a first start adds beside the user's own.
  ASSERT_TRUE(writeStartSettings(env));
  Json settings = Json::parse(testsupport::readFile(env.configFolder() + "/settings.json"));
  settings["lastMachine"] = "Demo CNC";
  ASSERT_TRUE(testsupport::writeFile(env.configFolder() + "/settings.json", settings.dump()));
  start(project());
  if (HasFatalFailure()) return;
  pickMenu("Machine", "Connect");
  if (HasFatalFailure()) return;
  EXPECT_TRUE(waitForWidget("Connecting to the built-in demo controller...", "status", false, 30))
      << listed();
  const std::optional<Widget> connected = waitForWidget("Connected: ", "status", true, 60);
  ASSERT_TRUE(connected) << listed() << program->errText();
  EXPECT_NE(connected->label.find("on Demo CNC (built-in simulator)"), std::string::npos) << connected->label;
  // Once the message has had its time, the status bar shows the controller's state.
  const std::optional<Widget> state = waitForWidget("Machine: ", "status", true, 120);
  ASSERT_TRUE(state) << listed() << program->errText();
  EXPECT_EQ(state->label.rfind("Machine: Idle", 0), 0u) << state->label;
  screenshot("connected");
  // The Machine menu now offers the other command.
  pickMenu("Machine", "Disconnect");
  if (HasFatalFailure()) return;
  EXPECT_TRUE(waitForWidget("Disconnected from the machine", "status", false, 60)) << listed();
  EXPECT_FALSE(find("Machine: ", "status", true));
  clickAt(menuTitles().at("Machine"));
  EXPECT_TRUE(waitForWidget("Connect", "menu", false, 30)) << listed();
  EXPECT_FALSE(find("Disconnect", "menu"));
  screenshot("disconnected");
  ASSERT_EQ(xdotool({"key", "Escape"}), 0);
  pause(300);
  closeProgram();
}

// Help > About Mirsel, then its Licence Agreement button: the agreement opens over the About box
// with a Close of its own, which closes it again and leaves the About box.
TEST_F(CommandsProgramTest, AboutsLicenceAgreementButtonOpensTheAgreement) {
  ASSERT_TRUE(writeRectangleProject(project(), false));
  start(project());
  if (HasFatalFailure()) return;
  const auto closes = [&] {
    int n = 0;
    // A dialog's widgets have no context (the drawing toolbar has a Close of its own).
    for (const Widget& w : widgets()) n += w.label == "Close" && w.context.empty();
    return n;
  };
  pickMenu("Help", "About Mirsel");
  if (HasFatalFailure()) return;
  const std::optional<Widget> licence = waitForWidget("Licence Agreement", "", false, 30);
  ASSERT_TRUE(licence) << listed() << program->errText();
  EXPECT_EQ(closes(), 1) << listed();
  clickAt(licence->rect);
  EXPECT_TRUE(waitFor([&] { return closes() == 2; }, 30)) << "the agreement did not open:\n" << listed();
  screenshot("about-agreement");
  // The agreement's Close is the one below the About box's, at the foot of the larger window.
  std::optional<Widget> lowest;
  for (const Widget& w : widgets())
    if (w.label == "Close" && w.context.empty() && (!lowest || w.rect.y > lowest->rect.y)) lowest = w;
  ASSERT_TRUE(lowest);
  EXPECT_GT(lowest->rect.y, licence->rect.y) << listed();
  clickAt(lowest->rect);
  EXPECT_TRUE(waitFor([&] { return closes() == 1; }, 30)) << listed();
  EXPECT_TRUE(find("Licence Agreement")) << "the About box went with the agreement";
  closeProgram();
}

// Keys given faster than a slowed program draws its frames: fifty quick Ctrl+D presses each make
// one copy, and a 200-character name typed 1 ms a key reaches the chooser whole and in order.
TEST_F(CommandsProgramTest, QuickPressesAndTypingBetweenSlowFramesAllArriveInOrder) {
  ASSERT_TRUE(writeRectangleProject(project(), false));
  env.extra["MIRSEL_FRAME_DELAY_MS"] = "150";
  start(project());
  if (HasFatalFailure()) return;
  keys("ctrl+a");
  std::vector<std::string> presses = {"key", "--delay", "1"};
  for (int i = 0; i < 50; ++i) presses.push_back("ctrl+d");
  ASSERT_EQ(xdotool(presses), 0);
  const SavedProject saved =
      saveUntil(project(), [](const SavedProject& p) { return p.document->objects.size() >= 51; });
  ASSERT_TRUE(saved.document) << saved.error;
  EXPECT_EQ(saved.document->objects.size(), 51u) << "each press one copy";

  // Letters of both cases, digits and marks, so that a Shift let go early or a key taken out of
  // order shows in the name.
  std::string name;
  const std::string pattern = "aZ3-qW_7xY.0mN";
  while (name.size() < 196) name += pattern[name.size() % pattern.size()];
  name += ".svg";
  typeExportName(name, 1);
  if (HasFatalFailure()) return;
  ASSERT_EQ(xdotool({"key", "--delay", "1", "Return"}), 0);
  const std::string home = env.root + "/home";
  const bool written = waitFor([&] { return fs::exists(home + "/" + name); }, 60);
  std::string found;
  for (const auto& entry : fs::directory_iterator(home)) found += entry.path().filename().string() + "\n";
  EXPECT_TRUE(written) << "the home folder holds:\n" << found << program->errText();
  closeProgram();
}

}  // namespace
}  // namespace mirsel::apptest::commandsprogram
