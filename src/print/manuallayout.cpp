// The manual is laid out in two passes: the contents pages are reserved first (their number follows
// from how many headings they list), then every chapter flows down its pages once while the page
// and height of each heading and the place of each link are noted; the contents, the links to
// headings and the bookmarks are written last, when those places are known.
#include "print/manuallayout.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <utility>
#include <vector>

#include "base/calendar.h"
#include "help/richlayout.h"
#include "print/pageflow.h"

namespace mirsel {

namespace {

// Lengths from here on are in millimetres, as the paper size is; this one is in points.
constexpr double kManualBodyPt = 9.5;
// Chapter text starts 20 mm down, clear of the running header, whose rule lies at 13.2 mm.
constexpr double kManualTextTop = 20;
constexpr double kManualHeaderY = 11;
constexpr double kManualHeaderRuleY = 13.2;
// The two footer distances count up from the foot of the page: on 297 mm paper the rule lies at
// 281 mm and the text at 285 mm.
constexpr double kManualFooterRuleFromBottom = 16;
constexpr double kManualFooterTextFromBottom = 12;
constexpr double kManualContentsStep = 6.2;
constexpr double kManualContentsTop = 36;
// A jump to a heading aims this much above its band, so the heading does not stick to the upper
// edge of the view.
constexpr double kManualHeadingLift = 4;


// A link to a heading, written once every heading has its page.
struct ManualPendingLink {
  int32_t page = 0;
  double x = 0, y = 0, w = 0, h = 0;
  int32_t heading = 0;
};

// The state of one layout run. It keeps references to the input and the book, so both must outlive
// it. The steps depend on each other through page indexes and the heading tables, and layoutManual
// calls them in the one order that works.
struct ManualLayout {
  const ManualLayoutInput& input;
  const HelpBook& book;
  double w = 0, h = 0;
  PdfDocPtr doc;
  // The cursor of the chapters: the page being filled and the height reached on it. The page is -1
  // until the first chapter starts.
  PageFlow flow;
  // One title per PDF page, in step with the document's pages. Empty for the title page and the
  // contents pages, which are drawn without a chapter.
  std::vector<std::string> pageTitles;
  std::vector<int32_t> contents;      // headings of level 1 and 2, in book order
  // Indexed like book.pages, whose entries are headings and not sheets of paper. Page 0 is the
  // title page, where no heading can land, so 0 is free to serve as the mark.
  std::vector<int32_t> headingPage;   // 0: never placed
  std::vector<double> headingY;
  std::vector<ManualPendingLink> pending;
  // Set once by reserveContents and used again by drawContents; both must divide the entries
  // alike, or the reserved pages would not match what is written.
  int32_t entriesPerPage = 1;
  int32_t contentsPages = 1;

  ManualLayout(const ManualLayoutInput& in, const HelpBook& b)
      : input(in), book(b), w(in.paperWidth), h(in.paperHeight) {}

  void report(int32_t done) const {
    if (input.progress) input.progress(done);
  }

  // Sizes the heading tables to the book, so a heading's index can be used on them directly. It
  // has to run before any page is added, since every page goes into this document.
  void createDocument() {
    doc = newPdfDoc(input.regular, input.bold);
    doc->italicFont = input.italic;
    doc->boldItalicFont = input.boldItalic;
    doc->monoFont = input.mono;
    doc->title = "Mirsel User Manual";
    doc->author = "Mirsel";
    doc->subject = "How to use Mirsel " + input.version;
    flow.doc = doc;
    flow.page = -1;
    flow.pageWidth = w;
    flow.pageHeight = h;
    headingPage.assign(book.pages.size(), 0);
    headingY.assign(book.pages.size(), 0.0);
  }

  // Adds the page and its title together. A page added to the document in another way would shift
  // the titles that drawHeadersAndFooters looks up by page index.
  int32_t newPage(const std::string& title) {
    const int32_t page = addPage(*doc, w, h);
    pageTitles.push_back(title);
    return page;
  }

  void drawTitlePage() {
    const int32_t page = newPage(std::string());
    // The block hangs from a point at 0.3 of the height, so it moves with the paper size: on 297
    // mm paper that is 89.1 mm, with the name at 97.1 mm and the accent line at 119.1 mm.
    const double a = 0.3 * h;
    if (input.logo) addImage(*doc, page, input.logo, (w - 34) / 2, a - 44, 34, 34);
    addTextAligned(*doc, page, 0, a + 8, w, "Mirsel", 40, PdfAlign::center, PdfFace::bold, inkColor);
    addTextAligned(*doc, page, 0, a + 22, w, "User Manual", 20, PdfAlign::center, PdfFace::regular, mutedColor);
    addLine(*doc, page, w / 2 - 30, a + 30, w / 2 + 30, a + 30, 0.6, accentColor, false);
    addTextAligned(*doc, page, 0, a + 40, w, "Design, CAM and machine control for CNC routers and lasers", 11,
                   PdfAlign::center, PdfFace::regular, inkColor);
    const std::time_t now = input.now != 0 ? input.now : std::time(nullptr);
    std::tm local{};
    // localtime_r fills the local structure instead of a buffer shared by the process, which
    // matters because the layout runs on a worker thread. Its years count from 1900 and its months
    // from 0, hence the additions below.
    localtime_r(&now, &local);
    const std::string line = "Version " + input.version + "   \u00b7   " +
                             manualDateText(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    addTextAligned(*doc, page, 0, h - 28, w, line, 9, PdfAlign::center, PdfFace::regular, mutedColor);
  }

  // Must follow drawTitlePage and come before the chapters, so that the contents take the page
  // indexes from 1 on. Only levels 1 and 2 are listed; deeper headings still get a place for
  // links.
  void reserveContents() {
    for (size_t i = 0; i < book.pages.size(); ++i) {
      const int32_t level = book.pages[i].level;
      if (level == 1 || level == 2) contents.push_back(static_cast<int32_t>(i));
    }
    // On 297 mm paper 237 / 6.2 gives 38 entries. The lower limit of 1 keeps the division below
    // valid on very short paper.
    entriesPerPage = std::max(1, static_cast<int32_t>(std::floor((h - 60) / kManualContentsStep)));
    const auto count = static_cast<int32_t>(contents.size());
    // Rounds up: with 38 entries to a page, 38 headings take one page and 39 take two. A book
    // without headings still gets one page, which the first bookmark points to.
    contentsPages = std::max(1, (count + entriesPerPage - 1) / entriesPerPage);
    for (int32_t k = 0; k < contentsPages; ++k) newPage(std::string());
  }

  // Used both for a chapter's first page and for those that follow, so each carries the chapter's
  // title for its running header, drawn much later.
  void startChapterPage(const HelpChapter& chapter) {
    flow.page = newPage(chapter.title);
    flow.y = kManualTextTop;
  }

  // Each block of the chapter that opens a heading of the book, to that heading's index.
  std::vector<int32_t> chapterHeadings(const HelpChapter& chapter, const RichDoc& rich) const {
    // -1 marks a block that opens no heading.
    std::vector<int32_t> byBlock(rich.blocks.size(), -1);
    const int32_t last = std::min(chapter.lastPage, static_cast<int32_t>(book.pages.size()) - 1);
    for (int32_t p = std::max(chapter.firstPage, 0); p <= last; ++p) {
      const int32_t block = book.pages[static_cast<size_t>(p)].block;
      // A block number outside the chapter is passed over, and when several headings name the same
      // block the first one keeps it.
      if (block >= 0 && static_cast<size_t>(block) < byBlock.size() && byBlock[static_cast<size_t>(block)] < 0)
        byBlock[static_cast<size_t>(block)] = p;
    }
    return byBlock;
  }

  // Finds the characters that a caret position counts in. A table needs row and column to pick a
  // cell; other blocks ignore them. Any position outside the document gives null, which
  // collectLinks skips.
  static const RichText* caretText(const RichDoc& rich, const RichPos& pos) {
    if (pos.block < 0 || static_cast<size_t>(pos.block) >= rich.blocks.size()) return nullptr;
    const RichBlock& block = *rich.blocks[static_cast<size_t>(pos.block)];
    if (block.kind != BlockKind::table) return &block.text;
    if (pos.row < 0 || static_cast<size_t>(pos.row) >= block.rows.size()) return nullptr;
    const std::vector<RichText>& row = block.rows[static_cast<size_t>(pos.row)];
    if (pos.col < 0 || static_cast<size_t>(pos.col) >= row.size()) return nullptr;
    return &row[static_cast<size_t>(pos.col)];
  }

  // A link to a heading may point forward to a page that does not exist yet, so it is noted with
  // its own page and written later. Web and mail links need no such place and are written at once.
  // Unknown anchors and other targets, such as relative paths, leave plain text.
  void addLink(const RichLink& link, double x, double y, double width, double height) {
    const std::string& target = link.url;
    if (target.starts_with('#')) {
      const int32_t heading = findAnchor(book, std::string_view(target).substr(1));
      if (heading >= 0 && static_cast<size_t>(heading) < book.pages.size())
        pending.push_back({flow.page, x, y, width, height, heading});
    } else if (target.find("://") != std::string::npos || target.starts_with("mailto:")) {
      addUriLink(*doc, flow.page, x, y, width, height, target);
    }
  }

  // Every stretch of characters under one link on the band gives a rectangle.
  void collectLinks(const RichDoc& rich, const LaidBand& band) {
    for (const CaretLine& caret : band.carets) {
      const RichText* chars = caretText(rich, caret.pos);
      // Stops are the edges of characters, one more than the characters between them, so fewer
      // than two enclose nothing.
      if (!chars || caret.stops.size() < 2 || caret.pos.offset < 0) continue;
      const auto offset = static_cast<size_t>(caret.pos.offset);
      if (offset >= chars->size()) continue;
      // The line may begin in the middle of its text, so character k of the line is offset + k of
      // the text; the count must stay within both.
      const size_t count = std::min(caret.stops.size() - 1, chars->size() - offset);
      size_t k = 0;
      while (k < count) {
        // Link numbers start at 1 and 0 means none, so number 3 reads links[2]. Characters
        // numbered 0, 0, 2, 2, 2, 0 form three runs, and only the middle one gives a rectangle,
        // from stops[2] to stops[5].
        const int32_t link = (*chars)[offset + k].link;
        size_t end = k + 1;
        while (end < count && (*chars)[offset + end].link == link) ++end;
        if (link > 0 && static_cast<size_t>(link) <= rich.links.size()) {
          const RichLink& target = rich.links[static_cast<size_t>(link) - 1];
          if (!target.isImage) {
            addLink(target, kPageMargin + caret.stops[k], flow.y + caret.top, caret.stops[end] - caret.stops[k],
                    caret.bottom - caret.top);
          }
        }
        k = end;
      }
    }
  }

  static bool isHeadingBlock(const RichDoc& rich, int32_t block) {
    return block >= 0 && static_cast<size_t>(block) < rich.blocks.size() &&
           rich.blocks[static_cast<size_t>(block)]->kind == BlockKind::heading;
  }

  // Breaks the whole chapter into bands first, then sets them down one by one, so page breaks fall
  // only between bands. A chapter without text still gets a page of its own.
  void layoutChapter(const HelpChapter& chapter, const LayoutContext& ctx) {
    static const RichDoc kNoText;
    const RichDoc& rich = chapter.doc ? *chapter.doc : kNoText;
    const LaidOut laid = layoutRichText(rich, ctx, w - 2 * kPageMargin, chapter.boxes);
    startChapterPage(chapter);
    const std::vector<int32_t> headingOfBlock = chapterHeadings(chapter, rich);
    const double bottom = h - kPageBottomRoom;
    for (size_t i = 0; i < laid.bands.size(); ++i) {
      const LaidBand& band = laid.bands[i];
      double fit = band.height;
      // A heading never stands alone at the foot of a page: it needs room for the line after it.
      if (isHeadingBlock(rich, band.block) && i + 1 < laid.bands.size()) fit += laid.bands[i + 1].height;
      // The first band stays on the page just begun, however tall, since a new page would give it
      // no more room. A heading of 9 mm before a band of 5 mm asks for 14 mm, so with 12 mm left
      // it moves on to the next page.
      if (i > 0 && flow.y + fit > bottom) startChapterPage(chapter);
      if (band.block >= 0 && static_cast<size_t>(band.block) < headingOfBlock.size()) {
        const int32_t heading = headingOfBlock[static_cast<size_t>(band.block)];
        // When a block gives several bands, the first one fixes the place, for the page is no
        // longer 0 at the next. This comes after the page break, so the page noted is the one the
        // heading is drawn on.
        if (heading >= 0 && headingPage[static_cast<size_t>(heading)] == 0) {
          headingPage[static_cast<size_t>(heading)] = flow.page;
          headingY[static_cast<size_t>(heading)] = std::max(flow.y - kManualHeadingLift, 0.0);
        }
      }
      for (const DrawItem& item : band.drawItems) drawItemPdf(*doc, flow.page, item, kPageMargin, flow.y, input.pictures);
      // The link rectangles are measured from flow.y, so they must be collected before the cursor
      // moves past the band.
      collectLinks(rich, band);
      flow.y += band.height;
    }
  }

  // One layout context serves all chapters and is released after the last. Progress counts
  // finished chapters, so the final report equals the number of chapters.
  void layoutChapters() {
    LayoutContext ctx = makePdfLayoutContext(doc, input.pictures, kManualBodyPt);
    for (size_t c = 0; c < book.chapters.size(); ++c) {
      layoutChapter(book.chapters[c], ctx);
      report(static_cast<int32_t>(c + 1));
    }
    destroyLayoutContext(ctx);
  }

  // Valid only after layoutChapters, when the heading tables are filled. Each link carries the
  // page it stands on, because the flow has long moved on.
  void writePendingLinks() {
    for (const ManualPendingLink& link : pending) {
      const auto heading = static_cast<size_t>(link.heading);
      addPageLink(*doc, link.page, link.x, link.y, link.w, link.h, headingPage[heading], headingY[heading]);
    }
  }

  void drawContentsEntry(int32_t page, int32_t heading, double y) {
    const HelpPage& entry = book.pages[static_cast<size_t>(heading)];
    const bool top = entry.level == 1;
    const double size = top ? 10.5 : 9;
    const PdfFace face = top ? PdfFace::bold : PdfFace::regular;
    const double x = top ? kPageMargin : kPageMargin + 7;
    const double box = (w - kPageMargin) - x;
    const int32_t target = headingPage[static_cast<size_t>(heading)];
    const double targetY = headingY[static_cast<size_t>(heading)];
    // The title is held 20 mm short of the row's width, which leaves room for the dots and the
    // page number.
    const std::string title = fitText(*doc, entry.title, box - 20, size, face);
    addText(*doc, page, x, y, title, size, face, inkColor);
    // Page indexes start at 0 and printed numbers at 1: index 4 prints as 5, the same number that
    // the footer shows.
    const std::string number = std::to_string(target + 1);
    const double numberLeft = w - kPageMargin - pdfTextWidth(*doc, number, size, face);
    addText(*doc, page, numberLeft, y, number, size, face, top ? accentColor : mutedColor);
    // Dots fill the gap at steps of 1.8 mm, keeping 2.5 mm clear of title and number; a gap too
    // small for that gets none.
    for (double dot = x + pdfTextWidth(*doc, title, size, face) + 2.5; dot < numberLeft - 2.5; dot += 1.8)
      addText(*doc, page, dot, y, ".", size, PdfFace::regular, ruleColor);
    // The whole row is clickable, from 4.2 mm above y to 1.4 mm below. At 5.6 mm it is lower than
    // the row step of 6.2 mm, so neighbouring links do not overlap.
    addPageLink(*doc, page, x, y - 4.2, box, 5.6, target, targetY);
  }

  void drawContents() {
    const auto count = static_cast<int32_t>(contents.size());
    for (int32_t k = 0; k < contentsPages; ++k) {
      // The title page has index 0, so contents page k is 1 + k, as reserved.
      const int32_t page = 1 + k;
      if (k == 0) {
        addText(*doc, page, kPageMargin, 22, "Contents", 20, PdfFace::bold, inkColor);
        addLine(*doc, page, kPageMargin, 25.5, w - kPageMargin, 25.5, 0.4, accentColor, false);
      }
      double y = kManualContentsTop;
      // With 38 entries to a page, the second page takes entries 38 to 75, or fewer when the list
      // ends earlier.
      const int32_t first = k * entriesPerPage;
      const int32_t end = std::min(count, (k + 1) * entriesPerPage);
      for (int32_t e = first; e < end; ++e) {
        const int32_t heading = contents[static_cast<size_t>(e)];
        // Extra space sets each chapter group apart, but not at the top of a page, where it would
        // only push the list down.
        if (e > first && book.pages[static_cast<size_t>(heading)].level == 1) y += 1.6;
        drawContentsEntry(page, heading, y);
        y += kManualContentsStep;
      }
    }
  }

  // The bookmarks list the same headings as the printed contents, in book order and with their
  // levels, after one for the contents page itself at index 1.
  void addOutlines() {
    doc->outlines.push_back({"Contents", 1, 1, 0.0});
    for (const int32_t heading : contents) {
      const HelpPage& entry = book.pages[static_cast<size_t>(heading)];
      doc->outlines.push_back(
          {entry.title, entry.level, headingPage[static_cast<size_t>(heading)], headingY[static_cast<size_t>(heading)]});
    }
  }

  // Runs last because it walks over all pages, which must exist by then. The loop starts at 1 to
  // leave the title page bare.
  void drawHeadersAndFooters() {
    const auto pages = static_cast<int32_t>(doc->pages.size());
    if (pages < 2) return;
    const double footerRule = h - kManualFooterRuleFromBottom;
    const double footerText = h - kManualFooterTextFromBottom;
    const std::string versionText = "Mirsel " + input.version;
    for (int32_t page = 1; page < pages; ++page) {
      // The contents pages were added with an empty title, which is turned into their heading
      // here.
      const std::string& title = pageTitles[static_cast<size_t>(page)];
      drawManualPageHeader(*doc, page, title.empty() ? std::string("Contents") : title);
      addLine(*doc, page, kPageMargin, footerRule, w - kPageMargin, footerRule, 0.2, ruleColor, false);
      addTextAligned(*doc, page, kPageMargin, footerText, w - 2 * kPageMargin, std::to_string(page + 1), 8.5,
                     PdfAlign::center, PdfFace::regular, mutedColor);
      addTextAligned(*doc, page, kPageMargin, footerText, w - 2 * kPageMargin, versionText, 8, PdfAlign::right, PdfFace::regular,
                     mutedColor);
    }
  }
};

// The empty book is static because the layout keeps the returned reference. A job without a book
// thus gives a title page and an empty contents page.
const HelpBook& manualBookOrEmpty(const HelpBookRef& book) {
  static const HelpBook kEmptyBook;
  return book ? *book : kEmptyBook;
}

}  // namespace

std::string manualDateText(int32_t year, int32_t month, int32_t day) {
  return std::to_string(day) + " " + std::string(monthName(month)) + " " + std::to_string(year);
}

// The order matters: contents pages are reserved before the chapters so that chapter page numbers
// are final, links, contents and bookmarks read the heading places found by the chapters, and
// headers and footers need the full set of pages.
PdfDocPtr layoutManual(const ManualLayoutInput& input) {
  ManualLayout layout(input, manualBookOrEmpty(input.book));
  layout.createDocument();
  layout.report(0);
  layout.drawTitlePage();
  layout.reserveContents();
  layout.layoutChapters();
  layout.writePendingLinks();
  layout.drawContents();
  layout.addOutlines();
  layout.drawHeadersAndFooters();
  return layout.doc;
}

void drawManualPageHeader(PdfDoc& doc, int32_t page, const std::string& title) {
  // An index outside the document is left for addText to report.
  const bool known = page >= 0 && static_cast<size_t>(page) < doc.pages.size();
  const double w = known ? doc.pages[static_cast<size_t>(page)].width : 0.0;
  addText(doc, page, kPageMargin, kManualHeaderY, "Mirsel User Manual", 8, PdfFace::regular, mutedColor);
  // The box runs from the middle of the page to the right margin, so the right-aligned title ends
  // where the rule below it ends.
  addTextAligned(doc, page, w / 2, kManualHeaderY, w / 2 - kPageMargin, title, 8, PdfAlign::right, PdfFace::bold, mutedColor);
  addLine(doc, page, kPageMargin, kManualHeaderRuleY, w - kPageMargin, kManualHeaderRuleY, 0.2, ruleColor, false);
}

}  // namespace mirsel
