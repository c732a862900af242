// An anti-aliasing scan converter by exact signed-area accumulation: lines and quadratic segments
// add to each row's cells the change of covered area they cause, and a running sum along each row
// gives every pixel's covered fraction. Pixel space: x right, y down, one unit per pixel.
#pragma once

#include <cstdint>
#include <vector>

namespace mirsel {

struct Coverage {
  int32_t w = 0;
  int32_t h = 0;
  std::vector<float> cells;  // w * h + 1, row by row; the spare cell takes a last-row overflow
};

Coverage newCoverage(int32_t w, int32_t h);
void accumulateLine(Coverage& cov, double x0, double y0, double x1, double y1);
// The same for a line that may reach past the columns 0..right (right at most w - 1, so that the
// grid keeps a spare column): the accumulator clamps columns left of 0 into column 0 along a whole
// row piece, which misplaces area when a line crosses x = 0 inside a row, and a line reaching the
// right end writes its spill into the next row. So the line is cut where it crosses x = 0 and
// x = right, and every piece outside is laid onto that boundary: the area left of right stays
// exact, and the spare column takes the spill.
void accumulateLineClipped(Coverage& cov, double x0, double y0, double x1, double y1, double right);
void accumulateQuad(Coverage& cov, double x0, double y0, double cx, double cy, double x1, double y1);
// The alpha mask (w * h bytes) under the non-zero rule, with an optional power curve.
std::vector<uint8_t> coverageToAlpha(const Coverage& cov, double power);
std::vector<uint8_t> coverageToAlphaEvenOdd(const Coverage& cov);
void freeCoverage(Coverage& cov);

}  // namespace mirsel
