// What lies under the pointer, and the handle geometry around the selection.
#include <gtest/gtest.h>

#include <memory>

#include "actions/actionsstate.h"
#include "actions/tiltfade.h"
#include "geometry/path.h"
#include "relief/relief.h"
#include "views/handles.h"
#include "views/viewhooks.h"
#include "state/viewhelpers.h"
#include "ui/canvas.h"
#include "ui/context.h"
#include "gpu/glyphatlas.h"
#include "gpu/gpu_recording.h"
#include "ui/theme.h"
#include "views/hittest.h"
#include "views/projection.h"
#include "views_fixture.h"

namespace mirsel {
namespace {

using viewtest::ViewsFixture;
using HitTests = ViewsFixture;

DocObject imageAt(DocumentData& d, Vec2 origin, Vec2 size) {
  auto o = std::make_shared<DocObjectData>();
  o->kind = ObjKind::bitmap;
  o->name = "image";
  o->bitmapOrigin = origin;
  o->bitmapSize = size;
  addObject(d, o);
  return o;
}

TEST_F(HitTests, PickObjectTable) {
  DocObject line = addPath(pathFromPoints({{10, 10}, {30, 10}}, false), "line");
  DocObject image = imageAt(doc(), {0, 0}, {40, 20});  // above the line in the list
  DocObject circle = addPath(circlePath(70, 25, 10), "circle");
  // A text with two outlines: hit through either.
  auto text = std::make_shared<DocObjectData>();
  text->kind = ObjKind::text;
  text->paths = {rectPath(50, 40, 2, 3), rectPath(60, 40, 2, 3)};
  addObject(doc(), text);
  struct Case {
    const char* what;
    double x, y, tol;
    DocObjectData* want;
  };
  const std::vector<Case> cases = {
      {"exactly at the tolerance", 20, 10.5, 0.5, line.get()},
      {"just beyond it", 20, 10.5000001, 0.5, image.get()},  // then the image under the point
      {"the vector wins over the image above it", 20, 10.2, 0.5, line.get()},
      {"the image away from the vector", 5, 5, 0.5, image.get()},
      {"the image edge counts", 40, 20, 0.1, image.get()},
      {"the circle's outline", 80.3, 25, 0.5, circle.get()},
      {"inside the circle, away from its outline", 70, 25, 0.5, nullptr},
      {"the text's second outline", 62.2, 41, 0.5, text.get()},
      {"nothing", 90, 45, 0.5, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(pickObject(app, c.x, c.y, c.tol).get(), c.want);
  }
}

TEST_F(HitTests, TopMostWinsAndHiddenLockedSheetSideNever) {
  DocObject lower = addPath(pathFromPoints({{0, 0}, {10, 0}}, false), "lower");
  DocObject upper = addPath(pathFromPoints({{0, 0.3}, {10, 0.3}}, false), "upper");
  // The upper one wins even though the lower one is nearer.
  EXPECT_EQ(pickObject(app, 5, 0.1, 0.5), upper);
  Layer hidden = addLayer(doc(), "hidden");
  struct Case {
    const char* what;
    std::function<void()> set, undo;
  };
  const std::vector<Case> cases = {
      {"hidden layer", [&] { hidden->visible = false, upper->layer = hidden->id; }, [&] { hidden->visible = true, upper->layer = 1; }},
      {"locked layer", [&] { hidden->locked = true, upper->layer = hidden->id; }, [&] { hidden->locked = false, upper->layer = 1; }},
      {"other sheet", [&] { upper->sheet = 1; }, [&] { upper->sheet = 0; }},
      {"other side", [&] { doc().job.doubleSided = true, upper->side = 1; },
       [&] { doc().job.doubleSided = false, upper->side = 0; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.set();
    EXPECT_EQ(pickObject(app, 5, 0.1, 0.5), lower);
    c.undo();
  }
  // A layer id no layer has falls back to the first layer.
  upper->layer = 99;
  doc().layers[0]->locked = true;
  EXPECT_EQ(pickObject(app, 5, 0.1, 0.5), nullptr);
}

// A relief of 1 mm cells whose lattice starts at (-0.5, -0.5), and its components.
struct ReliefFixture : ViewsFixture {
  void SetUp() override {
    ViewsFixture::SetUp();
    relief.width = 100;
    relief.height = 100;
    relief.cell = 1;
    relief.ox = -0.5;
    relief.oy = -0.5;
    actionsOf(app).activeRelief = model;
  }
  ComponentPtr component(int32_t id, int32_t cx, int32_t cy, int32_t w, int32_t h, Mask mask = {}, float height = 1) {
    auto c = std::make_shared<Component>();
    c->id = id;
    c->cellX = cx;
    c->cellY = cy;
    auto f = std::make_shared<HeightGrid>();
    f->w = w;
    f->h = h;
    f->data.assign(size_t(w) * size_t(h), height);
    c->field = f;
    c->mask = std::move(mask);
    relief.components.push_back(c);
    return c;
  }
  // The current model, as the project commands hold it.
  ReliefPtr model = std::make_shared<Relief>();
  Relief& relief = *model;
};

using ComponentHits = ReliefFixture;

TEST_F(ComponentHits, PickComponentTable) {
  ComponentPtr below = component(1, 10, 10, 10, 10);
  // Above it, a component whose mask is empty on its left half.
  Mask m(100, 0);
  for (int r = 0; r < 10; ++r)
    for (int c = 5; c < 10; ++c) m[size_t(r * 10 + c)] = 1;
  ComponentPtr above = component(2, 10, 10, 10, 10, m);
  struct Case {
    const char* what;
    double x, y;
    Component* want;
  };
  const std::vector<Case> cases = {
      {"masked cell of the upper", 17, 15, above.get()},
      {"mask zero: the one below", 11, 15, below.get()},
      {"outside both", 25, 15, nullptr},
      {"left of the relief origin", -1, 15, nullptr},
      {"lower edge of cell 10", 9.5, 15, below.get()},
      {"just left of it", 9.4999, 15, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(pickComponent(app, c.x, c.y).get(), c.want);
  }
  above->visible = false;
  EXPECT_EQ(pickComponent(app, 17, 15), below);
  below->viewHidden = true;
  EXPECT_EQ(pickComponent(app, 17, 15), nullptr);
}

TEST_F(HitTests, NodeEditTarget) {
  DocObject p = addPath(pathFromPoints({{0, 0}, {1, 0}, {1, 1}}, false));
  app.edit.toolMode = ToolMode::nodeEdit;
  views().nodeEditObjectId = p->id;
  struct Case {
    int32_t index;
    bool found;
  };
  for (const Case& c : std::vector<Case>{{0, true}, {2, true}, {3, false}, {-1, false}}) {
    views().nodeIndex = c.index;
    EXPECT_EQ(nodeEditTarget(app) != nullptr, c.found) << c.index;
  }
  views().nodeIndex = 1;
  app.edit.toolMode = ToolMode::select;
  EXPECT_EQ(nodeEditTarget(app), nullptr);
  app.edit.toolMode = ToolMode::nodeEdit;
  DocObject img = imageAt(doc(), {0, 0}, {1, 1});
  views().nodeEditObjectId = img->id;
  EXPECT_EQ(nodeEditTarget(app), nullptr);
}

TEST(Handles, PointsInTableOrder) {
  const Bounds b{0, 0, 10, 20};
  const auto h = handlePoints(b);
  const std::array<Vec2, 8> want = {{{0, 0}, {5, 0}, {10, 0}, {0, 10}, {10, 10}, {0, 20}, {5, 20}, {10, 20}}};
  for (size_t i = 0; i < 8; ++i) EXPECT_EQ(h[i], want[i]) << i;
  // Opposite handles sum to 7.
  for (size_t i = 0; i < 8; ++i) EXPECT_EQ(h[i] + h[7 - i], (Vec2{10, 20}));
  const auto r = rotateHandlePoints(b, 2);
  const std::array<Vec2, 4> rw = {{{-2, -2}, {12, -2}, {12, 22}, {-2, 22}}};
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(r[i], rw[i]) << i;
}

TEST_F(ComponentHits, HandleBoxJoinsComponentsOnlyWhenShown) {
  DocObject p = addPath(rectPath(0, 0, 10, 10));
  p->selected = true;
  // A selected component over (-4.5, 1.5) to (3.5, 27.5), its handles not shown in the 2D view.
  ComponentPtr c = component(1, -4, 2, 8, 26);
  actionsOf(app).selectedComponentIds = {c->id};
  app.edit.toolMode = ToolMode::select;
  app.settings.showComponents2D = false;
  Bounds b = handleBox(app, false);
  EXPECT_EQ(b.minX, 0);
  EXPECT_EQ(b.maxY, 10);
  app.settings.showComponents2D = true;
  b = handleBox(app, false);
  EXPECT_EQ(b.minX, -4.5);
  EXPECT_EQ(b.maxY, 27.5);
  EXPECT_EQ(b.maxX, 10);
  actionsOf(app).selectedComponentIds.clear();
  b = handleBox(app, true);
  EXPECT_EQ(b.minX, 0);
}

TEST_F(ComponentHits, ExtentRectAndCache) {
  // Heights zero everywhere inside the mask: the extent is the masked rectangle.
  Mask m(100, 0);
  m[size_t(2 * 10 + 3)] = 1;
  m[size_t(6 * 10 + 7)] = 1;
  ComponentPtr flat = component(1, 20, 30, 10, 10, m, 0);
  const Bounds rect = componentRect(relief, *flat);
  EXPECT_DOUBLE_EQ(rect.minX, -0.5 + 23);
  EXPECT_DOUBLE_EQ(rect.minY, -0.5 + 32);
  EXPECT_DOUBLE_EQ(rect.maxX, -0.5 + 28);
  EXPECT_DOUBLE_EQ(rect.maxY, -0.5 + 37);
  const Bounds e = componentExtent(relief, *flat);
  EXPECT_DOUBLE_EQ(e.minX, rect.minX);
  EXPECT_DOUBLE_EQ(e.maxY, rect.maxY);
  // Raised in one cell only: the extent is that cell; a NaN height counts.
  ComponentPtr raised = component(2, 0, 0, 10, 10, {}, 0);
  raised->field->data[size_t(4 * 10 + 5)] = std::numeric_limits<float>::quiet_NaN();
  const Bounds r = componentExtent(relief, *raised);
  EXPECT_DOUBLE_EQ(r.minX, 4.5);
  EXPECT_DOUBLE_EQ(r.maxX, 5.5);
  EXPECT_DOUBLE_EQ(r.minY, 3.5);
  // The cache keeps the answer until the field object changes.
  raised->field->data[size_t(4 * 10 + 5)] = 0;
  raised->field->data[0] = 2;
  EXPECT_DOUBLE_EQ(componentExtent(relief, *raised).minX, 4.5);
  auto f = std::make_shared<HeightGrid>(*raised->field);
  raised->field = f;
  EXPECT_DOUBLE_EQ(componentExtent(relief, *raised).minX, -0.5);
  // Nine distinct components: the first asked is dropped and computed again.
  raised->field->data[0] = 0;
  raised->field->data[1] = 3;  // now at column 1, but the cache still says column 0
  EXPECT_DOUBLE_EQ(componentExtent(relief, *raised).minX, -0.5);
  for (int i = 0; i < 8; ++i) componentExtent(relief, *component(10 + i, 0, 0, 2, 2));
  EXPECT_DOUBLE_EQ(componentExtent(relief, *raised).minX, 0.5);
  // No masked cell: empty.
  ComponentPtr none = component(3, 0, 0, 2, 2, Mask(4, 0));
  EXPECT_TRUE(isEmpty(componentRect(relief, *none)));
}

TEST_F(HitTests, RotationAngleText) {
  views().selectionAngle = 90;
  app.edit.dragMode = 0;
  EXPECT_EQ(rotationAngleText(app), "");
  app.edit.dragMode = 5;
  EXPECT_EQ(rotationAngleText(app), "90°");
  views().selectionAngle = -12.26;
  app.edit.dragMode = 28;
  EXPECT_EQ(rotationAngleText(app), "-12.3°");
  views().selectionAngle = 7.04;
  EXPECT_EQ(rotationAngleText(app), "7°");
}

}  // namespace
}  // namespace mirsel

namespace mirsel {
namespace {

TEST_F(HitTests, TiltFadeHandles) {
  app.formKind = FormKind::tiltFade;
  TiltFadeState& form = tiltFadeOf(app);
  form.startX = form.startY = form.endY = 0;
  form.endX = 10;
  form.pointsSet = true;
  // One pixel per millimetre, y down; the first point at (100, 100), the second at (110, 100).
  const ViewProjector p = newViewProjection([](double x, double y) { return Vec2{100 + x, 100 - y}; }, 1);
  struct Case {
    const char* what;
    double x, y;
    int32_t want;
  };
  const std::vector<Case> cases = {
      {"both at equal distance: the first", 105, 100, 0},
      {"nearer the second", 106, 100, 1},
      {"the second only", 118, 100, 1},
      {"the first exactly at 11 px", 89, 100, 0},
      {"beyond the grab radius, off the line", 123, 100, -1},
      {"above the middle, beyond every radius", 105, 111.5, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(tiltFadeHandleAt(app, p, c.x, c.y), c.want);
  }
  // A longer line: its middle is neither point but within 6 px of the line.
  form.endX = 100;
  EXPECT_EQ(tiltFadeHandleAt(app, p, 150, 106), 2);
  EXPECT_EQ(tiltFadeHandleAt(app, p, 150, 106.5), -1);
  // The second point out of view: only the first and the line answer.
  ViewProjector hidden = p;
  hidden.visible = [](double x, double) { return x < 50; };
  EXPECT_EQ(tiltFadeHandleAt(app, hidden, 200, 100), 2);  // on the line, the point itself hidden
  // Another form open, or the line not shown: nothing.
  app.formKind = FormKind::profile;
  EXPECT_EQ(tiltFadeHandleAt(app, p, 100, 100), -1);
  app.formKind = FormKind::tiltFade;
  form.pointsSet = false;
  EXPECT_EQ(tiltFadeHandleAt(app, p, 100, 100), -1);
}

}  // namespace
}  // namespace mirsel

namespace mirsel {
namespace {

TEST_F(ComponentHits, LastSelectedItemAndReferences) {
  // Heights only in the left half of its field: the extent is narrower than the rectangle.
  ComponentPtr comp = component(5, 10, 10, 10, 10);
  comp->name = "dome";
  for (int r = 0; r < 10; ++r)
    for (int c = 5; c < 10; ++c) comp->field->data[size_t(r * 10 + c)] = 0;
  DocObject a = addPath(rectPath(0, 0, 2, 2), "a");
  DocObject b = addPath(rectPath(5, 5, 3, 3), "b");
  std::vector<int32_t>& comps = actionsOf(app).selectedComponentIds;
  auto selectObjects = [&](std::vector<int32_t> ids) { selectObjectsById(doc(), ids); };

  struct Case {
    const char* what;
    std::vector<int32_t> objects;
    std::vector<int32_t> components;
    bool componentAfter;
    bool componentsMode;
    const char* want;  // "component", an object's name, or "" for none
  };
  const std::vector<Case> cases = {
      {"vector then component, vectors mode", {a->id}, {5}, true, false, "component"},
      {"vector then component, components mode", {a->id}, {5}, true, true, ""},
      {"a single vector, vectors mode", {a->id}, {}, false, false, ""},
      {"a single vector, components mode", {a->id}, {}, false, true, "a"},
      {"two vectors: the last picked", {b->id, a->id}, {}, false, false, "a"},
      {"component then vector, vectors mode", {a->id}, {5}, false, false, ""},
      {"component then vector, components mode", {a->id}, {5}, false, true, "a"},
      {"a component alone, vectors mode", {}, {5}, true, false, "component"},
      {"nothing", {}, {}, false, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    selectObjects(c.objects);
    comps = c.components;
    actionsOf(app).activeComponentId = comps.empty() ? 0 : comps.back();
    app.edit.componentPickedLast = c.componentAfter;
    const LastSelectedItem item = lastSelectedItem(app, c.componentsMode);
    const std::string got = item.component ? "component" : item.object ? item.object->name : "";
    EXPECT_EQ(got, c.want);
    EXPECT_FALSE(item.component && item.object);
  }
  // The references: a component by its rectangle for Align, by its extent for the size form.
  selectObjects({a->id});
  comps = {5};
  actionsOf(app).activeComponentId = 5;
  app.edit.componentPickedLast = true;
  ReferenceOutline align = alignReference(app, false);
  EXPECT_EQ(align.name, "dome");
  EXPECT_EQ(align.componentId, 5);
  EXPECT_EQ(align.objectId, 0);
  EXPECT_DOUBLE_EQ(align.bounds.maxX, -0.5 + 20);
  const ReferenceOutline size = sizeReference(app, false);
  EXPECT_DOUBLE_EQ(size.bounds.maxX, -0.5 + 15);
  // Two vectors: the object selected last, by its bounds.
  comps.clear();
  actionsOf(app).activeComponentId = 0;
  selectObjects({a->id, b->id});
  align = alignReference(app, false);
  EXPECT_EQ(align.objectId, b->id);
  EXPECT_DOUBLE_EQ(align.bounds.minX, 5);
  // Align to the stock.
  viewHooks(app).alignTarget = [](const AppContext&) { return int32_t(0); };
  align = alignReference(app, false);
  EXPECT_EQ(align.objectId, 0);
  EXPECT_DOUBLE_EQ(align.bounds.maxX, 100);
  EXPECT_DOUBLE_EQ(align.bounds.maxY, 50);
}

}  // namespace
}  // namespace mirsel

namespace mirsel {
namespace {

TEST_F(HitTests, RotationAngleLabelBesideThePointer) {
  RecordingGpu gpu;  // the atlas's texture goes to the recording backend
  RecordingGpuScope scope(gpu);
  app.ui = std::make_shared<UiContext>();
  app.ui->theme = lightTheme();
  app.ui->font = loadGlyphAtlas("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  ASSERT_TRUE(app.ui->font);
  app.ui->scale = 2;
  app.ui->pointerX = 40;
  app.ui->pointerY = 30;
  Canvas c;
  beginCanvas(c, 300, 200);
  app.edit.dragMode = 0;
  drawRotationAngleLabel(app, c);
  EXPECT_TRUE(c.vertices.empty());
  app.edit.dragMode = 5;
  views().selectionAngle = 45;
  drawRotationAngleLabel(app, c);
  ASSERT_FALSE(c.vertices.empty());
  // Everything lies in the box at the pointer + (14, 14), 18 px x 2 high and 10 px x 2 wider than
  // the text.
  const double w = 20 + textWidth(*app.ui, "45°", 0, 0);
  float minX = 1e9f, minY = 1e9f, maxX = -1e9f, maxY = -1e9f;
  bool panelColour = false;
  for (const CanvasVertex& v : c.vertices) {
    minX = std::min(minX, v.x), minY = std::min(minY, v.y), maxX = std::max(maxX, v.x), maxY = std::max(maxY, v.y);
    const Color p = app.ui->theme.panelBg;
    auto near = [](uint8_t got, float want) { return std::abs(int(got) - int(want * 255 + 0.5f)) <= 1; };
    panelColour |= near(v.r, p.r) && near(v.g, p.g) && near(v.b, p.b) && near(v.a, 0.92f);
  }
  EXPECT_NEAR(minX, 54, 1.5);
  EXPECT_NEAR(minY, 44, 1.5);
  EXPECT_NEAR(maxX, 54 + w, 1.5);
  EXPECT_NEAR(maxY, 44 + 36, 1.5);
  EXPECT_TRUE(panelColour);
}

}  // namespace
}  // namespace mirsel
