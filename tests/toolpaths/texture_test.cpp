// The Texture operation: its generator against an independent Python one (data/xoroshiro.py), the
// repeatability of the pattern, and the rows and strokes of a pattern without variation.
#include "toolpaths/texture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "geometry/path.h"
#include "support/toolpaths/oracle.h"

namespace mirsel {
namespace {

using camtest::jobSetup;

Tool ballNose() {
  return newTool("ball", ToolKind::ballNose, 6);
}

TEST(Texture, GeneratorMatchesAnIndependentOne) {
  for (int32_t seed : {-5, 0, 1, 2, 65535, 65536, 123456789, 2147483647}) {
    std::string out;
    ASSERT_EQ(testsupport::runTool({"/usr/bin/python3", std::string(MIRSEL_TEST_DATA) + "/xoroshiro.py",
                                std::to_string(seed), "20"},
                               out),
              0)
        << out;
    std::istringstream in(out);
    Xoroshiro128Plus g = textureRandom(seed);
    uint64_t want = 0;
    int count = 0;
    while (in >> want) {
      EXPECT_EQ(g.next(), want) << seed << " output " << count;
      ++count;
    }
    EXPECT_EQ(count, 20);
  }
  Xoroshiro128Plus g{1, 2};
  for (int i = 0; i < 1000; ++i) {
    double u = g.uniform(3);
    EXPECT_GE(u, 0);
    EXPECT_LT(u, 3);
  }
}

TEST(Texture, Repeatable) {
  const std::vector<Path> paths{circlePath(20, 20, 15)};
  TextureParams p = initTextureParams();
  auto moves = [&](int32_t seed) {
    p.seed = seed;
    return textureOp(paths, ballNose(), p, Bounds{}, jobSetup(), "T")->moves;
  };
  auto same = [](const std::vector<Move>& a, const std::vector<Move>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
      if (a[i].kind != b[i].kind || a[i].x != b[i].x || a[i].y != b[i].y || a[i].z != b[i].z) return false;
    return true;
  };
  const std::vector<Move> one = moves(1);
  EXPECT_FALSE(one.empty());
  EXPECT_TRUE(same(one, moves(1)));
  EXPECT_TRUE(same(one, moves(0)));
  EXPECT_FALSE(same(one, moves(2)));
}

TEST(Texture, WithoutVariationStrokesMeetAndRowsAreEven) {
  TextureParams p = initTextureParams();
  p.variation = 0;
  p.useSelection = false;
  const Bounds stock{0, 0, 60, 40};
  Toolpath tp = textureOp({}, ballNose(), p, stock, jobSetup(), "T");
  EXPECT_EQ(tp->opKind, "Texture");
  EXPECT_FALSE(tp->clearedRegion.empty());
  const double rowStep = 0.5 * 6;  // half the diameter at 50 % overlap
  const double F = std::hypot(60, 40) / 2 + 6;
  int ends = 0, joined = 0;
  const double liftZ = 0.3;
  for (size_t i = 1; i < tp->moves.size(); ++i) {
    const Move& m = tp->moves[i];
    if (m.kind != MoveKind::feed) continue;
    const double row = (m.y - 20 + F) / rowStep;  // rows of angle 0 run along x
    EXPECT_NEAR(row, std::round(row), 1e-6) << m.y;
    if (m.z != liftZ || !(tp->moves[i - 1].z < liftZ)) continue;
    ++ends;  // a stroke rose out of the material here; the next one on the row starts right here
    if (i + 1 < tp->moves.size() && tp->moves[i + 1].kind == MoveKind::feed) {
      ++joined;
      EXPECT_NEAR(tp->moves[i + 1].x, m.x, 1e-9);
      EXPECT_NEAR(tp->moves[i + 1].y, m.y, 1e-9);
    }
  }
  EXPECT_GT(ends, 20);
  EXPECT_GT(joined, 10);
  for (const Move& m : tp->moves) EXPECT_GE(m.z, -1.5 - 1e-9);
}

TEST(Texture, EmptyRegionAndLimits) {
  TextureParams p = initTextureParams();
  // Nothing selected and no stock: no moves, no time.
  Toolpath none = textureOp({}, ballNose(), p, Bounds{}, jobSetup(), "T");
  EXPECT_TRUE(none->moves.empty());
  // A boundary offset that swallows the region.
  p.boundaryOffset = 50;
  EXPECT_TRUE(textureOp({rectPath(0, 0, 10, 10)}, ballNose(), p, Bounds{}, jobSetup(), "T")->moves.empty());
  // Overlap 100 and lengths below half a millimetre still finish.
  p.boundaryOffset = 0;
  p.maxOverlap = 100;
  p.minLength = 0;
  p.maxLength = 0;
  Toolpath dense = textureOp({rectPath(0, 0, 5, 5)}, ballNose(), p, Bounds{}, jobSetup(), "T");
  EXPECT_FALSE(dense->moves.empty());
}

}  // namespace
}  // namespace mirsel
