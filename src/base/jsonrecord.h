// Records read from and written to JSON through one table of fields: each field names its key, the
// member it fills, the value it takes when the key is missing or holds another kind, and the range
// it is kept in. The same table writes the record, keys in table order, so a file's key order and
// its reader's lenience live in one place. Included by .cpp files only: it pulls in the JSON tree.
#pragma once

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/jsontree.h"

namespace mirsel {

// What a whole record does with values that a field alone cannot settle.
struct JsonRecordRules {
  // An integer past 32 bits raises OverflowError and ends the read; otherwise it keeps the default,
  // so that one bad value does not cost the rest.
  bool wideIntegersRaise = false;
  // NaN and the infinities go into the tree as the strings "nan", "inf" and "-inf" rather than as
  // numbers. The text is the same either way; a tree read again in memory then gives the default.
  bool nonFiniteAsText = false;
};

template <typename R>
struct JsonField {
  std::string key;
  // Sets the member from the key's value; value is null when the object lacks the key.
  std::function<void(const Json* value, const Json& object, R& record, const JsonRecordRules& rules)> read;
  std::function<Json(const R& record, const JsonRecordRules& rules)> write;
  // The key is written only when this holds (always when empty).
  std::function<bool(const R& record)> when;
};

template <typename R>
struct JsonRecord {
  JsonRecordRules rules;
  std::vector<JsonField<R>> fields;
};

// Reads every field of the table from obj (any value: a value that is no object reads as one with
// no keys) into out, which holds the values that fields without a default of their own keep.
template <typename R>
void readJsonRecord(const JsonRecord<R>& table, const Json& obj, R& out) {
  for (const JsonField<R>& f : table.fields) f.read(jsonGet(obj, f.key), obj, out, table.rules);
}

template <typename R>
R recordFromJson(const JsonRecord<R>& table, const Json& obj, R start = R{}) {
  readJsonRecord(table, obj, start);
  return start;
}

// Adds the record's keys to obj in table order.
template <typename R>
void writeJsonRecord(const JsonRecord<R>& table, const R& in, Json& obj) {
  for (const JsonField<R>& f : table.fields)
    if (!f.when || f.when(in)) obj[f.key] = f.write(in, table.rules);
}

template <typename R>
Json jsonFromRecord(const JsonRecord<R>& table, const R& in) {
  Json obj = Json::object();
  writeJsonRecord(table, in, obj);
  return obj;
}

// A number's default and range. No default: the member keeps the value it had. The range clamps:
// NaN and values not above lo give lo, values above hi give hi; adjust runs last.
struct JsonNumberRule {
  std::optional<double> def;
  double lo = -std::numeric_limits<double>::infinity();
  double hi = std::numeric_limits<double>::infinity();
  double (*adjust)(double) = nullptr;
};

// An integer's default and range (clamped); the record's rules say what an integer past 32 bits does.
struct JsonIntRule {
  std::optional<int32_t> def;
  int32_t lo = std::numeric_limits<int32_t>::min();
  int32_t hi = std::numeric_limits<int32_t>::max();
};

// Rules without a default of their own: the member keeps the value it had.
inline JsonNumberRule numberRange(double lo, double hi = std::numeric_limits<double>::infinity()) {
  return {std::nullopt, lo, hi, nullptr};
}

inline JsonNumberRule numberAdjusted(double (*adjust)(double)) {
  return {std::nullopt, -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(), adjust};
}

inline JsonIntRule intRange(int32_t lo, int32_t hi = std::numeric_limits<int32_t>::max()) {
  return {std::nullopt, lo, hi};
}

// The integer under key when v is a JSON integer of 32 bits; def for another kind. Past 32 bits:
// def, or OverflowError naming the key when raise is set.
int32_t jsonFieldInt(const Json& v, std::string_view key, int32_t def, bool raise);
double applyNumberRule(double v, const JsonNumberRule& rule);
Json jsonNumberValue(double v, const JsonRecordRules& rules);

// Field makers: jf::flag("key", &Record::member) and the like, for the tables.
namespace jf {

template <typename R, typename T>
JsonField<R> flag(std::string key, T R::*m, std::optional<bool> def = std::nullopt) {
  return {std::move(key),
          [m, def](const Json* v, const Json&, R& r, const JsonRecordRules&) {
            if (v && v->is_boolean())
              r.*m = v->get<bool>();
            else if (def)
              r.*m = *def;
          },
          [m](const R& r, const JsonRecordRules&) { return Json(bool(r.*m)); },
          {}};
}

template <typename R>
JsonField<R> number(std::string key, double R::*m, JsonNumberRule rule = {}) {
  return {std::move(key),
          [m, rule](const Json* v, const Json&, R& r, const JsonRecordRules&) {
            if (v && v->is_number())
              r.*m = v->get<double>();
            else if (rule.def)
              r.*m = *rule.def;
            r.*m = applyNumberRule(r.*m, rule);
          },
          [m](const R& r, const JsonRecordRules& rules) { return jsonNumberValue(r.*m, rules); },
          {}};
}

// A 32-bit integer, or an enumeration stored as its number.
template <typename R, typename T>
JsonField<R> integer(std::string key, T R::*m, JsonIntRule rule = {}) {
  std::string name = key;
  return {std::move(key),
          [m, rule, name](const Json* v, const Json&, R& r, const JsonRecordRules& rules) {
            int32_t value = static_cast<int32_t>(r.*m);
            if (rule.def) value = *rule.def;
            if (v) value = jsonFieldInt(*v, name, value, rules.wideIntegersRaise);
            r.*m = static_cast<T>(value < rule.lo ? rule.lo : value > rule.hi ? rule.hi : value);
          },
          [m](const R& r, const JsonRecordRules&) { return Json(static_cast<int32_t>(r.*m)); },
          {}};
}

template <typename R>
JsonField<R> text(std::string key, std::string R::*m, std::optional<std::string> def = std::nullopt,
                  std::string (*adjust)(std::string_view) = nullptr) {
  return {std::move(key),
          [m, def, adjust](const Json* v, const Json&, R& r, const JsonRecordRules&) {
            if (v && v->is_string())
              r.*m = v->get<std::string>();
            else if (def)
              r.*m = *def;
            if (adjust) r.*m = adjust(r.*m);
          },
          [m](const R& r, const JsonRecordRules&) { return Json(r.*m); },
          {}};
}

// An enumeration stored as its name: a text that names no value gives what `parse` gives for it;
// another kind keeps the member.
template <typename R, typename T>
JsonField<R> named(std::string key, T R::*m, std::string (*name)(T), T (*parse)(std::string_view)) {
  return {std::move(key),
          [m, parse](const Json* v, const Json&, R& r, const JsonRecordRules&) {
            if (v && v->is_string()) r.*m = parse(v->get_ref<const std::string&>());
          },
          [m, name](const R& r, const JsonRecordRules&) { return Json(name(r.*m)); },
          {}};
}

// A list of texts (an element of another kind reads as empty text); a value that is no list keeps
// the member.
template <typename R>
JsonField<R> texts(std::string key, std::vector<std::string> R::*m) {
  return {std::move(key),
          [m](const Json* v, const Json&, R& r, const JsonRecordRules&) {
            if (!v || !v->is_array()) return;
            std::vector<std::string> out;
            for (const Json& e : *v) out.push_back(e.is_string() ? e.get<std::string>() : std::string());
            r.*m = std::move(out);
          },
          [m](const R& r, const JsonRecordRules&) {
            Json a = Json::array();
            for (const std::string& t : r.*m) a.push_back(t);
            return a;
          },
          {}};
}

// A list of numbers (an element of another kind reads as 0); a value that is no list, or an empty
// list when emptyKeeps is set, keeps the member.
template <typename R>
JsonField<R> numbers(std::string key, std::vector<double> R::*m, bool emptyKeeps = false) {
  return {std::move(key),
          [m, emptyKeeps](const Json* v, const Json&, R& r, const JsonRecordRules&) {
            if (!v || !v->is_array() || (emptyKeeps && v->empty())) return;
            std::vector<double> out;
            for (const Json& e : *v) out.push_back(jsonAsNumber(e));
            r.*m = std::move(out);
          },
          [m](const R& r, const JsonRecordRules& rules) {
            Json a = Json::array();
            for (double d : r.*m) a.push_back(jsonNumberValue(d, rules));
            return a;
          },
          {}};
}

// A JSON object carried as it is (shared); a value that is no object keeps the member. Written as
// {} when there is none.
template <typename R>
JsonField<R> object(std::string key, JsonPtr R::*m) {
  return {std::move(key),
          [m](const Json* v, const Json&, R& r, const JsonRecordRules&) {
            if (v && v->is_object()) r.*m = std::make_shared<Json>(*v);
          },
          [m](const R& r, const JsonRecordRules&) { return r.*m && (r.*m)->is_object() ? *(r.*m) : Json::object(); },
          {}};
}

// A record inside the record: an object is read by the inner table, starting from the inner type's
// own defaults; another kind keeps the member.
template <typename R, typename S>
JsonField<R> record(std::string key, S R::*m, const JsonRecord<S>& inner) {
  return {std::move(key),
          [m, &inner](const Json* v, const Json&, R& r, const JsonRecordRules&) {
            if (v && v->is_object()) r.*m = recordFromJson(inner, *v);
          },
          [m, &inner](const R& r, const JsonRecordRules&) { return jsonFromRecord(inner, r.*m); },
          {}};
}

// What a list field does with a value that is no list.
enum class NotAList : uint8_t { keeps, raises };

// A list of records, each element read by the inner table from the inner type's defaults (an element
// that is no object gives them all). A value that is no list keeps the member or raises ValueError.
template <typename R, typename S>
JsonField<R> records(std::string key, std::vector<S> R::*m, const JsonRecord<S>& inner,
                     NotAList notAList = NotAList::keeps) {
  std::string name = key;
  return {std::move(key),
          [m, &inner, notAList, name](const Json* v, const Json&, R& r, const JsonRecordRules&) {
            if (!v) return;
            if (!v->is_array()) {
              if (notAList == NotAList::raises) throw ValueError("\"" + name + "\" is not a list");
              return;
            }
            std::vector<S> out;
            for (const Json& e : *v) out.push_back(recordFromJson(inner, e));
            r.*m = std::move(out);
          },
          [m, &inner](const R& r, const JsonRecordRules&) {
            Json a = Json::array();
            for (const S& s : r.*m) a.push_back(jsonFromRecord(inner, s));
            return a;
          },
          {}};
}

// A field with its own reading and writing, for values of a shape of their own.
template <typename R>
JsonField<R> custom(std::string key, std::function<void(const Json* value, const Json& object, R& record)> read,
                    std::function<Json(const R& record)> write) {
  return {std::move(key),
          [read = std::move(read)](const Json* v, const Json& obj, R& r, const JsonRecordRules&) { read(v, obj, r); },
          [write = std::move(write)](const R& r, const JsonRecordRules&) { return write(r); },
          {}};
}

// The field, written only when the record passes the test.
template <typename R, typename Test>
JsonField<R> writtenIf(JsonField<R> field, Test when) {
  field.when = std::move(when);
  return field;
}

}  // namespace jf

}  // namespace mirsel
