#include "actions/operation.h"

#include "base/jsontree.h"

#include "actions/actionsstate.h"
#include "document/objects.h"
#include "state/appcontext.h"
#include "state/libraries.h"
#include "state/viewhelpers.h"

namespace mirsel {

Operation initOperation() {
  Operation op;
  op.profile = initProfileParams();
  op.pocket = initPocketParams();
  op.drill = initDrillParams();
  op.vcarve = initVCarveParams();
  op.rough3d = initRough3dParams();
  op.finish3d = resetFinish3dParams();
  op.fluting = initFlutingParams();
  op.prism = initPrismParams();
  op.inlay = initInlayParams();
  op.texture = initTextureParams();
  op.laserCut = initLaserCutParams();
  op.laserFill = initLaserFillParams();
  op.laserPicture = initLaserPictureParams();
  op.edgeForm = initEdgeFormParams();
  op.moulding = initMouldingParams();
  op.threadMill = initThreadMillParams();
  op.chamfer = initChamferParams();
  op.photoVCarve = initPhotoVCarveParams();
  return op;
}

bool isOperationKind(int kind) {
  switch (toOpKindCode(kind)) {
    case ocProfile: case ocPocket: case ocDrill: case ocVCarve: case ocEngrave: case ocRough3d:
    case ocFinish3d: case ocFluting: case ocPrism: case ocInlay: case ocTexture: case ocLaserCut:
    case ocLaserFill: case ocLaserPicture: case ocEdgeForm: case ocMoulding: case ocThreadMill:
    case ocChamfer: case ocPhotoVCarve:
      return true;
    default:
      return false;
  }
}

Json paramsToJson(const Operation& op, int kind) {
  switch (toOpKindCode(kind)) {
    case ocProfile: return profileParamsToJson(op.profile);
    case ocPocket: return pocketParamsToJson(op.pocket);
    case ocDrill: return drillParamsToJson(op.drill);
    case ocVCarve: return vcarveParamsToJson(op.vcarve);
    case ocEngrave: {
      Json j = Json::object();
      j["depth"] = op.depth;
      return j;
    }
    case ocRough3d: return rough3dParamsToJson(op.rough3d);
    case ocFinish3d: return finish3dParamsToJson(op.finish3d);
    case ocFluting: return flutingParamsToJson(op.fluting);
    case ocPrism: return prismParamsToJson(op.prism);
    case ocInlay: return inlayParamsToJson(op.inlay);
    case ocTexture: return textureParamsToJson(op.texture);
    case ocLaserCut: return laserCutToJson(op.laserCut);
    case ocLaserFill: return laserFillToJson(op.laserFill);
    case ocLaserPicture: return laserPictureToJson(op.laserPicture);
    case ocEdgeForm: return edgeFormParamsToJson(op.edgeForm);
    case ocMoulding: return mouldingToJson(op.moulding);
    case ocThreadMill: return threadMillToJson(op.threadMill);
    case ocChamfer: return chamferToJson(op.chamfer);
    case ocPhotoVCarve: return photoVCarveToJson(op.photoVCarve);
    default: return Json::object();
  }
}

Json paramsToJson(const Operation& op, OpKindCode kind) { return paramsToJson(op, opKindNumber(kind)); }

bool paramsFromJson(Operation& op, int kind, const Json& p, double depth) {
  // Every reader returns a whole record; the form's record changes only once the read finished,
  // so a reader's error leaves the form as it was.
  switch (toOpKindCode(kind)) {
    case ocProfile: op.profile = profileParamsFromJson(p); return true;
    case ocPocket: op.pocket = pocketParamsFromJson(p); return true;
    case ocDrill: op.drill = drillParamsFromJson(p); return true;
    case ocVCarve: op.vcarve = vcarveParamsFromJson(p); return true;
    case ocEngrave: op.depth = depth; return true;
    case ocRough3d: op.rough3d = rough3dParamsFromJson(p); return true;
    case ocFinish3d: op.finish3d = finish3dParamsFromJson(p); return true;
    case ocFluting: op.fluting = flutingParamsFromJson(p); return true;
    case ocPrism: op.prism = prismParamsFromJson(p); return true;
    case ocInlay: op.inlay = inlayParamsFromJson(p); return true;
    case ocTexture: op.texture = textureParamsFromJson(p); return true;
    case ocLaserCut: op.laserCut = laserCutFromJson(p); return true;
    case ocLaserFill: op.laserFill = laserFillFromJson(p); return true;
    case ocLaserPicture: op.laserPicture = laserPictureFromJson(p); return true;
    case ocEdgeForm: op.edgeForm = edgeFormParamsFromJson(p); return true;
    case ocMoulding: op.moulding = mouldingFromJson(p); return true;
    case ocThreadMill: op.threadMill = threadMillFromJson(p); return true;
    case ocChamfer: op.chamfer = chamferFromJson(p); return true;
    case ocPhotoVCarve: op.photoVCarve = photoVCarveFromJson(p); return true;
    default: return false;
  }
}

bool toolMatchesRef(const Tool& tool, const ToolRef& ref) {
  return tool && tool->name == ref.name && (ref.id <= 0 || ref.id == tool->id);
}

Tool findProjectTool(AppContext& app, const ToolpathData& toolpath, int32_t id, const std::string& name) {
  const ToolRef ref{name, id};
  if (toolMatchesRef(toolpath.tool, ref)) return toolpath.tool;
  if (app.document)
    for (const Toolpath& tp : app.document->toolpaths)
      if (tp && toolMatchesRef(tp->tool, ref)) return tp->tool;
  if (toolpath.params) {
    const Json* p = jsonObject(*toolpath.params, "p");
    const Json* clearance = p ? jsonObject(*p, "clearanceTool") : nullptr;
    if (clearance) {
      Tool t = toolFromJson(*clearance);
      if (toolMatchesRef(t, ref)) return t;
    }
  }
  return nullptr;
}

int32_t toolRefFromJson(AppContext& app, const ToolpathData& toolpath, const Json& form) {
  const int32_t id = jsonInt(form, "toolId", 0);
  const std::string name = jsonString(form, "toolName");
  const int32_t idx = jsonInt(form, "toolIdx", 0);
  Tool projectTool = findProjectTool(app, toolpath, id, name);
  return resolveToolIndex(app, idx, id, name, projectTool);
}

int32_t clearanceToolRefFromJson(AppContext& app, const ToolpathData& toolpath, const Json& form) {
  const int32_t c = jsonInt(form, "clearanceToolIdx", 0);
  if (c <= 0) return 0;
  const int32_t id = jsonInt(form, "clearanceToolId", 0);
  const std::string name = jsonString(form, "clearanceToolName");
  Tool projectTool = findProjectTool(app, toolpath, id, name);
  return resolveToolIndex(app, c - 1, id, name, projectTool) + 1;
}

RestoredForm formFromToolpath(AppContext& app, const ToolpathData& toolpath) {
  RestoredForm out;
  if (!toolpath.params || !jsonHas(*toolpath.params, "form")) return out;
  const Json& params = *toolpath.params;
  const Json& form = params.at("form");
  if (!form.is_object()) throw ValueError("the toolpath's stored form is not an object");
  Operation op = actionsOf(app).operation;
  op.toolIdx = toolRefFromJson(app, toolpath, form);
  op.clearanceToolIdx = clearanceToolRefFromJson(app, toolpath, form);
  op.project = jsonBool(form, "project", false);
  op.rest = jsonBool(form, "rest", true);
  op.keepTabs = jsonBool(form, "keepTabs", true);
  op.spoilBoard = toolpath.spoilBoard;
  op.name = jsonString(params, "name", toolpath.name);
  op.ratesCustom = jsonBool(form, "ratesCustom", false);
  if (op.ratesCustom) {
    const Json* rates = jsonGet(form, "rates");
    op.rates = toolRatesFromJson(rates ? *rates : Json::object());
  } else {
    Tool tool = toolAt(app, op.toolIdx);
    op.rates = tool ? ratesForMaterial(*tool, jobMaterial(app)) : ToolRates{};
  }
  const int32_t kind = jsonInt(form, "kind", -1);
  if (kind < 0 || kind > 64) return {};
  const Json* p = jsonGet(params, "p");
  if (!paramsFromJson(op, kind, p ? *p : Json(), jsonNumber(params, "depth", 0.5))) return {};
  std::vector<int32_t> ids;
  for (int32_t id : toolpath.sourceIds)
    if (app.document && findObject(*app.document, id)) ids.push_back(id);
  out.valid = true;
  out.kind = toOpKindCode(kind);
  out.operation = std::move(op);
  out.sourceIds = std::move(ids);
  return out;
}

Json storedFormJson(AppContext& app, const Operation& op) {
  Tool tool = toolAt(app, op.toolIdx);
  Tool clearance = op.clearanceToolIdx > 0 ? toolAt(app, op.clearanceToolIdx - 1) : nullptr;
  Json j = Json::object();
  j["toolIdx"] = op.toolIdx;
  j["toolId"] = tool ? tool->id : 0;
  j["toolName"] = tool ? tool->name : std::string();
  j["clearanceToolIdx"] = op.clearanceToolIdx;
  j["clearanceToolId"] = clearance ? clearance->id : 0;
  j["clearanceToolName"] = clearance ? clearance->name : std::string();
  j["project"] = op.project;
  j["rest"] = op.rest;
  j["keepTabs"] = op.keepTabs;
  j["rates"] = toolRatesToJson(op.rates);
  j["ratesCustom"] = op.ratesCustom;
  return j;
}

}  // namespace mirsel
