#include "base/json.h"

#include <bit>
#include <charconv>
#include <cstring>
#include <limits>
#include <vector>

#include "base/errors.h"
#include "base/floattext.h"
#include "base/jsontree.h"

namespace mirsel {

namespace {

// Length of the valid UTF-8 sequence starting at s[i], or 0 when the bytes there are not one
// (overlong forms, surrogates and code points above U+10FFFF are refused).
size_t utf8SequenceLength(std::string_view s, size_t i) {
  auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char c = b(i);
  size_t n = s.size() - i;
  if (c < 0x80) return 1;
  if (c >= 0xC2 && c <= 0xDF) return n >= 2 && (b(i + 1) & 0xC0) == 0x80 ? 2 : 0;
  if (c >= 0xE0 && c <= 0xEF) {
    if (n < 3) return 0;
    unsigned char c1 = b(i + 1);
    if ((c1 & 0xC0) != 0x80 || (b(i + 2) & 0xC0) != 0x80) return 0;
    if (c == 0xE0 && c1 < 0xA0) return 0;   // overlong
    if (c == 0xED && c1 >= 0xA0) return 0;  // surrogate
    return 3;
  }
  if (c >= 0xF0 && c <= 0xF4) {
    if (n < 4) return 0;
    unsigned char c1 = b(i + 1);
    if ((c1 & 0xC0) != 0x80 || (b(i + 2) & 0xC0) != 0x80 || (b(i + 3) & 0xC0) != 0x80) return 0;
    if (c == 0xF0 && c1 < 0x90) return 0;   // overlong
    if (c == 0xF4 && c1 >= 0x90) return 0;  // above U+10FFFF
    return 4;
  }
  return 0;
}

// The index of the first byte at or after i that a JSON string cannot hold as it is (a control
// character, '"', '\\' or a byte of 0x80 and above), or s.size(). Eight bytes are looked at a
// time: a borrow in the word arithmetic below can only mark bytes after a true match, so the lowest
// mark is the first such byte.
size_t plainRunEnd(std::string_view s, size_t i) {
  const size_t n = s.size();
  if constexpr (std::endian::native == std::endian::little) {
    constexpr uint64_t kOnes = 0x0101010101010101u, kHighs = 0x8080808080808080u;
    for (; i + 8 <= n; i += 8) {
      uint64_t x;
      std::memcpy(&x, s.data() + i, 8);
      uint64_t q = x ^ (kOnes * '"'), b = x ^ (kOnes * '\\');
      uint64_t marks = (((x - kOnes * 0x20) & ~x) | x | ((q - kOnes) & ~q) | ((b - kOnes) & ~b)) & kHighs;
      if (marks) return i + static_cast<size_t>(std::countr_zero(marks) >> 3);
    }
  }
  for (; i < n; ++i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x20 || c >= 0x80 || c == '"' || c == '\\') return i;
  }
  return n;
}

// At least the length of the quoted text of s: a byte that is not written as it is takes at most
// six bytes (\u00XX), or three for a byte of a bad UTF-8 sequence.
size_t stringTextBound(std::string_view s) {
  size_t bound = s.size() + 2;
  for (size_t i = plainRunEnd(s, 0); i < s.size(); i = plainRunEnd(s, i + 1)) bound += 5;
  return bound;
}

// At least the length of the compact text of v (numbers counted at their longest), so that the
// text can be written into one buffer sized once.
size_t compactTextBound(const Json& v) {
  switch (v.type()) {
    case Json::value_t::object: {
      size_t bound = 2 + v.size();
      for (auto it = v.begin(); it != v.end(); ++it)
        bound += stringTextBound(it.key()) + 1 + compactTextBound(it.value());
      return bound;
    }
    case Json::value_t::array: {
      size_t bound = 2 + v.size();
      for (const auto& e : v) bound += compactTextBound(e);
      return bound;
    }
    case Json::value_t::string:
      return stringTextBound(v.get_ref<const std::string&>());
    default:
      // Numbers (with quotes when not finite), true, false, null.
      return 32;
  }
}

template <typename T>
void appendInteger(std::string& out, T v) {
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

void appendNumberOrScalar(std::string& out, const Json& v) {
  switch (v.type()) {
    case Json::value_t::null:
      out += "null";
      break;
    case Json::value_t::boolean:
      out += v.get<bool>() ? "true" : "false";
      break;
    case Json::value_t::number_integer:
      appendInteger(out, v.get<int64_t>());
      break;
    case Json::value_t::number_unsigned:
      appendInteger(out, v.get<uint64_t>());
      break;
    case Json::value_t::number_float: {
      double d = v.get<double>();
      // Non-finite values have no JSON number form; they travel as the strings "nan", "inf", "-inf".
      bool finite = d - d == 0;
      if (!finite) out += '"';
      appendFloat(out, d);
      if (!finite) out += '"';
      break;
    }
    case Json::value_t::string:
      appendJsonString(out, v.get_ref<const std::string&>());
      break;
    default:
      // Binary values and the parser's discarded marker never occur in our trees.
      out += "null";
      break;
  }
}

void writeCompact(std::string& out, const Json& v) {
  if (v.is_object()) {
    out += '{';
    bool first = true;
    for (auto it = v.begin(); it != v.end(); ++it) {
      if (!first) out += ',';
      first = false;
      appendJsonString(out, it.key());
      out += ':';
      writeCompact(out, it.value());
    }
    out += '}';
  } else if (v.is_array()) {
    out += '[';
    bool first = true;
    for (const auto& e : v) {
      if (!first) out += ',';
      first = false;
      writeCompact(out, e);
    }
    out += ']';
  } else {
    appendNumberOrScalar(out, v);
  }
}

void newline(std::string& out, int level) {
  out += '\n';
  out.append(static_cast<size_t>(level) * 2, ' ');
}

void writePretty(std::string& out, const Json& v, int level) {
  if (v.is_object()) {
    if (v.empty()) {
      out += "{}";
      return;
    }
    out += '{';
    bool first = true;
    for (auto it = v.begin(); it != v.end(); ++it) {
      if (!first) out += ',';
      first = false;
      newline(out, level + 1);
      appendJsonString(out, it.key());
      out += ": ";
      writePretty(out, it.value(), level + 1);
    }
    newline(out, level);
    out += '}';
  } else if (v.is_array()) {
    if (v.empty()) {
      out += "[]";
      return;
    }
    out += '[';
    bool first = true;
    for (const auto& e : v) {
      if (!first) out += ',';
      first = false;
      newline(out, level + 1);
      writePretty(out, e, level + 1);
    }
    newline(out, level);
    out += ']';
  } else {
    appendNumberOrScalar(out, v);
  }
}

// Builds the tree from the parser's events with an explicit stack, so that the nesting depth is
// known at every container and hostile text cannot drive the depth without limit.
class TreeBuilder {
 public:
  explicit TreeBuilder(Json& root) : root_(root) {}

  bool null() { return add(nullptr); }
  bool boolean(bool v) { return add(v); }
  bool number_integer(Json::number_integer_t v) { return add(v); }
  bool number_unsigned(Json::number_unsigned_t v) { return add(v); }
  bool number_float(Json::number_float_t v, const std::string&) { return add(v); }
  bool string(Json::string_t& v) { return add(std::move(v)); }
  bool binary(Json::binary_t&) { return add(nullptr); }
  bool start_object(std::size_t) { return open(Json::object()); }
  bool key(Json::string_t& k) {
    key_ = std::move(k);
    return true;
  }
  bool end_object() {
    stack_.pop_back();
    return true;
  }
  bool start_array(std::size_t) { return open(Json::array()); }
  bool end_array() {
    stack_.pop_back();
    return true;
  }
  bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception&) {
    throw ValueError("invalid JSON text at byte " + std::to_string(position));
  }

 private:
  Json* place(Json&& v) {
    if (stack_.empty()) {
      root_ = std::move(v);
      return &root_;
    }
    Json& top = *stack_.back();
    if (top.is_array()) {
      top.push_back(std::move(v));
      return &top.back();
    }
    // A repeated key keeps its first place and takes the later value.
    Json& slot = top[key_];
    slot = std::move(v);
    return &slot;
  }
  template <typename T>
  bool add(T&& v) {
    place(Json(std::forward<T>(v)));
    return true;
  }
  bool open(Json&& container) {
    if (stack_.size() >= static_cast<size_t>(kJsonMaxDepth)) throw ValueError("JSON text nested too deeply");
    stack_.push_back(place(std::move(container)));
    return true;
  }

  Json& root_;
  std::vector<Json*> stack_;
  std::string key_;
};

// The value of a JSON integer as int32, or nullopt-like false when it is not an integer.
bool integerValue(const Json& v, int32_t& out) {
  if (v.is_number_unsigned()) {
    uint64_t u = v.get<uint64_t>();
    if (u > static_cast<uint64_t>(std::numeric_limits<int32_t>::max()))
      throw OverflowError("integer " + std::to_string(u) + " does not fit in 32 bits");
    out = static_cast<int32_t>(u);
    return true;
  }
  if (v.is_number_integer()) {
    int64_t i = v.get<int64_t>();
    if (i < std::numeric_limits<int32_t>::min() || i > std::numeric_limits<int32_t>::max())
      throw OverflowError("integer " + std::to_string(i) + " does not fit in 32 bits");
    out = static_cast<int32_t>(i);
    return true;
  }
  return false;
}

}  // namespace

void appendJsonString(std::string& out, std::string_view s) {
  static const char hex[] = "0123456789abcdef";
  out += '"';
  size_t i = 0;
  while (i < s.size()) {
    // Runs of bytes that need nothing go out whole.
    size_t end = plainRunEnd(s, i);
    out.append(s.data() + i, end - i);
    i = end;
    if (i == s.size()) break;
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c >= 0x80) {
      size_t n = utf8SequenceLength(s, i);
      if (n == 0) {
        out += "\xEF\xBF\xBD";  // U+FFFD for each byte that starts no valid sequence
        ++i;
      } else {
        out.append(s.data() + i, n);
        i += n;
      }
      continue;
    }
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        out += "\\u00";
        out += hex[c >> 4];
        out += hex[c & 15];
    }
    ++i;
  }
  out += '"';
}

void appendJsonText(std::string& out, const Json& v) {
  out.reserve(out.size() + compactTextBound(v));
  writeCompact(out, v);
}

std::string jsonText(const Json& v) {
  // Sized once: a large text is written straight into its final buffer instead of being copied
  // each time it outgrows one (the room reserved past the end is never touched).
  std::string out;
  out.reserve(compactTextBound(v));
  writeCompact(out, v);
  return out;
}

std::string jsonPrettyText(const Json& v) {
  std::string out;
  writePretty(out, v, 0);
  return out;
}

Json parseJson(std::string_view text) {
  Json root;
  TreeBuilder builder(root);
  Json::sax_parse(text.begin(), text.end(), &builder, nlohmann::detail::input_format_t::json, true);
  return root;
}

const Json* jsonGet(const Json& obj, std::string_view key) {
  if (!obj.is_object()) return nullptr;
  auto it = obj.find(key);
  return it == obj.end() ? nullptr : &*it;
}

bool jsonHas(const Json& obj, std::string_view key) {
  return jsonGet(obj, key) != nullptr;
}

double jsonAsNumber(const Json& v, double def) {
  return v.is_number() ? v.get<double>() : def;
}

int32_t jsonAsInt(const Json& v, int32_t def) {
  int32_t out;
  return integerValue(v, out) ? out : def;
}

bool jsonAsBool(const Json& v, bool def) {
  return v.is_boolean() ? v.get<bool>() : def;
}

std::string jsonAsString(const Json& v, std::string_view def) {
  return v.is_string() ? v.get<std::string>() : std::string(def);
}

double jsonNumber(const Json& obj, std::string_view key, double def) {
  const Json* v = jsonGet(obj, key);
  return v ? jsonAsNumber(*v, def) : def;
}

int32_t jsonInt(const Json& obj, std::string_view key, int32_t def) {
  const Json* v = jsonGet(obj, key);
  if (!v) return def;
  int32_t out;
  try {
    return integerValue(*v, out) ? out : def;
  } catch (const OverflowError&) {
    throw OverflowError("the value of \"" + std::string(key) + "\" does not fit in 32 bits");
  }
}

bool jsonBool(const Json& obj, std::string_view key, bool def) {
  const Json* v = jsonGet(obj, key);
  return v ? jsonAsBool(*v, def) : def;
}

std::string jsonString(const Json& obj, std::string_view key, std::string_view def) {
  const Json* v = jsonGet(obj, key);
  return v ? jsonAsString(*v, def) : std::string(def);
}

const Json* jsonArray(const Json& obj, std::string_view key) {
  const Json* v = jsonGet(obj, key);
  return v && v->is_array() ? v : nullptr;
}

const Json* jsonObject(const Json& obj, std::string_view key) {
  const Json* v = jsonGet(obj, key);
  return v && v->is_object() ? v : nullptr;
}

}  // namespace mirsel
