// Notes on printed pages: a long Markdown note laid out as rich text flows down several pages, and
// poppler finds every word of it on the page and inside the band the layout placed it in.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "help/page.h"
#include "help/richlayout.h"
#include "help/richmarkdown.h"
#include "print/notespages.h"
#include "printtest.h"

namespace mirsel {
namespace {

// Headings, paragraphs, a list and a code block, every word unique ("w" and a number), long
// enough for three pages or more.
std::string longNotes(std::set<std::string>& words) {
  std::ostringstream out;
  int32_t n = 0;
  auto word = [&] {
    std::string w = "w" + std::to_string(n++);
    words.insert(w);
    return w;
  };
  for (int32_t part = 0; part < 8; ++part) {
    out << "## " << word() << " " << word() << "\n\n";
    for (int32_t para = 0; para < 5; ++para) {
      for (int32_t i = 0; i < 34; ++i) out << (i ? " " : "") << (i % 7 == 3 ? "**" + word() + "**" : word());
      out << "\n\n";
    }
    for (int32_t item = 0; item < 3; ++item) out << "- " << word() << " " << word() << " " << word() << "\n";
    out << "\n```\n" << word() << " " << word() << "\n" << word() << "\n```\n\n";
  }
  return out.str();
}

struct PlacedBand {
  int32_t page = 0;
  double top = 0;
  const LaidBand* band = nullptr;
};

TEST(NotesPages, LongNoteFlowsAcrossPagesWithEveryWordInItsBand) {
  AppContextRef app = printtest::emptyApp();
  PageFlow flow = printtest::a4Flow("Project Notes");
  startPage(*app, flow);
  const double firstTop = flow.y;
  std::set<std::string> words;
  const std::string notes = longNotes(words);
  drawNotesPages(*app, flow, notes);

  // Where each band belongs: the same layout, bands stacked down the content area of each page and
  // moved whole to the next page when they would pass the room kept for the footer.
  const double bottom = flow.pageHeight - kPageBottomRoom;
  LayoutContext ctx = makePdfLayoutContext(flow.doc, nullptr, 9.5);
  RichDocRef rich = markdownToRichDoc(notes);
  const LaidOut laid = layoutRichText(*rich, ctx, flow.pageWidth - 2 * kPageMargin, {});
  std::vector<PlacedBand> placed;
  int32_t page = 0;
  double y = firstTop;
  for (const LaidBand& band : laid.bands) {
    if (y + band.height > bottom && y > kContentTop) {
      ++page;
      y = kContentTop;
    }
    placed.push_back({page, y, &band});
    y += band.height;
  }
  ASSERT_GE(page, 2) << "the note should need three pages";
  EXPECT_EQ(flow.page, page);
  ASSERT_EQ(flow.doc->pages.size(), size_t(page + 1));

  const std::vector<printtest::PageWord> found = printtest::pageWords(printtest::renderChecked(*flow.doc, "notes-flow"));
  std::set<std::string> seen;
  for (const PlacedBand& at : placed)
    for (const DrawItem& item : at.band->drawItems) {
      if (item.kind != DrawKind::text) continue;
      std::istringstream pieces(item.text);
      for (std::string piece; pieces >> piece;) {
        if (!words.count(piece)) continue;
        seen.insert(piece);
        const printtest::PageWord w = printtest::findWord(found, piece, at.page);
        ASSERT_EQ(w.page, at.page) << piece << " not on page " << at.page + 1;
        EXPECT_GE(w.yMin, at.top - 0.3) << piece;
        EXPECT_LE(w.yMax, at.top + at.band->height + 0.3) << piece;
        EXPECT_LE(w.yMax, bottom) << piece;
        EXPECT_NEAR(w.xMin, kPageMargin + item.x, 0.3) << piece;
        EXPECT_LE(w.xMax, flow.pageWidth - kPageMargin + 0.3) << piece;
      }
    }
  EXPECT_EQ(seen, words);
  destroyLayoutContext(ctx);
}

}  // namespace
}  // namespace mirsel
