// Component snapshots and their rasterising on any lattice.
#include "relief/snapshot.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/errors.h"
#include "relief/relief_internal.h"
#include "relief/resample.h"

namespace mirsel {

using relief_detail::addChecked;
using relief_detail::cellCountChecked;

namespace {

bool overlaps(const Bounds& f, const Bounds& r) {
  return f.minX < r.maxX && f.maxX > r.minX && f.minY < r.maxY && f.maxY > r.minY;
}

// The taking-part top-level components whose field rectangle overlaps rect, in list order.
template <typename Fn>
void forOverlapping(const Relief& relief, const Bounds& rect, Fn fn) {
  for (const ComponentPtr& c : relief.components)
    if (takesPart(*c) && overlaps(fieldRect(relief, *c), rect)) fn(*c);
}

// Combines a piece into a target lattice of W x H cells whose cell (0, 0) is the lattice's (tx, ty).
void combinePiece(const SnapshotPiece& p, CombineMode mode, double zScale, double zOffset, int64_t tx, int64_t ty, int32_t W,
                  int32_t H, float* heights, uint8_t* mask, uint8_t* highlight, bool highlightAll) {
  // A piece without a highlight layer has an empty vector, which must not be indexed.
  bool pieceHighlight = !p.highlight.empty();
  for (int32_t j = 0; j < p.h; ++j) {
    // Converts piece rows to target rows and skips those outside: with p.y0 12 and ty 10, the
    // first row goes to row 2.
    int64_t row = p.y0 + int64_t{j} - ty;
    if (row < 0 || row >= H) continue;
    for (int32_t i = 0; i < p.w; ++i) {
      int64_t col = p.x0 + int64_t{i} - tx;
      if (col < 0 || col >= W) continue;
      size_t s = static_cast<size_t>(j) * static_cast<size_t>(p.w) + static_cast<size_t>(i);
      // Uncovered cells must not reach the combine step, where their stored height would count as
      // a real value.
      if (p.mask[s] == 0) continue;
      size_t t = static_cast<size_t>(row) * static_cast<size_t>(W) + static_cast<size_t>(col);
      // Scale and offset of the piece's owner are applied here, not when it is rasterised, so
      // rasterizeSnapshot returns heights without them.
      float v = static_cast<float>(static_cast<double>(p.heights[s]) * zScale + zOffset);
      // Combines with what earlier pieces left in the cell, so the order of calls can affect the
      // result.
      heights[t] = relief_detail::combineValue(mode, heights[t], v);
      if (mask) mask[t] = 1;
      if (highlight && (highlightAll || (pieceHighlight && p.highlight[s] != 0))) highlight[t] = 1;
    }
  }
}

// Rasterises the children, finds the box around their pieces and combines them into it in list
// order, each with its own mode, scale and offset. The group's own mode, scale and offset are left
// to whoever combines the returned piece.
SnapshotPiece rasterizeGroup(const ComponentSnapshot& s, double ox, double oy, double cell, int32_t W, int32_t H) {
  std::vector<std::pair<const ComponentSnapshot*, SnapshotPiece>> kept;
  for (const ComponentSnapshot& ch : s.children) {
    SnapshotPiece p = rasterizeSnapshot(ch, ox, oy, cell, W, H);
    if (p.w > 0 && p.h > 0) kept.emplace_back(&ch, std::move(p));
  }
  SnapshotPiece out;
  if (kept.empty()) return out;
  // The box is half-open: x1 and y1 lie one past the last cell. The inverted start values let the
  // first piece set all four.
  int64_t x0 = INT64_MAX, y0 = INT64_MAX, x1 = INT64_MIN, y1 = INT64_MIN;
  // The highlight layer exists only if the group or one of the child pieces is highlighted. A
  // highlighted group marks all cells its children cover.
  bool anyHighlight = s.highlighted;
  for (const auto& [r, p] : kept) {
    x0 = std::min<int64_t>(x0, p.x0), y0 = std::min<int64_t>(y0, p.y0);
    x1 = std::max<int64_t>(x1, int64_t{p.x0} + p.w), y1 = std::max<int64_t>(y1, int64_t{p.y0} + p.h);
    anyHighlight |= !p.highlight.empty();
  }
  // Checked in int64 before the narrowing casts below, which would otherwise wrap.
  if (x1 - x0 > INT32_MAX || y1 - y0 > INT32_MAX) throw OverflowError("snapshot raster too large");
  out.x0 = static_cast<int32_t>(x0);
  out.y0 = static_cast<int32_t>(y0);
  out.w = static_cast<int32_t>(x1 - x0);
  out.h = static_cast<int32_t>(y1 - y0);
  size_t n = static_cast<size_t>(cellCountChecked(out.w, out.h));
  out.heights.assign(n, 0.0f);
  out.mask.assign(n, 0);
  if (anyHighlight) out.highlight.assign(n, 0);
  for (const auto& [r, p] : kept)
    combinePiece(p, r->mode, r->zScale, r->zOffset, x0, y0, out.w, out.h, out.heights.data(), out.mask.data(),
                 anyHighlight ? out.highlight.data() : nullptr, s.highlighted);
  return out;
}

}  // namespace

// Copies what rasterising needs into a tree that can be used without the relief. ax and ay are the
// lattice shift gathered from the groups above; inherited passes their highlight down.
ComponentSnapshot snapshotComponent(const Relief& relief, const Component& c, double zOffset,
                                    const std::vector<int32_t>& ids, bool inherited, int32_t ax, int32_t ay) {
  ComponentSnapshot s;
  s.mode = c.mode;
  s.zScale = c.zScale;
  s.zOffset = zOffset;
  const double cell = relief.cell;
  int32_t fw = c.field ? c.field->w : 0, fh = c.field ? c.field->h : 0;
  int64_t lx = int64_t{c.cellX} + ax, ly = int64_t{c.cellY} + ay;
  s.minX = relief.ox + cell * static_cast<double>(lx);
  s.minY = relief.oy + cell * static_cast<double>(ly);
  s.maxX = relief.ox + cell * static_cast<double>(lx + fw);
  s.maxY = relief.oy + cell * static_cast<double>(ly + fh);
  s.highlighted = inherited || std::find(ids.begin(), ids.end(), c.id) != ids.end();
  if (hasChildren(c)) {
    // Child positions refer to where the group was when composed, so a later move is added as a
    // shift. A group composed at 10 and now at 13 gives dx 3 on top of ax, and a child at cell 12
    // lands at 15.
    int32_t dx = addChecked(ax, int64_t{c.cellX} - c.composedX), dy = addChecked(ay, int64_t{c.cellY} - c.composedY);
    for (const ComponentPtr& ch : c.children)
      if (takesPart(*ch)) s.children.push_back(snapshotComponent(relief, *ch, ch->placedZ, ids, s.highlighted, dx, dy));
    // A group stores no heights of its own; rasterizeGroup rebuilds them from the children.
    return s;
  }
  if (!c.field) return s;
  const HeightGrid& f = *c.field;
  // While the field still matches its source, the source grid and its transform are stored
  // instead. Rasterising on a finer lattice then samples the source directly rather than the
  // already resampled field.
  if (fieldMatchesRef(c)) {
    const SourceRef& ref = *c.ref;
    const GridSource& src = *ref.source;
    s.w = src.grid.w;
    s.h = src.grid.h;
    s.heights = src.grid.data;
    s.mask = src.mask;
    s.cx = src.cx;
    s.cy = src.cy;
    std::copy(ref.m, ref.m + 4, s.m);
    s.z = ref.z;
    s.base = ref.base;
    // ref.ox is an offset from the field's centre, turned into cells by f.cell. With ref.ox 1,
    // f.cell 0.5, f.w 20 and lx 4 the centre is at cell 2 + 10 + 4 = 16.
    s.centreX = relief.ox + cell * (ref.ox / f.cell + f.w * 0.5 + static_cast<double>(lx));
    s.centreY = relief.oy + cell * (ref.oy / f.cell + f.h * 0.5 + static_cast<double>(ly));
    return s;
  }
  s.w = f.w;
  s.h = f.h;
  s.heights = f.data;
  size_t n = static_cast<size_t>(f.w) * static_cast<size_t>(f.h);
  // A mask that doesn't fit the field counts as full coverage, so the copy has one entry per
  // height.
  s.mask = c.mask.size() == n ? c.mask : Mask(n, 255);
  s.cx = f.w * 0.5;
  s.cy = f.h * 0.5;
  // A plain scaling by the relief's cell, so that the field can go through the same resampling
  // path as a transformed source.
  s.m[0] = cell;
  s.m[1] = 0;
  s.m[2] = 0;
  s.m[3] = cell;
  s.centreX = relief.ox + cell * (f.w * 0.5 + static_cast<double>(lx));
  s.centreY = relief.oy + cell * (f.h * 0.5 + static_cast<double>(ly));
  return s;
}

std::vector<ComponentSnapshot> snapshotComponents(Relief& relief, const Bounds& rect, const std::vector<int32_t>& ids) {
  // Has to come first, because the loop reads field rectangles and placedZ values.
  updateRelief(relief);
  std::vector<ComponentSnapshot> out;
  forOverlapping(relief, rect,
                 [&](const Component& c) { out.push_back(snapshotComponent(relief, c, c.placedZ, ids, false, 0, 0)); });
  return out;
}

// Resamples one snapshot onto the target lattice, clipped to W x H cells, and hands groups to
// rasterizeGroup, which calls back here for each child. An empty piece means there is nothing to
// combine.
SnapshotPiece rasterizeSnapshot(const ComponentSnapshot& s, double ox, double oy, double cell, int32_t W, int32_t H) {
  if (!s.children.empty()) return rasterizeGroup(s, ox, oy, cell, W, H);
  SnapshotPiece out;
  size_t n = static_cast<size_t>(std::max(s.w, 0)) * static_cast<size_t>(std::max(s.h, 0));
  // Arrays shorter than the stated size give an empty piece, since the copies below read n entries
  // from each.
  if (s.w <= 0 || s.h <= 0 || s.heights.size() < n || s.mask.size() < n) return out;
  GridSource src;
  src.grid.w = s.w;
  src.grid.h = s.h;
  src.grid.data.assign(s.heights.begin(), s.heights.begin() + static_cast<std::ptrdiff_t>(n));
  src.mask.assign(s.mask.begin(), s.mask.begin() + static_cast<std::ptrdiff_t>(n));
  src.cx = s.cx;
  src.cy = s.cy;
  ClipRect clip{0, 0, W, H};
  // The centre is passed in target cells: centreX 8 with ox 0 and cell 0.5 becomes 16.
  SourceRaster r = resampleSource(src, s.m, (s.centreX - ox) / cell, (s.centreY - oy) / cell, cell, s.z, s.base, clip);
  // An oversized raster is dropped without an error, so the component is simply absent from the
  // result.
  if (r.tooLarge) return out;
  out.x0 = r.x0;
  out.y0 = r.y0;
  out.w = r.w;
  out.h = r.h;
  out.heights = std::move(r.data);
  out.mask = std::move(r.mask);
  // The highlight follows the coverage, so it marks exactly the cells with a nonzero mask.
  if (s.highlighted) out.highlight = out.mask;
  return out;
}

// Starts from height 0 and combines the snapshots in list order. The returned Mask is the
// highlight layer, not the coverage: the coverage pointer is null and out.second is passed as the
// highlight.
std::pair<HeightGrid, Mask> rasterizeSnapshots(const std::vector<ComponentSnapshot>& snapshots, double ox, double oy,
                                               double cell, int32_t W, int32_t H) {
  size_t n = static_cast<size_t>(cellCountChecked(W, H));
  std::pair<HeightGrid, Mask> out;
  out.first = {W, H, ox, oy, cell, std::vector<float>(n, 0.0f)};
  out.second.assign(n, 0);
  for (const ComponentSnapshot& s : snapshots) {
    SnapshotPiece p = rasterizeSnapshot(s, ox, oy, cell, W, H);
    combinePiece(p, s.mode, s.zScale, s.zOffset, 0, 0, W, H, out.first.data.data(), nullptr, out.second.data(), false);
  }
  return out;
}

HeightGrid rasterizeSnapshotHeights(const std::vector<ComponentSnapshot>& snapshots, double ox, double oy, double cell,
                                    int32_t W, int32_t H) {
  return rasterizeSnapshots(snapshots, ox, oy, cell, W, H).first;
}

// Unites the full field rectangles of the overlapping components, so the result can reach beyond
// rect. Unlike snapshotComponents it doesn't update the relief first and sees the fields as they
// stand.
Bounds snapshotBounds(const Relief& relief, const Bounds& rect) {
  Bounds b;
  forOverlapping(relief, rect, [&](const Component& c) {
    Bounds f = fieldRect(relief, c);
    if (f.minX < b.minX) b.minX = f.minX;
    if (f.minY < b.minY) b.minY = f.minY;
    if (f.maxX > b.maxX) b.maxX = f.maxX;
    if (f.maxY > b.maxY) b.maxY = f.maxY;
  });
  return b;
}

// Finds the smallest cell size worth sampling at. A group takes the minimum over its shown
// children, and infinity means nothing contributes, which leaves the callers' minimum unchanged.
double finestCell(const Component& c) {
  const double inf = std::numeric_limits<double>::infinity();
  if (!c.field) return inf;
  if (hasChildren(c)) {
    double best = inf;
    for (const ComponentPtr& ch : c.children)
      if (ch->visible && !ch->viewHidden) best = std::min(best, finestCell(*ch));
    return best;
  }
  if (fieldMatchesRef(c)) {
    const double* m = c.ref->m;
    // The columns of the transform give the world size of a source cell along each axis; with m =
    // {0.2, 0, 0, 0.05} the result is 0.05.
    double v = std::min(std::hypot(m[0], m[2]), std::hypot(m[1], m[3]));
    // A collapsed or NaN transform gives 1e-6, so the cell size stays positive.
    return (std::isnan(v) || v < 1e-6) ? 1e-6 : v;
  }
  return c.field->cell;
}

// Returns infinity when no component overlaps rect, so a caller must handle that before using the
// result as a cell size.
double finestCellIn(const Relief& relief, const Bounds& rect) {
  double best = std::numeric_limits<double>::infinity();
  forOverlapping(relief, rect, [&](const Component& c) { best = std::min(best, finestCell(c)); });
  return best;
}

}  // namespace mirsel
