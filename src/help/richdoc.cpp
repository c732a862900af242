// The rich-text document's shared operations: copying, decoding, links and list numbering.
#include "help/richdoc.h"

#include "base/utf8.h"

namespace mirsel {

void releaseRichDoc(RichDocRef& doc) { doc.reset(); }

RichBlockRef copyRichBlock(const RichBlock& block) { return std::make_shared<RichBlock>(block); }

RichText textToRichChars(std::string_view text, uint8_t style, int32_t link) {
  RichText out;
  // A code point takes at least one byte, so the byte count is room enough.
  out.reserve(text.size());
  for (size_t pos = 0; pos < text.size();) {
    const Utf8Char c = decodeUtf8At(text, pos);
    out.push_back({c.codePoint, style, link});
    pos += static_cast<size_t>(c.length);
  }
  return out;
}

std::string richCharsToText(const RichText& chars) {
  std::string out;
  out.reserve(chars.size());
  for (const RichChar& c : chars) appendValidUtf8(out, c.rune);
  return out;
}

int32_t addRichLink(RichDoc& doc, const RichLink& link) {
  doc.links.push_back(link);
  // Link numbers start at 1: the first link added returns 1, and 0 is never given to a link.
  return static_cast<int32_t>(doc.links.size());
}

std::vector<int32_t> listNumbers(const RichDoc& doc) {
  // Blocks that are not ordered items keep 0.
  std::vector<int32_t> numbers(doc.blocks.size(), 0);
  std::vector<int32_t> counters;
  std::vector<ListKind> kinds;
  int32_t lastQuoteDepth = -1;
  for (size_t b = 0; b < doc.blocks.size(); ++b) {
    const RichBlock& block = *doc.blocks[b];
    // A change of quote depth ends the lists that were running, so numbering does not carry on
    // across the edge of a quote.
    if (block.quoteDepth != lastQuoteDepth) {
      counters.clear();
      kinds.clear();
      lastQuoteDepth = block.quoteDepth;
    }
    const size_t shared = std::min(kinds.size(), block.items.size());
    for (size_t j = 0; j < shared; ++j) {
      // A level of another kind ends the old list there, together with everything nested in it.
      if (kinds[j] != block.items[j].kind) {
        kinds.resize(j);
        counters.resize(j);
        break;
      }
    }
    for (size_t k = 0; k < block.items.size(); ++k) {
      const ListLevel& level = block.items[k];
      if (kinds.size() < k + 1) {
        kinds.push_back(level.kind);
        counters.push_back(0);
      }
      // Only the innermost level can start an item. A positive start sets the number, a negative
      // one sets 0, and 0 counts on: starts of 5 and 0 give 5 and 6. Deeper counters are then
      // dropped, so a list nested under the new item begins again at 1.
      if (k + 1 == block.items.size() && !level.continued) {
        if (level.start > 0) counters[k] = level.start;
        else if (level.start < 0) counters[k] = 0;
        else counters[k] += 1;
        kinds.resize(k + 1);
        counters.resize(k + 1);
      }
    }
    // A continued block gets the number of the item it belongs to, as its counter has not moved.
    if (!block.items.empty() && block.items.back().kind == ListKind::ordered) numbers[b] = counters[block.items.size() - 1];
    if (block.items.empty()) {
      kinds.clear();
      counters.clear();
    }
  }
  return numbers;
}

}  // namespace mirsel
