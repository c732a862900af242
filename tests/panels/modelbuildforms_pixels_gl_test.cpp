// The Two Rail Sweep, Rope and Sculpting forms drawn on llvmpipe under the test Xvfb and read back:
// a deleted rail reads "(deleted)" in the muted tone and its warning carries the danger-coloured
// icon, each where the form reported it. The windows are kept as two_rail_sweep_form.png,
// rope_form.png and sculpting_form.png in the scratch folder for a person to look at.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "actions/modelcommands.h"
#include "actions/sourceids.h"
#include "componentforms_support.h"
#include "document/objects.h"
#include "geometry/path.h"
#include "support/panels/glwindow_fixture.h"
#include "panels/formframe.h"
#include "panels/modelbuildforms.h"
#include "panels/profilecommands.h"
#include "support/ui_fixture.h"
#include "ui/context.h"
#include "ui/widgets.h"

namespace mirsel {
namespace {

class ModelBuildFormPixels : public ::testing::Test, public PanelsGlWindow {
 protected:
  void SetUp() override {
    openGlWindow(360, 720, 1);
    model = componentFormsModel(app);
    registerModelBuildForms(app);
  }
  void TearDown() override {
    releaseCanvasGpu(*canvas);
  }
  Pixels formPicture(const std::string& name) {
    return renderPanel([this] { drawOpenForm(app); }, name);
  }

  // The sum of the three channels, 0 to 765.
  static int32_t colourSum(const Color& c) {
    const auto byte = [](float v) { return int32_t(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
    return byte(c.r) + byte(c.g) + byte(c.b);
  }
  // The lowest channel sum of the area (window coordinates, y down): the core of its darkest glyph.
  static int32_t darkestSum(const Pixels& p, const Rect& area) {
    int32_t best = 765;
    for (int32_t y = std::max(0, int32_t(area.y)); y < std::min(p.height, int32_t(area.y + area.h)); ++y)
      for (int32_t x = std::max(0, int32_t(area.x)); x < std::min(p.width, int32_t(area.x + area.w)); ++x) {
        const uint8_t* q = p.at(x, p.height - 1 - y);
        best = std::min(best, int32_t(q[0]) + q[1] + q[2]);
      }
    return best;
  }

  ReliefPtr model;
};

TEST_F(ModelBuildFormPixels, ADeletedRailIsMutedAndItsWarningCarriesTheDangerIcon) {
  const DocObject r1 = addPathObject(*app.document, pathFromPoints({{10, 10}, {90, 10}}, false), "Gone rail");
  const DocObject r2 = addPathObject(*app.document, pathFromPoints({{10, 60}, {90, 60}}, false), "Top rail");
  ProfileFormState& rows = profileFormOf(app);
  rows.rail1 = r1->id;
  rows.rail2 = r2->id;
  deleteObject(*app.document, r1->id);
  app.formKind = FormKind::sweep;
  const Pixels p = formPicture("two_rail_sweep_form.png");
  const Theme& t = ui->theme;

  const Rect deleted = shown.at("(deleted)");
  const Rect named = shown.at("Top rail");
  // The darkest glyph pixel of each name is its tone: the muted grey for the deleted rail, the
  // text colour for the other.
  EXPECT_NEAR(darkestSum(p, deleted), colourSum(t.textMuted), 45);
  EXPECT_NEAR(darkestSum(p, named), colourSum(t.text), 45);
  EXPECT_GT(darkestSum(p, deleted), colourSum(t.text) + 90);

  const std::string warning = "Rail 1's vector has been deleted. Pick another.";
  ASSERT_TRUE(shown.count(warning));
  const Rect notice = shown.at(warning);
  const Rect icon{notice.x, notice.y, 28, 22};
  EXPECT_GT(pixelsNear(p, icon, t.danger, 30), 20);
  EXPECT_GT(pixelsNear(p, {notice.x + 28, notice.y, notice.w - 28, notice.h}, t.textMuted, 30), 12);
  // The warning's red stays in its icon: the rest of the notice is text.
  EXPECT_LT(pixelsNear(p, {notice.x + 28, notice.y, notice.w - 28, notice.h}, t.danger, 30), 3);
}

TEST_F(ModelBuildFormPixels, RopeAndSculptingForms) {
  const DocObject across = addPathObject(*app.document, pathFromPoints({{10, 50}, {150, 50}}, false), "Across");
  const DocObject up = addPathObject(*app.document, pathFromPoints({{40, 10}, {40, 90}}, false), "Up");
  profileFormOf(app).driveCurves = {across->id, up->id};
  openRopeForm(app);
  const Pixels rope = formPicture("rope_form.png");
  EXPECT_TRUE(shown.count("  1 crossing"));
  EXPECT_GT(pixelsNear(rope, shown.at("Apply"), ui->theme.accent, 30), 200);

  const ComponentPtr a = componentFormsBlock(*model, "Relief", 10, 10, 40, 30, 6);
  actionsOf(app).selectedComponentIds = {a->id};
  actionsOf(app).activeComponentId = a->id;
  app.formKind = FormKind::sculpt;
  formPicture("sculpting_form.png");
  EXPECT_TRUE(shown.count("Sculpting: Relief"));
}

}  // namespace
}  // namespace mirsel
