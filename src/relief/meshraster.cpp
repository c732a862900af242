// Rasterising meshes: the highest surface at every cell centre, and supersampled coverage with a
// box-filtered height above a cut level, in bands of rows so that the sample buffer stays bounded.
#include <algorithm>
#include <cmath>
#include <limits>

#include "base/errors.h"
#include "relief/mesh.h"

namespace mirsel {

namespace {

// Marks a cell or sample that no triangle covers; every finite depth is greater, so the first hit
// replaces it.
constexpr float kNegInf = -std::numeric_limits<float>::infinity();

void checkCell(double cell) {
  // Written as a negation so that NaN is refused too.
  if (!(cell > 0)) throw ValueError("cellSize must be positive");
}

// A cell count as a size, refused when the grid could not exist.
size_t cellsChecked(int64_t cols, int64_t rows) {
  // Dividing the limit avoids forming a product that could be too large. Zero rows are treated as
  // 1 to keep the division valid.
  if (cols > std::numeric_limits<int32_t>::max() / std::max<int64_t>(rows, 1))
    throw OverflowError("raster size out of range");
  return static_cast<size_t>(cols * rows);
}

// Each choice of u, v and d is a right-handed frame, which is why axis 1 takes -z for v. The flip
// negates the depth alone: keeping the maximum then picks the surface seen from the other side,
// and the stored values are negated coordinates.
RasterTriangle toFrame(const Mesh& m, const std::array<int32_t, 3>& t, int32_t axis, bool flip) {
  RasterTriangle r;
  for (int k = 0; k < 3; ++k) {
    const Vec3& p = m.vertices[static_cast<size_t>(t[static_cast<size_t>(k)])];
    switch (axis) {
      case 0: r.u[k] = p.y, r.v[k] = p.z, r.d[k] = p.x; break;
      case 1: r.u[k] = p.x, r.v[k] = -p.z, r.d[k] = p.y; break;
      default: r.u[k] = p.x, r.v[k] = p.y, r.d[k] = p.z; break;
    }
    if (flip) r.d[k] = -r.d[k];
  }
  return r;
}

// The first and last index of cell centres between lo and hi, limited to -1 .. n and then 0 .. n - 1
// in double, so that no far-off triangle can overflow the conversion.
bool cellRange(double lo, double hi, double origin, double cell, int32_t n, int32_t& first, int32_t& last) {
  // Centre i lies at origin + (i + 0.5) * cell. With origin 0 and cell 1, the span 0.6 to 3.2
  // gives ceil(0.1) = 1 and floor(2.7) = 2, the centres 1.5 and 2.5. The 1e-9 keeps a centre that
  // lies exactly on the edge despite rounding.
  double a = std::ceil((lo - origin) / cell - 0.5 - 1e-9), b = std::floor((hi - origin) / cell - 0.5 + 1e-9);
  if (!(a <= b)) return false;
  // A span wholly off the grid is not dropped but lands on a border cell, for example 20 to 25
  // with n = 10 becomes 9 to 9. The caller's coverage test then has to reject that cell.
  a = std::clamp(std::clamp(a, -1.0, static_cast<double>(n)), 0.0, n - 1.0);
  b = std::clamp(std::clamp(b, -1.0, static_cast<double>(n)), 0.0, n - 1.0);
  if (!(a <= b)) return false;
  first = static_cast<int32_t>(a);
  last = static_cast<int32_t>(b);
  return true;
}

}  // namespace

void rasterTriangleMax(float* grid, int32_t cols, int32_t rows, double ox, double oy, double cell,
                       const RasterTriangle& t) {
  if (cols < 1 || rows < 1) return;
  double umin = std::min({t.u[0], t.u[1], t.u[2]}), umax = std::max({t.u[0], t.u[1], t.u[2]});
  double vmin = std::min({t.v[0], t.v[1], t.v[2]}), vmax = std::max({t.v[0], t.v[1], t.v[2]});
  // Twice the signed area in the grid plane; its sign depends on the winding.
  double A = (t.u[1] - t.u[0]) * (t.v[2] - t.v[0]) - (t.u[2] - t.u[0]) * (t.v[1] - t.v[0]);
  double L = std::max(umax - umin, vmax - vmin);
  // The limit scales with the squared extent, so it works the same for tiny and huge meshes.
  // Triangles seen edge-on, such as vertical walls, are skipped here, which also protects the
  // divisions by A below.
  if (!(std::fabs(A) > 1e-12 * L * L)) return;
  int32_t c0, c1, r0, r1;
  if (!cellRange(umin, umax, ox, cell, cols, c0, c1) || !cellRange(vmin, vmax, oy, cell, rows, r0, r1)) return;
  for (int32_t r = r0; r <= r1; ++r) {
    double pv = oy + (r + 0.5) * cell;
    for (int32_t c = c0; c <= c1; ++c) {
      double pu = ox + (c + 0.5) * cell;
      // Barycentric weights of the cell centre. Dividing by the signed area makes them positive
      // inside for either winding, so triangles need no consistent orientation.
      double b1 = ((pu - t.u[0]) * (t.v[2] - t.v[0]) - (t.u[2] - t.u[0]) * (pv - t.v[0])) / A;
      double b2 = ((t.u[1] - t.u[0]) * (pv - t.v[0]) - (pu - t.u[0]) * (t.v[1] - t.v[0])) / A;
      double b0 = 1 - b1 - b2;
      // The small tolerance keeps centres on an edge shared by two triangles from falling through
      // the seam. Both may write such a cell, which does no harm because the larger depth stays.
      if (b0 < -1e-9 || b1 < -1e-9 || b2 < -1e-9) continue;
      float d = static_cast<float>(b0 * t.d[0] + b1 * t.d[1] + b2 * t.d[2]);
      float& g = grid[static_cast<size_t>(r) * static_cast<size_t>(cols) + static_cast<size_t>(c)];
      if (d > g) g = d;
    }
  }
}

std::vector<float> rasterizeHeightfield(const Mesh& mesh, double ox, double oy, double cell, int32_t cols,
                                        int32_t rows, int32_t axis, bool flip) {
  checkCell(cell);
  cols = std::max(cols, 0);
  rows = std::max(rows, 0);
  std::vector<float> out(cellsChecked(cols, rows), kNegInf);
  if (cols < 1 || rows < 1) return out;
  for (const auto& t : mesh.triangles) rasterTriangleMax(out.data(), cols, rows, ox, oy, cell, toFrame(mesh, t, axis, flip));
  return out;
}

// Weights of n equal samples under a box of the given width centred in a cell of width 1, scaled
// to sum to 1. Width 0.5 with n = 3 overlaps the samples by 1/12, 1/3 and 1/12, giving 1/6, 2/3
// and 1/6. NaN counts as width 0.
std::vector<double> boxWeights(double width, int32_t n) {
  std::vector<double> w(static_cast<size_t>(std::max(n, 0)), 0.0);
  if (n < 1) return w;
  double x = std::clamp(std::isnan(width) ? 0.0 : width, 0.0, 1.0) * 0.5;
  // A box no wider than one sample puts all weight on the middle one. This also covers width 0,
  // where the sum below would be 0.
  if (x * n <= 0.500000001) {
    w[static_cast<size_t>(n / 2)] = 1;
    return w;
  }
  double sum = 0;
  for (int32_t i = 0; i < n; ++i) {
    double a = static_cast<double>(i) / n - 0.5, b = static_cast<double>(i + 1) / n - 0.5;
    double o = std::min(b, x) - std::max(a, -x);
    w[static_cast<size_t>(i)] = o > 0 ? o : 0;
    sum += w[static_cast<size_t>(i)];
  }
  for (double& v : w) v /= sum;
  return w;
}

// The lowest bit makes even counts odd, so 4 becomes 5, and one sample always sits on the cell
// centre. The upper limit is odd already and cannot be passed.
int32_t coverageSamples(int32_t samples) { return std::clamp(samples, 1, 15) | 1; }

// Holds a band to about 4000000 samples: 1000 columns at p = 5 need 25000 per row, so 160 rows. A
// single row is still processed when it alone exceeds that.
int32_t coverageBandRows(int32_t cols, int32_t p, int32_t rows) {
  int64_t perRow = int64_t{cols} * p * p;
  int64_t b = perRow > 0 ? 4000000 / perRow : rows;
  return static_cast<int32_t>(std::clamp<int64_t>(b, 1, std::max(rows, 1)));
}

std::pair<std::vector<float>, std::vector<float>> rasterizeCoverage(const Mesh& mesh, double ox, double oy, double cell,
                                                                    int32_t cols, int32_t rows, double cut,
                                                                    double countLevel, double filterWidth,
                                                                    int32_t axis, int32_t samples) {
  checkCell(cell);
  cols = std::max(cols, 0);
  rows = std::max(rows, 0);
  size_t n = cellsChecked(cols, rows);
  std::pair<std::vector<float>, std::vector<float>> out{std::vector<float>(n, 0.0f), std::vector<float>(n, 0.0f)};
  if (cols < 1 || rows < 1) return out;
  const int32_t P = coverageSamples(samples);
  // The sample lattice's columns and a band's sample rows must fit the rasteriser's int32 counts.
  if (int64_t{cols} * P > std::numeric_limits<int32_t>::max()) throw OverflowError("raster size out of range");
  const std::vector<double> w = boxWeights(filterWidth, P);
  const int32_t B = coverageBandRows(cols, P, rows);
  const int32_t bands = static_cast<int32_t>((int64_t{rows} + B - 1) / B);
  const int32_t sc = cols * P;
  const double sub = cell / P;

  // Triangles sorted into the bands their rows touch.
  std::vector<RasterTriangle> tris;
  tris.reserve(mesh.triangles.size());
  for (const auto& t : mesh.triangles) tris.push_back(toFrame(mesh, t, axis, false));
  // Once summed, starts[b] to starts[b + 1] bounds band b's part of lists. Counts go one slot
  // higher first, so counts 2, 0, 3 become 0, 2, 2, 5.
  std::vector<int64_t> starts(static_cast<size_t>(bands) + 1, 0);
  std::vector<int32_t> lists;
  auto bandRange = [&](const RasterTriangle& t, int32_t& b0, int32_t& b1) {
    double vmin = std::min({t.v[0], t.v[1], t.v[2]}), vmax = std::max({t.v[0], t.v[1], t.v[2]});
    double a = std::floor((vmin - oy) / (B * cell)), b = std::floor((vmax - oy) / (B * cell));
    // Triangles beyond the grid end up in the first or last band, where the rasteriser finds no
    // covered sample for them.
    a = std::clamp(std::clamp(a, -1.0, double(bands)), 0.0, bands - 1.0);
    b = std::clamp(std::clamp(b, -1.0, double(bands)), 0.0, bands - 1.0);
    if (!(a <= b)) return false;
    b0 = static_cast<int32_t>(a);
    b1 = static_cast<int32_t>(b);
    return true;
  };
  // With one band every triangle is drawn directly, and the lists stay empty.
  if (bands > 1) {
    for (const RasterTriangle& t : tris) {
      int32_t b0, b1;
      if (bandRange(t, b0, b1))
        for (int32_t b = b0; b <= b1; ++b) ++starts[static_cast<size_t>(b) + 1];
    }
    for (int32_t b = 0; b < bands; ++b) starts[static_cast<size_t>(b) + 1] += starts[static_cast<size_t>(b)];
    lists.resize(static_cast<size_t>(starts.back()));
    // A separate write position per band, because starts is still needed unchanged when the bands
    // are drawn.
    std::vector<int64_t> fill(starts.begin(), starts.end() - 1);
    for (size_t i = 0; i < tris.size(); ++i) {
      int32_t b0, b1;
      if (bandRange(tris[i], b0, b1))
        for (int32_t b = b0; b <= b1; ++b) lists[static_cast<size_t>(fill[static_cast<size_t>(b)]++)] = static_cast<int32_t>(i);
    }
  }

  std::vector<float> buf;
  for (int32_t band = 0; band < bands; ++band) {
    int32_t r0 = band * B, bh = std::min(B, rows - r0);
    int32_t sr = bh * P;
    buf.assign(static_cast<size_t>(sc) * static_cast<size_t>(sr), kNegInf);
    // Row 0 of the buffer is the band's first sample row, so the origin moves up by the rows
    // already done.
    double boy = oy + r0 * cell;
    if (bands > 1) {
      for (int64_t k = starts[static_cast<size_t>(band)]; k < starts[static_cast<size_t>(band) + 1]; ++k)
        rasterTriangleMax(buf.data(), sc, sr, ox, boy, sub, tris[static_cast<size_t>(lists[static_cast<size_t>(k)])]);
    } else {
      for (const RasterTriangle& t : tris) rasterTriangleMax(buf.data(), sc, sr, ox, boy, sub, t);
    }
    for (int32_t k = 0; k < bh; ++k)
      for (int32_t i = 0; i < cols; ++i) {
        int64_t count = 0;
        double plain = 0, weighted = 0, total = 0;
        for (int32_t sy = 0; sy < P; ++sy) {
          const float* row = buf.data() + static_cast<size_t>(k * P + sy) * static_cast<size_t>(sc) +
                             static_cast<size_t>(i) * static_cast<size_t>(P);
          for (int32_t sx = 0; sx < P; ++sx) {
            float d = row[sx];
            // The first test is needed even with the second: a count level of -infinity would
            // otherwise count samples that hit nothing.
            if (!(d > kNegInf) || !(d >= countLevel)) continue;
            // A sample between the count level and the cut adds to the coverage but has height 0.
            double h = std::max(d - cut, 0.0);
            ++count;
            plain += h;
            double wt = w[static_cast<size_t>(sx)] * w[static_cast<size_t>(sy)];
            if (wt > 0) {
              weighted += h * wt;
              total += wt;
            }
          }
        }
        if (count == 0) continue;
        size_t t = static_cast<size_t>(r0 + k) * static_cast<size_t>(cols) + static_cast<size_t>(i);
        out.first[t] = static_cast<float>(static_cast<double>(count) / (P * P));
        // Dividing by the weight of the counted samples keeps heights at an outline from sinking
        // toward 0. If all counted samples lie outside the filter box, their plain mean is used
        // instead.
        out.second[t] = static_cast<float>(total > 0 ? weighted / total : plain / static_cast<double>(count));
      }
  }
  return out;
}

}  // namespace mirsel
