// The Tilt/Fade direction overlay, read from the canvas's draw list: runs of a segment through a
// projector that hides part of it, the band, dashed lines, arrow and pivots in the 2D view, the
// hovered handle, a direction too short to draw, and the 3D view's unfilled band.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "actions/tiltfade.h"
#include "state/appcontext.h"
#include "state/viewhelpers.h"
#include "canvas_drawlist.h"
#include "support/ui_fixture.h"
#include "views_fixture.h"
#include "ui/canvas.h"
#include "views/projection.h"
#include "views/tiltfade2d.h"
#include "views/view2d.h"
#include "views/viewsstate.h"

namespace mirsel {
namespace tiltfade2d_test {
namespace {

using uitest::moveTo;

// One drawn shape: consecutive vertices with the same mode, parameters and colour.
struct Shape {
  DrawMode mode = DrawMode::solid;
  std::array<float, 4> p{};
  std::array<float, 3> q{};
  std::array<uint8_t, 4> rgba{};
  std::vector<Vec2> points;
};

std::vector<Shape> shapes(const Canvas& c) {
  std::vector<Shape> out;
  for (const CanvasVertex& v : c.vertices) {
    Shape s;
    s.mode = DrawMode(uint8_t(v.q[2]));
    s.p = {v.p[0], v.p[1], v.p[2], v.p[3]};
    s.q = {v.q[0], v.q[1], v.q[2]};
    s.rgba = {v.r, v.g, v.b, v.a};
    if (out.empty() || out.back().mode != s.mode || out.back().p != s.p || out.back().q != s.q ||
        out.back().rgba != s.rgba)
      out.push_back(s);
    out.back().points.push_back({v.x, v.y});
  }
  return out;
}


const Color kGreen = makeColor(0.1843f, 0.6588f, 0.2941f, 1);
const Color kRed = makeColor(0.898f, 0.282f, 0.302f, 1);
const Color kWhite = makeColor(1, 1, 1, 1);
const Color kDark = hexColor(0x202020, 0.7);

// The 2D view at 2 px/mm centred on the origin: design (x, y) is screen (400 + 2x, 300 - 2y). The
// direction runs from (0, 0) to (0, -20), screen (400, 300) to (400, 340).
class TiltFadeOverlay : public uitest::UiFixture {
 protected:
  void SetUp() override {
    UiFixture::SetUp();
    app.ui = ui;
    app.canvas = canvas;
    app.formKind = FormKind::tiltFade;
    viewsOf(app).viewRect = {0, 0, 800, 600};
    viewsOf(app).viewZoom = 2;
    setLine({0, 0}, {0, -20}, -1);
  }
  void setLine(Vec2 a, Vec2 b, int32_t dragged, std::vector<int32_t> components = {7}) {
    TiltFadeState& form = tiltFadeOf(app);
    form.startX = a.x, form.startY = a.y, form.endX = b.x, form.endY = b.y;
    form.pointsSet = true;
    form.tiltFadeIds = std::move(components);
    viewsOf(app).tiltHandle = dragged;
  }
  ViewProjector flat() {
    const ViewXform x = viewXformOf(app);
    return newViewProjection([x](double px, double py) { return worldToScreen2D(x, {px, py}); }, x.zoom);
  }
  // One frame with the pointer at (px, py), drawing the overlay; the shapes it drew.
  std::vector<Shape> draw(double px, double py, bool over, const ViewProjector& proj) {
    frame({moveTo(px, py)}, [&] { drawTiltFadeOverlay(app, *canvas, proj, over); });
    return shapes(*canvas);
  }
  static int count(const std::vector<Shape>& all, DrawMode mode, const Color& c) {
    int n = 0;
    for (const Shape& s : all) n += s.mode == mode && sameStoredColor(s.rgba, c);
    return n;
  }
  // A ring of the radius and width around the screen point.
  static bool ring(const std::vector<Shape>& all, Vec2 at, double radius, double width, const Color& c) {
    for (const Shape& s : all)
      if (s.mode == DrawMode::ring && sameStoredColor(s.rgba, c) && std::abs(s.p[0] - at.x) < 1e-3 && std::abs(s.p[1] - at.y) < 1e-3 &&
          std::abs(s.p[2] - radius) < 1e-3 && std::abs(s.q[1] - width) < 1e-3)
        return true;
    return false;
  }
  // The segments of a colour as (start, end, half width).
  static std::vector<std::array<double, 5>> segments(const std::vector<Shape>& all, const Color& c) {
    std::vector<std::array<double, 5>> out;
    for (const Shape& s : all)
      if (s.mode == DrawMode::segment && sameStoredColor(s.rgba, c)) out.push_back({s.p[0], s.p[1], s.p[2], s.p[3], s.q[0]});
    return out;
  }
  AppContext app;
};

TEST(ProjectedRuns, VisibleStretchesOnly) {
  ViewProjector p = newViewProjection([](double x, double y) { return Vec2{x * 10, y * 10}; }, 10);
  // A flat view: the two ends.
  std::vector<std::vector<Vec2>> runs = projectedRuns({0, 0}, {10, 0}, p);
  ASSERT_EQ(runs.size(), 1u);
  ASSERT_EQ(runs[0].size(), 2u);
  EXPECT_DOUBLE_EQ(runs[0][1].x, 100);
  struct Case {
    std::function<bool(double, double)> visible;
    std::vector<size_t> runSizes;
  };
  // 33 samples 0.3125 mm apart.
  const Case cases[] = {
      {[](double x, double) { return x < 5; }, {16}},
      {[](double x, double) { return std::abs(x - 5) > 1; }, {13, 13}},
      {[](double x, double) { return std::abs(x - 5) < 0.1; }, {}},  // one sample alone draws nothing
      {[](double, double) { return false; }, {}},
      {[](double, double) { return true; }, {33}},
  };
  for (const Case& c : cases) {
    p.visible = c.visible;
    runs = projectedRuns({0, 0}, {10, 0}, p);
    std::vector<size_t> sizes;
    for (const auto& r : runs) sizes.push_back(r.size());
    EXPECT_EQ(sizes, c.runSizes);
  }
}

TEST_F(TiltFadeOverlay, NothingWithoutTheFormOrItsComponents) {
  app.formKind = FormKind::move;
  EXPECT_TRUE(draw(600, 500, true, flat()).empty());
  app.formKind = FormKind::tiltFade;
  setLine({0, 0}, {0, -20}, -1, {});
  EXPECT_TRUE(draw(600, 500, true, flat()).empty());
}

TEST_F(TiltFadeOverlay, BandLinesArrowAndPivotsInTheFlatView) {
  // Components 20 mm wide across the direction: 10 mm each side, widened by 2 mm (6 % of 20 is less).
  viewtest::selectComponentOver(app, {-10, -15, 10, -5});
  const std::vector<Shape> all = draw(600, 500, true, flat());
  const Color band = withAlpha(ui->theme.accent, 0.1);
  ASSERT_GE(count(all, DrawMode::solid, band), 1);
  double left = 1e9, right = -1e9;
  for (const Shape& s : all)
    if (s.mode == DrawMode::solid && sameStoredColor(s.rgba, band))
      for (Vec2 q : s.points) left = std::min(left, q.x), right = std::max(right, q.x);
  EXPECT_NEAR(left, 400 - 24, 1e-3);
  EXPECT_NEAR(right, 400 + 24, 1e-3);
  // The start line dashed across at y 300, green, 1.5 px: dashes of 6 px with gaps of 4 over 48 px.
  const auto green = segments(all, kGreen);
  ASSERT_EQ(green.size(), 5u);
  EXPECT_NEAR(std::abs(green[0][2] - green[0][0]), 6, 1e-3);
  EXPECT_NEAR(green[0][1], 300, 1e-3);
  EXPECT_NEAR(green[0][4], 0.75, 1e-6);
  EXPECT_EQ(segments(all, kRed).size(), 5u);
  // The shaft: dark 4 px under white 2 px, from (400, 300) to (400, 340).
  const auto dark = segments(all, kDark);
  ASSERT_EQ(dark.size(), 1u);
  EXPECT_NEAR(dark[0][4], 2, 1e-6);
  EXPECT_NEAR(dark[0][3], 340, 1e-3);
  const auto white = segments(all, kWhite);
  ASSERT_EQ(white.size(), 1u);
  EXPECT_NEAR(white[0][4], 1, 1e-6);
  // The arrowhead at the middle points down the screen: its tip 8 px past (400, 320).
  bool tip = false;
  for (const Shape& s : all)
    if (s.mode == DrawMode::solid && sameStoredColor(s.rgba, kWhite))
      for (Vec2 q : s.points) tip = tip || (std::abs(q.x - 400) < 1e-3 && std::abs(q.y - 328) < 1e-3);
  EXPECT_TRUE(tip);
  // The pivots: white rings of 7 px, none of 10.
  EXPECT_TRUE(ring(all, {400, 300}, 7, 1.5, kWhite));
  EXPECT_TRUE(ring(all, {400, 340}, 7, 1.5, kWhite));
  EXPECT_FALSE(ring(all, {400, 300}, 10, 2, kGreen));
  EXPECT_FALSE(ring(all, {400, 340}, 10, 2, kRed));
}

TEST_F(TiltFadeOverlay, WithoutComponentBoundsTheMarginAloneSetsTheLines) {
  const std::vector<Shape> all = draw(600, 500, true, flat());
  // 2 mm each side: a start line 8 px long, one dash of 6 and the start of the next.
  const auto green = segments(all, kGreen);
  ASSERT_EQ(green.size(), 1u);
  EXPECT_NEAR(green[0][0], 396, 1e-3);
  EXPECT_NEAR(green[0][2], 402, 1e-3);
}

TEST_F(TiltFadeOverlay, TheHoveredHandleGetsItsRing) {
  struct Case {
    uint8_t dragMode;
    int32_t dragged;
    Vec2 pointer;
    bool over;
    int32_t marked;  // 0 start, 1 end, 2 arrow, -1 none
  };
  const Case cases[] = {
      {0, -1, {401, 301}, true, 0},    // over the start pivot
      {0, -1, {400, 339}, true, 1},    // over the end pivot
      {0, -1, {401, 320}, true, 2},    // on the arrow
      {0, -1, {401, 301}, false, -1},  // the pointer may not hover
      {3, -1, {401, 301}, true, -1},   // another drag runs
      {35, 1, {600, 500}, true, 1},    // a pivot drag keeps its ring wherever the pointer goes
      {34, 0, {600, 500}, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.dragMode) * 100 + c.marked);
    app.edit.dragMode = c.dragMode;
    setLine({0, 0}, {0, -20}, c.dragged);
    const std::vector<Shape> all = draw(c.pointer.x, c.pointer.y, c.over, flat());
    EXPECT_EQ(ring(all, {400, 300}, 10, 2, kGreen), c.marked == 0);
    EXPECT_EQ(ring(all, {400, 340}, 10, 2, kRed), c.marked == 1);
    // A hovered arrow thickens both layers of the shaft by 1 px.
    const auto dark = segments(all, kDark), white = segments(all, kWhite);
    ASSERT_EQ(dark.size(), 1u);
    ASSERT_EQ(white.size(), 1u);
    EXPECT_NEAR(dark[0][4], c.marked == 2 ? 2.5 : 2, 1e-6);
    EXPECT_NEAR(white[0][4], c.marked == 2 ? 1.5 : 1, 1e-6);
  }
}

TEST_F(TiltFadeOverlay, ADirectionTooShortDrawsThePivotsAlone) {
  setLine({0, 0}, {0, -5e-7}, -1);
  const std::vector<Shape> all = draw(600, 500, true, flat());
  int segmentsDrawn = 0;
  for (const Shape& s : all) segmentsDrawn += s.mode == DrawMode::segment;
  EXPECT_EQ(segmentsDrawn, 0);
  EXPECT_EQ(count(all, DrawMode::solid, withAlpha(ui->theme.accent, 0.1)), 0);
  EXPECT_TRUE(ring(all, {400, 300}, 7, 1.5, kWhite));
  EXPECT_EQ(count(all, DrawMode::ring, kWhite), 2);  // on top of each other
}

TEST_F(TiltFadeOverlay, TheThreeDViewFillsNoBandAndDrawsTheVisiblePiecesOnly) {
  ViewProjector p = flat();
  // A camera that sees only design y above -12: the end pivot and the lower part of the shaft
  // lie behind it.
  p.visible = [](double, double y) { return y > -12; };
  const std::vector<Shape> all = draw(600, 500, true, p);
  EXPECT_EQ(count(all, DrawMode::solid, withAlpha(ui->theme.accent, 0.1)), 0);
  const auto dark = segments(all, kDark);
  ASSERT_FALSE(dark.empty());
  for (const auto& s : dark) EXPECT_LT(std::max(s[1], s[3]), 300 + 24 + 1e-6);
  EXPECT_TRUE(ring(all, {400, 300}, 7, 1.5, kWhite));
  EXPECT_FALSE(ring(all, {400, 340}, 7, 1.5, kWhite));
  EXPECT_TRUE(segments(all, kRed).empty());  // the end line lies behind the camera
}

}  // namespace
}  // namespace tiltfade2d_test
}  // namespace mirsel
