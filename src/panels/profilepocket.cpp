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

// The two ways of placing tabs or lead-ins by hand, told apart only by their texts and commands.
struct HandPlacement {
  const char* scope;          // keeps the two "Done" buttons apart
  const char* explanation;    // shown while the 2D view offers the handles
  const char* startText;      // nothing placed by hand yet
  const char* editText;       // some placed
  const char* automaticText;  // back to automatic placement
  const char* countEnding;    // after the number placed
  bool editing;
  bool placed;
  size_t count;
  void (*start)(AppContext&);
  void (*end)(AppContext&);
  void (*automatic)(AppContext&);
};

// While editing: the explanation with "Done" and the automatic button; otherwise the button that
// starts editing, the automatic button once something is placed, and how many are placed.
void handPlacementRows(AppContext& app, const HandPlacement& h) {
  UiContext& ui = *app.ui;
  IdScope scope(ui, h.scope);
  enum { none, start, end, automatic } act = none;
  if (h.editing) {
    formParagraph(app, h.explanation);
    RowScope row(ui, rowHeight(ui), {-1, -1});
    if (button(ui, "Done", bkPrimary, icNone, 0, false)) act = end;
    if (button(ui, h.automaticText, bkNormal, icNone, 0, false)) act = automatic;
  } else {
    {
      RowScope row(ui, rowHeight(ui), {-1, -1});
      if (button(ui, h.placed ? h.editText : h.startText, bkNormal, icMove, 0, false)) act = start;
      if (h.placed && button(ui, h.automaticText, bkNormal, icNone, 0, false)) act = automatic;
    }
    if (h.placed) formParagraph(app, std::to_string(h.count) + h.countEnding);
  }
  if (act == start) h.start(app);
  else if (act == end) h.end(app);
  else if (act == automatic) h.automatic(app);
}

void profileTabRows(AppContext& app) {
  UiContext& ui = *app.ui;
  const double w = 110 * ui.scale;
  TabSettings& tabs = actionsOf(app).operation.profile.tabs;
  checkbox(ui, "Add tabs to toolpath", tabs.enabled, false, false);
  if (!tabs.enabled) return;
  {
    RowScope row(ui, rowHeight(ui), {w, -1});
    label(ui, "Tabs per vector", 0, 0, ttNormal, false, {});
    intField(ui, "tabcount", tabs.count, 1, 100, 0, false);
    noteWidget(ui, "tabcount", ui.lastRect);
  }
  lengthField(app, "Tab length", tabs.length, 0.1, 1000, 2, w, 0, 0);
  lengthField(app, "Tab thickness", tabs.height, 0.1, 1000, 2, w, 0, 0);
  checkbox(ui, "3D tabs (ramped)", tabs.ramped, false, false);
  HandPlacement h{"tabs",
                  "Drag the orange tab handles along the vectors; click a vector to add a tab, right-click a handle "
                  "to remove it.",
                  "Set tab positions",
                  "Edit tab positions",
                  "Automatic tabs",
                  " tab(s) placed by hand.",
                  actionsOf(app).tabPicked,
                  tabs.manual,
                  tabs.positions.size(),
                  editTabPositions,
                  endTabEditing,
                  clearManualTabs};
  handPlacementRows(app, h);
}

void profileLeadRows(AppContext& app) {
  LeadSettings& lead = actionsOf(app).operation.profile.lead;
  editByte(lead.kind, [&](int32_t& v) { return leadRows(app, v, lead.length); });
  if (lead.kind == lkNone) return;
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
void depthPassAndToolRows(AppContext& app, int kind, double& startDepth, double& cutDepth) {
  depthRows(app, startDepth, cutDepth);
  passesRow(app);
  toolRowsOfKind(app, kind);
  separator(*app.ui);
}

}  // namespace

void profileSection(AppContext& app, const Tool& tool) {
  UiContext& ui = *app.ui;
  ProfileParams& p = actionsOf(app).operation.profile;
  depthPassAndToolRows(app, fkProfile, p.startDepth, p.cutDepth);
  heading(ui, "Machine vectors");
  editByte(p.side, [&](int32_t& v) { return sideChoice(app, v, standardSides()); });
  editByte(p.direction, [&](int32_t& v) { return directionRow(app, v); });
  lengthField(app, "Allowance offset", p.allowance, -100, 100, 3, 110 * ui.scale, 0, 0);
  checkbox(ui, "Reverse direction", p.reverse, false, false);
  finishPassRows(app, p.finish, tool, p.side == sdOnLine);
  separator(ui);
  profileTabRows(app);
  rampRows(app, p.ramp);
  profileLeadRows(app);
}

void pocketSection(AppContext& app, const Tool& tool) {
  UiContext& ui = *app.ui;
  PocketParams& p = actionsOf(app).operation.pocket;
  depthPassAndToolRows(app, fkPocket, p.startDepth, p.cutDepth);
  editByte(p.strategy, [&](int32_t& v) {
    RowScope row(ui, rowHeight(ui), {-1, -1, -1});
    bool changed = radioButton(ui, "Offset", v, psOffset, false);
    changed = radioButton(ui, "Raster", v, psRaster, false) || changed;
    return radioButton(ui, "Adaptive", v, psAdaptive, false) || changed;
  });
  if (p.strategy == psRaster) rasterAngleRow(app, p.rasterAngle);
  else if (p.strategy == psAdaptive) adaptiveRows(app, p.adaptive);
  editByte(p.direction, [&](int32_t& v) { return directionRow(app, v); });
  if (p.strategy == psRaster)
    label(ui, "  (the direction of the profile pass: the lines run both ways)", 0, 0, ttMuted, false, {});
  if (p.strategy != psAdaptive) {
    editByte(p.profilePass, [&](int32_t& v) { return listChoiceRow(app, "Profile pass", v, {"Last", "First", "None"}); });
    if (p.strategy == psOffset && p.profilePass == ppNone)
      label(ui, "  (with Offset the outermost ring is the wall, cut last as with Last)", 0, 0, ttMuted, false, {});
    rampRows(app, p.ramp);
  }
  lengthField(app, "Pocket allowance", p.allowance, -100, 100, 3, 110 * ui.scale, 0, 0);
  finishPassRows(app, p.finish, tool, false);
  if (p.strategy != psAdaptive) stepoverNotice(app, tool);
}

}  // namespace mirsel
