// Generators by kind: the inputs a request hands each generator (Moulding's rails and profile
// above all), the remaining-stock test against scipy, and the kinds without generator.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "actions/calcrequest.h"
#include "actions/generate.h"
#include "base/jsontree.h"
#include "calc_support.h"
#include "geometry/path.h"
#include "support/testsupport.h"

namespace mirsel {
namespace {

// Runs a request gathered from a live document through generateOperation and checks the toolpaths
// that come back, so gathering and generating are tested as one chain. Requests name their sources
// by id, so an object has to be in app.document before gather is called. Two tests leave that
// chain: one compares insideRemainingStock point by point with an outside reference, the other
// fills a CalcRequest by hand and rebuilds the material model from it.
class GenerateTest : public CalcTest {
 protected:
  CalcRequest gather(OpKindCode kind, const Operation& op, const std::vector<int32_t>& ids) {
    StockSimRequest sim;
    CalcRequest r;
    gatherCalcRequest(app, kind, op, ids, 0, sim, r);
    return r;
  }
  DocObject line(std::vector<Vec2> points) {
    return addPathObject(*app.document, pathFromPoints(points, false), "Line");
  }
};

TEST(RemainingStock, InsideTestEqualsTheScipyReference) {
  std::mt19937 rng(18);
  std::uniform_real_distribution<double> unit(0, 1);
  HeightGridPtr grid = newHeightGrid(23, 17, -4.5, 2.25, 1.75, 0);
  // The heights lie between -5.5 and 0.5, so with the cap at 0 about one cell in twelve reaches
  // above it.
  for (float& v : grid->data) v = static_cast<float>(-6 * unit(rng) + 0.5);  // some cells above the cap
  // One cell without a number brings the missing height into the comparison: points that sample it
  // must get the same answer from both sides.
  grid->data[40] = std::nanf("");
  const Bounds bounds{-3, 4, 30, 25};
  const RemainingStock stock = remainingStockOf(bounds, 0.0, grid);
  Json q = Json::object();
  q["grid"] = oracleGridJson(*grid);
  q["bounds"] = Json::array({bounds.minX, bounds.minY, bounds.maxX, bounds.maxY});
  q["cap"] = 0.0;
  Json points = Json::array();
  std::vector<bool> ours;
  // Stores the point and our answer at the same index, because the reply is looked up as "p" plus
  // that index. The two pushes belong together.
  auto ask = [&](double x, double y, double z) {
    points.push_back(Json::array({x, y, z}));
    ours.push_back(insideRemainingStock(x, y, z, stock));
  };
  // x runs from -8 to 37, y from 0 to 30 and z from -7 to 1, so the points fall on both sides of
  // the bounds and above and below the heights.
  for (int i = 0; i < 400; ++i) ask(-8 + 45 * unit(rng), 0 + 30 * unit(rng), -7 + 8 * unit(rng));
  // The bounds themselves count as inside; just past them does not.
  ask(-3, 10, -20);
  ask(30, 25, -20);
  ask(30.000001, 10, -20);
  ask(10, 3.999999, -20);
  q["points"] = points;
  const auto want = askCalcOracle("inside", q);
  ASSERT_EQ(want.size(), ours.size());
  for (size_t i = 0; i < ours.size(); ++i) EXPECT_EQ(ours[i] ? 1.0 : 0.0, want.at("p" + std::to_string(i))) << i;
  // The last four points asked are the hand-picked ones, counted from the end. Another ask after
  // them would shift these indices.
  EXPECT_TRUE(ours[ours.size() - 4]);
  EXPECT_TRUE(ours[ours.size() - 3]);
  EXPECT_FALSE(ours[ours.size() - 2]);
  EXPECT_FALSE(ours[ours.size() - 1]);
}

TEST_F(GenerateTest, MouldingTakesTheLastSourceAsProfileAndTheOthersAsRails) {
  DocObject rail = line({{20, 100}, {250, 100}});
  DocObject profile = line({{5, 0}, {7, 3}, {15, 1}});
  DocObject spare1 = line({{0, 0}, {1, 9}}), spare2 = line({{3, 3}, {9, 0}});
  DocObject profileGroup = groupObjects(*app.document, {profile, spare1, spare2});
  // Has the same points as the profile inside the group, so the plain run serves as the expected
  // result for the grouped one.
  DocObject solo = line({{5, 0}, {7, 3}, {15, 1}});
  auto empty = std::make_shared<DocObjectData>();  // a picture: no paths
  empty->kind = ObjKind::bitmap;
  addObject(*app.document, empty);
  Operation op = initOperation();
  op.toolIdx = 0;
  const std::vector<Toolpath> plain = generateOperation(gather(OpKindCode::moulding, op, {rail->id, solo->id}));
  ASSERT_FALSE(plain.empty());
  ASSERT_FALSE(plain[0]->moves.empty());
  // A profile object with three paths: the first is the profile, the other two are dropped.
  const std::vector<Toolpath> grouped = generateOperation(gather(OpKindCode::moulding, op, {rail->id, profileGroup->id}));
  ASSERT_EQ(grouped.size(), plain.size());
  for (size_t i = 0; i < plain.size(); ++i) {
    ASSERT_EQ(grouped[i]->moves.size(), plain[i]->moves.size());
    for (size_t k = 0; k < plain[i]->moves.size(); ++k) {
      EXPECT_EQ(grouped[i]->moves[k].x, plain[i]->moves[k].x);
      EXPECT_EQ(grouped[i]->moves[k].z, plain[i]->moves[k].z);
    }
    // The toolpath keeps the ids as they were requested: the group's own id, not that of the path
    // taken out of it.
    EXPECT_EQ(grouped[i]->sourceIds, (std::vector<int32_t>{rail->id, profileGroup->id}));
    EXPECT_EQ(grouped[i]->params, nullptr);
  }
  // No profile: the last source has no path, or there is no source at all.
  EXPECT_TRUE(generateOperation(gather(OpKindCode::moulding, op, {rail->id, empty->id})).empty());
  EXPECT_TRUE(generateOperation(gather(OpKindCode::moulding, op, {})).empty());
}

TEST_F(GenerateTest, KindsWithoutGeneratorGiveNothing) {
  // A closed path that other kinds can cut, so an empty result comes from the kind and not from a
  // missing source.
  DocObject r = addPathObject(*app.document, rectPath(10, 10, 50, 30), "R");
  for (int kind : {53, 30, 28, 47, 0})
    EXPECT_TRUE(generateOperation(gather(toOpKindCode(kind), initOperation(), {r->id})).empty()) << kind;
}

TEST_F(GenerateTest, TheMaterialModelIsRebuiltFromThePlainValues) {
  CalcRequest r;
  r.surfaceGrid = GridValues{3, 2, 1, 2, 0.5, {0, -1, -2, -3, -4, -5}};
  r.surfaceTopZ = 0;
  r.surfaceBottomZ = -18;
  r.surfaceOffset = -2;
  const MachiningModel m = materialModelOf(r);
  ASSERT_TRUE(m.grid);
  EXPECT_EQ(m.grid->w, 3);
  EXPECT_EQ(m.grid->data, r.surfaceGrid.data);
  EXPECT_EQ(m.grid->cell, 0.5);
  EXPECT_EQ(m.top, 0);
  EXPECT_EQ(m.bottom, -18);
  EXPECT_EQ(m.base, -2);
  // The request keeps its own values.
  m.grid->data[0] = 9;
  EXPECT_EQ(r.surfaceGrid.data[0], 0);
}

TEST_F(GenerateTest, AProfileRequestBecomesAProfileOfItsSources) {
  DocObject r = addPathObject(*app.document, rectPath(10, 10, 100, 50), "R");
  Operation op = initOperation();
  op.profile.cutDepth = 6;
  const std::vector<Toolpath> out = generateOperation(gather(OpKindCode::profile, op, {r->id}));
  ASSERT_EQ(out.size(), 1u);
  const Bounds3 b = cutBounds(*out[0]);
  // Outside a 100 x 50 rectangle with a 6 mm cutter, 6 mm deep.
  EXPECT_NEAR(b.min.x, 7, 1e-6);
  // The right side lies at 10 + 100 = 110, and half the 6 mm cutter puts the centre at 113. On the
  // left it is 10 - 3 = 7.
  EXPECT_NEAR(b.max.x, 113, 1e-6);
  EXPECT_NEAR(b.min.z, -6, 1e-9);
  EXPECT_EQ(out[0]->sourceIds, (std::vector<int32_t>{r->id}));
}

}  // namespace
}  // namespace mirsel
