#include "panels/operationform.h"

#include <string>

#include "actions/actionsstate.h"
#include "actions/operation.h"
#include "panels/panelsstate.h"
#include "state/appcontext.h"
#include "state/libraries.h"
#include "state/viewhelpers.h"

namespace mirsel {

namespace {

bool sameRates(const ToolRates& a, const ToolRates& b) {
  return a.material == b.material && a.passDepth == b.passDepth && a.stepover == b.stepover &&
         a.spindleSpeed == b.spindleSpeed && a.feedRate == b.feedRate && a.plungeRate == b.plungeRate &&
         a.power == b.power;
}

bool validIndex(const AppContext& app, int32_t index) {
  return index >= 0 && size_t(index) < app.tools.size() && app.tools[size_t(index)];
}

// Remembers which tool sits at the current index.
void noteChosenTool(AppContext& app) {
  PanelsState& p = panelsOf(app);
  p.chosenIndex = app.toolIndex;
  if (validIndex(app, app.toolIndex)) {
    const ToolData& t = *app.tools[size_t(app.toolIndex)];
    p.chosenToolId = t.id;
    p.chosenToolName = t.name;
  } else {
    p.chosenToolId = 0;
    p.chosenToolName.clear();
  }
}

bool holdsChosenTool(const AppContext& app, const PanelsState& p) {
  if (!validIndex(app, app.toolIndex)) return false;
  const ToolData& t = *app.tools[size_t(app.toolIndex)];
  return p.chosenToolId > 0 ? t.id == p.chosenToolId : t.name == p.chosenToolName;
}

// The index moved under the form (the library was edited): the same tool is found again, by id
// and then by name; a tool that is gone leaves the index where toolAt reads it, with that tool's
// cutting data.
void findChosenToolAgain(AppContext& app) {
  PanelsState& p = panelsOf(app);
  if (p.chosenIndex < 0 || app.toolIndex != p.chosenIndex || holdsChosenTool(app, p)) return;
  const int32_t gone = -1;
  const int32_t found = resolveToolIndex(app, gone, p.chosenToolId, p.chosenToolName, nullptr);
  if (found != gone && validIndex(app, found)) {
    app.toolIndex = found;
  } else {
    app.toolIndex = validIndex(app, app.toolIndex) ? app.toolIndex : 0;
    refreshToolCutData(app);
  }
}

}  // namespace

void setOperationFormDefaults(AppContext& app) {
  ActionsState& a = actionsOf(app);
  a.operation = initOperation();
  a.operation.rest = true;
  a.operation.keepTabs = true;
  a.operation.depth = 0.5;
  a.formToolpathId = 0;
  app.toolIndex = a.operation.toolIdx;
  app.cutDataEdited = false;
  noteChosenTool(app);
  // The cutting data the start-up computes next are the context's; the operation copies them when
  // the rows first draw.
  panelsOf(app).stored = StoredFormTool{true, a.operation.toolIdx, a.operation.rates, a.operation.ratesCustom};
}

void takeFormTool(AppContext& app) {
  PanelsState& p = panelsOf(app);
  const Operation& op = actionsOf(app).operation;
  const bool changedByCommand = !p.stored.valid || op.toolIdx != p.stored.toolIdx ||
                                op.ratesCustom != p.stored.ratesCustom || !sameRates(op.rates, p.stored.rates);
  if (changedByCommand && p.stored.valid) {
    app.toolIndex = op.toolIdx;
    app.cutData = op.rates;
    app.cutDataEdited = op.ratesCustom;
    noteChosenTool(app);
  } else if (changedByCommand) {
    // The first look: the context's values stand (the start-up set them), the operation follows.
    noteChosenTool(app);
  }
  // A new index set from outside (the tool database's pick) is a new choice, not a move.
  if (app.toolIndex != p.chosenIndex) noteChosenTool(app);
  else findChosenToolAgain(app);
  noteChosenTool(app);
}

void storeFormTool(AppContext& app) {
  Operation& op = actionsOf(app).operation;
  op.toolIdx = app.toolIndex;
  op.rates = app.cutData;
  op.ratesCustom = app.cutDataEdited;
  PanelsState& p = panelsOf(app);
  p.stored = StoredFormTool{true, op.toolIdx, op.rates, op.ratesCustom};
}

}  // namespace mirsel
