// The Thread Mill operation: its JSON, the table of sizes, the derived values and the helix it cuts.
#include "operations/threadmill.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "base/jsontree.h"
#include "geometry/path.h"

namespace mirsel {
namespace {

// These tests run the thread mill operation on circles and open lines and read the moves it
// returns, partly by index and partly by counting the arcs round a centre. The JSON form, the
// preset table, the derived sizes and the division into levels are called directly, without moves.
// This setup and the tool builder below supply the fixed numbers that the expected heights and
// rates rest on: a safe height of 5, material down to -20 and a feed of 600. The default
// parameters, a 10 mm deep right-hand internal climb cut at 1 mm pitch, are the starting point
// that single tests change.
OpSetup setupThreadmill() {
  OpSetup s;
  s.safeZ = 5;
  s.homeZ = 20;
  s.materialBottom = -20;
  s.tolerance = 0.01;
  return s;
}

// The number of rows decides how threadLevels divides the depth: one row gives a single long
// helix, several rows give bands of one turn. The feed of 600 is the base of the rate checked in
// SixMillimetreCircle.
Tool threadMill(double diameter, int32_t rows, double pitch) {
  Tool t = newTool("thread", ToolKind::threadMill, diameter);
  t->threadTeeth = rows;
  t->threadPitch = pitch;
  t->feedRate = 600;
  t->plungeRate = 300;
  t->feedUnits = FeedUnits::mmPerMin;
  return t;
}

// Counts only arcs centred on the given point. The lead-in and lead-out arcs turn about a point
// beside it, so they drop out and the result is the number of quarter turns in the helix.
int arcsOf(const ToolpathData& tp, MoveKind kind, double cx, double cy) {
  int n = 0;
  for (const Move& m : tp.moves) n += m.kind == kind && std::fabs(m.cx - cx) < 1e-9 && std::fabs(m.cy - cy) < 1e-9;
  return n;
}

// A side outside the range goes to the nearer end, so 5 becomes external and -3 internal, and a
// negative pass count becomes 1. A value of the wrong type, such as true for the pitch, leaves the
// default standing.
TEST(ThreadMillJson, DefaultsAndClamps) {
  const ThreadMillParams p = threadMillFromJson(parseJson("{}"));
  EXPECT_EQ(p.startDepth, 0);
  EXPECT_EQ(p.cutDepth, 10);
  EXPECT_EQ(p.side, ThreadSide::internal);
  EXPECT_EQ(p.hand, ThreadHand::thRight);
  EXPECT_EQ(p.direction, CutDirection::climb);
  EXPECT_TRUE(p.useVectorSize);
  EXPECT_EQ(p.diameter, 6);
  EXPECT_EQ(p.pitch, 1);
  EXPECT_FALSE(p.tpi);
  EXPECT_EQ(p.threadDepth, 0);
  EXPECT_EQ(p.passes, 1);
  EXPECT_FALSE(p.springPass);
  EXPECT_EQ(threadMillFromJson(parseJson("{\"side\":5}")).side, ThreadSide::external);
  EXPECT_EQ(threadMillFromJson(parseJson("{\"side\":-3}")).side, ThreadSide::internal);
  EXPECT_EQ(threadMillFromJson(parseJson("{\"passes\":-2}")).passes, 1);
  EXPECT_EQ(threadMillFromJson(parseJson("{\"pitch\":2}")).pitch, 2);
  EXPECT_EQ(threadMillFromJson(parseJson("{\"pitch\":true}")).pitch, 1);
  // Compares the whole text, so the order of the keys, the decimal point on lengths and the enums
  // written as integers are all fixed by this test.
  const std::string text = jsonText(threadMillToJson(initThreadMillParams()));
  EXPECT_EQ(text,
            "{\"startDepth\":0.0,\"cutDepth\":10.0,\"side\":0,\"hand\":0,\"direction\":0,\"useVectorSize\":true,"
            "\"diameter\":6.0,\"pitch\":1.0,\"tpi\":false,\"threadDepth\":0.0,\"passes\":1,\"springPass\":false}");
}

TEST(ThreadMill, Presets) {
  const char* names[kThreadPresetCount] = {
      "M3 x 0.5",     "M4 x 0.7",     "M5 x 0.8",      "M6 x 1",       "M8 x 1.25",
      "M8 x 1 (fine)", "M10 x 1.5",   "M10 x 1.25 (fine)", "M12 x 1.75", "M12 x 1.25 (fine)",
      "M14 x 2",      "M16 x 2",      "M20 x 2.5",     "M24 x 3",      "#10-24 UNC",
      "#10-32 UNF",   "1/4\"-20 UNC", "1/4\"-28 UNF",  "5/16\"-18 UNC", "3/8\"-16 UNC",
      "3/8\"-24 UNF", "1/2\"-13 UNC", "1/2\"-20 UNF",  "5/8\"-11 UNC", "3/4\"-10 UNC"};
  const double diameters[kThreadPresetCount] = {3,     4,     5,     6,     8,      8,     10,   10,    12,
                                                12,    14,    16,    20,    24,     4.826, 4.826, 6.35, 6.35,
                                                7.9375, 9.525, 9.525, 12.7, 12.7, 15.875, 19.05};
  // The last 11 presets are inch threads, whose pitch is 25.4 divided by the threads per inch: 20
  // gives 1.27 mm. The first 14 take their pitch from the metric list.
  const double tpi[11] = {24, 32, 20, 28, 18, 16, 24, 13, 20, 11, 10};
  const double metric[14] = {0.5, 0.7, 0.8, 1, 1.25, 1, 1.5, 1.25, 1.75, 1.25, 2, 2, 2.5, 3};
  for (int i = 0; i < kThreadPresetCount; ++i) {
    EXPECT_STREQ(threadPresets[i].name, names[i]);
    EXPECT_EQ(threadPresets[i].diameter, diameters[i]);
    EXPECT_EQ(threadPresets[i].pitch, i < 14 ? metric[i] : 25.4 / tpi[i - 14]) << names[i];
    // Looking up a preset's own diameter and pitch must return the same index. This holds only
    // while no two rows share both values; M8 x 1.25 and M8 x 1, for example, differ in pitch
    // alone.
    EXPECT_EQ(threadPresetIndex(diameters[i], threadPresets[i].pitch), i) << names[i];
  }
  // The lookup allows small deviations. A pitch 0.00005 off still matches and one 0.0002 off does
  // not; for the diameter 0.0009 matches and 0.0011 does not.
  EXPECT_EQ(threadPresetIndex(6.35, 1.27), 16);
  EXPECT_EQ(threadPresetIndex(6.35, 1.27005), 16);
  EXPECT_EQ(threadPresetIndex(6.35, 1.2702), -1);
  EXPECT_EQ(threadPresetIndex(6.0009, 1), 3);
  EXPECT_EQ(threadPresetIndex(6.0011, 1), -1);
}

TEST(ThreadMill, DerivedValues) {
  ThreadMillParams p = initThreadMillParams();
  // An internal thread needs a smaller hole first: 6 - 2 x 0.5413 x pitch 1 = 4.9174. An external
  // one starts from the full 6 mm. Its depth factor differs too: 0.6134 x pitch 2 = 1.2268.
  EXPECT_NEAR(threadPrepDiameter(p, 6), 4.9174, 1e-12);
  p.side = ThreadSide::external;
  EXPECT_EQ(threadPrepDiameter(p, 6), 6);
  EXPECT_NEAR(defaultThreadDepth(2, ThreadSide::external), 1.2268, 1e-12);
  // A thread depth above 0 replaces the one derived from the pitch. An external thread is cut
  // inwards, so the radius runs from 10 / 2 = 5 to 5 - 0.4 = 4.6.
  p.threadDepth = 0.4;
  EXPECT_EQ(threadDepthOf(p), 0.4);
  const auto [s, f] = threadRadii(p, 10);
  EXPECT_EQ(s, 5);
  EXPECT_NEAR(f, 4.6, 1e-12);

  const Tool t = threadMill(4.8, 1, 1);
  // The depth of 0.4 is still set here. A 4.801 mm thread is wider than the 4.8 mm cutter and is
  // refused all the same, so width alone is not enough inside a hole. Outside a stud the size sets
  // no limit.
  p.side = ThreadSide::internal;
  EXPECT_TRUE(threadToolFits(*t, p, 6));
  EXPECT_FALSE(threadToolFits(*t, p, 4.801));
  p.side = ThreadSide::external;
  EXPECT_TRUE(threadToolFits(*t, p, 1));

  // An ellipse 6 wide and 4 high counts as their mean, 5. An open path has no diameter and gives
  // 0.
  EXPECT_NEAR(vectorThreadDiameter(ellipsePath(0, 0, 3, 2)), 5, 1e-6);
  EXPECT_EQ(vectorThreadDiameter(pathFromPoints({{0, 0}, {4, 0}}, false)), 0);
}

struct DirectionRow {
  ThreadSide side;
  CutDirection direction;
  ThreadHand hand;
  bool anticlockwise;
  bool bottomUp;
};

TEST(ThreadMill, DirectionTable) {
  using enum ThreadHand;
  // The turning sense depends on side and direction alone: internal climb and external
  // conventional go anticlockwise. A right-hand thread then rises when anticlockwise and sinks
  // when clockwise, and a left-hand one does the reverse.
  const DirectionRow rows[] = {
      {ThreadSide::internal, CutDirection::climb, thRight, true, true},          {ThreadSide::internal, CutDirection::climb, thLeft, true, false},
      {ThreadSide::internal, CutDirection::conventional, thRight, false, false}, {ThreadSide::internal, CutDirection::conventional, thLeft, false, true},
      {ThreadSide::external, CutDirection::climb, thRight, false, false},        {ThreadSide::external, CutDirection::climb, thLeft, false, true},
      {ThreadSide::external, CutDirection::conventional, thRight, true, true},   {ThreadSide::external, CutDirection::conventional, thLeft, true, false},
  };
  const std::vector<Path> circle{circlePath(10, 20, 3)};
  for (const DirectionRow& r : rows) {
    ThreadMillParams p = initThreadMillParams();
    p.side = r.side;
    p.direction = r.direction;
    p.hand = r.hand;
    EXPECT_EQ(threadCutsUpward(p), r.bottomUp);
    const Toolpath tp = threadMillOp(circle, threadMill(4.8, 1, 1), p, setupThreadmill(), "T");
    const int ccw = arcsOf(*tp, MoveKind::arcCcw, 10, 20), cw = arcsOf(*tp, MoveKind::arcCw, 10, 20);
    // The 10 mm depth at 1 mm pitch takes 10 turns of four quarter arcs each, hence 40.
    EXPECT_EQ(r.anticlockwise ? ccw : cw, 40);
    EXPECT_EQ(r.anticlockwise ? cw : ccw, 0);
    // The helix's first arc starts at the bottom (z -10) when cutting upwards.
    double firstZ = 0;
    // Starts at 1 because an arc begins where the move before it ends. Asking for cx equal to 10
    // skips the lead-in, whose centre lies beside the circle's.
    for (size_t i = 1; i < tp->moves.size(); ++i) {
      if (tp->moves[i].kind == (r.anticlockwise ? MoveKind::arcCcw : MoveKind::arcCw) && tp->moves[i].cx == 10) {
        firstZ = tp->moves[i - 1].z;
        break;
      }
    }
    EXPECT_DOUBLE_EQ(firstZ, r.bottomUp ? -10 : 0);
  }
}

TEST(ThreadMill, SixMillimetreCircle) {
  const Tool tool = threadMill(4.8, 1, 1);
  const Toolpath tp = threadMillOp({circlePath(0, 0, 3)}, tool, initThreadMillParams(), setupThreadmill(), "T");
  EXPECT_EQ(tp->opKind, "Thread Mill");
  ASSERT_GE(tp->moves.size(), 4u + 40u);
  // Rapid over the centre at safe height, plunge to the bottom, lead-in, 40 quarter turns, lead-out, up.
  EXPECT_EQ(tp->moves[0].kind, MoveKind::rapid);
  EXPECT_EQ(tp->moves[1].kind, MoveKind::plunge);
  EXPECT_DOUBLE_EQ(tp->moves[1].z, -10);
  const Move& lead = tp->moves[2];
  EXPECT_EQ(lead.kind, MoveKind::arcCcw);
  // The lead-in is a half circle from the centre to the orbit. The orbit radius is the thread
  // radius 3 less the cutter radius 2.4, so it ends at 0.6 and turns about 0.3.
  EXPECT_NEAR(lead.x, 0.6, 1e-12);
  EXPECT_NEAR(lead.cx, 0.3, 1e-12);
  for (int k = 1; k <= 40; ++k) {
    const Move& m = tp->moves[2 + k];
    EXPECT_EQ(m.kind, MoveKind::arcCcw);
    EXPECT_NEAR(std::hypot(m.x, m.y), 0.6, 1e-12);
    // Each quarter turn rises 0.25 mm: the first ends at -9.75 and the fortieth at 0.
    EXPECT_NEAR(m.z, -10 + 10.0 * k / 40, 1e-12);
    // The factor 0.2 is the orbit radius over the thread radius, 0.6 / 3. The cutter's centre goes
    // that much slower, so its edge meets the thread at the full feed.
    EXPECT_NEAR(m.rate, 0.2 * 600, 1e-9);
  }
  EXPECT_NEAR(tp->moves[43].z, 0, 1e-12);
  EXPECT_EQ(tp->moves[43].kind, MoveKind::arcCcw);
  EXPECT_NEAR(tp->moves[43].x, 0, 1e-12);
  EXPECT_EQ(tp->moves.back().kind, MoveKind::rapid);
  EXPECT_DOUBLE_EQ(tp->moves.back().z, 5);
  EXPECT_GT(tp->time, 0);

  // Too big a cutter for the hole: nothing; the same cutter outside a stud: cut.
  EXPECT_TRUE(threadMillOp({circlePath(0, 0, 2.4)}, tool, initThreadMillParams(), setupThreadmill(), "T")->moves.empty());
  // The circle is 4.8 mm across, exactly the cutter's diameter, so only the external side leaves
  // it room to go round.
  ThreadMillParams ext = initThreadMillParams();
  ext.side = ThreadSide::external;
  EXPECT_FALSE(threadMillOp({circlePath(0, 0, 2.4)}, tool, ext, setupThreadmill(), "T")->moves.empty());
}

TEST(ThreadMill, PassesAndOpenPaths) {
  ThreadMillParams p = initThreadMillParams();
  p.passes = 2;
  p.springPass = true;
  const Tool tool = threadMill(4.8, 1, 1);
  const Toolpath tp = threadMillOp({circlePath(0, 0, 3)}, tool, p, setupThreadmill(), "T");
  std::vector<double> orbits;
  for (size_t i = 0; i + 1 < tp->moves.size(); ++i) {
    // A lead-in is the arc that ends on the x axis right of the centre after a move into the centre.
    const Move& m = tp->moves[i + 1];
    // Helix arcs turn about x 0 and are left out. Each pass then adds two values, the orbit radius
    // from its lead-in and 0 from its lead-out, so the orbits stand at the even indexes.
    if ((m.kind == MoveKind::arcCcw) && m.cx != 0) orbits.push_back(m.x);
  }
  const double start = 3 - 0.5413;
  ASSERT_EQ(orbits.size(), 6u);  // lead-in and lead-out of three passes
  // With two passes the first goes half the depth: 2.4587 + 0.27065 - 2.4 = 0.32935. The second
  // reaches the full 0.6 and the spring pass repeats it.
  EXPECT_NEAR(orbits[0], start + (3 - start) / 2 - 2.4, 1e-12);
  EXPECT_NEAR(orbits[2], 3 - 2.4, 1e-12);
  EXPECT_NEAR(orbits[4], 3 - 2.4, 1e-12);

  const std::vector<Path> open{pathFromPoints({{5, 5}, {9, 9}}, false)};
  EXPECT_TRUE(threadMillOp(open, tool, initThreadMillParams(), setupThreadmill(), "T")->moves.empty());
  // An open line has no size of its own, so it is cut only with a fixed diameter, and then at its
  // first point.
  ThreadMillParams fixed = initThreadMillParams();
  fixed.useVectorSize = false;
  const Toolpath at = threadMillOp(open, tool, fixed, setupThreadmill(), "T");
  ASSERT_FALSE(at->moves.empty());
  EXPECT_DOUBLE_EQ(at->moves[0].x, 5);
  EXPECT_DOUBLE_EQ(at->moves[0].y, 5);
}

TEST(ThreadMill, BandsOfAMultiRowTool) {
  const ThreadMillParams p = initThreadMillParams();
  // Four rows at 1 mm pitch cover 4 mm in one turn. Bands from -10 and -6 reach up to -2; a third
  // from there would pass the top at 0, so it is set at -4 and overlaps the second.
  const auto bands = threadLevels(p, *threadMill(4.8, 4, 1), -10, 0);
  ASSERT_EQ(bands.size(), 3u);
  EXPECT_DOUBLE_EQ(bands[0].z, -10);
  EXPECT_DOUBLE_EQ(bands[1].z, -6);
  EXPECT_DOUBLE_EQ(bands[2].z, -4);
  for (const ThreadLevel& b : bands) EXPECT_EQ(b.turns, 1);
  const auto single = threadLevels(p, *threadMill(4.8, 1, 1), -10, 0);
  ASSERT_EQ(single.size(), 1u);
  EXPECT_EQ(single[0].turns, 10);
}

TEST(ThreadMill, TinyPitchesGiveNoMoves) {
  const Tool tool = threadMill(4.8, 1, 1);
  // Over 10 mm the first two pitches would need 10 million and 1 million turns. Zero, negative and
  // NaN pitches give no usable number of turns.
  for (double pitch : {1e-6, 1e-5, 0.0, -1.0, std::nan("")}) {
    ThreadMillParams p = initThreadMillParams();
    p.pitch = pitch;
    const Toolpath tp = threadMillOp({circlePath(0, 0, 3)}, tool, p, setupThreadmill(), "T");
    EXPECT_TRUE(tp->moves.empty()) << pitch;
  }
  // A long thread at a fine pitch, within the bound, is still cut: 0.1 mm over 10 mm is 100 turns.
  ThreadMillParams fine = initThreadMillParams();
  fine.pitch = 0.1;
  EXPECT_EQ(arcsOf(*threadMillOp({circlePath(0, 0, 3)}, tool, fine, setupThreadmill(), "T"), MoveKind::arcCcw, 0, 0), 400);
}

}  // namespace
}  // namespace mirsel
