#include "codecs/trace.h"

#include <cmath>
#include <cstddef>
#include <string>

#include "base/errors.h"
#include "geometry/contour.h"
#include "geometry/outline.h"
#include "geometry/path.h"
#include "geometry/polyline.h"
#include "geometry/simplify.h"

namespace mirsel {

namespace {

void report(const TraceProgressFn& progress, double fraction) {
  if (progress) progress(fraction);
}

// The larger of value and floor, where a value that is not a number counts as the floor.
double atLeast(double value, double floor) {
  return value > floor ? value : floor;
}

// Weights 1 2 1 over 4 inside a row of n >= 3 values; each end weighs itself twice against its one
// neighbour, over 3.
void blurRow(const float* src, float* dst, size_t n) {
  dst[0] = (2.0f * src[0] + src[1]) / 3.0f;
  for (size_t k = 1; k + 1 < n; ++k) dst[k] = (src[k - 1] + 2.0f * src[k] + src[k + 1]) / 4.0f;
  dst[n - 1] = (2.0f * src[n - 1] + src[n - 2]) / 3.0f;
}

// Arcs fitted through the kept points of the traced outline, which lie on it, and then every vertex
// with a straight segment on both sides moved to its corner. Arcs through the moved corners would
// run outside a traced curve, since there the corners lie where the lines fitted to neighbouring
// stretches meet, a little outside the curve: a traced circle would come out about 2 % too large.
// Vertices that begin or end an arc stay on the outline, so every arc keeps its ends.
Path fitArcsKeepingCorners(const std::vector<OutlineVertex>& vertices, double tol) {
  Polyline traced;
  traced.reserve(vertices.size());
  for (const OutlineVertex& v : vertices) traced.push_back(v.traced);
  Path path = fitArcs(traced, tol, true);
  const size_t n = path.verts.size();
  // Each vertex of the path is one of the kept points, in their order; find which.
  std::vector<size_t> index(n, vertices.size());
  size_t k = 0;
  for (size_t i = 0; i < n; ++i) {
    while (k < traced.size() && !(traced[k] == path.verts[i].p)) ++k;
    if (k == traced.size()) return path;  // not matched: leave every vertex on the outline
    index[i] = k++;
  }
  std::vector<Vec2> moved(n);
  for (size_t i = 0; i < n; ++i) {
    const bool straightIn = path.verts[(i + n - 1) % n].kind == SegmentKind::line;
    const bool straightOut = path.verts[i].kind == SegmentKind::line;
    moved[i] = straightIn && straightOut ? vertices[index[i]].corner : path.verts[i].p;
  }
  for (size_t i = 0; i < n; ++i) path.verts[i].p = moved[i];
  return path;
}

}  // namespace

void initTraceOptions(TraceOptions& options) {
  options = TraceOptions{};
}

std::vector<float> darknessField(int32_t width, int32_t height, const std::vector<uint8_t>& pixels,
                                 const TraceOptions& options, const TraceProgressFn& progress) {
  if (width <= 0 || height <= 0) return {};
  const size_t w = static_cast<size_t>(width);
  const size_t h = static_cast<size_t>(height);
  if (pixels.size() / 4 / w < h)
    throw IndexError("the picture holds " + std::to_string(pixels.size()) +
                     " bytes, fewer than its size needs");

  std::vector<float> field(w * h);
  constexpr double kInv255 = 1.0 / 255.0;
  for (size_t i = 0; i < h; ++i) {
    const uint8_t* p = pixels.data() + i * w * 4;
    float* out = field.data() + (h - 1 - i) * w;
    for (size_t j = 0; j < w; ++j, p += 4) {
      const double a = p[3] * kInv255;
      const double lum = (0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2]) * kInv255;
      // The darkness of the pixel composited over white paper.
      double v = 1.0 - (lum * a + (1.0 - a));
      if (options.invert) v = 1.0 - v;
      out[j] = static_cast<float>(v);
    }
    if (i % 128 == 0) report(progress, 0.25 * static_cast<double>(i) / static_cast<double>(h));
  }

  if (options.smooth && width >= 3 && height >= 3) {
    // Rows are blurred into a ring of three, just ahead of the column pass that reads them: the
    // column pass writes output row k over field row k, whose row blur is by then in the ring,
    // while row k + 1 still holds what the row blur needs.
    std::vector<float> ring(3 * w);
    auto blurred = [&ring, w](size_t r) { return ring.data() + (r % 3) * w; };
    blurRow(field.data(), blurred(0), w);
    blurRow(field.data() + w, blurred(1), w);
    // Columns back into the field, one output row at a time so that progress can follow the rows.
    for (size_t k = 0; k < h; ++k) {
      if (k >= 1 && k + 1 < h) blurRow(field.data() + (k + 1) * w, blurred(k + 1), w);
      const float* mid = blurred(k);
      float* out = field.data() + k * w;
      if (k == 0) {
        const float* next = blurred(1);
        for (size_t c = 0; c < w; ++c) out[c] = (2.0f * mid[c] + next[c]) / 3.0f;
      } else if (k == h - 1) {
        const float* prev = blurred(k - 1);
        for (size_t c = 0; c < w; ++c) out[c] = (2.0f * mid[c] + prev[c]) / 3.0f;
      } else {
        const float* prev = blurred(k - 1);
        const float* next = blurred(k + 1);
        for (size_t c = 0; c < w; ++c) out[c] = (prev[c] + 2.0f * mid[c] + next[c]) / 4.0f;
      }
      if (k % 128 == 0) report(progress, 0.25 + 0.1 * static_cast<double>(k) / static_cast<double>(h));
    }
  }
  return field;
}

std::vector<Path> traceBitmap(int32_t width, int32_t height, const std::vector<uint8_t>& pixels,
                              const TraceOptions& options, double originX, double originY, double sizeX,
                              double sizeY, const TraceProgressFn& progress) {
  // A size that is not a number places the picture nowhere, like one of zero.
  if (!tracePlacesOutlines(width, height, sizeX, sizeY)) return {};
  const std::vector<float> field = darknessField(width, height, pixels, options, progress);
  return traceDarkness(width, height, field, options, originX, originY, sizeX, sizeY, progress);
}

bool tracePlacesOutlines(int32_t width, int32_t height, double sizeX, double sizeY) {
  return width > 0 && height > 0 && sizeX > 0 && sizeY > 0;
}

std::vector<Path> traceDarkness(int32_t width, int32_t height, const std::vector<float>& field,
                                const TraceOptions& options, double originX, double originY, double sizeX,
                                double sizeY, const TraceProgressFn& progress) {
  if (!tracePlacesOutlines(width, height, sizeX, sizeY)) return {};
  if (field.size() / static_cast<size_t>(width) < static_cast<size_t>(height))
    throw IndexError("the darkness field is smaller than the picture");
  ProgressFn rowProgress;
  if (progress)
    rowProgress = [&progress, height](int32_t row, int32_t) {
      progress(0.35 + 0.4 * static_cast<double>(row) / (static_cast<double>(height) + 2.0));
    };
  const Polygons rings =
      traceContoursInGrid(width, height, field.data(), static_cast<size_t>(width), 0, 0, 1, options.threshold, 0,
                          false, rowProgress);

  const double sx = sizeX / width;
  const double sy = sizeY / height;
  const double s = sx < sy ? sx : sy;
  const double cornerFit = atLeast(options.cornerFit, 0.05);
  const double arcTolerance = atLeast(options.cornerFit, 0.1) * s;
  std::vector<Path> out;
  for (size_t k = 0; k < rings.size(); ++k) {
    if (progress && k % 64 == 0)
      progress(0.75 + 0.25 * static_cast<double>(k) / static_cast<double>(rings.size()));
    // Specks are measured on the traced staircase, before simplification moves its corners.
    if (options.minArea > std::abs(polygonArea(rings[k]))) continue;
    std::vector<OutlineVertex> vertices = simplifyClosedOutline(rings[k], cornerFit);
    for (OutlineVertex& v : vertices) {
      v.traced = {originX + v.traced.x * sx, originY + v.traced.y * sy};
      v.corner = {originX + v.corner.x * sx, originY + v.corner.y * sy};
    }
    Path path;
    if (options.arcs) {
      path = fitArcsKeepingCorners(vertices, arcTolerance);
    } else {
      Polyline corners;
      corners.reserve(vertices.size());
      for (const OutlineVertex& v : vertices) corners.push_back(v.corner);
      path = pathFromPoints(corners, true);
    }
    path.closed = true;
    out.push_back(std::move(path));
  }
  return out;
}

}  // namespace mirsel
