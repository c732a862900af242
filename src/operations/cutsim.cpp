#include "operations/cutsim.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "tools/cutter.h"

namespace mirsel {

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr int32_t kBlock = 8;

size_t cellIndex(const HeightGrid& g, int64_t i, int64_t j) {
  return static_cast<size_t>(j) * static_cast<size_t>(g.w) + static_cast<size_t>(i);
}

// The cell columns (or rows) whose centres lie in [lo, hi], clamped to 0..count - 1; empty when
// first > last. Worked out in double first so that no far coordinate overflows an index.
struct CellRange {
  int64_t first = 0, last = -1;
};

CellRange cellsBetween(double lo, double hi, double origin, double cell, int32_t count) {
  double a = std::ceil((lo - origin) / cell - 0.5);
  double b = std::floor((hi - origin) / cell - 0.5);
  CellRange r;
  if (!(a <= b) || b < 0 || a > count - 1.0) return r;
  r.first = static_cast<int64_t>(std::max(a, 0.0));
  r.last = static_cast<int64_t>(std::min(b, count - 1.0));
  return r;
}

int64_t blockIndex(double v, double origin, double cell, int32_t blocks) {
  double b = std::floor((v - origin) / cell / kBlock);
  return static_cast<int64_t>(std::clamp(b, 0.0, blocks - 1.0));
}

void refreshBlockMax(CutSim& sim, int64_t bx, int64_t by) {
  const HeightGrid& g = *sim.surface;
  float best = -std::numeric_limits<float>::infinity();
  int64_t i1 = std::min<int64_t>((bx + 1) * kBlock, g.w), j1 = std::min<int64_t>((by + 1) * kBlock, g.h);
  for (int64_t j = by * kBlock; j < j1; ++j)
    for (int64_t i = bx * kBlock; i < i1; ++i) {
      float v = g.data[cellIndex(g, i, j)];
      if (v > best) best = v;  // NaN never compares greater
    }
  size_t b = static_cast<size_t>(by * sim.blocksX + bx);
  sim.blockMax[b] = best;
  sim.blockStale[b] = 0;
}

// Lowers cell (i, j) to h when h lies below it; a block whose maximum the cell held goes stale.
inline void lowerCell(CutSim& sim, HeightGrid& g, int64_t i, int64_t j, double h) {
  float& v = g.data[cellIndex(g, i, j)];
  if (!(h < v)) return;
  size_t b = static_cast<size_t>((j / kBlock) * sim.blocksX + i / kBlock);
  if (v >= sim.blockMax[b]) sim.blockStale[b] = 1;
  v = static_cast<float>(h);
}

// Index of the profile sample for a distance, or -1 when it lies beyond the profile.
inline int64_t profileIndex(const CutSim& sim, double d) {
  double k = std::ceil(d / sim.step);
  if (!(k < static_cast<double>(sim.profile.size()))) return -1;
  return static_cast<int64_t>(std::max(k, 0.0));
}

// Cell (i, j) at distance d from the tool axis with its tip at z: lowered to the tool's surface
// there when that lies within the effective radius t and on the tool.
inline void carveCell(CutSim& sim, HeightGrid& g, int64_t i, int64_t j, double d, double t, double z) {
  if (d > t) return;
  int64_t k = profileIndex(sim, d);
  if (k < 0) return;
  double p = sim.profile[static_cast<size_t>(k)];
  if (std::isfinite(p)) lowerCell(sim, g, i, j, z + p);
}

// The radius the move can reach material within: shrunk while the material near the move stands
// lower than the tool's outer parts can come; a negative value when nothing can be reached.
double effectiveRadius(CutSim& sim, double x0, double y0, double z0, double x1, double y1, double z1,
                       double& ceiling) {
  double t = (static_cast<double>(sim.profile.size()) - 1) * sim.step;
  double zLow = std::min(z0, z1);
  for (int pass = 0; pass < 3; ++pass) {
    double P = maxHeightInBox(sim, std::min(x0, x1) - t, std::min(y0, y1) - t, std::max(x0, x1) + t,
                              std::max(y0, y1) + t);
    double Q = P - zLow;
    ceiling = P;
    if (!(sim.reachMin[0] < Q)) return -1;
    // reachMin never decreases outward, so the samples below Q are a prefix.
    size_t lo = 0, hi = sim.reachMin.size() - 1;
    while (lo < hi) {
      size_t mid = (lo + hi + 1) / 2;
      if (sim.reachMin[mid] < Q)
        lo = mid;
      else
        hi = mid - 1;
    }
    double d = static_cast<double>(lo) * sim.step;
    if (d >= t - 1e-12) break;
    t = d;
  }
  return t;
}

// A level move of a rising profile: every cell's distance to the segment sets its height.
void carveLevel(CutSim& sim, double x0, double y0, double x1, double y1, double z, double t) {
  HeightGrid& g = *sim.surface;
  double ylo = std::min(y0, y1), yhi = std::max(y0, y1), xlo = std::min(x0, x1), xhi = std::max(x0, x1);
  CellRange rows = cellsBetween(ylo - t, yhi + t, g.oy, g.cell, g.h);
  CellRange cols = cellsBetween(xlo - t, xhi + t, g.ox, g.cell, g.w);
  double dx = x1 - x0, dy = y1 - y0, l2 = dx * dx + dy * dy;
  for (int64_t j = rows.first; j <= rows.last; ++j) {
    double cy = g.oy + (static_cast<double>(j) + 0.5) * g.cell;
    double rowDist = std::max({0.0, ylo - cy, cy - yhi});
    int64_t kr = profileIndex(sim, rowDist);
    if (kr < 0 || rowDist > t) continue;
    double lowest = z + sim.reachMin[static_cast<size_t>(kr)];
    for (int64_t i = cols.first; i <= cols.last; ++i) {
      float v = g.data[cellIndex(g, i, j)];
      if (!(v > lowest)) continue;  // already as low as the tool can come here, or no surface
      double cx = g.ox + (static_cast<double>(i) + 0.5) * g.cell;
      double u = l2 > 1e-18 ? std::clamp(((cx - x0) * dx + (cy - y0) * dy) / l2, 0.0, 1.0) : 0.0;
      carveCell(sim, g, i, j, std::hypot(cx - (x0 + dx * u), cy - (y0 + dy * u)), t, z);
    }
  }
}

// One tool position: the cells within t of (x, y).
void carvePoint(CutSim& sim, double x, double y, double z, double t) {
  HeightGrid& g = *sim.surface;
  CellRange rows = cellsBetween(y - t, y + t, g.oy, g.cell, g.h);
  CellRange cols = cellsBetween(x - t, x + t, g.ox, g.cell, g.w);
  for (int64_t j = rows.first; j <= rows.last; ++j) {
    double cy = g.oy + (static_cast<double>(j) + 0.5) * g.cell;
    double rowDist = std::fabs(cy - y);
    int64_t kr = profileIndex(sim, rowDist);
    if (kr < 0 || rowDist > t) continue;
    double lowest = z + sim.reachMin[static_cast<size_t>(kr)];
    for (int64_t i = cols.first; i <= cols.last; ++i) {
      float v = g.data[cellIndex(g, i, j)];
      if (!(v > lowest)) continue;
      double cx = g.ox + (static_cast<double>(i) + 0.5) * g.cell;
      carveCell(sim, g, i, j, std::hypot(cx - x, rowDist), t, z);
    }
  }
}

// The part [lo, hi] of the parameter range 0..1 of a + (b - a) u that lies within [minV, maxV];
// false when none does.
bool clipRange(double a, double b, double minV, double maxV, double& lo, double& hi) {
  double d = b - a;
  if (std::fabs(d) < 1e-300) return a >= minV && a <= maxV;
  double u0 = (minV - a) / d, u1 = (maxV - a) / d;
  if (u0 > u1) std::swap(u0, u1);
  lo = std::max(lo, u0);
  hi = std::min(hi, u1);
  return lo <= hi;
}

// A move that is not level (or a profile that is not rising): the tool at n + 1 evenly spaced
// points, n = max(1, ceil(3D length / (cell / 2))). Only the samples that lie over the grid grown
// by t and low enough to reach its highest material are visited, so a long move over a small grid
// costs no more than the grid.
void carveSampled(CutSim& sim, double x0, double y0, double z0, double x1, double y1, double z1, double t,
                  double ceiling) {
  const HeightGrid& g = *sim.surface;
  double len = std::sqrt((x1 - x0) * (x1 - x0) + (y1 - y0) * (y1 - y0) + (z1 - z0) * (z1 - z0));
  double n = std::max(1.0, std::ceil(len / (g.cell / 2)));
  double lo = 0, hi = 1;
  if (!clipRange(x0, x1, g.ox - t, g.ox + g.w * g.cell + t, lo, hi)) return;
  if (!clipRange(y0, y1, g.oy - t, g.oy + g.h * g.cell + t, lo, hi)) return;
  if (!clipRange(z0, z1, -kInf, ceiling - sim.reachMin[0], lo, hi)) return;
  // n stays below 2^53 for usable points and a cell of at least 1e-6, so the indices are exact.
  auto jlo = static_cast<int64_t>(std::max(0.0, std::floor(lo * n)));
  auto jhi = static_cast<int64_t>(std::min(n, std::ceil(hi * n)));
  for (int64_t j = jlo; j <= jhi; ++j) {
    double f = static_cast<double>(j) / n;
    carvePoint(sim, x0 + (x1 - x0) * f, y0 + (y1 - y0) * f, z0 + (z1 - z0) * f, t);
  }
}

}  // namespace

void destroyRestStock(RestStock& stock) {
  stock.surface.reset();
}

bool gridHasCells(const HeightGrid& g) {
  return g.w > 0 && g.h > 0 && std::isfinite(g.cell) && g.cell >= 1e-6 && std::isfinite(g.ox) &&
         std::isfinite(g.oy) && g.data.size() == static_cast<size_t>(g.w) * static_cast<size_t>(g.h);
}

bool usablePoint(double x, double y, double z) {
  return std::fabs(x) <= kMoveCoordLimit && std::fabs(y) <= kMoveCoordLimit && std::fabs(z) <= kMoveCoordLimit;
}

double stockHeightAt(const RestStock& stock, double x, double y) {
  if (!(x >= stock.minX && x <= stock.maxX && y >= stock.minY && y <= stock.maxY)) return -kInf;
  if (!stock.surface || !gridHasCells(*stock.surface)) return stock.top;
  double v = sampleGrid(*stock.surface, x, y);
  if (std::isnan(v)) return stock.top;
  return std::min(v, stock.top);
}

std::vector<double> toolProfileSamples(const ToolData& tool, double step) {
  double r = toolRadius(tool);
  std::vector<double> out;
  if (!(step > 0) || !(r >= 0)) return out;
  double n = std::ceil(r / step);
  if (!(n < kMaxToolProfileSamples)) return out;
  out.reserve(static_cast<size_t>(n) + 1);
  for (int32_t i = 0; i <= static_cast<int32_t>(n); ++i) out.push_back(toolHeightAt(tool, i * step));
  return out;
}

CutSim newCutSim(HeightGridPtr surface, std::vector<double> profile, double step) {
  CutSim sim;
  sim.surface = std::move(surface);
  sim.profile = std::move(profile);
  sim.step = step;
  sim.reachMin.resize(sim.profile.size());
  double least = kInf;
  for (size_t i = sim.profile.size(); i-- > 0;) {
    least = std::min(least, sim.profile[i]);
    sim.reachMin[i] = least;
  }
  for (size_t i = 0; i + 1 < sim.profile.size(); ++i)
    if (sim.profile[i] > sim.profile[i + 1]) sim.rising = false;
  if (sim.surface && gridHasCells(*sim.surface)) {
    sim.blocksX = (sim.surface->w + kBlock - 1) / kBlock;
    sim.blocksY = (sim.surface->h + kBlock - 1) / kBlock;
    size_t count = static_cast<size_t>(sim.blocksX) * static_cast<size_t>(sim.blocksY);
    sim.blockMax.assign(count, 0);
    sim.blockStale.assign(count, 0);
    for (int64_t by = 0; by < sim.blocksY; ++by)
      for (int64_t bx = 0; bx < sim.blocksX; ++bx) refreshBlockMax(sim, bx, by);
  }
  return sim;
}

double maxHeightInBox(CutSim& sim, double minX, double minY, double maxX, double maxY) {
  if (sim.blocksX == 0 || sim.blocksY == 0) return -kInf;
  if (std::isnan(minX) || std::isnan(minY) || std::isnan(maxX) || std::isnan(maxY)) return std::nan("");
  const HeightGrid& g = *sim.surface;
  int64_t bx0 = blockIndex(minX, g.ox, g.cell, sim.blocksX), bx1 = blockIndex(maxX, g.ox, g.cell, sim.blocksX);
  int64_t by0 = blockIndex(minY, g.oy, g.cell, sim.blocksY), by1 = blockIndex(maxY, g.oy, g.cell, sim.blocksY);
  double best = -kInf;
  for (int64_t by = by0; by <= by1; ++by)
    for (int64_t bx = bx0; bx <= bx1; ++bx) {
      size_t b = static_cast<size_t>(by * sim.blocksX + bx);
      if (sim.blockStale[b]) refreshBlockMax(sim, bx, by);
      float v = sim.blockMax[b];
      if (v > best) best = v;
    }
  return best;
}

void carveSegment(CutSim& sim, double x0, double y0, double z0, double x1, double y1, double z1) {
  if (sim.profile.empty() || sim.blocksX == 0 || sim.blocksY == 0) return;
  // A damaged move is not carved: the material it might have removed stays, which only keeps more.
  if (!usablePoint(x0, y0, z0) || !usablePoint(x1, y1, z1)) return;
  double ceiling = -kInf;
  double t = effectiveRadius(sim, x0, y0, z0, x1, y1, z1, ceiling);
  if (!(t >= 0)) return;
  if (std::fabs(z0 - z1) < 1e-9 && sim.rising)
    carveLevel(sim, x0, y0, x1, y1, z0, t);
  else
    carveSampled(sim, x0, y0, z0, x1, y1, z1, t, ceiling);
}

}  // namespace mirsel
