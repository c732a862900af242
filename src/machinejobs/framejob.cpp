/*
 * Writes and sends the G-code for one trip round the outline of the loaded job's cuts. frameJob
 * checks the state of machine and job, takes the loop from frameRouteOf and the two travel heights
 * from frameHeights, then appends the way to the loop's first point and each edge of the loop
 * through appendFrameMove. The route is cached in the job, so a new job brings a new one, while
 * the heights are worked out again on each call. frameJobNote puts the same route and heights into
 * words.
 */
#include "machinejobs/framejob.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "document/document.h"
#include "machine/link.h"
#include "machine/protocol.h"
#include "machinejobs/jogging.h"
#include "machinejobs/machinestate.h"
#include "state/appcontext.h"
#include "state/machines.h"
#include "state/settings.h"
#include "state/units.h"
#include "tools/cutter.h"
#include "toolpaths/toolpath.h"

namespace mirsel {

namespace {

// Bounds that hold nothing have a minimum above their maximum. Z is not looked at, and a single
// point or a straight line counts as not empty.
bool fjBoundsEmpty(const Bounds3& b) { return b.min.x > b.max.x || b.min.y > b.max.y; }

bool fjAnyPassOver(const FrameRoute& route) {
  return std::find(route.edgeOverPassOver.begin(), route.edgeOverPassOver.end(), true) !=
         route.edgeOverPassOver.end();
}

}  // namespace

// The reference points into the job, or to a shared empty route when there is none, so it must not
// be kept after the job is replaced.
const FrameRoute& frameRouteOf(AppContext& app) {
  static const FrameRoute none;
  const JobProgram* job = machineJobsOf(app).job.get();
  if (!job) return none;
  if (job->frameReady) return job->frameCache;
  // The widest tool of the job sets the distance kept from the avoid shapes. Toolpaths without a
  // tool or with a radius that is not a number do not count; if none is left it stays 0.
  double radius = 0;
  for (const Toolpath& tp : job->toolpaths) {
    if (!tp || !tp->tool) continue;
    const double r = toolRadius(*tp->tool);
    if (!std::isnan(r)) radius = std::max(radius, r);
  }
  FrameRoute route;
  if (!fjBoundsEmpty(job->cuttingBounds)) {
    Bounds rect;
    rect.minX = job->cuttingBounds.min.x;
    rect.minY = job->cuttingBounds.min.y;
    rect.maxX = job->cuttingBounds.max.x;
    rect.maxY = job->cuttingBounds.max.y;
    route = buildFrameRoute(rect, job->avoidShapes, radius);
  }
  // A job without cuts has its empty route stored too, so it is not worked out again.
  job->frameCache = std::move(route);
  job->frameReady = true;
  return job->frameCache;
}

std::array<double, 2> frameHeights(AppContext& app) {
  // The profile's safe Z is a work height; with the work zero on the bed it lies inside the stock,
  // so the frame never runs lower than the job's own safe height above the stock.
  const double safe = machineLiftZ(app);
  double raised = safe;
  const JobProgram* job = machineJobsOf(app).job.get();
  // Without a document the stock top counts as 0.
  const double top = app.document ? jobStockTopZ(app.document->job) : 0.0;
  if (job)
    for (const Toolpath& tp : job->toolpaths)
      if (tp && !std::isnan(tp->safeZ)) raised = std::max(raised, top + tp->safeZ);
  // With a safe height of 10, a stock top at 18 and a toolpath's safe Z of 5, this gives 10 and
  // 23. With the stock top at 0 the sum is only 5, so both are 10: the raised height is never
  // below the safe one.
  return {safe, raised};
}

// The order keeps the sideways move at the higher of the two levels. From Z 10 to 23 it writes the
// Z move and then X and Y; from 23 to 10 it writes X and Y first and then Z. Each move starts with
// a line break, so the text must already have its opening line, and program.z must hold the height
// that text ends at.
void appendFrameMove(FrameProgram& program, double x, double y, int heightIndex) {
  const double h = program.heights[size_t(heightIndex)];
  if (h > program.z + 1e-9) program.text += "\nG0 Z" + formatCoord(h, 3);
  program.text += "\nG0 X" + formatCoord(x, 3) + " Y" + formatCoord(y, 3);
  if (h < program.z - 1e-9) program.text += "\nG0 Z" + formatCoord(h, 3);
  program.z = h;
}

namespace {

// The frame's corners past the machine's travel, checked at the height the frame reaches.
bool fjBeyondTravel(AppContext& app, const FrameRoute& route, double topZ) {
  // The check needs soft limits, homing and a valid travel box. If one of them is missing nothing
  // can be compared and the frame is let through.
  if (!currentMachine(app).softLimits || !homingEnabled(app) || !softLimitBox(app).valid) return false;
  Bounds b;
  for (const Vec2& p : route.points) extend(b, p);
  // The route is in work coordinates; adding the work offset gives the machine coordinates the
  // limits are in.
  const std::array<double, 6>& off = app.machineStatus.workOffset;
  const double z = off[2] + topZ;
  // Two opposite corners are enough: they hold the extremes of X and Y over all the loop's points.
  if (targetBeyondTravel(app, "Frame job", {b.maxX + off[0], b.maxY + off[1], z})) return true;
  return targetBeyondTravel(app, "Frame job", {b.minX + off[0], b.minY + off[1], z});
}

// From where the tool is to the loop's first point, around what it must not enter.
void fjApproach(AppContext& app, const FrameRoute& route, FrameProgram& program) {
  const StatusReport& report = app.machineStatus.report;
  const Vec2 first = route.points.front();
  std::vector<Vec2> path;
  // With no work position reported, or no way found from it, the tool goes straight to the first
  // point at the raised height.
  if (!report.hasWPos || !routeToFrame(route, report.wpos[0], report.wpos[1], path)) {
    appendFrameMove(program, first.x, first.y, 1);
    return;
  }
  path.push_back(first);
  // The first leg starts at the tool itself, so prev begins there and then follows the path for
  // the test of each next leg.
  Vec2 prev{report.wpos[0], report.wpos[1]};
  for (const Vec2& q : path) {
    appendFrameMove(program, q.x, q.y, frameEdgeOverPassOver(route, prev, q) ? 1 : 0);
    prev = q;
  }
}

}  // namespace

void frameJob(AppContext& app) {
  const ControllerStatus& s = app.machineStatus;
  const JobProgram* job = machineJobsOf(app).job.get();
  if (s.connState != ConnectionState::connected || (s.report.state != ControllerState::idle && s.report.state != ControllerState::jog) ||
      s.jobState == JobState::running || s.jobState == JobState::stopping || !job || fjBoundsEmpty(job->moveBounds) ||
      fjBoundsEmpty(job->cuttingBounds))
    return;
  const FrameRoute& route = frameRouteOf(app);
  if (route.covered || route.points.empty()) {
    setStatus(app, "Frame job: an avoid area covers it");
    return;
  }
  const std::array<double, 2> heights = frameHeights(app);
  if (fjBeyondTravel(app, route, std::max(heights[0], heights[1]))) return;
  FrameProgram program;
  program.heights = heights;
  program.z = heights[0];
  // Absolute millimetres are set first, then Z goes to the safe height before any sideways move.
  // program.z starts at that same height, which the first appendFrameMove relies on.
  program.text = "G90 G21\nG0 Z" + formatCoord(heights[0], 3);
  fjApproach(app, route, program);
  const size_t n = route.points.size();
  for (size_t i = 0; i < n; ++i) {
    // Edge i runs from point i to the next one. With 4 points, i = 3 gives (3 + 1) % 4 = 0, which
    // closes the loop where the approach ended.
    const Vec2 p = route.points[(i + 1) % n];
    // An edge without a flag of its own is travelled at the safe height.
    const bool over = i < route.edgeOverPassOver.size() && route.edgeOverPassOver[i];
    appendFrameMove(program, p.x, p.y, over ? 1 : 0);
  }
  postToLink(MsgKind::mkConsole, program.text);
  app.redrawRequested = true;
  if (!frameJobNote(app).empty()) setStatus(app, "Frame job: going around avoid areas");
}

std::string frameJobNote(AppContext& app) {
  const JobProgram* job = machineJobsOf(app).job.get();
  if (!job || fjBoundsEmpty(job->cuttingBounds)) return {};
  const FrameRoute& route = frameRouteOf(app);
  if (route.covered)
    return "An avoid area covers the frame: Frame job cannot go round the job's bounds without crossing it.";
  std::vector<std::string> parts;
  if (route.detours > 0)
    parts.push_back("goes around " +
                    (route.detours == 1 ? std::string("an avoid area") : std::to_string(route.detours) + " avoid areas") +
                    " instead of following the job's bounds");
  const std::array<double, 2> h = frameHeights(app);
  // The rise is told only when the two heights really differ and some edge uses the raised one.
  if (h[1] > h[0] + 1e-9 && fjAnyPassOver(route))
    parts.push_back("rises to Z " + formatUserLength(app, h[1], 2) + " over the avoid areas it may pass over");
  if (parts.empty()) return {};
  std::string note = "Frame job ";
  for (size_t i = 0; i < parts.size(); ++i) note += (i ? ", and " : "") + parts[i];
  return note + ".";
}

}  // namespace mirsel
