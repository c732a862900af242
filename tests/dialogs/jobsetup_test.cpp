// The Job Setup window over scripted frames on the recording canvas: the sizes in the job's units,
// the two-sided rows and picture, the material and appearance combos, and the one-column layout of
// a narrow window.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "chooser_fixture.h"
#include "dialogs/jobsetup.h"
#include "document/document.h"
#include "document/sheets.h"
#include "state/appcontext.h"
#include "state/settings.h"
#include "support/ui_fixture.h"
#include "tools/material.h"
#include "ui/canvas.h"
#include "ui/dialogs.h"

namespace mirsel {
namespace {

class JobSetupFrames : public dialogstest::DialogsFixture {
 protected:
  void SetUp() override {
    DialogsFixture::SetUp();
    prepare();
  }
  // A window of another size, with the context's job and library as they were.
  void reopen(int32_t w, int32_t h) {
    makeUi(w, h, 1.0);
    prepare();
  }
  void prepare() {
    app.ui = ui;
    app.settings = defaultSettings();
    if (!app.document) app.document = makeDocument();
    // The rectangle each row reports, of this window's rows only.
    ui->widgetRectReport = [this](const std::string& scope, const std::string& label, const Rect& r) {
      if (scope == "job") shown[label] = r;
    };
    alsoDraw = [this] {
      if (jobSetupWindow(app)) ++oks;
    };
  }
  // Opens a combo row's list and picks its item at the index; a long list opens scrolled so that its
  // selected item shows, with firstShown items above the top.
  void pick(const std::string& combo, int index, double firstShown = 0) {
    const Rect r = at(combo);
    clickAt(r.x + r.w / 2, r.y + r.h / 2);
    const double h = itemHeight(*ui);
    clickAt(r.x + 20, r.y + r.h + 2 + 4 + (index - firstShown) * h + h / 2);
  }
  // The text a number row shows, read from its field once focused.
  std::string shownText(const std::string& row) {
    const Rect r = at(row);
    clickAt(r.x + r.w - 10, r.y + r.h / 2);
    return fieldState(*ui, ui->focusId).editText;
  }
  // Canvas vertices of the last frame in a colour (bytes within 1).
  int verticesIn(float r, float g, float b) const {
    int n = 0;
    const auto near = [](uint8_t v, float c) { return std::abs(int(v) - int(c * 255.0f + 0.5f)) <= 1; };
    for (const CanvasVertex& v : flushedVertices(*canvas))
      n += near(v.r, r) && near(v.g, g) && near(v.b, b) && v.a == 255;
    return n;
  }
  JobSetupState& setup() { return jobSetupOf(app); }

  int oks = 0;
};

TEST_F(JobSetupFrames, ANewJobInInchesShowsInchesAndKeepsMillimetres) {
  app.settings.inches = true;
  loadJobSetup(app, true);
  settle();
  const Job& form = setup().form;
  EXPECT_TRUE(setup().newJob);
  EXPECT_EQ(form.units, Units::inches);
  EXPECT_EQ(unitName(form), "in");
  EXPECT_DOUBLE_EQ(form.width, 304.8);
  EXPECT_DOUBLE_EQ(form.height, 203.2);
  EXPECT_DOUBLE_EQ(form.thickness, 19.05);
  EXPECT_EQ(shownText("Width (X)"), "12");
  EXPECT_EQ(shownText("Height (Y)"), "8");
  EXPECT_EQ(shownText("Thickness (Z)"), "0.75");
  // A typed size is taken in the job's units and kept in millimetres.
  click("Width (X)");
  draw({uitest::keyEvent(Key::a, modControl)});
  draw(uitest::typed(U"10"));
  draw({uitest::keyEvent(Key::enter)});
  EXPECT_NEAR(setup().form.width, 254, 1e-9);
  // Switched to millimetres, the same stock shows in millimetres.
  pick("Units", 0);
  EXPECT_EQ(setup().form.units, Units::mm);
  EXPECT_EQ(shownText("Height (Y)"), "203.2");
  EXPECT_EQ(oks, 0);
}

TEST_F(JobSetupFrames, TheCurrentJobOpensAsSavedAndEachOpeningRefills) {
  Job job = app.document->job;
  job.name = "Sign";
  job.width = 600;
  setJob(*app.document, job);
  loadJobSetup(app, false);
  settle();
  EXPECT_FALSE(setup().newJob);
  EXPECT_EQ(setup().form.name, "Sign");
  EXPECT_EQ(setup().form.width, 600);
  setup().form.width = 10;
  click("Cancel");
  EXPECT_FALSE(has("OK"));
  EXPECT_EQ(app.document->job.width, 600) << "nothing changes before OK";
  loadJobSetup(app, false);
  settle();
  EXPECT_EQ(setup().form.width, 600) << "a cancelled edit is not seen again";
  click("OK");
  EXPECT_EQ(oks, 1);
  EXPECT_FALSE(has("OK"));
}

TEST_F(JobSetupFrames, DoubleSidedShowsTheFlipRowAndThePicture) {
  loadJobSetup(app, true);
  settle();
  EXPECT_FALSE(has("Flip direction"));
  EXPECT_EQ(verticesIn(0.86f, 0.74f, 0.55f), 0);
  click("Double sided");
  draw();
  EXPECT_TRUE(setup().form.doubleSided);
  EXPECT_TRUE(has("Flip direction"));
  EXPECT_TRUE(has("Horizontal"));
  EXPECT_TRUE(has("Vertical"));
  EXPECT_GT(verticesIn(0.86f, 0.74f, 0.55f), 0) << "the top board of the picture";
  click("Horizontal");
  EXPECT_TRUE(setup().form.flipHorizontal);
  click("Single sided");
  draw();
  EXPECT_FALSE(setup().form.doubleSided);
  EXPECT_FALSE(has("Flip direction"));
  EXPECT_EQ(verticesIn(0.86f, 0.74f, 0.55f), 0);
}

TEST_F(JobSetupFrames, AMaterialChoiceEmptiesTheSkinAndAMissingMaterialStays) {
  app.materials = {std::make_shared<MaterialData>(), std::make_shared<MaterialData>()};
  app.materials[0]->name = "Red Oak";
  app.materials[0]->skin = MaterialSkin::oak;
  app.materials[1]->name = "MDF";
  app.materials[1]->skin = MaterialSkin::mdf;
  loadJobSetup(app, true);
  setup().form.material = "Walnut slab";
  setup().form.skin = "Cherry";
  settle();
  setup().form.name = "kept";
  draw();
  EXPECT_EQ(setup().form.material, "Walnut slab") << "a material missing from the library stays in the form";
  EXPECT_EQ(setup().form.skin, "Cherry");
  pick("Material", 2);
  EXPECT_EQ(setup().form.material, "MDF");
  EXPECT_EQ(setup().form.skin, "");
  // The Appearance list opens on MDF's own appearance, 5.5 rows below its top.
  pick("Appearance", materialSkinIndex(MaterialSkin::maple), materialSkinIndex(MaterialSkin::mdf) - 5.5);
  EXPECT_EQ(setup().form.skin, materialSkinName(MaterialSkin::maple));
  pick("Material", 0);
  EXPECT_EQ(setup().form.material, "");
  EXPECT_EQ(setup().form.skin, "");
}

TEST_F(JobSetupFrames, ANarrowWindowStacksTheSectionsInOneColumn) {
  struct Row {
    int32_t width;
    bool twoColumns;
  };
  for (const Row& row : {Row{1000, true}, Row{680, false}}) {
    SCOPED_TRACE(row.width);
    reopen(row.width, 800);
    loadJobSetup(app, true);
    settle();
    const Rect width = at("Width (X)"), sides = at("Single sided"), resolution = at("Model resolution");
    if (row.twoColumns) {
      EXPECT_GT(sides.x, width.x + width.w) << "Job Type stands in the right column";
      EXPECT_LT(sides.y, resolution.y);
    } else {
      EXPECT_LT(sides.x, width.x + width.w / 2) << "Job Type stands below the left column's sections";
      EXPECT_GT(sides.y, resolution.y);
    }
  }
}

}  // namespace
}  // namespace mirsel
