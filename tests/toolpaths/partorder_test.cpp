// Part order: which toolpaths are left alone, and that a reordered one finishes each part before
// the next while nested and touching passes keep the order they were given.
#include "toolpaths/partorder.h"

#include <gtest/gtest.h>

#include <functional>

#include "optimise_fixtures.h"

namespace mirsel {
namespace {

using namespace mirsel::camtest;

struct Shape {
  char name;
  Vec2 c;
  double h;
};

// Cuts the named shapes in the given order of (shape, depth) pairs.
Toolpath job(const std::vector<Shape>& shapes, const std::vector<std::pair<char, double>>& cuts) {
  Toolpath tp = emptyJob(6);
  for (auto [name, z] : cuts)
    for (const Shape& s : shapes)
      if (s.name == name) cutSquare(*tp, s.c, s.h, z);
  return tp;
}

// The (shape, depth) pairs in the order the toolpath now cuts them.
std::vector<std::pair<char, double>> cutOrder(const ToolpathData& tp, const std::vector<Shape>& shapes) {
  std::vector<std::pair<char, double>> out;
  for (Vec3 p : plunges(tp))
    for (const Shape& s : shapes)
      if (p.x == s.c.x - s.h && p.y == s.c.y - s.h) out.push_back({s.name, p.z});
  return out;
}

const std::vector<Shape> kRow = {{'A', {0, 0}, 5}, {'B', {50, 0}, 5}, {'C', {100, 0}, 5}};

TEST(PartOrder, LeftAlone) {
  struct Case {
    const char* what;
    std::function<Toolpath()> make;
  };
  const Case cases[] = {
      {"two pieces",
       [] {
         return job(kRow, {{'A', -1}, {'B', -1}});
       }},
      {"already nearest first",
       [] {
         return job(kRow, {{'A', -1}, {'B', -1}, {'C', -1}});
       }},
      {"ends below safe height",
       [] {
         Toolpath tp = job(kRow, {{'A', -1}, {'B', -1}, {'C', -1}, {'A', -2}, {'B', -2}, {'C', -2}});
         tp->moves.pop_back();
         return tp;
       }},
      {"a feed above safe height between cuts",
       [] {
         Toolpath tp = job(kRow, {{'A', -1}, {'B', -1}, {'C', -1}});
         feedMove(*tp, 0, 0, 10, 0);
         cutSquare(*tp, {0, 0}, 5, -2);
         cutSquare(*tp, {50, 0}, 5, -2);
         return tp;
       }},
      {"a piece without a cutting move",
       [] {
         Toolpath tp = job(kRow, {{'A', -1}, {'B', -1}, {'C', -1}, {'A', -2}});
         rapidMove(*tp, 70, 70, 1);
         rapidMove(*tp, 70, 70, 5);
         return tp;
       }},
  };
  for (const Case& c : cases) {
    Toolpath tp = c.make();
    std::vector<Move> before = tp->moves;
    orderParts(*tp);
    EXPECT_TRUE(sameMoves(before, tp->moves)) << c.what;
  }
}

TEST(PartOrder, FinishesEachPartFirst) {
  Toolpath tp = job(kRow, {{'A', -1}, {'B', -1}, {'C', -1}, {'A', -2}, {'B', -2}, {'C', -2}});
  orderParts(*tp);
  std::vector<std::pair<char, double>> want = {{'A', -1}, {'A', -2}, {'B', -1},
                                               {'B', -2}, {'C', -1}, {'C', -2}};
  EXPECT_EQ(cutOrder(*tp, kRow), want);
  // Every pass is still there, each starting from safe height over its own corner.
  EXPECT_EQ(tp->moves.back().z, tp->safeZ);
}

TEST(PartOrder, NestedPassesKeepTheirOrder) {
  const std::vector<Shape> shapes = {{'O', {0, 0}, 30}, {'H', {0, 0}, 5}, {'X', {100, 0}, 5}};
  struct Case {
    const char* what;
    std::vector<std::pair<char, double>> given, want;
  };
  const Case cases[] = {
      {"hole after its outline",
       {{'O', -1}, {'X', -1}, {'H', -1}, {'O', -2}, {'X', -2}, {'H', -2}},
       {{'O', -1}, {'H', -1}, {'O', -2}, {'H', -2}, {'X', -1}, {'X', -2}}},
      {"hole before its outline",
       {{'H', -1}, {'O', -1}, {'X', -1}, {'H', -2}, {'O', -2}, {'X', -2}},
       {{'H', -1}, {'O', -1}, {'H', -2}, {'O', -2}, {'X', -1}, {'X', -2}}},
  };
  for (const Case& c : cases) {
    Toolpath tp = job(shapes, c.given);
    orderParts(*tp);
    EXPECT_EQ(cutOrder(*tp, shapes), c.want) << c.what;
  }
}

TEST(PartOrder, TouchingPiecesKeepTheirOrderAcrossParts) {
  // Two squares that overlap form one part; the far one waits for nothing. The overlap means
  // B1 must stay after A1 and A2 after B1, so the part is cut A1 B1 A2 B2 although A2 lies
  // nearer to A1's exit than B1 does.
  const std::vector<Shape> shapes = {{'A', {0, 0}, 10}, {'B', {12, 0}, 10}, {'F', {200, 0}, 5}};
  Toolpath tp = job(shapes, {{'A', -1}, {'F', -1}, {'B', -1}, {'A', -2}, {'F', -2}, {'B', -2}});
  orderParts(*tp);
  std::vector<std::pair<char, double>> want = {{'A', -1}, {'B', -1}, {'A', -2},
                                               {'B', -2}, {'F', -1}, {'F', -2}};
  EXPECT_EQ(cutOrder(*tp, shapes), want);
}

TEST(PartOrder, Helpers) {
  PartSets sets;
  sets.parent = {0, 1, 2, 3, 4};
  joinParts(sets, 3, 4);
  joinParts(sets, 4, 1);
  EXPECT_EQ(partRoot(sets, 4), 1);
  EXPECT_EQ(partRoot(sets, 3), 1);
  EXPECT_EQ(partRoot(sets, 2), 2);

  struct BoxCase {
    Vec2 p;
    double d;
    bool farther;
  };
  const BoxCase boxes[] = {
      {{1, 1}, 0, false},      // inside the box
      {{5, 1}, 3, false},      // exactly d to the right
      {{5.0001, 1}, 3, true},  // just beyond
      {{5, 6}, 5, false},      // 3-4-5 off the corner
      {{5, 6.001}, 5, true},
  };
  for (const BoxCase& c : boxes)
    EXPECT_EQ(boxFarther(c.p, {0, 0}, {2, 2}, c.d), c.farther) << c.p.x << " " << c.p.y;
}

}  // namespace
}  // namespace mirsel
