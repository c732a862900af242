// Operation kinds and their parameter records: the values a new operation starts with, and their
// JSON form kept in each toolpath of a project. Lengths are millimetres, depths positive below the
// material top, angles degrees. Readers never fail on a missing or mistyped key (it reads as its
// default, and enumerations are clamped into range); an integer beyond 32 bits fails the read.
// Also the job-wide values handed to every toolpath generator.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/json.h"
#include "geometry/types.h"
#include "toolpaths/pathopt.h"
#include "tools/tool.h"

namespace mirsel {

enum class OpKindCode : uint8_t {
  profile = 21,
  pocket = 22,
  drill = 23,
  vCarve = 24,
  engrave = 25,
  rough3d = 26,
  finish3d = 27,
  fluting = 31,
  prism = 32,
  inlay = 33,
  texture = 37,
  laserCut = 48,
  laserFill = 49,
  laserPicture = 50,
  edgeForm = 51,
  moulding = 52,
  threadMill = 54,
  chamfer = 55,
  photoVCarve = 56,
};

// The number an operation kind is stored as; each kind has the number of its form in the side panel.
constexpr int opKindNumber(OpKindCode kind) { return static_cast<int>(kind); }
// The operation kind of a number; a number no kind has stays one no kind has, so a switch over the
// kinds takes its default.
constexpr OpKindCode toOpKindCode(int n) { return n >= 0 && n <= 255 ? static_cast<OpKindCode>(n) : OpKindCode{}; }

// The display text of an operation kind, also the kind text of its toolpaths; empty for codes that
// are no operation.
std::string opKindName(int code);
inline std::string opKindName(OpKindCode kind) { return opKindName(opKindNumber(kind)); }

enum class CutSide : uint8_t { outside = 0, inside = 1, onLine = 2 };
enum class CutDirection : uint8_t { climb = 0, conventional = 1 };
enum class PassMode : uint8_t { depth = 0, count = 1, list = 2 };
enum class RampKind : uint8_t { rkNone = 0, rkLinear = 1, rkZigzag = 2 };
enum class LeadKind : uint8_t { none = 0, straight = 1, arc = 2 };
enum class PocketStrategy : uint8_t { offset = 0, raster = 1, adaptive = 2 };
enum class ProfilePassOrder : uint8_t { last = 0, first = 1, none = 2 };
enum class FlutingRamp : uint8_t { none = 0, start = 1, end = 2, both = 3, full = 4 };
enum class InlayKind : uint8_t { female = 0, male = 1 };
// The region a 3D operation machines: the stock, the model's outline or the selected vectors.
enum class BoundaryKind : uint8_t { material = 0, model = 1, selection = 2 };
enum class FinishStrategy : uint8_t { raster = 0, offset = 1 };

// The names the operations use for the same codes.
using ClearStrategy = PocketStrategy;
inline constexpr ClearStrategy stOffset = PocketStrategy::offset;
inline constexpr ClearStrategy stRaster = PocketStrategy::raster;
inline constexpr ClearStrategy stAdaptive = PocketStrategy::adaptive;
using ProfilePass = ProfilePassOrder;
using FluteRamp = FlutingRamp;
inline constexpr PassMode pmPassDepth = PassMode::depth;
inline constexpr PassMode pmEven = PassMode::count;
inline constexpr PassMode pmByHand = PassMode::list;

// Whether (x, y, z) lies inside the 3D model.
using InsideModelFn = std::function<bool(double x, double y, double z)>;

struct OpSetup {
  double safeZ = 0;
  double homeX = 0, homeY = 0, homeZ = 0;
  double materialTop = 0;  // always 0: a depth d is cut at z = -d
  double materialBottom = 0;
  double tolerance = 0.01;
  PathOpt pathOpt;
  Bounds bounds;
  bool hasModel = false;
  InsideModelFn insideModel;  // copies share the test's environment
};

// The model test: false outside bounds; else z below the lower of the surface height at (x, y) and
// the cap, the cap alone where heightAt gives NaN (no surface there).
InsideModelFn insideModelTest(const Bounds& bounds, std::function<double(double x, double y)> heightAt,
                              double cap);
// Attaches a model test: bounds become the model's, hasModel is set.
void attachModel(OpSetup& setup, const Bounds& modelBounds,
                 std::function<double(double x, double y)> heightAt, double cap);

struct PassSettings {
  PassMode mode = PassMode::depth;
  int32_t count = 0;
  double lastPass = 0;  // thickness of a separate last pass; 0 none
  std::vector<double> depths;
};

struct FinishPass {
  bool enabled = false;
  double allowance = 0.25;
  bool reverse = false;
};

// Adaptive clearing entries.
struct PlungeSettings {
  double lift = 0.25;
  double helixAngle = 5;
};

struct TabPosition {
  int32_t id = 0;
  double t = 0;  // fraction of the vector's length; wraps outside 0..1
};

struct TabSettings {
  bool enabled = false;
  int32_t count = 4;
  double length = 8;
  double height = 2;
  bool ramped = true;
  bool manual = false;
  std::vector<TabPosition> positions;
};

struct RampSettings {
  RampKind kind = RampKind::rkNone;
  double distance = 10;
};

struct LeadPosition {
  int32_t id = 0;
  double in = 0;
  double out = 0;
};

struct LeadSettings {
  LeadKind kind = LeadKind::none;
  double length = 3;
  std::vector<LeadPosition> positions;
};

struct ProfileParams {
  double startDepth = 0;
  double cutDepth = 6;
  double passDepth = 0;  // 0: the tool's
  CutSide side = CutSide::outside;
  CutDirection direction = CutDirection::climb;
  double allowance = 0;
  TabSettings tabs;
  RampSettings ramp;
  LeadSettings lead;
  bool reverse = false;
  PassSettings passes;
  FinishPass finish;
};

struct PocketParams {
  double startDepth = 0;
  double cutDepth = 5;
  double passDepth = 0;
  PocketStrategy strategy = PocketStrategy::offset;
  double rasterAngle = 0;
  CutDirection direction = CutDirection::climb;
  double allowance = 0;
  ProfilePassOrder profilePass = ProfilePassOrder::last;
  RampSettings ramp;
  Tool clearanceTool;  // shared; none when not set
  double clearanceStepover = 0;
  PassSettings passes;
  FinishPass finish;
  PlungeSettings adaptive;
};

struct DrillParams {
  double startDepth = 0;
  double cutDepth = 10;
  double peckDepth = 0;
  double retractGap = 1;
  double dwell = 0;  // seconds at the bottom
};

struct VCarveParams {
  double startDepth = 0;
  bool useFlatDepth = false;
  double flatDepth = 0;
  Tool clearanceTool;
  ClearStrategy clearanceStrategy = stOffset;
  double sampling = 0;
  bool fromSurface = false;  // set by the Inlay operation only; never stored
  PlungeSettings adaptive;
};

struct FlutingParams {
  double startDepth = 0;
  double cutDepth = 3;
  double passDepth = 0;
  FlutingRamp ramp = FlutingRamp::both;
  double rampLength = 20;
  bool smooth = true;
  uint8_t direction = 0;
  PassSettings passes;
};

struct EdgeFormParams {
  double depth = 6;
  double reach = 3;
  int32_t passes = 1;
  CutSide side = CutSide::outside;
  CutDirection direction = CutDirection::climb;
  double lead = 10;
  double allowance = 0;
  bool plunge = false;
  bool exitHole = false;
  bool clearChips = false;
  double clearEvery = 20;
};

struct PrismParams {
  double startDepth = 0;
  double depth = 4;
  double passDepth = 0;
  CutDirection direction = CutDirection::climb;
  PassSettings passes;
};

struct InlayParams {
  InlayKind kind = InlayKind::female;
  double depth = 4;
  double sideGap = 0.1;
  double bottomGap = 0.5;
  double stepHeight = 0;
  double surfaceGap = 2;
  double stepWidth = 10;
  double passDepth = 0;
  CutDirection direction = CutDirection::climb;
  bool mirror = true;
  Tool clearanceTool;
  ClearStrategy clearanceStrategy = stOffset;
  PlungeSettings adaptive;
};

struct Rough3dParams {
  BoundaryKind boundary = BoundaryKind::material;
  double boundaryOffset = 0;
  double allowance = 0.5;
  ClearStrategy strategy = stOffset;
  double rasterAngle = 0;
  ProfilePass profilePass = ProfilePassOrder::last;
  CutDirection direction = CutDirection::climb;
  double pastBase = 0;
  RampSettings ramp{RampKind::rkNone, 10.0};
  PassSettings passes;
  PlungeSettings adaptive{0.25, 5.0};
};

struct Finish3dParams {
  BoundaryKind boundary = BoundaryKind::material;
  double boundaryOffset = 0;
  double allowance = 0;
  FinishStrategy strategy = FinishStrategy::raster;
  double rasterAngle = 0;
  CutDirection direction = CutDirection::climb;
  double pastBase = 0;
};

struct TextureParams {
  double startDepth = 0;
  double minDepth = 0.5;
  double maxDepth = 1.5;
  double minLength = 10;
  double maxLength = 30;
  double maxOverlap = 50;  // percent
  double variation = 50;   // percent
  double angle = 0;
  double boundaryOffset = 0;
  bool useSelection = true;
  int32_t seed = 1;
};

// A pass record holding the given values and its own copy of the depths.
PassSettings newPassSettings(PassMode mode, int32_t count, double lastPass, const std::vector<double>& depths);
// Whether a profile cut runs against its vector's own direction.
bool profileRunsReversed(const ProfileParams& p);
// The normal of the direction (dx, dy): (dy, -dx) when the two flags differ, else (-dy, dx).
Vec2 sideNormal(double dx, double dy, bool a, bool b);

FinishPass initFinishPass();
PlungeSettings initPlungeSettings();
ProfileParams initProfileParams();
PocketParams initPocketParams();
DrillParams initDrillParams();
VCarveParams initVCarveParams();
FlutingParams initFlutingParams();
EdgeFormParams initEdgeFormParams();
PrismParams initPrismParams();
InlayParams initInlayParams();
TextureParams initTextureParams();
Rough3dParams initRough3dParams();
Finish3dParams resetFinish3dParams();

Json passesToJson(const PassSettings& p);
Json finishToJson(const FinishPass& f);
Json plungeToJson(const PlungeSettings& p);
Json rampToJson(const RampSettings& r);
// The tab positions as a list of {"id", "t"} objects.
Json tabPositionsToJson(const std::vector<TabPosition>& positions);
// Adds "passes" unless they are the defaults (mode 0, no last pass).
void addPassesJson(Json& obj, const PassSettings& p);
bool passesAreDefault(const PassSettings& p);
// Adds "finish" unless it is the default.
void addFinishJson(Json& obj, const FinishPass& f);
PassSettings passesFromJson(const Json* node);
FinishPass finishFromJson(const Json* node);
PlungeSettings plungeFromJson(const Json* node);
RampSettings rampFromJson(const Json& node);

Json profileParamsToJson(const ProfileParams& p);
Json pocketParamsToJson(const PocketParams& p);
Json drillParamsToJson(const DrillParams& p);
Json vcarveParamsToJson(const VCarveParams& p);
Json flutingParamsToJson(const FlutingParams& p);
Json edgeFormParamsToJson(const EdgeFormParams& p);
Json prismParamsToJson(const PrismParams& p);
Json inlayParamsToJson(const InlayParams& p);
Json textureParamsToJson(const TextureParams& p);
Json rough3dParamsToJson(const Rough3dParams& p);
Json finish3dParamsToJson(const Finish3dParams& p);

// Readers raise OverflowError for an integer beyond 32 bits and ValueError for "positions" that
// are not a list.
ProfileParams profileParamsFromJson(const Json& node);
PocketParams pocketParamsFromJson(const Json& node);
DrillParams drillParamsFromJson(const Json& node);
VCarveParams vcarveParamsFromJson(const Json& node);
FlutingParams flutingParamsFromJson(const Json& node);
EdgeFormParams edgeFormParamsFromJson(const Json& node);
PrismParams prismParamsFromJson(const Json& node);
InlayParams inlayParamsFromJson(const Json& node);
TextureParams textureParamsFromJson(const Json& node);
// A node that is not an object gives the reading defaults.
Rough3dParams rough3dParamsFromJson(const Json& node);
Finish3dParams finish3dParamsFromJson(const Json& node);

// The operation form's records, one of every kind side by side, so that switching an operation's
// kind keeps what was entered for each.
struct OpParamSet {
  ProfileParams profile;
  PocketParams pocket;
  DrillParams drill;
  double engraveDepth = 0;
  VCarveParams vcarve;
  Rough3dParams rough3d;
  Finish3dParams finish3d;
  FlutingParams fluting;
  EdgeFormParams edgeForm;
  PrismParams prism;
  InlayParams inlay;
  TextureParams texture;
};

OpParamSet initOpParamSet();
// The parameter JSON of the kind; an empty object for a kind without a record here.
Json opParamsToJson(int code, const OpParamSet& set);
Json opParamsToJson(OpKindCode kind, const OpParamSet& set);
// Reads the kind's record and puts it into the set; false, and nothing changed, for a kind without
// a reader. A reader's error leaves the set as it was.
bool opParamsFromJson(int code, const Json& node, OpParamSet& set);
bool opParamsFromJson(OpKindCode kind, const Json& node, OpParamSet& set);

}  // namespace mirsel
