// Cut Component by Vectors on a real model: which cells go, against shapely, on a letter with a hole,
// overlapping objects and a group of rectangles; the three modes; a group baked first; the refusal
// texts; and Undo.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "actions/modelundo.h"
#include "base/floattext.h"
#include "document/objects.h"
#include "geometry/path.h"
#include "panels/cutbyvectors.h"
#include "panels_support.h"
#include "support/testsupport.h"

namespace mirsel {
namespace {

// Cuts a masked slab with closed vectors and compares the cells that go with an independent answer
// from shapely. The fixture builds the slab and selects it, a test adds and selects vectors, and
// the cut command then works on whatever is selected. Cells are compared by their place on the
// model's lattice, so components with different grids can be set against each other. The tests
// also follow the status text, the selection and the undo steps, and after an undo they fetch the
// slab again by its id before using it further.
class CutByVectorsTest : public PanelCommandsTest {
 protected:
  CutByVectorsTest() {
    setStock(60, 40, false, Resolution::low);
    slab = addBlock(*top, 50, 40, 120, 100, 1.5f, 0);  // x 5..17, y 4..14 mm
    slab->name = "Slab";
    slab->mask.assign(size_t(120) * 100, 1);
    // Every 13th cell is left uncovered, 924 of the 12000, so a cut that ignored the existing mask
    // would show up as extra cells.
    for (size_t k = 0; k < slab->mask.size(); k += 13) slab->mask[k] = 0;
    // Heights run from 1 to 1.8 in a cycle of 17. The rows are 120 cells wide, which is no
    // multiple of 17, so neighbouring cells differ across and down, and a copy shifted by one cell
    // would not match.
    for (size_t k = 0; k < slab->field->data.size(); ++k) slab->field->data[k] = float(1 + (k % 17) * 0.05);
    top->dirty = true;
    updateRelief(*top);
    selectComponents({slab->id});
  }

  // An "O": an outer ring and a hole, one object.
  DocObject letterO() {
    auto o = std::make_shared<DocObjectData>();
    o->kind = ObjKind::text;
    o->name = "O";
    // Cells are 0.1 mm wide with centres at 0.05, 0.15 and so on, so edges ending in .03 or .01
    // pass between centres and no cell of a rectangle hangs on a tie. The hole runs against the
    // outer ring.
    o->paths = {rectPath(6.03, 5.03, 8, 7), reversePath(rectPath(8.53, 7.03, 3, 3))};
    addObject(*app.document, o);
    return o;
  }
  // The letter, a disc over its hole, a group of two overlapping rectangles, and an open line.
  void drawCutters() {
    letterO()->selected = true;
    addPath(circlePath(10.02, 8.51, 1.2), "Disc");
    // The two rectangles are added unselected and the group is selected in their place, so the cut
    // has to find its regions through the group.
    const DocObject r1 = addPath(rectPath(12.51, 9.01, 4, 3), "A", false);
    const DocObject r2 = addPath(rectPath(14.01, 10.51, 4, 5), "B", false);
    const DocObject pair = groupObjects(*app.document, {r1, r2});
    pair->selected = true;
    addPath(pathFromPoints({{0, 0}, {30, 30}}, false), "Line");
    // Some selected flags were set directly on the objects, so the selection order has to be
    // brought into line with them.
    syncSelectionOrder(*app.document);
  }
  // The lattice cells of a component's field that its mask covers.
  static std::map<std::pair<int32_t, int32_t>, bool> coveredCells(const Component& c) {
    std::map<std::pair<int32_t, int32_t>, bool> out;
    for (int32_t y = 0; y < c.field->h; ++y)
      for (int32_t x = 0; x < c.field->w; ++x) {
        const size_t k = size_t(y) * size_t(c.field->w) + size_t(x);
        // An empty mask means that the whole field is covered. Uncovered cells get no entry at
        // all, so comparing two maps compares two sets of cells.
        if (c.mask.empty() || c.mask[k] != 0) out[{c.cellX + x, c.cellY + y}] = true;
      }
    return out;
  }
  // The slab's covered cells whose centres shapely puts inside the selected objects' regions.
  std::map<std::pair<int32_t, int32_t>, bool> shapelyInside() {
    std::vector<Polygons> regions;
    for (const DocObject& o : selectedObjects(*app.document)) objectRegions(*o, regions);
    std::string q;
    // Each object's regions go in as an entry of their own, which keeps the letter's hole apart
    // from the disc that lies over it.
    for (const Polygons& entry : regions) {
      q += "entry\n";
      for (const Polyline& ring : entry) {
        q += "ring";
        for (const Vec2& p : ring) q += " " + formatFloat(p.x) + " " + formatFloat(p.y);
        q += "\n";
      }
    }
    std::vector<std::pair<int32_t, int32_t>> cells;
    for (const auto& [cell, covered] : coveredCells(*slab)) {
      // The question is asked for the cell's centre, in millimetres: lattice column 100 becomes
      // 10.05. The running number names the cell in the answer, and the cells list leads from it
      // back to the lattice place.
      q += "cell " + std::to_string(cells.size()) + " " + formatFloat((cell.first + 0.5) * top->cell + top->ox) + " " +
           formatFloat((cell.second + 0.5) * top->cell + top->oy) + "\n";
      cells.push_back(cell);
    }
    const auto answers = testsupport::askOracle(testsupport::dataPath("cut_cells.py"), "inside", q, "cut_cells");
    std::map<std::pair<int32_t, int32_t>, bool> out;
    for (size_t i = 0; i < cells.size(); ++i)
      if (answers.at("cell" + std::to_string(i)) == 1) out[cells[i]] = true;
    return out;
  }
  ComponentPtr named(const std::string& name) {
    for (const ComponentPtr& c : allComponents(*top))
      if (c->name == name) return c;
    // Null when no component has the name, which the tests also use to show that one is gone.
    return nullptr;
  }

  ComponentPtr slab;
};

TEST_F(CutByVectorsTest, TheCellsThatGoAreThoseShapelyPutsInside) {
  drawCutters();
  // Worked out once, while the vectors are selected and the slab is whole. The three modes share
  // it, since each one is undone before the next.
  const auto inside = shapelyInside();
  // Guards against agreement on nothing, for example when no region reached the oracle.
  ASSERT_GT(inside.size(), 500u);
  const auto all = coveredCells(*slab);
  std::map<std::pair<int32_t, int32_t>, bool> rest;
  for (const auto& [cell, covered] : all)
    if (!inside.count(cell)) rest[cell] = true;
  // The disc's cells over the hole go too; the hole's other cells stay.
  EXPECT_TRUE(inside.count({100, 85}));   // (10.05, 8.55): in the disc, in the hole
  // This cell is covered by the slab's mask, so its absence comes from the hole and not from the
  // pattern of uncovered cells.
  EXPECT_FALSE(inside.count({90, 75}));   // (9.05, 7.55): in the hole, outside the disc
  EXPECT_TRUE(inside.count({150, 110}));  // (15.05, 11.05): where A and B overlap
  struct Case {
    int32_t mode;
    const char* newName;
    bool originalKeepsInside;
  };
  const Case cases[] = {{cvCopyToNew, "Slab (copy)", true}, {cvMoveToNew, "Slab (cut)", false}, {cvDelete, "", false}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.mode);
    const Picture was = picture();
    const size_t steps = modelSteps();
    cutComponentByVectors(app, k.mode);
    EXPECT_EQ(modelSteps(), steps + 1);
    EXPECT_EQ(actionsOf(app).modelUndo.back().name, "Cut component");
    EXPECT_TRUE(app.document->modified);
    // Only the copy leaves the original whole; moving and deleting both leave it the cells outside
    // the vectors.
    EXPECT_EQ(coveredCells(*slab), k.originalKeepsInside ? all : rest);
    if (k.mode == cvDelete) {
      EXPECT_EQ(app.status.message, "Cut Slab: removed the part inside the vectors");
      EXPECT_EQ(top->components.size(), 1u);
      EXPECT_EQ(actionsOf(app).activeComponentId, slab->id);
    } else {
      const ComponentPtr made = named(k.newName);
      ASSERT_TRUE(made);
      EXPECT_EQ(app.status.message, std::string("Cut Slab: new component ") + k.newName);
      EXPECT_EQ(coveredCells(*made), inside);
      EXPECT_EQ(top->components[1], made);  // right after the original
      EXPECT_EQ(actionsOf(app).activeComponentId, made->id);
      EXPECT_EQ(selectedComponents(app), std::vector<int32_t>{made->id});
      // Heights are carried over cell for cell, never resampled.
      EXPECT_GE(made->cellX, 50);
      for (int32_t y = 0; y < made->field->h; ++y)
        for (int32_t x = 0; x < made->field->w; ++x) {
          // Turns a cell of the new grid into an index of the slab's 120 wide grid, whose corner
          // is at lattice cell (50, 40). Cell (100, 85) is column 50 of row 45, index 5450, with
          // height 1 + 10 * 0.05 = 1.5.
          const size_t from = size_t(made->cellY + y - 40) * 120 + size_t(made->cellX + x - 50);
          // The heights are compared with the slab stored in the undo step, which is the state
          // before the cut.
          ASSERT_EQ(made->field->data[size_t(y) * size_t(made->field->w) + size_t(x)],
                    actionsOf(app).modelUndo.back().components[0]->field->data[from]);
        }
    }
    undoCommand(app);
    slab = findComponent(*top, slab->id);
    expectSamePicture(picture(), was);
    // The cut has made the new component the selected one, and the next mode needs the slab again.
    selectComponents({slab->id});
  }
}

TEST_F(CutByVectorsTest, WholeComponentInsideAndTheRefusals) {
  const std::string model = picture().top;
  struct Refusal {
    std::function<void()> setUp;
    std::string text;
  };
  // The setups add up: the open line is still selected when the far rectangle joins it, and only
  // the last entry takes the component away. The far rectangle starts at x 40, well past the
  // slab's end at 17.
  const Refusal refusals[] = {
      {[] {}, "Cut by Vectors: select the closed vectors to cut Slab with as well"},
      {[&] { addPath(pathFromPoints({{0, 0}, {30, 30}}, false), "Line"); },
       "Cut by Vectors: the selected vectors are open; it cuts with closed vectors only"},
      {[&] { addPath(rectPath(40, 30, 5, 5), "Far"); }, "Cut by Vectors: nothing of Slab lies inside the selected vectors"},
      {[&] { selectComponents({}); }, "Cut by Vectors: select the component to cut"},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.text);
    r.setUp();
    cutComponentByVectors(app, cvMoveToNew);
    EXPECT_EQ(app.status.message, r.text);
    EXPECT_EQ(modelSteps(), 0u);
    EXPECT_EQ(picture().top, model);
  }
  // A rectangle over all of it.
  clearSelection(*app.document);
  addPath(rectPath(1, 1, 30, 30), "All");
  selectComponents({slab->id});
  cutComponentByVectors(app, cvMoveToNew);
  EXPECT_EQ(app.status.message, "Cut Slab: new component Slab (cut)");
  // Moving everything leaves the slab's object with no covered cell. A mask that had become empty
  // would count as full cover here, so the cells have to be cleared one by one.
  EXPECT_TRUE(coveredCells(*slab).empty());
  EXPECT_EQ(coveredCells(*named("Slab (cut)")).size(), coveredCells(*actionsOf(app).modelUndo.back().components[0]).size());
  undoCommand(app);
  slab = findComponent(*top, slab->id);
  selectComponents({slab->id});
  cutComponentByVectors(app, cvDelete);
  EXPECT_EQ(app.status.message, "Cut Slab: the whole component lay inside the vectors and was removed");
  // Deleting everything takes the component itself out of the model, and with it the selection and
  // the active id.
  EXPECT_TRUE(top->components.empty());
  EXPECT_TRUE(selectedComponents(app).empty());
  EXPECT_EQ(actionsOf(app).activeComponentId, 0);
}

TEST_F(CutByVectorsTest, AGroupIsBakedFirstAsAStepOfItsOwn) {
  const ComponentPtr other = addBlock(*top, 200, 40, 60, 60, 2.0f, 0);
  const ComponentPtr group = groupOf(*top, slab, other);
  group->name = "Pair";
  refreshGroups(*top);
  updateRelief(*top);
  selectComponents({group->id});
  // Lies wholly over the slab, so the other member of the group is touched only by the baking.
  addPath(rectPath(6.01, 5.01, 3, 3), "Corner");
  const Picture grouped = picture();
  cutComponentByVectors(app, cvCopyToNew);
  ASSERT_EQ(modelSteps(), 2u);
  // Step 0 is the baking and step 1 the cut. Both carry the same name, so two undos are needed to
  // get the group back.
  EXPECT_EQ(actionsOf(app).modelUndo[0].name, "Cut component");
  EXPECT_EQ(actionsOf(app).modelUndo[1].name, "Cut component");
  const ComponentPtr baked = named("Pair");
  ASSERT_TRUE(baked);
  EXPECT_EQ(baked->kind, "baked");
  EXPECT_TRUE(named("Pair (copy)"));
  EXPECT_EQ(app.status.message, "Cut Pair: new component Pair (copy)");
  // The first undo takes back only the cut: the copy is gone, but Pair is still one baked
  // component and the model differs from the grouped one.
  const Picture bakedOnly = [&] {
    undoCommand(app);
    return picture();
  }();
  EXPECT_FALSE(named("Pair (copy)"));
  EXPECT_EQ(named("Pair")->kind, "baked");
  EXPECT_NE(bakedOnly.top, grouped.top);
  undoCommand(app);
  expectSamePicture(picture(), grouped);
}

}  // namespace
}  // namespace mirsel
