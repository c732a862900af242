// The height range of a whole grid: NaN cells left out, and the empty answers.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "relief/gridrange.h"

namespace mirsel {
namespace {

TEST(GridHeightRange, NaNCellsAreLeftOutAndEmptyGridsGiveZero) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  HeightGrid g;
  g.w = 2;
  g.h = 2;
  g.data = {nan, -1.5f, 4.25f, nan};
  EXPECT_EQ(gridHeightRange(&g), (std::pair<double, double>{-1.5, 4.25}));
  g.data = {nan, nan, nan, nan};
  EXPECT_EQ(gridHeightRange(&g), (std::pair<double, double>{0, 0}));
  EXPECT_EQ(gridHeightRange(nullptr), (std::pair<double, double>{0, 0}));
}

}  // namespace
}  // namespace mirsel
