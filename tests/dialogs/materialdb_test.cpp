// The Material Database window over scripted frames: a rename carried to the tools' own values, the
// job and the sheet stock; the sheet price of the open job; New and Delete; and the one frame on
// which the window is found closed.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "chooser_fixture.h"
#include "dialogs/materialdb.h"
#include "dialogs/tooldb.h"
#include "document/document.h"
#include "quotes/shoprates.h"
#include "state/appcontext.h"
#include "state/settings.h"

namespace mirsel {
namespace {

// Each frame draws the database window and then polls its closed signal, so the tests act through
// clicks and typing and read the results from the shared app lists. The library starts as Oak,
// Pine, MDF at positions 0 to 2, and the index checks below rely on that order.
class MaterialDbFrames : public dialogstest::DialogsFixture {
 protected:
  void SetUp() override {
    DialogsFixture::SetUp();
    watchRects();
    app.document = makeDocument();
    for (const char* name : {"Oak", "Pine", "MDF"}) {
      Material m = std::make_shared<MaterialData>();
      m->name = name;
      app.materials.push_back(m);
    }
  }
  // Widgets by the rectangle they report.
  void watchRects() {
    // With this hook cleared, positions come from the call that hands over the rectangle itself.
    // The scope is ignored, so of two widgets with the same label the one drawn last is kept.
    ui->widgetReport = nullptr;
    ui->widgetRectReport = [this](const std::string&, const std::string& label, const Rect& r) { shown[label] = r; };
  }
  void drawDialogs() override {
    materialDatabaseWindow(app);
    // The bool is added as 0 or 1, so the sum is the number of frames that reported a close. It is
    // polled once per frame, after the window has handled that frame's input.
    closedFrames += materialDatabaseClosed(app);
    DialogsFixture::drawDialogs();
  }
  Tool toolWithRates(const std::vector<std::string>& materials) {
    // The name takes the list's size before the push, giving T0, T1 and so on. The returned handle
    // and the one in app.tools share one tool, so tests see the window's changes through it.
    Tool t = newTool("T" + std::to_string(app.tools.size()), ToolKind::endMill, 6);
    for (const std::string& m : materials) setToolRates(*t, m, toolDefaultRates(*t));
    app.tools.push_back(t);
    return t;
  }
  static std::vector<std::string> ratesOf(const Tool& t) {
    std::vector<std::string> out;
    for (const ToolRates& r : t->rates) out.push_back(r.material);
    return out;
  }
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const Material& m : app.materials) out.push_back(m->name);
    return out;
  }
  void openWindow() {
    openMaterialDatabase(app);
    settle();
  }
  void pickCombo(const std::string& label, int32_t item) {
    const Rect r = at(label);
    // The popup's rectangle is read only after this click has opened the list. Items start 4
    // pixels below its top; item 2 is hit 2.5 rows further down, in its middle.
    clickAt(r.x + r.w / 2, r.y + r.h / 2);
    const Rect list = ui->popupRect;
    clickAt(list.x + list.w / 3, list.y + 4 + (item + 0.5) * itemHeight(*ui));
  }
  int closedFrames = 0;
};

TEST_F(MaterialDbFrames, RenameReachesToolsJobAndSheets) {
  // One tool has both materials, one only Oak and one only Pine, so a rename that reached the
  // wrong entries would show.
  Tool a = toolWithRates({"Oak", "Pine"}), b = toolWithRates({"Oak"}), c = toolWithRates({"Pine"});
  app.document->job.material = "Oak";
  app.document->sheetStock = {SheetStock{}, SheetStock{}, SheetStock{}};
  app.document->sheetStock[0].material = "Oak";
  app.document->sheetStock[1].material = "Pine";
  app.document->sheetStock[2].material = "Oak";
  openWindow();
  // No row is clicked first: the window opens with the first material, Oak, selected.
  typeInto("matname", U"White oak");
  EXPECT_EQ(names(), (std::vector<std::string>{"White oak", "Pine", "MDF"}));
  EXPECT_EQ(ratesOf(a), (std::vector<std::string>{"White oak", "Pine"}));
  EXPECT_EQ(ratesOf(b), (std::vector<std::string>{"White oak"}));
  EXPECT_EQ(ratesOf(c), (std::vector<std::string>{"Pine"}));
  EXPECT_EQ(app.document->job.material, "White oak");
  EXPECT_EQ(app.document->sheetStock[0].material, "White oak");
  EXPECT_EQ(app.document->sheetStock[1].material, "Pine");
  EXPECT_EQ(app.document->sheetStock[2].material, "White oak");
  EXPECT_TRUE(has("2 tool(s) have their own cutting values for this material (set them in the Tool Database). The "
                  "others use their defaults."));
  // The same name again changes nothing.
  typeInto("matname", U"White oak");
  EXPECT_EQ(ratesOf(a), (std::vector<std::string>{"White oak", "Pine"}));
  EXPECT_EQ(app.document->job.material, "White oak");
}

TEST_F(MaterialDbFrames, SheetPriceOfTheJob) {
  app.document->job.width = 1000;
  app.document->job.height = 500;
  app.document->job.thickness = 18;
  // 1000 x 500 mm is 0.5 square metres, which at 40 each gives the 20 expected below. A price
  // without a unit does not bring up the Price row.
  app.materials[0]->price = 40;
  openWindow();
  EXPECT_FALSE(has("Price"));
  // The enum's value serves as the item index, so the combo must list the units in the enum's
  // order.
  pickCombo("Priced", int32_t(PriceUnit::perSquareMetre));
  EXPECT_EQ(app.materials[0]->priceBy, PriceUnit::perSquareMetre);
  const std::string line = "This job's sheet (1000 x 500 x 18 mm): " + moneyText(app.settings.quoting.rates, 20);
  EXPECT_TRUE(has("Price"));
  EXPECT_TRUE(has(line)) << line;
}

TEST_F(MaterialDbFrames, NewAndDelete) {
  Tool t = toolWithRates({"Pine", "MDF"});
  // MDF is at position 2 in the library but 3 here: this index runs one ahead, and it falls to 0
  // once MDF is deleted.
  toolDbOf(app).materialIndex = 3;  // the tool editor shows MDF
  openWindow();
  click("New");
  ASSERT_EQ(names(), (std::vector<std::string>{"Oak", "Pine", "MDF", "New material"}));
  EXPECT_EQ(materialDbOf(app).selected, 3);
  EXPECT_EQ(app.materials[3]->priceBy, PriceUnit::noPrice);
  EXPECT_EQ(app.materials[3]->skin, MaterialSkin::pine);
  // New left its own material selected, so this removes that one and the library is back to three
  // before MDF goes.
  click("Delete");
  click("MDF");
  click("Delete");
  EXPECT_EQ(names(), (std::vector<std::string>{"Oak", "Pine"}));
  EXPECT_EQ(materialDbOf(app).selected, 1);  // the new last one
  EXPECT_EQ(ratesOf(t), (std::vector<std::string>{"Pine"}));
  EXPECT_EQ(toolDbOf(app).materialIndex, 0);
  // Pine goes here, and the tool's last own values with it.
  click("Delete");
  click("Delete");  // one left: it stays
  EXPECT_EQ(names(), (std::vector<std::string>{"Oak"}));
  EXPECT_TRUE(ratesOf(t).empty());
}

TEST_F(MaterialDbFrames, ClosedOnExactlyOneFrame) {
  draw();
  EXPECT_EQ(closedFrames, 0);
  openWindow();
  draw();
  EXPECT_EQ(closedFrames, 0);
  click("Close");
  EXPECT_FALSE(materialDbOf(app).window->open);
  // Two further frames with the window closed must not raise the count again; opening it once more
  // makes the next close count.
  draw();
  draw();
  EXPECT_EQ(closedFrames, 1);
  openWindow();
  click("Close");
  draw();
  EXPECT_EQ(closedFrames, 2);
}

TEST_F(MaterialDbFrames, NarrowWindowShowsOneSide) {
  // This replaces the ui, so the context's pointer and the report hook must be set again before
  // anything is drawn.
  makeUi(440, 600, 1.0);
  app.ui = ui;
  watchRects();
  openWindow();
  EXPECT_TRUE(has("Pine"));
  EXPECT_FALSE(has("matname"));
  // Picking a row swaps the list for the material's fields; the Materials button goes back and
  // keeps the selection at 1.
  click("Pine");
  EXPECT_TRUE(has("matname"));
  EXPECT_FALSE(has("MDF"));
  click("Materials");
  EXPECT_TRUE(has("MDF"));
  EXPECT_EQ(materialDbOf(app).selected, 1);
}

}  // namespace
}  // namespace mirsel
