/*
 * Draws the Job section of the machine panel, where the program to run is chosen and summed up,
 * and then the run panel below it. The program comes either from the document's toolpaths, built
 * through the chosen post, or from a G-code file. The choices and the loaded program are kept in
 * MachineJobsState between frames, and the summary shows the program held there whichever source
 * is selected. While a job is active, the buttons that would open, build or fit something are
 * disabled.
 */
#include "machineui/jobpanel.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "actions/postlist.h"
#include "actions/sideswitch.h"
#include "actions/toolpathlists.h"
#include "base/fileio.h"
#include "base/text.h"
#include "document/document.h"
#include "machinejobs/fileworker.h"
#include "machinejobs/jobbuilder.h"
#include "machinejobs/jogging.h"
#include "machinejobs/machinestate.h"
#include "machinejobs/program.h"
#include "machinejobs/startjob.h"
#include "machinejobs/stockfit.h"
#include "machineui/runpanel.h"
#include "panels/calcbar.h"
#include "panels/formtexts.h"
#include "panels/panelhooks.h"
#include "panels/toolchoice.h"
#include "panels/toolpathlist.h"
#include "post/gcodetime.h"
#include "post/postdef.h"
#include "state/appcontext.h"
#include "state/filekinds.h"
#include "state/placement.h"
#include "state/settingsseams.h"
#include "toolpaths/toolpath.h"
#include "ui/context.h"
#include "ui/headings.h"
#include "ui/icons.h"
#include "ui/numbers.h"
#include "ui/widgets.h"

namespace mirsel {

namespace {

// The separator of the summary's parts: a middle dot with two blanks on each side.
constexpr const char* kJpDot = "  \xC2\xB7  ";

// Empty means turned inside out, judged by X alone. A box of no width, with both ends at 5, still
// counts as filled.
bool jpBoxEmpty(const Bounds3& box) { return box.min.x > box.max.x; }

void jpMutedLabel(UiContext& ui, const std::string& text) { label(ui, text, 0, 0, TextTone::muted); }

void jpProgressBar(UiContext& ui, double fraction, const std::string& text) {
  progressBar(ui, fraction, text);
  // The rectangle is read from ui.lastRect, so nothing may be drawn between the bar and this line.
  noteWidget(ui, text, ui.lastRect);
}

// The tools a G-code file asks for, one row per range that cuts, each with the library tool picked
// for its number; a pick reads the file again with it.
void jpToolList(AppContext& app, const JobProgram& program, bool active) {
  UiContext& ui = *app.ui;
  const double s = ui.scale;
  MachineJobsState& mj = machineJobsOf(app);
  if (program.toolNumbers.empty()) return;
  jpMutedLabel(ui, "Tools, in the order the program uses them:");
  bool picked = false;
  // Counts the rows drawn, not the ranges: if the second of three ranges only makes rapid moves,
  // the rows read "First" and "Change 1".
  int32_t shown = 0;
  for (size_t i = 0; i < program.toolpaths.size(); ++i) {
    const int32_t index = static_cast<int32_t>(i);
    // A stretch of rapid moves needs no tool of its own and gets no row.
    if (!toolpathHasCuts(app, index)) continue;
    // The list of numbers may be shorter than the list of ranges; a range beyond its end gets -1
    // and is named without a T number.
    const int32_t number = i < program.toolNumbers.size() ? program.toolNumbers[i] : -1;
    std::string name = shown == 0 ? std::string("First") : "Change " + std::to_string(shown);
    if (number >= 0) name += " (T" + std::to_string(number) + ")";
    ++shown;
    // The position before the row is kept so that the height of the whole row can be worked out
    // once it has ended.
    const double top = layoutCursorY(ui);
    const Rect box = layoutRect(ui);
    beginRow(ui, rowHeight(ui), {110 * s, -1});
    label(ui, name);
    // The row counts from 1 and uses 0 for no tool, so library index 4 is shown as selection 5 and
    // stored as 4 again.
    int32_t selection = pickedToolIndex(app, number) + 1;
    if (toolSearchRow(app, "machinefilet" + std::to_string(i), selection, true, 0, active, "Select tool") &&
        selection > 0) {
      // Picks are kept by tool number, not by row, so ranges that share a number share the pick.
      mj.toolPicks[number] = selection - 1;
      picked = true;
    }
    endRow(ui);
    noteWidget(ui, "Job tools", {box.x, top, box.w, layoutCursorY(ui) - top});
  }
  const std::vector<std::string> missing = unknownJobTools(app);
  if (!missing.empty()) {
    reportedExplanation(ui, "  No tool in the Tool Database has the number of " + joinText(missing, ", ") +
                                ": pick the tool to load before Start.");
  }
  // The file is read again only after all rows and the notice are drawn, so the whole list comes
  // from one program.
  if (picked && !mj.jobFilePath.empty() && !active) loadGcodeFile(app, mj.jobFilePath, false);
}

// The stock the job assumes, and the buttons that change it.
void jpStockRows(AppContext& app, bool active) {
  UiContext& ui = *app.ui;
  MachineJobsState& mj = machineJobsOf(app);
  if (app.document) {
    const Job& job = app.document->job;
    // The document's present stock is put in the form of a guess, so that describeStockFit can
    // judge it.
    StockGuess current;
    current.width = job.width;
    current.height = job.height;
    current.thickness = job.thickness;
    current.origin = job.origin;
    current.zZero = job.zZero;
    const std::string note = stockNote(app);
    reportedExplanation(ui, "Stock" + (note.empty() ? std::string() : " (" + note + ")") + ": " +
                                describeStockFit(app, current));
  }
  // Without a program, or with one that cuts nothing, there is no extent to fit the stock to, and
  // the fit button is disabled.
  const bool noExtent = !mj.job || jpBoxEmpty(mj.job->cuttingBounds);
  beginRow(ui, rowHeight(ui), {-1, -1});
  if (button(ui, "Stock setup...", ButtonKind::normal, Icon::settings, 0, active)) panelHooks().loadJobSetup(app);
  noteWidget(ui, "Stock setup", ui.lastRect);
  if (button(ui, "Fit stock to program", ButtonKind::normal, Icon::rect, 0, active || noExtent)) fitStockToProgram(app);
  endRow(ui);
}

void jpGcodeSource(AppContext& app, bool active) {
  UiContext& ui = *app.ui;
  const double s = ui.scale;
  MachineJobsState& mj = machineJobsOf(app);
  beginRow(ui, rowHeight(ui), {-1, 100 * s});
  if (mj.jobFilePath.empty()) jpMutedLabel(ui, "No file loaded");
  else label(ui, lastPathPart(mj.jobFilePath));
  // The button is asked first so that it is drawn in any case; without a chooseFile hook, pressing
  // it does nothing.
  if (button(ui, "Open...", ButtonKind::normal, Icon::open, 0, active) && settingsSeams().chooseFile)
    settingsSeams().chooseFile(app, FilePurpose::openGcode, extensionsOf({FileKind::gcode, FileKind::text}), "", "");
  endRow(ui);
  // This copy of the pointer keeps the program alive while its tools are listed, even if a pick
  // there loads the file again and mj.job is replaced.
  const std::shared_ptr<const JobProgram> job = mj.job;
  // A saved job carries its own tools; the list is for the file as read.
  if (job && job->source == 1 && !job->path.empty() && job->path == mj.jobFilePath && !mj.savedJob)
    jpToolList(app, *job, active);
  jpStockRows(app, active);
}

void jpPostRow(AppContext& app) {
  UiContext& ui = *app.ui;
  if (app.posts.empty()) return;
  // The list may have become shorter since the index was set: index 5 with three posts becomes 2.
  // The check for an empty list above must come first, as the upper limit would otherwise be -1.
  app.postIndex = std::clamp(app.postIndex, 0, int32_t(app.posts.size()) - 1);
  // The post is remembered by name, which still fits when the order of the list changes.
  if (comboRow(ui, "Post", app.postIndex, postNames(app), 60 * ui.scale))
    app.settings.lastPost = app.posts[size_t(app.postIndex)]->name;
}

void jpSideRows(AppContext& app) {
  UiContext& ui = *app.ui;
  DocumentData& doc = *app.document;
  // The radio buttons work on a copy, so the document's side is changed through switchSide alone,
  // and only when the side really differs.
  int32_t side = doc.activeSide;
  beginRow(ui, rowHeight(ui), {-1, -1});
  // Both results are stored before they are tested; calling the buttons inside the || would leave
  // the second undrawn whenever the first was clicked.
  const bool top = radioButton(ui, "Top side", side, 0);
  const bool bottom = radioButton(ui, "Bottom side", side, 1);
  endRow(ui);
  if ((top || bottom) && side != doc.activeSide) switchSide(app, side);
  // Counts the active sheet's toolpaths only and skips empty entries. The side is clamped to index
  // the two counters, so any value above 1 counts as bottom.
  int32_t counts[2] = {0, 0};
  for (const Toolpath& tp : doc.toolpaths)
    if (tp && tp->sheet == doc.activeSheet) ++counts[std::clamp(tp->side, 0, 1)];
  reportedExplanation(ui, "Double-sided job (" + std::to_string(counts[0]) + " top, " + std::to_string(counts[1]) +
                              " bottom toolpath(s)): build and run one side, turn the stock over " +
                              (app.document->job.flipHorizontal ? "left to right" : "top to bottom") +
                              ", zero it again on the same corner, then build and run the other side.");
}

void jpToolpathsSource(AppContext& app, bool active) {
  UiContext& ui = *app.ui;
  const double s = ui.scale;
  MachineJobsState& mj = machineJobsOf(app);
  jpPostRow(app);
  beginRow(ui, rowHeight(ui), {-1, -1, -1});
  radioButton(ui, "Visible", mj.jobScope, 0);
  radioButton(ui, "Selected", mj.jobScope, 1);
  radioButton(ui, "All", mj.jobScope, 2);
  endRow(ui);
  if (app.document && app.document->job.doubleSided) jpSideRows(app);
  if (!sheetOperations(app).empty()) {
    jpMutedLabel(ui, "Toolpaths (tick the visible ones, click to select):");
    toolpathList(app, !active);
    addSpace(ui, 4 * s);
  }
  // Also disabled while a build is under way, so this button cannot ask for a second one on top of
  // it.
  if (button(ui, "Build job from toolpaths", ButtonKind::primary, Icon::gcode, 0, active || mj.jobBuilding)) requestJobBuild(app);
  if (mj.jobBuilding) {
    // Progress is asked for anew on each frame. The elapsed time is right only if jobBuildStarted
    // was taken from the same clock, machineClockSeconds.
    const auto [fraction, stage] = jobBuildProgress();
    jpProgressBar(ui, fraction,
                  "Building: " + stage + "  (" + formatDuration(machineClockSeconds() - mj.jobBuildStarted) + ")");
  }
  // Only a notice: outdated toolpaths do not disable the build button.
  if (const int32_t outdated = countOutdatedToolpaths(app); outdated > 0)
    reportedExplanation(ui, std::to_string(outdated) + " toolpath(s) are out of date.");
}

// "  1200 lines  ·  2 tool range(s)  ·  1 tool change(s)  ·  est. 4m 10s".
std::string jpSummaryLine(const JobProgram& program) {
  // The lines counted are those to be sent, while drawJobPanel looks at codeLines to decide
  // whether there is a summary at all.
  std::string text = "  " + std::to_string(program.sendLines.size()) + " lines" + kJpDot +
                     std::to_string(program.toolpaths.size()) + " tool range(s)" + kJpDot;
  if (program.toolChanges >= 1) text += std::to_string(program.toolChanges) + " tool change(s)" + kJpDot;
  return text + "est. " + formatDuration(jobTotalTime(program));
}

// "  X 0 .. 100   Y ..." in millimetres (3 decimals) or inches (4 decimals); "" for an empty box.
std::string jpBoundsLine(const JobProgram& program, bool inches) {
  // This is the extent of the moves; the stock fit above goes by cuttingBounds instead.
  const Bounds3& b = program.moveBounds;
  if (jpBoxEmpty(b)) return {};
  // The bounds are in millimetres whatever units the program uses, and the user's setting decides
  // how they are shown: 254 mm becomes 10 inches.
  const auto n = [inches](double mm) { return inches ? formatNumber(mm / 25.4, 4) : formatNumber(mm, 3); };
  return "  X " + n(b.min.x) + " .. " + n(b.max.x) + "   Y " + n(b.min.y) + " .. " + n(b.max.y) + "   Z " +
         n(b.min.z) + " .. " + n(b.max.z);
}

// The loaded job in a few lines: name, size, extent, units and what may stop it.
void jpSummary(AppContext& app, const JobProgram& program, const ControllerStatus& status) {
  UiContext& ui = *app.ui;
  separator(ui);
  label(ui, program.name, 0, 0, TextTone::normal, true);
  jpMutedLabel(ui, jpSummaryLine(program));
  if (const std::string bounds = jpBoundsLine(program, app.settings.inches); !bounds.empty())
    jpMutedLabel(ui, bounds);
  if (program.inches) jpMutedLabel(ui, "  The program is in inches (G20).");
  // Up to three warnings are shown in full; from four on, a single line gives their number, which
  // keeps the panel short.
  if (program.warnings.size() > 3) {
    jpMutedLabel(ui, "  " + std::to_string(program.warnings.size()) + " lines were not understood (sent anyway)");
  } else {
    for (const std::string& line : program.warnings) jpMutedLabel(ui, "  " + line);
  }
  // The travel check is made only while a controller is connected, and nothing is shown if it
  // could not be carried out.
  if (status.connState != ConnectionState::connected) return;
  const TravelCheck travel = checkTravel(app);
  if (!travel.checked) return;
  std::string text = travel.message;
  // The advice is added only when the job does not fit and soft limits are on. With them off, the
  // check's own message stands alone, still with the warning icon.
  if (!travel.ok && softLimitsActive(app))
    text += ". Soft limits are on, so Start won't run it: move the work zero, or turn Soft limits off in Machine Setup.";
  reportedNotice(ui, text, travel.ok ? Icon::info : Icon::warning);
}

}  // namespace

void drawJobPanel(AppContext& app, const ControllerStatus& status) {
  // A folded section ends here, before any of its rows are drawn.
  if (!sectionHeader(app, "Job", "runjob", Icon::gcode, true)) return;
  UiContext& ui = *app.ui;
  MachineJobsState& mj = machineJobsOf(app);
  const bool active = jobStateActive(status.jobState);
  beginRow(ui, rowHeight(ui), {-1, -1});
  radioButton(ui, "Toolpaths", mj.jobSource, 0);
  radioButton(ui, "G-code file", mj.jobSource, 1);
  endRow(ui);
  if (mj.jobSource == 1) jpGcodeSource(app, active);
  else if (app.document) jpToolpathsSource(app, active);
  // The program is fetched after the source rows, so one replaced by them in this frame is the one
  // summed up. The local pointer keeps it alive while it is drawn.
  if (const std::shared_ptr<const JobProgram> job = mj.job; job && !job->codeLines.empty())
    jpSummary(app, *job, status);
  smallSpace(ui);
}

void jobSection(AppContext& app) {
  // Both panels draw from the one status, which only the frame's machine update replaces: they agree
  // within the frame without a copy of it (settings tables included) every frame.
  const ControllerStatus& status = app.machineStatus;
  // Set before either panel is drawn, so the widgets of both come under the same label.
  app.ui->contextLabel = "machine";
  drawJobPanel(app, status);
  drawRunPanel(app, status);
}

}  // namespace mirsel
