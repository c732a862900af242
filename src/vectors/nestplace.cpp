// Nest placement: the container and every turn of every group as rasters of square cells, and a
// first-fit scan (lowest row, then leftmost column) over the sheets.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "base/hugepages.h"
#include "geometry/boolean.h"
#include "geometry/grid.h"
#include "geometry/offset.h"
#include "geometry/polyline.h"
#include "geometry/vec.h"
#include "vectors/nestsearch.h"

namespace mirsel {

namespace {

constexpr double kFlattenNestplace = 0.05;
// Offsets are combined on a grid of 1e-4 mm and their vertices may move by up to half a unit in
// each axis: every offset is taken this much further, so that the usable region stays inside the
// exact one and grown parts keep at least their spacing.
constexpr double kOffsetSnap = 2e-4;

double spacingOf(const NestSettings& s) { return s.partSpacing > 0 ? s.partSpacing : 0; }

// A cell count for a length, in double: NaN and overflow give a value no raster accepts.
double cellCount(double length, double cell, bool roundUp) {
  const double c = roundUp ? std::ceil(length / cell) : std::floor(length / cell);
  if (std::isnan(c)) return 1e300;
  return std::max(c, 1.0);
}

// The blocked table of an empty sheet, written row by row from the container's free runs.
void resetSheet(const NestContext& ctx, NestSheet& s) {
  s.cols = ctx.cols;
  s.rows = ctx.rows;
  const size_t stride = size_t(ctx.cols) + 1;
  // A new sheet's blocked table is megabytes that are all written at once.
  reserveLarge(s.nextBlocked, stride * size_t(ctx.rows));
  s.nextBlocked.resize(stride * size_t(ctx.rows));
  for (int32_t r = 0; r < ctx.rows; ++r) {
    int32_t* row = s.nextBlocked.data() + stride * size_t(r);
    int32_t x = 0;
    for (int32_t k = ctx.freeRunStart[size_t(r)]; k < ctx.freeRunStart[size_t(r) + 1]; ++k) {
      const auto [start, end] = ctx.freeRuns[size_t(k)];
      for (; x < start; ++x) row[x] = x;
      for (; x < end; ++x) row[x] = end;
    }
    for (; x <= ctx.cols; ++x) row[x] = x;
  }
  s.rowFree = ctx.freeRunTemplate;
  s.colTop.assign(size_t(ctx.cols), 0);
  s.maxRow = 0;
  s.placements.clear();
}

// The first column from x on that is free (its next blocked column is not itself), or cols: a
// crowded sheet has long blocked runs, stepped over four columns at a time.
int32_t skipBlocked(const int32_t* row, int32_t x, int32_t cols) {
#ifdef __SSE2__
  const __m128i step = _mm_set1_epi32(4);
  __m128i at = _mm_setr_epi32(x, x + 1, x + 2, x + 3);
  for (; x + 4 <= cols; x += 4) {
    const int32_t same = _mm_movemask_epi8(
        _mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x)), at));
    if (same != 0xFFFF) return x + __builtin_ctz(static_cast<uint32_t>(~same)) / 4;
    at = _mm_add_epi32(at, step);
  }
#endif
  while (x < cols && row[x] == x) ++x;
  return x;
}

// The longest run of free cells in one row of a blocked table.
int32_t longestFreeRun(const int32_t* row, int32_t cols) {
  int32_t best = 0;
  for (int32_t c = 0; c < cols;) {
    const int32_t e = row[c];
    if (e == c) {
      c = skipBlocked(row, c, cols);
      continue;
    }
    best = std::max(best, e - c);
    c = e + 1;
  }
  return best;
}

// Points every column of the free run that ends at `start` (from start - 1 back while their next
// blocked column lies past start) at start, four columns a step.
void endFreeRunAt(int32_t* row, int32_t start) {
  int32_t x = start - 1;
#ifdef __SSE2__
  const __m128i limit = _mm_set1_epi32(start);
  for (; x >= 3; x -= 4) {
    __m128i* at = reinterpret_cast<__m128i*>(row + x - 3);
    if (_mm_movemask_epi8(_mm_cmpgt_epi32(_mm_loadu_si128(at), limit)) != 0xFFFF) break;
    _mm_storeu_si128(at, limit);
  }
#endif
  for (; x >= 0 && row[x] > start; --x) row[x] = start;
}

// Calls mark(col, row) for every cell of a cols x rows raster (square cells of edge `cell`, cell
// (0, 0) from `origin`) that the segment a-b meets. Each cell is taken grown by `grow` cells on every
// side: a small positive grow also marks the cells the segment only touches, a small negative one
// only those whose inside it enters. Row by row, the part of the segment within a row's band meets
// a cell of the row exactly when its x range overlaps the cell's, so no cell a corner clips is missed.
template <class Mark>
void coverSegment(Vec2 a, Vec2 b, Vec2 origin, double cell, int32_t cols, int32_t rows, double grow, Mark&& mark) {
  const double ax = (a.x - origin.x) / cell, ay = (a.y - origin.y) / cell;
  const double bx = (b.x - origin.x) / cell, by = (b.y - origin.y) / cell;
  if (!std::isfinite(ax) || !std::isfinite(ay) || !std::isfinite(bx) || !std::isfinite(by)) return;
  const double ylo = std::min(ay, by), yhi = std::max(ay, by);
  const double firstRow = std::max(std::floor(ylo - grow), 0.0);
  const double lastRow = std::min(std::ceil(yhi + grow) - 1, double(rows) - 1);
  for (double r = firstRow; r <= lastRow; r += 1) {
    const double y0 = std::max(ylo, r - grow), y1 = std::min(yhi, r + 1 + grow);
    if (y0 > y1) continue;
    double x0, x1;
    if (ay == by) {
      x0 = std::min(ax, bx);
      x1 = std::max(ax, bx);
    } else {
      const double t0 = (y0 - ay) / (by - ay), t1 = (y1 - ay) / (by - ay);
      const double xa = ax + (bx - ax) * t0, xb = ax + (bx - ax) * t1;
      x0 = std::min(xa, xb);
      x1 = std::max(xa, xb);
    }
    const double c0 = std::max(std::floor(x0 - grow), 0.0);
    const double c1 = std::min(std::ceil(x1 + grow) - 1, double(cols) - 1);
    for (double c = c0; c <= c1; c += 1) mark(int32_t(c), int32_t(r));
  }
}

// The fraction of a cell by which a part's cells are grown (so that rounding never loses a cell the
// part touches) and the container's shrunk (so that an edge lying on a cell border blocks neither side).
constexpr double kCellSlack = 1e-9;

}  // namespace

Affine2 cornerTransform(const Polygons& container, const NestSettings& settings) {
  const Bounds b = polygonsBounds(container);
  const double cx = (b.minX + b.maxX) / 2, cy = (b.minY + b.maxY) / 2;
  const NestCorner c = settings.nestFrom;
  const double sx = (c == NestCorner::bottomRight || c == NestCorner::topRight) ? -1 : 1;
  const double sy = (c == NestCorner::topLeft || c == NestCorner::topRight) ? -1 : 1;
  const Affine2 s = scalingAbout(sx, sy, cx, cy);
  if (!settings.alongY) return s;
  const Affine2 swap{0, 1, 1, 0, 0, 0};
  return mulAffine(swap, s);
}

Polygons transformPolygons(const Polygons& polys, const Affine2& m) {
  Polygons out;
  out.reserve(polys.size());
  const bool mirrored = isMirrored(m);
  for (const Polyline& ring : polys) {
    Polyline r;
    r.reserve(ring.size());
    for (Vec2 p : ring) r.push_back(applyAffine(m, p));
    if (mirrored) std::reverse(r.begin(), r.end());
    out.push_back(std::move(r));
  }
  return out;
}

NestContext newNestContext(const std::vector<Polygons>& groupRegions, const Polygons& container,
                           const NestSettings& settings, int32_t maxSheets) {
  NestContext ctx;
  // Phase 1: copies, and nothing to do without groups or a container.
  ctx.groupRegions = groupRegions;
  ctx.settings = settings;
  ctx.maxSheets = std::max(maxSheets, 1);
  ctx.footprints.assign(groupRegions.size(), {});
  ctx.footprintsBuilt.assign(groupRegions.size(), false);
  if (groupRegions.empty() || container.empty()) return ctx;

  // Phase 2: the frame and the usable region, inset so that grown parts keep the border gap.
  ctx.frame = cornerTransform(container, settings);
  ctx.frameInverse = invertAffine(ctx.frame);
  const Polygons framed = transformPolygons(container, ctx.frame);
  const double s = spacingOf(settings);
  const double inset = s / 2 - settings.borderGap;
  const Polygons usable = std::fabs(settings.borderGap - s / 2) <= 1e-9
                              ? framed
                              : offsetPolygons(framed, inset - kOffsetSnap, kFlattenNestplace, JoinKind::miter);
  const Bounds ub = polygonsBounds(usable);
  if (usable.empty() || isEmpty(ub) || !(ub.maxX - ub.minX > 0) || !(ub.maxY - ub.minY > 0)) return ctx;
  ctx.usableBounds = ub;
  ctx.margin = std::max(settings.borderGap - s / 2, 0.0);
  ctx.containerArea = std::fabs(polygonsArea(outerRings(framed)));

  // Phase 3: the raster. Sizes are computed in double so that a stored tiny cell or a huge
  // container is refused before anything is allocated.
  const double w = ub.maxX - ub.minX, h = ub.maxY - ub.minY;
  ctx.cell = settings.cellSize > 0 ? settings.cellSize : std::clamp(std::max(w, h) / 500, 0.2, 1.5);
  const double cols = cellCount(w, ctx.cell, false), rows = cellCount(h, ctx.cell, false);
  if (!(cols * rows <= kMaxContainerCells)) return ctx;
  ctx.cols = int32_t(cols);
  ctx.rows = int32_t(rows);
  // Phase 4: the free runs of each row of an empty sheet. A cell is free when it lies wholly
  // inside the usable region: its centre inside, and no edge of the region entering it. The raster
  // is made a band of rows at a time, so that only the runs stay.
  constexpr int32_t kBand = 64;
  ctx.freeRunStart.assign(1, 0);
  ctx.freeRunTemplate.assign(size_t(ctx.rows), 0);
  for (int32_t band = 0; band < ctx.rows; band += kBand) {
    const int32_t bandRows = std::min(kBand, ctx.rows - band);
    const double bandY = ub.minY + band * ctx.cell;
    ByteGrid grid = newByteGrid(ctx.cols, bandRows, ub.minX + ctx.cell / 2, bandY + ctx.cell / 2, ctx.cell);
    fillPolygons(usable, grid, 1, false);
    for (const Polyline& ring : usable) {
      for (size_t i = 0; i < ring.size(); ++i) {
        coverSegment(ring[i], ring[(i + 1) % ring.size()], {ub.minX, bandY}, ctx.cell, ctx.cols, bandRows, -kCellSlack,
                     [&](int32_t c, int32_t r) { grid.cells[size_t(r) * size_t(ctx.cols) + size_t(c)] = 0; });
      }
    }
    for (int32_t r = 0; r < bandRows; ++r) {
      const uint8_t* cells = grid.cells.data() + size_t(r) * size_t(ctx.cols);
      int32_t longest = 0;
      for (int32_t c = 0; c < ctx.cols;) {
        if (!cells[c]) {
          ++c;
          continue;
        }
        int32_t e = c;
        while (e < ctx.cols && cells[e]) ++e;
        ctx.freeRuns.push_back({c, e});
        longest = std::max(longest, e - c);
        c = e;
      }
      ctx.freeRunTemplate[size_t(band + r)] = longest;
      ctx.freeRunStart.push_back(int32_t(ctx.freeRuns.size()));
    }
  }
  for (const Polygons& g : groupRegions) ctx.groupAreas.push_back(std::fabs(polygonsArea(g)));
  ctx.ready = true;
  return ctx;
}

void buildFootprints(NestContext& ctx, int32_t group) {
  if (!ctx.ready || group < 0 || size_t(group) >= ctx.groupRegions.size() || ctx.footprintsBuilt[size_t(group)]) return;
  ctx.footprintsBuilt[size_t(group)] = true;
  std::vector<PartFootprint>& out = ctx.footprints[size_t(group)];
  Polygons region = transformPolygons(ctx.groupRegions[size_t(group)], ctx.frame);
  if (!ctx.settings.allowInside) region = outerRings(region);
  if (region.empty()) return;
  const Bounds rb = polygonsBounds(region);
  const double cx = (rb.minX + rb.maxX) / 2, cy = (rb.minY + rb.maxY) / 2;
  const int32_t n = std::max(ctx.settings.rotations, 1);
  const int32_t m = ctx.settings.mirrorParts ? 2 : 1;
  const double s = spacingOf(ctx.settings);
  const double cell = ctx.cell;
  // The part grown by half the spacing, once: turning and mirroring commute with growing. Its
  // round corners are chords that cut inside the true arcs by up to the tolerance: growing by that
  // much more keeps every chord at least half the spacing out.
  const double arcTolerance = std::clamp(0.2 * cell, 0.02, 0.05);
  const Polygons grown = s > 1e-9 ? offsetPolygons(region, s / 2 + arcTolerance + kOffsetSnap, arcTolerance, JoinKind::round) : region;
  if (grown.empty()) return;
  for (int32_t pass = 0; pass < m; ++pass) {
    for (int32_t k = 0; k < n; ++k) {
      Affine2 r = rotationAbout(k * 2 * std::numbers::pi / n, cx, cy);
      if (pass == 1) r = mulAffine(r, scalingAbout(-1, 1, cx, cy));
      const Polygons turned = transformPolygons(grown, r);
      const Bounds b = polygonsBounds(turned);
      const double fc = cellCount(b.maxX - b.minX, cell, true), fr = cellCount(b.maxY - b.minY, cell, true);
      // Too big for the container (or for any int): this turn can never fit.
      if (!(fc <= ctx.cols) || !(fr <= ctx.rows)) continue;
      PartFootprint fp;
      fp.transform = r;
      fp.cols = int32_t(fc);
      fp.rows = int32_t(fr);
      fp.minX = b.minX;
      fp.minY = b.minY;
      ByteGrid grid = newByteGrid(fp.cols, fp.rows, b.minX + cell / 2, b.minY + cell / 2, cell);
      fillPolygons(turned, grid, 1, false);
      // Every cell the outline passes through counts too, however little of it the part covers:
      // with the cells whose centre is inside, that is every cell the part reaches into.
      for (const Polyline& ring : turned) {
        for (size_t i = 0; i < ring.size(); ++i) {
          coverSegment(ring[i], ring[(i + 1) % ring.size()], {fp.minX, fp.minY}, cell, fp.cols, fp.rows, kCellSlack,
                       [&](int32_t c, int32_t r) { grid.cells[size_t(r) * size_t(fp.cols) + size_t(c)] = 1; });
        }
      }
      fp.rowStart.reserve(size_t(fp.rows) + 1);
      fp.maxSpan.assign(size_t(fp.rows), 0);
      fp.colTop.assign(size_t(fp.cols), 0);
      for (int32_t row = 0; row < fp.rows; ++row) {
        fp.rowStart.push_back(int32_t(fp.spans.size()));
        const uint8_t* cells = grid.cells.data() + size_t(row) * size_t(fp.cols);
        for (int32_t c = 0; c < fp.cols;) {
          if (!cells[c]) {
            ++c;
            continue;
          }
          int32_t e = c;
          while (e < fp.cols && cells[e]) {
            fp.colTop[size_t(e)] = row + 1;
            ++e;
          }
          fp.spans.push_back({c, e - c});
          fp.maxSpan[size_t(row)] = std::max(fp.maxSpan[size_t(row)], e - c);
          c = e;
        }
      }
      fp.rowStart.push_back(int32_t(fp.spans.size()));
      out.push_back(std::move(fp));
    }
  }
}

GridSpot findPosition(const NestSheet& sheet, const PartFootprint& fp, int32_t rowLimit, const NestCancel& cancel) {
  const int32_t cols = sheet.cols;
  if (fp.cols > cols) return {};
  const size_t stride = size_t(cols) + 1;
  const int32_t lastRow = std::min(sheet.rows, rowLimit) - fp.rows;
  // A sheet row whose longest free run is shorter than every footprint row can lie under none of
  // them: every position that would put the footprint across it is passed over at once.
  int32_t narrowest = INT32_MAX;
  for (int32_t j = 0; j < fp.rows; ++j) narrowest = std::min(narrowest, fp.maxSpan[size_t(j)]);
  // The footprint row that last blocked a column is tried first at the next column: where the
  // sheet is crowded, the same part of the footprint tends to collide again.
  int32_t tight = 0;
  int32_t tried = 0;
  // The sheet row that last proved too cramped for the footprint row over it: one row further up,
  // the footprint row below that one lies over it, and is tried first.
  int32_t cramped = -1;
  for (int32_t r = 0; r <= lastRow; ++r) {
    if (++tried % 16 == 0 && cancel && cancel()) return {};
    if (cramped >= r && sheet.rowFree[size_t(cramped)] < fp.maxSpan[size_t(cramped - r)]) continue;
    bool roomy = true;
    for (int32_t j = fp.rows - 1; j >= 0; --j) {
      const int32_t free = sheet.rowFree[size_t(r + j)];
      if (free >= fp.maxSpan[size_t(j)]) continue;
      roomy = false;
      cramped = r + j;
      if (free < narrowest) r += j;
      break;
    }
    if (!roomy) continue;
    int32_t c = 0;
    bool fits = false;
    while (true) {
      bool moved = false;
      for (int32_t n = 0; n < fp.rows && !moved; ++n) {
        const int32_t j = tight + n < fp.rows ? tight + n : tight + n - fp.rows;
        const int32_t* row = sheet.nextBlocked.data() + stride * size_t(r + j);
        for (int32_t k = fp.rowStart[size_t(j)]; k < fp.rowStart[size_t(j) + 1]; ++k) {
          const auto [u, w] = fp.spans[size_t(k)];
          int32_t b = row[c + u];
          if (b < c + u + w) {
            // The span must start past b: past the blocked run there and every free run too
            // short for it, as far as the row's end allows.
            int32_t x = b + 1;
            while (x < cols) {
              if (row[x] == x) {
                x = skipBlocked(row, x, cols);
              } else if (row[x] - x < w) {
                x = row[x];
              } else {
                break;
              }
            }
            c = std::max(x - u, c + 1);
            moved = true;
            tight = j;
            break;
          }
        }
      }
      if (!moved) {
        fits = true;
        break;
      }
      if (c > cols - fp.cols) break;
    }
    if (fits) return {true, c, r};
  }
  return {};
}

void occupy(NestSheet& sheet, const PartFootprint& fp, int32_t group, int32_t orient, GridSpot spot,
            const Affine2& transform) {
  const size_t stride = size_t(sheet.cols) + 1;
  const int32_t c = spot.col, r = spot.row;
  for (int32_t j = 0; j < fp.rows; ++j) {
    int32_t* row = sheet.nextBlocked.data() + stride * size_t(r + j);
    for (int32_t k = fp.rowStart[size_t(j)]; k < fp.rowStart[size_t(j) + 1]; ++k) {
      const auto [u, w] = fp.spans[size_t(k)];
      const int32_t start = c + u;
      for (int32_t x = start; x < start + w; ++x) row[x] = x;
      endFreeRunAt(row, start);
    }
    sheet.rowFree[size_t(r + j)] = longestFreeRun(row, sheet.cols);
  }
  for (int32_t i = 0; i < fp.cols; ++i) {
    const int32_t top = fp.colTop[size_t(i)];
    if (top > 0) sheet.colTop[size_t(c + i)] = std::max(sheet.colTop[size_t(c + i)], r + top);
  }
  sheet.placements.push_back({group, orient, c, r, transform});
  sheet.maxRow = std::max(sheet.maxRow, r + fp.rows);
}

bool placeOnSheet(NestContext& ctx, int32_t sheetIndex, int32_t group, int32_t preferred, const NestCancel& cancel) {
  buildFootprints(ctx, group);
  if (group < 0 || size_t(group) >= ctx.footprints.size()) return false;
  const std::vector<PartFootprint>& fps = ctx.footprints[size_t(group)];
  if (fps.empty() || sheetIndex < 0 || size_t(sheetIndex) >= ctx.sheets.size()) return false;
  NestSheet& sheet = ctx.sheets[size_t(sheetIndex)];
  const int32_t count = int32_t(fps.size());
  const bool hasPreferred = preferred >= 0 && preferred < count;
  std::vector<int32_t> tryOrder;
  if (hasPreferred) tryOrder.push_back(preferred);
  for (int32_t i = 0; i < count; ++i) {
    if (!(hasPreferred && i == preferred)) tryOrder.push_back(i);
  }
  GridSpot best;
  int32_t bestOrient = -1, bestTop = 0;
  for (size_t t = 0; t < tryOrder.size(); ++t) {
    if (t > 0 && preferred >= 0 && best.found) break;
    if (cancel && cancel()) return false;
    const PartFootprint& fp = fps[size_t(tryOrder[t])];
    const int32_t limit = best.found ? bestTop : ctx.rows;
    const GridSpot spot = findPosition(sheet, fp, limit, cancel);
    if (!spot.found) continue;
    const int32_t top = std::max(spot.row + fp.rows, sheet.maxRow);
    const bool better = !best.found || top < bestTop || (top == bestTop && spot.row < best.row) ||
                        (top == bestTop && spot.row == best.row && spot.col < best.col);
    if (better) {
      best = spot;
      bestTop = top;
      bestOrient = tryOrder[t];
    }
  }
  if (!best.found) return false;
  const PartFootprint& fp = fps[size_t(bestOrient)];
  const Affine2 shift = translation(best.col * ctx.cell + ctx.usableBounds.minX - fp.minX,
                                    best.row * ctx.cell + ctx.usableBounds.minY - fp.minY);
  const Affine2 m = mulAffine(ctx.frameInverse, mulAffine(shift, mulAffine(fp.transform, ctx.frame)));
  occupy(sheet, fp, group, bestOrient, best, m);
  return true;
}

int32_t addSheet(NestContext& ctx) {
  NestSheet s;
  if (!ctx.spareSheets.empty()) {
    s = std::move(ctx.spareSheets.back());
    ctx.spareSheets.pop_back();
  }
  resetSheet(ctx, s);
  ctx.sheets.push_back(std::move(s));
  return int32_t(ctx.sheets.size()) - 1;
}

void recycleSheets(NestContext& ctx) {
  while (!ctx.sheets.empty()) {
    ctx.spareSheets.push_back(std::move(ctx.sheets.back()));
    ctx.sheets.pop_back();
  }
}

int32_t placeGroup(NestContext& ctx, int32_t group, int32_t preferred, const NestCancel& cancel) {
  if (!ctx.ready) return -1;
  if (ctx.sheets.empty()) addSheet(ctx);
  for (size_t i = 0; i < ctx.sheets.size(); ++i) {
    if (i > 0 && cancel && cancel()) return -1;
    if (placeOnSheet(ctx, int32_t(i), group, preferred, cancel)) return int32_t(i);
  }
  if (int32_t(ctx.sheets.size()) >= ctx.maxSheets) return -1;
  const int32_t added = addSheet(ctx);
  if (placeOnSheet(ctx, added, group, preferred, cancel)) return added;
  ctx.spareSheets.push_back(std::move(ctx.sheets.back()));
  ctx.sheets.pop_back();
  return -1;
}

}  // namespace mirsel
