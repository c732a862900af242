// The Drawing tab's and the Layers panel's commands: closing open vectors with the status texts
// they post, moving objects and components to a layer, applying a typed size and position, the
// Smooth Vectors form, and the selection's size in the status bar; with the undo steps each makes.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "document/textobjects.h"
#include "geometry/path.h"
#include "panels/panelsstate.h"
#include "panels/vectorclosing.h"
#include "panels_support.h"
#include "state/viewhelpers.h"

namespace mirsel {
namespace {

// Calls the panel commands directly on `app`, with no form drawn, and judges them by the status
// text, the geometry and the number of undo steps. Vectors and components have separate undo
// stacks, so tests that touch both count `docSteps` and `modelSteps` apart. Tests that loop over
// cases empty the design between them but leave the undo history, which is why they compare step
// counts with those taken just before the command. Undo and redo are checked by comparing whole
// pictures of the state.
class VectorClosingTest : public PanelCommandsTest {
 protected:
  VectorClosingTest() { setStock(60, 40, false, Resolution::low); }

  static Path openPath(std::vector<Vec2> points) { return pathFromPoints(points, false); }
  // Two vertices joined by an arc of the bulge.
  static Path arc(double x, double bulge) {
    // A segment's kind and bulge are stored at the vertex where it starts, so the arc is set on
    // vertex 0. On the last vertex they would describe the closing segment.
    Path p = openPath({{x, 0}, {x + 10, 0}});
    p.verts[0].kind = SegmentKind::arc;
    p.verts[0].bulge = bulge;
    return p;
  }
  static Path line(double x) { return openPath({{x, 0}, {x + 10, 5}}); }
  // The selection order goes together with the objects, since it would otherwise still refer to
  // removed ones. The undo stack is left as it is.
  void clearDesign() {
    app.document->objects.clear();
    app.document->selectionOrder.clear();
  }
};

TEST_F(VectorClosingTest, CloseTellsWhatItDidWordForWord) {
  struct Case {
    const char* what;
    std::vector<Path> paths;
    std::string status;
    int32_t closed;  // paths closed by the command
  };
  // The texts are tried from nothing selected, through nothing open and nothing closable, to a
  // count of closed vectors. Two vertices are enough when the segment between them is curved, but
  // a bulge of 1e-10 counts as straight. In the mixed case the two arcs close and the line is
  // counted as the 1 left over; the wording also switches between "vector" and "vectors".
  const Case cases[] = {
      {"nothing selected", {}, "Close: select the open vectors to close first", 0},
      {"closed already", {rectPath(0, 0, 5, 5)}, "Close: the selected vectors are already closed", 0},
      {"a single straight line", {line(0)},
       "Close: nothing to close (a single straight line or text cannot be closed)", 0},
      {"a straight segment of bulge below the limit", {arc(0, 1e-10)},
       "Close: nothing to close (a single straight line or text cannot be closed)", 0},
      {"two arcs and a line", {arc(0, 0.5), arc(20, -0.5), line(40)},
       "Closed 2 vectors with a straight line between the ends; 1 could not be closed", 2},
      {"one polyline", {openPath({{0, 0}, {10, 0}, {10, 10}})},
       "Closed 1 vector with a straight line between the ends", 1},
      {"a Bézier pair", {[] {
         // Control points at y = 5 lift the curve off the x axis, so a straight line back between
         // its two ends encloses an area.
         Path p = openPath({{0, 0}, {10, 0}});
         p.verts[0].kind = SegmentKind::bezier;
         p.verts[0].c1 = {3, 5};
         p.verts[0].c2 = {7, 5};
         return p;
       }()},
       "Closed 1 vector with a straight line between the ends", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    clearDesign();
    for (const Path& p : c.paths) addPath(p, "Vector");
    // Cleared after the paths are added, so that the flag checked below can only come from the
    // command. A close that changes nothing must leave it false.
    app.document->modified = false;
    const size_t steps = docSteps();
    closeCommand(app);
    EXPECT_EQ(app.status.message, c.status);
    EXPECT_EQ(docSteps(), steps + (c.closed > 0 ? 1 : 0));
    EXPECT_EQ(app.document->modified, c.closed > 0);
    if (c.closed > 0) {
      EXPECT_EQ(undoTopName(*app.document), "Close vectors");
      int32_t closedNow = 0;
      for (const DocObject& o : app.document->objects) closedNow += o->path.closed ? 1 : 0;
      EXPECT_EQ(closedNow, c.closed);
    }
  }
}

TEST_F(VectorClosingTest, ClosingAddsAStraightSegmentOnlyWhereTheEndsApart) {
  struct Case {
    const char* what;
    Path path;
    size_t vertices;  // after closing
  };
  // The last point lies about 7e-8 from the first, within the 1e-7 limit, so it is dropped and 3
  // of the 4 vertices remain. The arc on vertex 2 that led to it now leads to the first vertex.
  Path touching = openPath({{0, 0}, {10, 0}, {10, 10}, {5e-8, -5e-8}});
  touching.verts[2].kind = SegmentKind::arc;
  touching.verts[2].bulge = 0.3;
  Path apart = openPath({{0, 0}, {10, 0}, {10, 10}});
  apart.verts[2].kind = SegmentKind::arc;  // the last vertex's segment becomes the closing line
  apart.verts[2].bulge = 0.7;
  const Case cases[] = {{"ends within 1e-7 meet", touching, 3}, {"ends apart", apart, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Path p = c.path;
    closeWithLine(p);
    EXPECT_TRUE(p.closed);
    ASSERT_EQ(p.verts.size(), c.vertices);
  }
  Path t = touching;
  closeWithLine(t);
  // The arc into the dropped duplicate vertex closes the path.
  EXPECT_EQ(t.verts[2].kind, SegmentKind::arc);
  EXPECT_EQ(t.verts[2].bulge, 0.3);
  // Here the ends are apart and no vertex goes. The closing segment starts at vertex 2, so the arc
  // and the bulge of 0.7 left there must be reset, or the closing line would be curved.
  Path a = apart;
  closeWithLine(a);
  EXPECT_EQ(a.verts[2].kind, SegmentKind::line);
  EXPECT_EQ(a.verts[2].bulge, 0);
}

TEST_F(VectorClosingTest, GroupsCloseThroughTheirChildrenAndTextsNever) {
  DocObject text = newTextObject("Hi", 10, 0, 0, "", false, false, TextAlign::left);
  text->paths = {openPath({{0, 0}, {1, 0}, {1, 1}})};
  addObject(*app.document, text);
  text->selected = true;
  // The two children are added unselected and only their group is selected, so closing has to
  // reach them through the group.
  const DocObject a = addPath(openPath({{0, 0}, {5, 0}, {5, 5}}), "A", false);
  const DocObject b = addPath(line(10), "B", false);
  const DocObject group = groupObjects(*app.document, {a, b});
  group->selected = true;
  syncSelectionOrder(*app.document);
  const OpenVectorCounts counts = openVectorCounts(app);
  // The text's path, A and B are open, which makes 3. Only A can be closed: B is a single straight
  // line, and texts are left out even though this one's path has three points.
  EXPECT_EQ(counts.open, 3);
  EXPECT_EQ(counts.closable, 1);
  const Picture before = picture();
  EXPECT_EQ(closeVectors(app), 1);
  EXPECT_TRUE(group->children[0]->path.closed);
  EXPECT_FALSE(group->children[1]->path.closed);
  EXPECT_FALSE(text->paths[0].closed);
  undoCommand(app);
  expectSamePicture(picture(), before);
  // Only the text: nothing closable, no step.
  clearSelection(*app.document);
  // Found again by id, because the undo may have put another object in the place of the one `text`
  // points to.
  findObject(*app.document, text->id)->selected = true;
  syncSelectionOrder(*app.document);
  const size_t steps = docSteps();
  EXPECT_EQ(closeVectors(app), 0);
  EXPECT_EQ(docSteps(), steps);
}

TEST_F(VectorClosingTest, MoveToLayerMakesOneStepForObjectsAndOneForComponents) {
  const Layer second = addLayer(*app.document, "Second");
  const DocObject o = addPath(rectPath(0, 0, 5, 5), "Box");
  const ComponentPtr c = addBlock(*top, 10, 10, 20, 20, 1.0f, 0);
  selectComponents({c->id});
  const Picture before = picture();
  // Both counts are taken before the move, as one command is expected to add a step to each stack.
  const size_t steps = docSteps(), models = modelSteps();
  moveToLayer(app, second->id);
  EXPECT_EQ(o->layer, second->id);
  EXPECT_EQ(c->layerId, second->id);
  ASSERT_EQ(docSteps(), steps + 1);
  ASSERT_EQ(modelSteps(), models + 1);
  EXPECT_EQ(undoTopName(*app.document), "Move to layer");
  EXPECT_EQ(actionsOf(app).modelUndo.back().name, "Component layer");
  // An unpaired step is undone on its own. That is why two undos are needed below, and why the
  // object is still on the second layer after the first.
  EXPECT_FALSE(actionsOf(app).modelUndo.back().paired);
  const Picture after = picture();
  undoCommand(app);  // the components' step, the newer one
  EXPECT_NE(findComponent(*top, c->id)->layerId, second->id);
  EXPECT_EQ(findObject(*app.document, o->id)->layer, second->id);
  undoCommand(app);
  expectSamePicture(picture(), before);
  redoCommand(app);
  redoCommand(app);
  expectSamePicture(picture(), after);
  // Only components selected: only the model step.
  clearSelection(*app.document);
  const size_t steps2 = docSteps();
  moveToLayer(app, 0);
  EXPECT_EQ(docSteps(), steps2);
  EXPECT_EQ(actionsOf(app).modelUndo.back().name, "Component layer");
}

TEST_F(VectorClosingTest, ApplySizeAndPosition) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* what;
    DrawingSizeValues values;
    bool position;  // Apply position, else Apply size
    bool records;
    Bounds box;  // the selection's box afterwards
  };
  // The selection: a 50 x 50 square with its lower-left corner at (5, 5).
  const Case cases[] = {
      {"100 x 50 kept: both ways by 2", {100, 50, true, 0, 0}, false, true, {-20, -20, 80, 80}},
      {"100 x 50 free: by 2 and 1", {100, 50, false, 0, 0}, false, true, {-20, 5, 80, 55}},
      {"the size it has", {50, 50, true, 0, 0}, false, false, {5, 5, 55, 55}},
      {"a zero width", {0, 50, false, 0, 0}, false, false, {5, 5, 55, 55}},
      {"a width that is no number", {nan, 50, false, 0, 0}, false, false, {5, 5, 55, 55}},
      {"to a position", {0, 0, true, 12.25, -3.5}, true, true, {12.25, -3.5, 62.25, 46.5}},
      {"where it is", {0, 0, true, 5, 5}, true, false, {5, 5, 55, 55}},
      {"a position that is no number", {0, 0, true, nan, 5}, true, false, {5, 5, 55, 55}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    clearDesign();
    addPath(rectPath(5, 5, 50, 50), "Square");
    // Replaces all typed values at once, so nothing from the previous case carries over.
    panelsOf(app).drawingSize = c.values;
    const size_t steps = docSteps();
    if (c.position) moveSelectionTo(app);
    else scaleSelectionTo(app);
    EXPECT_EQ(docSteps(), steps + (c.records ? 1 : 0));
    if (c.records) {
      EXPECT_EQ(undoTopName(*app.document), c.position ? "Move" : "Scale");
    }
    const Bounds b = selectionBounds(*app.document);
    EXPECT_NEAR(b.minX, c.box.minX, 1e-9);
    EXPECT_NEAR(b.minY, c.box.minY, 1e-9);
    EXPECT_NEAR(b.maxX, c.box.maxX, 1e-9);
    EXPECT_NEAR(b.maxY, c.box.maxY, 1e-9);
  }
}

TEST_F(VectorClosingTest, SelectionSizeText) {
  EXPECT_EQ(selectionSizeText(app), "");
  addPath(rectPath(5, 5, 40, 12.5), "Box");
  EXPECT_EQ(selectionSizeText(app), "Selected: 40 mm x 12.5 mm");
  // A selected component joins the box and adds its height.
  const ComponentPtr c = addBlock(*top, 0, 0, 100, 50, 2.5f, 0);  // (0, 0) to (10, 5)
  selectComponents({c->id});
  // The box spans 5 to 45 and 5 to 17.5; joined with the component from (0, 0) to (10, 5) it
  // starts at 0 on both axes, hence 45 x 17.5. The third figure appears only with a component.
  EXPECT_EQ(selectionSizeText(app), "Selected: 45 mm x 17.5 mm x 2.5 mm");
  const SelectionSummary s = selectionSummary(app);
  EXPECT_TRUE(s.valid);
  EXPECT_TRUE(s.hasComponents);
  Job job = app.document->job;
  job.units = Units::inches;
  setJob(*app.document, job);
  // The geometry is not touched; only the text converts, dividing by 25.4 and rounding to two
  // decimals. 45 mm gives 1.77, 17.5 mm gives 0.69, and 2.5 mm gives 0.098, shown as 0.1 without
  // the trailing zero.
  EXPECT_EQ(selectionSizeText(app), "Selected: 1.77 in x 0.69 in x 0.1 in");
  clearSelection(*app.document);
  // Vectors and components are selected separately, so both must be cleared before the summary
  // turns invalid.
  selectComponents({});
  EXPECT_FALSE(selectionSummary(app).valid);
}

TEST_F(VectorClosingTest, SmoothVectorsFormOpens) {
  // Set to none first, so that the check passes only if the command itself opens the form.
  app.formKind = FormKind::none;
  openSmoothVectorsForm(app);
  EXPECT_EQ(app.formKind, FormKind::smoothVectors);
}

}  // namespace
}  // namespace mirsel
