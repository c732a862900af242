// Caret stops.
#include "document/carets.h"

#include <cmath>

#include "base/utf8.h"
#include "document/objects.h"
#include "document/textobjects.h"
#include "document/textpaths.h"
#include "fonts/registry.h"
#include "geometry/polyline.h"
#include "geometry/vec.h"

namespace mirsel {

namespace {

// The text's lines for carets: an empty text is one empty line.
std::vector<std::string_view> caretLines(std::string_view text, std::string& storage) {
  // The views may point into storage, so the caller must keep it alive as long as the lines. There
  // is at least one line, which curvedStops relies on.
  std::vector<std::string_view> lines = textLines(text, storage);
  if (lines.empty()) lines.emplace_back();
  return lines;
}

// charSpacing is a percentage: an advance of 500 at scale 0.02 is 10, and a spacing of 120 makes
// it 12.
double spacedAdvance(const TextLayout& layout, int32_t glyph) {
  return glyphAdvance(*layout.font, glyph) * layout.scale * layout.props.charSpacing / 100;
}

// Where a line starts relative to the anchor: a width of 40 gives -20 centred, -40 right-aligned
// and 0 otherwise.
double alignedStart(TextAlign align, double width) {
  return align == TextAlign::center ? -width / 2 : align == TextAlign::right ? -width : 0;
}

void straightStops(const std::vector<std::string_view>& lines, const TextLayout& layout, TextCarets& out) {
  Font& font = *layout.font;
  const TextProps& p = layout.props;
  // Descent is subtracted, being negative below the baseline. Ascent 800, descent -200, no gap,
  // scale 0.01 and spacing 150 give a step of 15.
  const double step = (font.ascent - font.descent + font.lineGap) * layout.scale * p.lineSpacing / 100;
  const Affine2 r = rotation(p.rotation);
  const Vec2 direction = applyAffine(r, {1, 0}), up = applyAffine(r, {0, 1});
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string_view line = lines[i];
    const double y = -static_cast<double>(i) * step;
    double x = alignedStart(p.align, textLineWidth(line, layout));
    int32_t prev = 0;
    // Captures x by reference, so each stop is taken at the pen's position at the time of the
    // call.
    auto stop = [&](int32_t byte) {
      return CaretStop{static_cast<int32_t>(i), byte, p.anchor + applyAffine(r, {x, y}), direction, up};
    };
    int32_t byte = 0;
    for (size_t k = 0; k < line.size();) {
      const Utf8Char ch = decodeUtf8At(line, k);
      k += static_cast<size_t>(ch.length);
      const int32_t g = glyphIndex(font, ch.codePoint);
      // Kerning comes before the stop is taken, so the caret stands where the glyph really begins.
      // Glyph 0 counts as no previous glyph and takes no kerning.
      if (prev != 0) x += kerning(font, prev, g) * layout.scale;
      out.lines[i].push_back(stop(byte));
      x += spacedAdvance(layout, g);
      byte += utf8EncodedLength(ch.codePoint);
      prev = g;
    }
    // The end of the line is a stop too, so an empty line still has one. "aé" has stops at bytes
    // 0, 1 and 3.
    out.lines[i].push_back(stop(static_cast<int32_t>(line.size())));
  }
}

void curvedStops(const std::vector<std::string_view>& lines, TextLayout& layout, TextCarets& out) {
  const TextProps& p = layout.props;
  // A curve too short to run along leaves the line without stops, which caretStopAt reports as not
  // found.
  if (p.curve.verts.size() < 2) return;
  layout.curve = flattenPath(p.curve, 0.02);
  if (layout.curve.size() < 2) return;
  layout.curveLength = polylineLength(layout.curve, p.curve.closed);
  // Only the first line is laid on the curve; further lines keep empty stop lists.
  const std::string_view line = lines[0];
  const double w = textLineWidth(line, layout);
  // Distance along the curve of the first glyph: position 100 and width 40 start at 80 when
  // centred and at 60 when right-aligned.
  double d = textCurvePos(p) - (p.align == TextAlign::right ? w : p.align == TextAlign::center ? w / 2 : 0);
  int32_t prev = 0, byte = 0;
  for (size_t k = 0; k < line.size();) {
    const Utf8Char ch = decodeUtf8At(line, k);
    k += static_cast<size_t>(ch.length);
    const int32_t g = glyphIndex(*layout.font, ch.codePoint);
    if (prev != 0) d += kerning(*layout.font, prev, g) * layout.scale;
    out.lines[0].push_back(curveCaretStop(byte, d, layout));
    d += spacedAdvance(layout, g);
    byte += utf8EncodedLength(ch.codePoint);
    prev = g;
  }
  out.lines[0].push_back(curveCaretStop(static_cast<int32_t>(line.size()), d, layout));
}

}  // namespace

double textLineWidth(std::string_view line, const TextLayout& layout) {
  return lineWidth(line, *layout.font, layout.scale, layout.props.charSpacing);
}

CaretStop curveCaretStop(int32_t byteIndex, double distance, const TextLayout& layout) {
  const CurvePoint at = curvePointAt(layout.curve, layout.curveLength, layout.props.curve.closed, distance);
  // The direction turned a quarter to the left, (1, 0) becoming (0, 1), so a positive curveOffset
  // moves the caret to the left of the curve's run.
  const Vec2 normal{-at.dir.y, at.dir.x};
  return {0, byteIndex, at.point + normal * layout.props.curveOffset, at.dir, normal};
}

TextCarets textCarets(const TextProps& props, const FontPtr& font) {
  TextCarets out;
  if (!font) return out;
  TextLayout layout{font, textScale(*font, props.size), props, {}, 0};
  out.ascent = font->ascent * layout.scale;
  out.descent = font->descent * layout.scale;
  std::string storage;
  const std::vector<std::string_view> lines = caretLines(props.text, storage);
  out.lines.resize(lines.size());
  if (props.onCurve) curvedStops(lines, layout, out);
  else straightStops(lines, layout, out);
  return out;
}

TextCarets objectTextCarets(const DocObjectData& object) {
  if (object.kind != ObjKind::text) return {};
  const std::string ref = textFontRef(object.text);
  if (ref.empty()) return {};
  return textCarets(object.text, fontForFile(fontRegistry(), ref));
}

// Takes the first stop at or after the index. With stops at 0, 1 and 3, index 2 gives 3, and so
// does 7, past the end.
CaretFound caretStopAt(const std::vector<std::vector<CaretStop>>& lines, int32_t row, int32_t byteIndex) {
  if (row < 0 || row >= static_cast<int32_t>(lines.size()) || lines[row].empty()) return {};
  for (const CaretStop& s : lines[row])
    if (s.byteIndex >= byteIndex) return {true, s};
  return {true, lines[row].back()};
}

NearestCaret nearestCaretStop(const std::vector<std::vector<CaretStop>>& lines, double ascent, double descent,
                              Vec2 point) {
  NearestCaret best;
  for (const auto& line : lines)
    for (const CaretStop& s : line) {
      // Distance is measured to the whole caret bar, from descent to ascent, so a click anywhere
      // beside a tall letter finds its caret.
      const Vec2 a = s.position + s.up * descent, b = s.position + s.up * ascent;
      const Vec2 ab = b - a;
      double len2 = ab.x * ab.x + ab.y * ab.y;
      // Keeps the division below defined for a bar of no height; written so that NaN is caught as
      // well.
      if (!(len2 > 1e-12)) len2 = 1e-12;
      const Vec2 ap = point - a;
      const double t = std::clamp((ap.x * ab.x + ap.y * ab.y) / len2, 0.0, 1.0);
      const Vec2 q = a + ab * t;
      const double dist = std::hypot(point.x - q.x, point.y - q.y);
      // On equal distances the earlier stop stays.
      if (!best.found || dist < best.distance) best = {true, s.line, s.byteIndex, dist};
    }
  return best;
}

}  // namespace mirsel
