// Rubber-band selection: window and crossing bands over a generated design of circles, lines, text
// outlines, images and masked components, against shapely; and the cases a user meets.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdint>
#include <memory>
#include <set>
#include <sstream>

#include "base/json.h"
#include "base/jsontree.h"
#include "geometry/path.h"
#include "geometry/polyline.h"
#include "relief/relief.h"
#include "support/testsupport.h"
#include "views/rubberband.h"
#include "views_fixture.h"

namespace mirsel {
namespace {

using viewtest::ViewsFixture;

class Band : public ViewsFixture {
 protected:
  void SetUp() override {
    ViewsFixture::SetUp();
    relief.width = relief.height = 200;
    relief.cell = 1;
    relief.ox = relief.oy = 0.25;
    actionsOf(app).activeRelief = model;
  }
  ComponentPtr component(int32_t id, int32_t cx, int32_t cy, int32_t w, int32_t h, Mask mask) {
    auto c = std::make_shared<Component>();
    c->id = id;
    c->cellX = cx;
    c->cellY = cy;
    auto f = std::make_shared<HeightGrid>();
    f->w = w;
    f->h = h;
    f->data.assign(size_t(w) * size_t(h), 1.0f);
    c->field = f;
    c->mask = std::move(mask);
    relief.components.push_back(c);
    return c;
  }
  DocObject image(Vec2 origin, Vec2 size) {
    auto o = std::make_shared<DocObjectData>();
    o->kind = ObjKind::bitmap;
    o->bitmapOrigin = origin;
    o->bitmapSize = size;
    addObject(doc(), o);
    return o;
  }
  std::vector<int32_t> selectedIds() {
    std::vector<int32_t> out;
    for (const DocObject& o : doc().objects)
      if (o->selected) out.push_back(o->id);
    return out;
  }
  // The current model and its component selection, as the project commands hold them.
  ReliefPtr model = std::make_shared<Relief>();
  Relief& relief = *model;
  std::set<int32_t> picked() {
    const std::vector<int32_t>& ids = actionsOf(app).selectedComponentIds;
    return {ids.begin(), ids.end()};
  }
};

// A small deterministic generator, so the design is the same on every machine.
struct Lcg {
  uint64_t s = 12345;
  int32_t next(int32_t n) {
    s = s * 6364136223846793005ULL + 1442695040888963407ULL;
    return int32_t((s >> 33) % uint64_t(n));
  }
};

std::string num(double v) {
  std::ostringstream s;
  s.precision(17);
  s << v;
  return s.str();
}

TEST_F(Band, WindowAndCrossingAgainstShapely) {
  Lcg rng;
  // Coordinates of the design sit on quarters (x.25, x.75) and the bands' edges on x.1 and x.6,
  // so no edge lies within the 0.01 mm flattening of another.
  for (int i = 0; i < 14; ++i)
    addPath(circlePath(rng.next(100) + 0.25, rng.next(60) + 0.25, rng.next(8) + 1.5), "circle");
  for (int i = 0; i < 10; ++i) {
    std::vector<Vec2> pts;
    const int n = 2 + rng.next(3);
    for (int k = 0; k < n; ++k) pts.push_back({rng.next(110) + 0.25, rng.next(70) + 0.75});
    addPath(pathFromPoints(pts, false), "line");
  }
  for (int i = 0; i < 4; ++i) {
    // Text outlines: a few closed glyph-like shapes side by side, with an arc in each.
    auto t = std::make_shared<DocObjectData>();
    t->kind = ObjKind::text;
    const double x = rng.next(90) + 0.25, y = rng.next(55) + 0.25;
    for (int g = 0; g < 3; ++g) {
      Path p = newPath(true);
      moveTo(p, x + 4 * g, y);
      lineTo(p, x + 4 * g + 3, y);
      arcTo(p, x + 4 * g + 3, y + 5, 0.6);
      lineTo(p, x + 4 * g, y + 5);
      t->paths.push_back(p);
    }
    addObject(doc(), t);
  }
  for (int i = 0; i < 4; ++i)
    image({rng.next(100) + 0.25, rng.next(60) + 0.25}, {double(rng.next(15) + 2), double(rng.next(10) + 2)});
  for (int i = 0; i < 5; ++i) {
    const int32_t w = 4 + rng.next(8), h = 4 + rng.next(8);
    Mask m(size_t(w) * size_t(h), 0);
    for (auto& b : m) b = rng.next(3) == 0 ? 1 : 0;
    component(100 + i, rng.next(100), rng.next(60), w, h, m);
  }
  component(200, 40, 20, 6, 5, {});  // no mask: every cell counts

  std::vector<Bounds> rects;
  for (int i = 0; i < 40; ++i) {
    const double x0 = rng.next(220) * 0.5 + 0.1, y0 = rng.next(130) * 0.5 + 0.1;
    rects.push_back({x0, y0, x0 + rng.next(100) * 0.5 + 0.5, y0 + rng.next(70) * 0.5 + 0.5});
  }

  // The oracle's items: every object (flattened outlines or image box), then every component (its
  // masked cells as boxes).
  std::string json = R"({"rects":[)";
  for (size_t i = 0; i < rects.size(); ++i)
    json += (i ? "," : "") + ("[" + num(rects[i].minX) + "," + num(rects[i].minY) + "," + num(rects[i].maxX) + "," +
                              num(rects[i].maxY) + "]");
  json += R"(],"items":[)";
  bool firstItem = true;
  for (const DocObject& o : doc().objects) {
    std::string lines, closed, boxes;
    if (o->kind == ObjKind::bitmap) {
      const Bounds b = bitmapBox(*o);
      boxes = "[" + num(b.minX) + "," + num(b.minY) + "," + num(b.maxX) + "," + num(b.maxY) + "]";
    } else {
      for (const Path& p : objectPaths(*o)) {
        const Polyline f = flattenPath(p, 0.01);
        std::string pts;
        for (const Vec2& q : f) pts += (pts.empty() ? "" : ",") + ("[" + num(q.x) + "," + num(q.y) + "]");
        lines += (lines.empty() ? "" : ",") + ("[" + pts + "]");
        closed += (closed.empty() ? "" : ",") + std::string(p.closed ? "true" : "false");
      }
    }
    json += (firstItem ? "" : ",") + ("{\"lines\":[" + lines + "],\"closed\":[" + closed + "],\"boxes\":[" + boxes + "]}");
    firstItem = false;
  }
  for (const ComponentPtr& c : relief.components) {
    std::string boxes;
    for (int32_t r = 0; r < c->field->h; ++r)
      for (int32_t col = 0; col < c->field->w; ++col) {
        const size_t i = size_t(r) * size_t(c->field->w) + size_t(col);
        if (!c->mask.empty() && c->mask[i] == 0) continue;
        const double x = relief.ox + c->cellX + col, y = relief.oy + c->cellY + r;
        boxes += (boxes.empty() ? "" : ",") + ("[" + num(x) + "," + num(y) + "," + num(x + 1) + "," + num(y + 1) + "]");
      }
    json += ",{\"lines\":[],\"closed\":[],\"boxes\":[" + boxes + "]}";
  }
  json += "]}";
  const std::string in = testsupport::scratchPath("views-band.json"), out = testsupport::scratchPath("views-band-out.json");
  testsupport::writeFile(in, json);
  ASSERT_EQ(testsupport::runTool({"/usr/bin/python3", testsupport::dataPath("band_oracle.py"), in, out}), 0);
  const Json want = parseJson(testsupport::readFile(out));
  std::remove(in.c_str());
  std::remove(out.c_str());
  ASSERT_EQ(want.size(), rects.size());

  const size_t nObj = doc().objects.size();
  int windowHits = 0, crossingHits = 0;
  for (size_t r = 0; r < rects.size(); ++r) {
    for (bool crossing : {false, true}) {
      SCOPED_TRACE(testing::Message() << "band " << r << (crossing ? " crossing" : " window"));
      rubberBandSelect(app, rects[r], crossing, false, true);
      std::set<size_t> got;
      for (size_t i = 0; i < nObj; ++i)
        if (doc().objects[i]->selected) got.insert(i);
      for (size_t k = 0; k < relief.components.size(); ++k)
        if (picked().count(relief.components[k]->id)) got.insert(nObj + k);
      std::set<size_t> expect;
      for (const auto& v : want[r][crossing ? "crossing" : "window"]) expect.insert(v.get<size_t>());
      EXPECT_EQ(got, expect);
      (crossing ? crossingHits : windowHits) += int(expect.size());
    }
  }
  // The bands found something both ways: the comparison is not of empty sets.
  EXPECT_GT(windowHits, 10);
  EXPECT_GT(crossingHits, windowHits);
}

TEST_F(Band, CirclesImagesAndComponentsAsAUserMeetsThem) {
  DocObject circle = addPath(circlePath(0, 0, 10), "circle");
  // Half the circle: a window selects nothing, a crossing band selects it.
  rubberBandSelect(app, {-12, -12, 0, 12}, false, false, false);
  EXPECT_FALSE(circle->selected);
  rubberBandSelect(app, {-12, -12, 0, 12}, true, false, false);
  EXPECT_TRUE(circle->selected);
  // Inside the disc, away from the outline: its bounds overlap but it is not selected.
  rubberBandSelect(app, {2, 2, 5, 5}, true, false, false);
  EXPECT_FALSE(circle->selected);
  // An image: around it both ways; a crossing band on its corner.
  DocObject img = image({50, 10}, {10, 10});
  rubberBandSelect(app, {49, 9, 61, 21}, false, false, false);
  EXPECT_TRUE(img->selected);
  rubberBandSelect(app, {59, 19, 70, 30}, true, false, false);
  EXPECT_TRUE(img->selected);
  rubberBandSelect(app, {59, 19, 70, 30}, false, false, false);
  EXPECT_FALSE(img->selected);
  // Add keeps the earlier selection; without it a band over empty space clears it.
  rubberBandSelect(app, {49, 9, 61, 21}, false, false, false);
  rubberBandSelect(app, {-12, -12, 12, 12}, false, true, false);
  EXPECT_TRUE(img->selected);
  EXPECT_TRUE(circle->selected);
  rubberBandSelect(app, {80, 80, 90, 90}, false, false, false);
  EXPECT_TRUE(selectedIds().empty());
}

TEST_F(Band, NeverHiddenLockedOtherSheetOrSide) {
  Layer hidden = addLayer(doc(), "hidden");
  Layer locked = addLayer(doc(), "locked");
  hidden->visible = false;
  locked->locked = true;
  DocObject a = addPath(rectPath(1, 1, 2, 2));
  a->layer = hidden->id;
  DocObject b = addPath(rectPath(1, 1, 2, 2));
  b->layer = locked->id;
  DocObject c = addPath(rectPath(1, 1, 2, 2));
  c->sheet = 1;
  doc().job.doubleSided = true;
  DocObject d = addPath(rectPath(1, 1, 2, 2));
  d->side = 1;
  DocObject e = addPath(rectPath(1, 1, 2, 2));
  for (bool crossing : {false, true}) {
    rubberBandSelect(app, {0, 0, 10, 10}, crossing, false, false);
    EXPECT_EQ(selectedIds(), std::vector<int32_t>{e->id});
  }
}

TEST_F(Band, ComponentMaskAndActiveToggle) {
  // Masked only on its right half: a crossing band over its left half does not select it.
  Mask m(100, 0);
  for (int r = 0; r < 10; ++r)
    for (int c = 5; c < 10; ++c) m[size_t(r * 10 + c)] = 1;
  ComponentPtr half = component(7, 10, 10, 10, 10, m);
  rubberBandSelect(app, {10, 10, 14, 30}, true, false, true);
  EXPECT_TRUE(picked().empty());
  rubberBandSelect(app, {10, 10, 16, 30}, true, false, true);
  EXPECT_EQ(picked(), std::set<int32_t>{7});
  // A window needs only the masked cells inside.
  rubberBandSelect(app, {15, 10, 21, 21}, false, false, true);
  EXPECT_EQ(picked(), std::set<int32_t>{7});
  const Bounds mb = componentMaskBounds(relief, *half);
  EXPECT_DOUBLE_EQ(mb.minX, 15.25);
  EXPECT_DOUBLE_EQ(mb.maxX, 20.25);
  // With add, a band meeting only the active component takes it out.
  rubberBandSelect(app, {15, 10, 21, 21}, false, true, true);
  EXPECT_TRUE(picked().empty());
  // Components take part only when asked.
  rubberBandSelect(app, {0, 0, 50, 50}, false, false, false);
  EXPECT_TRUE(picked().empty());
  // Cells in a rectangle, clamped to the field.
  const auto cells = componentCellsInRect(relief, *half, {0, 12.3, 14.3, 1000});
  EXPECT_EQ(cells, (std::array<int32_t, 4>{0, 2, 4, 9}));
}

}  // namespace
}  // namespace mirsel
