// The 2D view's presses and drags on the open form's items, through scripted frames of input events:
// the Profile form's leads and the Profile and Laser Cut forms' manual tabs, the Tilt/Fade points and
// the model tabs tool. What each gesture does to the form's record, the document (its tabs and its
// undo names), the selection and the view.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "actions/actionsstate.h"
#include "actions/tiltfade.h"
#include "base/jsontree.h"
#include "document/docjson.h"
#include "document/document.h"
#include "document/objects.h"
#include "geometry/path.h"
#include "operations/laserparams.h"
#include "operations/moulding.h"
#include "platform/input.h"
#include "relief/relief.h"
#include "state/viewhelpers.h"
#include "support/ui_fixture.h"
#include "views_fixture.h"
#include "toolpaths/opparams.h"
#include "ui/context.h"
#include "views/formoverlaysources.h"
#include "views/interaction2d.h"
#include "views/leadpreview.h"
#include "views/modeltabs.h"
#include "views/view2d.h"
#include "views/viewsstate.h"

namespace mirsel {
namespace {

using uitest::keyEvent;
using uitest::moveTo;
using uitest::pressAt;
using uitest::releaseAt;

// The views over a 100 x 50 mm stock at 4 px/mm in an 800 x 600 view, the stock's centre (50, 25)
// at the view's centre (400, 300); the open forms' records are the fixture's own.
class FormInput2D : public uitest::UiFixture {
 protected:
  void SetUp() override {
    uitest::UiFixture::SetUp();
    resetFormOverlaySources(app);
    app.ui = ui;
    app.canvas = canvas;
    app.document = makeDocument();
    app.views.reset();
    app.formKind = FormKind::none;
    app.status = {};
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
    profile = ProfileParams{};
    laser = LaserCutParams{};
    viewtest::setFormEditModes(app, {});
    FormOverlaySources& src = formOverlaySources(app);
    src.formTabs = [this](const AppContext& a) {
      return a.formKind == FormKind::laserCut ? laser.tabPositions : profile.tabs.positions;
    };
    src.leadsEnabled = [this](const AppContext&) { return profile.lead.kind != LeadKind::none; };
    src.leadPositions = [this](const AppContext&) { return profile.lead.positions; };
    src.leadGeometry = [](AppContext& a, const LeadPosition& lead) { return leadShapeOf(a, lead); };
  }
  void TearDown() override {
    resetFormOverlaySources(app);
  }
  DocumentData& doc() { return *app.document; }
  ViewsState& views() { return viewsOf(app); }
  Vec2 px(double x, double y) { return worldToScreen2D(viewXformOf(app), {x, y}); }
  Vec2 px(Vec2 p) { return px(p.x, p.y); }
  std::vector<std::string> undoNames() {
    std::vector<std::string> out;
    for (const UndoStep& s : doc().undoStack) out.push_back(s.name);
    return out;
  }
  void step(const std::vector<InputEvent>& events, const std::function<void()>& after = {}) {
    frame(events, [&] {
      handleView2DInput(app);
      if (after) after();
    });
  }
  // A drag through the given screen points, released at the last; the button is pressed at a.
  void drag(Vec2 a, const std::vector<Vec2>& path, MouseButton button = MouseButton::left) {
    step({moveTo(a.x, a.y), pressAt(a.x, a.y, button)});
    for (Vec2 p : path) step({moveTo(p.x, p.y)});
    const Vec2 b = path.empty() ? a : path.back();
    step({releaseAt(b.x, b.y, button)});
  }
  // The 40 x 10 rectangle from (10, 10), counter-clockwise from its lower-left corner: its loop is
  // 100 mm, so a fraction reads as millimetres along it over 100.
  DocObject addVector() {
    DocObject o = addPathObject(doc(), pathFromPoints({{10, 10}, {50, 10}, {50, 20}, {10, 20}}, true), "v");
    o->selected = true;
    doc().modified = false;
    return o;
  }
  std::string documentJsonOf() { return documentToJson(doc()).dump(); }
  bool popupIs(const char* name) { return ui->popupId == widgetId(*ui, std::string("ctx") + name); }

  AppContext app;
  // The forms' records that presses on the view edit.
  ProfileParams& profile = actionsOf(app).operation.profile;
  LaserCutParams& laser = actionsOf(app).operation.laserCut;
  FormEditModes modes;
};

// ---- leads ----

class LeadInput2D : public FormInput2D {
 protected:
  void SetUp() override {
    FormInput2D::SetUp();
    app.formKind = FormKind::profile;
    profile.lead.kind = LeadKind::straight;
    modes.leads = true;
    viewtest::setFormEditModes(app, modes);
    vec = addVector();
  }
  std::vector<LeadPosition>& leads() { return profile.lead.positions; }
  Vec2 handle(size_t i, int end) {
    const LeadShape g = leadShapeOf(app, leads()[i]);
    return px(end == 0 ? g.inPoint : g.outPoint);
  }
  DocObject vec;
};

TEST_F(LeadInput2D, PressesPlaceAndDragLeadsAlongTheVector) {
  struct Case {
    const char* what;
    std::vector<LeadPosition> before;
    int grab;                   // -1 the vector at from; else the lead-in (0) or lead-out (1) of lead 0
    Vec2 from, to;              // design points of the press (for -1) and of the release
    double wantIn, wantOut;
  };
  const std::vector<Case> cases = {
      {"a click on the vector places a lead there", {}, -1, {30, 10}, {30, 10}, 0.20, 0.20},
      {"a press on the vector drags the new lead-in", {}, -1, {20, 10}, {45, 10}, 0.35, 0.35},
      {"a second press moves the pair, the lead-out wrapping", {{0, 0.10, 0.95}}, -1, {30, 10}, {30, 10}, 0.20, 0.05},
      {"the lead-out handle moves the lead-out alone", {{0, 0.10, 0.30}}, 1, {}, {50, 15}, 0.10, 0.45},
      {"the lead-in handle takes the lead-out along", {{0, 0.10, 0.30}}, 0, {}, {40, 10}, 0.30, 0.50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    for (LeadPosition l : c.before) {
      l.id = vec->id;
      leads().push_back(l);
    }
    const std::string before = documentJsonOf();
    const Vec2 a = c.grab < 0 ? px(c.from) : handle(0, c.grab);
    const Vec2 b = px(c.to);
    drag(a, {{(a.x + b.x) / 2, (a.y + b.y) / 2}, b});
    ASSERT_EQ(leads().size(), 1u);
    EXPECT_EQ(leads()[0].id, vec->id);
    EXPECT_NEAR(leads()[0].in, c.wantIn, 1e-9);
    EXPECT_NEAR(leads()[0].out, c.wantOut, 1e-9);
    // The lead belongs to the form: the vector is neither moved nor deselected, and the document's
    // history has no step that would not bring the lead back.
    EXPECT_EQ(documentJsonOf(), before);
    EXPECT_TRUE(undoNames().empty());
    EXPECT_TRUE(vec->selected);
    EXPECT_EQ(app.edit.dragMode, 0);
    EXPECT_EQ(views().activeLead, -1);
    EXPECT_EQ(views().viewCentreX, 50);
  }
}

TEST_F(LeadInput2D, APressAwayFromTheVectorsPansAndTheRightButtonOpensTheLeadMenu) {
  drag(px(30, 40), {px(35, 40), px(40, 40)});
  EXPECT_TRUE(leads().empty());
  EXPECT_NEAR(views().viewCentreX, 50 - 10, 1e-9);
  EXPECT_TRUE(vec->selected);

  SetUp();
  leads().push_back({vec->id, 0.10, 0.30});
  bool menu = false;
  const Vec2 out = handle(0, 1);
  step({moveTo(out.x, out.y), pressAt(out.x, out.y, MouseButton::right)}, [&] { menu = popupIs("lead2d"); });
  EXPECT_TRUE(menu);
  EXPECT_EQ(views().leadMenuIndex, 0);
  step({releaseAt(out.x, out.y, MouseButton::right)}, [&] { menu = popupIs("view2d"); });
  EXPECT_FALSE(menu) << "the right press was the lead menu's alone";
}

TEST_F(LeadInput2D, LeadsAreNotEditedWithoutALeadOrWithTheSwitchOff) {
  struct Case {
    const char* what;
    LeadKind kind;
    bool editing;
  };
  for (const Case& c : {Case{"no lead in or out", LeadKind::none, true}, Case{"the switch off", LeadKind::straight, false}}) {
    SCOPED_TRACE(c.what);
    SetUp();
    profile.lead.kind = c.kind;
    modes.leads = c.editing;
    viewtest::setFormEditModes(app, modes);
    vec->selected = false;
    // The press is the Select tool's again: it picks the vector under the pointer.
    drag(px(30, 10), {});
    EXPECT_TRUE(leads().empty());
    EXPECT_TRUE(vec->selected);
  }
}

// ---- manual tabs ----

class TabInput2D : public FormInput2D {
 protected:
  void SetUp() override {
    FormInput2D::SetUp();
    app.formKind = FormKind::profile;
    modes.tabs = true;
    viewtest::setFormEditModes(app, modes);
    vec = addVector();
  }
  std::vector<TabPosition>& tabs() { return profile.tabs.positions; }
  Vec2 tabPx(double t) { return px(pointAtFraction(app, vec->id, t).point); }
  DocObject vec;
};

TEST_F(TabInput2D, PressesAddDragAndRemoveTabs) {
  struct Case {
    const char* what;
    std::vector<double> before;
    MouseButton button;
    Vec2 press;                    // screen point
    std::vector<Vec2> moves;       // screen points
    std::vector<double> want;      // the tabs' fractions after the gesture
    bool manual;
  };
  SetUp();
  const Vec2 onTab = tabPx(0.25), nearTab{onTab.x + 2, onTab.y};
  const std::vector<Case> cases = {
      {"a click on the vector adds a tab", {}, MouseButton::left, px(20, 10), {}, {0.10}, true},
      {"a press on the vector adds a tab and drags it", {}, MouseButton::left, px(20, 10), {px(25, 10), px(35, 10)}, {0.25}, true},
      {"a tab dragged along the vector", {0.25, 0.60}, MouseButton::left, onTab, {px(50, 12), px(50, 15)}, {0.45, 0.60}, false},
      {"two pixels from the press leave the tab", {0.25}, MouseButton::left, onTab, {nearTab}, {0.25}, false},
      {"a right press removes the tab", {0.25, 0.60}, MouseButton::right, onTab, {}, {0.60}, false},
      {"a right press off every tab removes nothing", {0.25}, MouseButton::right, px(30, 20), {}, {0.25}, false},
      {"a press away from the vector adds nothing", {}, MouseButton::left, px(30, 40), {}, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    for (double t : c.before) tabs().push_back({vec->id, t});
    drag(c.press, c.moves, c.button);
    ASSERT_EQ(tabs().size(), c.want.size());
    for (size_t i = 0; i < c.want.size(); ++i) EXPECT_NEAR(tabs()[i].t, c.want[i], 1e-9) << i;
    EXPECT_EQ(profile.tabs.manual, c.manual);
    EXPECT_TRUE(undoNames().empty());
    EXPECT_TRUE(vec->selected);
    EXPECT_FALSE(popupIs("view2d")) << "a right press while tabs are edited opens no view menu";
    EXPECT_EQ(views().activeManualTab, -1);
    EXPECT_EQ(app.edit.dragMode, 0);
  }
}

// With the Laser Cut form open, presses edit its own tab list and never the Profile form's.
TEST_F(TabInput2D, TheLaserCutFormEditsItsOwnList) {
  app.formKind = FormKind::laserCut;
  profile.tabs.positions = {{vec->id, 0.25}};
  drag(px(20, 10), {});
  ASSERT_EQ(laser.tabPositions.size(), 1u);
  EXPECT_NEAR(laser.tabPositions[0].t, 0.10, 1e-9);
  EXPECT_TRUE(laser.manualTabs);
  drag(tabPx(0.25), {}, MouseButton::right);  // the Profile form's tab is not the Laser Cut form's
  EXPECT_EQ(profile.tabs.positions.size(), 1u);
  drag(px(20, 10), {}, MouseButton::right);
  EXPECT_TRUE(laser.tabPositions.empty());
  EXPECT_EQ(profile.tabs.positions.size(), 1u);
}

// Space still pans over a vector while tabs are edited.
TEST_F(TabInput2D, SpacePansOverTheVector) {
  step({keyEvent(Key::space)});
  drag(px(30, 10), {px(30, 12), px(30, 14)});
  EXPECT_TRUE(tabs().empty());
  EXPECT_NEAR(views().viewCentreX, 50, 1e-9);
  EXPECT_NEAR(views().viewCentreY, 25 - 4, 1e-9);
}

// ---- the Tilt/Fade points ----

class TiltInput2D : public FormInput2D {
 protected:
  void SetUp() override {
    FormInput2D::SetUp();
    app.formKind = FormKind::tiltFade;
    TiltFadeState& st = form();
    st.startX = 30, st.startY = 25, st.endX = 70, st.endY = 25;
    st.pointsSet = true;
    st.tiltFadeIds = {1};
  }
  TiltFadeState& form() { return tiltFadeOf(app); }
  bool pointsAsSet() {
    const TiltFadeState& st = form();
    return st.startX == 30 && st.startY == 25 && st.endX == 70 && st.endY == 25;
  }
};

TEST_F(TiltInput2D, DraggingAPointOrTheLineHandsThePointsToTheForm) {
  struct Case {
    const char* what;
    Vec2 press;  // design point
    Vec2 to;
    bool shift;
    Vec2 wantStart, wantEnd;
  };
  const double r = 40;
  const double a40 = 40 * M_PI / 180, a45 = M_PI / 4;
  const std::vector<Case> cases = {
      {"the end point follows the pointer", {70, 25}, {60, 40}, false, {30, 25}, {60, 40}},
      {"the start point keeps its grab offset", {30.5, 25}, {20.5, 20}, false, {20, 20}, {70, 25}},
      {"the line moves both", {50, 25}, {55, 30}, false, {35, 30}, {75, 30}},
      {"Shift turns 40 degrees into 45 at the same distance",
       {70, 25},
       {30 + r * std::cos(a40), 25 + r * std::sin(a40)},
       true,
       {30, 25},
       {30 + r * std::cos(a45), 25 + r * std::sin(a45)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    const DocObject under = addPathObject(doc(), pathFromPoints({{45, 20}, {55, 20}, {55, 30}, {45, 30}}, true), "u");
    const std::string before = documentJsonOf();
    if (c.shift) step({keyEvent(Key::shift, modShift)});
    const Vec2 a = px(c.press), b = px(c.to);
    drag(a, {{(a.x + b.x) / 2, (a.y + b.y) / 2}, b});
    EXPECT_NEAR(form().startX, c.wantStart.x, 1e-6);
    EXPECT_NEAR(form().startY, c.wantStart.y, 1e-6);
    EXPECT_NEAR(form().endX, c.wantEnd.x, 1e-6);
    EXPECT_NEAR(form().endY, c.wantEnd.y, 1e-6);
    // The press was the point's: the object under it is neither selected nor moved.
    EXPECT_FALSE(under->selected);
    EXPECT_EQ(documentJsonOf(), before);
    EXPECT_EQ(app.edit.dragMode, 0);
    EXPECT_EQ(views().tiltHandle, -1);
  }
}

TEST_F(TiltInput2D, APressOffThePointsIsTheViewsOwn) {
  const DocObject o = addPathObject(doc(), pathFromPoints({{10, 40}, {20, 40}, {20, 45}, {10, 45}}, true), "o");
  drag(px(15, 40), {});
  EXPECT_TRUE(o->selected);
  EXPECT_TRUE(pointsAsSet());
  // Another form: the points are not there to grab.
  app.formKind = FormKind::none;
  drag(px(70, 25), {px(60, 40)});
  EXPECT_TRUE(pointsAsSet());
}

// ---- the Moulding form's corner picks ----

// With Pick Corners on, a left press switches the corner under it (8 px) and is the picker's alone:
// the vector is not picked; a press with the switch off is the Select tool's again.
TEST_F(FormInput2D, MouldingCornerPicksTakeTheLeftPress) {
  MouldingParams& moulding = actionsOf(app).operation.moulding;
  moulding = MouldingParams{};
  moulding.sharpCorners = true;
  app.formKind = FormKind::moulding;
  modes.corners = true;
  viewtest::setFormEditModes(app, modes);
  const DocObject v = addVector();
  v->selected = true;
  struct Case {
    Vec2 press;  // screen offset from the corner (10, 10), pixels
    size_t overrides;
    const char* status;
  };
  const Case cases[] = {
      {{1.5, -1.5}, 1, "Outside corner: round"},
      {{-1.5, 1.5}, 1, "Outside corner: sharp"},
      {{9, 0}, 1, ""},  // beyond 8 px: nothing switched, nothing said
  };
  for (const Case& c : cases) {
    app.status = {};
    const Vec2 at = px(10, 10) + c.press;
    drag(at, {});
    EXPECT_EQ(moulding.corners.size(), c.overrides);
    EXPECT_EQ(app.status.message, c.status);
    EXPECT_TRUE(v->selected);
    EXPECT_TRUE(undoNames().empty());
  }
  modes.corners = false;
  viewtest::setFormEditModes(app, modes);
  v->selected = false;
  drag(px(30, 10), {});
  EXPECT_TRUE(v->selected);
  EXPECT_EQ(moulding.corners.size(), 1u);
}

// ---- the model tabs tool ----

// Part 1 is the rectangle 20..60 x 10..40.
class ModelTabInput2D : public FormInput2D {
 protected:
  void SetUp() override {
    FormInput2D::SetUp();
    app.formKind = FormKind::modelTabs;
    model = newRelief(100, 50, 0, 0, 100);
    ComponentPtr c = newComponent(*model, "c", "shape");
    c->field = newHeightGrid(40, 30, 0, 0, 1, 1);
    c->cellX = 20;
    c->cellY = 10;
    c->part = 1;
    addComponent(*model, c, false);
    actionsOf(app).activeRelief = model;
  }
  ModelTabToolState& tool() { return views().modelTabTool; }
  // A tab on the right edge at (60, 25) pointing along +x: its box 58..80 x 21..29 (2 mm inward,
  // 20 mm out, 8 mm wide).
  void addRightTab() {
    ModelTab t;
    t.part = 1;
    t.x = 60, t.y = 25, t.dx = 1, t.dy = 0;
    t.width = 8, t.inward = 2, t.length = 20;
    doc().modelTabs.items.push_back(t);
  }
  std::shared_ptr<Relief> model;
};

TEST_F(ModelTabInput2D, OneUndoStepPerGestureWithItsLabel) {
  const std::string turned = "Rotate 72°   (Shift: 15° steps, Ctrl: 5°)";
  struct Case {
    const char* what;
    bool tabThere, selected;
    MouseButton button;
    Vec2 press;
    std::vector<Vec2> moves;
    std::vector<std::string> undo;
    size_t tabs;
    Vec2 anchor;
    double length, angle;
    std::string status;
  };
  const std::vector<Case> cases = {
      {"a click by the outline adds a tab", false, false, MouseButton::left, {61, 30}, {}, {"Add tab"}, 1, {60, 30}, 20, 0, ""},
      {"the new tab moves under its own step", false, false, MouseButton::left, {61, 30}, {{61, 33}, {61, 35}}, {"Add tab"}, 1,
       {60, 35}, 20, 0, ""},
      {"a drag on a tab moves it", true, false, MouseButton::left, {70, 25}, {{70, 28}, {70, 32}}, {"Move tab"}, 1, {60, 32}, 20,
       0, ""},
      {"a click on a tab only selects it", true, false, MouseButton::left, {70, 25}, {}, {}, 1, {60, 25}, 20, 0, ""},
      {"the length handle", true, true, MouseButton::left, {80, 25}, {{83, 25}, {85, 25}}, {"Resize tab"}, 1, {60, 25}, 25, 0,
       ""},
      {"a click on a handle changes nothing", true, true, MouseButton::left, {80, 25}, {}, {}, 1, {60, 25}, 20, 0, ""},
      // From 18.4 degrees to 90 about the anchor: 71.6, a whole 72 on the tab.
      {"a turn handle", true, true, MouseButton::left, {84, 33}, {{70, 40}, {60, 49}}, {"Turn tab"}, 1, {60, 25}, 20, 72, turned},
      {"a right press deletes the tab", true, true, MouseButton::right, {70, 25}, {}, {"Delete tab"}, 0, {}, 0, 0, ""},
      {"a press far from every outline adds nothing", false, false, MouseButton::left, {90, 45}, {}, {}, 0, {}, 0, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    if (c.tabThere) addRightTab();
    tool().selectedTab = c.selected ? 0 : -1;
    std::vector<Vec2> moves;
    for (Vec2 m : c.moves) moves.push_back(px(m));
    drag(px(c.press), moves, c.button);
    EXPECT_EQ(undoNames(), c.undo);
    EXPECT_EQ(app.status.message, c.status);
    ASSERT_EQ(doc().modelTabs.items.size(), c.tabs);
    EXPECT_FALSE(popupIs("view2d"));
    EXPECT_EQ(app.edit.dragMode, 0);
    EXPECT_EQ(tool().movingTab, -1);
    if (c.tabs == 0) continue;
    const ModelTab& t = doc().modelTabs.items[0];
    EXPECT_EQ(tool().selectedTab, 0);
    EXPECT_NEAR(t.x, c.anchor.x, 1e-9);
    EXPECT_NEAR(t.y, c.anchor.y, 1e-9);
    EXPECT_NEAR(t.length, c.length, 1e-9);
    EXPECT_EQ(t.angle, c.angle);
  }
}

// The tool's presses are its own: an object under the pointer is not picked, and a press that
// neither grabs nor adds a tab pans.
TEST_F(ModelTabInput2D, PressesNeverReachTheSelection) {
  const DocObject o = addPathObject(doc(), pathFromPoints({{62, 28}, {66, 28}, {66, 32}, {62, 32}}, true), "o");
  drag(px(61, 30), {});
  EXPECT_FALSE(o->selected);
  EXPECT_EQ(doc().modelTabs.items.size(), 1u);
  drag(px(90, 45), {px(95, 45), px(100, 45)});
  EXPECT_NEAR(views().viewCentreX, 50 - 10, 1e-9);
  EXPECT_FALSE(o->selected);
  // The Pan tool pans even on a tab.
  app.edit.toolMode = ToolMode::pan;
  drag(px(70, 30), {px(70, 32), px(70, 34)});
  EXPECT_EQ(undoNames(), std::vector<std::string>{"Add tab"});
  EXPECT_NEAR(doc().modelTabs.items[0].y, 30, 1e-9);
}

}  // namespace
}  // namespace mirsel
