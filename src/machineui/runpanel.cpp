/*
 * Draws the Run panel anew each frame from one copy of the controller's status. drawRunPanel first
 * condenses status, loaded job and file worker into an RpFacts, and the rp functions below use it
 * to decide what is shown and which buttons are enabled. A press acts at once through the job
 * functions, while the facts and the status copy stay as they were taken, so buttons drawn later
 * in the same frame still go by the earlier state. Lasting choices, such as the tool change step
 * and the toolpath to resume from, live in MachineJobsState.
 */
#include "machineui/runpanel.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/fileio.h"
#include "base/json.h"
#include "base/jsontree.h"
#include "document/document.h"
#include "machine/link.h"
#include "machine/profiles.h"
#include "machinejobs/fileworker.h"
#include "machinejobs/framejob.h"
#include "machinejobs/machinestate.h"
#include "machinejobs/program.h"
#include "machinejobs/resume.h"
#include "machinejobs/savedjob.h"
#include "machinejobs/startjob.h"
#include "machinejobs/toolchange.h"
#include "machinejobs/touchprobe.h"
#include "machineui/controlsections.h"
#include "machineui/machinepanel.h"
#include "state/appcontext.h"
#include "state/filekinds.h"
#include "state/placement.h"
#include "state/settings.h"
#include "state/settingsseams.h"
#include "toolpaths/toolpath.h"
#include "tools/tool.h"
#include "ui/context.h"
#include "ui/headings.h"
#include "ui/icons.h"
#include "ui/numbers.h"
#include "ui/widgets.h"

namespace mirsel {

namespace {

// Texts drawn without a widget of their own (notices, paragraphs, the progress bar) are reported
// to the automation hooks under their text, over the height they took.
void rpReportSince(UiContext& ui, const std::string& text, double top) {
  // The caller reads top before drawing, so the cursor's travel since then is the height of the
  // text. At least 1 is reported, which keeps the area from being empty when nothing moved the
  // cursor.
  const Rect area = currentLayout(ui).rect;
  noteWidget(ui, text, {area.x, top, area.w, std::max(layoutCursorY(ui) - top, 1.0)});
}

void rpNotice(UiContext& ui, const std::string& text, Icon icon) {
  const double top = layoutCursorY(ui);
  noticeText(ui, text, icon, {});
  rpReportSince(ui, text, top);
}

void rpMutedParagraph(UiContext& ui, const std::string& text) {
  const double top = layoutCursorY(ui);
  paragraph(ui, text, TextTone::muted);
  rpReportSince(ui, text, top);
}

void rpProgressBar(UiContext& ui, double fraction, const std::string& text) {
  const double top = layoutCursorY(ui);
  progressBar(ui, fraction, text);
  rpReportSince(ui, text, top);
}

// What the frame's decisions rest on, worked out once.
struct RpFacts {
  bool connected = false;
  bool active = false;
  bool busy = false;
  // Says only that the job could run: connected, with code lines and no unknown tools. It does not
  // rule out a job already under way, so the buttons that start a motion also test active.
  bool startable = false;
  bool jog = false;
  int32_t codeLineCount = 0;
};

// Works out the facts before any widget is drawn. Without a job codeLineCount is 0, which alone
// makes startable false, and unknownJobTools is then not asked.
RpFacts rpFacts(AppContext& app, const ControllerStatus& st) {
  RpFacts f;
  const MachineJobsState& mj = machineJobsOf(app);
  f.connected = st.connState == ConnectionState::connected;
  f.active = jobStateActive(st.jobState);
  f.busy = fileWorkerBusy(app);
  f.codeLineCount = mj.job ? static_cast<int32_t>(mj.job->codeLines.size()) : 0;
  f.startable = f.connected && f.codeLineCount > 0 && unknownJobTools(app).empty();
  f.jog = canJog(app);
  return f;
}

// The name of the toolpath that holds the acknowledged line (from 0); empty when the map does not
// reach it or the line belongs to none.
std::string rpSectionOfLine(const JobProgram& job, int32_t acked) {
  // Goes through three tables: codeLines turns the count of acknowledged code lines into a line of
  // the program, that line's tool member is an index into toolpaths, and the toolpath gives the
  // name. With codeLines {0, 2, 3}, acked 1 looks at lines[2]. Each index is checked before it is
  // used, and so is the toolpath pointer, so a gap anywhere gives an empty name.
  if (acked < 0 || static_cast<size_t>(acked) >= job.codeLines.size()) return {};
  const int32_t line = job.codeLines[static_cast<size_t>(acked)];
  if (line < 0 || static_cast<size_t>(line) >= job.lines.size()) return {};
  const int32_t tp = job.lines[static_cast<size_t>(line)].tool;
  if (tp < 0 || static_cast<size_t>(tp) >= job.toolpaths.size() || !job.toolpaths[static_cast<size_t>(tp)])
    return {};
  return job.toolpaths[static_cast<size_t>(tp)]->name;
}

// A button filling the next cell of a row to its full height.
bool rpTallButton(UiContext& ui, const std::string& text, ButtonKind kind, Icon icon, bool disabled,
                  double height) {
  // The widget's id is made from its text, so buttons drawn this way side by side need different
  // texts.
  return buttonEx(ui, widgetId(ui, text), text, nextRect(ui, height, 0), kind, icon, disabled, false);
}

// Start, Pause or Resume, and Stop, in cells of one height. Each press calls its job function
// directly; the labels follow the controller's reported state, not the press.
void rpButtonRow(AppContext& app, const ControllerStatus& st, const RpFacts& f) {
  UiContext& ui = *app.ui;
  const double h = rowHeight(ui) + 6 * ui.scale;
  beginRow(ui, h, {-1, -1, -1});
  if (rpTallButton(ui, "Start", ButtonKind::primary, Icon::play, !f.startable || f.active, h)) startJob(app);
  // Resume and Pause share the middle cell. Pause is drawn in every state but paused, and is
  // enabled only while running, so the row keeps three cells whatever the job does.
  if (st.jobState == JobState::paused) {
    if (rpTallButton(ui, "Resume", ButtonKind::normal, Icon::play, false, h)) resumeJob(app);
  } else if (rpTallButton(ui, "Pause", ButtonKind::normal, Icon::pause, st.jobState != JobState::running, h)) {
    pauseJob(app);
  }
  if (rpTallButton(ui, "Stop", ButtonKind::danger, Icon::stop, !f.active, h)) stopJob(app);
  endRow(ui);
}

void rpStepLabel(UiContext& ui, const std::string& text, bool bold) {
  label(ui, text, 0, 0, TextTone::normal, bold);
}

// Walks the user through a tool change by mj.toolChangeStep: 0 means nothing done yet, 1 the tool
// is in, 2 Z is set with it. The step marks finished labels, sets the current one in bold and
// makes its button the primary one. At step 1, for example, the first label ends in "done", the
// second is bold and Probe Z is the primary button.
void rpToolChangeSteps(AppContext& app, const ControllerStatus& st, const RpFacts& f) {
  UiContext& ui = *app.ui;
  MachineJobsState& mj = machineJobsOf(app);
  const int32_t step = mj.toolChangeStep;
  rpNotice(ui, st.pauseMessage, Icon::tool);
  const Tool next = toolForChange(app);
  // The tool may be null; the label then speaks of "the next tool".
  rpStepLabel(ui,
              "1. Jog the tool clear and put in " + (next ? next->name : std::string("the next tool")) +
                  (step > 0 ? "  - done" : ""),
              step == 0);
  drawJogControls(app, "run");
  if (button(ui, "Tool changed", step == 0 ? ButtonKind::primary : ButtonKind::normal, Icon::tool, 0, !f.jog)) toolChangeLoaded(app);
  // With Z zero on the bed the plate must lie on the bed too, not on the stock, so the instruction
  // changes. Without a document the wording for the stock is used.
  const bool onBed = app.document && app.document->job.zZero == ZZero::machineBed;
  rpStepLabel(
      ui,
      std::string(onBed ? "2. Lay the plate flat on the bed beside the stock, lip up, jog over it and probe Z"
                        : "2. Set the plate under it, lip up, and probe Z") +
          (step == 2 ? "  - done" : ""),
      step == 1);
  // Both a lone Z probe still waiting for its result and a running probe routine count, so a
  // second probe cannot be started on top of either.
  const bool probing = mj.probe.zProbePending != 0 || mj.probe.routineActive;
  beginRow(ui, rowHeight(ui), {-1, -1});
  if (button(ui, "Probe Z", step == 1 ? ButtonKind::primary : ButtonKind::normal, Icon::probe, 0, step < 1 || !f.jog || probing))
    probeNewToolZ(app);
  label(ui, probing ? "Probing..." : (step == 2 ? "Z set with the new tool" : ""), 0, 0, TextTone::muted);
  endRow(ui);
  rpStepLabel(ui, "3. Take the plate off and carry on", step == 2);
  // Open from step 1 on; step 2 only makes it the primary button.
  if (button(ui, "Tool change complete: resume", step == 2 ? ButtonKind::primary : ButtonKind::normal, Icon::play, 0, step < 1))
    completeToolChange(app);
  rpMutedParagraph(
      ui,
      "Resuming lifts the tool to the safe height first; the job's next move then takes it to where it "
      "starts.");
}

// The button only opens the file chooser; the chosen name comes back under the saveJobAtPoint
// purpose. Since button is the left operand it is drawn in every frame, and the chooser hook,
// which may be unset, is tested only on a press.
void rpSaveAtPoint(AppContext& app, const RpFacts& f) {
  UiContext& ui = *app.ui;
  const MachineJobsState& mj = machineJobsOf(app);
  if (button(ui, "Save job at this point and stop...", ButtonKind::normal, Icon::save, 0, f.busy) &&
      settingsSeams().chooseFile) {
    const std::string name = mj.job ? mj.job->name : std::string();
    // The job name's last extension is replaced, so a job called part.nc suggests part.mirseljob.
    settingsSeams().chooseFile(app, FilePurpose::saveJobAtPoint, {".mirseljob"},
                               safeFileStem(std::filesystem::path(name).stem().string()) + ".mirseljob", "");
  }
  // Counted as the saved file counts them, so that the numbers match its notice when it is loaded.
  const int32_t total = mj.job ? static_cast<int32_t>(mj.job->sendLines.size()) : 0;
  rpMutedParagraph(
      ui, "Writes the job, where it stands (line " + std::to_string(int64_t{savePointLine(app)} + 1) +
              " of " + std::to_string(total) +
              ") and the stock as cut so far to a .mirseljob file, so it can be resumed another day, "
              "then stops the machine.");
}

void rpLoadSaved(AppContext& app, const RpFacts& f) {
  UiContext& ui = *app.ui;
  if (button(ui, "Load saved job...", ButtonKind::normal, Icon::open, 0, f.busy) && settingsSeams().chooseFile)
    settingsSeams().chooseFile(app, FilePurpose::loadSavedJob,
                               extensionsOf({FileKind::savedJob, FileKind::gcode, FileKind::text}), "", "");
  rpMutedParagraph(
      ui,
      "A job saved at its point: its stock, as cut, goes to the Machine view and the program that "
      "carries on from the point becomes the job here, so set up, probe, load the tool and press "
      "Start. A G-code file saved earlier becomes the job too and runs from its start.");
}

// Needs mj.savedJob to be set, as it is dereferenced at once; drawRunPanel checks this before the
// call. Shows what the file holds and lets the user pick where the job starts again.
void rpSavedJob(AppContext& app, const RpFacts& f) {
  UiContext& ui = *app.ui;
  MachineJobsState& mj = machineJobsOf(app);
  const Json& job = *mj.savedJob;
  // A file from elsewhere may hold anything: a member of another kind reads as missing.
  const int64_t resumeLine = int64_t{jsonInt32Or(job, "resumeIndex", 0)} + 1;
  const std::string tool = jsonString(job, "tool");
  rpNotice(ui,
           "Saved job " + lastPathPart(mj.savedJobPath) + ": " + jsonString(job, "name") + ", line " +
               std::to_string(resumeLine) + " of " + std::to_string(jsonInt32Or(job, "total", 0)) + ", " +
               jsonString(job, "savedAt") + (mj.savedStock.heights.empty() ? "" : ", with the stock as cut") +
               (tool.empty() ? ". Start" : ". Load " + tool + ", then Start") +
               " rises to the safe height, rapids over the saved point, starts the spindle, feeds down to "
               "the point "
               "and carries on.",
           Icon::info);
  // Without toolpath names the saved point is the only start there is, so no choice is offered.
  const Json* names = jsonArray(job, "toolpathNames");
  if (!names || !names->is_array() || names->empty()) return;
  label(ui, "Start from:", 0, 0, TextTone::muted);
  // 0 stands for the saved point and k for the k-th name in the list, counted from 1. The radio
  // buttons change this local copy, so a new pick can be told from the stored one below.
  int32_t choice = mj.resumeToolpath;
  {
    // The braces end the disabled state after the radio buttons, so the paragraph below is not
    // affected.
    DisabledScope busy(ui, f.busy);
    radioButton(ui, "the saved point (line " + std::to_string(resumeLine) + ")", choice, 0);
    int32_t option = 1;
    for (const Json& n : *names) radioButton(ui, "the start of " + jsonAsString(n), choice, option++);
  }
  // The program is prepared again only when the pick changes, not in every frame. The choice is
  // stored first because prepareResume is handed nothing but app. Nothing after that call reads
  // job or names again.
  if (choice != mj.resumeToolpath && !f.busy) {
    mj.resumeToolpath = choice;
    prepareResume(app);
  }
  rpMutedParagraph(
      ui,
      "A toolpath picked here is done again from its first line, its own tool change taken as done (the "
      "tool in and Z set before Start); the changes further on stay. After a probe gone wrong, say.");
}

void rpProgress(AppContext& app, const ControllerStatus& st, const RpFacts& f) {
  UiContext& ui = *app.ui;
  const MachineJobsState& mj = machineJobsOf(app);
  // A total of 0 gives an empty bar and avoids dividing by zero. 250 of 1000 lines gives 0.25,
  // shown as 25%.
  const double fraction = st.jobTotalLines > 0 ? double(st.linesAcked) / double(st.jobTotalLines) : 0.0;
  rpProgressBar(ui, fraction,
                std::to_string(st.linesAcked) + " / " + std::to_string(st.jobTotalLines) + " lines  (" +
                    formatNumber(fraction * 100, 0) + "%)");
  std::string times = "  Elapsed " + formatDuration(st.jobElapsed);
  if (f.active) {
    // A negative value means there is no estimate, and the text then stops at the elapsed time.
    const double left = jobTimeLeft(app);
    if (left >= 0) times += "  \u00B7  about " + formatDuration(left) + " left";
  }
  label(ui, times, 0, 0, TextTone::muted);
  // linesAcked is a count, so the last acknowledged line has the index one below it; with none
  // acknowledged there is no section to name.
  if (st.linesAcked > 0 && mj.job) {
    if (const std::string section = rpSectionOfLine(*mj.job, st.linesAcked - 1); !section.empty())
      label(ui, "  " + section, 0, 0, TextTone::muted);
  }
  if (st.jobState == JobState::paused && !st.pauseMessage.empty()) rpNotice(ui, st.pauseMessage, Icon::warning);
  if (st.jobState == JobState::failed && !st.jobMessage.empty()) rpNotice(ui, st.jobMessage, Icon::warning);
  if (f.active && st.errorCount > 0)
    label(ui, "  " + std::to_string(st.errorCount) + " line(s) rejected by the controller", 0, 0, TextTone::muted);
}

void rpFooter(AppContext& app, const ControllerStatus& st, const RpFacts& f) {
  UiContext& ui = *app.ui;
  MachineJobsState& mj = machineJobsOf(app);
  checkbox(ui, "Switch to the Machine view when a job starts", mj.machineViewOnStart);
  // The box shows what the controller reports; a click only asks the controller to switch.
  bool check = st.checkMode;
  // check is a local copy, so a click changes nothing by itself: the box follows checkMode in the
  // next status. Clicks are ignored while disconnected or while a job is active.
  if (checkbox(ui, "Check mode: run without moving ($C)", check) && f.connected && !f.active)
    toggleCheckMode(app);
  beginRow(ui, rowHeight(ui), {-1, -1});
  // Framing moves the machine, so beyond a startable job it also needs jogging to be possible and
  // no active job.
  if (button(ui, "Frame job", ButtonKind::normal, Icon::rect, 0, !f.startable || f.active || !f.jog)) frameJob(app);
  if (button(ui, "Machine view", ButtonKind::normal, Icon::machine, 0, !f.connected))
    app.edit.mainView = MainView::machine;
  endRow(ui);
  if (f.codeLineCount > 0) {
    if (const std::string note = frameJobNote(app); !note.empty()) rpNotice(ui, note, Icon::warning);
  }
  rpMutedParagraph(
      ui,
      "Frame job rapids around the job's bounds at the safe height so the stock placement can be "
      "checked. It goes around the avoid areas. The Machine view shows the stock being cut as the "
      "controller reports the tool position.");
  // The checkbox writes straight into the settings and returns true on a change, so they are saved
  // once for each click.
  if (checkbox(ui, "Toolpath lines in the Machine view", app.settings.showToolpathsMachine))
    saveSettings(app);
  smallSpace(ui);
}

}  // namespace

// Sections come and go with the job's state. Loading or choosing a saved job is offered only while
// no job is active, because it replaces the job; saving at a point is offered only while paused.
void drawRunPanel(AppContext& ctx, const ControllerStatus& status) {
  if (!sectionHeader(ctx, "Run", "runrun", Icon::play, true) || !ctx.ui) return;
  UiContext& ui = *ctx.ui;
  MachineJobsState& mj = machineJobsOf(ctx);
  const RpFacts f = rpFacts(ctx, status);

  // The badge gets the job's state as its note only while a job is active; otherwise it shows the
  // machine's state alone.
  drawStateBadge(ctx, machineState(ctx), f.active ? jobStateLabel(status.jobState) : std::string());
  if (f.busy) {
    // File work is shown whatever the job does. The time in brackets is how long ago the work was
    // posted.
    const auto [fraction, stage] = fileWorkProgress();
    rpProgressBar(
        ui, fraction,
        mj.fileLabel + ": " + stage + "  (" + formatDuration(machineClockSeconds() - mj.filePosted) + ")");
  }
  rpButtonRow(ctx, status, f);
  // The avoid area warning is worked out only while Start can be pressed.
  if (f.startable && !f.active) {
    if (const std::string warning = checkAvoidStart(ctx); !warning.empty()) rpNotice(ui, warning, Icon::warning);
  }
  if (atToolChange(ctx)) rpToolChangeSteps(ctx, status, f);
  if (status.jobState == JobState::paused) rpSaveAtPoint(ctx, f);
  if (!f.active) rpLoadSaved(ctx, f);
  if (mj.savedJob && !f.active) rpSavedJob(ctx, f);
  // Progress stays up after the job has ended, so the final count and a failure's message can
  // still be read until the state changes.
  if (f.active || status.jobState == JobState::done || status.jobState == JobState::failed || status.jobState == JobState::stopped)
    rpProgress(ctx, status, f);
  rpFooter(ctx, status, f);
}

}  // namespace mirsel
