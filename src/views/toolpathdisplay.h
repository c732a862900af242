// What the views draw of every toolpath, kept between frames: a line batch of its moves, the swept
// volume of its cutter, and (once asked) a grid index of its cuts for the move under the pointer and
// the direction markers around it. One process-wide cache in the document's toolpath order, brought
// up to date only when the toolpaths are marked as changed; an entry whose toolpath, move count and
// colour are unchanged keeps its GPU buffers. Also the small hash the views key their per-path
// caches with. Main thread only.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "geometry/types.h"
#include "toolpaths/cutindex.h"
#include "toolpaths/toolpath.h"
#include "views/batches.h"
#include "views/lines3d.h"

namespace mirsel {

struct AppContext;
struct DocumentData;
struct SweptMesh;

// The toolpath move nearest a point: found, which move, the point on it and its distance (mm).
struct ToolpathMoveHit {
  bool found = false;
  int32_t move = -1;
  Vec3 point;
  double distance = 0;
};

// A toolpath's swept-cutter mesh: on the CPU, to tell how far the cut has come along it, and on the
// GPU for drawing.
struct ToolpathSweepRef {
  std::shared_ptr<const SweptMesh> mesh;
  std::shared_ptr<SweepGeometry> geometry;
};

struct ToolpathDisplayEntry {
  Toolpath toolpath;
  int32_t moveCount = 0;
  int64_t movesRevision = 0;
  std::array<float, 3> colour{};
  LineBatchRef lines;
  SweepGeometryRef swept;  // none for a tool that cuts nothing
  std::shared_ptr<const SweptMesh> sweptMesh;  // the same on the CPU, for how far a cut has come
  CutIndex segments;       // none until first asked
};

// The swept volume of a toolpath the document does not hold as it is (the other side's toolpaths
// that a simulation loaded before a recalculation replaced them, say), kept until the next simulation
// starts.
struct SideToolpathSweep {
  Toolpath toolpath;
  int64_t movesRevision = 0;
  int32_t moveCount = 0;
  SweepGeometryRef swept;
  std::shared_ptr<const SweptMesh> sweptMesh;
};

struct ToolpathDisplayCache {
  std::vector<ToolpathDisplayEntry> entries;
  std::vector<SideToolpathSweep> sideSweeps;
  ArrowBatchRef markers;  // the hover markers, one batch refilled whenever they are drawn
  int64_t entriesBuilt = 0;  // entries built anew since the process began, for the benchmarks
};

// The move of a toolpath nearest a point: segment of its cut index (-1 none), the fraction along
// it, and the distance in pixels.
struct ToolpathMoveAt {
  int32_t segment = -1;
  double t = 0;
  double distancePx = 0;
};

ToolpathDisplayCache& toolpathDisplayCache();
// Drops every entry (its GPU buffers with it), the side sweeps and the marker batch.
void releaseToolpathDisplay();
// Drops the sweeps built for toolpaths outside the document, with their GPU buffers.
void releaseSideToolpathSweeps();

// Rebuilds the cache against the document's toolpaths, fills the views' draw lists (line batches
// and swept meshes in toolpath order) and clears the views' changed flag.
void refreshToolpathDisplay(AppContext& app);
// The cut index of a toolpath, built on first use; none for an index outside the cache.
CutIndex toolpathSegments(AppContext& app, int32_t index);
// The cut within 24 px (times the UI scale) of the point, as the view with viewProj (and the current
// viewport) shows it; use3d measures in space instead of in the plane.
ToolpathMoveAt toolpathMoveAt(AppContext& app, int32_t index, Vec3 point, const Mat4& viewProj, bool use3d);
// Direction markers along the toolpath around the point at t on the segment, drawn at once.
void drawToolpathHoverMarkers(AppContext& app, int32_t index, int32_t segment, double t, const Mat4& viewProj,
                              bool depthTest, bool clipBelow, double clipZ);
// The marker size in millimetres for a toolpath: 1.5 x its tool's diameter, 1.5 for a tool of 1 mm
// or less, 4.5 without a tool.
double hoverMarkerSizeMm(const ToolpathData& tp);
// The markers as they would be drawn: placed in the cache's marker batch without drawing. The
// pixel size at the point is returned (clamped to 8..28 px x UI scale).
double fillToolpathHoverMarkers(AppContext& app, int32_t index, int32_t segment, double t, double pixelsPerMm);

// The moves as coloured segments from the home point: rapids translucent red, the rest in the
// toolpath's colour 0.03 mm higher so a cut stays visible over a rapid along the same line.
LineBatchRef toolpathLines(const ToolpathData& tp);
// The volume the tool sweeps below the stock top of the toolpath's sheet, on the CPU and uploaded;
// none for a cutter of no size or an empty sweep. A toolpath of the document is served from the
// display cache (none while its entry is out of step with it); any other toolpath is built once
// and kept in the side sweeps until releaseSideToolpathSweeps.
ToolpathSweepRef toolpathSweep(AppContext& app, const Toolpath& tp);

// The two above in the form the 2D view's toolpath layer asks for them: the nearest cut within maxMm
// of a design point with the point on it, and the markers around a point of a cut.
ToolpathMoveHit nearestToolpathMoveHit(AppContext& app, int32_t index, Vec2 point, const Mat4& viewProj,
                                       double maxMm);
void showToolpathHoverAt(AppContext& app, int32_t index, int32_t segment, Vec3 point, const Mat4& viewProj,
                         bool depthTest, bool clipBelow, double clipZ);

// A 32-bit hash of a path's shape, equal for equal paths within one run (-0.0 counts as 0.0).
uint32_t pathHash(const Path& path);

}  // namespace mirsel
