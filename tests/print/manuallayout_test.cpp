// The printable manual laid out from small help books and read back from the written file by qpdf,
// poppler and pikepdf: the title page, the contents with page numbers, leaders and links, chapters
// on pages of their own, running headers and footers, links in the text and the bookmarks.
#include <gtest/gtest.h>

#include <ctime>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "base/errors.h"
#include "help/helpbook.h"
#include "help/page.h"
#include "help/richlayout.h"
#include "pdf/pdfimage.h"
#include "print/manuallayout.h"
#include "printtest.h"

namespace mirsel {
namespace {

// Sizes are in millimetres, A4 by default. Tests that need a picture source, a progress callback
// or a fixed clock set those on the returned value.
ManualLayoutInput manualInput(HelpBookRef book, double width = 210, double height = 297) {
  ManualLayoutInput in;
  in.book = std::move(book);
  in.regular = printtest::dejaVuFace("DejaVuSans.ttf");
  in.bold = printtest::dejaVuFace("DejaVuSans-Bold.ttf");
  in.italic = printtest::dejaVuFace("DejaVuSans-Oblique.ttf");
  in.boldItalic = printtest::dejaVuFace("DejaVuSans-BoldOblique.ttf");
  in.mono = printtest::dejaVuFace("DejaVuSansMono.ttf");
  in.paperWidth = width;
  in.paperHeight = height;
  in.version = "1.2.3";
  return in;
}

HelpBookRef manualBook(const std::vector<HelpFile>& chapters) { return buildHelpBook(chapters, {}); }

// A failing tool is reported but does not stop the test, because ASSERT cannot be used in a
// function that returns a value. The caller goes on with whatever was printed.
std::string manualToolText(const std::vector<std::string>& args) {
  std::string out;
  EXPECT_EQ(testsupport::runTool(args, &out, nullptr), 0) << args[0];
  return out;
}

// pdftotext's text of one page, counted from 1.
std::string manualPageText(const std::string& pdf, int32_t page) {
  // With -layout, texts at the same height stay on one line, which the header, footer and contents
  // checks rely on.
  return manualToolText({"pdftotext", "-layout", "-f", std::to_string(page), "-l", std::to_string(page), pdf, "-"});
}

// The form feed that pdftotext puts after a page is kept and can show up as a last line of its
// own.
std::vector<std::string> manualLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The contents lines of a contents page: the entry's title and the number at the line's end.
struct ManualEntry {
  std::string title;
  int32_t number = 0;
};

// Reads "Cutting . . . 4" as the title "Cutting" and the number 4. Lines without a leader, such as
// the running header and the footer, are passed over.
std::vector<ManualEntry> manualEntries(const std::string& pageText) {
  std::vector<ManualEntry> entries;
  for (const std::string& line : manualLines(pageText)) {
    const size_t dots = line.find(" .");
    if (dots == std::string::npos) continue;
    const size_t start = line.find_first_not_of(' ');
    // The number is what follows the last blank, so a line has to end in its number; with a blank
    // at the end std::stoi would throw.
    const size_t numberAt = line.find_last_of(' ') + 1;
    entries.push_back({line.substr(start, dots - start), std::stoi(line.substr(numberAt))});
  }
  return entries;
}

// A bookmark or a link annotation as pikepdf reads them (tests/print/data/manual_read.py).
struct ManualMark {
  std::string kind;  // "outline", "uri" or "dest"
  // Set for outlines only; 1 is the top level.
  int32_t depth = 0;
  // Counted from 0, unlike the printed page numbers: the contents page is 1 here and 2 on paper.
  int32_t page = 0;
  // The link's box in millimetres, with y measured down from the top of the page.
  double x = 0, y = 0, w = 0, h = 0;
  std::string uri;
  std::string title;
  // The page a "dest" link leads to, also counted from 0; an outline keeps its target in page
  // instead.
  int32_t target = 0;
  // The height on the target page, in millimetres from its top.
  double top = 0;
};

// The first word of a line decides which fields follow it, so the reads below must keep to the
// order in which the script prints them.
std::vector<ManualMark> manualMarks(const std::string& pdf) {
  std::vector<ManualMark> marks;
  const std::string out = manualToolText({"/usr/bin/python3", testsupport::dataPath("manual_read.py"), pdf});
  for (const std::string& line : manualLines(out)) {
    std::istringstream in(line);
    ManualMark m;
    in >> m.kind;
    if (m.kind == "outline") {
      in >> m.depth >> m.page >> m.top;
      // The title comes last and may contain blanks, so it takes the rest of the line; std::ws
      // drops the blank in front of it.
      std::getline(in >> std::ws, m.title);
    } else if (m.kind == "uri") {
      in >> m.page >> m.x >> m.y >> m.w >> m.h >> m.uri;
    } else {
      in >> m.page >> m.x >> m.y >> m.w >> m.h >> m.target >> m.top;
    }
    marks.push_back(m);
  }
  return marks;
}

// Keeps the order of the marks, which the tests index into. A negative page takes every page.
std::vector<ManualMark> marksOf(const std::vector<ManualMark>& marks, const std::string& kind, int32_t page = -1) {
  std::vector<ManualMark> out;
  for (const ManualMark& m : marks)
    if (m.kind == kind && (page < 0 || m.page == page)) out.push_back(m);
  return out;
}

// The chapter page holding a text item below the running header, or -1.
int32_t manualPageOf(const PdfDoc& doc, const std::string& text) {
  // Starts after the title page and a single contents page, so books with longer contents do not
  // suit it. The text must equal a whole item, and 13.2 is the header's rule, which keeps chapter
  // names in the header from matching.
  for (size_t p = 2; p < doc.pages.size(); ++p)
    for (const PdfItem& item : doc.pages[p].items)
      if (item.kind == PdfItemKind::text && item.text == text && item.y > 13.2) return int32_t(p);
  return -1;
}

// The number makes each paragraph different, and the blank line at the end separates it from the
// next.
std::string fillerParagraphs(int32_t count) {
  std::string out;
  for (int32_t i = 0; i < count; ++i) {
    out += "Filler paragraph " + std::to_string(i) +
           " tells how the spindle warms up, how the bit is chosen and why the feed is kept steady "
           "over the whole sheet so that the edges come out clean.\n\n";
  }
  return out;
}

std::string todayText() {
  const std::time_t now = std::time(nullptr);
  // struct tm counts years from 1900 and months from 0, while manualDateText takes the plain year
  // and months from 1.
  std::tm local{};
  localtime_r(&now, &local);
  return manualDateText(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

HelpBookRef sampleManualBook() {
  // Each chapter has its task: the first holds one link of each kind, the second uses its filler
  // to push "Cutting Speeds" onto a later page, and the third has a level 3 heading that the
  // contents must leave out.
  return manualBook({
      {"01-start.md",
       "# Getting Started\n\nWelcome. See the [project site](https://example.org/mirsel) or write to "
       "[support](mailto:help@example.org), read [another page](help:other.md), open [a file](notes/readme.txt), follow a [dead anchor](#nowhere) "
       "or jump to [cutting speeds](#cutting-speeds).\n\n## First Steps\n\nOpen a project.\n"},
      {"02-cutting.md", "# Cutting\n\n" + fillerParagraphs(40) + "## Cutting Speeds\n\nSpeeds come last.\n"},
      {"03-appendix.md", "# Appendix\n\n### Deep detail\n\nNot listed in the contents.\n"},
  });
}

TEST(ManualLayout, SampleBookReadsBackWithContentsHeadersLinksAndBookmarks) {
  std::vector<int32_t> progress;
  ManualLayoutInput in = manualInput(sampleManualBook());
  // Called once before the first chapter and once after each, so three chapters report 0, 1, 2, 3.
  in.progress = [&](int32_t done) { progress.push_back(done); };
  const PdfDocPtr doc = layoutManual(in);
  EXPECT_EQ(progress, (std::vector<int32_t>{0, 1, 2, 3}));
  // Title, contents, one page for the first chapter, at least two for the second and one for the
  // third.
  ASSERT_GE(doc->pages.size(), 6u) << "the filler should push the cutting chapter over two pages";
  const std::string pdf = printtest::renderChecked(*doc, "manual-sample");

  // pdfinfo pads its labels to a fixed column. The line break in each wanted text makes sure that
  // nothing follows the value.
  const std::string info = manualToolText({"pdfinfo", pdf});
  EXPECT_NE(info.find("Title:           Mirsel User Manual\n"), std::string::npos) << info;
  EXPECT_NE(info.find("Author:          Mirsel\n"), std::string::npos) << info;
  EXPECT_NE(info.find("Subject:         How to use Mirsel 1.2.3\n"), std::string::npos) << info;

  const std::string title = manualPageText(pdf, 1);
  const std::vector<std::string> titleTexts = {"Mirsel", "User Manual",
                                               "Design, CAM and machine control for CNC routers and lasers",
                                               "Version 1.2.3", "\u00b7", todayText()};
  for (const std::string& want : titleTexts)
    EXPECT_NE(title.find(want), std::string::npos) << want << " missing from the title page:\n" << title;
  EXPECT_EQ(title.find("Mirsel User Manual"), std::string::npos) << "the title page has no running header";
  bool versionLine = false;
  // pdftotext may change the run of blanks, so the exact spacing round the dot is checked on the
  // page item itself.
  for (const PdfItem& item : doc->pages[0].items)
    versionLine = versionLine || item.text == "Version 1.2.3   \u00b7   " + todayText();
  EXPECT_TRUE(versionLine);

  // Page numbers of chapters in the accent colour, of sections muted, the leaders in the rule grey.
  const auto colourOf = [&](const std::string& text, double x) {
    // The lower bound on x picks the page number at the right margin rather than the same digit
    // elsewhere. When nothing matches, the result is a colour that equals none of the real ones.
    for (const PdfItem& item : doc->pages[1].items)
      if (item.kind == PdfItemKind::text && item.text == text && item.x > x) return item.color;
    return PdfColor{-1, -1, -1};
  };
  const auto same = [](PdfColor a, PdfColor b) { return a.r == b.r && a.g == b.g && a.b == b.b; };
  EXPECT_TRUE(same(colourOf("4", 150), accentColor)) << "the chapter Cutting";
  EXPECT_TRUE(same(colourOf("5", 150), mutedColor)) << "the section Cutting Speeds";
  EXPECT_TRUE(same(colourOf(".", 14), ruleColor));

  // The contents list headings of levels 1 and 2; each number is the page the heading is printed
  // on, whose running header names the heading's chapter.
  const std::string contentsText = manualPageText(pdf, 2);
  const std::vector<ManualEntry> entries = manualEntries(contentsText);
  // The entry's title, then the chapter that the running header of its page must name.
  const std::vector<std::pair<std::string, std::string>> expected = {{"Getting Started", "Getting Started"},
                                                                      {"First Steps", "Getting Started"},
                                                                      {"Cutting", "Cutting"},
                                                                      {"Cutting Speeds", "Cutting"},
                                                                      {"Appendix", "Appendix"}};
  ASSERT_EQ(entries.size(), expected.size()) << contentsText;
  EXPECT_EQ(contentsText.find("Deep detail"), std::string::npos);
  int32_t previous = 0;
  for (size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(entries[i].title, expected[i].first);
    // Equal numbers are allowed, because a section can start on its chapter's page, as "First
    // Steps" does.
    EXPECT_GE(entries[i].number, previous);
    previous = entries[i].number;
    const std::vector<std::string> lines = manualLines(manualPageText(pdf, entries[i].number));
    ASSERT_GE(lines.size(), 3u);
    EXPECT_NE(lines.front().find("Mirsel User Manual"), std::string::npos) << lines.front();
    EXPECT_NE(lines.front().find(expected[i].second), std::string::npos) << lines.front();
    bool found = false;
    // Starts below the header line, which names the chapter on each of its pages and would make
    // the search succeed there.
    for (size_t k = 1; k < lines.size(); ++k) found = found || lines[k].find(expected[i].first) != std::string::npos;
    EXPECT_TRUE(found) << expected[i].first << " not on page " << entries[i].number;
  }
  EXPECT_EQ(entries[0].number, 3);
  EXPECT_GT(entries[3].number, entries[2].number) << "the filler puts the speeds on a later page";

  // Every page after the title page: the header, and a footer with its number and the version.
  for (int32_t page = 2; page <= int32_t(doc->pages.size()); ++page) {
    const std::vector<std::string> lines = manualLines(manualPageText(pdf, page));
    ASSERT_GE(lines.size(), 2u);
    EXPECT_NE(lines.front().find(page == 2 ? "Contents" : "Mirsel User Manual"), std::string::npos) << lines.front();
    std::string footer;
    // Walks up from the end past blank lines and the form feed to the last line with text.
    for (size_t k = lines.size(); k > 0 && footer.empty(); --k)
      if (lines[k - 1].find_first_not_of(" \f") != std::string::npos) footer = lines[k - 1];
    // Compared word by word, so the gaps between the number and the version do not matter: page 4
    // gives "4", "Mirsel", "1.2.3".
    std::istringstream words(footer);
    std::vector<std::string> parts;
    for (std::string w; words >> w;) parts.push_back(w);
    EXPECT_EQ(parts, (std::vector<std::string>{std::to_string(page), "Mirsel", "1.2.3"})) << footer;
  }

  // Bookmarks: "Contents", then each contents entry, pointing where its heading was printed.
  const std::vector<ManualMark> marks = manualMarks(pdf);
  const std::vector<ManualMark> outlines = marksOf(marks, "outline");
  ASSERT_EQ(outlines.size(), entries.size() + 1);
  EXPECT_EQ(outlines[0].title, "Contents");
  EXPECT_EQ(outlines[0].page, 1);
  const int32_t depths[] = {1, 2, 1, 2, 1};
  for (size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(outlines[i + 1].title, entries[i].title);
    EXPECT_EQ(outlines[i + 1].depth, depths[i]) << entries[i].title;
    // The bookmark counts pages from 0 and the contents print them from 1.
    EXPECT_EQ(outlines[i + 1].page + 1, entries[i].number) << entries[i].title;
  }
  EXPECT_NEAR(outlines[1].top, 16.0, 0.05) << "a chapter's first heading is noted 4 mm above the text's top";

  // The contents lines link to the same places as the bookmarks.
  const std::vector<ManualMark> contentsLinks = marksOf(marks, "dest", 1);
  ASSERT_EQ(contentsLinks.size(), entries.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(contentsLinks[i].target, outlines[i + 1].page);
    EXPECT_NEAR(contentsLinks[i].top, outlines[i + 1].top, 0.05);
    // Entries 1 and 3 are sections, indented 7 mm from the 14 mm margin. The box runs on to the
    // right margin, 210 - 14 = 196, so the number can be clicked too.
    EXPECT_NEAR(contentsLinks[i].x, i == 1 || i == 3 ? 21.0 : 14.0, 0.05);
    EXPECT_NEAR(contentsLinks[i].x + contentsLinks[i].w, 196.0, 0.05);
  }

  // Links in the text: the web and mail addresses, the anchor the book knows; not the "help:" page,
  // the relative file nor the anchor the book lacks.
  const std::vector<ManualMark> uris = marksOf(marks, "uri", 2);
  ASSERT_EQ(uris.size(), 2u);
  EXPECT_EQ(uris[0].uri, "https://example.org/mirsel");
  EXPECT_EQ(uris[1].uri, "mailto:help@example.org");
  // The jump's text wraps, so it may take a box on each line.
  const std::vector<ManualMark> jumps = marksOf(marks, "dest", 2);
  ASSERT_FALSE(jumps.empty());
  for (const ManualMark& jump : jumps) {
    // Entry 3 is "Cutting Speeds"; its bookmark has index 4, because "Contents" comes first.
    EXPECT_EQ(jump.target + 1, entries[3].number);
    EXPECT_NEAR(jump.top, outlines[4].top, 0.05);
  }
  // The kinds found so far add up to all the marks, so there are no links in the other chapters
  // either.
  EXPECT_EQ(marks.size(), outlines.size() + contentsLinks.size() + uris.size() + jumps.size())
      << "no other page carries links";

  // The web link's box covers the words of the link as poppler finds them.
  const std::vector<printtest::PageWord> words = printtest::pageWords(pdf);
  for (const char* word : {"project", "site"}) {
    const printtest::PageWord w = printtest::findWord(words, word, 2);
    ASSERT_EQ(w.page, 2) << word;
    // The small allowances cover the difference between the box the layout computed and the word
    // edges that poppler measures.
    EXPECT_GE(w.xMin, uris[0].x - 0.3) << word;
    EXPECT_LE(w.xMax, uris[0].x + uris[0].w + 0.3) << word;
    EXPECT_GE(w.yMin, uris[0].y - 0.5) << word;
    EXPECT_LE(w.yMax, uris[0].y + uris[0].h + 0.5) << word;
  }
}

TEST(ManualLayout, ContentsPagesFollowTheEntryCountAndPaper) {
  struct Case {
    const char* name;
    double width, height;
    int32_t entries;
    int32_t contentsPages;
  };
  // The rows come in pairs on either side of a page's capacity: 38 lines fit on A4 and 39 do not,
  // while the shorter Letter page takes 35.
  const Case cases[] = {
      {"A4, a full page", 210, 297, 38, 1},  {"A4, one over", 210, 297, 39, 2},
      {"Letter, a full page", 215.9, 279.4, 35, 1}, {"Letter, one over", 215.9, 279.4, 36, 2},
      {"no heading of level 1 or 2", 210, 297, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string chapter;
    if (c.entries == 0) chapter = "### Only deep\n\nText.\n";
    else chapter = "# Big\n\nIntro.\n\n";
    // Counts from 1 because "# Big" is already the first entry: 38 entries are one chapter heading
    // and 37 sections.
    for (int32_t i = 1; i < c.entries; ++i) chapter += "## Section " + std::to_string(i) + "\n\nText.\n\n";
    const PdfDocPtr doc = layoutManual(manualInput(manualBook({{"01-big.md", chapter}}), c.width, c.height));
    const std::string pdf = printtest::renderChecked(*doc, "manual-contents");

    // The chapter starts right after the contents pages, and the contents say so.
    const int32_t chapterPage = 1 + c.contentsPages;
    ASSERT_GT(int32_t(doc->pages.size()), chapterPage);
    const std::vector<std::string> header = manualLines(manualPageText(pdf, chapterPage + 1));
    // Without a heading of level 1 or 2, the header falls back to the chapter's file name.
    EXPECT_NE(header.front().find(c.entries == 0 ? "01-big" : "Big"), std::string::npos) << header.front();
    std::vector<ManualEntry> entries;
    for (int32_t k = 0; k < c.contentsPages; ++k) {
      const std::string text = manualPageText(pdf, 2 + k);
      EXPECT_NE(manualLines(text).front().find("Contents"), std::string::npos);
      for (const ManualEntry& e : manualEntries(text)) entries.push_back(e);
      if (k + 1 == c.contentsPages && c.contentsPages > 1) {
        EXPECT_EQ(manualEntries(text).size(), 1u) << "the last entry spills onto a page of its own";
      }
    }
    ASSERT_EQ(int32_t(entries.size()), c.entries);
    if (c.entries > 0) {
      EXPECT_EQ(entries[0].title, "Big");
      EXPECT_EQ(entries[0].number, chapterPage + 1);
      EXPECT_EQ(entries.back().title, "Section " + std::to_string(c.entries - 1));
    } else {
      // The one contents page holds only the "Contents" title and its rule.
      const std::vector<ManualMark> marks = manualMarks(pdf);
      // Just the "Contents" bookmark: no entries means no links.
      ASSERT_EQ(marks.size(), 1u);
      EXPECT_EQ(marks[0].title, "Contents");
      EXPECT_EQ(marks[0].page, 1);
      size_t texts = 0;
      for (const PdfItem& item : doc->pages[1].items) texts += item.kind == PdfItemKind::text && item.y > 13.2 ? 1 : 0;
      EXPECT_EQ(texts, 3u) << "\"Contents\" and the footer's two texts";
    }
  }
}

TEST(ManualLayout, ATallFirstLineStartsItsChapterWithoutAnEmptyPageBefore) {
  // A picture far taller than the room between the top of the text and the footer of a short page.
  const PdfImagePtr tall = newPdfImage(20, 2000, std::string(size_t(20) * 2000 * 4, '\x40'));
  ManualLayoutInput in = manualInput(manualBook({{"01-one.md", "# One\n\nA short chapter.\n"},
                                                 {"02-tall.md", "![tall](tall.png)\n\nAfter the picture.\n"}}),
                                     210, 80);
  // The source arrives with "help:" put in front of the path written in the chapter; any other
  // name gets no picture.
  in.pictures = [&](const std::string& src) { return src == "help:tall.png" ? tall : nullptr; };
  const PdfDocPtr doc = layoutManual(in);
  // Title, contents, the first chapter, the picture and the text after it. An empty page before
  // the picture would make six.
  ASSERT_EQ(doc->pages.size(), 5u);
  size_t images = 0;
  for (const PdfItem& item : doc->pages[3].items) {
    if (item.kind != PdfItemKind::image) continue;
    ++images;
    EXPECT_LT(item.y, 25.0) << "the picture stands at the top of its page";
    EXPECT_GT(item.y + item.h, 80 - 24) << "the picture should not fit the page's text room";
  }
  EXPECT_EQ(images, 1u) << "the picture opens the chapter on the page after the first chapter";
  EXPECT_EQ(manualPageOf(*doc, "One"), 2);
  EXPECT_EQ(manualPageOf(*doc, "After"), 4);
  const std::string pdf = printtest::renderChecked(*doc, "manual-tall");
  EXPECT_NE(manualLines(manualPageText(pdf, 4)).front().find("02-tall"), std::string::npos);
}

// The bands of a chapter as the manual lays them out: the same fonts, body size and width.
std::vector<double> manualBandHeights(const std::string& markdown, double paperWidth) {
  // Expected positions are computed from these measured heights, so the tests need no fixed
  // numbers that depend on the fonts. The fonts, the size 9.5 and the width must stay equal to the
  // manual's own, or the results drift apart.
  const HelpBookRef book = manualBook({{"01-probe.md", markdown}});
  const ManualLayoutInput in = manualInput(book);
  PdfDocPtr probe = newPdfDoc(in.regular, in.bold);
  probe->italicFont = in.italic;
  probe->boldItalicFont = in.boldItalic;
  probe->monoFont = in.mono;
  LayoutContext ctx = makePdfLayoutContext(probe, nullptr, 9.5);
  const HelpChapter& chapter = book->chapters[0];
  // The paper's width less the 14 mm margin on both sides.
  const LaidOut laid = layoutRichText(*chapter.doc, ctx, paperWidth - 28, chapter.boxes);
  std::vector<double> heights;
  // Copied out as plain numbers, so nothing refers to the layout once its context is destroyed.
  for (const LaidBand& band : laid.bands) heights.push_back(band.height);
  destroyLayoutContext(ctx);
  return heights;
}

// The page and height the link to "#held" leads to (the contents page's links left aside).
std::pair<int32_t, double> heldTarget(const PdfDoc& doc) {
  // A link without an address is a jump inside the document. The first one found is returned,
  // which suits a book with one such link; without any, the page is -1.
  for (size_t p = 2; p < doc.pages.size(); ++p)
    for (const PdfLink& link : doc.pages[p].links)
      if (link.uri.empty()) return {link.targetPage, link.targetY};
  return {-1, 0};
}

TEST(ManualLayout, AHeadingMovesToTheNextPageWithTheLineAfterIt) {
  // Level 3 for the second heading, so that the contents keep one entry and one page on any paper.
  const std::string chapter = "# Keep\n\nSee [held](#held).\n\n### Held\n\nClosing words.\n";
  const std::vector<double> b = manualBandHeights(chapter, 210);
  // The bands are "Keep", the sentence with the link, "Held" and "Closing words.", one line each.
  ASSERT_EQ(b.size(), 4u);
  // Where the "Held" heading ends when everything stays on one page: the text's top at 20 mm plus
  // the first three bands.
  const double upToHeld = 20 + b[0] + b[1] + b[2];
  struct Case {
    const char* name;
    double paperHeight;
    int32_t heldPage;
    double heldY;
  };
  // The 24 mm kept free at the bottom are added to each height. The first paper has room for half
  // of the closing line, so heading and line both move and the target is 20 - 4 = 16. The second
  // has 0.5 mm to spare, so the heading stays and its target is 4 mm above its band.
  const Case cases[] = {
      {"heading alone fits, the pair does not", upToHeld + b[3] / 2 + 24, 3, 16.0},
      {"both fit", upToHeld + b[3] + 24 + 0.5, 2, upToHeld - b[2] - 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PdfDocPtr doc = layoutManual(manualInput(manualBook({{"01-keep.md", chapter}}), 210, c.paperHeight));
    EXPECT_EQ(manualPageOf(*doc, "Held"), c.heldPage);
    EXPECT_EQ(manualPageOf(*doc, "Closing"), c.heldPage);
    EXPECT_EQ(manualPageOf(*doc, "Keep"), 2);
    const auto [page, y] = heldTarget(*doc);
    EXPECT_EQ(page, c.heldPage);
    // Both sides are computed from the same band heights, so hardly any tolerance is needed.
    EXPECT_NEAR(y, c.heldY, 1e-9);
    printtest::renderChecked(*doc, "manual-keep");
  }
}

TEST(ManualLayout, NarrowPaperWrapsHeadingsAndCutsContentsTitles) {
  const std::string longTitle = "A heading long enough to wrap onto a second line on this narrow paper";
  const std::string chapter = "# Intro\n\nShort.\n\n## " + longTitle + "\n\nBody.\n";
  const double width = 90;
  const std::vector<double> b = manualBandHeights(chapter, width);
  // "Intro", "Short.", two or more lines of the long heading, and "Body.".
  ASSERT_GE(b.size(), 5u) << "the long heading should take two lines";
  const PdfDocPtr doc = layoutManual(manualInput(manualBook({{"01-intro.md", chapter}}), width, 297));

  // The wrapped heading is noted at its first line.
  ASSERT_EQ(doc->outlines.size(), 3u);
  EXPECT_EQ(doc->outlines[2].title, longTitle);
  EXPECT_EQ(doc->outlines[2].page, 2);
  // The heading's first line starts below the first two bands; noting its last line would give a
  // larger y.
  EXPECT_NEAR(doc->outlines[2].y, 20 + b[0] + b[1] - 4, 1e-9);

  // Its contents line is cut with an ellipsis ending at least 20 mm before the number's margin.
  const std::string pdf = printtest::renderChecked(*doc, "manual-narrow");
  const std::vector<printtest::PageWord> words = printtest::pageWords(pdf);
  bool cut = false;
  for (const printtest::PageWord& w : words) {
    // Pages count from 0 here, so 1 is the contents page.
    if (w.page != 1 || !w.text.ends_with("\u2026")) continue;
    cut = true;
    // 90 - 14 - 20 = 56 mm, with 0.2 mm for the measuring.
    EXPECT_LE(w.xMax, width - 14 - 20 + 0.2) << w.text;
  }
  EXPECT_TRUE(cut) << "no contents title ends with an ellipsis";
  const std::vector<ManualEntry> entries = manualEntries(manualPageText(pdf, 2));
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_TRUE(entries[1].title.starts_with("A heading")) << entries[1].title;
  EXPECT_NE(entries[1].title, longTitle);
  EXPECT_EQ(entries[1].number, 3);
}

TEST(ManualLayout, AHeadingOutsideEveryChapterPointsAtTheTitlePage) {
  // Works on a copy, because a page is added to it that no chapter contains.
  auto book = std::make_shared<HelpBook>(*manualBook({{"01-one.md", "# One\n\nText.\n"}}));
  HelpPage orphan;
  orphan.title = "Orphan";
  // Level 2 brings the page into the contents, although none of the chapters has a heading to
  // match it.
  orphan.level = 2;
  orphan.ids = {"orphan"};
  book->pages.push_back(orphan);
  const PdfDocPtr doc = layoutManual(manualInput(book));
  const std::string pdf = printtest::renderChecked(*doc, "manual-orphan");
  const std::vector<ManualEntry> entries = manualEntries(manualPageText(pdf, 2));
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].number, 3);
  EXPECT_EQ(entries[1].title, "Orphan");
  // With no place of its own the entry gets page index 0, which prints as 1, and its link leads
  // there too.
  EXPECT_EQ(entries[1].number, 1);
  const std::vector<ManualMark> links = marksOf(manualMarks(pdf), "dest", 1);
  ASSERT_EQ(links.size(), 2u);
  EXPECT_EQ(links[1].target, 0);
}

TEST(ManualLayout, RunningHeaderNamesTheManualAndThePage) {
  PdfDocPtr doc = printtest::dejaVuDoc();
  // The document has this single page, so index 1 below is out of range and must throw.
  addPage(*doc, 210, 297);
  drawManualPageHeader(*doc, 0, "Cutting");
  const std::string pdf = printtest::renderChecked(*doc, "manual-header");
  const std::vector<printtest::PageWord> words = printtest::pageWords(pdf);
  const printtest::PageWord left = printtest::findWord(words, "Mirsel");
  const printtest::PageWord right = printtest::findWord(words, "Cutting");
  ASSERT_EQ(left.page, 0);
  ASSERT_EQ(right.page, 0);
  // The manual's name starts at the left margin and the chapter ends at the right one, 210 - 14 =
  // 196.
  EXPECT_NEAR(left.xMin, 14, 0.3);
  EXPECT_NEAR(right.xMax, 196, 0.3);
  EXPECT_LT(left.yMax, 13.2);
  EXPECT_LT(right.yMax, 13.2);
  EXPECT_GT(right.yMax, 9);
  // The two texts and then the rule; the index 2 below depends on that order.
  ASSERT_EQ(doc->pages[0].items.size(), 3u);
  const PdfItem& rule = doc->pages[0].items[2];
  EXPECT_EQ(rule.kind, PdfItemKind::line);
  EXPECT_DOUBLE_EQ(rule.y, 13.2);
  EXPECT_DOUBLE_EQ(rule.x, 14);
  EXPECT_DOUBLE_EQ(rule.x + rule.w, 196);
  EXPECT_THROW(drawManualPageHeader(*doc, 1, "Nowhere"), IndexError);
}

TEST(ManualLayout, DateTextWritesDayMonthNameAndYear) {
  EXPECT_EQ(manualDateText(2026, 3, 5), "5 March 2026");
  EXPECT_EQ(manualDateText(1999, 12, 31), "31 December 1999");
  EXPECT_EQ(manualDateText(2030, 1, 1), "1 January 2030");
}

TEST(ManualLayout, TheTitlePageTakesItsDateFromTheGivenClock) {
  std::tm when{};
  when.tm_year = 2031 - 1900;
  // Months count from 0, so 1 is February.
  when.tm_mon = 1;
  when.tm_mday = 28;
  // Noon keeps the day well away from midnight, and -1 below lets mktime work out whether summer
  // time applies.
  when.tm_hour = 12;
  when.tm_isdst = -1;
  ManualLayoutInput in = manualInput(manualBook({{"01-one.md", "# One\n\nText.\n"}}));
  in.now = std::mktime(&when);
  const std::string pdf = printtest::renderChecked(*layoutManual(in), "manual-dated");
  const std::string title = manualPageText(pdf, 1);
  EXPECT_NE(title.find("28 February 2031"), std::string::npos) << title;
}

TEST(ManualLayout, BookmarksWithChildrenAreClosedByNegativeCounts) {
  // The sample has both kinds of chapter: two with one section each, and the appendix, whose level
  // 3 heading gets no bookmark.
  const PdfDocPtr doc = layoutManual(manualInput(sampleManualBook()));
  const std::string pdf = printtest::renderChecked(*doc, "manual-counts");
  // pikepdf's reading: each bookmark's title and /Count (0 without one), depth first.
  const std::string script =
      "import sys, pikepdf\n"
      "pdf = pikepdf.open(sys.argv[1])\n"
      "def walk(item):\n"
      "    while item is not None:\n"
      "        print('%s|%d' % (str(item.Title), int(item.get('/Count', 0))))\n"
      "        if '/First' in item: walk(item.First)\n"
      "        item = item.get('/Next')\n"
      "print('root|%d' % int(pdf.Root.Outlines.Count))\n"
      "walk(pdf.Root.Outlines.First)\n";
  // The script prints a bookmark, then its children, then its next sibling, so the lines come in
  // the order of the contents.
  const std::vector<std::string> lines = manualLines(manualToolText({"/usr/bin/python3", "-c", script, pdf}));
  // The root counts the entries shown (the top level); a chapter with sections is closed.
  EXPECT_EQ(lines, (std::vector<std::string>{"root|4", "Contents|0", "Getting Started|-1", "First Steps|0",
                                             "Cutting|-1", "Cutting Speeds|0", "Appendix|0"}));
}

}  // namespace
}  // namespace mirsel
