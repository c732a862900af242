// The 2D view's frame in a real 800 x 600 window on llvmpipe: stock, grid, origin, a bitmap, a
// selected path, an area to avoid, the other side of a two-sided job and a rubber band, read back
// from the window and compared with the same scene drawn by cairo (view2d_oracle.py), in both
// themes. The read-back is kept as view2d-<theme>.png in the scratch folder.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "support/gpu/gl_context.h"
#include "base/jsontree.h"
#include "codecs/bitmap.h"
#include "document/objects.h"
#include "geometry/path.h"
#include "gpu/glyphatlas.h"
#include "gpu/gpu.h"
#include "platform/window.h"
#include "support/testsupport.h"
#include "ui/canvas.h"
#include "ui/context.h"
#include "ui/theme.h"
#include "views/frame2d.h"
#include "views/view2d.h"
#include "views/viewdrawing2d.h"
#include "views/viewsstate.h"

namespace mirsel {
namespace {

constexpr int32_t kFrameW = 800, kFrameH = 600;

InputEvent framePointer(InputEventKind kind, double x, double y) {
  InputEvent e;
  e.kind = kind;
  e.x = x;
  e.y = y;
  e.button = kind == InputEventKind::pointerMove ? MouseButton{} : MouseButton::left;
  return e;
}

struct SceneObject {
  std::vector<Vec2> points;
  bool closed = true, selected = false, avoid = false;
  int32_t side = 0;
};

class Frame2DGl : public ::testing::Test {
 protected:
  void SetUp() override {
    ensureGlContext();
    clearFlattenedPaths();
    clearBitmapTextures();
    window = newWindow("mirsel 2D view", kFrameW, kFrameH, false);
    makeCurrent(*window);
    app.window = window;
    app.canvas = newCanvasPipeline();
    font = loadGlyphAtlas("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    app.ui = newUiContext(window, app.canvas, font, font);
    app.ui->scale = 1;
    app.document = makeDocument();
    app.settings.showGrid = true;
    app.settings.showRulers = false;
    app.addToSelection = true;  // the band's press keeps the selection
  }
  void TearDown() override {
    clearBitmapTextures();
    releaseCanvasGpu(*app.canvas);
    app.ui.reset();
    window.reset();
    ensureGlContext();
  }

  DocObject addObject(const SceneObject& s) {
    DocObject o = addPathObject(*app.document, pathFromPoints(s.points, s.closed), "v");
    o->selected = s.selected;
    o->avoid = s.avoid;
    o->side = s.side;
    objects.push_back(s);
    return o;
  }

  // The scene of both themes: a 100 x 50 mm job with its origin at the centre, at 6 px/mm.
  void buildScene() {
    DocumentData& doc = *app.document;
    doc.job.width = 100;
    doc.job.height = 50;
    doc.job.origin = Origin::center;
    doc.job.doubleSided = true;
    doc.layers.front()->color = {0, 0, 0};  // black: shown light grey in the dark theme
    ViewsState& v = viewsOf(app);
    v.viewRect = {0, 0, kFrameW, kFrameH};
    v.viewCentreX = 0;
    v.viewCentreY = 0;
    v.viewZoom = 6;
    // A uniform bitmap, so the texture's filtering cannot matter.
    auto bm = std::make_shared<BitmapData>();
    bm->id = nextBitmapId();
    bm->width = bm->height = 3;
    for (int i = 0; i < 9; ++i) bm->pixels.insert(bm->pixels.end(), {0x40, 0x80, 0xC0, 0xFF});
    auto image = std::make_shared<DocObjectData>();
    image->kind = ObjKind::bitmap;
    image->bitmap = bm;
    image->bitmapOrigin = {-45, 12};
    image->bitmapSize = {20, 10};
    image->layer = doc.layers.front()->id;
    mirsel::addObject(doc, image);
    addObject({{{-45, -20}, {-20, -20}, {-20, -10}}, false});
    addObject({{{-40, -15}, {-10, -15}, {-10, 10}, {-40, 10}}, true, true});
    addObject({{{5, -15}, {35, -15}, {35, 10}, {5, 10}}, true, false, true});
    addObject({{{10, 18}, {40, 18}, {40, 23}, {10, 23}}, true, false, false, 1});
  }

  // One frame of the window: events, the view drawn, the window read back (top row first).
  std::vector<uint8_t> frame(const std::vector<InputEvent>& events) {
    for (const InputEvent& e : events) handleUiEvent(*app.ui, e);
    gpuBeginWindowFrame(kFrameW, kFrameH, 0, 0, 0, 1, true);
    beginUiFrame(*app.ui, 1.0 / 60);
    drawView2D(app);
    endUiFrame(*app.ui);
    std::vector<uint8_t> bottomUp(size_t(kFrameW) * kFrameH * 4), topDown;
    gpuReadWindowPixels(0, 0, kFrameW, kFrameH, bottomUp.data());
    swapBuffers(*window);
    for (int32_t y = kFrameH - 1; y >= 0; --y)
      topDown.insert(topDown.end(), bottomUp.begin() + ptrdiff_t(y) * kFrameW * 4,
                     bottomUp.begin() + ptrdiff_t(y + 1) * kFrameW * 4);
    return topDown;
  }

  Json sceneJson(const std::string& theme, Vec2 press, Vec2 to) {
    Json s = Json::object();
    s["theme"] = theme;
    s["centre"] = Json::array({0.0, 0.0});
    s["zoom"] = 6.0;
    s["rect"] = Json::array({0.0, 0.0, double(kFrameW), double(kFrameH)});
    s["job"] = Json{{"width", 100.0}, {"height", 50.0}, {"origin", "centre"}};
    Json objs = Json::array();
    objs.push_back(Json{{"kind", "bitmap"}, {"rect", Json::array({-45.0, 12.0, 20.0, 10.0})}, {"colour", 0x4080C0}});
    for (const SceneObject& o : objects) {
      Json pts = Json::array();
      for (Vec2 p : o.points) pts.push_back(Json::array({p.x, p.y}));
      objs.push_back(Json{{"kind", "path"},
                          {"points", pts},
                          {"closed", o.closed},
                          {"selected", o.selected},
                          {"avoid", o.avoid},
                          {"side", o.side},
                          {"layerColour", Json::array({0.0, 0.0, 0.0})}});
    }
    s["objects"] = objs;
    s["band"] = Json::array({Json::array({press.x, press.y}), Json::array({to.x, to.y})});
    return s;
  }

  void matchesCairo(const std::string& theme, Vec2 press, Vec2 to);

  WindowRef window;
  GlyphAtlasPtr font;
  AppContext app;
  std::vector<SceneObject> objects;
};

// The band is dragged left to right (containing) in the light theme and right to left (crossing)
// in the dark one.
void Frame2DGl::matchesCairo(const std::string& theme, Vec2 press, Vec2 to) {
  app.ui->theme = theme == "Dark" ? darkTheme() : lightTheme();
  buildScene();
  frame({framePointer(InputEventKind::pointerMove, press.x, press.y), framePointer(InputEventKind::press, press.x, press.y)});
  ASSERT_EQ(app.edit.dragMode, 2);
  const std::vector<uint8_t> px = frame({framePointer(InputEventKind::pointerMove, to.x, to.y)});
  const std::string name = "view2d-" + theme;
  const std::string ours = testsupport::scratchPath(name + ".rgba");
  ASSERT_TRUE(testsupport::writeFile(ours, std::string(px.begin(), px.end())));
  Pixels shot;
  shot.width = kFrameW;
  shot.height = kFrameH;
  for (int32_t y = kFrameH - 1; y >= 0; --y)
    shot.rgba.insert(shot.rgba.end(), px.begin() + ptrdiff_t(y) * kFrameW * 4, px.begin() + ptrdiff_t(y + 1) * kFrameW * 4);
  savePng(shot, testsupport::scratchPath(name + ".png"));
  const std::string scenePath = testsupport::scratchPath(name + ".json");
  ASSERT_TRUE(testsupport::writeFile(scenePath, sceneJson(theme, press, to).dump()));
  std::string out;
  const int rc = testsupport::runTool({"/usr/bin/python3", std::string(MIRSEL_SOURCE_DIR) + "/tests/views/view2d_oracle.py",
                                       scenePath, ours, testsupport::scratchPath(name + "-cairo.png")},
                                      out);
  EXPECT_EQ(rc, 0) << out;
  std::printf("%s: %s", theme.c_str(), out.c_str());
  frame({framePointer(InputEventKind::release, to.x, to.y)});
}

TEST_F(Frame2DGl, LightThemeMatchesCairo) { matchesCairo("Light", {420, 470}, {560, 540}); }

TEST_F(Frame2DGl, DarkThemeMatchesCairo) { matchesCairo("Dark", {560, 470}, {420, 540}); }

}  // namespace
}  // namespace mirsel
