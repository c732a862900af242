/*
 * Compares the operators written for a page's items with exact strings, from single numbers and
 * colours up to whole pages. Items are placed in millimetres from the top left, while the content
 * is in points from the bottom left, so the expected numbers are scaled by 72 / 25.4 and their y
 * is taken from the page height of 297. A page is built first and then written by pageContent,
 * which also gathers the glyphs used per face and looks up images by their number. The kerning is
 * checked against values read by fontTools, so the expectation does not come from the code under
 * test.
 */
#include "pdf/pdfcontent.h"

#include <gtest/gtest.h>

#include <clocale>
#include <limits>
#include <string>

#include "pdf/pdfimage.h"
#include "pdftest.h"

namespace mirsel {
namespace {

using pdftest::a4Doc;

struct NumberCase {
  double value;
  const char* text;
};

// Shared by two tests, so that the run under another locale is held to exactly the same text.
void expectNumberTable() {
  const double inf = std::numeric_limits<double>::infinity();
  // At most three decimals are written and trailing zeros are cut: 595.2756 becomes 595.276 and
  // 12.100 becomes 12.1. A value that rounds to zero loses its minus sign, as -0.0001 does, and a
  // large one is written out, since PDF numbers have no exponent form.
  const NumberCase cases[] = {
      {0, "0"},           {-0.0001, "0"}, {595.2756, "595.276"},
      {72, "72"},         {-3.25, "-3.25"}, {0.1, "0.1"},
      {2.8346456, "2.835"}, {12.100, "12.1"}, {100, "100"},
      {-0.0, "0"},        {1e20, "100000000000000000000"},
      // Not finite: "nan" or "inf" would make the whole content stream unreadable.
      {std::numeric_limits<double>::quiet_NaN(), "0"}, {inf, "0"}, {-inf, "0"},
  };
  for (const NumberCase& c : cases) EXPECT_EQ(pdfNumber(c.value), c.text) << c.value;
  // Components are clamped to 0..1, so 1.5 is written as 1 and -1 as 0. The flag chooses between
  // the stroke operator RG and the fill operator rg.
  EXPECT_EQ(pdfColor(1.5, -1, 0.25, true), "1 0 0.25 RG");
  EXPECT_EQ(pdfColor(1, 0.5, 0, false), "1 0.5 0 rg");
}

TEST(PdfNumber, TableOfTheWrittenForms) { expectNumberTable(); }

TEST(PdfNumber, DecimalCommaLocaleDoesNotReachTheText) {
  // Copied into a string, because a later setlocale call may overwrite the text the returned
  // pointer refers to.
  const std::string old = setlocale(LC_NUMERIC, nullptr);
  ASSERT_NE(setlocale(LC_NUMERIC, "de_DE.UTF-8"), nullptr)
      << "de_DE.UTF-8 is missing: scripts/test.sh generates it (localedef -i de_DE -f UTF-8 de_DE.UTF-8)";
  // This locale writes a decimal comma, so a number formatted through it would come out as
  // "595,276", which is not a PDF number.
  expectNumberTable();
  // The locale belongs to the whole process, so the tests that run after this one would keep the
  // comma without this.
  setlocale(LC_NUMERIC, old.c_str());
}

// The content of a page holding only the item that add puts on it.
template <typename Add>
std::string contentOfOne(Add add) {
  PdfDocPtr doc = a4Doc();
  add(*doc);
  PdfGlyphSets used;
  return pageContent(*doc, doc->pages[0], pdfFontNames(), used, {});
}

TEST(PdfContent, LinesRectanglesAndPathsAsOperators) {
  const PdfColor black{0, 0, 0}, red{1, 0, 0};
  // A width-0 line is drawn at the 0.05 mm minimum; the A4 ends come out at 28.346 813.543 etc.
  EXPECT_EQ(contentOfOne([&](PdfDoc& d) { addLine(d, 0, 10, 10, 20, 10, 0, black, false); }),
            "q 0 0 0 RG 0.142 w 1 J 28.346 813.543 m 56.693 813.543 l S Q\n");
  // The width is 0.3 * 72 / 25.4 = 0.85. Each item stands between q and Q, so its dashes and
  // colour do not reach the next one.
  EXPECT_EQ(contentOfOne([&](PdfDoc& d) { addLine(d, 0, 10, 10, 20, 10, 0.3, red, true); }),
            "q 1 0 0 RG 0.85 w 1 J [2 2] 0 d 28.346 813.543 m 56.693 813.543 l S Q\n");
  // Without a fill, a rectangle of width 0 writes nothing, unlike the line above, which is raised
  // to the minimum width.
  EXPECT_EQ(contentOfOne([&](PdfDoc& d) { addRect(d, 0, 10, 10, 20, 5, false, red, 0); }), "");
  // The re operator starts from the lower edge, so y is (297 - 10 - 5) * 72 / 25.4 = 799.37.
  EXPECT_EQ(contentOfOne([&](PdfDoc& d) { addRect(d, 0, 10, 10, 20, 5, true, red, 0); }),
            "q 1 0 0 rg 28.346 799.37 56.693 14.173 re f Q\n");
  // Fill and outline are two separate blocks, with the outline second so that it lies on top of
  // the fill.
  EXPECT_EQ(contentOfOne([&](PdfDoc& d) { addRect(d, 0, 10, 10, 20, 5, true, red, 0.5); }),
            "q 1 0 0 rg 28.346 799.37 56.693 14.173 re f Q\n"
            "q 1 0 0 RG 1.417 w 28.346 799.37 56.693 14.173 re S Q\n");
  EXPECT_EQ(contentOfOne([&](PdfDoc& d) { addRect(d, 0, 10, 10, 20, 5, false, red, 0.5); }),
            "q 1 0 0 RG 1.417 w 28.346 799.37 56.693 14.173 re S Q\n");

  const std::vector<Vec2> pts = {{10, 10}, {20, 10}, {20, 20}};
  EXPECT_EQ(contentOfOne([&](PdfDoc& d) { addPath(d, 0, pts, 0, black, false, true); }),
            "q 0 0 0 RG 0 0 0 rg 0.142 w 1 J 1 j 28.346 813.543 m 56.693 813.543 l 56.693 785.197 l f Q\n");
  struct PathCase {
    bool fill, closed;
    double lineWidth;
    const char* tail;
  };
  // The last operator depends on all three values: f fills only, b closes, fills and strokes, s
  // closes and strokes, S strokes an open path. A filled path with a width gets b even when it is
  // not marked as closed.
  for (const PathCase& c : {PathCase{true, false, 0, " l f Q\n"}, PathCase{true, false, 0.3, " l b Q\n"},
                            PathCase{false, true, 0.3, " l s Q\n"}, PathCase{false, false, 0.3, " l S Q\n"}}) {
    const std::string out =
        contentOfOne([&](PdfDoc& d) { addPath(d, 0, pts, c.lineWidth, black, c.closed, c.fill); });
    EXPECT_TRUE(out.ends_with(std::string("785.197") + c.tail)) << out;
  }
}

TEST(PdfContent, ImageAtItsBoxAndAnUnnamedImageWritesNothing) {
  PdfDocPtr doc = a4Doc();
  PdfImagePtr image = newPdfImage(1, 1, std::string("\x10\x20\x30\xFF", 4));
  addImage(*doc, 0, image, 10, 10, 20, 5);
  // The page shares the image with the test, so a number given after addImage still counts when
  // the content is written. It is the key that finds "Im1" in the map.
  image->number = 1;
  PdfGlyphSets used;
  EXPECT_EQ(pageContent(*doc, doc->pages[0], pdfFontNames(), used, {{1, "Im1"}}),
            "q 56.693 0 0 14.173 28.346 799.37 cm /Im1 Do Q\n");
  EXPECT_EQ(pageContent(*doc, doc->pages[0], pdfFontNames(), used, {}), "");
}

TEST(PdfContent, TextRunsCarryFontToolsKerning) {
  const auto av = pdftest::fontToolsPair("DejaVuSans.ttf", 'A', 'V');
  // The expected strings below spell these glyph numbers out, so a font file with another glyph
  // order stops the test here.
  ASSERT_EQ(av.at("leftGlyph"), 0x24);
  ASSERT_EQ(av.at("rightGlyph"), 0x39);
  ASSERT_NE(av.at("pair"), 0);
  const auto ab = pdftest::fontToolsPair("DejaVuSans.ttf", 'A', 'B');
  ASSERT_EQ(ab.at("pair"), 0);

  PdfDocPtr doc = a4Doc();
  PdfGlyphSets used;
  PdfItem item;
  item.kind = PdfItemKind::text;
  item.x = 10;
  item.y = 10;
  item.size = 10;
  item.text = "AV";
  item.color = {0, 0, 1};
  // TJ takes its adjustments in thousandths of an em and subtracts them, hence the minus sign: a
  // pair of -100 units at 2048 per em would be written as 48.828.
  const std::string n = pdfNumber(-1000 * av.at("pair") / av.at("unitsPerEm"));
  EXPECT_EQ(textOperators(*doc, item, 297, "F1", used),
            "BT /F1 10 Tf 28.346 813.543 Td 0 0 1 rg [<0024> " + n + " <0039>] TJ ET\n");

  // A pair without kerning stays together in one hex string, four digits for each glyph.
  item.text = "AB";
  EXPECT_EQ(textOperators(*doc, item, 297, "F1", used),
            "BT /F1 10 Tf 28.346 813.543 Td 0 0 1 rg [<00240025>] TJ ET\n");

  // A character the font lacks is glyph 0, and nothing kerns after it.
  item.text = "\xEE\x80\x80V";  // U+E000, private use
  ASSERT_EQ(glyphIndex(*pdftest::dejaVu(), 0xE000), 0);
  EXPECT_EQ(textOperators(*doc, item, 297, "F1", used),
            "BT /F1 10 Tf 28.346 813.543 Td 0 0 1 rg [<00000039>] TJ ET\n");
}

TEST(PdfContent, UsedGlyphsAreKeptPerFace) {
  PdfDocPtr doc = a4Doc();
  addText(*doc, 0, 10, 10, "AV", 10, PdfFace::bold, {});
  addText(*doc, 0, 10, 20, "B", 10, PdfFace::italic, {});  // served by the regular font, counted for F3
  addText(*doc, 0, 10, 30, "A", 10, PdfFace::regular, {});
  PdfGlyphSets used;
  const std::string out = pageContent(*doc, doc->pages[0], pdfFontNames(), used, {});
  EXPECT_NE(out.find("BT /F2 10 Tf"), std::string::npos);
  EXPECT_NE(out.find("BT /F3 10 Tf"), std::string::npos);
  // The sets are compared whole: the "B" may appear only under italic, although the regular font
  // draws it, and "A" is counted separately for regular and bold.
  EXPECT_EQ(used[pdfFaceIndex(PdfFace::regular)], (std::set<int32_t>{0x24}));
  EXPECT_EQ(used[pdfFaceIndex(PdfFace::bold)], (std::set<int32_t>{0x24, 0x39}));
  EXPECT_EQ(used[pdfFaceIndex(PdfFace::italic)], (std::set<int32_t>{0x25}));
  EXPECT_TRUE(used[pdfFaceIndex(PdfFace::boldItalic)].empty());
  EXPECT_TRUE(used[pdfFaceIndex(PdfFace::mono)].empty());
}

}  // namespace
}  // namespace mirsel
