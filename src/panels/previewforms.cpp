/*
 * Draws the option forms for tracing an image and for smoothing vectors, laying the rows out again
 * on each call and letting the widgets write straight into the shared trace or smoothing state.
 * Once the option rows are drawn, a form asks its worker for a preview with those settings, then
 * reads the same state for its progress or result line, and handles the footer's buttons last.
 * That order lets a change made in this call reach this call's request. In both states a non-empty
 * pendingKey means the preview is still being worked out.
 */
#include "panels/previewforms.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "actions/imagetrace.h"
#include "actions/opforms.h"
#include "actions/sourceids.h"
#include "codecs/bitmap.h"
#include "codecs/trace.h"
#include "document/document.h"
#include "panels/drawtoolforms.h"
#include "panels/formframe.h"
#include "state/appcontext.h"
#include "state/units.h"
#include "ui/context.h"
#include "ui/icons.h"
#include "ui/widgets.h"
#include "views/smoothing.h"
#include "views/viewsstate.h"

namespace mirsel {

namespace {

// Advice in place of the form's rows, reported like a label so that F1 over it finds the form.
void formNotice(UiContext& ui, const std::string& text) {
  noticeText(ui, text, Icon::info, {});
  // Reads lastRect right after the notice, so no other widget may be drawn between these two
  // calls.
  noteWidget(ui, text, ui.lastRect);
}

// The Trace Image form's option rows, each stored the moment it changes.
void traceOptionRows(AppContext& app, TraceState& t) {
  UiContext& ui = *app.ui;
  const double s = ui.scale;
  TraceOptions& o = t.settings;
  label(ui, "Threshold");
  // The threshold is stored as a fraction but shown in percent, so the slider works on a local
  // copy. That copy is written back only on a change, rounded to a whole percent: 47.6 is stored
  // as 0.48, while an untouched 0.475 stays as it is.
  double percent = o.threshold * 100;
  if (slider(ui, "trace_th", percent, 0, 100, 0, true, 0, false)) o.threshold = std::round(percent) / 100;
  checkbox(ui, "Trace light areas instead of dark", o.invert);
  checkbox(ui, "Smooth jagged pixel edges", o.smooth);
  label(ui, "Corner fit", 110 * s);
  slider(ui, "trace_sm", o.cornerFit, 0.1, 3, 0, true, 2, false);
  label(ui, "Higher values give smoother, simpler vectors (pixels).", 0, 0, TextTone::muted);
  numberRow(ui, "Ignore specks below", o.minArea, 0, 1000000, 1, 0, "px\xC2\xB2", 140 * s);
  checkbox(ui, "Fit arcs (smaller G-code)", o.arcs);
  checkbox(ui, "Group the traced vectors", t.groupTraced);
  checkbox(ui, "Dim the image to see the traced lines", t.dimImage);
  checkbox(ui, "Delete the image afterwards", t.deleteImage);
}

// What the Smooth Vectors form reports of its preview.
void smoothPreviewReport(AppContext& app, const SmoothState& sm) {
  UiContext& ui = *app.ui;
  separator(ui);
  const size_t n = sm.results.size();
  // An empty result means "nothing selected" only when no preview is pending. While one is
  // pending, the counts at hand are not shown, since they may belong to earlier settings.
  if (n == 0 && sm.pendingKey.empty()) {
    formNotice(ui, "Select the vectors to smooth (groups are smoothed inside).");
  } else if (!sm.pendingKey.empty()) {
    label(ui, "Working out the preview...", 0, 0, TextTone::muted);
  } else {
    label(ui,
          std::to_string(n) + (n == 1 ? " vector: " : " vectors: ") + std::to_string(sm.nodesBefore) +
              " nodes become " + std::to_string(sm.nodesAfter),
          0, 0, TextTone::normal, true);
    label(ui, "  Largest change " + formatJobLength(app.document->job, sm.maxDeviation, 3), 0, 0, TextTone::muted);
  }
  // Stands outside the three cases above, so a selection holding nothing but texts still gets its
  // reason next to the notice.
  if (sm.textsSkipped > 0)
    label(ui,
          "  " + std::to_string(sm.textsSkipped) + (sm.textsSkipped == 1 ? " text is" : " texts are") +
              " left out: use Text to Vectors first.",
          0, 0, TextTone::muted);
}

}  // namespace

TraceProgressLine traceProgressLine(AppContext& app) {
  const TraceState& t = traceStateOf(app);
  TraceProgressLine line;
  if (t.pendingKey.empty()) {
    line.text = "Preview: " + std::to_string(t.previewCount) + " closed vectors";
    return line;
  }
  line.tracing = true;
  // The clamp keeps both the bar and the percentage in range; a fraction of 0.376 reads "38%".
  line.fraction = std::clamp(traceProgressFraction(), 0.0, 1.0);
  line.text = std::string(t.applyWhenDone ? "Tracing, then applying " : "Tracing ") +
              std::to_string(int32_t(std::lround(line.fraction * 100))) + "%";
  return line;
}

bool traceImageForm(AppContext& app) {
  if (!app.ui || !app.document) return false;
  UiContext& ui = *app.ui;
  formHelpButton(app, "Trace Image", "Fits closed vectors to the dark (or light) areas of the selected image.");
  const DocObject image = selectedImage(app);
  if (!image) {
    // Without a picture the trace procedure drops whatever it was working on and its preview.
    requestTrace(app);
    formNotice(ui, "Select an image in the 2D view first (File > Import Image, or paste one).");
    // Without a picture there is nothing to apply, so just the close click is looked at.
    if (formCloseButton(app, "", false, false).closeClicked) closeForm(app);
    return true;
  }
  label(ui,
        image->name + "  (" + std::to_string(image->bitmap->width) + " x " + std::to_string(image->bitmap->height) +
            " px)",
        0, 0, TextTone::muted);
  TraceState& t = traceStateOf(app);
  traceOptionRows(app, t);
  // Has to follow the option rows, so that it asks with the values just edited, and precede the
  // progress line, which reads the pending state.
  requestTrace(app);
  const TraceProgressLine line = traceProgressLine(app);
  if (line.tracing) progressBar(ui, line.fraction, line.text);
  else label(ui, line.text, 0, 0, TextTone::muted);
  const FormFooter footer = formCloseButton(app, "Apply", true, false);
  if (footer.primaryClicked) {
    // The form closes only when traceImage reports success; otherwise it stays open with its
    // options and progress.
    if (traceImage(app)) closeForm(app);
  } else if (footer.closeClicked) {
    closeForm(app);
  }
  return true;
}

bool smoothVectorsForm(AppContext& app) {
  if (!app.ui || !app.document) return false;
  UiContext& ui = *app.ui;
  const double s = ui.scale;
  // Both names are references into the views' state: the rows below edit in place the settings
  // that startSmoothing works from.
  SmoothState& sm = viewsOf(app).smooth;
  FitSettings& fs = sm.settings;
  formHelpButton(app, "Smooth Vectors",
                 "Refits the selected vectors with as few nodes as it takes: smooth curves, arcs or lines that stay "
                 "within the tolerance. Fewer, smoother nodes give smoother toolpaths and shorter G-code. The green "
                 "lines show the result.");
  fitKindRows(ui, fs.fit);
  lengthField(app, "Tolerance", fs.tolerance, 0.001, 100, 3, 110 * s, 0, 0);
  numberRow(ui, "Smoothing", fs.smoothing, 0, 100, 5, 0, "%", 110 * s);
  sharpCornerRows(ui, fs.keepCorners, fs.cornerAngle);
  checkbox(ui, "Replace the selected vectors", sm.replaceOriginals);
  // The changes above ask for their preview on this very frame.
  startSmoothing(app);
  smoothPreviewReport(app, sm);
  const FormFooter footer = formCloseButton(app, "Apply", !sm.results.empty(), false);
  // Unlike the trace form, Apply doesn't close the form here; whatever follows is left to the
  // command.
  if (footer.primaryClicked) smoothVectorsCommand(app);
  else if (footer.closeClicked) closeForm(app);
  return true;
}

}  // namespace mirsel
