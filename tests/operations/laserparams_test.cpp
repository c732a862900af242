// The laser parameter records: written keys and their order, reading back, and the reading rules.
#include "operations/laserparams.h"

#include <gtest/gtest.h>

#include <cmath>

#include "base/errors.h"
#include "base/jsontree.h"
#include "operations/photovcarve.h"

namespace mirsel {
namespace {

// Checks how the laser and photo carving records are written to JSON and read back. Most
// comparisons go through the written text, so one string equality covers the keys a writer emits
// as well as their values and order. Sending the JSON through text and the parser first makes the
// readers work on parsed values, as they would from stored text. The later tests pin what a reader
// does with odd input: use the default, bring the value into range, or throw.
std::vector<std::string> keysOf(const Json& o) {
  std::vector<std::string> keys;
  for (auto it = o.begin(); it != o.end(); ++it) keys.push_back(it.key());
  return keys;
}

Json roundTrip(const Json& o) {
  return parseJson(jsonText(o));
}

TEST(LaserParams, KeysInTableOrder) {
  // The comparison is element by element, so a key moved to another place fails just as a missing
  // one does.
  EXPECT_EQ(keysOf(laserCutToJson(initLaserCutParams())),
            (std::vector<std::string>{"side", "direction", "passes", "zOffset", "simDepth", "wobble", "wobbleStep",
                                      "wobbleSize", "perforate", "perfCut", "perfSkip", "tabs", "tabSize", "tabCount",
                                      "tabsBySpacing", "tabSpacing", "tabCountMax", "tabPower", "skipInnerTabs",
                                      "manualTabs", "tabPositions", "innerFirst", "shortestTravel", "allowReverse",
                                      "bestStart", "startAtCorner", "removeOverlaps", "overlapDist"}));
  EXPECT_EQ(keysOf(laserFillToJson(initLaserFillParams())),
            (std::vector<std::string>{"angle", "bidirectional", "crosshatch", "outline", "zOffset", "simDepth",
                                      "pattern", "passes", "angleStep", "eachShape", "floodFill", "rampLength",
                                      "rampOuter", "minPower"}));
  EXPECT_EQ(keysOf(laserPictureToJson(initLaserPictureParams())),
            (std::vector<std::string>{"minPower", "maxPower", "invert", "gamma", "bidirectional", "skipWhite",
                                      "zOffset", "simDepth"}));
  // For this record the number of keys is pinned, not their names or order.
  EXPECT_EQ(keysOf(photoVCarveToJson(initPhotoVCarveParams())).size(), 18u);
}

TEST(LaserParams, WrittenAndReadBackUnchanged) {
  LaserCutParams c;
  c.side = CutSide::inside;
  c.direction = CutDirection::conventional;
  // A lost key would read back as its default, so the values differ from those: passes 3 against 1
  // and tabCount 7 against 4.
  c.passes = 3;
  c.zOffset = -0.25;
  c.wobble = true;
  c.wobbleStep = 0.125;
  c.tabCount = 7;
  c.tabPower = 12.5;
  c.tabPositions = {{4, 0.25}, {-9, 1.75}};
  c.innerFirst = false;
  c.removeOverlaps = true;
  c.overlapDist = 0.05;
  const LaserCutParams c2 = laserCutFromJson(roundTrip(laserCutToJson(c)));
  // Comparing the two texts covers the fields that are written without naming each one here.
  EXPECT_EQ(jsonText(laserCutToJson(c2)), jsonText(laserCutToJson(c)));
  ASSERT_EQ(c2.tabPositions.size(), 2u);
  // Checked directly, since a negative id must survive as it is.
  EXPECT_EQ(c2.tabPositions[1].id, -9);
  EXPECT_EQ(c2.tabPositions[1].t, 1.75);

  LaserFillParams f;
  f.angle = 33.5;
  f.bidirectional = false;
  f.pattern = LaserFillPattern::rings;
  f.passes = 4;
  f.angleStep = 15;
  f.rampLength = 2;
  f.minPower = 20;
  EXPECT_EQ(jsonText(laserFillToJson(laserFillFromJson(roundTrip(laserFillToJson(f))))), jsonText(laserFillToJson(f)));

  LaserPictureParams p;
  // A minimum above the maximum is a legal setting and must come back as given, neither swapped
  // nor clamped.
  p.minPower = 90;
  p.maxPower = 30;
  p.gamma = 2;
  p.invert = true;
  p.skipWhite = false;
  EXPECT_EQ(jsonText(laserPictureToJson(laserPictureFromJson(roundTrip(laserPictureToJson(p))))),
            jsonText(laserPictureToJson(p)));

  PhotoVCarveParams v;
  v.lines = PhotoLines::spiral;
  v.spacing = 150;
  v.angle = 45;
  v.autoLevels = true;
  v.useBoundary = false;
  EXPECT_EQ(jsonText(photoVCarveToJson(photoVCarveFromJson(roundTrip(photoVCarveToJson(v))))),
            jsonText(photoVCarveToJson(v)));
}

TEST(LaserParams, NanTravelsAsTextAndReadsAsDefault) {
  LaserCutParams c;
  c.wobbleStep = std::nan("");
  c.tabSpacing = INFINITY;
  const Json text = roundTrip(laserCutToJson(c));
  // JSON has no literal for NaN or infinity, so they are written as strings.
  EXPECT_EQ(text["wobbleStep"], "nan");
  EXPECT_EQ(text["tabSpacing"], "inf");
  const LaserCutParams back = laserCutFromJson(text);
  // A string is not a number to the reader, so the field takes its default, here 0.05, and NaN
  // does not get back into the parameters.
  EXPECT_EQ(back.wobbleStep, 0.05);
  EXPECT_EQ(back.tabSpacing, 50.0);
  LaserFillParams f;
  f.simDepth = -INFINITY;
  EXPECT_EQ(laserFillFromJson(roundTrip(laserFillToJson(f))).simDepth, 0.3);
  PhotoVCarveParams v;
  v.gamma = std::nan("");
  EXPECT_EQ(photoVCarveFromJson(roundTrip(photoVCarveToJson(v))).gamma, 1.0);
}

TEST(LaserParams, ReadingRules) {
  const std::string defCut = jsonText(laserCutToJson(initLaserCutParams()));
  // A root that is not an object gives the full set of defaults and does not throw.
  for (const char* text : {"{}", "[]", "5", "null", "\"x\""})
    EXPECT_EQ(jsonText(laserCutToJson(laserCutFromJson(parseJson(text)))), defCut) << text;
  EXPECT_EQ(jsonText(laserFillToJson(laserFillFromJson(parseJson("[1]")))),
            jsonText(laserFillToJson(initLaserFillParams())));

  struct CutCase {
    const char* json;
    int side, passes, tabCount, tabCountMax;
  };
  // An integer out of range moves to the nearest limit: side 7 becomes 2 and -3 becomes 0, while
  // passes 0 and tabCount -2 become 1. A number written as 2.0 is no integer, so passes falls back
  // to its default 1, not to 2.
  for (const CutCase& k : std::vector<CutCase>{{R"({"side": 7})", 2, 1, 4, 10},
                                               {R"({"side": -3})", 0, 1, 4, 10},
                                               {R"({"passes": 0, "tabCount": -2, "tabCountMax": 1})", 2, 1, 1, 1},
                                               {R"({"passes": 2.0})", 2, 1, 4, 10},
                                               {R"({"passes": 5, "tabCount": 2})", 2, 5, 2, 10}}) {
    const LaserCutParams p = laserCutFromJson(parseJson(k.json));
    EXPECT_EQ(int(p.side), k.side) << k.json;
    EXPECT_EQ(p.passes, k.passes) << k.json;
    EXPECT_EQ(p.tabCount, k.tabCount) << k.json;
    EXPECT_EQ(p.tabCountMax, k.tabCountMax) << k.json;
  }
  // Enum numbers past the end land on the last value.
  EXPECT_EQ(laserFillFromJson(parseJson(R"({"pattern": 5})")).pattern, LaserFillPattern::rings);
  // Angles wrap into 0 up to but not including 360 where other numbers are clamped: 370 - 360 =
  // 10, -90 + 360 = 270, and 360 itself becomes 0.
  for (auto [json, angle] : std::vector<std::pair<const char*, double>>{
           {R"({"angle": 370})", 10}, {R"({"angle": -90})", 270}, {R"({"angle": 360})", 0}})
    EXPECT_DOUBLE_EQ(laserFillFromJson(parseJson(json)).angle, angle) << json;
  EXPECT_DOUBLE_EQ(photoVCarveFromJson(parseJson(R"({"angle": -90})")).angle, 270);
  EXPECT_EQ(photoVCarveFromJson(parseJson(R"({"lines": 9})")).lines, PhotoLines::vectors);
  EXPECT_EQ(photoVCarveFromJson(parseJson(R"({"lines": 2.0})")).lines, PhotoLines::raster);
  // An integer is accepted for a field of type double, but a numeric string is not and gives the
  // default.
  EXPECT_EQ(laserCutFromJson(parseJson(R"({"wobbleStep": 3})")).wobbleStep, 3.0);
  EXPECT_EQ(laserCutFromJson(parseJson(R"({"wobbleStep": "0.2"})")).wobbleStep, 0.05);
  // The integer 1 does not count as true; a flag needs a JSON boolean.
  EXPECT_EQ(laserCutFromJson(parseJson(R"({"wobble": 1})")).wobble, false);

  // Anything but an array yields an empty list.
  EXPECT_TRUE(laserCutFromJson(parseJson(R"({"tabPositions": {}})")).tabPositions.empty());
  EXPECT_TRUE(laserCutFromJson(parseJson(R"({"tabPositions": "a"})")).tabPositions.empty());
  const LaserCutParams one = laserCutFromJson(parseJson(R"({"tabPositions": [5, {"id": 3, "t": 2}]})"));
  // An entry that is not an object keeps its place as id 0 and t 0, so the list stays as long as
  // the array.
  ASSERT_EQ(one.tabPositions.size(), 2u);
  EXPECT_EQ(one.tabPositions[0].id, 0);
  EXPECT_EQ(one.tabPositions[0].t, 0);
  EXPECT_EQ(one.tabPositions[1].id, 3);
  EXPECT_EQ(one.tabPositions[1].t, 2);

  // 4294967296 is 2^32 and does not fit in 32 bits. Such a value throws instead of being clamped
  // as 7 was for side; cutting it to 32 bits would turn it into 0 unnoticed.
  EXPECT_THROW(laserCutFromJson(parseJson(R"({"passes": 4294967296})")), OverflowError);
  // One below the smallest 32-bit integer, so the range check holds inside list entries as well.
  EXPECT_THROW(laserCutFromJson(parseJson(R"({"tabPositions": [{"id": -2147483649}]})")), OverflowError);
  EXPECT_THROW(photoVCarveFromJson(parseJson(R"({"lines": 99999999999})")), OverflowError);
}

}  // namespace
}  // namespace mirsel
