// The XML reader: the tree it builds, the references it decodes, and how it reads a text that is
// not well formed. Hostile texts are in svghostile_test.cpp.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "importexport/xml.h"

namespace mirsel {
namespace {

// The element children of a node, by index.
std::vector<const XmlNode*> elementChildren(const XmlDocument& doc, int32_t id) {
  std::vector<const XmlNode*> out;
  for (int32_t c = doc.nodes[static_cast<size_t>(id)].firstChild; c >= 0; c = doc.nodes[static_cast<size_t>(c)].nextSibling)
    if (doc.nodes[static_cast<size_t>(c)].kind == xkElement) out.push_back(&doc.nodes[static_cast<size_t>(c)]);
  return out;
}

TEST(Xml, BuildsTheTreeInDocumentOrder) {
  XmlDocument doc = parseXml(
      "<?xml version=\"1.0\"?>\n<!-- before -->\n<svg:svg xmlns:svg=\"x\" width='10mm'>\n"
      "  <g id=\"a\"><path d=\"M0 0\"/>text<![CDATA[<raw> & stuff]]><!-- note --></g>\n"
      "  <rect/>\n</svg:svg>\n",
      "svg");
  EXPECT_TRUE(doc.errors.empty()) << doc.errors[0];
  ASSERT_GE(doc.root, 0);
  const XmlNode& root = doc.nodes[static_cast<size_t>(doc.root)];
  EXPECT_EQ(root.name, "svg:svg");
  EXPECT_EQ(xmlAttr(root, "width"), "10mm");
  EXPECT_EQ(xmlAttr(root, "height"), "");
  EXPECT_FALSE(xmlHasAttr(root, "height"));
  auto kids = elementChildren(doc, doc.root);
  ASSERT_EQ(kids.size(), 2u);
  EXPECT_EQ(kids[0]->name, "g");
  EXPECT_EQ(kids[1]->name, "rect");
  // The g holds an element, a text, character data and a comment, in that order.
  std::vector<XmlKind> kinds;
  std::vector<std::string> texts;
  for (int32_t c = kids[0]->firstChild; c >= 0; c = doc.nodes[static_cast<size_t>(c)].nextSibling) {
    kinds.push_back(doc.nodes[static_cast<size_t>(c)].kind);
    texts.emplace_back(doc.nodes[static_cast<size_t>(c)].text);
  }
  EXPECT_EQ(kinds, (std::vector<XmlKind>{xkElement, xkText, xkCData, xkComment}));
  EXPECT_EQ(texts[1], "text");
  EXPECT_EQ(texts[2], "<raw> & stuff");
  EXPECT_EQ(texts[3], " note ");
  EXPECT_EQ(xmlInnerText(doc, doc.root), "text<raw> & stuff");
  EXPECT_EQ(kids[0]->parent, doc.root);
}

TEST(Xml, DecodesReferencesAndDeclaredEntities) {
  struct Case {
    const char* xml;
    const char* attr;  // the value of a's attribute v
    const char* text;  // the inner text of the root
  } cases[] = {
      {"<a v=\"&lt;&gt;&amp;&apos;&quot;\">&lt;b&gt;</a>", "<>&'\"", "<b>"},
      {"<a v=\"&#65;&#x42;&#x20AC;\">&#233;</a>", "AB\xE2\x82\xAC", "\xC3\xA9"},
      // Line breaks and tabs written in a value are blanks; written as references they stay.
      {"<a v=\"1\n2\t3&#10;4\">x\r\ny\rz</a>", "1 2 3\n4", "x\ny\nz"},
      // Other control bytes are kept as they stand; the value is long enough to be scanned in
      // blocks of sixteen.
      {"<a v=\"a\x0B" "b\x0C" "c\x01 sixteen bytes or\tmore\r\n\">t</a>", "a\x0B" "b\x0C" "c\x01 sixteen bytes or more  ",
       "t"},
      {"<!DOCTYPE a [<!ENTITY ns \"http://w\"><!ENTITY two \"&ns;/&ns;\">]><a v=\"&two;\">&ns;</a>",
       "http://w/http://w", "http://w"},
      // An unknown entity and a bare ampersand are read as they stand.
      {"<a v=\"&nope; a & b\">&nope;</a>", "&nope; a & b", "&nope;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.xml);
    XmlDocument doc = parseXml(c.xml);
    ASSERT_GE(doc.root, 0);
    EXPECT_EQ(xmlAttr(doc.nodes[static_cast<size_t>(doc.root)], "v"), c.attr);
    EXPECT_EQ(xmlInnerText(doc, doc.root), c.text);
  }
}

// The tree views text it owns: the caller's text may go, and the document may move, while every
// name, value and text stays whole, including values decoded in place beside ones left as written
// and values that grew past their reference.
TEST(Xml, TheTreeOutlivesTheTextAndMoves) {
  auto text = std::make_unique<std::string>(
      "<!DOCTYPE r [<!ENTITY long \"a long replacement\">]>"
      "<r a=\"&lt;&amp;\" b=\"plain\" c=\"x\ty\" d=\"&long;\">t&amp;u<k e=\"\"/>v\r\nw</r>");
  XmlDocument first = parseXml(*text);
  text->assign(text->size(), '#');
  text.reset();
  XmlDocument doc = std::move(first);
  // What was moved from is empty rather than a second view of the same blocks.
  EXPECT_TRUE(first.nodes.empty());
  EXPECT_EQ(first.root, -1);
  ASSERT_TRUE(doc.errors.empty()) << doc.errors[0];
  const XmlNode& r = doc.nodes[static_cast<size_t>(doc.root)];
  EXPECT_EQ(r.name, "r");
  ASSERT_EQ(r.attrs.size(), 4u);
  const std::pair<std::string_view, std::string_view> want[] = {
      {"a", "<&"}, {"b", "plain"}, {"c", "x y"}, {"d", "a long replacement"}};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(r.attrs[i].name, want[i].first);
    EXPECT_EQ(r.attrs[i].value, want[i].second);
  }
  EXPECT_EQ(xmlInnerText(doc, doc.root), "t&uv\nw");
  auto kids = elementChildren(doc, doc.root);
  ASSERT_EQ(kids.size(), 1u);
  EXPECT_TRUE(xmlHasAttr(*kids[0], "e"));
}

// Attributes are kept in blocks shared by many elements; a tag that starts near the end of one,
// or that alone holds more than a block, keeps all its attributes in order.
TEST(Xml, AttributesOfManyElementsStayWithTheirElement) {
  for (int perTag : {3, 7, 5000}) {
    SCOPED_TRACE(perTag);
    std::string text = "<r>";
    const int tags = perTag > 100 ? 2 : 1500;
    for (int t = 0; t < tags; ++t) {
      text += "<e";
      for (int a = 0; a < perTag; ++a) text += " a" + std::to_string(a) + "=\"" + std::to_string(t * 10000 + a) + "\"";
      text += "/>";
    }
    text += "</r>";
    XmlDocument doc = parseXml(text);
    ASSERT_TRUE(doc.errors.empty()) << doc.errors[0];
    auto kids = elementChildren(doc, doc.root);
    ASSERT_EQ(kids.size(), static_cast<size_t>(tags));
    for (int t = 0; t < tags; ++t) {
      const XmlNode& e = *kids[static_cast<size_t>(t)];
      ASSERT_EQ(e.attrs.size(), static_cast<size_t>(perTag));
      for (int a = 0; a < perTag; ++a) {
        ASSERT_EQ(e.attrs[static_cast<size_t>(a)].name, "a" + std::to_string(a));
        ASSERT_EQ(e.attrs[static_cast<size_t>(a)].value, std::to_string(t * 10000 + a));
      }
    }
  }
}

TEST(Xml, FaultsAreListedAndTheTreeIsKept) {
  struct Case {
    const char* xml;
    const char* tree;   // element names depth-first, "/" closing a level
    const char* error;  // a part of the first message
  } cases[] = {
      {"<a><b></a>", "a b / /", "'b' is not closed"},
      {"<a><b></c></b></a>", "a b / /", "does not match"},
      {"<a><b>", "a b / /", "not closed at the end"},
      {"<a x=1 y></a>", "a /", "no quoted value"},
      {"<a x=\"1\" x=\"2\"/>", "a /", "given twice"},
      {"<a/><b/>", "a /", "after the root"},
      {"text only", "", "text before the root"},
      {"", "", "no root element"},
      {"<a><!-- open", "a /", "unclosed comment"},
      {"<a x=\"open", "a /", "unclosed attribute"},
      {"<a>< b</a>", "a /", "starts no tag"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.xml);
    XmlDocument doc = parseXml(c.xml, "svg");
    std::string tree;
    auto walk = [&](auto&& self, int32_t id) -> void {
      tree.append(doc.nodes[static_cast<size_t>(id)].name).append(" ");
      for (const XmlNode* k : elementChildren(doc, id)) self(self, static_cast<int32_t>(k - doc.nodes.data()));
      tree += "/ ";
    };
    if (doc.root >= 0) walk(walk, doc.root);
    if (!tree.empty()) tree.pop_back();
    EXPECT_EQ(tree, c.tree);
    ASSERT_FALSE(doc.errors.empty());
    EXPECT_NE(doc.errors[0].find(c.error), std::string::npos) << doc.errors[0];
    EXPECT_EQ(doc.errors[0].substr(0, 4), "svg(");
  }
}

// A name is kept once per tag, the first value holding: names that share a length and a first
// byte are still told apart, and a tag of many attributes finds its duplicates as well.
TEST(Xml, AnAttributeNameCountsOncePerTag) {
  std::string many = "<a";
  for (int i = 0; i < 20; ++i) many += " n" + std::to_string(i) + "=\"" + std::to_string(i) + "\"";
  many += " n3=\"again\" n21=\"21\"/>";
  struct Case {
    std::string xml;
    std::string attrs;  // name=value of the root's attributes, in order
    bool twice;         // whether a name given twice is reported
  } cases[] = {
      {"<a ab=\"1\" ac=\"2\" b=\"3\" aa=\"4\"/>", "ab=1 ac=2 b=3 aa=4", false},
      {"<a x=\"1\" y=\"2\" width=\"3\" x=\"4\" y=\"5\"/>", "x=1 y=2 width=3", true},
      {"<a x=\"1\"/>", "x=1", false},
      {many, "", true},
  };
  for (int i = 0; i < 20; ++i) cases[3].attrs += "n" + std::to_string(i) + "=" + std::to_string(i) + " ";
  cases[3].attrs += "n21=21";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.xml);
    XmlDocument doc = parseXml(c.xml);
    ASSERT_GE(doc.root, 0);
    std::string attrs;
    for (const XmlAttr& a : doc.nodes[static_cast<size_t>(doc.root)].attrs)
      attrs.append(a.name).append("=").append(a.value).append(" ");
    if (!attrs.empty()) attrs.pop_back();
    EXPECT_EQ(attrs, c.attrs);
    EXPECT_EQ(!doc.errors.empty() && doc.errors[0].find("given twice") != std::string::npos, c.twice);
  }
}

// A text may end inside a name or a run of white space; the reader stops at its end and reads
// nothing after it. Each text sits in a buffer of its own size, so a read past it is caught.
TEST(Xml, ATextEndingInsideANameOrAGapIsReadToItsEnd) {
  struct Case {
    const char* xml;
    const char* error;  // a part of the first message
  } cases[] = {
      {"<abc", "unclosed tag at the end"},
      {"<a b", "the attribute 'b' has no value"},
      {"<a b=\"1\" c  ", "the attribute 'c' has no value"},
      {"<a>  \n\t ", "not closed at the end"},
      {"<a></a", "an end tag without its '>'"},
      {"<a>text<b", "unclosed tag at the end"},
      {"name", "text before the root"},
      {"  ", "no root element"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.xml);
    const size_t size = std::strlen(c.xml);
    auto exact = std::make_unique<char[]>(size);
    std::memcpy(exact.get(), c.xml, size);
    XmlDocument doc = parseXml(std::string_view(exact.get(), size));
    ASSERT_FALSE(doc.errors.empty());
    EXPECT_NE(doc.errors[0].find(c.error), std::string::npos) << doc.errors[0];
  }
}

// Texts denser than a drawing: more nodes and attributes per byte than the first blocks are sized
// for, large enough for blocks mapped from the system. The nodes move to larger blocks and the
// attributes go on in further ones; a document read while another is alive gets blocks of its
// own, and one read after another is gone gets the kept blocks without anything of the first.
TEST(Xml, DenseTextsOneAfterAnotherKeepTheirOwnTrees) {
  auto dense = [](int elements, char tag) {
    std::string text = "<r>";
    for (int i = 0; i < elements; ++i)
      text += std::string("<") + tag + " a=\"" + std::to_string(i) + "\" b=\"\" c=\"&amp;\"/>t";
    return text + "</r>";
  };
  auto check = [](const XmlDocument& doc, int elements, char tag) {
    ASSERT_TRUE(doc.errors.empty()) << doc.errors[0];
    ASSERT_EQ(doc.nodes.size(), 2 * static_cast<size_t>(elements) + 1);
    int i = 0;
    for (int32_t c = doc.nodes[static_cast<size_t>(doc.root)].firstChild; c >= 0;
         c = doc.nodes[static_cast<size_t>(c)].nextSibling, ++i) {
      const XmlNode& e = doc.nodes[static_cast<size_t>(c)];
      c = e.nextSibling;
      ASSERT_GE(c, 0);
      ASSERT_EQ(doc.nodes[static_cast<size_t>(c)].text, "t");
      ASSERT_EQ(e.name, std::string(1, tag));
      ASSERT_EQ(e.parent, doc.root);
      ASSERT_EQ(e.attrs.size(), 3u);
      ASSERT_EQ(e.attrs[0].value, std::to_string(i));
      ASSERT_EQ(e.attrs[1].name, "b");
      ASSERT_EQ(e.attrs[1].value, "");
      ASSERT_EQ(e.attrs[2].value, "&");
    }
    ASSERT_EQ(i, elements);
  };
  const int many = 150'000, fewer = 90'000;
  {
    XmlDocument first = parseXml(dense(many, 'e'));
    check(first, many, 'e');
    XmlDocument second = parseXml(dense(fewer, 'f'));
    check(second, fewer, 'f');
    check(first, many, 'e');
  }
  XmlDocument third = parseXml(dense(fewer, 'g'));
  check(third, fewer, 'g');
}

TEST(Xml, MessagesNameLineAndColumn) {
  XmlDocument doc = parseXml("<a>\n  <b>\n</a>", "svg");
  ASSERT_FALSE(doc.errors.empty());
  EXPECT_EQ(doc.errors[0], "svg(3, 1) the element 'b' is not closed");
}

TEST(Xml, OutsideFilesAreNeverRead) {
  XmlDocument doc = parseXml(
      "<!DOCTYPE a SYSTEM \"/etc/passwd\" [<!ENTITY x SYSTEM \"/etc/passwd\"><!ENTITY % p SYSTEM \"/etc/hosts\">"
      "%p;]><a v=\"&x;\">&x;</a>");
  ASSERT_GE(doc.root, 0);
  EXPECT_EQ(xmlAttr(doc.nodes[static_cast<size_t>(doc.root)], "v"), "");
  EXPECT_EQ(xmlInnerText(doc, doc.root), "");
  std::string all;
  for (const std::string& e : doc.errors) all += e + "\n";
  EXPECT_NE(all.find("outside document type definition is not read"), std::string::npos) << all;
  EXPECT_NE(all.find("'x' names an outside file"), std::string::npos) << all;
  EXPECT_NE(all.find("parameter entities are not read"), std::string::npos) << all;
}

TEST(Xml, DeepNestingIsCutAtTheCap) {
  std::string text;
  for (int i = 0; i < 300; ++i) text += "<g id=\"" + std::to_string(i) + "\">";
  text += "<path/>";
  for (int i = 0; i < 300; ++i) text += "</g>";
  text += "";
  XmlDocument doc = parseXml("<svg>" + text + "<rect/></svg>");
  int depth = 0;
  for (int32_t id = doc.root; id >= 0; ++depth) {
    auto kids = elementChildren(doc, id);
    id = kids.empty() ? -1 : static_cast<int32_t>(kids[0] - doc.nodes.data());
  }
  EXPECT_EQ(depth, kXmlMaxDepth);
  // The rect after the dropped elements is still read.
  auto top = elementChildren(doc, doc.root);
  ASSERT_EQ(top.size(), 2u);
  EXPECT_EQ(top[1]->name, "rect");
  ASSERT_EQ(doc.errors.size(), 1u);
  EXPECT_NE(doc.errors[0].find("nested deeper than 256"), std::string::npos);
}

TEST(Xml, TheNodeBudgetEndsTheRead) {
  std::string text = "<a>";
  for (int i = 0; i < 100; ++i) text += "<b/>";
  text += "</a>";
  XmlBudget budget;
  budget.nodes = 10;
  XmlDocument doc = parseXml(text, "xml", budget);
  EXPECT_EQ(doc.nodes.size(), 10u);
  ASSERT_FALSE(doc.errors.empty());
  EXPECT_NE(doc.errors[0].find("more nodes"), std::string::npos);
}

// Whether the system backs memory with huge pages when asked.
// A drawing of tens of megabytes takes the blocks mapped from the system: it is read whole, its
// values decoded in place. The page faults are reported, not checked: whether the system finds
// huge pages for the blocks depends on its memory at the time (the benchmark measures them).
TEST(Xml, ALargeDrawingIsReadWhole) {
  std::string text = "<svg>\n";
  int paths = 0;
  while (text.size() < (size_t{24} << 20))
    text += "  <path id=\"p" + std::to_string(paths++) + "\" d=\"M 1,2 L 3,4\" style=\"a&amp;b\"/>\n";
  text += "</svg>\n";
  rusage before{}, after{};
  getrusage(RUSAGE_THREAD, &before);
  XmlDocument doc = parseXml(text);
  getrusage(RUSAGE_THREAD, &after);
  ASSERT_TRUE(doc.errors.empty()) << doc.errors[0];
  ASSERT_EQ(doc.nodes.size(), static_cast<size_t>(paths) + 1);
  for (int i : {0, paths / 2, paths - 1}) {
    const XmlNode& p = doc.nodes[static_cast<size_t>(i) + 1];
    EXPECT_EQ(p.name, "path");
    EXPECT_EQ(xmlAttr(p, "id"), "p" + std::to_string(i));
    EXPECT_EQ(xmlAttr(p, "style"), "a&b");
  }
  const size_t treeBytes = text.size() + doc.nodes.size() * sizeof(XmlNode) + 3 * static_cast<size_t>(paths) * sizeof(XmlAttr);
  std::printf("read faulted %ld pages; the tree spans %zu pages of 4 KiB\n", after.ru_minflt - before.ru_minflt,
              treeBytes / 4096);
}

TEST(Xml, ErrorsStopBeingListedAtTheCap) {
  std::string text = "<a>";
  for (int i = 0; i < 1000; ++i) text += "</x>";
  text += "</a>";
  XmlDocument doc = parseXml(text);
  ASSERT_EQ(doc.errors.size(), static_cast<size_t>(kXmlMaxErrors));
  EXPECT_NE(doc.errors.back().find("too many errors"), std::string::npos);
}

}  // namespace
}  // namespace mirsel
