// The Project Notes window on scripted frames: the text area's clicks, keys and scrolling, the
// toolbars' places and states, and the window's sheet choice and link row.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "document/document.h"
#include "help/helpstate.h"
#include "help/markdownview.h"
#include "help/noteseditor.h"
#include "help/notesstore.h"
#include "help/notestoolbar.h"
#include "help/noteswindow.h"
#include "help/richblocks.h"
#include "help/richcaret.h"
#include "help/richhit.h"
#include "help/richlayout.h"
#include "state/appcontext.h"
#include "support/ui_fixture.h"
#include "ui/dialogs.h"

namespace mirsel {
namespace {

using namespace uitest;

InputEvent notesTyped(int32_t rune) {
  InputEvent e;
  e.kind = InputEventKind::text;
  e.rune = rune;
  return e;
}

class NotesUi : public UiFixture {
 protected:
  void SetUp() override {
    UiFixture::SetUp();
    useUi();
    app.document = makeDocument();
    app.document->sheets = {"Sheet 1"};
  }
  void useUi() {
    app.ui = ui;
    app.uiFonts = {font, bold, loadGlyphAtlas("/usr/share/fonts/truetype/dejavu/DejaVuSans-Oblique.ttf"),
                   loadGlyphAtlas("/usr/share/fonts/truetype/dejavu/DejaVuSans-BoldOblique.ttf"),
                   loadGlyphAtlas("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf")};
    ui->widgetRectReport = [this](const std::string&, const std::string& label, const Rect& r) { rects[label] = r; };
  }
  void notes(const std::string& markdown) {
    app.document->notes = markdown;
    helpOf(app).notesEditor.reset();
    ensureNotesEditor(app);
  }
  RichEditor& ed() { return *currentNotesEditor(app); }
  // Frames of the text area alone, in `area`.
  void text(const std::vector<InputEvent>& events) {
    frame(events, [&] { drawNotesEditor(app, area); });
  }
  void focusText() {
    helpOf(app).notesFocusRequest = true;
    text({});
    ASSERT_TRUE(isFocused(*ui, helpOf(app).notesEditorId));
  }
  void window(const std::vector<InputEvent>& events) {
    rects.clear();
    frame(events, [&] { drawNotesWindow(app); });
  }
  void openWindow() {
    openNotesWindow(app);
    window({});
    window({});
  }
  void click(const Rect r, uint8_t mods = 0) {
    InputEvent press = pressAt(r.x + r.w / 2, r.y + r.h / 2);
    press.modifiers = mods;
    window({moveTo(r.x + r.w / 2, r.y + r.h / 2), press});
    window({releaseAt(r.x + r.w / 2, r.y + r.h / 2)});
  }
  // The text area's layout, as drawNotesEditor makes it.
  LaidOut laid() {
    return layoutRichText(*ed().doc, makeViewLayoutContext(app, 0), area.w - 32 - ui->theme.scrollbarWidth, {});
  }
  // A screen point for a point of the text.
  double sx(double x) { return area.x + 16 + x; }
  double sy(double y) { return area.y + 16 - helpOf(app).notesScroll + y; }
  void clickText(double x, double y, uint8_t mods = 0) {
    InputEvent press = pressAt(sx(x), sy(y));
    press.modifiers = mods;
    text({moveTo(sx(x), sy(y)), press});
    text({releaseAt(sx(x), sy(y))});
  }
  // Whether a fill in the accent at alpha 0.18 (an active button) lies inside the rectangle.
  bool lit(const Rect& r, size_t mark) {
    const Color c = withAlpha(ui->theme.accent, 0.18);
    const auto near = [](uint8_t got, float want) { return std::abs(int(got) - int(std::lround(want * 255.0f))) <= 1; };
    for (size_t i = mark; i < canvas->vertices.size(); ++i) {
      const CanvasVertex& v = canvas->vertices[i];
      // A rounded rectangle's quad reaches one pixel past its rectangle.
      if (v.x >= r.x - 1.5 && v.x <= r.x + r.w + 1.5 && v.y >= r.y - 1.5 && v.y <= r.y + r.h + 1.5 && near(v.a, c.a) &&
          near(v.r, c.r) && near(v.g, c.g) && near(v.b, c.b))
        return true;
    }
    return false;
  }

  AppContext app;
  Rect area{20, 20, 400, 300};
  std::map<std::string, Rect> rects;
};

// Clicks below a last framed block, between two framed blocks and above a first one open a
// paragraph there; a click under a document that already ends with an empty paragraph adds none.
TEST_F(NotesUi, ClicksBetweenFramedBlocksOpenParagraphs) {
  struct Row {
    const char* markdown;
    const char* where;  // "below", "between" or "above"
    size_t blocksAfter;
    int32_t caretBlock;
  };
  const Row rows[] = {
      {"| a | b |\n|---|---|\n| 1 | 2 |\n", "below", 2, 1},
      {"```\none\n```\n\n```\ntwo\n```\n", "between", 3, 1},
      {"---\n\nafter\n", "above", 3, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.markdown);
    notes(row.markdown);
    const LaidOut l = laid();
    ASSERT_FALSE(l.bands.empty());
    double y = 0;
    if (std::string(row.where) == "below") {
      y = l.height + 20;
    } else if (std::string(row.where) == "above") {
      y = l.bands.front().y - 6;
    } else {
      double bottom0 = 0, top1 = 1e9;
      // Between the two frames as drawn.
      for (const LaidBand& b : l.bands)
        for (const DrawItem& item : b.drawItems) {
          if (b.block == 0) bottom0 = std::max(bottom0, b.y + item.y + item.h);
          if (b.block == 1) top1 = std::min(top1, b.y + item.y);
        }
      std::string bands;
      for (const LaidBand& b : l.bands)
        bands += std::to_string(b.block) + ":" + std::to_string(b.y) + "+" + std::to_string(b.height) + "/" +
                 std::to_string(b.drawItems.size()) + " ";
      ASSERT_LT(bottom0, top1) << "the blocks leave a gap between them " << bands;
      y = (bottom0 + top1) / 2;
    }
    EXPECT_EQ(paragraphGapAt(*ed().doc, l, y), row.caretBlock);
    clickText(40, y);
    EXPECT_EQ(ed().doc->blocks.size(), row.blocksAfter);
    EXPECT_EQ(ed().caret.block, row.caretBlock);
    EXPECT_EQ(ed().doc->blocks[size_t(row.caretBlock)]->kind, BlockKind::paragraph);
    EXPECT_TRUE(ed().doc->blocks[size_t(row.caretBlock)]->text.empty());
  }
  // The table's document now ends with an empty paragraph: a second click there adds nothing.
  notes("| a | b |\n|---|---|\n| 1 | 2 |\n");
  clickText(40, laid().height + 20);
  clickText(40, laid().height + 20);
  EXPECT_EQ(ed().doc->blocks.size(), 2u);
}

// Ctrl+click in the Markdown source places the caret: nothing there is a link to open.
TEST_F(NotesUi, CtrlClickInTheSourcePlacesTheCaret) {
  notes("see [site](https://example.com) here\n");
  setSourceMode(app, true);
  clickText(60, 8, modControl);
  EXPECT_GT(ed().caret.offset, 0);
  EXPECT_EQ(ed().doc->blocks[0]->kind, BlockKind::code);
  EXPECT_EQ(app.status.message, "");
}

TEST_F(NotesUi, TabAndShiftTab) {
  struct Row {
    const char* markdown;
    RichPos caret;
    std::vector<InputEvent> keys;
    size_t listDepth;  // of the caret's block afterwards
    const char* text;  // the caret block's text afterwards
  };
  const std::vector<Row> rows = {
      // At the start of a second item: nested, then back out.
      {"- one\n- two\n", richPos(1, 0), {keyEvent(Key::tab)}, 2, "two"},
      {"- one\n- two\n", richPos(1, 0), {keyEvent(Key::tab), keyEvent(Key::tab, modShift)}, 1, "two"},
      // The first item cannot be nested deeper: a tab character is typed.
      {"- one\n", richPos(0, 0), {keyEvent(Key::tab)}, 1, "\tone"},
      // Shift+Tab after a typed tab removes it.
      {"ab\n", richPos(0, 2), {keyEvent(Key::tab)}, 0, "ab\t"},
      {"ab\n", richPos(0, 2), {keyEvent(Key::tab), keyEvent(Key::tab, modShift)}, 0, "ab"},
      // Shift+Tab in the middle of an item outdents it.
      {"- one\n  - two\n", richPos(1, 2), {keyEvent(Key::tab, modShift)}, 1, "two"},
      // In code Tab types four spaces.
      {"```\nx\n```\n", richPos(0, 1), {keyEvent(Key::tab)}, 0, "x    "},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.markdown + std::to_string(row.keys.size()));
    notes(row.markdown);
    focusText();
    placeCaret(ed(), row.caret, false);
    for (const InputEvent& k : row.keys) text({k});
    const RichBlock& block = *ed().doc->blocks[size_t(ed().caret.block)];
    EXPECT_EQ(block.items.size(), row.listDepth) << editorMarkdown(ed()) << " caret " << ed().caret.block << "," << ed().caret.offset;
    EXPECT_EQ(richCharsToText(block.text), row.text);
  }
  // In a table Tab goes to the next cell, Shift+Tab back.
  notes("| a | b |\n|---|---|\n| 1 | 2 |\n");
  focusText();
  placeCaret(ed(), richPos(0, 0, 1, 0), false);
  text({keyEvent(Key::tab)});
  EXPECT_EQ(ed().caret.col, 1);
  text({keyEvent(Key::tab, modShift)});
  EXPECT_EQ(ed().caret.col, 0);
}

// End on the first line of a wrapped paragraph stays on that line; Home goes back to its start.
TEST_F(NotesUi, EndOnAWrappedLineStaysOnIt) {
  area.w = 180;
  notes("alpha beta gamma delta epsilon zeta eta theta iota kappa\n");
  focusText();
  const LaidOut l = laid();
  const double firstTop = caretRect(l, richPos(0, 0)).top;
  text({keyEvent(Key::end)});
  const CaretRect end = caretRect(l, ed().caret);
  EXPECT_GT(ed().caret.offset, 0);
  EXPECT_EQ(end.top, firstTop) << "the caret stays on the wrapped line";
  const VisualLine line = visualLineAt(l, richPos(0, 0));
  ASSERT_TRUE(line.found);
  EXPECT_FALSE(line.line.endsHere);
  EXPECT_EQ(ed().caret.offset, int32_t(line.line.stops.size()) - 2);
  text({keyEvent(Key::home)});
  EXPECT_EQ(ed().caret.offset, 0);
}

// Page Down keeps the horizontal place over several presses.
TEST_F(NotesUi, PageDownKeepsTheHorizontalPlace) {
  std::string md;
  for (int i = 0; i < 80; ++i) md += "a long line of text number " + std::to_string(i) + "\n\n";
  notes(md);
  focusText();
  placeCaret(ed(), richPos(0, 10), false);
  const double x0 = caretRect(laid(), ed().caret).x;
  int32_t lastBlock = 0;
  for (int i = 0; i < 3; ++i) {
    text({keyEvent(Key::pageDown)});
    EXPECT_GT(ed().caret.block, lastBlock);
    lastBlock = ed().caret.block;
    EXPECT_DOUBLE_EQ(ed().preferredX, x0);
    EXPECT_NEAR(caretRect(laid(), ed().caret).x, x0, 12) << "press " << i;
  }
  EXPECT_GT(helpOf(app).notesScroll, 0) << "the caret was scrolled into view";
  text({keyEvent(Key::left)});
  EXPECT_EQ(ed().preferredX, -1);
}

// A right click inside the selection keeps it for Cut and Copy; outside it moves the caret.
TEST_F(NotesUi, RightClickInsideTheSelectionKeepsIt) {
  notes("one two three four\n");
  focusText();
  ed().anchor = richPos(0, 0);
  ed().caret = richPos(0, 13);
  const LaidOut l = laid();
  const double inside = caretRect(l, richPos(0, 5)).x, outside = caretRect(l, richPos(0, 16)).x;
  text({moveTo(sx(inside), sy(8)), pressAt(sx(inside), sy(8), MouseButton::right)});
  text({releaseAt(sx(inside), sy(8), MouseButton::right)});
  EXPECT_TRUE(hasSelection(ed()));
  EXPECT_EQ(selectionEnd(ed()).offset, 13);
  text({keyEvent(Key::escape)});
  text({moveTo(sx(outside), sy(8)), pressAt(sx(outside), sy(8), MouseButton::right)});
  text({releaseAt(sx(outside), sy(8), MouseButton::right)});
  EXPECT_FALSE(hasSelection(ed()));
  EXPECT_EQ(ed().caret.offset, 16);
}

// Characters typed with Ctrl held belong to a shortcut; with Ctrl and Alt (AltGr) they are text.
TEST_F(NotesUi, CtrlTypedTextIsIgnoredAndAltGrTextTyped) {
  notes("");
  focusText();
  text({keyEvent(Key::control, modControl), notesTyped('q')});
  text({keyEvent(Key::control, 0, false)});
  EXPECT_EQ(editorMarkdown(ed()), "");
  text({keyEvent(Key::alt, modControl | modAlt), notesTyped('@')});
  EXPECT_EQ(editorMarkdown(ed()), "@\n");
  text({keyEvent(Key::alt, 0, false), notesTyped('b')});
  EXPECT_EQ(editorMarkdown(ed()), "@b\n");
  EXPECT_TRUE(app.document->notes == "@b\n") << "typed text goes into the project";
}

// Dragging a selection past the bottom scrolls the text 12 pixels a frame.
TEST_F(NotesUi, DragPastTheEdgeScrolls) {
  std::string md;
  for (int i = 0; i < 60; ++i) md += "line " + std::to_string(i) + "\n\n";
  notes(md);
  text({moveTo(sx(10), sy(8)), pressAt(sx(10), sy(8))});
  EXPECT_TRUE(helpOf(app).notesSelecting);
  const double below = area.y + area.h + 30;
  for (int i = 1; i <= 3; ++i) {
    text({moveTo(sx(10), below)});
    EXPECT_DOUBLE_EQ(helpOf(app).notesScroll, 12.0 * i);
  }
  EXPECT_TRUE(hasSelection(ed()));
  text({releaseAt(sx(10), below)});
  EXPECT_FALSE(helpOf(app).notesSelecting);
  const double kept = helpOf(app).notesScroll;
  text({moveTo(sx(10), below)});
  EXPECT_EQ(helpOf(app).notesScroll, kept) << "released: no more scrolling";
}

// The Markdown source view keeps every button in its place; only undo and redo work there.
TEST_F(NotesUi, SourceViewKeepsEveryPlace) {
  notes("text\n");
  openWindow();
  const std::map<std::string, Rect> formatted = rects;
  ASSERT_TRUE(formatted.count("Bold (Ctrl+B)"));
  ASSERT_TRUE(formatted.count("Paragraph style"));
  click(formatted.at("Markdown"));
  ASSERT_TRUE(helpOf(app).notesSourceEditor);
  window({});
  EXPECT_FALSE(rects.count("Paragraph style")) << "no paragraph list in the source view";
  for (const auto& [name, r] : formatted) {
    if (name.find("(Ctrl") == std::string::npos && name.find("list") == std::string::npos) continue;
    ASSERT_TRUE(rects.count(name)) << name;
    EXPECT_EQ(rects.at(name).x, r.x) << name;
    EXPECT_EQ(rects.at(name).y, r.y) << name;
  }
  ASSERT_TRUE(rects.count("Formatted"));
  const std::string before = editorMarkdown(ed());
  click(rects.at("Bold (Ctrl+B)"));
  click(rects.at("Bulleted list"));
  EXPECT_EQ(editorMarkdown(ed()), before) << "formatting is off in the source";
  // Undo works on the source editor.
  helpOf(app).notesFocusRequest = true;
  window({});
  window({notesTyped('!')});
  EXPECT_NE(editorMarkdown(ed()), before);
  click(rects.at("Undo (Ctrl+Z)"));
  EXPECT_EQ(editorMarkdown(ed()), before);
  // Ctrl+B in the source changes nothing either.
  helpOf(app).notesFocusRequest = true;
  window({});
  window({keyEvent(Key::b, modControl)});
  EXPECT_EQ(editorMarkdown(ed()), before);
  EXPECT_EQ(app.document->notes, "text") << "the source as shown, without its closing line end";
}

// A narrow window wraps the buttons and moves the switch onto a row of its own; the text area moves
// down by the extra rows.
TEST_F(NotesUi, NarrowToolbarWraps) {
  notes("text\n");
  const auto rows = [&](double width) {
    rects.clear();
    frame({}, [&] { drawFormatToolbar(app, {0, 100, width, 34}); });
    return helpOf(app).notesToolbarHeight;
  };
  EXPECT_EQ(rows(800), 34);
  const Rect wideSwitch = rects.at("Markdown");
  EXPECT_EQ(wideSwitch.x, 800 - 96);
  const double narrow = rows(420);
  EXPECT_GT(narrow, 34 * 2);
  EXPECT_GT(rects.at("Markdown").y, rects.at("Bold (Ctrl+B)").y);
  EXPECT_GT(rects.at("Redo (Ctrl+Y)").y, rects.at("Bold (Ctrl+B)").y) << "the buttons wrapped";
}

// Outdent is enabled in a quoted paragraph without lists; indent only where nesting is possible.
// Alignment buttons show the caret column's alignment, none for a column without one.
TEST_F(NotesUi, ToolbarStates) {
  struct Row {
    const char* markdown;
    RichPos caret;
    const char* button;
    void (*command)(RichEditor&);  // what the click runs, or null when the button is disabled
  };
  const Row rows[] = {
      {"> quoted\n", richPos(0, 2), "Outdent (Shift+Tab)", outdentBlocks},
      {"plain\n", richPos(0, 2), "Outdent (Shift+Tab)", nullptr},
      {"- one\n- two\n", richPos(1, 0), "Indent (Tab)", indentBlocks},
      {"- one\n", richPos(0, 0), "Indent (Tab)", nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.markdown) + row.button);
    notes(row.markdown);
    placeCaret(ed(), row.caret, false);
    std::string expected = row.markdown;
    if (row.command) {
      RichEditorRef alone = newRichEditor(row.markdown);
      placeCaret(*alone, row.caret, false);
      row.command(*alone);
      expected = editorMarkdown(*alone);
      ASSERT_NE(expected, row.markdown);
    }
    uint8_t code = 0;
    const auto bar = [&] { code = std::max(code, drawFormatToolbar(app, {0, 0, 800, 34})); };
    frame({}, bar);
    const Rect r = rects.at(row.button);
    frame({moveTo(r.x + 5, r.y + 5), pressAt(r.x + 5, r.y + 5)}, bar);
    frame({releaseAt(r.x + 5, r.y + 5)}, bar);
    if (code > 1) runNotesCommand(app, code);
    EXPECT_EQ(editorMarkdown(ed()), expected);
  }

  notes("| a | b | c |\n|:--|:-:|---|\n| 1 | 2 | 3 |\n");
  for (int32_t col = 0; col < 3; ++col) {
    SCOPED_TRACE(col);
    placeCaret(ed(), richPos(0, 0, 1, col), false);
    rects.clear();
    bool left = false, center = false, right = false;
    frame({}, [&] {
      const size_t mark = canvas->vertices.size();
      drawTableToolbar(app, {0, 0, 800, 26});
      left = lit(rects.at("Left"), mark);
      center = lit(rects.at("Center"), mark);
      right = lit(rects.at("Right"), mark);
    });
    EXPECT_EQ(left, col == 0);
    EXPECT_EQ(center, col == 1);
    EXPECT_FALSE(right);
  }
}

// "Notes for" shows only with two sheets or more, listing the project's notes first.
TEST_F(NotesUi, NotesForOnlyWithTwoSheets) {
  notes("project\n");
  openWindow();
  EXPECT_FALSE(rects.count("Notes for"));
  EXPECT_TRUE(rects.count("Project Notes") || rects.count("Bold (Ctrl+B)"));
  app.document->sheets = {"Front", "Back"};
  app.document->sheetNotes = {"front notes", "back notes"};
  window({});
  ASSERT_TRUE(rects.count("Notes for"));
  const Rect r = rects.at("Notes for");
  click(r);
  // The open list: "All sheets", "Front", "Back", one row each below the box.
  const double rowH = itemHeight(*ui);
  const double third = r.y + r.h + 2 + 4 + rowH * 2.5;
  click({r.x + 10, third - 1, 2, 2});
  EXPECT_EQ(helpOf(app).notesTarget, 2);
  EXPECT_EQ(editorMarkdown(ed()), "back notes\n");
}

// The link row: Enter applies the trimmed address, Escape closes it without change and leaves the
// window open, "Apply" with only spaces removes the link.
TEST_F(NotesUi, LinkRow) {
  notes("word\n");
  openWindow();
  ed().anchor = richPos(0, 0);
  ed().caret = richPos(0, 4);
  runNotesCommand(app, 6);
  EXPECT_TRUE(helpOf(app).notesLinkOpen);
  window({});
  window({});
  ASSERT_TRUE(rects.count("Link address"));
  for (const char c : std::string("  https://example.com ")) window({notesTyped(c)});
  window({keyEvent(Key::enter)});
  EXPECT_FALSE(helpOf(app).notesLinkOpen);
  EXPECT_EQ(editorMarkdown(ed()), "[word](https://example.com)\n");
  window({});
  EXPECT_TRUE(isFocused(*ui, helpOf(app).notesEditorId)) << "the caret is back in the text";

  // Escape: the row closes, the window and the link stay.
  ed().caret = ed().anchor = richPos(0, 2);
  runNotesCommand(app, 6);
  window({});
  window({});
  EXPECT_EQ(helpOf(app).notesLinkUrl, "https://example.com");
  window({notesTyped('x')});
  window({keyEvent(Key::escape)});
  EXPECT_FALSE(helpOf(app).notesLinkOpen);
  EXPECT_TRUE(helpOf(app).notesWindow->open);
  EXPECT_EQ(editorMarkdown(ed()), "[word](https://example.com)\n");

  // Only spaces, then Apply: the link goes.
  runNotesCommand(app, 6);
  helpOf(app).notesLinkUrl = "   ";
  window({});
  window({});
  ASSERT_TRUE(rects.count("Apply"));
  click(rects.at("Apply"));
  EXPECT_FALSE(helpOf(app).notesLinkOpen);
  EXPECT_EQ(editorMarkdown(ed()), "word\n");
}

// Closed, the window gives up the text's focus.
TEST_F(NotesUi, ClosingDropsTheFocus) {
  notes("text\n");
  openWindow();
  window({});
  EXPECT_TRUE(isFocused(*ui, helpOf(app).notesEditorId));
  ASSERT_TRUE(rects.count("Close"));
  click(rects.at("Close"));
  EXPECT_FALSE(helpOf(app).notesWindow->open);
  window({});
  EXPECT_FALSE(isFocused(*ui, helpOf(app).notesEditorId));
}

}  // namespace
}  // namespace mirsel
