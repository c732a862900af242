// The coverage rasteriser.
#include "fonts/coverage.h"

#include <algorithm>
#include <cmath>

namespace mirsel {

namespace {

// Floor and ceiling by the integer conversion where the value is small enough for it, the usual
// case of a glyph's pixel coordinates; without SSE4.1 the library's rounding is a long sequence
// run for every row of every line.
inline double floorOf(double v) {
  if (!(std::fabs(v) < 4503599627370496.0)) return std::floor(v);  // 2^52: already whole, or not a number
  const double t = static_cast<double>(static_cast<int64_t>(v));
  return t > v ? t - 1 : t;
}

inline double ceilOf(double v) {
  if (!(std::fabs(v) < 4503599627370496.0)) return std::ceil(v);
  const double t = static_cast<double>(static_cast<int64_t>(v));
  return t < v ? t + 1 : t;
}

inline void addCell(Coverage& cov, int64_t index, double value) {
  if (index < 0 || index >= static_cast<int64_t>(cov.cells.size())) return;
  cov.cells[static_cast<size_t>(index)] += static_cast<float>(value);
}

}  // namespace

Coverage newCoverage(int32_t w, int32_t h) {
  Coverage cov;
  cov.w = w;
  cov.h = h;
  cov.cells.assign(static_cast<size_t>(int64_t{w} * h + 1), 0.0f);
  return cov;
}

void accumulateLine(Coverage& cov, double x0, double y0, double x1, double y1) {
  if (y0 == y1) return;
  // Coordinates that are not numbers or are infinite have no area to give, and converting them to
  // pixel columns would be undefined.
  if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1)) return;
  double direction = 1, xa = x0, ya = y0, xb = x1, yb = y1;
  if (y0 > y1) {
    direction = -1;
    xa = x1, ya = y1, xb = x0, yb = y0;
  }
  const double dxdy = (xb - xa) / (yb - ya);
  const double firstRowF = std::max(0.0, floorOf(ya));
  const double endRowF = std::min(static_cast<double>(cov.h), ceilOf(yb));
  if (firstRowF >= endRowF) return;
  const int64_t firstRow = static_cast<int64_t>(firstRowF), endRow = static_cast<int64_t>(endRowF);
  const int64_t w = cov.w;
  double x = ya < 0 ? xa - ya * dxdy : xa;
  for (int64_t y = firstRow; y < endRow; ++y) {
    const double dy = std::min(static_cast<double>(y + 1), yb) - std::max(static_cast<double>(y), ya);
    const double xnext = x + dxdy * dy;
    const double xmin = std::max(0.0, std::min(x, xnext));
    const double xmax = std::max(0.0, std::max(x, xnext));
    if (!(xmin < static_cast<double>(w))) {  // right of the mask (or no number): nothing here
      x = xnext;
      continue;
    }
    // xmin lies in 0..w here, where dropping the fraction is the floor.
    const int64_t x0i = static_cast<int64_t>(xmin);
    const double ceilMax = ceilOf(xmax);
    // The far column is held one past the mask's right edge: beyond it every cell would land in
    // later rows, and a segment that runs far to the right would loop for ever.
    const int64_t x1i = static_cast<int64_t>(std::min(ceilMax, static_cast<double>(w + 1)));
    const double d = dy * direction;
    const int64_t base = y * w;
    if (x1i <= x0i + 1) {
      const double xmf = (xmin + xmax) / 2 - x0i;
      addCell(cov, base + x0i, d - d * xmf);
      addCell(cov, base + x0i + 1, d * xmf);
    } else {
      const double s = 1 / (xmax - xmin);
      const double x0f = xmin - x0i;
      const double a0 = 0.5 * s * (1 - x0f) * (1 - x0f);
      const double x1f = xmax - ceilMax + 1;
      const double am = 0.5 * s * x1f * x1f;
      addCell(cov, base + x0i, d * a0);
      if (x1i == x0i + 2) {
        addCell(cov, base + x0i + 1, d * (1 - a0 - am));
      } else {
        const double a1 = s * (1.5 - x0f);
        addCell(cov, base + x0i + 1, d * (a1 - a0));
        for (int64_t c = x0i + 2; c <= x1i - 2; ++c) addCell(cov, base + c, d * s);
        const double a2 = a1 + static_cast<double>(x1i - x0i - 3) * s;
        addCell(cov, base + x1i - 1, d * (1 - a2 - am));
      }
      addCell(cov, base + x1i, d * am);
    }
    x = xnext;
  }
}

void accumulateQuad(Coverage& cov, double x0, double y0, double cx, double cy, double x1, double y1) {
  if (!std::isfinite(cx) || !std::isfinite(cy)) return;  // ends are checked by every line
  const double ddx = x0 - 2 * cx + x1, ddy = y0 - 2 * cy + y1;
  const double d2 = ddx * ddx + ddy * ddy;
  if (!(d2 >= 0.333)) {
    accumulateLine(cov, x0, y0, x1, y1);
    return;
  }
  const double steps = std::ceil(std::sqrt(std::sqrt(3 * d2) * 0.5));
  const int n = static_cast<int>(std::clamp(steps, 1.0, 32.0));
  double px = x0, py = y0;
  for (int i = 1; i <= n; ++i) {
    double qx = x1, qy = y1;
    if (i < n) {
      const double t = static_cast<double>(i) / n, u = 1 - t;
      qx = u * u * x0 + 2 * u * t * cx + t * t * x1;
      qy = u * u * y0 + 2 * u * t * cy + t * t * y1;
    }
    accumulateLine(cov, px, py, qx, qy);
    px = qx, py = qy;
  }
}

void accumulateLineClipped(Coverage& cov, double x0, double y0, double x1, double y1, double right) {
  if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1)) return;
  if (y0 == y1) return;  // no area at all
  double cuts[4] = {0, 0, 0, 1};
  int count = 1;
  const double dx = x1 - x0;
  for (double edge : {0.0, right}) {
    if ((x0 < edge && x1 > edge) || (x0 > edge && x1 < edge)) cuts[count++] = (edge - x0) / dx;
  }
  cuts[count++] = 1;
  // At most two cuts lie between the ends: one swap puts them in order along the line.
  if (count == 4 && cuts[2] < cuts[1]) std::swap(cuts[1], cuts[2]);
  double px = std::clamp(x0, 0.0, right), py = y0;
  for (int i = 1; i < count; ++i) {
    const bool end = i + 1 == count;
    const double t = cuts[i];
    double qx = end ? x1 : x0 + (x1 - x0) * t;
    const double qy = end ? y1 : y0 + (y1 - y0) * t;
    qx = std::clamp(qx, 0.0, right);
    accumulateLine(cov, px, py, qx, qy);
    px = qx, py = qy;
  }
}

std::vector<uint8_t> coverageToAlpha(const Coverage& cov, double power) {
  // Sizes and pointers in locals: the byte stores could alias anything, and the compiler would
  // otherwise load them again for every pixel.
  const int64_t w = cov.w, h = cov.h;
  std::vector<uint8_t> out(static_cast<size_t>(w * h));
  const float* cells = cov.cells.data();
  uint8_t* alpha = out.data();
  // The plain curve, every glyph of the screen's text, has a loop of its own without the power.
  const bool plain = power == 1.0;
  for (int64_t y = 0; y < h; ++y) {
    const float* row = cells + y * w;
    uint8_t* dst = alpha + y * w;
    float sum = 0;
    if (plain) {
      for (int64_t x = 0; x < w; ++x) {
        sum += row[x];
        const double a = std::fabs(sum);
        dst[x] = static_cast<uint8_t>((a >= 1 || std::isnan(a) ? 1.0 : a) * 255 + 0.5);
      }
      continue;
    }
    for (int64_t x = 0; x < w; ++x) {
      sum += row[x];
      double a = std::fabs(sum);
      if (a >= 1 || std::isnan(a)) a = 1;
      dst[x] = static_cast<uint8_t>(std::pow(a, power) * 255 + 0.5);
    }
  }
  return out;
}

std::vector<uint8_t> coverageToAlphaEvenOdd(const Coverage& cov) {
  std::vector<uint8_t> out(static_cast<size_t>(int64_t{cov.w} * cov.h));
  for (int64_t y = 0; y < cov.h; ++y) {
    float sum = 0;
    for (int64_t x = 0; x < cov.w; ++x) {
      const int64_t i = y * cov.w + x;
      sum += cov.cells[static_cast<size_t>(i)];
      const double b = std::fmod(std::fabs(static_cast<double>(sum)), 2.0);
      double v = b <= 1 ? b : 2 - b;
      if (!(v >= 0)) v = 0;  // a sum that is not a number covers nothing
      v = std::clamp(v, 0.0, 1.0);
      out[static_cast<size_t>(i)] = static_cast<uint8_t>(v * 255 + 0.5);
    }
  }
  return out;
}

void freeCoverage(Coverage& cov) {
  cov.cells.clear();
  cov.cells.shrink_to_fit();
}

}  // namespace mirsel
