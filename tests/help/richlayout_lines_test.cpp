// Line layout of one text on a host with fixed advances: wrapping, splitting long words, tabs,
// images, alignment, decorations, and the one-pass prefix measure against measuring every prefix.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "help/richlayout.h"
#include "richlayout_fake.h"

namespace mirsel {
namespace {

using layouttest::fakeContext;
using layouttest::FakeHostState;
using layouttest::fakeJoin;
using layouttest::fakeText;

// The expected shape of one laid-out line in the wrapping table, checked field by field against
// the line's caret data.
struct LineShape {
  // Index of the line's first character within the whole text. The second line of "a b" starts at
  // 2, because the space at index 1 stays on the first line.
  int32_t offset;
  // Caret x positions, one before the first character and one after each, so n characters give n +
  // 1 stops. An empty line still has one stop, and a line break counts as a character of zero
  // width: "ab\n" gives 0, 6, 12, 12.
  std::vector<double> stops;
  // True on the line that holds the end of the text. A line closed by a wrap or a line break has
  // false, even when only an empty line follows it.
  bool endsHere;
};

// Compares stops within a tolerance, since they are sums of doubles. The size assertion keeps the
// loop inside both vectors, but it only returns from this helper: the calling test goes on after a
// mismatch.
void expectStops(const std::vector<double>& got, const std::vector<double>& want, const std::string& what) {
  ASSERT_EQ(got.size(), want.size()) << what;
  for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-9) << what << " stop " << i;
}

// Collects the text items of a line in drawing order. Spaces and tabs leave no text item, so the
// result holds visible words only, without boxes, rules or images.
std::vector<std::string> drawnWords(const ParaLine& line) {
  std::vector<std::string> out;
  for (const DrawItem& it : line.items)
    if (it.kind == DrawKind::text) out.push_back(it.text);
  return out;
}

// Each case gives the text, the line width and the full list of expected lines. In the glued-word
// case "bb" alone would end at 12 + 13 = 25 and fit in 30, but with "cc" it ends at 37, so both
// parts move down together. A character wider than the line still gets a line of its own, so
// layout always advances.
TEST(RichLines, WrappingTable) {
  auto st = std::make_shared<FakeHostState>();
  const LayoutContext ctx = fakeContext(st, false);
  const RichDoc doc;
  // Size 10: a plain character is 6 wide, a bold one 6.5.
  const struct {
    const char* name;
    RichText text;
    double width;
    std::vector<LineShape> lines;
  } cases[] = {
      {"empty text", {}, 100, {{0, {0}, true}}},
      {"ends in a line break", fakeText("ab\n"), 100, {{0, {0, 6, 12, 12}, false}, {3, {0}, true}}},
      {"breaks after the space", fakeText("a b"), 13, {{0, {0, 6, 12}, false}, {2, {0, 6}, true}}},
      {"long word split where it fits",
       fakeText("abcdefghij"),
       30,
       {{0, {0, 6, 12, 18, 24, 30}, false}, {5, {0, 6, 12, 18, 24, 30}, true}}},
      {"a lone character wider than the line", fakeText("W"), 4, {{0, {0, 6}, true}}},
      {"characters wider than the line one per line", fakeText("WW"), 4, {{0, {0, 6}, false}, {1, {0, 6}, true}}},
      // 10 of 40 left (< 30 %): the long word starts on a new line.
      {"30 % rule, little room left",
       fakeText("aaaa bbbbbbbbbb"),
       40,
       {{0, {0, 6, 12, 18, 24, 30}, false}, {5, {0, 6, 12, 18, 24, 30, 36}, false}, {11, {0, 6, 12, 18, 24}, true}}},
      // 22 of 40 left: the long word's first characters fill the line.
      {"30 % rule, room left",
       fakeText("aa bbbbbbbbbb"),
       40,
       {{0, {0, 6, 12, 18, 24, 30, 36}, false}, {6, {0, 6, 12, 18, 24, 30, 36}, false}, {12, {0, 6}, true}}},
      {"a bold word glued to a plain word moves whole",
       fakeJoin({fakeText("a "), fakeText("bb", tsBold), fakeText("cc")}),
       30,
       {{0, {0, 6, 12}, false}, {2, {0, 6.5, 13, 19, 25}, true}}},
      {"spaces at the start and after a break are kept",
       fakeText("  a\n b"),
       100,
       {{0, {0, 6, 12, 18, 18}, false}, {4, {0, 6, 12}, true}}},
  };
  for (const auto& c : cases) {
    const std::vector<ParaLine> lines =
        layoutParagraph(ctx, doc, c.text, 10, ParaStyle{}, RichPos{0, 0, 0, 0}, 0, c.width, caNone);
    // The counts must agree before the loop indexes both lists with the same i.
    ASSERT_EQ(lines.size(), c.lines.size()) << c.name;
    for (size_t i = 0; i < lines.size(); ++i) {
      EXPECT_EQ(lines[i].caret.pos.offset, c.lines[i].offset) << c.name << " line " << i;
      EXPECT_EQ(lines[i].caret.endsHere, c.lines[i].endsHere) << c.name << " line " << i;
      expectStops(lines[i].caret.stops, c.lines[i].stops, std::string(c.name) + " line " + std::to_string(i));
      // Ascent 8, descent 2 and a gap of 0.32 x 10 = 3.2 make 13.2. Bold has the same ascent and
      // descent here, and an empty line is as high as a filled one.
      EXPECT_NEAR(lines[i].height, 13.2, 1e-9) << c.name;
    }
  }
}

// Empty text must still yield one line with a caret, so that a position in an empty paragraph can
// be shown.
TEST(RichLines, EmptyTextKeepsTheParagraphFaceMetrics) {
  auto st = std::make_shared<FakeHostState>();
  const LayoutContext ctx = fakeContext(st, false);
  const RichDoc doc;
  const std::vector<ParaLine> lines =
      layoutParagraph(ctx, doc, {}, 20, ParaStyle{false, crText, true}, RichPos{3, 1, 2, 0}, 7, 100, caRight);
  ASSERT_EQ(lines.size(), 1u);
  // At size 20 the ascent is 16, the descent 4 and the gap 0.32 x 20 = 6.4.
  EXPECT_NEAR(lines[0].height, 16 + 4 + 6.4, 1e-9);
  EXPECT_EQ(lines[0].caret.pos, (RichPos{3, 1, 2, 0}));
  // Nothing is drawn, so the single stop lands on the right edge: start 7 plus width 100.
  expectStops(lines[0].caret.stops, {107}, "empty, right aligned");
  // Half the gap, 3.2, lies above the ascent. The caret starts 1.6 higher than the text box and
  // ends 1.6 below it, at 3.2 + 20 + 1.6 = 24.8.
  EXPECT_NEAR(lines[0].caret.top, 1.6, 1e-9);
  EXPECT_NEAR(lines[0].caret.bottom, 4.8 + 20, 1e-9);
  EXPECT_TRUE(lines[0].items.empty());
}

TEST(RichLines, TabsAdvanceToMultiplesOfFourSpaces) {
  auto st = std::make_shared<FakeHostState>();
  const LayoutContext ctx = fakeContext(st, false);
  const RichDoc doc;
  // A tab stop every 24: after 30 (1.25 tab widths) the tab reaches 48; after exactly 48, 72.
  const struct {
    const char* text;
    double tabEnd;
  } cases[] = {{"aaaaa\tb", 48}, {"aaaaaaaa\tb", 72}, {"\tb", 24}};
  for (const auto& c : cases) {
    const std::vector<ParaLine> lines =
        layoutParagraph(ctx, doc, fakeText(c.text), 10, ParaStyle{}, RichPos{}, 0, 500, caNone);
    ASSERT_EQ(lines.size(), 1u);
    const std::vector<double>& stops = lines[0].caret.stops;
    const size_t tabIndex = std::string(c.text).find('\t');
    // The tab's right edge is the stop after its own index. A byte index works as a character
    // index here because the texts are plain ASCII.
    EXPECT_NEAR(stops[tabIndex + 1], c.tabEnd, 1e-9) << c.text;
    EXPECT_NEAR(stops.back(), c.tabEnd + 6, 1e-9) << c.text;
  }
  // In a code text a tab is part of the word and measured as four spaces.
  const std::vector<ParaLine> mono =
      layoutParagraph(ctx, doc, fakeText("a\tb"), 10, ParaStyle{false, crCode, true}, RichPos{}, 0, 500, caNone);
  // The tab adds a flat 4 x 6 = 24 after the "a", from 6 to 30. Going to the next tab stop would
  // have ended at 24.
  expectStops(mono[0].caret.stops, {0, 6, 30, 36}, "code tab");
  // Though measured as part of one word, the tab is not drawn: it cuts the word into two text
  // items.
  ASSERT_EQ(drawnWords(mono[0]), (std::vector<std::string>{"a", "b"}));
}

// An image is first shrunk to the line width, then to a height of 24 x the base size, keeping its
// proportions: 2000 x 1000 becomes 500 x 250, and at base size 10 the cap of 240 makes it 480 x
// 240. An unknown image gets a 120 x 30 placeholder, of which a narrow line cuts only the width.
TEST(RichLines, ImagesAreFittedToTheWidthAndHeightCap) {
  RichDoc doc;
  doc.links.push_back(RichLink{"help:pic.png", "", true, "a picture"});
  // The fields are code point, style and link. Link numbers count from 1, with 0 for no link, so 1
  // means doc.links[0].
  const RichText image = {{0xFFFC, 0, 1}};
  const struct {
    const char* name;
    ImageExtent natural;
    double baseSize;
    double width;
    double w, h;
  } cases[] = {
      {"2000 x 1000 at 500", {2000, 1000}, 20, 500, 500, 250},  // 24 x S = 480: no second scaling
      {"then capped at 24 x S", {2000, 1000}, 10, 500, 480, 240},
      {"unknown image", {0, 0}, 10, 500, 120, 30},
      {"unknown image on a narrow line", {0, 0}, 10, 50, 50, 30},
      {"sizes that are not numbers count as unknown", {std::nan(""), 40}, 10, 500, 120, 30},
      {"small image kept", {40, 20}, 10, 500, 40, 20},
  };
  for (const auto& c : cases) {
    auto st = std::make_shared<FakeHostState>();
    st->image = c.natural;
    const LayoutContext ctx = fakeContext(st, false, c.baseSize);
    const std::vector<ParaLine> lines =
        layoutParagraph(ctx, doc, image, c.baseSize, ParaStyle{}, RichPos{}, 0, c.width, caNone);
    ASSERT_EQ(lines.size(), 1u) << c.name;
    ASSERT_EQ(lines[0].items.size(), 1u) << c.name;
    const DrawItem& it = lines[0].items[0];
    EXPECT_EQ(it.kind, DrawKind::image) << c.name;
    EXPECT_NEAR(it.w, c.w, 1e-9) << c.name;
    EXPECT_NEAR(it.h, c.h, 1e-9) << c.name;
    EXPECT_EQ(it.src, "help:pic.png");
    EXPECT_EQ(it.text, "a picture");
    // Images stand on the baseline and raise the line's ascent.
    const double g = 0.32 * c.baseSize;
    const double ascent = std::max(c.h, 0.8 * c.baseSize);
    // The image's bottom edge sits on the baseline, which is half the gap plus the raised ascent
    // below the line's top. With the 40 x 20 image the baseline is at 1.6 + 20 = 21.6 and the
    // image starts at 1.6.
    EXPECT_NEAR(it.y, 0.5 * g + ascent - c.h, 1e-9) << c.name;
    EXPECT_NEAR(lines[0].height, ascent + 0.2 * c.baseSize + g, 1e-9) << c.name;
  }
  // An image character whose link is not an image is an ordinary word.
  auto st = std::make_shared<FakeHostState>();
  RichDoc textLink;
  textLink.links.push_back(RichLink{"https://example.org", "", false, ""});
  const std::vector<ParaLine> lines = layoutParagraph(fakeContext(st, false), textLink, {{0xFFFC, 0, 1}}, 10,
                                                      ParaStyle{}, RichPos{}, 0, 500, caNone);
  // The three bytes are U+FFFC in UTF-8, so the character itself is drawn as text.
  EXPECT_EQ(drawnWords(lines[0]), (std::vector<std::string>{"\xEF\xBF\xBC"}));
}

// Only "ab", 12 wide, counts for the alignment: right leaves 100 - 12 = 88 before it, centre half
// of that, and both are added to the start x of 5. For "W" the free space would be -2, which must
// not pull the line left of its start.
TEST(RichLines, AlignmentIgnoresTrailingSpaces) {
  auto st = std::make_shared<FakeHostState>();
  const LayoutContext ctx = fakeContext(st, false);
  const RichDoc doc;
  const struct {
    const char* text;
    double width;
    CellAlign align;
    double x0;
  } cases[] = {
      {"ab  ", 100, caRight, 5 + 88},
      {"ab  ", 100, caCenter, 5 + 44},
      {"ab  ", 100, caLeft, 5},
      {"W", 4, caRight, 5},  // wider than the line: placed at x
      {"W", 4, caCenter, 5},
  };
  for (const auto& c : cases) {
    const std::vector<ParaLine> lines =
        layoutParagraph(ctx, doc, fakeText(c.text), 10, ParaStyle{}, RichPos{}, 5, c.width, c.align);
    EXPECT_NEAR(lines[0].caret.stops.front(), c.x0, 1e-9) << c.text << " " << int(c.align);
  }
}

// Decorations are made per atom, and a space is an atom of its own. Were spaces skipped,
// underlines, code boxes and strikes would show gaps between words.
TEST(RichLines, DecorationsRunAcrossSpaces) {
  auto st = std::make_shared<FakeHostState>();
  const LayoutContext ctx = fakeContext(st, false);
  RichDoc doc;
  doc.links.push_back(RichLink{"https://example.org", "", false, ""});
  // A linked phrase of three words: five atoms, five underline segments, three words of link colour.
  const RichText text = fakeJoin({fakeText("go "), fakeText("one two six", 0, 1), fakeText(" end")});
  const std::vector<ParaLine> lines = layoutParagraph(ctx, doc, text, 10, ParaStyle{}, RichPos{}, 0, 500, caNone);
  int underlines = 0;
  int linkWords = 0;
  for (const DrawItem& it : lines[0].items) {
    if (it.kind == DrawKind::rule && it.role == crLink) {
      ++underlines;
      // The baseline is at 1.6 + 8 = 9.6, and the underline lies 0.45 of the descent below it, at
      // 10.5.
      EXPECT_NEAR(it.y, 9.6 + 0.45 * 2, 1e-9);
    }
    if (it.kind == DrawKind::text && it.role == crLink) ++linkWords;
  }
  EXPECT_EQ(underlines, 5);
  EXPECT_EQ(linkWords, 3);

  // Inline code: a shaded box behind each code atom (spaces included), 0.9 x size mono text.
  const std::vector<ParaLine> code =
      layoutParagraph(ctx, doc, fakeJoin({fakeText("x "), fakeText("a b", tsCode)}), 10, ParaStyle{}, RichPos{}, 0, 500, caNone);
  std::vector<DrawKind> kinds;
  for (const DrawItem& it : code[0].items) kinds.push_back(it.kind);
  // The order matters as well as the count: each box comes before its word, so drawing the items
  // in sequence puts the text on top. The middle box belongs to the space, which has no text.
  EXPECT_EQ(kinds, (std::vector<DrawKind>{DrawKind::text, DrawKind::rect, DrawKind::text, DrawKind::rect, DrawKind::rect, DrawKind::text}));
  const DrawItem& box = code[0].items[1];
  EXPECT_EQ(box.role, crCodeBack);
  // The code starts at 12, after "x ", and its box reaches 1.2 further on both sides. One mono
  // character at size 9 is 5.4 wide, so the box is 7.8 wide; vertically it adds 0.5 above the
  // ascent and below the descent.
  EXPECT_NEAR(box.x, 12 - 1.2, 1e-9);
  EXPECT_NEAR(box.w, 5.4 + 2.4, 1e-9);
  EXPECT_NEAR(box.y, 9.6 - 7.2 - 0.5, 1e-9);
  EXPECT_NEAR(box.h, 7.2 + 1.8 + 1, 1e-9);
  EXPECT_EQ(code[0].items[2].face, FontFace::mono);
  EXPECT_EQ(code[0].items[2].role, crCode);
  EXPECT_NEAR(code[0].items[2].size, 9, 1e-12);

  // Struck text: a rule through each atom in the text's colour.
  const std::vector<ParaLine> struck =
      layoutParagraph(ctx, doc, fakeText("a b", tsStrike), 10, ParaStyle{false, crMuted, false}, RichPos{}, 0, 500, caNone);
  int strikes = 0;
  for (const DrawItem& it : struck[0].items) {
    if (it.kind != DrawKind::rule) continue;
    ++strikes;
    EXPECT_EQ(it.role, crMuted);
    // The strike sits 0.32 of the ascent above the baseline, at 9.6 - 2.56 = 7.04. Three are
    // expected: "a", the space and "b".
    EXPECT_NEAR(it.y, 9.6 - 0.32 * 8, 1e-9);
  }
  EXPECT_EQ(strikes, 3);
}

// Code and HTML styles win over bold and italic when the face is chosen, and a bold paragraph acts
// like a bold style.
TEST(RichLines, FacesAndRoles) {
  const struct {
    uint8_t style;
    bool bold;
    FontFace face;
  } cases[] = {
      {0, false, FontFace::regular},          {tsBold, false, FontFace::bold},       {0, true, FontFace::bold},
      {tsItalic, false, FontFace::italic},    {tsItalic, true, FontFace::boldItalic}, {tsBold | tsItalic, false, FontFace::boldItalic},
      {tsCode | tsBold, false, FontFace::mono}, {tsHtml, true, FontFace::mono},
  };
  for (const auto& c : cases) EXPECT_EQ(faceForStyle(c.style, c.bold), c.face) << int(c.style) << c.bold;

  auto st = std::make_shared<FakeHostState>();
  const LayoutContext ctx = fakeContext(st, false);
  RichDoc doc;
  doc.links.push_back(RichLink{"x", "", false, ""});
  const RichText text = fakeJoin({fakeText("a", tsHtml), fakeText("b", tsCode), fakeText("c", tsCode, 1), fakeText("d", tsBold)});
  const std::vector<LayoutAtom> atoms = tokenizeRichText(ctx, doc, text, 10, ParaStyle{false, crMuted, false}, 100);
  // There is no space in the text, so the four atoms come from the changes of style and link
  // alone.
  ASSERT_EQ(atoms.size(), 4u);
  EXPECT_EQ(atoms[0].role, crHtml);
  EXPECT_EQ(atoms[1].role, crCode);
  // A link's role wins over the code role.
  EXPECT_EQ(atoms[2].role, crLink);
  EXPECT_EQ(atoms[3].role, crMuted);
  EXPECT_EQ(atoms[3].face, FontFace::bold);
  EXPECT_NEAR(atoms[0].size, 9, 1e-12);
  EXPECT_NEAR(atoms[3].size, 10, 1e-12);
  // A mono text drops styles and links: one word in the text's role.
  const std::vector<LayoutAtom> mono = tokenizeRichText(ctx, doc, text, 10, ParaStyle{false, crCode, true}, 100);
  ASSERT_EQ(mono.size(), 1u);
  EXPECT_EQ(mono[0].face, FontFace::mono);
  EXPECT_EQ(mono[0].role, crCode);
  EXPECT_EQ(mono[0].text, "abcd");
}

// The one-pass measure gives exactly the widths of measuring every prefix, kerning included.
TEST(RichLines, OnePassStopsEqualPrefixWidths) {
  // Both contexts share this state, so kerning is on for both measures.
  auto st = std::make_shared<FakeHostState>();
  st->kerning = true;
  const LayoutContext prefixCtx = fakeContext(st, false);
  const LayoutContext onePassCtx = fakeContext(st, true);
  const struct {
    const char* text;
    FontFace face;
    double size;
  } words[] = {
      {"AVAVAV", FontFace::regular, 10},  {"Toffee", FontFace::bold, 13.7}, {"\xC3\xA9t\xC3\xA9", FontFace::italic, 9.1},
      {"a\tToff", FontFace::mono, 11},    {"x", FontFace::regular, 0.3},    {"", FontFace::regular, 10},
      {"\xF0\x9F\x98\x80VA", FontFace::boldItalic, 17},
  };
  for (const auto& w : words) {
    LayoutAtom a;
    a.text = w.text;
    a.face = w.face;
    a.size = w.size;
    // Copied before measuring, so both atoms start from the same unmeasured state.
    LayoutAtom b = a;
    measureAtom(prefixCtx, a);
    measureAtom(onePassCtx, b);
    // Exact equality is possible because both ways add the same advances and kerns from the left
    // in the same order. Adding them in another order could change the last bits.
    EXPECT_EQ(a.stops, b.stops) << w.text;  // bit for bit
    EXPECT_EQ(a.width, b.width) << w.text;
  }
  // A host whose one-pass measure stops short: the rest is measured prefix by prefix.
  LayoutContext shortCtx = onePassCtx;
  shortCtx.measurePrefixes = [st](std::string_view text, FontFace face, double size, double,
                                  std::vector<double>& widths) {
    int given = 0;
    layouttest::fakeWalk(*st, text, face, size, [&](double w) {
      widths.push_back(w);
      // Stops after two widths whatever the limit, so "AVAVAV" has four left to measure by prefix
      // while "x" has none.
      return ++given < 2;
    });
  };
  for (const char* text : {"AVAVAV", "Toffee", "x"}) {
    LayoutAtom a;
    a.text = text;
    LayoutAtom b = a;
    measureAtom(prefixCtx, a);
    measureAtom(shortCtx, b);
    EXPECT_EQ(a.stops, b.stops) << text;
  }
  // Whole paragraphs come out the same, long words split over lines included.
  const RichDoc doc;
  const RichText text = fakeText("AVAVAVAVAVAVAVAVAVAVAVAVAV Toffee offoffoffoffoffoffoffoffoffoff AV");
  // At the three narrow widths both long words exceed the line and must be split; at 400 neither
  // does.
  for (double width : {25.0, 47.3, 61.0, 400.0}) {
    const std::vector<ParaLine> p = layoutParagraph(prefixCtx, doc, text, 10, ParaStyle{}, RichPos{}, 0, width, caNone);
    const std::vector<ParaLine> q = layoutParagraph(onePassCtx, doc, text, 10, ParaStyle{}, RichPos{}, 0, width, caNone);
    ASSERT_EQ(p.size(), q.size()) << width;
    for (size_t i = 0; i < p.size(); ++i) EXPECT_EQ(p[i].caret.stops, q[i].caret.stops) << width << " line " << i;
  }
}

// A pasted word far longer than a line is measured a line at a time, not every prefix of it.
TEST(RichLines, LongWordIsMeasuredOnlyAsFarAsALineHolds) {
  const RichDoc doc;
  const std::string word(20000, 'k');
  for (bool onePass : {false, true}) {
    // A fresh state for each mode, so the counters start at zero.
    auto st = std::make_shared<FakeHostState>();
    const LayoutContext ctx = fakeContext(st, onePass);
    const std::vector<ParaLine> lines =
        layoutParagraph(ctx, doc, fakeText(word), 10, ParaStyle{}, RichPos{}, 0, 600, caNone);
    ASSERT_EQ(lines.size(), 200u);  // 100 characters of 6 fill a line of 600
    EXPECT_EQ(lines[57].caret.pos.offset, 5700);
    EXPECT_TRUE(lines.back().caret.endsHere);
    const long work = onePass ? st->prefixWidthsGiven : st->measureCalls;
    // Measuring the whole remainder again for each line would take 20000 + 19900 + ... + 100,
    // about two million widths. The bound of 60000 allows 300 per line of 100 characters, enough
    // for some overlap but not for that.
    EXPECT_LT(work, 3 * static_cast<long>(word.size())) << "one pass " << onePass;
  }
}

}  // namespace
}  // namespace mirsel
