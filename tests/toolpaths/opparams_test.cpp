/*
 * Pins down how the settings of each toolpath operation start out, are written as JSON and are
 * read back. The tests send JSON text through a record's reader and look at single fields, or send
 * a fresh record through its writer and compare the exact text. The round trip goes through the
 * calls that pick a record by kind code, using a set that holds one record for each kind. Later
 * tests cover the point-in-model check, the path options, and how side, direction and reversal
 * combine.
 */
#include "toolpaths/opparams.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include "base/errors.h"
#include "base/jsontree.h"

namespace mirsel {
namespace {

Json parse(const std::string& s) {
  return parseJson(s);
}

TEST(OpParams, KindNames) {
  EXPECT_EQ(opKindName(OpKindCode::profile), "Profile");
  EXPECT_EQ(opKindName(OpKindCode::rough3d), "3D Roughing");
  EXPECT_EQ(opKindName(OpKindCode::photoVCarve), "Photo V-Carve");
  for (int code : {0, 20, 28, 30, 34, 38, 47, 53, 57, 63}) EXPECT_EQ(opKindName(code), "") << code;
  // A stored number past a byte names no kind, though its low byte would be Profile's.
  EXPECT_EQ(toOpKindCode(21), OpKindCode::profile);
  // 277 is 256 + 21 and -235 is 21 - 256, so cutting either to one byte would give 21. 1 << 20
  // would be cut to 0.
  for (int code : {277, -235, 1 << 20}) EXPECT_EQ(opKindName(toOpKindCode(code)), "") << code;
}

// Each case reads one JSON text and looks at one value.
struct ClampCase {
  const char* what;
  // Returns a double whatever the field's type, so that enums, counts and lengths fit in one
  // table.
  std::function<double(const Json&)> read;
  const char* json;
  double expected;
};

// Values outside a range move to its nearer end instead of failing the read: side 7 becomes 2,
// direction -3 becomes 0, and the helix angle stays within 0.5 to 45.
TEST(OpParams, ClampsAndWraps) {
  // Turns a field picker into a reader of the whole record. The picker is captured by value
  // because the returned lambda outlives this call.
  auto profile = [](auto f) {
    return [f](const Json& j) { return static_cast<double>(f(profileParamsFromJson(j))); };
  };
  auto pocket = [](auto f) {
    return [f](const Json& j) { return static_cast<double>(f(pocketParamsFromJson(j))); };
  };
  // Angles wrap into 0 up to but not including 360: -30 gives 330, 370 gives 10 and 720 gives 0.
  // For -360 the result must be a positive zero; since -0.0 == 0, that case turns a negative zero
  // into -1 to make it fail. A pass count of 2.5 is no integer and reads as 1, the same as a count
  // of 0.
  const ClampCase cases[] = {
      {"side high", profile([](const ProfileParams& p) { return p.side; }), R"({"side":7})", 2},
      {"direction low", profile([](const ProfileParams& p) { return p.direction; }), R"({"direction":-3})",
       0},
      {"ramp kind", profile([](const ProfileParams& p) { return p.ramp.kind; }), R"({"ramp":{"kind":5}})", 2},
      {"lead kind", profile([](const ProfileParams& p) { return p.lead.kind; }), R"({"lead":{"kind":-1}})",
       0},
      {"pass mode", profile([](const ProfileParams& p) { return p.passes.mode; }), R"({"passes":{"mode":4}})",
       2},
      {"pass count 0", profile([](const ProfileParams& p) { return p.passes.count; }),
       R"({"passes":{"count":0}})", 1},
      {"pass count 2.5", profile([](const ProfileParams& p) { return p.passes.count; }),
       R"({"passes":{"count":2.5}})", 1},
      {"pass count 3", profile([](const ProfileParams& p) { return p.passes.count; }),
       R"({"passes":{"count":3}})", 3},
      {"last pass", profile([](const ProfileParams& p) { return p.passes.lastPass; }),
       R"({"passes":{"lastPass":-1}})", 0},
      {"finish allowance", profile([](const ProfileParams& p) { return p.finish.allowance; }),
       R"({"finish":{"allowance":-1}})", 0},
      {"cut depth integer", profile([](const ProfileParams& p) { return p.cutDepth; }), R"({"cutDepth":12})",
       12},
      {"strategy", pocket([](const PocketParams& p) { return p.strategy; }), R"({"strategy":9})", 2},
      {"profile pass", pocket([](const PocketParams& p) { return p.profilePass; }), R"({"profilePass":-1})",
       0},
      {"helix high", pocket([](const PocketParams& p) { return p.adaptive.helixAngle; }),
       R"({"adaptive":{"helixAngle":80}})", 45},
      {"helix low", pocket([](const PocketParams& p) { return p.adaptive.helixAngle; }),
       R"({"adaptive":{"helixAngle":0.1}})", 0.5},
      {"lift", pocket([](const PocketParams& p) { return p.adaptive.lift; }), R"({"adaptive":{"lift":-2}})",
       0},
      {"raster -30", pocket([](const PocketParams& p) { return p.rasterAngle; }), R"({"rasterAngle":-30})",
       330},
      {"raster 720", pocket([](const PocketParams& p) { return p.rasterAngle; }), R"({"rasterAngle":720})",
       0},
      {"raster -360",
       pocket([](const PocketParams& p) { return std::signbit(p.rasterAngle) ? -1.0 : p.rasterAngle; }),
       R"({"rasterAngle":-360})", 0},
      {"drill dwell", [](const Json& j) { return drillParamsFromJson(j).dwell; }, R"({"dwell":-1})", 0},
      {"vcarve strategy", [](const Json& j) { return double(vcarveParamsFromJson(j).clearanceStrategy); },
       R"({"clearanceStrategy":7})", 2},
      {"fluting ramp", [](const Json& j) { return double(flutingParamsFromJson(j).ramp); }, R"({"ramp":9})",
       4},
      {"fluting direction", [](const Json& j) { return double(flutingParamsFromJson(j).direction); },
       R"({"direction":2})", 1},
      {"edge passes 0", [](const Json& j) { return double(edgeFormParamsFromJson(j).passes); },
       R"({"passes":0})", 1},
      {"edge passes -2", [](const Json& j) { return double(edgeFormParamsFromJson(j).passes); },
       R"({"passes":-2})", 1},
      {"edge side", [](const Json& j) { return double(edgeFormParamsFromJson(j).side); }, R"({"side":3})", 2},
      {"edge direction", [](const Json& j) { return double(edgeFormParamsFromJson(j).direction); },
       R"({"direction":2})", 1},
      {"prism direction", [](const Json& j) { return double(prismParamsFromJson(j).direction); },
       R"({"direction":-1})", 0},
      {"inlay kind", [](const Json& j) { return double(inlayParamsFromJson(j).kind); }, R"({"kind":3})", 1},
      {"inlay direction", [](const Json& j) { return double(inlayParamsFromJson(j).direction); },
       R"({"direction":5})", 1},
      {"inlay strategy", [](const Json& j) { return double(inlayParamsFromJson(j).clearanceStrategy); },
       R"({"clearanceStrategy":-4})", 0},
      {"texture 370", [](const Json& j) { return textureParamsFromJson(j).angle; }, R"({"angle":370})", 10},
      {"texture -90", [](const Json& j) { return textureParamsFromJson(j).angle; }, R"({"angle":-90})", 270},
  };
  for (const ClampCase& c : cases) EXPECT_EQ(c.read(parse(c.json)), c.expected) << c.what;
}

// There are two sets of defaults, and they must stay apart. A new pocket has a ramp distance of
// 10, but a stored one without the key reads 0; the inlay's mirror flag and the fluting ramp
// differ in the same way. Using the new operation's values in the readers would change what stored
// records without those keys mean.
TEST(OpParams, MissingKeysReadDifferentlyFromNewOperations) {
  struct Case {
    const char* what;
    double fresh, readBack;  // what a new operation has, and what a read without the key gives
    double wantFresh, wantRead;
  };
  // A braced list refuses to narrow an int variable to double, so counts, flags and enums are cast
  // first.
  auto d = [](auto v) { return static_cast<double>(v); };
  Json empty = Json::object();
  // A missing passes object leaves the count at 0, whereas an empty one gives 1, because the
  // minimum of one pass applies once the object is read. Where a row is only about reading, its
  // fresh value is a plain number equal to the wanted one.
  const Case cases[] = {
      {"pocket ramp distance", initPocketParams().ramp.distance, pocketParamsFromJson(empty).ramp.distance,
       10, 0},
      {"profile ramp distance", initProfileParams().ramp.distance, profileParamsFromJson(empty).ramp.distance,
       10, 10},
      {"pocket ramp not an object", 10, pocketParamsFromJson(parse(R"({"ramp":[1]})")).ramp.distance, 10, 0},
      {"passes missing: count", d(initProfileParams().passes.count),
       d(profileParamsFromJson(empty).passes.count), 0, 0},
      {"passes without count", 0, d(profileParamsFromJson(parse(R"({"passes":{}})")).passes.count), 0, 1},
      {"inlay mirror", d(initInlayParams().mirror), d(inlayParamsFromJson(empty).mirror), 1, 0},
      {"fluting ramp", d(initFlutingParams().ramp), d(flutingParamsFromJson(empty).ramp), 3, 0},
      {"fluting smooth", d(initFlutingParams().smooth), d(flutingParamsFromJson(empty).smooth), 1, 1},
      {"profile tabs count", d(initProfileParams().tabs.count),
       d(profileParamsFromJson(parse(R"({"tabs":{}})")).tabs.count), 4, 4},
      {"texture seed", d(initTextureParams().seed), d(textureParamsFromJson(empty).seed), 1, 1},
      {"drill retract", initDrillParams().retractGap, drillParamsFromJson(empty).retractGap, 1, 1},
      {"edge clear every", initEdgeFormParams().clearEvery, edgeFormParamsFromJson(empty).clearEvery, 20, 20},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.fresh, c.wantFresh) << c.what;
    EXPECT_EQ(c.readBack, c.wantRead) << c.what;
  }
  // Every value of a new operation, where the tables give them.
  ProfileParams p = initProfileParams();
  EXPECT_EQ(p.cutDepth, 6);
  EXPECT_FALSE(p.tabs.enabled);
  EXPECT_EQ(p.tabs.length, 8);
  EXPECT_EQ(p.tabs.height, 2);
  EXPECT_TRUE(p.tabs.ramped);
  EXPECT_EQ(p.lead.length, 3);
  EXPECT_EQ(p.finish.allowance, 0.25);
  PocketParams k = initPocketParams();
  EXPECT_EQ(k.cutDepth, 5);
  EXPECT_FALSE(k.clearanceTool);
  EXPECT_EQ(k.adaptive.lift, 0.25);
  EXPECT_EQ(k.adaptive.helixAngle, 5);
  EXPECT_EQ(initDrillParams().cutDepth, 10);
  EXPECT_EQ(initInlayParams().sideGap, 0.1);
  EXPECT_EQ(initInlayParams().surfaceGap, 2);
  EXPECT_EQ(initEdgeFormParams().lead, 10);
  EXPECT_EQ(initPrismParams().depth, 4);
  EXPECT_EQ(initFlutingParams().rampLength, 20);
  EXPECT_EQ(initTextureParams().maxLength, 30);
  // The V-Carve flag never travels through JSON.
  VCarveParams v = initVCarveParams();
  // Set to true first, because a false flag would pass the check whether or not it had been
  // written.
  v.fromSurface = true;
  EXPECT_FALSE(vcarveParamsFromJson(vcarveParamsToJson(v)).fromSurface);
}

// The texts are compared character by character, so key order, the ".0" on whole lengths and the
// absence of optional blocks are all part of what is tested. A new key or a changed order in a
// writer needs the same change here.
TEST(OpParams, WrittenText) {
  ProfileParams p = initProfileParams();
  // The passes and finish blocks are left out while they hold their starting values.
  EXPECT_EQ(
      jsonText(profileParamsToJson(p)),
      R"({"startDepth":0.0,"cutDepth":6.0,"passDepth":0.0,"side":0,"direction":0,"allowance":0.0,)"
      R"("tabs":{"enabled":false,"count":4,"length":8.0,"height":2.0,"ramped":true,"manual":false,"positions":[]},)"
      R"("ramp":{"kind":0,"distance":10.0},"lead":{"kind":0,"length":3.0,"positions":[]},"reverse":false})");
  // The comparison with the default 0.25 has a tolerance: a difference of 1e-10 still counts as
  // unchanged, and one of 0.001 makes the block appear.
  p.finish.allowance = 0.2500000001;
  EXPECT_FALSE(profileParamsToJson(p).contains("finish"));
  p.finish.allowance = 0.251;
  // The last pass alone is enough to have the passes block written, with mode and count still 0.
  p.passes.lastPass = 0.5;
  p.tabs.positions.push_back({7, 0.5});
  p.lead.positions.push_back({7, 0.25, 0.75});
  Json j = profileParamsToJson(p);
  EXPECT_EQ(jsonText(j["passes"]), R"({"mode":0,"count":0,"lastPass":0.5,"depths":[]})");
  EXPECT_EQ(jsonText(j["finish"]), R"({"enabled":false,"allowance":0.251,"reverse":false})");
  EXPECT_EQ(jsonText(j["tabs"]["positions"]), R"([{"id":7,"t":0.5}])");
  EXPECT_EQ(jsonText(j["lead"]["positions"]), R"([{"id":7,"in":0.25,"out":0.75}])");
  // The fields are mode, count, last pass and depths, in that order.
  p.passes = {PassMode::list, 0, 0, {1, 2.5}};
  EXPECT_TRUE(profileParamsToJson(p).contains("passes"));
  EXPECT_THAT(profileParamsFromJson(profileParamsToJson(p)).passes.depths, ::testing::ElementsAre(1, 2.5));

  PocketParams k = initPocketParams();
  k.strategy = PocketStrategy::raster;
  // JSON has no number for NaN, so the writer puts the string "nan" in its place.
  k.startDepth = std::nan("");
  Json pj = pocketParamsToJson(k);
  EXPECT_EQ(
      jsonText(pj),
      R"({"startDepth":"nan","cutDepth":5.0,"passDepth":0.0,"strategy":1,"rasterAngle":0.0,"direction":0,)"
      R"("allowance":0.0,"profilePass":0,"ramp":{"kind":0,"distance":10.0},"clearanceStepover":0.0})");
  // Reads from the printed text, not from the tree, so the printing and parsing of "nan" are
  // covered as well.
  PocketParams back = pocketParamsFromJson(parse(jsonText(pj)));
  EXPECT_EQ(back.startDepth, 0);  // "nan" reads as the default
  // The raster strategy writes no adaptive block, so the reader has to fill in 0.25 and 5 itself.
  EXPECT_EQ(back.adaptive.lift, 0.25);
  EXPECT_EQ(back.adaptive.helixAngle, 5);
  EXPECT_FALSE(back.clearanceTool);
  k.strategy = PocketStrategy::adaptive;
  k.clearanceTool = newTool("Big", ToolKind::endMill, 12);
  std::vector<std::string> keys;
  Json aj = pocketParamsToJson(k);
  for (auto it = aj.begin(); it != aj.end(); ++it) keys.push_back(it.key());
  // With the adaptive strategy and a clearance tool set, both optional keys come last, the tool
  // before the adaptive block.
  EXPECT_THAT(std::vector<std::string>(keys.end() - 2, keys.end()),
              ::testing::ElementsAre("clearanceTool", "adaptive"));
  EXPECT_EQ(pocketParamsFromJson(aj).clearanceTool->diameter, 12);

  VCarveParams v = initVCarveParams();
  v.clearanceStrategy = stRaster;
  v.clearanceTool = newTool("Flat", ToolKind::endMill, 6);
  Json vj = vcarveParamsToJson(v);
  // The tool is written under either strategy, but the adaptive block appears only once the
  // strategy is adaptive.
  EXPECT_FALSE(vj.contains("adaptive"));
  v.clearanceStrategy = stAdaptive;
  vj = vcarveParamsToJson(v);
  keys.clear();
  for (auto it = vj.begin(); it != vj.end(); ++it) keys.push_back(it.key());
  EXPECT_THAT(keys, ::testing::ElementsAre("startDepth", "useFlatDepth", "flatDepth", "clearanceStrategy",
                                           "sampling", "clearanceTool", "adaptive"));
  EXPECT_EQ(jsonText(vj["adaptive"]), R"({"lift":0.25,"helixAngle":5.0})");

  // The remaining records are written straight from their starting values. Lengths and angles
  // print as decimals, while counts, enums and the seed print as integers, so a field that changed
  // its type would show here.
  EXPECT_EQ(jsonText(drillParamsToJson(initDrillParams())),
            R"({"startDepth":0.0,"cutDepth":10.0,"peckDepth":0.0,"retractGap":1.0,"dwell":0.0})");
  EXPECT_EQ(
      jsonText(flutingParamsToJson(initFlutingParams())),
      R"({"startDepth":0.0,"cutDepth":3.0,"passDepth":0.0,"ramp":3,"rampLength":20.0,"smooth":true,"direction":0})");
  EXPECT_EQ(
      jsonText(edgeFormParamsToJson(initEdgeFormParams())),
      R"({"depth":6.0,"reach":3.0,"passes":1,"side":0,"direction":0,"lead":10.0,"allowance":0.0,"plunge":false,)"
      R"("exitHole":false,"clearChips":false,"clearEvery":20.0})");
  EXPECT_EQ(jsonText(prismParamsToJson(initPrismParams())),
            R"({"startDepth":0.0,"depth":4.0,"passDepth":0.0,"direction":0})");
  EXPECT_EQ(
      jsonText(inlayParamsToJson(initInlayParams())),
      R"({"kind":0,"depth":4.0,"sideGap":0.1,"bottomGap":0.5,"stepHeight":0.0,"surfaceGap":2.0,"stepWidth":10.0,)"
      R"("passDepth":0.0,"direction":0,"mirror":true,"clearanceStrategy":0})");
  EXPECT_EQ(
      jsonText(textureParamsToJson(initTextureParams())),
      R"({"startDepth":0.0,"minDepth":0.5,"maxDepth":1.5,"minLength":10.0,"maxLength":30.0,"maxOverlap":50.0,)"
      R"("variation":50.0,"angle":0.0,"boundaryOffset":0.0,"useSelection":true,"seed":1})");
}

TEST(OpParams, EveryRecordSurvivesItsJson) {
  // The values set below differ from the starting ones, so that a key the reader skips falls back
  // to its default and changes the second text.
  OpParamSet s = initOpParamSet();
  s.profile.side = CutSide::onLine;
  s.profile.tabs.manual = true;
  s.profile.passes = {PassMode::count, 3, 0.2, {}};
  s.profile.finish = {true, 0.1, true};
  s.pocket.rasterAngle = 45;
  s.pocket.ramp = {RampKind::rkZigzag, 4};
  s.drill.peckDepth = 2;
  s.engraveDepth = 0.75;
  s.vcarve.useFlatDepth = true;
  s.rough3d.boundary = BoundaryKind::selection;
  s.rough3d.strategy = stAdaptive;
  s.rough3d.rasterAngle = 30;
  s.rough3d.ramp = {RampKind::rkLinear, 6};
  s.rough3d.passes = {PassMode::count, 4, 0.5, {}};
  s.rough3d.adaptive = {0.5, 10};
  s.finish3d.strategy = FinishStrategy::offset;
  s.finish3d.boundaryOffset = -1.5;
  s.finish3d.pastBase = 2;
  s.fluting.ramp = FlutingRamp::full;
  s.edgeForm.clearChips = true;
  // The count is 1 although the depths decide: the profile reader turns a stored count of 0 into
  // 1, and text written with 0 would then not come back the same.
  s.prism.passes = {PassMode::list, 1, 0, {1, 2}};
  s.inlay.kind = InlayKind::male;
  s.texture.seed = -5;
  for (int code : {21, 22, 23, 24, 25, 26, 27, 31, 32, 33, 37, 51}) {
    std::string text = jsonText(opParamsToJson(code, s));
    // Starts from a fresh set rather than a copy of s; with a copy, a key the reader skipped would
    // already hold the right value.
    OpParamSet read = initOpParamSet();
    ASSERT_TRUE(opParamsFromJson(code, parse(text), read)) << code;
    EXPECT_EQ(jsonText(opParamsToJson(code, read)), text) << code;
  }
  // The 3D kinds write their own records, with what was set above.
  EXPECT_EQ(jsonText(opParamsToJson(OpKindCode::rough3d, s)),
            R"({"boundary":2,"boundaryOffset":0.0,"allowance":0.5,"strategy":2,"rasterAngle":30.0,"direction":0,)"
            R"("profilePass":0,"pastBase":0.0,"ramp":{"kind":1,"distance":6.0},)"
            R"("passes":{"mode":1,"count":4,"lastPass":0.5,"depths":[]},"adaptive":{"lift":0.5,"helixAngle":10.0}})");
  EXPECT_EQ(jsonText(opParamsToJson(OpKindCode::finish3d, s)),
            R"({"boundary":0,"boundaryOffset":-1.5,"allowance":0.0,"strategy":1,"rasterAngle":0.0,"direction":0,)"
            R"("pastBase":2.0})");
  // Kinds without a record of their own write {} and read nothing.
  for (int code : {28, 48, 52, 56, 0, 99}) {
    EXPECT_EQ(jsonText(opParamsToJson(code, s)), "{}") << code;
    // The copy carries an engrave depth of 0.75 and the JSON offers 3. Finding 0.75 afterwards
    // shows that a kind without a record does not end up in the engrave record, which uses the
    // same "depth" key.
    OpParamSet read = s;
    EXPECT_FALSE(opParamsFromJson(code, parse(R"({"depth":3})"), read)) << code;
    EXPECT_EQ(jsonText(opParamsToJson(OpKindCode::engrave, read)), R"({"depth":0.75})");
  }
  EXPECT_EQ(jsonText(opParamsToJson(OpKindCode::engrave, s)), R"({"depth":0.75})");
}

// Wrong types are mostly replaced by defaults, but two kinds of input stop the read: positions
// that are not an array, and integers that do not fit 32 bits.
TEST(OpParams, ReadFailures) {
  EXPECT_THROW(profileParamsFromJson(parse(R"({"tabs":{"positions":{"id":1}}})")), ValueError);
  EXPECT_THROW(profileParamsFromJson(parse(R"({"lead":{"positions":3}})")), ValueError);
  // 4294967296 is 2^32, which would become a valid side 0 if cut to 32 bits. It raises instead,
  // unlike 7, which fits and is clamped to 2.
  EXPECT_THROW(profileParamsFromJson(parse(R"({"side":4294967296})")), OverflowError);
  // One below the smallest 32-bit integer, -2147483648.
  EXPECT_THROW(textureParamsFromJson(parse(R"({"seed":-2147483649})")), OverflowError);
  EXPECT_THROW(pocketParamsFromJson(parse(R"({"passes":{"count":3000000000}})")), OverflowError);
  // A failed read leaves the form's record as it was.
  OpParamSet s = initOpParamSet();
  s.profile.cutDepth = 9;
  // The cut depth of 1 is valid and stands before the direction that overflows. If the reader
  // filled the caller's record field by field, the depth would already be 1 when the error came.
  EXPECT_THROW(opParamsFromJson(OpKindCode::profile, parse(R"({"cutDepth":1,"direction":9999999999})"), s),
               OverflowError);
  EXPECT_EQ(s.profile.cutDepth, 9);
  // Tabs given as something else than an object read every tab value as its default.
  ProfileParams p = profileParamsFromJson(parse(R"({"tabs":5,"positions":7})"));
  EXPECT_EQ(p.tabs.count, 4);
  EXPECT_TRUE(p.tabs.positions.empty());
  // A top-level array is treated like an object without keys.
  EXPECT_TRUE(profileParamsFromJson(parse("[]")).tabs.ramped);
}

TEST(OpParams, ModelTest) {
  Bounds b{0, 0, 10, 10};
  // A surface at height -x/2 on the left half, none on the right; the cap at -1.
  auto height = [](double x, double) { return x < 5 ? -x / 2 : std::nan(""); };
  OpSetup s;
  EXPECT_FALSE(s.hasModel);
  attachModel(s, b, height, -1);
  EXPECT_TRUE(s.hasModel);
  EXPECT_EQ(s.bounds.maxX, 10);
  struct Case {
    double x, y, z;
    bool inside;
  };
  // A point is inside when it lies below both the surface and the cap. At x = 1 the surface is at
  // -0.5, so the cap at -1 decides: -0.9 is out and -1.1 is in. At x = 4 the surface at -2
  // decides, and at x = 8 there is only the cap. Points beyond the bounds are out at any depth,
  // while the corner (10, 10) still belongs to the model.
  const Case cases[] = {
      {-0.1, 5, -50, false}, {5, 10.1, -50, false}, {1, 1, -0.9, false},
      {1, 1, -1.1, true},    {4, 1, -1.9, false},   {4, 1, -2.1, true},
      {8, 8, -0.99, false},  {8, 8, -1.01, true},   {10, 10, -5, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(s.insideModel(c.x, c.y, c.z), c.inside) << c.x << "," << c.y << "," << c.z;
  OpSetup copy = s;  // copies share the test
  EXPECT_TRUE(copy.insideModel(1, 1, -3));
  EXPECT_TRUE(defaultPathOpt().fitArcs);
  EXPECT_EQ(defaultPathOpt().gap, 2.0);
  // Filled by position: seven flags, then the gap. The gap of 2 does not count as an option that
  // is switched on, so anyPathOpt looks at the flags alone.
  PathOpt none{false, false, false, false, false, false, false, 2.0};
  EXPECT_FALSE(anyPathOpt(none));
  none.areaFirst = true;
  EXPECT_TRUE(anyPathOpt(none));
}

TEST(OpParams, ReadingCasesOfTheTables) {
  Json empty = Json::object();
  struct Case {
    const char* what;
    double got, want;
  };
  // A side of 1.0 is written as a decimal and so is not taken as an integer; it reads as the
  // default, outside, and not as side 1. A side of -1 also ends at outside, but by clamping.
  const Case cases[] = {
      {"pocket depth", pocketParamsFromJson(empty).cutDepth, 5},
      {"profile depth", profileParamsFromJson(empty).cutDepth, 6},
      {"drill depth", drillParamsFromJson(empty).cutDepth, 10},
      {"fluting depth", flutingParamsFromJson(empty).cutDepth, 3},
      {"edge form depth", edgeFormParamsFromJson(empty).depth, 6},
      {"prism depth", prismParamsFromJson(empty).depth, 4},
      {"inlay depth", inlayParamsFromJson(empty).depth, 4},
      {"side -1", double(profileParamsFromJson(parse(R"({"side":-1})")).side), double(CutSide::outside)},
      {"side 1.0 is no integer", double(profileParamsFromJson(parse(R"({"side":1.0})")).side), double(CutSide::outside)},
      {"finish missing", pocketParamsFromJson(empty).finish.allowance, 0.25},
      {"lift -1", pocketParamsFromJson(parse(R"({"adaptive":{"lift":-1}})")).adaptive.lift, 0},
      {"raster -90", pocketParamsFromJson(parse(R"({"rasterAngle":-90})")).rasterAngle, 270},
      {"texture 720", textureParamsFromJson(parse(R"({"angle":720})")).angle, 0},
      {"params not an object", pocketParamsFromJson(parse("[1]")).cutDepth, 5},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
  // An entry that is no number becomes 0 and keeps its place, so the later depths do not move up.
  // Depths that are not an array give an empty list, where positions of the wrong type would
  // throw.
  EXPECT_EQ(profileParamsFromJson(parse(R"({"passes":{"depths":[3,"x",1]}})")).passes.depths,
            (std::vector<double>{3, 0, 1}));
  EXPECT_TRUE(profileParamsFromJson(parse(R"({"passes":{"depths":4}})")).passes.depths.empty());
  EXPECT_EQ(profileParamsFromJson(parse(R"({"passes":{"count":-5}})")).passes.count, 1);
  // A tool given by its diameter alone is still built; the reader does not drop it for its missing
  // keys.
  EXPECT_FALSE(pocketParamsFromJson(parse(R"({"clearanceTool":{"diameter":6}})")).clearanceTool == nullptr);
}

TEST(OpParams, PassSettingsAndProfileSides) {
  std::vector<double> depths{1, 2};
  PassSettings p = newPassSettings(pmByHand, 3, 0.5, depths);
  // Changed after the call to show that the settings hold their own copy of the depths.
  depths[0] = 9;
  EXPECT_EQ(p.mode, PassMode::list);
  EXPECT_EQ(p.count, 3);
  EXPECT_EQ(p.lastPass, 0.5);
  EXPECT_EQ(p.depths, (std::vector<double>{1, 2}));
  // The short names are further names for the same enum values, so either spelling may be used in
  // a comparison.
  EXPECT_EQ(pmPassDepth, PassMode::depth);
  EXPECT_EQ(pmEven, PassMode::count);
  EXPECT_EQ(stAdaptive, PocketStrategy::adaptive);
  struct Case {
    CutSide side;
    CutDirection direction;
    bool reverse, want;
  };
  // On the line and inside, climb runs reversed and conventional does not; outside it is the other
  // way round. The reverse flag then flips the result: outside with conventional gives true, and
  // false once reverse is set.
  const Case cases[] = {
      {CutSide::onLine, CutDirection::climb, false, true},          {CutSide::onLine, CutDirection::conventional, false, false},
      {CutSide::inside, CutDirection::climb, false, true},          {CutSide::inside, CutDirection::conventional, false, false},
      {CutSide::outside, CutDirection::climb, false, false},        {CutSide::outside, CutDirection::conventional, false, true},
      {CutSide::outside, CutDirection::conventional, true, false},  {CutSide::inside, CutDirection::climb, true, false},
  };
  for (const Case& c : cases) {
    ProfileParams q = initProfileParams();
    q.side = c.side;
    q.direction = c.direction;
    q.reverse = c.reverse;
    EXPECT_EQ(profileRunsReversed(q), c.want) << int(c.side) << " " << int(c.direction) << " " << c.reverse;
  }
  // For travel along +x the two calls differ only in the last flag, which flips the normal from
  // (0, -1) to (0, 1).
  Vec2 a = sideNormal(1, 0, true, false), b = sideNormal(1, 0, true, true);
  EXPECT_EQ(a.x, 0);
  EXPECT_EQ(a.y, -1);
  // -0.0 and 0.0 compare equal, so either sign of zero is accepted.
  EXPECT_EQ(b.x, -0.0);
  EXPECT_EQ(b.y, 1);
}

}  // namespace
}  // namespace mirsel
