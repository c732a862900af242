#include "toolpaths/opparams.h"

#include <algorithm>
#include <cmath>

#include "base/errors.h"
#include "base/jsontree.h"
#include "toolpaths/paramjson.h"

namespace mirsel {

namespace {

// "positions" present must be a list.
const Json* positionsOf(const Json& node) {
  const Json* p = jsonGet(node, "positions");
  if (p && !p->is_array()) throw ValueError("\"positions\" is not a list");
  return p;
}

void addClearance(Json& o, const Tool& tool, uint8_t strategy, const PlungeSettings& adaptive) {
  if (tool) o["clearanceTool"] = toolToJson(*tool);
  if (strategy == 2) o["adaptive"] = plungeToJson(adaptive);
}

}  // namespace

PassSettings newPassSettings(PassMode mode, int32_t count, double lastPass, const std::vector<double>& depths) {
  PassSettings p;
  p.mode = mode;
  p.count = count;
  p.lastPass = lastPass;
  p.depths = depths;
  return p;
}

bool profileRunsReversed(const ProfileParams& p) {
  bool r = p.side == sdOutside ? p.direction == cdConventional : p.direction == cdClimb;
  return r != p.reverse;
}

Vec2 sideNormal(double dx, double dy, bool a, bool b) {
  return a != b ? Vec2{dy, -dx} : Vec2{-dy, dx};
}

std::string opKindName(int code) {
  switch (code) {
    case ocProfile:
      return "Profile";
    case ocPocket:
      return "Pocket";
    case ocDrill:
      return "Drill";
    case ocVCarve:
      return "V-Carve";
    case ocEngrave:
      return "Engrave";
    case ocRough3d:
      return "3D Roughing";
    case ocFinish3d:
      return "3D Finishing";
    case ocFluting:
      return "Fluting";
    case ocPrism:
      return "Prism Carve";
    case ocInlay:
      return "Inlay";
    case ocTexture:
      return "Texture";
    case ocLaserCut:
      return "Laser Cut";
    case ocLaserFill:
      return "Laser Fill";
    case ocLaserPicture:
      return "Laser Picture";
    case ocEdgeForm:
      return "Edge Form";
    case ocMoulding:
      return "Moulding";
    case ocThreadMill:
      return "Thread Mill";
    case ocChamfer:
      return "Chamfer";
    case ocPhotoVCarve:
      return "Photo V-Carve";
    default:
      return "";
  }
}

InsideModelFn insideModelTest(const Bounds& bounds, std::function<double(double, double)> heightAt,
                              double cap) {
  return [bounds, heightAt = std::move(heightAt), cap](double x, double y, double z) {
    if (!(x >= bounds.minX && x <= bounds.maxX && y >= bounds.minY && y <= bounds.maxY)) return false;
    double h = heightAt ? heightAt(x, y) : std::nan("");
    double top = std::isnan(h) ? cap : std::min(h, cap);
    return z < top;
  };
}

void attachModel(OpSetup& setup, const Bounds& modelBounds, std::function<double(double, double)> heightAt,
                 double cap) {
  setup.bounds = modelBounds;
  setup.hasModel = true;
  setup.insideModel = insideModelTest(modelBounds, std::move(heightAt), cap);
}

FinishPass initFinishPass() {
  return FinishPass{false, 0.25, false};
}
PlungeSettings initPlungeSettings() {
  return PlungeSettings{0.25, 5};
}
ProfileParams initProfileParams() {
  return ProfileParams{};
}
PocketParams initPocketParams() {
  return PocketParams{};
}
DrillParams initDrillParams() {
  return DrillParams{};
}
VCarveParams initVCarveParams() {
  return VCarveParams{};
}
FlutingParams initFlutingParams() {
  return FlutingParams{};
}
EdgeFormParams initEdgeFormParams() {
  return EdgeFormParams{};
}
PrismParams initPrismParams() {
  return PrismParams{};
}
InlayParams initInlayParams() {
  return InlayParams{};
}
TextureParams initTextureParams() {
  return TextureParams{};
}
Rough3dParams initRough3dParams() {
  return Rough3dParams{};
}
Finish3dParams resetFinish3dParams() {
  return Finish3dParams{};
}

Json passesToJson(const PassSettings& p) {
  Json o = Json::object();
  o["mode"] = static_cast<int32_t>(p.mode);
  o["count"] = p.count;
  o["lastPass"] = p.lastPass;
  Json depths = Json::array();
  for (double d : p.depths) depths.push_back(d);
  o["depths"] = std::move(depths);
  return o;
}

Json finishToJson(const FinishPass& f) {
  Json o = Json::object();
  o["enabled"] = f.enabled;
  o["allowance"] = f.allowance;
  o["reverse"] = f.reverse;
  return o;
}

Json plungeToJson(const PlungeSettings& p) {
  Json o = Json::object();
  o["lift"] = p.lift;
  o["helixAngle"] = p.helixAngle;
  return o;
}

Json rampToJson(const RampSettings& r) {
  Json o = Json::object();
  o["kind"] = static_cast<int32_t>(r.kind);
  o["distance"] = r.distance;
  return o;
}

Json tabPositionsToJson(const std::vector<TabPosition>& positions) {
  Json out = Json::array();
  for (const TabPosition& t : positions) {
    Json e = Json::object();
    e["id"] = t.id;
    e["t"] = t.t;
    out.push_back(std::move(e));
  }
  return out;
}

RampSettings rampFromJson(const Json& node) {
  RampSettings r;
  r.kind = clampedEnum<RampKind>(node, "kind", 2);
  r.distance = jsonNumber(node, "distance", 10);
  return r;
}

bool passesAreDefault(const PassSettings& p) {
  return p.mode == pmDepth && p.lastPass <= 0;
}

void addPassesJson(Json& obj, const PassSettings& p) {
  if (!passesAreDefault(p)) obj["passes"] = passesToJson(p);
}

void addFinishJson(Json& obj, const FinishPass& f) {
  // A NaN allowance differs from the default, so it is written.
  if (f.enabled || f.reverse || !(std::abs(f.allowance - 0.25) <= 1e-9)) obj["finish"] = finishToJson(f);
}

PassSettings passesFromJson(const Json* node) {
  PassSettings p;
  if (!node || !node->is_object()) return p;
  p.mode = clampedEnum<PassMode>(*node, "mode", 2);
  p.count = atLeastOne(*node, "count");
  p.lastPass = std::max(0.0, jsonNumber(*node, "lastPass"));
  if (const Json* depths = jsonArray(*node, "depths"))
    for (const Json& d : *depths) p.depths.push_back(jsonAsNumber(d));
  return p;
}

FinishPass finishFromJson(const Json* node) {
  FinishPass f = initFinishPass();
  if (!node || !node->is_object()) return f;
  f.enabled = jsonBool(*node, "enabled");
  f.allowance = std::max(0.0, jsonNumber(*node, "allowance", 0.25));
  f.reverse = jsonBool(*node, "reverse");
  return f;
}

PlungeSettings plungeFromJson(const Json* node) {
  PlungeSettings p = initPlungeSettings();
  if (!node || !node->is_object()) return p;
  p.lift = std::max(0.0, jsonNumber(*node, "lift", 0.25));
  p.helixAngle = std::clamp(jsonNumber(*node, "helixAngle", 5), 0.5, 45.0);
  return p;
}

Json profileParamsToJson(const ProfileParams& p) {
  Json o = Json::object();
  o["startDepth"] = p.startDepth;
  o["cutDepth"] = p.cutDepth;
  o["passDepth"] = p.passDepth;
  o["side"] = static_cast<int32_t>(p.side);
  o["direction"] = static_cast<int32_t>(p.direction);
  o["allowance"] = p.allowance;
  Json tabs = Json::object();
  tabs["enabled"] = p.tabs.enabled;
  tabs["count"] = p.tabs.count;
  tabs["length"] = p.tabs.length;
  tabs["height"] = p.tabs.height;
  tabs["ramped"] = p.tabs.ramped;
  tabs["manual"] = p.tabs.manual;
  tabs["positions"] = tabPositionsToJson(p.tabs.positions);
  o["tabs"] = std::move(tabs);
  o["ramp"] = rampToJson(p.ramp);
  Json lead = Json::object();
  lead["kind"] = static_cast<int32_t>(p.lead.kind);
  lead["length"] = p.lead.length;
  Json leadPositions = Json::array();
  for (const LeadPosition& l : p.lead.positions) {
    Json e = Json::object();
    e["id"] = l.id;
    e["in"] = l.in;
    e["out"] = l.out;
    leadPositions.push_back(std::move(e));
  }
  lead["positions"] = std::move(leadPositions);
  o["lead"] = std::move(lead);
  o["reverse"] = p.reverse;
  addPassesJson(o, p.passes);
  addFinishJson(o, p.finish);
  return o;
}

ProfileParams profileParamsFromJson(const Json& node) {
  ProfileParams p = initProfileParams();
  p.startDepth = jsonNumber(node, "startDepth");
  p.cutDepth = jsonNumber(node, "cutDepth", 6);
  p.passDepth = jsonNumber(node, "passDepth");
  p.side = clampedEnum<CutSide>(node, "side", 2);
  p.direction = clampedEnum<CutDirection>(node, "direction", 1);
  p.allowance = jsonNumber(node, "allowance");
  if (const Json* tabs = jsonGet(node, "tabs")) {
    p.tabs.enabled = jsonBool(*tabs, "enabled");
    p.tabs.count = jsonInt(*tabs, "count", 4);
    p.tabs.length = jsonNumber(*tabs, "length", 8);
    p.tabs.height = jsonNumber(*tabs, "height", 2);
    p.tabs.ramped = jsonBool(*tabs, "ramped", true);
    p.tabs.manual = jsonBool(*tabs, "manual");
    if (const Json* positions = positionsOf(*tabs))
      for (const Json& e : *positions) p.tabs.positions.push_back({jsonInt(e, "id"), jsonNumber(e, "t")});
  }
  if (const Json* ramp = jsonGet(node, "ramp")) p.ramp = rampFromJson(*ramp);
  if (const Json* lead = jsonGet(node, "lead")) {
    p.lead.kind = clampedEnum<LeadKind>(*lead, "kind", 2);
    p.lead.length = jsonNumber(*lead, "length", 3);
    if (const Json* positions = positionsOf(*lead))
      for (const Json& e : *positions)
        p.lead.positions.push_back({jsonInt(e, "id"), jsonNumber(e, "in"), jsonNumber(e, "out")});
  }
  p.reverse = jsonBool(node, "reverse");
  p.passes = passesFromJson(jsonGet(node, "passes"));
  p.finish = finishFromJson(jsonGet(node, "finish"));
  return p;
}

Json pocketParamsToJson(const PocketParams& p) {
  Json o = Json::object();
  o["startDepth"] = p.startDepth;
  o["cutDepth"] = p.cutDepth;
  o["passDepth"] = p.passDepth;
  o["strategy"] = static_cast<int32_t>(p.strategy);
  o["rasterAngle"] = p.rasterAngle;
  o["direction"] = static_cast<int32_t>(p.direction);
  o["allowance"] = p.allowance;
  o["profilePass"] = static_cast<int32_t>(p.profilePass);
  o["ramp"] = rampToJson(p.ramp);
  o["clearanceStepover"] = p.clearanceStepover;
  if (p.clearanceTool) o["clearanceTool"] = toolToJson(*p.clearanceTool);
  if (p.strategy == psAdaptive) o["adaptive"] = plungeToJson(p.adaptive);
  addPassesJson(o, p.passes);
  addFinishJson(o, p.finish);
  return o;
}

PocketParams pocketParamsFromJson(const Json& node) {
  // A read-back pocket starts from zeros, not from a new operation's values: a missing ramp has no
  // distance.
  PocketParams p;
  p.ramp = {rkNone, 0};
  p.startDepth = jsonNumber(node, "startDepth");
  p.cutDepth = jsonNumber(node, "cutDepth", 5);
  p.passDepth = jsonNumber(node, "passDepth");
  p.strategy = clampedEnum<PocketStrategy>(node, "strategy", 2);
  p.adaptive = plungeFromJson(jsonGet(node, "adaptive"));
  p.rasterAngle = wrapDegrees(jsonNumber(node, "rasterAngle"));
  p.direction = clampedEnum<CutDirection>(node, "direction", 1);
  p.allowance = jsonNumber(node, "allowance");
  p.profilePass = clampedEnum<ProfilePassOrder>(node, "profilePass", 2);
  if (const Json* ramp = jsonObject(node, "ramp")) p.ramp = rampFromJson(*ramp);
  p.clearanceStepover = jsonNumber(node, "clearanceStepover");
  if (const Json* tool = jsonGet(node, "clearanceTool")) p.clearanceTool = toolFromJson(*tool);
  p.passes = passesFromJson(jsonGet(node, "passes"));
  p.finish = finishFromJson(jsonGet(node, "finish"));
  return p;
}

Json drillParamsToJson(const DrillParams& p) {
  Json o = Json::object();
  o["startDepth"] = p.startDepth;
  o["cutDepth"] = p.cutDepth;
  o["peckDepth"] = p.peckDepth;
  o["retractGap"] = p.retractGap;
  o["dwell"] = p.dwell;
  return o;
}

DrillParams drillParamsFromJson(const Json& node) {
  DrillParams p = initDrillParams();
  p.startDepth = jsonNumber(node, "startDepth");
  p.cutDepth = jsonNumber(node, "cutDepth", 10);
  p.peckDepth = jsonNumber(node, "peckDepth");
  p.retractGap = jsonNumber(node, "retractGap", 1);
  p.dwell = std::max(0.0, jsonNumber(node, "dwell"));
  return p;
}

Json vcarveParamsToJson(const VCarveParams& p) {
  Json o = Json::object();
  o["startDepth"] = p.startDepth;
  o["useFlatDepth"] = p.useFlatDepth;
  o["flatDepth"] = p.flatDepth;
  o["clearanceStrategy"] = static_cast<int32_t>(p.clearanceStrategy);
  o["sampling"] = p.sampling;
  addClearance(o, p.clearanceTool, p.clearanceStrategy, p.adaptive);
  return o;
}

VCarveParams vcarveParamsFromJson(const Json& node) {
  VCarveParams p = initVCarveParams();
  p.startDepth = jsonNumber(node, "startDepth");
  p.useFlatDepth = jsonBool(node, "useFlatDepth");
  p.flatDepth = jsonNumber(node, "flatDepth");
  if (const Json* tool = jsonGet(node, "clearanceTool")) p.clearanceTool = toolFromJson(*tool);
  p.clearanceStrategy = clampedByte(node, "clearanceStrategy", 2);
  p.sampling = jsonNumber(node, "sampling");
  p.fromSurface = false;
  p.adaptive = plungeFromJson(jsonGet(node, "adaptive"));
  return p;
}

Json flutingParamsToJson(const FlutingParams& p) {
  Json o = Json::object();
  o["startDepth"] = p.startDepth;
  o["cutDepth"] = p.cutDepth;
  o["passDepth"] = p.passDepth;
  o["ramp"] = static_cast<int32_t>(p.ramp);
  o["rampLength"] = p.rampLength;
  o["smooth"] = p.smooth;
  o["direction"] = static_cast<int32_t>(p.direction);
  addPassesJson(o, p.passes);
  return o;
}

FlutingParams flutingParamsFromJson(const Json& node) {
  FlutingParams p = initFlutingParams();
  p.startDepth = jsonNumber(node, "startDepth");
  p.cutDepth = jsonNumber(node, "cutDepth", 3);
  p.passDepth = jsonNumber(node, "passDepth");
  p.ramp = clampedEnum<FlutingRamp>(node, "ramp", 4);
  p.rampLength = jsonNumber(node, "rampLength", 20);
  p.smooth = jsonBool(node, "smooth", true);
  p.direction = clampedByte(node, "direction", 1);
  p.passes = passesFromJson(jsonGet(node, "passes"));
  return p;
}

Json edgeFormParamsToJson(const EdgeFormParams& p) {
  Json o = Json::object();
  o["depth"] = p.depth;
  o["reach"] = p.reach;
  o["passes"] = p.passes;
  o["side"] = static_cast<int32_t>(p.side);
  o["direction"] = static_cast<int32_t>(p.direction);
  o["lead"] = p.lead;
  o["allowance"] = p.allowance;
  o["plunge"] = p.plunge;
  o["exitHole"] = p.exitHole;
  o["clearChips"] = p.clearChips;
  o["clearEvery"] = p.clearEvery;
  return o;
}

EdgeFormParams edgeFormParamsFromJson(const Json& node) {
  EdgeFormParams p = initEdgeFormParams();
  p.depth = jsonNumber(node, "depth", 6);
  p.reach = jsonNumber(node, "reach", 3);
  p.passes = atLeastOne(node, "passes");
  p.side = clampedByte(node, "side", 2);
  p.direction = clampedByte(node, "direction", 1);
  p.lead = jsonNumber(node, "lead", 10);
  p.allowance = jsonNumber(node, "allowance");
  p.plunge = jsonBool(node, "plunge");
  p.exitHole = jsonBool(node, "exitHole");
  p.clearChips = jsonBool(node, "clearChips");
  p.clearEvery = jsonNumber(node, "clearEvery", 20);
  return p;
}

Json prismParamsToJson(const PrismParams& p) {
  Json o = Json::object();
  o["startDepth"] = p.startDepth;
  o["depth"] = p.depth;
  o["passDepth"] = p.passDepth;
  o["direction"] = static_cast<int32_t>(p.direction);
  addPassesJson(o, p.passes);
  return o;
}

PrismParams prismParamsFromJson(const Json& node) {
  PrismParams p = initPrismParams();
  p.startDepth = jsonNumber(node, "startDepth");
  p.depth = jsonNumber(node, "depth", 4);
  p.passDepth = jsonNumber(node, "passDepth");
  p.direction = clampedByte(node, "direction", 1);
  p.passes = passesFromJson(jsonGet(node, "passes"));
  return p;
}

Json inlayParamsToJson(const InlayParams& p) {
  Json o = Json::object();
  o["kind"] = static_cast<int32_t>(p.kind);
  o["depth"] = p.depth;
  o["sideGap"] = p.sideGap;
  o["bottomGap"] = p.bottomGap;
  o["stepHeight"] = p.stepHeight;
  o["surfaceGap"] = p.surfaceGap;
  o["stepWidth"] = p.stepWidth;
  o["passDepth"] = p.passDepth;
  o["direction"] = static_cast<int32_t>(p.direction);
  o["mirror"] = p.mirror;
  o["clearanceStrategy"] = static_cast<int32_t>(p.clearanceStrategy);
  addClearance(o, p.clearanceTool, p.clearanceStrategy, p.adaptive);
  return o;
}

InlayParams inlayParamsFromJson(const Json& node) {
  InlayParams p = initInlayParams();
  p.kind = clampedEnum<InlayKind>(node, "kind", 1);
  p.depth = jsonNumber(node, "depth", 4);
  p.sideGap = jsonNumber(node, "sideGap", 0.1);
  p.bottomGap = jsonNumber(node, "bottomGap", 0.5);
  p.stepHeight = jsonNumber(node, "stepHeight");
  p.surfaceGap = jsonNumber(node, "surfaceGap", 2);
  p.stepWidth = jsonNumber(node, "stepWidth", 10);
  p.passDepth = jsonNumber(node, "passDepth");
  p.direction = clampedByte(node, "direction", 1);
  p.mirror = jsonBool(node, "mirror");
  if (const Json* tool = jsonGet(node, "clearanceTool")) p.clearanceTool = toolFromJson(*tool);
  p.clearanceStrategy = clampedByte(node, "clearanceStrategy", 2);
  p.adaptive = plungeFromJson(jsonGet(node, "adaptive"));
  return p;
}

Json textureParamsToJson(const TextureParams& p) {
  Json o = Json::object();
  o["startDepth"] = p.startDepth;
  o["minDepth"] = p.minDepth;
  o["maxDepth"] = p.maxDepth;
  o["minLength"] = p.minLength;
  o["maxLength"] = p.maxLength;
  o["maxOverlap"] = p.maxOverlap;
  o["variation"] = p.variation;
  o["angle"] = p.angle;
  o["boundaryOffset"] = p.boundaryOffset;
  o["useSelection"] = p.useSelection;
  o["seed"] = p.seed;
  return o;
}

TextureParams textureParamsFromJson(const Json& node) {
  TextureParams p = initTextureParams();
  p.startDepth = jsonNumber(node, "startDepth");
  p.minDepth = jsonNumber(node, "minDepth", 0.5);
  p.maxDepth = jsonNumber(node, "maxDepth", 1.5);
  p.minLength = jsonNumber(node, "minLength", 10);
  p.maxLength = jsonNumber(node, "maxLength", 30);
  p.maxOverlap = jsonNumber(node, "maxOverlap", 50);
  p.variation = jsonNumber(node, "variation", 50);
  p.angle = wrapDegrees(jsonNumber(node, "angle"));
  p.boundaryOffset = jsonNumber(node, "boundaryOffset");
  p.useSelection = jsonBool(node, "useSelection", true);
  p.seed = jsonInt(node, "seed", 1);
  return p;
}

Json rough3dParamsToJson(const Rough3dParams& p) {
  Json o = Json::object();
  o["boundary"] = static_cast<int32_t>(p.boundary);
  o["boundaryOffset"] = p.boundaryOffset;
  o["allowance"] = p.allowance;
  o["strategy"] = static_cast<int32_t>(p.strategy);
  o["rasterAngle"] = p.rasterAngle;
  o["direction"] = static_cast<int32_t>(p.direction);
  o["profilePass"] = static_cast<int32_t>(p.profilePass);
  o["pastBase"] = p.pastBase;
  o["ramp"] = rampToJson(p.ramp);
  addPassesJson(o, p.passes);
  if (p.strategy == stAdaptive) o["adaptive"] = plungeToJson(p.adaptive);
  return o;
}

Rough3dParams rough3dParamsFromJson(const Json& node) {
  Rough3dParams p = initRough3dParams();
  if (!node.is_object()) return p;
  p.boundary = clampedEnum<BoundaryKind>(node, "boundary", 2);
  p.boundaryOffset = jsonNumber(node, "boundaryOffset");
  p.allowance = jsonNumber(node, "allowance", 0.5);
  p.strategy = clampedEnum<ClearStrategy>(node, "strategy", 2);
  p.rasterAngle = wrapDegrees(jsonNumber(node, "rasterAngle"));
  p.profilePass = clampedEnum<ProfilePass>(node, "profilePass", 2);
  p.direction = clampedEnum<CutDirection>(node, "direction", 1);
  p.pastBase = std::max(0.0, jsonNumber(node, "pastBase"));
  if (const Json* ramp = jsonObject(node, "ramp")) p.ramp = rampFromJson(*ramp);
  p.passes = passesFromJson(jsonGet(node, "passes"));
  p.adaptive = plungeFromJson(jsonGet(node, "adaptive"));
  return p;
}

Json finish3dParamsToJson(const Finish3dParams& p) {
  Json o = Json::object();
  o["boundary"] = static_cast<int32_t>(p.boundary);
  o["boundaryOffset"] = p.boundaryOffset;
  o["allowance"] = p.allowance;
  o["strategy"] = static_cast<int32_t>(p.strategy);
  o["rasterAngle"] = p.rasterAngle;
  o["direction"] = static_cast<int32_t>(p.direction);
  o["pastBase"] = p.pastBase;
  return o;
}

Finish3dParams finish3dParamsFromJson(const Json& node) {
  Finish3dParams p = resetFinish3dParams();
  if (!node.is_object()) return p;
  p.boundary = clampedEnum<BoundaryKind>(node, "boundary", 2);
  p.boundaryOffset = jsonNumber(node, "boundaryOffset");
  p.allowance = jsonNumber(node, "allowance");
  p.strategy = clampedEnum<FinishStrategy>(node, "strategy", 1);
  p.rasterAngle = wrapDegrees(jsonNumber(node, "rasterAngle"));
  p.direction = clampedEnum<CutDirection>(node, "direction", 1);
  p.pastBase = std::max(0.0, jsonNumber(node, "pastBase"));
  return p;
}

OpParamSet initOpParamSet() {
  return OpParamSet{};
}

Json opParamsToJson(int code, const OpParamSet& s) {
  switch (code) {
    case ocProfile:
      return profileParamsToJson(s.profile);
    case ocPocket:
      return pocketParamsToJson(s.pocket);
    case ocDrill:
      return drillParamsToJson(s.drill);
    case ocEngrave: {
      Json o = Json::object();
      o["depth"] = s.engraveDepth;
      return o;
    }
    case ocVCarve:
      return vcarveParamsToJson(s.vcarve);
    case ocRough3d:
      return rough3dParamsToJson(s.rough3d);
    case ocFinish3d:
      return finish3dParamsToJson(s.finish3d);
    case ocFluting:
      return flutingParamsToJson(s.fluting);
    case ocEdgeForm:
      return edgeFormParamsToJson(s.edgeForm);
    case ocPrism:
      return prismParamsToJson(s.prism);
    case ocInlay:
      return inlayParamsToJson(s.inlay);
    case ocTexture:
      return textureParamsToJson(s.texture);
    default:
      return Json::object();
  }
}

bool opParamsFromJson(int code, const Json& node, OpParamSet& s) {
  switch (code) {
    case ocProfile:
      s.profile = profileParamsFromJson(node);
      return true;
    case ocPocket:
      s.pocket = pocketParamsFromJson(node);
      return true;
    case ocDrill:
      s.drill = drillParamsFromJson(node);
      return true;
    case ocEngrave:
      s.engraveDepth = jsonNumber(node, "depth", s.engraveDepth);
      return true;
    case ocVCarve:
      s.vcarve = vcarveParamsFromJson(node);
      return true;
    case ocRough3d:
      s.rough3d = rough3dParamsFromJson(node);
      return true;
    case ocFinish3d:
      s.finish3d = finish3dParamsFromJson(node);
      return true;
    case ocFluting:
      s.fluting = flutingParamsFromJson(node);
      return true;
    case ocEdgeForm:
      s.edgeForm = edgeFormParamsFromJson(node);
      return true;
    case ocPrism:
      s.prism = prismParamsFromJson(node);
      return true;
    case ocInlay:
      s.inlay = inlayParamsFromJson(node);
      return true;
    case ocTexture:
      s.texture = textureParamsFromJson(node);
      return true;
    default:
      return false;
  }
}

}  // namespace mirsel
