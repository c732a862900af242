/*
 * Plays the text of a probing routine on a simple geometric model and records where the tool goes.
 * buildProbeScene sizes the stock, picks the starting plate and tool position, and passes the
 * lines from probingGcode through playProbeLines to playLine, which turns them into steps by way
 * of travel and addStep. The builder's pos and plate carry over from line to line and pass to
 * pass, so steps must be added in playing order. Routines are written for the front-left corner;
 * the back-right pass plays such a routine with mirror set.
 */
#include "machinejobs/probescene.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

#include "base/floattext.h"
#include "post/probing.h"

namespace mirsel {

namespace {

using ScenePoint = std::array<double, 3>;

// The operator texts of the routine's pauses that move the plate.
constexpr std::string_view kSceneLayOnBed =
    "Lay the plate flat on the bed beside the stock, its clip still on, and jog the tool over it, a few mm above";
constexpr std::string_view kSceneLayUnderTool =
    "Raise the tool, lay the plate flat on the stock under it, its clip on, and jog down to a few mm above it";

// Holds the state of the playback. The position pos is in scene coordinates even while mirror is
// set; only playLine converts to the routine's coordinates and back.
struct SceneBuilder {
  ProbeScene scene;
  // In mm: s is the plate's edge length, t its thickness, lip its overhang past the stock's edges,
  // r the tool's radius and thick the stock's height above the bed.
  double s = 5, t = 0.5, lip = 0, r = 0, thick = 0;
  bool routineXY = false;  // the routine probes X or Y
  bool bedZ = false;       // the routine ends with a Z touch on the bed
  ScenePoint pos{};
  PlateMode plate = PlateMode::none;
  bool plateMoved = false;
  bool mirror = false;

  // A half turn about the stock's centre in plan, with z kept. It is its own inverse, so the same
  // call converts in both directions.
  ScenePoint mirrored(const ScenePoint& p) const {
    return mirror ? ScenePoint{scene.sizeX - p[0], scene.sizeY - p[1], p[2]} : p;
  }

  // Each step starts where the last one ended. It also uses up the pending plateMoved, so a plate
  // move shows on the first step after it and on no other.
  void addStep(const ScenePoint& to, int32_t kind, int32_t axis) {
    ProbeAnimStep st;
    st.from = pos;
    st.to = to;
    st.kind = kind;
    st.axis = axis;
    st.isTravel = kind == 0;
    st.plateMoved = plateMoved;
    st.plate = plate;
    scene.steps.push_back(st);
    plateMoved = false;
    pos = to;
  }
  void travel(const ScenePoint& to) {
    // A move to the present position adds no step, and a pending plate move then waits for the
    // next real one.
    if (to != pos) addStep(to, 0, 0);
  }
  void movePlate(PlateMode m) {
    plate = m;
    plateMoved = true;
  }

  // Over the plate hooked on the front-left corner, in that corner's terms.
  bool overCornerPlate(double x, double y) const {
    // The plate spans -lip to s - lip on both axes, widened by the tool's radius because the
    // tool's edge touches first: s 50, lip 10 and r 3 give -13 to 43.
    const double lo = -lip - r, hi = s - lip + r;
    return x >= lo && x <= hi && y >= lo && y <= hi;
  }
  // The scene z at which a tool coming down at this point stops. The plate is tried first, then
  // the stock's top at 0, then the bed at -thick; a plate on the bed has its top at t - thick.
  double surfaceHeightAt(double x, double y) const {
    const double d = s / 2 + r;
    switch (plate) {
      case PlateMode::frontLeft:
        if (overCornerPlate(x, y)) return t;
        break;
      case PlateMode::backRight:
        if (overCornerPlate(scene.sizeX - x, scene.sizeY - y)) return t;
        break;
      case PlateMode::underTool:
        if (std::abs(x - scene.origin[0]) <= d && std::abs(y - scene.origin[1]) <= d) return t;
        break;
      case PlateMode::onBed:
        if (std::abs(x - scene.bedPlateCentre[0]) <= d && std::abs(y - scene.bedPlateCentre[1]) <= d) return t - thick;
        break;
      case PlateMode::none:
        break;
    }
    if (!routineXY && !bedZ) return 0;
    bool overStock = x >= -r && y >= -r;
    // Without a centred scene the stock has no far edges here: everything right of and behind the
    // front-left corner counts as stock.
    if (scene.centred) overStock = overStock && x <= scene.sizeX + r && y <= scene.sizeY + r;
    return overStock ? 0 : -thick;
  }

  // The plate laid flat on the bed: up, over the bed plate, down to a few mm above it.
  void layPlateOnBed() {
    movePlate(PlateMode::onBed);
    // The rise comes before the sideways move so that the tool clears the stock and a plate on it.
    // Each call reads the pos left by the one before.
    travel({pos[0], pos[1], std::max(pos[2], t + 5)});
    travel({scene.bedPlateCentre[0], scene.bedPlateCentre[1], pos[2]});
    travel({pos[0], pos[1], t - thick + 5});
  }

  void playLine(const std::string& line, std::array<double, 3>& offset, bool& relative) {
    // Comments are cut off for the words, but the pause texts and "not zeroed" are later looked
    // for in the whole line.
    const std::string_view code = std::string_view(line).substr(0, line.find('('));
    std::string command;
    double value[3] = {0, 0, 0};
    bool given[3] = {false, false, false};
    int order[3] = {0, 0, 0};
    int count = 0;
    size_t at = 0;
    while (at < code.size()) {
      while (at < code.size() && code[at] == ' ') ++at;
      size_t end = at;
      while (end < code.size() && code[end] != ' ') ++end;
      if (end == at) break;
      const std::string_view word = code.substr(at, end - at);
      at = end;
      if (command.empty()) {
        command = word;
        continue;
      }
      const int axis = word[0] == 'X' ? 0 : word[0] == 'Y' ? 1 : word[0] == 'Z' ? 2 : -1;
      double v = 0;
      if (axis < 0 || !parseFloat(word.substr(1), v)) continue;
      // Axes are kept in the order they are first named, since a probing line with several of them
      // becomes one step per axis in that order.
      if (!given[axis]) order[count++] = axis;
      given[axis] = true;
      value[axis] = v;
    }
    const ScenePoint here = mirrored(pos);  // the tool in routine coordinates
    if (command == "G90") {
      relative = false;
    } else if (command == "G91") {
      relative = true;
    } else if (command == "G10") {
      // The offset is chosen so that the present position reads as the given value: at X -13, a
      // G10 with X-3 gives -10, and a later absolute X0 goes to -10.
      for (int a = 0; a < 3; ++a)
        if (given[a]) offset[a] = here[a] - value[a];
    } else if (command == "G0") {
      ScenePoint target = here;
      for (int a = 0; a < 3; ++a)
        if (given[a]) target[a] = relative ? here[a] + value[a] : value[a] + offset[a];
      travel(mirrored(target));
    } else if (command == "G38.2") {
      for (int k = 0; k < count; ++k) {
        const int a = order[k];
        ScenePoint target = mirrored(pos);
        // The side of the tool meets the lip whatever distance the word asks for.
        if (a < 2) target[a] = -lip - r;
        ScenePoint to = mirrored(target);
        if (a == 2) to[2] = surfaceHeightAt(pos[0], pos[1]);
        addStep(to, 1, a);
      }
      if (count > 0 && line.find("not zeroed") != std::string::npos) scene.steps.back().notZeroed = true;
    } else if (command == "M0") {
      // The pause is recognised by its exact wording. If the routine's text and these constants
      // differ, the pause moves no plate and later Z touches end at the wrong height.
      if (line.find(kSceneLayOnBed) != std::string::npos) {
        layPlateOnBed();
      } else if (line.find(kSceneLayUnderTool) != std::string::npos) {
        // The tool rises before the plate goes under it, and origin then records the plate's
        // centre for surfaceHeightAt.
        travel({pos[0], pos[1], t + 5});
        movePlate(PlateMode::underTool);
        scene.origin = {pos[0], pos[1]};
      }
    }
  }

  void playProbeLines(const std::vector<std::string>& lines) {
    // Offsets and distance mode start afresh on each call, so a second pass takes nothing from the
    // zero set by the first.
    std::array<double, 3> offset{};
    bool relative = false;
    for (const std::string& line : lines) playLine(line, offset, relative);
  }

  // Where the tool begins for a routine of these ticks.
  ScenePoint startPoint(const ProbeSetup& st) const {
    const bool xy = st.probeX || st.probeY;
    if (!xy && !bedZ) return {0, 0, t + 5};
    if (!xy) return {-15 - s / 2, s / 2, t - thick + 5};
    if (st.probeZ || (st.probeX && st.probeY)) return {-lip, -lip, t + 5};
    // For a single axis the tool starts 20 mm outside the lip, midway along the plate and 3 mm
    // below its top, so that it meets the plate's side.
    if (st.probeX) return {-lip - 20, s / 2 - lip, t - 3};
    return {s / 2 - lip, -lip - 20, t - 3};
  }
};

}  // namespace

bool sceneHasBedZ(const ProbeSetup& setup, const ProbeSceneParams& params) {
  return setup.probeZ && !params.zeroOnStock;
}

ProbeScene buildProbeScene(const ProbeSetup& setup, const ProbeSceneParams& params) {
  SceneBuilder b;
  b.s = params.plateSize >= 5 ? params.plateSize : 5;
  b.t = params.plateThickness >= 0.5 ? params.plateThickness : 0.5;
  b.lip = params.lip;
  b.r = params.toolDiameter / 2;
  b.thick = params.jobThickness;
  b.routineXY = setup.probeX || setup.probeY;
  b.bedZ = sceneHasBedZ(setup, params);
  ProbeScene& sc = b.scene;
  sc.sizeX = 2 * b.s + 60;
  sc.sizeY = b.s + 70;
  sc.centred = b.routineXY && (setup.centreMode == CentreMode::twoCorners || setup.centreMode == CentreMode::mark);
  sc.bedPlateCentre = {-15 - b.s / 2, sc.centred ? sc.sizeY / 2 : b.s / 2};
  if (sc.centred) sc.origin = {sc.sizeX / 2, sc.sizeY / 2};

  ProbeSetup routine = setup;
  routine.probeCorner = ProbeCorner::frontLeft;
  routine.probePlateX = routine.probePlateY = b.lip;
  GcodeJob job;
  job.xLength = sc.sizeX;
  job.yLength = sc.sizeY;
  job.zLength = b.thick;
  // Z zero is the stock's top unless the routine ends on the bed.
  job.zZeroTop = !b.bedZ;

  if (b.routineXY && setup.centreMode == CentreMode::twoCorners) {
    b.plate = PlateMode::frontLeft;
    ProbeSetup first = routine;
    first.centreMode = CentreMode::none;
    first.zOnBed = false;
    b.pos = sc.start = b.startPoint(first);
    b.playProbeLines(probingGcode(first, params.toolDiameter, job, false));
    // The back-right pass: the plate is hooked over the far corner and the routine drawn mirrored.
    ProbeSetup second = first;
    second.probeZ = false;
    // The second pass's start in its own corner's terms (see startPoint), without a Z touch.
    const ScenePoint o = b.startPoint(second);
    // With X and Y both probed and lip 10, the start is (-10, -10), 5 mm above the plate; on a 160
    // by 120 stock it lands at (170, 130).
    const double ox = o[0], oy = o[1], dz = o[2] - b.t;
    b.movePlate(PlateMode::backRight);
    b.mirror = true;
    b.travel({b.pos[0], b.pos[1], std::max(b.t + 5, b.pos[2])});
    b.travel({sc.sizeX - ox, sc.sizeY - oy, b.pos[2]});
    b.travel({b.pos[0], b.pos[1], b.t + dz});
    b.playProbeLines(probingGcode(second, params.toolDiameter, job, false));
    b.mirror = false;
    if (b.bedZ) {
      b.layPlateOnBed();
      b.addStep({b.pos[0], b.pos[1], b.t - b.thick}, 1, 2);
      // Retracts to 5 mm above the higher of stock and plate, both measured from the bed: thick 8
      // and t 10 give z 7.
      b.travel({b.pos[0], b.pos[1], std::max(b.thick, b.t) + 5 - b.thick});
    }
    sc.initialPlate = PlateMode::frontLeft;
  } else if (b.routineXY && setup.centreMode == CentreMode::mark) {
    b.plate = PlateMode::none;
    b.pos = sc.start = {sc.sizeX / 2, sc.sizeY / 2, 2.0};
    job.xOrigin = sc.sizeX / 2;
    job.yOrigin = sc.sizeY / 2;
    b.playProbeLines(probingGcode(routine, params.toolDiameter, job, false));
    sc.initialPlate = PlateMode::none;
  } else {
    // Set directly, not through movePlate, so that the first step does not report the plate as
    // moved.
    b.plate = b.routineXY ? PlateMode::frontLeft : b.bedZ ? PlateMode::onBed : PlateMode::underTool;
    sc.initialPlate = b.plate;
    b.pos = sc.start = b.startPoint(routine);
    // Only the routine's text is made for this larger job; the pictured stock keeps sizeX and
    // sizeY.
    job.xLength = job.yLength = 1000;
    b.playProbeLines(probingGcode(routine, params.toolDiameter, job, false));
  }
  return sc;
}

}  // namespace mirsel
