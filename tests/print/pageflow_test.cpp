// The page kit read back from written files: the header where the page frame puts it, the logo's
// fitting and its retry, the company lines, the page-break rule, wrapping and the field grid.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pdf/pdfimage.h"
#include "print/pageflow.h"
#include "print/printstate.h"
#include "printtest.h"

namespace mirsel {
namespace {

using printtest::PageWord;

// Returns the first match in the page's item order, or null when the page holds none of that kind.
// The pointer aims into the page's own item list, so it is for reading before more is drawn on
// that page.
const PdfItem* firstItemOf(const PdfPage& page, PdfItemKind kind) {
  for (const PdfItem& item : page.items)
    if (item.kind == kind) return &item;
  return nullptr;
}

// Keeps the order of the page's items, which callers rely on when they take entry 0 or compare
// line by line. The entries are borrowed from the page, not copies.
std::vector<const PdfItem*> textsOf(const PdfPage& page) {
  std::vector<const PdfItem*> out;
  for (const PdfItem& item : page.items)
    if (item.kind == PdfItemKind::text) out.push_back(&item);
  return out;
}

// Baseline of a word: poppler puts the top of the box at the baseline less the face's ascent.
double baselineOf(const PageWord& w, const PdfDoc& doc, double size, PdfFace face) {
  return w.yMin + pdfAscent(doc, size, face);
}

TEST(PageHeader, WrittenPageShowsTheHeaderWhereTheFrameSaysWithinAFifthOfAPoint) {
  AppContextRef app = printtest::emptyApp();
  app->settings.companyName = "Oakleaf Joinery";
  app->document->path = "/home/ann/jobs/door.mirsel";
  PageFlow flow = printtest::a4Flow();
  flow.sheetLabel = "Sheet 2, top";
  startPage(*app, flow);
  // The flow keeps two counts: `page` is the index into the document's pages and starts at 0,
  // while `pageNumber` starts at 1.
  EXPECT_EQ(flow.page, 0);
  EXPECT_EQ(flow.pageNumber, 1);
  EXPECT_DOUBLE_EQ(flow.y, kContentTop);
  // Puts a first label at the untouched cursor, so that the last checks below can find its
  // baseline exactly at kContentTop.
  drawFieldGrid(*app, flow, {{"Material", "Birch"}}, 2);

  const PdfDoc& doc = *flow.doc;
  const PdfItem* rule = firstItemOf(doc.pages[0], PdfItemKind::line);
  ASSERT_NE(rule, nullptr);
  EXPECT_DOUBLE_EQ(rule->y, 36);
  EXPECT_DOUBLE_EQ(rule->h, 0);
  EXPECT_DOUBLE_EQ(rule->x, 14);
  // The rule spans the A4 width less 14 mm on either side: 210 - 14 = 196.
  EXPECT_DOUBLE_EQ(rule->x + rule->w, 196);

  std::vector<PageWord> words = printtest::pageWords(printtest::renderChecked(doc, "header"));
  // A fifth of a point turned into millimetres, about 0.07 mm, because the word boxes are compared
  // in page millimetres.
  const double tolerance = 0.2 / kPdfPointsPerMm;
  PageWord title = printtest::findWord(words, "Sheet");  // "Setup Sheet": its last word ends at the margin
  ASSERT_EQ(title.page, 0);
  EXPECT_NEAR(title.xMax, 210 - 14, tolerance);
  // The sheet label contains "Sheet" as well, but it stands in the line at 31.5. A baseline of 21
  // at 18 point bold therefore also confirms that the word found is the title's.
  EXPECT_NEAR(baselineOf(title, doc, 18, PdfFace::bold), 21, tolerance);
  PageWord name = printtest::findWord(words, "Oakleaf");
  EXPECT_NEAR(name.xMin, 14, tolerance);
  EXPECT_NEAR(baselineOf(name, doc, 14, PdfFace::bold), 19.5, tolerance);
  // The document's path has folders in front, yet the word looked for is the bare file name.
  PageWord ref = printtest::findWord(words, "door.mirsel");
  EXPECT_NEAR(baselineOf(ref, doc, 9, PdfFace::regular), 31.5, tolerance);
  // Last word of the sheet label, so its right edge shows that the reference line ends at the
  // right margin, 210 - 14 = 196.
  PageWord top = printtest::findWord(words, "top");
  EXPECT_NEAR(top.xMax, 196, tolerance);
  PageWord label = printtest::findWord(words, "Material");
  EXPECT_NEAR(label.xMin, 14, tolerance);
  EXPECT_NEAR(baselineOf(label, doc, 8.5, PdfFace::regular), kContentTop, tolerance);
}

TEST(PageHeader, CompanyLinesAndTheRightHandTexts) {
  struct Case {
    const char* name;
    const char* address;
    const char* phone;
    const char* email;
    const char* web;
    std::vector<std::pair<double, std::string>> lines;  // (baseline, text) of the muted lines
  };
  const Case cases[] = {
      {"Oak", "12 Mill Lane;   ;Leeds  ;", "", "", "",
       {{25.5, "12 Mill Lane"}, {29.3, "Leeds"}}},
      {"", "12 Mill Lane", "", "", "", {{19.5, "12 Mill Lane"}}},
      {"Oak", "", "", "ann@oak.example", "", {{25.5, "ann@oak.example"}}},
      {"Oak", "", "0113 496 0000", "ann@oak.example", "oak.example",
       {{25.5, "0113 496 0000   \u00b7   ann@oak.example   \u00b7   oak.example"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    AppContextRef app = printtest::emptyApp();
    app->settings.companyName = c.name;
    app->settings.companyAddress = c.address;
    app->settings.companyPhone = c.phone;
    app->settings.companyEmail = c.email;
    app->settings.companyWeb = c.web;
    PageFlow flow = printtest::a4Flow();
    startPage(*app, flow);
    std::vector<std::pair<double, std::string>> muted;
    // The muted lines are told from the other header texts by their size alone, 8 point. Giving
    // another header text that size would add it to this list.
    for (const PdfItem* t : textsOf(flow.doc->pages[0]))
      if (t->size == 8) muted.emplace_back(t->y, t->text);
    // Has to stop the test on a mismatch, since the loop below indexes both lists by the same
    // counter.
    ASSERT_EQ(muted.size(), c.lines.size());
    for (size_t i = 0; i < muted.size(); ++i) {
      EXPECT_NEAR(muted[i].first, c.lines[i].first, 1e-9);
      EXPECT_EQ(muted[i].second, c.lines[i].second);
    }
  }
  // The reference line: the project name alone, or with the sheet label after a middle dot; the
  // job's name stands in for a project never saved.
  AppContextRef app = printtest::emptyApp();
  PageFlow flow = printtest::a4Flow();
  startPage(*app, flow);
  flow.sheetLabel = "bottom";
  startPage(*app, flow);
  // Finds the reference line by its 9 point size. The empty result is spelled as a std::string so
  // that both returns of the lambda deduce the same type, and a page without the line fails the
  // comparison instead of crashing.
  auto refOf = [&](int32_t page) {
    for (const PdfItem* t : textsOf(flow.doc->pages[size_t(page)]))
      if (t->size == 9) return t->text;
    return std::string();
  };
  EXPECT_EQ(refOf(0), "Cabinet door");
  EXPECT_EQ(refOf(1), "Cabinet door  \u00b7  bottom");
  EXPECT_EQ(flow.pageNumber, 2);
  // Months count from 1, the day has no leading zero, and hours and minutes are padded to two
  // digits.
  EXPECT_EQ(headerDateText(2026, 3, 5, 14, 7), "5 March 2026  14:07");
  EXPECT_EQ(headerDateText(2026, 12, 31, 9, 0), "31 December 2026  09:00");
}

// Writes a PNG of the size through Pillow.
std::string pngOfSize(int w, int h, const std::string& stem) {
  std::string path = testsupport::freshScratchPath(stem) + ".png";
  std::string out;
  // EXPECT and not ASSERT, because gtest's fatal assertions only work in functions returning void.
  // After a failure the path is still returned, and the tool's output is in the message. Size and
  // path travel as separate arguments, so they need no quoting inside the script.
  EXPECT_EQ(testsupport::runTool({"/usr/bin/python3", "-c",
                                  "import sys; from PIL import Image; Image.new('RGBA', (int(sys.argv[1]), "
                                  "int(sys.argv[2])), (200, 40, 40, 128)).save(sys.argv[3])",
                                  std::to_string(w), std::to_string(h), path},
                                 out),
            0)
      << out;
  return path;
}

TEST(PageLogo, FittedInto34By16AndTextStarts5mmRightOfIt) {
  struct Case {
    int w, h;
    double mmW, mmH;
  };
  // The scale is the smaller of 34 / width and 16 / height, which keeps the proportions. At 64 by
  // 64 the height decides (0.25, giving 16 by 16), and so it does at 64 by 32 (0.5, giving 32 by
  // 16). At 64 by 16 the width decides: 34 / 64 = 0.53125, giving 34 by 8.5.
  const Case cases[] = {{64, 64, 16, 16}, {64, 32, 32, 16}, {64, 16, 34, 8.5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.w * 1000 + c.h);
    AppContextRef app = printtest::emptyApp();
    app->settings.companyName = "Oak";
    app->settings.companyLogo = pngOfSize(c.w, c.h, "logo");
    PageFlow flow = printtest::a4Flow();
    startPage(*app, flow);
    const PdfPage& page = flow.doc->pages[0];
    const PdfItem* image = firstItemOf(page, PdfItemKind::image);
    ASSERT_NE(image, nullptr);
    EXPECT_DOUBLE_EQ(image->x, 14);
    EXPECT_DOUBLE_EQ(image->y, 14);
    EXPECT_NEAR(image->w, c.mmW, 1e-9);
    EXPECT_NEAR(image->h, c.mmH, 1e-9);
    // Entry 0 is the first text put on the page, so this depends on the header drawing the company
    // block before its other texts. For the widest logo the text starts at 14 + 34 + 5 = 53.
    EXPECT_NEAR(textsOf(page)[0]->x, 14 + c.mmW + 5, 1e-9);
    printtest::renderChecked(*flow.doc, "logo");
  }
}

TEST(PageLogo, MissingOrUndecodableGivesNoLogoAndIsTriedAgainOnTheNextPage) {
  AppContextRef app = printtest::emptyApp();
  std::string folder = testsupport::freshScratchPath("assets");
  std::filesystem::create_directories(folder);
  app->assetsDir = folder;  // no icon_128.png there yet
  app->settings.companyLogo = folder + "/missing.png";
  PageFlow flow = printtest::a4Flow();
  startPage(*app, flow);
  // With the icon absent from the assets folder there is nothing to fall back on, so a page
  // without an image is the expected result.
  EXPECT_EQ(firstItemOf(flow.doc->pages[0], PdfItemKind::image), nullptr);

  std::string broken = folder + "/broken.png";
  // A PNG signature followed by plain text: the file exists and begins like a picture, but cannot
  // be decoded.
  ASSERT_TRUE(testsupport::writeFile(broken, "\x89PNG\r\n\x1a\nnot really"));
  app->settings.companyLogo = broken;
  startPage(*app, flow);
  EXPECT_EQ(firstItemOf(flow.doc->pages[1], PdfItemKind::image), nullptr);
  // A failed load must leave no image in the cache, and the status line stays empty, so the user
  // gets no message about it.
  EXPECT_EQ(printOf(*app).logoCache.image, nullptr);
  EXPECT_EQ(app->status.message, "");

  // The same path, now holding a picture: the next page shows it, and the one after reuses it.
  std::filesystem::copy_file(pngOfSize(32, 32, "good"), broken, std::filesystem::copy_options::overwrite_existing);
  // The setting has not changed since the failure, so only a new attempt at the same path can
  // bring the picture in.
  startPage(*app, flow);
  const PdfItem* shown = firstItemOf(flow.doc->pages[2], PdfItemKind::image);
  ASSERT_NE(shown, nullptr);
  startPage(*app, flow);
  // Equal image values show that the second page refers to the picture already loaded.
  EXPECT_EQ(firstItemOf(flow.doc->pages[3], PdfItemKind::image)->image, shown->image);
  // Without a company logo the program's icon stands in.
  app->settings.companyLogo.clear();
  std::filesystem::copy_file(pngOfSize(128, 128, "icon"), folder + "/icon_128.png");
  startPage(*app, flow);
  const PdfItem* icon = firstItemOf(flow.doc->pages[4], PdfItemKind::image);
  ASSERT_NE(icon, nullptr);
  // Clearing the setting must not leave the cached company logo in use.
  EXPECT_NE(icon->image, shown->image);
}

TEST(PageFlowRoom, ExactlyTheFreeHeightFitsAndAHairMoreStartsAPage) {
  AppContextRef app = printtest::emptyApp();
  PageFlow flow = printtest::a4Flow();
  startPage(*app, flow);
  flow.y = 100;
  // Page height less the 24 mm kept at the foot and the cursor: 173 mm. A block of just that
  // height still fits, so the comparison in ensureRoom has to let equality through.
  const double free = 297 - 24 - 100;
  ensureRoom(*app, flow, free);
  EXPECT_EQ(flow.page, 0);
  EXPECT_EQ(flow.y, 100);
  ensureRoom(*app, flow, free + 1e-9);
  EXPECT_EQ(flow.page, 1);
  EXPECT_EQ(flow.pageNumber, 2);
  EXPECT_EQ(flow.y, kContentTop);
  // A heading needs 12 mm and moves the cursor 10.5 mm down.
  flow.y = 297 - 24 - 11.9;
  // Only 11.9 mm are left here, so the heading goes to a new page first and its 10.5 mm are
  // counted from kContentTop.
  drawHeading(*app, flow, "Toolpaths");
  EXPECT_EQ(flow.page, 2);
  EXPECT_DOUBLE_EQ(flow.y, kContentTop + 10.5);
}

TEST(WrapToWidth, LinesNeverWiderThanTheWidthAndNeverEmpty) {
  PdfDocPtr doc = printtest::dejaVuDoc();
  const double width = 30;
  // Empty text still gives one line, an empty one, whereas a blank line between words is dropped,
  // as the next check shows.
  EXPECT_EQ(wrapToWidth(*doc, "", width, 8, PdfFace::regular), std::vector<std::string>{""});
  EXPECT_EQ(wrapToWidth(*doc, "short\n\nwords", width, 8, PdfFace::regular), (std::vector<std::string>{"short", "words"}));
  // A word twice the width: pieces each within the width, in order, none empty.
  std::string word;
  while (pdfTextWidth(*doc, word, 8, PdfFace::regular) < 2 * width) word += "Wäll";
  // The word has no spaces, so it can only be cut inside. Its "ä" takes two bytes in UTF-8, which
  // makes byte count and character count differ.
  std::vector<std::string> pieces = wrapToWidth(*doc, word, width, 8, PdfFace::regular);
  ASSERT_GE(pieces.size(), 2u);
  std::string joined;
  for (const std::string& p : pieces) {
    EXPECT_FALSE(p.empty());
    EXPECT_LE(pdfTextWidth(*doc, p, 8, PdfFace::regular), width);
    joined += p;
  }
  // Joining the pieces gives back the same bytes, so cutting neither loses a character nor adds a
  // hyphen.
  EXPECT_EQ(joined, word);
  // Each piece but the last is as long as the width allows: one more character would not fit.
  for (size_t i = 0; i + 1 < pieces.size(); ++i)
    EXPECT_GT(pdfTextWidth(*doc, pieces[i] + pieces[i + 1].substr(0, 1), 8, PdfFace::regular), width);
  // A character wider than the width still makes a piece of its own.
  EXPECT_EQ(wrapToWidth(*doc, "WW", 0.5, 8, PdfFace::regular), (std::vector<std::string>{"W", "W"}));
}

// Five items in two columns need three rows, 5 / 2 rounded up. The first column takes A to C and
// the second D and E, with rows 5.2 mm apart.
TEST(FieldGrid, FiveItemsFillTwoColumnsTopToBottom) {
  AppContextRef app = printtest::emptyApp();
  PageFlow flow = printtest::a4Flow();
  startPage(*app, flow);
  std::vector<FieldItem> items = {{"A", "1"}, {"B", "2"}, {"C", "3"}, {"D", "4"}, {"E", "5"}};
  drawFieldGrid(*app, flow, items, 2);
  std::vector<std::pair<double, double>> labelAt;
  for (const PdfItem* t : textsOf(flow.doc->pages[0]))
    if (t->size == 8.5 && t->text.size() == 1 && t->text[0] >= 'A' && t->text[0] <= 'E') labelAt.emplace_back(t->x, t->y);
  ASSERT_EQ(labelAt.size(), 5u);
  // Half of the 182 mm between the margins, 91 mm, which puts the second column at x = 105.
  const double col = (210 - 28) / 2.0;
  const std::pair<double, double> want[] = {{14, 42}, {14, 47.2}, {14, 52.4}, {14 + col, 42}, {14 + col, 47.2}};
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_NEAR(labelAt[i].first, want[i].first, 1e-9) << i;
    EXPECT_NEAR(labelAt[i].second, want[i].second, 1e-9) << i;
  }
  // The cursor moves by the fullest column, three rows, plus 2 mm: 42 + 15.6 + 2 = 59.6.
  EXPECT_NEAR(flow.y, 42 + 3 * 5.2 + 2, 1e-9);
  // No items: the block is 2 mm.
  drawFieldGrid(*app, flow, {}, 2);
  EXPECT_NEAR(flow.y, 42 + 3 * 5.2 + 4, 1e-9);
}

}  // namespace
}  // namespace mirsel
