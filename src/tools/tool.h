// The cutter record shared by the tool library, toolpaths, operation forms and importers, with its
// per-material cutting data, feed units and JSON form. Lengths are millimetres whatever the tool's
// display units; feed and plunge rates are in the tool's own feed units.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "geometry/types.h"

namespace mirsel {

enum class ToolKind : uint8_t {
  endMill = 0,
  ballNose = 1,
  vBit = 2,
  taperedBallNose = 3,
  engraving = 4,
  radiusedEndMill = 5,
  drill = 6,
  threadMill = 7,
  formTool = 8,
  laser = 9,
};
inline constexpr int kToolKindCount = 10;
// The number a tool kind is saved as and tables are indexed by.
constexpr int toolKindIndex(ToolKind kind) { return static_cast<int>(kind); }
// The kind of a saved number; End Mill for a number no kind has.
constexpr ToolKind toToolKind(int n) { return n >= 0 && n < kToolKindCount ? static_cast<ToolKind>(n) : ToolKind::endMill; }
static_assert(toolKindIndex(ToolKind::laser) + 1 == kToolKindCount, "the count follows the last kind");

enum class FeedUnits : uint8_t {
  mmPerMin = 0,
  mmPerSec = 1,
  inchPerMin = 2,
  inchPerSec = 3,
};
inline constexpr int kFeedUnitsCount = 4;
// The number feed units are saved as and tables are indexed by.
constexpr int feedUnitsIndex(FeedUnits units) { return static_cast<int>(units); }
static_assert(feedUnitsIndex(FeedUnits::inchPerSec) + 1 == kFeedUnitsCount, "the count follows the last units");

// Cutting data of one material; rates in the owning tool's feed units.
struct ToolRates {
  std::string material;
  double passDepth = 0;
  double stepover = 0;
  double spindleSpeed = 0;
  double feedRate = 0;
  double plungeRate = 0;
  double power = 0;
};

// The cached analysis of a form tool's profile, kept with the key it was made for (tools/formtool.h).
// Never changed once built, so a tool and its clones may share one.
struct FormToolAnalysis;

struct ToolData {
  int32_t id = 0;
  std::string name;
  ToolKind kind = ToolKind::endMill;
  bool inchUnits = false;
  double diameter = 0;
  double tipDiameter = 0;
  double includedAngle = 0;
  double cornerRadius = 0;
  double fluteLength = 0;
  int32_t numFlutes = 0;
  double passDepth = 0;
  double stepover = 0;
  double spindleSpeed = 0;
  double feedRate = 0;
  double plungeRate = 0;
  FeedUnits feedUnits = FeedUnits::mmPerMin;
  int32_t toolNumber = 0;
  std::string notes;
  std::vector<ToolRates> rates;
  double power = 0;
  double focalLength = 0;
  // Half-section of a form tool from the tip up: x = radius, y = height above the tip. Always
  // normalised (normalizeFormProfile).
  std::vector<Vec2> profile;
  double shankDiameter = 0;
  double neckLength = 0;
  double overallLength = 0;
  double threadPitch = 0;
  int32_t threadTeeth = 0;
  std::string folder;
  bool shankGuessed = false;
  double price = 0;
  double lifeHours = 0;
  std::string uid;
  double modified = 0;
  // Filled on the first geometric query and replaced when the section it was built for changes.
  // A query may replace it through a const tool, without a lock: one tool object is queried by
  // one thread at a time (a worker takes its own clone). Never serialised.
  mutable std::shared_ptr<const FormToolAnalysis> analysis;
};

// Tools are shared: a change through one reference is seen by every holder; cloneTool makes an
// independent one.
using Tool = std::shared_ptr<ToolData>;

Tool newTool(std::string name, ToolKind kind, double diameter);
Tool cloneTool(const ToolData& tool);

std::vector<Vec2> normalizeFormProfile(const std::vector<Vec2>& points);

std::string toolKindName(ToolKind kind);
std::string feedUnitsName(FeedUnits units);
ToolKind parseToolKind(std::string_view text);
FeedUnits parseFeedUnits(std::string_view text);

double feedToMmPerMin(double rate, FeedUnits units);
double feedFromMmPerMin(double rate, FeedUnits units);
double feedRateMmPerMin(const ToolData& tool);
double plungeRateMmPerMin(const ToolData& tool);
FeedUnits feedUnitsFor(FeedUnits units, bool inch);
void setToolInchUnits(ToolData& tool, bool inch);

ToolRates toolDefaultRates(const ToolData& tool);
int32_t findToolRates(const ToolData& tool, std::string_view material);
ToolRates ratesForMaterial(const ToolData& tool, std::string_view material);
void setToolRates(ToolData& tool, std::string_view material, const ToolRates& rates);
void removeToolRates(ToolData& tool, std::string_view material);
void applyToolRates(ToolData& tool, const ToolRates& rates);

double stepoverPercent(const ToolData& tool);
// Either tool may be absent; then the answer is false.
bool sameToolSize(const Tool& a, const Tool& b);
bool sameTool(const Tool& a, const Tool& b);
bool toolSettingsEqual(const ToolData& a, const ToolData& b);

// The tool's JSON; "uid" and "modified" are left to the tool library file.
Json toolToJson(const ToolData& tool);
// Never fails on missing or mistyped keys; an integer key beyond 32 bits raises OverflowError.
Tool toolFromJson(const Json& node);
Json toolRatesToJson(const ToolRates& rates);
ToolRates toolRatesFromJson(const Json& node);

}  // namespace mirsel
