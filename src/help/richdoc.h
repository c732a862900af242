// The rich-text document: the one model of formatted text (help chapters, project notes, printed
// notes). Flat: blocks in reading order, each recording the quotes and list items around it, and
// text as one record per code point with its own style bits and link, so that editing by index never
// splits or merges runs.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace mirsel {

enum class BlockKind : uint8_t { paragraph = 0, heading = 1, code = 2, rule = 3, table = 4, html = 5 };
enum class ListKind : uint8_t { bullet = 0, ordered = 1, task = 2 };
enum CellAlign : uint8_t { caNone = 0, caLeft = 1, caCenter = 2, caRight = 3 };

// Style bits of a RichChar.
enum TextStyle : uint8_t { tsBold = 1, tsItalic = 2, tsStrike = 4, tsCode = 8, tsHtml = 16 };

struct ListLevel {
  ListKind kind = ListKind::bullet;
  bool checked = false;
  // On the first item of a numbered list only: n > 0 restarts the numbering at n, -1 at 0; 0 counts
  // on from the previous item.
  int32_t start = 0;
  bool continued = false;  // a later block of the same item
};

struct RichChar {
  int32_t rune = 0;  // U+FFFC an inline image, LF a hard line break
  uint8_t style = 0;
  int32_t link = 0;  // 1-based index into the document's links, 0 for none
};

struct RichLink {
  std::string url;
  std::string title;
  bool isImage = false;
  std::string alt;
};

using RichText = std::vector<RichChar>;

struct RichBlock {
  BlockKind kind = BlockKind::paragraph;
  int32_t level = 0;
  std::string lang;
  int32_t quoteDepth = 0;
  std::vector<ListLevel> items;
  RichText text;
  std::vector<std::vector<RichText>> rows;  // row 0 is the header row
  std::vector<CellAlign> aligns;
};

struct RichDoc {
  std::vector<std::shared_ptr<RichBlock>> blocks;
  std::vector<RichLink> links;
};

using RichDocRef = std::shared_ptr<RichDoc>;
using RichBlockRef = std::shared_ptr<RichBlock>;

// Drops one reference; a null reference is ignored.
void releaseRichDoc(RichDocRef& doc);

// An independent deep copy of a block.
RichBlockRef copyRichBlock(const RichBlock& block);

// One RichChar per code point of the text by decodeUtf8At (never fails), all with the style and link.
RichText textToRichChars(std::string_view text, uint8_t style, int32_t link);

// The text of rich characters as valid UTF-8 (a surrogate or a value past U+10FFFF becomes U+FFFD).
std::string richCharsToText(const RichText& chars);

// Appends a copy of the link and returns its 1-based index.
int32_t addRichLink(RichDoc& doc, const RichLink& link);

// The number shown for each block's innermost numbered list item, 0 where it has none.
std::vector<int32_t> listNumbers(const RichDoc& doc);

}  // namespace mirsel
