// The editing state of one rich-text editor: positions and selections in a RichDoc, the undo and
// redo history, and the primitives every editing command shares (text at a position, deleting a
// range, repairing the document after an edit). Commands never raise on user input.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "help/richdoc.h"

namespace mirsel {

// A position: block, table row and column (0 outside tables), offset in code points.
struct RichPos {
  int32_t block = 0;
  int32_t row = 0;
  int32_t col = 0;
  int32_t offset = 0;
  bool operator==(const RichPos&) const = default;
};

bool posLess(const RichPos& a, const RichPos& b);
bool posLessOrEqual(const RichPos& a, const RichPos& b);
RichPos richPos(int32_t block, int32_t offset, int32_t row = 0, int32_t col = 0);

struct TextSpan {
  int32_t block = 0;
  int32_t row = 0;
  int32_t col = 0;
  int32_t startOffset = 0;
  int32_t endOffset = 0;
};

// Scoped: the plain-text editor of the UI toolkit has an EditKind of its own.
enum class RichEditKind : uint8_t { ekNone = 0, ekTyping = 1, ekDeleting = 2, ekOther = 3 };

// 0 paragraph, 1 to 6 heading of that level, 7 code block.
using BlockStyle = uint8_t;

struct UndoEntry {
  RichDocRef doc;
  RichPos caret;
  RichPos anchor;
};

constexpr size_t kRichUndoLimit = 200;

struct RichEditor {
  RichDocRef doc;
  RichPos caret;
  RichPos anchor;
  uint8_t pendingStyle = 0;
  bool hasPendingStyle = false;
  std::vector<UndoEntry> undoStack;  // oldest first
  std::vector<UndoEntry> redoStack;
  RichEditKind lastEdit = RichEditKind::ekNone;
  bool changed = false;
  int32_t version = 0;
  double preferredX = -1.0;
};

using RichEditorRef = std::shared_ptr<RichEditor>;

RichEditorRef newRichEditor(std::string_view markdown);
void releaseRichEditor(RichEditorRef& editor);
void assignRichEditor(RichEditorRef& variable, const RichEditorRef& editor);
void assignRichEditor(RichEditorRef& variable, RichEditorRef&& editor);
std::string editorMarkdown(const RichEditor& editor);
RichDocRef newRichDoc();
RichDocRef cloneRichDoc(const RichDoc& doc);

bool hasTextAt(const RichDoc& doc, const RichPos& p);
RichText& textAt(RichDoc& doc, const RichPos& p);
int32_t textLenAt(const RichDoc& doc, const RichPos& p);
bool isCodeBlock(const RichBlock& block);

bool hasSelection(const RichEditor& editor);
RichPos selectionStart(const RichEditor& editor);
RichPos selectionEnd(const RichEditor& editor);
std::vector<int32_t> selectedBlocks(const RichEditor& editor);
std::vector<TextSpan> selectedSpans(const RichEditor& editor);

struct StyleAt {
  uint8_t style = 0;
  bool fromBefore = false;
};
StyleAt styleAt(const RichEditor& editor, const RichPos& p);
// bit: 0 bold, 1 italic, 2 strikethrough, 3 inline code.
bool isStyleActive(const RichEditor& editor, int bit);
BlockStyle blockStyleAt(const RichEditor& editor);
bool canIndent(const RichEditor& editor);
bool editorCanUndo(const RichEditor& editor);
bool editorCanRedo(const RichEditor& editor);

void recordUndo(RichEditor& editor, RichEditKind kind);
void commitEdit(RichEditor& editor);
void normalizeDoc(RichDoc& doc);
RichPos clampPos(const RichDoc& doc, const RichPos& p);
void deleteRange(RichEditor& editor, const RichPos& from, const RichPos& to);
void setBlockStyle(RichEditor& editor, BlockStyle style);
void insertImage(RichEditor& editor, const std::string& src, const std::string& alt);

}  // namespace mirsel
