/*
 * Holds the defaults, JSON form and small shared rules of the operation parameters. Each parameter
 * record has one field table that drives both writing and reading, so a key's name, place, default
 * and limits are stated once. Larger tables nest the smaller ones for passes, finish, ramp, tabs
 * and leads. opParamsToJson and opParamsFromJson pick the table by operation kind and touch only
 * the matching member of an OpParamSet. Entries that hold nothing but defaults are left out of the
 * file, so what a missing key reads as must agree with what the writer treats as default. The rest
 * gives run direction, side normals and the test for points inside the model.
 */
#include "toolpaths/opparams.h"

#include <algorithm>
#include <cmath>

#include "base/errors.h"
#include "base/jsonrecord.h"
#include "toolpaths/paramjson.h"

namespace mirsel {

namespace {

// The parameter records, one field table each: key order as the files have it, and for every key
// the value a missing or mistyped one reads as. Integers past 32 bits fail the read.
constexpr JsonRecordRules kParamRules{.wideIntegersRaise = true};

// Sets a default but no limits of its own, so negative values such as an allowance below zero can
// come through.
JsonNumberRule num(double def) {
  return {.def = def};
}

// For quantities where a negative value has no meaning, such as a dwell or the last pass.
JsonNumberRule notBelowZero(double def = 0) {
  return {.def = def, .lo = 0};
}

// Angles are wrapped on reading instead of limited, so an angle past a full turn keeps its
// direction.
JsonNumberRule degrees() {
  return {.def = 0, .adjust = wrapDegrees};
}

// An enumeration or flag byte stored as an integer: missing reads as 0, the rest is clamped to 0 .. hi.
JsonIntRule choiceUpTo(int32_t hi) {
  // hi must be the highest enumerator of the field's type. With choiceUpTo(2) a stored 7 reads as
  // 2, so an enumerator added as 3 would also read back as 2 until the limit is raised.
  return {.def = 0, .lo = 0, .hi = hi};
}

// The values tested here are the defaults of finishTable, which is what makes it lossless to leave
// the entry out. A disabled pass with allowance 0.3 still counts as changed and is kept, so the
// user's number survives while the pass is off.
bool finishIsDefault(const FinishPass& f) {
  // A NaN allowance differs from the default, so it is written.
  return !f.enabled && !f.reverse && std::abs(f.allowance - 0.25) <= 1e-9;
}

// Like the other tables, this is a function-local static built on its first call. A table that
// nests another calls its function while being built, so the inner one is ready first and no order
// of static initialization matters.
const JsonRecord<PassSettings>& passesTable() {
  using R = PassSettings;
  static const JsonRecord<R> table{kParamRules,
                                   {jf::integer("mode", &R::mode, choiceUpTo(2)),
                                    jf::integer("count", &R::count, {.def = 1, .lo = 1}),
                                    jf::number("lastPass", &R::lastPass, notBelowZero()),
                                    jf::numbers("depths", &R::depths)}};
  return table;
}

// Changing a default here also changes what files without the key mean. finishIsDefault and
// initFinishPass carry the same three values and must change with it.
const JsonRecord<FinishPass>& finishTable() {
  using R = FinishPass;
  static const JsonRecord<R> table{kParamRules,
                                   {jf::flag("enabled", &R::enabled, false),
                                    jf::number("allowance", &R::allowance, notBelowZero(0.25)),
                                    jf::flag("reverse", &R::reverse, false)}};
  return table;
}

// The helix angle is kept within 0.5 to 45 degrees, so a stored 0 reads as 0.5 and a helix still
// descends. The defaults 0.25 and 5 match initPlungeSettings.
const JsonRecord<PlungeSettings>& plungeTable() {
  using R = PlungeSettings;
  static const JsonRecord<R> table{kParamRules,
                                   {jf::number("lift", &R::lift, notBelowZero(0.25)),
                                    jf::number("helixAngle", &R::helixAngle, {.def = 5, .lo = 0.5, .hi = 45})}};
  return table;
}

// The distance of 10 is for a ramp object that lacks the key. A pocket with no ramp object at all
// is handled by readBackPocket.
const JsonRecord<RampSettings>& rampTable() {
  using R = RampSettings;
  static const JsonRecord<R> table{
      kParamRules, {jf::integer("kind", &R::kind, choiceUpTo(2)), jf::number("distance", &R::distance, num(10))}};
  return table;
}

const JsonRecord<TabPosition>& tabPositionTable() {
  using R = TabPosition;
  static const JsonRecord<R> table{kParamRules,
                                   {jf::integer("id", &R::id, {.def = 0}), jf::number("t", &R::t, num(0))}};
  return table;
}

// Manual positions are a list of records of their own. A "positions" value that is not a list
// fails the read instead of passing for an empty list, which would silently drop the placed tabs.
const JsonRecord<TabSettings>& tabsTable() {
  using R = TabSettings;
  static const JsonRecord<R> table{
      kParamRules,
      {jf::flag("enabled", &R::enabled, false), jf::integer("count", &R::count, {.def = 4}),
       jf::number("length", &R::length, num(8)), jf::number("height", &R::height, num(2)),
       jf::flag("ramped", &R::ramped, true), jf::flag("manual", &R::manual, false),
       jf::records("positions", &R::positions, tabPositionTable(), jf::NotAList::raises)}};
  return table;
}

const JsonRecord<LeadPosition>& leadPositionTable() {
  using R = LeadPosition;
  static const JsonRecord<R> table{kParamRules,
                                   {jf::integer("id", &R::id, {.def = 0}), jf::number("in", &R::in, num(0)),
                                    jf::number("out", &R::out, num(0))}};
  return table;
}

// Positions follow the same rule as those of the tabs: something other than a list raises.
const JsonRecord<LeadSettings>& leadTable() {
  using R = LeadSettings;
  static const JsonRecord<R> table{kParamRules,
                                   {jf::integer("kind", &R::kind, choiceUpTo(2)),
                                    jf::number("length", &R::length, num(3)),
                                    jf::records("positions", &R::positions, leadPositionTable(), jf::NotAList::raises)}};
  return table;
}

// The fields that several records share under the same keys.
template <typename R>
JsonField<R> passesField(PassSettings R::*m) {
  // The member pointer lets one definition serve every record that has pass settings, whatever the
  // member's place in it. The key and the test must stay the same as in addPassesJson, or the two
  // ways of writing passes would differ.
  return jf::writtenIf(jf::record("passes", m, passesTable()), [m](const R& r) { return !passesAreDefault(r.*m); });
}

// The counterpart of addFinishJson, for records written through a table.
template <typename R>
JsonField<R> finishField(FinishPass R::*m) {
  return jf::writtenIf(jf::record("finish", m, finishTable()), [m](const R& r) { return !finishIsDefault(r.*m); });
}

// Any value under the key reads as a tool (one that is no object as a tool of zeros).
template <typename R>
JsonField<R> clearanceToolField(Tool R::*m) {
  return jf::writtenIf(jf::custom<R>(
                           "clearanceTool",
                           [m](const Json* v, const Json&, R& r) {
                             // Without the key the pointer keeps what the starting record gave it.
                             if (v) r.*m = toolFromJson(*v);
                           },
                           [m](const R& r) { return toolToJson(*(r.*m)); }),
                       [m](const R& r) { return r.*m != nullptr; });
}

// The adaptive entries, written only while the record clears adaptively.
template <typename R, typename Test>
JsonField<R> adaptiveField(PlungeSettings R::*m, Test adaptive) {
  // The caller passes the test because the records name their strategy member differently. Only
  // writing depends on it: an "adaptive" entry that is present is read whatever the strategy.
  // Settings left over from an adaptive strategy are not stored once another one is chosen.
  return jf::writtenIf(jf::record("adaptive", m, plungeTable()), adaptive);
}

// The order of the entries is the order of keys in the file, so a new field changes the written
// text at the place where it is inserted.
const JsonRecord<ProfileParams>& profileTable() {
  using R = ProfileParams;
  static const JsonRecord<R> table{
      kParamRules,
      {jf::number("startDepth", &R::startDepth, num(0)), jf::number("cutDepth", &R::cutDepth, num(6)),
       jf::number("passDepth", &R::passDepth, num(0)), jf::integer("side", &R::side, choiceUpTo(2)),
       jf::integer("direction", &R::direction, choiceUpTo(1)), jf::number("allowance", &R::allowance, num(0)),
       jf::record("tabs", &R::tabs, tabsTable()), jf::record("ramp", &R::ramp, rampTable()),
       jf::record("lead", &R::lead, leadTable()), jf::flag("reverse", &R::reverse, false), passesField(&R::passes),
       finishField(&R::finish)}};
  return table;
}

// The adaptive entry depends on strategy here, while V-carve and inlay look at clearanceStrategy.
const JsonRecord<PocketParams>& pocketTable() {
  using R = PocketParams;
  static const JsonRecord<R> table{
      kParamRules,
      {jf::number("startDepth", &R::startDepth, num(0)), jf::number("cutDepth", &R::cutDepth, num(5)),
       jf::number("passDepth", &R::passDepth, num(0)), jf::integer("strategy", &R::strategy, choiceUpTo(2)),
       jf::number("rasterAngle", &R::rasterAngle, degrees()), jf::integer("direction", &R::direction, choiceUpTo(1)),
       jf::number("allowance", &R::allowance, num(0)), jf::integer("profilePass", &R::profilePass, choiceUpTo(2)),
       jf::record("ramp", &R::ramp, rampTable()), jf::number("clearanceStepover", &R::clearanceStepover, num(0)),
       clearanceToolField(&R::clearanceTool),
       adaptiveField(&R::adaptive, [](const R& r) { return r.strategy == PocketStrategy::adaptive; }), passesField(&R::passes),
       finishField(&R::finish)}};
  return table;
}

const JsonRecord<DrillParams>& drillTable() {
  using R = DrillParams;
  static const JsonRecord<R> table{
      kParamRules,
      {jf::number("startDepth", &R::startDepth, num(0)), jf::number("cutDepth", &R::cutDepth, num(10)),
       jf::number("peckDepth", &R::peckDepth, num(0)), jf::number("retractGap", &R::retractGap, num(1)),
       jf::number("dwell", &R::dwell, notBelowZero())}};
  return table;
}

const JsonRecord<VCarveParams>& vcarveTable() {
  using R = VCarveParams;
  static const JsonRecord<R> table{
      kParamRules,
      {jf::number("startDepth", &R::startDepth, num(0)), jf::flag("useFlatDepth", &R::useFlatDepth, false),
       jf::number("flatDepth", &R::flatDepth, num(0)),
       jf::integer("clearanceStrategy", &R::clearanceStrategy, choiceUpTo(2)),
       jf::number("sampling", &R::sampling, num(0)), clearanceToolField(&R::clearanceTool),
       adaptiveField(&R::adaptive, [](const R& r) { return r.clearanceStrategy == stAdaptive; })}};
  return table;
}

// "ramp" is a plain choice from 0 to 4 with its length in "rampLength", not the ramp record that
// profile, pocket and 3D roughing store under the same key. rampFromJson does not apply to it.
const JsonRecord<FlutingParams>& flutingTable() {
  using R = FlutingParams;
  static const JsonRecord<R> table{
      kParamRules,
      {jf::number("startDepth", &R::startDepth, num(0)), jf::number("cutDepth", &R::cutDepth, num(3)),
       jf::number("passDepth", &R::passDepth, num(0)), jf::integer("ramp", &R::ramp, choiceUpTo(4)),
       jf::number("rampLength", &R::rampLength, num(20)), jf::flag("smooth", &R::smooth, true),
       jf::integer("direction", &R::direction, choiceUpTo(1)), passesField(&R::passes)}};
  return table;
}

// "passes" is a plain count of at least 1 and "lead" a plain number, although other records keep
// whole objects under these keys. Code that handles either key generically must tell the kinds
// apart.
const JsonRecord<EdgeFormParams>& edgeFormTable() {
  using R = EdgeFormParams;
  static const JsonRecord<R> table{
      kParamRules,
      {jf::number("depth", &R::depth, num(6)), jf::number("reach", &R::reach, num(3)),
       jf::integer("passes", &R::passes, {.def = 1, .lo = 1}), jf::integer("side", &R::side, choiceUpTo(2)),
       jf::integer("direction", &R::direction, choiceUpTo(1)), jf::number("lead", &R::lead, num(10)),
       jf::number("allowance", &R::allowance, num(0)), jf::flag("plunge", &R::plunge, false),
       jf::flag("exitHole", &R::exitHole, false), jf::flag("clearChips", &R::clearChips, false),
       jf::number("clearEvery", &R::clearEvery, num(20))}};
  return table;
}

const JsonRecord<PrismParams>& prismTable() {
  using R = PrismParams;
  static const JsonRecord<R> table{
      kParamRules,
      {jf::number("startDepth", &R::startDepth, num(0)), jf::number("depth", &R::depth, num(4)),
       jf::number("passDepth", &R::passDepth, num(0)), jf::integer("direction", &R::direction, choiceUpTo(1)),
       passesField(&R::passes)}};
  return table;
}

const JsonRecord<InlayParams>& inlayTable() {
  using R = InlayParams;
  static const JsonRecord<R> table{
      kParamRules,
      {jf::integer("kind", &R::kind, choiceUpTo(1)), jf::number("depth", &R::depth, num(4)),
       jf::number("sideGap", &R::sideGap, num(0.1)), jf::number("bottomGap", &R::bottomGap, num(0.5)),
       jf::number("stepHeight", &R::stepHeight, num(0)), jf::number("surfaceGap", &R::surfaceGap, num(2)),
       jf::number("stepWidth", &R::stepWidth, num(10)), jf::number("passDepth", &R::passDepth, num(0)),
       jf::integer("direction", &R::direction, choiceUpTo(1)),
       // A stored inlay without the key was made before mirroring was offered: not mirrored.
       jf::flag("mirror", &R::mirror, false),
       jf::integer("clearanceStrategy", &R::clearanceStrategy, choiceUpTo(2)), clearanceToolField(&R::clearanceTool),
       adaptiveField(&R::adaptive, [](const R& r) { return r.clearanceStrategy == stAdaptive; })}};
  return table;
}

// A missing seed reads as 1, a fixed value, so reading the same file twice gives the same
// parameters.
const JsonRecord<TextureParams>& textureTable() {
  using R = TextureParams;
  static const JsonRecord<R> table{
      kParamRules,
      {jf::number("startDepth", &R::startDepth, num(0)), jf::number("minDepth", &R::minDepth, num(0.5)),
       jf::number("maxDepth", &R::maxDepth, num(1.5)), jf::number("minLength", &R::minLength, num(10)),
       jf::number("maxLength", &R::maxLength, num(30)), jf::number("maxOverlap", &R::maxOverlap, num(50)),
       jf::number("variation", &R::variation, num(50)), jf::number("angle", &R::angle, degrees()),
       jf::number("boundaryOffset", &R::boundaryOffset, num(0)), jf::flag("useSelection", &R::useSelection, true),
       jf::integer("seed", &R::seed, {.def = 1})}};
  return table;
}

// The allowance defaults to 0.5 here and to 0 in finish3dTable: roughing leaves material for the
// finishing cut.
const JsonRecord<Rough3dParams>& rough3dTable() {
  using R = Rough3dParams;
  static const JsonRecord<R> table{
      kParamRules,
      {jf::integer("boundary", &R::boundary, choiceUpTo(2)), jf::number("boundaryOffset", &R::boundaryOffset, num(0)),
       jf::number("allowance", &R::allowance, num(0.5)), jf::integer("strategy", &R::strategy, choiceUpTo(2)),
       jf::number("rasterAngle", &R::rasterAngle, degrees()), jf::integer("direction", &R::direction, choiceUpTo(1)),
       jf::integer("profilePass", &R::profilePass, choiceUpTo(2)), jf::number("pastBase", &R::pastBase, notBelowZero()),
       jf::record("ramp", &R::ramp, rampTable()), passesField(&R::passes),
       adaptiveField(&R::adaptive, [](const R& r) { return r.strategy == stAdaptive; })}};
  return table;
}

// The strategy has two choices here against three for roughing, so a stored 2 reads as 1. There is
// no ramp, passes or adaptive entry.
const JsonRecord<Finish3dParams>& finish3dTable() {
  using R = Finish3dParams;
  static const JsonRecord<R> table{
      kParamRules,
      {jf::integer("boundary", &R::boundary, choiceUpTo(2)), jf::number("boundaryOffset", &R::boundaryOffset, num(0)),
       jf::number("allowance", &R::allowance, num(0)), jf::integer("strategy", &R::strategy, choiceUpTo(1)),
       jf::number("rasterAngle", &R::rasterAngle, degrees()), jf::integer("direction", &R::direction, choiceUpTo(1)),
       jf::number("pastBase", &R::pastBase, notBelowZero())}};
  return table;
}

}  // namespace

// Values are taken as given. The lower limits on count and lastPass belong to passesTable and act
// only on reading, so a caller must pass a count of at least 1 itself.
PassSettings newPassSettings(PassMode mode, int32_t count, double lastPass, const std::vector<double>& depths) {
  PassSettings p;
  p.mode = mode;
  p.count = count;
  p.lastPass = lastPass;
  p.depths = depths;
  return p;
}

// Outside cuts are reversed for conventional, every other side for climb, and the user's reverse
// flag then flips the result. Outside with climb gives false, and true with the flag set. Inside
// with climb gives true, and false with the flag set.
bool profileRunsReversed(const ProfileParams& p) {
  bool r = p.side == CutSide::outside ? p.direction == CutDirection::conventional : p.direction == CutDirection::climb;
  return r != p.reverse;
}

// Equal flags give the left normal with y up, differing flags the right one, so flipping either
// flag changes sides. For direction (1, 0) that is (0, 1) and (0, -1). The length is that of the
// input: pass a unit direction to get a unit normal.
Vec2 sideNormal(double dx, double dy, bool a, bool b) {
  return a != b ? Vec2{dy, -dx} : Vec2{-dy, dx};
}

std::string opKindName(int code) {
  switch (toOpKindCode(code)) {
    case OpKindCode::profile:
      return "Profile";
    case OpKindCode::pocket:
      return "Pocket";
    case OpKindCode::drill:
      return "Drill";
    case OpKindCode::vCarve:
      return "V-Carve";
    case OpKindCode::engrave:
      return "Engrave";
    case OpKindCode::rough3d:
      return "3D Roughing";
    case OpKindCode::finish3d:
      return "3D Finishing";
    case OpKindCode::fluting:
      return "Fluting";
    case OpKindCode::prism:
      return "Prism Carve";
    case OpKindCode::inlay:
      return "Inlay";
    case OpKindCode::texture:
      return "Texture";
    case OpKindCode::laserCut:
      return "Laser Cut";
    case OpKindCode::laserFill:
      return "Laser Fill";
    case OpKindCode::laserPicture:
      return "Laser Picture";
    case OpKindCode::edgeForm:
      return "Edge Form";
    case OpKindCode::moulding:
      return "Moulding";
    case OpKindCode::threadMill:
      return "Thread Mill";
    case OpKindCode::chamfer:
      return "Chamfer";
    case OpKindCode::photoVCarve:
      return "Photo V-Carve";
    // Also reached by numbers that match no kind, so callers can take an empty name to mean there
    // is nothing to show.
    default:
      return "";
  }
}

// The returned test owns its copy of the bounds and the height function, but whatever heightAt
// itself refers to must live as long as the test. With cap 0 and a height of -3, z = -4 is inside
// while z = -3, on the surface, is not.
InsideModelFn insideModelTest(const Bounds& bounds, std::function<double(double, double)> heightAt,
                              double cap) {
  return [bounds, heightAt = std::move(heightAt), cap](double x, double y, double z) {
    // Written as a negated "within" so that a NaN coordinate, which fails every comparison, counts
    // as outside. The edges of the bounds belong to the model.
    if (!(x >= bounds.minX && x <= bounds.maxX && y >= bounds.minY && y <= bounds.maxY)) return false;
    // Calling an empty std::function would throw, so a missing one gives NaN. That takes the same
    // path as a point without a height: the model is then solid up to cap.
    double h = heightAt ? heightAt(x, y) : std::nan("");
    double top = std::isnan(h) ? cap : std::min(h, cap);
    return z < top;
  };
}

// Sets the three fields together, so the setup's bounds and those inside the test are the same
// rectangle. Any earlier bounds of the setup are replaced.
void attachModel(OpSetup& setup, const Bounds& modelBounds, std::function<double(double, double)> heightAt,
                 double cap) {
  setup.bounds = modelBounds;
  setup.hasModel = true;
  setup.insideModel = insideModelTest(modelBounds, std::move(heightAt), cap);
}

// Must stay equal to what finishIsDefault accepts, or a new operation would write a finish entry
// nobody changed.
FinishPass initFinishPass() {
  return FinishPass{false, 0.25, false};
}
PlungeSettings initPlungeSettings() {
  return PlungeSettings{0.25, 5};
}
// This and the functions after it return the member defaults of the struct. They also serve as the
// starting record when parameters are read, except for pockets, so a member that has no key in its
// table keeps this value.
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
  return jsonFromRecord(passesTable(), p);
}

Json finishToJson(const FinishPass& f) {
  return jsonFromRecord(finishTable(), f);
}

Json plungeToJson(const PlungeSettings& p) {
  return jsonFromRecord(plungeTable(), p);
}

Json rampToJson(const RampSettings& r) {
  return jsonFromRecord(rampTable(), r);
}

// Starts from an explicit array so that no positions gives an empty list. A null would fail the
// list check in tabsTable when read back.
Json tabPositionsToJson(const std::vector<TabPosition>& positions) {
  Json out = Json::array();
  for (const TabPosition& t : positions) out.push_back(jsonFromRecord(tabPositionTable(), t));
  return out;
}

RampSettings rampFromJson(const Json& node) {
  return recordFromJson(rampTable(), node);
}

// Count and depths are not looked at: in depth mode with no last pass they are dropped on writing
// and come back as defaults. A NaN lastPass fails the comparison, so such a record is written.
bool passesAreDefault(const PassSettings& p) {
  return p.mode == PassMode::depth && p.lastPass <= 0;
}

// For objects put together without a record table. When the settings are default, obj is left
// untouched and an existing "passes" key is not removed.
void addPassesJson(Json& obj, const PassSettings& p) {
  if (!passesAreDefault(p)) obj["passes"] = passesToJson(p);
}

void addFinishJson(Json& obj, const FinishPass& f) {
  if (!finishIsDefault(f)) obj["finish"] = finishToJson(f);
}

// A value that is no object reads as the record's defaults, as a missing one does.
PassSettings passesFromJson(const Json* node) {
  return node && node->is_object() ? recordFromJson(passesTable(), *node) : PassSettings{};
}

// The pointer may be null, for a key that was not found.
FinishPass finishFromJson(const Json* node) {
  return node && node->is_object() ? recordFromJson(finishTable(), *node) : initFinishPass();
}

PlungeSettings plungeFromJson(const Json* node) {
  return node && node->is_object() ? recordFromJson(plungeTable(), *node) : initPlungeSettings();
}

// The writer and reader of a parameter record: its table, read over the record a new operation
// starts with.
#define MIRSEL_PARAMS_JSON(Type, name, table, start)      \
  Json name##ToJson(const Type& p) {                      \
    return jsonFromRecord(table(), p);                    \
  }                                                       \
  Type name##FromJson(const Json& node) {                 \
    return recordFromJson(table(), node, start());        \
  }

// Each line defines a pair, here profileParamsToJson and profileParamsFromJson. A further kind of
// operation needs its table, a line here and a case in both switches below; with only the writing
// case its parameters would be saved but never loaded.
MIRSEL_PARAMS_JSON(ProfileParams, profileParams, profileTable, initProfileParams)
MIRSEL_PARAMS_JSON(DrillParams, drillParams, drillTable, initDrillParams)
// fromSurface is never stored: a read-back carve always starts at the material top.
MIRSEL_PARAMS_JSON(VCarveParams, vcarveParams, vcarveTable, initVCarveParams)
MIRSEL_PARAMS_JSON(FlutingParams, flutingParams, flutingTable, initFlutingParams)
MIRSEL_PARAMS_JSON(EdgeFormParams, edgeFormParams, edgeFormTable, initEdgeFormParams)
MIRSEL_PARAMS_JSON(PrismParams, prismParams, prismTable, initPrismParams)
MIRSEL_PARAMS_JSON(InlayParams, inlayParams, inlayTable, initInlayParams)
MIRSEL_PARAMS_JSON(TextureParams, textureParams, textureTable, initTextureParams)
MIRSEL_PARAMS_JSON(Rough3dParams, rough3dParams, rough3dTable, initRough3dParams)
MIRSEL_PARAMS_JSON(Finish3dParams, finish3dParams, finish3dTable, resetFinish3dParams)

namespace {
// A read-back pocket starts from zeros, not from a new operation's values: a missing ramp has no
// distance.
PocketParams readBackPocket() {
  // Only the ramp is set by hand. The other members start from the struct's own defaults, and the
  // table then supplies its value for missing keys.
  PocketParams p;
  p.ramp = {RampKind::rkNone, 0};
  return p;
}
}  // namespace

// Stands apart from the other lines because its starting function has to be defined first.
MIRSEL_PARAMS_JSON(PocketParams, pocketParams, pocketTable, readBackPocket)

#undef MIRSEL_PARAMS_JSON

OpParamSet initOpParamSet() {
  return OpParamSet{};
}

// Members of s that belong to other kinds are ignored, so a set holding settings for several kinds
// can be passed as it is.
Json opParamsToJson(int code, const OpParamSet& s) {
  switch (toOpKindCode(code)) {
    case OpKindCode::profile:
      return profileParamsToJson(s.profile);
    case OpKindCode::pocket:
      return pocketParamsToJson(s.pocket);
    case OpKindCode::drill:
      return drillParamsToJson(s.drill);
    // Engraving has a single number and no table, so its key is spelled out here and again in
    // opParamsFromJson. Both must use "depth".
    case OpKindCode::engrave: {
      Json o = Json::object();
      o["depth"] = s.engraveDepth;
      return o;
    }
    case OpKindCode::vCarve:
      return vcarveParamsToJson(s.vcarve);
    case OpKindCode::rough3d:
      return rough3dParamsToJson(s.rough3d);
    case OpKindCode::finish3d:
      return finish3dParamsToJson(s.finish3d);
    case OpKindCode::fluting:
      return flutingParamsToJson(s.fluting);
    case OpKindCode::edgeForm:
      return edgeFormParamsToJson(s.edgeForm);
    case OpKindCode::prism:
      return prismParamsToJson(s.prism);
    case OpKindCode::inlay:
      return inlayParamsToJson(s.inlay);
    case OpKindCode::texture:
      return textureParamsToJson(s.texture);
    // Kinds without parameters here, such as the laser ones, give an empty object, not null.
    default:
      return Json::object();
  }
}

// Goes through the number so that there is one switch to maintain for both overloads.
Json opParamsToJson(OpKindCode kind, const OpParamSet& s) { return opParamsToJson(opKindNumber(kind), s); }

bool opParamsFromJson(OpKindCode kind, const Json& node, OpParamSet& s) { return opParamsFromJson(opKindNumber(kind), node, s); }

// Replaces the whole record of the given kind and leaves the others alone. Returns false, with s
// unchanged, for a kind that has no parameters here. If reading raises, for example on an integer
// past 32 bits, the assignment has not happened yet and s keeps its old values.
bool opParamsFromJson(int code, const Json& node, OpParamSet& s) {
  switch (toOpKindCode(code)) {
    case OpKindCode::profile:
      s.profile = profileParamsFromJson(node);
      return true;
    case OpKindCode::pocket:
      s.pocket = pocketParamsFromJson(node);
      return true;
    case OpKindCode::drill:
      s.drill = drillParamsFromJson(node);
      return true;
    case OpKindCode::engrave:
      // The fallback is the depth already in s, unlike the table-driven kinds, which fall back to
      // fixed defaults. With 2 in s and no "depth" key it stays 2, so the result depends on what
      // the caller passed in.
      s.engraveDepth = jsonNumber(node, "depth", s.engraveDepth);
      return true;
    case OpKindCode::vCarve:
      s.vcarve = vcarveParamsFromJson(node);
      return true;
    case OpKindCode::rough3d:
      s.rough3d = rough3dParamsFromJson(node);
      return true;
    case OpKindCode::finish3d:
      s.finish3d = finish3dParamsFromJson(node);
      return true;
    case OpKindCode::fluting:
      s.fluting = flutingParamsFromJson(node);
      return true;
    case OpKindCode::edgeForm:
      s.edgeForm = edgeFormParamsFromJson(node);
      return true;
    case OpKindCode::prism:
      s.prism = prismParamsFromJson(node);
      return true;
    case OpKindCode::inlay:
      s.inlay = inlayParamsFromJson(node);
      return true;
    case OpKindCode::texture:
      s.texture = textureParamsFromJson(node);
      return true;
    default:
      return false;
  }
}

}  // namespace mirsel
