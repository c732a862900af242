// The Markdown syntax tree's operations and the parse entry.
#include "help/markdown_internal.h"

namespace mirsel {

// Builds, changes and frees the nodes of a Markdown tree, and turns a text into such a tree. A
// parent owns its children through its vector while a child holds a plain pointer back, so
// appendChild and unlinkNode change both sides together. parseMarkdown feeds the text to the block
// parser line by line, closes the blocks still open, and then runs the inline pass, which comes
// last because a link may be used before its reference is defined.
MdNode::~MdNode() {
  // Children are freed from an explicit stack: a tree nested as deep as its text allows must not
  // free itself by recursion.
  std::vector<MdNodePtr> pending = std::move(children);
  while (!pending.empty()) {
    MdNodePtr node = std::move(pending.back());
    pending.pop_back();
    for (MdNodePtr& child : node->children) pending.push_back(std::move(child));
    // The pointers left here are null after the moves. Without the clear, the node's own
    // destructor would take them up and dereference null.
    node->children.clear();
  }
}

MdNodePtr newMdNode(MdNodeKind kind) {
  MdNodePtr node = std::make_unique<MdNode>();
  node->kind = kind;
  return node;
}

MdNode* appendChild(MdNode& parent, MdNodePtr child) {
  child->parent = &parent;
  parent.children.push_back(std::move(child));
  return parent.children.back().get();
}

// Hands ownership to the caller, so dropping the result frees the whole subtree. A null node or
// one without a parent gives null.
MdNodePtr unlinkNode(MdNode* node) {
  if (!node || !node->parent) return nullptr;
  std::vector<MdNodePtr>& siblings = node->parent->children;
  for (auto it = siblings.begin(); it != siblings.end(); ++it) {
    if (it->get() == node) {
      MdNodePtr owned = std::move(*it);
      siblings.erase(it);
      owned->parent = nullptr;
      return owned;
    }
  }
  node->parent = nullptr;
  return nullptr;
}

MdNode* lastChild(const MdNode& node) { return node.children.empty() ? nullptr : node.children.back().get(); }

std::string textContent(const MdNode& node) {
  std::string out;
  std::vector<const MdNode*> stack{&node};
  while (!stack.empty()) {
    const MdNode* n = stack.back();
    stack.pop_back();
    switch (n->kind) {
      case MdNodeKind::text:
      case MdNodeKind::code:
      case MdNodeKind::htmlInline: out += n->literal; break;
      case MdNodeKind::softBreak: out += ' '; break;
      case MdNodeKind::hardBreak: out += '\n'; break;
      default:
        // Pushed in reverse so that the first child is popped first and the text comes out in
        // document order.
        for (auto it = n->children.rbegin(); it != n->children.rend(); ++it) stack.push_back(it->get());
        break;
    }
  }
  return out;
}

MdNodePtr parseMarkdown(std::string_view text, bool autolinks) {
  BlockParser parser;
  std::string normal;
  std::string_view lines = text;
  // Text without a carriage return is read in place, with no copy. Otherwise "a\r\nb\rc" becomes
  // "a\nb\nc", and normal must outlive the lines view set on it.
  if (text.find('\r') != std::string_view::npos) {
    normal.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '\r') {
        normal += '\n';
        if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
      } else {
        normal += text[i];
      }
    }
    lines = normal;
  }
  size_t start = 0;
  // A final line feed ends the last line and starts no new one: "a\n" is one line, and empty text
  // is none.
  while (start < lines.size()) {
    size_t end = lines.find('\n', start);
    if (end == std::string_view::npos) end = lines.size();
    incorporateLine(parser, lines.substr(start, end - start));
    start = end + 1;
  }
  while (parser.tip) finalizeBlock(parser, parser.tip);
  parser.removed.clear();
  inlinePass(*parser.document, parser.refMap, autolinks);
  return std::move(parser.documentOwner);
}

}  // namespace mirsel
