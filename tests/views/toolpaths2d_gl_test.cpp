// The 2D view's toolpath layer on llvmpipe: which toolpaths are drawn and counted, the target of a
// view narrower than 8 pixels, every segment's computed pixels covered in the read-back, and the
// hover that shows direction arrows. The read-back goes to the scratch folder as a PNG.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "canvas_pixels.h"
#include "gl_window.h"
#include "platform/recordingwindow.h"
#include "state/appcontext.h"
#include "support/testsupport.h"
#include "support/ui_fixture.h"
#include "ui/canvas.h"
#include "ui/context.h"
#include "views/batches.h"
#include "views/renderer3d.h"
#include "toolpaths/toolpath.h"
#include "views/toolpathdisplay.h"
#include "views/toolpaths2d.h"
#include "views/view2d.h"
#include "views/viewsstate.h"

namespace mirsel {
namespace toolpaths2d_gl_test {
namespace {

using uitest::moveTo;
using uitest::pressAt;

constexpr int32_t kW = 400, kH = 300;

// A GL context, a UI over a window that no display backs, the Canvas and the 3D renderer; the view
// fills the window at 2 px/mm centred on (50, 25) mm.
class ToolpathLayer : public ::testing::Test {
 protected:
  void SetUp() override {
    ensureViewsGlContext();
    releaseToolpathLayer2D();
    makeUi(kW, kH);
    app.renderer3d = newRenderer3D();
    app.document = makeDocument();
    app.settings.showToolpathArrows = true;
    viewsOf(app).viewRect = {0, 0, kW, kH};
    viewsOf(app).viewZoom = 2;
    viewsOf(app).viewCentreX = 50;
    viewsOf(app).viewCentreY = 25;
  }
  void TearDown() override {
    releaseToolpathLayer2D();
    clearToolpathLines(viewsOf(app));
    app.renderer3d.reset();
    releaseCanvasGpu(*canvas);
  }
  void makeUi(int32_t w, int32_t h) {
    auto window = std::make_shared<Window>();
    window->platform = std::make_shared<RecordingPlatformWindow>(w, h, 1.0);
    window->width = w;
    window->height = h;
    window->scale = 1;
    if (canvas) releaseCanvasGpu(*canvas);
    canvas = newCanvasPipeline();
    static GlyphAtlasPtr font = loadGlyphAtlas(uitest::kDejaVu);
    ui = newUiContext(window, canvas, font, font);
    app.ui = ui;
    app.canvas = canvas;
  }
  // A toolpath with its line batch of the given segments (design mm, z 0) in one colour.
  Toolpath addToolpath(const std::vector<std::array<double, 4>>& segments, Rgba8 color) {
    Toolpath tp = newToolpath("tp", "Profile", Tool{});
    app.document->toolpaths.push_back(tp);
    LineBatchRef b = newLineBatch();
    for (const auto& s : segments) addLineSegment(*b, {s[0], s[1], 0}, {s[2], s[3], 0}, color);
    keepToolpathLineOwner(viewsOf(app), tp, b);
    viewsOf(app).toolpathLinesStale = false;
    return tp;
  }
  // One frame of the layer with the pointer at (px, py); the Canvas read back.
  Pixels drawFrame(double px = -10, double py = -10, bool leftHeld = false) {
    handleUiEvent(*ui, moveTo(px, py));
    if (leftHeld) handleUiEvent(*ui, pressAt(px, py));
    beginUiFrame(*ui, 1.0 / 60);
    drawToolpathsGpu2D(app);
    Pixels p = renderCanvasPixels(*canvas, int32_t(ui->window->width), int32_t(ui->window->height));
    endUiFrame(*ui);
    if (leftHeld) handleUiEvent(*ui, uitest::releaseAt(px, py));
    return p;
  }
  AppContext app;
  CanvasPtr canvas;
  UiContextPtr ui;
};

// A line 1 px wide centred on a pixel boundary covers half of two rows, each keeping about half of
// the line's colour.
bool lit(const Pixels& p, int x, int y, int channel) {
  if (x < 0 || y < 0 || x >= p.width || y >= p.height) return false;
  return rgbFromTop(p, x, y)[size_t(channel)] > 24;
}

int countLit(const Pixels& p, int channel) {
  int n = 0;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) n += lit(p, x, y, channel);
  return n;
}

TEST_F(ToolpathLayer, OnlyVisibleToolpathsOfThisSheetAndSideAreDrawnAndCounted) {
  app.document->job.doubleSided = true;
  const Rgba8 red{255, 0, 0, 255}, green{0, 255, 0, 255}, blue{0, 0, 255, 255};
  addToolpath({{10, 10, 90, 10}, {90, 10, 90, 40}, {90, 40, 10, 40}}, red);
  addToolpath({{20, 20, 80, 30}}, blue)->visible = false;
  addToolpath({{20, 25, 80, 25}}, blue)->sheet = 1;
  addToolpath({{20, 30, 80, 20}}, blue)->side = 1;
  addToolpath({}, blue);
  addToolpath({{50, 5, 50, 45}, {10, 5, 12, 45}}, green);
  const Pixels p = drawFrame(200, 150);
  savePng(p, testsupport::scratchPath("toolpaths2d-layer.png"));
  EXPECT_EQ(viewsOf(app).toolpathSegments2D, 5);
  EXPECT_GT(countLit(p, 0), 100);
  EXPECT_GT(countLit(p, 1), 50);
  EXPECT_EQ(countLit(p, 2), 0);
  // The canvas got one textured rectangle over the whole view.
  int images = 0;
  for (const CanvasVertex& v : recordedTriangles(*canvas))
    images += int(v.q[2]) == int(DrawMode::premultipliedImage);
  EXPECT_EQ(images, 6);
}

// The resolved samples of an edge hold the line's colour premultiplied by its coverage: drawn as
// such, the rows across a line add up to one line's worth of colour, full and half-transparent
// colours alike, and nowhere brighter than the line itself.
TEST_F(ToolpathLayer, EdgesKeepTheirCoverageOfTheLinesColour) {
  struct Case {
    Rgba8 color;
    double expectedSum;  // red summed across the line over the black background
  };
  for (const Case& c : {Case{{255, 0, 0, 255}, 255}, Case{{255, 0, 0, 128}, 128}}) {
    SCOPED_TRACE(int(c.color[3]));
    clearToolpathLines(viewsOf(app));
    app.document->toolpaths.clear();
    // Nearly level, so the line crosses each column at a different height within the pixels.
    addToolpath({{10, 20.1, 90, 29.9}}, c.color);
    const Pixels p = drawFrame();
    double worst = 0;
    int columns = 0;
    for (int x = 130; x < 270; x += 3) {
      int sum = 0, peak = 0;
      for (int y = 0; y < kH; ++y) {
        const int red = rgbFromTop(p, x, y)[0];
        sum += red;
        peak = std::max(peak, red);
      }
      EXPECT_LE(peak, int(c.color[3]) + 2) << "column " << x;
      worst = std::max(worst, std::abs(sum - c.expectedSum));
      ++columns;
    }
    EXPECT_GT(columns, 30);
    EXPECT_LE(worst, 0.12 * c.expectedSum);
  }
}

TEST_F(ToolpathLayer, NothingQualifyingLeavesTheTargetsAndDrawsNothing) {
  addToolpath({{10, 10, 90, 10}}, {255, 0, 0, 255})->visible = false;
  const Pixels p = drawFrame();
  EXPECT_EQ(viewsOf(app).toolpathSegments2D, 0);
  EXPECT_FALSE(toolpathLayer2D().multisampled);
  EXPECT_TRUE(canvas->vertices.empty());
  EXPECT_EQ(countLit(p, 0), 0);
}

TEST_F(ToolpathLayer, AViewFivePixelsWideRendersIntoEightAndIsStretchedOverIt) {
  makeUi(5, 300);
  viewsOf(app).viewRect = {0, 0, 5, 300};
  addToolpath({{50, -100, 50, 200}}, {255, 0, 0, 255});
  const Pixels p = drawFrame();
  const ToolpathLayer2D& layer = toolpathLayer2D();
  ASSERT_TRUE(layer.multisampled);
  EXPECT_EQ(layer.multisampled->width, 8);
  EXPECT_EQ(layer.multisampled->height, 300);
  EXPECT_EQ(layer.multisampled->samples, 4);
  ASSERT_TRUE(layer.resolved);
  EXPECT_EQ(layer.resolved->width, 8);
  EXPECT_EQ(layer.resolved->samples, 0);
  // The image spans exactly the 5 x 300 view, its top row from the target's top (v 1).
  double x0 = 1e9, x1 = -1e9, y0 = 1e9, y1 = -1e9;
  for (const CanvasVertex& v : canvas->vertices) {
    if (int(v.q[2]) != int(DrawMode::premultipliedImage)) continue;
    x0 = std::min(x0, double(v.x)), x1 = std::max(x1, double(v.x));
    y0 = std::min(y0, double(v.y)), y1 = std::max(y1, double(v.y));
    if (v.y == 0) {
      EXPECT_FLOAT_EQ(v.v, 1);
    } else {
      EXPECT_FLOAT_EQ(v.v, 0);
    }
  }
  EXPECT_DOUBLE_EQ(x0, 0);
  EXPECT_DOUBLE_EQ(x1, 5);
  EXPECT_DOUBLE_EQ(y0, 0);
  EXPECT_DOUBLE_EQ(y1, 300);
  // The line x = 50 runs down the middle of the target, stretched into the view's middle: every row
  // shows it, and only near the middle.
  int rows = 0;
  for (int y = 0; y < 300; ++y) {
    rows += lit(p, 1, y, 0) || lit(p, 2, y, 0) || lit(p, 3, y, 0);
    EXPECT_FALSE(lit(p, 0, y, 0));
    EXPECT_FALSE(lit(p, 4, y, 0));
  }
  EXPECT_EQ(rows, 300);
  // The same size next frame keeps the targets; another size makes new ones.
  const GpuTarget kept = layer.multisampled;
  drawFrame();
  EXPECT_EQ(toolpathLayer2D().multisampled, kept);
  viewsOf(app).viewRect = {0, 0, 5, 200};
  drawFrame();
  EXPECT_NE(toolpathLayer2D().multisampled, kept);
  EXPECT_EQ(toolpathLayer2D().multisampled->height, 200);
}

TEST_F(ToolpathLayer, EverySegmentsComputedPixelsAreCoveredWithinOnePixel) {
  // Segments in every direction, some running off the view, at a zoom with fractional pixels.
  viewsOf(app).viewZoom = 2.37;
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> xs(-40, 140), ys(-40, 90);
  std::vector<std::array<double, 4>> segments;
  for (int i = 0; i < 60; ++i) segments.push_back({xs(rng), ys(rng), xs(rng), ys(rng)});
  addToolpath(segments, {255, 255, 255, 255});
  const Pixels p = drawFrame();
  savePng(p, testsupport::scratchPath("toolpaths2d-coverage.png"));
  EXPECT_EQ(viewsOf(app).toolpathSegments2D, 60);
  const ViewXform x = viewXformOf(app);
  int checked = 0, missed = 0;
  for (const auto& s : segments) {
    const Vec2 a = worldToScreen2D(x, {s[0], s[1]}), b = worldToScreen2D(x, {s[2], s[3]});
    const int n = int(std::ceil(dist(a, b))) + 1;
    for (int k = 0; k <= n; ++k) {
      const Vec2 q = a + (b - a) * (double(k) / n);
      if (q.x < 1 || q.y < 1 || q.x > kW - 1 || q.y > kH - 1) continue;
      checked += 1;
      bool near = false;
      for (int dy = -1; dy <= 1 && !near; ++dy)
        for (int dx = -1; dx <= 1 && !near; ++dx) near = lit(p, int(std::floor(q.x)) + dx, int(std::floor(q.y)) + dy, 0);
      if (!near && ++missed <= 5) ADD_FAILURE() << "no line near " << q.x << ", " << q.y;
    }
  }
  EXPECT_GT(checked, 2000);
  EXPECT_EQ(missed, 0);
  // And nothing lit far from every segment: the picture is not shifted or flipped.
  auto nearSomeSegment = [&](double px, double py) {
    for (const auto& s : segments) {
      const Vec2 a = worldToScreen2D(x, {s[0], s[1]}), b = worldToScreen2D(x, {s[2], s[3]});
      const Vec2 d = b - a;
      const double t = std::clamp(dot(Vec2{px, py} - a, d) / std::max(lengthSq(d), 1e-12), 0.0, 1.0);
      if (dist(a + d * t, {px, py}) <= 2) return true;
    }
    return false;
  };
  int stray = 0;
  for (int y = 0; y < kH; ++y)
    for (int xpix = 0; xpix < kW; ++xpix)
      if (lit(p, xpix, y, 0) && !nearSomeSegment(xpix + 0.5, y + 0.5)) stray += 1;
  EXPECT_EQ(stray, 0);
}

TEST_F(ToolpathLayer, ArrowsOnlyForTheNearestToolpathWhileTheSettingIsOnAndNoButtonHeld) {
  // Cuts across the view; the pointer at the view's centre (50, 25) mm lies 3 mm from the first
  // and 1 mm from the second and the third: the earlier of the tie wins.
  const Rgba8 colours[] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}};
  int k = 0;
  for (double y : {22.0, 26.0, 24.0}) {
    Toolpath tp = newToolpath("cut", "Profile", Tool{});
    tp->color = {colours[k][0] / 255.0f, colours[k][1] / 255.0f, colours[k][2] / 255.0f};
    rapidMove(*tp, 10, y, 5);
    plungeMove(*tp, 10, y, -1, 300);
    feedMove(*tp, 90, y, -1, 1000);
    app.document->toolpaths.push_back(tp);
    ++k;
  }
  // The arrows drawn in the frame: none when the batch stays empty.
  auto arrows = [&](double px, double py, bool leftHeld = false) {
    if (const ArrowBatchRef m = toolpathDisplayCache().markers) clearArrowBatch(*m);
    drawFrame(px, py, leftHeld);
    const ArrowBatchRef m = toolpathDisplayCache().markers;
    return m ? m->instances : std::vector<ArrowInstance>{};
  };
  const std::vector<ArrowInstance> shown = arrows(200, 150);
  ASSERT_FALSE(shown.empty());
  for (const ArrowInstance& a : shown) {
    EXPECT_NEAR(a.y, 26, 1e-4);
    EXPECT_EQ(a.color, colours[1]);
  }
  EXPECT_TRUE(arrows(200, 150, true).empty());  // the left button held
  app.settings.showToolpathArrows = false;
  EXPECT_TRUE(arrows(200, 150).empty());
  app.settings.showToolpathArrows = true;
  EXPECT_TRUE(arrows(500, 150).empty());  // the pointer off the view
  releaseToolpathDisplay();
}

// The layer follows the document's toolpaths with no one asking for it: a toolpath calculated
// after the view's first frame is drawn in the next one, its moves rewritten in place are drawn
// as they are now, and a deleted one goes.
TEST_F(ToolpathLayer, ToolpathsCalculatedAfterTheFirstFrameAreDrawn) {
  EXPECT_EQ(countLit(drawFrame(), 2), 0);
  EXPECT_FALSE(viewsOf(app).toolpathLinesStale);

  Toolpath tp = newToolpath("Pocket 1", "Pocket", Tool{});
  rapidMove(*tp, 10, 10, 5);
  plungeMove(*tp, 10, 10, -1, 300);
  feedMove(*tp, 90, 10, -1, 1000);
  app.document->toolpaths.push_back(tp);
  const Pixels one = drawFrame();
  EXPECT_EQ(viewsOf(app).toolpathSegments2D, 3);
  EXPECT_GT(countLit(one, 2), 40);

  feedMove(*tp, 90, 40, -1, 1000);
  markMovesChanged(*tp);
  drawFrame();
  EXPECT_EQ(viewsOf(app).toolpathSegments2D, 4);

  app.document->toolpaths.clear();
  EXPECT_EQ(countLit(drawFrame(), 2), 0);
  EXPECT_EQ(viewsOf(app).toolpathSegments2D, 0);
  releaseToolpathDisplay();
}

TEST_F(ToolpathLayer, StaleLinesAreRebuiltOnce) {
  Toolpath tp = newToolpath("Pocket 1", "Pocket", Tool{});
  rapidMove(*tp, 10, 10, 5);
  plungeMove(*tp, 10, 10, -1, 300);
  feedMove(*tp, 90, 10, -1, 1000);
  app.document->toolpaths.push_back(tp);
  drawFrame();
  const int64_t built = toolpathDisplayCache().entriesBuilt;
  feedMove(*tp, 90, 40, -1, 1000);
  markMovesChanged(*tp);
  viewsOf(app).toolpathLinesStale = true;
  drawFrame();
  drawFrame();
  // Marked stale, the lines are built again once.
  EXPECT_FALSE(viewsOf(app).toolpathLinesStale);
  EXPECT_EQ(toolpathDisplayCache().entriesBuilt, built + 1);
  EXPECT_EQ(viewsOf(app).toolpathSegments2D, 4);
  releaseToolpathDisplay();
}

}  // namespace
}  // namespace toolpaths2d_gl_test
}  // namespace mirsel
