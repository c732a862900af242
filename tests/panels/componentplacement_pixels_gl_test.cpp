// The placement panel's face diagram drawn for real on llvmpipe under the test Xvfb: the red regions
// of a part above the face and of one below the back face, and the part's bar inside the material,
// lie where the depth scale puts them in the recorded draw list and read back in their colours.
// The panel's picture is written under the build tree for a person to look at.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "support/ui/canvas_gl.h"
#include "actions/actionsstate.h"
#include "componentforms_support.h"
#include "support/panels/glwindow_fixture.h"
#include "panels/componentplacement.h"
#include "relief/relief.h"

namespace mirsel {
namespace {

class PlacementDiagramPixels : public ::testing::Test, public PanelsGlWindow {
 protected:
  void SetUp() override {
    openGlWindow(360, 900, 1);
    relief = componentFormsModel(app);
  }
  void TearDown() override { releaseCanvasGpu(*canvas); }

  // The box of the solid quads of the colour drawn inside r in the last frame; empty when none.
  Bounds solidBox(const Rect& r, const Color& c) const {
    const auto byte = [](float f) { return uint8_t(f * 255.0f); };
    Bounds b;
    for (const CanvasVertex& v : canvas->vertices)
      if (v.q[2] == float(DrawMode::solid) && v.r == byte(c.r) && v.g == byte(c.g) && v.b == byte(c.b) && v.a == byte(c.a) &&
          v.x >= r.x && v.x <= r.x + r.w && v.y >= r.y && v.y <= r.y + r.h) {
        b.minX = std::min(b.minX, double(v.x));
        b.maxX = std::max(b.maxX, double(v.x));
        b.minY = std::min(b.minY, double(v.y));
        b.maxY = std::max(b.maxY, double(v.y));
      }
    return b;
  }
  // Most of the whole pixels of the box, a pixel in from its edges, read back in the colour.
  static void expectFilled(const Pixels& p, const Bounds& b, const Color& c) {
    const double x0 = std::ceil(b.minX) + 1, y0 = std::ceil(b.minY) + 1;
    const Rect inner{x0, y0, std::floor(b.maxX) - 1 - x0, std::floor(b.maxY) - 1 - y0};
    ASSERT_GT(inner.w, 0);
    ASSERT_GT(inner.h, 0);
    EXPECT_GT(pixelsNear(p, inner, c, 9), int32_t(inner.w * inner.h * 0.9));
  }

  ReliefPtr relief;
};

TEST_F(PlacementDiagramPixels, RedRegionsAndThePartBarSitAtTheirDepths) {
  const ComponentPtr part = componentFormsBlock(*relief, "Part", 30, 30, 12, 12, 10);
  const double thickness = app.document->job.thickness;
  const Rect r{10, 10, 300, 106};
  struct Case {
    const char* png;
    double plane;            // the zero plane's depth; the part's top lies 10 mm above it
    double red0, red1;       // the red depths
    double inside0, inside1; // the part's depths inside the material
  };
  for (const Case& c : {Case{"face_diagram_above.png", 7, -3, 0, 0, 7},
                        Case{"face_diagram_below.png", thickness + 4, thickness, thickness + 4, thickness - 6,
                             thickness}}) {
    SCOPED_TRACE(c.png);
    setPlane(*relief, 0, c.plane);
    updateRelief(*relief);
    const Pixels p = renderPanel([&] { faceDiagram(app, part, r); }, c.png);
    // The depth scale: the shallowest of the part's top and the face at 14 px below the top edge,
    // the deeper of the part's bottom and the back face 14 px above the bottom edge.
    const double zmin = std::min(c.plane - 10, 0.0), zmax = std::max(c.plane, thickness);
    const auto yAt = [&](double z) { return r.y + 14 + (z - zmin) / (zmax - zmin) * (r.h - 28); };
    const double bandX = r.x + 82, bandW = r.w - 96;
    const Bounds red = solidBox(r, ui->theme.danger);
    ASSERT_FALSE(isEmpty(red));
    EXPECT_NEAR(red.minY, yAt(c.red0), 0.01);
    EXPECT_NEAR(red.maxY, yAt(c.red1), 0.01);
    EXPECT_NEAR(red.minX, bandX + 0.18 * bandW, 0.01);
    EXPECT_NEAR(red.maxX, bandX + 0.82 * bandW, 0.01);
    expectFilled(p, red, ui->theme.danger);
    const Bounds bar = solidBox(r, ui->theme.accent);
    ASSERT_FALSE(isEmpty(bar));
    EXPECT_NEAR(bar.minY, yAt(c.inside0), 0.01);
    EXPECT_NEAR(bar.maxY, yAt(c.inside1), 0.01);
    expectFilled(p, bar, ui->theme.accent);
  }
}

TEST_F(PlacementDiagramPixels, ThePanelPicture) {
  const ComponentPtr part = componentFormsBlock(*relief, "Part", -6, 30, 12, 12, 4);
  setPlane(*relief, 0, 2);
  updateRelief(*relief);
  actionsOf(app).selectedComponentIds = {part->id};
  actionsOf(app).activeComponentId = part->id;
  renderPanel([&] { componentPropertiesPanel(app, part); }, "component_placement.png");
  EXPECT_TRUE(shown.count("Part extends outside the stock. Red regions cannot be machined from this blank."));
  EXPECT_TRUE(shown.count("The footprint extends beyond the stock. Move or resize this part."));
}

}  // namespace
}  // namespace mirsel
