/*
 * Moves the settings of an operation between the form's record and the JSON stored with a
 * toolpath. storedFormJson writes the fields common to the kinds and paramsToJson those of one
 * kind; formFromToolpath reads both back into a copy of the current operation. Tools are stored by
 * index, id and name, and the reading side first looks for the project's own copy with
 * findProjectTool, then lets resolveToolIndex give the index to use.
 */
#include "actions/operation.h"

#include "base/jsontree.h"

#include "actions/actionsstate.h"
#include "document/objects.h"
#include "state/appcontext.h"
#include "state/libraries.h"
#include "state/viewhelpers.h"

namespace mirsel {

// Engraving has no record of its own and uses only op.depth, so it has no line here. Fields not
// named keep the defaults of Operation.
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

// The list has to match the cases of paramsToJson and paramsFromJson: a kind missing there is
// written as an empty object and refused on reading.
bool isOperationKind(int kind) {
  switch (toOpKindCode(kind)) {
    case OpKindCode::profile: case OpKindCode::pocket: case OpKindCode::drill: case OpKindCode::vCarve: case OpKindCode::engrave: case OpKindCode::rough3d:
    case OpKindCode::finish3d: case OpKindCode::fluting: case OpKindCode::prism: case OpKindCode::inlay: case OpKindCode::texture: case OpKindCode::laserCut:
    case OpKindCode::laserFill: case OpKindCode::laserPicture: case OpKindCode::edgeForm: case OpKindCode::moulding: case OpKindCode::threadMill:
    case OpKindCode::chamfer: case OpKindCode::photoVCarve:
      return true;
    default:
      return false;
  }
}

Json paramsToJson(const Operation& op, int kind) {
  switch (toOpKindCode(kind)) {
    case OpKindCode::profile: return profileParamsToJson(op.profile);
    case OpKindCode::pocket: return pocketParamsToJson(op.pocket);
    case OpKindCode::drill: return drillParamsToJson(op.drill);
    case OpKindCode::vCarve: return vcarveParamsToJson(op.vcarve);
    // The depth is written here, but paramsFromJson does not take it from this object; it uses its
    // separate depth argument.
    case OpKindCode::engrave: {
      Json j = Json::object();
      j["depth"] = op.depth;
      return j;
    }
    case OpKindCode::rough3d: return rough3dParamsToJson(op.rough3d);
    case OpKindCode::finish3d: return finish3dParamsToJson(op.finish3d);
    case OpKindCode::fluting: return flutingParamsToJson(op.fluting);
    case OpKindCode::prism: return prismParamsToJson(op.prism);
    case OpKindCode::inlay: return inlayParamsToJson(op.inlay);
    case OpKindCode::texture: return textureParamsToJson(op.texture);
    case OpKindCode::laserCut: return laserCutToJson(op.laserCut);
    case OpKindCode::laserFill: return laserFillToJson(op.laserFill);
    case OpKindCode::laserPicture: return laserPictureToJson(op.laserPicture);
    case OpKindCode::edgeForm: return edgeFormParamsToJson(op.edgeForm);
    case OpKindCode::moulding: return mouldingToJson(op.moulding);
    case OpKindCode::threadMill: return threadMillToJson(op.threadMill);
    case OpKindCode::chamfer: return chamferToJson(op.chamfer);
    case OpKindCode::photoVCarve: return photoVCarveToJson(op.photoVCarve);
    default: return Json::object();
  }
}

Json paramsToJson(const Operation& op, OpKindCode kind) { return paramsToJson(op, opKindNumber(kind)); }

// Changes only the settings of the given kind, and returns false with op untouched for a kind it
// does not know.
bool paramsFromJson(Operation& op, int kind, const Json& p, double depth) {
  // Every reader returns a whole record; the form's record changes only once the read finished,
  // so a reader's error leaves the form as it was.
  switch (toOpKindCode(kind)) {
    case OpKindCode::profile: op.profile = profileParamsFromJson(p); return true;
    case OpKindCode::pocket: op.pocket = pocketParamsFromJson(p); return true;
    case OpKindCode::drill: op.drill = drillParamsFromJson(p); return true;
    case OpKindCode::vCarve: op.vcarve = vcarveParamsFromJson(p); return true;
    case OpKindCode::engrave: op.depth = depth; return true;
    case OpKindCode::rough3d: op.rough3d = rough3dParamsFromJson(p); return true;
    case OpKindCode::finish3d: op.finish3d = finish3dParamsFromJson(p); return true;
    case OpKindCode::fluting: op.fluting = flutingParamsFromJson(p); return true;
    case OpKindCode::prism: op.prism = prismParamsFromJson(p); return true;
    case OpKindCode::inlay: op.inlay = inlayParamsFromJson(p); return true;
    case OpKindCode::texture: op.texture = textureParamsFromJson(p); return true;
    case OpKindCode::laserCut: op.laserCut = laserCutFromJson(p); return true;
    case OpKindCode::laserFill: op.laserFill = laserFillFromJson(p); return true;
    case OpKindCode::laserPicture: op.laserPicture = laserPictureFromJson(p); return true;
    case OpKindCode::edgeForm: op.edgeForm = edgeFormParamsFromJson(p); return true;
    case OpKindCode::moulding: op.moulding = mouldingFromJson(p); return true;
    case OpKindCode::threadMill: op.threadMill = threadMillFromJson(p); return true;
    case OpKindCode::chamfer: op.chamfer = chamferFromJson(p); return true;
    case OpKindCode::photoVCarve: op.photoVCarve = photoVCarveFromJson(p); return true;
    default: return false;
  }
}

// The names must be equal; the id counts only when positive, so a reference with id 0 matches by
// name alone, while id 12 also asks for a tool with id 12. A null tool never matches.
bool toolMatchesRef(const Tool& tool, const ToolRef& ref) {
  return tool && tool->name == ref.name && (ref.id <= 0 || ref.id == tool->id);
}

// Looks in order at the toolpath's own tool, the tools of the document's toolpaths and the
// clearance tool stored in the parameters. The first match wins, and null means none was found.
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
  // Clearance indices are stored one higher than the tool's index, with 0 for none: a stored 4
  // asks for tool 3, and if that tool is now at 5 the result is 6.
  const int32_t c = jsonInt(form, "clearanceToolIdx", 0);
  if (c <= 0) return 0;
  const int32_t id = jsonInt(form, "clearanceToolId", 0);
  const std::string name = jsonString(form, "clearanceToolName");
  Tool projectTool = findProjectTool(app, toolpath, id, name);
  return resolveToolIndex(app, c - 1, id, name, projectTool) + 1;
}

RestoredForm formFromToolpath(AppContext& app, const ToolpathData& toolpath) {
  RestoredForm out;
  // No stored form gives a result with valid unset; a form that is not an object is an error
  // instead.
  if (!toolpath.params || !jsonHas(*toolpath.params, "form")) return out;
  const Json& params = *toolpath.params;
  const Json& form = params.at("form");
  if (!form.is_object()) throw ValueError("the toolpath's stored form is not an object");
  // A copy, so the live form stays as it is, and the records of the other kinds carry over its
  // current values.
  Operation op = actionsOf(app).operation;
  op.toolIdx = toolRefFromJson(app, toolpath, form);
  op.clearanceToolIdx = clearanceToolRefFromJson(app, toolpath, form);
  op.project = jsonBool(form, "project", false);
  op.rest = jsonBool(form, "rest", true);
  op.keepTabs = jsonBool(form, "keepTabs", true);
  // Taken from the toolpath itself, as storedFormJson does not write it.
  op.spoilBoard = toolpath.spoilBoard;
  op.name = jsonString(params, "name", toolpath.name);
  op.ratesCustom = jsonBool(form, "ratesCustom", false);
  if (op.ratesCustom) {
    const Json* rates = jsonGet(form, "rates");
    op.rates = toolRatesFromJson(rates ? *rates : Json::object());
  } else {
    // Stored rates are passed over unless they were custom; the others are worked out again for
    // the tool found above and the job's present material.
    Tool tool = toolAt(app, op.toolIdx);
    op.rates = tool ? ratesForMaterial(*tool, jobMaterial(app)) : ToolRates{};
  }
  const int32_t kind = jsonInt(form, "kind", -1);
  // Checked before the number is turned into a kind; a form without one reads as -1 and is
  // refused.
  if (kind < 0 || kind > 64) return {};
  const Json* p = jsonGet(params, "p");
  if (!paramsFromJson(op, kind, p ? *p : Json(), jsonNumber(params, "depth", 0.5))) return {};
  // Objects deleted since the toolpath was made are left out, so the ids handed back can all be
  // found in the document.
  std::vector<int32_t> ids;
  for (int32_t id : toolpath.sourceIds)
    if (app.document && findObject(*app.document, id)) ids.push_back(id);
  out.valid = true;
  out.kind = toOpKindCode(kind);
  out.operation = std::move(op);
  out.sourceIds = std::move(ids);
  return out;
}

// The kind is not part of what is written here, yet formFromToolpath refuses a form without it, so
// it has to be added before the form can be read back.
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
  // Written in every case, though read back only when ratesCustom is true.
  j["rates"] = toolRatesToJson(op.rates);
  j["ratesCustom"] = op.ratesCustom;
  return j;
}

}  // namespace mirsel
