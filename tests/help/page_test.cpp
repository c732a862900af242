// Rich text on paper: paper colours, help drawing detection, picture sizes, each item kind's page
// operations, the one-pass prefix widths against the PDF writer's own measure, and a manual-like
// document laid out at 9.5 pt on two A4 pages, read back by qpdf, pdftotext and pdftoppm.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "base/utf8.h"
#include "fonts/ttf.h"
#include "help/page.h"
#include "help/richmarkdown.h"
#include "pdf/pdfdoc.h"
#include "pdf/pdfimage.h"
#include "pdf/pdfwriter.h"
#include "support/testsupport.h"

namespace mirsel {
namespace {

// Checks how laid-out rich text becomes PDF page operations, first piece by piece and then as a
// finished file. The helpers at the top supply shared fonts, empty documents and two known
// pictures, so that expected positions and sizes can be written as plain numbers. The first tests
// compare colours, sizes and single operations held in the document's page list, without rendering
// anything. The last test lays out Markdown, splits it over pages, renders it, and then compares
// the words an outside tool reads back with the positions the layout asked for. Lengths are in
// millimetres until that comparison, which is made in points.
const std::string kPaperFontDir = "/usr/share/fonts/truetype/dejavu/";

// Each font file is loaded once and then shared by the documents of all tests here. The map entry
// starts out null, and a load that gave null would be tried again at the next call.
FontPtr paperFont(const std::string& file) {
  static std::map<std::string, FontPtr> cache;
  FontPtr& font = cache[file];
  if (!font) font = loadFontFile(kPaperFontDir + file);
  return font;
}

// All five faces are set because the tests measure and draw with each of them; only regular and
// bold go through the constructor call, the rest are assigned afterwards.
PdfDocPtr paperDoc() {
  PdfDocPtr doc = newPdfDoc(paperFont("DejaVuSans.ttf"), paperFont("DejaVuSans-Bold.ttf"));
  doc->italicFont = paperFont("DejaVuSans-Oblique.ttf");
  doc->boldItalicFont = paperFont("DejaVuSans-BoldOblique.ttf");
  doc->monoFont = paperFont("DejaVuSansMono.ttf");
  return doc;
}

// A raster of the size with a two-colour pattern, fully opaque.
PdfImagePtr paperRaster(int32_t w, int32_t h) {
  std::string rgba;
  // The cast comes first so that the whole product is computed as size_t; a 300 × 150 raster takes
  // 180000 bytes.
  rgba.reserve(static_cast<size_t>(w) * h * 4);
  // The parity of the 10-pixel cell indices picks the colour: row 12, column 25 gives 1 + 2 = 3,
  // odd, so the blue one.
  for (int32_t row = 0; row < h; ++row)
    for (int32_t col = 0; col < w; ++col)
      rgba += ((row / 10 + col / 10) % 2) ? std::string("\x2E\x7F\xE0\xFF", 4) : std::string("\xF0\xF0\xF0\xFF", 4);
  return newPdfImage(w, h, rgba);
}

// Pictures the tests know: "plate.png" 300 × 150, "help:images/ramp.svg" rasterised to 440 × 220.
PdfImageFunction paperImages() {
  return [](const std::string& src) -> PdfImagePtr {
    if (src == "plate.png") return paperRaster(300, 150);
    if (src == "help:images/ramp.svg") return paperRaster(440, 220);
    // A null picture is how a source counts as missing, which the zero size and the placeholder
    // tests depend on.
    return nullptr;
  };
}

TEST(PaperPage, RoleColours) {
  struct Row {
    int role;
    PaperRgb rgb;
  };
  const Row rows[] = {
      {crText, {0.12, 0.13, 0.15}},        {crLink, {0.18, 0.5, 0.88}},
      {crCodeBack, {0.95, 0.955, 0.965}},  {crQuoteBar, {0.176, 0.498, 0.878}},
      {crDanger, {0.8, 0.16, 0.16}},       {crWarningBack, {0.986, 0.941, 0.894}},
      {crDangerBack, {0.976, 0.889, 0.88}}, {18, {0.42, 0.45, 0.5}},
      {255, {0.42, 0.45, 0.5}},
  };
  // The channels are compared without a tolerance, so roleRgb has to yield exactly these values.
  // Roles 18 and 255 are cast from plain numbers and both expect the same grey.
  for (const Row& row : rows) {
    const PaperRgb c = roleRgb(static_cast<ColorRole>(row.role));
    EXPECT_EQ(c.r, row.rgb.r) << row.role;
    EXPECT_EQ(c.g, row.rgb.g) << row.role;
    EXPECT_EQ(c.b, row.rgb.b) << row.role;
  }
}

TEST(PaperPage, HelpDrawingsAndPictureSizes) {
  struct SvgRow {
    const char* src;
    bool svg;
  };
  // The "help:" prefix must be in lower case while the extension may be in either case, and the
  // dot is required: "help:svg" does not count as a drawing.
  const SvgRow svgRows[] = {
      {"help:images/tp-ramp.SVG", true}, {"images/tp-ramp.svg", false}, {"help:images/welcome-page.png", false},
      {"help:a.svg", true},              {"help:", false},              {"HELP:a.svg", false},
      {"help:svg", false},
  };
  for (const SvgRow& row : svgRows) {
    EXPECT_EQ(isHelpSvg(row.src), row.svg) << row.src;
    EXPECT_EQ(helpImageScale(row.src), row.svg ? 2.0 : 1.0) << row.src;
  }

  struct SizeRow {
    const char* src;
    double w, h;
  };
  // Both known pictures come to 50.8 mm, which is 2 inches, from different pixel counts: 300
  // pixels make 150 to the inch, and the help drawing's 440 make 220. A missing picture has no
  // size at all.
  const SizeRow sizeRows[] = {
      {"plate.png", 50.8, 25.4}, {"help:images/ramp.svg", 50.8, 25.4}, {"missing.png", 0, 0}};
  const PdfImageFunction images = paperImages();
  for (const SizeRow& row : sizeRows) {
    const ImageExtent e = pdfImageSize(images, row.src);
    EXPECT_NEAR(e.w, row.w, 1e-9) << row.src;
    EXPECT_NEAR(e.h, row.h, 1e-9) << row.src;
  }
  // With no picture function set, the size must be zero as well, rather than an error from calling
  // an empty function.
  EXPECT_EQ(pdfImageSize(PdfImageFunction(), "plate.png").w, 0.0);
}

// Sixteen points, one every 22.5 degrees, starting at (cx + r, cy). The start is not repeated at
// the end, because the path's closed flag joins it up. Points are compared by index, so start and
// direction matter as much as shape.
std::vector<Vec2> paperCircle(double cx, double cy, double r) {
  std::vector<Vec2> points;
  for (int k = 0; k < 16; ++k) points.push_back({cx + r * std::cos(k * M_PI / 8), cy + r * std::sin(k * M_PI / 8)});
  return points;
}

TEST(PaperPage, EachKindsOperations) {
  // Every item sits at (4, 6) and measures 10 × 8. Drawn with the origin (100, 200) it lands at
  // (104, 206), the corner that the expected operations start from.
  auto item = [](DrawKind kind, ColorRole role) {
    DrawItem it;
    it.kind = kind;
    it.x = 4;
    it.y = 6;
    it.w = 10;
    it.h = 8;
    it.role = role;
    return it;
  };
  DrawItem text = item(DrawKind::text, crLink);
  text.text = "Wave";
  text.size = 9.5;
  text.face = FontFace::boldItalic;
  DrawItem checked = item(DrawKind::checkBox, crText);
  checked.checked = true;
  DrawItem ring = item(DrawKind::bullet, crMarker);
  ring.shape = BulletShape::ring;
  DrawItem square = item(DrawKind::bullet, crMarker);
  square.shape = BulletShape::square;
  DrawItem odd = item(DrawKind::bullet, crMarker);
  // A value that is none of the named shapes used here; it has to be drawn just like the disc.
  odd.shape = static_cast<BulletShape>(7);
  DrawItem picture = item(DrawKind::image, crText);
  picture.src = "plate.png";

  const PdfColor link{0.18, 0.5, 0.88}, marker{0.42, 0.45, 0.5}, grey{0.42, 0.45, 0.5};
  struct Row {
    const char* name;
    DrawItem item;
    std::vector<PdfItem> ops;
  };
  auto op = [](PdfItemKind kind, double x, double y, double w, double h, PdfColor c, bool fill, double lw) {
    PdfItem p;
    p.kind = kind;
    p.x = x;
    p.y = y;
    p.w = w;
    p.h = h;
    p.color = c;
    p.fill = fill;
    p.lineWidth = lw;
    return p;
  };
  auto path = [](std::vector<Vec2> pts, PdfColor c, bool closed, bool fill, double lw) {
    PdfItem p;
    p.kind = PdfItemKind::path;
    p.points = std::move(pts);
    p.color = c;
    p.closed = closed;
    p.fill = fill;
    p.lineWidth = lw;
    return p;
  };
  // A text operation carries no box, so width and height stay 0 although the item has both. Its y
  // is the baseline.
  PdfItem textOp = op(PdfItemKind::text, 104, 206, 0, 0, link, false, 0);
  textOp.text = "Wave";
  textOp.size = 9.5;
  textOp.face = PdfFace::boldItalic;
  // Inner shapes follow from the 10 × 8 box at (104, 206). The tick starts at 20% of the width and
  // 52% of the height: 104 + 2 = 106 and 206 + 4.16 = 210.16. The disc's radius is half the width,
  // 5, and the ring's is 4.5. The square is inset by a tenth on each side: 105, 206.8, 8 × 6.4. A
  // changed proportion in drawItemPdf needs its numbers changed here.
  const Row rows[] = {
      {"text", text, {textOp}},
      {"rect", item(DrawKind::rect, crCodeBack), {op(PdfItemKind::rect, 104, 206, 10, 8, {0.95, 0.955, 0.965}, true, 0)}},
      {"rule", item(DrawKind::rule, crRule), {op(PdfItemKind::line, 104, 206, 10, 8, {0.72, 0.75, 0.79}, false, 0.2)}},
      {"unchecked", item(DrawKind::checkBox, crText), {op(PdfItemKind::rect, 104, 206, 10, 8, grey, false, 0.25)}},
      {"checked",
       checked,
       {op(PdfItemKind::rect, 104, 206, 10, 8, link, true, 0),
        path({{106, 210.16}, {108.2, 211.92}, {112, 208.24}}, {1, 1, 1}, false, false, 0.35)}},
      {"disc", item(DrawKind::bullet, crMarker), {path(paperCircle(109, 210, 5), marker, true, true, 0)}},
      {"other shape", odd, {path(paperCircle(109, 210, 5), marker, true, true, 0)}},
      {"ring", ring, {path(paperCircle(109, 210, 4.5), marker, true, false, 0.2)}},
      {"square", square, {op(PdfItemKind::rect, 105, 206.8, 8, 6.4, marker, true, 0)}},
      {"picture", picture, {op(PdfItemKind::image, 104, 206, 10, 8, {0, 0, 0}, false, 0)}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    PdfDocPtr doc = paperDoc();
    addPage(*doc, 210, 297);
    addPage(*doc, 210, 297);
    // The page index counts from zero, so this draws on the second page; the first must stay
    // empty, which shows that the index is respected.
    drawItemPdf(*doc, 1, row.item, 100, 200, paperImages());
    EXPECT_TRUE(doc->pages[0].items.empty());
    const std::vector<PdfItem>& got = doc->pages[1].items;
    // The counts must agree before the loop indexes both lists. A failure here ends the whole
    // test, so later rows are not tried.
    ASSERT_EQ(got.size(), row.ops.size());
    for (size_t i = 0; i < got.size(); ++i) {
      const PdfItem &g = got[i], &e = row.ops[i];
      EXPECT_EQ(g.kind, e.kind);
      EXPECT_NEAR(g.x, e.x, 1e-9);
      EXPECT_NEAR(g.y, e.y, 1e-9);
      EXPECT_NEAR(g.w, e.w, 1e-9);
      EXPECT_NEAR(g.h, e.h, 1e-9);
      EXPECT_EQ(g.text, e.text);
      EXPECT_EQ(g.size, e.size);
      EXPECT_EQ(g.face, e.face);
      EXPECT_EQ(g.fill, e.fill);
      EXPECT_NEAR(g.lineWidth, e.lineWidth, 1e-12);
      EXPECT_EQ(g.closed, e.closed);
      // A picture's colour is not compared. Its width of 300 shows instead that the plate was the
      // one fetched.
      if (e.kind != PdfItemKind::image) {
        EXPECT_EQ(g.color.r, e.color.r);
        EXPECT_EQ(g.color.g, e.color.g);
        EXPECT_EQ(g.color.b, e.color.b);
      } else {
        ASSERT_TRUE(g.image);
        EXPECT_EQ(g.image->width, 300);
      }
      ASSERT_EQ(g.points.size(), e.points.size());
      for (size_t k = 0; k < g.points.size(); ++k) {
        EXPECT_NEAR(g.points[k].x, e.points[k].x, 1e-9) << k;
        EXPECT_NEAR(g.points[k].y, e.points[k].y, 1e-9) << k;
      }
    }
  }
  // An item drawn on a page the document lacks is refused, as the writer refuses it.
  PdfDocPtr doc = paperDoc();
  addPage(*doc, 210, 297);
  EXPECT_ANY_THROW(drawItemPdf(*doc, 3, text, 0, 0, paperImages()));
}

TEST(PaperPage, MissingPicturePlaceholder) {
  struct Row {
    const char* alt;
    const char* src;
    // Three cases share this field: a text is the exact label, an empty string asks for the checks
    // on a shortened label, and a null pointer means that no label may be drawn.
    const char* label;  // the whole label when it fits; empty to check the cut one
  };
  // The alternative text is preferred, the source name stands in when it is empty, and with both
  // empty only the frame is left.
  const Row rows[] = {
      {"Plan", "gone.png", "Plan"},
      {"", "gone.png", "gone.png"},
      {"A very long alternative text that runs far past the box", "gone.png", ""},
      {"", "", nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.alt);
    PdfDocPtr doc = paperDoc();
    addPage(*doc, 210, 297);
    DrawItem it;
    it.kind = DrawKind::image;
    it.x = 0;
    it.y = 0;
    it.w = 30;
    it.h = 12;
    it.text = row.alt;
    it.src = row.src;
    drawItemPdf(*doc, 0, it, 20, 40, paperImages());
    const std::vector<PdfItem>& got = doc->pages[0].items;
    ASSERT_GE(got.size(), 1u);
    EXPECT_EQ(got[0].kind, PdfItemKind::rect);
    EXPECT_FALSE(got[0].fill);
    EXPECT_EQ(got[0].lineWidth, 0.25);
    EXPECT_EQ(got[0].color.r, 0.72);
    if (!row.label) {
      EXPECT_EQ(got.size(), 1u);  // no label: no text operation
      continue;
    }
    ASSERT_EQ(got.size(), 2u);
    const PdfItem& label = got[1];
    EXPECT_EQ(label.kind, PdfItemKind::text);
    // The label starts 2 mm inside the box, 20 + 2, and its baseline lies 7.2 mm below the box's
    // top, 40 + 7.2. With 2 mm kept free on the right too, 30 - 4 = 26 mm remain for the text, the
    // limit used below.
    EXPECT_NEAR(label.x, 22, 1e-9);
    EXPECT_NEAR(label.y, 47.2, 1e-9);
    EXPECT_EQ(label.size, 8.0);
    EXPECT_EQ(label.face, PdfFace::regular);
    EXPECT_EQ(label.color.g, 0.45);
    if (*row.label) {
      EXPECT_EQ(label.text, row.label);
    } else {
      EXPECT_LE(pdfTextWidth(*doc, label.text, 8, PdfFace::regular), 26.0);
      // The ellipsis is one character but three bytes in UTF-8, hence the 3 in the byte counts.
      EXPECT_EQ(label.text.substr(label.text.size() - 3), "\xE2\x80\xA6");
      // Puts back one more character of the original to prove that the cut is as late as possible.
      // If 11 bytes were kept, the label has 14, and this takes 12 bytes plus the ellipsis, which
      // must no longer fit. Counting bytes as characters works because the text is ASCII.
      const std::string longer = std::string(row.alt).substr(0, label.text.size() - 3 + 1) + "\xE2\x80\xA6";
      EXPECT_GT(pdfTextWidth(*doc, longer, 8, PdfFace::regular), 26.0);
    }
  }
}

TEST(PaperPage, OnePassStopsEqualPrefixWidths) {
  PdfDocPtr doc = paperDoc();
  const LayoutContext ctx = makePdfLayoutContext(doc, paperImages(), 9.5);
  EXPECT_EQ(ctx.baseSize, 9.5);
  // Millimetres in a point, 25.4 / 72 or about 0.3528.
  EXPECT_EQ(ctx.unit, 1 / 2.834645669291339);
  ASSERT_TRUE(ctx.measurePrefixes);
  // Pairs such as "AV" give kerning, and the accented letter and the four-byte character make byte
  // and character counts differ. Each text needs at least three characters for the limit check
  // further down.
  const std::string texts[] = {"AVATAR Wave To", "caf\xC3\xA9 AV", "LTAVYw.", "x\xF0\x90\x8C\x80V"};
  const FontFace faces[] = {FontFace::regular, FontFace::bold, FontFace::italic, FontFace::boldItalic, FontFace::mono};
  bool kerned = false;
  for (const std::string& text : texts)
    for (FontFace face : faces) {
      SCOPED_TRACE(text + " face " + std::to_string(fontFaceIndex(face)));
      std::vector<double> widths;
      // The limit is far beyond any of these widths, so a width comes back for every character.
      ctx.measurePrefixes(text, face, 9.5, 1e9, widths);
      std::vector<size_t> ends;
      // Collects the byte offset where each character ends; "x", a four-byte character and "V"
      // give 1, 5 and 6. One width is expected for each of these ends, not for each byte.
      for (size_t pos = 0; pos < text.size();) {
        pos += static_cast<size_t>(decodeUtf8At(text, pos).length);
        ends.push_back(pos);
      }
      ASSERT_EQ(widths.size(), ends.size());
      double plain = 0;
      for (size_t i = 0; i < ends.size(); ++i) {
        EXPECT_EQ(widths[i], ctx.measure(std::string_view(text).substr(0, ends[i]), face, 9.5)) << i;
        // The cast holds only while FontFace and PdfFace list their faces in the same order.
        EXPECT_EQ(widths[i], pdfTextWidth(*doc, text.substr(0, ends[i]), 9.5, static_cast<PdfFace>(face)));
      }
      // Adds up the characters measured one at a time, which leaves out kerning between them. A
      // sum that differs from the last prefix width shows that kerning took part; without such a
      // case the equalities above would prove little.
      for (size_t i = 0, start = 0; i < ends.size(); start = ends[i++])
        plain += pdfTextWidth(*doc, text.substr(start, ends[i] - start), 9.5, static_cast<PdfFace>(face));
      if (std::abs(plain - widths.back()) > 1e-6) kerned = true;
      // With a limit the widths stop at the first one past it.
      std::vector<double> cut;
      // The limit is exactly the second character's width. Reaching it is not passing it, so
      // measuring goes on to the third character, whose width is the last one returned.
      ctx.measurePrefixes(text, face, 9.5, widths[1], cut);
      ASSERT_GE(cut.size(), 2u);
      EXPECT_GT(cut.back(), widths[1]);
      EXPECT_LE(cut[cut.size() - 2], widths[1]);
    }
  EXPECT_TRUE(kerned) << "the texts hold kerning pairs of DejaVu Sans";
  // Starts with a value inside to show that an empty text clears the list instead of leaving old
  // widths.
  std::vector<double> none{1.0};
  ctx.measurePrefixes("", FontFace::regular, 9.5, 1e9, none);
  EXPECT_TRUE(none.empty());
  LayoutContext copy = ctx;
  destroyLayoutContext(copy);
  EXPECT_GT(ctx.measure("A", FontFace::regular, 9.5), 0.0);  // the other copy's environment lives on
}

}  // namespace
}  // namespace mirsel

namespace mirsel {
namespace {

// Holds at least one of each thing the last test counts: three list levels for the three bullet
// shapes, two task boxes with one checked, a warning quote, a table, code, one known picture and
// one missing. The counts asserted there change with this text. The closing heading is followed by
// the paragraphs that the test appends.
const char kPaperFixture[] = R"(# Setting up the router

Before the first cut, check the **spindle**, the *collet* and the clamps. Keep the `dust shoe` fitted.

## Checklist

- Machine
  - Spindle
    - Collet nut torque
    - Runout below 0.02 mm
  - Table
- Stock

- [x] Zero the axes
- [ ] Run the air cut

> **Warning:** Never reach over the spinning bit.

| Tool | Diameter | Feed |
|:-----|:--------:|-----:|
| Flat end mill | 6 mm | 1800 |
| V bit 60 | 12 mm | 1200 |

```
G21 G90
G0 X0 Y0 Z5
M3 S18000
```

![Fixture plate](plate.png)

![Hold-down drawing](missing-clamps.png)

## Feeds and speeds

)";

// The page counts from zero, like the index addPage returns, so that the two can be compared
// directly.
struct PaperWord {
  int page;
  std::string text;
  double x, yTop, yBottom;  // points
};

std::vector<PaperWord> paperBboxWords(const std::string& xhtml) {
  std::vector<PaperWord> words;
  int page = -1;
  for (size_t at = 0; at < xhtml.size();) {
    const size_t nextPage = xhtml.find("<page ", at), nextWord = xhtml.find("<word ", at);
    if (nextPage == std::string::npos && nextWord == std::string::npos) break;
    // A tag that is not found gives npos, the largest value, so this comparison also works when
    // only one kind is left. Moving one past the page tag keeps the next search from finding it
    // again.
    if (nextPage < nextWord) {
      ++page;
      at = nextPage + 1;
      continue;
    }
    auto attr = [&](const char* name) {
      const size_t p = xhtml.find(std::string(name) + "=\"", nextWord);
      // Skips the name, the equals sign and the opening quote; strtod then stops at the closing
      // quote by itself.
      return std::strtod(xhtml.c_str() + p + std::string(name).size() + 2, nullptr);
    };
    const size_t open = xhtml.find('>', nextWord) + 1, close = xhtml.find("</word>", open);
    words.push_back({page, xhtml.substr(open, close - open), attr("xMin"), attr("yMin"), attr("yMax")});
    at = close;
  }
  return words;
}

// Words read back keep their XML escapes, so the expected word is escaped instead of decoding
// theirs. Going character by character keeps the ampersand of a replacement from being escaped
// again: "a<b" becomes "a&lt;b".
std::string paperXmlEscape(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '&') out += "&amp;";
    else if (c == '<') out += "&lt;";
    else if (c == '>') out += "&gt;";
    else if (c == '"') out += "&quot;";
    else out += c;
  }
  return out;
}

TEST(PaperPage, ManualLikeDocumentOnTwoA4Pages) {
  std::string markdown = kPaperFixture;
  // These paragraphs carry the text over to a second page, and their kerned capitals make word
  // positions depend on the kerned prefix widths.
  for (int i = 1; i <= 14; ++i)
    markdown += "Pass " + std::to_string(i) +
                " takes the roughing cutter down another step; the finishing pass follows once every region "
                "is cleared, AVATAR Wave To.\n\n";
  const RichDocRef rich = markdownToRichDoc(markdown);
  PdfDocPtr pdf = paperDoc();
  const PdfImageFunction images = paperImages();
  LayoutContext ctx = makePdfLayoutContext(pdf, images, 9.5);
  const double margin = 20, width = 170, bottom = 297 - 20;
  // Must stay alive and unchanged until the words are checked, since the placed list keeps
  // pointers to its bands.
  const LaidOut laid = layoutRichText(*rich, ctx, width, {});

  // Bands go down the page and start a new one where the next would cross the bottom margin.
  struct Placed {
    int page;
    double dy;
    const LaidBand* band;
  };
  std::vector<Placed> placed;
  int page = addPage(*pdf, 210, 297);
  double pageTop = 0;  // layout y at the top margin of the current page
  for (const LaidBand& band : laid.bands) {
    // With pageTop 0, a band at y 250 of height 10 would end at 20 + 250 + 10 = 280, past 277, so
    // it opens a page and is placed at the top margin, 20. The second condition keeps a band
    // taller than a page from leaving an empty page before it.
    if (margin + band.y - pageTop + band.height > bottom && band.y > pageTop) {
      page = addPage(*pdf, 210, 297);
      pageTop = band.y;
    }
    placed.push_back({page, margin + band.y - pageTop, &band});
    for (const DrawItem& item : band.drawItems) drawItemPdf(*pdf, page, item, margin, margin + band.y - pageTop, images);
  }
  ASSERT_EQ(pdf->pages.size(), 2u) << "the fixture fills two A4 pages at 9.5 pt";

  // Every kind the fixture should give, with three bullet shapes and both task boxes.
  std::map<DrawKind, int> kinds;
  std::map<BulletShape, int> shapes;
  int checkedBoxes = 0, placeholders = 0, warningBacks = 0;
  for (const LaidBand& band : laid.bands)
    for (const DrawItem& item : band.drawItems) {
      ++kinds[item.kind];
      if (item.kind == DrawKind::bullet) ++shapes[item.shape];
      if (item.kind == DrawKind::checkBox && item.checked) ++checkedBoxes;
      if (item.kind == DrawKind::image && item.src == "missing-clamps.png") ++placeholders;
      if (item.kind == DrawKind::rect && item.role == crWarningBack) ++warningBacks;
    }
  for (DrawKind kind : {DrawKind::text, DrawKind::rect, DrawKind::rule, DrawKind::image, DrawKind::checkBox, DrawKind::bullet})
    EXPECT_GT(kinds[kind], 0) << int(kind);
  EXPECT_GT(shapes[BulletShape::disc], 0);
  EXPECT_GT(shapes[BulletShape::ring], 0);
  EXPECT_GT(shapes[BulletShape::square], 0);
  EXPECT_EQ(checkedBoxes, 1);
  EXPECT_EQ(kinds[DrawKind::checkBox], 2);
  EXPECT_EQ(placeholders, 1);
  EXPECT_GT(warningBacks, 0);

  const std::string file = testsupport::scratchPath("paper-manual.pdf");
  ASSERT_TRUE(testsupport::writeFile(file, renderPdf(*pdf, [] { return std::string("20261216120000"); })));
  std::string out;
  // qpdf also exits with a non-zero status for mere warnings, so 0 asks for a file without either.
  EXPECT_EQ(testsupport::runTool({"qpdf", "--check", file}, out), 0) << out;

  // Each word of each text item stands where the band and the measured prefix put it.
  std::string xhtml, err;
  // Standard output and error text are collected apart, so that a message cannot get into the
  // XHTML being parsed.
  ASSERT_EQ(testsupport::runTool({"pdftotext", "-bbox", "-enc", "UTF-8", file, "-"}, &xhtml, &err), 0) << err;
  const std::vector<PaperWord> found = paperBboxWords(xhtml);
  const double k = 72.0 / 25.4;
  int checkedWords = 0;
  for (const Placed& p : placed)
    for (const DrawItem& item : p.band->drawItems) {
      if (item.kind != DrawKind::text) continue;
      const PdfFace face = static_cast<PdfFace>(item.face);
      for (size_t start = 0; start < item.text.size();) {
        size_t end = item.text.find(' ', start);
        if (end == std::string::npos) end = item.text.size();
        if (end > start) {
          const std::string word = item.text.substr(start, end - start);
          // The text before the word is measured as one run, spaces and kerning included, and then
          // turned from millimetres into points: the 20 mm margin alone is about 56.7.
          const double x = (margin + item.x + ctx.measure(item.text.substr(0, start), item.face, item.size)) * k;
          const double baseline = (p.dy + item.y) * k;
          const double top = baseline - pdfAscent(*pdf, item.size, face) * k;
          const double low = baseline + pdfDescent(*pdf, item.size, face) * k;
          bool hit = false;
          for (const PaperWord& w : found)
            if (w.page == p.page && std::abs(w.yTop - top) <= 0.2 && std::abs(w.yBottom - low) <= 0.2) {
              // Runs set without a space between them ("**spindle**,") read back as one word.
              const std::string escaped = paperXmlEscape(word);
              // Covers a word that starts at the expected place, even if more was joined to its
              // end: "spindle" is found at the start of "spindle,".
              if (std::abs(w.x - x) <= 0.2 && w.text.rfind(escaped, 0) == 0) hit = true;
              // Covers the later run of a joined word: the comma after "spindle" has no entry of
              // its own, so an entry that begins further left and ends with it is accepted.
              if (w.x < x && w.text.size() > escaped.size() &&
                  w.text.compare(w.text.size() - escaped.size(), escaped.size(), escaped) == 0)
                hit = true;
            }
          EXPECT_TRUE(hit) << "\"" << word << "\" on page " << p.page + 1 << " at x " << x << " baseline " << baseline;
          ++checkedWords;
        }
        start = end + 1;
      }
    }
  // Guards against a loop that passes because it saw almost no text. The 14 appended paragraphs
  // have 21 words each, 294 in all, and the fixture adds the rest.
  EXPECT_GT(checkedWords, 300);

  // The pages as pictures beside the file, for a person to look at; and the picture is on page 1.
  const std::string stem = testsupport::scratchPath("paper-manual");
  EXPECT_EQ(testsupport::runTool({"pdftoppm", "-r", "50", "-png", file, stem}, out), 0) << out;
  // pdftoppm adds the page number to the stem, padded to the digits of the page count, so these
  // names hold for fewer than ten pages.
  EXPECT_FALSE(testsupport::readFile(stem + "-1.png").empty());
  EXPECT_FALSE(testsupport::readFile(stem + "-2.png").empty());
  ::testing::Test::RecordProperty("pages", stem + "-1.png " + stem + "-2.png");
  // Released only here, because the word check above still measures with it.
  destroyLayoutContext(ctx);
}

}  // namespace
}  // namespace mirsel
