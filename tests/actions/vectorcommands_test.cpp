// The Edit and Vectors menus' commands: Undo and Redo texts across the design's and the model's
// histories, the selection commands, copying to the other side, joining open vectors, Weld,
// Intersect and Subtract checked against python3-shapely, text to vectors, and first-use values.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "actions/modelundo.h"
#include "actions/vectorcommands.h"
#include "base/floattext.h"
#include "document/undo.h"
#include "geometry/path.h"
#include "geometry/polyline.h"
#include "support/actions/model_support.h"
#include "state/viewhelpers.h"

namespace mirsel {
namespace {

// Runs the menu commands on a small document and checks the objects, the selection, the undo step
// and the status text they leave. Most tests build objects, select them in a given order and call
// one command; the order counts, since Intersect and Subtract pick their base from it. Weld,
// Intersect and Subtract results are also written out as JSON and measured against shapely in a
// single call at the end. Where a command has nothing to work on, the tests expect no undo step.
// The stock starts single-sided, and the copy test makes it double-sided itself.
class VectorCommands : public ModelActionsTest {
 protected:
  VectorCommands() { setStock(300, 200, false); }
  DocumentData& doc() { return *app.document; }
  // Selects the objects in this order (and nothing else).
  void selectInOrder(const std::vector<DocObject>& objs) {
    // The flags and the order list are separate state, so both are emptied and then filled
    // together.
    clearSelection(doc());
    doc().selectionOrder.clear();
    for (const DocObject& o : objs) {
      o->selected = true;
      doc().selectionOrder.push_back(o->id);
    }
  }
  std::vector<DocObject> selected() { return selectedInOrder(doc()); }
};

TEST_F(VectorCommands, UndoAndRedoNameTheNewerStepOfEitherHistory) {
  EXPECT_EQ(undoLabel(app), "");
  EXPECT_FALSE(canUndoAny(app));
  EXPECT_EQ(redoLabel(app), "");
  EXPECT_FALSE(canRedoAny(app));
  struct Step {
    bool model;
    const char* name;
  };
  // Recorded in this order; the ids come from one counter.
  const std::vector<Step> steps = {{false, "Move"}, {true, "Create shape"}, {false, "Weld"}, {true, "Bake components"}};
  for (const Step& s : steps) {
    if (s.model)
      pushUndo(app, s.name, false, false, false);
    else
      pushDocUndo(doc(), s.name);
    // The step just recorded is the newest in either history, so its name has to show at once.
    EXPECT_EQ(undoLabel(app), s.name);
    EXPECT_TRUE(canUndoAny(app));
  }
  // Undoing walks back through both histories newest first; Redo names the step it would take.
  const std::vector<std::string> undoOrder = {"Bake components", "Weld", "Create shape", "Move"};
  for (size_t i = 0; i < undoOrder.size(); ++i) {
    SCOPED_TRACE(undoOrder[i]);
    EXPECT_EQ(undoLabel(app), undoOrder[i]);
    undoCommand(app);
    EXPECT_EQ(redoLabel(app), undoOrder[i]);
    EXPECT_TRUE(canRedoAny(app));
  }
  EXPECT_EQ(undoLabel(app), "");
  EXPECT_FALSE(canUndoAny(app));
  redoCommand(app);
  EXPECT_EQ(undoLabel(app), "Move");
  // Redo crosses from the design's history to the model's here, following the order in which the
  // steps were first made.
  EXPECT_EQ(redoLabel(app), "Create shape");
  redoCommand(app);
  EXPECT_EQ(redoLabel(app), "Weld");
  // A new step makes the undone ones stale: nothing left to redo.
  pushDocUndo(doc(), "Join vectors");
  // Weld was still waiting in the design's history and Bake components in the model's. One new
  // design step has to silence both, or Redo would offer a model step older than the newest
  // change.
  EXPECT_EQ(redoLabel(app), "");
  EXPECT_FALSE(canRedoAny(app));
}

TEST_F(VectorCommands, DeselectAndAddToSelection) {
  struct Case {
    FormKind form;
    bool componentsStay;
  };
  // The open form decides: with compCut open the component selection and the active component
  // survive, with the other two they are cleared. Vectors are deselected in all three.
  for (const Case& tc : {Case{FormKind::none, false}, Case{FormKind::compCut, true}, Case{FormKind::tiltFade, false}}) {
    SCOPED_TRACE(formKindName(tc.form));
    // Filled again on each pass, because the pass before may have cleared it.
    addPathObject(doc(), rectPath(0, 0, 5, 5), "R")->selected = true;
    actionsOf(app).selectedComponentIds = {4, 9};
    actionsOf(app).activeComponentId = 9;
    app.formKind = tc.form;
    deselectAll(app);
    EXPECT_FALSE(anySelected(doc()));
    EXPECT_EQ(actionsOf(app).selectedComponentIds.size(), tc.componentsStay ? 2u : 0u);
    EXPECT_EQ(actionsOf(app).activeComponentId, tc.componentsStay ? 9 : 0);
  }
  toggleAddToSelection(app);
  EXPECT_TRUE(app.addToSelection);
  EXPECT_EQ(app.status.message,
            "Add to selection on: tap or click vectors and components to add them, or to take them out again");
  toggleAddToSelection(app);
  EXPECT_FALSE(app.addToSelection);
  EXPECT_EQ(app.status.message, "Add to selection off");
}

TEST_F(VectorCommands, CopySelectionToOtherSide) {
  const DocObject a = addPathObject(doc(), rectPath(10, 10, 20, 10), "A");
  const DocObject b = addPathObject(doc(), circlePath(80, 40, 5), "B");
  selectInOrder({a, b});
  // A single-sided job has no other side, so the command returns 0 and records no step.
  EXPECT_EQ(copySelectionToOtherSide(app), 0);  // single-sided
  EXPECT_FALSE(canUndo(doc()));
  struct Case {
    int32_t side;
    const char* status;
  };
  // The status names the side copied to, the opposite of the active one.
  for (const Case& tc : {Case{0, "Copied 2 vectors to the bottom side (mirrored)"},
                         Case{1, "Copied 2 vectors to the top side (mirrored)"}}) {
    setStock(300, 200, true);
    doc().activeSide = tc.side;
    const size_t before = doc().objects.size();
    // A and B are still selected from the start and the first pass's copies are not, so the second
    // pass copies 2 again and not 4.
    EXPECT_EQ(copySelectionToOtherSide(app), 2);
    EXPECT_EQ(doc().objects.size(), before + 2);
    EXPECT_EQ(undoTopName(doc()), "Copy to other side");
    EXPECT_EQ(app.status.message, tc.status);
    for (size_t i = before; i < doc().objects.size(); ++i) EXPECT_FALSE(doc().objects[i]->selected);
  }
  clearSelection(doc());
  EXPECT_EQ(copySelectionToOtherSide(app), 0);
}

TEST_F(VectorCommands, JoinOpenVectors) {
  struct Case {
    const char* name;
    double gap;
    size_t paths;
  };
  // The two gaps lie on either side of the 0.05 tolerance passed to the command below.
  const std::vector<Case> table = {{"ends 0.04 mm apart", 0.04, 1}, {"ends 0.06 mm apart", 0.06, 2}};
  for (const Case& tc : table) {
    SCOPED_TRACE(tc.name);
    doc().objects.clear();
    clearUndo(doc());
    const DocObject a = addPathObject(doc(), pathFromPoints({{0, 0}, {10, 0}}, false), "A");
    // The gap runs along x only, so the distance between the two ends is the gap itself.
    const DocObject b = addPathObject(doc(), pathFromPoints({{10 + tc.gap, 0}, {20, 5}}, false), "B");
    const DocObject closed = addPathObject(doc(), rectPath(50, 50, 5, 5), "Closed");
    selectInOrder({a, b, closed});
    joinOpenVectors(app, 0.05);
    EXPECT_EQ(undoTopName(doc()), "Join vectors");
    std::vector<DocObject> joined;
    for (const DocObject& o : doc().objects)
      if (o->name == "Joined") joined.push_back(o);
    // Open paths are replaced by "Joined" objects even when their ends are too far apart: at 0.06
    // there are two of them, one for each original, and the step is still recorded.
    EXPECT_EQ(joined.size(), tc.paths);
    EXPECT_EQ(doc().objects.size(), tc.paths + 1);
    for (const DocObject& o : joined) EXPECT_TRUE(o->selected);
    EXPECT_TRUE(findObject(doc(), closed->id));  // closed paths are left alone
  }
  // Only closed paths selected: nothing happens, no step.
  doc().objects.clear();
  clearUndo(doc());
  selectInOrder({addPathObject(doc(), rectPath(0, 0, 5, 5), "R")});
  joinOpenVectors(app, 0.05);
  EXPECT_FALSE(canUndo(doc()));
  EXPECT_EQ(doc().objects.size(), 1u);
}

// One shape of the fixtures: rectangles and circles united.
struct Part {
  // Chooses how the numbers are read: centre x, centre y and radius for a circle, where d is
  // unused, or x, y, width and height for a rectangle.
  bool circle;
  double a, b, c, d;
};
using Shape = std::vector<Part>;

// One part becomes a plain path object. Several become the children of one group, so that the
// command sees a single selected object with several closed paths.
DocObject objectOf(DocumentData& doc, const Shape& shape) {
  auto paths = [](const Part& p) { return p.circle ? circlePath(p.a, p.b, p.c) : rectPath(p.a, p.b, p.c, p.d); };
  if (shape.size() == 1) return addPathObject(doc, paths(shape[0]), "Shape");
  auto group = std::make_shared<DocObjectData>();
  group->kind = ObjKind::group;
  group->name = "Group";
  for (const Part& p : shape) {
    auto child = std::make_shared<DocObjectData>();
    child->path = paths(p);
    group->children.push_back(child);
  }
  addObject(doc, group);
  return group;
}

// Writes the same numbers that objectOf draws from, so both sides of the comparison start from one
// definition.
std::string shapeJson(const Shape& shape) {
  std::string s = "[";
  for (size_t i = 0; i < shape.size(); ++i) {
    const Part& p = shape[i];
    s += i ? ", " : "";
    s += p.circle ? "{\"circle\": [" + formatFloat(p.a) + ", " + formatFloat(p.b) + ", " + formatFloat(p.c) + "]}"
                  : "{\"rect\": [" + formatFloat(p.a) + ", " + formatFloat(p.b) + ", " + formatFloat(p.c) + ", " +
                        formatFloat(p.d) + "]}";
  }
  return s + "]";
}

TEST_F(VectorCommands, WeldIntersectAndSubtractMatchShapely) {
  // The circle's lowest point is at y 25 - 12 = 13 and rectangle C ends at y 10, so those two
  // never meet. Intersecting all three with one another would give nothing; the base has to be cut
  // with the others taken together.
  const Shape rectA = {{false, 0, 0, 40, 30}};
  const Shape circleB = {{true, 35, 25, 12, 0}};
  const Shape rectC = {{false, 20, -10, 40, 20}};
  // One object with two closed paths: read even-odd, so a nested path is a hole and the overlap of
  // two crossing ones is left out.
  const Shape overlapping = {{false, 0, 0, 30, 30}, {false, 20, 10, 30, 30}};
  // Read even-odd, the frame covers 60 x 40 - 40 x 20 = 1600. The overlapping pair above covers
  // 900 + 900 - 2 x 200 = 1400, because the shared 10 x 20 area counts for neither square.
  const Shape frame = {{false, 0, 0, 60, 40}, {false, 10, 10, 40, 20}};
  struct Case {
    const char* name;
    BoolOp op;
    std::vector<Shape> order;  // selection order
    const char* opName;
  };
  // Subtract with C selected last starts from its 40 x 20 = 800 and loses the 20 x 10 it shares
  // with A, leaving 600; the circle does not reach it. Choosing another base would give a
  // different area.
  const std::vector<Case> table = {
      {"weld of three", BoolOp::unite, {rectA, circleB, rectC}, "weld"},
      {"weld of one object with overlapping paths", BoolOp::unite, {overlapping}, "weld"},
      {"intersect: the first selected is the base", BoolOp::intersection, {rectA, circleB, rectC}, "intersect"},
      {"intersect with the circle first", BoolOp::intersection, {circleB, rectA, rectC}, "intersect"},
      {"subtract: the last selected is the base", BoolOp::difference, {rectA, circleB, rectC}, "subtract"},
      {"subtract from the rectangle", BoolOp::difference, {circleB, rectC, rectA}, "subtract"},
      {"weld of a frame and a circle over its opening", BoolOp::unite, {frame, circleB}, "weld"},
      {"intersect of a frame with a rectangle across it", BoolOp::intersection, {frame, rectC}, "intersect"},
      {"subtract a circle from a frame", BoolOp::difference, {circleB, frame}, "subtract"},
  };
  // Every case is run first; python3-shapely then answers for all of them at once.
  std::string question = "[";
  for (size_t k = 0; k < table.size(); ++k) {
    const Case& tc = table[k];
    SCOPED_TRACE(tc.name);
    doc().objects.clear();
    clearUndo(doc());
    std::vector<DocObject> objs;
    for (const Shape& s : tc.order) objs.push_back(objectOf(doc(), s));
    // Not selected, so the command must neither use it nor remove it.
    const DocObject bystander = addPathObject(doc(), rectPath(200, 100, 5, 5), "Other");
    selectInOrder(objs);
    combineSelection(app, tc.op);
    const std::string name = tc.op == BoolOp::unite ? "Weld" : tc.op == BoolOp::intersection ? "Intersect" : "Subtract";
    EXPECT_EQ(undoTopName(doc()), name);
    EXPECT_TRUE(findObject(doc(), bystander->id));
    std::string rings;
    size_t made = 0;
    // The document was emptied before, so whatever is not the bystander must be a result. An
    // original left behind would fail the name check, being called "Shape" or "Group".
    for (const DocObject& o : doc().objects) {
      if (o == bystander) continue;
      EXPECT_EQ(o->name, name);
      EXPECT_TRUE(o->selected);
      EXPECT_TRUE(o->path.closed);
      ++made;
      rings += made > 1 ? ", [" : "[";
      // Flattened far finer than the 0.025 limit below, so that this step adds next to nothing to
      // the measured distance.
      const Polyline pts = flattenPath(o->path, 0.001);
      for (size_t i = 0; i < pts.size(); ++i)
        rings += (i ? ", [" : "[") + formatFloat(pts[i].x) + ", " + formatFloat(pts[i].y) + "]";
      rings += "]";
    }
    EXPECT_GE(made, 1u);
    question += std::string(k ? ", " : "") + "{\"op\": \"" + tc.opName + "\", \"shapes\": [";
    for (size_t i = 0; i < tc.order.size(); ++i) question += (i ? ", " : "") + shapeJson(tc.order[i]);
    question += "], \"ours\": [" + rings + "]}";
  }
  question += "]";
  const auto got = testsupport::askOracle(testsupport::dataPath("combine_oracle.py"), "combine", question, "combine");
  for (size_t k = 0; k < table.size(); ++k) {
    SCOPED_TRACE(table[k].name);
    const std::string n = std::to_string(k);
    // An assertion that stops the test, because at() throws on a missing key. The number at the
    // end of each key is the case's index in the table.
    ASSERT_EQ(got.count("hausdorff" + n), 1u);
    // Guards the comparisons below against passing on an empty or tiny shape.
    EXPECT_GT(got.at("area" + n), 10);
    // Within the arc fit of the result (0.012 mm) and the flattening of the shapes (0.01 mm).
    EXPECT_LT(got.at("hausdorff" + n), 0.025);
    // Equal areas do not mean equal shapes, since a shifted outline keeps its area, so the xor
    // figure is checked as well.
    EXPECT_NEAR(got.at("ours" + n), got.at("area" + n), 0.5);
    EXPECT_LT(got.at("xor" + n), 0.5);
  }
}

TEST_F(VectorCommands, CombineEdgeCases) {
  // Intersect of shapes that do not overlap: the step is recorded, the shapes go, nothing comes.
  const DocObject a = addPathObject(doc(), rectPath(0, 0, 10, 10), "A");
  const DocObject b = addPathObject(doc(), rectPath(50, 50, 10, 10), "B");
  selectInOrder({a, b});
  combineSelection(app, BoolOp::intersection);
  EXPECT_EQ(undoTopName(doc()), "Intersect");
  EXPECT_TRUE(doc().objects.empty());
  undo(doc());
  // One undo brings both shapes back, which is why the step is recorded even though the result is
  // empty.
  EXPECT_EQ(doc().objects.size(), 2u);
  // Weld with nothing closed selected, and Subtract of one object: nothing at all.
  clearUndo(doc());
  const DocObject open = addPathObject(doc(), pathFromPoints({{0, 0}, {5, 5}}, false), "Open");
  selectInOrder({open});
  combineSelection(app, BoolOp::unite);
  combineSelection(app, BoolOp::difference);
  // Looked up by id because undo puts copies in place; the pointer held in a is no longer the
  // document's object.
  selectInOrder({findObject(doc(), a->id)});
  combineSelection(app, BoolOp::difference);
  combineSelection(app, BoolOp::intersection);
  EXPECT_FALSE(canUndo(doc()));
  // The two restored rectangles and the open path, none of them replaced.
  EXPECT_EQ(doc().objects.size(), 3u);
}

TEST_F(VectorCommands, ConvertTextToVectorsKeepsOtherObjectsSelected) {
  auto text = std::make_shared<DocObjectData>();
  text->kind = ObjKind::text;
  text->name = "Text";
  text->layer = 0;
  text->text.text = "oi";
  // The outlines are given by hand, so no font is needed: two circles for the ring of the "o" and
  // a bar for the "i".
  text->paths = {circlePath(5, 5, 3), circlePath(5, 5, 1.5), rectPath(10, 2, 2, 6)};
  addObject(doc(), text);
  const DocObject path = addPathObject(doc(), rectPath(30, 0, 5, 5), "Path");
  selectInOrder({path});
  convertTextToVectors(app);  // no text selected: nothing
  EXPECT_FALSE(canUndo(doc()));
  selectInOrder({text, path});
  convertTextToVectors(app);
  EXPECT_EQ(undoTopName(doc()), "Convert text to vectors");
  EXPECT_FALSE(findObject(doc(), text->id));
  EXPECT_TRUE(path->selected);
  size_t outlines = 0;
  for (const DocObject& o : doc().objects)
    if (o->name == "Text outline") {
      ++outlines;
      EXPECT_TRUE(o->selected);
      EXPECT_EQ(o->kind, ObjKind::path);
    }
  // Each outline becomes its own path object, the inner circle of the ring included.
  EXPECT_EQ(outlines, 3u);
}

TEST_F(VectorCommands, FirstUseValues) {
  struct Case {
    Units units;
    double radius, cutter;
  };
  // The cutter diameter is twice the radius. In inches the defaults are 1/8 and 1/4 inch held in
  // millimetres: 25.4 / 8 = 3.175 and 25.4 / 4 = 6.35.
  for (const Case& tc : {Case{Units::mm, 3.0, 6.0}, Case{Units::inches, 3.175, 6.35}}) {
    // Dropping the state makes the next call a first use again; otherwise the second case would
    // keep the millimetre values.
    actionsOf(app).vectorTools.reset();
    doc().job.units = tc.units;
    initFilletSettings(app);
    const VectorToolState& st = vectorToolsOf(app);
    EXPECT_EQ(st.filletCorner, 0);
    EXPECT_EQ(st.filletRadius, tc.radius);
    EXPECT_EQ(st.filletDistance, tc.radius);
    EXPECT_EQ(st.filletCutterDiameter, tc.cutter);
  }
  // Only the first use sets them.
  vectorToolsOf(app).filletRadius = 9;
  doc().job.units = Units::mm;
  initFilletSettings(app);
  // A second setup in millimetres would have put 3 here.
  EXPECT_EQ(vectorToolsOf(app).filletRadius, 9);

  VectorToolState& st = vectorToolsOf(app);
  // Set before the first use to show that the setup leaves this choice as it finds it.
  st.clickCutsIntoPieces = true;
  initSmartCutSettings(app);
  EXPECT_EQ(st.cutBy, 0);
  EXPECT_TRUE(st.cutSelfCrossings);
  EXPECT_TRUE(st.joinCutPieces);
  EXPECT_TRUE(st.clickCutsIntoPieces);
  // Both differ from the first-use values, so a setup that ran again would show.
  st.cutBy = 1;
  st.cutSelfCrossings = false;
  initSmartCutSettings(app);
  EXPECT_EQ(st.cutBy, 1);
  EXPECT_FALSE(st.cutSelfCrossings);

  openAvoidAreaForm(app);
  EXPECT_EQ(st.avoidClearance, 3.0);
  EXPECT_EQ(app.formKind, FormKind::avoidArea);
  const DocObject area = addPathObject(doc(), rectPath(0, 0, 20, 20), "Avoid");
  area->avoid = true;
  area->clearance = 7.5;
  area->passOver = true;
  // The avoid area is second in the selection, so the form has to look past the plain vector to
  // find the clearance and pass-over setting it shows.
  selectInOrder({addPathObject(doc(), rectPath(40, 0, 5, 5), "Plain"), area});
  openAvoidAreaForm(app);
  EXPECT_EQ(st.avoidClearance, 7.5);
  EXPECT_TRUE(st.avoidPassOver);
}

}  // namespace
}  // namespace mirsel
