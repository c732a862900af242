// The SVG picture renderer: the element tree walked with an inherited style, shapes flattened to
// 0.2 pixel and filled or stroked through the float raster, text laid on one line from the glyph
// outlines of the chosen font.
#include "importexport/svgpicture.h"

#include <algorithm>
#include <cmath>

#include "base/text.h"
#include "base/utf8.h"
#include "fonts/glyphwalk.h"
#include "geometry/polyline.h"
#include "geometry/stroke.h"
#include "geometry/vec.h"
#include "importexport/svgpath.h"

namespace mirsel {

namespace {

// The parsed text and its root, or -1 when the text has none or the reader found a fault.
struct PictureDoc {
  XmlDocument doc;
  int32_t root = -1;
};

PictureDoc readPicture(std::string_view text) {
  PictureDoc p;
  p.doc = parseXml(text, "svg");
  if (p.doc.errors.empty()) p.root = p.doc.root;
  return p;
}

std::pair<double, double> pictureSize(const XmlNode& root) {
  const std::vector<double> vb = parseNumberList(xmlAttr(root, "viewBox"));
  const auto side = [&root](std::string_view name) {
    if (xmlAttr(root, name).find('%') != std::string_view::npos) return -1.0;
    return lengthAttr(root, name, -1);
  };
  double w = side("width"), h = side("height");
  if (vb.size() >= 4) {
    const auto divisor = [](double v) { return v > 1e-9 ? v : 1e-9; };  // also for no number
    if (w <= 0 && h <= 0) {
      w = vb[2], h = vb[3];
    } else if (w <= 0) {
      w = h * vb[2] / divisor(vb[3]);
    } else if (h <= 0) {
      h = w * vb[3] / divisor(vb[2]);
    }
  }
  return {w > 0 ? w : 0.0, h > 0 ? h : 0.0};
}

bool isUndrawnContainer(const std::string& tag) {
  static const char* const kNames[] = {"defs",    "title",  "desc",           "metadata",       "style",
                                       "script",  "symbol", "marker",         "clippath",       "mask",
                                       "pattern", "lineargradient", "radialgradient", "filter"};
  for (const char* n : kNames)
    if (tag == n) return true;
  return false;
}

bool isShapeTag(const std::string& tag) {
  return tag == "path" || tag == "rect" || tag == "circle" || tag == "ellipse" || tag == "line" ||
         tag == "polyline" || tag == "polygon";
}

void renderChildren(SvgRaster& raster, const XmlDocument& doc, int32_t node, const RenderStyle& style,
                    SvgFonts& fonts, const Affine2& base, int depth) {
  for (int32_t c = doc.nodes[static_cast<size_t>(node)].firstChild; c >= 0;
       c = doc.nodes[static_cast<size_t>(c)].nextSibling) {
    renderSvgElement(raster, doc, c, style, fonts, base, depth + 1);
  }
}

// The mean scale of a transform, the square root of its area factor.
double meanScale(const Affine2& m) { return std::sqrt(std::fabs(m.a * m.d - m.c * m.b)); }

struct ShapeLine {
  Polyline points;
  bool closed = false;
};

Bounds linesBounds(const std::vector<ShapeLine>& lines) {
  Bounds box;
  for (const ShapeLine& line : lines) {
    for (const Vec2& p : line.points) {
      if (std::isfinite(p.x) && std::isfinite(p.y)) extend(box, p);
    }
  }
  return box;
}

// Dash steps one shape may take (pattern periods along its lines times elements per period); a
// pattern finer than that, as a hostile picture may ask for, draws the lines solid rather than
// walking for hours.
constexpr double kSvgMaxDashSteps = 4'000'000;

bool dashesFit(const std::vector<ShapeLine>& lines, const std::vector<double>& dashes) {
  double period = 0, length = 0;
  for (double d : dashes) period += d;
  for (const ShapeLine& line : lines) {
    for (size_t k = 0; k + 1 < line.points.size(); ++k) length += dist(line.points[k], line.points[k + 1]);
    if (line.closed) length += dist(line.points.back(), line.points.front());
  }
  // A pattern of no length is not dashed at all.
  if (!(period > 1e-6)) return true;
  return (length / period + 1) * static_cast<double>(dashes.size()) <= kSvgMaxDashSteps;
}

// The stroke's rings are painted as they are made: a long line's rings would not fit in memory
// all at once. They lie within the lines' box widened by the width (a square cap's corner reaches
// width / sqrt(2) past an end).
void strokeShape(SvgRaster& raster, std::vector<ShapeLine>& lines, const RenderStyle& style, double s) {
  const double opacity = style.strokeOpacity * style.opacity;
  if (!(opacity > 0)) return;
  const double width = style.strokeWidth * s;
  std::vector<double> dashes = style.dashArray;
  for (double& d : dashes) d *= s;
  if (!dashesFit(lines, dashes)) dashes.clear();
  Bounds box = linesBounds(lines);
  if (isEmpty(box) || !std::isfinite(width)) return;
  box = {box.minX - width, box.minY - width, box.maxX + width, box.maxY + width};
  SvgRingFill fill(raster, box);
  const auto add = [&fill](const Polyline& ring) { fill.add(ring); };
  for (ShapeLine& line : lines) {
    if (dashes.empty()) {
      forEachStrokeRing(line.points, line.closed, width, style.lineCap, style.lineJoin, add);
      continue;
    }
    if (line.closed) line.points.push_back(line.points.front());
    for (const Polyline& piece : dashPolyline(line.points, dashes)) {
      forEachStrokeRing(piece, false, width, style.lineCap, style.lineJoin, add);
    }
  }
  fill.paint(style.stroke.color, opacity);
}

void drawShape(SvgRaster& raster, const XmlNode& element, const std::string& tag, const RenderStyle& style,
               const Affine2& base) {
  const Affine2 m = mulAffine(base, style.transform);
  const double s = meanScale(m);
  // 0.2 pixel once transformed.
  const double tolerance = s > 1e-6 ? 0.2 / s : 0.2 / 1e-6;
  const bool closedTag = tag == "rect" || tag == "circle" || tag == "ellipse" || tag == "polygon";
  std::vector<ShapeLine> lines;
  for (const Path& path : shapePaths(element, tag)) {
    ShapeLine line{flattenPath(path, tolerance), path.closed || closedTag};
    if (line.points.size() < 2) continue;
    for (Vec2& p : line.points) p = applyAffine(m, p);
    lines.push_back(std::move(line));
  }
  if (lines.empty()) return;
  // Filled as fillRings fills them, without a copy of the lines.
  const double fillOpacity = style.fillOpacity * style.opacity;
  if (!style.fill.none && tag != "line" && fillOpacity > 0) {
    SvgRingFill fill(raster, linesBounds(lines));
    for (const ShapeLine& line : lines) fill.add(line.points);
    fill.paint(style.fill.color, fillOpacity);
  }
  if (style.stroke.none || !(style.strokeWidth > 0)) return;
  strokeShape(raster, lines, style, s);
}

// A style value's first number replaces the inherited one, unless the value is empty, "inherit"
// or holds no number.
void takeNumber(const XmlNode& element, std::string_view name, double& value) {
  const std::string text = styleValue(element, name);
  if (text.empty() || text == "inherit") return;
  const std::vector<double> numbers = parseNumberList(text);
  if (!numbers.empty()) value = numbers[0];
}

bool isOneOf(const std::string& value, std::initializer_list<std::string_view> names) {
  for (std::string_view n : names)
    if (value == n) return true;
  return false;
}

// Glyph outlines as rings in pixels: quadratic pieces in six straight steps, each point placed on
// the pen and mapped through the transform.
class SvgGlyphRings : public GlyphSegmentSink {
 public:
  SvgGlyphRings(Polygons& rings, const Affine2& m, double k, double y) : rings_(rings), m_(m), k_(k), y_(y) {}
  void setPen(double x) { pen_ = x; }
  void line(const GlyphPoint& from, const GlyphPoint& to) override {
    begin(from);
    add(to.x, to.y);
  }
  void quad(const GlyphPoint& from, const GlyphPoint& c, const GlyphPoint& to) override {
    begin(from);
    for (int i = 1; i <= 6; ++i) {
      const double t = i / 6.0, u = 1 - t;
      add(u * u * from.x + 2 * u * t * c.x + t * t * to.x, u * u * from.y + 2 * u * t * c.y + t * t * to.y);
    }
  }
  void cubic(const GlyphPoint& from, const GlyphPoint& c1, const GlyphPoint& c2, const GlyphPoint& to) override {
    cubicToQuads(from, c1, c2, to, *this);
  }
  void endContour() {
    if (current_.size() > 1) rings_.push_back(std::move(current_));
    current_.clear();
  }

 private:
  void begin(const GlyphPoint& from) {
    if (current_.empty()) add(from.x, from.y);
  }
  void add(double gx, double gy) { current_.push_back(applyAffine(m_, {pen_ + gx * k_, y_ - gy * k_})); }
  Polygons& rings_;
  Affine2 m_;
  double k_, y_;
  double pen_ = 0;
  Polyline current_;
};

// Walks the characters of the text with their glyphs, kerning with the previous glyph applied in
// units of the font: each(glyph, kern) for every character.
template <class Each>
void forEachGlyph(Font& font, std::string_view text, Each each) {
  int32_t previous = 0;
  for (size_t pos = 0; pos < text.size();) {
    const Utf8Char ch = decodeUtf8At(text, pos);
    pos += static_cast<size_t>(std::max(ch.length, 1));
    const int32_t g = glyphIndex(font, ch.codePoint);
    const double kern = previous != 0 ? kerning(font, previous, g) : 0.0;
    each(g, kern);
    previous = g;
  }
}

}  // namespace

std::pair<double, double> svgSize(std::string_view text) {
  const PictureDoc p = readPicture(text);
  if (p.root < 0) return {0, 0};
  return pictureSize(p.doc.nodes[static_cast<size_t>(p.root)]);
}

bool renderSvg(std::string_view text, SvgFonts& fonts, double scale, SvgRaster& raster) {
  raster = SvgRaster{};
  const PictureDoc p = readPicture(text);
  if (p.root < 0) return false;
  const XmlNode& root = p.doc.nodes[static_cast<size_t>(p.root)];
  const auto [w, h] = pictureSize(root);
  // The pixel size is judged in floating point: a huge size or scale must be refused before it
  // is ever turned into an integer.
  const double pw = std::ceil(w * scale), ph = std::ceil(h * scale);
  if (!(pw >= 1) || !(ph >= 1) || !(pw * ph <= kSvgPictureMaxPixels)) return false;
  raster.width = static_cast<int32_t>(pw);
  raster.height = static_cast<int32_t>(ph);
  raster.pixels.assign(static_cast<size_t>(raster.width) * static_cast<size_t>(raster.height) * 4, 0.0f);
  Affine2 t = scaling(scale, scale);
  const std::vector<double> vb = parseNumberList(xmlAttr(root, "viewBox"));
  if (vb.size() >= 4 && vb[2] > 0 && vb[3] > 0) {
    // The viewBox is stretched over the whole picture.
    t = mulAffine(t, mulAffine(scaling(w / vb[2], h / vb[3]), translation(-vb[0], -vb[1])));
  }
  renderSvgElement(raster, p.doc, p.root, RenderStyle{}, fonts, t, 0);
  return true;
}

Image svgToImage(std::string_view text, SvgFonts& fonts, double scale) {
  SvgRaster raster;
  const bool drawn = renderSvg(text, fonts, scale, raster);
  Image image = newImage(raster.width, raster.height, 4);
  if (!drawn) return image;
  // floor(v * 255 + 0.5) of v limited to 0..1 (a value that is no number as 0): the sum is not
  // negative, so truncation floors it.
  const auto byte = [](double v) { return static_cast<uint8_t>((v > 0 ? std::min(v, 1.0) : 0.0) * 255 + 0.5); };
  const size_t n = static_cast<size_t>(raster.width) * static_cast<size_t>(raster.height);
  for (size_t i = 0; i < n; ++i) {
    const float* px = raster.pixels.data() + i * 4;
    const float a = px[3];
    if (!(a > 0)) continue;
    uint8_t* out = image->data.data() + i * 4;
    for (int c = 0; c < 3; ++c) out[c] = byte(static_cast<double>(px[c]) / a);
    out[3] = byte(a);
  }
  return image;
}

void renderSvgElement(SvgRaster& raster, const XmlDocument& doc, int32_t node, const RenderStyle& parent,
                      SvgFonts& fonts, const Affine2& base, int depth) {
  if (depth > kSvgPictureMaxDepth || node < 0) return;
  const XmlNode& element = doc.nodes[static_cast<size_t>(node)];
  if (element.kind != xkElement) return;
  const std::string tag = localTagName(element.name);
  if (isUndrawnContainer(tag)) return;
  if (lowerText(styleValue(element, "display")) == "none") return;
  const RenderStyle style = applyStyleAttributes(element, parent);
  if (tag == "text") {
    drawSvgText(raster, doc, node, style, fonts, base);
  } else if (isShapeTag(tag)) {
    drawShape(raster, element, tag, style, base);
  } else {
    // Groups, links, nested pictures (as plain groups), every branch of a switch, and elements
    // this renderer does not know: their children are drawn.
    renderChildren(raster, doc, node, style, fonts, base, depth);
  }
}

RenderStyle applyStyleAttributes(const XmlNode& element, const RenderStyle& parent) {
  RenderStyle style = parent;
  const std::string_view transform = xmlAttr(element, "transform");
  if (!transform.empty()) style.transform = mulAffine(parent.transform, parseTransform(transform));
  style.fill = parsePaint(styleValue(element, "fill"), parent.fill);
  style.stroke = parsePaint(styleValue(element, "stroke"), parent.stroke);
  takeNumber(element, "fill-opacity", style.fillOpacity);
  takeNumber(element, "stroke-opacity", style.strokeOpacity);
  takeNumber(element, "stroke-width", style.strokeWidth);
  takeNumber(element, "font-size", style.fontSize);
  const std::string opacity = styleValue(element, "opacity");
  if (!opacity.empty()) style.opacity = firstNumber(opacity, 1) * parent.opacity;
  const std::string dash = styleValue(element, "stroke-dasharray");
  if (!dash.empty()) {
    if (lowerText(dash) == "none") {
      style.dashArray.clear();
    } else {
      style.dashArray = parseNumberList(dash);
      if (style.dashArray.size() % 2 == 1) {
        const size_t n = style.dashArray.size();
        for (size_t i = 0; i < n; ++i) style.dashArray.push_back(style.dashArray[i]);
      }
    }
  }
  const auto lowered = [&element](std::string_view name, std::string& out) {
    const std::string v = styleValue(element, name);
    if (!v.empty()) out = lowerText(v);
  };
  lowered("stroke-linecap", style.lineCap);
  lowered("stroke-linejoin", style.lineJoin);
  lowered("text-anchor", style.textAnchor);
  const std::string weight = lowerText(styleValue(element, "font-weight"));
  if (!weight.empty()) style.bold = isOneOf(weight, {"bold", "bolder", "600", "700", "800", "900"});
  const std::string slant = lowerText(styleValue(element, "font-style"));
  if (!slant.empty()) style.italic = isOneOf(slant, {"italic", "oblique"});
  return style;
}

FontPtr chooseFont(const SvgFonts& fonts, bool bold, bool italic) {
  if (bold && italic && fonts.boldItalic) return fonts.boldItalic;
  if (bold && fonts.bold) return fonts.bold;
  if (italic && fonts.italic) return fonts.italic;
  return fonts.regular;
}

double svgTextWidth(Font& font, std::string_view text, double size) {
  double units = 0;
  forEachGlyph(font, text, [&](int32_t g, double kern) { units += kern + glyphAdvance(font, g); });
  return units * size / font.unitsPerEm;
}

void drawSvgText(SvgRaster& raster, const XmlDocument& doc, int32_t node, const RenderStyle& style,
                 SvgFonts& fonts, const Affine2& base) {
  const FontPtr font = chooseFont(fonts, style.bold, style.italic);
  if (!font) return;
  const std::string content = xmlInnerText(doc, node);
  const std::string_view text = trimSvgSpace(content);
  if (text.empty() || style.fill.none) return;
  const double size = style.fontSize;
  const double k = size / font->unitsPerEm;
  const XmlNode& element = doc.nodes[static_cast<size_t>(node)];
  double x = firstNumber(xmlAttr(element, "x"), 0) + firstNumber(xmlAttr(element, "dx"), 0);
  const double y = firstNumber(xmlAttr(element, "y"), 0) + firstNumber(xmlAttr(element, "dy"), 0);
  const double w = svgTextWidth(*font, text, size);
  if (style.textAnchor == "end") x -= w;
  if (style.textAnchor == "middle") x -= w / 2;
  Polygons rings;
  SvgGlyphRings sink(rings, mulAffine(base, style.transform), k, y);
  double pen = x;
  forEachGlyph(*font, text, [&](int32_t g, double kern) {
    pen += kern * k;
    sink.setPen(pen);
    for (const GlyphContour& contour : glyphShape(*font, g).contours) {
      walkGlyphContour(contour, sink);
      sink.endContour();
    }
    pen += glyphAdvance(*font, g) * k;
  });
  fillRings(raster, rings, style.fill.color, style.fillOpacity * style.opacity);
}

}  // namespace mirsel
