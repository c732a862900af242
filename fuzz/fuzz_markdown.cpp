// Parses arbitrary bytes as Markdown (notes and help chapters), with and without bare web
// addresses as links, and checks the finished tree: parents and children agree, each kind stands
// only where it may, every block is closed and has given up its raw text. Then reads the bytes as
// rich text and writes it back three times over (text, document, text, ...): the last two texts
// must be equal.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "help/markdown.h"
#include "help/richmarkdown.h"

namespace {

bool isBlockKind(mirsel::MdNodeKind k) { return k == mirsel::MdNodeKind::blockQuote || k == mirsel::MdNodeKind::list || (k >= mirsel::MdNodeKind::paragraph && k <= mirsel::MdNodeKind::table); }
bool isInlineKind(mirsel::MdNodeKind k) { return k >= mirsel::MdNodeKind::text; }

bool placedWell(const mirsel::MdNode& parent, const mirsel::MdNode& child) {
  using namespace mirsel;
  switch (parent.kind) {
    case MdNodeKind::document:
    case MdNodeKind::blockQuote:
    case MdNodeKind::item: return isBlockKind(child.kind);
    case MdNodeKind::list: return child.kind == MdNodeKind::item;
    case MdNodeKind::table: return child.kind == MdNodeKind::tableRow;
    case MdNodeKind::tableRow: return child.kind == MdNodeKind::tableCell;
    case MdNodeKind::paragraph:
    case MdNodeKind::heading:
    case MdNodeKind::tableCell:
    case MdNodeKind::emph:
    case MdNodeKind::strong:
    case MdNodeKind::strike:
    case MdNodeKind::link:
    case MdNodeKind::image: return isInlineKind(child.kind);
    default: return false;
  }
}

void checkTree(const mirsel::MdNode& root) {
  if (root.kind != mirsel::MdNodeKind::document || root.parent) __builtin_trap();
  std::vector<const mirsel::MdNode*> stack{&root};
  while (!stack.empty()) {
    const mirsel::MdNode* n = stack.back();
    stack.pop_back();
    if (n->open || !n->content.empty()) __builtin_trap();
    for (const mirsel::MdNodePtr& c : n->children) {
      if (c->parent != n || !placedWell(*n, *c)) __builtin_trap();
      stack.push_back(c.get());
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (bool autolinks : {false, true}) {
    const mirsel::MdNodePtr doc = mirsel::parseMarkdown(text, autolinks);
    checkTree(*doc);
    (void)mirsel::textContent(*doc);
  }
  std::string written;
  std::string previous;
  std::string current(text);
  for (int round = 0; round < 3; ++round) {
    previous = written;
    written = mirsel::richDocToMarkdown(*mirsel::markdownToRichDoc(current));
    current = written;
  }
  if (written != previous) __builtin_trap();
  return 0;
}
