// The tool's side view as vector data: the texts each kind shows and where, what a laser leaves
// out, the flute curves, the reach line, the label columns pushed apart, and every flute curve
// inside its cutting part as shapely sees it, over the built-in tools.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/floattext.h"
#include "base/json.h"
#include "dialogs/tooldbdiagram.h"
#include "support/testsupport.h"
#include "tools/builtin.h"
#include "tools/cutter.h"
#include "tools/tool.h"

namespace mirsel {
namespace {

constexpr double kTddUnit = 1.2, kTddLine = 15;

// Widths from the byte count, so that checks do not depend on a font.
DiagramOptions tddOptions(double width = 320, double height = 360) {
  DiagramOptions o;
  o.unit = kTddUnit;
  o.labelLineHeight = kTddLine;
  o.textMeasure = [](const std::string& text) { return 6.0 * double(text.size()); };
  o.lengthText = [](double mm) { return formatFixedTrimmed(mm, 2) + " mm"; };
  o.maxWidth = width;
  o.maxHeight = height;
  return o;
}

const DiagramLabel* tddLabel(const ToolDiagram& d, const std::string& text) {
  for (const DiagramLabel& l : d.labels)
    if (l.text == text) return &l;
  return nullptr;
}

std::vector<std::string> tddTexts(const ToolDiagram& d) {
  std::vector<std::string> out;
  for (const DiagramLabel& l : d.labels) out.push_back(l.text);
  return out;
}

TEST(ToolDiagramTexts, VBitAngleWithTipBelowIt) {
  Tool t = newTool("V", ToolKind::vBit, 12);
  t->includedAngle = 90;
  t->tipDiameter = 0.2;
  const ToolDiagram d = toolProfileDiagram(*t, tddOptions());
  const DiagramLabel* angle = tddLabel(d, "90°");
  const DiagramLabel* tip = tddLabel(d, "tip 0.2 mm");
  ASSERT_TRUE(angle && tip) << testing::PrintToString(tddTexts(d));
  EXPECT_NEAR(tip->y - angle->y, kTddLine + 2 * kTddUnit, 1e-9);
  EXPECT_DOUBLE_EQ(angle->x + angle->w, tip->x + tip->w);  // both end at the left column's edge
}

TEST(ToolDiagramTexts, KindTexts) {
  struct Case {
    ToolKind kind;
    double angle, pitch;
    std::string text;
  };
  const std::vector<Case> cases = {
      {ToolKind::taperedBallNose, 5.4, 0, "2.7° taper"},
      {ToolKind::threadMill, 60, 0, "any pitch"},
      {ToolKind::threadMill, 60, 1.25, "pitch 1.25 mm"},
      {ToolKind::drill, 118, 0, "118°"},
      {ToolKind::engraving, 30.04, 0, "30°"},
  };
  for (const Case& c : cases) {
    Tool t = newTool("T", c.kind, 6);
    t->includedAngle = c.angle;
    t->threadPitch = c.pitch;
    t->tipDiameter = 1;
    const ToolDiagram d = toolProfileDiagram(*t, tddOptions());
    EXPECT_TRUE(tddLabel(d, c.text)) << c.text << ": " << testing::PrintToString(tddTexts(d));
  }
  EXPECT_EQ(angleText(2.7), "2.7°");
  EXPECT_EQ(angleText(89.96), "90°");
}

TEST(ToolDiagramTexts, LaserHasNoFlutesCutLengthOrShank) {
  Tool t = newTool("Laser", ToolKind::laser, 0.2);
  t->focalLength = 12;
  const ToolDiagram d = toolProfileDiagram(*t, tddOptions());
  ASSERT_FALSE(d.silhouette.empty());
  EXPECT_TRUE(d.fluteCurves.empty());
  // The beam's width and the top text only: no cut length, no shank, no height dimension.
  EXPECT_EQ(tddTexts(d), (std::vector<std::string>{"Ø 0.2 mm", "laser, focus 12 mm"}));
  int dimensions = 0;
  for (const DiagramLine& l : d.lines) dimensions += l.kind == DiagramLineKind::dimension;
  EXPECT_EQ(dimensions, 3);  // the width line and its two ticks
  t->focalLength = 0;
  EXPECT_TRUE(tddLabel(toolProfileDiagram(*t, tddOptions()), "laser"));
}

TEST(ToolDiagramShapes, FluteCurvesAtMostSix) {
  for (const auto& [flutes, curves] : std::vector<std::pair<int, size_t>>{{1, 1}, {3, 3}, {6, 6}, {7, 6}, {0, 0}}) {
    Tool t = newTool("E", ToolKind::endMill, 6);
    t->numFlutes = flutes;
    EXPECT_EQ(toolProfileDiagram(*t, tddOptions()).fluteCurves.size(), curves) << flutes << " flutes";
  }
}

TEST(ToolDiagramShapes, ReachLineOnlyWhereNoOtherMarkShowsIt) {
  // An End Mill's reach is its flute plus neck, where the neck dimension already ends.
  Tool mill = newTool("E", ToolKind::endMill, 6);
  mill->fluteLength = 10;
  mill->neckLength = 5;
  mill->shankDiameter = 6;
  mill->overallLength = 40;
  const ToolDiagram d = toolProfileDiagram(*mill, tddOptions());
  for (const DiagramLine& l : d.lines) EXPECT_NE(l.kind, DiagramLineKind::reach);
  EXPECT_TRUE(tddLabel(d, "neck 5 mm"));
  EXPECT_TRUE(tddLabel(d, "40 mm"));
  // A form tool whose profile is shorter than its flute length reaches past what the cutting part
  // and the neck show: the reach is marked.
  Tool form = newTool("F", ToolKind::formTool, 6);
  setFormProfile(*form, {{0, 0}, {3, 0}, {3, 5}});
  form->fluteLength = 20;
  form->shankDiameter = 6;
  form->overallLength = 50;
  const ToolDiagram r = toolProfileDiagram(*form, tddOptions());
  int reachLines = 0;
  for (const DiagramLine& l : r.lines) reachLines += l.kind == DiagramLineKind::reach;
  EXPECT_EQ(reachLines, 1);
  const DiagramLabel* reach = tddLabel(r, "reach 20 mm");
  ASSERT_TRUE(reach) << testing::PrintToString(tddTexts(r));
  EXPECT_EQ(reach->kind, DiagramLineKind::reach);
  DiagramOptions noReach = tddOptions();
  noReach.showReach = false;
  EXPECT_FALSE(tddLabel(toolProfileDiagram(*form, noReach), "reach 20 mm"));
}

TEST(ToolDiagramShapes, FitsTheBoxAndCentresUnderAWideText) {
  Tool t = newTool("E", ToolKind::endMill, 6);
  t->overallLength = 50;
  const ToolDiagram d = toolProfileDiagram(*t, tddOptions(300, 400));
  EXPECT_LE(d.height, 400 + 1e-9);
  EXPECT_LE(d.width, 300 + 1e-9);
  // A diameter text far wider than the tool widens the diagram; the tool stands in its middle.
  DiagramOptions wide = tddOptions(300, 400);
  wide.lengthText = [](double mm) { return formatFixedTrimmed(mm, 2) + std::string(60, ' ') + "mm"; };
  const ToolDiagram w = toolProfileDiagram(*t, wide);
  double lo = 1e9, hi = -1e9;
  for (Vec2 p : w.silhouette) lo = std::min(lo, p.x), hi = std::max(hi, p.x);
  EXPECT_NEAR((lo + hi) / 2, w.width / 2, 1e-6);
}

TEST(ToolDiagramLabels, SpreadColumn) {
  struct Case {
    std::vector<double> ys;
    double limit, minimum;
    std::vector<double> want;
  };
  const std::vector<Case> cases = {
      {{10, 40, 70}, 200, 0, {10, 40, 70}},  // apart already
      {{10, 12, 15}, 200, 0, {10, 22, 34}},  // pushed down by height and gap
      {{90, 92, 95}, 100, 0, {66, 78, 90}},  // past the bottom: pushed up from it
      {{90, 92, 95}, 100, 70, {70, 78, 90}},  // but never above the minimum
      {{95, 90}, 100, 0, {90, 78}},           // ordered by y, kept in place in the vector
  };
  for (const Case& c : cases) {
    std::vector<DiagramLabel> col;
    for (double y : c.ys) col.push_back({"x", 0, y, 10, 10, DiagramLineKind::dimension});
    spreadLabelColumn(col, 2, c.limit, c.minimum);
    for (size_t i = 0; i < col.size(); ++i) EXPECT_NEAR(col[i].y, c.want[i], 1e-9) << i;
  }
}

TEST(ToolDiagramShapes, OutlineOfOnePointIsEmpty) {
  Tool t = newTool("E", ToolKind::endMill, 6);
  for (const std::vector<Vec2>& outline : {std::vector<Vec2>{}, std::vector<Vec2>{{3, 0}}}) {
    const ToolDiagram d = toolDiagramOfOutline(*t, outline, tddOptions());
    EXPECT_EQ(d.width, 0);
    EXPECT_EQ(d.height, 0);
    EXPECT_TRUE(d.silhouette.empty() && d.lines.empty() && d.labels.empty() && d.fluteCurves.empty());
  }
  EXPECT_GT(toolDiagramOfOutline(*t, {{0, 0}, {3, 0}, {3, 9}, {0, 9}}, tddOptions()).width, 0);
}

Json tddPoints(const std::vector<Vec2>& points) {
  Json out = Json::array();
  for (Vec2 p : points) out.push_back(Json::array({p.x, p.y}));
  return out;
}

TEST(ToolDiagramShapes, FluteCurvesInsideTheCuttingPartByShapely) {
  std::vector<Tool> tools = defaultToolLibrary();
  for (const std::vector<Tool>& more : {formToolLibrary(), threadMillLibrary()})
    tools.insert(tools.end(), more.begin(), more.end());
  Json all = Json::array();
  size_t curves = 0;
  for (const Tool& t : tools) {
    const ToolDiagram d = toolProfileDiagram(*t, tddOptions());
    Json one = Json::object();
    one["name"] = t->name;
    one["cut"] = tddPoints(d.cuttingPart);
    Json flutes = Json::array();
    for (const std::vector<Vec2>& c : d.fluteCurves) flutes.push_back(tddPoints(c));
    curves += d.fluteCurves.size();
    one["flutes"] = flutes;
    all.push_back(one);
  }
  ASSERT_GT(curves, tools.size());
  testsupport::ScratchDir dir("tooldiagram");
  const std::string path = dir.str("diagrams.json");
  ASSERT_TRUE(testsupport::writeFile(path, all.dump()));
  // A crossing point stands at the middle of the last halved interval, so a hair off the edge.
  std::string out;
  ASSERT_EQ(testsupport::runTool({"/usr/bin/python3", "-c",
                                  "import json, sys\n"
                                  "from shapely.geometry import Point, Polygon\n"
                                  "bad = []\n"
                                  "for d in json.load(open(sys.argv[1])):\n"
                                  "    cut = Polygon(d['cut']).buffer(0.05)\n"
                                  "    for c in d['flutes']:\n"
                                  "        bad += [d['name'] for p in c if not cut.contains(Point(p))]\n"
                                  "print(len(bad), sorted(set(bad)))\n",
                                  path},
                                 out),
            0)
      << out;
  EXPECT_EQ(out, "0 []\n");
}

}  // namespace
}  // namespace mirsel
