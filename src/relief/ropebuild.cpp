// The rope builder: the drives cut into straight pieces, listed in coarse buckets, and every cell of
// a block round the drives given the highest rope surface among the passes within half the width.
#include <algorithm>
#include <cmath>

#include "base/jsontree.h"
#include "relief/builders.h"
#include "relief/ropebuild.h"

namespace mirsel {

namespace {

// Lays the rope on the lattice as a height field with a mask. buildRope prepares the context, cuts
// the drives into segments, sizes the block from their bounds and buckets the segments; then, for
// each cell centre, cellHeight gathers the hits from segmentHit, keeps one per pass and takes the
// greatest ropeHeightAt. Segments carry the arc length of their drive, so the surface pattern runs
// on across joints. A height of -1 means no rope throughout.
constexpr double kMitreTurn = 0.17453292519943295;  // 10 degrees

// One straight edge, with s0 the arc length at its start. At signed offset off the joint lines lie
// at mitreStart * off and length + mitreEnd * off along the edge; each value counts only when its
// hasMitre flag is set.
struct RopeSegment {
  int32_t drive = 0;
  int32_t edge = 0;
  Vec2 start;
  Vec2 dir;
  double length = 0;
  double s0 = 0;
  bool openStart = false;
  bool openEnd = false;
  double mitreStart = 0;
  double mitreEnd = 0;
  bool hasMitreStart = false;
  bool hasMitreEnd = false;
};

// Where a cell lies relative to one segment: s along the drive, off signed across it, dist the
// absolute distance used for ranking.
struct RopeHit {
  int32_t drive;
  double s;
  double off;
  double dist;
};

std::vector<RopeSegment> cutSegments(const RopeContext& ctx, Bounds& box) {
  std::vector<RopeSegment> segs;
  for (size_t d = 0; d < ctx.drives.size(); ++d) {
    const RopeDrive& drv = ctx.drives[d];
    const std::vector<Vec2>& p = drv.points;
    size_t n = p.size();
    for (size_t k = 0; k + 1 < n; ++k) {
      extend(box, p[k]);
      extend(box, p[k + 1]);
      Vec2 e = p[k + 1] - p[k];
      double len = length(e);
      // Skipping leaves k untouched, so edge numbers and arcLengths still match the drive's
      // points.
      if (!(len >= 1e-12)) continue;
      RopeSegment s;
      s.drive = static_cast<int32_t>(d);
      s.edge = static_cast<int32_t>(k);
      s.start = p[k];
      s.dir = e / len;
      s.length = len;
      s.s0 = drv.arcLengths[k];
      s.openStart = !drv.closed && k == 0;
      s.openEnd = !drv.closed && k == n - 2;
      if (drv.closed || k > 0) {
        // A closed drive repeats its first point, so the neighbour before p[0] is p[n - 2], not
        // p[n - 1]; likewise p[1] follows the closing joint below.
        Vec2 prev = k > 0 ? p[k - 1] : p[n - 2];
        auto m = joinMitre(normalized(p[k] - prev, 1e-9), s.dir, s.dir);
        s.hasMitreStart = m.first, s.mitreStart = m.second;
      }
      if (k < n - 2 || drv.closed) {
        Vec2 next = k + 2 < n ? p[k + 2] : p[1];
        Vec2 joint = k + 2 < n ? p[k + 1] : p[0];
        auto m = joinMitre(s.dir, normalized(next - joint, 1e-9), s.dir);
        s.hasMitreEnd = m.first, s.mitreEnd = m.second;
      }
      segs.push_back(s);
    }
  }
  return segs;
}

struct Buckets {
  double side = 1;
  int64_t nbx = 1;
  int64_t nby = 1;
  double ox = 0;
  double oy = 0;
  std::vector<std::vector<uint32_t>> lists;

  // The inner clamp keeps the value within int64 range before the cast, the outer one puts
  // positions outside the block into an edge bucket.
  int64_t col(double x) const { return std::clamp<int64_t>(static_cast<int64_t>(std::clamp(std::floor((x - ox) / side), -1.0, 1e15)), 0, nbx - 1); }
  int64_t row(double y) const { return std::clamp<int64_t>(static_cast<int64_t>(std::clamp(std::floor((y - oy) / side), -1.0, 1e15)), 0, nby - 1); }
};

Buckets bucketSegments(const std::vector<RopeSegment>& segs, const CellRect& r, double cell, double width,
                       double halfWidth) {
  Buckets b;
  // With width 12, cell 0.5 and a block 100 cells wide, the side is 12 and 50 / 12 rounds up to 5
  // columns.
  b.side = std::max(width, 8 * cell);
  b.nbx = std::max<int64_t>(static_cast<int64_t>(std::ceil(r.w * cell / b.side)), 1);
  b.nby = std::max<int64_t>(static_cast<int64_t>(std::ceil(r.h * cell / b.side)), 1);
  b.ox = r.originX;
  b.oy = r.originY;
  b.lists.resize(static_cast<size_t>(b.nbx * b.nby));
  for (size_t i = 0; i < segs.size(); ++i) {
    const RopeSegment& s = segs[i];
    Vec2 e = s.start + s.dir * s.length;
    // Each segment is listed in every bucket that its box, grown by half the width, touches, so a
    // cell needs to look only in its own bucket.
    int64_t c0 = b.col(std::min(s.start.x, e.x) - halfWidth), c1 = b.col(std::max(s.start.x, e.x) + halfWidth);
    int64_t r0 = b.row(std::min(s.start.y, e.y) - halfWidth), r1 = b.row(std::max(s.start.y, e.y) + halfWidth);
    for (int64_t y = r0; y <= r1; ++y)
      for (int64_t x = c0; x <= c1; ++x) b.lists[static_cast<size_t>(y * b.nbx + x)].push_back(static_cast<uint32_t>(i));
  }
  return b;
}

// The hit of one segment at a cell centre; false when the segment passes it over.
bool segmentHit(const RopeSegment& s, Vec2 pt, double halfWidth, RopeHit& hit) {
  Vec2 v = pt - s.start;
  double t = dot(v, s.dir), off = cross(s.dir, v);
  // Open ends are cut square: cells past the end get nothing instead of a round cap.
  if ((s.openStart && t < 0) || (s.openEnd && t > s.length)) return false;
  if (s.hasMitreStart || s.hasMitreEnd) {
    // The length between the joint lines at this offset. With length 10, mitreEnd 0.05, no start
    // slope and off = 4 it is 10.2, so t = 5.1 gives q = 0.5 and s = s0 + 5. Stretching s this way
    // makes both segments agree on it along their joint.
    double den = (s.mitreEnd - s.mitreStart) * off + s.length;
    if (den > 1e-9) {
      double q = (t - s.mitreStart * off) / den;
      // Beyond a mitre the cell belongs to the neighbour. The small tolerance keeps cells on the
      // joint from falling between the two.
      if ((s.hasMitreEnd && q > 1.000001) || (s.hasMitreStart && q < -1e-6)) return false;
      if (q >= -1e-6 && q <= 1.000001) {
        if (!(std::fabs(off) <= halfWidth)) return false;
        hit = {s.drive, s.s0 + s.length * std::clamp(q, 0.0, 1.0), off, std::fabs(off)};
        return true;
      }
    }
  }
  // Reached at joints without a mitre, or where the joint lines meet at this offset. The distance
  // to the nearest point fans the profile round the vertex, and off keeps the side's sign.
  double tc = std::clamp(t, 0.0, s.length);
  double dist = length(v - s.dir * tc);
  if (!(dist <= halfWidth)) return false;
  hit = {s.drive, s.s0 + tc, off < 0 ? -dist : dist, dist};
  return true;
}

// Returns -1 when no segment reaches the cell. hits and kept are scratch lists owned by the
// caller, reused to avoid allocating per cell.
double cellHeight(const RopeContext& ctx, const std::vector<RopeSegment>& segs, const std::vector<uint32_t>& list,
                  Vec2 pt, std::vector<RopeHit>& hits, std::vector<RopeHit>& kept) {
  hits.clear();
  for (uint32_t i : list) {
    RopeHit h;
    if (segmentHit(segs[i], pt, ctx.halfWidth, h)) hits.push_back(h);
  }
  // Nearest first, so each pass is represented by its closest segment.
  std::stable_sort(hits.begin(), hits.end(), [](const RopeHit& a, const RopeHit& b) { return a.dist < b.dist; });
  kept.clear();
  // Hits on one drive within this arc length count as the same pass. With width 12 the reach is
  // 18: hits at s = 100 and 110 merge, while 100 and 160 are two passes and the higher one wins.
  double reach = 1.5 * ctx.params.width, best = -1;
  for (const RopeHit& h : hits) {
    const RopeDrive& d = ctx.drives[static_cast<size_t>(h.drive)];
    bool near = std::any_of(kept.begin(), kept.end(), [&](const RopeHit& k) {
      if (k.drive != h.drive) return false;
      double gap = std::fabs(k.s - h.s);
      if (d.closed) gap = std::min(gap, d.length - gap);
      return gap <= reach;
    });
    if (near) continue;
    kept.push_back(h);
    best = std::max(best, ropeHeightAt(ctx, h.drive, h.s, h.off));
  }
  return best;
}

}  // namespace

std::pair<bool, double> joinMitre(Vec2 d1, Vec2 d2, Vec2 dir) {
  // Sharper turns get no mitre and are left to the distance test; the negated comparison sends NaN
  // the same way.
  if (!(std::fabs(std::atan2(cross(d1, d2), dot(d1, d2))) < kMitreTurn)) return {false, 0.0};
  // n points along the joint line, halfway between the two edge normals. For a left turn of 8
  // degrees the result is -tan 4° = -0.07 seen from d1 and +0.07 from d2, so the inner side gets
  // shorter.
  Vec2 n = normalized(Vec2{-(d1.y + d2.y), d1.x + d2.x}, 1e-9);
  return {true, dot(n, dir) / cross(dir, n)};
}

ComponentPtr buildRope(Relief& relief, const std::vector<Path>& drives, const RopeParams& params,
                       const Component* linkComponent, const std::string& name) {
  ComponentPtr c = newComponent(relief, name, "rope");
  // Set before the context is prepared, so that an empty result keeps its settings too.
  c->params = std::make_shared<Json>(ropeParamsToJson(params, drives));
  RopeContext ctx;
  if (!prepareRopeContext(ctx, drives, params, linkComponent)) {
    setEmptyResult(relief, *c);
    return c;
  }
  Bounds box;
  std::vector<RopeSegment> segs = cutSegments(ctx, box);
  double grow = 2 * relief.cell + ctx.halfWidth;
  box.minX -= grow, box.minY -= grow, box.maxX += grow, box.maxY += grow;
  CellRect r = cellRectForBox(relief, box);
  HeightGridPtr field = newHeightGrid(r.w, r.h, r.originX, r.originY, relief.cell, 0.0f);
  Mask mask(static_cast<size_t>(r.w) * static_cast<size_t>(r.h), 0);
  Buckets b = bucketSegments(segs, r, relief.cell, params.width, ctx.halfWidth);
  std::vector<RopeHit> hits, kept;
  for (int32_t j = 0; j < r.h; ++j)
    for (int32_t i = 0; i < r.w; ++i) {
      Vec2 pt{r.originX + (i + 0.5) * relief.cell, r.originY + (j + 0.5) * relief.cell};
      const std::vector<uint32_t>& list = b.lists[static_cast<size_t>(b.row(pt.y) * b.nbx + b.col(pt.x))];
      double h = cellHeight(ctx, segs, list, pt, hits, kept);
      // A height of 0 is still rope and gets covered; only the -1 is left out of the mask.
      if (h < 0) continue;
      size_t k = static_cast<size_t>(j) * r.w + i;
      mask[k] = 1;
      field->data[k] = static_cast<float>(h);
    }
  storeBuiltField(*c, field, mask, r.cellX, r.cellY, params.baseHeight);
  return c;
}

}  // namespace mirsel
