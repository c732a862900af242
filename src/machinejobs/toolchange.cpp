/*
 * Takes a tool change from the pause to the resume, with its progress kept in the machine-jobs
 * state. toolChangeLoaded picks the tool and raises the step to at least 1, a successful Z probe
 * with the new tool moves it to 2, and completeToolChange hands the tool to the spindle, clears
 * the change and resumes the job. Which tool comes next is read from the count of lines sent,
 * looked up in the job.
 */
#include "machinejobs/toolchange.h"

#include <algorithm>
#include <cstddef>
#include <string>

#include "base/text.h"
#include "document/document.h"
#include "machinejobs/machinestate.h"
#include "machinejobs/touchprobe.h"
#include "state/appcontext.h"

namespace mirsel {

namespace {

// The index in the job's lines of the next job line to be written, -1 when out of range.
int32_t tcNextLineIndex(AppContext& app) {
  const auto& job = machineJobsOf(app).job;
  const int32_t k = app.machineStatus.linesSent;
  // The count of lines sent doubles as the index of the next one: after 3 lines, codeLines[3] is
  // next, and its value is an index into the job's lines. Once all are sent the result is -1.
  if (!job || k < 0 || static_cast<size_t>(k) >= job->codeLines.size()) return -1;
  return job->codeLines[static_cast<size_t>(k)];
}

}  // namespace

bool atToolChange(AppContext& app) {
  const ControllerStatus& s = app.machineStatus;
  // The text is lowered first, so "Load TOOL 3" matches; a pause without a message does not.
  return s.jobState == JobState::paused && (s.report.state == ControllerState::idle || s.report.state == ControllerState::jog) &&
         lowerText(s.pauseMessage).find("tool") != std::string::npos;
}

Tool toolForChange(AppContext& app) {
  const auto& job = machineJobsOf(app).job;
  const int32_t i = tcNextLineIndex(app);
  if (!job || i < 0 || static_cast<size_t>(i) >= job->lines.size()) return nullptr;
  // The line's tool value is used as an index into the job's toolpaths, not as a tool number; a
  // negative one means the line names none.
  const int32_t t = job->lines[static_cast<size_t>(i)].tool;
  if (t < 0 || static_cast<size_t>(t) >= job->toolpaths.size()) return nullptr;
  const Toolpath& tp = job->toolpaths[static_cast<size_t>(t)];
  return tp ? tp->tool : nullptr;
}

void toolChangeLoaded(AppContext& app) {
  MachineJobsState& mj = machineJobsOf(app);
  mj.toolChangeTool = toolForChange(app);
  // A program that does not say which tool comes next still gets a tool of the probing size.
  if (!mj.toolChangeTool) mj.toolChangeTool = newTool("Tool", ToolKind::endMill, probeToolDiameter(app));
  // The step only rises, so calling this again after the probe has set it to 2 does not send the
  // operator back to 1.
  mj.toolChangeStep = std::max(mj.toolChangeStep, 1);
  setStatus(app, app.document->job.zZero == ZZero::machineBed
                     ? "Tool changed: probe Z with it (plate flat on the bed beside the stock, lip up), then complete "
                       "the change to resume"
                     : "Tool changed: probe Z with it (plate under the tool, lip up), then complete the change to "
                       "resume");
  app.redrawRequested = true;
}

void completeToolChange(AppContext& app) {
  MachineJobsState& mj = machineJobsOf(app);
  if (mj.toolChangeTool) {
    mj.spindleTool = mj.toolChangeTool;
    mj.spindleToolUntil = -1;
    const int32_t i = tcNextLineIndex(app);
    // Finds the first entry from the next line on that is not negative: entries -1, -1, 42 give
    // 42. With no such entry the value stays -1, and an unknown next line starts the search at 0.
    for (size_t j = static_cast<size_t>(std::max(i, 0)); j < mj.lineFirstMove.size(); ++j) {
      if (mj.lineFirstMove[j] >= 0) {
        mj.spindleToolUntil = mj.lineFirstMove[j];
        break;
      }
    }
  }
  // Cleared before the resume, so that resumeJob already finds the change closed; the tool itself
  // lives on in spindleTool.
  mj.toolChangeStep = 0;
  mj.toolChangeTool.reset();
  mj.toolChangeProbe = false;
  resumeJob(app);
}

}  // namespace mirsel
