// Building a shape component: region, fill, distance transform, exact distances near the outline,
// profile heights, partial coverage at the edge, height limit and base.
#include "relief/shape.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/errors.h"
#include "base/jsontree.h"
#include "geometry/boolean.h"
#include "geometry/grid.h"
#include "geometry/polyline.h"
#include "relief/builders.h"
#include "relief/relief_internal.h"
#include "relief/resample.h"

namespace mirsel {

using relief_detail::cellCountChecked;
using relief_detail::toInt32Checked;

namespace {

// Width of the zone near the outline where exact distances are used. Bucketing, lookup and the
// refinement in buildShapeComponent share it: a lookup wider than the bucketing would miss
// segments.
constexpr double kBandCells = 3;

// Keeps the angle off 0 and 90 degrees, where the profile would divide by a zero sine or get an
// unbounded tangent.
double clampedAngle(double degrees) { return std::clamp(degrees, 0.5, 89.5) * M_PI / 180; }

// Records the settings as given, with the angle unclamped, and the original paths rather than the
// region derived from them.
Json shapeParamsJson(const ShapeParams& p, const std::vector<Path>& paths) {
  Json o = Json::object();
  o["profile"] = static_cast<int32_t>(p.profile);
  o["angle"] = p.angle;
  o["baseHeight"] = p.baseHeight;
  o["heightLimit"] = heightLimitIndex(p.heightLimit);
  o["height"] = p.height;
  o["paths"] = pathsToJson(paths);
  return o;
}

// The field's lattice rectangle around the region, with a margin of two cells.
void placeField(const Relief& relief, const Polygons& region, ShapeBuildState& st, int32_t& x0, int32_t& y0) {
  const double c = relief.cell;
  Bounds b = polygonsBounds(region);
  // The margin leaves outside cells all round the shape, which the distance transform measures
  // against and the edge coverage pass writes to. A region of 0..10 with origin 0 and cell 1 gives
  // cells -2..11, a width of 14.
  double fx0 = std::floor((b.minX - 2 * c - relief.ox) / c), fy0 = std::floor((b.minY - 2 * c - relief.oy) / c);
  double fx1 = std::ceil((b.maxX + 2 * c - relief.ox) / c), fy1 = std::ceil((b.maxY + 2 * c - relief.oy) / c);
  x0 = toInt32Checked(fx0);
  y0 = toInt32Checked(fy0);
  // The subtraction is done in int64, as the difference of two valid int32 values can exceed
  // int32.
  int64_t w = std::max<int64_t>(int64_t{toInt32Checked(fx1)} - x0, 1);
  int64_t h = std::max<int64_t>(int64_t{toInt32Checked(fy1)} - y0, 1);
  if (w > INT32_MAX || h > INT32_MAX) throw OverflowError("shape field too large");
  cellCountChecked(w, h);
  st.w = static_cast<int32_t>(w);
  st.h = static_cast<int32_t>(h);
  st.cell = c;
  // Built from whole cell indices, so the field's cells coincide with the relief's lattice.
  st.origin = {relief.ox + x0 * c, relief.oy + y0 * c};
}

// Lists each outline segment under the columns within the band of it, so boundaryDistance only has
// to search one column's list.
void bucketSegmentsShape(const Polygons& region, ShapeBuildState& st) {
  const double c = st.cell, band = kBandCells * c;
  st.buckets.assign(static_cast<size_t>(st.w), {});
  for (const Polyline& ring : region) {
    size_t n = ring.size();
    for (size_t m = 0; m < n; ++m) {
      // The modulo adds the closing segment from the last point back to the first.
      Vec2 a = ring[m], b = ring[(m + 1) % n];
      auto index = static_cast<int32_t>(st.segA.size());
      st.segA.push_back(a);
      st.segB.push_back(b);
      // With x from 4 to 6, cell 1, band 3 and field origin -2, the segment goes into columns 3 to
      // 11, cut to the field's width.
      double first = std::max(std::floor((std::min(a.x, b.x) - band - st.origin.x) / c), 0.0);
      double last = std::min(std::ceil((std::max(a.x, b.x) + band - st.origin.x) / c), st.w - 1.0);
      for (double col = first; col <= last; col += 1) st.buckets[static_cast<size_t>(col)].push_back(index);
    }
  }
}

}  // namespace

const char* shapeProfileLabel(ShapeProfile profile) {
  switch (profile) {
    case ShapeProfile::flat: return "Flat";
    case ShapeProfile::round: return "Round";
    default: return "Angled";
  }
}

const char* heightLimitLabel(HeightLimit limit) {
  switch (limit) {
    case HeightLimit::none: return "No limit";
    case HeightLimit::limit: return "Limit to height";
    case HeightLimit::scale: return "Scale to exact height";
    default: return "";
  }
}

void initShapeParams(ShapeParams& params) { params = ShapeParams{}; }

// Round is a circular arc that leaves the outline at the given angle and levels out at the deepest
// point; Angled is a straight slope without an upper bound. Flat returns 0 because
// buildShapeComponent sets its height later from the coverage.
double shapeProfileHeight(double d, double D, const ShapeParams& p) {
  if (p.profile == ShapeProfile::flat) return 0;
  double th = clampedAngle(p.angle);
  if (p.profile == ShapeProfile::round) {
    if (D <= 1e-9) return 0;
    // With this radius the arc has height 0 at d = 0 and peaks at R * (1 - cos(th)) when d = D.
    // For D 10 and 45 degrees, R is about 14.14 and the peak about 4.14.
    double R = D / std::sin(th), g = std::clamp(d, 0.0, D);
    return std::sqrt(std::max(R * R - (g - D) * (g - D), 0.0)) - R * std::cos(th);
  }
  return d * std::tan(th);
}

// The column is checked because it selects the bucket; the row only enters the geometry. Beyond
// the band the result may be infinity or miss a nearer segment, so it is dependable only near the
// outline.
double boundaryDistance(const ShapeBuildState& st, int32_t column, int32_t row) {
  if (column < 0 || column >= st.w) throw IndexError("boundaryDistance: column outside the field");
  Vec2 p{st.origin.x + (column + 0.5) * st.cell, st.origin.y + (row + 0.5) * st.cell};
  const double band = kBandCells * st.cell;
  double best = std::numeric_limits<double>::infinity();
  for (int32_t k : st.buckets[static_cast<size_t>(column)]) {
    Vec2 a = st.segA[static_cast<size_t>(k)], b = st.segB[static_cast<size_t>(k)];
    // A cheap vertical test that skips segments too far above or below before the exact distance
    // is computed.
    if (p.y < std::min(a.y, b.y) - band || p.y > std::max(a.y, b.y) + band) continue;
    best = std::min(best, distToSegment(a, b, p));
  }
  return best;
}

// The order matters: distances first, then their maximum, then profile heights and coverage, then
// the height limit, and the base last.
ComponentPtr buildShapeComponent(Relief& relief, const std::vector<Path>& paths, const ShapeParams& params,
                                 const std::string& name) {
  const double c = relief.cell;
  Polygons region = regionOfPaths(paths, c * 0.5);
  ComponentPtr comp = newComponent(relief, name, "shape");
  comp->params = std::make_shared<Json>(shapeParamsJson(params, paths));
  // Paths that enclose nothing still give a component with a valid field: one cell with mask 0.
  // Its params are already stored.
  if (region.empty()) {
    comp->field = newHeightGrid(1, 1, relief.ox, relief.oy, c, 0.0f);
    comp->mask.assign(1, 0);
    return comp;
  }

  ShapeBuildState st;
  int32_t x0 = 0, y0 = 0;
  placeField(relief, region, st, x0, y0);
  const int32_t W = st.w, H = st.h;
  const size_t n = static_cast<size_t>(W) * static_cast<size_t>(H);

  // Inside cells, and the distance from each to the nearest outside cell centre.
  ByteGrid fill = newByteGrid(W, H, st.origin.x + 0.5 * c, st.origin.y + 0.5 * c, c);
  fillPolygons(region, fill, 1, false);
  FloatGrid first = distanceField(fill, 1);
  bucketSegmentsShape(region, st);

  // Near the outline the exact distance to it replaces the cell-centre distance.
  std::vector<double> dist(n, 0.0);
  for (int32_t j = 0; j < H; ++j)
    for (int32_t i = 0; i < W; ++i) {
      size_t k = static_cast<size_t>(j) * static_cast<size_t>(W) + static_cast<size_t>(i);
      double d = first.cells[k];
      // Deeper cells keep the transform's distance. Cell-centre distances are coarse close to the
      // outline, where they would show as steps in profile and coverage.
      if (fill.cells[k] == 1 && d <= kBandCells * c) {
        double e = boundaryDistance(st, i, j);
        if (std::isfinite(e)) d = e;
      }
      dist[k] = d;
    }
  // Taken after the refinement, since the round profile needs the largest distance actually passed
  // to it.
  double D = 0;
  for (double d : dist)
    if (d > D) D = d;

  HeightGridPtr field = newHeightGrid(W, H, st.origin.x, st.origin.y, c, 0.0f);
  Mask mask(n, 0);
  std::vector<float>& hts = field->data;
  double hmax = 0;
  for (size_t k = 0; k < n; ++k) {
    if (fill.cells[k] != 1) continue;
    // Coverage is one half with the cell centre on the outline and full from half a cell inwards;
    // a quarter cell inside gives 0.75.
    mask[k] = coverageByte(std::clamp(dist[k] / c + 0.5, 0.0, 1.0));
    hts[k] = static_cast<float>(shapeProfileHeight(dist[k], D, params));
    hmax = std::max(hmax, static_cast<double>(hts[k]));
  }
  // Outside cells touching the inside get the part of them that the shape covers.
  for (int32_t j = 0; j < H; ++j)
    for (int32_t i = 0; i < W; ++i) {
      size_t k = static_cast<size_t>(j) * static_cast<size_t>(W) + static_cast<size_t>(i);
      if (fill.cells[k] == 1) continue;
      bool touches = false;
      for (int32_t dj = -1; dj <= 1 && !touches; ++dj)
        for (int32_t di = -1; di <= 1 && !touches; ++di) {
          int32_t ni = i + di, nj = j + dj;
          if ((di || dj) && ni >= 0 && ni < W && nj >= 0 && nj < H &&
              fill.cells[static_cast<size_t>(nj) * static_cast<size_t>(W) + static_cast<size_t>(ni)] == 1)
            touches = true;
        }
      if (!touches) continue;
      double e = boundaryDistance(st, i, j);
      // Continues the same ramp outwards: a quarter cell outside gives 0.25, and it reaches 0 at
      // half a cell. The test also rejects the infinity returned when no segment is near.
      if (e < 0.5 * c) mask[k] = coverageByte(0.5 - e / c);
    }

  if (params.profile == ShapeProfile::flat) {
    // Flat takes its height from the coverage, including the partly covered cells outside the
    // outline, and ignores the height limit setting.
    for (size_t k = 0; k < n; ++k)
      if (mask[k] != 0) hts[k] = static_cast<float>(maskWeight(mask[k]) * params.height);
  } else if (params.heightLimit == HeightLimit::scale && hmax > 1e-9) {
    // A highest point of 4 with a requested height of 10 multiplies all heights by 2.5. The hmax
    // test above avoids dividing by zero.
    double f = params.height / hmax;
    for (float& v : hts) v = static_cast<float>(v * f);
  } else if (params.heightLimit == HeightLimit::limit && !std::isnan(params.height)) {
    // Cuts the top off at the given height and leaves lower cells as they are; a NaN height means
    // no cut.
    for (float& v : hts)
      if (v > params.height) v = static_cast<float>(params.height);
  }
  // Added after limiting or scaling, so the base comes on top of the requested height. Weighting
  // by coverage lets it fade at the edge.
  for (size_t k = 0; k < n; ++k)
    if (mask[k] != 0) hts[k] = static_cast<float>(hts[k] + maskWeight(mask[k]) * params.baseHeight);

  comp->field = std::move(field);
  comp->mask = std::move(mask);
  // Ties the field to the relief's lattice; these must be the same indices st.origin was computed
  // from.
  comp->cellX = x0;
  comp->cellY = y0;
  if (params.baseHeight > 0) comp->baseHeight = params.baseHeight;
  return comp;
}

}  // namespace mirsel
