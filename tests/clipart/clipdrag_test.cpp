// Dragging a tile of the panel onto the design: a press that never travels is a click, a drop
// outside the view is nothing, a drop on the 2D view places the clip under the pointer, a ray along
// the 3D stock top finds no point, and the floating box stays inside the window.
#include "clipart/clipdrag.h"

#include <gtest/gtest.h>

#include <cmath>

#include "clipui_fixture.h"
#include "document/objects.h"
#include "views/camera.h"
#include "views/renderer3d.h"
#include "views/view2d.h"
#include "views/viewsstate.h"

namespace mirsel {
namespace {

using cliptest::ClipUiTest;
using cliptest::treeFolder;

// Tests the drag of a tile from the clipart panel to the design, from the press to the placed
// object. The fixture draws the panel at the left and runs clipDrag with a view rectangle that
// begins at x = 400, so a drag starts outside the view and has to cross into it. The pointer
// events of successive frames advance one shared drag state, which the release clears. Tests then
// look at the document, the status line and that state; the last test checks the position of the
// floating box on its own.
class ClipDragTest : public ClipUiTest {
 protected:
  ClipDragTest() {
    makeUi(800, 600);
    const std::string dir = scratch.str("mine");
    std::filesystem::create_directories(dir);
    testsupport::writeFile(dir + "/rose.svg",
                           "<svg xmlns='http://www.w3.org/2000/svg' width='20mm' height='10mm' viewBox='0 0 20 10'>"
                           "<rect x='0' y='0' width='20' height='10'/></svg>");
    rose = makeClipItem(dir + "/rose.svg", true, scratch.str("cache"));
    rose->name = "Rose";
    rose->thumbState = 2;
    ClipFolderPtr root = treeFolder("My clipart", dir, true, {rose});
    clipLibrary().roots = {root};
    clipLibrary().selectedFolder = root.get();
    ViewsState& v = viewsOf(app);
    v.viewRect = view;
    v.viewCentreX = 10;
    v.viewCentreY = -5;
    v.viewZoom = 3;
    column = {10, 10, 320, 580};
    draw = [this] { clipartPanel(app); };
    after = [this] { clipDrag(app, view); };
  }

  // Presses the tile, moves through the points with the button held, and releases at the last.
  void dragTile(const std::vector<Vec2>& path) {
    // The tile's place is known only after a frame has drawn it.
    frame();
    const Rect tile = rectOf("Rose");
    const double x = tile.x + tile.w / 2, y = tile.y + tile.h / 2;
    frame({uitest::moveTo(x, y)});
    frame({uitest::pressAt(x, y)});
    // Moves through all points but the last, which is used for the release alone, so a drop has to
    // read its position from the release. The path must hold at least one point.
    for (size_t i = 0; i + 1 < path.size(); ++i) frame({uitest::moveTo(path[i].x, path[i].y)});
    frame({uitest::releaseAt(path.back().x, path.back().y)});
    frame();
  }
  Vec2 tileCentre() {
    frame();
    const Rect tile = rectOf("Rose");
    return {tile.x + tile.w / 2, tile.y + tile.h / 2};
  }

  Rect view{400, 0, 400, 600};
  ClipItemPtr rose;
};

TEST_F(ClipDragTest, AVectorClipLandsUnderThePointer) {
  dragTile({{300, 300}, {500, 200}, {610, 250}});
  ASSERT_EQ(app.document->objects.size(), 1u);
  const Bounds b = objectBounds(*app.document->objects[0]);
  // The expected point comes from the same view transform, so the check holds for the shifted
  // centre and the zoom set in the fixture. The clip's middle lands there and its width stays 20
  // mm, whatever the zoom.
  const Vec2 at = screenToWorld2D(viewXformOf(app), {610, 250});
  EXPECT_NEAR((b.minX + b.maxX) / 2, at.x, 1e-6);
  EXPECT_NEAR((b.minY + b.maxY) / 2, at.y, 1e-6);
  EXPECT_NEAR(b.maxX - b.minX, 20, 1e-6);
  EXPECT_EQ(app.status.message, "Placed Rose");
  EXPECT_FALSE(clipDragState().active);
  EXPECT_EQ(clipDragState().item, nullptr);
}

TEST_F(ClipDragTest, APressThatStaysWithinEightPixelsIsAClick) {
  const Vec2 c = tileCentre();
  // Both points are less than 8 pixels from the press: (5, 5) is about 7.07 away and (6, -5) about
  // 7.81.
  dragTile({{c.x + 5, c.y + 5}, {c.x + 6, c.y - 5}});
  EXPECT_TRUE(app.document->objects.empty());
  EXPECT_EQ(clipLibrary().selectedClip, rose);
  EXPECT_FALSE(clipDragState().active);
  EXPECT_EQ(app.status.message, "");
}

TEST_F(ClipDragTest, ADropOutsideTheViewAddsNothingAndSaysNothing) {
  // The pointer passes over the view but is released at x = 200, left of it. Only the place of the
  // release counts.
  dragTile({{600, 300}, {200, 500}});
  EXPECT_TRUE(app.document->objects.empty());
  EXPECT_EQ(app.status.message, "");
  EXPECT_FALSE(clipDragState().active);
}

TEST_F(ClipDragTest, ThePointerShowsWhetherADropWouldLand) {
  const Vec2 c = tileCentre();
  frame({uitest::moveTo(c.x, c.y)});
  frame({uitest::pressAt(c.x, c.y)});
  // The press alone makes the drag active; moved follows once the pointer has gone far enough,
  // here 20 pixels.
  EXPECT_TRUE(clipDragState().active);
  EXPECT_FALSE(clipDragState().moved);
  frame({uitest::moveTo(c.x + 20, c.y)});
  EXPECT_TRUE(clipDragState().moved);
  // The pointer is still left of the view here, so the cursor shows a plain move. Inside the view
  // it turns into a crosshair.
  EXPECT_EQ(ui->cursor, CursorKind::sizeAll);
  frame({uitest::moveTo(600, 300)});
  EXPECT_EQ(ui->cursor, CursorKind::crosshair);
  frame({uitest::releaseAt(600, 300)});
  EXPECT_EQ(app.document->objects.size(), 1u);
}

TEST_F(ClipDragTest, OnThe3DViewTheStockTopGivesThePoint) {
  app.edit.mainView = MainView::model3D;
  app.renderer3d = std::make_shared<Renderer3D>();
  setViewSize(*app.renderer3d, view.w, view.h);
  OrbitCamera& camera = app.renderer3d->camera;
  camera.ortho = true;
  camera.pitch = 0;  // every ray runs along the stock top
  dragTile({{500, 300}, {600, 300}});
  EXPECT_TRUE(app.document->objects.empty());
  EXPECT_EQ(app.status.message, "");
  // Tilted, the same drag meets the stock top at a point, so the failure above was due to the
  // angle and not to the path.
  camera.pitch = 1.2;
  dragTile({{500, 300}, {600, 300}});
  EXPECT_EQ(app.document->objects.size(), 1u);
  EXPECT_EQ(app.status.message, "Placed Rose");
}

TEST(ClipDragBox, StaysInsideTheWindow) {
  struct Case {
    double x, y, scale;
    Rect box;
  };
  // The box is 64 pixels wide and stands 12 from the pointer, both times the scale. Where it would
  // pass an edge it flips to the other side, for each axis alone: 780 + 12 + 64 is over 800, so x
  // = 780 - 76 = 704. At 724 it ends exactly at 800 and stays; at 725 it flips to 649.
  for (const Case& c : {Case{100, 100, 1, {112, 112, 64, 64}}, Case{780, 590, 1, {704, 514, 64, 64}},
                        Case{780, 100, 1, {704, 112, 64, 64}}, Case{100, 590, 1, {112, 514, 64, 64}},
                        Case{724, 524, 1, {736, 536, 64, 64}}, Case{725, 525, 1, {649, 449, 64, 64}},
                        Case{100, 100, 2, {124, 124, 128, 128}}}) {
    const Rect r = clipDragBox(c.x, c.y, 800, 600, c.scale);
    EXPECT_EQ(r.x, c.box.x) << c.x << "," << c.y;
    EXPECT_EQ(r.y, c.box.y) << c.x << "," << c.y;
    EXPECT_EQ(r.w, c.box.w);
    EXPECT_EQ(r.h, c.box.h);
  }
}

}  // namespace
}  // namespace mirsel
