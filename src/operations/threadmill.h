// The Thread Mill operation: a screw thread cut round the centre of each chosen vector by helical
// interpolation, inside a hole or round a stud, one turn per band of teeth. The record and its JSON,
// the table of standard sizes, the generator and the derived values the form shows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/json.h"
#include "geometry/types.h"
#include "toolpaths/opparams.h"
#include "toolpaths/toolpath.h"

namespace mirsel {

enum class ThreadSide : uint8_t { internal = 0, external = 1 };
// Scoped: the rope builder has a twist hand with the same value names.
enum class ThreadHand : uint8_t { thRight = 0, thLeft = 1 };

struct ThreadMillParams {
  double startDepth = 0;
  double cutDepth = 10;
  ThreadSide side = ThreadSide::internal;
  ThreadHand hand = ThreadHand::thRight;
  CutDirection direction = CutDirection::climb;
  bool useVectorSize = true;
  double diameter = 6;
  double pitch = 1;
  bool tpi = false;
  double threadDepth = 0;  // 0: the standard depth
  int32_t passes = 1;
  bool springPass = false;
};

struct ThreadPreset {
  const char* name;
  double diameter;
  double pitch;
};

struct ThreadHole {
  double x = 0, y = 0;
  double diameter = 0;
};

struct ThreadLevel {
  double z = 0;
  int32_t turns = 0;
};

inline constexpr int kThreadPresetCount = 25;
extern const ThreadPreset threadPresets[kThreadPresetCount];

// Most turns one thread is cut with; a longer thread (a tiny pitch) gives no moves.
inline constexpr double kMaxThreadTurns = 100000;

ThreadMillParams initThreadMillParams();
Json threadMillToJson(const ThreadMillParams& p);
ThreadMillParams threadMillFromJson(const Json& node);

std::vector<ThreadHole> threadHoles(const std::vector<Path>& paths, const ThreadMillParams& p);
std::vector<ThreadLevel> threadLevels(const ThreadMillParams& p, const ToolData& tool, double zBottom, double zTop);
double defaultThreadDepth(double pitch, ThreadSide side);
double threadDepthOf(const ThreadMillParams& p);
// (start radius, final radius) of the cut.
std::pair<double, double> threadRadii(const ThreadMillParams& p, double diameter);
bool threadToolFits(const ToolData& tool, const ThreadMillParams& p, double diameter);
bool threadCutsUpward(const ThreadMillParams& p);
double threadPrepDiameter(const ThreadMillParams& p, double diameter);
double vectorThreadDiameter(const Path& path);
// Index of the first preset within 0.001 in diameter and 0.0001 in pitch, or -1.
int threadPresetIndex(double diameter, double pitch);

Toolpath threadMillOp(const std::vector<Path>& paths, const Tool& tool, const ThreadMillParams& params,
                      const OpSetup& setup, const std::string& name);

}  // namespace mirsel
