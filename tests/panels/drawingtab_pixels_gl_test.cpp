// The Drawing tab drawn by OpenGL on llvmpipe under the test Xvfb: the "Grid" tile is filled in the
// selected-tile colour while the grid shows, and in the panel's own colour once a click has turned
// the grid off. The picture is kept under the build tree for a person to look at.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/ui/canvas_gl.h"
#include "document/document.h"
#include "geometry/path.h"
#include "support/panels/glwindow_fixture.h"
#include "panels/drawingtab.h"
#include "state/appcontext.h"
#include "support/ui_fixture.h"
#include "ui/canvas.h"

namespace mirsel {
namespace {

class DrawingTabPixels : public ::testing::Test, public PanelsGlWindow {
 protected:
  void SetUp() override {
    openGlWindow(360, 1480, 1);
    addPathObject(*app.document, rectPath(0, 0, 50, 30), "Plate")->selected = true;
  }
  void TearDown() override { releaseCanvasGpu(*canvas); }

  void frameWith(const std::vector<InputEvent>& events) {
    for (const InputEvent& e : events) handleUiEvent(*ui, e);
    drawPanelFrame([this] { drawDrawingTab(app); });
  }
  // The tile's inside, clear of its rounded corners, its outline, its icon and its label.
  Rect tileInside(const std::string& label) {
    const Rect r = shown.at(label);
    return {r.x + 4, r.y + 3, r.w - 8, 4};
  }
};

TEST_F(DrawingTabPixels, GridTileFillFollowsTheGridPreference) {
  app.settings.showGrid = true;
  const Pixels on = renderPanel([this] { drawDrawingTab(app); }, "drawing_tab.png");
  ASSERT_TRUE(shown.count("Grid"));
  ASSERT_TRUE(shown.count("Vector Properties"));
  const Rect inside = tileInside("Grid");
  const int32_t area = int32_t(inside.w * inside.h);
  EXPECT_GT(pixelsNear(on, inside, ui->theme.controlActiveBg, 6), area * 9 / 10);

  const Rect grid = shown.at("Grid");
  const double x = grid.x + grid.w / 2, y = grid.y + grid.h / 2;
  frameWith({uitest::moveTo(x, y)});
  frameWith({uitest::pressAt(x, y)});
  frameWith({uitest::releaseAt(x, y)});
  EXPECT_FALSE(app.settings.showGrid);
  frameWith({uitest::moveTo(1, 1)});
  frameWith({});
  const Pixels off = savedPicture("drawing_tab_grid_off.png");
  EXPECT_LT(pixelsNear(off, inside, ui->theme.controlActiveBg, 6), area / 20);
  EXPECT_GT(pixelsNear(off, inside, ui->theme.panelBg, 6), area * 9 / 10);
  // A tile that was never selected keeps the plain fill throughout.
  const Rect zoom = tileInside("Zoom\nExtents");
  EXPECT_GT(pixelsNear(on, zoom, ui->theme.panelBg, 6), area * 9 / 10);
}

}  // namespace
}  // namespace mirsel
