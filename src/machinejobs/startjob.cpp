/*
 * Decides whether the loaded job may start and, if so, sends its lines to the controller link.
 * startJob runs the checks in turn, and the first one that fails sets a status message and ends
 * the call. The travel check and the avoid-area check work in different coordinates: the first
 * moves the job into machine coordinates, the second moves the tool into work coordinates. Nothing
 * is changed in the simulation or sent to the controller until all of them have passed.
 */
#include "machinejobs/startjob.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "base/floattext.h"
#include "base/text.h"
#include "machine/controller.h"
#include "machine/controllertables.h"
#include "machinejobs/jogging.h"
#include "machinejobs/machinestate.h"
#include "post/gcodewriter.h"
#include "state/appcontext.h"
#include "state/machines.h"
#include "state/units.h"

namespace mirsel {

namespace {

// allowedMoveFraction gives the share of a move that is allowed; comparing with slightly less than
// 1 keeps rounding from refusing a clear move.
constexpr double kStartWholeMove = 0.999999999;

// The first line of the job too long for the controller's receive buffer (1-based), 0 when none.
// The link could only set such a line aside, and the job would go on without it.
int32_t startLongLine(AppContext& app, const JobProgram& job) {
  const size_t limit = static_cast<size_t>(controllerLineLimit(app));
  for (size_t i = 0; i < job.sendLines.size(); ++i) {
    const std::string& line = job.sendLines[i];
    // The added 1 is the line end. With a limit of 128 a line of 127 characters passes and one of
    // 128 is refused. Pause markers are not measured.
    if (!isMarkerLine(line) && line.size() + 1 > limit) return static_cast<int32_t>(i + 1);
  }
  return 0;
}

}  // namespace

int32_t controllerLineLimit(AppContext& app) {
  // A buffer size set for the machine comes first; the firmware's usual size is only the fallback.
  const int32_t rx = currentMachine(app).rxBuffer;
  if (rx > 0) return rx;
  return app.machineStatus.firmware == FirmwareKind::grblHal ? 1024 : 128;
}

std::vector<std::string> unknownJobTools(AppContext& app) {
  std::vector<std::string> out;
  const MachineJobsState& mj = machineJobsOf(app);
  const auto job = mj.job;
  // A saved job carries the tools it was cut with; only a G-code file asks for them.
  if (!job || job->source != 1 || mj.savedJob) return out;
  for (size_t k = 0; k < job->toolpaths.size(); ++k) {
    // The lists may be shorter than the toolpaths. A missing entry counts as an unknown tool, and
    // a missing number as -1, which is reported as "the first". A toolpath without cuts needs no
    // tool and is passed over.
    const bool known = k < job->toolKnown.size() && job->toolKnown[k];
    if (known || !toolpathHasCuts(app, static_cast<int32_t>(k))) continue;
    const int32_t number = k < job->toolNumbers.size() ? job->toolNumbers[k] : -1;
    out.push_back(number < 0 ? "the first" : "T" + std::to_string(number));
  }
  return out;
}

TravelCheck checkTravel(AppContext& app) {
  TravelCheck out;
  const SoftLimitBox box = softLimitBox(app);
  const auto job = machineJobsOf(app).job;
  // Minimum above maximum marks bounds that hold no move. In each of these cases "checked" keeps
  // its default, and startJob acts on the result only when it is set.
  if (!box.valid || !job || job->moveBounds.min.x > job->moveBounds.max.x) return out;
  const auto& wco = app.machineStatus.workOffset;
  const std::array<double, 3> low = {job->moveBounds.min.x, job->moveBounds.min.y, job->moveBounds.min.z};
  const std::array<double, 3> high = {job->moveBounds.max.x, job->moveBounds.max.y, job->moveBounds.max.z};
  const std::array<bool, 3> has = {box.hasX, box.hasY, box.hasZ};
  std::vector<std::string> outside;
  for (size_t a = 0; a < 3; ++a) {
    if (!has[a]) continue;
    // Adding the work offset gives machine coordinates. A job from X 0 to 300 with an offset of
    // -350 covers -350 to -50 and fits a travel of -400 to 0; with -250 it ends at 50 and is
    // reported. The 0.01 below lets a job that just touches the limit pass.
    const double lo = low[a] + wco[a], hi = high[a] + wco[a];
    if (!(lo < box.min[a] - 0.01 || hi > box.max[a] + 0.01)) continue;
    outside.push_back(std::string(1, axisLetter(static_cast<int>(a))) + " " + formatFixedTrimmed(lo, 2) + " .. " +
                      formatFixedTrimmed(hi, 2) + " (travel " + formatFixedTrimmed(box.min[a], 1) + " .. " +
                      formatFixedTrimmed(box.max[a], 1) + ")");
  }
  out.checked = true;
  out.ok = outside.empty();
  out.message = out.ok ? "The job stays inside the machine travel at the current work zero."
                       : "Outside the machine travel: " + joinText(outside, "; ");
  return out;
}

std::string checkAvoidStart(AppContext& app) {
  const auto job = machineJobsOf(app).job;
  // An empty answer means no objection, and that includes the cases where the check does not
  // apply.
  if (!job || job->source != 0 || job->toolpaths.empty() || job->avoidShapes.empty() || app.posts.empty())
    return {};
  const size_t postIndex = static_cast<size_t>(std::clamp<int32_t>(app.postIndex, 0, int32_t(app.posts.size()) - 1));
  const auto& post = app.posts[postIndex];
  // Only a post whose header goes to the home position makes the move that is checked here.
  if (!post || !blockVisitsHome(*post, "HEADER")) return {};
  MachineAvoid avoid = machineAvoidRegions(app);
  if (!avoid.valid) return {};
  const ToolpathData& first = *job->toolpaths.front();
  const Vec3 home{first.homeX, first.homeY, first.homeZ};
  if (positionForbidden(avoid.regions, home.x, home.y, home.z, avoid.safeHeight))
    return "The home position (X " + formatUserLength(app, home.x, 2) + " Y " + formatUserLength(app, home.y, 2) +
           ") is inside an avoid area, and the job starts by going there, so Start won't run it. Move the home "
           "position (Material Setup, on the Toolpaths tab) or the area.";
  const auto& m = app.machineStatus.report.mpos;
  const auto& w = avoid.workOffset;
  // The home position is in work coordinates, so the work offset is taken off the tool's machine
  // position.
  const Vec3 tool{m[0] - w[0], m[1] - w[1], m[2] - w[2]};
  // The start is checked as two moves, straight up and then to home. The tool rises only if home
  // is higher: from Z 5 with home at Z 20 it goes to 20, from Z 30 it stays at 30. Without a home
  // Z it stays at its own height.
  const double travel = std::isnan(home.z) ? tool.z : std::max(tool.z, home.z);
  const Vec3 raised{tool.x, tool.y, travel};
  if (allowedMoveFraction(avoid.regions, tool, raised, avoid.safeHeight) < kStartWholeMove ||
      allowedMoveFraction(avoid.regions, raised, home, avoid.safeHeight) < kStartWholeMove)
    return "The job starts by going straight from the tool to the home position, and that crosses an avoid area, so "
           "Start won't run it. Jog the tool clear of the area, towards the home position, first.";
  return {};
}

void startJob(AppContext& app, bool outsideTravelAccepted) {
  MachineJobsState& mj = machineJobsOf(app);
  const auto job = mj.job;
  // These cases return without a message, since there is nothing to start or a job is already
  // active.
  if (app.machineStatus.connState != ConnectionState::connected || !job || job->sendLines.empty() || jobActive(app)) return;
  if (const std::vector<std::string> tools = unknownJobTools(app); !tools.empty()) {
    setStatus(app, "Pick the tool for " + joinText(tools, ", ") + " on the Run tab first");
    return;
  }
  if (app.machineStatus.report.state == ControllerState::alarm) {
    setStatus(app, "The machine is in alarm: unlock ($X) or home ($H) first");
    return;
  }
  // With soft limits ticked but homing off, the machine position the travel is measured from is
  // only a guess and the controller enforces nothing: the job is not refused, but neither does it
  // start at once while the Run tab warns that it leaves the travel.
  TravelCheck unenforced;
  if (currentMachine(app).softLimits) {
    const TravelCheck travel = checkTravel(app);
    if (travel.checked && !travel.ok) {
      if (homingEnabled(app)) {
        setStatus(app, "Not started: soft limits (see Run tab)");
        return;
      }
      // The result is kept rather than acted on, so that the checks below can still refuse the job
      // before the user is asked.
      unenforced = travel;
    }
  }
  // Only whether there is an objection matters here; the status points to the Run tab for the
  // reason.
  if (!checkAvoidStart(app).empty()) {
    setStatus(app, "Not started: avoid area (see Run tab)");
    return;
  }
  if (const int32_t line = startLongLine(app, *job); line > 0) {
    setStatus(app, "Not started: line " + std::to_string(line) + " is longer than the controller takes (" +
                       std::to_string(controllerLineLimit(app)) + " bytes)");
    return;
  }
  // outsideTravelAccepted skips this question only. A call that carries the user's consent goes
  // through every check above again, as the machine's state may have changed meanwhile.
  if (unenforced.checked && !outsideTravelAccepted) {
    askQuestion(app, "Start outside the travel?",
                unenforced.message + ". Homing is off ($22), so the controller's soft limits do not stop the "
                "machine at the end of its travel. Start the job anyway?",
                kStartOutsideTravelAnswer, "Start anyway", "Cancel");
    setStatus(app, "Not started yet: the job leaves the machine travel (see Run tab)");
    return;
  }
  machineJobsHooks().prepareSimulation(app);
  mj.stockPlaced = true;
  // Each start gets a new number, which goes out with the message below, so that one run can be
  // told from the next even when the job is the same.
  ++mj.liveJobId;
  ControllerMsg m;
  m.kind = MsgKind::mkStartJob;
  // The lines are copied, because the job is shared and has to stay whole for another start.
  m.lines = job->sendLines;
  m.number = mj.liveJobId;
  machineJobsHooks().post(std::move(m));
  if (mj.machineViewOnStart) app.edit.mainView = MainView::machine;
  app.redrawRequested = true;
}

void toggleCheckMode(AppContext& app) {
  if (app.machineStatus.connState != ConnectionState::connected) return;
  // Grbl takes $C as a toggle, so the same command switches check mode on and off.
  postToLink(MsgKind::mkConsole, "$C");
  app.redrawRequested = true;
}

}  // namespace mirsel
