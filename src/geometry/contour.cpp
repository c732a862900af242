#include "geometry/contour.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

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

Polygons traceContours(int32_t cols, int32_t rows, const SampleFn& sample, double originX, double originY,
                       double cell, double level, double tolerance, bool unite, const ProgressFn& progress) {
  if (cols <= 0 || rows <= 0) return {};
  Tracer tr;
  tr.level = level;
  // The margin must lie below the level; far from zero, level - 1 rounds back to the level.
  tr.margin = level - 1;
  if (!(tr.margin < level)) tr.margin = std::nextafter(level, -std::numeric_limits<double>::infinity());
  tr.cols = cols;
  tr.rows = rows;
  tr.width = static_cast<int64_t>(cols) + 2;
  tr.sample = &sample;
  tr.originX = originX;
  tr.originY = originY;
  tr.cell = cell;

  std::vector<ContourSegment> segs;
  auto add = [&](const Vec2& a, int64_t ka, const Vec2& b, int64_t kb) { segs.push_back({a, b, ka, kb}); };

  // Two padded rows of samples, the lower and the upper edge of a row of cells: every sample is
  // asked for once, not by each of the four cells that share it.
  const size_t padded = static_cast<size_t>(tr.width);
  std::vector<double> lower(padded), upper(padded);
  auto fillRow = [&tr, padded](std::vector<double>& row, int64_t j) {
    for (size_t i = 0; i < padded; ++i) row[i] = tr.paddedSample(static_cast<int64_t>(i), j);
  };
  fillRow(upper, 0);
  for (int64_t j = 0; j <= rows; ++j) {
    if (j % 64 == 0 && progress) progress(static_cast<int32_t>(j), rows);
    lower.swap(upper);
    fillRow(upper, j + 1);
    for (int64_t i = 0; i <= cols; ++i) {
      const double s0 = lower[static_cast<size_t>(i)];
      const double s1 = lower[static_cast<size_t>(i) + 1];
      const double s2 = upper[static_cast<size_t>(i) + 1];
      const double s3 = upper[static_cast<size_t>(i)];
      const int c =
          (s0 >= level ? 1 : 0) | (s1 >= level ? 2 : 0) | (s2 >= level ? 4 : 0) | (s3 >= level ? 8 : 0);
      if (c == 0 || c == 15) continue;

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

}  // namespace mirsel
