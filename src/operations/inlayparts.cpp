/*
 * Checks whether an inlay plug will seat in its pocket by cutting both on depth grids, and
 * searches for settings that make it seat. Toolpaths for pocket and plug are stamped into two
 * grids of the same size, the plug is read back mirrored and upside down, and it is lowered until
 * it first touches. Seat depth, gaps, coverage and contact are then read cell by cell from that
 * one position. The search starts from derived parameters, runs this check over and over and
 * corrects one setting according to where the plug touched. Depths are negative below the material
 * top at 0, and infinity marks cells where the plug was not measured.
 */
#include "operations/inlayparts.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "geometry/boolean.h"
#include "geometry/medial.h"
#include "geometry/offset.h"
#include "geometry/polyline.h"
#include "toolpaths/buildutil.h"
#include "toolpaths/inlay.h"
#include "toolpaths/vcarve.h"
#include "tools/cutter.h"

namespace mirsel {

namespace {

// In the turned plug grid this marks a cell outside the compared zone, so each pass over that grid
// must test for it before doing arithmetic.
constexpr double kInfInlayparts = std::numeric_limits<double>::infinity();

// Cells of a grid over the box, counted in 64 bits; -1 when the size is not a number.
int64_t gridCells(const Bounds& box, double cell) {
  // Counted in double so that an extreme size is rejected before the cast. A width of 10 at cell
  // 0.5 gives 20 + 1 = 21 columns, as both edges carry a sample.
  const double cols = std::trunc((box.maxX - box.minX) / cell) + 1;
  const double rows = std::trunc((box.maxY - box.minY) / cell) + 1;
  if (!(cols >= 1 && rows >= 1) || !(cols * rows <= 9e18)) return -1;
  return static_cast<int64_t>(cols) * static_cast<int64_t>(rows);
}

size_t at(const DepthGrid& g, int32_t col, int32_t row) {
  return static_cast<size_t>(row) * static_cast<size_t>(g.cols) + static_cast<size_t>(col);
}

// M is how deep the plug is cut, W the depth of its wall. Without a V-bit they differ by
// stepHeight: depth 4, bottomGap 0.5 and stepHeight 0 make both 3.5.
struct FitDepths {
  double M = 0, W = 0;
};

FitDepths fitDepths(const Tool& tool, const InlayParams& p, bool vbit) {
  if (vbit) return {inlayMaleCutDepth(tool, p), inlayWallDepth(tool, p)};
  const double W = p.depth - p.bottomGap;
  return {W + p.stepHeight, W};
}

// Marks the cells inside the region grown by pad; a negative pad shrinks it.
std::vector<bool> zoneOf(const Polygons& region, double pad, double tol, const DepthGrid& grid) {
  return rasterizeRegion(offsetPolygons(region, pad, tol, JoinKind::round), grid);
}

// Slides the candidate so that the lower left corners of both boxes meet, then returns the area
// covered by just one of the shapes as a fraction of `area`. Nothing is rotated or scaled. With an
// area of 100 and 3 left uncovered or sticking out, the result is 0.03.
double mismatchOf(const Polygons& first, const Bounds& fb, const Polygons& candidate, double area) {
  const Bounds cb = polygonsBounds(candidate);
  Polygons moved = candidate;
  const Vec2 shift{fb.minX - cb.minX, fb.minY - cb.minY};
  for (Polyline& r : moved) {
    for (Vec2& p : r) p += shift;
  }
  return std::fabs(polygonsArea(xorPolygons(first, moved))) / area;
}

// Clamps before the cast, so a position far off the grid cannot overflow the index. The count must
// be at least 1, which stampToolpaths ensures by leaving early on an empty grid.
int32_t clampIndex(double v, int32_t count) {
  return static_cast<int32_t>(std::clamp(v, 0.0, count - 1.0));
}

}  // namespace

// Depths are sampled at whole multiples of the cell from the grid's origin, not at cell centres;
// the mirroring in inlayFitCheck counts on this.
double cellX(const DepthGrid& grid, int32_t col) { return grid.x0 + col * grid.cell; }
double cellY(const DepthGrid& grid, int32_t row) { return grid.y0 + row * grid.cell; }
// Outside the grid the material counts as uncut, hence 0.
double depthAt(const DepthGrid& grid, int32_t col, int32_t row) {
  if (col < 0 || row < 0 || col >= grid.cols || row >= grid.rows) return 0;
  return grid.depths[at(grid, col, row)];
}

namespace {

// The tool standing at c with its tip at z: every cell within its reach takes the lower of its
// depth and the tool's surface there.
void stampAt(DepthGrid& grid, Vec2 c, double z, bool cone, double t, double r0, double R) {
  // A cone matters only out to where its flank comes level with the top at 0. With z = -2, t = 1
  // and r0 = 0.1 that is 2.1, capped at the tool radius. This needs z below 0, which the caller
  // checks.
  const double u = cone ? std::min(R, r0 - z * t) : R;
  const int32_t c0 = clampIndex(std::trunc((c.x - u - grid.x0) / grid.cell), grid.cols);
  // One column is added because trunc may stop short of the right edge; the distance test below
  // discards the surplus.
  const int32_t c1 = clampIndex(std::trunc((c.x + u - grid.x0) / grid.cell) + 1, grid.cols);
  const int32_t r0i = clampIndex(std::trunc((c.y - u - grid.y0) / grid.cell), grid.rows);
  const int32_t r1i = clampIndex(std::trunc((c.y + u - grid.y0) / grid.cell) + 1, grid.rows);
  const double u2 = u * u;
  for (int32_t row = r0i; row <= r1i; ++row) {
    const double dy = cellY(grid, row) - c.y;
    double* line = &grid.depths[at(grid, 0, row)];
    for (int32_t col = c0; col <= c1; ++col) {
      // No surface of the tool lies below its tip: a cell already that deep keeps its depth.
      if (line[col] <= z) continue;
      const double dx = cellX(grid, col) - c.x;
      const double d2 = dx * dx + dy * dy;
      if (d2 > u2) continue;
      const double d = std::sqrt(d2);
      // Beyond the flat tip a cone rises by 1 / t per unit of distance. A tool that is not a cone
      // stamps a flat disc at z.
      const double surface = cone && d > r0 ? z + (d - r0) / t : z;
      line[col] = std::min(line[col], surface);
    }
  }
}

// A move at one height, stood at n + 1 evenly spaced points: the same cells and depths as standing
// at each point in turn, found cell by cell from the nearest of the points, so that a long move costs
// the area it sweeps rather than its steps times the tool's footprint.
void stampLevelMove(DepthGrid& grid, Vec3 p, Vec3 q, int64_t n, bool cone, double t, double r0, double R) {
  const double z = p.z;
  if (!(z < 0)) return;
  const double u = cone ? std::min(R, r0 - z * t) : R;
  const Vec2 a{p.x, p.y}, d{q.x - p.x, q.y - p.y};
  const double len2 = lengthSq(d);
  const int32_t c0 = clampIndex(std::trunc((std::min(p.x, q.x) - u - grid.x0) / grid.cell), grid.cols);
  const int32_t c1 = clampIndex(std::trunc((std::max(p.x, q.x) + u - grid.x0) / grid.cell) + 1, grid.cols);
  const int32_t r0i = clampIndex(std::trunc((std::min(p.y, q.y) - u - grid.y0) / grid.cell), grid.rows);
  const int32_t r1i = clampIndex(std::trunc((std::max(p.y, q.y) + u - grid.y0) / grid.cell) + 1, grid.rows);
  const double nd = static_cast<double>(n);
  for (int32_t row = r0i; row <= r1i; ++row) {
    for (int32_t col = c0; col <= c1; ++col) {
      double& v = grid.depths[at(grid, col, row)];
      if (v <= z) continue;
      const Vec2 w{cellX(grid, col), cellY(grid, row)};
      // The index of the stamp point nearest to the cell, from projecting the cell on the move.
      // The division needs a move with length, which holds because the caller comes here only with
      // n > 1.
      const double s = std::clamp(std::round(dot(w - a, d) / len2 * nd), 0.0, nd);
      double best = kInfInlayparts;
      // The neighbours on both sides are measured as well, so a projection rounded to the wrong
      // point still finds the nearest. As the tool's surface never falls with distance, the
      // nearest point gives the lowest depth.
      for (double j = std::max(s - 1, 0.0); j <= std::min(s + 1, nd); ++j) best = std::min(best, dist(w, a + d * (j / nd)));
      if (best > u) continue;
      const double surface = cone && best > r0 ? z + (best - r0) / t : z;
      v = std::min(v, surface);
    }
  }
}

}  // namespace

// About 600 cells along the longer side: a design 120 wide gets 0.2. The search grid below is
// coarser, 0.3 for the same design, because it is evaluated many times.
double fitCellSize(const Bounds& b) { return std::clamp(std::max(b.maxX - b.minX, b.maxY - b.minY) / 600, 0.05, 0.5); }
double searchCellSize(const Bounds& b) {
  return std::clamp(std::max(b.maxX - b.minX, b.maxY - b.minY) / 400, 0.05, 0.6);
}

DepthGrid newDepthGrid(const Bounds& box, double cell, double fill) {
  DepthGrid g;
  g.x0 = box.minX;
  g.y0 = box.minY;
  g.cell = cell;
  const int64_t cells = gridCells(box, cell);
  // Tested before the casts to 32 bits and the allocation; a box that is too large comes back with
  // no depths assigned.
  if (cells < 0 || cells > kMaxFitCells) return g;
  g.cols = static_cast<int32_t>(std::trunc((box.maxX - box.minX) / cell)) + 1;
  g.rows = static_cast<int32_t>(std::trunc((box.maxY - box.minY) / cell)) + 1;
  g.depths.assign(static_cast<size_t>(cells), fill);
  return g;
}

void stampToolpaths(DepthGrid& grid, const std::vector<Toolpath>& toolpaths) {
  if (grid.cols <= 0 || grid.rows <= 0) return;
  for (const Toolpath& tp : toolpaths) {
    if (!tp || !tp->tool) continue;
    const ToolData& tool = *tp->tool;
    const double ha = toolHalfAngle(tool);
    const bool cone = (tool.kind == ToolKind::vBit || tool.kind == ToolKind::engraving) && ha > 1e-6;
    const double t = cone ? std::tan(ha) : 0;
    const double r0 = tool.tipDiameter / 2;
    const double R = toolRadius(tool);
    // The first move starts at the home position, and p follows rapids too, so that the next
    // cutting move begins where the tool really stands.
    Vec3 p{tp->homeX, tp->homeY, tp->homeZ};
    for (const Move& m : linearMoves(*tp, 0.01)) {
      const Vec3 q{m.x, m.y, m.z};
      // Rapids never cut, and a move with both ends at or above 0 touches no material. This is why
      // inlayFitCheck moves the material top to 0.
      if (m.kind != MoveKind::rapid && std::min(p.z, q.z) < 0) {
        const double horizontal = std::hypot(q.x - p.x, q.y - p.y);
        // Steps of about half a cell, so that no cell along the path is passed over. A move of 10
        // at cell 0.5 gets 40 steps; a straight plunge gets 1, which stamps both its ends.
        const int64_t n = std::max<int64_t>(1, std::llround(std::min(horizontal / (0.5 * grid.cell), 1e9)));
        if (p.z == q.z && n > 1) {
          stampLevelMove(grid, p, q, n, cone, t, r0, R);
        } else {
          for (int64_t j = 0; j <= n; ++j) {
            const double s = static_cast<double>(j) / static_cast<double>(n);
            const double z = p.z + (q.z - p.z) * s;
            if (!(z < 0)) continue;
            stampAt(grid, {p.x + (q.x - p.x) * s, p.y + (q.y - p.y) * s}, z, cone, t, r0, R);
          }
        }
      }
      p = q;
    }
  }
}

// Fills row by row under the nonzero winding rule. The mask has one entry per depth and shares the
// grid's indexing.
std::vector<bool> rasterizeRegion(const Polygons& region, const DepthGrid& grid) {
  std::vector<bool> mask(grid.depths.size(), false);
  std::vector<std::pair<double, int>> xs;
  for (int32_t row = 0; row < grid.rows; ++row) {
    const double y = cellY(grid, row);
    xs.clear();
    for (const Polyline& ring : region) {
      const size_t n = ring.size();
      for (size_t i = 0; i < n; ++i) {
        const Vec2 a = ring[i], b = ring[(i + 1) % n];
        // Each edge includes one end and not the other, so a vertex lying exactly on the row
        // counts once, and horizontal edges drop out before the division by b.y - a.y.
        if ((a.y <= y) == (b.y <= y)) continue;
        xs.push_back({a.x + (b.x - a.x) * (y - a.y) / (b.y - a.y), a.y < b.y ? 1 : -1});
      }
    }
    std::sort(xs.begin(), xs.end(), [](const auto& l, const auto& r) { return l.first < r.first; });
    int winding = 0;
    for (size_t k = 0; k + 1 < xs.size(); ++k) {
      winding += xs[k].second;
      if (winding == 0) continue;
      // Only samples between the two crossings are set. Crossings at 1.2 and 3.7 from the origin
      // with cell 0.5 give columns 3 to 7.
      const double from = std::max(0.0, std::ceil((xs[k].first - grid.x0) / grid.cell));
      const double to = std::min(grid.cols - 1.0, std::floor((xs[k + 1].first - grid.x0) / grid.cell));
      for (double col = from; col <= to; ++col) mask[at(grid, static_cast<int32_t>(col), row)] = true;
    }
  }
  return mask;
}

InlayFitResult inlayFitCheck(const std::vector<Path>& paths, const Tool& tool, const Tool& clearanceTool,
                             const InlayParams& params, const OpSetup& setup, double cell) {
  InlayFitResult res;
  if (!tool) return res;
  OpSetup su = setup;
  su.materialTop = 0;
  const Polygons region = closedRegion(paths, setup.tolerance);
  if (region.empty()) return res;

  // The grid is sized before any toolpath is made, so that a design too large to check costs nothing.
  const Bounds b = polygonsBounds(region);
  const double Q = cell > 0 ? cell : fitCellSize(b);
  const bool vbit = isVBitLike(tool);
  const double margin = (vbit ? toolRadius(*tool) : 0) + params.stepWidth + 2;
  const double cx = (b.minX + b.maxX) / 2;
  // A whole number of cells on either side of the design's centre makes column c mirror exactly
  // onto column 2k - c. The extra half cell in the box keeps rounding from losing the last of the
  // 2k + 1 columns.
  const double k = std::ceil(((b.maxX - b.minX) / 2 + margin) / Q);
  const Bounds box{cx - k * Q, b.minY - margin, cx + k * Q + 0.5 * Q, b.maxY + margin};
  const int64_t cells = gridCells(box, Q);
  if (cells < 0 || cells > kMaxFitCells) return res;

  InlayParams fp = params;
  fp.kind = InlayKind::female;
  fp.clearanceTool = clearanceTool;
  InlayParams mp = params;
  mp.kind = InlayKind::male;
  mp.mirror = true;
  mp.clearanceTool = clearanceTool;
  const std::vector<Toolpath> female = inlayOp(paths, tool, fp, su, "Inlay");
  const std::vector<Toolpath> male = inlayOp(paths, tool, mp, su, "Inlay");

  res.female = newDepthGrid(box, Q, 0);
  DepthGrid maleGrid = newDepthGrid(box, Q, 0);
  stampToolpaths(res.female, female);
  stampToolpaths(maleGrid, male);
  const DepthGrid& F = res.female;

  const FitDepths fd = fitDepths(tool, params, vbit);
  const double ta = vbit ? std::tan(toolHalfAngle(*tool)) : 0;
  // Covers the sloping part of the plug's wall below W plus a small rim, so that material beside
  // the design takes part in the contact test.
  const double pad = vbit ? (fd.M - fd.W) * ta + tool->tipDiameter / 2 + 0.3 : 0.3;
  res.zone = zoneOf(region, pad - params.sideGap, setup.tolerance, F);

  DepthGrid turned = newDepthGrid(box, Q, kInfInlayparts);
  bool any = false;
  for (int32_t row = 0; row < F.rows; ++row) {
    for (int32_t col = 0; col < F.cols; ++col) {
      if (!res.zone[at(F, col, row)]) continue;
      const double x = cellX(F, col);
      // Turning the plug over swaps left and right, so the column is read mirrored about the
      // design's centre, while the row stays. Its cut depth changes sign: a cell cut to -5 then
      // stands 5 above the plug's face.
      const double I = std::round(((b.minX + b.maxX) - x - maleGrid.x0) / Q);
      if (I < 0 || I >= maleGrid.cols) continue;
      turned.depths[at(F, col, row)] = -maleGrid.depths[at(maleGrid, static_cast<int32_t>(I), row)];
      any = true;
    }
  }
  if (!any) return res;
  // The plug drops until the tightest cell touches. A face at 0 over a pocket floor at -4 allows
  // 4; a rim at 5 over uncut material at 0 allows 5; the sink is 4.
  double sink = kInfInlayparts;
  for (size_t i = 0; i < turned.depths.size(); ++i) {
    if (turned.depths[i] != kInfInlayparts) sink = std::min(sink, turned.depths[i] - F.depths[i]);
  }
  res.sink = sink;
  res.seatDepth = vbit ? params.sideGap / ta + fd.W : std::min(params.depth, fd.M);

  const double t = std::max(0.5 * Q, 0.05);
  // Marks where the plug, pushed to its intended seat depth, would enter the pocket's material by
  // more than t. This must run before the sink is subtracted below, since it works from unseated
  // heights.
  res.interference.assign(F.depths.size(), false);
  for (size_t i = 0; i < F.depths.size(); ++i) {
    if (turned.depths[i] != kInfInlayparts && F.depths[i] - t > turned.depths[i] - res.seatDepth) {
      res.interference[i] = true;
      ++res.interferenceCount;
    }
  }
  // From here on the plug's heights are those of the seated plug, in the same coordinates as the
  // pocket: the face at 0 with a sink of 4 now lies at -4.
  for (double& v : turned.depths) {
    if (v != kInfInlayparts) v -= sink;
  }
  res.gaps.assign(F.depths.size(), false);
  for (size_t i = 0; i < F.depths.size(); ++i) {
    // The pocket is open here but the seated plug stays above the surface. An unmeasured cell is
    // infinite and so counts as a gap wherever the pocket is cut.
    if (F.depths[i] < -t && turned.depths[i] > t) {
      res.gaps[i] = true;
      ++res.gapCount;
    }
  }

  const std::vector<bool> design = rasterizeRegion(region, F);
  int64_t n = 0, covered = 0, cut = 0;
  double floorGap = 0;
  for (size_t i = 0; i < F.depths.size(); ++i) {
    if (!design[i]) continue;
    ++n;
    const double m = turned.depths[i], f = F.depths[i];
    if (m <= 0.02) ++covered;
    if (f < -0.02) ++cut;
    if (m < -0.02 && f < -0.02) floorGap = std::max(floorGap, m - f);
  }
  res.coverage = n > 0 ? static_cast<double>(covered) / static_cast<double>(n) : 0;
  res.cutFraction = n > 0 ? static_cast<double>(cut) / static_cast<double>(n) : 0;
  res.floorGap = floorGap;

  const double pad2 = vbit ? (fd.M - fd.W) * ta + tool->tipDiameter / 2 + 0.05 : 0.05;
  const std::vector<bool> zone2 = zoneOf(region, pad2, setup.tolerance, F);
  double backing = kInfInlayparts;
  // The smallest space between the plug's rim and the uncut surface around the pocket. Once
  // sideGap reaches about 0.25 no ring is left between the two zones, and the plug's full cut
  // depth less the sink stands in.
  for (size_t i = 0; i < F.depths.size(); ++i) {
    if (!zone2[i] && F.depths[i] >= -1e-6 && turned.depths[i] != kInfInlayparts) backing = std::min(backing, turned.depths[i]);
  }
  res.backingGap = backing == kInfInlayparts ? fd.M - sink : backing;

  double highest = -kInfInlayparts;
  for (size_t i = 0; i < F.depths.size(); ++i) {
    if (turned.depths[i] != kInfInlayparts && turned.depths[i] - F.depths[i] < 0.5 * Q + 1e-6) {
      highest = std::max(highest, F.depths[i]);
    }
  }
  // True when the highest touching point lies above the pocket floor. At depth 4, contact at -4 is
  // the floor and contact at -2.5 is a wall; the search corrects different settings for each.
  res.wallContact = highest > 0.001 - params.depth;

  res.fits = sink >= res.seatDepth - std::max(Q, 0.1);
  if (vbit) res.fits = res.fits && res.coverage >= 0.9 && res.backingGap > 0.2;
  res.male = std::move(turned);
  res.depth = params.depth;
  res.maleCutDepth = fd.M;
  res.vbit = vbit;
  res.ok = true;
  return res;
}

double widestHalfWidth(const Polygons& region) {
  double total = 0;
  for (const Polyline& r : region) total += polylineLength(r, true);
  // Finer steps for small outlines: a total length of 1600 gives 0.2.
  const double step = std::clamp(total / 8000, 0.05, 0.5);
  const MedialGraph g = medialAxis(region, step, 12, 3);
  double best = 0;
  for (const MedialNode& n : g.nodes) best = std::max(best, n.r);
  return best;
}

InlayParams autoInlayParams(const Polygons& region, const Tool& tool, const InlayParams& params) {
  InlayParams p = params;
  if (!tool) return p;
  if (isVBitLike(tool)) {
    const double t = std::tan(toolHalfAngle(*tool));
    if (p.sideGap <= 0) p.sideGap = 0.1;
    if (p.bottomGap <= 0) p.bottomGap = 0.5;
    if (p.surfaceGap < 1) p.surfaceGap = 2;
    // The depth at which the bit spans the widest place, plus the bottom gap. Half width 3, no tip
    // and t = 1 give 3.5, kept within 1 to 6.
    double d = (widestHalfWidth(region) - tool->tipDiameter / 2) / t + p.bottomGap;
    d = std::isnan(d) ? 6 : std::clamp(d, 1.0, 6.0);
    // The greatest depth the bit's full width leaves room for. With a full width depth of 5,
    // bottomGap 0.5 and surfaceGap 2 it is 3.3, so a depth of 3.5 first takes 0.2 from surfaceGap,
    // and is cut back only when that would fall below 1.
    double o = vbitFullWidthDepth(*tool) + p.bottomGap - p.surfaceGap - 0.2;
    if (d > o) {
      p.surfaceGap = std::max(p.surfaceGap - (d - o), 1.0);
      o = vbitFullWidthDepth(*tool) + p.bottomGap - p.surfaceGap - 0.2;
      d = std::min(d, o);
    }
    p.depth = std::max(d, 0.5);
    p.stepWidth = std::max(p.stepWidth, 2 * t * (p.sideGap / t + p.surfaceGap) + 2);
  } else {
    if (p.depth <= 0) p.depth = 4;
    if (p.bottomGap <= 0) p.bottomGap = 0.5;
    p.stepHeight = 0;
    p.stepWidth = std::max(p.stepWidth, tool->diameter + 2);
  }
  return p;
}

ShapeMatch shapeMatch(const Polygons& first, const Polygons& second, double threshold) {
  ShapeMatch m;
  m.area = polygonsArea(first);
  if (first.empty() || second.empty() || !(m.area > 1e-9)) {
    m.mismatch = 1;
    return m;
  }
  const Bounds fb = polygonsBounds(first);
  const double a = mismatchOf(first, fb, second, m.area);
  const double b = mismatchOf(first, fb, mirrorRegionX(second), m.area);
  // Mirrored only when strictly better, so a symmetric shape is reported as not mirrored.
  if (a > b) {
    m.mirrored = true;
    m.mismatch = b;
  } else {
    m.mismatch = a;
  }
  m.same = m.mismatch <= threshold;
  return m;
}

InlaySearchResult searchInlaySettings(const std::vector<Path>& paths, const std::vector<Tool>& candidates,
                                      const Tool& clearanceTool, const InlayParams& params, const OpSetup& setup,
                                      int32_t maxEvaluations) {
  InlaySearchResult res;
  const Polygons region = closedRegion(paths, setup.tolerance);
  if (region.empty() || candidates.empty()) return res;
  const double cell = searchCellSize(polygonsBounds(region));

  auto evaluate = [&](int32_t j, const InlayParams& p) {
    ++res.evaluations;
    InlayFitResult fit = inlayFitCheck(paths, candidates[j], clearanceTool, p, setup, cell);
    // The coarse grid weeds out failures cheaply; a pass must be confirmed on the finer grid,
    // chosen by cell 0. Both count as one evaluation, and the result keeps the last attempt even
    // when it failed.
    if (fit.ok && fit.fits) fit = inlayFitCheck(paths, candidates[j], clearanceTool, p, setup, 0);
    res.found = fit.ok && fit.fits;
    res.fit = std::move(fit);
    res.toolIndex = j;
    res.params = p;
    return res.found;
  };

  const Tool& first = candidates.front();
  // A V-bit in first place is tuned alone; the other candidates are not tried.
  if (first && isVBitLike(first)) {
    InlayParams p = autoInlayParams(region, first, params);
    for (int32_t e = 0; e < maxEvaluations; ++e) {
      if (evaluate(0, p) || !res.fit.ok) break;
      const InlayFitResult& f = res.fit;
      // The walls hold the plug while its rim is almost on the surface: raise the rim if the bit
      // has 0.5 of width depth to spare, else make the inlay shallower.
      if (f.wallContact && f.backingGap <= 0.2) {
        if (vbitFullWidthDepth(*first) >= inlayMaleCutDepth(first, p) + 0.5) {
          p.surfaceGap += 0.5;
        } else if (p.depth > 0.8) {
          p.depth -= 0.3;
        } else {
          break;
        }
      } else if (f.wallContact) {
        if (p.sideGap < 0.5) {
          p.sideGap = std::min(0.5, p.sideGap + 0.05);
        } else {
          break;
        }
      } else {
        // The plug rests on the pocket floor, so more room is left beneath it.
        p.bottomGap += 0.3;
      }
    }
    return res;
  }

  std::vector<bool> usable(candidates.size(), true);
  // All tools are tried with small gaps before any gets a wide one. The second round scales with
  // the radius: 1.5 gives 0.55, 0.75, 1.125 and 1.5, while values up to 0.3 are left to the first.
  for (int round = 0; round < 2; ++round) {
    for (size_t j = 0; j < candidates.size(); ++j) {
      if (!usable[j] || !candidates[j]) continue;
      std::vector<double> gaps;
      if (round == 0) {
        gaps = {std::max(params.sideGap, 0.1), 0.2, 0.3};
      } else {
        const double R = toolRadius(*candidates[j]);
        for (double g : {0.3 * R + 0.1, 0.5 * R, 0.75 * R, R}) {
          if (g > 0.300000001) gaps.push_back(g);
        }
      }
      for (double g : gaps) {
        if (res.evaluations >= maxEvaluations) return res;
        InlayParams start = params;
        start.sideGap = g;
        const InlayParams p = autoInlayParams(region, candidates[j], start);
        if (evaluate(static_cast<int32_t>(j), p)) return res;
        // A tool that leaves over 5 percent of the design uncut is dropped from both rounds.
        if (res.fit.ok && res.fit.cutFraction < 0.95) {
          usable[j] = false;
          break;
        }
      }
    }
  }
  return res;
}

// One row of pocket depths and seated plug heights, column by column. Plug values are infinite
// outside the compared zone, so a caller must handle that.
std::pair<std::vector<double>, std::vector<double>> fitSection(const InlayFitResult& result, int32_t row) {
  std::pair<std::vector<double>, std::vector<double>> out;
  if (!result.ok || result.female.rows <= 0) return out;
  row = std::clamp(row, 0, result.female.rows - 1);
  for (int32_t col = 0; col < result.female.cols; ++col) {
    out.first.push_back(depthAt(result.female, col, row));
    out.second.push_back(depthAt(result.male, col, row));
  }
  return out;
}

}  // namespace mirsel
