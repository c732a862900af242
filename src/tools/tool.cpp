#include "tools/tool.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/jsontree.h"
#include "base/text.h"

namespace mirsel {

namespace {

const char* const kToolKindNames[] = {
    "End Mill",          "Ball Nose", "V-Bit",       "Tapered Ball Nose", "Engraving",
    "Radiused End Mill", "Drill",     "Thread Mill", "Form Tool",         "Laser"};
const char* const kFeedUnitsNames[] = {"mm/min", "mm/sec", "inch/min", "inch/sec"};
const double kFeedFactors[] = {1, 60, 25.4, 1524};

double factorOf(FeedUnits u) {
  return u <= fuInchPerSec ? kFeedFactors[u] : 1;
}

}  // namespace

Tool newTool(std::string name, ToolKind kind, double diameter) {
  auto t = std::make_shared<ToolData>();
  t->name = std::move(name);
  t->kind = kind;
  t->diameter = diameter;
  t->includedAngle = 90;
  t->fluteLength = 3 * diameter;
  t->numFlutes = 2;
  t->passDepth = diameter;
  t->stepover = 0.4 * diameter;
  t->spindleSpeed = 18000;
  t->feedRate = 1500;
  t->plungeRate = 500;
  t->feedUnits = fuMmPerMin;
  t->toolNumber = 1;
  return t;
}

Tool cloneTool(const ToolData& tool) {
  return std::make_shared<ToolData>(tool);
}

std::vector<Vec2> normaliseProfile(const std::vector<Vec2>& points) {
  double minY = std::numeric_limits<double>::infinity();
  for (const Vec2& p : points)
    if (!std::isnan(p.y) && p.y < minY) minY = p.y;
  std::vector<Vec2> out;
  out.reserve(points.size());
  for (const Vec2& p : points) {
    Vec2 q{std::max(p.x, 0.0), p.y - minY};
    if (!out.empty() && dist(q, out.back()) <= 1e-6) continue;
    out.push_back(q);
  }
  if (out.size() >= 2 && out.front().y - out.back().y > 1e-9) std::reverse(out.begin(), out.end());
  return out;
}

std::string toolKindName(ToolKind kind) {
  return kind <= tkLaser ? kToolKindNames[kind] : "";
}

std::string feedUnitsName(FeedUnits units) {
  return units <= fuInchPerSec ? kFeedUnitsNames[units] : "";
}

ToolKind parseToolKind(std::string_view text) {
  for (int i = 0; i <= tkLaser; ++i)
    if (text == kToolKindNames[i]) return static_cast<ToolKind>(i);
  return tkEndMill;
}

FeedUnits parseFeedUnits(std::string_view text) {
  for (int i = 0; i <= fuInchPerSec; ++i)
    if (text == kFeedUnitsNames[i]) return static_cast<FeedUnits>(i);
  return fuMmPerMin;
}

double feedToMmPerMin(double rate, FeedUnits units) {
  switch (units) {
    case fuMmPerSec:
      return rate * 60;
    case fuInchPerMin:
      return rate * 25.4;
    case fuInchPerSec:
      return rate * 25.4 * 60;
    default:
      return rate;
  }
}

double feedFromMmPerMin(double rate, FeedUnits units) {
  return rate / factorOf(units);
}

double feedRateMmPerMin(const ToolData& tool) {
  return feedToMmPerMin(tool.feedRate, tool.feedUnits);
}

double plungeRateMmPerMin(const ToolData& tool) {
  return feedToMmPerMin(tool.plungeRate, tool.feedUnits);
}

FeedUnits feedUnitsFor(FeedUnits units, bool inch) {
  if (units == fuMmPerSec || units == fuInchPerSec) return inch ? fuInchPerSec : fuMmPerSec;
  return inch ? fuInchPerMin : fuMmPerMin;
}

void setToolInchUnits(ToolData& tool, bool inch) {
  tool.inchUnits = inch;
  FeedUnits next = feedUnitsFor(tool.feedUnits, inch);
  if (next == tool.feedUnits) return;
  double f = factorOf(tool.feedUnits) / factorOf(next);
  tool.feedRate *= f;
  tool.plungeRate *= f;
  for (ToolRates& r : tool.rates) {
    r.feedRate *= f;
    r.plungeRate *= f;
  }
  tool.feedUnits = next;
}

ToolRates toolDefaultRates(const ToolData& tool) {
  ToolRates r;
  r.passDepth = tool.passDepth;
  r.stepover = tool.stepover;
  r.spindleSpeed = tool.spindleSpeed;
  r.feedRate = tool.feedRate;
  r.plungeRate = tool.plungeRate;
  r.power = tool.power;
  return r;
}

int32_t findToolRates(const ToolData& tool, std::string_view material) {
  for (size_t i = 0; i < tool.rates.size(); ++i)
    if (equalsIgnoringCase(tool.rates[i].material, material)) return static_cast<int32_t>(i);
  return -1;
}

ToolRates ratesForMaterial(const ToolData& tool, std::string_view material) {
  int32_t i = findToolRates(tool, material);
  return i >= 0 ? tool.rates[static_cast<size_t>(i)] : toolDefaultRates(tool);
}

void setToolRates(ToolData& tool, std::string_view material, const ToolRates& rates) {
  ToolRates r = rates;
  r.material = std::string(material);
  int32_t i = findToolRates(tool, material);
  if (i >= 0)
    tool.rates[static_cast<size_t>(i)] = std::move(r);
  else
    tool.rates.push_back(std::move(r));
}

void removeToolRates(ToolData& tool, std::string_view material) {
  int32_t i = findToolRates(tool, material);
  if (i >= 0) tool.rates.erase(tool.rates.begin() + i);
}

void applyToolRates(ToolData& tool, const ToolRates& rates) {
  tool.passDepth = rates.passDepth;
  tool.stepover = rates.stepover;
  tool.spindleSpeed = rates.spindleSpeed;
  tool.feedRate = rates.feedRate;
  tool.plungeRate = rates.plungeRate;
  tool.power = rates.power;
}

double stepoverPercent(const ToolData& tool) {
  return tool.diameter > 0 ? tool.stepover / tool.diameter * 100 : 0;
}

bool sameToolSize(const Tool& a, const Tool& b) {
  return a && b && a->kind == b->kind && std::abs(a->diameter - b->diameter) <= 1e-6;
}

bool sameTool(const Tool& a, const Tool& b) {
  return sameToolSize(a, b) && a->name == b->name;
}

bool toolSettingsEqual(const ToolData& a, const ToolData& b) {
  ToolData other = b;
  other.id = a.id;
  other.folder = a.folder;
  return jsonText(toolToJson(a)) == jsonText(toolToJson(other));
}

Json toolRatesToJson(const ToolRates& r) {
  Json o = Json::object();
  o["material"] = r.material;
  o["passDepth"] = r.passDepth;
  o["stepover"] = r.stepover;
  o["spindleSpeed"] = r.spindleSpeed;
  o["feedRate"] = r.feedRate;
  o["plungeRate"] = r.plungeRate;
  o["power"] = r.power;
  return o;
}

ToolRates toolRatesFromJson(const Json& node) {
  ToolRates r;
  if (!node.is_object()) return r;
  r.material = jsonString(node, "material");
  r.passDepth = jsonNumber(node, "passDepth");
  r.stepover = jsonNumber(node, "stepover");
  r.spindleSpeed = jsonNumber(node, "spindleSpeed");
  r.feedRate = jsonNumber(node, "feedRate");
  r.plungeRate = jsonNumber(node, "plungeRate");
  r.power = jsonNumber(node, "power");
  return r;
}

Json toolToJson(const ToolData& t) {
  // NaN compares unequal to 0, so a NaN value is written (as "nan").
  auto nonZero = [](double v) { return !(v == 0); };
  Json o = Json::object();
  o["id"] = t.id;
  o["name"] = t.name;
  o["kind"] = toolKindName(t.kind);
  o["inchUnits"] = t.inchUnits;
  o["diameter"] = t.diameter;
  o["tipDiameter"] = t.tipDiameter;
  o["includedAngle"] = t.includedAngle;
  o["cornerRadius"] = t.cornerRadius;
  o["fluteLength"] = t.fluteLength;
  o["numFlutes"] = t.numFlutes;
  o["passDepth"] = t.passDepth;
  o["stepover"] = t.stepover;
  o["spindleSpeed"] = t.spindleSpeed;
  o["feedRate"] = t.feedRate;
  o["plungeRate"] = t.plungeRate;
  o["feedUnits"] = feedUnitsName(t.feedUnits);
  o["toolNumber"] = t.toolNumber;
  o["notes"] = t.notes;
  o["power"] = t.power;
  if (nonZero(t.focalLength)) o["focalLength"] = t.focalLength;
  bool hasProfile = !t.profile.empty();
  if (hasProfile) {
    Json pts = Json::array();
    for (const Vec2& p : t.profile) pts.push_back(Json::array({p.x, p.y}));
    o["profile"] = std::move(pts);
  }
  if (hasProfile || nonZero(t.shankDiameter)) o["shankDiameter"] = t.shankDiameter;
  if (hasProfile || nonZero(t.neckLength)) o["neckLength"] = t.neckLength;
  if (nonZero(t.overallLength)) o["overallLength"] = t.overallLength;
  if (nonZero(t.threadPitch)) o["threadPitch"] = t.threadPitch;
  if (t.threadTeeth != 0) o["threadTeeth"] = t.threadTeeth;
  if (!t.folder.empty()) o["folder"] = t.folder;
  if (t.shankGuessed) o["shankGuessed"] = true;
  if (nonZero(t.price)) o["price"] = t.price;
  if (nonZero(t.lifeHours)) o["lifeHours"] = t.lifeHours;
  if (!t.rates.empty()) {
    Json rates = Json::array();
    for (const ToolRates& r : t.rates) rates.push_back(toolRatesToJson(r));
    o["rates"] = std::move(rates);
  }
  return o;
}

Tool toolFromJson(const Json& node) {
  auto t = std::make_shared<ToolData>();
  t->id = jsonInt(node, "id");
  t->numFlutes = jsonInt(node, "numFlutes");
  t->toolNumber = jsonInt(node, "toolNumber");
  t->threadTeeth = jsonInt(node, "threadTeeth");
  t->name = jsonString(node, "name");
  t->notes = jsonString(node, "notes");
  t->kind = parseToolKind(jsonString(node, "kind"));
  t->feedUnits = parseFeedUnits(jsonString(node, "feedUnits"));
  const Json* inch = jsonGet(node, "inchUnits");
  const Json* units = jsonGet(node, "units");
  if (inch && inch->is_boolean()) {
    t->inchUnits = inch->get<bool>();
  } else if (units && units->is_string()) {
    std::string u(trimSpace(units->get_ref<const std::string&>()));
    for (char& c : u) c = lowerAscii(c);
    t->inchUnits = u.rfind("in", 0) == 0;
  }
  t->diameter = jsonNumber(node, "diameter");
  t->tipDiameter = jsonNumber(node, "tipDiameter");
  t->includedAngle = jsonNumber(node, "includedAngle");
  t->cornerRadius = jsonNumber(node, "cornerRadius");
  t->fluteLength = jsonNumber(node, "fluteLength");
  t->passDepth = jsonNumber(node, "passDepth");
  t->stepover = jsonNumber(node, "stepover");
  t->spindleSpeed = jsonNumber(node, "spindleSpeed");
  t->feedRate = jsonNumber(node, "feedRate");
  t->plungeRate = jsonNumber(node, "plungeRate");
  t->power = jsonNumber(node, "power");
  t->focalLength = jsonNumber(node, "focalLength");
  t->shankDiameter = jsonNumber(node, "shankDiameter");
  t->neckLength = jsonNumber(node, "neckLength");
  t->overallLength = jsonNumber(node, "overallLength");
  t->threadPitch = jsonNumber(node, "threadPitch");
  if (const Json* prof = jsonArray(node, "profile")) {
    std::vector<Vec2> pts;
    for (const Json& e : *prof)
      if (e.is_array() && e.size() > 1) pts.push_back({jsonAsNumber(e[0]), jsonAsNumber(e[1])});
    t->profile = normaliseProfile(pts);
  }
  t->folder = std::string(trimSpace(jsonString(node, "folder")));
  t->shankGuessed = jsonBool(node, "shankGuessed");
  // max(NaN, 0) would keep the NaN; the comparison form turns it into 0.
  auto atLeastZero = [](double v) { return v > 0 ? v : 0.0; };
  t->price = atLeastZero(jsonNumber(node, "price"));
  t->lifeHours = atLeastZero(jsonNumber(node, "lifeHours"));
  if (const Json* rates = jsonArray(node, "rates"))
    for (const Json& e : *rates) t->rates.push_back(toolRatesFromJson(e));
  return t;
}

}  // namespace mirsel
