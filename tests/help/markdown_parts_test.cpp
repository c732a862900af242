// Edge cases of the Markdown parser, one table per part: the tree, HTML and character references,
// link reference definitions, blocks, inlines and the parse entry.
#include <gtest/gtest.h>

#include <string>

#include "cmarkxml.h"
#include "help/markdown_internal.h"

namespace mirsel {
namespace {

using mdtest::compactTree;

struct ParseCase {
  // A C string ends at its first NUL, so input holding a NUL byte cannot go in a table;
  // BlockEdgeCases passes such a text as a std::string with an explicit length.
  const char* markdown;
  const char* tree;  // compactTree of the parse
  bool autolinks = false;
};

void expectParses(const ParseCase* begin, const ParseCase* end) {
  // EXPECT lets the later rows run after a failure, and PrintToString escapes the input so that
  // its tabs and line ends can be read in the message.
  for (const ParseCase* c = begin; c != end; ++c)
    EXPECT_EQ(compactTree(*parseMarkdown(c->markdown, c->autolinks)), c->tree) << testing::PrintToString(std::string(c->markdown));
}

// Taking the array by reference lets the compiler deduce N from a bare brace list, so callers need
// neither a named table nor a count.
template <size_t N>
void expectParses(const ParseCase (&cases)[N]) {
  expectParses(cases, cases + N);
}

TEST(MarkdownTree, Operations) {
  // An image description keeps the text of emphasis and code spans without their marks.
  MdNodePtr doc = parseMarkdown("![*word* `code`](u)", false);
  // children[0] of the document is the paragraph, and children[0] of that is the image, whose
  // description is held as child nodes.
  EXPECT_EQ(textContent(*doc->children[0]->children[0]), "word code");
  // Code and HTML blocks report no text: theirs is in literal.
  doc = parseMarkdown("    code\n\n<div>\n", false);
  EXPECT_EQ(textContent(*doc->children[0]), "");
  EXPECT_EQ(textContent(*doc->children[1]), "");
  // The two spaces before the first line end make a hard break, which reads as a line end; the
  // plain line end after b is a soft break and reads as one space.
  EXPECT_EQ(textContent(*parseMarkdown("a  \nb\nc", false)), "a\nb c");
  // A new node is open and no task item; unlinking keeps the node's own children.
  MdNodePtr item = newMdNode(MdNodeKind::item);
  EXPECT_TRUE(item->open);
  // -1 keeps an ordinary item apart from an unticked task, which compactTree writes as [ ].
  EXPECT_EQ(item->taskState, -1);
  // A node without a parent is in no child list to be taken from, so the result is null and item
  // still owns it.
  EXPECT_EQ(unlinkNode(item.get()), nullptr);
  MdNodePtr root = newMdNode(MdNodeKind::document);
  // The tree takes over the node, and the returned plain pointer only refers to it; it is good for
  // as long as something owns the node.
  MdNode* quote = appendChild(*root, newMdNode(MdNodeKind::blockQuote));
  appendChild(*quote, newMdNode(MdNodeKind::paragraph));
  // Ownership moves from root->children to taken, so quote and the paragraph below it live on only
  // through taken.
  MdNodePtr taken = unlinkNode(quote);
  EXPECT_TRUE(root->children.empty());
  EXPECT_EQ(taken->parent, nullptr);
  // ASSERT, because the next checks index children[0].
  ASSERT_EQ(taken->children.size(), 1u);
  EXPECT_EQ(taken->children[0]->parent, taken.get());
  EXPECT_EQ(lastChild(*taken), taken->children[0].get());
}

TEST(MarkdownHtml, CharacterReferences) {
  // A length counts the "&" and the ";", so "&amp;" gives 5, and 0 means no reference. Decimal
  // forms take up to seven digits and hexadecimal ones up to six: "&#1234567;" matches and, being
  // past U+10FFFF, becomes U+FFFD, while "&#12345678;" is not a reference at all. 1114112 is
  // 0x110000, the first value past the range. Names are case-sensitive, need the ";" and may stand
  // for two code points, as "&NotEqualTilde;" does.
  const struct {
    const char* text;
    int32_t length;
    const char* replacement;
  } cases[] = {
      {"&amp;", 5, "&"},
      {"&AMP;", 5, "&"},
      {"&Amp;", 0, ""},
      {"&#0;", 4, "\xEF\xBF\xBD"},
      {"&#1114112;", 10, "\xEF\xBF\xBD"},
      {"&#xD800;", 8, "\xEF\xBF\xBD"},
      {"&#x10FFFF;", 10, "\xF4\x8F\xBF\xBF"},
      {"&#12345678;", 0, ""},
      {"&#x1234567;", 0, ""},
      {"&#1234567;", 10, "\xEF\xBF\xBD"},
      {"&#;", 0, ""},
      {"&#x;", 0, ""},
      {"&amp", 0, ""},
      {"&NotEqualTilde;", 15, "\xE2\x89\x82\xCC\xB8"},
      {"&fjlig;", 7, "fj"},
      {"&bopf;", 6, "\xF0\x9D\x95\x93"},
  };
  for (const auto& c : cases) {
    const EntityMatch m = parseEntity(c.text, 0);
    EXPECT_EQ(m.length, c.length) << c.text;
    EXPECT_EQ(m.replacement, c.replacement) << c.text;
  }
  EXPECT_EQ(parseEntity("&" + std::string(41, 'a') + ";", 0).length, 0);
  // A backslash is dropped only before punctuation: the one before "a" and the one at the very end
  // both stay.
  EXPECT_EQ(unescapeString("\\* \\a &copy; \\"), "* \\a \xC2\xA9 \\");
}

TEST(MarkdownHtml, BlockStartsAndEnds) {
  // Types are numbered 1 to 7 as in CommonMark, and 0 means the line starts no HTML block. Type 7,
  // a complete tag alone on its line, cannot interrupt a paragraph, hence "<divx>" gives 7 or 0 by
  // inParagraph; "<a> text" fails because text follows the tag. Names must match whole:
  // "<scripts>" is not type 1.
  const struct {
    const char* line;
    bool inParagraph;
    int32_t type;
  } starts[] = {
      {"<div>", false, 6},        {"</DIV>", false, 6},      {"<div/>", false, 6},   {"<divx>", true, 0},
      {"<divx>", false, 7},       {"<scripts>", false, 7},   {"<script>", false, 1}, {"<script", false, 1},
      {"<PRE x", false, 1},       {"<!-- a -->", false, 2},  {"<?php", false, 3},    {"<!DOCTYPE html>", false, 4},
      {"<![CDATA[", false, 5},    {"<search>", false, 6},    {"<my-tag a='1'>", false, 7},
      {"<my-tag a='1'>", true, 0}, {"<a> text", false, 0},   {"<", false, 0},        {"</a  >", false, 7},
  };
  for (const auto& s : starts) EXPECT_EQ(htmlBlockStart(s.line, s.inParagraph), s.type) << s.line;
  EXPECT_TRUE(htmlBlockEnd(1, "x </SCRIPT> y"));
  EXPECT_TRUE(htmlBlockEnd(2, "a -->"));
  // Types 6 and 7 end at a blank line, so nothing written on a line ends them.
  EXPECT_FALSE(htmlBlockEnd(6, "</div>"));
  EXPECT_FALSE(htmlBlockEnd(7, ">"));
  // The blank line ends the div block but not the script block, which runs on to its closing tag.
  expectParses({
      {"<div>\na\n\nb", "(doc (html 6 \"<div>\na\") (p \"b\"))"},
      {"<script>\na\n\nb\n</script>\nc", "(doc (html 1 \"<script>\na\n\nb\n</script>\") (p \"c\"))"},
      {"<!-- a -->\nb", "(doc (html 2 \"<!-- a -->\") (p \"b\"))"},
      {"<div>\n</div>\n\n\n", "(doc (html 6 \"<div>\n</div>\"))"},
  });
}

TEST(MarkdownHtml, TagScanners) {
  // Lengths include both angle brackets, and 0 means no tag. In the second row the ">" inside the
  // quotes does not end the tag, so the match runs to the last character, 29 in all. A line end
  // may stand between attributes and inside a quoted value.
  const struct {
    const char* text;
    int32_t open;
    int32_t closing;
  } cases[] = {
      {"<a>", 3, 0},
      {"<my-tag x=\"1 > 2\" y='q' z=w/>", 29, 0},
      {"<a x=>", 0, 0},
      {"<a x=\"unclosed>", 0, 0},
      {"<a\nhref='x\ny'>", 14, 0},
      {"<a  >", 5, 0},
      {"<1a>", 0, 0},
      {"</a >", 0, 5},
      {"</a x>", 0, 0},
  };
  // Both scanners see each row, so neither may accept the other's kind of tag.
  for (const auto& c : cases) {
    EXPECT_EQ(scanOpenTag(c.text, 0), c.open) << c.text;
    EXPECT_EQ(scanClosingTag(c.text, 0), c.closing) << c.text;
  }
}

TEST(MarkdownRefs, Definitions) {
  // A label may hold 999 characters, not counting its brackets, so the string scanned on the next
  // line is 1001 long and still matches.
  const std::string label999(999, 'a'), label1000(1000, 'a');
  EXPECT_GT(scanLinkLabel("[" + label999 + "]", 0), 0);
  EXPECT_EQ(scanLinkLabel("[" + label1000 + "]", 0), 0);
  EXPECT_EQ(scanLinkLabel("[ \n ]", 0), 0);
  // Normalizing trims the ends, turns an inner run of white space into one space and folds case
  // fully. Sharp s becomes "ss", which is why [STRASSE X] finds its definition in the table below.
  EXPECT_EQ(normalizeLabel("  Stra\xC3\x9F" "e \t\n Foo "), "strasse foo");
  EXPECT_EQ(normalizeLabel("\xE1\xBA\x9E"), "ss");
  EXPECT_EQ(normalizeLabel("\xCE\xA3"), "\xCF\x83");
  const std::string nested32 = std::string(32, '(') + std::string(32, ')');
  const std::string nested33 = std::string(33, '(') + std::string(33, ')');
  // Thirty-two open parentheses may be nested: 32 + 32 characters match. One level more fails, and
  // failure here is -1, not 0 as with the tag scanners.
  EXPECT_EQ(parseLinkDestination(nested32, 0).length, 64);
  EXPECT_EQ(parseLinkDestination(nested33, 0).length, -1);
  // A definition leaves no node in the tree, and the first one for a label wins. A bad title on
  // its own line costs only the title, and that line becomes a paragraph; a bad title on the line
  // of the destination undoes the whole definition.
  expectParses({
      {"[a]: /u\nmore [a]", "(doc (p \"more \" (link /u \"a\")))"},
      {"[a]: /u", "(doc)"},
      {"[A]: /first\n[a]: /second\n\n[a]", "(doc (p (link /first \"a\")))"},
      {"[Stra\xC3\x9F" "e  x]: /u\n\n[STRASSE X]", "(doc (p (link /u \"STRASSE X\")))"},
      {"[a]: /u\n\"title\"\n\n[a]", "(doc (p (link /u \"title\" \"a\")))"},
      {"[a]: /u\n\"title\" more\n\n[a]", "(doc (p \"\"title\" more\") (p (link /u \"a\")))"},
      {"[a]: /u \"title\" more\n\n[a]", "(doc (p \"[a]: /u \"title\" more\") (p \"[a]\"))"},
      {"[a]: <>\n\n[a]", "(doc (p (link  \"a\")))"},
      {"[a]:\n\n[a]", "(doc (p \"[a]:\") (p \"[a]\"))"},
      {"[a]: /u\\*&copy; '\\*&copy;'\n\n[a]", "(doc (p (link /u*\xC2\xA9 \"*\xC2\xA9\" \"a\")))"},
      {"[a*b]: /u\n\n[a*b]", "(doc (p (link /u \"a*b\")))"},
      {"[a]: /u\"t\"\n\n[a]", "(doc (p (link /u\"t\" \"a\")))"},  // no title without white space before it
  });
}

// Some rules the rows rest on: an ordered list interrupts a paragraph only when it starts at 1; a
// list number has at most nine digits, so "8888888888." is text; a closing fence must use the
// opening character and be at least as long; a blank line between items makes a list loose, one
// after the last item does not.
TEST(MarkdownBlocks, EdgeCases) {
  // In tables, the delimiter row must have as many cells as the header, or both lines stay a
  // paragraph. Body rows are fitted to the header: the short row "e" gains an empty cell and "1 |
  // 2 | 3" loses its third.
  expectParses({
      {"#", "(doc (h1))"},
      {"#5 bolt", "(doc (p \"#5 bolt\"))"},
      {"####### a", "(doc (p \"####### a\"))"},
      {"# a ##", "(doc (h1 \"a\"))"},
      {"# a#", "(doc (h1 \"a#\"))"},
      {"# ###", "(doc (h1))"},
      {"``` a`b\nx", "(doc (p \"``` a`b\" ~ \"x\"))"},
      {"~~~ a`b\nx\n~~~", "(doc (code a`b \"x\n\"))"},
      {"```\nx\n`````\ny", "(doc (code \"x\n\") (p \"y\"))"},
      {"```\nx\n``\n~~~", "(doc (code \"x\n``\n~~~\n\"))"},
      {"> ```\n> x\ny", "(doc (quote (code \"x\n\")) (p \"y\"))"},
      {"  ```\n    x\n   y\n z\n  ```", "(doc (code \"  x\n y\nz\n\"))"},
      {"a\n1. b", "(doc (p \"a\") (ol 1. (item (p \"b\"))))"},
      {"a\n2. b", "(doc (p \"a\" ~ \"2. b\"))"},
      {"a\n-   \nb", "(doc (h2 \"a\") (p \"b\"))"},
      {"-   \nb", "(doc (ul - (item)) (p \"b\"))"},
      {"* * *", "(doc (hr))"},
      {"a\n---", "(doc (h2 \"a\"))"},
      {"-\tx", "(doc (ul - (item (p \"x\"))))"},
      {"-     x", "(doc (ul - (item (code \"x\n\"))))"},
      {"- a\n\n- b", "(doc (ul - loose (item (p \"a\")) (item (p \"b\"))))"},
      {"- a\n- b\n\n", "(doc (ul - (item (p \"a\")) (item (p \"b\"))))"},
      {"- a\n\n  b\n- c", "(doc (ul - loose (item (p \"a\") (p \"b\")) (item (p \"c\"))))"},
      {"-\n\n  a", "(doc (ul - (item)) (p \"a\"))"},
      {"| a | b |\n|---|:-:|\n| c | d |\ne", "(doc (table - c (hrow (cell \"a\") (cell \"b\")) (row (cell \"c\") (cell \"d\")) (row (cell \"e\") (cell))))"},
      {"a | b\n--|--\nc\n\nd", "(doc (table - - (hrow (cell \"a\") (cell \"b\")) (row (cell \"c\") (cell))) (p \"d\"))"},
      {"a | b\n--|--\n# h", "(doc (table - - (hrow (cell \"a\") (cell \"b\"))) (h1 \"h\"))"},
      {"a | b\n--|--|--", "(doc (p \"a | b\" ~ \"--|--|--\"))"},
      {"| a \\| b |\n|---|", "(doc (table - (hrow (cell \"a | b\"))))"},
      {"x\na | b\n:-|-:\n1 | 2 | 3", "(doc (p \"x\") (table l r (hrow (cell \"a\") (cell \"b\")) (row (cell \"1\") (cell \"2\"))))"},
      {"---\n---", "(doc (hr) (hr))"},
      {"123456789. a\n8888888888. b", "(doc (ol 123456789. (item (p \"a\" ~ \"8888888888. b\"))))"},
      {"<div>\na\n</div>\n\nb", "(doc (html 6 \"<div>\na\n</div>\") (p \"b\"))"},
      {"> a\n<x-y>", "(doc (quote (p \"a\" ~ (raw \"<x-y>\"))))"},  // a lazy line continues the paragraph
      {"[x]: /u\n\n[x]", "(doc (p (link /u \"x\")))"},
  });
  // A NUL byte arrives as U+FFFD.
  EXPECT_EQ(compactTree(*parseMarkdown(std::string("a\0b", 3), false)), "(doc (p \"a\xEF\xBF\xBD" "b\"))");
}

TEST(MarkdownInlines, EdgeCases) {
  // The row with 33 parentheses takes c_str() of temporary strings. They live until the end of
  // this call, so the table must stay an argument; in a named array those pointers would dangle.
  expectParses({
      {"a  \n  b", "(doc (p \"a\" \\ \"b\"))"},
      {"a \nb", "(doc (p \"a\" ~ \"b\"))"},
      {"a\\\nb", "(doc (p \"a\" \\ \"b\"))"},
      {"`` a`b ``", "(doc (p `a`b`))"},
      {"` `", "(doc (p ` `))"},
      {"``a`", "(doc (p \"``a`\"))"},
      {"*a **b** c*", "(doc (p (em \"a \" (strong \"b\") \" c\")))"},
      {"***a***", "(doc (p (em (strong \"a\"))))"},
      {"*a**", "(doc (p (em \"a\") \"*\"))"},
      {"a*b*c", "(doc (p \"a\" (em \"b\") \"c\"))"},
      {"a_b_c", "(doc (p \"a_b_c\"))"},
      {"~a~ ~~b~~", "(doc (p (del \"a\") \" \" (del \"b\")))"},
      {"~a~~", "(doc (p \"~a~~\"))"},
      {"x ~~~a~~~", "(doc (p \"x ~~~a~~~\"))"},
      {"[a](<b c>)", "(doc (p (link b c \"a\")))"},
      {("[a](" + std::string(33, '(') + std::string(33, ')') + ")").c_str(),
       ("(doc (p \"[a](" + std::string(33, '(') + std::string(33, ')') + ")\"))").c_str()},
      {"[a](b", "(doc (p \"[a](b\"))"},
      {"[a](b\"t\")", "(doc (p (link b\"t\" \"a\")))"},
      {"[a](b \"t\")", "(doc (p (link b \"t\" \"a\")))"},
      {"[a][] [a] [a][A] [a] [b]\n\n[a]: /u", "(doc (p (link /u \"a\") \" \" (link /u \"a\") \" \" (link /u \"a\") \" \" (link /u \"a\") \" [b]\"))"},
      {"[x] [a]\n\n[a]: /u", "(doc (p \"[x] \" (link /u \"a\")))"},
      {"[a [b](c) d](e)", "(doc (p \"[a \" (link c \"b\") \" d](e)\"))"},
      {"[![i](s)](l)", "(doc (p (link l (img s \"i\"))))"},
      {"<a+b:c\\*&amp;>", "(doc (p (link a+b:c\\*&amp; \"a+b:c\\*&amp;\")))"},
      {"<a@b-.c>", "(doc (p \"<a@b-.c>\"))"},
      {"<a.b@c.d>", "(doc (p (link mailto:a.b@c.d \"a.b@c.d\")))"},
      {"a <!--> b <!---> c", "(doc (p \"a \" (raw \"<!-->\") \" b \" (raw \"<!--->\") \" c\"))"},
      {"x <!-- a -- b --> c", "(doc (p \"x \" (raw \"<!-- a -- b -->\") \" c\"))"},
      {"see www.a.com. now", "(doc (p \"see \" (link http://www.a.com \"www.a.com\") \". now\"))", true},
      {"(www.a.com/x)", "(doc (p \"(\" (link http://www.a.com/x \"www.a.com/x\") \")\"))", true},
      {"www.a.com/(b)", "(doc (p (link http://www.a.com/(b) \"www.a.com/(b)\")))", true},
      {"www.", "(doc (p \"www.\"))", true},
      {"www. x", "(doc (p \"www. x\"))", true},
      {"www.a_b.c www.a.b_c", "(doc (p (link http://www.a_b.c \"www.a_b.c\") \" www.a.b_c\"))", true},
      {"https://a.b/c&amp;x; x", "(doc (p (link https://a.b/c \"https://a.b/c\") \"&x; x\"))", true},
      {"`www.a.com` [x](www.b.com) <b>www.c.com", "(doc (p `www.a.com` \" \" (link www.b.com \"x\") \" \" (raw \"<b>\") (link http://www.c.com \"www.c.com\")))", true},
      {"www.a.com", "(doc (p \"www.a.com\"))"},
      {"- [x] done", "(doc (ul - (item [x] (p \"done\"))))"},
      {"- [ ]", "(doc (ul - (item [ ] (p))))"},
      {"- [x]done", "(doc (ul - (item (p \"[x]done\"))))"},
      {"a\\*b \\a \\", "(doc (p \"a*b \\a \\\"))"},
      {"&copy; &nope; &#65;", "(doc (p \"\xC2\xA9 &nope; A\"))"},
      {"!a ![b", "(doc (p \"!a ![b\"))"},
  });
}

TEST(MarkdownEntry, LineEnds) {
  // The LF form is the reference for the three parses after it, which differ only in how lines end
  // or in lacking the last line end.
  const std::string lf = compactTree(*parseMarkdown("a\nb\n\n- c\n", false));
  EXPECT_EQ(compactTree(*parseMarkdown("a\r\nb\r\n\r\n- c\r\n", false)), lf);
  // Two CRs in a row are two line ends and so make the blank line before the list.
  EXPECT_EQ(compactTree(*parseMarkdown("a\rb\r\r- c\r", false)), lf);
  EXPECT_EQ(compactTree(*parseMarkdown("a\nb\n\n- c", false)), lf);
  // The [a] row uses its label before the definition appears, so references can be resolved only
  // once all blocks have been read.
  expectParses({
      {"", "(doc)"},
      {"\n\n\r\n", "(doc)"},
      {"[a]\n\n[a]: /u", "(doc (p (link /u \"a\")))"},
      {"    a\n\n", "(doc (code \"a\n\"))"},
  });
  // Every node of a finished tree is closed and has given up its raw text.
  MdNodePtr doc = parseMarkdown("> - a\n>   | x |\n>   |---|\n>   | y |\n\n# h\n\n```\nc\n```\n", false);
  // An explicit stack visits the nodes without recursion; the order does not matter, as each node
  // is checked by itself.
  std::vector<const MdNode*> stack{doc.get()};
  while (!stack.empty()) {
    const MdNode* n = stack.back();
    stack.pop_back();
    EXPECT_FALSE(n->open);
    // Text still left here would mean that a block was never turned into inline nodes or a
    // literal.
    EXPECT_TRUE(n->content.empty());
    for (const MdNodePtr& c : n->children) {
      EXPECT_EQ(c->parent, n);
      stack.push_back(c.get());
    }
  }
}

}  // namespace
}  // namespace mirsel
