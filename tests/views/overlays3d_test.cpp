// What the 3D view draws over its picture, read back from the canvas's draw list: the angle guide
// and its highlighted direction, Node Edit's marks, the drawing tools' rubber line and snap
// marker, the model-fit banner's texts and its hold on a press, the axis triad, the simulation's
// progress, the sculpt brush and the Smart Cut preview.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "actions/simstart.h"
#include "document/objects.h"
#include "geometry/path.h"
#include "platform/input.h"
#include "relief/queries.h"
#include "relief/relief.h"
#include "scene3d_fixture.h"
#include "simulation/stocksim.h"
#include "state/units.h"
#include "views/designoverlays3d.h"
#include "views/overlays3d.h"
#include "views/picking3d.h"
#include "views/simdriver.h"
#include "views/viewsstate.h"

namespace mirsel {
namespace overlays3d_test {
namespace {

using drawlist::Kind;
using drawlist::Rgba;
using drawlist::Shape;
using drawlist::rgbaOf;
constexpr double kPiHere = 3.14159265358979323846;

class Overlays3D : public viewtest::Scene3DFixture {
 protected:
  std::vector<Shape> only(Kind kind, Rgba colour) const {
    std::vector<Shape> out;
    for (const Shape& s : shapes())
      if (s.kind == kind && s.colour == colour) out.push_back(s);
    return out;
  }
  Vec2 pixelOf(Vec3 p) const { return projectToScreen(app.renderer3d->camera, p); }
};

TEST(GuideDirection, RunsAlongEitherWayRound) {
  struct Case {
    double a, t;
    bool along;
  };
  const Case cases[] = {
      {0, kPiHere + 0.0005, true},  {0, kPiHere - 0.0005, true},  {0, 0.0009, true},
      {0, 0.0011, false},           {kPiHere / 4, 5 * kPiHere / 4, true}, {kPiHere / 2, -kPiHere / 2, true},
      {kPiHere / 2, 0, false},      {3 * kPiHere / 4, -kPiHere / 4, true}, {kPiHere / 4, -kPiHere / 4, false},
  };
  for (const Case& c : cases) EXPECT_EQ(guideRunsAlong(c.a, c.t), c.along) << c.a << " " << c.t;
}

TEST_F(Overlays3D, AngleGuideHighlightsTheConstrainedLine) {
  pose(topView({50, 25, 0}, 150));
  const Rect rect{0, 0, 800, 600};
  drawAngleGuide3D(app, rect);
  EXPECT_TRUE(shapes().empty()) << "no guide shown";
  viewsOf(app).angleGuide = {true, {50, 25}, 0, kPiHere + 0.0005};
  drawAngleGuide3D(app, rect);
  const std::vector<Shape> strong = only(drawlist::kLine, rgbaOf(0xFF2D95, 0.95));
  const std::vector<Shape> weak = only(drawlist::kLine, rgbaOf(0xFF2D95, 0.3));
  ASSERT_FALSE(strong.empty());
  ASSERT_FALSE(weak.empty());
  // Seen from the top, the line of angle 0 runs along the screen's rows.
  for (const Shape& s : strong) EXPECT_NEAR(s.a.y, s.b.y, 1e-3);
  EXPECT_TRUE(std::any_of(weak.begin(), weak.end(), [](const Shape& s) { return std::fabs(s.a.y - s.b.y) > 1; }));
}

TEST_F(Overlays3D, NodeEditMarksPathsOnly) {
  pose(topView({50, 25, 0}, 150));
  app.edit.toolMode = ToolMode::nodeEdit;
  const DocObject p = addPath(pathFromPoints({{10, 10}, {40, 10}, {40, 30}}, false));
  p->selected = true;
  drawSelectionOverlay3D(app, {0, 0, 800, 600});
  const std::vector<Shape> squares = only(drawlist::kRectFill, rgbaOf(0xFFFFFF));
  ASSERT_EQ(squares.size(), 3u);
  const Vec2 first = pixelOf({10, 10, 0});
  EXPECT_NEAR(squares[0].box.x + 3.5, first.x, 1e-3);
  EXPECT_NEAR(squares[0].box.w, 7, 1e-3);
  // The direction marks come after the nodes.
  const std::vector<Shape> all = shapes();
  EXPECT_GT(all.size(), 6u);
  // A selected group gets nothing.
  restart();
  p->selected = false;
  auto group = std::make_shared<DocObjectData>();
  group->kind = ObjKind::group;
  group->id = newId(doc());
  group->selected = true;
  doc().objects.push_back(group);
  drawSelectionOverlay3D(app, {0, 0, 800, 600});
  EXPECT_TRUE(shapes().empty());
}

TEST_F(Overlays3D, SelectionBoxGivesWayToTheComponentBox) {
  pose(topView({50, 25, 0}, 150));
  addPath(pathFromPoints({{10, 10}, {40, 30}}, false))->selected = true;
  drawSelectionOverlay3D(app, {0, 0, 800, 600});
  EXPECT_EQ(only(drawlist::kLine, rgbaOf(app.ui->theme.accent)).size(), 0u);
  EXPECT_EQ(only(drawlist::kRectFill, rgbaOf(0xFFFFFF)).size(), 8u);
  restart();
  // A selected component: its box takes in the vectors in the 3D view.
  viewtest::selectComponentOver(app, {10, 10, 20, 20});
  app.settings.showVectors3D = true;
  drawSelectionOverlay3D(app, {0, 0, 800, 600});
  EXPECT_TRUE(shapes().empty());
}

TEST_F(Overlays3D, SnapMarkerAndRubberLine) {
  pose(topView({50, 25, 0}, 150));
  addPath(pathFromPoints({{20, 20}, {70, 20}}, false));
  const Vec2 node = pixelOf({20, 20, 0});
  const Rgba green = rgbaOf(0x2FA84B);
  struct Case {
    const char* name;
    ToolMode tool;
    bool snapObjects, snapGrid;
    bool marker;
  };
  const Case cases[] = {
      {"Measure over a node", ToolMode::measure, true, false, true},
      {"both snap options off", ToolMode::measure, false, false, false},
      {"the grid alone still snaps", ToolMode::measure, false, true, true},
      {"Rectangle without Shift: no marker", ToolMode::rectangle, true, false, false},
      {"Freehand", ToolMode::freehand, true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    restart();
    app.edit.toolMode = c.tool;
    app.settings.snapObjects = c.snapObjects;
    app.settings.snapGrid = c.snapGrid;
    drawToolOverlay3D(app, {0, 0, 800, 600}, true, node.x + 2, node.y + 1);
    const std::vector<Shape> rings = only(drawlist::kRing, green);
    ASSERT_EQ(rings.size(), c.marker ? 1u : 0u);
    if (c.marker) {
      EXPECT_NEAR(rings[0].a.x, node.x, 1e-3);
      EXPECT_NEAR(rings[0].radius, 5, 1e-6);
    }
  }
  // Measure with one point follows the pointer; with two it stops.
  app.settings.snapObjects = false;
  app.edit.toolMode = ToolMode::measure;
  const Rgba rubber = rgbaOf(withAlpha(app.ui->theme.accent, 0.5));
  viewsOf(app).drawPoints = {{60, 40}};
  restart();
  drawToolOverlay3D(app, {0, 0, 800, 600}, true, 300, 300);
  EXPECT_EQ(only(drawlist::kLine, rubber).size(), 1u);
  viewsOf(app).drawPoints = {{60, 40}, {80, 40}};
  restart();
  drawToolOverlay3D(app, {0, 0, 800, 600}, true, 300, 300);
  EXPECT_EQ(only(drawlist::kLine, rubber).size(), 0u);
  EXPECT_EQ(only(drawlist::kDisc, rgbaOf(app.ui->theme.accent)).size(), 2u);
}

class Banner3D : public Overlays3D {
 protected:
  void SetUp() override {
    Overlays3D::SetUp();
    app.ui->font = loadGlyphAtlas("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    ASSERT_TRUE(app.ui->font);
    relief = newRelief(100, 50, 0, 0, 50);
    ComponentPtr c = newComponent(*relief, "part", "test");
    c->field = newHeightGrid(4, 4, 0, 0, relief->cell, 1);
    addComponent(*relief, c, false);
    actionsOf(app).activeRelief = relief;
    scene3DSources(app).modelFitWarning = [this](AppContext&) { return warning; };
    scene3DSources(app).modelOverflow = [this](AppContext&) { return overflow; };
    scene3DSources(app).beginFitModel = [this](AppContext&) { ++fitsStarted; };
  }
  ReliefPtr relief;
  std::string warning = "The model does not fit the material";
  std::pair<double, double> overflow{0, 0};
  int fitsStarted = 0;
};

TEST_F(Banner3D, TextsNameTheSidesTheModelPasses) {
  struct Case {
    const char* name;
    double below, above;
    std::string want;
  };
  const std::string b = formatUserLength(app, 1.25, 2), a = formatUserLength(app, 3.5, 2);
  const Case cases[] = {
      {"below only", 1.25, 0, "The model reaches " + b + " below the bottom of the material."},
      {"above only", 0.01, 3.5, "The model reaches " + a + " above the top of the material."},
      {"both", 1.25, 3.5, "The model reaches " + b + " below the bottom and " + a + " above the top of the material."},
      {"within 0.02 mm both ways: the notice's own text", 0.02, 0.015, "The model does not fit the material"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    overflow = {c.below, c.above};
    EXPECT_EQ(modelFitBannerText(app), c.want);
  }
}

TEST_F(Banner3D, PressOnTheBannerNeverReachesTheView) {
  overflow = {2, 0};
  const Rect rect{100, 50, 800, 600};
  UiContext& ui = *app.ui;
  const double fs = fontSize(ui);
  const double width = textWidth(ui, modelFitBannerText(app), fs, 0) + textWidth(ui, "Fit the model...", fs, 0) + 58;
  const double x = std::round(rect.x + (rect.w - width) / 2);
  struct Case {
    const char* name;
    Vec2 pointer;
    bool taken;
    int fits;
  };
  const Case cases[] = {
      {"on the message", {x + 40, rect.y + 25}, true, 0},
      {"on the button", {x + width - 20, rect.y + 25}, true, 1},
      {"below the banner", {x + 40, rect.y + 45}, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fitsStarted = 0;
    ui.pointerX = c.pointer.x, ui.pointerY = c.pointer.y;
    ui.buttonPressed[MouseButton::left] = true;
    bool inputOk = true;
    restart();
    drawModelFitBanner3D(app, rect, inputOk);
    EXPECT_EQ(inputOk, !c.taken);
    EXPECT_EQ(ui.buttonPressed[MouseButton::left], !c.taken);
    EXPECT_EQ(fitsStarted, c.fits);
  }
  // Hidden while the wizard runs, without a model, or when the model fits.
  scene3DSources(app).fitModelRunning = [](AppContext&) { return true; };
  restart();
  bool inputOk = true;
  ui.buttonPressed[MouseButton::left] = true;
  ui.pointerX = x + 40, ui.pointerY = rect.y + 25;
  drawModelFitBanner3D(app, rect, inputOk);
  EXPECT_TRUE(inputOk);
  EXPECT_TRUE(shapes().empty());
  scene3DSources(app).fitModelRunning = [](AppContext&) { return false; };
  warning.clear();
  drawModelFitBanner3D(app, rect, inputOk);
  EXPECT_TRUE(shapes().empty());
  // A narrow view: the banner is the view less 16 px, centred.
  warning = "x";
  restart();
  const Rect narrow{100, 50, 120, 600};
  drawModelFitBanner3D(app, narrow, inputOk);
  const std::vector<Shape> s = shapes();
  ASSERT_FALSE(s.empty());
  EXPECT_NEAR(s[0].box.w, 104, 1e-3);
  EXPECT_NEAR(s[0].box.x, 108, 1e-3);
}

TEST_F(Overlays3D, TriadTurnsWithTheCamera) {
  pose(topView({50, 25, 0}, 150));
  const Rect rect{10, 20, 800, 600};
  drawAxisTriad3D(app, rect);
  const Vec2 o{rect.x + 40, rect.y + rect.h - 40};
  struct Case {
    int32_t colour;
    Vec2 end;
  };
  const Case cases[] = {{0xDC2828, {o.x + 26, o.y}}, {0x28AA3C, {o.x, o.y - 26}}, {0x285ADC, o}};
  for (const Case& c : cases) {
    const std::vector<Shape> lines = only(drawlist::kLine, rgbaOf(c.colour));
    ASSERT_EQ(lines.size(), 1u) << std::hex << c.colour;
    EXPECT_NEAR(lines[0].a.x, o.x, 1e-3);
    EXPECT_NEAR(lines[0].b.x, c.end.x, 1e-3);
    EXPECT_NEAR(lines[0].b.y, c.end.y, 1e-3);
  }
}

// The 3D view's percentage is the share of the toolpaths' length cut, the one the Preview form's
// slider and the status bar show: a long move of 90 mm and ten of 1 mm, the long one cut, read
// 90 %, not the 9 % of the moves counted.
TEST_F(Overlays3D, ProgressTextCountsTheLengthCutAsTheSliderDoes) {
  const StockSimRef simRef = std::make_shared<StockSim>();
  StockSim& sim = *simRef;
  sim.moves.resize(11);
  sim.moves[0].p1 = {90, 0, 0};
  for (size_t i = 1; i < sim.moves.size(); ++i) {
    sim.moves[i].p0 = {90 + float(i - 1), 0, 0};
    sim.moves[i].p1 = {90 + float(i), 0, 0};
  }
  simStartOf(app).stockSim = simRef;
  app.edit.mainView = MainView::model3D;
  struct Case {
    int32_t done, partialMove;
    double partialFraction;
    std::string want;
  };
  for (const Case& c : {Case{0, -1, 0, "Simulation 0%"}, Case{1, -1, 0, "Simulation 90%"},
                        Case{0, 0, 0.5, "Simulation 45%"}, Case{5, 5, 0.25, "Simulation 94%"},
                        Case{11, -1, 0, "Simulation 100%"}}) {
    SCOPED_TRACE(c.want);
    sim.done = c.done;
    viewsOf(app).partialMove = c.partialMove;
    viewsOf(app).partialFraction = c.partialFraction;
    EXPECT_EQ(simulationProgressText(app), c.want);
    EXPECT_EQ("Simulation " + std::to_string(std::lround(simulationShare(app, sim) * 100)) + "%", c.want);
  }
  viewsOf(app).partialMove = -1;
}

TEST_F(Overlays3D, ProgressTextInThePreviewOnly) {
  const StockSimRef simRef = std::make_shared<StockSim>();
  StockSim& sim = *simRef;
  sim.moves.resize(3);
  simStartOf(app).stockSim = simRef;
  struct Case {
    const char* name;
    MainView view;
    int32_t done;
    std::string want;
  };
  const Case cases[] = {
      {"after a reset", MainView::model3D, 0, "Simulation 0%"},
      {"a third", MainView::model3D, 1, "Simulation 33%"},
      {"at the end", MainView::model3D, 3, "Simulation 100%"},
      {"the Machine view", MainView::machine, 1, ""},
      {"the 2D view", MainView::design2D, 1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    app.edit.mainView = c.view;
    sim.done = c.done;
    EXPECT_EQ(simulationProgressText(app), c.want);
  }
  // The preview shows the other side until it passes its turn-over mark.
  sim.mark = 2;
  sim.done = 1;
  EXPECT_EQ(scene3DSources(app).shownSide(app), 1);
  sim.done = 2;
  EXPECT_EQ(scene3DSources(app).shownSide(app), 0);
  doc().activeSide = 1;
  sim.mark = -1;
  EXPECT_EQ(scene3DSources(app).shownSide(app), 1);
  app.edit.mainView = MainView::model3D;
  sim.moves.clear();
  EXPECT_EQ(simulationProgressText(app), "");
  simStartOf(app).stockSim = nullptr;
  EXPECT_EQ(simulationProgressText(app), "");
}

TEST_F(Overlays3D, SculptRingFollowsTheModel) {
  ReliefPtr relief = newRelief(100, 50, 0, 0, 100);
  ComponentPtr c = newComponent(*relief, "slope", "test");
  c->field = newHeightGrid(relief->width, relief->height, 0, 0, relief->cell, 0);
  for (int32_t j = 0; j < relief->height; ++j)
    for (int32_t i = 0; i < relief->width; ++i) c->field->data[size_t(j) * relief->width + i] = float(0.5 * i);
  addComponent(*relief, c, false);
  actionsOf(app).activeRelief = relief;
  scene3DSources(app).modelTerrain = [](AppContext&) { return ModelTerrain{true, -4}; };
  pose(posed({50, 25, 0}, 150, 0.3, 0.6));
  drawSculptBrush3D(app, {0, 0, 800, 600}, {50, 25}, 20);
  const std::vector<Shape> ring = only(drawlist::kLine, rgbaOf(0xFF8A00));
  ASSERT_EQ(ring.size(), 48u);
  // The ring's first point lies on the slope, 10 mm to the right of the centre.
  const Vec2 want = pixelOf({60, 25, reliefHeightAt(*relief, 60, 25) - 4});
  EXPECT_NEAR(ring[0].a.x, want.x, 1e-2);
  EXPECT_NEAR(ring[0].a.y, want.y, 1e-2);
  EXPECT_EQ(only(drawlist::kDisc, rgbaOf(0xFF8A00)).size(), 1u);
  // The centre behind the eye: no dot.
  restart();
  pose(posed({50, 60, 20}, 10, 0, 0.1));
  drawSculptBrush3D(app, {0, 0, 800, 600}, {50, 25}, 20);
  EXPECT_EQ(only(drawlist::kDisc, rgbaOf(0xFF8A00)).size(), 0u);
}

TEST_F(Overlays3D, SmartCutPreviewOnTheStockTop) {
  pose(topView({50, 25, 0}, 150));
  SmartCutState& sc = viewsOf(app).smartCut;
  sc.previewSection = pathFromPoints({{10, 10}, {40, 10}}, false);
  sc.crossingPoints = {{10, 10}, {40, 10}};
  drawSmartCutPreview3D(app, {0, 0, 800, 600});
  const std::vector<Shape> lines = only(drawlist::kLine, rgbaOf(0xE53935));
  // The section, then two strokes a cross.
  ASSERT_EQ(lines.size(), 1u + 4u);
  EXPECT_NEAR(lines[0].width, 3, 1e-6);
  const Vec2 p = pixelOf({40, 10, 0});
  EXPECT_NEAR(lines[3].a.x, p.x - 4, 1e-3);
  EXPECT_NEAR(lines[3].a.y, p.y - 4, 1e-3);
}

}  // namespace
}  // namespace overlays3d_test
}  // namespace mirsel
