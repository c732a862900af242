#include "actions/finishops.h"

#include <algorithm>

#include "actions/calcrequest.h"
#include "actions/generate.h"
#include "actions/opforms.h"
#include "actions/poststeps.h"
#include "base/jsontree.h"
#include "state/appcontext.h"
#include "state/libraries.h"

namespace mirsel {

namespace {

// The kind's parameters, with the library's clearance tool in place of the form's where the form
// names one.
Json stampedParams(AppContext& app, uint8_t kind, const Operation& operation) {
  if (kind != ocPocket && kind != ocVCarve && kind != ocInlay) return paramsToJson(operation, kind);
  Operation copy = operation;
  if (operation.clearanceToolIdx >= 1) {
    const Tool library = toolAt(app, operation.clearanceToolIdx - 1);
    const Tool clearance = library ? cloneTool(*library) : nullptr;
    copy.pocket.clearanceTool = copy.vcarve.clearanceTool = copy.inlay.clearanceTool = clearance;
  }
  return paramsToJson(copy, kind);
}

Json stampedForm(AppContext& app, uint8_t kind, const Operation& op) {
  const Tool tool = toolAt(app, op.toolIdx);
  const Tool clearance = op.clearanceToolIdx >= 1 ? toolAt(app, op.clearanceToolIdx - 1) : nullptr;
  Json form = Json::object();
  form["toolIdx"] = op.toolIdx;
  form["clearanceToolIdx"] = op.clearanceToolIdx;
  form["kind"] = kind;
  form["toolId"] = tool ? tool->id : 0;
  form["toolName"] = tool ? tool->name : std::string();
  form["clearanceToolId"] = clearance ? clearance->id : 0;
  form["clearanceToolName"] = clearance ? clearance->name : std::string();
  form["project"] = op.project;
  form["rest"] = op.rest;
  form["keepTabs"] = op.keepTabs;
  form["rates"] = toolRatesToJson(op.rates);
  form["ratesCustom"] = op.ratesCustom;
  return form;
}

}  // namespace

std::string operationKindText(uint8_t kind) { return isOperationKind(kind) ? lastFormKey(kind) : std::string(); }

void stampOperationToolpaths(AppContext& app, const std::vector<Toolpath>& toolpaths, uint8_t kind,
                             const Operation& operation) {
  Json base = Json::object();
  if (isOperationKind(kind)) {
    base["op"] = operationKindText(kind);
    if (kind == ocEngrave) base["depth"] = operation.depth;
    else base["p"] = stampedParams(app, kind, operation);
  }
  for (const Toolpath& tp : toolpaths) {
    auto params = std::make_shared<Json>(base);
    (*params)["form"] = stampedForm(app, kind, operation);
    (*params)["name"] = operation.name;
    tp->spoilBoard = static_cast<SpoilBoardMode>(operation.spoilBoard);
    if (toolpaths.size() > 1) {
      const auto first = std::find(toolpaths.begin(), toolpaths.end(), tp);
      (*params)["calcIndex"] = first == toolpaths.end() ? -1 : static_cast<int32_t>(first - toolpaths.begin());
    }
    tp->params = std::move(params);
    const bool hasMoves = !tp->moves.empty();
    if (tp->projected || operation.project) tp->projected = hasMoves && operation.project && kind != ocThreadMill;
    tp->rested = (hasMoves || tp->restEmptied) && operation.rest && !isLaserToolpath(*tp) && kind != ocThreadMill;
  }
}

std::vector<Toolpath> calculateOperationNow(AppContext& app, uint8_t kind, const Operation& operation,
                                            const std::vector<int32_t>& sourceIds) {
  const CalcRequest request = buildCalcRequest(app, kind, operation, sourceIds, 0);
  std::vector<Toolpath> toolpaths = generateOperation(request);
  applyPostSteps(request, toolpaths);
  stampOperationToolpaths(app, toolpaths, kind, operation);
  for (const Toolpath& tp : toolpaths) tp->dependHash = request.stockStamp;
  return toolpaths;
}

}  // namespace mirsel
