// Block formatting commands. Each records its undo step first and ends with commitEdit, whose
// normalizeDoc repairs continuations left without a matching neighbour and start values on levels
// that are not numbered.
#include "help/richblocks.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "help/richinline.h"

namespace mirsel {
namespace {

// An index outside the document throws, a negative one too, since the cast turns it into a huge
// number.
RichBlock& blkAt(RichDoc& doc, int32_t index) { return *doc.blocks.at(static_cast<size_t>(index)); }

bool blkIsText(const RichBlock& b) { return b.kind == BlockKind::paragraph || b.kind == BlockKind::heading || b.kind == BlockKind::code || b.kind == BlockKind::html; }

// The levels of a block copied so that the copy belongs to the same items without starting one.
std::vector<ListLevel> blkContinuedItems(std::vector<ListLevel> items) {
  // The list was taken by value, so the source block's own flags stay as they are.
  for (ListLevel& l : items) l.continued = true;
  return items;
}

}  // namespace

void setListKind(RichEditor& editor, ListKind kind) {
  recordUndo(editor, RichEditKind::ekOther);
  RichDoc& doc = *editor.doc;
  const std::vector<int32_t> blocks = selectedBlocks(editor);
  // The first pass only decides the direction: a single selected block whose innermost level is of
  // another kind, or that has no level, makes the command apply the kind instead of removing it.
  bool allSame = true;
  for (int32_t bi : blocks) {
    const RichBlock& b = blkAt(doc, bi);
    allSame = allSame && !b.items.empty() && b.items.back().kind == kind;
  }
  for (int32_t bi : blocks) {
    RichBlock& b = blkAt(doc, bi);
    if (b.kind == BlockKind::rule) continue;
    if (allSame) {
      b.items.pop_back();
      // The block stays inside the outer item as a further part of it. Levels task and ordered,
      // toggled with ordered, leave task marked as continued, so no new task item appears.
      if (!b.items.empty()) b.items.back().continued = true;
    } else if (b.items.empty()) {
      b.items.push_back({kind, false, 0, false});
    } else {
      // Only the innermost level changes kind; the levels around it keep theirs. Clearing
      // continued makes the block start an item of its own.
      b.items.back().kind = kind;
      b.items.back().continued = false;
    }
  }
  commitEdit(editor);
}

void outdentBlocks(RichEditor& editor) {
  recordUndo(editor, RichEditKind::ekOther);
  RichDoc& doc = *editor.doc;
  for (int32_t bi : selectedBlocks(editor)) {
    RichBlock& b = blkAt(doc, bi);
    // Outside a list the command takes away one level of quoting instead, stopping at 0.
    if (b.items.empty()) {
      if (b.quoteDepth > 0) b.quoteDepth -= 1;
      continue;
    }
    const ListLevel inner = b.items.back();
    b.items.pop_back();
    if (b.items.empty()) continue;
    ListLevel& parent = b.items.back();
    // The surviving level takes over what the removed one said, so a nested item becomes an item
    // of the outer list with its own kind and tick, and a block that only continued the nested
    // item continues the outer one.
    parent.continued = inner.continued;
    parent.kind = inner.kind;
    parent.checked = inner.checked;
  }
  commitEdit(editor);
}

void indentBlocks(RichEditor& editor) {
  if (!canIndent(editor)) return;
  recordUndo(editor, RichEditKind::ekOther);
  RichDoc& doc = *editor.doc;
  for (int32_t bi : selectedBlocks(editor)) {
    RichBlock& b = blkAt(doc, bi);
    if (b.items.empty()) continue;
    // Copied, because the next line overwrites its continued flag and push_back may move the
    // vector's elements.
    const ListLevel inner = b.items.back();
    b.items.back().continued = true;
    // The new inner level takes the block's role as item or continuation, while the outer level is
    // marked continued so that it starts no second item. A tick moves inwards with it and is
    // cleared on the outer level.
    b.items.push_back({inner.kind, inner.checked, 0, inner.continued});
    b.items[b.items.size() - 2].checked = false;
  }
  commitEdit(editor);
}

void toggleQuote(RichEditor& editor) {
  recordUndo(editor, RichEditKind::ekOther);
  RichDoc& doc = *editor.doc;
  const std::vector<int32_t> blocks = selectedBlocks(editor);
  // A mixed selection goes one deeper throughout: depths 0 and 1 become 1 and 2. The next call
  // finds them all quoted and returns them to 0 and 1. Blocks at 0 are therefore never lowered.
  const bool allQuoted = std::all_of(blocks.begin(), blocks.end(), [&](int32_t bi) { return blkAt(doc, bi).quoteDepth != 0; });
  for (int32_t bi : blocks) blkAt(doc, bi).quoteDepth += allQuoted ? -1 : 1;
  commitEdit(editor);
}

void toggleTaskChecked(RichEditor& editor, int32_t blockIndex) {
  RichDoc& doc = *editor.doc;
  if (blockIndex < 0 || static_cast<size_t>(blockIndex) >= doc.blocks.size()) return;
  const RichBlock& b = blkAt(doc, blockIndex);
  if (b.items.empty() || b.items.back().kind != ListKind::task) return;
  recordUndo(editor, RichEditKind::ekOther);
  // Looked up again through editor.doc after recordUndo instead of through the reference taken
  // before it.
  ListLevel& level = blkAt(*editor.doc, blockIndex).items.back();
  level.checked = !level.checked;
  commitEdit(editor);
}

void insertBlockAtCaret(RichEditor& editor, RichBlockRef block) {
  RichDoc& doc = *editor.doc;
  editor.caret = clampPos(doc, editor.caret);
  const int32_t i = editor.caret.block;
  // A counted reference keeps the host alive, so its quote depth and levels can still be read
  // after the empty paragraph is erased below.
  RichBlockRef host = doc.blocks[static_cast<size_t>(i)];
  const int32_t n = static_cast<int32_t>(host->text.size()), o = editor.caret.offset;
  int32_t d = i + 1;
  // A host of another kind is not split; the new block goes after it.
  if (host->kind == BlockKind::paragraph || host->kind == BlockKind::heading) {
    // With the text "abcdef" and the caret at 2, the host keeps "ab", a tail block gets "cdef",
    // and the new block lands between them. The tail continues the host's list items, so the split
    // adds no number or bullet.
    if (o > 0 && o < n) {
      auto tail = std::make_shared<RichBlock>();
      tail->kind = host->kind;
      tail->level = host->level;
      tail->quoteDepth = host->quoteDepth;
      tail->items = blkContinuedItems(host->items);
      tail->text.assign(host->text.begin() + o, host->text.end());
      host->text.resize(static_cast<size_t>(o));
      doc.blocks.insert(doc.blocks.begin() + i + 1, std::move(tail));
    } else if (o <= 0 && n > 0) {
      // The caret is before the first character, so the new block goes in front and the text stays
      // whole.
      d = i;
    } else if (n == 0) {
      doc.blocks.erase(doc.blocks.begin() + i);
      d = i;
    }
  }
  block->quoteDepth = host->quoteDepth;
  block->items = blkContinuedItems(host->items);
  const bool isTable = block->kind == BlockKind::table;
  doc.blocks.insert(doc.blocks.begin() + d, block);
  // Without a text block behind the new one there would be no place to go on typing, so an empty
  // one is added with the same quoting and list items.
  if (static_cast<size_t>(d + 1) >= doc.blocks.size() || !blkIsText(blkAt(doc, d + 1))) {
    auto after = std::make_shared<RichBlock>();
    after->quoteDepth = block->quoteDepth;
    after->items = block->items;
    doc.blocks.insert(doc.blocks.begin() + d + 1, std::move(after));
  }
  // A table receives the caret itself; after a line it goes to the start of the text block that
  // follows.
  editor.caret = editor.anchor = isTable ? richPos(d, 0) : richPos(d + 1, 0);
}

void insertHorizontalLine(RichEditor& editor) {
  // Recorded before the selection is deleted, so that one undo brings back the selected text and
  // removes the line.
  recordUndo(editor, RichEditKind::ekOther);
  if (hasSelection(editor)) deleteRange(editor, selectionStart(editor), selectionEnd(editor));
  auto rule = std::make_shared<RichBlock>();
  rule->kind = BlockKind::rule;
  insertBlockAtCaret(editor, std::move(rule));
  commitEdit(editor);
  resetPendingStyle(editor);
}

void insertParagraphAt(RichEditor& editor, int32_t index) {
  RichDoc& doc = *editor.doc;
  // The number of blocks is itself a valid index and appends the paragraph at the end.
  index = std::clamp<int32_t>(index, 0, static_cast<int32_t>(doc.blocks.size()));
  recordUndo(editor, RichEditKind::ekOther);
  editor.doc->blocks.insert(editor.doc->blocks.begin() + index, std::make_shared<RichBlock>());
  editor.caret = editor.anchor = richPos(index, 0);
  commitEdit(editor);
  resetPendingStyle(editor);
}

bool isFramedBlock(const RichBlock& block) { return block.kind == BlockKind::code || block.kind == BlockKind::rule || block.kind == BlockKind::table || block.kind == BlockKind::html; }

}  // namespace mirsel
