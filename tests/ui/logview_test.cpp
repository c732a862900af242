// The log view over scripted frames: following, the "Newest lines" button, lines dropped from the
// front, clicks, copying, the menu's entries and the keys it takes out of the frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "ui/logview.h"
#include "ui/widgets.h"
#include "support/ui/widget_helpers.h"

namespace mirsel {
namespace {

using namespace uitest;

class LogViewTest : public UiFixture {
 protected:
  void SetUp() override {
    UiFixture::SetUp();
    state = newLogViewState();
    ui->widgetReport = [this](const std::string&, const std::string& label) { reported.push_back(label); };
  }
  void addLines(int n) {
    for (int i = 0; i < n; ++i) {
      const int32_t id = int32_t(texts.size());
      texts.push_back("entry " + std::to_string(id) + " ok");
      ids.push_back(id);
    }
  }
  void run(const std::vector<InputEvent>& events, double dt = 1.0 / 60) {
    reported.clear();
    frame(events, [&] { action = view(); }, dt);
  }
  LogViewAction view() {
    return logView(*ui, "log", *state, area, ids, [&](int32_t id) { return texts[size_t(id)]; },
                   [&](int32_t) { return ui->theme.text; }, "Nothing yet", "console", extra);
  }
  double lineH() const { return std::round((smallFontSize(*ui) + 1) * 1.45); }
  double lineY(int64_t index) const { return area.y + 4 + (double(index) + 0.5) * lineH() - state->scrollY; }
  double colX(int32_t id, int32_t col) const {
    return area.x + 6 + measureText(*font, std::string_view(texts[size_t(id)]).substr(0, size_t(col)),
                                    smallFontSize(*ui) + 1);
  }
  bool shows(const std::string& label) const {
    return std::find(reported.begin(), reported.end(), label) != reported.end();
  }
  Rect itemRect(const std::string& label) const {
    for (const PopupItem& p : ui->popupItems)
      if (p.label == label) return p.rect;
    return {};
  }
  void click(double x, double y, MouseButton button = MouseButton::left) {
    run({pressAt(x, y, button)});
    run({releaseAt(x, y, button)});
  }

  Rect area{10, 10, 300, 200};
  LogViewStatePtr state;
  std::vector<std::string> texts;
  std::vector<int32_t> ids;
  std::vector<std::string> reported;
  std::string extra;
  LogViewAction action = LogViewAction::none;
};

TEST_F(LogViewTest, FollowsUntilScrolledBackAndAgainAtTheBottom) {
  for (int f = 0; f < 30; ++f) {
    addLines(1);
    run({moveTo(100, 100)});
  }
  const double maxScroll = logMaxScroll(int64_t(ids.size()), lineH(), 4, area.h);
  ASSERT_GT(maxScroll, 0);
  EXPECT_DOUBLE_EQ(state->scrollY, maxScroll);
  EXPECT_TRUE(state->follow);
  EXPECT_FALSE(shows("Newest lines"));

  run({wheel(1)});
  EXPECT_FALSE(state->follow);
  EXPECT_DOUBLE_EQ(state->scrollY, maxScroll - 3 * lineH());
  run({});
  EXPECT_TRUE(shows("Newest lines"));
  const int32_t top = state->topLine;
  addLines(5);
  run({});
  EXPECT_EQ(state->topLine, top);

  // Back to the very bottom by the wheel: following again, no button.
  run({wheel(-10)});
  EXPECT_TRUE(state->follow);
  run({});
  EXPECT_FALSE(shows("Newest lines"));

  // The button brings the view back too.
  run({wheel(2)});
  run({});
  ASSERT_TRUE(shows("Newest lines"));
  Rect b;
  ui->widgetReport = {};
  const double bw = measureText(*font, "Newest lines", smallFontSize(*ui)) + 34;
  b = {area.x + area.w - 10 - 8 - bw, area.y + area.h - 8 - 24, bw, 24};
  click(b.x + 5, b.y + 5);
  EXPECT_TRUE(state->follow);
  EXPECT_FALSE(hasLogSelection(*state));
  EXPECT_FALSE(state->selecting);
}

TEST_F(LogViewTest, DroppedFrontLinesKeepTheViewsText) {
  addLines(100);
  run({moveTo(100, 100)});
  run({wheel(5)});
  ASSERT_FALSE(state->follow);
  const int32_t top = state->topLine;
  const double offset = state->topOffset;
  ids.erase(ids.begin(), ids.begin() + 20);  // the owner trims its log
  run({});
  EXPECT_EQ(state->topLine, top);
  EXPECT_DOUBLE_EQ(state->topOffset, offset);
  EXPECT_DOUBLE_EQ(state->scrollY, double(logLineIndex(ids, top)) * lineH() + offset);
  // The top line itself gone: the next remaining one takes its place.
  ids.erase(std::remove(ids.begin(), ids.end(), top), ids.end());
  run({});
  EXPECT_EQ(state->topLine, top + 1);
}

TEST_F(LogViewTest, DoubleAndTripleClick) {
  texts = {"first", "G1 X10.5 Y2", "last"};
  ids = {0, 1, 2};
  run({});
  const double y = lineY(1);
  const double x = colX(1, 5);  // inside "X10.5"
  click(x, y);
  run({pressAt(x, y)});  // second press within the double-click time
  EXPECT_EQ(state->anchor, (LogPos{1, 3}));
  EXPECT_EQ(state->caret, (LogPos{1, 8}));
  run({releaseAt(x, y)});
  run({pressAt(x, y)});
  EXPECT_EQ(state->anchor, (LogPos{1, 0}));
  EXPECT_EQ(state->caret, (LogPos{1, 11}));
  run({releaseAt(x, y)});
  // The same clicks with more than half a second before the third give a plain caret.
  click(colX(0, 1), lineY(0));
  click(x, y);
  run({pressAt(x, y)});
  run({releaseAt(x, y)}, 0.6);
  run({pressAt(x, y)});
  EXPECT_FALSE(hasLogSelection(*state));
  EXPECT_EQ(state->caret.line, 1);
  run({releaseAt(x, y)});
}

TEST_F(LogViewTest, CopyJoinsLinesWithSingleLineFeeds) {
  texts = {"zero", "alpha one", "beta two", "gamma three", "four"};
  ids = {0, 1, 2, 3, 4};
  run({});
  state->anchor = {1, 6};
  state->caret = {3, 5};
  // A right click inside the selection keeps it and opens the menu.
  click(colX(2, 2), lineY(2), MouseButton::right);
  EXPECT_EQ(state->anchor, (LogPos{1, 6}));
  const Rect copy = itemRect("Copy");
  ASSERT_GT(copy.w, 0);
  click(copy.x + 10, copy.y + copy.h / 2);
  EXPECT_EQ(platform->clipboard, "one\nbeta two\ngamma");
  // To the end of a line and on: a line feed there, none at the very end.
  state->anchor = {2, 0};
  state->caret = {3, 11};
  EXPECT_EQ(selectedLogText(*state, ids, [&](int32_t id) { return texts[size_t(id)]; }), "beta two\ngamma three");
  state->caret = {3, 0};
  EXPECT_EQ(selectedLogText(*state, ids, [&](int32_t id) { return texts[size_t(id)]; }), "beta two\n");
  // Ends on vanished ids still copy what lies between; columns past a line's end are clamped.
  state->anchor = {-5, 99};
  state->caret = {3, 99};
  ids = {1, 3};
  EXPECT_EQ(selectedLogText(*state, ids, [&](int32_t id) { return texts[size_t(id)]; }), "alpha one\ngamma three");
  EXPECT_EQ(allLogText(ids, [&](int32_t id) { return texts[size_t(id)]; }), "alpha one\ngamma three");
}

TEST_F(LogViewTest, RightClickOutsideSelectsTheLineAndTheMenuEntries) {
  texts = {"zero", "one", "two"};
  ids = {0, 1, 2};
  run({});
  click(colX(2, 1), lineY(2), MouseButton::right);
  EXPECT_EQ(state->anchor, (LogPos{2, 0}));
  EXPECT_EQ(state->caret, (LogPos{2, 3}));
  std::vector<std::string> labels;
  for (const PopupItem& p : ui->popupItems) labels.push_back(p.label);
  EXPECT_EQ(labels, (std::vector<std::string>{"Copy", "Copy All", "Select All", "Clear"}));
  const Rect clear = itemRect("Clear");
  click(clear.x + 10, clear.y + clear.h / 2);
  EXPECT_EQ(action, LogViewAction::clear);  // the widget clears nothing itself
  EXPECT_EQ(ids.size(), 3u);
  // With an extra item; the disabled Copy does nothing.
  extra = "Open Log File";
  collapseLogSelection(*state);
  click(colX(1, 1), lineY(1), MouseButton::right);
  state->anchor = state->caret;
  run({});
  labels.clear();
  for (const PopupItem& p : ui->popupItems) labels.push_back(p.label);
  EXPECT_EQ(labels.back(), "Open Log File");
  platform->clipboard = "before";
  const Rect copy = itemRect("Copy");
  run({pressAt(copy.x + 10, copy.y + copy.h / 2)});
  run({releaseAt(copy.x + 10, copy.y + copy.h / 2)});
  EXPECT_EQ(platform->clipboard, "before");
  const Rect open = itemRect("Open Log File");
  run({pressAt(open.x + 10, open.y + open.h / 2)});
  run({releaseAt(open.x + 10, open.y + open.h / 2)});
  EXPECT_EQ(action, LogViewAction::extra);
  // With no line a right click opens nothing.
  ids.clear();
  click(50, 50, MouseButton::right);
  EXPECT_EQ(ui->popupId, 0);
}

TEST_F(LogViewTest, EscapeAndCtrlCLeaveTheKeyEventsAsTheyShould) {
  texts = {"zero", "one"};
  ids = {0, 1};
  click(colX(0, 1), lineY(0));  // focus, empty selection
  std::vector<KeyPress> left;
  const auto keysAfterView = [&](const std::vector<InputEvent>& events) {
    frame(events, [&] {
      view();
      left = ui->keyEvents;
    });
  };
  platform->clipboard = "old";
  keysAfterView({keyEvent(Key::escape), keyEvent(Key::c, modControl), keyEvent(Key::c)});
  ASSERT_EQ(left.size(), 2u);  // Escape stays with no selection; Ctrl+C is taken anyway; plain C stays
  EXPECT_EQ(left[0].key, Key::escape);
  EXPECT_EQ(left[1].key, Key::c);
  EXPECT_EQ(platform->clipboard, "old");
  keysAfterView({keyEvent(Key::a, modControl)});
  EXPECT_TRUE(left.empty());
  keysAfterView({keyEvent(Key::c, modControl)});
  EXPECT_EQ(platform->clipboard, "zero\none");
  keysAfterView({keyEvent(Key::escape)});
  EXPECT_TRUE(left.empty());
  EXPECT_FALSE(hasLogSelection(*state));
}

TEST_F(LogViewTest, EmptyListDrawsItsTextAndNoBar) {
  run({moveTo(50, 50)});
  EXPECT_TRUE(drewColor(*canvas, ui->theme.textMuted, DrawMode::glyph));
  EXPECT_FALSE(drewColor(*canvas, ui->theme.scrollThumb, DrawMode::roundRect));
  EXPECT_EQ(state->topLine, -1);
  EXPECT_DOUBLE_EQ(state->scrollY, 0);
}

TEST(LogViewState, ThumbAndScrollArithmetic) {
  EXPECT_EQ(thumbToScroll(50, 100, 100, 10), 0);
  EXPECT_EQ(thumbToScroll(50, 100, 50, 0), 0);
  EXPECT_EQ(thumbToScroll(25, 100, 50, 200), 100);
  EXPECT_EQ(thumbToScroll(-5, 100, 50, 200), 0);
  EXPECT_EQ(thumbToScroll(80, 100, 50, 200), 200);
  EXPECT_EQ(logLineIndex({2, 5, 9}, 6), 2);
  EXPECT_EQ(logLineIndex({2, 5, 9}, 10), 3);
  EXPECT_EQ(logMaxScroll(3, 10, 4, 100), 0);
  EXPECT_TRUE(isWordByte('x'));
  EXPECT_TRUE(isWordByte(0xC3));
  EXPECT_FALSE(isWordByte(' '));
  EXPECT_FALSE(isWordByte('\t'));
}

}  // namespace
}  // namespace mirsel
