// Scroll areas over scripted frames: when the bar appears, the thumb drag, the clamp after the
// content shrinks, and who takes the wheel.
#include <gtest/gtest.h>

#include "support/ui/frame_helpers.h"
#include "ui/scroll.h"
#include "ui/widgets.h"

namespace mirsel::uitest {
namespace {

class ScrollTest : public UiFixture {
 protected:
  const Rect area{50, 50, 200, 100};
  double content = 100;  // the height of the one block inside, spacing left out
  Rect visible;
  std::function<void()> inside;

  void run(const std::vector<InputEvent>& events) {
    frame(events, [&] {
      visible = beginScroll(*ui, "list", area, ui->theme.panelBg, true);
      if (inside) inside();
      nextRect(*ui, content - spacing(*ui), 0);  // the column adds the spacing below it
      endScroll(*ui, "list");
    });
  }
  ScrollState& state() { return scrollState(*ui, widgetId(*ui, "scrolllist")); }
};

TEST_F(ScrollTest, NoBarForHalfAPixelAndNoScrollWhenExactlyAsTall) {
  content = 100;
  run({});
  run({moveTo(100, 100), wheel(-1)});
  EXPECT_EQ(visible.w, area.w);
  EXPECT_EQ(state().offset, 0);
  content = 100.4;
  run({});
  run({moveTo(100, 100), wheel(-1)});
  EXPECT_EQ(visible.w, area.w);  // no bar...
  run({});
  EXPECT_NEAR(state().offset, 0.4, 1e-9);  // ...yet the wheel moves it by the fraction
  content = 101;
  run({});
  run({});
  EXPECT_EQ(visible.w, area.w - ui->theme.scrollbarWidth);
}

TEST_F(ScrollTest, ThumbDragFromTopToBottomReachesTheLargestOffsetExactly) {
  content = 5000;  // the thumb keeps its 24-pixel minimum
  run({});
  run({});
  const double b = ui->theme.scrollbarWidth, thumbH = 24;
  const double x = area.x + area.w - b / 2;
  run({moveTo(x, area.y + 5)});
  run({pressAt(x, area.y + 5)});
  EXPECT_TRUE(state().dragging);
  run({moveTo(x, area.y + 5 + (area.h - thumbH))});
  EXPECT_EQ(state().offset, 4900);
  run({moveTo(x, area.y + 500)});
  EXPECT_EQ(state().offset, 4900);
  run({releaseAt(x, area.y + 500)});
  EXPECT_FALSE(state().dragging);
  // Shrunk content brings the offset back to the new largest value in the next frame.
  content = 300;
  run({});
  EXPECT_EQ(state().contentHeight, 300);
  run({});
  EXPECT_EQ(state().offset, 200);
}

TEST_F(ScrollTest, WheelStepsAndWhoTakesTheWheel) {
  content = 1000;
  run({});
  run({moveTo(100, 100), wheel(-2)});
  EXPECT_EQ(state().offset, 2 * scrollStep(*ui));
  // Outside the area: nothing.
  run({moveTo(400, 400), wheel(-1)});
  EXPECT_EQ(state().offset, 80);
  // Any open popup stops the wheel.
  openPopup(*ui, 1234, {500, 500, 10, 10});
  run({moveTo(100, 100), wheel(-1)});
  EXPECT_EQ(state().offset, 80);
  closePopup(*ui);
  // A focused number field under the pointer takes the wheel; the area does not scroll.
  double value = 5;
  WidgetId fieldId = 77;
  inside = [&] { numberFieldAt(*ui, fieldId, value, nextRect(*ui, 24, 0), 0, 100, 1, 0, "", false, false); };
  setFocus(*ui, fieldId);
  state().offset = 0;  // the field at the top of the view
  run({});
  run({moveTo(100, area.y + 10), wheel(-1)});
  EXPECT_EQ(value, 4);
  EXPECT_EQ(state().offset, 0);
  // The content extent of the parent reaches the view's bottom.
  double bottom = 0;
  frame({}, [&] {
    pushLayoutRect(*ui, {0, 0, 800, 600});
    beginScroll(*ui, "list", area, ui->theme.panelBg, false);
    nextRect(*ui, 2000, 0);
    endScroll(*ui, "list");
    bottom = popLayout(*ui).contentBottom;
  });
  EXPECT_EQ(bottom, area.y + area.h);
}

}  // namespace
}  // namespace mirsel::uitest
