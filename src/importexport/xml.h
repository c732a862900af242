// The XML reader of the file formats: a text becomes an element tree, and whatever goes wrong is
// collected as messages instead of stopping the read. It never raises.
//
// Files come from anywhere, so the reader holds what one text can make it do: character and
// entity references are decoded, entities declared inside the document are expanded under caps
// on their size and nesting, external entities and document type definitions are never read (an
// error is noted and the reference stays empty), elements nested past kXmlMaxDepth are dropped
// with everything inside them, and a node budget ends the read of a text that would build more.
// The tree is one flat array of nodes, so freeing it never recurses.
//
// Names, values and texts are views: of the document's own copy of the text where they stand
// there as written, and of its store of decoded texts where references or line breaks changed
// them. A document therefore moves but is never copied, and its views live as long as it does.
//
// A large document's memory (the copy of its text, its nodes, its attributes) is taken straight
// from the system in a few large blocks, asked to be backed by huge pages. Such a read costs a
// handful of page faults where 4 KiB pages cost thousands. When the document goes, a few of its
// blocks are kept for the next read, which reuses their pages without faulting: up to about a
// hundred megabytes as they are, more only marked free for the system to take back under memory
// pressure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace mirsel {

// Elements deeper than this are dropped (the root is at depth 1). Every walk over a tree can
// therefore recurse without a bound of its own.
inline constexpr int kXmlMaxDepth = 256;
// Nodes of all kinds one read builds.
inline constexpr int64_t kXmlMaxNodes = 4'000'000;
// Bytes that the expansion of declared entities may add to a document in all, and how deep one
// entity's text may name others.
inline constexpr int64_t kXmlMaxEntityBytes = int64_t{8} << 20;
inline constexpr int kXmlMaxEntityNesting = 8;
// Messages kept; later faults are counted but not described.
inline constexpr int kXmlMaxErrors = 100;

struct XmlBudget {
  int64_t nodes = kXmlMaxNodes;
  int64_t entityBytes = kXmlMaxEntityBytes;
};

enum XmlKind : uint8_t { xkElement = 0, xkText = 1, xkCData = 2, xkComment = 3 };

struct XmlAttr {
  std::string_view name;   // as written, with its prefix ("inkscape:label")
  std::string_view value;  // references decoded
};

// One node. Children are linked by index: firstChild, then nextSibling of each, -1 ending the list.
struct XmlNode {
  XmlKind kind = xkElement;
  int32_t parent = -1;
  int32_t firstChild = -1;
  int32_t lastChild = -1;
  int32_t nextSibling = -1;
  std::string_view name;  // an element's tag as written ("svg:path"); empty for other kinds
  std::string_view text;  // the decoded text of a text, character-data or comment node
  std::span<const XmlAttr> attrs;  // an element's attributes in the order written
};

// Gives back one block of a document's memory: mapped from the system when mappedBytes is not
// zero (kept for the next read while there is room), from operator new[] otherwise.
struct XmlBlockRelease {
  size_t mappedBytes = 0;
  void operator()(char* block) const noexcept;
};
using XmlBlock = std::unique_ptr<char[], XmlBlockRelease>;

struct XmlDocument {
  XmlDocument() = default;
  // A document that was moved from is empty: its nodes would otherwise point into blocks it no
  // longer owns.
  XmlDocument(XmlDocument&& other) noexcept;
  XmlDocument& operator=(XmlDocument&& other) noexcept;
  XmlDocument(const XmlDocument&) = delete;
  XmlDocument& operator=(const XmlDocument&) = delete;

  // The nodes in document order, the root element among them; they live in one of the blocks.
  std::span<XmlNode> nodes;
  int32_t root = -1;  // the root element, -1 when the text has none
  // "NAME(line, column) message", in the order found.
  std::vector<std::string> errors;

  // What the nodes and their views point into: the text as read (decoded in place where the
  // decoded form is no longer), the node array, blocks holding the attributes of many elements
  // each, and decoded texts that grew.
  std::vector<XmlBlock> blocks;
};

// Reads `text` (UTF-8). `docName` starts every message. Text made only of white space between
// tags is not kept; comments and text outside the root element are not kept either.
XmlDocument parseXml(std::string_view text, std::string_view docName = "xml", const XmlBudget& budget = {});
// How many texts parseXml has read in this process, on every thread: a reader of a large drawing
// reads it once, and a test can see that it did.
int64_t xmlTextsRead();

// The attribute's value, or the empty text when the element has none of that name.
std::string_view xmlAttr(const XmlNode& element, std::string_view name);
// Whether the element carries the attribute, even with an empty value.
bool xmlHasAttr(const XmlNode& element, std::string_view name);

// The text of the node's text and character-data descendants, in document order.
std::string xmlInnerText(const XmlDocument& doc, int32_t node);

}  // namespace mirsel
