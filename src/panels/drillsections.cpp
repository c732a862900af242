/*
 * Draws the option rows of two sections of the toolpath editor and turns what is chosen there into
 * operation parameters. Drilling edits the stored operation in place. Thread milling works on a
 * copy in the context: it is refreshed from the stored operation before the first row and written
 * back after the last one. Between those two steps the rows run from top to bottom on the same
 * copy, so a size picked high up already governs the pitch, the notices and the tool check drawn
 * below it.
 */
#include "panels/drillsections.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "actions/actionsstate.h"
#include "base/json.h"
#include "base/jsontree.h"
#include "document/document.h"
#include "document/objects.h"
#include "operations/threadmill.h"
#include "panels/depthrows.h"
#include "panels/panelsstate.h"
#include "panels/passes.h"
#include "panels/toolchoice.h"
#include "panels/toolpatheditor.h"
#include "panels/toolpathrows.h"
#include "panels/uiscopes.h"
#include "state/appcontext.h"
#include "state/libraries.h"
#include "state/units.h"
#include "state/viewhelpers.h"
#include "ui/context.h"
#include "ui/headings.h"
#include "ui/icons.h"
#include "ui/widgets.h"

namespace mirsel {

namespace {

double drillLabelWidth(const UiContext& ui) { return 110 * ui.scale; }

// The smallest and largest thread diameters the form works with: those of the selected closed
// vectors, or the one typed. Both 0 when no vector gives one.
struct ThreadDiameters {
  double smallest = 0, largest = 0;
};

// "d1" or "d1 to d2" when the two differ, each told by the function.
template <class Text>
std::string threadRangeText(const ThreadDiameters& d, Text&& text) {
  std::string out = text(d.smallest);
  // Diameters within 0.001 of each other count as one size: 6 and 6.0005 print a single value, 6
  // and 8 print both.
  if (d.smallest + 0.001 < d.largest) out += " to " + text(d.largest);
  return out;
}

// Measures every selected path and keeps the extremes. Without a document, or when no path yields
// a positive size, both ends stay 0, which the callers read as "no diameter known".
ThreadDiameters selectedThreadDiameters(AppContext& app) {
  ThreadDiameters d;
  if (!app.document) return d;
  bool any = false;
  for (const Path& path : docSelectedPaths(*app.document)) {
    const double v = vectorThreadDiameter(path);
    // The negated test also skips NaN. As the first value, a NaN would otherwise stick in both
    // ends, because comparisons with it are false.
    if (!(v > 0)) continue;
    // The first size replaces the initial 0. Taking the minimum straight away would leave the
    // smallest at 0 for good.
    d.smallest = any ? std::min(d.smallest, v) : v;
    d.largest = any ? std::max(d.largest, v) : v;
    any = true;
  }
  return d;
}

// The form's values follow the stored operation when a command changed it (opening the form with
// the kind's last values, editing a toolpath); otherwise the form's own edits stand.
void takeThreadMillForm(AppContext& app) {
  const ThreadMillParams& op = actionsOf(app).operation.threadMill;
  const std::optional<ThreadMillParams>& stored = panelsOf(app).storedThreadMill;
  // A difference between the stored operation and the copy taken at the last store means something
  // other than these rows wrote it. If the copy has a cut depth of 5 and a command set 8, the form
  // takes the 8. With no copy yet, the form is loaded as well.
  if (!stored || threadMillToJson(*stored) != threadMillToJson(op)) app.threadMillForm = op;
}

// Writes the operation and the comparison copy together, so that the next takeThreadMillForm finds
// them equal and leaves the form alone.
void storeThreadMillForm(AppContext& app) {
  actionsOf(app).operation.threadMill = app.threadMillForm;
  panelsOf(app).storedThreadMill = app.threadMillForm;
}

void threadHandRows(AppContext& app, ThreadMillParams& p) {
  UiContext& ui = *app.ui;
  heading(ui, "Thread");
  editByte(p.side, [&](int32_t& v) {
    return choicePairRow(app, v, {"Internal", int32_t(ThreadSide::internal)}, {"External", int32_t(ThreadSide::external)});
  });
  editByte(p.hand, [&](int32_t& v) {
    return choicePairRow(app, v, {"Right hand", int32_t(ThreadHand::thRight)}, {"Left hand", int32_t(ThreadHand::thLeft)});
  });
  directionRow(app, p.direction);
  // Drawn after the choices because the text is derived from the values they edit.
  label(ui, threadDirectionLine(p), 0, 0, TextTone::muted);
}

void threadSizeRow(AppContext& app, ThreadMillParams& p) {
  UiContext& ui = *app.ui;
  int32_t shown = threadSizeShown(p);
  // Picking "Custom" changes nothing: diameter and pitch stay as they are, and the row shows the
  // matching standard size again if there is one. The upper bound keeps the table index below
  // valid.
  if (!comboRow(ui, "Thread size", shown, threadSizeItems(), drillLabelWidth(ui)) || shown <= 0 ||
      shown > kThreadPresetCount)
    return;
  const ThreadPreset& size = threadPresets[shown - 1];
  p.diameter = size.diameter;
  p.pitch = size.pitch;
  // While this flag is set, threadSizeShown reports "Custom" and the diameter comes from the
  // vectors, so the size just picked would have no effect.
  p.useVectorSize = false;
  // Names containing "UN" switch the pitch row to threads per inch, and all other sizes switch it
  // back. The pitch itself stays a length either way.
  p.tpi = std::string(size.name).find("UN") != std::string::npos;
}

ThreadDiameters threadDiameterRows(AppContext& app, ThreadMillParams& p) {
  UiContext& ui = *app.ui;
  // Ticking the box leaves p.diameter untouched, so the typed value is there again when the box is
  // cleared.
  checkbox(ui, "Diameter from the vectors", p.useVectorSize);
  if (!p.useVectorSize) {
    lengthField(app, "Diameter", p.diameter, 0.1, 10000, 3, drillLabelWidth(ui), 0, 0);
    return {p.diameter, p.diameter};
  }
  const ThreadDiameters d = selectedThreadDiameters(app);
  // The zero range is still returned; threadPrepNotices then stays silent.
  if (!(d.largest > 0)) {
    label(ui, "  Select closed vectors drawn at the thread's size", 0, 0, TextTone::muted);
    return d;
  }
  label(ui,
        "  \xC3\x98 " + threadRangeText(d, [&](double v) { return formatUserLength(app, v, 2); }) +
            " (the selected vectors)",
        0, 0, TextTone::muted);
  return d;
}

void threadPitchRows(AppContext& app, ThreadMillParams& p) {
  UiContext& ui = *app.ui;
  const double w = drillLabelWidth(ui);
  checkbox(ui, "Pitch in threads per inch", p.tpi);
  if (p.tpi) {
    // The pitch is kept in mm and converted at 25.4 mm per inch: 1.27 shows as 20, and typing 10
    // stores 2.54. A pitch of 0 or less shows 20, which is stored only once the row is edited.
    double perInch = p.pitch > 0 ? 25.4 / p.pitch : 20;
    if (numberRow(ui, "Threads per inch", perInch, 1, 200, 1, 2, "TPI", w) && perInch > 0)
      p.pitch = 25.4 / perInch;
  } else {
    lengthField(app, "Pitch", p.pitch, 0.05, 50, 3, w, 0, 0);
  }
  lengthField(app, "Thread depth", p.threadDepth, 0, 50, 3, w, 0, 0);
  // Computed from the pitch after the row above has edited it, and from the side, as a thread's
  // default depth depends on both.
  label(ui, "  (0 = a standard 60\xC2\xB0 thread's: " + formatUserLength(app, defaultThreadDepth(p.pitch, p.side), 3) + ")",
        0, 0, TextTone::muted);
  {
    RowScope row(ui, rowHeight(ui), {w, -1});
    label(ui, "Radial passes");
    intField(ui, "threadpasses", p.passes, 1, 20);
    noteWidget(ui, "threadpasses", ui.lastRect);
  }
  checkbox(ui, "Spring pass", p.springPass);
}

// What to machine before the thread, and a tool too big for the hole.
void threadPrepNotices(AppContext& app, const ThreadMillParams& p, const ThreadDiameters& d, const Tool& tool) {
  if (!(d.largest > 0)) return;
  auto length = [&](double v) { return formatUserLength(app, v, 2); };
  // Without a tool the diameter counts as 0, so the room below follows from the thread depth and
  // the 0.5 minimum alone.
  const double toolDiameter = tool ? tool->diameter : 0;
  if (p.side == ThreadSide::external) {
    // Twice the largest of three clearances. A tool of 6 with a thread depth of 0.6 gives 2 * 1.5
    // = 3; a tool of 1 with a depth of 0.3 falls back on the minimum, 2 * 0.5 = 1.
    const double room = 2 * std::max({0.5, threadDepthOf(p), toolDiameter / 4});
    formNotice(app,
               "Leave a stud of \xC3\x98 " + threadRangeText(d, length) +
                   " with room round it for the tool (it goes down " + length(room) + " beyond the thread's outside).",
               Icon::info);
    return;
  }
  formNotice(app,
             "Make the hole first: \xC3\x98 " +
                 threadRangeText(d, [&](double v) { return length(threadPrepDiameter(p, v)); }) +
                 " (the thread's minor diameter), at least as deep as the cut depth, with a Drill, Profile or Pocket "
                 "toolpath before this one.",
             Icon::info);
  // The smallest diameter is tested because it is the tightest hole of the selection.
  if (tool && !threadToolFits(*tool, p, d.smallest))
    formNotice(app,
               "The tool is too big for the hole: its " + length(toolDiameter) + " diameter has to be less than the "
                   "thread's " + length(d.smallest) + ". Holes it does not fit are left out.",
               Icon::warning);
}

// Ends in one of three ways: silent for a thread mill of the right pitch or with no pitch given, a
// pitch warning for one that differs, and the last notice for any other tool or none.
void threadToolCheck(AppContext& app, const ThreadMillParams& p, const Tool& tool) {
  if (tool && tool->kind == ToolKind::threadMill) {
    // The tolerance absorbs rounded pitches: 24 threads per inch is 1.05833, which a tool entered
    // as 1.058 still matches.
    if (tool->threadPitch > 0 && std::fabs(tool->threadPitch - p.pitch) > 0.001)
      formNotice(app,
                 "This thread mill's teeth are " + formatUserLength(app, tool->threadPitch, 3) +
                     " apart: a multi-tooth thread mill only cuts its own pitch. Pick the tool's pitch, or a "
                     "single-point thread mill.",
                 Icon::warning);
    return;
  }
  formNotice(app,
             "The selected tool is not a thread mill. Pick a thread mill (Tool Database: Thread Mill) whose teeth "
             "have the thread's angle.",
             Icon::warning);
}

}  // namespace

std::string threadDirectionLine(const ThreadMillParams& p) {
  // True when both comparisons agree: climb inside or conventional outside runs anticlockwise,
  // while climb outside or conventional inside runs clockwise.
  const bool anticlockwise = (p.direction == CutDirection::climb) == (p.side == ThreadSide::internal);
  return std::string("  ") + (threadCutsUpward(p) ? "Bottom up, " : "Top down, ") +
         (anticlockwise ? "anticlockwise (G3)" : "clockwise (G2)");
}

std::vector<std::string> threadSizeItems() {
  // "Custom" takes entry 0, so preset i sits at entry i + 1. threadSizeShown and threadSizeRow
  // both count on that shift.
  std::vector<std::string> items{"Custom"};
  for (const ThreadPreset& size : threadPresets) items.emplace_back(size.name);
  return items;
}

int32_t threadSizeShown(const ThreadMillParams& p) {
  return p.useVectorSize ? 0 : threadPresetIndex(p.diameter, p.pitch) + 1;
}

void drillSection(AppContext& app, const Tool& tool) {
  UiContext& ui = *app.ui;
  DrillParams& p = actionsOf(app).operation.drill;
  const double w = drillLabelWidth(ui);
  depthRows(app, p.startDepth, p.cutDepth);
  toolRowsOfKind(app, FormKind::drill);
  // Comes after the depth rows so that the check uses the cut depth as edited in this frame.
  fluteNotices(app, tool, p.cutDepth, 0);
  separator(ui);
  lengthField(app, "Peck depth", p.peckDepth, 0, 1000, 2, w, 0, 0);
  label(ui, "  (0 = no pecking)", 0, 0, TextTone::muted);
  lengthField(app, "Retract gap", p.retractGap, 0, 100, 2, w, 0, 0);
  numberRow(ui, "Dwell", p.dwell, 0, 60, 0.1, 2, "s", w);
  label(ui, "  (0 = no pause at the bottom)", 0, 0, TextTone::muted);
}

void threadMillSection(AppContext& app, const Tool& tool) {
  UiContext& ui = *app.ui;
  // Has to come before any row: loading the form later would overwrite edits made in this frame.
  takeThreadMillForm(app);
  ThreadMillParams& p = app.threadMillForm;
  const double w = drillLabelWidth(ui);
  lengthField(app, "Start depth", p.startDepth, 0, 10000, 3, w, 0, 0);
  lengthField(app, "Cut depth", p.cutDepth, 0, 10000, 3, w, 0, 0);
  // A tool picked in this frame is the one the rows below check.
  Tool current = tool;
  if (toolPickerRow(app, "Tool", app.toolIndex, kMainTool, false)) {
    syncThreadMillForm(app);
    current = toolAt(app, app.toolIndex);
  }
  fluteNotices(app, current, p.cutDepth, 0);
  separator(ui);
  threadHandRows(app, p);
  separator(ui);
  threadSizeRow(app, p);
  const ThreadDiameters d = threadDiameterRows(app, p);
  threadPitchRows(app, p);
  threadPrepNotices(app, p, d, current);
  threadToolCheck(app, p, current);
  // Has to come last, so that the stored operation receives the edits of all the rows above.
  storeThreadMillForm(app);
}

}  // namespace mirsel
