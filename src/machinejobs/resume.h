// Carrying a saved job on from the line at which it stopped: a short lead-in that puts back the
// modes the earlier lines set (units, plane, work offset, spindle, feed), brings the tool over the
// point at a safe height and down into the cut, followed by the remaining lines unchanged.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/json.h"

namespace mirsel {

struct AppContext;

struct ResumeProgram {
  std::vector<std::string> lines;
  int32_t leadInCount = 0;  // lines placed before the first remaining line
};

// The saved job's program resumed at its "resumeIndex"; safeZ in mm. Raises ValueError when the
// job has no "lines" array. Touches nothing else.
ResumeProgram buildResumeProgram(const Json& job, double safeZ);

// The job's "resumeIndex" clamped to 0 .. count; 0 when it is not a JSON integer.
int64_t resumeIndexOf(const Json& job, int64_t count);

// The saved job JSON with "resumeIndex" moved to the start of the toolpath numbered
// resumeToolpath (from 1): after its tool-change pause when one opens it, else its first line.
// The job unchanged when no line belongs to that toolpath.
Json jobResumedAtToolpath(const Json& savedJob, int32_t resumeToolpath);

// Builds and posts the request that writes "resume.gcode" into the configuration folder and
// prepares it as the job; false without a saved job or when the file worker is busy.
bool prepareResume(AppContext& app);

}  // namespace mirsel
