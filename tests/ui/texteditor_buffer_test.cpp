// The editor buffer as pure data: splitting, tabs, pasting, undo merging, deletion, moves, indent,
// search, line selection and the text handed to the window's text input.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "ui/texteditor.h"
#include "support/ui_fixture.h"

namespace mirsel {
namespace {

using Lines = std::vector<std::string>;

// A carriage return with its line feed is one terminator, and either alone is one too. Text with n
// terminators gives n + 1 lines, so empty text still has one empty line. "\r\r\n\n" reads as \r,
// \r\n and \n: three terminators, four empty lines.
TEST(EditorBuffer, SplitsAtEveryTerminatorAndJoinsWithLineFeeds) {
  struct Case {
    std::string text;
    Lines lines;
    std::string back;
  };
  // Tab stops lie two columns apart. In "x\ty\tz" each tab follows one character and becomes one
  // space, while a tab at the start becomes two. The byte \xff is not valid UTF-8 and has to pass
  // through unchanged.
  const std::vector<Case> cases = {
      {"a\r\nb\rc\n", {"a", "b", "c", ""}, "a\nb\nc\n"},
      {"", {""}, ""},
      {"\r\r\n\n", {"", "", "", ""}, "\n\n\n"},
      {"x\ty\tz", {"x y z"}, "x y z"},
      {"\tq", {"  q"}, "  q"},
      {"\xc3\xa9\xff\r", {"\xc3\xa9\xff", ""}, "\xc3\xa9\xff\n"},
  };
  for (const Case& c : cases) {
    TextEditorPtr e = newTextEditor(c.text);
    EXPECT_EQ(e->lines, c.lines) << c.text;
    EXPECT_EQ(editorText(*e), c.back) << c.text;
    EXPECT_EQ(e->version, 1);
  }
}

TEST(EditorBuffer, TabsExpandRelativeToTheInsertedPiece) {
  struct Case {
    std::string before;
    int32_t col;
    std::string insert;
    std::string after;
  };
  const std::vector<Case> cases = {
      {"", 0, "1\t2", "1 2"},
      {"", 0, "\tq", "  q"},
      {"abc", 3, "\tz", "abc  z"},  // two spaces: stops count from the piece, not the line
      {"abc", 3, "x\ty", "abcx y"},
  };
  // Setting the caret to the end of "abc" puts the tab at column 3 of the line, where one space
  // would reach the stop at 4. Counted from the piece it stands at column 0 and takes two.
  for (const Case& c : cases) {
    TextEditorPtr e = newTextEditor(c.before);
    setCaret(*e, 0, c.col, false);
    insertEdit(*e, c.insert, 1.0);
    EXPECT_EQ(e->lines[0], c.after) << c.insert;
  }
}

TEST(EditorBuffer, PastingLinesSplitsTheCaretLine) {
  TextEditorPtr e = newTextEditor("XY");
  setCaret(*e, 0, 1, false);
  // The first piece joins what stood before the caret and the last piece what stood after it: X +
  // a, then b + Y. The caret ends behind the b, before the Y, with nothing selected.
  insertEdit(*e, "a\r\nb", 0);
  EXPECT_EQ(e->lines, (Lines{"Xa", "bY"}));
  EXPECT_EQ(e->caret, (TextPos{1, 1}));
  EXPECT_EQ(e->anchor, e->caret);
  // Three pieces over a selection: the selection goes first.
  setCaret(*e, 0, 0, false);
  // The last argument true moves the caret and leaves the anchor at {0, 0}, so the whole text is
  // selected.
  setCaret(*e, 1, 2, true);
  insertEdit(*e, "p\rq\nr", 0);
  EXPECT_EQ(e->lines, (Lines{"p", "q", "r"}));
  EXPECT_EQ(e->caret, (TextPos{2, 1}));
}

TEST(EditorBuffer, UndoMergesTypingWithinOneSecond) {
  struct Case {
    std::vector<std::pair<std::string, double>> typed;
    int undosToEmpty;
  };
  // In the second case c comes 1.5 seconds after b and starts a new step, so the first undo leaves
  // "ab". In the last two the middle insert stands alone, and the c after it doesn't join it
  // either, which makes three steps.
  const std::vector<Case> cases = {
      {{{"a", 0.0}, {"b", 0.5}, {"c", 1.0}}, 1},
      {{{"a", 0.0}, {"b", 0.5}, {"c", 2.0}}, 2},
      {{{"a", 0.0}, {"\xc3\xa9", 0.2}, {"c", 0.4}}, 3},  // a two-byte character is a step of its own
      {{{"a", 0.0}, {"\n", 0.2}, {"c", 0.4}}, 3},
  };
  for (const Case& c : cases) {
    TextEditorPtr e = newTextEditor("");
    for (const auto& [t, time] : c.typed) insertEdit(*e, t, time);
    int undos = 0;
    // The limit of 10 ends the loop if undo ever stops short of the empty text.
    while (editorText(*e) != "" && undos < 10) {
      editorUndo(*e);
      ++undos;
    }
    EXPECT_EQ(undos, c.undosToEmpty);
    // With the text empty again no step may be left over, such as one recorded for a merged
    // character.
    EXPECT_FALSE(editorCanUndo(*e));
    // Redo all the way brings the text back.
    for (int i = 0; i < undos; ++i) editorRedo(*e);
    std::string expected;
    for (const auto& [t, time] : c.typed) expected += t;
    EXPECT_EQ(editorText(*e), expected);
  }
}

TEST(EditorBuffer, UndoStackBoundAndRedoEmptiedByAnyEdit) {
  TextEditorPtr e = newTextEditor("");
  for (int i = 0; i < 301; ++i) insertEdit(*e, "ab", double(i));  // two bytes: one step each
  EXPECT_EQ(e->undoStack.size(), 300u);
  // A step keeps the lines as they were before its edit. The first held the empty text, so once it
  // is dropped the oldest is the state before the second insert, "ab".
  EXPECT_EQ(e->undoStack.front().lines[0], "ab");  // the first is gone
  editorUndo(*e);
  EXPECT_TRUE(editorCanRedo(*e));
  // A typed byte merged into the previous step still empties redo.
  insertEdit(*e, "x", 1000.0);
  insertEdit(*e, "y", 1000.1);
  EXPECT_FALSE(editorCanRedo(*e));
  EXPECT_EQ(e->lastEditKind, EditKind::typing);
  editorUndo(*e);
  // The undo also forgets that the latest edit was typing.
  EXPECT_EQ(e->lastEditKind, EditKind::none);
}

TEST(EditorBuffer, DeletionsAtTheEdgesChangeNothing) {
  TextEditorPtr e = newTextEditor("ab\ncd\nef\ngh");
  // The version is compared with this value to tell an edit that did something from one that
  // didn't.
  const int32_t v = e->version;
  deleteBackward(*e, false, 0);
  EXPECT_EQ(e->version, v);
  EXPECT_FALSE(editorCanUndo(*e));
  // Column 2 is the end of "gh", the last line, so there is nothing ahead to delete, not even a
  // word.
  setCaret(*e, 3, 2, false);
  deleteForward(*e, true, 0);
  EXPECT_EQ(e->version, v);
  setCaret(*e, 3, 0, false);
  // At column 0 the line is joined to the one before it, and the caret stays at the seam, after
  // "ef". The join counts as one change.
  deleteBackward(*e, false, 0);
  EXPECT_EQ(e->lines, (Lines{"ab", "cd", "efgh"}));
  EXPECT_EQ(e->caret, (TextPos{2, 2}));
  EXPECT_EQ(e->version, v + 1);
}

TEST(EditorBuffer, WordAndCharacterSteps) {
  struct Case {
    std::string line;
    int32_t col;
    bool after;
    bool word;
    int32_t expect;
  };
  // Columns are byte offsets. The word step back from 9 passes the two spaces and then all of
  // foo_bar, underscore included, down to 0. The step forward in "  +x1" passes the spaces and
  // then takes +x1 in one go, to 5.
  const std::vector<Case> cases = {
      {"foo_bar  ", 9, false, true, 0},
      {"  +x1", 0, true, true, 5},
      {"a.b", 0, true, true, 1},      // the dot is no word character here
      {"\xc3\xa9t\xc3\xa9", 5, false, false, 3},  // a whole two-byte character
      {"\xc3\xa9t\xc3\xa9", 0, true, false, 2},
      {"\x80\x80z", 2, false, false, 0},  // stray continuation bytes stay together
      {"\xe2\x82", 0, true, false, 2},    // a sequence cut short ends at the line's end
  };
  for (const Case& c : cases) {
    TextEditorPtr e = newTextEditor(c.line);
    const TextPos p = c.after ? posAfter(*e, 0, c.col, c.word) : posBefore(*e, 0, c.col, c.word);
    EXPECT_EQ(p.col, c.expect) << c.line << " " << c.col;
  }
  TextEditorPtr e = newTextEditor("foo_bar  ");
  setCaret(*e, 0, 9, false);
  // Deleting by word covers the same stretch as the first case above, from 9 back to 0.
  deleteBackward(*e, true, 0);
  EXPECT_EQ(e->lines[0], "");
}

TEST(EditorBuffer, VerticalMovesKeepTheColumn) {
  TextEditorPtr e = newTextEditor("0123456789\nabc\n01234567890123456789");
  setCaret(*e, 0, 7, false);
  // "abc" has no column 7, so the caret stops at its end, 3, while the 7 is remembered for the
  // next move.
  moveCaretVertically(*e, 1, false);
  EXPECT_EQ(e->caret, (TextPos{1, 3}));
  moveCaretVertically(*e, 1, true);
  EXPECT_EQ(e->caret, (TextPos{2, 7}));
  EXPECT_EQ(e->anchor, (TextPos{1, 3}));
  // On the last line a move down goes to the end of the text, here column 20.
  moveCaretVertically(*e, 1, false);
  EXPECT_EQ(e->caret, (TextPos{2, 20}));
  setCaret(*e, 0, 4, false);
  e->preferredColumn = -1;
  // On the first line a move up goes to the start of the text instead of staying at column 4.
  moveCaretVertically(*e, -1, false);
  EXPECT_EQ(e->caret, (TextPos{0, 0}));
  // Columns count characters, not bytes.
  TextEditorPtr u = newTextEditor("\xc3\xa9\xc3\xa9x\nabcd");
  // Byte 4 lies behind two two-byte characters, so it is character column 2. That is byte 2 in
  // "abcd", and going back up must give byte 4 again.
  setCaret(*u, 0, 4, false);
  moveCaretVertically(*u, 1, false);
  EXPECT_EQ(u->caret, (TextPos{1, 2}));
  moveCaretVertically(*u, -1, false);
  EXPECT_EQ(u->caret, (TextPos{0, 4}));
}

TEST(EditorBuffer, NewlineKeepsTheIndentation) {
  struct Case {
    int32_t col;
    Lines after;
  };
  // Only the spaces left of the caret are repeated on the new line. At column 2 two are copied and
  // go before the remaining "  x", which makes four again. At column 0 none are copied and the
  // line moves down as it was.
  const std::vector<Case> cases = {{2, {"  ", "    x"}}, {5, {"    x", "    "}}, {0, {"", "    x"}}};
  for (const Case& c : cases) {
    TextEditorPtr e = newTextEditor("    x");
    setCaret(*e, 0, c.col, false);
    newlineWithIndent(*e, 0);
    EXPECT_EQ(e->lines, c.after) << c.col;
  }
}

TEST(EditorBuffer, IndentAndOutdent) {
  TextEditorPtr e = newTextEditor("l0\nabcd\n\nxy\nzz");
  e->anchor = {1, 3};
  e->caret = {4, 0};
  indentLines(*e, false, 0);
  EXPECT_EQ(e->lines, (Lines{"l0", "  abcd", "", "  xy", "zz"}));
  EXPECT_EQ(e->anchor, (TextPos{1, 5}));
  EXPECT_EQ(e->caret, (TextPos{4, 0}));
  indentLines(*e, true, 0);
  EXPECT_EQ(e->lines, (Lines{"l0", "abcd", "", "xy", "zz"}));
  EXPECT_EQ(e->anchor, (TextPos{1, 3}));

  // One leading space is less than a full indent of two: outdenting takes what there is, and the
  // caret goes back by one, not two.
  TextEditorPtr o = newTextEditor(" x");
  setCaret(*o, 0, 2, false);
  indentLines(*o, true, 0);
  EXPECT_EQ(o->lines[0], "x");
  EXPECT_EQ(o->caret.col, 1);
  // Same line, no outdent: spaces up to the next stop; one space is typing, two are a step.
  TextEditorPtr t = newTextEditor("abc");
  setCaret(*t, 0, 3, false);
  indentLines(*t, false, 0);
  EXPECT_EQ(t->lines[0], "abc ");
  EXPECT_EQ(t->lastEditKind, EditKind::typing);
  // The caret is at column 4 now, already a stop, so the next one is 6 and two spaces go in.
  indentLines(*t, false, 0);
  EXPECT_EQ(t->lines[0], "abc   ");
  EXPECT_EQ(t->lastEditKind, EditKind::other);
}

TEST(EditorBuffer, FindWrapsAround) {
  TextEditorPtr e = newTextEditor("ab xab");
  // Each search goes on from the selection left by the one before: 0 to 2, then 4 to 6, then round
  // to the start. "AB" finds "ab", so case doesn't count.
  const std::vector<std::pair<int32_t, int32_t>> forward = {{0, 2}, {4, 6}, {0, 2}};
  for (const auto& [a, c] : forward) {
    ASSERT_TRUE(findText(*e, "AB", false));
    EXPECT_EQ(e->anchor, (TextPos{0, a}));
    EXPECT_EQ(e->caret, (TextPos{0, c}));
  }
  ASSERT_TRUE(findText(*e, "ab", true));  // from (0,0) backwards wraps to the last one
  EXPECT_EQ(e->anchor, (TextPos{0, 4}));
  // An empty or absent text reports false and leaves the selection where it was.
  EXPECT_FALSE(findText(*e, "", false));
  EXPECT_FALSE(findText(*e, "zz", false));
  EXPECT_EQ(e->anchor, (TextPos{0, 4}));
  TextEditorPtr m = newTextEditor("one\ntwo x\nthree x");
  setCaret(*m, 2, 7, false);
  ASSERT_TRUE(findText(*m, "x", false));
  EXPECT_EQ(m->caret, (TextPos{1, 5}));
  ASSERT_TRUE(findText(*m, "x", true));
  EXPECT_EQ(m->anchor, (TextPos{2, 6}));
}

TEST(EditorBuffer, GotoLineClampsToTheText) {
  TextEditorPtr e = newTextEditor("first\nsecond\nlast line");
  // The numbers count from 1 and the lines from 0. Whatever is below 1 gives the first line, and
  // 99 gives the last. For INT32_MIN, subtracting 1 before clamping would overflow.
  const std::vector<std::pair<int32_t, int32_t>> cases = {{0, 0}, {1, 0}, {2, 1}, {99, 2}, {-5, 0}, {INT32_MIN, 0}};
  for (const auto& [number, line] : cases) {
    gotoLine(*e, number);
    EXPECT_EQ(e->anchor, (TextPos{line, 0}));
    // The line is selected whole, with the caret at its end.
    EXPECT_EQ(e->caret, (TextPos{line, int32_t(e->lines[size_t(line)].size())}));
  }
  // setCaret clamps too: line -3 becomes 0, and column 99 becomes 5, the length of "first".
  setCaret(*e, -3, 99, false);
  EXPECT_EQ(e->caret, (TextPos{0, 5}));
}

// The text handed to the window's text input: lines 60 to 140 around line 100, offsets checked
// against Python's slicing of the same UTF-8 text.
class EditorInput : public uitest::UiFixture {};

TEST_F(EditorInput, PassesFortyLinesEachSideOfTheCaret) {
  std::string text;
  // The é takes two bytes, so offsets counted in characters would differ from the byte offsets
  // expected below.
  for (int i = 0; i < 200; ++i) text += (i ? "\n" : "") + std::string("l\xc3\xa9") + std::to_string(i);
  TextEditorPtr e = newTextEditor(text);
  setCaret(*e, 90, 3, false);
  setCaret(*e, 100, 2, true);
  beginUiFrame(*ui, 0.01);
  editorTextInput(*ui, *e, {1, 2, 1, 10});
  // Copied out because the later frames hand over other text through the same fields.
  const std::string got = ui->inputText;
  const int32_t anchor = ui->inputSelStart, caret = ui->inputSelEnd;
  endUiFrame(*ui);

  const std::string tmp = std::string(getenv("MIRSEL_TEST_TMP") ? getenv("MIRSEL_TEST_TMP") : "/tmp") +
                          "/editor_input.txt";
  FILE* f = fopen(tmp.c_str(), "wb");
  ASSERT_TRUE(f);
  fwrite(text.data(), 1, text.size(), f);
  fclose(f);
  const std::string cmd = "/usr/bin/python3 -c \"import sys; b=open(sys.argv[1],'rb').read(); L=b.split(b'\\n');"
                          " t=b'\\n'.join(L[60:141]); st=lambda k: len(b'\\n'.join(L[60:k]))+1;"
                          " sys.stdout.buffer.write(b'%d %d %d\\n' % (len(t), st(90)+3, st(100)+2))\" " + tmp;
  FILE* p = popen(cmd.c_str(), "r");
  ASSERT_TRUE(p);
  long n = 0, a = 0, c = 0;
  ASSERT_EQ(fscanf(p, "%ld %ld %ld", &n, &a, &c), 3);
  pclose(p);
  EXPECT_EQ(long(got.size()), n);
  // The literal is split because a hex escape runs on over every hex digit after it, and 6 and 0
  // would be taken into it.
  EXPECT_EQ(got.substr(0, 5), "l\xc3\xa9" "60");
  EXPECT_EQ(got.substr(got.size() - 6), "l\xc3\xa9" "140");
  EXPECT_EQ(anchor, a);
  EXPECT_EQ(caret, c);
  // An anchor above the lines passed gives 0, below gives the text's length.
  setCaret(*e, 0, 0, false);
  setCaret(*e, 100, 0, true);
  beginUiFrame(*ui, 0.01);
  editorTextInput(*ui, *e, {});
  EXPECT_EQ(ui->inputSelStart, 0);
  endUiFrame(*ui);
  setCaret(*e, 199, 0, false);
  setCaret(*e, 100, 0, true);
  beginUiFrame(*ui, 0.01);
  editorTextInput(*ui, *e, {});
  EXPECT_EQ(ui->inputSelStart, int32_t(ui->inputText.size()));
  endUiFrame(*ui);
}

}  // namespace
}  // namespace mirsel
