// Glyph outlines (glyf with composites, or the CFF reader) and horizontal metrics.
#include <algorithm>
#include <cmath>
#include <limits>

#include "fonts/cff.h"
#include "fonts/ttf.h"
#include "fonts/ttf_internal.h"

namespace mirsel {

using namespace fontbytes;

namespace {

constexpr int kMaxCompositeDepth = 9;
// The most points one glyph may gather: composites that fan out on every level would otherwise
// multiply a few hundred bytes into billions of points.
constexpr int64_t kMaxGlyphPoints = int64_t{1} << 20;

// Reads the flags and coordinates of a simple glyph's points. Each phase reads at most two bytes per
// point; where that many bytes lie inside the data, the phase reads them without a check per byte,
// and otherwise through the checked reads, which raise the bounds error where the data ends.
struct SimpleGlyphReader {
  std::string_view b;
  int64_t pos;
  int32_t count;
  std::vector<uint8_t>& flags;
  std::vector<GlyphPoint>& points;

  bool roomFor(int64_t bytes) const { return pos >= 0 && pos + bytes <= static_cast<int64_t>(b.size()); }

  void readFlags() {
    flags.resize(static_cast<size_t>(count));
    const size_t n = flags.size();
    size_t i = 0;
    if (roomFor(2 * int64_t{count})) {
      const uint8_t* p = reinterpret_cast<const uint8_t*>(b.data()) + pos;
      const uint8_t* const start = p;
      while (i < n) {
        const uint8_t flag = *p++;
        flags[i++] = flag;
        if (flag & 0x08) {
          size_t repeat = *p++;
          while (repeat-- > 0 && i < n) flags[i++] = flag;
        }
      }
      pos += p - start;
      return;
    }
    while (i < n) {
      const uint8_t flag = static_cast<uint8_t>(getU8(b, pos++));
      flags[i++] = flag;
      if (flag & 0x08) {
        int32_t repeat = getU8(b, pos++);
        while (repeat-- > 0 && i < n) flags[i++] = flag;
      }
    }
  }

  // Sums are taken in integers, which the font's 16-bit steps never carry past 2^53: the same
  // values as summing in doubles.
  void readCoordinates(double GlyphPoint::*axis, uint8_t shortBit, uint8_t sameBit) {
    GlyphPoint* const out = points.data();
    int64_t v = 0;
    const size_t n = flags.size();
    if (roomFor(2 * int64_t{count})) {
      const uint8_t* p = reinterpret_cast<const uint8_t*>(b.data()) + pos;
      const uint8_t* const start = p;
      for (size_t i = 0; i < n; ++i) {
        const uint8_t flag = flags[i];
        if (flag & shortBit) {
          const int32_t d = *p++;
          v += (flag & sameBit) ? d : -d;
        } else if (!(flag & sameBit)) {
          v += static_cast<int16_t>(static_cast<uint16_t>((p[0] << 8) | p[1]));
          p += 2;
        }
        out[i].*axis = static_cast<double>(v);
      }
      pos += p - start;
      return;
    }
    for (size_t i = 0; i < n; ++i) {
      const uint8_t flag = flags[i];
      if (flag & shortBit) {
        const int32_t d = getU8(b, pos++);
        v += (flag & sameBit) ? d : -d;
      } else if (!(flag & sameBit)) {
        v += getI16(b, pos);
        pos += 2;
      }
      out[i].*axis = static_cast<double>(v);
    }
  }
};

std::vector<GlyphContour> simpleGlyph(std::string_view b, int64_t offset, int32_t numberOfContours,
                                      int64_t& budget) {
  // Working arrays kept by the thread between glyphs: a glyph's points are copied out into its
  // contours before the next simple glyph is read, composites included.
  thread_local std::vector<int32_t> endPts;
  thread_local std::vector<uint8_t> flags;
  thread_local std::vector<GlyphPoint> points;
  endPts.resize(static_cast<size_t>(numberOfContours));
  for (int32_t k = 0; k < numberOfContours; ++k) endPts[k] = getU16(b, offset + 10 + 2 * int64_t{k});
  SimpleGlyphReader r{b, offset + 10 + 2 * int64_t{numberOfContours}, 0, flags, points};
  r.count = numberOfContours > 0 ? endPts.back() + 1 : 0;
  const int32_t instructionLength = getU16(b, r.pos);
  r.pos += 2 + instructionLength;
  r.readFlags();
  // The points are laid out whole before their coordinates are read, so that each contour is then
  // one copy of a run of them.
  points.resize(flags.size());
  for (size_t i = 0; i < flags.size(); ++i) points[i] = {0, 0, (flags[i] & 1) != 0, false};
  r.readCoordinates(&GlyphPoint::x, 0x02, 0x10);
  r.readCoordinates(&GlyphPoint::y, 0x04, 0x20);
  std::vector<GlyphContour> contours;
  contours.reserve(static_cast<size_t>(numberOfContours));
  int32_t start = 0;
  for (int32_t k = 0; k < numberOfContours && budget > 0; ++k) {
    // Contour ends need not rise; one past the last point still ends at the last point.
    const int32_t end = std::min(endPts[k], r.count - 1);
    if (end >= start) {
      const int64_t take = std::min<int64_t>(int64_t{end} - start + 1, budget);
      budget -= take;
      const auto first = points.begin() + start;
      contours.emplace_back(first, first + static_cast<ptrdiff_t>(take));
    }
    start = endPts[k] + 1;
  }
  if (points.capacity() > 4096) {  // a rare large glyph's arrays are not kept
    points = {};
    flags = {};
  }
  return contours;
}

std::vector<GlyphContour> glyfOutlineBudget(const Font& font, int32_t glyph, int depth, int64_t& budget);

// The font's bytes up to the end of the glyf table: glyph data that claims to run on past it
// raises the bounds error instead of reading the tables behind it.
std::string_view glyfBytes(const Font& font) {
  const TableRange glyf = table(font, tagOf("glyf"));
  return view(font).substr(0, static_cast<size_t>(int64_t{glyf.offset} + glyf.length));
}

std::vector<GlyphContour> compositeGlyph(const Font& font, int64_t offset, int depth, int64_t& budget) {
  std::string_view b = glyfBytes(font);
  std::vector<GlyphContour> contours;
  int64_t p = offset + 10;
  int32_t flags = 0;
  do {
    flags = getU16(b, p) & 0xFF;
    const int32_t index = getU16(b, p + 2);
    p += 4;
    double dx, dy;
    const bool xy = flags & 0x02;
    if (flags & 0x01) {
      dx = xy ? getI16(b, p) : getU16(b, p);
      dy = xy ? getI16(b, p + 2) : getU16(b, p + 2);
      p += 4;
    } else {
      dx = xy ? static_cast<int8_t>(getU8(b, p)) : getU8(b, p);
      dy = xy ? static_cast<int8_t>(getU8(b, p + 1)) : getU8(b, p + 1);
      p += 2;
    }
    double ta = 1, tb = 0, tc = 0, td = 1;
    if (flags & 0x08) {
      ta = td = getF2Dot14(b, p);
      p += 2;
    } else if (flags & 0x40) {
      ta = getF2Dot14(b, p);
      td = getF2Dot14(b, p + 2);
      p += 4;
    } else if (flags & 0x80) {
      ta = getF2Dot14(b, p);
      tb = getF2Dot14(b, p + 2);
      tc = getF2Dot14(b, p + 4);
      td = getF2Dot14(b, p + 6);
      p += 8;
    }
    for (GlyphContour& c : glyfOutlineBudget(font, index, depth + 1, budget)) {
      for (GlyphPoint& pt : c) {
        const double x = pt.x, y = pt.y;
        pt.x = ta * x + tc * y + dx;
        pt.y = tb * x + td * y + dy;
      }
      contours.push_back(std::move(c));
    }
  } while ((flags & 0x20) && budget > 0);
  return contours;
}

std::vector<GlyphContour> glyfOutlineBudget(const Font& font, int32_t glyph, int depth, int64_t& budget) {
  if (depth >= kMaxCompositeDepth || glyph < 0 || glyph >= std::max(font.glyphCount, 1) || budget <= 0)
    return {};
  const TableRange loc = glyphLocation(font, glyph);
  if (loc.length < 1) return {};
  const std::string_view bytes = glyfBytes(font);
  const int32_t numberOfContours = getI16(bytes, loc.offset);
  if (numberOfContours >= 0) return simpleGlyph(bytes, loc.offset, numberOfContours, budget);
  return compositeGlyph(font, loc.offset, depth, budget);
}

}  // namespace

std::pair<double, double> glyphHMetrics(const Font& font, int32_t glyph) {
  // Metrics are read from hmtx alone, never from the bytes of the table behind it. A glyph the
  // font claims (maxp may claim more glyphs than hmtx holds) whose bearing hmtx lacks has bearing
  // 0; for an id past the font's glyphs reading on raises the bounds error.
  const TableRange range = table(font, tagOf("hmtx"));
  const int64_t hmtx = range.offset;
  const int64_t n = font.numberOfHMetrics;
  std::string_view b = view(font);
  const int64_t lsbAt = glyph < n ? hmtx + 4 * int64_t{glyph} + 2 : hmtx + 4 * n + 2 * (int64_t{glyph} - n);
  const bool beyond = lsbAt + 2 > int64_t{range.offset} + range.length;
  if (beyond && glyph >= font.glyphCount) b = b.substr(0, static_cast<size_t>(int64_t{range.offset} + range.length));
  const double advance = getU16(b, glyph < n ? hmtx + 4 * int64_t{glyph} : hmtx + 4 * (n - 1));
  return {advance, beyond && glyph < font.glyphCount ? 0.0 : double(getI16(b, lsbAt))};
}

double glyphAdvance(const Font& font, int32_t glyph) { return glyphHMetrics(font, glyph).first; }

TableRange glyphLocation(const Font& font, int32_t glyph) {
  if (!font.hasGlyf || glyph < 0) return {};
  std::string_view b = view(font);
  const TableRange loca = table(font, tagOf("loca"));
  const TableRange glyf = table(font, tagOf("glyf"));
  // A glyph whose two loca entries are not both inside the loca table (maxp may claim more glyphs
  // than loca holds) is empty: its entries would be another table's bytes.
  const int64_t entry = font.locaFormat != 0 ? 4 : 2;
  if (entry * (int64_t{glyph} + 2) > loca.length) return {};
  int64_t first, second;
  if (font.locaFormat != 0) {
    first = getU32(b, loca.offset + 4 * int64_t{glyph});
    second = getU32(b, loca.offset + 4 * int64_t{glyph} + 4);
  } else {
    first = 2 * int64_t{getU16(b, loca.offset + 2 * int64_t{glyph})};
    second = 2 * int64_t{getU16(b, loca.offset + 2 * int64_t{glyph} + 2)};
  }
  // Both sums fit 32 bits: offsets are clamped to 2^30 each. A range reaching past glyf is read
  // through glyfBytes, which ends there.
  return {static_cast<int32_t>(glyf.offset + first), static_cast<int32_t>(second - first)};
}

int32_t numGlyphs(const Font& font) { return font.glyphCount; }

TableRange glyphDataRange(const Font& font, int32_t glyph) {
  if (!font.hasGlyf || glyph < 0 || glyph >= font.glyphCount) return {};
  return glyphLocation(font, glyph);
}

std::vector<GlyphContour> glyfOutline(const Font& font, int32_t glyph, int depth) {
  int64_t budget = kMaxGlyphPoints;
  return glyfOutlineBudget(font, glyph, depth, budget);
}

std::vector<int32_t> compositeComponents(const Font& font, int32_t glyph) {
  if (!font.hasGlyf || glyph < 0 || glyph >= font.glyphCount) return {};
  const TableRange loc = glyphLocation(font, glyph);
  std::string_view b = glyfBytes(font);
  if (loc.length < 10 || getI16(b, loc.offset) >= 0) return {};
  std::vector<int32_t> out;
  const int64_t end = int64_t{loc.offset} + loc.length;
  int64_t p = int64_t{loc.offset} + 10;
  int32_t flags = 0;
  do {
    if (end < p + 4) break;
    flags = getU16(b, p);
    out.push_back(getU16(b, p + 2));
    p += 4 + ((flags & 0x01) ? 4 : 2);
    if (flags & 0x08)
      p += 2;
    else if (flags & 0x40)
      p += 4;
    else if (flags & 0x80)
      p += 8;
  } while (flags & 0x20);
  return out;
}

GlyphPoint newGlyphPoint(double x, double y, bool onCurve, bool cubic) { return {x, y, onCurve, cubic}; }

std::pair<double, double> glyphCubicPoint(const GlyphPoint& p0, const GlyphPoint& p1, const GlyphPoint& p2,
                                          const GlyphPoint& p3, double t) {
  const double u = 1 - t;
  const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
  return {a * p0.x + b * p1.x + c * p2.x + d * p3.x, a * p0.y + b * p1.y + c * p2.y + d * p3.y};
}

std::pair<double, double> glyphCubicDerivative(const GlyphPoint& p0, const GlyphPoint& p1,
                                               const GlyphPoint& p2, const GlyphPoint& p3, double t) {
  const double u = 1 - t;
  const double a = 3 * u * u, b = 6 * u * t, c = 3 * t * t;
  return {a * (p1.x - p0.x) + b * (p2.x - p1.x) + c * (p3.x - p2.x),
          a * (p1.y - p0.y) + b * (p2.y - p1.y) + c * (p3.y - p2.y)};
}

const GlyphShape& glyphShape(Font& font, int32_t glyph) {
  auto cached = font.glyphCache.find(glyph);
  if (cached != font.glyphCache.end()) return cached->second;
  GlyphShape shape;
  if (font.cff) {
    for (const auto& contour : cffGlyphOutline(*font.cff, glyph)) {
      GlyphContour c;
      c.reserve(contour.size());
      for (const CffPoint& p : contour) c.push_back({p.x, p.y, !p.control, p.control});
      shape.contours.push_back(std::move(c));
    }
  } else {
    shape.contours = glyfOutline(font, glyph, 0);
  }
  std::tie(shape.advance, shape.leftSideBearing) = glyphHMetrics(font, glyph);
  // The running bounds start past every number, so the first point sets them as it is met.
  constexpr double kInf = std::numeric_limits<double>::infinity();
  double xMin = kInf, xMax = -kInf, yMin = kInf, yMax = -kInf;
  bool any = false;
  if (!font.cff) {
    // glyf points are sums of 16-bit numbers and their scaled copies, never NaN.
    for (const GlyphContour& c : shape.contours) {
      any = any || !c.empty();
      for (const GlyphPoint& p : c) {
        xMin = std::min(xMin, p.x);
        xMax = std::max(xMax, p.x);
        yMin = std::min(yMin, p.y);
        yMax = std::max(yMax, p.y);
      }
    }
  } else {
    for (const GlyphContour& c : shape.contours) {
      for (const GlyphPoint& p : c) {
        if (std::isnan(p.x) || std::isnan(p.y)) continue;
        any = true;
        xMin = std::min(xMin, p.x);
        xMax = std::max(xMax, p.x);
        yMin = std::min(yMin, p.y);
        yMax = std::max(yMax, p.y);
      }
    }
  }
  if (any) {
    shape.xMin = xMin;
    shape.xMax = xMax;
    shape.yMin = yMin;
    shape.yMax = yMax;
  }
  return font.glyphCache.emplace(glyph, std::move(shape)).first->second;
}

}  // namespace mirsel
