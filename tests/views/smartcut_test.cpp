// Smart Cut driven as the views drive it: the crossings of generated vectors against shapely's
// intersections of the same paths flattened, the crossing cache, the preview, the click cases of
// both modes, the replacement of a vector by its pieces, and the press, sweep and release.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "base/json.h"
#include "base/jsontree.h"
#include "document/undo.h"
#include "geometry/path.h"
#include "geometry/polyline.h"
#include "support/testsupport.h"
#include "views/smartcut.h"
#include "views_fixture.h"

namespace mirsel {
namespace {

using SmartCut = viewtest::ViewsFixture;

std::string numText(double v) {
  std::ostringstream s;
  s.precision(17);
  s << v;
  return s.str();
}

std::string polylineJson(const Path& p, double tol) {
  const Polyline flat = flattenPath(p, tol);
  std::string out = "{\"closed\":" + std::string(p.closed ? "true" : "false") + ",\"points\":[";
  for (size_t k = 0; k < flat.size(); ++k) out += (k ? "," : "") + ("[" + numText(flat[k].x) + "," + numText(flat[k].y) + "]");
  return out + "]}";
}

// The closed outlines of a text as fontTools reads them from the font, as paths.
std::vector<Path> textOutlines(const std::string& text, double size, double x, double y) {
  const std::string out = testsupport::scratchPath("smartcut-outline.json");
  EXPECT_EQ(testsupport::runTool({"/usr/bin/python3", testsupport::dataPath("crossings_oracle.py"), "outline",
                                  "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", text, numText(size), numText(x), numText(y),
                                  out}),
            0);
  const Json contours = parseJson(testsupport::readFile(out));
  std::remove(out.c_str());
  std::vector<Path> paths;
  for (const auto& c : contours) {
    Path p = newPath(false);
    for (const auto& op : c) {
      const std::string kind = op[0].get<std::string>();
      auto v = [&](size_t i) { return op[i].get<double>(); };
      if (kind == "M") moveTo(p, v(1), v(2));
      if (kind == "L") lineTo(p, v(1), v(2));
      if (kind == "Q") quadTo(p, v(1), v(2), v(3), v(4));
      if (kind == "C") cubicTo(p, v(1), v(2), v(3), v(4), v(5), v(6));
    }
    closePath(p);
    paths.push_back(p);
  }
  return paths;
}

TEST_F(SmartCut, CrossingsEqualShapelysIntersections) {
  std::vector<DocObject> objs;
  for (const Path& p : textOutlines("Ag", 30, 20, 10)) objs.push_back(addPath(p, "text"));
  ASSERT_GE(objs.size(), 3u);
  Path bez = newPath(false);
  moveTo(bez, 5, 5);
  cubicTo(bez, 30, 60, 60, -20, 95, 40);
  Path arc = newPath(false);
  moveTo(arc, 10, 45);
  arcTo(arc, 90, 43, 0.4);
  arcTo(arc, 60, 2, -0.7);
  for (const Path& p : {pathFromPoints({{0, 20.3}, {100, 22.1}}, false), pathFromPoints({{30.7, 0}, {35.2, 50}}, false),
                        circlePath(50.3, 25.1, 13.2), bez, arc})
    objs.push_back(addPath(p));

  const double tol = 0.0005;
  std::string json = "[";
  std::vector<std::vector<Vec2>> ours;
  size_t total = 0;
  for (size_t i = 0; i < objs.size(); ++i) {
    const std::vector<double> params = crossingParams(app, objs[i]);
    std::vector<Vec2> pts;
    for (double g : params) {
      const int m = std::min(int(std::floor(g)), segmentCount(objs[i]->path) - 1);
      pts.push_back(pointAt(objs[i]->path, m, g - m));
    }
    total += pts.size();
    ours.push_back(pts);
    json += (i ? "," : "") + std::string("{\"target\":") + polylineJson(objs[i]->path, tol) + ",\"cutters\":[";
    bool first = true;
    for (size_t j = 0; j < objs.size(); ++j) {
      if (j == i) continue;
      json += (first ? "" : ",") + polylineJson(objs[j]->path, tol);
      first = false;
    }
    json += "]}";
  }
  json += "]";
  EXPECT_GT(total, 30u);  // the scene is built so that most vectors cross several others
  const std::string in = testsupport::scratchPath("smartcut-cross.json"), out = testsupport::scratchPath("smartcut-cross-out.json");
  testsupport::writeFile(in, json);
  ASSERT_EQ(testsupport::runTool({"/usr/bin/python3", testsupport::dataPath("crossings_oracle.py"), "cross", in, out}), 0);
  const Json want = parseJson(testsupport::readFile(out));
  std::remove(in.c_str());
  std::remove(out.c_str());
  ASSERT_EQ(want.size(), objs.size());
  for (size_t i = 0; i < objs.size(); ++i) {
    SCOPED_TRACE("vector " + std::to_string(i));
    std::vector<Vec2> theirs;
    for (const auto& p : want[i]) theirs.push_back({p[0].get<double>(), p[1].get<double>()});
    ASSERT_EQ(ours[i].size(), theirs.size());
    // Both ways within the flattening's reach: every crossing found has its match, and back.
    for (const Vec2& a : ours[i]) {
      double best = 1e9;
      for (const Vec2& b : theirs) best = std::min(best, dist(a, b));
      EXPECT_LT(best, 4 * tol) << a.x << ", " << a.y;
    }
    for (const Vec2& b : theirs) {
      double best = 1e9;
      for (const Vec2& a : ours[i]) best = std::min(best, dist(a, b));
      EXPECT_LT(best, 4 * tol) << b.x << ", " << b.y;
    }
  }
}

TEST_F(SmartCut, CacheReusedWhilePointerMovesAndRecomputedAfterEdits) {
  DocObject sq = addPath(rectPath(10, 10, 20, 20));
  DocObject line = addPath(pathFromPoints({{20, 0}, {20, 40}}, false));
  SmartCutState& sc = views().smartCut;
  cutSectionPreview(app, 10, 15, 0.5);
  EXPECT_EQ(sc.hoveredId, sq->id);
  EXPECT_EQ(sc.crossingComputations, 1);
  ASSERT_EQ(sc.crossingPoints.size(), 2u);
  // The section a click would take out: the left half, from crossing to crossing.
  ASSERT_FALSE(sc.previewSection.verts.empty());
  const Bounds b = pathBounds(sc.previewSection);
  EXPECT_NEAR(b.minX, 10, 1e-9);
  EXPECT_NEAR(b.maxX, 20, 1e-9);
  for (double y : {12.0, 18.0, 25.0}) cutSectionPreview(app, 10.1, y, 0.5);
  EXPECT_EQ(sc.crossingComputations, 1);
  // An edit (any undo step) or an undo computes them again.
  pushDocUndo(doc(), "Move");
  line->path = pathFromPoints({{15, 0}, {15, 40}}, false);
  cutSectionPreview(app, 10, 15, 0.5);
  EXPECT_EQ(sc.crossingComputations, 2);
  EXPECT_NEAR(sc.crossingPoints[0].x, 15, 1e-9);
  undo(doc());
  line = findObject(doc(), line->id);
  sq = findObject(doc(), sq->id);
  cutSectionPreview(app, 10, 15, 0.5);
  EXPECT_EQ(sc.crossingComputations, 3);
  EXPECT_NEAR(sc.crossingPoints[0].x, 20, 1e-9);
  // Another option: again.
  sc.selfCrossings = true;
  cutSectionPreview(app, 10, 15, 0.5);
  EXPECT_EQ(sc.crossingComputations, 4);
  // Cutting into pieces shows the crossings but no section.
  sc.mode = SmartCutMode::cutIntoPieces;
  cutSectionPreview(app, 10, 15, 0.5);
  EXPECT_EQ(sc.crossingPoints.size(), 2u);
  EXPECT_TRUE(sc.previewSection.verts.empty());
  // Off every vector: nothing.
  cutSectionPreview(app, 50, 45, 0.5);
  EXPECT_EQ(sc.hoveredId, 0);
  EXPECT_TRUE(sc.crossingPoints.empty());
}

TEST_F(SmartCut, PreviewOfUncrossedVectorAndSelectedCuttersOnly) {
  DocObject sq = addPath(rectPath(10, 10, 20, 20));
  DocObject far = addPath(rectPath(60, 10, 5, 5));
  SmartCutState& sc = views().smartCut;
  cutSectionPreview(app, 60, 12, 0.5);
  EXPECT_EQ(sc.hoveredId, far->id);
  EXPECT_TRUE(sc.crossingPoints.empty());
  EXPECT_TRUE(sc.previewSection.verts.empty());
  // An unselected cutter is ignored when only the selected vectors cut.
  DocObject line = addPath(pathFromPoints({{20, 0}, {20, 40}}, false));
  sc.cutWith = 1;
  cutSectionPreview(app, 10, 15, 0.5);
  EXPECT_EQ(sc.hoveredId, sq->id);
  EXPECT_TRUE(sc.crossingPoints.empty());
  line->selected = true;
  cutSectionPreview(app, 10, 15, 0.5);
  EXPECT_EQ(sc.crossingPoints.size(), 2u);
  // Vectors on another sheet do not cut.
  sc.cutWith = 0;
  line->selected = false;
  line->sheet = 1;
  cutSectionPreview(app, 10.05, 15, 0.5);
  EXPECT_TRUE(sc.crossingPoints.empty());
}

struct ClickCase {
  const char* name;
  SmartCutMode mode;
  Path target;
  std::vector<Path> cutters;
  Vec2 click;
  std::string status;
  size_t pieces;              // objects holding the target's pieces afterwards
  bool keepsId;               // the target's own id holds the first piece
  std::vector<Bounds> bounds;  // of the pieces, in list order
};

TEST_F(SmartCut, ClicksInBothModes) {
  const Path square = rectPath(10, 10, 20, 20);
  const Path vertical = pathFromPoints({{20, 0}, {20, 40}}, false);
  const Path intoMiddle = pathFromPoints({{0, 15}, {15, 15}}, false);  // crosses the square's left side once
  const Path line = pathFromPoints({{0, 20}, {40, 20}}, false);
  const std::vector<ClickCase> cases = {
      {"closed, crossed twice, clicked between", SmartCutMode::takeOutSection, square, {vertical}, {10, 20},
       "Section taken out", 1, true, {{20, 10, 30, 30}}},
      {"open, crossed once, clicked left", SmartCutMode::takeOutSection, line, {vertical}, {5, 20}, "Section taken out", 1, true,
       {{20, 20, 40, 20}}},
      {"open, crossed once, clicked right", SmartCutMode::takeOutSection, line, {vertical}, {35, 20}, "Section taken out", 1,
       true, {{0, 20, 20, 20}}},
      {"nothing crosses", SmartCutMode::takeOutSection, square, {}, {10, 20}, "Deleted the vector: nothing crosses it", 0, false,
       {}},
      {"closed, one crossing", SmartCutMode::takeOutSection, square, {intoMiddle}, {30, 20},
       "Deleted the vector: nothing crosses it", 0, false, {}},
      {"into pieces, closed, one crossing", SmartCutMode::cutIntoPieces, square, {intoMiddle}, {30, 20}, "Cut into 1 pieces", 1,
       true, {{10, 10, 30, 30}}},
      {"into pieces, closed, three crossings", SmartCutMode::cutIntoPieces, square, {vertical, intoMiddle}, {30, 20},
       "Cut into 3 pieces", 3, true, {}},
      {"into pieces, nothing crosses", SmartCutMode::cutIntoPieces, square, {}, {30, 20},
       "Nothing crosses that vector: nothing to cut", 1, true, {{10, 10, 30, 30}}},
  };
  for (const ClickCase& c : cases) {
    SCOPED_TRACE(c.name);
    doc().objects.clear();
    clearUndo(doc());
    views().smartCut = SmartCutState{};
    views().smartCut.mode = c.mode;
    const Layer layer = addLayer(doc(), "cut layer");
    doc().activeLayer = 0;
    DocObject t = addPath(c.target, "");
    t->layer = layer->id;
    for (const Path& p : c.cutters) addPath(p, "cutter");
    const int32_t id = t->id;
    const bool changed = beginSmartCut(app, c.click.x, c.click.y, 0.5);
    endSmartCut(app);
    EXPECT_EQ(app.status.message, c.status);
    std::vector<DocObject> pieces;
    for (const DocObject& o : doc().objects)
      if (o->name != "cutter") pieces.push_back(o);
    ASSERT_EQ(pieces.size(), c.pieces);
    const bool cut = c.status.rfind("Nothing", 0) != 0;
    EXPECT_EQ(changed, cut);
    EXPECT_EQ(undoNames(), cut ? std::vector<std::string>{"Smart Cut"} : std::vector<std::string>{});
    if (c.keepsId && !pieces.empty()) {
      EXPECT_EQ(pieces[0]->id, id);
    }
    for (size_t k = 0; k < c.bounds.size(); ++k) {
      const Bounds b = pathBounds(pieces[k]->path);
      EXPECT_NEAR(b.minX, c.bounds[k].minX, 1e-9);
      EXPECT_NEAR(b.minY, c.bounds[k].minY, 1e-9);
      EXPECT_NEAR(b.maxX, c.bounds[k].maxX, 1e-9);
      EXPECT_NEAR(b.maxY, c.bounds[k].maxY, 1e-9);
    }
    // The pieces follow the cut vector, named "Cut" as it had no name, on its layer.
    for (size_t k = 1; k < pieces.size(); ++k) {
      EXPECT_EQ(pieces[k]->name, "Cut");
      EXPECT_EQ(pieces[k]->layer, layer->id);
      EXPECT_EQ(doc().objects[k], pieces[k]);
    }
    const SmartCutState& sc = views().smartCut;
    if (c.mode == SmartCutMode::takeOutSection) {
      EXPECT_EQ(sc.sectionsTakenOut, 1);
      EXPECT_EQ(sc.cutPieceIds.size(), pieces.size());
    } else {
      EXPECT_EQ(sc.vectorsCutIntoPieces, cut ? 1 : 0);
      EXPECT_TRUE(sc.cutPieceIds.empty());
    }
  }
}

TEST_F(SmartCut, PiecesKeepPlaceNameLayerSideAndSheet) {
  doc().job.doubleSided = true;
  doc().activeSide = 1;
  doc().activeSheet = 2;
  DocObject before = addPath(rectPath(80, 40, 5, 5), "before");
  DocObject t = addPath(circlePath(30, 25, 10), "ring");
  DocObject after = addPath(rectPath(80, 10, 5, 5), "after");
  t->selected = true;
  t->avoid = true;
  t->clearance = 1.5;
  t->passOver = true;
  addPath(pathFromPoints({{30, 0}, {30, 50}}, false), "cutter");
  addPath(pathFromPoints({{0, 25}, {30, 25}}, false), "cutter");
  views().smartCut.mode = SmartCutMode::cutIntoPieces;
  // On the circle away from the cutters (the horizontal one lies on top at its left crossing).
  ASSERT_TRUE(smartCutAt(app, 30 + 10 * std::sqrt(0.5), 25 + 10 * std::sqrt(0.5), 0.5, true));
  EXPECT_EQ(app.status.message, "Cut into 3 pieces");
  EXPECT_EQ(undoNames(), std::vector<std::string>{"Smart Cut"});
  ASSERT_EQ(doc().objects.size(), 7u);
  EXPECT_EQ(doc().objects[0], before);
  EXPECT_EQ(doc().objects[1], t);
  EXPECT_EQ(doc().objects[4], after);
  for (int k = 2; k <= 3; ++k) {
    const DocObject& p = doc().objects[size_t(k)];
    EXPECT_EQ(p->name, "ring");
    EXPECT_EQ(p->layer, t->layer);
    EXPECT_EQ(p->side, 1);
    EXPECT_EQ(p->sheet, 2);
    EXPECT_TRUE(p->selected);
    EXPECT_TRUE(p->avoid);
    EXPECT_EQ(p->clearance, 1.5);
    EXPECT_TRUE(p->passOver);
    EXPECT_NE(p->id, t->id);
  }
  // The three pieces make up the circle again.
  double len = 0;
  for (int k = 1; k <= 3; ++k) len += polylineLength(flattenPath(doc().objects[size_t(k)]->path, 1e-4), false);
  EXPECT_NEAR(len, 2 * 3.14159265358979 * 10, 1e-3);
}

TEST_F(SmartCut, TextsAndGroupsAreRefused) {
  auto text = std::make_shared<DocObjectData>();
  text->kind = ObjKind::text;
  text->paths = {rectPath(10, 10, 5, 5)};
  addObject(doc(), text);
  auto group = std::make_shared<DocObjectData>();
  group->kind = ObjKind::group;
  auto member = std::make_shared<DocObjectData>();
  member->path = rectPath(40, 10, 5, 5);
  group->children = {member};
  addObject(doc(), group);
  for (Vec2 at : {Vec2{10, 12}, Vec2{40, 12}}) {
    app.status.message.clear();
    EXPECT_TRUE(beginSmartCut(app, at.x, at.y, 0.5) == false);
    endSmartCut(app);
    EXPECT_EQ(app.status.message, "Smart Cut cuts plain vectors: ungroup it, or turn the text into vectors, first");
  }
  EXPECT_TRUE(undoNames().empty());
  EXPECT_EQ(doc().objects.size(), 2u);
}

TEST_F(SmartCut, SweepSamplesAndEnds) {
  SmartCutState& sc = views().smartCut;
  // Press on empty space, a drag over nothing, release: no undo step.
  beginSmartCut(app, 0, 0, 1);
  EXPECT_TRUE(sc.gestureActive);
  smartCutSweep(app, 50, 0, 1);
  EXPECT_EQ(sc.sweepSamples, 100);
  EXPECT_EQ(sc.lastPoint, (Vec2{50, 0}));
  endSmartCut(app);
  EXPECT_FALSE(sc.gestureActive);
  EXPECT_TRUE(undoNames().empty());

  // A sweep touching only the end of an open vector does not cut it; across its middle it does
  // (nothing crosses it, so it goes).
  DocObject v = addPath(pathFromPoints({{10, 10}, {10, 30}}, false));
  beginSmartCut(app, 0, 9.5, 1);
  smartCutSweep(app, 20, 9.5, 1);
  endSmartCut(app);
  EXPECT_TRUE(findObject(doc(), v->id));
  EXPECT_TRUE(undoNames().empty());
  beginSmartCut(app, 0, 20, 1);
  smartCutSweep(app, 20, 20, 1);
  endSmartCut(app);
  EXPECT_FALSE(findObject(doc(), v->id));
  EXPECT_EQ(undoNames(), std::vector<std::string>{"Smart Cut"});

  // One gesture, one step: the sweep cuts every vector it passes, each once.
  clearUndo(doc());
  doc().objects.clear();
  std::vector<DocObject> bars;
  for (int k = 0; k < 5; ++k) bars.push_back(addPath(pathFromPoints({{10.0 + 5 * k, 10}, {10.0 + 5 * k, 40}}, false)));
  addPath(pathFromPoints({{0, 30}, {60, 30}}, false), "cutter");
  const int32_t sectionsBefore = sc.sectionsTakenOut;
  beginSmartCut(app, 5, 20, 1);
  smartCutSweep(app, 60, 20, 1);
  endSmartCut(app);
  EXPECT_EQ(undoNames(), std::vector<std::string>{"Smart Cut"});
  EXPECT_EQ(sc.sectionsTakenOut - sectionsBefore, 5);
  // Each bar lost its lower part up to the cutter: only the parts above y = 30 are left.
  for (const DocObject& b : bars) {
    ASSERT_TRUE(findObject(doc(), b->id));
    EXPECT_NEAR(pathBounds(b->path).minY, 30, 1e-9);
  }
  // Undo gives back every bar at once.
  undo(doc());
  for (const DocObject& b : bars) EXPECT_NEAR(pathBounds(findObject(doc(), b->id)->path).minY, 10, 1e-9);
}

}  // namespace
}  // namespace mirsel
