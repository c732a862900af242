/*
 * Calculates an operation in the calling thread and stamps its toolpaths with the settings that
 * made them. The stamp is a JSON record of the kind's parameters, the form and the name, next to
 * flags on the toolpath itself. Stamping comes after generating and the post steps, because the
 * flags depend on whether any moves are left.
 */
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
Json stampedParams(AppContext& app, OpKindCode kind, const Operation& operation) {
  if (kind != OpKindCode::pocket && kind != OpKindCode::vCarve && kind != OpKindCode::inlay) return paramsToJson(operation, kind);
  Operation copy = operation;
  // The form's index counts from 1, and anything lower keeps the operation's own tool: 3 means
  // library entry 2. An entry that is not found stamps no clearance tool. The change is made on a
  // copy, so the caller's operation stays as it was.
  if (operation.clearanceToolIdx >= 1) {
    const Tool library = toolAt(app, operation.clearanceToolIdx - 1);
    const Tool clearance = library ? cloneTool(*library) : nullptr;
    copy.pocket.clearanceTool = copy.vcarve.clearanceTool = copy.inlay.clearanceTool = clearance;
  }
  return paramsToJson(copy, kind);
}

// The stored form's members in the order a toolpath keeps them, with the kind among them.
Json stampedForm(AppContext& app, OpKindCode kind, const Operation& op) {
  Json stored = storedFormJson(app, op);
  stored["kind"] = opKindNumber(kind);
  Json form = Json::object();
  for (const char* key : {"toolIdx", "clearanceToolIdx", "kind", "toolId", "toolName", "clearanceToolId",
                          "clearanceToolName", "project", "rest", "keepTabs", "rates", "ratesCustom"})
    form[key] = std::move(stored[key]);
  return form;
}

}  // namespace

std::string operationKindText(OpKindCode kind) {
  return isOperationKind(opKindNumber(kind)) ? lastFormKey(toFormKind(opKindNumber(kind))) : std::string();
}

void stampOperationToolpaths(AppContext& app, const std::vector<Toolpath>& toolpaths, OpKindCode kind,
                             const Operation& operation) {
  Json base = Json::object();
  if (isOperationKind(kind)) {
    base["op"] = operationKindText(kind);
    // Engraving is recorded by its depth alone, other operation kinds by their full parameters.
    if (kind == OpKindCode::engrave) base["depth"] = operation.depth;
    else base["p"] = stampedParams(app, kind, operation);
  }
  for (const Toolpath& tp : toolpaths) {
    // Each toolpath gets its own copy of the record, since the index below differs between them.
    // Three toolpaths are numbered 0, 1 and 2; a single one has no index.
    auto params = std::make_shared<Json>(base);
    (*params)["form"] = stampedForm(app, kind, operation);
    (*params)["name"] = operation.name;
    tp->spoilBoard = operation.spoilBoard;
    if (toolpaths.size() > 1) {
      const auto first = std::find(toolpaths.begin(), toolpaths.end(), tp);
      (*params)["calcIndex"] = first == toolpaths.end() ? -1 : static_cast<int32_t>(first - toolpaths.begin());
    }
    tp->params = std::move(params);
    const bool hasMoves = !tp->moves.empty();
    // A toolpath left without moves does not count as projected, even if it was marked so before.
    if (tp->projected || operation.project) tp->projected = hasMoves && operation.project && kind != OpKindCode::threadMill;
    // A toolpath emptied by the rest step still counts as rested, although it has no moves; laser
    // and thread mill toolpaths do not.
    tp->rested = (hasMoves || tp->restEmptied) && operation.rest && !isLaserToolpath(*tp) && kind != OpKindCode::threadMill;
  }
}

std::vector<Toolpath> calculateOperationNow(AppContext& app, OpKindCode kind, const Operation& operation,
                                            const std::vector<int32_t>& sourceIds) {
  const CalcRequest request = buildCalcRequest(app, kind, operation, sourceIds, 0);
  std::vector<Toolpath> toolpaths = generateOperation(request);
  applyPostSteps(request, toolpaths);
  stampOperationToolpaths(app, toolpaths, kind, operation);
  for (const Toolpath& tp : toolpaths) tp->dependHash = request.stockStamp;
  return toolpaths;
}

}  // namespace mirsel
