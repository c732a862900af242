// The block pass: reads Markdown a line at a time into containers (document, quotes, lists, items)
// and leaf blocks (paragraphs, headings, breaks, code, HTML and pipe tables), collecting each leaf's
// raw text for the inline pass.
#include <algorithm>

#include "help/markdown_internal.h"

namespace mirsel {
namespace {

// The verdict of one open block on the current line. matched lets matchContinuations go a level
// deeper, notMatched makes it stop at the block's parent, and lineUsed means a closing fence took
// the whole line, so nothing more is done with it.
enum class ContinueResult { matched = 0, notMatched = 1, lineUsed = 2 };
// srContainer makes openNewBlocks look for another start on the rest of the same line. srLeaf ends
// the search, and srNone leaves the rest as plain text.
enum StartResult { srNone = 0, srContainer = 1, srLeaf = 2 };

int32_t lineLength(const BlockParser& p) { return static_cast<int32_t>(p.line.size()); }

// beginLine replaces every NUL in the line, so '\0' here means that pos is out of range and can be
// compared without a separate length test.
char byteAt(const BlockParser& p, int32_t pos) {
  return pos >= 0 && pos < lineLength(p) ? p.line[static_cast<size_t>(pos)] : '\0';
}

bool isLineEnd(const BlockParser& p, int32_t pos) {
  return pos >= lineLength(p) || p.line[static_cast<size_t>(pos)] == '\n' || p.line[static_cast<size_t>(pos)] == '\r';
}

bool isSpaceOrTab(char c) { return c == ' ' || c == '\t'; }

// Looks ahead without moving the cursor. Its results go stale as soon as offset or column changes,
// so it is run again at every level. A tab reaches to the next multiple of 4: for two spaces and a
// tab from column 0, cols goes 1, 2, 4, which makes indent 4 and the line indented.
void findNextNonspace(BlockParser& p) {
  int32_t i = p.offset;
  int32_t cols = p.column;
  while (i < lineLength(p)) {
    const char c = p.line[static_cast<size_t>(i)];
    if (c == ' ') {
      ++i;
      ++cols;
    } else if (c == '\t') {
      ++i;
      cols += 4 - cols % 4;
    } else {
      break;
    }
  }
  p.nextNonspace = i;
  p.nextNonspaceColumn = cols;
  // Indentation is counted from the cursor's column, so inside a quote or item it is relative to
  // what the enclosing markers have already used up.
  p.indent = cols - p.column;
  p.indented = p.indent >= 4;
  p.blank = isLineEnd(p, i);
}

// Moves the cursor by bytes, where a tab counts as one, or by columns, where a tab may be used up
// in part. One column of a tab at column 0 leaves offset on the tab, column at 1 and
// partiallyConsumedTab set; the next call then sees a tab 3 columns wide.
void advanceOffset(BlockParser& p, int32_t count, bool byColumns) {
  while (count > 0 && p.offset < lineLength(p)) {
    if (p.line[static_cast<size_t>(p.offset)] == '\t') {
      const int32_t width = 4 - p.column % 4;
      if (byColumns) {
        const int32_t step = std::min(count, width);
        p.partiallyConsumedTab = count < width;
        p.column += step;
        if (count >= width) ++p.offset;
        count -= step;
      } else {
        p.partiallyConsumedTab = false;
        p.column += width;
        ++p.offset;
        count -= 1;
      }
    } else {
      p.partiallyConsumedTab = false;
      ++p.offset;
      ++p.column;
      count -= 1;
    }
  }
}

void advanceToNextNonspace(BlockParser& p) {
  p.offset = p.nextNonspace;
  p.column = p.nextNonspaceColumn;
  p.partiallyConsumedTab = false;
}

void consumeWholeLine(BlockParser& p) {
  p.offset = lineLength(p);
  p.partiallyConsumedTab = false;
}

// Appends the rest of the line to the tip, which the caller must already have made the right
// block. A half-used tab becomes spaces for its remaining columns: at column 2 it gives 2. Each
// added line ends in '\n', which startTable and the finalising functions use to find line borders.
void addLine(BlockParser& p) {
  if (p.partiallyConsumedTab) {
    ++p.offset;
    const int32_t spaces = 4 - p.column % 4;
    p.tip->content.append(static_cast<size_t>(spaces), ' ');
  }
  p.tip->content.append(p.line, static_cast<size_t>(std::min(p.offset, lineLength(p))));
  p.tip->content += '\n';
}

// A list holds only items, and items sit only in lists. Leaf kinds hold nothing, so addChild
// closes them before it adds a sibling.
bool canContain(MdNodeKind parent, MdNodeKind child) {
  switch (parent) {
    case MdNodeKind::document:
    case MdNodeKind::blockQuote:
    case MdNodeKind::item: return child != MdNodeKind::item;
    case MdNodeKind::list: return child == MdNodeKind::item;
    default: return false;
  }
}

// Closes tips upwards until one may hold the new kind; finalizeBlock moves the tip to the parent
// each time. The document accepts every kind but an item, so an item must be added only while the
// tip is a list, as startBlock ensures.
MdNode* addChild(BlockParser& p, MdNodeKind kind) {
  while (!canContain(p.tip->kind, kind)) finalizeBlock(p, p.tip);
  MdNodePtr node = newMdNode(kind);
  node->startLine = p.lineNumber;
  p.tip = appendChild(*p.tip, std::move(node));
  return p.tip;
}

// Closing waits until the line is known not to be a lazy continuation of the old paragraph. It
// climbs from the line's starting tip to the deepest matched block, and allClosed makes further
// calls on the same line do nothing.
void closeUnmatchedBlocks(BlockParser& p) {
  if (p.allClosed) return;
  while (p.oldTip != p.lastMatchedContainer) {
    // The parent is read first because finalizeBlock may unlink a paragraph from the tree.
    MdNode* parent = p.oldTip->parent;
    finalizeBlock(p, p.oldTip);
    p.oldTip = parent;
  }
  p.allClosed = true;
}

// Only white space, LF or CR from pos to the end of the line.
bool restIsBlank(const BlockParser& p, int32_t pos) {
  for (int32_t i = pos; i < lineLength(p); ++i) {
    const char c = p.line[static_cast<size_t>(i)];
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return false;
  }
  return true;
}

// The underline must be one unbroken run with blanks after it: "---  " gives 2, while "- - -"
// gives 0 and is left for the thematic break test.
int32_t setextLevel(const BlockParser& p, int32_t pos) {
  const char c = byteAt(p, pos);
  if (c != '=' && c != '-') return 0;
  int32_t i = pos;
  while (i < lineLength(p) && p.line[static_cast<size_t>(i)] == c) ++i;
  if (!restIsBlank(p, i)) return 0;
  return c == '=' ? 1 : 2;
}

bool isThematicBreak(BlockParser& p, int32_t pos) {
  const char c = byteAt(p, pos);
  if (c != '*' && c != '-' && c != '_') return false;
  // A line of nested list markers ("- - - ... a") asks again at each marker: a scan from an earlier
  // position that met a foreign byte answers for every later position before that byte.
  if (p.breakScanLine == p.lineNumber && p.breakScanChar == c && pos <= p.breakScanFailedAt) return false;
  int32_t count = 0;
  for (int32_t i = pos; i < lineLength(p); ++i) {
    const char d = p.line[static_cast<size_t>(i)];
    if (d == c) {
      ++count;
    } else if (d != ' ' && d != '\t' && d != '\n' && d != '\r') {
      // In "- - a" the scan from 0 stops at byte 4, so a question at byte 2 for the same character
      // and line is answered at once. All three fields are needed, since another line or marker
      // character needs its own scan.
      p.breakScanLine = p.lineNumber;
      p.breakScanChar = c;
      p.breakScanFailedAt = i;
      return false;
    }
  }
  return count >= 3;
}

// markerOffset is the indent before the marker, and padding is the marker's width plus the space
// after it. Their sum is the indent a later line needs to stay in the item: "  - a" gives 2 + 2,
// so 4 columns.
struct ListMarker {
  MdListType listType = ltBullet;
  int32_t listStart = 0;
  char delimiter = 0;
  char bulletChar = 0;
  int32_t markerOffset = 0;
  int32_t padding = 0;
};

// Recognises a marker at nextNonspace. The cursor stays put until every test has passed, so a
// false result leaves the line ready for the remaining block starts; on success it stands at the
// item's content.
bool parseListMarker(BlockParser& p, const MdNode* container, ListMarker& marker) {
  if (p.indent > 3) return false;
  const bool inParagraph = container->kind == MdNodeKind::paragraph;
  int32_t pos = p.nextNonspace;
  const char c = byteAt(p, pos);
  int32_t markerLength;
  if (c == '*' || c == '+' || c == '-') {
    marker.listType = ltBullet;
    marker.bulletChar = c;
    markerLength = 1;
  } else if (c >= '0' && c <= '9') {
    int32_t i = pos;
    int32_t value = 0;
    // A tenth digit already makes no marker; its value is never needed.
    while (i < lineLength(p) && i - pos < 10 && p.line[static_cast<size_t>(i)] >= '0' && p.line[static_cast<size_t>(i)] <= '9') {
      // Nine digits give at most 999999999, which fits int32_t. The loop counts a tenth digit but
      // does not add it to the value.
      if (i - pos < 9) value = value * 10 + (p.line[static_cast<size_t>(i)] - '0');
      ++i;
    }
    const int32_t digits = i - pos;
    const char d = byteAt(p, i);
    if (digits > 9 || (d != '.' && d != ')')) return false;
    // Only the exact number 1 may interrupt a paragraph, so a wrapped line that begins with
    // "1986." stays text, and so does one with "01.".
    if (inParagraph && !(digits == 1 && c == '1')) return false;
    marker.listType = ltOrdered;
    marker.listStart = value;
    marker.delimiter = d;
    markerLength = digits + 1;
  } else {
    return false;
  }
  const int32_t after = pos + markerLength;
  const char next = byteAt(p, after);
  // "-a" and "1.5" are text: a marker must be followed by white space or the end of the line.
  if (!(after >= lineLength(p) || next == ' ' || next == '\t' || next == '\n' || next == '\r')) return false;
  // An empty item cannot interrupt a paragraph, so a lone "*" below text stays part of it.
  if (inParagraph && restIsBlank(p, after)) return false;

  marker.markerOffset = p.indent;
  advanceToNextNonspace(p);
  advanceOffset(p, markerLength, true);
  const int32_t startColumn = p.column;
  const int32_t startOffset = p.offset;
  const bool startPartial = p.partiallyConsumedTab;
  // Measures the space after the marker in columns, stopping at 5. "-   a" advances 3, so padding
  // is 1 + 3 = 4 and the content starts at "a".
  do {
    advanceOffset(p, 1, true);
  } while (p.column - startColumn < 5 && isSpaceOrTab(byteAt(p, p.offset)));
  const int32_t advanced = p.column - startColumn;
  // An empty item, or 5 or more columns of space, counts as one column of padding. For "-" and six
  // spaces the cursor goes back to just after the marker and takes one column; the 5 left over
  // then make the content indented code.
  if (isLineEnd(p, p.offset) || advanced >= 5 || advanced < 1) {
    marker.padding = markerLength + 1;
    p.column = startColumn;
    p.offset = startOffset;
    p.partiallyConsumedTab = startPartial;
    if (isSpaceOrTab(byteAt(p, p.offset))) advanceOffset(p, 1, true);
  } else {
    marker.padding = markerLength + advanced;
  }
  return true;
}

// The start number is not compared, so "1." followed by "7." stays one list, while a change from
// "-" to "+" or from "." to ")" begins another.
bool listsMatch(const MdNode& a, const ListMarker& b) {
  return a.listType == b.listType && a.delimiter == b.delimiter && a.bulletChar == b.bulletChar;
}

// The result is a view into the caller's text and must not outlive it.
std::string_view stripSpace(std::string_view s, bool withLineEnds) {
  auto strip = [&](char c) { return c == ' ' || c == '\t' || (withLineEnds && (c == '\n' || c == '\r')); };
  size_t a = 0, b = s.size();
  while (a < b && strip(s[a])) ++a;
  while (b > a && strip(s[b - 1])) --b;
  return s.substr(a, b - a);
}

// The text of an ATX heading after its opening run.
std::string atxHeadingText(std::string_view rest) {
  while (!rest.empty() && (rest.back() == '\n' || rest.back() == '\r')) rest.remove_suffix(1);
  while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t')) rest.remove_suffix(1);
  size_t runStart = rest.size();
  while (runStart > 0 && rest[runStart - 1] == '#') --runStart;
  // A closing run of '#' is dropped only after white space: " a ##" gives "a", while " a#" keeps
  // its '#'.
  if (runStart < rest.size()) {
    if (runStart == 0) rest = {};
    else if (rest[runStart - 1] == ' ' || rest[runStart - 1] == '\t') rest = rest.substr(0, runStart);
  }
  return std::string(stripSpace(rest, false));
}

// Replaces a node in its parent's children by another; returns the replaced one.
MdNodePtr replaceNode(MdNode* old, MdNodePtr with) {
  MdNode* parent = old->parent;
  for (MdNodePtr& slot : parent->children) {
    if (slot.get() == old) {
      // The parent must be set before the swap, because afterwards "with" owns the old node and
      // the slot owns the new one.
      with->parent = parent;
      std::swap(slot, with);
      old->parent = nullptr;
      return with;
    }
  }
  return nullptr;
}

// Turns the paragraph matched so far into a heading. The container must itself be the paragraph,
// so "===" below a quoted line, where the quote did not match, makes no heading.
bool startSetextHeading(BlockParser& p, MdNode*& container) {
  if (p.indented || container->kind != MdNodeKind::paragraph) return false;
  const int32_t level = setextLevel(p, p.nextNonspace);
  if (level == 0) return false;
  closeUnmatchedBlocks(p);
  if (!resolveReferences(p.refMap, *container)) return false;
  MdNodePtr heading = newMdNode(MdNodeKind::heading);
  heading->headingLevel = level;
  heading->startLine = container->startLine;
  heading->content = std::string(stripSpace(container->content, true));
  MdNode* made = heading.get();
  // The old paragraph is parked in removed until the next line begins, since oldTip and
  // lastMatchedContainer may still point at it.
  p.removed.push_back(replaceNode(container, std::move(heading)));
  p.tip = made;
  container = made;
  consumeWholeLine(p);
  return true;
}

// The paragraph's last line becomes the header if the current line is a delimiter row with as many
// cells. With "intro", "a | b" and then "--|--", both rows have 2 cells, so "intro" stays a
// paragraph and "a | b" starts the table. Nothing is changed until all the tests have passed.
bool startTable(BlockParser& p, MdNode*& container) {
  if (p.indented || container->kind != MdNodeKind::paragraph) return false;
  const char c = byteAt(p, p.nextNonspace);
  if (c != '-' && c != ':' && c != '|') return false;
  std::vector<CellAlign> aligns = parseDelimiterRow(std::string_view(p.line).substr(static_cast<size_t>(p.nextNonspace)));
  if (aligns.empty()) return false;
  std::string_view content = container->content;
  if (!content.empty() && content.back() == '\n') content.remove_suffix(1);
  const size_t lastBreak = content.rfind('\n');
  const std::string header(lastBreak == std::string_view::npos ? content : content.substr(lastBreak + 1));
  if (splitTableRow(header).size() != aligns.size()) return false;
  closeUnmatchedBlocks(p);
  MdNode* paragraph = container;
  MdNode* parent = paragraph->parent;
  // content is a view into the string being replaced. header is already a copy, and the shortened
  // text is built as a temporary before the assignment.
  paragraph->content = lastBreak == std::string_view::npos ? std::string() : std::string(content.substr(0, lastBreak)) + "\n";
  if (paragraph->content.empty() || !resolveReferences(p.refMap, *paragraph)) {
    paragraph->open = false;
    p.removed.push_back(unlinkNode(paragraph));
    p.tip = parent;
  } else {
    finalizeBlock(p, paragraph);
  }
  MdNodePtr table = newMdNode(MdNodeKind::table);
  table->startLine = p.lineNumber;
  table->aligns = std::move(aligns);
  // The header is the first line of the table's content, and addTextToContainer appends the later
  // rows. The delimiter row is not stored, because aligns already holds what it said.
  table->content = header + "\n";
  p.tip = appendChild(*parent, std::move(table));
  container = p.tip;
  consumeWholeLine(p);
  return true;
}

// The order of the tests decides ambiguous lines. Setext comes before the thematic break, so "---"
// under a paragraph makes a heading; the break comes before list items, so "* * *" is not a nested
// list. On success container is the new block.
StartResult startBlock(BlockParser& p, MdNode*& container) {
  const char c = byteAt(p, p.nextNonspace);
  // Block quote.
  if (!p.indented && c == '>') {
    advanceToNextNonspace(p);
    advanceOffset(p, 1, false);
    // The optional space is taken by columns: in ">" followed by a tab, the tab spans columns 1 to
    // 4, one column is used and 2 remain as indentation.
    if (isSpaceOrTab(byteAt(p, p.offset))) advanceOffset(p, 1, true);
    closeUnmatchedBlocks(p);
    container = addChild(p, MdNodeKind::blockQuote);
    return srContainer;
  }
  // ATX heading.
  if (!p.indented && c == '#') {
    int32_t i = p.nextNonspace;
    while (i < lineLength(p) && p.line[static_cast<size_t>(i)] == '#') ++i;
    const int32_t level = i - p.nextNonspace;
    const char after = byteAt(p, i);
    // "#tag" and a run of seven '#' stay text, while a bare "#" makes an empty heading.
    if (level <= 6 && (i >= lineLength(p) || after == ' ' || after == '\t' || after == '\n' || after == '\r')) {
      closeUnmatchedBlocks(p);
      container = addChild(p, MdNodeKind::heading);
      container->headingLevel = level;
      container->content = atxHeadingText(std::string_view(p.line).substr(static_cast<size_t>(i)));
      consumeWholeLine(p);
      return srLeaf;
    }
  }
  // Fenced code.
  if (!p.indented && (c == '`' || c == '~')) {
    int32_t i = p.nextNonspace;
    while (i < lineLength(p) && p.line[static_cast<size_t>(i)] == c) ++i;
    const int32_t run = i - p.nextNonspace;
    // An info string after backticks may not contain a backtick, so a line such as "```a```" is
    // left to be inline code. Tildes have no such limit.
    if (run >= 3 && (c == '~' || std::string_view(p.line).find('`', static_cast<size_t>(i)) == std::string_view::npos)) {
      closeUnmatchedBlocks(p);
      container = addChild(p, MdNodeKind::codeBlock);
      container->fenced = true;
      container->fenceLength = run;
      container->fenceChar = c;
      container->fenceOffset = p.indent;
      advanceToNextNonspace(p);
      // The cursor stops right after the fence, so addTextToContainer stores the rest of this
      // line, even if empty, as the first content line. finalizeFencedCode relies on that to find
      // the info string.
      advanceOffset(p, run, false);
      return srLeaf;
    }
  }
  // HTML block.
  if (!p.indented && c == '<') {
    // The block the line would otherwise continue: the matched paragraph, or a paragraph the line
    // may continue lazily.
    const bool inParagraph = container->kind == MdNodeKind::paragraph || (!p.allClosed && p.tip->kind == MdNodeKind::paragraph);
    const int32_t type = htmlBlockStart(std::string_view(p.line).substr(static_cast<size_t>(p.nextNonspace)), inParagraph);
    if (type != 0) {
      closeUnmatchedBlocks(p);
      container = addChild(p, MdNodeKind::htmlBlock);
      // The cursor is not moved, so the opening line goes into the block with its leading spaces.
      container->htmlBlockType = type;
      return srLeaf;
    }
  }
  if (startSetextHeading(p, container)) return srLeaf;
  // Thematic break.
  if (!p.indented && isThematicBreak(p, p.nextNonspace)) {
    closeUnmatchedBlocks(p);
    container = addChild(p, MdNodeKind::thematicBreak);
    consumeWholeLine(p);
    return srLeaf;
  }
  // List item.
  if (c == '*' || c == '+' || c == '-' || (c >= '0' && c <= '9')) {
    ListMarker marker;
    if (parseListMarker(p, container, marker)) {
      closeUnmatchedBlocks(p);
      // A marker of another kind needs a new list. addChild then closes the current list first,
      // since a list cannot hold a list directly.
      if (!(p.tip->kind == MdNodeKind::list && listsMatch(*container, marker))) {
        MdNode* list = addChild(p, MdNodeKind::list);
        list->listType = marker.listType;
        list->listStart = marker.listStart;
        list->delimiter = marker.delimiter;
        list->bulletChar = marker.bulletChar;
        list->tight = true;
      }
      MdNode* item = addChild(p, MdNodeKind::item);
      item->markerOffset = marker.markerOffset;
      item->padding = marker.padding;
      item->listType = marker.listType;
      item->delimiter = marker.delimiter;
      item->bulletChar = marker.bulletChar;
      container = item;
      return srContainer;
    }
  }
  if (startTable(p, container)) return srLeaf;
  // Indented code.
  if (p.indented && p.tip->kind != MdNodeKind::paragraph && !p.blank) {
    advanceOffset(p, 4, true);
    closeUnmatchedBlocks(p);
    container = addChild(p, MdNodeKind::codeBlock);
    container->fenced = false;
    return srLeaf;
  }
  return srNone;
}

// Decides whether an open block goes on with this line, and moves the cursor past the part that
// belongs to the block. It needs fresh results from findNextNonspace.
ContinueResult continueBlock(BlockParser& p, MdNode* block) {
  switch (block->kind) {
    case MdNodeKind::document:
    case MdNodeKind::list: return ContinueResult::matched;
    case MdNodeKind::blockQuote:
      if (!p.indented && byteAt(p, p.nextNonspace) == '>') {
        advanceToNextNonspace(p);
        advanceOffset(p, 1, false);
        if (isSpaceOrTab(byteAt(p, p.offset))) advanceOffset(p, 1, true);
        return ContinueResult::matched;
      }
      return ContinueResult::notMatched;
    case MdNodeKind::item:
      if (p.blank) {
        // An item may begin with one blank line at most. After "-" alone, a second blank line ends
        // the item, and text below it falls outside.
        if (block->children.empty()) return ContinueResult::notMatched;
        advanceToNextNonspace(p);
        return ContinueResult::matched;
      }
      if (p.indent >= block->markerOffset + block->padding) {
        advanceOffset(p, block->markerOffset + block->padding, true);
        return ContinueResult::matched;
      }
      return ContinueResult::notMatched;
    case MdNodeKind::paragraph:
    case MdNodeKind::table: return p.blank ? ContinueResult::notMatched : ContinueResult::matched;
    case MdNodeKind::heading:
    case MdNodeKind::thematicBreak: return ContinueResult::notMatched;
    case MdNodeKind::htmlBlock:
      // Types 6 and 7 end at a blank line. Types 1 to 5 run on through blank lines until
      // addTextToContainer finds their end condition.
      return p.blank && (block->htmlBlockType == 6 || block->htmlBlockType == 7) ? ContinueResult::notMatched : ContinueResult::matched;
    case MdNodeKind::codeBlock:
      if (!block->fenced) {
        if (p.indent >= 4) {
          advanceOffset(p, 4, true);
          return ContinueResult::matched;
        }
        // Blank lines with less than 4 columns stay in the code, as more code may follow;
        // finalizeIndentedCode cuts those left at the end.
        if (p.blank) {
          advanceToNextNonspace(p);
          return ContinueResult::matched;
        }
        return ContinueResult::notMatched;
      }
      if (p.indent <= 3 && byteAt(p, p.nextNonspace) == block->fenceChar) {
        int32_t i = p.nextNonspace;
        while (i < lineLength(p) && p.line[static_cast<size_t>(i)] == block->fenceChar) ++i;
        // A closing fence may be longer than the opening one but may not carry text: three
        // backticks are closed by four, not by two or by three followed by a word.
        if (i - p.nextNonspace >= block->fenceLength && restIsBlank(p, i)) {
          finalizeBlock(p, block);
          return ContinueResult::lineUsed;
        }
      }
      // Removes at most the opening fence's own indent. With a fence indented by 2, a line with 4
      // spaces keeps 2 and a line with 1 keeps none.
      for (int32_t i = block->fenceOffset; i > 0 && isSpaceOrTab(byteAt(p, p.offset)); --i) advanceOffset(p, 1, true);
      return ContinueResult::matched;
    default: return ContinueResult::notMatched;
  }
}

// Lists and items are finalised innermost first, and what lies below a closed one no longer changes:
// the answer for its last child is kept, so nested lists are not walked again at every level.
bool endsWithBlankLine(const BlockParser& p, const MdNode* block) {
  while (block) {
    if (block->lastLineBlank) return true;
    if (block->kind != MdNodeKind::list && block->kind != MdNodeKind::item) return false;
    auto known = p.tailEndsBlank.find(block);
    if (known != p.tailEndsBlank.end()) return known->second;
    block = lastChild(*block);
  }
  return false;
}

// Stores the answer for the last child only. The block's own lastLineBlank is left out because
// markBlankLine can still set it after the block is closed, and endsWithBlankLine reads it before
// the stored value.
void rememberTail(BlockParser& p, const MdNode& block) {
  const MdNode* last = lastChild(block);
  p.tailEndsBlank[&block] = last && endsWithBlankLine(p, last);
}

// A list is loose if a blank line separates two items or two children of one item. "- a", blank,
// "- b" is loose, while a blank line after the last child of the last item does not count.
void finalizeList(const BlockParser& p, MdNode& list) {
  list.tight = true;
  for (size_t i = 0; i < list.children.size(); ++i) {
    const MdNode* item = list.children[i].get();
    const bool lastItem = i + 1 == list.children.size();
    if (endsWithBlankLine(p, item) && !lastItem) {
      list.tight = false;
      return;
    }
    for (size_t j = 0; j < item->children.size(); ++j) {
      const bool lastChildOfItem = j + 1 == item->children.size();
      if (endsWithBlankLine(p, item->children[j].get()) && (!lastItem || !lastChildOfItem)) {
        list.tight = false;
        return;
      }
    }
  }
}

// Splits at the first '\n': the content "cpp\nint x;\n" gives the info "cpp" and the literal "int
// x;\n".
void finalizeFencedCode(MdNode& block) {
  const size_t lf = block.content.find('\n');
  const std::string_view first = std::string_view(block.content).substr(0, lf);
  size_t a = 0, b = first.size();
  auto strip = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (a < b && strip(first[a])) ++a;
  while (b > a && strip(first[b - 1])) --b;
  block.info = unescapeString(first.substr(a, b - a));
  block.literal = lf == std::string::npos ? std::string() : block.content.substr(lf + 1);
}

void finalizeIndentedCode(MdNode& block) {
  std::string_view rest = block.content;
  // Drop the trailing lines that hold only spaces, tabs and CR.
  for (;;) {
    if (rest.empty()) break;
    std::string_view body = rest;
    if (body.back() == '\n') body.remove_suffix(1);
    // Finds the start of the last line with its '\n' set aside. For "a\n\n  \n" the cuts fall at 3
    // and then 2, leaving "a\n".
    const size_t lineStart = body.rfind('\n') == std::string_view::npos ? 0 : body.rfind('\n') + 1;
    const std::string_view lastLine = body.substr(lineStart);
    if (lastLine.find_first_not_of(" \t\r") != std::string_view::npos) break;
    rest = rest.substr(0, lineStart);
  }
  block.literal = std::string(rest);
  if (!block.literal.empty() && block.literal.back() != '\n') block.literal += '\n';
}

// Drops trailing blank lines and then the last '\n': "<b>\n  \n" is cut to "<b>\n" and then to
// "<b>".
void finalizeHtmlBlock(MdNode& block) {
  std::string text = std::move(block.content);
  block.content.clear();
  while (!text.empty() && text.back() == '\n') {
    const size_t end = text.size() - 1;
    // When the '\n' is the first byte, end - 1 would wrap around, so that case is handled apart.
    const size_t previousBreak = end == 0 ? std::string::npos : text.rfind('\n', end - 1);
    const size_t lineStart = previousBreak == std::string::npos ? 0 : previousBreak + 1;
    if (text.find_first_not_of(" \t", lineStart) >= end) {
      text.resize(lineStart);
    } else {
      text.pop_back();
      break;
    }
  }
  block.literal = std::move(text);
}

}  // namespace

BlockParser::BlockParser() : documentOwner(newMdNode(MdNodeKind::document)) {
  document = documentOwner.get();
  tip = document;
  oldTip = document;
}

// Closes a block and makes its parent the tip, so blocks must be closed from the innermost
// outwards. A paragraph for which resolveReferences returns false leaves the tree but stays alive
// in removed until the next line.
void finalizeBlock(BlockParser& p, MdNode* block) {
  MdNode* parent = block->parent;
  block->open = false;
  switch (block->kind) {
    case MdNodeKind::list:
      finalizeList(p, *block);
      rememberTail(p, *block);
      break;
    case MdNodeKind::item: rememberTail(p, *block); break;
    case MdNodeKind::paragraph:
      if (!resolveReferences(p.refMap, *block)) p.removed.push_back(unlinkNode(block));
      break;
    case MdNodeKind::codeBlock:
      if (block->fenced) finalizeFencedCode(*block);
      else finalizeIndentedCode(*block);
      block->content.clear();
      break;
    case MdNodeKind::htmlBlock: finalizeHtmlBlock(*block); break;
    default: break;
  }
  p.tip = parent;
}

namespace {

// Resets the state of the cursor. allClosed and lastMatchedContainer are set later by
// incorporateLine, once the matching is done.
void beginLine(BlockParser& p, std::string_view rawLine) {
  p.removed.clear();
  p.oldTip = p.tip;
  p.offset = 0;
  p.column = 0;
  p.blank = false;
  p.partiallyConsumedTab = false;
  ++p.lineNumber;
  p.line.assign(rawLine);
  // The replacement is the 3 UTF-8 bytes of U+FFFD, hence the step of 3 to the next search
  // position.
  for (size_t nul = p.line.find('\0'); nul != std::string::npos; nul = p.line.find('\0', nul + 3))
    p.line.replace(nul, 1, "\xEF\xBF\xBD");
}

// Walks down the open blocks while the line continues them; the deepest one matched, or null when
// a closing code fence used the line up.
MdNode* matchContinuations(BlockParser& p) {
  MdNode* container = p.document;
  for (;;) {
    MdNode* last = lastChild(*container);
    if (!last || !last->open) break;
    container = last;
    // continueBlock may have moved the cursor past a marker, so the look-ahead is renewed for each
    // level.
    findNextNonspace(p);
    const ContinueResult r = continueBlock(p, container);
    if (r == ContinueResult::lineUsed) return nullptr;
    if (r == ContinueResult::notMatched) return container->parent;
  }
  return container;
}

void openNewBlocks(BlockParser& p, MdNode*& container) {
  // Code and HTML take their lines as they are, so nothing inside them may open a block.
  if (container->kind == MdNodeKind::codeBlock || container->kind == MdNodeKind::htmlBlock) return;
  for (;;) {
    findNextNonspace(p);
    const char c = byteAt(p, p.nextNonspace);
    static constexpr std::string_view kMaybeSpecial = "#*+-0123456789:<=>_`|~";
    // A quick way out for ordinary text: no start in startBlock begins with another byte. Indented
    // lines go on regardless, as they may be code.
    if (!p.indented && (p.nextNonspace >= lineLength(p) || kMaybeSpecial.find(c) == std::string_view::npos)) {
      advanceToNextNonspace(p);
      return;
    }
    const StartResult r = startBlock(p, container);
    // Several blocks may open on one line: "> - # a" goes round for the quote and the item and
    // ends with the heading.
    if (r == srContainer) continue;
    if (r == srNone) advanceToNextNonspace(p);
    return;
  }
}

// Records blank lines for the later choice between tight and loose lists. A blank line does not
// count inside a quote, in an item that has just begun empty, or in fenced code, where it is
// content.
void markBlankLine(BlockParser& p, MdNode* container) {
  if (p.blank && !container->children.empty()) container->children.back()->lastLineBlank = true;
  const bool lastLineBlank =
      p.blank && !(container->kind == MdNodeKind::blockQuote ||
                   (container->kind == MdNodeKind::item && container->children.empty() && container->startLine == p.lineNumber) ||
                   (container->kind == MdNodeKind::codeBlock && container->fenced));
  // The flag is written on all ancestors, also when false, so a line with text clears what an
  // earlier blank line left there.
  for (MdNode* n = container; n; n = n->parent) n->lastLineBlank = lastLineBlank;
}

void addTextToContainer(BlockParser& p, MdNode* container) {
  switch (container->kind) {
    case MdNodeKind::paragraph:
    case MdNodeKind::codeBlock:
    case MdNodeKind::htmlBlock:
      addLine(p);
      // The test also runs on the line that opened the block, so a block of types 1 to 5 can begin
      // and end on one line.
      if (container->kind == MdNodeKind::htmlBlock && container->htmlBlockType >= 1 && container->htmlBlockType <= 5 &&
          htmlBlockEnd(container->htmlBlockType, std::string_view(p.line).substr(static_cast<size_t>(std::min(p.offset, lineLength(p))))))
        finalizeBlock(p, container);
      break;
    case MdNodeKind::table:
      if (!p.blank && p.offset < lineLength(p)) addLine(p);
      break;
    default:
      // Headings, breaks and the table delimiter row have used up their line, so no paragraph is
      // made from them. If the container is a list, addChild closes it before it adds the
      // paragraph.
      if (p.offset < lineLength(p) && !p.blank) {
        addChild(p, MdNodeKind::paragraph);
        advanceToNextNonspace(p);
        addLine(p);
      }
      break;
  }
}

}  // namespace

// Takes one line through the whole pass: match the open blocks, open new ones, then close what did
// not match and store the text. Closing comes late so that a lazy line can still reach the old
// paragraph.
void incorporateLine(BlockParser& p, std::string_view rawLine) {
  beginLine(p, rawLine);
  MdNode* container = matchContinuations(p);
  if (!container) return;
  p.allClosed = container == p.oldTip;
  p.lastMatchedContainer = container;
  openNewBlocks(p, container);
  // A line that opened nothing and is not blank may continue the open paragraph lazily.
  if (!p.allClosed && !p.blank && p.tip->kind == MdNodeKind::paragraph) {
    // For "> a" followed by "b", the quote does not match, yet the tip is still its paragraph, so
    // "b" joins it. Had a block opened, closeUnmatchedBlocks would have set allClosed and ruled
    // this out.
    addLine(p);
    return;
  }
  closeUnmatchedBlocks(p);
  markBlankLine(p, container);
  addTextToContainer(p, container);
}

// Returns at least one cell, which is empty for empty text. One outer pipe on each side is
// dropped, and an escaped pipe becomes part of its cell: "| a | b\|c |" gives "a" and "b|c". Other
// backslashes are kept.
std::vector<std::string> splitTableRow(std::string_view text) {
  text = stripSpace(text, true);
  if (!text.empty() && text.front() == '|') text.remove_prefix(1);
  if (!text.empty() && text.back() == '|' && !(text.size() >= 2 && text[text.size() - 2] == '\\')) text.remove_suffix(1);
  std::vector<std::string> cells;
  std::string cell;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\\' && i + 1 < text.size() && text[i + 1] == '|') {
      cell += '|';
      ++i;
    } else if (c == '|') {
      cells.push_back(std::string(stripSpace(cell, false)));
      cell.clear();
    } else {
      cell += c;
    }
  }
  cells.push_back(std::string(stripSpace(cell, false)));
  return cells;
}

// An empty result means the text is no delimiter row. ":-:|--:" gives caCenter and caRight.
std::vector<CellAlign> parseDelimiterRow(std::string_view text) {
  text = stripSpace(text, true);
  if (text.empty() || (text.find('|') == std::string_view::npos && text.find('-') == std::string_view::npos)) return {};
  std::vector<CellAlign> aligns;
  for (const std::string& raw : splitTableRow(text)) {
    std::string_view cell = raw;
    if (cell.empty()) return {};
    const bool left = cell.front() == ':';
    const bool right = cell.back() == ':';
    if (left) cell.remove_prefix(1);
    if (right && !cell.empty()) cell.remove_suffix(1);
    // At least one '-' must remain once the colons are gone, so ":" and "::" are refused.
    if (cell.empty() || cell.find_first_not_of('-') != std::string_view::npos) return {};
    aligns.push_back(left && right ? caCenter : left ? caLeft : right ? caRight : caNone);
  }
  // Cells are split only at pipes, so a row without one has a single cell and is refused here;
  // "---" alone therefore makes no table.
  if (text.find('|') == std::string_view::npos && aligns.size() < 2) return {};
  return aligns;
}

}  // namespace mirsel
