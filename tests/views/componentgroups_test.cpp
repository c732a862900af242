// Grouping and ungrouping the selected components, and the boundary vectors of their footprints,
// the traced outline of a masked disc checked against the mask's cells united by shapely.
#include "views/componentgroups.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "document/objects.h"
#include "geometry/path.h"
#include "geometry/polyline.h"
#include "relief/componentedits.h"
#include "support/testsupport.h"
#include "model_fixture.h"

namespace mirsel {
namespace componentgroups_test {
namespace {

class ComponentGroups : public viewtest::ModelFixture {
 protected:
  ComponentPtr block(int32_t cellX, int32_t cellY, int32_t w = 6, int32_t h = 4) {
    return addField(cellX, cellY, w, h, [](int32_t, int32_t) { return 1.0; });
  }
  ComponentPtr groupOf(std::vector<int32_t> ids) {
    return groupComponents(*relief, ids, "g");
  }
  int32_t active() { return actionsOf(app).activeComponentId; }
  bool modelChanged() { return actionsOf(app).modelChanged; }
};

TEST_F(ComponentGroups, GroupTopLevelSelectionOnly) {
  ComponentPtr a = block(0, 0), b = block(10, 0), c = block(20, 0);
  relief->nextId = 12;
  selected = {a->id, b->id, c->id};
  ASSERT_TRUE(groupSelectedComponents(app));
  ASSERT_EQ(relief->components.size(), 1u);
  const ComponentPtr g = relief->components[0];
  EXPECT_EQ(g->name, "Group 12");
  EXPECT_EQ(selected, std::vector<int32_t>{g->id});
  EXPECT_EQ(active(), g->id);
  EXPECT_EQ(modelSteps(), std::vector<std::string>{"Group components"});
  EXPECT_TRUE(modelChanged());
  EXPECT_TRUE(doc().modified);

  // A top-level component with a child of a group: one top-level id, nothing happens.
  ComponentPtr d = block(30, 0);
  selected = {d->id, a->id};
  actionsOf(app).activeComponentId = a->id;
  modelUndo().clear();
  doc().modified = false;
  EXPECT_FALSE(groupSelectedComponents(app));
  EXPECT_TRUE(modelSteps().empty());
  EXPECT_FALSE(doc().modified);
  EXPECT_EQ(selected, (std::vector<int32_t>{d->id, a->id}));
  relief.reset();
  actionsOf(app).activeRelief = nullptr;
  EXPECT_FALSE(groupSelectedComponents(app));
}

TEST_F(ComponentGroups, UngroupSelectsTheFormerChildrenLastActive) {
  ComponentPtr a = block(0, 0), b = block(10, 0), c = block(20, 0), d = block(30, 0), e = block(40, 0), f = block(50, 0);
  ComponentPtr g1 = groupOf({a->id, b->id}), g2 = groupOf({c->id, d->id});
  ComponentPtr inner = groupOf({e->id, f->id});
  ComponentPtr outer = groupOf({inner->id, g2->id});
  ASSERT_TRUE(g1 && g2 && inner && outer);
  // g2 and inner are nested now; only top-level groups dissolve.
  selected = {inner->id, a->id};
  EXPECT_FALSE(ungroupSelectedComponents(app));
  EXPECT_TRUE(modelSteps().empty());

  selected = {g1->id, outer->id};
  ASSERT_TRUE(ungroupSelectedComponents(app));
  // The outer group's children in its own order: g2 stood before inner in the model.
  EXPECT_EQ(selected, (std::vector<int32_t>{a->id, b->id, g2->id, inner->id}));
  EXPECT_EQ(active(), inner->id);
  EXPECT_EQ(modelSteps(), std::vector<std::string>{"Ungroup"});
  EXPECT_TRUE(modelChanged());
  EXPECT_TRUE(findComponent(*relief, inner->id) && hasChildren(*findComponent(*relief, inner->id)));
}

TEST_F(ComponentGroups, BoundaryVectorsNamedSelectedAndCounted) {
  ComponentPtr a = block(4, 6, 6, 4), b = block(20, 2, 3, 5), empty = newComponent(*relief, "nothing", "test");
  addComponent(*relief, empty, false);
  a->name = "Leaf";
  b->name = "Stem";
  DocObject old = addPathObject(doc(), pathFromPoints({{0, 0}, {1, 0}, {1, 1}}, true), "old");
  old->selected = true;
  selected = {empty->id, a->id, 999, b->id};
  ASSERT_TRUE(componentBoundaryVectors(app));
  EXPECT_EQ(app.status.message, "Boundary: 2 vector(s)");
  EXPECT_EQ(undoNames(), std::vector<std::string>{"Component boundary"});
  EXPECT_FALSE(old->selected);
  ASSERT_EQ(doc().objects.size(), 3u);
  const double cell = relief->cell;
  struct Want {
    std::string name;
    double x0, y0, w, h;  // cells
  };
  const Want want[] = {{"Leaf boundary", 4, 6, 6, 4}, {"Stem boundary", 20, 2, 3, 5}};
  for (size_t i = 0; i < 2; ++i) {
    const DocObject& o = doc().objects[i + 1];
    SCOPED_TRACE(o->name);
    EXPECT_EQ(o->name, want[i].name);
    EXPECT_TRUE(o->selected);
    EXPECT_TRUE(o->path.closed);
    // A field without a mask: one outline around the whole field, within half a cell of its edges
    // (the trace cuts the corners and simplifies by half a cell).
    Polyline ring;
    for (const PathVertex& v : o->path.verts) {
      EXPECT_EQ(v.kind, SegmentKind::line);
      ring.push_back(v.p);
    }
    const double w = want[i].w * cell, h = want[i].h * cell;
    const double area = std::abs(polygonArea(ring));
    EXPECT_LE(area, w * h);
    EXPECT_GE(area, w * h - cell / 2 * 2 * (w + h));
    const Bounds bb = pathBounds(o->path);
    const double x0 = relief->ox + want[i].x0 * cell, y0 = relief->oy + want[i].y0 * cell;
    EXPECT_NEAR(bb.minX, x0, cell / 2);
    EXPECT_NEAR(bb.minY, y0, cell / 2);
    EXPECT_NEAR(bb.maxX, x0 + w, cell / 2);
    EXPECT_NEAR(bb.maxY, y0 + h, cell / 2);
  }

  // Nothing traced: no vectors, no undo step, no word.
  doc().undoStack.clear();
  app.status.message.clear();
  selected = {empty->id};
  EXPECT_FALSE(componentBoundaryVectors(app));
  EXPECT_TRUE(undoNames().empty());
  EXPECT_TRUE(app.status.message.empty());
}

TEST_F(ComponentGroups, MaskedDiscBoundaryEnclosesTheMaskWithinHalfACell) {
  // A disc of radius 9.3 cells with a hole of 3 cells, off-centre in a 24 x 22 field.
  const int32_t w = 24, h = 22;
  ComponentPtr disc = addField(7, 5, w, h, [](int32_t, int32_t) { return 2.0; });
  disc->mask.assign(size_t(w) * h, 0);
  std::ostringstream q;
  const double cell = relief->cell;
  q.precision(17);
  q << "cell " << cell << "\n";
  for (int32_t j = 0; j < h; ++j)
    for (int32_t i = 0; i < w; ++i) {
      const double r = std::hypot(i + 0.5 - 11.2, j + 0.5 - 10.6);
      if (r <= 9.3 && r > 3) {
        disc->mask[size_t(j) * w + i] = 200;
        q << "square " << relief->ox + (disc->cellX + i) * cell << " " << relief->oy + (disc->cellY + j) * cell
          << "\n";
      }
    }
  selected = {disc->id};
  ASSERT_TRUE(componentBoundaryVectors(app));
  ASSERT_EQ(doc().objects.size(), 2u);  // the outer edge and the hole
  EXPECT_EQ(app.status.message, "Boundary: 2 vector(s)");
  for (const DocObject& o : doc().objects) {
    q << "ring";
    for (const PathVertex& v : o->path.verts) q << " " << v.p.x << " " << v.p.y;
    q << "\n";
  }
  std::map<std::string, double> a =
      testsupport::askOracle(MIRSEL_SOURCE_DIR "/tests/views/footprint_oracle.py", "compare", q.str(), "footprint");
  ASSERT_TRUE(a.count("differ.area"));
  EXPECT_EQ(a["rings.valid"], 1);
  EXPECT_GT(a["mask.area"], 100 * cell * cell);
  EXPECT_LE(a["differ.area"], 0.5 * cell * a["mask.perimeter"]);
  EXPECT_NEAR(a["rings.area"], a["mask.area"], 0.5 * cell * a["mask.perimeter"]);
}

TEST(MaskSample, InsideOutsideAndNoMask) {
  const Mask mask = {0, 1, 255, 0, 0, 7};
  struct Case {
    int32_t col, row;
    double want;
  };
  const Case cases[] = {{0, 0, 0}, {1, 0, 1}, {2, 0, 1}, {0, 1, 0}, {2, 1, 1}};
  for (const Case& c : cases) EXPECT_EQ(maskSample(c.col, c.row, mask, 3), c.want) << c.col << "," << c.row;
  EXPECT_EQ(maskSample(5, 9, Mask{}, 3), 1.0);
}

}  // namespace
}  // namespace componentgroups_test
}  // namespace mirsel
