// Parsing hostile JSON: a million keys (their speed is a benchmark's), a budget on values, and trees
// freed without the tree's own destructor.
#include <gtest/gtest.h>

#include <string>

#include "base/json.h"
#include "base/jsontree.h"

namespace mirsel {
namespace {

std::string objectOfKeys(int count, const char* prefix) {
  std::string text = "{";
  for (int i = 0; i < count; ++i) {
    if (i) text += ',';
    text += '"';
    text += prefix;
    text += std::to_string(i);
    text += "\":";
    text += std::to_string(i);
  }
  return text + "}";
}

// How fast is bench/base's bench_jsonkeys; here only what a million keys parse to.
TEST(JsonLimits, MillionDistinctKeysParse) {
  std::string text = objectOfKeys(1'000'000, "key");
  Json v = parseJson(text);
  ASSERT_EQ(v.size(), 1'000'000u);
  // Order of the text, and each key with its own value.
  auto it = v.begin();
  EXPECT_EQ(it.key(), "key0");
  EXPECT_EQ(v["key999999"], 999999);
  EXPECT_EQ(v["key123456"], 123456);
}

TEST(JsonLimits, RepeatedKeysKeepTheirFirstPlaceAndTheLastValue) {
  // Small objects are searched directly and large ones through the hash: the rule is the same.
  for (int count : {3, 15, 16, 17, 100, 5000}) {
    SCOPED_TRACE(count);
    std::string text = objectOfKeys(count, "k");
    text.pop_back();
    text += ",\"k0\":\"again\",\"k" + std::to_string(count - 1) + "\":[1],\"new\":null,\"k0\":\"last\"}";
    Json v = parseJson(text);
    ASSERT_EQ(v.size(), static_cast<size_t>(count) + 1);
    EXPECT_EQ(v.begin().key(), "k0");
    EXPECT_EQ(v.begin().value(), "last");
    EXPECT_EQ(v["k" + std::to_string(count - 1)], Json::array({1}));
    EXPECT_EQ((--v.end()).key(), "new");
  }
}

TEST(JsonLimits, ValueBudgetCountsEveryValue) {
  // The root array, the object in it, its two members' values and the string: five values.
  const std::string text = R"([{"a":1,"b":[]},"s"])";
  EXPECT_EQ(jsonText(parseJson(text, 5)), text);
  EXPECT_THROW(parseJson(text, 4), JsonLimitError);
  EXPECT_THROW(parseJson("[" + std::string(599, '[') + std::string(600, ']')), JsonLimitError);
  // A syntax error is not a limit.
  try {
    parseJson("[1,]");
    ADD_FAILURE();
  } catch (const JsonLimitError&) {
    ADD_FAILURE() << "a syntax error reported as a limit";
  } catch (const ValueError&) {
  }
  // Millions of empty records stop at the budget, long before the text ends.
  std::string many = "[{}";
  for (int i = 0; i < 1'000'000; ++i) many += ",{}";
  many += "]";
  EXPECT_THROW(parseJson(many, 300'000), JsonLimitError);
  EXPECT_EQ(parseJson(many).size(), 1'000'001u);
}

TEST(JsonLimits, ReleaseEmptiesNestedTrees) {
  Json v = parseJson(R"({"a":[[[]],{"b":{"c":[1,2,{"d":"e"}]}}],"f":{},"g":3})");
  releaseJson(v);
  EXPECT_TRUE(v.is_null());
  std::string deep = std::string(kJsonMaxDepth, '[') + std::string(kJsonMaxDepth, ']');
  Json d = parseJson(deep);
  releaseJson(d);
  EXPECT_TRUE(d.is_null());
  Json scalar = 5;
  releaseJson(scalar);
  EXPECT_TRUE(scalar.is_null());
}

}  // namespace
}  // namespace mirsel
