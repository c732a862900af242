// Hit testing on laid-out rich text: clicks beside wrapped lines, on help box edges and between
// table cells, the caret of a wrapping place, Up and Down at the ends, and a property over seeded
// random documents: every caret place once, a click on each caret gives its position back, and bands
// stack without gaps.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "help/richhit.h"
#include "help/richlayout.h"
#include "help/richmarkdown.h"
#include "richlayout_fake.h"

namespace mirsel {
namespace {

using layouttest::fakeContext;
using layouttest::FakeHostState;
using layouttest::fakeText;

// The host and its context are local to this call, while the tests read the returned layout
// afterwards.
LaidOut hitLayout(const RichDoc& doc, double width, const std::vector<BoxRange>& boxes = {}) {
  auto st = std::make_shared<FakeHostState>();
  return layoutRichText(doc, fakeContext(st, false), width, boxes);
}

// Caret tops and bottoms count from their band, clicks from the top of the document, hence the
// added band y. Neither index is checked. In a table row the lines of all cells share one list, so
// line counts on from cell to cell.
double lineMiddle(const LaidOut& laid, size_t band, size_t line = 0) {
  const CaretLine& c = laid.bands[band].carets[line];
  return laid.bands[band].y + (c.top + c.bottom) / 2;
}

// Offset 5 could be the end of the first line or the start of the second. Both directions have to
// agree on the second: a click far right of the first line gives 4, and the caret of 5 is at x = 0
// in band 1.
TEST(RichHit, WrappedParagraph) {
  // "aaaa " fills 30 of 60; the 48-wide word goes to the next line.
  const RichDocRef doc = markdownToRichDoc("aaaa bbbbbbbb\n\nnext");
  const LaidOut laid = hitLayout(*doc, 60);
  ASSERT_EQ(laid.bands.size(), 3u);
  // At 6 per character, x = 9 is halfway between the stops 6 and 12, and the tie goes to offset 1;
  // x = 13 is nearest to 12, offset 2. A y outside the document uses the first or last line and x
  // still counts. Spacing belongs to the band of the lower block, so a click in it lands there.
  const struct {
    const char* name;
    double x;
    double y;
    RichPos want;
  } clicks[] = {
      {"right of a wrapped line: before its last space place", 500, lineMiddle(laid, 0), {0, 0, 0, 4}},
      {"right of the last line: after its last character", 500, lineMiddle(laid, 1), {0, 0, 0, 13}},
      {"left of a line", -50, lineMiddle(laid, 1), {0, 0, 0, 5}},
      {"nearest stop, first on a tie", 9, lineMiddle(laid, 0), {0, 0, 0, 1}},
      {"above the document", 13, -100, {0, 0, 0, 2}},
      {"below the document", 500, laid.height + 100, {1, 0, 0, 4}},
      {"in the spacing above a block", 0, laid.bands[2].y + 0.5, {1, 0, 0, 0}},
  };
  for (const auto& c : clicks) EXPECT_EQ(positionAtPoint(laid, c.x, c.y), c.want) << c.name;

  const struct {
    int32_t offset;
    int32_t band;
    double x;
  } carets[] = {{4, 0, 24}, {5, 1, 0}, {13, 1, 48}, {0, 0, 0}};
  for (const auto& c : carets) {
    const CaretRect r = caretRect(laid, RichPos{0, 0, 0, c.offset});
    EXPECT_TRUE(r.found) << c.offset;
    EXPECT_EQ(r.band, c.band) << c.offset;
    EXPECT_NEAR(r.x, c.x, 1e-9) << c.offset;
    EXPECT_NEAR(r.top, laid.bands[static_cast<size_t>(c.band)].y + 0.8, 1e-9) << c.offset;
  }
  // Thirteen characters have fourteen places, 0 to 13, so 14 is the first offset without a caret.
  const CaretRect missing = caretRect(laid, RichPos{0, 0, 0, 14});
  EXPECT_FALSE(missing.found);
  EXPECT_EQ(missing.band, -1);
  EXPECT_FALSE(caretRect(laid, RichPos{7, 0, 0, 0}).found);
  EXPECT_EQ(positionAtPoint(LaidOut{}, 10, 10), (RichPos{0, 0, 0, 0}));
}

// The title and closing bands of a help box have no caret lines, so a click there borrows a line
// from another band: the one above, or the one below if nothing is above. x = 500 is right of all
// the text and picks the end of that line.
TEST(RichHit, HelpBoxEdgesTakeTheNearestLines) {
  const RichDocRef doc = markdownToRichDoc("a\n\nbb\n\nc");
  {
    const LaidOut laid = hitLayout(*doc, 200, {newBoxRange(1, 1, "Box", crMuted)});
    ASSERT_TRUE(laid.bands[1].carets.empty());
    EXPECT_EQ(positionAtPoint(laid, 500, laid.bands[1].y + 3), (RichPos{0, 0, 0, 1}));   // title: the band above
    EXPECT_EQ(positionAtPoint(laid, 500, laid.bands[3].y + 3), (RichPos{1, 0, 0, 2}));   // closing edge
  }
  {
    const LaidOut laid = hitLayout(*doc, 200, {newBoxRange(0, 0, "Box", crMuted)});
    EXPECT_EQ(positionAtPoint(laid, 500, 2), (RichPos{0, 0, 0, 1}));  // nothing above: the band below
  }
  // The range names block 0 but the document has no blocks, so there is no line to borrow and the
  // zero position comes back.
  RichDoc titlesOnly;
  const LaidOut none = hitLayout(titlesOnly, 200, {newBoxRange(0, 0, "Box", crMuted)});
  EXPECT_EQ(positionAtPoint(none, 5, 5), (RichPos{0, 0, 0, 0}));
}

TEST(RichHit, TableCells) {
  RichDoc doc;
  auto table = std::make_shared<RichBlock>();
  table->kind = BlockKind::table;
  table->rows = {{fakeText("h"), fakeText("k")}, {fakeText("x"), fakeText("cc cc cc cc cc cc cc")}};
  doc.blocks.push_back(table);
  const LaidOut laid = hitLayout(doc, 120);
  const LaidBand& row = laid.bands[1];
  ASSERT_GE(row.carets.size(), 3u);
  const double boundary = row.carets[1].stops.front() - 5;  // cell padding 0.5 x S
  // Level with the right cell's second line, just left of the boundary: the right cell is nearer
  // (6 across) than the left cell's only line (a line height down, weighed four times).
  EXPECT_EQ(positionAtPoint(laid, boundary - 1, lineMiddle(laid, 1, 2)).col, 1);
  // The click is left of the second line's first stop, so it gives the offset where that line
  // starts.
  EXPECT_EQ(positionAtPoint(laid, boundary - 1, lineMiddle(laid, 1, 2)).offset, row.carets[2].pos.offset);
  // Inside the left cell's text: that cell.
  EXPECT_EQ(positionAtPoint(laid, row.carets[0].stops[1], lineMiddle(laid, 1, 0)), (RichPos{0, 1, 0, 1}));
  // Level with the left cell's line, right of the boundary: the right cell's first line.
  EXPECT_EQ(positionAtPoint(laid, boundary + 2, lineMiddle(laid, 1, 0)), (RichPos{0, 1, 1, 0}));
}

// x is passed apart from the position and decides where the caret lands: from offset 13, drawn at
// 48, x = 0 leads to the left header cell. With no line to go to, or an unknown start, moved is
// false and the position comes back unchanged.
TEST(RichHit, CaretUpAndDown) {
  RichDoc doc = *markdownToRichDoc("aaaa bbbbbbbb\n\n| h | k |\n|---|---|\n| x | y |\n\nend");
  const LaidOut laid = hitLayout(doc, 60);
  // Down within the paragraph, x = 12 is two characters in and the second line starts at offset 5,
  // which gives 7. Columns are at least 30 wide with a padding of 5, so x = 35 is where the right
  // cell's text starts.
  const struct {
    const char* name;
    RichPos from;
    double x;
    bool down;
    bool moved;
    RichPos to;
  } cases[] = {
      {"up on the first line", {0, 0, 0, 2}, 12, false, false, {0, 0, 0, 2}},
      {"down on the last line", {2, 0, 0, 1}, 6, true, false, {2, 0, 0, 1}},
      {"down within a paragraph keeps x", {0, 0, 0, 2}, 12, true, true, {0, 0, 0, 7}},
      {"down from a paragraph into a table header", {0, 0, 0, 13}, 0, true, true, {1, 0, 0, 0}},
      {"down across table rows", {1, 0, 1, 0}, 35, true, true, {1, 1, 1, 0}},
      {"down out of a table", {1, 1, 0, 1}, 6, true, true, {2, 0, 0, 1}},
      {"up into a table", {2, 0, 0, 0}, 0, false, true, {1, 1, 0, 0}},
      {"unknown position", {9, 0, 0, 0}, 0, true, false, {9, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    const CaretMove m = caretVertical(laid, c.from, c.x, c.down);
    EXPECT_EQ(m.moved, c.moved) << c.name;
    EXPECT_EQ(m.pos, c.to) << c.name;
  }
}

// ---- Property over random documents ----

RichText randomRun(std::mt19937& rng, RichDoc& doc, bool inTable) {
  // The 30-letter word is 180 wide in plain text, more than the page widths 45 and 160, so lines
  // also have to break inside a word.
  static const char* const kWords[] = {"a", "to", "mill", "spindle", "AV", "x", "extraordinarily", "G0", "\xC3\xA9t\xC3\xA9",
                                       "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"};
  static const uint8_t kStyles[] = {0, 0, 0, tsBold, tsItalic, tsCode, tsStrike, tsBold | tsItalic, tsHtml};
  RichText out;
  const int words = static_cast<int>(rng() % 9);
  for (int w = 0; w < words; ++w) {
    if (w > 0) {
      // Of twelve draws, 0 is a line break, 1 a tab, 2 nothing and the rest a space. In a table
      // cell 0 and 1 fall through to the space, so cells get neither breaks nor tabs.
      const unsigned sep = rng() % 12;
      if (!inTable && sep == 0) {
        out.push_back({'\n', 0, 0});
      } else if (!inTable && sep == 1) {
        out.push_back({'\t', 0, 0});
      } else if (sep != 2) {  // else glued to the word before
        out.push_back({' ', 0, 0});
      }
    }
    // An image is a single character, U+FFFC, and so one caret place like a letter. Its link
    // number refers to the table in doc, so the run must go into that same document.
    if (rng() % 15 == 0) {
      RichLink image{"help:pic" + std::to_string(rng() % 3) + ".png", "", true, "pic"};
      out.push_back({0xFFFC, 0, addRichLink(doc, image)});
      continue;
    }
    const uint8_t style = kStyles[rng() % (sizeof kStyles)];
    const int32_t link = rng() % 6 == 0 ? addRichLink(doc, RichLink{"https://example.org", "", false, ""}) : 0;
    const RichText word = fakeText(kWords[rng() % (sizeof kWords / sizeof kWords[0])], style, link);
    out.insert(out.end(), word.begin(), word.end());
  }
  return out;
}

// The seed fixes the whole document, because the draws are plain remainders of a sequence the C++
// standard lays down. Adding or reordering a draw changes what comes after it, and a seed from an
// earlier failure then gives another document.
RichDoc randomDoc(uint32_t seed) {
  std::mt19937 rng(seed);
  RichDoc doc;
  const int blocks = 1 + static_cast<int>(rng() % 9);
  for (int i = 0; i < blocks; ++i) {
    auto b = std::make_shared<RichBlock>();
    const unsigned kind = rng() % 10;
    if (kind < 5) {
      b->kind = BlockKind::paragraph;
      b->text = randomRun(rng, doc, false);
    } else if (kind == 5) {
      b->kind = BlockKind::heading;
      b->level = 1 + static_cast<int32_t>(rng() % 6);
      b->text = randomRun(rng, doc, false);
    } else if (kind == 6) {
      b->kind = rng() % 2 ? BlockKind::code : BlockKind::html;
      b->lang = rng() % 2 ? "gcode" : "";
      b->text = fakeText(rng() % 2 ? "G0 X1\n\tG1 Y2 F300\n\n" : "");
    } else if (kind == 7) {
      b->kind = BlockKind::rule;
    } else {
      b->kind = BlockKind::table;
      const size_t cols = 1 + rng() % 3;
      const size_t rows = 1 + rng() % 3;
      b->rows.assign(rows, std::vector<RichText>(cols));
      for (auto& row : b->rows)
        for (auto& cell : row) cell = randomRun(rng, doc, true);
      // With one column this leaves the last row without cells. If that row is also the header,
      // the table has no cells at all: no bands in the layout and no texts in textsOf.
      if (rng() % 3 == 0) b->rows.back().pop_back();  // a short row
      b->aligns.assign(cols, static_cast<CellAlign>(rng() % 4));
    }
    b->quoteDepth = rng() % 4 == 0 ? 1 + static_cast<int32_t>(rng() % 2) : 0;
    const unsigned depth = rng() % 4 == 0 ? 1 + rng() % 3 : 0;
    for (unsigned d = 0; d < depth; ++d)
      b->items.push_back(ListLevel{static_cast<ListKind>(rng() % 3), rng() % 2 == 0, 0, rng() % 3 == 0});
    doc.blocks.push_back(b);
  }
  return doc;
}

// Every text of the document with its number of characters.
std::map<std::tuple<int32_t, int32_t, int32_t>, int32_t> textsOf(const RichDoc& doc) {
  std::map<std::tuple<int32_t, int32_t, int32_t>, int32_t> out;
  for (int32_t i = 0; i < static_cast<int32_t>(doc.blocks.size()); ++i) {
    const RichBlock& b = *doc.blocks[static_cast<size_t>(i)];
    if (b.kind != BlockKind::table) {
      out[{i, 0, 0}] = static_cast<int32_t>(b.text.size());
      continue;
    }
    // The header sets the number of columns. A cell missing from a short row counts as an empty
    // text, because the layout gives it a caret place too.
    const size_t n = b.rows.front().size();
    for (size_t r = 0; r < b.rows.size(); ++r)
      for (size_t c = 0; c < n; ++c)
        out[{i, static_cast<int32_t>(r), static_cast<int32_t>(c)}] =
            c < b.rows[r].size() ? static_cast<int32_t>(b.rows[r][c].size()) : 0;
  }
  return out;
}

TEST(RichHit, RandomDocumentsRoundTripEveryCaretPlace) {
  for (uint32_t seed = 1; seed <= 100; ++seed) {
    const RichDoc doc = randomDoc(seed);
    auto st = std::make_shared<FakeHostState>();
    st->image = seed % 2 ? ImageExtent{300, 90} : ImageExtent{0, 0};
    const LayoutContext ctx = fakeContext(st, seed % 3 == 0);
    std::vector<BoxRange> boxes;
    if (seed % 4 == 0) boxes.push_back(newBoxRange(0, static_cast<int32_t>(doc.blocks.size()) - 1, "Box", crMuted));
    for (double width : {45.0, 160.0, 700.0}) {
      const LaidOut laid = layoutRichText(doc, ctx, width, boxes);
      const std::string where = "seed " + std::to_string(seed) + " width " + std::to_string(width);

      // Bands stack without gaps.
      double y = 0.0;
      for (const LaidBand& band : laid.bands) {
        // The comparison is exact: heights are added in order from 0, and the layout has to arrive
        // at the same doubles.
        ASSERT_EQ(band.y, y) << where;
        ASSERT_GE(band.height, 0.0) << where;
        y += band.height;
      }
      ASSERT_EQ(laid.height, y) << where;

      // Every caret place of every text appears once among the caret lines.
      std::map<std::tuple<int32_t, int32_t, int32_t, int32_t>, int> seen;
      for (const LaidBand& band : laid.bands) {
        for (const CaretLine& line : band.carets) {
          ASSERT_FALSE(line.stops.empty()) << where;
          // Equal neighbours pass here, but the round trip below would catch them: a tie goes to
          // the first stop, so the second offset would not come back.
          for (size_t k = 1; k < line.stops.size(); ++k) ASSERT_LE(line.stops[k - 1], line.stops[k]) << where;
          // A line that ends in a wrap has one stop more than it owns, its right edge, which is
          // the place where the next line starts. With "aaaa " the six stops 0 to 30 give the
          // owned offsets 0 to 4, and 5 is counted on the next line. A lone stop is kept whatever
          // endsHere says.
          size_t owned = line.stops.size();
          if (owned > 1 && !line.endsHere) --owned;
          for (size_t k = 0; k < owned; ++k)
            ++seen[{line.pos.block, line.pos.row, line.pos.col, line.pos.offset + static_cast<int32_t>(k)}];
        }
      }
      size_t places = 0;
      for (const auto& [text, length] : textsOf(doc)) {
        for (int32_t off = 0; off <= length; ++off) {
          ++places;
          const auto key = std::tuple_cat(text, std::make_tuple(off));
          // A place the layout left out is created here with a count of 0 and fails at once; one
          // listed on two lines has 2.
          ASSERT_EQ(seen[key], 1) << where << " block " << std::get<0>(text) << " row " << std::get<1>(text)
                                  << " col " << std::get<2>(text) << " offset " << off;
          const RichPos p{std::get<0>(text), std::get<1>(text), std::get<2>(text), off};
          const CaretRect r = caretRect(laid, p);
          ASSERT_TRUE(r.found) << where;
          ASSERT_EQ(positionAtPoint(laid, r.x, (r.top + r.bottom) / 2), p) << where << " offset " << off;
        }
      }
      ASSERT_EQ(seen.size(), places) << where;  // no place of a text that does not exist
    }
  }
}

}  // namespace
}  // namespace mirsel
