// The 2D view in a real X11 window of a private Xvfb, drawn every frame, with xdotool wheeling,
// dragging and clicking over it as a user's mouse would; the document and the view then stand as
// after the same gestures given as scripted input events to a window no display backs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "../gpu/gl_context.h"
#include "base/jsontree.h"
#include "document/docjson.h"
#include "document/objects.h"
#include "geometry/path.h"
#include "gpu/glyphatlas.h"
#include "gpu/gpu.h"
#include "gpu/gpu_recording.h"
#include "platform/recordingwindow.h"
#include "platform/window.h"
#include "platform/x11window.h"
#include "platform/xserver.h"
#include "support/testsupport.h"
#include "support/ui_fixture.h"
#include "ui/canvas.h"
#include "ui/context.h"
#include "views/frame2d.h"
#include "views/interaction2d.h"
#include "views/view2d.h"
#include "views/viewhooks.h"
#include "views/viewsstate.h"
#include "x11_gestures.h"

namespace mirsel {
namespace {

using x11test::GestureStep;
using Step = GestureStep;

constexpr int32_t kWinW = 800, kWinH = 600;

// The same project and view in both runs: a 100 x 50 mm job and one square, 4 px/mm.
void setScene(AppContext& app) {
  app.document = makeDocument();
  DocumentData& doc = *app.document;
  doc.job.width = 100;
  doc.job.height = 50;
  doc.job.origin = orBottomLeft;
  addPathObject(doc, pathFromPoints({{10, 10}, {30, 10}, {30, 30}, {10, 30}}, true), "square");
  doc.modified = false;
  app.settings.snapGrid = false;
  app.settings.snapObjects = false;
  ViewsState& v = viewsOf(app);
  v.viewRect = {0, 0, kWinW, kWinH};
  v.viewCentreX = 50;
  v.viewCentreY = 25;
  v.viewZoom = 4;
}

// The gestures: two wheel steps up over a point, a drag of the square by its edge, a middle-button
// pan, a click on empty space (the selection goes) and a click on the square again.
std::vector<Step> gestures() {
  std::vector<Step> s;
  s.push_back({Step::move, 300, 200});
  s.push_back({Step::wheelUp, 300, 200});
  s.push_back({Step::wheelUp, 300, 200});
  // After the zoom (4 x 1.15^2 px/mm about (300, 200)) the middle of the square's lower edge,
  // (20, 10) mm, lies at (273.5, 411.6).
  s.push_back({Step::move, 274, 412});
  s.push_back({Step::down, 274, 412});
  for (int i = 1; i <= 4; ++i) s.push_back({Step::move, 274 + 10.0 * i, 412 + 5.0 * i});
  s.push_back({Step::up, 314, 432});
  s.push_back({Step::move, 600, 450});
  s.push_back({Step::down, 600, 450, 2});
  s.push_back({Step::move, 580, 440});
  s.push_back({Step::move, 560, 430});
  s.push_back({Step::up, 560, 430, 2});
  s.push_back({Step::move, 700, 550});
  s.push_back({Step::down, 700, 550});
  s.push_back({Step::up, 700, 550});
  return s;
}

struct Outcome {
  std::string json;
  std::vector<std::string> undo;
  double cx = 0, cy = 0, zoom = 0;
  std::vector<bool> selected;
};

Outcome outcomeOf(AppContext& app) {
  Outcome o;
  o.json = documentToJson(*app.document).dump();
  for (const UndoStep& s : app.document->undoStack) o.undo.push_back(s.name);
  const ViewsState& v = viewsOf(app);
  o.cx = v.viewCentreX;
  o.cy = v.viewCentreY;
  o.zoom = v.viewZoom;
  for (const DocObject& obj : app.document->objects) o.selected.push_back(obj->selected);
  return o;
}

// The gestures given to a real window through the X server.
Outcome throughX11() {
  ensureGlContext();
  testutil::PrivateXvfb server("1024x768x24");
  EXPECT_FALSE(server.display.empty());
  const char* old = std::getenv("DISPLAY");
  const std::string oldDisplay = old ? old : "";
  std::optional<testsupport::EnvVar> display;
  display.emplace("DISPLAY", server.display);
  Outcome out;
  {
    WindowRef window = newWindow("mirsel 2D view input", kWinW, kWinH, false);
    auto* x11 = dynamic_cast<X11Window*>(window->platform.get());
    EXPECT_TRUE(x11);
    if (!x11) return out;
    makeCurrent(*window);
    AppContext app;
    app.window = window;
    app.canvas = newCanvasPipeline();
    GlyphAtlasPtr font = loadGlyphAtlas(uitest::kDejaVu);
    app.ui = newUiContext(window, app.canvas, font, font);
    app.ui->scale = 1;
    setScene(app);
    auto drawFrame = [&](const std::vector<InputEvent>& events) {
      for (const InputEvent& e : events) handleUiEvent(*app.ui, e);
      gpuBeginWindowFrame(kWinW, kWinH, 0, 0, 0, 1, true);
      beginUiFrame(*app.ui, 1.0 / 60);
      drawView2D(app);
      endUiFrame(*app.ui);
      swapBuffers(*window);
    };
    auto settle = [&] { x11test::drawArrivingEvents(*window, drawFrame); };
    drawFrame({});
    settle();
    const std::string id = std::to_string(x11->windowId());
    for (const Step& s : gestures()) {
      EXPECT_EQ(testsupport::runTool(x11test::xdotoolGesture(s, id)), 0);
      settle();
    }
    drawFrame({});
    out = outcomeOf(app);
    releaseCanvasGpu(*app.canvas);
  }
  display.reset();
  ensureGlContext();
  return out;
}

// The same gestures as scripted events, one frame each, on a window no display backs.
Outcome scriptedEvents() {
  RecordingGpu gpu;
  RecordingGpuScope scope{gpu};
  auto platform = std::make_shared<RecordingPlatformWindow>(kWinW, kWinH, 1.0);
  auto window = std::make_shared<Window>();
  window->platform = platform;
  window->width = kWinW;
  window->height = kWinH;
  AppContext app;
  app.canvas = newCanvasPipeline();
  GlyphAtlasPtr font = loadGlyphAtlas(uitest::kDejaVu);
  app.ui = newUiContext(window, app.canvas, font, font);
  app.ui->scale = 1;
  setScene(app);
  auto frame = [&](const std::vector<InputEvent>& events) {
    for (const InputEvent& e : events) handleUiEvent(*app.ui, e);
    beginUiFrame(*app.ui, 1.0 / 60);
    drawView2D(app);
    endUiFrame(*app.ui);
  };
  frame({});
  for (const Step& s : gestures()) frame({x11test::scriptedGesture(s)});
  frame({});
  return outcomeOf(app);
}

TEST(View2DX11, GesturesOfARealPointerMatchScriptedEvents) {
  resetViewHooks();
  const Outcome x = throughX11();
  const Outcome s = scriptedEvents();
  // The gestures did what they were meant to: the zoom, the move, the pan, the emptied selection.
  EXPECT_NEAR(s.zoom, 4 * 1.15 * 1.15, 1e-9);
  EXPECT_EQ(s.undo, std::vector<std::string>{"Move"});
  EXPECT_EQ(s.selected, std::vector<bool>{false});
  EXPECT_EQ(x.json, s.json);
  EXPECT_EQ(x.undo, s.undo);
  EXPECT_EQ(x.selected, s.selected);
  EXPECT_DOUBLE_EQ(x.zoom, s.zoom);
  EXPECT_DOUBLE_EQ(x.cx, s.cx);
  EXPECT_DOUBLE_EQ(x.cy, s.cy);
}

}  // namespace
}  // namespace mirsel
