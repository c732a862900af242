// The Markdown syntax tree and its one entry, parseMarkdown: CommonMark with pipe tables, task
// items, strikethrough and (when asked) bare web addresses as links. Parsing never fails: what is
// not valid syntax stays text.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "help/richdoc.h"

namespace mirsel {

enum class MdNodeKind : uint8_t {
  document = 0,
  blockQuote = 1,
  list = 2,
  item = 3,
  paragraph = 4,
  heading = 5,
  thematicBreak = 6,
  codeBlock = 7,
  htmlBlock = 8,
  table = 9,
  tableRow = 10,
  tableCell = 11,
  text = 12,
  softBreak = 13,
  hardBreak = 14,
  code = 15,
  emph = 16,
  strong = 17,
  strike = 18,
  link = 19,
  image = 20,
  htmlInline = 21,
};

enum MdListType : uint8_t { ltBullet = 0, ltOrdered = 1 };

struct MdNode;
using MdNodePtr = std::unique_ptr<MdNode>;

// A node owns its children; parent is a back link. Notes come from project files, so a tree may be
// nested as deep as its text allows: nothing walks it by recursion, freeing included.
struct MdNode {
  MdNodeKind kind = MdNodeKind::document;
  std::vector<MdNodePtr> children;
  MdNode* parent = nullptr;
  std::string literal;
  int32_t headingLevel = 0;
  std::string info;
  bool fenced = false;
  MdListType listType = ltBullet;
  int32_t listStart = 0;
  char delimiter = 0;
  char bulletChar = 0;
  bool tight = false;
  int32_t taskState = -1;
  std::string destination;
  std::string linkTitle;
  std::vector<CellAlign> aligns;
  bool isHeader = false;
  bool open = true;
  bool lastLineBlank = false;
  std::string content;
  char fenceChar = 0;
  int32_t fenceLength = 0;
  int32_t fenceOffset = 0;
  int32_t htmlBlockType = 0;
  int32_t markerOffset = 0;
  int32_t padding = 0;
  int32_t startLine = 0;

  MdNode() = default;
  MdNode(const MdNode&) = delete;
  MdNode& operator=(const MdNode&) = delete;
  ~MdNode();
};

MdNodePtr newMdNode(MdNodeKind kind);
// Appends the child and returns it.
MdNode* appendChild(MdNode& parent, MdNodePtr child);
// Takes the node out of its parent's children and hands it back; empty when it has no parent.
MdNodePtr unlinkNode(MdNode* node);
MdNode* lastChild(const MdNode& node);
// The plain text of a node: literals of text, code and inline HTML, a space per soft break, LF per
// hard break.
std::string textContent(const MdNode& node);

// Parses a whole Markdown text; autolinks turns bare web addresses ("www.", "http://", "https://")
// into links.
MdNodePtr parseMarkdown(std::string_view text, bool autolinks);

}  // namespace mirsel
