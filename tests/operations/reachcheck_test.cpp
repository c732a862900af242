// The tool reach check: which toolpaths need it, a deep narrow slot rubbing or hitting the shank,
// material the toolpath's own earlier passes removed, the 0.05 allowance, the warning word for word,
// the stop flag and damaged moves.
#include "operations/reachcheck.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <limits>

#include "base/errors.h"
#include "relief/relief.h"
#include "toolpaths/progress.h"
#include "test_moves.h"
#include "tools/cutter.h"

namespace mirsel {
namespace {

// A 6 mm end mill with 10 mm of flutes and a shank of the given diameter.
Tool slotMill(double shank, double neck = 0) {
  Tool t = newTool("e", ToolKind::endMill, 6);
  t->fluteLength = 10;
  t->shankDiameter = shank;
  t->neckLength = neck;
  return t;
}

using camtest::mv;

Toolpath slot(Tool tool, double depth) {
  Toolpath tp = newToolpath("slot", "Profile", std::move(tool));
  tp->homeX = 0;
  tp->homeY = 0;
  tp->homeZ = 20;
  tp->moves = {mv(MoveKind::rapid, 10, 10, 5), mv(MoveKind::plunge, 10, 10, depth), mv(MoveKind::feed, 40, 10, depth),
               mv(MoveKind::rapid, 40, 10, 5)};
  return tp;
}

Bounds stockRect() {
  return {0, 0, 50, 50};
}

std::string mm(double v) {
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 2);
  return std::string(buf, r.ptr) + " mm";
}

TEST(ReachCheck, OnlyToolsWhoseShankLimitsTheReachAreChecked) {
  Toolpath laser = slot(newTool("l", ToolKind::laser, 0.2), -15);
  Tool noFlutes = slotMill(6);
  noFlutes->fluteLength = 0;  // reach unknown
  Tool narrowShank = slotMill(4);  // the shank passes wherever the cutter went
  for (const Toolpath& tp : {laser, slot(noFlutes, -15), slot(narrowShank, -15), slot(nullptr, -15)}) {
    EXPECT_FALSE(cutsBeyondReach(*tp, 0));
    ReachSummary s = reachCheck(*tp, nullptr, 0, stockRect());
    EXPECT_EQ(s.hit, 0);
    EXPECT_EQ(s.excess, 0);
  }
  EXPECT_TRUE(cutsBeyondReach(*slot(slotMill(6), -10.1), 0));
  // Deeper than the reach by 0.05 or less is not flagged.
  EXPECT_FALSE(cutsBeyondReach(*slot(slotMill(6), -10.05), 0));
  EXPECT_EQ(reachCheck(*slot(slotMill(6), -10.04), nullptr, 0, stockRect()).hit, 0);
}

TEST(ReachCheck, DeepSlotRubsOrHitsTheShank) {
  struct Case {
    double shank;
    int32_t rubs;
    const char* word;
  } cases[] = {{6, 1, "rubs"}, {10, 0, "hits"}};
  for (const Case& c : cases) {
    Toolpath tp = slot(slotMill(c.shank), -15);
    ReachSummary s = reachCheck(*tp, nullptr, 0, stockRect());
    EXPECT_GT(s.hit, 10) << c.shank;
    EXPECT_EQ(s.rubs, c.rubs) << c.shank;
    // The uncut wall stands at the top, 5 above the shank's lower end at -15 + 10.
    EXPECT_NEAR(s.excess, 5, 1e-6);
    EXPECT_NEAR(s.values[2], -15, 1e-9);
    EXPECT_GE(s.values[0], 10 - 1e-9);
    EXPECT_LE(s.values[0], 40 + 1e-9);
    EXPECT_NEAR(s.values[1], 10, 1e-9);
    tp->shankCheck = s;
    std::string want = std::string("The ") + mm(c.shank) + " shank " + c.word +
                       " the material: the tool reaches only 10.00 mm below its shank (flute length) and this "
                       "toolpath cuts up to 5.00 mm deeper than that next to standing material. Clear the "
                       "material around it first (a wider cut with a larger tool), cut shallower, or use a tool "
                       "with longer flutes or a relieved neck.";
    EXPECT_EQ(reachWarningText(*tp, mm), want);
  }
}

TEST(ReachCheck, NeckNamedInTheWarning) {
  Toolpath tp = slot(slotMill(6, 2), -15);
  ReachSummary s = reachCheck(*tp, nullptr, 0, stockRect());
  EXPECT_NEAR(s.excess, 3, 1e-6);
  tp->shankCheck = s;
  std::string text = reachWarningText(*tp, mm);
  EXPECT_NE(text.find("reaches only 12.00 mm below its shank (flute length and neck) and this toolpath cuts up to "
                      "3.00 mm deeper"),
            std::string::npos)
      << text;
  tp->shankCheck = {};
  EXPECT_EQ(reachWarningText(*tp, mm), "");
}

TEST(ReachCheck, MaterialEarlierPassesRemovedDoesNotRub) {
  // Passes at -8 (within the reach) clear a band 18 mm wide; then the deep pass runs down its middle.
  Toolpath tp = slot(slotMill(6), -15);
  std::vector<Move> moves;
  for (double y = 4; y <= 16; y += 2) {
    moves.push_back(mv(MoveKind::rapid, 2, y, 5));
    moves.push_back(mv(MoveKind::plunge, 2, y, -8));
    moves.push_back(mv(MoveKind::feed, 48, y, -8));
    moves.push_back(mv(MoveKind::rapid, 48, y, 5));
  }
  Toolpath cleared = slot(slotMill(6), -15);
  cleared->moves.insert(cleared->moves.begin(), moves.begin(), moves.end());
  EXPECT_EQ(reachCheck(*cleared, nullptr, 0, stockRect()).hit, 0);
  EXPECT_GT(reachCheck(*tp, nullptr, 0, stockRect()).hit, 0);

  // The same with a surface the toolpaths above left: cleared to -8 there already.
  HeightGridPtr surface = newHeightGrid(100, 100, 0, 0, 0.5, 0);
  for (int j = 0; j < 100; ++j)
    for (int i = 0; i < 100; ++i)
      if (std::fabs((j + 0.5) * 0.5 - 10) < 9) surface->data[static_cast<size_t>(j * 100 + i)] = -8;
  EXPECT_EQ(reachCheck(*tp, surface.get(), 0, stockRect()).hit, 0);
  // The caller's surface is only read.
  EXPECT_EQ(surface->data[0], 0.0f);
}

TEST(ReachCheck, StopFlagAbandonsTheCheck) {
  Toolpath tp = slot(slotMill(6), -15);
  for (int i = 0; i < 9000; ++i) tp->moves.push_back(mv(MoveKind::feed, 10 + (i % 2), 10, -15));
  enableOpStop();
  setOpStop(true);
  EXPECT_THROW(reachCheck(*tp, nullptr, 0, stockRect()), OpStopped);
  setOpStop(false);
  EXPECT_GT(reachCheck(*tp, nullptr, 0, stockRect()).hit, 0);
}

TEST(ReachCheck, DamagedMovesFinish) {
  double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  for (double bad : {nan, 1e300, -1e300, inf}) {
    Toolpath tp = slot(slotMill(6), -15);
    tp->moves.insert(tp->moves.begin() + 2, mv(MoveKind::feed, bad, 10, -15));
    tp->moves.insert(tp->moves.begin() + 3, mv(MoveKind::feed, 20, 10, -15));
    Move arc = mv(MoveKind::arcCw, 30, bad, -15);
    arc.cx = 1e300;
    tp->moves.push_back(arc);
    tp->homeX = bad;
    ReachSummary s = reachCheck(*tp, nullptr, 0, stockRect());
    EXPECT_GT(s.hit, 0);
    HeightGridPtr surface = newHeightGrid(100, 100, 0, 0, 0.5, 0);
    reachCheck(*tp, surface.get(), 0, stockRect());
  }
  Tool huge = slotMill(1e300);
  huge->diameter = 1e300;
  reachCheck(*slot(huge, -15), nullptr, 0, stockRect());
}

}  // namespace
}  // namespace mirsel
