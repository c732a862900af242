// Markdown to rich text, the writing primitives, the writer and the editing model by their cases.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "help/richeditor.h"
#include "help/richmarkdown.h"

namespace mirsel {
namespace {

// A block in short: kind, quote depth, list levels (b bullet, o ordered, t task, x ticked, + continued,
// start after '='), the text with bold as {..}, italic as /../, code as `..`, raw HTML as <..>.
std::string shortBlock(const RichBlock& b) {
  // The cast indexes this array by the numeric value of BlockKind, so the names have to stand in
  // the enum's order; adding or moving a kind there means changing this row too.
  static const char* const kKinds[] = {"p", "h", "code", "hr", "table", "html"};
  std::string s = kKinds[static_cast<size_t>(b.kind)];
  if (b.kind == BlockKind::heading) s += std::to_string(b.level);
  if (b.quoteDepth) s += " q" + std::to_string(b.quoteDepth);
  for (const ListLevel& l : b.items) {
    // The tick is looked at for tasks alone. A task may also carry a number: "1. [x] a" comes out
    // as "x=1".
    s += l.kind == ListKind::bullet ? " b" : l.kind == ListKind::ordered ? " o" : l.checked ? " x" : " t";
    // Zero means that no start was given, so it prints nothing. A list that really begins at 0 is
    // stored as -1, which is why "0. a" is expected as "o=-1".
    if (l.start) s += "=" + std::to_string(l.start);
    if (l.continued) s += "+";
  }
  if (!b.lang.empty()) s += " lang=" + b.lang;
  s += " \"";
  // Starting from no style makes the bits of the first character count as a change, so a text that
  // begins in bold opens with its brace.
  uint8_t style = 0;
  for (const RichChar& c : b.text) {
    // XOR leaves the bits that differ from the character before, so a mark appears where a style
    // begins or ends and not on each character. In "a {b} c" the bold bit differs at b and again
    // at the space after it.
    const uint8_t diff = style ^ c.style;
    if (diff & tsBold) s += (c.style & tsBold) ? "{" : "}";
    // Italic and code use one mark for both ends, while bold and HTML show which end it is.
    // Strikethrough has no mark at all, so "~~y~~" reads here as a plain y.
    if (diff & tsItalic) s += "/";
    if (diff & tsCode) s += "`";
    if (diff & tsHtml) s += (c.style & tsHtml) ? "<<" : ">>";
    style = c.style;
    // A line break is spelled as backslash and n, which keeps the short form on one line.
    if (c.rune == 10) s += "\\n";
    else if (c.rune == 0xFFFC) s += "@" + std::to_string(c.link);
    else s += richCharsToText({c});
    // Link numbers count from 1 and 0 means no link. The suffix follows each linked character, so
    // a two-letter link text would show its number twice.
    if (c.link && c.rune != 0xFFFC) s += "^" + std::to_string(c.link);
  }
  // A style still on at the last character gets no closing mark: a final code span z is expected
  // as "`z" with nothing after it.
  return s + "\"";
}

// Table cells live in rows, not in text, so a table shows here as an empty string and tests that
// care about cells compare them separately.
std::string shortDoc(const RichDoc& doc) {
  std::string s;
  // The separator depends on s being empty, which holds just for the first block, because a short
  // block starts with its kind name and is never empty.
  for (const RichBlockRef& b : doc.blocks) s += (s.empty() ? "" : " | ") + shortBlock(*b);
  return s;
}

// Input with no content, even a lone link definition, still yields one empty paragraph. Bare <b>
// and <em> tags turn into styles and <br> into a line break, but a tag with attributes stays as
// raw HTML.
TEST(MarkdownToRichDoc, BlocksContextStylesAndLinks) {
  // A plus on a level means the block goes on in an item opened earlier, as the second paragraph
  // of "- a" does. A plain line end inside a paragraph becomes a space, hence "b c".
  const struct {
    const char* markdown;
    const char* doc;
  } cases[] = {
      {"", "p \"\""},
      {"\n\n\n", "p \"\""},
      {"[a]: /u\n", "p \"\""},
      {">\n", "p q1 \"\""},
      {"-\n", "p b \"\""},
      {"- a\n\n  b\n", "p b \"a\" | p b+ \"b\""},
      {"- - a\n", "p b b \"a\""},
      {"1. a\n2. b\n", "p o=1 \"a\" | p o \"b\""},
      {"0. a\n", "p o=-1 \"a\""},
      {"1. [x] a\n", "p x=1 \"a\""},
      {"> - a\n>\n>   b\n> c\n", "p q1 b \"a\" | p q1 b+ \"b c\""},
      {"```json\nx\n```\n", "code lang=json \"x\""},
      {"```\n```\n", "code \"\""},
      {"a <B>b</B> c\n", "p \"a {b} c\""},
      {"a <b class=x>b</b>\n", "p \"a <<<b class=x>>>b\""},
      {"a<br>b\n", "p \"a\\nb\""},
      {"*a <b>b</b> c* d\n", "p \"/a {b} c/ d\""},
      {"**a </b>b**\n", "p \"{a }b\""},
      {"<em>x</em> ~~y~~ `z`\n", "p \"/x/ y `z\""},
      {"[x](u \"t\")\n", "p \"x^1\""},
      {"![alt *text*](p)\n", "p \"@1\""},
      {"[a](u) [b](u)\n", "p \"a^1 b^2\""},
      {"# T\n***\n<div>\nx\n</div>\n", "h1 \"T\" | hr \"\" | html \"<div>\\nx\\n</div>\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.markdown);
    EXPECT_EQ(shortDoc(*markdownToRichDoc(c.markdown)), c.doc);
  }
  // The short form shows link numbers alone, so the target, title and alt text are compared on the
  // document itself.
  const RichDocRef links = markdownToRichDoc("[x](u \"t\") ![alt *text*](p)\n");
  // ASSERT stops the test here; with EXPECT, a shorter list would be indexed past its end below.
  ASSERT_EQ(links->links.size(), 2u);
  EXPECT_EQ(links->links[0].url, "u");
  EXPECT_EQ(links->links[0].title, "t");
  EXPECT_FALSE(links->links[0].isImage);
  EXPECT_TRUE(links->links[1].isImage);
  // The alt text is stored as plain text: the asterisks around "text" are gone.
  EXPECT_EQ(links->links[1].alt, "alt text");
  const RichDocRef table = markdownToRichDoc("| a | b |\n| :-- | --: |\n| *c* | d |\n");
  // The header is row 0 and the body follows. The delimiter line is no row; it ends up in aligns.
  ASSERT_EQ(table->blocks[0]->rows.size(), 2u);
  EXPECT_EQ(table->blocks[0]->aligns, (std::vector<CellAlign>{caLeft, caRight}));
  // The indices are row, cell and character: the c of the first body cell.
  EXPECT_EQ(table->blocks[0]->rows[1][0][0].style, tsItalic);
}

TEST(MarkdownToRichDoc, TwentyThousandNestedListMarkers) {
  std::string text;
  for (int i = 0; i < 20000; ++i) text += "- ";
  const RichDocRef doc = markdownToRichDoc(text + "a\n");
  // The nesting is not a tree of blocks: the one paragraph carries its 20000 levels as a flat
  // list.
  ASSERT_EQ(doc->blocks.size(), 1u);
  EXPECT_EQ(doc->blocks[0]->items.size(), 20000u);
  // The paragraph is the first block in each of its items, so no level may be marked as continued.
  for (const ListLevel& l : doc->blocks[0]->items) EXPECT_FALSE(l.continued);
}

// The values fill ListLevel in the order kind, checked, start, continued. The start stays 0; a
// test that needs a number sets it afterwards.
ListLevel level(ListKind kind, bool checked = false, bool continued = false) { return {kind, checked, 0, continued}; }

RichBlock listBlock(std::vector<ListLevel> items) {
  RichBlock b;
  b.items = std::move(items);
  return b;
}

TEST(MarkdownPrimitives, MarkersIndentsAndLists) {
  EXPECT_EQ(listMarker(level(ListKind::ordered), 10), "10. ");
  // The indent of a numbered item is as wide as its marker: "10. " takes four columns, so four
  // spaces bring later lines under the text.
  EXPECT_EQ(listIndent(level(ListKind::ordered), 10), "    ");
  EXPECT_EQ(listMarker(level(ListKind::task), 1), "- [ ] ");
  EXPECT_EQ(listMarker(level(ListKind::task, true), 1), "- [x] ");
  // The marker of a task is six characters wide but its indent is two, because the check box
  // belongs to the item's content, which begins right after the dash and space.
  EXPECT_EQ(listIndent(level(ListKind::task), 1), "  ");
  EXPECT_EQ(listMarker(level(ListKind::bullet), 3), "- ");
  // Bullets and tasks share the dash, so one can follow the other in the same list, while a
  // numbered item starts a new one. A nested first item still continues the outer list when its
  // outer level is marked continued.
  const struct {
    const char* what;
    RichBlock prev, cur;
    bool continues;
  } cases[] = {
      {"bullet then task", listBlock({level(ListKind::bullet)}), listBlock({level(ListKind::task)}), true},
      {"bullet then numbered", listBlock({level(ListKind::bullet)}), listBlock({level(ListKind::ordered)}), false},
      {"paragraph then first item", listBlock({}), listBlock({level(ListKind::bullet)}), false},
      {"bullet then nested first item", listBlock({level(ListKind::bullet)}), listBlock({level(ListKind::bullet, false, true), level(ListKind::bullet)}), true},
      {"no levels", listBlock({level(ListKind::bullet)}), listBlock({}), false},
  };
  for (const auto& c : cases) EXPECT_EQ(continuesList(c.prev, c.cur), c.continues) << c.what;
}

// Markdown cannot open emphasis before white space or close it after, so a space at the edge of a
// bold phrase loses the bit. The edge of a link counts as such an edge too. Inside code the bits
// stay.
TEST(MarkdownPrimitives, EffectiveStyles) {
  const struct {
    const char* what;
    RichText chars;
    std::vector<uint8_t> styles;
  } cases[] = {
      {"space inside bold stays bold", {{'a', tsBold, 0}, {' ', tsBold, 0}, {'b', tsBold, 0}}, {tsBold, tsBold, tsBold}},
      {"space after the bold word loses it", {{'a', tsBold, 0}, {' ', tsBold, 0}, {'b', 0, 0}}, {tsBold, 0, 0}},
      {"bold space at the start", {{' ', tsBold, 0}, {'a', tsBold, 0}}, {0, tsBold}},
      {"bold space at the end", {{'a', tsBold, 0}, {' ', tsBold, 0}}, {tsBold, 0}},
      {"space in code keeps its bits", {{'a', tsBold | tsCode, 0}, {' ', tsBold | tsCode, 0}}, {tsBold | tsCode, tsBold | tsCode}},
      {"another link on one side", {{'a', tsBold, 1}, {' ', tsBold, 1}, {'b', tsBold, 2}}, {tsBold, 0, tsBold}},
  };
  for (const auto& c : cases) EXPECT_EQ(effectiveStyles(c.chars), c.styles) << c.what;
}

// A destination stays bare while its parentheses balance; an unmatched one, a space, a control
// character or an empty string needs angle brackets. A line end becomes a space, as brackets
// cannot hold one. The flag of escapeMarkdown decides whether a pipe is escaped.
TEST(MarkdownPrimitives, EscapesDestinationsTitlesAndCodeSpans) {
  // A code span takes a longer fence than the backticks inside it. Readers strip one space from
  // both ends, so text with a backtick or spaces at its edges is padded; text of spaces alone is
  // not stripped and needs no padding.
  const struct {
    std::string got, want;
  } cases[] = {
      {formatLinkDest("a(b)c"), "a(b)c"},
      {formatLinkDest("a)b"), "<a)b>"},
      {formatLinkDest("a b"), "<a b>"},
      {formatLinkDest("a\\b"), "a\\\\b"},
      {formatLinkDest(""), "<>"},
      {formatLinkDest("a<b\nc"), "<a\\<b c>"},
      {formatLinkDest("a\x7F"), "<a\x7F>"},
      {formatLinkTitle("say \"hi\""), " \"say \\\"hi\\\"\""},
      {formatLinkTitle(""), ""},
      {codeSpan("a`b"), "``a`b``"},
      {codeSpan("`a"), "`` `a ``"},
      {codeSpan(" a "), "`  a  `"},
      {codeSpan("   "), "`   `"},
      {codeSpan(""), "``"},
      {escapeMarkdown("a*b_c|d", false), "a\\*b\\_c|d"},
      {escapeMarkdown("x | y", true), "x \\| y"},
      {stripSpaces("\xC2\xA0 a \xE3\x80\x80", true), "a"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

// Each call makes a new block, so a test can go on to set level, lang or rows through the pointer
// without touching another case.
RichBlockRef textBlock(BlockKind kind, RichText text, int32_t quote = 0, std::vector<ListLevel> items = {}) {
  auto b = std::make_shared<RichBlock>();
  b->kind = kind;
  b->text = std::move(text);
  b->quoteDepth = quote;
  b->items = std::move(items);
  return b;
}

// One style and one link cover the whole string; text that changes either midway is put together
// from several pieces with joined.
RichText plain(const char* s, uint8_t style = 0, int32_t link = 0) { return textToRichChars(s, style, link); }

RichText joined(std::initializer_list<RichText> parts) {
  RichText t;
  for (const RichText& p : parts) t.insert(t.end(), p.begin(), p.end());
  return t;
}

TEST(RichDocToMarkdown, WrittenForms) {
  // A link number in the text counts from 1 into this list: characters with link 1 point at
  // links[0].
  auto doc = [](std::vector<RichBlockRef> blocks, std::vector<RichLink> links = {}) {
    auto d = std::make_shared<RichDoc>();
    d->blocks = std::move(blocks);
    d->links = std::move(links);
    return d;
  };
  ListLevel nine = level(ListKind::ordered);
  // Just the first item carries the start. The next has 0 and is counted on to 10, whose wider
  // marker also widens the indent of its second line to four spaces.
  nine.start = 9;
  auto table = textBlock(BlockKind::table, {});
  // A table row has to fit on one line, so the break in "x\ny" is written as a space, and the pipe
  // in "p|q" is escaped so that it does not split the cell.
  table->rows = {{plain("a"), plain("b"), plain("c")}, {plain("x\ny"), plain("p|q"), {}}};
  table->aligns = {caLeft, caNone, caRight};
  // The level is not checked here: the case with 9 expects the writer to stop at six hash signs.
  auto heading = [](const char* text, int32_t lvl) {
    auto h = textBlock(BlockKind::heading, plain(text));
    h->level = lvl;
    return h;
  };
  // The three backticks in the text force a fence of four. The language loses its backtick, which
  // a backtick fence does not allow on its opening line.
  auto code = textBlock(BlockKind::code, plain("a```b"));
  code->lang = "c`x";
  // An empty paragraph between others is written as "&nbsp;" and those at the end are dropped.
  // Typed text that reads "&nbsp;" is therefore escaped. Asterisks serve where emphasis stands
  // free; where a second style starts right against other text, tags are expected instead.
  const struct {
    const char* what;
    RichDocRef doc;
    const char* markdown;
  } cases[] = {
      {"two paragraphs", doc({textBlock(BlockKind::paragraph, plain("a")), textBlock(BlockKind::paragraph, plain("b"))}), "a\n\nb\n"},
      {"bullets with a second paragraph",
       doc({textBlock(BlockKind::paragraph, plain("a"), 0, {level(ListKind::bullet)}), textBlock(BlockKind::paragraph, plain("b"), 0, {level(ListKind::bullet)}),
            textBlock(BlockKind::paragraph, plain("d"), 0, {level(ListKind::bullet, false, true)}), textBlock(BlockKind::paragraph, plain("c"), 0, {level(ListKind::bullet)})}),
       "- a\n- b\n\n  d\n- c\n"},
      {"numbers from 9", doc({textBlock(BlockKind::paragraph, plain("a"), 0, {nine}), textBlock(BlockKind::paragraph, joined({plain("b"), plain("\n"), plain("c")}), 0, {level(ListKind::ordered)})}),
       "9. a\n10. b\\\n    c\n"},
      {"nested under a bullet", doc({textBlock(BlockKind::paragraph, plain("a"), 0, {level(ListKind::bullet)}), textBlock(BlockKind::paragraph, plain("b"), 0, {level(ListKind::bullet, false, true), level(ListKind::bullet)})}),
       "- a\n  - b\n"},
      {"ticked task with a break", doc({textBlock(BlockKind::paragraph, joined({plain("a"), plain("\n"), plain("b")}), 0, {level(ListKind::task, true)})}), "- [x] a\\\n  b\n"},
      {"two items opened at once", doc({textBlock(BlockKind::paragraph, plain("x"), 0, {level(ListKind::bullet), level(ListKind::bullet)})}), "  - x\n"},
      {"quote paragraphs", doc({textBlock(BlockKind::paragraph, plain("a"), 1), textBlock(BlockKind::paragraph, plain("b"), 1), textBlock(BlockKind::paragraph, plain("c"), 2)}),
       "> a\n>\n> b\n>\n> > c\n"},
      {"empty paragraphs", doc({textBlock(BlockKind::paragraph, plain("a")), textBlock(BlockKind::paragraph, {}), textBlock(BlockKind::paragraph, plain("b")), textBlock(BlockKind::paragraph, {}),
                                textBlock(BlockKind::paragraph, {})}),
       "a\n\n&nbsp;\n\nb\n"},
      {"empty item and quote", doc({textBlock(BlockKind::paragraph, {}, 0, {level(ListKind::bullet)}), textBlock(BlockKind::paragraph, {}, 1)}), "- \n\n> \n"},
      {"line starts", doc({textBlock(BlockKind::paragraph, plain("1984. A year\n#tag\n- x\n  two"))}), "1984\\. A year\\\n\\#tag\\\n\\- x\\\ntwo\n"},
      {"escapes", doc({textBlock(BlockKind::paragraph, plain("a*b_c x | y"))}), "a\\*b\\_c x | y\n"},
      {"tab at a line start", doc({textBlock(BlockKind::paragraph, plain("\ta"))}), "&#9;a\n"},
      {"headings", doc({heading("Title #", 1), heading("x", 9), heading("", 2)}), "# Title \\#\n\n###### x\n\n##\n"},
      {"code fence and language", doc({code, textBlock(BlockKind::code, {})}), "````cx\na```b\n````\n\n```\n\n```\n"},
      {"table", doc({table}), "| a | b | c |\n| :-- | --- | --: |\n| x y | p\\|q |  |\n"},
      {"bold then bold italic", doc({textBlock(BlockKind::paragraph, joined({plain("a", tsBold), plain("b", tsBold | tsItalic)}))}), "**a<em>b</em>**\n"},
      {"italic then bold punctuation", doc({textBlock(BlockKind::paragraph, joined({plain("x", tsItalic), plain("(y)", tsBold)}))}), "*x*<strong>(y)</strong>\n"},
      {"bold and italic together", doc({textBlock(BlockKind::paragraph, joined({plain("a "), plain("b", tsBold | tsItalic), plain(" c")}))}), "a ***b*** c\n"},
      {"strike and italic nest", doc({textBlock(BlockKind::paragraph, joined({plain("a "), plain("b", tsStrike | tsItalic), plain(" c")}))}), "a ~~*b*~~ c\n"},
      {"bold link", doc({textBlock(BlockKind::paragraph, plain("text", tsBold, 1))}, {{"url", "", false, ""}}), "**[text](url)**\n"},
      {"bang before a link", doc({textBlock(BlockKind::paragraph, joined({plain("!"), plain("a", 0, 1)}))}, {{"u", "", false, ""}}), "\\![a](u)\n"},
      {"object character naming a link", doc({textBlock(BlockKind::paragraph, joined({plain("a"), {{0xFFFC, 0, 1}}}))}, {{"u", "", false, ""}}), "a\xEF\xBF\xBC\n"},
      {"trailing no-break space", doc({textBlock(BlockKind::paragraph, plain("a\xC2\xA0"))}), "a\xC2\xA0\n"},
      {"text ending in &nbsp;", doc({textBlock(BlockKind::paragraph, plain("a&nbsp;"))}), "a\\&nbsp;\n"},
      {"no-break space paragraph", doc({textBlock(BlockKind::paragraph, plain("a")), textBlock(BlockKind::paragraph, plain("\xC2\xA0")), textBlock(BlockKind::paragraph, plain("b"))}),
       "a\n\n&nbsp;\n\nb\n"},
      {"break at the end", doc({textBlock(BlockKind::paragraph, plain("a\n"))}), "a\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(richDocToMarkdown(*c.doc), c.markdown) << c.what;
}

// A check box can stand only before an item's first paragraph: an item opened by a table, code, a
// heading, a line or HTML keeps its box on a line of its own and the block after it, in the item.
TEST(RichDocToMarkdown, TaskItemOpenedByABlockKeepsTheBlock) {
  const struct {
    const char* markdown;  // the block, read alone
    int32_t quoteDepth;
    const char* readBack;  // shortDoc after writing the block as a ticked task item and reading it
  } cases[] = {
      {"| a | b |\n| --- | --- |\n| c | d |", 0, "p x \"\" | table x+ \"\""},
      {"```py\nx = 1\n```", 0, "p x \"\" | code x+ lang=py \"x = 1\""},
      {"## Title", 0, "p x \"\" | h2 x+ \"Title\""},
      {"***", 0, "p x \"\" | hr x+ \"\""},
      {"<my-tag>", 0, "p x \"\" | html x+ \"<my-tag>\""},
      {"| a |\n| - |", 2, "p q2 x \"\" | table q2 x+ \"\""},
  };
  for (const auto& c : cases) {
    RichDocRef doc = markdownToRichDoc(c.markdown);
    // Just the first block is turned into an item below, so each input must read as exactly one
    // block.
    ASSERT_EQ(doc->blocks.size(), 1u) << c.markdown;
    RichBlock& b = *doc->blocks[0];
    // The copy keeps the cells as first read, for comparison with those read back.
    const RichBlock original = b;
    b.quoteDepth = c.quoteDepth;
    // A ticked task without a start that is not continued: the block itself opens the item.
    b.items = {ListLevel{ListKind::task, true, 0, false}};
    const std::string written = richDocToMarkdown(*doc);
    const RichDocRef back = markdownToRichDoc(written);
    EXPECT_EQ(shortDoc(*back), c.readBack) << written;
    // This has to stop the test, since the checks below index the second block.
    ASSERT_EQ(back->blocks.size(), 2u) << written;
    // The short form hides cells, so rows are compared here. Blocks other than tables have none,
    // which makes this 0 against 0 and skips the loop.
    EXPECT_EQ(back->blocks[1]->rows.size(), original.rows.size()) << written;
    // The count check above does not stop the test, so the loop is bounded by both tables; at()
    // throws on a missing cell instead of reading past the row.
    for (size_t r = 0; r < original.rows.size() && r < back->blocks[1]->rows.size(); ++r)
      for (size_t k = 0; k < original.rows[r].size(); ++k)
        EXPECT_EQ(richCharsToText(back->blocks[1]->rows[r].at(k)), richCharsToText(original.rows[r][k])) << written;
    // The form is stable: writing what was read gives the same text.
    EXPECT_EQ(richDocToMarkdown(*back), written);
  }
}

TEST(RichEditorModel, NewEditorAndUndoHistory) {
  // An empty editor still holds one paragraph, which gives the caret a block to stand in.
  RichEditorRef empty = newRichEditor("");
  EXPECT_EQ(shortDoc(*empty->doc), "p \"\"");
  EXPECT_FALSE(editorCanUndo(*empty));
  EXPECT_EQ(shortDoc(*newRichEditor("# A")->doc), "h1 \"A\"");

  RichEditorRef e = newRichEditor("abc");
  // Records of the same kind in a row merge into the first, so three typed characters are one undo
  // step.
  for (int i = 0; i < 3; ++i) recordUndo(*e, RichEditKind::ekTyping);
  EXPECT_EQ(e->undoStack.size(), 1u);
  e->lastEdit = RichEditKind::ekNone;  // the caret moved
  recordUndo(*e, RichEditKind::ekTyping);
  EXPECT_EQ(e->undoStack.size(), 2u);
  // The redo entry is placed by hand, so the test depends on recordUndo alone.
  e->redoStack.push_back({cloneRichDoc(*e->doc), {}, {}});
  // A new edit leaves the redo states without a document to follow from, so recording one must
  // empty that stack.
  recordUndo(*e, RichEditKind::ekDeleting);
  EXPECT_TRUE(e->redoStack.empty());

  RichEditorRef h = newRichEditor("x");
  // Edits of kind ekOther do not merge: 201 records are 201 steps, one more than the stack keeps.
  for (int i = 0; i < 201; ++i) {
    // The character goes in before the record. Starting from "x", entry i holds i + 2 characters:
    // 2 in the first, 202 in the last.
    textAt(*h->doc, {}).push_back({'a' + i % 26, 0, 0});
    recordUndo(*h, RichEditKind::ekOther);
  }
  ASSERT_EQ(h->undoStack.size(), 200u);
  EXPECT_EQ(h->undoStack.front().doc->blocks[0]->text.size(), 3u);  // the first step (two characters) dropped
  // An undo entry is a copy: changing the document leaves it alone.
  textAt(*h->doc, {}).clear();
  EXPECT_EQ(h->undoStack.back().doc->blocks[0]->text.size(), 202u);
}

std::string afterDelete(const char* markdown, RichPos from, RichPos to) {
  RichEditorRef e = newRichEditor(markdown);
  deleteRange(*e, from, to);
  commitEdit(*e);
  // The caret is printed as block, row, column, offset, whereas richPos takes block, offset, row,
  // column. Outside tables, row and column are 0.
  return shortDoc(*e->doc) + " @" + std::to_string(e->caret.block) + "," + std::to_string(e->caret.row) + "," + std::to_string(e->caret.col) + "," +
         std::to_string(e->caret.offset);
}

// Joined text takes the kind and style of the block where the range starts: "abcd" cut at 2 and
// "efgh" cut at 1 give "abfgh" with the caret at 2. A rule has no text to join, so the heading
// survives. A table is not joined with the paragraph; its selected cells are emptied.
TEST(RichEditorModel, DeleteRange) {
  const struct {
    const char* what;
    const char* markdown;
    RichPos from, to;
    const char* result;
  } cases[] = {
      {"across paragraphs", "abcd\n\nefgh", richPos(0, 2), richPos(1, 1), "p \"abfgh\" @0,0,0,2"},
      {"paragraph into code", "ab\n\n```\ncd\n```", richPos(0, 1), richPos(1, 1), "p \"ad\" @0,0,0,1"},
      {"code into bold", "```\nab\n```\n\n**cd**", richPos(0, 1), richPos(1, 1), "code \"ad\" @0,0,0,1"},
      {"rule into a heading", "***\n\n# abcd", richPos(0, 0), richPos(1, 2), "h1 \"cd\" @0,0,0,0"},
      {"cell into a paragraph", "| a | b |\n| - | - |\n| c | d |\n\nefgh", richPos(0, 0, 0, 1), richPos(1, 2), "table \"\" | p \"gh\" @0,0,1,0"},
      {"rule to rule", "a\n\n***\n\nb\n\n***\n\nc", richPos(1, 0), richPos(3, 0), "p \"a\" | p \"c\" @1,0,0,0"},
      {"within a paragraph", "abcd", richPos(0, 1), richPos(0, 3), "p \"ad\" @0,0,0,1"},
  };
  for (const auto& c : cases) EXPECT_EQ(afterDelete(c.markdown, c.from, c.to), c.result) << c.what;

  RichEditorRef t = newRichEditor("| ab | cd | ef |\n| - | - | - |\n| gh | ij | kl |\n");
  // The range runs row by row, from after c in the first row to after i in the second. The end
  // cells keep "c" and "j", the two between them are emptied, and no cell is removed.
  deleteRange(*t, richPos(0, 1, 0, 1), richPos(0, 1, 1, 1));
  const auto& rows = t->doc->blocks[0]->rows;
  EXPECT_EQ(richCharsToText(rows[0][0]), "ab");
  EXPECT_EQ(richCharsToText(rows[0][1]), "c");
  EXPECT_EQ(richCharsToText(rows[0][2]), "");
  EXPECT_EQ(richCharsToText(rows[1][0]), "");
  EXPECT_EQ(richCharsToText(rows[1][1]), "j");
  EXPECT_EQ(richCharsToText(rows[1][2]), "kl");
}

TEST(RichEditorModel, NormalizeAndClamp) {
  RichDoc doc;
  auto t = textBlock(BlockKind::table, {});
  // Rows of one, three and two cells: the widest sets the column count, and the others are filled
  // up to three.
  t->rows = {{plain("a")}, {plain("a"), plain("b"), plain("c")}, {plain("a"), plain("b")}};
  auto empty = textBlock(BlockKind::table, {});
  // The document shares these blocks with the local pointers, so the repairs can be checked
  // through t and empty.
  doc.blocks = {t, empty};
  normalizeDoc(doc);
  for (const auto& row : t->rows) EXPECT_EQ(row.size(), 3u);
  EXPECT_EQ(t->aligns.size(), 3u);
  // A table without rows is given one row with one cell, so a position inside it exists.
  ASSERT_EQ(empty->rows.size(), 1u);
  EXPECT_EQ(empty->rows[0].size(), 1u);

  RichDoc lists;
  lists.blocks = {textBlock(BlockKind::paragraph, plain("a"), 0, {level(ListKind::bullet), level(ListKind::bullet)}), textBlock(BlockKind::paragraph, plain("b"), 1, {level(ListKind::bullet, false, true)})};
  normalizeDoc(lists);
  // The first block opens two levels at once; the repair leaves one.
  EXPECT_EQ(shortBlock(*lists.blocks[0]), "p b \"a\"");
  // The second block claims to continue an item, but it stands in a quote that the first does not
  // share, so it becomes the start of a new item.
  EXPECT_EQ(shortBlock(*lists.blocks[1]), "p q1 b \"b\"");

  RichDoc three;
  three.blocks = {textBlock(BlockKind::paragraph, plain("abc")), textBlock(BlockKind::rule, {})};
  // An offset past the end moves to the end of the text, 3 for "abc".
  EXPECT_EQ(clampPos(three, richPos(0, 99)), richPos(0, 3));
  // Block 5 becomes the last block, 1. That is a rule, with neither text nor cells, so offset, row
  // and column all fall to 0.
  EXPECT_EQ(clampPos(three, richPos(5, 4, 2, 2)), richPos(1, 0));
}

TEST(RichEditorModel, BlockStylesImagesAndStyleQueries) {
  RichEditorRef code = newRichEditor("```\na\nb\n```");
  setBlockStyle(*code, 2);
  // A heading holds a single line, so the line break of the code turns into a space.
  EXPECT_EQ(shortDoc(*code->doc), "h2 \"a b\"");

  RichEditorRef three = newRichEditor("a\n\n**b**\n\nc");
  three->anchor = richPos(0, 0);
  three->caret = richPos(2, 1);
  setBlockStyle(*three, 7);
  // The selected paragraphs merge into one code block with a line for each, and the bold is
  // dropped.
  EXPECT_EQ(shortDoc(*three->doc), "code \"a\\nb\\nc\"");
  // The caret keeps its place in the merged text: two lines of one letter and a break make 4, plus
  // 1 in the last line gives 5.
  EXPECT_EQ(three->caret, richPos(0, 5));
  EXPECT_EQ(three->anchor, richPos(0, 0));

  RichEditorRef rule = newRichEditor("***");
  insertImage(*rule, "p.png", "alt");
  // A rule cannot hold text, so the image goes into a new paragraph after it, with the caret
  // behind the image character.
  EXPECT_EQ(shortDoc(*rule->doc), "hr \"\" | p \"@1\"");
  EXPECT_EQ(rule->caret, richPos(1, 1));
  EXPECT_TRUE(rule->doc->links[0].isImage);

  RichEditorRef codeSel = newRichEditor("```\nab\n```");
  codeSel->caret = richPos(0, 2);
  // Style 0 is bold, as the next two checks show; code does not report it.
  EXPECT_FALSE(isStyleActive(*codeSel, 0));
  RichEditorRef boldSel = newRichEditor("**ab** c");
  boldSel->caret = richPos(0, 2);
  EXPECT_TRUE(isStyleActive(*boldSel, 0));
  // One step further takes in the space after the bold word, which is not bold, so the answer
  // changes.
  boldSel->caret = richPos(0, 3);
  EXPECT_FALSE(isStyleActive(*boldSel, 0));
}

}  // namespace
}  // namespace mirsel
