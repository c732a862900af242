#include "base/json.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "base/errors.h"
#include "base/floattext.h"
#include "base/hugepages.h"
#include "base/jsontree.h"
#include "base/utf8.h"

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

// The (key, value) pairs of an object as the plain sequence they are stored in.
using Members = Json::object_t::Container;

// The keys of one object being built, hashed, so that each key is found in constant time however
// many the object holds. Small objects are searched directly; the table is made at the 16th key.
class KeyIndex {
 public:
  // The index of key in members, or npos; members are the object's (key, value) pairs.
  size_t find(const Members& members, std::string_view key) {
    if (members.size() < kDirectLimit) {
      for (size_t i = 0; i < members.size(); ++i)
        if (members[i].first == key) return i;
      return npos;
    }
    if (slots_.empty()) rebuild(members);
    size_t mask = slots_.size() - 1;
    for (size_t s = hashOf(key) & mask;; s = (s + 1) & mask) {
      uint32_t at = slots_[s];
      if (at == 0) return npos;
      if (members[at - 1].first == key) return at - 1;
    }
  }
  // Records that members' last pair was just appended.
  void added(const Members& members) {
    if (members.size() < kDirectLimit) return;
    if (slots_.empty() || members.size() * 2 > slots_.size()) {
      rebuild(members);
      return;
    }
    insert(members, members.size() - 1);
  }

  static constexpr size_t npos = static_cast<size_t>(-1);

 private:
  static constexpr size_t kDirectLimit = 16;
  static size_t hashOf(std::string_view key) { return std::hash<std::string_view>{}(key); }
  void insert(const Members& members, size_t i) {
    size_t mask = slots_.size() - 1;
    size_t s = hashOf(members[i].first) & mask;
    while (slots_[s] != 0) s = (s + 1) & mask;
    slots_[s] = static_cast<uint32_t>(i + 1);
  }
  void rebuild(const Members& members) {
    size_t size = 64;
    while (size < members.size() * 4) size *= 2;
    slots_.assign(size, 0);
    for (size_t i = 0; i < members.size(); ++i) insert(members, i);
  }
  std::vector<uint32_t> slots_;
};

// Builds the tree from the parser's events with an explicit stack, so that the nesting depth is
// known at every container and hostile text cannot drive the depth without limit. Every value
// counts against the budget as it is made.
class TreeBuilder {
 public:
  TreeBuilder(Json& root, const JsonBudget& budget) : root_(root), budget_(budget), left_(budget.values) {}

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
  bool end_object() { return close(); }
  bool start_array(std::size_t) { return open(Json::array()); }
  bool end_array() { return close(); }

 private:
  struct Frame {
    Json* node;
    KeyIndex keys;
    size_t maxElements = static_cast<size_t>(-1);
  };

  Json* place(Json&& v) {
    if (--left_ < 0) throw JsonLimitError("JSON text holds too many values");
    if (stack_.empty()) {
      root_ = std::move(v);
      return &root_;
    }
    Frame& top = stack_.back();
    if (top.node->is_array()) {
      auto& elements = top.node->get_ref<Json::array_t&>();
      if (elements.size() >= top.maxElements) throw JsonLimitError("JSON list too long");
      elements.push_back(std::move(v));
      return &elements.back();
    }
    Members& members = top.node->get_ref<Json::object_t&>();
    // A repeated key keeps its first place and takes the later value.
    size_t at = top.keys.find(members, key_);
    if (at != KeyIndex::npos) {
      members[at].second = std::move(v);
      return &members[at].second;
    }
    if (members.size() == members.capacity()) grow(members);
    members.emplace_back(std::move(key_), std::move(v));
    top.keys.added(members);
    return &members.back().second;
  }
  // A (key, value) pair has a constant key, so the vector would copy every pair, values and all
  // their subtrees, each time it grows: the keys are copied and the values moved instead.
  static void grow(Members& members) {
    Members grown;
    grown.reserve(std::max<size_t>(8, 2 * members.capacity()));
    for (auto& [key, value] : members) grown.emplace_back(key, std::move(value));
    members.swap(grown);
  }
  template <typename T>
  bool add(T&& v) {
    place(Json(std::forward<T>(v)));
    return true;
  }
  bool open(Json&& container) {
    if (stack_.size() >= static_cast<size_t>(kJsonMaxDepth)) throw JsonLimitError("JSON text nested too deeply");
    // The key of a member is kept until the next one is read, so a list of the root object still
    // knows its name while its elements come.
    size_t maxElements = static_cast<size_t>(-1);
    if (stack_.size() == 1 && rootIsObject() && container.is_array())
      for (const auto& [name, most] : budget_.rootLists)
        if (name == key_) maxElements = most;
    Json* node = place(std::move(container));
    stack_.push_back(Frame{node, {}, maxElements});
    return true;
  }
  bool close() {
    stack_.pop_back();
    return true;
  }

  bool rootIsObject() const { return stack_.front().node->is_object(); }

  Json& root_;
  const JsonBudget& budget_;
  int64_t left_;
  std::vector<Frame> stack_;
  std::string key_;
};

// Reads JSON text straight from the buffer and hands each value to the tree builder. Strings are
// found with the word-at-a-time scan of the writer and copied once, whole runs at a time, so the
// long Base64 columns of a project cost little more than a copy. Positions in error messages count
// bytes as a reader that had just taken the offending byte would: one past it, and one past the end
// for text that stops short; a token that is whole but out of place counts to its end.
class JsonTextReader {
 public:
  JsonTextReader(std::string_view text, TreeBuilder& builder) : s_(text), b_(builder) {}

  void run() {
    skipByteOrderMark();
    // The kinds of the open containers: true for an object.
    std::vector<bool> open;
    Tok t = next();
    for (;;) {
      // A value is expected here (t is its first token).
      switch (t) {
        case Tok::beginObject:
          b_.start_object(static_cast<size_t>(-1));
          t = next();
          if (t == Tok::endObject) {
            b_.end_object();
            break;
          }
          if (t != Tok::string) fail(tokEnd_);
          b_.key(str_);
          if (next() != Tok::colon) fail(tokEnd_);
          open.push_back(true);
          t = next();
          continue;
        case Tok::beginArray:
          b_.start_array(static_cast<size_t>(-1));
          t = next();
          if (t == Tok::endArray) {
            b_.end_array();
            break;
          }
          open.push_back(false);
          continue;
        case Tok::string:
          b_.string(str_);
          break;
        case Tok::integer:
          b_.number_integer(int_);
          break;
        case Tok::unsignedInteger:
          b_.number_unsigned(uint_);
          break;
        case Tok::floating:
          b_.number_float(float_, kNoText);
          break;
        case Tok::literalTrue:
          b_.boolean(true);
          break;
        case Tok::literalFalse:
          b_.boolean(false);
          break;
        case Tok::literalNull:
          b_.null();
          break;
        default:
          fail(tokEnd_);
      }
      // A value is complete: close containers for as long as their ends follow.
      for (;;) {
        if (open.empty()) {
          if (next() != Tok::end) fail(tokEnd_);
          return;
        }
        t = next();
        if (open.back()) {
          if (t == Tok::comma) {
            if (next() != Tok::string) fail(tokEnd_);
            b_.key(str_);
            if (next() != Tok::colon) fail(tokEnd_);
            t = next();
            break;
          }
          if (t != Tok::endObject) fail(tokEnd_);
          b_.end_object();
        } else {
          if (t == Tok::comma) {
            t = next();
            break;
          }
          if (t != Tok::endArray) fail(tokEnd_);
          b_.end_array();
        }
        open.pop_back();
      }
    }
  }

 private:
  enum class Tok {
    beginObject,
    endObject,
    beginArray,
    endArray,
    colon,
    comma,
    string,
    integer,
    unsignedInteger,
    floating,
    literalTrue,
    literalFalse,
    literalNull,
    end,
  };

  [[noreturn]] static void fail(size_t position) {
    throw ValueError("invalid JSON text at byte " + std::to_string(position));
  }

  // A zero byte ends the text as its end does.
  bool atEnd(size_t i) const { return i >= s_.size() || s_[i] == '\0'; }
  unsigned char at(size_t i) const { return static_cast<unsigned char>(s_[i]); }

  void skipByteOrderMark() {
    if (s_.empty() || at(0) != 0xEF) return;
    if (s_.size() < 2 || at(1) != 0xBB) fail(2);
    if (s_.size() < 3 || at(2) != 0xBF) fail(3);
    i_ = 3;
  }

  Tok next() {
    while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\n' || s_[i_] == '\r' || s_[i_] == '\t')) ++i_;
    if (atEnd(i_)) {
      tokEnd_ = i_ + 1;
      return Tok::end;
    }
    const size_t start = i_;
    const char c = s_[i_];
    Tok t;
    if (singleCharToken(c, &t)) {
      ++i_;
    } else if (c == '"') {
      t = Tok::string;
      readString();
    } else if (c == 't' || c == 'f' || c == 'n') {
      t = c == 't' ? Tok::literalTrue : c == 'f' ? Tok::literalFalse : Tok::literalNull;
      readLiteral(c == 't' ? "true" : c == 'f' ? "false" : "null");
    } else if (c == '-' || (c >= '0' && c <= '9')) {
      t = readNumber();
    } else {
      fail(start + 1);
    }
    tokEnd_ = i_;
    return t;
  }

  // The punctuation tokens, one character each, looked up by the character.
  static bool singleCharToken(char c, Tok* t) {
    static constexpr std::array<int8_t, 256> kTable = [] {
      std::array<int8_t, 256> table{};
      table.fill(-1);
      const std::string_view chars = "{}[]:,";
      for (size_t i = 0; i < chars.size(); ++i) table[static_cast<unsigned char>(chars[i])] = static_cast<int8_t>(i);
      return table;
    }();
    static constexpr Tok kTokens[] = {Tok::beginObject, Tok::endObject, Tok::beginArray,
                                      Tok::endArray,    Tok::colon,     Tok::comma};
    const int8_t at = kTable[static_cast<unsigned char>(c)];
    if (at < 0) return false;
    *t = kTokens[at];
    return true;
  }

  void readLiteral(std::string_view word) {
    for (char c : word) {
      if (i_ >= s_.size() || s_[i_] != c) fail(i_ + 1);
      ++i_;
    }
  }

  // Four hex digits at i_, as a number.
  uint32_t readHex4() {
    uint32_t v = 0;
    for (int k = 0; k < 4; ++k) {
      if (i_ >= s_.size()) fail(i_ + 1);
      char c = s_[i_];
      uint32_t d;
      if (c >= '0' && c <= '9')
        d = static_cast<uint32_t>(c - '0');
      else if (c >= 'a' && c <= 'f')
        d = static_cast<uint32_t>(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F')
        d = static_cast<uint32_t>(c - 'A' + 10);
      else
        fail(i_ + 1);
      v = v << 4 | d;
      ++i_;
    }
    return v;
  }

  void readEscape() {
    // s_[i_] is the backslash.
    ++i_;
    if (i_ >= s_.size()) fail(i_ + 1);
    char c = s_[i_++];
    switch (c) {
      case '"':
        str_ += '"';
        return;
      case '\\':
        str_ += '\\';
        return;
      case '/':
        str_ += '/';
        return;
      case 'b':
        str_ += '\b';
        return;
      case 'f':
        str_ += '\f';
        return;
      case 'n':
        str_ += '\n';
        return;
      case 'r':
        str_ += '\r';
        return;
      case 't':
        str_ += '\t';
        return;
      case 'u':
        break;
      default:
        fail(i_);
    }
    uint32_t cp = readHex4();
    if (cp >= 0xDC00 && cp <= 0xDFFF) fail(i_);
    if (cp >= 0xD800 && cp <= 0xDBFF) {
      if (i_ >= s_.size() || s_[i_] != '\\') fail(i_ + 1);
      ++i_;
      if (i_ >= s_.size() || s_[i_] != 'u') fail(i_ + 1);
      ++i_;
      uint32_t low = readHex4();
      if (low < 0xDC00 || low > 0xDFFF) fail(i_);
      cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
    }
    appendUtf8(str_, cp);
  }

  // The bytes of a multi-byte UTF-8 sequence at i_ checked one by one, as they would be read.
  void readUtf8Sequence() {
    const unsigned char c = at(i_);
    unsigned char lo = 0x80, hi = 0xBF;
    size_t more;
    if (c >= 0xC2 && c <= 0xDF) {
      more = 1;
    } else if (c >= 0xE0 && c <= 0xEF) {
      more = 2;
      if (c == 0xE0) lo = 0xA0;
      if (c == 0xED) hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      more = 3;
      if (c == 0xF0) lo = 0x90;
      if (c == 0xF4) hi = 0x8F;
    } else {
      fail(i_ + 1);
    }
    const size_t start = i_++;
    for (size_t k = 0; k < more; ++k) {
      if (i_ >= s_.size()) fail(i_ + 1);
      unsigned char d = at(i_);
      if (d < lo || d > hi) fail(i_ + 1);
      lo = 0x80;
      hi = 0xBF;
      ++i_;
    }
    str_.append(s_.data() + start, i_ - start);
  }

  void readString() {
    str_.clear();
    ++i_;  // the opening quote
    for (;;) {
      size_t end = plainRunEnd(s_, i_);
      if (str_.empty() && end - i_ >= kLargeString) {
        // A column of megabytes: fresh memory taken in large pages faults far less often.
        str_.reserve(end - i_);
        adviseHugePages(str_.data(), str_.capacity());
      }
      str_.append(s_.data() + i_, end - i_);
      i_ = end;
      if (i_ >= s_.size()) fail(i_ + 1);
      unsigned char c = at(i_);
      if (c == '"') {
        ++i_;
        return;
      }
      if (c == '\\') {
        readEscape();
      } else if (c >= 0x80) {
        readUtf8Sequence();
      } else {
        fail(i_ + 1);  // a control character
      }
    }
  }

  bool digitAt(size_t i) const { return i < s_.size() && s_[i] >= '0' && s_[i] <= '9'; }

  Tok readNumber() {
    const size_t start = i_;
    bool negative = s_[i_] == '-';
    if (negative) {
      ++i_;
      if (!digitAt(i_)) fail(i_ + 1);
    }
    if (s_[i_] == '0') {
      ++i_;
    } else {
      while (digitAt(i_)) ++i_;
    }
    bool integral = true;
    if (i_ < s_.size() && s_[i_] == '.') {
      integral = false;
      ++i_;
      if (!digitAt(i_)) fail(i_ + 1);
      while (digitAt(i_)) ++i_;
    }
    if (i_ < s_.size() && (s_[i_] == 'e' || s_[i_] == 'E')) {
      integral = false;
      ++i_;
      if (i_ < s_.size() && (s_[i_] == '+' || s_[i_] == '-')) ++i_;
      if (!digitAt(i_)) fail(i_ + 1);
      while (digitAt(i_)) ++i_;
    }
    const char* first = s_.data() + start;
    const char* last = s_.data() + i_;
    if (integral) {
      if (negative) {
        auto r = std::from_chars(first, last, int_);
        if (r.ec == std::errc()) return Tok::integer;
      } else {
        auto r = std::from_chars(first, last, uint_);
        if (r.ec == std::errc()) return Tok::unsignedInteger;
      }
    }
    auto r = std::from_chars(first, last, float_);
    if (r.ec == std::errc::result_out_of_range) {
      // Below the range of binary64 the text reads as the C library reads it (the nearest tiny
      // value or zero); above it there is no number to hold.
      std::string copy(first, last);
      float_ = std::strtod(copy.c_str(), nullptr);
      if (!std::isfinite(float_)) fail(i_);
    }
    return Tok::floating;
  }

  inline static const std::string kNoText;
  static constexpr size_t kLargeString = size_t{1} << 20;

  std::string_view s_;
  TreeBuilder& b_;
  size_t i_ = 0;
  size_t tokEnd_ = 0;
  std::string str_;
  int64_t int_ = 0;
  uint64_t uint_ = 0;
  double float_ = 0;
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
  // The parser holds an integer token beyond 64 bits as a float; it is an integer out of range
  // like any other, not a float that integer keys pass over. Floats that size are taken the same.
  if (v.is_number_float()) {
    const double d = v.get<double>();
    if (std::fabs(d) >= 0x1p63 && std::isfinite(d) && d == std::trunc(d))
      throw OverflowError("integer " + jsonText(v) + " does not fit in 32 bits");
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

Json parseJson(std::string_view text, int64_t maxValues) {
  JsonBudget budget;
  budget.values = maxValues;
  return parseJson(text, budget);
}

Json parseJson(std::string_view text, const JsonBudget& budget) {
  Json root;
  try {
    TreeBuilder builder(root, budget);
    JsonTextReader(text, builder).run();
  } catch (...) {
    // The partial tree may be most of the memory there is: it goes before the error travels on.
    releaseJson(root);
    throw;
  }
  return root;
}

void releaseJson(Json& v) noexcept {
  // Depth-first from the last child: a container is destroyed only once it is empty, when its
  // destructor has nothing to set aside. The path down is kept in a fixed array.
  Json* path[kJsonMaxDepth + 1];
  size_t depth = 0;
  path[0] = &v;
  for (;;) {
    Json& node = *path[depth];
    Json* child = nullptr;
    if (node.is_array()) {
      auto& elements = node.get_ref<Json::array_t&>();
      if (!elements.empty()) {
        child = &elements.back();
        if (!child->is_structured() || child->empty() || depth == kJsonMaxDepth) {
          elements.pop_back();
          continue;
        }
      }
    } else if (node.is_object()) {
      Members& members = node.get_ref<Json::object_t&>();
      if (!members.empty()) {
        child = &members.back().second;
        if (!child->is_structured() || child->empty() || depth == kJsonMaxDepth) {
          members.pop_back();
          continue;
        }
      }
    }
    if (child) {
      path[++depth] = child;
      continue;
    }
    // node is empty or a scalar: drop it from its parent, or end at the root.
    if (depth == 0) break;
    --depth;
  }
  v = nullptr;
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

int32_t jsonAsInt32Or(const Json& v, int32_t def) {
  if (v.is_number_unsigned()) {
    const uint64_t u = v.get<uint64_t>();
    return u <= static_cast<uint64_t>(std::numeric_limits<int32_t>::max()) ? static_cast<int32_t>(u) : def;
  }
  if (v.is_number_integer()) {
    const int64_t i = v.get<int64_t>();
    return i >= std::numeric_limits<int32_t>::min() && i <= std::numeric_limits<int32_t>::max()
               ? static_cast<int32_t>(i)
               : def;
  }
  return def;
}

int32_t jsonInt32Or(const Json& obj, std::string_view key, int32_t def) {
  const Json* v = jsonGet(obj, key);
  return v ? jsonAsInt32Or(*v, def) : def;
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
