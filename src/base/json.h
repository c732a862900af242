// JSON text for every file the program writes and reads: the tree is an insertion-ordered JSON value
// that keeps integer and fractional numbers apart; the text is written by our own writer so that
// numbers follow the one float text form (src/base/floattext.h). This header only names the tree
// type; code that builds or walks trees includes base/jsontree.h.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "base/errors.h"

namespace mirsel {

using Json = nlohmann::ordered_json;
// A JSON value shared by reference (a toolpath's operation parameters, a carried-through quote).
using JsonPtr = std::shared_ptr<Json>;

// Deepest nesting of arrays and objects that parseJson accepts.
inline constexpr int kJsonMaxDepth = 512;

// Most values (numbers, strings, arrays, objects ...) that parseJson builds by default. Each value
// of the tree takes some tens of bytes however short its text ("{}," is three bytes), so a small
// file could otherwise ask for gigabytes; a real project of two million path vertices holds about
// eight million.
inline constexpr int64_t kJsonMaxValues = 12'000'000;

// Compact text: no white space between tokens.
std::string jsonText(const Json& v);
void appendJsonText(std::string& out, const Json& v);
// Pretty text: one member or element per line, two spaces per level, ": " after keys, empty
// containers as "[]" and "{}", no final line feed.
std::string jsonPrettyText(const Json& v);
// A quoted JSON string; bytes that are not valid UTF-8 are written as U+FFFD, so writing never fails.
void appendJsonString(std::string& out, std::string_view s);

// Text that nests deeper than kJsonMaxDepth or holds more values than the parse allows: a crafted or
// damaged file rather than a slip in its syntax.
class JsonLimitError : public ValueError {
 public:
  using ValueError::ValueError;
};

// What one parse may build: values in all, and elements of the arrays that are members of the root
// object, by key (a file format's lists of records), so that a file is refused as soon as it
// passes them rather than after its whole tree is built.
struct JsonBudget {
  int64_t values = kJsonMaxValues;
  std::vector<std::pair<std::string_view, size_t>> rootLists;
};

// Parses one JSON text (surrounding white space allowed) in time linear in its length. Raises
// ValueError for text that is not JSON, JsonLimitError for text past the depth or the budget.
// Running out of memory raises std::bad_alloc after the partial tree has been freed.
Json parseJson(std::string_view text, const JsonBudget& budget);
Json parseJson(std::string_view text, int64_t maxValues = kJsonMaxValues);

// Frees a tree without allocating (the tree's own destructor needs room for a work list), so a
// tree can be dropped after std::bad_alloc. Trees nested deeper than kJsonMaxDepth are left to
// their destructor below that depth. v is null afterwards.
void releaseJson(Json& v) noexcept;

// Kind-checked reading. `obj` may be any value: a value that is not an object, a missing key or a
// value of another kind gives the default.
const Json* jsonGet(const Json& obj, std::string_view key);
bool jsonHas(const Json& obj, std::string_view key);
// A JSON integer or float ("nan" and the like are strings and give the default).
double jsonNumber(const Json& obj, std::string_view key, double def = 0);
// A JSON integer only (a token with a fraction or exponent gives the default); an integer outside
// the signed 32-bit range raises OverflowError, which ends the whole read. So does an integer token
// beyond 64 bits, and any number of 2^63 or more in size.
int32_t jsonInt(const Json& obj, std::string_view key, int32_t def = 0);
bool jsonBool(const Json& obj, std::string_view key, bool def = false);
std::string jsonString(const Json& obj, std::string_view key, std::string_view def = {});
// The value when it is an array (or object), else nullptr: a list key of another kind counts as absent.
const Json* jsonArray(const Json& obj, std::string_view key);
const Json* jsonObject(const Json& obj, std::string_view key);

// A JSON integer that fits in 32 bits, else the default: any other kind, a fraction and an integer
// past 32 bits all give it, without raising, for readers where one bad value must not cost the rest.
int32_t jsonInt32Or(const Json& obj, std::string_view key, int32_t def);
int32_t jsonAsInt32Or(const Json& v, int32_t def);

// The same rules for a value itself (array elements).
double jsonAsNumber(const Json& v, double def = 0);
int32_t jsonAsInt(const Json& v, int32_t def = 0);
bool jsonAsBool(const Json& v, bool def = false);
std::string jsonAsString(const Json& v, std::string_view def = {});

}  // namespace mirsel
