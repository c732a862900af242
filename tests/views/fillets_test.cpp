// The Fillet tool and "Every Corner of the Selection": the corner treatments' areas against
// shapely, the status texts and undo steps, taking a fillet out again, the hover lookup and its
// preview label.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "base/json.h"
#include "base/jsontree.h"
#include "document/undo.h"
#include "geometry/path.h"
#include "geometry/polyline.h"
#include "support/testsupport.h"
#include "vectors/corners.h"
#include "views/fillets.h"
#include "views_fixture.h"

namespace mirsel {
namespace {

using Fillets = viewtest::ViewsFixture;
constexpr double kPiF = std::numbers::pi;

std::string numF(double v) {
  std::ostringstream s;
  s.precision(17);
  s << v;
  return s.str();
}

std::string ringJson(const Polyline& ring) {
  std::string out = "[";
  for (size_t k = 0; k < ring.size(); ++k) out += (k ? "," : "") + ("[" + numF(ring[k].x) + "," + numF(ring[k].y) + "]");
  return out + "]";
}

// Areas by shapely: each entry a Python expression over the rings r[0], r[1], ... given.
std::vector<double> shapelyAreas(const std::vector<Polyline>& rings) {
  std::string json = "[";
  for (size_t k = 0; k < rings.size(); ++k) json += (k ? "," : "") + ringJson(rings[k]);
  json += "]";
  const std::string in = testsupport::scratchPath("fillets-area.json"), out = testsupport::scratchPath("fillets-area-out.json");
  testsupport::writeFile(in, json);
  EXPECT_EQ(testsupport::runTool({"/usr/bin/python3", testsupport::dataPath("crossings_oracle.py"), "area", in, out}), 0);
  const Json got = parseJson(testsupport::readFile(out));
  std::remove(in.c_str());
  std::remove(out.c_str());
  std::vector<double> areas;
  for (const auto& a : got) areas.push_back(a.get<double>());
  return areas;
}

// A circle of radius r about c as a fine ring, for shapely's union with the square.
Polyline circleRing(Vec2 c, double r) {
  Polyline out;
  for (int k = 0; k < 20000; ++k) out.push_back({c.x + r * std::cos(2 * kPiF * k / 20000), c.y + r * std::sin(2 * kPiF * k / 20000)});
  return out;
}

TEST_F(Fillets, RoundRemovesAndDogBoneAddsTheirAreas) {
  // The 20 mm square's corner (20, 0), clicked with each kind; the area it changes by shapely.
  const double r = 3;
  views().fillet.radius = r;
  views().fillet.cutterDiameter = 2 * r;
  std::vector<Polyline> rings;
  for (CornerKind kind : {CornerKind::round, CornerKind::dogBone, CornerKind::tBone}) {
    doc().objects.clear();
    DocObject sq = addPath(rectPath(0, 0, 20, 20));
    views().fillet.kind = kind;
    ASSERT_TRUE(filletToolClick(app, 20.2, 0.1, 1));
    rings.push_back(flattenPath(sq->path, 1e-5));
  }
  const double h = r / std::sqrt(2.0);
  // The notches as shapely's own circles: the dog-bone's about the bisector point r in from the
  // corner, the T-bone's r along the longer (here the incoming) edge.
  rings.push_back(circleRing({20 - h, h}, r));
  rings.push_back(circleRing({20 - r, 0}, r));
  const std::vector<double> areas = shapelyAreas(rings);
  ASSERT_EQ(areas.size(), 5u);
  EXPECT_NEAR(400 - areas[0], r * r * (1 - kPiF / 4), 1e-4);
  // The part of each notch circle outside the square: two segments for the dog-bone, a half
  // circle for the T-bone.
  const double seg = r * r / 2 * (kPiF / 2 - 1);
  EXPECT_NEAR(areas[1] - 400, 2 * seg, 1e-4);
  EXPECT_NEAR(areas[2] - 400, areas[4] / 2, 1e-4);
  EXPECT_NEAR(areas[3], kPiF * r * r, 1e-3);
}

struct FilletClickCase {
  const char* name;
  CornerKind kind;
  double size;  // radius, chamfer size or cutter diameter
  Path path;
  Vec2 at;
  bool changed;
  std::string status;  // "" : none set
  std::vector<std::string> undo;
};

TEST_F(Fillets, ClicksStatusesAndSteps) {
  Path nearlyStraight = pathFromPoints({{0, 0}, {10, 0}, {20, 0.1}}, false);  // a turn of 0.57 degrees
  const std::vector<FilletClickCase> cases = {
      {"round", CornerKind::round, 2, rectPath(0, 0, 20, 10), {20, 0}, true, "Fillet of radius 2 mm", {"Round fillet"}},
      {"chamfer", CornerKind::chamfer, 1.5, rectPath(0, 0, 20, 10), {20, 0}, true, "Chamfer of 1.5 mm", {"Chamfer"}},
      {"dog-bone", CornerKind::dogBone, 6, rectPath(0, 0, 20, 10), {20, 0}, true, "Dog-bone for a 6 mm cutter", {"Dog-bone"}},
      {"t-bone", CornerKind::tBone, 4, rectPath(0, 0, 20, 10), {20, 0}, true, "T-bone for a 4 mm cutter", {"T-bone"}},
      {"size 0", CornerKind::round, 0, rectPath(0, 0, 20, 10), {20, 0}, false, "The size must be more than 0", {}},
      {"nothing near", CornerKind::round, 2, rectPath(0, 0, 20, 10), {10, 5}, false, "", {}},
      {"a turn of under a degree", CornerKind::round, 2, nearlyStraight, {10, 0}, false, "", {}},
  };
  for (const FilletClickCase& c : cases) {
    SCOPED_TRACE(c.name);
    doc().objects.clear();
    clearUndo(doc());
    app.status.message.clear();
    views().cornersDone = 0;
    views().filletHover.objectId = 7;
    FilletToolSettings& f = views().fillet;
    f.kind = c.kind;
    f.radius = f.chamferSize = f.cutterDiameter = c.size;
    addPath(c.path);
    EXPECT_EQ(filletToolClick(app, c.at.x, c.at.y, 1), c.changed);
    EXPECT_EQ(app.status.message, c.status);
    EXPECT_EQ(undoNames(), c.undo);
    EXPECT_EQ(views().cornersDone, c.changed ? 1 : 0);
    EXPECT_EQ(views().filletHover.objectId, c.changed ? 0 : 7);
  }
}

TEST_F(Fillets, TooBigIsMadeAsBigAsFits) {
  DocObject o = addPath(rectPath(0, 0, 20, 4));
  views().fillet.radius = 15;
  const CornerResult want = treatCorner(o->path, 1, CornerKind::round, 15, {20, 0}, true);
  ASSERT_TRUE(want.ok);
  ASSERT_TRUE(want.reduced);
  ASSERT_TRUE(filletToolClick(app, 20, 0, 1));
  EXPECT_EQ(app.status.message, "Fillet of radius " + formatJobLength(doc().job, want.size, 3) + " (as big as fits there)");
  // The preview of the same corner says so in its label.
  doc().objects.clear();
  addPath(rectPath(0, 0, 20, 4));
  cornerPreview(app, 20, 0, 1);
  EXPECT_TRUE(views().filletHover.reduced);
  EXPECT_EQ(cornerPreviewLabel(app), "R " + formatJobLength(doc().job, want.size, 3) + "  (as big as fits)");
}

TEST_F(Fillets, TakingAFilletOutAndBack) {
  DocObject o = addPath(rectPath(0, 0, 20, 10));
  views().fillet.radius = 2;
  ASSERT_TRUE(filletToolClick(app, 20, 0, 1));
  ASSERT_EQ(o->path.verts.size(), 5u);
  const Vec2 onArc = pointAt(o->path, 1, 0.5);
  // Chamfer offers no arcs: the arc's ends are no corners either, so nothing happens.
  views().fillet.kind = CornerKind::chamfer;
  cornerPreview(app, onArc.x, onArc.y, 0.5);
  EXPECT_EQ(views().filletHover.objectId, 0);
  EXPECT_FALSE(filletToolClick(app, onArc.x, onArc.y, 0.5));
  // Round: the preview shows the sharp corner, a click restores it, one undo brings the fillet back.
  views().fillet.kind = CornerKind::round;
  cornerPreview(app, onArc.x, onArc.y, 0.5);
  EXPECT_EQ(views().filletHover.segment, 1);
  EXPECT_EQ(views().filletHover.sharpCorner, (Vec2{20, 0}));
  EXPECT_EQ(views().filletHover.preview.verts.size(), 3u);
  EXPECT_EQ(cornerPreviewLabel(app), "Click: sharp corner");
  ASSERT_TRUE(filletToolClick(app, onArc.x, onArc.y, 0.5));
  EXPECT_EQ(app.status.message, "Fillet taken out: the corner is sharp again");
  EXPECT_EQ(undoNames(), (std::vector<std::string>{"Round fillet", "Take out fillet"}));
  EXPECT_EQ(o->path.verts.size(), 4u);
  EXPECT_EQ(o->path.verts[1].p, (Vec2{20, 0}));
  EXPECT_EQ(views().cornersDone, 2);
  undo(doc());
  EXPECT_EQ(findObject(doc(), o->id)->path.verts.size(), 5u);
}

TEST_F(Fillets, LookupTiesAndPreviewLabels) {
  // Two squares sharing the corner (10, 10): the later object wins; in one square, of two
  // corners equally near, the later vertex.
  DocObject a = addPath(rectPath(0, 0, 10, 10));
  DocObject b = addPath(rectPath(10, 10, 10, 10));
  CornerTarget t = cornerOrFilletAt(app, 10, 10, 1);
  EXPECT_EQ(t.obj, b);
  EXPECT_EQ(t.vertex, 0);
  t = cornerOrFilletAt(app, 5, 0, 5);
  EXPECT_EQ(t.obj, a);
  EXPECT_EQ(t.vertex, 1);
  // A hidden or locked layer takes no part.
  const Layer hidden = addLayer(doc(), "hidden");
  hidden->visible = false;
  b->layer = hidden->id;
  EXPECT_EQ(cornerOrFilletAt(app, 10.5, 10.5, 1).obj, a);
  // Labels by kind; a refusal is shown as its message.
  views().fillet = {CornerKind::chamfer, 3, 1.25, 6};
  cornerPreview(app, 0, 0, 1);
  EXPECT_EQ(views().filletHover.vertex, 0);
  EXPECT_EQ(cornerPreviewLabel(app), "1.25 mm");
  views().fillet.kind = CornerKind::tBone;
  cornerPreview(app, 0, 0, 1);
  EXPECT_EQ(cornerPreviewLabel(app), "Cutter 6 mm");
  views().fillet.kind = CornerKind::round;
  views().fillet.radius = 0;
  cornerPreview(app, 0, 0, 1);
  EXPECT_EQ(cornerPreviewLabel(app), "The size must be more than 0");
  EXPECT_TRUE(views().filletHover.preview.verts.empty());
  cornerPreview(app, 50, 40, 1);
  EXPECT_EQ(views().filletHover.objectId, 0);
  EXPECT_EQ(cornerPreviewLabel(app), "");
}

TEST_F(Fillets, EveryCornerOfTheSelection) {
  // A triangle (3 corners) and a circle (none): "3 corners done", one step.
  DocObject tri = addPath(pathFromPoints({{0, 0}, {30, 0}, {15, 25}}, true));
  DocObject ring = addPath(circlePath(60, 20, 10));
  tri->selected = ring->selected = true;
  views().fillet.radius = 1;
  views().cornersDone = 2;
  EXPECT_EQ(filletSelectedCorners(app), 3);
  EXPECT_EQ(app.status.message, "3 corners done");
  EXPECT_EQ(undoNames(), std::vector<std::string>{"Fillet corners"});
  EXPECT_EQ(views().cornersDone, 5);
  EXPECT_EQ(tri->path.verts.size(), 6u);
  EXPECT_EQ(ring->path.verts.size(), 4u);
  // Nothing left to do: no step, paths as they were.
  tri->selected = false;
  const Path before = ring->path;
  EXPECT_EQ(filletSelectedCorners(app), 0);
  EXPECT_EQ(app.status.message, "The selected vectors have no corners to do");
  EXPECT_EQ(undoNames().size(), 1u);
  // One corner: the singular.
  ring->selected = false;
  addPath(pathFromPoints({{0, 40}, {10, 40}, {10, 48}}, false))->selected = true;
  EXPECT_EQ(filletSelectedCorners(app), 1);
  EXPECT_EQ(app.status.message, "1 corner done");
}

TEST_F(Fillets, GroupsAreNotEnteredAndDogBoneUsesTheCutterRadius) {
  auto group = std::make_shared<DocObjectData>();
  group->kind = ObjKind::group;
  auto member = std::make_shared<DocObjectData>();
  member->path = rectPath(0, 0, 10, 10);
  group->children = {member};
  group->selected = true;
  addObject(doc(), group);
  EXPECT_EQ(filletSelectedCorners(app), 0);
  EXPECT_EQ(app.status.message, "Select the vectors to round off first");
  EXPECT_TRUE(undoNames().empty());

  group->selected = false;
  DocObject sq = addPath(rectPath(0, 0, 20, 20));
  sq->selected = true;
  views().fillet.kind = CornerKind::dogBone;
  views().fillet.cutterDiameter = 6;
  const auto [want, count] = treatAllCorners(rectPath(0, 0, 20, 20), CornerKind::dogBone, 3);
  ASSERT_EQ(count, 4);
  EXPECT_EQ(filletSelectedCorners(app), 4);
  ASSERT_EQ(sq->path.verts.size(), want.verts.size());
  for (size_t k = 0; k < want.verts.size(); ++k) EXPECT_EQ(sq->path.verts[k].p, want.verts[k].p);
  // Four notches, each the two segments of a circle of radius 3 beyond the square.
  const double seg = 9.0 / 2 * (kPiF / 2 - 1);
  const std::vector<double> areas = shapelyAreas({flattenPath(sq->path, 1e-6)});
  EXPECT_NEAR(areas[0] - 400, 8 * seg, 1e-4);
}

}  // namespace
}  // namespace mirsel
