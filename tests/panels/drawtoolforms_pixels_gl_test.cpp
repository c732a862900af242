// The drawing-tool and preview forms beside the real 2D view, drawn on llvmpipe under the test Xvfb.
// While the Trace Image form is open the picture reads back dimmed under the green traced outline;
// after a click on Close it is at full strength and the outline is gone. Each form shows its chosen
// option in the accent colour, and the Smooth Vectors form's preview shows green in the view. The
// windows are kept as <form>_form.png in the scratch folder for a person to look at.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <vector>
#include <algorithm>
#include <memory>
#include <string>
#include <thread>

#include "support/ui/canvas_gl.h"
#include "actions/imagetrace.h"
#include "codecs/bitmap.h"
#include "document/document.h"
#include "document/objects.h"
#include "support/panels/glwindow_fixture.h"
#include "panels/drawtoolforms.h"
#include "panels/formframe.h"
#include "panels/vectorclosing.h"
#include "geometry/path.h"
#include "state/appcontext.h"
#include "state/viewhelpers.h"
#include "support/testsupport.h"
#include "support/ui_fixture.h"
#include "ui/canvas.h"
#include "ui/context.h"
#include "views/frame2d.h"
#include "views/view2d.h"
#include "views/viewdrawing2d.h"
#include "views/viewsstate.h"

namespace mirsel {
namespace {

constexpr int32_t kTraceShotW = 800, kTraceShotH = 600;
// The picture's colour round its black square: lighter than the trace's threshold, so only the
// square is traced.
constexpr uint8_t kTracePictureRgb[3] = {0x80, 0xB0, 0xE0};

class VectorToolFormPixels : public ::testing::Test, public PanelsGlWindow {
 protected:
  void SetUp() override {
    stopTraceWorker();
    clearFlattenedPaths();
    clearBitmapTextures();
    openGlWindow(kTraceShotW, kTraceShotH, 1);
    installVectorToolFormHooks(app);
    registerVectorToolForms(app);
    app.settings.showGrid = false;
    app.settings.showRulers = false;
    app.settings.showToolpaths2D = false;
    app.settings.showComponents2D = false;
    app.document->job.width = 100;
    app.document->job.height = 80;
    ViewsState& v = viewsOf(app);
    v.viewRect = {0, 0, 440, double(kTraceShotH)};
    v.viewCentreX = 50;
    v.viewCentreY = 40;
    v.viewZoom = 4;
    // A 40 x 40 px picture, 40 mm square at (10, 10): the colour above with a black square of
    // 20 px in its middle.
    auto bitmap = std::make_shared<BitmapData>();
    bitmap->id = nextBitmapId();
    bitmap->width = bitmap->height = 40;
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 40; ++x) {
        const bool square = x >= 10 && x < 30 && y >= 10 && y < 30;
        for (uint8_t c : kTracePictureRgb) bitmap->pixels.push_back(square ? 0 : c);
        bitmap->pixels.push_back(0xFF);
      }
    auto image = std::make_shared<DocObjectData>();
    image->kind = ObjKind::bitmap;
    image->name = "square.png";
    image->bitmap = bitmap;
    image->bitmapOrigin = {10, 10};
    image->bitmapSize = {40, 40};
    addObject(*app.document, image);
    image->selected = true;
  }
  void TearDown() override {
    stopTraceWorker();
    clearBitmapTextures();
    releaseCanvasGpu(*canvas);
  }

  // One frame of the window: the 2D view on the left, the side panel's form on the right.
  void drawFrame(const std::vector<InputEvent>& events = {}) {
    for (const InputEvent& e : events) handleUiEvent(*ui, e);
    shown.clear();
    beginUiFrame(*ui, 1.0 / 60);
    fillRect(*canvas, {0, 0, double(kTraceShotW), double(kTraceShotH)}, ui->theme.panelBg);
    drawView2D(app);
    pushLayoutRect(*ui, {450, 10, 340, double(kTraceShotH) - 20});
    pollTrace(app);
    drawDrawingToolForm(app);
    popLayout(*ui);
    endUiFrame(*ui);
  }

  void clickLabel(const std::string& label) {
    ASSERT_TRUE(shown.count(label)) << label;
    const Rect r = shown.at(label);
    const double x = r.x + r.w / 2, y = r.y + r.h / 2;
    drawFrame({uitest::moveTo(x, y)});
    drawFrame({uitest::pressAt(x, y)});
    drawFrame({uitest::releaseAt(x, y)});
    drawFrame({uitest::moveTo(1, 1)});
  }

  // The read-back pixel (top row first) at a design point.
  const uint8_t* pixelAt(const Pixels& p, Vec2 world) {
    const Vec2 s = worldToScreen2D(viewXformOf(app), world);
    return p.at(int32_t(s.x), p.height - 1 - int32_t(s.y));
  }

  // Pixels near the colour inside the screen rectangle.
  static int32_t pixelsOfColour(const Pixels& p, const Rect& r, int r8, int g8, int b8) {
    int32_t n = 0;
    for (int32_t y = std::max(0, int32_t(r.y)); y < std::min(p.height, int32_t(r.y + r.h)); ++y)
      for (int32_t x = std::max(0, int32_t(r.x)); x < std::min(p.width, int32_t(r.x + r.w)); ++x) {
        const uint8_t* c = p.at(x, p.height - 1 - y);
        n += std::abs(c[0] - r8) + std::abs(c[1] - g8) + std::abs(c[2] - b8) < 40;
      }
    return n;
  }
  // Pixels of the preview green inside the picture's rectangle on the screen.
  int32_t previewGreenPixels(const Pixels& p) {
    const Vec2 a = worldToScreen2D(viewXformOf(app), {10, 50}), b = worldToScreen2D(viewXformOf(app), {50, 10});
    return pixelsOfColour(p, {a.x, a.y, b.x - a.x, b.y - a.y}, 0x2F, 0xA8, 0x4B);
  }
  int32_t accentPixels(const Pixels& p, const std::string& label) {
    EXPECT_TRUE(shown.count(label)) << label;
    const Color& a = ui->theme.accent;
    return shown.count(label) ? pixelsOfColour(p, shown.at(label), int(a.r * 255 + 0.5f), int(a.g * 255 + 0.5f),
                                               int(a.b * 255 + 0.5f))
                              : 0;
  }
};

TEST_F(VectorToolFormPixels, PictureDimmedWhileTheFormIsOpenAndFullAfterClose) {
  openTraceImageForm(app);
  for (int i = 0; i < 3000 && (i == 0 || !traceStateOf(app).pendingKey.empty()); ++i) {
    drawFrame();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  drawFrame();
  ASSERT_EQ(traceStateOf(app).previewCount, 1);
  ASSERT_TRUE(shown.count("Preview: 1 closed vectors"));
  const Pixels open = uitest::renderCanvas(*canvas);
  savePng(open, testsupport::scratchFolder() + "/trace_form.png");

  // A point of the picture's colour, well away from the traced outline and the selection frame.
  const Vec2 sample{13.5, 46.5};
  const Color& sheet = ui->theme.sheetBg;
  const float sheetRgb[3] = {sheet.r, sheet.g, sheet.b};
  const uint8_t* dimmed = pixelAt(open, sample);
  for (int k = 0; k < 3; ++k) {
    const double expected = 0.3 * kTracePictureRgb[k] + 0.7 * 255 * sheetRgb[k];
    EXPECT_NEAR(dimmed[k], expected, 6) << "channel " << k;
  }
  EXPECT_GT(previewGreenPixels(open), 100);

  clickLabel("Close");
  EXPECT_EQ(app.formKind, FormKind::none);
  drawFrame();
  const Pixels closed = uitest::renderCanvas(*canvas);
  savePng(closed, testsupport::scratchFolder() + "/trace_form_closed.png");
  const uint8_t* full = pixelAt(closed, sample);
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(full[k], kTracePictureRgb[k], 3) << "channel " << k;
  EXPECT_EQ(previewGreenPixels(closed), 0);
}

TEST_F(VectorToolFormPixels, EachFormShowsItsChoiceInTheAccent) {
  struct Case {
    std::string name;
    std::function<void()> open;
    std::string chosen, other;
    bool smoothPreview;
  };
  const std::vector<Case> cases = {
      {"freehand", [this] { app.formKind = FormKind::freehand; }, "Curves", "Lines", false},
      {"smartcut", [this] { openSmartCut(app); }, "Takes out the section", "Cuts into pieces", false},
      {"fillet", [this] { openFilletCorners(app); }, "Round", "T-bone", false},
      {"smooth",
       [this] {
         std::vector<Vec2> ring;
         for (int i = 0; i < 200; ++i)
           ring.push_back({30 + 15 * std::cos(i * 0.0314159), 30 + 15 * std::sin(i * 0.0314159)});
         addPathObject(*app.document, pathFromPoints(ring, true), "Ring")->selected = true;
         openSmoothVectorsForm(app);
       },
       "Curves", "Arcs", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.open();
    drawFrame();
    drawFrame();
    const Pixels p = uitest::renderCanvas(*canvas);
    savePng(p, testsupport::scratchFolder() + "/" + c.name + "_form.png");
    EXPECT_GT(accentPixels(p, c.chosen), 50);
    EXPECT_EQ(accentPixels(p, c.other), 0);
    EXPECT_EQ(previewGreenPixels(p) > 100, c.smoothPreview);
  }
}

}  // namespace
}  // namespace mirsel
