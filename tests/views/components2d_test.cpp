// Components in the 2D view read back from the canvas: the selection's outlines, names, frame and
// handles, what is skipped, the other side's mirrored outlines; and the pictures on llvmpipe.
#include <gtest/gtest.h>

#include <cmath>

#include "actions/actionsstate.h"
#include "geometry/path.h"
#include "gl_window.h"
#include "overlay_fixture.h"
#include "relief/relief.h"
#include "views/componentimages.h"
#include "views/components2d.h"
#include "views/renderer3d.h"
#include "views/view2d.h"

namespace mirsel::viewtest {
namespace {

using namespace drawlist;

ComponentPtr fieldComponent(int32_t id, const std::string& name, int32_t cellX, int32_t cellY, int32_t w, int32_t h) {
  auto c = std::make_shared<Component>();
  c->id = id;
  c->name = name;
  c->cellX = cellX, c->cellY = cellY;
  c->field = newHeightGrid(w, h, 0, 0, 1, 1.0f);
  return c;
}

ReliefPtr reliefWith(std::vector<ComponentPtr> comps) {
  auto r = std::make_shared<Relief>();
  r->width = 100, r->height = 50, r->cell = 2, r->ox = 0, r->oy = 0;
  r->components = std::move(comps);
  return r;
}

class Components2D : public OverlayFixture {
 protected:
  void SetUp() override {
    OverlayFixture::SetUp();
    views().viewRect = {0, 0, 800, 600};
    views().viewCentreX = 50, views().viewCentreY = 25;
    views().viewZoom = 2;
  }
  Vec2 toScreen(Vec2 p) { return worldToScreen2D(viewXformOf(app), p); }
  // The screen rectangle of a design box, top-left first.
  Rect rectOf(double x0, double y0, double x1, double y1) {
    const Vec2 a = toScreen({x0, y1}), b = toScreen({x1, y0});
    return {a.x, a.y, b.x - a.x, b.y - a.y};
  }
  static bool sameRect(const Rect& a, const Rect& b) {
    return std::abs(a.x - b.x) < 1e-3 && std::abs(a.y - b.y) < 1e-3 && std::abs(a.w - b.w) < 1e-3 &&
           std::abs(a.h - b.h) < 1e-3;
  }
};

TEST_F(Components2D, SelectedOutlinedAndNamedHiddenOnesSkipped) {
  const Layer hiddenLayer = addLayer(doc(), "hidden");
  hiddenLayer->visible = false;
  ComponentPtr selected = fieldComponent(1, "Selected", 0, 0, 5, 5);
  ComponentPtr active = fieldComponent(2, "Active", 10, 0, 5, 5);
  ComponentPtr plain = fieldComponent(3, "Plain", 20, 0, 5, 5);
  ComponentPtr hidden = fieldComponent(4, "Hidden", 30, 0, 5, 5);
  hidden->visible = false;
  ComponentPtr onHiddenLayer = fieldComponent(5, "OnHiddenLayer", 40, 0, 5, 5);
  onHiddenLayer->layerId = hiddenLayer->id;
  ComponentPtr offScreen = fieldComponent(6, "OffScreen", 2000, 0, 5, 5);
  ComponentPtr noField = fieldComponent(7, "NoField", 0, 10, 5, 5);
  noField->field.reset();
  ReliefPtr relief = reliefWith({selected, active, plain, hidden, onHiddenLayer, offScreen, noField});
  ActionsState& a = actionsOf(app);
  a.activeRelief = relief;
  a.selectedComponentIds = {1, 4, 5, 6, 7};
  a.activeComponentId = 2;
  app.settings.showComponents2D = true;
  const Color accent = app.ui->theme.accent;
  for (bool designSelected : {false, true}) {
    SCOPED_TRACE(designSelected);
    restart();
    doc().objects.clear();
    if (designSelected) addPath(pathFromPoints({{0, 0}, {1, 1}}, false))->selected = true;
    drawComponents2D(app, canvas);
    const auto outlines = only(shapes(), kRectStroke, rgbaOf(accent));
    std::vector<Rect> thick, thin;
    for (const Shape& s : outlines) (std::abs(s.width - 1.5) < 1e-6 ? thick : thin).push_back(s.box);
    // Only the two drawn selected components: cells of 2 mm.
    ASSERT_EQ(thick.size(), 2u);
    EXPECT_TRUE(sameRect(thick[0], rectOf(0, 0, 10, 10)));
    EXPECT_TRUE(sameRect(thick[1], rectOf(20, 0, 30, 10)));
    EXPECT_TRUE(hasLabel("Selected", {thick[0].x + 4, thick[0].y - 4}, accent));
    EXPECT_TRUE(hasLabel("Active", {thick[1].x + 4, thick[1].y - 4}, accent));
    EXPECT_FALSE(hasLabel("Hidden", {rectOf(60, 0, 70, 10).x + 4, rectOf(60, 0, 70, 10).y - 4}, accent));
    // The selected components' frame and handles only while no design object is selected.
    ASSERT_EQ(thin.size(), designSelected ? 0u : 1u);
    if (!designSelected) {
      // Around every selected component with cells, drawn or not.
      EXPECT_TRUE(sameRect(thin[0], rectOf(0, 0, 4010, 10)));
    }
    int squares = 0;
    for (const Shape& s : only(shapes(), kRectStroke, rgbaOf(0x202020))) squares += std::abs(s.box.w - 7) < 1e-4;
    EXPECT_EQ(squares, designSelected ? 0 : 8);
    EXPECT_EQ(only(shapes(), kRing, rgbaOf(0x202020)).size(), designSelected ? 0u : 4u);
  }
  // Without a model nothing is drawn.
  restart();
  a.activeRelief = nullptr;
  drawComponents2D(app, canvas);
  EXPECT_TRUE(canvas.vertices.empty());
}

TEST_F(Components2D, OtherSideOnlyInADoubleSidedJobShowingIt) {
  // The other side's model: a whole component, one masked to cells 1..2 x 0..1, one hidden, and
  // one on another sheet; cells of 2 mm.
  ComponentPtr whole = fieldComponent(1, "Whole", 2, 1, 4, 3);
  ComponentPtr masked = fieldComponent(2, "Masked", 20, 5, 4, 3);
  masked->sheet = 1;  // the first sheet, stored from 1
  masked->mask.assign(12, 0);
  for (int y = 0; y < 2; ++y)
    for (int x = 1; x < 3; ++x) masked->mask[size_t(y) * 4 + size_t(x)] = 255;
  ComponentPtr hidden = fieldComponent(3, "Hidden", 30, 5, 4, 3);
  hidden->visible = false;
  ComponentPtr otherSheet = fieldComponent(4, "OtherSheet", 35, 5, 4, 3);
  otherSheet->sheet = 2;
  ReliefPtr other = reliefWith({whole, masked, hidden, otherSheet});
  // The top side's model is current; the bottom side's is stored, on the same lattice.
  ActionsState& a = actionsOf(app);
  a.activeRelief = reliefWith({});
  a.sideReliefs[1] = other;
  const Color colour = withAlpha(app.ui->theme.accent, 0.55);
  struct Case {
    bool doubleSided, show;
  };
  for (const Case& c : std::vector<Case>{{true, true}, {false, true}, {true, false}}) {
    SCOPED_TRACE(std::to_string(c.doubleSided) + std::to_string(c.show));
    restart();
    doc().job.doubleSided = c.doubleSided;
    app.settings.showOtherSide = c.show;
    drawOtherSideComponents(app, canvas);
    if (!(c.doubleSided && c.show)) {
      EXPECT_TRUE(canvas.vertices.empty());
      continue;
    }
    const Affine2 flip = flipTransform(doc());
    // Each drawn component's mirrored rectangle: every dash lies on one of its edges.
    struct Box {
      double x0, y0, x1, y1;
      const char* name;
    };
    for (const Box& b : {Box{4, 2, 12, 8, "Whole"}, Box{42, 10, 46, 14, "Masked"}}) {
      SCOPED_TRACE(b.name);
      std::vector<Vec2> s;
      for (Vec2 p : {Vec2{b.x0, b.y0}, Vec2{b.x1, b.y0}, Vec2{b.x1, b.y1}, Vec2{b.x0, b.y1}})
        s.push_back(toScreen(applyAffine(flip, p)));
      const double left = std::min(s[0].x, s[1].x), right = std::max(s[0].x, s[1].x);
      const double top = std::min(s[0].y, s[2].y), bottom = std::max(s[0].y, s[2].y);
      double covered = 0;
      for (const Shape& d : only(shapes(), kLine, rgbaOf(colour))) {
        auto onEdge = [&](Vec2 p) {
          const bool inX = p.x >= left - 1e-3 && p.x <= right + 1e-3, inY = p.y >= top - 1e-3 && p.y <= bottom + 1e-3;
          return inX && inY && (std::abs(p.x - left) < 1e-3 || std::abs(p.x - right) < 1e-3 ||
                                std::abs(p.y - top) < 1e-3 || std::abs(p.y - bottom) < 1e-3);
        };
        if (onEdge(d.a) && onEdge(d.b)) {
          covered += std::hypot(d.b.x - d.a.x, d.b.y - d.a.y);
          EXPECT_NEAR(d.width, 1, 1e-6);
        }
      }
      // Each edge dashed afresh, 6 px on and 4 px off.
      auto dashed = [](double length) {
        double on = 0;
        for (double d = 0; d < length; d += 10) on += std::min(6.0, length - d);
        return on;
      };
      EXPECT_NEAR(covered, 2 * dashed(right - left) + 2 * dashed(bottom - top), 1e-3);
      EXPECT_TRUE(hasLabel(std::string(b.name) + " (other side)", {left + 4, top - 4}, colour));
    }
    EXPECT_FALSE(hasLabel("Hidden (other side)", toScreen(applyAffine(flip, {60, 16})) + Vec2{4, -4}, colour));
    // Two components' outlines only: nothing of the hidden one or the other sheet's.
    const auto dashes = only(shapes(), kLine, rgbaOf(colour));
    for (const Shape& d : dashes) {
      const Vec2 p = applyAffine(flip, screenToWorld2D(viewXformOf(app), d.a));
      EXPECT_LT(p.x, 47) << "a dash of a component that should be skipped";
    }
  }
}

// The pictures need the GPU: llvmpipe under the build tree's Xvfb.
class ComponentPictures2D : public ViewsFixture {
 protected:
  void SetUp() override {
    ViewsFixture::SetUp();
    ensureViewsGlContext();
    app.renderer3d = newRenderer3D();
    clearComponentImages();
    views().viewRect = {0, 0, 400, 300};
    views().viewCentreX = 50, views().viewCentreY = 25;
    views().viewZoom = 2;
  }
  void TearDown() override {
    clearComponentImages();
    ViewsFixture::TearDown();
  }
};

TEST_F(ComponentPictures2D, PictureOverItsRectangleRowsFlipped) {
  ComponentPtr shown = fieldComponent(1, "Shown", 5, 5, 8, 4);
  ComponentPtr away = fieldComponent(2, "Away", 500, 5, 8, 4);
  ReliefPtr relief = reliefWith({shown, away});
  actionsOf(app).activeRelief = relief;
  Canvas canvas;
  beginCanvas(canvas, 400, 300);
  const int64_t before = componentImagesRendered();
  drawComponents2D(app, canvas);
  // The component off the view is skipped before its picture is asked for.
  EXPECT_EQ(componentImagesRendered(), before + 1);
  const auto images = only(decode(canvas), kImage);
  ASSERT_EQ(images.size(), 1u);
  const Vec2 tl = worldToScreen2D(viewXformOf(app), {10, 18}), br = worldToScreen2D(viewXformOf(app), {26, 10});
  EXPECT_NEAR(images[0].box.x, tl.x, 1e-3);
  EXPECT_NEAR(images[0].box.y, tl.y, 1e-3);
  EXPECT_NEAR(images[0].box.w, br.x - tl.x, 1e-3);
  EXPECT_NEAR(images[0].box.h, br.y - tl.y, 1e-3);
  EXPECT_EQ(images[0].uv0, (Vec2{0, 1}));
  EXPECT_EQ(images[0].uv1, (Vec2{1, 0}));
  EXPECT_EQ(images[0].colour, rgbaOf(Color{1, 1, 1, 0.92f}));
  // A second frame reuses the picture.
  drawComponents2D(app, canvas);
  EXPECT_EQ(componentImagesRendered(), before + 1);
}

}  // namespace
}  // namespace mirsel::viewtest
