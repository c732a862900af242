// The 2D view in a real X11 window of a private Xvfb, drawn every frame, with xdotool wheeling,
// dragging and clicking over it as a user's mouse would; the document and the view then stand as
// after the same gestures given as scripted input events to a window no display backs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/gpu/gl_context.h"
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
#include "support/platform/xserver.h"
#include "support/testsupport.h"
#include "support/ui_fixture.h"
#include "ui/canvas.h"
#include "ui/context.h"
#include "views/frame2d.h"
#include "views/interaction2d.h"
#include "views/view2d.h"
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
  doc.job.origin = Origin::bottomLeft;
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

void drawWholeView2D(AppContext& app) { drawView2D(app); }

TEST(View2DX11, GesturesOfARealPointerMatchScriptedEvents) {
  auto nothingMore = [](AppContext&, auto&&) {};
  Outcome x, s;
  ensureGlContext();
  x11test::playThroughX11("mirsel 2D view input", kWinW, kWinH, gestures(), setScene, drawWholeView2D, nothingMore,
                          [&x](AppContext& app) { x = outcomeOf(app); });
  ensureGlContext();
  {
    RecordingGpu gpu;
    RecordingGpuScope scope{gpu};
    x11test::playScripted(kWinW, kWinH, gestures(), setScene, drawWholeView2D, nothingMore,
                          [&s](AppContext& app) { s = outcomeOf(app); });
  }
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
