// A move drag in the 2D view goes through the project commands' move of the selection, as a move
// made from a form does: one undo step for the document and the models together, the vectors
// placed from the commands' copies, and the copies forgotten at the release.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "actions/actionsstate.h"
#include "actions/modelundo.h"
#include "document/objects.h"
#include "document/undo.h"
#include "geometry/path.h"
#include "panels_support.h"
#include "state/viewhelpers.h"
#include "support/ui_fixture.h"
#include "ui/context.h"
#include "views/interaction2d.h"
#include "views/view2d.h"
#include "views/viewsstate.h"

namespace mirsel {
namespace {

// The two-sided job of 600 x 400 mm shown at 1 px/mm in an 800 x 600 view.
class ViewMoveDragTest : public PanelCommandsTest {
 protected:
  ViewMoveDragTest() {
    platform = std::make_shared<RecordingPlatformWindow>(800, 600, 1.0);
    window = std::make_shared<Window>();
    window->platform = platform;
    window->width = 800;
    window->height = 600;
    window->scale = 1.0;
    canvas = newCanvasPipeline();
    font = loadGlyphAtlas(uitest::kDejaVu);
    bold = loadGlyphAtlas(uitest::kDejaVuBold);
    ui = newUiContext(window, canvas, font, bold);
    app.ui = ui;
    app.window = window;
    app.canvas = canvas;
    app.settings.snapGrid = false;
    app.settings.snapObjects = false;
    ViewsState& v = viewsOf(app);
    v.viewRect = {0, 0, 800, 600};
    v.viewCentreX = 300;
    v.viewCentreY = 200;
    v.viewZoom = 1;
  }
  Vec2 px(double x, double y) { return worldToScreen2D(viewXformOf(app), {x, y}); }
  void step(const std::vector<InputEvent>& events) {
    for (const InputEvent& e : events) handleUiEvent(*ui, e);
    beginUiFrame(*ui, 1.0 / 60);
    handleView2DInput(app);
    endUiFrame(*ui);
  }

  RecordingGpu gpu;
  RecordingGpuScope scope{gpu};
  std::shared_ptr<RecordingPlatformWindow> platform;
  WindowRef window;
  CanvasPtr canvas;
  GlyphAtlasPtr font, bold;
  UiContextPtr ui;
};

TEST_F(ViewMoveDragTest, ADragIsOneUndoStepOfTheDocumentAndTheModels) {
  const DocObject square = addPath(rectPath(100, 100, 100, 100), "Square");
  addBlock(*top, 10, 10, 8, 8, 4, 1);
  const Picture before = picture();
  // On the bottom edge, away from the selection's handles.
  const Vec2 a = px(125, 100), b = px(155, 130);
  step({uitest::moveTo(a.x, a.y), uitest::pressAt(a.x, a.y)});
  EXPECT_EQ(actionsOf(app).dragSnapshot.size(), 1u) << "the commands keep the copies";
  step({uitest::moveTo(a.x + 10, a.y)});
  step({uitest::moveTo(b.x, b.y)});
  step({uitest::releaseAt(b.x, b.y)});
  EXPECT_NEAR(objectBounds(*square).minX, 130, 1e-9);
  EXPECT_NEAR(objectBounds(*square).minY, 130, 1e-9);
  EXPECT_TRUE(actionsOf(app).dragSnapshot.empty());
  ASSERT_EQ(undoTopName(*app.document), "Move");
  ASSERT_FALSE(actionsOf(app).modelUndo.empty());
  EXPECT_EQ(actionsOf(app).modelUndo.back().name, "Move");
  EXPECT_TRUE(actionsOf(app).modelUndo.back().paired);
  const size_t steps = docSteps();
  undoCommand(app);
  expectSamePicture(picture(), before);
  EXPECT_EQ(docSteps(), steps - 1);
  EXPECT_TRUE(actionsOf(app).modelUndo.empty());
}

}  // namespace
}  // namespace mirsel
