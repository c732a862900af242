// Model tab geometry: reach, direction, footprint and Z range of a tab, the outline tabs start
// from, and the tab records of a calculation.
#include <gtest/gtest.h>

#include "actions/calcrequest.h"
#include "actions/modeltabgeom.h"
#include "calc_support.h"

namespace mirsel {
namespace {

class ModelTabTest : public CalcTest {
 protected:
  ModelTabTest() {
    clearModelOutlineCache();
    app.document->modelTabs.width = 8;
    app.document->modelTabs.thickness = 3;
  }
  static ModelTab tabAt(double x, double y, double dx, double dy) {
    ModelTab t;
    t.x = x;
    t.y = y;
    t.dx = dx;
    t.dy = dy;
    return t;
  }
  // A raised square component on the model, its field's lower-left cell at (cellX, cellY).
  static void addBlock(Relief& model, int32_t cellX, int32_t cellY, int32_t size, float h) {
    ComponentPtr c = newComponent(model, "Block", "shape");
    c->field = newHeightGrid(size, size, 0, 0, model.cell, h);
    c->cellX = cellX;
    c->cellY = cellY;
    addComponent(model, c, true);
    updateRelief(model);
  }
  static Bounds boundsOf(const Polygons& polys) {
    Bounds b;
    for (const Polyline& ring : polys)
      for (Vec2 p : ring) extend(b, p);
    return b;
  }
};

TEST_F(ModelTabTest, ReachIsTheTabsOwnLengthWithinTheStockAndAtLeastHalfItsWidth) {
  struct Case {
    const char* what;
    double x, length, width, want;
  };
  // The stock runs to x = 300; the tabs point along +x.
  const Case cases[] = {
      {"stock edge nearer than the length", 288, 30, 0, 12},
      {"short tab: half the width", 100, 2, 8, 4},
      {"short tab by the edge: the edge", 297, 2, 8, 3},
      {"own length", 100, 30, 0, 30},
      {"past the stock", 310, 30, 0, 0},
  };
  for (const Case& c : cases) {
    ModelTab tab = tabAt(c.x, 100, 1, 0);
    tab.length = c.length;
    tab.width = c.width;
    EXPECT_NEAR(modelTabLength(app, tab), c.want, 1e-12) << c.what;
  }
  // Without a length of its own and without a model, a tab runs to the stock edge.
  EXPECT_NEAR(modelTabLength(app, tabAt(250, 100, 1, 0)), 50, 1e-12);
}

TEST_F(ModelTabTest, DirectionsAndFootprints) {
  ModelTab tab = tabAt(100, 50, 3, 0);
  tab.angle = 90;
  const Vec2 u = modelTabDirection(tab);
  EXPECT_NEAR(u.x, 0, 1e-12);
  EXPECT_NEAR(u.y, 1, 1e-12);
  EXPECT_EQ(modelTabDirection(tabAt(0, 0, 1e-10, 0)).x, 0);
  tab.angle = 0;
  tab.length = 10;
  tab.inward = 2;
  const Polyline f = modelTabFootprint(app, tab);
  ASSERT_EQ(f.size(), 4u);
  const Bounds b = boundsOf({f});
  EXPECT_NEAR(b.minX, 98, 1e-12);
  EXPECT_NEAR(b.maxX, 110, 1e-12);
  EXPECT_NEAR(b.minY, 46, 1e-12);
  EXPECT_NEAR(b.maxY, 54, 1e-12);
  double area = 0;
  for (size_t i = 0; i < 4; ++i) area += f[i].x * f[(i + 1) % 4].y - f[(i + 1) % 4].x * f[i].y;
  EXPECT_GT(area, 0);  // counter-clockwise
  // The document's default inward length is not used.
  tab.inward = 0;
  app.document->modelTabs.inward = 5;
  EXPECT_NEAR(boundsOf({modelTabFootprint(app, tab)}).minX, 100, 1e-12);
}

TEST_F(ModelTabTest, ZSpanOfASingleSidedJob) {
  ModelTab tab = tabAt(10, 10, 1, 0);
  for (auto [zero, lo, hi] : {std::tuple{ZZero::materialSurface, -18.0, -15.0}, std::tuple{ZZero::machineBed, 0.0, 3.0}}) {
    setJobField([&](Job& j) { j.zZero = zero; });
    const auto [bottom, top] = componentZSpan(app, tab, 0, false);
    EXPECT_NEAR(bottom, lo, 1e-12);
    EXPECT_NEAR(top, hi, 1e-12);
  }
  // Top-zero ignores the Z zero.
  const auto [bottom, top] = componentZSpan(app, tab, 0, true);
  EXPECT_NEAR(bottom, -18, 1e-12);
  EXPECT_NEAR(top, -15, 1e-12);
  tab.top = 4;
  EXPECT_NEAR(componentZSpan(app, tab, 0, true).second, -4, 1e-12);
}

TEST_F(ModelTabTest, ZSpanOfADoubleSidedJobSitsOnThePlaneWhereTheSidesMeet) {
  setJobField([](Job& j) { j.doubleSided = true; });
  Relief& model = *actionsOf(app).activeRelief;
  addBlock(model, 10, 10, 20, 2);
  model.top = 10;  // the model's base plane lies 10 mm down
  model.dirty = false;
  EXPECT_NEAR(modelBaseDepth(app, 0), 10, 1e-12);
  ModelTab tab = tabAt(10, 10, 1, 0);
  tab.thickness = 4;
  auto [bottom, top] = componentZSpan(app, tab, 0, true);
  EXPECT_NEAR(bottom, -12, 1e-12);
  EXPECT_NEAR(top, -8, 1e-12);
  std::tie(bottom, top) = componentZSpan(app, tab, 1, true);
  EXPECT_NEAR(bottom, -10, 1e-12);
  EXPECT_NEAR(top, -6, 1e-12);
  // Seen from the other side, whose own model is empty, the plane lies the rest of the way down.
  EXPECT_NEAR(modelBaseDepth(app, 1), 8, 1e-12);
}

TEST_F(ModelTabTest, TheOutlineComesFromTheBottomModelMirroredWhenTheTopHasNone) {
  setJobField([](Job& j) { j.doubleSided = true; });
  ActionsState& a = actionsOf(app);
  syncReliefToStock(app);
  const ReliefPtr top = a.activeRelief;
  EXPECT_TRUE(modelOutline(app).empty());
  ReliefPtr bottom = reliefOfSide(app, 1);
  const double cell = bottom->cell;
  addBlock(*bottom, 0, 0, int32_t(std::lround(30 / cell)), 2);  // x and y in 0 .. 30
  const Bounds b = boundsOf(modelOutline(app));
  // Not flipped horizontally: mirrored in y about the stock's middle (y 100).
  EXPECT_NEAR(b.minX, 0, cell);
  EXPECT_NEAR(b.maxX, 30, cell);
  EXPECT_NEAR(b.minY, 170, cell);
  EXPECT_NEAR(b.maxY, 200, cell);
  // A top model takes over.
  addBlock(*top, int32_t(std::lround(100 / cell)), int32_t(std::lround(100 / cell)), int32_t(std::lround(20 / cell)), 3);
  const Bounds t = boundsOf(modelOutline(app));
  EXPECT_NEAR(t.minX, 100, cell);
  EXPECT_NEAR(t.maxY, 120, cell);
}

TEST_F(ModelTabTest, TheOutlineIsCachedUntilTheModelChanges) {
  Relief& model = *actionsOf(app).activeRelief;
  const double cell = model.cell;
  addBlock(model, int32_t(std::lround(50 / cell)), int32_t(std::lround(50 / cell)), int32_t(std::lround(20 / cell)), 2);
  const Polygons first = modelOutline(app);
  ASSERT_FALSE(first.empty());
  // Heights changed behind the model's back: nothing says so, the cached outline stands.
  std::fill(model.components[0]->field->data.begin(), model.components[0]->field->data.end(), 0.0f);
  EXPECT_EQ(modelOutline(app), first);
  // A recomposed model (a new composite revision) is traced again.
  model.dirty = true;
  EXPECT_TRUE(modelOutline(app).empty());
}

TEST_F(ModelTabTest, TabCutsOfTheSheetInRequestCoordinates) {
  addSheet(*app.document, "Second");
  setActiveSheet(*app.document, 0);
  ModelTab a = tabAt(100, 100, 1, 0), b = tabAt(150, 50, 0, -1);
  a.length = 10;
  b.length = 6;
  b.sheet = 1;
  app.document->modelTabs.items = {a, b};
  std::vector<ModelTabCut> cuts = sheetModelTabCuts(app, 0, 0, true);
  ASSERT_EQ(cuts.size(), 1u);
  EXPECT_NEAR(cuts[0].top, -15, 1e-12);
  const Bounds strip = boundsOf({cuts[0].endStrip});
  EXPECT_NEAR(strip.minX, 110, 1e-12);
  EXPECT_NEAR(strip.maxX, 111, 1e-12);
  EXPECT_NEAR(strip.maxY - strip.minY, 8, 1e-12);
  // On the bottom side of a double-sided job both rings are mirrored and stay counter-clockwise.
  setJobField([](Job& j) { j.doubleSided = true; });
  cuts = sheetModelTabCuts(app, 1, 1, true);
  ASSERT_EQ(cuts.size(), 1u);
  const Polyline& f = cuts[0].footprint;
  const Bounds fb = boundsOf({f});
  EXPECT_NEAR(fb.minX, 146, 1e-12);
  EXPECT_NEAR(fb.minY, 150, 1e-12);  // y 44 .. 50 mirrored about y 100
  EXPECT_NEAR(fb.maxY, 156, 1e-12);
  double area = 0;
  for (size_t i = 0; i < f.size(); ++i) area += f[i].x * f[(i + 1) % f.size()].y - f[(i + 1) % f.size()].x * f[i].y;
  EXPECT_GT(area, 0);
}

}  // namespace
}  // namespace mirsel
