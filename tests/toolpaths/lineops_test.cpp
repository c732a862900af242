// Drill, Engrave and Fluting: the moves of small cases, move by move where the order matters.
#include <gtest/gtest.h>

#include <cmath>

#include "geometry/path.h"
#include "support/toolpaths/oracle.h"
#include "toolpaths/buildutil.h"
#include "toolpaths/drill.h"
#include "toolpaths/engrave.h"
#include "toolpaths/fluting.h"

namespace mirsel {
namespace {

using camtest::jobSetup;

Tool endMillLine() {
  Tool t = newTool("e", ToolKind::endMill, 6);
  t->passDepth = 0;
  return t;
}

struct M {
  MoveKind kind;
  double x, y, z;
};

void expectMoves(const ToolpathData& tp, const std::vector<M>& want, const char* what) {
  ASSERT_EQ(tp.moves.size(), want.size()) << what;
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(tp.moves[i].kind, want[i].kind) << what << " move " << i;
    EXPECT_NEAR(tp.moves[i].x, want[i].x, 1e-9) << what << " move " << i;
    EXPECT_NEAR(tp.moves[i].y, want[i].y, 1e-9) << what << " move " << i;
    EXPECT_NEAR(tp.moves[i].z, want[i].z, 1e-9) << what << " move " << i;
  }
}

TEST(Drill, PecksRetractsAndDwell) {
  DrillParams p = initDrillParams();
  p.cutDepth = 10;
  p.peckDepth = 3;
  p.dwell = 0.5;
  Toolpath tp = drillOp({pathFromPoints({{4, 5}, {9, 9}}, false)}, endMillLine(), p, jobSetup(), "D");
  EXPECT_EQ(tp->opKind, "Drill");
  expectMoves(*tp,
              {{MoveKind::rapid, 4, 5, 5},
               {MoveKind::plunge, 4, 5, -3}, {MoveKind::rapid, 4, 5, 1}, {MoveKind::rapid, 4, 5, -2.5},
               {MoveKind::plunge, 4, 5, -6}, {MoveKind::rapid, 4, 5, 1}, {MoveKind::rapid, 4, 5, -5.5},
               {MoveKind::plunge, 4, 5, -9}, {MoveKind::rapid, 4, 5, 1}, {MoveKind::rapid, 4, 5, -8.5},
               {MoveKind::plunge, 4, 5, -10}, {MoveKind::rapid, 4, 5, 5}},
              "pecks");
  for (size_t i = 0; i < tp->moves.size(); ++i) EXPECT_EQ(tp->moves[i].dwell, i == 10 ? 0.5 : 0) << i;
}

TEST(Drill, HolePointsAndOrder) {
  DrillParams p = initDrillParams();
  p.cutDepth = 2;
  OpSetup s = jobSetup();
  s.homeX = 100;
  const std::vector<Path> paths{circlePath(10, 10, 3), pathFromPoints({{50, 0}, {60, 0}}, false),
                                rectPath(70, 0, 10, 4), Path{}};
  Toolpath tp = drillOp(paths, endMillLine(), p, s, "D");
  std::vector<Vec2> holes;
  for (const Move& m : tp->moves)
    if (m.kind == MoveKind::plunge) holes.push_back({m.x, m.y});
  ASSERT_EQ(holes.size(), 3u);
  EXPECT_NEAR(holes[0].x, 75, 1e-9);  // nearest home first: the square's middle
  EXPECT_NEAR(holes[0].y, 2, 1e-9);
  EXPECT_NEAR(holes[1].x, 50, 1e-9);  // the open line's first point
  EXPECT_NEAR(holes[2].x, 10, 1e-9);  // the circle's centre
  EXPECT_NEAR(holes[2].y, 10, 1e-9);
  // A peck depth of 0, or one at least as deep as the hole: one plunge from the safe height.
  for (double peck : {0.0, 2.0, 5.0}) {
    p.peckDepth = peck;
    Toolpath one = drillOp({circlePath(0, 0, 1)}, endMillLine(), p, s, "D");
    expectMoves(*one, {{MoveKind::rapid, 0, 0, 5}, {MoveKind::plunge, 0, 0, -2}, {MoveKind::rapid, 0, 0, 5}}, "one plunge");
  }
}

TEST(Drill, TinyPeckDepthFinishes) {
  DrillParams p = initDrillParams();
  p.cutDepth = 10;
  p.peckDepth = 1e-9;
  // Finishing is shown by the bounded number of pecks, not by the time it took.
  Toolpath tp = drillOp({circlePath(0, 0, 1)}, endMillLine(), p, jobSetup(), "D");
  EXPECT_LE(tp->moves.size(), 3u * kMaxPasses + 2);
  EXPECT_NEAR(tp->moves[tp->moves.size() - 2].z, -10, 1e-9);
}

TEST(Engrave, PathsAsTheyAre) {
  OpSetup s = jobSetup();
  // The second line's end lies nearest home, but each path is entered at its own first vertex.
  const std::vector<Path> paths{pathFromPoints({{0, 0}, {10, 0}}, false), pathFromPoints({{5, 5}}, false),
                                pathFromPoints({{30, 0}, {1, 1}}, false)};
  Toolpath tp = engraveOp(paths, endMillLine(), 0.5, s, "E");
  EXPECT_EQ(tp->opKind, "Engrave");
  expectMoves(*tp,
              {{MoveKind::rapid, 0, 0, 5}, {MoveKind::plunge, 0, 0, -0.5}, {MoveKind::feed, 10, 0, -0.5}, {MoveKind::rapid, 10, 0, 5},
               {MoveKind::rapid, 30, 0, 5}, {MoveKind::plunge, 30, 0, -0.5}, {MoveKind::feed, 1, 1, -0.5}, {MoveKind::rapid, 1, 1, 5}},
              "engrave");
  EXPECT_GT(tp->time, 0);
  // A closed path includes its closing segment.
  Toolpath sq = engraveOp({rectPath(0, 0, 2, 2)}, endMillLine(), 0, s, "E");
  EXPECT_EQ(sq->moves.size(), 7u);
  EXPECT_EQ(sq->moves[5].x, 0);
  EXPECT_EQ(sq->moves[5].y, 0);
  EXPECT_EQ(sq->moves[5].z, 0);
}

TEST(Fluting, SamplesAndDepths) {
  struct Case {
    const char* what;
    FluteRamp ramp;
    double length, rampLength;
    std::vector<double> wantSamples;  // when given: every one
    double firstSamples;              // else: the spacing of the ramp's samples
  };
  std::vector<double> full;
  for (int k = 0; k <= 12; ++k) full.push_back(0.5 * k);
  const Case cases[] = {
      {"none", FlutingRamp::none, 100, 20, {0, 100}, 0},
      {"full length, 6 mm: step 0.5", FlutingRamp::full, 6, 20, full, 0},
      {"start, 100 mm: steps of 20/24", FlutingRamp::start, 100, 20, {}, 20.0 / 24},
  };
  for (const Case& c : cases) {
    FlutingParams p = initFlutingParams();
    p.ramp = c.ramp;
    p.rampLength = c.rampLength;
    p.smooth = false;
    const Polyline line{{0, 0}, {c.length, 0}};
    FluteRampState r = fluteRamps(p, c.length);
    std::vector<double> s = fluteSamples(line, r);
    if (!c.wantSamples.empty()) {
      ASSERT_EQ(s.size(), c.wantSamples.size()) << c.what;
      for (size_t i = 0; i < s.size(); ++i) EXPECT_NEAR(s[i], c.wantSamples[i], 1e-12) << c.what;
    } else {
      EXPECT_NEAR(s[1], c.firstSamples, 1e-12) << c.what;
      EXPECT_NEAR(s[s.size() - 2], 20, 1e-12) << c.what;
      EXPECT_EQ(s.back(), 100) << c.what;
      for (double x : s)
        EXPECT_NEAR(fluteRampFactor(x, r), std::min(x / 20, 1.0), 1e-12) << c.what;
    }
  }
  // Both ends on 30 mm: the ramps meet at 15, the only point at the full depth.
  FlutingParams p = initFlutingParams();
  p.ramp = FlutingRamp::both;
  p.smooth = false;
  FluteRampState r = fluteRamps(p, 30);
  EXPECT_EQ(r.rampIn, 15);
  EXPECT_EQ(r.rampOut, 15);
  EXPECT_DOUBLE_EQ(fluteRampFactor(15, r), 1);
  EXPECT_LT(fluteRampFactor(14.9, r), 1);
  EXPECT_LT(fluteRampFactor(15.1, r), 1);
  p.smooth = true;
  EXPECT_DOUBLE_EQ(fluteRampFactor(7.5, fluteRamps(p, 30)), 0.5);
}

TEST(Fluting, Passes) {
  FlutingParams p = initFlutingParams();
  p.ramp = FlutingRamp::full;
  p.smooth = false;
  p.cutDepth = 3;
  p.passDepth = 1.5;
  p.direction = 1;
  Toolpath tp = flutingOp({pathFromPoints({{0, 0}, {6, 0}}, false), pathFromPoints({{1}}, false)}, endMillLine(), p,
                          jobSetup(), "F");
  EXPECT_EQ(tp->opKind, "Fluting");
  // Reversed: from (6, 0) to (0, 0); two passes, each plunging to the start depth at the flute's start.
  std::vector<double> ends;
  for (size_t i = 0; i < tp->moves.size(); ++i) {
    const Move& m = tp->moves[i];
    if (m.kind == MoveKind::plunge) {
      EXPECT_EQ(m.x, 6);
      EXPECT_EQ(m.z, 0);
    }
    if (m.kind == MoveKind::feed && i + 1 < tp->moves.size() && tp->moves[i + 1].kind == MoveKind::rapid) ends.push_back(m.z);
  }
  EXPECT_EQ(ends, (std::vector<double>{-1.5, -3}));
}

}  // namespace
}  // namespace mirsel
