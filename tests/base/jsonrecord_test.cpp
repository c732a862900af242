/*
 * Reads JSON text into a Sample through a table of fields and writes a Sample back out, checking
 * both directions. Text passes through parseJson and recordFromJson on the way in, and through
 * jsonFromRecord and jsonText on the way out. sampleTable builds the table afresh for each call,
 * with rules that a test can vary. Several of Sample's initial values differ from the defaults in
 * the table, so a result shows whether a start value was kept or a default was taken.
 */
#include "base/jsonrecord.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "base/errors.h"

namespace mirsel {
namespace {

enum Shade : uint8_t { shLight = 0, shMid = 1, shDark = 2 };

std::string shadeName(Shade s) {
  const char* names[] = {"light", "mid", "dark"};
  // Shade(7) gives an empty string here, where indexing would run past the array. The type is
  // unsigned, so the upper bound is the only one to check.
  return s <= shDark ? names[s] : "";
}

Shade parseShade(std::string_view t) {
  // An unknown name falls to shLight, and so does the empty string that shadeName gives for a
  // value past shDark.
  return t == "mid" ? shMid : t == "dark" ? shDark : shLight;
}

struct Point {
  int32_t id = 0;
  double at = 0.5;
};

struct Inner {
  bool on = true;
  double size = 3;
};

struct Sample {
  bool flag = true;
  double plain = 1.5;
  double ranged = 2;
  int32_t count = 4;
  Shade shade = shMid;
  Shade named = shDark;
  std::string label = "start";
  std::vector<std::string> words{"a"};
  std::vector<double> steps{1, 2};
  JsonPtr carried;
  Inner inner;
  std::vector<Point> points{{9, 9}};
};

// The def of 0 takes the place of Point's own 0.5 when the key is missing, so {"id": 3} reads with
// at equal to 0.
const JsonRecord<Point> kPoint = {{}, {jf::integer("id", &Point::id), jf::number("at", &Point::at, {.def = 0})}};
const JsonRecord<Inner> kInner = {{}, {jf::flag("on", &Inner::on), jf::number("size", &Inner::size)}};

double half(double v) {
  return v / 2;
}

JsonRecord<Sample> sampleTable(JsonRecordRules rules) {
  return {rules,
          {jf::flag("flag", &Sample::flag),
           jf::number("plain", &Sample::plain),
           jf::number("ranged", &Sample::ranged, {.def = 7, .lo = 0, .hi = 10, .adjust = half}),
           jf::integer("count", &Sample::count, {.def = 1, .lo = 1}),
           jf::integer("shade", &Sample::shade, intRange(0, 2)),
           jf::named("named", &Sample::named, shadeName, parseShade),
           jf::text("label", &Sample::label),
           jf::texts("words", &Sample::words),
           jf::numbers("steps", &Sample::steps, true),
           jf::object("carried", &Sample::carried),
           jf::record("inner", &Sample::inner, kInner),
           jf::writtenIf(jf::records("points", &Sample::points, kPoint, jf::NotAList::raises),
                         [](const Sample& s) { return !s.points.empty(); })}};
}

Sample readSample(const char* text, JsonRecordRules rules = {}) {
  return recordFromJson(sampleTable(rules), parseJson(text));
}

// Every field as a record with none of its keys reads: the start value, or the field's default.
void expectUnread(const Sample& s) {
  EXPECT_TRUE(s.flag);
  EXPECT_EQ(s.plain, 1.5);
  EXPECT_EQ(s.ranged, 3.5);  // the field's default 7, halved
  EXPECT_EQ(s.count, 1);
  EXPECT_EQ(s.shade, shMid);
  EXPECT_EQ(s.named, shDark);
  EXPECT_EQ(s.label, "start");
  EXPECT_EQ(s.words, std::vector<std::string>{"a"});
  EXPECT_EQ(s.steps, (std::vector<double>{1, 2}));
  EXPECT_EQ(s.carried, nullptr);
  EXPECT_EQ(s.inner.size, 3);
  EXPECT_EQ(s.points.size(), 1u);
}

TEST(JsonRecord, MissingKeysKeepTheStartOrTakeTheFieldDefault) {
  expectUnread(readSample("{}"));
  // A value that is no object reads as an object without keys.
  expectUnread(recordFromJson(sampleTable({}), Json(5)));
}

TEST(JsonRecord, ValuesOfAnotherKindAreTakenAsMissing) {
  expectUnread(readSample(R"({"flag": 1, "plain": "2", "ranged": null, "count": 2.5, "shade": "dark",
      "named": 4, "label": 3, "words": "w", "steps": {}, "carried": [1], "inner": 5})"));
  // A list that must be one refuses any other kind, null as well.
  EXPECT_THROW(readSample(R"({"points": null})"), ValueError);
}

TEST(JsonRecord, RangesAndListElements) {
  // Expected values are those after limit and adjustment: ranged -5 becomes 0, count -3 rises to 1
  // and shade 9 drops to 2, which is shDark. The count field sets no upper limit, so 2147483647
  // comes through unchanged.
  struct Case {
    const char* text;
    double ranged;
    int32_t count;
    Shade shade;
  } cases[] = {
      {R"({"ranged": -5, "count": -3, "shade": 9})", 0, 1, shDark},
      {R"({"ranged": 0, "count": 0, "shade": -1})", 0, 1, shLight},
      {R"({"ranged": 25, "count": 12, "shade": 1})", 5, 12, shMid},
      {R"({"ranged": 4, "count": 2147483647, "shade": 2})", 2, 2147483647, shDark},
  };
  for (const Case& c : cases) {
    const Sample s = readSample(c.text);
    EXPECT_EQ(s.ranged, c.ranged) << c.text;
    EXPECT_EQ(s.count, c.count) << c.text;
    EXPECT_EQ(s.shade, c.shade) << c.text;
  }
  // NaN fails every comparison: the range gives its lower end, not the NaN.
  EXPECT_EQ(applyNumberRule(std::nan(""), numberRange(0.5, 45)), 0.5);
  // Negative zero compares equal to zero, so only the sign bit can show that the range gave a
  // positive one.
  EXPECT_EQ(std::signbit(applyNumberRule(-0.0, numberRange(0))), false);
  EXPECT_TRUE(std::isnan(applyNumberRule(std::nan(""), {})));

  // An element of the wrong kind holds its place in the list: 5 and null become empty strings, "x"
  // becomes 0, and 7 becomes a point with default members, so points still has three entries.
  const Sample s = readSample(R"({"words": ["x", 5, null], "steps": [3, "x"], "named": "nosuch",
      "inner": {"size": 8}, "points": [{"id": 3}, 7, {"at": 2}], "carried": {"k": [1]}})");
  EXPECT_EQ(s.words, (std::vector<std::string>{"x", "", ""}));
  EXPECT_EQ(s.steps, (std::vector<double>{3, 0}));
  EXPECT_EQ(s.named, shLight);  // what the parser gives for a name it does not know
  EXPECT_TRUE(s.inner.on);      // the inner record starts from its own defaults
  EXPECT_EQ(s.inner.size, 8);
  ASSERT_EQ(s.points.size(), 3u);
  EXPECT_EQ(s.points[0].id, 3);
  EXPECT_EQ(s.points[0].at, 0);
  EXPECT_EQ(s.points[1].id, 0);
  EXPECT_EQ(s.points[2].at, 2);
  ASSERT_NE(s.carried, nullptr);
  EXPECT_EQ(jsonText(*s.carried), R"({"k":[1]})");
  EXPECT_EQ(readSample(R"({"steps": []})").steps, (std::vector<double>{1, 2}));  // an empty list keeps them
  EXPECT_THROW(readSample(R"({"points": {}})"), ValueError);
}

TEST(JsonRecord, IntegersPast32Bits) {
  // -2147483649 is one below the 32-bit minimum; cutting it to its low 32 bits would give
  // 2147483647, which the expected 1 rules out.
  for (const char* text : {R"({"count": 4294967296})", R"({"count": -2147483649})",
                           R"({"count": 99999999999999999999999})"}) {
    EXPECT_EQ(readSample(text).count, 1) << text;
    try {
      readSample(text, {.wideIntegersRaise = true});
      ADD_FAILURE() << text;
    } catch (const OverflowError& e) {
      EXPECT_STREQ(e.what(), "the value of \"count\" does not fit in 32 bits");
    }
  }
  // A float token is no integer under either rule.
  EXPECT_EQ(readSample(R"({"count": 3.0})", {.wideIntegersRaise = true}).count, 1);
}

TEST(JsonRecord, WritesKeysInTableOrder) {
  Sample s;
  s.plain = std::nan("");
  s.steps = {0.5, std::numeric_limits<double>::infinity()};
  s.shade = shDark;
  s.named = Shade(7);
  EXPECT_EQ(jsonText(jsonFromRecord(sampleTable({}), s)),
            R"({"flag":true,"plain":"nan","ranged":2.0,"count":4,"shade":2,"named":"","label":"start","words":["a"],)"
            R"("steps":[0.5,"inf"],"carried":{},"inner":{"on":true,"size":3.0},"points":[{"id":9,"at":9.0}]})");
  s.points.clear();
  // Under the default rules the tree keeps NaN as a float and jsonText turns it into "nan"; with
  // nonFiniteAsText the tree itself already holds the string.
  const Json tree = jsonFromRecord(sampleTable({.nonFiniteAsText = true}), s);
  EXPECT_EQ(tree["plain"], Json("nan"));
  EXPECT_EQ(tree["steps"][1], Json("inf"));
  EXPECT_FALSE(tree.contains("points"));
  EXPECT_TRUE(jsonFromRecord(sampleTable({}), s)["plain"].is_number_float());

  // What was written reads back the same (the adjusted field as its rule makes it).
  s.named = shLight;
  s.ranged = 4;
  s.plain = 4;
  s.steps = {0.25};
  s.carried = std::make_shared<Json>(Json::object({{"z", 1}}));
  s.points = {{1, 0.125}};
  Sample back = recordFromJson(sampleTable({}), parseJson(jsonText(jsonFromRecord(sampleTable({}), s))));
  EXPECT_EQ(back.ranged, 2);
  back.ranged = 4;
  EXPECT_EQ(jsonText(jsonFromRecord(sampleTable({}), back)), jsonText(jsonFromRecord(sampleTable({}), s)));
}

}  // namespace
}  // namespace mirsel
