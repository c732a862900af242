// Text into outlines.
#include "document/textpaths.h"

#include <cmath>

#include "base/utf8.h"
#include "document/objects.h"
#include "fonts/glyphwalk.h"
#include "geometry/path.h"
#include "geometry/polyline.h"
#include "geometry/vec.h"

namespace mirsel {

namespace {

// Builds one path from a contour walk; the first segment starts it at its mapped start point.
class PathSink : public GlyphSegmentSink {
 public:
  // Keeps references to both arguments, so the path and the transform must outlive the sink.
  PathSink(Path& path, const Affine2& m) : path_(path), m_(m) {}
  void line(const GlyphPoint& a, const GlyphPoint& b) override {
    start(a);
    const Vec2 p = map(b);
    lineTo(path_, p.x, p.y);
  }
  void quad(const GlyphPoint& a, const GlyphPoint& c, const GlyphPoint& b) override {
    start(a);
    const Vec2 q = map(c), p = map(b);
    quadTo(path_, q.x, q.y, p.x, p.y);
  }
  void cubic(const GlyphPoint& a, const GlyphPoint& c1, const GlyphPoint& c2, const GlyphPoint& b) override {
    start(a);
    const Vec2 p1 = map(c1), p2 = map(c2), p = map(b);
    cubicTo(path_, p1.x, p1.y, p2.x, p2.y, p.x, p.y);
  }

 private:
  Vec2 map(const GlyphPoint& g) const { return applyAffine(m_, {g.x, g.y}); }
  // Later calls do nothing: a contour is one unbroken run, so the start of each further segment is
  // already the path's last vertex.
  void start(const GlyphPoint& a) {
    if (started_) return;
    started_ = true;
    const Vec2 p = map(a);
    moveTo(path_, p.x, p.y);
  }
  Path& path_;
  const Affine2& m_;
  bool started_ = false;
};

// The percentage stretches the advance but not the kerning: an advance of 600 at scale 0.01 and
// spacing 150 gives 9 instead of 6.
double spacedAdvanceTextpaths(Font& font, int32_t glyph, double scale, double charSpacing) {
  return glyphAdvance(font, glyph) * scale * charSpacing / 100;
}

}  // namespace

std::vector<Path> glyphPaths(Font& font, int32_t glyph, const Affine2& transform) {
  std::vector<Path> out;
  const GlyphShape& shape = glyphShape(font, glyph);
  out.reserve(shape.contours.size());
  for (const GlyphContour& contour : shape.contours) {
    if (contour.empty()) continue;
    Path path = newPath(false);
    // A vertex for the start and one per segment: a segment takes at least one point, a cubic
    // three, so this is room enough and the vertices are never moved while the path grows.
    // Only CFF outlines have cubic controls (were any left uncounted, the room would only be larger).
    size_t cubicControls = 0;
    if (font.cff)
      for (const GlyphPoint& p : contour) cubicControls += p.cubic ? 1 : 0;
    // For 12 points with 8 cubic controls this reserves 12 - 4 + 2 = 10, while the four cubics
    // need five vertices.
    path.verts.reserve(contour.size() - cubicControls / 2 + 2);
    PathSink sink(path, transform);
    walkContour(contour, sink);
    // A lone start vertex draws nothing, so such a contour gives no path.
    if (path.verts.size() > 1) {
      closePath(path);
      out.push_back(std::move(path));
    }
  }
  return out;
}

// Measured from the top of the "H", in font units. Glyph 0 stands for a character the font lacks;
// then, or when the "H" has no height, 0.7 of the em is used, 700 for an em of 1000.
double capHeight(Font& font) {
  const int32_t h = glyphIndex(font, 'H');
  if (h != 0) {
    const double top = glyphShape(font, h).yMax;
    if (top > 0) return top;
  }
  return 0.7 * font.unitsPerEm;
}

// The size is the height of a capital, not of the em: size 14 with capitals of 700 units gives
// 0.02. The negated test also catches a height that is not a number.
double textScale(Font& font, double size) {
  const double cap = capHeight(font);
  if (!(cap > 1)) return size;
  return size / cap;
}

// The views point into storage, which must outlive them and stay unchanged. Carriage returns are
// removed first, so CRLF counts as one break. "A\n\nB" gives three lines with an empty one in the
// middle, and a trailing line feed adds an empty last line.
std::vector<std::string_view> textLines(std::string_view text, std::string& storage) {
  storage.clear();
  for (char c : text)
    if (c != '\r') storage.push_back(c);
  std::vector<std::string_view> lines;
  if (storage.empty()) return lines;
  std::string_view rest = storage;
  for (;;) {
    const size_t lf = rest.find('\n');
    lines.push_back(rest.substr(0, lf));
    if (lf == std::string_view::npos) break;
    rest.remove_prefix(lf + 1);
  }
  return lines;
}

// Must add up kerning and advances exactly as the layout loops do, or centred and right-aligned
// text would drift from its anchor. The last glyph's spaced advance is included.
double lineWidth(std::string_view line, Font& font, double scale, double charSpacing) {
  double width = 0;
  int32_t prev = 0;
  for (size_t i = 0; i < line.size();) {
    const Utf8Char ch = decodeUtf8At(line, i);
    i += static_cast<size_t>(ch.length);
    const int32_t g = glyphIndex(font, ch.codePoint);
    // A previous glyph of 0 means the line's start or a character without a glyph; neither is
    // kerned.
    if (prev != 0) width += kerning(font, prev, g) * scale;
    width += spacedAdvanceTextpaths(font, g, scale, charSpacing);
    prev = g;
  }
  return width;
}

std::vector<Path> layoutTextPaths(const TextProps& props, Font* font) {
  if (!font || props.text.empty()) return {};
  if (props.onCurve) return curvedTextPaths(props, *font);
  const double scale = textScale(*font, props.size);
  // The descent is subtracted because it is negative below the baseline: 800 and -200 with no gap,
  // at scale 0.02 and spacing 100, give a step of 20.
  const double step = (font->ascent - font->descent + font->lineGap) * scale * props.lineSpacing / 100;
  // Rotation comes before the move, so the whole block turns about its anchor.
  const Affine2 placed = mulAffine(translation(props.anchor.x, props.anchor.y), rotation(props.rotation));
  std::string storage;
  std::vector<Path> out;
  const std::vector<std::string_view> lines = textLines(props.text, storage);
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string_view line = lines[i];
    // With y pointing up, later lines need a negative offset; the first baseline passes through
    // the anchor.
    const double y = -static_cast<double>(i) * step;
    const double width = lineWidth(line, *font, scale, props.charSpacing);
    double pen = props.align == TextAlign::center ? -width / 2 : props.align == TextAlign::right ? -width : 0;
    int32_t prev = 0;
    for (size_t k = 0; k < line.size();) {
      const Utf8Char ch = decodeUtf8At(line, k);
      k += static_cast<size_t>(ch.length);
      const int32_t g = glyphIndex(*font, ch.codePoint);
      if (prev != 0) pen += kerning(*font, prev, g) * scale;
      // Applied from right to left: the glyph is scaled, moved to the pen in the unrotated block,
      // then placed with it.
      const Affine2 m = mulAffine(placed, mulAffine(translation(pen, y), scaling(scale, scale)));
      for (Path& p : glyphPaths(*font, g, m)) out.push_back(std::move(p));
      pen += spacedAdvanceTextpaths(*font, g, scale, props.charSpacing);
      prev = g;
    }
  }
  return out;
}

// For position 50 and width 20 the text starts at 50, 40 or 30 for left, centre and right. The
// start may be negative, which curvePointAt handles.
double textCurveStart(const TextProps& props, double width) {
  const double pos = textCurvePos(props);
  if (props.align == TextAlign::right) return pos - width;
  if (props.align == TextAlign::center) return pos - width / 2;
  return pos;
}

CurvePoint curvePointAt(const Polyline& polyline, double length, bool closed, double d) {
  // A closed curve wraps round: at length 100, 250 becomes 50 and -10 becomes 90. fmod keeps the
  // sign of d, hence the correction.
  if (closed && length > 0) {
    d = std::fmod(d, length);
    if (d < 0) d += length;
  }
  const PointOnPolyline at = pointAtLength(polyline, std::clamp(d, 0.0, length), closed);
  CurvePoint out{at.point, at.dir};
  // An open curve continues straight along its end directions: at length 100, 110 lies 10 past the
  // end. Without this, overflowing glyphs would pile up on the end point.
  if (!closed) {
    if (d > length) out.point = out.point + out.dir * (d - length);
    else if (d < 0) out.point = out.point + out.dir * d;
  }
  return out;
}

std::vector<Path> curvedTextPaths(const TextProps& props, Font& font) {
  if (props.curve.verts.size() < 2) return {};
  const Polyline polyline = flattenPath(props.curve, 0.02);
  if (polyline.size() < 2) return {};
  const double length = polylineLength(polyline, props.curve.closed);
  const double scale = textScale(font, props.size);
  std::string storage;
  const std::vector<std::string_view> lines = textLines(props.text, storage);
  if (lines.empty()) return {};
  // Only the first line follows the curve; further lines are not drawn.
  const std::string_view line = lines[0];
  double pen = textCurveStart(props, lineWidth(line, font, scale, props.charSpacing));
  std::vector<Path> out;
  int32_t prev = 0;
  for (size_t k = 0; k < line.size();) {
    const Utf8Char ch = decodeUtf8At(line, k);
    k += static_cast<size_t>(ch.length);
    const int32_t g = glyphIndex(font, ch.codePoint);
    if (prev != 0) pen += kerning(font, prev, g) * scale;
    const double adv = spacedAdvanceTextpaths(font, g, scale, props.charSpacing);
    // Sampled under the middle of the glyph, so that it sits evenly on a bend instead of touching
    // at its left edge.
    const CurvePoint at = curvePointAt(polyline, length, props.curve.closed, pen + adv / 2);
    const double angle = std::atan2(at.dir.y, at.dir.x);
    const Vec2 q{at.point.x - at.dir.y * props.curveOffset, at.point.y + at.dir.x * props.curveOffset};
    // The glyph is first shifted back by half its advance, so the rotation turns it about the
    // middle of its baseline, the point then placed at q.
    const Affine2 m = mulAffine(mulAffine(translation(q.x, q.y), rotation(angle)),
                                mulAffine(translation(-adv / 2, 0), scaling(scale, scale)));
    for (Path& p : glyphPaths(font, g, m)) out.push_back(std::move(p));
    pen += adv;
    prev = g;
  }
  return out;
}

}  // namespace mirsel
