// The single-line text field over scripted frames: carets and words in UTF-8, selections, the
// clipboard of the recording window, masking, scrolling and the text menu.
#include <gtest/gtest.h>

#include "ui/widgets.h"
#include "support/ui/widget_helpers.h"

namespace mirsel::uitest {
namespace {

class TextFieldTest : public UiFixture {
 protected:
  const Rect area{20, 20, 200, 24};
  std::string text;
  TextInputResult last = TextInputResult::none;
  bool masked = false;
  WidgetId id() { return widgetId(*ui, "field"); }
  FieldState& state() { return fieldState(*ui, id()); }
  void run(const std::vector<InputEvent>& events, bool secondField = false) {
    frame(events, [&] {
      last = textInput(*ui, id(), text, area, "hint", false, false, "", false, masked);
      if (secondField) {
        std::string other;
        textInput(*ui, widgetId(*ui, "other"), other, {20, 80, 200, 24}, "", false, false, "", false);
      }
    });
  }
  void focusAtEnd() {
    run({pressAt(215, 30)});
    run({releaseAt(215, 30)});
    ASSERT_TRUE(state().editing);
  }
  void key(Key k, uint8_t mods = 0) { run({keyEvent(k, mods), keyEvent(k, mods, false)}); }
};

TEST_F(TextFieldTest, TypingWritesOnceAtEnterAndEscapeDiscards) {
  uiTrail.clear();
  text = "ab";
  focusAtEnd();
  run(typed(U"c\td"));
  EXPECT_EQ(state().editText, "abcd");  // the tab is ignored
  EXPECT_EQ(text, "ab");
  EXPECT_EQ(last, TextInputResult::none);
  key(Key::enter);
  EXPECT_EQ(last, TextInputResult::submitted);
  EXPECT_EQ(text, "abcd");
  run({});
  EXPECT_EQ(last, TextInputResult::none);

  focusAtEnd();
  run(typed(U"xyz"));
  key(Key::escape);
  EXPECT_EQ(last, TextInputResult::cancelled);
  EXPECT_EQ(text, "abcd");
  EXPECT_TRUE(uiTrail.empty());  // what is typed never reaches the action trail
}

// Between two frames a fast typist's characters and keys arrive together: they are taken in the
// order given, and what follows the Enter that ends the edit waits for the next frame.
TEST_F(TextFieldTest, CharactersAndKeysOfOneFrameKeepTheirOrder) {
  text = "";
  focusAtEnd();
  // "$110=600" typed as a user does (each key's press, then its character), Enter, then "$1".
  std::vector<InputEvent> events;
  const auto type = [&](const std::u32string& chars) {
    for (char32_t c : chars) {
      events.push_back(keyEvent(c >= U'0' && c <= U'9' ? keyAfter(Key::digit0, int(c - U'0')) : Key::a));
      const std::vector<InputEvent> t = typed(std::u32string(1, c));
      events.insert(events.end(), t.begin(), t.end());
    }
  };
  type(U"$110=6001");
  events.push_back(keyEvent(Key::backspace));
  events.push_back(keyEvent(Key::enter));
  type(U"$1");
  run(events);
  EXPECT_EQ(last, TextInputResult::submitted);
  EXPECT_EQ(text, "$110=600");
  // What came after the Enter is the next frame's input, for whatever has the keyboard then.
  std::vector<int32_t> next;
  frame({}, [&] { next = ui->typedText; });
  EXPECT_EQ(next, (std::vector<int32_t>{'$', '1'}));
}

// A fast typist's "12", Tab, "34" can reach one frame together: the characters before the Tab
// still belong to the field that had the keyboard, and only those after it to the next field.
TEST_F(TextFieldTest, CharactersTypedBeforeATabStayInTheFieldTheyWereTypedIn) {
  text = "";
  focusAtEnd();
  run({}, true);
  std::vector<InputEvent> events = typed(U"12");
  events.push_back(keyEvent(Key::tab));
  const std::vector<InputEvent> after = typed(U"34");
  events.insert(events.end(), after.begin(), after.end());
  run(events, true);
  run({}, true);
  EXPECT_EQ(text, "12");
  EXPECT_EQ(fieldState(*ui, widgetId(*ui, "other")).editText, "34");
  EXPECT_FALSE(state().editing);
}

TEST_F(TextFieldTest, FocusLossCommits) {
  text = "a";
  run({pressAt(215, 30)}, true);
  run({releaseAt(215, 30)}, true);
  run(typed(U"b"), true);
  run({pressAt(100, 90)}, true);
  EXPECT_EQ(last, TextInputResult::committed);
  EXPECT_EQ(text, "ab");
}

TEST_F(TextFieldTest, PasteMakesOneLine) {
  focusAtEnd();
  platform->clipboard = "a\r\nb";
  key(Key::v, modControl);
  EXPECT_EQ(state().editText, "a b");
  key(Key::a, modControl);
  platform->clipboard = "z";
  key(Key::insert, modShift);
  EXPECT_EQ(state().editText, "z");
}

TEST_F(TextFieldTest, CaretAndWordMovesByBytesOfUtf8) {
  struct Step {
    Key key;
    uint8_t mods;
    int32_t caret, anchor;
    const char* text;
  };
  // "ab cd é" : é is two bytes at 6..8.
  const std::vector<Step> steps = {
      {Key::left, 0, 6, 6, "ab cd \xc3\xa9"},                 // over the two-byte character in one step
      {Key::left, modControl, 3, 3, "ab cd \xc3\xa9"},        // start of the second word
      {Key::left, modSuper, 0, 0, "ab cd \xc3\xa9"},          // Super acts as Ctrl
      {Key::right, modControl, 3, 3, "ab cd \xc3\xa9"},       // past the space to the next word
      {Key::right, modShift, 4, 3, "ab cd \xc3\xa9"},         // Shift keeps the anchor
      {Key::left, 0, 3, 3, "ab cd \xc3\xa9"},                 // a selection collapses to its start
      {Key::end, 0, 8, 8, "ab cd \xc3\xa9"},
      {Key::backspace, 0, 6, 6, "ab cd "},                    // both bytes go
      {Key::backspace, modControl, 3, 3, "ab "},              // the word before the caret only
      {Key::home, modShift, 0, 3, "ab "},
      {Key::del, 0, 0, 0, ""},
  };
  text = "ab cd \xc3\xa9";
  focusAtEnd();
  for (const Step& s : steps) {
    key(s.key, s.mods);
    EXPECT_EQ(state().caret, s.caret) << int(s.key) << "/" << int(s.mods);
    EXPECT_EQ(state().anchor, s.anchor) << int(s.key) << "/" << int(s.mods);
    EXPECT_EQ(state().editText, s.text) << int(s.key) << "/" << int(s.mods);
  }
}

TEST_F(TextFieldTest, SelectionByDragDoubleClickAndShift) {
  text = "hello world";
  const double x0 = area.x + 6;
  const double xHe = x0 + measureText(*font, "he", fontSize(*ui));
  const double xWor = x0 + measureText(*font, "hello wor", fontSize(*ui));
  run({pressAt(xHe, 30)});
  EXPECT_EQ(state().caret, 2);
  run({moveTo(xWor, 30)});
  run({releaseAt(xWor, 30)});
  EXPECT_EQ(selectionRange(state()), std::make_pair(2, 9));
  // Shift+press extends from the anchor.
  InputEvent shiftPress = pressAt(x0 + 1, 30);
  shiftPress.modifiers = modShift;
  run({shiftPress});
  run({releaseAt(x0 + 1, 30)});
  EXPECT_EQ(selectionRange(state()), std::make_pair(0, 2));
  // A double press selects the word and the spaces after it.
  run({pressAt(xHe, 30)});
  run({releaseAt(xHe, 30)});
  run({pressAt(xHe, 30)});
  run({releaseAt(xHe, 30)});
  EXPECT_EQ(selectionRange(state()), std::make_pair(0, 6));
}

TEST_F(TextFieldTest, MaskedFieldKeepsTextOffClipboardAndInputMethod) {
  masked = true;
  text = "p\xc3\xa9w";  // p, é (two bytes), w
  platform->clipboard = "before";
  focusAtEnd();
  EXPECT_EQ(ui->inputText, "****");  // one star per byte: two for the two-byte character
  key(Key::a, modControl);
  key(Key::c, modControl);
  key(Key::x, modControl);
  EXPECT_EQ(platform->clipboard, "before");
  EXPECT_EQ(state().editText, "p\xc3\xa9w");
  key(Key::end);
  key(Key::left, modControl);
  EXPECT_EQ(state().caret, 0);  // word moves jump to the ends
  key(Key::right, modControl);
  EXPECT_EQ(state().caret, 4);
  key(Key::left);
  key(Key::backspace, modControl);
  EXPECT_EQ(state().editText, "w");  // everything before the caret
  // Double press selects everything.
  run({pressAt(30, 30)}, false);
  run({releaseAt(30, 30)});
  run({pressAt(30, 30)});
  run({releaseAt(30, 30)});
  EXPECT_EQ(selectionRange(state()), std::make_pair(0, 1));
}

TEST_F(TextFieldTest, CaretStaysTwoPixelsInsideWhileScrolling) {
  text = std::string(60, 'm');
  focusAtEnd();
  key(Key::end);
  const double visibleW = area.w - 12;
  const double cx = measureText(*font, text, fontSize(*ui));
  ASSERT_GT(cx, visibleW);
  EXPECT_DOUBLE_EQ(state().scrollX, cx - visibleW + 2);
  key(Key::a, modControl);
  key(Key::backspace);
  run(typed(U"mm"));
  EXPECT_EQ(state().scrollX, 0);
}

TEST_F(TextFieldTest, RightPressKeepsSelectionInsideAndMovesCaretOutside) {
  text = "hello world";
  focusAtEnd();
  key(Key::home);
  key(Key::right, modControl | modShift);  // select "hello "
  const double x0 = area.x + 6;
  const double inside = x0 + measureText(*font, "he", fontSize(*ui));
  const double outside = x0 + measureText(*font, "hello wor", fontSize(*ui));
  run({pressAt(inside, 30, MouseButton::right)});
  EXPECT_EQ(selectionRange(state()), std::make_pair(0, 6));
  EXPECT_TRUE(isPopupOpen(*ui, textMenuId(*ui, int32_t(id() & 0xffffffff))));
  run({releaseAt(inside, 30, MouseButton::right), keyEvent(Key::escape)});
  run({});
  run({pressAt(outside, 30, MouseButton::right)});
  EXPECT_EQ(state().caret, 9);
  EXPECT_EQ(state().anchor, 9);
}

TEST(SplitLongText, CutsWholeStepsAroundTheSelection) {
  const SplitText r = splitLongText(std::string(10000, 'a'), 5000, 5000);
  EXPECT_EQ(r.text.size(), 6000u);
  EXPECT_EQ(r.a, 3000);
  EXPECT_EQ(r.b, 3000);
  // Boundaries move to whole characters.
  // With three-byte characters the cut at 2000 falls inside one and moves back to 1998; the one
  // at 8000 moves forward to 8001.
  std::string multi;
  while (multi.size() < 10000) multi += "\xe2\x82\xac";
  const SplitText m = splitLongText(multi, 5001, 5001);
  EXPECT_EQ(m.text.size(), 8001u - 1998u);
  EXPECT_EQ(m.a, 5001 - 1998);
  const SplitText whole = splitLongText("short", 1, 3);
  EXPECT_EQ(whole.text, "short");
}

}  // namespace
}  // namespace mirsel::uitest
