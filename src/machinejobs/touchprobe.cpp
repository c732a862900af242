/*
 * Sets the work zero from touches on a plate. The operator's actions build a ProbeSetup, post
 * G-code and return; the ProbeRun in the machine-jobs state carries the run on from frame to
 * frame. collectProbeResult matches new contacts to the expected axes and refines the offset
 * estimate, takeZProbeResult finishes a single Z probe, and endProbeRoutine finishes an X/Y
 * routine, calling centreBetweenCorners after the second corner. nextStep records what the
 * operator has to do next. Results are counted from probeCountAtSend, so it must be noted before
 * the lines go out.
 */
#include "machinejobs/touchprobe.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "actions/actionsstate.h"
#include "actions/savegcode.h"
#include "base/text.h"
#include "document/document.h"
#include "machine/controller.h"
#include "machine/protocol.h"
#include "machinejobs/machinecommands.h"
#include "machinejobs/machinestate.h"
#include "post/probing.h"
#include "state/appcontext.h"
#include "state/machines.h"
#include "state/settings.h"

namespace mirsel {

namespace {

// NaN and negatives count as 0.
double tpNotBelowZero(double v) { return v > 0 ? v : 0; }
// A plate thinner than half a millimetre (or unknown) is taken as 0.5 mm.
double tpPlateThickness(double t) { return t > 0.5 ? t : 0.5; }
// Half the plate's side, with 5 as the smallest side: 50 gives 25, while 5 or less, or NaN, gives
// 2.5.
double tpHalfPlate(const MachineProfile& p) { return p.probePlateSize > 5 ? p.probePlateSize / 2 : 2.5; }

void tpPost(AppContext& app, const std::string& text) {
  noteButtonCommand(app, "probe", "Probe", text);
  postToLink(MsgKind::mkConsole, text);
  app.redrawRequested = true;
}

// A routine that sends its first line with a Z touch: Z ticked, or both X and Y (the corner
// routine first finds the plate's top).
bool tpStartsWithZ(const ProbeSetup& s) { return s.probeZ || (s.probeX && s.probeY); }

// Spaces and case do not matter, so " m 0" matches, but the pause must be the whole line: "M0 M5"
// does not match, nor does a line that still has its comment.
bool tpIsProgramPause(const std::string& line) {
  std::string t;
  for (char c : upperText(trimSpace(line)))
    if (c != ' ') t += c;
  return t == "M0" || t == "M00" || t == "M1" || t == "M01";
}

// The feed of a single Z probe: the profile's, or 1 when it is 1 or less or not a number.
double tpZFeed(const MachineProfile& p) { return p.probeFeed > 1 ? p.probeFeed : 1; }

}  // namespace

ProbeSetup currentProbeSetup(AppContext& app) {
  const Settings s = copySettings(app.settings);
  const MachineProfile p = currentMachine(app);
  const Job& job = app.document->job;
  ProbeSetup out;
  out.probeX = s.probeX;
  out.probeY = s.probeY;
  out.probeZ = s.probeZ;
  out.probeCorner = jobProbeCorner(app);
  out.probePlateX = tpNotBelowZero(p.probeLipX);
  out.probePlateY = tpNotBelowZero(p.probeLipY);
  out.probePlateZ = tpNotBelowZero(p.probeThickness);
  // The comparison is false for NaN, so a bad value falls to the minimum here and in the distance
  // below.
  out.probeFeed = p.probeFeed > 1 ? p.probeFeed : 1;
  out.probeDistance = p.probeDistance > 0.1 ? p.probeDistance : 0.1;
  if (job.origin == Origin::center && (out.probeX || out.probeY)) out.centreMode = s.probeCentreMark ? CentreMode::mark : CentreMode::twoCorners;
  out.zOnBed = job.zZero == ZZero::machineBed;
  out = normalisedProbeSetup(out);
  // Applied last, so that normalising cannot change it. The steps of a run each ask for the setup
  // again, and this flag is what makes them all see the back right corner and no Z.
  if (machineJobsOf(app).probe.backRightPass) {
    out.probeZ = false;
    out.probeCorner = ProbeCorner::backRight;
  }
  return out;
}

// With a stock from 0,0 to 300,200 the back right corner gives x 300, y 200 and -1 for both
// directions, so adding a length times the direction always leads into the stock.
ProbeCornerFrame probeCornerPoint(AppContext& app) {
  const Bounds r = stockRect(app.document->job);
  const ProbeCorner corner = currentProbeSetup(app).probeCorner;
  ProbeCornerFrame f;
  const bool left = probeCornerOnLeft(corner), front = probeCornerAtFront(corner);
  f.x = left ? r.minX : r.maxX;
  f.dirX = left ? 1 : -1;
  f.y = front ? r.minY : r.maxY;
  f.dirY = front ? 1 : -1;
  return f;
}

double probeToolDiameter(AppContext& app) {
  const double override = machineJobsOf(app).probeToolDiameterOverride;
  if (override > 0) return override;
  const auto& toolpaths = app.document->toolpaths;
  const int32_t current = actionsOf(app).currentToolpathId;
  // A current toolpath without a tool falls through to the next loop instead of ending the search.
  for (const Toolpath& tp : toolpaths)
    if (tp && tp->id == current && tp->tool) return tp->tool->diameter;
  for (const Toolpath& tp : toolpaths)
    if (tp && tp->tool) return tp->tool->diameter;
  return 6;
}

std::string probeAxesText(const ProbeSetup& setup) {
  return std::string(setup.probeX ? "X" : "") + (setup.probeY ? "Y" : "") + (setup.probeZ ? "Z" : "");
}

std::vector<std::string> probeRoutineLines(AppContext& app, const ProbeSetup& setup, const GcodeJob& job) {
  // The controller gets millimetres whatever the post: contacts are compared in millimetres.
  std::vector<std::string> out;
  for (const std::string& line : probingGcode(setup, probeToolDiameter(app), job, false)) {
    // The pause itself is not sent either. Comments are stripped before the test because it
    // compares the whole line.
    if (tpIsProgramPause(stripComments(line))) break;
    std::string text(trimSpace(stripComments(line)));
    if (!text.empty()) out.push_back(std::move(text));
  }
  return out;
}

// Call this before the lines are posted: it resets the count of results taken and estimates, for
// each axis, the offset from job to machine coordinates, against which the contacts are later
// read.
void beginProbeRun(AppContext& app, bool xy) {
  MachineJobsState& mj = machineJobsOf(app);
  ProbeRun& run = mj.probe;
  const ProbeSetup setup = currentProbeSetup(app);
  const StatusReport& report = app.machineStatus.report;
  run.xyRoutine = xy;
  run.zOnBed = !xy && setup.zOnBed;
  run.plateBeside = !xy && (mj.toolChangeProbe || run.zOnBed);
  // Lists the axis of each expected contact, 0 to 2 for X to Z, in the order the routine touches
  // them: X and Y ticked gives 2, 0, 1. collectProbeResult pairs the nth result with the nth
  // entry, so this order must stay in step with the text from probingGcode.
  run.axisOrder.clear();
  if (!xy) {
    run.axisOrder.push_back(2);
  } else {
    if (tpStartsWithZ(setup)) run.axisOrder.push_back(2);
    if (setup.probeX) run.axisOrder.push_back(0);
    if (setup.probeY) run.axisOrder.push_back(1);
    mj.stockPlaced = true;
  }
  run.resultsTaken = 0;
  run.routineActive = true;
  run.routineStart = machineClockSeconds();
  run.estimateValid = false;
  if (report.hasMPos && report.hasWPos) {
    for (size_t a = 0; a < 3; ++a) run.offsetEstimate[a] = report.mpos[a] - report.wpos[a];
    if (xy) {
      // Where the routine must start, in job coordinates: outside the corner by the lips, or, for a
      // lone X or Y, beside the lip and half way along it.
      const ProbeCornerFrame c = probeCornerPoint(app);
      // For a front left corner at 0,0, lips of 10 and a plate of 50, the corner routine starts at
      // X-10 Y-10; a lone X starts at X-30 Y15.
      double cx = c.x - setup.probePlateX * c.dirX, cy = c.y - setup.probePlateY * c.dirY;
      if (!tpStartsWithZ(setup)) {
        const double half = tpHalfPlate(currentMachine(app));
        cx += setup.probeX ? -20 * c.dirX : half * c.dirX;
        cy += setup.probeX ? half * c.dirY : -20 * c.dirY;
      }
      // Within 30 mm of that start on both axes the present work zero is believed. Further off,
      // the offset is worked out as if the tool stood at the start: machine X400 with a start at
      // X-10 gives 410.
      if (std::abs(report.wpos[0] - cx) > 30 || std::abs(report.wpos[1] - cy) > 30) {
        run.offsetEstimate[0] = report.mpos[0] - cx;
        run.offsetEstimate[1] = report.mpos[1] - cy;
      }
      // The start height is 5 above the plate's top when the routine first probes down, and 3
      // below it for a lone sideways touch, so that the tool can meet the lip. With the stock's
      // top at 0 and a plate of 10 that is Z15 or Z7.
      const double j = tpPlateThickness(setup.probePlateZ) + jobStockTopZ(app.document->job) +
                       (tpStartsWithZ(setup) ? 5 : -3);
      if (std::abs(report.wpos[2] - j) > 8) run.offsetEstimate[2] = report.mpos[2] - j;
    }
    run.estimateValid = true;
    // Worked out after the corrections above, so that tool estimate plus offset estimate gives the
    // machine position on each axis.
    for (size_t a = 0; a < 3; ++a) run.toolEstimate[a] = report.mpos[a] - run.offsetEstimate[a];
  } else if (report.hasWPos) {
    // Without a machine position there is no offset: estimateValid stays false and
    // collectProbeResult takes no contacts from this run.
    for (size_t a = 0; a < 3; ++a) run.toolEstimate[a] = report.wpos[a];
  } else {
    run.toolEstimate = {};
  }
  // Must come after the estimates, since demoProbeSurfaces places the faces with them. The value
  // sent is the tool's radius.
  if (currentMachine(app).conn == TransportKind::demo) {
    ControllerMsg m;
    m.kind = MsgKind::mkDemoState;
    m.value = probeToolDiameter(app) / 2;
    m.probeSurfaces = demoProbeSurfaces(app);
    machineJobsHooks().post(std::move(m));
  }
}

// Lays the faces out in job coordinates and adds the offset estimate to each. Corner, lips and
// plate thickness are taken as in collectProbeResult, so that a touch and its expected position
// agree; change them in both places.
std::vector<ProbeSurface> demoProbeSurfaces(AppContext& app) {
  const ProbeRun& run = machineJobsOf(app).probe;
  const ProbeSetup setup = currentProbeSetup(app);
  const MachineProfile profile = currentMachine(app);
  const Job& job = app.document->job;
  const std::array<double, 3>& o = run.offsetEstimate;
  const double t = tpPlateThickness(setup.probePlateZ);
  const double s = profile.probePlateSize > 5 ? profile.probePlateSize : 5;
  const double top = jobStockTopZ(job);
  std::vector<ProbeSurface> out;
  if (!run.xyRoutine) {
    // A square plate under the tool, on the stock or on the bed.
    const double x = run.toolEstimate[0] + o[0], y = run.toolEstimate[1] + o[1];
    out.push_back(ProbeSurface{2, -1, (run.zOnBed ? jobStockBottomZ(job) : top) + t + o[2], x - s / 2, y - s / 2,
                               x + s / 2, y + s / 2});
    return out;
  }
  const ProbeCornerFrame c = probeCornerPoint(app);
  const double lx = tpNotBelowZero(setup.probePlateX), ly = tpNotBelowZero(setup.probePlateY);
  // The plate's size includes its lip: 50 with lips of 10 and 8 leaves 40 over the stock, and at
  // least 1 is kept.
  const double w = std::max(s - std::max(lx, ly), 1.0);
  // x0 is the outside of the lip and x1 the far edge over the stock. At a right-hand corner x0 is
  // the larger, which is why the plate below sorts them.
  const double x0 = c.x - lx * c.dirX, x1 = c.x + w * c.dirX;
  const double y0 = c.y - ly * c.dirY, y1 = c.y + w * c.dirY;
  const double plateTop = top + t;
  const double lipLow = top - tpNotBelowZero(profile.probeLipDrop);
  // The plate's top, then the outside faces of the lips that hang down over the stock's edges.
  const ProbeSurface plate{2, -1, plateTop + o[2], std::min(x0, x1) + o[0], std::min(y0, y1) + o[1],
                           std::max(x0, x1) + o[0], std::max(y0, y1) + o[1]};
  out.push_back(plate);
  // A lip of 0 has no outside face. For an X face the two ranges are Y, taken from the plate, and
  // Z, from the lip's low edge up to the plate's top; for a Y face the first range is X.
  if (setup.probePlateX > 0)
    out.push_back(ProbeSurface{0, static_cast<int32_t>(c.dirX), x0 + o[0], plate.vMin, lipLow + o[2], plate.vMax,
                               plate.plane});
  if (setup.probePlateY > 0)
    out.push_back(ProbeSurface{1, static_cast<int32_t>(c.dirY), y0 + o[1], plate.uMin, lipLow + o[2], plate.uMax,
                               plate.plane});
  return out;
}

void runZProbe(AppContext& app) {
  if (!canJog(app)) return;
  ProbeRun& run = machineJobsOf(app).probe;
  const MachineProfile p = currentMachine(app);
  run.zProbePending = 1;
  run.nextStep = ProbeNextStep::none;
  // The count and the run are set before the post, so that a fast answer cannot be counted as an
  // old one.
  run.probeCountAtSend = app.machineStatus.probeCount;
  beginProbeRun(app, false);
  // The probe is a relative move, so the distance counts from the tool's present height, and G90
  // then returns to absolute moves. Without abs, a negative distance in the profile would give
  // "Z--25".
  tpPost(app, "G91 G21\nG38.2 Z-" + formatCoord(std::abs(p.probeDistance), 3) + " F" + formatCoord(tpZFeed(p), 1) +
                  "\nG90");
}

void probeNewToolZ(AppContext& app) {
  // Tested here as well as in runZProbe, or a refused probe would leave the flag below set. The
  // flag has to be set first, because beginProbeRun reads it for the plate's place and
  // takeZProbeResult for the step of the tool change.
  if (!canJog(app)) return;
  machineJobsOf(app).toolChangeProbe = true;
  runZProbe(app);
}

namespace {

// Posts a routine's lines for the setup and starts following it.
void tpSendRoutine(AppContext& app, const ProbeSetup& setup) {
  GcodeJob job;
  postJobInfo(app, job);
  const std::vector<std::string> lines = probeRoutineLines(app, setup, job);
  machineJobsOf(app).probe.probeCountAtSend = app.machineStatus.probeCount;
  // beginProbeRun reads the current setup again instead of the one passed in, so a caller must set
  // backRightPass before calling this function.
  beginProbeRun(app, true);
  tpPost(app, joinText(lines, "\n"));
}

std::string tpAxisWords(const ProbeSetup& s) {
  if (s.probeX && s.probeY) return "X and Y";
  return s.probeX ? "X" : "Y";
}

// The centre mark: X and Y are zeroed where the tool stands; no routine runs.
void tpZeroOnCentreMark(AppContext& app, const ProbeSetup& setup) {
  ProbeRun& run = machineJobsOf(app).probe;
  // G10 L20 P0 shifts the active work coordinates so that the tool's present position reads the
  // values given. Nothing moves, and an axis that is not ticked keeps its zero.
  tpPost(app, std::string("G10 L20 P0") + (setup.probeX ? " X0" : "") + (setup.probeY ? " Y0" : ""));
  run.nextStep = !setup.probeZ ? ProbeNextStep::none : setup.zOnBed ? ProbeNextStep::bedZ : ProbeNextStep::stockZ;
  std::string text = tpAxisWords(setup) + " zeroed on the centre mark";
  if (run.nextStep == ProbeNextStep::bedZ)
    text += ": now lay the plate flat on the bed beside the stock, jog over it and press Probe Z on the bed";
  else if (run.nextStep == ProbeNextStep::stockZ)
    text += ": now raise the tool, lay the plate on the stock under it and press Probe Z";
  setStatus(app, std::move(text));
}

}  // namespace

void startProbe(AppContext& app) {
  if (!canJog(app)) return;
  const ProbeSetup setup = currentProbeSetup(app);
  if (!setup.probeX && !setup.probeY && !setup.probeZ) {
    setStatus(app, "Tick an axis to probe");
    return;
  }
  if (!setup.probeX && !setup.probeY) {
    runZProbe(app);
    return;
  }
  ProbeRun& run = machineJobsOf(app).probe;
  run.measuredSize = {};
  run.backRightPass = false;
  if (setup.centreMode == CentreMode::mark) {
    tpZeroOnCentreMark(app, setup);
    return;
  }
  tpSendRoutine(app, setup);
  const std::string axes = probeAxesText(setup);
  // Tested before Z on the bed: with two corners, that step comes later and is set by
  // centreBetweenCorners.
  if (setup.centreMode == CentreMode::twoCorners) {
    run.nextStep = ProbeNextStep::backRight;
    setStatus(app, "Probing " + axes +
                       " on the front left corner: then hook the plate over the back right corner and press Probe "
                       "the back right corner");
  } else if (setup.zOnBed && setup.probeZ) {
    run.nextStep = ProbeNextStep::bedZ;
    setStatus(app, "Probing " + axes +
                       ": then lay the plate flat on the bed beside the stock, jog the tool over it and press Probe Z "
                       "on the bed");
  } else {
    run.nextStep = ProbeNextStep::none;
    setStatus(app, "Probing " + axes + ": take the plate and its clip off once the tool has stopped");
  }
}

void probeBackRightCorner(AppContext& app) {
  if (!canJog(app)) return;
  ProbeRun& run = machineJobsOf(app).probe;
  // The first corner's contacts are saved now because the second run overwrites lastContact. The
  // flag is set before currentProbeSetup is called, as it turns the setup to the other corner.
  run.firstCorner = run.lastContact;
  run.backRightPass = true;
  tpSendRoutine(app, currentProbeSetup(app));
  run.nextStep = ProbeNextStep::backRightRunning;
  setStatus(app, "Probing the back right corner: the zero then goes half way between the corners");
}

void stopProbe(AppContext& app) {
  MachineJobsState& mj = machineJobsOf(app);
  postToLink(MsgKind::mkDropQueue);
  // With routineActive off, a contact that still arrives is ignored by collectProbeResult. The
  // tool-change flag goes too, or the next plain Z probe would count as one for a new tool.
  mj.probe.routineActive = false;
  mj.probe.estimateValid = false;
  mj.probe.zProbePending = 0;
  mj.toolChangeProbe = false;
  mj.probe.nextStep = ProbeNextStep::none;
  mj.probe.backRightPass = false;
  setStatus(app, "Probe stopped");
  app.redrawRequested = true;
}

void setOriginAtTool(AppContext& app) {
  if (!canJog(app)) return;
  // Axes 0 and 1 are X and Y; Z keeps its zero, so the message asks for it.
  zeroAxes(app, {0, 1});
  setStatus(app, "Job origin set at the tool: the stock is placed; set Z with a probe, or Zero Z with the tool at the "
                 "stock's top");
}

void collectProbeResult(AppContext& app, const ControllerStatus& s) {
  ProbeRun& run = machineJobsOf(app).probe;
  if (!run.routineActive || !run.estimateValid) return;
  // With a count of 7 at the send and one result taken, the next result is new once the count
  // reaches 9.
  if (run.probeCountAtSend + run.resultsTaken >= s.probeCount || s.probePos.size() < 3) return;
  const size_t i = static_cast<size_t>(run.resultsTaken);
  // Counted before it is judged, so that a failed contact is used up once and later ones keep
  // their place in axisOrder.
  run.resultsTaken += 1;
  if (!s.probeOk || i >= run.axisOrder.size()) return;
  const int32_t axis = run.axisOrder[i];
  if (axis < 0 || axis > 2) return;
  const ProbeSetup setup = currentProbeSetup(app);
  const Job& job = app.document->job;
  double expected = 0;
  if (axis == 2) {
    expected = (run.zOnBed ? jobStockBottomZ(job) : jobStockTopZ(job)) + tpPlateThickness(setup.probePlateZ);
  } else {
    // The face touched is the lip's outside; the tool's centre stops a radius short of it.
    const ProbeCornerFrame c = probeCornerPoint(app);
    const double r = probeToolDiameter(app) / 2;
    expected = axis == 0 ? c.x - setup.probePlateX * c.dirX - r * c.dirX : c.y - setup.probePlateY * c.dirY - r * c.dirY;
  }
  const size_t a = static_cast<size_t>(axis);
  // With a front left corner at X0, a lip of 10 and a 6 mm tool, the expected X is -13; a contact
  // at machine X187 gives an offset of 200. The raw machine position is kept as well, for
  // centreBetweenCorners.
  run.offsetEstimate[a] = s.probePos[a] - expected;
  run.lastContact[a] = s.probePos[a];
  app.redrawRequested = true;
}

void takeZProbeResult(AppContext& app) {
  MachineJobsState& mj = machineJobsOf(app);
  ProbeRun& run = mj.probe;
  const ControllerStatus& s = app.machineStatus;
  // After a failed G38.2 the controller is in alarm and the G90 sent behind it may not run, hence
  // the mark to restore absolute moves.
  if (!s.probeOk) {
    setStatus(app, "Probe failed: the plate was not reached");
    run.restoreAbsolute = true;
  } else {
    const MachineProfile p = currentMachine(app);
    const double retract = std::abs(p.probeRetract);
    std::string lift;
    // The height counts from the bed zero that the G10 ahead of it has just set: a retract of 10,
    // a plate of 12 and a stock of 18 give Z28. On the stock a relative lift is enough.
    if (run.zOnBed) {
      // The job's Z zero is the bed: lift to an absolute height above the stock.
      lift = "G90 G21\nG0 Z" + formatCoord(retract + std::max(p.probeThickness, app.document->job.thickness), 3) + "\n";
    } else {
      lift = "G91 G21\nG0 Z" + formatCoord(retract, 3) + "\nG90\n";
    }
    // G10 has to come before the lift, while the tool is still at the plate and its height is the
    // plate's thickness. The closing $# asks the controller to report its stored offsets.
    if (machineConnected(app)) tpPost(app, "G10 L20 P0 Z" + formatCoord(p.probeThickness, 3) + "\n" + lift + "$#");
    if (mj.toolChangeProbe) {
      mj.toolChangeStep = 2;
      setStatus(app, "Z set with the new tool: take the plate off, then complete the tool change to resume");
    } else {
      setStatus(app, run.zOnBed ? "Probe done: work Z set on the bed" : "Probe done: work Z set to the plate surface");
    }
  }
  // Cleared after a failure too, so that one result is handled once and the next probe starts
  // fresh.
  run.zProbePending = 0;
  mj.toolChangeProbe = false;
}

void centreBetweenCorners(AppContext& app) {
  ProbeRun& run = machineJobsOf(app).probe;
  // Cleared before the setup is read: with the flag set, currentProbeSetup turns Z off, and the
  // step to probe Z on the bed would be lost.
  run.backRightPass = false;
  const ProbeSetup setup = currentProbeSetup(app);
  const double r = probeToolDiameter(app) / 2;
  const auto& mpos = app.machineStatus.report.mpos;
  std::string words;
  std::vector<std::string> sizes;
  const bool inches = app.settings.inches;
  for (size_t a = 0; a < 2; ++a) {
    if (!(a == 0 ? setup.probeX : setup.probeY)) continue;
    const double lip = a == 0 ? setup.probePlateX : setup.probePlateY;
    // A contact stands a lip and a tool radius outside the stock's edge. With a lip of 10 and
    // radius 3, contacts at 87 and 413 give edges at 100 and 400: a size of 300 and a centre at
    // 250. A tool now at machine X420 is then told that it stands at X170.
    const double high = run.lastContact[a] - lip - r;
    const double low = run.firstCorner[a] + lip + r;
    run.measuredSize[a] = high - low;
    words += (a == 0 ? " X" : " Y") + formatCoord(mpos[a] - (high + low) / 2, 4);
    sizes.push_back(inches ? formatVarNumber(run.measuredSize[a] / 25.4, "1.3") + " in"
                           : formatVarNumber(run.measuredSize[a], "1.2") + " mm");
  }
  if (machineConnected(app)) tpPost(app, "G10 L20 P0" + words);
  run.nextStep = setup.probeZ && setup.zOnBed ? ProbeNextStep::bedZ : ProbeNextStep::none;
  std::string text = "Zero set half way between the corners: the stock measured ";
  for (size_t i = 0; i < sizes.size(); ++i) text += (i ? " x " : "") + sizes[i];
  if (run.nextStep == ProbeNextStep::bedZ) text += ". Now lay the plate flat on the bed beside the stock, jog over it and press Probe Z on the bed";
  setStatus(app, std::move(text));
}

void endProbeRoutine(AppContext& app, const ControllerStatus& s) {
  ProbeRun& run = machineJobsOf(app).probe;
  // A single Z probe is left to takeZProbeResult, which clears its pending mark.
  if (!run.routineActive || run.zProbePending) return;
  // A probe that found nothing leaves the controller in alarm, not idle: with nothing in flight
  // that ends the routine too, or it would wait for ever.
  const bool settled = s.bytesInFlight == 0 && (s.report.state == ControllerState::idle || s.report.state == ControllerState::alarm) &&
                       machineClockSeconds() - run.routineStart > 1.0;
  // A running job ends the routine at once; otherwise the controller must have settled. The
  // one-second wait keeps the idle state from before the first line from passing for the end.
  if (s.jobState != JobState::running && !settled) return;
  run.routineActive = false;
  run.estimateValid = false;
  // A failure also cancels what was to follow, so that centreBetweenCorners does not work with a
  // corner that was not touched.
  if (!s.probeOk || s.report.state == ControllerState::alarm) {
    run.nextStep = ProbeNextStep::none;
    run.backRightPass = false;
    run.restoreAbsolute = true;
  } else if (run.nextStep == ProbeNextStep::backRightRunning) {
    centreBetweenCorners(app);
  }
  app.redrawRequested = true;
}

}  // namespace mirsel
