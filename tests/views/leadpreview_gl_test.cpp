// A Profile form's hand-placed lead and tab drawn on llvmpipe from the lead preview itself: the
// lead-in, the overlap along the cut and the lead-out read back in their colours where the preview
// puts them, beside the tool's path rather than on the vector. The picture goes to the scratch
// folder.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

#include "actions/actionsstate.h"
#include "canvas_pixels.h"
#include "document/objects.h"
#include "geometry/path.h"
#include "gpu/glyphatlas.h"
#include "state/viewhelpers.h"
#include "support/testsupport.h"
#include "tools/tool.h"
#include "ui/canvas.h"
#include "ui/context.h"
#include "ui/theme.h"
#include "views/formoverlays.h"
#include "views/formoverlaysources.h"
#include "views/leadpreview.h"
#include "views/projection.h"
#include "overlay_gl_fixture.h"
#include "views_fixture.h"

namespace mirsel {
namespace {

constexpr int32_t kLeadW = 420, kLeadH = 300;

class LeadPreviewGl : public viewtest::OverlayGlFixture {};

void expectRgb(const std::array<int, 3>& got, std::array<double, 3> want, const char* what) {
  for (size_t k = 0; k < 3; ++k) EXPECT_NEAR(got[k], want[k], 8) << what << " channel " << k;
}

std::array<double, 3> rgbOf(int32_t hex, double alpha) {
  const Color c = hexColor(hex, 1);
  return {c.r * 255 * alpha, c.g * 255 * alpha, c.b * 255 * alpha};
}

TEST_F(LeadPreviewGl, LeadAndTabReadBackWhereThePreviewPutsThem) {
  const double zoom = 2;
  const ViewProjector proj =
      newViewProjection([=](double x, double y) { return Vec2{10.5 + zoom * x, 290.5 - zoom * y}; }, zoom);
  // A 60 x 40 rectangle (a 200 mm loop), cut outside with climb by a 6 mm tool: walked clockwise,
  // so along its bottom edge the cut runs from right to left, 3 mm below it.
  const DocObject part = addPath(rectPath(20, 20, 60, 40));
  part->selected = true;
  app.tools = {newTool("End Mill 6mm", ToolKind::endMill, 6)};
  ProfileParams& profile = actionsOf(app).operation.profile;
  profile.side = CutSide::outside;
  profile.direction = CutDirection::climb;
  profile.lead.kind = LeadKind::straight;
  profile.lead.length = 8;
  profile.lead.positions = {{part->id, 0.15, 0.05}};  // lead-in at x = 50, lead-out at x = 30
  profile.tabs.positions = {{part->id, 0.6}};         // on the top edge at x = 60
  FormEditModes modes;
  modes.tabs = modes.leads = true;
  viewtest::setFormEditModes(app, modes);
  FormOverlaySources& src = formOverlaySources(app);
  src.formTabs = [](const AppContext& a) { return openFormTabs(const_cast<AppContext&>(a)); };
  src.leadsEnabled = [](const AppContext&) { return true; };
  src.leadPositions = [&](const AppContext&) { return profile.lead.positions; };
  src.leadGeometry = [](AppContext& a, const LeadPosition& lead) { return leadShapeOf(a, lead); };
  app.formKind = FormKind::profile;

  const LeadPreview preview = leadPreview(app, part->id, 0.15, 0.05);
  ASSERT_TRUE(preview.ok);
  ASSERT_EQ(preview.leadIn.size(), 2u);
  EXPECT_NEAR(preview.leadIn.back().x, 50, 1e-9);
  EXPECT_NEAR(preview.leadIn.back().y, 17, 1e-9);
  EXPECT_NEAR(preview.start.x, 58, 1e-9);
  EXPECT_NEAR(preview.start.y, 13, 1e-9);

  beginCanvas(*canvas, kLeadW, kLeadH);
  drawFormOverlays(app, *canvas, proj);
  const Pixels px = renderCanvasPixels(*canvas, kLeadW, kLeadH);
  savePng(px, testsupport::scratchPath("views-lead-preview.png"));

  auto at = [&](Vec2 design) {
    const Vec2 p = proj.project(design.x, design.y);
    return rgbFromTop(px, p.x, p.y);
  };
  auto mid = [](Vec2 a, Vec2 b) { return Vec2{(a.x + b.x) / 2, (a.y + b.y) / 2}; };
  expectRgb(at(mid(preview.leadIn.front(), preview.leadIn.back())), rgbOf(0x2FA84B, 1), "lead-in");
  expectRgb(at(mid(preview.leadOut.front(), preview.leadOut.back())), rgbOf(0xE5484D, 1), "lead-out");
  // Drawn translucent over a clear target, the overlap keeps its colour and carries its alpha.
  expectRgb(at({40, 17}), rgbOf(0xFF8A00, 1), "overlap on the tool's path");
  expectRgb(at({40, 20}), {0, 0, 0}, "nothing on the vector between the handles");
  expectRgb(at({50, 20}), rgbOf(0x2FA84B, 1), "lead-in handle on the vector");
  expectRgb(at({30, 20}), rgbOf(0xE5484D, 1), "lead-out handle on the vector");
  const Vec2 tab = proj.project(60, 60);
  expectRgb(rgbFromTop(px, tab.x + 2, tab.y + 2), rgbOf(0xFF8A00, 1), "tab square");
}

}  // namespace
}  // namespace mirsel
