/*
 * Checks the tool record: its defaults, its JSON form, feed units, rates per material, copying and
 * comparison. The JSON tests mostly send a tool through toolToJson, jsonText, parseJson and
 * toolFromJson, so both the text and the reader are tested. One helper builds a tool with its
 * fields filled in and another compares two tools field by field; other tests use small tables of
 * input and expected result. Each test builds its own tools, so none depends on the order of
 * running.
 */
#include "tools/tool.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "base/errors.h"
#include "base/jsontree.h"

namespace mirsel {
namespace {

// Non-finite values for the round trip test. They are written as JSON strings and read back as 0.
constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfTool = std::numeric_limits<double>::infinity();

// Gives the top-level fields values other than the zeros a read starts from, so a key that is lost
// on writing or reading shows up as a difference. A new JSON field needs a value here, a line in
// expectSameJsonFields and a place in the expected text.
Tool fullTool() {
  Tool t = newTool("Form 1/4", ToolKind::formTool, 6.35);
  t->id = 42;
  t->inchUnits = true;
  t->tipDiameter = 0.5;
  t->includedAngle = 60;
  t->cornerRadius = 0.25;
  t->fluteLength = 22.5;
  t->numFlutes = 3;
  t->passDepth = 1.5;
  t->stepover = 2.1;
  t->spindleSpeed = 16000;
  t->feedRate = 40;
  t->plungeRate = 12.5;
  t->feedUnits = FeedUnits::inchPerMin;
  t->toolNumber = 7;
  // The newline and the quotes make the writer escape and the reader unescape.
  t->notes = "line1\nline \"2\"";
  t->power = 35;
  t->focalLength = 50.8;
  // Already in the form reading produces: no repeated points, lowest height 0, first point below
  // the last. Otherwise normalisation would change it and the round trip would fail.
  t->profile = {{0, 0}, {1, 0.5}, {3.175, 4}};
  t->shankDiameter = 6.35;
  t->neckLength = 10;
  t->overallLength = 60;
  t->threadPitch = 1.25;
  t->threadTeeth = 4;
  t->folder = "Router/Forms";
  t->shankGuessed = true;
  t->price = 29.9;
  t->lifeHours = 120;
  t->rates = {{"MDF", 2, 3, 18000, 50, 20, 0}, {"Oak", 1, 2, 16000, 30, 10, 5}};
  t->uid = "abc";
  t->modified = 1700000000.5;
  return t;
}

// Compares numbers exactly, since a double must survive the trip through text without losing a
// bit. NaN never equals itself, so this works only for tools with finite values. The uid and
// modified fields are left out because the JSON does not carry them.
void expectSameJsonFields(const ToolData& a, const ToolData& b) {
  EXPECT_EQ(a.id, b.id);
  EXPECT_EQ(a.name, b.name);
  EXPECT_EQ(a.kind, b.kind);
  EXPECT_EQ(a.inchUnits, b.inchUnits);
  EXPECT_EQ(a.diameter, b.diameter);
  EXPECT_EQ(a.tipDiameter, b.tipDiameter);
  EXPECT_EQ(a.includedAngle, b.includedAngle);
  EXPECT_EQ(a.cornerRadius, b.cornerRadius);
  EXPECT_EQ(a.fluteLength, b.fluteLength);
  EXPECT_EQ(a.numFlutes, b.numFlutes);
  EXPECT_EQ(a.passDepth, b.passDepth);
  EXPECT_EQ(a.stepover, b.stepover);
  EXPECT_EQ(a.spindleSpeed, b.spindleSpeed);
  EXPECT_EQ(a.feedRate, b.feedRate);
  EXPECT_EQ(a.plungeRate, b.plungeRate);
  EXPECT_EQ(a.feedUnits, b.feedUnits);
  EXPECT_EQ(a.toolNumber, b.toolNumber);
  EXPECT_EQ(a.notes, b.notes);
  EXPECT_EQ(a.power, b.power);
  EXPECT_EQ(a.focalLength, b.focalLength);
  // A size mismatch must stop here, or the loop would index past the end of the shorter list.
  // ASSERT returns from this helper only; the calling test carries on.
  ASSERT_EQ(a.profile.size(), b.profile.size());
  for (size_t i = 0; i < a.profile.size(); ++i) EXPECT_TRUE(a.profile[i] == b.profile[i]) << i;
  EXPECT_EQ(a.shankDiameter, b.shankDiameter);
  EXPECT_EQ(a.neckLength, b.neckLength);
  EXPECT_EQ(a.overallLength, b.overallLength);
  EXPECT_EQ(a.threadPitch, b.threadPitch);
  EXPECT_EQ(a.threadTeeth, b.threadTeeth);
  EXPECT_EQ(a.folder, b.folder);
  EXPECT_EQ(a.shankGuessed, b.shankGuessed);
  EXPECT_EQ(a.price, b.price);
  EXPECT_EQ(a.lifeHours, b.lifeHours);
  ASSERT_EQ(a.rates.size(), b.rates.size());
  for (size_t i = 0; i < a.rates.size(); ++i) {
    EXPECT_EQ(a.rates[i].material, b.rates[i].material);
    EXPECT_EQ(a.rates[i].passDepth, b.rates[i].passDepth);
    EXPECT_EQ(a.rates[i].stepover, b.rates[i].stepover);
    EXPECT_EQ(a.rates[i].spindleSpeed, b.rates[i].spindleSpeed);
    EXPECT_EQ(a.rates[i].feedRate, b.rates[i].feedRate);
    EXPECT_EQ(a.rates[i].plungeRate, b.rates[i].plungeRate);
    EXPECT_EQ(a.rates[i].power, b.rates[i].power);
  }
}

TEST(Tool, KindNumbers) {
  EXPECT_EQ(toToolKind(toolKindIndex(ToolKind::laser)), ToolKind::laser);
  EXPECT_EQ(toToolKind(toolKindIndex(ToolKind::vBit)), ToolKind::vBit);
  // A number no kind has, as a damaged or newer file may hold, reads as an end mill.
  for (int n : {-1, kToolKindCount, 255, 256 + 2}) EXPECT_EQ(toToolKind(n), ToolKind::endMill) << n;
}

// Several defaults follow from the diameter: for 6 mm the flute length is 3 * 6 = 18, the pass
// depth 6 and the stepover 0.4 * 6 = 2.4. The others here are fixed numbers.
TEST(Tool, NewToolDefaults) {
  Tool t = newTool("6mm", ToolKind::ballNose, 6);
  EXPECT_EQ(t->id, 0);
  EXPECT_EQ(t->kind, ToolKind::ballNose);
  EXPECT_EQ(t->includedAngle, 90);
  EXPECT_EQ(t->fluteLength, 18);
  EXPECT_EQ(t->numFlutes, 2);
  EXPECT_EQ(t->passDepth, 6);
  EXPECT_DOUBLE_EQ(t->stepover, 2.4);
  EXPECT_EQ(t->spindleSpeed, 18000);
  EXPECT_EQ(t->feedRate, 1500);
  EXPECT_EQ(t->plungeRate, 500);
  EXPECT_EQ(t->feedUnits, FeedUnits::mmPerMin);
  EXPECT_EQ(t->toolNumber, 1);
  EXPECT_FALSE(t->inchUnits);
}

// Compares the whole text, so key order counts as well as values. Fields held as doubles keep a
// decimal point even when whole (16000.0), while integer fields such as numFlutes do not. The
// reader relies on that difference: it does not accept 3.0 as a flute count.
TEST(ToolJson, KeyOrderAndText) {
  Tool t = fullTool();
  EXPECT_EQ(jsonText(toolToJson(*t)),
            R"({"id":42,"name":"Form 1/4","kind":"Form Tool","inchUnits":true,"diameter":6.35,)"
            R"("tipDiameter":0.5,"includedAngle":60.0,"cornerRadius":0.25,"fluteLength":22.5,"numFlutes":3,)"
            R"("passDepth":1.5,"stepover":2.1,"spindleSpeed":16000.0,"feedRate":40.0,"plungeRate":12.5,)"
            R"("feedUnits":"inch/min","toolNumber":7,"notes":"line1\nline \"2\"","power":35.0,)"
            R"("focalLength":50.8,"profile":[[0.0,0.0],[1.0,0.5],[3.175,4.0]],"shankDiameter":6.35,)"
            R"("neckLength":10.0,"overallLength":60.0,"threadPitch":1.25,"threadTeeth":4,)"
            R"("folder":"Router/Forms","shankGuessed":true,"price":29.9,"lifeHours":120.0,)"
            R"("rates":[{"material":"MDF","passDepth":2.0,"stepover":3.0,"spindleSpeed":18000.0,)"
            R"("feedRate":50.0,"plungeRate":20.0,"power":0.0},{"material":"Oak","passDepth":1.0,)"
            R"("stepover":2.0,"spindleSpeed":16000.0,"feedRate":30.0,"plungeRate":10.0,"power":5.0}]})");
}

TEST(ToolJson, RoundTripsEveryField) {
  Tool t = fullTool();
  Tool back = toolFromJson(parseJson(jsonText(toolToJson(*t))));
  expectSameJsonFields(*t, *back);
  // These were set in fullTool but are not written, so they come back at their empty values.
  EXPECT_EQ(back->uid, "");
  EXPECT_EQ(back->modified, 0);

  // A plain end mill with every optional key absent comes back the same too.
  Tool plain = newTool("3mm", ToolKind::endMill, 3);
  expectSameJsonFields(*plain, *toolFromJson(parseJson(jsonText(toolToJson(*plain)))));
}

// Values that by design do not survive the round trip. NaN and the infinities have no JSON number,
// so they are written as strings, and the reader takes a string in a number field as 0. A negative
// price also reads as 0, and the folder loses the white space at its ends.
TEST(ToolJson, RoundTripExceptions) {
  Tool t = newTool("odd", ToolKind::laser, kNan);
  t->feedRate = kInfTool;
  t->plungeRate = -kInfTool;
  t->price = -5;
  t->lifeHours = kNan;
  t->overallLength = kNan;  // not 0, so written, as "nan"
  t->folder = "  A/B \t";
  Json j = toolToJson(*t);
  EXPECT_EQ(jsonText(j["diameter"]), "\"nan\"");
  EXPECT_EQ(jsonText(j["overallLength"]), "\"nan\"");
  EXPECT_EQ(jsonText(j["feedRate"]), "\"inf\"");
  Tool back = toolFromJson(parseJson(jsonText(j)));
  EXPECT_EQ(back->diameter, 0);
  EXPECT_EQ(back->feedRate, 0);
  EXPECT_EQ(back->plungeRate, 0);
  EXPECT_EQ(back->overallLength, 0);
  EXPECT_EQ(back->price, 0);
  EXPECT_EQ(back->lifeHours, 0);
  EXPECT_EQ(back->folder, "A/B");
}

// The neck stays 0 in each row. With a profile both keys are written even at 0; without one, only
// a value other than 0 is written, as the third row shows for the shank.
TEST(ToolJson, ShankAndNeckWrittenOnlyWithProfileOrValue) {
  struct Case {
    bool profile;
    double shank;
    bool writesShank, writesNeck;
  } cases[] = {{false, 0, false, false}, {true, 0, true, true}, {false, 6, true, false}};
  for (const auto& c : cases) {
    Tool t = newTool("t", c.profile ? ToolKind::formTool : ToolKind::endMill, 6);
    if (c.profile) t->profile = {{0, 0}, {3, 5}};
    t->shankDiameter = c.shank;
    Json j = toolToJson(*t);
    EXPECT_EQ(j.contains("shankDiameter"), c.writesShank);
    EXPECT_EQ(j.contains("neckLength"), c.writesNeck);
  }
}

TEST(ToolJson, ReadingByKind) {
  struct Case {
    const char* json;
    bool inch;
    ToolKind kind;
    int32_t flutes;
    double diameter;
  } cases[] = {
      {R"({"units":"  Inches "})", true, ToolKind::endMill, 0, 0},
      {R"({"units":"in"})", true, ToolKind::endMill, 0, 0},
      {R"({"units":"mm"})", false, ToolKind::endMill, 0, 0},
      {R"({"inchUnits":false,"units":"in"})", false, ToolKind::endMill, 0, 0},
      {R"({"inchUnits":1,"units":"inch"})", true, ToolKind::endMill, 0, 0},
      {R"({"kind":"end mill"})", false, ToolKind::endMill, 0, 0},
      {R"({"kind":"Laser "})", false, ToolKind::endMill, 0, 0},
      {R"({"kind":"Laser"})", false, ToolKind::laser, 0, 0},
      {R"({"kind":"Tapered Ball Nose"})", false, ToolKind::taperedBallNose, 0, 0},
      {R"({"numFlutes":3.0,"diameter":6})", false, ToolKind::endMill, 0, 6},
      {R"({"numFlutes":3,"diameter":"6"})", false, ToolKind::endMill, 3, 0},
      {R"([1,2])", false, ToolKind::endMill, 0, 0},
      {R"(null)", false, ToolKind::endMill, 0, 0},
  };
  for (const auto& c : cases) {
    Tool t = toolFromJson(parseJson(c.json));
    EXPECT_EQ(t->inchUnits, c.inch) << c.json;
    EXPECT_EQ(t->kind, c.kind) << c.json;
    EXPECT_EQ(t->numFlutes, c.flutes) << c.json;
    EXPECT_EQ(t->diameter, c.diameter) << c.json;
    // Reading starts from an all-zero tool, not from the new-tool defaults.
    EXPECT_EQ(t->toolNumber, 0);
    EXPECT_EQ(t->includedAngle, 0);
  }
  EXPECT_EQ(toolFromJson(parseJson(R"({"price":-5})"))->price, 0);
}

TEST(ToolJson, IntegerKeysBeyond32BitsEndTheRead) {
  for (const char* key : {"id", "numFlutes", "toolNumber", "threadTeeth"}) {
    Json j = Json::object();
    // 2^31 is 2147483648, one more than a 32-bit signed integer holds, so reading throws instead
    // of wrapping. The negative value below is exactly the smallest that fits.
    j[key] = int64_t{1} << 31;
    EXPECT_THROW(toolFromJson(j), OverflowError) << key;
    j[key] = -(int64_t{1} << 31);
    EXPECT_NO_THROW(toolFromJson(j)) << key;
  }
}

TEST(ToolJson, ProfileIsNormalisedOnRead) {
  struct Case {
    const char* profile;
    std::vector<Vec2> points;
  } cases[] = {
      {"[[1,5],[1,5],[-2,7],[3]]", {{1, 0}, {0, 2}}},
      {"[[2,10],[0,0]]", {{0, 0}, {2, 10}}},
      {"[[1,3],[1,3.0000001],[2,4],\"x\",[4,\"a\"]]", {{4, 0}, {2, 4}, {1, 3}}},
      {"{}", {}},
  };
  for (const auto& c : cases) {
    Tool t = toolFromJson(parseJson(std::string(R"({"profile":)") + c.profile + "}"));
    ASSERT_EQ(t->profile.size(), c.points.size()) << c.profile;
    for (size_t i = 0; i < c.points.size(); ++i) {
      EXPECT_DOUBLE_EQ(t->profile[i].x, c.points[i].x) << c.profile;
      EXPECT_DOUBLE_EQ(t->profile[i].y, c.points[i].y) << c.profile;
    }
  }
}

TEST(ToolJson, RatesReadDefaultsAndKeepDuplicates) {
  Tool t = toolFromJson(parseJson(
      R"({"rates":[{"material":"MDF","feedRate":10},{"material":"mdf","feedRate":20},5,{"power":"x"}]})"));
  // The bare 5 and the object without a material still take a place in the list, so positions
  // match the file. Materials that differ only in case are both kept, and a lookup takes the
  // first, hence the 10 below.
  ASSERT_EQ(t->rates.size(), 4u);
  EXPECT_EQ(t->rates[1].feedRate, 20);
  EXPECT_EQ(t->rates[2].material, "");
  EXPECT_EQ(t->rates[3].power, 0);
  EXPECT_EQ(ratesForMaterial(*t, "MdF").feedRate, 10);
}

TEST(Tool, FeedUnits) {
  struct Case {
    FeedUnits u;
    double toMm;
  } cases[] = {{FeedUnits::mmPerMin, 100}, {FeedUnits::mmPerSec, 6000}, {FeedUnits::inchPerMin, 2540}, {FeedUnits::inchPerSec, 152400}};
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(feedToMmPerMin(100, c.u), c.toMm);
    EXPECT_DOUBLE_EQ(feedFromMmPerMin(c.toMm, c.u), 100);
    EXPECT_EQ(parseFeedUnits(feedUnitsName(c.u)), c.u);
  }
  EXPECT_EQ(feedUnitsName(static_cast<FeedUnits>(4)), "");
  EXPECT_EQ(toolKindName(static_cast<ToolKind>(10)), "");
  EXPECT_EQ(parseFeedUnits("MM/MIN"), FeedUnits::mmPerMin);
  // Switching between inches and millimetres changes the length part and keeps the time part:
  // mm/sec goes to inch/sec, never to inch/min.
  EXPECT_EQ(feedUnitsFor(FeedUnits::mmPerSec, true), FeedUnits::inchPerSec);
  EXPECT_EQ(feedUnitsFor(FeedUnits::inchPerSec, false), FeedUnits::mmPerSec);
  EXPECT_EQ(feedUnitsFor(FeedUnits::inchPerMin, false), FeedUnits::mmPerMin);
  EXPECT_EQ(feedUnitsFor(FeedUnits::mmPerMin, true), FeedUnits::inchPerMin);
}

TEST(Tool, SetInchUnitsConvertsRatesOnce) {
  Tool t = newTool("t", ToolKind::endMill, 6);
  t->feedUnits = FeedUnits::mmPerSec;
  t->feedRate = 254;
  t->plungeRate = 25.4;
  t->rates = {{"MDF", 1, 1, 1, 50.8, 127, 0}};
  // Feeds are divided by 25.4, so 254 mm/s becomes 10 inch/s, both in the tool's own rates and in
  // each material's.
  setToolInchUnits(*t, true);
  EXPECT_TRUE(t->inchUnits);
  EXPECT_EQ(t->feedUnits, FeedUnits::inchPerSec);
  EXPECT_DOUBLE_EQ(t->feedRate, 10);
  EXPECT_DOUBLE_EQ(t->plungeRate, 1);
  EXPECT_DOUBLE_EQ(t->rates[0].feedRate, 2);
  EXPECT_DOUBLE_EQ(t->rates[0].plungeRate, 5);
  EXPECT_EQ(t->diameter, 6);  // lengths stay millimetres
  // Asking for the system already in use must change nothing; a second division would leave about
  // 0.39.
  setToolInchUnits(*t, true);
  EXPECT_DOUBLE_EQ(t->feedRate, 10);
  setToolInchUnits(*t, false);
  EXPECT_EQ(t->feedUnits, FeedUnits::mmPerSec);
  EXPECT_DOUBLE_EQ(t->feedRate, 254);
}

TEST(Tool, RatesPerMaterial) {
  Tool t = newTool("t", ToolKind::endMill, 6);
  // The material inside the struct is not used: setToolRates files the entry under the name passed
  // to it.
  ToolRates r{"ignored", 1, 2, 3, 4, 5, 6};
  setToolRates(*t, "MDF", r);
  setToolRates(*t, "Oak", r);
  r.feedRate = 40;
  setToolRates(*t, "mdf", r);  // replaces in place
  ASSERT_EQ(t->rates.size(), 2u);
  EXPECT_EQ(t->rates[0].material, "mdf");
  EXPECT_EQ(t->rates[0].feedRate, 40);
  // The result is a position in the rates list, found without regard to case.
  EXPECT_EQ(findToolRates(*t, "OAK"), 1);
  // With no entry for the material, the tool's own rates come back under an empty material name,
  // here the default feed of 1500.
  ToolRates none = ratesForMaterial(*t, "Pine");
  EXPECT_EQ(none.material, "");
  EXPECT_EQ(none.feedRate, 1500);
  removeToolRates(*t, "MDF");
  ASSERT_EQ(t->rates.size(), 1u);
  EXPECT_EQ(t->rates[0].material, "Oak");
  applyToolRates(*t, t->rates[0]);
  EXPECT_EQ(t->passDepth, 1);
  EXPECT_EQ(t->power, 6);
  EXPECT_EQ(t->feedRate, 4);
}

TEST(Tool, CloneAndComparisons) {
  Tool a = fullTool();
  Tool b = cloneTool(*a);
  EXPECT_NE(a, b);
  EXPECT_EQ(b->uid, "abc");
  EXPECT_EQ(b->modified, a->modified);
  b->rates[0].feedRate = 1;  // the copy is independent
  EXPECT_EQ(a->rates[0].feedRate, 50);
  // Puts the changed rate back, so that only id, folder and uid differ. Those three do not count
  // as settings; notes do, as the added full stop shows.
  b->rates[0].feedRate = 50;
  b->id = 9;
  b->folder = "Elsewhere";
  b->uid = "other";
  EXPECT_TRUE(toolSettingsEqual(*a, *b));
  EXPECT_EQ(b->id, 9);
  b->notes += ".";
  EXPECT_FALSE(toolSettingsEqual(*a, *b));

  Tool c = newTool("c", ToolKind::vBit, 6);
  // A difference of 5e-7 mm is within the size tolerance, while the 1e-5 mm used further down is
  // not.
  Tool d = newTool("d", ToolKind::vBit, 6 + 5e-7);
  EXPECT_TRUE(sameToolSize(c, d));
  EXPECT_FALSE(sameTool(c, d));
  EXPECT_FALSE(sameToolSize(c, nullptr));
  d->diameter = 6.00001;
  EXPECT_FALSE(sameToolSize(c, d));
  EXPECT_DOUBLE_EQ(stepoverPercent(*c), 40);
  // The percentage divides by the diameter (2.4 / 6 = 40 %), so a diameter of 0 has to give 0 and
  // not infinity.
  c->diameter = 0;
  EXPECT_EQ(stepoverPercent(*c), 0);
}

}  // namespace
}  // namespace mirsel
