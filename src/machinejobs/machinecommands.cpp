/*
 * Turns the user's single commands into controller text or real-time bytes and posts them to the
 * link. Button commands are noted with their place and label before they are posted;
 * takeCommandError later compares the line of an error answer with those notes, and buttonErrorAt
 * hands the message to the place it belongs to. goToZero and moveAxisTo work out their own
 * targets, so they check travel and avoid areas first and post nothing if a check fails. The
 * notes, the shown error and the error count are shared through MachineJobsState.
 */
#include "machinejobs/machinecommands.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <string_view>

#include "base/floattext.h"
#include "base/text.h"
#include "document/document.h"
#include "machine/controller.h"
#include "machine/controllertables.h"
#include "machine/protocol.h"
#include "machinejobs/jogging.h"
#include "machinejobs/machinestate.h"
#include "state/appcontext.h"
#include "state/machines.h"
#include "state/units.h"

namespace mirsel {

namespace {

// A move straight along which nothing of an avoid area is met.
constexpr double kCmdWholeMove = 0.999999999;

void cmdPostConsole(AppContext& app, const std::string& text) {
  postToLink(MsgKind::mkConsole, text);
  app.redrawRequested = true;
}

// Sent from a button: its error answer is shown at the button.
void cmdPostFrom(AppContext& app, const char* place, const char* label, const std::string& text) {
  // Noted before posting, so the lines are already known when an answer comes, and an old error at
  // this place is gone.
  noteButtonCommand(app, place, label, text);
  cmdPostConsole(app, text);
}

constexpr size_t kButtonCommandsKept = 8;

bool cmdLinkExists(const AppContext& app) { return app.machineStatus.connState != ConnectionState::disconnected; }

std::array<double, 3> cmdWorkOffset(const AppContext& app) {
  const auto& w = app.machineStatus.workOffset;
  return {w[0], w[1], w[2]};
}

// The program of going to the work zero, with the machine position of every point it passes.
struct CmdZeroRoute {
  std::string program;
  std::vector<std::array<double, 3>> wayPoints;
};

void cmdAddLine(CmdZeroRoute& r, const std::string& line) { r.program += line + "\n"; }

}  // namespace

void zeroAxes(AppContext& app, const std::vector<int>& axes) {
  if (!machineConnected(app)) return;
  cmdPostFrom(app, "status", "Zero", zeroAxesCommand(axes, 0));
  // Asks the controller for its stored offsets after the change. It is posted without a note, so
  // an error to it is not shown at the Zero button.
  cmdPostConsole(app, "$#");
  // Only zeroing X or Y marks the stock as placed; zeroing Z alone leaves the mark as it was.
  if (std::find(axes.begin(), axes.end(), 0) != axes.end() || std::find(axes.begin(), axes.end(), 1) != axes.end())
    machineJobsOf(app).stockPlaced = true;
}

void goToZero(AppContext& app) {
  if (!machineConnected(app)) return;
  const std::array<double, 3> wco = cmdWorkOffset(app);
  const auto& mpos = app.machineStatus.report.mpos;
  // The descent ends on the stock, not inside it. With Z zero on the bed and the stock's top at
  // 18, it stops at Z 18; with zero on the stock's top, it stops at 0.
  const double top = std::max(currentStockTopZ(app), 0.0);
  // One height for the lift, the avoid checks and the route: the profile's safe Z is a work Z, and
  // with the job's Z zero on the bed it may lie inside the stock.
  const double lift = machineLiftZ(app);
  CmdZeroRoute r;
  // Every coordinate that follows is an absolute work position in mm, whatever mode the controller
  // was in.
  cmdAddLine(r, "G90 G21");
  cmdAddLine(r, "G0 Z" + formatCoord(lift, 3));
  // Way points are machine positions, because the travel is checked in those. A lift to work Z 15
  // with a Z offset of -60 is recorded as -45.
  r.wayPoints.push_back({mpos[0], mpos[1], lift + wco[2]});
  MachineAvoid avoid = machineAvoidRegions(app);
  if (avoid.valid) {
    // The avoid regions are in work coordinates, so the offset is taken off the machine position.
    const Vec3 start{mpos[0] - wco[0], mpos[1] - wco[1], mpos[2] - wco[2]};
    const Vec3 above{start.x, start.y, lift};
    std::vector<Vec3> way;
    // The lift is checked on its own, since routeJog only starts from the point at lift height.
    const bool liftClear = allowedMoveFraction(avoid.regions, start, above, avoid.safeHeight) >= kCmdWholeMove;
    if (!liftClear || !routeJog(avoid.regions, above, {0, 0, lift}, avoid.safeHeight, way)) {
      const bool inside = positionForbidden(avoid.regions, start.x, start.y, start.z, avoid.safeHeight);
      setStatus(app, inside ? "Go to zero: in an avoid area, jog out first" : "Go to zero: zero is in an avoid area");
      return;
    }
    for (const Vec3& w : way) {
      cmdAddLine(r, "G0 X" + formatCoord(w.x, 3) + " Y" + formatCoord(w.y, 3) + " Z" + formatCoord(w.z, 3));
      r.wayPoints.push_back({w.x + wco[0], w.y + wco[1], w.z + wco[2]});
    }
  }
  cmdAddLine(r, "G0 X0 Y0");
  r.wayPoints.push_back({wco[0], wco[1], lift + wco[2]});
  // The route was checked at lift height; this checks the lower point where the descent ends.
  if (avoid.valid && positionForbidden(avoid.regions, 0, 0, top, avoid.safeHeight)) {
    setStatus(app, "Go to zero: zero is in an avoid area");
    return;
  }
  const MachineProfile profile = currentMachine(app);
  // The descent runs at the Z jog feed instead of a rapid, and at no less than 1, so a profile
  // feed of 0 still gives a usable rate.
  cmdAddLine(r, "G1 Z" + formatCoord(top, 3) + " F" + formatCoord(std::max(profile.jogFeedZ, 1.0), 0));
  r.wayPoints.push_back({wco[0], wco[1], wco[2] + top});
  // Every point is checked before anything is posted, so the machine does not start on a route it
  // cannot finish. targetBeyondTravel gives the reason itself.
  for (const std::array<double, 3>& p : r.wayPoints)
    if (targetBeyondTravel(app, "Go to zero", p)) return;
  cmdPostFrom(app, "status", "Go to zero", r.program);
  if (top > 0) {
    const std::string height =
        app.settings.inches ? formatFixedTrimmed(top / 25.4, 4) : formatFixedTrimmed(top, 3);
    setStatus(app, "Going to the work zero: Z stops on the stock's top (Z " + height + " " + unitSuffix(app) +
                       "), as the job's Z zero is the bed");
  }
}

namespace {

// A failed probe's alarm refused the routine's closing G90, so the controller would run typed moves
// and macros incrementally after the unlock or homing; absolute mode goes back with it.
void cmdUnlockWith(AppContext& app, const char* command, const char* label) {
  if (!machineConnected(app)) return;
  bool& restore = machineJobsOf(app).probe.restoreAbsolute;
  // Both lines go out as one text, so G90 directly follows the unlock or homing, and both are
  // noted under the same button.
  cmdPostFrom(app, "status", label, restore ? std::string(command) + "\nG90" : std::string(command));
  // Absolute mode is owed once; later unlocks send the plain command.
  restore = false;
}

}  // namespace

void homeMachine(AppContext& app) { cmdUnlockWith(app, "$H", "Home"); }

void unlockMachine(AppContext& app) { cmdUnlockWith(app, "$X", "Unlock"); }

void softResetMachine(AppContext& app) { sendRealtime(app, rtSoftReset); }

void sendRealtime(AppContext& app, uint8_t byte) {
  // Real-time bytes need only a link that is not disconnected, while the text commands here
  // require a connected machine.
  if (!cmdLinkExists(app)) return;
  ControllerMsg m;
  m.kind = MsgKind::mkRealtime;
  m.byte = byte;
  machineJobsHooks().post(std::move(m));
  app.redrawRequested = true;
}

void moveAxisTo(AppContext& app, int axis, double value) {
  if (!canJog(app) || axis < 0 || axis > 2) return;
  const char letter = axisLetter(axis);
  // A position that is no number would reach the controller as "nan" or "inf", and no travel
  // check can judge it.
  if (!std::isfinite(value)) {
    setStatus(app, std::string("Not moved: the ") + letter + " position is not a number");
    return;
  }
  const MachineProfile profile = currentMachine(app);
  const double feed = axis == 2 ? profile.jogFeedZ : profile.jogFeedXY;
  const std::array<double, 3> wco = cmdWorkOffset(app);
  const auto& mpos = app.machineStatus.report.mpos;
  std::array<double, 3> target = {mpos[0], mpos[1], mpos[2]};
  // The other two axes keep their reported position. A typed X of 25 with an offset of -400 gives
  // the machine target -375.
  target[static_cast<size_t>(axis)] = wco[static_cast<size_t>(axis)] + value;
  if (targetBeyondTravel(app, "move", target)) return;
  const MachineAvoid avoid = machineAvoidRegions(app);
  if (avoid.valid) {
    const Vec3 from{mpos[0] - wco[0], mpos[1] - wco[1], mpos[2] - wco[2]};
    const Vec3 to{target[0] - wco[0], target[1] - wco[1], target[2] - wco[2]};
    // The limit lies just below 1, so rounding does not refuse a clear move. Unlike goToZero, this
    // does not look for a way around: the move is made whole or not at all.
    if (allowedMoveFraction(avoid.regions, from, to, avoid.safeHeight) < kCmdWholeMove) {
      setStatus(app, "Not moved: an avoid area is in the way");
      return;
    }
  }
  machineJobsOf(app).jogUnderway = false;
  // The noted text must stay the same as the text posted below, or an error answer would not be
  // matched to this command.
  noteButtonCommand(app, "status", "Move", "$J=G90 G21 " + std::string(1, letter) + formatCoord(value, 3) + " F" +
                                              formatCoord(std::max(feed, 1.0), 0));
  machineJobsHooks().postJog("$J=G90 G21 " + std::string(1, letter) + formatCoord(value, 3) + " F" +
                             formatCoord(std::max(feed, 1.0), 0));
  setStatus(app, std::string("Moving ") + letter + " to " +
                     formatFixedTrimmed(toJobUnits(app.document->job, value), 3) + " " + unitName(app.document->job));
  app.redrawRequested = true;
}

void spindleOn(AppContext& app, bool clockwise) {
  if (!machineConnected(app)) return;
  // A negative speed is sent as S0.
  const double speed = std::max(machineJobsOf(app).spindleSpeed, 0.0);
  cmdPostFrom(app, "spindle", "Spindle", std::string(clockwise ? "M3 S" : "M4 S") + formatCoord(speed, 0));
}

void spindleOff(AppContext& app) {
  if (machineConnected(app)) cmdPostFrom(app, "spindle", "Spindle off", "M5");
}

void runMacro(AppContext& app, const std::string& text) {
  std::string joined;
  size_t at = 0;
  // The loop also runs with the position at the very end, where it finds an empty line; the step
  // after it then goes past the end and stops.
  while (at <= text.size()) {
    size_t end = text.find_first_of("\r\n", at);
    if (end == std::string::npos) end = text.size();
    const std::string line = stripComments(std::string_view(text).substr(at, end - at));
    // Lines left empty once comments are gone are not sent, so the controller gets no blank lines
    // to answer. "M5", two line ends and "M9" become two lines.
    if (!line.empty()) joined += (joined.empty() ? "" : "\n") + line;
    // A carriage return and line feed end one line.
    at = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
  }
  if (!joined.empty() && machineConnected(app)) cmdPostFrom(app, "macros", "Macro", joined);
}

void noteButtonCommand(AppContext& app, const std::string& place, const std::string& label, const std::string& text) {
  MachineJobsState& mj = machineJobsOf(app);
  ButtonLines sent{place, label, {}};
  size_t at = 0;
  while (at <= text.size()) {
    size_t end = text.find_first_of("\r\n", at);
    if (end == std::string::npos) end = text.size();
    // Stored without surrounding spaces, as the answered line is trimmed too before the two are
    // compared. The empty piece between a carriage return and a line feed is skipped.
    if (end > at) sent.lines.emplace_back(trimSpace(std::string_view(text).substr(at, end - at)));
    at = end + 1;
  }
  if (mj.buttonErrorPlace == place) {
    mj.buttonErrorPlace.clear();
    mj.buttonError.clear();
  }
  mj.buttonLines.push_back(std::move(sent));
  // Commands that succeed are not removed by an answer, so the list is bounded here: the ninth
  // entry pushes out the oldest.
  if (mj.buttonLines.size() > kButtonCommandsKept) mj.buttonLines.erase(mj.buttonLines.begin());
}

void takeCommandError(AppContext& app, int32_t errors, int32_t code, const std::string& line) {
  MachineJobsState& mj = machineJobsOf(app);
  // A new connection counts from 0 again.
  if (errors < mj.commandErrorsSeen) mj.commandErrorsSeen = 0;
  // The count tells a new error from one already handled, since this runs every frame with the
  // same last error.
  if (errors == mj.commandErrorsSeen) return;
  mj.commandErrorsSeen = errors;
  const std::string_view answered = trimSpace(line);
  // Newest first: if two buttons sent the same line, the error goes to the one pressed last.
  for (auto it = mj.buttonLines.rbegin(); it != mj.buttonLines.rend(); ++it) {
    if (std::find(it->lines.begin(), it->lines.end(), answered) == it->lines.end()) continue;
    mj.buttonErrorPlace = it->place;
    mj.buttonError = it->label + ": " + errorWords(code);
    // The button's lines have had their answer; a later error of the same text is another's.
    mj.buttonLines.erase(std::next(it).base());
    app.redrawRequested = true;
    return;
  }
}

std::string buttonErrorAt(const AppContext& app, const std::string& place) {
  if (!app.machineJobs || place.empty()) return {};
  const MachineJobsState& mj = *app.machineJobs;
  return mj.buttonErrorPlace == place ? mj.buttonError : std::string();
}

}  // namespace mirsel
