// Rich text on screen, on the recording GPU and canvas: measuring with the UI fonts (one-pass prefix
// widths equal to measuring each prefix, kerning included), the theme's role colours, what each kind
// of laid-out item puts on the canvas, and the picture cache (keys, budget, failures tried once).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "codecs/image.h"
#include "codecs/png.h"
#include "document/document.h"
#include "help/helpstate.h"
#include "help/markdownview.h"
#include "help/richmarkdown.h"
#include "state/appcontext.h"
#include "support/testsupport.h"
#include "support/ui_fixture.h"
#include "ui/theme.h"

namespace mirsel {
namespace {

namespace fs = std::filesystem;

// Draws laid-out items through drawItemView onto a recording canvas and reads back the vertices
// this added, so shapes, colours and positions are checked without a real GPU. The fixture holds
// one AppContext, tied to the UI by useScale, and drawn() reduces a single draw to its bounds,
// modes and colours. Picture tests set note files or a help book first and then go through
// imageTexture or drawItemView, which share the cache in helpOf(app); its entries last through a
// test, so the order of draws and the value of ui->time matter there.
const char* const kViewItalic = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Oblique.ttf";
const char* const kViewBoldItalic = "/usr/share/fonts/truetype/dejavu/DejaVuSans-BoldOblique.ttf";
const char* const kViewMono = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

// The 44 by 22 size is what the later numbers come from: 88 by 44 at scale 2. One plain colour
// makes any pixel fit for checking.
const char* const kViewSvg =
    "<svg xmlns='http://www.w3.org/2000/svg' width='44' height='22'>"
    "<rect width='44' height='22' fill='#00ff00'/></svg>";

// Three channels without padding: stepping by 3 puts r, g and b at the start of each pixel. The
// result is the encoded file, the form in which noteFiles holds a picture.
std::string viewPng(int32_t w, int32_t h, uint8_t r, uint8_t g, uint8_t b) {
  Image image = newImage(w, h, 3);
  for (size_t i = 0; i < image->data.size(); i += 3) image->data[i] = r, image->data[i + 1] = g, image->data[i + 2] = b;
  return encodePng(image, true);
}

// The bounds and draw modes of the vertices drawn since a mark.
struct DrawnShape {
  // The bounds start inside out, so the first vertex sets all four. If nothing is drawn they stay
  // that way, and a width taken from them is negative.
  double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
  // Each mode is kept once, in order of first use, so comparing with a one-element vector also
  // shows that no other mode was drawn.
  std::vector<DrawMode> modes;
  // Packed with red in the top byte, the layout viewRgba gives, so the two compare directly.
  std::vector<uint32_t> colors;
  bool has(DrawMode mode) const { return std::find(modes.begin(), modes.end(), mode) != modes.end(); }
};

// The tests draw on ui, canvas, font, bold and gpu from UiFixture; app is this class's own and has
// to be pointed at the current ui before anything is drawn.
class MarkdownViewTest : public uitest::UiFixture {
 protected:
  void SetUp() override {
    // The base goes first, because useScale reads ui->scale.
    UiFixture::SetUp();
    useScale(1.0);
  }
  void useScale(double scale) {
    // The UI is rebuilt only when the scale changes. makeUi can replace ui, so app.ui and the
    // fonts are set again after it.
    if (ui->scale != scale) makeUi(800, 600, scale);
    app.ui = ui;
    // The slots run regular, bold, italic, bold italic, mono, the order in which the tests list
    // the FontFace values.
    app.uiFonts = {font, bold, loadGlyphAtlas(kViewItalic), loadGlyphAtlas(kViewBoldItalic), loadGlyphAtlas(kViewMono)};
    // Made once only, so a test that changes scale halfway keeps the note files it has set.
    if (!app.document) app.document = makeDocument();
  }
  DrawnShape drawn(const DrawItem& item, double dx = 0, double dy = 0) {
    // Vertices of earlier draws stay in the canvas, so only those from this index on belong to the
    // item.
    const size_t mark = canvas->vertices.size();
    drawItemView(app, item, dx, dy);
    DrawnShape shape;
    for (size_t i = mark; i < canvas->vertices.size(); ++i) {
      const CanvasVertex& v = canvas->vertices[i];
      shape.x0 = std::min(shape.x0, double(v.x));
      shape.y0 = std::min(shape.y0, double(v.y));
      shape.x1 = std::max(shape.x1, double(v.x));
      shape.y1 = std::max(shape.y1, double(v.y));
      // The third component of q carries the draw mode of the vertex.
      const auto mode = DrawMode(uint8_t(v.q[2]));
      if (!shape.has(mode)) shape.modes.push_back(mode);
      // Each channel is widened before its shift: a red of 0x80 or more moved up 24 bits as a
      // plain int would reach the sign bit.
      const uint32_t rgba = uint32_t(v.r) << 24 | uint32_t(v.g) << 16 | uint32_t(v.b) << 8 | v.a;
      if (std::find(shape.colors.begin(), shape.colors.end(), rgba) == shape.colors.end()) shape.colors.push_back(rgba);
    }
    return shape;
  }
  // Replaces the whole book, so pictures of an earlier one can no longer be found by name; the
  // image cache is left as it is.
  void useBook(std::unordered_map<std::string, std::string> images) {
    auto book = std::make_shared<HelpBook>();
    book->images = std::move(images);
    helpOf(app).helpBook = book;
  }
  AppContext app;
};

// Text, source, face, size, bullet shape and tick keep their defaults until a test sets them.
DrawItem viewItem(DrawKind kind, double x, double y, double w, double h, ColorRole role = crText) {
  DrawItem item;
  item.kind = kind;
  item.x = x, item.y = y, item.w = w, item.h = h;
  item.role = role;
  return item;
}

// An alpha of 0.07 is 17.85 of 255 and becomes 17; rounding to 18 would match no recorded vertex.
uint32_t viewRgba(const Color& c) {
  // As the canvas stores a channel: truncated.
  const auto byte = [](float v) { return uint32_t(std::clamp(v, 0.0f, 1.0f) * 255.0f); };
  return byte(c.r) << 24 | byte(c.g) << 16 | byte(c.b) << 8 | byte(c.a);
}

TEST_F(MarkdownViewTest, PrefixWidthsEqualEachPrefixMeasured) {
  // Kerning pairs (AV, To, Wa, Ty), a multi-byte letter, and a text past what the atlas keeps.
  std::string longText;
  while (longText.size() < 300) longText += "AVAWATo Ty\xC3\xA9 ";
  const std::string texts[] = {"AVATAR", "Tow\xC3\xA9r", "Wave", "Typ", longText, "a"};
  // Guards the checks below: with a font that did not kern, adding up single letters would pass
  // them too.
  EXPECT_LT(uiMeasure(app, "AV", FontFace::regular, 14), uiMeasure(app, "A", FontFace::regular, 14) + uiMeasure(app, "V", FontFace::regular, 14))
      << "DejaVu Sans kerns AV";
  // 15.4 is there for a size that is not a whole number.
  for (FontFace face : {FontFace::regular, FontFace::bold, FontFace::italic, FontFace::boldItalic, FontFace::mono})
    for (const std::string& text : texts)
      for (double size : {14.0, 15.4, 29.0}) {
        std::vector<double> widths{-1.0};  // appended to, not replaced
        uiPrefixWidths(app, text, face, size, widths);
        std::vector<size_t> ends;
        // Collects the byte offset where each letter ends; "Tow\xC3\xA9r" gives 1, 2, 3, 5, 6.
        // Stepping two bytes at a lead byte is enough only because the texts hold no letter longer
        // than two bytes.
        for (size_t i = 0; i < text.size();) {
          i += (uint8_t(text[i]) >= 0xC0) ? 2 : 1;
          ends.push_back(i);
        }
        // One more than the letters, for the -1 already in the vector, which must survive in
        // front.
        ASSERT_EQ(widths.size(), ends.size() + 1) << text;
        EXPECT_EQ(widths[0], -1.0);
        // The widths must be equal to the last bit, not merely close. ASSERT stops at the first
        // mismatch, so one wrong pair does not report every later prefix of the long text.
        for (size_t k = 0; k < ends.size(); ++k)
          ASSERT_EQ(widths[k + 1], uiMeasure(app, text.substr(0, ends[k]), face, size))
              << text << " prefix " << k << " face " << int(face) << " size " << size;
      }
}

TEST_F(MarkdownViewTest, ScreenContextSizesAndLaysOut) {
  // A size of 0 asks for the default taken from the UI scale, and so does the -1 at the end of
  // this test; a positive size such as 21.5 is used as given.
  LayoutContext ctx = makeViewLayoutContext(app, 0);
  EXPECT_EQ(ctx.baseSize, 14.0);  // round(1.1 x 13)
  EXPECT_EQ(ctx.unit, 1.0);
  EXPECT_GT(ctx.ascent(FontFace::bold, 20), 15.0);
  EXPECT_GT(ctx.descent(FontFace::regular, 20), 3.0);
  EXPECT_EQ(ctx.measure("Oak", FontFace::bold, 14), uiMeasure(app, "Oak", FontFace::bold, 14));
  EXPECT_EQ(makeViewLayoutContext(app, 21.5).baseSize, 21.5);

  // The widths the layout placed the words with are the screen fonts' widths.
  RichDocRef doc = markdownToRichDoc("Oak **top** edge");
  // 400 is far wider than these words, so they stay on one line and "top" starts where "Oak "
  // ends.
  LaidOut laid = layoutRichText(*doc, ctx, 400, {});
  std::vector<DrawItem> texts;
  for (const LaidBand& band : laid.bands)
    for (const DrawItem& item : band.drawItems)
      if (item.kind == DrawKind::text) texts.push_back(item);
  // The change of face splits the line, so the regular and the bold words are separate items.
  ASSERT_GE(texts.size(), 2u);
  const auto top = std::find_if(texts.begin(), texts.end(), [](const DrawItem& d) { return d.text.find("top") != std::string::npos; });
  ASSERT_NE(top, texts.end());
  EXPECT_EQ(top->face, FontFace::bold);
  // The space belongs to the regular run, so it is measured in that face.
  EXPECT_NEAR(top->x, uiMeasure(app, "Oak ", FontFace::regular, 14), 0.5);
  destroyLaidOut(laid);

  // The caret stops of a laid-out word are the widths of its prefixes, kerning pairs included.
  const std::string word = "AVATAR";
  LaidOut kerned = layoutRichText(*markdownToRichDoc(word), ctx, 400, {});
  // Both vectors must hold something before [0] is taken.
  ASSERT_FALSE(kerned.bands.empty());
  ASSERT_FALSE(kerned.bands[0].carets.empty());
  const std::vector<double>& stops = kerned.bands[0].carets[0].stops;
  // One stop before the first letter and one after each, seven for "AVATAR". Letters can be
  // counted in bytes because the word is ASCII.
  ASSERT_EQ(stops.size(), word.size() + 1);
  for (size_t k = 0; k <= word.size(); ++k)
    EXPECT_EQ(stops[k], uiMeasure(app, word.substr(0, k), FontFace::regular, ctx.baseSize)) << k;
  destroyLaidOut(kerned);
  destroyLayoutContext(ctx);

  useScale(2.0);
  EXPECT_EQ(makeViewLayoutContext(app, -1).baseSize, 29.0);  // round(1.1 x 26)
}

TEST_F(MarkdownViewTest, RoleColoursComeFromTheTheme) {
  const Theme light = lightTheme();
  // The expected colours are written out, not read from the theme, so a changed theme value shows
  // up here as well as a role mapped to the wrong field.
  const struct {
    ColorRole role;
    Color want;
  } rows[] = {
      {crText, hexColor(0x1f2328, 1)},     {crMuted, hexColor(0x667085, 1)},  {crLink, hexColor(0x2d7fe0, 1)},
      {crCode, hexColor(0x1f2328, 1)},     {crCodeBack, hexColor(0x1f2328, 0.07)},
      {crQuoteBar, hexColor(0x2d7fe0, 1)}, {crRule, hexColor(0xd3d7dd, 1)},   {crGrid, hexColor(0xd3d7dd, 1)},
      {crShade, hexColor(0x1f2328, 0.045)}, {crHtml, hexColor(0x667085, 1)},  {crMarker, hexColor(0x667085, 1)},
      {crDanger, hexColor(0xd9453b, 1)},   {crQuoteBack, hexColor(0xe4e9f0, 1)}, {crTip, hexColor(0x2fa84b, 1)},
      {crWarning, makeColor(0.941f, 0.573f, 0.169f, 1)}, {crWarningBack, makeColor(0.94f, 0.573f, 0.169f, 0.12f)},
      {crWarningLabel, makeColor(0.722f, 0.502f, 0.243f, 1)}, {crDangerBack, hexColor(0xd9453b, 0.12)},
  };
  // Only ui->theme is assigned between the checks: a role is looked up when asked for, and nothing
  // has to be rebuilt after a change of theme.
  ui->theme = light;
  for (const auto& row : rows) {
    const Color got = roleColor(app, row.role);
    EXPECT_NEAR(got.r, row.want.r, 1e-6) << int(row.role);
    EXPECT_NEAR(got.g, row.want.g, 1e-6) << int(row.role);
    EXPECT_NEAR(got.b, row.want.b, 1e-6) << int(row.role);
    EXPECT_NEAR(got.a, row.want.a, 1e-6) << int(row.role);
  }
  // The dark theme's text is not the light one's: the roles follow the theme in use.
  ui->theme = darkTheme();
  EXPECT_FALSE(colorEquals(roleColor(app, crText), light.text));
  EXPECT_TRUE(colorEquals(roleColor(app, crText), darkTheme().text));
}

TEST_F(MarkdownViewTest, RulesAreOneDevicePixelOrTheScale) {
  const struct {
    double scale;
    double thickness;
  } rows[] = {{0.8, 1.0}, {1.0, 1.0}, {2.0, 2.0}, {std::numeric_limits<double>::quiet_NaN(), 1.0}};
  // The thickness is the scale but at least one pixel: 0.8 gives 1 and 2.0 gives 2. A scale that
  // is not a number also gives 1.
  for (const auto& row : rows) {
    // Only NaN differs from itself. It is written straight into the UI left by the row before, as
    // no UI is built at such a scale.
    if (row.scale == row.scale) useScale(row.scale);
    else ui->scale = row.scale;
    // Height 0 makes a horizontal rule and width 0 a vertical one. The position across the line is
    // rounded, 20.4 to 20 and 10.6 to 11 below, while the length is kept; x is 10 plus the offset
    // of 5.
    const DrawnShape across = drawn(viewItem(DrawKind::rule, 10, 20.4, 100, 0, crRule), 5, 0);
    EXPECT_EQ(across.y0, 20.0) << row.scale;  // the line's top on a whole pixel
    EXPECT_EQ(across.y1 - across.y0, row.thickness) << row.scale;
    EXPECT_EQ(across.x0, 15.0);
    EXPECT_EQ(across.x1 - across.x0, 100.0);
    const DrawnShape down = drawn(viewItem(DrawKind::rule, 10.6, 20, 0, 50, crQuoteBar));
    EXPECT_EQ(down.x0, 11.0) << row.scale;
    EXPECT_EQ(down.x1 - down.x0, row.thickness) << row.scale;
    EXPECT_EQ(down.y1 - down.y0, 50.0);
  }
}

TEST_F(MarkdownViewTest, CodeBackgroundsRoundedOnlyWhenShort) {
  for (double scale : {1.0, 2.0}) {
    useScale(scale);
    // The limit is 40 times the scale and lies on the square side: at scale 2 a height of 78 is
    // rounded and one of 80 is not.
    const DrawnShape inlineCode = drawn(viewItem(DrawKind::rect, 0, 0, 60, 39 * scale, crCodeBack));
    EXPECT_TRUE(inlineCode.has(DrawMode::roundRect)) << scale;
    const DrawnShape block = drawn(viewItem(DrawKind::rect, 0, 0, 60, 40 * scale, crCodeBack));
    EXPECT_EQ(block.modes, std::vector<DrawMode>{DrawMode::solid}) << scale;
    EXPECT_EQ(block.y1 - block.y0, 40 * scale);
    // Other rectangles stay square at any height.
    EXPECT_EQ(drawn(viewItem(DrawKind::rect, 0, 0, 60, 10, crShade)).modes, std::vector<DrawMode>{DrawMode::solid});
  }
}

TEST_F(MarkdownViewTest, EachKindDrawsItsShape) {
  // For text, y is the baseline, not the top; width and height are not needed.
  DrawItem text = viewItem(DrawKind::text, 4, 30, 0, 0);
  text.text = "Oak";
  text.face = FontFace::bold;
  text.size = 14;
  const DrawnShape word = drawn(text, 100, 0);
  EXPECT_EQ(word.modes, std::vector<DrawMode>{DrawMode::glyph});
  // 104 is the item's x of 4 plus the offset of 100. The two pixels of slack allow for the space
  // beside the letters and for soft edges.
  EXPECT_NEAR(word.x0, 104, 2);
  EXPECT_NEAR(word.x1, 104 + uiMeasure(app, "Oak", FontFace::bold, 14), 2);
  EXPECT_LE(word.y1, 32);  // no descenders: at most the round letter's overshoot and edge below
  EXPECT_GE(word.y0, 30 - 14);

  DrawItem ticked = viewItem(DrawKind::checkBox, 0, 0, 14, 14);
  ticked.checked = true;
  const DrawnShape on = drawn(ticked);
  EXPECT_TRUE(on.has(DrawMode::roundRect));
  // The box is filled with the accent colour when ticked; the unticked one below has a border
  // stroke instead.
  EXPECT_NE(std::find(on.colors.begin(), on.colors.end(), viewRgba(ui->theme.accent)), on.colors.end());
  EXPECT_NE(std::find(on.colors.begin(), on.colors.end(), 0xffffffffu), on.colors.end());  // the white tick
  const DrawnShape off = drawn(viewItem(DrawKind::checkBox, 0, 0, 14, 14));
  EXPECT_TRUE(off.has(DrawMode::roundRect));
  EXPECT_TRUE(off.has(DrawMode::roundRectStroke));
  EXPECT_NE(std::find(off.colors.begin(), off.colors.end(), viewRgba(ui->theme.border)), off.colors.end());

  DrawItem bullet = viewItem(DrawKind::bullet, 10, 10, 6, 6, crMarker);
  bullet.shape = BulletShape::disc;
  const DrawnShape disc = drawn(bullet);
  // A disc is a rounded rectangle whose corners meet, so it has no mode of its own, unlike the
  // ring.
  EXPECT_EQ(disc.modes, std::vector<DrawMode>{DrawMode::roundRect});
  EXPECT_EQ(disc.x0, 10 - 1.0);  // the circle's box with the one-pixel edge around it
  EXPECT_EQ(disc.x1, 16 + 1.0);
  bullet.shape = BulletShape::ring;
  EXPECT_EQ(drawn(bullet).modes, std::vector<DrawMode>{DrawMode::ring});
  bullet.shape = BulletShape::square;
  const DrawnShape square = drawn(bullet);
  EXPECT_EQ(square.modes, std::vector<DrawMode>{DrawMode::solid});
  // The square takes 0.8 of the box and is centred in it: 6 x 0.8 = 4.8, which leaves 0.6 on each
  // side, so it runs from 10.6 to 15.4. The tolerance covers vertices stored as floats.
  EXPECT_NEAR(square.x0, 10.6, 1e-5);
  EXPECT_NEAR(square.x1, 15.4, 1e-5);
}

TEST_F(MarkdownViewTest, PicturesAndTheirPlaceholders) {
  const std::string png = viewPng(30, 15, 200, 10, 10);
  // bad.png exists but cannot be decoded, which is a different failure from a name that is not
  // there.
  app.document->noteFiles = {{"p.png", png}, {"bad.png", "not a picture"}};
  useBook({{"images/d.svg", kViewSvg}});

  // A note file is drawn as a textured quad at the item's rectangle.
  DrawItem picture = viewItem(DrawKind::image, 5, 5, 30, 15);
  picture.src = "embedded:p.png";
  const DrawnShape shown = drawn(picture);
  EXPECT_EQ(shown.modes, std::vector<DrawMode>{DrawMode::image});
  EXPECT_EQ(shown.x0, 5.0);
  EXPECT_EQ(shown.y1, 20.0);
  EXPECT_EQ(viewImageSize(app, "embedded:p.png").w, 30.0);

  // A picture that is missing or damaged: an outline, the picture icon and the alt text (else the
  // source) in the muted colour.
  for (const std::string& src :
       std::vector<std::string>{"embedded:bad.png", "https://example.com/x.png", "help:images/none.svg", "nothing.png"}) {
    DrawItem missing = viewItem(DrawKind::image, 0, 0, 200, 40);
    missing.src = src;
    // Without alt text the placeholder has to fall back to the source, so it still draws glyphs.
    missing.text = src == "nothing.png" ? "" : "the plan";
    const DrawnShape box = drawn(missing);
    EXPECT_TRUE(box.has(DrawMode::roundRectStroke)) << src;
    EXPECT_TRUE(box.has(DrawMode::glyph)) << src;
    EXPECT_FALSE(box.has(DrawMode::image)) << src;
    EXPECT_NE(std::find(box.colors.begin(), box.colors.end(), viewRgba(ui->theme.textMuted)), box.colors.end());
    // A width of 0 is how the layout learns that there is no picture to make room for.
    EXPECT_EQ(viewImageSize(app, src).w, 0.0) << src;
  }

  // A help drawing is sized from its root at the UI scale, and rasterised at twice its size.
  useScale(2.0);
  // The root's 44 by 22 times the scale of 2.
  const ImageExtent size = viewImageSize(app, "help:images/d.svg");
  EXPECT_EQ(size.w, 88.0);
  EXPECT_EQ(size.h, 44.0);
  EXPECT_EQ(helpOf(app).imageCache.entries.count("help:images/d.svg"), 0u) << "measuring rasterises nothing";
  const RgbaPixels pixels = loadImagePixels(app, "help:images/d.svg");
  EXPECT_EQ(pixels.width, 88);
  EXPECT_EQ(pixels.height, 44);
  // The length is given because the bytes start with a zero, which would end a plain literal: no
  // red, full green, no blue, opaque.
  EXPECT_EQ(pixels.bytes.substr(0, 4), std::string("\x00\xff\x00\xff", 4));
  // The entry keeps the drawing's own size, while its texture holds the larger raster, so code
  // that needs pixels must ask the texture.
  const ImageEntry entry = imageTexture(app, "help:images/d.svg", false);
  EXPECT_EQ(entry.width, 44);
  EXPECT_EQ(entry.height, 22);
  ASSERT_TRUE(entry.texture);
  EXPECT_EQ(entry.texture->width, 88);
}

TEST_F(MarkdownViewTest, RgbaFromEveryChannelLayout) {
  const struct {
    int32_t channels;
    std::string pixel, want;
  } rows[] = {
      {1, std::string("\x40", 1), std::string("\x40\x40\x40\xff", 4)},
      {2, std::string("\x40\x80", 2), std::string("\x40\x40\x40\x80", 4)},
      {3, std::string("\x10\x20\x30", 3), std::string("\x10\x20\x30\xff", 4)},
      {4, std::string("\x10\x20\x30\x40", 4), std::string("\x10\x20\x30\x40", 4)},
  };
  // Grey is copied to all three colours, and a layout without alpha becomes opaque. The name x.png
  // stays the same, so each round must read the bytes just stored and not those of the row before.
  for (const auto& row : rows) {
    Image image = newImage(1, 1, row.channels);
    std::copy(row.pixel.begin(), row.pixel.end(), image->data.begin());
    app.document->noteFiles = {{"x.png", encodePng(image, true)}};
    const RgbaPixels got = loadImagePixels(app, "embedded:x.png");
    EXPECT_EQ(got.width, 1);
    EXPECT_EQ(got.bytes, row.want) << row.channels;
  }
}

TEST_F(MarkdownViewTest, CacheKeys) {
  testsupport::ScratchDir dir("markdownview-keys");
  fs::create_directories(dir.str("project/pic.png"));  // a folder named like a picture
  ASSERT_TRUE(testsupport::writeFile(dir.str("project/near.png"), viewPng(2, 2, 1, 2, 3)));
  // Only the folder part counts, as the base for relative sources; the project file itself is
  // never written.
  app.document->path = dir.str("project") + "/job.mirsel";
  app.document->noteFiles = {{"a.png", viewPng(2, 2, 255, 0, 0)}, {"b.png", viewPng(2, 2, 0, 0, 255)}};
  const std::string near = dir.str("project/near.png");

  // Without a manual a help source names nothing.
  EXPECT_EQ(imageCacheKey(app, "help:images/d.svg"), "");
  useBook({{"images/d.svg", kViewSvg}});
  const struct {
    std::string src, key;
  } rows[] = {
      {"help:images/d.svg", "help:images/d.svg"},
      {"help:images/other.svg", ""},
      {"near.png", near},
      {"file://" + near, near},
      {near, near},
      {"pic.png", ""},
      {"https://example.com/near.png", ""},
      {"embedded:none.png", ""},
      {"", ""},
  };
  for (const auto& row : rows) EXPECT_EQ(imageCacheKey(app, row.src), row.key) << row.src;

  // Two note files swapped under their names: each name's key carries the other's hash, so neither
  // shows the texture it had, and each loads the other's picture.
  const std::string cacheA = imageCacheKey(app, "embedded:a.png"), cacheB = imageCacheKey(app, "embedded:b.png");
  EXPECT_EQ(cacheA.rfind("embedded:a.png#", 0), 0u);
  // "embedded:a.png" is 14 characters, so substr(14) leaves the "#" and the hash, which can be
  // compared between the two names.
  EXPECT_NE(cacheA.substr(14), cacheB.substr(14));
  const GpuTexture red = imageTexture(app, "embedded:a.png", true).texture;
  const GpuTexture blue = imageTexture(app, "embedded:b.png", true).texture;
  ASSERT_TRUE(red && blue);
  // The same handle comes back, so the second call was answered from the cache.
  EXPECT_EQ(imageTexture(app, "embedded:a.png", true).texture, red) << "kept";
  // Only the bytes change places; the names stay in their slots.
  std::swap(app.document->noteFiles[0].bytes, app.document->noteFiles[1].bytes);
  EXPECT_EQ(imageCacheKey(app, "embedded:a.png").substr(14), cacheB.substr(14));
  EXPECT_EQ(imageCacheKey(app, "embedded:b.png").substr(14), cacheA.substr(14));
  const GpuTexture nowA = imageTexture(app, "embedded:a.png", true).texture;
  const GpuTexture nowB = imageTexture(app, "embedded:b.png", true).texture;
  // The name is part of the key along with the hash, so a picture moved to another name is loaded
  // anew and not matched with its old texture.
  EXPECT_TRUE(nowA && nowB && nowA != red && nowA != blue && nowB != red && nowB != blue);
  EXPECT_EQ(loadImagePixels(app, "embedded:b.png").bytes.substr(0, 3), std::string("\xff\x00\x00", 3));
  EXPECT_EQ(loadImagePixels(app, "embedded:a.png").bytes.substr(0, 3), std::string("\x00\x00\xff", 3));

  // Relative to the working folder while the project was never saved.
  app.document->path.clear();
  // The working folder belongs to the whole process, so it is put back below. The check between is
  // an EXPECT because a failing ASSERT would return before that.
  const std::string old = fs::current_path().string();
  fs::current_path(dir.str("project"));
  EXPECT_EQ(imageCacheKey(app, "near.png"), near);
  fs::current_path(old);
}

TEST_F(MarkdownViewTest, HelpDrawingsShareAnEightMillisecondBudgetPerFrame) {
  std::unordered_map<std::string, std::string> images;
  for (int i = 0; i < 20; ++i) images["images/d" + std::to_string(i) + ".svg"] = kViewSvg;
  useBook(images);
  // Each rasterising takes 3 ms on this clock.
  double now = 0;
  int reads = 0;
  // The clock is read in pairs, before and after a picture. Odd reads return the time and then
  // move it on by 3, so the even read that follows sees 3 ms gone. It captures locals and may be
  // called only while this test body runs.
  helpOf(app).viewClock = [&] {
    ++reads;
    const double t = now;
    if (reads % 2 == 1) now += 3.0;
    return t;
  };
  const auto cached = [&] { return helpOf(app).imageCache.entries.size(); };
  const auto drawPage = [&] {
    // Cleared first, so that redraw afterwards tells what this page asked for.
    ui->redraw = false;
    for (int i = 0; i < 20; ++i) {
      DrawItem item = viewItem(DrawKind::image, 0, 30.0 * i, 44, 22);
      item.src = "help:images/d" + std::to_string(i) + ".svg";
      drawItemView(app, item, 0, 0);
    }
  };
  // A new ui->time marks a new frame and so a fresh budget. The time spent before each picture is
  // 0, 3 and 6 ms, all under 8; before the fourth it is 9, and the rest must wait.
  ui->time = 1.0;
  drawPage();
  EXPECT_EQ(cached(), 3u) << "3, 6 and 9 ms: the budget is checked before each picture";
  EXPECT_TRUE(ui->redraw) << "another frame is asked for";
  ui->time = 2.0;
  drawPage();
  // The first three now come from the cache and cost nothing, so the budget goes to the next
  // three.
  EXPECT_EQ(cached(), 6u);
  // A picture not yet rasterised is a plain box in the field colour.
  DrawItem waiting = viewItem(DrawKind::image, 0, 0, 44, 22);
  waiting.src = "help:images/d19.svg";
  // Still the frame at time 2.0, whose budget is used up, so this draw cannot rasterise the
  // picture.
  const DrawnShape box = drawn(waiting);
  EXPECT_EQ(box.modes, std::vector<DrawMode>{DrawMode::roundRect});
  EXPECT_EQ(box.colors, std::vector<uint32_t>{viewRgba(ui->theme.controlBg)});
  // Unthrottled (measuring or a host that must have it now) ignores the budget.
  EXPECT_EQ(imageTexture(app, "help:images/d19.svg", false).width, 44);
  // Seven are cached by now, six from the pages and d19, so the other 13 take five more frames at
  // three each. The limit on t ends the loop should the cache stop growing.
  for (double t = 3.0; cached() < 20u && t < 20.0; t += 1.0) {
    ui->time = t;
    drawPage();
  }
  EXPECT_EQ(cached(), 20u);
  ui->time = 30.0;
  drawPage();
  EXPECT_FALSE(ui->redraw) << "all done: no more frames asked for";
}

TEST_F(MarkdownViewTest, TextureThatCannotBeMadeIsTriedOnce) {
  app.document->noteFiles = {{"big.png", viewPng(4, 4, 9, 9, 9)}};
  int attempts = 0;
  // Only the picture's own 4 by 4 size fails; other textures, such as those for the placeholder's
  // glyphs, are made as usual.
  gpu.onNewTexture = [&](int32_t w, int32_t h) {
    if (w == 4 && h == 4) {
      ++attempts;
      // The picture code has to catch this, or it would leave drawn() and end the test.
      throw GpuMemoryError("out of video memory");
    }
  };
  DrawItem item = viewItem(DrawKind::image, 0, 0, 4, 4);
  item.src = "embedded:big.png";
  for (int frame = 0; frame < 3; ++frame) {
    const DrawnShape shape = drawn(item);
    EXPECT_TRUE(shape.has(DrawMode::roundRectStroke)) << "the placeholder";
  }
  EXPECT_EQ(viewImageSize(app, "embedded:big.png").w, 0.0);
  // Three draws and one measurement led to a single attempt, so the failure itself is remembered
  // under the key; otherwise a full video memory would be asked again on every frame.
  EXPECT_EQ(attempts, 1);
  // The hook refers to the local attempts, while gpu outlives this function.
  gpu.onNewTexture = nullptr;
}

}  // namespace
}  // namespace mirsel
