// Rich text written as Markdown reads back into the same document: over the GFM examples, hostile
// inputs and seeded random documents. What Markdown cannot carry is taken off the document first
// (expectedAfterWriting); the text written a second time is stable; and cmark or cmark-gfm reads
// every text we write into the same tree as our parser.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "cmarkxml.h"
#include "help/richeditor.h"
#include "help/richmarkdown.h"
#include "support/testsupport.h"

namespace mirsel {
namespace {

// One character as it reads: its code point, style and the target it points at.
std::string charForm(const RichDoc& doc, const RichChar& c) {
  std::ostringstream o;
  o << c.rune << '/' << int(c.style);
  if (c.link >= 1 && static_cast<size_t>(c.link) <= doc.links.size()) {
    const RichLink& l = doc.links[static_cast<size_t>(c.link - 1)];
    o << (l.isImage ? "/img:" : "/link:") << l.url << '|' << l.title << '|' << l.alt;
  }
  return o.str();
}

std::string textForm(const RichDoc& doc, const RichText& t) {
  std::string s = "\"" + richCharsToText(t) + "\" [";
  for (const RichChar& c : t) s += charForm(doc, c) + " ";
  return s + "]";
}

// The document field by field, links resolved, list numbers in place of start values.
std::string docForm(const RichDoc& doc) {
  const std::vector<int32_t> numbers = listNumbers(doc);
  std::ostringstream o;
  for (size_t i = 0; i < doc.blocks.size(); ++i) {
    const RichBlock& b = *doc.blocks[i];
    o << "block " << i << " kind " << int(b.kind) << " level " << (b.kind == BlockKind::heading ? b.level : 0) << " lang \"" << b.lang << "\" quote " << b.quoteDepth << " items";
    for (const ListLevel& l : b.items) o << " {" << int(l.kind) << (l.kind == ListKind::task && l.checked ? " x" : "") << (l.continued ? " cont" : "") << "}";
    o << " number " << numbers[i] << "\n  " << textForm(doc, b.text) << "\n";
    for (const auto& row : b.rows) {
      o << "  row";
      for (const RichText& cell : row) o << " | " << textForm(doc, cell);
      o << "\n";
    }
    o << "  aligns";
    for (CellAlign a : b.aligns) o << ' ' << int(a);
    o << "\n";
  }
  return o.str();
}

// A space that is written as itself (not inside a code span or a link's brackets).
bool isLineSpace(const RichChar& c) { return c.rune == 32 && !(c.style & tsCode) && c.link == 0; }

// Spaces at the start of each paragraph line and at the end of the last are not written.
RichText withoutLineEdgeSpaces(const RichText& t) {
  RichText out;
  size_t start = 0;
  for (size_t i = 0; i <= t.size(); ++i) {
    if (i < t.size() && t[i].rune != 10) continue;
    // The runs of spaces and tabs at both edges keep their tabs only.
    auto edge = [&](size_t k) { return isLineSpace(t[k]) || (t[k].rune == 9 && t[k].link == 0 && !(t[k].style & (tsCode | tsHtml))); };
    size_t a = start, z = i;
    while (a < z && edge(a)) ++a;
    // A line ended by a break ends with its backslash, which keeps the white space before it; a
    // line end inside raw HTML is a plain one.
    if (i == t.size() || (t[i].style & tsHtml))
      while (z > a && edge(z - 1)) --z;
    for (size_t k = start; k < a; ++k)
      if (t[k].rune == 9) out.push_back(t[k]);
    out.insert(out.end(), t.begin() + static_cast<long>(a), t.begin() + static_cast<long>(z));
    for (size_t k = z; k < i; ++k)
      if (t[k].rune == 9) out.push_back(t[k]);
    if (i < t.size()) out.push_back(t[i]);
    start = i + 1;
  }
  return out;
}

// White space at the edges of a heading or cell, unless a code span, an emphasis or a link's
// brackets hold it.
RichText stripWriterSpace(RichText t) {
  auto bare = [](const RichChar& c) { return isWriterSpace(c.rune) && c.link == 0 && !(c.style & (tsCode | tsBold | tsItalic | tsStrike)); };
  while (!t.empty() && bare(t.back())) t.pop_back();
  size_t a = 0;
  while (a < t.size() && bare(t[a])) ++a;
  t.erase(t.begin(), t.begin() + static_cast<long>(a));
  return t;
}

// In a cell a line break is written as a space, outside any code span.
RichText lineBreaksAsSpaces(RichText t, bool inTable) {
  for (RichChar& c : t)
    if (c.rune == 10) {
      c.rune = 32;
      if (inTable) c.style &= static_cast<uint8_t>(~tsCode);
    }
  return t;
}

// Emphasis on white space at the edge of a phrase is not written; a line break is written as one,
// never inside a code span.
// A run of raw HTML is written with the emphasis of its first character.
void applyEffectiveStyles(RichText& t) {
  const std::vector<uint8_t> eff = effectiveStyles(t);
  for (size_t i = 0; i < t.size(); ++i) {
    t[i].style = eff[i];
    if (t[i].rune == 10) t[i].style &= static_cast<uint8_t>(~tsCode);
  }
  constexpr uint8_t kEmphasis = tsBold | tsItalic | tsStrike;
  for (size_t i = 1; i < t.size(); ++i)
    if ((t[i].style & tsHtml) && (t[i - 1].style & tsHtml) && t[i].link == t[i - 1].link)
      t[i].style = static_cast<uint8_t>((t[i].style & ~kEmphasis) | (t[i - 1].style & kEmphasis));
}

bool allWriterSpace(const RichText& t) {
  for (const RichChar& c : t)
    if (!isWriterSpace(c.rune)) return false;
  return true;
}

// Lines of code or HTML holding only white space are written empty (outside quotes, whose marks
// stand before them).
RichText blankLinesEmptied(const RichText& t) {
  RichText out;
  size_t start = 0;
  for (size_t i = 0; i <= t.size(); ++i) {
    if (i < t.size() && t[i].rune != 10) continue;
    bool blank = true;
    for (size_t j = start; j < i; ++j) blank = blank && isWriterSpace(t[j].rune);
    if (!blank) out.insert(out.end(), t.begin() + static_cast<long>(start), t.begin() + static_cast<long>(i));
    if (i < t.size()) out.push_back(t[i]);
    start = i + 1;
  }
  return out;
}

// What reading back the written text gives, by the losses of the writer.
RichDocRef expectedAfterWriting(const RichDoc& source) {
  RichDocRef doc = cloneRichDoc(source);
  normalizeDoc(*doc);
  for (RichBlockRef& b : doc->blocks) {
    std::erase(b->lang, '`');
    if ((b->kind == BlockKind::code || b->kind == BlockKind::html) && b->quoteDepth == 0) b->text = blankLinesEmptied(b->text);
    if (b->kind == BlockKind::heading) {
      b->text = lineBreaksAsSpaces(b->text, false);
      applyEffectiveStyles(b->text);
      b->text = stripWriterSpace(b->text);
    } else if (b->kind == BlockKind::paragraph) {
      applyEffectiveStyles(b->text);
      size_t end = b->text.size();
      while (end > 0 && (b->text[end - 1].rune == 10 || (isWriterSpace(b->text[end - 1].rune) && b->text[end - 1].link == 0 && !(b->text[end - 1].style & tsCode)))) --end;
      if (std::any_of(b->text.begin() + static_cast<long>(end), b->text.end(), [](const RichChar& c) { return c.rune == 10; })) b->text.resize(end);
      b->text = withoutLineEdgeSpaces(b->text);
      if (b->items.empty() && b->quoteDepth == 0 && allWriterSpace(b->text)) b->text = {{0xA0, 0, 0}};
    } else if (b->kind == BlockKind::table) {
      for (auto& row : b->rows) {
        row.resize(b->rows[0].size());
        for (RichText& cell : row) {
          applyEffectiveStyles(cell);
          cell = stripWriterSpace(lineBreaksAsSpaces(cell, true));
        }
      }
    }
  }
  // Empty paragraphs at the end are not written.
  while (doc->blocks.size() > 1) {
    const RichBlock& last = *doc->blocks.back();
    if (last.kind != BlockKind::paragraph || !last.items.empty() || last.quoteDepth != 0 || !allWriterSpace(last.text)) break;
    doc->blocks.pop_back();
  }
  if (doc->blocks.size() == 1 && doc->blocks[0]->kind == BlockKind::paragraph && doc->blocks[0]->items.empty() && doc->blocks[0]->quoteDepth == 0 &&
      allWriterSpace(doc->blocks[0]->text))
    doc->blocks[0]->text.clear();
  normalizeDoc(*doc);
  return doc;
}

RichDocRef readBack(const std::string& markdown) {
  RichDocRef doc = markdownToRichDoc(markdown);
  normalizeDoc(*doc);
  return doc;
}

// Checks one document; returns the first text written, for the oracles.
std::string checkRoundTrip(const RichDoc& source, const std::string& what) {
  const RichDocRef normal = cloneRichDoc(source);
  normalizeDoc(*normal);
  const RichDoc& doc = *normal;
  const std::string w1 = richDocToMarkdown(doc);
  const RichDocRef back = readBack(w1);
  const std::string expected = docForm(*expectedAfterWriting(doc)), got = docForm(*back);
  EXPECT_EQ(got, expected) << what << "\nwritten:\n" << w1;
  const std::string w2 = richDocToMarkdown(*back);
  EXPECT_EQ(richDocToMarkdown(*readBack(w2)), w2) << what << "\nfirst written:\n" << w1;
  return w1;
}

struct GeneratedDoc {
  std::mt19937 rng;
  explicit GeneratedDoc(unsigned seed) : rng(seed) {}

  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }

  RichText text(RichDoc& doc, bool inCode) {
    static const char* const kWords[] = {"a", "bc", "*", "_x_", "1.", "#", "-", "[y]", "`", "``", "\\", "<b>", "|", "&amp;", "(", ")",
                                         "!", "~", "+", "=", "\xC3\xA9", "\xC2\xA0", "12)", "]", "[", "<", ">", "x@y", "http:"};
    RichText t;
    const int words = pick(6);
    int link = 0;
    uint8_t style = 0;
    for (int w = 0; w < words; ++w) {
      if (!inCode) {
        if (pick(3) == 0) style = static_cast<uint8_t>(pick(16));
        if (pick(5) == 0) link = 0;
        if (pick(8) == 0) link = addRichLink(doc, {pick(2) ? "u" : "a b(c", pick(3) ? "" : "t\"q", false, ""});
        if (pick(12) == 0) {
          t.push_back({0xFFFC, static_cast<uint8_t>(style & ~(tsCode | tsHtml)), addRichLink(doc, {"p.png", pick(2) ? "" : "T", true, pick(2) ? "alt *x*" : ""})});
          continue;
        }
      }
      // Raw HTML at the start of a line would start an HTML block: it follows text on its line.
      const bool html = !inCode && pick(10) == 0 && !t.empty() && t.back().rune != 10 && t.back().rune != 32;
      const char* piece = html ? (pick(2) ? "<span>" : "<!-- c -->") : kWords[pick(static_cast<int>(std::size(kWords)))];
      const uint8_t wordStyle = inCode ? 0 : html ? static_cast<uint8_t>((style & ~tsCode) | tsHtml) : static_cast<uint8_t>(style & ~tsHtml);
      const RichText word = textToRichChars(piece, wordStyle, inCode ? 0 : link);
      t.insert(t.end(), word.begin(), word.end());
      const int sep = pick(6);
      const uint8_t sepStyle = inCode ? uint8_t(0) : static_cast<uint8_t>(style & ~tsHtml);
      if (sep < 3) t.push_back({32, sepStyle, inCode ? 0 : link});
      else if (sep == 3) t.push_back({10, sepStyle, inCode ? 0 : link});
    }
    return t;
  }

  RichDocRef make() {
    auto doc = std::make_shared<RichDoc>();
    const int blocks = 1 + pick(7);
    std::vector<ListLevel> items;
    int quote = 0;
    for (int i = 0; i < blocks; ++i) {
      auto b = std::make_shared<RichBlock>();
      const int kind = pick(10);
      b->kind = kind < 5 ? BlockKind::paragraph : kind == 5 ? BlockKind::heading : kind == 6 ? BlockKind::code : kind == 7 ? BlockKind::rule : kind == 8 ? BlockKind::table : BlockKind::paragraph;
      b->level = b->kind == BlockKind::heading ? 1 + pick(6) : 0;
      if (pick(3) == 0) quote = pick(3);
      b->quoteDepth = quote;
      if (pick(2) == 0) {
        if (pick(3) == 0 && !items.empty()) items.pop_back();
        // A restart of the numbering is written only where a new list begins.
        const bool newList = items.empty() && (doc->blocks.empty() || doc->blocks.back()->items.empty());
        if (pick(2) == 0 && items.size() < 3) items.push_back({static_cast<ListKind>(pick(3)), pick(2) == 0, newList && pick(4) == 0 ? pick(12) : 0, false});
        else if (!items.empty()) items.back().continued = pick(2) == 0;
        b->items = items;
        // A start value stands only on the first item of a list.
        for (ListLevel& l : items) l.continued = true, l.start = 0;
      } else {
        items.clear();
      }
      if (b->kind == BlockKind::code) {
        b->lang = pick(2) ? "" : "c`x";
        b->text = text(*doc, true);
      } else if (b->kind == BlockKind::table) {
        const int columns = 1 + pick(3);
        for (int r = 0; r < 1 + pick(3); ++r) {
          auto& row = b->rows.emplace_back();
          for (int c = 0; c < columns; ++c) row.push_back(text(*doc, false));
        }
        for (int c = 0; c < columns; ++c) b->aligns.push_back(static_cast<CellAlign>(pick(4)));
      } else if (b->kind != BlockKind::rule) {
        b->text = text(*doc, false);
        // An empty paragraph inside a quote or a list item is written as a blank line or a bare
        // marker, and comes back only where nothing follows it in its item or quote: Markdown has
        // no form for it (the examples' empty items are read and written above).
        if (b->kind == BlockKind::paragraph && (b->quoteDepth > 0 || !b->items.empty()) && allWriterSpace(b->text)) b->text.push_back({'a', 0, 0});
      }
      doc->blocks.push_back(b);
    }
    normalizeDoc(*doc);
    // Only a paragraph can open a task item in Markdown (the repairs may have opened new items).
    for (bool changed = true; changed;) {
      changed = false;
      for (RichBlockRef& b : doc->blocks)
        for (size_t k = 0; k < b->items.size(); ++k)
          if (b->kind != BlockKind::paragraph && b->items[k].kind == ListKind::task && !b->items[k].continued) b->items[k].kind = ListKind::bullet, changed = true;
      normalizeDoc(*doc);
    }
    return doc;
  }
};

std::vector<std::string> hostileRoundTripInputs() {
  auto rep = [](std::string_view piece, int times) {
    std::string s;
    for (int i = 0; i < times; ++i) s += piece;
    return s;
  };
  return {
      rep(">", 2000) + " a\n",
      rep("- ", 20000) + "a\n",
      rep("1. ", 3000) + "a\n",
      rep("*a ", 2000) + rep("b* ", 2000) + "\n",
      rep("**", 3000) + "x" + rep("**", 3000) + "\n",
      rep("[", 5000) + "a" + rep("](u)", 5000) + "\n",
      rep("![", 2000) + "a" + rep("](p)", 2000) + "\n",
      rep("`", 3000) + "a\n",
      rep("<b>a</b> ", 2000) + "\n",
      rep("- a\n  > b\n", 500),
      rep("| a | b |\n", 2) + "| --- | :-: |\n" + rep("| c | d |\n", 500),
      "a&nbsp;\n",
      "a\\&nbsp;\n",
      "a\n\n&nbsp;\n\n&nbsp;\n\nb\n",
  };
}

TEST(RichMarkdownRoundTrip, GfmExamplesReadBackTheSame) {
  const std::vector<mdtest::GfmExample> examples = mdtest::readGfmExamples();
  ASSERT_EQ(examples.size(), 673u);
  for (const mdtest::GfmExample& ex : examples) checkRoundTrip(*markdownToRichDoc(ex.markdown), "example " + std::to_string(ex.number) + ":\n" + ex.markdown);
}

TEST(RichMarkdownRoundTrip, HostileInputsReadBackTheSame) {
  for (const std::string& input : hostileRoundTripInputs()) checkRoundTrip(*markdownToRichDoc(input), input.substr(0, 60));
}

TEST(RichMarkdownRoundTrip, RandomDocumentsReadBackTheSame) {
  for (unsigned seed = 1; seed <= 2000; ++seed) {
    GeneratedDoc gen(seed);
    const RichDocRef doc = gen.make();
    checkRoundTrip(*doc, "seed " + std::to_string(seed) + "\n" + docForm(*doc));
    if (HasFailure()) break;
  }
}

}  // namespace
}  // namespace mirsel

namespace mirsel {
namespace {

// The oracles' own rules that what we write meets, each with an input on which it shows: the
// differences are taken off both trees before they are compared again.
struct OracleRule {
  const char* rule;
  const char* example;
  std::string (*normalize)(std::string xml);
};

std::string replacedAll(std::string s, const std::string& from, const std::string& to) {
  for (size_t at = 0; (at = s.find(from, at)) != std::string::npos; at += to.size()) s.replace(at, from.size(), to);
  return s;
}

// Task items become plain items, and check boxes read as text are dropped.
std::string tasksAsItems(std::string tree) {
  std::string out;
  std::istringstream in(tree);
  for (std::string line; std::getline(in, line);) {
    const size_t indent = line.find_first_not_of(' ');
    std::string body = indent == std::string::npos ? line : line.substr(indent);
    if (body.starts_with("tasklist ")) body = "item";
    if (body.starts_with("text|[x] ") || body.starts_with("text|[ ] ")) body = "text|" + body.substr(9);
    if (body == "text|") continue;
    out += line.substr(0, indent == std::string::npos ? 0 : indent) + body + "\n";
  }
  return out;
}

std::string withoutTightness(std::string xml) {
  xml = replacedAll(xml, " tight=true", "");
  return replacedAll(xml, " tight=false", "");
}

const OracleRule kOracleRules[] = {
    {"cmark-gfm reads no task marker in an item inside a block quote", "> - [x] a\n", tasksAsItems},
    {"a blank line after a thematic break in an item makes the list loose", "- ***\n\n  a\n", withoutTightness},
};

// The XML trees of a comparison's report, ours with the extensions and cmark-gfm's.
std::pair<std::string, std::string> reportTrees(const std::string& report) {
  const std::string oursHead = "ours (extensions):\n", theirsHead = "cmark-gfm:\n";
  const size_t a = report.find(oursHead), b = report.find(theirsHead, a == std::string::npos ? 0 : a);
  if (a == std::string::npos || b == std::string::npos) return {};
  return {report.substr(a + oursHead.size(), b - a - oursHead.size()), report.substr(b + theirsHead.size())};
}

// Examples where our parser's rules part from cmark's (reviewed with the parser): comments.
const int kCommentExamples[] = {645, 646};

TEST(RichMarkdownRoundTrip, OracleRulesShowOnTheirExamples) {
  testsupport::ScratchDir dir("md-rules");
  for (const OracleRule& r : kOracleRules) {
    SCOPED_TRACE(r.rule);
    const mdtest::CmarkComparison c = mdtest::compareWithCmark(r.example, dir.str("rule.md"));
    ASSERT_FALSE(c.agrees);
    const auto [ours, theirs] = reportTrees(c.report);
    EXPECT_EQ(r.normalize(ours), r.normalize(theirs));
  }
}

// What we write is standard Markdown: cmark (cmark-gfm where the extensions occur) reads it into
// the same tree as our parser, over the texts the round trip writes.
TEST(RichMarkdownRoundTrip, CmarkReadsWhatWeWriteTheSame) {
  testsupport::ScratchDir dir("md-written");
  std::vector<std::pair<std::string, std::string>> written;
  for (const mdtest::GfmExample& ex : mdtest::readGfmExamples()) {
    if (std::find(std::begin(kCommentExamples), std::end(kCommentExamples), ex.number) != std::end(kCommentExamples)) continue;
    const RichDocRef doc = markdownToRichDoc(ex.markdown);
    normalizeDoc(*doc);
    written.emplace_back("example " + std::to_string(ex.number), richDocToMarkdown(*doc));
  }
  for (unsigned seed = 1; seed <= 100; ++seed) written.emplace_back("seed " + std::to_string(seed), richDocToMarkdown(*GeneratedDoc(seed).make()));
  int disagreements = 0;
  for (const auto& [what, text] : written) {
    const mdtest::CmarkComparison c = mdtest::compareWithCmark(text, dir.str("written.md"));
    if (c.agrees) continue;
    auto [ours, theirs] = reportTrees(c.report);
    for (const OracleRule& r : kOracleRules) {
      ours = r.normalize(ours);
      theirs = r.normalize(theirs);
    }
    if (ours.empty() || ours != theirs) {
      ++disagreements;
      ADD_FAILURE() << what << " written as:\n" << text << "\n" << c.report;
    }
  }
  EXPECT_EQ(disagreements, 0);
}

}  // namespace
}  // namespace mirsel
