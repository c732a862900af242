/*
 * Builds what the Machine view shows in 3D: the job's path, the travel box, the bed, the probe
 * plate and the cutter with its spin. The batch functions share one pattern: they write their
 * inputs into a text key, return the cached batch when the key is unchanged, and otherwise clear
 * that same batch and refill it. An input that changes the shape therefore has to be in the key as
 * well. The batches, their keys and the spin's angle and time live in the one MachineViewCache
 * that machineViewCacheOf creates on first use.
 */
#include "machineui/machinescene.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "base/floattext.h"
#include "document/document.h"
#include "geometry/vec.h"
#include "machine/controller.h"
#include "machinejobs/jogging.h"
#include "machinejobs/livefollow.h"
#include "machinejobs/machinestate.h"
#include "machinejobs/touchprobe.h"
#include "machineui/machineuistate.h"
#include "state/appcontext.h"
#include "state/machines.h"
#include "state/settings.h"
#include "tools/cutter.h"
#include "toolpaths/toolpath.h"
#include "ui/context.h"
#include "views/cuttermesh.h"

namespace mirsel {

namespace {

constexpr Rgba8 kMvRapid{230, 60, 60, 120};
constexpr Rgba8 kMvTravelBox{90, 140, 220, 160};
constexpr Rgba8 kMvCutterBody{120, 124, 132, 255};
constexpr Rgba8 kMvLaserBody{45, 47, 52, 255};

// One number of a cache key, after a separator.
void mvKeyPart(std::string& key, double v) {
  // The separator keeps neighbouring numbers apart: 1 and 23 give "|1|23" while 12 and 3 give
  // "|12|3", which would otherwise be the same text.
  key += '|';
  key += formatFloat(v);
}

}  // namespace

MachineViewCache& machineViewCacheOf(AppContext& app) {
  MachineUiState& ui = machineUiOf(app);
  if (!ui.viewCache) ui.viewCache = std::make_shared<MachineViewCache>();
  return *ui.viewCache;
}

LineBatchRef jobLinesBatch(AppContext& app) {
  MachineViewCache& c = machineViewCacheOf(app);
  // The key stands for the job without walking its moves: path, number of lines to send and number
  // of toolpaths. Having no job is a key too, and gives an empty batch rather than null.
  const JobProgram* job = machineJobsOf(app).job.get();
  const std::string key = job ? job->path + "|" + std::to_string(job->sendLines.size()) + "|" +
                                    std::to_string(job->toolpaths.size())
                              : std::string("none");
  if (c.jobLines && key == c.jobLinesKey) return c.jobLines;
  if (!c.jobLines) c.jobLines = newLineBatch();
  clearLineBatch(*c.jobLines);
  c.jobLinesKey = key;
  if (!job) return c.jobLines;
  for (const Toolpath& tp : job->toolpaths) {
    if (!tp) continue;
    const Rgba8 colour = rgba8FromFloats(tp->color[0], tp->color[1], tp->color[2], 1);
    // Each toolpath starts again from its own home point, so no line joins the end of one to the
    // start of the next. Within it, a move is drawn from where the one before ended.
    Vec3 prev{tp->homeX, tp->homeY, tp->homeZ};
    for (const Move& m : linearMoves(*tp, 0.02)) {
      const Vec3 end = moveEnd(m);
      addLineSegment(*c.jobLines, prev, end, m.kind == MoveKind::rapid ? kMvRapid : colour);
      prev = end;
    }
  }
  return c.jobLines;
}

namespace {

// The machine's travel in work coordinates, when it is known.
bool mvTravelInWork(AppContext& app, Vec3& lo, Vec3& hi) {
  const SoftLimitBox box = softLimitBox(app);
  if (!box.valid) return false;
  // Work position is machine position minus work offset. Travel from -300 to 0 with an offset of
  // -200 becomes -100 to 200, so setting a new work zero changes the keys of the box and the bed
  // and rebuilds both.
  const std::array<double, 6>& off = app.machineStatus.workOffset;
  lo = {box.min[0] - off[0], box.min[1] - off[1], box.min[2] - off[2]};
  hi = {box.max[0] - off[0], box.max[1] - off[1], box.max[2] - off[2]};
  return true;
}

}  // namespace

LineBatchRef travelBoxLines(AppContext& app) {
  Vec3 lo, hi;
  if (!mvTravelInWork(app, lo, hi)) return nullptr;
  MachineViewCache& c = machineViewCacheOf(app);
  const std::string key = formatVec3(lo) + "|" + formatVec3(hi);
  if (c.travelBox && key == c.travelBoxKey) return c.travelBox;
  if (!c.travelBox) c.travelBox = newLineBatch();
  clearLineBatch(*c.travelBox);
  c.travelBoxKey = key;
  const double xs[2] = {lo.x, hi.x}, ys[2] = {lo.y, hi.y};
  // The corners go round in order and their z of 0 is not used; the loops below put in lo.z or
  // hi.z. The remainder by 4 joins the last corner back to the first.
  const Vec3 ring[4] = {{xs[0], ys[0], 0}, {xs[1], ys[0], 0}, {xs[1], ys[1], 0}, {xs[0], ys[1], 0}};
  for (int i = 0; i < 4; ++i) {
    const Vec3 a = ring[i], b = ring[(i + 1) % 4];
    addLineSegment(*c.travelBox, {a.x, a.y, lo.z}, {b.x, b.y, lo.z}, kMvTravelBox);
  }
  for (int i = 0; i < 4; ++i) {
    const Vec3 a = ring[i], b = ring[(i + 1) % 4];
    addLineSegment(*c.travelBox, {a.x, a.y, hi.z}, {b.x, b.y, hi.z}, kMvTravelBox);
  }
  for (const Vec3& a : ring) addLineSegment(*c.travelBox, {a.x, a.y, lo.z}, {a.x, a.y, hi.z}, kMvTravelBox);
  return c.travelBox;
}

MeshBatchRef bedSlabMesh(AppContext& app) {
  Vec3 lo, hi;
  if (!app.document || !mvTravelInWork(app, lo, hi)) return nullptr;
  MachineViewCache& c = machineViewCacheOf(app);
  // The slab's top lies 0.05 under the stock so that the two faces do not share a plane. Stock
  // with its bottom at -10 gets a slab from -10.05 down to -28.05.
  const double b = jobStockBottomZ(app.document->job) - 0.05;
  std::string key = formatVec3(lo) + "|" + formatVec3(hi);
  mvKeyPart(key, b);
  if (c.bed && key == c.bedKey) return c.bed;
  if (!c.bed) c.bed = newMeshBatch();
  clearMeshBatch(*c.bed);
  c.bedKey = key;
  addBox(*c.bed, lo.x, lo.y, b - 18, hi.x, hi.y, b, kMachineBedColour);
  return c.bed;
}

MeshBatchRef probePlateMesh(AppContext& app) {
  MachineViewCache& c = machineViewCacheOf(app);
  if (!c.plate) c.plate = newMeshBatch();
  if (!app.document) return c.plate;
  const MachineJobsState& mj = machineJobsOf(app);
  const ProbeRun& pr = mj.probe;
  const MachineProfile profile = currentMachine(app);
  const ProbeSetup setup = currentProbeSetup(app);
  const Job& job = app.document->job;
  // The lower limits keep the plate a solid that can be seen when the setup holds zero or very
  // small sizes.
  const double t = std::max(setup.probePlateZ, 0.5);
  const double s = std::max(profile.probePlateSize, 5.0);
  const double lipX = profile.probeLipX, lipY = profile.probeLipY;
  const double drop = std::max(profile.probeLipDrop, 0.0);
  const Bounds r = stockRect(job);
  const double top = jobStockTopZ(job), bottom = jobStockBottomZ(job);
  const double base = pr.zOnBed ? bottom : top;
  const ProbeCornerFrame corner = probeCornerPoint(app);
  std::string key = std::to_string(pr.zOnBed) + std::to_string(pr.xyRoutine) + std::to_string(pr.plateBeside);
  for (double v : {t, s, lipX, lipY, drop, r.minX, r.minY, r.maxX, r.maxY, top, bottom, corner.x, corner.y, corner.dirX,
                   corner.dirY, pr.toolEstimate[0], pr.toolEstimate[1]})
    mvKeyPart(key, v);
  if (key == c.plateKey) return c.plate;
  clearMeshBatch(*c.plate);
  c.plateKey = key;
  MeshBatch& m = *c.plate;
  const double cx = pr.toolEstimate[0], cy = pr.toolEstimate[1];
  // Beside the stock, the plate is centred on the tool estimate and its lips stand up from its top
  // face along the low x and low y edges. It rests on the stock's bottom or top level, as zOnBed
  // says.
  if (pr.plateBeside) {
    const double x0 = cx - s / 2, y0 = cy - s / 2;
    addBox(m, x0, y0, base, x0 + s, y0 + s, base + t, kMachinePlateColour);
    if (lipX > 0) addBox(m, x0, y0, base + t, x0 + lipX, y0 + s, base + t + drop, kMachinePlateColour);
    if (lipY > 0) addBox(m, x0, y0, base + t, x0 + s, y0 + lipY, base + t + drop, kMachinePlateColour);
  } else if (pr.xyRoutine) {
    // On a corner, the lips reach outside the stock and hang down by drop, while the plate covers
    // w inward. With the corner at x 0, dirX 1, s 50 and lips of 10 and 8, w is 40 and x runs from
    // -10 to 40. A dirX of -1 gives 10 and -40, which is why the ends are sorted before use.
    const double lx = std::max(lipX, 0.0), ly = std::max(lipY, 0.0);
    const double w = std::max(s - std::max(lx, ly), 1.0);
    const double ax = corner.x - lx * corner.dirX, bx = corner.x + w * corner.dirX;
    const double ay = corner.y - ly * corner.dirY, by = corner.y + w * corner.dirY;
    const double x0 = std::min(ax, bx), x1 = std::max(ax, bx), y0 = std::min(ay, by), y1 = std::max(ay, by);
    addBox(m, x0, y0, top, x1, y1, top + t, kMachinePlateColour);
    if (lipX > 0) addBox(m, std::min(ax, corner.x), y0, top - drop, std::max(ax, corner.x), y1, top, kMachinePlateColour);
    if (lipY > 0) addBox(m, x0, std::min(ay, corner.y), top - drop, x1, std::max(ay, corner.y), top, kMachinePlateColour);
  } else {
    addBox(m, cx - s / 2, cy - s / 2, top, cx + s / 2, cy + s / 2, top + t, kMachinePlateColour);
  }
  return c.plate;
}

double laserHeadLift(const ToolData& tool) { return tool.focalLength > 0 ? 0.0 : 25.0; }

namespace {

void mvLaserHead(const ToolData& tool, MeshBatch& batch) {
  // All heights are measured from h, so a laser without a focal length is drawn 25 higher: nozzle
  // from 25 to 31, body from 31 to 85.
  const double h = laserHeadLift(tool);
  constexpr int kSegments = 16;
  auto at = [](double r, double z, int i) {
    const double a = 2 * std::numbers::pi * i / kSegments;
    return Vec3{r * std::cos(a), r * std::sin(a), z};
  };
  for (int i = 0; i < kSegments; ++i) {
    const int j = i + 1;
    addQuad(batch, at(1.5, h, i), at(1.5, h, j), at(5, h + 6, j), at(5, h + 6, i), kMachineToolMetalColour);
    addQuad(batch, at(12, h + 6, i), at(12, h + 6, j), at(12, h + 60, j), at(12, h + 60, i), kMvLaserBody);
    addTriangle(batch, Vec3{0, 0, h + 6}, at(12, h + 6, j), at(12, h + 6, i), kMvLaserBody);
    addTriangle(batch, Vec3{0, 0, h + 60}, at(12, h + 60, i), at(12, h + 60, j), kMvLaserBody);
  }
}

// A turned cutter from its outline, the fluted part striped as helical flutes.
void mvOutlineCutter(const ToolData& tool, MeshBatch& batch) {
  const std::vector<Vec2> pts = toolOutline(tool, 12);
  if (pts.size() < 2) return;
  // The small addition lets a point exactly at the flute length count as fluted despite rounding.
  // With no flute length the limit is infinite and the whole outline is striped.
  const double c = tool.fluteLength > 0 ? tool.fluteLength + 1e-9 : INFINITY;
  double radius = 0.1;
  for (const Vec2& p : pts)
    if (p.y <= c) radius = std::max(radius, p.x);
  const int32_t flutes = std::clamp(tool.numFlutes, 1, 6);
  // The radius is at least 0.1, so this division stays finite. A stripe goes once round the cutter
  // over a height of two radii: at radius 3 the twist is 1/6, and a z of 6 adds as much to the
  // shade as one full turn of k.
  const double twist = 0.5 / radius;
  auto shade = [&](int k, double z) { return steelShade(double(flutes) * k / 48 + twist * z * flutes); };
  for (size_t i = 0; i + 1 < pts.size(); ++i) {
    const Vec2 a = pts[i], b = pts[i + 1];
    if (std::max(a.y, b.y) > c) {
      for (int k = 0; k < 48; ++k)
        addQuad(batch, cutterRingPoint(a.x, a.y, k), cutterRingPoint(a.x, a.y, k + 1), cutterRingPoint(b.x, b.y, k + 1),
                cutterRingPoint(b.x, b.y, k), kMvCutterBody);
      continue;
    }
    // Colours are set at the corners only, so tall pieces are cut into rings to let the stripes
    // curve. A piece 12 high at radius 3 gets 64 rings; a flat one gets 1, which also keeps the
    // division by n valid.
    const int n = std::max(1, int(std::ceil(std::abs(b.y - a.y) / radius * 16)));
    for (int ring = 0; ring < n; ++ring) {
      const double u0 = double(ring) / n, u1 = double(ring + 1) / n;
      const double r0 = a.x + (b.x - a.x) * u0, z0 = a.y + (b.y - a.y) * u0;
      const double r1 = a.x + (b.x - a.x) * u1, z1 = a.y + (b.y - a.y) * u1;
      for (int k = 0; k < 48; ++k)
        addQuadColors(batch, cutterRingPoint(r0, z0, k), cutterRingPoint(r0, z0, k + 1), cutterRingPoint(r1, z1, k + 1),
                      cutterRingPoint(r1, z1, k), shade(k, z0), shade(k + 1, z0), shade(k + 1, z1), shade(k, z1));
    }
  }
}

}  // namespace

void buildCutterSolid(const ToolData& tool, MeshBatch& batch) {
  if (tool.kind == ToolKind::laser) {
    mvLaserHead(tool, batch);
  } else if (hasFormProfile(tool)) {
    // The mesh built for a form profile is moved into the caller's batch, so the batch others hold
    // stays the same object. Replacing the arrays directly is why dirty is set by hand.
    MeshBatchRef built = buildCutterMesh(tool, nullptr);
    if (built) {
      batch.vertices = std::move(built->vertices);
      batch.indices = std::move(built->indices);
      batch.dirty = true;
    }
  } else {
    mvOutlineCutter(tool, batch);
  }
}

MeshBatchRef cutterMesh(AppContext& app, const Tool& tool, bool outside) {
  MachineViewCache& c = machineViewCacheOf(app);
  std::string key = "none";
  if (tool) {
    const ToolData& t = *tool;
    key = toolKindName(t.kind);
    for (double v : {t.diameter, t.tipDiameter, t.includedAngle, t.cornerRadius, t.fluteLength}) mvKeyPart(key, v);
    key += '|';
    for (const Vec2& p : t.profile) {
      mvKeyPart(key, p.x);
      mvKeyPart(key, p.y);
    }
    for (double v : {t.neckLength, t.shankDiameter, t.overallLength, t.focalLength}) mvKeyPart(key, v);
  }
  if (outside) key += "|outside";
  if (c.cutter && key == c.cutterKey) return c.cutter;
  if (!c.cutter) c.cutter = newMeshBatch();
  clearMeshBatch(*c.cutter);
  c.cutterKey = key;
  if (!tool) return c.cutter;
  buildCutterSolid(*tool, *c.cutter);
  if (outside) {
    for (MeshVertex& v : c.cutter->vertices) {
      // The tool is turned red with its light and dark kept: red comes from 150 up and the other
      // two channels are a sixth of the average. The body colour 120, 124, 132 becomes 200, 20,
      // 20, and even white gives only 252, so no channel overflows.
      const int sum = v.color[0] + v.color[1] + v.color[2];
      const int a = sum / 3;
      const uint8_t grey = uint8_t(sum / 18);
      v.color = {uint8_t(150 + a * 2 / 5), grey, grey, v.color[3]};
    }
    c.cutter->dirty = true;
  }
  return c.cutter;
}

double spinAngle(AppContext& app, const Tool& tool, bool turning, double direction) {
  MachineViewCache& c = machineViewCacheOf(app);
  const double now = app.ui ? app.ui->time : 0.0;  // the frames' clock: the spin follows what is drawn
  if (turning && tool && app.settings.spinTools && tool->kind != ToolKind::laser) {
    // The limit of 0.1 stops a long gap between frames from making the cutter jump. A second call
    // at the same time adds nothing and returns the same angle.
    const double dt = std::clamp(now - c.spinTime, 0.0, 0.1);
    const int32_t flutes = std::clamp(tool->numFlutes, 1, 6);
    const double turn = 2 * std::numbers::pi;
    // The step is 1.5 turns a second but at most 0.3 of the spacing between flutes, since larger
    // steps could make the stripes seem to stand still or run backwards. With 4 flutes and dt 0.1
    // the 0.15 turn is cut to 0.075.
    const double step = std::min(dt * 1.5 * turn, 0.3 * turn / flutes);
    c.spinAngle = std::fmod(c.spinAngle + step * direction, turn);
  }
  // Stored even while the tool stands still, so that a restart counts only the time since the last
  // call.
  c.spinTime = now;
  return c.spinAngle;
}

Mat4 spinTransform(AppContext& app, const Tool& tool, bool turning, double direction) {
  return rotationZ(spinAngle(app, tool, turning, direction));
}

}  // namespace mirsel
