// Ring fills and dashes of SVG pictures.
#include "importexport/svgraster.h"

#include <algorithm>
#include <cmath>

#include "fonts/coverage.h"
#include "geometry/vec.h"

namespace mirsel {

namespace {

// The pixels [begin, end) that the span lo..hi touches, widened by one before and two after for
// the anti-aliased edge, inside 0..size. Worked out in floating point: spans of drawings scaled far
// past the raster must not overflow an integer.
struct SvgPixelSpan {
  int32_t begin = 0;
  int32_t end = 0;
};

SvgPixelSpan svgWindowSpan(double lo, double hi, int32_t size) {
  const double b = std::max(std::floor(lo) - 1, 0.0);
  const double e = std::min(std::ceil(hi) + 2, static_cast<double>(size));
  if (!(b < e)) return {};
  return {static_cast<int32_t>(b), static_cast<int32_t>(e)};
}

// Edges one fill keeps for its overlap check; past them it paints the plain sum.
constexpr size_t kSvgCheckedEdges = 2'000'000;
// Sample rows per pixel row of the overlap check.
constexpr int kSvgSampleRows = 16;
// Coordinates of kept edges are held within this far of the window: a hostile picture's 1e300
// would overflow the arithmetic, and no edge so far out crosses the window anywhere but along its
// border, where the bound moves it by a negligible amount.
constexpr double kSvgEdgeReach = 1e9;

// One sample row's run of x from lo to hi added to the row's cover: whole pixels through the
// running difference, the pixels at its ends by their share.
void addSampleRun(double lo, double hi, int32_t w, std::vector<float>& part, std::vector<float>& whole) {
  lo = std::clamp(lo, 0.0, static_cast<double>(w));
  hi = std::clamp(hi, 0.0, static_cast<double>(w));
  if (!(hi > lo)) return;
  const auto a = static_cast<int32_t>(lo), b = static_cast<int32_t>(hi);
  if (a == b) {
    part[static_cast<size_t>(a)] += static_cast<float>(hi - lo);
    return;
  }
  part[static_cast<size_t>(a)] += static_cast<float>(a + 1 - lo);
  whole[static_cast<size_t>(a) + 1] += 1;
  whole[static_cast<size_t>(b)] -= 1;
  part[static_cast<size_t>(b)] += static_cast<float>(hi - b);  // the spare entry at w takes hi == w
}

}  // namespace

SvgRingFill::SvgRingFill(SvgRaster& raster, const Bounds& box) : raster_(raster) {
  if (isEmpty(box)) return;
  const SvgPixelSpan xs = svgWindowSpan(box.minX, box.maxX, raster.width);
  const SvgPixelSpan ys = svgWindowSpan(box.minY, box.maxY, raster.height);
  if (xs.begin >= xs.end || ys.begin >= ys.end) return;
  x0_ = xs.begin, y0_ = ys.begin, w_ = xs.end - xs.begin, h_ = ys.end - ys.begin;
  // The rings are clipped to the window; a spare column on the right takes the spill of edges laid
  // on the window's right end and is never read.
  cov_ = newCoverage(w_ + 1, h_);
}

void SvgRingFill::add(const Polyline& ring) {
  if (w_ == 0 || ring.size() < 2) return;
  const double ox = x0_, oy = y0_;
  for (size_t k = 0; k < ring.size(); ++k) {
    const Vec2 a = ring[k], b = ring[(k + 1) % ring.size()];
    accumulateLineClipped(cov_, a.x - ox, a.y - oy, b.x - ox, b.y - oy, w_);
    if (checked_) keepEdge(a.x - ox, a.y - oy, b.x - ox, b.y - oy);
  }
}

void SvgRingFill::keepEdge(double ax, double ay, double bx, double by) {
  if (!std::isfinite(ax) || !std::isfinite(ay) || !std::isfinite(bx) || !std::isfinite(by) || ay == by) return;
  const double h = h_;
  if ((ay <= 0 && by <= 0) || (ay >= h && by >= h)) return;  // crosses no sample row
  if (edges_.size() >= kSvgCheckedEdges) {
    checked_ = false;
    edges_ = {};
    return;
  }
  const auto near = [](double v) { return std::clamp(v, -kSvgEdgeReach, kSvgEdgeReach); };
  if (ay < by) {
    edges_.push_back({near(ax), near(ay), near(bx), near(by), 1});
  } else {
    edges_.push_back({near(bx), near(by), near(ax), near(ay), -1});
  }
}

// Walks the sample rows of every pixel row with the edges that cross them, in order of x; where the
// winding number reaches two, the pixels of that run take the sample rows' cover.
void SvgRingFill::coverOverlaps(std::vector<uint8_t>& alpha) {
  std::sort(edges_.begin(), edges_.end(), [](const SvgFillEdge& a, const SvgFillEdge& b) { return a.y0 < b.y0; });
  const size_t w = static_cast<size_t>(w_);
  std::vector<float> part(w + 2), whole(w + 2);
  std::vector<int32_t> marks(w + 2);
  std::vector<const SvgFillEdge*> active;
  std::vector<std::pair<double, int32_t>> crossings;
  size_t next = 0;
  for (int32_t j = 0; j < h_; ++j) {
    if (active.empty() && (next == edges_.size() || edges_[next].y0 >= j + 1)) continue;
    std::fill(part.begin(), part.end(), 0.0f);
    std::fill(whole.begin(), whole.end(), 0.0f);
    std::fill(marks.begin(), marks.end(), 0);
    bool overlapped = false;
    for (int k = 0; k < kSvgSampleRows; ++k) {
      const double y = j + (k + 0.5) / kSvgSampleRows;
      while (next < edges_.size() && edges_[next].y0 <= y) active.push_back(&edges_[next++]);
      crossings.clear();
      for (size_t e = 0; e < active.size();) {
        const SvgFillEdge& edge = *active[e];
        if (edge.y1 <= y) {
          active[e] = active.back();
          active.pop_back();
          continue;
        }
        const double t = (y - edge.y0) / (edge.y1 - edge.y0);
        crossings.push_back({edge.x0 + (edge.x1 - edge.x0) * t, edge.dir});
        ++e;
      }
      std::sort(crossings.begin(), crossings.end());
      int32_t winding = 0;
      for (size_t c = 0; c + 1 < crossings.size(); ++c) {
        winding += crossings[c].second;
        if (winding == 0) continue;
        const double lo = crossings[c].first, hi = crossings[c + 1].first;
        addSampleRun(lo, hi, w_, part, whole);
        if (winding >= 2 || winding <= -2) {
          const double a = std::clamp(lo, 0.0, w_ - 1.0), b = std::clamp(hi, 0.0, w_ - 1.0);
          ++marks[static_cast<size_t>(a)];
          --marks[static_cast<size_t>(b) + 1];
          overlapped = true;
        }
      }
    }
    if (!overlapped) continue;
    uint8_t* row = alpha.data() + static_cast<size_t>(j) * (w + 1);
    float covered = 0;
    int32_t marked = 0;
    for (size_t i = 0; i < w; ++i) {
      covered += whole[i];
      marked += marks[i];
      if (marked == 0) continue;
      const float share = std::min((covered + part[i]) / kSvgSampleRows, 1.0f);
      row[i] = static_cast<uint8_t>(share * 255 + 0.5f);
    }
  }
}

void SvgRingFill::paint(int32_t color, double opacity) {
  if (w_ == 0 || !(opacity > 0)) return;
  std::vector<uint8_t> alpha = coverageToAlpha(cov_, 1.0);
  if (checked_ && !edges_.empty()) coverOverlaps(alpha);
  const float r = static_cast<float>(((color >> 16) & 0xFF) / 255.0);
  const float g = static_cast<float>(((color >> 8) & 0xFF) / 255.0);
  const float bl = static_cast<float>((color & 0xFF) / 255.0);
  // The blend weight of each coverage byte, worked out once per fill. An opacity above 1 is taken
  // as 1: more would push the colours out of 0..1 (below 0 over an opaque pixel) and, far enough,
  // past the range of a float.
  const double o = std::min(opacity, 1.0);
  float weight[256];
  for (int a = 0; a < 256; ++a) weight[a] = static_cast<float>(a / 255.0 * o);
  for (int32_t j = 0; j < h_; ++j) {
    const uint8_t* row = alpha.data() + static_cast<size_t>(j) * static_cast<size_t>(w_ + 1);
    float* px = raster_.pixels.data() +
                (static_cast<size_t>(j + y0_) * static_cast<size_t>(raster_.width) + static_cast<size_t>(x0_)) * 4;
    for (int32_t i = 0; i < w_; ++i, px += 4) {
      if (row[i] == 0) continue;
      const float t = weight[row[i]];
      const float keep = 1 - t;
      px[0] = r * t + px[0] * keep;
      px[1] = g * t + px[1] * keep;
      px[2] = bl * t + px[2] * keep;
      px[3] = t + px[3] * keep;
    }
  }
}

void fillRings(SvgRaster& raster, const Polygons& rings, int32_t color, double opacity) {
  if (!(opacity > 0)) return;
  Bounds box;
  for (const Polyline& ring : rings) {
    for (const Vec2& p : ring) {
      if (std::isfinite(p.x) && std::isfinite(p.y)) extend(box, p);
    }
  }
  SvgRingFill fill(raster, box);
  for (const Polyline& ring : rings) fill.add(ring);
  fill.paint(color, opacity);
}

std::vector<Polyline> dashPolyline(const Polyline& points, const std::vector<double>& dashes) {
  double total = 0;
  for (double d : dashes) total += d;
  if (dashes.empty() || !(total > 1e-6)) return {points};
  std::vector<Polyline> out;
  if (points.empty()) return out;
  size_t element = 0;
  double remaining = dashes[0];
  bool drawing = true;
  Polyline piece{points[0]};
  for (size_t k = 0; k + 1 < points.size(); ++k) {
    const Vec2 a = points[k], b = points[k + 1];
    const double len = dist(a, b);
    if (!(len >= 1e-9)) continue;
    double done = 0;
    // Each step uses up the element or the segment; an element of zero length is used up without
    // moving, and the pattern's positive sum moves the walk on within one round of the pattern.
    while (len - done > 1e-9) {
      const double step = std::min(remaining, len - done);
      done += std::max(step, 0.0);
      const Vec2 p = lerp(a, b, done / len);
      if (drawing) piece.push_back(p);
      if (remaining - step <= 1e-9) {
        if (drawing && piece.size() > 1) out.push_back(std::move(piece));
        element = (element + 1) % dashes.size();
        remaining = dashes[element];
        drawing = !drawing;
        piece = {p};
      } else {
        remaining -= step;
      }
    }
  }
  if (drawing && piece.size() > 1) out.push_back(std::move(piece));
  return out;
}

}  // namespace mirsel
