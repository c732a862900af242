// SVG figures drawn into images, as the help and the printed manual show them: filled and stroked
// shapes with opacities, dashes, caps and joins, and single-line text in one of four fonts the
// caller gives. Gradients, patterns, clipping, masks, filters, markers, symbols, references and
// embedded images are not drawn. No state is kept between calls; drawing text fills the glyph
// caches of the fonts, so one SvgFonts serves one thread at a time.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "codecs/image.h"
#include "fonts/ttf.h"
#include "geometry/types.h"
#include "importexport/svgraster.h"
#include "importexport/svgvalues.h"
#include "importexport/xml.h"

namespace mirsel {

// Pictures past this many pixels are not drawn.
inline constexpr double kSvgPictureMaxPixels = 16'000'000;
// Elements nested deeper than this below the root are not drawn.
inline constexpr int kSvgPictureMaxDepth = 64;

// Any of them may be absent; a missing font suppresses only the text that would use it.
struct SvgFonts {
  FontPtr regular;
  FontPtr bold;
  FontPtr italic;
  FontPtr boldItalic;
};

// The inherited drawing state.
struct RenderStyle {
  Affine2 transform{1, 0, 0, 1, 0, 0};  // element user units to picture units
  Paint fill{false, 0};
  Paint stroke{true, 0};
  double fillOpacity = 1;
  double strokeOpacity = 1;
  double opacity = 1;
  double strokeWidth = 1;
  std::vector<double> dashArray;
  std::string lineCap = "butt";
  std::string lineJoin = "miter";
  double fontSize = 16;
  bool bold = false;
  bool italic = false;
  std::string textAnchor = "start";
};

// The picture at `scale` pixels per user unit as 4-channel straight RGBA. A text that is no SVG,
// and a picture of no size or past the pixel limit, give a 0 x 0 image.
Image svgToImage(std::string_view text, SvgFonts& fonts, double scale);

// The picture's natural size in user units (CSS pixels), from width, height and viewBox; (0, 0)
// when it has none or the text is no SVG.
std::pair<double, double> svgSize(std::string_view text);

// Draws the picture into the raster, which it sizes; false, with a 0 x 0 raster, when there is
// nothing to draw (no SVG, no size, or past the pixel limit).
bool renderSvg(std::string_view text, SvgFonts& fonts, double scale, SvgRaster& raster);

// One element and its subtree, under the parent's style and the base transform (picture units to
// pixels).
void renderSvgElement(SvgRaster& raster, const XmlDocument& doc, int32_t node, const RenderStyle& parent,
                      SvgFonts& fonts, const Affine2& base, int depth);

RenderStyle applyStyleAttributes(const XmlNode& element, const RenderStyle& parent);

// A text element on one line at one position, filled, never stroked.
void drawSvgText(SvgRaster& raster, const XmlDocument& doc, int32_t node, const RenderStyle& style,
                 SvgFonts& fonts, const Affine2& base);

// The advance of the text at the size, kerning included.
double svgTextWidth(Font& font, std::string_view text, double size);

// The font of the weight and slant, falling back to bold, then italic, then regular.
FontPtr chooseFont(const SvgFonts& fonts, bool bold, bool italic);

}  // namespace mirsel
