// The drawing and picture pages of a quote, read back as the boxes, headings and notices on each
// page; and a document of them written to a file that qpdf, pdfimages and pdftotext read.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "partpicturestest.h"
#include "pdf/pdfimage.h"
#include "print/partpages.h"
#include "quotes/quote.h"

namespace mirsel {
namespace {

// One frame on a page: the drawing's or the picture's, told apart by its caption.
struct PartBox {
  std::string kind;  // "drawing" or "picture"
  double x = 0, y = 0, w = 0, h = 0;
  // Coordinates come out of floating-point sums, so they match within 1e-9 rather than exactly.
  // The vector comparisons in the tests go through this operator.
  bool operator==(const PartBox& o) const {
    return kind == o.kind && std::abs(x - o.x) < 1e-9 && std::abs(y - o.y) < 1e-9 && std::abs(w - o.w) < 1e-9 &&
           std::abs(h - o.h) < 1e-9;
  }
};

// GoogleTest prints a box with this when a comparison fails. It has to stay in PartBox's namespace
// to be found.
std::ostream& operator<<(std::ostream& out, const PartBox& b) {
  return out << b.kind << " (" << b.x << ", " << b.y << ", " << b.w << " x " << b.h << ")";
}

// Tells a frame's kind by the text whose baseline starts 2.5 mm in from the frame's left edge and
// 2.5 mm above its bottom edge. A frame without such a caption gives an empty string, which
// boxesOn takes as "not a part box".
std::string captionKind(const PdfPage& page, const PdfItem& frame) {
  for (const PdfItem& item : page.items) {
    if (item.kind != PdfItemKind::text || std::abs(item.x - (frame.x + 2.5)) > 1e-9 ||
        std::abs(item.y - (frame.y + frame.h - 2.5)) > 1e-9)
      continue;
    // Only the beginning is compared because the caption goes on with the sheet's size, as in
    // "Drawing · 450 x 300 mm".
    if (item.text.rfind("Drawing", 0) == 0) return "drawing";
    if (item.text == "3D picture of the part as machined") return "picture";
  }
  return "";
}

// Part frames are unfilled rectangles with a 0.25 line; captionKind then drops those without a
// caption. Boxes keep the order in which they were drawn, so expected lists must give the drawing
// before the picture.
std::vector<PartBox> boxesOn(const PdfPage& page) {
  std::vector<PartBox> boxes;
  for (const PdfItem& item : page.items) {
    if (item.kind != PdfItemKind::rect || item.fill || item.lineWidth != 0.25) continue;
    const std::string kind = captionKind(page, item);
    if (!kind.empty()) boxes.push_back({kind, item.x, item.y, item.w, item.h});
  }
  return boxes;
}

// Picks texts by exact size and face, which is how the tests find headings (11 bold) without
// knowing their place.
std::vector<std::string> textsOn(const PdfPage& page, double size, PdfFace face) {
  std::vector<std::string> out;
  for (const PdfItem& item : page.items)
    if (item.kind == PdfItemKind::text && item.size == size && item.face == face) out.push_back(item.text);
  return out;
}

// pdftotext -layout spaces words by where they stand: runs of spaces count as one.
std::string singleSpaced(const std::string& text) {
  // Line breaks are kept, so a phrase searched for in the result must still stand on one line.
  std::string out;
  for (char c : text)
    if (c != ' ' || out.empty() || out.back() != ' ') out.push_back(c);
  return out;
}

// The two times are the top's and the bottom's. On a double-sided job they decide which sides
// pictureSides lists, so a zero there means no work on that side.
QuoteSheet quoteSheet(int32_t index, const std::string& name, double topSeconds, double bottomSeconds) {
  QuoteSheet s;
  s.index = index;
  s.name = name;
  s.material = "Oak";
  s.width = 300;
  s.height = 200;
  s.thickness = 18;
  s.seconds[0] = topSeconds;
  s.seconds[1] = bottomSeconds;
  return s;
}

// Two sheets, each with its pocket and profile; the quote as the project's snapshot gives it.
struct PartPagesSetup {
  AppContextRef app = picturetest::machinedProject();
  Quote quote;
  PartPagesSetup() {
    DocumentData& doc = *app->document;
    doc.sheets = {"Sheet 1", "Sheet 2"};
    // Gives the second sheet (index 1) work on its top side; a sheet without toolpaths gets no
    // picture box.
    doc.toolpaths.push_back(picturetest::cutOf(21, "Pocket", picturetest::pocketMoves(), 1, 0));
    quote.job.sheets = {quoteSheet(0, "Sheet 1", 600, 0), quoteSheet(1, "Sheet 2", 300, 0)};
  }
  // The part pages after a quote page whose content ends at y = 100.
  PageFlow draw(double pageWidth, double pageHeight) {
    // Each call starts a new flow, so a test can change the quote or the picture cache and draw
    // again on the same setup. The paper size is set before startPage so that the quote page has
    // it too.
    PageFlow flow = printtest::a4Flow("Quote");
    flow.pageWidth = pageWidth;
    flow.pageHeight = pageHeight;
    startPage(*app, flow);
    flow.y = 100;
    // The title differs from the flow's own "Quote", so flow.title shows afterwards whether any
    // part page was begun.
    drawPartPages(*app, flow, quote, "Invoice");
    return flow;
  }
};

TEST(PartPages, BoxesOnThePagesAsThePaperAndChoicesSay) {
  struct Case {
    const char* what;
    double width, height;
    bool drawings, renders;
    std::vector<std::vector<PartBox>> pages;  // the part pages, after the quote page
  };
  const double a4Area = (297 - 82) / 2.0 - 4;  // 103.5
  // The width is 210 less two margins of 14. The picture starts at 52.5 + 103.5 + 6 = 162 and ends
  // at 265.5, above the 273 mm limit, so both boxes fit on one page.
  const std::vector<PartBox> bothPortrait = {{"drawing", 14, 52.5, 182, a4Area},
                                             {"picture", 14, 52.5 + a4Area + 6, 182, a4Area}};
  // Landscape leaves 297 - 28 = 269 mm; less the 6 mm gap, each box gets 131.5, and the picture
  // starts at 14 + 131.5 + 6 = 151.5.
  const std::vector<PartBox> sideBySide = {{"drawing", 14, 52.5, 131.5, 128}, {"picture", 151.5, 52.5, 131.5, 128}};
  const Case cases[] = {
      {"A4 portrait, both: a page a part, the picture 6 mm under the drawing", 210, 297, true, true,
       {bothPortrait, bothPortrait}},
      // The first block ends at 162 mm; 162 + 103.5 + 14 > 273.
      {"A4 portrait, drawings only", 210, 297, true, false,
       {{{"drawing", 14, 52.5, 182, a4Area}}, {{"drawing", 14, 52.5, 182, a4Area}}}},
      {"A4 portrait, pictures only", 210, 297, false, true,
       {{{"picture", 14, 52.5, 182, a4Area}}, {{"picture", 14, 52.5, 182, a4Area}}}},
      {"A4 landscape, both side by side", 297, 210, true, true, {sideBySide, sideBySide}},
      {"both off: no page", 210, 297, false, false, {}},
  };
  for (const Case& c : cases) {
    PartPagesSetup setup;
    setup.quote.showDrawings = c.drawings;
    setup.quote.showRenders = c.renders;
    const PageFlow flow = setup.draw(c.width, c.height);
    const PdfDoc& doc = *flow.doc;
    // The part pages are indexed below, so a wrong count has to end the test here.
    ASSERT_EQ(doc.pages.size(), c.pages.size() + 1) << c.what;
    for (size_t i = 0; i < c.pages.size(); ++i) {
      // Whole lists are compared, so an extra box fails as well as a missing or displaced one.
      EXPECT_EQ(boxesOn(doc.pages[i + 1]), c.pages[i]) << c.what << ", page " << i + 2;
      const std::vector<std::string> headings = textsOn(doc.pages[i + 1], 11, PdfFace::bold);
      EXPECT_EQ(headings, std::vector<std::string>{"Sheet " + std::to_string(i + 1) + "  \u00b7  Oak, 300 x 200 x 18 mm"})
          << c.what;
    }
    // Without part pages the flow must keep the title it came with.
    EXPECT_EQ(flow.title, c.pages.empty() ? "Quote" : "Invoice") << c.what;
  }
}

TEST(PartPages, SidesSkippedWithoutWorkOrSheet) {
  PartPagesSetup setup;
  DocumentData& doc = *setup.app->document;
  // A sheet the project no longer has, and one with no toolpaths.
  doc.sheets = {"Sheet 1", "Sheet 2", "Sheet 3"};
  // Index 7 is past the three sheets and -1 is before them; only index 2 names a sheet the project
  // has.
  setup.quote.job.sheets = {quoteSheet(7, "Gone", 100, 0), quoteSheet(2, "Sheet 3", 100, 0),
                            quoteSheet(-1, "Before", 100, 0)};
  // Sheet 3 is listed although it has no toolpaths: on this single-sided job the side is listed
  // all the same, and the missing work only shows when the pages are drawn.
  EXPECT_EQ(pictureSides(*setup.app, setup.quote), (std::vector<SheetSide>{{2, 0}}));
  setup.quote.showDrawings = false;
  const PageFlow pictures = setup.draw(210, 297);
  EXPECT_EQ(pictures.doc->pages.size(), 1u) << "pictures only, and the one sheet has no work: no page";
  EXPECT_EQ(pictures.title, "Quote");
  setup.quote.showDrawings = true;
  const PageFlow drawings = setup.draw(210, 297);
  // A drawing needs no toolpaths, so the same sheet that gave no page for pictures now gets one.
  ASSERT_EQ(drawings.doc->pages.size(), 2u);
  EXPECT_EQ(boxesOn(drawings.doc->pages[1]).size(), 1u) << "the drawing alone";

  // Double-sided: bottom work only gives the bottom side; both give top then bottom.
  doc.job.doubleSided = true;
  setup.quote.job.sheets = {quoteSheet(0, "Sheet 1", 0, 50), quoteSheet(1, "Sheet 2", 40, 50),
                            quoteSheet(2, "Sheet 3", 40, 0)};
  // Sides come sheet by sheet in the quote's order, top (0) before bottom (1). Times of 0 and 50
  // give {0, 1}; 40 and 50 give {1, 0} and {1, 1}.
  EXPECT_EQ(pictureSides(*setup.app, setup.quote),
            (std::vector<SheetSide>{{0, 1}, {1, 0}, {1, 1}, {2, 0}}));
}

TEST(PartPages, NoticesAndPicturesInTheirBox) {
  PartPagesSetup setup;
  setup.app->document->sheets = {"Sheet 1"};
  setup.quote.job.sheets = {quoteSheet(0, "Sheet 1", 600, 0)};
  // The cache is filled under this key below, so it must be the one the page drawing looks up for
  // sheet 0, top side.
  const std::string key = pictureKey(*setup.app, 0, 0);
  // A wanted picture with no entry in the cache counts as still being made.
  setWantedPictures(*setup.app, {{0, 0}});
  // The picture's box starts at 162 mm. Its lowest 7.5 mm are kept for the caption, which leaves
  // 96 mm for the image or the notice.
  const double top = 52.5 + 103.5 + 6, area = 103.5 - 7.5;

  // Draws the pages afresh, so each call sees the cache as it is now, and keeps the items standing
  // between 162 and 265.5 mm. That leaves out the page's heading and the drawing above.
  auto itemsOfPicture = [&] {
    PageFlow flow = setup.draw(210, 297);
    // An ASSERT would not compile here, since it returns without a value and this lambda returns a
    // vector.
    EXPECT_EQ(flow.doc->pages.size(), 2u);
    std::vector<PdfItem> out;
    for (const PdfItem& item : flow.doc->pages.back().items)
      if (item.y >= top - 1e-9 && item.y <= top + 103.5 + 1e-9) out.push_back(item);
    return out;
  };
  // Notices are the 9 pt italic texts. Without one the result is a default item, whose empty text
  // the picture cases below check for.
  auto noticeOf = [](const std::vector<PdfItem>& items) {
    for (const PdfItem& item : items)
      if (item.kind == PdfItemKind::text && item.face == PdfFace::italic && item.size == 9) return item;
    return PdfItem{};
  };
  // Being made, then failed: the single-sheet heading is the size alone.
  std::vector<PdfItem> items = itemsOfPicture();
  EXPECT_EQ(noticeOf(items).text, "The 3D picture is being made...");
  EXPECT_NEAR(noticeOf(items).y, top + area / 2, 1e-9);
  EXPECT_EQ(textsOn(setup.draw(210, 297).doc->pages[1], 11, PdfFace::bold),
            std::vector<std::string>{"Oak, 300 x 200 x 18 mm"});
  PrintState& p = printOf(*setup.app);
  // A null entry means the making failed, unlike a missing entry, which means it is not finished.
  p.pictureCache[key] = nullptr;
  EXPECT_EQ(noticeOf(itemsOfPicture()).text, "The 3D picture could not be made on this device.");

  // A wide picture fills the width, a tall one the image area's height; centred the other way.
  struct Case {
    int32_t w, h;
    double x, y, width, height;
  };
  // The image keeps 2 mm clear on each side: 182 - 4 = 178 wide and 96 - 4 = 92 high. At 400 x 100
  // pixels the scale is 0.445, giving 178 x 44.5 mm with its top at 162 + 51.5 / 2 = 187.75. At
  // 100 x 400 it is 0.23, giving 23 x 92 mm with its left edge at 14 + 159 / 2 = 93.5.
  const double wideScale = 178.0 / 400, tallScale = (area - 4) / 400;
  const Case cases[] = {
      {400, 100, 16, top + (area - 100 * wideScale) / 2, 178, 100 * wideScale},
      {100, 400, 14 + (182 - 100 * tallScale) / 2, top + 2, 100 * tallScale, area - 4},
  };
  for (const Case& c : cases) {
    p.pictureCache[key] = newPdfImage(c.w, c.h, std::string(size_t(c.w) * size_t(c.h) * 4, char(90)));
    items = itemsOfPicture();
    EXPECT_TRUE(noticeOf(items).text.empty());
    // Points into items, so that vector must not be drawn anew until the checks below are done.
    const PdfItem* image = nullptr;
    for (const PdfItem& item : items)
      if (item.kind == PdfItemKind::image) image = &item;
    ASSERT_TRUE(image) << c.w << " x " << c.h;
    // The page item shares the cached picture itself rather than holding a copy.
    EXPECT_EQ(image->image, p.pictureCache[key]);
    EXPECT_NEAR(image->x, c.x, 1e-9);
    EXPECT_NEAR(image->y, c.y, 1e-9);
    EXPECT_NEAR(image->w, c.width, 1e-9);
    EXPECT_NEAR(image->h, c.height, 1e-9);
  }
}

TEST(PartPages, WrittenDocumentShowsPicturesAndHeadings) {
  PartPagesSetup setup;
  DocumentData& doc = *setup.app->document;
  // Must be set before pictureSides is asked, or the second sheet's bottom side would not be
  // listed.
  doc.job.doubleSided = true;
  doc.toolpaths.push_back(picturetest::cutOf(31, "Profile", picturetest::profileMoves(), 1, 1));
  // A size of its own lets the headings and captions in the written file be told from the first
  // sheet's.
  QuoteSheet second = quoteSheet(1, "Sheet 2", 300, 120);
  second.width = 450;
  second.height = 300;
  second.thickness = 20;
  setup.quote.job.sheets = {quoteSheet(0, "Sheet 1", 600, 0), second};
  setWantedPictures(*setup.app, pictureSides(*setup.app, setup.quote));
  // Pictures of two sizes stand for the made ones; the first part's failed.
  PrintState& p = printOf(*setup.app);
  // The order is Sheet 1 top, Sheet 2 top, Sheet 2 bottom. The three entries are indexed next, so
  // any other count stops the test.
  ASSERT_EQ(p.wantedPictures.size(), 3u);
  p.pictureCache[p.wantedPictures[0].key] = nullptr;
  p.pictureCache[p.wantedPictures[1].key] = newPdfImage(60, 40, std::string(60 * 40 * 4, char(120)));
  p.pictureCache[p.wantedPictures[2].key] = newPdfImage(30, 50, std::string(30 * 50 * 4, char(200)));
  const PageFlow flow = setup.draw(210, 297);
  // The quote page and one page for each of the three sides.
  ASSERT_EQ(flow.doc->pages.size(), 4u);

  const std::string path = printtest::renderChecked(*flow.doc, "partpages");
  std::string list;
  ASSERT_EQ(testsupport::runTool({"pdfimages", "-list", path}, list), 0) << list;
  std::vector<std::string> sizes;
  std::istringstream lines(list);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream row(line);
    std::string page, num, type, width, height;
    row >> page >> num >> type >> width >> height;
    // This leaves out the two title lines of the pdfimages table and entries of other types, such
    // as soft masks. A kept row becomes page and pixel size, like "3:60x40".
    if (type == "image") sizes.push_back(page + ":" + width + "x" + height);
  }
  // Page 2 is absent because its picture failed. The other two keep their own pixel sizes, so they
  // were not resampled on the way into the file.
  EXPECT_EQ(sizes, (std::vector<std::string>{"3:60x40", "4:30x50"})) << list;

  std::string layout;
  ASSERT_EQ(testsupport::runTool({"pdftotext", "-layout", path, "-"}, &layout, nullptr), 0);
  // The headings are drawn with two spaces around the dot and pdftotext may add more, while the
  // phrases below have one.
  const std::string text = singleSpaced(layout);
  for (const char* shown :
       {"Sheet 1, top \u00b7 Oak, 300 x 200 x 18 mm", "Sheet 2, top \u00b7 Oak, 450 x 300 x 20 mm",
        "Sheet 2, bottom \u00b7 Oak, 450 x 300 x 20 mm", "The 3D picture could not be made on this device.",
        "Drawing \u00b7 450 x 300 mm", "3D picture of the part as machined"})
    EXPECT_NE(text.find(shown), std::string::npos) << shown << " in\n" << layout;
  std::remove(path.c_str());
}

}  // namespace
}  // namespace mirsel
