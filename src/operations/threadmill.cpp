/*
 * Builds thread milling toolpaths in which the tool circles each hole or stud while moving one
 * pitch in height per turn. threadMillOp takes positions and diameters from threadHoles, heights
 * from threadLevels and the first and last cutting radius from threadRadii, then nests its work as
 * holes, radial passes and height bands. Each band is a half-circle lead-in, a helix of quarter
 * arcs and a half-circle lead-out. Side, hand and cut direction together decide which way the tool
 * circles and whether it climbs or descends. The parameters are stored as and restored from JSON,
 * and a preset table supplies common sizes.
 */
#include "operations/threadmill.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "base/jsontree.h"
#include "geometry/polyline.h"
#include "toolpaths/buildutil.h"
#include "toolpaths/paramjson.h"
#include "tools/cutter.h"

namespace mirsel {

// Diameters and pitches are in millimetres; inch sizes give the pitch as 25.4 over the threads per
// inch, so 1/4"-20 has 6.35 and 1.27. threadPresetIndex returns positions in this table, so
// reordering it changes those indexes.
const ThreadPreset threadPresets[kThreadPresetCount] = {
    {"M3 x 0.5", 3, 0.5},
    {"M4 x 0.7", 4, 0.7},
    {"M5 x 0.8", 5, 0.8},
    {"M6 x 1", 6, 1},
    {"M8 x 1.25", 8, 1.25},
    {"M8 x 1 (fine)", 8, 1},
    {"M10 x 1.5", 10, 1.5},
    {"M10 x 1.25 (fine)", 10, 1.25},
    {"M12 x 1.75", 12, 1.75},
    {"M12 x 1.25 (fine)", 12, 1.25},
    {"M14 x 2", 14, 2},
    {"M16 x 2", 16, 2},
    {"M20 x 2.5", 20, 2.5},
    {"M24 x 3", 24, 3},
    {"#10-24 UNC", 4.826, 25.4 / 24},
    {"#10-32 UNF", 4.826, 25.4 / 32},
    {"1/4\"-20 UNC", 6.35, 25.4 / 20},
    {"1/4\"-28 UNF", 6.35, 25.4 / 28},
    {"5/16\"-18 UNC", 7.9375, 25.4 / 18},
    {"3/8\"-16 UNC", 9.525, 25.4 / 16},
    {"3/8\"-24 UNF", 9.525, 25.4 / 24},
    {"1/2\"-13 UNC", 12.7, 25.4 / 13},
    {"1/2\"-20 UNF", 12.7, 25.4 / 20},
    {"5/8\"-11 UNC", 15.875, 25.4 / 11},
    {"3/4\"-10 UNC", 19.05, 25.4 / 10},
};

ThreadMillParams initThreadMillParams() { return ThreadMillParams{}; }

// The keys must match those threadMillFromJson reads. The enums are written as plain integers, so
// renumbering their values would change the meaning of stored data.
Json threadMillToJson(const ThreadMillParams& p) {
  Json o = Json::object();
  o["startDepth"] = p.startDepth;
  o["cutDepth"] = p.cutDepth;
  o["side"] = static_cast<int32_t>(p.side);
  o["hand"] = static_cast<int32_t>(p.hand);
  o["direction"] = static_cast<int32_t>(p.direction);
  o["useVectorSize"] = p.useVectorSize;
  o["diameter"] = p.diameter;
  o["pitch"] = p.pitch;
  o["tpi"] = p.tpi;
  o["threadDepth"] = p.threadDepth;
  o["passes"] = p.passes;
  o["springPass"] = p.springPass;
  return o;
}

ThreadMillParams threadMillFromJson(const Json& node) {
  ThreadMillParams p;
  if (!node.is_object()) return p;
  p.startDepth = jsonNumber(node, "startDepth", p.startDepth);
  p.cutDepth = jsonNumber(node, "cutDepth", p.cutDepth);
  p.side = clampedEnum<ThreadSide>(node, "side", 1);
  p.hand = clampedEnum<ThreadHand>(node, "hand", 1);
  p.direction = clampedEnum<CutDirection>(node, "direction", 1);
  p.useVectorSize = jsonBool(node, "useVectorSize", p.useVectorSize);
  p.diameter = jsonNumber(node, "diameter", p.diameter);
  p.pitch = jsonNumber(node, "pitch", p.pitch);
  p.tpi = jsonBool(node, "tpi", p.tpi);
  p.threadDepth = jsonNumber(node, "threadDepth", p.threadDepth);
  p.passes = atLeastOne(node, "passes");
  p.springPass = jsonBool(node, "springPass", p.springPass);
  return p;
}

double vectorThreadDiameter(const Path& path) {
  if (!path.closed || path.verts.empty()) return 0;
  const Bounds b = pathBounds(path);
  // Averages width and height, so a slightly uneven outline of 10.2 by 9.8 counts as 10.
  return ((b.maxX - b.minX) + (b.maxY - b.minY)) / 2;
}

std::vector<ThreadHole> threadHoles(const std::vector<Path>& paths, const ThreadMillParams& p) {
  std::vector<ThreadHole> out;
  for (const Path& path : paths) {
    if (path.verts.empty()) continue;
    ThreadHole h;
    if (path.closed) {
      const Bounds b = pathBounds(path);
      h.x = (b.minX + b.maxX) / 2;
      h.y = (b.minY + b.maxY) / 2;
    } else {
      h.x = path.verts.front().p.x;
      h.y = path.verts.front().p.y;
    }
    if (p.useVectorSize) {
      // An open path has a position, its first vertex, but no size, so it can only be used with
      // the diameter set in the parameters.
      if (!path.closed) continue;
      h.diameter = vectorThreadDiameter(path);
    } else {
      h.diameter = p.diameter;
    }
    if (h.diameter > 0) out.push_back(h);
  }
  return out;
}

namespace {

// Full turns of a thread between two heights; above kMaxThreadTurns (or not a number) when the
// pitch asks for more than any machine would cut.
double turnCount(double pitch, double zBottom, double zTop) {
  // The small allowance keeps rounding noise from adding a turn to an exact fit. A height of 10
  // with pitch 1.5 gives 6.67 and so 7 turns; measured from the bottom these end 0.5 above zTop.
  return std::max(1.0, std::ceil((zTop - zBottom) / pitch - 1e-6));
}

}  // namespace

// A tool with one row of teeth gets a single band holding all the turns. With more rows each band
// is one turn and the bands lie that many pitches apart, the last pulled down so the teeth end
// with the thread: 10 turns and 4 rows start 0, 4 and 6 pitches above the bottom.
std::vector<ThreadLevel> threadLevels(const ThreadMillParams& p, const ToolData& tool, double zBottom, double zTop) {
  const double t = turnCount(p.pitch, zBottom, zTop);
  if (!(t <= kMaxThreadTurns)) return {};
  const int32_t turns = static_cast<int32_t>(t);
  const int32_t rows = threadMillTeeth(tool);
  if (rows <= 1) return {{zBottom, turns}};
  std::vector<ThreadLevel> out;
  const int32_t top = std::max(turns - rows, 0);
  for (int64_t k = 0; k < turns; k += rows) {
    out.push_back({zBottom + static_cast<double>(std::min<int64_t>(k, top)) * p.pitch, 1});
  }
  return out;
}

double defaultThreadDepth(double pitch, ThreadSide side) {
  return side == ThreadSide::internal ? pitch * 0.5413 : pitch * 0.6134;
}

double threadDepthOf(const ThreadMillParams& p) {
  return p.threadDepth > 0 ? p.threadDepth : defaultThreadDepth(p.pitch, p.side);
}

// Returns the radius the passes start from and the one they finish at; diameter is the outer
// diameter of the thread on both sides. For 10 with pitch 1.5 and the default depth, an internal
// thread grows from 4.188 to 5 and an external one shrinks from 5 to 4.080.
std::pair<double, double> threadRadii(const ThreadMillParams& p, double diameter) {
  const double depth = threadDepthOf(p);
  if (p.side == ThreadSide::internal) return {diameter / 2 - depth, diameter / 2};
  return {diameter / 2, diameter / 2 - depth};
}

bool threadToolFits(const ToolData& tool, const ThreadMillParams& p, double diameter) {
  if (p.side == ThreadSide::external) return true;
  return toolRadius(tool) < diameter / 2 - 0.001;
}

// Changing any one of side, direction or hand flips the result; an internal, climb-cut, right-hand
// thread goes upward. threadMillOp works out the same rule for itself, so the two must be changed
// together.
bool threadCutsUpward(const ThreadMillParams& p) {
  return ((p.side == ThreadSide::internal) != (p.direction == CutDirection::conventional)) !=
         (p.hand == ThreadHand::thLeft);
}

// The diameter to have ready before threading: an internal 10 with pitch 1.5 needs a hole of about
// 8.376, while an external thread starts from the full diameter.
double threadPrepDiameter(const ThreadMillParams& p, double diameter) {
  if (p.side == ThreadSide::external) return diameter;
  const double depth = p.threadDepth > 0 ? p.threadDepth : p.pitch * 0.5413;
  return diameter - 2 * depth;
}

int threadPresetIndex(double diameter, double pitch) {
  for (int i = 0; i < kThreadPresetCount; ++i) {
    if (std::fabs(threadPresets[i].diameter - diameter) < 0.001 && std::fabs(threadPresets[i].pitch - pitch) < 0.0001) {
      return i;
    }
  }
  return -1;
}

Toolpath threadMillOp(const std::vector<Path>& paths, const Tool& tool, const ThreadMillParams& params,
                      const OpSetup& setup, const std::string& name) {
  Toolpath tp = newOpToolpath(name, "Thread Mill", tool, setup);
  // The negated comparison also turns away a NaN pitch, and it keeps the division in turnCount
  // away from zero.
  if (!tool || !(params.pitch > 1e-6)) return tp;
  const std::vector<ThreadHole> holes = threadHoles(paths, params);
  if (holes.empty()) return tp;
  const double zTop = setup.materialTop - params.startDepth;
  const double zBottom = setup.materialTop - params.cutDepth;
  if (!(zTop - zBottom >= 1e-6)) return tp;
  // A pitch just above the limit would ask for millions of turns of four arcs each.
  if (!(turnCount(params.pitch, zBottom, zTop) <= kMaxThreadTurns)) return tp;

  const double Rt = toolRadius(*tool);
  std::vector<ThreadLevel> bands = threadLevels(params, *tool, zBottom, zTop);
  const bool ccw = (params.side == ThreadSide::internal) != (params.direction == CutDirection::conventional);
  const bool up = ccw != (params.hand == ThreadHand::thLeft);
  // threadLevels lists bands from the bottom up, so a descending cut has to take them in reverse.
  if (!up) std::reverse(bands.begin(), bands.end());
  // The lead arcs must meet the cutting circle while moving the same way at S. Inside a hole the
  // lead circle lies within the cutting circle and turns with it; around a stud it lies outside
  // and turns against it. Both cases come down to counterclockwise for climb.
  const bool leadCcw = params.direction == CutDirection::climb;
  const double stepAngle = ccw ? std::numbers::pi / 2 : -std::numbers::pi / 2;

  std::vector<Vec2> centres;
  for (const ThreadHole& h : holes) centres.push_back({h.x, h.y});
  const std::vector<int32_t> order = nearestNeighbourOrder(centres, {setup.homeX, setup.homeY});

  const double depth = threadDepthOf(params);
  const double clearance = std::max({depth, Rt / 2, 0.5});
  const double feed = feedRateMmPerMin(*tool);
  const int32_t passes = std::max(params.passes, 1);

  for (int32_t hi : order) {
    const ThreadHole& hole = holes[static_cast<size_t>(hi)];
    const double cx = hole.x, cy = hole.y, D = hole.diameter;
    if (params.side == ThreadSide::internal && !threadToolFits(*tool, params, D)) continue;
    const auto [start, final] = threadRadii(params, D);
    std::vector<double> radii;
    // Divides the depth evenly, with the last pass exactly on the final radius: 4.188 to 5 in two
    // passes gives 4.594 and 5.
    for (int32_t j = 1; j <= passes; ++j) radii.push_back(start + (final - start) * j / passes);
    if (params.springPass) radii.push_back(final);
    bool holeStarted = false;
    for (double R : radii) {
      const double r = params.side == ThreadSide::internal ? R - Rt : R + Rt;
      // Drops an internal pass whose radius the tool already fills, since its centre would have no
      // circle to follow.
      if (r < 0.0001) continue;
      const Vec2 A = params.side == ThreadSide::internal ? Vec2{cx, cy} : Vec2{cx + r + 2 * clearance, cy};
      const Vec2 S{cx + r, cy};
      const Vec2 L{(S.x + A.x) / 2, cy};
      // Scales the feed so that it holds at the thread's edge and not at the tool centre. With R 5
      // and a tool radius of 3, the centre runs at 0.4 of the feed in a hole and at 1.6 around a
      // stud.
      const double rate = feed * r / R;
      for (const ThreadLevel& band : bands) {
        const double low = band.z, high = band.z + band.turns * params.pitch;
        const double zs = up ? low : high, ze = up ? high : low;
        if (!holeStarted) {
          rapidAtSafe(*tp, A.x, A.y);
          plungeMove(*tp, A.x, A.y, zs, 0);
          holeStarted = true;
        } else {
          const double z = lastPosition(*tp).z;
          // Later bands and passes start from the lead-out point of the one before, so only the
          // height difference needs care: upwards is a rapid, downwards a plunge.
          if (zs > z + 1e-9) {
            rapidMove(*tp, A.x, A.y, zs);
          } else if (zs < z - 1e-9) {
            plungeMove(*tp, A.x, A.y, zs, 0);
          }
        }
        arcMove(*tp, S.x, S.y, zs, L.x, L.y, leadCcw, rate);
        const int64_t quarters = 4 * static_cast<int64_t>(band.turns);
        // Angle and height are computed from k and not summed up, so rounding does not build up
        // and the last quarter ends at ze. Each quarter changes the height by a quarter of the
        // pitch.
        for (int64_t k = 1; k <= quarters; ++k) {
          const double ang = static_cast<double>(k) * stepAngle;
          arcMove(*tp, cx + r * std::cos(ang), cy + r * std::sin(ang),
                  zs + (ze - zs) * static_cast<double>(k) / static_cast<double>(quarters), cx, cy, ccw, rate);
        }
        arcMove(*tp, A.x, A.y, ze, L.x, L.y, leadCcw, rate);
      }
    }
    // A hole whose passes were all dropped has no moves, so there is nothing to retract from.
    if (holeStarted) {
      const Vec3 last = lastPosition(*tp);
      rapidMove(*tp, last.x, last.y, setup.safeZ);
    }
  }
  estimateToolpathTime(*tp, 3000);
  return tp;
}

}  // namespace mirsel
