// Hostile Markdown (notes come from project files): deep nesting, long runs and many constructs
// must parse without a stack overflow or quadratic time, and agree with cmark where our rules do;
// the agreement is checked on smaller forms of each input, whose cmark XML stays small.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "cmarkxml.h"
#include "help/markdown.h"
#include "help/richdoc.h"
#include "support/testsupport.h"

namespace mirsel {
namespace {

using mdtest::compareWithCmark;

std::string repeated(std::string_view piece, int times) {
  std::string s;
  s.reserve(piece.size() * static_cast<size_t>(times));
  for (int i = 0; i < times; ++i) s += piece;
  return s;
}

std::string backtickRuns(int longest) {
  std::string s;
  for (int n = 1; n <= longest; ++n) s += std::string(static_cast<size_t>(n), '`') + "a";
  return s;
}

std::string references(int count) {
  std::string defs, uses;
  for (int i = 0; i < count; ++i) {
    defs += "[r" + std::to_string(i) + "]: /u" + std::to_string(i) + "\n";
    uses += "[r" + std::to_string(i) + "] ";
  }
  return uses + "\n\n" + defs;
}

// The nesting depth along the last children from the root, and the innermost node.
std::pair<int, const MdNode*> lastChain(const MdNode& root) {
  int depth = 0;
  const MdNode* n = &root;
  while (!n->children.empty()) {
    n = n->children.back().get();
    ++depth;
  }
  return {depth, n};
}

int countKind(const MdNode& root, MdNodeKind kind) {
  int count = 0;
  std::vector<const MdNode*> stack{&root};
  while (!stack.empty()) {
    const MdNode* n = stack.back();
    stack.pop_back();
    if (n->kind == kind) ++count;
    for (const MdNodePtr& c : n->children) stack.push_back(c.get());
  }
  return count;
}

struct HostileCase {
  const char* name;
  std::function<std::string(int)> make;  // the input at a scale (1 the full size)
  int smallScale;                        // divides the full size for the comparison with cmark
  bool autolinks;
  const char* differs;                   // the rule by which we part from the oracle, or null
  std::function<void(const MdNode&, const std::string&)> check;
};

TEST(MarkdownHostile, HostileInputsParseAndAgreeWithCmark) {
  const HostileCase cases[] = {
      {"100,000 nested quotes", [](int s) { return std::string(static_cast<size_t>(100000 / s), '>') + " a\n"; }, 500, false, nullptr,
       [](const MdNode& doc, const std::string&) {
         auto [depth, inner] = lastChain(doc);
         EXPECT_EQ(countKind(doc, MdNodeKind::blockQuote), 100000);
         EXPECT_EQ(depth, 100002);
         EXPECT_EQ(inner->literal, "a");
       }},
      {"20,000 nested list items", [](int s) { return repeated("- ", 20000 / s) + "a\n"; }, 100, false, nullptr,
       [](const MdNode& doc, const std::string&) {
         EXPECT_EQ(countKind(doc, MdNodeKind::item), 20000);
         EXPECT_EQ(lastChain(doc).second->literal, "a");
       }},
      {"100,000 [ then ]", [](int s) { return std::string(static_cast<size_t>(100000 / s), '[') + std::string(static_cast<size_t>(100000 / s), ']'); },
       100, false, nullptr,
       [](const MdNode& doc, const std::string& text) {
         ASSERT_EQ(doc.children.size(), 1u);
         EXPECT_EQ(textContent(doc), text);
       }},
      {"50,000 [ then as many links", [](int s) { return std::string(static_cast<size_t>(50000 / s), '[') + repeated("[a](b) ", 50000 / s); },
       100, false, nullptr,
       [](const MdNode& doc, const std::string&) { EXPECT_EQ(countKind(doc, MdNodeKind::link), 50000); }},
      {"50,000 nested emphases and images", [](int s) {
         return repeated("*a ", 50000 / s) + repeated("a* ", 50000 / s) + "\n\n" + repeated("![", 50000 / s) + "x" + repeated("](y)", 50000 / s);
       }, 500, false, nullptr,
       [](const MdNode& doc, const std::string&) {
         EXPECT_EQ(countKind(doc, MdNodeKind::emph), 50000);
         EXPECT_EQ(countKind(doc, MdNodeKind::image), 50000);
         EXPECT_EQ(lastChain(doc).first, 50002);  // paragraph, images, text
       }},
      {"backtick runs of every length to 3,000", [](int s) { return backtickRuns(3000 / s); }, 30, false, nullptr,
       [](const MdNode& doc, const std::string& text) {
         EXPECT_EQ(countKind(doc, MdNodeKind::code), 0);
         EXPECT_EQ(textContent(doc), text);
       }},
      {"*a then **b", [](int s) { return repeated("*a ", 50000 / s) + repeated("**b ", 50000 / s); }, 500, false, nullptr,
       [](const MdNode& doc, const std::string& text) {
         std::string letters;
         for (char c : text)
           if (c != '*' && c != ' ') letters += c;
         std::string ours;
         for (char c : textContent(doc))
           if (c != '*' && c != ' ') ours += c;
         EXPECT_EQ(ours, letters);
       }},
      {"(www.a_ with autolinks", [](int s) { return repeated("(www.a_", 100000 / s); }, 1000, true,
       "the host ends only at \"/\", \"?\" or \"#\"; cmark-gfm ends it at \"(\"",
       [](const MdNode& doc, const std::string& text) {
         // The first candidate runs to the end: its host has no "/", "?" or "#" to end it, and its
         // part after the last "." is "a" once the final "_" is trimmed.
         EXPECT_EQ(countKind(doc, MdNodeKind::link), 1);
         EXPECT_EQ(textContent(doc), text);
       }},
      {"10,000 references each used", [](int s) { return references(10000 / s); }, 100, false, nullptr,
       [](const MdNode& doc, const std::string&) {
         ASSERT_EQ(doc.children.size(), 1u);
         const MdNode& p = *doc.children[0];
         EXPECT_EQ(countKind(p, MdNodeKind::link), 10000);
         EXPECT_EQ(p.children[0]->destination, "/u0");
         EXPECT_EQ(p.children[2 * 9999]->destination, "/u9999");
       }},
      {"unclosed comment block", [](int s) { return "<!--\n" + repeated("a <b>\n", 100000 / s); }, 1000, false, nullptr,
       [](const MdNode& doc, const std::string&) {
         ASSERT_EQ(doc.children.size(), 1u);
         EXPECT_EQ(doc.children[0]->kind, MdNodeKind::htmlBlock);
       }},
      {"unclosed CDATA block", [](int s) { return "<![CDATA[\n" + repeated("a\n", 100000 / s); }, 1000, false, nullptr,
       [](const MdNode& doc, const std::string&) {
         ASSERT_EQ(doc.children.size(), 1u);
         EXPECT_EQ(doc.children[0]->kind, MdNodeKind::htmlBlock);
       }},
      {"unclosed inline comments", [](int s) { return repeated("x <!-- <![CDATA[ <? <!a\n", 100000 / s); }, 1000, false, nullptr,
       [](const MdNode& doc, const std::string&) {
         ASSERT_EQ(doc.children.size(), 1u);
         EXPECT_EQ(countKind(doc, MdNodeKind::htmlInline), 0);
       }},
  };
  testsupport::ScratchDir dir("md-hostile");
  for (const HostileCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text = c.make(1);
    const MdNodePtr doc = parseMarkdown(text, c.autolinks);
    c.check(*doc, text);
    const std::string smallText = c.make(c.smallScale);
    const mdtest::CmarkComparison small = c.autolinks ? mdtest::compareWithCmarkGfm(smallText, dir.str("small.md"))
                                                      : compareWithCmark(smallText, dir.str("small.md"));
    if (c.differs) EXPECT_FALSE(small.agrees) << c.differs;
    else EXPECT_TRUE(small.agrees) << small.report;
  }
}

// True for text that strict UTF-8 decoding accepts (no surrogates, nothing past U+10FFFF, no
// over-long forms).
bool isValidUtf8(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    size_t n;
    uint32_t cp;
    if (c < 0x80) { ++i; continue; }
    if (c >= 0xC2 && c <= 0xDF) n = 2, cp = c & 0x1F;
    else if (c >= 0xE0 && c <= 0xEF) n = 3, cp = c & 0x0F;
    else if (c >= 0xF0 && c <= 0xF4) n = 4, cp = c & 0x07;
    else return false;
    if (i + n > s.size()) return false;
    for (size_t k = 1; k < n; ++k) {
      const unsigned char d = static_cast<unsigned char>(s[i + k]);
      if ((d & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (d & 0x3F);
    }
    if ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += n;
  }
  return true;
}

TEST(MarkdownHostile, NulBytesAndInvalidUtf8AreWrittenBackAsValidUtf8) {
  // NUL, a stray continuation byte, a lead byte cut short, a surrogate, a value past U+10FFFF, a
  // five-byte form and 0xFF.
  const std::string text = std::string("a\0b \x80 \xC3", 7) + "\n\n\xED\xA0\x80 \xF7\xBF\xBF\xBF \xF8\x88\x80\x80\x80 \xFF *x\0*\n" +
                           std::string("`\0`", 3);
  const MdNodePtr doc = parseMarkdown(text, true);
  const std::string content = textContent(*doc);
  EXPECT_EQ(content.find('\0'), std::string::npos);
  EXPECT_NE(content.find("a\xEF\xBF\xBD" "b"), std::string::npos);
  const std::string back = richCharsToText(textToRichChars(content, 0, 0));
  EXPECT_TRUE(isValidUtf8(back)) << back;
  EXPECT_NE(back.find("a\xEF\xBF\xBD" "b"), std::string::npos);
}

}  // namespace
}  // namespace mirsel
