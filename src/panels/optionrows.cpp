/*
 * Draws option rows and warnings for the toolpath forms, one frame at a time, and does nothing
 * without a UI context. Changes go straight into the plunge settings passed in or into the open
 * form's operation record. The warning texts are built by functions of their own that return an
 * empty string when there is nothing to say, and the drawing functions show a notice only for a
 * text that is not empty or a count above zero.
 */
#include "panels/optionrows.h"

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "actions/actionsstate.h"
#include "document/document.h"
#include "panels/depthrows.h"
#include "panels/vectorclosing.h"
#include "state/appcontext.h"
#include "state/libraries.h"
#include "state/units.h"
#include "state/viewhelpers.h"
#include "toolpaths/vcarve.h"
#include "ui/context.h"
#include "ui/icons.h"
#include "ui/widgets.h"

namespace mirsel {

namespace {

// The cut depth the material-bottom warning checks, by form kind; NaN for kinds it does not check.
double bottomCheckDepth(const AppContext& app, const Operation& op) {
  // V-carving also ends in the default, but the caller deals with it before asking. NaN marks an
  // unchecked kind because 0 would be a real depth.
  switch (app.formKind) {
    case FormKind::profile: return op.profile.cutDepth;
    case FormKind::pocket: return op.pocket.cutDepth;
    case FormKind::drill: return op.drill.cutDepth;
    case FormKind::engrave: return op.depth;
    case FormKind::fluting: return op.fluting.cutDepth;
    case FormKind::prism: return op.prism.depth;
    case FormKind::threadMill: return op.threadMill.cutDepth;
    default: return std::nan("");
  }
}

}  // namespace

void adaptiveRows(AppContext& app, PlungeSettings& plunge) {
  if (!app.ui) return;
  UiContext& ui = *app.ui;
  const double w = 110 * ui.scale;
  lengthField(app, "Return lift", plunge.lift, 0, 100, 3, w, 0, 0);
  numberRow(ui, "Spiral angle", plunge.helixAngle, 0.5, 45, 1, 1, "\xC2\xB0", w);
  paragraph(ui,
            "The width of cut stays at the tool's stepover or under. The tool comes down in a spiral, cuts one way, "
            "and finishes with a pass round the walls.",
            TextTone::muted);
}

void laserFocusRows(AppContext& app, const Tool& tool) {
  if (!app.ui) return;
  UiContext& ui = *app.ui;
  // Only the focus text depends on a laser tool; the projection rows below are drawn for any tool,
  // or none.
  if (tool && tool->kind == ToolKind::laser) {
    const double f = tool->focalLength;
    if (f > 0 && app.document)
      label(ui,
            "  Z zero at the surface: the module runs " + formatJobLength(app.document->job, f, 2) +
                " above the focus (the tool's focal length).",
            0, 0, TextTone::muted);
    else
      label(ui,
            "  Z zero at the focus (no focal length set on the tool; set one for a machine with Z that zeroes on the "
            "surface).",
            0, 0, TextTone::muted);
  }
  projectionRows(app, false);
  // Read after projectionRows has run, so a change made there shows in this same frame.
  if (actionsOf(app).operation.project)
    paragraph(ui,
              "The focus follows the machined surface: the module moves in Z between burns with the beam off (the "
              "post must output Z).",
              TextTone::muted);
}

void keepModelTabsRow(AppContext& app) {
  if (!app.ui || !app.document) return;
  const DocumentData& doc = *app.document;
  for (const ModelTab& tab : doc.modelTabs.items)
    if (tab.sheet == doc.activeSheet) {
      // One checkbox serves however many tabs the sheet has, hence the return. Tabs on other
      // sheets do not bring up the row, and keepTabs then keeps its value unseen.
      checkbox(*app.ui, "Keep the model tabs", actionsOf(app).operation.keepTabs);
      return;
    }
}

std::string materialBottomNoticeText(AppContext& app) {
  const Operation& op = actionsOf(app).operation;
  if (op.project || !app.document) return {};
  const double h = app.document->job.thickness;
  if (app.formKind == FormKind::vCarve) {
    const Tool tool = toolAt(app, op.toolIdx);
    if (!tool || (tool->kind != ToolKind::vBit && tool->kind != ToolKind::engraving)) return {};
    // The second value tells which limit set the depth: the flat floor, or the width of the
    // shapes. It chooses between the two texts below.
    const auto [d, flat] = vcarveMaxDepth(*tool, op.vcarve);
    if (!std::isfinite(d) || !(d - h > 0.000001)) return {};
    if (flat)
      return "The flat floor is " + formatUserLength(app, d, 2) + " down (the start depth plus the flat depth), " +
             formatUserLength(app, d - h, 2) + " below the bottom of the material, into the spoilboard.";
    return "Wide shapes can take the V-bit down to " + formatUserLength(app, d, 2) + ", " +
           formatUserLength(app, d - h, 2) + " below the bottom of the material. A flat depth keeps them in the material.";
  }
  const double cut = bottomCheckDepth(app, op);
  // In 18 thick material a cut of 20 gives a notice of 2, while a cut of 18 gives none; the small
  // margin absorbs rounding. The negated comparison also lets a NaN thickness end without a
  // notice.
  if (!std::isfinite(cut) || !(cut - h > 0.000001)) return {};
  return "The cut goes " + formatUserLength(app, cut - h, 2) + " below the bottom of the material, into the spoilboard.";
}

void materialBottomRows(AppContext& app) {
  if (!app.ui) return;
  UiContext& ui = *app.ui;
  const std::string notice = materialBottomNoticeText(app);
  if (!notice.empty()) noticeText(ui, notice, Icon::warning, {});
  SpoilBoardMode& mode = actionsOf(app).operation.spoilBoard;
  // A stored value beyond the last mode is shown as the first choice and stays stored until the
  // user picks another. The captions must keep the order of SpoilBoardMode, since the index is
  // cast both ways.
  int32_t choice = mode <= SpoilBoardMode::stop ? static_cast<int32_t>(mode) : 0;
  if (comboRow(ui, "Past the material bottom", choice,
               {"Ask when calculated", "Cut into the spoilboard", "Stop at the bottom"}, 150 * ui.scale))
    mode = static_cast<SpoilBoardMode>(choice);
  if (mode == SpoilBoardMode::stop)
    paragraph(ui,
              "Every move that would go below the material bottom is raised to it, so the cut ends on the bottom face "
              "and the spoilboard is never touched.",
              TextTone::muted);
}

std::string openVectorsNoticeText(int n, int k) {
  if (n <= 0) return {};
  std::string text = n == 1 ? "1 selected vector is open and will be skipped."
                            : std::to_string(n) + " selected vectors are open and will be skipped.";
  // With n = 3 and k = 2 the text adds that 2 of them can be closed; with k = 0 it gives the
  // reason instead. When k equals n nothing is added, as the button's caption already gives the
  // number.
  if (k == 0)
    text += " A single straight line cannot be closed.";
  else if (k < n)
    text += ' ' + std::to_string(k) + " of them can be closed.";
  return text;
}

void openVectorsNotice(AppContext& app) {
  if (!app.ui || !app.document) return;
  UiContext& ui = *app.ui;
  const OpenVectorCounts counts = openVectorCounts(app);
  if (counts.open == 0) return;
  noticeText(ui, openVectorsNoticeText(counts.open, counts.closable), Icon::warning, {});
  // With nothing to close, the notice stands without a button.
  if (counts.closable <= 0) return;
  const std::string caption =
      counts.closable == 1 ? "Close open vector" : "Close " + std::to_string(counts.closable) + " open vectors";
  if (button(ui, caption, ButtonKind::normal, Icon::trim)) {
    // The status reports what closeVectors returns, not the count taken before the click. The
    // notice already drawn shows the old count until the next frame counts again.
    const int32_t m = closeVectors(app);
    setStatus(app, "Closed " + std::to_string(m) + " vector" + (m == 1 ? "" : "s") +
                       " with a straight line between the ends");
  }
}

}  // namespace mirsel
