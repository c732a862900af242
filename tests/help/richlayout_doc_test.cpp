// Document layout on a host with fixed advances (S = 10): spacing between blocks, headings, code
// blocks, list markers, quotes and callouts, help boxes, tables, and a host that raises.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "help/richlayout.h"
#include "help/richmarkdown.h"
#include "richlayout_fake.h"

namespace mirsel {
namespace {

using layouttest::fakeContext;
using layouttest::FakeHostState;
using layouttest::fakeJoin;
using layouttest::fakeText;

// The host and the parsed document are local to this call, and the tests read the layout after
// both have gone out of scope here.
LaidOut layoutMarkdown(const std::string& markdown, double width, const std::vector<BoxRange>& boxes = {}) {
  auto st = std::make_shared<FakeHostState>();
  const RichDocRef doc = markdownToRichDoc(markdown);
  return layoutRichText(*doc, fakeContext(st, false), width, boxes);
}

// The bands of one block, in order.
std::vector<const LaidBand*> bandsOf(const LaidOut& laid, int32_t block) {
  // Bands without caret lines are left out, because the title and closing bands of a help box
  // carry a block number too and would be taken for text. The pointers lead into laid, which has
  // to outlive them, so do not pass a temporary.
  std::vector<const LaidBand*> out;
  for (const LaidBand& b : laid.bands)
    if (b.block == block && !b.carets.empty()) out.push_back(&b);
  return out;
}

// Items are searched in drawing order, so for a list item this finds the text before a marker such
// as "5.", which is drawn last. The result points into band and is null if there is no such item;
// tests that use it directly count on the item being there.
const DrawItem* firstOf(const LaidBand& band, DrawKind kind) {
  for (const DrawItem& it : band.drawItems)
    if (it.kind == kind) return &it;
  return nullptr;
}

TEST(RichLayout, EmptyDocumentAndEmptyParagraph) {
  auto st = std::make_shared<FakeHostState>();
  const LayoutContext ctx = fakeContext(st, false);
  const LaidOut none = layoutRichText(RichDoc{}, ctx, 300, {});
  EXPECT_TRUE(none.bands.empty());
  EXPECT_EQ(none.height, 0.0);
  EXPECT_EQ(none.width, 300.0);

  RichDoc one;
  one.blocks.push_back(std::make_shared<RichBlock>());
  const LaidOut laid = layoutRichText(one, ctx, 300, {});
  ASSERT_EQ(laid.bands.size(), 1u);
  // The parts add up to 13.2, which is 1.32 times the font size, the line height the other tests
  // build on. An empty paragraph still has a full line with one caret place.
  EXPECT_NEAR(laid.bands[0].height, 8 + 2 + 3.2, 1e-9);
  EXPECT_NEAR(laid.height, 13.2, 1e-9);
  ASSERT_EQ(laid.bands[0].carets.size(), 1u);
  EXPECT_TRUE(laid.bands[0].carets[0].endsHere);
}

TEST(RichLayout, SpacingAboveBlocks) {
  const struct {
    const char* markdown;
    int32_t block;
    double size;  // font size of the block's text
    double spacing;
  } cases[] = {
      {"# H\n\na", 0, 18.5, 0},
      {"a\n\nb", 1, 10, 5.5},
      {"a\n\n# H", 1, 18.5, 10},
      {"a\n\n## H", 1, 15, 10},
      {"a\n\n### H", 1, 12.5, 8},
      {"a\n\n###### H", 1, 9.2, 8},
      {"- a\n- b", 1, 10, 1.8},       // tight list
      {"- a\n\n- b", 1, 10, 1.8},     // a new item of single paragraphs
      {"- a\n\n  b", 1, 10, 5.5},     // the item's second paragraph
      {"- a\n\n---", 1, 0, 5.5},
  };
  for (const auto& c : cases) {
    const LaidOut laid = layoutMarkdown(c.markdown, 300);
    const std::vector<const LaidBand*> bands = bandsOf(laid, c.block);
    ASSERT_FALSE(bands.empty()) << c.markdown;
    const CaretLine& caret = bands.front()->carets.front();
    // The spacing is measured through the caret: its top is 0.08 of the font size below the line,
    // and what remains after taking that off is spacing. For "# H" after a paragraph the top is
    // 11.48, less 1.48 gives 10. Size 0 in the table marks the rule, which has no font size.
    const double topWithout = c.size > 0 ? 0.08 * c.size : 1.8;  // a rule's caret starts at 0.18 x S
    EXPECT_NEAR(caret.top - topWithout, c.spacing, 1e-9) << c.markdown;
    // The spacing is part of the lower block's band. Headings are left out because their line
    // height follows their own size.
    if (c.block > 0 && c.size == 10) {
      EXPECT_NEAR(bands.front()->height, 13.2 + c.spacing, 1e-9) << c.markdown;
    }
  }
}

TEST(RichLayout, HeadingsAndRules) {
  const LaidOut laid = layoutMarkdown("# Title\n\n#### Four\n\n###### Six\n\n---", 200);
  ASSERT_EQ(laid.bands.size(), 4u);
  const LaidBand& h1 = laid.bands[0];
  EXPECT_NEAR(h1.height, 18.5 * 1.32 + 3, 1e-9);  // 0.3 x S taller than its line
  // The underline is the last item drawn, 1.2 above the bottom of a band 27.42 high, so at 26.22.
  const DrawItem& rule = h1.drawItems.back();
  EXPECT_EQ(rule.kind, DrawKind::rule);
  EXPECT_EQ(rule.role, crRule);
  EXPECT_NEAR(rule.y, h1.height - 1.2, 1e-9);
  EXPECT_NEAR(rule.x, 0, 1e-12);
  EXPECT_NEAR(rule.w, 200, 1e-12);
  EXPECT_EQ(firstOf(h1, DrawKind::text)->face, FontFace::bold);
  EXPECT_NEAR(firstOf(h1, DrawKind::text)->size, 18.5, 1e-12);
  // A level-4 heading has no underline; a level-6 heading is muted.
  EXPECT_EQ(firstOf(laid.bands[1], DrawKind::rule), nullptr);
  EXPECT_EQ(firstOf(laid.bands[2], DrawKind::text)->role, crMuted);
  EXPECT_EQ(firstOf(laid.bands[1], DrawKind::text)->role, crText);
  // A thematic break: 1.2 x S plus the spacing, its rule at 0.6 x S below the spacing.
  const LaidBand& br = laid.bands[3];
  EXPECT_NEAR(br.height, 12 + 5.5, 1e-9);
  EXPECT_NEAR(br.drawItems[0].y, 6 + 5.5, 1e-9);
  // A rule has no text but one caret place, at x = 0. Without the spacing its caret runs from 1.8
  // to 10.2, with the rule at 6 in the middle.
  EXPECT_EQ(br.carets[0].stops, std::vector<double>{0});
  EXPECT_NEAR(br.carets[0].bottom, 10.2 + 5.5, 1e-9);
  EXPECT_NEAR(laid.height, br.y + br.height, 1e-9);
}

TEST(RichLayout, CodeBlockBands) {
  const LaidOut laid = layoutMarkdown("```sh\na\nb\nc\n```", 200);
  ASSERT_EQ(laid.bands.size(), 3u);
  const double line = 9 * 1.32;
  const double heights[] = {line + 4.2, line, line + 4.2};
  int labels = 0;
  for (size_t k = 0; k < 3; ++k) {
    const LaidBand& band = laid.bands[k];
    EXPECT_NEAR(band.height, heights[k], 1e-9) << k;
    const DrawItem& back = band.drawItems.front();
    EXPECT_EQ(back.kind, DrawKind::rect);
    EXPECT_EQ(back.role, crCodeBack);
    EXPECT_NEAR(back.w, 200, 1e-12);
    // The background fills the whole band, padding included, so that the stacked bands show one
    // unbroken area.
    EXPECT_NEAR(back.h, band.height, 1e-12);
    for (const DrawItem& it : band.drawItems) {
      if (it.kind != DrawKind::text) continue;
      if (it.role == crMuted) {
        ++labels;
        EXPECT_EQ(k, 0u);
        EXPECT_EQ(it.text, "sh");
        // The label is right-aligned: two characters of 0.6 x 7.2 are 8.64 wide, and with 4 left
        // free at the edge the text starts at 187.36.
        EXPECT_NEAR(it.x, 200 - 2 * 0.6 * 7.2 - 4, 1e-9);
        EXPECT_NEAR(it.y, 0.8 * 7.2 + 2, 1e-9);
      } else {
        EXPECT_EQ(it.face, FontFace::mono);
        EXPECT_EQ(it.role, crCode);
        EXPECT_NEAR(it.x, 6, 1e-12);  // indent + 0.6 x S
      }
    }
    // Each line takes two characters, its letter and the line break, so the bands start at offsets
    // 0, 2 and 4.
    EXPECT_EQ(band.carets[0].pos.offset, static_cast<int32_t>(2 * k));
  }
  EXPECT_EQ(labels, 1);
  EXPECT_NEAR(laid.bands[0].carets[0].top, 0.08 * 9 + 4.2, 1e-9);
  // An HTML block is shaded and drawn in the HTML colour.
  const LaidOut html = layoutMarkdown("<div>\nx\n</div>", 200);
  EXPECT_EQ(html.bands[0].drawItems.front().role, crShade);
  EXPECT_EQ(firstOf(html.bands[0], DrawKind::text)->role, crHtml);
}

TEST(RichLayout, ListMarkers) {
  const LaidOut numbered = layoutMarkdown("5. five\n6. six", 300);
  // The marker is drawn after the item's text, which is why it is the last item and firstOf finds
  // the text. Both have to share one baseline.
  const DrawItem& five = numbered.bands[0].drawItems.back();
  EXPECT_EQ(five.kind, DrawKind::text);
  EXPECT_EQ(five.text, "5.");
  EXPECT_EQ(five.role, crMarker);
  EXPECT_NEAR(five.x + five.w, 16 - 3, 1e-9);  // right-aligned 0.3 x S before the text
  EXPECT_NEAR(five.y, firstOf(numbered.bands[0], DrawKind::text)->y, 1e-12);
  EXPECT_EQ(numbered.bands[1].drawItems.back().text, "6.");

  const LaidOut bullets = layoutMarkdown("- a\n  - b\n    - c\n      - d", 300);
  // The shapes repeat every three levels, so the fourth level is a disc again.
  const BulletShape shapes[] = {BulletShape::disc, BulletShape::ring, BulletShape::square, BulletShape::disc};
  for (int32_t i = 0; i < 4; ++i) {
    // The vector is a temporary, but the band it points to lives in bullets and stays valid.
    const LaidBand& band = *bandsOf(bullets, i).front();
    const DrawItem& b = band.drawItems.back();
    EXPECT_EQ(b.kind, DrawKind::bullet) << i;
    EXPECT_EQ(b.shape, shapes[i]) << i;
    // Each level moves the bullet by the list indent of 16: on the third level it starts at 32 +
    // 5.8 = 37.8, before text that starts at 48.
    EXPECT_NEAR(b.x, 16 * i + 5.8, 1e-9) << i;
    EXPECT_NEAR(b.w, 3.4, 1e-9);
    EXPECT_NEAR(b.y, firstOf(band, DrawKind::text)->y - 4.9, 1e-9);
  }

  const LaidOut tasks = layoutMarkdown("- [x] done\n- [ ] open", 300);
  const DrawItem& done = tasks.bands[0].drawItems.back();
  EXPECT_EQ(done.kind, DrawKind::checkBox);
  EXPECT_TRUE(done.checked);
  // A check box carries the index of its block, so the box of the second item has 1.
  EXPECT_EQ(done.block, 0);
  EXPECT_NEAR(done.w, 8.5, 1e-9);
  EXPECT_FALSE(tasks.bands[1].drawItems.back().checked);
  EXPECT_EQ(tasks.bands[1].drawItems.back().block, 1);

  // An item that starts with a rule has no text to stand by: the marker takes the fallback baseline.
  const LaidOut code = layoutMarkdown("a\n\n- ***", 300);
  const LaidBand& band = *bandsOf(code, 1).front();
  EXPECT_EQ(band.drawItems.back().kind, DrawKind::bullet);
  // Below the spacing of 5.5 the fallback baseline is 1.6 + 8 further down, at 15.1. The bullet
  // starts 4.9 above it, the same distance as beside text.
  EXPECT_NEAR(band.drawItems.back().y, 8 + 5.5 + 1.6 - 4.9, 1e-9);
}

TEST(RichLayout, CalloutKinds) {
  // A callout needs a bold label at the start whose colon is bold too. Inner spaces are allowed,
  // digits and accented letters are not, and a colon alone is no label. The limit is 22 bytes with
  // the colon: 21 letters and the colon pass, 22 letters do not. Case does not matter. Warning and
  // caution give 3, danger 4, tip 2, and other labels that qualify give 1.
  const struct {
    RichText text;
    int32_t kind;
  } cases[] = {
      {fakeJoin({fakeText("Warning:", tsBold), fakeText(" x")}), 3},
      {fakeText("CAUTION:", tsBold), 3},
      {fakeText("danger:", tsBold | tsItalic), 4},
      {fakeText("Tip:", tsBold), 2},
      {fakeText("Note:", tsBold), 1},
      {fakeText(" \xC2\xA0Tip: ", tsBold), 2},  // white space stripped at both ends
      {fakeText("Good to know:", tsBold), 1},
      {fakeText("T:", tsBold), 1},
      {fakeText(":", tsBold), 0},
      {fakeJoin({fakeText("Warning", tsBold), fakeText(": x")}), 0},
      {fakeText("Abcdefghijklmnopqrstu:", tsBold), 1},   // 22 bytes
      {fakeText("Abcdefghijklmnopqrstuv:", tsBold), 0},  // 23 bytes
      {fakeText("Step 1:", tsBold), 0},
      {fakeText("1st:", tsBold), 0},
      {fakeText("Warning:", tsItalic), 0},
      {fakeText("Tip", tsBold), 0},
      {fakeText("\xC3\xA9t\xC3\xA9:", tsBold), 0},
  };
  for (const auto& c : cases) {
    RichBlock block;
    block.text = c.text;
    EXPECT_EQ(calloutKind(block), c.kind) << richCharsToText(c.text);
  }
}

TEST(RichLayout, QuotesAndCallouts) {
  const struct {
    const char* markdown;
    // A note takes its colour in the label alone, as background and bar stay those of a plain
    // quote; a tip changes the bar too, and warnings and danger change all three. A bold start
    // that is no callout keeps the text colour.
    ColorRole back, bar, label;
  } cases[] = {
      {"> **Warning:** take care", crWarningBack, crWarning, crWarningLabel},
      {"> **Caution:** take care", crWarningBack, crWarning, crWarningLabel},
      {"> **Danger:** high voltage", crDangerBack, crDanger, crDanger},
      {"> **Tip:** try this", crQuoteBack, crTip, crTip},
      {"> **Note:** read this", crQuoteBack, crQuoteBar, crLink},
      {"> **Warning**: not a callout", crQuoteBack, crQuoteBar, crText},
      {"> **Abcdefghijklmnopqrstuv:** too long", crQuoteBack, crQuoteBar, crText},
      {"> **Step 1:** a digit", crQuoteBack, crQuoteBar, crText},
  };
  for (const auto& c : cases) {
    const LaidOut laid = layoutMarkdown(c.markdown, 300);
    ASSERT_EQ(laid.bands.size(), 1u) << c.markdown;
    const LaidBand& band = laid.bands[0];
    // The quote's one block is both its first and its last, so it gets the padding of both ends:
    // 13.2 + 11 = 24.2.
    EXPECT_NEAR(band.height, 13.2 + 11, 1e-9) << c.markdown;  // top and bottom padding
    // Drawing order matters: the background comes first, the bar goes over its left end, and the
    // text follows.
    EXPECT_EQ(band.drawItems[0].role, c.back) << c.markdown;
    EXPECT_EQ(band.drawItems[1].role, c.bar) << c.markdown;
    EXPECT_NEAR(band.drawItems[0].w, 300, 1e-12);
    EXPECT_NEAR(band.drawItems[1].w, 2.5, 1e-12);
    EXPECT_EQ(firstOf(band, DrawKind::text)->role, c.label) << c.markdown;
    EXPECT_EQ(firstOf(band, DrawKind::text)->face, FontFace::bold) << c.markdown;
    EXPECT_NEAR(firstOf(band, DrawKind::text)->x, 10, 1e-12);
  }

  // The callout colours hold on every block until the quote ends; blocks after it are plain.
  const LaidOut tip = layoutMarkdown("> **Tip:** a\n>\n> b\n\nafter\n\n> c", 300);
  // The bands are the two blocks of the tip, the plain paragraph and a new quote. The second quote
  // must not take over the tip's colour.
  ASSERT_EQ(tip.bands.size(), 4u);
  EXPECT_EQ(tip.bands[1].drawItems[1].role, crTip);
  EXPECT_NEAR(tip.bands[1].drawItems[0].y, 0, 1e-12);  // runs unbroken over the spacing
  EXPECT_NEAR(tip.bands[1].drawItems[0].h, tip.bands[1].height, 1e-12);
  EXPECT_EQ(firstOf(tip.bands[2], DrawKind::rect), nullptr);
  EXPECT_EQ(tip.bands[3].drawItems[1].role, crQuoteBar);
  EXPECT_NEAR(tip.bands[3].drawItems[0].y, 5.5, 1e-12);  // a new region starts below its spacing

  // Inside a list item the quote's background and bar still start at x = 0.
  const LaidOut inList = layoutMarkdown("- item\n\n  > quoted", 300);
  const LaidBand& quoted = *bandsOf(inList, 1).front();
  EXPECT_NEAR(quoted.drawItems[0].x, 0, 1e-12);
  EXPECT_NEAR(quoted.drawItems[1].x, 0, 1e-12);
  // The list indent of 16 and the quote's inset of 10 add up.
  EXPECT_NEAR(firstOf(quoted, DrawKind::text)->x, 26, 1e-12);

  // A nested quote adds an inner bar per deeper level.
  const LaidOut nested = layoutMarkdown("> a\n>\n> > b", 300);
  const LaidBand& inner = *bandsOf(nested, 1).front();
  ASSERT_GE(inner.drawItems.size(), 3u);
  EXPECT_EQ(inner.drawItems[2].role, crQuoteBar);
  // The inner bar starts below the spacing, at 5.5, since the deeper quote begins with this block.
  // Its text is at 21, which is 11 further in than the outer quote's text at 10.
  EXPECT_NEAR(inner.drawItems[2].x, 12.5, 1e-9);
  EXPECT_NEAR(inner.drawItems[2].y, 5.5, 1e-9);
  EXPECT_NEAR(inner.drawItems[2].w, 2.2, 1e-9);
  EXPECT_NEAR(firstOf(inner, DrawKind::text)->x, 21, 1e-9);
}

// A title band is recognised by having text but no caret lines. Closing edges have neither and are
// passed over.
std::vector<std::string> titlesOf(const LaidOut& laid) {
  std::vector<std::string> out;
  for (const LaidBand& b : laid.bands)
    if (b.carets.empty())
      if (const DrawItem* t = firstOf(b, DrawKind::text)) out.push_back(t->text);
  return out;
}

TEST(RichLayout, HelpBoxes) {
  const char* text = "a\n\nb\n\nc";
  {
    const LaidOut laid = layoutMarkdown(text, 200, {newBoxRange(1, 1, "Note", crDanger)});
    // The bands are a, the title, b, the closing edge and c; the indexes below follow that order.
    ASSERT_EQ(laid.bands.size(), 5u);
    const LaidBand& title = laid.bands[1];
    EXPECT_EQ(title.block, 1);
    EXPECT_TRUE(title.carets.empty());
    // A gap of 9 above the box and 10 for the title itself. A box at the top of the document has
    // no gap, as the second case shows.
    EXPECT_NEAR(title.height, 9 + 10, 1e-9);
    // The title sits in an opening of the top edge: a piece 6 wide, the text from x = 9, and the
    // rest of the edge from 36 to 200. The edge is at y = 14, so the side that starts there has 5
    // left to the bottom of the band at 19.
    ASSERT_EQ(title.drawItems.size(), 5u);
    EXPECT_NEAR(title.drawItems[0].y, 14, 1e-9);
    EXPECT_NEAR(title.drawItems[0].w, 6, 1e-9);
    EXPECT_EQ(title.drawItems[1].text, "Note");
    EXPECT_NEAR(title.drawItems[1].x, 9, 1e-9);
    EXPECT_NEAR(title.drawItems[1].y, 17, 1e-9);
    EXPECT_NEAR(title.drawItems[2].x, 36, 1e-9);
    EXPECT_NEAR(title.drawItems[2].w, 164, 1e-9);
    EXPECT_NEAR(title.drawItems[4].x, 200, 1e-9);
    EXPECT_NEAR(title.drawItems[4].h, 5, 1e-9);
    for (const DrawItem& it : title.drawItems) EXPECT_EQ(it.role, crDanger);
    const LaidBand& inside = laid.bands[2];
    // The first block inside a box is 3.5 below the title band instead of the usual 5.5.
    EXPECT_NEAR(inside.height, 13.2 + 3.5, 1e-9);
    EXPECT_NEAR(firstOf(inside, DrawKind::text)->x, 10, 1e-12);
    EXPECT_NEAR(inside.drawItems.back().x, 200, 1e-12);
    // The side edge spans the whole band, so that it joins the title band above and the closing
    // band below.
    EXPECT_NEAR(inside.drawItems.back().h, inside.height, 1e-12);
    const LaidBand& closing = laid.bands[3];
    // The closing band carries the number of the last block in the box, although it shows no text
    // of it.
    EXPECT_EQ(closing.block, 1);
    EXPECT_NEAR(closing.height, 7, 1e-12);
    EXPECT_EQ(closing.drawItems.size(), 3u);
    EXPECT_NEAR(laid.bands[4].y, laid.bands[3].y + 7, 1e-9);
  }
  {
    const LaidOut laid = layoutMarkdown(text, 200, {newBoxRange(0, 0, "Top", crMuted)});
    EXPECT_NEAR(laid.bands[0].height, 10, 1e-9);  // no gap above a box at the top
    EXPECT_NEAR(laid.bands[1].height, 13.2 + 3.5, 1e-9);
  }
  {
    // Both ranges start at block 0, and a block is drawn in one box: there Inner wins and Outer's
    // title is not shown. Once Inner has closed, block 1 is still in Outer, so it gets Outer's
    // closing edge in Outer's colour.
    const LaidOut laid =
        layoutMarkdown(text, 200, {newBoxRange(0, 1, "Outer", crMuted), newBoxRange(0, 0, "Inner", crDanger)});
    EXPECT_EQ(titlesOf(laid), std::vector<std::string>{"Inner"});
    std::vector<int32_t> blocks;
    for (const LaidBand& b : laid.bands) blocks.push_back(b.block);
    // Block 0 has three bands, title, text and closing edge; block 1 has text and closing edge;
    // block 2 has its text.
    EXPECT_EQ(blocks, (std::vector<int32_t>{0, 0, 0, 1, 1, 2}));
    EXPECT_EQ(laid.bands[2].drawItems[0].role, crDanger);
    EXPECT_EQ(laid.bands[4].drawItems[0].role, crMuted);
  }
}

TEST(RichLayout, Tables) {
  auto st = std::make_shared<FakeHostState>();
  const LayoutContext ctx = fakeContext(st, false);
  RichDoc doc;
  auto table = std::make_shared<RichBlock>();
  table->kind = BlockKind::table;
  table->rows = {{fakeText("aaaaaaaaaa"), fakeText("bbbbbbbb")}, {fakeText("x"), fakeText("cc cc cc cc")}};
  table->aligns = {caNone, caNone};
  doc.blocks.push_back(table);
  const LaidOut laid = layoutRichText(doc, ctx, 120, {});
  ASSERT_EQ(laid.bands.size(), 2u);
  // Natural widths 75 (bold header) and 76 (body cell), with 0.5 x S padding, exceed 120 by 31: each
  // column gives up its share of the part above 3 x S.
  const double w0 = 75 - 45 * 31.0 / 91;
  const double w1 = 76 - 46 * 31.0 / 91;
  // A rule with a height is vertical: the left edge, the boundary and the right edge. Those of
  // height 0, counted further down, are horizontal.
  std::vector<double> verticals;
  for (const DrawItem& it : laid.bands[1].drawItems)
    if (it.kind == DrawKind::rule && it.h > 0) verticals.push_back(it.x);
  ASSERT_EQ(verticals.size(), 3u);
  EXPECT_NEAR(verticals[1], w0, 1e-9);
  EXPECT_NEAR(verticals[2], w0 + w1, 1e-9);
  const LaidBand& header = laid.bands[0];
  EXPECT_EQ(header.drawItems[0].kind, DrawKind::rect);
  EXPECT_EQ(header.drawItems[0].role, crShade);
  EXPECT_NEAR(header.drawItems[0].w, 120, 1e-9);
  EXPECT_EQ(firstOf(header, DrawKind::text)->face, FontFace::bold);
  // The second cell wraps to two lines and makes the whole row taller.
  const LaidBand& row = laid.bands[1];
  EXPECT_NEAR(row.height, 6 + 2 * 13.2, 1e-9);
  ASSERT_EQ(row.carets.size(), 3u);
  EXPECT_EQ(row.carets[2].pos, (RichPos{0, 1, 1, 9}));
  EXPECT_NEAR(row.carets[2].top, 3 + 13.2 + 0.8, 1e-9);
  EXPECT_NEAR(row.carets[2].stops[0], w0 + 5, 1e-9);
  int horizontal = 0;
  for (const DrawItem& it : row.drawItems)
    if (it.kind == DrawKind::rule && it.h == 0) ++horizontal;
  EXPECT_EQ(horizontal, 2);  // top edge, and the bottom edge of the last row

  // A table that cannot shrink enough keeps every column at 3 x S or more (a larger share would
  // overlap the columns) and stays wider than the page.
  table->rows = {{fakeText("aaaaaaaaaa"), fakeText("bbbbbbbbbb"), fakeText("cc")}};
  // doc holds the same block as table, so a new layout sees the changed rows. The three columns
  // want 75, 75 and 30, but the page has 50, so all of them end at the smallest width of 30 and
  // the table is 90 wide.
  const LaidOut squeezed = layoutRichText(doc, ctx, 50, {});
  std::vector<double> edges;
  for (const DrawItem& it : squeezed.bands[0].drawItems)
    if (it.kind == DrawKind::rule && it.h > 0) edges.push_back(it.x);
  EXPECT_EQ(edges, (std::vector<double>{0, 30, 60, 90}));

  // A short row gets empty cells; a table without header cells has no bands.
  table->rows = {{fakeText("a"), fakeText("b")}, {fakeText("c")}};
  const LaidOut shortRow = layoutRichText(doc, ctx, 120, {});
  ASSERT_EQ(shortRow.bands.size(), 2u);
  EXPECT_EQ(shortRow.bands[1].carets.size(), 2u);
  // The missing cell still has a caret at offset 0, so it can be clicked like an empty one.
  EXPECT_EQ(shortRow.bands[1].carets[1].pos, (RichPos{0, 1, 1, 0}));
  table->rows = {{}};
  EXPECT_TRUE(layoutRichText(doc, ctx, 120, {}).bands.empty());
  // Right-aligned column.
  table->rows = {{fakeText("a"), fakeText("b")}};
  // One alignment for two columns: the list may be shorter than the header. The bold letter with
  // its padding needs 16.5, the column is widened to 30, and the text starts at 30 - 5 - 6.5 =
  // 18.5.
  table->aligns = {caRight};
  const LaidOut right = layoutRichText(doc, ctx, 120, {});
  EXPECT_NEAR(right.bands[0].carets[0].stops[0], 30 - 5 - 6.5, 1e-9);
}

TEST(RichLayout, HostErrorReachesTheCaller) {
  const RichDocRef doc = markdownToRichDoc("# One\n\ntwo words\n\n- three\n- four\n\n| a | b |\n|---|---|\n| c | d |\n");
  // The counts let the host fail at the first call and at later stages of the layout. Each has to
  // stay below the number of calls this document causes, or no error comes and the test fails.
  for (long failAfter : {0L, 3L, 8L, 15L}) {
    auto st = std::make_shared<FakeHostState>();
    st->failAfter = failAfter;
    LaidOut kept;
    // A mark to show that the assignment did not happen: when layoutRichText throws, kept still
    // has this width and no bands, so a caller keeps the layout it had.
    kept.width = -1;
    try {
      kept = layoutRichText(*doc, fakeContext(st, false), 300, {});
      ADD_FAILURE() << "no error after " << failAfter;
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "the font went away");
    }
    EXPECT_EQ(kept.width, -1);
    EXPECT_TRUE(kept.bands.empty());
  }
}

TEST(RichLayout, CopiedContextSharesItsHost) {
  auto st = std::make_shared<FakeHostState>();
  LayoutContext a = fakeContext(st, false);
  const LayoutContext b = a;
  // The fifth owner is st itself. The count is exact, so a further callback that holds the host
  // changes this number and the one below.
  EXPECT_EQ(st.use_count(), 5);  // two callbacks of each context hold the host
  b.measure("ab", FontFace::regular, 10);
  EXPECT_EQ(st->measureCalls, 1);
  destroyLayoutContext(a);
  // Destroying one context releases its two callbacks and leaves the copy's two in place, so b
  // still has a living host.
  EXPECT_EQ(st.use_count(), 3);
  EXPECT_FALSE(a.measure);
}

}  // namespace
}  // namespace mirsel
