// The Node Edit hint card and a Fillet corner preview drawn by the Canvas on llvmpipe: the card's
// fill and the preview's red stroke are read back where the recorded draw lists put them. The
// picture goes to the scratch folder.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <string>

#include "canvas_pixels.h"
#include "document/objects.h"
#include "geometry/path.h"
#include "gpu/glyphatlas.h"
#include "support/testsupport.h"
#include "ui/canvas.h"
#include "ui/context.h"
#include "ui/theme.h"
#include "views/fillets.h"
#include "views/nodeedit.h"
#include "views/projection.h"
#include "views_fixture.h"

namespace mirsel {
namespace {

constexpr int32_t kGlW = 640, kGlH = 320;

class NodeCutGl : public viewtest::ViewsFixture {
 protected:
  void SetUp() override {
    viewtest::ViewsFixture::SetUp();
    ensureGlContext();
    canvas = newCanvasPipeline();
    app.ui = std::make_shared<UiContext>();
    app.ui->theme = darkTheme();
    app.ui->font = loadGlyphAtlas("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    ASSERT_TRUE(app.ui->font);
    app.ui->scale = 1;
  }
  void TearDown() override {
    releaseCanvasGpu(*canvas);
    viewtest::ViewsFixture::TearDown();
  }
  Pixels render() { return renderCanvasPixels(*canvas, kGlW, kGlH); }
  CanvasPtr canvas;
};


void expectNear(const std::array<int, 3>& got, const Color& c, double alpha, const char* what) {
  const std::array<double, 3> want = {c.r * alpha * 255, c.g * alpha * 255, c.b * alpha * 255};
  for (size_t k = 0; k < 3; ++k) EXPECT_NEAR(got[k], want[k], 6) << what << " channel " << k;
}

TEST_F(NodeCutGl, HintCardAndCornerPreviewReadBack) {
  const double zoom = 4;
  const ViewProjector proj = newViewProjection([=](double x, double y) { return Vec2{20 + zoom * x, 300 - zoom * y}; }, zoom);
  DocObject sq = addPath(rectPath(5, 5, 40, 40));
  sq->selected = true;
  app.edit.toolMode = ToolMode::nodeEdit;
  views().fillet.kind = CornerKind::round;
  views().fillet.radius = 10;

  beginCanvas(*canvas, kGlW, kGlH);
  // The corner preview of the square's lower-right corner (45, 5), the pointer on it.
  cornerPreview(app, 45, 5, 1);
  ASSERT_FALSE(viewsOf(app).filletHover.preview.verts.empty());
  const Vec2 pointerPx = proj.project(45, 5);
  drawCornerPreview(app, *canvas, proj, pointerPx.x, pointerPx.y);
  const size_t previewEnd = canvas->vertices.size();
  const Rect view{240, 0, 400, 320};
  drawNodeEditHints(app, *canvas, view);
  const Rect card = nodeEditHintsRect(app, view);
  ASSERT_GT(card.w, 0);
  ASSERT_GT(canvas->vertices.size(), previewEnd);
  // The recorded lists put the card's fill first after the preview, the full card at alpha 0.88.
  EXPECT_EQ(int(canvas->vertices[previewEnd].q[2]), int(DrawMode::roundRect));
  const Pixels px = render();
  savePng(px, testsupport::scratchPath("views-nodecut.png"));

  const Color red{229 / 255.0f, 57 / 255.0f, 53 / 255.0f, 1};
  // The preview: the fillet's middle and the straight edges on either side of it, 3 px wide.
  const double a = std::acos(-1.0) * 1.75;  // the arc's middle about its centre (35, 15)
  const Vec2 arcMid = proj.project(35 + 10 * std::cos(a), 15 + 10 * std::sin(a));
  expectNear(rgbFromTop(px, arcMid.x, arcMid.y), red, 1, "fillet arc");
  const Vec2 bottom = proj.project(20, 5);
  expectNear(rgbFromTop(px, bottom.x, bottom.y), red, 1, "bottom edge");
  const Vec2 right = proj.project(45, 30);
  expectNear(rgbFromTop(px, right.x, right.y), red, 1, "right edge");
  // The closing edge of the outline too.
  const Vec2 left = proj.project(5, 25);
  expectNear(rgbFromTop(px, left.x, left.y), red, 1, "left edge");
  // Where the corner was, nothing is drawn now.
  expectNear(rgbFromTop(px, pointerPx.x - 2, pointerPx.y + 2), {0, 0, 0, 1}, 1, "cut-off corner");
  // The card: the panel colour at 0.88 over the black clear, inside its top-right corner away from
  // the text; outside it, black.
  expectNear(rgbFromTop(px, card.x + card.w - 4, card.y + 4), app.ui->theme.panelBg, 0.88, "card fill");
  expectNear(rgbFromTop(px, card.x - 4, card.y + card.h / 2), {0, 0, 0, 1}, 1, "left of the card");
}

}  // namespace
}  // namespace mirsel
