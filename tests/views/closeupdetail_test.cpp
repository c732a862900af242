// The window of model or stock cells the 3D view refines, and its level under the cell budget; a
// local simulation catching up with the main one in slices, also after a rewind; the fine model
// patch (its settle time, its hold during component drags, its colours and its finer heights); and
// when the preview gets a local simulation and how it follows the main one.
#include "views/closeupdetail.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <memory>
#include <string>
#include <vector>

#include "actions/simstart.h"
#include "forwarding_gpu.h"
#include "gl_window.h"
#include "model_fixture.h"
#include "relief/transform.h"
#include "simulation/heightsurface.h"
#include "simulation/stocksim.h"
#include "tools/material.h"
#include "tools/tool.h"
#include "toolpaths/toolpath.h"
#include "views/camera.h"
#include "views/modelterrain.h"
#include "views/renderer3d.h"
#include "views/terrainpasses.h"
#include "support/testsupport.h"

namespace mirsel {
namespace closeupdetail_test {
namespace {

Bounds box(double x0, double y0, double x1, double y1) {
  Bounds b;
  b.minX = x0, b.minY = y0, b.maxX = x1, b.maxY = y1;
  return b;
}

TEST(RefineWindow, LevelsMarginsClippingAndBudget) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* name;
    Bounds bounds;
    double target, originX;
    int32_t gridCols;
    int64_t budget;
    bool ok;
    int32_t level, i0, j0, i1, j1;
  };
  const Case cases[] = {
      {"0.8 of the cell: level 1", box(10, 10, 20, 20), 0.8, 0, 100, kDetailCellBudget, true, 1, 9, 9, 21, 21},
      {"twice as fine: level 1", box(10, 10, 20, 20), 0.5, 0, 100, kDetailCellBudget, true, 1, 9, 9, 21, 21},
      {"eight times as fine: level 3", box(10, 10, 20, 20), 0.125, 0, 100, kDetailCellBudget, true, 3, 9, 9, 21, 21},
      {"level 3 over the budget: 2", box(10, 10, 20, 20), 0.125, 0, 100, 144 * 16, true, 2, 9, 9, 21, 21},
      {"only level 1 fits", box(10, 10, 20, 20), 0.125, 0, 100, 144 * 4, true, 1, 9, 9, 21, 21},
      {"not even level 1", box(10, 10, 20, 20), 0.125, 0, 100, 144 * 4 - 1, false, 0, 0, 0, 0, 0},
      {"touching the lower edge: clipped", box(-5, -5, 3, 3), 0.5, 0, 100, kDetailCellBudget, true, 1, 0, 0, 4, 4},
      {"past the upper edge: clipped", box(95, 90, 130, 99.5), 0.5, 0, 100, kDetailCellBudget, true, 1, 94, 89, 100, 100},
      {"an origin off zero", box(10, 10, 20, 20), 0.5, 5, 100, kDetailCellBudget, true, 1, 4, 9, 16, 21},
      {"off the grid", box(200, 200, 300, 300), 0.5, 0, 100, kDetailCellBudget, false, 0, 0, 0, 0, 0},
      {"empty bounds", Bounds{}, 0.5, 0, 100, kDetailCellBudget, false, 0, 0, 0, 0, 0},
      {"no target", box(10, 10, 20, 20), inf, 0, 100, kDetailCellBudget, false, 0, 0, 0, 0, 0},
      {"more than a million coarse cells", box(0, 0, 1500, 1500), 0.5, 0, 2000, kDetailCellBudget, false, 0, 0, 0, 0, 0},
      {"absurdly fine", box(10, 10, 20, 20), 1e-300, 0, 100, kDetailCellBudget, true, 7, 9, 9, 21, 21},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DetailWindow w = refineWindow(c.bounds, c.target, c.originX, 0, 1.0, c.gridCols, c.gridCols, c.budget);
    ASSERT_EQ(w.ok, c.ok);
    if (!c.ok) continue;
    EXPECT_EQ(w.level, c.level);
    EXPECT_EQ(w.i0, c.i0);
    EXPECT_EQ(w.j0, c.j0);
    EXPECT_EQ(w.i1, c.i1);
    EXPECT_EQ(w.j1, c.j1);
    EXPECT_EQ(w.cols, (c.i1 - c.i0) << c.level);
    EXPECT_EQ(w.rows, (c.j1 - c.j0) << c.level);
    EXPECT_DOUBLE_EQ(w.cell, 1.0 / (1 << c.level));
    EXPECT_DOUBLE_EQ(w.originX, c.originX + c.i0);
    EXPECT_DOUBLE_EQ(w.originY, c.j0);
    EXPECT_LE(int64_t(w.cols) * w.rows, c.budget);
  }
}

TEST(CatchUpSim, SlicesOf4000MovesAndAReplayAfterARewind) {
  ensureViewsGlContext();
  StockSimRef sim = newStockSim(0, 0, 20, 20, -5, 0, 64);
  resetStock(*sim);
  SimToolRun run;
  run.tool = newTool("t", ToolKind::endMill, 1);
  run.firstMove = 0;
  run.moveCount = 9000;
  for (int i = 0; i < 9000; ++i) {
    SimMove m;
    const float x = float(i % 100) * 0.2f;
    m.p0 = {x, 5, -1};
    m.p1 = {x + 0.1f, 5, -1};
    m.colour = {0.2f, 0.4f, 0.6f, 1};
    sim->moves.push_back(m);
  }
  sim->zShifts.assign(sim->moves.size(), 0.0f);
  sim->toolRuns.push_back(run);
  sim->movesUploaded = false;

  struct Step {
    int32_t target;
    bool caughtUp;
    int32_t done;
  };
  const Step steps[] = {
      {9000, false, 4000}, {9000, false, 8000}, {9000, true, 9000}, {9000, true, 9000},
      {6500, false, 4000},  // rewound: from the uncut block again
      {6500, true, 6500},   {6500, true, 6500}, {0, true, 0},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(testing::Message() << s.target << " from " << sim->done);
    EXPECT_EQ(catchUpSim(*sim, s.target), s.caughtUp);
    EXPECT_EQ(sim->done, s.done);
  }
  releaseSimGpu(*sim);
}

// A GPU that keeps the last data given to each texture, so that a test can read what a surface was
// sent, and counts the uploads.
class KeepingGpu : public ForwardingGpu {
 public:
  std::map<const void*, std::vector<uint8_t>> data;
  int32_t uploads = 0;
  void setTextureData(const GpuTexture& texture, int32_t width, int32_t height, const void* bytes, bool linear,
                      bool clamp) override {
    ++uploads;
    const auto* b = static_cast<const uint8_t*>(bytes);
    if (b) data[texture.get()].assign(b, b + size_t(width) * size_t(height) * 4);  // both formats: 4 bytes a cell
    inner.setTextureData(texture, width, height, bytes, linear, clamp);
  }
};

// A model of 0.5 mm cells holding one component made 10 times smaller from its source, so that its
// source holds a ripple of 0.4 mm period that the model grid cannot show, and a plain one beside it.
class CloseUpModel : public viewtest::ModelFixture {
 protected:
  static constexpr double kRipplePeriodMm = 0.4;
  void SetUp() override {
    useRecordingGpu = false;
    if (onRealGpu) ensureViewsGlContext();
    else keepingScope.emplace(keeping);
    ModelFixture::SetUp();
    fine = addField(50, 0, 100, 100, [](int i, int) { return 2 + std::sin(2 * M_PI * i / 8.0); });
    ensureSourceRef(*fine);
    scaleComponent(*fine, 0.1, 0.1);  // 5 x 5 mm about (50, 25) mm; a source cell is 0.05 mm
    plain = addField(10, 10, 8, 8, [](int, int) { return 1.0; });
    app.renderer3d = newRenderer3D();
    updateModelTerrain(app);
    mv().clockMs = [this] { return now; };
    lookAt({50, 25, 0}, 20);
  }
  void TearDown() override {
    releaseSimDetail(app);
    if (detail().patch) releaseSurfaceGpu(*detail().patch);
    ModelFixture::TearDown();
  }
  void lookAt(Vec3 target, double distance) {
    OrbitCamera& c = app.renderer3d->camera;
    c.target = target;
    c.distance = distance;
    c.viewWidth = c.viewHeight = 600;
  }
  ModelDetail& detail() { return closeUpDetailOf(app).model; }
  // One frame of the view: whether the patch is shown, how many times it was built, and whether
  // another frame was asked for.
  struct Frame {
    bool shown = false;
    int32_t builds = 0;
    bool redraw = false;
  };
  Frame frame() {
    const int32_t before = keeping.uploads;
    app.redrawRequested = false;
    updateModelDetail(app, 600);
    Bounds rect;
    Frame f;
    f.shown = shownModelDetail(app, rect) != nullptr;
    f.builds = (keeping.uploads - before) / 2;  // heights and colours
    f.redraw = app.redrawRequested;
    return f;
  }
  void changeModel() {
    plain->cellX += 1;
    relief->dirty = true;
  }

  bool onRealGpu = false;  // else on a recording GPU that keeps the uploads
  KeepingGpu keeping;
  std::optional<ForwardingGpuScope> keepingScope;
  ComponentPtr fine, plain;
  double now = 100000;
};

TEST_F(CloseUpModel, RebuildsOnlyWhenSettledAndNeverDuringAComponentDrag) {
  struct Step {
    const char* what;
    std::function<void()> before;
    bool shown;
    int32_t builds;
    bool redraw;
  };
  const Step steps[] = {
      {"the first frame builds at once", [] {}, true, 1, false},
      {"nothing changed", [&] { now += 16; }, true, 0, false},
      {"a selection long after the last change rebuilds at once", [&] { now += 300, selected = {fine->id}; }, true, 1,
       false},
      {"a model change waits for the model to settle", [&] { now += 16, changeModel(); }, false, 0, true},
      {"249 ms after the change it still waits", [&] { now += 249; }, false, 0, true},
      {"250 ms after the change it is rebuilt", [&] { now += 1; }, true, 1, false},
      {"a change during a component move: held and hidden", [&] { now += 1000, app.edit.dragMode = 11, changeModel(); },
       false, 0, false},
      {"still held while the drag goes on changing the model", [&] { now += 16, changeModel(); }, false, 0, false},
      {"the first frame after the drag rebuilds at once", [&] { now += 16, app.edit.dragMode = 0; }, true, 1, false},
      {"a 3D rotate drag that changes nothing keeps the patch", [&] { now += 16, app.edit.dragMode = 29; }, true, 0,
       false},
      {"a selection drag of the design changing the model is not held",
       [&] { now += 1000, app.edit.dragMode = 3, changeModel(); }, false, 0, true},
  };
  for (const Step& s : steps) {
    s.before();
    const Frame f = frame();
    EXPECT_EQ(f.shown, s.shown) << s.what;
    EXPECT_EQ(f.builds, s.builds) << s.what;
    EXPECT_EQ(f.redraw, s.redraw) << s.what;
  }
  for (uint8_t mode : {10, 11, 12, 13, 14, 15, 16, 27, 29}) EXPECT_TRUE(dragHoldsModelDetail(mode)) << int(mode);
  for (uint8_t mode : {0, 1, 2, 3, 9, 17, 20, 28, 30}) EXPECT_FALSE(dragHoldsModelDetail(mode)) << int(mode);
}

TEST_F(CloseUpModel, ThePatchShowsTheSourceRippleAndTheSelectionColour) {
  selected = {fine->id};
  ASSERT_TRUE(frame().shown);
  const HeightSurface& p = *detail().patch;
  ASSERT_LT(p.cell, kRipplePeriodMm / 4);  // fine enough to draw the ripple
  // Where it replaces the model: the window's outline less 1.5 fine cells.
  Bounds rect;
  shownModelDetail(app, rect);
  EXPECT_NEAR(rect.minX, p.origin.x + 1.5 * p.cell, 1e-9);
  EXPECT_NEAR(rect.maxY, p.origin.y + (p.rows - 1.5) * p.cell, 1e-9);
  EXPECT_DOUBLE_EQ(p.zOffset, mv().terrain->zOffset);
  EXPECT_LE(rect.minX, 47.5);  // the component spans 47.5 to 52.5 mm
  EXPECT_GE(rect.maxX, 52.5);

  std::vector<float> h(size_t(p.cols) * p.rows);
  ASSERT_EQ(keeping.data[p.heightTex.get()].size(), h.size() * 4);
  std::memcpy(h.data(), keeping.data[p.heightTex.get()].data(), h.size() * 4);
  const std::vector<uint8_t>& rgba = keeping.data[p.colorTex.get()];
  // Along the middle row inside the component the heights cross their mean about twice per period,
  // as many times as the ripple does; the 0.5 mm model grid could not cross more than 9 times.
  const int32_t row = int32_t((25 - p.origin.y) / p.cell);
  const double x0 = 47.7, x1 = 52.3;
  const int32_t c0 = int32_t(std::ceil((x0 - p.origin.x) / p.cell)), c1 = int32_t((x1 - p.origin.x) / p.cell);
  double mean = 0;
  for (int32_t c = c0; c <= c1; ++c) mean += h[size_t(row) * p.cols + c];
  mean /= (c1 - c0 + 1);
  int32_t crossings = 0;
  for (int32_t c = c0; c < c1; ++c)
    if ((h[size_t(row) * p.cols + c] - mean) * (h[size_t(row) * p.cols + c + 1] - mean) < 0) ++crossings;
  const double expected = 2 * (x1 - x0) / kRipplePeriodMm;
  EXPECT_NEAR(crossings, expected, 3);
  // Inside the selected component the cells show the selection colour, outside the plain one.
  const uint8_t* in = &rgba[(size_t(row) * p.cols + (c0 + c1) / 2) * 4];
  const uint8_t* out = &rgba[(size_t(row) * p.cols + 1) * 4];
  EXPECT_EQ(std::vector<uint8_t>(in, in + 4), (std::vector<uint8_t>{232, 128, 112, 255}));
  EXPECT_EQ(std::vector<uint8_t>(out, out + 4), (std::vector<uint8_t>{205, 192, 168, 255}));
}

TEST_F(CloseUpModel, NoPatchWithoutDetailToShow) {
  struct Case {
    const char* what;
    std::function<void()> arrange;
  };
  const Case cases[] = {
      {"seen from afar", [&] { lookAt({50, 25, 0}, 3000); }},
      {"looking away from the fine component", [&] { app.renderer3d->camera.target = {10, 45, 0}, app.renderer3d->camera.pitch = 1.5; }},
      {"under the Fit Model to Material preview", [&] { views().fitModel.previewActive = true; }},
      {"without components", [&] { relief->components.clear(), relief->dirty = true; }},
  };
  for (const Case& k : cases) {
    ASSERT_TRUE(frame().shown) << k.what;
    const auto kept = relief->components;
    k.arrange();
    EXPECT_FALSE(frame().shown) << k.what;
    Bounds rect;
    EXPECT_EQ(shownModelDetail(app, rect), nullptr) << k.what;
    relief->components = kept;
    relief->dirty = true;
    views().fitModel.previewActive = false;
    lookAt({50, 25, 0}, 20);
    app.renderer3d->camera.pitch = OrbitCamera{}.pitch;
    frame();  // sees the restored model's stamp
    now += 1000;
  }
}

// The preview of a 3D Finishing toolpath on the stock under the fine component, 9000 short moves
// across it, simulated on llvmpipe.
class CloseUpSim : public CloseUpModel {
 protected:
  void SetUp() override {
    onRealGpu = true;
    CloseUpModel::SetUp();
    main = newStockSim(0, 0, 100, 50, -10, 0, 200);  // the model's 0.5 mm cells
    resetStock(*main);
    SimToolRun run;
    run.tool = newTool("t", ToolKind::ballNose, 1);
    run.moveCount = kMoves;
    for (int32_t i = 0; i < kMoves; ++i) {
      SimMove m;
      const float x = 47.5f + float(i % 50) * 0.1f, y = 23 + float(i / 50 % 40) * 0.1f;
      m.p0 = {x, y, -0.5f};
      m.p1 = {x + 0.1f, y, -0.5f};
      m.colour = {0.2f, 0.4f, 0.6f, 1};
      main->moves.push_back(m);
    }
    main->zShifts.assign(main->moves.size(), 0.0f);
    main->toolRuns.push_back(run);
    main->movesUploaded = false;
    finishing = newToolpath("finish", "3D Finishing", run.tool);
    simStartOf(app).stockSim = main;
    simStartOf(app).simToolpaths = {finishing};
  }
  void TearDown() override {
    CloseUpModel::TearDown();
    releaseSimGpu(*main);
  }
  SimDetail& local() { return closeUpDetailOf(app).sim; }
  struct SimFrame {
    bool shown = false;
    int32_t activeDone = -1, pendingDone = -1;  // -1: none
    bool redraw = false;
  };
  SimFrame simFrame(double viewHeight = 600) {
    app.redrawRequested = false;
    updateSimDetail(app, viewHeight);
    SimFrame f;
    Bounds rect;
    f.shown = shownSimDetail(app, rect) != nullptr;
    if (local().active.sim) f.activeDone = local().active.sim->done;
    if (local().pending.sim) f.pendingDone = local().pending.sim->done;
    f.redraw = app.redrawRequested;
    return f;
  }
  void cutMainTo(int32_t moves) {
    if (moves < main->done) resetStock(*main);
    stepSim(*main, moves - main->done);
  }

  static constexpr int32_t kMoves = 9000;
  StockSimRef main;
  Toolpath finishing;
};

TEST_F(CloseUpSim, ALocalSimulationCatchesUp4000MovesAFrameAndReplaysARewind) {
  ViewsState& v = views();
  struct Step {
    const char* what;
    std::function<void()> before;
    bool shown;
    int32_t activeDone, pendingDone;
    bool redraw;
  };
  const Step steps[] = {
      {"the preview at 9000 moves: a local simulation starts with 4000", [&] { cutMainTo(9000); }, false, -1, 4000,
       true},
      {"8000 the next frame", [] {}, false, -1, 8000, true},
      {"caught up, it takes over", [] {}, true, 9000, -1, false},
      {"nothing changed", [] {}, true, 9000, -1, false},
      {"rewound to 6500: replayed from the uncut block", [&] { cutMainTo(6500); }, false, 4000, -1, true},
      {"in step again", [] {}, true, 6500, -1, false},
      {"playing: left alone", [&] { app.edit.simPlaying = true, cutMainTo(7000); }, false, 6500, -1, false},
      {"paused inside a move: left alone",
       [&] { app.edit.simPlaying = false, v.partialMove = main->done, v.partialFraction = 0.5; }, false, 6500, -1, false},
      {"on a whole move again", [&] { v.partialMove = -1, v.partialFraction = 0; }, true, 7000, -1, false},
      {"another material: dropped and made again", [&] { setSimMaterial(*main, MaterialSkin::walnut); }, false, -1, 4000, true},
      {"caught up in the new material", [] {}, true, 7000, -1, false},
      {"another component with fine detail: a wider window catches up behind the shown one",
       [&] {
         ensureSourceRef(*plain);
         scaleComponent(*plain, 0.5, 0.5);
         relief->dirty = true;
       },
       true, 7000, 4000, true},
      {"the wider window takes over", [] {}, true, 7000, -1, false},
  };
  for (const Step& s : steps) {
    s.before();
    const SimFrame f = simFrame();
    EXPECT_EQ(f.shown, s.shown) << s.what;
    EXPECT_EQ(f.activeDone, s.activeDone) << s.what;
    EXPECT_EQ(f.pendingDone, s.pendingDone) << s.what;
    EXPECT_EQ(f.redraw, s.redraw) << s.what;
  }
  ASSERT_TRUE(local().active.sim);
  EXPECT_EQ(local().active.sim->material, MaterialSkin::walnut);
  EXPECT_LT(local().active.sim->cell, main->cell);
  // The display switch between the cut colours and the material follows the preview's.
  main->colourByMove = !main->colourByMove;
  simFrame();
  EXPECT_EQ(local().active.sim->colourByMove, main->colourByMove);
  // Dropped with the preview's simulation.
  releaseSimDetail(app);
  EXPECT_FALSE(local().active.sim);
  EXPECT_TRUE(local().active.key.empty());
}

TEST_F(CloseUpSim, NoLocalSimulationWhereItCannotHelp) {
  // An orthographic camera asks for a cell set by the view's height alone: 600 px gives 1/8 of the
  // 0.5 mm cell over a 14-cell window (112 fine cells), 110 px a quarter (56).
  app.renderer3d->camera.ortho = true;
  struct Case {
    const char* what;
    std::function<void()> arrange;
    double viewHeight;
  };
  const Case cases[] = {
      {"a two-sided preview", [&] { main->mark = 100; }, 600},
      {"no 3D Finishing toolpath", [&] { finishing->opKind = "3D Roughing"; }, 600},
      {"a window of 56 fine cells", [] {}, 110},
      {"no preview simulation", [&] { simStartOf(app).stockSim = nullptr; }, 600},
  };
  for (const Case& k : cases) {
    k.arrange();
    const SimFrame f = simFrame(k.viewHeight);
    EXPECT_FALSE(f.shown) << k.what;
    EXPECT_EQ(f.activeDone, -1) << k.what;
    EXPECT_EQ(f.pendingDone, -1) << k.what;
    main->mark = -1;
    finishing->opKind = "3D Finishing";
    simStartOf(app).stockSim = main;
  }
  // The same preview otherwise gets one.
  EXPECT_TRUE(simFrame(600).shown);
}

// The model drawn on llvmpipe from nearly straight above, close enough for single grid cells to
// show: with the patch in place the ripple of the component's source shows, without it only what
// the 0.5 mm grid keeps of it.
class CloseUpPixels : public CloseUpModel {
 protected:
  static constexpr int32_t kW = 480, kH = 360;
  void SetUp() override {
    onRealGpu = true;
    CloseUpModel::SetUp();
    target = gpuNewTarget(kW, kH, true, 0, TextureFormat::rgba8, true);
    Renderer3D& r = *app.renderer3d;
    r.camera = OrbitCamera{};
    r.camera.target = {50, 25, mv().terrain->zOffset + 2};
    r.camera.distance = 14;
    r.camera.pitch = 1.45;
    r.camera.yaw = 0;
    setViewSize(r, kW, kH);
  }
  void TearDown() override {
    gpuDestroyTarget(target);
    CloseUpModel::TearDown();
  }
  ViewPixels draw(bool withPatch) {
    Renderer3D& r = *app.renderer3d;
    gpuBeginTarget(target, clearColor(0.2, 0.6, 0.3, 1, true));
    TopPass pass;
    Bounds rect;
    HeightSurface* patch = withPatch ? shownModelDetail(app, rect) : nullptr;
    if (patch) pass.hole = {rect.minX, rect.minY, rect.maxX, rect.maxY};
    drawTerrainTop(r, *mv().terrain, pass);
    if (patch) {
      pass.hole = HoleRect{};
      drawTerrainTop(r, *patch, pass);
    }
    gpuEndTarget(nullptr);
    return readPixels(target);
  }
  // How often the brightness along the screen line from a to b crosses its mean.
  int32_t brightnessCrossings(const ViewPixels& p, Vec3 a, Vec3 b) {
    const Vec2 sa = projectToScreen(app.renderer3d->camera, a), sb = projectToScreen(app.renderer3d->camera, b);
    const int32_t n = int32_t(std::hypot(sb.x - sa.x, sb.y - sa.y));
    std::vector<double> lum;
    for (int32_t k = 0; k <= n; ++k) {
      const double t = double(k) / n;
      const int32_t x = int32_t(sa.x + t * (sb.x - sa.x)), y = int32_t(kH - (sa.y + t * (sb.y - sa.y)));
      const uint8_t* c = p.at(x, y);
      lum.push_back(0.299 * c[0] + 0.587 * c[1] + 0.114 * c[2]);
    }
    double mean = 0;
    for (double v : lum) mean += v;
    mean /= double(lum.size());
    int32_t crossings = 0;
    for (size_t k = 1; k < lum.size(); ++k)
      if ((lum[k - 1] - mean) * (lum[k] - mean) < 0) ++crossings;
    return crossings;
  }
  GpuTarget target;
};

TEST_F(CloseUpPixels, ThePatchDrawsTheRippleTheGridCannot) {
  updateModelDetail(app, kH);
  Bounds rect;
  ASSERT_NE(shownModelDetail(app, rect), nullptr);
  const ViewPixels coarse = draw(false), fine = draw(true);
  writePng(coarse, testsupport::scratchPath("closeup-coarse.png"));
  writePng(fine, testsupport::scratchPath("closeup-fine.png"));
  const double z = mv().terrain->zOffset + 2;
  const Vec3 a{47.8, 25, z}, b{52.2, 25, z};
  const int32_t ripple = int32_t(2 * (b.x - a.x) / kRipplePeriodMm);  // 22
  EXPECT_GE(brightnessCrossings(fine, a, b), ripple - 4);
  EXPECT_LE(brightnessCrossings(coarse, a, b), ripple / 2);
}

}  // namespace
}  // namespace closeupdetail_test
}  // namespace mirsel
