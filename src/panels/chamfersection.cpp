/*
 * Draws the chamfer form for one frame, its rows editing the operation's chamfer record in place.
 * The order matters: the size rows come before the plan, so the pass count and depth printed below
 * them already follow a value typed in this frame. The face and entry rows come after it, so an
 * edit there reaches the plan in the next frame. The same plan then chooses the notices at the
 * bottom.
 */
#include "panels/chamfersection.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "actions/actionsstate.h"
#include "base/floattext.h"
#include "operations/chamfer.h"
#include "panels/depthrows.h"
#include "panels/passes.h"
#include "panels/toolpatheditor.h"
#include "panels/toolpathrows.h"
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

double chamferLabelWidth(const UiContext& ui) { return 110 * ui.scale; }

// The angle, then the width and the depth. Each row edits a copy: a typed width or depth is stored
// with the other following it, so the value typed last is the one an angle change keeps.
void chamferSizeRows(AppContext& app, ChamferParams& p, const Tool& tool) {
  UiContext& ui = *app.ui;
  const double w = chamferLabelWidth(ui);
  // When the tool sets the angle, the row shows the tool's value and whatever the row returns is
  // not stored.
  const bool fromTool = toolSetsChamferAngle(tool);
  double angle = chamferHalfAngle(tool, p);
  if (numberRow(ui, "Angle", angle, 1, 89, 5, 1, "\xC2\xB0", w, false, fromTool) && !fromTool) {
    p.angle = std::clamp(angle, 1.0, 89.0);
    // The angle is worked out again from the stored value, then the measure typed last is set once
    // more so that the other is recomputed for the new slope. A keep of 1 means that the depth was
    // typed last.
    const double a = chamferHalfAngle(tool, p);
    if (p.keep == 1) setChamferDepth(p, p.depth, a);
    else setChamferWidth(p, p.width, a);
  }
  if (fromTool)
    label(ui, "  From vertical: half the V-bit's " + formatFixedTrimmed(tool->includedAngle, 1) + "\xC2\xB0", 0, 0,
          TextTone::muted);
  // Read afresh, since the angle row may just have changed it. The two fields below edit local
  // copies; storing through the setters is what keeps width and depth tied together.
  const double a = chamferHalfAngle(tool, p);
  auto [width, depth] = chamferSize(p, a);
  if (lengthField(app, "Width", width, 0, 1000, 3, w, 0, 0)) setChamferWidth(p, width, a);
  if (lengthField(app, "Cut depth", depth, 0, 1000, 3, w, 0, 0)) setChamferDepth(p, depth, a);
}

void chamferFaceRows(AppContext& app, ChamferParams& p) {
  UiContext& ui = *app.ui;
  heading(ui, "Chamfer on");
  // editByte lends the small enum to a widget that works on an int32_t.
  editByte(p.side, [&](int32_t& v) {
    return choicePairRow(app, v, {"Outside / Right", CutSide::outside}, {"Inside / Left", CutSide::inside});
  });
  editByte(p.slope, [&](int32_t& v) {
    // Both buttons have to be drawn in every frame. Written the other way round, the || would skip
    // the second button in the frame where the first one changed.
    const bool changed = radioButton(ui, "Down to the vector", v, 0);
    return radioButton(ui, "Down away from the vector", v, 1) || changed;
  });
  directionRow(app, p.direction);
  const double w = chamferLabelWidth(ui);
  lengthField(app, "Overcut", p.overcut, 0, 100, 3, w, 0, 0);
  lengthField(app, "Allowance", p.allowance, -100, 100, 3, w, 0, 0);
  checkbox(ui, "Sharp corners", p.sharpCorners);
}

void chamferEntryRows(AppContext& app, ChamferParams& p) {
  UiContext& ui = *app.ui;
  rampRows(app, p.ramp);
  // No lead handles: a chamfer's leads are only the kind and the length.
  editByte(p.lead.kind, [&](int32_t& v) { return leadRows(app, v, p.lead.length); });
  lengthField(app, "Overlap", p.overlap, 0, 1000, 2, chamferLabelWidth(ui), 0, 0);
}

void chamferChecks(AppContext& app, const Tool& tool, const ChamferPlan& plan) {
  // Returns at once, as advice on reach, passes and flutes has no meaning for a laser.
  if (tool && tool->kind == ToolKind::laser) {
    formNotice(app, "A laser cannot cut a chamfer. Pick a V-bit, or another milling tool and set the angle.",
               Icon::warning);
    return;
  }
  // A slope out of reach outranks the point contact: advice about the stepover would not help
  // while the tool cannot touch the face.
  if (plan.noReach)
    formNotice(app,
               "The tool's cutting part does not reach a slope at this angle. Pick a V-bit, or set a steeper angle.",
               Icon::warning);
  else if (plan.pointContact)
    formNotice(app,
               "This tool touches the slope at one point, so it works down the face in passes " +
                   formatUserLength(app, app.cutData.stepover, 2) +
                   " apart along it (the Stepover in Tool Settings) and leaves small steps. A V-bit of the "
                   "chamfer's angle cuts it in one pass.",
               Icon::info);
  // Checked in addition to the notices above, with the deepest pass and not merely the last.
  fluteNotices(app, tool, chamferGreatestDepth(plan), app.cutData.passDepth);
}

}  // namespace

double chamferGreatestDepth(const ChamferPlan& plan) {
  // Without passes there is no element to take the greatest of, and dereferencing the end iterator
  // would be undefined, so the planned final depth stands in.
  if (plan.depths.empty()) return plan.finalDepth;
  return *std::max_element(plan.depths.begin(), plan.depths.end());
}

void chamferSection(AppContext& app, const Tool& tool) {
  UiContext& ui = *app.ui;
  ChamferParams& p = actionsOf(app).operation.chamfer;
  lengthField(app, "Start depth", p.startDepth, 0, 10000, 3, chamferLabelWidth(ui), 0, 0);
  projectionRows(app, true);
  toolRowsOfKind(app, FormKind::chamfer);
  separator(ui);
  chamferSizeRows(app, p, tool);
  // The one planner the toolpath is made with, on the main tool with the form's cutting data.
  const ChamferPlan plan = chamferPlan(toolWithCutData(app, app.toolIndex, app.cutData, true), p);
  const int32_t n = plan.passCount;
  label(ui,
        "  Max cut depth " + formatUserLength(app, chamferGreatestDepth(plan), 2) + ", " + std::to_string(n) +
            (n == 1 ? " pass" : " passes"),
        0, 0, TextTone::muted);
  chamferFaceRows(app, p);
  separator(ui);
  chamferEntryRows(app, p);
  chamferChecks(app, tool, plan);
}

}  // namespace mirsel
