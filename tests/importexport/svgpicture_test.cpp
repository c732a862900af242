// SVG pictures drawn into images: sizes, fills and strokes with their opacities, dashes and joins,
// what is never drawn, text placement and the limits on size and nesting.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>

#include "fonts/ttf.h"
#include "importexport/svgpicture.h"

namespace mirsel {
namespace {

// The tests write small SVG texts inline, draw them with svgToImage and then either probe single
// pixels or compare whole pixel buffers, so they need no stored reference images. Text is measured
// and drawn with the one font that picTestFonts holds, which lets svgTextWidth predict where
// anchored text must start. The font choice and style tests do not draw and call chooseFont and
// applyStyleAttributes directly.
const char* const kPicTestFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// The font is loaded on the first call and shared by the later ones. The four slots are regular,
// bold, italic and bold italic; only the first is filled here.
SvgFonts& picTestFonts() {
  static SvgFonts fonts{loadFontFile(kPicTestFont), nullptr, nullptr, nullptr};
  return fonts;
}

// Giving attrs replaces the default 20 x 20 size instead of adding to it, so an empty attrs makes
// a root with no size at all. Nothing is escaped: body and attrs must already be valid XML.
std::string picText(const std::string& body, const std::string& attrs = "width=\"20\" height=\"20\"") {
  return "<svg xmlns=\"http://www.w3.org/2000/svg\" " + attrs + ">" + body + "</svg>";
}

// Pixels are four bytes each, row after row: in a picture 20 wide, pixel (5, 5) starts at byte (5
// * 20 + 5) * 4 = 420. There is no bounds check, so x and y must lie inside the picture.
std::array<int, 4> picPixel(const Image& img, int x, int y) {
  const uint8_t* p = img->data.data() + (static_cast<size_t>(y) * static_cast<size_t>(img->width) + static_cast<size_t>(x)) * 4;
  return {p[0], p[1], p[2], p[3]};
}

// An image with no pixels counts as blank too, so this says nothing about the size.
bool picBlank(const Image& img) {
  for (uint8_t v : img->data)
    if (v != 0) return false;
  return true;
}

// A side that is missing follows from the other and the viewBox ratio: width 100 with a 10 x 20
// box gives height 100 * 20 / 10 = 200. A percentage does not count as a size, so "50%" falls back
// to the box's own 30 x 10. An inch is 96 pixels, 48 at scale 0.5, and a fraction is rounded up:
// 10.2 * 0.5 = 5.1 becomes 6.
TEST(SvgPictureSize, FromWidthHeightAndViewBox) {
  const struct {
    const char* attrs;
    double scale;
    int w, h;
  } cases[] = {
      {"width=\"100\" height=\"50\"", 2, 200, 100},
      {"width=\"100\" viewBox=\"0 0 10 20\"", 1, 100, 200},
      {"height=\"40\" viewBox=\"0 0 10 20\"", 1, 20, 40},
      {"width=\"50%\" viewBox=\"0 0 30 10\"", 1, 30, 10},
      {"viewBox=\"0 0 30 0\" width=\"12\"", 1, 12, 0},
      {"width=\"1in\" height=\"10.2\"", 0.5, 48, 6},
      {"", 1, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.attrs);
    const Image img = svgToImage(picText("<rect width=\"5\" height=\"5\"/>", c.attrs), picTestFonts(), c.scale);
    // One empty side empties the whole image: the 12 x 0 case must come back as 0 x 0, not as 12 x
    // 0.
    const bool drawn = c.w > 0 && c.h > 0;
    EXPECT_EQ(img->width, drawn ? c.w : 0);
    EXPECT_EQ(img->height, drawn ? c.h : 0);
  }
  // svgSize takes no scale and reports the size before any rounding. Text that cannot be read
  // gives 0 x 0, even where the root names a width and height, as with the unclosed group below.
  EXPECT_EQ(svgSize(picText("", "width=\"100\" viewBox=\"0 0 10 20\"")), std::make_pair(100.0, 200.0));
  EXPECT_EQ(svgSize("not xml at all"), std::make_pair(0.0, 0.0));
  EXPECT_EQ(svgSize("<svg width=\"10\" height=\"10\"><g></svg>"), std::make_pair(0.0, 0.0));
}

// A probe is an x, y pair and the red, green, blue and alpha expected there. Colour is not
// multiplied by alpha, so half-opaque red is 255, 0, 0, 128.
struct PicPixelCase {
  const char* name;
  std::string body;
  std::vector<std::pair<std::pair<int, int>, std::array<int, 4>>> probes;
};

// Each picture is 20 x 20 at scale 1; probes name image pixels and their straight RGBA.
TEST(SvgPictureDraw, ShapesStylesAndWhatIsNeverDrawn) {
  const std::array<int, 4> red{255, 0, 0, 255}, none{0, 0, 0, 0};
  // Probes sit just inside and just outside an edge where they can. Nested opacities multiply: 0.5
  // * 0.5 * 255 is 63.75, hence 64. A single dash length of 5 serves for the gaps too, painting x
  // from 0 to 5 and from 10 to 15. The inner transform applies first, so the scaled rect reaches 5
  // * 2 + 10 = 20. For the round join, the disc of radius 2 about (5, 5) holds pixel (4, 4), cuts
  // (3, 3) and misses (2, 2), whose nearest corner is 2.83 away.
  const std::vector<PicPixelCase> cases = {
      {"rect", "<rect width=\"10\" height=\"10\" fill=\"red\"/>", {{{0, 0}, red}, {{9, 9}, red}, {{10, 10}, none}}},
      {"fill opacity", "<rect width=\"10\" height=\"10\" fill=\"red\" fill-opacity=\"0.5\"/>", {{{5, 5}, {255, 0, 0, 128}}}},
      // An opacity above 1 paints as 1, also over another colour.
      {"opacity above one", "<rect width=\"10\" height=\"10\" fill=\"blue\"/><rect width=\"10\" height=\"10\" fill=\"red\" fill-opacity=\"2\"/>"
       "<rect x=\"10\" width=\"10\" height=\"10\" fill=\"red\" opacity=\"1e300\" fill-opacity=\"1e300\"/>",
       {{{5, 5}, red}, {{15, 5}, red}}},
      {"default black", "<rect width=\"10\" height=\"10\"/>", {{{5, 5}, {0, 0, 0, 255}}}},
      {"line never filled", "<line x1=\"0\" y1=\"0\" x2=\"20\" y2=\"20\" fill=\"red\"/>", {{{10, 10}, none}, {{15, 5}, none}}},
      {"polyline filled closed", "<polyline points=\"0,0 20,0 20,20\" fill=\"red\"/>", {{{18, 2}, red}, {{2, 18}, none}}},
      {"stroke width zero", "<rect x=\"5\" y=\"5\" width=\"10\" height=\"10\" fill=\"none\" stroke=\"red\" stroke-width=\"0\"/>",
       {{{5, 5}, none}, {{10, 5}, none}}},
      {"stroke", "<rect x=\"5\" y=\"5\" width=\"10\" height=\"10\" fill=\"none\" stroke=\"red\" stroke-width=\"2\"/>",
       {{{10, 4}, red}, {{10, 5}, red}, {{10, 10}, none}}},
      // Miter joins are drawn round: the corner pixel of a true miter is only partly covered.
      {"miter drawn round", "<rect x=\"5\" y=\"5\" width=\"10\" height=\"10\" fill=\"none\" stroke=\"red\" stroke-width=\"4\" stroke-linejoin=\"miter\"/>",
       {{{4, 4}, red}, {{3, 3}, {255, 0, 0, 62}}, {{2, 2}, none}}},
      {"dasharray 5", "<line x1=\"0\" y1=\"10\" x2=\"20\" y2=\"10\" stroke=\"red\" stroke-width=\"2\" stroke-dasharray=\"5\"/>",
       {{{2, 9}, red}, {{7, 9}, none}, {{12, 9}, red}, {{17, 10}, none}}},
      {"group opacity", "<g opacity=\"0.5\"><rect width=\"10\" height=\"10\" fill=\"red\" opacity=\"0.5\"/></g>",
       {{{5, 5}, {255, 0, 0, 64}}}},
      {"style attribute wins", "<rect width=\"10\" height=\"10\" fill=\"blue\" style=\"fill:#ff0000\"/>", {{{5, 5}, red}}},
      {"defs", "<defs><rect width=\"10\" height=\"10\" fill=\"red\"/></defs>", {{{5, 5}, none}}},
      {"clip path", "<clipPath id=\"c\"><rect width=\"10\" height=\"10\" fill=\"red\"/></clipPath>", {{{5, 5}, none}}},
      {"mask", "<mask id=\"m\"><rect width=\"10\" height=\"10\" fill=\"red\"/></mask>", {{{5, 5}, none}}},
      {"use", "<defs><rect id=\"r\" width=\"10\" height=\"10\" fill=\"red\"/></defs><use href=\"#r\"/>", {{{5, 5}, none}}},
      {"display none", "<g style=\"display:none\"><rect width=\"10\" height=\"10\" fill=\"red\"/></g>", {{{5, 5}, none}}},
      {"visibility hidden drawn", "<rect width=\"10\" height=\"10\" fill=\"red\" visibility=\"hidden\"/>", {{{5, 5}, red}}},
      {"transform", "<g transform=\"translate(10 10)\"><rect width=\"5\" height=\"5\" fill=\"red\" transform=\"scale(2)\"/></g>",
       {{{19, 19}, red}, {{9, 9}, none}}},
      {"unknown element draws children", "<foo><rect width=\"10\" height=\"10\" fill=\"red\"/></foo>", {{{5, 5}, red}}},
  };
  for (const PicPixelCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Image img = svgToImage(picText(c.body), picTestFonts(), 1);
    // This must stop the test on a wrong size, since picPixel would otherwise read past the data.
    ASSERT_EQ(img->width, 20);
    for (const auto& [at, want] : c.probes) {
      const std::array<int, 4> got = picPixel(img, at.first, at.second);
      for (int k = 0; k < 4; ++k) EXPECT_NEAR(got[k], want[k], 1) << at.first << "," << at.second << " channel " << k;
    }
  }
}

// A line's edges are the same however it is made: from many points on one straight course, or
// drawn there and back again, each join's disc and each segment cover an edge pixel's part once
// (within the 1/32 of a pixel that the overlap check's sample rows may miss).
TEST(SvgPictureDraw, StrokeEdgesDoNotDarkenWhereItsPiecesOverlap) {
  const std::string style = "fill=\"none\" stroke=\"black\" stroke-width=\"3.3\"";
  std::string dense = "0.5,7.3";
  // The 76 steps of 0.25 end at 0.5 + 19 = 19.5, the same end as the plain line, so both cover the
  // same area.
  for (int k = 1; k <= 76; ++k) dense += " " + std::to_string(0.5 + k * 0.25) + ",7.3";
  const struct {
    const char* name;
    std::string points;
  } cases[] = {{"many points", dense}, {"there and back", "0.5,7.3 19.5,7.3 3.5,7.3 15.5,7.3"}};
  // The two-point line is the reference. Column 10 is far from both ends, so caps play no part
  // there. The line drawn there and back crosses that column three times; adding up its coverage
  // would turn the 35 % edge row nearly solid. The tolerance of 8 is 1/32 of 255.
  const Image plain = svgToImage(picText("<polyline points=\"0.5,7.3 19.5,7.3\" " + style + "/>"), picTestFonts(), 1);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Image img = svgToImage(picText("<polyline points=\"" + c.points + "\" " + style + "/>"), picTestFonts(), 1);
    // The edge rows, 5.65 and 8.95 across, are partly covered: 35 % and 95 %.
    for (int y = 4; y <= 10; ++y) EXPECT_NEAR(picPixel(img, 10, y)[3], picPixel(plain, 10, y)[3], 8) << y;
  }
}

TEST(SvgPictureDraw, ViewBoxIsStretchedOverThePicture) {
  // preserveAspectRatio is not consulted: the 10 x 10 box fills 40 x 20.
  const Image img = svgToImage(picText("<rect x=\"5\" width=\"5\" height=\"5\" fill=\"red\"/>",
                                       "width=\"40\" height=\"20\" viewBox=\"0 0 10 10\""),
                               picTestFonts(), 1);
  // The box is scaled by 4 across and 2 down, which puts the rect at x 20 to 40 and y 0 to 10. The
  // probes lie inside it, just left of it and just below it.
  EXPECT_EQ(picPixel(img, 25, 5)[3], 255);
  EXPECT_EQ(picPixel(img, 19, 5)[3], 0);
  EXPECT_EQ(picPixel(img, 25, 10)[3], 0);
}

TEST(SvgPictureDraw, NestingStopsBelowSixtyFourLevels) {
  // With 63 groups the rect is at depth 64 and is drawn; with 64 it is at depth 65 and is left
  // out. The picture keeps its size in either case, and the pixel read below relies on that.
  for (int levels : {63, 64, 65}) {
    std::string body;
    for (int i = 0; i < levels; ++i) body += "<g>";
    body += "<rect width=\"10\" height=\"10\" fill=\"red\"/>";
    for (int i = 0; i < levels; ++i) body += "</g>";
    const Image img = svgToImage(picText(body), picTestFonts(), 1);
    // The rect stands at depth levels + 1 below the root.
    EXPECT_EQ(picPixel(img, 5, 5)[3], levels + 1 <= 64 ? 255 : 0) << levels;
  }
}

// A refusal shows in two ways that must agree: renderSvg returns false, and svgToImage gives a 0 x
// 0 image. The limit is on the product of the sides: 4001 * 4000 = 16,004,000 pixels is refused,
// while 4000 * 4000 = 16,000,000 is still drawn.
TEST(SvgPictureDraw, RefusedPicturesAreEmpty) {
  const struct {
    const char* name;
    std::string text;
    double scale;
  } cases[] = {
      {"over the pixel limit", picText("<rect width=\"10\" height=\"10\"/>", "width=\"4001\" height=\"4000\""), 1},
      {"huge scale", picText("<rect width=\"10\" height=\"10\"/>"), 1e9},
      {"huge width", picText("", "width=\"1e300\" height=\"10\""), 1},
      {"no number scale", picText("<rect width=\"10\" height=\"10\"/>"), std::nan("")},
      {"negative scale", picText("<rect width=\"10\" height=\"10\"/>"), -1},
      {"not svg", "plain text", 1},
      {"broken xml", "<svg width=\"10\" height=\"10\"><rect></svg>", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SvgRaster raster;
    EXPECT_FALSE(renderSvg(c.text, picTestFonts(), c.scale, raster));
    const Image img = svgToImage(c.text, picTestFonts(), c.scale);
    EXPECT_EQ(img->width, 0);
    EXPECT_EQ(img->height, 0);
  }
  // Just at the limit it is drawn.
  const Image img = svgToImage(picText("<rect width=\"10\" height=\"10\"/>", "width=\"4000\" height=\"4000\""), picTestFonts(), 1);
  EXPECT_EQ(img->width, 4000);
  EXPECT_EQ(picPixel(img, 5, 5)[3], 255);
}

TEST(SvgPictureText, AnchorsContentAndFill) {
  Font& font = *picTestFonts().regular;
  const double w = svgTextWidth(font, "HIH", 10);
  // The checks below shift text by w and w / 2, so a width near zero would let them pass without
  // proving anything.
  ASSERT_GT(w, 10);
  // The baseline stands at y 20 of a 100 x 30 picture, leaving room for the glyphs on both sides
  // of x 50.
  const auto text = [](const std::string& attrs, const std::string& content) {
    return svgToImage(picText("<text y=\"20\" font-size=\"10\" " + attrs + ">" + content + "</text>",
                              "width=\"100\" height=\"30\""),
                      picTestFonts(), 1);
  };
  const Image middle = text("x=\"50\" text-anchor=\"middle\"", "HIH");
  // The upper-case END also checks that the anchor's name is matched without regard to case.
  const Image end = text("x=\"50\" text-anchor=\"END\"", "HIH");
  // Without this, the comparisons with the centred text could hold between two empty pictures.
  ASSERT_FALSE(picBlank(middle));
  // The same text started where the anchors put it.
  EXPECT_EQ(middle->data, text("x=\"" + std::to_string(50 - w / 2) + "\"", "HIH")->data);
  EXPECT_EQ(end->data, text("x=\"" + std::to_string(50 - w) + "\"", "HIH")->data);
  // dx adds to x: 50 - w + w / 2 is 50 - w / 2, the start of the centred text.
  EXPECT_EQ(text("x=\"" + std::to_string(50 - w) + "\" dx=\"" + std::to_string(w / 2) + "\"", "HIH")->data, middle->data);
  // Centred on 50: the ink of a symmetric text spans as far left of 50 as right.
  int left = 100, right = -1;
  // Only pixels more than half covered count as ink, which keeps faint edges out. The right edge
  // of the last pixel is right + 1, so ink from column 39 to 60 is centred on (39 + 60 + 1) / 2 =
  // 50.
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 100; ++x)
      if (picPixel(middle, x, y)[3] > 128) left = std::min(left, x), right = std::max(right, x);
  EXPECT_NEAR((left + right + 1) / 2.0, 50, 1.0);
  // A tspan's characters join the end of the one line, its position ignored.
  EXPECT_EQ(text("x=\"5\"", "HI<tspan x=\"70\">H</tspan>")->data, text("x=\"5\"", "HIH")->data);
  // White space at the ends is dropped before placing the text; otherwise the leading blanks would
  // push the glyphs right.
  EXPECT_EQ(text("x=\"5\"", "  HIH \n")->data, text("x=\"5\"", "HIH")->data);
  EXPECT_TRUE(picBlank(text("x=\"5\" fill=\"none\"", "HIH")));
  EXPECT_TRUE(picBlank(text("x=\"5\"", " ")));
  // Text is never stroked.
  EXPECT_EQ(text("x=\"5\" stroke=\"red\" stroke-width=\"3\"", "HIH")->data, text("x=\"5\"", "HIH")->data);
  // Without a font for the style nothing is drawn.
  SvgFonts noFonts;
  EXPECT_TRUE(picBlank(svgToImage(picText("<text y=\"15\">HI</text>"), noFonts, 1)));
}

// The fonts are empty objects told apart by their pointers alone. Bold italic falls back to bold,
// then to italic. Bold or italic alone goes straight to regular and does not borrow the bold
// italic font. With no regular font, a plain style gets null even though the other three exist.
TEST(SvgPictureText, FontChoiceFallsBack) {
  const FontPtr r = std::make_shared<Font>(), b = std::make_shared<Font>(), i = std::make_shared<Font>(),
                bi = std::make_shared<Font>();
  const struct {
    SvgFonts fonts;
    bool bold, italic;
    FontPtr want;
  } cases[] = {
      {{r, b, i, bi}, true, true, bi}, {{r, b, i, nullptr}, true, true, b}, {{r, nullptr, i, nullptr}, true, true, i},
      {{r, b, i, bi}, true, false, b}, {{r, nullptr, i, bi}, true, false, r}, {{r, b, i, bi}, false, true, i},
      {{r, b, nullptr, bi}, false, true, r}, {{nullptr, b, i, bi}, false, false, nullptr},
  };
  for (const auto& c : cases) EXPECT_EQ(chooseFont(c.fonts, c.bold, c.italic), c.want);
}

TEST(SvgPictureStyle, InheritsAndOverrides) {
  RenderStyle parent;
  // These two values differ from the defaults so that the result shows which attributes combine
  // with the parent and which replace it.
  parent.opacity = 0.5;
  parent.dashArray = {1, 2};
  XmlNode e;
  const XmlAttr first[] = {{"stroke-width", "3pt"}, {"opacity", "0.5"},        {"stroke-dasharray", "1 2 3"},
                           {"font-weight", "600"},  {"font-style", "Oblique"}, {"stroke-linecap", "ROUND"},
                           {"fill-opacity", "x"},   {"font-size", "inherit"},  {"stroke", "#00ff00"}};
  e.attrs = first;
  // Opacity multiplies with the parent's, 0.5 * 0.5 = 0.25, while the dash pattern replaces the
  // parent's and is doubled because its count is odd. The 3 of "3pt" is kept without conversion to
  // pixels. Keywords match in any case and weight 600 counts as bold. The unreadable fill-opacity
  // and the inherited font size leave the parent's 1 and 16 in place.
  RenderStyle s = applyStyleAttributes(e, parent);
  EXPECT_EQ(s.strokeWidth, 3);
  EXPECT_EQ(s.opacity, 0.25);
  EXPECT_EQ(s.dashArray, (std::vector<double>{1, 2, 3, 1, 2, 3}));
  EXPECT_TRUE(s.bold);
  EXPECT_TRUE(s.italic);
  EXPECT_EQ(s.lineCap, "round");
  EXPECT_EQ(s.fillOpacity, 1);
  EXPECT_EQ(s.fontSize, 16);
  EXPECT_FALSE(s.stroke.none);
  EXPECT_EQ(s.stroke.color, 0x00FF00);
  const XmlAttr second[] = {{"stroke-dasharray", "None"}, {"font-weight", "normal"}};
  e.attrs = second;
  // The first result now serves as the parent. "None" clears the dashes and "normal" ends bold,
  // while italic stays because no attribute here names it.
  s = applyStyleAttributes(e, s);
  EXPECT_TRUE(s.dashArray.empty());
  EXPECT_FALSE(s.bold);
  EXPECT_TRUE(s.italic);
}

}  // namespace
}  // namespace mirsel
