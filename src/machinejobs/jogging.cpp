/*
 * Turns jog requests into relative jog lines for the controller, shortened so that they stay
 * within the machine's travel and out of avoid areas. jogStep and jogToward hand a wanted move to
 * clipJog, which limits it first by the soft-limit box and then by the avoid regions before
 * posting it. Positions and travel are in machine coordinates, while the avoid regions are in work
 * coordinates, so the work offset is taken off before the two meet. The travel box depends on the
 * axis signs that updateAxisSigns learns from status reports. Each posted jog leaves its target
 * and time behind, and the next one starts from there while that jog is still underway.
 */
#include "machinejobs/jogging.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <memory>
#include <optional>
#include <utility>

#include "actions/calcrequest.h"
#include "actions/toolpathlists.h"
#include "base/floattext.h"
#include "base/text.h"
#include "document/document.h"
#include "document/objects.h"
#include "machine/controller.h"
#include "machine/controllertables.h"
#include "machinejobs/machinestate.h"
#include "state/appcontext.h"
#include "state/machines.h"
#include "state/settings.h"
#include "state/units.h"
#include "tools/cutter.h"

namespace mirsel {

namespace {

// Millimetres; this exact list in a profile also counts as not customised, see jogStepsOf.
const std::vector<double> kJogDefaultSteps = {0.1, 1, 10, 100};
// 0.001, 0.01, 0.1 and 1 inch, written in millimetres.
const std::vector<double> kJogInchSteps = {0.0254, 0.254, 2.54, 25.4};

// A controller setting read as a whole decimal integer, the text trimmed at both ends.
std::optional<long long> jogSettingInteger(const AppContext& app, int32_t number) {
  const auto it = app.settingsCopy.values.find(number);
  if (it == app.settingsCopy.values.end()) return std::nullopt;
  const std::string_view text = trimSpace(it->second);
  long long value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The number must use up the whole text, so "3.5" gives no value rather than 3.
  if (ec != std::errc{} || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

// Homing is required because without it machine zero says nothing about where the ends of travel
// are.
bool jogLimitsApply(AppContext& app, const SoftLimitBox& box) {
  return machineConnected(app) && profileInUse(app).softLimits && homingEnabled(app) && box.valid;
}

bool jogBoxHas(const SoftLimitBox& box, int axis) {
  return axis == 0 ? box.hasX : axis == 1 ? box.hasY : box.hasZ;
}

// The avoid regions as last built, with the full key they were built for: the hash only narrows
// the search, so two sets of avoid areas whose hashes collide never share regions.
struct JogAvoidCache {
  // False until the first build, so the starting key of 0 can never pass for a match.
  bool valid = false;
  uint32_t key = 0;
  std::vector<double> values;
  JogAvoid regions;
};

JogAvoidCache& jogAvoidCache() {
  static JogAvoidCache cache;
  return cache;
}

// One round of a one-at-a-time hash, fed 32 bits at a time; the order of the values matters, and
// overflow wraps harmlessly in unsigned arithmetic.
void jogMix(uint32_t& h, uint32_t v) {
  h += v;
  h += h << 10;
  h ^= h >> 6;
}

// Each value's bits are scrambled before they are mixed in: values that differ only in their last
// bits (a clearance nudged by a hundredth) would otherwise spread poorly.
void jogKeyValue(AvoidCacheKey& key, double v) {
  // The plain value is kept as well, since the cache compares the values themselves and not only
  // the hash.
  key.values.push_back(v);
  uint64_t bits = std::bit_cast<uint64_t>(v);
  bits ^= bits >> 30;
  bits *= 0xbf58476d1ce4e5b9ULL;
  bits ^= bits >> 27;
  bits *= 0x94d049bb133111ebULL;
  bits ^= bits >> 31;
  // Folds the upper half into the lower one, so that all 64 bits affect the 32-bit hash.
  jogMix(key.hash, static_cast<uint32_t>(bits ^ (bits >> 32)));
}

void jogKeyObject(AvoidCacheKey& key, const DocObjectData& object) {
  // An object marked as an avoid area is taken whole, children included, so a marked group is not
  // searched further; an unmarked group is searched for marked children.
  if (object.avoid) {
    key.avoidObjects = true;
    jogKeyValue(key, object.id);
    jogKeyValue(key, object.clearance);
    jogKeyValue(key, object.passOver ? 1 : 0);
    for (const Path& path : objectPaths(object)) {
      // The vertex count goes in ahead of the vertices, so the same numbers split differently
      // between paths give a different key.
      jogKeyValue(key, static_cast<double>(path.verts.size()));
      jogKeyValue(key, path.closed ? 1 : 0);
      for (const PathVertex& v : path.verts)
        for (double x : {v.p.x, v.p.y, double(v.kind), v.bulge, v.c1.x, v.c1.y, v.c2.x, v.c2.y}) jogKeyValue(key, x);
    }
    return;
  }
  if (object.kind == ObjKind::group)
    for (const DocObject& child : object.children)
      if (child) jogKeyObject(key, *child);
}

std::array<double, 3> jogWorkOffset(const AppContext& app) {
  const auto& w = app.machineStatus.workOffset;
  return {w[0], w[1], w[2]};
}

std::array<double, 3> jogMachinePosition(const AppContext& app) {
  const auto& m = app.machineStatus.report.mpos;
  return {m[0], m[1], m[2]};
}

// Work position is machine position less the offset: machine X -100 with an offset of -150 is work
// X 50.
Vec3 jogWorkPoint(const std::array<double, 3>& machine, const std::array<double, 3>& offset) {
  return {machine[0] - offset[0], machine[1] - offset[1], machine[2] - offset[2]};
}

// The Z feed is for purely vertical jogs; once X or Y takes part, the XY feed applies.
double jogFeedFor(const MachineProfile& p, int dirX, int dirY, int dirZ) {
  return dirX == 0 && dirY == 0 && dirZ != 0 ? p.jogFeedZ : p.jogFeedXY;
}

// The letter serves the short status message and the text serves the full list with the travel
// range.
struct JogTravelProblem {
  char axis = 'X';
  std::string text;
};

std::vector<JogTravelProblem> jogTravelProblems(AppContext& app, const std::vector<double>& point, double tolerance) {
  const SoftLimitBox box = softLimitBox(app);
  std::vector<JogTravelProblem> out;
  if (!box.valid) return out;
  // A point may hold fewer than three values; with only X and Y given, Z is not checked.
  const size_t n = std::min<size_t>(point.size(), 3);
  for (size_t a = 0; a < n; ++a) {
    if (!jogBoxHas(box, static_cast<int>(a))) continue;
    const double v = point[a];
    // With travel from -300 to 0 and a tolerance of 0.01, a value of 0.005 passes and 0.02 is
    // reported.
    if (!(v < box.min[a] - tolerance || v > box.max[a] + tolerance)) continue;
    const char letter = axisLetter(static_cast<int>(a));
    out.push_back({letter, std::string(1, letter) + " " + formatFixedTrimmed(v, 1) + " (travel " +
                               formatFixedTrimmed(box.min[a], 1) + " .. " + formatFixedTrimmed(box.max[a], 1) + ")"});
  }
  return out;
}

}  // namespace

std::vector<double> jogStepsOf(const AppContext& app, const MachineProfile& profile) {
  // An empty list or the untouched defaults leave the choice to the unit setting; any other list
  // is used as it stands, even with inches on.
  if (!profile.jogSteps.empty() && profile.jogSteps != kJogDefaultSteps) return profile.jogSteps;
  return app.settings.inches ? kJogInchSteps : kJogDefaultSteps;
}

std::vector<double> currentJogSteps(AppContext& app) { return jogStepsOf(app, profileInUse(app)); }

double currentJogStep(AppContext& app) {
  const std::vector<double> steps = currentJogSteps(app);
  const int32_t last = static_cast<int32_t>(steps.size()) - 1;
  // The stored index may come from a longer list, so it is clamped: index 5 with four steps gives
  // the fourth. The list is never empty, because jogStepsOf falls back to the built-in steps.
  return steps[static_cast<size_t>(std::clamp(machineJobsOf(app).jogStepIndex, 0, last))];
}

std::string jogStepsText(const AppContext& app, const MachineProfile& profile) {
  std::string out;
  for (double step : jogStepsOf(app, profile)) {
    if (!out.empty()) out += ", ";
    out += formatStepLength(app, step);
  }
  return out;
}

std::string formatStepLength(const AppContext& app, double mm) { return formatCoord(toUserUnits(app, mm), 4); }

bool homingEnabled(const AppContext& app) {
  const std::optional<long long> v = jogSettingInteger(app, 22);
  // The setting is a set of bits of which the lowest turns homing on, so both 1 and 9 mean enabled
  // and 8 alone does not. A missing or unreadable setting counts as off.
  return v && (*v & 1) != 0;
}

// Learns for each axis whether machine coordinates run positive (1) or negative (-1) from zero; 0
// means not known yet. A sign once found is kept until the link drops or a homing run ends.
void updateAxisSigns(AppContext& app) {
  MachineJobsState& mj = machineJobsOf(app);
  if (!machineConnected(app)) {
    mj.axisSigns = {0, 0, 0};
    return;
  }
  const ControllerState now = app.machineStatus.report.state;
  // Homing can set machine zero anew, so the signs are learned again. The previous state must be
  // compared before the next line overwrites it.
  if (mj.lastControllerState == ControllerState::home && now != ControllerState::home) mj.axisSigns = {0, 0, 0};
  mj.lastControllerState = now;
  const std::optional<long long> setting22 = jogSettingInteger(app, 22);
  const bool forceOrigin = app.machineStatus.firmware == FirmwareKind::grblHal && setting22 && (*setting22 & 8) != 0;
  const StatusReport& r = app.machineStatus.report;
  for (int a = 0; a < 3; ++a) {
    int32_t& sign = mj.axisSigns[static_cast<size_t>(a)];
    if (sign != 0) continue;
    if (forceOrigin) {
      sign = 1;
    } else if (r.hasMPos) {
      const double p = r.mpos[static_cast<size_t>(a)];
      // Close to zero the direction cannot be told: 0.3 leaves the sign unknown, -1 gives -1.
      sign = p > 0.5 ? 1 : p < -0.5 ? -1 : 0;
    }
  }
}

SoftLimitBox softLimitBox(AppContext& app) {
  const MachineProfile p = currentMachine(app);
  std::array<double, 3> t = p.travel;
  for (int a = 0; a < 3; ++a) {
    // The profile's travel comes first; only an axis without one falls back on controller settings
    // 130 to 132, the maximum travel of X, Y and Z.
    if (t[static_cast<size_t>(a)] > 0) continue;
    const auto it = app.settingsCopy.values.find(130 + a);
    double v = 0;
    if (it != app.settingsCopy.values.end() && parseFloat(trimSpace(it->second), v)) t[static_cast<size_t>(a)] = v;
  }
  SoftLimitBox box;
  // X and Y must both be known for a valid box, while Z may be missing.
  if (!(t[0] > 0) || !(t[1] > 0)) return box;
  box.valid = true;
  box.hasX = box.hasY = true;
  box.hasZ = t[2] > 0;
  // Only fills in the Z bounds; hasZ stays false, so the checks here skip that axis.
  if (!box.hasZ) t[2] = 100;
  const MachineJobsState& mj = machineJobsOf(app);
  for (size_t a = 0; a < 3; ++a) {
    if (mj.axisSigns[a] == 1) {
      box.min[a] = 0;
      box.max[a] = t[a];
    } else {
      // An unknown sign is treated as negative: 300 mm of travel gives -300 to 0, and 0 to 300
      // only once the sign is 1.
      box.min[a] = -t[a];
      box.max[a] = 0;
    }
  }
  return box;
}

bool softLimitsActive(AppContext& app) { return jogLimitsApply(app, softLimitBox(app)); }

std::array<double, 3> jogStartPosition(const AppContext& app) {
  if (!app.machineJobs) return jogMachinePosition(app);
  const MachineJobsState& mj = *app.machineJobs;
  // Status reports lag behind, so a jog sent shortly after another starts from the earlier target:
  // two quick 10 mm steps from X0 aim at 10 and then 20. The 0.6 on the controller clock bridges
  // the time until the controller reports the jog state.
  if (mj.jogUnderway && (app.machineStatus.report.state == ControllerState::jog || controllerClock() - mj.lastJogTime < 0.6))
    return mj.lastJogTarget;
  return jogMachinePosition(app);
}

// Shortens each axis on its own and returns the move unchanged when the limits do not apply. With
// travel from -300 to 0, a start at -4 and a move of +10, the result is +4.
std::array<double, 3> clampToSoftLimits(AppContext& app, const std::array<double, 3>& move) {
  std::array<double, 3> out = move;
  const SoftLimitBox box = softLimitBox(app);
  if (!jogLimitsApply(app, box)) return out;
  const std::array<double, 3> s = jogStartPosition(app);
  for (size_t a = 0; a < 3; ++a) {
    const double m = move[a];
    if (!jogBoxHas(box, static_cast<int>(a)) || m == 0) continue;
    double end = s[a] + m;
    // std::max / std::min would keep a NaN bound; the start stands in for it.
    if (m > 0) {
      // The start is part of the bound, so an axis already outside is never driven backwards: at 5
      // with a limit of 0, a move of +10 becomes 0, while -10 is still allowed in full.
      const double cap = std::isnan(box.max[a]) ? s[a] : std::max(s[a], box.max[a]);
      end = std::min(end, cap);
    } else {
      const double floor = std::isnan(box.min[a]) ? s[a] : std::min(s[a], box.min[a]);
      end = std::max(end, floor);
    }
    const double r = end - s[a];
    // A remainder under 0.0001 mm counts as none, so an axis already at its end drops out of the
    // jog.
    out[a] = std::abs(r) < 1e-4 ? 0 : r;
  }
  return out;
}

// Depends only on the box being valid, not on soft limits being in force; an empty text means no
// problem was found.
std::string travelProblems(AppContext& app, const std::vector<double>& point, double tolerance) {
  std::string out;
  for (const JogTravelProblem& p : jogTravelProblems(app, point, tolerance)) {
    if (!out.empty()) out += ", ";
    out += p.text;
  }
  return out;
}

// True means the target should not be used, and the status line then already names the axes. The
// point is in machine coordinates, like the box.
bool targetBeyondTravel(AppContext& app, const std::string& what, const std::array<double, 3>& point) {
  if (!jogLimitsApply(app, softLimitBox(app))) return false;
  const std::vector<JogTravelProblem> problems = jogTravelProblems(app, {point[0], point[1], point[2]}, 0.01);
  if (problems.empty()) return false;
  std::string axes;
  for (const JogTravelProblem& p : problems) {
    if (!axes.empty()) axes += ", ";
    axes += p.axis;
  }
  setStatus(app, "Soft limits: " + what + " goes past " + axes);
  return true;
}

// Needs an open document. The radius, side and sheet go in first, so changing any of them makes
// the cached regions stale even if the objects stay the same.
AvoidCacheKey machineAvoidKey(const AppContext& app, double toolRadius) {
  AvoidCacheKey key;
  jogKeyValue(key, toolRadius);
  const DocumentData& doc = *app.document;
  jogKeyValue(key, doc.activeSide);
  jogKeyValue(key, doc.activeSheet);
  for (const DocObject& obj : doc.objects)
    if (obj && obj->sheet == doc.activeSheet && (!doc.job.doubleSided || obj->side == doc.activeSide))
      jogKeyObject(key, *obj);
  return key;
}

// Takes the largest tool radius, from the job if it has one and otherwise from the sheet's visible
// operations; 0 when neither gives a tool.
double machineAvoidToolRadius(AppContext& app) {
  double r = 0;
  if (const auto& job = machineJobsOf(app).job)
    for (const Toolpath& tp : job->toolpaths)
      if (tp && tp->tool) r = std::max(r, toolRadius(*tp->tool));
  if (r > 0) return r;
  for (const Toolpath& tp : sheetOperations(app))
    if (tp && tp->tool && tp->visible) r = std::max(r, toolRadius(*tp->tool));
  return r;
}

MachineAvoid machineAvoidRegions(AppContext& app) {
  MachineAvoid out;
  if (!machineConnected(app) || !profileInUse(app).keepOutAvoid || !machineJobsOf(app).stockPlaced ||
      !app.document)
    return out;
  const double r = machineAvoidToolRadius(app);
  AvoidCacheKey key = machineAvoidKey(app, r);
  if (!key.avoidObjects) return out;
  JogAvoidCache& cache = jogAvoidCache();
  // Building the regions is skipped while the hash and the full list of values both match the last
  // build.
  if (!cache.valid || cache.key != key.hash || cache.values != key.values) {
    const DocumentData& doc = *app.document;
    cache.regions = buildJogAvoid(sheetAvoidShapes(app, doc.activeSide, doc.activeSheet), r);
    cache.key = key.hash;
    cache.values = std::move(key.values);
    cache.valid = true;
  }
  if (jogAvoidEmpty(cache.regions)) return out;
  out.valid = true;
  out.regions = cache.regions;
  // Safe height and work offset are read on each call because neither is part of the cache key.
  out.safeHeight = safeZHeight(app);
  out.workOffset = jogWorkOffset(app);
  return out;
}

bool toolInAvoidArea(AppContext& app) {
  const MachineAvoid a = machineAvoidRegions(app);
  if (!a.valid) return false;
  // Uses the reported position, not the target of a jog still underway.
  const Vec3 p = jogWorkPoint(jogMachinePosition(app), a.workOffset);
  return positionForbidden(a.regions, p.x, p.y, p.z, a.safeHeight);
}

// Returns true only when a jog was posted. It may post a shorter move than was asked for and still
// return true, with the reason on the status line if an avoid area cut it short.
bool clipJog(AppContext& app, const std::array<double, 3>& move, double feed) {
  std::array<double, 3> c = clampToSoftLimits(app, move);
  const MachineAvoid a = machineAvoidRegions(app);
  bool stoppedByAvoid = false;
  Vec3 start;
  if (a.valid && c != std::array<double, 3>{0, 0, 0}) {
    start = jogWorkPoint(jogStartPosition(app), a.workOffset);
    const Vec3 end{start.x + c[0], start.y + c[1], start.z + c[2]};
    // The fraction scales all axes alike, so the direction is kept: a move of 100, 50 allowed to
    // 0.25 becomes 25, 12.5.
    const double k = allowedMoveFraction(a.regions, start, end, a.safeHeight);
    if (k < 1) {
      for (double& v : c) {
        v *= k;
        if (std::abs(v) < 1e-4) v = 0;
      }
      stoppedByAvoid = true;
    }
  }
  const std::string line = jogCommand({c[0], c[1], c[2]}, feed, false, true);
  if (stoppedByAvoid) {
    const bool inside = positionForbidden(a.regions, start.x, start.y, start.z, a.safeHeight);
    setStatus(app, inside ? "In an avoid area: jog up or out only" : "Stopped at an avoid area");
    if (line.empty()) return false;
  } else if (line.empty()) {
    // A request for no movement at all ends quietly; the message below is for a move that the
    // limits reduced to nothing.
    if (move == std::array<double, 3>{0, 0, 0}) return false;
    std::string axes;
    for (int i = 0; i < 3; ++i) {
      if (move[static_cast<size_t>(i)] == 0) continue;
      if (!axes.empty()) axes += ", ";
      axes += axisLetter(i);
    }
    setStatus(app, "Soft limits: " + axes + " at the end of travel");
    return false;
  }
  MachineJobsState& mj = machineJobsOf(app);
  // The start must be read before the three fields below change, because jogStartPosition decides
  // by them.
  const std::array<double, 3> s = jogStartPosition(app);
  mj.lastJogTarget = {s[0] + c[0], s[1] + c[1], s[2] + c[2]};
  mj.jogUnderway = true;
  mj.lastJogTime = controllerClock();
  machineJobsHooks().postJog(line);
  return true;
}

void jogStep(AppContext& app, int dirX, int dirY, int dirZ) {
  if (!canJog(app)) return;
  const double step = currentJogStep(app);
  clipJog(app, {dirX * step, dirY * step, dirZ * step}, jogFeedFor(currentMachine(app), dirX, dirY, dirZ));
  app.redrawRequested = true;
}

void jogToward(AppContext& app, int dirX, int dirY, int dirZ) {
  if (!canJog(app)) return;
  const MachineProfile p = currentMachine(app);
  // One long jog, capped at 1000 mm and at the shortest known travel: 1200, 800 and an unset Z
  // give 800. clipJog then shortens it to what is allowed.
  double length = p.travel[0] > 0 ? std::min(p.travel[0], 1000.0) : 1000.0;
  for (size_t a = 1; a < 3; ++a)
    if (p.travel[a] > 0) length = std::min(length, p.travel[a]);
  clipJog(app, {dirX * length, dirY * length, dirZ * length}, jogFeedFor(p, dirX, dirY, dirZ));
}

void cancelJog(AppContext& app) {
  postToLink(MsgKind::mkJogCancel);
  // The old target will not be reached, so the next jog has to start from the reported position
  // again.
  machineJobsOf(app).jogUnderway = false;
  app.redrawRequested = true;
}

}  // namespace mirsel
