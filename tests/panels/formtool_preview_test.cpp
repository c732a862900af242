// The designer's 3D preview on the recording GPU: when its mesh and targets are made, kept, made
// anew in another window and freed, the spin and the orbit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "formtool_fixture.h"

namespace mirsel {
namespace {

class FormToolPreviewTest : public FormToolDesignerTest {
 protected:
  FormToolPreviewTest() {
    openLibraryFormTool();
    previewIn({40, 40, 300, 300});
  }
  void previewIn(const Rect& r) {
    draw = [this, r] { cutterPreview3D(app, r); };
  }
  // Calls of the operation recorded since the mark, the canvas's own aside.
  size_t callsSince(size_t mark, const std::string& op) const {
    const std::string canvasMesh = op + "(" + recordedMeshTag(canvas->mesh) + ",";
    return size_t(std::count_if(gpu.calls.begin() + long(mark), gpu.calls.end(), [&](const std::string& c) {
      return c.rfind(op + "(", 0) == 0 && c.rfind(canvasMesh, 0) != 0;
    }));
  }
  // Meshes and targets made less those freed since the mark.
  long liveSince(size_t mark) const {
    return long(callsSince(mark, "gpuNewMesh") + callsSince(mark, "gpuNewTarget")) -
           long(callsSince(mark, "gpuDestroyMesh") + callsSince(mark, "gpuDestroyTarget"));
  }
};

TEST_F(FormToolPreviewTest, MeshIsRebuiltOnlyWhenItsKeyChanges) {
  frame();
  size_t mark = gpu.calls.size();
  frame();
  frame();
  EXPECT_EQ(callsSince(mark, "gpuSetMeshIndices"), 0u);
  designer().working->feedRate = 777;
  frame();
  EXPECT_EQ(callsSince(mark, "gpuSetMeshIndices"), 0u);
  for (auto change : std::vector<std::function<void(ToolData&)>>{
           [](ToolData& t) { t.numFlutes = 5; }, [](ToolData& t) { t.neckLength = 3; },
           [](ToolData& t) { t.shankDiameter = 4; }, [](ToolData& t) { t.profile[2].x = 9.5; }}) {
    mark = gpu.calls.size();
    change(*designer().working);
    frame();
    frame();
    EXPECT_EQ(callsSince(mark, "gpuSetMeshIndices"), 1u);
    EXPECT_EQ(callsSince(mark, "gpuNewMesh"), 0u);  // the batch is refilled
  }
}

TEST_F(FormToolPreviewTest, TargetsFollowThePixelSize) {
  previewIn({40, 40, 5.7, 120.9});
  frame();
  ASSERT_TRUE(designer().sampledTarget);
  EXPECT_EQ(designer().sampledTarget->width, 8);
  EXPECT_EQ(designer().sampledTarget->height, 120);
  EXPECT_EQ(designer().sampledTarget->samples, 4);
  EXPECT_EQ(designer().resolvedTarget->samples, 1);  // one sample: a plain colour texture
  const size_t mark = gpu.calls.size();
  frame();
  EXPECT_EQ(callsSince(mark, "gpuNewTarget"), 0u);
  previewIn({40, 40, 200, 120});
  frame();
  EXPECT_EQ(callsSince(mark, "gpuNewTarget"), 2u);
  EXPECT_EQ(callsSince(mark, "gpuDestroyTarget"), 2u);
}

TEST_F(FormToolPreviewTest, SpinsOnlyWithTheSpinPreferenceAndAtMostATenthOfASecondAFrame) {
  app.settings.spinTools = false;
  frame();
  const double still = designer().spinAngle;
  frame();
  EXPECT_EQ(designer().spinAngle, still);
  app.settings.spinTools = true;
  frame();
  designer().spinAngle = 1;
  designer().spinTime = ui->time - 1;  // a frame a second late
  frame();
  const double turned = 1 - designer().spinAngle;
  EXPECT_NEAR(turned, 0.3 * std::numbers::pi, 1e-9);
  EXPECT_TRUE(ui->redraw);
}

TEST_F(FormToolPreviewTest, OrbitDragStopsPitchAtItsLimits) {
  frame();
  dragPixels({100, 100}, {400, 900});
  EXPECT_EQ(designer().pitch, 1.4);
  EXPECT_NEAR(designer().yaw, 0.7 + 3, 1e-9);
  EXPECT_FALSE(designer().previewDragging);
  dragPixels({100, 100}, {-900, -900});
  EXPECT_EQ(designer().pitch, -1.4);
  EXPECT_NEAR(designer().yaw, 0.7 + 3 - 10, 1e-9);
  designer().yaw = 2;
  draw = [this] { cutterPreviewPanel(300, app); };
  frame();
  click("Reset view");
  EXPECT_EQ(designer().yaw, 0.7);
  EXPECT_EQ(designer().pitch, 0.35);
  EXPECT_TRUE(shown.count("This cutter undercuts: it must enter at its running height from outside the material "
                          "(the Edge Form toolpath leads it in)."));
}

TEST_F(FormToolPreviewTest, ClosingFreesWhatThePreviewMade) {
  frame();  // the renderer, made once, stays
  designer().dialog->open = false;
  formToolDesigner(app);
  openFormToolDesigner(app, designer().target);
  designerFillingWindow(1100, 900);
  const size_t mark = gpu.calls.size();
  frame();
  frame();
  EXPECT_EQ(liveSince(mark), 3);  // a mesh and two targets
  click("Cancel");
  EXPECT_EQ(liveSince(mark), 0);
  EXPECT_FALSE(designer().mesh);
  EXPECT_EQ(designer().meshKey, "");
  EXPECT_TRUE(designer().previewRenderer);
}

TEST_F(FormToolPreviewTest, AnotherWindowGetsItsOwnMeshAndTargets) {
  frame();
  const GpuTarget first = designer().sampledTarget;
  const MeshBatchRef firstMesh = designer().mesh;
  // The designer moves to a window of its own: a new window, whose graphics context has none of them.
  resizeWindow(1100, 800);
  ui->dialog = designer().dialog;
  showDesigner();
  const size_t mark = gpu.calls.size();
  frame();
  EXPECT_NE(designer().sampledTarget, first);
  EXPECT_NE(designer().mesh, firstMesh);
  EXPECT_EQ(callsSince(mark, "gpuNewTarget"), 2u);
  EXPECT_EQ(callsSince(mark, "gpuNewMesh"), 1u);
  EXPECT_EQ(callsSince(mark, "gpuSetMeshIndices"), 1u);
  // Nothing of the other window's context is freed in this one.
  EXPECT_EQ(callsSince(mark, "gpuDestroyTarget"), 0u);
  EXPECT_EQ(callsSince(mark, "gpuDestroyMesh"), 0u);
  click("Cancel");
  EXPECT_EQ(liveSince(mark), 0);
}

}  // namespace
}  // namespace mirsel
