// Our parser against Debian's cmark (CommonMark core) and cmark-gfm (with the table, strikethrough,
// autolink and tasklist extensions), compared in cmark's XML form, over the 673 examples that
// cmark-gfm ships with its documentation, and over mixtures made from them.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "cmarkxml.h"
#include "help/markdown.h"
#include "support/testsupport.h"

namespace mirsel {
namespace {

using mdtest::canonicalCmarkXml;
using mdtest::cmarkXml;
using testsupport::runTool;

using mdtest::readGfmExamples;
using mdtest::GfmExample;

// Examples where our rules decide otherwise than cmark and cmark-gfm, each with the rule.
const std::map<int, const char*> kDecidedOtherwise = {
    {645, "a comment runs from \"<!--\" to the first \"-->\", whatever it holds"},
    {646, "\"<!-->\" and \"<!--->\" are complete comments"},
};

TEST(MarkdownDiff, GfmExamplesAgreeWithCmark) {
  const std::vector<GfmExample> examples = readGfmExamples();
  ASSERT_EQ(examples.size(), 673u);
  testsupport::ScratchDir dir("md-examples");
  int disagreements = 0;
  for (const GfmExample& ex : examples) {
    const mdtest::CmarkComparison c = mdtest::compareWithCmark(ex.markdown, dir.str("example.md"));
    const bool listed = kDecidedOtherwise.contains(ex.number);
    if (!c.agrees && !listed) {
      ++disagreements;
      ADD_FAILURE() << "example " << ex.number << " (" << ex.section << ") disagrees:\n"
                    << ex.markdown << "\n" << c.report;
    }
    if (c.agrees && listed) ADD_FAILURE() << "example " << ex.number << " agrees but is listed as decided otherwise";
  }
  EXPECT_EQ(disagreements, 0);
}

// A document made of pieces of the examples: whole examples, some of their lines, and those put in
// block quotes, list items or indented, so that the constructs meet in ways the examples do not
// show.
std::string mixture(const std::vector<GfmExample>& examples, std::mt19937& rng) {
  static const char* const kPrefixes[] = {"", "", "", "> ", "- ", "1. ", "  ", "    ", "* ", ">> ", "- > ", "\t"};
  std::uniform_int_distribution<size_t> pickExample(0, examples.size() - 1);
  std::uniform_int_distribution<int> pieces(2, 5), coin(0, 3);
  std::uniform_int_distribution<size_t> pickPrefix(0, std::size(kPrefixes) - 1);
  std::string doc;
  for (int i = pieces(rng); i > 0; --i) {
    const std::string& source = examples[pickExample(rng)].markdown;
    std::vector<std::string> lines;
    for (size_t start = 0; start < source.size();) {
      const size_t end = source.find('\n', start);
      lines.push_back(source.substr(start, end - start));
      start = end + 1;
    }
    const std::string prefix = kPrefixes[pickPrefix(rng)];
    const bool partial = coin(rng) == 0 && lines.size() > 1;
    const size_t first = partial ? std::uniform_int_distribution<size_t>(0, lines.size() - 1)(rng) : 0;
    for (size_t k = first; k < lines.size(); ++k) doc += prefix + lines[k] + "\n";
    if (coin(rng) == 0) doc += "\n";
  }
  return doc;
}

// Mixtures where the oracles go by their own rules, each with the rule, by round. Longer runs of
// mixtures meet these kinds only: comments as above; task markers of an item opened on its parent's
// line; lazy lines and blank lines in items, whose leading white space cmark keeps; a paragraph of
// only reference definitions, or a blank line after a thematic break, in a list's tightness; an
// underline under only reference definitions; a tab before a line end, which stays; bare e-mail
// addresses, which are not links; and a title followed by other text on its line, which is dropped.
const std::map<int, const char*> kMixturesDecidedOtherwise = {
    {2, "\"<!-->\" is a complete comment"},
    {9, "a task marker is read in the first paragraph of any item, also of an item opened on its parent's line"},
    {31, "a lazy continuation line loses its leading white space like every paragraph line"},
    {46, "a task marker is read in the first paragraph of any item, also of an item opened on its parent's line"},
    {57, "a paragraph of only reference definitions leaves nothing behind, so it cannot make its list loose"},
    {73, "a lazy continuation line loses its leading white space like every paragraph line"},
    {103, "a task marker is read in the first paragraph of any item, also of an item opened on its parent's line"},
    {152, "a comment runs from \"<!--\" to the first \"-->\", whatever it holds"},
};

TEST(MarkdownDiff, MixturesOfExamplesAgreeWithCmark) {
  const std::vector<GfmExample> examples = readGfmExamples();
  ASSERT_FALSE(examples.empty());
  testsupport::ScratchDir dir("md-mix");
  std::mt19937 rng(185);
  int disagreements = 0;
  for (int round = 0; round < 200; ++round) {
    const std::string doc = mixture(examples, rng);
    const mdtest::CmarkComparison c = mdtest::compareWithCmark(doc, dir.str("mixture.md"));
    const bool listed = kMixturesDecidedOtherwise.contains(round);
    if (!c.agrees && !listed) {
      ++disagreements;
      ADD_FAILURE() << "mixture " << round << " disagrees:\n" << doc << "\n" << c.report;
    }
    if (c.agrees && listed) ADD_FAILURE() << "mixture " << round << " agrees but is listed as decided otherwise";
  }
  EXPECT_EQ(disagreements, 0);
}

// Inputs on which our rules and the oracles part ways, each with the rule and the tree we make; the
// oracles are checked to disagree, so that the list stays true.
TEST(MarkdownDiff, DecidedOtherwiseByOurRules) {
  const struct {
    const char* rule;
    const char* markdown;
    bool autolinks;
    const char* tree;
  } cases[] = {
      {"\"search\" is a block tag: its HTML block interrupts a paragraph", "a\n<search>\nb\n", false,
       "(doc (p \"a\") (html 6 \"<search>\nb\"))"},
      {"an underline under only reference definitions is tried as the next start, a thematic break", "[a]: /u\n---\n", false,
       "(doc (hr))"},
      {"a task marker is read in an item opened on its parent's line", "- - [ ] a\n", true, "(doc (ul - (item (ul - (item [ ] (p \"a\"))))))"},
      {"a lazy line loses its leading white space", "> [x]: /u\n  c\n", false, "(doc (quote (p \"c\")))"},
      {"a blank line in an item keeps none of its white space", "- ```\n  a\n\t\n  ```\n", false, "(doc (ul - (item (code \"a\n\n\"))))"},
      {"a paragraph of only reference definitions leaves nothing to make a list loose", "* b\n\n  [x]: /url\n# c\n", false,
       "(doc (ul * (item (p \"b\"))) (h1 \"c\"))"},
      {"a blank line after a thematic break in an item separates two blocks", "* ---\n\n  b\n* c\n", false,
       "(doc (ul * loose (item (hr) (p \"b\")) (item (p \"c\"))))"},
      {"a title followed by other text on its line is dropped", "[a]: /u\n\"t\" ok\n\n[a]\n", false,
       "(doc (p \"\"t\" ok\") (p (link /u \"a\")))"},
      {"a tab before a line end stays", "a\t\nb\n", false, "(doc (p \"a\t\" ~ \"b\"))"},
      {"bare e-mail addresses are not links", "a@b.c\n", true, "(doc (p \"a@b.c\"))"},
      {"currency signs are among the 40 punctuation ranges", "x*\xE2\x82\xAC*\n", false, "(doc (p \"x*\xE2\x82\xAC*\"))"},
      {"\"<!-->\" is a complete comment", "a <!--> b\n", false, "(doc (p \"a \" (raw \"<!-->\") \" b\"))"},
      {"an autolink loses a whole entity-like ending", "www.a.com/&x1;\n", true,
       "(doc (p (link http://www.a.com/ \"www.a.com/\") \"&x1;\"))"},
      {"an underscore may stand in the host but after its last \".\"", "http://a_b.c\n", true,
       "(doc (p (link http://a_b.c \"http://a_b.c\")))"},
  };
  testsupport::ScratchDir dir("md-otherwise");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rule);
    EXPECT_EQ(mdtest::compactTree(*parseMarkdown(c.markdown, c.autolinks)), c.tree);
    const std::string file = dir.str("case.md");
    EXPECT_FALSE(c.autolinks ? mdtest::compareWithCmarkGfm(c.markdown, file).agrees : mdtest::compareWithCmark(c.markdown, file).agrees);
  }
}

}  // namespace
}  // namespace mirsel
