/*
 * Draws the Profile and Pocket sections of the toolpath form, editing the parameters of the open
 * operation in place through references into actionsOf(app). Both sections open with the same
 * depth, pass and tool rows and then go their own way. Rows are drawn and read in one go, so a
 * strategy or side picked in one row already decides which rows follow it in the same frame. Enum
 * fields pass through editByte, which gives the row an int32_t to work on.
 */
#include "panels/profilepocket.h"

#include <string>
#include <vector>

#include "actions/actionsstate.h"
#include "panels/depthrows.h"
#include "panels/finishpass.h"
#include "panels/operationcommands.h"
#include "panels/optionrows.h"
#include "panels/passes.h"
#include "panels/toolpatheditor.h"
#include "panels/toolpathrows.h"
#include "panels/uiscopes.h"
#include "state/appcontext.h"
#include "state/units.h"
#include "state/viewhelpers.h"
#include "ui/context.h"
#include "ui/headings.h"
#include "ui/icons.h"
#include "ui/widgets.h"

namespace mirsel {

namespace {

// Unticking the first box hides the other rows but clears nothing, so the count, sizes and
// hand-placed positions are still there when tabs are ticked again.
void profileTabRows(AppContext& app) {
  UiContext& ui = *app.ui;
  const double w = 110 * ui.scale;
  TabSettings& tabs = actionsOf(app).operation.profile.tabs;
  checkbox(ui, "Add tabs to toolpath", tabs.enabled);
  if (!tabs.enabled) return;
  wholeNumberRow(app, "Tabs per vector", "tabcount", tabs.count, 1, 100);
  lengthField(app, "Tab length", tabs.length, 0.1, 1000, 2, w, 0, 0);
  lengthField(app, "Tab thickness", tabs.height, 0.1, 1000, 2, w, 0, 0);
  checkbox(ui, "3D tabs (ramped)", tabs.ramped);
  tabPlacementRows(app, tabs.manual, tabs.positions.size());
}

void profileLeadRows(AppContext& app) {
  LeadSettings& lead = actionsOf(app).operation.profile.lead;
  editByte(lead.kind, [&](int32_t& v) { return leadRows(app, v, lead.length); });
  if (lead.kind == LeadKind::none) return;
  // The values go in by position, so their order matters. The placed flag and the count both come
  // from lead.positions, and the last three entries are the functions that start, end and clear
  // the placing by hand.
  HandPlacement h{"leads",
                  "Drag the green lead in and red lead out handles along the vectors; click a vector to start its "
                  "cut there, right-click a lead for Zero overlap and Move to start point.",
                  "Set lead positions",
                  "Edit lead positions",
                  "Automatic leads",
                  " lead position(s) placed by hand.",
                  actionsOf(app).rangePicked,
                  !lead.positions.empty(),
                  lead.positions.size(),
                  editLeadPositions,
                  endLeadEditing,
                  clearLeadPositions};
  handPlacementRows(app, h);
}

// The rows both sections open with: the depths, the passes and the tools, then a separator.
void depthPassAndToolRows(AppContext& app, FormKind kind, double& startDepth, double& cutDepth) {
  depthRows(app, startDepth, cutDepth);
  passesRow(app);
  toolRowsOfKind(app, kind);
  separator(*app.ui);
}

}  // namespace

void profileSection(AppContext& app, const Tool& tool) {
  UiContext& ui = *app.ui;
  ProfileParams& p = actionsOf(app).operation.profile;
  depthPassAndToolRows(app, FormKind::profile, p.startDepth, p.cutDepth);
  heading(ui, "Machine vectors");
  editByte(p.side, [&](int32_t& v) { return sideChoice(app, v, standardSides()); });
  directionRow(app, p.direction);
  lengthField(app, "Allowance offset", p.allowance, -100, 100, 3, 110 * ui.scale, 0, 0);
  checkbox(ui, "Reverse direction", p.reverse);
  // The last argument is read after the side row above, so a change to or from a cut on the line
  // reaches the finish rows in the same frame.
  finishPassRows(app, p.finish, tool, p.side == CutSide::onLine);
  separator(ui);
  profileTabRows(app);
  rampRows(app, p.ramp);
  profileLeadRows(app);
}

void pocketSection(AppContext& app, const Tool& tool) {
  UiContext& ui = *app.ui;
  PocketParams& p = actionsOf(app).operation.pocket;
  depthPassAndToolRows(app, FormKind::pocket, p.startDepth, p.cutDepth);
  // Each radio button is called before its result is joined with changed. Written the other way
  // round, a click on Offset would short-circuit the later calls, and Raster and Adaptive would
  // not be drawn in that frame.
  editByte(p.strategy, [&](int32_t& v) {
    RowScope row(ui, rowHeight(ui), {-1, -1, -1});
    bool changed = radioButton(ui, "Offset", v, PocketStrategy::offset);
    changed = radioButton(ui, "Raster", v, PocketStrategy::raster) || changed;
    return radioButton(ui, "Adaptive", v, PocketStrategy::adaptive) || changed;
  });
  if (p.strategy == PocketStrategy::raster) rasterAngleRow(app, p.rasterAngle);
  else if (p.strategy == PocketStrategy::adaptive) adaptiveRows(app, p.adaptive);
  directionRow(app, p.direction);
  if (p.strategy == PocketStrategy::raster)
    label(ui, "  (the direction of the profile pass: the lines run both ways)", 0, 0, TextTone::muted);
  // Adaptive shows no profile pass or ramp rows here; values set under another strategy stay in
  // the record.
  if (p.strategy != PocketStrategy::adaptive) {
    editByte(p.profilePass, [&](int32_t& v) { return listChoiceRow(app, "Profile pass", v, {"Last", "First", "None"}); });
    if (p.strategy == PocketStrategy::offset && p.profilePass == ProfilePassOrder::none)
      label(ui, "  (with Offset the outermost ring is the wall, cut last as with Last)", 0, 0, TextTone::muted);
    rampRows(app, p.ramp);
  }
  lengthField(app, "Pocket allowance", p.allowance, -100, 100, 3, 110 * ui.scale, 0, 0);
  // A pocket has no side to choose, so the flag Profile sets for a cut on the line is fixed at
  // false.
  finishPassRows(app, p.finish, tool, false);
  if (p.strategy != PocketStrategy::adaptive) stepoverNotice(app, tool);
}

}  // namespace mirsel
