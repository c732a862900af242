// Fitting a design box into a square picture.
#include <gtest/gtest.h>

#include <cmath>

#include "geometry/squarefit.h"

namespace mirsel {
namespace {

TEST(FitToSquare, CentresTheBoxAndTurnsYDown) {
  const struct {
    Bounds box;
    double scale, offsetX, offsetY;
  } cases[] = {
      {{0, 0, 10, 5}, 6, 2, 47},
      {{0, 0, 5, 10}, 6, 17, 62},
      // A box without extent keeps a finite scale and sits in the middle.
      {{3, 3, 3, 3}, 60e9, 32, 32},
  };
  for (const auto& c : cases) {
    const SquareFit fit = fitToSquare(c.box, 64, 2);
    EXPECT_DOUBLE_EQ(fit.scale, c.scale);
    EXPECT_DOUBLE_EQ(fit.offsetX, c.offsetX);
    EXPECT_DOUBLE_EQ(fit.offsetY, c.offsetY);
    EXPECT_EQ(fit.bounds.minX, c.box.minX);
    EXPECT_EQ(fit.bounds.maxY, c.box.maxY);
  }
  // The box's corners land a margin inside the square.
  const SquareFit fit = fitToSquare({0, 0, 10, 5}, 64, 2);
  EXPECT_DOUBLE_EQ(fit.offsetX + (10 - 0) * fit.scale, 62);
  EXPECT_DOUBLE_EQ(fit.offsetY - (5 - 0) * fit.scale, 17);
}

}  // namespace
}  // namespace mirsel
