// The Markdown parser's own pieces: character references and HTML scanners, link reference
// definitions, the block pass and the inline pass. Used by the parser's files and its tests.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "help/markdown.h"

namespace mirsel {

// ---- Character references and HTML ----

// The packed table of named character references ("name=hex[,hex];" in byte order of the names).
std::string_view packedEntities();
// Builds the table once; lookups before the first parse build it on first use.
void buildEntityTable();
// The replacement text of a reference name (as written between "&" and ";"), empty when unknown.
std::string lookupEntity(std::string_view name);
struct EntityMatch {
  int32_t length = 0;  // 0: no reference at pos
  std::string replacement;
};
EntityMatch parseEntity(std::string_view text, size_t pos);
std::string unescapeString(std::string_view text);
int32_t htmlBlockStart(std::string_view line, bool inParagraph);
bool htmlBlockEnd(int32_t type, std::string_view line);
int32_t scanOpenTag(std::string_view text, size_t pos);
int32_t scanClosingTag(std::string_view text, size_t pos);
bool isBlockTag(std::string_view name);

constexpr bool isAsciiPunct(unsigned char c) {
  return (c >= 33 && c <= 47) || (c >= 58 && c <= 64) || (c >= 91 && c <= 96) || (c >= 123 && c <= 126);
}

// ---- Link reference definitions ----

struct LinkRef {
  std::string destination;
  std::string title;
};
using RefMap = std::unordered_map<std::string, LinkRef>;

struct LinkPart {
  int32_t length = -1;  // -1: none
  std::string value;
};

int32_t scanLinkLabel(std::string_view text, size_t pos);
size_t skipSpaceNewline(std::string_view text, size_t pos);
LinkPart parseLinkDestination(std::string_view text, size_t pos);
LinkPart parseLinkTitle(std::string_view text, size_t pos);
std::string normalizeLabel(std::string_view label);
int32_t parseReference(std::string_view text, size_t pos, RefMap& refMap);
bool resolveReferences(RefMap& refMap, MdNode& paragraph);

// ---- Block pass ----

struct BlockParser {
  MdNodePtr documentOwner;
  MdNode* document = nullptr;
  MdNode* tip = nullptr;
  MdNode* oldTip = nullptr;
  std::string line;
  int32_t lineNumber = 0;
  int32_t offset = 0;
  int32_t column = 0;
  int32_t nextNonspace = 0;
  int32_t nextNonspaceColumn = 0;
  int32_t indent = 0;
  bool indented = false;
  bool blank = false;
  bool partiallyConsumedTab = false;
  bool allClosed = false;
  MdNode* lastMatchedContainer = nullptr;
  RefMap refMap;
  // Blocks taken out of the tree during the current line, kept alive until the next one so that no
  // pointer of the parser dangles.
  std::vector<MdNodePtr> removed;
  // Where the last failed thematic-break scan of a line met a byte that no break holds.
  int32_t breakScanLine = 0;
  char breakScanChar = 0;
  int32_t breakScanFailedAt = 0;
  // Closed lists and items: whether the chain of their last children ends with a blank line.
  std::unordered_map<const MdNode*, bool> tailEndsBlank;

  BlockParser();
};

void incorporateLine(BlockParser& parser, std::string_view line);
void finalizeBlock(BlockParser& parser, MdNode* block);

std::vector<std::string> splitTableRow(std::string_view text);
// The column alignments of a delimiter row; empty when the text is none.
std::vector<CellAlign> parseDelimiterRow(std::string_view text);

// ---- Inline pass ----

void inlinePass(MdNode& document, const RefMap& refMap, bool autolinks);
void parseInlines(MdNode& node, std::string_view text, const RefMap& refMap, bool autolinks);
bool isUnicodeSpace(int32_t c);
bool isPunctuation(int32_t c);

}  // namespace mirsel
