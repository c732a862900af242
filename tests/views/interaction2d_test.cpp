// The 2D view's input through scripted frames of input events on a window no display backs: what a
// gesture does to the document (its JSON and its undo names) and to the view.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "actions/actionsstate.h"
#include "base/jsontree.h"
#include "document/docjson.h"
#include "document/objects.h"
#include "document/undo.h"
#include "geometry/path.h"
#include "platform/input.h"
#include "relief/relief.h"
#include "state/texttool.h"
#include "state/viewhelpers.h"
#include "ui/context.h"
#include "support/ui_fixture.h"
#include "views/interaction2d.h"
#include "views/view2d.h"
#include "views/viewsstate.h"

namespace mirsel {
namespace {

using uitest::keyEvent;
using uitest::moveTo;
using uitest::pressAt;
using uitest::releaseAt;

Path square(double x0, double y0, double x1, double y1) {
  return pathFromPoints({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}, true);
}

// The views' state over a 100 x 50 mm stock shown at 4 px/mm in an 800 x 600 view: the stock's
// centre (50, 25) sits at the view's centre (400, 300).
class Interaction2D : public uitest::UiFixture {
 protected:
  void SetUp() override {
    uitest::UiFixture::SetUp();
    app.ui = ui;
    app.canvas = canvas;
    app.document = makeDocument();
    app.views.reset();
    app.textTool = {};
    doc().job.width = 100;
    doc().job.height = 50;
    doc().job.origin = Origin::bottomLeft;
    app.settings.snapGrid = false;
    app.settings.snapObjects = false;
    ViewsState& v = views();
    v.viewRect = {0, 0, 800, 600};
    v.viewCentreX = 50;
    v.viewCentreY = 25;
    v.viewZoom = 4;
  }
  DocumentData& doc() { return *app.document; }
  ViewsState& views() { return viewsOf(app); }
  Vec2 px(double x, double y) { return worldToScreen2D(viewXformOf(app), {x, y}); }
  std::vector<std::string> undoNames() {
    std::vector<std::string> out;
    for (const UndoStep& s : doc().undoStack) out.push_back(s.name);
    return out;
  }
  std::string json() { return documentToJson(doc()).dump(); }
  // One frame of the view's input; then, inside the frame, what the test wants to look at.
  void step(const std::vector<InputEvent>& events, const std::function<void()>& after = {}) {
    frame(events, [&] {
      handleView2DInput(app);
      if (after) after();
    });
  }
  // A left drag from a to b in the given pointer steps, released at b.
  void drag(Vec2 a, const std::vector<Vec2>& path, MouseButton button = MouseButton::left) {
    step({moveTo(a.x, a.y), pressAt(a.x, a.y, button)});
    for (Vec2 p : path) step({moveTo(p.x, p.y)});
    const Vec2 b = path.empty() ? a : path.back();
    step({releaseAt(b.x, b.y, button)});
  }
  DocObject addSquare(double x0, double y0, double x1, double y1) {
    DocObject o = addPathObject(doc(), square(x0, y0, x1, y1), "v");
    doc().modified = false;
    return o;
  }
  AppContext app;
};

TEST_F(Interaction2D, ClickOnASelectedObjectChangesNothing) {
  const DocObject o = addSquare(10, 10, 30, 30);
  o->selected = true;
  const std::string before = json();
  const Vec2 edge = px(20, 10);  // on the outline, away from the selection's handles
  drag(edge, {});
  EXPECT_EQ(json(), before);
  EXPECT_TRUE(undoNames().empty());
  EXPECT_FALSE(doc().modified);
  EXPECT_TRUE(o->selected);
  EXPECT_EQ(app.edit.dragMode, 0);
}

TEST_F(Interaction2D, ClickSelectsTheObjectAloneAndShiftToggles) {
  const DocObject a = addSquare(10, 10, 30, 30);
  const DocObject b = addSquare(60, 10, 80, 30);
  b->selected = true;
  drag(px(20, 10), {});
  EXPECT_TRUE(a->selected);
  EXPECT_FALSE(b->selected);
  step({keyEvent(Key::shift, modShift)});
  drag(px(70, 10), {});
  EXPECT_TRUE(a->selected);
  EXPECT_TRUE(b->selected);
  drag(px(20, 10), {});
  EXPECT_FALSE(a->selected);
  EXPECT_TRUE(undoNames().empty());
}

// Two pixels from the press is still a click; three begin the move, recorded once for the drag.
TEST_F(Interaction2D, MoveBeginsPastTwoPixelsAndRecordsOneStep) {
  struct Case {
    std::vector<double> steps;  // pointer x offsets in pixels, one frame each
    double movedMm;
    std::vector<std::string> undo;
  };
  const Case cases[] = {
      {{1, 2}, 0, {}},
      {{1, 2, 2}, 0, {}},
      {{1, 3}, 0.75, {"Move"}},
      {{3, 10, 20, 12}, 3, {"Move"}},
      {{8, 1}, 0.25, {"Move"}},  // once begun, the move follows the pointer back near the press
  };
  for (const Case& c : cases) {
    SetUp();
    const DocObject o = addSquare(10, 10, 30, 30);
    const Vec2 a = px(10, 20);
    std::vector<Vec2> path;
    for (double s : c.steps) path.push_back({a.x + s, a.y});
    drag(a, path);
    EXPECT_NEAR(objectBounds(*o).minX, 10 + c.movedMm, 1e-9);
    EXPECT_NEAR(objectBounds(*o).minY, 10, 1e-9);
    EXPECT_EQ(undoNames(), c.undo);
    EXPECT_EQ(doc().modified, !c.undo.empty());
    if (!c.undo.empty()) {  // the step holds the document as it was before the move
      undo(doc());
      EXPECT_NEAR(objectBounds(*doc().objects.front()).minX, 10, 1e-9);
    }
  }
}

TEST_F(Interaction2D, SpaceDragPansInEveryTool) {
  for (int i = 0; i < kToolModeCount; ++i) {
    const ToolMode tool = static_cast<ToolMode>(i);
    SetUp();
    addSquare(45, 20, 55, 30);  // under the press: Space wins over the object
    app.edit.toolMode = tool;
    const std::string before = json();
    step({keyEvent(Key::space)});
    step({moveTo(400, 300), pressAt(400, 300)});
    step({moveTo(420, 310)});
    // Letting go of Space mid-drag keeps the pan until the button is up.
    step({keyEvent(Key::space, 0, false), moveTo(440, 320)});
    step({releaseAt(440, 320)});
    EXPECT_NEAR(views().viewCentreX, 50 - 40 / 4.0, 1e-9) << int(tool);
    EXPECT_NEAR(views().viewCentreY, 25 + 20 / 4.0, 1e-9) << int(tool);
    EXPECT_EQ(json(), before) << int(tool);
    EXPECT_TRUE(undoNames().empty()) << int(tool);
    EXPECT_EQ(app.edit.dragMode, 0) << int(tool);
  }
}

TEST_F(Interaction2D, MiddleAndRightDragsPanTheRightClickOpensTheMenu) {
  drag({400, 300}, {{410, 300}, {430, 290}}, MouseButton::middle);
  EXPECT_NEAR(views().viewCentreX, 50 - 30 / 4.0, 1e-9);
  EXPECT_NEAR(views().viewCentreY, 25 - 10 / 4.0, 1e-9);
  const WidgetId menu = widgetId(*ui, "ctxview2d");
  struct Case {
    double dx;
    bool opens;
  };
  for (const Case c : {Case{0, true}, Case{2.9, true}, Case{3, false}, Case{10, false}}) {
    SetUp();
    const DocObject o = addSquare(10, 10, 30, 30);
    const Vec2 a = px(10, 20);
    bool open = false;
    step({moveTo(a.x, a.y), pressAt(a.x, a.y, MouseButton::right)});
    step({moveTo(a.x + c.dx, a.y)});
    step({releaseAt(a.x + c.dx, a.y, MouseButton::right)}, [&] { open = ui->popupId == menu; });
    EXPECT_EQ(open, c.opens) << c.dx;
    EXPECT_EQ(views().contextClick.valid, c.opens) << c.dx;
    EXPECT_EQ(o->selected, c.opens) << c.dx;
    if (c.opens) {
      EXPECT_EQ(views().contextClick.pathObject, o->id);
    }
  }
}

// Arrow keys move the selection by 1 mm, 0.1 mm with Ctrl and one grid spacing with Shift, Up
// towards +y; with nothing selected they are left for others.
TEST_F(Interaction2D, NudgesByOneTenthAndTheGrid) {
  struct Case {
    Key key;
    uint8_t modifiers;
    Vec2 moved;
  };
  const Case cases[] = {
      {Key::right, 0, {1, 0}},          {Key::left, 0, {-1, 0}},         {Key::up, 0, {0, 1}},
      {Key::down, 0, {0, -1}},          {Key::right, modControl, {0.1, 0}}, {Key::up, modShift, {0, 10}},
      {Key::down, modShift, {0, -10}},
  };
  for (const Case& c : cases) {
    SetUp();
    const DocObject o = addSquare(10, 10, 30, 30);
    o->selected = true;
    bool left = true;
    step({keyEvent(c.key, c.modifiers)}, [&] { left = keyPressed(*ui, c.key); });
    EXPECT_NEAR(objectBounds(*o).minX, 10 + c.moved.x, 1e-9);
    EXPECT_NEAR(objectBounds(*o).minY, 10 + c.moved.y, 1e-9);
    EXPECT_EQ(undoNames(), std::vector<std::string>{"Nudge"});
    EXPECT_FALSE(left) << "the key was consumed";
  }
  SetUp();
  const DocObject o = addSquare(10, 10, 30, 30);
  const std::string before = json();
  bool left = false;
  step({keyEvent(Key::right)}, [&] { left = keyPressed(*ui, Key::right); });
  EXPECT_EQ(json(), before);
  EXPECT_TRUE(left) << "nothing selected: the key stays for others";
  EXPECT_TRUE(undoNames().empty());
}

TEST_F(Interaction2D, DeleteWithOnlyComponentsDeletesThem) {
  // One component of the model, selected.
  ActionsState& a = actionsOf(app);
  a.activeRelief = newRelief(100, 50, 0, 0, 200);
  const ComponentPtr c = newComponent(*a.activeRelief, "c", "test");
  c->field = newHeightGrid(4, 4, 0, 0, a.activeRelief->cell, 1);
  addComponent(*a.activeRelief, c, false);
  auto select = [&] {
    if (!findComponent(*a.activeRelief, c->id)) addComponent(*a.activeRelief, c, false);
    a.selectedComponentIds = {c->id};
  };
  select();
  const DocObject o = addSquare(10, 10, 30, 30);
  step({keyEvent(Key::del)});
  EXPECT_FALSE(findComponent(*a.activeRelief, c->id));
  EXPECT_EQ(doc().objects.size(), 1u);
  EXPECT_TRUE(undoNames().empty());
  // With a design object selected the object goes and the components stay.
  select();
  o->selected = true;
  step({keyEvent(Key::del)});
  EXPECT_TRUE(findComponent(*a.activeRelief, c->id));
  EXPECT_TRUE(doc().objects.empty());
  EXPECT_EQ(undoNames(), std::vector<std::string>{"Delete"});
  // Another tool than Select leaves components alone.
  app.edit.toolMode = ToolMode::rectangle;
  step({keyEvent(Key::del)});
  EXPECT_TRUE(findComponent(*a.activeRelief, c->id));
}

// Left to right selects what the band contains, right to left what it crosses.
TEST_F(Interaction2D, RubberBandContainsOrCrosses) {
  struct Case {
    bool rightToLeft;
    bool inside, crossed;
  };
  for (const Case c : {Case{false, true, false}, Case{true, true, true}}) {
    SetUp();
    const DocObject inside = addSquare(10, 10, 20, 20);
    const DocObject crossed = addSquare(35, 10, 60, 20);
    const DocObject away = addSquare(80, 10, 90, 20);
    Vec2 a = px(5, 30), b = px(40, 5);
    if (c.rightToLeft) std::swap(a, b);
    drag(a, {{(a.x + b.x) / 2, a.y}, b});
    EXPECT_EQ(inside->selected, c.inside);
    EXPECT_EQ(crossed->selected, c.crossed);
    EXPECT_FALSE(away->selected);
    EXPECT_TRUE(undoNames().empty());
  }
  // A band that ends within 3 px of its start is a click on nothing: the selection is emptied.
  SetUp();
  const DocObject o = addSquare(10, 10, 20, 20);
  o->selected = true;
  const Vec2 a = px(5, 40);
  drag(a, {{a.x + 3, a.y}});
  EXPECT_FALSE(o->selected);
}

TEST_F(Interaction2D, WheelZoomsAboutThePointerUnlessAnotherWidgetHoldsIt) {
  const Vec2 at{200, 150};
  const Vec2 under = screenToWorld2D(viewXformOf(app), at);
  step({moveTo(at.x, at.y)});
  frame({uitest::wheel(2)}, [&] {
    setActiveId(*ui, widgetId(*ui, "a slider"));
    handleView2DInput(app);
  });
  EXPECT_EQ(views().viewZoom, 4);
  EXPECT_EQ(views().viewCentreX, 50);
  step({uitest::wheel(2)});
  EXPECT_NEAR(views().viewZoom, 4 * 1.15 * 1.15, 1e-9);
  const Vec2 now = screenToWorld2D(viewXformOf(app), at);
  EXPECT_NEAR(now.x, under.x, 1e-9);
  EXPECT_NEAR(now.y, under.y, 1e-9);
}

TEST_F(Interaction2D, KeysDoNothingWhileATextFieldHasTheFocus) {
  const DocObject o = addSquare(10, 10, 30, 30);
  o->selected = true;
  const std::string before = json();
  bool left = false;
  frame({keyEvent(Key::right), keyEvent(Key::del)}, [&] {
    ui->focusId = widgetId(*ui, "a text field");
    handleView2DInput(app);
    left = keyPressed(*ui, Key::right) && keyPressed(*ui, Key::del);
  });
  EXPECT_EQ(json(), before);
  EXPECT_TRUE(undoNames().empty());
  EXPECT_TRUE(left);
}

// The 3D view keeps its own drags in the same field: one left behind when the user switches views
// with the button still down does nothing here and ends when the buttons are up.
TEST_F(Interaction2D, ADragLeftByTheOtherViewEndsAtTheRelease) {
  const DocObject o = addSquare(10, 10, 30, 30);
  const std::string before = json();
  const Vec2 a = px(10, 20);
  frame({moveTo(a.x, a.y), pressAt(a.x, a.y)}, [&] { app.edit.dragMode = 24; });
  step({moveTo(a.x + 40, a.y + 10)});
  step({moveTo(a.x + 60, a.y + 10)});
  EXPECT_EQ(app.edit.dragMode, 24);
  EXPECT_EQ(json(), before);
  step({releaseAt(a.x + 60, a.y + 10)});
  EXPECT_EQ(app.edit.dragMode, 0);
  EXPECT_EQ(json(), before);
  EXPECT_EQ(views().viewCentreX, 50);
  // The view works as usual afterwards.
  drag(a, {{a.x + 8, a.y}});
  EXPECT_EQ(undoNames(), std::vector<std::string>{"Move"});
  EXPECT_NEAR(objectBounds(*o).minX, 12, 1e-9);
}

TEST_F(Interaction2D, ScaleAndRotateHandles) {
  const DocObject o = addSquare(10, 10, 30, 30);
  o->selected = true;
  // Handle 7 (top right) dragged 20 px right and 20 px up: the square grows about its lower left.
  const Vec2 h = px(30, 30);
  drag(h, {{h.x + 10, h.y - 10}, {h.x + 20, h.y - 20}});
  EXPECT_EQ(undoNames(), std::vector<std::string>{"Scale"});
  EXPECT_NEAR(objectBounds(*o).maxX, 35, 1e-6);
  EXPECT_NEAR(objectBounds(*o).maxY, 35, 1e-6);
  EXPECT_NEAR(objectBounds(*o).minX, 10, 1e-6);
  // A click on a handle scales nothing.
  drag(px(10, 10), {});
  EXPECT_EQ(undoNames(), std::vector<std::string>{"Scale"});
}

TEST_F(Interaction2D, ShapeToolDrawsOneRectangle) {
  app.edit.toolMode = ToolMode::rectangle;
  drag(px(10, 10), {{px(20, 15)}, {px(40, 30)}});
  ASSERT_EQ(doc().objects.size(), 1u);
  const Bounds b = objectBounds(*doc().objects.front());
  EXPECT_NEAR(b.minX, 10, 1e-6);
  EXPECT_NEAR(b.maxX, 40, 1e-6);
  EXPECT_NEAR(b.minY, 10, 1e-6);
  EXPECT_NEAR(b.maxY, 30, 1e-6);
  EXPECT_EQ(undoNames().size(), 1u);
}


// The Text tool's grip slides a text along the curve it follows: a press within reach of the grip
// drags the text's place on the curve with the pointer; a press away from it does not.
TEST_F(Interaction2D, TextGripSlidesTheTextAlongItsCurve) {
  app.edit.toolMode = ToolMode::text;
  app.formKind = FormKind::text;
  TextToolState& t = app.textTool;
  t.text = "Abc";
  t.onCurve = true;
  t.curve = pathFromPoints({{10, 25}, {90, 25}}, false);
  t.curvePos = 20;
  // The grip lies 11 px below where the text starts, at (30, 25).
  const Vec2 grip = px(30, 25) + Vec2{0, 11};
  step({moveTo(grip.x, grip.y), pressAt(grip.x, grip.y, MouseButton::left)});
  EXPECT_EQ(app.edit.dragMode, kDragTextRotate);
  step({moveTo(grip.x + 20, grip.y)});
  step({moveTo(grip.x + 40, grip.y)}, [&] { EXPECT_EQ(app.status.message, "Position on curve 30 mm of 80 mm"); });
  step({releaseAt(grip.x + 40, grip.y, MouseButton::left)});
  EXPECT_NEAR(t.curvePos, 30, 1e-9);
  EXPECT_EQ(app.edit.dragMode, 0);
  EXPECT_EQ(app.status.message, "");
  // Out of the grip's reach the press is the tool's own click, and the text stays where it is.
  const Vec2 away = grip + Vec2{0, 40};
  step({moveTo(away.x, away.y), pressAt(away.x, away.y, MouseButton::left)});
  step({moveTo(away.x + 40, away.y)});
  step({releaseAt(away.x + 40, away.y, MouseButton::left)});
  EXPECT_NEAR(t.curvePos, 30, 1e-9);
}

}  // namespace
}  // namespace mirsel
