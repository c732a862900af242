#include "geometry/contour.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <vector>

#include <xmmintrin.h>

#include "base/errors.h"
#include "geometry/boolean.h"
#include "geometry/simplify.h"

namespace mirsel {
namespace {

// The padded grid of one call: point (i, j) with 0 <= i <= cols + 1, 0 <= j <= rows + 1 carries
// sample (i - 1, j - 1), or the margin value on the outermost ring.
struct Tracer {
  double level = 0;
  double margin = 0;
  int64_t width = 0;  // cols + 2
  int32_t cols = 0;
  int32_t rows = 0;
  const SampleFn* sample = nullptr;
  double originX = 0, originY = 0, cell = 1;

  double paddedSample(int64_t i, int64_t j) const {
    if (i >= 1 && i <= cols && j >= 1 && j <= rows) {
      return (*sample)(static_cast<int32_t>(i - 1), static_cast<int32_t>(j - 1));
    }
    return margin;
  }

  Vec2 gridPoint(int64_t i, int64_t j) const {
    return {originX + cell * (static_cast<double>(i) - 0.5), originY + cell * (static_cast<double>(j) - 0.5)};
  }

  // The level crossing on the edge from p to q, given their values m and l. Both cells that share
  // the edge pass its points in the same order and so get the identical point.
  Vec2 cellCrossing(int64_t pi, int64_t pj, double m, int64_t qi, int64_t qj, double l) const {
    const double t = std::fabs(l - m) < 1e-12 ? 0.5 : std::clamp((level - m) / (l - m), 0.0, 1.0);
    const Vec2 p = gridPoint(pi, pj), q = gridPoint(qi, qj);
    return p + t * (q - p);
  }

  int64_t horizontalKey(int64_t i, int64_t j) const { return 2 * (width * j + i); }
  int64_t verticalKey(int64_t i, int64_t j) const { return 2 * (width * j + i) + 1; }
};

// edgeA -> segment index, open addressing; each grid-edge crossing starts exactly one segment.
class KeyTable {
 public:
  explicit KeyTable(size_t count) {
    size_t cap = 16;
    while (cap < 2 * count) cap *= 2;
    keys_.assign(cap, 0);
    values_.assign(cap, -1);
    mask_ = cap - 1;
  }
  void insert(int64_t key, int32_t value) {
    for (size_t s = slot(key);; s = (s + 1) & mask_) {
      if (values_[s] == -1) {
        keys_[s] = key;
        values_[s] = value;
        return;
      }
      if (keys_[s] == key) return;  // a repeated key keeps its first segment
    }
  }
  int32_t find(int64_t key) const {
    for (size_t s = slot(key);; s = (s + 1) & mask_) {
      if (values_[s] == -1) return -1;
      if (keys_[s] == key) return values_[s];
    }
  }

 private:
  size_t slot(int64_t key) const {
    uint64_t h = static_cast<uint64_t>(key) * 0x9E3779B97F4A7C15ull;
    return static_cast<size_t>(h ^ (h >> 29)) & mask_;
  }
  std::vector<int64_t> keys_;
  std::vector<int32_t> values_;
  size_t mask_ = 0;
};

}  // namespace

namespace {

Tracer makeTracer(int32_t cols, int32_t rows, double originX, double originY, double cell, double level) {
  Tracer tr;
  tr.level = level;
  // The margin must lie below the level; far from zero, level - 1 rounds back to the level.
  tr.margin = level - 1;
  if (!(tr.margin < level)) tr.margin = std::nextafter(level, -std::numeric_limits<double>::infinity());
  tr.cols = cols;
  tr.rows = rows;
  tr.width = static_cast<int64_t>(cols) + 2;
  tr.originX = originX;
  tr.originY = originY;
  tr.cell = cell;
  return tr;
}

// Words of one bit per point of a padded row, set where the point is inside; one word more than the
// row needs, and the bits past the row clear, so that a block of cells may read the point after it.
size_t rowWords(const Tracer& tr) { return static_cast<size_t>(tr.width + 63) / 64 + 1; }

// The segments of the cells of row j, between padded rows j (lower) and j + 1 (upper), given as
// bits. Only cells whose four points are not all alike are crossed, and only their points' values
// are asked for: lowerAt(i) and upperAt(i) give the values of point i of each row.
template <class LowerAt, class UpperAt>
void addCellRow(const Tracer& tr, int64_t j, const uint64_t* lower, const uint64_t* upper, const LowerAt& lowerAt,
                const UpperAt& upperAt, std::vector<ContourSegment>& segs) {
  const double level = tr.level;
  auto add = [&](const Vec2& a, int64_t ka, const Vec2& b, int64_t kb) { segs.push_back({a, b, ka, kb}); };
  const int64_t cells = static_cast<int64_t>(tr.cols) + 1;  // cell i lies between points i and i + 1
  const auto blocks = static_cast<size_t>((cells + 63) / 64);
  for (size_t k = 0; k < blocks; ++k) {
    // Bit b of each word stands for point 64 k + b, of the words ending in 1 for the point after it.
    const uint64_t l0 = lower[k], u0 = upper[k];
    const uint64_t l1 = (l0 >> 1) | (lower[k + 1] << 63), u1 = (u0 >> 1) | (upper[k + 1] << 63);
    uint64_t mixed = (l0 ^ l1) | (l0 ^ u0) | (l0 ^ u1);
    if (k + 1 == blocks && cells % 64 != 0) mixed &= (uint64_t{1} << (cells % 64)) - 1;
    for (; mixed != 0; mixed &= mixed - 1) {
      const int b = std::countr_zero(mixed);
      const int64_t i = static_cast<int64_t>(64 * k) + b;
      const int c = static_cast<int>((l0 >> b & 1) | (l1 >> b & 1) << 1 | (u1 >> b & 1) << 2 | (u0 >> b & 1) << 3);
      const double s0 = lowerAt(i), s1 = lowerAt(i + 1), s2 = upperAt(i + 1), s3 = upperAt(i);

      const int64_t kB = tr.horizontalKey(i, j), kR = tr.verticalKey(i + 1, j);
      const int64_t kT = tr.horizontalKey(i, j + 1), kL = tr.verticalKey(i, j);
      auto B = [&] { return tr.cellCrossing(i, j, s0, i + 1, j, s1); };
      auto R = [&] { return tr.cellCrossing(i + 1, j, s1, i + 1, j + 1, s2); };
      auto T = [&] { return tr.cellCrossing(i, j + 1, s3, i + 1, j + 1, s2); };
      auto L = [&] { return tr.cellCrossing(i, j, s0, i, j + 1, s3); };
      // Each segment keeps the inside on its right: outlines run clockwise around inside areas.
      switch (c) {
        case 1:
          add(L(), kL, B(), kB);
          break;
        case 2:
          add(B(), kB, R(), kR);
          break;
        case 3:
          add(L(), kL, R(), kR);
          break;
        case 4:
          add(R(), kR, T(), kT);
          break;
        case 5:
          if (level <= (s0 + s1 + s2 + s3) / 4) {
            add(L(), kL, T(), kT);
            add(R(), kR, B(), kB);
          } else {
            add(L(), kL, B(), kB);
            add(R(), kR, T(), kT);
          }
          break;
        case 6:
          add(B(), kB, T(), kT);
          break;
        case 7:
          add(L(), kL, T(), kT);
          break;
        case 8:
          add(T(), kT, L(), kL);
          break;
        case 9:
          add(T(), kT, B(), kB);
          break;
        case 10:
          if (level <= (s0 + s1 + s2 + s3) / 4) {
            add(T(), kT, R(), kR);
            add(B(), kB, L(), kL);
          } else {
            add(T(), kT, L(), kL);
            add(B(), kB, R(), kR);
          }
          break;
        case 11:
          add(T(), kT, R(), kR);
          break;
        case 12:
          add(R(), kR, L(), kL);
          break;
        case 13:
          add(R(), kR, B(), kB);
          break;
        case 14:
          add(B(), kB, L(), kL);
          break;
        default:
          break;
      }
    }
  }
}

// The rings of the segments of all cells (see traceContours).
Polygons ringsOfSegments(std::vector<ContourSegment>& segs, double tolerance, bool unite) {
  if (segs.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max() / 2)) {
    throw OverflowError("contour tracing: too many segments");
  }
  KeyTable table(segs.size());
  for (size_t k = 0; k < segs.size(); ++k) table.insert(segs[k].edgeA, static_cast<int32_t>(k));

  Polygons out;
  std::vector<char> used(segs.size(), 0);
  for (size_t k = 0; k < segs.size(); ++k) {
    if (used[k]) continue;
    Polyline ring;
    auto cur = static_cast<int32_t>(k);
    for (;;) {
      const ContourSegment& s = segs[static_cast<size_t>(cur)];
      used[static_cast<size_t>(cur)] = 1;
      if (unite || ring.empty() || distSq(s.a, ring.back()) > 1e-24) ring.push_back(s.a);
      const int32_t next = table.find(s.edgeB);
      if (next < 0 || used[static_cast<size_t>(next)]) break;
      cur = next;
    }
    if (!unite) {
      while (ring.size() >= 2 && distSq(ring.back(), ring.front()) <= 1e-24) ring.pop_back();
      std::reverse(ring.begin(), ring.end());
    }
    if (ring.size() < 3) continue;
    if (tolerance > 0) ring = simplifyPolyline(ring, tolerance);
    if (ring.size() >= 3) out.push_back(std::move(ring));
  }

  if (unite) out = unionPolygons(out, FillRule::nonZero, 10000);
  return out;
}

}  // namespace

Polygons traceContours(int32_t cols, int32_t rows, const SampleFn& sample, double originX, double originY,
                       double cell, double level, double tolerance, bool unite, const ProgressFn& progress) {
  if (cols <= 0 || rows <= 0) return {};
  Tracer tr = makeTracer(cols, rows, originX, originY, cell, level);
  tr.sample = &sample;
  std::vector<ContourSegment> segs;
  // Two padded rows of samples, the lower and the upper edge of a row of cells: every sample is
  // asked for once, not by each of the four cells that share it.
  const size_t padded = static_cast<size_t>(tr.width), words = rowWords(tr);
  std::vector<double> lower(padded), upper(padded);
  std::vector<uint64_t> lowerBits(words), upperBits(words);
  auto fillRow = [&tr, padded](std::vector<double>& row, std::vector<uint64_t>& bits, int64_t j) {
    std::fill(bits.begin(), bits.end(), 0);
    for (size_t i = 0; i < padded; ++i) {
      row[i] = tr.paddedSample(static_cast<int64_t>(i), j);
      bits[i / 64] |= uint64_t{row[i] >= tr.level} << (i % 64);
    }
  };
  fillRow(upper, upperBits, 0);
  for (int64_t j = 0; j <= rows; ++j) {
    if (j % 64 == 0 && progress) progress(static_cast<int32_t>(j), rows);
    lower.swap(upper);
    lowerBits.swap(upperBits);
    fillRow(upper, upperBits, j + 1);
    addCellRow(
        tr, j, lowerBits.data(), upperBits.data(), [&](int64_t i) { return lower[static_cast<size_t>(i)]; },
        [&](int64_t i) { return upper[static_cast<size_t>(i)]; }, segs);
  }
  return ringsOfSegments(segs, tolerance, unite);
}

Polygons traceContoursInGrid(int32_t cols, int32_t rows, const float* values, size_t stride, double originX,
                             double originY, double cell, double level, double tolerance, bool unite,
                             const ProgressFn& progress) {
  if (cols <= 0 || rows <= 0) return {};
  const Tracer tr = makeTracer(cols, rows, originX, originY, cell, level);
  // A float f is inside exactly where f >= least, the least float at or above the level.
  float least = static_cast<float>(level);
  if (static_cast<double>(least) < level) least = std::nextafter(least, std::numeric_limits<float>::infinity());
  const __m128 bound = _mm_set1_ps(least);
  const bool none = std::isnan(level);
  const size_t words = rowWords(tr);
  std::vector<uint64_t> lowerBits(words), upperBits(words);
  // Padded row j: point i >= 1 of a row 1..rows is sample (i - 1, j - 1), the rest the margin.
  auto fillBits = [&](std::vector<uint64_t>& bits, int64_t j) {
    std::fill(bits.begin(), bits.end(), 0);
    if (j < 1 || j > rows || none) return;
    const float* row = values + static_cast<size_t>(j - 1) * stride;
    const auto n = static_cast<size_t>(cols);
    size_t c = 0;
    for (; c + 4 <= n; c += 4) {
      const auto four = static_cast<uint64_t>(_mm_movemask_ps(_mm_cmpge_ps(_mm_loadu_ps(row + c), bound)));
      const size_t i = c + 1;
      bits[i / 64] |= four << (i % 64);
      if (i % 64 > 60) bits[i / 64 + 1] |= four >> (64 - i % 64);
    }
    for (; c < n; ++c) bits[(c + 1) / 64] |= uint64_t{row[c] >= least} << ((c + 1) % 64);
  };
  auto valueAt = [&](int64_t i, int64_t j) {
    if (i < 1 || i > cols || j < 1 || j > rows) return tr.margin;
    return static_cast<double>(values[static_cast<size_t>(i - 1) + static_cast<size_t>(j - 1) * stride]);
  };
  std::vector<ContourSegment> segs;
  fillBits(upperBits, 0);
  for (int64_t j = 0; j <= rows; ++j) {
    if (j % 64 == 0 && progress) progress(static_cast<int32_t>(j), rows);
    lowerBits.swap(upperBits);
    fillBits(upperBits, j + 1);
    addCellRow(
        tr, j, lowerBits.data(), upperBits.data(), [&](int64_t i) { return valueAt(i, j); },
        [&](int64_t i) { return valueAt(i, j + 1); }, segs);
  }
  return ringsOfSegments(segs, tolerance, unite);
}

}  // namespace mirsel
