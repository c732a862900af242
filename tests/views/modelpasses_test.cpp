// The model and simulated-stock passes' choices without a display: the other side's ghost mesh, the
// test for toolpaths on the model, and the cut-sweep items of undercutting runs.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "actions/simstart.h"
#include "relief/relief.h"
#include "simulation/heightsurface.h"
#include "simulation/stocksim.h"
#include "tools/cutter.h"
#include "tools/formtool.h"
#include "tools/tool.h"
#include "views/modelpasses.h"
#include "views/modelstate.h"
#include "views/viewsstate.h"
#include "views_fixture.h"

namespace mirsel {
namespace {

std::shared_ptr<Relief> ghostRelief(int32_t cols, int32_t rows, float height) {
  auto r = std::make_shared<Relief>();
  r->width = cols;
  r->height = rows;
  r->cell = 0.5;
  r->ox = 2;
  r->oy = 3;
  r->top = 10;
  r->components.push_back(std::make_shared<Component>());
  r->composite = newHeightGrid(cols, rows, r->ox, r->oy, r->cell, height);
  r->dirty = false;  // the grid above is the composition
  return r;
}

class OtherSide : public viewtest::ViewsFixture {
 protected:
  void SetUp() override {
    ViewsFixture::SetUp();
    doc().job.doubleSided = true;
    doc().job.thickness = 20;
  }
  // The bottom side's model, which the project commands keep; the current model stands on its
  // lattice, so it is shown where it lies.
  void setOther(std::shared_ptr<Relief> r) {
    other = std::move(r);
    actionsOf(app).activeRelief = other;
    actionsOf(app).sideReliefs[1] = other;
  }
  size_t quads() const { return mesh.vertices.size() / 6; }
  bool everyTriangleFacesUp() const {
    for (size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
      const MeshVertex& a = mesh.vertices[mesh.indices[t]];
      const MeshVertex& b = mesh.vertices[mesh.indices[t + 1]];
      const MeshVertex& c = mesh.vertices[mesh.indices[t + 2]];
      const double nz = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
      if (!(nz > 0)) return false;
    }
    return true;
  }
  std::shared_ptr<Relief> other;
  MeshBatch mesh;
  std::string key;
};

TEST_F(OtherSide, StepKeepsTheMeshNear240CellsASide) {
  struct Case {
    int32_t cols, rows;
    size_t quads;
    int32_t lastCol;
  } cases[] = {{240, 5, 239 * 4, 239}, {241, 5, 120 * 2, 240}, {480, 3, 240 * 1, 479}, {2, 2, 1, 1}};
  for (const Case& c : cases) {
    setOther(ghostRelief(c.cols, c.rows, 1.0f));
    key.clear();
    ASSERT_TRUE(updateOtherSideMesh(app, mesh, key));
    EXPECT_EQ(quads(), c.quads) << c.cols;
    // The last quad of a row reaches the last cell.
    float maxX = -1e30f, minX = 1e30f;
    for (const MeshVertex& v : mesh.vertices) {
      maxX = std::max(maxX, v.x);
      minX = std::min(minX, v.x);
    }
    OtherSideModel m;
    m.relief = other;
    m.cols = c.cols;
    m.rows = c.rows;
    m.job = doc().job;
    m.transform = flipTransform(doc());
    const double a = otherSidePoint(0, 0, m).x, b = otherSidePoint(c.lastCol, 0, m).x;
    EXPECT_NEAR(minX, std::min(a, b), 1e-4) << c.cols;
    EXPECT_NEAR(maxX, std::max(a, b), 1e-4) << c.cols;
    EXPECT_TRUE(everyTriangleFacesUp()) << c.cols;
  }
}

TEST_F(OtherSide, RebuiltOnlyWhenItsKeyChanges) {
  setOther(ghostRelief(20, 10, 2.0f));
  EXPECT_TRUE(updateOtherSideMesh(app, mesh, key));
  EXPECT_FALSE(updateOtherSideMesh(app, mesh, key));
  const std::vector<MeshVertex> first = mesh.vertices;
  doc().job.flipHorizontal = !doc().job.flipHorizontal;
  EXPECT_TRUE(updateOtherSideMesh(app, mesh, key));
  EXPECT_TRUE(everyTriangleFacesUp());
  EXPECT_NE(first.front().x, mesh.vertices.front().x);  // the other mirror
  ++other->revision;
  EXPECT_TRUE(updateOtherSideMesh(app, mesh, key));
  doc().job.thickness += 1;
  EXPECT_TRUE(updateOtherSideMesh(app, mesh, key));
  EXPECT_FALSE(updateOtherSideMesh(app, mesh, key));
}

TEST_F(OtherSide, HangsFromTheStockBottomAndLeavesOutTheBareBase) {
  setOther(ghostRelief(10, 10, 0.01f));
  other->composite->data[size_t(4 * 10 + 4)] = 3.0f;  // one raised grid point
  ASSERT_TRUE(updateOtherSideMesh(app, mesh, key));
  EXPECT_EQ(quads(), 4u);  // the four quads round that point
  float lowest = 1e30f;
  for (const MeshVertex& v : mesh.vertices) lowest = std::min(lowest, v.z);
  EXPECT_NEAR(lowest, jobStockBottomZ(doc().job) + other->top - 3.0, 1e-5);
}

TEST_F(OtherSide, NothingWithoutAnotherSideToShow) {
  struct Case {
    const char* name;
    bool doubleSided, setting, model;
  } cases[] = {{"single-sided", false, true, true}, {"setting off", true, false, true}, {"no model", true, true, false}};
  for (const Case& c : cases) {
    doc().job.doubleSided = c.doubleSided;
    app.settings.showOtherSide = c.setting;
    setOther(ghostRelief(10, 10, 1.0f));
    if (!c.model) other->components.clear();
    key.clear();
    mesh.vertices.clear();
    EXPECT_FALSE(updateOtherSideMesh(app, mesh, key)) << c.name;
    EXPECT_TRUE(mesh.vertices.empty()) << c.name;
  }
  // A grid smaller than its size in cells draws nothing.
  doc().job.doubleSided = true;
  app.settings.showOtherSide = true;
  setOther(ghostRelief(10, 10, 1.0f));
  other->composite->data.resize(50);
  EXPECT_TRUE(updateOtherSideMesh(app, mesh, key));
  EXPECT_TRUE(mesh.vertices.empty());
}

TEST_F(OtherSide, ToolpathsOnTheModel) {
  auto relief = ghostRelief(10, 10, 1.0f);
  const auto surface = std::make_shared<HeightSurface>();
  auto toolpath = std::make_shared<ToolpathData>();
  doc().toolpaths = {toolpath};
  struct Case {
    const char* name;
    bool setting, emptyRelief, surface, visible;
    int32_t sheet, side;
    bool doubleSided, shown;
  } cases[] = {
      {"shown", true, false, true, true, 0, 0, false, true},
      {"setting off", false, false, true, true, 0, 0, false, false},
      {"empty model", true, true, true, true, 0, 0, false, false},
      {"no surface", true, false, false, true, 0, 0, false, false},
      {"hidden toolpath", true, false, true, false, 0, 0, false, false},
      {"another sheet", true, false, true, true, 2, 0, false, false},
      {"other side, double-sided", true, false, true, true, 0, 1, true, false},
      {"other side, single-sided", true, false, true, true, 0, 1, false, true},
  };
  for (const Case& c : cases) {
    app.settings.showToolpaths3D = c.setting;
    relief = ghostRelief(10, 10, 1.0f);
    actionsOf(app).activeRelief = relief;
    if (c.emptyRelief) relief->components.clear();
    modelViewOf(app).terrain = c.surface ? surface : nullptr;
    toolpath->visible = c.visible;
    toolpath->sheet = c.sheet;
    toolpath->side = c.side;
    doc().job.doubleSided = c.doubleSided;
    EXPECT_EQ(modelToolpathsShown(app), c.shown) << c.name;
  }
}

class CutSweepItems : public viewtest::ViewsFixture {
 protected:
  void SetUp() override {
    ViewsFixture::SetUp();
    Tool endMill = newTool("end mill", ToolKind::endMill, 6);
    Tool tSlot = newTool("t-slot", ToolKind::formTool, 20);
    setFormProfile(*tSlot, formShapeProfile(FormShape::tSlot, 20, 5, 8, 14));
    tSlot->shankDiameter = 8;
    tSlot->neckLength = 20;
    ASSERT_TRUE(formToolUndercuts(*tSlot));
    // Three runs of four simulation moves each, one source move per simulation move.
    const Tool tools[3] = {endMill, tSlot, tSlot};
    for (int32_t i = 0; i < 3; ++i) {
      SimToolRun run;
      run.tool = tools[i];
      run.firstMove = 4 * i;
      run.moveCount = 4;
      run.sourceMoves = {0, 1, 2, 3};
      sim.toolRuns.push_back(run);
      auto t = std::make_shared<ToolpathData>();
      t->color = {0.25f, 0.5f, 0.75f};
      toolpaths.push_back(t);
    }
    sim.moves.resize(12);
    simStartOf(app).simToolpaths = toolpaths;
    source.sweep = [this](AppContext&, const Toolpath& t) {
      ToolpathSweepRef sweep;
      if (t != noMesh) sweep.geometry = std::make_shared<SweepGeometry>();
      return sweep;
    };
    source.progress = [this](const ToolpathSweepRef&, int32_t n, bool current, Vec3 pos) {
      asked.push_back({n, current ? 1 : 0});
      SweptProgress p;
      p.indexCount = n * 10 - zeroCount;
      p.partial = current;
      p.point = pos;
      return p;
    };
  }
  const StockSimRef simRef = std::make_shared<StockSim>();
  StockSim& sim = *simRef;
  std::vector<Toolpath> toolpaths;
  Toolpath noMesh;
  CutSweepSource source;
  int32_t zeroCount = 0;
  std::vector<std::pair<int32_t, int>> asked;
};

TEST_F(CutSweepItems, OnlyUndercuttingRunsYieldItems) {
  sim.done = 10;  // run 0 and run 1 done, two moves of run 2
  views().toolPositionValid = true;
  const std::vector<CutSweepItem> items = gatherCutSweepItems(app, sim, source);
  ASSERT_EQ(items.size(), 2u);  // runs 1 and 2; the end mill never
  EXPECT_EQ(asked, (std::vector<std::pair<int32_t, int>>{{4, 0}, {2, 1}}));
  EXPECT_EQ(items[0].count, 40);
  EXPECT_FALSE(items[0].showCutter);
  EXPECT_TRUE(items[1].showCutter);
  EXPECT_EQ(items[0].cutColor[0], -1);  // the stock's own colours
}

TEST_F(CutSweepItems, PartialMoveCountsTheMoveUnderWay) {
  sim.done = 9;
  views().toolPositionValid = true;
  views().toolPosition = {1, 2, 3};
  struct Case {
    int32_t partialMove;
    double fraction;
    int32_t wantCurrent;
  } cases[] = {{9, 0.5, 2}, {9, 0.0, 1}, {3, 0.5, 1}};
  for (const Case& c : cases) {
    asked.clear();
    views().partialMove = c.partialMove;
    views().partialFraction = c.fraction;
    const std::vector<CutSweepItem> items = gatherCutSweepItems(app, sim, source);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[1], (std::pair<int32_t, int>{c.wantCurrent, 1})) << c.partialMove << " " << c.fraction;
    EXPECT_EQ(items.back().cutPos.z, 3);
  }
}

TEST_F(CutSweepItems, CasesThatDropOrKeepItems) {
  sim.done = 12;  // finished: no run is current
  views().toolPositionValid = true;
  app.settings.simColorCuts = true;
  std::vector<CutSweepItem> items = gatherCutSweepItems(app, sim, source);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_FALSE(items[1].showCutter);
  EXPECT_FLOAT_EQ(float(items[0].cutColor[2]), 0.75f);
  // A run without a swept mesh, and one on another sheet, yield nothing.
  noMesh = toolpaths[1];
  toolpaths[2]->sheet = 5;
  EXPECT_TRUE(gatherCutSweepItems(app, sim, source).empty());
  // Nothing cut of a run: no item; nothing cut but the cutter shown: an item.
  noMesh.reset();
  toolpaths[2]->sheet = 0;
  sim.done = 9;
  views().partialMove = 9;
  views().partialFraction = 0.25;
  zeroCount = 20;  // the current run (two moves) reports no index cut
  items = gatherCutSweepItems(app, sim, source);
  ASSERT_EQ(items.size(), 2u);  // run 1: 20 indices; run 2: none cut, but its cutter shows
  EXPECT_EQ(items[1].count, 0);
  EXPECT_TRUE(items[1].showCutter);
}

// A two-sided preview shows the first side until its turn-over point: the runs of that side give
// their cut sweeps although the job's active side is the other one.
TEST_F(CutSweepItems, BeforeTheTurnOverTheFirstSidesRunsCount) {
  app.document->job.doubleSided = true;
  app.document->activeSide = 1;
  simStartOf(app).stockSim = simRef;
  sim.mark = 12;
  sim.done = 10;
  views().toolPositionValid = true;
  EXPECT_EQ(gatherCutSweepItems(app, sim, source).size(), 2u);
  // Past the turn-over the active side's runs show, and these are not on it.
  sim.mark = 8;
  EXPECT_TRUE(gatherCutSweepItems(app, sim, source).empty());
}

}  // namespace
}  // namespace mirsel
