// The 3D view's screen handles and boxes: the component box's handle list in order with its kinds,
// what the near plane leaves out, the rotate handles' fall-back distance, the base drag's handle;
// the height and base tooltips; the model tabs' handles and picks; the selection's handles; the
// laser marker's meshes; and the world polylines drawn flat on the canvas.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "document/objects.h"
#include "geometry/path.h"
#include "relief/relief.h"
#include "scene3d_fixture.h"
#include "tools/tool.h"
#include "views/boxes3d.h"
#include "views/designoverlays3d.h"
#include "views/handles.h"
#include "views/handles3d.h"
#include "views/picking3d.h"
#include "views/terrain.h"
#include "views/view3dresources.h"
#include "views/viewhooks.h"
#include "views/viewsstate.h"

namespace mirsel {
namespace handles3d_test {
namespace {

using drawlist::Shape;

// Poses a camera, asks the 3D view for its handles, meshes or canvas shapes, and compares them
// with positions worked out here through the same projection functions. The fixtures replace the
// hooks in scene3DSources and formOverlaySources with lambdas over their own members, so a test
// changes its scene by assigning a member or another hook. Component handle positions are relative
// to the view, and tests add the view rectangle's origin when they need canvas pixels. A test that
// draws more than once calls restart() before drawing again, so that shapes() holds just the
// latest drawing.
class Handles3D : public viewtest::Scene3DFixture {
 protected:
  void SetUp() override {
    Scene3DFixture::SetUp();
    relief = newRelief(100, 50, 0, 0, 50);
    ComponentPtr c = newComponent(*relief, "part", "test");
    c->field = newHeightGrid(4, 4, 0, 0, relief->cell, 1);
    addComponent(*relief, c, false);
    actionsOf(app).activeRelief = relief;
    selected = {c->id};
    // The component handles take in the selected vectors too.
    app.settings.showVectors3D = true;
    // The lambda reads the member when called, so a change to box after SetUp reaches the view
    // without setting the hook again.
    scene3DSources(app).selectedComponentsBox = [this](AppContext&) { return box; };
    // The centre is (35, 25), the point the tests aim their cameras at and use for the height and
    // base handles.
    box.box = {10, 10, 60, 40};
    box.zLow = -2, box.zHigh = 8;
  }
  // The handles the list should hold, each with its anchor, in the list's order.
  std::vector<ScreenHandle> expected(const Bounds& b, double zTop, double zBase) {
    std::vector<ScreenHandle> out;
    // dy is a shift in pixels applied after projecting, while the anchor keeps the unshifted world
    // point.
    auto add = [&](Vec3 a, int32_t kind, double dy) {
      // A skipped handle has already used up its kind, because k++ runs in the caller's argument.
      // The kinds of the handles that remain therefore don't move down.
      if (!inFrontOfCamera(camera(), a)) return;
      const Vec2 s = projectToScreen(camera(), a);
      out.push_back({s.x, s.y + dy, kind, a});
    };
    int32_t k = 0;
    for (Vec2 q : handlePoints(b)) add({q.x, q.y, zTop}, k++, 0);
    const Vec2 c{(b.minX + b.maxX) / 2, (b.minY + b.maxY) / 2};
    // Screen y grows downwards, so -24 puts the height handle above the projected centre and +24
    // puts the base handle below it.
    add({c.x, c.y, zTop}, 8, -24);
    add({c.x, c.y, zBase}, 9, 24);
    // The distance is measured once, with the scale at the top centre, and used for all four
    // rotate handles even where perspective makes a corner nearer or farther.
    const double d = rotateHandleDistance(pixelsPerMm(camera(), c.x, c.y, zTop));
    // k is 8 after the box handles, so adding 2 gives kinds 10 to 13 and leaves 8 and 9 to the
    // height and base handles.
    for (Vec2 q : rotateHandlePoints(b, d)) add({q.x, q.y, zTop}, k++ + 2, 0);
    return out;
  }
  void expectHandles(const std::vector<ScreenHandle>& got, const std::vector<ScreenHandle>& want) {
    // A fatal failure here returns from this helper only, which keeps the loop from indexing past
    // the shorter list; the calling test goes on.
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) {
      SCOPED_TRACE("handle " + std::to_string(i));
      EXPECT_EQ(got[i].kind, want[i].kind);
      EXPECT_NEAR(got[i].x, want[i].x, 1e-9);
      EXPECT_NEAR(got[i].y, want[i].y, 1e-9);
      EXPECT_NEAR(got[i].anchor.x, want[i].anchor.x, 1e-9);
      EXPECT_NEAR(got[i].anchor.y, want[i].anchor.y, 1e-9);
      EXPECT_NEAR(got[i].anchor.z, want[i].anchor.z, 1e-9);
    }
  }
  ReliefPtr relief;
  // A reference to the app's own list, so assigning or clearing it changes the selection that the
  // view reads.
  std::vector<int32_t>& selected = actionsOf(app).selectedComponentIds;
  ComponentBox box;
};

TEST_F(Handles3D, ComponentHandlesInOrderWithTheirKinds) {
  pose(posed({35, 25, 0}, 180, 0.4, 0.9));
  const std::vector<ScreenHandle> got = componentHandles3D(app);
  ASSERT_EQ(got.size(), 14u);
  // With nothing behind the near plane, a handle's kind equals its index in the list.
  for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i].kind, int32_t(i));
  expectHandles(got, expected(box.box, 8, -2));
  // Seen from the top the height handle stands 24 px above the box's centre, the base handle
  // 24 px below it.
  pose(topView({35, 25, 0}, 180));
  const std::vector<ScreenHandle> top = componentHandles3D(app);
  const Vec2 centre = projectToScreen(camera(), {35, 25, 8});
  EXPECT_NEAR(top[8].y, centre.y - 24, 1e-9);
  EXPECT_NEAR(top[9].y, projectToScreen(camera(), {35, 25, -2}).y + 24, 1e-9);

  // A drag's lift, a base and the selection taken in widen and raise the box.
  scene3DSources(app).componentDragLift = [](AppContext&) { return std::pair<double, double>{1, 3}; };
  // The base raises just the lower handle: -2 + 1 from the lift + 2.5 gives 1.5, while the top is
  // 8 + 3 = 11.
  scene3DSources(app).maxComponentBase = [](AppContext&) { return 2.5; };
  // The path spans (70, 5) to (90, 45). Joined with the component box (10, 10) to (60, 40) it
  // gives (10, 5) to (90, 45), which also moves the centre handles and the rotate handles.
  addPath(pathFromPoints({{70, 5}, {90, 45}}, false))->selected = true;
  expectHandles(componentHandles3D(app), expected({10, 5, 90, 45}, 11, -1 + 2.5));
}

TEST_F(Handles3D, HandlesBehindTheNearPlaneAreLeftOut) {
  // Low over the box's middle looking along +y: the front row lies behind the eye.
  pose(posed({35, 45, 9}, 20, 0, 0.05));
  // The front row lies at y = 10, so an eye beyond that, looking along +y, has it behind. Without
  // this check a changed camera could leave the test with nothing to cut.
  ASSERT_GT(cameraEye(camera()).y, 10);
  const std::vector<ScreenHandle> got = componentHandles3D(app);
  const std::vector<ScreenHandle> want = expected(box.box, 8, -2);
  // Makes sure the expected list was itself shortened; otherwise the final comparison would pass
  // without any handle having been left out.
  EXPECT_LT(want.size(), 14u);
  std::set<int32_t> kinds;
  for (const ScreenHandle& h : got) kinds.insert(h.kind);
  // The row at y = 25 is not named here, as it lies close to the eye; the comparison with the
  // expected list covers it.
  EXPECT_EQ(kinds.count(0) + kinds.count(1) + kinds.count(2), 0u) << "front row behind the eye";
  EXPECT_TRUE(kinds.count(5) && kinds.count(6) && kinds.count(7)) << "back row kept";
  expectHandles(got, want);
}

TEST_F(Handles3D, RotateHandlesGoFarOutWhenTheScaleCannotBeHad) {
  OrbitCamera far = topView({35, 25, 0}, 1e12);
  far.ortho = true;
  pose(far);
  // The precondition of the test: the scale has to be at or below the limit of 1e-6 pixels per
  // millimetre for the fall-back to apply.
  ASSERT_LE(pixelsPerMm(camera(), 35, 25, 8), 1e-6);
  const std::vector<ScreenHandle> got = componentHandles3D(app);
  ASSERT_EQ(got.size(), 14u);
  // The rotate handles stand 16 px outside the box, so the distance is 16 divided by the scale. At
  // the limit of 1e-6 that is 16000000 mm, which is also the result for smaller scales and for
  // NaN; a scale of 2 gives 8 mm.
  const std::array<Vec2, 4> out = rotateHandlePoints(box.box, 16000000);
  for (int m = 0; m < 4; ++m) {
    EXPECT_EQ(got[10 + m].kind, 10 + m);
    EXPECT_DOUBLE_EQ(got[10 + m].anchor.x, out[m].x);
    EXPECT_DOUBLE_EQ(got[10 + m].anchor.y, out[m].y);
  }
  EXPECT_DOUBLE_EQ(rotateHandleDistance(std::nan("")), 16000000);
  EXPECT_DOUBLE_EQ(rotateHandleDistance(1e-6), 16000000);
  EXPECT_DOUBLE_EQ(rotateHandleDistance(2), 8);
}

TEST_F(Handles3D, BaseDragHandleFollowsThePointer) {
  pose(posed({35, 25, 0}, 150, 0.2, 0.7));
  app.edit.dragMode = kDragComponentBase3D;
  // During the drag the box comes from this hook and not from the selection's box. Its centre is
  // (35, 20), where the fixture's box would give (35, 25).
  scene3DSources(app).componentDragBox = [](AppContext&) { return ComponentBox{{20, 10, 50, 30}, 0, 6}; };
  scene3DSources(app).componentDragLift = [](AppContext&) { return std::pair<double, double>{-1, 0}; };
  // The 1.5 shifts the handle up the screen in millimetres, the 4 goes into the anchor's height
  // and the 2 into the height that is projected. The three differ so that a mix-up would show.
  BaseDrag drag{{20, 10, 50, 30}, 0, 1.5, 4, 2};
  scene3DSources(app).baseDrag = [&](AppContext&) { return drag; };
  const std::vector<ScreenHandle> got = componentHandles3D(app);
  const auto base = std::find_if(got.begin(), got.end(), [](const ScreenHandle& h) { return h.kind == 9; });
  ASSERT_NE(base, got.end());
  const Vec2 p = projectToScreen(camera(), {35, 20, 0 - 1 + 2});
  // The scale is taken at the lifted bottom, 0 - 1 = -1, and not at the height of 1 that is
  // projected for the handle.
  const double k = pixelsPerMm(camera(), 35, 20, -1);
  EXPECT_NEAR(base->x, p.x, 1e-9);
  EXPECT_NEAR(base->y, p.y + 24 - 1.5 * k, 1e-9);
  // The anchor takes the lifted bottom plus 4, so z is 3 although the handle is drawn from z = 1.
  EXPECT_NEAR(base->anchor.z, -1 + 4, 1e-12);
  // Nothing selected outside a drag, or no model: no handles.
  app.edit.dragMode = 0;
  selected.clear();
  EXPECT_TRUE(componentHandles3D(app).empty());
  // The selection is filled again, so the empty result that follows comes from the relief having
  // no components.
  selected = {1};
  relief->components.clear();
  EXPECT_TRUE(componentHandles3D(app).empty());
}

TEST_F(Handles3D, HeightAndBaseTooltipsOnlyWithoutADrag) {
  pose(topView({35, 25, 0}, 180));
  const Rect rect{20, 30, 800, 600};
  struct Case {
    const char* name;
    uint8_t dragMode;
    bool twins;
    int32_t kind;
    std::string tip;
  };
  const Case cases[] = {
      {"height", 0, false, 8, "Height: drag to resize"},
      {"base", 0, false, 9, "Base: drag to add or remove a base"},
      {"height, two-sided twin", 0, true, 8, "Height: drag for both sides; Shift-drag for this side only"},
      {"base, two-sided twin", 0, true, 9, "Base: drag for both sides; Shift-drag for this side only"},
      {"height while dragging", kDragComponentHeight3D, true, 8, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    app.edit.dragMode = c.dragMode;
    scene3DSources(app).selectedHaveTwins = [&](AppContext&) { return c.twins; };
    // With a drag mode set, the handles are built from the drag's box, so the hook must supply one
    // for the handle to be found at all.
    if (c.dragMode) scene3DSources(app).componentDragBox = [this](AppContext&) { return box; };
    const std::vector<ScreenHandle> hs = componentHandles3D(app);
    const auto h = std::find_if(hs.begin(), hs.end(), [&](const ScreenHandle& s) { return s.kind == c.kind; });
    ASSERT_NE(h, hs.end());
    // Text left by the previous case would otherwise hide a missing tooltip, and would fail the
    // dragging case, which expects none.
    app.ui->hoverText.clear();
    app.ui->hoverRect = {};
    // Handle positions are relative to the view, so the rectangle's origin is added. The 3 px
    // offset shows that the pointer need not be exactly on the centre.
    app.ui->pointerX = rect.x + h->x + 3, app.ui->pointerY = rect.y + h->y - 3;
    restart();
    reliefHandles(app, rect);
    EXPECT_EQ(app.ui->hoverText, c.tip);
  }
}

TEST_F(Handles3D, ComponentBoxDrawsEdgesAndHandlesAtTheirPixels) {
  pose(posed({35, 25, 0}, 180, 0.4, 0.9));
  const Rect rect{20, 30, 800, 600};
  reliefHandles(app, rect);
  // The local variable hides the fixture's method of the same name, already within its own
  // initialiser, so this-> is needed here and further down.
  const std::vector<Shape> shapes = this->shapes();
  const drawlist::Rgba accent = drawlist::rgbaOf(app.ui->theme.accent);
  int edges = 0;
  for (const Shape& s : shapes) edges += s.kind == drawlist::kLine && s.colour == accent && s.width == 1;
  // Two loops of four and four uprights; the height handle's stem is accent too.
  EXPECT_EQ(edges, 12 + 1);
  int squares = 0;
  for (const ScreenHandle& h : componentHandles3D(app)) {
    // Only the eight box handles, kinds 0 to 7, are matched as squares of 8 px; adding 4 to a
    // square's corner gives its centre.
    if (h.kind >= 8) continue;
    for (const Shape& s : shapes)
      // The canvas keeps its vertices in float32.
      if (s.kind == drawlist::kRectFill && std::fabs(s.box.x + 4 - (rect.x + h.x)) < 1e-3 &&
          std::fabs(s.box.y + 4 - (rect.y + h.y)) < 1e-3 && std::fabs(s.box.w - 8) < 1e-3)
        ++squares;
  }
  EXPECT_EQ(squares, 8);
  // Nothing selected: nothing drawn.
  selected.clear();
  restart();
  reliefHandles(app, rect);
  EXPECT_TRUE(this->shapes().empty());
}

class ModelTabHandles3D : public viewtest::Scene3DFixture {
 protected:
  void SetUp() override {
    Scene3DFixture::SetUp();
    FormOverlaySources& src = formOverlaySources(app);
    src.modelTabOutlines = [this](AppContext&) { return tabs; };
    src.selectedModelTab = [this](const AppContext&) { return chosen; };
    // The tab's id is used as an index into spans. at() throws if the view asks for a tab that was
    // never set up.
    scene3DSources(app).modelTabZSpan = [this](AppContext&, int32_t tab) { return spans.at(size_t(tab)); };
  }
  void setTabs(const std::vector<Polyline>& outlines, const std::vector<std::pair<double, double>>& zs) {
    tabs.clear();
    // Ids follow the order of the outlines, which keeps them in step with spans.
    for (size_t i = 0; i < outlines.size(); ++i) tabs.push_back({int32_t(i), outlines[i]});
    spans = zs;
  }
  std::vector<ModelTabOutline> tabs;
  std::vector<std::pair<double, double>> spans;
  int32_t chosen = -1;
};

Polyline square(double x, double y, double s) { return {{x, y}, {x + s, y}, {x + s, y + s}, {x, y + s}}; }

// A point on the tabs' boxes picks the box nearest the eye, and on a tie the first one stays. A
// point beside them picks the nearest centre within the radius in pixels, and there the later tab
// wins a tie. A radius of 0 therefore tests the boxes alone, and -1 means no tab.
TEST_F(ModelTabHandles3D, PickTheNearerTabElseTheNearestCentre) {
  pose(posed({50, 25, 0}, 200, 0.3, 1.2));
  struct Case {
    const char* name;
    std::vector<Polyline> outlines;
    std::vector<std::pair<double, double>> spans;
    Vec3 at;  // the world point whose pixel is picked
    Vec2 nudge;
    double radius;
    int32_t want;
  };
  // The squares share x 25 to 40 and y 15 to 30, so the picked point (33, 22) lies over both and
  // their heights decide.
  const std::vector<Polyline> overlapping = {square(20, 10, 20), square(25, 15, 20)};
  const Case cases[] = {
      {"overlapping: the taller, nearer the eye", overlapping, {{0, 20}, {0, 5}}, {33, 22, 5}, {0, 0}, 0, 0},
      {"overlapping: the other way round", overlapping, {{0, 5}, {0, 20}}, {33, 22, 5}, {0, 0}, 0, 1},
      {"two equal tabs: the first stays", {square(20, 10, 20), square(20, 10, 20)}, {{0, 5}, {0, 5}},
       {30, 20, 5}, {0, 0}, 0, 0},
      {"beside both: the nearer centre within the radius", {square(20, 10, 10), square(60, 10, 10)},
       {{0, 5}, {0, 5}}, {55, 15, 5}, {0, 0}, 1000, 1},
      {"beside two alike: the later wins the tie", {square(20, 10, 10), square(20, 10, 10)}, {{0, 5}, {0, 5}},
       {45, 15, 5}, {0, 0}, 1000, 1},
      {"beside both: nothing within the radius", {square(20, 10, 10), square(60, 10, 10)}, {{0, 5}, {0, 5}},
       {45, 15, 5}, {0, 0}, 3, -1},
      {"three corners only: no box", {{{20, 10}, {40, 10}, {40, 30}}}, {{0, 5}}, {30, 15, 5}, {0, 0}, 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    setTabs(c.outlines, c.spans);
    const Vec2 p = projectToScreen(camera(), c.at);
    EXPECT_EQ(pickModelTab3D(app, p.x + c.nudge.x, p.y + c.nudge.y, c.radius), c.want);
  }
  // A tab with a corner behind the eye is skipped, also for the radius.
  pose(posed({30, 30, 3}, 15, 0, 0.1));
  // The first square runs from y = 5 to 25, with the eye between its near and far corners; the
  // second lies wholly in front.
  setTabs({square(20, 5, 20), square(50, 30, 10)}, {{0, 5}, {0, 5}});
  const Vec2 c1 = projectToScreen(camera(), {55, 35, 5});
  EXPECT_EQ(pickModelTab3D(app, c1.x, c1.y, 0), 1);
  // The radius is large enough to reach any centre on the screen, so getting tab 1 shows that the
  // cut tab is left out and not merely farther away.
  EXPECT_EQ(pickModelTab3D(app, 400, 300, 1e9), 1);
}

TEST_F(ModelTabHandles3D, SelectedTabHandlesAndBox) {
  pose(posed({50, 25, 0}, 200, 0.3, 1.0));
  setTabs({square(20, 10, 20), square(50, 10, 10)}, {{-3, 4}, {0, 6}});
  // A negative start value can't be a real distance, so the later check also shows that the hook
  // was called.
  double askedDistance = -1;
  formOverlaySources(app).modelTabHandles = [&](AppContext&, int32_t tab, double distance) {
    askedDistance = distance;
    std::vector<ModelTabHandle> hs;
    EXPECT_EQ(tab, 0);
    hs.push_back({0, {20, 10}});
    hs.push_back({10, {20 - distance, 10 - distance}});
    return hs;
  };
  EXPECT_TRUE(modelTabHandles3D(app, {0, 0, 800, 600}).empty());
  EXPECT_FALSE(selectedModelTabBox(app).found);
  chosen = 0;
  const ModelTabBox b = selectedModelTabBox(app);
  ASSERT_TRUE(b.found);
  EXPECT_EQ(b.zBottom, -3);
  EXPECT_EQ(b.zTop, 4);
  const std::vector<ScreenHandle> hs = modelTabHandles3D(app, {0, 0, 800, 600});
  ASSERT_EQ(hs.size(), 4u);
  // The scale is taken at the centre of the tab's top: the square from (20, 10) with side 20 has
  // its centre at (30, 20), and its span ends at z = 4.
  EXPECT_DOUBLE_EQ(askedDistance, rotateHandleDistance(pixelsPerMm(camera(), 30, 20, 4)));
  EXPECT_EQ(hs[0].kind, 0);
  EXPECT_EQ(hs[1].kind, 10);
  // The hook's own handles come first and the height and base handles are added after them, so
  // here kind 10 stands before 8 and a kind is not an index.
  EXPECT_EQ(hs[2].kind, 8);
  EXPECT_NEAR(hs[2].y, projectToScreen(camera(), {30, 20, 4}).y - 24, 1e-9);
  EXPECT_EQ(hs[3].kind, 9);
  EXPECT_NEAR(hs[3].y, projectToScreen(camera(), {30, 20, -3}).y + 24, 1e-9);
  drawModelTabBox3D(app, {0, 0, 800, 600});
  EXPECT_FALSE(shapes().empty());
  // A tab whose outline lacks a corner draws no box.
  tabs[0].outline.pop_back();
  restart();
  drawModelTabBox3D(app, {0, 0, 800, 600});
  EXPECT_TRUE(shapes().empty());
}

TEST_F(Handles3D, SelectionHandlesOnlyWhenTheComponentBoxDoesNotCoverThem) {
  pose(topView({50, 25, 0}, 150));
  // These handles come back with the rectangle's origin added, unlike those of componentHandles3D;
  // hence the + 40 and + 60 below.
  viewsOf(app).view3dRect = {40, 60, 800, 600};
  // A copy, because selected refers to the app's list and the next line empties it.
  const std::vector<int32_t> component = selected;
  selected.clear();
  EXPECT_TRUE(selectionHandles3D(app).empty()) << "nothing selected";
  addPath(pathFromPoints({{10, 10}, {40, 30}}, false))->selected = true;
  const std::vector<ScreenHandle2D> hs = selectionHandles3D(app);
  ASSERT_EQ(hs.size(), 12u);
  for (size_t i = 0; i < hs.size(); ++i) EXPECT_EQ(hs[i].kind, int32_t(i));
  // The vectors' handles are projected at the height of the stock's top, not at z = 0.
  const Vec2 first = projectToScreen(camera(), {10, 10, jobStockTopZ(doc().job)});
  EXPECT_NEAR(hs[0].p.x, first.x + 40, 1e-9);
  EXPECT_NEAR(hs[0].p.y, first.y + 60, 1e-9);
  // The path is still selected. With showVectors3D on, the component box takes it in, so separate
  // handles would stand on the same vectors.
  selected = component;
  EXPECT_TRUE(selectionHandles3D(app).empty()) << "components shown together";
  selected.clear();
  app.edit.toolMode = ToolMode::rectangle;
  EXPECT_TRUE(selectionHandles3D(app).empty()) << "a drawing tool";
}

// The laser marker's meshes on the recording GPU.
class LaserMarker : public viewtest::Scene3DFixture {
 protected:
  void SetUp() override {
    Scene3DFixture::SetUp();
    // Creates the resources that view3DResources() returns and that hold the marker's meshes.
    ensureView3DTargets(64, 64, false);
    tool = std::make_shared<ToolData>();
    tool->diameter = 0.1;
  }
  void TearDown() override {
    // Released while the base fixture is still set up, the reverse of the order in SetUp.
    releaseView3DResources();
    Scene3DFixture::TearDown();
  }
  static std::pair<float, float> zRange(const MeshBatch& m) {
    float lo = 1e30f, hi = -1e30f;
    for (const MeshVertex& v : m.vertices) lo = std::min(lo, v.z), hi = std::max(hi, v.z);
    return {lo, hi};
  }
  // The largest distance from the mesh's own axis at one height. Heights are compared exactly, so
  // z must be the very float the mesh holds; 0 comes back when no vertex lies there.
  static double radiusAt(const MeshBatch& m, float z) {
    double r = 0;
    for (const MeshVertex& v : m.vertices)
      if (v.z == z) r = std::max(r, std::hypot(double(v.x), double(v.y)));
    return r;
  }
  Tool tool;
};

TEST_F(LaserMarker, BeamEndsRadiiAndRebuilds) {
  struct Case {
    const char* name;
    double focal;
    // A negative value means that the hook isn't set. In the first case the hook answers 0, and
    // the beam still reaches 3 mm down because the focal length decides.
    double beamTop;  // what the machine jobs say above the tip
    float tipZ, topZ;
  };
  const Case cases[] = {
      {"focal length 3: the tip 3 mm below", 3, 0, -3, 0},
      {"no focal length: 25 mm up", 0, 25, 0, 25},
      {"no focal length, machine jobs absent: no beam", 0, -1, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Removes the previous case's hook, without which the last case would still get a beam top of
    // 25.
    resetViewHooks(app);
    if (c.beamTop >= 0) viewHooks(app).laserBeamTop = [&](const Tool&) { return c.beamTop; };
    tool->focalLength = c.focal;
    // Drawn away from the origin, yet the radii are measured about x = y = 0: the position is not
    // built into the vertices.
    drawLaserMarker(app, tool, 10, 20, 5);
    View3DResources* res = view3DResources();
    ASSERT_TRUE(res && res->laserConeMesh && res->laserGlowMesh);
    const auto [lo, hi] = zRange(*res->laserConeMesh);
    EXPECT_EQ(lo, c.tipZ);
    EXPECT_EQ(hi, c.topZ);
    // r = max(0.05, 0.12): the cone's base 0.7 r, the glow's 2.5 r, the halo 6 r; the top radii
    // are millimetres.
    if (c.tipZ != c.topZ) {
      EXPECT_NEAR(radiusAt(*res->laserConeMesh, c.tipZ), 0.084, 1e-6);
      EXPECT_NEAR(radiusAt(*res->laserGlowMesh, c.tipZ), 0.3, 1e-6);
      EXPECT_NEAR(radiusAt(*res->laserConeMesh, c.topZ), 0.35, 1e-6);
      EXPECT_NEAR(radiusAt(*res->laserGlowMesh, c.topZ), 1.2, 1e-6);
    }
    // The halo lies 0.03 mm above the tip as part of the glow mesh. The sum is made in double and
    // then rounded to float, as the exact comparison of heights needs.
    EXPECT_NEAR(radiusAt(*res->laserGlowMesh, float(c.tipZ + 0.03)), 0.72, 1e-6);
    // The count of 72 holds for the beam of no height too; its mesh is flat, not empty.
    EXPECT_EQ(res->laserConeMesh->vertices.size(), 12u * 6);
  }
  // The same tool again, or a focal length 1e-10 away, keeps the meshes as they are; a real change
  // rebuilds them.
  tool->focalLength = 3;
  resetViewHooks(app);
  drawLaserMarker(app, tool, 0, 0, 0);
  View3DResources* res = view3DResources();
  // Marks the mesh with a colour the marker doesn't use. The mark lasts only as long as the
  // vertices are not built again.
  res->laserConeMesh->vertices[0].color = {1, 2, 3, 4};
  drawLaserMarker(app, tool, 0, 0, 0);
  tool->focalLength = 3 + 1e-10;
  // The position changes along with the tiny focal change, so this also shows that moving the
  // marker doesn't rebuild the meshes.
  drawLaserMarker(app, tool, 7, 7, 7);
  EXPECT_EQ((res->laserConeMesh->vertices[0].color), (Rgba8{1, 2, 3, 4}));
  tool->focalLength = 3.5;
  drawLaserMarker(app, tool, 0, 0, 0);
  EXPECT_EQ((res->laserConeMesh->vertices[0].color), (Rgba8{255, 40, 25, 255}));
}

TEST_F(Handles3D, WorldPolylinesOpenClosedAndCut) {
  // The eye is above the origin looking down, so the points at z = 200 and 300 in the table lie
  // behind it.
  pose(topView({0, 0, 0}, 100));
  const Color red = hexColor(0xFF0000, 1);
  struct Case {
    const char* name;
    std::vector<Vec3> points;
    bool closed;
    size_t lines;
  };
  // An open line of n points has n - 1 segments and a closed one has n, the last leading back to
  // the first point. In the case behind the eye, the segment from z = 0 to 200 is cut and kept,
  // and the one from 200 to 300 is dropped.
  const Case cases[] = {
      {"one point, open: nothing", {{0, 0, 0}}, false, 0},
      {"one point, closed: a segment to itself", {{0, 0, 0}}, true, 1},
      {"two points, closed: there and back", {{0, 0, 0}, {10, 0, 0}}, true, 2},
      {"three points, open", {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}}, false, 2},
      {"a segment wholly behind the eye is skipped", {{0, 0, 0}, {0, 0, 200}, {0, 0, 300}}, false, 1},
      {"none", {}, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    restart();
    drawWorldPolyline2D(*app.canvas, camera(), {5, 6}, c.points.data(), int32_t(c.points.size()), 1, red, c.closed);
    size_t lines = 0;
    for (const Shape& s : shapes()) lines += s.kind == drawlist::kLine;
    EXPECT_EQ(lines, c.lines);
  }
  restart();
  drawWorldLine2D(*app.canvas, camera(), {5, 6}, {0, 0, 0}, {10, 0, 0}, 2, red);
  const std::vector<Shape> s = shapes();
  ASSERT_EQ(s.size(), 1u);
  // The offset {5, 6} is the view's origin on the canvas. The tolerance is 1e-3 because the canvas
  // holds its vertices as floats.
  const Vec2 a = worldToViewPixel(camera(), {0, 0, 0}, {5, 6});
  EXPECT_NEAR(s[0].a.x, a.x, 1e-3);
  EXPECT_NEAR(s[0].a.y, a.y, 1e-3);
}

}  // namespace
}  // namespace handles3d_test
}  // namespace mirsel
