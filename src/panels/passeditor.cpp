/*
 * Runs the Edit Passes window, with the diagram and the rows of controls working on the same
 * stored passes. Edits take effect at once through info.passes, so OK has only to close the
 * window, while Cancel copies the saved passes back. In each frame the diagram goes first, and the
 * depths are worked out again after each group that may have changed them. The window closes by
 * itself when another form is opened or the form no longer has passes to edit.
 */
#include "panels/passeditor.h"

#include <algorithm>
#include <string>
#include <vector>

#include "actions/actionsstate.h"
#include "panels/finishpass.h"
#include "panels/panelsstate.h"
#include "panels/passdiagram.h"
#include "panels/passes.h"
#include "state/appcontext.h"
#include "state/units.h"
#include "ui/context.h"
#include "ui/dialogs.h"
#include "ui/icons.h"
#include "ui/widgets.h"

namespace mirsel {

namespace {

struct PassEditorLayout {
  Rect diagram, controls;
  bool stacked = false;  // the diagram above the controls
};

PassEditorLayout passEditorLayout(const Rect& content, double s) {
  PassEditorLayout out;
  // Side by side, the diagram and the gap take 344 scaled pixels, so at the limit of 620 the
  // controls still get 276.
  if (content.w < 620 * s) {
    out.stacked = true;
    // The stacked diagram grows with the width within limits: at scale 1 a width of 300 gives a
    // height of 330, and from about 391 on it stays at 430.
    const double h = std::clamp(1.1 * content.w, 260 * s, 430 * s);
    out.diagram = {content.x, content.y, content.w, h};
    // The height is kept at 1 or more, even when the diagram uses up all the content's height.
    out.controls = {content.x, content.y + h + 10 * s, content.w, std::max(content.h - h - 10 * s, 1.0)};
  } else {
    out.diagram = {content.x, content.y, 330 * s, 430 * s};
    out.controls = {content.x + 330 * s + 14 * s, content.y, content.w - 344 * s, 430 * s};
  }
  return out;
}

// Rows 1 to 6: the summary, the cut depth, the number of passes and how they are spaced.
void passCountRows(AppContext& app, const PassInfo& info, const std::vector<double>& depths) {
  // The rows below write straight through info.passes, which must be set.
  UiContext& ui = *app.ui;
  const double s = ui.scale;
  PassEditorState& editor = panelsOf(app).passEditor;
  PassSettings& passes = *info.passes;
  const int32_t n = int32_t(depths.size());
  label(ui, passesSummary(app, info, depths), 0, 0, TextTone::normal, true);
  std::string cut = "Cut depth " + formatUserLength(app, info.cutDepth, 2);
  if (info.startDepth > 1e-9) cut += ", from " + formatUserLength(app, info.startDepth, 2);
  label(ui, cut, 0, 0, TextTone::muted);
  separator(ui);

  beginRow(ui, rowHeight(ui), {130 * s, -1});
  label(ui, "Number of passes");
  const Rect field = nextRect(ui, rowHeight(ui), 0);
  // The field starts from the number of passes in force, whatever the mode, so it also shows what
  // the pass depth or the hand-set list comes to.
  double count = n;
  if (numberFieldAt(ui, widgetId(ui, "passcount"), count, field, 1, 500, 1, 0, "", false, false)) {
    // A typed number can only be met by even spacing, so it replaces the pass depth or the
    // hand-set depths as the source. The selection goes too, as its index may no longer fit.
    passes.mode = pmEven;
    passes.count = std::clamp(int32_t(std::lround(count)), 1, 500);
    editor.selected = -1;
  }
  noteWidget(ui, "passcount", field);
  endRow(ui);

  std::string how = "Passes from the pass depth (" + formatUserLength(app, info.passDepth, 2) + ")";
  if (passes.mode == pmEven) how = "Passes evenly spaced";
  if (passes.mode == pmByHand) how = "Passes set by hand";
  label(ui, how, 0, 0, TextTone::muted);

  beginRow(ui, rowHeight(ui), {-1, -1});
  if (button(ui, "Use pass depth", ButtonKind::normal, Icon::none, 0, passes.mode == pmPassDepth)) {
    passes.mode = pmPassDepth;
    editor.selected = -1;
  }
  if (button(ui, "Space evenly", ButtonKind::normal, Icon::none, 0, passes.mode == pmEven)) {
    passes.mode = pmEven;
    // Keeps the number of passes on show and changes only where they lie.
    passes.count = n;
  }
  endRow(ui);
  separator(ui);
}

// Row 8: the last pass's thickness, moved by hand or kept apart from the others.
void passEditorLastPassRows(AppContext& app, const PassInfo& info, const std::vector<double>& depths) {
  UiContext& ui = *app.ui;
  const double w = 130 * ui.scale;
  PassSettings& passes = *info.passes;
  const size_t n = depths.size();
  if (passes.mode == pmByHand) {
    // A single pass has no line above it to move, so there is nothing to set.
    if (n < 2) return;
    // The last thickness is not stored in this mode; it is the gap between the last two depths.
    // With passes at 3, 6 and 10 it is 4, and the limit is 6.99, which keeps the middle pass below
    // the one at 3.
    const double above = n == 2 ? info.startDepth : depths[n - 3];
    double last = info.cutDepth - depths[n - 2];
    if (plainLengthField(app, "Last pass thickness", last, 0.01, std::max(0.01, info.cutDepth - above - 0.01), 3, w,
                         false)) {
      std::vector<double> list = depths;
      // Moves the last pass but one and leaves the cut depth alone: a thickness of 2 under a cut
      // depth of 10 puts that pass at 8.
      list[n - 2] = info.cutDepth - last;
      setHandDepths(info, list);
    }
    return;
  }
  // There is no separate flag: a lastPass of zero means that the last pass is not set apart.
  bool separate = passes.lastPass > 1e-9;
  if (checkbox(ui, "Set last pass thickness", separate)) {
    if (separate) {
      // Starts at a quarter of the thickest pass, or at a quarter of the pass depth (at least 0.1)
      // if that is less: a thickest pass of 4 and a pass depth of 6 give 1.
      passes.lastPass = std::min(0.25 * thickestPassThickness(info.startDepth, depths),
                                 std::max(0.1, 0.25 * info.passDepth));
      // One pass cannot be both the last one and the rest of the cut, so an even count is raised
      // to two.
      if (passes.mode == pmEven && passes.count < 2) passes.count = 2;
    } else {
      passes.lastPass = 0;
    }
  }
  if (passes.lastPass > 1e-9)
    plainLengthField(app, "Last pass thickness", passes.lastPass, 0.01,
                     std::max(0.01, info.cutDepth - info.startDepth - 0.01), 3, w, false);
}

// Rows 10 and 11: the selected pass's depth and "Add pass".
void passEditorSelectedRows(AppContext& app, const PassInfo& info, const std::vector<double>& depths) {
  UiContext& ui = *app.ui;
  PassEditorState& editor = panelsOf(app).passEditor;
  const int32_t n = int32_t(depths.size());
  const int32_t selected = editor.selected;
  // Only the passes before the last have a depth of their own to edit; the last one and an empty
  // selection get an explanation instead.
  if (selected >= 0 && selected < n - 1) {
    label(ui, "Pass " + std::to_string(selected + 1), 0, 0, TextTone::normal, true);
    double depth = depths[size_t(selected)];
    if (plainLengthField(app, "Depth", depth, info.startDepth + 0.01, info.cutDepth - 0.01, 3, 130 * ui.scale, false))
      movePass(app, info, depths, selected, depth, false);
    // Delete is left alone while a popup is open, so a key press meant for an open menu does not
    // remove a pass as well.
    if (deletePressed(ui) && ui.popupId == 0) {
      consumeDelete(ui);
      // The depths are read again because the field above may have moved the pass in this same
      // frame.
      deletePass(app, info, passDepthsOf(info), editor.selected);
    }
    paragraph(ui, "Right-click the line or press Delete to delete this pass.", TextTone::muted);
  } else if (selected >= 0 && selected == n - 1) {
    label(ui, "Pass " + std::to_string(n) + " (the cut depth)", 0, 0, TextTone::normal, true);
    paragraph(ui, "The last pass is always at the cut depth; change the cut depth on the form.", TextTone::muted);
  } else {
    paragraph(ui, "Click a line in the picture to select that pass.", TextTone::muted);
  }
  // Works on a fresh list too, since a pass may just have been moved or deleted.
  if (button(ui, "Add pass", ButtonKind::normal, Icon::plus)) splitThickestPass(app, info, passDepthsOf(info));
}

void passEditorExplanations(AppContext& app, const PassInfo& info, const std::vector<double>& depths) {
  UiContext& ui = *app.ui;
  const Operation& op = actionsOf(app).operation;
  paragraph(ui,
            "Click a line to select a pass and drag it to change its depth (hold Shift for fine steps). Double-click "
            "to add a pass there. Right-click a line to delete it, or right-click anywhere in the cut to add a pass.",
            TextTone::muted);
  if (info.startDepth > 1e-9)
    paragraph(ui, "The passes start at the start depth: the material above it is taken as already cleared.",
              TextTone::muted);
  if (op.project)
    paragraph(ui,
              "Projected onto the machined surface: each pass's depth is measured down from the stock the toolpaths "
              "above leave, not from the material top.",
              TextTone::muted);
  // When some passes are already known to be skipped, their number is given; otherwise the text
  // only tells what may happen once the toolpath is calculated.
  if (op.rest) {
    const std::vector<bool> skipped = restSkippedPasses(app, depths);
    const auto k = std::count(skipped.begin(), skipped.end(), true);
    if (k > 0)
      paragraph(ui,
                "Rest machining: " + std::to_string(k) + (k == 1 ? " pass goes" : " passes go") +
                    " only through material earlier toolpaths cleared, so " + (k == 1 ? "it is" : "they are") +
                    " left out (dashed).",
                TextTone::muted);
    else
      paragraph(ui,
                "Rest machining: wherever a pass goes only through material the toolpaths above already cleared, it "
                "is left out once calculated.",
                TextTone::muted);
  }
  if (hasFinishingPass(info))
    paragraph(ui,
              "Finishing pass: every pass stays " + formatUserLength(app, info.finish->allowance, 2) +
                  " away from the walls (green), then one more pass at the cut depth takes that off" +
                  (info.finish->reverse ? ", going the other way round." : "."),
              TextTone::muted);
}

void passEditorFooter(AppContext& app, DialogState& dialog) {
  UiContext& ui = *app.ui;
  const double s = ui.scale;
  PassEditorState& editor = panelsOf(app).passEditor;
  dialogFooter(ui, 0);
  beginRow(ui, rowHeight(ui), {-1, 90 * s, 90 * s});
  // The empty label fills the stretching first column and so pushes the buttons to the right.
  label(ui, "");
  if (button(ui, "OK", ButtonKind::primary)) dialog.open = false;
  if (button(ui, "Cancel")) {
    // Looks the settings up again by the kind the window was opened for, and puts the saved passes
    // back only if that kind has any.
    const PassInfo info = passInfo(app, editor.kind);
    if (info.passes) *info.passes = editor.saved;
    dialog.open = false;
  }
  endRow(ui);
}

}  // namespace

void editPassesWindow(AppContext& app) {
  PanelsState& panels = panelsOf(app);
  // Holding a copy of the pointer keeps the record alive until the function returns, even if the
  // panels' state lets go of it meanwhile.
  const std::shared_ptr<DialogState> dialog = panels.passEditorDialog;
  if (!dialog || !dialog->open || !app.ui) return;
  PassEditorState& editor = panels.passEditor;
  // The selection and the saved passes belong to the form the window was opened on, so it closes
  // rather than apply them to another. Edits made so far stay.
  if (app.formKind != editor.kind) {
    dialog->open = false;
    return;
  }
  const PassInfo info = passInfo(app, app.formKind);
  if (!info.applicable) {
    dialog->open = false;
    return;
  }
  UiContext& ui = *app.ui;
  const double s = ui.scale;
  // When the dialog does not begin, nothing is drawn and endDialog is not reached.
  if (!beginDialog(ui, "passeditor", "Edit Passes", dialog, 720 * s, 620 * s, kStandardDialog)) return;
  ui.contextLabel = "passes";
  std::vector<double> depths = passDepthsOf(info);
  // A change made outside this window may have left fewer passes than the selected index needs.
  if (editor.selected >= int32_t(depths.size())) editor.selected = -1;
  const PassEditorLayout layout = passEditorLayout(dialogContentRect(ui), s);
  passDiagram(app, info, depths, restSkippedPasses(app, depths), layout.diagram);
  // The diagram may have edited the passes: the controls show them as they are now.
  depths = passDepthsOf(info);

  pushLayoutRect(ui, layout.controls);
  passCountRows(app, info, depths);
  // Each group gets a newly worked out list, because the rows above it may have changed the passes
  // in this frame.
  passEditorLastPassRows(app, info, passDepthsOf(info));
  separator(ui);
  passEditorSelectedRows(app, info, passDepthsOf(info));
  if (info.finish) {
    separator(ui);
    finishPassRows(app, *info.finish, info.tool, editor.kind == FormKind::profile && info.onTheLine);
  }
  const LayoutBox controls = dropLayout(ui);
  // The larger of the two values is the true end of the rows, whether the cursor or the content
  // reaches lower.
  const double controlsBottom = std::max(controls.cursorY, controls.contentBottom);
  // Stacked, the explanations follow the last control; side by side they start below the diagram,
  // whose height the controls' area shares.
  setLayoutCursorY(ui, layout.stacked ? controlsBottom + 4 * s : layout.diagram.y + layout.diagram.h + 8 * s);
  passEditorExplanations(app, info, passDepthsOf(info));
  passEditorFooter(app, *dialog);
  endDialog(ui);
}

}  // namespace mirsel
