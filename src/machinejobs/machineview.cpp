/*
 * Works out what the Machine view draws from the last status and the loaded job. advanceLiveStock
 * finds the reported position on the simulated moves, lets the shown place follow a little behind,
 * and cuts the stock up to it; machineToolPosition and machineTool then read that place. It relies
 * on the status stored by updateMachine, so it belongs after that call. The remaining functions
 * build line and mesh batches for the job, travel, bed, plate and cutter, kept in one
 * MachineViewCache and rebuilt when a text key made from their inputs changes.
 */
#include "machinejobs/machineview.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "base/floattext.h"
#include "document/document.h"
#include "geometry/vec.h"
#include "machine/controller.h"
#include "machine/link.h"
#include "machinejobs/jogging.h"
#include "machinejobs/machinestate.h"
#include "machinejobs/touchprobe.h"
#include "panels/cuttermesh.h"
#include "simulation/stocksim.h"
#include "state/appcontext.h"
#include "state/machines.h"
#include "state/settings.h"
#include "tools/cutter.h"
#include "toolpaths/toolpath.h"

namespace mirsel {

namespace {

constexpr Rgba8 kMvRapid{230, 60, 60, 120};
constexpr Rgba8 kMvTravelBox{90, 140, 220, 160};
constexpr Rgba8 kMvCutterBody{120, 124, 132, 255};
constexpr Rgba8 kMvLaserBody{45, 47, 52, 255};
constexpr int32_t kMvHistorySize = 8;
// Limits the cutting done in one frame, so that a view far behind the machine catches up over
// several frames and does not freeze the window.
constexpr int32_t kMvStepsPerFrame = 6000;

// One number of a cache key, after a separator.
void mvKeyPart(std::string& key, double v) {
  key += '|';
  key += formatFloat(v);
}

double mvLength(const LiveMove& m) { return length(m.to - m.from); }

Vec3 mvPointOn(const LiveMove& m, double f) {
  return {m.from.x + (m.to.x - m.from.x) * f, m.from.y + (m.to.y - m.from.y) * f, m.from.z + (m.to.z - m.from.z) * f};
}

Vec3 mvWorkPosition(const ControllerStatus& s) { return {s.report.wpos[0], s.report.wpos[1], s.report.wpos[2]}; }

// The progress distance at time g, interpolated in the samples.
double mvHistoryDistance(const std::vector<LiveProgressSample>& h, double g) {
  // The list must not be empty. Times outside the samples get the first or last distance, so
  // nothing is extrapolated. With 10 mm at 1.0 s and 14 mm at 1.2 s, the time 1.05 s gives 11 mm.
  if (g <= h.front().time) return h.front().distance;
  for (size_t i = 1; i < h.size(); ++i) {
    if (g <= h[i].time) {
      const LiveProgressSample& a = h[i - 1];
      const LiveProgressSample& b = h[i];
      // Two samples with practically the same time would divide by almost nothing; the later
      // distance is taken.
      if (b.time - a.time <= 1e-6) return b.distance;
      return a.distance + (b.distance - a.distance) * (g - a.time) / (b.time - a.time);
    }
  }
  return h.back().distance;
}

// The last move the acknowledged lines reach, -1 none.
int32_t mvReach(const MachineJobsState& mj, const ControllerStatus& s) {
  const std::vector<int32_t>& code = mj.job->codeLines;
  if (s.linesAcked <= 0 || code.empty()) return -1;
  int32_t line = code[size_t(std::min<int32_t>(s.linesAcked, int32_t(code.size())) - 1)];
  line = std::min<int32_t>(line, int32_t(mj.lineLastMove.size()) - 1);
  for (int32_t i = line; i >= 0; --i)
    if (mj.lineLastMove[size_t(i)] >= 0) return mj.lineLastMove[size_t(i)];
  return -1;
}

// The caller runs every frame but reports come less often. A new report adds a sample, while a
// repeated one just corrects the distance of the last, so that sample times stay apart.
void mvRecordSample(MachineJobsState& mj, const ControllerStatus& s, double distance) {
  if (mj.history.empty() || !mj.tracking || s.statusCount != mj.historyStatusCount) {
    // A full list is emptied, not shifted: the ninth report starts it anew.
    if (int32_t(mj.history.size()) >= kMvHistorySize) mj.history.clear();
    mj.history.push_back({s.lastStatusTime, distance});
    mj.historyStatusCount = s.statusCount;
  } else {
    mj.history.back().distance = distance;
  }
}

// The move and fraction shown, paced behind the machine and never past it.
void mvShownPosition(MachineJobsState& mj) {
  // Without samples there is nothing to pace by, so the shown place jumps to the machine's.
  // advanceLiveStock relies on this when the job is done.
  if (mj.history.empty()) {
    mj.shownMove = mj.machineMove;
    mj.shownFraction = mj.machineFraction;
    return;
  }
  // Looking 0.15 s back usually finds a sample on either side of that time, so the motion is
  // interpolated. smoothedPositions uses the same delay, which keeps both ways of placing the tool
  // in step.
  const double d = mvHistoryDistance(mj.history, controllerClock() - 0.15);
  // The search goes forward from the move already shown. With moves starting at 0, 10 and 30 mm
  // and a distance of 25 mm, it stops at the second, 15 of its 20 mm along, a fraction of 0.75.
  int32_t e = std::clamp(mj.shownMove, 0, mj.machineMove);
  while (e < mj.machineMove && mj.liveMoves[size_t(e) + 1].startDistance <= d) ++e;
  const LiveMove& m = mj.liveMoves[size_t(e)];
  const double len = mvLength(m);
  // A move without length counts as finished.
  double f = len <= 1e-9 ? 1.0 : (d - m.startDistance) / len;
  if (e == mj.machineMove) f = std::min(f, mj.machineFraction);
  f = std::clamp(f, 0.0, 1.0);
  // Never backwards.
  if (e == mj.shownMove) f = std::max(f, std::min(mj.shownFraction, e == mj.machineMove ? mj.machineFraction : 1.0));
  mj.shownMove = e;
  mj.shownFraction = f;
}

// The simulation brought up to the shown move, at most a frame's worth of moves at a time.
void mvCutToShown(AppContext& app, MachineJobsState& mj) {
  StockSim& sim = *mj.jobSim;
  const LiveMove& m = mj.liveMoves[size_t(mj.shownMove)];
  // Whole moves come first, and the part of the shown move is cut once all those before it are
  // done. At 20000 moves behind, four frames cut 6000, 6000, 6000 and 2000, and the fifth cuts the
  // part.
  if (sim.done < m.simDoneBefore) {
    stepSim(sim, std::min(m.simDoneBefore - sim.done, kMvStepsPerFrame));
    app.redrawRequested = true;
  } else if (!m.noCut && m.simIndex >= 0 && mj.shownFraction > 0) {
    cutPartialMove(sim, m.simIndex, mj.shownFraction);
  }
}

}  // namespace

MachineViewCache& machineViewCacheOf(AppContext& app) {
  MachineJobsState& mj = machineJobsOf(app);
  if (!mj.viewCache) mj.viewCache = std::make_shared<MachineViewCache>();
  return *mj.viewCache;
}

// Looks for the point on the moves from the last known place up to the reach, never before it. The
// first move that passes close enough wins, not the nearest of all, so a later pass over the same
// spot does not pull the position ahead.
JobMoveHit nearestJobMove(const std::vector<LiveMove>& moves, int32_t start, double startFraction, int32_t reach,
                          Vec3 point) {
  JobMoveHit best;
  double bestDistance = 0;
  // Moves of lines not yet acknowledged are left out, because the machine cannot have got to them.
  const int32_t last = std::min<int32_t>(reach, int32_t(moves.size()) - 1);
  for (int32_t j = std::max(start, 0); j <= last; ++j) {
    const LiveMove& m = moves[size_t(j)];
    // On the starting move the fraction may not fall below the one already reached.
    const double least = j == start ? startFraction : 0.0;
    const Vec3 d = m.to - m.from;
    const double len2 = dot(d, d);
    double t = 0;
    // A move with practically no length has no direction to project on, so its start stands for
    // it.
    if (len2 >= 1e-12) t = std::clamp(dot(point - m.from, d) / len2, 0.0, 1.0);
    const double f = std::max(t, least);
    const double dist = length(point - mvPointOn(m, f));
    // The allowed distance grows with the length of the move: 0.9 mm for a move of 50 mm, and at
    // most 2 mm from 160 mm on.
    if (dist <= std::min(0.4 + 0.01 * std::sqrt(len2), 2.0)) return {true, j, f};
    if (!best.found || dist < bestDistance) {
      best = {true, j, f};
      bestDistance = dist;
    }
  }
  // With every move more than 5 mm away the machine is off the job's path, and reporting no hit is
  // better than a wrong place.
  if (best.found && bestDistance > 5.0) return {};
  return best;
}

void resetLiveFollowing(AppContext& app) {
  MachineJobsState& mj = machineJobsOf(app);
  mj.machineMove = 0;
  mj.machineFraction = 0;
  mj.shownMove = 0;
  mj.shownFraction = 0;
  mj.history.clear();
  mj.historyStatusCount = 0;
  mj.tracking = false;
}

// One step of following, run once a frame. It sets the machine's place from the report, then the
// shown place, then the tool position, and cuts the stock last, since each uses the one before.
void advanceLiveStock(AppContext& app) {
  MachineJobsState& mj = machineJobsOf(app);
  const ControllerStatus& s = app.machineStatus;
  // The job number must match, so that the status of another job does not move this one's
  // simulation.
  if (!mj.jobSim || !mj.liveEnabled || mj.liveMoves.empty() || !mj.job || s.jobId != mj.liveJobId ||
      s.jobState == jsIdle)
    return;
  // Moves of another load of the job: start again from its beginning.
  if (mj.machineMove >= int32_t(mj.liveMoves.size()) || mj.shownMove >= int32_t(mj.liveMoves.size()))
    resetLiveFollowing(app);
  const int32_t reach = mvReach(mj, s);
  const bool hasWork = s.report.hasWPos;
  bool atReport = false;
  // A finished job is taken to its end without a search. Emptying the history makes
  // mvShownPosition go straight to the last move, while the cutting still catches up frame by
  // frame.
  if (reach >= 0 && s.jobState == jsDone) {
    mj.machineMove = int32_t(mj.liveMoves.size()) - 1;
    mj.machineFraction = 1;
    mj.history.clear();
    atReport = hasWork && s.statusCount > 0;
  } else if (s.statusCount > 0 && hasWork && reach >= 0) {
    // The search begins at the last hit, which keeps the machine's place from going back along the
    // job.
    const JobMoveHit hit =
        nearestJobMove(mj.liveMoves, std::max(mj.machineMove, 0), mj.machineFraction, reach, mvWorkPosition(s));
    if (hit.found) {
      mj.machineMove = hit.move;
      mj.machineFraction = hit.fraction;
      const LiveMove& m = mj.liveMoves[size_t(hit.move)];
      // Recorded before tracking is set below, so that the first hit always adds a sample of its
      // own.
      mvRecordSample(mj, s, m.startDistance + mvLength(m) * hit.fraction);
      // At the first hit the shown place starts where the machine is, and does not run there from
      // the beginning of the job.
      if (!mj.tracking) {
        mj.shownMove = hit.move;
        mj.shownFraction = hit.fraction;
      }
      mj.tracking = true;
      // From this move on the job's own toolpaths tell which tool is in the spindle.
      if (mj.spindleTool && mj.spindleToolUntil >= 0 && mj.machineMove >= mj.spindleToolUntil) mj.spindleTool.reset();
    } else {
      // Away from the path the shown move stays where it was, and the tool is drawn at the
      // reported position.
      atReport = mj.tracking;
    }
  }
  if (!mj.tracking) return;
  mvShownPosition(mj);
  mj.simToolPos = atReport ? mvWorkPosition(s) : mvPointOn(mj.liveMoves[size_t(mj.shownMove)], mj.shownFraction);
  mvCutToShown(app, mj);
  if (s.jobState == jsRunning) app.redrawRequested = true;
}

// With samples at 2.0 s and 2.2 s and the clock at 2.25 s, the time drawn is 2.10 s, half way
// between the two positions. The clamp stops the tool at the last reported place when reports fail
// to come.
SmoothedPositions smoothedPositions(AppContext& app) {
  const PositionSamples& ps = machineJobsOf(app).positionSamples;
  SmoothedPositions out;
  if (ps.count <= 0) return out;
  const PositionSample& last = ps.samples[size_t(ps.count - 1)];
  std::array<double, 3> w = last.work, m = last.machine;
  if (ps.count == 2 && std::abs(ps.samples[1].time - ps.samples[0].time) > 1e-6) {
    const PositionSample& a = ps.samples[0];
    const PositionSample& b = ps.samples[1];
    const double t = std::clamp((controllerClock() - 0.15 - a.time) / (b.time - a.time), 0.0, 1.0);
    for (int k = 0; k < 3; ++k) {
      w[k] = a.work[k] + (b.work[k] - a.work[k]) * t;
      m[k] = a.machine[k] + (b.machine[k] - a.machine[k]) * t;
    }
  }
  out.valid = true;
  out.work = {w[0], w[1], w[2]};
  out.machine = {m[0], m[1], m[2]};
  return out;
}

// Tries three sources in turn: the estimate of a probing run, the place on the simulated path
// while a job is followed, and the smoothed work position. With none of them the result is not
// valid.
MachineToolPos machineToolPosition(AppContext& app) {
  MachineJobsState& mj = machineJobsOf(app);
  const ControllerStatus& s = app.machineStatus;
  const bool connected = s.connState == csConnected;
  const SmoothedPositions sp = smoothedPositions(app);
  const ProbeRun& pr = mj.probe;
  const bool probing = pr.routineActive || pr.zProbePending > 0;
  if (probing && pr.estimateValid && (!connected || sp.valid) && s.report.hasMPos) {
    // The work position is worked out with the offset estimated for the run, so the drawn tool
    // does not jump if the work zero is set on the way.
    Vec3 p = sp.machine - Vec3{pr.offsetEstimate[0], pr.offsetEstimate[1], pr.offsetEstimate[2]};
    // Before the first contact of a routine that starts with Z the estimated height may be too
    // low, so the tool is held at the plate's upper face or above. A plate of 0.3 mm counts as
    // 0.5, the thickness it is drawn with.
    if (pr.routineActive && pr.resultsTaken == 0 && !pr.axisOrder.empty() && pr.axisOrder.front() == 2 &&
        app.document) {
      const double thickness = std::max(currentProbeSetup(app).probePlateZ, 0.5);
      p.z = std::max(p.z, jobStockTopZ(app.document->job) + thickness);
    }
    return {true, p};
  }
  const bool following = mj.liveEnabled && mj.tracking;
  // A paused job still counts as running until the controller stands idle or jogs. From then on
  // the reported position is used, so jogging in a pause is seen.
  const bool running = s.jobState == jsRunning || s.jobState == jsStopping ||
                       (s.jobState == jsPaused && s.report.state != gsIdle && s.report.state != gsJog);
  if (following && running) return {true, mj.simToolPos};
  if (connected && sp.valid && s.report.hasWPos) return {true, sp.work};
  return {};
}

// Earlier answers win: the tool of a change under way, the tool kept in the spindle after one, the
// probing tool, the tool of the shown move, and lastly that of the first toolpath.
Tool machineTool(AppContext& app) {
  MachineJobsState& mj = machineJobsOf(app);
  if (mj.toolChangeTool) return mj.toolChangeTool;
  // An end of -1 sets no limit, so the tool stays until it is reset.
  if (mj.spindleTool && (mj.spindleToolUntil == -1 || mj.machineMove < mj.spindleToolUntil)) return mj.spindleTool;
  const JobProgram* job = mj.job.get();
  const bool probing = mj.probe.routineActive || mj.probe.zProbePending > 0;
  if (probing || !job || job->toolpaths.empty()) {
    MachineViewCache& c = machineViewCacheOf(app);
    const double d = probeToolDiameter(app);
    // The tool is made anew only when its diameter changes, not on every call.
    if (!c.probeTool || std::abs(d - c.probeToolDiameter) > 1e-9) {
      c.probeTool = newTool("Probe tool", tkEndMill, d);
      c.probeToolDiameter = d;
    }
    return c.probeTool;
  }
  const int32_t count = int32_t(job->toolpaths.size());
  if (mj.shownMove >= 0 && mj.shownMove < int32_t(mj.liveMoves.size())) {
    const LiveMove& m = mj.liveMoves[size_t(mj.shownMove)];
    int32_t index = -1;
    // The segment table is asked first; the move's own toolpath serves where the table has no
    // entry.
    if (m.segment >= 0 && m.segment < int32_t(mj.segmentToolpath.size()) && mj.segmentToolpath[size_t(m.segment)] >= 0)
      index = mj.segmentToolpath[size_t(m.segment)];
    else if (m.toolpath >= 0)
      index = m.toolpath;
    if (index >= 0 && index < count) return job->toolpaths[size_t(index)]->tool;
  }
  return job->toolpaths.front()->tool;
}

bool machineToolOutsideTravel(AppContext& app) {
  const MachineToolPos pos = machineToolPosition(app);
  if (!pos.valid) return false;
  const std::array<double, 6>& off = app.machineStatus.workOffset;
  // The travel is given in machine coordinates, and the work offset is machine minus work: work X
  // 10 with an offset of -200 is machine X -190. An unknown position counts as inside.
  const std::vector<double> p{pos.position.x + off[0], pos.position.y + off[1], pos.position.z + off[2]};
  return !travelProblems(app, p, 0.05).empty();
}

LineBatchRef jobLinesBatch(AppContext& app) {
  MachineViewCache& c = machineViewCacheOf(app);
  const JobProgram* job = machineJobsOf(app).job.get();
  const std::string key = job ? job->path + "|" + std::to_string(job->sendLines.size()) + "|" +
                                    std::to_string(job->toolpaths.size())
                              : std::string("none");
  if (c.jobLines && key == c.jobLinesKey) return c.jobLines;
  if (!c.jobLines) c.jobLines = newLineBatch();
  clearLineBatch(*c.jobLines);
  c.jobLinesKey = key;
  // Without a job the result is an empty batch, not null, and it is cached under its own key.
  if (!job) return c.jobLines;
  for (const Toolpath& tp : job->toolpaths) {
    if (!tp) continue;
    const Rgba8 colour = rgba8FromFloats(tp->color[0], tp->color[1], tp->color[2], 1);
    // Each toolpath starts from its own home point, so no line joins the end of one toolpath to
    // the next.
    Vec3 prev{tp->homeX, tp->homeY, tp->homeZ};
    for (const Move& m : linearMoves(*tp, 0.02)) {
      const Vec3 end = moveEnd(m);
      addLineSegment(*c.jobLines, prev, end, m.kind == mkRapid ? kMvRapid : colour);
      prev = end;
    }
  }
  return c.jobLines;
}

namespace {

// The machine's travel in work coordinates, when it is known.
bool mvTravelInWork(AppContext& app, Vec3& lo, Vec3& hi) {
  // The reverse of machineToolOutsideTravel's sum: limits of -300 and 0 with an offset of -250
  // become -50 and 250. Setting a new work zero therefore moves the box and the bed, and their
  // keys change with it.
  const SoftLimitBox box = softLimitBox(app);
  if (!box.valid) return false;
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
  // The ring gives just X and Y; its zero heights are replaced by the lower and upper ends when
  // the edges are added. Four edges below, four above and four uprights make the box.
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
  // Set slightly below the stock, so that the bed's top and the stock's underside do not lie in
  // one plane.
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

// Draws the plate in one of three poses: beside the stock or under a new tool, over the stock's
// corner for an XY routine, or flat on the stock. Without a document the batch is returned as it
// stands, so callers do not get null.
MeshBatchRef probePlateMesh(AppContext& app) {
  MachineViewCache& c = machineViewCacheOf(app);
  if (!c.plate) c.plate = newMeshBatch();
  if (!app.document) return c.plate;
  const MachineJobsState& mj = machineJobsOf(app);
  const ProbeRun& pr = mj.probe;
  const MachineProfile profile = currentMachine(app);
  const ProbeSetup setup = currentProbeSetup(app);
  const Job& job = app.document->job;
  // Least sizes for thickness and width, so that a profile with zeros still gives a plate that can
  // be seen.
  const double t = std::max(setup.probePlateZ, 0.5);
  const double s = std::max(profile.probePlateSize, 5.0);
  const double lipX = profile.probeLipX, lipY = profile.probeLipY;
  const double drop = std::max(profile.probeLipDrop, 0.0);
  const Bounds r = stockRect(job);
  const double top = jobStockTopZ(job), bottom = jobStockBottomZ(job);
  const double base = pr.zOnBed ? bottom : top;
  const ProbeCornerFrame corner = probeCornerPoint(app);
  std::string key = std::to_string(pr.zOnBed) + std::to_string(pr.xyRoutine) + std::to_string(pr.plateBeside);
  // Each value used in the drawing below has to be part of the key; one left out would leave an
  // old plate on the screen.
  for (double v : {t, s, lipX, lipY, drop, r.minX, r.minY, r.maxX, r.maxY, top, bottom, corner.x, corner.y, corner.dirX,
                   corner.dirY, pr.toolEstimate[0], pr.toolEstimate[1]})
    mvKeyPart(key, v);
  if (key == c.plateKey) return c.plate;
  clearMeshBatch(*c.plate);
  c.plateKey = key;
  MeshBatch& m = *c.plate;
  const double cx = pr.toolEstimate[0], cy = pr.toolEstimate[1];
  if (pr.plateBeside) {
    // In this pose the lips point up from the plate. With the base at 0, a thickness of 10 and a
    // drop of 5 they reach from 10 to 15.
    const double x0 = cx - s / 2, y0 = cy - s / 2;
    addBox(m, x0, y0, base, x0 + s, y0 + s, base + t, kMachinePlateColour);
    if (lipX > 0) addBox(m, x0, y0, base + t, x0 + lipX, y0 + s, base + t + drop, kMachinePlateColour);
    if (lipY > 0) addBox(m, x0, y0, base + t, x0 + s, y0 + lipY, base + t + drop, kMachinePlateColour);
  } else if (pr.xyRoutine) {
    // The plate's size includes its wider lip, so the part over the stock is what remains of it.
    // With a size of 60, an X lip of 10 and no wider Y lip, a corner at 0 facing +X gives a plate
    // from -10 to 50.
    const double lx = std::max(lipX, 0.0), ly = std::max(lipY, 0.0);
    const double w = std::max(s - std::max(lx, ly), 1.0);
    const double ax = corner.x - lx * corner.dirX, bx = corner.x + w * corner.dirX;
    const double ay = corner.y - ly * corner.dirY, by = corner.y + w * corner.dirY;
    // A corner facing the negative way swaps the two ends, and the box needs them in rising order.
    const double x0 = std::min(ax, bx), x1 = std::max(ax, bx), y0 = std::min(ay, by), y1 = std::max(ay, by);
    addBox(m, x0, y0, top, x1, y1, top + t, kMachinePlateColour);
    // The lip lies between the plate's outer edge and the corner, and hangs from the stock's top
    // down its side.
    if (lipX > 0) addBox(m, std::min(ax, corner.x), y0, top - drop, std::max(ax, corner.x), y1, top, kMachinePlateColour);
    if (lipY > 0) addBox(m, x0, std::min(ay, corner.y), top - drop, x1, std::max(ay, corner.y), top, kMachinePlateColour);
  } else {
    // The flat plate is centred where the tool was estimated to be when the run began.
    addBox(m, cx - s / 2, cy - s / 2, top, cx + s / 2, cy + s / 2, top + t, kMachinePlateColour);
  }
  return c.plate;
}

// Without a focal length the head is drawn 25 mm above the tool point, so that it does not sit on
// the work.
double laserHeadLift(const ToolData& tool) { return tool.focalLength > 0 ? 0.0 : 25.0; }

namespace {

void mvLaserHead(const ToolData& tool, MeshBatch& batch) {
  const double h = laserHeadLift(tool);
  constexpr int kSegments = 16;
  auto at = [](double r, double z, int i) {
    const double a = 2 * std::numbers::pi * i / kSegments;
    return Vec3{r * std::cos(a), r * std::sin(a), z};
  };
  // A nozzle widening from radius 1.5 to 5, then a housing of radius 12 closed by two discs. The
  // discs list their corners in opposite order, so that one faces down and the other up.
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
  // The tiny addition lets an outline point exactly at the flute length count as fluted. Without a
  // flute length the whole outline does.
  const double c = tool.fluteLength > 0 ? tool.fluteLength + 1e-9 : INFINITY;
  // The widest fluted radius, at least 0.1 because it divides below.
  double radius = 0.1;
  for (const Vec2& p : pts)
    if (p.y <= c) radius = std::max(radius, p.x);
  const int32_t flutes = std::clamp(tool.numFlutes, 1, 6);
  const double twist = 0.5 / radius;
  // The value grows by the flute count in one turn and shifts with height, so the stripes climb
  // around the cutter.
  auto shade = [&](int k, double z) { return steelShade(double(flutes) * k / 48 + twist * z * flutes); };
  for (size_t i = 0; i + 1 < pts.size(); ++i) {
    const Vec2 a = pts[i], b = pts[i + 1];
    // A piece that reaches above the flutes is drawn plain over its whole height.
    if (std::max(a.y, b.y) > c) {
      for (int k = 0; k < 48; ++k)
        addQuad(batch, cutterRingPoint(a.x, a.y, k), cutterRingPoint(a.x, a.y, k + 1), cutterRingPoint(b.x, b.y, k + 1),
                cutterRingPoint(b.x, b.y, k), kMvCutterBody);
      continue;
    }
    // Colours are set at the corners and blended between them, so tall pieces are split into rings
    // to keep the slanted stripes sharp. A radius of 3 and a height of 12 give 64 rings; a level
    // piece gets one.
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
  if (tool.kind == tkLaser) {
    mvLaserHead(tool, batch);
  } else if (hasFormProfile(tool)) {
    MeshBatchRef built = buildCutterMesh(tool, nullptr);
    if (built) {
      // The finished mesh replaces what the batch held, and dirty is set by hand because the
      // arrays are exchanged directly.
      batch.vertices = std::move(built->vertices);
      batch.indices = std::move(built->indices);
      batch.dirty = true;
    }
  } else {
    mvOutlineCutter(tool, batch);
  }
}

// One mesh is kept, that of the tool last asked for. No tool gives an empty batch, also cached.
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
      // Turns the colours red but keeps their light and dark: a grey of 120 becomes red 198 with
      // 20 in the other two. Full white gives 252, so the red part cannot overflow its byte.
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
  const double now = machineUiTime(app);
  if (turning && tool && app.settings.spinTools && tool->kind != tkLaser) {
    // After a long gap between frames the cutter turns on by a tenth of a second at most.
    const double dt = std::clamp(now - c.spinTime, 0.0, 0.1);
    const int32_t flutes = std::clamp(tool->numFlutes, 1, 6);
    const double turn = 2 * std::numbers::pi;
    // One and a half turns a second, but in one frame at most 0.3 of the spacing between flutes;
    // larger steps could make the flutes seem to stand still or turn backwards. With four flutes a
    // frame of 0.1 s is held to 0.075 of a turn in place of 0.15.
    const double step = std::min(dt * 1.5 * turn, 0.3 * turn / flutes);
    c.spinAngle = std::fmod(c.spinAngle + step * direction, turn);
  }
  // Kept up to date while the tool stands still too, so that a new start does not count the time
  // at rest.
  c.spinTime = now;
  return c.spinAngle;
}

Mat4 spinTransform(AppContext& app, const Tool& tool, bool turning, double direction) {
  return rotationZ(spinAngle(app, tool, turning, direction));
}

}  // namespace mirsel
