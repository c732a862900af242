// The text editor widget over scripted frames on the recording Canvas: gutter, paging, Home, Tab,
// the right click and typing with modifiers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "ui/texteditor.h"
#include "ui/widgets.h"
#include "support/ui/widget_helpers.h"

namespace mirsel {
namespace {

using namespace uitest;

// The rectangles of the solid quads drawn in a colour, in drawing order.
std::vector<Rect> solidRects(const Canvas& canvas, const Color& c) {
  std::vector<Rect> out;
  const auto b = bytes(c);
  // A quad is six vertices, two triangles. Stepping by six relies on everything on the canvas
  // being drawn in such groups, and an incomplete group at the end is left out.
  for (size_t i = 0; i + 6 <= canvas.vertices.size(); i += 6) {
    const CanvasVertex& v = canvas.vertices[i];
    // The first vertex stands for its whole quad: its draw mode is in q[2], and its colour is
    // compared as bytes.
    if (v.q[2] != float(DrawMode::solid) || v.r != b[0] || v.g != b[1] || v.b != b[2] || v.a != b[3]) continue;
    // The bounds start far outside the canvas, so the first vertex replaces them. Taking the
    // extremes makes the result independent of the order of the corners.
    double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
    for (size_t k = i; k < i + 6; ++k) {
      x0 = std::min<double>(x0, canvas.vertices[k].x);
      y0 = std::min<double>(y0, canvas.vertices[k].y);
      x1 = std::max<double>(x1, canvas.vertices[k].x);
      y1 = std::max<double>(y1, canvas.vertices[k].y);
    }
    out.push_back({x0, y0, x1 - x0, y1 - y0});
  }
  return out;
}

std::string numberedLines(int n) {
  std::string t;
  // The line feed goes before every line but the first, so the text has exactly n lines and no
  // empty one at its end.
  for (int i = 0; i < n; ++i) t += (i ? "\n" : "") + std::string("line ") + std::to_string(i);
  return t;
}

// Each step of a test is one frame through run, and between frames the tests change the buffer
// directly. The id "ed" stays the same, so focus carries over from one frame to the next.
class EditorWidget : public UiFixture {
 protected:
  void SetUp() override {
    UiFixture::SetUp();
    ed = newTextEditor("");
  }
  void run(const std::vector<InputEvent>& events, bool plain = false, bool lineNumbers = false) {
    frame(events, [&] {
      // Holds the answer of the latest frame only, as each run overwrites it.
      changed = textEditor(*ui, "ed", *ed, area, *font, {}, 0, lineNumbers, plain, false);
      // A second focusable after the editor, so that Tab in plain mode has somewhere to go.
      addFocusable(*ui, widgetId(*ui, "other"));
    });
  }
  // A click spread over two frames. It also places the caret, so tests that need a certain caret
  // or selection set it afterwards.
  void focusEditor(bool plain = false) {
    run({pressAt(area.x + 60, area.y + 10)}, plain);
    run({releaseAt(area.x + 60, area.y + 10)}, plain);
  }
  // Has to agree with the widget's own line height, since paging distances and click positions are
  // worked out from it. A text size of 12 gives 17.4, so 17.
  double lineH() const { return std::round(1.45 * (smallFontSize(*ui) + 1)); }

  Rect area{20, 20, 400, 300};
  TextEditorPtr ed;
  bool changed = false;
};

TEST_F(EditorWidget, GutterWidensAtAThousandLines) {
  const double size = smallFontSize(*ui) + 1;
  const double digit = measureText(*font, "0", size);
  for (const auto& [count, digits] : std::vector<std::pair<int, int>>{{9, 3}, {999, 3}, {1000, 4}, {12345, 5}}) {
    setEditorText(*ed, numberedLines(count));
    frame({}, [&] { textEditor(*ui, "ed", *ed, area, *font, {}, 0, true, false, false); });
    const std::vector<Rect> gutter = solidRects(*canvas, ui->theme.panelBg);
    // The gutter is recognised by its colour alone, so exactly one solid quad may have it.
    ASSERT_EQ(gutter.size(), 1u) << count;
    EXPECT_NEAR(gutter[0].w, std::round(digits * digit + 16), 1e-3) << count;
    // Without line numbers there is no gutter.
    frame({}, [&] { textEditor(*ui, "ed", *ed, area, *font, {}, 0, false, false, false); });
    EXPECT_TRUE(solidRects(*canvas, ui->theme.panelBg).empty());
  }
}

TEST_F(EditorWidget, PageDownMovesOnePageLessALine) {
  setEditorText(*ed, numberedLines(100));
  // Ten whole lines fit into this height and the half line doesn't count. A page is one less than
  // that, 9, so one line stays in view.
  area.h = 10.5 * lineH();
  focusEditor();
  setCaret(*ed, 0, 0, false);
  ed->scrollY = 0;
  run({keyEvent(Key::pageDown)});
  EXPECT_EQ(ed->caret.line, 9);
  EXPECT_DOUBLE_EQ(ed->scrollY, 9 * lineH());
  run({keyEvent(Key::pageUp, modShift)});
  EXPECT_EQ(ed->caret.line, 0);
  EXPECT_EQ(ed->anchor.line, 9);
  EXPECT_DOUBLE_EQ(ed->scrollY, 0);
}

TEST_F(EditorWidget, HomeInCodeModeTogglesTheIndentation) {
  setEditorText(*ed, "    x");
  focusEditor();
  setCaret(*ed, 0, 5, false);
  // From the end of the line Home goes to the first character after the indentation, column 4,
  // then to 0, then to 4 again.
  for (int32_t expect : {4, 0, 4}) {
    run({keyEvent(Key::home)});
    EXPECT_EQ(ed->caret.col, expect);
  }
  run({keyEvent(Key::home)}, true);  // plain mode: always column 0
  EXPECT_EQ(ed->caret.col, 0);
  // From column 4 code mode would have gone to 0 as well. Only Home from the line's end tells the
  // modes apart, as code mode would stop at 4.
  run({keyEvent(Key::end)}, true);
  run({keyEvent(Key::home)}, true);
  EXPECT_EQ(ed->caret.col, 0);
}

TEST_F(EditorWidget, TabIndentsInCodeModeAndMovesTheFocusInPlainMode) {
  setEditorText(*ed, "ab");
  focusEditor();
  setCaret(*ed, 0, 0, false);
  run({keyEvent(Key::tab)});
  EXPECT_EQ(ed->lines[0], "  ab");
  EXPECT_TRUE(changed);
  EXPECT_TRUE(isFocused(*ui, widgetId(*ui, "ed")));

  setEditorText(*ed, "ab");
  // Clicked again with plain set, so that the editor holds the focus before Tab is pressed.
  focusEditor(true);
  run({keyEvent(Key::tab)}, true);
  EXPECT_EQ(ed->lines[0], "ab");
  EXPECT_FALSE(isFocused(*ui, widgetId(*ui, "ed")));
  EXPECT_TRUE(isFocused(*ui, widgetId(*ui, "other")));
}

TEST_F(EditorWidget, RightClickKeepsASelectionItLandsIn) {
  setEditorText(*ed, "alpha beta gamma\nsecond line");
  focusEditor();
  ed->anchor = {0, 0};
  ed->caret = {0, 10};
  // The text starts 6 pixels inside the area, so this is the middle of the first line. The x below
  // falls behind "alp", column 3, inside the selection from 0 to 10.
  const double y = area.y + 6 + lineH() / 2;
  const double inside = area.x + 6 + measureText(*font, "alp", smallFontSize(*ui) + 1);
  run({pressAt(inside, y, MouseButton::right)});
  run({releaseAt(inside, y, MouseButton::right)});
  EXPECT_EQ(ed->anchor, (TextPos{0, 0}));
  EXPECT_EQ(ed->caret, (TextPos{0, 10}));
  EXPECT_TRUE(isPopupOpen(*ui, textMenuId(*ui, int32_t(widgetId(*ui, "ed")))));
  // Closes the menu, so that the second right click goes to the editor and the last check sees a
  // newly opened menu.
  run({keyEvent(Key::escape)});
  // Outside the selection: the caret moves there first.
  const double y2 = area.y + 6 + lineH() * 1.5;
  run({pressAt(area.x + 6 + 1, y2, MouseButton::right)});
  run({releaseAt(area.x + 6 + 1, y2, MouseButton::right)});
  EXPECT_EQ(ed->caret, (TextPos{1, 0}));
  EXPECT_EQ(ed->anchor, ed->caret);
  EXPECT_TRUE(isPopupOpen(*ui, textMenuId(*ui, int32_t(widgetId(*ui, "ed")))));
}

TEST_F(EditorWidget, CtrlTypesNothingButCtrlAltDoes) {
  focusEditor();
  struct Case {
    uint8_t mods;
    std::string after;
  };
  // Control alone makes a shortcut of the key, but Control with Alt must still type its character.
  const std::vector<Case> cases = {{0, "q"}, {modControl, ""}, {modControl | modAlt, "q"}, {modShift, "q"}};
  for (const Case& c : cases) {
    setEditorText(*ed, "");
    // The modifiers are given with the key event only, which comes before the character in the
    // same frame.
    std::vector<InputEvent> ev = {keyEvent(Key::q, c.mods)};
    for (const InputEvent& t : typed(U"q")) ev.push_back(t);
    run(ev);
    EXPECT_EQ(editorText(*ed), c.after) << int(c.mods);
    // Releases the key without modifiers, so that nothing is held down when the next case begins.
    run({keyEvent(Key::q, 0, false)});
  }
}

TEST_F(EditorWidget, ClipboardKeysAndUndoThroughTheWindow) {
  setEditorText(*ed, "one two");
  focusEditor();
  ed->anchor = {0, 4};
  ed->caret = {0, 7};
  run({keyEvent(Key::c, modControl)});
  EXPECT_EQ(platform->clipboard, "two");
  // The pasted text goes through the same splitting and tab expansion as other inserts: the tab
  // after x becomes one space and \r\n starts a new line. It replaces the selected "two", and one
  // undo brings that back.
  platform->clipboard = "x\ty\r\nz";
  run({keyEvent(Key::v, modControl)});
  EXPECT_EQ(ed->lines, (std::vector<std::string>{"one x y", "z"}));
  run({keyEvent(Key::z, modControl)});
  EXPECT_EQ(editorText(*ed), "one two");
  // The Insert key: Cmd copies a selection; Shift pastes, also with Cmd and nothing selected.
  ed->anchor = {0, 0};
  ed->caret = {0, 3};
  run({keyEvent(Key::insert, modControl)});
  EXPECT_EQ(platform->clipboard, "one");
  setCaret(*ed, 0, 7, false);
  run({keyEvent(Key::insert, modControl | modShift)});
  EXPECT_EQ(editorText(*ed), "one twoone");
  // The caret was left behind the pasted text, so the second "one" follows the first.
  run({keyEvent(Key::insert, modShift)});
  EXPECT_EQ(editorText(*ed), "one twooneone");
  // Cmd+Z with nothing to undo is still taken.
  setEditorText(*ed, "a");
  frame({keyEvent(Key::z, modControl), keyEvent(Key::f5)}, [&] {
    textEditor(*ui, "ed", *ed, area, *font, {}, 0, false, false, false);
    // Checked inside the frame, right after the editor has run: it has removed its own key from
    // the list and left F5 for others.
    ASSERT_EQ(ui->keyEvents.size(), 1u);
    EXPECT_EQ(ui->keyEvents[0].key, Key::f5);
  });
}

}  // namespace
}  // namespace mirsel
