// Markdown to rich text: the syntax tree flattened into blocks of styled characters. Both walks run
// on explicit stacks, since a note's tree may be nested as deep as its text allows. The list items
// around the current block are one stack pushed and popped as items open and close; the items not
// yet marked continued are always the innermost ones, so marking them all is one index.
#include <string>
#include <vector>

#include "base/text.h"
#include "help/markdown.h"
#include "help/richmarkdown.h"

namespace mirsel {
namespace {

// Parses a Markdown text and lays its tree out as the flat block list of a RichDoc. convertBlocks
// walks the containers and keeps the quote depth and open items in one ListContext,
// convertLeafBlock makes the blocks, and convertInlines fills their text with characters that
// carry a style and a link number, 0 meaning no link. newRichBlock copies the context into a block
// and then marks the open items continued, so at most the first block made in an item shows it as
// new. Blocks must therefore be made in document order.
struct ListContext {
  int32_t quoteDepth = 0;
  std::vector<ListLevel> items;
  size_t firstFresh = 0;  // items from here on are not continued

  void markContinued() { firstFresh = items.size(); }
};

RichBlockRef newRichBlock(BlockKind kind, ListContext& ctx) {
  auto block = std::make_shared<RichBlock>();
  block->kind = kind;
  block->quoteDepth = ctx.quoteDepth;
  block->items = ctx.items;
  // With two items open and firstFresh at 1, the outer item is marked continued and the inner one
  // is shown as newly opened.
  for (size_t k = 0; k < block->items.size(); ++k) block->items[k].continued = k < ctx.firstFresh;
  ctx.markContinued();
  return block;
}

// The style change of an inline HTML tag read as style; returns false for other HTML.
bool htmlTagStyle(const std::string& raw, uint8_t& style, bool& lineBreak) {
  const std::string tag = lowerText(raw);
  lineBreak = false;
  struct TagEffect {
    const char* tag;
    uint8_t set, clear;
  };
  static const TagEffect kTags[] = {
      {"<b>", tsBold, 0},     {"<strong>", tsBold, 0},     {"</b>", 0, tsBold},       {"</strong>", 0, tsBold},
      {"<i>", tsItalic, 0},   {"<em>", tsItalic, 0},       {"</i>", 0, tsItalic},     {"</em>", 0, tsItalic},
      {"<s>", tsStrike, 0},   {"<strike>", tsStrike, 0},   {"<del>", tsStrike, 0},    {"</s>", 0, tsStrike},
      {"</strike>", 0, tsStrike}, {"</del>", 0, tsStrike},
  };
  if (tag == "<br>" || tag == "<br/>" || tag == "<br />") {
    lineBreak = true;
    return true;
  }
  // The whole tag must match, in either case: "<B>" turns bold on, but a tag with attributes is
  // not recognised. A closing tag clears its bit even when the style came from Markdown emphasis
  // around it.
  for (const TagEffect& t : kTags) {
    if (tag == t.tag) {
      style = static_cast<uint8_t>((style | t.set) & ~t.clear);
      return true;
    }
  }
  return false;
}

void convertInlines(RichDoc& doc, const MdNode& parent, RichText& out) {
  struct Frame {
    const MdNode* node;
    size_t next;
    uint8_t style;  // changed by style tags for the following siblings
    int32_t link;
  };
  std::vector<Frame> stack{{&parent, 0, 0, 0}};
  while (!stack.empty()) {
    Frame& f = stack.back();
    if (f.next >= f.node->children.size()) {
      stack.pop_back();
      continue;
    }
    // next is advanced before the switch, because pushing a child frame may move the stack's
    // storage and leave f dangling. style and link are copied out below for the same reason.
    const MdNode& c = *f.node->children[f.next++];
    const uint8_t style = f.style;
    const int32_t link = f.link;
    switch (c.kind) {
      case MdNodeKind::text: {
        const RichText chars = textToRichChars(c.literal, style, link);
        out.insert(out.end(), chars.begin(), chars.end());
        break;
      }
      case MdNodeKind::softBreak: out.push_back({32, style, link}); break;
      case MdNodeKind::hardBreak: out.push_back({10, style, link}); break;
      case MdNodeKind::code: {
        const RichText chars = textToRichChars(c.literal, static_cast<uint8_t>(style | tsCode), link);
        out.insert(out.end(), chars.begin(), chars.end());
        break;
      }
      case MdNodeKind::emph: stack.push_back({&c, 0, static_cast<uint8_t>(style | tsItalic), link}); break;
      case MdNodeKind::strong: stack.push_back({&c, 0, static_cast<uint8_t>(style | tsBold), link}); break;
      case MdNodeKind::strike: stack.push_back({&c, 0, static_cast<uint8_t>(style | tsStrike), link}); break;
      // The link's children carry its own number in place of the one around them, and keep the
      // style.
      case MdNodeKind::link: {
        const int32_t index = addRichLink(doc, {c.destination, c.linkTitle, false, ""});
        stack.push_back({&c, 0, style, index});
        break;
      }
      // A picture becomes a single object character. Its children are not walked; their plain text
      // is kept as the link's alt text.
      case MdNodeKind::image: {
        const int32_t index = addRichLink(doc, {c.destination, c.linkTitle, true, textContent(c)});
        out.push_back({0xFFFC, style, index});
        break;
      }
      // A style tag changes the frame it stands in, so it lasts until its closing tag or the end
      // of the parent node: in "*a<b>b*c" the c is not bold. Tags not read as style stay in the
      // text, marked tsHtml.
      case MdNodeKind::htmlInline: {
        uint8_t changed = style;
        bool lineBreak = false;
        if (htmlTagStyle(c.literal, changed, lineBreak)) {
          if (lineBreak) out.push_back({10, style, link});
          else f.style = changed;
        } else {
          const RichText chars = textToRichChars(c.literal, static_cast<uint8_t>(style | tsHtml), link);
          out.insert(out.end(), chars.begin(), chars.end());
        }
        break;
      }
      default: break;
    }
  }
}

// Takes off one line feed at most, so "a\n" gives "a" while a code block ending in a blank line
// keeps that line.
std::string withoutFinalLf(const std::string& s) {
  if (!s.empty() && s.back() == '\n') return s.substr(0, s.size() - 1);
  return s;
}

// A leaf block of the tree as one block; false for container kinds.
bool convertLeafBlock(RichDoc& doc, const MdNode& node, ListContext& ctx) {
  RichBlockRef block;
  switch (node.kind) {
    case MdNodeKind::paragraph:
      block = newRichBlock(BlockKind::paragraph, ctx);
      convertInlines(doc, node, block->text);
      break;
    case MdNodeKind::heading:
      block = newRichBlock(BlockKind::heading, ctx);
      block->level = node.headingLevel;
      convertInlines(doc, node, block->text);
      break;
    case MdNodeKind::thematicBreak: block = newRichBlock(BlockKind::rule, ctx); break;
    case MdNodeKind::codeBlock:
      block = newRichBlock(BlockKind::code, ctx);
      block->lang = node.info;
      block->text = textToRichChars(withoutFinalLf(node.literal), 0, 0);
      break;
    case MdNodeKind::htmlBlock:
      block = newRichBlock(BlockKind::html, ctx);
      block->text = textToRichChars(node.literal, 0, 0);
      break;
    case MdNodeKind::table:
      block = newRichBlock(BlockKind::table, ctx);
      block->aligns = node.aligns;
      for (const MdNodePtr& row : node.children) {
        if (row->kind != MdNodeKind::tableRow) continue;
        std::vector<RichText>& cells = block->rows.emplace_back();
        for (const MdNodePtr& cell : row->children) {
          if (cell->kind != MdNodeKind::tableCell) continue;
          // The new cell is filled before another is added, since growing the vector could move
          // the cells and break the reference.
          convertInlines(doc, *cell, cells.emplace_back());
        }
      }
      break;
    case MdNodeKind::document:
    case MdNodeKind::blockQuote:
    case MdNodeKind::list:
    case MdNodeKind::item: return false;
    default: return true;  // nothing for other kinds
  }
  doc.blocks.push_back(std::move(block));
  return true;
}

// A task state takes precedence over the list's type, so a check box in a numbered list gives a
// task level.
ListLevel itemLevel(const MdNode& list, const MdNode& item, size_t index) {
  ListLevel level;
  if (item.taskState == 0 || item.taskState == 1) level.kind = ListKind::task;
  else if (list.listType == ltOrdered) level.kind = ListKind::ordered;
  level.checked = item.taskState == 1;
  // Only the first item of an ordered list carries the start number. A start of 0 is stored as -1,
  // so the two are not confused with an unset or ordinary value by passing 0 on.
  if (index == 0 && list.listType == ltOrdered) level.start = list.listStart == 0 ? -1 : list.listStart;
  return level;
}

void emptyParagraph(RichDoc& doc, ListContext& ctx) { doc.blocks.push_back(newRichBlock(BlockKind::paragraph, ctx)); }

void convertBlocks(RichDoc& doc, const MdNode& root) {
  ListContext ctx;
  struct Frame {
    const MdNode* node;
    size_t next;
  };
  std::vector<Frame> stack;
  // Opens a container: its own part of the context and its empty form.
  auto enter = [&](const MdNode& node, const MdNode* parent, size_t index) {
    if (node.kind == MdNodeKind::blockQuote) {
      ctx.quoteDepth += 1;
      // An empty quote has no leaf to make a block for it, so without this paragraph it would
      // vanish from the document. The same holds for an empty item below.
      if (node.children.empty()) emptyParagraph(doc, ctx);
    } else if (node.kind == MdNodeKind::item) {
      // The level is pushed before the empty paragraph is made, so that the paragraph belongs to
      // the item.
      ctx.items.push_back(parent ? itemLevel(*parent, node, index) : ListLevel{});
      if (node.children.empty()) emptyParagraph(doc, ctx);
    }
    stack.push_back({&node, 0});
  };
  enter(root, nullptr, 0);
  while (!stack.empty()) {
    Frame& f = stack.back();
    const MdNode& node = *f.node;
    // The frame is back on top once a child has been dealt with. From then on the open items count
    // as continued, even if that child produced no block.
    if (f.next > 0 && (node.kind == MdNodeKind::blockQuote || node.kind == MdNodeKind::item)) ctx.markContinued();
    if (f.next >= node.children.size()) {
      stack.pop_back();
      // node refers to the tree and not to the popped frame, so it may still be read here.
      if (node.kind == MdNodeKind::blockQuote) ctx.quoteDepth -= 1;
      if (node.kind == MdNodeKind::item) {
        ctx.items.pop_back();
        // Brings firstFresh back within the shortened stack. Left at 1 after the only item closed,
        // it would make the next item look continued from its first block.
        ctx.markContinued();
      }
      continue;
    }
    // Advanced before enter, which may move the frames when it pushes.
    const size_t index = f.next++;
    const MdNode& child = *node.children[index];
    if (node.kind == MdNodeKind::list) {
      if (child.kind == MdNodeKind::item) enter(child, &node, index);
      continue;
    }
    // Of the kinds convertLeafBlock refuses, only quotes and lists are entered here; an item
    // outside a list is skipped with all it holds.
    if (!convertLeafBlock(doc, child, ctx) && child.kind != MdNodeKind::item && child.kind != MdNodeKind::document) enter(child, &node, index);
  }
}

}  // namespace

RichDocRef markdownToRichDoc(std::string_view markdown) {
  auto doc = std::make_shared<RichDoc>();
  const MdNodePtr tree = parseMarkdown(markdown, true);
  convertBlocks(*doc, *tree);
  // Text that yields no blocks still gives a document with one default block, so the result is
  // never without a block.
  if (doc->blocks.empty()) doc->blocks.push_back(std::make_shared<RichBlock>());
  return doc;
}

}  // namespace mirsel
