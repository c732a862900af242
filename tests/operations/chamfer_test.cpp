// The Chamfer operation: pass plans of the Part's cases, its JSON, and every pass at its offset from
// the vectors (shapely's Hausdorff distance, tests/toolpaths/data/clearing_oracle.py).
#include "operations/chamfer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "support/toolpaths/oracle.h"
#include "base/jsontree.h"
#include "geometry/path.h"
#include "geometry/polyline.h"

namespace mirsel {
namespace {

using camtest::OracleCase;
using camtest::ringsByZ;

// With an included angle of 90 degrees the half angle is 45, so width and depth of the chamfer are
// equal and the expected offsets below can be read off directly. A flute length of 0 does not stop
// the plans from getting their passes.
Tool vbit90(double passDepth, double stepover) {
  Tool t = newTool("v", ToolKind::vBit, 12.7);
  t->includedAngle = 90;
  t->passDepth = passDepth;
  t->stepover = stepover;
  t->fluteLength = 0;
  return t;
}

Tool flat(double diameter, double stepover) {
  Tool t = newTool("e", ToolKind::endMill, diameter);
  t->passDepth = 0;
  t->stepover = stepover;
  t->fluteLength = 0;
  return t;
}

// The two expected lists must be equally long, as one index runs through both. The count is
// asserted first because the loop indexes the plan by the expected size. A failed assertion leaves
// only this helper, and the calling test goes on.
void expectPlan(const ChamferPlan& plan, const std::vector<double>& offsets, const std::vector<double>& depths,
                const char* what) {
  ASSERT_EQ(plan.passCount, static_cast<int32_t>(offsets.size())) << what;
  for (size_t i = 0; i < offsets.size(); ++i) {
    EXPECT_NEAR(plan.offsets[i], offsets[i], 1e-9) << what << " pass " << i;
    EXPECT_NEAR(plan.depths[i], depths[i], 1e-9) << what << " pass " << i;
  }
}

TEST(Chamfer, Plans) {
  ChamferParams p = initChamferParams();
  expectPlan(chamferPlan(vbit90(0, 0), p), {0}, {3}, "V-bit, one pass");
  EXPECT_TRUE(chamferPlan(vbit90(0, 0), p).angleFromTool);
  // The default face is 3 wide and 3 deep, so a pass depth of 1 gives three passes. At 45 degrees
  // each pass stands off by the depth still to go: 3 - 1 = 2, then 1, then 0.
  expectPlan(chamferPlan(vbit90(1, 0), p), {2, 1, 0}, {1, 2, 3}, "V-bit, pass depth 1");
  ChamferParams wide = p;
  wide.width = 10;
  // At 45 degrees a cutter of diameter 12.7 covers only its radius, 6.35, in depth. The face is 10
  // deep, so one pass goes to 6.35 at offset 10 - 6.35 = 3.65 and a second to the full depth at
  // offset 0.
  expectPlan(chamferPlan(vbit90(0, 1), wide), {3.65, 0}, {6.35, 10}, "V-bit, width 10");
  ChamferParams none = p;
  none.width = 0;
  expectPlan(chamferPlan(vbit90(0, 0), none), {0}, {0}, "nothing to cut: one pass at the start depth");
  ChamferPlan f = chamferPlan(flat(6, 1), p);
  // The face is 3 * 1.414 = 4.24 long. A stepover of at most 1 needs five steps, each moving 3 / 5
  // = 0.6 sideways and 0.6 down.
  expectPlan(f, {-0.6, -1.2, -1.8, -2.4, -3.0}, {0.6, 1.2, 1.8, 2.4, 3.0}, "flat end mill at 45 degrees");
  EXPECT_TRUE(f.pointContact);
  EXPECT_DOUBLE_EQ(f.contactInner, 3);
  EXPECT_DOUBLE_EQ(f.contactOuter, 3);
  EXPECT_FALSE(f.angleFromTool);
  // Slope 1: offsets measured from the far edge; the deepest pass lies beyond the face.
  ChamferParams away = p;
  away.slope = 1;
  // The depths are those of slope 0, while each offset is the depth plus 3, from 0.6 + 3 = 3.6 to
  // 3 + 3 = 6.0.
  expectPlan(chamferPlan(flat(6, 1), away), {3.6, 4.2, 4.8, 5.4, 6.0}, {0.6, 1.2, 1.8, 2.4, 3.0}, "slope 1");
  // A cutter whose cutting part never reaches the face.
  Tool shortFlutes = flat(6, 1);
  shortFlutes->fluteLength = -1;
  Tool noFlutes = vbit90(0, 0);
  noFlutes->fluteLength = 1e-12;
  noFlutes->tipDiameter = 0;
  ChamferPlan nr = chamferPlan(noFlutes, p);
  EXPECT_FALSE(nr.noReach);  // the tip itself still reaches
  Tool ball = newTool("b", ToolKind::ballNose, 6);
  ball->fluteLength = 1e-9;
  ball->includedAngle = 0;
  EXPECT_GT(chamferPlan(ball, p).passCount, 0);
}

TEST(Chamfer, AngleAndSize) {
  ChamferParams p = initChamferParams();
  p.angle = 95;
  // The end mill takes its angle from the parameters, where 95 is held at 89. The V-bit in the
  // next check ignores the parameter and uses half its included angle.
  EXPECT_EQ(chamferHalfAngle(flat(6, 1), p), 89);
  EXPECT_EQ(chamferHalfAngle(vbit90(0, 0), p), 45);
  Tool blunt = vbit90(0, 0);
  // Half of 179.6 is 89.8 degrees, beyond the 89 an angle is held at, so such a blunt bit no
  // longer sets the chamfer angle.
  blunt->includedAngle = 179.6;
  EXPECT_FALSE(toolSetsChamferAngle(blunt));
  setChamferDepth(p, 2, 45);
  EXPECT_EQ(p.keep, 1);
  EXPECT_NEAR(p.width, 2, 1e-12);
  // The depth rules since the setter put keep at 1, so a negative depth written straight into the
  // field must bring both width and depth to 0, although the stored width is still 2.
  p.depth = -1;
  EXPECT_EQ(chamferSize(p, 45), (std::pair<double, double>{0, 0}));
  setChamferWidth(p, 3, 60);
  EXPECT_EQ(p.keep, 0);
  // The half angle is measured from the tool axis, so depth is width / tan(angle): 3 / tan 60 is
  // about 1.73.
  EXPECT_NEAR(p.depth, 3 / std::tan(std::numbers::pi / 3), 1e-12);
}

TEST(Chamfer, Json) {
  ChamferParams p = initChamferParams();
  // The text is compared as a whole, so key order and number format are fixed as well. A new or
  // moved field has to be entered here too.
  EXPECT_EQ(jsonText(chamferToJson(p)),
            R"({"startDepth":0.0,"width":3.0,"depth":3.0,"keep":0,"angle":45.0,"side":1,"slope":0,"direction":0,)"
            R"("overcut":0.0,"allowance":0.0,"sharpCorners":true,"ramp":{"kind":0,"distance":10.0},)"
            R"("lead":{"kind":0,"length":3.0},"overlap":0.0})");
  // Each reader converts its field to double so that one table can hold flags, enums and lengths.
  // The lambdas capture nothing, which lets them convert to a plain function pointer.
  struct Case {
    const char* json;
    double (*read)(const ChamferParams&);
    double want;
  };
  // A number out of range is moved to the nearest allowed value, as side -3 to 0 and lead kind 7
  // to 2. A value of the wrong type, or a root that is no object, leaves the default in place.
  const Case cases[] = {
      {R"({"side":2})", [](const ChamferParams& c) { return double(c.side); }, 1},
      {R"({"keep":5})", [](const ChamferParams& c) { return double(c.keep); }, 1},
      {R"({"ramp":null})", [](const ChamferParams& c) { return c.ramp.distance; }, 10},
      {R"({"width":4})", [](const ChamferParams& c) { return c.width; }, 4},
      {R"({"width":"nan"})", [](const ChamferParams& c) { return c.width; }, 3},
      {R"({"side":1.0})", [](const ChamferParams& c) { return double(c.side); }, 1},
      {R"({"side":-3})", [](const ChamferParams& c) { return double(c.side); }, 0},
      {R"({"lead":{"kind":7,"length":2}})", [](const ChamferParams& c) { return double(c.lead.kind); }, 2},
      {R"({"lead":{"kind":7,"length":2}})", [](const ChamferParams& c) { return c.lead.length; }, 2},
      {R"({"sharpCorners":1})", [](const ChamferParams& c) { return double(c.sharpCorners); }, 1},
      {R"([1,2])", [](const ChamferParams& c) { return c.depth; }, 3},
  };
  for (const Case& c : cases) EXPECT_EQ(c.read(chamferFromJson(parseJson(c.json))), c.want) << c.json;
  p.overcut = 1.5;
  p.lead.kind = LeadKind::arc;
  // Lead positions are not carried through the JSON: the copy read back keeps overcut and lead
  // kind but has an empty list.
  p.lead.positions.push_back({1, 0.5, 0.5});
  ChamferParams back = chamferFromJson(chamferToJson(p));
  EXPECT_EQ(back.overcut, 1.5);
  EXPECT_EQ(back.lead.kind, LeadKind::arc);
  EXPECT_TRUE(back.lead.positions.empty());
}

TEST(Chamfer, OverlapWrapsAtMostFourTimes) {
  const Polyline ring{{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  // The ring is 4 long. From (0, 0) a length of 2.5 passes (1, 0) and (1, 1) and ends half way
  // along the top edge. The start point itself is not in the result.
  EXPECT_EQ(ringPointsToLength(ring, 2.5), (Polyline{{1, 0}, {1, 1}, {0.5, 1}}));
  // A length of 1000 would be 250 laps; four laps of four vertices give 16 points.
  EXPECT_EQ(ringPointsToLength(ring, 1000).size(), 16u);
}

TEST(Chamfer, PassesLieAtTheirOffsets) {
  const std::vector<Path> paths{rectPath(0, 0, 40, 30), rectPath(15, 10, 10, 8)};
  const OpSetup setup = camtest::jobSetup();
  struct Case {
    const char* what;
    Tool tool;
    CutSide side;
    uint8_t slope;
    bool sharp;
  };
  const Case cases[] = {
      {"flat, inside", flat(6, 1), CutSide::inside, 0, true},
      {"flat, outside, round", flat(6, 1), CutSide::outside, 0, false},
      {"V-bit with passes, outside, slope 1", vbit90(1, 0), CutSide::outside, 1, true},
  };
  for (const Case& c : cases) {
    ChamferParams p = initChamferParams();
    p.side = c.side;
    p.slope = c.slope;
    p.sharpCorners = c.sharp;
    const ChamferPlan plan = chamferPlan(c.tool, p);
    Toolpath tp = chamferOp(paths, c.tool, p, setup, "C");
    EXPECT_EQ(tp->opKind, "Chamfer");
    auto rings = ringsByZ(*tp);
    // The rings are keyed by z, so the sizes agree only if no two passes share a depth.
    ASSERT_EQ(rings.size(), static_cast<size_t>(plan.passCount)) << c.what;
    for (int k = 0; k < plan.passCount; ++k) {
      // The start depth is 0, so a pass lies at minus its depth. The lookup compares doubles
      // exactly, without a tolerance.
      const double z = -plan.depths[static_cast<size_t>(k)];
      ASSERT_TRUE(rings.count(z)) << c.what << " " << z;
      OracleCase q;
      q.region(paths);
      // The plan's offsets do not know the side, so the sign is turned for inside: -0.6 in the
      // plan is asked for as 0.6.
      q.param("distance", plan.offsets[static_cast<size_t>(k)] * (c.side == CutSide::inside ? -1 : 1));
      // The oracle has to use the same corner style as the pass. Sharp and rounded offsets of a
      // square corner at distance 3 are 3 * 0.414 = 1.24 apart, far above the bound of 0.03.
      q.param("mitre", c.sharp);
      for (const Polyline& r : rings[z]) q.ring(r);
      EXPECT_LT(q.ask("offset").at("hausdorff"), 0.03) << c.what << " pass " << k;
    }
  }
}

TEST(Chamfer, EntriesAndEmptyInput) {
  const OpSetup setup = camtest::jobSetup();
  ChamferParams p = initChamferParams();
  EXPECT_TRUE(chamferOp({pathFromPoints({{1, 1}}, false)}, vbit90(0, 0), p, setup, "C")->moves.empty());
  // A closed path of two vertices is an open line: one plunge, one feed, one retract.
  Toolpath line = chamferOp({pathFromPoints({{0, 0}, {10, 0}}, true)}, vbit90(0, 0), p, setup, "C");
  ASSERT_EQ(line->moves.size(), 4u);
  EXPECT_EQ(line->moves[1].kind, MoveKind::plunge);
  // A linear ramp on a closed ring, then the overlap past the start.
  p.ramp.kind = RampKind::rkLinear;
  p.ramp.distance = 5;
  p.overlap = 3;
  Toolpath ramp = chamferOp({rectPath(0, 0, 20, 20)}, vbit90(0, 0), p, setup, "C");
  // From half a millimetre above the top down to the cut over the first 5 mm of the ring.
  bool ramped = false;
  for (size_t i = 0; i + 1 < ramp->moves.size(); ++i) {
    const Move &a = ramp->moves[i], &b = ramp->moves[i + 1];
    // A feed that ends at height 0.5 must be followed by a move that ends at -3 and 5 mm away in
    // the plane. A steeper or shorter ramp fails on the plane distance.
    ramped |= a.kind == MoveKind::feed && a.z == 0.5 && std::fabs(b.z + 3) < 1e-9 && std::fabs(std::hypot(b.x - a.x, b.y - a.y) - 5) < 1e-9;
  }
  EXPECT_TRUE(ramped);
  EXPECT_EQ(ramp->moves.back().kind, MoveKind::rapid);
  // Leads in and out at the start of a closed ring.
  p.ramp.kind = RampKind::rkNone;
  p.lead.kind = LeadKind::arc;
  Toolpath leads = chamferOp({rectPath(0, 0, 20, 20)}, vbit90(0, 0), p, setup, "C");
  size_t feeds = 0;
  for (const Move& m : leads->moves) feeds += m.kind == MoveKind::feed;
  // Four sides and at least 12 feeds for each arc lead make 28. The overlap of 3 is still set from
  // the ramp case and can add feeds, hence a lower bound.
  EXPECT_GE(feeds, 4u + 12u + 12u);
}

}  // namespace
}  // namespace mirsel
