// The Form Tool Designer drawn for real on llvmpipe under the test Xvfb: the preview's resolved
// target shows the cutter in the middle on the background, stands still or turns with the spin
// preference, and draws again in a second window with a graphics context of its own. The pictures
// are written under the build tree.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "support/panels/glwindow_fixture.h"
#include "panels/formtooldesigner.h"
#include "platform/x11window.h"
#include "support/testsupport.h"
#include "tools/cutter.h"
#include "tools/tool.h"
#include "ui/canvas.h"
#include "ui/context.h"
#include "ui/dialogs.h"

namespace mirsel {
namespace {

class FormToolPreviewPixels : public ::testing::Test, public PanelsGlWindow {
 protected:
  void SetUp() override {
    openGlWindow(1000, 720, 1.0);
    const Tool t = newTool("Slot cutter", ToolKind::formTool, 20);
    setFormProfile(*t, {{0, 0}, {10, 0}, {10, 5}, {4, 5}});
    t->neckLength = 8;
    t->shankDiameter = 8;
    t->numFlutes = 3;
    app.tools.push_back(t);
    openFormToolDesigner(app, t);
  }
  void TearDown() override {
    FormToolDesignerState& d = formToolDesignerOf(app);
    ensureGlContext();
    releaseFormToolPreview(d);
    d.previewRenderer.reset();
    releaseCanvasGpu(*canvas);
  }
  FormToolDesignerState& designer() { return formToolDesignerOf(app); }

  // The resolved target after one frame of the preview alone.
  Pixels previewFrame() {
    drawPanelFrame([this] { cutterPreview3D(app, {20, 20, 240, 240}); });
    return readTarget(designer().resolvedTarget);
  }
  // How the picture has the cutter in the middle and the background in the corners.
  void expectCutterInTheMiddle(const Pixels& p, const std::string& name) {
    savePng(p, testsupport::scratchFolder() + "/" + name);
    const Color& back = ui->theme.controlBg;
    const auto isBackground = [&](int32_t x, int32_t y) {
      const uint8_t* c = p.at(x, y);
      return std::abs(c[0] - back.r * 255) <= 3 && std::abs(c[1] - back.g * 255) <= 3 &&
             std::abs(c[2] - back.b * 255) <= 3;
    };
    const int32_t w = p.width, h = p.height;
    for (const auto& [x, y] : {std::pair{1, 1}, {w - 2, 1}, {1, h - 2}, {w - 2, h - 2}})
      EXPECT_TRUE(isBackground(x, y)) << name << " corner " << x << ", " << y;
    int32_t cutter = 0;
    for (int32_t y = h / 3; y < 2 * h / 3; ++y)
      for (int32_t x = w / 3; x < 2 * w / 3; ++x) cutter += isBackground(x, y) ? 0 : 1;
    EXPECT_GT(cutter, (w / 3) * (h / 3) / 3) << name;
  }
};

TEST_F(FormToolPreviewPixels, CutterInTheMiddleOnTheBackground) {
  app.settings.spinTools = false;
  const Pixels p = previewFrame();
  ASSERT_EQ(p.width, 240);
  expectCutterInTheMiddle(p, "form_tool_preview.png");
  // The whole window, for a person to look at.
  ui->dialog = designer().dialog;
  renderPanel([this] { formToolDesigner(app); }, "form_tool_designer.png");
  ui->dialog.reset();
}

TEST_F(FormToolPreviewPixels, StandsStillWithoutSpinAndTurnsWithIt) {
  app.settings.spinTools = false;
  const Pixels a = previewFrame();
  const Pixels b = previewFrame();
  EXPECT_EQ(pixelDiff(b, a, 0), "");
  app.settings.spinTools = true;
  const Pixels c = previewFrame();
  const Pixels d = previewFrame();
  EXPECT_NE(pixelDiff(d, c, 8), "");
}

TEST_F(FormToolPreviewPixels, DrawsAgainInAnotherContextAndInAnOwnWindow) {
  app.settings.spinTools = false;
  expectCutterInTheMiddle(previewFrame(), "form_tool_preview_main.png");
  const WindowRef mainWindow = ui->window;
  // A top-level window with a graphics context of its own, and a window of its own opened from it
  // (as the designer pops out), which draws with its parent's context. Both are kept to the end of
  // the process, as the tests' first window is, so that the driver is not unloaded before the leak
  // check. The renderer's programs are not shared with an unrelated context: it goes with the
  // context it was made in.
  designer().previewRenderer.reset();
  static auto* other = new std::shared_ptr<X11Window>(createX11Window("mirsel form tool context", 300, 300, false));
  static auto* own = new std::shared_ptr<PlatformWindow>((*other)->newChild("Form Tool Designer", 300, 300));
  const auto drawIn = [&](PlatformWindow& platformWindow, const std::string& name) {
    platformWindow.makeCurrent();
    ui->window = std::make_shared<Window>();
    ui->window->width = 300;
    ui->window->height = 300;
    const GpuTarget before = designer().resolvedTarget;
    const MeshBatchRef mesh = designer().mesh;
    // Only the preview's own drawing runs here; the canvas belongs to the tests' first context.
    cutterPreview3D(app, {20, 20, 240, 240});
    EXPECT_NE(designer().resolvedTarget, before) << name;
    EXPECT_NE(designer().mesh, mesh) << name;
    expectCutterInTheMiddle(readTarget(designer().resolvedTarget), name);
  };
  drawIn(**other, "form_tool_preview_other_context.png");
  drawIn(**own, "form_tool_preview_own_window.png");
  releaseFormToolPreview(designer());
  EXPECT_FALSE(designer().resolvedTarget);
  EXPECT_FALSE(designer().sampledTarget);
  EXPECT_FALSE(designer().mesh);
  designer().previewRenderer.reset();
  ui->window = mainWindow;
  ensureGlContext();
  expectCutterInTheMiddle(previewFrame(), "form_tool_preview_back.png");
}

}  // namespace
}  // namespace mirsel
