// The model's terrain in the 3D view on the recording GPU: when it is rebuilt, what a pending
// rectangle of changed cells uploads, when the overlay is painted, and where close-up detail is due.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "model_fixture.h"
#include "relief/transform.h"
#include "simulation/heightsurface.h"
#include "views/camera.h"
#include "views/modelterrain.h"
#include "views/renderer3d.h"

namespace mirsel::viewtest {
namespace {

// Runs each test on a terrain already built from one small height field, so the cases measure only
// what a later change costs. A test changes the selection, the grid or the dirty rectangle, clears
// the recorded GPU calls, runs an update and then reads the recorded texture uploads and the paint
// counter. A second fixture adds a camera and a finely sampled component, to check where detail is
// requested. Clearing the recording just before the call under test matters, because earlier
// uploads would otherwise be counted too.
class ModelTerrain : public ModelFixture {
 protected:
  ComponentPtr bump;
  void SetUp() override {
    ModelFixture::SetUp();
    bump = addField(20, 10, 16, 12, [](int i, int j) { return 1 + 0.1 * i + 0.05 * j; });
    updateModelTerrain(app);
    ASSERT_TRUE(mv().terrain);
  }
};

// The steps build on each other: the component selected in the second step stays selected to the
// end, so reordering them changes the expected counts.
TEST_F(ModelTerrain, TheOverlayIsPaintedOncePerChangeOfWhatItShows) {
  int64_t paints = mv().overlayPaints;
  struct Step {
    const char* what;
    std::function<void()> change;
    int64_t newPaints;
  };
  Step steps[] = {
      {"nothing changed", [] {}, 0},
      {"a component selected", [&] { selected = {bump->id}; }, 1},
      {"redrawn without a change", [] {}, 0},
      {"the selected component moved", [&] { bump->cellX += 3; }, 1},
      {"redrawn again", [] {}, 0},
      {"fit display on", [&] { mv().fitDisplay = true; }, 1},
      {"stock made thicker", [&] { doc().job.thickness += 1; }, 1},
      {"fit display off", [&] { mv().fitDisplay = false; }, 1},
  };
  for (const Step& s : steps) {
    s.change();
    gpu.clear();
    updateModelTerrain(app);
    EXPECT_EQ(mv().overlayPaints - paints, s.newPaints) << s.what;
    // The upload count must equal the paint count, which also proves that these steps send no
    // height cells.
    EXPECT_EQ(static_cast<int64_t>(callsWith("gpuUpdateTextureRegion").size()), s.newPaints) << s.what;
    // Moves the baseline on, so each step is charged only with its own paints.
    paints = mv().overlayPaints;
  }
}

TEST_F(ModelTerrain, ANewTerrainTakesTheOverlayColoursWithNothingSelected) {
  // SetUp built the first terrain with no selection; a resized grid builds another.
  EXPECT_EQ(mv().overlayPaints, 1);
  // The selection stays empty across the resize, so the second paint can only come from the new
  // terrain.
  resizeReliefGrid(*relief, 100, 50);
  updateModelTerrain(app);
  EXPECT_EQ(mv().overlayPaints, 2);
  updateModelTerrain(app);
  EXPECT_EQ(mv().overlayPaints, 2);
}

TEST_F(ModelTerrain, OnlyTheDirtyCellsAreUploadedAndOnlyOnce) {
  // The two rectangles are disjoint, yet one upload is expected, covering both. Columns run from
  // 25 to 33 and rows from 12 to 21, ends included, which gives the 9 by 10 region checked below.
  widenCellRect(mv().dirtyCells, 30, 12, 33, 14);
  widenCellRect(mv().dirtyCells, 25, 20, 26, 21);
  gpu.clear();
  updateModelTerrain(app);
  auto uploads = callsWith("gpuUpdateTextureRegion");
  ASSERT_EQ(uploads.size(), 1u);
  EXPECT_NE(uploads[0].find(", 25, 12, 9, 10,"), std::string::npos) << uploads[0];
  // The upload uses up the rectangle; if it stayed valid, the next update would send the same
  // cells again.
  EXPECT_FALSE(mv().dirtyCells.valid);
  gpu.clear();
  updateModelTerrain(app);
  EXPECT_TRUE(callsWith("gpuUpdateTextureRegion").empty());
  // A rectangle reaching past the grid is cut to it.
  widenCellRect(mv().dirtyCells, 195, 95, 230, 130);
  gpu.clear();
  uploadTerrainDirty(app);
  uploads = callsWith("gpuUpdateTextureRegion");
  ASSERT_EQ(uploads.size(), 1u);
  // The last column is 199 and the last row 99, so 195 to 199 and 95 to 99 leave five cells each
  // way.
  EXPECT_NE(uploads[0].find(", 195, 95, 5, 5,"), std::string::npos) << uploads[0];
}

TEST_F(ModelTerrain, AResizedGridRebuildsTheTerrainAndAPendingRectangleWaitsForIt) {
  resizeReliefGrid(*relief, 100, 50);
  widenCellRect(mv().dirtyCells, 0, 0, 3, 3);
  gpu.clear();
  // The terrain still has the old size here, so nothing may be sent to its texture; the model must
  // be flagged as changed instead, and the update below then rebuilds it.
  uploadTerrainDirty(app);
  EXPECT_TRUE(callsWith("gpuUpdateTextureRegion").empty());
  EXPECT_TRUE(actionsOf(app).modelChanged);
  selected = {bump->id};
  int64_t paints = mv().overlayPaints;
  updateModelTerrain(app);
  EXPECT_EQ(mv().terrain->cols, 100);
  EXPECT_EQ(mv().terrain->rows, 50);
  EXPECT_FALSE(actionsOf(app).modelChanged);
  // A new terrain and a new selection arrive in the same update and must share one paint.
  EXPECT_EQ(mv().overlayPaints - paints, 1);
  EXPECT_DOUBLE_EQ(mv().terrain->cell, relief->cell);
}

TEST_F(ModelTerrain, OverlayPaintsAreCutToTheGrid) {
  ComponentPtr masked = addField(60, 40, 6, 6, [](int, int) { return 2.0; }, true);
  selected = {masked->id};
  // A key that matches no real state makes the next update repaint, so the overlay is current
  // before the direct paint is measured.
  mv().overlayKey = "stale";
  updateModelTerrain(app);
  gpu.clear();
  paintModelOverlay(app, 60, 40, 62, 40);
  auto uploads = callsWith("gpuUpdateTextureRegion");
  ASSERT_EQ(uploads.size(), 1u);
  // Both corners belong to the rectangle: columns 60 to 62 and the single row 40 make 3 by 1.
  EXPECT_NE(uploads[0].find(", 60, 40, 3, 1,"), std::string::npos) << uploads[0];
  // Nothing outside the grid is painted.
  gpu.clear();
  paintModelOverlay(app, 300, 300, 400, 400);
  EXPECT_TRUE(callsWith("gpuUpdateTextureRegion").empty());
}

TEST_F(ModelTerrain, TheOverlayKeyNamesWhatItShows) {
  ComponentPtr other = addField(100, 50, 4, 4, [](int, int) { return 1.0; });
  selected = {other->id, bump->id};
  // Each entry is the id and the cell position, in the order of the selection, so moving a
  // component alters the key and causes a repaint.
  EXPECT_EQ(modelOverlayKey(app), std::to_string(other->id) + ":100,50;" + std::to_string(bump->id) + ":20,10;");
  // An id with no component behind it is skipped and leaves no entry in the key.
  selected = {other->id, 9999};
  EXPECT_EQ(modelOverlayKey(app), std::to_string(other->id) + ":100,50;");
  mv().fitDisplay = true;
  EXPECT_EQ(modelOverlayKey(app).rfind("fit:", 0), 0u);
}

// One component, centred under the camera target, whose source is sampled more finely than the
// terrain grid. The renderer is created before the terrain update because the tests need its
// camera.
class DetailNeed_ : public ModelFixture {
 protected:
  ComponentPtr fine;
  void SetUp() override {
    ModelFixture::SetUp();
    fine = addField(40, 40, 20, 20, [](int i, int j) { return 0.2 * std::sin(i * 0.5) + 0.2 * j; });
    ensureSourceRef(*fine);
    // Edits a copy and swaps it in, so any other holder of the old reference keeps its values.
    auto ref = std::make_shared<SourceRef>(*fine->ref);
    ref->m[0] = ref->m[3] = 0.05;  // the source holds detail ten times finer than the grid
    fine->ref = ref;
    app.renderer3d = newRenderer3D();
    updateModelTerrain(app);
  }
  // Aims at the middle of the component: cells 40 to 60 at 0.5 per cell span 20 to 30 on both
  // axes. Pitch and yaw are left as they are.
  void lookFrom(double distance) {
    OrbitCamera& c = app.renderer3d->camera;
    c.target = {25, 25, 0};
    c.distance = distance;
    c.viewWidth = c.viewHeight = 600;
  }
};

TEST_F(DetailNeed_, DetailIsAskedForOnlyWhereAPixelIsFinerThanTheGrid) {
  struct Case {
    const char* what;
    double distance, viewHeight;
    bool wanted;
  };
  const Case cases[] = {
      {"seen from afar", 3000, 600, false},
      {"a seven-pixel view", 20, 7, false},
      {"close enough", 20, 600, true},
  };
  for (const Case& k : cases) {
    lookFrom(k.distance);
    // The height is passed separately from the camera, whose own view size stays 600, so the
    // seven-pixel case tests this argument alone.
    mirsel::DetailNeed need = visibleDetailNeed(app, k.viewHeight);
    if (!k.wanted) {
      EXPECT_TRUE(isEmpty(need.bounds)) << k.what;
      // No need is expressed as empty bounds together with an infinite finest size.
      EXPECT_TRUE(std::isinf(need.finest)) << k.what;
      continue;
    }
    EXPECT_DOUBLE_EQ(need.bounds.minX, 20) << k.what;
    EXPECT_DOUBLE_EQ(need.bounds.maxX, 30) << k.what;
    // The answer must be finer than the grid's 0.5 but no finer than the source's 0.05.
    EXPECT_LE(need.finest, 0.4) << k.what;
    EXPECT_GE(need.finest, 0.05) << k.what;
  }
  // A component without finer detail of its own never asks.
  fine->ref.reset();
  // The same view as the case that did ask, so only the removed reference can explain the empty
  // answer.
  lookFrom(20);
  EXPECT_TRUE(isEmpty(visibleDetailNeed(app, 600).bounds));
}

TEST_F(DetailNeed_, AComponentOffScreenAsksForNothing) {
  lookFrom(20);
  // Looking almost straight down from 20 away, the target is 60 units past the component's right
  // edge at x = 30.
  app.renderer3d->camera.target = {90, 10, 0};
  app.renderer3d->camera.pitch = 1.5;
  EXPECT_TRUE(isEmpty(visibleDetailNeed(app, 600).bounds));
}

}  // namespace
}  // namespace mirsel::viewtest
