// Help chapter syntax: heading ids, help boxes, manual-relative links, slugs and plain block text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "help/helpchapter.h"
#include "help/richmarkdown.h"

namespace mirsel {
namespace {

// Writes one pair of brackets per heading, so "[]" is a heading without ids and an empty string
// means that no heading was found. The difference matters because lists are paired with pages by
// position.
std::string chapIds(const std::vector<std::vector<std::string>>& lists) {
  std::string s;
  for (const auto& list : lists) {
    s += "[";
    for (size_t i = 0; i < list.size(); ++i) s += (i ? " " : "") + list[i];
    s += "]";
  }
  return s;
}

TEST(HelpHeadingIds, Cases) {
  // An id list is taken off only at the end of a real heading and only if it starts with "#".
  // Seven "#", a missing space, four spaces of indentation or a fence make the line ordinary text
  // without a list. A lone "#" inside the braces is skipped when a real id follows. Line ends
  // written as "\r\n" or "\r" come out as "\n".
  struct Case {
    const char* text;
    const char* out;
    const char* ids;
  } cases[] = {
      {"# Getting Started {#getting-started}", "# Getting Started", "[getting-started]"},
      {"## Safety and liability {#safety #safety-and-liability #disclaimer}", "## Safety and liability",
       "[safety safety-and-liability disclaimer]"},
      {"## Options {.wide}", "## Options {.wide}", "[]"},
      {"####### Seven {#seven}", "####### Seven {#seven}", ""},
      {"#Heading {#heading}", "#Heading {#heading}", ""},
      {"    ## Indented {#indented}", "    ## Indented {#indented}", ""},
      {"   ## Three spaces {#three}", "## Three spaces", "[three]"},
      {"##\t{#only}", "##", "[only]"},
      {"## Just a hash {# #x}", "## Just a hash", "[x]"},
      {"## A lone hash {#}", "## A lone hash {#}", "[]"},
      {"## Not first {.wide #x}", "## Not first {.wide #x}", "[]"},
      {"## Open {#x", "## Open {#x", "[]"},
      {"# A\n\nText {#not-heading}\n## B {#b}", "# A\n\nText {#not-heading}\n## B", "[][b]"},
      {"```\n### Before and while you cut {#safety-checklist}\n```\n## After {#after}",
       "```\n### Before and while you cut {#safety-checklist}\n```\n## After", "[after]"},
      {"~~~\n# In {#in}\n~~~", "~~~\n# In {#in}\n~~~", ""},
      {"# One {#a}\r\n## Two {#b}\rEnd\r\n", "# One\n## Two\nEnd\n", "[a][b]"},
      {"Setext {#s}\n===\n# Atx {#atx}", "Setext {#s}\n===\n# Atx", "[atx]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const HeadingIds got = extractHeadingIds(c.text);
    EXPECT_EQ(got.text, c.out);
    EXPECT_EQ(chapIds(got.ids), c.ids);
  }
}

TEST(HelpHeadingIds, FenceLines) {
  // Three or more backticks or tildes after leading blanks make a fence, whatever follows them;
  // text before them does not.
  struct Case {
    const char* line;
    bool fence;
  } cases[] = {{"```", true}, {"  ```cpp", true}, {"~~~", true}, {"\t~~~~ x", true},
               {"``", false}, {"~~", false}, {"a ```", false}, {"", false}};
  for (const Case& c : cases) EXPECT_EQ(isFenceLine(c.line), c.fence) << c.line;
}

std::string chapBoxes(const ParsedChapter& chapter) {
  std::string s;
  for (const BoxRange& b : chapter.boxes) {
    // The title is quoted so that an empty one shows, and a role other than the two expected ones
    // appears as "?".
    s += "(" + std::to_string(b.first) + "-" + std::to_string(b.last) + " '" + b.title + "' " +
         (b.role == crDanger ? "danger" : b.role == crMuted ? "muted" : "?") + ")";
  }
  return s;
}

std::string chapBlocks(const RichDoc& doc) {
  std::string s;
  for (const RichBlockRef& b : doc.blocks) {
    // Indexed by the numeric value of the block's kind, so the names must stay in the order of
    // that enum and a new kind needs its entry here.
    static const char* const kKinds[] = {"p", "h", "code", "hr", "table", "html"};
    // An empty string marks the first block. This works even for blocks without text, since each
    // entry starts with its kind.
    s += std::string(s.empty() ? "" : "|") + kKinds[static_cast<size_t>(b->kind)] + ":" + blockPlainText(*b);
  }
  return s;
}

TEST(HelpBoxes, Cases) {
  // A ":::" line is rewritten to an HTML comment with blank lines around it, and the boxes are
  // read from those comments. That is why a mirsel-box comment written directly opens a box too,
  // while other comments stay as html blocks.
  struct Case {
    const char* text;
    // The blocks left after the box markers are taken out.
    const char* blocks;
    // Ranges are inclusive indices into those remaining blocks. In the nested case A, B and C are
    // blocks 1 to 3, so the outer box is 1-3 and the inner 2-2, listed in the order they open. A
    // box without blocks is dropped, an unclosed one runs to the last block, and a stray end
    // marker has no effect.
    const char* boxes;
  } cases[] = {
      {":::tip Remember\nKeep it sharp.\n:::\nAfter", "p:Keep it sharp.|p:After", "(0-0 'Remember' muted)"},
      {":::Warning\nHot.\n:::", "p:Hot.", "(0-0 '' danger)"},
      {":::danger  Mind   the bit \nA\n:::", "p:A", "(0-0 'Mind   the bit' danger)"},
      {":::EXPERIMENTAL\nA\n:::", "p:A", "(0-0 '' danger)"},
      {":::note\n:::\nText", "p:Text", ""},
      {"Before\n:::outer Out\nA\n:::inner In\nB\n:::\nC\n:::\nD",
       "p:Before|p:A|p:B|p:C|p:D", "(1-3 'Out' muted)(2-2 'In' muted)"},
      {":::tip\nA\n\nB", "p:A|p:B", "(0-1 '' muted)"},
      {"A\n:::\nB", "p:A|p:B", ""},
      // The rewriting does not look at fences: inside a fenced code block the marker is code text.
      {"```\ncode\n:::tip\nmore\n```", "code:code\n\n<!--mirsel-box tip-->\n\nmore", ""},
      // An indented code block is split by the marker, which then opens a box.
      {"    code\n:::tip\n    more", "code:code|code:more", "(1-1 '' muted)"},
      {"<!--mirsel-box warning Direct-->\n\nA\n\n<!--mirsel-box-end-->", "p:A", "(0-0 'Direct' danger)"},
      {"<!--mirsel-box -->\n\nA", "p:A", "(0-0 '' muted)"},
      {"<!-- other -->\n\nA", "html:<!-- other -->|p:A", ""},
      {"   :::  tip   Spaced  \nA\n  :::  ", "p:A", "(0-0 'Spaced' muted)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const ParsedChapter got = parseChapter(c.text);
    EXPECT_EQ(chapBlocks(*got.doc), c.blocks);
    EXPECT_EQ(chapBoxes(got), c.boxes);
  }
}

// The kind is compared whole and without regard to case; an unknown or empty one gets the muted
// role.
TEST(HelpBoxes, RoleByKind) {
  EXPECT_EQ(boxRole("warning"), crDanger);
  EXPECT_EQ(boxRole("Danger"), crDanger);
  EXPECT_EQ(boxRole("experimental"), crDanger);
  EXPECT_EQ(boxRole("tip"), crMuted);
  EXPECT_EQ(boxRole(""), crMuted);
  EXPECT_EQ(boxRole("warnings"), crMuted);
}

// Both marker blocks are removed and one paragraph remains, yet the document's links keep their
// order. Their addresses are still as written: parsing does not add the "help:" that
// resolveHelpLink gives.
TEST(HelpBoxes, LinkTableStaysAfterMarkersGo) {
  const ParsedChapter got = parseChapter(":::tip\n[a](x.md) ![b](images/b.png)\n:::\n");
  ASSERT_EQ(got.doc->blocks.size(), 1u);
  ASSERT_EQ(got.doc->links.size(), 2u);
  EXPECT_EQ(got.doc->links[0].url, "x.md");
  EXPECT_TRUE(got.doc->links[1].isImage);
}

TEST(HelpLinks, Resolve) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"", ""},
      {"images/tp-ramp.svg", "help:images/tp-ramp.svg"},
      {"./images/a.png", "help:images/a.png"},
      {"./other.md", "help:other.md"},
      {"././a", "help:./a"},
      {"https://example.org/x", "https://example.org/x"},
      {"ftp://host/file", "ftp://host/file"},
      {"a://b", "a://b"},
      {"#x", "#x"},
      {"mailto:someone@example.org", "mailto:someone@example.org"},
      {"help:images/a.png", "help:images/a.png"},
      {"www.example.org", "help:www.example.org"},
  };
  for (const Case& c : cases) EXPECT_EQ(resolveHelpLink(c.in), c.out) << c.in;
}

TEST(HelpSlug, Cases) {
  // Letters and digits are lowered, each run of other characters becomes one hyphen, and none is
  // left at the ends. The title is cut at a colon or an opening parenthesis, so "Tip (flat)
  // diameter" gives "tip", but a parenthesis at the very start does not cut: "(a) start" gives
  // "a-start". Superscripts and fractions do not count as digits.
  struct Case {
    const char* title;
    const char* slug;
  } cases[] = {
      {"Safety and liability", "safety-and-liability"},
      {"Beam width (kerf)", "beam-width"},
      {"Tip (flat) diameter", "tip"},
      {"The material's size: x, y and z", "the-material-s-size"},
      {"1. Set up the job", "1-set-up-the-job"},
      {"Größe und Maße", "größe-und-maße"},
      {"ÀÉÎ Ωmega", "àéî-ωmega"},
      {"?!...", ""},
      {"  --Lead--in--  ", "lead-in"},
      {"Two\nlines", "two-lines"},
      {"Options {.wide}", "options-wide"},
      {"(a) start", "a-start"},
      {"x:(y)", "x"},
      {"G-code ²³ ½", "g-code"},
      {"Step 2 of 3", "step-2-of-3"},
  };
  for (const Case& c : cases) EXPECT_EQ(headingSlug(c.title), c.slug) << c.title;
}

TEST(HelpPlainText, Blocks) {
  const RichDocRef doc = markdownToRichDoc(
      "# Head ![pic](p.png) line\n\n| a | b |\n|---|---|\n| 1 | 2 |\n\n---\n\nHard  \nbreak ![i](i.png)\n\n    code\n");
  ASSERT_EQ(doc->blocks.size(), 5u);
  // A picture adds nothing to the text, so the spaces on both sides of it remain.
  EXPECT_EQ(blockPlainText(*doc->blocks[0]), "Head  line");
  // Each cell is followed by a space, the last one included, which keeps words of neighbouring
  // cells apart.
  EXPECT_EQ(blockPlainText(*doc->blocks[1]), "a b 1 2 ");
  EXPECT_EQ(blockPlainText(*doc->blocks[2]), "");
  // The two spaces before the line end make a hard break, which becomes a newline.
  EXPECT_EQ(blockPlainText(*doc->blocks[3]), "Hard\nbreak ");
  EXPECT_EQ(blockPlainText(*doc->blocks[4]), "code");
}

// Since the length can change, a byte offset found in lowered text must not be used as it stands
// in the original.
TEST(HelpLowerText, ChangesLengthsWhereUnicodeDoes) {
  EXPECT_EQ(lowerUnicodeText("ABC Größe ÄÖÜ"), "abc größe äöü");
  EXPECT_EQ(lowerUnicodeText("\xC8\xBA"), "\xE2\xB1\xA5");  // U+023A -> U+2C65, 2 bytes to 3
  EXPECT_EQ(lowerUnicodeText("\xE2\x84\xAA"), "k");          // Kelvin sign -> k, 3 bytes to 1
  EXPECT_EQ(lowerUnicodeText("a\x80\xFF"), "a\x80\xFF");     // stray bytes kept as they are
}

}  // namespace
}  // namespace mirsel
