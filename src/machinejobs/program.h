// A job ready to run on the machine: the lines to stream, each tagged with the job tool it belongs
// to, pause markers where the operator acts, the job's toolpaths and its time estimate; the rules
// by which a line's words are recognised; and the preparation of a G-code file's text into a job.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "geometry/avoid.h"
#include "geometry/types.h"
#include "toolpaths/timeplan.h"
#include "toolpaths/toolpath.h"
#include "tools/tool.h"

namespace mirsel {

// A line whose first byte is this is a pause marker: never sent; the rest is the operator's message.
inline constexpr char kPauseMarker = '\x01';

struct ProgramLine {
  std::string text;
  int32_t tool = -1;  // index into the job's toolpaths, -1 for none
};

inline bool isMarkerLine(std::string_view text) {
  return !text.empty() && text[0] == kPauseMarker;
}

// The marker line that pauses the job with the operator's message.
inline std::string markerLine(std::string_view message) {
  std::string m(1, kPauseMarker);
  m += message;
  return m;
}

struct JobProgram {
  std::string name;
  int32_t source = 0;  // 0 built from the document's toolpaths, 1 loaded from a G-code file
  std::string path;
  std::vector<ProgramLine> lines;
  std::vector<std::string> sendLines;  // the non-empty texts of lines, markers included
  std::vector<int32_t> codeLines;      // per acknowledged line: its index in lines
  std::vector<Toolpath> toolpaths;
  std::vector<int32_t> toolpathIds;
  std::vector<int32_t> toolNumbers;
  std::vector<bool> toolKnown;
  Bounds3 moveBounds;
  Bounds3 cuttingBounds;
  int32_t toolChanges = 0;
  double totalTime = 0;
  std::vector<double> lineTimes;  // cumulative seconds to the end of each code line
  std::vector<std::string> warnings;
  bool inches = false;
  std::vector<AvoidShape> avoidShapes;
  // The frame around the job's cuts, worked out on the main thread the first time it is asked for;
  // the job itself is shared read-only.
  mutable FrameRoute frameCache;
  mutable bool frameReady = false;
};

// Line rules; none of them fails. word is one letter and digits ("M6").
bool hasGcodeWord(std::string_view line, std::string_view word);
std::string removeGcodeWord(std::string_view line, std::string_view word);
int32_t toolNumberOfLine(std::string_view line);
bool isPauseLine(std::string_view line);
std::string lineCommentText(std::string_view line);

// What a G-code file is prepared with: the machine's switches, the tools to draw from, and, for a
// saved job, the tools, toolpath names and line tools it was saved with.
struct PrepareOptions {
  std::string name;
  std::string path;
  std::vector<Tool> libraryTools;
  Tool defaultTool;
  bool withoutComments = false;
  bool pauseAtM6 = false;
  bool keepM6 = false;
  double rapidRate = 3000;
  std::function<void(int64_t done, int64_t total)> progress;
  std::vector<Tool> givenTools;  // entries may be empty
  std::vector<std::string> toolpathNames;
  std::vector<int32_t> lineTools;
  std::vector<std::pair<int32_t, Tool>> picks;  // the user's tools for tool numbers of this file
  Kinematics limits;
};

JobProgram prepareProgram(std::string_view text, const PrepareOptions& options);
// Fills sendLines, codeLines, both boxes, totalTime and lineTimes from lines and toolpaths.
void estimateJobProgram(JobProgram& program, double rapidRate, const Kinematics& limits);
// The last line time, or totalTime when there are none.
double jobTotalTime(const JobProgram& program);

// The modes a Grbl-style controller is left in after some code lines: what a job resumed in the
// middle must be put back into.
struct ModalState {
  int32_t motion = 0;  // G0, G1, G2, G3 as 0..3; 80 for G80, 382..385 for G38.2..G38.5
  bool incremental = false;
  bool inches = false;
  int32_t plane = 17;
  double feed = 0;  // in the program's units, 0 while none was given
};
// Scans the first `count` code lines of the program (markers and empty lines are not counted).
ModalState modalStateAfter(const JobProgram& program, int32_t count);
// "G1 G91 G21 G17 F500": a line that puts the modes back; no motion without axis words.
std::string modalRestoreLine(const ModalState& modes);

}  // namespace mirsel
