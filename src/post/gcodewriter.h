// The G-code writer: its input records, its result with the map from toolpaths to program lines,
// and the program that turns toolpaths into a machine program. Its working state and block engine
// are in gcodewriter_internal.h.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "post/avoidseam.h"
#include "post/postdef.h"
#include "toolpaths/toolpath.h"

namespace mirsel {

enum class ProbeCorner : uint8_t { frontLeft = 0, frontRight = 1, backLeft = 2, backRight = 3 };
enum class CentreMode : uint8_t { none = 0, twoCorners = 1, mark = 2 };

// Touch-plate probing choices.
struct ProbeSetup {
  bool probeAtStart = false;
  bool probeAtChanges = false;
  bool probeChangesZOnly = false;
  bool probeX = false, probeY = false, probeZ = false;
  ProbeCorner probeCorner = ProbeCorner::frontLeft;
  double probePlateX = 0, probePlateY = 0, probePlateZ = 0;
  double probeFeed = 1, probeDistance = 1;
  CentreMode centreMode = CentreMode::none;
  bool zOnBed = false;
};

// Job-wide input; lengths in mm.
struct GcodeJob {
  std::string fileName;
  std::string notes;
  double xLength = 0, yLength = 0, zLength = 0;
  double xOrigin = 0, yOrigin = 0;
  bool zZeroTop = true;
  double homeX = 0, homeY = 0, homeZ = 0;
  double safeZ = 0;
  std::vector<AvoidShape> avoidShapes;
};

struct GcodeOptions {
  uint8_t toolChangeMode = 1;  // 0 one program per tool (written like 1), 1 automatic, 2 manual
  bool toolChangePark = false;
  double toolChangeX = 0, toolChangeY = 0, toolChangeZ = 0;
  std::vector<std::string> toolChangeExtra;
  ProbeSetup probe;
};

// The normalisation applied whenever a setup is copied into options: with the plate on the bed,
// Z is not probed together with X or Y.
ProbeSetup normalisedProbeSetup(ProbeSetup s);

struct GcodeSegment {
  int32_t toolpathIndex = 0;  // in the list the caller passed
  int32_t firstLine = 0;
  int32_t lastLine = 0;
  bool toolChanged = false;
};

struct MappedGcode {
  std::string text;
  std::vector<GcodeSegment> segments;
};

// A number in a VAR format such as "1.3" (digits before and after the point).
std::string formatVarNumber(double x, std::string_view format);
// Text safe inside a G-code comment: "(" and ")" become "[" and "]", control characters blanks.
std::string commentText(std::string_view s);

// The text tokens the writer fills in, in the order the program keeps them; N, the line number,
// comes last.
const std::vector<std::string>& knownTextTokens();

// The program.
MappedGcode generateMapped(const PostDef& post, const std::vector<Toolpath>& toolpaths, const GcodeJob& job,
                           const std::string& fileName, const GcodeOptions& options);
std::string gcodeText(const PostDef& post, const std::vector<Toolpath>& toolpaths, const GcodeJob& job,
                      const std::string& fileName, const GcodeOptions& options);
// Writes the program to a temporary file beside path and renames it into place; raises
// std::system_error for file errors and ValueError before anything is written.
void writeGcodeFile(const PostDef& post, const std::vector<Toolpath>& toolpaths, const GcodeJob& job,
                    const std::string& path, const GcodeOptions& options);
PostDef withManualToolChange(const PostDef& post, const GcodeOptions& options, const GcodeJob& job);
// A line of the named block holds the post's X or Y home-position variable: the block goes home.
bool blockVisitsHome(const PostDefData& post, std::string_view name);

}  // namespace mirsel
