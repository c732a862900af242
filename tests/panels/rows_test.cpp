// The shared rows of the toolpath forms: depth and projection rows, the tool choice with its
// search, the cutting data block, and every number row's answer to good, bad and out-of-range text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "panels/depthrows.h"
#include "panels/operationform.h"
#include "panels/toolchoice.h"
#include "panels/toolrates.h"
#include "panels_fixture.h"
#include "base/jsontree.h"
#include "state/libraries.h"
#include "tools/toolquery.h"
#include "state/units.h"
#include "state/viewhelpers.h"
#include "tools/tool.h"
#include "ui/widgets.h"

namespace mirsel {
namespace {

Tool makeTool(int32_t id, const std::string& name, ToolKind kind, double diameter, int32_t number,
              const std::string& folder) {
  Tool t = newTool(name, kind, diameter);
  t->id = id;
  t->toolNumber = number;
  t->folder = folder;
  t->passDepth = diameter / 2;
  t->stepover = diameter * 0.4;
  t->spindleSpeed = 18000;
  t->feedRate = 1000 + diameter;
  t->plungeRate = 300;
  return t;
}

class Rows : public PanelsTest {
 protected:
  Rows() {
    app.tools = {
        makeTool(11, "End Mill 6", ToolKind::endMill, 6, 3, "Metric/End Mills"),
        makeTool(12, "End Mill 16", ToolKind::endMill, 16, 12, "Metric/End Mills"),
        makeTool(13, "Quarter Down-cut", ToolKind::endMill, 6.35, 120, "Imperial"),
        makeTool(14, "Ball 3", ToolKind::ballNose, 3, 0, ""),
        makeTool(15, "Diode 5W", ToolKind::laser, 0.1, 0, ""),
    };
    setOperationFormDefaults(app);
    app.toolIndex = 0;
    refreshToolCutData(app);
  }
  std::vector<std::string> texts(const std::vector<SearchRow>& rows) {
    std::vector<std::string> out;
    for (const SearchRow& r : rows) out.push_back((r.kind == 0 ? "# " : "") + r.text + (r.current ? " *" : ""));
    return out;
  }
  void mainToolRows() {
    draw = [this] { toolPickerRow(app, "Tool", app.toolIndex, kMainTool, false); };
  }
};

TEST_F(Rows, DepthRowsClampAndFollowTheUsersUnits) {
  double start = 0, cut = 6;
  draw = [&] { depthRows(app, start, cut); };
  struct Case {
    const char* what;
    bool inches;
    std::string label, text;
    double startMm, cutMm;
  };
  const std::vector<Case> cases = {
      {"past the range", false, "Cut depth", "12000", 0, 10000},
      {"below the range", false, "Start depth", "-1", 0, 10000},
      {"in range", false, "Start depth", "2.5", 2.5, 10000},
      {"an inch user", true, "Cut depth", "2", 2.5, 50.8},
      {"an inch user with a metric unit typed", true, "Start depth", "3mm", 3, 50.8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    setUnits(app, c.inches ? 1 : 0);
    typeInto(c.label, c.text);
    EXPECT_NEAR(start, c.startMm, 1e-9);
    EXPECT_NEAR(cut, c.cutMm, 1e-9);
  }
  // Inches show with 4 decimals while the field stays in millimetres.
  setUnits(app, 1);
  cut = 10;
  EXPECT_EQ(shownText("Cut depth"), "0.3937");
  EXPECT_EQ(cut, 10);
}

TEST_F(Rows, ProjectionExplanationFollowsItsTickAndRestStays) {
  // The explanation is a paragraph of several lines between the tick box and what follows.
  double bottom = 0;
  auto rowsWith = [&](bool withRest) {
    draw = [&, withRest] {
      projectionRows(app, withRest);
      bottom = layoutCursorY(*ui);
    };
  };
  const double line = itemHeight(*ui);
  struct Case {
    bool withRest, project;
  };
  for (const Case c : {Case{true, true}, Case{true, false}, Case{false, true}, Case{false, false}}) {
    op().project = c.project;
    op().rest = false;
    rowsWith(c.withRest);
    frame();
    const double tick = rectOf("Project onto the machined surface").y;
    const double rows = c.withRest ? 2 : 1;
    EXPECT_EQ(bottom - tick > (rows + 2) * line, c.project) << bottom - tick;
    EXPECT_EQ(shown.count("Rest machining") > 0, c.withRest);
  }
  auto explained = [&] { return bottom - rectOf("Project onto the machined surface").y > 4 * line; };
  // Unticking hides the explanation at once; "Rest machining" keeps its value.
  op().project = true;
  op().rest = true;
  rowsWith(true);
  frame();
  click("Project onto the machined surface");
  EXPECT_FALSE(op().project);
  frame();
  EXPECT_FALSE(explained());
  EXPECT_TRUE(shown.count("Rest machining"));
  EXPECT_TRUE(op().rest);
}

TEST_F(Rows, ToolSearchFindsByWordsFractionsAndNumbers) {
  const std::vector<std::string> folders = toolFolderList(app);
  struct Case {
    const char* what;
    std::string search;
    bool none;
    int32_t chosen;
    std::vector<std::string> want;
  };
  const std::vector<Case> cases = {
      {"blank, None offered and chosen", "  ", true, -1,
       {"None *", "# Imperial", "Quarter Down-cut", "# Metric", "# Metric / End Mills", "End Mill 6", "End Mill 16",
        "# No folder", "Ball 3", "Diode 5W"}},
      {"blank, a tool chosen", "", true, 1,
       {"None", "# Imperial", "Quarter Down-cut", "# Metric", "# Metric / End Mills", "End Mill 6", "End Mill 16 *",
        "# No folder", "Ball 3", "Diode 5W"}},
      {"the words 6 and mm, also in 16 mm and 6.35 mm", "6 mm", true, -1,
       {"# Imperial", "Quarter Down-cut", "# Metric", "# Metric / End Mills", "End Mill 6", "End Mill 16"}},
      {"a folder with no match is left out", "16", true, -1, {"# Metric", "# Metric / End Mills", "End Mill 16"}},
      {"a quarter inch", "1/4", false, 0, {"# Imperial", "Quarter Down-cut"}},
      {"tool number 12 and 120", "t12", false, 0,
       {"# Imperial", "Quarter Down-cut", "# Metric", "# Metric / End Mills", "End Mill 16"}},
      {"a tool without a folder", "ball", true, 3, {"Ball 3 *"}},
      {"nothing matches", "zzz", true, -1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(texts(toolSearchItems(app.tools, folders, c.search, c.none, "None", c.chosen)), c.want);
  }
  // A library whose tools all lack folders shows no headers at all.
  std::vector<Tool> loose = {makeTool(1, "A", ToolKind::endMill, 6, 0, ""), makeTool(2, "B", ToolKind::endMill, 3, 0, "")};
  EXPECT_EQ(texts(toolSearchItems(loose, {}, "", false, "None", 0)), (std::vector<std::string>{"A *", "B"}));
}

// The open drop-down keeps its rows between frames, yet shows each change of the library, made in
// place through a tool or to the list, in the next frame, and a changed query at once.
TEST_F(Rows, TheOpenDropDownFollowsTheLibrary) {
  mainToolRows();
  frame();
  click("Tool");
  frame();
  EXPECT_TRUE(shown.count("End Mill 16"));
  struct Case {
    const char* what;
    std::function<void()> change;
    std::string gone, come;
  };
  const std::vector<Case> cases = {
      {"a tool renamed in place", [&] { app.tools[1]->name = "Slot 16"; }, "End Mill 16", "Slot 16"},
      {"a tool added", [&] { app.tools.push_back(makeTool(16, "Vee 90", ToolKind::vBit, 12, 0, "Metric")); }, "",
       "Vee 90"},
      {"a tool removed", [&] { app.tools.erase(app.tools.begin() + 3); }, "Ball 3", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.change();
    frame();
    if (!c.gone.empty()) {
      EXPECT_FALSE(shown.count(c.gone));
    }
    if (!c.come.empty()) {
      EXPECT_TRUE(shown.count(c.come));
    }
  }
  // A query narrows the kept rows (from the frame after the typing, as the field takes the keys after
  // the rows are asked for); a tool renamed, or moved into a folder, to match joins them.
  frame(typedText("slot"));
  frame();
  EXPECT_TRUE(shown.count("Slot 16"));
  EXPECT_FALSE(shown.count("End Mill 6"));
  EXPECT_FALSE(shown.count("Quarter Down-cut"));
  app.tools[0]->name = "Slot 6";
  app.tools[2]->folder = "Slotting";
  frame();
  EXPECT_TRUE(shown.count("Slot 6"));
  EXPECT_TRUE(shown.count("Quarter Down-cut"));
}

TEST_F(Rows, ChoosingANewMainToolRefreshesTheCuttingData) {
  mainToolRows();
  frame();
  app.cutData.feedRate = 4321;
  app.cutDataEdited = true;
  frame();
  storeFormTool(app);
  // The drop-down, searched for tool 12 and taken with Enter.
  click("Tool");
  frame(typedText("t12"));
  frame({uitest::keyEvent(Key::enter)});
  frame();
  EXPECT_EQ(app.toolIndex, 2);  // the first match in folder order: Imperial before Metric
  EXPECT_FALSE(app.cutDataEdited);
  const ToolRates want = ratesForMaterial(*app.tools[2], jobMaterial(app));
  EXPECT_EQ(app.cutData.feedRate, want.feedRate);
  EXPECT_EQ(app.cutData.passDepth, want.passDepth);
  // The stored operation copies the choice.
  EXPECT_EQ(op().toolIdx, 2);
  EXPECT_FALSE(op().ratesCustom);
  EXPECT_EQ(op().rates.feedRate, want.feedRate);
}

TEST_F(Rows, TheChosenToolSurvivesChangesOfTheLibrary) {
  mainToolRows();
  app.toolIndex = 2;
  refreshToolCutData(app);
  frame();
  struct Case {
    const char* what;
    std::function<void()> change;
    int32_t wantIndex;
    int32_t wantId;
  };
  const std::vector<Case> cases = {
      {"a tool before it deleted", [&] { app.tools.erase(app.tools.begin()); }, 1, 13},
      {"the library reversed", [&] { std::reverse(app.tools.begin(), app.tools.end()); }, 2, 13},
      {"the chosen tool given a new id is found by its name",
       [&] {
         app.tools[2]->id = 99;
         app.tools.insert(app.tools.begin(), makeTool(50, "New", ToolKind::endMill, 8, 0, ""));
       },
       3, 99},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.change();
    frame();
    EXPECT_EQ(app.toolIndex, c.wantIndex);
    ASSERT_LT(size_t(app.toolIndex), app.tools.size());
    EXPECT_EQ(app.tools[size_t(app.toolIndex)]->id, c.wantId);
    EXPECT_EQ(op().toolIdx, c.wantIndex);
  }
  // The chosen tool deleted: the index falls back as toolAt reads it, with that tool's data.
  app.tools.erase(app.tools.begin() + app.toolIndex);
  app.cutDataEdited = true;
  frame();
  const Tool now = toolAt(app, app.toolIndex);
  EXPECT_EQ(app.cutData.feedRate, ratesForMaterial(*now, jobMaterial(app)).feedRate);
  EXPECT_FALSE(app.cutDataEdited);
  // A choice made elsewhere (the tool database) is a new choice, not a move.
  app.toolIndex = 0;
  refreshToolCutData(app);
  frame();
  EXPECT_EQ(app.toolIndex, 0);
  EXPECT_EQ(op().toolIdx, 0);
  // A command that reloads the operation (a form opened, a toolpath edited) is taken by the rows.
  op().toolIdx = 1;
  op().rates.feedRate = 777;
  op().ratesCustom = true;
  frame();
  EXPECT_EQ(app.toolIndex, 1);
  EXPECT_EQ(app.cutData.feedRate, 777);
  EXPECT_TRUE(app.cutDataEdited);
}

TEST_F(Rows, SecondToolRowSummarisesItsCuttingData) {
  int32_t clearance = 0;
  draw = [&] { toolPickerRow(app, "Clear", clearance, kSecondTool, true); };
  frame();
  for (const auto& [label, r] : shown) EXPECT_EQ(label.find(" \xC2\xB7 pass "), std::string::npos) << label;
  clearance = 1;  // the library's first tool
  frame();
  const std::string want = "  " + toolDisplayName(*app.tools[0]) + " \xC2\xB7 pass " + formatUserLength(app, 3, 2) +
                          " \xC2\xB7 step " + formatUserLength(app, 2.4, 2) + " \xC2\xB7 " + formatSpeed(app, 1006);
  EXPECT_TRUE(shown.count(want)) << want;
}

TEST_F(Rows, StepoverAsLengthAndAsShareOfTheDiameter) {
  mainToolRows();
  app.cutData.stepover = 3;
  storeFormTool(app);
  frame();
  EXPECT_EQ(shownText("tpstepoverpct"), "50");
  typeInto("tpstepoverpct", "25");
  EXPECT_DOUBLE_EQ(app.cutData.stepover, 1.5);
  EXPECT_TRUE(app.cutDataEdited);
  EXPECT_DOUBLE_EQ(op().rates.stepover, 1.5);
  EXPECT_TRUE(op().ratesCustom);
  // Inch job units: the stepover in inches with 4 decimals, the pass depth in the user's units.
  app.document->job.units = Units::inches;
  app.settings.inches = false;
  EXPECT_EQ(shownText("tpstepover"), "0.0591");
  app.cutData.passDepth = 3;
  EXPECT_EQ(shownText("Pass depth"), "3");
  // "Reset to defaults" brings back the tool's values and its note.
  frame();
  click("Reset to defaults");
  EXPECT_FALSE(app.cutDataEdited);
  EXPECT_DOUBLE_EQ(app.cutData.stepover, ratesForMaterial(*app.tools[0], jobMaterial(app)).stepover);
  frame();
  EXPECT_FALSE(shown.count("Reset to defaults"));
  EXPECT_FALSE(shown.count("Changed for this toolpath only"));
}

TEST_F(Rows, FoldedBlockShowsTheSummaryWithItsCustomMark) {
  mainToolRows();
  struct Case {
    const char* what;
    int32_t tool;
    bool edited;
    std::string summary;
    std::string header;
  };
  const std::vector<Case> cases = {
      {"a cutter", 0, false, "  pass 3 mm \xC2\xB7 step 2.4 mm \xC2\xB7 1006 mm/min \xC2\xB7 S18000", "Tool Settings"},
      {"a cutter, edited", 0, true, "  pass 3 mm \xC2\xB7 step 2.4 mm \xC2\xB7 1006 mm/min \xC2\xB7 S18000 (custom)",
       "Tool Settings"},
      {"a laser", 4, false, "  interval 0.04 mm \xC2\xB7 0% \xC2\xB7 1000 mm/min", "Laser Settings"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    app.toolIndex = c.tool;
    refreshToolCutData(app);
    app.cutDataEdited = c.edited;
    storeFormTool(app);
    sectionOpenFlag(app, "toolrates", true) = false;
    frame();
    EXPECT_TRUE(shown.count(c.header));
    bool summary = false;
    for (const auto& [label, r] : shown) summary |= label == c.summary;
    EXPECT_TRUE(summary) << toolRatesSummary(app, *app.tools[size_t(c.tool)]);
    EXPECT_FALSE(shown.count("Pass depth") || shown.count("Power"));
    // Unfolded: the fields, and the flag holds for every form.
    sectionOpenFlag(app, "toolrates", true) = true;
    frame();
    EXPECT_TRUE(shown.count(c.tool == 4 ? "Power" : "Pass depth"));
  }
}

// Every number row of these forms refuses text that is no number, keeping its value, and clamps
// values past its range.
TEST_F(Rows, EveryNumberRowRefusesBadTextAndClampsToItsRange) {
  double start = 4, cut = 6;
  bool laser = false;
  draw = [&] {
    depthRows(app, start, cut);
    toolPickerRow(app, "Tool", app.toolIndex, kMainTool, false);
    (void)laser;
  };
  struct Row {
    std::string label;
    int32_t tool;
    std::function<double()> value;
    double low, high;  // what a value far below and far above the range leaves
  };
  const std::vector<Row> rows = {
      {"Start depth", 0, [&] { return start; }, 0, 10000},
      {"Cut depth", 0, [&] { return cut; }, 0, 10000},
      {"Pass depth", 0, [&] { return app.cutData.passDepth; }, 0.001, 1000},
      {"tpstepover", 0, [&] { return app.cutData.stepover; }, 0.001, 1000},
      {"tpstepoverpct", 0, [&] { return app.cutData.stepover; }, 0.06, 12},
      {"Spindle speed", 0, [&] { return app.cutData.spindleSpeed; }, 0, 100000},
      {"Feed rate", 0, [&] { return app.cutData.feedRate; }, 0, 1000000},
      {"Plunge rate", 0, [&] { return app.cutData.plungeRate; }, 0, 1000000},
      {"Line interval", 4, [&] { return app.cutData.stepover; }, 0.001, 100},
      {"Power", 4, [&] { return app.cutData.power; }, 0, 100},
      {"Speed", 4, [&] { return app.cutData.feedRate; }, 0, 1000000},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    app.toolIndex = row.tool;
    refreshToolCutData(app);
    storeFormTool(app);
    app.cutData.power = 40;
    frame();
    expectNumberRowRefusesAndClamps(row.label, row.value, row.low, row.high);
  }
}

// A feed kept in the tool's inches per minute, shown in the user's speed units and stored back in
// inches per minute; the expected figures come from Python's own arithmetic.
TEST_F(Rows, InchFeedShownInTheUsersUnitsAndStoredBack) {
  app.tools[0]->feedUnits = FeedUnits::inchPerMin;
  app.tools[0]->feedRate = 40;
  app.toolIndex = 0;
  refreshToolCutData(app);
  storeFormTool(app);
  mainToolRows();
  struct Case {
    FeedUnits user;
    std::string typed;
  };
  const std::vector<Case> cases = {{FeedUnits::mmPerMin, "2032"}, {FeedUnits::inchPerMin, "50"}, {FeedUnits::mmPerSec, "10"}, {FeedUnits::inchPerSec, "1.5"}};
  std::ostringstream program;
  program << "import json\nf={0:1.0,1:60.0,2:25.4,3:1524.0}\nout=[]\n";
  std::vector<std::string> shownTexts, storedTexts;
  for (const Case& c : cases) {
    app.settings.speedUnits = c.user;
    app.cutData.feedRate = 40;
    storeFormTool(app);
    shownTexts.push_back(shownText("Feed rate"));
    typeInto("Feed rate", c.typed);
    storedTexts.push_back(std::to_string(app.cutData.feedRate));
    program << "out.append([round(40*25.4/f[" << int(c.user) << "],2), " << c.typed << "*f[" << int(c.user)
            << "]/25.4])\n";
  }
  program << "print(json.dumps(out))\n";
  std::string out;
  ASSERT_EQ(testsupport::runTool({"/usr/bin/python3", "-c", program.str()}, out), 0) << out;
  const Json want = parseJson(out);
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(feedUnitsName(cases[i].user));
    EXPECT_NEAR(std::stod(shownTexts[i]), want[i][0].get<double>(), 0.01);
    EXPECT_NEAR(std::stod(storedTexts[i]), want[i][1].get<double>(), 1e-4);
  }
}

}  // namespace
}  // namespace mirsel
