/*
 * Keeps what the views draw for toolpaths: line batches, swept volumes, cut indexes and hover
 * markers. refreshToolpathDisplay rebuilds the shared cache with one entry per document toolpath
 * in the same order, so an index into the document is also an index into the cache. Lookups by
 * index refresh first when the lines are out of date, then build the cut index on first use.
 * Volumes of toolpaths outside the document sit in a separate side list. GPU buffers are released
 * explicitly, before the entry that names them is dropped.
 */
#include "views/toolpathdisplay.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "base/hashing.h"
#include "document/document.h"
#include "document/sheets.h"
#include "state/appcontext.h"
#include "state/viewhelpers.h"
#include "tools/cutter.h"
#include "toolpaths/sweptmesh.h"
#include "ui/context.h"
#include "views/renderer3d.h"
#include "views/viewsstate.h"

namespace mirsel {
namespace {

constexpr double kFlattenTolerance = 0.02;
constexpr double kCutLift = 0.03;  // cuts over rapids, markers over cuts
constexpr double kHoverReachPx = 24;
constexpr double kMarkerMinPx = 8, kMarkerMaxPx = 28;
constexpr double kMarkerSpanPx = 220;
constexpr double kMarkerSpacing = 5;  // marker sizes between two markers

Rgba8 toolpathRgba(const ToolpathData& tp) {
  // Clamps before scaling and then cuts off the fraction, so 0.5 gives 127 and anything above 1
  // gives 255.
  auto byte = [](float c) { return uint8_t(std::clamp(double(c), 0.0, 1.0) * 255); };
  return {byte(tp.color[0]), byte(tp.color[1]), byte(tp.color[2]), 255};
}

ToolpathSweepRef buildToolpathSweep(const DocumentData& doc, const ToolpathData& tp) {
  // Without a tool of real width there is no volume; both references come back empty, and callers
  // have to allow for that.
  if (!tp.tool || !(toolRadius(*tp.tool) > 1e-6)) return {};
  const double stockTop = jobStockTopZ(sheetJob(doc, tp.sheet));
  auto mesh = std::make_shared<SweptMesh>(
      buildSweptMesh(undercutProfile(tp.tool), undercutSegments(tp, stockTop), int32_t(tp.moves.size())));
  if (mesh->vertices.empty() || mesh->indices.empty()) return {};
  // The vertices are handed over as raw bytes, so a change to the struct's size has to stop the
  // build here.
  static_assert(sizeof(SweptVertex) == 40);
  SweepGeometryRef geometry = newSweepGeometry(
      mesh->vertices.data(), int64_t(mesh->vertices.size()) * int64_t(sizeof(SweptVertex)),
      reinterpret_cast<const uint32_t*>(mesh->indices.data()), int64_t(mesh->indices.size()), mesh->toolFirstIndex,
      mesh->toolIndexCount);
  // The mesh is moved only now, after the geometry has been made from its arrays.
  return {std::move(mesh), std::move(geometry)};
}

// An old entry that can serve the toolpath unchanged: same object, move count and colour, with lines.
ToolpathDisplayEntry* reusableEntry(std::vector<ToolpathDisplayEntry>& old, const Toolpath& tp) {
  for (ToolpathDisplayEntry& e : old) {
    // The revision catches moves edited in place, which leave the object and the move count as
    // they were. The colour counts because it is written into the line batch.
    if (e.toolpath == tp && e.lines && e.movesRevision == tp->movesRevision && e.moveCount == int32_t(tp->moves.size()) &&
        e.colour == tp->color)
      return &e;
  }
  return nullptr;
}

ToolpathDisplayEntry buildEntry(const DocumentData& doc, const Toolpath& tp) {
  ToolpathDisplayEntry e;
  e.toolpath = tp;
  e.moveCount = int32_t(tp->moves.size());
  e.movesRevision = tp->movesRevision;
  e.colour = tp->color;
  e.lines = toolpathLines(*tp);
  const ToolpathSweepRef sweep = buildToolpathSweep(doc, *tp);
  e.swept = sweep.geometry;
  e.sweptMesh = sweep.mesh;
  toolpathDisplayCache().entriesBuilt += 1;
  return e;
}

// An entry not carried over gives up its GPU buffers.
void releaseEntry(ToolpathDisplayEntry& e) {
  // The buffers go before the entry is reset, since the reset drops the references needed to reach
  // them.
  if (e.lines && e.lines->mesh) gpuDestroyMesh(e.lines->mesh);
  if (e.swept) deleteGpuGeometry(*e.swept);
  e = ToolpathDisplayEntry{};
}

Vec3 pointOnCut(const CutSegment& s, double t) {
  return {s.a.x + (s.b.x - s.a.x) * t, s.a.y + (s.b.y - s.a.y) * t, s.a.z + (s.b.z - s.a.z) * t};
}

ToolpathDisplayEntry* entryAt(AppContext& app, int32_t index) {
  // The refresh replaces the entry list, so it has to come before the pointer is taken, and a
  // pointer returned here is good only until the next refresh.
  if (toolpathLinesOutOfDate(app)) refreshToolpathDisplay(app);
  std::vector<ToolpathDisplayEntry>& entries = toolpathDisplayCache().entries;
  if (index < 0 || size_t(index) >= entries.size() || !entries[size_t(index)].toolpath) return nullptr;
  return &entries[size_t(index)];
}

}  // namespace

ToolpathDisplayCache& toolpathDisplayCache() {
  static ToolpathDisplayCache cache;
  return cache;
}

void releaseSideToolpathSweeps() {
  ToolpathDisplayCache& c = toolpathDisplayCache();
  for (SideToolpathSweep& s : c.sideSweeps)
    if (s.swept) deleteGpuGeometry(*s.swept);
  c.sideSweeps.clear();
}

void releaseToolpathDisplay() {
  ToolpathDisplayCache& c = toolpathDisplayCache();
  for (ToolpathDisplayEntry& e : c.entries) {
    if (e.lines && e.lines->mesh) gpuDestroyMesh(e.lines->mesh);
    if (e.swept) deleteGpuGeometry(*e.swept);
  }
  c.entries.clear();
  releaseSideToolpathSweeps();
  if (c.markers && c.markers->mesh) gpuDestroyMesh(c.markers->mesh);
  c.markers.reset();
}

LineBatchRef toolpathLines(const ToolpathData& tp) {
  LineBatchRef batch = newLineBatch();
  const Rgba8 rapid{230, 60, 60, 120};
  const Rgba8 cut = toolpathRgba(tp);
  // The first move starts from the toolpath's home position, so the way in from there is drawn
  // too.
  Vec3 prev{tp.homeX, tp.homeY, tp.homeZ};
  for (const Move& m : linearMoves(tp, kFlattenTolerance)) {
    const Vec3 end{m.x, m.y, m.z};
    if (m.kind == MoveKind::rapid) {
      addLineSegment(*batch, prev, end, rapid);
    } else {
      // Only the drawn copy is raised: a cut at -2 appears at -1.97, while prev keeps the true
      // height for the next move.
      addLineSegment(*batch, {prev.x, prev.y, prev.z + kCutLift}, {end.x, end.y, end.z + kCutLift}, cut);
    }
    prev = end;
  }
  return batch;
}

ToolpathSweepRef toolpathSweep(AppContext& app, const Toolpath& tp) {
  if (!tp || !app.document) return {};
  if (toolpathLinesOutOfDate(app)) refreshToolpathDisplay(app);
  ToolpathDisplayCache& cache = toolpathDisplayCache();
  const auto inDocument = std::find(app.document->toolpaths.begin(), app.document->toolpaths.end(), tp);
  // A toolpath of the document is served from its entry alone and is never put in the side list,
  // so its buffers have one owner.
  if (inDocument != app.document->toolpaths.end()) {
    for (const ToolpathDisplayEntry& e : cache.entries) {
      if (e.toolpath == tp && e.movesRevision == tp->movesRevision && e.moveCount == int32_t(tp->moves.size()))
        return {e.sweptMesh, e.swept};
    }
    return {};
  }
  const int32_t moveCount = int32_t(tp->moves.size());
  for (SideToolpathSweep& s : cache.sideSweeps) {
    if (s.toolpath != tp) continue;
    if (s.movesRevision == tp->movesRevision && s.moveCount == moveCount) return {s.sweptMesh, s.swept};
    // Its moves changed since: the old volume would show cuts it no longer makes.
    if (s.swept) deleteGpuGeometry(*s.swept);
    const ToolpathSweepRef sweep = buildToolpathSweep(*app.document, *tp);
    // The stale record is overwritten in place, which keeps one side record per toolpath.
    s = {tp, tp->movesRevision, moveCount, sweep.geometry, sweep.mesh};
    return sweep;
  }
  const ToolpathSweepRef sweep = buildToolpathSweep(*app.document, *tp);
  cache.sideSweeps.push_back({tp, tp->movesRevision, moveCount, sweep.geometry, sweep.mesh});
  return sweep;
}

void refreshToolpathDisplay(AppContext& app) {
  ViewsState& v = viewsOf(app);
  clearToolpathLines(v);
  v.toolpathSweeps.clear();
  ToolpathDisplayCache& cache = toolpathDisplayCache();
  // The old entries are set aside whole, so those still valid can be moved across and only the
  // rest are released at the end.
  std::vector<ToolpathDisplayEntry> old = std::move(cache.entries);
  std::vector<ToolpathDisplayEntry> fresh;
  if (app.document) {
    for (const Toolpath& tp : app.document->toolpaths) {
      if (!tp) {
        // A missing toolpath still gets an empty entry; without it, every later index would point
        // at the wrong toolpath.
        fresh.emplace_back();
      } else if (ToolpathDisplayEntry* same = reusableEntry(old, tp)) {
        // Taken out of the old list whole, so the release below leaves its buffers alone.
        fresh.push_back(std::move(*same));
        *same = ToolpathDisplayEntry{};
      } else {
        fresh.push_back(buildEntry(*app.document, tp));
      }
      keepToolpathLineOwner(v, tp, fresh.back().lines);
      v.toolpathSweeps.push_back(fresh.back().swept);
    }
  }
  // Entries carried over were reset to empty above, so this frees only the buffers that are no
  // longer used.
  for (ToolpathDisplayEntry& e : old) releaseEntry(e);
  cache.entries = std::move(fresh);
  v.toolpathLinesStale = false;
}

CutIndex toolpathSegments(AppContext& app, int32_t index) {
  ToolpathDisplayEntry* e = entryAt(app, index);
  if (!e) return nullptr;
  // Built at the first request and kept in the entry, so a toolpath that is never pointed at costs
  // nothing here, and a reused entry brings its index along.
  if (!e->segments) e->segments = buildCutIndex(*e->toolpath);
  return e->segments;
}

ToolpathMoveAt toolpathMoveAt(AppContext& app, int32_t index, Vec3 point, const Mat4& viewProj, bool use3d) {
  ToolpathMoveAt out;
  const CutIndex segments = toolpathSegments(app, index);
  if (!segments) return out;
  // The lower bound keeps the division below away from zero. At 4 px per mm and a UI scale of 1,
  // the reach of 24 px becomes 6 mm.
  const double s = std::max(pixelsPerUnit(viewProj, point), 1e-9);
  const double reachMm = kHoverReachPx * uiScaleOf(app) / s;
  const CutHit hit = nearestCut(segments, point.x, point.y, point.z, reachMm, use3d);
  // The hit is copied as it stands, so callers have to check for a negative segment before using
  // the fraction or distance.
  out.segment = hit.segment;
  out.t = hit.t;
  out.distancePx = hit.dist * s;
  return out;
}

double hoverMarkerSizeMm(const ToolpathData& tp) {
  const double diameter = tp.tool ? tp.tool->diameter : 3.0;
  // A diameter of 6 gives 9 mm, and no tool counts as 3 and gives 4.5. Anything up to 1, or not a
  // number, gives 1.5.
  return !(diameter > 1) ? 1.5 : 1.5 * diameter;
}

double fillToolpathHoverMarkers(AppContext& app, int32_t index, int32_t segment, double t, double pixelsPerMm) {
  ToolpathDisplayCache& cache = toolpathDisplayCache();
  if (!cache.markers) cache.markers = newArrowBatch();
  ArrowBatch& batch = *cache.markers;
  // Emptied before the checks, so a segment out of range leaves no markers from the previous call.
  clearArrowBatch(batch);
  const CutIndex segments = toolpathSegments(app, index);
  const double ui = uiScaleOf(app);
  if (!segments || segment < 0 || size_t(segment) >= segments->segments.size()) return 0;
  // The index needs no check of its own: a cut index was returned for it, so the entry and its
  // toolpath exist.
  const ToolpathData& tp = *cache.entries[size_t(index)].toolpath;
  const double s = std::max(pixelsPerMm, 1e-9);
  const double sizeMm = hoverMarkerSizeMm(tp);
  const double sizePx = std::clamp(s * sizeMm, kMarkerMinPx * ui, kMarkerMaxPx * ui);
  // Spacing follows the clamped size. With 9 mm markers at 10 px per mm and a UI scale of 1, 90 px
  // is cut to 28, the spacing is 5 * 28 / 10 = 14 mm and the reach 22 mm.
  const double spacingMm = kMarkerSpacing * sizePx / s;
  const double reachMm = kMarkerSpanPx * ui / s;
  const Rgba8 colour = toolpathRgba(tp);
  for (const CutSample& station : cutSamples(segments, segment, t, spacingMm, reachMm)) {
    addArrow(batch, {station.p.x, station.p.y, station.p.z + kCutLift}, station.dir, spacingMm, 1e9, colour);
  }
  batch.lengthMm = sizeMm;
  batch.dirty = true;
  return sizePx;
}

void drawToolpathHoverMarkers(AppContext& app, int32_t index, int32_t segment, double t, const Mat4& viewProj,
                              bool depthTest, bool clipBelow, double clipZ) {
  const CutIndex segments = toolpathSegments(app, index);
  if (!segments || segment < 0 || size_t(segment) >= segments->segments.size() || !app.renderer3d) return;
  const Vec3 at = pointOnCut(segments->segments[size_t(segment)], t);
  // The scale is taken at the hovered point, since in a perspective view it changes with depth.
  fillToolpathHoverMarkers(app, index, segment, t, pixelsPerUnit(viewProj, at));
  const double ui = uiScaleOf(app);
  drawArrows(*app.renderer3d, *toolpathDisplayCache().markers, viewProj, kMarkerMinPx * ui, kMarkerMaxPx * ui,
             2 * ui, 0, depthTest, clipBelow, clipZ);
}

ToolpathMoveHit nearestToolpathMoveHit(AppContext& app, int32_t index, Vec2 point, const Mat4&, double maxMm) {
  ToolpathMoveHit out;
  const CutIndex segments = toolpathSegments(app, index);
  if (!segments) return out;
  // Searches in the plane only, with the height ignored; the point returned still carries the
  // cut's own height.
  const CutHit hit = nearestCut(segments, point.x, point.y, 0, maxMm, false);
  if (hit.segment < 0) return out;
  out.found = true;
  out.move = hit.segment;
  out.point = pointOnCut(segments->segments[size_t(hit.segment)], hit.t);
  out.distance = hit.dist;
  return out;
}

void showToolpathHoverAt(AppContext& app, int32_t index, int32_t segment, Vec3 point, const Mat4& viewProj,
                         bool depthTest, bool clipBelow, double clipZ) {
  const CutIndex segments = toolpathSegments(app, index);
  if (!segments || segment < 0 || size_t(segment) >= segments->segments.size()) return;
  // The point lies on the segment; its fraction is its projection onto the segment in the plane.
  const CutSegment& s = segments->segments[size_t(segment)];
  const double dx = s.b.x - s.a.x, dy = s.b.y - s.a.y;
  const double len2 = dx * dx + dy * dy;
  // For a segment from (0,0) to (10,0), the point (4,3) gives 40 / 100 = 0.4. A straight plunge
  // has no length in the plane, so its start is used rather than dividing by zero.
  const double t = len2 > 0 ? std::clamp(((point.x - s.a.x) * dx + (point.y - s.a.y) * dy) / len2, 0.0, 1.0) : 0;
  drawToolpathHoverMarkers(app, index, segment, t, viewProj, depthTest, clipBelow, clipZ);
}

// Mixes the vertex count, the closed flag and then each vertex in order, so the same points in
// another order normally give another value. With 32 bits, different paths can still share a hash:
// equal values do not prove equal paths.
uint32_t pathHash(const Path& path) {
  uint32_t h = 0;
  h = mixHash(h, hashInt(int32_t(std::min<size_t>(path.verts.size(), INT32_MAX))));
  h = mixHash(h, hashInt(path.closed ? 1 : 0));
  for (const PathVertex& v : path.verts) {
    for (double x : {v.p.x, v.p.y}) h = mixHash(h, hashFloat(x));
    h = mixHash(h, hashInt(int32_t(v.kind)));
    h = mixHash(h, hashFloat(v.bulge));
    for (double x : {v.c1.x, v.c1.y, v.c2.x, v.c2.y}) h = mixHash(h, hashFloat(x));
  }
  return finishHash(h);
}

}  // namespace mirsel
