// Paste.
#include "help/richpaste.h"

#include <algorithm>
#include <memory>
#include <string>

#include "help/richinline.h"
#include "help/richmarkdown.h"

namespace mirsel {
namespace {

// Puts pasted text at the caret as one undo step, choosing among four routes by the kind of block
// the caret is in and by what the Markdown parses into. Code and table cells take the raw
// characters, a lone plain paragraph goes in as inline characters, blocks pasted on a rule go
// below it, and everything else splits the caret's block around the pasted blocks. The pasted
// links join the editor's list before any pasted character enters the document, and every route
// ends in the same finishing step.
void pstMarkContinued(std::vector<ListLevel>& items) {
  for (ListLevel& l : items) l.continued = true;
}

// Takes the pasted document's links after the editor's own.
void pstMergeLinks(RichDoc& doc, RichDoc& pasted) {
  // The number of links already present is the shift: with 3 links in the editor, pasted link 1
  // becomes 4. Link 0 means no link and stays 0.
  const int32_t m = static_cast<int32_t>(doc.links.size());
  doc.links.insert(doc.links.end(), pasted.links.begin(), pasted.links.end());
  auto shift = [m](RichText& t) {
    for (RichChar& c : t)
      if (c.link != 0) c.link += m;
  };
  for (const RichBlockRef& b : pasted.blocks) {
    shift(b->text);
    for (auto& row : b->rows)
      for (RichText& cell : row) shift(cell);
  }
}

void pstFinish(RichEditor& editor) {
  // The anchor follows the caret, so nothing is left selected after a paste.
  editor.anchor = editor.caret;
  commitEdit(editor);
  resetPendingStyle(editor);
}

// One plain paragraph goes in as characters, with the spaces at both ends of the pasted text.
void pstInline(RichEditor& editor, std::string_view text, const RichBlock& para) {
  RichDoc& doc = *editor.doc;
  size_t lead = 0;
  while (lead < text.size() && text[lead] == ' ') ++lead;
  // Line ends are skipped and only spaces are counted, so "  hi \n" gives a lead of 2 and a trail
  // of 1.
  size_t trail = 0, at = text.size();
  while (at > 0 && (text[at - 1] == ' ' || text[at - 1] == '\n' || text[at - 1] == '\r')) trail += text[--at] == ' ' ? 1 : 0;
  // Text of nothing but spaces and line ends: every space counts once.
  if (at == 0) trail = 0, lead = static_cast<size_t>(std::count(text.begin(), text.end(), ' '));
  RichText chars(lead, RichChar{32, 0, 0});
  chars.insert(chars.end(), para.text.begin(), para.text.end());
  chars.insert(chars.end(), trail, RichChar{32, 0, 0});
  RichBlock& b = *doc.blocks[static_cast<size_t>(editor.caret.block)];
  // A rule holds no text, so a paragraph is added below it at the same quote depth and list
  // levels. Its levels are marked as continued, so it carries on the rule's list item instead of
  // opening a new one.
  if (b.kind == BlockKind::rule) {
    auto p = std::make_shared<RichBlock>();
    p->quoteDepth = b.quoteDepth;
    p->items = b.items;
    pstMarkContinued(p->items);
    doc.blocks.insert(doc.blocks.begin() + editor.caret.block + 1, std::move(p));
    editor.caret = richPos(editor.caret.block + 1, 0);
  }
  RichText& target = textAt(doc, editor.caret);
  const int32_t o = std::clamp<int32_t>(editor.caret.offset, 0, static_cast<int32_t>(target.size()));
  target.insert(target.begin() + o, chars.begin(), chars.end());
  editor.caret.offset = o + static_cast<int32_t>(chars.size());
}

bool pstIsTextual(const RichBlock& b) { return b.kind == BlockKind::paragraph || b.kind == BlockKind::heading; }

bool pstPlain(const RichBlock& b) { return b.kind == BlockKind::paragraph && b.items.empty() && b.quoteDepth == 0; }

// The pasted blocks replace the caret's paragraph or heading, its head joining the first and its
// tail the last.
void pstMerge(RichEditor& editor, RichDoc& pasted) {
  RichDoc& doc = *editor.doc;
  const int32_t i = editor.caret.block;
  const RichBlockRef b = doc.blocks[static_cast<size_t>(i)];
  const int32_t o = std::clamp<int32_t>(editor.caret.offset, 0, static_cast<int32_t>(b->text.size()));
  // Head and tail are copied before the block leaves the document; b keeps its own reference, so
  // its kind, levels and quote depth can still be read below.
  const RichText head(b->text.begin(), b->text.begin() + o), tail(b->text.begin() + o, b->text.end());
  doc.blocks.erase(doc.blocks.begin() + i);
  std::vector<RichBlockRef> blocks = std::move(pasted.blocks);
  RichBlock& f = *blocks.front();
  // Worked out before the head is joined, because only a first block without list or quote of its
  // own takes over those of the caret's block.
  const bool fPlain = pstIsTextual(f) && f.items.empty() && f.quoteDepth == 0;
  if (!head.empty()) {
    // A table, rule or code block can't absorb the head, so the head stays as a block of its own
    // in front, with the original kind and levels.
    if (!pstIsTextual(f)) {
      RichBlockRef h = copyRichBlock(*b);
      h->text = head;
      blocks.insert(blocks.begin(), std::move(h));
    } else {
      f.text.insert(f.text.begin(), head.begin(), head.end());
      if (fPlain) {
        f.items = b->items;
        f.quoteDepth = b->quoteDepth;
        // With text before the caret the original kind wins: a heading pasted into the middle of a
        // paragraph becomes part of that paragraph. With an empty head, the pasted kind stays.
        f.kind = b->kind;
        f.level = b->level;
      }
    }
  } else if (fPlain) {
    f.items = b->items;
    f.quoteDepth = b->quoteDepth;
  }
  const int32_t count = static_cast<int32_t>(blocks.size());
  doc.blocks.insert(doc.blocks.begin() + i, blocks.begin(), blocks.end());
  const int32_t li = i + count - 1;
  RichBlock& last = *doc.blocks[static_cast<size_t>(li)];
  // Measured after the head went in but before the tail does, so the caret lands between them.
  // Pasting blocks "x" and "y" between "ab" and "cd" gives "abx" and "ycd", with the caret at
  // offset 1 of the second.
  const int32_t e = static_cast<int32_t>(last.text.size());
  if (!tail.empty()) {
    if (pstIsTextual(last)) {
      last.text.insert(last.text.end(), tail.begin(), tail.end());
    } else {
      RichBlockRef t = copyRichBlock(*b);
      t->text = tail;
      // The head or the pasted blocks already stand in for the start of the item, so the split-off
      // tail only continues it.
      pstMarkContinued(t->items);
      doc.blocks.insert(doc.blocks.begin() + li + 1, std::move(t));
    }
  }
  editor.caret = richPos(li, pstIsTextual(last) || isCodeBlock(last) ? e : 0);
}

}  // namespace

void pasteMarkdown(RichEditor& editor, std::string_view text) {
  if (text.empty()) return;
  // Recorded before the selection is deleted, so one undo restores both the deletion and the
  // paste.
  recordUndo(editor, RichEditKind::ekOther);
  if (hasSelection(editor)) deleteRange(editor, selectionStart(editor), selectionEnd(editor));
  RichDoc& doc = *editor.doc;
  editor.caret = clampPos(doc, editor.caret);
  const int32_t i = editor.caret.block;
  const RichBlock& b = *doc.blocks[static_cast<size_t>(i)];
  if (isCodeBlock(b) || b.kind == BlockKind::table) {
    // insertText drops every CR and turns LF into a space in a cell.
    insertText(editor, text, 0, 0);
    pstFinish(editor);
    return;
  }
  RichDocRef pasted = markdownToRichDoc(text);
  // pstMerge reads the first block unconditionally, so the list must not be empty.
  if (pasted->blocks.empty()) pasted->blocks.push_back(std::make_shared<RichBlock>());
  pstMergeLinks(doc, *pasted);
  if (pasted->blocks.size() == 1 && pstPlain(*pasted->blocks[0])) {
    pstInline(editor, text, *pasted->blocks[0]);
    pstFinish(editor);
    return;
  }
  if (b.kind == BlockKind::rule) {
    // The rule itself stays at i, which puts the last pasted block at i + count.
    const int32_t count = static_cast<int32_t>(pasted->blocks.size());
    doc.blocks.insert(doc.blocks.begin() + i + 1, pasted->blocks.begin(), pasted->blocks.end());
    editor.caret = richPos(i + count, textLenAt(doc, richPos(i + count, 0)));
    pstFinish(editor);
    return;
  }
  pstMerge(editor, *pasted);
  pstFinish(editor);
}

}  // namespace mirsel
