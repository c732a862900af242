// The selection's handle box, dragging and nudging vectors and components, moving components by an
// offset and transforming the selected vectors.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "actions/actionhooks.h"
#include "actions/actionsstate.h"
#include "actions/lifecycle.h"
#include "actions/selectionmove.h"
#include "document/objects.h"
#include "document/undo.h"
#include "geometry/path.h"
#include "geometry/vec.h"
#include "support/actions/model_support.h"
#include "state/viewhelpers.h"

namespace mirsel {
namespace {

// A job of 60 x 40 mm whose model lattice has 0.1 mm cells (600 cells along the longer side).
class SelectionMoveTest : public ModelActionsTest {
 protected:
  // The constructor runs before every test, since the framework builds a fresh fixture each time.
  // Tests that replace the document have to call setStock again to get a job of this size back.
  SelectionMoveTest() { setStock(60, 40, false, Resolution::low); }

  // The returned handle refers to the object held by the document, so a test can change its
  // selected flag or read its path after a move without looking it up again. Objects are selected
  // unless the caller says otherwise, because most of the functions tested here act on the
  // selection.
  DocObject addPath(const Path& p, const std::string& name, bool selected = true) {
    DocObject o = addPathObject(*app.document, p, name);
    o->selected = selected;
    return o;
  }
  // A closed path whose coordinates have no short binary form, so that any rounding shows.
  static Path awkwardPath(double x, double y) {
    // Thirds, tenths and sevenths have no finite binary form, so a move there and back by adding
    // offsets would be likely to change their last bits. Vertex 2 is made an arc so that the
    // comparison also covers a nonzero bulge and a segment kind other than the rectangle's own.
    Path p = rectPath(x + 1.0 / 3, y + 0.1, 7.7, 2.0 / 7);
    p.verts[2].bulge = 0.4142135623730951;
    p.verts[2].kind = SegmentKind::arc;
    return p;
  }
  // Writes the selection straight into the actions state. The last id becomes the active
  // component, and an empty list sets the active id to 0, which stands for none.
  void select(std::vector<int32_t> ids) {
    ActionsState& a = actionsOf(app);
    a.selectedComponentIds = ids;
    a.activeComponentId = ids.empty() ? 0 : ids.back();
  }
  // Document and model keep separate undo stacks. Counting both shows which of them a move has
  // recorded on, and that a move that changes nothing records on neither.
  size_t docSteps() const { return app.document->undoStack.size(); }
  size_t modelSteps() { return actionsOf(app).modelUndo.size(); }
};

// Stricter than ==, which treats 0.0 and -0.0 as equal and a NaN as unequal to itself. Comparing
// the bytes accepts only the identical value.
bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Compares the closed flag, the vertex count and every vertex's position, bulge, both control
// points and kind. The counts are compared first, so the loop can index both paths with one
// counter.
bool sameVertexBits(const Path& a, const Path& b) {
  if (a.verts.size() != b.verts.size() || a.closed != b.closed) return false;
  for (size_t i = 0; i < a.verts.size(); ++i) {
    const PathVertex &u = a.verts[i], &v = b.verts[i];
    if (!sameBits(u.p.x, v.p.x) || !sameBits(u.p.y, v.p.y) || !sameBits(u.bulge, v.bulge) ||
        !sameBits(u.c1.x, v.c1.x) || !sameBits(u.c1.y, v.c1.y) || !sameBits(u.c2.x, v.c2.x) ||
        !sameBits(u.c2.y, v.c2.y) || u.kind != v.kind)
      return false;
  }
  return true;
}

TEST_F(SelectionMoveTest, BoxOfTheSelectedComponents) {
  Relief& model = *top;
  // Blocks are placed and sized in cells of 0.1 mm. The first one starts at cell 10, 20 and spans
  // 30 x 40 cells, so it covers 1 to 4 mm in x and 2 to 6 mm in y. Together with the second, which
  // ends at x = 11 mm, it gives the first case's rectangle.
  const ComponentPtr flatA = addBlock(model, 10, 20, 30, 40, 0.0f, 0);
  const ComponentPtr flatB = addBlock(model, 100, 50, 10, 10, 0.0f, 0);
  const ComponentPtr raised = addBlock(model, 200, 100, 20, 30, 2.0f, 0);
  // This component is part of the model but has no grid, so it has no extent that could enter a
  // box.
  const ComponentPtr empty = newComponent(model, "Empty", "shape");
  addComponent(model, empty, true);
  struct Case {
    const char* what;
    std::vector<int32_t> ids;
    bool found;
    Bounds rect;
    double height;  // zMax - zMin
  };
  // The first row has no height of its own, yet its box must still be 0.01 high. The third joins a
  // flat and a raised block: x runs from the flat one's 1 mm to the raised one's 22 mm, and the
  // height is the raised one's 2 mm.
  const Case cases[] = {
      {"flat components at one height get the thinnest box", {flatA->id, flatB->id}, true, {1.0, 2.0, 11.0, 6.0}, 0.01},
      {"a raised block is as tall as its heights", {raised->id}, true, {20.0, 10.0, 22.0, 13.0}, 2.0},
      {"the box takes in every grid", {flatA->id, raised->id}, true, {1.0, 2.0, 22.0, 13.0}, 2.0},
      {"components without a grid are not found", {empty->id}, false, {}, 0},
      {"nothing selected", {}, false, {}, 0},
      {"an id that is gone", {999}, false, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    select(c.ids);
    const ComponentSelectionBox box = selectedComponentsBounds(app);
    // An assertion that stops the test, because the bounds checked below mean nothing when found
    // is wrong.
    ASSERT_EQ(box.found, c.found);
    if (!c.found) {
      EXPECT_TRUE(isEmpty(box.bounds));
      continue;
    }
    EXPECT_NEAR(box.bounds.minX, c.rect.minX, 1e-9);
    EXPECT_NEAR(box.bounds.minY, c.rect.minY, 1e-9);
    EXPECT_NEAR(box.bounds.maxX, c.rect.maxX, 1e-9);
    EXPECT_NEAR(box.bounds.maxY, c.rect.maxY, 1e-9);
    // Only the difference is checked, since the absolute heights depend on where the job puts its
    // Z zero.
    EXPECT_NEAR(box.zMax - box.zMin, c.height, 1e-6);
  }
}

TEST_F(SelectionMoveTest, ComponentZFollowsTheJobsZZero) {
  const ComponentPtr block = addBlock(*top, 10, 10, 20, 20, 1.5f, 0);
  select({block->id});
  // Measured before the job changes, as the baseline for the shift checked below.
  const ComponentSelectionBox surface = selectedComponentsBounds(app);
  // A building component is as tall as its highest cell.
  EXPECT_NEAR(componentTopZ(app, block) - componentBottomZ(app, block), 1.5, 1e-6);
  // The job is copied, changed and handed back through setJob. The component itself is not
  // touched, so any difference in the box comes from the new Z zero alone.
  Job job = app.document->job;
  job.zZero = ZZero::machineBed;
  setJob(*app.document, job);
  const ComponentSelectionBox bed = selectedComponentsBounds(app);
  // Top and bottom must rise by the same 18, so the box changes its place but not its height.
  EXPECT_NEAR(bed.zMax, surface.zMax + 18, 1e-9);
  EXPECT_NEAR(bed.zMin, surface.zMin + 18, 1e-9);
  // Without a model there is nothing to measure.
  actionsOf(app).activeRelief = nullptr;
  EXPECT_EQ(componentTopZ(app, block), 0);
  EXPECT_FALSE(selectedComponentsBounds(app).found);
}

TEST_F(SelectionMoveTest, WhenTheHandlesBelongToTheComponents) {
  const ComponentPtr block = addBlock(*top, 10, 10, 20, 20, 1.0f, 0);
  const DocObject vector = addPath(rectPath(5, 5, 10, 10), "Square");
  struct Case {
    const char* what;
    bool vectorSelected;
    bool componentSelected;
    ToolMode toolMode;
    FormKind form;
    bool scalesToLast;
    bool vectors3D, components2D;
    bool in3D;
    bool expected;
  };
  // Each refusing row changes one condition of the first, accepting row, apart from the view and
  // the form's scaling flag where these are needed. The handles need both kinds selected, the
  // select tool, both kinds visible in the current view and no form that is picking objects.
  // Visibility is judged per view: showComponents2D does not count in 3D, and showVectors3D is
  // what hides the vectors there.
  const Case cases[] = {
      {"vectors and components selected", true, true, ToolMode::select, FormKind::none, false, true, true, false, true},
      {"the same in the 3D view", true, true, ToolMode::select, FormKind::none, false, true, true, true, true},
      {"only components selected", false, true, ToolMode::select, FormKind::none, false, true, true, false, false},
      {"no component selected", true, false, ToolMode::select, FormKind::none, false, true, true, false, false},
      {"another drawing tool", true, true, ToolMode::rectangle, FormKind::none, false, true, true, false, false},
      {"components hidden in the 2D view", true, true, ToolMode::select, FormKind::none, false, true, false, false, false},
      {"vectors hidden in the 3D view", true, true, ToolMode::select, FormKind::none, false, false, true, true, false},
      {"the 3D view ignores the 2D option", true, true, ToolMode::select, FormKind::none, false, true, false, true, true},
      {"the Align form picks", true, true, ToolMode::select, FormKind::align, false, true, true, false, false},
      {"the component Align form picks", true, true, ToolMode::select, FormKind::compAlign, false, true, true, false, false},
      {"Cut by Vectors picks", true, true, ToolMode::select, FormKind::compCut, false, true, true, false, false},
      {"Scale to the last selected object", true, true, ToolMode::select, FormKind::scale, true, true, true, false, false},
      {"Scale to a size", true, true, ToolMode::select, FormKind::scale, false, true, true, false, true},
      {"component Size to the last selected", true, true, ToolMode::select, FormKind::compSize, true, true, true, false, false},
      {"another form", true, true, ToolMode::select, FormKind::rotate, true, true, true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Every input is set again for each row, so no row inherits a state from the one before.
    vector->selected = c.vectorSelected;
    select(c.componentSelected ? std::vector<int32_t>{block->id} : std::vector<int32_t>{});
    app.edit.toolMode = c.toolMode;
    // The hook gives the same answer for every form. That is what makes the last row telling: with
    // Rotate open the hook says true and the handles still show, so its answer may count only for
    // the forms that scale.
    actionHooks(app).scalesToLastSelected = [on = c.scalesToLast](AppContext&, FormKind) { return on; };
    app.formKind = c.form;
    app.settings.showVectors3D = c.vectors3D;
    app.settings.showComponents2D = c.components2D;
    EXPECT_EQ(showComponentHandles(app, c.in3D), c.expected);
  }
}

TEST_F(SelectionMoveTest, AFormPicksObjects) {
  struct Case {
    FormKind form;
    bool scalesToLast;
    bool reference, objects;
  };
  // A form that picks a reference also picks objects, but not the other way round: compCut picks
  // objects without a reference. The two scaling forms follow the hook, while compMove ignores it
  // even when it says true.
  const Case cases[] = {
      {FormKind::none, false, false, false},   {FormKind::align, false, true, true},     {FormKind::compAlign, false, true, true},
      {FormKind::scale, true, true, true},     {FormKind::scale, false, false, false},   {FormKind::compSize, true, true, true},
      {FormKind::compSize, false, false, false}, {FormKind::compCut, false, false, true}, {FormKind::compMove, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(formKindName(c.form));
    app.formKind = c.form;
    actionHooks(app).scalesToLastSelected = [on = c.scalesToLast](AppContext&, FormKind) { return on; };
    EXPECT_EQ(formPicksReference(app), c.reference);
    EXPECT_EQ(formPicksObjects(app), c.objects);
  }
}

TEST_F(SelectionMoveTest, TheUndoStepsOfADrag) {
  struct Case {
    const char* what;
    bool vectors;
    bool tabs;
    const char* name;
    bool docStep;
  };
  // The document gets a step when vectors move or when a moved component has tabs, because the
  // tabs are stored in the document. Selected vectors also decide the name: "Move" with them,
  // "Move component" without.
  const Case cases[] = {
      {"vectors and components", true, false, "Move", true},
      {"vectors and components with tabs", true, true, "Move", true},
      {"components alone", false, false, "Move component", false},
      {"components alone with model tabs", false, true, "Move component", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    app.document = makeDocument();
    setStock(60, 40, false, Resolution::low);
    // The model's undo steps live in the actions state and not in the document, so a new document
    // does not empty them.
    actionsOf(app).modelUndo.clear();
    // The last argument is the part number. It matches the 7 given to the tab below, which makes
    // the tab belong to this block.
    const ComponentPtr block = addBlock(*top, 10, 10, 20, 20, 1.0f, 7);
    if (c.vectors) addPath(rectPath(5, 5, 10, 10), "Square");
    if (c.tabs) app.document->modelTabs.items.push_back(tab(7, 3, 3));
    select({block->id});
    // Both snapshots are taken before the undo step is pushed, in the order of a real drag. No
    // move follows, as the steps must exist as soon as the drag has begun.
    beginMoveVectors(app);
    beginMoveComponents(app);
    ASSERT_EQ(actionsOf(app).dragStartCells.size(), 1u);
    EXPECT_EQ(actionsOf(app).dragStartCells[0].cellX, 10);
    pushMoveUndo(app);
    ASSERT_EQ(modelSteps(), 1u);
    EXPECT_EQ(actionsOf(app).modelUndo.back().name, c.name);
    // A model step is marked as paired exactly when a document step was pushed with it. An
    // unpaired mark beside a document step would leave the two stacks out of line.
    EXPECT_EQ(actionsOf(app).modelUndo.back().paired, c.docStep);
    ASSERT_EQ(docSteps(), c.docStep ? 1u : 0u);
    if (c.docStep) {
      EXPECT_EQ(app.document->undoStack.back().name, c.name);
    }
  }
}

TEST_F(SelectionMoveTest, ADragStartsEveryFrameFromItsSnapshot) {
  const std::vector<Path> originals = {awkwardPath(3, 4), awkwardPath(-2.7, 11.3), rectPath(0.1, 0.2, 0.3, 0.7)};
  std::vector<DocObject> objects;
  for (size_t i = 0; i < originals.size(); ++i) objects.push_back(addPath(originals[i], "P" + std::to_string(i)));
  addPath(rectPath(40, 30, 5, 5), "Not selected", false);
  beginMoveVectors(app);
  // The frames are chosen to do damage if each one built on the last. A rotation rounds every
  // coordinate, and a shift of 1e6 costs small coordinates their lowest bits, which the shift back
  // cannot restore.
  const Affine2 frames[] = {translation(0.1, 0.1),         translation(1.0 / 3, -7.77),
                            rotation(0.3),                  translation(1e6, -1e6),
                            translation(-0.1, 0.2),         translation(0.1 + 0.2, 0.3)};
  // The transform is measured from the start of the drag and not from the previous frame, so the
  // frames replace one another instead of adding up.
  for (const Affine2& m : frames) moveVectorsTo(app, m);
  // One frame at a transform puts the objects where a single move there would.
  moveVectorsTo(app, translation(2.5, -1.25));
  for (size_t i = 0; i < objects.size(); ++i)
    EXPECT_TRUE(sameVertexBits(objects[i]->path, transformPath(originals[i], translation(2.5, -1.25)))) << i;
  // Back at the start point every vertex is what it was, bit for bit.
  moveVectorsTo(app, translation(0, 0));
  for (size_t i = 0; i < objects.size(); ++i) EXPECT_TRUE(sameVertexBits(objects[i]->path, originals[i])) << i;
  EXPECT_TRUE(actionsOf(app).vectorsChanged2D);
  // The live objects keep who they are.
  const std::vector<DocObject> live = selectedObjects(*app.document);
  for (size_t i = 0; i < objects.size(); ++i) EXPECT_EQ(live[i], objects[i]);
}

TEST_F(SelectionMoveTest, VectorsMovingWithComponentsMoveByWholeCells) {
  const Path square = rectPath(5, 5, 10, 10);
  const DocObject o = addPath(square, "Square");
  beginMoveVectors(app);
  moveVectorsByCells(app, 3, -2);
  // Three cells right and two down are 0.3 and -0.2 mm. The expected offset is the same product of
  // cell count and cell size, taken once, so the result can be compared bit for bit.
  EXPECT_TRUE(sameVertexBits(o->path, transformPath(square, translation(3 * top->cell, -2 * top->cell))));
  // Without a snapshot nothing moves.
  actionsOf(app).dragSnapshot.clear();
  moveVectorsByCells(app, 50, 50);
  EXPECT_TRUE(sameVertexBits(o->path, transformPath(square, translation(3 * top->cell, -2 * top->cell))));
}

TEST_F(SelectionMoveTest, NudgingMovesByWholeCellsOrNotAtAll) {
  struct Case {
    double dx, dy;
    int32_t cellsX, cellsY;
  };
  // Offsets are rounded to the nearest cell, with halves going away from zero: 0.05 mm is half a
  // cell and moves one, -0.05 moves one back, and 0.25 mm is 2.5 cells and moves three. At 0.04 mm
  // nothing moves.
  const Case cases[] = {
      {0.04, 0, 0, 0},  {0.04, -0.04, 0, 0}, {0.06, 0, 1, 0},    {0, 0.06, 0, 1},  {-0.06, 0.06, -1, 1},
      {0.05, 0, 1, 0},  {-0.05, 0, -1, 0},   {0.25, -0.25, 3, -3}, {1.0, 0, 10, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.dx) + ", " + std::to_string(c.dy));
    app.document = makeDocument();
    setStock(60, 40, false, Resolution::low);
    actionsOf(app).modelUndo.clear();
    const ComponentPtr block = addBlock(*top, 10, 10, 20, 20, 1.0f, 0);
    const Path square = rectPath(5, 5, 10, 10);
    const DocObject o = addPath(square, "Square");
    select({block->id});
    // Cleared after the setup, so that the flag read below can only come from the nudge.
    app.document->modified = false;
    nudgeSelection(app, c.dx, c.dy);
    EXPECT_EQ(block->cellX, 10 + c.cellsX);
    EXPECT_EQ(block->cellY, 10 + c.cellsY);
    const bool moved = c.cellsX != 0 || c.cellsY != 0;
    // The vectors move by the rounded cells and not by the distance asked for, which keeps them in
    // step with the components. A nudge of 0.06 mm moves both by 0.1 mm. When the cells round to
    // zero, the path must stay bit for bit as it was.
    EXPECT_TRUE(sameVertexBits(o->path, moved ? transformPath(square, translation(c.cellsX * 0.1, c.cellsY * 0.1))
                                               : square));
    EXPECT_EQ(docSteps(), moved ? 1u : 0u);
    EXPECT_EQ(modelSteps(), moved ? 1u : 0u);
    EXPECT_EQ(app.document->modified, moved);
    // A nudge leaves no drag data behind, whether or not it moved anything. A leftover snapshot
    // would give a later moveVectorsByCells an old start to work from.
    EXPECT_TRUE(actionsOf(app).dragSnapshot.empty());
    EXPECT_TRUE(actionsOf(app).dragStartCells.empty());
  }
}

TEST_F(SelectionMoveTest, AComponentInsideASelectedGroupMovesOnlyWithTheGroup) {
  const ComponentPtr a = addBlock(*top, 10, 10, 5, 5, 1.0f, 0);
  const ComponentPtr b = addBlock(*top, 30, 10, 5, 5, 1.0f, 0);
  const ComponentPtr group = groupOf(*top, a, b);
  // Read after grouping, so that the checks measure only what the moves add.
  const int32_t groupX = group->cellX, aX = a->cellX, bX = b->cellX;
  // The child is selected along with its group. Moving each selected id in turn would shift it
  // twice, to aX + 2, while its sibling went one cell.
  select({group->id, a->id});
  nudgeSelection(app, 0.1, 0);
  EXPECT_EQ(group->cellX, groupX + 1);
  EXPECT_EQ(a->cellX, aX + 1);
  EXPECT_EQ(b->cellX, bX + 1);
  // Here the child is listed before its group, so the result cannot depend on the order of the
  // ids. The 0.2 mm are two more cells, three in all with the nudge.
  moveComponents(app, {a->id, group->id}, 0.2, 0, "Move components");
  EXPECT_EQ(a->cellX, aX + 3);
  EXPECT_EQ(b->cellX, bX + 3);
}

TEST_F(SelectionMoveTest, MovingComponentsByAnOffset) {
  struct Case {
    const char* what;
    double dx, dy;
    bool tabs;
    int32_t cellsX, cellsY;
    size_t docSteps, modelSteps;
  };
  // In the last row 0.3 mm are three cells and 0.06 mm round up to one. The first row has a tab
  // and still records nothing, since a move of no cells must not leave an empty undo step. Without
  // tabs only the model gets a step.
  const Case cases[] = {
      {"less than half a cell", 0.04, -0.04, true, 0, 0, 0, 0},
      {"whole cells without tabs", 1.0, -0.5, false, 10, -5, 0, 1},
      {"the tabs come along", 0.3, 0.06, true, 3, 1, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    app.document = makeDocument();
    setStock(60, 40, false, Resolution::low);
    actionsOf(app).modelUndo.clear();
    const ComponentPtr block = addBlock(*top, 10, 10, 20, 20, 1.0f, 4);
    // A tab out of the part's reach, so that it follows the offset without snapping to the outline.
    if (c.tabs) app.document->modelTabs.items.push_back(tab(4, 25.5, 30.5));
    moveComponents(app, {block->id}, c.dx, c.dy, "Nudge component");
    EXPECT_EQ(block->cellX, 10 + c.cellsX);
    EXPECT_EQ(block->cellY, 10 + c.cellsY);
    EXPECT_EQ(docSteps(), c.docSteps);
    ASSERT_EQ(modelSteps(), c.modelSteps);
    if (c.modelSteps) {
      EXPECT_EQ(actionsOf(app).modelUndo.back().name, "Nudge component");
    }
    if (c.tabs) {
      // The tab follows the rounded offset too: y goes from 30.5 to 30.6 although only 0.06 mm
      // were asked for. Otherwise it would drift against its part.
      EXPECT_NEAR(app.document->modelTabs.items[0].x, 25.5 + c.cellsX * 0.1, 1e-9);
      EXPECT_NEAR(app.document->modelTabs.items[0].y, 30.5 + c.cellsY * 0.1, 1e-9);
    }
  }
  // Nothing to move.
  const size_t before = modelSteps();
  // The offset is far more than a cell, so it is the empty list alone that keeps a step from being
  // recorded.
  moveComponents(app, {}, 5, 5, "Nudge component");
  EXPECT_EQ(modelSteps(), before);
}

TEST_F(SelectionMoveTest, TransformingTheSelectedVectors) {
  struct Case {
    const char* what;
    bool selected;
    bool recordUndo;
    size_t steps;
    bool modified;
  };
  // Recording undo and marking the document as modified are independent: a caller that turns undo
  // off still leaves a changed document. With nothing selected neither happens, even though undo
  // was asked for.
  const Case cases[] = {
      {"with an undo step", true, true, 1, true},
      {"without undo still modifies", true, false, 0, true},
      {"nothing selected", false, true, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    app.document = makeDocument();
    const Path square = rectPath(5, 5, 10, 10);
    const DocObject o = addPath(square, "Square", c.selected);
    // Reset after the object is added, so that only the transform can set it again.
    app.document->modified = false;
    transformSelection(app, translation(2, 3), "Nudge", c.recordUndo);
    EXPECT_EQ(docSteps(), c.steps);
    if (c.steps) {
      EXPECT_EQ(app.document->undoStack.back().name, "Nudge");
    }
    EXPECT_EQ(app.document->modified, c.modified);
    EXPECT_TRUE(sameVertexBits(o->path, c.selected ? transformPath(square, translation(2, 3)) : square));
  }
}

}  // namespace
}  // namespace mirsel
