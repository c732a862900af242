// The Preview's stock simulation on llvmpipe: kept while the stock stays, the chosen toolpaths
// loaded side by side and tool by tool, and the tool's place.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "support/gpu/gl_context.h"
#include "actions/actionhooks.h"
#include "actions/simstart.h"
#include "calc_support.h"
#include "simulation/stocksim.h"

namespace mirsel {
namespace {

class SimStartGl : public CalcTest {
 protected:
  void SetUp() override {
    ensureGlContext();
    app.settings.simResolution = 256;
    actionHooks(app).clearToolpathViewCache = [this](AppContext&) { ++cacheCleared; };
  }
  void TearDown() override { dropStockSim(app); }

  // A toolpath cutting 2 mm deep along y with a tool of the number, returning home to (0, 0, 20).
  Toolpath cut(int32_t sheet, int32_t side, int32_t toolNumber, double y) {
    Toolpath tp = addToolpath(sheet, side, y);
    tp->tool->toolNumber = toolNumber;
    tp->homeX = tp->homeY = 0;
    tp->homeZ = 20;
    return tp;
  }
  StockSim& sim() { return *simStartOf(app).stockSim; }
  std::vector<int32_t> loaded() { return simStartOf(app).simToolpathIds; }
  // Lowest simulated height; the top of the uncut block when nothing was cut.
  double lowest() {
    std::vector<float> h = readStockHeights(sim());
    return *std::min_element(h.begin(), h.end());
  }
  // Moves that end at the home point: the returns between tool groups and at the end.
  int homeReturns() {
    int n = 0;
    for (int32_t i = 0; i < simMoveCount(sim()); ++i) {
      Vec3 e = simMoveEnd(sim(), i);
      if (std::abs(e.x) < 1e-6 && std::abs(e.y) < 1e-6 && std::abs(e.z - 20) < 1e-3) ++n;
    }
    return n;
  }
  int cacheCleared = 0;
};

TEST_F(SimStartGl, SimulationIsKeptWhileTheStockStays) {
  cut(0, 0, 1, 50);
  startSimulation(app, 2, false);
  StockSim* first = &sim();
  EXPECT_EQ(cacheCleared, 1);
  stepSim(sim(), -1);
  EXPECT_LT(lowest(), -1.5);
  // The same stock: the same object, and its cut state stays.
  EXPECT_EQ(&ensureStockSim(app), first);
  EXPECT_LT(lowest(), -1.5);
  startSimulation(app, 2, false);
  EXPECT_EQ(&sim(), first);

  // Another material: the same object, the block uncut again in the new material.
  stepSim(sim(), -1);
  setJobField([](Job& j) { j.skin = "Walnut"; });
  EXPECT_EQ(&ensureStockSim(app), first);
  EXPECT_EQ(sim().material, MaterialSkin::walnut);
  EXPECT_NEAR(lowest(), 0, 1e-4);
  EXPECT_TRUE(loaded().empty());
  EXPECT_FALSE(actionsOf(app).simCurrent);

  // Another thickness: a new simulation for the new block.
  setJobField([](Job& j) { j.thickness = 12; });
  std::shared_ptr<StockSim> before = simStartOf(app).stockSim;
  ensureStockSim(app);
  EXPECT_NE(simStartOf(app).stockSim, before);
  EXPECT_NEAR(sim().zBottom, -12, 1e-9);
}

TEST_F(SimStartGl, SingleSidedJobLoadsTheActiveSheetsChosenToolpathsWithoutMark) {
  addSheet(*app.document, "Sheet 2");
  Toolpath a = cut(0, 0, 1, 20), hidden = cut(0, 0, 1, 40), other = cut(1, 0, 1, 60), b = cut(0, 1, 1, 80);
  hidden->visible = false;
  struct Case {
    uint8_t which;
    int32_t current;
    std::vector<int32_t> want;
  };
  const Case cases[] = {
      {0, 0, {a->id, b->id}},  // the visible ones; a single-sided job does not look at sides
      {2, 0, {a->id, hidden->id, b->id}},
      {1, hidden->id, {hidden->id}},
      {1, other->id, {}},  // not on the active sheet
  };
  for (const Case& k : cases) {
    actionsOf(app).currentToolpathId = k.current;
    startSimulation(app, k.which, false);
    EXPECT_EQ(loaded(), k.want) << int(k.which);
    EXPECT_EQ(sim().mark, -1);
    EXPECT_EQ(simStartOf(app).simChoice, k.which);
    EXPECT_TRUE(actionsOf(app).simCurrent);
    EXPECT_TRUE(actionsOf(app).workPending);
  }
}

TEST_F(SimStartGl, NoPickedToolpathShowsTheUncutBlockAndTheToolAtZero) {
  cut(0, 0, 1, 50);
  actionsOf(app).currentToolpathId = 0;
  startSimulation(app, 1, false);
  EXPECT_TRUE(loaded().empty());
  EXPECT_EQ(simMoveCount(sim()), 0);
  stepSim(sim(), -1);
  EXPECT_NEAR(lowest(), 0, 1e-4);
  Vec3 p = simulationToolPosition(app);
  EXPECT_EQ(p.x, 0);
  EXPECT_EQ(p.y, 0);
  EXPECT_EQ(p.z, 0);
}

TEST_F(SimStartGl, AnotherToolNumberEndsTheGroup) {
  struct Case {
    int32_t first, second;
    int returns;
  };
  for (const Case& k : {Case{1, 1, 1}, Case{1, 2, 2}}) {
    app.document->toolpaths.clear();
    cut(0, 0, k.first, 30);
    cut(0, 0, k.second, 90);
    startSimulation(app, 2, false);
    EXPECT_EQ(homeReturns(), k.returns) << k.first << " " << k.second;
  }
}

TEST_F(SimStartGl, DoubleSidedJobLoadsTheOtherSideFirstAndMarksWhereItEnds) {
  setJobField([](Job& j) {
    j.doubleSided = true;
    j.flipHorizontal = true;
  });
  Toolpath top = cut(0, 0, 1, 30), bottom = cut(0, 1, 1, 90), top2 = cut(0, 0, 2, 120);
  app.document->activeSide = 0;
  startSimulation(app, 2, false);
  EXPECT_EQ(loaded(), (std::vector<int32_t>{bottom->id, top->id, top2->id}));
  const int32_t mark = sim().mark;
  EXPECT_TRUE(sim().flipHorizontal);
  // The mark is the move count of the other side alone.
  top->visible = top2->visible = false;
  startSimulation(app, 0, false);
  EXPECT_EQ(loaded(), (std::vector<int32_t>{bottom->id}));
  EXPECT_GT(mark, 0);
  EXPECT_EQ(mark, simMoveCount(sim()));
  // Nothing on the other side: no mark.
  bottom->visible = false;
  top->visible = true;
  startSimulation(app, 0, false);
  EXPECT_EQ(sim().mark, -1);
}

TEST_F(SimStartGl, EnterPreviewStartsOnceAndReusesAFinishedStart) {
  cut(0, 0, 1, 50);
  app.edit.mainView = MainView::design2D;
  enterPreview(app);
  SimStartState& s = simStartOf(app);
  EXPECT_EQ(app.edit.mainView, MainView::model3D);
  EXPECT_TRUE(s.simStarted);
  EXPECT_TRUE(s.simHasMoves);
  Vec3 start = simMoveStart(sim(), 0);
  EXPECT_EQ(s.simToolPosition.x, start.x);
  EXPECT_EQ(s.simToolPosition.z, start.z);

  stepSim(sim(), -1);
  ASSERT_TRUE(simFinished(sim()));
  StockSim* first = &sim();
  const int32_t cleared = cacheCleared;
  enterPreview(app);
  EXPECT_EQ(&sim(), first);
  EXPECT_EQ(cacheCleared, cleared);  // no new start
  EXPECT_TRUE(simFinished(sim()));
  Vec3 end = simMoveEnd(sim(), simMoveCount(sim()) - 1);
  EXPECT_EQ(s.simToolPosition.x, end.x);
  EXPECT_EQ(s.simToolPosition.z, end.z);

  // An edit makes it stale: the next entry starts again.
  actionsOf(app).simCurrent = false;
  enterPreview(app);
  EXPECT_EQ(sim().done, 0);
  EXPECT_EQ(cacheCleared, cleared + 1);
}

// Both faces of the block as read back: the face on top and the heights of the face underneath.
struct BlockFaces {
  std::vector<float> top, under;
  std::vector<uint8_t> colours;
};

TEST_F(SimStartGl, ResimulateForSideKeepsTheCutStock) {
  setJobField([](Job& j) { j.doubleSided = true; });
  cut(0, 0, 1, 50);
  cut(0, 1, 2, 100);
  auto faces = [this] { return BlockFaces{readStockHeights(sim()), readStockFloors(sim()), readStockColours(sim())}; };
  // What the whole job gives with the side on top, run from the uncut block.
  auto wholeRun = [&](int32_t side) {
    app.document->activeSide = side;
    dropStockSim(app);
    startSimulation(app, 0, false);
    stepSim(sim(), -1);
    return faces();
  };
  const BlockFaces bottomUp = wholeRun(1);
  const BlockFaces topUp = wholeRun(0);
  // The two faces differ where each side cuts its own groove: comparing only what is on top would
  // not show whether the stock was kept.
  ASSERT_NE(bottomUp.top, topUp.top);

  // The user ran the top side's job to its end; the switch to the bottom shows the same block
  // turned over, as a whole run with the bottom on top gives it.
  dropStockSim(app);
  enterPreview(app);
  stepSim(sim(), -1);
  ASSERT_EQ(faces().top, topUp.top);
  simStartOf(app).simChoice = 1;  // a picked toolpath: the side switch shows the visible ones
  app.document->activeSide = 1;
  resimulateForSide(app);
  SimStartState& s = simStartOf(app);
  EXPECT_EQ(s.simChoice, 0);
  EXPECT_EQ(loaded().size(), 2u);
  EXPECT_EQ(sim().done, simMoveCount(sim()));
  EXPECT_FALSE(s.simHasMoves);
  EXPECT_TRUE(s.simStarted);
  EXPECT_TRUE(actionsOf(app).simCurrent);  // it had run to the end
  const BlockFaces switched = faces();
  EXPECT_EQ(switched.top, bottomUp.top);
  EXPECT_EQ(switched.under, bottomUp.under);
  // The next frame's step finds the turn behind it and leaves the block as it is.
  stepSim(sim(), -1);
  EXPECT_EQ(faces().top, switched.top);
  // Back to the top side: the block read back as it was before the first switch, colours too.
  app.document->activeSide = 0;
  resimulateForSide(app);
  const BlockFaces back = faces();
  EXPECT_EQ(back.top, topUp.top);
  EXPECT_EQ(back.under, topUp.under);
  EXPECT_EQ(back.colours, topUp.colours);
}

TEST_F(SimStartGl, ResimulateForSideWithoutProgressStartsAfresh) {
  cut(0, 0, 1, 50);
  resimulateForSide(app);
  SimStartState& s = simStartOf(app);
  EXPECT_TRUE(s.simStarted);
  EXPECT_TRUE(s.simHasMoves);
  EXPECT_EQ(sim().done, 0);
  EXPECT_NEAR(lowest(), 0, 1e-4);
}

}  // namespace
}  // namespace mirsel
