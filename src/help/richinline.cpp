// Inline styles, links and text insertion.
#include "help/richinline.h"

#include <algorithm>
#include <memory>

namespace mirsel {
namespace {

RichBlock& inlBlock(RichDoc& doc, int32_t index) { return *doc.blocks.at(static_cast<size_t>(index)); }

// Calls fn on every character of the selected spans outside code and HTML blocks.
template <typename Fn>
void inlForSelectedChars(RichEditor& editor, Fn fn) {
  for (const TextSpan& s : selectedSpans(editor)) {
    if (isCodeBlock(inlBlock(*editor.doc, s.block))) continue;
    RichText& text = textAt(*editor.doc, richPos(s.block, 0, s.row, s.col));
    // Spans may reach past the text, so the end is bounded here before any character is touched.
    const int32_t end = std::min<int32_t>(s.endOffset, static_cast<int32_t>(text.size()));
    for (int32_t i = std::max(s.startOffset, 0); i < end; ++i) fn(text[static_cast<size_t>(i)]);
  }
}

}  // namespace

// Inserts at the caret and leaves it behind the new text with nothing selected. It neither deletes
// a selection nor records undo nor commits; the calling command does that.
void insertText(RichEditor& editor, std::string_view text, uint8_t style, int32_t link) {
  RichDoc& doc = *editor.doc;
  editor.caret = clampPos(doc, editor.caret);
  RichBlock& at = inlBlock(doc, editor.caret.block);
  if (at.kind == BlockKind::rule) {
    auto para = std::make_shared<RichBlock>();
    para->quoteDepth = at.quoteDepth;
    para->items = at.items;
    // The new paragraph after the rule takes over its quotes and list items, marked as continued
    // so that it stays in the same item instead of starting another.
    for (ListLevel& l : para->items) l.continued = true;
    doc.blocks.insert(doc.blocks.begin() + editor.caret.block + 1, std::move(para));
    editor.caret = richPos(editor.caret.block + 1, 0);
  }
  if (!hasTextAt(doc, editor.caret)) return;
  const RichBlock& block = inlBlock(doc, editor.caret.block);
  const bool inCell = block.kind == BlockKind::table, inCode = isCodeBlock(block);
  RichText chars;
  for (RichChar c : textToRichChars(text, style, link)) {
    // Dropping carriage returns leaves one line feed per CR LF pair. Table cells hold a single
    // line, so there "a", CR, LF, "b" goes in as "a b".
    if (c.rune == 13) continue;
    if (c.rune == 10 && inCell) c.rune = 32;
    if (inCode) c.style = 0, c.link = 0;
    chars.push_back(c);
  }
  RichText& target = textAt(doc, editor.caret);
  const int32_t at0 = std::clamp<int32_t>(editor.caret.offset, 0, static_cast<int32_t>(target.size()));
  target.insert(target.begin() + at0, chars.begin(), chars.end());
  // Counts the characters really inserted, not the bytes of the text, as some may have been
  // dropped and one can take several bytes.
  editor.caret.offset = at0 + static_cast<int32_t>(chars.size());
  editor.anchor = editor.caret;
}

void toggleStyle(RichEditor& editor, int bit) {
  if (bit < 0 || bit > 3) return;
  const uint8_t mask = static_cast<uint8_t>(1u << bit);
  if (!hasSelection(editor)) {
    // Ends a run of typing, so the text typed in the new style gets an undo step of its own.
    editor.lastEdit = RichEditKind::ekNone;
    const uint8_t current = editor.hasPendingStyle ? editor.pendingStyle : styleAt(editor, editor.caret).style;
    // Flips one bit and keeps the rest: with bold (1) pending, toggling italic (2) gives 3, and
    // toggling it again gives 1.
    editor.pendingStyle = static_cast<uint8_t>(current ^ mask);
    editor.hasPendingStyle = true;
    return;
  }
  recordUndo(editor, RichEditKind::ekOther);
  // Decided once, before any character changes. A partly bold selection becomes bold throughout;
  // only a fully bold one loses it.
  const bool active = isStyleActive(editor, bit);
  inlForSelectedChars(editor, [&](RichChar& c) { c.style = active ? static_cast<uint8_t>(c.style & ~mask) : static_cast<uint8_t>(c.style | mask); });
  commitEdit(editor);
}

void resetPendingStyle(RichEditor& editor) {
  editor.pendingStyle = styleAt(editor, editor.caret).style;
  editor.hasPendingStyle = false;
  editor.lastEdit = RichEditKind::ekNone;
}

// The stretch of characters around the caret that share one link index, end excluded; start is -1
// where there is none.
LinkRange linkRangeAt(const RichEditor& editor) {
  LinkRange none{editor.caret, -1, -1};
  const RichDoc& doc = *editor.doc;
  if (!hasTextAt(doc, editor.caret)) return none;
  const RichText& text = textAt(const_cast<RichDoc&>(doc), editor.caret);
  const int32_t n = static_cast<int32_t>(text.size()), c = editor.caret.offset;
  if (c < 0 || c > n) return none;
  auto linkOf = [&](int32_t i) { return text[static_cast<size_t>(i)].link; };
  int32_t h = c < n ? linkOf(c) : 0;
  // The character after the caret is asked first, and the one before it only if that has no link.
  // Between two touching links the second therefore wins.
  if ((c == n || h == 0) && c >= 1) h = linkOf(c - 1);
  if (h == 0) return none;
  int32_t l = std::min(c, n - 1);
  // The link was found on the left, so the search starts there. With "ab" linked in "abc" and the
  // caret at 2, l goes from 2 to 1 and then to 0, and the range is 0 to 2.
  if (linkOf(l) != h) l -= 1;
  while (l > 0 && linkOf(l - 1) == h) --l;
  int32_t end = l;
  while (end < n && linkOf(end) == h) ++end;
  return {editor.caret, l, end};
}

RichLink linkAtCaret(const RichEditor& editor) {
  const LinkRange r = linkRangeAt(editor);
  if (r.start < 0) return {};
  const int32_t index = textAt(*editor.doc, editor.caret)[static_cast<size_t>(r.start)].link;
  if (index < 1 || static_cast<size_t>(index) > editor.doc->links.size()) return {};
  return editor.doc->links[static_cast<size_t>(index - 1)];
}

void applyLink(RichEditor& editor, const std::string& url, const std::string& title) {
  recordUndo(editor, RichEditKind::ekOther);
  RichDoc& doc = *editor.doc;
  if (!hasSelection(editor)) {
    const LinkRange r = linkRangeAt(editor);
    if (r.start >= 0) {
      RichText& text = textAt(doc, editor.caret);
      const int32_t index = text[static_cast<size_t>(r.start)].link;
      if (!url.empty()) {
        if (index >= 1 && static_cast<size_t>(index) <= doc.links.size()) {
          RichLink& entry = doc.links[static_cast<size_t>(index - 1)];
          // Changes the shared entry, so all characters with this index follow, also outside the
          // range. An empty title keeps the old one.
          entry.url = url;
          if (!title.empty()) entry.title = title;
        }
      } else {
        // Only the characters let go of the link. Its entry stays in the list, because removing it
        // would shift the indexes of later links.
        for (int32_t i = r.start; i < r.end; ++i) text[static_cast<size_t>(i)].link = 0;
      }
    } else if (!url.empty() && hasTextAt(doc, editor.caret) && !isCodeBlock(inlBlock(doc, editor.caret.block))) {
      const uint8_t style = static_cast<uint8_t>(styleAt(editor, editor.caret).style & ~tsCode);
      const int32_t index = addRichLink(doc, {url, title, false, ""});
      // With nothing selected and no link at the caret, the address itself is inserted as the
      // linked text.
      insertText(editor, url, style, index);
    }
  } else {
    const int32_t index = url.empty() ? 0 : addRichLink(doc, {url, title, false, ""});
    inlForSelectedChars(editor, [&](RichChar& c) {
      // An image character keeps its image in the same field, so giving it the new index would
      // lose the image.
      if (c.rune != 0xFFFC) c.link = index;
    });
  }
  commitEdit(editor);
}

// Gives a link only strictly inside it, where the characters on both sides share the index. At
// either edge the answer is 0, so text added there need not join the link. Images are left out.
int32_t continuingLinkAt(const RichEditor& editor, const RichPos& p) {
  const RichDoc& doc = *editor.doc;
  if (!hasTextAt(doc, p)) return 0;
  const RichText& text = textAt(const_cast<RichDoc&>(doc), p);
  const int32_t n = static_cast<int32_t>(text.size());
  if (p.offset <= 0 || p.offset >= n) return 0;
  const int32_t e = text[static_cast<size_t>(p.offset)].link;
  if (e < 1 || text[static_cast<size_t>(p.offset - 1)].link != e) return 0;
  if (static_cast<size_t>(e) > doc.links.size() || doc.links[static_cast<size_t>(e - 1)].isImage) return 0;
  return e;
}

}  // namespace mirsel
