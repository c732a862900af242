// Place tabs: an evenly spread set round the chosen parts' outlines, the other parts' tabs kept,
// the 30 mm spacing rule for tabs without a length, and the refusal without a model.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "operations/tabplace.h"
#include "panels/modeltabcommands.h"
#include "panels_support.h"

namespace mirsel {
namespace {

class ModelTabCommandsTest : public PanelCommandsTest {
 protected:
  ModelTabCommandsTest() {
    app.document->modelTabs.width = 8;
    app.document->modelTabs.inward = 2;
    app.document->modelTabs.length = 12;
  }
  // The box of the component's cells in job coordinates.
  Bounds cellBox(const Component& c) const {
    const double cell = top->cell;
    return {top->ox + c.cellX * cell, top->oy + c.cellY * cell, top->ox + (c.cellX + c.field->w) * cell,
            top->oy + (c.cellY + c.field->h) * cell};
  }
  std::vector<ModelTab> tabsOf(int32_t part) const {
    std::vector<ModelTab> out;
    for (const ModelTab& t : app.document->modelTabs.items)
      if (t.part == part) out.push_back(t);
    return out;
  }
};

TEST_F(ModelTabCommandsTest, FourTabsOnASquareOneOnEachSideAwayFromTheCorners) {
  const ComponentPtr square = addBlock(*top, 10, 10, 30, 30, 5, 1);
  const Bounds box = cellBox(*square);
  const double side = box.maxX - box.minX;
  placeTabs(app, 4);
  EXPECT_EQ(undoTopName(*app.document), "Place tabs");
  const std::vector<ModelTab> tabs = app.document->modelTabs.items;
  ASSERT_EQ(tabs.size(), 4u);
  std::vector<int> sides;
  const double slack = top->cell;  // the traced outline follows the cell edges
  for (const ModelTab& t : tabs) {
    EXPECT_EQ(t.part, 1);
    EXPECT_EQ(t.sheet, app.document->activeSheet);
    EXPECT_EQ(t.width, 8);
    EXPECT_EQ(t.inward, 2);
    EXPECT_EQ(t.length, 12);
    EXPECT_EQ(t.angle, 0);
    EXPECT_EQ(t.thickness, 0);
    EXPECT_FALSE(t.top.has_value());
    // On one side of the square, facing out of it, with room for its width to both sides.
    int which = -1;
    if (std::fabs(t.x - box.minX) < slack && t.dx < -0.99) which = 0;
    if (std::fabs(t.x - box.maxX) < slack && t.dx > 0.99) which = 1;
    if (std::fabs(t.y - box.minY) < slack && t.dy < -0.99) which = 2;
    if (std::fabs(t.y - box.maxY) < slack && t.dy > 0.99) which = 3;
    ASSERT_NE(which, -1) << t.x << " " << t.y << " " << t.dx << " " << t.dy;
    sides.push_back(which);
    const double along = which < 2 ? t.y - box.minY : t.x - box.minX;
    EXPECT_GE(along, 4) << which;
    EXPECT_LE(along, side - 4) << which;
  }
  std::sort(sides.begin(), sides.end());
  EXPECT_EQ(sides, (std::vector<int>{0, 1, 2, 3}));
  // Spread evenly: a quarter of the perimeter from one tab to the next, within a cell or two.
  std::vector<double> positions;
  for (const ModelTab& t : tabs) {
    const double u = t.x - box.minX, v = t.y - box.minY;
    // Counter-clockwise from the lower-left corner.
    positions.push_back(t.dy < -0.99 ? u : t.dx > 0.99 ? side + v : t.dy > 0.99 ? 3 * side - u : 4 * side - v);
  }
  std::sort(positions.begin(), positions.end());
  for (size_t k = 1; k < positions.size(); ++k) EXPECT_NEAR(positions[k] - positions[k - 1], side, 2 * slack);
  EXPECT_EQ(actionsOf(app).selectedTabIndex, -1);
}

TEST_F(ModelTabCommandsTest, OnlyTheSelectedPartsTabsAreReplaced) {
  const ComponentPtr a = addBlock(*top, 5, 5, 20, 20, 5, 1);
  addBlock(*top, 40, 5, 20, 20, 5, 2);
  std::vector<ModelTab>& items = app.document->modelTabs.items;
  items = {tab(1, 1, 1), tab(2, 2, 2), tab(9, 3, 3), tab(1, 4, 4), tab(2, 5, 5)};
  actionsOf(app).selectedTabIndex = 2;
  selectComponents({a->id});
  placeTabs(app, 3);
  ASSERT_EQ(items.size(), 6u);
  // The other parts' tabs first, as they were and in their order, then part 1's new ones.
  EXPECT_EQ(items[0].part, 2);
  EXPECT_EQ(items[0].x, 2);
  EXPECT_EQ(items[1].part, 9);
  EXPECT_EQ(items[2].part, 2);
  EXPECT_EQ(items[2].x, 5);
  EXPECT_EQ(tabsOf(1).size(), 3u);
  EXPECT_EQ(actionsOf(app).selectedTabIndex, -1);
  const Picture after = picture();
  undoCommand(app);
  EXPECT_EQ(items.size(), 5u);
  EXPECT_EQ(items[3].x, 4);
  redoCommand(app);
  expectSamePicture(picture(), after);
}

TEST_F(ModelTabCommandsTest, ATabWithoutLengthIsSpreadAsA30mmOne) {
  // An L of two blocks of one part: where a tab can run out differs along its outline.
  addBlock(*top, 10, 10, 40, 8, 5, 1);
  addBlock(*top, 10, 18, 8, 30, 5, 1);
  app.document->modelTabs.length = 0;
  placeTabs(app, 5);
  const std::vector<TabSpot> want = placeTabs(partOutline(app, 1), 5, 8, 30);
  const std::vector<ModelTab> got = tabsOf(1);
  ASSERT_EQ(got.size(), want.size());
  for (size_t k = 0; k < got.size(); ++k) {
    EXPECT_EQ(got[k].x, want[k].point.x);
    EXPECT_EQ(got[k].y, want[k].point.y);
    EXPECT_EQ(got[k].dx, want[k].normal.x);
    EXPECT_EQ(got[k].dy, want[k].normal.y);
    EXPECT_EQ(got[k].length, 0);
  }
}

TEST_F(ModelTabCommandsTest, NoModelToPutTabsOnIsRefused) {
  struct Case {
    const char* name;
    int32_t sheet;  // of the one component; -1 none at all
  };
  for (const Case& c : {Case{"empty model", -1}, Case{"part on another sheet", 3}}) {
    SCOPED_TRACE(c.name);
    top->components.clear();
    if (c.sheet >= 0) addBlock(*top, 5, 5, 10, 10, 5, 1)->sheet = c.sheet;
    app.document->modelTabs.items = {tab(7, 1, 1)};
    const Picture before = picture();
    placeTabs(app, 4);
    EXPECT_EQ(app.status.message, "There is no 3D model to put tabs on");
    EXPECT_EQ(docSteps(), 0u);
    expectSamePicture(picture(), before);
  }
}

}  // namespace
}  // namespace mirsel
