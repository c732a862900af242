/*
 * Finds the machine on its job's moves from the reported work position, and derives from it a
 * delayed position for the drawn tool and the simulated stock. Each frame advanceLiveStock bounds
 * the search by the acknowledged lines, matches the report to a move, records the distance
 * reached, picks the shown move and fraction from those samples and cuts the stock up to there.
 * The result stays in MachineJobsState, where machineToolPosition and machineTool read it, so they
 * show the current frame only after the advance has run. Loading a job needs resetLiveFollowing
 * first, because the search otherwise starts from the last move found.
 */
#include "machinejobs/livefollow.h"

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
#include "simulation/stocksim.h"
#include "state/appcontext.h"
#include "state/machines.h"
#include "state/settings.h"
#include "tools/cutter.h"
#include "toolpaths/toolpath.h"

namespace mirsel {

namespace {

constexpr int32_t kMvHistorySize = 8;
constexpr int32_t kMvStepsPerFrame = 6000;

double mvLength(const LiveMove& m) { return length(m.to - m.from); }

Vec3 mvPointOn(const LiveMove& m, double f) {
  return {m.from.x + (m.to.x - m.from.x) * f, m.from.y + (m.to.y - m.from.y) * f, m.from.z + (m.to.z - m.from.z) * f};
}

Vec3 mvWorkPosition(const ControllerStatus& s) { return {s.report.wpos[0], s.report.wpos[1], s.report.wpos[2]}; }

// The progress distance at time g, interpolated in the samples.
double mvHistoryDistance(const std::vector<LiveProgressSample>& h, double g) {
  // The samples must not be empty. Times outside them hold the first or last distance, so nothing
  // is extrapolated past a report. Between samples of 40 mm at time 10.0 and 50 mm at 10.2, time
  // 10.05 gives 42.5 mm.
  if (g <= h.front().time) return h.front().distance;
  for (size_t i = 1; i < h.size(); ++i) {
    if (g <= h[i].time) {
      const LiveProgressSample& a = h[i - 1];
      const LiveProgressSample& b = h[i];
      // Samples with practically the same time would divide by zero below.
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

void mvRecordSample(MachineJobsState& mj, const ControllerStatus& s, double distance) {
  // Several frames can see the same report. While tracking, they only update the last sample's
  // distance, so the sample times stay those of the reports.
  if (mj.history.empty() || !mj.tracking || s.statusCount != mj.historyStatusCount) {
    if (int32_t(mj.history.size()) >= kMvHistorySize) mj.history.clear();
    mj.history.push_back({s.lastStatusTime, distance});
    mj.historyStatusCount = s.statusCount;
  } else {
    mj.history.back().distance = distance;
  }
}

// The move and fraction shown, paced behind the machine and never past it.
void mvShownPosition(MachineJobsState& mj) {
  if (mj.history.empty()) {
    mj.shownMove = mj.machineMove;
    mj.shownFraction = mj.machineFraction;
    return;
  }
  // Looking 0.15 behind the clock usually lands between two samples, so the position can glide
  // instead of jumping with each report.
  const double d = mvHistoryDistance(mj.history, controllerClock() - 0.15);
  // The walk starts at the move already shown, so a smaller distance cannot take the view back to
  // an earlier move.
  int32_t e = std::clamp(mj.shownMove, 0, mj.machineMove);
  while (e < mj.machineMove && mj.liveMoves[size_t(e) + 1].startDistance <= d) ++e;
  const LiveMove& m = mj.liveMoves[size_t(e)];
  const double len = mvLength(m);
  // At distance 125 on a move that starts at 120 and is 20 long, the fraction is 0.25. A move
  // without length counts as finished.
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
  // Whole moves come first, since the partial cut needs the stock as it is just before the shown
  // move. A view 15000 moves behind needs at least three frames at 6000 a frame.
  if (sim.done < m.simDoneBefore) {
    // Another frame only while the simulation gets on: moves it cannot cut would ask for frames for
    // ever, long after the job.
    if (stepSim(sim, std::min(m.simDoneBefore - sim.done, kMvStepsPerFrame)) > 0) app.redrawRequested = true;
  } else if (!m.noCut && m.simIndex >= 0 && mj.shownFraction > 0 &&
             (m.simIndex != mj.partialCutMove || mj.shownFraction != mj.partialCutFraction ||
              sim.done != mj.partialCutDone)) {
    // What was cut is remembered, so a frame with the same move, fraction and simulation count
    // does not cut it again.
    cutPartialMove(sim, m.simIndex, mj.shownFraction);
    mj.partialCutMove = m.simIndex;
    mj.partialCutFraction = mj.shownFraction;
    mj.partialCutDone = sim.done;
  }
}

}  // namespace

JobMoveHit nearestJobMove(const std::vector<LiveMove>& moves, int32_t start, double startFraction, int32_t reach,
                          Vec3 point) {
  JobMoveHit best;
  double bestDistance = 0;
  const int32_t last = std::min<int32_t>(reach, int32_t(moves.size()) - 1);
  for (int32_t j = std::max(start, 0); j <= last; ++j) {
    const LiveMove& m = moves[size_t(j)];
    // On the starting move the machine cannot fall behind the fraction already reached; the
    // distance is then measured to that point, not to the nearer one behind it.
    const double least = j == start ? startFraction : 0.0;
    const Vec3 d = m.to - m.from;
    const double len2 = dot(d, d);
    double t = 0;
    if (len2 >= 1e-12) t = std::clamp(dot(point - m.from, d) / len2, 0.0, 1.0);
    const double f = std::max(t, least);
    const double dist = length(point - mvPointOn(m, f));
    // The first move close enough wins, even if a later one is closer, so a path that crosses or
    // repeats itself does not make the machine skip ahead. The tolerance grows with length: 0.5 mm
    // for a 10 mm move, 1.4 mm for 100 mm, and 2 mm from 160 mm on.
    if (dist <= std::min(0.4 + 0.01 * std::sqrt(len2), 2.0)) return {true, j, f};
    if (!best.found || dist < bestDistance) {
      best = {true, j, f};
      bestDistance = dist;
    }
  }
  // Without a close match the nearest move still counts up to 5 mm away; beyond that the machine
  // is taken to be off the path.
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
  // No simulated move has the index -1, so the first partial cut after a reset is not mistaken for
  // one already made.
  mj.partialCutMove = mj.partialCutDone = -1;
}

void advanceLiveStock(AppContext& app) {
  MachineJobsState& mj = machineJobsOf(app);
  const ControllerStatus& s = app.machineStatus;
  // A status that belongs to another job must not move this one, as its line count would be read
  // against the wrong program.
  if (!mj.jobSim || !mj.liveEnabled || mj.liveMoves.empty() || !mj.job || s.jobId != mj.liveJobId ||
      s.jobState == JobState::idle)
    return;
  // Moves of another load of the job: start again from its beginning.
  if (mj.machineMove >= int32_t(mj.liveMoves.size()) || mj.shownMove >= int32_t(mj.liveMoves.size()))
    resetLiveFollowing(app);
  const int32_t reach = mvReach(mj, s);
  const bool hasWork = s.report.hasWPos;
  bool atReport = false;
  if (reach >= 0 && s.jobState == JobState::done) {
    mj.machineMove = int32_t(mj.liveMoves.size()) - 1;
    mj.machineFraction = 1;
    // With no samples left, the shown position goes straight to the end of the last move instead
    // of trailing behind it.
    mj.history.clear();
    atReport = hasWork && s.statusCount > 0;
  } else if (s.statusCount > 0 && hasWork && reach >= 0) {
    // The search runs from the last match to the reach, so the machine only moves forward and a
    // later pass over the same spot is not picked before its lines are acknowledged.
    const JobMoveHit hit =
        nearestJobMove(mj.liveMoves, std::max(mj.machineMove, 0), mj.machineFraction, reach, mvWorkPosition(s));
    if (hit.found) {
      mj.machineMove = hit.move;
      mj.machineFraction = hit.fraction;
      const LiveMove& m = mj.liveMoves[size_t(hit.move)];
      mvRecordSample(mj, s, m.startDistance + mvLength(m) * hit.fraction);
      if (!mj.tracking) {
        mj.shownMove = hit.move;
        mj.shownFraction = hit.fraction;
      }
      mj.tracking = true;
      // From this move on the job's own toolpaths decide the tool, so the override is dropped.
      if (mj.spindleTool && mj.spindleToolUntil >= 0 && mj.machineMove >= mj.spindleToolUntil) mj.spindleTool.reset();
    } else {
      // Off the path, the tool is drawn where the controller reports it, while the stock stays at
      // the last move matched.
      atReport = mj.tracking;
    }
  }
  if (!mj.tracking) return;
  mvShownPosition(mj);
  mj.simToolPos = atReport ? mvWorkPosition(s) : mvPointOn(mj.liveMoves[size_t(mj.shownMove)], mj.shownFraction);
  mvCutToShown(app, mj);
  // The shown position also advances with the clock between reports, so frames are needed even
  // when nothing new arrives.
  if (s.jobState == JobState::running) app.redrawRequested = true;
}

SmoothedPositions smoothedPositions(AppContext& app) {
  const PositionSamples& ps = machineJobsOf(app).positionSamples;
  SmoothedPositions out;
  if (ps.count <= 0) return out;
  const PositionSample& last = ps.samples[size_t(ps.count - 1)];
  std::array<double, 3> w = last.work, m = last.machine;
  // Two samples are blended at the same 0.15 delay as the job's progress. With times 10.0 and 10.2
  // and the clock at 10.25, the result lies halfway. A single sample, or two of the same time,
  // gives the last one unchanged.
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

MachineToolPos machineToolPosition(AppContext& app) {
  MachineJobsState& mj = machineJobsOf(app);
  const ControllerStatus& s = app.machineStatus;
  const bool connected = s.connState == ConnectionState::connected;
  const SmoothedPositions sp = smoothedPositions(app);
  const ProbeRun& pr = mj.probe;
  const bool probing = pr.routineActive || pr.zProbePending > 0;
  if (probing && pr.estimateValid && (!connected || sp.valid) && s.report.hasMPos) {
    Vec3 p = sp.machine - Vec3{pr.offsetEstimate[0], pr.offsetEstimate[1], pr.offsetEstimate[2]};
    // Until the first result of a routine that starts with Z, the height rests on an estimate. The
    // tool is therefore kept at least a plate's thickness, and no less than 0.5 mm, above the
    // stock's top.
    if (pr.routineActive && pr.resultsTaken == 0 && !pr.axisOrder.empty() && pr.axisOrder.front() == 2 &&
        app.document) {
      const double thickness = std::max(currentProbeSetup(app).probePlateZ, 0.5);
      p.z = std::max(p.z, jobStockTopZ(app.document->job) + thickness);
    }
    return {true, p};
  }
  const bool following = mj.liveEnabled && mj.tracking;
  // A paused job counts as running only while the controller is neither idle nor jogging. In those
  // two states the machine may be moved off the path, so the reported position is used.
  const bool running = s.jobState == JobState::running || s.jobState == JobState::stopping ||
                       (s.jobState == JobState::paused && s.report.state != ControllerState::idle && s.report.state != ControllerState::jog);
  if (following && running) return {true, mj.simToolPos};
  if (connected && sp.valid && s.report.hasWPos) return {true, sp.work};
  return {};
}

Tool machineTool(AppContext& app) {
  MachineJobsState& mj = machineJobsOf(app);
  if (mj.toolChangeTool) return mj.toolChangeTool;
  // An end of -1 keeps this tool without limit; otherwise it holds until the machine, not the
  // delayed view, reaches that move.
  if (mj.spindleTool && (mj.spindleToolUntil == -1 || mj.machineMove < mj.spindleToolUntil)) return mj.spindleTool;
  const JobProgram* job = mj.job.get();
  const bool probing = mj.probe.routineActive || mj.probe.zProbePending > 0;
  if (probing || !job || job->toolpaths.empty()) {
    const double d = probeToolDiameter(app);
    // The probe tool is kept between calls and made anew only when its diameter changes.
    if (!mj.probeTool || std::abs(d - mj.probeToolShownDiameter) > 1e-9) {
      mj.probeTool = newTool("Probe tool", ToolKind::endMill, d);
      mj.probeToolShownDiameter = d;
    }
    return mj.probeTool;
  }
  const int32_t count = int32_t(job->toolpaths.size());
  if (mj.shownMove >= 0 && mj.shownMove < int32_t(mj.liveMoves.size())) {
    const LiveMove& m = mj.liveMoves[size_t(mj.shownMove)];
    int32_t index = -1;
    // The segment's toolpath goes before the one stored in the move. If neither gives a valid
    // index, the job's first toolpath supplies the tool.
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
  // An unknown position counts as within the travel, so no warning appears without one.
  if (!pos.valid) return false;
  const std::array<double, 6>& off = app.machineStatus.workOffset;
  const std::vector<double> p{pos.position.x + off[0], pos.position.y + off[1], pos.position.z + off[2]};
  return !travelProblems(app, p, 0.05).empty();
}

}  // namespace mirsel
