/*
 * Checks the JSON writer, the strict parser, the typed readers and Base64 against fixed tables,
 * and the parser also against the nlohmann library's own. Much of the writer's output goes back
 * through parseJson, so a change in either can fail a writer test. The reader tests parse one
 * object and ask it for values of the wrong kind or size as well as fitting ones. Base64 is tested
 * apart from the JSON code, and the tests share no state, so their order does not matter.
 */
#include "base/json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <random>

#include "base/base64.h"
#include "base/errors.h"
#include "base/jsontree.h"

namespace mirsel {
namespace {

// The stored kind decides the text: 18.0 gives "18.0" but the integer 18 gives "18", and
// 9007199254740993 survives as an integer while the double is rounded. JSON has no number for NaN
// or infinity, so these become quoted strings.
TEST(JsonWriter, NumberTextReferenceTable) {
  struct Case {
    Json v;
    const char* text;
  } cases[] = {
      {0.1, "0.1"},
      {static_cast<double>(0.1f), "0.10000000149011612"},
      {18.0, "18.0"},
      {18, "18"},
      {1e16, "10000000000000000.0"},
      {1e17, "1e+17"},
      {1e-7, "0.0000001"},
      {1.5e-8, "1.5e-8"},
      {5e-324, "5e-324"},
      {1.7976931348623157e308, "1.7976931348623157e+308"},
      {-0.0, "-0.0"},
      {9007199254740993.0, "9007199254740992.0"},
      {int64_t{9007199254740993}, "9007199254740993"},
      {int64_t{-5}, "-5"},
      {uint64_t{18446744073709551615u}, "18446744073709551615"},
      {std::numeric_limits<double>::quiet_NaN(), "\"nan\""},
      {std::numeric_limits<double>::infinity(), "\"inf\""},
      {-std::numeric_limits<double>::infinity(), "\"-inf\""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(jsonText(c.v), c.text);
    EXPECT_EQ(jsonPrettyText(c.v), c.text);
  }
}

TEST(JsonWriter, IntegerAndFractionalTokensStayApart) {
  // A point or an exponent makes a token a float, so 1e2 comes back as 100.0. The token -0 has
  // neither, becomes an integer and loses its sign.
  Json v = parseJson(" [1, 1.0, 1e2, -0, 9007199254740993, -9223372036854775808, 0.5E-3] ");
  EXPECT_EQ(jsonText(v), "[1,1.0,100.0,0,9007199254740993,-9223372036854775808,0.0005]");
  EXPECT_TRUE(v[0].is_number_integer());
  EXPECT_TRUE(v[1].is_number_float());
}

TEST(JsonWriter, FloatsRoundTripThroughText) {
  // The fixed seed repeats the same values on every run. Random bit patterns, unlike random
  // numbers from a range, spread over all exponents and both signs.
  std::mt19937_64 rng(7);
  for (int i = 0; i < 20000; ++i) {
    uint64_t bits = rng();
    double d;
    std::memcpy(&d, &bits, sizeof d);
    // NaN and infinity are written as strings, so they could not come back as floats.
    if (!std::isfinite(d)) continue;
    Json back = parseJson(jsonText(Json(d)));
    ASSERT_TRUE(back.is_number_float()) << jsonText(Json(d));
    double r = back.get<double>();
    // Comparing bytes tells -0.0 from 0.0, which == treats as equal.
    ASSERT_EQ(std::memcmp(&r, &d, sizeof d), 0) << jsonText(Json(d));
  }
}

TEST(JsonWriter, KeysKeepInsertionOrderThroughParseAndErase) {
  Json o = Json::object();
  o["zeta"] = 1;
  o["alpha"] = 2;
  o["mid"] = 3;
  o["beta"] = 4;
  EXPECT_EQ(jsonText(o), R"({"zeta":1,"alpha":2,"mid":3,"beta":4})");
  Json p = parseJson(jsonText(o));
  // Erasing from the middle must close the gap without reordering the rest, and the key added
  // afterwards goes to the end.
  p.erase("alpha");
  p["new"] = true;
  EXPECT_EQ(jsonText(p), R"({"zeta":1,"mid":3,"beta":4,"new":true})");
  // A repeated key keeps its first place and the later value.
  EXPECT_EQ(jsonText(parseJson(R"({"a":1,"b":2,"a":3})")), R"({"a":3,"b":2})");
}

// Nested values are indented by two spaces a level, but an empty array or object stays on one line
// as [] or {}.
TEST(JsonWriter, PrettyText) {
  Json v = parseJson(R"({"a":[1,{"b":null,"c":"x"},[]],"d":{},"e":false})");
  EXPECT_EQ(jsonPrettyText(v),
            "{\n"
            "  \"a\": [\n"
            "    1,\n"
            "    {\n"
            "      \"b\": null,\n"
            "      \"c\": \"x\"\n"
            "    },\n"
            "    []\n"
            "  ],\n"
            "  \"d\": {},\n"
            "  \"e\": false\n"
            "}");
  EXPECT_EQ(parseJson(jsonPrettyText(v)), v);
}

TEST(JsonWriter, StringEscapesAndInvalidUtf8) {
  struct Case {
    // A std::string and not a char pointer, because one input starts with a zero byte and needs
    // its explicit length of 4.
    std::string in;
    std::string out;
  } cases[] = {
      {"plain", "\"plain\""},
      {"q\"b\\s/", "\"q\\\"b\\\\s/\""},
      {"\b\f\n\r\t", "\"\\b\\f\\n\\r\\t\""},
      {std::string("\x00\x01\x1f\x7f", 4), "\"\\u0000\\u0001\\u001f\x7f\""},
      {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", "\"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\""},
      // A lone continuation byte, a truncated sequence, an overlong form, a surrogate, a code
      // point above U+10FFFF: each bad byte becomes U+FFFD.
      {"a\x80z", "\"a\xEF\xBF\xBDz\""},
      {"\xE2\x82", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},
      {"\xC0\xAF", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},
      {"\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
      {"\xF4\x90\x80\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
      {"\xFF", "\"\xEF\xBF\xBD\""},
  };
  for (const auto& c : cases) {
    Json v = c.in;
    std::string text = jsonText(v);
    EXPECT_EQ(text, c.out);
    // The strict parser accepts everything the writer produces.
    EXPECT_NO_THROW(parseJson(text)) << text;
  }
  // Keys go through the same writer.
  Json o = Json::object();
  o["k\xFF"] = 1;
  EXPECT_EQ(jsonText(o), "{\"k\xEF\xBF\xBD\":1}");
}

TEST(JsonParser, RefusesBadText) {
  // Besides broken syntax, the list holds texts that look almost valid: a leading zero, a raw byte
  // that is not UTF-8, half a surrogate pair, and 1e400, which must be refused and not read as
  // infinity.
  const char* bad[] = {"",    "{",        "[1,]", "{\"a\" 1}",  "nan",           "NaN",  "[1] x",
                       "'a'", "\"\xFF\"", "01",   "{\"a\":1,}", "[\"\\uD800\"]", "1e400"};
  for (const char* t : bad) EXPECT_THROW(parseJson(t), ValueError) << t;
}

// The reader agrees with the library's own parser, kept here as the oracle: the same texts are
// taken with the same tree (number kinds included) and the same texts refused, at the same byte.
TEST(JsonParser, AgreesWithTheLibraryParser) {
  // The elements are std::string so that the text with a zero byte keeps its tail: 3 characters,
  // the zero and 8 more make the length 12. A char pointer would stop at "[1]".
  const std::string texts[] = {
      "{\"a\":[1,-2,3.5,true,false,null,\"x\"],\"b\":{}}",
      " \t\r\n[ 1 , [ ] , { } ] \n",
      "\xEF\xBB\xBF{\"bom\":1}",
      "[0,-0,-0.0,1e2,1E+2,1e-2,18446744073709551615,18446744073709551616,-9223372036854775808,"
      "-9223372036854775809,123456789012345678901234567890,1e-400,2.5e-308,0.1]",
      "\"esc \\\" \\\\ \\/ \\b \\f \\n \\r \\t \\u0000 \\u00e9 \\u20AC \\uD83D\\uDE00\"",
      "\"utf8 \xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 \xEF\xBF\xBF\"",
      std::string("[1]\0trailing", 12),
      "{\"k\":1,\"k\":2}",
      // Refused, each at its own byte.
      "", "   ", "[", "[1", "[1,", "{\"a\"", "{\"a\":", "{\"a\":1", "[1,]", "[,1]", "{,}", "{1:2}",
      "{\"a\" 1}", "{\"a\":1,}", "[1 2]", "[1] x", "[1]]", "01", "-", "-x", "1.", "1.e3", "1e", "1e+",
      "+1", ".5", "tru", "trux", "nul", "fals", "nan", "'a'", "x", "\"abc", "\"a\x01\"", "\"\\x\"",
      "\"\\u12\"", "\"\\u12G4\"", "\"\\uD800\"", "\"\\uD800x\"", "\"\\uD800\\n\"", "\"\\uD800\\u0041\"",
      "\"\\uDC00\"", "\"\xFF\"", "\"\xC0\xAF\"", "\"\xC3\"", "\"\xC3(\"", "\"\xE0\x80\x80\"",
      "\"\xED\xA0\x80\"", "\"\xF4\x90\x80\x80\"", "\"\xF5\x80\x80\x80\"", "\"\xE2\x82\"", "\xEF\xBB",
      "\xEF\xBBx", "1e400", "-1e400", "[1e999]", std::string(400, '9'), "[true false]", "{\"a\":1 \"b\":2}",
      "\"a\"\"b\"", "[\"a\" 1]", "{\"a\":{\"b\":[1,{\"c\":}]}}",
  };
  for (const std::string& t : texts) {
    // Three outcomes: empty when the library takes the text, zero when it refuses without a
    // position, otherwise the byte of the error. The library counts bytes from one, so a real
    // position is never zero.
    std::optional<size_t> wantByte;
    Json want;
    try {
      want = Json::parse(t);
    } catch (const nlohmann::json::parse_error& e) {
      wantByte = e.byte;
    } catch (const nlohmann::json::out_of_range&) {
      wantByte = 0;  // a number past binary64: refused, its byte not told
    }
    // The text is quoted by the writer so that control characters and broken UTF-8 show up
    // readably in a failure message.
    std::string label = jsonText(Json(t));
    if (!wantByte) {
      Json got;
      ASSERT_NO_THROW(got = parseJson(t)) << label;
      EXPECT_EQ(got, want) << label;
      // Tree equality alone lets 1 equal 1.0; comparing the texts as well catches a number that
      // was read as the wrong kind.
      EXPECT_EQ(jsonText(got), jsonText(want)) << label;
      continue;
    }
    try {
      parseJson(t);
      ADD_FAILURE() << "taken: " << label;
    } catch (const ValueError& e) {
      // With no byte known, being refused with a ValueError is enough.
      if (*wantByte > 0) {
        EXPECT_EQ(std::string(e.what()), "invalid JSON text at byte " + std::to_string(*wantByte)) << label;
      }
    }
  }
}

TEST(JsonParser, DepthCap) {
  auto nested = [](int depth, char open, char close) {
    return std::string(static_cast<size_t>(depth), open) + std::string(static_cast<size_t>(depth), close);
  };
  // The cap itself is still allowed and one level more is refused. Both texts are balanced, so
  // depth is the only reason for the refusal.
  EXPECT_NO_THROW(parseJson(nested(kJsonMaxDepth, '[', ']')));
  EXPECT_THROW(parseJson(nested(kJsonMaxDepth + 1, '[', ']')), ValueError);
  // Far deeper text fails cleanly instead of exhausting the stack.
  EXPECT_THROW(parseJson(std::string(1000000, '[')), ValueError);
  std::string objs;
  // Objects count towards the same cap as arrays. The innermost value and all closing braces
  // follow, so this text too is well formed apart from its depth.
  for (int i = 0; i < kJsonMaxDepth + 1; ++i) objs += "{\"a\":";
  objs += "1";
  objs += std::string(kJsonMaxDepth + 1, '}');
  EXPECT_THROW(parseJson(objs), ValueError);
}

// The readers have three outcomes: the value, the caller's default when the key is missing or
// holds another kind, and for jsonInt an OverflowError when an integer does not fit 32 bits. The
// members sit on both sides of these borders; "neg" is the lowest int32_t and "small" is one below
// it.
TEST(JsonReaders, KindsAndDefaults) {
  Json o = parseJson(R"({"i":3,"neg":-2147483648,"f":3.0,"e":1e2,"s":"nan","b":true,"n":null,
                         "a":[1],"o":{},"big":2147483648,"small":-2147483649,
                         "bigtok":123456789012345678901234567890,"negtok":-99999999999999999999,
                         "hugeexp":1e30,"expbig":1.5e10})");
  EXPECT_EQ(jsonInt(o, "i", 7), 3);
  EXPECT_EQ(jsonInt(o, "neg", 7), std::numeric_limits<int32_t>::min());
  EXPECT_EQ(jsonInt(o, "f", 7), 7);  // a fractional token is not an integer
  EXPECT_EQ(jsonInt(o, "e", 7), 7);
  EXPECT_EQ(jsonInt(o, "s", 7), 7);
  EXPECT_EQ(jsonInt(o, "missing", 7), 7);
  // 2147483648 is one more than the largest int32_t. It throws instead of giving the default, so
  // an unusable number is not mistaken for a missing one.
  EXPECT_THROW(jsonInt(o, "big"), OverflowError);
  EXPECT_THROW(jsonInt(o, "small"), OverflowError);
  EXPECT_DOUBLE_EQ(jsonNumber(o, "i", 9), 3);
  EXPECT_DOUBLE_EQ(jsonNumber(o, "f", 9), 3);
  EXPECT_DOUBLE_EQ(jsonNumber(o, "s", 9), 9);  // "nan" written for NaN reads as the default
  EXPECT_DOUBLE_EQ(jsonNumber(o, "b", 9), 9);
  EXPECT_DOUBLE_EQ(jsonNumber(o, "n", 9), 9);
  EXPECT_DOUBLE_EQ(jsonNumber(o, "big", 9), 2147483648.0);
  // An integer token beyond 64 bits keeps its value as a float for float keys; for integer keys it
  // is out of range like any other integer that does not fit.
  EXPECT_DOUBLE_EQ(jsonNumber(o, "bigtok", 9), 1.2345678901234568e29);
  EXPECT_THROW(jsonInt(o, "bigtok", 7), OverflowError);
  EXPECT_THROW(jsonInt(o, "negtok", 7), OverflowError);
  EXPECT_THROW(jsonAsInt(*jsonGet(o, "bigtok"), 7), OverflowError);
  // Integer tokens beyond 64 bits are held as floats, so a float of that size counts as an integer
  // that did not fit, even when written as 1e30. The next line's 1.5e10 is past 32 bits but within
  // 64, so it is an ordinary float and gives the default.
  EXPECT_THROW(jsonInt(o, "hugeexp", 7), OverflowError);
  EXPECT_EQ(jsonInt(o, "expbig", 7), 7);
  // The lenient reader gives the default wherever jsonInt raises or passes over a value.
  for (const char* key : {"f", "s", "missing", "big", "small", "bigtok", "negtok", "hugeexp", "a"})
    EXPECT_EQ(jsonInt32Or(o, key, 7), 7) << key;
  EXPECT_EQ(jsonInt32Or(o, "i", 7), 3);
  EXPECT_EQ(jsonInt32Or(o, "neg", 7), std::numeric_limits<int32_t>::min());
  EXPECT_EQ(jsonAsInt32Or(parseJson("2147483647"), 7), 2147483647);
  EXPECT_TRUE(jsonBool(o, "b", false));
  EXPECT_TRUE(jsonBool(o, "i", true));  // 3 is not a boolean
  EXPECT_FALSE(jsonBool(o, "n", false));
  EXPECT_EQ(jsonString(o, "s", "d"), "nan");
  EXPECT_EQ(jsonString(o, "i", "d"), "d");
  // These two readers report a missing or wrong kind through a null pointer, so a caller has to
  // test the result before using it.
  EXPECT_NE(jsonArray(o, "a"), nullptr);
  EXPECT_EQ(jsonArray(o, "o"), nullptr);
  EXPECT_NE(jsonObject(o, "o"), nullptr);
  EXPECT_EQ(jsonObject(o, "a"), nullptr);
  // A member holding null still counts as present, although the typed readers give their default
  // for it.
  EXPECT_TRUE(jsonHas(o, "n"));
  EXPECT_FALSE(jsonHas(o, "x"));
  // A parent that is not an object gives every default.
  Json arr = parseJson("[1,2]");
  EXPECT_EQ(jsonInt(arr, "i", 4), 4);
  EXPECT_EQ(jsonString(Json(), "s", "z"), "z");
  EXPECT_EQ(jsonGet(arr, "x"), nullptr);
}

// The first rows step through the three padding cases. The last two reach the end of the alphabet:
// ff fe fd splits into 63, 63, 59 and 61, which is "//79".
TEST(Base64, Rfc4648Vectors) {
  struct Case {
    const char* raw;
    const char* text;
  } cases[] = {{"", ""},
               {"f", "Zg=="},
               {"fo", "Zm8="},
               {"foo", "Zm9v"},
               {"foob", "Zm9vYg=="},
               {"fooba", "Zm9vYmE="},
               {"foobar", "Zm9vYmFy"},
               {"\xff\xfe\xfd", "//79"},
               {"\xfb\xff", "+/8="}};
  for (const auto& c : cases) {
    EXPECT_EQ(base64Encode(c.raw), c.text);
    EXPECT_EQ(base64Decode(c.text), c.raw);
  }
}

TEST(Base64, RoundTripsAllByteValues) {
  std::string all;
  // 256 leaves a remainder of 1 when divided by 3, so in three copies each byte value falls once
  // on each place of a three-byte group.
  for (int n = 0; n < 3; ++n)
    for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
  // The short lengths cover every padding; the full 768 bytes divide by 3 and need none.
  for (size_t len = 0; len < 20; ++len)
    EXPECT_EQ(base64Decode(base64Encode(all.substr(0, len))), all.substr(0, len));
  EXPECT_EQ(base64Decode(base64Encode(all)), all);
}

TEST(Base64, RefusesBadText) {
  // Decoding is strict: padding may not be missing, excessive or followed by more text, and spaces
  // and line breaks are refused, not skipped.
  const char* bad[] = {"Zg=", "Zg", "Z===", "====", "Zm9v!A==", "Zg==Zg==", "Zm 9v", "Zm9v\n", "=Zm9"};
  for (const char* t : bad) EXPECT_THROW(base64Decode(t), ValueError) << t;
}

}  // namespace
}  // namespace mirsel
