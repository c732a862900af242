// JSON of toolpath entries; the moves travel as Base64 columns of little-endian binary64 values,
// with the sparse columns (arcs, rates, powers, dwells) holding only the moves that need them.
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "base/base64.h"
#include "base/errors.h"
#include "base/hugepages.h"
#include "base/sidebyside.h"
#include "base/jsontree.h"
#include "document/docjson.h"
#include "document/toolpathentry.h"
#include "tools/tool.h"

namespace mirsel {

namespace {

void putDouble(char* out, double v) {
  uint64_t bits = std::bit_cast<uint64_t>(v);
  for (int k = 0; k < 8; ++k) out[k] = static_cast<char>(bits >> (8 * k));
}

double getDouble(const char* in) {
  uint64_t bits = 0;
  for (int k = 7; k >= 0; --k) bits = bits << 8 | static_cast<unsigned char>(in[k]);
  return std::bit_cast<double>(bits);
}

// Little-endian binary64 values appended to a byte string.
struct FloatColumn {
  std::string bytes;
  void add(double v) {
    size_t at = bytes.size();
    bytes.resize(at + 8);
    putDouble(bytes.data() + at, v);
  }
};

// The move index a sparse column names, or -1 when it names no move of n.
int64_t columnIndex(double v, size_t n) {
  // Truncation toward zero; NaN and values beyond the range fail the comparisons.
  if (!(v > -1.0 && v < static_cast<double>(n))) return -1;
  return static_cast<int64_t>(v);
}

// Decodes a Base64 column and calls fn(index, values...) for every complete group of `width` values.
// A string member as it stands in the tree (empty when absent or of another kind): the columns
// are megabytes long and are decoded from where they are rather than copied first.
std::string_view stringMember(const Json& node, std::string_view key) {
  const Json* v = jsonGet(node, key);
  if (!v || !v->is_string()) return {};
  return v->get_ref<const std::string&>();
}

template <typename Fn>
void readSparse(const Json& node, std::string_view key, size_t width, size_t n, Fn fn) {
  std::string bytes = base64Decode(stringMember(node, key));
  size_t groups = bytes.size() / (8 * width);
  for (size_t g = 0; g < groups; ++g) {
    const char* p = bytes.data() + g * 8 * width;
    int64_t idx = columnIndex(getDouble(p), n);
    if (idx >= 0) fn(static_cast<size_t>(idx), p + 8);
  }
}

// The value of each Base64 character, 0xFF for bytes outside the alphabet ("=" among them).
constexpr std::array<uint8_t, 256> kBase64Values = [] {
  std::array<uint8_t, 256> t{};
  t.fill(0xFF);
  const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (int i = 0; i < 64; ++i) t[static_cast<unsigned char>(alphabet[i])] = static_cast<uint8_t>(i);
  return t;
}();

// The end points of n moves decoded from their Base64 column of exactly 32 characters a move
// (three binary64 values) straight into moves, which receives n moves of the given kinds (all
// known). False, with moves left empty, at a character outside the alphabet: the column is then
// read the long way, which tells padding from damage.
bool decodePoints(std::string_view text, std::string_view kinds, size_t n, std::vector<Move>& moves) {
  reserveLarge(moves, n);
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  for (size_t i = 0; i < n; ++i, p += 32) {
    char bytes[24];
    unsigned bad = 0;
    for (int g = 0; g < 8; ++g) {
      const unsigned a = kBase64Values[p[4 * g]], b = kBase64Values[p[4 * g + 1]];
      const unsigned c = kBase64Values[p[4 * g + 2]], d = kBase64Values[p[4 * g + 3]];
      bad |= a | b | c | d;
      const uint32_t v = a << 18 | b << 12 | c << 6 | d;
      bytes[3 * g] = static_cast<char>(v >> 16);
      bytes[3 * g + 1] = static_cast<char>(v >> 8);
      bytes[3 * g + 2] = static_cast<char>(v);
    }
    if (bad & 0x80) {
      moves.clear();
      return false;
    }
    Move& m = moves.emplace_back();
    m.kind = static_cast<MoveKind>(kinds[i]);
    m.x = getDouble(bytes);
    m.y = getDouble(bytes + 8);
    m.z = getDouble(bytes + 16);
  }
  return true;
}

enum class RateSlot { stepover, passDepth, power, feed };

struct LegacyKey {
  const char* key;
  RateSlot slot;
};

}  // namespace

std::string floatsToBase64(const std::vector<double>& values) {
  std::string bytes(values.size() * 8, '\0');
  for (size_t i = 0; i < values.size(); ++i) putDouble(bytes.data() + 8 * i, values[i]);
  return base64Encode(bytes);
}

std::vector<double> floatsFromBase64(std::string_view text) {
  std::string bytes = base64Decode(text);
  std::vector<double> out(bytes.size() / 8);
  for (size_t i = 0; i < out.size(); ++i) out[i] = getDouble(bytes.data() + 8 * i);
  return out;
}

Json movesToJson(const ToolpathData& tp) {
  return movesToJson(tp.moves, tp.time);
}

Json movesToJson(const std::vector<Move>& moves, double seconds) {
  size_t n = moves.size();
  std::string kinds(n, '\0');
  std::string pts(n * 24, '\0');
  FloatColumn arcs, feeds, powers, dwells;
  for (size_t i = 0; i < n; ++i) {
    const Move& m = moves[i];
    kinds[i] = static_cast<char>(m.kind);
    putDouble(pts.data() + 24 * i, m.x);
    putDouble(pts.data() + 24 * i + 8, m.y);
    putDouble(pts.data() + 24 * i + 16, m.z);
    double index = static_cast<double>(i);
    if (m.kind == MoveKind::arcCw || m.kind == MoveKind::arcCcw) {
      arcs.add(index);
      arcs.add(m.cx);
      arcs.add(m.cy);
    }
    // NaN counts as not 0, so it is kept.
    if (!(m.rate == 0)) {
      feeds.add(index);
      feeds.add(m.rate);
    }
    if (!(m.power == 0)) {
      powers.add(index);
      powers.add(m.power);
    }
    if (!(m.dwell == 0)) {
      dwells.add(index);
      dwells.add(m.dwell);
    }
  }
  Json o = Json::object();
  o["n"] = static_cast<int64_t>(n);
  o["kinds"] = base64Encode(kinds);
  o["pts"] = base64Encode(pts);
  o["arcs"] = base64Encode(arcs.bytes);
  o["feeds"] = base64Encode(feeds.bytes);
  o["seconds"] = seconds;
  if (!powers.bytes.empty()) o["powers"] = base64Encode(powers.bytes);
  if (!dwells.bytes.empty()) o["dwells"] = base64Encode(dwells.bytes);
  return o;
}

bool movesFromJson(ToolpathData& tp, const Json& node) {
  if (!node.is_object()) return false;
  int32_t n32 = jsonInt(node, "n");
  if (n32 < 1) return false;
  size_t n = static_cast<size_t>(n32);
  std::string kinds = base64Decode(stringMember(node, "kinds"));
  std::string_view ptsText = stringMember(node, "pts");
  // A move list cut off at a bad kind is no use to anyone: the toolpath is read without moves.
  const bool kindsKnown =
      std::all_of(kinds.begin(), kinds.end(), [](char k) { return static_cast<unsigned char>(k) <= 4; });
  std::vector<Move> moves;
  if (kinds.size() == n && ptsText.size() == 32 * n && kindsKnown && decodePoints(ptsText, kinds, n, moves)) {
    // The whole column decoded in place, the usual case.
  } else {
    std::string pts = base64Decode(ptsText);
    if (kinds.size() != n || pts.size() / 8 != 3 * n || !kindsKnown) return false;
    moves.resize(n);
    for (size_t i = 0; i < n; ++i) {
      Move& m = moves[i];
      m.kind = static_cast<MoveKind>(kinds[i]);
      const char* p = pts.data() + 24 * i;
      m.x = getDouble(p);
      m.y = getDouble(p + 8);
      m.z = getDouble(p + 16);
    }
  }
  readSparse(node, "arcs", 3, n, [&](size_t i, const char* p) {
    moves[i].cx = getDouble(p);
    moves[i].cy = getDouble(p + 8);
  });
  readSparse(node, "feeds", 2, n, [&](size_t i, const char* p) { moves[i].rate = getDouble(p); });
  readSparse(node, "powers", 2, n, [&](size_t i, const char* p) { moves[i].power = getDouble(p); });
  readSparse(node, "dwells", 2, n, [&](size_t i, const char* p) { moves[i].dwell = getDouble(p); });
  tp.moves = std::move(moves);
  tp.time = jsonNumber(node, "seconds");
  return true;
}

Json toolpathToJson(const ToolpathData& tp) {
  Json o = toolpathToJsonWithoutMoves(tp);
  if (!tp.moves.empty()) o["moves"] = movesToJson(tp);
  return o;
}

Json toolpathToJsonWithoutMoves(const ToolpathData& tp) {
  Json o = Json::object();
  o["id"] = tp.id;
  o["name"] = tp.name;
  o["opKind"] = tp.opKind;
  // A toolpath always has its tool once calculated; an empty object still reads back as a tool.
  o["tool"] = tp.tool ? toolToJson(*tp.tool) : Json::object();
  o["visible"] = tp.visible;
  o["enabled"] = tp.enabled;
  o["color"] = Json::array(
      {static_cast<double>(tp.color[0]), static_cast<double>(tp.color[1]), static_cast<double>(tp.color[2])});
  o["params"] = tp.params ? *tp.params : Json::object();
  Json ids = Json::array();
  for (int32_t id : tp.sourceIds) ids.push_back(id);
  o["sourceIds"] = std::move(ids);
  o["safeZ"] = tp.safeZ;
  o["homeX"] = tp.homeX;
  o["homeY"] = tp.homeY;
  o["homeZ"] = tp.homeZ;
  o["side"] = tp.side;
  o["sourceHash"] = tp.sourceHash;
  o["sourceHashVersion"] = kSourceHashVersion;
  o["projected"] = tp.projected;
  o["rested"] = tp.rested;
  if (tp.sheet != 0) o["sheet"] = tp.sheet;
  if (tp.colorSet) o["colorSet"] = true;
  if (!(tp.burnDepth == 0)) o["burnDepth"] = tp.burnDepth;
  if (tp.avoidLeftOut > 0) o["avoidLeftOut"] = tp.avoidLeftOut;
  if (tp.avoidBlocked > 0) o["avoidBlocked"] = tp.avoidBlocked;
  if (tp.liftsInMaterial > 0) o["liftsInMaterial"] = tp.liftsInMaterial;
  if (tp.tabsDropped > 0) o["tabsDropped"] = tp.tabsDropped;
  if (tp.leadsDropped > 0) o["leadsDropped"] = tp.leadsDropped;
  if (tp.restEmptied) o["restEmptied"] = true;
  if (tp.spoilBoard == SpoilBoardMode::ask) o["spoilBoard"] = "ask";
  if (tp.spoilBoard == SpoilBoardMode::stop) o["spoilBoard"] = "stop";
  return o;
}

Toolpath toolpathFromJson(const Json& node) {
  if (!node.is_object()) throw ValueError("a toolpath entry is not a JSON object");
  const Json* toolNode = jsonGet(node, "tool");
  if (!toolNode) throw KeyError("key not found: \"tool\"");
  Toolpath tp = newToolpath(jsonString(node, "name"), jsonString(node, "opKind"), toolFromJson(*toolNode));
  ToolpathData& t = *tp;
  t.id = jsonInt(node, "id");
  t.visible = jsonBool(node, "visible", true);
  t.enabled = jsonBool(node, "enabled", true);
  if (const Json* c = jsonGet(node, "color")) {
    if (!c->is_array() || c->size() < 3) throw ValueError("a colour needs three numbers");
    for (size_t k = 0; k < 3; ++k) t.color[k] = colorComponent(jsonAsNumber((*c)[k]));
  }
  t.colorSet = jsonBool(node, "colorSet");
  if (const Json* p = jsonGet(node, "params")) t.params = std::make_shared<Json>(*p);
  ratesFromJson(t);
  if (const Json* ids = jsonArray(node, "sourceIds"))
    for (const Json& e : *ids) t.sourceIds.push_back(jsonAsInt(e));
  t.safeZ = jsonNumber(node, "safeZ", 5);
  t.homeX = jsonNumber(node, "homeX");
  t.homeY = jsonNumber(node, "homeY");
  t.homeZ = jsonNumber(node, "homeZ", 20);
  t.side = jsonInt(node, "side");
  t.sheet = jsonInt(node, "sheet");
  // A fingerprint of another make than ours would mark the toolpath out of date for nothing: it
  // counts as unknown and the first stale check adopts the current one.
  if (jsonInt32Or(node, "sourceHashVersion", 0) == kSourceHashVersion) t.sourceHash = jsonInt32Or(node, "sourceHash", 0);
  t.projected = jsonBool(node, "projected");
  t.rested = jsonBool(node, "rested");
  t.burnDepth = jsonNumber(node, "burnDepth");
  t.avoidLeftOut = jsonNumber(node, "avoidLeftOut");
  t.avoidBlocked = jsonInt(node, "avoidBlocked");
  t.liftsInMaterial = jsonInt(node, "liftsInMaterial");
  t.tabsDropped = jsonInt(node, "tabsDropped");
  t.leadsDropped = jsonInt(node, "leadsDropped");
  t.restEmptied = jsonBool(node, "restEmptied");
  std::string spoil = jsonString(node, "spoilBoard", "cut");
  t.spoilBoard = spoil == "stop" ? SpoilBoardMode::stop : spoil == "ask" ? SpoilBoardMode::ask : SpoilBoardMode::cut;
  if (t.restEmptied) {
    t.needsCalc = false;
  } else if (const Json* moves = jsonGet(node, "moves")) {
    t.needsCalc = !movesFromJson(t, *moves);
  } else {
    t.needsCalc = true;
  }
  return tp;
}

std::vector<Toolpath> toolpathsFromJson(const Json& list) {
  const size_t n = list.size();
  std::vector<const Json*> entries;
  entries.reserve(n);
  for (const Json& e : list) entries.push_back(&e);
  std::vector<Toolpath> out(n);
  runSideBySide(n, processorCount(), [&](size_t i) { out[i] = toolpathFromJson(*entries[i]); });
  return out;
}

void ratesFromJson(ToolpathData& tp) {
  if (!tp.params || !tp.params->is_object()) return;
  Json& params = *tp.params;
  auto pIt = params.find("p");
  if (pIt == params.end() || !pIt->is_object()) return;
  Json& p = *pIt;
  std::string op = jsonString(params, "op");
  static const std::vector<LegacyKey> kNone;
  static const std::vector<LegacyKey> kStepover = {{"stepover", RateSlot::stepover}};
  static const std::vector<LegacyKey> kStepDepth = {{"stepover", RateSlot::stepover}, {"passDepth", RateSlot::passDepth}};
  static const std::vector<LegacyKey> kLaserCut = {{"power", RateSlot::power}, {"speed", RateSlot::feed}};
  static const std::vector<LegacyKey> kLaserFill = {
      {"interval", RateSlot::stepover}, {"power", RateSlot::power}, {"speed", RateSlot::feed}};
  static const std::vector<LegacyKey> kLaserPicture = {{"interval", RateSlot::stepover}, {"speed", RateSlot::feed}};
  const std::vector<LegacyKey>& keys = op == "pocket" || op == "finish3d"   ? kStepover
                                       : op == "rough3d" || op == "chamfer" ? kStepDepth
                                       : op == "lasercut"                   ? kLaserCut
                                       : op == "laserfill"                  ? kLaserFill
                                       : op == "laserpicture"               ? kLaserPicture
                                                                            : kNone;
  std::vector<std::pair<RateSlot, double>> kept;
  for (const LegacyKey& k : keys) {
    auto it = p.find(k.key);
    if (it == p.end()) continue;
    double v = jsonAsNumber(*it);
    p.erase(it);
    if (v > 0) kept.emplace_back(k.slot, v);
  }
  if (kept.empty() || !tp.tool) return;
  auto formIt = params.find("form");
  Json* form = formIt != params.end() && formIt->is_object() ? &*formIt : nullptr;
  ToolRates rates = toolDefaultRates(*tp.tool);
  if (form && jsonBool(*form, "ratesCustom")) {
    const Json* stored = jsonGet(*form, "rates");
    rates = toolRatesFromJson(stored ? *stored : Json());
  }
  for (const auto& [slot, v] : kept) {
    switch (slot) {
      case RateSlot::stepover:
        rates.stepover = v;
        break;
      case RateSlot::passDepth:
        rates.passDepth = v;
        break;
      case RateSlot::power:
        rates.power = v;
        break;
      case RateSlot::feed:
        // The old key held mm/min whatever the tool's units.
        rates.feedRate = feedFromMmPerMin(v, tp.tool->feedUnits);
        break;
    }
  }
  if (form) {
    (*form)["rates"] = toolRatesToJson(rates);
    (*form)["ratesCustom"] = true;
  }
  applyToolRates(*tp.tool, rates);
}

}  // namespace mirsel
