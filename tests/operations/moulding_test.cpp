// The Moulding operation: its JSON, profile and corners; pass curves against shapely's two-step
// offset of the rail (data/moulding_oracle.py); the passes and the generator's choices.
#include "operations/moulding.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <tuple>
#include <sstream>

#include "support/testsupport.h"
#include "base/jsontree.h"
#include "geometry/offset.h"
#include "geometry/path.h"
#include "geometry/polyline.h"

namespace mirsel {
namespace {

using testsupport::runTool;

// The numbers that the expected heights below build on: stock from 0 down to -20, safe height 5.
OpSetup setupMoulding() {
  OpSetup s;
  s.safeZ = 5;
  s.homeZ = 20;
  s.materialTop = 0;
  s.materialBottom = -20;
  s.tolerance = 0.01;
  return s;
}

Tool ball(double d, double stepover) {
  Tool t = newTool("ball", ToolKind::ballNose, d);
  t->stepover = stepover;
  t->passDepth = 3;
  return t;
}

// The pass depth sets the spacing of the clearance levels. The stepover is a length, 0.4 of the
// diameter, so 2.4 for a 6 mm tool.
Tool endMillMoulding(double d, double passDepth) {
  Tool t = newTool("end", ToolKind::endMill, d);
  t->passDepth = passDepth;
  t->stepover = 0.4 * d;
  return t;
}

// An open path through the points, used for rails as well as profiles.
Path lineProfile(std::vector<Vec2> pts) { return pathFromPoints(pts, false); }

TEST(MouldingJson, CornersAndDefaults) {
  const MouldingParams empty = mouldingFromJson(parseJson("{}"));
  EXPECT_EQ(empty.rampDistance, 10);
  EXPECT_EQ(empty.allowance, 0.5);
  EXPECT_TRUE(empty.autoBoundary);
  EXPECT_EQ(empty.position, MouldingPosition::gapAbove);
  EXPECT_FALSE(empty.varyStepover || empty.skipFlat || empty.useClearance || empty.machineFlat ||
               empty.rampPlunge || empty.sharpCorners);
  EXPECT_EQ(empty.gapAbove + empty.gapBelow + empty.boundaryOffset, 0);

  // A missing list, null and a plain number all read as no corners, and are written back as an
  // empty array and not as null.
  for (const char* text : {"{}", "{\"corners\":null}", "{\"corners\":5}"}) {
    const MouldingParams p = mouldingFromJson(parseJson(text));
    EXPECT_TRUE(p.corners.empty()) << text;
    EXPECT_EQ(jsonText(mouldingToJson(p)["corners"]), "[]") << text;
  }
  // Numbers outside the range go to the nearest end: 7 becomes the last position and -3 the first.
  EXPECT_EQ(mouldingFromJson(parseJson("{\"position\":7}")).position, MouldingPosition::gapBelow);
  EXPECT_EQ(mouldingFromJson(parseJson("{\"position\":-3}")).position, MouldingPosition::gapAbove);
  // A root that is not an object gives the defaults, and a field of the wrong type does not stop
  // the fields beside it from being read.
  EXPECT_EQ(mouldingFromJson(parseJson("[1]")).rampDistance, 10);
  EXPECT_EQ(mouldingFromJson(parseJson("{\"allowance\":2,\"rampDistance\":\"x\"}")).allowance, 2);

  MouldingParams p = initMouldingParams();
  p.position = MouldingPosition::gapBelow;
  p.gapBelow = 2.5;
  p.sharpCorners = true;
  p.corners = {{10, 10, true}, {3, -4, false}};
  const std::string text = jsonText(mouldingToJson(p));
  // The whole text is compared, so a renamed key, a changed order or another way of writing
  // numbers fails here. Reading it back and writing it again must give the same text.
  EXPECT_EQ(text,
            "{\"position\":1,\"gapAbove\":0.0,\"gapBelow\":2.5,\"varyStepover\":false,\"skipFlat\":false,"
            "\"useClearance\":false,\"machineFlat\":false,\"rampPlunge\":false,\"rampDistance\":10.0,"
            "\"allowance\":0.5,\"sharpCorners\":true,\"boundaryOffset\":0.0,\"autoBoundary\":true,"
            "\"corners\":[{\"x\":10.0,\"y\":10.0,\"sharp\":true},{\"x\":3.0,\"y\":-4.0,\"sharp\":false}]}");
  EXPECT_EQ(jsonText(mouldingToJson(mouldingFromJson(parseJson(text)))), text);
}

TEST(MouldingCorners, OverridesMatchWithinAHundredth) {
  MouldingParams p = initMouldingParams();
  // The override is 0.008 away and counts. At 0.02 it no longer matches, so the default decides,
  // whichever way that is set: rounded in the second check, sharp in the third, where the override
  // says otherwise.
  p.corners = {{10, 10.008, true}};
  EXPECT_TRUE(cornerIsSharp(p, 10, 10));
  p.corners = {{10, 10.02, true}};
  EXPECT_FALSE(cornerIsSharp(p, 10, 10));
  p.sharpCorners = true;
  p.corners = {{10, 10.02, false}};
  EXPECT_TRUE(cornerIsSharp(p, 10, 10));
}

TEST(MouldingProfile, AcrossUpAndFlats) {
  // The second profile is the first drawn from right to left. Across is measured from the first
  // point drawn, so both give x 0, 2 and 10, and the left floor is the height at that starting
  // end.
  const MouldingProfile lr = mouldingProfile(lineProfile({{5, 0}, {7, 3}, {15, 1}}), 0.01);
  const MouldingProfile rl = mouldingProfile(lineProfile({{15, 0}, {13, 3}, {5, 1}}), 0.01);
  ASSERT_EQ(lr.points.size(), 3u);
  ASSERT_EQ(rl.points.size(), 3u);
  for (size_t i = 0; i < 3; ++i) EXPECT_DOUBLE_EQ(lr.points[i].x, rl.points[i].x);
  EXPECT_EQ(rl.points[0].x, 0);
  EXPECT_DOUBLE_EQ(profileWidth(lr), 10);
  EXPECT_DOUBLE_EQ(mouldingProfileHeight(lr), 3);
  EXPECT_EQ(lr.leftFloor, 0);
  EXPECT_EQ(lr.rightFloor, 1);

  // A profile with no width is not valid, and its height counts as 0 although the line is 5 tall.
  const MouldingProfile vertical = mouldingProfile(lineProfile({{2, 0}, {2, 5}}), 0.01);
  EXPECT_FALSE(profileValid(vertical));
  EXPECT_EQ(profileWidth(vertical), 0);
  EXPECT_EQ(mouldingProfileHeight(vertical), 0);

  // The runs at 2 and 2.00005 count as one level and keep the first height. The last run climbs
  // 0.01 over 5, which is too much to be flat.
  const MouldingProfile flats =
      mouldingProfile(lineProfile({{0, 2}, {5, 2}, {6, 2.00005}, {11, 2.00005}, {12, 1}, {17, 1.01}}), 0.01);
  ASSERT_EQ(flats.flatLevels.size(), 1u);
  EXPECT_NEAR(flats.flatLevels[0], 2, 1e-9);

  MouldingParams p = initMouldingParams();
  EXPECT_DOUBLE_EQ(profileTopZ(lr, p, 0, -20), 0);
  p.position = MouldingPosition::gapBelow;
  p.gapBelow = 2;
  // The gap below lifts the profile's lowest point off the underside of the material: -20 + 2 =
  // -18. Seen from the top at 0 that is a cut depth of 18.
  EXPECT_DOUBLE_EQ(profileTopZ(lr, p, 0, -20) - mouldingProfileHeight(lr), -18);
  EXPECT_DOUBLE_EQ(profileCutDepth(lr, p, 0, -20), 18);
}

TEST(MouldingCorners, HandlesOfRails) {
  const auto rect = cornerHandles(rectPath(0, 0, 40, 30));
  ASSERT_EQ(rect.size(), 4u);
  for (const CornerHandle& h : rect) EXPECT_FALSE(h.inside);
  // The same rectangle run clockwise still has outside corners.
  for (const CornerHandle& h : cornerHandles(reversePath(rectPath(0, 0, 40, 30)))) EXPECT_FALSE(h.inside);

  // An L has six corners, and only the one at (15, 15) turns the other way.
  const Path ell = pathFromPoints({{0, 0}, {40, 0}, {40, 15}, {15, 15}, {15, 40}, {0, 40}}, true);
  int inside = 0;
  for (const CornerHandle& h : cornerHandles(ell)) inside += h.inside;
  EXPECT_EQ(cornerHandles(ell).size(), 6u);
  EXPECT_EQ(inside, 1);

  // A line running into a tangent arc: no corner there; the open ends are never corners.
  Path tangent = newPath(false);
  moveTo(tangent, 0, 0);
  lineTo(tangent, 10, 0);
  // The quarter arc leaves (10, 0) in the direction of the line, so the heading does not jump
  // there.
  arcTo(tangent, 20, 10, bulgeForSweep(std::acos(-1) / 2));
  EXPECT_TRUE(cornerHandles(tangent).empty());
  // An open rail has no interior to tell inside from outside, so the direction of travel decides:
  // the profile lies on the right.
  const auto open = cornerHandles(lineProfile({{0, 0}, {10, 0}, {10, -10}}));
  ASSERT_EQ(open.size(), 1u);
  EXPECT_TRUE(open[0].inside);  // a right turn turns toward the profile
}

// The far edge's corners are found again among the offset's vertices: the second offset matches its
// corner choices by vertex.
TEST(MouldingGuide, InsideCornerApexIsAVertexOfTheFarEdge) {
  MouldingParams p = initMouldingParams();
  const Path ell = pathFromPoints({{0, 0}, {40, 0}, {40, 15}, {15, 15}, {15, 40}, {0, 40}}, true);
  for (double d : {3.0, 7.3, 12.0}) {
    const MouldingGuide g = mouldingGuide(ell, 0.01, d, p);
    ASSERT_EQ(g.corners.size(), 1u) << d;
    // Both sides of the corner at (15, 15) move out by d, so their offsets meet at (15 + d, 15 +
    // d).
    EXPECT_LT(std::hypot(g.corners[0].x - (15 + d), g.corners[0].y - (15 + d)), 1e-4) << d;
    // The corner choice is tied to that vertex by its coordinates, while the other corners stay
    // round. For d = 3 the vertex is (18, 18) and the mitre point (17, 17). A rounded corner would
    // pass about 0.41 from that point, so the limit of 1e-3 tells the two apart.
    const Polygons again = offsetPolygons(g.curves, -1, 0.01, JoinKind::round, {{{g.corners[0].x, g.corners[0].y}, JoinKind::miter}});
    // The crease survives the second offset: a vertex on the mitre line at distance 1 from both sides.
    double best = 1e9;
    for (const Polyline& r : again) {
      for (Vec2 q : r) best = std::min(best, std::hypot(q.x - (14 + d), q.y - (14 + d)));
    }
    EXPECT_LT(best, 1e-3) << d;
  }
}

// Collects one question for the oracle as text. Write the rail, the distances and the curves
// first, then call hausdorff, which runs the script and returns the distance it prints.
struct OracleRun {
  std::ostringstream text;
  // 17 digits carry a double through text without loss, so rounding in the file adds nothing to
  // the distance.
  OracleRun() { text.precision(17); }
  double hausdorff() {
    const char* dir = std::getenv("MIRSEL_TEST_TMP");
    static int serial = 0;
    // The process id and the counter keep the names apart when several tests or processes run side
    // by side.
    const std::string path = std::string(dir ? dir : "/tmp") + "/moulding-" + std::to_string(getpid()) + "-" +
                             std::to_string(serial++) + ".txt";
    testsupport::writeFile(path, text.str());
    std::string out;
    const int rc = testsupport::runTool(
        {"/usr/bin/python3", std::string(MIRSEL_SOURCE_DIR) + "/tests/operations/data/moulding_oracle.py", path}, out);
    // Removed before the exit code is checked, so a failing script leaves no file behind.
    std::remove(path.c_str());
    EXPECT_EQ(rc, 0) << out;
    std::istringstream in(out);
    std::string name;
    // With no output this value stays, and it is far beyond the limit the caller allows.
    double v = 1e9;
    in >> name >> v;
    return v;
  }
};

// A rail with its corner settings, and the joins the oracle must use for the two offsets: out to
// the far edge and back to the pass.
struct PassCase {
  const char* what;
  std::vector<Vec2> rail;
  bool closed;
  bool sharpDefault;
  std::vector<MouldingCorner> overrides;
  const char* farJoin;
  const char* backJoin;
};

// A pass is not a direct offset of the rail: the rail goes out to the far edge and then back. An
// outside corner takes its shape on the way out and an inside corner on the way back. That is why
// mitring just the inside corner of the L leaves the far join round and makes the back join a
// mitre.
TEST(MouldingGuide, PassCurvesMatchShapelysTwoStepOffset) {
  const std::vector<Vec2> square{{0, 0}, {30, 0}, {30, 30}, {0, 30}};
  const std::vector<Vec2> ell{{0, 0}, {40, 0}, {40, 15}, {15, 15}, {15, 40}, {0, 40}};
  std::vector<Vec2> ellCw(ell.rbegin(), ell.rend());
  const std::vector<Vec2> zig{{0, 0}, {30, 0}, {30, -25}, {60, -25}, {75, 0}};
  const std::vector<PassCase> cases = {
      {"square rolled", square, true, false, {}, "round", "round"},
      {"square mitred", square, true, true, {}, "mitre", "mitre"},
      {"L, all rolled", ell, true, false, {}, "round", "round"},
      {"L, all mitred", ell, true, true, {}, "mitre", "mitre"},
      {"L rolled, inside corner mitred (crease)", ell, true, false, {{15, 15, true}}, "round", "mitre"},
      {"L clockwise, rolled", ellCw, true, false, {}, "round", "round"},
      {"open zigzag rolled", zig, false, false, {}, "round", "round"},
      {"open zigzag mitred", zig, false, true, {}, "mitre", "mitre"},
  };
  // The width of the whole moulding, and so the largest u.
  const double far = 12;
  for (const PassCase& c : cases) {
    MouldingParams p = initMouldingParams();
    p.sharpCorners = c.sharpDefault;
    p.corners = c.overrides;
    const MouldingGuide g = mouldingGuide(pathFromPoints(c.rail, c.closed), 0.01, far, p);
    ASSERT_TRUE(guideUsable(g)) << c.what;
    // u is the distance from the rail: 0 steps back the full 12 and lands on the rail, 12 is the
    // far edge itself, and the others lie between.
    for (double u : {0.0, 4.0, 9.5, 12.0}) {
      const Polygons curves = passCurves(g, u, 0.01);
      ASSERT_FALSE(curves.empty()) << c.what << " u " << u;
      OracleRun q;
      q.text << "rail " << (c.closed ? 1 : 0);
      for (Vec2 v : c.rail) q.text << ' ' << v.x << ' ' << v.y;
      // The oracle gets the step back, not u: for u = 4 it is 12 - 4 = 8.
      q.text << "\nfar " << far << ' ' << c.farJoin << "\npass " << far - u << ' ' << c.backJoin << '\n';
      for (const Polyline& l : curves) {
        q.text << "curve";
        for (Vec2 v : l) q.text << ' ' << v.x << ' ' << v.y;
        q.text << '\n';
      }
      // Three times the tolerance of 0.01, since both offsets and the arcs on either side are
      // approximated.
      EXPECT_LT(q.hausdorff(), 0.03) << c.what << " u " << u;
    }
  }
}

// Reversing a closed rail must reverse its passes without moving them, hence equal areas of
// opposite sign. In the last check an inset of 20 is more than half of the 30 mm square, so
// nothing is left of it.
TEST(MouldingGuide, PassesRunInTheRailsDirection) {
  MouldingParams p = initMouldingParams();
  const std::vector<Vec2> square{{0, 0}, {30, 0}, {30, 30}, {0, 30}};
  const std::vector<Vec2> cw(square.rbegin(), square.rend());
  const MouldingGuide a = mouldingGuide(pathFromPoints(square, true), 0.01, 10, p);
  const MouldingGuide b = mouldingGuide(pathFromPoints(cw, true), 0.01, 10, p);
  const Polygons pa = passCurves(a, 5, 0.01), pb = passCurves(b, 5, 0.01);
  ASSERT_EQ(pa.size(), 1u);
  ASSERT_EQ(pb.size(), 1u);
  EXPECT_TRUE(isCcw(pa[0]));
  EXPECT_FALSE(isCcw(pb[0]));
  EXPECT_NEAR(polygonArea(pa[0]), -polygonArea(pb[0]), 1e-6);
  // A pass that the inward offset wipes out gives no curves.
  EXPECT_TRUE(passCurves(a, -20, 0.01).empty());
}

// On an open rail every other pass runs backwards, which saves the trip back to the start.
TEST(MouldingGuide, OpenPassesGoBackAndForth) {
  MouldingParams p = initMouldingParams();
  const MouldingGuide g = mouldingGuide(lineProfile({{0, 0}, {100, 0}}), 0.01, 20, p);
  ToolpathData tp;
  tp.safeZ = 5;
  // As a lift height, minus infinity means no lift at all: the tool feeds straight across to the
  // next pass.
  const double inf = std::numeric_limits<double>::infinity();
  // Three passes: forward, back, forward.
  emitPasses(tp, g, {0, 1, 2}, {-1, -1.5, -2}, {5, -inf, 0.5}, setupMoulding(), 0.01, RampKind::rkNone, 0, 0);
  std::vector<Move> feeds;
  for (const Move& m : tp.moves) {
    if (m.kind == MoveKind::feed) feeds.push_back(m);
  }
  // Three feeds along the rail and one across between the first two passes. The change to the
  // third pass goes by the lift and adds none.
  ASSERT_EQ(feeds.size(), 4u);
  // First pass forward along y = 0, second backward at y = -1 reached by a feed across, third forward
  // at y = -2 reached over a low lift at 0.5.
  EXPECT_NEAR(tp.moves[0].z, 5, 1e-9);
  size_t safeRapids = 0;
  // A bool adds as 0 or 1. A count of one means that neither the changes between passes nor the
  // end go back up to the safe height.
  for (const Move& m : tp.moves) safeRapids += m.kind == MoveKind::rapid && m.z >= 5 - 1e-9;
  EXPECT_EQ(safeRapids, 1u);
  std::vector<Vec3> ends;
  for (const Move& m : tp.moves) ends.push_back({m.x, m.y, m.z});
  // The pass ends: (100, 0), then back to (0, -1), then (100, -2).
  auto reached = [&](double x, double y, double z) {
    for (Vec3 e : ends) {
      if (std::fabs(e.x - x) < 1e-6 && std::fabs(e.y - y) < 1e-6 && std::fabs(e.z - z) < 1e-9) return true;
    }
    return false;
  };
  EXPECT_TRUE(reached(100, 0, -1));
  EXPECT_TRUE(reached(0, -1, -1.5));
  EXPECT_TRUE(reached(100, -2, -2));
  EXPECT_TRUE(reached(0, -1, 0.5));  // lifted to 0.5 before crossing to the third pass
  EXPECT_NEAR(tp.moves.back().x, 100, 1e-6);
}

TEST(MouldingOp, SampleStep) {
  // Between the first two cases just the second argument falls, from 10 to 0.1, and the step
  // becomes ten times finer.
  EXPECT_DOUBLE_EQ(mouldingSampleStep(3, 10), 0.05);
  EXPECT_DOUBLE_EQ(mouldingSampleStep(3, 0.1), 0.005);
  EXPECT_DOUBLE_EQ(mouldingSampleStep(1, 1), 0.025);
}

// Across extent of the finishing passes on a straight open rail along x: u = -y.
std::pair<double, double> acrossRange(const ToolpathData& tp) {
  // The limits start the wrong way round so that the first feed sets both. A toolpath without
  // feeds returns them as they are, and the checks on the range fail.
  double lo = 1e9, hi = -1e9;
  for (const Move& m : tp.moves) {
    if (m.kind != MoveKind::feed) continue;
    lo = std::min(lo, -m.y);
    hi = std::max(hi, -m.y);
  }
  return {lo, hi};
}

TEST(MouldingOp, AutoBoundaryAtSteepEndsOnly) {
  const std::vector<Path> rails{lineProfile({{0, 0}, {100, 0}})};
  const Tool tool = ball(6, 1);
  MouldingParams p = initMouldingParams();
  // A groove with vertical walls at both ends: the tool cannot reach the ends' floors.
  const Path steep = lineProfile({{0, 0}, {0, -4}, {20, -4}, {20, 0}});
  auto tps = mouldingOp(rails, steep, tool, p, setupMoulding(), "M");
  ASSERT_EQ(tps.size(), 1u);
  auto [lo, hi] = acrossRange(*tps[0]);
  // The ball's radius is 3, and the passes go 1.1 times that beyond each end: -3.3 and 20 + 3.3.
  EXPECT_NEAR(lo, -3.3, 1e-6);
  EXPECT_NEAR(hi, 23.3, 1e-6);
  EXPECT_EQ(tps[0]->name, "M");
  EXPECT_EQ(tps[0]->opKind, "Moulding");

  // Level for more than the tool's radius at both ends: no extra travel.
  const Path level = lineProfile({{0, 0}, {5, 0}, {10, -3}, {15, 0}, {20, 0}});
  tps = mouldingOp(rails, level, tool, p, setupMoulding(), "M");
  ASSERT_EQ(tps.size(), 1u);
  std::tie(lo, hi) = acrossRange(*tps[0]);
  EXPECT_NEAR(lo, 0, 1e-6);
  EXPECT_NEAR(hi, 20, 1e-6);
  // The deepest pass reaches the profile's bottom (a ball touching the V's floor stands on it).
  double deepest = 0;
  for (const Move& m : tps[0]->moves) deepest = std::min(deepest, m.z);
  // The V's sides rise 3 over 5, a slope of 0.6, so a touching ball has its centre 3 * sqrt(1 +
  // 0.36) = 3.499 above the point of the V. Its tip is 3 below the centre, at about -2.501, and so
  // never gets to -3.
  EXPECT_NEAR(deepest, -3 + 3 * std::sqrt(1.36) - 3, 0.01);
}

TEST(MouldingOp, ClearanceToolpath) {
  const std::vector<Path> rails{lineProfile({{0, 0}, {100, 0}})};
  // The groove is 10 wide, so the 6 mm clearance tool still fits with the allowance of 0.5 on each
  // side.
  const Path groove = lineProfile({{0, 0}, {5, 0}, {5, -6}, {15, -6}, {15, 0}, {20, 0}});
  MouldingParams p = initMouldingParams();
  p.useClearance = true;
  p.clearanceTool = endMillMoulding(6, 2);
  auto tps = mouldingOp(rails, groove, ball(3, 0.5), p, setupMoulding(), "M");
  // The clearance toolpath comes first in the list, before the finishing one.
  ASSERT_EQ(tps.size(), 2u);
  EXPECT_EQ(tps[0]->name, "M [Clear]");
  EXPECT_EQ(tps[0]->tool, p.clearanceTool);
  // Levels every 2 mm down to the deepest the clearance tool can go with its allowance.
  std::set<double> levels;
  for (const Move& m : tps[0]->moves) {
    if (m.kind == MoveKind::feed) levels.insert(m.z);
  }
  ASSERT_FALSE(levels.empty());
  // The floor at -6 plus the allowance of 0.5 gives -5.5. With a pass depth of 2 the levels are
  // -2, -4 and -5.5, the last step being the shorter one.
  EXPECT_NEAR(*levels.begin(), -5.5, 1e-9);
  EXPECT_EQ(levels.size(), 3u);

  // A profile the clearance tool never has to go below the top for: only the finishing toolpath.
  const Path bump = lineProfile({{0, 0}, {10, 0}});
  p.gapAbove = 0;
  tps = mouldingOp(rails, bump, ball(3, 0.5), p, setupMoulding(), "M");
  ASSERT_EQ(tps.size(), 1u);
  EXPECT_EQ(tps[0]->name, "M");
}

TEST(MouldingOp, NothingWithoutAValidProfileOrRail) {
  const std::vector<Path> rails{lineProfile({{0, 0}, {100, 0}})};
  MouldingParams p = initMouldingParams();
  // A profile without width, no rail at all and a rail of a single point each give an empty list,
  // not a toolpath without moves.
  EXPECT_TRUE(mouldingOp(rails, lineProfile({{0, 0}, {0, 5}}), ball(6, 1), p, setupMoulding(), "M").empty());
  EXPECT_TRUE(mouldingOp({}, lineProfile({{0, 0}, {5, 0}}), ball(6, 1), p, setupMoulding(), "M").empty());
  EXPECT_TRUE(mouldingOp({lineProfile({{1, 1}})}, lineProfile({{0, 0}, {5, 0}}), ball(6, 1), p, setupMoulding(), "M").empty());
}

TEST(MouldingOp, ClosedRailLoops) {
  const std::vector<Path> rails{rectPath(0, 0, 50, 40)};
  MouldingParams p = initMouldingParams();
  // The profile starts with a drop of 3 at the rail, so the passes get the extra travel there, to
  // the inside of the rectangle.
  const Path cove = lineProfile({{0, 0}, {0, -3}, {3, -6}, {8, -6}});
  auto tps = mouldingOp(rails, cove, ball(6, 1), p, setupMoulding(), "M");
  ASSERT_EQ(tps.size(), 1u);
  ASSERT_FALSE(tps[0]->moves.empty());
  // The finished toolpath ends at the safe height, and its time has been worked out.
  EXPECT_NEAR(tps[0]->moves.back().z, 5, 1e-9);
  EXPECT_GT(tps[0]->time, 0);
  // The vertical start of the profile sends the passes 1.1 R inside the rail, and no further.
  for (const Move& m : tps[0]->moves) {
    if (m.kind == MoveKind::feed) {
      // The empty middle starts at 1.1 * 3 = 3.3 from each side of the 50 by 40 rail, plus 0.01
      // for the tolerance: 3.31 to 46.69 in x and 3.31 to 36.69 in y. The check looks at the end
      // points of the feeds.
      EXPECT_FALSE(m.x > 3.31 && m.x < 46.69 && m.y > 3.31 && m.y < 36.69);
    }
  }
}

}  // namespace
}  // namespace mirsel
