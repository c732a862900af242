// What every form with size rows kept in proportion must hold after an edit.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

namespace mirsel {

// Sizes against the sizes they started from: one factor for all of them, each within its row's
// range (from its low to high), and the one named at the limit it reached.
inline void expectOneFactorWithinRanges(const std::vector<double>& sizes, const std::vector<double>& bases,
                                        const std::vector<double>& lows, double high, size_t limitedField,
                                        double limit) {
  for (size_t i = 0; i < sizes.size(); ++i) {
    EXPECT_GE(sizes[i], lows[i]) << "field " << i;
    EXPECT_LE(sizes[i], high) << "field " << i;
    EXPECT_NEAR(sizes[i] / bases[i], sizes[0] / bases[0], 1e-9 * sizes[0] / bases[0]) << "field " << i;
  }
  EXPECT_NEAR(sizes[limitedField], limit, 1e-9 * limit);
}

// One edit of a Width and Height pair kept in proportion: the box's size, the row typed into and
// its text, and the row (0 width, 1 height) that must stop at its limit.
struct WidthHeightEdit {
  std::string what;
  double w, h;
  std::string row, text;
  size_t limited;
  double limit;
};

// The edits that push the other row past its range when the factor is not limited, for rows that
// both take low to high.
inline std::vector<WidthHeightEdit> widthHeightEditsAtLimits(double low, double high) {
  return {{"width to its maximum: the taller height meets its own", 30, 50, "Width", std::to_string(high), 1, high},
          {"height past its maximum: the wider width meets its own", 50, 30, "Height", std::to_string(0.9 * high), 0,
           high},
          {"width to its minimum: the lower height meets its own", 50, 30, "Width", std::to_string(low), 1, low}};
}

}  // namespace mirsel
