// The job builder: the document's toolpaths run through the selected post processor become the
// current JobProgram, with every line tagged with its toolpath, markers where the operator loads a
// tool or acts on a pause, M6 words removed where the controller cannot carry them out, and the
// running-time estimate. The build runs on a worker thread of its own (requestJobBuild, collected
// each frame by takeJobBuild) or at once on the main thread (buildJobNow).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "actions/savegcode.h"
#include "geometry/avoid.h"
#include "machinejobs/program.h"
#include "post/gcodewriter.h"
#include "toolpaths/timeplan.h"
#include "toolpaths/toolpath.h"

namespace mirsel {

struct AppContext;

// Everything the worker needs for one build. The plan's one program holds copies of the toolpaths,
// their tools and parameters made on the main thread, so the worker shares nothing the main
// thread may change; the post is read only.
struct JobBuildRequest {
  GcodePlan plan;
  bool withoutComments = false;
  bool pauseAtM6 = false;
  bool keepM6 = false;
  double rapidRate = 3000;
  Kinematics limits;
  std::string name;
  std::vector<AvoidShape> avoidShapes;
};

// Fills lines and toolChanges of the program from the posted program's lines and the writer's
// line map; sections name toolpaths by their index in toolpaths.
void markJobLines(JobProgram& program, const std::vector<std::string_view>& lines,
                  const std::vector<GcodeSegment>& sections, const std::vector<Toolpath>& toolpaths,
                  bool withoutComments, bool pauseAtM6, bool keepM6);
// The line that gets a section's tool-change message: its first pause line, else (with pauseAtM6)
// its first M6 line or else its first line; -1 for none.
int32_t findToolChangeLine(const std::vector<std::string_view>& lines, const GcodeSegment& section, bool pauseAtM6);

// Starts a build on the worker (or, for a post processor with no file, builds at once); false
// with the reason on the status line when it did not.
bool requestJobBuild(AppContext& app);
// Builds and installs the job on the main thread; false with the reason on the status line.
bool buildJobNow(AppContext& app);
// Once per frame: takes a finished build and installs it or reports its failure.
void takeJobBuild(AppContext& app);
// The progress bar while building: its fraction and the stage's name.
std::pair<double, std::string> jobBuildProgress();

// The writer the worker calls, replaceable by tests; generateMapped by default.
struct JobBuilderSeams {
  GcodeWriterFn generate = generateMapped;
};
JobBuilderSeams& jobBuilderSeams();

}  // namespace mirsel
