// The multi-line text editor: its buffer (lines of UTF-8, a caret and an anchor, snapshot undo and
// redo, the widget's scroll and drag flags) with the pure operations on it, and the widget that
// draws and drives it every frame. Positions are byte offsets into lines; no operation splits a
// UTF-8 sequence or reads past a line's end. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "geometry/types.h"
#include "gpu/color.h"
#include "gpu/glyphatlas.h"

namespace mirsel {

struct UiContext;

struct TextPos {
  int32_t line = 0;
  int32_t col = 0;
  bool operator==(const TextPos&) const = default;
};

struct LineMark {
  int32_t line = 0;
  Color color;
};

enum class EditKind : uint8_t { none = 0, typing = 1, delete_ = 2, other = 3 };

struct EditorSnapshot {
  std::vector<std::string> lines;
  TextPos caret;
  TextPos anchor;
};

struct TextEditor {
  std::vector<std::string> lines{std::string()};
  TextPos caret;
  TextPos anchor;
  int32_t version = 0;
  double scrollX = 0, scrollY = 0;
  bool scrollToCaret = false;
  std::vector<LineMark> marks;
  std::vector<EditorSnapshot> undoStack, redoStack;
  EditKind lastEditKind = EditKind::none;
  double lastEditTime = 0;
  int32_t preferredColumn = -1;
  bool selecting = false;
  bool draggingVBar = false;
  double vBarGrabY = 0, vBarGrabScroll = 0;
  bool draggingHBar = false;
  double hBarGrabX = 0, hBarGrabScroll = 0;
};

using TextEditorPtr = std::shared_ptr<TextEditor>;

// The undo stack's bound.
inline constexpr size_t kEditorUndoLimit = 300;

// ---- text and state ----
TextEditorPtr newTextEditor(std::string_view text);
void setEditorText(TextEditor& editor, std::string_view text);
std::string editorText(const TextEditor& editor);
bool editorCanUndo(const TextEditor& editor);
bool editorCanRedo(const TextEditor& editor);
bool hasSelection(const TextEditor& editor);
std::pair<TextPos, TextPos> selectionRange(const TextEditor& editor);
bool textPosLess(const TextPos& a, const TextPos& b);
std::string textRange(const TextEditor& editor, TextPos start, TextPos end);
std::string selectedText(const TextEditor& editor);

// ---- caret and selection ----
void setCaret(TextEditor& editor, int32_t line, int32_t col, bool extend);
void moveCaretVertically(TextEditor& editor, int32_t delta, bool extend);
void editorSelectAll(TextEditor& editor);
void selectWordAt(TextEditor& editor, int32_t line, int32_t col);
void gotoLine(TextEditor& editor, int32_t number);
bool findText(TextEditor& editor, std::string_view needle, bool backwards);

// ---- edits (time: the UI time in seconds) ----
void insertEdit(TextEditor& editor, std::string_view text, double time);
void deleteBackward(TextEditor& editor, bool word, double time);
void deleteForward(TextEditor& editor, bool word, double time);
void editorDeleteSelection(TextEditor& editor);
void newlineWithIndent(TextEditor& editor, double time);
void indentLines(TextEditor& editor, bool outdent, double time);
void editorUndo(TextEditor& editor);
void editorRedo(TextEditor& editor);
void editorTextInput(UiContext& ui, TextEditor& editor, const Rect& caretRect);

// ---- building blocks ----
// The editor's word characters: ASCII letters, digits and the underscore (no dot, unlike fields).
bool isEditorWordChar(char c);
void recordEdit(TextEditor& editor, EditKind kind, double time);
void insertText(TextEditor& editor, std::string_view text);
void deleteRange(TextEditor& editor, TextPos start, TextPos end);
TextPos posBefore(const TextEditor& editor, int32_t line, int32_t col, bool word);
TextPos posAfter(const TextEditor& editor, int32_t line, int32_t col, bool word);
std::string expandTabs(std::string_view text);
TextPos clampTextPos(const std::vector<std::string>& lines, int32_t line, int32_t col);

// ---- the widget ----
struct ColorSpan {
  int32_t start = 0;
  int32_t end = 0;
  Color color;
};
using Colorizer = std::function<std::vector<ColorSpan>(const std::string& line)>;

// Applies this frame's key events and typed text; true when the text changed.
bool editorKeys(UiContext& ui, TextEditor& editor, double lineHeight, int32_t pageLines, bool plain);
// One frame of the editor in rect; true when the text changed during the call.
bool textEditor(UiContext& ui, const std::string& label, TextEditor& editor, const Rect& rect, GlyphAtlas& font,
                const Colorizer& colorize, double size, bool lineNumbers, bool plain, bool showCaretUnfocused);

}  // namespace mirsel
