// The Modeling tab drawn for real on llvmpipe under the test Xvfb and read back: the selected
// component's row of the tree in the selection colour at the rectangle the tree reported, the
// others not. The whole tab's picture is written under the build tree for a person to look at.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/ui/canvas_gl.h"
#include "actions/actionsstate.h"
#include "componentforms_support.h"
#include "support/panels/glwindow_fixture.h"
#include "panels/componenttree.h"
#include "panels/modelingtab.h"
#include "relief/relief.h"

namespace mirsel {
namespace {

class ModelingTabPixels : public ::testing::Test, public PanelsGlWindow {
 protected:
  void SetUp() override {
    openGlWindow(360, 760, 1);
    relief = componentFormsModel(app);
  }
  void TearDown() override { releaseCanvasGpu(*canvas); }
  ComponentPtr part(const std::string& name) {
    ComponentPtr c = newComponent(*relief, name, "shape");
    c->field = newHeightGrid(4, 4, 0, 0, relief->cell, 1);
    addComponent(*relief, c, true);
    return c;
  }
  ReliefPtr relief;
};

TEST_F(ModelingTabPixels, TheSelectedRowIsInTheSelectionColour) {
  const ComponentPtr a = part("Leaf"), b = part("Stem");
  componentFormsGroup(*relief, "Flower", {a, b});
  part("Base");
  actionsOf(app).selectedComponentIds = {b->id};
  actionsOf(app).activeComponentId = b->id;
  renderPanel([&] { drawModelingTab(app); }, "modeling_tab.png");
  std::vector<TreeRow> rows;
  const Pixels p = renderPanel(
      [&] {
        TreePass pass{app, *ui, 0, {}};
        componentTreeRows(relief->components, 0, 0, pass);
        rows = pass.rows;
      },
      "modeling_tree.png");
  ASSERT_EQ(rows.size(), 4u);
  for (const TreeRow& r : rows) {
    SCOPED_TRACE(r.componentId);
    // The right half of the name row, past the indented icon and the short names.
    const Rect probe{r.rect.x + r.rect.w * 0.6, r.rect.y + 3, r.rect.w * 0.3, r.rect.h - 6};
    const int32_t n = pixelsNear(p, probe, ui->theme.selectionBg, 6);
    if (r.componentId == b->id) EXPECT_GT(n, int32_t(probe.w * probe.h * 0.9));
    else EXPECT_LT(n, int32_t(probe.w * probe.h * 0.1));
  }
}

}  // namespace
}  // namespace mirsel
