/*
 * Makes and edits cutter records, converts their feed rates between units, and turns them into
 * JSON and back. Feed and plunge rates, both the tool's own and those in its per-material list,
 * are numbers in the tool's feedUnits, so a change of units has to rescale them all together.
 * Material names are the keys of that list and match without regard to case. Reading and writing
 * JSON both run from two static field tables, one for the tool and one nested in it for the
 * material rates, so a field added there is saved, loaded and counted by toolSettingsEqual.
 */
#include "tools/tool.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/jsonrecord.h"
#include "base/text.h"

namespace mirsel {

namespace {

// Indexed by toolKindIndex, so the order must follow the enum. These texts are also what the JSON
// stores for a kind: after a rename, files holding the old text would read as End Mill.
const char* const kToolKindNames[] = {
    "End Mill",          "Ball Nose", "V-Bit",       "Tapered Ball Nose", "Engraving",
    "Radiused End Mill", "Drill",     "Thread Mill", "Form Tool",         "Laser"};
const char* const kFeedUnitsNames[] = {"mm/min", "mm/sec", "inch/min", "inch/sec"};
// Millimetres per minute in one of each unit, in FeedUnits order: an inch per second is 25.4 * 60
// = 1524. feedToMmPerMin spells out the same factors, so the two must change together.
const double kFeedFactors[] = {1, 60, 25.4, 1524};

// A value outside the enum counts as mm/min, which keeps the index inside the table and the
// callers' divisors away from zero.
double factorOf(FeedUnits u) {
  return u <= FeedUnits::inchPerSec ? kFeedFactors[feedUnitsIndex(u)] : 1;
}

}  // namespace

// Derives the cutting sizes from the diameter: a 6 mm tool gets an 18 mm flute length, a 6 mm pass
// depth and a 2.4 mm stepover. Fields not set here keep the defaults of ToolData, and the 90
// degree angle is given whatever the kind.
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
  t->feedUnits = FeedUnits::mmPerMin;
  t->toolNumber = 1;
  return t;
}

// The copy owns its rates and profile but still points to the same cached analysis, and it keeps
// the id and uid of the source.
Tool cloneTool(const ToolData& tool) {
  return std::make_shared<ToolData>(tool);
}

// Shifts the outline so that its lowest point lies at y = 0, clamps negative radii to 0 and orders
// it from the tip up. For example (5, -10), (0, -20) first becomes (5, 10), (0, 0) and is then
// reversed to (0, 0), (5, 10). An empty list stays empty.
std::vector<Vec2> normalizeFormProfile(const std::vector<Vec2>& points) {
  double minY = std::numeric_limits<double>::infinity();
  for (const Vec2& p : points)
    if (!std::isnan(p.y) && p.y < minY) minY = p.y;
  std::vector<Vec2> out;
  out.reserve(points.size());
  for (const Vec2& p : points) {
    Vec2 q{std::max(p.x, 0.0), p.y - minY};
    // The distance is taken to the last point kept, not the last one read, so a long run of tiny
    // steps does not vanish as a whole.
    if (!out.empty() && dist(q, out.back()) <= 1e-6) continue;
    out.push_back(q);
  }
  // Only the two ends decide the direction; ends at the same height leave the order as given.
  if (out.size() >= 2 && out.front().y - out.back().y > 1e-9) std::reverse(out.begin(), out.end());
  return out;
}

std::string toolKindName(ToolKind kind) {
  return kind <= ToolKind::laser ? kToolKindNames[toolKindIndex(kind)] : "";
}

std::string feedUnitsName(FeedUnits units) {
  return units <= FeedUnits::inchPerSec ? kFeedUnitsNames[feedUnitsIndex(units)] : "";
}

// The match is exact, case included, and unknown or empty text falls back to End Mill instead of
// failing.
ToolKind parseToolKind(std::string_view text) {
  for (int i = 0; i < kToolKindCount; ++i)
    if (text == kToolKindNames[i]) return toToolKind(i);
  return ToolKind::endMill;
}

FeedUnits parseFeedUnits(std::string_view text) {
  for (int i = 0; i < kFeedUnitsCount; ++i)
    if (text == kFeedUnitsNames[i]) return static_cast<FeedUnits>(i);
  return FeedUnits::mmPerMin;
}

double feedToMmPerMin(double rate, FeedUnits units) {
  switch (units) {
    case FeedUnits::mmPerSec:
      return rate * 60;
    case FeedUnits::inchPerMin:
      return rate * 25.4;
    case FeedUnits::inchPerSec:
      return rate * 25.4 * 60;
    default:
      return rate;
  }
}

// Inverse of feedToMmPerMin: 3048 mm/min is 2 inch/sec.
double feedFromMmPerMin(double rate, FeedUnits units) {
  return rate / factorOf(units);
}

double feedRateMmPerMin(const ToolData& tool) {
  return feedToMmPerMin(tool.feedRate, tool.feedUnits);
}

double plungeRateMmPerMin(const ToolData& tool) {
  return feedToMmPerMin(tool.plungeRate, tool.feedUnits);
}

// Keeps the time base and changes only the length unit: mm/sec becomes inch/sec, not inch/min.
FeedUnits feedUnitsFor(FeedUnits units, bool inch) {
  if (units == FeedUnits::mmPerSec || units == FeedUnits::inchPerSec) return inch ? FeedUnits::inchPerSec : FeedUnits::mmPerSec;
  return inch ? FeedUnits::inchPerMin : FeedUnits::mmPerMin;
}

void setToolInchUnits(ToolData& tool, bool inch) {
  tool.inchUnits = inch;
  FeedUnits next = feedUnitsFor(tool.feedUnits, inch);
  // The flag is already set at this point, so a tool whose feed units fit the choice keeps its
  // numbers.
  if (next == tool.feedUnits) return;
  // Goes through mm/min: from mm/min to inch/min f is 1 / 25.4, which turns 2540 into 100 and
  // leaves the real speed unchanged.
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

// When the tool's own values are the fallback, the result has an empty material name.
ToolRates ratesForMaterial(const ToolData& tool, std::string_view material) {
  int32_t i = findToolRates(tool, material);
  return i >= 0 ? tool.rates[static_cast<size_t>(i)] : toolDefaultRates(tool);
}

// Replaces an existing entry in its place, so the order of the list holds, or appends a new one.
// The name passed in wins over rates.material. The rates must already be in tool.feedUnits, as
// nothing is converted here.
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

// Counterpart of toolDefaultRates: the material name is dropped and the per-material list is left
// as it is.
void applyToolRates(ToolData& tool, const ToolRates& rates) {
  tool.passDepth = rates.passDepth;
  tool.stepover = rates.stepover;
  tool.spindleSpeed = rates.spindleSpeed;
  tool.feedRate = rates.feedRate;
  tool.plungeRate = rates.plungeRate;
  tool.power = rates.power;
}

// A zero, negative or NaN diameter gives 0 instead of a division.
double stepoverPercent(const ToolData& tool) {
  return tool.diameter > 0 ? tool.stepover / tool.diameter * 100 : 0;
}

// Tip, angle and corner radius do not count: V-bits of 60 and 90 degrees with equal diameters are
// the same size here.
bool sameToolSize(const Tool& a, const Tool& b) {
  return a && b && a->kind == b->kind && std::abs(a->diameter - b->diameter) <= 1e-6;
}

bool sameTool(const Tool& a, const Tool& b) {
  return sameToolSize(a, b) && a->name == b->name;
}

// Compares the JSON texts, so uid, modified and the cached analysis play no part. Copying id and
// folder from a into a private copy of b takes those two out of the comparison as well.
bool toolSettingsEqual(const ToolData& a, const ToolData& b) {
  ToolData other = b;
  other.id = a.id;
  other.folder = a.folder;
  return jsonText(toolToJson(a)) == jsonText(toolToJson(other));
}

namespace {

// Tool records read integers past 32 bits as a failed read (OverflowError), as the projects do.
constexpr JsonRecordRules kToolRules{.wideIntegersRaise = true};

bool nonZero(double v) {
  // NaN compares unequal to 0, so a NaN value is written (as "nan").
  return !(v == 0);
}

std::string trimmedText(std::string_view text) {
  return std::string(trimSpace(text));
}

// Built on the first call and kept. toolTable refers to this table while building its own, and the
// function-local static makes sure it exists by then.
const JsonRecord<ToolRates>& ratesTable() {
  using R = ToolRates;
  static const JsonRecord<R> table{
      kToolRules,
      {jf::text("material", &R::material), jf::number("passDepth", &R::passDepth),
       jf::number("stepover", &R::stepover), jf::number("spindleSpeed", &R::spindleSpeed),
       jf::number("feedRate", &R::feedRate), jf::number("plungeRate", &R::plungeRate), jf::number("power", &R::power)}};
  return table;
}

// Written only when it is not zero.
JsonField<ToolData> optionalNumber(const char* key, double ToolData::*m) {
  // The lambda takes m by value because the table that holds it outlives this call.
  return jf::writtenIf(jf::number(key, m), [m](const ToolData& t) { return nonZero(t.*m); });
}

// Lengths a form tool always carries; other tools only when set.
JsonField<ToolData> profileLength(const char* key, double ToolData::*m) {
  return jf::writtenIf(jf::number(key, m), [m](const ToolData& t) { return !t.profile.empty() || nonZero(t.*m); });
}

// "inchUnits", or the unit text ("inch", "in", "mm") of older libraries.
void readInchUnits(const Json* v, const Json& node, ToolData& t) {
  // A boolean "inchUnits" wins over the unit text. With neither present the flag keeps its value,
  // which is false for a fresh tool.
  const Json* units = jsonGet(node, "units");
  if (v && v->is_boolean()) {
    t.inchUnits = v->get<bool>();
  } else if (units && units->is_string()) {
    std::string u(trimSpace(units->get_ref<const std::string&>()));
    for (char& c : u) c = lowerAscii(c);
    t.inchUnits = u.rfind("in", 0) == 0;
  }
}

// The profile's [x, y] pairs; anything else in the list is passed over.
void readProfile(const Json* v, const Json&, ToolData& t) {
  if (!v || !v->is_array()) return;
  std::vector<Vec2> pts;
  for (const Json& e : *v)
    if (e.is_array() && e.size() > 1) pts.push_back({jsonAsNumber(e[0]), jsonAsNumber(e[1])});
  // Normalising here keeps the rule stated at ToolData::profile even when the file lists raw
  // points.
  t.profile = normalizeFormProfile(pts);
}

Json profileJson(const ToolData& t) {
  Json pts = Json::array();
  for (const Vec2& p : t.profile) pts.push_back(Json::array({p.x, p.y}));
  return pts;
}

// Every record starts from a tool of zeros, so a missing key reads as 0, empty text or false.
const JsonRecord<ToolData>& toolTable() {
  using R = ToolData;
  static const JsonRecord<R> table{
      kToolRules,
      {jf::integer("id", &R::id),
       jf::text("name", &R::name),
       jf::named("kind", &R::kind, toolKindName, parseToolKind),
       jf::custom<R>("inchUnits", readInchUnits, [](const R& t) { return Json(t.inchUnits); }),
       jf::number("diameter", &R::diameter),
       jf::number("tipDiameter", &R::tipDiameter),
       jf::number("includedAngle", &R::includedAngle),
       jf::number("cornerRadius", &R::cornerRadius),
       jf::number("fluteLength", &R::fluteLength),
       jf::integer("numFlutes", &R::numFlutes),
       jf::number("passDepth", &R::passDepth),
       jf::number("stepover", &R::stepover),
       jf::number("spindleSpeed", &R::spindleSpeed),
       jf::number("feedRate", &R::feedRate),
       jf::number("plungeRate", &R::plungeRate),
       jf::named("feedUnits", &R::feedUnits, feedUnitsName, parseFeedUnits),
       jf::integer("toolNumber", &R::toolNumber),
       jf::text("notes", &R::notes),
       jf::number("power", &R::power),
       optionalNumber("focalLength", &R::focalLength),
       jf::writtenIf(jf::custom<R>("profile", readProfile, profileJson), [](const R& t) { return !t.profile.empty(); }),
       profileLength("shankDiameter", &R::shankDiameter),
       profileLength("neckLength", &R::neckLength),
       optionalNumber("overallLength", &R::overallLength),
       optionalNumber("threadPitch", &R::threadPitch),
       jf::writtenIf(jf::integer("threadTeeth", &R::threadTeeth), [](const R& t) { return t.threadTeeth != 0; }),
       jf::writtenIf(jf::text("folder", &R::folder, std::nullopt, trimmedText),
                     [](const R& t) { return !t.folder.empty(); }),
       jf::writtenIf(jf::flag("shankGuessed", &R::shankGuessed), [](const R& t) { return t.shankGuessed; }),
       jf::writtenIf(jf::number("price", &R::price, numberRange(0)), [](const R& t) { return nonZero(t.price); }),
       jf::writtenIf(jf::number("lifeHours", &R::lifeHours, numberRange(0)), [](const R& t) { return nonZero(t.lifeHours); }),
       jf::writtenIf(jf::records("rates", &R::rates, ratesTable()), [](const R& t) { return !t.rates.empty(); })}};
  return table;
}

}  // namespace

Json toolRatesToJson(const ToolRates& r) {
  return jsonFromRecord(ratesTable(), r);
}

ToolRates toolRatesFromJson(const Json& node) {
  return recordFromJson(ratesTable(), node);
}

Json toolToJson(const ToolData& t) {
  return jsonFromRecord(toolTable(), t);
}

// Starts from a bare ToolData, not from newTool, so a missing key does not pick up the starting
// values set there.
Tool toolFromJson(const Json& node) {
  auto t = std::make_shared<ToolData>();
  readJsonRecord(toolTable(), node, *t);
  return t;
}

}  // namespace mirsel
