// The 3D view frame by frame on Mesa's llvmpipe, with scripted pointer and key events on a window
// no display backs: the picks read the depth the frame before really drew. A click on empty space
// deselects, a drag orbits about the point under the press, a double click fits the job, the right
// button pans and, released in place, opens the view's menu; the Delete key takes design objects
// before components and never acts in the Machine view or the Tabs form; a drag the 2D view left
// ends once the buttons are up. Also the targets' size and samples, and the saved picture against
// a numpy render of the gradient and the see-through stock block.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "actions/actionsstate.h"
#include "actions/simstart.h"
#include "actions/undotypes.h"
#include "codecs/png.h"
#include "document/objects.h"
#include "geometry/path.h"
#include "gl_window.h"
#include "gpu/glyphatlas.h"
#include "gpu/gpu.h"
#include "machinejobs/machinestate.h"
#include "platform/recordingwindow.h"
#include "platform/window.h"
#include "relief/relief.h"
#include "state/viewhelpers.h"
#include "support/testsupport.h"
#include "support/ui_fixture.h"
#include "ui/canvas.h"
#include "ui/context.h"
#include "ui/menubar.h"
#include "ui/theme.h"
#include "views/camera.h"
#include "views/interaction3d.h"
#include "views/machineview3d.h"
#include "views/navigation3d.h"
#include "views/renderer3d.h"
#include "views/scene3dsources.h"
#include "views/view3d.h"
#include "views/view3dresources.h"
#include "views/viewcube.h"
#include "views/designoverlays3d.h"
#include "views/batches.h"
#include "simulation/stocksim.h"
#include "toolpaths/toolpath.h"
#include "views/viewsstate.h"
#include "views_fixture.h"
#include "model_fixture.h"
#include "simulation/heightsurface.h"
#include "views/modelstate.h"
#include "views/boxes3d.h"
#include "views/formoverlaysources.h"
#include "views/modeltabs.h"
#include "document/document.h"

namespace mirsel::viewtest {
namespace {

using uitest::keyEvent;
using uitest::moveTo;
using uitest::pressAt;
using uitest::releaseAt;

constexpr int32_t kWinW = 800, kWinH = 600;

// A UI over a window no display backs, with real fonts, on the views' GL context; frames run the
// 3D view over the whole window.
class FrameDriver {
 public:
  void attach(AppContext& app) {
    ensureViewsGlContext();
    platform_ = std::make_shared<RecordingPlatformWindow>(kWinW, kWinH, 1.0);
    window_ = std::make_shared<Window>();
    window_->platform = platform_;
    window_->width = kWinW;
    window_->height = kWinH;
    window_->scale = 1.0;
    app.canvas = newCanvasPipeline();
    font_ = loadGlyphAtlas(uitest::kDejaVu);
    bold_ = loadGlyphAtlas(uitest::kDejaVuBold);
    app.ui = newUiContext(window_, app.canvas, font_, bold_);
    app.renderer3d = newRenderer3D();
    app.edit.mainView = MainView::model3D;
    app.settings.viewCube = false;
  }
  void detach(AppContext& app) {
    releaseView3DResources();
    app.renderer3d.reset();
    app.ui.reset();
    app.canvas.reset();
  }
  // One frame: the events, then the 3D view over the whole window.
  static void frame(AppContext& app, const std::vector<InputEvent>& events) {
    for (const InputEvent& e : events) handleUiEvent(*app.ui, e);
    beginUiFrame(*app.ui, 1.0 / 60);
    drawView3D(app, {0, 0, kWinW, kWinH});
    endUiFrame(*app.ui);
  }

 private:
  std::shared_ptr<RecordingPlatformWindow> platform_;
  WindowRef window_;
  GlyphAtlasPtr font_, bold_;
};

class View3DGl : public ViewsFixture {
 protected:
  void SetUp() override {
    ViewsFixture::SetUp();
    resetScene3DSources(app);
    resetDepthSource();
    driver_.attach(app);
    doc().job.thickness = 20;
    OrbitCamera& c = app.renderer3d->camera;
    c.target = {50, 25, -10};
    c.distance = 250;
    c.yaw = -0.6;
    c.pitch = 0.7;
  }
  void TearDown() override {
    driver_.detach(app);
    resetScene3DSources(app);
    ViewsFixture::TearDown();
  }
  void frame(const std::vector<InputEvent>& events = {}) { FrameDriver::frame(app, events); }
  OrbitCamera& camera() { return app.renderer3d->camera; }
  ViewsState& v() { return viewsOf(app); }

  // The component selection as the project commands keep it.
  std::vector<int32_t>& components_ = actionsOf(app).selectedComponentIds;
  FrameDriver driver_;
};

// The screen pixel of the stock's centre on its top, and a pixel of empty backdrop.
constexpr double kEmptyX = 30, kEmptyY = 30;

TEST_F(View3DGl, ClicksAndDragsOnEmptySpace) {
  DocObject square = addPath(pathFromPoints({{10, 10}, {20, 10}, {20, 20}, {10, 20}}, true));
  // A model with one component, away from the pixels clicked.
  actionsOf(app).activeRelief = newRelief(100, 50, 0, 0, 200);
  const ComponentPtr part = newComponent(*actionsOf(app).activeRelief, "c", "test");
  part->field = newHeightGrid(4, 4, 0, 0, actionsOf(app).activeRelief->cell, 1);
  addComponent(*actionsOf(app).activeRelief, part, false);
  frame({moveTo(kEmptyX, kEmptyY)});
  frame();

  // A click on the backdrop with a selection: the objects and the components are deselected.
  struct Click {
    const char* name;
    double dx;
    bool deselects;
  };
  const Click clicks[] = {{"in place", 0, true}, {"2 px", 2, true}, {"3 px", 3, false}};
  for (const Click& c : clicks) {
    square->selected = true;
    components_ = {part->id};
    const OrbitCamera before = camera();
    frame({pressAt(kEmptyX, kEmptyY)});
    EXPECT_EQ(app.edit.dragMode, dg3Orbit) << c.name;
    frame({moveTo(kEmptyX + c.dx, kEmptyY)});
    frame({releaseAt(kEmptyX + c.dx, kEmptyY)});
    EXPECT_EQ(app.edit.dragMode, 0) << c.name;
    EXPECT_EQ(!square->selected, c.deselects) << c.name;
    EXPECT_EQ(components_.empty(), c.deselects) << c.name;
    EXPECT_EQ(camera().yaw != before.yaw, c.dx != 0) << c.name;
    frame({moveTo(kEmptyX, kEmptyY)});
    frame();
  }
}

TEST_F(View3DGl, ADragOrbitsAboutThePointUnderThePress) {
  frame();
  frame();
  // A pixel over the stock's top: the pivot is the point the depth of the last frame shows there.
  const Vec2 press = projectToScreen(camera(), {60, 30, 0});
  frame({moveTo(press.x, press.y)});
  frame({pressAt(press.x, press.y)});
  ASSERT_EQ(app.edit.dragMode, dg3Orbit);
  const Vec3 pivot = v().orbitPivot;
  EXPECT_NEAR(pivot.x, 60, 1.0);
  EXPECT_NEAR(pivot.y, 30, 1.0);
  EXPECT_NEAR(pivot.z, 0, 0.05);
  const double yaw0 = camera().yaw, pitch0 = camera().pitch;
  frame({moveTo(press.x + 40, press.y + 25)});
  frame({releaseAt(press.x + 40, press.y + 25)});
  EXPECT_NE(camera().yaw, yaw0);
  EXPECT_NE(camera().pitch, pitch0);
  // Turning about the pivot leaves it where it was on the screen.
  const Vec2 after = projectToScreen(camera(), pivot);
  EXPECT_NEAR(after.x, press.x, 0.5);
  EXPECT_NEAR(after.y, press.y, 0.5);
}

TEST_F(View3DGl, ADoubleClickOnEmptySpaceFitsTheJob) {
  camera().distance = 2000;
  camera().target = {300, -200, 40};
  frame();
  OrbitCamera want = camera();
  want.viewWidth = kWinW, want.viewHeight = kWinH, want.aspect = double(kWinW) / kWinH;
  fitCameraToJob(app, want);
  frame({pressAt(kEmptyX, kEmptyY)});
  frame({releaseAt(kEmptyX, kEmptyY)});
  frame({pressAt(kEmptyX, kEmptyY)});
  EXPECT_NEAR(camera().distance, want.distance, 1e-6);
  EXPECT_NEAR(camera().target.x, want.target.x, 1e-9);
  EXPECT_NEAR(camera().target.y, want.target.y, 1e-9);
  EXPECT_NEAR(v().orbitPivot.x, want.target.x, 1e-9);
  frame({releaseAt(kEmptyX, kEmptyY)});
  EXPECT_EQ(app.edit.dragMode, 0);
}

TEST_F(View3DGl, TheRightButtonPansAndInPlaceOpensTheMenu) {
  frame();
  const WidgetId menu = widgetId(*app.ui, "ctxview3d");
  struct Case {
    const char* name;
    MouseButton button;
    double dx;
    bool pans, opens;
  };
  const Case cases[] = {
      {"right in place", MouseButton::right, 0, false, true},
      {"right 2 px", MouseButton::right, 2, true, true},
      {"right 10 px", MouseButton::right, 10, true, false},
      {"middle in place", MouseButton::middle, 0, false, false},
      {"middle 10 px", MouseButton::middle, 10, true, false},
  };
  for (const Case& c : cases) {
    app.ui->popupId = 0;
    const Vec3 target0 = camera().target;
    frame({moveTo(400, 300), pressAt(400, 300, c.button)});
    EXPECT_EQ(app.edit.dragMode, dg3Pan) << c.name;
    frame({moveTo(400 + c.dx, 300)});
    bool open = false;
    for (const InputEvent& e : {releaseAt(400 + c.dx, 300, c.button)}) handleUiEvent(*app.ui, e);
    beginUiFrame(*app.ui, 1.0 / 60);
    drawView3D(app, {0, 0, kWinW, kWinH});
    open = app.ui->popupId == menu;
    endUiFrame(*app.ui);
    EXPECT_EQ(open, c.opens) << c.name;
    EXPECT_EQ(camera().target.x != target0.x || camera().target.y != target0.y, c.pans) << c.name;
    EXPECT_EQ(app.edit.dragMode, 0) << c.name;
    frame();
  }
}

TEST_F(View3DGl, DeleteTakesDesignObjectsFirstAndNeverActsInTheMachineViewOrTabsForm) {
  DocObject square = addPath(pathFromPoints({{10, 10}, {20, 10}, {20, 20}, {10, 20}}, true));
  struct Case {
    const char* name;
    bool objectSelected, componentSelected;
    MainView mainView;
    FormKind formKind;
    ToolMode toolMode;
    std::vector<std::string> want;
  };
  const std::vector<Case> cases = {
      {"object and component", true, true, MainView::model3D, FormKind::none, ToolMode::select, {"objects"}},
      {"component alone", false, true, MainView::model3D, FormKind::none, ToolMode::select, {"components"}},
      {"nothing", false, false, MainView::model3D, FormKind::none, ToolMode::select, {}},
      {"machine view", true, true, MainView::machine, FormKind::none, ToolMode::select, {}},
      {"tabs form", true, true, MainView::model3D, FormKind::modelTabs, ToolMode::select, {}},
      {"another tool", true, true, MainView::model3D, FormKind::none, ToolMode::nodeEdit, {}},
  };
  // One component of the model, which the component selection names when a case selects it.
  ActionsState& a = actionsOf(app);
  a.activeRelief = newRelief(100, 50, 0, 0, 200);
  const ComponentPtr component = newComponent(*a.activeRelief, "c", "test");
  component->field = newHeightGrid(4, 4, 0, 0, a.activeRelief->cell, 1);
  for (const Case& c : cases) {
    if (!findComponent(*a.activeRelief, component->id)) addComponent(*a.activeRelief, component, false);
    if (doc().objects.empty()) doc().objects.push_back(square);
    square->selected = c.objectSelected;
    components_ = c.componentSelected ? std::vector<int32_t>{component->id} : std::vector<int32_t>{};
    app.edit.mainView = c.mainView;
    app.formKind = c.formKind;
    app.edit.toolMode = c.toolMode;
    frame({moveTo(400, 300), keyEvent(Key::del)});
    frame({keyEvent(Key::del, 0, false)});
    std::vector<std::string> deleted;
    if (doc().objects.empty()) deleted.push_back("objects");
    if (!findComponent(*a.activeRelief, component->id)) deleted.push_back("components");
    EXPECT_EQ(deleted, c.want) << c.name;
  }
}

TEST_F(View3DGl, ADragLeftByTheTwoDViewEndsOnceTheButtonsAreUp) {
  frame();
  // The 2D view's move drag (3) with the left button still down: presses are not the 3D view's.
  frame({moveTo(kEmptyX, kEmptyY), pressAt(kEmptyX, kEmptyY)});
  app.edit.dragMode = 3;
  const OrbitCamera before = camera();
  frame({moveTo(kEmptyX + 30, kEmptyY + 30)});
  EXPECT_EQ(app.edit.dragMode, 3);
  EXPECT_EQ(camera().yaw, before.yaw);
  frame({releaseAt(kEmptyX + 30, kEmptyY + 30)});
  EXPECT_EQ(app.edit.dragMode, 0);
  // The next press is the 3D view's again.
  frame({pressAt(kEmptyX, kEmptyY)});
  EXPECT_EQ(app.edit.dragMode, dg3Orbit);
  frame({releaseAt(kEmptyX, kEmptyY)});
}

TEST_F(View3DGl, TargetsFollowTheViewSizeAndAntialiasing) {
  struct Case {
    double w, h;
    bool antialias;
    int32_t tw, th, samples;
  };
  const Case cases[] = {{5, 3, true, 8, 8, 4},     {0, 0, false, 8, 8, 0},  {8.9, 12.7, false, 8, 12, 0},
                        {9, 9, true, 9, 9, 4},     {320.6, 200.2, true, 320, 200, 4},
                        {320, 200, false, 320, 200, 0}};
  for (const Case& c : cases) {
    app.settings.antialias3D = c.antialias;
    beginUiFrame(*app.ui, 1.0 / 60);
    drawView3D(app, {10, 20, c.w, c.h});
    endUiFrame(*app.ui);
    View3DResources* r = view3DResources();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->sceneTarget->width, c.tw) << c.w;
    EXPECT_EQ(r->sceneTarget->height, c.th) << c.h;
    EXPECT_EQ(r->viewTarget->width, c.tw);
    EXPECT_EQ(r->sceneTarget->samples, c.samples) << c.w << " antialias " << c.antialias;
    EXPECT_EQ(r->viewTarget->samples, 0);
    EXPECT_EQ(viewsOf(app).stats.msaaSamples, c.samples);
    EXPECT_EQ(viewsOf(app).view3dRect.w, c.w);
  }
}

TEST_F(View3DGl, TheRectangleToolDrawsOnTheStockTop) {
  app.settings.snapGrid = false;
  app.settings.snapObjects = false;
  OrbitCamera& c = camera();
  c.target = {50, 25, 0};
  c.distance = 200;
  c.yaw = 0;
  c.pitch = 1.5707963267948966;
  app.edit.toolMode = ToolMode::rectangle;
  frame();
  const Vec2 a = projectToScreen(c, {10, 10, 0}), b = projectToScreen(c, {30, 22, 0});
  const size_t before = doc().objects.size();
  frame({moveTo(a.x, a.y), pressAt(a.x, a.y)});
  EXPECT_EQ(app.edit.dragMode, dg3Drawing);
  frame({moveTo((a.x + b.x) / 2, (a.y + b.y) / 2)});
  frame({moveTo(b.x, b.y)});
  frame({releaseAt(b.x, b.y)});
  EXPECT_EQ(app.edit.dragMode, 0);
  ASSERT_EQ(doc().objects.size(), before + 1);
  const Bounds box = objectBounds(*doc().objects.back());
  EXPECT_NEAR(box.minX, 10, 0.05);
  EXPECT_NEAR(box.minY, 10, 0.05);
  EXPECT_NEAR(box.maxX, 30, 0.05);
  EXPECT_NEAR(box.maxY, 22, 0.05);
}

// Straight down on the stock top, 200 mm away: design points map to pixels without perspective
// skew along either axis.
void lookStraightDown(OrbitCamera& c) {
  c.target = {50, 25, 0};
  c.distance = 200;
  c.yaw = 0;
  c.pitch = 1.5707963267948966;
}

// The pixel of handle kind k of the 3D selection handles; the test fails without it.
Vec2 selectionHandlePixel(AppContext& app, int32_t k) {
  for (const ScreenHandle2D& h : selectionHandles3D(app))
    if (h.kind == k) return h.p;
  ADD_FAILURE() << "no handle " << k;
  return {};
}

TEST_F(View3DGl, SelectionHandlesScaleAndRotateOnTheStockTop) {
  app.settings.snapGrid = false;
  app.settings.snapObjects = false;
  lookStraightDown(camera());
  DocObject bar = addPath(pathFromPoints({{10, 10}, {40, 10}, {40, 20}, {10, 20}}, true));
  const Path original = bar->path;
  struct Case {
    const char* name;
    int32_t handle;
    Vec2 to;  // design point the pointer is dragged to
    bool shift;
    Bounds want;
    CursorKind cursor;
    const char* undo;
  };
  const Case cases[] = {
      // A corner pulled freely with Shift; the opposite corner stays.
      {"free corner", 7, {55, 27.5}, true, {10, 10, 55, 27.5}, CursorKind::sizeNWSE, "Scale"},
      // Without Shift the corner keeps the 3:1 proportion, by the larger of the two stretches.
      {"kept corner", 7, {55, 30}, false, {10, 10, 70, 30}, CursorKind::sizeNWSE, "Scale"},
      {"side", 4, {50, 15}, false, {10, 10, 50, 20}, CursorKind::sizeWE, "Scale"},
      {"top", 6, {25, 26}, false, {10, 10, 40, 26}, CursorKind::sizeNS, "Scale"},
      // The top right rotate handle turned a quarter about the centre (25, 15).
      {"rotate", 10, {0, 0}, false, {20, 0, 30, 30}, CursorKind::hand, "Rotate"},
  };
  for (const Case& c : cases) {
    bar->path = original;
    bar->selected = true;
    doc().undoStack.clear();
    frame({moveTo(kEmptyX, kEmptyY)});
    frame();
    const Vec2 a = selectionHandlePixel(app, c.handle);
    Vec2 b = projectToScreen(camera(), {c.to.x, c.to.y, 0});
    // The rotate handle is carried a quarter turn round the centre.
    if (c.handle >= 8) {
      const Vec2 m = projectToScreen(camera(), {25, 15, 0});
      b = {m.x - (a.y - m.y), m.y + (a.x - m.x)};
    }
    if (c.shift) frame({keyEvent(Key::shift)});
    frame({moveTo(a.x, a.y), pressAt(a.x, a.y)});
    EXPECT_EQ(app.edit.dragMode, c.handle >= 8 ? dg3RotateSelection : dg3ScaleSelection) << c.name;
    // A press that has not left the handle by 2 px changes nothing.
    frame({moveTo(a.x + 1, a.y)});
    EXPECT_TRUE(doc().undoStack.empty()) << c.name;
    frame({moveTo(b.x, b.y)});
    EXPECT_EQ(app.ui->cursor, c.cursor) << c.name;
    frame({releaseAt(b.x, b.y)});
    if (c.shift) frame({keyEvent(Key::shift, 0, false)});
    EXPECT_EQ(app.edit.dragMode, 0) << c.name;
    const Bounds got = objectBounds(*bar);
    EXPECT_NEAR(got.minX, c.want.minX, 0.3) << c.name;
    EXPECT_NEAR(got.minY, c.want.minY, 0.3) << c.name;
    EXPECT_NEAR(got.maxX, c.want.maxX, 0.3) << c.name;
    EXPECT_NEAR(got.maxY, c.want.maxY, 0.3) << c.name;
    ASSERT_EQ(doc().undoStack.size(), 1u) << c.name;
    EXPECT_EQ(doc().undoStack[0].name, c.undo) << c.name;
    EXPECT_TRUE(doc().modified) << c.name;
  }
}

TEST_F(View3DGl, NodeEditMovesNodesOnTheGridOrAlongFortyFiveDegrees) {
  app.settings.snapObjects = false;
  lookStraightDown(camera());
  app.edit.toolMode = ToolMode::nodeEdit;
  DocObject bar = addPath(pathFromPoints({{10, 10}, {40, 10}, {40, 20}, {10, 20}}, true));
  const Path original = bar->path;
  struct Case {
    const char* name;
    bool grid, shift;
    Vec2 to;
  };
  const Case cases[] = {{"grid", true, false, {47.3, 32.1}}, {"free", false, false, {47.3, 32.1}},
                        {"shift", false, true, {50, 29}}};
  for (const Case& c : cases) {
    bar->path = original;
    bar->selected = true;
    doc().undoStack.clear();
    app.settings.snapGrid = c.grid;
    app.settings.gridSpacing = 5;
    frame({moveTo(kEmptyX, kEmptyY)});
    frame();
    const Vec2 a = projectToScreen(camera(), {40, 20, 0}), b = projectToScreen(camera(), {c.to.x, c.to.y, 0});
    if (c.shift) frame({keyEvent(Key::shift)});
    frame({moveTo(a.x, a.y), pressAt(a.x, a.y)});
    ASSERT_EQ(app.edit.dragMode, dg3Node) << c.name;
    EXPECT_EQ(v().nodeIndex, 2) << c.name;
    frame({moveTo((a.x + b.x) / 2, (a.y + b.y) / 2)});
    frame({moveTo(b.x, b.y)});
    frame({releaseAt(b.x, b.y)});
    if (c.shift) frame({keyEvent(Key::shift, 0, false)});
    EXPECT_EQ(app.edit.dragMode, 0) << c.name;
    const Vec2 node = bar->path.verts[2].p;
    if (c.grid) {
      EXPECT_DOUBLE_EQ(node.x, 45) << c.name;
      EXPECT_DOUBLE_EQ(node.y, 30) << c.name;
    } else if (c.shift) {
      EXPECT_NEAR(node.x - 40, node.y - 20, 1e-6) << c.name;
      EXPECT_GT(node.x, 45) << c.name;
    } else {
      EXPECT_NEAR(node.x, c.to.x, 0.3) << c.name;
      EXPECT_NEAR(node.y, c.to.y, 0.3) << c.name;
    }
    EXPECT_EQ(bar->path.verts[0].p.x, 10) << c.name;
    ASSERT_EQ(doc().undoStack.size(), 1u) << c.name;
    EXPECT_EQ(doc().undoStack[0].name, "Move node") << c.name;
  }
  // A click on a node only picks it: nothing moves and nothing is recorded.
  bar->path = original;
  doc().undoStack.clear();
  const Vec2 a = projectToScreen(camera(), {10, 10, 0});
  frame({moveTo(a.x, a.y), pressAt(a.x, a.y)});
  frame({releaseAt(a.x, a.y)});
  EXPECT_EQ(v().nodeIndex, 0);
  EXPECT_TRUE(doc().undoStack.empty());
}

TEST_F(View3DGl, ShiftHoldsAMoveToFortyFiveDegreeSteps) {
  app.settings.snapGrid = false;
  app.settings.snapObjects = false;
  lookStraightDown(camera());
  DocObject bar = addPath(pathFromPoints({{10, 10}, {40, 10}, {40, 20}, {10, 20}}, true));
  frame({moveTo(kEmptyX, kEmptyY)});
  frame();
  const Vec2 a = projectToScreen(camera(), {25, 10, 0}), b = projectToScreen(camera(), {45, 13, 0});
  frame({keyEvent(Key::shift)});
  frame({moveTo(a.x, a.y), pressAt(a.x, a.y)});
  ASSERT_EQ(app.edit.dragMode, dg3MoveObjects);
  frame({moveTo(b.x, b.y)});
  EXPECT_TRUE(v().angleGuide.shown);
  frame({releaseAt(b.x, b.y)});
  frame({keyEvent(Key::shift, 0, false)});
  const Bounds got = objectBounds(*bar);
  EXPECT_NEAR(got.minY, 10, 1e-9);
  EXPECT_NEAR(got.minX, 10 + std::hypot(20.0, 3.0), 0.3);
  EXPECT_FALSE(v().angleGuide.shown);
  ASSERT_EQ(doc().undoStack.size(), 1u);
  EXPECT_EQ(doc().undoStack[0].name, "Move");
}

TEST_F(View3DGl, TheFilletToolRoundsTheCornerUnderAClick) {
  app.settings.snapGrid = false;
  app.settings.snapObjects = false;
  lookStraightDown(camera());
  app.edit.toolMode = ToolMode::fillet;
  DocObject bar = addPath(pathFromPoints({{10, 10}, {40, 10}, {40, 20}, {10, 20}}, true));
  const size_t nodes = bar->path.verts.size();
  frame();
  const Vec2 a = projectToScreen(camera(), {40, 20, 0});
  frame({moveTo(a.x, a.y)});
  frame();
  EXPECT_EQ(app.ui->cursor, CursorKind::crosshair);
  EXPECT_EQ(v().filletHover.objectId, bar->id);
  frame({pressAt(a.x, a.y)});
  frame({releaseAt(a.x, a.y)});
  EXPECT_EQ(app.edit.dragMode, 0);
  EXPECT_GT(bar->path.verts.size(), nodes);
  EXPECT_EQ(doc().undoStack.size(), 1u);
  // Away from the view the hover is dropped.
  frame({moveTo(-50, -50)});
  EXPECT_EQ(v().filletHover.objectId, 0);
}

// A line batch of n segments across the stock top.
LineBatchRef segments(int n) {
  LineBatchRef b = newLineBatch();
  for (int i = 0; i < n; ++i) addLineSegment(*b, {10.0 + i, 10, 0}, {10.0 + i, 40, 0}, Rgba8{200, 40, 40, 255});
  return b;
}

class View3DToolpathsGl : public View3DGl {
 protected:
  void SetUp() override {
    View3DGl::SetUp();
    // Three toolpaths of 2, 3 and 5 segments; the third on the bottom side.
    const int counts[] = {2, 3, 5};
    for (int k = 0; k < 3; ++k) {
      Toolpath tp = std::make_shared<ToolpathData>();
      tp->id = 100 + k;
      tp->side = k == 2 ? 1 : 0;
      doc().toolpaths.push_back(tp);
    }
    // Their lines are made here and marked fresh, so the view draws these rather than rebuilding.
    ViewsState& vs = v();
    clearToolpathLines(vs);
    for (int k = 0; k < 3; ++k) keepToolpathLineOwner(vs, doc().toolpaths[size_t(k)], segments(counts[k]));
    vs.toolpathLinesStale = false;
  }
  int64_t drawnSegments() { return v().stats.toolpathSegments; }
};

TEST_F(View3DToolpathsGl, TheMachineViewDrawsTheLoadedProgramInPlaceOfTheJobsToolpaths) {
  LineBatchRef program = segments(7);
  machine3DSources(app).programLines = [program](AppContext&) { return program; };
  MachineJobsState& mj = machineJobsOf(app);
  app.edit.mainView = MainView::machine;
  struct Case {
    const char* name;
    bool showMachine, stockPlaced;
    int32_t programPaths;
    int64_t want;
  };
  const Case cases[] = {
      {"the job's toolpaths, whichever side", true, true, 0, 2 + 5},
      {"a loaded program instead", true, true, 1, 7},
      {"no job shown", true, false, 1, 0},
      {"the setting off", false, true, 1, 0},
  };
  for (const Case& c : cases) {
    app.settings.showToolpathsMachine = c.showMachine;
    // The machine job runs the first and third toolpaths; a loaded program holds its own.
    auto job = std::make_shared<JobProgram>();
    job->toolpathIds = {100, 102};
    for (int32_t k = 0; k < c.programPaths; ++k) job->toolpaths.push_back(std::make_shared<ToolpathData>());
    mj.job = job;
    mj.stockPlaced = c.stockPlaced;
    frame();
    EXPECT_EQ(drawnSegments(), c.want) << c.name;
  }
  resetMachine3DSources(app);
  dropMachineViewSim(app);
  mj.job.reset();
}

TEST_F(View3DToolpathsGl, ADoubleSidedPreviewAlsoDrawsTheOtherSidesToolpaths) {
  app.settings.showToolpaths3D = true;
  StockSimRef sim = newStockSim(0, 0, 100, 50, -20, 0, 100);
  struct Case {
    const char* name;
    bool doubleSided, preview;
    int64_t want;
  };
  const Case cases[] = {
      {"single-sided design", false, false, 2 + 3 + 5},
      {"double-sided design: the active side only", true, false, 2 + 3},
      {"double-sided preview: the other side turned over too", true, true, 2 + 3 + 5},
      {"single-sided preview", false, true, 2 + 3 + 5},
  };
  for (const Case& c : cases) {
    doc().job.doubleSided = c.doubleSided;
    app.formKind = c.preview ? FormKind::preview : FormKind::none;
    simStartOf(app).stockSim = c.preview ? sim : nullptr;
    frame();
    EXPECT_EQ(drawnSegments(), c.want) << c.name;
  }
  simStartOf(app).stockSim = nullptr;
}

TEST_F(View3DGl, TheViewCubeTurnsFitsAndOrbitsAboutTheStock) {
  app.settings.viewCube = true;
  frame();
  const Rect cube = viewCubeRect(app, {0, 0, kWinW, kWinH});
  const double cx = cube.x + cube.w / 2, cy = cube.y + cube.h / 2;
  frame({moveTo(cx, cy)});
  ASSERT_TRUE(viewCubeHovered(app, {0, 0, kWinW, kWinH}, cx, cy));

  // A click: an orbit drag that began on the cube; in place it turns the camera to the region.
  frame({pressAt(cx, cy)});
  EXPECT_EQ(app.edit.dragMode, dg3Orbit);
  EXPECT_TRUE(v().cubePressed);
  EXPECT_FALSE(v().cubeDoubleClick);
  const Vec3 centre = stockCentre(app);
  EXPECT_EQ(v().orbitPivot.x, centre.x);
  EXPECT_EQ(v().orbitPivot.z, centre.z);
  frame({releaseAt(cx, cy)});
  EXPECT_TRUE(viewAnimation().active);
  EXPECT_FALSE(viewAnimation().fitting);
  EXPECT_FALSE(v().cubePressed);
  EXPECT_EQ(app.edit.dragMode, 0);
  stopViewAnimation();

  // A double click also fits the job.
  frame({pressAt(cx, cy)});
  EXPECT_TRUE(v().cubeDoubleClick);
  frame({releaseAt(cx, cy)});
  EXPECT_TRUE(viewAnimation().active);
  EXPECT_TRUE(viewAnimation().fitting);
  stopViewAnimation();
  frame();

  // A drag from the cube orbits about the stock's centre and turns nothing to a region.
  const double yaw0 = camera().yaw;
  frame({moveTo(cx, cy), pressAt(cx, cy)});
  frame({moveTo(cx - 60, cy + 20)});
  frame({releaseAt(cx - 60, cy + 20)});
  EXPECT_NE(camera().yaw, yaw0);
  EXPECT_FALSE(viewAnimation().active);
}

TEST_F(View3DGl, TheSavedPictureIsTheGradientUnderTheSeeThroughBlock) {
  releaseView3DResources();
  EXPECT_EQ(captureView3DImage(), nullptr);  // nothing before the first frame

  // From straight above: the block's top face fills the middle of the view.
  OrbitCamera& c = camera();
  c.target = {50, 25, 0};
  c.distance = 200;
  c.yaw = 0;
  c.pitch = 1.5707963267948966;
  c.ortho = true;
  app.settings.showVectors3D = false;
  app.settings.antialias3D = false;
  // One toolpath: a straight line across the block, away from the probed band.
  frame({moveTo(-50, -50)});
  frame();
  const Image image = captureView3DImage();
  ASSERT_NE(image, nullptr);
  ASSERT_EQ(image->width, kWinW);
  ASSERT_EQ(image->height, kWinH);
  // Kept under the build tree for a look: the frame as the user would save it.
  writePng(image, (std::filesystem::path(testsupport::scratchPath("x")).parent_path() / "view3d-design.png").string());

  // The block's colour as its mesh holds it, and where its top face lies on the screen.
  View3DResources* r = view3DResources();
  ASSERT_TRUE(r && r->stockBlockMesh && !r->stockBlockMesh->vertices.empty());
  const Rgba8 base = r->stockBlockMesh->vertices.front().color;
  const Vec2 lo = projectToScreen(c, {0, 0, 0}), hi = projectToScreen(c, {100, 50, 0});
  const Vec3 eye = cameraEye(c);
  const Vec3 light = app.renderer3d->lightDir;
  const Theme& t = app.ui->theme;
  const std::string want = testsupport::scratchPath("view3d-reference.raw");
  std::ostringstream q;
  q.precision(17);
  q << want << "\n" << kWinW << " " << kWinH << " " << lo.x << " " << hi.y << " " << hi.x << " " << lo.y << "\n"
    << t.view3dTop.r << " " << t.view3dTop.g << " " << t.view3dTop.b << " " << t.view3dBottom.r << " "
    << t.view3dBottom.g << " " << t.view3dBottom.b << "\n"
    << base[0] / 255.0 << " " << base[1] / 255.0 << " " << base[2] / 255.0 << " " << eye.x << " " << eye.y << " "
    << eye.z << " " << light.x << " " << light.y << " " << light.z << " " << 0.22 << "\n";
  std::map<std::string, double> answers =
      testsupport::askOracle(MIRSEL_SOURCE_DIR "/tests/views/view3d_oracle.py", "render", q.str(), "view3d-question");
  ASSERT_TRUE(answers.count("pixels"));
  const std::string ref = testsupport::readFile(want);
  ASSERT_EQ(ref.size(), size_t(kWinW) * kWinH * 4);
  int32_t compared = 0, off = 0;
  for (int32_t y = 0; y < kWinH; ++y)
    for (int32_t x = 0; x < kWinW; ++x) {
      const uint8_t* got = &image->data[(size_t(y) * kWinW + x) * 4];
      const uint8_t* exp = reinterpret_cast<const uint8_t*>(&ref[(size_t(y) * kWinW + x) * 4]);
      EXPECT_EQ(got[3], 255);
      if (exp[3] == 0) continue;  // near an edge, a line, the triad or the corner overlays
      ++compared;
      for (int k = 0; k < 3; ++k)
        if (std::abs(int(got[k]) - int(exp[k])) > 3 && ++off < 5)
          ADD_FAILURE() << x << "," << y << " channel " << k << ": " << int(got[k]) << " want " << int(exp[k]);
    }
  EXPECT_GT(compared, kWinW * kWinH / 2);
  EXPECT_EQ(off, 0) << "of " << compared << " pixels compared";
}

}  // namespace
}  // namespace mirsel::viewtest

namespace mirsel::viewtest {
namespace {

// The model's components under the pointer, on the real driver: the terrain the frame draws is what
// the press picks.
class View3DModelGl : public ModelFixture {
 protected:
  View3DModelGl() { useRecordingGpu = false; }
  void SetUp() override {
    ModelFixture::SetUp();
    resetScene3DSources(app);
    resetDepthSource();
    driver_.attach(app);
    doc().job.thickness = 20;
    OrbitCamera& c = app.renderer3d->camera;
    c.target = {50, 25, 0};
    c.distance = 150;
    c.yaw = 0;
    c.pitch = 1.5707963267948966;
  }
  void TearDown() override {
    resetFormOverlaySources(app);
    if (mv().terrain) releaseSurfaceGpu(*mv().terrain);
    mv().terrain.reset();
    driver_.detach(app);
    resetScene3DSources(app);
    ModelFixture::TearDown();
  }
  void frame(const std::vector<InputEvent>& events = {}) { FrameDriver::frame(app, events); }
  // A fresh model with one plateau 3 mm high over (20, 15) to (30, 23) mm, nothing selected, drawn.
  void SetUp_component() {
    relief = newRelief(100, 50, 0, 0, 200);
    component_ = addField(40, 30, 20, 16, [](int, int) { return 3.0; });
    // The drag's undo step is the project commands' own, taken of the model they hold.
    actionsOf(app).activeRelief = relief;
    actionsOf(app).modelUndo.clear();
    selected.clear();
    actionsOf(app).activeComponentId = 0;
    doc().modified = false;
    resetFormOverlaySources(app);
    actionsOf(app).modelChanged = true;
    frame();
    frame();
    ASSERT_TRUE(mv().terrain);
  }
  FrameDriver driver_;
  ComponentPtr component_;
};

TEST_F(View3DModelGl, AComponentMovesByWholeCellsAndCommitsOnlyPastTwoPixels) {
  struct Case {
    const char* name;
    double dxMm, dyMm;
    int32_t cellsX, cellsY;  // the model's cells are 0.5 mm
  };
  const Case cases[] = {
      {"1.65 px: nothing moves", 0.3, 0, 0, 0},
      {"3.3 mm right", 3.3, 0, 7, 0},
      {"1.1 mm right, 0.6 mm down", 1.1, -0.6, 2, -1},
  };
  for (const Case& c : cases) {
    SetUp_component();
    const int32_t x0 = component_->cellX, y0 = component_->cellY;
    const OrbitCamera& cam = app.renderer3d->camera;
    const double top = 3 + mv().terrain->zOffset;
    const Vec2 press = projectToScreen(cam, {25, 19, top});
    const Vec2 to = projectToScreen(cam, {25 + c.dxMm, 19 + c.dyMm, top});
    frame({moveTo(press.x, press.y)});
    frame({pressAt(press.x, press.y)});
    ASSERT_EQ(app.edit.dragMode, dg3MoveComponents) << c.name;
    EXPECT_EQ(selected, std::vector<int32_t>{component_->id}) << c.name;
    frame({moveTo((press.x + to.x) / 2, (press.y + to.y) / 2)});
    frame({moveTo(to.x, to.y)});
    frame({releaseAt(to.x, to.y)});
    EXPECT_EQ(app.edit.dragMode, 0) << c.name;
    EXPECT_EQ(component_->cellX - x0, c.cellsX) << c.name;
    EXPECT_EQ(component_->cellY - y0, c.cellsY) << c.name;
    const bool moved = c.cellsX != 0 || c.cellsY != 0;
    std::vector<std::string> steps;
    for (const ModelStep& s : actionsOf(app).modelUndo) steps.push_back(s.name);
    EXPECT_EQ(steps, moved ? std::vector<std::string>{"Move component"} : std::vector<std::string>{}) << c.name;
    EXPECT_EQ(doc().modified, moved) << c.name;
  }
}


TEST_F(View3DModelGl, ModelTabsAreAddedMovedRaisedAndDeletedOnTheView) {
  SetUp_component();
  app.formKind = FormKind::modelTabs;
  // A tab's z range follows its stored top and thickness.
  // The tabs' outlines, handles and choice as the program's hooks give them.
  formOverlaySources(app).modelTabOutlines = [](AppContext& a) { return modelTabOutlines(a); };
  formOverlaySources(app).modelTabHandles = [](AppContext& a, int32_t i, double d) { return modelTabHandles(a, i, d); };
  formOverlaySources(app).selectedModelTab = [](const AppContext& a) {
    return a.views ? a.views->modelTabTool.selectedTab : -1;
  };
  scene3DSources(app).modelTabZSpan = [](AppContext& a, int32_t i) {
    const ModelTab& t = a.document->modelTabs.items.at(size_t(i));
    const double top = jobStockTopZ(a.document->job) - t.top.value_or(0);
    return std::pair<double, double>{top - (t.thickness > 0 ? t.thickness : 2), top};
  };
  const OrbitCamera& cam = app.renderer3d->camera;
  ModelTabs& tabs = doc().modelTabs;

  // A press on free stock 1 mm off the outline adds a tab there and moves it with the drag.
  const Vec2 add = projectToScreen(cam, {31, 18, 0});
  frame({moveTo(add.x, add.y), pressAt(add.x, add.y)});
  ASSERT_EQ(tabs.items.size(), 1u);
  EXPECT_EQ(app.edit.dragMode, dg3MoveModelTab);
  EXPECT_EQ(undoNames(), std::vector<std::string>{"Add tab"});
  EXPECT_NEAR(tabs.items[0].x, 30, 1e-9);
  EXPECT_NEAR(tabs.items[0].y, 18, 1e-9);
  const Vec2 slide = projectToScreen(cam, {31, 21, 0});
  frame({moveTo(slide.x, slide.y)});
  frame({releaseAt(slide.x, slide.y)});
  EXPECT_EQ(app.edit.dragMode, 0);
  EXPECT_NEAR(tabs.items[0].y, 21, 0.05);
  EXPECT_EQ(viewsOf(app).modelTabTool.selectedTab, 0);

  // The top level handle raised 20 px: the tab's top comes up, the status names its depth.
  const std::vector<ScreenHandle> handles = modelTabHandles3D(app, {0, 0, kWinW, kWinH});
  const ScreenHandle* level = nullptr;
  for (const ScreenHandle& h : handles)
    if (h.kind == 8) level = &h;
  ASSERT_NE(level, nullptr);
  const Vec2 grab{level->x, level->y};
  const double top0 = scene3DSources(app).modelTabZSpan(app, 0).second;
  frame({moveTo(grab.x, grab.y), pressAt(grab.x, grab.y)});
  ASSERT_EQ(app.edit.dragMode, dg3ModelTabHandle);
  frame({moveTo(grab.x, grab.y + 20)});
  frame({releaseAt(grab.x, grab.y + 20)});
  EXPECT_LT(scene3DSources(app).modelTabZSpan(app, 0).second, top0);
  const std::string& status = app.status.message;
  EXPECT_EQ(status.rfind("Tab top ", 0), 0u) << status;
  EXPECT_NE(status.find(" below the top side's surface, "), std::string::npos) << status;
  EXPECT_EQ(status.substr(status.size() - 6), " thick") << status;

  // A right press on the tab deletes it.
  const std::vector<ModelTabOutline> outlines = modelTabOutlines(app);
  ASSERT_EQ(outlines.size(), 1u);
  Vec2 centre{0, 0};
  for (Vec2 q : outlines[0].outline) centre = {centre.x + q.x / 4, centre.y + q.y / 4};
  const Vec2 on = projectToScreen(cam, {centre.x, centre.y, scene3DSources(app).modelTabZSpan(app, 0).second});
  frame({moveTo(on.x, on.y), pressAt(on.x, on.y, MouseButton::right)});
  frame({releaseAt(on.x, on.y, MouseButton::right)});
  EXPECT_TRUE(tabs.items.empty());
  EXPECT_EQ(undoNames().back(), "Delete tab");
}

}  // namespace
}  // namespace mirsel::viewtest
