// The LightBurn file itself: element access, numbers, names and the text grammars of the lists.
#include <cmath>
#include <limits>

#include "base/errors.h"
#include "base/floattext.h"
#include "base/text.h"
#include "importexport/lbrn2.h"

namespace mirsel {

// Turns the small text grammars of a LightBurn project into values, and some values back into
// text: layer names, cut kinds, and the vertex, primitive, tab and transform lists. The list
// parsers cut the text into pieces and put every decimal number through one finite-number check,
// so a malformed piece is dropped or keeps its default instead of stopping the read. A primitive
// index too large for 32 bits is the exception and throws. The functions share no state, so they
// can be called in any order.
int32_t xmlChild(const XmlDocument& doc, int32_t element, std::string_view tag) {
  if (element < 0) return -1;
  for (int32_t c = doc.nodes[static_cast<size_t>(element)].firstChild; c >= 0;
       c = doc.nodes[static_cast<size_t>(c)].nextSibling) {
    const XmlNode& n = doc.nodes[static_cast<size_t>(c)];
    if (n.kind == xkElement && n.name == tag) return c;
  }
  return -1;
}

double parseFloatOr(std::string_view text, double fallback) {
  double v = 0;
  if (!parseFloat(trimSpace(text), v) || !std::isfinite(v)) return fallback;
  return v;
}

std::string lbLayerName(int32_t index) {
  // Index 0 gives C00 and 29 gives C29; from 30 on the count restarts under T, so 30 gives T1.
  if (index < 30) {
    std::string digits = std::to_string(index);
    if (digits.size() < 2) digits.insert(0, 2 - digits.size(), '0');
    return "C" + digits;
  }
  return "T" + std::to_string(index - 29);
}

std::string lbNumber(double x) {
  // A value closer to zero than half the sixth decimal would round to zero anyway, so it goes out
  // as a plain 0 whatever its sign.
  if (std::fabs(x) < 5e-7) return "0";
  return formatFixedTrimmed(x, 6);
}

std::string lbKindName(LbCutKind kind) {
  switch (kind) {
    case LbCutKind::cut: return "Cut";
    case LbCutKind::scan: return "Scan";
    case LbCutKind::scanCut: return "Scan+Cut";
    case LbCutKind::offset: return "Offset";
    case LbCutKind::image: return "Image";
    case LbCutKind::tool: return "Tool";
  }
  return "Cut";
}

LbCutKind lbKindFromType(std::string_view type, bool insideImageSetting) {
  if (type == "Scan") return LbCutKind::scan;
  if (type == "Scan+Cut" || type == "ScanCut") return LbCutKind::scanCut;
  if (type == "Offset" || type == "OffsetFill" || type == "Offset Fill") return LbCutKind::offset;
  if (type == "Image") return LbCutKind::image;
  if (type == "Tool") return LbCutKind::tool;
  if (type == "Cut") return LbCutKind::cut;
  // An unknown or missing type falls back on where the setting stood: image inside an image
  // setting, cut elsewhere.
  return insideImageSetting ? LbCutKind::image : LbCutKind::cut;
}

LbOptimize defaultLbOptimize() {
  LbOptimize o;
  o.byPriority = true;
  o.innerToOuter = true;
  o.reduceTravel = true;
  o.allowReverse = true;
  o.overlapDist = 0.025;
  return o;
}

bool isLightBurnText(std::string_view text) {
  return text.substr(0, 4096).find("<LightBurnProject") != std::string_view::npos;
}

namespace {

// Sets `out` when `text` is one finite number.
bool readNumber(std::string_view text, double& out) {
  double v = 0;
  if (!parseFloat(trimSpace(text), v) || !std::isfinite(v)) return false;
  out = v;
  return true;
}

// False when the piece holds no valid x and y.
bool readVertPiece(std::string_view piece, LbVert& v) {
  // The piece is what follows a V. For "10 20c0x1c0y2" the position is read from "10 20", and the
  // rest splits at each c into "0x1" and "0y2", a two-character key followed by its number.
  const size_t c = piece.find('c');
  const std::vector<std::string_view> coords = splitSpace(piece.substr(0, c));
  if (coords.size() < 2) return false;
  const bool okX = readNumber(coords[0], v.p.x);
  const bool okY = readNumber(coords[1], v.p.y);
  if (c != std::string_view::npos) {
    double c0x = 0, c0y = 0, c1x = 0, c1y = 0;
    bool h0x = false, h0y = false, h1x = false, h1y = false;
    for (std::string_view frag : splitText(piece.substr(c + 1), 'c')) {
      if (frag.size() <= 2) continue;
      const std::string_view key = frag.substr(0, 2);
      double value = 0;
      if (!readNumber(frag.substr(2), value)) continue;
      if (key == "0x") c0x = value, h0x = true;
      else if (key == "0y") c0y = value, h0y = true;
      else if (key == "1x") c1x = value, h1x = true;
      else if (key == "1y") c1y = value, h1y = true;
    }
    // A handle counts only when both its halves were read; a lone x or y leaves the flag as it
    // was.
    if (h0x && h0y) v.c0 = {c0x, c0y}, v.hasC0 = true;
    if (h1x && h1y) v.c1 = {c1x, c1y}, v.hasC1 = true;
  }
  return okX && okY;
}

// Reads the decimal digits at `i`; false when there are none. Past 32 bits the whole read fails,
// as the number reader of the format does.
bool readIndex(std::string_view text, size_t& i, int32_t& out) {
  const size_t begin = i;
  int64_t v = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    v = v * 10 + (text[i] - '0');
    // Testing after each digit also keeps the 64-bit sum from overflowing on a long run of digits.
    if (v > std::numeric_limits<int32_t>::max()) throw ValueError("Parsed integer outside of valid range");
    ++i;
  }
  out = static_cast<int32_t>(v);
  return i > begin;
}

void skipBlanks(std::string_view text, size_t& i) {
  while (i < text.size() && text[i] == ' ') ++i;
}

}  // namespace

std::vector<LbVert> parseVertList(std::string_view text) {
  std::vector<LbVert> out;
  for (std::string_view piece : splitText(text, 'V')) {
    // Text that starts with V yields an empty piece before the first letter, which is no vertex.
    if (trimSpace(piece).empty()) continue;
    LbVert v;
    if (readVertPiece(piece, v)) out.push_back(v);
  }
  return out;
}

std::vector<LbPrim> parsePrimList(std::string_view text) {
  if (trimSpace(text) == "LineClosed") return {LbPrim{kLbLineClosed, 0, 0}};
  std::vector<LbPrim> out;
  size_t i = 0;
  while (i < text.size()) {
    const char k = text[i++];
    // Characters that open no primitive are stepped over one at a time, so "L0 1B1 2" gives L from
    // 0 to 1, then B from 1 to 2.
    if (std::string_view("ABCLQS").find(k) == std::string_view::npos) continue;
    LbPrim p{k, 0, 0};
    skipBlanks(text, i);
    if (!readIndex(text, i, p.a)) continue;
    skipBlanks(text, i);
    if (!readIndex(text, i, p.b)) continue;
    out.push_back(p);
  }
  return out;
}

std::vector<Vec2> parseLbTabs(std::string_view text) {
  std::vector<Vec2> out;
  for (std::string_view token : splitSpace(text)) {
    const std::vector<std::string_view> xy = splitText(token, ',');
    Vec2 p;
    if (xy.size() == 2 && readNumber(xy[0], p.x) && readNumber(xy[1], p.y)) out.push_back(p);
  }
  return out;
}

Affine2 parseLbXForm(std::string_view text) {
  const std::vector<std::string_view> t = splitSpace(text);
  Affine2 m;
  if (t.size() < 6) return m;
  double* slots[6] = {&m.a, &m.b, &m.c, &m.d, &m.e, &m.f};
  // A number that cannot be read leaves its slot at the default, because readNumber writes only on
  // success.
  for (size_t i = 0; i < 6; ++i) readNumber(t[i], *slots[i]);
  return m;
}

}  // namespace mirsel
