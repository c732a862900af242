// Mesh components: measuring, rasterising into a source grid, placing through a source link.
#include "relief/componentmesh.h"

#include <algorithm>
#include <cmath>

#include "base/errors.h"
#include "base/jsontree.h"
#include "relief/relief_internal.h"
#include "relief/resample.h"

namespace mirsel {

using relief_detail::toInt32Checked;

namespace {

// A mesh whose box was never measured is measured on a copy of its box.
void boxOf(const Mesh& mesh, Vec3& lo, Vec3& hi) {
  // The mesh is const and may carry no measured box, so the box is returned through lo and hi and
  // never stored back.
  lo = mesh.boundsMin;
  hi = mesh.boundsMax;
  // A minimum above the maximum on x marks the unmeasured box. The probe gets the vertices alone,
  // so vertices that no triangle uses count too.
  if (lo.x > hi.x) {
    Mesh probe;
    probe.vertices = mesh.vertices;
    meshBounds(probe);
    lo = probe.boundsMin;
    hi = probe.boundsMax;
  }
}

// A raster size taken from a length in cells: within the model's grid limits, else OverflowError.
int32_t rasterSide(double cells) {
  // The negated comparison rejects NaN as well as large values. It has to come before the cast,
  // because converting an out-of-range double to int32_t is undefined.
  if (!(cells <= kGridMaxSide)) throw OverflowError("the mesh raster would be too large");
  return std::max(static_cast<int32_t>(cells), 1);
}

// Two sides can each pass rasterSide and still give too many cells together. The product is taken
// in 64 bits so that it cannot wrap before the comparison.
void checkRasterCells(int32_t w, int32_t h) {
  if (int64_t{w} * h > kGridMaxCells) throw OverflowError("the mesh raster would be too large");
}

}  // namespace

// Projects the triangles along the axis, averages their areas separately for each winding and
// returns the smaller typical edge. A mesh seen from both sides is thus judged by its finer side.
// The result is 0 when no triangle has a usable projected area.
double featureSize(const Mesh& mesh, int32_t axis) {
  if (mesh.sampleStep > 0) return mesh.sampleStep;
  double area[2] = {0, 0};
  int64_t count[2] = {0, 0};
  auto proj = [axis](const Vec3& p) {
    switch (axis) {
      case 0: return Vec2{p.y, p.z};
      // The minus makes the sign of the projected area follow the y component of the triangle's
      // normal, as the other two projections do for x and z.
      case 1: return Vec2{p.x, -p.z};
      default: return Vec2{p.x, p.y};
    }
  };
  for (const auto& t : mesh.triangles) {
    Vec2 p0 = proj(mesh.vertices[static_cast<size_t>(t[0])]), p1 = proj(mesh.vertices[static_cast<size_t>(t[1])]),
         p2 = proj(mesh.vertices[static_cast<size_t>(t[2])]);
    Vec2 e1 = p1 - p0, e2 = p2 - p0;
    double b = cross(e1, e2);
    double q = std::max({std::fabs(e1.x), std::fabs(e1.y), std::fabs(e2.x), std::fabs(e2.y)});
    // The limit grows with the square of the longest edge component, so slivers and edge-on
    // triangles are dropped at any mesh scale. The negated form drops NaN and zero-size triangles
    // too.
    if (!(std::fabs(b) > 1e-9 * q * q)) continue;
    int side = b > 0 ? 0 : 1;
    area[side] += std::fabs(b) / 2;
    ++count[side];
  }
  double best = 0;
  bool any = false;
  for (int s = 0; s < 2; ++s) {
    if (count[s] == 0) continue;
    // This is the leg of a right isosceles triangle with the mean area. A 2 by 2 square cut into
    // two triangles has total area 4 and count 2, which gives sqrt(2 * 4 / 2) = 2.
    double size = std::sqrt(2 * area[s] / static_cast<double>(count[s]));
    best = any ? std::min(best, size) : size;
    any = true;
  }
  return best;
}

// The result is in mm, after scale. With a longest side of 102.4 mm the cell lies between 0.05 and
// 0.1: features of 0.07 give 0.07, features of 0.5 give 0.1, and a largestCell of 0.08 then lowers
// that to 0.08.
double meshSourceCell(const Mesh& mesh, double scale, double largestCell) {
  Vec3 lo, hi;
  boxOf(mesh, lo, hi);
  double f = scale * featureSize(mesh, 2);
  // The floor keeps the cell above zero for a box without width or depth; the caller divides by
  // it.
  double g = std::max(scale * std::max(hi.x - lo.x, hi.y - lo.y), 1e-9);
  // A mesh with its own sample step is not capped by largestCell.
  if (mesh.sampleStep > 0) return std::max(f, g / 2048);
  double l = g / 1024;
  if (f > 0) l = std::clamp(f, g / 2048, g / 1024);
  // std::min would return a NaN first argument unchanged, so it is caught here.
  if (std::isnan(l)) return largestCell;
  return std::min(l, largestCell);
}

// The cell is in mesh units, like the feature size. Triangles of at least one cell give 0;
// features of 0.1 in a cell of 0.4 give 0.75. An unknown feature size gives the full width 1.
double meshFilterWidth(const Mesh& mesh, double cell, int32_t axis) {
  double f = featureSize(mesh, axis);
  if (!(cell > 0) || !(f > 0)) return 1;
  return std::clamp(1 - f / cell, 0.0, 1.0);
}

void coverageToField(MeshPlacement& p, const std::vector<float>& coverage, const std::vector<float>& heights,
                     double scale, double offset) {
  size_t n = static_cast<size_t>(p.w) * static_cast<size_t>(p.h);
  p.heights.assign(n, 0.0f);
  p.mask.assign(n, 0);
  // Cells beyond the shorter input keep height 0 and mask 0.
  for (size_t i = 0; i < n && i < coverage.size() && i < heights.size(); ++i) {
    double c = coverage[i];
    if (!(c > 0)) continue;
    uint8_t b = coverageByte(c);
    p.mask[i] = b;
    // Heights are stored already multiplied by the mask weight. The weight comes from the rounded
    // byte and not from the raw coverage, so the height agrees with the mask that is stored beside
    // it.
    p.heights[i] = static_cast<float>(maskWeight(b) * (heights[i] * scale + offset));
  }
}

MeshPlacement rasterizeMeshComponent(const Mesh& mesh, double ax, double ay, double modelCell, double scale, double fx,
                                     double fy, double cutLevel) {
  Vec3 lo, hi;
  boxOf(mesh, lo, hi);
  double sx = hi.x - lo.x, sy = hi.y - lo.y;
  double r = meshSourceCell(mesh, scale, modelCell);
  // The small subtraction stops rounding noise from adding a column: 10.0000000001 cells stay 10.
  int32_t cols = rasterSide(std::max(1.0, std::ceil(scale * sx / r - 1e-9)));
  int32_t rows = rasterSide(std::max(1.0, std::ceil(scale * sy / r - 1e-9)));
  checkRasterCells(cols, rows);
  double filter = meshFilterWidth(mesh, r / scale, 2);
  int32_t samples = int64_t{cols} * rows <= 1500000 ? 5 : 3;
  auto [coverage, heights] =
      rasterizeCoverage(mesh, lo.x, lo.y, r / scale, cols, rows, cutLevel, cutLevel - 1e-6 / scale, filter, 2, samples);
  MeshPlacement src;
  src.w = cols;
  src.h = rows;
  coverageToField(src, coverage, heights, scale, 0);

  auto source = std::make_shared<GridSource>();
  source->grid = {cols, rows, 0, 0, r, std::move(src.heights)};
  source->mask = std::move(src.mask);
  // The centre is that of the mesh box, not of the raster, which was rounded up. A box 10.4 cells
  // wide gets 11 columns, but its centre is at 5.2.
  source->cx = scale * sx * 0.5 / r;
  source->cy = scale * sy * 0.5 / r;
  const double m[4] = {r, 0, 0, r};
  double cx = (fx + 0.5 * scale * sx - ax) / modelCell, cy = (fy + 0.5 * scale * sy - ay) / modelCell;
  SourceRaster placed = resampleSource(*source, m, cx, cy, modelCell, 1, 0);
  // The direct raster checks its own size and returns no source link.
  if (placed.tooLarge) return rasterizeMeshDirect(mesh, ax, ay, modelCell, scale, fx, fy, cutLevel);

  MeshPlacement out;
  out.w = placed.w;
  out.h = placed.h;
  out.cellX = placed.x0;
  out.cellY = placed.y0;
  out.ox = ax + placed.x0 * modelCell;
  out.oy = ay + placed.y0 * modelCell;
  out.heights = std::move(placed.data);
  out.mask = std::move(placed.mask);
  auto ref = std::make_shared<SourceRef>();
  ref->source = std::move(source);
  std::copy(m, m + 4, ref->m);
  // Keeps the part of the position that whole lattice cells cannot hold. With cx 12.3, cellX 5 and
  // w 14 the raster's centre is at 12, so a cell of 0.5 mm leaves 0.15 mm.
  ref->ox = (cx - (out.cellX + out.w * 0.5)) * modelCell;
  ref->oy = (cy - (out.cellY + out.h * 0.5)) * modelCell;
  ref->z = 1;
  ref->base = 0;
  // The hash covers the final heights, mask and position, so it is taken after all of them are
  // set.
  HeightGrid probe{out.w, out.h, out.ox, out.oy, modelCell, out.heights};
  ref->hash = fieldHash(probe, out.mask);
  out.ref = std::move(ref);
  return out;
}

MeshPlacement rasterizeMeshDirect(const Mesh& mesh, double ax, double ay, double modelCell, double scale, double fx,
                                  double fy, double cutLevel) {
  Vec3 lo, hi;
  boxOf(mesh, lo, hi);
  double sx = hi.x - lo.x, sy = hi.y - lo.y;
  MeshPlacement p;
  p.cellX = toInt32Checked(std::floor((fx - ax) / modelCell));
  p.cellY = toInt32Checked(std::floor((fy - ay) / modelCell));
  // The extra cell is needed because the box may start partway into its first cell: 3 cells of
  // width starting at 0.4 touch 4 cells.
  p.w = rasterSide(std::max(1.0, std::ceil(scale * sx / modelCell) + 1));
  p.h = rasterSide(std::max(1.0, std::ceil(scale * sy / modelCell) + 1));
  checkRasterCells(p.w, p.h);
  p.ox = ax + p.cellX * modelCell;
  p.oy = ay + p.cellY * modelCell;
  double filter = meshFilterWidth(mesh, modelCell / scale, 2);
  auto [coverage, heights] =
      rasterizeCoverage(mesh, (p.ox - fx) / scale + lo.x, (p.oy - fy) / scale + lo.y, modelCell / scale, p.w, p.h,
                        cutLevel, cutLevel - 1e-6 / scale, filter, 2, 5);
  coverageToField(p, coverage, heights, scale, 0);
  return p;
}

ComponentPtr addMeshComponent(Relief& relief, const MeshPlacement& p, const std::string& name, double fitWidth,
                              double x, double y, double zBase, UpAxis upAxis) {
  ComponentPtr c = newComponent(relief, name, "mesh");
  c->mode = CombineMode::mergeHigh;
  auto f = std::make_shared<HeightGrid>();
  f->w = p.w;
  f->h = p.h;
  f->ox = p.ox;
  f->oy = p.oy;
  // The placement must have been rasterised with this relief's cell and origin; that is not
  // checked here.
  f->cell = relief.cell;
  f->data = p.heights;
  c->field = std::move(f);
  c->mask = p.mask;
  c->cellX = p.cellX;
  c->cellY = p.cellY;
  c->ref = p.ref;
  Json params = Json::object();
  params["fitWidth"] = fitWidth;
  params["x"] = x;
  params["y"] = y;
  params["zBase"] = zBase;
  params["upAxis"] = upAxisIndex(upAxis);
  c->params = std::make_shared<Json>(std::move(params));
  return c;
}

}  // namespace mirsel
