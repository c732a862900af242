/*
 * Checks the document model that is filled before any PDF is written: pages, the font chosen for a
 * face, the measuring, shortening and wrapping of text, and the items and links stored on a page.
 * Positions and widths are in millimetres and font sizes in points, so measured text is converted
 * by 25.4 / 72. Measuring comes first in the chain, as fitting, wrapping and alignment all depend
 * on the width of the text in the face it is drawn with. A page has to be added before anything
 * can be placed on it, and the calls that add to a page name it by its index from 0.
 */
#include "pdf/pdfdoc.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/errors.h"
#include "pdf/pdfimage.h"
#include "pdftest.h"

namespace mirsel {
namespace {

using pdftest::a4Doc;
using pdftest::dejaVu;

TEST(PdfDocument, NewDocumentAndPages) {
  PdfDocPtr doc = newPdfDoc(dejaVu());
  EXPECT_EQ(doc->author, "Mirsel");
  EXPECT_TRUE(doc->compress);
  // With a single font given, the bold one is the same object and not left null.
  EXPECT_EQ(doc->boldFont, doc->regularFont);
  EXPECT_EQ(addPage(*doc, 210, 297), 0);
  // A page of size zero is accepted and keeps its size; addPage just returns the next index.
  EXPECT_EQ(addPage(*doc, 0, 0), 1);
  EXPECT_EQ(addPage(*doc, 215.9, 279.4), 2);
  EXPECT_EQ(doc->pages[1].width, 0);
  EXPECT_THROW(newPdfDoc(nullptr), ValueError);
}

TEST(PdfDocument, FaceFallbacks) {
  FontPtr regular = dejaVu(), bold = dejaVu("DejaVuSans-Bold.ttf"), italic = dejaVu("DejaVuSans-Oblique.ttf"),
          boldItalic = dejaVu("DejaVuSans-BoldOblique.ttf"), mono = dejaVu("DejaVuSansMono.ttf");
  PdfDocPtr two = newPdfDoc(regular, bold);
  PdfDocPtr one = newPdfDoc(regular);
  PdfDocPtr withItalic = newPdfDoc(regular, bold);
  withItalic->italicFont = italic;
  PdfDocPtr full = newPdfDoc(regular, bold);
  full->italicFont = italic;
  full->boldItalicFont = boldItalic;
  full->monoFont = mono;
  struct FaceCase {
    PdfDocPtr doc;
    PdfFace face;
    FontPtr font;
  };
  // A missing bold italic falls back to the italic font first, then to bold, then to regular:
  // withItalic has both bold and italic and gives italic, two has only bold and gives that. Mono
  // and italic go straight to regular.
  const FaceCase cases[] = {
      {two, PdfFace::regular, regular},      {two, PdfFace::bold, bold},         {two, PdfFace::italic, regular},
      {two, PdfFace::boldItalic, bold},      {two, PdfFace::mono, regular},      {one, PdfFace::bold, regular},
      {one, PdfFace::boldItalic, regular},   {withItalic, PdfFace::italic, italic}, {withItalic, PdfFace::boldItalic, italic},
      {full, PdfFace::boldItalic, boldItalic}, {full, PdfFace::mono, mono},
  };
  for (const FaceCase& c : cases) EXPECT_EQ(fontForFace(*c.doc, c.face), c.font) << int(c.face);
}

TEST(PdfDocument, TextWidthIsFontToolsAdvancesAndPair) {
  const auto av = pdftest::fontToolsPair("DejaVuSans.ttf", 'A', 'V');
  ASSERT_NE(av.at("pair"), 0);
  PdfDocPtr doc = a4Doc();
  // The two advances and the kerning are in font units. Times 10 / unitsPerEm they become points
  // at size 10, and times 25.4 / 72 millimetres.
  const double expected =
      (av.at("leftAdvance") + av.at("rightAdvance") + av.at("pair")) * 10 / av.at("unitsPerEm") * 25.4 / 72;
  EXPECT_NEAR(pdfTextWidth(*doc, "AV", 10, PdfFace::regular), expected, 1e-12);
  EXPECT_EQ(pdfTextWidth(*doc, "", 10, PdfFace::regular), 0);
  EXPECT_GT(pdfDescent(*doc, 10, PdfFace::regular), 0);
  EXPECT_GT(pdfAscent(*doc, 10, PdfFace::regular), 0);
  EXPECT_DOUBLE_EQ(ptToMm(72), 25.4);
}

TEST(PdfDocument, FitTextKeepsTheLongestPrefixThatFits) {
  PdfDocPtr doc = a4Doc();
  EXPECT_EQ(fitText(*doc, "Cut", 100, 10, PdfFace::regular), "Cut");
  // When not even one letter fits, the ellipsis is still returned, although it is itself wider
  // than 0.01 mm.
  EXPECT_EQ(fitText(*doc, "Cut", 0.01, 10, PdfFace::regular), "\xE2\x80\xA6");
  const std::string text = "Pocket toolpath \xC3\xA9 long name";
  // The room is exactly the width of the shortened text, which shows that an equal width still
  // fits. With 0.001 mm less, one more letter has to go.
  const double room = pdfTextWidth(*doc, "Pocket tool\xE2\x80\xA6", 10, PdfFace::regular);
  EXPECT_EQ(fitText(*doc, text, room, 10, PdfFace::regular), "Pocket tool\xE2\x80\xA6");
  EXPECT_EQ(fitText(*doc, text, room - 0.001, 10, PdfFace::regular), "Pocket too\xE2\x80\xA6");
}

TEST(PdfDocument, WrapTextLines) {
  PdfDocPtr doc = a4Doc();
  using Lines = std::vector<std::string>;
  struct WrapCase {
    const char* text;
    double width;
    Lines lines;
  };
  // With 0.01 mm to spare, "aa" fits on a line and "aa bb" does not, so the text must break at
  // each space.
  const double aa = pdfTextWidth(*doc, "aa", 10, PdfFace::regular);
  // A final line break opens an empty line, and empty text is one empty line, not none. Leading
  // spaces are dropped while those between words stay, "\r\n" is a single break, and a word wider
  // than the line is kept whole on a line of its own.
  const WrapCase cases[] = {
      {"a\n", 100, {"a", ""}},
      {"", 100, {""}},
      {"  a", 100, {"a"}},
      {"a  b", 100, {"a  b"}},
      {"a\r\nb", 100, {"a", "b"}},
      {"aa bb cc", aa + 0.01, {"aa", "bb", "cc"}},
      {"aa bbbbbbbb cc", aa + 0.01, {"aa", "bbbbbbbb", "cc"}},
  };
  for (const WrapCase& c : cases) EXPECT_EQ(pdfWrapText(*doc, c.text, c.width, 10, PdfFace::regular), c.lines) << c.text;
}

TEST(PdfDocument, AddedItemsHoldTheirGeometry) {
  PdfDocPtr doc = a4Doc();
  auto& items = doc->pages[0].items;
  // Measured in bold like the items below; the regular face has other advances and would give
  // other positions.
  const double width = pdfTextWidth(*doc, "Total", 10, PdfFace::bold);
  addTextAligned(*doc, 0, 10, 50, 50, "Total", 10, PdfAlign::right, PdfFace::bold, {});
  addTextAligned(*doc, 0, 10, 50, 50, "Total", 10, PdfAlign::center, PdfFace::bold, {});
  // A value outside the named alignments is placed as if centred, which the comparison of items 2
  // and 1 below shows.
  addTextAligned(*doc, 0, 10, 50, 50, "Total", 10, static_cast<PdfAlign>(7), PdfFace::bold, {});
  addTextAligned(*doc, 0, 10, 50, 50, "Total", 10, PdfAlign::left, PdfFace::bold, {});
  // The box is narrower than the text, so right alignment pushes the start to the left of the box,
  // to an x below 10.
  addTextAligned(*doc, 0, 10, 50, 1, "Total", 10, PdfAlign::right, PdfFace::bold, {});
  addTextAligned(*doc, 0, 10, 50, 1, "", 10, PdfAlign::right, PdfFace::bold, {});
  addText(*doc, 0, 10, 50, "", 10, PdfFace::bold, {});
  // Seven calls give five items, because the two with empty text add nothing.
  ASSERT_EQ(items.size(), 5u);
  EXPECT_DOUBLE_EQ(items[0].x, 10 + 50 - width);
  EXPECT_DOUBLE_EQ(items[1].x, 10 + (50 - width) * 0.5);
  EXPECT_DOUBLE_EQ(items[2].x, items[1].x);
  EXPECT_DOUBLE_EQ(items[3].x, 10);
  EXPECT_LT(items[4].x, 10);
  EXPECT_EQ(items[0].face, PdfFace::bold);

  items.clear();
  addLine(*doc, 0, 10, 20, 30, 5, 0.2, {}, true);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].kind, PdfItemKind::line);
  // A line keeps its end as a distance from its start: 30 - 10 = 20 and 5 - 20 = -15. The sign has
  // to stay, or the line would slope the other way.
  EXPECT_EQ(items[0].w, 20);
  EXPECT_EQ(items[0].h, -15);

  items.clear();
  // A single point makes no path, so nothing is stored; two points are the least that is kept.
  addPath(*doc, 0, {{1, 1}}, 0.2, {}, false, false);
  EXPECT_TRUE(items.empty());
  addPath(*doc, 0, {{1, 1}, {2, 2}}, 0.2, {}, false, false);
  EXPECT_EQ(items.size(), 1u);

  items.clear();
  PdfImagePtr empty = newPdfImage(0, 5, "");
  addImage(*doc, 0, empty, 0, 0, 10, 10);
  addImage(*doc, 99, empty, 0, 0, 10, 10);  // not even the page is checked
  addImage(*doc, 99, nullptr, 0, 0, 10, 10);
  EXPECT_TRUE(items.empty());
}

TEST(PdfDocument, BadPageIndexNamesItAndAddsNothing) {
  PdfDocPtr doc = a4Doc();
  addPage(*doc, 210, 297);
  // One item on page 0 and one link on page 1 are there beforehand, so the counts below would show
  // both something added and something lost.
  addText(*doc, 0, 10, 10, "A", 10, PdfFace::regular, {});
  addUriLink(*doc, 1, 0, 0, 10, 10, "https://example.org/");
  PdfImagePtr image = newPdfImage(1, 1, std::string(4, '\xFF'));
  // The empty text is among these on purpose: it would add nothing on a valid page, but the page
  // index is checked first, so it throws as well.
  const std::vector<std::function<void(PdfDoc&)>> ops = {
      [](PdfDoc& d) { addText(d, 3, 10, 10, "A", 10, PdfFace::regular, {}); },
      [](PdfDoc& d) { addText(d, 3, 10, 10, "", 10, PdfFace::regular, {}); },
      [](PdfDoc& d) { addTextAligned(d, 3, 10, 10, 50, "A", 10, PdfAlign::right, PdfFace::regular, {}); },
      [](PdfDoc& d) { addLine(d, 3, 0, 0, 1, 1, 0.1, {}, false); },
      [](PdfDoc& d) { addRect(d, 3, 0, 0, 1, 1, true, {}, 0); },
      [](PdfDoc& d) { addPath(d, 3, {{0, 0}, {1, 1}}, 0.1, {}, false, false); },
      [&](PdfDoc& d) { addImage(d, 3, image, 0, 0, 1, 1); },
      [](PdfDoc& d) { addUriLink(d, 3, 0, 0, 1, 1, "https://example.org/"); },
      [](PdfDoc& d) { addPageLink(d, 3, 0, 0, 1, 1, 0, 0); },
  };
  for (size_t i = 0; i < ops.size(); ++i) {
    try {
      ops[i](*doc);
      ADD_FAILURE() << "operation " << i << " took page 3";
    } catch (const IndexError& e) {
      const std::string message = e.what();
      // The message has to hold the index that was asked for, 3, and a 1, the last index that two
      // pages allow.
      EXPECT_NE(message.find('3'), std::string::npos) << message;
      EXPECT_NE(message.find('1'), std::string::npos) << message;
    }
    ASSERT_EQ(doc->pages.size(), 2u);
    EXPECT_EQ(doc->pages[0].items.size(), 1u) << i;
    EXPECT_TRUE(doc->pages[0].links.empty()) << i;
    EXPECT_TRUE(doc->pages[1].items.empty()) << i;
    EXPECT_EQ(doc->pages[1].links.size(), 1u) << i;
  }
  EXPECT_THROW(addLine(*doc, -1, 0, 0, 1, 1, 0.1, {}, false), IndexError);
  PdfDocPtr blank = newPdfDoc(dejaVu());
  // With no pages at all, even index 0 is out of range.
  EXPECT_THROW(addRect(*blank, 0, 0, 0, 1, 1, true, {}, 0), IndexError);
}

TEST(PdfDocument, LinksKeepTheirTargets) {
  PdfDocPtr doc = a4Doc();
  addUriLink(*doc, 0, 1, 2, 3, 4, "https://example.org/a b");
  // The target page is stored as given: 9 is accepted although the document has a single page, as
  // only the page that carries the link is checked here.
  addPageLink(*doc, 0, 5, 6, 7, 8, 9, 12.5);
  const auto& links = doc->pages[0].links;
  ASSERT_EQ(links.size(), 2u);
  // A target page of -1 marks a link to an address; a link to a page has an empty uri instead.
  EXPECT_EQ(links[0].targetPage, -1);
  EXPECT_EQ(links[0].uri, "https://example.org/a b");
  EXPECT_EQ(links[1].targetPage, 9);
  EXPECT_EQ(links[1].targetY, 12.5);
  EXPECT_TRUE(links[1].uri.empty());
}

}  // namespace
}  // namespace mirsel
