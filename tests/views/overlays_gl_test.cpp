// The form overlays drawn by the Canvas on llvmpipe: a Chamfer form's ticks round a contour and its
// hole, a Profile form's lead with its markers and labels, and a manual tab, read back where the
// overlays put them. The picture goes to the scratch folder.
#include <gtest/gtest.h>

#include <array>
#include <memory>

#include "canvas_pixels.h"
#include "document/objects.h"
#include "geometry/path.h"
#include "gpu/glyphatlas.h"
#include "state/viewhelpers.h"
#include "support/testsupport.h"
#include "ui/canvas.h"
#include "ui/context.h"
#include "ui/theme.h"
#include "views/formoverlays.h"
#include "views/formoverlaysources.h"
#include "views/projection.h"
#include "overlay_gl_fixture.h"
#include "views_fixture.h"

namespace mirsel {
namespace {

constexpr int32_t kOverlayW = 420, kOverlayH = 300;

class OverlaysGl : public viewtest::OverlayGlFixture {};

void expectColour(const std::array<int, 3>& got, int32_t hex, const char* what) {
  const Color c = hexColor(hex, 1);
  const std::array<double, 3> want = {c.r * 255, c.g * 255, c.b * 255};
  for (size_t k = 0; k < 3; ++k) EXPECT_NEAR(got[k], want[k], 6) << what << " channel " << k;
}

TEST_F(OverlaysGl, ChamferTicksLeadAndTabReadBack) {
  const double zoom = 2;
  // Offset by half a pixel so that the thin ticks run through pixel centres.
  const ViewProjector proj =
      newViewProjection([=](double x, double y) { return Vec2{10.5 + zoom * x, 290.5 - zoom * y}; }, zoom);
  addPath(pathFromPoints({{10, 10}, {130, 10}, {130, 130}, {10, 130}}, true))->selected = true;
  addPath(pathFromPoints({{50, 50}, {90, 50}, {90, 90}, {50, 90}}, true))->selected = true;
  ChamferFormState chamfer;
  chamfer.params.width = 6;
  chamfer.params.keep = 0;
  chamfer.params.side = CutSide::outside;
  formOverlaySources(app).chamferForm = [&](const AppContext&) { return chamfer; };
  beginCanvas(*canvas, kOverlayW, kOverlayH);
  app.formKind = FormKind::chamfer;
  drawFormOverlays(app, *canvas, proj);

  // A Profile form's lead and a manual tab over the same picture.
  const DocObject edge = addPath(pathFromPoints({{150, 20}, {200, 20}}, false));
  app.formKind = FormKind::profile;
  FormEditModes modes;
  modes.tabs = modes.leads = true;
  viewtest::setFormEditModes(app, modes);
  FormOverlaySources& src = formOverlaySources(app);
  src.formTabs = [&](const AppContext&) { return std::vector<TabPosition>{{edge->id, 0.5}}; };
  src.leadsEnabled = [](const AppContext&) { return true; };
  src.leadPositions = [](const AppContext&) { return std::vector<LeadPosition>{{1, 0, 0}}; };
  src.leadGeometry = [](AppContext&, const LeadPosition&) {
    LeadShape g;
    g.ok = true;
    g.leadIn = {{150, 80}, {165, 100}};
    g.overlap = {{165, 100}, {185, 100}};
    g.leadOut = {{185, 100}, {200, 80}};
    g.inPoint = {165, 100}, g.outPoint = {185, 100};
    return g;
  };
  drawFormOverlays(app, *canvas, proj);
  const Pixels px = renderCanvasPixels(*canvas, kOverlayW, kOverlayH);
  savePng(px, testsupport::scratchPath("views-form-overlays.png"));

  // The outer contour's first tick: 20 mm along its bottom edge (spacing max(480 / 300, 30 mm)),
  // pointing outwards, down; the hole's first tick at (65, 50) points into the hole, up.
  const Vec2 outerTick = proj.project(25, 10 - 3);
  expectColour(rgbFromTop(px, outerTick.x, outerTick.y), 0xE8590C, "outer tick, outside");
  const Vec2 outerInside = proj.project(25, 10 + 3);
  expectColour(rgbFromTop(px, outerInside.x, outerInside.y), 0x000000, "nothing inside the outer contour");
  const Vec2 holeTick = proj.project(65, 50 + 3);
  expectColour(rgbFromTop(px, holeTick.x, holeTick.y), 0xE8590C, "hole tick, inside the hole");
  const Vec2 holeOutside = proj.project(65, 50 - 3);
  expectColour(rgbFromTop(px, holeOutside.x, holeOutside.y), 0x000000, "nothing outside the hole");
  // The lead's markers and paths, the tab's square at the edge's middle.
  const Vec2 in = proj.project(165, 100), out = proj.project(185, 100);
  expectColour(rgbFromTop(px, in.x, in.y), 0x2FA84B, "in marker");
  expectColour(rgbFromTop(px, out.x, out.y), 0xE5484D, "out marker");
  const Vec2 leadIn = proj.project(157.5, 90);
  expectColour(rgbFromTop(px, leadIn.x, leadIn.y), 0x2FA84B, "lead-in");
  const Vec2 tab = proj.project(175, 20);
  expectColour(rgbFromTop(px, tab.x + 2, tab.y + 2), 0xFF8A00, "tab square");
  // The label "In 1" starts 7.5 px right of the marker: some of its pixels are green.
  int labelPixels = 0;
  for (int dx = 8; dx < 30; ++dx)
    for (int dy = -12; dy < -1; ++dy) {
      const auto c = rgbFromTop(px, in.x + dx, in.y + dy);
      labelPixels += c[1] > 100 && c[0] < 120;
    }
  EXPECT_GT(labelPixels, 10);
}

}  // namespace
}  // namespace mirsel
